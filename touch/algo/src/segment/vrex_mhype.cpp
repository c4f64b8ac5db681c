// The hypothesis store, its touch ID maps, and the choice of the winning
// hypothesis of a frame. The maps are filled by the centroid step and the
// debounce; their counts, slots and IDs are checked before use.
#include "algo/vrex_mhype.h"

#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <string.h>

#include "algo/vrex_gmm_classifier.h"
#include "algo/vrex_internal.h"
#include "osal/mm_memory.h"

namespace {

constexpr int kRingSize = 8;                     // touch counts of the recent winners
constexpr int kMaxCount = VREX_MAX_TOUCH_ELEMS;  // a map holds at most 20 touches

// Markers and limits of the selection's working values.
constexpr int kNone = -1;  // no hypothesis
// Lies below any score, since no score term is negative, so the first hypotheses ranked take the
// unfilled places. It is also where the search for the longest run starts.
constexpr int kUnranked = -100;
constexpr int32_t kNoMinDiff = INT32_MAX;
constexpr int kNoPrevIdVolDiff = 150;  // volume difference when no previous ID is present
constexpr int kMaxClassifierTerm = 1000000;

// Process-wide history of the winning hypotheses (one instance per process).
vrex_mhype_mlccinfo_type mlccPrevWinner;
// Running average of the winners' noise levels: keepWinner halves the sum of old and new, and the
// first winner after an empty frame sets it outright. noiseTerm and countChoice measure distance
// from it.
int32_t prevNoiseLev = 0;
// Winners kept since the last empty frame. Most scoring and override rules wait until it passes
// their own threshold.
int frameCount = 0;
// A ratio compared by cross-multiplication in splitOverrides. At 1/1 its first rule cannot hold,
// as it would need each lead to exceed the other. With 3/2, leads of 100 for one touch and 80 for
// two pass, since 240 > 200.
int twofingerThresh_num = 1;
int twofingerThresh_den = 1;
int nTot_Cache[kRingSize];
uint32_t nTotCacheIdx = 0;
bool nTot_Cache_init = false;

// vrex_multhype_create also relies on this test, before it clears the record, so the memory of a
// new store must already hold a defined value other than the magic.
bool created(const vrex_mhype_struct* pMH) {
    return pMH != nullptr && pMH->magic == VREX_MHYPE_MAGIC;
}

// A null config keeps the thresholds in place: zero after a create, the earlier ones after a
// reset.
void copyThresholds(vrex_mhype_struct* pMH, const vrex_config_multi_hyp_select_type* config) {
    if (config == nullptr) return;
    pMH->config.noiseLevDiffScoreThre = config->noiseLevDiffScoreThre;
    pMH->config.lowNoiseLevScoreThre = config->lowNoiseLevScoreThre;
}

// The pointer is cleared after the free, so a second call does nothing.
void releaseMaps(vrex_mhype_struct* pMH) {
    if (pMH->idMaps_cache != nullptr) {
        MM_FREE(pMH->idMaps_cache);
        pMH->idMaps_cache = nullptr;
    }
}

}  // namespace

int vrex_multhype_create(vrex_mhype_struct* pMH, const vrex_config_multi_hyp_select_type* config) {
    // A second create would drop the maps the pipeline still points into.
    if (pMH == nullptr || created(pMH)) return -1;
    memset(pMH, 0, sizeof(*pMH));
    pMH->magic = VREX_MHYPE_MAGIC;
    copyThresholds(pMH, config);
    // The selection history is process-wide: it outlives the store, and only
    // an empty frame or a reset restarts it.
    const int r = vrex_touch_idmap_init(pMH->idMaps, VREX_MHYPE_NUM_MAPS, &pMH->idMaps_cache);
    // A failed map setup may already have stored its allocation, so it is released here. Clearing
    // the magic then lets a later create try again.
    if (r != 0) {
        releaseMaps(pMH);
        pMH->magic = 0;
        return r;
    }
    // Hypothesis i starts on map i. The selection goes through this table for its maps and reads
    // mlcc[i] directly.
    for (int i = 0; i < VREX_MHYPE_MAX_HYPOTHESES; ++i)
        pMH->hypothesis[i] = static_cast<uint8_t>(i);
    pMH->prevFrame = VREX_MHYPE_PREV_FRAME_MAP;
    pMH->stylus = VREX_MHYPE_STYLUS_MAP;
    pMH->prevFrameCache = VREX_MHYPE_PREV_FRAME_CACHE_MAP;
    // Every ID of the cached previous frame starts free. A slot of -1 is what touchWithId rejects;
    // a zero would name slot 0.
    VREX_TOUCH_IDMAP* cache = &pMH->idMaps[VREX_MHYPE_PREV_FRAME_CACHE_MAP];
    cache->nIDs = 0;
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) cache->idMap[id] = -1;
    return 0;
}

