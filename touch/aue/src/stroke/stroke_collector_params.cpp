// The stroke collector's parameters and lifetime, in the big image: the
// durations of the configuration in samples, their limits, the context.
#include <math.h>
#include <string.h>

#include "common/touch_log.h"
#include "osal/mm_memory.h"
#include "stroke_collector.h"

#define TOUCH_LOG_TAG "[AUE] : "

namespace {

constexpr int kMaxStrokes = AUE_STROKE_MAX_STROKES;
constexpr int kMaxLen = AUE_STROKE_MAX_POINTS;

int samples(int32_t rate, int32_t ms) {
    // 32-bit product as configured; a product past the range saturates
    // rather than wrapping into a small limit.
    const int64_t v = int64_t{rate} * ms / 1000;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

}  // namespace

int Aue_Stroke_Collect_Derive_Params(const StrokeParams* pParams, StrokeCollectParams* pOut) {
    const StrokePreProcParams& pp = pParams->sPreProcParams;
    const StrokeDoubleTapParams& dt = pParams->sDoubleTapParams;
    memset(pOut, 0, sizeof *pOut);
    pOut->bInterpolationEnable = pp.bInterpolationEnable != 0;
    pOut->nMaxStrokes = pp.nMaxStrokes;
    pOut->nStrokeLenMax = samples(pp.nReportRate, pp.nStrokeLenMaxMs);
    pOut->nStrokeLenMin = samples(pp.nReportRate, pp.nStrokeLenMinMs);
    pOut->nMaxDeltaBetweenStrokes = samples(pp.nReportRate, pp.nMaxDeltaBetweenStrokesMs);
    pOut->nDoubleTapMaxClusterLen = samples(pp.nReportRate, dt.nDoubleTapMaxClusterLenMs);
    // A pitch of zero (the record's default) has no distance in pixels:
    // Set_Params refuses what is not a number.
    pOut->nDoubleTapMaxDistance =
        dt.nPixelPitchRxUm > 0.0f ? truncf(dt.nDoubleTapMaxDistanceUm / dt.nPixelPitchRxUm) : NAN;
    pOut->nPreprocFilterOrder = pp.nPreprocFilterOrder;
    pOut->nPreprocFilterCutoff = pp.nPreprocFilterCutoff;
    pOut->nPreprocMissingTouchRatioThreshold = pp.nPreprocMissingTouchRatioThreshold;
    pOut->nPreprocFreqShiftRatioThreshold = pp.nPreprocFreqShiftRatioThreshold;
    return 0;
}

int Aue_Stroke_Collect_Set_Params(StrokeCollectHandle hdl, const StrokeCollectParams* pParams) {
    if (hdl == nullptr || pParams == nullptr) return AUE_EBADPARAM;
    const StrokeCollectParams& p = *pParams;
    if (p.nMaxStrokes > kMaxStrokes) {
        TLOG(TOUCH_LOG_ERR,
             "strokeSetParam - Max strokes greater than allowed! Requested: %d, Max: %d",
             p.nMaxStrokes, kMaxStrokes);
        return AUE_EBADPARAM;
    }
    const int64_t len = p.bInterpolationEnable ? int64_t{p.nStrokeLenMax} * 2 : p.nStrokeLenMax;
    if (len > kMaxLen) {
        TLOG(TOUCH_LOG_ERR,
             "strokeSetParam - Max stroke length greater than allowed! Requested: %d, Max: %d",
             static_cast<int>(len > INT32_MAX ? INT32_MAX : len), kMaxLen);
        return AUE_EBADPARAM;
    }
    if (!isfinite(p.nDoubleTapMaxDistance)) {
        TLOG(TOUCH_LOG_ERR, "strokeSetParam - Double tap distance has no pixel pitch to use!");
        return AUE_EBADPARAM;
    }
    hdl->sParams = p;
    return AUE_SUCCESS;
}

int Aue_Stroke_Collect_Init(const StrokeCollectParams* pParams, StrokeCollectHandle* pHdl) {
    if (pParams == nullptr || pHdl == nullptr) return AUE_EBADPARAM;
    auto* c = static_cast<StrokeCollectCtxt*>(MM_MALLOC_UIMG(sizeof(StrokeCollectCtxt)));
    if (c == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Aue_Stroke_Collect_Init - No memory to create stroke collect context");
        return AUE_ENOSWRES;
    }
    memset(c, 0, sizeof *c);
    Aue_Stroke_Collect_Reset_Ctxt(c);
    // Refused parameters leave all-zero ones: every frame aborts until valid
    // parameters are set.
    Aue_Stroke_Collect_Set_Params(c, pParams);
    *pHdl = c;
    return AUE_SUCCESS;
}

int Aue_Stroke_Collect_DeInit(StrokeCollectHandle* pHdl) {
    if (pHdl == nullptr) return AUE_EBADPARAM;
    if (*pHdl != nullptr) MM_FREE_UIMG(*pHdl);
    *pHdl = nullptr;
    return AUE_SUCCESS;
}
