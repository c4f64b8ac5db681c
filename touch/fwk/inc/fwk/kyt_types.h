// Framework result codes, states and the records handed to the host and to
// the frame-data client.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Fixes the layouts that the framework, its host API and the frame-data client pass to one
// another; there is no logic here. Status and state types are one byte wide, with their values in
// separate plain enums. Touch results nest from point to frame to output to info, and that block
// sits both in the event queued for the host and in the record for the client's callback. Some
// records hold pointers, so copying them copies addresses and not the buffers behind them.
typedef uint8_t kytStatus;
enum {
    KYT_S_SUCCESS = 0,
    KYT_S_EFAIL = 1,
    KYT_S_EBADPARAM = 2,
    KYT_S_EINVALSTATE = 3,
    KYT_S_ENOSWRES = 4,
    KYT_S_EUNSUPPORTED = 5,
    KYT_S_EDEVUNSUPPORTED = 6,
    KYT_S_EINCOMPATIBLE = 7,
    KYT_S_ENORESPONSE = 8,
    KYT_S_EAGAIN = 9
};

// Kyt_Open sets OPENED, which Kyt_Init and Kyt_Close require. Kyt_DeInit accepts INIT or STOPPED
// and goes back to OPENED, and Kyt_Close sets NONE before it releases anything.
typedef uint8_t StateType;
enum {
    STATE_NONE = 0,
    STATE_OPENED = 1,
    STATE_INIT = 2,
    STATE_STARTED = 3,
    STATE_STOPPED = 4,
    STATE_FREQUENCY_SCAN = 5,
    STATE_ERROR = 6
};

typedef uint8_t SubStateType;
enum {
    SUB_STATE_NONE = 0,
    SUB_STATE_ACTIVE_IDLE = 1,
    SUB_STATE_ACTIVE = 2,
    SUB_STATE_GESTURE_IDLE = 3,
    SUB_STATE_GESTURE = 4,
    SUB_STATE_NOISE_MITIGATION = 5,
    SUB_STATE_AFE_TEST = 6
};

typedef uint8_t boolean;

// Also the loop bound of KytAlgo_CopyTouchOutput over the library's frames, so that array must
// hold at least this many.
#define KYT_MAX_TOUCH_FRAMES 5
#define KYT_MAX_TOUCHES 10

typedef struct kytTouchOutputPoint {
    int id;
    int x;
    int y;
    int bStylus;
    int major;
    int minor;
    int orientation;
    int hasOrientation;
    int area;
} kytTouchOutputPoint;

typedef struct kytTouchOutputFrame {
    boolean isDropFrame;
    boolean hasTouch;
    int numTouch;
    kytTouchOutputPoint pt[KYT_MAX_TOUCHES];
    uint8_t buttonStatus;
} kytTouchOutputFrame;

typedef struct kytTouchOutput {
    // May be -1: KytAlgo_ProcessFrame sets that when the library's count is beyond the library's
    // own limit.
    int numFrame;
    kytTouchOutputFrame frame[KYT_MAX_TOUCH_FRAMES];
} kytTouchOutput;

typedef struct kytTouchInfo {
    uint32_t frameID;
    kytTouchOutput sTouchOutput;
} kytTouchInfo;

typedef struct kytLogInfo {
    uint64_t pBufMem;
    int pBufMemLen;
} kytLogInfo;

typedef struct kytSensorData {
    int16_t ROI[144];
    int16_t accelBuffer[128];
} kytSensorData;

// The touch event queue is created with elements of this size. The sensor arrays alone add 544
// bytes (144 and 128 samples of two bytes) to every element, present or not.
typedef struct kytEvent {
    boolean sLogInfoPresent;
    kytLogInfo sLogEventInfo;
    kytTouchInfo sTouchEvent;
    boolean sSensorDataPresent;
    kytSensorData sSensorData;
} kytEvent;

#define KYT_STOP_EVENT_FRAME_ID 0xFFFFFFFFu

typedef struct kytNoiseInfo {
    bool bAfeFreqShift;
    char nChargerNoiseType;
    char nConfidenceOnEstimation;
    char bConfidenceOnNsr;
    char bHasTouch;
    float nNoiseToSignalRatio;
} kytNoiseInfo;

