// The blob gesture classifier on the caller's clock: orientation at the
// down, press and long press by still time, swipe tests at the up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blob_gesture_classifier.h"
#include "dak/dak_hooks.h"
#include "named_cases.h"

namespace {

// Feeds hand-made motion records and explicit times straight into the classifier, so each
// threshold can be hit to the millisecond or pixel. Contact builds the record a touch would leave,
// params gives the limits, and each test walks through down, rest, optional move and up in that
// order, since the classifier carries state from one step to the next. Rejected swipes are told
// apart by their log message, so the log is cleared before a case counts its lines. Boxes are 20
// by 60 around their centre whatever the rotation, which is a separate field and does not turn the
// corners.
BlobBoundingBox box(float cx, float cy, float rotation) {
    BlobBoundingBox b{};
    b.upperLeft = {cx - 10, cy - 30};
    b.upperRight = {cx + 10, cy - 30};
    b.lowerRight = {cx + 10, cy + 30};
    b.lowerLeft = {cx - 10, cy + 30};
    b.rotation = rotation;
    return b;
}

// The motion record as the controller keeps it for one contact.
class Contact {
  public:
    // Clears the whole record, so no boxes of an earlier contact remain in the history. It must
    // come first: move and up both read earlier entries.
    void down(float x, float y, float rotation, uint32_t t) {
        e_ = {};
        e_.action = AUE_BLOB_ACTION_DOWN;
        e_.historySize = 1;
        e_.bBox[0] = box(x, y, rotation);
        e_.eventTime = t;
    }
    void move(float x, float y, uint32_t t) {
        e_.action = AUE_BLOB_ACTION_MOVE;
        // Appends to the history and keeps the angle of the down, so a case has one orientation
        // throughout.
        e_.bBox[e_.historySize++] = box(x, y, e_.bBox[0].rotation);
        e_.eventTime = t;
    }
    // Leaves boxes and eventTime as they were; time passes only through the value given to
    // BlobDetectGesture.
    void still() { e_.action = AUE_BLOB_ACTION_NONE; }
    void up(uint32_t t) {
        e_.action = AUE_BLOB_ACTION_UP;
        e_.eventTime = t;
        // The lift repeats the last box and so adds no travel: down, move, up leaves three
        // entries, the last two equal.
        e_.bBox[e_.historySize] = e_.bBox[e_.historySize - 1];
        ++e_.historySize;
    }
    const BlobMotionEvent* event() const { return &e_; }

  private:
    BlobMotionEvent e_{};
};

// Times must be exceeded, while distance, velocity and angle limits may be met exactly; the cases
// below sit on both sides of these edges.
BlobGestureInputParams params() {
    return {.longPressTimeMs = 800,
            .shortPressTimeMs = 200,
            .minSwipeVelocity = 300,
            .minSwipeDistanceY = 150,
            .minSwipeDistanceX = 100,
            .angleTolerance = 20};
}

class GestureClassifier : public ::testing::Test {
  protected:
    void SetUp() override {
        dak_hook_log_clear();
        p_ = params();
    }
    void TearDown() override { BlobGestureClassifierDeInit(c_); }
    // Kept apart from SetUp so that a test can change p_ before the classifier is created.
    void start() { c_ = BlobGestureClassifierInit(&p_); }
    BlobGestureInfo step(uint32_t t) { return BlobDetectGesture(c_, contact_.event(), t); }

