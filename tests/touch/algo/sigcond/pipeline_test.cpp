// The per-frame pipeline: baseline capture, deltas, contacts, the baseline
// update schedule, touch thresholds.
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sigcond_fixture.h"

namespace {

// Row 12, column 7 of a row-major image 14 columns wide, index 175. It has to stay in step with
// the 12.0 and 7.0 in finger(), or the tests read a pixel beside the peak.
constexpr uint32_t kCentre = 12 * 14 + 7;  // pixel under the contact of the tests

synth::Contact finger(float peak) {
    return synth::Contact{12.0f, 7.0f, 1.2f, peak};
}

TEST_F(SigcondTest, FirstFrameBecomesTheBaselineAndQuietFramesGiveDeltasNearZero) {
    gen.set_noise(4);
    start();
    // The baseline is held in Q1, twice the raw count, so a noise of 4 counts allows a difference
    // of 8 here. The range runs past the touch pixels into the background lines.
    for (uint32_t i = 0; i < kDemo.samples(); ++i)
        ASSERT_NEAR(sc_images.baseline[i], 2 * gen.baseline_at(i), 2 * 4) << i;
    for (int f = 0; f < 50; ++f) {
        const signal_conditioning_output_type& out = next();
        ASSERT_FALSE(out.drop_frame) << f;
        for (uint32_t i = 0; i < pixels(); ++i) {
            // Noise enters a delta twice, once through the captured baseline and once through the
            // current frame: 4 + 4 = 8.
            ASSERT_LE(abs(delta_at(i)), 8) << "frame " << f << " pixel " << i;
            ASSERT_EQ(output_at(i), delta_at(i)) << "frame " << f << " pixel " << i;
        }
        EXPECT_EQ(touch_runtime.palm_state, NO_EVENT);
        EXPECT_EQ(touch_runtime.TouchdetectFlag, 0);
    }
}

TEST_F(SigcondTest, AContactGivesItsDeltaAndIsDetected) {
    gen.set_noise(2);
    start();
    next();
    gen.add_contact(finger(500));
    const signal_conditioning_output_type& out = next();
    EXPECT_FALSE(out.drop_frame);
    EXPECT_NEAR(delta_at(kCentre), 500, 6);
    EXPECT_NEAR(out.max, 500, 6);
    EXPECT_EQ(out.posMax, kCentre);
    EXPECT_EQ(touch_runtime.TouchdetectFlag, 1);
    EXPECT_GT(touch_runtime.Max_Peak, touch_runtime.ThreshVal);
    // The whole contact shape is checked, not just its peak, so a delta image that is shifted or
    // transposed fails here.
    for (uint32_t i = 0; i < pixels(); ++i) ASSERT_NEAR(delta_at(i), gen.contact_delta(i), 6) << i;
}

// If updates ran under the finger, the contact would sink into the baseline and its delta would
// decay. The 320 frames go well past the rapid phase, so both the rapid and the every-4th-frame
// updates get their chance.
TEST_F(SigcondTest, TheBaselineDoesNotMoveUnderATouch) {
    start();
    for (int f = 0; f < 20; ++f) next();
    // A copy, because the pipeline updates sc_images.baseline in place.
    const std::vector<int16_t> before(sc_images.baseline, sc_images.baseline + pixels());
    gen.add_contact(finger(400));
    for (int f = 0; f < 300; ++f) {
        ASSERT_FALSE(next().drop_frame) << f;
        ASSERT_NEAR(delta_at(kCentre), 400, 1) << f;
    }
    for (uint32_t i = 0; i < pixels(); ++i) ASSERT_EQ(sc_images.baseline[i], before[i]) << i;
}

// Counter (frames since the reset) against the shift the mutual update uses,
// with 64 rapid frames, an IIR shift of 6 and updates every 4th frame.
struct ScheduleCase {
    // Value of updateInitialRapidFrameCounter on the frame that first sees the drift.
    uint16_t counter;
    int shift;  // 0: no update on this frame
};

class DriftSchedule : public SigcondTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(DriftSchedule, ADriftIsTrackedWithTheScheduledShift) {
    const ScheduleCase k = GetParam();
    constexpr int16_t kDrift = 80;  // below every touch threshold
    // Keeps recovery frames out of the run, since a watchdog reset would replace the baseline and
    // restart the counter.
    sc.config().baselineProcess.recoveryFrameCount = 1024;
    // Fixes the phase of the every-4th-frame updates. The baseline frame is number 100 with
    // counter 0, so counters 48 and 52 fall on frames 148 and 152, multiples of 4, while counter
    // 49 falls on frame 149 and gets no update.
    sc.set_next_frame_count(100);
    start();
    while (touch_runtime.updateInitialRapidFrameCounter + 1 < k.counter) next();
    const std::vector<int16_t> before(sc_images.baseline, sc_images.baseline + pixels());
    // The loop above stops one frame short of k.counter, so the first frame with the offset is the
    // one under test and the baseline has not yet followed any of it.
    gen.set_offset(kDrift);
    EXPECT_FALSE(next().drop_frame);
    ASSERT_EQ(touch_runtime.updateInitialRapidFrameCounter, k.counter);
    // A drift of 80 is a Q1 gap of 160. Shift 1 moves the baseline by 160 >> 2 = 40, shift 3 by
    // 160 >> 4 = 10 and shift 6 by 160 >> 7 = 1. Shift 0 needs its own branch, as the formula
    // would give 80 for it instead of no movement.
    const int expected = k.shift == 0 ? 0 : (2 * kDrift) >> (k.shift + 1);
    for (uint32_t i = 0; i < pixels(); ++i)
        ASSERT_EQ(sc_images.baseline[i] - before[i], expected) << "pixel " << i;
}

// The counters lie on both sides of each change of shift: 7 and 8, 31 and 32. A changed rapid
// frame count moves these borders and the table with them.
INSTANTIATE_TEST_SUITE_P(CounterAgainstShift, DriftSchedule,
                         ::testing::Values(ScheduleCase{1, 1}, ScheduleCase{7, 1},
                                           ScheduleCase{8, 3}, ScheduleCase{31, 3},
                                           ScheduleCase{32, 6}, ScheduleCase{47, 6},
                                           ScheduleCase{48, 6}, ScheduleCase{49, 0},
                                           ScheduleCase{52, 6}),
                         [](const ::testing::TestParamInfo<ScheduleCase>& i) {
                             // The counter is the test's name suffix, so it must stay unique
                             // within the table.
                             return "Counter" + std::to_string(i.param.counter);
                         });

TEST_F(SigcondTest, ASlowDriftEndsUpInTheBaselineWithinTheUpdateResolution) {
    // With shift s an update moves the Q1 baseline only while the Q1 gap is at
    // least 2^(s + 1), so the delta settles within 2^s counts.
    sc.config().baselineProcess.iirShift = 4;
    sc.config().baselineProcess.recoveryFrameCount = 1024;
    constexpr int16_t kDrift = 40;
    constexpr int kResolution = 1 << 4;
    start();
    const std::vector<int16_t> before(sc_images.baseline, sc_images.baseline + pixels());
    // The drift climbs one count every 8 frames, which leaves the updates time to follow, so the
    // delta stays small instead of arriving as a step of 40.
    for (int16_t offset = 1; offset <= kDrift; ++offset) {
        gen.set_offset(offset);
        for (int f = 0; f < 8; ++f) ASSERT_FALSE(next().drop_frame);
    }
    for (int f = 0; f < 400; ++f) next();
    for (uint32_t i = 0; i < pixels(); ++i) {
        ASSERT_LE(abs(delta_at(i)), kResolution) << i;
        // In Q1 the baseline must have risen by at least 2 * (40 - 16) = 48, that is 24 of the 40
        // counts. This rules out a small delta that comes from anything but the baseline moving.
        ASSERT_GE(sc_images.baseline[i] - before[i], 2 * (kDrift - kResolution)) << i;
    }
}

TEST_F(SigcondTest, GloveSupportSwitchesTheThresholdAndBack) {
    // A reference into the live configuration, so the expectations below compare with the
    // thresholds the pipeline itself uses.
    vrex_config_touch_detection_type& t = sc.config().touchDetection;
    t.gloveEnabled = true;
    t.gloveModeTimeout = 1000;
    start();
    // Neither 0 nor the timeout of 1000, so the immediate switch further down depends on the
    // finger frame in between having expired the timeout.
    sc.instance().gloveTimeoutT = 10;
    next();
    EXPECT_EQ(touch_runtime.touch_mode, FINGER_MODE_ONLY);
    EXPECT_EQ(touch_runtime.ThreshVal, t.fingerMinPk);

    // Finger frames keep the glove timeout expired, so glove support takes
    // effect on its first frame.
    sc.set_event(EVENT_GLOVE_SUPPORT_ENABLE);
    next();
    EXPECT_EQ(touch_runtime.touch_mode, POSSIBLE_GLOVE_MODE);
    EXPECT_EQ(touch_runtime.ThreshVal, t.gloveDetectionThreshold);
    EXPECT_EQ(Count("Switching glove mode to 2\n", TOUCH_LOG_MED), 1u);
    next();
    EXPECT_EQ(touch_runtime.touch_mode, POSSIBLE_GLOVE_MODE);

    // Withdrawing the event ends glove mode on the very next frame, without waiting for
    // gloveModeTimeout.
    sc.set_event(0);
    next();
    EXPECT_EQ(touch_runtime.touch_mode, FINGER_MODE_ONLY);
    EXPECT_EQ(touch_runtime.ThreshVal, t.fingerMinPk);
    // A count of exactly one also shows that the finger frames before glove support was enabled
    // logged no switch.
    EXPECT_EQ(Count("Switching glove mode to 0\n", TOUCH_LOG_MED), 1u);
}

TEST_F(SigcondTest, AGloveTouchBelowTheFingerThresholdIsATouchInGloveMode) {
    vrex_config_touch_detection_type& t = sc.config().touchDetection;
    t.gloveEnabled = true;
    t.gloveModeTimeout = 1000;
    start();
    sc.set_event(EVENT_GLOVE_SUPPORT_ENABLE);
    next();
    ASSERT_EQ(touch_runtime.touch_mode, POSSIBLE_GLOVE_MODE);
    gen.add_contact(finger(90));  // above the glove threshold, below the finger one
    next();
    EXPECT_GT(touch_runtime.Max_Peak, t.gloveDetectionThreshold);
    EXPECT_LT(touch_runtime.Max_Peak, t.fingerMinPk);
    // The peak of about 90 counts as a touch frame only because the glove threshold is in force.
    EXPECT_EQ(touch_runtime.nframes_after_touch, 1);
    // The contact is still on the panel: the finger threshold returns even though this peak was a
    // touch one frame earlier.
    sc.set_event(0);
    next();
    EXPECT_EQ(touch_runtime.ThreshVal, t.fingerMinPk);
}

TEST_F(SigcondTest, TheFrameCountersStopAt2000) {
    // A baseline reset sets both counters back to 0, so recovery frames are moved beyond the 2100
    // frames run here. Without the stop at 2000 both counters would read 2100.
    sc.config().baselineProcess.recoveryFrameCount = 4096;
    start();
    for (int f = 0; f < 2100; ++f) next();
    EXPECT_EQ(touch_runtime.FrameAfterBaselineReset, 2000);
    EXPECT_EQ(touch_runtime.updateInitialRapidFrameCounter, 2000);
}

TEST_F(SigcondTest, BackgroundLinesLoseTheirBaselineToo) {
    gen.set_noise(0);
    start();
    gen.set_offset(5);
    next();
    // The background lines follow the touch pixels: with 24 rows of 14 and two lines, indices 336
    // to 363. Zero noise makes the exact comparison possible.
    for (uint32_t i = pixels(); i < kDemo.samples(); ++i) ASSERT_EQ(delta_at(i), 5) << i;
}

}  // namespace

