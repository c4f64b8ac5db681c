// The pipeline step on whole delta images: the decision, the record it
// hands on, the noise-to-signal ratio and the Rx lines with touch.
#include <ostream>
#include <string>
#include <vector>

#include "charger_fixture.h"

namespace charger {
namespace {

// Builds small delta images, runs them through the pipeline step with the fixture's detect(), and
// checks the returned decision and the record left in info. The record goes both ways: a test may
// set its operating-point flag before the call, and the step then fills in the frame, its extremes
// and the touch results. The detection can be run again on that record alone, so tests calling it
// directly run detect() first. The frame and the line list in the record point into the handler's
// buffers.
Image clean_touch() {
    Image im;
    im.line(5, 9, {200, 400, 200});
    im.line(4, 9, {60, 120, 60}).line(6, 9, {60, 120, 60});
    return im;
}

// No dips and no scattered spikes, so the height alone must lead to the decision. In Q4 the peak
// is 33600, more than an int16_t can hold.
Image saturated_touch() {
    Image im;
    im.line(5, 9, {1000, 2100, 1000});
    return im;
}

// The highest sample, 50 counts, stays below the touch threshold, so the frame counts as
// untouched.
Image spikes_without_touch() {
    Image im;
    for (int32_t t : {2, 18, 25}) im.set(t, 5, 50);
    for (int32_t t : {4, 21, 28}) im.set(t, 5, -60);
    return im;
}

Image touch_with_positive_spikes_only() {
    Image im = clean_touch();
    for (int32_t t : {2, 18, 25}) im.set(t, 5, 50);
    return im;
}

// Three near-equal touch spikes and a lower one, beside five dips.
Image touch_spikes_with(int16_t lower) {
    // Each spike is one line wide and has a dip three lines away on either side, so the dips are
    // spread over the whole line whatever the lower height is.
    Image im;
    im.set(6, 5, 400).set(12, 5, 390).set(18, 5, 380).set(24, 5, lower);
    for (int32_t t : {3, 9, 15, 21, 27}) im.set(t, 5, -60);
    return im;
}
// 150 counts is still above the touch threshold, so it is the drop from 380 that excludes this
// spike. The two rules meet at 190, where the drop equals the remaining height.
Image clearly_lower_spike() {
    return touch_spikes_with(150);
}
// Just over the balance point of 190: the drop from 380 is 180, less than the 200 that remain.
Image lower_spike_above_the_drop() {
    return touch_spikes_with(200);
}

Image spikes_clustered_beside_the_touch() {
    Image im = clean_touch();
    im.set(12, 5, -60).set(13, 5, 50);
    return im;
}

struct Case {
    const char* name;
    Image (*image)();
    // Dips are judged relative to this value: the same 60-count dips are found after a peak of 400
    // but not after 600.
    int16_t previousPeak;  // Max_Peak of the previous frame, counts
    // Turns the returned result to 0 without touching the detection, so found and the noise ratio
    // keep their values.
    bool water;
    // Lets a frame without touch be examined too; otherwise such a frame ends with an empty
    // record.
    bool opPointChange;
    bool enabled;
    bool found;  // what the detection itself decided
    int32_t result;
    char hasTouch;
    int32_t signal_Q;
    // Mean noise over signal, both in Q4, with the mean as a whole number: 330 counts are 5280 in
    // Q4, and 5280 / 29 = 182.07 enters as 182.
    float nsr;
};

// Outside the touch spike [9, 11] the line holds 3 x 50 and 3 x 60 counts
// over 29 positions; without touch the three +50 spikes are the signal.
const Case kCases[] = {
    {"ScatteredSpikesBesideATouch", noisy_touch, 400, false, false, true, true, 1, 1, 6400,
     182.0f / 6400.0f},
    {"SameFrameWhileWaterMayBePresent", noisy_touch, 400, true, false, true, true, 0, 1, 6400,
     182.0f / 6400.0f},
    {"DipsShallowerThanHalfThePreviousPeak", noisy_touch, 600, false, false, true, false, 0, 1, 0,
     0.0f},
    {"CleanTouch", clean_touch, 400, false, false, true, false, 0, 1, 0, 0.0f},
    {"PositiveSpikesWithoutDips", touch_with_positive_spikes_only, 400, false, false, true, false,
     0, 1, 0, 0.0f},
    {"SaturatedTouch", saturated_touch, 2100, false, false, true, true, 1, 1, 2100 * kQ4, 0.0f},
    {"UntouchedFrame", spikes_without_touch, 0, false, false, true, false, 0, 0, 0, 0.0f},
    {"UntouchedFrameAfterAnOpPointChange", spikes_without_touch, 0, false, true, true, true, 1, 0,
     800, 99.0f / 800.0f},
    // Heights 6400, 6240, 6080, 2400: the largest drop (3680) excludes the
    // lower spike, whose 2400 does not exceed it; 7200 / 29 of noise.
    {"ClearlyLowerSpikeIsNoise", clearly_lower_spike, 400, false, false, true, true, 1, 1, 6400,
     248.0f / 6400.0f},
    // 3200 exceeds the largest drop (2880): all four are touch, 4800 / 28.
    {"LowerSpikeAboveTheLargestDropIsTouch", lower_spike_above_the_drop, 400, false, false, true,
     true, 1, 1, 6400, 171.0f / 6400.0f},
    {"SpikesClusteredBesideTheTouch", spikes_clustered_beside_the_touch, 400, false, false, true,
     false, 0, 1, 0, 0.0f},
    {"DisabledDetector", noisy_touch, 400, false, false, false, false, 0, 0, 0, 0.0f},
};

class ChargerDetection : public ChargerTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ChargerDetection, DecidesAndFillsTheRecord) {
    const Case& c = GetParam();
    vrex_config_noise_robustness_type s = settings();
    s.enabled = c.enabled;
    // Recreates the handler, since the fixture already made one with the default settings. It
    // leaves touch_runtime alone, so the frame state is set afterwards.
    make(s);
    touch_runtime.Max_Peak = c.previousPeak;
    touch_runtime.potential_water_flag = c.water;
    info.afeOperatingPointChange = c.opPointChange;
    Image im = c.image();

