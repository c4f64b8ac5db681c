// Binary debug trace: record words, ring wrap, lazy initialisation and the
// dump layout.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "dak/dak_hooks.h"
#include "common/kyt_debug_trace.h"
#include "rovo/rovo_hooks.h"

namespace {

// A complete dump fills both sizes to the last byte and returns their sum, 20512 + 8224 = 28736,
// the figure the tests below expect.
constexpr size_t kBig = KYT_TRACE_DUMP_SIZE;
constexpr size_t kIsl = KYT_TRACE_DUMP_UIMG_SIZE;

// Dump buffers as bytes, read back as little-endian words.
struct Dump {
    // The 0xCC fill makes an untouched word differ from zero, so a word that reads 0 after a run
    // was written by the dump.
    std::vector<uint32_t> big = std::vector<uint32_t>(kBig / 4, 0xCCCCCCCCu);
    std::vector<uint32_t> isl = std::vector<uint32_t>(kIsl / 4, 0xCCCCCCCCu);
    size_t used = 0;
    // Sizes below the defaults only tell the dump that it has less room. The vectors keep their
    // full length, so every offset below can still be read afterwards.
    size_t run(size_t big_size = kBig, size_t isl_size = kIsl) {
        used = KytDebugTraceDump(big.data(), big_size, isl.data(), isl_size);
        return used;
    }
    // Joining single bytes gives the same value on a host of either byte order. The caller must
    // keep byte + 3 inside the buffer.
    static uint32_t word(const std::vector<uint32_t>& v, size_t byte) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(v.data()) + byte;
        return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    }
    uint32_t b(size_t byte) const { return word(big, byte); }
    uint32_t i(size_t byte) const { return word(isl, byte); }
};

// Byte offsets of the rings in the two buffers.
constexpr size_t kErr = 32, kInfo = 8224, kData = 12320;
// Each ring starts where the one before it ends, after a 32-byte header. The big ERR ring has 2048
// words, so INFO starts at 32 + 8192 = 8224; the island's has 512, so INFO starts at 32 + 2048 =
// 2080. Changing a ring's size moves every later offset.
constexpr size_t kIErr = 32, kIInfo = 2080, kIData = 4128;

class TraceTest : public ::testing::Test {
  protected:
    // The trace state outlives a test, and one test leaves records behind for the next, so the
    // rings are restarted here. The log is cleared because tests count its lines.
    void SetUp() override {
        KytDebugTraceInit();
        dak_hook_log_clear();
    }
};

TEST_F(TraceTest, RecordWordsGoToTheRingOfTheirKind) {
    KytDebugTrace(KYT_AREA_FWK, 2, 0x61);
    KytDebugTrace(KYT_AREA_FWK | KYT_AREA_INFO, 5, 0x10);
    KytDebugData(KYT_AREA_AFE, 3, 0x22, 0x1234);
    KytDebugTrace_uImg(KYT_AREA_AUE, 1, 0x7);
    KytDebugTrace_uImg(KYT_AREA_AUE | KYT_AREA_INFO, 1, 0x8);
    KytDebugData_uImg(KYT_AREA_AUE, 9, 0x99, 0xCAFEF00D);

    Dump d;
    // A fatal check, since the offsets below mean nothing if the dump stopped early.
    ASSERT_EQ(d.run(), 28736u);
    for (size_t w : {size_t{0}, size_t{4}, size_t{12}, size_t{20}}) {
        EXPECT_EQ(d.b(w), 1u) << w;
        EXPECT_EQ(d.i(w), 1u) << w;
    }
    EXPECT_EQ(d.b(28), 0u);
    // The area fills the top byte, the second argument the next and the third the low 16 bits:
    // 0x01, 0x02 and 0x0061. KYT_AREA_INFO adds 0x80 to the top byte and selects the INFO ring.
    EXPECT_EQ(d.b(kErr), 0x01020061u);
    EXPECT_EQ(d.b(8), 1u);  // ERR index
    EXPECT_EQ(d.b(kInfo), 0x81050010u);
    EXPECT_EQ(d.b(16), 1u);  // INFO index
    EXPECT_EQ(d.b(kData), 0x11030022u);
    EXPECT_EQ(d.b(kData + 4), 0x1234u);
    // The index counts words, and a data record takes two: the tag word, then the 32-bit value.
    EXPECT_EQ(d.b(24), 2u);  // DATA index
    EXPECT_EQ(d.b(kErr + 4), 0u);

    EXPECT_EQ(d.i(kIErr), 0x04010007u);
    EXPECT_EQ(d.i(kIInfo), 0x84010008u);
    EXPECT_EQ(d.i(kIData), 0x04090099u);
    EXPECT_EQ(d.i(kIData + 4), 0xCAFEF00Du);
    EXPECT_EQ(d.i(8), 1u);
    EXPECT_EQ(d.i(16), 1u);
    EXPECT_EQ(d.i(24), 2u);
    EXPECT_EQ(dak_hook_log_lines().size(), 0u);
}

