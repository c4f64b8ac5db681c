// The stroke use case on the engine thread: creation, parameters, the host's
// symbol requests with the framework's multi-stroke flag, and the frame step
// that collects active strokes or takes a touch-to-wake trajectory.
#include "stroke_use_case.h"

#include <string.h>

#include <atomic>

#include "common/touch_log.h"
#include "fwk/kyt_context.h"
#include "osal/mm_memory.h"

#define TOUCH_LOG_TAG "[DRV] : "

static_assert(offsetof(StrokeCtxt, sUcCommCtxt) == 0,
              "the engine writes the common head through the handle");
// strokeSymAdd and strokeDetect cast untyped pointers to these records, so a size that differs
// from the agreed one would make them read the wrong bytes.
static_assert(sizeof(StrokeTrngData) == AUE_STROKE_TRNG_DATA_SIZE, "training request");
static_assert(sizeof(StrokesTouchTrajectory) == AUE_STROKE_TRAJECTORY_SIZE, "trajectory");

namespace {

// Does no check: each entry point tests the handle for null before it calls this.
StrokeCtxt* ctxOf(AueUcHandle h) {
    return reinterpret_cast<StrokeCtxt*>(h);
}

// Also serves a half-built context: strokeInit zeroes the memory first, so a handle that no init
// call has written is null here. The context goes last because it holds both handles.
void release(StrokeCtxt* c) {
    Aue_Stroke_Collect_DeInit(&c->pStrokeCollectHdl);
    Aue_Stroke_Classifier_DeInit(&c->pStrokeClassifierHdl);
    MM_FREE_UIMG(c);
}

// The controller firmware collects multi-stroke symbols in touch-to-wake
// only while a user symbol has more than one stroke; a disabled one counts.
void refreshMultiStroke(StrokeCtxt* c) {
    // Stays 0 if the classifier does not write it, as the call's result is not looked at.
    uint8_t flag = 0;
    Aue_Stroke_Classifier_Support_Multi_Strokes(c->pStrokeClassifierHdl, &flag);
    AueContext* engine = static_cast<AueContext*>(c->sUcCommCtxt.pAueHdl);
    // The engine fills the common head through the handle, and without it there is nowhere to
    // publish the flag. The relaxed store below only makes the flag itself free of a data race; it
    // orders no other write, so a reader must not conclude from it that other data is ready.
    // Concurrent accesses to the flag have to be atomic as well.
    if (engine == nullptr || engine->mKytHdl == nullptr) return;
    // The framework thread reads it when it stops scanning.
    std::atomic_ref<bool>(engine->mKytHdl->sKytAueInfo.anyMultiStrokeGests)
        .store(flag != 0, std::memory_order_relaxed);
}

}  // namespace

int strokeInit(void* pParams, AueSharedParams* pSharedParams, AueUcHandle* ppHdl) {
    (void)pSharedParams;
    if (pParams == nullptr || ppHdl == nullptr) return AUE_EBADPARAM;
    const AueConfigParams* cfg = static_cast<const AueConfigParams*>(pParams);
    auto* c = static_cast<StrokeCtxt*>(MM_MALLOC_UIMG(sizeof(StrokeCtxt)));
    if (c == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Unable to create stroke context!");
        return AUE_ENOSWRES;
    }
    // Has to come before the first init call, because release may run on this context when only
    // part of it is set up.
    memset(c, 0, sizeof *c);
    StrokeCollectParams cp;
    Aue_Stroke_Collect_Derive_Params(&cfg->sStrokeParams, &cp);
    int r = Aue_Stroke_Collect_Init(&cp, &c->pStrokeCollectHdl);
    // From here on a failure must go through release, and *ppHdl is written only on success, so
    // the caller never gets a handle to a freed context.
    if (r != AUE_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "StrokeInit: Create stroke collect context failed");
        release(c);
        return r;
    }
    r = Aue_Stroke_Classifier_Init(&c->pStrokeClassifierHdl, &cfg->sStrokeParams.sClassifierParams);
    if (r != AUE_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "StrokeInit: Create stroke classifier context failed");
        release(c);
        return r;
    }
    *ppHdl = reinterpret_cast<AueUcHandle>(c);
    return AUE_SUCCESS;
}

int strokeDeInit(AueUcHandle pHdl) {
    if (pHdl == nullptr) return AUE_EBADPARAM;
    // The handle is dangling after this and must not be used again.
    release(ctxOf(pHdl));
    return AUE_SUCCESS;
}

