// Gesture-engine methods of the Zipcall_Touch interface. The host holds
// registry ids for the engine and its use cases; an id that is not live is
// refused here without reaching the engine.
#include <string.h>

#include "aue/aue_api.h"
#include "fwk/kyt_api.h"
#include "common/touch_log.h"
#include "transport/zipcall_touch.h"
#include "transport/zipcall_touch_handles.h"
#include "transport/zipcall_touch_ztrc.h"

#define TOUCH_LOG_TAG "[DRV] : "

namespace {

// A live handle for the length of one call.
template <typename T>
class Ref {
  public:
    Ref(ZtHandleKind kind, uint32_t id)
        : kind_(kind), id_(id), p_(static_cast<T>(ZtHandle_Get(kind, id))) {}
    ~Ref() {
        if (p_ != nullptr) ZtHandle_Put(kind_, id_);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T get() const { return p_; }

  private:
    ZtHandleKind kind_;
    uint32_t id_;
    T p_;
};

using EngineRef = Ref<AueHandle>;
using UcRef = Ref<AueUcHandle>;

void logE(const char* fn) {
    TLOG(TOUCH_LOG_MED, "%s E", fn);
}
void logX(const char* fn) {
    TLOG(TOUCH_LOG_MED, "%s X", fn);
}
void logFailed(const char* callee) {
    TLOG(TOUCH_LOG_MED, "%s failed", callee);
}

// Size of the event a use case copies out whole; 0 for use cases without events.
int eventSize(uint8_t ucId) {
    switch (ucId) {
        case AUE_UC_STROKE:
            return AUE_STROKE_EVENT_SIZE;
        case AUE_UC_BLOB:
            return AUE_BLOB_EVENT_SIZE;
        case AUE_UC_SENSOR_FUSION:
            return AUE_SENSOR_FUSION_EVENT_SIZE;
        default:
            return 0;
    }
}

// Use-case commands that take only the handle.
int ucSimple(const char* fn, const char* callee, uint32_t ucHdl, AueRet (*call)(AueUcHandle)) {
    logE(fn);
    UcRef uc(ZT_HANDLE_AUE_UC, ucHdl);
    int r = 0;
    if (uc.get() == nullptr || call(uc.get()) != AUE_SUCCESS) {
        logFailed(callee);
        r = 1;
    }
    logX(fn);
    return r;
}

int ucSymbol(const char* fn, const char* callee, uint32_t ucHdl, uint32_t id,
             AueRet (*call)(AueUcHandle, int)) {
    logE(fn);
    UcRef uc(ZT_HANDLE_AUE_UC, ucHdl);
    int r = 0;
    if (uc.get() == nullptr || call(uc.get(), static_cast<int>(id)) != AUE_SUCCESS) {
        logFailed(callee);
        r = 1;
    }
    logX(fn);
    return r;
}

}  // namespace

extern "C" {

int Zipcall_Touch_AUE_OpenSys(zipcall_handle64 h, const Zipcall_Touch_AUE_INTERFACE_VER* sAueInfVer,
                              Zipcall_Touch_KYT_HANDLE kytHdl, Zipcall_Touch_AUE_HANDLE* aueHdl) {
    (void)h;
    logE(__func__);
    int r = 0;
    kytHandle k = Kyt_AcquireHandle(kytHdl);
    AueVer ver = {static_cast<uint32_t>(sAueInfVer->major),
                  static_cast<uint32_t>(sAueInfVer->minor)};
    AueHandle a = nullptr;
    // The engine keeps the framework handle: it must name a live instance.
    if (k == nullptr || AueOpen(&ver, k, &a) != AUE_SUCCESS || a == nullptr) {
        logFailed("AueOpen");
        r = 1;
    } else {
        uint32_t id = ZtHandle_Register(ZT_HANDLE_AUE, a, 0);
        if (id == 0) {
            logFailed("AueOpen");
            AueClose(a);
            r = 1;
        } else {
            *aueHdl = id;
        }
    }
    if (k != nullptr) Kyt_ReleaseHandle(k);
    logX(__func__);
    return r;
}

int Zipcall_Touch_AUE_CloseSys(zipcall_handle64 h, Zipcall_Touch_AUE_HANDLE aueHdl) {
    (void)h;
    logE(__func__);
    int r = 0;
    AueHandle a = static_cast<AueHandle>(ZtHandle_BeginClose(ZT_HANDLE_AUE, aueHdl));
    if (a == nullptr) {
        logFailed("AueClose");
        r = 1;
    } else if (AueClose(a) != AUE_SUCCESS) {
        ZtHandle_Restore(ZT_HANDLE_AUE, aueHdl);
        logFailed("AueClose");
        r = 1;
    } else {
        ZtHandle_Remove(ZT_HANDLE_AUE, aueHdl);
    }
    logX(__func__);
    return r;
}

int Zipcall_Touch_AUE_Init(zipcall_handle64 h, Zipcall_Touch_AUE_HANDLE aueHdl, int32_t numTxLine,
                           int32_t numRxLine) {
    (void)h;
    // The engine takes the geometry from the framework's shared configuration.
    (void)numTxLine;
    (void)numRxLine;
    logE(__func__);
    EngineRef a(ZT_HANDLE_AUE, aueHdl);
    int r = 0;
    if (a.get() == nullptr || AueInit(a.get()) != AUE_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "AueInit failed!");
        r = 1;
    }
    logX(__func__);
    return r;
}

int Zipcall_Touch_AUE_DeInit(zipcall_handle64 h, Zipcall_Touch_AUE_HANDLE aueHdl) {
    (void)h;
    logE(__func__);
    EngineRef a(ZT_HANDLE_AUE, aueHdl);
    int r = 0;
    if (a.get() == nullptr || AueDeInit(a.get()) != AUE_SUCCESS) {
        logFailed("AueDeInit");
        r = 1;
    }
    if (AueShmBufferClear() != 0) {
        logFailed("AueShmBufferClear");
        r = 1;
    }
    logX(__func__);
    return r;
}

int Zipcall_Touch_AUE_GetEvent(zipcall_handle64 h, Zipcall_Touch_AUE_HANDLE aueHdl,
                               Zipcall_Touch_AUE_USE_CASE_ID nUcId, uint8_t* pAueEvent,
                               int pAueEventLen, uint32_t* pUcId,
                               Zipcall_Touch_AUE_BUFFER_INFO* pBufInfo) {
    (void)h;
    logE(__func__);
    const uint8_t ucId = static_cast<uint8_t>(nUcId);
    // The engine copies the use case's whole event: the host's buffer must
    // hold it.
    const int need = eventSize(ucId);
    if (need == 0 || pAueEventLen < need) {
        TLOG(TOUCH_LOG_ERR, "Event buffer not enough size. EventSize:%d, BufferSize:%d", need,
             pAueEventLen);
        logFailed("AueGetEvent");
        return 1;
    }
    EngineRef a(ZT_HANDLE_AUE, aueHdl);
    int uc = 0;
    if (a.get() == nullptr || AueGetEvent(a.get(), ucId, &uc, pAueEvent) != AUE_SUCCESS) {
        logFailed("AueGetEvent");
        return 1;
    }
    TLOG(TOUCH_LOG_MED, "AueGetEvent Success!");
    ZtCheckpoint("AUE_TTW_EVENT_SEND: ENTER; ID : %d", 0);
    uint64_t vapps = 0;
    int size = 0;
    if (AueShmBufferGetVapps(uc, &vapps, &size) != 0) {
        logFailed("AueShmBufferGetVapps");
        return 1;
    }
    *pUcId = static_cast<uint32_t>(uc);
    pBufInfo->nBufferAppsAddr = vapps;
    pBufInfo->nBufferSize = static_cast<uint32_t>(size);
    logX(__func__);
    return 0;
}

int Zipcall_Touch_AUE_FlushBuffer(zipcall_handle64 h, uint8_t* pBuf, int pBufLen) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_AUE_FlushBuffer: flush buffer @0x%p with %d Bytes",
         static_cast<void*>(pBuf), pBufLen);
    return 0;
}

