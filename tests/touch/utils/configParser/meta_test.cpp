/*
 * Tests Meta_SetConfig, which fills a metaConfigParams record from a sub-packet's entry payload
 * and logs the versions and project name. Most tests go through Set, which passes only the
 * entries, without blob or sub-packet header; the last one takes the payload from a listed blob
 * instead. Results are read from the record and from the captured log.
 */
#include <string>

#include "parser_fixture.h"

using cfgpkt::Bytes;
using cfgpkt::Entry;

namespace {

class MetaTest : public ParserLogTest {
  protected:
    uint8_t Set(const cfgpkt::SubPacket& sub) {
        Bytes payload = cfgpkt::EntryBytes(sub.entries);
        ExactBuffer buf(payload);
        // The 0xEE fill proves that zeros seen later were written by the call. The payload copy
        // dies when Set returns, so the record must hold its own data.
        memset(&meta, 0xEE, sizeof meta);
        return Meta_SetConfig(buf.data(), buf.size(), &meta);
    }
    metaConfigParams meta;
};

TEST_F(MetaTest, StoresVersionsAndLogsThem) {
    ASSERT_EQ(0, Set(cfgpkt::MetaSubPacket(1, 1, 3, 4, 5, "demo-panel")));
    EXPECT_EQ(1u, meta.sVersionInfo.majorVersion);
    EXPECT_EQ(1u, meta.sVersionInfo.minorVersion);
    EXPECT_EQ(3u, meta.sProjectInfo.majorVersion);
    EXPECT_STREQ("demo-panel", meta.sProjectInfo.project);
    EXPECT_EQ(1u, Count("Config Version: 3.4.5", 2));
    EXPECT_EQ(1u, Count("Project Name: demo-panel", 2));
}

TEST_F(MetaTest, RecordStartsZeroedAndUnnamedProjectIsNotLogged) {
    // Only the entry with ID 0 is sent, so the other fields show their starting value.
    ASSERT_EQ(0, Set(cfgpkt::SubPacket(cfgpkt::kSubMeta, {Entry::U32(0, 1)})));
    EXPECT_EQ(0u, meta.sVersionInfo.minorVersion);
    EXPECT_EQ(0u, meta.sProjectInfo.customVersion);
    EXPECT_EQ(1u, Count("Config Version: 0.0.0", 2));
    EXPECT_EQ(0u, Count("Project Name:"));
}

TEST_F(MetaTest, ProjectNameAtAndPastItsCapacity) {
    struct Case {
        size_t length;
        size_t stored;
    };
    // A 95-character name fits whole, 96 loses its last character to the closing NUL, and 97 is
    // not stored at all. The call returns 0 even then.
    for (Case c : {Case{3, 3}, Case{95, 95}, Case{96, 95}, Case{97, 0}}) {
        SCOPED_TRACE(c.length);
        std::string name(c.length, 'p');
        ASSERT_EQ(0, Set(cfgpkt::SubPacket(cfgpkt::kSubMeta, {Entry::String(9, name)})));
        EXPECT_EQ(c.stored, strnlen(meta.sProjectInfo.project, sizeof meta.sProjectInfo.project));
        for (size_t i = c.stored; i < sizeof meta.sProjectInfo.project; i++)
            ASSERT_EQ('\0', meta.sProjectInfo.project[i]);
    }
}

TEST_F(MetaTest, FormatVersionOutsideItsRangeIsReportedAndStored) {
    // 600 is reported but kept, and the single message shows that 2 is within its own range.
    ASSERT_EQ(0, Set(cfgpkt::SubPacket(cfgpkt::kSubMeta, {Entry::U32(0, 600), Entry::U32(1, 2)})));
    EXPECT_EQ(600u, meta.sVersionInfo.majorVersion);
    EXPECT_EQ(2u, meta.sVersionInfo.minorVersion);
    EXPECT_EQ(1u, Count("parser: \t\tOut of bounds\n", 3));
}

TEST_F(MetaTest, UnparsablePayloadFails) {
    // A size of 4 is less than the 8-byte entry header, so parsing fails and the version line must
    // not be logged.
    EXPECT_NE(0, Set(cfgpkt::SubPacket(cfgpkt::kSubMeta, {Entry::U32(0, 1).WithSize(4)})));
    EXPECT_EQ(1u, Count("Meta_SetConfig: Failed to parse metadata configuration!", 3));
    EXPECT_EQ(0u, Count("Config Version"));
    EXPECT_NE(0, Meta_SetConfig(nullptr, 0, &meta));
    uint8_t byte = 0;
    EXPECT_NE(0, Meta_SetConfig(&byte, 1, nullptr));
}

// The whole road: build a blob, list it, apply the meta sub-packet.
TEST_F(MetaTest, BlobListedAndMetaApplied) {
    cfgpkt::Blob blob({cfgpkt::Packet(
        {cfgpkt::MetaSubPacket(1, 1, 2, 0, 7, "road"),
         cfgpkt::SubPacket(cfgpkt::kSubFramework, {Entry::U32(0, 1), Entry::U32(1, 1)})})});
    ExactBuffer buf(blob.Build());
    void* h = nullptr;
    ASSERT_EQ(PARSER_STATUS_SUCCESS, ParserCreateInstance(&h, buf.data(), buf.size()));
    parserConfigSubPktTableType* rows = nullptr;
    size_t n = 0;
    ASSERT_EQ(PARSER_STATUS_SUCCESS, ParserGetSubPktTable(h, &rows, &n));
    ASSERT_EQ(2u, n);
    ASSERT_EQ(META_SUBPKT_ID, rows[0].id);
    // The row's pointer and size go in as they are. They refer to buf, which therefore has to stay
    // alive up to this call.
    EXPECT_EQ(0, Meta_SetConfig(rows[0].config, rows[0].size, &meta));
    EXPECT_EQ(1u, Count("Config Version: 2.0.7", 2));
    EXPECT_EQ(cfgpkt::kSubFramework, rows[1].id);
    ParserDestroyInstance(h);
}

}  // namespace