// With the magic gone, the calls that check it return -1. The winner history is static and stays
// as it is.
int vrex_multhype_destroy(vrex_mhype_struct* pMH) {
    if (pMH == nullptr) return -1;
    pMH->magic = 0;
    releaseMaps(pMH);
    return 0;
}

int vrex_mhype_reset(vrex_mhype_struct* pMH, const vrex_config_multi_hyp_select_type* config) {
    if (!created(pMH)) return -1;
    copyThresholds(pMH, config);
    memset(&mlccPrevWinner, 0, sizeof(mlccPrevWinner));
    prevNoiseLev = 0;
    return vrex_touch_idmap_reset(pMH->idMaps, VREX_MHYPE_NUM_MAPS, pMH->idMaps_cache);
}

// Only the count is cleared; vrex_multhype_add overwrites the old entries. The selection goes by
// nHypothesis, a separate field that this call does not touch.
int vrex_multhype_init(vrex_mhype_struct* pMH) {
    if (!created(pMH)) return -1;
    pMH->n = 0;
    return 0;
}

// Keeps one entry per level, in order of arrival. A repeated level only adds its reason bits:
// reasons 1 and then 4 give 5, while the noise level, run lengths and peak of the first call stay.
int vrex_multhype_add(vrex_mhype_struct* pMH, int level, int nID, int32_t noiseLev, int runlen,
                      int realrunlen, MHYPE_REASONS reason, int32_t lPeakVal) {
    if (!created(pMH)) return -1;
    // A full list drops the new hypothesis and still returns 0, so the caller gets no sign of it.
    if (pMH->n < 0 || pMH->n >= VREX_MHYPE_MAX_HYPOTHESES) return 0;
    for (int h = 0; h < pMH->n; ++h) {
        if (pMH->mlcc[h].level == level) {
            pMH->mlcc[h].reasons = static_cast<MHYPE_REASONS>(pMH->mlcc[h].reasons | reason);
            return 0;
        }
    }
    vrex_mhype_mlccinfo_type* e = &pMH->mlcc[pMH->n];
    e->level = level;
    e->nIDs = nID;
    e->noiseLev = noiseLev;
    e->runlen = runlen;
    e->realrunlen = realrunlen;
    e->reasons = reason;
    e->peakVal = lPeakVal;
    ++pMH->n;
    return 0;
}

// Closes the gap so that the entries stay contiguous and in order: with n = 4, removing 1 moves
// entry 2 to 1 and 3 to 2. Only mlcc moves; the hypothesis table keeps its map indexes, so entries
// after the gap pair with other maps.
int vrex_multhype_remove(vrex_mhype_struct* pMH, int hyp) {
    if (!created(pMH) || hyp < 0 || hyp >= pMH->n || pMH->n > VREX_MHYPE_MAX_HYPOTHESES) return -1;
    for (int h = hyp; h + 1 < pMH->n; ++h) pMH->mlcc[h] = pMH->mlcc[h + 1];
    --pMH->n;
    return 0;
}

int vrex_multhype_frameCount(void) {
    return frameCount;
}

