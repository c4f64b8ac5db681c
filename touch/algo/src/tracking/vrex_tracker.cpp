// Frame-to-frame assignment over a ring of the last frames' touches: gating
// windows around the extrapolated positions, greedy pairing by approximate
// distance, and the remembered frame with the smallest average distance wins.
#include "algo/vrex_tracker.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include <algorithm>

#include "algo/vrex_mhype.h"

// When nonzero, frames with water detected widen the gate by the present speed alone and ignore
// the recorded maximum in absMax.
int turnOffVelocityHistOnWater = 0;

namespace {

constexpr int kMaxDepth = VREX_TRACK_RING_SLOTS;
constexpr int kWarmupFrames = 3;  // hypothesis-store frames with a wider window
constexpr int kFlickTouches = 2;  // at most this many confirmed: velocity widens the window
constexpr int kNoIdx = -1;
constexpr double kMaxWindowQ4 = INT_MAX / 5;  // the widest window, x5/2, still fits

// Indexed by the number of distances n, so that average() can multiply and shift instead of
// dividing. An entry here belongs to the entry at the same index of kDivShift, and the two must be
// changed together.
constexpr uint8_t kDivMult[VREX_MAX_TOUCH_IDS + 1] = {0,  1,  1,  85, 1,  51, 21, 9, 1,  7, 51,
                                                      23, 21, 39, 9,  17, 1,  15, 7, 53, 51};
constexpr uint8_t kDivShift[VREX_MAX_TOUCH_IDS + 1] = {0, 0, 1, 8, 2, 8, 7, 6, 3,  6, 9,
                                                       8, 8, 9, 7, 8, 4, 8, 7, 10, 10};

// The ring is file-wide, not part of EucBipart_Type, so every caller works on the same slots.
// circCounts[s] always describes circBuf[s].
EucBiPart_circBuf_type circBuf[kMaxDepth];
EucBiPart_circBuf_counts circCounts[kMaxDepth];
// Slot of the newest previous frame. The frame t steps further back is (circBufIdx - t) & mask,
// which is why the slot count in use must be a power of two.
int circBufIdx = 0;

// Per-entry working record of one matching pass.
struct prevInfotype {
    // Number of candidates that passed the gate. newids and scores are parallel lists filled up to
    // this length, kept so that an entry can fall back to its next choice.
    int nMinDists;
    int newids[VREX_MAX_TOUCH_ELEMS];
    int32_t scores[VREX_MAX_TOUCH_ELEMS];
    int32_t minDistVal;
    int16_t minDistIdx;
    bool bAssigned;
};
// Scratch space that EucBipart_Hung4_inner overwrites for each depth; nothing in it carries over
// to the next pass.
prevInfotype prevInfo[VREX_MAX_TOUCH_ELEMS];

// Results of the matching pass of each depth.
struct DepthResult {
    // id goes from new touch to track id and idMap from track id back to new touch; both hold
    // kNoIdx where nothing was paired.
    int id[VREX_MAX_TOUCH_ELEMS];
    int idMap[VREX_MAX_TOUCH_IDS];
    VREX_TOOLTYPE tool[VREX_MAX_TOUCH_ELEMS];
    long dist[VREX_MAX_TOUCH_ELEMS];
    int32_t avg;
    int count;
};
DepthResult depthRes[kMaxDepth];

bool valid_id(int id) {
    return id >= 0 && id < VREX_MAX_TOUCH_IDS;
}
bool valid_slot(int s) {
    return s >= 0 && s < VREX_MAX_TOUCH_ELEMS;
}
// Touches in these states are provisional: backfill() copies them into older slots, and
// EucBipart_Hung4_updatePrev takes them out again after the match.
bool pending(vrex_debounce_state_type s) {
    return s == TOUCH_STATE_D || s == TOUCH_STATE_D_C;
}
long labs_(long v) {
    return v < 0 ? -v : v;
}
int32_t abs32(int32_t v) {
    return v < 0 ? -v : v;
}

int ring_slots(const EucBipart_Type* pE) {
    return pE->split_circbuf_mask + 1;
}

void clear_slot(int s) {
    EucBiPart_circBuf_type& b = circBuf[s];
    memset(&b, 0, sizeof(b));
    // Zero is a valid id and a valid index, so the memset alone would make an empty slot look as
    // if it held touch 0.
    for (int i = 0; i < VREX_MAX_TOUCH_IDS; ++i) b.idMap[i] = kNoIdx;
    for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) b.id[i] = kNoIdx;
    memset(&circCounts[s], 0, sizeof(circCounts[s]));
}

