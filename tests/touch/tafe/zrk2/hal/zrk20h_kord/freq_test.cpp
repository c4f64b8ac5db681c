// ZRK20H frequency search and hop on the simulated controller, the
// inspection item choice and the register-dump layout.
#include "kord_fixture.h"

extern "C" {
// Weak references let the test link even where nothing defines these items; an undefined one then
// has a null address.
extern const struct zrk_inspection_item noise_scan __attribute__((weak));
extern const struct zrk_inspection_item sensor_tuning __attribute__((weak));
extern const struct zrk_inspection_item production_test __attribute__((weak));
}

namespace kord_test {
namespace {

using Mode = sim::Zrk20hScanModel::Mode;

// Both the search and the hop end with a point's gains in the analog registers, so the check for
// that is shared here.
class FreqSearch : public KordTest {
  protected:
    // Receiver i's mutual LNA word as the controller holds it.
    uint16_t lna(unsigned i) { return analog(ZRK20H_ANA_RX(i)); }

    // Compares all 32 receivers with the gain and offset of the given operating point. A failed
    // ASSERT leaves only this helper, so the calling test still runs its remaining checks.
    void ExpectPointGains(const tsc_op_mode_s& op) {
        for (unsigned i = 0; i < 32; ++i)
            ASSERT_EQ(lna(i), ZRK20H_LNA(op.mc.gain[i], op.mc.offset[i])) << i;
    }
};

// Walks the full order of calls: init once, scan for each point, then complete with the chosen
// index. The frequency_scan flag stays set from init until complete, across all three
// measurements.
TEST_F(FreqSearch, SearchMeasuresEachPointAtOneGainThenSettles) {
    BringUp();
    ASSERT_EQ(op_modes_count, 3);
    const uint16_t f0 = tsc_config.op_modes[0].mc.frequency;

    ASSERT_EQ(chip->freq_search.init(), 0);
    EXPECT_TRUE(pAfeCtx->frequency_scan);
    EXPECT_EQ(Old_ScanFrequency, f0);
    EXPECT_EQ(Prev_freq_Index, 0);
    // Noise sensing: background lines only, single shot, not restarted yet.
    EXPECT_EQ(reg(0x6010), 24 << 10);
    EXPECT_EQ(kord_->mode(), Mode::kStopped);

    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const tsc_op_mode_s& op = tsc_config.op_modes[i];
        ASSERT_EQ(chip->freq_search.scan(i), 0);
        // Each receiver is forced to gain 15 but keeps the point's own offset, so the points are
        // measured alike. ExpectPointGains therefore applies only after complete.
        for (unsigned k = 0; k < 32; ++k) ASSERT_EQ(lna(k), ZRK20H_LNA(15, op.mc.offset[k])) << k;
        EXPECT_EQ(reg(0x6011), z::kScanSingleShot);
        EXPECT_EQ(kord_->mode(), Mode::kSingleShot);
        EXPECT_TRUE(pAfeCtx->frequency_scan);
        EXPECT_EQ(pAfeCtx->op_pt_index, i);
        EXPECT_EQ(pAfeCtx->burst_freq, op.mc.frequency);
        // While searching, the scan interval equals the integration time of the point; the 120 Hz
        // frame interval comes back with complete.
        EXPECT_EQ(pAfeCtx->int_time, zrk20x_get_scan_interval_us(op.mc.frequency, op.mc.cycle));
        EXPECT_EQ(pAfeCtx->scan_interval, pAfeCtx->int_time);
        // One noise frame of the background lines comes back as noise sense.
        kord_->step();
        // A single shot ends after its one frame, so the next point needs its own scan call.
        EXPECT_EQ(kord_->mode(), Mode::kStopped);
        EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
        EXPECT_EQ(pAfeCtx->frame.frame_type, ZRK_NOISE_SENSE);
    }

