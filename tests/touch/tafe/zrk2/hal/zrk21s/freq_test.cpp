// ZRK21S frequency search, hop and the cycle count of an integration time,
// against the simulated controller: what the controller scans at (its
// oscillator words, the frames it delivers) and what the driver records.
#include <limits.h>
#include <math.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "controller/panel_scenes.h"
#include "zrk21s_fixture.h"

namespace zrk21s_test {
namespace {

constexpr double kKhzTolerance = 3.0;  // the 9-bit divider's step and more
// Scan frequencies in kHz of the configured operating points, indexed by point number. Valid
// indices are 0 to 2, so the tests use 3 as the first index past the table.
constexpr uint16_t kFreqs[] = {1000, 1300, 1700};

// Fixture for the frequency tests. It adds a snapshot for proving that a refused call changed
// nothing, and two checks that a newly selected point really scans and decodes.
class Freq : public Zrk21sTest {
  protected:
    // Everything a refused call must leave as it was.
    struct Snapshot {
        // Contents of three controller ranges: 0x100 words from 0x6000, the polarity memory, and
        // 0x20 words from the background-scan mode word on.
        std::vector<uint16_t> regs, polarity, kord;
        int16_t best;
        i16 prev;
        u16 curr, old;
        // Compared as an address: the snapshot notices a switch to another operating point, but
        // not an edit inside the current one.
        tsc_op_mode_s* point;
        bool searching;
        u16 index, burst, interval, int_time;
        sim::Zrk21sModel::Mode mode;
        // The defaulted comparison covers every member and compares the vectors by content. The
        // scalar members have no initialisers, so a field added here must also be set in Take(),
        // or the comparison reads an indeterminate value.
        bool operator==(const Snapshot&) const = default;
    };
    // Collects controller memory, driver globals and the model's mode. Tests take a second
    // snapshot before they compare transaction_count(), so the peeks used here must not count as
    // controller transactions.
    Snapshot Take() {
        Snapshot s;
        s.regs.resize(0x100);
        sim().peek_block(0x6000, s.regs.data(), s.regs.size());
        s.polarity.resize(ZRK21S_POLARITY_WORDS);
        sim().peek_block(ZRK21S_MEM_POLARITY, s.polarity.data(), s.polarity.size());
        s.kord.resize(0x20);
        sim().peek_block(ZRK21S_KORD_BSCAN_MODE, s.kord.data(), s.kord.size());
        s.best = Best_freq_Index;
        s.prev = common_param.Prev_freq_Index;
        s.curr = common_param.Curr_ScanFreq;
        s.old = common_param.Old_ScanFrequency;
        s.point = op_mode;
        s.searching = pAfeCtx->frequency_scan;
        s.index = pAfeCtx->op_pt_index;
        s.burst = pAfeCtx->burst_freq;
        s.interval = pAfeCtx->scan_interval;
        s.int_time = pAfeCtx->int_time;
        s.mode = model_->mode();
        return s;
    }

    // The next frame, decoded: it shows the scene's image at twice its counts.
    void ExpectDecodedFrame() {
        // A fatal assertion in this helper returns from the helper only; the calling test carries
        // on with its next statement.
        ASSERT_EQ(model_->step(), 1u);
        OutFrame out;
        const Wake w = wake(&out);
        ASSERT_EQ(w.event, ACTIVE_FRAMES_AFE_OUTPUT);
        const sim::PanelImage im = model_->last_image();
        ASSERT_EQ(im.rows, 16);
        // Samples are stored row by row, so row 2, column 3 of a 10-column image is out.data[23].
        // The tolerance of 4 is in decoded units, which are twice the scene's counts.
        for (unsigned r = 0; r < im.rows; ++r)
            for (unsigned c = 0; c < im.cols; ++c)
                ASSERT_NEAR(out.data[r * im.cols + c], 2 * im.at(r, c), 4.0) << r << "," << c;
        // The frame record must carry the frequency and index now in the context, so a frame still
        // labelled with the previous point fails here.
        EXPECT_EQ(out.rec.burst_freq, pAfeCtx->burst_freq);
        EXPECT_EQ(out.rec.op_pt_index, pAfeCtx->op_pt_index);
    }

