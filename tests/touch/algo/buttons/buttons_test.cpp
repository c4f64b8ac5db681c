// Capacitive keys, frame by frame as the library drives them: the key samples
// come from the frame's button region, are conditioned against the per-key
// baseline and go through the press/release debounce.
#include <gtest/gtest.h>

#include <stdint.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "algo/buttons.h"
#include "common/touch_log.h"
#include "dak/dak_hooks.h"
#include "named_cases.h"
#include "sigcond_harness.h"

namespace {

using named_cases::CaseName;
using named_cases::PrintTo;

constexpr int32_t kRate = 120;
constexpr uint16_t kSamplesPerKey = 3;
constexpr const char* kNoData = "Buttons configured in Algo, but no button data received.";

constexpr AfeOffsetSizeType kAbsent{AFE_OFFSET_ABSENT, 0};

// A frame that carries only the keys.
AfeMemoryMappedBufferType buttons_only(AfeOffsetSizeType keys) {
    AfeMemoryMappedBufferType m = synth::SigcondHarness::mutual_only(0);
    m.Region2D.PrimaryCapWithBackgroundNoise = kAbsent;
    m.Buttons.PrimaryCap = keys;
    return m;
}

// Two keys beside a panel; each frame writes the key samples into the
// frame's button region and runs the library's per-frame key steps.
class KeyPanel {
  public:
    KeyPanel() {
        cfg.NumofButton = 2;
        cfg.buttonThd_press = 100;
        cfg.buttonThd_lift = 60;
        cfg.Max_ButtonThd = 1000;
        cfg.buttonDebounceTimeMs = 30;
        cfg.buttonDebounceTimeMs_after2Dtouch = 50;  // 6 frames at 120 Hz
        cfg.buttonBaseline_Adj_Thd = 20;
        cfg.buttonGain[0] = 16;
        cfg.buttonGain[1] = 16;
        cfg.buttonRecoveryThreshold = 200;
        raw.assign(VREX_MAX_BUTTONS * kSamplesPerKey, 0);
        input.rawData = raw.data();
        set_region({0, static_cast<int16_t>(cfg.NumofButton * kSamplesPerKey * 2)});
    }

    int init() { return vrex_button_init(&keys, cfg.NumofButton); }
    void set_region(AfeOffsetSizeType r) { input.rawDataInfo = buttons_only(r); }

    // Every sample of key k reads level[k].
    void set_levels(std::array<int16_t, 2> level) {
        for (uint32_t k = 0; k < level.size(); ++k)
            for (uint32_t s = 0; s < kSamplesPerKey; ++s) raw[k * kSamplesPerKey + s] = level[k];
    }

    // One frame; returns the reported key mask.
    uint8_t step(std::array<int16_t, 2> level, bool panelTouched = false, uint8_t noise = 0,
                 int32_t rate = kRate) {
        set_levels(level);
        button_input_extraction(&input, &keys, &cfg, kSamplesPerKey);
        button_signal_conditioning(&keys, &cfg);
        button_baseline_recovery(&keys, &cfg);
        out = vrex_touch_output_type{};
        out.numFrame = 1;
        out.frame[0].numTouch = panelTouched ? 1 : 0;
        uint8_t reported = 0xEE;
        hits = vrex_button_process(&keys, noise, &cfg, &reported, rate, &out);
        return reported;
    }

    // Frames until key 0 is reported, at most `limit`.
    int frames_until_reported(int16_t level, int limit = 50) {
        for (int n = 1; n <= limit; ++n)
            if (step({level, 0}) & 1) return n;
        return -1;
    }
    int frames_until_released(int16_t level, int limit = 50) {
        for (int n = 1; n <= limit; ++n) {
            step({level, 0});
            if ((keys.buttonStatus_history & 1) == 0) return n;
        }
        return -1;
    }

    bool pressed(int key) const { return (keys.buttonStatus_history >> key) & 1; }