int Zipcall_Touch_AUE_UcInit(zipcall_handle64 h, Zipcall_Touch_AUE_USE_CASE_ID nUcId,
                             Zipcall_Touch_AUE_HANDLE aueHdl,
                             const Zipcall_Touch_AUE_CONFIG_PARAMS* pConfigPkt,
                             Zipcall_Touch_AUE_CS_HANDLE* ppUcHdl) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "%s E with user case %d", __func__, static_cast<int>(nUcId));
    EngineRef a(ZT_HANDLE_AUE, aueHdl);
    AueCfgParamPkt cfg = {const_cast<uint8_t*>(pConfigPkt->pConfigPkt), pConfigPkt->pConfigPktLen};
    AueUcHandle uc = nullptr;
    int r = 0;
    if (a.get() == nullptr ||
        AueUcInit(static_cast<AueUsrCaseId>(nUcId), a.get(), &cfg, &uc) != AUE_SUCCESS ||
        uc == nullptr) {
        logFailed("AueUcInit");
        r = 1;
    } else if (AueShmBufferPush(uc, static_cast<int>(nUcId)) != 0) {
        logFailed("AueShmBufferPush");
        r = 4;
    } else {
        // An existing use case comes back with its existing handle.
        uint32_t id = ZtHandle_Find(ZT_HANDLE_AUE_UC, uc);
        if (id == 0) id = ZtHandle_Register(ZT_HANDLE_AUE_UC, uc, aueHdl);
        if (id == 0) {
            logFailed("AueShmBufferPush");
            r = 4;
        } else {
            *ppUcHdl = id;
        }
    }
    logX(__func__);
    return r;
}