    // The background-scan list names the point in force, by its oscillator word.
    void ExpectListOf(size_t point) {
        // Three links are checked: the list has one entry, that entry holds the oscillator word
        // the controller scans with, and the driver's lookup turns the word back into the point's
        // index.
        EXPECT_EQ(reg(ZRK21S_KORD_BSCAN_COUNT), 1);
        EXPECT_EQ(reg(ZRK21S_KORD_BSCAN_DCO), reg(ZRK21S_REG_DCO0));
        EXPECT_EQ(zrk_com_bscan_lookup_get_idx(reg(ZRK21S_REG_DCO0)), point);
    }
};

// Walks one search from start to end: init stops the scan, a candidate runs as a single shot, and
// completion restores free run. The point chosen at the end is 2, while only 1 was tried, so
// completion has to program the point itself.
TEST_F(Freq, SearchSensesNoiseAtACandidateAndEndsOnTheChosenPoint) {
    BringUp();
    // With nothing driven, the injected noise is what gives the noise frame its nonzero samples,
    // which are counted below.
    scene_->set_noise(4);
    ASSERT_EQ(pAfeCtx->op_pt_index, 0);
    EXPECT_NEAR(model_->mutual_scan_khz(), kFreqs[0], kKhzTolerance);

    ASSERT_EQ(zrk_com_frequency_scan_init(), 0);
    EXPECT_TRUE(pAfeCtx->frequency_scan);
    EXPECT_EQ(zrk21s.config.inusescanmode, ZRK_NOISE_SCAN);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kStopped);
    // Noise sensing: single shots, nothing driven, no offset, every drive
    // line of the panel selected.
    EXPECT_EQ(reg(ZRK21S_REG_SCAN_MODE), 0);
    // Prefilled with 1, so words that the two peeks fail to fill cannot pass as zeros. The
    // polarity words come first and the 32 offset words follow them in the same buffer.
    std::vector<uint16_t> ram(ZRK21S_POLARITY_WORDS + 32, 1);
    sim().peek_block(ZRK21S_MEM_POLARITY, ram.data(), ZRK21S_POLARITY_WORDS);
    sim().peek_block(ZRK21S_MEM_MC_OFFSET, ram.data() + ZRK21S_POLARITY_WORDS, 32);
    for (uint16_t w : ram) ASSERT_EQ(w, 0);
    // Fifteen bits in this word and one in the next select the panel's 16 drive lines.
    EXPECT_EQ(reg(ZRK21S_REG_XCFG), 0x7FFF);
    EXPECT_EQ(reg(ZRK21S_REG_XCFG + 1), 0x0001);
    EXPECT_EQ(logged("[ZRK20X] zrk20x_frequency_scan_init : X", 2), 1u);

    ASSERT_EQ(zrk_com_frequency_scan(1), 0);
    EXPECT_NEAR(model_->mutual_scan_khz(), kFreqs[1], kKhzTolerance);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kSingleShot);
    // The configured 0 for the frequency ratio means 2 %: f2 = f1 - 20 kHz.
    EXPECT_EQ(reg(ZRK21S_REG_F2_RATIO), static_cast<uint16_t>((1300u << 8) / 1280u + 0xFF00u));
    EXPECT_EQ(reg(ZRK21S_REG_DCO0 + 1) & 0x1000, 0);
    // Every candidate at the same receiver gain.
    for (unsigned i = 0; i < 10; ++i) EXPECT_EQ((analog(zrk21s_analog_rx_base(i)) >> 5) & 0xF, 15);
    EXPECT_TRUE(pAfeCtx->frequency_scan);
    EXPECT_EQ(pAfeCtx->op_pt_index, 1);
    EXPECT_EQ(pAfeCtx->burst_freq, kFreqs[1]);
    // During a search the interval is the integration time itself; the class frame rate sets it
    // again on completion.
    EXPECT_EQ(pAfeCtx->scan_interval, pAfeCtx->int_time);
    EXPECT_EQ(pAfeCtx->int_time, zrk20x_get_scan_interval_us(kFreqs[1], 16));

