// Initialisation, configuration loading, panel hooks and destruction.
#include <string>

#include "algo/baseline.h"
#include "algo/panel_profiles.h"
#include "rovo/rovo_hooks.h"
#include "sigcond_fixture.h"

namespace {

MM_Heap_Stats stats() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s;
}

struct BufferSet {
    const char* name;
    bool mwa;
    bool continuousEwma;
    bool avg, hist, ewma;  // which optional buffers exist
};

class Buffers : public SigcondTest, public ::testing::WithParamInterface<BufferSet> {};

TEST_P(Buffers, InitAndDestroyTwiceLeaveNoTrackedAllocation) {
    const BufferSet& k = GetParam();
    sc.config().envGov.noise_temporal_filter_mwa = k.mwa;
    sc.config().envGov.noise_temporal_filter_mwa_continuous_ewma = k.continuousEwma;
    const MM_Heap_Stats before = stats();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(sc.init(), 0) << round;
        EXPECT_GT(stats().nNumHeaps, before.nNumHeaps);
        EXPECT_EQ(touch_runtime.AvgImage != nullptr, k.avg);
        EXPECT_EQ(touch_runtime.Hist_Image_Part2 != nullptr, k.hist);
        EXPECT_EQ(touch_runtime.pEwmaHistBuff != nullptr, k.ewma);
        EXPECT_EQ(touch_runtime.recentFrames != nullptr, k.ewma);
        if (k.mwa && !k.continuousEwma) {
            EXPECT_EQ(touch_runtime.apEwmaHist[9],
                      touch_runtime.pEwmaHistBuff + 9 * kDemo.samples());
        }
        EXPECT_EQ(signal_conditioning_modules_destroy(), 0);
        EXPECT_EQ(sc_images.image, nullptr);
        EXPECT_EQ(touch_runtime.Blob_Image, nullptr);
        EXPECT_EQ(signal_conditioning_modules_destroy(), 0);
        sc.destroy();
        EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps) << round;
        EXPECT_EQ(stats().nCurrBytes, before.nCurrBytes) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    TemporalFilterModes, Buffers,
    ::testing::Values(BufferSet{"Plain", false, false, true, true, false},
                      BufferSet{"MovingWindow", true, false, false, false, true},
                      BufferSet{"MovingWindowContinuousEwma", true, true, false, true, true}),
    [](const ::testing::TestParamInfo<BufferSet>& i) { return std::string(i.param.name); });

TEST_F(SigcondTest, EachFailedAllocationUnwindsTheInit) {
    const MM_Heap_Stats before = stats();
    ASSERT_EQ(sc.init(), 0);
    const uint32_t blocks = stats().nNumHeaps - before.nNumHeaps - 1;  // less the gain table
    sc.destroy();
    for (uint32_t nth = 1; nth <= blocks; ++nth) {
        touch_runtime = touch_runtime_type{};
        touch_runtime.Row = kDemo.tx;
        touch_runtime.Col = kDemo.rx;
        touch_runtime.numBackgroundScanLine = kDemo.background;
        rovo_hook_fail(ROVO_FAIL_HEAP, static_cast<int>(nth));
        EXPECT_EQ(signal_conditioning_modules_init(&sc.config()), -1) << nth;
        EXPECT_TRUE(rovo_hook_fail_fired(ROVO_FAIL_HEAP)) << nth;
        EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps) << nth;
        EXPECT_EQ(sc_images.image, nullptr) << nth;
    }
    rovo_hook_fail_disarm_all();
}

TEST_F(SigcondTest, PanelIdSixIsRefusedAndLeavesNothing) {
    const MM_Heap_Stats before = stats();
    sc.config().lcd.panel_ID = 6;
    EXPECT_EQ(sc.init(), -1);
    EXPECT_EQ(Count("Panel ID not supported", TOUCH_LOG_ERR), 1u);
    EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(sc_images.baseline, nullptr);
}

struct PanelCase {
    uint16_t id;
    score_baseline_fn score;
    check_stuck_baseline_fn stuck;
    recover_dead_pixel_fn deadPixel;
    suppress_edge_noise_fn edgeNoise;
    baseline_negative_control_fn negativeControl;
    self_cap_bezel_filter_fn bezel;
    boost_signal_fn boost;
};

