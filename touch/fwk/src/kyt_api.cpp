// Framework contexts, states and lifecycle: open, init, start/stop
// hand-shake, touch events, touch-to-wake mask, teardown and close.
#include "fwk/kyt_api.h"

#include <string.h>

#include "afectl/kyt_afe.h"
#include "fwk/kyt_algo.h"
#include "fwk/kyt_internal.h"
#include "fwk/kyt_log_ring.h"
#include "fwk/kyt_thread.h"
#include "osal/mm_memory.h"
#include "touchplat/kyt_power.h"

extern "C" {
const kytVersionStrings gsKytVersionStrings = {"KYT version strings", "ZRK-250", "6.9.0"};
IntfVerInfo gIntfVerInfo = {0, 0};
}

namespace {

#define FWK_TRACE() KYT_TRACE_ERR(KYT_FILE_API)

kytStatus lockedStateCheck(KytCtxt_bImg* b, const char* fn, bool (*ok)(StateType)) {
    if (!ok(b->mState)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s() : KYT in %d state", fn, (int)b->mState);
        FWK_TRACE();
        return KYT_S_EINVALSTATE;
    }
    return KYT_S_SUCCESS;
}

bool isOpened(StateType s) {
    return s == STATE_OPENED;
}
bool isInitOrStopped(StateType s) {
    return s == STATE_INIT || s == STATE_STOPPED;
}

void releaseLock(MM_HANDLE* h) {
    if (*h != nullptr) {
        MM_CriticalSection_Release(*h);
        *h = nullptr;
    }
}

void releaseSignalQ(MM_HANDLE* h) {
    if (*h != nullptr) {
        MM_SignalQ_Release(*h);
        *h = nullptr;
    }
}

// Undoes the touch-event component; safe on a partial set-up.
void touchEventComponentUndo(KytCtxt_bImg* b) {
    if (b->mTouchEventQ != nullptr) {
        if (b->mTouchEventQ->QueueMutex != nullptr) {
            PQ_Free(b->mTouchEventQ);
        }
        MM_FREE(b->mTouchEventQ);
        b->mTouchEventQ = nullptr;
    }
    releaseSignalQ(&b->mTouchEventSignalQ);
}

kytStatus touchEventComponentInit(KytCtxt_bImg* b) {
    b->mTouchEventQ = static_cast<PqHandle*>(MM_MALLOC(sizeof(PqHandle)));
    if (b->mTouchEventQ == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[FWK] : Kyt_TouchEventComponentInit() : failed to allocate touch event queue ");
        FWK_TRACE();
        return KYT_S_EFAIL;
    }
    if (PQ_Init(b->mTouchEventQ, sizeof(kytEvent), KYT_TOUCH_EVENT_Q_SIZE) != 1) {
        TOUCH_LOG(
            TOUCH_LOG_ERR,
            "[FWK] : Kyt_TouchEventComponentInit() : failed to initialize touch event queue ");
        FWK_TRACE();
        // PQ_Init frees what it made; only the record is ours.
        MM_FREE(b->mTouchEventQ);
        b->mTouchEventQ = nullptr;
        return KYT_S_EFAIL;
    }
    if (MM_SignalQ_Create(&b->mTouchEventSignalQ) != 0) {
        b->mTouchEventSignalQ = nullptr;
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[FWK] : Kyt_TouchEventComponentInit() : failed to initialize touch event signal "
                  "queue ");
        FWK_TRACE();
        touchEventComponentUndo(b);
        return KYT_S_EFAIL;
    }
    return KYT_S_SUCCESS;
}

