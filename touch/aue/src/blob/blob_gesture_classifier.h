// Press, long press and swipe of one contact, from its motion record, on
// the caller's millisecond clock.
#pragma once

#include <stdint.h>

#include "blob_core_types.h"

typedef struct BlobGestureInputParams {
    uint16_t longPressTimeMs;
    uint16_t shortPressTimeMs;
    uint16_t minSwipeVelocity;   // display pixels per second
    uint16_t minSwipeDistanceY;  // display pixels
    uint16_t minSwipeDistanceX;  // display pixels
    uint8_t angleTolerance;      // degrees
} BlobGestureInputParams;

typedef struct BlobGestureInfo {
    BlobGestureType gestureType;
    BlobToolOrientation toolOrientation;
    float distX;
    float distY;
    float rotation;
} BlobGestureInfo;

typedef uint8_t BlobMoveDirection;
enum {
    BLOB_DIRECTION_NONE = 0,
    BLOB_DIRECTION_UP = 1,
    BLOB_DIRECTION_DOWN = 2,
    BLOB_DIRECTION_LEFT = 3,
    BLOB_DIRECTION_RIGHT = 4
};

struct BlobGestureClassifierCtx;

BlobGestureClassifierCtx* BlobGestureClassifierInit(const BlobGestureInputParams* params);
void BlobGestureClassifierDeInit(BlobGestureClassifierCtx* pHdl);
BlobGestureInfo BlobDetectGesture(BlobGestureClassifierCtx* pClassifierHdl,
                                  const BlobMotionEvent* motionEvent, uint32_t currentTime);