    // One noise frame: what the receivers hear with nothing driven.
    ASSERT_EQ(model_->step(), 1u);
    EXPECT_EQ(model_->step(), 0u) << "a single shot";
    OutFrame out;
    const Wake w = wake(&out);
    ASSERT_EQ(w.wait, kWaitIrq);
    ASSERT_EQ(w.event, ACTIVE_FRAMES_AFE_OUTPUT);
    // The frame is bounded from both sides: each sample must stay small, yet more than half of the
    // 160 must be nonzero, so a frame of zeros does not pass as quiet.
    int nonzero = 0;
    for (unsigned i = 0; i < 160; ++i) {
        ASSERT_LT(abs(out.data[i]), 40) << i;
        nonzero += out.data[i] != 0;
    }
    EXPECT_GT(nonzero, 80);
    EXPECT_EQ(static_cast<int>(out.rec.scan_mode), ZRK_NOISE_SCAN);

    ASSERT_EQ(zrk_com_frequency_scan_complete(2, nullptr), 0);
    EXPECT_EQ(Best_freq_Index, 2);
    EXPECT_EQ(common_param.Prev_freq_Index, 2);
    EXPECT_EQ(common_param.Old_ScanFrequency, kFreqs[2]);
    EXPECT_EQ(op_mode, &tsc_config.op_modes[2]);
    EXPECT_EQ(zrk21s.config.inusescanmode, ZRK_NORMAL_SCAN);
    EXPECT_FALSE(pAfeCtx->frequency_scan);
    EXPECT_EQ(pAfeCtx->op_pt_index, 2);
    EXPECT_EQ(pAfeCtx->burst_freq, kFreqs[2]);
    // The class rate of 120 frames per second gives 8333 us in integer division.
    EXPECT_EQ(pAfeCtx->scan_interval, 1000000 / 120);
    EXPECT_NEAR(model_->mutual_scan_khz(), kFreqs[2], kKhzTolerance);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kFreeRun);
    ExpectListOf(2);
    scene_->set_noise(0);
    ExpectDecodedFrame();
    // The old frequency reported is that of the point the search began on, not the 1300 of the
    // candidate tried in between.
    EXPECT_EQ(logged("[ZRK20X] Old freq = 1000, Current freq = 1700", 2), 1u);
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
}

// The charger of the `charger-noise` scene couples into some sense lines in
// its frequency bands: a search hears it at the points that scan there and
// not at the others.
TEST_F(Freq, ChargerNoiseIsHeardOnlyAtPointsInItsBands) {
    BringUp();
    sim::SceneScript script;
    std::string why;
    ASSERT_TRUE(sim::play_named_scene("charger-noise", scene_.get(), false, &script, &why)) << why;
    // Without a charged column the loud group would have no samples and its mean below would
    // divide zero by zero.
    ASSERT_FALSE(script.charger.cols.empty());
    // A finger on the panel from the start: the charger couples in through it.
    sim::Contact finger;
    finger.path = {{0, 2.0, 2.0}};
    scene_->add_contact(finger);
    auto charged = [&](unsigned col) {
        for (uint16_t k : script.charger.cols)
            if (k == col) return true;
        return false;
    };
    ASSERT_EQ(zrk_com_frequency_scan_init(), 0);
    // Counted so that the test cannot pass when the scene has no point clearly inside, or none
    // clearly outside, the charger's bands.
    int loud_points = 0, quiet_points = 0;
    for (size_t point = 0; point < 3; ++point) {
        SCOPED_TRACE(point);
        const double sigma = script.charger.sigma_at(kFreqs[point]);
        double on[2] = {0, 0};  // sum of squares: quiet columns, charged columns
        unsigned n[2] = {0, 0};
        // A candidate delivers one frame per call, so every shot needs its own scan request. Six
        // shots of 160 samples give 960 samples per point.
        for (int shot = 0; shot < 6; ++shot) {
            ASSERT_EQ(zrk_com_frequency_scan(point), 0);
            ASSERT_EQ(model_->step(), 1u);
            OutFrame out;
            ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
            for (unsigned i = 0; i < 160; ++i) {
                // Samples run row by row with 10 columns, so i % 10 is the sense line: sample 47
                // belongs to column 7.
                const int k = charged(i % 10) ? 1 : 0;
                on[k] += static_cast<double>(out.data[i]) * out.data[i];
                ++n[k];
            }
        }
        // Root mean square of each group, which makes groups with different numbers of columns
        // comparable.
        const double quiet = sqrt(on[0] / n[0]), charger = sqrt(on[1] / n[1]);
        EXPECT_LT(quiet, 2 * script.noise + 2) << "white noise only";
        // Points between the two limits are left unjudged. For a noise of 3, a sigma above 12 must
        // be heard, one below 3 must not, and one of 8 counts as neither.
        if (sigma > 4 * script.noise) {
            EXPECT_GT(charger, 3 * quiet);
            ++loud_points;
        } else if (sigma < script.noise) {
            EXPECT_LT(charger, 2 * quiet + 3);
            ++quiet_points;
        }
    }
    EXPECT_GE(loud_points, 1);
    EXPECT_GE(quiet_points, 1);
    ASSERT_EQ(zrk_com_frequency_scan_complete(2, nullptr), 0);
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
}