// Asks the framework thread to end and waits for it.
void stopFrameworkThread(KytCtxt_bImg* b) {
    if (b->mThreadHandle == nullptr) {
        return;
    }
    if (MM_SignalQ_Set(b->mThreadRequestSignalQ, THREAD_EXIT_SIGNAL) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_ComponentDeInit() : Thread exit signal set failed");
        FWK_TRACE();
        return;
    }
    int exitCode = 0;
    if (MM_Thread_Join(b->mThreadHandle, &exitCode) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_ComponentDeInit() : Thread join failed");
        FWK_TRACE();
        return;
    }
    if (MM_Thread_Release(b->mThreadHandle) != 0) {
        TOUCH_LOG(
            TOUCH_LOG_ERR,
            "[FWK] : Kyt_ComponentDeInit() : Release resources associated with the thread failed");
        FWK_TRACE();
    }
    b->mThreadHandle = nullptr;
}

// Releases the locks and thread signal queues made by the component set-up,
// in reverse order of creation.
void releaseComponentLocks(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    releaseLock(&b->mFrameLock);
    releaseLock(&b->mAfeBusyLock);
    releaseLock(&b->mHALKYTThreadBufferQLock);
    releaseLock(&b->sLogging.mLogBufferLock);
    if (p->sCallback.mLock != nullptr) {
        MM_CriticalSection_Release_uImg(p->sCallback.mLock);
        p->sCallback.mLock = nullptr;
    }
    releaseSignalQ(&b->mThreadResponseSignalQ);
    releaseSignalQ(&b->mThreadRequestSignalQ);
}

// Wakes every caller blocked in Kyt_GetTouchEvent (and waits for every other
// user of the components) until none is left.
void drainComponentUsers(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    int n = KytHandle_GetterCount(p);
    while (n > 0) {
        MM_SignalQ_Set(b->mTouchEventSignalQ, TOUCH_EVENT_EXIT_SIGNAL);
        KytHandle_WaitGetterChange(p, n);
        n = KytHandle_GetterCount(p);
    }
}

}  // namespace

bool KytComponents_Enter(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    bool ok = false;
    MM_CriticalSection_Enter(b->mStateLock);
    if (b->bComponentsCreated) {
        KytHandle_GetterEnter(pKyt);
        ok = true;
    }
    MM_CriticalSection_Leave(b->mStateLock);
    return ok;
}

void KytComponents_Leave(kyt* pKyt) {
    KytHandle_GetterLeave(pKyt);
}

kytStatus Kyt_ComponentInit(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_ComponentInit() : E");

    // The touch-to-wake block from the mask up to the data kind.
    KytAUEInfo& aue = p->sKytAueInfo;
    aue.TTWmask = 0;
    memset(aue.CoOrdinates, 0, sizeof(aue.CoOrdinates));
    memset(aue.StrokeLength, 0, sizeof(aue.StrokeLength));
    aue.NoOfStrokes = 0;
    aue.AUEDataType = 0;

    kytStatus st = KYT_S_EFAIL;
    do {
        if (MM_SignalQ_Create(&b->mThreadRequestSignalQ) != 0 ||
            MM_SignalQ_Create(&b->mThreadResponseSignalQ) != 0) {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[FWK] : Kyt_ComponentInit() : Thread SignalQ creation failed");
            FWK_TRACE();
            break;
        }
        if (MM_CriticalSection_Create_uImg(&p->sCallback.mLock) != 0) {
            p->sCallback.mLock = nullptr;
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[FWK] : Kyt_ComponentInit() : frame data callback lock creation failed");
            FWK_TRACE();
            break;
        }
        if (MM_CriticalSection_Create(&b->sLogging.mLogBufferLock) != 0) {
            b->sLogging.mLogBufferLock = nullptr;
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[FWK] : Kyt_ComponentInit() : log buffer lock creation failed");
            FWK_TRACE();
            break;
        }
        if (MM_CriticalSection_Create(&b->mHALKYTThreadBufferQLock) != 0) {
            b->mHALKYTThreadBufferQLock = nullptr;
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[FWK] : Kyt_ComponentInit() : HAL KYT buffer Q lock creation failed");
            FWK_TRACE();
            break;
        }
        if (MM_CriticalSection_Create(&b->mAfeBusyLock) != 0) {
            b->mAfeBusyLock = nullptr;
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_ComponentInit() : afe busy lock creation failed");
            FWK_TRACE();
            break;
        }
        if (MM_CriticalSection_Create(&b->mFrameLock) != 0) {
            b->mFrameLock = nullptr;
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[FWK] : Kyt_ComponentInit() : frame boundary lock creation failed");
            FWK_TRACE();
            break;
        }
        b->mThreadResponseCode[0] = KYT_S_SUCCESS;
        b->mThreadResponseCode[1] = KYT_S_SUCCESS;
        if (MM_Thread_CreateEx(KYT_THREAD_PRIORITY, 0, KytThread_Func, p, KYT_THREAD_STACK_SIZE,
                               KYT_THREAD_NAME, &b->mThreadHandle) != 0) {
            b->mThreadHandle = nullptr;
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_ComponentInit() : Thread creation failed");
            FWK_TRACE();
            break;
        }
        if (touchEventComponentInit(b) != KYT_S_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[FWK] : Kyt_ComponentInit() : Touch Event component creation failed");
            FWK_TRACE();
            stopFrameworkThread(b);
            break;
        }
        st = KYT_S_SUCCESS;
    } while (false);

    if (st != KYT_S_SUCCESS) {
        releaseComponentLocks(p);
        return st;
    }
    b->bComponentsCreated = true;

    Kyt_AllocateLogBuffers(p);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_ComponentInit() : X");
    return KYT_S_SUCCESS;
}

