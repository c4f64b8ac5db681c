/*
 * Tests the cfgpkt helpers that the parser tests rely on, in both directions. Blob and Entry trees
 * are turned into bytes and compared with a hand-written layout, and those bytes are then fed to
 * Dump, whose text and ok flag are checked. Broken input is made by overriding a size field or the
 * magic, so the builder must emit such values unchanged.
 */
#include <string>

#include "parser_fixture.h"

using cfgpkt::Blob;
using cfgpkt::Bytes;
using cfgpkt::Entry;
using cfgpkt::Packet;
using cfgpkt::SubPacket;

namespace {

TEST(CfgPkt, BuildsTheWireLayoutByteForByte) {
    Blob b({Packet({SubPacket(0x6174656D, {Entry::U32(0x010203, 0xAABBCCDD)})})});
    const Bytes want = {
        0x49, 0x6D, 0x54, 0x63,                            // magic
        0x43, 0x66, 0x67, 0x50, 0,  0, 0, 0, 32, 0, 0, 0,  // "CfgP", number 0, size 12 + 20
        0x6D, 0x65, 0x74, 0x61, 20, 0, 0, 0,               // "meta", size 8 + 12
        0x03, 0x02, 0x01, 0x01, 12, 0, 0, 0,               // ID, UINT32, size
        0xDD, 0xCC, 0xBB, 0xAA,
    };
    EXPECT_EQ(want, b.Build());
    // Sizes are cumulative: map header 8, INT16 entry 10, array header 8 and UINT8 entry 9 give
    // 35. Byte 4 is the low byte of the outer map's size, so it must cover everything nested
    // inside.
    Bytes nested = cfgpkt::EntryBytes(
        {Entry::Map(1, {Entry::I16(2, -2), Entry::Array(3, {Entry::U8(0, 9)})})});
    EXPECT_EQ(8u + 10u + 8u + 9u, nested.size());
    EXPECT_EQ(35u, nested[4]);
}

TEST(CfgPkt, DumpListsPacketsSubPacketsAndEntries) {
    Blob b(
        {Packet({cfgpkt::MetaSubPacket(1, 1, 0, 0, 0, "demo"),
                 SubPacket(0xC100, {Entry::Map(5, {Entry::I32(6, -7),
                                                   Entry::Array(7, {Entry::Float(0, 0.5f)})})})}),
         Packet({}, 0xB000)});
    Bytes bytes = b.Build();
    cfgpkt::DumpResult r = cfgpkt::Dump(bytes.data(), bytes.size());
    EXPECT_TRUE(r.ok) << r.text;
    for (const char* want :
         {"packet 0: id 0x50676643 \"CfgP\"", "subpacket 0: id 0x6174656d \"meta\"",
          "entry id 0x9 type STRING size 12", "\"demo\" (4 chars)", "entry id 0x5 type MAP",
          "entry id 0x6 type INT32 size 12 @+", ": -7", "entry id 0x7 type ARRAY size 20 @+",
          ": [0.5]\n", "packet 1: id 0xb000", "skipped"}) {
        EXPECT_NE(std::string::npos, r.text.find(want)) << want << "\n" << r.text;
    }
}

TEST(CfgPkt, DumpStopsAtTheFirstBrokenSize) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    // Sizes just below 2^32 would wrap to a small number if added to a 32-bit position, so they
    // must be refused by comparison with the bytes left.
    Blob subHuge({Packet({SubPacket(0xC100).WithSize(0xFFFFFFF8u)})});
    Blob entryHuge({Packet({SubPacket(0xC100, {Entry::U32(1, 1).WithSize(0xFFFFFFF0u)})})});
    Blob pktShort({Packet({SubPacket(0xC100)}).WithSize(4)});
    Entry nest = Entry::U8(1, 1);
    for (int i = 0; i < 30; i++) nest = Entry::Map(2, {nest});
    Blob deep({Packet({SubPacket(0xC100, {nest})})});
    Blob badMagic;
    badMagic.magic = 1;
    const Case cases[] = {
        {"bad magic", badMagic.Build(), "error: bad magic"},
        {"sub-packet size", subHuge.Build(), "error: sub-packet size 4294967288 does not fit"},
        {"entry size", entryHuge.Build(), "error: entry size 4294967280 does not fit"},
        {"packet size", pktShort.Build(), "error: packet size 4 does not fit"},
        {"nesting", deep.Build(), "error: nesting deeper than"},
    };
    // The exact-size copy lets a sanitizer see a read that follows a broken size.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExactBuffer buf(c.bytes);
        cfgpkt::DumpResult r = cfgpkt::Dump(buf.data(), buf.size());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(std::string::npos, r.text.find(c.error)) << r.text;
    }
}

}  // namespace
