// The command thread AUE_MAIN: its creation and teardown, the command and
// acknowledgement protocol, the dispatch to the use cases, the big-image
// frame job, the event slots and the halt rule.
#include <string.h>

#include "aue/aue_internal.h"
#include "aue/aue_sensor_fusion.h"
#include "blob/blob_use_case.h"
#include "stroke/stroke_use_case.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "fwk/kyt_api.h"
#include "touchplat/touch_platform.h"

// Runs the engine's command thread. A request enters through aueMainThreadPushCmd, which queues
// it, raises MAIN_CMD_SIG and waits; AUE_MAIN takes it in processCmd, dispatches it in runCmd
// through the table of use case functions, and acknowledges the result. Frames reach the same
// thread as MAIN_JOB_SIG and are run by processJob under mLock, with results going to the event
// slots that aueMainThreadFetchEvent waits on. When the last use case goes idle, tryHaltAUE takes
// the frame callback away. Teardown must stop the thread before its queues and locks are released.
#define TOUCH_LOG_TAG "[DRV] : "

namespace {

constexpr int kThreadPriority = 200;
constexpr unsigned kThreadStack = 10240;
// Counted in commands, not bytes. Requests through aueMainThreadPushCmd wait for each other on
// mCmdLock, so they normally do not pile up here.
constexpr uint32_t kCmdQSize = 5;

void trace(uint16_t code) {
    KytDebugTrace(KYT_AREA_AUE, AUE_FILE_THREAD, code);
}

// Counts a use case only when it has both a handle and a non-idle state, unlike allIdle of the
// frame callbacks, which looks at states alone. The caller holds mLock.
bool anyActive(const AueContext* c) {
    for (int i = 0; i < AUE_UC_MAXUSERCASES; ++i) {
        if (c->mUcHdl[i] != nullptr && c->mUcState[i] != UC_STATE_IDLE) return true;
    }
    return false;
}

// Locked because the frame callback reads the states from outside this thread.
void setState(AueContext* c, int uc, UserCaseState st) {
    MM_ScopedLock lock(c->mLock);
    c->mUcState[uc] = st;
}

// The result of an operation; an empty entry answers `empty`.
template <typename Fn, typename... Args>
int call(Fn fn, int empty, Args... args) {
    // The chosen answer decides how a missing operation is acknowledged: detection for blob has no
    // entry and gives 1, an error, while the training entries are asked with 0 and succeed.
    return fn == nullptr ? empty : fn(args...);
}

// The commands after the checks of processCmd; the result is acknowledged.
int runCmd(AueContext* c, const AueCmdInfo& cmd) {
    AueCtxt_bimg* b = c->pBImgCtxt;
    const AueUcFunc& op = b->sUcFunc;
    // Used as an index without a check, since processCmd has already refused ids outside the
    // table.
    const int uc = cmd.nUcId;
    AueUcHandle hdl = c->mUcHdl[uc];
    // An operation is never handed the handle of a use case that does not
    // exist; the use cases refuse NULL too, but need not be reached.
    const int noHandle = 1;
    switch (cmd.cmdId) {
        case MAIN_CMD_INIT: {
            // Parsed before the check for an existing handle, so a repeated init still updates the
            // stored configuration.
            AueParseConfigParams(static_cast<AueCfgParamPkt*>(cmd.input), &b->sConfigParams);
            AueUcHandle* out = static_cast<AueUcHandle*>(cmd.output);
            if (hdl != nullptr) {
                TLOG(TOUCH_LOG_ERR, "processCmd: User case %d already exist!", uc);
                trace(0x61);
                // A repeated init succeeds and returns the handle that exists; ucInit is not run
                // twice.
                if (out != nullptr) *out = hdl;
                return 0;
            }
            AueUcHandle created = nullptr;
            int r = call(op.ucInit[uc], 1, static_cast<void*>(&b->sConfigParams), &c->sParams,
                         &created);
            // Goes by the handle, not by r: if an init reports an error but still hands back an
            // object, it is stored, and MAIN_CMD_DEINIT can free it.
            if (created != nullptr) {
                // Filled in before the handle is stored. The back pointer is what later leads from
                // a use case handle to the engine, as in the heap lookup of the shared buffers.
                created->sCommon.nUcId = uc;
                created->sCommon.pAueHdl = c;
                {
                    MM_ScopedLock lock(c->mLock);
                    c->mUcHdl[uc] = created;
                }
                if (out != nullptr) *out = created;
            }
            return r;
        }
        case MAIN_CMD_DEINIT: {
            // Idle comes first: it makes the job skip this use case and lets tryHaltAUE see
            // whether any other is still active, all before the object is destroyed.
            setState(c, uc, UC_STATE_IDLE);
            // Outside mLock: the framework's callback lock comes first.
            tryHaltAUE(c, static_cast<AueUsrCaseId>(uc));
            {
                MM_ScopedLock lock(c->mEventLock[uc]);
                c->sEventInfo[uc].nUcId = uc;
            }
            // tryHaltAUE wakes the waiter only when the whole engine halts. This wakes it also
            // when another use case keeps running.
            MM_SignalQ_Set(c->sMainThreadHdl.eventAckSignalQ[uc], AUE_EVENT_WAKE);
            int r = hdl == nullptr ? noHandle : call(op.ucDeInit[uc], 1, hdl);
            MM_ScopedLock lock(c->mLock);
            // Cleared whatever ucDeInit returned, so the handle is not used again and a later init
            // creates a new one.
            c->mUcHdl[uc] = nullptr;
            return r;
        }
        case MAIN_CMD_START:
        case MAIN_CMD_TRNG_START:
            // The state is set before the callback is registered; otherwise the first frame could
            // find every use case idle and be dropped.
            setState(c, uc, cmd.cmdId == MAIN_CMD_START ? UC_STATE_DETECT : UC_STATE_TRNG);
            // A second use case finds the callback registered already.
            if (Kyt_RegisterCallback(c->mKytHdl, AueInjectFrameCb, c) == KYT_S_SUCCESS) {
                // Raised only by a successful registration, so that tryHaltAUE removes nothing
                // this engine did not register.
                c->bCallbackRegistered = true;
            }
            return 0;
        case MAIN_CMD_STOP: {
            {
                MM_ScopedLock lock(c->mLock);
                // A stop in another state, for example during training, is logged but still
                // carried out: the state becomes idle and the command succeeds.
                if (c->mUcState[uc] != UC_STATE_DETECT) {
                    TLOG(TOUCH_LOG_ERR, "Trying to stop AUE use case %d that is in state %d", uc,
                         static_cast<int>(c->mUcState[uc]));
                    trace(0x66);
                }
                c->mUcState[uc] = UC_STATE_IDLE;
            }
            // Called after the block has released mLock, as tryHaltAUE takes that lock itself and
            // then calls into the framework.
            tryHaltAUE(c, static_cast<AueUsrCaseId>(uc));
            return 0;
        }
        case MAIN_CMD_DETECT:
            return hdl == nullptr
                       ? noHandle
                       : call(op.ucDetect[uc], 1, hdl, cmd.input, static_cast<int*>(cmd.output));
        case MAIN_CMD_ADD:
            return hdl == nullptr
                       ? noHandle
                       : call(op.ucSymAdd[uc], 1, hdl, cmd.input, static_cast<int*>(cmd.output));
        case MAIN_CMD_DEL:
        case MAIN_CMD_ENB:
        case MAIN_CMD_DSB: {
            AueUcSymbolFn fn = cmd.cmdId == MAIN_CMD_DEL   ? op.ucSymDel[uc]
                               : cmd.cmdId == MAIN_CMD_ENB ? op.ucSymEnb[uc]
                                                           : op.ucSymDsb[uc];
            // The input is a pointer to the symbol id and is dereferenced on the next line, so
            // null is refused here.
            if (hdl == nullptr || cmd.input == nullptr) return noHandle;
            return call(fn, 1, hdl, *static_cast<const int*>(cmd.input));
        }
        case MAIN_CMD_TRNG_RESET:
            // No use case keeps training state to reset: an empty entry
            // succeeds without a call.
            return hdl == nullptr ? noHandle : call(op.ucTrngRst[uc], 0, hdl);
        case MAIN_CMD_TRNG_STOP: {
            int r = 0;
            {
                MM_ScopedLock lock(c->mLock);
                // Outside training there is nothing to stop, and the command succeeds without a
                // call. In training the state goes idle even if ucTrngStop fails; its result is
                // still returned.
                if (c->mUcState[uc] == UC_STATE_TRNG) {
                    // An empty entry stops training like a successful one.
                    r = hdl == nullptr ? 0 : call(op.ucTrngStop[uc], 0, hdl);
                    c->mUcState[uc] = UC_STATE_IDLE;
                }
            }
            tryHaltAUE(c, static_cast<AueUsrCaseId>(uc));
            return r;
        }
        case MAIN_CMD_SETPARAM:
            // As with init, the stored configuration is updated even when the use case has no
            // handle and the command then fails.
            AueParseConfigParams(static_cast<AueCfgParamPkt*>(cmd.input), &b->sConfigParams);
            return hdl == nullptr
                       ? noHandle
                       : call(op.ucSetParam[uc], 1, hdl, static_cast<void*>(&b->sConfigParams));
        case MAIN_CMD_GETPARAM:
            return 0;
        case MAIN_CMD_SETMODEL:
            return hdl == nullptr
                       ? noHandle
                       : call(op.ucSetModelBuf[uc], 1, hdl, static_cast<AueModelInfo*>(cmd.input));
        case MAIN_CMD_GETMODELSIZE:
            return hdl == nullptr ? noHandle
                                  : call(op.ucGetModelSize[uc], 1, hdl,
                                         static_cast<AueModelInfo*>(cmd.output));
        default:
            return 1;
    }
}

// Takes one command and answers it with one acknowledgement. Runs on AUE_MAIN from both loops.
void processCmd(AueContext* c) {
    AueCtxt_bimg* b = c->pBImgCtxt;
    TLOG(TOUCH_LOG_MED, "processCmd: E");
    AueCmdInfo cmd;
    memset(&cmd, 0, sizeof cmd);
    // A signal without a command gets no acknowledgement: nobody asked, and a stray one could be
    // taken for the answer to the next request.
    if (PQ_Pop(&b->sCmdQInfo.cmdQ.taskQHandle, &cmd) != 1) {
        TLOG(TOUCH_LOG_ERR, "processCmd: Cmd Q is empty!");
        trace(0x60);
        TLOG(TOUCH_LOG_MED, "processCmd: X");
        return;
    }
    // Preset to failure, so the two refusals below need only log and are still acknowledged as
    // errors.
    int r = 1;
    if (cmd.cmdId < 0 || cmd.cmdId >= MAIN_CMD_MAXCMDS) {
        TLOG(TOUCH_LOG_ERR, "AUE cmdQ has invalid cmd:%d", static_cast<int>(cmd.cmdId));
        trace(0x68);
    } else if (cmd.nUcId < 0 || cmd.nUcId >= AUE_UC_MAXUSERCASES) {
        // No column for it: refused before anything is indexed.
        TLOG(TOUCH_LOG_ERR, "AUE cmdQ has invalid cmd:%d", static_cast<int>(cmd.cmdId));
        trace(0x68);
    } else {
        r = runCmd(c, cmd);
    }
    // The requester waits for this while holding mCmdLock; a path that skipped it after a
    // successful pop would block that request and those behind it.
    MM_SignalQ_Set(b->sCmdQInfo.cmdAckSignalQ, r == 0 ? AUE_ACK_DONE : AUE_ACK_ERROR);
    TLOG(TOUCH_LOG_MED, "processCmd: X");
}

// Runs under the mLock that processJob holds. That matters because the input borrows the baseline
// buffer, which the next frame would overwrite.
void runUcBlob(AueContext* c) {
    AueCtxt_bimg* b = c->pBImgCtxt;
    if (b->sUcProcs.blobProc == nullptr || c->mUcHdl[AUE_UC_BLOB] == nullptr) return;
    BlobInput in{};
    in.sFrameInfo.baselineFrame = b->sInputData.sFrameInfo.baselineFrame;
    void* ev = nullptr;
    int r = b->sUcProcs.blobProc(c->mUcHdl[AUE_UC_BLOB], &in, &ev);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "runUcBlob: an error occurred while processing frame for blob: %d", r);
        trace(0x70);
        return;
    }
    // A frame without a blob event is normal and wakes nobody.
    if (ev != nullptr && static_cast<const BlobEvent*>(ev)->eventType != AUE_BLOB_EVENT_NONE) {
        TLOG(TOUCH_LOG_MED, "runUcBlob: a blob event has occurred");
        aueMainThreadPublish(c, AUE_UC_BLOB, ev);
    }
}