kytStatus Kyt_ComponentDeInit(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s: Enter", "Kyt_ComponentDeInit");

    // No new user from here on; wake and wait out the present ones.
    b->bComponentsCreated = false;
    drainComponentUsers(p);

    releaseComponentLocks(p);

    PQ_Free(b->mTouchEventQ);
    MM_FREE(b->mTouchEventQ);
    b->mTouchEventQ = nullptr;
    if (MM_SignalQ_Release(b->mTouchEventSignalQ) != 0) {
        TOUCH_LOG(
            TOUCH_LOG_ERR,
            "[FWK] : Kyt_TouchEventComponentDeInit() : unable to release touch event signal q");
        FWK_TRACE();
    }
    b->mTouchEventSignalQ = nullptr;

    Kyt_FreeLogBuffers(p);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s: Exit", "Kyt_ComponentDeInit");
    return KYT_S_SUCCESS;
}

extern "C" kytStatus Kyt_Open(kytOpenParams* pOpenParams, kytHandle* pHandle) {
    (void)pOpenParams;
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : KYT %s", gsKytVersionStrings.szKytVersion);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_Open() : Enter");
    if (pHandle == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Open() : KYT Handle is NULL");
        FWK_TRACE();
        return KYT_S_EFAIL;
    }
    MM_Memory_InitializeCheckPoint();
    KytDebugTraceInit();

    kyt* p = static_cast<kyt*>(MM_MALLOC_UIMG(sizeof(kyt)));
    KytCtxt_bImg* b = static_cast<KytCtxt_bImg*>(MM_MALLOC(sizeof(KytCtxt_bImg)));
    if (p == nullptr || b == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Open() : Memory allocation failed");
        FWK_TRACE();
        if (b != nullptr) {
            MM_FREE(b);
        }
        if (p != nullptr) {
            MM_FREE_UIMG(p);
        }
        return KYT_S_EFAIL;
    }
    memset(p, 0, sizeof(*p));
    memset(b, 0, sizeof(*b));
    p->pBImgCtxt = b;

    Kyt_SetPowerState(60, 1, 600000000u, 2);

    bool ok = false;
    do {
        if (KytAfe_Open(p) != KYT_S_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Open() : KytAfe_Open failed");
            FWK_TRACE();
            break;
        }
        if (MM_CriticalSection_Create(&b->mStateLock) != 0) {
            b->mStateLock = nullptr;
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Open() : state lock creation failed");
            FWK_TRACE();
            KytAfe_Close(p);
            break;
        }
        if (MM_CriticalSection_Create(&b->mSensorLock) != 0) {
            b->mSensorLock = nullptr;
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Open() : sensor lock creation failed");
            releaseLock(&b->mStateLock);
            KytAfe_Close(p);
            break;
        }
        if (MM_CriticalSection_Create(&b->mRequestLock) != 0) {
            b->mRequestLock = nullptr;
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Open() : state lock creation failed");
            FWK_TRACE();
            releaseLock(&b->mSensorLock);
            releaseLock(&b->mStateLock);
            KytAfe_Close(p);
            break;
        }
        if (KytHandle_Register(p) == 0) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Open() : Memory allocation failed");
            FWK_TRACE();
            releaseLock(&b->mRequestLock);
            releaseLock(&b->mSensorLock);
            releaseLock(&b->mStateLock);
            KytAfe_Close(p);
            break;
        }
        ok = true;
    } while (false);
    if (!ok) {
        MM_FREE(b);
        MM_FREE_UIMG(p);
        return KYT_S_EFAIL;
    }

    b->nIntfVerInfo = gIntfVerInfo;
    b->mState = STATE_OPENED;
    *pHandle = p;
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_Open() : Exit with handle 0x%08x (uImg) 0x%08x (bImg)",
              (unsigned)(uintptr_t)p, (unsigned)(uintptr_t)b);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus Kyt_Init(kytHandle handle, kytInitParams* pInitParams) {
    (void)pInitParams;
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_Init() : E");
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Init() : KYT Handle is NULL");
        FWK_TRACE();
        return KYT_S_EFAIL;
    }
    kyt* p = handle;

    MM_CriticalSection_Enter(b->mStateLock);
    kytStatus st = lockedStateCheck(b, "Kyt_Init", isOpened);
    if (st != KYT_S_SUCCESS) {
        MM_CriticalSection_Leave(b->mStateLock);
        return st;
    }

    kytConfigPower& pw = b->sFwkConfig.sPowerConfig;
    // The island must stay off while scanning actively; correct the flag
    // before the active state is loaded with it.
    if (pw.bEnableuImageActive != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[FWK] : Kyt_Init() : uImage should NOT be enabled in active mode (%d)",
                  (int)pw.bEnableuImageActive);
        pw.bEnableuImageActive = 0;
    }
    Kyt_ConfigureLoadedPowerState(3, pw.nMipsActiveState, pw.nLatencyActiveState, pw.nBwActiveState,
                                  pw.bEnableuImageActive);
    Kyt_ConfigureLoadedPowerState(0, pw.nMipsSleepState, pw.nLatencySleepState, pw.nBwSleepState,
                                  pw.bEnableuImageSuspend);
    Kyt_ConfigureLoadedPowerState(2, pw.nMipsTtwState, pw.nLatencyTtwState, pw.nBwTtwState,
                                  pw.bEnableuImageTTW);
    Kyt_ConfigureLoadedPowerState(1, pw.nMipsIdleState, pw.nLatencyIdleState, pw.nBwIdleState,
                                  pw.bEnableuImageIdle);

    if (KytAfe_Init(p) != KYT_S_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Init() : KytAfe_Init failed");
        FWK_TRACE();
        KytAfe_DeInit(p);
        MM_CriticalSection_Leave(b->mStateLock);
        return KYT_S_EFAIL;
    }
    if (KytAlgo_Init(p) != KYT_S_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Init() : KytAlgo_Init failed");
        FWK_TRACE();
        KytAlgo_DeInit(p);
        KytAfe_DeInit(p);
        MM_CriticalSection_Leave(b->mStateLock);
        return KYT_S_EFAIL;
    }
    if (Kyt_ComponentInit(p) != KYT_S_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Init() : Kyt_ComponentInit failed");
        FWK_TRACE();
        KytAlgo_DeInit(p);
        KytAfe_DeInit(p);
        MM_CriticalSection_Leave(b->mStateLock);
        return KYT_S_EFAIL;
    }
    MM_CriticalSection_Leave(b->mStateLock);

    uint32_t sig = 0;
    st = KYT_S_SUCCESS;
    if (MM_SignalQ_Wait(b->mThreadResponseSignalQ, &sig) != 0 || sig != THREAD_RESPONSE_READY) {
        if (sig == THREAD_RESPONSE_LAUNCH_FAILED) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Init() : Thread Launch failed ");
        } else {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Init() : Unknown signal recieved");
        }
        FWK_TRACE();
        st = KYT_S_EFAIL;
    }

    MM_CriticalSection_Enter(b->mStateLock);
    if (st == KYT_S_SUCCESS) {
        b->bThreadRunning = true;
        b->mState = STATE_INIT;
    } else {
        // Undo everything in reverse order; the state stays OPENED.
        stopFrameworkThread(b);
        Kyt_ComponentDeInit(p);
        KytAlgo_DeInit(p);
        KytAfe_DeInit(p);
        b->mState = STATE_OPENED;
    }

    if (pw.bEnableuImageIdle == 0 && pw.bEnableuImageSuspend == 0 && pw.bEnableuImageTTW == 0) {
        p->bEnableIslandVote = 0;
        pw.bEnableuImageActive = 0;
    } else {
        Kyt_SetPowerOpenuImage();
        p->bEnableIslandVote = 1;
    }
    MM_CriticalSection_Leave(b->mStateLock);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_Init() : X");
    return st;
}