    vrex_config_button_detection_type cfg{};
    vrex_button_detect_type keys{};
    std::vector<int16_t> raw;
    vrex_input_type input{};
    vrex_touch_output_type out{};
    int8_t hits = 0;
};

class ButtonsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dak_hook_log_clear();
        ASSERT_EQ(panel.init(), 0);
    }
    KeyPanel panel;
};

TEST(ButtonInit, RefusesNullAndTooManyKeysAndMarksEveryHistoryEmpty) {
    EXPECT_EQ(vrex_button_init(nullptr, 2), 1);
    vrex_button_detect_type k{};
    EXPECT_EQ(vrex_button_init(&k, VREX_MAX_BUTTONS + 1), 1);
    k.pButton_baseline[1] = 77;
    k.buttonStatus_history = 3;
    k.pButton_detect_debounce[0] = 9;
    ASSERT_EQ(vrex_button_init(&k, VREX_MAX_BUTTONS), 0);
    for (int i = 0; i < VREX_MAX_BUTTONS; ++i) {
        EXPECT_EQ(k.pButton_history[i], VREX_BUTTON_NO_HISTORY);
        EXPECT_EQ(k.pButton_baseline[i], 0);
        EXPECT_EQ(k.pButton_raw[i], 0);
        EXPECT_EQ(k.pButton_detect_debounce[i], 0);
        EXPECT_EQ(k.pButton_release_debounce[i], 0);
    }
    EXPECT_EQ(k.n2D_region_lift_count, VREX_BUTTON_LIFT_COUNT_MAX);
    EXPECT_EQ(k.buttonStatus_history, 0);
    EXPECT_EQ(k.buttonReport_mask, 0);
    EXPECT_EQ(k.pButton_debounce_thd, 0);
}

TEST_F(ButtonsTest, ExtractionAveragesEachKeysSamples) {
    const int16_t samples[] = {10, 20, 33, -3, -4, -6};
    std::copy(std::begin(samples), std::end(samples), panel.raw.begin());
    button_input_extraction(&panel.input, &panel.keys, &panel.cfg, kSamplesPerKey);
    EXPECT_EQ(panel.keys.pButton_raw[0], 21);
    EXPECT_EQ(panel.keys.pButton_raw[1], -4);
    EXPECT_EQ(dak_hook_log_count(kNoData), 0u);
}

// A region the frame does not carry, or one too small for the configured
// keys, leaves the previous values and says so; nothing is read outside it.
struct RegionCase {
    const char* name;
    AfeOffsetSizeType region;
    uint8_t keys;
    bool logged;
};

