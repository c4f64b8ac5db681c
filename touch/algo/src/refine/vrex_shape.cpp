/*
 * Turns the moments of a touch's blob into an ellipse with major and minor axis, orientation and
 * area. The process call decides for each sample whether to analyse the blob or write the default
 * shape. Moments are smoothed per ID in the shape info record, where idInitialized tells whether
 * the stored values belong to the current touch. Init or reset has to load the settings first.
 */
#include "algo/vrex_shape.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr float kAxisScale = 2.828427f;  // 2 * sqrt(2): axis from the variance
constexpr float kPi = 3.1415927f;
constexpr int kHalfTurn = 180;
constexpr int kQuarterTurn = 90;
constexpr int kSwapLimit = -91;
constexpr int kJumpLimit = 300;
constexpr unsigned kAxisUnit = 10;  // axes go out in tenths
constexpr int kAreaShift = 8;

// Written when no shape can be given; the cleared hasOrientation separates it from a real angle of
// 0.
constexpr ShapeType noShapeDefault = {.area = VREX_SHAPE_DEFAULT_AREA,
                                      .orientation = 0,
                                      .hasOrientation = 0,
                                      .major = 0,
                                      .minor = 0,
                                      .peakVal = 0};

// A group delay outside 0..8 would make the moment filter diverge.
int clampDelay(int g) {
    if (g < 0) return 0;
    return g > VREX_SHAPE_IIR_STEPS ? VREX_SHAPE_IIR_STEPS : g;
}

void copySettings(vrex_shape_iir_filter_info_type* s, const vrex_config_shape_analysis_type* cfg) {
    s->enabled = cfg->enabled;
    s->areaFactor = cfg->areaFactor;
    s->iirGroupDelay = clampDelay(cfg->iirGroupDelay);
}

int64_t smooth(int64_t prev, int m, int g) {
    // The shift divides by 8, so VREX_SHAPE_IIR_STEPS must be 8. With g = 6, prev = 800 and m =
    // 1600 the result is (4800 + 3200) >> 3 = 1000. A delay of 0 takes the new value as it is, and
    // 8 holds the old one.
    return (prev * g + static_cast<int64_t>(m) * (VREX_SHAPE_IIR_STEPS - g)) >> 3;
}

unsigned axisTenths(float axis) {
    // A negative or non-finite variance has no axis; huge ones saturate.
    if (!(axis > 0.0f)) return 0;
    // Tested before the cast, because converting a float too large for unsigned is undefined.
    if (axis >= static_cast<float>(UINT32_MAX / kAxisUnit))
        return UINT32_MAX / kAxisUnit * kAxisUnit;
    // The fraction is cut before scaling, so 7.9 goes out as 70.
    return static_cast<unsigned>(axis) * kAxisUnit;
}

// Class index of the touch's blob in the labeller's per-class arrays, -1 if none.
int classIndex(const mlev_t* ml, const VREX_TOUCH_ELEM* t) {
    if (ml == NULL || ml->M_00 == NULL || ml->M_10 == NULL || ml->M_01 == NULL ||
        ml->M_11 == NULL || ml->M_20 == NULL || ml->M_02 == NULL) {
        return -1;
    }
    // Both indices are checked because the product below would turn a bad one into a position in
    // another level or outside the arrays.
    if (t->c < 0 || t->c >= ml->halfsize || t->telem_lev < 0 || t->telem_lev >= ml->nLevs) {
        return -1;
    }
    // The classes of one level lie together: class 3 of level 2 with a halfsize of 100 is entry
    // 203.
    return t->c + t->telem_lev * ml->halfsize;
}

// Maps the blob angle to the screen. An angle of 30 becomes -30 without a swap or flip, and 90 -
// 30 = 60 with swapped axes. Flipping one axis mirrors the sign, while flipping both leaves it as
// it was.
int orient(int deg, bool swap_axes, bool flipX, bool flipY) {
    int offset = 0;
    if (swap_axes) offset = deg > kSwapLimit ? kQuarterTurn : -kQuarterTurn;
    return flipX != flipY ? deg - offset : offset - deg;
}

