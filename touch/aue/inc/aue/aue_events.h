// Gesture event records as the host receives them: AueGetEvent copies them
// byte for byte, so layouts, padding included, are part of the host
// interface. Also the stroke symbol identifiers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AUE_STROKE_MAX_STROKES 15
#define AUE_STROKE_MAX_POINTS 360

// A 16-bit enumeration; stored zero-extended in 32-bit fields, so "no symbol"
// travels as 65535.
typedef uint16_t StrokeSymbolId;
enum {
    STROKE_SYMBOL_ID_INVALID = 0xFFFF,
    STROKE_SYMBOL_ID_DOUBLE_TAP = 257,
    STROKE_SYMBOL_ID_CIRCLE = 258,
    STROKE_SYMBOL_ID_CHEVRON_DOWN = 259,
    STROKE_SYMBOL_ID_CHEVRON_RIGHT = 260,
    STROKE_SYMBOL_ID_CHEVRON_LEFT = 261,
    STROKE_SYMBOL_ID_CHEVRON_UP = 262,
    STROKE_SYMBOL_ID_PAUSE = 263,
    STROKE_SYMBOL_ID_SWIPE_RIGHT = 264,
    STROKE_SYMBOL_ID_SWIPE_LEFT = 265,
    STROKE_SYMBOL_ID_SWIPE_UP = 266,
    STROKE_SYMBOL_ID_SWIPE_DOWN = 267,
    STROKE_SYMBOL_ID_M = 268,
    STROKE_SYMBOL_ID_W = 269,
    STROKE_SYMBOL_ID_C = 270,
    STROKE_SYMBOL_ID_E = 271,
    STROKE_SYMBOL_ID_V = 272,
    STROKE_SYMBOL_ID_S = 273,
    STROKE_SYMBOL_ID_Z = 274,
    // User-defined symbols 1 to 20: 513 to 532.
    STROKE_SYMBOL_ID_USER_DEFINED_1 = 513,
    STROKE_SYMBOL_ID_USER_DEFINED_2 = 514,
    STROKE_SYMBOL_ID_USER_DEFINED_3 = 515,
    STROKE_SYMBOL_ID_USER_DEFINED_4 = 516,
    STROKE_SYMBOL_ID_USER_DEFINED_5 = 517,
    STROKE_SYMBOL_ID_USER_DEFINED_6 = 518,
    STROKE_SYMBOL_ID_USER_DEFINED_7 = 519,
    STROKE_SYMBOL_ID_USER_DEFINED_8 = 520,
    STROKE_SYMBOL_ID_USER_DEFINED_9 = 521,
    STROKE_SYMBOL_ID_USER_DEFINED_10 = 522,
    STROKE_SYMBOL_ID_USER_DEFINED_11 = 523,
    STROKE_SYMBOL_ID_USER_DEFINED_12 = 524,
    STROKE_SYMBOL_ID_USER_DEFINED_13 = 525,
    STROKE_SYMBOL_ID_USER_DEFINED_14 = 526,
    STROKE_SYMBOL_ID_USER_DEFINED_15 = 527,
    STROKE_SYMBOL_ID_USER_DEFINED_16 = 528,
    STROKE_SYMBOL_ID_USER_DEFINED_17 = 529,
    STROKE_SYMBOL_ID_USER_DEFINED_18 = 530,
    STROKE_SYMBOL_ID_USER_DEFINED_19 = 531,
    STROKE_SYMBOL_ID_USER_DEFINED_20 = 532
};

typedef struct StrokeTouchPoint {
    int32_t x;
    int32_t y;
} StrokeTouchPoint;

typedef struct StrokesTouchTrajectory {
    int32_t nNumStrokes;
    int32_t aStrokeLen[AUE_STROKE_MAX_STROKES];
    StrokeTouchPoint aTouchPt[AUE_STROKE_MAX_POINTS];
} StrokesTouchTrajectory;

typedef struct StrokeEvent {
    int32_t nSymbolId;
    StrokesTouchTrajectory sTouchTrj;
} StrokeEvent;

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

typedef struct SensorFusionTouchPointOut {
    int32_t x;
    int32_t y;
} SensorFusionTouchPointOut;

typedef struct SensorFusionTouchInfoOut {
    bool hasTouch;
    int32_t nNumTouches;
    SensorFusionTouchPointOut sTouchPoint[2];
} SensorFusionTouchInfoOut;

typedef struct SensorFusionOutEvent {
    int16_t eventType;
    SensorFusionTouchInfoOut sTouchInfo;
} SensorFusionOutEvent;

#ifdef __cplusplus
}
#endif

// The host's view of the records.
static_assert(sizeof(StrokeTouchPoint) == 8, "StrokeTouchPoint");
static_assert(sizeof(StrokesTouchTrajectory) == 2944, "StrokesTouchTrajectory");
static_assert(offsetof(StrokesTouchTrajectory, aStrokeLen) == 4, "aStrokeLen");
static_assert(offsetof(StrokesTouchTrajectory, aTouchPt) == 64, "aTouchPt");
static_assert(sizeof(StrokeEvent) == 2948, "StrokeEvent");
static_assert(offsetof(StrokeEvent, sTouchTrj) == 4, "sTouchTrj");

static_assert(sizeof(BlobBoundingBox) == 36, "BlobBoundingBox");
static_assert(offsetof(BlobBoundingBox, upperRight) == 8, "upperRight");
static_assert(offsetof(BlobBoundingBox, lowerLeft) == 16, "lowerLeft");
static_assert(offsetof(BlobBoundingBox, lowerRight) == 24, "lowerRight");
static_assert(offsetof(BlobBoundingBox, rotation) == 32, "box rotation");
static_assert(sizeof(BlobMotionEvent) == 9192, "BlobMotionEvent");
static_assert(offsetof(BlobMotionEvent, tool) == 2, "tool");
static_assert(offsetof(BlobMotionEvent, action) == 4, "action");
static_assert(offsetof(BlobMotionEvent, historySize) == 6, "historySize");
static_assert(offsetof(BlobMotionEvent, bBox) == 8, "bBox");
static_assert(offsetof(BlobMotionEvent, eventTime) == 9188, "eventTime");
static_assert(sizeof(BlobGestureEvent) == 18400, "BlobGestureEvent");
static_assert(offsetof(BlobGestureEvent, toolOrientation) == 2, "toolOrientation");
static_assert(offsetof(BlobGestureEvent, downEvent) == 4, "downEvent");
static_assert(offsetof(BlobGestureEvent, latestEvent) == 9196, "latestEvent");
static_assert(offsetof(BlobGestureEvent, distX) == 18388, "distX");
static_assert(offsetof(BlobGestureEvent, distY) == 18392, "distY");
static_assert(offsetof(BlobGestureEvent, rotation) == 18396, "gesture rotation");
static_assert(sizeof(BlobEvent) == 27596, "BlobEvent");
static_assert(offsetof(BlobEvent, motionEvent) == 4, "motionEvent");
static_assert(offsetof(BlobEvent, gestureEvent) == 9196, "gestureEvent");

static_assert(sizeof(SensorFusionTouchInfoOut) == 24, "SensorFusionTouchInfoOut");
static_assert(offsetof(SensorFusionTouchInfoOut, nNumTouches) == 4, "nNumTouches");
static_assert(offsetof(SensorFusionTouchInfoOut, sTouchPoint) == 8, "sTouchPoint");
static_assert(sizeof(SensorFusionOutEvent) == 28, "SensorFusionOutEvent");
static_assert(offsetof(SensorFusionOutEvent, sTouchInfo) == 4, "sTouchInfo");