// Handles only frames for which feedSensorFusion found both a touch and samples; others return
// quietly.
void runUcSensorFusion(AueContext* c) {
    AueCtxt_bimg* b = c->pBImgCtxt;
    if (b->sInputData.flagSensorFusion != SENSOR_FUSION_READY) return;
    touch_ztrc_send_data("SENSOR_FUSION_AUE_PROCESSING: ENTER; ID : %d", 0);
    // AueUcDecisionMaker rules out only the idle state, so a use case in training still gets this
    // far and is turned away here.
    if (c->mUcState[AUE_UC_SENSOR_FUSION] != UC_STATE_DETECT) {
        TLOG(TOUCH_LOG_ERR, "runUcSensorFusion: Unknown state: %d",
             static_cast<int>(c->mUcState[AUE_UC_SENSOR_FUSION]));
        trace(0x80);
        return;
    }
    if (b->sUcProcs.sensorFusionProc == nullptr || c->mUcHdl[AUE_UC_SENSOR_FUSION] == nullptr)
        return;
    TLOG(TOUCH_LOG_MED, "runUcSensorFusion: Call SensorFusionProc E");
    void* ev = nullptr;
    // Pointers into the shared input, valid while processJob holds mLock.
    SensorFusionInput in = {&b->sInputData.sSensorFusionTouchInfo, &b->sInputData.sSensorInfo,
                            &b->sInputData.sFrameInfo};
    int r = b->sUcProcs.sensorFusionProc(c->mUcHdl[AUE_UC_SENSOR_FUSION], &in, &ev);
    TLOG(TOUCH_LOG_MED, "runUcSensorFusion: Call SensorFusionProc X, return %d", r);
    if (r != 0 || ev == nullptr) return;
    aueMainThreadPublish(c, AUE_UC_SENSOR_FUSION, ev);
    const SensorFusionOutEvent* e = static_cast<const SensorFusionOutEvent*>(ev);
    TLOG(TOUCH_LOG_MED, "runUcSensorFusion out: eventType=%d nNumTouches=%d, x=%d y=%d",
         static_cast<int>(e->eventType), static_cast<int>(e->sTouchInfo.nNumTouches),
         static_cast<int>(e->sTouchInfo.sTouchPoint[0].x),
         static_cast<int>(e->sTouchInfo.sTouchPoint[0].y));
    touch_ztrc_send_data("SENSOR_FUSION_AUE_PROCESSING: EXIT; ID : %d", 0);
}