void remove_entry(EucBiPart_circBuf_type& b, int i) {
    // The map is cleared only if it still points at this entry; if another entry holds the same
    // id, its mapping survives.
    if (valid_id(b.id[i]) && b.idMap[b.id[i]] == i) b.idMap[b.id[i]] = kNoIdx;
    b.state[i] = TOUCH_STATE_NONE;
    b.id[i] = kNoIdx;
}

// Gives one past the highest used index, not a count: entries at 0 and 3 yield 4. Holes are
// normal, so loops bounded by nTotTouch must still check the state.
uint8_t last_in_use(const EucBiPart_circBuf_type& b) {
    uint8_t n = 0;
    for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) {
        if (b.state[i] != TOUCH_STATE_NONE) n = static_cast<uint8_t>(i + 1);
    }
    return n;
}

// Without distances the result is VREX_TRACK_NO_DIST. The table path is slightly inexact: a sum of
// 300 over 3 becomes 300 * 85 >> 8 = 99. The product is taken in 64 bits so that large sums do not
// overflow.
int32_t average(int64_t sum, int n) {
    if (n <= 0) return VREX_TRACK_NO_DIST;
    if (n <= VREX_MAX_TOUCH_IDS) {
        return static_cast<int32_t>((sum * kDivMult[n]) >> kDivShift[n]);
    }
    return static_cast<int32_t>(sum / n);
}

// Advances the timers of a remembered frame as though its touches had kept their states. Down time
// grows in A and both D states, up time in B and C. A C entry whose up time reaches idHyst is
// dropped, which frees its id in this slot.
void age_slot(int s, uint32_t msec, uint32_t idHyst) {
    EucBiPart_circBuf_type& b = circBuf[s];
    EucBiPart_circBuf_counts& c = circCounts[s];
    for (int i = 0; i < c.nTotTouch && i < VREX_MAX_TOUCH_ELEMS; ++i) {
        switch (b.state[i]) {
            case TOUCH_STATE_A:
            case TOUCH_STATE_D:
            case TOUCH_STATE_D_C:
                b.downTime_msQ[i] += msec;
                break;
            case TOUCH_STATE_B:
                b.upTime_msQ[i] += msec;
                break;
            case TOUCH_STATE_C:
                b.upTime_msQ[i] += msec;
                if (b.upTime_msQ[i] >= idHyst) {
                    remove_entry(b, i);
                    if (c.nC > 0) --c.nC;
                }
                break;
            default:
                break;
        }
    }
    // Must follow the loop, since the loop is bounded by the old value; it shrinks the range when
    // entries at the end were removed.
    c.nTotTouch = last_in_use(b);
}

void copy_elem_to_entry(EucBiPart_circBuf_type& b, int i, const VREX_TOUCH_ELEM& e,
                        const velocity_estimate_type* pVel) {
    b.x[i] = e.x;
    b.y[i] = e.y;
    b.ulxy[2 * i] = e.xy.ulxy[0];
    b.ulxy[2 * i + 1] = e.xy.ulxy[1];
    b.id[i] = e.id;
    b.z_feature[i] = e.z_feature;
    b.upTime_msQ[i] = e.upTime_msQ;
    b.downTime_msQ[i] = e.downTime_msQ;
    b.state[i] = e.state;
    b.tool[i] = e.tool;
    b.lev[i] = e.telem_lev;
    b.thresh[i] = e.telem_thresh;
    // Velocity stays zero without an estimate, and the predicted position is then simply the last
    // one.
    b.velocity[2 * i] = b.velocity[2 * i + 1] = 0;
    if (pVel != NULL && valid_id(e.id) && pVel[e.id].velocity != NULL) {
        b.velocity[2 * i] = pVel[e.id].velocity[0];
        b.velocity[2 * i + 1] = pVel[e.id].velocity[1];
    }
}

void copy_entry(EucBiPart_circBuf_type& to, int j, const EucBiPart_circBuf_type& from, int i) {
    to.x[j] = from.x[i];
    to.y[j] = from.y[i];
    to.ulxy[2 * j] = from.ulxy[2 * i];
    to.ulxy[2 * j + 1] = from.ulxy[2 * i + 1];
    to.id[j] = from.id[i];
    to.z_feature[j] = from.z_feature[i];
    to.lev[j] = from.lev[i];
    to.thresh[j] = from.thresh[i];
    to.upTime_msQ[j] = from.upTime_msQ[i];
    to.downTime_msQ[j] = from.downTime_msQ[i];
    to.state[j] = from.state[i];
    to.tool[j] = from.tool[i];
    to.velocity[2 * j] = from.velocity[2 * i];
    to.velocity[2 * j + 1] = from.velocity[2 * i + 1];
}

