// The stroke collector's per-frame state machine, island resident: samples
// of one symbol gathered stroke by stroke, each finished stroke
// pre-processed into the output, two short strokes at one spot a double
// tap. Nothing here allocates.
#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "stroke_collector.h"
#include "stroke_preproc.h"

#define TOUCH_LOG_TAG "[AUE_UIMG] : "

namespace {

constexpr uint8_t kTraceFile = 0x14;

void trace(uint16_t code) {
    KytDebugTrace_uImg(KYT_AREA_AUE_STROKE, kTraceFile, code);
}

// Spread and mean of one stroke's samples, wide enough for any int32
// coordinates: a stroke that is no tap may be long and far from the origin.
typedef __int128 Wide;
struct Cluster {
    Wide mx, my, variance;
};

// Integer statistics over len samples; len divides, so it must not be zero. The variance sums both
// axes: samples (0,0) and (10,0) give sx 10 and sxx 100, so (100 - 100/2) / 2 = 25, with the mean
// at (5,0).
Cluster cluster(const StrokeTouchPoint* pt, int len) {
    Wide sx = 0, sy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < len; ++i) {
        sx += pt[i].x;
        sy += pt[i].y;
        sxx += Wide{pt[i].x} * pt[i].x;
        syy += Wide{pt[i].y} * pt[i].y;
    }
    return {sx / len, sy / len, ((sxx + syy) - sx * sx / len - sy * sy / len) / len};
}

bool isDoubleTap(const StrokeCollectCtxt* c) {
    const StrokeCollectParams& p = c->sParams;
    const StrokesTouchTrajectory& t = c->sStrokeOutput.sTouchTrj;
    const int l0 = t.aStrokeLen[0], l1 = t.aStrokeLen[1];
    // Interpolation roughly doubles the points of a stroke, so the length limit, which is in
    // samples, doubles with it.
    const int k =
        p.bInterpolationEnable ? 2 * p.nDoubleTapMaxClusterLen : p.nDoubleTapMaxClusterLen;
    // Only two strokes that both exceed the limit are dropped here; a single long one still has to
    // pass the variance test.
    if (l0 > k && l1 > k) return false;
    // Strokes are never empty here (the collector refuses them).
    const Cluster a = cluster(t.aTouchPt, l0);
    if (a.variance > STROKE_COLLECT_TAP_MAX_VARIANCE) return false;
    const Cluster b = cluster(t.aTouchPt + l0, l1);
    if (b.variance > STROKE_COLLECT_TAP_MAX_VARIANCE) return false;
    const double dist = static_cast<double>(p.nDoubleTapMaxDistance);
    const double d2 = dist * dist;
    // Casting a double beyond the int64 range is undefined, so a huge limit is pinned first. With
    // a distance of 20 the limit is 400: means 12 and 16 apart give 144 + 256 = 400 and still
    // pass.
    const Wide limit = d2 >= 9.2e18 ? Wide{INT64_MAX} : static_cast<Wide>(static_cast<int64_t>(d2));
    const Wide dx = a.mx - b.mx, dy = a.my - b.my;
    return dx * dx + dy * dy <= limit;
}

// Has no bounds check of its own: Proc aborts once nTotalInputLen reaches nStrokeLenMax, and
// Set_Params keeps that within AUE_STROKE_MAX_POINTS. nCurrStrokeLen restarts with each stroke
// while nTotalInputLen runs on over the symbol.
void append(StrokeCollectCtxt* c, const StrokeTouchPoint& s, const AueNoiseInfo& noise) {
    c->aCurrStrokeTraj[c->nCurrStrokeLen] = s;
    c->aCurrStrokeNoiseInfo[c->nCurrStrokeLen] = noise;
    ++c->nCurrStrokeLen;
    ++c->nTotalInputLen;
}

// Hands out a pointer into the context, not a copy. The event lasts until the next Proc call,
// which finds a done state and resets the context, so the caller must use it before that.
StrokeCollectState deliver(StrokeCollectCtxt* c, StrokeCollectState st, StrokeEvent** ppEvent) {
    c->sStrokeOutput.sTouchTrj.nNumStrokes = c->nCurrStroke + 1;
    *ppEvent = &c->sStrokeOutput;
    return st;
}