// The big-image frame job. mLock is held over all use cases, so they work on the same frame and no
// state changes between the choice and the runs.
void processJob(AueContext* c) {
    MM_ScopedLock lock(c->mLock);
    bool run[AUE_UC_MAXUSERCASES] = {false, false, false, false};
    AueUcDecisionMaker(c, run);
    if (run[AUE_UC_STROKE]) runUcStroke(c);
    if (run[AUE_UC_BLOB]) runUcBlob(c);
    if (run[AUE_UC_SENSOR_FUSION]) runUcSensorFusion(c);
}

}  // namespace

// One column per use case: stroke, hand biometrics, blob, sensor fusion.
// Every command that reaches an empty entry is answered as processCmd says
// for it.
extern "C" const AueUcFunc gAueFunc = {
    .ucInit = {strokeInit, nullptr, blobInit, SensorFusionInit},
    .ucDeInit = {strokeDeInit, nullptr, blobDeInit, SensorFusionDeInit},
    .ucGetModelSize = {strokeGetModelSize, nullptr, nullptr, SensorFusionGetModelSize},
    .ucSetModelBuf = {strokeSetModelBuffer, nullptr, nullptr, SensorFusionSetModelBuffer},
    .ucDetect = {strokeDetect, nullptr, nullptr, nullptr},
    .ucSymAdd = {strokeSymAdd, nullptr, nullptr, nullptr},
    .ucSymDel = {strokeSymDel, nullptr, nullptr, nullptr},
    .ucSymEnb = {strokeSymEnb, nullptr, nullptr, nullptr},
    .ucSymDsb = {strokeSymDsb, nullptr, nullptr, nullptr},
    .ucTrngRst = {},
    .ucTrngStop = {},
    .ucSetParam = {strokeSetParam, nullptr, blobSetParam, SensorFusionSetParam},
    .ucGetParam = {strokeGetParam, nullptr, nullptr, nullptr}};