// Each frame carries a background scan of every sense line after the
// mutual steps, one row per entry of the background-scan list.
TEST_F(Freq, FramesCarryTheBackgroundScanOfThePointInForce) {
    BringUp();
    ASSERT_EQ(model_->background_rows(), 1u);
    scene_->set_background_level(37);
    OutFrame out;
    ASSERT_EQ(model_->step(), 1u);
    ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
    EXPECT_EQ(out.rec.numBkgndScan, 1);
    // The background row follows the 16 * 10 mutual samples, so it starts at index 160. Its values
    // arrive as injected, not doubled like the mutual samples.
    for (unsigned c = 0; c < 10; ++c) EXPECT_EQ(out.data[160 + c], 37) << c;
    // A hop moves the list with the point.
    ASSERT_EQ(zrk_com_frequency_hop(2, nullptr), 0);
    ExpectListOf(2);
    EXPECT_EQ(model_->background_rows(), 1u);
}

// A valid choice, point 0 included, ends the search there; without one it
// returns to the point in force.
TEST_F(Freq, CompletionEndsOnTheChoiceOrReturnsToThePointInForce) {
    // The rows cover -1, the first index past the table, values far outside it and both int
    // limits. Index 0 from points 1 and 2 shows that zero is a real choice and not taken as
    // "none".
    struct Row {
        size_t in_force;  // the point the search began on
        int index;
        size_t ends;  // the point the search ends on
    } rows[] = {
        {0, -1, 0},      {0, 3, 0}, {0, INT_MAX, 0}, {1, -1, 1}, {1, 10, 1}, {2, -1, 2},
        {2, INT_MIN, 2}, {1, 3, 1}, {2, 4, 2},       {1, 0, 0},  {2, 0, 0},  {0, 2, 2},
    };
    BringUp();
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.in_force << " " << r.index);
        // The hop sets the point in force for this row, whatever point the previous row ended on.
        ASSERT_EQ(zrk_com_frequency_hop(r.in_force, nullptr), 0);
        ASSERT_EQ(zrk_com_frequency_scan_init(), 0);
        // A candidate other than the point in force.
        ASSERT_EQ(zrk_com_frequency_scan((r.in_force + 1) % 3), 0);
        ASSERT_EQ(zrk_com_frequency_scan_complete(r.index, nullptr), 0);
        EXPECT_EQ(Best_freq_Index, static_cast<int16_t>(r.ends));
        EXPECT_EQ(common_param.Prev_freq_Index, static_cast<i16>(r.ends));
        EXPECT_EQ(common_param.Old_ScanFrequency, kFreqs[r.ends]);
        EXPECT_EQ(common_param.Curr_ScanFreq, kFreqs[r.ends]);
        EXPECT_EQ(op_mode, &tsc_config.op_modes[r.ends]);
        EXPECT_EQ(pAfeCtx->op_pt_index, r.ends);
        EXPECT_FALSE(pAfeCtx->frequency_scan);
        EXPECT_EQ(pAfeCtx->burst_freq, kFreqs[r.ends]);
        EXPECT_NEAR(model_->mutual_scan_khz(), kFreqs[r.ends], kKhzTolerance);
        ExpectListOf(r.ends);
        ExpectDecodedFrame();
    }
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
}

