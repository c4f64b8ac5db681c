// Gesture-engine double: the engine API with the fixed event sizes and model
// sizes of the real engine, events that tests post, and the table of model
// buffers shared with the host over the host-memory stand-in.
#include "aue_double.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "zipcall.h"

struct AueContext {
    kytHandle kyt;
};

struct AueUcContext {
    AueUsrCaseId ucId;
    AueContext* engine;
    bool cancelled;
    void* model;
};

namespace {

struct ShmSlot {
    AueUcHandle uc;
    int ucId;
    int size;
    uint64_t vapps;
    uint64_t vovra;
};

std::mutex g_lock;
std::condition_variable g_cv;
std::map<std::string, int> g_fail;
std::map<std::string, int> g_calls;
std::deque<std::vector<uint8_t>> g_events[AUE_UC_MAXUSERCASES];
std::vector<AueUcContext*> g_ucs;
int g_instances = 0;
int g_lastUc = -1;
int g_symbolId = 7;
uint32_t g_recordSum = 0;
void* g_model = nullptr;
int g_heapId = 0;
ShmSlot g_shm[4];

int eventSize(int uc) {
    switch (uc) {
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

// Under g_lock: counts the call and answers an injected result (or -1).
int enter(const char* fn) {
    ++g_calls[fn];
    auto it = g_fail.find(fn);
    if (it == g_fail.end()) return -1;
    int r = it->second;
    g_fail.erase(it);
    return r;
}

uint32_t sum(const void* p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += static_cast<const uint8_t*>(p)[i];
    return s;
}

AueRet ucCommand(const char* fn, AueUcHandle uc) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter(fn);
    if (f >= 0) return static_cast<AueRet>(f);
    return uc == nullptr ? AUE_EBADPARAM : AUE_SUCCESS;
}

ShmSlot* slotOf(AueUcHandle uc) {
    for (ShmSlot& s : g_shm) {
        if (s.uc == uc && uc != nullptr) return &s;
    }
    return nullptr;
}

}  // namespace

namespace aue_double {

void PostEvent(AueUsrCaseId uc, const void* bytes, size_t len) {
    std::lock_guard<std::mutex> g(g_lock);
    if (uc >= AUE_UC_MAXUSERCASES) return;
    std::vector<uint8_t> ev(static_cast<size_t>(eventSize(uc)), 0);
    std::memcpy(ev.data(), bytes, len < ev.size() ? len : ev.size());
    g_events[uc].push_back(std::move(ev));
    g_cv.notify_all();
}

void FailNext(const std::string& fn, int result) {
    std::lock_guard<std::mutex> g(g_lock);
    g_fail[fn] = result;
}

int Calls(const std::string& fn) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_calls.find(fn);
    return it == g_calls.end() ? 0 : it->second;
}

int LastUcId() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_lastUc;
}

void SetSymbolId(int id) {
    std::lock_guard<std::mutex> g(g_lock);
    g_symbolId = id;
}

uint32_t LastRecordSum() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_recordSum;
}

void* LastModelBuffer() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_model;
}

int LiveInstances() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_instances;
}

int LiveUseCases() {
    std::lock_guard<std::mutex> g(g_lock);
    return static_cast<int>(g_ucs.size());
}

void SetShmHeapId(int heapId) {
    std::lock_guard<std::mutex> g(g_lock);
    g_heapId = heapId;
}

void Reset() {
    std::lock_guard<std::mutex> g(g_lock);
    g_fail.clear();
    g_calls.clear();
    for (auto& q : g_events) q.clear();
    g_lastUc = -1;
    g_symbolId = 7;
    g_recordSum = 0;
    g_model = nullptr;
}

}  // namespace aue_double

extern "C" {

AueRet AueOpen(AueVer* pVer, kytHandle kytHdl, AueHandle* pAueHdl) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueOpen");
    if (f >= 0) return static_cast<AueRet>(f);
    if (pVer == nullptr || pAueHdl == nullptr) return AUE_EBADPARAM;
    if (pVer->majorVersion != 1) return AUE_EINCOMPATIBLE;
    *pAueHdl = new AueContext{kytHdl};
    ++g_instances;
    return AUE_SUCCESS;
}

AueRet AueClose(AueHandle aueHdl) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueClose");
    if (f >= 0) return static_cast<AueRet>(f);
    if (aueHdl != nullptr) {
        for (auto it = g_ucs.begin(); it != g_ucs.end();) {
            if ((*it)->engine == aueHdl) {
                delete *it;
                it = g_ucs.erase(it);
            } else {
                ++it;
            }
        }
        delete aueHdl;
        --g_instances;
    }
    return AUE_SUCCESS;
}

AueRet AueInit(AueHandle aueHdl) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueInit");
    if (f >= 0) return static_cast<AueRet>(f);
    return aueHdl == nullptr ? AUE_EBADPARAM : AUE_SUCCESS;
}

