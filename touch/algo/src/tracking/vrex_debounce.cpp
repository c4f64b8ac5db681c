// Debounce state machine: touch-down and lift-off hysteresis, ID preservation
// across short drop-outs, and the hypothesis score of the finger classifier.
#include "algo/vrex_debounce.h"

#include <math.h>
#include <string.h>

#include "algo/self_cap_water.h"
#include "algo/vrex_charger_noise.h"
#include "algo/vrex_gmm_classifier.h"
#include "algo/vrex_internal.h"
#include "common/touch_log.h"

namespace {

// Kept apart from kFreeId so that lowest_free_id cannot hand the ID to a new touch in the frame
// that released it. The end of vrex_debounce_process turns it into kFreeId.
constexpr int kReleased = -2;  // ID released in this frame, free from the next
constexpr int kFreeId = -1;
constexpr int kFullMap = VREX_MAX_TOUCH_ELEMS - 1;  // elements at which lifted IDs are dropped
constexpr int kMaxStylusConfirmed = 4;
constexpr int kWeakPeak = 350;
constexpr int kWeakLevel = 15;
constexpr float kConfirmProb = 0.7f;
constexpr float kNewTouchProb = 0.5f;
constexpr float kFloorLikelihood = 0.75f;
constexpr float kTinyLikelihoodSum = 0.1f;
constexpr float kLowLikelihoodSum = 0.9f;
constexpr int kBaselineResetFrames = 2;

// Match distance for each slot of the new map, filled by the matcher and read back within the same
// vrex_debounce_process call.
long eucDists[VREX_MAX_TOUCH_ELEMS];

// Converts microseconds to sixteenths of a millisecond, rounding down: 25000 us gives 400, or 401
// with plusOne. Negative times count as zero. The product is formed in 64 bits because 16 * us can
// exceed 32 bits.
uint32_t q_time(int32_t us, bool plusOne) {
    const int64_t v = us < 0 ? 0 : (16 * static_cast<int64_t>(us)) / 1000;
    return static_cast<uint32_t>(v) + (plusOne ? 1u : 0u);
}

bool valid_id(int id) {
    return id >= 0 && id < VREX_MAX_TOUCH_IDS;
}

bool known_state(vrex_debounce_state_type s) {
    return s == TOUCH_STATE_NONE || s == TOUCH_STATE_A || s == TOUCH_STATE_B ||
           s == TOUCH_STATE_C || s == TOUCH_STATE_D || s == TOUCH_STATE_D_C;
}

bool quiet(int noise) {
    return noise == VREX_CHARGER_NOISE_LEVEL_CLEAN || noise == VREX_CHARGER_NOISE_LEVEL_LOW;
}

// Everything one hypothesis's pass needs besides the maps.
struct Pass {
    TOUCH_DEBOUNCE_TYPE* deb;
    const vrex_config_type* cfg;
    int noise;
    bool water, potentialWater, multiDrive;
    int maxTouch;
    const vrex_hover_rejection_type* hov;
    const signal_conditioning_output_type* sc;
    VREX_TOUCH_IDMAP* nt;
    VREX_TOUCH_IDMAP* ot;
    int maxPeak, pixAtMaxPeak;
    int touchNum;
    // Stylus touches paired so far in this pass, so the limit in stylus_ok depends on the order of
    // the slots.
    int stylus;
    // How long a lost reported touch stays in state B, in the same units as upTime_msQ.
    uint32_t U;
    bool seen[VREX_MAX_TOUCH_ELEMS];  // new touches already continued
};

bool room(const Pass& p) {
    // nA and nB grow while the pass runs, so touches handled earlier take the room first. Held and
    // pending touches do not count against maxTouch.
    return p.nt->nA + p.nt->nB < p.maxTouch;
}

bool stylus_ok(const Pass& p, const VREX_TOUCH_ELEM& n) {
    // The test is strict: a stylus touch is refused state A once five others have been paired in
    // this frame.
    return !(p.stylus > kMaxStylusConfirmed && n.tool == VREX_TOOLTYPE_STYLUS);
}

bool water_touch(const Pass& p, const VREX_TOUCH_ELEM& n) {
    const vrex_config_selfcap_proc_type& s = p.cfg->selfcapProc;
    return s.TxSelfCapProcEnabled != 0 && s.RxSelfCapProcEnabled != 0 &&
           vrex_self_cap_water_touch_detection(&n, p.sc, &s, p.touchNum) != 0;
}

bool hover(const Pass& p, const VREX_TOUCH_ELEM& n) {
    return vrex_hover_rejection_touch_down_reject(p.hov, n.peakVal, n.pixelCountAtMax8Lvl);
}

bool classifier_gate(const Pass& p, float minProb) {
    // Without a running classifier, or with neural_lgt enabled, the gate is open and leaves the
    // decision to the other conditions.
    if (!vrex_gmm_procStatus() || p.cfg->neural_lgt.NeuralNet_Enable) return true;
    // The score is a sum of logarithms, so expf gives the product of the blob likelihoods. Two
    // blobs at 0.9 and 0.8 give 0.72, which passes a limit of 0.7.
    return expf(p.nt->fEstimatedGMMProb) > minProb && p.cfg->neural.NeuralNet_Enable;
}

bool strong(const Pass& p, const VREX_TOUCH_ELEM& n) {
    if (p.multiDrive) return false;
    // The ratio is in sixteenths. A value of 8 asks for at least half of the highest peak in the
    // frame: with maxPeak 400 the touch needs 200.
    const int64_t ratio = p.cfg->debounce.strongTouchPeakRatioQ4;
    if (((ratio * p.maxPeak) >> 4) > n.peakVal) return false;
    const int32_t pct = p.cfg->touchDetection.adaptiveThresholdPercentage;
    // The adaptive threshold is first scaled back to 100 percent. A threshold of 60 at 30 percent
    // stands for 200, and a ratio of 8 then asks for a peak of 100. A percentage of zero skips the
    // test and so avoids the division.
    if (pct != 0 && ((ratio * (touch_runtime.adaptivePeakThresh * 100 / pct)) >> 4) > n.peakVal) {
        return false;
    }
    return n.volAtMax8Lvl >= p.deb->strongTouchEnergyThreshold;
}

// Scores the hypothesis that the touches are the blobs of the given level. For each blob at level
// maxVal_8_lev it counts the daughters at that level and adds the log likelihood of that many
// fingers. On an early return the map keeps its previous score.
void classifier_score(VREX_TOUCH_IDMAP* nt, const mlev_t* pML, int level) {
    if (!vrex_gmm_procStatus() || pML == NULL || pML->pNClass == NULL) return;
    float* lk = vrex_gmm_likelihoods();
    if (lk == NULL) return;
    const int m = pML->maxVal_8_lev;
    if (m < 0 || m >= pML->L) return;
    int K = pML->pNClass[m];
    if (K > VREX_GMM_MAX_BLOBS) K = VREX_GMM_MAX_BLOBS;
    if (K < 0) K = 0;
    int daughters[VREX_GMM_MAX_BLOBS];
    // Below the reference level no linkage is read and each blob counts as one finger.
    for (int j = 0; j < K; ++j) daughters[j] = level < m ? 1 : 0;
    if (level >= m && level < pML->L && pML->pLinkage != NULL) {
        const mlev_linkage_type& lnk = pML->pLinkage[level * pML->L + m];
        int nb = pML->pNClass[level];
        if (nb > MLEV_MAX_LINKED_BLOBS) nb = MLEV_MAX_LINKED_BLOBS;
        for (int b = 0; b < nb; ++b) {
            if (lnk.nLinkages[b] == 0) continue;
            // Only the first link of a blob is followed, so a blob adds to at most one parent.
            const int t = lnk.targBlodID[b][0];
            if (t >= 0 && t < K) ++daughters[t];
        }
    }
    float score = 0.0f;
    for (int j = 0; j < K; ++j) {
        float* l = lk + VREX_GMM_FINGER_COUNTS * j;
        float s = l[0] + l[1] + l[2] + l[3];
        if (s < kTinyLikelihoodSum) {
            // The floor goes into the classifier's own array, not a local copy, so later readers
            // of this row see it too.
            l[0] = kFloorLikelihood;
            s = kFloorLikelihood;
        }
        float pr;
        if (daughters[j] >= 1) {
            // The column is the daughter count minus one, capped at the last column: two daughters
            // read l[1].
            pr = l[(daughters[j] > VREX_GMM_FINGER_COUNTS ? VREX_GMM_FINGER_COUNTS : daughters[j]) -
                   1];
        } else {
            pr = s < kLowLikelihoodSum ? kFloorLikelihood : s;
        }
        score += static_cast<float>(log(static_cast<double>(pr)));
    }
    nt->fEstimatedGMMProb = score;
}

void free_id(VREX_TOUCH_IDMAP* nt, VREX_TOUCH_ELEM& n) {
    // The map entry becomes free at once, so a new touch may take the ID in this same frame. The
    // slot itself also reaches new_touch later, which runs the hover and water tests again.
    if (valid_id(n.id)) nt->idMap[n.id] = kFreeId;
    n.id = kFreeId;
    n.state = TOUCH_STATE_NONE;
}

// Previous touch e continued by new touch n.
void paired(Pass& p, const VREX_TOUCH_ELEM& e, VREX_TOUCH_ELEM& n, long dist) {
    const uint32_t F = p.deb->msec_per_frame_Q;
    n.downTime_msQ = e.downTime_msQ + F;
    n.changed = false;
    const bool held = e.state != TOUCH_STATE_A && e.state != TOUCH_STATE_B;
    // A touch already in state A is not tested for water or hover here; one in state B is tested
    // for water only.
    if (e.state != TOUCH_STATE_A && water_touch(p, n)) {
        free_id(p.nt, n);
    } else if (held && hover(p, n)) {
        free_id(p.nt, n);
    } else if (!held) {
        if (room(p) && stylus_ok(p, n)) {
            n.state = TOUCH_STATE_A;
            n.upTime_msQ = 0;
        }
    } else {
        // There are two ways to state A: c1 waits for the down time, c2 skips the wait for a
        // strong touch in quiet conditions. With 160 per frame and a hysteresis of 401, the down
        // time runs 160, 320, 480, so c1 holds in the third frame.
        const bool c1 = n.downTime_msQ >= p.deb->downHyst_msQ && !hover(p, n);
        const bool c2 =
            quiet(p.noise) && !p.potentialWater && classifier_gate(p, kConfirmProb) && strong(p, n);
        if ((c1 || c2) && room(p) && stylus_ok(p, n)) {
            n.state = TOUCH_STATE_A;
            n.upTime_msQ = 0;
        } else if (e.state == TOUCH_STATE_D) {
            n.state = TOUCH_STATE_D;
            n.upTime_msQ = 0;
        } else {
            n.state = TOUCH_STATE_D_C;
            // A touch returning from state C keeps the lift time it has run up. Repeated short
            // contacts therefore cannot restart the ID hold; only reaching state A clears it.
            n.upTime_msQ = e.upTime_msQ;
        }
    }
    vrex_idmap_count_state(p.nt, n.state);
    ++p.nt->nEucDist;
    p.nt->eucDist += static_cast<uint32_t>(dist);
    n.lEucDist = static_cast<int32_t>(dist);
    if (n.tool == VREX_TOOLTYPE_STYLUS) ++p.stylus;
}

// Previous touch e in slot s of the previous map, not seen in this frame.
void unpaired(Pass& p, int s) {
    VREX_TOUCH_ELEM* e = p.ot->touch[s];
    const uint32_t F = p.deb->msec_per_frame_Q;
    e->upTime_msQ += F;
    const bool confirmed = e->state == TOUCH_STATE_A || e->state == TOUCH_STATE_B;
    const bool full = p.nt->nIDs >= kFullMap;
    // Pending touches are not timed out here: they pass through state C first and are released
    // from there. A nearly full map drops the ID whatever the state, which also keeps the slot
    // index below within the array.
    if (full || ((confirmed || e->state == TOUCH_STATE_C) && e->upTime_msQ >= p.deb->idHyst_msQ)) {
        p.nt->idMap[e->id] = kReleased;
        return;
    }
    vrex_debounce_state_type next = TOUCH_STATE_C;
    if (confirmed && e->upTime_msQ < p.U) next = TOUCH_STATE_B;
    // The two maps exchange element pointers, so each element still belongs to exactly one map.
    // The spare is blanked first, which leaves the old slot empty, and the lifted touch goes
    // behind the touches already in the new map.
    const int slot = p.nt->nIDs;
    VREX_TOUCH_ELEM* spare = p.nt->touch[slot];
    spare->state = TOUCH_STATE_NONE;
    spare->id = kFreeId;
    p.ot->touch[s] = spare;
    p.nt->touch[slot] = e;
    e->state = next;
    // A touch that comes back from state C has to earn its down time again, while one coming back
    // from state B returns to A without it.
    e->downTime_msQ = 0;
    e->lEucDist = -1;
    e->changed = true;
    p.nt->idMap[e->id] = slot;
    ++p.nt->nIDs;
    vrex_idmap_count_state(p.nt, next);
}

int lowest_free_id(const VREX_TOUCH_IDMAP* nt) {
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        // Entries marked kReleased do not match, so those IDs stay out of use until the next
        // frame.
        if (nt->idMap[id] == kFreeId) return id;
    }
    return kFreeId;
}