// The stroke in progress has ended on a frame without touch.
StrokeCollectState endStroke(StrokeCollectCtxt* c, StrokeEvent** ppEvent) {
    const StrokeCollectParams& p = c->sParams;
    // A second finger only raises the flag while the stroke runs; the whole symbol is given up
    // here, at the lift.
    if (c->bHasMultiTouch) {
        TLOG(TOUCH_LOG_ERR, "Multi Stroke Detected");
        trace(33);
        return SAMPLE_COLLECTION_ABORTED;
    }
    StrokesTouchTrajectory& out = c->sStrokeOutput.sTouchTrj;
    const int room = AUE_STROKE_MAX_POINTS - c->nPostProcOffset;
    // Interpolation is reckoned as one point between neighbours, so 5 samples need 9. The room is
    // tested ahead of the pre-processing because that writes straight into the shared output
    // array.
    const int need = p.bInterpolationEnable ? 2 * c->nCurrStrokeLen - 1 : c->nCurrStrokeLen;
    const int minLen = p.bInterpolationEnable ? 2 * p.nStrokeLenMin : p.nStrokeLenMin;
    int len = 0;
    // An empty stroke carries nothing to classify or to take as a tap.
    if (need > room ||
        Aue_Stroke_Pre_Processing(c->aCurrStrokeTraj, c->nCurrStrokeLen, c->aCurrStrokeNoiseInfo,
                                  &p, out.aTouchPt + c->nPostProcOffset, &len) != 0 ||
        len < minLen || len < 1) {
        TLOG(TOUCH_LOG_ERR, "Incomplete Stroke");
        trace(34);
        return SAMPLE_COLLECTION_ABORTED;
    }
    out.aStrokeLen[c->nCurrStroke] = len;
    c->nPostProcOffset += len;
    // Tested before the stroke limit, so with nMaxStrokes of 2 a double tap wins over a plain
    // two-stroke symbol; with 1 the first stroke is delivered and no pair can form.
    if (c->nCurrStroke == 1 && isDoubleTap(c)) {
        c->sStrokeOutput.nSymbolId = STROKE_SYMBOL_ID_DOUBLE_TAP;
        return deliver(c, SAMPLE_COLLECTION_DONE_GESTURE, ppEvent);
    }
    // Without a usable stroke count the output's fifteen strokes bound it.
    const int maxStrokes = p.nMaxStrokes < 1 || p.nMaxStrokes > AUE_STROKE_MAX_STROKES
                               ? AUE_STROKE_MAX_STROKES
                               : p.nMaxStrokes;
    if (c->nCurrStroke == maxStrokes - 1) return deliver(c, SAMPLE_COLLECTION_DONE, ppEvent);
    // The frame that ended the stroke counts as the first empty one. With nMaxDeltaBetweenStrokes
    // of 5, the fourth further empty frame delivers the symbol.
    c->nZeroSampleCount = 1;
    return SAMPLE_COLLECTION_IN_PROGRESS_ZERO;
}

}  // namespace

void Aue_Stroke_Collect_Reset_Ctxt(StrokeCollectHandle hdl) {
    if (hdl == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Invalid Handle");
        trace(0);
        return;
    }
    hdl->bHasMultiTouch = false;
    hdl->nZeroSampleCount = 0;
    hdl->nMultiPeakCount = 0;
    hdl->nCurrStroke = 0;
    hdl->nCurrStrokeLen = 0;
    hdl->nTotalInputLen = 0;
    hdl->nPostProcOffset = 0;
    hdl->eState = SAMPLE_COLLECTION_NOT_STARTED;
    memset(hdl->aCurrStrokeNoiseInfo, 0, sizeof hdl->aCurrStrokeNoiseInfo);
    memset(hdl->aCurrStrokeTraj, 0, sizeof hdl->aCurrStrokeTraj);
    memset(&hdl->sStrokeOutput, 0, sizeof hdl->sStrokeOutput);
}