namespace {

TEST_F(SigcondTest, FramesAllocateNothing) {
    gen.set_noise(3);
    gen.add_contact(synth::Contact{5.0f, 4.0f, 1.5f, 450.0f});
    start();
    MM_Heap_Stats before;
    // Taken after start(), so what the bring-up and the baseline frame allocate is not counted.
    // The 200 frames include recovery frames, one in 16 with the demo set, so the watchdog checks
    // are covered as well.
    MM_Memory_GetStats(&before);
    for (int f = 0; f < 200; ++f) next();
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    EXPECT_EQ(after.nTotalBytes, before.nTotalBytes);
    EXPECT_EQ(after.nNumHeaps, before.nNumHeaps);
}

}  // namespace

namespace {

struct ShockCase {
    int16_t offset;
    int firesOnFrame;  // 0: never in 10 frames
};

class TemperatureShock : public SigcondTest, public ::testing::WithParamInterface<ShockCase> {};

TEST_P(TemperatureShock, AUniformDriftOfEveryRegionMovesTheBaselineThroughTheShockUpdate) {
    vrex_config_type& c = sc.config();
    // The offsets of the cases lie around TempShock_Det_Thd: 40 is above 30 and must fire, 20 is
    // below and must not. Both stay well under the finger and palm thresholds.
    c.tempshock = {.TempShockEnabled = true,
                   .TempShock_TP_Debounce = 5,
                   .TempShock_Det_Thd = 30,
                   .TempShock_Det_Cnt = 20,
                   .TempShock_Finger_Thd = 200,
                   .TempShock_Palm_Thd = 150,
                   .TempShock_Cnt_Thd = 3};
    // No other baseline update or watchdog in the window.
    c.baselineProcess.iirShift = 4;
    c.baselineProcess.updateInitialRapidFrameCount = 0;
    c.baselineProcess.updateFrameCount = 1024;
    c.baselineProcess.recoveryFrameCount = 1024;
    start();
    next();
    gen.set_offset(GetParam().offset);
    int fired = 0;
    for (int f = 1; f <= 10 && fired == 0; ++f) {
        // Copied anew before every frame, so the difference checked below is the step of the
        // firing frame alone.
        const std::vector<int16_t> before(sc_images.baseline, sc_images.baseline + pixels());
        ASSERT_FALSE(next().drop_frame);
        // The offset is uniform and the other updates are ruled out above, so a change in pixel 0
        // marks the shock update. If it never changes, fired stays 0, which is what the -20 case
        // expects.
        if (sc_images.baseline[0] == before[0]) continue;
        // The step expected below is 40 / 16 = 2 or -40 / 16 = -2, since integer division
        // truncates toward zero.
        fired = f;
        // The shock update moves every quiet pixel by delta >> shift.
        for (uint32_t i = 0; i < pixels(); ++i)
            ASSERT_EQ(sc_images.baseline[i] - before[i], GetParam().offset / 16) << i;
        EXPECT_EQ(touch_runtime.Temp_shock_happened, 0);
        EXPECT_EQ(touch_runtime.Temp_Shock_type, GetParam().offset < 0 ? 2 : 1);
    }
    EXPECT_EQ(fired, GetParam().firesOnFrame);
}

INSTANTIATE_TEST_SUITE_P(Offsets, TemperatureShock,
                         ::testing::Values(ShockCase{-40, 3}, ShockCase{40, 3}, ShockCase{-20, 0}),
                         [](const ::testing::TestParamInfo<ShockCase>& i) {
                             // Test names take no minus sign, so -40 becomes OffsetMinus40.
                             const int o = i.param.offset;
                             return o < 0 ? "OffsetMinus" + std::to_string(-o)
                                          : "Offset" + std::to_string(o);
                         });

}  // namespace