class ButtonRegionTest : public ButtonsTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(ButtonRegionTest, UnusableRegionKeepsThePreviousValues) {
    const RegionCase& c = GetParam();
    panel.cfg.NumofButton = c.keys;
    panel.keys.pButton_raw[0] = 111;
    panel.keys.pButton_raw[1] = 222;
    panel.set_levels({900, 900});
    panel.set_region(c.region);
    button_input_extraction(&panel.input, &panel.keys, &panel.cfg, kSamplesPerKey);
    EXPECT_EQ(panel.keys.pButton_raw[0], 111);
    EXPECT_EQ(panel.keys.pButton_raw[1], 222);
    EXPECT_EQ(dak_hook_log_count(kNoData, TOUCH_LOG_FATAL), c.logged ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Regions, ButtonRegionTest,
                         ::testing::Values(RegionCase{"Absent", kAbsent, 2, true},
                                           RegionCase{"AbsentWithoutKeys", kAbsent, 0, false},
                                           RegionCase{"SmallerThanTheKeys", {0, 8}, 2, true},
                                           RegionCase{"PastTheFrameData", {12, 12}, 2, true},
                                           RegionCase{"SizeZero", {0, 0}, 2, true},
                                           RegionCase{"NegativeSize", {0, -12}, 2, true},
                                           RegionCase{
                                               "MoreKeysThanTheRecordHolds", {0, 12}, 200, true}),
                         CaseName<RegionCase>);

TEST_F(ButtonsTest, OddRegionOffsetIsRoundedDownToASample) {
    panel.raw.assign(panel.raw.size() + 1, 0);
    panel.input.rawData = panel.raw.data();
    for (uint32_t s = 0; s < kSamplesPerKey; ++s) panel.raw[1 + s] = 40;
    // Bytes 3..14 hold the keys: the region starts at sample 1.
    panel.set_region({3, 12});
    AfeMemoryMappedBufferType& m = panel.input.rawDataInfo;
    m.Region2D.PrimaryCapWithBackgroundNoise = {0, 2};  // sample 0: the frame data is 14 bytes
    button_input_extraction(&panel.input, &panel.keys, &panel.cfg, kSamplesPerKey);
    EXPECT_EQ(panel.keys.pButton_raw[0], 40);
    EXPECT_EQ(dak_hook_log_count(kNoData), 0u);
}

TEST_F(ButtonsTest, FirstPressNeedsOneFrameLaterOnesMoreThanTheDebounce) {
    EXPECT_EQ(panel.frames_until_reported(150), 1);
    EXPECT_EQ(panel.keys.pButton_debounce_thd, 30);
    EXPECT_EQ(panel.frames_until_released(0), 4);  // 30 ms at 120 Hz: D = 3
    EXPECT_EQ(panel.frames_until_reported(150), 4);
}

struct DebounceCase {
    const char* name;
    uint16_t debounceMs;
    int32_t rate;
    int frames;  // to press and to release once a key has been pressed
};

class ButtonDebounceTest : public ButtonsTest,
                           public ::testing::WithParamInterface<DebounceCase> {};

TEST_P(ButtonDebounceTest, FramesFollowMillisecondsAndReportRate) {
    const DebounceCase& c = GetParam();
    panel.cfg.buttonDebounceTimeMs = c.debounceMs;
    const auto pressFor = [&](int16_t level) {
        for (int n = 1; n <= 50; ++n) {
            panel.step({level, 0}, false, 0, c.rate);
            if (panel.pressed(0) == (level > 0)) return n;
        }
        return -1;
    };
    ASSERT_EQ(pressFor(150), 1);
    EXPECT_EQ(pressFor(0), c.frames);
    EXPECT_EQ(pressFor(150), c.frames);
}

INSTANTIATE_TEST_SUITE_P(Rates, ButtonDebounceTest,
                         ::testing::Values(DebounceCase{"ThirtyMsAt120Hz", 30, 120, 4},
                                           DebounceCase{"ThirtyMsAt240Hz", 30, 240, 8},
                                           DebounceCase{"ThirtyMsAt60Hz", 30, 60, 2},
                                           DebounceCase{"NoDebounce", 0, 120, 1},
                                           DebounceCase{"RateZero", 30, 0, 1},
                                           DebounceCase{"NegativeRate", 30, -120, 1}),
                         CaseName<DebounceCase>);

TEST_F(ButtonsTest, ReleaseNeedsFramesStrictlyBelowTheReleaseThreshold) {
    ASSERT_EQ(panel.frames_until_reported(150), 1);
    for (int i = 0; i < 3; ++i) panel.step({59, 0});
    panel.step({60, 0});  // at the threshold: the count starts again
    EXPECT_TRUE(panel.pressed(0));
    for (int i = 0; i < 3; ++i) panel.step({59, 0});
    EXPECT_TRUE(panel.pressed(0));
    panel.step({59, 0});
    EXPECT_FALSE(panel.pressed(0));
}

// A key that goes down while the panel is touched, or within the
// after-touch window, is pressed but held back until it is pressed again
// outside the window.
struct WindowCase {
    const char* name;
    int untouchedFramesBeforePress;  // -1: pressed while the panel is touched
    bool reported;
};

class ButtonWindowTest : public ButtonsTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ButtonWindowTest, KeyPressedNearAPanelTouch) {
    const WindowCase& c = GetParam();
    panel.step({0, 0}, true);
    for (int i = 0; i < c.untouchedFramesBeforePress; ++i) panel.step({0, 0});
    const uint8_t reported = panel.step({150, 0}, c.untouchedFramesBeforePress < 0);
    EXPECT_TRUE(panel.pressed(0));
    EXPECT_EQ((reported & 1) != 0, c.reported);
    // Held down long after the window: a held-back key stays held back.
    for (int i = 0; i < 20; ++i) EXPECT_EQ((panel.step({150, 0}) & 1) != 0, c.reported);
    // Released and pressed again outside the window: reported.
    ASSERT_EQ(panel.frames_until_released(0), 4);
    EXPECT_EQ(panel.frames_until_reported(150), 4);
}