typedef struct kytRawFrame {
    uint16_t* pFrameStart;
    uint16_t nFrameSize;
} kytRawFrame;

typedef struct kytBaselinedFrame {
    int16_t* pFrameStart;
    uint16_t nFrameSize;
} kytBaselinedFrame;

typedef struct kytFrameDataEvent {
    uint8_t nTTWDebugMask;
    uint16_t nFrameDataBitMap;
    kytTouchInfo sTouchInfo;
    kytNoiseInfo sNoiseInfo;
    kytRawFrame sRawFrame;
    kytBaselinedFrame sBaselinedFrame;
    uint16_t* CoOrdinates;
    uint16_t* StrokeLength;
    uint16_t NoOfStroke;
    uint32_t TTWerr;
} kytFrameDataEvent;

// Kinds of data for the frame-data client (AUEDataType).
#define AUE_DATA_ACTIVE_FRAME 31
// The kinds from here on are single bits; 31 fills the five bits below them, so 31 & 32 is 0.
#define AUE_DATA_DOUBLE_TAP 32
#define AUE_DATA_GESTURE_STROKES 64
#define AUE_DATA_GESTURE_ERROR 128

#define KYT_AUE_COORD_WORDS 600
#define KYT_AUE_STROKE_LENGTHS 15

typedef struct KytAUEInfo {
    // Kyt_SetTTW keeps the low 16 bits of its mask here through an atomic store, because readers
    // do not take the state lock.
    uint16_t TTWmask;
    uint16_t CoOrdinates[KYT_AUE_COORD_WORDS];
    uint16_t StrokeLength[KYT_AUE_STROKE_LENGTHS];
    uint16_t NoOfStrokes;
    uint16_t AUEDataType;
    // Kyt_ComponentInit clears the fields above but not this one or those below; they start at
    // zero from the memset in Kyt_Open.
    uint32_t TTWerr;
    uint32_t MCUTTWerr;
    bool anyMultiStrokeGests;
} KytAUEInfo;

// The record comes by value, so changes to its plain fields stay with the callee, while its
// pointers still lead to shared memory.
typedef kytStatus (*KytFrameDataCbFuncPtr)(kytFrameDataEvent event, void* pUserData);

// Parameter records of the API.
typedef struct kytOpenParams {
    uint16_t nMajorVer;
    uint16_t nMinorVer;
} kytOpenParams;

typedef struct kytInitParams {
    int nDummy;
} kytInitParams;

typedef struct kytSetParams {
    uint8_t* pConfigPkt;
    int nConfigPktSize;
} kytSetParams;

// Host values: fixed 32-bit enumerations, so any value read is well defined.
typedef enum kytInputEventID : int32_t {
    KYT_NOEVENT = 0,
    KYT_EVENT_USB = 1,
    KYT_EVENT_HDMI = 2,
    KYT_EVENT_BATTERY_LEVEL = 3
} kytInputEventID;

typedef enum kytUsbState : int32_t { KYT_USB_DISCONNECTED = 0, KYT_USB_CONNECTED = 1 } kytUsbState;
typedef enum kytHdmiState : int32_t {
    KYT_HDMI_DISCONNECTED = 0,
    KYT_HDMI_CONNECTED = 1
} kytHdmiState;

typedef struct kytInputEvent {
    kytInputEventID eventId;
    kytUsbState usbState;
    kytHdmiState hdmiState;
} kytInputEvent;

typedef struct kytIntfVerInfo {
    uint16_t nMagic;
    uint16_t nNumOfItems;
    uint8_t* pVerBuf;
    int nVerBufSize;
} kytIntfVerInfo;

typedef struct kyt_Kord_FW {
    const uint8_t* fw_image;
    uint32_t fw_size;
} kyt_Kord_FW;

typedef struct kytVersionStrings {
    // Each string has room for 31 characters and the terminator.
    char szMarker[32];
    char szSkelInfo[32];
    char szKytVersion[32];
} kytVersionStrings;

typedef struct IntfVerInfo {
    uint32_t nKytIntfVer;
    uint32_t nAueIntfVer;
} IntfVerInfo;

#ifdef __cplusplus
}
#endif