class PanelHooks : public SigcondTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelHooks, ThePanelIdSelectsTheHooks) {
    const PanelCase& k = GetParam();
    sc.config().lcd.panel_ID = k.id;
    ASSERT_EQ(sc.init(), 0);
    EXPECT_EQ(ScoreBaseline, k.score);
    EXPECT_EQ(baseline_score_regions_reset_decision,
              &baseline_score_regions_reset_decision_default);
    EXPECT_EQ(check_stuck_baseline, k.stuck);
    EXPECT_EQ(recover_dead_pixel, k.deadPixel);
    EXPECT_EQ(suppress_edge_noise, k.edgeNoise);
    EXPECT_EQ(baseline_negative_control, k.negativeControl);
    EXPECT_EQ(self_cap_bezel_filter, k.bezel);
    EXPECT_EQ(spatial_filter_to_boost_signal_by_signature, k.boost);
    if (k.stuck == &check_stuck_baseline_unstableEdge) {
        for (uint8_t band : touch_runtime.stuckEdge_EdgeThickness.distToedges) EXPECT_EQ(band, 2);
        EXPECT_EQ(touch_runtime.stuckEdgeDebounce, 25);
    }
}

constexpr PanelCase kDefaults{0,
                              &ScoreBaselineDefault,
                              &check_stuck_baseline_default,
                              &interpolate_notch_area_default,
                              &suppress_edge_noise_default,
                              &baseline_negative_control_default,
                              &self_cap_bezel_filter_default,
                              &boost_signal_by_signature_default};

PanelCase with(PanelCase k, uint16_t id) {
    k.id = id;
    return k;
}

INSTANTIATE_TEST_SUITE_P(
    KnownPanels, PanelHooks,
    ::testing::Values(kDefaults, with(kDefaults, 4),
                      PanelCase{1, &profile1_score_baseline, &profile1_check_stuck_baseline,
                                &profile1_interpolate_notch, &profile1_suppress_edge_noise,
                                &profile1_baseline_negative_control, &self_cap_bezel_filter_default,
                                &boost_signal_by_signature_default},
                      PanelCase{2, &profile2_score_baseline, &profile2_check_stuck_baseline,
                                &interpolate_notch_area_default, &suppress_edge_noise_default,
                                &baseline_negative_control_default, &self_cap_bezel_filter_default,
                                &boost_signal_by_signature_default},
                      PanelCase{3, &profile3_score_baseline, &profile3_check_stuck_baseline,
                                &interpolate_notch_area_default, &suppress_edge_noise_default,
                                &baseline_negative_control_default, &self_cap_bezel_filter_default,
                                &boost_signal_by_signature_default},
                      PanelCase{5, &ScoreBaselineDefault, &check_stuck_baseline_default,
                                &interpolate_notch_area_default, &suppress_edge_noise_default,
                                &baseline_negative_control_default, &self_cap_bezel_filter_default,
                                &boost_signal_by_signature},
                      PanelCase{179, &ScoreBaselineDefault, &check_stuck_baseline_unstableEdge,
                                &interpolate_notch_area_default, &profile179_suppress_edge_noise,
                                &baseline_negative_control_default,
                                &profile179_self_cap_bezel_filter,
                                &boost_signal_by_signature_default}),
    [](const ::testing::TestParamInfo<PanelCase>& i) {
        return "Panel" + std::to_string(i.param.id);
    });

TEST_F(SigcondTest, LoadingCompletesTheConfiguration) {
    vrex_config_type& c = sc.config();
    c.shapeAnalysis.pseudoPressureScale = 0;
    c.baselineProcess.iirShift = 2;
    c.touchDetection.fingerMinPk = 0;
    c.touchDetection.stylusMinPk = 120;
    c.touchDetection.fingerMinEnergy = 900;
    c.baselineProcess.fingerPositiveThreshold = 0;
    c.baselineProcess.stylusPositiveThreshold = 77;
    ASSERT_EQ(sc.init(), 0);
    EXPECT_EQ(c.shapeAnalysis.pseudoPressureScale, 40);
    EXPECT_EQ(touch_runtime.BaselineIIRShift, 4);
    EXPECT_EQ(c.touchDetection.fingerMinPk, 120);
    EXPECT_EQ(c.touchDetection.stylusMinEnergy, 900);
    EXPECT_EQ(c.baselineProcess.fingerPositiveThreshold, 77);
    EXPECT_EQ(touch_runtime.PixelNum, kDemo.pixels());
    EXPECT_EQ(touch_runtime.PixelNNoiseNum, kDemo.samples());
    EXPECT_EQ(touch_runtime.RawDataReportSize, static_cast<int16_t>(kDemo.pixels() + 2));
    EXPECT_EQ(touch_runtime.TouchRawRptMode, 8);
    EXPECT_EQ(touch_runtime.Baseline_Score_Min, c.baselineProcess.initialScore);
}