namespace {

// Score terms.
constexpr int kTrackingKept = 20;  // no touch of the map appeared or was carried
constexpr int kTrackingOneChanged = 10;
constexpr int kRunLenBonus = 30;
constexpr int kNoiseBonus = 20;
constexpr int kVolumeBonus = 50;

// Classifier weights and the likelihoods they need.
constexpr int kGateWeight = 4000;
constexpr int kNeuralWeight = 60;
constexpr int kPlainWeight = 50;
// Log-likelihoods: -0.0005 is a probability of about 0.9995 and -0.5 is about 0.61, whereas the
// next two constants are plain probabilities.
constexpr double kGateLogProb = -0.0005;
constexpr double kNeuralLogProb = -0.5;
constexpr double kPlainProb = 0.5;
constexpr double kOverrideProb = 0.8;  // lets a confident lead stand against the count

// How far the best score must lead, and what counts as small or close.
constexpr int kClearLead = 29;
constexpr int kStrongLead = 40;
constexpr int kCloseLead = 14;
constexpr int kSmallArea = 19;
// The test is strict, so the voted count needs at least five of the eight ring entries.
constexpr int kVoteMajority = 4;

constexpr int kLongRun = 5;
constexpr int kVolumeRatio = 5;
constexpr int kCountCostWeight = 20;
constexpr int64_t kNoiseWindow = 7000;
constexpr int32_t kBrightFrame = 6400;

// Two-finger split overrides.
constexpr int kSplitLowLevel = 3;
constexpr int kSplitHighLevel = 8;
constexpr int kSplitRunSlack = 3;
constexpr int kSplitFirstScore = 10;
constexpr int kSplitSecondScore = 9;

constexpr int kRingRunlen = 4;  // a long run elsewhere hints at one touch more
constexpr uint64_t kEudRatio = 3;
constexpr uint32_t kWellTrackedEud = 5;

// Selections since the last empty frame before each rule applies.
constexpr int kNoiseFrames = 1;
constexpr int kMinDiffFrames = 3;
constexpr int kWarmUpFrames = 7;
constexpr int kLateCheckFrames = 10;

// Drop request.
constexpr int kFewPaired = 3;
constexpr float kDropOneFinger = 0.6f;
constexpr float kDropMoreFingers = 0.9f;
constexpr int kMaxDropFingers = VREX_GMM_FINGER_COUNTS;

int64_t absDiff(int64_t a, int64_t b) {
    return a > b ? a - b : b - a;
}

int saturate(int64_t v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

// Compared by order, not equality: a value at or below the marker counts as absent.
bool presentId(int v) {
    return v > VREX_MHYPE_ABSENT;
}

bool liveState(vrex_debounce_state_type s) {
    return s == TOUCH_STATE_A || s == TOUCH_STATE_B || s == TOUCH_STATE_C || s == TOUCH_STATE_D ||
           s == TOUCH_STATE_D_C;
}

bool heldState(vrex_debounce_state_type s) {
    return s == TOUCH_STATE_B || s == TOUCH_STATE_C;
}

bool networkOn(const vrex_config_neural_network_type* n) {
    return n != nullptr && n->NeuralNet_Enable;
}

// The touch carrying `id` in map m; null for a free ID or a slot that does
// not hold that ID.
const VREX_TOUCH_ELEM* touchWithId(const VREX_TOUCH_IDMAP* m, int id) {
    // The id indexes the map directly, so callers must keep it within 0..VREX_MAX_TOUCH_IDS - 1.
    const int s = m->idMap[id];
    if (s < 0 || s >= VREX_MAX_TOUCH_ELEMS) return nullptr;
    const VREX_TOUCH_ELEM* t = m->touch[s];
    return t != nullptr && t->id == id ? t : nullptr;
}

// Divides by 16, rounding to nearest: 100 gives 6 and 104 gives 7. The sum is taken in 64 bits so
// that adding 8 cannot overflow.
int volumeAtL8(const VREX_TOUCH_ELEM* t) {
    return saturate((static_cast<int64_t>(t->volAtMax8Lvl) + 8) >> 4);
}

void markPrevIdsAbsent() {
    for (int i = 0; i < VREX_MAX_TOUCH_IDS; ++i) {
        mlccPrevWinner.volAtL8[i] = VREX_MHYPE_ABSENT;
        mlccPrevWinner.sensorsAtL8[i] = VREX_MHYPE_ABSENT;
        mlccPrevWinner.peakVals[i] = VREX_MHYPE_ABSENT;
    }
}

// Overwrites the oldest entry once the ring is full. The index stays in 0..7.
void pushCount(int c) {
    nTot_Cache[nTotCacheIdx % kRingSize] = c;
    nTotCacheIdx = (nTotCacheIdx + 1) % kRingSize;
}

// One hypothesis as the selection sees it. The pointers refer into the store, so its entries and
// maps must stay in place until the selection ends.
struct Hyp {
    const vrex_mhype_mlccinfo_type* info;
    const VREX_TOUCH_IDMAP* map;
    int nTot;  // nA + nD
    // Largest volume change against the previous winner over the IDs that winner had.
    int maxVolDiff;
    int maxArea;
    int64_t lead;  // peakVal - noiseLev, within int range
};

// Working state of one selection; small enough for the framework stack.
struct Selection {
    int N;
    int fc;  // frameCount before this selection
    Hyp h[VREX_MHYPE_MAX_HYPOTHESES];
    int votes[kMaxCount + 1];
    int target;
    int maxRunlen;
    int nTotLongest;
    int64_t minLeveDiff;
    int maxmaxVolDiff;
    bool noiseFilter;
    // The three best scores in falling order, and in H the hypotheses that earned them; H holds
    // kNone where fewer than three exist.
    int S[3];
    int H[3];
    int H1T, H2T, H3T;
    bool split;
    bool gmmRan;
};

// Sets the target to the most frequent recent touch count. Zeros, which also fill unused ring
// slots, never win, and a tie goes to the smaller count: a ring of 2 2 2 1 1 1 0 0 gives 1. The
// target is 0 when the ring holds zeros only.
void countVote(Selection& s) {
    // The first two selections after an empty frame start from a cleared ring, so counts of an
    // earlier gesture do not vote.
    if (frameCount <= 1 || !nTot_Cache_init) {
        memset(nTot_Cache, 0, sizeof(nTot_Cache));
        nTot_Cache_init = true;
    }
    for (int c : nTot_Cache)
        if (c >= 0 && c <= kMaxCount) ++s.votes[c];
    s.target = 0;
    int most = 0;
    for (int k = 1; k <= kMaxCount; ++k) {
        if (s.votes[k] > most) {
            most = s.votes[k];
            s.target = k;
        }
    }
}

// Gathers the figures that compare hypotheses with each other and with the last winner. It must
// run before score(), whose run-length and volume bonuses need the maxima over all hypotheses.
void compareWithPrevWinner(Selection& s) {
    s.maxRunlen = kUnranked;
    s.nTotLongest = 0;
    s.minLeveDiff = kNoMinDiff;
    s.maxmaxVolDiff = -1;
    for (int i = 0; i < s.N; ++i) {
        Hyp& hy = s.h[i];
        if (hy.info->runlen > s.maxRunlen) {
            s.maxRunlen = hy.info->runlen;
            s.nTotLongest = hy.nTot;
        }
        if (s.fc > kMinDiffFrames) {
            const int64_t d = absDiff(mlccPrevWinner.noiseLev, hy.info->noiseLev);
            if (d < s.minLeveDiff) s.minLeveDiff = d;
        }
        bool anyPrev = false;
        int64_t maxVol = -1;
        hy.maxArea = -1;
        for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
            const int prevVol = mlccPrevWinner.volAtL8[id];
            // Only IDs the last winner had are compared; a touch that is new in this map does not
            // affect the volume difference.
            if (!presentId(prevVol)) continue;
            anyPrev = true;
            const VREX_TOUCH_ELEM* t = touchWithId(hy.map, id);
            int64_t diff = 0;
            bool held = false;
            if (t != nullptr && liveState(t->state)) {
                held = heldState(t->state);
                // A held touch counts its whole previous volume as the difference, any other live
                // touch the change: from 40 to 55 gives 15, but 40 if held. An ID that is gone
                // from the map gives 0.
                diff = held ? absDiff(prevVol, 0) : absDiff(volumeAtL8(t), prevVol);
                if (t->pixelCountAtMax8Lvl > hy.maxArea) hy.maxArea = t->pixelCountAtMax8Lvl;
            }
            if (diff > maxVol) {
                maxVol = diff;
                // Held touches raise their own hypothesis's maximum but not the common one, which
                // score() and goesByCount use as the yardstick.
                if (!held && diff > s.maxmaxVolDiff) s.maxmaxVolDiff = saturate(diff);
            }
        }
        hy.maxVolDiff = anyPrev ? saturate(maxVol) : kNoPrevIdVolDiff;
    }
}

bool noiseFilterFlag(const Selection& s, int32_t lMaxVal) {
    if (s.fc <= 0) return false;
    const vrex_mhype_mlccinfo_type& p = mlccPrevWinner;
    // The last winner had a long run and a peak more than twice its noise level: peak 900 over
    // noise 400 passes, since 500 > 400.
    const bool strongRun =
        p.realrunlen > kLongRun && static_cast<int64_t>(p.peakVal) - p.noiseLev > p.noiseLev;
    const bool brightNearPrev =
        lMaxVal > kBrightFrame && (p.reasons & MHYPE_REASON_CLOSEST_NOISE_LEVEL) != 0;
    return strongRun || brightNearPrev;
}

// A slot is in use while its element holds a debounce state.
int trackingTerm(const VREX_TOUCH_IDMAP* m) {
    int changed = 0;
    for (const VREX_TOUCH_ELEM* t : m->touch)
        if (t != nullptr && t->state != TOUCH_STATE_NONE && t->id >= 0 && t->changed) ++changed;
    if (changed == 0) return kTrackingKept;
    // One changed touch still earns half the bonus, provided the last winner had valid IDs to
    // track from; two or more earn nothing.
    return changed == 1 && mlccPrevWinner.nIDs_valid != 0 ? kTrackingOneChanged : 0;
}

// Up to three equal bonuses: near the running noise average, low in absolute terms, and at the
// smallest distance found by compareWithPrevWinner. Without a history none is given, not even the
// absolute one.
int noiseTerm(const Selection& s, const Hyp& hy, const vrex_mhype_config_type& cfg) {
    if (s.fc <= kNoiseFrames) return 0;
    const int64_t d = absDiff(hy.info->noiseLev, prevNoiseLev);
    // Outside finger-only mode the tolerance follows the frame's peak setting instead of the
    // configured threshold.
    const int64_t T = touch_runtime.touch_mode != FINGER_MODE_ONLY
                          ? 2 * static_cast<int64_t>(touch_runtime.Max_Peak)
                          : cfg.noiseLevDiffScoreThre;
    int term = 0;
    if (d < T) term += kNoiseBonus;
    if (hy.info->noiseLev < cfg.lowNoiseLevScoreThre) term += kNoiseBonus;
    if (s.fc > kMinDiffFrames && d == s.minLeveDiff) term += kNoiseBonus;
    return term;
}

// The classifier's confidence in the map, weighted by which networks vouch
// for it. A log-likelihood that is not a number adds nothing.
int classifierTerm(float P, const vrex_config_neural_network_type* nn,
                   const vrex_config_neural_network_type* nnLgt) {
    // P is a logarithm, so e is the probability that scales the weight. With P = -0.1, e is about
    // 0.905: the neural weight gives 54 and the plain weight 45. With P = -0.6 the neural test
    // fails, but e = 0.549 still earns the plain weight, 27.
    const double e = exp(static_cast<double>(P));
    const float* combined = vrex_Get_NeuralNet_Combined_Log_Probabilities();
    int W = 0;
    if (networkOn(nnLgt) && combined != nullptr && static_cast<double>(*combined) > kGateLogProb)
        W = kGateWeight;
    else if (networkOn(nn) && static_cast<double>(P) > kNeuralLogProb)
        W = kNeuralWeight;
    else if (e > kPlainProb)
        W = kPlainWeight;
    const double v = W * e;
    // Written as a negation because comparisons with NaN are false. NaN must not reach the integer
    // conversion, nor may a value beyond int range, hence the cap.
    if (!(v >= 0.0)) return 0;
    return v > kMaxClassifierTerm ? kMaxClassifierTerm : static_cast<int>(v);
}

// Inserts into the top three. The strict comparison leaves a tie with the earlier hypothesis. A
// score of 50 turns 60, 40, -100 into 60, 50, 40.
void rank(Selection& s, int h, int score) {
    int place = 3;
    while (place > 0 && score > s.S[place - 1]) --place;
    if (place == 3) return;
    // Shifts from the bottom up, so that no entry is overwritten before it has moved.
    for (int k = 2; k > place; --k) {
        s.S[k] = s.S[k - 1];
        s.H[k] = s.H[k - 1];
    }
    s.S[place] = score;
    s.H[place] = h;
}

// The hypothesis of a touch-count class with the largest peak above its
// level; the first keeps a tie.
void pickByLead(const Selection& s, int h, int& best) {
    if (best < 0 || s.h[h].lead > s.h[best].lead) best = h;
}

void score(Selection& s, const vrex_mhype_config_type& cfg,
           const vrex_config_neural_network_type* nn,
           const vrex_config_neural_network_type* nnLgt) {
    for (int k = 0; k < 3; ++k) {
        s.S[k] = kUnranked;
        s.H[k] = kNone;
    }
    s.H1T = s.H2T = s.H3T = kNone;
    for (int i = 0; i < s.N; ++i) {
        const Hyp& hy = s.h[i];
        int sc = trackingTerm(hy.map);
        // Hypotheses that share the longest run all get the bonus.
        if (s.maxRunlen > kLongRun && hy.info->runlen == s.maxRunlen) sc += kRunLenBonus;
        sc += noiseTerm(s, hy, cfg);
        sc += classifierTerm(hy.map->fEstimatedGMMProb, nn, nnLgt);
        // Rewards a long run whose volumes changed by less than a fifth of the largest change
        // seen: with a maximum of 100, the difference must be below 20.
        if (hy.info->runlen > kLongRun && hy.maxVolDiff < s.maxmaxVolDiff / kVolumeRatio)
            sc += kVolumeBonus;
        rank(s, i, sc);
        if (hy.nTot == 1) pickByLead(s, i, s.H1T);
        if (hy.nTot == 2) pickByLead(s, i, s.H2T);
        if (hy.nTot > 2 && hy.info->level > kSplitHighLevel) pickByLead(s, i, s.H3T);
    }
}

// Two fingers merged at a low level but apart at a high one: the two-touch
// hypothesis goes first.
void splitOverrides(Selection& s, bool bLargeNeg, bool bFastMoving) {
    s.split = false;
    // Needs a hypothesis of each count, and the best score must already belong to one of the two;
    // a winner with another count is left alone.
    if (s.H1T < 0 || s.H2T < 0 || (s.H[0] != s.H1T && s.H[0] != s.H2T)) return;
    const Hyp& one = s.h[s.H1T];
    const Hyp& two = s.h[s.H2T];
    const bool a = !bLargeNeg && one.lead > two.lead && one.info->level <= kSplitLowLevel &&
                   two.info->level > kSplitHighLevel && s.H3T < 0 &&
                   twofingerThresh_num * two.lead > twofingerThresh_den * one.lead;
    // Covers a vote stuck at one touch: two touches persist nearly as long and track over three
    // times better. Runs of 4 against 6 pass, since 4 + 3 > 6, and so do distances of 10 against
    // 40. A zero distance for two touches is refused.
    const bool b = !a && !bFastMoving && s.target == 1 &&
                   static_cast<int64_t>(two.info->runlen) + kSplitRunSlack > one.info->runlen &&
                   two.map->eucDist != 0 &&
                   static_cast<uint64_t>(one.map->eucDist) > kEudRatio * two.map->eucDist;
    if (!a && !b) return;
    // The flag makes useCount return false, so the two-touch hypothesis wins this frame whatever
    // the vote says.
    s.split = true;
    s.S[0] = kSplitFirstScore;
    s.H[0] = s.H2T;
    s.S[1] = kSplitSecondScore;
    s.H[1] = s.H1T;
}

// Tells whether the vote may decide. A best score that leads clearly and tracks well keeps the
// decision. Otherwise the vote needs a reason: an earlier split, a large negative signal, or a
// target equal to the last winner's count.
bool useCount(const Selection& s, bool bLargeNeg) {
    if (s.split || s.fc <= kWarmUpFrames) return false;
    const int H1 = s.H[0], H2 = s.H[1], H3 = s.H[2];
    if (H2 >= 0) {
        const bool leads =
            s.S[0] - s.S[1] > kClearLead ||
            (s.S[0] - s.S[2] > kClearLead && H3 >= 0 && s.h[H1].nTot == s.h[H2].nTot);
        const uint64_t e1 = s.h[H1].map->eucDist;
        const uint64_t e2 = s.h[H2].map->eucDist;
        // Up to three times the runner-up's distance is accepted: 9 against 3 passes, 10 does not.
        // When the runner-up has zero, the best may have at most 4.
        const bool tracksWell = e1 <= kEudRatio * e2 || (e2 == 0 && e1 < kWellTrackedEud);
        if (leads && tracksWell) return false;
    }
    return mlccPrevWinner.b2FS || bLargeNeg || s.target == mlccPrevWinner.nTot;
}

// Whether the count-based choice overrides the best score.
bool goesByCount(const Selection& s, bool byCount, bool bLargeNeg) {
    if (!byCount) return false;
    const Hyp& first = s.h[s.H[0]];
    const int H2 = s.H[1];
    // The best score resists the vote only if the classifier ran for this frame and gives its map
    // a probability above 0.8.
    if (s.S[0] - s.S[1] > kStrongLead && H2 >= 0 && !bLargeNeg && s.gmmRan &&
        first.nTot != s.target &&
        exp(static_cast<double>(first.map->fEstimatedGMMProb)) > kOverrideProb)
        return false;
    if (H2 < 0) return true;
    // A second exemption: the blobs of both leaders are small, and the best one's volume change is
    // more than 150 below the largest, although a firm majority votes for another count.
    return !(first.maxArea <= kSmallArea && s.h[H2].maxArea <= kSmallArea &&
             s.votes[s.target] > kVoteMajority && first.nTot != s.target &&
             first.maxVolDiff < s.maxmaxVolDiff - kNoPrevIdVolDiff);
}

// Lower is better. Missing the voted count by one paired touch costs 20, an unpaired touch 1. With
// nA = 2, nD = 1 and two pairs, the cost is 1 for a target of 2 and 21 for a target of 3.
int countCost(const Selection& s, const Hyp& hy) {
    const int64_t nEud = hy.map->nEucDist;
    const int64_t cost =
        absDiff(hy.map->nA, nEud) + hy.map->nD + kCountCostWeight * absDiff(s.target, nEud);
    return saturate(cost);
}

// The hypothesis whose paired touches best match the voted count, or kNone
// when the noise filter leaves no candidate.
int countChoice(const Selection& s, bool filter) {
    int choice = kNone;
    int best = 0;
    for (int i = 0; i < s.N; ++i) {
        const Hyp& hy = s.h[i];
        if (filter && absDiff(hy.info->noiseLev, prevNoiseLev) > kNoiseWindow) continue;
        const int cost = countCost(s, hy);
        // On equal cost, either a smaller tracking distance or a longer run is enough to replace
        // the earlier choice.
        if (choice < 0 || cost < best ||
            (cost == best && (s.h[choice].map->eucDist > hy.map->eucDist ||
                              hy.info->runlen > s.h[choice].info->runlen))) {
            choice = i;
            best = cost;
        }
    }
    return choice;
}

// The frame holds one blob the classifier counts as more fingers than any
// hypothesis yields: better to drop it than report the wrong count.
bool dropTest(const Selection& s, const float* pGMMLikelihood, const mlev_t* pML) {
    if (!s.gmmRan || pGMMLikelihood == nullptr || pML == nullptr || pML->pNClass == nullptr)
        return false;
    // If some hypothesis yields the voted count, there is something right to report and no reason
    // to drop.
    for (int i = 0; i < s.N; ++i)
        if (s.h[i].nTot == s.target) return false;
    const int l = pML->maxVal_8_lev;
    if (l >= pML->nLevs || pML->pNClass[l] != 1) return false;
    // Likelihoods are indexed by finger count minus one: a target of 3 reads entry 2 and needs
    // more than 0.9. A target of 0 never asks for a drop.
    if (s.target == 1) return pGMMLikelihood[0] > kDropOneFinger;
    if (s.target >= 2 && s.target <= kMaxDropFingers)
        return pGMMLikelihood[s.target - 1] > kDropMoreFingers;
    return false;
}

// Records the winner for the next frame: the count ring, the noise average and the previous
// winner. The scoring reads all of these, so this must come last in a selection.
void keepWinner(const Selection& s, const vrex_mhype_struct* pMH, int w) {
    const Hyp& win = s.h[w];
    const VREX_TOUCH_IDMAP* m = win.map;
    const int c = win.nTot;
    // Read before the record is overwritten below, as the last line needs the old value.
    const bool prevSplit = mlccPrevWinner.b2FS;
    if (s.fc > kWarmUpFrames && win.info->level == 0 && win.info->runlen == 1 &&
        s.nTotLongest > c && s.maxRunlen > kRingRunlen && (s.N == 2 || s.N == 3)) {
        pushCount(c + 1);
    } else {
        pushCount(c);
        // During warm-up a count above the vote is entered twice, so the vote follows an added
        // finger sooner.
        if (s.fc <= kWarmUpFrames && c > s.target) pushCount(c);
    }
    const int64_t all = static_cast<int64_t>(m->nA) + m->nB + m->nD;
    if (s.N == 1 && all == 0) {
        frameCount = 0;
        // Clears only the fields ahead of volAtL8. The per-ID arrays take the absent marker
        // instead of zero, so the next frame finds no previous ID.
        memset(&mlccPrevWinner, 0, offsetof(vrex_mhype_mlccinfo_type, volAtL8));
        markPrevIdsAbsent();
    } else {
        // Held in 64 bits so that the sum with the old average cannot overflow. An average of 400
        // and a new level of 600 give 500.
        const int64_t lev = pMH->mlcc[w].noiseLev;
        prevNoiseLev = frameCount == 0 ? static_cast<int32_t>(lev)
                                       : static_cast<int32_t>((prevNoiseLev + lev) >> 1);
        mlccPrevWinner = pMH->mlcc[w];
        for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
            const VREX_TOUCH_ELEM* t = touchWithId(m, id);
            mlccPrevWinner.volAtL8[id] = t != nullptr ? volumeAtL8(t) : VREX_MHYPE_ABSENT;
            mlccPrevWinner.sensorsAtL8[id] =
                t != nullptr ? t->pixelCountAtMax8Lvl : VREX_MHYPE_ABSENT;
            mlccPrevWinner.peakVals[id] = t != nullptr ? t->peakVal : VREX_MHYPE_ABSENT;
        }
        if (frameCount < INT_MAX) ++frameCount;
    }
    // A split stays remembered for as long as the winners hold exactly two touches, which lets
    // useCount go on trusting the vote.
    mlccPrevWinner.b2FS = s.split || (prevSplit && all == 2);
}

}  // namespace