// With every ID taken, the touch held longest gives up its ID.
int take_held_id(Pass& p) {
    const uint32_t F = p.deb->msec_per_frame_Q;
    VREX_TOUCH_ELEM* best = NULL;
    for (VREX_TOUCH_ELEM* t : p.nt->touch) {
        // Touches lost only in this frame have a lift time of one frame and are passed over; just
        // those missing for longer can lose their ID.
        if (t->state != TOUCH_STATE_C || t->upTime_msQ <= F || !valid_id(t->id)) continue;
        if (best == NULL || t->upTime_msQ > best->upTime_msQ) best = t;
    }
    if (best == NULL) return kFreeId;
    const int id = best->id;
    // The idMap entry still points at the old slot here; new_touch overwrites it straight away
    // with the slot of the new touch.
    best->state = TOUCH_STATE_NONE;
    best->id = kFreeId;
    --p.nt->nC;
    return id;
}

void new_touch(Pass& p, int slot) {
    VREX_TOUCH_ELEM& n = *p.nt->touch[slot];
    // A rejected touch keeps state NONE and no ID, so order_map leaves it out of the reported and
    // held groups.
    if ((n.peakVal <= kWeakPeak && n.telem_lev > kWeakLevel) || hover(p, n) || water_touch(p, n)) {
        return;
    }
    int id = lowest_free_id(p.nt);
    if (id == kFreeId) id = take_held_id(p);
    if (id == kFreeId) return;
    const uint32_t F = p.deb->msec_per_frame_Q;
    n.id = id;
    p.nt->idMap[id] = slot;
    n.downTime_msQ = F;
    n.changed = true;
    n.upTime_msQ = 0;
    n.lEucDist = -1;
    // When the hysteresis is shorter than one frame, the first sighting is enough. Otherwise only
    // a strong touch in quiet, dry conditions can skip the wait, by the test below.
    bool confirm = p.deb->downHyst_msQ < F;
    if (quiet(p.noise) && !p.water && !p.potentialWater && F <= p.deb->downHyst_msQ) {
        // A touch much broader than the one with the highest peak has to wait. If that one covers
        // 12 pixels, a touch of 18 gives 3 * 18 / 4 = 13 and is held back, while one of 16 gives
        // 12 and may pass.
        confirm = classifier_gate(p, kNewTouchProb) &&
                  !(p.pixAtMaxPeak > 0 &&
                    3 * static_cast<int64_t>(n.pixelCountAtMax8Lvl) / 4 > p.pixAtMaxPeak) &&
                  strong(p, n);
    }
    // In the first frames after a baseline reset a new touch starts as pending and is marked
    // doIgnore, unless dropFramesAfterIdle is below 2.
    if (touch_runtime.FrameAfterBaselineReset > kBaselineResetFrames ||
        p.cfg->debounce.dropFramesAfterIdle < kBaselineResetFrames) {
        n.state = confirm && room(p) ? TOUCH_STATE_A : TOUCH_STATE_D;
    } else {
        n.state = TOUCH_STATE_D;
        n.doIgnore = true;
    }
    vrex_idmap_count_state(p.nt, n.state);
}