int strokeGetModelSize(AueUcHandle pHdl, AueModelInfo* pInfo) {
    if (pHdl == nullptr || pInfo == nullptr) return AUE_EBADPARAM;
    // The classifier has its own record, so the buffer pointer goes in and the size and count come
    // back. Both are copied out whatever the result and read 0 if the call did not set them.
    StrokeModel m = {0, 0, pInfo->pModelBuffer};
    const int r = Aue_Stroke_Classifier_Get_Model_Size(ctxOf(pHdl)->pStrokeClassifierHdl, &m);
    pInfo->nModelSize = m.nModelSize;
    pInfo->nModelCnt = m.nModelCnt;
    return r;
}

int strokeSetModelBuffer(AueUcHandle pHdl, AueModelInfo* pInfo) {
    if (pHdl == nullptr || pInfo == nullptr) return AUE_EBADPARAM;
    StrokeCtxt* c = ctxOf(pHdl);
    StrokeModel m = {pInfo->nModelSize, pInfo->nModelCnt, pInfo->pModelBuffer};
    const int r = Aue_Stroke_Classifier_Set_Model_Buffer(c->pStrokeClassifierHdl, &m);
    // Loaded models can add or remove symbols with several strokes. The flag is recomputed even
    // when the call fails, so it follows what the classifier holds now and not what was asked for.
    refreshMultiStroke(c);
    return r;
}

int strokeDetect(AueUcHandle pHdl, void* pTrj, int* pSymbolId) {
    if (pHdl == nullptr || pTrj == nullptr || pSymbolId == nullptr) return AUE_EBADPARAM;
    StrokeCtxt* c = ctxOf(pHdl);
    const StrokesTouchTrajectory* t = static_cast<const StrokesTouchTrajectory*>(pTrj);
    // The host's record: its counts are checked before anything is read by them.
    if (!Aue_Stroke_Trajectory_Fits(t)) {
        TLOG(TOUCH_LOG_ERR, "strokeDetect - input stroke out of range (%d strokes)",
             static_cast<int>(t->nNumStrokes));
        *pSymbolId = STROKE_SYMBOL_ID_INVALID;
        return AUE_EBADPARAM;
    }
    TLOG(TOUCH_LOG_MED, "strokeDetect - input stroke has %d strokes",
         static_cast<int>(t->nNumStrokes));
    // The points of the strokes lie back to back in one array, so at runs on across strokes: with
    // lengths 3 and 2 the first stroke takes points 0 to 2 and the second 3 to 4.
    int at = 0;
    for (int s = 0; s < t->nNumStrokes; ++s) {
        TLOG(TOUCH_LOG_MED, "strokeDetect - number of sample in stroke %d: %d", s,
             static_cast<int>(t->aStrokeLen[s]));
        for (int i = 0; i < t->aStrokeLen[s]; ++i, ++at) {
            TLOG(TOUCH_LOG_MED, "TTW Debug Info - stroke(%d): (%d, %d)", s,
                 static_cast<int>(t->aTouchPt[at].x), static_cast<int>(t->aTouchPt[at].y));
        }
    }
    // Preset so that the host gets a defined id even if the classifier returns without writing
    // one.
    int32_t id = STROKE_SYMBOL_ID_INVALID;
    const int r = Aue_Stroke_Classifier_Proc(c->pStrokeClassifierHdl, t, &id);
    *pSymbolId = id;
    TLOG(TOUCH_LOG_MED, "strokeDetect - symbol Id = %d!", static_cast<int>(id));
    // Formed whatever the result, so unrecognised input is logged as well.
    Aue_Stroke_formLogPacket(static_cast<AueHandle>(c->sUcCommCtxt.pAueHdl), t, id, 0);
    return r;
}

int strokeSymAdd(AueUcHandle pHdl, void* pTrngData, int* pSymbolId) {
    if (pHdl == nullptr || pTrngData == nullptr || pSymbolId == nullptr) return AUE_EBADPARAM;
    StrokeCtxt* c = ctxOf(pHdl);
    // The id goes both ways: the caller's value is handed to the classifier, and what stands there
    // afterwards is written back even on failure.
    int32_t id = *pSymbolId;
    const int r = Aue_Stroke_Classifier_Add_Sym(c->pStrokeClassifierHdl,
                                                static_cast<const StrokeTrngData*>(pTrngData), &id);
    *pSymbolId = id;
    refreshMultiStroke(c);
    return r;
}