int vrex_multhype_select(vrex_mhype_struct* pMH, int* pSelectedHyp, int32_t lMaxVal,
                         const float* pGMMLikelihood, const mlev_t* pML, bool bLargeNeg,
                         bool bFastMoving, const vrex_config_neural_network_type* nnConfig,
                         const vrex_config_neural_network_type* nnConfig_lgt) {
    if (!created(pMH) || pSelectedHyp == nullptr) return -1;
    if (pMH->nHypothesis < 1) {
        *pSelectedHyp = -1;
        return -1;
    }
    // Zero-initialised because countVote only increments the votes.
    Selection s{};
    s.N =
        pMH->nHypothesis > VREX_MHYPE_MAX_HYPOTHESES ? VREX_MHYPE_MAX_HYPOTHESES : pMH->nHypothesis;
    s.fc = frameCount;
    // A map index outside the set means the store was corrupted.
    for (int i = 0; i < s.N; ++i) {
        if (pMH->hypothesis[i] >= VREX_MHYPE_NUM_MAPS) {
            *pSelectedHyp = -1;
            return -1;
        }
    }
    for (int i = 0; i < s.N; ++i) {
        Hyp& hy = s.h[i];
        hy.info = &pMH->mlcc[i];
        hy.map = &pMH->idMaps[pMH->hypothesis[i]];
        hy.nTot = saturate(static_cast<int64_t>(hy.map->nA) + hy.map->nD);
        hy.lead = saturate(static_cast<int64_t>(hy.info->peakVal) - hy.info->noiseLev);
        // Stored in the entry as well, because keepWinner copies that entry and useCount compares
        // its count in the next frame.
        pMH->mlcc[i].nTot = hy.nTot;
    }
    countVote(s);
    s.gmmRan = vrex_gmm_procStatus();
    compareWithPrevWinner(s);
    s.noiseFilter = noiseFilterFlag(s, lMaxVal);
    score(s, pMH->config, nnConfig, nnConfig_lgt);
    splitOverrides(s, bLargeNeg, bFastMoving);

    const int H1 = s.H[0] >= 0 ? s.H[0] : 0;
    const Hyp& first = s.h[H1];
    int w = H1;
    bool lateCheck = true;
    bool drop = false;
    if (goesByCount(s, useCount(s, bLargeNeg), bLargeNeg)) {
        int choice = countChoice(s, s.noiseFilter);
        // The noise filter rejected the only hypothesis; it wins anyway, and no drop is
        // considered.
        if (choice < 0 && s.N == 1) {
            w = 0;
            lateCheck = false;
        } else {
            // When the filter rejects all of several hypotheses, the search is repeated without it
            // and then finds one.
            if (choice < 0) choice = countChoice(s, false);
            const Hyp& ch = s.h[choice];
            // A choice with no paired touches has a distance of zero for want of data, not for
            // good tracking, so the best score takes over.
            if (ch.map->eucDist == 0 && ch.map->nEucDist == 0 && first.map->eucDist != 0)
                choice = H1;
            w = choice;
            // The vote's own choice misses the target and the scores are close: a drop is weighed
            // here, and the later check is skipped.
            if (s.h[choice].nTot != s.target && s.S[0] - s.S[1] <= kCloseLead && s.N > 3) {
                drop = dropTest(s, pGMMLikelihood, pML);
                lateCheck = false;
            }
        }
    }
    // Also covers frames won by score: after warm-up, a winner with few pairs and the wrong count
    // may still lead to a drop.
    if (lateCheck && s.fc > kLateCheckFrames && s.h[w].map->nEucDist <= kFewPaired &&
        s.h[w].nTot != s.target && s.N > 2)
        drop = dropTest(s, pGMMLikelihood, pML);
    // Runs on a drop request too, so the dropped frame still enters the history, and the caller
    // gets the chosen index along with the request.
    keepWinner(s, pMH, w);
    *pSelectedHyp = w;
    return drop ? VREX_MHYPE_DROP_REQUEST : 0;
}

// The last winner's own level, not the running average used in scoring.
int32_t vrex_multhype_noiseLev(void) {
    return mlccPrevWinner.noiseLev;
}

void vrex_multhype_getnumden(int* num, int* den) {
    if (num != nullptr) *num = twofingerThresh_num;
    if (den != nullptr) *den = twofingerThresh_den;
}

void vrex_multhype_putnumden(int num, int den) {
    twofingerThresh_num = num;
    twofingerThresh_den = den;
}

bool checkOverlappingBlobs(const mlev_t* pML, const VREX_TOUCH_ELEM* touch, int hyp) {
    (void)pML;
    (void)touch;
    (void)hyp;
    return false;
}