int swap_slots(VREX_TOUCH_IDMAP* m, int i, int j) {
    if (i < 0 || i >= VREX_MAX_TOUCH_ELEMS || j < 0 || j >= VREX_MAX_TOUCH_ELEMS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "invalid idx1(%d) or idx2(%d)\n", i, j);
        return -1;
    }
    VREX_TOUCH_ELEM* a = m->touch[i];
    VREX_TOUCH_ELEM* b = m->touch[j];
    m->touch[i] = b;
    m->touch[j] = a;
    // The map entry is moved only if it points at this very slot, so an element with an outdated
    // ID cannot redirect another touch.
    if (valid_id(a->id) && m->idMap[a->id] == i) m->idMap[a->id] = j;
    if (valid_id(b->id) && m->idMap[b->id] == j) m->idMap[b->id] = i;
    return 0;
}

bool reported(const VREX_TOUCH_ELEM* t) {
    return t->state == TOUCH_STATE_A || t->state == TOUCH_STATE_B;
}

bool held(const VREX_TOUCH_ELEM* t) {
    return t->state == TOUCH_STATE_C || t->state == TOUCH_STATE_D || t->state == TOUCH_STATE_D_C;
}

// Reported touches first, then held and pending ones.
int order_map(VREX_TOUCH_IDMAP* m) {
    // Relies on nA and nB matching the states in the map. The first loop fills the leading k slots
    // with reported touches, the second packs the held ones right behind them.
    const int k = m->nA + m->nB;
    int j = k;
    for (int i = 0; i < k; ++i) {
        if (reported(m->touch[i])) continue;
        while (j < VREX_MAX_TOUCH_ELEMS && !reported(m->touch[j])) ++j;
        if (j == VREX_MAX_TOUCH_ELEMS) break;
        if (swap_slots(m, i, j) != 0) return -1;
    }
    int next = k;
    for (int i = k; i < VREX_MAX_TOUCH_ELEMS; ++i) {
        if (!held(m->touch[i])) continue;
        if (i != next && swap_slots(m, next, i) != 0) return -1;
        ++next;
    }
    // From here on nIDs counts reported touches only. Held and pending ones sit past it, so code
    // that needs them has to go by state or idMap, as the loop over the old map in
    // vrex_debounce_process does.
    m->nIDs = k;
    return 0;
}

}  // namespace

