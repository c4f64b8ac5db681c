/*
 * Tests ParserGetConfigEntries, which walks a payload of entries, matches them against a table of
 * rows and writes the values into a record. One table, kTable, describes the fields of Rec,
 * including rows made to fail. Tests build entries, pass them through Apply or ApplyBytes, then
 * check status, log and record. Three outcomes are kept apart: a value out of range is reported
 * and stored, an entry without a matching row is skipped, and a structural problem ends the walk
 * with a failure.
 */
#include <math.h>
#include <stddef.h>

#include <vector>

#include "parser_fixture.h"

using cfgpkt::Bytes;
using cfgpkt::Entry;

namespace {

struct Inner {
    uint32_t a;
    int16_t b;
};

// The field order matters to the tests, because a field's neighbour shows an overrun: sub follows
// name, tags follows arr, and wide follows tags. Move a field and those checks lose their meaning.
struct Rec {
    uint32_t u32;
    int32_t i32;
    uint16_t u16;
    int16_t i16;
    float f;
    uint8_t b;
    uint8_t u8;
    int8_t i8;
    char name[16];
    Inner sub;
    int16_t arr[5];
    char tags[2][8];
    uint16_t wide;
    uint32_t last;
};

// Builds a plain row: lo and hi bound the whole entry size, and vmin and vmax bound the value. The
// array columns and float limits stay 0, so arrays and the float field are written out in full.
#define ROW(id, et, lo, hi, field, vmin, vmax)                                                     \
    {                                                                                              \
        (id), TOOL_CFG_TYPE_CFG, (et), (lo), (hi), 0, static_cast<uint32_t>(offsetof(Rec, field)), \
            0, 0, 0, (vmin), (vmax), 0.0f, 0.0f                                                    \
    }

// Entry sizes include the 8-byte header, so a UINT32 is 12, a UINT16 10 and a UINT8 9. Array rows
// add the element type, the bytes one element takes in the field, and the smallest and largest
// element entry; row 11 thus accepts up to 8 + 5 * 10 = 58 bytes. Row 12 deliberately allows size
// 12 for a UINT16, so that the match succeeds and the payload size check is reached.
const toolCfgEntryDefine_type kTable[] = {
    ROW(1, TOOL_CFG_ENTRY_TYPE_UINT32, 12, 12, u32, 0, 512),
    ROW(2, TOOL_CFG_ENTRY_TYPE_INT32, 12, 12, i32, -100, 100),
    ROW(3, TOOL_CFG_ENTRY_TYPE_UINT16, 10, 10, u16, 10, 1000),
    ROW(4, TOOL_CFG_ENTRY_TYPE_INT16, 10, 10, i16, -300, 300),
    {5, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_FLOAT, 12, 12, 0,
     static_cast<uint32_t>(offsetof(Rec, f)), 0, 0, 0, 0, 0, -1.0f, 1.0f},
    ROW(6, TOOL_CFG_ENTRY_TYPE_BOOL, 9, 9, b, 0, 1),
    ROW(7, TOOL_CFG_ENTRY_TYPE_UINT8, 9, 9, u8, 0, 200),
    ROW(8, TOOL_CFG_ENTRY_TYPE_INT8, 9, 9, i8, -5, 5),
    ROW(9, TOOL_CFG_ENTRY_TYPE_STRING, 9, 8 + 16, name, 0, 0),
    ROW(10, TOOL_CFG_ENTRY_TYPE_MAP, 8, 64, sub, 0, 0),
    // Rows reached inside the map: offsets relative to the map's field.
    {20, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_UINT32, 12, 12, 0,
     static_cast<uint32_t>(offsetof(Inner, a)), 0, 0, 0, 0, 1000, 0, 0},
    {21, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_INT16, 10, 10, 0,
     static_cast<uint32_t>(offsetof(Inner, b)), 0, 0, 0, -10, 10, 0, 0},
    {11, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_ARRAY, 8, 8 + 5 * 10, TOOL_CFG_ENTRY_TYPE_INT16,
     static_cast<uint32_t>(offsetof(Rec, arr)), sizeof(int16_t), 10, 10, -1000, 1000, 0, 0},
    ROW(12, TOOL_CFG_ENTRY_TYPE_UINT16, 12, 12, wide, 0, 65535),
    // The same field, with room in the entry for elements that are skipped.
    {18, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_ARRAY, 8, 8 + 5 * 10 + 2 * 12,
     TOOL_CFG_ENTRY_TYPE_INT16, static_cast<uint32_t>(offsetof(Rec, arr)), sizeof(int16_t), 10, 10,
     -1000, 1000, 0, 0},
    // Two strings of up to 8 bytes each.
    {19, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_ARRAY, 8, 8 + 2 * 16, TOOL_CFG_ENTRY_TYPE_STRING,
     static_cast<uint32_t>(offsetof(Rec, tags)), 8, 9, 16, 0, 0, 0, 0},
    // Fields the window or alignment refuses.
    {13, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_UINT32, 12, 12, 0,
     static_cast<uint32_t>(sizeof(Rec)), 0, 0, 0, 0, 100, 0, 0},
    {14, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_UINT32, 12, 12, 0,
     static_cast<uint32_t>(offsetof(Rec, u32)) + 1, 0, 0, 0, 0, 100, 0, 0},
    ROW(15, TOOL_CFG_ENTRY_TYPE_BLOB, 8, 64, last, 0, 0),
    ROW(16, TOOL_CFG_ENTRY_TYPE_UINT32, 12, 12, last, 0, 100),
    // A map that contains itself, one field further each level.
    {17, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_MAP, 8, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr size_t kRows = sizeof(kTable) / sizeof(kTable[0]);

class WalkerTest : public ParserLogTest {
  protected:
    // Also called by hand inside the case loops, to give each case a fresh record and an empty
    // log. The values 7 and 0x5A5A5A5A mark u32 and last, so a test can tell an untouched field
    // from one written with 0.
    void SetUp() override {
        ParserLogTest::SetUp();
        memset(&rec, 0, sizeof rec);
        rec.u32 = 7;
        rec.last = 0x5A5A5A5A;
    }
    parserStatusType Apply(const std::vector<Entry>& entries) {
        return ApplyBytes(cfgpkt::EntryBytes(entries));
    }
    parserStatusType ApplyBytes(const Bytes& bytes) {
        // The copy is freed on return, so what the tests check must have been copied into rec.
        ExactBuffer buf(bytes);
        return ParserGetConfigEntries(&rec, sizeof rec, buf.data(), buf.size(), kTable, kRows);
    }
    Rec rec;
};

TEST_F(WalkerTest, EveryScalarTypeStringMapAndArrayIsStored) {
    // Many of the values sit exactly on a limit, such as 512, -100, 1000 and -300, so limits are
    // inclusive. The empty log at the end confirms that none was reported.
    ASSERT_EQ(PARSER_STATUS_SUCCESS,
              Apply({Entry::U32(1, 512), Entry::I32(2, -100), Entry::U16(3, 1000),
                     Entry::I16(4, -300), Entry::Float(5, -0.5f), Entry::Bool(6, 1),
                     Entry::U8(7, 200), Entry::I8(8, -5), Entry::String(9, "panel-a"),
                     Entry::Map(10, {Entry::U32(20, 999), Entry::I16(21, -10)}),
                     Entry::Array(11, {Entry::I16(0, 1), Entry::I16(0, 2), Entry::I16(0, 3)})}));
    EXPECT_EQ(512u, rec.u32);
    EXPECT_EQ(-100, rec.i32);
    EXPECT_EQ(1000u, rec.u16);
    EXPECT_EQ(-300, rec.i16);
    EXPECT_EQ(-0.5f, rec.f);
    EXPECT_EQ(1u, rec.b);
    EXPECT_EQ(200u, rec.u8);
    EXPECT_EQ(-5, rec.i8);
    EXPECT_STREQ("panel-a", rec.name);
    EXPECT_EQ(999u, rec.sub.a);
    EXPECT_EQ(-10, rec.sub.b);
    EXPECT_EQ(1, rec.arr[0]);
    EXPECT_EQ(3, rec.arr[2]);
    // Three elements were sent for five slots; the rest keep their old value.
    EXPECT_EQ(0, rec.arr[3]);
    EXPECT_EQ(0x5A5A5A5Au, rec.last);
    EXPECT_EQ(0u, Count("parser:"));
}

TEST_F(WalkerTest, ValuesOutsideTheirRowAreReportedAndStored) {
    struct Case {
        const char* what;
        Entry entry;
        bool (*stored)(const Rec&);
    };
    // Most values lie one step outside their row, for example 201 against 0..200. NaN needs its
    // own case because it compares false with both limits, so a plain "below or above" test would
    // let it pass unreported.
    const Case cases[] = {
        {"UINT32 600 in 0..512", Entry::U32(1, 600), [](const Rec& r) { return r.u32 == 600u; }},
        {"INT32 below", Entry::I32(2, -101), [](const Rec& r) { return r.i32 == -101; }},
        {"UINT16 below", Entry::U16(3, 9), [](const Rec& r) { return r.u16 == 9u; }},
        {"INT16 above", Entry::I16(4, 301), [](const Rec& r) { return r.i16 == 301; }},
        {"FLOAT above", Entry::Float(5, 1.5f), [](const Rec& r) { return r.f == 1.5f; }},
        {"FLOAT NaN", Entry::Float(5, NAN), [](const Rec& r) { return isnan(r.f) != 0; }},
        // A boolean field can hold only 0 or 1: any other byte is set.
        {"BOOL 2", Entry::Bool(6, 2), [](const Rec& r) { return r.b == 1u; }},
        {"UINT8 above", Entry::U8(7, 201), [](const Rec& r) { return r.u8 == 201u; }},
        {"INT8 below", Entry::I8(8, -6), [](const Rec& r) { return r.i8 == -6; }},
        {"map field above", Entry::Map(10, {Entry::U32(20, 1001)}),
         [](const Rec& r) { return r.sub.a == 1001u; }},
        {"array element above", Entry::Array(11, {Entry::I16(0, 1001), Entry::I16(0, 2)}),
         [](const Rec& r) { return r.arr[0] == 1001 && r.arr[1] == 2 && r.arr[2] == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The walk goes on: the entry after the reported one is applied.
        EXPECT_EQ(PARSER_STATUS_SUCCESS, Apply({c.entry, Entry::U32(16, 42)}));
        // One message per case: for the array, only the element 1001 is reported, not its
        // neighbour 2.
        EXPECT_EQ(1u, Count("parser: \t\tOut of bounds\n", 3));
        EXPECT_TRUE(c.stored(rec));
        EXPECT_EQ(42u, rec.last);
    }
}

TEST_F(WalkerTest, EntriesThatMatchNoRowAreSkipped) {
    struct Case {
        const char* what;
        Entry entry;
        const char* message;
    };
    // A row matches only if ID, type and entry size all agree. The 17-character string makes an
    // entry of 25 bytes against a maximum of 24, and six INT16 elements make 68 against 58.
    const Case cases[] = {
        {"UINT32 of size 10", Entry::Raw(1, cfgpkt::kU32, {1, 2}),
         "parser: \t\tUnrecognized entry\n"},
        {"UINT16 of size 12 for a 10..10 row", Entry::Raw(3, cfgpkt::kU16, {1, 0, 0, 0}),
         "parser: \t\tUnrecognized entry\n"},
        {"unknown ID", Entry::U32(0x123456, 5), "parser: \t\tUnrecognized entry\n"},
        {"type differs from the row", Entry::I32(1, 5), "parser: \t\tUnrecognized entry\n"},
        {"type byte above 11", Entry::Raw(1, 200, {1, 0, 0, 0}),
         "parser: \t\tUnrecognized entry\n"},
        {"unknown ID inside a map", Entry::Map(10, {Entry::U32(99, 1)}),
         "parser: Unrecognized entry\n"},
        {"string of 17 characters", Entry::String(9, "abcdefghijklmnopq"),
         "parser: \t\tUnrecognized entry\n"},
        {"array of six elements", Entry::Array(11, std::vector<Entry>(6, Entry::I16(0, 9))),
         "parser: \t\tUnrecognized entry\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Rec before = rec;
        EXPECT_EQ(PARSER_STATUS_SUCCESS, Apply({c.entry, Entry::U32(16, 42)}));
        EXPECT_EQ(1u, Count(c.message, 3));
        EXPECT_EQ(42u, rec.last);
        // The trailing entry has changed last on purpose. Putting the old value back lets the
        // comparison cover the whole record and show that the skipped entry wrote nothing.
        rec.last = before.last;
        EXPECT_EQ(0, memcmp(&before, &rec, sizeof rec));
    }
}

TEST_F(WalkerTest, ProblemsThatEndTheWalk) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
        bool last;  // the case must end the payload itself
    };
    // The entry takes 9 bytes and 3 follow, 12 in all. A further 8-byte header would end at 17,
    // hence "12, 17" in the expected message.
    Bytes trailing = cfgpkt::EntryBytes({Entry::U8(7, 1)});
    trailing.insert(trailing.end(), {0, 0, 0});
    // Row 17 accepts a map of practically any size, so only the depth limit can stop these 40
    // levels. The innermost entry would write last, which would show if the walk got that far.
    Entry nest = Entry::U32(16, 1);
    for (int i = 0; i < 40; i++) nest = Entry::Map(17, {nest});
    // The logged sizes are signed, so 0xFFFFFFF0 reads as -16. In the map case, 12 is the map's
    // own payload: an inner entry is bounded by its map, not by the bytes that follow it.
    const Case cases[] = {
        {"payload size mismatch of a scalar",
         cfgpkt::EntryBytes({Entry::Raw(12, cfgpkt::kU16, {1, 0, 0, 0})}),
         "parser: \t\tSize incorrect\n", false},
        {"field outside the window", cfgpkt::EntryBytes({Entry::U32(13, 1)}),
         "parser: BUG: Out of bounds! Skipping parameter!", false},
        {"misaligned field", cfgpkt::EntryBytes({Entry::U32(14, 1)}),
         "parser: BUG: un-aligned assignment request!", false},
        {"blob entry", cfgpkt::EntryBytes({Entry::Raw(15, cfgpkt::kBlob, {1, 2, 3})}),
         "parser: \t\tUnknown entry\n", false},
        {"entry size below its header", cfgpkt::EntryBytes({Entry::U32(1, 1).WithSize(7)}),
         "parser: Unexpected size: 7\n", false},
        {"entry size near 2^32", cfgpkt::EntryBytes({Entry::U32(1, 1).WithSize(0xFFFFFFF0u)}),
         "parser: Overrun payload: 12, -16", true},
        {"map entry longer than the map",
         cfgpkt::EntryBytes({Entry::Map(10, {Entry::U32(20, 1).WithSize(13)})}),
         "parser: Overrun payload: 12, 13", false},
        {"stray bytes after the last entry", trailing, "parser: Overrun payload: 12, 17", true},
        {"maps nested too deep", cfgpkt::EntryBytes({nest}), "parser: Entry nesting too deep!",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Bytes bytes = c.bytes;
        // Two cases depend on where the payload ends: appended bytes would change the logged
        // length of 12, and the stray bytes would be taken for the start of a header.
        if (!c.last) {
            // Anything after the failure is not applied.
            Bytes after = cfgpkt::EntryBytes({Entry::U32(16, 42)});
            bytes.insert(bytes.end(), after.begin(), after.end());
        }
        EXPECT_EQ(PARSER_STATUS_FAILURE, ApplyBytes(bytes));
        EXPECT_EQ(1u, Count(c.message, 3));
        // Still the marker, so the entry with ID 16 behind the failure was never reached.
        EXPECT_EQ(0x5A5A5A5Au, rec.last);
        EXPECT_EQ(7u, rec.u32) << "an entry that fails is not applied";
    }
}

TEST_F(WalkerTest, StringsFillTheirFieldAndAlwaysEndInNul) {
    // The old content is non-zero, so the NULs after "abc" must come from the walker clearing the
    // rest of the field.
    memset(rec.name, 'x', sizeof rec.name);
    ASSERT_EQ(PARSER_STATUS_SUCCESS, Apply({Entry::String(9, "abc")}));
    EXPECT_STREQ("abc", rec.name);
    for (size_t i = 3; i < sizeof rec.name; i++) EXPECT_EQ('\0', rec.name[i]);

    ASSERT_EQ(PARSER_STATUS_SUCCESS,
              Apply({Entry::String(9, "0123456789abcdef")}));  // exactly the field
    // Sixteen characters pass the size check (8 + 16 = 24), but the last one gives way to the NUL.
    EXPECT_STREQ("0123456789abcde", rec.name);
    EXPECT_EQ(0u, rec.sub.a) << "nothing written behind the field";
}

TEST_F(WalkerTest, ArraySkipsForeignElementsWithoutTakingASlot) {
    // The INT32 has the wrong type, and the raw INT16 has 4 payload bytes, size 12 instead of 10.
    // Both are passed over and the slot index does not advance, so 40 lands in arr[3]. The whole
    // entry is 8 + 4 * 10 + 2 * 12 = 72 bytes, within the 82 of row 18.
    ASSERT_EQ(PARSER_STATUS_SUCCESS,
              Apply({Entry::Array(
                  18, {Entry::I16(0, 10), Entry::I16(0, 20), Entry::I32(0, 99), Entry::I16(0, 30),
                       Entry::Raw(0, cfgpkt::kI16, {1, 2, 3, 4}), Entry::I16(0, 40)})}));
    EXPECT_EQ((std::vector<int16_t>{10, 20, 30, 40, 0}),
              std::vector<int16_t>(rec.arr, rec.arr + 5));
    EXPECT_EQ(0, rec.tags[0][0]) << "the field behind the array is untouched";
}

TEST_F(WalkerTest, ShortElementsDoNotOverfillTheField) {
    // Three one-character strings fit the entry's size, but the field holds two.
    ASSERT_EQ(PARSER_STATUS_SUCCESS,
              Apply({Entry::Array(
                         19, {Entry::String(0, "a"), Entry::String(0, "b"), Entry::String(0, "c")}),
                     Entry::U32(16, 42)}));
    EXPECT_STREQ("a", rec.tags[0]);
    EXPECT_STREQ("b", rec.tags[1]);
    EXPECT_EQ(0u, rec.wide);
    EXPECT_EQ(42u, rec.last);
}

TEST_F(WalkerTest, WindowSmallerThanTheRecordStopsWrites) {
    // The first entry writes bytes 0 to 3 and fits; the second targets last, beyond the window,
    // and fails. What was already written stays, so a failure can leave a partly updated record.
    Bytes bytes = cfgpkt::EntryBytes({Entry::U32(1, 3), Entry::U32(16, 4)});
    ExactBuffer buf(bytes);
    // Only the first 8 bytes of the record may be written.
    EXPECT_EQ(PARSER_STATUS_FAILURE,
              ParserGetConfigEntries(&rec, 8, buf.data(), buf.size(), kTable, kRows));
    EXPECT_EQ(3u, rec.u32);
    EXPECT_EQ(0x5A5A5A5Au, rec.last);
}

TEST_F(WalkerTest, BadArguments) {
    // The non-null payloads are too short to hold an entry, and BADINPUT rather than FAILURE shows
    // that the arguments are refused before any walking.
    uint8_t byte = 0;
    EXPECT_EQ(PARSER_STATUS_BADINPUT,
              ParserGetConfigEntries(&rec, sizeof rec, nullptr, 8, kTable, kRows));
    EXPECT_EQ(PARSER_STATUS_BADINPUT,
              ParserGetConfigEntries(&rec, sizeof rec, &byte, 0, kTable, kRows));
    EXPECT_EQ(PARSER_STATUS_BADINPUT,
              ParserGetConfigEntries(&rec, sizeof rec, &byte, 1, nullptr, kRows));
    EXPECT_EQ(PARSER_STATUS_BADINPUT,
              ParserGetConfigEntries(&rec, sizeof rec, &byte, 1, kTable, 0));
    EXPECT_EQ(PARSER_STATUS_BADINPUT,
              ParserGetConfigEntries(nullptr, sizeof rec, &byte, 1, kTable, kRows));
}

}  // namespace
