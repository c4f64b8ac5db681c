// Framework contexts, states and lifecycle: open, init, start/stop
// hand-shake, touch events, touch-to-wake mask, teardown and close.
#include "fwk/kyt_api.h"

#include <string.h>

#include <atomic>
#include <mutex>

#include "fwk/kyt_afe.h"
#include "fwk/kyt_algo.h"
#include "fwk/kyt_internal.h"
#include "fwk/kyt_log_ring.h"
#include "fwk/kyt_thread.h"
#include "osal/mm_memory.h"
#include "touchplat/kyt_power.h"

#define TOUCH_LOG_TAG "[FWK] : "

extern "C" {
const kytVersionStrings gsKytVersionStrings = {"KYT version strings", "ZRK-250", "6.9.0"};
IntfVerInfo gIntfVerInfo = {0, 0};
}

namespace {

// The driver and the algorithm library are one per process: the Init and
// DeInit of every instance run one at a time, so one instance's teardown of
// them never meets another's set-up. Taken before an instance's locks.
std::mutex g_initDeInitMu;

// The debug trace is the process's: it starts afresh with the first open
// instance and stops with the last close, so closing one client never ends
// another's trace nor clears its records.
std::mutex g_traceUsersMu;
int g_traceUsers = 0;

void traceUserEnter() {
    std::lock_guard<std::mutex> g(g_traceUsersMu);
    if (g_traceUsers++ == 0) KytDebugTraceInit();
}

// `stop`: a close (the last one stops the trace); an open that failed leaves
// it running, as its records of the failure belong there.
void traceUserLeave(bool stop) {
    std::lock_guard<std::mutex> g(g_traceUsersMu);
    if (g_traceUsers > 0 && --g_traceUsers == 0 && stop) KytDebugTraceDeInit();
}

kytStatus lockedStateCheck(KytCtxt_bImg* b, const char* fn, bool (*ok)(StateType)) {
    if (!ok(b->mState)) {
        TLOG(TOUCH_LOG_ERR, "%s() : KYT in %d state", fn, static_cast<int>(b->mState));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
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
        TLOG(TOUCH_LOG_ERR,
             "Kyt_TouchEventComponentInit() : failed to allocate touch event queue ");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    if (PQ_Init(b->mTouchEventQ, sizeof(kytEvent), KYT_TOUCH_EVENT_Q_SIZE) != 1) {
        TLOG(TOUCH_LOG_ERR,
             "Kyt_TouchEventComponentInit() : failed to initialize touch event queue ");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        // PQ_Init frees what it made; only the record is ours.
        MM_FREE(b->mTouchEventQ);
        b->mTouchEventQ = nullptr;
        return KYT_S_EFAIL;
    }
    if (MM_SignalQ_Create(&b->mTouchEventSignalQ) != 0) {
        b->mTouchEventSignalQ = nullptr;
        TLOG(TOUCH_LOG_ERR,
             "Kyt_TouchEventComponentInit() : failed to initialize touch event signal "
             "queue ");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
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
        TLOG(TOUCH_LOG_ERR, "Kyt_ComponentDeInit() : Thread exit signal set failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return;
    }
    int exitCode = 0;
    if (MM_Thread_Join(b->mThreadHandle, &exitCode) != 0) {
        TLOG(TOUCH_LOG_ERR, "Kyt_ComponentDeInit() : Thread join failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return;
    }
    if (MM_Thread_Release(b->mThreadHandle) != 0) {
        TLOG(TOUCH_LOG_ERR,
             "Kyt_ComponentDeInit() : Release resources associated with the thread failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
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
    // A registration lives from Init to DeInit, as its lock does: a client
    // that could not deregister after this (it is refused without the
    // components) is never called by the next Init's thread.
    p->sCallback.nEnableFlag = 0;
    p->sCallback.pfCallback = nullptr;
    p->sCallback.pUserData = nullptr;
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
    MM_ScopedLock lock(b->mStateLock);
    if (!b->bComponentsCreated) {
        return false;
    }
    KytHandle_GetterEnter(pKyt);
    return true;
}

void KytComponents_Leave(kyt* pKyt) {
    KytHandle_GetterLeave(pKyt);
}

kytStatus Kyt_ComponentInit(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    TLOG(TOUCH_LOG_MED, "Kyt_ComponentInit() : E");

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
            TLOG(TOUCH_LOG_ERR, "Kyt_ComponentInit() : Thread SignalQ creation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            break;
        }
        if (MM_CriticalSection_Create_uImg(&p->sCallback.mLock) != 0) {
            p->sCallback.mLock = nullptr;
            TLOG(TOUCH_LOG_ERR, "Kyt_ComponentInit() : frame data callback lock creation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            break;
        }
        if (MM_CriticalSection_Create(&b->sLogging.mLogBufferLock) != 0) {
            b->sLogging.mLogBufferLock = nullptr;
            TLOG(TOUCH_LOG_ERR, "Kyt_ComponentInit() : log buffer lock creation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            break;
        }
        if (MM_CriticalSection_Create(&b->mHALKYTThreadBufferQLock) != 0) {
            b->mHALKYTThreadBufferQLock = nullptr;
            TLOG(TOUCH_LOG_ERR, "Kyt_ComponentInit() : HAL KYT buffer Q lock creation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            break;
        }
        if (MM_CriticalSection_Create(&b->mAfeBusyLock) != 0) {
            b->mAfeBusyLock = nullptr;
            TLOG(TOUCH_LOG_ERR, "Kyt_ComponentInit() : afe busy lock creation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            break;
        }
        if (MM_CriticalSection_Create(&b->mFrameLock) != 0) {
            b->mFrameLock = nullptr;
            TLOG(TOUCH_LOG_ERR, "Kyt_ComponentInit() : frame boundary lock creation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            break;
        }
        b->mThreadResponseCode[0] = KYT_S_SUCCESS;
        b->mThreadResponseCode[1] = KYT_S_SUCCESS;
        if (MM_Thread_CreateEx(KYT_THREAD_PRIORITY, 0, KytThread_Func, p, KYT_THREAD_STACK_SIZE,
                               KYT_THREAD_NAME, &b->mThreadHandle) != 0) {
            b->mThreadHandle = nullptr;
            TLOG(TOUCH_LOG_ERR, "Kyt_ComponentInit() : Thread creation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            break;
        }
        if (touchEventComponentInit(b) != KYT_S_SUCCESS) {
            TLOG(TOUCH_LOG_ERR, "Kyt_ComponentInit() : Touch Event component creation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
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
    TLOG(TOUCH_LOG_MED, "Kyt_ComponentInit() : X");
    return KYT_S_SUCCESS;
}

kytStatus Kyt_ComponentDeInit(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    TLOG(TOUCH_LOG_MED, "%s: Enter", "Kyt_ComponentDeInit");

    // No new user from here on; wake and wait out the present ones. Called
    // without mStateLock: a user may need it to finish.
    {
        MM_ScopedLock lock(b->mStateLock);
        b->bComponentsCreated = false;
    }
    drainComponentUsers(p);

    // Under mStateLock: a caller that found the components gone runs under
    // it and may be taking these locks.
    {
        MM_ScopedLock lock(b->mStateLock);
        releaseComponentLocks(p);
    }

    PQ_Free(b->mTouchEventQ);
    MM_FREE(b->mTouchEventQ);
    b->mTouchEventQ = nullptr;
    if (MM_SignalQ_Release(b->mTouchEventSignalQ) != 0) {
        TLOG(TOUCH_LOG_ERR,
             "Kyt_TouchEventComponentDeInit() : unable to release touch event signal q");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
    }
    b->mTouchEventSignalQ = nullptr;

    Kyt_FreeLogBuffers(p);
    TLOG(TOUCH_LOG_MED, "%s: Exit", "Kyt_ComponentDeInit");
    return KYT_S_SUCCESS;
}

extern "C" kytStatus Kyt_Open(kytOpenParams* pOpenParams, kytHandle* pHandle) {
    (void)pOpenParams;
    TLOG(TOUCH_LOG_MED, "KYT %s", gsKytVersionStrings.szKytVersion);
    TLOG(TOUCH_LOG_MED, "Kyt_Open() : Enter");
    if (pHandle == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Open() : KYT Handle is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    MM_Memory_InitializeCheckPoint();
    traceUserEnter();

    kyt* p = static_cast<kyt*>(MM_MALLOC_UIMG(sizeof(kyt)));
    KytCtxt_bImg* b = static_cast<KytCtxt_bImg*>(MM_MALLOC(sizeof(KytCtxt_bImg)));
    if (p == nullptr || b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Open() : Memory allocation failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        if (b != nullptr) {
            MM_FREE(b);
        }
        if (p != nullptr) {
            MM_FREE_UIMG(p);
        }
        traceUserLeave(false);
        return KYT_S_EFAIL;
    }
    memset(p, 0, sizeof(*p));
    memset(b, 0, sizeof(*b));
    p->pBImgCtxt = b;

    Kyt_SetPowerState(60, 1, 600000000u, 2);

    bool ok = false;
    do {
        if (KytAfe_Open(p) != KYT_S_SUCCESS) {
            TLOG(TOUCH_LOG_ERR, "Kyt_Open() : KytAfe_Open failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            break;
        }
        if (MM_CriticalSection_Create(&b->mStateLock) != 0) {
            b->mStateLock = nullptr;
            TLOG(TOUCH_LOG_ERR, "Kyt_Open() : state lock creation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            KytAfe_Close(p);
            break;
        }
        if (MM_CriticalSection_Create(&b->mSensorLock) != 0) {
            b->mSensorLock = nullptr;
            TLOG(TOUCH_LOG_ERR, "Kyt_Open() : sensor lock creation failed");
            releaseLock(&b->mStateLock);
            KytAfe_Close(p);
            break;
        }
        if (MM_CriticalSection_Create(&b->mLifecycleLock) != 0) {
            b->mLifecycleLock = nullptr;
            TLOG(TOUCH_LOG_ERR, "Kyt_Open() : state lock creation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            releaseLock(&b->mSensorLock);
            releaseLock(&b->mStateLock);
            KytAfe_Close(p);
            break;
        }
        if (KytHandle_Register(p) == 0) {
            TLOG(TOUCH_LOG_ERR, "Kyt_Open() : Memory allocation failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            releaseLock(&b->mLifecycleLock);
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
        traceUserLeave(false);
        return KYT_S_EFAIL;
    }

    b->nIntfVerInfo = gIntfVerInfo;
    b->mState = STATE_OPENED;
    *pHandle = p;
    TLOG(TOUCH_LOG_MED, "Kyt_Open() : Exit with handle 0x%08x (uImg) 0x%08x (bImg)",
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)),
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(b)));
    return KYT_S_SUCCESS;
}

extern "C" kytStatus Kyt_Init(kytHandle handle, kytInitParams* pInitParams) {
    (void)pInitParams;
    TLOG(TOUCH_LOG_MED, "Kyt_Init() : E");
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Init() : KYT Handle is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    kyt* p = handle;

    std::lock_guard<std::mutex> initDeInit(g_initDeInitMu);
    MM_ScopedLock lifecycle(b->mLifecycleLock);
    MM_ScopedLock lock(b->mStateLock);
    kytStatus st = lockedStateCheck(b, "Kyt_Init", isOpened);
    if (st != KYT_S_SUCCESS) {
        return st;
    }

    // The loaded states are the process's and the driver's holder votes
    // from them: refuse before they are touched while another instance holds
    // it (Init and DeInit of all instances run one at a time). A later
    // failure puts back the states that were loaded before.
    if (KytAfe_DriverHeldElsewhere(p)) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Init() : KytAfe_Init failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    sPowerConfigByState_t savedStates[KYT_POWER_STATES];
    Kyt_GetLoadedPowerStates(savedStates);

    kytConfigPower& pw = b->sFwkConfig.sPowerConfig;
    // The island must stay off while scanning actively; correct the flag
    // before the active state is loaded with it.
    if (pw.bEnableuImageActive != 0) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Init() : uImage should NOT be enabled in active mode (%d)",
             static_cast<int>(pw.bEnableuImageActive));
        pw.bEnableuImageActive = 0;
    }
    Kyt_ConfigureLoadedPowerState(KYT_POWER_STATE_ACTIVE, pw.nMipsActiveState,
                                  pw.nLatencyActiveState, pw.nBwActiveState,
                                  pw.bEnableuImageActive);
    Kyt_ConfigureLoadedPowerState(KYT_POWER_STATE_SLEEP, pw.nMipsSleepState, pw.nLatencySleepState,
                                  pw.nBwSleepState, pw.bEnableuImageSuspend);
    Kyt_ConfigureLoadedPowerState(KYT_POWER_STATE_TTW, pw.nMipsTtwState, pw.nLatencyTtwState,
                                  pw.nBwTtwState, pw.bEnableuImageTTW);
    Kyt_ConfigureLoadedPowerState(KYT_POWER_STATE_IDLE, pw.nMipsIdleState, pw.nLatencyIdleState,
                                  pw.nBwIdleState, pw.bEnableuImageIdle);

    // Each failure undoes what this call made; KytAfe_DeInit closes the
    // driver only when this instance's KytAfe_Init opened it.
    if (KytAfe_Init(p) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Init() : KytAfe_Init failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        KytAfe_DeInit(p);
        Kyt_RestoreLoadedPowerStates(savedStates);
        return KYT_S_EFAIL;
    }
    if (KytAlgo_Init(p) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Init() : KytAlgo_Init failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        KytAlgo_DeInit(p);
        KytAfe_DeInit(p);
        Kyt_RestoreLoadedPowerStates(savedStates);
        return KYT_S_EFAIL;
    }
    if (Kyt_ComponentInit(p) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Init() : Kyt_ComponentInit failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        KytAlgo_DeInit(p);
        KytAfe_DeInit(p);
        Kyt_RestoreLoadedPowerStates(savedStates);
        return KYT_S_EFAIL;
    }
    // The framework thread's answer is awaited without the state lock.
    lock.unlock();

    uint32_t sig = 0;
    st = KYT_S_SUCCESS;
    if (MM_SignalQ_Wait(b->mThreadResponseSignalQ, &sig) != 0 || sig != THREAD_RESPONSE_READY) {
        if (sig == THREAD_RESPONSE_LAUNCH_FAILED) {
            TLOG(TOUCH_LOG_ERR, "Kyt_Init() : Thread Launch failed ");
        } else {
            TLOG(TOUCH_LOG_ERR, "Kyt_Init() : Unknown signal recieved");
        }
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        st = KYT_S_EFAIL;
    }

    if (st != KYT_S_SUCCESS) {
        // Undo everything in reverse order, without mStateLock (the users
        // drained may need it); the state stays OPENED.
        stopFrameworkThread(b);
        Kyt_ComponentDeInit(p);
        KytAfe_DeInit(p);
    }
    MM_ScopedLock relock(b->mStateLock);
    if (st == KYT_S_SUCCESS) {
        b->bThreadRunning = true;
        b->mState = STATE_INIT;
    } else {
        KytAlgo_DeInit(p);
        Kyt_RestoreLoadedPowerStates(savedStates);
        b->mState = STATE_OPENED;
    }

    if (pw.bEnableuImageIdle == 0 && pw.bEnableuImageSuspend == 0 && pw.bEnableuImageTTW == 0) {
        p->bEnableIslandVote = 0;
        pw.bEnableuImageActive = 0;
    } else {
        Kyt_SetPowerOpenuImage();
        p->bEnableIslandVote = 1;
    }
    relock.unlock();
    TLOG(TOUCH_LOG_MED, "Kyt_Init() : X");
    return st;
}

namespace {

// Posts a start or stop request to the framework thread and waits for its
// answer. Requests are refused without a running thread.
kytStatus threadRequest(kytHandle handle, const char* fn, uint32_t bit, int slot) {
    TLOG(TOUCH_LOG_MED, "%s : E", fn);
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s : KYT Handle is NULL", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    // One lifecycle call at a time, so each caller gets its own answer and
    // no teardown runs between the check and the answer.
    MM_ScopedLock request(b->mLifecycleLock);
    bool running = false;
    StateType state = STATE_NONE;
    {
        MM_ScopedLock lock(b->mStateLock);
        running = b->bThreadRunning && !b->bTeardownBusy;
        state = b->mState;
    }
    if (!running) {
        TLOG(TOUCH_LOG_ERR, "%s : KYT in %d state", fn, static_cast<int>(state));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EINVALSTATE;
    }
    kytStatus st;
    uint32_t sig = 0;
    if (MM_SignalQ_Set(b->mThreadRequestSignalQ, bit) != 0 ||
        MM_SignalQ_Wait(b->mThreadResponseSignalQ, &sig) != 0) {
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        st = KYT_S_EFAIL;
    } else {
        st = b->mThreadResponseCode[slot];
    }
    request.unlock();
    TLOG(TOUCH_LOG_MED, "%s : X", fn);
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
        TLOG(TOUCH_LOG_ERR, "Kyt_GetTouchEvent() : KYT Handle is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    if (pEvent == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_GetTouchEvent() : KYT Handle is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EBADPARAM;
    }
    {
        MM_ScopedLock lock(b->mStateLock);
        if (b->mState == STATE_NONE || b->mState == STATE_OPENED || !b->bComponentsCreated) {
            lock.unlock();
            TLOG(TOUCH_LOG_ERR, "Kyt_GetTouchEvent() : KYT INIT did not happen yet!");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            return KYT_S_EINVALSTATE;
        }
        KytHandle_GetterEnter(handle);
    }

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
                TLOG(TOUCH_LOG_ERR, "Kyt_GetTouchEvent() : Unknown signal %d received",
                     static_cast<int>(sig));
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
                st = KYT_S_EFAIL;
                break;
            }
            if (sig == TOUCH_EVENT_SIGNAL) {
                if (PQ_Pop(b->mTouchEventQ, pEvent) == 1) {
                    handOut(handle, pEvent);
                    break;
                }
                // A stale wake-up: never report an event that is not there.
                TLOG(TOUCH_LOG_ERR, "Kyt_GetTouchEvent(): Event signal set but no event in Q!");
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
                continue;
            }
            if (sig == TOUCH_EVENT_EXIT_SIGNAL) {
                TLOG(TOUCH_LOG_MED, "Kyt_GetTouchEvent(): Exit signal received!");
                st = KYT_S_EINVALSTATE;
                break;
            }
            TLOG(TOUCH_LOG_ERR, "Kyt_GetTouchEvent() : Unknown signal %d received",
                 static_cast<int>(sig));
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            st = KYT_S_EFAIL;
            break;
        }
    }
    // Last touch of the queues: teardown may free them from here on.
    KytHandle_GetterLeave(handle);
    return st;
}

extern "C" kytStatus Kyt_SetTTW(kytHandle handle, uint32_t mask) {
    TLOG(TOUCH_LOG_MED, "Kyt_SetTTW() called");
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetTTW() : KYT Handle is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    MM_ScopedLock lock(b->mStateLock);
    if (handle->nGestureMode == 1) {
        TLOG(TOUCH_LOG_MED, "Already in TTW mode with mask 0x%x, accepting new mask 0x%x!",
             static_cast<unsigned>(handle->sKytAueInfo.TTWmask), static_cast<unsigned>(mask));
    }
    // The driver exists only between Kyt_Init and Kyt_DeInit; the stored
    // mask reaches it at the next stop either way.
    if (b->bAfeQueuesCreated) {
        kytAfe_SetTTW(static_cast<uint8_t>(mask));
    }
    // The island pass reads the mask without the state lock.
    std::atomic_ref<uint16_t>(handle->sKytAueInfo.TTWmask)
        .store(static_cast<uint16_t>(mask), std::memory_order_relaxed);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus Kyt_DeInit(kytHandle handle) {
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_DeInit() : KYT Handle is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    kyt* p = handle;

    std::lock_guard<std::mutex> initDeInit(g_initDeInitMu);
    // A start accepted before this call has had its answer; one after it
    // finds no framework thread.
    MM_ScopedLock lifecycle(b->mLifecycleLock);
    // The state is examined before anything is stopped, so a refused call
    // leaves the framework thread running.
    bool threadRunning = false;
    {
        MM_ScopedLock lock(b->mStateLock);
        if (!isInitOrStopped(b->mState) || b->bTeardownBusy) {
            TLOG(TOUCH_LOG_ERR, "Kyt_DeInit() : KYT in %d state", static_cast<int>(b->mState));
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            return KYT_S_EINVALSTATE;
        }
        b->bTeardownBusy = true;
        threadRunning = b->bThreadRunning;
    }

    if (threadRunning) {
        // Suspend check: touch-to-wake keeps the controller scanning; stop it
        // while no frame is being handled.
        {
            MM_ScopedLock busy(b->mAfeBusyLock);
            MM_ScopedLock frame(b->mFrameLock);
            if (p->nGestureMode != 0) {
                TLOG(TOUCH_LOG_MED, "TTW is enabled! Ensuring AFE is stopped completely");
                Kyt_SetTTW(handle, 0);
                KytAfe_Stop(p);
            }
        }

        stopFrameworkThread(b);
        MM_ScopedLock lock(b->mStateLock);
        b->bThreadRunning = b->mThreadHandle != nullptr;
    }

    bool threadStill = false;
    {
        MM_ScopedLock lock(b->mStateLock);
        threadStill = b->bThreadRunning;
    }

    kytStatus st = KYT_S_SUCCESS;
    if (threadStill) {
        // The thread would not end: keep everything it uses.
        st = KYT_S_EFAIL;
    } else if (KytAfe_DeInit(p) != KYT_S_SUCCESS) {
        // Outside mStateLock: closing the driver joins the SPI thread, whose
        // frame hand-over takes that lock; bTeardownBusy keeps others out.
        TLOG(TOUCH_LOG_ERR, "Kyt_DeInit() : KytAfe_DeInit failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        st = KYT_S_EFAIL;
    }
    // Outside mStateLock: the users it drains may need that lock to leave.
    // They are gone before the algorithm they may call is released.
    if (st == KYT_S_SUCCESS && b->bComponentsCreated && Kyt_ComponentDeInit(p) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_DeInit() : Kyt_ComponentDeInit failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        st = KYT_S_EFAIL;
    }
    MM_ScopedLock lock(b->mStateLock);
    if (st == KYT_S_SUCCESS && KytAlgo_DeInit(p) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_DeInit() : KytAlgo_DeInit failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        st = KYT_S_EFAIL;
    }
    if (st == KYT_S_SUCCESS) {
        p->nGestureMode = 0;
        b->mState = STATE_OPENED;
    }
    b->bTeardownBusy = false;
    return st;
}

extern "C" kytStatus Kyt_Close(kytHandle handle) {
    TLOG(TOUCH_LOG_MED, "Kyt_Close() : E");
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Close() : KYT Handle is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    kytStatus st = KYT_S_SUCCESS;
    {
        MM_ScopedLock lifecycle(b->mLifecycleLock);
        MM_ScopedLock lock(b->mStateLock);
        st = lockedStateCheck(b, "Kyt_Close", isOpened);
        if (st == KYT_S_SUCCESS && KytAfe_Close(handle) != KYT_S_SUCCESS) {
            TLOG(TOUCH_LOG_ERR, "Kyt_Close() : KytAfe_Close failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            st = KYT_S_EFAIL;
        }
        if (st == KYT_S_SUCCESS) {
            // Refuse new callers before anything is released.
            b->mState = STATE_NONE;
        }
    }
    if (st != KYT_S_SUCCESS) {
        return st;
    }
    // Waits for callers that still hold the instance, then forgets it.
    KytHandle_Unregister(handle);

    if (MM_CriticalSection_Release(b->mSensorLock) != 0) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Close() : Sensor lock release failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
    }
    MM_CriticalSection_Release(b->mLifecycleLock);
    MM_CriticalSection_Release(b->mStateLock);

    {
        // The sleep vote is this process's last word only when no other
        // instance holds the driver and votes its own states.
        std::lock_guard<std::mutex> initDeInit(g_initDeInitMu);
        if (!KytAfe_DriverHeldElsewhere(handle)) {
            Kyt_SetLoadedPowerState(KYT_POWER_STATE_SLEEP);
        }
    }
    MM_FREE(b);
    handle->pBImgCtxt = nullptr;
    MM_FREE_UIMG(handle);
    traceUserLeave(true);
    TLOG(TOUCH_LOG_MED, "Kyt_Close() : X");
    return KYT_S_SUCCESS;
}