int vrex_debounce_create(TOUCH_DEBOUNCE_TYPE* pDeb) {
    if (pDeb == NULL) return -1;
    // rr_set_magic is read before anything here writes it, so the structure must be zeroed or set
    // up beforehand. A frame time already marked by the magic is kept.
    if (pDeb->rr_set_magic != VREX_RR_SET_MAGIC) {
        pDeb->msec_per_frame_Q = VREX_DEFAULT_MSEC_PER_FRAME_Q;
    }
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        const int rc = velocity_estimate_init(&pDeb->velocity[id], velocity_estimate_depth);
        if (rc != 0) {
            // On failure the estimators set up so far are released, so the caller has nothing to
            // undo.
            for (int k = 0; k < id; ++k) velocity_estimate_destroy(&pDeb->velocity[k]);
            return rc;
        }
    }
    return 0;
}

int vrex_debounce_reset(TOUCH_DEBOUNCE_TYPE* pDeb, const vrex_config_type* config,
                        const vrex_config_lcd_type* pLcd) {
    if (pDeb == NULL || config == NULL || pLcd == NULL) return -1;
    const vrex_config_debounce_type& d = config->debounce;
    // Holds only until the next frame: vrex_debounce_preproc recomputes it with the lift
    // hysteresis added.
    pDeb->idHyst_msQ = q_time(d.idPreserveHysteresisUs, false);
    pDeb->strongTouchEnergyThreshold = d.energyThreshold;
    pDeb->fastMovingSpeed = d.fastMovingSpeed;
    // The hold is carried in the int16 water maps: keep it positive there.
    const uint32_t hold = q_time(d.waterUpHysteresisUs, false);
    pDeb->upHystWater_msQ = hold > VREX_WATER_HOLD_MAX_MSQ ? VREX_WATER_HOLD_MAX_MSQ : hold;
    return vrex_EucBipart_reset(&pDeb->eb, d.drummingThresholdUm, pLcd, d.fastFlickFactor,
                                d.trackingDepth, d.trackingDistVolumeFeature);
}