AueRet AueDeInit(AueHandle aueHdl) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueDeInit");
    if (f >= 0) return static_cast<AueRet>(f);
    return aueHdl == nullptr ? AUE_EBADPARAM : AUE_SUCCESS;
}

AueRet AueGetEvent(AueHandle aueHdl, AueUsrCaseId ucId, int* pUcId, void* pEvent) {
    std::unique_lock<std::mutex> g(g_lock);
    int f = enter("AueGetEvent");
    g_lastUc = ucId;
    if (f >= 0) return static_cast<AueRet>(f);
    if (aueHdl == nullptr || ucId >= AUE_UC_MAXUSERCASES || eventSize(ucId) == 0) return AUE_EFAIL;
    AueUcContext* uc = nullptr;
    for (AueUcContext* c : g_ucs) {
        if (c->engine == aueHdl && c->ucId == ucId) uc = c;
    }
    if (uc == nullptr) return AUE_EFAIL;
    g_cv.wait(g, [&] {
        bool alive = false;
        for (AueUcContext* c : g_ucs) alive = alive || c == uc;
        return !alive || uc->cancelled || !g_events[ucId].empty();
    });
    bool alive = false;
    for (AueUcContext* c : g_ucs) alive = alive || c == uc;
    if (!alive || uc->cancelled || g_events[ucId].empty()) return AUE_EFAIL;
    std::vector<uint8_t> ev = std::move(g_events[ucId].front());
    g_events[ucId].pop_front();
    // The whole event, as the real engine copies it.
    std::memcpy(pEvent, ev.data(), ev.size());
    *pUcId = ucId;
    return AUE_SUCCESS;
}

AueRet AueUcInit(AueUsrCaseId ucId, AueHandle aueHdl, AueCfgParamPkt* pCfg, AueUcHandle* pUcHdl) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueUcInit");
    g_lastUc = ucId;
    if (f >= 0) return static_cast<AueRet>(f);
    if (aueHdl == nullptr || pCfg == nullptr || pUcHdl == nullptr) return AUE_EBADPARAM;
    if (ucId >= AUE_UC_MAXUSERCASES) return AUE_EFAIL;
    for (AueUcContext* c : g_ucs) {
        if (c->engine == aueHdl && c->ucId == ucId) {
            *pUcHdl = c;
            return AUE_SUCCESS;
        }
    }
    AueUcContext* c = new AueUcContext{ucId, aueHdl, false, nullptr};
    g_ucs.push_back(c);
    *pUcHdl = c;
    return AUE_SUCCESS;
}

AueRet AueUcDeInit(AueUcHandle ucHdl) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueUcDeInit");
    if (f >= 0) return static_cast<AueRet>(f);
    if (ucHdl == nullptr) return AUE_EBADPARAM;
    for (auto it = g_ucs.begin(); it != g_ucs.end(); ++it) {
        if (*it == ucHdl) {
            delete *it;
            g_ucs.erase(it);
            g_cv.notify_all();
            return AUE_SUCCESS;
        }
    }
    return AUE_EFAIL;
}

AueRet AueUcGetModelSize(AueUcHandle ucHdl, AueModelInfo* pInfo) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueUcGetModelSize");
    if (f >= 0) return static_cast<AueRet>(f);
    if (ucHdl == nullptr || pInfo == nullptr) return AUE_EBADPARAM;
    switch (ucHdl->ucId) {
        case AUE_UC_STROKE:
            pInfo->nModelSize = 7520;
            pInfo->nModelCnt = 1;
            return AUE_SUCCESS;
        case AUE_UC_SENSOR_FUSION:
            pInfo->nModelSize = 4;
            pInfo->nModelCnt = 1;
            return AUE_SUCCESS;
        default:
            return AUE_EFAIL;
    }
}

AueRet AueUcSetModel(AueUcHandle ucHdl, AueModelInfo* pInfo) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueUcSetModel");
    if (f >= 0) return static_cast<AueRet>(f);
    if (ucHdl == nullptr || pInfo == nullptr) return AUE_EBADPARAM;
    ucHdl->model = pInfo->pModelBuffer;
    g_model = pInfo->pModelBuffer;
    return AUE_SUCCESS;
}

AueRet AueUcStartDetect(AueUcHandle ucHdl) {
    const AueRet r = ucCommand("AueUcStartDetect", ucHdl);
    std::lock_guard<std::mutex> g(g_lock);
    if (r == AUE_SUCCESS) ucHdl->cancelled = false;
    return r;
}
// As the engine's stop does, it wakes the use case's waiting AueGetEvent.
AueRet AueUcStopDetect(AueUcHandle ucHdl) {
    const AueRet r = ucCommand("AueUcStopDetect", ucHdl);
    std::lock_guard<std::mutex> g(g_lock);
    if (r == AUE_SUCCESS) {
        ucHdl->cancelled = true;
        g_cv.notify_all();
    }
    return r;
}
AueRet AueUcStartTrng(AueUcHandle ucHdl) {
    return ucCommand("AueUcStartTrng", ucHdl);
}
AueRet AueUcStopTrng(AueUcHandle ucHdl) {
    return ucCommand("AueUcStopTrng", ucHdl);
}
AueRet AueUcResetTrng(AueUcHandle ucHdl) {
    return ucCommand("AueUcResetTrng", ucHdl);
}