// A saved point the table does not hold cannot be returned to: the
// completion fails and changes nothing.
TEST_F(Freq, CompletionWithoutAPointToReturnToFails) {
    BringUp();
    ASSERT_EQ(zrk_com_frequency_scan_init(), 0);
    ASSERT_EQ(zrk_com_frequency_scan(1), 0);
    // 3 is just past the table and -1 is negative. The second pass needs no new search, because
    // the failed completion leaves the first one open.
    for (const int16_t saved : {int16_t{3}, int16_t{-1}}) {
        SCOPED_TRACE(saved);
        common_param.Prev_freq_Index = saved;
        dak_hook_log_clear();
        // Taken after the saved index is overwritten, so the comparison covers only what the
        // completion does.
        const Snapshot before = Take();
        const size_t transactions = sim().transaction_count();
        EXPECT_EQ(zrk_com_frequency_scan_complete(-1, nullptr), -1);
        EXPECT_TRUE(Take() == before);
        EXPECT_EQ(sim().transaction_count(), transactions) << "no controller access";
        EXPECT_EQ(logged("[ZRK20X] zrk20x_frequency_scan_complete failed", 3), 1u);
    }
}

TEST_F(Freq, AnIndexOutsideTheTableChangesNothing) {
    // SIZE_MAX is what -1 becomes when converted to size_t.
    const size_t indices[] = {3, 4, TSC_MAX_OP_MODES, SIZE_MAX};
    BringUp();
    ASSERT_EQ(model_->step(), 1u);
    (void)wake();
    for (size_t index : indices) {
        SCOPED_TRACE(index);
        dak_hook_log_clear();
        const Snapshot before = Take();
        const size_t transactions = sim().transaction_count();
        EXPECT_EQ(zrk_com_frequency_scan(index), -1);
        EXPECT_EQ(zrk_com_frequency_hop(index, nullptr), -1);
        EXPECT_TRUE(Take() == before);
        EXPECT_EQ(sim().transaction_count(), transactions) << "no controller access";
        EXPECT_EQ(logged("zrk_com_frequency_scan: invalid index", 3), 1u);
        EXPECT_EQ(logged("zrk_com_frequency_hop: invalid index", 3), 1u);
        // Init and hop log a line containing " : X" when they run, so its absence shows that the
        // index was refused before any work began.
        EXPECT_EQ(logged(" : X"), 0u);
    }
    // The same inside a search: the candidate in force stays.
    ASSERT_EQ(zrk_com_frequency_scan_init(), 0);
    ASSERT_EQ(zrk_com_frequency_scan(1), 0);
    // This snapshot holds candidate 1 and the search flag, so a refused index must neither end the
    // search nor change its candidate.
    const Snapshot searching = Take();
    EXPECT_EQ(zrk_com_frequency_scan(3), -1);
    EXPECT_TRUE(Take() == searching);
}

// A hop needs no search around it: one call reprograms the point and leaves the controller in free
// run.
TEST_F(Freq, HopMovesTheRunningScanToAnotherPoint) {
    BringUp();
    ASSERT_EQ(zrk_com_frequency_hop(1, nullptr), 0);
    EXPECT_EQ(Best_freq_Index, 1);
    EXPECT_EQ(common_param.Prev_freq_Index, 1);
    EXPECT_EQ(common_param.Old_ScanFrequency, kFreqs[1]);
    EXPECT_EQ(op_mode, &tsc_config.op_modes[1]);
    EXPECT_FALSE(pAfeCtx->frequency_scan);
    EXPECT_EQ(pAfeCtx->op_pt_index, 1);
    EXPECT_EQ(pAfeCtx->burst_freq, kFreqs[1]);
    EXPECT_EQ(pAfeCtx->scan_interval, 1000000 / 120);
    EXPECT_EQ(zrk21s.config.inusescanmode, ZRK_NORMAL_SCAN);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kFreeRun);
    EXPECT_NEAR(model_->mutual_scan_khz(), kFreqs[1], kKhzTolerance);
    ExpectListOf(1);
    ExpectDecodedFrame();
    // A second frame without another call shows that the scan is running freely and was not a
    // single shot.
    ExpectDecodedFrame();
    EXPECT_EQ(logged("[ZRK20X] zrk20x_frequency_hop : X", 2), 1u);
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
}

