// The stroke classifier front end on the engine thread. Detection is island
// resident and allocates nothing; training and symbol management run in the
// big image, and only training allocates (its list, for the one request).
#include "stroke_frontend.h"

#include <string.h>

#include "common/touch_log.h"
#include "osal/mm_memory.h"
#include "rnqmem.h"
#include "stroke_models.h"
#include "stroke_training.h"

// Turns a drawn trajectory into a symbol id, and trains, deletes, enables and disables the user's
// own symbols. A drawing is flattened into a marked list of x, y values, the detector returns an
// engine index, and a table maps that to an id which the block list can still suppress. Two lists
// in the context carry the state: free user slots, which training takes from and deletion refills,
// and disabled ids. The trained models sit in a buffer the host supplies, so initialise first and
// set that buffer before adding symbols.
#define TOUCH_LOG_TAG "[AUE] : "

namespace {

constexpr int32_t kNoSymbol = STROKE_SYMBOL_ID_INVALID;
// Both markers are written twice, as an x and a y, so the list stays a sequence of pairs.
constexpr int16_t kStrokeEnd = -2, kListEnd = -1;
// Built-in models a new user symbol is tested against: all but the swipes
// and the models of index 6 and 9.
constexpr unsigned char kTrainingIncluded[STROKE_CLASSIFIER_BUILTIN_FLAGS] = {1, 1, 1, 1, 1, 1, 0,
                                                                              1, 1, 0, 0, 0, 0, 0};

// Process-wide, as the detector's scratch record is: one front end exists.
TrainedModelType* pModelBuf = nullptr;

// The manager lives inside the scratch record, so the pointer is null before that record exists
// and must not be kept past rnqmem_free.
Manager* manager() {
    sRnqmemHeap* heap = rnqmem_get();
    return heap != nullptr ? &heap->manager_instance : nullptr;
}

// Also false when there is no manager, so a true result tells the caller that manager() is not
// null.
bool isDefined(int slot) {
    Manager* m = manager();
    return m != nullptr && m->IsGestDefined(slot) != 0;
}

// Searches by content: the address handed over is that of the local copy, which symbolValueCompare
// reads as an int32_t.
bool onList(PqHandle* list, int32_t value) {
    return PQ_Find(list, &value, symbolValueCompare) != nullptr;
}

// Each list is released by the call that pairs with its initialiser, plain for the free slots and
// _uImg for the blocked ids.
void freeLists(StrokeClassifierCtxt* c) {
    PQ_Free(&c->sFreeSymbolList);
    PQ_Free_uImg(&c->sBlockSymbolList);
}

// Values of one training request, never past its buffer.
class TrainingList {
  public:
    // The buffer stays the caller's to free and must hold STROKE_CLASSIFIER_TRAINING_VALUES ints.
    explicit TrainingList(int* buf) : buf_(buf) {}
    void put(int v) {
        // Once the buffer is full, further values are dropped and the size stands still, so size()
        // is the number of values really stored.
        if (size_ < STROKE_CLASSIFIER_TRAINING_VALUES) buf_[size_++] = v;
    }
    int size() const { return size_; }

  private:
    int* buf_;
    int size_ = 0;
};

}  // namespace

// Returns 1 for equal and 0 for different, the reverse of memcmp, as a match test for the list
// search and removal.
int32_t symbolValueCompare(void* pValue, ListNode* pNode) {
    // A missing value or an empty node counts as no match.
    if (pValue == nullptr || pNode == nullptr || pNode->pData == nullptr) return 0;
    int32_t a = 0, b = 0;
    // Copying the bytes avoids assuming that the node's data is aligned for an int32_t.
    memcpy(&a, pValue, sizeof a);
    memcpy(&b, pNode->pData, sizeof b);
    return a == b ? 1 : 0;
}

int mapToSymbolId(int nEngineIndex) {
    // The table is shifted by one to make room for -1, the result for no match: index -1 reads
    // entry 0 and index 3 reads entry 4. The last index it covers is STROKE_ENGINE_INDEX_SYMBOLS -
    // 2.
    if (nEngineIndex >= -1 && nEngineIndex < STROKE_ENGINE_INDEX_SYMBOLS - 1)
        return g_EngineIndexSymbolId[nEngineIndex + 1];
    // Indices outside the table are offset by 498 and cut to 16 bits, so a negative sum wraps:
    // -500 gives 65534.
    return static_cast<uint16_t>(nEngineIndex + 498);
}