int vrex_debounce_destroy(TOUCH_DEBOUNCE_TYPE* pDeb) {
    if (pDeb == NULL) return 0;
    for (velocity_estimate_type& v : pDeb->velocity) velocity_estimate_destroy(&v);
    // Clearing the structure also wipes rr_set_magic, so a later create falls back to the default
    // frame time.
    memset(pDeb, 0, sizeof(*pDeb));
    return 0;
}

void vrex_debounce_preproc(TOUCH_DEBOUNCE_TYPE* pDeb, const vrex_config_type* config,
                           int chargerNoiseLevel, bool bWaterDetected) {
    if (pDeb == NULL || config == NULL) return;
    const vrex_config_debounce_type& d = config->debounce;
    // Water takes precedence over charger noise: lifts use the short time and new touches the long
    // one.
    if (bWaterDetected) {
        pDeb->upHystSingleTouch_msQ = q_time(d.fingerUpHysteresisShortUs, true);
        pDeb->upHyst_msQ = pDeb->upHystSingleTouch_msQ;
        pDeb->downHyst_msQ = q_time(d.fingerDownHysteresisLongUs, true);
    } else if (chargerNoiseLevel == VREX_CHARGER_NOISE_LEVEL_HIGH ||
               chargerNoiseLevel == VREX_CHARGER_NOISE_LEVEL_ULTRA) {
        pDeb->upHystSingleTouch_msQ = q_time(d.fingerUpHysteresisLongUs, true);
        pDeb->upHyst_msQ = pDeb->upHystSingleTouch_msQ;
        pDeb->downHyst_msQ = q_time(d.fingerDownHysteresisLongUs, true);
    } else if (chargerNoiseLevel == VREX_CHARGER_NOISE_LEVEL_MEDIUM) {
        pDeb->upHystSingleTouch_msQ = q_time(d.fingerUpHysteresisMediumUs, true);
        pDeb->upHyst_msQ = pDeb->upHystSingleTouch_msQ;
        pDeb->downHyst_msQ = q_time(d.fingerDownHysteresisMediumUs, true);
    } else {
        // Only in this branch does a single touch get a lift time of its own, a fixed constant
        // instead of the configured one.
        pDeb->upHystSingleTouch_msQ = VREX_UP_HYST_SINGLE_TOUCH_MSQ;
        pDeb->upHyst_msQ = q_time(d.fingerUpHysteresisShortUs, true);
        pDeb->downHyst_msQ = q_time(d.fingerDownHysteresisShortUs, true);
    }
    // The ID hold is counted from the lift, so it includes the time in state B. With 160 per
    // frame, upHyst 321 and 800 of preservation, the limit is 1121: two lost frames in state B,
    // five in C, release in the eighth.
    pDeb->idHyst_msQ = q_time(d.idPreserveHysteresisUs, false) + pDeb->upHyst_msQ;
}