// Counterpart of copy_elem_to_entry, except that velocity has no place in the element and
// e.changed is left for the caller to set.
void entry_to_elem(VREX_TOUCH_ELEM& e, const EucBiPart_circBuf_type& b, int i) {
    e.x = b.x[i];
    e.y = b.y[i];
    e.xy.ulxy[0] = static_cast<int32_t>(b.ulxy[2 * i]);
    e.xy.ulxy[1] = static_cast<int32_t>(b.ulxy[2 * i + 1]);
    e.id = b.id[i];
    e.z_feature = b.z_feature[i];
    e.telem_lev = b.lev[i];
    e.telem_thresh = static_cast<int32_t>(b.thresh[i]);
    e.upTime_msQ = b.upTime_msQ[i];
    e.downTime_msQ = b.downTime_msQ[i];
    e.state = b.state[i];
    e.tool = b.tool[i];
}

// Copies the newest frame's pending touches into older slots that do not know their ids. Otherwise
// an older slot could pair fewer new touches than the newest one and lose on count alone. Dropped
// and empty slots are left as they are.
void backfill(const EucBipart_Type* pE, int recent) {
    const EucBiPart_circBuf_type& r = circBuf[recent];
    for (int t = 1; t < pE->splitDebouncingDepth; ++t) {
        const int s = (recent - t) & pE->split_circbuf_mask;
        if (s == recent) break;
        EucBiPart_circBuf_type& o = circBuf[s];
        EucBiPart_circBuf_counts& oc = circCounts[s];
        if (oc.nTotTouch == 0 || oc.bDropped) continue;
        for (int i = 0; i < circCounts[recent].nTotTouch; ++i) {
            if (!pending(r.state[i]) || !valid_id(r.id[i]) || o.idMap[r.id[i]] != kNoIdx) continue;
            int j = 0;
            while (j < VREX_MAX_TOUCH_ELEMS && o.state[j] != TOUCH_STATE_NONE) ++j;
            if (j == VREX_MAX_TOUCH_ELEMS) break;
            copy_entry(o, j, r, i);
            o.idMap[r.id[i]] = j;
            ++oc.nD;
            if (oc.nTotTouch < j + 1) oc.nTotTouch = static_cast<uint8_t>(j + 1);
        }
    }
}

// Rebuilds the previous map from an older slot when that slot won.
void rebuild_prev(VREX_TOUCH_IDMAP* P, int win, const DepthResult& res, uint32_t msec,
                  uint32_t upHyst) {
    const EucBiPart_circBuf_type& w = circBuf[win];
    const EucBiPart_circBuf_counts& wc = circCounts[win];
    // Decided before P is wiped, because it reads P's map and states. An entry survives if the
    // match paired its id, or if P still holds that id in a state other than NONE or C.
    bool survive[VREX_MAX_TOUCH_ELEMS] = {};
    for (int j = 0; j < wc.nTotTouch; ++j) {
        const int id = w.id[j];
        if (w.state[j] == TOUCH_STATE_NONE || !valid_id(id)) continue;
        const int ps = P->idMap[id];
        const bool held = valid_slot(ps) && P->touch[ps]->state != TOUCH_STATE_NONE &&
                          P->touch[ps]->state != TOUCH_STATE_C;
        survive[j] = res.idMap[id] != kNoIdx || held;
    }
    for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) {
        P->touch[i]->state = TOUCH_STATE_NONE;
        P->touch[i]->id = kNoIdx;
    }
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) P->idMap[id] = kNoIdx;
    P->nA = P->nB = P->nC = P->nD = 0;
    for (int j = 0; j < VREX_MAX_TOUCH_ELEMS; ++j) {
        if (!survive[j]) continue;
        // Entries keep their index from the winning slot, so the places left free are those of
        // entries that did not survive.
        VREX_TOUCH_ELEM& e = *P->touch[j];
        entry_to_elem(e, w, j);
        // A timer equal to exactly one frame period marks the touch as changed.
        e.changed = e.upTime_msQ == msec || e.downTime_msQ == msec;
        P->idMap[e.id] = j;
        vrex_idmap_count_state(P, e.state);
    }
    P->nIDs = P->nA + P->nB;
    // The newest slot may know live touches that the winner did not bring back. They get a free
    // place as state B with the up time already at upHyst instead of starting from zero. C entries
    // are not carried over.
    const EucBiPart_circBuf_type& r = circBuf[circBufIdx];
    for (int i = 0; i < circCounts[circBufIdx].nTotTouch; ++i) {
        const int id = r.id[i];
        if (r.state[i] == TOUCH_STATE_NONE || r.state[i] == TOUCH_STATE_C || !valid_id(id) ||
            P->idMap[id] != kNoIdx) {
            continue;
        }
        int j = 0;
        while (j < VREX_MAX_TOUCH_ELEMS && P->touch[j]->state != TOUCH_STATE_NONE) ++j;
        if (j == VREX_MAX_TOUCH_ELEMS) break;
        VREX_TOUCH_ELEM& e = *P->touch[j];
        entry_to_elem(e, r, i);
        e.state = TOUCH_STATE_B;
        e.upTime_msQ = upHyst;
        P->idMap[id] = j;
    }
}

}  // namespace