TEST_F(Freq, ScanIntervalFollowsTheClassRate) {
    // A nonzero rate gives 1000000 / rate, so 60 becomes 16666 us. A rate of 0 leaves the interval
    // as it was, for a hop and a completion alike.
    struct Row {
        uint16_t rate;
        bool hop;
        uint16_t interval;  // after the call, from 1234 before it
    } rows[] = {
        {120, false, 8333}, {120, true, 8333}, {0, false, 1234}, {0, true, 1234}, {60, true, 16666},
    };
    BringUp();
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.rate << (r.hop ? " hop" : " complete"));
        tsc_config.scan.active.integration_mode[0].class_[0].frame_rate = r.rate;
        pAfeCtx->scan_interval = 1234;
        if (r.hop) {
            ASSERT_EQ(zrk_com_frequency_hop(2, nullptr), 0);
        } else {
            ASSERT_EQ(zrk_com_frequency_scan_init(), 0);
            ASSERT_EQ(zrk_com_frequency_scan(1), 0);
            // Seeded again because the candidate scan has just replaced the interval with its
            // integration time; otherwise the rate 0 row would not see 1234.
            pAfeCtx->scan_interval = 1234;
            ASSERT_EQ(zrk_com_frequency_scan_complete(2, nullptr), 0);
        }
        EXPECT_EQ(pAfeCtx->scan_interval, r.interval);
        EXPECT_EQ(chip->scan.active_scan_rate, r.rate);
        // The period register counts in 1/32000 s: 120 frames per second give 266 and 60 give 533.
        // The test handles rate 0 apart to avoid dividing by it.
        EXPECT_EQ(reg(ZRK21S_REG_SCAN_PERIOD), r.rate != 0 ? 32000 / r.rate : 0);
    }
}

