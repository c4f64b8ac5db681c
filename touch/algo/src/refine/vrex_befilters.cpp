// Back-end buffers and the history report. Sequences are re-pointed between
// the two buffer sets, never moved, and nothing is allocated.
#include "algo/vrex_befilters.h"

#include <stddef.h>
#include <string.h>

VREX_BEFilters vrex_filtered_touches;

namespace {

constexpr int kDefaultEmitted = 4;

struct HistoryState {
    bool enabled = true;
    int maxDataStored = kDefaultEmitted;
    uint32_t nHistoryStored[VREX_MAX_TOUCH_IDS] = {};
    uint8_t head[VREX_MAX_TOUCH_IDS] = {};
    CoordType historyBufs[VREX_MAX_TOUCH_IDS][VREX_HIST_RING] = {};
    ShapeType shapeBufs[VREX_MAX_TOUCH_IDS][VREX_HIST_RING] = {};
    uint32_t TBufs[VREX_MAX_TOUCH_IDS][VREX_HIST_RING] = {};
    bool bNeedInitialization = false;
};

HistoryState hist;

// The emitted-count rule shared by every reset form.
int applyEmittedCount(int n) {
    int count;
    if (n == 0) {
        count = 0;
    } else if (n == -1) {
        count = hist.maxDataStored;
    } else if (n == 1 || n == 2 || n == VREX_HIST_RING) {
        count = n;
    } else {
        return -1;
    }
    memset(hist.nHistoryStored, 0, sizeof(hist.nHistoryStored));
    memset(hist.head, 0, sizeof(hist.head));
    hist.maxDataStored = count;
    hist.bNeedInitialization = true;
    return 0;
}

bool validId(int id) {
    return id >= 0 && id < VREX_MAX_TOUCH_IDS;
}

int sampleCount(const VREX_BEFilters* pBEf, int id) {
    const int n = pBEf->nTouches[id];
    if (n < 0) return 0;
    return n > VREX_BE_MAX_SAMPLES ? VREX_BE_MAX_SAMPLES : n;
}

// The row of the other set from the one `cur` lies in.
template <typename T>
T* otherRow(T (&sets)[2][VREX_MAX_TOUCH_IDS][VREX_BE_MAX_SAMPLES], const T* cur, int id) {
    return cur == sets[1][id] ? sets[0][id] : sets[1][id];
}

void bank(VREX_BEFilters* pBEf, int id) {
    const int n = sampleCount(pBEf, id);
    for (int k = 0; k < n; ++k) {
        const uint8_t h = hist.head[id] % VREX_HIST_RING;
        hist.historyBufs[id][h] = pBEf->ppXY[id][k];
        hist.shapeBufs[id][h] = pBEf->ppShapes[id][k];
        hist.TBufs[id][h] = pBEf->ppT[id][k];
        if (hist.nHistoryStored[id] < UINT32_MAX) hist.nHistoryStored[id]++;
        hist.head[id] = static_cast<uint8_t>((h + 1) % VREX_HIST_RING);
    }
    pBEf->isDroppedStatus[id] = ISDROPPED_STATUS_KILLED;
}

// The banked samples, oldest first and at most maxDataStored of them, then
// the current ones, into the other buffer set.
void prependBank(VREX_BEFilters* pBEf, int id) {
    CoordType* xy = otherRow(pBEf->xy_buffers, pBEf->ppXY[id], id);
    ShapeType* shapes = otherRow(pBEf->shapes_buffers, pBEf->ppShapes[id], id);
    uint32_t* times = otherRow(pBEf->T_buffers, pBEf->ppT[id], id);
    const uint32_t emitted = static_cast<uint32_t>(hist.maxDataStored);
    const uint32_t s = hist.nHistoryStored[id] < emitted ? hist.nHistoryStored[id] : emitted;
    const uint32_t h = hist.head[id] % VREX_HIST_RING;
    int out = 0;
    auto put = [&](uint32_t slot) {
        xy[out] = hist.historyBufs[id][slot];
        shapes[out] = hist.shapeBufs[id][slot];
        times[out] = hist.TBufs[id][slot];
        ++out;
    };
    if (s > h) {
        for (uint32_t slot = VREX_HIST_RING - (s - h); slot < VREX_HIST_RING; ++slot) put(slot);
    }
    const uint32_t f = h < s ? h : s;
    for (uint32_t slot = h - f; slot < h; ++slot) put(slot);
    // The rows hold VREX_BE_MAX_SAMPLES: keep the newest current samples that fit.
    const int n = sampleCount(pBEf, id);
    const int keep = n < VREX_BE_MAX_SAMPLES - out ? n : VREX_BE_MAX_SAMPLES - out;
    for (int k = n - keep; k < n; ++k) {
        xy[out] = pBEf->ppXY[id][k];
        shapes[out] = pBEf->ppShapes[id][k];
        times[out] = pBEf->ppT[id][k];
        ++out;
    }
    hist.nHistoryStored[id] = 0;
    pBEf->ppXY[id] = xy;
    pBEf->ppShapes[id] = shapes;
    pBEf->ppT[id] = times;
    pBEf->nTouches[id] = out;
}

}  // namespace

