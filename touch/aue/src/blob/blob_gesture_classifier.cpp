// Blob gestures: orientation fixed at the down, press and long press by
// still time, swipe tested at the up.
#include "blob_gesture_classifier.h"

#include <math.h>
#include <string.h>

#include "common/touch_log.h"
#include "osal/mm_memory.h"

// Sorts the motion events of a contact into press, long press and swipe with a few flags that each
// down sets afresh. A contact that stays still long enough reports a press, and that press is what
// permits a swipe at the up; a move before it rules out both. The tool's orientation is taken
// once, at the down, and decides which swipe directions count. The classifier expects a call per
// processed frame, including those without a new action, because still time is checked on these.
#define TOUCH_LOG_TAG "[AUE] : "

namespace {

// The midpoint of two opposite corners, which is the centre of a rectangle at any rotation and
// also after its axes were mirrored or swapped.
BlobCoord centre(const BlobBoundingBox& b) {
    return {(b.upperLeft.x + b.lowerRight.x) / 2.0f, (b.upperLeft.y + b.lowerRight.y) / 2.0f};
}

// The history slot of the newest box; an empty history reads its first.
const BlobBoundingBox& newestBox(const BlobMotionEvent& e) {
    return e.bBox[e.historySize == 0 ? 0 : e.historySize - 1];
}

// Angles are in degrees, and 0 and 180 mean the same lie. With a tolerance of 20, 75 is vertical,
// 10 and 165 are horizontal and 45 is other. Vertical is tested first and wins where a large
// tolerance makes the ranges overlap.
BlobToolOrientation orientationOf(float angle, uint8_t tolerance) {
    double a = angle;
    double tol = tolerance;
    if (fabs(a - 90.0) <= tol) return AUE_BLOB_ORIENTATION_VERTICAL;
    if (fabs(a) <= tol || fabs(a - 180.0) <= tol) return AUE_BLOB_ORIENTATION_HORIZONTAL;
    return AUE_BLOB_ORIENTATION_OTHER;
}

}  // namespace

struct BlobGestureClassifierCtx {
    BlobGestureInputParams params;
    // Set when a press is reported, cleared at the next down.
    bool validSwipe;
    bool validLongPress;
    bool validShortPress;
    BlobGestureInfo gestureInfo;
    // Start of the swipe's time span, which therefore includes the pause before the movement.
    uint32_t downTimeInMs;
};

BlobGestureClassifierCtx* BlobGestureClassifierInit(const BlobGestureInputParams* params) {
    auto* c = static_cast<BlobGestureClassifierCtx*>(MM_MALLOC(sizeof(BlobGestureClassifierCtx)));
    if (c == nullptr) {
        TLOG(TOUCH_LOG_ERR, "gestureClassifierInit: error allocating memory for context");
        return nullptr;
    }
    memset(c, 0, sizeof(*c));
    // Keeps its own copy, so later changes to the caller's block do not reach this classifier.
    c->params = *params;
    return c;
}

void BlobGestureClassifierDeInit(BlobGestureClassifierCtx* pHdl) {
    // Lets the controller release a classifier that was never created.
    if (pHdl == nullptr) return;
    memset(pHdl, 0, sizeof(*pHdl));
    MM_FREE(pHdl);
}

