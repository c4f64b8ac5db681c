// Stroke pre-processing on the engine thread, island resident: static work
// arrays, no allocation.
#include "stroke_preproc.h"

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"

// Turns a raw stroke into smoothed samples behind two gates, one on its length and filter order,
// the other on its shares of missed and frequency-shifted samples. A rejected stroke is logged and
// traced, and leaves the output and its length untouched. An accepted one is compacted into the
// work arrays, padded at both ends, filtered and, if enabled, interleaved with midpoints. The work
// arrays are shared by all calls, so two calls must not overlap.
#define TOUCH_LOG_TAG "[AUE_UIMG] : "

namespace {

constexpr uint8_t kTraceFile = 0x15;
constexpr int kTaps = 2 * STROKE_PREPROC_MAX_ORDER + 1;

// Symmetric low-pass filter; an order o uses the 2o + 1 central taps as they
// are, without renormalising.
constexpr double b[kTaps] = {0.0003261166491633384, 0.0003369473111890438, 1.290094742863495e-06,
                             0.001685283467578,     0.004509607023853,     -0.006506994079933,
                             -0.03481045402161,     -0.025319435570027,    0.093098517308312,
                             0.279754241185718,     0.373849761262029,     0.279754241185718,
                             0.093098517308312,     -0.025319435570027,    -0.03481045402161,
                             -0.006506994079933,    0.004509607023853,     0.001685283467578,
                             1.29009474286324e-06,  0.0003369473111890445, 0.0003261166491633383};

// The valid samples with room for the repeated edge samples at both ends.
constexpr int kWork = AUE_STROKE_MAX_POINTS + 2 * STROKE_PREPROC_MAX_ORDER;
int32_t touch_stroke_pos_x[kWork];
int32_t touch_stroke_pos_y[kWork];

void trace(uint16_t code) {
    KytDebugTrace_uImg(KYT_AREA_AUE_STROKE, kTraceFile, code);
}

// i is the first sample under the taps, not the centre: the padding in front puts valid sample i
// at pos[i + order]. The taps in use need not sum to one: order 1 sums to about 0.933, so a steady
// 1000 comes out as 933.
int32_t filterAt(const int32_t* pos, int i, int order) {
    double sum = 0.0;
    for (int k = 0; k <= 2 * order; ++k)
        sum += pos[i + k] * b[STROKE_PREPROC_MAX_ORDER - order + k];
    return static_cast<int32_t>(sum);
}

}  // namespace

int Aue_Stroke_Pre_Processing(const StrokeTouchPoint* pStrokeInput, int nInputStrokeLen,
                              const AueNoiseInfo* pNoiseInfo,
                              const StrokeCollectParams* pCollectParams,
                              StrokeTouchPoint* pStrokeOutput, int* nOutputStrokeLen) {
    const StrokeCollectParams& p = *pCollectParams;
    const int order = p.nPreprocFilterOrder;
    // The work arrays hold one full-length stroke whatever the limit says.
    if (order > STROKE_PREPROC_MAX_ORDER || nInputStrokeLen > p.nStrokeLenMax ||
        nInputStrokeLen > AUE_STROKE_MAX_POINTS || nInputStrokeLen < 1) {
        TLOG(TOUCH_LOG_ERR, "Input Exceeds Limit: %d / %d", nInputStrokeLen, order);
        trace(0);
        return 1;
    }
    // A negative order filters with no taps: its samples come out as zero,
    // and the valid samples start at the front of the work arrays.
    const int lead = order < 0 ? 0 : order;
    int n = 0;
    int shifts = 0;
    for (int i = 0; i < nInputStrokeLen; ++i) {
        // Counted before the missing test, so a missed sample can add to both shares.
        if (pNoiseInfo[i].bAfeFreqShift) ++shifts;
        const StrokeTouchPoint& s = pStrokeInput[i];
        // One missing coordinate drops the whole sample, and later samples close the gap.
        if (s.x == STROKE_PREPROC_MISSING_TOUCH || s.y == STROKE_PREPROC_MISSING_TOUCH) continue;
        touch_stroke_pos_x[lead + n] = s.x;
        touch_stroke_pos_y[lead + n] = s.y;
        ++n;
    }
    // Both shares are of the full input length: 5 missed out of 20 give 0.25. A share equal to its
    // limit still passes.
    const float missing = 1.0f - static_cast<float>(n) / static_cast<float>(nInputStrokeLen);
    const float shift = static_cast<float>(shifts) / static_cast<float>(nInputStrokeLen);
    if (missing > p.nPreprocMissingTouchRatioThreshold ||
        shift > p.nPreprocFreqShiftRatioThreshold) {
        TLOG(TOUCH_LOG_ERR, "Input Exceeds Limit: %f / %f", static_cast<double>(missing),
             static_cast<double>(shift));
        trace(1);
        return 1;
    }
    if (n > 0) {
        // With order 2 and three samples at 2 to 4, this fills 0, 1 and 5, 6. Without it the edge
        // windows would read leftovers of earlier strokes.
        for (int i = 0; i < order; ++i) {
            touch_stroke_pos_x[i] = touch_stroke_pos_x[order];
            touch_stroke_pos_y[i] = touch_stroke_pos_y[order];
            touch_stroke_pos_x[n + order + i] = touch_stroke_pos_x[n + order - 1];
            touch_stroke_pos_y[n + order + i] = touch_stroke_pos_y[n + order - 1];
        }
    }
    // Step 2 leaves the odd places free for midpoints: three samples land on 0, 2 and 4.
    const int step = p.bInterpolationEnable ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        pStrokeOutput[step * i].x = filterAt(touch_stroke_pos_x, i, order);
        pStrokeOutput[step * i].y = filterAt(touch_stroke_pos_y, i, order);
    }
    if (!p.bInterpolationEnable) {
        *nOutputStrokeLen = n;
        return 0;
    }
    for (int i = 0; i + 1 < n; ++i) {
        const StrokeTouchPoint& a = pStrokeOutput[2 * i];
        const StrokeTouchPoint& c = pStrokeOutput[2 * i + 2];
        // The 64-bit sum cannot overflow; the shift rounds down, so 3 and 6 give 4.
        pStrokeOutput[2 * i + 1].x = static_cast<int32_t>((int64_t{a.x} + c.x) >> 1);
        pStrokeOutput[2 * i + 1].y = static_cast<int32_t>((int64_t{a.y} + c.y) >> 1);
    }
    *nOutputStrokeLen = 2 * n - 1;
    return 0;
}