void vrex_idmap_count_state(VREX_TOUCH_IDMAP* m, vrex_debounce_state_type s) {
    switch (s) {
        case TOUCH_STATE_A:
            ++m->nA;
            break;
        case TOUCH_STATE_B:
            ++m->nB;
            break;
        case TOUCH_STATE_C:
            ++m->nC;
            break;
        // Both pending states share one counter; NONE and unknown states are not counted.
        case TOUCH_STATE_D:
        case TOUCH_STATE_D_C:
            ++m->nD;
            break;
        default:
            break;
    }
}

// Forgets all remembered frames. Cleared slots have nTotTouch 0, so matching skips them until
// EucBipart_Hung4_setPrevFrame fills them again.
void EucBipart_Hung4_ResetBuffer(void) {
    for (int s = 0; s < kMaxDepth; ++s) clear_slot(s);
    circBufIdx = 0;
}

// Must run before the per-frame calls, as it sets the depth and ring mask they rely on. It returns
// -1 and changes nothing when pE or pLcd is null.
int vrex_EucBipart_reset(EucBipart_Type* pE, int drummingThresholdUM,
                         const vrex_config_lcd_type* pLcd, int fastFlickFactor,
                         int splitDebouncingDepth, int trackingDistVolumeFeature) {
    if (pE == NULL || pLcd == NULL) return -1;
    // A missing depth still tracks one frame back; depth 3 needs a 4-slot
    // ring so that its slots do not collide.
    int depth = splitDebouncingDepth < 1 ? 1 : splitDebouncingDepth;
    if (depth > kMaxDepth) depth = kMaxDepth;
    pE->splitDebouncingDepth = depth;
    // The mask is the slot count less one: depth 1 gives 0, depth 2 gives 1, and depth 3 gets the
    // same mask as the full ring.
    pE->split_circbuf_mask = (depth == 3 ? kMaxDepth : depth) - 1;
    const double pitch = pLcd->pixelPitchRxUm;
    // A negative threshold gates nothing wider than the predicted spot; the
    // window stays small enough for its widened forms to fit an int.
    const double q4 = pitch > 0.0 ? 16.0 * drummingThresholdUM / pitch + 0.5 : 0.0;
    // Positions carry 16 units per pixel. A threshold of 5000 at a pitch of 50 is 100 pixels, so
    // the window is 1600; the 0.5 added above rounds to nearest. A pitch of zero or less leaves a
    // zero window.
    pE->drummingThresh_npixQ4 = static_cast<int>(std::clamp(q4, 0.0, kMaxWindowQ4));
    pE->fastFlickFactor = fastFlickFactor;
    pE->frameRateFactor = 1.0f;
    const double r = pitch > 0.0 ? pLcd->sensorPitchRxUm / pitch : 0.0;
    const double sq = 0.3125 * r * r + 0.5;
    // With a sensor pitch of 4000 and a pixel pitch of 50, r is 80 and the result is 0.3125 * 6400
    // = 2000 squared pixels. The cap keeps the conversion within int.
    pE->fFastMovingTouchThreshold_nPixSq =
        sq < static_cast<double>(INT_MAX) ? static_cast<int>(sq) : INT_MAX;
    pE->bFastMoving = pE->bFastMovingPrev = false;
    pE->trackingDistVolumeFeature = trackingDistVolumeFeature;
    // Slots written under the previous depth and mask would be found at the wrong age, so the ring
    // starts empty.
    EucBipart_Hung4_ResetBuffer();
    return 0;
}