int Zipcall_Touch_AUE_UcDeInit(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl) {
    (void)h;
    logE(__func__);
    int r = 0;
    AueUcHandle uc = static_cast<AueUcHandle>(ZtHandle_BeginClose(ZT_HANDLE_AUE_UC, ucHdl));
    if (uc == nullptr) {
        logFailed("AueUcDeInit");
        r = 1;
    } else if (AueUcDeInit(uc) != AUE_SUCCESS) {
        ZtHandle_Restore(ZT_HANDLE_AUE_UC, ucHdl);
        logFailed("AueUcDeInit");
        r = 1;
    } else {
        ZtHandle_Remove(ZT_HANDLE_AUE_UC, ucHdl);
    }
    logX(__func__);
    return r;
}

int Zipcall_Touch_AUE_UcGetModelInfo(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                     uint32_t* modelSize, uint32_t* modelCnt,
                                     uint64_t* modelBufferAddr) {
    (void)h;
    logE(__func__);
    UcRef uc(ZT_HANDLE_AUE_UC, ucHdl);
    AueModelInfo mi;
    memset(&mi, 0, sizeof mi);
    if (uc.get() == nullptr || AueUcGetModelSize(uc.get(), &mi) != AUE_SUCCESS) {
        logFailed("AueUcGetModelInfo");
        return 1;
    }
    // Whole pages; a size that does not fit the allocator's int is refused.
    const uint64_t bytes = static_cast<uint64_t>(mi.nModelSize) * mi.nModelCnt;
    const uint64_t rounded = (bytes + 4095u) & ~static_cast<uint64_t>(4095u);
    uint64_t vapps = 0;
    if (rounded > 0x7FFFFFFFu ||
        AueShmBufferAlloc(uc.get(), static_cast<int>(rounded), &vapps) != 0) {
        logFailed("AueShmBufferAlloc");
        return 4;
    }
    *modelSize = mi.nModelSize;
    *modelCnt = mi.nModelCnt;
    *modelBufferAddr = vapps;
    logX(__func__);
    return 0;
}

int Zipcall_Touch_AUE_UcSetModel(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                 const uint8_t* pModelBuffer, int pModelBufferLen,
                                 uint32_t modelCnt) {
    (void)h;
    // The model travels through the buffer mapped by AUE_UcGetModelInfo.
    (void)pModelBuffer;
    (void)pModelBufferLen;
    logE(__func__);
    UcRef uc(ZT_HANDLE_AUE_UC, ucHdl);
    uint64_t vovra = 0;
    if (uc.get() == nullptr || AueShmBufferGetVovra(uc.get(), &vovra) != 0 || vovra == 0) {
        logFailed("AueShmBufferGetVovra");
        return 1;
    }
    void* model = reinterpret_cast<void*>(static_cast<uintptr_t>(vovra));
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_AUE_UcSetModel: modelBuf = %p", model);
    AueModelInfo mi = {0, modelCnt, model};
    int r = 0;
    if (AueUcSetModel(uc.get(), &mi) != AUE_SUCCESS) {
        logFailed("AueUcSetModel");
        r = 1;
    }
    TLOG(TOUCH_LOG_MED, "Zipcall_KYT_Touch_AueUcSetModel X");
    return r;
}

int Zipcall_Touch_AUE_UcStartDetect(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl) {
    (void)h;
    return ucSimple(__func__, "AueUcStartDetect", ucHdl, AueUcStartDetect);
}

int Zipcall_Touch_AUE_UcStopDetect(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl) {
    (void)h;
    return ucSimple(__func__, "AueUcStopDetect", ucHdl, AueUcStopDetect);
}

int Zipcall_Touch_AUE_UcStartTrng(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl) {
    (void)h;
    return ucSimple(__func__, "AueUcStartTrng", ucHdl, AueUcStartTrng);
}