AueRet AueUcSetParam(AueUcHandle ucHdl, AueCfgParamPkt* pCfg) {
    if (pCfg == nullptr) return AUE_EBADPARAM;
    return ucCommand("AueUcSetParam", ucHdl);
}

AueRet AueUcAddSymbol(AueUcHandle ucHdl, void* pTrngData, int* pSymbolId) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueUcAddSymbol");
    if (f >= 0) return static_cast<AueRet>(f);
    if (ucHdl == nullptr || pTrngData == nullptr) return AUE_EBADPARAM;
    // The real engine reads the whole training record.
    g_recordSum = sum(pTrngData, AUE_STROKE_TRNG_DATA_SIZE);
    *pSymbolId = g_symbolId;
    return AUE_SUCCESS;
}

AueRet AueUcDelSymbol(AueUcHandle ucHdl, int nSymbolId) {
    (void)nSymbolId;
    return ucCommand("AueUcDelSymbol", ucHdl);
}
AueRet AueUcDisableSymbol(AueUcHandle ucHdl, int nSymbolId) {
    (void)nSymbolId;
    return ucCommand("AueUcDisableSymbol", ucHdl);
}
AueRet AueUcEnableSymbol(AueUcHandle ucHdl, int nSymbolId) {
    (void)nSymbolId;
    return ucCommand("AueUcEnableSymbol", ucHdl);
}

AueRet AueUcTrySymbol(AueUcHandle ucHdl, void* pDetectData, int* pSymbolId) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueUcTrySymbol");
    if (f >= 0) return static_cast<AueRet>(f);
    if (ucHdl == nullptr || pDetectData == nullptr) return AUE_EBADPARAM;
    g_recordSum = sum(pDetectData, AUE_STROKE_TRAJECTORY_SIZE);
    *pSymbolId = g_symbolId;
    return AUE_SUCCESS;
}

int AueShmBufferPush(AueUcHandle ucHdl, int ucId) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueShmBufferPush");
    if (f >= 0) return f;
    if (slotOf(ucHdl) != nullptr) return 0;
    for (ShmSlot& s : g_shm) {
        if (s.uc == nullptr || s.ucId == ucId) {
            s.uc = ucHdl;
            s.ucId = ucId;
            return 0;
        }
    }
    return 4;
}

int AueShmBufferAlloc(AueUcHandle ucHdl, int size, uint64_t* pVapps) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueShmBufferAlloc");
    if (f >= 0) return f;
    if (ucHdl == nullptr) return 2;
    ShmSlot* s = slotOf(ucHdl);
    if (s == nullptr) return 4;
    if (s->vovra != 0) {
        *pVapps = s->vapps;
        return 0;
    }
    uint64_t vapps = 0, vovra = 0;
    if (host_mem_request_map64(g_heapId, 0, 0, size, &vapps, &vovra) != 0) return 4;
    if (ovra_addref_mmap(vovra, size) != 0) {
        host_mem_request_unmap64(vovra, size);
        return 4;
    }
    std::memset(reinterpret_cast<void*>(static_cast<uintptr_t>(vovra)), 0,
                static_cast<size_t>(size));
    s->size = size;
    s->vapps = vapps;
    s->vovra = vovra;
    *pVapps = vapps;
    return 0;
}

int AueShmBufferGetVapps(int ucId, uint64_t* pVapps, int* pSize) {
    std::lock_guard<std::mutex> g(g_lock);
    for (const ShmSlot& s : g_shm) {
        if (s.uc != nullptr && s.ucId == ucId) {
            *pVapps = s.vapps;
            *pSize = s.size;
            return 0;
        }
    }
    return 1;
}

int AueShmBufferGetVovra(AueUcHandle ucHdl, uint64_t* pVovra) {
    std::lock_guard<std::mutex> g(g_lock);
    ShmSlot* s = slotOf(ucHdl);
    if (s == nullptr) return 1;
    *pVovra = s->vovra;
    return 0;
}

int AueShmBufferClear(void) {
    std::lock_guard<std::mutex> g(g_lock);
    int f = enter("AueShmBufferClear");
    int r = f >= 0 ? f : 0;
    for (ShmSlot& s : g_shm) {
        if (s.vovra != 0) {
            if (ovra_release_mmap(s.vovra, s.size) != 0) r = 1;
            if (host_mem_request_unmap64(s.vovra, s.size) != 0) r = 1;
        }
        s = ShmSlot{};
    }
    return r;
}

}  // extern "C"