// First of the three per-frame steps: this stores the previous frame, EucBipart_Hung4 matches
// against the ring, and EucBipart_Hung4_updatePrev moves on. The older slots are aged first, the
// current slot is rewritten, and backfill() comes last because it reads the finished slot.
int EucBipart_Hung4_setPrevFrame(EucBipart_Type* pE, VREX_TOUCH_IDMAP* prevIDs,
                                 uint32_t msec_per_frame_Q, uint32_t /*downTime_msQ*/,
                                 uint32_t idHyst_msQ, const velocity_estimate_type* pVel,
                                 bool multiDrive) {
    if (pE == NULL || prevIDs == NULL) return -1;
    for (int s = 0; s < ring_slots(pE); ++s) {
        // The current slot is skipped because it is about to be overwritten, and dropped or empty
        // slots have nothing to age.
        if (s == circBufIdx || circCounts[s].bDropped || circCounts[s].nTotTouch == 0) continue;
        age_slot(s, msec_per_frame_Q, idHyst_msQ);
    }
    // During fast motion with multiDrive, C touches are left out of this slot, so a new touch
    // cannot pick up their ids from it.
    const bool dropC = multiDrive && pE->bFastMoving;
    EucBiPart_circBuf_counts& c = circCounts[circBufIdx];
    EucBiPart_circBuf_type& b = circBuf[circBufIdx];
    clear_slot(circBufIdx);
    c.nIDs = static_cast<uint8_t>(prevIDs->nIDs);
    c.nA = static_cast<uint8_t>(prevIDs->nA);
    c.nB = static_cast<uint8_t>(prevIDs->nB);
    c.nD = static_cast<uint8_t>(prevIDs->nD);
    c.nC = dropC ? 0 : static_cast<uint8_t>(prevIDs->nC);
    c.bDropped = prevIDs->isDropped != 0;
    // A dropped frame still takes its place in the ring, which keeps the age of the other slots
    // right, but it holds no entries and is never matched.
    if (c.bDropped) return 0;
    for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) {
        const VREX_TOUCH_ELEM* e = prevIDs->touch[i];
        if (e == NULL || e->state == TOUCH_STATE_NONE || !valid_id(e->id)) continue;
        if (dropC && e->state == TOUCH_STATE_C) continue;
        copy_elem_to_entry(b, i, *e, pVel);
        b.idMap[e->id] = i;
    }
    c.nTotTouch = last_in_use(b);
    backfill(pE, circBufIdx);
    return 0;
}