int Zipcall_Touch_AUE_UcStopTrng(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl) {
    (void)h;
    return ucSimple(__func__, "AueUcStopTrng", ucHdl, AueUcStopTrng);
}

int Zipcall_Touch_AUE_UcResetTrng(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl) {
    (void)h;
    return ucSimple(__func__, "AueUcResetTrng", ucHdl, AueUcResetTrng);
}

int Zipcall_Touch_AUE_UcSetParam(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                 const Zipcall_Touch_AUE_CONFIG_PARAMS* pConfigPkt) {
    (void)h;
    logE(__func__);
    UcRef uc(ZT_HANDLE_AUE_UC, ucHdl);
    AueCfgParamPkt cfg = {const_cast<uint8_t*>(pConfigPkt->pConfigPkt), pConfigPkt->pConfigPktLen};
    int r = 0;
    if (uc.get() == nullptr || AueUcSetParam(uc.get(), &cfg) != AUE_SUCCESS) {
        logFailed("AueUcSetParam");
        r = 1;
    }
    logX(__func__);
    return r;
}

int Zipcall_Touch_AUE_UcAddSymbol(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                  const uint8_t* pTrngData, int pTrngDataLen, uint8_t* pModelBuffer,
                                  int pModelBufferLen, uint32_t* pSymbolId) {
    (void)h;
    (void)pModelBuffer;
    (void)pModelBufferLen;
    logE(__func__);
    // The engine reads a whole training record: refuse shorter data, and hand
    // it an aligned copy of exactly that size.
    if (pTrngDataLen < AUE_STROKE_TRNG_DATA_SIZE) {
        TLOG(TOUCH_LOG_ERR, "Training data not enough size. DataSize:%d, Required:%d", pTrngDataLen,
             AUE_STROKE_TRNG_DATA_SIZE);
        logFailed("AueUcAddSymbol");
        return 1;
    }
    UcRef uc(ZT_HANDLE_AUE_UC, ucHdl);
    alignas(8) uint8_t data[AUE_STROKE_TRNG_DATA_SIZE];
    memcpy(data, pTrngData, sizeof data);
    int id = 0;
    int r = 0;
    if (uc.get() == nullptr || AueUcAddSymbol(uc.get(), data, &id) != AUE_SUCCESS) {
        logFailed("AueUcAddSymbol");
        r = 1;
    } else {
        *pSymbolId = static_cast<uint32_t>(id);
    }
    logX(__func__);
    return r;
}

int Zipcall_Touch_AUE_UcDelSymbol(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                  uint32_t nSymbolId, uint8_t* pModelBuffer, int pModelBufferLen) {
    (void)h;
    (void)pModelBuffer;
    (void)pModelBufferLen;
    return ucSymbol(__func__, "AueUcDelSymbol", ucHdl, nSymbolId, AueUcDelSymbol);
}

int Zipcall_Touch_AUE_UcDisableSymbol(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                      uint32_t nSymbolId) {
    (void)h;
    return ucSymbol(__func__, "AueUcDisableSymbol", ucHdl, nSymbolId, AueUcDisableSymbol);
}

int Zipcall_Touch_AUE_UcEnableSymbol(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                     uint32_t nSymbolId) {
    (void)h;
    return ucSymbol(__func__, "AueUcEnableSymbol", ucHdl, nSymbolId, AueUcEnableSymbol);
}

int Zipcall_Touch_AUE_UcTrySymbol(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                  const uint8_t* pDetectData, int pDetectDataLen,
                                  uint32_t* pSymbolId) {
    (void)h;
    logE(__func__);
    if (pDetectDataLen < AUE_STROKE_TRAJECTORY_SIZE) {
        TLOG(TOUCH_LOG_ERR, "Detection data not enough size. DataSize:%d, Required:%d",
             pDetectDataLen, AUE_STROKE_TRAJECTORY_SIZE);
        logFailed("AueUcTrySymbol");
        return 1;
    }
    UcRef uc(ZT_HANDLE_AUE_UC, ucHdl);
    alignas(8) uint8_t data[AUE_STROKE_TRAJECTORY_SIZE];
    memcpy(data, pDetectData, sizeof data);
    int id = 0;
    int r = 0;
    if (uc.get() == nullptr || AueUcTrySymbol(uc.get(), data, &id) != AUE_SUCCESS) {
        logFailed("AueUcTrySymbol");
        r = 1;
    } else {
        *pSymbolId = static_cast<uint32_t>(id);
    }
    logX(__func__);
    return r;
}

}  // extern "C"