int vrex_debounce_process(TOUCH_DEBOUNCE_TYPE* deb, const vrex_config_type* config,
                          int chargerNoiseLevel, bool bWaterDetected, bool bPotentialWater,
                          bool bMultiDriveDetected, VREX_TOUCH_IDMAP* newTouch,
                          VREX_TOUCH_IDMAP* oldTouch, int maxTouch, const mlev_t* pML, int level,
                          const vrex_hover_rejection_type* pHovRej,
                          const signal_conditioning_output_type* SC_out) {
    if (deb == NULL || config == NULL || newTouch == NULL || oldTouch == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "call error\n");
        return -1;
    }
    if (newTouch->nIDs < 0 || newTouch->nIDs > VREX_MAX_TOUCH_ELEMS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "call error\n");
        return -1;
    }
    // Must come before the matching, which takes upHyst_msQ as an input.
    vrex_debounce_preproc(deb, config, chargerNoiseLevel, bWaterDetected);
    const uint32_t F = deb->msec_per_frame_Q;
    bool ignorePrev = false;
    const int rc = EucBipart_Hung4(&deb->eb, oldTouch, newTouch, eucDists, &ignorePrev,
                                   deb->velocity, F, deb->upHyst_msQ, bWaterDetected, config);
    if (rc != 0) return rc;
    classifier_score(newTouch, pML, level);

    Pass p{};
    p.deb = deb;
    p.cfg = config;
    p.noise = chargerNoiseLevel;
    p.water = bWaterDetected;
    p.potentialWater = bPotentialWater;
    p.multiDrive = bMultiDriveDetected;
    p.maxTouch = maxTouch;
    p.hov = pHovRej;
    p.sc = SC_out;
    p.nt = newTouch;
    p.ot = oldTouch;
    // Saved now because unpaired raises nIDs as it appends lifted touches. Slots below nNew are
    // touches of this frame.
    const int nNew = newTouch->nIDs;
    p.maxPeak = 0;
    bool anyPeak = false;
    for (int i = 0; i < nNew; ++i) {
        const VREX_TOUCH_ELEM* t = newTouch->touch[i];
        // The first touch is taken whatever its value, so peaks of zero or below still set the
        // reference.
        if (!anyPeak || t->peakVal > p.maxPeak) {
            p.maxPeak = t->peakVal;
            p.pixAtMaxPeak = t->pixelCountAtMax8Lvl;
            anyPeak = true;
        }
    }
    // All elements are cleared, not just the first nNew, because take_held_id and order_map scan
    // the whole map.
    for (VREX_TOUCH_ELEM* t : newTouch->touch) {
        t->state = TOUCH_STATE_NONE;
        t->doIgnore = false;
    }
    newTouch->nA = newTouch->nB = newTouch->nC = newTouch->nD = 0;
    newTouch->eucDist = 0;
    newTouch->nEucDist = 0;
    // The single-touch lift time applies only if neither frame has more than one touch.
    p.U = (newTouch->nIDs > 1 || oldTouch->nIDs > 1) ? deb->upHyst_msQ : deb->upHystSingleTouch_msQ;
    p.touchNum = newTouch->nIDs > oldTouch->nIDs ? newTouch->nIDs : oldTouch->nIDs;

    for (int s = 0; s < VREX_MAX_TOUCH_ELEMS; ++s) {
        const VREX_TOUCH_ELEM* e = oldTouch->touch[s];
        if (!known_state(e->state)) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Touch state error\n");
            return -1;
        }
        if (e->state == TOUCH_STATE_NONE) continue;
        if (!valid_id(e->id)) {
            TOUCH_LOG(TOUCH_LOG_ERR, "call error\n");
            return -1;
        }
        const int n = newTouch->idMap[e->id];
        // A pair needs the map and the element to agree on the ID, and a new touch can be
        // continued only once. An entry of kFreeId means the old touch was lost; anything else
        // ends the call with an error.
        if (n >= 0 && n < nNew && newTouch->touch[n]->id == e->id && !p.seen[n]) {
            p.seen[n] = true;
            paired(p, *e, *newTouch->touch[n], eucDists[n]);
        } else if (n == kFreeId) {
            unpaired(p, s);
        } else {
            TOUCH_LOG(TOUCH_LOG_ERR, "ID Re-assignment?\n");
            return -1;
        }
    }
    const int nd = newTouch->nEucDist;
    // Turns the summed distance into a mean. With no pairs the sum is zero and the division is
    // skipped.
    if (nd > 1) newTouch->eucDist /= static_cast<uint32_t>(nd);

    // Runs after all old touches are settled, so continued touches have first claim on IDs and on
    // the maxTouch limit.
    for (int s = 0; s < nNew; ++s) {
        if (newTouch->touch[s]->id == kFreeId) new_touch(p, s);
    }
    for (int& m : newTouch->idMap) {
        if (m == kReleased) m = kFreeId;
    }
    return order_map(newTouch);
}