// Checks the counts before anything walks the points by them. A trajectory without strokes passes,
// so training tests for at least one stroke itself.
bool Aue_Stroke_Trajectory_Fits(const StrokesTouchTrajectory* pTrj) {
    if (pTrj->nNumStrokes < 0 || pTrj->nNumStrokes > AUE_STROKE_MAX_STROKES) return false;
    int total = 0;
    for (int s = 0; s < pTrj->nNumStrokes; ++s) {
        // Comparing with the room left, rather than adding first, keeps a huge length from
        // overflowing the sum. The total never exceeds the limit, so the difference is never
        // negative.
        if (pTrj->aStrokeLen[s] < 0 || pTrj->aStrokeLen[s] > AUE_STROKE_MAX_POINTS - total)
            return false;
        total += pTrj->aStrokeLen[s];
    }
    return true;
}

// Expects a trajectory that passed Aue_Stroke_Trajectory_Fits, since the counts are used unchecked
// here. Two strokes of 3 and 2 points give 10 coordinates, 4 stroke-end values and 2 list-end
// values, 16 in all.
int Aue_Stroke_Build_Point_List(const StrokesTouchTrajectory* pTrj, int16_t* pList) {
    int size = 0;
    auto put = [&](int32_t v) {
        // Past the list the values are dropped; coordinates keep their low
        // 16 bits.
        if (size < STROKE_CLASSIFIER_POINT_LIST) pList[size] = static_cast<int16_t>(v);
        // Counts dropped values too, which is why the returned size is clamped at the end.
        ++size;
    };
    // The points of all strokes lie in one flat array, so this index runs on across strokes while
    // i restarts.
    int at = 0;
    for (int s = 0; s < pTrj->nNumStrokes; ++s) {
        for (int i = 0; i < pTrj->aStrokeLen[s]; ++i, ++at) {
            put(pTrj->aTouchPt[at].x);
            put(pTrj->aTouchPt[at].y);
        }
        put(kStrokeEnd);
        put(kStrokeEnd);
    }
    put(kListEnd);
    put(kListEnd);
    return size < STROKE_CLASSIFIER_POINT_LIST ? size : STROKE_CLASSIFIER_POINT_LIST;
}

int Aue_Stroke_Classifier_Get_Ctxt_Size(void) {
    return static_cast<int>(sizeof(StrokeClassifierCtxt));
}

// Both checks come before the first write, so a refused call leaves the earlier criteria in force.
// It can be called again at any time after initialisation to replace them.
int Aue_Stroke_Classifier_Set_Params(StrokeClassifierHandle hdl,
                                     const StrokeClassifierParams* pParams) {
    if (hdl == nullptr || pParams == nullptr) return AUE_EBADPARAM;
    if (pParams->nMaxGestures > AUE_STROKE_USER_SLOTS) return AUE_EBADPARAM;
    const StrokeFixSetPublicCriteriaParams& fix = pParams->sTestFixParams;
    FixSetPublicCriteriaParams_Internal& f = hdl->sTestFixParams;
    memcpy(f.vDistMax, fix.vDistMax, sizeof f.vDistMax);
    memcpy(f.vPathThresh, fix.vPathThresh, sizeof f.vPathThresh);
    memcpy(f.vFlexibilityVar, fix.vFlexibilityVar, sizeof f.vFlexibilityVar);
    f.sCGSettings = fix.sCGSettings;
    f.sGestureParams = fix.sGestureParams;
    // The test and training sets share one layout, so one copier serves both. Only their public
    // part is kept in the context.
    auto custom = [](const StrokeCustomSetPublicCriteriaParams& from,
                     CustomSetPublicCriteriaParams_Internal& to) {
        memcpy(to.vCustomSingle_DistMax, from.vCustomSingle_DistMax,
               sizeof to.vCustomSingle_DistMax);
        memcpy(to.vCustomSingle_PathThresh, from.vCustomSingle_PathThresh,
               sizeof to.vCustomSingle_PathThresh);
        memcpy(to.vCustomSingle_FlexibilityVar, from.vCustomSingle_FlexibilityVar,
               sizeof to.vCustomSingle_FlexibilityVar);
        memcpy(to.vCustomMulti_DistMax, from.vCustomMulti_DistMax, sizeof to.vCustomMulti_DistMax);
        memcpy(to.vCustomMulti_PathThresh, from.vCustomMulti_PathThresh,
               sizeof to.vCustomMulti_PathThresh);
        memcpy(to.vCustomMulti_FlexibilityVar, from.vCustomMulti_FlexibilityVar,
               sizeof to.vCustomMulti_FlexibilityVar);
    };
    // Detection reads the first set and training the second, while the built-in criteria above
    // serve both.
    custom(pParams->sTestCustomParams.sCustomSetPublicParams, hdl->sTestCustomPublicParams);
    custom(pParams->sTrainingCustomParams.sCustomSetPublicParams, hdl->sTrngCustomPublicParams);
    return AUE_SUCCESS;
}

