// Centroids and screen mapping. Every value from the configuration that
// divides, sizes or indexes is checked at create; arithmetic on positions is
// done in 64 bits and saturated to the 32-bit fields, so no panel setting can
// overflow a coordinate.
#include "algo/vrex_centroid.h"

#include <math.h>
#include <stdint.h>

#include "common/touch_log.h"
#include "osal/mm_memory.h"

namespace {

constexpr int kMaxWindowRadius = 255;  // labeller coordinates are 8-bit
constexpr float kQ4 = 16.0f;
constexpr float kFactorScale = 0.0625f;  // cut-off factors are given per pixel, zones are Q4
constexpr float kStylusCutoffFactorTB = 2.9f;
constexpr float kStylusCutoffFactorLR = 0.46f;
// Table positions are in half pixels and results in sixteenths, hence the factor of 8.
constexpr int64_t kQ1ToQ4 = 8;
constexpr int32_t kOnePixelQ4 = 16;
constexpr int kQ4Shift = 4;  // Q4 to whole pixels or counts

int32_t clamp32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Truncation toward zero, saturated; NaN reads 0.
int64_t truncSat(double v) {
    // NaN is caught first because it would fail both range tests and reach the integer cast, which
    // is undefined for it.
    if (isnan(v)) return 0;
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int64_t>(v);
}

// Negative values become 0 and values above 65535 become 65535, where a direct cast would be
// undefined.
uint16_t truncU16(float v) {
    const int64_t t = truncSat(static_cast<double>(v));
    if (t < 0) return 0;
    return t > UINT16_MAX ? static_cast<uint16_t>(UINT16_MAX) : static_cast<uint16_t>(t);
}

// NaN fails the comparison and infinity fails isfinite, so a value that passes can be used as a
// divisor.
bool positive(float v) {
    return v > 0.0f && isfinite(v);
}

// Half a diameter in Q4 screen pixels; 0 for a pitch create never accepted.
int32_t radiusQ4(int32_t diameterUm, float pitchUm) {
    if (!positive(pitchUm)) return 0;
    // A diameter of 8000 um at a pitch of 50 um is 2560 in Q4, so the radius is 1280, or 80
    // pixels.
    return static_cast<int32_t>(
        truncSat(static_cast<double>(kQ4 * static_cast<float>(diameterUm) / pitchUm)) / 2);
}

// A line's position in Q1 screen pixels, rounded half away from zero.
int32_t tableEntryQ1(float u, float p) {
    // Position 1030 um at pitch 100 um gives (2060 + 50) / 100 = 21.1, stored as 21, which is 10.5
    // pixels. The half pitch takes the sign of u so that -1030 gives -21.
    const float half = 0.5f * p;
    return static_cast<int32_t>(
        truncSat(static_cast<double>((2.0f * u + (u >= 0 ? half : -half)) / p)));
}

// Floor division, so that a negative table sum rounds like a positive one.
int64_t floorDiv(int64_t a, int64_t b) {
    // C++ division truncates toward zero, so a quotient with a remainder and mixed signs needs one
    // less: -7 / 2 gives -3 and becomes -4.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Slope and quadratic pull-out of a finger inside one axis's edge zones.
int64_t fingerEdge(int64_t v, int32_t low, int32_t high, float slopeL, float factorL, float slopeH,
                   float factorH) {
    // The shift grows with the depth d inside the zone and is 0 at its border, so a moving finger
    // sees no jump. With low = 160, slope 0.25 and factor 1/64, v = 128 has d = 32, moves by 32 *
    // (0.25 + 0.5) = 24 and ends at 104. If the zones overlap, the low side wins.
    if (v <= low) {
        const float d = static_cast<float>(low - v);
        return v - truncSat(static_cast<double>(d * (slopeL + d * factorL)));
    }
    if (v >= high) {
        const float d = static_cast<float>(v - high);
        return v + truncSat(static_cast<double>(d * (slopeH + d * factorH)));
    }
    return v;
}

// The thin stylus's quadratic pull-out.
int64_t stylusEdge(int64_t v, int32_t low, int32_t high, float factorL, float factorH) {
    // Here d is zero or negative, but it is squared, so the shift still points outward for a
    // positive factor.
    if (v <= low) {
        const float d = static_cast<float>(v - low);
        return v - truncSat(static_cast<double>(d * d * factorL));
    }
    if (v >= high) {
        const float d = static_cast<float>(v - high);
        return v + truncSat(static_cast<double>(d * d * factorH));
    }
    return v;
}

// Distance of the weighted centre from the centre of the plain pixel cloud,
// the cloud mapped (and mirrored) like the weighted centre.
int64_t deshadowMetric(int64_t v, uint32_t scale, int64_t sum, int64_t numPts, bool flip,
                       int32_t sizeQ) {
    // The cloud's centre gets half a line pitch added before it is compared. With scale 320, a
    // coordinate sum of 50 and 10 points it lies at 160 + 1600 = 1760. numPts must not be 0.
    int64_t plain = static_cast<int64_t>(scale >> 1) + static_cast<int64_t>(scale) * sum / numPts;
    if (flip) plain = sizeQ - kOnePixelQ4 - plain;
    return plain - v;
}

// The enable flag alone is not enough: destroy clears the pointers but not the flag, and positions
// then fall back to the linear mapping.
bool hasTables(const VREX_SCREEN* s) {
    return s->sensorPositionTablesEnabled && s->sensorPositionTableTx_PixQ1 != NULL &&
           s->sensorPositionTableRx_PixQ1 != NULL;
}

// Rounds half away from zero on both sides. If half is 8, 24 becomes 2 and -24 becomes -2. The
// 64-bit sum also keeps the negation of the smallest 32-bit value from overflowing.
int roundQ4(int32_t q, uint32_t half) {
    const int64_t h = half;
    return static_cast<int>(q >= 0 ? (h + q) >> kQ4Shift : -((h - q) >> kQ4Shift));
}

}  // namespace

// Prepares the screen mapping and ties it to conncomp. All settings are checked before anything is
// written, so a rejected configuration leaves both structures as they were. The screen's Tx table
// pointer must be NULL or come from an earlier create, since it is freed here. Edge zones are not
// set up until vrex_centroid_conncomp_reset runs.
int vrex_centroid_conncomp_create(vrex_centroid_conncomp* conncomp, const vrex_config_lcd_type* lcd,
                                  int maxDist_finger, int maxDist_stylus, int logAvgType,
                                  VREX_SCREEN* screen) {
    if (conncomp == NULL || lcd == NULL || screen == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "calling conditions not met\n");
        return -1;
    }
    if (maxDist_finger < 0 || maxDist_finger > kMaxWindowRadius || maxDist_stylus < 0 ||
        maxDist_stylus > kMaxWindowRadius) {
        TOUCH_LOG(TOUCH_LOG_ERR, "invalid centroid window\n");
        return -1;
    }
    if (!positive(lcd->pixelPitchTxUm) || !positive(lcd->pixelPitchRxUm) ||
        !positive(lcd->sensorPitchTxUm) || !positive(lcd->sensorPitchRxUm)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Unexpected sensor or pixel pitch\n");
        return -1;
    }
    // One sensor line in Q4 pixels, with X along the Rx lines and Y along the Tx lines. A 4000 um
    // line pitch over 50 um pixels gives 1280, or 80 pixels per line.
    const float scaleX = kQ4 * lcd->sensorPitchRxUm / lcd->pixelPitchRxUm;
    const float scaleY = kQ4 * lcd->sensorPitchTxUm / lcd->pixelPitchTxUm;
    // Written as a negated less-than so that NaN is rejected as well. The check must come before
    // the casts to unsigned below.
    if (!(scaleX < static_cast<float>(VREX_CENTROID_MAX_SCALE)) ||
        !(scaleY < static_cast<float>(VREX_CENTROID_MAX_SCALE))) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Unexpected sensor or pixel pitch\n");
        return -1;
    }
    // Bounded here because the counts are multiplied by 16 into the Q4 screen size below.
    if (lcd->numRxPixel < 0 || lcd->numRxPixel > VREX_CENTROID_MAX_SCREEN_PIXELS ||
        lcd->numTxPixel < 0 || lcd->numTxPixel > VREX_CENTROID_MAX_SCREEN_PIXELS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Unexpected number of screen pixels\n");
        return -1;
    }
    const bool tables = lcd->sensorPositionTablesEnabled;
    // The line counts size the allocation and bound the copy loops, so they are checked only when
    // tables are in use.
    if (tables && (lcd->numTxLine < 1 || lcd->numTxLine > VREX_CENTROID_MAX_TABLE_LINES ||
                   lcd->numRxLine < 1 || lcd->numRxLine > VREX_CENTROID_MAX_TABLE_LINES)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Unexpected number of Tx/Rx lines\n");
        return -1;
    }
    // A second create replaces the tables of the first.
    if (screen->sensorPositionTableTx_PixQ1 != NULL) MM_FREE(screen->sensorPositionTableTx_PixQ1);
    // The Rx table is the second part of the Tx block, so its pointer is cleared but never freed
    // on its own.
    screen->sensorPositionTableTx_PixQ1 = NULL;
    screen->sensorPositionTableRx_PixQ1 = NULL;

    // The cast drops the fraction, so a scale of 1280.5 is used as 1280.
    screen->ulXscale = static_cast<uint32_t>(scaleX);
    screen->ulYscale = static_cast<uint32_t>(scaleY);
    screen->ulHalf = VREX_CENTROID_Q4_HALF;
    screen->screenPixelWidth_Q = lcd->numRxPixel * kOnePixelQ4;
    screen->screenPixelHeight_Q = lcd->numTxPixel * kOnePixelQ4;
    // Stored in sensor lines, not pixels, because the linear mapping adds it to the line centroid
    // before scaling.
    screen->sensorToPixelSpaceOffsetX = lcd->sensorToPixelSpaceOffsetRxUm / lcd->sensorPitchRxUm;
    screen->sensorToPixelSpaceOffsetY = lcd->sensorToPixelSpaceOffsetTxUm / lcd->sensorPitchTxUm;
    screen->sensorPositionTablesEnabled = tables;

    // Width counts Rx lines and height Tx lines. A blob is refused later if its labelling has
    // other dimensions.
    conncomp->width = lcd->numRxLine;
    conncomp->height = lcd->numTxLine;
    conncomp->sensorPitchEst = lcd->numTxLine > 0
                                   ? static_cast<float>(lcd->numTxPixel) * lcd->pixelPitchTxUm /
                                         static_cast<float>(lcd->numTxLine)
                                   : 0.0f;
    conncomp->pixelPitchTxUm = lcd->pixelPitchTxUm;
    conncomp->pixelPitchRxUm = lcd->pixelPitchRxUm;
    conncomp->maxDist_finger = maxDist_finger;
    conncomp->maxDist_stylus = maxDist_stylus;
    conncomp->logAvgType = logAvgType;
    conncomp->sensorFlipX = lcd->sensorFlipX;
    conncomp->sensorFlipY = lcd->sensorFlipY;
    conncomp->coordSwapXY = lcd->coordSwapXY;
    // The screen is borrowed, not copied: it must outlive conncomp, and destroy reaches the tables
    // through this pointer.
    conncomp->screen = screen;
    // NULL means that no frame is open, which is the state process_init requires.
    conncomp->currentIDMap = NULL;
    conncomp->asymmetryDebiasFactor = 0.0f;
    conncomp->nshifts = 0;

    if (!tables) return 0;
    const size_t nTx = static_cast<size_t>(lcd->numTxLine);
    const size_t nRx = static_cast<size_t>(lcd->numRxLine);
    // One block holds both tables, the nTx Tx entries first and the Rx entries behind them.
    int32_t* block = static_cast<int32_t*>(MM_MALLOC((nTx + nRx) * sizeof(int32_t)));
    if (block == NULL) {
        // The flag is switched off because the tables it promises do not exist. The rest of the
        // setup has already been written by then, although the call reports failure.
        screen->sensorPositionTablesEnabled = false;
        TOUCH_LOG(TOUCH_LOG_ERR, "Memory allocation for sensor position tables failed\n");
        return -1;
    }
    screen->sensorPositionTableTx_PixQ1 = block;
    screen->sensorPositionTableRx_PixQ1 = block + nTx;
    for (size_t i = 0; i < nTx; ++i)
        block[i] = tableEntryQ1(lcd->sensorPositionTableTxUm[i], lcd->pixelPitchTxUm);
    for (size_t i = 0; i < nRx; ++i)
        block[nTx + i] = tableEntryQ1(lcd->sensorPositionTableRxUm[i], lcd->pixelPitchRxUm);
    return 0;
}

