// Edge snap: one extra point on the screen edge for a touch that leaves the
// screen fast, from a Q15 line fit through its last positions.
#define TOUCH_LOG_TAG ""

#include "algo/vrex_edgesnap.h"

#include <stdint.h>
#include <stdlib.h>

#include "common/touch_log.h"

namespace {

constexpr int kRingMask = VREX_EDGESNAP_RING - 1;
constexpr int32_t kMinSpeedPix = 250;
constexpr int64_t kMaxSlopeQ15 = 125829120;  // 3840.0
constexpr int64_t kMinSlopeQ15 = 10;
constexpr int32_t kEdgeMargin = 3;
constexpr float kMaxPixDistance = 1.0e6f;

bool s_enabled = true;
int8_t s_nBuffered[VREX_MAX_TOUCH_IDS];
uint8_t s_headPosition[VREX_MAX_TOUCH_IDS];
CoordType s_circBuffer[VREX_MAX_TOUCH_IDS][VREX_EDGESNAP_RING];
float s_minInsideEdgeUM = 100000.0f;
float s_minOutsideEdgeUM = 200.0f;
int s_minInsidePix;
int s_minOutsidePix;
CoordType s_maxPixDimXY;
bool s_initialized;

int to_pixels(float um, float pitch) {
    float pix = um / pitch + 0.5f;
    if (!(pix < kMaxPixDistance)) pix = kMaxPixDistance;
    return static_cast<int>(pix);
}

int32_t inside_distance(int32_t pos, int32_t size) {
    if (pos <= 0 || pos >= size) return -1;
    return pos < size - pos ? pos : size - pos;
}

struct LineSums {
    int64_t n, sx, sy, sxx, syy, sxy, numerator;
};

// The N-sample divisions of the intercept, as fixed-point reciprocals.
int64_t divide_by_count(int64_t c, int64_t n) {
    if (n == 2) return (c + 1) >> 1;
    if (n == 3) return (85 * c + 128) >> 8;
    return (c + 2) >> 2;
}

// Point on edge `e` of axis a (0 = x, 1 = y); false when the edge gives none.
bool edge_point(const LineSums& s, int a, int32_t e, CoordType o, CoordType* pOut) {
    const int b = 1 - a;
    const int64_t sa = a == 0 ? s.sx : s.sy;
    const int64_t sb = a == 0 ? s.sy : s.sx;
    const int64_t saa = a == 0 ? s.sxx : s.syy;
    const int64_t den = s.n * saa - sa * sa;
    if (den == 0) return false;
    const int64_t m = s.numerator * (int64_t{1} << 15) / den;
    if (llabs(m) > kMaxSlopeQ15 || llabs(m) < kMinSlopeQ15) return false;
    const int64_t c = divide_by_count(sb * (int64_t{1} << 15) - m * sa, s.n);
    const int64_t other = o.v[b] + ((c + m * (e - o.v[a]) + 0x4000) >> 15);
    const int64_t sizeB = s_maxPixDimXY.v[b];
    if (other <= -kEdgeMargin || other >= sizeB + kEdgeMargin) return false;
    pOut->v[a] = e;
    pOut->v[b] = static_cast<int32_t>(other);
    return true;
}

}  // namespace

int vrex_edgeSnap_reset_internal(float insideEdgeum, float outsideEdgeum,
                                 const vrex_config_lcd_type* pCfgLCD) {
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        s_nBuffered[id] = 0;
        s_headPosition[id] = 0;
    }
    if (pCfgLCD == nullptr || !(pCfgLCD->pixelPitchRxUm > 0.0f)) {
        TLOG(TOUCH_LOG_ERR, "invalid LCD config\n");
        return -1;
    }
    if (insideEdgeum > 0.0f) s_minInsideEdgeUM = insideEdgeum;
    if (outsideEdgeum > 0.0f) s_minOutsideEdgeUM = outsideEdgeum;
    s_minInsidePix = to_pixels(s_minInsideEdgeUM, pCfgLCD->pixelPitchRxUm);
    s_minOutsidePix = to_pixels(s_minOutsideEdgeUM, pCfgLCD->pixelPitchRxUm);
    s_maxPixDimXY.xy.x = pCfgLCD->numRxPixel;
    s_maxPixDimXY.xy.y = pCfgLCD->numTxPixel;
    s_initialized = true;
    return 0;
}

int vrex_edgeSnap_reset(const vrex_config_edge_snap_type* cfg, const vrex_config_lcd_type* lcd) {
    if (cfg == nullptr) return -1;
    s_enabled = cfg->enabled;
    if (!s_enabled) return 0;
    return vrex_edgeSnap_reset_internal(cfg->minInsideEdgeUM, cfg->minOutsideEdgeUM, lcd);
}