// Builds the context, the scratch record and the two lists. The handle is written only on full
// success; each failure releases what was already built.
int Aue_Stroke_Classifier_Init(StrokeClassifierHandle* pHdl,
                               const StrokeClassifierParams* pParams) {
    if (pHdl == nullptr || pParams == nullptr) return AUE_EBADPARAM;
    auto* c = static_cast<StrokeClassifierCtxt*>(MM_MALLOC_UIMG(sizeof(StrokeClassifierCtxt)));
    if (c != nullptr) {
        // Besides clearing the criteria, this matters for cleanup: if the free list fails,
        // freeLists also receives a block list that was never initialised and is still all zero.
        memset(c, 0, sizeof *c);
        rnqmem_alloc();
        // The allocation's outcome is read back through rnqmem_get, and without the record the
        // context is given up as well.
        if (rnqmem_get() == nullptr) {
            MM_FREE_UIMG(c);
            c = nullptr;
        }
    }
    if (c == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Aue_Stroke_Classifier_Init - No memory to create classifier context");
        return AUE_ENOSWRES;
    }
    // Refused criteria stay zero until valid ones are set.
    Aue_Stroke_Classifier_Set_Params(c, pParams);
    // Every user slot starts out free; Set_Model_Buffer rebuilds the list once the models are
    // known. The first failed push ends the loop through ok.
    bool ok = PQ_Init(&c->sFreeSymbolList, sizeof(int32_t), AUE_STROKE_USER_SLOTS) == 1;
    for (int32_t s = 0; ok && s < AUE_STROKE_USER_SLOTS; ++s)
        ok = PQ_Push(&c->sFreeSymbolList, &s) == 1;
    if (!ok) {
        TLOG(TOUCH_LOG_ERR, "Unable to create free symbol list");
    } else if (PQ_Init_uImg(&c->sBlockSymbolList, sizeof(int32_t),
                            STROKE_CLASSIFIER_BLOCK_LIST_SIZE) != 1) {
        TLOG(TOUCH_LOG_ERR, "Unable to create block symbol list");
        ok = false;
    }
    if (!ok) {
        freeLists(c);
        MM_FREE_UIMG(c);
        rnqmem_free();
        return AUE_ENOSWRES;
    }
    *pHdl = c;
    return AUE_SUCCESS;
}

// A null or already cleared handle is a success, so a second call does nothing.
int Aue_Stroke_Classifier_DeInit(StrokeClassifierHandle* pHdl) {
    if (pHdl == nullptr || *pHdl == nullptr) return AUE_SUCCESS;
    freeLists(*pHdl);
    MM_FREE_UIMG(*pHdl);
    *pHdl = nullptr;
    // The model buffer belongs to the host and is only forgotten here, not freed. A later
    // classifier must be given its buffer anew.
    pModelBuf = nullptr;
    rnqmem_free();
    return AUE_SUCCESS;
}

// The host asks for this size to provide the buffer that Set_Model_Buffer takes: one block for all
// models.
int Aue_Stroke_Classifier_Get_Model_Size(StrokeClassifierHandle hdl, StrokeModel* pModel) {
    if (hdl == nullptr || pModel == nullptr) return AUE_EBADPARAM;
    pModel->nModelSize = STROKE_CLASSIFIER_MODEL_SIZE;
    pModel->nModelCnt = 1;
    return AUE_SUCCESS;
}