namespace {

// The swipe test at the up; NONE with the reason logged when it fails.
BlobGestureType swipeAtUp(BlobGestureClassifierCtx* c, const BlobMotionEvent& e, uint32_t now) {
    const BlobGestureInputParams& p = c->params;
    if (!c->validSwipe) {
        TLOG(TOUCH_LOG_MED, "invalid swipe: no pause at start of swipe");
        return AUE_BLOB_GESTURE_NONE;
    }
    // Slot 0 is the box of the down, so the distance runs from first touch to last box and ignores
    // any detour between them.
    BlobCoord c1 = centre(e.bBox[0]);
    BlobCoord c2 = centre(newestBox(e));
    float distX = c2.x - c1.x;
    float distY = c2.y - c1.y;
    // Squared in single precision, the root taken in double.
    float distMoved = static_cast<float>(sqrt(static_cast<double>(distX * distX + distY * distY)));
    uint32_t timePassed = now - c->downTimeInMs;
    // Distance per second averaged over the whole contact: 6 units in 200 ms give 30. Zero elapsed
    // time counts as velocity 0 and avoids the division.
    float velocity = timePassed == 0 ? 0.0f : distMoved / static_cast<float>(timePassed) * 1000.0f;
    BlobMoveDirection dir;
    // The larger component sets the direction; a tie goes to up or down.
    if (fabsf(distX) > fabsf(distY)) {
        dir = distX > 0.0f ? BLOB_DIRECTION_RIGHT : BLOB_DIRECTION_LEFT;
    } else {
        dir = distY > 0.0f ? BLOB_DIRECTION_UP : BLOB_DIRECTION_DOWN;
    }
    if (velocity < static_cast<float>(p.minSwipeVelocity)) {
        TLOG(TOUCH_LOG_MED, "invalid swipe: too slow - velocity = %f",
             static_cast<double>(velocity));
        return AUE_BLOB_GESTURE_NONE;
    }
    // A swipe must run across the tool: up or down for a horizontal one, left or right for a
    // vertical one.
    switch (c->gestureInfo.toolOrientation) {
        case AUE_BLOB_ORIENTATION_HORIZONTAL:
            if (dir != BLOB_DIRECTION_UP && dir != BLOB_DIRECTION_DOWN) {
                TLOG(TOUCH_LOG_MED,
                     "invalid swipe: orientation is horizontal but swipe direction is not up/down");
                return AUE_BLOB_GESTURE_NONE;
            }
            // Only the component along the swipe counts. Written as a negated >= so that a NaN
            // distance is rejected too.
            if (!(fabsf(distY) >= static_cast<float>(p.minSwipeDistanceY))) {
                TLOG(TOUCH_LOG_MED,
                     "invalid swipe: min distance moved threshold not met: distY = %f",
                     static_cast<double>(distY));
                return AUE_BLOB_GESTURE_NONE;
            }
            break;
        case AUE_BLOB_ORIENTATION_VERTICAL:
            if (dir != BLOB_DIRECTION_LEFT && dir != BLOB_DIRECTION_RIGHT) {
                TLOG(
                    TOUCH_LOG_MED,
                    "invalid swipe: orientation is vertical but swipe direction is not left/right");
                return AUE_BLOB_GESTURE_NONE;
            }
            if (!(fabsf(distX) >= static_cast<float>(p.minSwipeDistanceX))) {
                TLOG(TOUCH_LOG_MED,
                     "invalid swipe: min distance moved threshold not met: distX = %f",
                     static_cast<double>(distX));
                return AUE_BLOB_GESTURE_NONE;
            }
            break;
        default:
            TLOG(TOUCH_LOG_MED, "invalid swipe: orientation must be vertical or horizontal");
            return AUE_BLOB_GESTURE_NONE;
    }
    // Stored only after every test has passed; a rejected swipe leaves the zeros set at the down.
    c->gestureInfo.distX = distX;
    c->gestureInfo.distY = distY;
    c->gestureInfo.rotation = 0.0f;
    TLOG(TOUCH_LOG_MED, "SWIPE: velocity = %f, distX = %f, distY = %f",
         static_cast<double>(velocity), static_cast<double>(distX), static_cast<double>(distY));
    return AUE_BLOB_GESTURE_SWIPE;
}

}  // namespace

// The returned record keeps the orientation from the down, while its type is cleared on each call,
// so a gesture is reported once.
BlobGestureInfo BlobDetectGesture(BlobGestureClassifierCtx* c, const BlobMotionEvent* motionEvent,
                                  uint32_t currentTime) {
    const BlobGestureInputParams& p = c->params;
    c->gestureInfo.gestureType = AUE_BLOB_GESTURE_NONE;
    switch (motionEvent->action) {
        case AUE_BLOB_ACTION_DOWN:
            c->validSwipe = false;
            c->gestureInfo = {.gestureType = AUE_BLOB_GESTURE_NONE,
                              .toolOrientation =
                                  orientationOf(newestBox(*motionEvent).rotation, p.angleTolerance),
                              .distX = 0.0f,
                              .distY = 0.0f,
                              .rotation = 0.0f};
            c->downTimeInMs = currentTime;
            c->validLongPress = true;
            c->validShortPress = true;
            break;
        case AUE_BLOB_ACTION_MOVE:
            c->validLongPress = false;
            c->validShortPress = false;
            break;
        case AUE_BLOB_ACTION_NONE: {
            // The unsigned difference holds across a timer wrap: an event at 4294967290 seen at
            // time 50 gives 56 ms.
            uint32_t still = currentTime - motionEvent->eventTime;
            // With a limit of 100, a still time of 100 gives nothing and 101 gives the press.
            // Clearing the flag stops a repeat on the next frame, and the long press waits for a
            // later call.
            if (c->validShortPress && still > p.shortPressTimeMs) {
                c->validShortPress = false;
                c->validSwipe = true;
                c->gestureInfo.gestureType = AUE_BLOB_GESTURE_PRESS;
            } else if (c->validLongPress && still > p.longPressTimeMs) {
                c->gestureInfo.gestureType = AUE_BLOB_GESTURE_LONG_PRESS;
                c->validLongPress = false;
            }
            break;
        }
        case AUE_BLOB_ACTION_UP:
            c->validLongPress = false;
            c->gestureInfo.gestureType = swipeAtUp(c, *motionEvent, currentTime);
            break;
        default:
            break;
    }
    return c->gestureInfo;
}