INSTANTIATE_TEST_SUITE_P(Windows, ButtonWindowTest,
                         ::testing::Values(WindowCase{"WhilePanelTouched", -1, false},
                                           WindowCase{"RightAfterLift", 0, false},
                                           WindowCase{"LastFrameOfTheWindow", 5, false},
                                           WindowCase{"FirstFrameAfterTheWindow", 6, true}),
                         CaseName<WindowCase>);

TEST_F(ButtonsTest, KeyHeldBackWhenTheWindowCoversAnyDebounceFrame) {
    ASSERT_EQ(panel.frames_until_reported(150), 1);
    ASSERT_EQ(panel.frames_until_released(0), 4);
    panel.step({0, 0}, true);
    for (int i = 0; i < 4; ++i) panel.step({0, 0});
    // Detect frames 1 and 2 lie in the window (lift count 5 and 6), 3 and 4
    // after it: the key is pressed on frame 4 but held back.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(panel.step({150, 0}) & 1, 0);
    EXPECT_TRUE(panel.pressed(0));
}

// The noise level raises both thresholds, never beyond Max_ButtonThd, and a
// huge offset does not wrap them below the configured values.
struct ThresholdCase {
    const char* name;
    uint8_t noise;
    uint8_t adjust;  // low 7 bits: a signed shift
    uint16_t cap;
    int16_t level;
    bool pressed;
};

