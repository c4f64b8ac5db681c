// The baseline watchdogs: each resets the baseline on a recovery frame with
// its message and drops that frame.
#include <stdlib.h>

#include "sigcond_fixture.h"

namespace {

constexpr uint32_t kRecovery = 16;  // recoveryFrameCount of the demo set
constexpr uint32_t kCentre = 12 * 14 + 7;

class WatchdogTest : public SigcondTest {
  protected:
    // Runs to the next recovery frame and returns whether that frame was
    // dropped; the frames in between must pass.
    bool next_recovery_frame() {
        while ((sc.frame_count() + 1) % kRecovery != 0) {
            EXPECT_FALSE(next().drop_frame) << "frame " << sc.frame_count();
        }
        return next().drop_frame;
    }

    // Recovery frames up to and including the first dropped one: its index
    // (1 = the first), or 0 when none of `limit` frames drops.
    int recovery_frames_until_reset(int limit) {
        for (int k = 1; k <= limit; ++k)
            if (next_recovery_frame()) return k;
        return 0;
    }

    // The baseline was captured with a finger on the panel, which then lifts.
    void finger_at_start_then_lift() {
        gen.add_contact(synth::Contact{12.0f, 7.0f, 1.2f, 600.0f});
        start();
        gen.clear_contacts();
    }

    static void expect_fresh_baseline() {
        EXPECT_EQ(touch_runtime.FrameAfterBaselineReset, 0);
        EXPECT_EQ(touch_runtime.updateInitialRapidFrameCounter, 0);
        EXPECT_EQ(Count("Set_Baseline\n", TOUCH_LOG_MED), 1u);
        for (uint32_t i = 0; i < pixels(); ++i)
            ASSERT_EQ(sc_images.baseline[i], sc_images.raw_image[i]) << i;
        // The self-cap baselines restart from the raw profiles too (Q8).
        for (uint16_t r = 0; r < touch_runtime.Row; ++r)
            ASSERT_EQ(sc_images.selfcap_Tx_baseline[r], sc_images.selfcap_Tx_raw_array[r] * 256)
                << "Tx " << r;
        for (uint16_t c = 0; c < touch_runtime.Col; ++c)
            ASSERT_EQ(sc_images.selfcap_Rx_baseline[c], sc_images.selfcap_Rx_raw_array[c] * 256)
                << "Rx " << c;
    }

    // Self-cap profiles that differ line by line and from what the
    // baselines tracked so far.
    static void raise_self_cap_profiles() {
        for (uint16_t r = 0; r < touch_runtime.Row; ++r)
            sc_images.selfcap_Tx_raw_array[r] = static_cast<int16_t>(1500 + 7 * r);
        for (uint16_t c = 0; c < touch_runtime.Col; ++c)
            sc_images.selfcap_Rx_raw_array[c] = static_cast<int16_t>(900 + 11 * c);
    }
};

TEST_F(WatchdogTest, AnEsdJumpOfTheWholePanelResetsAtOnce) {
    gen.set_noise(3);
    start();
    EXPECT_FALSE(next_recovery_frame());
    EXPECT_LT(touch_runtime.Baseline_Score_Min, sc.config().baselineProcess.initialScore);
    run_until_before_multiple_of(kRecovery);
    gen.set_offset(250);               // every delta above recoveryESDMinimum
    touch_runtime.palm_state = EVENT;  // a palm the new baseline forgets
    raise_self_cap_profiles();
    EXPECT_TRUE(next().drop_frame);
    EXPECT_EQ(touch_runtime.palm_state, NO_EVENT);
    EXPECT_EQ(Count("Baseline reset: ESD_TABLE: ", TOUCH_LOG_ERR), 1u);
    EXPECT_EQ(touch_runtime.Baseline_Score_Min, sc.config().baselineProcess.initialScore);
    EXPECT_TRUE(touch_runtime.baseline_reset_flag & BASELINE_RESET_ESD);
    expect_fresh_baseline();
    EXPECT_FALSE(next().drop_frame);
    for (uint32_t i = 0; i < pixels(); ++i) ASSERT_LE(abs(delta_at(i)), 6) << i;
}

TEST_F(WatchdogTest, ABadScoreResetsAfterItsDebounce) {
    finger_at_start_then_lift();
    // Debounce 2: the third recovery frame in a row with the bad score resets.
    EXPECT_EQ(recovery_frames_until_reset(6), 3);
    EXPECT_EQ(Count("Baseline reset: BAD_SCORE: ", TOUCH_LOG_ERR), 1u);
    EXPECT_TRUE(touch_runtime.baseline_reset_flag & BASELINE_RESET_BAD_SCORE);
    EXPECT_EQ(touch_runtime.currBaselineScoreCount, 0);
    expect_fresh_baseline();
    next();
    EXPECT_GT(delta_at(kCentre), -10);
}

struct RegionCase {
    uint16_t delay;
    int firesOnRecoveryFrame;  // counting the frame of the first positive decision
};

class RegionReset : public WatchdogTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RegionReset, TheRegionResetFiresAfterItsDelay) {
    vrex_config_baseline_process_type& b = sc.config().baselineProcess;
    b.enableRegionBasedScoring = true;
    b.badScoreResetDelay = GetParam().delay;
    b.currBaselineScoreResetDebounceCount = 100;  // only the region rule resets
    finger_at_start_then_lift();
    EXPECT_EQ(recovery_frames_until_reset(6), GetParam().firesOnRecoveryFrame);
    EXPECT_EQ(Count("Baseline reset_Region: BAD_SCORE REGION\n", TOUCH_LOG_ERR), 1u);
    EXPECT_EQ(Count("Baseline reset: BAD_SCORE: "), 0u);
    expect_fresh_baseline();
    // The fired countdown is ready for the next decision: quiet frames do not reset.
    EXPECT_EQ(recovery_frames_until_reset(3), 0);
}