// Matches the new touches against one remembered frame: it collects candidates inside the gate,
// then pairs greedily from the smallest distance up. The output arrays are written only for paired
// touches, so the caller must preset them with kNoIdx and the new touches' tools.
int32_t EucBipart_Hung4_inner(const EucBipart_Type* pE, const EucBiPart_circBuf_type* pCircBuf,
                              const EucBiPart_circBuf_counts* pCnts, const VREX_TOUCH_IDMAP* newIDs,
                              int* newIDsid, int* newIDidMap, VREX_TOOLTYPE* newIDtool,
                              long* pEucDist, int32_t* pAvgEucDist,
                              const velocity_estimate_type* pVel, int* pNEucDists,
                              bool bWaterDetected, const EucBiPart_circBuf_counts* pTm1Cnts,
                              const EucBiPart_circBuf_type* pTm1Buf) {
    *pNEucDists = 0;
    // An empty frame reports average 0, which would look like a perfect match; the count of 0 is
    // what rules it out, so check it first.
    if (pCnts->nTotTouch == 0) {
        *pAvgEucDist = 0;
        return 1;
    }
    int N = newIDs->nIDs;
    if (N < 0) N = 0;
    if (N > VREX_MAX_TOUCH_ELEMS) N = VREX_MAX_TOUCH_ELEMS;
    const int P = pCnts->nTotTouch > VREX_MAX_TOUCH_ELEMS ? VREX_MAX_TOUCH_ELEMS : pCnts->nTotTouch;

    const int D = pE->drummingThresh_npixQ4;
    // With D at 1600 the window becomes 4000 for water or fast motion and 3200 during warm-up. The
    // first case takes precedence and the two never combine.
    int W = D;
    if (bWaterDetected || pE->bFastMoving) {
        W = D * 5 / 2;
    } else if (vrex_multhype_frameCount() <= kWarmupFrames) {
        W = D * 2;
    }
    // A float product, as the rate factor is one; its conversion saturates
    // (the factor comes from the packet's rates), and the gate compares in
    // 64 bits, as `long` may be 32.
    const float wf = static_cast<float>(W) * pE->frameRateFactor;
    constexpr float kMaxWf = static_cast<float>(kMaxWindowQ4 * 16.0);
    // wf == wf fails only for NaN, which clamp cannot bound; NaN then gives the widest window. The
    // limit exceeds 32 bits, hence int64_t.
    const int64_t Wf = static_cast<int64_t>(wf == wf ? std::clamp(wf, -kMaxWf, kMaxWf) : kMaxWf);
    // With more than two confirmed touches, speed still widens the gate, but by its plain value
    // rather than multiplied by fastFlickFactor.
    const int64_t f = pCnts->nA <= kFlickTouches ? pE->fastFlickFactor : 1;

    int inUse = 0;
    for (int p = 0; p < P; ++p) {
        prevInfotype& pi = prevInfo[p];
        pi.nMinDists = 0;
        pi.minDistVal = VREX_TRACK_NO_DIST;
        pi.minDistIdx = -1;
        pi.bAssigned = false;
        if (pCircBuf->state[p] == TOUCH_STATE_NONE) continue;
        ++inUse;
        const int id = pCircBuf->id[p];
        long pr[2];
        int64_t m[2] = {0, 0};
        for (int a = 0; a < 2; ++a) {
            // Linear prediction for one frame: last position plus the velocity stored with the
            // entry.
            pr[a] = pCircBuf->ulxy[2 * p + a] + pCircBuf->velocity[2 * p + a];
            if (pVel != NULL && valid_id(id) && pVel[id].velocity != NULL) {
                const int32_t v = abs32(pVel[id].velocity[a]);
                // The gate uses the larger of the present speed and the recorded maximum, so a
                // touch that has just slowed down keeps a wide window.
                const int32_t mx =
                    (turnOffVelocityHistOnWater != 0 && bWaterDetected) ? v : pVel[id].absMax[a];
                m[a] = v > mx ? v : mx;
            }
        }
        for (int n = 0; n < N; ++n) {
            const VREX_TOUCH_ELEM* ne = newIDs->touch[n];
            bool inside = true;
            for (int a = 0; a < 2; ++a) {
                // Each axis is tested on its own, so the gate is a rectangle. With Wf 1600, f 2
                // and m 300 a touch may lie up to 1600 + 600 = 2200 units from the prediction,
                // limit included.
                if (int64_t{labs_(ne->xy.ulxy[a] - pr[a])} - f * m[a] > Wf) inside = false;
            }
            if (!inside) continue;
            uint32_t d[2];
            for (int a = 0; a < 2; ++a) {
                // Scores are in whole pixels, and a prediction beyond the zero edge is measured
                // from that edge. The gate above used the unclamped value.
                const long px = (pr[a] >> 4) < 0 ? 0 : (pr[a] >> 4);
                d[a] = static_cast<uint32_t>(labs_((ne->xy.ulxy[a] >> 4) - px));
            }
            const auto dist = static_cast<int32_t>(vrex_uiEucDist(d[0], d[1]));
            pi.newids[pi.nMinDists] = n;
            pi.scores[pi.nMinDists] = dist;
            ++pi.nMinDists;
            // The strict comparison lets the lower new index win a tie.
            if (dist < pi.minDistVal) {
                pi.minDistVal = dist;
                pi.minDistIdx = static_cast<int16_t>(n);
            }
        }
    }

    bool newTaken[VREX_MAX_TOUCH_ELEMS] = {};
    int64_t sum = 0;
    int count = 0;
    // Each round fixes one pair, so the loop ends after at most P rounds. Suppose entry 0 scores 5
    // and 8 for new touches 0 and 1, and entry 1 scores 3 for touch 0. Entry 1 takes touch 0,
    // entry 0 falls back to touch 1, and the sum is 11 over 2 pairs.
    for (;;) {
        int best = -1;
        for (int p = 0; p < P; ++p) {
            const prevInfotype& pi = prevInfo[p];
            // An entry whose sole candidate was taken keeps pointing at it, and the newTaken test
            // is what excludes it here.
            if (pi.bAssigned || pi.minDistIdx < 0 || newTaken[pi.minDistIdx]) continue;
            if (best < 0 || pi.minDistVal < prevInfo[best].minDistVal) best = p;
        }
        if (best < 0) break;
        prevInfotype& bp = prevInfo[best];
        const int n = bp.minDistIdx;
        bp.bAssigned = true;
        newTaken[n] = true;
        const int id = pCircBuf->id[best];
        newIDsid[n] = id;
        if (valid_id(id)) newIDidMap[id] = n;
        pEucDist[n] = bp.minDistVal;
        // A new touch marked as stylus takes the tool of the entry it continues if that was
        // something else. In the opposite case the new tool stands.
        if (pCircBuf->tool[best] != VREX_TOOLTYPE_STYLUS && newIDtool[n] == VREX_TOOLTYPE_STYLUS) {
            newIDtool[n] = pCircBuf->tool[best];
        }
        sum += bp.minDistVal;
        ++count;
        for (int p = 0; p < P; ++p) {
            prevInfotype& pi = prevInfo[p];
            // Only entries that lost their first choice to this pair and have an alternative need
            // a new minimum. If every alternative is taken too, minDistIdx stays -1 and the entry
            // remains unpaired.
            if (pi.bAssigned || pi.minDistIdx != n || pi.nMinDists <= 1) continue;
            pi.minDistVal = VREX_TRACK_NO_DIST;
            pi.minDistIdx = -1;
            for (int k = 0; k < pi.nMinDists; ++k) {
                if (!newTaken[pi.newids[k]] && pi.scores[k] < pi.minDistVal) {
                    pi.minDistVal = pi.scores[k];
                    pi.minDistIdx = static_cast<int16_t>(pi.newids[k]);
                }
            }
        }
    }

    // With more entries than new touches, some must stay unpaired. Those in A or B are scored by
    // how far the same id lies from its place in the newest frame, so that an older frame does not
    // look better just by ignoring them. Measured against its own slot, that distance is 0.
    if (inUse > N && pTm1Cnts != NULL && pTm1Buf != NULL) {
        const int nT =
            pTm1Cnts->nIDs > VREX_MAX_TOUCH_ELEMS ? VREX_MAX_TOUCH_ELEMS : pTm1Cnts->nIDs;
        for (int p = 0; p < P; ++p) {
            const vrex_debounce_state_type s = pCircBuf->state[p];
            if (prevInfo[p].bAssigned || (s != TOUCH_STATE_A && s != TOUCH_STATE_B)) continue;
            int k = 0;
            while (k < nT && pTm1Buf->id[k] != pCircBuf->id[p]) ++k;
            if (k == nT) break;
            sum += vrex_uiEucDist(static_cast<uint32_t>(labs_(pCircBuf->x[p] - pTm1Buf->x[k])),
                                  static_cast<uint32_t>(labs_(pCircBuf->y[p] - pTm1Buf->y[k])));
            ++count;
        }
    }
    *pAvgEucDist = average(sum, count);
    *pNEucDists = count;
    return *pAvgEucDist;
}