extern "C" {

int vrex_BEFilters_init(const VREX_TOUCH_IDMAP* pTouch) {
    VREX_BEFilters& be = vrex_filtered_touches;
    uint8_t present = 0;
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        be.ppXY[id] = be.xy_buffers[0][id];
        be.ppShapes[id] = be.shapes_buffers[0][id];
        be.ppT[id] = be.T_buffers[0][id];
        const int slot = pTouch != NULL ? pTouch->idMap[id] : -1;
        const VREX_TOUCH_ELEM* e =
            slot >= 0 && slot < VREX_MAX_TOUCH_ELEMS ? pTouch->touch[slot] : NULL;
        if (e == NULL) {
            be.nTouches[id] = 0;
            continue;
        }
        be.ppXY[id][0].xy.x = e->x;
        be.ppXY[id][0].xy.y = e->y;
        be.ppShapes[id][0] = ShapeType{.area = e->area,
                                       .orientation = e->orientation,
                                       .hasOrientation = e->hasOrientation,
                                       .major = e->major,
                                       .minor = e->minor,
                                       .peakVal = e->peakVal};
        be.ppT[id][0] = pTouch->T;
        be.state[id] = e->state;
        be.nTouches[id] = 1;
        be.isDroppedStatus[id] = e->doIgnore ? ISDROPPED_STATUS_DROPPED : ISDROPPED_STATUS_NONE;
        be.IDs[present++] = id;
    }
    be.nFilterableTouches = present;
    return 0;
}

int vrex_histReport_reset(const vrex_config_hist_report_type* cfg) {
    if (cfg == NULL) return -1;
    hist.enabled = cfg->enabled;
    if (!hist.enabled) return 0;
    return applyEmittedCount(cfg->maxTouchStored);
}

int vrex_historyReport_init(int n) {
    return applyEmittedCount(n);
}

int vrex_historyReport_reset(int n) {
    return applyEmittedCount(n);
}

int vrex_historyReport_process(VREX_BEFilters* pBEf) {
    if (!hist.enabled) return 0;
    if (!hist.bNeedInitialization && applyEmittedCount(hist.maxDataStored) != 0) return -1;
    if (hist.maxDataStored == 0 || pBEf == NULL) return 0;
    bool processed[VREX_MAX_TOUCH_IDS] = {};
    const int listed = pBEf->nFilterableTouches < VREX_MAX_TOUCH_IDS ? pBEf->nFilterableTouches
                                                                     : VREX_MAX_TOUCH_IDS;
    for (int i = 0; i < listed; ++i) {
        const int id = pBEf->IDs[i];
        if (!validId(id)) continue;
        processed[id] = true;
        if (pBEf->isDroppedStatus[id] != ISDROPPED_STATUS_NONE || pBEf->nTouches[id] <= 0) continue;
        const vrex_debounce_state_type state = pBEf->state[id];
        if (state == TOUCH_STATE_D || state == TOUCH_STATE_D_C) {
            bank(pBEf, id);  // a pending touch is never reported
        } else if (state != TOUCH_STATE_A && state != TOUCH_STATE_B) {
            hist.nHistoryStored[id] = 0;
        } else if (hist.nHistoryStored[id] > 0) {
            prependBank(pBEf, id);
        }
    }
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        if (!processed[id]) hist.nHistoryStored[id] = 0;
    }
    return 0;
}

int vrex_historyReport_max_stored(void) {
    return hist.maxDataStored;
}

uint32_t vrex_historyReport_banked(int id) {
    return validId(id) ? hist.nHistoryStored[id] : 0;
}

}  // extern "C"