namespace {

// Posts a start or stop request to the framework thread and waits for its
// answer. Requests are refused without a running thread.
kytStatus threadRequest(kytHandle handle, const char* fn, uint32_t bit, int slot) {
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s : E", fn);
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s : KYT Handle is NULL", fn);
        FWK_TRACE();
        return KYT_S_EFAIL;
    }
    // One request at a time, so each caller gets its own answer.
    MM_CriticalSection_Enter(b->mRequestLock);
    MM_CriticalSection_Enter(b->mStateLock);
    const bool running = b->bThreadRunning && !b->bTeardownBusy;
    const StateType state = b->mState;
    MM_CriticalSection_Leave(b->mStateLock);
    if (!running) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s : KYT in %d state", fn, (int)state);
        FWK_TRACE();
        MM_CriticalSection_Leave(b->mRequestLock);
        return KYT_S_EINVALSTATE;
    }
    kytStatus st;
    uint32_t sig = 0;
    if (MM_SignalQ_Set(b->mThreadRequestSignalQ, bit) != 0 ||
        MM_SignalQ_Wait(b->mThreadResponseSignalQ, &sig) != 0) {
        FWK_TRACE();
        st = KYT_S_EFAIL;
    } else {
        st = b->mThreadResponseCode[slot];
    }
    MM_CriticalSection_Leave(b->mRequestLock);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s : X", fn);
    return st;
}

}  // namespace