// Turns the edge settings from micrometres into Q4 zones and factors on the screen. It must follow
// create, whose screen size and pitches it uses, and it must run again after a change of the edge
// settings.
int vrex_centroid_conncomp_reset(vrex_centroid_conncomp* conncomp,
                                 const vrex_config_deshadow_type* deshadow,
                                 vrex_config_edge_accuracy_type* edgeAccuracy,
                                 const vrex_config_touch_detection_type* touchDetection) {
    if (conncomp == NULL || conncomp->screen == NULL || deshadow == NULL || edgeAccuracy == NULL ||
        touchDetection == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "calling conditions not met\n");
        return -1;
    }
    // A map a failed frame left open is abandoned: the next frame opens its own.
    conncomp->currentIDMap = NULL;
    VREX_SCREEN* s = conncomp->screen;
    vrex_config_edge_accuracy_type& ea = *edgeAccuracy;
    // These are written back into the caller's configuration, so stylus cut-off factors set there
    // beforehand have no effect.
    ea.stylusCutoffFactor_T = ea.stylusCutoffFactor_B = kStylusCutoffFactorTB;
    ea.stylusCutoffFactor_L = ea.stylusCutoffFactor_R = kStylusCutoffFactorLR;
    const float pRx = conncomp->pixelPitchRxUm;
    const float pTx = conncomp->pixelPitchTxUm;
    // Edge settings are named after the edges of the final image, but the correction runs before
    // the axes are exchanged. With a swap, sensor X therefore takes the top and bottom settings,
    // and sensor Y the left and right ones.
    const bool swap = conncomp->coordSwapXY;

    if (!ea.enableDiffFingerDiameterOnEachEdge) {
        // On a screen 1080 pixels wide, 17280 in Q4, a radius of 1280 gives a low zone up to 1280
        // and a high zone from 16000.
        s->edgeAdjThreLowX = radiusQ4(ea.fingerDiameterUm, pRx);
        s->edgeAdjThreHighX = s->screenPixelWidth_Q - s->edgeAdjThreLowX;
        s->edgeAdjThreLowY = radiusQ4(ea.fingerDiameterUm, pTx);
        s->edgeAdjThreHighY = s->screenPixelHeight_Q - s->edgeAdjThreLowY;
    } else {
        s->edgeAdjThreLowX = radiusQ4(swap ? ea.fingerDiameterUm_T : ea.fingerDiameterUm_L, pRx);
        s->edgeAdjThreHighX = s->screenPixelWidth_Q -
                              radiusQ4(swap ? ea.fingerDiameterUm_B : ea.fingerDiameterUm_R, pRx);
        s->edgeAdjThreLowY = radiusQ4(swap ? ea.fingerDiameterUm_L : ea.fingerDiameterUm_T, pTx);
        s->edgeAdjThreHighY = s->screenPixelHeight_Q -
                              radiusQ4(swap ? ea.fingerDiameterUm_R : ea.fingerDiameterUm_B, pTx);
    }
    // The pixmap step applies the fields with Tx in their names to X and those with Rx to Y.
    s->edgeBiasStartSlopeTx_L = swap ? ea.fingerBiasStartSlope_T : ea.fingerBiasStartSlope_L;
    s->edgeBiasStartSlopeTx_H = swap ? ea.fingerBiasStartSlope_B : ea.fingerBiasStartSlope_R;
    s->edgeBiasStartSlopeRx_L = swap ? ea.fingerBiasStartSlope_L : ea.fingerBiasStartSlope_T;
    s->edgeBiasStartSlopeRx_H = swap ? ea.fingerBiasStartSlope_R : ea.fingerBiasStartSlope_B;
    // Depths are in sixteenths of a pixel and get squared, so one factor of 16 has to be taken
    // out. At 2 pixels depth, 32 * 32 * f / 16 = 64f in Q4, or 4f pixels, which is f times the
    // squared depth in pixels.
    s->edgeAdjustFactorTx_L =
        (swap ? ea.fingerCutoffFactor_T : ea.fingerCutoffFactor_L) * kFactorScale;
    s->edgeAdjustFactorTx_H =
        (swap ? ea.fingerCutoffFactor_B : ea.fingerCutoffFactor_R) * kFactorScale;
    s->edgeAdjustFactorRx_L =
        (swap ? ea.fingerCutoffFactor_L : ea.fingerCutoffFactor_T) * kFactorScale;
    s->edgeAdjustFactorRx_H =
        (swap ? ea.fingerCutoffFactor_R : ea.fingerCutoffFactor_B) * kFactorScale;

    // The stylus gets its own, separately sized zones; the pixmap step picks one set or the other
    // by tool type.
    s->edgeAdjThreLowX_1mmStylus = radiusQ4(touchDetection->stylusDiameterUm, pRx);
    s->edgeAdjThreHighX_1mmStylus = s->screenPixelWidth_Q - s->edgeAdjThreLowX_1mmStylus;
    s->edgeAdjThreLowY_1mmStylus = radiusQ4(touchDetection->stylusDiameterUm, pTx);
    s->edgeAdjThreHighY_1mmStylus = s->screenPixelHeight_Q - s->edgeAdjThreLowY_1mmStylus;
    s->edgeAdjustFactorX_1mmStylus_L = ea.stylusCutoffFactor_L * kFactorScale;
    s->edgeAdjustFactorX_1mmStylus_R = ea.stylusCutoffFactor_R * kFactorScale;
    s->edgeAdjustFactorY_1mmStylus_T = ea.stylusCutoffFactor_T * kFactorScale;
    s->edgeAdjustFactorY_1mmStylus_B = ea.stylusCutoffFactor_B * kFactorScale;

    conncomp->asymmetryDebiasFactor = deshadow->asymmetryDebiasFactor;
    s->pullInOutOfBoundPtEnable = ea.pullInOutOfBoundPtEnable;
    // Dividing by infinity turns the limit into 0, so a pitch that is not usable gives a zero
    // limit instead of a division by zero.
    const float safeTx = positive(pTx) ? pTx : INFINITY;
    const float safeRx = positive(pRx) ? pRx : INFINITY;
    // These limits are whole pixels, not Q4. Top and bottom use the Tx pitch, left and right the
    // Rx pitch.
    s->outOfBoundPtLimitTopPixel = truncU16(ea.outOfBoundPtLimitTopUm / safeTx);
    s->outOfBoundPtLimitBottomPixel = truncU16(ea.outOfBoundPtLimitBottomUm / safeTx);
    s->outOfBoundPtLimitLeftPixel = truncU16(ea.outOfBoundPtLimitLeftUm / safeRx);
    s->outOfBoundPtLimitRightPixel = truncU16(ea.outOfBoundPtLimitRightUm / safeRx);
    return 0;
}

