// The blob controller on synthetic baselined frames and the virtual clock:
// the activity gate, the motion and gesture parts of the event, the panel
// orientation corrections and the contact history.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blob_controller.h"
#include "blob_frames.h"
#include "dak/dak_hooks.h"
#include "named_cases.h"
#include "rovo/rovo_hooks.h"

namespace {

using blob_frames::Blob;

constexpr uint16_t kW = 16, kH = 28;
constexpr uint64_t kTicksPerMs = 19200;

AueSharedParams geometry() {
    AueSharedParams sp{};
    sp.numTxLine = kH;
    sp.numRxLine = kW;
    sp.numTxPixel = 2400;
    sp.numRxPixel = 1080;
    sp.sensorPitchTxUm = 4000.0f;
    sp.sensorPitchRxUm = 4000.0f;
    return sp;
}

BlobParams blobParams() {
    return BlobParams{.detectionParams = {.nNoiseLvl = 50,
                                          .nMaxFingerNumber = 2,
                                          .nMinValFactorPercentage = 20,
                                          .nNumGreyLevelsLog2 = 3,
                                          .nFingerLengthWidthRatio = 2.0f,
                                          .nFingerAreaMM2 = 100,
                                          .nMinBlobLengthMM = 20.0f,
                                          .nMaxBlobWidthMM = 60.0f,
                                          .nProjBlobLength = 10.0f},
                      .motionParams = {.moveThreshold = 20,
                                       .debounceOnDown = 0,
                                       .debounceOnLift = 0,
                                       .maxSupportedBlobs = 2},
                      .gestureParams = {.longPressTimeMs = 800,
                                        .shortPressTimeMs = 200,
                                        .minSwipeVelocity = 300,
                                        .minSwipeDistanceY = 150,
                                        .minSwipeDistanceX = 100,
                                        .angleTolerance = 20}};
}

std::vector<int16_t> frameOf(const std::vector<Blob>& blobs) {
    return blob_frames::frameOf(blobs, kW, kH);
}

std::vector<int16_t> quiet(int16_t level = 0) {
    return std::vector<int16_t>(size_t{kW} * kH, level);
}

class BlobController : public ::testing::Test {
  protected:
    void SetUp() override {
        rovo_hook_clock_virtual(true, 1000 * kTicksPerMs);
        dak_hook_log_clear();
        event_ = std::make_unique<BlobEvent>();
    }
    void TearDown() override {
        Aue_Blob_Controller_Deinit(&ctrl_);
        rovo_hook_clock_virtual(false);
    }
    void start(const BlobParams& p = blobParams(), const AueSharedParams& sp = geometry()) {
        ASSERT_EQ(Aue_Blob_Controller_Init(&p, &sp, &ctrl_), AUE_SUCCESS);
    }
    // One frame `ms` after the previous one; the event's type.
    int16_t frame(const std::vector<int16_t>& f, uint32_t ms = 10) {
        rovo_hook_clock_advance(ms * kTicksPerMs);
        event_->eventType = 99;
        EXPECT_EQ(Aue_Blob_Controller_Proc(ctrl_, f.data(), event_.get()), AUE_SUCCESS);
        return event_->eventType;
    }
    const BlobMotionEvent& motion() const { return event_->motionEvent; }
    uint32_t nowMs() const { return static_cast<uint32_t>(DAK_perf_get_time_us() / 1000); }