// An axis looks the same after half a turn, so the reading nearer the last one is used: -85 after
// 88 becomes 95. The second test covers the seam at 180: for 10 after 170 the alternative -170 is
// 340 away, which is just 20 round the full circle, so -170 is taken.
int keepContinuous(int o, int last) {
    const int alt = o > 0 ? o - kHalfTurn : o + kHalfTurn;
    if (abs(o - last) > abs(alt - last) || abs(alt - last) > kJumpLimit) return alt;
    return o;
}

// One shape sample of an ID in state A or B; false when the blob has no mass.
bool analyse(vrex_shape_iir_filter_info_type* s, int id, const mlev_t* ml, int ci, bool swap_axes,
             bool flipX, bool flipY, ShapeType* out) {
    // The first sample of a touch takes the moments unsmoothed, since the stored ones may belong
    // to an earlier touch.
    const bool wasInit = s->idInitialized[id];
    if (!wasInit) {
        s->M00Prev[id] = ml->M_00[ci];
        s->M10Prev[id] = ml->M_10[ci];
        s->M01Prev[id] = ml->M_01[ci];
        s->M11Prev[id] = ml->M_11[ci];
        s->M20Prev[id] = ml->M_20[ci];
        s->M02Prev[id] = ml->M_02[ci];
    } else {
        const int g = s->iirGroupDelay;
        s->M00Prev[id] = smooth(s->M00Prev[id], ml->M_00[ci], g);
        s->M10Prev[id] = smooth(s->M10Prev[id], ml->M_10[ci], g);
        s->M01Prev[id] = smooth(s->M01Prev[id], ml->M_01[ci], g);
        s->M11Prev[id] = smooth(s->M11Prev[id], ml->M_11[ci], g);
        s->M20Prev[id] = smooth(s->M20Prev[id], ml->M_20[ci], g);
        s->M02Prev[id] = smooth(s->M02Prev[id], ml->M_02[ci], g);
    }
    // The mass is the divisor of what follows. The caller clears idInitialized on this result, so
    // the next sample starts afresh.
    if (s->M00Prev[id] <= 0) return false;
    const float m00 = static_cast<float>(s->M00Prev[id]);
    const float cx = static_cast<float>(s->M10Prev[id]) / m00;
    const float cy = static_cast<float>(s->M01Prev[id]) / m00;
    // a, b and d are the variance in x, the covariance and the variance in y about the blob's
    // centre.
    const float a = static_cast<float>(s->M20Prev[id]) / m00 - cx * cx;
    const float b = static_cast<float>(s->M11Prev[id]) / m00 - cx * cy;
    const float d = static_cast<float>(s->M02Prev[id]) / m00 - cy * cy;
    const double r = sqrt(static_cast<double>(a - d) * static_cast<double>(a - d) +
                          4.0 * static_cast<double>(b) * static_cast<double>(b));
    const double sum = static_cast<double>(a) + static_cast<double>(d);
    // These are twice the variances along the main axes, so kAxisScale yields four standard
    // deviations, the full axis of an evenly filled ellipse. A variance of 4 gives e = 8 and an
    // axis of 8.
    const double e1 = sum + r, e2 = sum - r;
    // Rounding can leave a flat blob's smaller variance just below zero.
    const float majorAxis = kAxisScale * static_cast<float>(sqrt(e1 > 0.0 ? e1 : 0.0));
    const float minorAxis = kAxisScale * static_cast<float>(sqrt(e2 > 0.0 ? e2 : 0.0));
    // Half the atan2 angle is the direction of the major axis, from -90 to 90 degrees.
    const int deg =
        static_cast<int>(atan2f(2.0f * b, a - d) * 0.5f * static_cast<float>(kHalfTurn) / kPi);

    int o = orient(deg, swap_axes, flipX, flipY);
    // The last orientation means nothing for a new touch, so its first angle is taken as it comes.
    if (wasInit) o = keepContinuous(o, s->lastOrientation[id]);
    s->idInitialized[id] = true;
    s->lastOrientation[id] = o;
    out->major = axisTenths(majorAxis);
    out->minor = axisTenths(minorAxis);
    out->orientation = o;
    out->hasOrientation = 1;
    // The product is formed unsigned because signed overflow is undefined. A mass of 5120 with a
    // factor of 100 gives 512000 >> 8 = 2000.
    const uint32_t prod =
        static_cast<uint32_t>(s->M00Prev[id]) * static_cast<uint32_t>(s->areaFactor);
    out->area = static_cast<int32_t>(prod) >> kAreaShift;
    return true;
}