TEST_F(TraceTest, RingsWrapOntoTheOldestRecord) {
    for (uint32_t n = 0; n < KYT_TRACE_ERR_WORDS + 1; ++n)
        KytDebugTrace(KYT_AREA_AFE, 1, static_cast<uint16_t>(n));
    // Two words a record, so 1024 records fill the 2048-word ring exactly.
    for (uint32_t n = 0; n < KYT_TRACE_DATA_WORDS / 2; ++n) KytDebugData(KYT_AREA_AFE, 2, 1, n);
    for (uint32_t n = 0; n < KYT_TRACE_UIMG_ERR_WORDS + 3; ++n)
        KytDebugTrace_uImg(KYT_AREA_FWK, 1, static_cast<uint16_t>(n));
    Dump d;
    ASSERT_EQ(d.run(), 28736u);
    EXPECT_EQ(d.b(8), 1u);                     // ERR index after the 2049th record
    EXPECT_EQ(d.b(kErr), 0x11010000u | 2048);  // the 2049th overwrote slot 0
    EXPECT_EQ(d.b(kErr + 4), 0x11010001u);     // the oldest left
    EXPECT_EQ(d.b(24), 0u);                    // 1024 data records: back at 0
    EXPECT_EQ(d.b(kData + 8 * 1023 + 4), 1023u);
    EXPECT_EQ(d.i(8), 3u);
    // 515 records went into 512 slots, so the last, number 514, sits in slot 514 - 512 = 2, at
    // byte offset 8.
    EXPECT_EQ(d.i(kIErr + 8), 0x01010000u | 514);
}

TEST_F(TraceTest, InitialisationStartsTheRingsAfresh) {
    KytDebugTrace(KYT_AREA_FWK, 1, 1);
    KytDebugTraceInit();
    Dump d;
    ASSERT_EQ(d.run(), 28736u);
    EXPECT_EQ(d.b(8), 0u);
    EXPECT_EQ(d.b(kErr), 0u);
}

TEST_F(TraceTest, AfterDeInitBigRecordsReInitialiseAndIslandRecordsAreDropped) {
    KytDebugTrace(KYT_AREA_FWK, 1, 1);
    KytDebugTraceDeInit();
    Dump d;
    // Only the two 32-byte headers are counted, yet both buffers are zeroed to their full length.
    EXPECT_EQ(d.run(), 64u);
    EXPECT_TRUE(std::all_of(d.big.begin(), d.big.end(), [](uint32_t w) { return w == 0; }));
    EXPECT_TRUE(std::all_of(d.isl.begin(), d.isl.end(), [](uint32_t w) { return w == 0; }));

    KytDebugTrace_uImg(KYT_AREA_FWK, 1, 2);  // dropped: nothing initialises the island here
    EXPECT_EQ(d.run(), 64u);
    KytDebugTrace(KYT_AREA_FWK, 3, 4);  // initialises both sets and stays
    ASSERT_EQ(d.run(), 28736u);
    EXPECT_EQ(d.b(kErr), 0x01030004u);
    EXPECT_EQ(d.b(8), 1u);
    EXPECT_EQ(d.i(8), 0u);
    EXPECT_EQ(d.i(kIErr), 0u);
}