// The per-frame entries. Hand biometrics has none, in line with AueUcDecisionMaker, which answers
// false for it.
extern "C" const AueUcProcs gAueProcs = {
    .strokeProc = strokeProc, .blobProc = blobProc, .sensorFusionProc = SensorFusionProc};

// Halts frame delivery once no use case is active; with one still running it returns without any
// effect. The commands call it after setting their own state to idle.
extern "C" void tryHaltAUE(AueHandle aueHdl, AueUsrCaseId nUcId) {
    AueContext* c = aueHdl;
    {
        // Released again before the framework is called. The framework's callback lock comes
        // before mLock, so deregistering with mLock held could deadlock against a frame being
        // delivered.
        MM_ScopedLock lock(c->mLock);
        if (anyActive(c)) return;
    }
    // Only this engine's own registration goes.
    if (c->bCallbackRegistered) {
        Kyt_DeRegisterCallback(c->mKytHdl, AueInjectFrameCb);
        c->bCallbackRegistered = false;
    }
    // Drops a job still pending from an earlier frame. Done after deregistration, or a new frame
    // could raise the signal again.
    MM_SignalQ_Reset(c->sMainThreadHdl.signalQ, MAIN_JOB_SIG);
    // An id at or above the table size halts without waking a waiter.
    if (nUcId < AUE_UC_MAXUSERCASES) {
        MM_SignalQ_Set(c->sMainThreadHdl.eventAckSignalQ[nUcId], AUE_EVENT_WAKE);
    }
}