int Aue_Stroke_Classifier_Set_Model_Buffer(StrokeClassifierHandle hdl, const StrokeModel* pModel) {
    if (hdl == nullptr || pModel == nullptr) return AUE_EBADPARAM;
    pModelBuf = static_cast<TrainedModelType*>(pModel->pModelBuffer);
    Manager* m = manager();
    // Must come before the loop below, because isDefined asks the manager about the buffer it
    // currently points to.
    if (m != nullptr) m->SetModelPtr(pModelBuf);
    // The free slots are those this buffer leaves undefined, whatever an
    // earlier buffer held.
    PQ_Flush(&hdl->sFreeSymbolList);
    // Flushing first and then testing each slot keeps every free slot on the list exactly once,
    // even when the same buffer is set again.
    for (int32_t s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        if (!isDefined(s)) PQ_Push(&hdl->sFreeSymbolList, &s);
    }
    return AUE_SUCCESS;
}

int Aue_Stroke_Classifier_Support_Multi_Strokes(StrokeClassifierHandle hdl, uint8_t* pFlag) {
    if (hdl == nullptr || pFlag == nullptr) return AUE_EBADPARAM;
    Manager* m = manager();
    for (int s = 0; m != nullptr && s < AUE_STROKE_USER_SLOTS; ++s) {
        if (!isDefined(s)) continue;
        CustGestVarContainer model;
        memset(&model, 0, sizeof model);
        m->GetARCModel(s, model);
        // One defined user symbol with several strokes settles the answer. Without one the flag
        // keeps the value the caller put in it.
        if (model.nNumStrokes > 1) {
            *pFlag = 1;
            break;
        }
    }
    return AUE_SUCCESS;
}

int Aue_Stroke_Classifier_Proc(StrokeClassifierHandle hdl, const StrokesTouchTrajectory* pTrj,
                               int32_t* pSymbolId) {
    if (hdl == nullptr || pTrj == nullptr || pSymbolId == nullptr) return AUE_EBADPARAM;
    if (!Aue_Stroke_Trajectory_Fits(pTrj)) {
        *pSymbolId = kNoSymbol;
        return AUE_EBADPARAM;
    }
    // Set anew for each drawing, as the detector receives the array by reference to its first
    // element. All ones leaves every built-in model in play.
    memset(hdl->aGestIncluded, 1, sizeof hdl->aGestIncluded);
    const int size = Aue_Stroke_Build_Point_List(pTrj, hdl->aGestureTrj);
    const int index = RnqEvaluateSingleInput(hdl->aGestureTrj, size, hdl->sTestFixParams,
                                             hdl->sTestCustomPublicParams, hdl->aGestIncluded[0]);
    int32_t id = mapToSymbolId(index);
    // Blocking acts on the finished result: a drawing that matches a disabled symbol yields no
    // symbol, not the next best candidate.
    if (onList(&hdl->sBlockSymbolList, id)) id = kNoSymbol;
    *pSymbolId = id;
    return AUE_SUCCESS;
}