extern "C" kytStatus Kyt_Start(kytHandle handle) {
    return threadRequest(handle, "Kyt_Start", START_SIGNAL, 1);
}

extern "C" kytStatus Kyt_Stop(kytHandle handle) {
    return threadRequest(handle, "Kyt_Stop", STOP_SIGNAL, 0);
}

namespace {

// Hands out a popped event and remembers the log buffer it carries.
void handOut(kyt* p, const kytEvent* ev) {
    KytLog_EventHandedOut(p, ev);
}

}  // namespace

extern "C" kytStatus Kyt_GetTouchEvent(kytHandle handle, kytEvent* pEvent) {
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_GetTouchEvent() : KYT Handle is NULL");
        FWK_TRACE();
        return KYT_S_EFAIL;
    }
    if (pEvent == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_GetTouchEvent() : KYT Handle is NULL");
        FWK_TRACE();
        return KYT_S_EBADPARAM;
    }
    MM_CriticalSection_Enter(b->mStateLock);
    if (b->mState == STATE_NONE || b->mState == STATE_OPENED || !b->bComponentsCreated) {
        MM_CriticalSection_Leave(b->mStateLock);
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_GetTouchEvent() : KYT INIT did not happen yet!");
        FWK_TRACE();
        return KYT_S_EINVALSTATE;
    }
    KytHandle_GetterEnter(handle);
    MM_CriticalSection_Leave(b->mStateLock);

    // The buffer of the event handed out last is the host's no longer.
    KytLog_ReturnSentBuffer(handle);

    kytStatus st = KYT_S_SUCCESS;
    MM_SignalQ_Reset(b->mTouchEventSignalQ, TOUCH_EVENT_SIGNAL);
    if (PQ_Pop(b->mTouchEventQ, pEvent) == 1) {
        handOut(handle, pEvent);
    } else {
        for (;;) {
            uint32_t sig = 0;
            if (MM_SignalQ_Wait(b->mTouchEventSignalQ, &sig) != 0) {
                TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_GetTouchEvent() : Unknown signal %d received",
                          (int)sig);
                FWK_TRACE();
                st = KYT_S_EFAIL;
                break;
            }
            if (sig == TOUCH_EVENT_SIGNAL) {
                if (PQ_Pop(b->mTouchEventQ, pEvent) == 1) {
                    handOut(handle, pEvent);
                    break;
                }
                // A stale wake-up: never report an event that is not there.
                TOUCH_LOG(TOUCH_LOG_ERR,
                          "[FWK] : Kyt_GetTouchEvent(): Event signal set but no event in Q!");
                FWK_TRACE();
                continue;
            }
            if (sig == TOUCH_EVENT_EXIT_SIGNAL) {
                TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_GetTouchEvent(): Exit signal received!");
                st = KYT_S_EINVALSTATE;
                break;
            }
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_GetTouchEvent() : Unknown signal %d received",
                      (int)sig);
            FWK_TRACE();
            st = KYT_S_EFAIL;
            break;
        }
    }
    // Last touch of the queues: teardown may free them from here on.
    KytHandle_GetterLeave(handle);
    return st;
}

