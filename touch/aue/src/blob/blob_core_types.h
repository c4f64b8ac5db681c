// What the blob code uses of the engine core: its result values, the shared
// sensor geometry, the blob configuration block and the blob event records.
// Until the engine core lands these mirror its headers field for field; then
// this header becomes the includes of them.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef uint8_t AueRet;
enum {
    AUE_SUCCESS = 0,
    AUE_EFAIL = 1,
    AUE_EBADPARAM = 2,
    AUE_EINVALSTATE = 3,
    AUE_ENOSWRES = 4,
    AUE_EUNSUPPORTED = 5,
    AUE_EDEVUNSUPPORTED = 6,
    AUE_EINCOMPATIBLE = 7
};

typedef struct AueSharedParams {
    int numTxLine;
    int numRxLine;
    int numTxLineNoiseSensing;
    int numRxLineNoiseSensing;
    int numBackgroundScanLine;
    int numTxPixel;
    int numRxPixel;
    float pixelPitchTxUm;
    float pixelPitchRxUm;
    float sensorPitchTxUm;
    float sensorPitchRxUm;
    uint8_t sensorFlipX;
    uint8_t sensorFlipY;
    uint8_t coordSwapXY;
    int accelBufferSize;
} AueSharedParams;

typedef struct BlobDetectionParams {
    int16_t nNoiseLvl;
    uint8_t nMaxFingerNumber;
    uint8_t nMinValFactorPercentage;
    uint8_t nNumGreyLevelsLog2;
    float nFingerLengthWidthRatio;
    uint16_t nFingerAreaMM2;
    float nMinBlobLengthMM;
    float nMaxBlobWidthMM;
    float nProjBlobLength;
} BlobDetectionParams;

typedef struct BlobMotionParams {
    uint16_t moveThreshold;
    uint8_t debounceOnDown;
    uint8_t debounceOnLift;
    uint8_t maxSupportedBlobs;
} BlobMotionParams;

typedef struct BlobGestureParams {
    uint16_t longPressTimeMs;
    uint16_t shortPressTimeMs;
    uint16_t minSwipeVelocity;
    uint16_t minSwipeDistanceY;
    uint16_t minSwipeDistanceX;
    uint8_t angleTolerance;
} BlobGestureParams;

typedef struct BlobParams {
    BlobDetectionParams detectionParams;
    BlobMotionParams motionParams;
    BlobGestureParams gestureParams;
} BlobParams;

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

typedef int16_t BlobToolType;
enum {
    AUE_BLOB_TOOL_FINGER = 0,
    AUE_BLOB_TOOL_PARTIAL_FINGER = 1,
    AUE_BLOB_TOOL_PALM = 2,
    AUE_BLOB_TOOL_EAR = 3,
    AUE_BLOB_TOOL_THUMB = 4,
    AUE_BLOB_TOOL_TWO_FINGERS = 8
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

typedef struct BlobGestureEvent {
    int16_t gestureType;
    int16_t toolOrientation;
    BlobMotionEvent downEvent;
    BlobMotionEvent latestEvent;
    float distX;
    float distY;
    float rotation;
} BlobGestureEvent;

typedef struct BlobEvent {
    int16_t eventType;
    BlobMotionEvent motionEvent;
    BlobGestureEvent gestureEvent;
} BlobEvent;

static_assert(sizeof(BlobMotionEvent) == 9192, "BlobMotionEvent");
static_assert(sizeof(BlobEvent) == 27596, "BlobEvent");