    EXPECT_EQ(detect(im), c.result);
    EXPECT_EQ(info.chargerNoiseType, 0) << "the step never hands on a charger-noise type";
    EXPECT_EQ(info.hasNoiseTouch, c.hasTouch);
    EXPECT_EQ(info.signalLevel_Q, c.signal_Q);
    EXPECT_FLOAT_EQ(info.noiseToSignalRatio, c.nsr);
    EXPECT_FLOAT_EQ(info.prefilteringNoiseToSignalRatio, c.nsr);
    // From here to the noise level the values are the same for each row, the disabled detector
    // included.
    EXPECT_EQ(info.idxBestFilter, -1);
    EXPECT_EQ(info.confidenceOnEstimation, 1);
    EXPECT_EQ(info.confidenceOnNsr, 1);
    EXPECT_EQ(info.filteredChargerNoiseMaxLevel_Q, kNoiseFloor * kQ4);
    // Follows the detection's own decision, not the returned one; the water row has 1 here and 0
    // as its result.
    EXPECT_EQ(info.applyTemporalFiltering, c.found);
    EXPECT_EQ(handler.timeIn120Hz, sc.T);
}

INSTANTIATE_TEST_SUITE_P(Frames, ChargerDetection, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

TEST_F(ChargerTest, TheQ4FrameAndItsExtremesKeepTheFirstOfEqualValues) {
    Image im;
    im.set(3, 1, 70).set(7, 2, 70).set(4, 4, -30).set(8, 0, -30);
    detect(im);
    ASSERT_EQ(info.frameData_Q, handler.pFrameData_Q);
    EXPECT_EQ(info.maxVal, 70 * kQ4);
    EXPECT_EQ(info.minVal, -30 * kQ4);
    // Index is Tx line times kRx plus Rx line. The maximum 70 occurs at 37 and 86 and the minimum
    // -30 at 52 and 96; the lower index wins, so a later equal sample must not replace an earlier
    // one.
    EXPECT_EQ(info.idxMaxVal, 3 * kRx + 1);
    EXPECT_EQ(info.idxMinVal, 4 * kRx + 4);
    for (size_t i = 0; i < im.px.size(); ++i) ASSERT_EQ(info.frameData_Q[i], im.px[i] * kQ4) << i;
}

TEST_F(ChargerTest, TheDetectionItselfReportsTheTypeThatTheStepClears) {
    touch_runtime.Max_Peak = 400;
    Image im = noisy_touch();
    ASSERT_EQ(detect(im), 1);
    // Works on the record the step has just filled; the type is set again here because only the
    // step clears it.
    EXPECT_EQ(vrex_charger_noise_detection(&handler, &info), 1);
    EXPECT_EQ(info.chargerNoiseType, 1);
    EXPECT_TRUE(info.applyTemporalFiltering);
}

TEST_F(ChargerTest, NoisyRxLinesAreTheColumnsReachingTheTouchThreshold) {
    touch_runtime.Max_Peak = 400;
    Image im = noisy_touch();
    im.set(20, 2, kFingerThreshold).set(20, 3, kFingerThreshold - 1).set(0, 11, 150);
    ASSERT_EQ(detect(im), 1);
    ASSERT_EQ(info.pNoisyRxLineId, handler.pNoisyRxLineId);
    const std::vector<int32_t> listed(info.pNoisyRxLineId,
                                      info.pNoisyRxLineId + info.numNoisyRxLine);
    EXPECT_EQ(listed, (std::vector<int32_t>{2, 4, 5, 6, 11}));
    EXPECT_EQ(handler.numNoisyRxLine, 5);
}

TEST_F(ChargerTest, AFrameOfAnotherGeometryIsNotRead) {
    touch_runtime.Max_Peak = 400;
    // With 13 columns a frame would have 416 samples, while the image holds 384, so reading it
    // would run past its end.
    touch_runtime.Col = kRx + 1;  // the detector was made for kRx lines
    Image im = noisy_touch();
    EXPECT_EQ(detect(im), 0);
    EXPECT_EQ(info.hasNoiseTouch, 0);
    sc.chargerNoiseHandler = nullptr;
    touch_runtime.Col = kRx;
    EXPECT_EQ(detect(im), 0);
}

TEST_F(ChargerTest, AHostileRecordIsRefusedWithoutReading) {
    touch_runtime.Max_Peak = 400;
    Image im = noisy_touch();
    ASSERT_EQ(detect(im), 1);
    // Before the first sample, one past the last (384), and far outside. The rest of the record is
    // still valid from detect(), so the index alone causes the refusal.
    for (int32_t idx : {-1, kTx * kRx, 1 << 30}) {
        info.idxMaxVal = idx;
        EXPECT_EQ(vrex_charger_noise_detection(&handler, &info), 0) << idx;
        EXPECT_EQ(info.hasNoiseTouch, 0);
    }
    info.frameData_Q = nullptr;
    EXPECT_EQ(vrex_charger_noise_detection(&handler, &info), 0);
    EXPECT_EQ(vrex_charger_noise_detection(&handler, nullptr), 0);
}

TEST_F(ChargerTest, FramesAllocateNothing) {
    touch_runtime.Max_Peak = 400;
    Image noisy = noisy_touch();
    Image clean = clean_touch();
    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    // Alternating the images exercises both outcomes. The images are built before the first
    // snapshot, leaving only the frames between the two.
    for (int f = 0; f < 200; ++f) detect(f % 2 == 0 ? noisy : clean);
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    EXPECT_EQ(after.nTotalBytes, before.nTotalBytes);
    EXPECT_EQ(after.nNumHeaps, before.nNumHeaps);
}

}  // namespace
}  // namespace charger
