// The two framework contexts of an instance: the island context, whose
// address is the instance handle, and the big-image context with everything
// large. Framework-internal.
#pragma once

#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "fwk/kyt_config.h"
#include "fwk/kyt_types.h"
#include "osal/mm_osal.h"
#include "common/touch_queues.h"
#include "algo/vrex.h"

#ifdef __cplusplus
extern "C" {
#endif

// Request bits of the framework thread.
typedef uint16_t KytThreadRequestSignalType;
enum {
    THREAD_EXIT_SIGNAL = 4,
    START_SIGNAL = 8,
    STOP_SIGNAL = 16,
    JOB_SIGNAL = 32,
    BASIC_TOUCH_SIGNAL = 64,
    TTW_SIGNAL = 128,
    AFE_TEST_SIGNAL = 256,
    MAX_REQUEST_SIGNALS = 512,
    IDLE_TTW_TOUCH_SIGNAL = 1024
};

// Response bits of the framework thread.
enum {
    THREAD_RESPONSE_READY = 1,
    THREAD_RESPONSE_LAUNCH_FAILED = 2,
    THREAD_RESPONSE_STOPPED = 4,
    THREAD_RESPONSE_STARTED = 8
};

// Touch-event signal bits.
enum { TOUCH_EVENT_SIGNAL = 1, TOUCH_EVENT_EXIT_SIGNAL = 2 };

#define KYT_TOUCH_EVENT_Q_SIZE 10
#define KYT_MMAP_POOL_SIZE 5
#define KYT_FRAME_POOL_SIZE 4
#define KYT_HANDOVER_Q_SIZE 4
#define KYT_LOG_BUF_COUNT 20
#define KYT_LOG_BUF_ALIGN 4096u
#define KYT_RAW_COPY_SIZE 4096u

#define KYT_THREAD_PRIORITY 89
#define KYT_THREAD_STACK_SIZE 20480
#define KYT_THREAD_NAME "CONTROLLER_TOUCH"

typedef struct KytFrameDataCallback {
    MM_HANDLE mLock;
    uint16_t nEnableFlag;
    KytFrameDataCbFuncPtr pfCallback;
    void* pUserData;
} KytFrameDataCallback;

typedef struct kytLogParams {
    uint32_t bufCnt;
    uint32_t bufSize;
    uint32_t totalAllocatedSize;
    uint64_t Vapps;
    uint64_t Vovra;
} kytLogParams;

typedef struct kytLogging {
    kytLogParams sLogParameters;
    bool sLoggingEnabled;
    uint8_t* sVisualizationBuffer;
    uint32_t nLogMask;
    int32_t nLogBufIdx;
    MM_HANDLE mLogBufferLock;
    uint32_t nFreeBuffers;
    bool bLogBufSentToClient;
    // Which buffers the host holds (bit i: buffer i), so that the free count
    // stays exact and no packet goes into a held buffer; and the buffer of
    // the event handed out last.
    uint32_t nHostHeldMask;
    int32_t nLogBufSentIdx;
} kytLogging;

typedef struct kyt_shared_config {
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
    float sensorToPixelSpaceOffsetTxUm;
    float sensorToPixelSpaceOffsetRxUm;
    unsigned char sensorFlipX;
    unsigned char sensorFlipY;
    unsigned char coordSwapXY;
} kyt_shared_config;

typedef vrex_config_type algoConfigParams;

typedef struct KytCtxt_bImg {
    StateType mState;
    MM_HANDLE mStateLock;
    MM_HANDLE mSensorLock;
    MM_HANDLE mFrameLock;
    MM_HANDLE mAfeBusyLock;
    MM_HANDLE mThreadRequestSignalQ;
    MM_HANDLE mThreadResponseSignalQ;
    kytStatus mThreadResponseCode[2];
    MM_HANDLE mThreadHandle;
    PqHandle* mTouchEventQ;
    MM_HANDLE mTouchEventSignalQ;
    kyt_shared_config mSharedConfig;
    algoConfigParams mConfigParams;
    vrex_handle_type mAlgoHandle;
    afe_hal_hw_cap sAfeHalHwCap;
    afe_hal_buffer_size sAfeHalBufferSize;
    afe_hal_frame_data* sAfeHalFrameData;
    BqHandle mMMapBufferQ;
    BqHandle mHalFrameDataBufferQ;
    BqHandle mHALKYTThreadBufferQ;
    MM_HANDLE mHALKYTThreadBufferQLock;
    vrex_input_type input;
    vrex_output_type sOutput;
    uint16_t nFrameHeight;
    uint16_t nFrameWidth;
    int16_t* pDeltaFrame;
    uint16_t nSharedMemSize;
    void* mAfeHandleParams;
    kytEvent sCurrentTouchEvent;
    SubStateType mPreviousSubStateCopy;
    kytConfigParams sFwkConfig;
    metaConfigParams sMetaConfig;
    SubStateType mTargetSubState;
    uint16_t nActiveIdleDisableFlag;
    kytLogging sLogging;
    EventType sEvent;
    IntfVerInfo nIntfVerInfo;

    // Bookkeeping that keeps the lifecycle safe across threads.
    uint32_t nDeltaFrameSamples;  // samples allocated in pDeltaFrame
    bool bThreadRunning;          // the framework thread exists and answers requests
    bool bAfeQueuesCreated;       // the pools and the hand-over queue exist
    bool bComponentsCreated;      // the locks and signal queues of Kyt_Init exist
    bool bLogRegionMapped;        // the host-shared log region is mapped
    bool bSharedConfigPublished;  // kyt_set_shared_config ran at least once
    bool bTeardownBusy;           // a Kyt_DeInit is under way
    MM_HANDLE mLifecycleLock;     // one lifecycle call at a time (open to close)
} KytCtxt_bImg;

typedef struct kyt {
    SubStateType mSubState;
    KytFrameDataCallback sCallback;
    uint16_t nGestureMode;
    KytAUEInfo sKytAueInfo;
    uint8_t bEnableIslandVote;
    bool sLoggingEnabled_uImg;
    KytCtxt_bImg* pBImgCtxt;
} kyt;

typedef kyt* kytHandle;

#ifdef __cplusplus
}
#endif