bool vrex_edgeSnap_decide(const CoordType ring[VREX_EDGESNAP_RING], int nBuffered, uint8_t head,
                          CoordType v, bool bFastMoving, CoordType* pOut) {
    if (ring == nullptr || pOut == nullptr || nBuffered < 2 || nBuffered > VREX_EDGESNAP_RING)
        return false;
    const int32_t W = s_maxPixDimXY.xy.x;
    const int32_t H = s_maxPixDimXY.xy.y;
    const CoordType p = ring[(head - 1) & kRingMask];
    const int32_t dx = inside_distance(p.xy.x, W);
    const int32_t dy = inside_distance(p.xy.y, H);
    if (s_minInsidePix == 0 || dx < 0 || dy < 0) return false;
    if (dx > s_minInsidePix && dy > s_minInsidePix) return false;

    const int32_t vx = v.xy.x >> 4;
    const int32_t vy = v.xy.y >> 4;
    if (!bFastMoving && llabs(vx) <= kMinSpeedPix && llabs(vy) <= kMinSpeedPix) return false;

    const int64_t qx = int64_t{p.xy.x} + vx;
    const int64_t qy = int64_t{p.xy.y} + vy;
    const bool left = qx < 0, right = qx >= W, top = qy < 0, bottom = qy >= H;
    const int64_t out = s_minOutsidePix;
    if (!((left && -qx > out) || (right && qx - W > out) || (top && -qy > out) ||
          (bottom && qy - H > out)))
        return false;

    const CoordType o = ring[(head - 2) & kRingMask];
    LineSums s{};
    s.n = nBuffered;
    for (int k = 0; k < nBuffered; ++k) {
        const CoordType e = ring[(head - 1 - k) & kRingMask];
        const int64_t ex = int64_t{e.xy.x} - o.xy.x;
        const int64_t ey = int64_t{e.xy.y} - o.xy.y;
        s.sx += ex;
        s.sy += ey;
        s.sxx += ex * ex;
        s.syy += ey * ey;
        s.sxy += ex * ey;
    }
    s.numerator = s.n * s.sxy - s.sx * s.sy;

    struct Edge {
        bool flagged;
        int axis;
        int32_t coord;
    };
    const Edge edges[] = {
        {.flagged = left, .axis = 0, .coord = 0},
        {.flagged = top, .axis = 1, .coord = 0},
        {.flagged = right, .axis = 0, .coord = W - 1},
        {.flagged = bottom, .axis = 1, .coord = H - 1},
    };
    int tried = 0;
    for (const Edge& e : edges) {
        if (!e.flagged) continue;
        if (edge_point(s, e.axis, e.coord, o, pOut)) return true;
        if (++tried == 2) break;
    }
    return false;
}

int vrex_edgeSnap_process(VREX_BEFilters* pBEf, const velocity_estimate_type* pVel,
                          bool bFastMoving, const vrex_config_lcd_type* pCfgLCD) {
    if (!s_enabled) return 0;
    if (!s_initialized &&
        vrex_edgeSnap_reset_internal(s_minInsideEdgeUM, s_minOutsideEdgeUM, pCfgLCD) != 0)
        return -1;
    if (pBEf == nullptr) return 0;

    int id = -1;
    const int listed = pBEf->nFilterableTouches < VREX_MAX_TOUCH_IDS ? pBEf->nFilterableTouches
                                                                     : VREX_MAX_TOUCH_IDS;
    for (int i = 0; i < listed; ++i) {
        const int32_t cand = pBEf->IDs[i];
        if (cand < 0 || cand >= VREX_MAX_TOUCH_IDS) continue;
        if (pBEf->isDroppedStatus[cand] == ISDROPPED_STATUS_NONE && pBEf->nTouches[cand] > 0 &&
            pBEf->ppXY[cand] != nullptr) {
            id = cand;
            break;
        }
    }
    if (id < 0) {
        for (int8_t& n : s_nBuffered) n = 0;
        return 0;
    }

    const vrex_debounce_state_type state = pBEf->state[id];
    if (state == TOUCH_STATE_A) {
        // After a snap (-1) the count grows from there: the first position
        // of a returning touch is written but not counted.
        const int n =
            pBEf->nTouches[id] < VREX_BE_MAX_SAMPLES ? pBEf->nTouches[id] : VREX_BE_MAX_SAMPLES;
        for (int k = 0; k < n; ++k) {
            s_circBuffer[id][s_headPosition[id]] = pBEf->ppXY[id][k];
            s_headPosition[id] = static_cast<uint8_t>((s_headPosition[id] + 1) & kRingMask);
            if (s_nBuffered[id] < VREX_EDGESNAP_RING) ++s_nBuffered[id];
        }
        return 0;
    }
    if (state != TOUCH_STATE_B && state != TOUCH_STATE_C) return 0;
    if (s_nBuffered[id] == -1) {
        pBEf->isDroppedStatus[id] = ISDROPPED_STATUS_KILLED;
        return 0;
    }
    if (s_nBuffered[id] < 2) return 0;

    CoordType v{};
    if (pVel != nullptr && pVel[id].velocity_t_minus_one != nullptr) {
        v.xy.x = pVel[id].velocity_t_minus_one[0];
        v.xy.y = pVel[id].velocity_t_minus_one[1];
    }
    CoordType point{};
    if (vrex_edgeSnap_decide(s_circBuffer[id], s_nBuffered[id], s_headPosition[id], v, bFastMoving,
                             &point)) {
        pBEf->ppXY[id][0] = point;
        pBEf->nTouches[id] = 1;
        pBEf->state[id] = TOUCH_STATE_A;
        s_nBuffered[id] = -1;
    } else {
        s_nBuffered[id] = 0;
    }
    return 0;
}

int vrex_edgeSnap_buffered(int id) {
    return id >= 0 && id < VREX_MAX_TOUCH_IDS ? s_nBuffered[id] : 0;
}
int vrex_edgeSnap_inside_pix(void) {
    return s_minInsidePix;
}
int vrex_edgeSnap_outside_pix(void) {
    return s_minOutsidePix;
}