StrokeCollectState Aue_Stroke_Collect_Proc(StrokeCollectHandle hdl, const StrokeTouchInput* pInput,
                                           StrokeEvent** ppEvent) {
    if (hdl == nullptr || pInput == nullptr || pInput->pTouchInfo == nullptr ||
        pInput->pNoiseInfo == nullptr || ppEvent == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Invalid Handle");
        trace(0);
        return SAMPLE_COLLECTION_ABORTED;
    }
    StrokeCollectCtxt* c = hdl;
    if (c->eState == SAMPLE_COLLECTION_ABORTED || c->eState == SAMPLE_COLLECTION_DONE ||
        c->eState == SAMPLE_COLLECTION_DONE_GESTURE)
        Aue_Stroke_Collect_Reset_Ctxt(c);
    // At or past the limit: new parameters may have lowered it mid-symbol.
    if (c->nTotalInputLen >= c->sParams.nStrokeLenMax) {
        // The limit comes before the touch test: at 100 the 100th sample is stored, and the next
        // frame aborts even if it carries no touch.
        TLOG(TOUCH_LOG_ERR, "Input Exceeds Limit: %d / %d", c->nTotalInputLen + 1,
             c->sParams.nStrokeLenMax);
        trace(32);
        c->eState = SAMPLE_COLLECTION_ABORTED;
        return c->eState;
    }
    const AueTouchInfo& in = *pInput->pTouchInfo;
    StrokeTouchPoint sample = {in.sTouchPoint[0].x, in.sTouchPoint[0].y};
    if (in.nNumTouches > 1) {
        // Unsigned arithmetic keeps the wrap defined, and a negative difference still squares
        // correctly: 10 - 13 wraps to 2^32 - 3, whose square is 9 modulo 2^32.
        const uint32_t dx =
            static_cast<uint32_t>(in.sTouchPoint[0].x) - static_cast<uint32_t>(in.sTouchPoint[1].x);
        const uint32_t dy =
            static_cast<uint32_t>(in.sTouchPoint[0].y) - static_cast<uint32_t>(in.sTouchPoint[1].y);
        const uint32_t d2 = dx * dx + dy * dy;
        // The bound is 135 squared and inclusive: offsets of 81 and 108 give 18225 and merge. The
        // counter is read before it grows, so counts 0, 1 and 2 still merge and 3 raises the flag.
        if (d2 > STROKE_COLLECT_PEAK_MERGE_DIST2 ||
            c->nMultiPeakCount > STROKE_COLLECT_MAX_MERGED) {
            c->bHasMultiTouch = true;
        } else {
            TLOG(TOUCH_LOG_ERR, "PeakMerge: PeakDist = %d, MaxTresh = %d", static_cast<int>(d2),
                 static_cast<int>(STROKE_COLLECT_PEAK_MERGE_DIST2));
            trace(16);
            ++c->nMultiPeakCount;
            sample.x =
                static_cast<int32_t>((int64_t{in.sTouchPoint[0].x} + in.sTouchPoint[1].x) >> 1);
            sample.y =
                static_cast<int32_t>((int64_t{in.sTouchPoint[0].y} + in.sTouchPoint[1].y) >> 1);
        }
    }
    // The raw first point decides, not nNumTouches: the coordinates (0,0) stand for no touch.
    const bool touch = in.sTouchPoint[0].x != 0 || in.sTouchPoint[0].y != 0;
    switch (c->eState) {
        case SAMPLE_COLLECTION_NOT_STARTED:
            if (touch) {
                append(c, sample, *pInput->pNoiseInfo);
                c->eState = SAMPLE_COLLECTION_IN_PROGRESS_STROKE;
            }
            break;
        case SAMPLE_COLLECTION_IN_PROGRESS_STROKE:
            if (touch) {
                append(c, sample, *pInput->pNoiseInfo);
            } else {
                c->eState = endStroke(c, ppEvent);
            }
            break;
        case SAMPLE_COLLECTION_IN_PROGRESS_ZERO:
            if (!touch) {
                ++c->nZeroSampleCount;
                if (c->nZeroSampleCount >= c->sParams.nMaxDeltaBetweenStrokes)
                    c->eState = deliver(c, SAMPLE_COLLECTION_DONE, ppEvent);
            } else {
                // The gap was short enough, so this stroke joins the same symbol. nPostProcOffset,
                // nTotalInputLen and bHasMultiTouch are left alone because they belong to the
                // whole symbol.
                ++c->nCurrStroke;
                c->nCurrStrokeLen = 0;
                c->nZeroSampleCount = 0;
                c->nMultiPeakCount = 0;
                memset(c->aCurrStrokeTraj, 0, sizeof c->aCurrStrokeTraj);
                memset(c->aCurrStrokeNoiseInfo, 0, sizeof c->aCurrStrokeNoiseInfo);
                append(c, sample, *pInput->pNoiseInfo);
                c->eState = SAMPLE_COLLECTION_IN_PROGRESS_STROKE;
            }
            break;
        default:
            c->eState = SAMPLE_COLLECTION_ABORTED;
            break;
    }
    return c->eState;
}
