#include "aue_scripted_uc.h"

#include <string.h>

#include <map>
#include <mutex>
#include <utility>

#include "osal/mm_memory.h"

namespace auetest {
namespace {

// One is allocated by ucInit and freed by ucDeInit. The handle the engine holds is this struct's
// address, which is also that of common, its first member. The events live here so that a pointer
// handed out stays valid after gLock is released, until the next event overwrites it or the
// context is freed.
struct Context {
    AueUcCommonContext common;
    int uc;
    // The event handed to the frame job: the use case's own, as the real
    // ones keep theirs.
    BlobEvent blob;
    StrokeEvent stroke;
};

// Not recursive, and enter takes it, so an operation locks it only after enter has returned;
// holding it across that call would deadlock.
std::mutex gLock;
std::map<std::pair<int, std::string>, int> gCalls;
std::map<std::pair<int, std::string>, int> gFail;
int gLive = 0;
bool gBlobQueued = false;
BlobEvent gBlob;
bool gStrokeQueued = false;
StrokeEvent gStroke;
AueConfigParams gConfig[AUE_UC_MAXUSERCASES];
void* gModel[AUE_UC_MAXUSERCASES];

// Counts the call; true with *r set when a result was injected.
bool enter(int uc, const char* row, int* r) {
    std::lock_guard<std::mutex> g(gLock);
    // Counting comes before the lookup, so a call that answers an injected result is counted too.
    ++gCalls[{uc, row}];
    auto it = gFail.find({uc, row});
    if (it == gFail.end()) return false;
    *r = it->second;
    // Erasing the entry makes the injection good for one call; the one after it runs normally.
    gFail.erase(it);
    return true;
}

int ucOf(AueUcHandle h) {
    return reinterpret_cast<Context*>(h)->uc;
}

// ucInit receives no handle that could tell which use case is meant, so the number is compiled in
// and each table slot gets its own instantiation. The configuration is copied, so LastConfig does
// not depend on the caller's record.
template <int UC>
int init(void* config, AueSharedParams*, AueUcHandle* out) {
    int r = 0;
    if (enter(UC, "ucInit", &r)) return r;
    Context* c = static_cast<Context*>(MM_malloc(sizeof(Context), __FILE__, __LINE__));
    if (c == nullptr) return 4;
    memset(c, 0, sizeof *c);
    c->uc = UC;
    {
        std::lock_guard<std::mutex> g(gLock);
        ++gLive;
        gConfig[UC] = *static_cast<AueConfigParams*>(config);
    }
    *out = reinterpret_cast<AueUcHandle>(c);
    return 0;
}

int deinit(AueUcHandle h) {
    // The null check must precede ucOf, which reads through the handle. A null handle therefore
    // answers 2 and is not counted.
    if (h == nullptr) return 2;
    int r = 0;
    // An injected result leaves the context allocated and still counted in gLive, so the handle
    // can be given back by a later call.
    if (enter(ucOf(h), "ucDeInit", &r)) return r;
    MM_free(h, __FILE__, __LINE__);
    std::lock_guard<std::mutex> g(gLock);
    --gLive;
    return 0;
}

int getModelSize(AueUcHandle h, AueModelInfo* info) {
    if (h == nullptr || info == nullptr) return 2;
    int r = 0;
    if (enter(ucOf(h), "ucGetModelSize", &r)) return r;
    info->nModelSize = kModelSize;
    info->nModelCnt = 1;
    return 0;
}

int setModel(AueUcHandle h, AueModelInfo* info) {
    if (h == nullptr || info == nullptr) return 2;
    int r = 0;
    if (enter(ucOf(h), "ucSetModelBuf", &r)) return r;
    std::lock_guard<std::mutex> g(gLock);
    gModel[ucOf(h)] = info->pModelBuffer;
    return 0;
}

// Shared body of the symbol operations. Those that answer no symbol pass a null out, and on an
// injected result *out is left untouched.
int inOut(AueUcHandle h, const char* row, int* out) {
    if (h == nullptr) return 2;
    int r = 0;
    if (enter(ucOf(h), row, &r)) return r;
    if (out != nullptr) *out = kSymbolId;
    return 0;
}
int detect(AueUcHandle h, void*, int* out) {
    return inOut(h, "ucDetect", out);
}
int symAdd(AueUcHandle h, void*, int* out) {
    return inOut(h, "ucSymAdd", out);
}
int symDel(AueUcHandle h, int) {
    return inOut(h, "ucSymDel", nullptr);
}
int symEnb(AueUcHandle h, int) {
    return inOut(h, "ucSymEnb", nullptr);
}
int symDsb(AueUcHandle h, int) {
    return inOut(h, "ucSymDsb", nullptr);
}

int setParam(AueUcHandle h, void* config) {
    if (h == nullptr) return 2;
    int r = 0;
    if (enter(ucOf(h), "ucSetParam", &r)) return r;
    std::lock_guard<std::mutex> g(gLock);
    gConfig[ucOf(h)] = *static_cast<AueConfigParams*>(config);
    return 0;
}

// Without a queued event this answers 0 and sets *ev to null, unlike strokeProc. An injected
// result returns before the queue is looked at, so the event waits for the next call.
int blobProc(AueUcHandle h, void*, void** ev) {
    int r = 0;
    if (enter(ucOf(h), "proc", &r)) return r;
    std::lock_guard<std::mutex> g(gLock);
    Context* c = reinterpret_cast<Context*>(h);
    c->blob = gBlob;
    *ev = gBlobQueued ? &c->blob : nullptr;
    gBlobQueued = false;
    return 0;
}

int strokeProc(AueUcHandle h, void*, void** ev) {
    int r = 0;
    if (enter(ucOf(h), "proc", &r)) return r;
    std::lock_guard<std::mutex> g(gLock);
    // No queued stroke is reported through the result 1, and *ev keeps whatever the caller had in
    // it.
    if (!gStrokeQueued) return 1;
    Context* c = reinterpret_cast<Context*>(h);
    c->stroke = gStroke;
    *ev = &c->stroke;
    gStrokeQueued = false;
    return 0;
}

}  // namespace

// Rows whose bit is clear keep the engine's own functions: kLifecycle | kParams is 1 | 8 = 9 and
// replaces ucInit, ucDeInit and ucSetParam. uc indexes the tables unchecked, so it must lie in
// 0..AUE_UC_MAXUSERCASES - 1.
void Install(AueHandle engine, int uc, unsigned rows) {
    AueUcFunc& f = engine->pBImgCtxt->sUcFunc;
    if (rows & kLifecycle) {
        static const AueUcInitFn inits[AUE_UC_MAXUSERCASES] = {init<0>, init<1>, init<2>, init<3>};
        f.ucInit[uc] = inits[uc];
        f.ucDeInit[uc] = deinit;
    }
    if (rows & kModel) {
        f.ucGetModelSize[uc] = getModelSize;
        f.ucSetModelBuf[uc] = setModel;
    }
    if (rows & kSymbols) {
        f.ucDetect[uc] = detect;
        f.ucSymAdd[uc] = symAdd;
        f.ucSymDel[uc] = symDel;
        f.ucSymEnb[uc] = symEnb;
        f.ucSymDsb[uc] = symDsb;
    }
    if (rows & kParams) f.ucSetParam[uc] = setParam;
    if (rows & kProc) {
        AueUcProcs& p = engine->pBImgCtxt->sUcProcs;
        // The frame procedures are separate members, not an array by use case, so kProc changes
        // nothing for a uc other than these two.
        if (uc == AUE_UC_STROKE) p.strokeProc = strokeProc;
        if (uc == AUE_UC_BLOB) p.blobProc = blobProc;
    }
}

int Calls(int uc, const std::string& row) {
    std::lock_guard<std::mutex> g(gLock);
    // A find, not operator[], so asking about a row that was not called adds no entry.
    auto it = gCalls.find({uc, row});
    return it == gCalls.end() ? 0 : it->second;
}

void FailNext(int uc, const std::string& row, int result) {
    std::lock_guard<std::mutex> g(gLock);
    // One result is held per use case and row; a second FailNext before the call replaces the
    // first.
    gFail[{uc, row}] = result;
}

int LiveContexts() {
    std::lock_guard<std::mutex> g(gLock);
    return gLive;
}

// The marker goes into both the motion and the gesture part, so it can be recognised whichever one
// is delivered. The queue holds a single event, and queuing again before a frame takes it replaces
// it.
void QueueBlobEvent(int16_t eventType, uint32_t marker) {
    std::lock_guard<std::mutex> g(gLock);
    memset(&gBlob, 0, sizeof gBlob);
    gBlob.eventType = eventType;
    gBlob.motionEvent.eventTime = marker;
    gBlob.gestureEvent.latestEvent.eventTime = marker;
    gBlobQueued = true;
}

void QueueStrokeSymbol(int32_t symbolId) {
    std::lock_guard<std::mutex> g(gLock);
    memset(&gStroke, 0, sizeof gStroke);
    gStroke.nSymbolId = symbolId;
    gStroke.sTouchTrj.nNumStrokes = 1;
    gStroke.sTouchTrj.aStrokeLen[0] = 1;
    gStrokeQueued = true;
}

void QueueStrokeEvent(const StrokeEvent& ev) {
    std::lock_guard<std::mutex> g(gLock);
    gStroke = ev;
    gStrokeQueued = true;
}

AueConfigParams LastConfig(int uc) {
    std::lock_guard<std::mutex> g(gLock);
    return gConfig[uc];
}

void* LastModel(int uc) {
    std::lock_guard<std::mutex> g(gLock);
    return gModel[uc];
}

// gLive is left alone, because contexts still held by an engine will be given back later and must
// be subtracted then.
void Reset() {
    std::lock_guard<std::mutex> g(gLock);
    gCalls.clear();
    gFail.clear();
    gBlobQueued = false;
    gStrokeQueued = false;
    memset(gConfig, 0, sizeof gConfig);
    memset(gModel, 0, sizeof gModel);
}

}  // namespace auetest