INSTANTIATE_TEST_SUITE_P(Delays, RegionReset,
                         ::testing::Values(RegionCase{3, 3}, RegionCase{1, 1}, RegionCase{0, 1}),
                         [](const ::testing::TestParamInfo<RegionCase>& i) {
                             return "Delay" + std::to_string(i.param.delay);
                         });

TEST_F(WatchdogTest, AnAbnormalPanelResetsAfterItsDebounce) {
    vrex_config_baseline_process_type& b = sc.config().baselineProcess;
    b.abnormalPositiveThreshold = 40;
    start();
    // Past the rapid schedule an offset this small no longer moves the baseline.
    for (int f = 0; f < 70; ++f) next();
    gen.set_offset(60);
    EXPECT_EQ(recovery_frames_until_reset(6), 3);
    EXPECT_EQ(Count("Baseline reset: ABNORMAL: ", TOUCH_LOG_ERR), 1u);
    EXPECT_EQ(Count("above = 336, below = 0"), 1u);
    EXPECT_TRUE(touch_runtime.baseline_reset_flag & BASELINE_RESET_ABNORMAL);
    expect_fresh_baseline();
}

// The score of the baseline a reset captures lowers the lowest score seen,
// except after an abnormal reset: its baseline came from a panel already
// judged abnormal.
struct ScoreMinCase {
    const char* name;
    bool abnormal;
};

class ScoreMin : public WatchdogTest, public ::testing::WithParamInterface<ScoreMinCase> {};

TEST_P(ScoreMin, OnlyANonAbnormalResetLowersTheLowestBaselineScore) {
    const bool abnormal = GetParam().abnormal;
    vrex_config_baseline_process_type& b = sc.config().baselineProcess;
    if (abnormal) {
        b.abnormalPositiveThreshold = 40;
        gen.set_noise(30);  // a rough first baseline, a smooth one at the reset
        start();
        gen.set_noise(0);
        for (int f = 0; f < 70; ++f) next();
        gen.set_offset(60);
    } else {
        finger_at_start_then_lift();
    }
    const uint16_t before = touch_runtime.Baseline_Score_Min;
    ASSERT_NE(recovery_frames_until_reset(6), 0);
    ASSERT_EQ(Count("Baseline reset: ABNORMAL: "), abnormal ? 1u : 0u);
    next();  // scores the new baseline
    ASSERT_EQ(touch_runtime.FrameAfterBaselineReset, 1);
    ASSERT_LT(touch_runtime.Baseline_Score, before);
    EXPECT_EQ(touch_runtime.Baseline_Score_Min, abnormal ? before : touch_runtime.Baseline_Score);
}

INSTANTIATE_TEST_SUITE_P(Resets, ScoreMin,
                         ::testing::Values(ScoreMinCase{"BadScore", false},
                                           ScoreMinCase{"Abnormal", true}),
                         [](const ::testing::TestParamInfo<ScoreMinCase>& c) {
                             return std::string(c.param.name);
                         });

TEST_F(WatchdogTest, AQuietPanelIsNeverReset) {
    gen.set_noise(4);
    start();
    EXPECT_EQ(recovery_frames_until_reset(20), 0);
    EXPECT_EQ(Count("Baseline reset"), 0u);
}