// Validates the samples, flattens them into one list and trains a free slot with it. The slot is
// taken only after the last check, so the earlier error returns have nothing to give back.
int Aue_Stroke_Classifier_Add_Sym(StrokeClassifierHandle hdl, const StrokeTrngData* pData,
                                  int32_t* pSymbolId) {
    static const char* fn = "Aue_Stroke_Classifier_Add_Sym";
    if (hdl == nullptr || pData == nullptr || pSymbolId == nullptr) return AUE_EBADPARAM;
    if (PQ_IsEmpty(&hdl->sFreeSymbolList) == 1) {
        TLOG(TOUCH_LOG_ERR, "%s - Reach max number(%d) of user defined symbol supported!", fn,
             AUE_STROKE_USER_SLOTS);
        return AUE_ENOSWRES;
    }
    // Nothing to train into before the host has handed its buffer over.
    if (pModelBuf == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s - No model buffer set!", fn);
        return AUE_EINVALSTATE;
    }
    // The host's record: its counts decide how much of it is read.
    bool fits = pData->nNumSymbols >= 1 && pData->nNumSymbols <= STROKE_CLASSIFIER_MAX_SAMPLES;
    for (int i = 0; fits && i < pData->nNumSymbols; ++i)
        fits = pData->sTouchTrj[i].nNumStrokes >= 1 &&
               Aue_Stroke_Trajectory_Fits(&pData->sTouchTrj[i]);
    if (!fits) {
        TLOG(TOUCH_LOG_ERR, "%s - Training data out of range!", fn);
        *pSymbolId = kNoSymbol;
        return AUE_EBADPARAM;
    }
    int* buf = static_cast<int*>(MM_MALLOC(STROKE_CLASSIFIER_TRAINING_VALUES * sizeof(int)));
    if (buf == nullptr) return AUE_ENOSWRES;
    memset(buf, 0, STROKE_CLASSIFIER_TRAINING_VALUES * sizeof(int));
    TrainingList list(buf);
    TLOG(TOUCH_LOG_MED, "%s - nNumSymbols: %d", fn, static_cast<int>(pData->nNumSymbols));
    for (int i = 0; i < pData->nNumSymbols; ++i) {
        const StrokesTouchTrajectory& t = pData->sTouchTrj[i];
        TLOG(TOUCH_LOG_MED, "%s - nNumStrokes: %d", fn, static_cast<int>(t.nNumStrokes));
        // Comparing each sample with the one before is enough to make all stroke counts equal.
        if (i > 0 && t.nNumStrokes != pData->sTouchTrj[i - 1].nNumStrokes) {
            TLOG(TOUCH_LOG_ERR, "%s - Number of strokes do not match between trainings.", fn);
            *pSymbolId = kNoSymbol;
            MM_FREE(buf);
            return AUE_EBADPARAM;
        }
        int at = 0;
        for (int s = 0; s < t.nNumStrokes; ++s) {
            TLOG(TOUCH_LOG_MED, "%s - strokeLen: %d", fn, static_cast<int>(t.aStrokeLen[s]));
            for (int k = 0; k < t.aStrokeLen[s]; ++k, ++at) {
                list.put(t.aTouchPt[at].x);
                list.put(t.aTouchPt[at].y);
                TLOG(TOUCH_LOG_MED, "TTW Debug Info - stroke(%d): (%d, %d)", s,
                     static_cast<int>(t.aTouchPt[at].x), static_cast<int>(t.aTouchPt[at].y));
            }
            list.put(kStrokeEnd);
            list.put(kStrokeEnd);
        }
        // Each sample gets its own end pair, which separates it from the next one in the shared
        // list.
        list.put(kListEnd);
        list.put(kListEnd);
    }
    // Cannot come up empty: the list was tested at the top and nothing has taken from it since.
    int32_t slot = 0;
    PQ_Pop(&hdl->sFreeSymbolList, &slot);
    int size = list.size();
    unsigned char included[STROKE_CLASSIFIER_BUILTIN_FLAGS];
    // The training call gets a copy, so the constant mask stays the same for the next request.
    memcpy(included, kTrainingIncluded, sizeof included);
    // Training counts the slots from 1, whereas the free list, the manager and the symbol ids
    // count from 0: slot 0 is passed as 1.
    const int r = RnqTrainACustomGesture(buf, size, slot + 1, hdl->sTestFixParams,
                                         hdl->sTrngCustomPublicParams, included);
    MM_FREE(buf);
    // A negative result means the slot was trained; zero or more is a failure.
    if (r <= -1) {
        *pSymbolId = STROKE_CLASSIFIER_FIRST_USER_ID + slot;
        return AUE_SUCCESS;
    }
    // A failed slot goes back empty, so nothing of it is detected and a
    // later delete finds nothing to return twice.
    Manager* m = manager();
    if (m != nullptr) m->ResetModel(slot, false);
    if (PQ_Push(&hdl->sFreeSymbolList, &slot) != 1)
        TLOG(TOUCH_LOG_ERR, "%s - Failed to push symbol to free symbol list", fn);
    TLOG(TOUCH_LOG_ERR, "%s - Symbol training failed!", fn);
    *pSymbolId = kNoSymbol;
    return AUE_EBADPARAM;
}