TEST_F(TraceTest, DumpRefusesMissingBuffersAndStopsWhereSpaceRunsOut) {
    Dump d;
    EXPECT_EQ(KytDebugTraceDump(nullptr, kBig, d.isl.data(), kIsl), 0u);
    EXPECT_EQ(dak_hook_log_count(
                  "[FWK] : Invalid Input: pTraceBuf = 0x00000000 / nTraceBufSize = 20512", 3),
              1u);
    EXPECT_EQ(KytDebugTraceDump(d.big.data(), kBig, d.isl.data(), 0), 0u);
    // The text stops before the address, which can differ from run to run.
    EXPECT_EQ(dak_hook_log_count("[FWK] : Invalid Input: pTraceBufIsland = 0x", 3), 1u);
    EXPECT_EQ(dak_hook_log_count("/ nTraceBufIslandSize = 0", 3), 1u);
    // A buffer too small for its header is refused rather than overrun.
    EXPECT_EQ(KytDebugTraceDump(d.big.data(), 16, d.isl.data(), kIsl), 0u);

    // Each size is one byte short of the end of the ring named in the message. With 8223 bytes,
    // 8191 are free after the header and ERR needs 8192. For the island cases the used count
    // includes the whole big dump: 20512 + 32 = 20544.
    struct Case {
        size_t big, isl, used;
        const char* message;
    } cases[] = {
        {8223, kIsl, 32,
         "[FWK] : Cannot collect bImage ERR_LOG due to limited space: Used 32 / Free 8191"},
        {12319, kIsl, 8224,
         "[FWK] : Cannot collect bImage INFO_LOG due to limited space: Used 8224 / Free 4095"},
        {20511, kIsl, 12320,
         "[FWK] : Cannot collect bImage DATA_LOG due to limited space: Used 12320 / Free 8191"},
        {kBig, 2079, 20544,
         "[FWK] : Cannot collect uImage ERR_LOG due to limited space: Used 20544 / Free 2047"},
        {kBig, 8223, 24640,
         "[FWK] : Cannot collect uImage DATA_LOG due to limited space: Used 24640 / Free 4095"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Clearing here ties the count of 1 to this case alone.
        dak_hook_log_clear();
        Dump e;
        EXPECT_EQ(e.run(c.big, c.isl), c.used);
        EXPECT_EQ(dak_hook_log_count(c.message, 3), 1u);
    }
    // The island buffer stays zeroed when the big-image dump stops early.
    Dump e;
    EXPECT_EQ(e.run(8223, kIsl), 32u);
    EXPECT_TRUE(std::all_of(e.isl.begin(), e.isl.end(), [](uint32_t w) { return w == 0; }));
}

TEST_F(TraceTest, WritersOnManyThreadsAgainstDumpsAndReInitialisation) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int n = 0; n < 2000; ++n) {
                KytDebugTrace(KYT_AREA_AFE, static_cast<uint8_t>(t), static_cast<uint16_t>(n));
                KytDebugData(KYT_AREA_AFE, static_cast<uint8_t>(t), 1, static_cast<uint32_t>(n));
                KytDebugTrace_uImg(KYT_AREA_FWK | KYT_AREA_INFO, 1, static_cast<uint16_t>(n));
            }
        });
    Dump d;
    for (int n = 0; n < 20; ++n) {
        size_t used = d.run();
        // A dump may fall between the two initialisations: 64 + 20480 is a full big image with
        // only the island's header. This must stay a non-fatal check, as leaving the test with
        // unjoined threads would end the process.
        EXPECT_TRUE(used == 28736u || used == 64u || used == 64u + 20480u) << used;
        if (n % 5 == 0) KytDebugTraceDeInit();
        if (n % 5 == 2) KytDebugTraceInit();
    }
    // Joining first means no writer is running during the final initialisation and dump, so only
    // the full size is right.
    for (auto& w : writers) w.join();
    KytDebugTraceInit();
    EXPECT_EQ(d.run(), 28736u);
}

}  // namespace