    ASSERT_EQ(chip->freq_search.complete(2, nullptr), 0);
    const tsc_op_mode_s& best = tsc_config.op_modes[2];
    ExpectPointGains(best);
    // During the search 24 stood at bit 10 with the low bits clear (0x6000). Now 24 is in the low
    // bits with a one at bit 6 and at bit 10: 24 + 64 + 1024 = 0x0458.
    EXPECT_EQ(reg(0x6010), 24 | (1 << 6) | (1 << 10));
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
    EXPECT_FALSE(pAfeCtx->frequency_scan);
    EXPECT_EQ(pAfeCtx->op_pt_index, 2);
    EXPECT_EQ(pAfeCtx->burst_freq, best.mc.frequency);
    // Microseconds per frame at 120 Hz, cut to 8333 by the integer division.
    EXPECT_EQ(pAfeCtx->scan_interval, 1000000 / 120);
    EXPECT_EQ(Best_freq_Index, 2);
    EXPECT_EQ(Prev_freq_Index, 2);
    EXPECT_EQ(Old_ScanFrequency, best.mc.frequency);
    // The text holds the frequencies of demo points 0 and 2, so a change to the demo configuration
    // must be carried over here.
    EXPECT_EQ(logged("[HAL] : [ZRK20H] Old freq = 1000, Current freq = 1700", 2), 1u);
    kord_->step();
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
    EXPECT_NE(pAfeCtx->frame.frame_type, ZRK_NOISE_SENSE);
}

TEST_F(FreqSearch, CompleteOutOfRangeReturnsToThePointBefore) {
    // With three operating points the valid indexes are 0 to 2; these are the nearest ones on
    // either side.
    for (int index : {-1, 3}) {
        SCOPED_TRACE(index);
        // Both indexes share one test body, so the fixture is restarted by hand. TearDown comes
        // first because SetUp has already run for the first pass.
        TearDown();
        SetUp();
        BringUp();
        ASSERT_EQ(chip->freq_search.init(), 0);
        // Moves the controller to point 1, so that finding point 0 afterwards shows a real return
        // and not a point that was never left.
        ASSERT_EQ(chip->freq_search.scan(1), 0);
        dak_hook_log_clear();
        ASSERT_EQ(chip->freq_search.complete(index, nullptr), 0);
        const std::string msg = "zrk20h_frequency_scan_complete op_mode " + std::to_string(index) +
                                " is not in range, choosing prev_freq 0";
        EXPECT_EQ(logged(msg.c_str(), 3), 1u);
        ExpectPointGains(tsc_config.op_modes[0]);
        EXPECT_EQ(pAfeCtx->op_pt_index, 0);
        EXPECT_EQ(pAfeCtx->burst_freq, tsc_config.op_modes[0].mc.frequency);
        EXPECT_FALSE(pAfeCtx->frequency_scan);
        EXPECT_EQ(Best_freq_Index, 0);
        EXPECT_EQ(Prev_freq_Index, 0);
        EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
    }
}

TEST_F(FreqSearch, InvalidIndexesFailTheMeasurementAndTheHop) {
    BringUp();
    ASSERT_EQ(chip->freq_search.init(), 0);
    // Empties the access log after init, so that the check for an empty log covers just the two
    // rejected calls.
    Clear();
    // Index 3 equals the count and is the first one out of range. The index is checked before any
    // register access.
    EXPECT_EQ(chip->freq_search.scan(3), -1);
    EXPECT_EQ(chip->freq_search.hop(7, nullptr), -1);
    EXPECT_EQ(logged("[HAL] : zrk20h_frequency_scan: invalid index", 3), 1u);
    EXPECT_EQ(logged("[HAL] : zrk20h_frequency_hop: invalid index", 3), 1u);
    EXPECT_TRUE(sim().access_log().empty());
    // Below the count but without an operating class.
    tsc_config.scan.active.integration_mode[0].class_cnt = 0;
    EXPECT_EQ(chip->freq_search.scan(1), -1);
    // Two, because the entry from scan(3) is still in the log.
    EXPECT_EQ(logged("[HAL] : zrk20h_frequency_scan: invalid index", 3), 2u);
    // A rejected measurement does not end the search; the flag set by init stays.
    EXPECT_TRUE(pAfeCtx->frequency_scan);
}

TEST_F(FreqSearch, HopSwitchesTheScanningPoint) {
    BringUp();
    // A hop needs no init or complete around it: one call loads the point and leaves the
    // controller in free run.
    ASSERT_EQ(chip->freq_search.hop(1, nullptr), 0);
    const tsc_op_mode_s& op = tsc_config.op_modes[1];
    ExpectPointGains(op);
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
    EXPECT_EQ(reg(0x6003), 0x0020);
    EXPECT_FALSE(pAfeCtx->frequency_scan);
    EXPECT_EQ(pAfeCtx->op_pt_index, 1);
    EXPECT_EQ(pAfeCtx->burst_freq, op.mc.frequency);
    EXPECT_EQ(pAfeCtx->int_time, zrk20x_get_scan_interval_us(op.mc.frequency, op.mc.cycle));
    EXPECT_EQ(pAfeCtx->scan_interval, 1000000 / 120);
    EXPECT_EQ(Best_freq_Index, 1);
    EXPECT_EQ(Prev_freq_Index, 1);
    EXPECT_EQ(Old_ScanFrequency, op.mc.frequency);
    kord_->step();
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
    // The frame carries the frequency it was scanned at, which shows that the new point reached
    // the frame data and not just the context.
    EXPECT_EQ(pAfeCtx->frame.burst_freq, op.mc.frequency);
}

// The choice depends on the number alone, so no fixture or started driver is needed. Numbers run
// from 1 to 3, and those next to the range give null.
TEST(Zrk20hInspection, ItemsByTestNumber) {
    EXPECT_EQ(zrk20h_inspection_select(0), nullptr);
    EXPECT_EQ(zrk20h_inspection_select(4), nullptr);
    EXPECT_EQ(zrk20h_inspection_select(1), &noise_scan);
    EXPECT_EQ(zrk20h_inspection_select(2), &sensor_tuning);
    EXPECT_EQ(zrk20h_inspection_select(3), &production_test);
}

class RegDump : public KordTest {};

TEST_F(RegDump, TwelveFilesOfHeaderAndValues) {
    BringUp();
    // One block of registers in the dump: how many words, the first address, and whether it lies
    // in the analog address space, which the model pokes through a separate call.
    struct File {
        uint16_t count, first;
        bool analog;
    };
    const File files[12] = {{64, 0x6000, false}, {64, 0x6080, false}, {8, 0x60E0, false},
                            {32, 0x04, true},    {32, 0x44, true},    {32, 0x84, true},
                            {32, 0xC4, true},    {2, 0x2C, true},     {4, 0x34, true},
                            {2, 0x38, true},     {2, 0x3C, true},     {128, 0x2000, false}};
    // Recognisable values where nothing else writes during the dump.
    for (uint16_t i = 0; i < 64; ++i)
        sim().poke(static_cast<uint16_t>(0x6080 + i), static_cast<uint16_t>(0xA000 + i));
    for (uint16_t i = 0; i < 128; ++i)
        sim().poke(static_cast<uint16_t>(0x2000 + i), static_cast<uint16_t>(0xB000 + i));
    // The value contains the address, so a shifted or swapped word shows: analog 0x34 holds
    // 0xC034.
    for (const File& f : files)
        if (f.analog)
            for (uint16_t i = 0; i < f.count; ++i)
                kord_->analog_poke(static_cast<uint16_t>(f.first + i),
                                   static_cast<uint16_t>(0xC000 + f.first + i));

    // One word more than the dump needs, all preset to 0xEEEE, so that a write past the end can be
    // seen.
    std::vector<uint16_t> buf(ZRK20H_REG_DUMP_WORDS + 1, 0xEEEE);
    ASSERT_EQ(chip->test.reg_dump(buf.data()), 0);
    EXPECT_EQ(buf[0], 12);
    // Word 0 is the number of files. Each file then takes a count, a first address and its values,
    // so pos moves on by 2 + count.
    size_t pos = 1;
    for (const File& f : files) {
        SCOPED_TRACE(f.first);
        ASSERT_EQ(buf[pos], f.count);
        ASSERT_EQ(buf[pos + 1], f.first);
        for (uint16_t i = 0; i < f.count; ++i) {
            const uint16_t a = static_cast<uint16_t>(f.first + i);
            // Digital words are compared with the registers as they stand after the dump, which is
            // why those the dump itself changes are skipped below.
            const uint16_t want = f.analog ? static_cast<uint16_t>(0xC000 + a) : reg(a);
            if (f.first == 0x6000 && (a == 0x6000 || a == 0x601F || a == 0x6021))
                continue;  // moved by the dump itself
            ASSERT_EQ(buf[pos + 2 + i], want) << std::hex << a;
        }
        pos += 2 + f.count;
    }
    // One word for the file count, 12 * 2 header words and 402 values make 427.
    EXPECT_EQ(pos, 427u);
    EXPECT_EQ(buf[427], 0xEEEE);  // nothing beyond the dump
    // File 9 sits after eight files of 64+64+8+32*4+2 values.
    EXPECT_EQ(buf[1 + 2 * 8 + 64 + 64 + 8 + 32 * 4 + 2], 4);
    // The sums come to buf[283] for the count and buf[284] for the address.
    EXPECT_EQ(buf[2 + 2 * 8 + 64 + 64 + 8 + 32 * 4 + 2], 0x0034);
    // The logged size counts values only, without the 25 words of file count and headers.
    EXPECT_EQ(logged("[HAL] : zrk20h_reg_dump Total register size 402", 2), 1u);
    EXPECT_EQ(chip->test.reg_dump(nullptr), -1);
}

}  // namespace
}  // namespace kord_test
