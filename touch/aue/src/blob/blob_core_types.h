// The engine's blob event records, as the blob code reads and writes them.
// Until the engine core lands these mirror its event header field for field;
// then this header becomes one include of it.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef int16_t BlobEventType;
enum {
    AUE_BLOB_EVENT_NONE = 0,
    AUE_BLOB_EVENT_GESTURE = 1,
    AUE_BLOB_EVENT_MOTION = 2,
    AUE_BLOB_EVENT_BOTH = 3
};

typedef int16_t BlobAction;
enum {
    AUE_BLOB_ACTION_DOWN = 0,
    AUE_BLOB_ACTION_MOVE = 1,
    AUE_BLOB_ACTION_UP = 2,
    AUE_BLOB_ACTION_NONE = 3
};

typedef int16_t BlobGestureType;
enum {
    AUE_BLOB_GESTURE_SWIPE = 0,
    AUE_BLOB_GESTURE_ROTATE = 1,
    AUE_BLOB_GESTURE_LONG_PRESS = 2,
    AUE_BLOB_GESTURE_PRESS = 3,
    AUE_BLOB_MAX_GESTURES = 4,
    AUE_BLOB_GESTURE_NONE = 5
};

typedef int16_t BlobToolOrientation;
enum {
    AUE_BLOB_ORIENTATION_HORIZONTAL = 0,
    AUE_BLOB_ORIENTATION_VERTICAL = 1,
    AUE_BLOB_ORIENTATION_OTHER = 2
};

#define AUE_BLOB_HISTORY_SIZE 255

typedef struct BlobCoord {
    float x;
    float y;
} BlobCoord;

typedef struct BlobBoundingBox {
    BlobCoord upperLeft;
    BlobCoord upperRight;
    BlobCoord lowerLeft;
    BlobCoord lowerRight;
    float rotation;
} BlobBoundingBox;

typedef struct BlobMotionEvent {
    uint8_t id;
    int16_t tool;
    int16_t action;
    uint8_t historySize;
    BlobBoundingBox bBox[AUE_BLOB_HISTORY_SIZE];
    uint32_t eventTime;
} BlobMotionEvent;

static_assert(sizeof(BlobMotionEvent) == 9192, "BlobMotionEvent");