int vrex_debounce_process_velocity(TOUCH_DEBOUNCE_TYPE* debounce, VREX_TOUCH_IDMAP* touch) {
    if (debounce == NULL || touch == NULL) return -1;
    const uint32_t F = debounce->msec_per_frame_Q;
    bool fast = false;
    int rc = 0;
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        velocity_estimate_type* v = &debounce->velocity[id];
        const int slot = touch->idMap[id];
        // An ID without a touch gets its estimator reset, so the next touch with that ID does not
        // inherit its motion.
        if (slot < 0 || slot >= VREX_MAX_TOUCH_ELEMS) {
            velocity_estimate_reset(v);
            continue;
        }
        VREX_TOUCH_ELEM* t = touch->touch[slot];
        // A down time of at most one frame means the touch has just landed or just come back from
        // state C, so motion from before the contact is discarded.
        if ((t->state == TOUCH_STATE_D || t->state == TOUCH_STATE_D_C) && t->downTime_msQ <= F) {
            t->changed = true;
            velocity_estimate_reset(v);
        }
        if (t->state == TOUCH_STATE_B || t->state == TOUCH_STATE_C) v->reset_flag = 1;
        velocity_estimate(t->xy.ulxy, v, t->z_feature, &fast, debounce->fastMovingSpeed, t->state);
        rc = velocity_est_commit(v);
        if (rc != 0) break;
    }
    // The old flag has to be saved before it is overwritten. Both are updated even if a commit
    // failed and ended the loop early.
    debounce->eb.bFastMovingPrev = debounce->eb.bFastMoving;
    debounce->eb.bFastMoving = fast;
    return rc;
}

void hover_rejection_report_tuning_data(const VREX_TOUCH_IDMAP* /*touch*/,
                                        const signal_conditioning_output_type* /*SC_out*/,
                                        const vrex_config_type* /*pCfg*/, int /*level*/) {}
