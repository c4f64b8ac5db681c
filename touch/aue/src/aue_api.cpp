// The engine interface: instances on a framework instance, the command
// thread's lifetime, use-case requests as command records, and events.
#include <string.h>

#include "aue/aue_internal.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_handle.h"
#include "osal/mm_memory.h"
#include "touchplat/kyt_power.h"

#define TOUCH_LOG_TAG "[AUE] : "

namespace {

// The frame buffers hold at most what a frame record can carry.
constexpr int64_t kMaxFrameSamples = 0xFFFF;

void trace(uint16_t code) {
    KytDebugTrace(KYT_AREA_AUE, AUE_FILE_API, code);
}

void releaseLock(MM_HANDLE* h, bool island) {
    if (*h == nullptr) return;
    if (island) {
        MM_CriticalSection_Release_uImg(*h);
    } else {
        MM_CriticalSection_Release(*h);
    }
    *h = nullptr;
}

void freeContexts(AueContext* c) {
    releaseLock(&c->mLock, true);
    for (MM_HANDLE& l : c->mEventLock) releaseLock(&l, true);
    releaseLock(&c->mLifeLock, false);
    releaseLock(&c->mGateLock, false);
    if (c->mGateSignalQ != nullptr) MM_SignalQ_Release(c->mGateSignalQ);
    c->mGateSignalQ = nullptr;
    if (c->pBImgCtxt != nullptr) MM_free(c->pBImgCtxt, __FILE__, __LINE__);
    MM_free_uimg(c, __FILE__, __LINE__);
}

// Callers that use the thread's queues enter here; false once DeInit has
// begun or before Init.
bool gateEnter(AueContext* c) {
    MM_ScopedLock lock(c->mGateLock);
    if (!c->bRunning) return false;
    ++c->nGateUsers;
    return true;
}

void gateLeave(AueContext* c) {
    MM_ScopedLock lock(c->mGateLock);
    --c->nGateUsers;
    MM_SignalQ_Set(c->mGateSignalQ, 1);
}

class Gate {
  public:
    explicit Gate(AueContext* c) : c_(c), in_(gateEnter(c)) {}
    ~Gate() {
        if (in_) gateLeave(c_);
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    bool in() const { return in_; }

  private:
    AueContext* c_;
    bool in_;
};

// Wakes every caller inside the gate until none is left. The thread has
// ended: a request still waiting gets the error, a GetEvent the wake-up.
void drainGate(AueContext* c) {
    for (;;) {
        {
            MM_ScopedLock lock(c->mGateLock);
            if (c->nGateUsers == 0) return;
        }
        for (MM_HANDLE q : c->sMainThreadHdl.eventAckSignalQ) MM_SignalQ_Set(q, AUE_EVENT_WAKE);
        MM_SignalQ_Set(c->pBImgCtxt->sCmdQInfo.cmdAckSignalQ, AUE_ACK_ERROR);
        uint32_t sig = 0;
        MM_SignalQ_Wait(c->mGateSignalQ, &sig);
    }
}

void freeFrameBuffers(AueContext* c) {
    AueFrameInfo& fi = c->pBImgCtxt->sInputData.sFrameInfo;
    if (fi.baselineFrame != nullptr) MM_free(fi.baselineFrame, __FILE__, __LINE__);
    if (fi.rawFrame != nullptr) MM_free(fi.rawFrame, __FILE__, __LINE__);
    fi.baselineFrame = nullptr;
    fi.rawFrame = nullptr;
    fi.nFrameSamples = 0;
}

struct Request {
    int cmdId;
    const char* name;
    const char* failText;
    uint16_t failCode;
};

constexpr Request kDeInit{MAIN_CMD_DEINIT, nullptr, "AueUcDeInit: Failed to process DEINIT cmd",
                          0x100};
constexpr Request kGetModelSize{MAIN_CMD_GETMODELSIZE, nullptr,
                                "AueUcGetModelSize: Failed to process GETMODELSIZE cmd", 0x50};
constexpr Request kSetModel{MAIN_CMD_SETMODEL, nullptr,
                            "AueUcSetModel: Failed to process SETMODEL cmd", 0x60};
constexpr Request kStart{MAIN_CMD_START, "AueUcStartDetect",
                         "AueUcStartDetect: Failed to process START cmd", 0x70};
constexpr Request kStop{MAIN_CMD_STOP, "AueUcStopDetect",
                        "AueUcStopDetect: Failed to process STOP cmd", 0x200};
constexpr Request kDetect{MAIN_CMD_DETECT, nullptr,
                          "AueUcTrySymbol: Failed to process TrySymbol cmd", 0x80};
constexpr Request kSetParam{MAIN_CMD_SETPARAM, nullptr,
                            "AueUcSetParam: Failed to process SETPARAM cmd", 0x90};
constexpr Request kAdd{MAIN_CMD_ADD, nullptr, "AueUcAddSymbol: Failed to process ADD cmd", 0xA0};
constexpr Request kTrngStart{MAIN_CMD_TRNG_START, nullptr,
                             "AueUcStartTrng: Failed to process TRNG_START cmd", 0xB0};
constexpr Request kTrngStop{MAIN_CMD_TRNG_STOP, nullptr,
                            "AueUcStopTrng: Failed to process TRNG_STOP cmd", 0x300};
constexpr Request kTrngReset{MAIN_CMD_TRNG_RESET, nullptr,
                             "AueUcResetTrng: Failed to process TRNG_RESET cmd", 0x400};
constexpr Request kDel{MAIN_CMD_DEL, nullptr, "AueUcDelSymbol: Failed to process DELETE cmd",
                       0x500};
constexpr Request kDsb{MAIN_CMD_DSB, nullptr, "AueUcDisableSymbol: Failed to process DISABLE cmd",
                       0x600};
constexpr Request kEnb{MAIN_CMD_ENB, nullptr, "AueUcEnableSymbol: Failed to process ENABLE cmd",
                       0xC0};

// Posts one command on the engine and waits for its answer.
AueRet post(AueContext* c, const Request& rq, int uc, void* in, void* out, bool stop = false) {
    Gate gate(c);
    AueRet r = AUE_EFAIL;
    if (gate.in()) {
        if (stop) {
            // A thread waiting in its island loop leaves it before the
            // command arrives.
            if (c->bEnableIslandVote != 0) Kyt_SetIslandStatus(0);
            MM_SignalQ_Set(c->sMainThreadHdl.signalQ, MAIN_EXIT_UIMG_SIG);
        }
        AueCmdInfo cmd = {rq.cmdId, uc, in, out};
        r = aueMainThreadPushCmd(&c->sMainThreadHdl, &c->pBImgCtxt->sCmdQInfo, &cmd);
    }
    if (r != AUE_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s", rq.failText);
        trace(rq.failCode);
        return AUE_EFAIL;
    }
    return AUE_SUCCESS;
}

// The engine and use case of a handle the engine recorded; NULL otherwise.
AueContext* engineOf(AueUcHandle ucHdl, int* uc) {
    if (ucHdl == nullptr || ucHdl->sCommon.pAueHdl == nullptr) return nullptr;
    const int id = ucHdl->sCommon.nUcId & 0xFF;
    if (id >= AUE_UC_MAXUSERCASES) return nullptr;
    AueContext* c = static_cast<AueContext*>(ucHdl->sCommon.pAueHdl);
    MM_ScopedLock lock(c->mLock);
    if (c->mUcHdl[id] != ucHdl) return nullptr;
    *uc = id;
    return c;
}

AueRet ucRequest(AueUcHandle ucHdl, const Request& rq, void* in, void* out) {
    int uc = 0;
    AueContext* c = engineOf(ucHdl, &uc);
    if (c == nullptr) return AUE_EBADPARAM;
    if (rq.name != nullptr) TLOG(TOUCH_LOG_MED, "%s E: UseCase %d", rq.name, uc);
    if (rq.cmdId == MAIN_CMD_STOP && c->mKytHdl == nullptr) return AUE_EBADPARAM;
    AueRet r = post(c, rq, uc, in, out, rq.cmdId == MAIN_CMD_STOP);
    if (r == AUE_SUCCESS && rq.name != nullptr) {
        TLOG(TOUCH_LOG_MED, "%s X: UseCase %d", rq.name, uc);
    }
    return r;
}

}  // namespace

extern "C" {

AueRet AueOpen(AueVer* pAueInfVer, kytHandle kytHdl, AueHandle* aueHdl) {
    if (pAueInfVer == nullptr || aueHdl == nullptr) return AUE_EBADPARAM;
    if (pAueInfVer->majorVersion != 1) {
        TLOG(TOUCH_LOG_ERR, "AueOpen: AUE major version not match!");
        trace(0x10);
        return AUE_EINCOMPATIBLE;
    }
    AueContext* c =
        static_cast<AueContext*>(MM_malloc_uimg(sizeof(AueContext), __FILE__, __LINE__));
    if (c == nullptr) return AUE_ENOSWRES;
    memset(c, 0, sizeof *c);
    c->pBImgCtxt = static_cast<AueCtxt_bimg*>(MM_malloc(sizeof(AueCtxt_bimg), __FILE__, __LINE__));
    if (c->pBImgCtxt == nullptr) {
        freeContexts(c);
        return AUE_ENOSWRES;
    }
    memset(c->pBImgCtxt, 0, sizeof(AueCtxt_bimg));
    if (MM_CriticalSection_Create_uImg(&c->mLock) != 0) {
        c->mLock = nullptr;
        TLOG(TOUCH_LOG_ERR, "AueOpen: Create mLock failed");
        trace(0x11);
        freeContexts(c);
        return AUE_ENOSWRES;
    }
    for (int i = 0; i < AUE_UC_MAXUSERCASES; ++i) {
        if (MM_CriticalSection_Create_uImg(&c->mEventLock[i]) != 0) {
            c->mEventLock[i] = nullptr;
            TLOG(TOUCH_LOG_ERR, "AueOpen: Create mEventLock[%d] failed", i);
            trace(0x12);
            freeContexts(c);
            return AUE_ENOSWRES;
        }
    }
    if (MM_CriticalSection_Create(&c->mLifeLock) != 0 ||
        MM_CriticalSection_Create(&c->mGateLock) != 0 || MM_SignalQ_Create(&c->mGateSignalQ) != 0) {
        TLOG(TOUCH_LOG_ERR, "AueOpen: Create mLock failed");
        trace(0x11);
        freeContexts(c);
        return AUE_ENOSWRES;
    }
    c->mKytHdl = kytHdl;
    *aueHdl = c;
    return AUE_SUCCESS;
}

AueRet AueInit(AueHandle aueHdl) {
    if (aueHdl == nullptr) return AUE_EBADPARAM;
    AueContext* c = aueHdl;
    AueCtxt_bimg* b = c->pBImgCtxt;
    MM_ScopedLock life(c->mLifeLock);
    {
        MM_ScopedLock lock(c->mGateLock);
        if (c->bRunning) return AUE_EINVALSTATE;
    }
    {
        // The framework instance stays live while its records are read.
        KytHandleRef ref(c->mKytHdl);
        kyt_shared_config* shared = nullptr;
        if (ref.bimg() == nullptr || kyt_get_shared_config(c->mKytHdl, &shared) != KYT_S_SUCCESS) {
            TLOG(TOUCH_LOG_ERR, "AueInit: failed to access shared config parameters");
            trace(0x20);
            return AUE_EFAIL;
        }
        if (shared == nullptr) {
            TLOG(TOUCH_LOG_ERR, "AueInit: sharedConfig is null");
            trace(0x21);
            return AUE_EFAIL;
        }
        // The framework swaps its configuration in under its state lock.
        MM_ScopedLock lock(ref.bimg()->mStateLock);
        AueSharedParams& p = c->sParams;
        p.numTxLine = shared->numTxLine;
        p.numRxLine = shared->numRxLine;
        p.numTxLineNoiseSensing = shared->numTxLineNoiseSensing;
        p.numRxLineNoiseSensing = shared->numRxLineNoiseSensing;
        p.numBackgroundScanLine = shared->numBackgroundScanLine;
        p.numTxPixel = shared->numTxPixel;
        p.numRxPixel = shared->numRxPixel;
        p.pixelPitchTxUm = shared->pixelPitchTxUm;
        p.pixelPitchRxUm = shared->pixelPitchRxUm;
        p.sensorPitchTxUm = shared->sensorPitchTxUm;
        p.sensorPitchRxUm = shared->sensorPitchRxUm;
        p.sensorFlipX = shared->sensorFlipX;
        p.sensorFlipY = shared->sensorFlipY;
        p.coordSwapXY = shared->coordSwapXY;
        const int accel = static_cast<int>(ref.bimg()->sFwkConfig.sSensorConfig.nAccelBufferSize);
        p.accelBufferSize = accel < AUE_ACCEL_BUFFER_MAX ? accel : AUE_ACCEL_BUFFER_MAX;
        c->bEnableIslandVote = c->mKytHdl->bEnableIslandVote;
    }
    // The hooks go in before the thread starts, so it never waits for them.
    b->sUcFunc = gAueFunc;
    b->sUcProcs = gAueProcs;
    c->pFuncBImgCb = AueInjectFrameCb_bimg;
    c->pFuncBImgLoop = aueMainThreadLoop_bimg;
    AueRet r = aueMainThreadCreate(&c->sMainThreadHdl, &b->sCmdQInfo, c);
    if (r != AUE_SUCCESS) return r;

    const int tx = c->sParams.numTxLine;
    const int rx = c->sParams.numRxLine;
    const int64_t samples = static_cast<int64_t>(tx) * rx;
    AueFrameInfo& fi = b->sInputData.sFrameInfo;
    if (samples > 0 && samples <= kMaxFrameSamples) {
        const size_t bytes = static_cast<size_t>(samples) * sizeof(int16_t);
        fi.baselineFrame = static_cast<int16_t*>(MM_malloc(bytes, __FILE__, __LINE__));
        if (fi.baselineFrame != nullptr) {
            fi.rawFrame = static_cast<int16_t*>(MM_malloc(bytes, __FILE__, __LINE__));
        }
        fi.nFrameSamples = static_cast<uint32_t>(samples);
    }
    // A geometry no frame record can carry counts as no memory for it.
    if (samples < 0 || samples > kMaxFrameSamples ||
        (samples > 0 && (fi.baselineFrame == nullptr || fi.rawFrame == nullptr))) {
        TLOG(TOUCH_LOG_ERR,
             "AueInit: No enough memory to alloc for AUE inputData! Tx = %d, Rx = %d", tx, rx);
        trace(0x22);
        aueMainThreadDestroy(&c->sMainThreadHdl, &b->sCmdQInfo);
        freeFrameBuffers(c);
        return AUE_ENOSWRES;
    }
    MM_ScopedLock lock(c->mGateLock);
    c->bRunning = true;
    return AUE_SUCCESS;
}

AueRet AueDeInit(AueHandle aueHdl) {
    if (aueHdl == nullptr) return AUE_EBADPARAM;
    AueContext* c = aueHdl;
    AueCtxt_bimg* b = c->pBImgCtxt;
    MM_ScopedLock life(c->mLifeLock);
    {
        MM_ScopedLock lock(c->mGateLock);
        if (!c->bRunning) return AUE_SUCCESS;
        c->bRunning = false;
    }
    if (aueMainThreadStop(&c->sMainThreadHdl, &b->sCmdQInfo) != 0) {
        MM_ScopedLock lock(c->mGateLock);
        c->bRunning = true;
        return AUE_EFAIL;
    }
    // Use cases left running stop here: no frame reaches the engine once the
    // callback is gone (it is called under the framework's callback lock).
    {
        MM_ScopedLock lock(c->mLock);
        for (UserCaseState& s : c->mUcState) s = UC_STATE_IDLE;
    }
    if (c->bCallbackRegistered) {
        Kyt_DeRegisterCallback(c->mKytHdl, AueInjectFrameCb);
        c->bCallbackRegistered = false;
    }
    drainGate(c);
    aueMainThreadRelease(&c->sMainThreadHdl, &b->sCmdQInfo);
    freeFrameBuffers(c);
    return AUE_SUCCESS;
}

AueRet AueClose(AueHandle aueHdl) {
    if (aueHdl == nullptr) return AUE_SUCCESS;
    AueContext* c = aueHdl;
    // A thread still running is stopped first.
    if (AueDeInit(c) != AUE_SUCCESS) return AUE_EFAIL;
    for (int i = 0; i < AUE_UC_MAXUSERCASES; ++i) {
        AueUcHandle h = c->mUcHdl[i];
        if (h == nullptr) continue;
        AueShmBufferPop(h);
        AueUcHdlFn fn = c->pBImgCtxt->sUcFunc.ucDeInit[i];
        if (fn != nullptr) fn(h);
        c->mUcHdl[i] = nullptr;
    }
    freeContexts(c);
    return AUE_SUCCESS;
}

AueRet AueGetEvent(AueHandle aueHdl, AueUsrCaseId nUcId, int* pUcId, void* pAueEvent) {
    if (aueHdl == nullptr || pUcId == nullptr || pAueEvent == nullptr) return AUE_EBADPARAM;
    if (nUcId >= AUE_UC_MAXUSERCASES) return AUE_EBADPARAM;
    AueContext* c = aueHdl;
    TLOG(TOUCH_LOG_MED, "AueGetEvent E: UseCase %d", static_cast<int>(nUcId));
    *pUcId = nUcId;
    Gate gate(c);
    if (!gate.in()) return AUE_EFAIL;
    {
        // No use case, no event to wait for.
        MM_ScopedLock lock(c->mLock);
        if (c->mUcHdl[nUcId] == nullptr) return AUE_EFAIL;
    }
    if (aueMainThreadFetchEvent(&c->sMainThreadHdl, nUcId) != AUE_SUCCESS) return AUE_EFAIL;
    MM_ScopedLock lock(c->mEventLock[nUcId]);
    AueEventInfo& slot = c->sEventInfo[nUcId];
    *pUcId = slot.nUcId;
    if (slot.nUcId != nUcId) {
        TLOG(TOUCH_LOG_ERR,
             "AueGetEvent - Got Mismatch Event! Waiting for user case %d, Event coming with User "
             "case %d",
             static_cast<int>(nUcId), static_cast<int>(slot.nUcId));
        trace(0x30);
        slot.isValid = 0;
        return AUE_EFAIL;
    }
    if (slot.isValid == 0) {
        TLOG(TOUCH_LOG_ERR, "AueGetEvent - Event is stale. Dropping it");
        trace(0x31);
        return AUE_EFAIL;
    }
    AueRet r = AUE_SUCCESS;
    switch (slot.nUcId) {
        case AUE_UC_STROKE:
            memcpy(pAueEvent, &slot.sEventData.sStrokeEvent, sizeof(StrokeEvent));
            break;
        case AUE_UC_BLOB:
            memcpy(pAueEvent, &c->pBImgCtxt->sEventDataBImg[AUE_UC_BLOB], sizeof(BlobEvent));
            break;
        case AUE_UC_SENSOR_FUSION:
            memcpy(pAueEvent, &c->pBImgCtxt->sEventDataBImg[AUE_UC_SENSOR_FUSION],
                   sizeof(SensorFusionOutEvent));
            break;
        default:
            TLOG(TOUCH_LOG_ERR, "AueGetEvent - Unknown user case (%d) from event Q",
                 static_cast<int>(slot.nUcId));
            trace(0x32);
            r = AUE_EFAIL;
            break;
    }
    slot.isValid = 0;
    lock.unlock();
    TLOG(TOUCH_LOG_MED, "AueGetEvent X: UseCase %d - ret %d", static_cast<int>(nUcId),
         static_cast<int>(r));
    return r;
}

AueRet AueUcInit(AueUsrCaseId nUcId, AueHandle aueHdl, AueCfgParamPkt* pParams,
                 AueUcHandle* ppUcHdl) {
    if (aueHdl == nullptr || pParams == nullptr || ppUcHdl == nullptr) return AUE_EBADPARAM;
    if (nUcId >= AUE_UC_MAXUSERCASES) return AUE_EBADPARAM;
    TLOG(TOUCH_LOG_MED, "AueUcInit E: UseCase %d", static_cast<int>(nUcId));
    static constexpr Request kInit{MAIN_CMD_INIT, nullptr, "AueUcInit: Failed to process INIT cmd",
                                   0x40};
    AueUcHandle out = nullptr;
    if (post(aueHdl, kInit, nUcId, pParams, &out) != AUE_SUCCESS) return AUE_EFAIL;
    *ppUcHdl = out;
    TLOG(TOUCH_LOG_MED, "AueUcInit X: UseCase %d", static_cast<int>(nUcId));
    return AUE_SUCCESS;
}

AueRet AueUcDeInit(AueUcHandle ucHdl) {
    int uc = 0;
    AueContext* c = engineOf(ucHdl, &uc);
    if (c == nullptr) return AUE_EBADPARAM;
    TLOG(TOUCH_LOG_MED, "AueUcDeInit E: UseCase %d", uc);
    if (post(c, kDeInit, uc, nullptr, nullptr) != AUE_SUCCESS) return AUE_EFAIL;
    TLOG(TOUCH_LOG_MED, "AueUcDeInit X: UseCase %d", uc);
    return AUE_SUCCESS;
}

AueRet AueUcGetModelSize(AueUcHandle ucHdl, AueModelInfo* modelInfo) {
    if (modelInfo == nullptr) return AUE_EBADPARAM;
    return ucRequest(ucHdl, kGetModelSize, nullptr, modelInfo);
}
AueRet AueUcSetModel(AueUcHandle ucHdl, AueModelInfo* modelInfo) {
    // A use case is never handed a model buffer that is not there.
    if (modelInfo == nullptr || modelInfo->pModelBuffer == nullptr) return AUE_EBADPARAM;
    return ucRequest(ucHdl, kSetModel, modelInfo, nullptr);
}
AueRet AueUcStartDetect(AueUcHandle ucHdl) {
    return ucRequest(ucHdl, kStart, nullptr, nullptr);
}
AueRet AueUcStopDetect(AueUcHandle ucHdl) {
    return ucRequest(ucHdl, kStop, nullptr, nullptr);
}
AueRet AueUcStartTrng(AueUcHandle ucHdl) {
    return ucRequest(ucHdl, kTrngStart, nullptr, nullptr);
}
AueRet AueUcStopTrng(AueUcHandle ucHdl) {
    return ucRequest(ucHdl, kTrngStop, nullptr, nullptr);
}
AueRet AueUcResetTrng(AueUcHandle ucHdl) {
    return ucRequest(ucHdl, kTrngReset, nullptr, nullptr);
}
AueRet AueUcSetParam(AueUcHandle ucHdl, AueCfgParamPkt* pParams) {
    if (pParams == nullptr) return AUE_EBADPARAM;
    return ucRequest(ucHdl, kSetParam, pParams, nullptr);
}
AueRet AueUcAddSymbol(AueUcHandle ucHdl, void* pTrngData, int* pSymbolId) {
    if (pTrngData == nullptr || pSymbolId == nullptr) return AUE_EBADPARAM;
    return ucRequest(ucHdl, kAdd, pTrngData, pSymbolId);
}
AueRet AueUcDelSymbol(AueUcHandle ucHdl, int nSymbolId) {
    return ucRequest(ucHdl, kDel, &nSymbolId, nullptr);
}
AueRet AueUcDisableSymbol(AueUcHandle ucHdl, int nSymbolId) {
    return ucRequest(ucHdl, kDsb, &nSymbolId, nullptr);
}
AueRet AueUcEnableSymbol(AueUcHandle ucHdl, int nSymbolId) {
    return ucRequest(ucHdl, kEnb, &nSymbolId, nullptr);
}
AueRet AueUcTrySymbol(AueUcHandle ucHdl, void* pDetectData, int* pSymbolId) {
    if (pDetectData == nullptr || pSymbolId == nullptr) return AUE_EBADPARAM;
    return ucRequest(ucHdl, kDetect, pDetectData, pSymbolId);
}

}  // extern "C"