// Matches at every depth, picks one winner and writes its ids, tools and distances into newIDs and
// pEucDist. Finding no match is not an error: the ids become kNoIdx and the result is still 0.
int EucBipart_Hung4(EucBipart_Type* pE, VREX_TOUCH_IDMAP* prevIDs, VREX_TOUCH_IDMAP* newIDs,
                    long* pEucDist, bool* pbIgnorePrevDs, const velocity_estimate_type* pVel,
                    uint32_t msec_per_frame_Q, uint32_t upHyst, bool bWaterDetected,
                    const vrex_config_type* /*config*/) {
    if (pE == NULL || prevIDs == NULL || newIDs == NULL || pEucDist == NULL) return -1;
    if (pbIgnorePrevDs != NULL) *pbIgnorePrevDs = false;
    int N = newIDs->nIDs;
    if (N < 0) N = 0;
    if (N > VREX_MAX_TOUCH_ELEMS) N = VREX_MAX_TOUCH_ELEMS;

    int depth = pE->splitDebouncingDepth;
    // Older frames are poor predictors in fast motion, so only the two most recent are considered.
    if (pE->bFastMoving && depth > 2) depth = 2;
    for (int t = 0; t < kMaxDepth; ++t) {
        DepthResult& r = depthRes[t];
        for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) {
            r.id[i] = kNoIdx;
            r.dist[i] = 0;
            // Preset here because the inner pass compares against the new touch's tool and leaves
            // unpaired ones untouched.
            r.tool[i] =
                i < N ? newIDs->touch[i]->tool : static_cast<VREX_TOOLTYPE>(VREX_TOOLTYPE_NOTOUCH);
        }
        for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) r.idMap[id] = kNoIdx;
        r.avg = VREX_TRACK_NO_DIST;
        r.count = 0;
    }
    const int mask = pE->split_circbuf_mask;
    for (int t = 0; t < depth; ++t) {
        const int s = (circBufIdx - t) & mask;
        // A skipped depth keeps its preset count of 0 and therefore cannot win below.
        if (circCounts[s].bDropped || circCounts[s].nTotTouch == 0) continue;
        DepthResult& r = depthRes[t];
        EucBipart_Hung4_inner(pE, &circBuf[s], &circCounts[s], newIDs, r.id, r.idMap, r.tool,
                              r.dist, &r.avg, pVel, &r.count, bWaterDetected,
                              &circCounts[circBufIdx], &circBuf[circBufIdx]);
    }
    int win = -1;
    for (int t = 0; t < depth; ++t) {
        const int s = (circBufIdx - t) & mask;
        if (circCounts[s].bDropped || depthRes[t].count <= 0) continue;
        // An older frame wins only with a strictly smaller average and at least as many distances.
        // If depth 0 has average 12 over 2, depth 1 with 4 over 1 loses, while depth 2 with 9 over
        // 2 wins.
        if (win < 0 ||
            (depthRes[t].avg < depthRes[win].avg && depthRes[t].count >= depthRes[win].count)) {
            win = t;
        }
    }
    // The newest frame was dropped and nothing matched. The nearest frame that was not dropped, or
    // the deepest if all were, is chosen so that prevIDs is rebuilt from it; the new touches still
    // get no ids.
    if (win < 0 && circCounts[circBufIdx].bDropped && depth > 1) {
        win = depth - 1;
        for (int t = 1; t < depth; ++t) {
            if (!circCounts[(circBufIdx - t) & mask].bDropped) {
                win = t;
                break;
            }
        }
    }
    // With no winner, depth 0 merely gives the reference something to bind to; its values are not
    // used.
    const DepthResult& w = depthRes[win < 0 ? 0 : win];
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id)
        newIDs->idMap[id] = win < 0 ? kNoIdx : w.idMap[id];
    for (int i = 0; i < N; ++i) {
        VREX_TOUCH_ELEM* e = newIDs->touch[i];
        e->id = win < 0 ? kNoIdx : w.id[i];
        pEucDist[i] = win < 0 ? 0 : w.dist[i];
        if (win >= 0) e->tool = w.tool[i];
    }
    // At depth 0 prevIDs already is the frame that was matched, so only an older winner needs the
    // rebuild. This relies on the same map having been given to EucBipart_Hung4_setPrevFrame.
    if (win > 0) {
        rebuild_prev(prevIDs, (circBufIdx - win) & mask, w, msec_per_frame_Q, upHyst);
    }
    return 0;
}