// Builds lock, queue, signals and thread in that order and, on failure, tears down what exists so
// far. Both structures must come in with null handles and bCreated false, since the teardown goes
// by these to see what was made.
extern "C" AueRet aueMainThreadCreate(AueMainThread* tHandle, AueCmdQInfo* pCmdQInfo, void* pCmp) {
    auto fail = [&](const char* msg, uint16_t code) {
        TLOG(TOUCH_LOG_ERR, "%s", msg);
        trace(code);
        aueMainThreadDestroy(tHandle, pCmdQInfo);
        return static_cast<AueRet>(AUE_ENOSWRES);
    };
    if (MM_CriticalSection_Create(&pCmdQInfo->mCmdLock) != 0) {
        // A failed handle is set to null so that aueMainThreadRelease skips it; the other creation
        // steps do the same.
        pCmdQInfo->mCmdLock = nullptr;
        return fail("Create cmdLock failed", 1);
    }
    pCmdQInfo->cmdQ.nTaskQDataSize = sizeof(AueCmdInfo);
    pCmdQInfo->cmdQ.nTaskQSize = kCmdQSize;
    if (PQ_Init(&pCmdQInfo->cmdQ.taskQHandle, pCmdQInfo->cmdQ.nTaskQDataSize,
                pCmdQInfo->cmdQ.nTaskQSize) != 1) {
        TLOG(TOUCH_LOG_ERR, "Unable to create command queue");
        trace(2);
        return fail("Unable to create AUE main thread queue", 3);
    }
    // The queue is held by value and has no null handle to test, so this flag tells the release
    // that it exists.
    pCmdQInfo->cmdQ.bCreated = true;
    // Adds the specific cause before the general failure: event queue 2 failing logs index 2 and
    // code 5, then code 7. An idx of -1 logs no index.
    auto signalsFailed = [&](const char* msg, int idx, uint16_t code) {
        if (idx >= 0) {
            TLOG(TOUCH_LOG_ERR, "%s [%d]", msg, idx);
        } else {
            TLOG(TOUCH_LOG_ERR, "%s", msg);
        }
        trace(code);
        return fail("Unable to create AUE main thread signals", 7);
    };
    if (MM_SignalQ_Create_uImg(&tHandle->signalQ) != 0) {
        tHandle->signalQ = nullptr;
        return signalsFailed("Unable to create main thread signal Q", -1, 4);
    }
    for (int i = 0; i < AUE_UC_MAXUSERCASES; ++i) {
        if (MM_SignalQ_Create_uImg(&tHandle->eventAckSignalQ[i]) != 0) {
            tHandle->eventAckSignalQ[i] = nullptr;
            return signalsFailed("Unable to create event ack signal Q", i, 5);
        }
    }
    if (MM_SignalQ_Create(&pCmdQInfo->cmdAckSignalQ) != 0) {
        pCmdQInfo->cmdAckSignalQ = nullptr;
        return signalsFailed("Unable to create cmd ack signal Q", -1, 6);
    }
    // Created last, because the thread starts waiting on signalQ at once and needs the queues
    // above.
    if (MM_Thread_CreateEx_uImg(kThreadPriority, 0, aueMainThreadLoop, pCmp, kThreadStack,
                                "AUE_MAIN", &tHandle->handle) != 0) {
        tHandle->handle = nullptr;
        return fail("Unable to create AUE main thread", 8);
    }
    return AUE_SUCCESS;
}