extern "C" kytStatus Kyt_SetTTW(kytHandle handle, uint32_t mask) {
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_SetTTW() called");
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_SetTTW() : KYT Handle is NULL");
        FWK_TRACE();
        return KYT_S_EFAIL;
    }
    MM_CriticalSection_Enter(b->mStateLock);
    if (handle->nGestureMode == 1) {
        TOUCH_LOG(TOUCH_LOG_MED,
                  "[FWK] : Already in TTW mode with mask 0x%x, accepting new mask 0x%x!",
                  (unsigned)handle->sKytAueInfo.TTWmask, (unsigned)mask);
    }
    // The driver exists only between Kyt_Init and Kyt_DeInit; the stored
    // mask reaches it at the next stop either way.
    if (b->bAfeQueuesCreated) {
        kytAfe_SetTTW((uint8_t)mask);
    }
    handle->sKytAueInfo.TTWmask = (uint16_t)mask;
    MM_CriticalSection_Leave(b->mStateLock);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus Kyt_DeInit(kytHandle handle) {
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_DeInit() : KYT Handle is NULL");
        FWK_TRACE();
        return KYT_S_EFAIL;
    }
    kyt* p = handle;

    // The state is examined before anything is stopped, so a refused call
    // leaves the framework thread running.
    MM_CriticalSection_Enter(b->mStateLock);
    if (!isInitOrStopped(b->mState) || b->bTeardownBusy) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_DeInit() : KYT in %d state", (int)b->mState);
        FWK_TRACE();
        MM_CriticalSection_Leave(b->mStateLock);
        return KYT_S_EINVALSTATE;
    }
    b->bTeardownBusy = true;
    const bool threadRunning = b->bThreadRunning;
    MM_CriticalSection_Leave(b->mStateLock);

    if (threadRunning) {
        // Suspend check: touch-to-wake keeps the controller scanning; stop it
        // while no frame is being handled.
        MM_CriticalSection_Enter(b->mAfeBusyLock);
        MM_CriticalSection_Enter(b->mFrameLock);
        if (p->nGestureMode != 0) {
            TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : TTW is enabled! Ensuring AFE is stopped completely");
            Kyt_SetTTW(handle, 0);
            KytAfe_Stop(p);
        }
        MM_CriticalSection_Leave(b->mFrameLock);
        MM_CriticalSection_Leave(b->mAfeBusyLock);

        stopFrameworkThread(b);
        MM_CriticalSection_Enter(b->mStateLock);
        b->bThreadRunning = b->mThreadHandle != nullptr;
        MM_CriticalSection_Leave(b->mStateLock);
    }

    MM_CriticalSection_Enter(b->mStateLock);
    const bool threadStill = b->bThreadRunning;
    MM_CriticalSection_Leave(b->mStateLock);

    kytStatus st = KYT_S_SUCCESS;
    if (threadStill) {
        // The thread would not end: keep everything it uses.
        st = KYT_S_EFAIL;
    } else if (KytAfe_DeInit(p) != KYT_S_SUCCESS) {
        // Outside mStateLock: closing the driver joins the SPI thread, whose
        // frame hand-over takes that lock; bTeardownBusy keeps others out.
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_DeInit() : KytAfe_DeInit failed");
        FWK_TRACE();
        st = KYT_S_EFAIL;
    }
    MM_CriticalSection_Enter(b->mStateLock);
    if (st == KYT_S_SUCCESS) {
        if (KytAlgo_DeInit(p) != KYT_S_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_DeInit() : KytAlgo_DeInit failed");
            FWK_TRACE();
            st = KYT_S_EFAIL;
        } else if (b->bComponentsCreated && Kyt_ComponentDeInit(p) != KYT_S_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_DeInit() : Kyt_ComponentDeInit failed");
            FWK_TRACE();
            st = KYT_S_EFAIL;
        } else {
            p->nGestureMode = 0;
            b->mState = STATE_OPENED;
        }
    }
    b->bTeardownBusy = false;
    MM_CriticalSection_Leave(b->mStateLock);
    return st;
}

