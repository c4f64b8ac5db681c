// Scratch record and training buffers of the stroke classifier.
#define TOUCH_LOG_TAG "[AUE] : "

#include "rnqmem.h"

#include "common/touch_log.h"
#include "osal/mm_memory.h"

namespace rnqmem {

// Holds the stroke classifier's working memory as globals: one scratch record, reached through
// rnqmem_get, and the training arrays, used directly by name. All are null until rnqmem_alloc
// succeeds and again after rnqmem_free. Allocation is all or nothing, so one null pointer means
// that none is available. The memory is shared and has no locking here, so users must not overlap.
float* vectConcatenatedInput = nullptr;
StrokesMultiTouchTrajectory* MultiStrokeSampleSet = nullptr;
ContinuousTouchTrajectory* ContinuousSampleSet = nullptr;
float* vectCurrentTraj = nullptr;
float* AllTrajs = nullptr;
int* nSeqLength = nullptr;
double* mBMat = nullptr;
int* vExtractedSeq = nullptr;
double* mSumGammaKMat = nullptr;
double* vScale = nullptr;
double* mAlpha = nullptr;
double* mBeta = nullptr;
double* mGammaMat = nullptr;
double* mGammaLCkSum = nullptr;
double* vLCscale = nullptr;
int* aSingleSample = nullptr;

}  // namespace rnqmem

using namespace rnqmem;

namespace {

// Kept apart from the arrays because it comes from MM_MALLOC_UIMG and must go back through
// MM_FREE_UIMG.
sRnqmemHeap* g_heap = nullptr;

// Overwrites p without freeing it, so p must have been released before. The elements are not
// initialised here.
template <typename T>
bool Take(T*& p, size_t count) {
    p = static_cast<T*>(MM_MALLOC(sizeof(T) * count));
    return p != nullptr;
}

// Nulls the pointer after freeing, so releasing twice is harmless and users can test for null.
template <typename T>
void Release(T*& p) {
    if (p != nullptr) MM_FREE(p);
    p = nullptr;
}

void ReleaseTrainingBuffers() {
    Release(vectConcatenatedInput);
    Release(MultiStrokeSampleSet);
    Release(ContinuousSampleSet);
    Release(vectCurrentTraj);
    Release(AllTrajs);
    Release(nSeqLength);
    Release(mBMat);
    Release(vExtractedSeq);
    Release(mSumGammaKMat);
    Release(vScale);
    Release(mAlpha);
    Release(mBeta);
    Release(mGammaMat);
    Release(mGammaLCkSum);
    Release(vLCscale);
    Release(aSingleSample);
}

void ReleaseRecord() {
    if (g_heap != nullptr) MM_FREE_UIMG(g_heap);
    g_heap = nullptr;
}

}  // namespace

// Returns nothing; callers learn of a failure from a null rnqmem_get(). Pointers obtained before
// the call are invalid afterwards, since the old memory is released first.
void rnqmem_alloc() {
    ReleaseRecord();
    // A second call replaces the first call's buffers rather than leaking them.
    ReleaseTrainingBuffers();
    g_heap = static_cast<sRnqmemHeap*>(MM_MALLOC_UIMG(static_cast<size_t>(rnqmem_size())));
    bool ok = g_heap != nullptr;
    // After the first failure the && chain skips the remaining requests. Their pointers are still
    // null from the release above, so the cleanup below can run over all of them.
    ok = ok && Take(vectConcatenatedInput, RNQMEM_CONCATENATED_INPUT);
    ok = ok && Take(MultiStrokeSampleSet, RNQMEM_SAMPLE_SETS);
    ok = ok && Take(ContinuousSampleSet, RNQMEM_SAMPLE_SETS);
    ok = ok && Take(vectCurrentTraj, RNQMEM_CURRENT_TRAJ);
    ok = ok && Take(AllTrajs, RNQMEM_ALL_TRAJS);
    ok = ok && Take(nSeqLength, RNQMEM_SEQ_LENGTHS);
    ok = ok && Take(mBMat, RNQMEM_BMAT);
    ok = ok && Take(vExtractedSeq, RNQMEM_EXTRACTED_SEQ);
    ok = ok && Take(mSumGammaKMat, RNQMEM_SUM_GAMMA_K);
    ok = ok && Take(vScale, RNQMEM_SCALE);
    ok = ok && Take(mAlpha, RNQMEM_ALPHA);
    ok = ok && Take(mBeta, RNQMEM_BETA);
    ok = ok && Take(mGammaMat, RNQMEM_GAMMA);
    ok = ok && Take(mGammaLCkSum, RNQMEM_GAMMA_LC_SUM);
    ok = ok && Take(vLCscale, RNQMEM_LC_SCALE);
    ok = ok && Take(aSingleSample, RNQMEM_SINGLE_SAMPLE);
    if (!ok) {
        // All or nothing: users find no scratch record rather than half of one.
        TLOG(TOUCH_LOG_ERR, "rnqmem_alloc: out of memory");
        ReleaseRecord();
        ReleaseTrainingBuffers();
    }
}

void rnqmem_free() {
    ReleaseRecord();
    ReleaseTrainingBuffers();
}

int rnqmem_size() {
    return static_cast<int>(sizeof(sRnqmemHeap));
}

// The record stays owned by this module and must not be freed by the caller. The result is null
// before allocation, after a failed one and after rnqmem_free.
sRnqmemHeap* rnqmem_get() {
    return g_heap;
}