// Ends the thread and then frees those who wait for it, without releasing anything they still use.
// It must run on another thread than AUE_MAIN, which cannot join itself.
extern "C" int aueMainThreadStop(AueMainThread* tHandle, AueCmdQInfo* pCmdQInfo) {
    if (tHandle->handle != nullptr) {
        // Both loops turn this signal into result 1, which ends aueMainThreadLoop.
        MM_SignalQ_Set(tHandle->signalQ, MAIN_EXIT_SIG);
        int status = 0;
        int r = MM_Thread_Join(tHandle->handle, &status);
        // If the join fails the thread may still run, so the handle is kept and the caller learns
        // that nothing may be released.
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "aueMainThreadDestroy: thread join failed: %d", r);
            trace(0x100);
            return 1;
        }
        MM_Thread_Release_uImg(tHandle->handle);
        tHandle->handle = nullptr;
    }
    // Sent after the join, so a waiter gets this wake-up with no further event coming from the
    // ended thread.
    for (MM_HANDLE q : tHandle->eventAckSignalQ) MM_SignalQ_Set(q, AUE_EVENT_WAKE);
    // A request whose command the ended thread never took gets the error.
    MM_SignalQ_Set(pCmdQInfo->cmdAckSignalQ, AUE_ACK_ERROR);
    return 0;
}

// Needs a successful aueMainThreadStop first, and requesters and event waiters must have left,
// since the objects they wait on disappear here. Handles are set to null as they go, so a second
// call finds nothing to release.
extern "C" void aueMainThreadRelease(AueMainThread* tHandle, AueCmdQInfo* pCmdQInfo) {
    if (pCmdQInfo->mCmdLock != nullptr) {
        MM_CriticalSection_Release(pCmdQInfo->mCmdLock);
        pCmdQInfo->mCmdLock = nullptr;
    }
    if (pCmdQInfo->cmdQ.bCreated) {
        PQ_Free(&pCmdQInfo->cmdQ.taskQHandle);
        pCmdQInfo->cmdQ.bCreated = false;
    }
    // The main signal and the event queues came from the _uImg creation call and go back through
    // its release; the acknowledgement queue below uses the plain pair.
    if (tHandle->signalQ != nullptr) {
        MM_SignalQ_Release_uImg(tHandle->signalQ);
        tHandle->signalQ = nullptr;
    }
    for (MM_HANDLE& q : tHandle->eventAckSignalQ) {
        if (q != nullptr) MM_SignalQ_Release_uImg(q);
        q = nullptr;
    }
    if (pCmdQInfo->cmdAckSignalQ != nullptr) {
        MM_SignalQ_Release(pCmdQInfo->cmdAckSignalQ);
        pCmdQInfo->cmdAckSignalQ = nullptr;
    }
}

extern "C" int aueMainThreadDestroy(AueMainThread* tHandle, AueCmdQInfo* pCmdQInfo) {
    // A thread that could not be joined may still use the queues, so they are kept and 1 is
    // returned.
    if (aueMainThreadStop(tHandle, pCmdQInfo) != 0) return 1;
    aueMainThreadRelease(tHandle, pCmdQInfo);
    return 0;
}

// The thread's entry. Each pass ends when the island status may have changed, and the next pass
// reads it again; a nonzero result ends the thread.
extern "C" int aueMainThreadLoop(void* pCmp) {
    while (aueMainThreadLoop_uImage(pCmp) == 0) {
    }
    return 0;
}