namespace {

// Background lines 0 and 1 of the demo panel, their baselines captured on a
// sloped panel (line 1 sits 3 above line 0, every column 2 below the one
// before), then the lines read +5 and +9 above their own levels.
enum class Base { Own, FirstLine, None };  // what a line loses

struct BscanCase {
    const char* name;
    bool programmable;
    std::vector<uint16_t> bscanOpPts;  // the frames run at operating point 1
    Base line1;                        // line 0 always loses its own baseline
};

class BackgroundLines : public SigcondTest, public ::testing::WithParamInterface<BscanCase> {};

TEST_P(BackgroundLines, LoseTheBaselineTheirOperatingPointsCallFor) {
    const BscanCase& k = GetParam();
    sc.config().envGov.programmable_bscan_freq = k.programmable;
    gen.set_baseline(kLevel, 3, -2, 0);
    start();
    // Set after start(), so only the frame under test runs at these operating points, not the one
    // that gave the baseline.
    sc.set_op_points(1, k.bscanOpPts);
    std::vector<int16_t> f = gen.frame();
    const uint32_t P = kDemo.pixels();
    const uint32_t rx = kDemo.rx;
    for (uint32_t c = 0; c < rx; ++c) {
        // Edited by hand because set_offset() would raise both lines alike; the different 5 and 9
        // show which line a delta came from.
        f[P + c] = static_cast<int16_t>(f[P + c] + 5);
        f[P + rx + c] = static_cast<int16_t>(f[P + rx + c] + 9);
    }
    sc.step(f);
    for (uint32_t c = 0; c < rx; ++c) {
        const int16_t own = gen.baseline_at(P + rx + c);
        const int16_t lost = k.line1 == Base::Own         ? own
                             : k.line1 == Base::FirstLine ? gen.baseline_at(P + c)
                                                          : int16_t{0};
        ASSERT_EQ(delta_at(P + c), 5) << c;
        ASSERT_EQ(delta_at(P + rx + c), own + 9 - lost) << c;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BackgroundLines,
    ::testing::Values(BscanCase{"Fixed", false, {1, 2}, Base::Own},
                      // Every line was scanned where the first was: its baseline serves all.
                      BscanCase{"AllAtTheFrameOpPt", true, {1, 1}, Base::FirstLine},
                      BscanCase{"NoneListed", true, {}, Base::FirstLine},
                      // Lines scanned elsewhere keep their raw counts.
                      BscanCase{"Rotating", true, {1, 2}, Base::None}),
    [](const ::testing::TestParamInfo<BscanCase>& i) { return std::string(i.param.name); });

// A panel with a single background line: it loses its own baseline whatever
// the operating points.
TEST_F(SigcondTest, ASingleBackgroundLineLosesItsBaseline) {
    constexpr synth::Panel kOne{24, 14, 1};
    // The frame runs at operating point 1, so the two lists are a line scanned at the same point
    // and one scanned elsewhere.
    for (const std::vector<uint16_t>& opPts : {std::vector<uint16_t>{1}, {2}}) {
        synth::FrameGenerator g(kOne, 3);
        g.set_baseline(kLevel, 3, -2, 0);
        // The fixture's generator and harness are built for two background lines, so this panel
        // needs its own pair, and the steps of start() are repeated by hand on it.
        synth::SigcondHarness h(kOne);
        h.config().envGov.programmable_bscan_freq = true;
        ASSERT_EQ(h.init(), 0);
        ASSERT_TRUE(h.step(g.frame()).drop_frame);
        h.set_op_points(1, opPts);
        std::vector<int16_t> f = g.frame();
        const uint32_t P = kOne.pixels();
        for (uint32_t c = 0; c < kOne.rx; ++c) f[P + c] = static_cast<int16_t>(f[P + c] + 5);
        h.step(f);
        // delta_at() reads the global sc_images, so it sees the frames of h although the fixture's
        // own harness was never started.
        for (uint32_t c = 0; c < kOne.rx; ++c) ASSERT_EQ(delta_at(P + c), 5) << opPts[0] << c;
    }
}

TEST_F(SigcondTest, DropFramesAfterIdleDropsTheFirstFrameOnTheNewBaseline) {
    sc.config().debounce.dropFramesAfterIdle = 1;
    start();
    // start() already consumed the dropped baseline frame; this is a further drop, owed to
    // dropFramesAfterIdle.
    EXPECT_TRUE(next().drop_frame);
    EXPECT_FALSE(next().drop_frame);
    // A new baseline begins with the lowest score at initialScore, so a smaller value shows it has
    // been scored.
    EXPECT_LT(touch_runtime.Baseline_Score_Min, sc.config().baselineProcess.initialScore);
}

TEST_F(SigcondTest, TheRectangleCheckFindsOneSolidRectangleUnlessSwitchedOff) {
    // Needed even though the image is made by hand: pixels() reads touch_runtime, which the
    // bring-up fills in.
    start();
    std::vector<int16_t> img(pixels(), 0);
    EXPECT_FALSE(ifRectangular(img.data(), false));
    for (uint32_t r = 5; r <= 10; ++r)
        for (uint32_t c = 1; c <= 13; ++c) img[r * kDemo.rx + c] = 500;
    EXPECT_TRUE(ifRectangular(img.data(), false));
    // Same image as the line before, so only the flag can turn the answer to false.
    EXPECT_FALSE(ifRectangular(img.data(), true));
    // One row is not a rectangle.
    for (uint32_t r = 6; r <= 10; ++r)
        for (uint32_t c = 1; c <= 13; ++c) img[r * kDemo.rx + c] = 0;
    EXPECT_FALSE(ifRectangular(img.data(), false));
}

}  // namespace