// Releases the position tables only; conncomp and the screen themselves belong to the caller. A
// second call finds NULL pointers and frees nothing.
int vrex_centroid_conncomp_destroy(vrex_centroid_conncomp* conncomp) {
    if (conncomp == NULL) return -1;
    VREX_SCREEN* s = conncomp->screen;
    if (s != NULL) {
        if (s->sensorPositionTableTx_PixQ1 != NULL) MM_FREE(s->sensorPositionTableTx_PixQ1);
        s->sensorPositionTableTx_PixQ1 = NULL;
        s->sensorPositionTableRx_PixQ1 = NULL;
    }
    return 0;
}

// Finds the smallest right shift that brings maxVal down to the weight limit. If the limit were
// 1000, 5000 would go through 2500 and 1250 to 625, a shift of 3. Values at or below the limit,
// negative ones included, give 0. Run it before the blobs it should apply to, as they use the
// stored shift.
int vrex_centroid_conncomp_compute_nshifts(vrex_centroid_conncomp* conncomp, int32_t maxVal) {
    if (conncomp == NULL) return -1;
    int n = 0;
    for (int32_t v = maxVal; v > VREX_CENTROID_MAX_WEIGHT; v >>= 1) ++n;
    conncomp->nshifts = n;
    return 0;
}