TEST_F(Freq, OptimalCycleTable) {
    // Worked row for 10 receivers and 100 us: conversion takes 10 * 1200 ns, which leaves 88,000
    // ns or 281 ticks at 1000 kHz. Less the overhead of 18 that is 263, and 263 / 32 gives 8 whole
    // cycles, written as 8 * 32 = 256.
    struct Row {
        uint16_t rx;
        uint16_t khz;
        uint16_t cdc;
        uint16_t time_us;
        int result;
        uint16_t cycles;  // 0x603C afterwards (32 per cycle); 0: unchanged
    } rows[] = {
        {22, 1000, 16, 26, -1, 0},      // 26,400 ns of conversion alone
        {22, 1000, 16, 27, -1, 0},      // 1 tick, less than the overhead: no cycle
        {10, 1000, 0, 12, -1, 0},       // no time left at all
        {10, 1000, 16, 24, -1, 0},      // (38 - 18) / 32 = 0: refused by the write
        {10, 1000, 16, 28, 0, 32},      // (51 - 18) / 32 = 1
        {10, 1000, 16, 100, 0, 256},    // (281 - 18) / 32 = 8
        {10, 1000, 16, 500, 0, 1536},   // (1561 - 18) / 32 = 48
        {10, 1000, 16, 700, 0, 2176},   // (2201 - 18) / 32 = 68
        {10, 1000, 16, 2000, 0, 6336},  // (6361 - 18) / 32 = 198
        {10, 1000, 16, 2573, 0, 8160},  // (8195 - 18) / 32 = 255
        {10, 4000, 16, 2000, 0, 832},   // 794 cycles keep their low byte: 26
    };
    BringUp();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.time_us);
        dak_hook_log_clear();
        // Only the time is passed as an argument; the receiver count, frequency and cdc reach the
        // calculation through these globals, so they must be set before the call.
        sensor_config.info.rx_count = static_cast<uint8_t>(r.rx);
        common_param.Curr_ScanFreq = r.khz;
        tsc_config.mc.cdc = r.cdc;
        // 0x1111 is not a multiple of 32, so no successful row can produce it and an untouched
        // register is recognisable.
        ASSERT_EQ(chip->access.write_word(ZRK21S_REG_MC_CYCLES, 0x1111), 0);
        EXPECT_EQ(chip->test.set_mc_optimal_cycle(r.time_us), r.result);
        if (r.result != 0) {
            EXPECT_EQ(reg(ZRK21S_REG_MC_CYCLES), 0x1111);
            // Refused rows hold 0 cycles, so leaving here also keeps the division below from
            // dividing by zero.
            continue;
        }
        EXPECT_EQ(reg(ZRK21S_REG_MC_CYCLES), r.cycles);
        // The correlation step is inversely proportional to the cycle word: for 256 it is 0x1F0000
        // / 256 = 0x1F00.
        EXPECT_EQ(reg(ZRK21S_REG_MC_COR_STEP), 0x1F0000 / r.cycles);
    }
    EXPECT_EQ(logged("[ZRK20X] zrk_com_set_mc_optimal_cycle received invalid input 26 < 26400", 3),
              0u)
        << "cleared per row";
    // The loop ends with 10 receivers, whose conversion takes only 12,000 ns. The count of 22
    // brings back the 26,400 ns that 26 us cannot cover.
    sensor_config.info.rx_count = 22;
    EXPECT_EQ(zrk_com_set_mc_optimal_cycle(26), -1);
    EXPECT_EQ(logged("[ZRK20X] zrk_com_set_mc_optimal_cycle received invalid input 26 < 26400", 3),
              1u);
}

TEST_F(Freq, BackgroundLookupLimits) {
    BringUp();
    // Bring-up has already entered a point in the list, so it must be emptied before the capacity
    // can be counted from zero.
    EXPECT_EQ(zrk_com_bscan_lookup_reset(), 0);
    EXPECT_EQ(zrk_com_bscan_lookup_get_idx(0), ZRK_BSCAN_LOOKUP_NONE) << "empty";
    // Fills the 16 entries with words 0x100 to 0x10F. The lookups below then probe the last word
    // stored and 0x110, the first one beyond it.
    for (uint16_t k = 0; k < ZRK_BSCAN_LOOKUP_ENTRIES; ++k)
        ASSERT_EQ(zrk_com_bscan_lookup_add_entry(k, static_cast<u16>(0x100 + k)), 0) << k;
    EXPECT_EQ(zrk_com_bscan_lookup_add_entry(99, 0x999), -1) << "the 17th";
    // The refused entry must not have displaced or overwritten a stored one.
    EXPECT_EQ(zrk_com_bscan_lookup_get_idx(0x999), ZRK_BSCAN_LOOKUP_NONE);
    EXPECT_EQ(zrk_com_bscan_lookup_get_idx(0x10F), 15u);
    EXPECT_EQ(zrk_com_bscan_lookup_get_idx(0x110), ZRK_BSCAN_LOOKUP_NONE);

    EXPECT_EQ(zrk_com_bscan_lookup_reset(), 0);
    EXPECT_EQ(zrk_com_bscan_lookup_get_idx(0x100), ZRK_BSCAN_LOOKUP_NONE) << "reset empties it";
    // Points 3 and 5 go into the first two places of an empty list, so a result of 3 also shows
    // that the lookup returns the stored point and not the place in the list.
    ASSERT_EQ(zrk_com_bscan_lookup_add_entry(3, 0x1234), 0);
    ASSERT_EQ(zrk_com_bscan_lookup_add_entry(5, 0x1234), 0);
    EXPECT_EQ(zrk_com_bscan_lookup_get_idx(0x1234), 3u) << "the oldest of two";
}

}  // namespace
}  // namespace zrk21s_test
