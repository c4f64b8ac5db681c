// The engine's two contexts, its command thread and the use-case table,
// shared by the engine's sources and by tests that drive the thread with
// use cases of their own.
#pragma once

#include <stdint.h>

#include "aue/aue_api.h"
#include "aue/aue_config.h"
#include "aue/aue_events.h"
#include "common/kyt_circ_buffer.h"
#include "common/touch_queues.h"
#include "fwk/kyt_types.h"
#include "osal/mm_osal.h"

#ifdef __cplusplus
extern "C" {
#endif

// Signal bits of the thread's queue.
typedef uint8_t MainThreadSignal;
enum {
    MAIN_EXIT_SIG = 1,
    MAIN_CMD_SIG = 2,
    MAIN_JOB_SIG = 4,
    MAIN_EXIT_UIMG_SIG = 8,
    MAIN_EXIT_BIMG_SIG = 16,
    MAIN_MAX_SIGNALS = 32
};

// Event signal bits of a use case, and the acknowledgement bits.
enum { AUE_EVENT_WAKE = 1, AUE_EVENT_ERROR = 2, AUE_EVENT_READY = 4 };
enum { AUE_ACK_ERROR = 1, AUE_ACK_DONE = 2 };

enum {
    MAIN_CMD_INIT = 0,
    MAIN_CMD_DEINIT = 1,
    MAIN_CMD_START = 2,
    MAIN_CMD_STOP = 3,
    MAIN_CMD_DETECT = 4,
    MAIN_CMD_ADD = 5,
    MAIN_CMD_DEL = 6,
    MAIN_CMD_ENB = 7,
    MAIN_CMD_DSB = 8,
    MAIN_CMD_TRNG_START = 9,
    MAIN_CMD_TRNG_RESET = 10,
    MAIN_CMD_TRNG_STOP = 11,
    MAIN_CMD_SETPARAM = 12,
    MAIN_CMD_GETPARAM = 13,
    MAIN_CMD_SETMODEL = 14,
    MAIN_CMD_GETMODELSIZE = 15,
    MAIN_CMD_MAXCMDS = 16
};

typedef uint8_t UserCaseState;
enum { UC_STATE_IDLE = 0, UC_STATE_DETECT = 1, UC_STATE_TRNG = 2, UC_STATE_MAXSTATES = 3 };

enum { SENSOR_FUSION_WAITING_TOUCH = 0, SENSOR_FUSION_WAITING_SENSOR = 1, SENSOR_FUSION_READY = 2 };

// Trace areas and file numbers of the engine core.
#define AUE_FILE_API 2
#define AUE_FILE_THREAD 3
#define AUE_FILE_FRAME 4

typedef struct AueMainThread {
    MM_HANDLE handle;
    MM_HANDLE signalQ;
    MM_HANDLE eventAckSignalQ[AUE_UC_MAXUSERCASES];
} AueMainThread;

typedef struct AueQueue {
    PqHandle taskQHandle;
    uint32_t nTaskQDataSize;
    uint32_t nTaskQSize;
    bool bCreated;
} AueQueue;

typedef struct AueCmdQInfo {
    MM_HANDLE mCmdLock;
    AueQueue cmdQ;
    MM_HANDLE cmdAckSignalQ;
} AueCmdQInfo;

// One request as the queue carries it (native size on this build).
typedef struct AueCmdInfo {
    int32_t cmdId;
    int32_t nUcId;
    void* input;
    void* output;
} AueCmdInfo;

// The head of every use-case context; the thread writes it after ucInit.
typedef struct AueUcCommonContext {
    int nUcId;
    void* pAueHdl;
} AueUcCommonContext;

struct AueUcContext {
    AueUcCommonContext sCommon;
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

#define AUE_ACCEL_BUFFER_MAX 128

// The use-case operations, one column per use case; NULL is an empty entry.
typedef int (*AueUcInitFn)(void* config, AueSharedParams* params, AueUcHandle* out);
typedef int (*AueUcHdlFn)(AueUcHandle hdl);
typedef int (*AueUcModelFn)(AueUcHandle hdl, AueModelInfo* info);
typedef int (*AueUcInOutFn)(AueUcHandle hdl, void* in, int* out);
typedef int (*AueUcSymbolFn)(AueUcHandle hdl, int symbol);
typedef int (*AueUcParamFn)(AueUcHandle hdl, void* config);

typedef struct AueUcFunc {
    AueUcInitFn ucInit[AUE_UC_MAXUSERCASES];
    AueUcHdlFn ucDeInit[AUE_UC_MAXUSERCASES];
    AueUcModelFn ucGetModelSize[AUE_UC_MAXUSERCASES];
    AueUcModelFn ucSetModelBuf[AUE_UC_MAXUSERCASES];
    AueUcInOutFn ucDetect[AUE_UC_MAXUSERCASES];
    AueUcInOutFn ucSymAdd[AUE_UC_MAXUSERCASES];
    AueUcSymbolFn ucSymDel[AUE_UC_MAXUSERCASES];
    AueUcSymbolFn ucSymEnb[AUE_UC_MAXUSERCASES];
    AueUcSymbolFn ucSymDsb[AUE_UC_MAXUSERCASES];
    AueUcHdlFn ucTrngRst[AUE_UC_MAXUSERCASES];
    AueUcHdlFn ucTrngStop[AUE_UC_MAXUSERCASES];
    AueUcParamFn ucSetParam[AUE_UC_MAXUSERCASES];
    AueUcParamFn ucGetParam[AUE_UC_MAXUSERCASES];
} AueUcFunc;

// The frame procedures of the use cases (stroke, blob, sensor fusion): the
// input record of the use case, and the event it produced, if any. NULL
// while the use case is not built.
typedef int (*AueUcProcFn)(AueUcHandle hdl, void* input, void** ppEvent);
typedef struct AueUcProcs {
    AueUcProcFn strokeProc;
    AueUcProcFn blobProc;
    AueUcProcFn sensorFusionProc;
} AueUcProcs;

extern const AueUcFunc gAueFunc;
extern const AueUcProcs gAueProcs;

// Frame intake.
typedef struct AueTouchPoint {
    int x;
    int y;
} AueTouchPoint;

typedef struct AueTouchInfo {
    bool hasTouch;
    int nNumTouches;
    AueTouchPoint sTouchPoint[2];
} AueTouchInfo;

typedef struct AueNoiseInfo {
    bool bAfeFreqShift;
    char nChargerNoiseType;
    char nConfidenceOnEstimation;
    char bConfidenceOnNsr;
    char bHasTouch;
    float nNoiseToSignalRatio;
} AueNoiseInfo;

typedef struct AueDetectInput_uimg {
    uint16_t nFrameDataBitMap;
    AueTouchInfo sTouchInfo;
    AueNoiseInfo sNoiseInfo;
    StrokesTouchTrajectory sStrokeInfo;
} AueDetectInput_uimg;

typedef struct StrokeTouchInput {
    bool bRunPreProc;
    AueTouchInfo* pTouchInfo;
    AueNoiseInfo* pNoiseInfo;
    StrokesTouchTrajectory* pStrokeInfo;
} StrokeTouchInput;

typedef struct AueFrameInfo {
    int16_t* rawFrame;
    int16_t* baselineFrame;
    uint32_t nFrameSamples;  // samples of each buffer
} AueFrameInfo;

// The touches a sensor-fusion frame job judges.
typedef struct SensorFusionTouchPoint {
    int32_t x;
    int32_t y;
    int32_t major;
    int32_t minor;
    int32_t orientation;
    int32_t hasOrientation;
    int32_t area;
} SensorFusionTouchPoint;

typedef struct SensorFusionTouchInfo {
    bool hasTouch;
    int32_t nNumTouches;
    SensorFusionTouchPoint sTouchPoint[2];
} SensorFusionTouchInfo;

typedef struct AueDetectInput {
    AueFrameInfo sFrameInfo;
    uint8_t flagSensorFusion;
    // The sensor-fusion feed of the frame: the accelerometer ring (storage
    // of accelBufferSize samples) and the touches, filled by the frame
    // callback under mLock.
    kyt_circular_buffer_type sAccelRing;
    kytSensorInfo aAccelSamples[AUE_ACCEL_BUFFER_MAX];
    SensorFusionTouchInfo sFusionTouch;
} AueDetectInput;

// The blob frame job's input: only sFrameInfo.baselineFrame is read.
typedef struct BlobInput {
    AueFrameInfo sFrameInfo;
} BlobInput;

typedef union AueEventData_uimg {
    StrokeEvent sStrokeEvent;
} AueEventData_uimg;

typedef struct AueEventInfo {
    int32_t nUcId;
    uint8_t isValid;
    AueEventData_uimg sEventData;
} AueEventInfo;

typedef union AueEventData_bimg {
    BlobEvent sBlobEvent;
    SensorFusionOutEvent sSensorFusionEvent;
} AueEventData_bimg;

typedef kytStatus (*FuncAueInjectCb)(kytFrameDataEvent sFrameDataEvent, void* aCmp);
typedef int (*FuncMainThreadLoop)(void* pCmp);

typedef struct AueCtxt_bimg {
    AueUcFunc sUcFunc;
    AueUcProcs sUcProcs;
    AueDetectInput sInputData;
    AueEventData_bimg sEventDataBImg[AUE_UC_MAXUSERCASES];
    AueConfigParams sConfigParams;
    AueCmdQInfo sCmdQInfo;
} AueCtxt_bimg;

// The island context; its address is the engine handle.
struct AueContext {
    kytHandle mKytHdl;
    AueMainThread sMainThreadHdl;
    AueUcHandle mUcHdl[AUE_UC_MAXUSERCASES];
    MM_HANDLE mLock;
    AueDetectInput_uimg sInputData;
    UserCaseState mUcState[AUE_UC_MAXUSERCASES];
    FuncAueInjectCb pFuncBImgCb;
    FuncMainThreadLoop pFuncBImgLoop;
    AueSharedParams sParams;
    MM_HANDLE mEventLock[AUE_UC_MAXUSERCASES];
    AueEventInfo sEventInfo[AUE_UC_MAXUSERCASES];
    uint8_t bEnableIslandVote;
    AueCtxt_bimg* pBImgCtxt;

    // Lifecycle: one Init or DeInit at a time, and the callers inside the
    // thread's queues, which DeInit waits out before releasing them.
    MM_HANDLE mLifeLock;
    MM_HANDLE mGateLock;
    MM_HANDLE mGateSignalQ;
    int nGateUsers;
    bool bRunning;
    // The frame callback is registered by this engine (written by the thread,
    // and by DeInit once the thread has ended).
    bool bCallbackRegistered;
};
typedef struct AueContext AueCtxt_uimg;

// Command thread.
AueRet aueMainThreadCreate(AueMainThread* tHandle, AueCmdQInfo* pCmdQInfo, void* pCmp);
int aueMainThreadDestroy(AueMainThread* tHandle, AueCmdQInfo* pCmdQInfo);
// The two halves of aueMainThreadDestroy: ending the thread and waking every
// waiter, then releasing the queues and locks.
int aueMainThreadStop(AueMainThread* tHandle, AueCmdQInfo* pCmdQInfo);
void aueMainThreadRelease(AueMainThread* tHandle, AueCmdQInfo* pCmdQInfo);
int aueMainThreadLoop(void* pCmp);
int aueMainThreadLoop_bimg(void* pCmp);
// One queued command; the island loop serves commands too.
void aueMainThreadProcessCmd(AueHandle aueHdl);
AueRet aueMainThreadPushCmd(AueMainThread* tHandle, AueCmdQInfo* pCmdQInfo, AueCmdInfo* pCmdInfo);
AueRet aueMainThreadFetchEvent(AueMainThread* tHandle, AueUsrCaseId nUcId);
void tryHaltAUE(AueHandle aueHdl, AueUsrCaseId nUcId);
// Copies an event body into the use case's slot and wakes its AueGetEvent.
void aueMainThreadPublish(AueHandle aueHdl, AueUsrCaseId nUcId, const void* pEvent);
// The same, writing an error trace record with `nDropCode` beside the
// message when an unfetched event is replaced.
void aueMainThreadPublishTraced(AueHandle aueHdl, AueUsrCaseId nUcId, const void* pEvent,
                                uint16_t nDropCode);

// Frame intake.
kytStatus AueInjectFrameCb(kytFrameDataEvent sFrameDataEvent, void* aCmp);
kytStatus AueInjectFrameCb_bimg(kytFrameDataEvent sFrameDataEvent, void* aCmp);
int AueCopyFrameInfo(const kytFrameDataEvent* sFrameDataEvent, AueHandle aueHdl);
int AueUcDecisionMaker(AueHandle aueHdl, bool* bRunUc);
AueRet runUcStroke(AueHandle aueHdl);
int fetchWork(AueMainThread* tHandle, MainThreadSignal* pSignal);
int aueMainThreadLoop_uImage(void* pCmp);

// Gesture log packet into the framework's log ring, with a touch event that
// refers to it queued for the host. nTtwMode 1: touch-to-wake data.
void Aue_Stroke_formLogPacket(AueHandle aueHdl, const StrokesTouchTrajectory* pTrj, int nSymId,
                              int nTtwMode);
// Writes the packet at pLogBuffer; 1 when the trajectory's counts are out of
// its limits (nothing written).
int aue_writeLogPkt(int8_t* pLogBuffer, AueHandle aueHdl, uint16_t* pLogPktSize,
                    const StrokesTouchTrajectory* pTrj, int nSymId, int nTtwMode);
uint32_t aue_getTime(void);

#ifdef __cplusplus
}
#endif