// The loop outside island operation. It returns 1 to end the thread and 0 to have the island
// status read again. Commands and jobs do not leave it, unlike in the island loop, where a command
// does.
extern "C" int aueMainThreadLoop_bimg(void* pCmp) {
    AueContext* c = static_cast<AueContext*>(pCmp);
    for (;;) {
        MainThreadSignal sig = MAIN_MAX_SIGNALS;
        if (fetchWork(&c->sMainThreadHdl, &sig) != 0) {
            TLOG(TOUCH_LOG_ERR, "AUE thread received invalid signal:%d", static_cast<int>(sig));
            trace(0x10);
            return 0;
        }
        switch (sig) {
            case MAIN_EXIT_SIG:
                return 1;
            case MAIN_EXIT_BIMG_SIG:
                return 0;
            case MAIN_CMD_SIG:
                processCmd(c);
                break;
            case MAIN_JOB_SIG:
                processJob(c);
                break;
            // leaveIsland sends this for gestures found in the big image too; there is no island
            // operation to leave here, so it is ignored.
            case MAIN_EXIT_UIMG_SIG:
                break;
            default:
                TLOG(TOUCH_LOG_ERR, "AUE thread received invalid signal:%d", static_cast<int>(sig));
                trace(0x11);
                break;
        }
    }
}

// Served from the island loop too, where the same command signal arrives.
extern "C" void aueMainThreadProcessCmd(AueContext* c) {
    processCmd(c);
}

// Sends one command and blocks until it is answered. It must not be called on AUE_MAIN, which
// would wait for its own acknowledgement. The buffers behind input and output are used by that
// thread and have to stay valid until the answer.
extern "C" AueRet aueMainThreadPushCmd(AueMainThread* tHandle, AueCmdQInfo* pCmdQInfo,
                                       AueCmdInfo* pCmdInfo) {
    // Held until the acknowledgement arrives. The answer carries no command id, so only one
    // request at a time may be open.
    MM_ScopedLock lock(pCmdQInfo->mCmdLock);
    if (PQ_Push(&pCmdQInfo->cmdQ.taskQHandle, pCmdInfo) != 1) {
        TLOG(TOUCH_LOG_ERR, "aueMainThreadPushCmd: Failed to push cmd to Q");
        trace(0x30);
        return AUE_EFAIL;
    }
    // Raised after the push; the other way round the thread could wake to an empty queue and send
    // no answer.
    MM_SignalQ_Set(tHandle->signalQ, MAIN_CMD_SIG);
    uint32_t sig = 0;
    int r = MM_SignalQ_Wait(pCmdQInfo->cmdAckSignalQ, &sig);
    // Everything else ends in AUE_EFAIL. An error answer leaves codes 0x40 and 0x31, an unknown
    // signal 0x41 and 0x31, and a failed wait only 0x31.
    if (r == 0 && sig == AUE_ACK_DONE) return AUE_SUCCESS;
    if (r == 0 && sig == AUE_ACK_ERROR) {
        TLOG(TOUCH_LOG_ERR, "cmdAckQ received ERROR signal");
        trace(0x40);
    } else if (r == 0) {
        TLOG(TOUCH_LOG_ERR, "cmdAckQ received unknown signal:%d", static_cast<int>(sig));
        trace(0x41);
    }
    TLOG(TOUCH_LOG_ERR, "aueMainThreadPushCmd: Failed to process cmd: %d",
         static_cast<int>(pCmdInfo->cmdId));
    trace(0x31);
    return AUE_EFAIL;
}

// Blocks until the use case has an event or is being stopped. It only reports that an event is
// ready; the data stays in the slot filled by aueMainThreadPublishTraced.
extern "C" AueRet aueMainThreadFetchEvent(AueMainThread* tHandle, AueUsrCaseId nUcId) {
    if (nUcId >= AUE_UC_MAXUSERCASES) return AUE_EBADPARAM;
    uint32_t sig = 0;
    int r = MM_SignalQ_Wait(tHandle->eventAckSignalQ[nUcId], &sig);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "eventAckQ returned without signal:%d", static_cast<int>(sig));
        trace(0x52);
        return AUE_EFAIL;
    }
    switch (sig) {
        case AUE_EVENT_READY:
            return AUE_SUCCESS;
        // Sent on deinit, halt and thread stop. It is an expected end of the wait, so it returns
        // failure without an error log, and the caller must not read the slot.
        case AUE_EVENT_WAKE:
            return AUE_EFAIL;
        case AUE_EVENT_ERROR:
            TLOG(TOUCH_LOG_ERR, "eventAckQ received ERROR signal");
            trace(0x50);
            return AUE_EFAIL;
        default:
            TLOG(TOUCH_LOG_ERR, "eventAckQ received unknown signal:%d", static_cast<int>(sig));
            trace(0x51);
            return AUE_EFAIL;
    }
}