class ButtonThresholdTest : public ButtonsTest,
                            public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ButtonThresholdTest, PressThresholdWithNoise) {
    const ThresholdCase& c = GetParam();
    panel.cfg.buttonThd_Adj_NoiseLevel = c.adjust;
    panel.cfg.Max_ButtonThd = c.cap;
    panel.step({c.level, 0}, false, c.noise);
    EXPECT_EQ(panel.pressed(0), c.pressed);
    EXPECT_EQ(panel.hits, c.pressed ? 1 : 0);
    EXPECT_EQ(panel.out.frame[0].hasTouch, c.pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, ButtonThresholdTest,
    ::testing::Values(ThresholdCase{"NoNoiseAtThreshold", 0, 3, 1000, 100, false},
                      ThresholdCase{"NoNoiseAboveThreshold", 0, 3, 1000, 101, true},
                      ThresholdCase{"OffsetEightAtThreshold", 1, 3, 1000, 108, false},
                      ThresholdCase{"OffsetEightAbove", 1, 3, 1000, 109, true},
                      ThresholdCase{"RightShiftAtThreshold", 4, 0x7F, 1000, 102, false},
                      ThresholdCase{"RightShiftAbove", 4, 0x7F, 1000, 103, true},
                      ThresholdCase{"CapBelowOffset", 255, 10, 300, 300, false},
                      ThresholdCase{"CapBelowOffsetAbove", 255, 10, 300, 301, true},
                      ThresholdCase{"OffsetOfExactly64KIsCapped", 64, 10, 300, 200, false},
                      ThresholdCase{"ShiftBeyondTheWidth", 1, 63, 300, 300, false},
                      ThresholdCase{"ShiftBeyondTheWidthAbove", 1, 63, 300, 301, true}),
    CaseName<ThresholdCase>);

TEST_F(ButtonsTest, CapAlsoBoundsTheReleaseThreshold) {
    panel.cfg.buttonThd_Adj_NoiseLevel = 10;
    panel.cfg.Max_ButtonThd = 300;
    panel.cfg.buttonDebounceTimeMs = 0;
    panel.step({400, 0}, false, 64);
    ASSERT_TRUE(panel.pressed(0));
    // Smoothed with the last signal: (0 + 3 x 400) / 4 = 300 is at the
    // capped release threshold; the next (0 + 3 x 300) / 4 = 225 is below.
    panel.step({0, 0}, false, 64);
    EXPECT_TRUE(panel.pressed(0));
    EXPECT_EQ(panel.keys.pButton[0], 300);
    panel.step({0, 0}, false, 64);
    EXPECT_FALSE(panel.pressed(0));
}

TEST_F(ButtonsTest, KeysAreIndependentAndTheHitCountCountsBoth) {
    panel.cfg.buttonDebounceTimeMs = 0;
    panel.step({150, 150});
    EXPECT_EQ(panel.hits, 2);
    EXPECT_EQ(panel.keys.buttonStatus_history, 3);
    const uint8_t reported = panel.step({150, 0});
    EXPECT_EQ(panel.hits, 1);
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(panel.out.frame[0].numTouch);
    EXPECT_TRUE(panel.out.frame[0].hasTouch);
}

// Conditioning: the gained difference to the baseline, and a baseline that
// follows its key by a quarter of the ungained difference while every key
// is quiet. A gain of 0 reads 0 until the baselines first track, which
// rewrites it to 1.0 in the configuration.
struct ConditioningCase {
    const char* name;
    uint16_t gain;
    int16_t raw0;
    int16_t raw1;
    int16_t signal0;
    int16_t baseline0;  // after the frame
    uint16_t gainAfter;
};

class ButtonConditioningTest : public ButtonsTest,
                               public ::testing::WithParamInterface<ConditioningCase> {};

TEST_P(ButtonConditioningTest, SignalAndBaseline) {
    const ConditioningCase& c = GetParam();
    panel.cfg.buttonGain[0] = c.gain;
    panel.set_levels({c.raw0, c.raw1});
    button_input_extraction(&panel.input, &panel.keys, &panel.cfg, kSamplesPerKey);
    button_signal_conditioning(&panel.keys, &panel.cfg);
    EXPECT_EQ(panel.keys.pButton[0], c.signal0);
    EXPECT_EQ(panel.keys.pButton_baseline[0], c.baseline0);
    EXPECT_EQ(panel.cfg.buttonGain[0], c.gainAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Conditioning, ButtonConditioningTest,
    ::testing::Values(ConditioningCase{"QuietUnityGain", 16, 10, 0, 10, 2, 16},
                      ConditioningCase{"QuietHalfGainNegative", 8, -10, 0, -5, -3, 8},
                      ConditioningCase{"DoubleGainLeavesQuiet", 32, 10, 0, 20, 0, 32},
                      ConditioningCase{"OtherKeyNotQuiet", 16, 10, 25, 10, 0, 16},
                      ConditioningCase{"OtherKeyNegativeNotQuiet", 16, 10, -20, 10, 0, 16},
                      ConditioningCase{"ZeroGainReadsZeroThenBecomesUnity", 0, 10, 0, 0, 0, 16},
                      ConditioningCase{"ZeroGainPressedReadsZero", 0, 150, 0, 0, 0, 16},
                      ConditioningCase{"ZeroGainStaysWhileAnotherKeyIsBusy", 0, 10, 25, 0, 0, 0},
                      ConditioningCase{"GainScalesTheSignal", 32, 2000, 0, 4000, 0, 32},
                      ConditioningCase{"GainedSignalWrapsTo16Bits", 32, 20000, 0, -25536, 0, 32}),
    CaseName<ConditioningCase>);

// A key configured with gain 0 stays silent while the other key is touched,
// and counts at 1.0 from the frame after the keys first go quiet.
TEST_F(ButtonsTest, ZeroGainKeyIsSilentUntilTheBaselinesFirstTrack) {
    panel.cfg.buttonDebounceTimeMs = 0;
    panel.cfg.buttonGain[0] = 0;
    for (int n = 0; n < 3; ++n) {
        panel.step({150, 150});
        EXPECT_EQ(panel.keys.pButton[0], 0);
        EXPECT_FALSE(panel.pressed(0));
        EXPECT_TRUE(panel.pressed(1));
    }
    EXPECT_EQ(panel.cfg.buttonGain[0], 0);
    panel.step({150, 0});  // both keys read quiet: the baselines track
    EXPECT_EQ(panel.cfg.buttonGain[0], 16);
    EXPECT_FALSE(panel.pressed(0));
    panel.step({150, 0});
    EXPECT_EQ(panel.keys.pButton[0], 150);
    EXPECT_TRUE(panel.pressed(0));
}

TEST_F(ButtonsTest, BaselineRecoveryJumpsOnlyBeyondTheThreshold) {
    panel.keys.pButton_baseline[0] = 500;
    panel.keys.pButton_baseline[1] = 300;
    panel.keys.pButton_raw[0] = 100;  // 400 below its baseline
    panel.keys.pButton_raw[1] = 100;  // 200: at the threshold
    button_baseline_recovery(&panel.keys, &panel.cfg);
    EXPECT_EQ(panel.keys.pButton_baseline[0], 100);
    EXPECT_EQ(panel.keys.pButton_baseline[1], 300);
}

TEST_F(ButtonsTest, NoKeysConfiguredDoesNothing) {
    panel.cfg.NumofButton = 0;
    ASSERT_EQ(panel.init(), 0);
    const uint8_t reported = panel.step({900, 900}, true);
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(panel.hits, 0);
    EXPECT_EQ(panel.keys.pButton_raw[0], 0);
    EXPECT_EQ(dak_hook_log_count(kNoData), 0u);
}

TEST_F(ButtonsTest, NullArgumentsAreRefused) {
    uint8_t reported = 0x5A;
    EXPECT_EQ(vrex_button_process(nullptr, 0, &panel.cfg, &reported, kRate, nullptr), 0);
    EXPECT_EQ(vrex_button_process(&panel.keys, 0, nullptr, &reported, kRate, nullptr), 0);
    EXPECT_EQ(vrex_button_process(&panel.keys, 0, &panel.cfg, nullptr, kRate, nullptr), 0);
    EXPECT_EQ(reported, 0x5A);
    button_input_extraction(nullptr, &panel.keys, &panel.cfg, kSamplesPerKey);
    button_input_extraction(&panel.input, &panel.keys, &panel.cfg, 0);
    button_signal_conditioning(nullptr, &panel.cfg);
    button_baseline_recovery(&panel.keys, nullptr);
    // Without an output record the frame counts as untouched.
    panel.set_levels({150, 0});
    button_input_extraction(&panel.input, &panel.keys, &panel.cfg, kSamplesPerKey);
    button_signal_conditioning(&panel.keys, &panel.cfg);
    EXPECT_EQ(vrex_button_process(&panel.keys, 0, &panel.cfg, &reported, kRate, nullptr), 1);
    EXPECT_EQ(reported, 1);
}

TEST_F(ButtonsTest, LiftCountSaturates) {
    panel.keys.n2D_region_lift_count = VREX_BUTTON_LIFT_COUNT_MAX;
    panel.step({0, 0});
    EXPECT_EQ(panel.keys.n2D_region_lift_count, VREX_BUTTON_LIFT_COUNT_MAX);
    panel.step({0, 0}, true);
    EXPECT_EQ(panel.keys.n2D_region_lift_count, 0);
    panel.step({0, 0});
    EXPECT_EQ(panel.keys.n2D_region_lift_count, 1);
}

}  // namespace