void setDefault(ShapeType* out) {
    *out = noShapeDefault;
}

}  // namespace

extern "C" {

int vrex_shapeAnalysis_init(vrex_shape_iir_filter_info_type* pShapeInfo,
                            const vrex_config_shape_analysis_type* cfg) {
    if (pShapeInfo == NULL || cfg == NULL) return -1;
    memset(pShapeInfo, 0, sizeof(*pShapeInfo));
    copySettings(pShapeInfo, cfg);
    return 0;
}

int vrex_shapeAnalysis_reset(vrex_shape_iir_filter_info_type* pShapeInfo,
                             const vrex_config_shape_analysis_type* cfg) {
    if (pShapeInfo == NULL || cfg == NULL) return -1;
    // Clearing the flags is enough: analyse overwrites the old moments before reading them again.
    for (bool& init : pShapeInfo->idInitialized) init = false;
    copySettings(pShapeInfo, cfg);
    return 0;
}

int vrex_shapeAnalysis_process(vrex_shape_iir_filter_info_type* pShapeInfo,
                               const VREX_TOUCH_IDMAP* touchMap, VREX_BEFilters* pBEf,
                               const mlev_t* mlcc_data,
                               vrex_charger_noise_level_type chargerNoiseLev, bool swap_axes,
                               bool flipX, bool flipY) {
    if (pShapeInfo == NULL || touchMap == NULL || pBEf == NULL) return 0;
    const bool noisy = chargerNoiseLev == VREX_CHARGER_NOISE_LEVEL_MEDIUM ||
                       chargerNoiseLev == VREX_CHARGER_NOISE_LEVEL_HIGH ||
                       chargerNoiseLev == VREX_CHARGER_NOISE_LEVEL_ULTRA;
    const int nIds = pBEf->nFilterableTouches < VREX_MAX_TOUCH_IDS ? pBEf->nFilterableTouches
                                                                   : VREX_MAX_TOUCH_IDS;
    for (int i = 0; i < nIds; ++i) {
        const int id = pBEf->IDs[i];
        if (id < 0 || id >= VREX_MAX_TOUCH_IDS) continue;
        // A dropped ID keeps its smoothing history, and its shapes are not written.
        if (pBEf->isDroppedStatus[id] != ISDROPPED_STATUS_NONE || pBEf->ppShapes[id] == NULL) {
            continue;
        }
        const int slot = touchMap->idMap[id];
        if (slot < 0 || slot >= VREX_MAX_TOUCH_ELEMS || touchMap->touch[slot] == NULL) continue;
        const VREX_TOUCH_ELEM* pTouch = touchMap->touch[slot];
        const int n =
            pBEf->nTouches[id] < VREX_BE_MAX_SAMPLES ? pBEf->nTouches[id] : VREX_BE_MAX_SAMPLES;
        const vrex_debounce_state_type state = pBEf->state[id];
        for (int k = 0; k < n; ++k) {
            ShapeType* out = &pBEf->ppShapes[id][k];
            // These cases write the default but keep the history, so smoothing resumes from the
            // earlier moments once they end.
            if (!pShapeInfo->enabled || noisy || pTouch->tool == VREX_TOOLTYPE_STYLUS) {
                setDefault(out);
                continue;
            }
            const int ci = classIndex(mlcc_data, pTouch);
            // Outside states A and B, or without a valid blob, the history is ended as well, so
            // the next analysed sample seeds it anew.
            if ((state != TOUCH_STATE_A && state != TOUCH_STATE_B) || ci < 0) {
                setDefault(out);
                pShapeInfo->idInitialized[id] = false;
                continue;
            }
            // On failure analyse has not written the shape, so the default must be filled in here.
            if (!analyse(pShapeInfo, id, mlcc_data, ci, swap_axes, flipX, flipY, out)) {
                setDefault(out);
                pShapeInfo->idInitialized[id] = false;
            }
        }
    }
    return 0;
}

}  // extern "C"
