/*
 * Tests how a blob becomes a table of sub-packet rows, and the memory stream functions. The
 * fixture's List copies the bytes, creates or re-points the handle, then asks for the table; tests
 * read the resulting rows and count. Row config pointers point into the copied blob, so the copy
 * has to outlive them. Malformed blobs must give a failure status, one matching log message and no
 * rows.
 */
#include <vector>

#include "parser_fixture.h"

using cfgpkt::Blob;
using cfgpkt::Bytes;
using cfgpkt::Entry;
using cfgpkt::Packet;
using cfgpkt::SubPacket;

namespace {

class ListingTest : public ParserLogTest {
  protected:
    // Runs after a failed ASSERT too, so the handle is released on each way out of a test.
    void TearDown() override {
        if (handle != nullptr) ParserDestroyInstance(handle);
    }
    // Lists `bytes` from an exact-size copy; the copy stays alive with the rows.
    parserStatusType List(const Bytes& bytes) {
        // Replacing the copy frees the previous one, so rows from an earlier call are stale from
        // here on. A test that needs the old bytes must move blob out first.
        blob = std::make_unique<ExactBuffer>(bytes);
        // Cleared up front so that a failing call can be seen to leave both outputs alone.
        rows = nullptr;
        count = 0;
        // The handle is not reset: null on the first call creates an instance, and a later call
        // passes the existing one to be re-pointed.
        parserStatusType st = ParserCreateInstance(&handle, blob->data(), blob->size());
        if (st != PARSER_STATUS_SUCCESS) return st;
        return ParserGetSubPktTable(handle, &rows, &count);
    }
    void* handle = nullptr;
    std::unique_ptr<ExactBuffer> blob;
    parserConfigSubPktTableType* rows = nullptr;
    size_t count = 0;
};

TEST_F(ListingTest, OneSubPacketRowPointsBehindItsHeader) {
    // 12 payload bytes: one UINT32 entry of size 12.
    Blob b({Packet({SubPacket(0xC100, {Entry::U32(5, 77)})})});
    ASSERT_EQ(PARSER_STATUS_SUCCESS, List(b.Build()));
    ASSERT_EQ(1u, count);
    EXPECT_EQ(0xC100u, rows[0].id);
    EXPECT_EQ(12u, rows[0].size);
    // Offset 24: magic 4, packet header 12, sub-packet header 8. The row's size of 12 likewise
    // leaves out the sub-packet header.
    EXPECT_EQ(blob->data() + 4 + 12 + 8, rows[0].config);
}

TEST_F(ListingTest, ForeignPacketsAreSkippedAndLaterOnesListed) {
    // Packet ID 0xB000 is passed over with a log line, while 0xA000 and the builder's default ID
    // are both listed. Rows run on across packets in blob order.
    Blob b({Packet({SubPacket(0x1111)}, 0xB000),
            Packet({SubPacket(0x2222), SubPacket(0x3333)}, 0xA000),
            Packet({SubPacket(0x4444, {Entry::U8(1, 1)})})});
    b.trailer = {1, 2, 3, 4, 5};  // fewer than a header's bytes: skipped
    ASSERT_EQ(PARSER_STATUS_SUCCESS, List(b.Build()));
    // Exactly one message: the five trailer bytes are not reported as another packet.
    EXPECT_EQ(1u, Count("parser: Unrecognized pkt found\n", 3));
    ASSERT_EQ(3u, count);
    EXPECT_EQ(0x2222u, rows[0].id);
    EXPECT_EQ(0u, rows[0].size);
    EXPECT_EQ(0x3333u, rows[1].id);
    EXPECT_EQ(0x4444u, rows[2].id);
    // A UINT8 entry takes 9 bytes, 8 of header and 1 of value.
    EXPECT_EQ(9u, rows[2].size);
}

TEST_F(ListingTest, FiftyRowsAtMostThenBufFull) {
    std::vector<SubPacket> many;
    // One more than the table holds, and a second packet follows, so neither 0x132 nor 0x9999 may
    // appear.
    for (uint32_t i = 0; i < 51; i++)
        many.emplace_back(0x100 + i, std::vector<Entry>{Entry::U32(0, i)});
    Blob b({Packet(many), Packet({SubPacket(0x9999)})});
    // A full table is not a total loss: the status says so, but the first 50 rows are still
    // delivered.
    ASSERT_EQ(PARSER_STATUS_BUFFULL, List(b.Build()));
    ASSERT_EQ(50u, count);
    for (uint32_t i = 0; i < 50; i++) EXPECT_EQ(0x100 + i, rows[i].id);
    EXPECT_GE(Count("parser: Configuration table FULL!!", 3), 1u);
}

TEST_F(ListingTest, BrokenBlobsFailWithoutReadingPastTheEnd) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    // Patches the finished bytes at offset 20, the sub-packet's size field, low byte first. The
    // packet size stays 32, which leaves 20 bytes for the sub-packet; 21 is therefore the smallest
    // size that overruns.
    auto withSubSize = [](uint32_t size) {
        Blob b({Packet({SubPacket(0xC100, {Entry::U32(1, 1)})})});
        Bytes out = b.Build();
        out[4 + 12 + 4] = static_cast<uint8_t>(size);
        out[4 + 12 + 5] = static_cast<uint8_t>(size >> 8);
        out[4 + 12 + 6] = static_cast<uint8_t>(size >> 16);
        out[4 + 12 + 7] = static_cast<uint8_t>(size >> 24);
        return out;
    };
    Blob badMagic({Packet({SubPacket(0xC100)})});
    badMagic.magic = 0x12345678;
    // The log prints sizes as signed, so 0xFFFFFFF8 shows up as -8.
    Blob hugePkt({Packet({SubPacket(0xC100)}).WithSize(0xFFFFFFF8u)});
    Blob shortPkt({Packet({SubPacket(0xC100)}).WithSize(11)});
    Blob longPkt({Packet({SubPacket(0xC100)}).WithSize(64)});
    Blob noSubs({Packet(std::vector<SubPacket>{})});
    // The sub-packet claims only its 8 header bytes while the packet claims 23, which leaves 3
    // bytes that cannot hold another sub-packet header.
    Blob stray({Packet({SubPacket(0xC100)})});
    stray.packets[0].subs[0].extra = {0, 0, 0};  // in the sub-packet, but then the packet overruns
    stray.packets[0].subs[0].WithSize(8);
    stray.packets[0].WithSize(12 + 8 + 3);
    const Case cases[] = {
        {"bad magic", badMagic.Build(), "parser: unable to parse configuration (1)!!"},
        {"only two bytes", Bytes{0x49, 0x6D}, "parser: unable to parse configuration (1)!!"},
        {"sub-packet of size 7", withSubSize(7), "parser: unable to parse configuration (1)!!"},
        {"sub-packet size near 2^32", withSubSize(0xFFFFFFF8u),
         "parser: unable to parse configuration (1)!!"},
        {"sub-packet one byte longer than its packet", withSubSize(21),
         "parser: unable to parse configuration (1)!!"},
        {"packet size near 2^32", hugePkt.Build(), "parser: Unexpected size: -8\n"},
        {"packet size below its header", shortPkt.Build(), "parser: Unexpected size: 11\n"},
        {"packet longer than the blob", longPkt.Build(), "parser: Unexpected size: 64\n"},
        {"packet without sub-packets", noSubs.Build(), "parser: invalid configuration data!!"},
        {"stray bytes at the end of a packet", stray.Build(), "parser: Overrun payload: 23, 16\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so without this the count of 1 below would include messages
        // of earlier cases. The handle is carried over as well.
        dak_hook_log_clear();
        EXPECT_EQ(PARSER_STATUS_FAILURE, List(c.bytes));
        EXPECT_EQ(0u, count);
        EXPECT_EQ(nullptr, rows);
        EXPECT_EQ(1u, Count(c.message, 3));
    }
}

TEST_F(ListingTest, InputChecks) {
    uint8_t byte = 0;
    void* h = nullptr;
    EXPECT_EQ(PARSER_STATUS_INVHANDLE, ParserCreateInstance(nullptr, &byte, 1));
    EXPECT_EQ(PARSER_STATUS_BADINPUT, ParserCreateInstance(&h, &byte, 0))
        << "a blob needs its length";
    EXPECT_EQ(PARSER_STATUS_BADINPUT, ParserCreateInstance(&h, nullptr, 8));
    EXPECT_EQ(nullptr, h);

    // A non-null handle is checked by its magic before use, so this zeroed object with a wrong
    // magic must be rejected by both calls.
    parserHandleType forged{};
    forged.magic = 0xDEADBEEF;
    void* fh = &forged;
    EXPECT_EQ(PARSER_STATUS_INVHANDLE, ParserCreateInstance(&fh, &byte, 1));
    EXPECT_EQ(1u, Count("parser: invalid magic number", 3));
    EXPECT_EQ(PARSER_STATUS_INVHANDLE, ParserGetSubPktTable(&forged, &rows, &count));
    EXPECT_EQ(PARSER_STATUS_INVHANDLE, ParserGetSubPktTable(nullptr, &rows, &count));

    // With a valid handle, BADINPUT can only come from the missing output pointers.
    Blob b({Packet({SubPacket(0xC100)})});
    ASSERT_EQ(PARSER_STATUS_SUCCESS, List(b.Build()));
    EXPECT_EQ(PARSER_STATUS_BADINPUT, ParserGetSubPktTable(handle, nullptr, &count));
    EXPECT_EQ(PARSER_STATUS_BADINPUT, ParserGetSubPktTable(handle, &rows, nullptr));

    // Destroying null is tolerated and leaves just a log line.
    ParserDestroyInstance(nullptr);
    EXPECT_EQ(1u, Count("parser: invalid instance!", 3));
}

TEST_F(ListingTest, HandleCanBeRepointedAndListedAgain) {
    Blob first({Packet({SubPacket(0x1), SubPacket(0x2)})});
    ASSERT_EQ(PARSER_STATUS_SUCCESS, List(first.Build()));
    ASSERT_EQ(2u, count);
    // Listing twice gives the same rows (the old table is freed, not leaked).
    ASSERT_EQ(PARSER_STATUS_SUCCESS, ParserGetSubPktTable(handle, &rows, &count));
    ASSERT_EQ(2u, count);

    void* before = handle;
    Blob second({Packet({SubPacket(0x7)})});
    // Keeps the first buffer allocated while the handle still refers to it, so the second copy
    // also gets a different address.
    auto keepFirst = std::move(blob);
    ASSERT_EQ(PARSER_STATUS_SUCCESS, List(second.Build()));
    EXPECT_EQ(before, handle);
    ASSERT_EQ(1u, count);
    EXPECT_EQ(0x7u, rows[0].id);

    // A handle whose stream was tampered with is put right before use.
    static_cast<parserHandleType*>(handle)->toolHandle.read_fn = ToolDataRead;
    auto keepSecond = std::move(blob);
    ASSERT_EQ(PARSER_STATUS_SUCCESS, List(first.Build()));
    EXPECT_EQ(1u, Count("parser: BUG: invalid handle! Forcing handle state!", 3));
    EXPECT_EQ(2u, count);
}

TEST(MemStream, SeeksClampAndForwardSkipsNeverGoBack) {
    uint8_t data[16] = {};
    toolDataMem_type mem;
    toolDataAccess_type s;
    ToolInitMemStream(&s, &mem, data, sizeof data);
    EXPECT_EQ(TOOL_STATUS_SUCCESS, ToolCfgSkipBytes(&s, 4, nullptr));
    // As a signed 32-bit offset, 0x80000000 is negative and would move the stream backwards from
    // 4. It must stop at the end, 16, instead.
    EXPECT_EQ(TOOL_STATUS_END_OF_DATA, ToolCfgSkipBytes(&s, 0x80000000u, nullptr));
    EXPECT_EQ(16, mem.position);
    // From 16, going back 20 would give -4; the position is clamped to 0 and the seek still
    // succeeds.
    EXPECT_EQ(TOOL_STATUS_SUCCESS, ToolSeek(&s, -20));
    EXPECT_EQ(0, mem.position);
    uint8_t out[20];
    EXPECT_EQ(TOOL_STATUS_SUCCESS, ToolRead(&s, out, 15));
    // One byte is left after reading 15, so asking for 5 reports the end and leaves the position
    // at 16, not 20.
    EXPECT_EQ(TOOL_STATUS_END_OF_DATA, ToolRead(&s, out, 5));
    EXPECT_EQ(16, mem.position);
    EXPECT_EQ(TOOL_STATUS_FAILURE, ToolWrite(&s, out, 1)) << "a memory stream has no write";
}

}  // namespace