extern "C" kytStatus Kyt_Close(kytHandle handle) {
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_Close() : E");
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Close() : KYT Handle is NULL");
        FWK_TRACE();
        return KYT_S_EFAIL;
    }
    MM_CriticalSection_Enter(b->mStateLock);
    kytStatus st = lockedStateCheck(b, "Kyt_Close", isOpened);
    if (st == KYT_S_SUCCESS && KytAfe_Close(handle) != KYT_S_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Close() : KytAfe_Close failed");
        FWK_TRACE();
        st = KYT_S_EFAIL;
    }
    if (st == KYT_S_SUCCESS) {
        // Refuse new callers before anything is released.
        b->mState = STATE_NONE;
    }
    MM_CriticalSection_Leave(b->mStateLock);
    if (st != KYT_S_SUCCESS) {
        return st;
    }
    // Waits for callers that still hold the instance, then forgets it.
    KytHandle_Unregister(handle);

    if (MM_CriticalSection_Release(b->mSensorLock) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_Close() : Sensor lock release failed");
        FWK_TRACE();
    }
    MM_CriticalSection_Release(b->mRequestLock);
    MM_CriticalSection_Release(b->mStateLock);

    Kyt_SetLoadedPowerState(0);
    MM_FREE(b);
    handle->pBImgCtxt = nullptr;
    MM_FREE_UIMG(handle);
    KytDebugTraceDeInit();
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_Close() : X");
    return KYT_S_SUCCESS;
}