    BlobCtrlCtxHandle ctrl_ = nullptr;
    std::unique_ptr<BlobEvent> event_;
};

TEST_F(BlobController, IdleFrameAtTheNoiseLevelDoesNothing) {
    start();
    EXPECT_EQ(frame(quiet(50)), AUE_BLOB_EVENT_NONE);
    EXPECT_EQ(frame(quiet()), AUE_BLOB_EVENT_NONE);
    EXPECT_EQ(dak_hook_log_count("[AUE] : blobDetectMotion"), 0u);
}

TEST_F(BlobController, DownMovesAndUpBuildTheContactHistory) {
    start();
    ASSERT_EQ(frame(frameOf({{5.0f, 13.0f, 90}})), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(motion().action, AUE_BLOB_ACTION_DOWN);
    EXPECT_EQ(motion().id, 1);
    EXPECT_EQ(motion().tool, AUE_BLOB_TOOL_FINGER);
    EXPECT_EQ(motion().historySize, 1);
    EXPECT_EQ(motion().eventTime, nowMs());
    EXPECT_NEAR(motion().bBox[0].rotation, 90.0f, 2.0f);
    for (int k = 1; k <= 2; ++k) {
        ASSERT_EQ(frame(frameOf({{5.0f + static_cast<float>(k), 13.0f, 90}})),
                  AUE_BLOB_EVENT_MOTION);
        EXPECT_EQ(motion().action, AUE_BLOB_ACTION_MOVE);
        EXPECT_EQ(motion().historySize, k + 1);
        EXPECT_GT(motion().bBox[k].upperLeft.x, motion().bBox[k - 1].upperLeft.x + 20);
    }
    ASSERT_EQ(frame(quiet()), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(motion().action, AUE_BLOB_ACTION_UP);
    EXPECT_EQ(motion().historySize, 4);
    EXPECT_EQ(memcmp(&motion().bBox[3], &motion().bBox[2], sizeof(BlobBoundingBox)), 0);
    EXPECT_EQ(event_->gestureEvent.downEvent.action, AUE_BLOB_ACTION_DOWN);
    EXPECT_EQ(event_->gestureEvent.downEvent.historySize, 1);
    EXPECT_EQ(event_->gestureEvent.latestEvent.action, AUE_BLOB_ACTION_UP);
    // The next contact is the next id.
    ASSERT_EQ(frame(frameOf({{5.0f, 13.0f, 90}})), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(motion().id, 2);
    EXPECT_EQ(motion().historySize, 1);
}

// Lift debounce against the activity gate: the fourth frame below the noise
// level after the last one above it makes the controller idle.
struct GateCase {
    const char* name;
    uint8_t debounceOnLift;
    int upAtQuietFrame;  // 0: never
};
using named_cases::CaseName;
using named_cases::PrintTo;

class BlobControllerGate : public BlobController, public ::testing::WithParamInterface<GateCase> {};

TEST_P(BlobControllerGate, LiftWithinFourQuietFrames) {
    BlobParams p = blobParams();
    p.motionParams.debounceOnLift = GetParam().debounceOnLift;
    start(p);
    ASSERT_EQ(frame(frameOf({{5.0f, 13.0f, 90}})), AUE_BLOB_EVENT_MOTION);
    int upAt = 0;
    for (int q = 1; q <= 6; ++q) {
        if (frame(quiet()) != AUE_BLOB_EVENT_NONE && motion().action == AUE_BLOB_ACTION_UP)
            upAt = q;
    }
    EXPECT_EQ(upAt, GetParam().upAtQuietFrame);
    // The classifiers saw four quiet frames, the fifth and sixth were skipped.
    EXPECT_EQ(dak_hook_log_count("[AUE] : blobDetectMotion: down"), 1u);
    if (GetParam().upAtQuietFrame == 0) {
        // The next contact continues the last one: a move, no down.
        EXPECT_EQ(frame(frameOf({{9.0f, 13.0f, 90}})), AUE_BLOB_EVENT_MOTION);
        EXPECT_EQ(motion().action, AUE_BLOB_ACTION_MOVE);
        EXPECT_EQ(motion().id, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Lifts, BlobControllerGate,
                         ::testing::Values(GateCase{"liftAtOnce", 0, 1},
                                           GateCase{"liftAfterThreeBridged", 3, 4},
                                           GateCase{"liftLaterThanTheGate", 4, 0}),
                         CaseName<GateCase>);

// A lift debounce of six outlasts four quiet frames; a frame above the
// noise level (without a finger: still missing) restarts their count, so
// the chain runs on to the up at the seventh missing frame.
TEST_F(BlobController, FrameAboveTheNoiseLevelRestartsTheQuietCount) {
    BlobParams p = blobParams();
    p.motionParams.debounceOnLift = 6;
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restarted" : "not restarted");
        start(p);
        dak_hook_log_clear();
        frame(frameOf({{5.0f, 13.0f, 90}}));
        for (int q = 0; q < 3; ++q) frame(quiet());
        frame(restart ? quiet(60) : quiet());
        for (int q = 0; q < 3; ++q) frame(quiet());
        EXPECT_EQ(motion().action, restart ? AUE_BLOB_ACTION_UP : AUE_BLOB_ACTION_DOWN);
        EXPECT_EQ(dak_hook_log_count("[AUE] : blobDetectMotion: up"), restart ? 1u : 0u);
        Aue_Blob_Controller_Deinit(&ctrl_);
    }
}

// What wakes the gate is a frame's largest value above the noise level,
// wherever it lies; a frame at the noise level neither wakes it nor counts
// towards idle. A lift debounce of six needs seven missing frames.
struct WakeCase {
    const char* name;
    int16_t level;   // the frame after three quiet ones
    bool firstOnly;  // only the frame's first value has it
    bool up;
};

class BlobControllerWake : public BlobController, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(BlobControllerWake, OnlyAValueAboveTheNoiseLevelWakes) {
    const WakeCase& tc = GetParam();
    BlobParams p = blobParams();
    p.motionParams.debounceOnLift = 6;
    start(p);
    frame(frameOf({{5.0f, 13.0f, 90}}));
    for (int q = 0; q < 3; ++q) frame(quiet());
    std::vector<int16_t> f = quiet(tc.firstOnly ? 0 : tc.level);
    f[0] = tc.level;
    frame(f);
    for (int q = 0; q < 3; ++q) frame(quiet());
    EXPECT_EQ(motion().action, tc.up ? AUE_BLOB_ACTION_UP : AUE_BLOB_ACTION_DOWN);
}

INSTANTIATE_TEST_SUITE_P(Frames, BlobControllerWake,
                         ::testing::Values(WakeCase{"atTheNoiseLevel", 50, false, false},
                                           WakeCase{"firstValueAbove", 51, true, true}),
                         CaseName<WakeCase>);

// Frames at the noise level are not lifts either: with a lift debounce of
// five, three quiet frames, two at the level and one quiet make the six
// missing frames of the up.
TEST_F(BlobController, FramesAtTheNoiseLevelAreNoLifts) {
    BlobParams p = blobParams();
    p.motionParams.debounceOnLift = 5;
    start(p);
    frame(frameOf({{5.0f, 13.0f, 90}}));
    for (int16_t level : {int16_t{0}, int16_t{0}, int16_t{0}, int16_t{50}, int16_t{50}}) {
        EXPECT_EQ(frame(quiet(level)), AUE_BLOB_EVENT_NONE);
    }
    EXPECT_EQ(frame(quiet()), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(motion().action, AUE_BLOB_ACTION_UP);
}

// The trace of an event: the motion lines with the newest box, the gesture
// lines only for a gesture.
TEST_F(BlobController, TraceOfTheEvent) {
    start();
    auto boxLine = [](const BlobBoundingBox& b) {
        char s[256];
        snprintf(s, sizeof(s), "[AUE] : bBox = (%f,%f),(%f,%f),(%f,%f),(%f,%f)",
                 static_cast<double>(b.upperLeft.x), static_cast<double>(b.upperLeft.y),
                 static_cast<double>(b.upperRight.x), static_cast<double>(b.upperRight.y),
                 static_cast<double>(b.lowerRight.x), static_cast<double>(b.lowerRight.y),
                 static_cast<double>(b.lowerLeft.x), static_cast<double>(b.lowerLeft.y));
        return std::string(s);
    };
    const std::vector<int16_t> f = frameOf({{5.0f, 13.0f, 90}});
    ASSERT_EQ(frame(f), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(frame(f, 150), AUE_BLOB_EVENT_NONE);
    ASSERT_EQ(frame(f, 100), AUE_BLOB_EVENT_GESTURE);
    EXPECT_EQ(dak_hook_log_count("[AUE] : gestureType = 3", 2), 1u);
    EXPECT_EQ(dak_hook_log_count("[AUE] : toolOrientation = 1", 2), 1u);
    EXPECT_EQ(dak_hook_log_count("[AUE] : historySize = ", 2), 1u);  // the down's
    ASSERT_EQ(frame(frameOf({{8.0f, 13.0f, 90}})), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(dak_hook_log_count("[AUE] : historySize = 2", 2), 1u);
    EXPECT_EQ(dak_hook_log_count(boxLine(motion().bBox[1]).c_str(), 2), 1u);
    EXPECT_EQ(dak_hook_log_count("[AUE] : gestureType = ", 2), 1u);
}

struct OrientationCase {
    const char* name;
    uint8_t flipX, flipY, swap;
};

class BlobControllerOrientation : public BlobController,
                                  public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(BlobControllerOrientation, BoxCorrectedForThePanel) {
    const OrientationCase& tc = GetParam();
    const std::vector<int16_t> f = frameOf({{6.0f, 10.0f, 30}});
    start();
    ASSERT_EQ(frame(f), AUE_BLOB_EVENT_MOTION);
    const BlobBoundingBox plain = motion().bBox[0];
    // Without corrections the box is the detector's.
    MFD_Output_sFingerInfo info{};
    MFD_out detected{};
    MFD_ProcessFrm(ctrl_->pBlobDetectionHdl, &info, &detected, f.data());
    EXPECT_EQ(plain.upperLeft.y, detected.bb.pts[0].nY);
    EXPECT_EQ(plain.upperRight.x, detected.bb.pts[1].nX);
    EXPECT_EQ(plain.lowerRight.y, detected.bb.pts[2].nY);
    EXPECT_EQ(plain.lowerLeft.x, detected.bb.pts[3].nX);
    EXPECT_EQ(plain.rotation, detected.bb.angle);
    Aue_Blob_Controller_Deinit(&ctrl_);
    AueSharedParams sp = geometry();
    sp.sensorFlipX = tc.flipX;
    sp.sensorFlipY = tc.flipY;
    sp.coordSwapXY = tc.swap;
    start(blobParams(), sp);
    ASSERT_EQ(frame(f), AUE_BLOB_EVENT_MOTION);
    const BlobBoundingBox& got = motion().bBox[0];
    auto expect = [&](const BlobCoord& in, const BlobCoord& out) {
        float x = tc.flipX ? 1079.0f - in.x : in.x;
        float y = tc.flipY ? 2399.0f - in.y : in.y;
        EXPECT_FLOAT_EQ(out.x, tc.swap ? y : x);
        EXPECT_FLOAT_EQ(out.y, tc.swap ? x : y);
    };
    expect(plain.upperLeft, got.upperLeft);
    expect(plain.upperRight, got.upperRight);
    expect(plain.lowerRight, got.lowerRight);
    expect(plain.lowerLeft, got.lowerLeft);
    float angle = plain.rotation;
    if (tc.flipX) angle = 180.0f - angle;
    if (tc.flipY) angle = 180.0f - angle;
    if (tc.swap) angle = angle >= 90.0f ? angle - 90.0f : angle + 90.0f;
    EXPECT_FLOAT_EQ(got.rotation, angle);
}

INSTANTIATE_TEST_SUITE_P(Panels, BlobControllerOrientation,
                         ::testing::Values(OrientationCase{"flipX", 1, 0, 0},
                                           OrientationCase{"flipY", 0, 1, 0},
                                           OrientationCase{"swapXY", 0, 0, 1},
                                           OrientationCase{"all", 1, 1, 1}),
                         CaseName<OrientationCase>);

TEST_F(BlobController, ToolByBlobCountAtTheDown) {
    BlobParams p = blobParams();
    p.detectionParams.nMaxFingerNumber = 3;
    p.motionParams.maxSupportedBlobs = 3;
    start(p);
    ASSERT_EQ(frame(frameOf({{4.0f, 13.0f, 90}, {11.0f, 13.0f, 90}})), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(motion().tool, AUE_BLOB_TOOL_TWO_FINGERS);
    EXPECT_EQ(frame(quiet()), AUE_BLOB_EVENT_MOTION);  // up
    // Three blobs at the down: no motion event, the id stays.
    dak_hook_log_clear();
    EXPECT_EQ(frame(frameOf({{2.0f, 13.0f, 90}, {7.5f, 13.0f, 90}, {13.0f, 13.0f, 90}})),
              AUE_BLOB_EVENT_NONE);
    EXPECT_EQ(
        dak_hook_log_count("[AUE] : generateBlobMotionEvent: error creating motion event!", 3), 1u);
    frame(frameOf({{2.0f, 13.0f, 90}, {7.5f, 13.0f, 90}, {13.0f, 13.0f, 90}}));
    EXPECT_EQ(motion().id, 1);
}

// A contact whose down made no motion event has no history: its up says so
// and carries the one box slot it has.
TEST_F(BlobController, UpWithoutADownIsReportedAsSuch) {
    BlobParams p = blobParams();
    p.detectionParams.nMaxFingerNumber = 3;
    p.motionParams.maxSupportedBlobs = 3;
    start(p);
    EXPECT_EQ(frame(frameOf({{2.0f, 13.0f, 90}, {7.5f, 13.0f, 90}, {13.0f, 13.0f, 90}})),
              AUE_BLOB_EVENT_NONE);
    ASSERT_EQ(frame(quiet()), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(motion().action, AUE_BLOB_ACTION_UP);
    EXPECT_EQ(motion().historySize, 1);
    EXPECT_EQ(dak_hook_log_count(
                  "[AUE] : generateBlobMotionEvent: history size is less than 2 after an up "
                  "event. something went wrong.",
                  3),
              1u);
}

TEST_F(BlobController, PressThenSwipeAcrossTheFinger) {
    start();
    const float x0 = 4.0f;
    ASSERT_EQ(frame(frameOf({{x0, 13.0f, 90}})), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(frame(frameOf({{x0, 13.0f, 90}}), 100), AUE_BLOB_EVENT_NONE);
    ASSERT_EQ(frame(frameOf({{x0, 13.0f, 90}}), 150), AUE_BLOB_EVENT_GESTURE);
    EXPECT_EQ(event_->gestureEvent.gestureType, AUE_BLOB_GESTURE_PRESS);
    EXPECT_EQ(event_->gestureEvent.toolOrientation, AUE_BLOB_ORIENTATION_VERTICAL);
    EXPECT_EQ(motion().action, AUE_BLOB_ACTION_NONE);
    // Across the finger, fast: 3 x 2.5 lines of 67 pixels in 60 ms.
    for (int k = 1; k <= 3; ++k)
        frame(frameOf({{x0 + 2.5f * static_cast<float>(k), 13.0f, 90}}), 20);
    ASSERT_EQ(frame(quiet(), 20), AUE_BLOB_EVENT_BOTH);
    EXPECT_EQ(motion().action, AUE_BLOB_ACTION_UP);
    EXPECT_EQ(event_->gestureEvent.gestureType, AUE_BLOB_GESTURE_SWIPE);
    EXPECT_NEAR(event_->gestureEvent.distX, 7.5f * 67.0f, 40.0f);
    EXPECT_NEAR(event_->gestureEvent.distY, 0.0f, 20.0f);
}

TEST_F(BlobController, LongContactHistorySaturatesAtTheLastSlot) {
    start();
    ASSERT_EQ(frame(frameOf({{4.0f, 13.0f, 90}})), AUE_BLOB_EVENT_MOTION);
    const std::vector<int16_t> left = frameOf({{4.0f, 13.0f, 90}});
    const std::vector<int16_t> right = frameOf({{10.0f, 13.0f, 90}});
    for (int k = 1; k <= 300; ++k) {
        ASSERT_EQ(frame(k % 2 ? right : left), AUE_BLOB_EVENT_MOTION) << k;
        ASSERT_EQ(motion().action, AUE_BLOB_ACTION_MOVE) << k;
        ASSERT_EQ(motion().historySize, k < 255 ? k + 1 : 255) << k;
    }
    // The last slot follows the newest box; the header is intact.
    const BlobBoundingBox newest = motion().bBox[254];
    EXPECT_LT(newest.upperLeft.x, motion().bBox[253].upperLeft.x);  // 300th move went left
    EXPECT_EQ(motion().id, 1);
    EXPECT_EQ(motion().tool, AUE_BLOB_TOOL_FINGER);
    ASSERT_EQ(frame(quiet()), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(motion().action, AUE_BLOB_ACTION_UP);
    EXPECT_EQ(motion().historySize, 255);
    EXPECT_EQ(memcmp(&motion().bBox[254], &newest, sizeof(BlobBoundingBox)), 0);
}

// The millisecond clock is 32 bits wide and wraps after 49.7 days of
// uptime; a finger held across the wrap is timed like any other.
TEST_F(BlobController, MillisecondClockWrapsOnThirtyTwoBits) {
    rovo_hook_clock_set(((uint64_t{1} << 32) - 100) * kTicksPerMs);
    start();
    const std::vector<int16_t> f = frameOf({{5.0f, 13.0f, 90}});
    ASSERT_EQ(frame(f), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(motion().eventTime, 0xFFFFFFFFu - 89u);
    EXPECT_EQ(frame(f, 100), AUE_BLOB_EVENT_NONE);  // 100 ms still, 10 past the wrap
    ASSERT_EQ(frame(f, 150), AUE_BLOB_EVENT_GESTURE);
    EXPECT_EQ(event_->gestureEvent.gestureType, AUE_BLOB_GESTURE_PRESS);
    ASSERT_EQ(frame(quiet()), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(motion().eventTime, 170u);
}

// New parameters move the controller's own activity gate at once; the
// detector and the classifiers keep the values they were created with.
TEST_F(BlobController, NewParametersMoveOnlyTheActivityGate) {
    start();
    const std::vector<int16_t> f = frameOf({{5.0f, 13.0f, 90}});
    BlobParams p = blobParams();
    p.detectionParams.nNoiseLvl = 2000;  // above the finger's peak
    p.motionParams.debounceOnDown = 5;
    p.motionParams.moveThreshold = 1000;
    ASSERT_EQ(Aue_Blob_Controller_SetParam(ctrl_, &p), AUE_SUCCESS);
    EXPECT_EQ(frame(f), AUE_BLOB_EVENT_NONE);
    EXPECT_EQ(dak_hook_log_count("[AUE] : blobDetectMotion"), 0u);
    p.detectionParams.nNoiseLvl = 50;
    ASSERT_EQ(Aue_Blob_Controller_SetParam(ctrl_, &p), AUE_SUCCESS);
    ASSERT_EQ(frame(f), AUE_BLOB_EVENT_MOTION);  // no wait for the down
    EXPECT_EQ(motion().action, AUE_BLOB_ACTION_DOWN);
    ASSERT_EQ(frame(frameOf({{7.0f, 13.0f, 90}})), AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(motion().action, AUE_BLOB_ACTION_MOVE);  // 2 lines, not 1000 pixels
}

TEST_F(BlobController, CreationRefusalsLeaveNothingBehind) {
    BlobParams p = blobParams();
    AueSharedParams sp = geometry();
    EXPECT_EQ(Aue_Blob_Controller_Init(nullptr, &sp, &ctrl_), AUE_EBADPARAM);
    EXPECT_EQ(dak_hook_log_count("[AUE] : Aue_Blob_Controller_Init: params are null", 3), 1u);
    sp.numRxLine = 0;
    EXPECT_EQ(Aue_Blob_Controller_Init(&p, &sp, &ctrl_), AUE_EFAIL);
    EXPECT_EQ(dak_hook_log_count(
                  "[AUE] : Aue_Blob_Controller_Init: Create blob detection context failed", 3),
              1u);
    EXPECT_EQ(ctrl_, nullptr);
    // A grey-level exponent beyond a byte's levels keeps none: no finger.
    p.detectionParams.nNumGreyLevelsLog2 = 40;
    start(p);
    EXPECT_EQ(frame(frameOf({{4.0f, 13.0f, 90}})), AUE_BLOB_EVENT_NONE);
}

}  // namespace