// Opens a frame: the map is emptied and receives one entry per accepted blob until process_final
// closes it. Opening is refused while another map is still open. The map is borrowed and must stay
// valid until then.
int vrex_centroid_conncomp_process_init(vrex_centroid_conncomp* conncomp,
                                        VREX_TOUCH_IDMAP* pIDmap) {
    if (conncomp == NULL || pIDmap == NULL || conncomp->currentIDMap != NULL) return -1;
    conncomp->currentIDMap = pIDmap;
    pIDmap->nIDs = 0;
    return 0;
}

// Computes the weighted centre of one labelled class around its peak, maps it to the screen and
// appends a touch to the open map. It returns -1 without adding an entry when the blob is invalid,
// the map is full or the total weight is 0.
int vrex_centroid_conncomp_process_single_blob(vrex_centroid_conncomp* conncomp, const mlev_t* pML,
                                               int lev, int c, const int32_t* linp,
                                               const int32_t* tvec, VREX_TOOLTYPE tool) {
    if (conncomp == NULL || conncomp->currentIDMap == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "called without initialization\n");
        return -1;
    }
    // The indices are checked against the labelling itself, and its size must match the one given
    // at create, since the position tables and the window limits rely on it.
    if (pML == NULL || pML->initialized_flag != MLEV_INITIALIZED_FLAG || linp == NULL ||
        tvec == NULL || conncomp->screen == NULL || pML->W != conncomp->width ||
        pML->H != conncomp->height || lev < 0 || lev >= pML->L || c < 0 || c >= pML->halfsize ||
        c >= pML->pNClass[lev]) {
        TOUCH_LOG(TOUCH_LOG_ERR, "invalid blob (level %d, class %d)\n", lev, c);
        return -1;
    }
    VREX_TOUCH_IDMAP* map = conncomp->currentIDMap;
    // The entries are pointers supplied with the map, so a free index with a NULL entry is refused
    // like a full map.
    if (map->nIDs < 0 || map->nIDs >= VREX_MAX_TOUCH_ELEMS || map->touch[map->nIDs] == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "IDmap is full\n");
        return -1;
    }
    const VREX_SCREEN* s = conncomp->screen;
    // Class features lie in runs of halfsize entries per level: with a halfsize of 100, class 5 of
    // level 2 is entry 205.
    const size_t idx = static_cast<size_t>(lev * pML->halfsize + c);
    const int W = pML->W;
    const int D =
        tool == VREX_TOOLTYPE_STYLUS ? conncomp->maxDist_stylus : conncomp->maxDist_finger;
    const int px = pML->peakX[idx];
    const int py = pML->peakY[idx];
    // The window is cut at the image borders: a peak in column 1 with radius 3 covers columns 0 to
    // 4.
    int x0 = px - D > 0 ? px - D : 0;
    int x1 = px + D < W - 1 ? px + D : W - 1;
    int y0 = py - D > 0 ? py - D : 0;
    int y1 = py + D < pML->H - 1 ? py + D : pML->H - 1;
    // The class's bounding box, when its features belong to this labelling,
    // holds every pixel that can carry its label.
    if (pML->bSophisticatedComputed[lev]) {
        x0 = x0 > pML->minX[idx] ? x0 : pML->minX[idx];
        x1 = x1 < pML->maxX[idx] ? x1 : pML->maxX[idx];
        y0 = y0 > pML->minY[idx] ? y0 : pML->minY[idx];
        y1 = y1 < pML->maxY[idx] ? y1 : pML->maxY[idx];
    }
    const bool tables = hasTables(s);
    // Classes count from 0 but their labels in the map from 1.
    const int label = c + 1;
    const int shift = conncomp->nshifts;
    // Pixel p's label at this level is labels[p * stride].
    const size_t stride = static_cast<size_t>(pML->nLevs);
    const uint8_t* const labels = pML->ppucMap[0] + lev;
    const int32_t* const tabRx = tables ? s->sensorPositionTableRx_PixQ1 : NULL;
    const int32_t* const tabTx = tables ? s->sensorPositionTableTx_PixQ1 : NULL;
    int64_t accTabX = 0, accTabY = 0, accX = 0, accY = 0, tot = 0, sumX = 0, sumY = 0, numPts = 0;
    for (int y = y0; y <= y1; ++y) {
        // Sums of the row, weighted by the row's position once.
        int64_t rowW = 0, rowN = 0, rowX = 0, rowTabX = 0, rowSumX = 0;
        const size_t rowStart = static_cast<size_t>(y * W);
        for (int x = x0; x <= x1; ++x) {
            const size_t p = rowStart + static_cast<size_t>(x);
            const int32_t v = linp[p];
            // Is 0 or 1 and serves as a multiplier in place of a branch. Samples of another class
            // or without positive signal add nothing to any of the sums.
            const int64_t in = (v > 0) & (labels[p * stride] == label);
            // The shift can reduce a weak sample to weight 0, yet it still counts in the plain
            // cloud: with a shift of 3, a value of 5 adds one point and no weight.
            const int64_t w = in * static_cast<int64_t>(v >> shift);
            rowW += w;
            rowN += in;
            rowSumX += in * x;
            if (tables)
                rowTabX += w * tabRx[x];
            else
                rowX += w * x;
        }
        tot += rowW;
        numPts += rowN;
        sumX += rowSumX;
        sumY += rowN * y;
        if (tables) {
            accTabX += rowTabX;
            accTabY += rowW * tabTx[y];
        } else {
            accX += rowX;
            accY += rowW * y;
        }
    }
    // Happens when the window holds no sample of the class or when all weights were shifted down
    // to 0. Stopping here keeps the divisor in the pixmap step positive.
    if (tot == 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Touch Warning: totweight for id=%d is 0\n", c);
        return -1;
    }
    int32_t ulxy[2];
    // The return value can be ignored because the screen pointer and the positive weight it tests
    // for are already established here.
    vrex_centroid_pixmap(conncomp, accTabX, accTabY, accX, accY, tot, sumX, sumY, numPts, ulxy,
                         tool);

    VREX_TOUCH_ELEM* e = map->touch[map->nIDs];
    e->xy.ulxy[0] = ulxy[0];
    e->xy.ulxy[1] = ulxy[1];
    // The Q4 position stays in xy; x and y hold the same point rounded to whole pixels.
    e->x = roundQ4(ulxy[0], s->ulHalf);
    e->y = roundQ4(ulxy[1], s->ulHalf);
    e->maxX = pML->maxX[idx];
    e->maxY = pML->maxY[idx];
    e->minX = pML->minX[idx];
    e->minY = pML->minY[idx];
    e->tool = tool;
    e->area = pML->area[idx];
    e->M_00 = pML->M_00[idx];
    e->z_feature = pML->z_feature[idx];
    e->orientation = pML->orientation[idx];
    e->hasOrientation = pML->hasOrientation[idx];
    e->major = static_cast<uint32_t>(pML->major[idx]);
    e->minor = static_cast<uint32_t>(pML->minor[idx]);
    e->lumpID = pML->meta_lumpsID[idx];
    e->telem_lev = lev;
    e->c = c;
    e->telem_thresh = tvec[lev];
    e->peakVal = pML->peakVals[idx] >> kQ4Shift;
    e->pixelCountAtMax8Lvl = pML->mm2area_at_maxVal_8_lev[idx];
    e->volAtMax8Lvl = pML->area_at_maxVal_8_lev[idx];
    // Counted last, once the entry is complete, so a blob rejected earlier leaves no half-filled
    // touch behind.
    ++map->nIDs;
    return 0;
}