int Aue_Stroke_Classifier_Delete_Sym(StrokeClassifierHandle hdl, int nSymbolId) {
    static const char* fn = "Aue_Stroke_Classifier_Delete_Sym";
    if (hdl == nullptr) return AUE_EBADPARAM;
    if (nSymbolId < STROKE_CLASSIFIER_FIRST_USER_ID || nSymbolId > STROKE_CLASSIFIER_LAST_USER_ID) {
        TLOG(TOUCH_LOG_ERR, "%s - Symbol %d can not be deleted!", fn, nSymbolId);
        return AUE_EBADPARAM;
    }
    const int32_t slot = nSymbolId - STROKE_CLASSIFIER_FIRST_USER_ID;
    // The id range may be wider than the slots in use, so the slot is bounded before the manager
    // is asked about it.
    if (slot >= AUE_STROKE_USER_SLOTS || !isDefined(slot)) {
        TLOG(TOUCH_LOG_ERR, "%s - Symbol %d is not defined yet!", fn, nSymbolId);
        return AUE_EBADPARAM;
    }
    // No null check is needed, as isDefined has just returned true through the same manager.
    manager()->ResetModel(slot, false);
    int r = AUE_SUCCESS;
    // The host may mark a free slot defined in the buffer it shares: the
    // slot is never listed twice.
    if (!onList(&hdl->sFreeSymbolList, slot) && PQ_Push(&hdl->sFreeSymbolList, &slot) != 1) {
        TLOG(TOUCH_LOG_ERR, "%s - Failed to push symbol to free symbol list", fn);
        r = AUE_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "%s - Symbol %d successfully deleted!", fn, nSymbolId);
    return r;
}

int Aue_Stroke_Classifier_Enable_Sym(StrokeClassifierHandle hdl, int nSymbolId) {
    static const char* fn = "Aue_Stroke_Classifier_Enable_Sym";
    if (hdl == nullptr) return AUE_EBADPARAM;
    int32_t id = nSymbolId;
    if (onList(&hdl->sBlockSymbolList, id)) {
        // One removal is enough, because Disable_Sym never lists an id twice.
        PQ_Remove(&hdl->sBlockSymbolList, &id, 0, symbolValueCompare);
        TLOG(TOUCH_LOG_MED, "%s - Symbol %d enabled", fn, nSymbolId);
    } else {
        TLOG(TOUCH_LOG_MED, "%s - Symbol %d already enabled", fn, nSymbolId);
    }
    return AUE_SUCCESS;
}

int Aue_Stroke_Classifier_Disable_Sym(StrokeClassifierHandle hdl, int nSymbolId) {
    static const char* fn = "Aue_Stroke_Classifier_Disable_Sym";
    if (hdl == nullptr) return AUE_EBADPARAM;
    // Only user ids must name a defined symbol; any other id goes on the block list without such a
    // test.
    if (nSymbolId >= STROKE_CLASSIFIER_FIRST_USER_ID &&
        nSymbolId <= STROKE_CLASSIFIER_LAST_USER_ID) {
        const int slot = nSymbolId - STROKE_CLASSIFIER_FIRST_USER_ID;
        if (slot >= AUE_STROKE_USER_SLOTS || !isDefined(slot)) {
            TLOG(TOUCH_LOG_ERR, "%s - Symbol %d is not defined yet!", fn, nSymbolId);
            return AUE_EBADPARAM;
        }
    }
    int32_t id = nSymbolId;
    // Disabling twice is logged but counts as success, and the list keeps a single entry per id.
    if (onList(&hdl->sBlockSymbolList, id)) {
        TLOG(TOUCH_LOG_ERR, "%s - Symbol %d already disabled", fn, nSymbolId);
        return AUE_SUCCESS;
    }
    // The list's capacity was fixed at initialisation, so a failed push leaves the symbol enabled
    // and is reported.
    if (PQ_Push(&hdl->sBlockSymbolList, &id) != 1) {
        TLOG(TOUCH_LOG_ERR, "%s - Failed to push symbol to block symbol list", fn);
        return AUE_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "%s - Symbol %d disabled", fn, nSymbolId);
    return AUE_SUCCESS;
}
