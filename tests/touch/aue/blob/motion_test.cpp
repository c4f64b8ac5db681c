// The blob motion classifier: debounce on down and lift, bridging of
// missing frames, and the down / move / up decisions, frame by frame.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "blob_motion_classifier.h"
#include "named_cases.h"

namespace {

// A box of 20 x 40 pixels centred on (x, y).
MFD_out frame(uint8_t count, float x, float y = 100.0f) {
    MFD_out o{};
    o.nFingers = count;
    if (count == 0) return o;
    o.bb.angle = 90.0f;
    o.bb.pts[0] = {x - 10, y - 20};
    o.bb.pts[1] = {x + 10, y - 20};
    o.bb.pts[2] = {x + 10, y + 20};
    o.bb.pts[3] = {x - 10, y + 20};
    return o;
}

float centreX(const MFD_boundingBox& b) {
    return (b.pts[0].nX + b.pts[1].nX + b.pts[2].nX + b.pts[3].nX) * 0.25f;
}

// One call: blob count (0: missing), box centre x, time in ms.
struct Step {
    uint8_t count;
    float x;
    uint32_t t;
};

struct DebounceCase {
    const char* name;
    BlobMotionInputParams params;
    std::vector<Step> steps;
    std::string actions;  // D down, M move, U up, . nothing, one per step
};
using named_cases::CaseName;
using named_cases::PrintTo;

char letter(BlobAction a) {
    switch (a) {
        case AUE_BLOB_ACTION_DOWN:
            return 'D';
        case AUE_BLOB_ACTION_MOVE:
            return 'M';
        case AUE_BLOB_ACTION_UP:
            return 'U';
        default:
            return '.';
    }
}

class MotionDebounce : public ::testing::TestWithParam<DebounceCase> {};

TEST_P(MotionDebounce, ActionsFrameByFrame) {
    const DebounceCase& tc = GetParam();
    BlobMotionClassifierCtx* c = BlobMotionClassifierInit(&tc.params);
    ASSERT_NE(c, nullptr);
    std::string got;
    for (const Step& s : tc.steps) {
        MFD_out o = frame(s.count, s.x);
        BlobMotionInfo info = BlobDetectMotion(c, &o, s.t);
        got += letter(info.action);
        if (info.action == AUE_BLOB_ACTION_NONE) {
            EXPECT_EQ(info.numFingers, 0);
            EXPECT_EQ(info.bBox.pts[2].nX, 0.0f);
        }
    }
    EXPECT_EQ(got, tc.actions);
    BlobMotionClassifierDeInit(c);
}

// params: moveThreshold, debounceOnDown, debounceOnLift, maxSupportedBlobs
INSTANTIATE_TEST_SUITE_P(
    Sequences, MotionDebounce,
    ::testing::Values(
        DebounceCase{"downAtOnce", {5, 0, 0, 2}, {{1, 0, 0}, {1, 0, 10}, {0, 0, 20}}, "D.U"},
        DebounceCase{
            "downOnTheThirdValidFrame", {5, 2, 0, 2}, {{1, 0, 0}, {1, 0, 10}, {1, 0, 20}}, "..D"},
        DebounceCase{"missingFrameRestartsTheDownWait",
                     {5, 2, 0, 2},
                     {{1, 0, 0}, {1, 0, 10}, {0, 0, 20}, {1, 0, 30}, {1, 0, 40}, {1, 0, 50}},
                     ".....D"},
        DebounceCase{"twoMissingFramesBridgedThirdIsUp",
                     {5, 0, 2, 2},
                     {{1, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}},
                     "D..U"},
        DebounceCase{
            "validFrameEndsTheBridge",
            {5, 0, 2, 2},
            {{1, 0, 0}, {0, 0, 10}, {0, 0, 20}, {1, 0, 30}, {0, 0, 40}, {0, 0, 50}, {0, 0, 60}},
            "D.....U"},
        DebounceCase{"moreBlobsThanSupportedIsMissing",
                     {5, 0, 0, 1},
                     {{2, 0, 0}, {1, 0, 10}, {2, 0, 20}},
                     ".DU"},
        DebounceCase{"noBlobCountIsSupported", {5, 0, 0, 0}, {{1, 0, 0}, {1, 0, 10}}, ".."},
        DebounceCase{"moveAtTheThreshold",
                     {5, 0, 0, 3},
                     {{1, 0, 0}, {1, 4, 10}, {1, 5, 20}, {1, 9, 30}, {1, 10, 40}},
                     "D.M.M"},
        DebounceCase{"thresholdZeroMovesEveryFrame",
                     {0, 0, 0, 3},
                     {{1, 0, 0}, {1, 0, 10}, {1, 0, 20}},
                     "DMM"}),
    CaseName<DebounceCase>);

TEST(MotionBridging, MissingFramesExtrapolateTheLastVelocity) {
    BlobMotionInputParams p{
        .moveThreshold = 5, .debounceOnDown = 0, .debounceOnLift = 2, .maxSupportedBlobs = 2};
    BlobMotionClassifierCtx* c = BlobMotionClassifierInit(&p);
    MFD_out o = frame(2, 0);
    EXPECT_EQ(BlobDetectMotion(c, &o, 0).action, AUE_BLOB_ACTION_DOWN);
    o = frame(2, 10);  // 1 pixel per ms since the down
    EXPECT_EQ(BlobDetectMotion(c, &o, 10).action, AUE_BLOB_ACTION_MOVE);
    // Bridged: the box moves on with the velocity for the time since the
    // last report, and the blob count of the last frame is kept.
    o = frame(0, 0);
    BlobMotionInfo info = BlobDetectMotion(c, &o, 20);
    EXPECT_EQ(info.action, AUE_BLOB_ACTION_MOVE);
    EXPECT_EQ(info.numFingers, 2);
    EXPECT_EQ(o.nFingers, 2);
    EXPECT_FLOAT_EQ(centreX(o.bb), 20.0f);
    EXPECT_FLOAT_EQ(o.bb.angle, 90.0f);
    // The next bridged box extrapolates again from the bridged one.
    o = frame(0, 0);
    info = BlobDetectMotion(c, &o, 30);
    EXPECT_EQ(info.action, AUE_BLOB_ACTION_MOVE);
    EXPECT_FLOAT_EQ(centreX(o.bb), 30.0f);
    o = frame(0, 0);
    EXPECT_EQ(BlobDetectMotion(c, &o, 40).action, AUE_BLOB_ACTION_UP);
    BlobMotionClassifierDeInit(c);
    BlobMotionClassifierDeInit(nullptr);
}

TEST(MotionBridging, FrameInTheMillisecondOfTheLastReportKeepsBoxesFinite) {
    BlobMotionInputParams p{
        .moveThreshold = 50, .debounceOnDown = 0, .debounceOnLift = 2, .maxSupportedBlobs = 2};
    BlobMotionClassifierCtx* c = BlobMotionClassifierInit(&p);
    MFD_out o = frame(1, 0);
    EXPECT_EQ(BlobDetectMotion(c, &o, 100).action, AUE_BLOB_ACTION_DOWN);
    o = frame(1, 10);  // same millisecond as the down: no time to divide by
    EXPECT_EQ(BlobDetectMotion(c, &o, 100).action, AUE_BLOB_ACTION_NONE);
    o = frame(0, 0);
    BlobDetectMotion(c, &o, 105);
    for (const MFD_sPos& pt : o.bb.pts) {
        EXPECT_TRUE(isfinite(pt.nX) && isfinite(pt.nY));
    }
    EXPECT_FLOAT_EQ(centreX(o.bb), 10.0f);
    BlobMotionClassifierDeInit(c);
}

// A box of 20 x 40 pixels centred on (x, y).
MFD_out at(float x, float y) {
    return frame(1, x, y);
}

float centreY(const MFD_boundingBox& b) {
    return (b.pts[0].nY + b.pts[1].nY + b.pts[2].nY + b.pts[3].nY) * 0.25f;
}

// Moves are measured on both axes, and bridging extrapolates both, from
// where the contact went down.
TEST(MotionBridging, BothAxesFromTheDown) {
    BlobMotionInputParams p{
        .moveThreshold = 5, .debounceOnDown = 0, .debounceOnLift = 1, .maxSupportedBlobs = 1};
    BlobMotionClassifierCtx* c = BlobMotionClassifierInit(&p);
    MFD_out o = at(100, 200);
    EXPECT_EQ(BlobDetectMotion(c, &o, 0).action, AUE_BLOB_ACTION_DOWN);
    o = at(100, 204);
    EXPECT_EQ(BlobDetectMotion(c, &o, 5).action, AUE_BLOB_ACTION_NONE);
    o = at(103, 204);  // 5 pixels from the down
    EXPECT_EQ(BlobDetectMotion(c, &o, 10).action, AUE_BLOB_ACTION_MOVE);
    // 3 and 4 pixels in 10 ms; the bridged frame 10 ms later goes as far.
    o = MFD_out{};
    EXPECT_EQ(BlobDetectMotion(c, &o, 20).action, AUE_BLOB_ACTION_MOVE);
    EXPECT_FLOAT_EQ(centreX(o.bb), 106.0f);
    EXPECT_FLOAT_EQ(centreY(o.bb), 208.0f);
    BlobMotionClassifierDeInit(c);
}

// The centre's travel is squared in single precision and its root taken in
// double: a travel of exactly 19.999998 pixels squares to 400 and reaches a
// threshold of 20.
TEST(MotionDistance, TravelSquaredInSinglePrecision) {
    BlobMotionInputParams p{
        .moveThreshold = 20, .debounceOnDown = 0, .debounceOnLift = 0, .maxSupportedBlobs = 1};
    BlobMotionClassifierCtx* c = BlobMotionClassifierInit(&p);
    MFD_out o{};
    o.nFingers = 1;  // a box shrunk to the point (0, 0)
    ASSERT_EQ(BlobDetectMotion(c, &o, 0).action, AUE_BLOB_ACTION_DOWN);
    // Two corners at twice the centre, two at 0: the mean is exact.
    const float dx = 0x1.3f9988p+4f;  // 19.974983
    o.bb.pts[0] = o.bb.pts[1] = {2.0f * dx, 2.0f};
    BlobMotionInfo info = BlobDetectMotion(c, &o, 10);
    EXPECT_EQ(info.action, AUE_BLOB_ACTION_MOVE);
    BlobMotionClassifierDeInit(c);
}

}  // namespace