int strokeSymDel(AueUcHandle pHdl, int nSymbolId) {
    if (pHdl == nullptr) return AUE_EBADPARAM;
    StrokeCtxt* c = ctxOf(pHdl);
    const int r = Aue_Stroke_Classifier_Delete_Sym(c->pStrokeClassifierHdl, nSymbolId);
    // Must follow the deletion: if the last user symbol with several strokes is gone, this is
    // where the flag drops.
    refreshMultiStroke(c);
    return r;
}

int strokeSymEnb(AueUcHandle pHdl, int nSymbolId) {
    if (pHdl == nullptr) return AUE_EBADPARAM;
    StrokeCtxt* c = ctxOf(pHdl);
    const int r = Aue_Stroke_Classifier_Enable_Sym(c->pStrokeClassifierHdl, nSymbolId);
    refreshMultiStroke(c);
    return r;
}

int strokeSymDsb(AueUcHandle pHdl, int nSymbolId) {
    if (pHdl == nullptr) return AUE_EBADPARAM;
    StrokeCtxt* c = ctxOf(pHdl);
    const int r = Aue_Stroke_Classifier_Disable_Sym(c->pStrokeClassifierHdl, nSymbolId);
    // Recomputes the flag instead of clearing it, as a disabled symbol still counts.
    refreshMultiStroke(c);
    return r;
}

int strokeSetParam(AueUcHandle pHdl, void* pParams) {
    if (pHdl == nullptr || pParams == nullptr) return AUE_EBADPARAM;
    StrokeCtxt* c = ctxOf(pHdl);
    const AueConfigParams* cfg = static_cast<const AueConfigParams*>(pParams);
    StrokeCollectParams cp;
    Aue_Stroke_Collect_Derive_Params(&cfg->sStrokeParams, &cp);
    const int r = Aue_Stroke_Collect_Set_Params(c->pStrokeCollectHdl, &cp);
    // The classifier keeps its old parameters if the collector refuses the new ones. The reverse
    // does not hold: the collector is not rolled back when the second call fails.
    if (r != AUE_SUCCESS) return r;
    return Aue_Stroke_Classifier_Set_Params(c->pStrokeClassifierHdl,
                                            &cfg->sStrokeParams.sClassifierParams);
}

int strokeGetParam(AueUcHandle pHdl, void* pBuffer) {
    (void)pHdl;
    (void)pBuffer;
    return AUE_SUCCESS;
}

// Returns 0 with an event to deliver and 1 without one. *ppEvent is cleared before the checks, so
// it is null whenever the result is 1.
int strokeProc(AueUcHandle pHdl, void* pInput, void** ppEvent) {
    const StrokeTouchInput* in = static_cast<const StrokeTouchInput*>(pInput);
    if (ppEvent != nullptr) *ppEvent = nullptr;
    if (pHdl == nullptr || in == nullptr || ppEvent == nullptr) return 1;
    StrokeCtxt* c = ctxOf(pHdl);
    StrokeEvent* ev = nullptr;
    if (in->bRunPreProc) {
        const StrokeCollectState st = Aue_Stroke_Collect_Proc(c->pStrokeCollectHdl, in, &ev);
        // A gesture is passed on as it is, with no classification, and its symbol id is not
        // touched here.
        if (st == SAMPLE_COLLECTION_DONE_GESTURE && ev != nullptr) {
            *ppEvent = ev;
            return 0;
        }
        // Collection is still going on or ended without an event, so this frame reports nothing.
        if (st != SAMPLE_COLLECTION_DONE || ev == nullptr) return 1;
    } else {
        if (in->pStrokeInfo == nullptr) return 1;
        // This path reuses the event inside the context. The next trajectory overwrites it, and it
        // dies with the context, so the caller must be done with it by then.
        ev = &c->sStrokeEvent;
        memcpy(&ev->sTouchTrj, in->pStrokeInfo, sizeof ev->sTouchTrj);
    }
    *ppEvent = ev;
    int32_t id = STROKE_SYMBOL_ID_INVALID;
    // The result is not checked: the event is delivered even when nothing was recognised, and
    // nSymbolId then tells the receiver.
    Aue_Stroke_Classifier_Proc(c->pStrokeClassifierHdl, &ev->sTouchTrj, &id);
    ev->nSymbolId = id;
    return 0;
}