// Ends the frame. Pending touches leave every slot in use, so one that did not last leaves no
// trace; one that did returns through the next stored frame and its backfill.
int EucBipart_Hung4_updatePrev(const VREX_TOUCH_IDMAP* /*pWinnerHyp*/, EucBipart_Type* pE) {
    if (pE == NULL) return -1;
    for (int s = 0; s < ring_slots(pE); ++s) {
        EucBiPart_circBuf_type& b = circBuf[s];
        EucBiPart_circBuf_counts& c = circCounts[s];
        for (int i = 0; i < c.nTotTouch; ++i) {
            if (!pending(b.state[i])) continue;
            // nTotTouch is not lowered, so removal may leave holes that readers skip by state.
            remove_entry(b, i);
            if (c.nD > 0) --c.nD;
        }
    }
    // Advancing makes the oldest slot the next to be overwritten. With a single slot the index
    // stays at 0.
    circBufIdx = (circBufIdx + 1) & pE->split_circbuf_mask;
    return 0;
}

// Approximates the hypotenuse without a square root; the order of the arguments does not matter.
// For 300 and 400 it computes (402800 + 132300 + 512 - 16000) >> 10 = 507, where the exact value
// is 500. The sums are 32-bit, so both legs should stay below about 2.9 million.
uint32_t vrex_uiEucDist(uint32_t mind, uint32_t maxd) {
    const uint32_t M = mind > maxd ? mind : maxd;
    const uint32_t m = mind > maxd ? maxd : mind;
    const uint32_t corr = M < 16u * m ? 40u * M : 0u;
    return (1007u * M + 441u * m + 512u - corr) >> 10;
}

uint16_t vrex_usEucDist(uint16_t mind, uint16_t maxd) {
    // Only the low 16 bits are kept. Two legs of 40000 give 55000, which still fits.
    return static_cast<uint16_t>(vrex_uiEucDist(mind, maxd));
}

// Takes a raw slot number, not an age, and returns NULL outside the ring. The pointer refers to
// the live slot, whose contents change with later frames.
const EucBiPart_circBuf_type* EucBipart_ring_slot(int slot) {
    return slot >= 0 && slot < kMaxDepth ? &circBuf[slot] : NULL;
}

const EucBiPart_circBuf_counts* EucBipart_ring_counts(int slot) {
    return slot >= 0 && slot < kMaxDepth ? &circCounts[slot] : NULL;
}

// After EucBipart_Hung4_updatePrev this is the slot the next frame will fill, not the one filled
// last.
int EucBipart_ring_index(void) {
    return circBufIdx;
}