TEST_F(SigcondTest, LoadingWithoutLineCountsFails) {
    touch_runtime = touch_runtime_type{};
    EXPECT_EQ(load_configuration(nullptr, &sc.config()), -2);
    EXPECT_EQ(Count("Chip config failed\n", TOUCH_LOG_ERR), 1u);
    EXPECT_EQ(Count("Initialization failed(-1)!\n", TOUCH_LOG_ERR), 1u);
}

TEST_F(SigcondTest, LineCountsBeyondTheBuffersAreRefused) {
    touch_runtime = touch_runtime_type{};
    touch_runtime.Row = VREX_MAX_TX_LINES + 1;
    touch_runtime.Col = 10;
    touch_runtime.numBackgroundScanLine = 1;
    const MM_Heap_Stats before = stats();
    EXPECT_EQ(signal_conditioning_modules_init(&sc.config()), -1);
    EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps);
}

// Button regions of a frame of 100 bytes of mutual data and 16 of buttons.
struct ButtonRegionCase {
    const char* name;
    AfeOffsetSizeType primary;
    AfeOffsetSizeType background;
    bool primaryPresent;
    bool backgroundPresent;
    int16_t primarySample;  // index of the first sample in rawData
};

class ButtonRegions : public SigcondTest, public ::testing::WithParamInterface<ButtonRegionCase> {};

TEST_P(ButtonRegions, OnlyRegionsInsideTheFrameArePointedAt) {
    const ButtonRegionCase& k = GetParam();
    std::vector<int16_t> raw(80, 0);
    vrex_input_type in{};
    in.rawData = raw.data();
    in.rawDataInfo = synth::SigcondHarness::mutual_only(100);
    in.rawDataInfo.Buttons.PrimaryCap = k.primary;
    in.rawDataInfo.Buttons.BackgroundNoise = k.background;
    vrex_config_type& c = sc.config();
    c.buttonDetection.NumofButton = 2;
    c.buttonDetection.buttonPreprocessEnabled = 1;
    signal_conditioning_output_type out{};
    copy_button_data(&in, &out, &c);
    EXPECT_EQ(out.button != nullptr, k.primaryPresent);
    if (k.primaryPresent) {
        EXPECT_EQ(out.button, raw.data() + k.primarySample);
    }
    EXPECT_EQ(out.buttonBackgroundNoise != nullptr, k.backgroundPresent);
    EXPECT_EQ(out.buttonBackgroundNoiseSize, k.backgroundPresent ? k.background.size : 0);
    EXPECT_EQ(out.buttonConcurrentSelfCapRx, nullptr);
    EXPECT_EQ(out.buttonConcurrentSelfCapTx, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, ButtonRegions,
    ::testing::Values(ButtonRegionCase{"Inside", {100, 4}, {104, 4}, true, true, 50},
                      ButtonRegionCase{"OddOffsetRoundsDown", {101, 4}, {104, 4}, true, true, 50},
                      ButtonRegionCase{"Absent", {-1, 0}, {-1, 0}, false, false, 0},
                      ButtonRegionCase{"NegativeOffset", {-2, 4}, {-3, 4}, false, false, 0},
                      ButtonRegionCase{"TooSmallForTheKeys", {100, 2}, {102, 4}, false, true, 0},
                      ButtonRegionCase{"BeyondTheFrame", {100, 4}, {200, 4}, true, false, 50},
                      ButtonRegionCase{"NegativeSize", {100, 4}, {104, -4}, true, false, 50}),
    [](const ::testing::TestParamInfo<ButtonRegionCase>& i) { return std::string(i.param.name); });

TEST_F(SigcondTest, AQuietFrameHandsTheDeltaImageOnWithoutObjectSearch) {
    start();
    touch_runtime.palm_state = EVENT;
    const signal_conditioning_output_type& out = next();
    EXPECT_FALSE(out.drop_frame);
    EXPECT_EQ(touch_runtime.palm_state, NO_EVENT);
    EXPECT_EQ(touch_runtime.nframes_after_touch, 1);
    EXPECT_EQ(touch_runtime.BaselineControlFlag, 0);
    for (uint32_t i = 0; i < pixels(); ++i) ASSERT_EQ(output_at(i), delta_at(i)) << i;
}

}  // namespace