// Turns the weighted sums into a Q4 screen position. The order matters: mapping to pixels,
// mirroring, edge correction, then the axis swap. Only one pair of sums is read, the table pair
// when tables are present and otherwise the plain pair.
int vrex_centroid_pixmap(const vrex_centroid_conncomp* conncomp, int64_t accum_x_from_table,
                         int64_t accum_y_from_table, int64_t accum_x, int64_t accum_y,
                         int64_t totweight, int64_t sumX, int64_t sumY, int64_t numPts,
                         int32_t* ulxy, VREX_TOOLTYPE tool) {
    if (conncomp == NULL || conncomp->screen == NULL || ulxy == NULL || totweight <= 0) return -1;
    const VREX_SCREEN* s = conncomp->screen;
    int64_t X, Y;
    if (hasTables(s)) {
        // Adding half the weight before the floor division rounds to nearest. A sum of 210 over
        // weight 20 gives 220 / 20 = 11 half pixels, which becomes 88 in Q4, or 5.5 pixels.
        X = floorDiv(accum_x_from_table + totweight / 2, totweight) * kQ1ToQ4;
        Y = floorDiv(accum_y_from_table + totweight / 2, totweight) * kQ1ToQ4;
    } else {
        const float tw = static_cast<float>(totweight);
        X = truncSat(
            static_cast<double>((static_cast<float>(accum_x) / tw + s->sensorToPixelSpaceOffsetX) *
                                static_cast<float>(s->ulXscale)));
        Y = truncSat(
            static_cast<double>((static_cast<float>(accum_y) / tw + s->sensorToPixelSpaceOffsetY) *
                                static_cast<float>(s->ulYscale)));
    }
    // One pixel is subtracted so that the first and last pixels change places: with a width of
    // 17280, position 0 becomes 17264, which is pixel 1079.
    if (conncomp->sensorFlipX) X = s->screenPixelWidth_Q - kOnePixelQ4 - X;
    if (conncomp->sensorFlipY) Y = s->screenPixelHeight_Q - kOnePixelQ4 - Y;

    if (tool != VREX_TOOLTYPE_STYLUS) {
        X = fingerEdge(X, s->edgeAdjThreLowX, s->edgeAdjThreHighX, s->edgeBiasStartSlopeTx_L,
                       s->edgeAdjustFactorTx_L, s->edgeBiasStartSlopeTx_H, s->edgeAdjustFactorTx_H);
        Y = fingerEdge(Y, s->edgeAdjThreLowY, s->edgeAdjThreHighY, s->edgeBiasStartSlopeRx_L,
                       s->edgeAdjustFactorRx_L, s->edgeBiasStartSlopeRx_H, s->edgeAdjustFactorRx_H);
    } else {
        // Blobs with few points skip the correction. The metrics compare against the already
        // mirrored X and Y, which is why they are given the flip flags too.
        if (numPts > VREX_CENTROID_MIN_DESHADOW_PTS) {
            const int64_t mX = deshadowMetric(X, s->ulXscale, sumX, numPts, conncomp->sensorFlipX,
                                              s->screenPixelWidth_Q);
            const int64_t mY = deshadowMetric(Y, s->ulYscale, sumY, numPts, conncomp->sensorFlipY,
                                              s->screenPixelHeight_Q);
            TOUCH_LOG(TOUCH_LOG_ERR, "DESHADOW Metric: %ld\n", static_cast<long>(mX));
            const double f = static_cast<double>(conncomp->asymmetryDebiasFactor);
            // The metric is the plain centre minus the weighted one, so a positive factor moves
            // the point further from the plain centre. With X = 1000, a plain centre of 960 and a
            // factor of 0.5, the metric is -40 and X becomes 1020.
            X -= truncSat(static_cast<double>(mX) * f);
            Y -= truncSat(static_cast<double>(mY) * f);
        }
        // Runs after the asymmetry correction, so the zone is chosen from the corrected position.
        X = stylusEdge(X, s->edgeAdjThreLowX_1mmStylus, s->edgeAdjThreHighX_1mmStylus,
                       s->edgeAdjustFactorX_1mmStylus_L, s->edgeAdjustFactorX_1mmStylus_R);
        Y = stylusEdge(Y, s->edgeAdjThreLowY_1mmStylus, s->edgeAdjThreHighY_1mmStylus,
                       s->edgeAdjustFactorY_1mmStylus_T, s->edgeAdjustFactorY_1mmStylus_B);
    }
    // Done last because the scales, screen sizes and edge zones above are all per sensor axis.
    if (conncomp->coordSwapXY) {
        const int64_t t = X;
        X = Y;
        Y = t;
    }
    // The work so far was in 64 bits; a result outside the 32-bit range is held at its limit
    // instead of wrapping.
    ulxy[0] = clamp32(X);
    ulxy[1] = clamp32(Y);
    return 0;
}

// Closes the frame and reports the number of touches found; nIDs may be NULL if the count is not
// wanted. Further blobs are refused until process_init opens the next map.
int vrex_centroid_conncomp_process_final(vrex_centroid_conncomp* conncomp, int* nIDs) {
    if (conncomp == NULL || conncomp->currentIDMap == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "final called when IDmap is not initialized\n");
        return -1;
    }
    if (nIDs != NULL) *nIDs = conncomp->currentIDMap->nIDs;
    conncomp->currentIDMap = NULL;
    return 0;
}