    BlobGestureInputParams p_{};
    BlobGestureClassifierCtx* c_ = nullptr;
    Contact contact_;
};

struct OrientationCase {
    const char* name;
    float rotation;
    BlobToolOrientation orientation;
};
using named_cases::CaseName;
using named_cases::PrintTo;

class GestureOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(GestureOrientation, FixedAtTheDownFromTheBoxAngle) {
    BlobGestureInputParams p = params();
    BlobGestureClassifierCtx* c = BlobGestureClassifierInit(&p);
    Contact contact;
    contact.down(100, 100, GetParam().rotation, 0);
    BlobGestureInfo g = BlobDetectGesture(c, contact.event(), 0);
    EXPECT_EQ(g.gestureType, AUE_BLOB_GESTURE_NONE);
    EXPECT_EQ(g.toolOrientation, GetParam().orientation);
    contact.still();
    // A later step that is not a down must still report the orientation chosen at the down.
    EXPECT_EQ(BlobDetectGesture(c, contact.event(), 10).toolOrientation, GetParam().orientation);
    BlobGestureClassifierDeInit(c);
}

// With a tolerance of 20, 110 is exactly 20 from vertical and 20 exactly 20 from horizontal, and
// both still count. 165 is horizontal because angles wrap at 180, leaving 15. 45 is too far from
// either.
INSTANTIATE_TEST_SUITE_P(
    Tolerance20, GestureOrientation,
    ::testing::Values(OrientationCase{"deg75", 75, AUE_BLOB_ORIENTATION_VERTICAL},
                      OrientationCase{"deg110", 110, AUE_BLOB_ORIENTATION_VERTICAL},
                      OrientationCase{"deg15", 15, AUE_BLOB_ORIENTATION_HORIZONTAL},
                      OrientationCase{"deg165", 165, AUE_BLOB_ORIENTATION_HORIZONTAL},
                      OrientationCase{"deg20", 20, AUE_BLOB_ORIENTATION_HORIZONTAL},
                      OrientationCase{"deg45", 45, AUE_BLOB_ORIENTATION_OTHER}),
    CaseName<OrientationCase>);

TEST_F(GestureClassifier, PressThenLongPressOnceEach) {
    start();
    contact_.down(100, 100, 0, 1000);
    step(1000);
    contact_.still();
    EXPECT_EQ(step(1200).gestureType, AUE_BLOB_GESTURE_NONE);  // exactly the press time
    EXPECT_EQ(step(1201).gestureType, AUE_BLOB_GESTURE_PRESS);
    EXPECT_EQ(step(1300).gestureType, AUE_BLOB_GESTURE_NONE);
    // 800 ms after the down is not yet a long press; 801 ms is. The time counts from the down at
    // 1000, not from the press at 1201.
    EXPECT_EQ(step(1800).gestureType, AUE_BLOB_GESTURE_NONE);
    BlobGestureInfo g = step(1801);
    EXPECT_EQ(g.gestureType, AUE_BLOB_GESTURE_LONG_PRESS);
    EXPECT_EQ(g.toolOrientation, AUE_BLOB_ORIENTATION_HORIZONTAL);
    EXPECT_EQ(step(5000).gestureType, AUE_BLOB_GESTURE_NONE);
    // Still, then lifted in place: the swipe is armed but too slow.
    contact_.up(5000);
    EXPECT_EQ(step(5000).gestureType, AUE_BLOB_GESTURE_NONE);
    EXPECT_EQ(dak_hook_log_count("[AUE] : invalid swipe: too slow - velocity = 0.000000", 2), 1u);
}

TEST_F(GestureClassifier, MoveBeforeThePressTimeReportsNothing) {
    start();
    contact_.down(100, 100, 0, 0);
    step(0);
    contact_.move(100, 400, 100);
    step(100);
    contact_.still();
    // 300 ms have passed since the move, more than the press time, yet no press comes: once the
    // contact has moved early, resting later does not make up for it.
    EXPECT_EQ(step(400).gestureType, AUE_BLOB_GESTURE_NONE);
    EXPECT_EQ(step(2000).gestureType, AUE_BLOB_GESTURE_NONE);
    contact_.up(2100);
    EXPECT_EQ(step(2100).gestureType, AUE_BLOB_GESTURE_NONE);
    EXPECT_EQ(dak_hook_log_count("[AUE] : invalid swipe: no pause at start of swipe", 2), 1u);
}

// A contact pressed, then moved by (dx, dy) and lifted `ms` after its down.
struct SwipeCase {
    const char* name;
    float rotation;
    float dx, dy;
    uint32_t ms;
    uint16_t minVelocity;
    BlobGestureType type;
    const char* message;  // the rejection logged, or nullptr
};

// The swipe's travel is squared in single precision and its root taken in
// double: 19.999998 pixels in a second are 20 pixels per second.
TEST_F(GestureClassifier, TravelSquaredInSinglePrecision) {
    p_.minSwipeVelocity = 20;
    // The travel in x is below the usual minimum of 100 and would be rejected for its length
    // before this test could show anything about velocity.
    p_.minSwipeDistanceX = 0;
    start();
    // Boxes whose diagonal ends meet at the centre, so it is exact.
    auto at = [](float x, float y) {
        BlobBoundingBox b{};
        b.upperLeft = b.lowerRight = {x, y};
        b.rotation = 90.0f;
        return b;
    };
    BlobMotionEvent e{};
    e.action = AUE_BLOB_ACTION_DOWN;
    e.historySize = 1;
    e.bBox[0] = at(0.0f, 0.0f);
    BlobDetectGesture(c_, &e, 0);
    e.action = AUE_BLOB_ACTION_NONE;
    ASSERT_EQ(BlobDetectGesture(c_, &e, 201).gestureType, AUE_BLOB_GESTURE_PRESS);
    e.action = AUE_BLOB_ACTION_UP;
    e.historySize = 2;
    // Squared in single precision x gives 398.9999695 instead of 398.9999545. Adding 1 and taking
    // the root gives 19.9999992, whose nearest float is 20, just meeting the minimum. With double
    // squares the root is 19.9999989, whose nearest float is 19.999998, too slow.
    e.bBox[1] = at(0x1.3f9988p+4f, 1.0f);  // 19.974983
    e.eventTime = 1000;
    EXPECT_EQ(BlobDetectGesture(c_, &e, 1000).gestureType, AUE_BLOB_GESTURE_SWIPE);
    EXPECT_EQ(dak_hook_log_count("[AUE] : SWIPE: velocity = 20.000000", 2), 1u);
}

class Swipe : public ::testing::TestWithParam<SwipeCase> {};

TEST_P(Swipe, TestedAtTheUp) {
    const SwipeCase& tc = GetParam();
    dak_hook_log_clear();
    BlobGestureInputParams p = params();
    p.minSwipeVelocity = tc.minVelocity;
    BlobGestureClassifierCtx* c = BlobGestureClassifierInit(&p);
    Contact contact;
    contact.down(500, 500, tc.rotation, 0);
    BlobDetectGesture(c, contact.event(), 0);
    contact.still();
    // The rest until 201 ms arms the swipe, so tc.ms must be later than that.
    ASSERT_EQ(BlobDetectGesture(c, contact.event(), 201).gestureType, AUE_BLOB_GESTURE_PRESS);
    contact.move(500 + tc.dx, 500 + tc.dy, tc.ms);
    BlobDetectGesture(c, contact.event(), tc.ms);
    // Same time as the move, so velocity is the travel over tc.ms: 300 pixels in 2000 ms are 150
    // per second.
    contact.up(tc.ms);
    BlobGestureInfo g = BlobDetectGesture(c, contact.event(), tc.ms);
    EXPECT_EQ(g.gestureType, tc.type);
    EXPECT_EQ(g.rotation, 0.0f);
    if (tc.type == AUE_BLOB_GESTURE_SWIPE) {
        EXPECT_FLOAT_EQ(g.distX, tc.dx);
        EXPECT_FLOAT_EQ(g.distY, tc.dy);
        // The distances stay until the next down.
        contact.still();
        BlobGestureInfo later = BlobDetectGesture(c, contact.event(), tc.ms + 50);
        EXPECT_EQ(later.gestureType, AUE_BLOB_GESTURE_NONE);
        EXPECT_FLOAT_EQ(later.distX, tc.dx);
        // The new contact starts far from the old one, yet distX must be 0: travel is not measured
        // across contacts.
        contact.down(0, 0, tc.rotation, tc.ms + 100);
        EXPECT_EQ(BlobDetectGesture(c, contact.event(), tc.ms + 100).distX, 0.0f);
    } else {
        // A rejected swipe reports no distance even though the finger moved; the measured value
        // appears only in the log.
        EXPECT_EQ(g.distX, 0.0f);
        EXPECT_EQ(dak_hook_log_count(tc.message, 2), 1u) << tc.message;
    }
    BlobGestureClassifierDeInit(c);
}

// The too-short cases are fast enough, so length alone rejects them: 140 pixels in 400 ms are 350
// per second, 90 in 250 ms are 360. Exactly 100 in x is accepted. Signs do not matter for the
// limits, as -200 passes and -90 fails. Equal travel of 200 both ways counts as up or down, which
// suits the horizontal tool.
INSTANTIATE_TEST_SUITE_P(
    Travels, Swipe,
    ::testing::Values(
        SwipeCase{"horizontalToolSwipedDown", 0, 20, -300, 400, 300, AUE_BLOB_GESTURE_SWIPE,
                  nullptr},
        SwipeCase{"horizontalToolSwipedUp", 170, -20, 300, 400, 300, AUE_BLOB_GESTURE_SWIPE,
                  nullptr},
        SwipeCase{"verticalToolSwipedRight", 90, 200, 10, 400, 300, AUE_BLOB_GESTURE_SWIPE,
                  nullptr},
        SwipeCase{"verticalToolSwipedLeft", 80, -200, -10, 400, 300, AUE_BLOB_GESTURE_SWIPE,
                  nullptr},
        SwipeCase{"verticalToolAtTheShortestSwipe", 90, 100, 0, 250, 300, AUE_BLOB_GESTURE_SWIPE,
                  nullptr},
        SwipeCase{"equalTravelsCountAsUpOrDown", 0, 200, 200, 400, 300, AUE_BLOB_GESTURE_SWIPE,
                  nullptr},
        SwipeCase{
            "horizontalToolSwipedAlongItself", 0, 300, 20, 400, 300, AUE_BLOB_GESTURE_NONE,
            "[AUE] : invalid swipe: orientation is horizontal but swipe direction is not up/down"},
        SwipeCase{
            "verticalToolSwipedAlongItself", 90, 20, 300, 400, 300, AUE_BLOB_GESTURE_NONE,
            "[AUE] : invalid swipe: orientation is vertical but swipe direction is not left/right"},
        SwipeCase{
            "horizontalToolTooShort", 0, 0, 140, 400, 300, AUE_BLOB_GESTURE_NONE,
            "[AUE] : invalid swipe: min distance moved threshold not met: distY = 140.000000"},
        SwipeCase{
            "verticalToolTooShort", 90, -90, 0, 250, 300, AUE_BLOB_GESTURE_NONE,
            "[AUE] : invalid swipe: min distance moved threshold not met: distX = -90.000000"},
        SwipeCase{"tooSlow", 0, 0, 300, 2000, 300, AUE_BLOB_GESTURE_NONE,
                  "[AUE] : invalid swipe: too slow - velocity = 150.000000"},
        SwipeCase{"slantedToolNeverSwipes", 45, 0, 300, 400, 300, AUE_BLOB_GESTURE_NONE,
                  "[AUE] : invalid swipe: orientation must be vertical or horizontal"}),
    CaseName<SwipeCase>);

}  // namespace