TEST_F(WatchdogTest, WatchdogsSleepAtOrAboveTheRecoveryNoiseLevel) {
    sc.config().baselineProcess.recoveryNoiseLevel = 0;
    start();
    gen.set_offset(250);
    EXPECT_EQ(recovery_frames_until_reset(3), 0);
    EXPECT_EQ(Count("Baseline reset"), 0u);
}

TEST_F(WatchdogTest, TheUnstableEdgeCheckFiresAfter25FramesAtTheSamePixel) {
    sc.config().lcd.panel_ID = 179;
    sc.config().baselineProcess.recoveryFrameCount = 1;  // every frame is a recovery frame
    sc.config().baselineProcess.recoveryESDMinimum = 10000;
    sc.config().baselineProcess.abnormalBaselineScoreResetDebounceCount = 100;
    start();
    // One edge pixel reads low; nothing else moves.
    std::vector<int16_t> f;
    for (int k = 1; k < 25; ++k) {
        f = gen.frame();
        f[0] = static_cast<int16_t>(f[0] - 300);
        ASSERT_FALSE(sc.step(f).drop_frame) << k;
    }
    f = gen.frame();
    f[0] = static_cast<int16_t>(f[0] - 300);
    EXPECT_TRUE(sc.step(f).drop_frame);
    EXPECT_EQ(Count("Baseline reset: BASELINE_RESET_EDGE: 8, ", TOUCH_LOG_ERR), 1u);
}

TEST_F(WatchdogTest, APlateOverHalfThePanelResetsAsAMetalPlateError) {
    vrex_config_baseline_process_type& b = sc.config().baselineProcess;
    b.enableMetalPlateBaselineErrorCheck = true;
    b.metalPlateCheckScratchPercentageDiffThreshold = 10;
    b.metalPlateCheckPositiveToNegativeTimes = 2;
    b.metalPlateCheckSignalSumThreshold = 1000;
    b.abnormalBaselineMetalErrorResetDebounceCount = 1;
    // A pattern that gives both baseline and frame a structure sum to compare.
    gen.set_baseline(kLevel, 3, -2, 20);
    start();
    for (int f = 0; f < 70; ++f) next();
    const auto plate = [this] {
        std::vector<int16_t> f = gen.frame();
        for (uint32_t i = 12 * kDemo.rx; i < pixels(); ++i) f[i] = static_cast<int16_t>(f[i] - 60);
        return f;
    };
    int reset = 0;
    for (int k = 1; k <= 4 && reset == 0; ++k) {
        while ((sc.frame_count() + 1) % kRecovery != 0) ASSERT_FALSE(sc.step(plate()).drop_frame);
        if (sc.step(plate()).drop_frame) reset = k;
    }
    EXPECT_EQ(reset, 2);
    // 12 rows of 14 pixels 60 below the baseline.
    EXPECT_EQ(Count("Baseline reset: metal plate error: 0, 10080\n", TOUCH_LOG_ERR), 1u);
    EXPECT_TRUE(touch_runtime.baseline_reset_flag & BASELINE_RESET_METAL_PLATE);
    EXPECT_EQ(touch_runtime.Abs_Negative_Sum, 10080u);
    expect_fresh_baseline();
}

TEST_F(WatchdogTest, TheGoldenModeResetsOnTheFirstRecoveryFrameWithoutObjects) {
    start();
    touch_runtime.mode_zorv = true;
    EXPECT_EQ(recovery_frames_until_reset(2), 1);
    EXPECT_EQ(Count("Baseline reset: zorv", TOUCH_LOG_ERR), 1u);
    EXPECT_EQ(Count("mode_zorv reset\n", TOUCH_LOG_MED), 1u);
    EXPECT_FALSE(touch_runtime.mode_zorv);
    EXPECT_TRUE(touch_runtime.baseline_reset_flag & BASELINE_RESET_ZORV);
}

// The watchdogs sleep while a temperature shock is pending, so only a
// direct capture meets one; the new baseline ends it.
TEST_F(WatchdogTest, ACapturedBaselineEndsAPendingTemperatureShock) {
    start();
    next();
    raise_self_cap_profiles();
    touch_runtime.Temp_shock_happened = 1;
    touch_runtime.FrameAfterBaselineReset = 5;
    touch_runtime.updateInitialRapidFrameCounter = 5;
    Set_Baseline(&sc.config());
    EXPECT_EQ(touch_runtime.Temp_shock_happened, 0);
    expect_fresh_baseline();
}

}  // namespace
