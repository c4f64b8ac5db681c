/*
 * Smooths touch coordinates with a filter whose weight follows recent movement, so that slow
 * touches can be steadied while fast ones are followed closely. The process call walks the touch
 * IDs, decides whether an ID is filtered, skipped or restarted, and rewrites its samples in place
 * through PostProcessing. Point history sits in the process-wide struFit array while the restart
 * flags sit in the filter object, so two objects would share history. Create leaves the filter
 * disabled, and reset has to load the settings before samples are processed. A separate pass
 * estimates touch speed and does not alter coordinates.
 */
#include "algo/vrex_iir.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "osal/mm_memory.h"

namespace {

constexpr float kLagScale = 2.7182817f;
// A new ratio counts for 2/11, about 0.18, and the running value keeps the other 9/11.
constexpr float kNsrWeight = 2.0f / 11.0f;
constexpr unsigned kShortWindowSlow = 2, kShortWindowFast = 4;
constexpr unsigned kLongWindowSlow = 4, kLongWindowFast = 8;
constexpr uint32_t kMaxVelocityGap = 2;  // frame clocks between samples of one estimate
constexpr int kQ4One = 16;

// Bucket lower bounds and the filter level they request; the rest hold 0.0 -> 0.
constexpr float kBucketBound[] = {0.2f, 0.15f, 0.11f, 0.07f, 0.02f};
// Paired by index with kBucketBound, so both arrays must keep the same length and order.
constexpr int kBucketLevel[] = {11, 7, 5, 3, 1};
// Used when the tables are missing or when the value reaches none of the bounds.
constexpr int kNoBucketLevel = 1;

struct STRUCT_PP {
    // Counts points since the last restart and is masked when used as an index, so VREX_IIR_WINDOW
    // has to be a power of two.
    uint16_t win_pointer;
    ComplexShort winBuffer[VREX_IIR_WINDOW];
    // Held in whole units by the adaptive filter, unlike the Q4 state that IIR_Filtering keeps for
    // its caller.
    ComplexInt lastIIROutput;
    uint16_t IIR_latency;
    int32_t sum_xy, sumx, sumy, sum_xx, sum_yy;
    int32_t nData;
    int32_t resetFlag;
};

// Per-ID filter state; one instance per process.
STRUCT_PP struFit[VREX_MAX_TOUCH_IDS];

// The flag makes the next sample of the ID seed a new history instead of being blended with the
// old touch.
void restart(vrex_iir_filter3* iir, int id) {
    iir->iir_output[id].firstTimeFlag = 1;
    iir->groupDelayThreshMultiplierQ4[id] = 0;
}

// Speed-dependent coefficient of the next point of the ID.
float AdaptiveWindow(const vrex_iir_filter3* iir, const STRUCT_PP& st) {
    // Index of the newest point. It is at least 1 after a restart, since PostProcessing returns
    // the first point without coming here.
    const unsigned n = st.win_pointer;
    const unsigned w = iir->fastMovingHistWindow;
    ComplexShort from, to;
    unsigned m;
    // Too few points for a full window yet, so the distance is measured from the first point over
    // the n steps taken so far.
    if (w > n) {
        from = st.winBuffer[0];
        to = st.winBuffer[n & (VREX_IIR_WINDOW - 1)];
        m = n;
    } else {
        // A window of w points spans w - 1 steps: with w = 4 and n = 10, points 7 and 10 are
        // compared and m is 3.
        from = st.winBuffer[(n - (w - 1)) & (VREX_IIR_WINDOW - 1)];
        to = st.winBuffer[n & (VREX_IIR_WINDOW - 1)];
        m = w - 1;
    }
    const float dist =
        myHypot(static_cast<float>(to.x - from.x), static_cast<float>(to.y - from.y));
    // Grows towards 1 with the distance per step. With m = 3, a lag of 1 and a distance of 30,
    // alpha is 30 / (8.15 + 30), about 0.79; a distance of 3 gives about 0.27.
    const float alpha =
        dist / (static_cast<float>(m) * static_cast<float>(iir->lag) * kLagScale + dist);
    // A NaN (no movement with no lag) fails the comparison and takes the floor too.
    return alpha >= VREX_IIR_MIN_ALPHA ? alpha : VREX_IIR_MIN_ALPHA;
}

int32_t blend(int32_t last, int32_t in, float alpha) {
    // The 0.5 turns the truncating cast into rounding for positive values: from 100 towards 110 at
    // 0.25 gives 102.5 + 0.5 = 103.
    const float v = static_cast<float>(last) + alpha * static_cast<float>(in - last) + 0.5f;
    return static_cast<int32_t>(v);
}

ComplexShort AdaptiveIIR_Filtering(STRUCT_PP& st, ComplexShort in, float alpha) {
    st.lastIIROutput.x = blend(st.lastIIROutput.x, in.x, alpha);
    st.lastIIROutput.y = blend(st.lastIIROutput.y, in.y, alpha);
    return ComplexShort{static_cast<int16_t>(st.lastIIROutput.x),
                        static_cast<int16_t>(st.lastIIROutput.y)};
}

// The slot range is checked before it is used as an index, so callers may read the element once
// this returns true.
bool hasSlot(const VREX_TOUCH_IDMAP* touch, int id) {
    const int slot = touch->idMap[id];
    return slot >= 0 && slot < VREX_MAX_TOUCH_ELEMS && touch->touch[slot] != NULL;
}

// Treats a missing sample list or a negative count as empty and caps the rest, so loops over the
// result stay inside the per-ID sample limit.
int sampleCount(const VREX_BEFilters* be, int id) {
    const int n = be->nTouches[id];
    if (n <= 0 || be->ppXY[id] == NULL) return 0;
    return n < VREX_BE_MAX_SAMPLES ? n : VREX_BE_MAX_SAMPLES;
}

// The levels of the bucket table divide by shifts: powers of two exactly, 6,
// 12 and 24 as a multiplication by 1365 and a shift; other levels divide.
int32_t fixedLatencyStep(int32_t last, int32_t in, int n) {
    // Weighted mean (n * last + in) / (n + 1), with last in Q4 and in scaled up to match. For n =
    // 3, last = 160 and in = 14 the sum is 480 + 224 + 2 = 706, and 706 >> 2 = 176, which is 11.0.
    // The 64-bit sum keeps n * last from overflowing.
    const int64_t n64 = n;
    const int64_t sum = n64 * last + int64_t{kQ4One} * in + (n64 + 1) / 2;
    int64_t q = 0;
    switch (n) {
        case 1:
            q = sum >> 1;
            break;
        case 3:
            q = sum >> 2;
            break;
        case 7:
            q = sum >> 3;
            break;
        case 15:
            q = sum >> 4;
            break;
        case 31:
            q = sum >> 5;
            break;
        case 5:
            // 1365 / 8192 is just under 1/6, so the quotient can come out slightly low: a sum of
            // 600 gives 99.
            q = (sum * 1365) >> 13;
            break;
        case 11:
            q = (sum * 1365) >> 14;
            break;
        case 23:
            q = (sum * 1365) >> 15;
            break;
        default:
            // The divisor cannot be zero, because IIR_Filtering handles a latency of zero and
            // below itself.
            q = sum / (n64 + 1);
            break;
    }
    return static_cast<int32_t>(q);
}

// Q4 to whole units, halves away from zero so both signs round alike.
int16_t fromQ4(int32_t v) {
    // 24, which is 1.5, gives 2 and -24 gives -2. Adding the half on the negative side as well
    // would give -1.
    const int32_t r = v >= 0 ? (v + kQ4One / 2) / kQ4One : -((kQ4One / 2 - v) / kQ4One);
    return static_cast<int16_t>(r);
}

}  // namespace

extern "C" {

float myHypot(float x, float y) {
    return sqrtf(x * x + y * y);
}

// The record is cleared without freeing anything, so it must not hold live tables from an earlier
// create. The clearing also makes the failure path work, since destroy then sees either a valid
// table or a null pointer.
int vrex_iir_filter3_create(vrex_iir_filter3* iir, VREX_SCREEN* screen) {
    if (iir == NULL) return -1;
    memset(iir, 0, sizeof(*iir));
    iir->nsrNumBucket = VREX_IIR_NSR_BUCKETS;
    iir->screen = screen;
    iir->nsrBucketNSRValue = static_cast<float*>(MM_MALLOC(VREX_IIR_NSR_BUCKETS * sizeof(float)));
    iir->nsrBucketIIRLevel = static_cast<int*>(MM_MALLOC(VREX_IIR_NSR_BUCKETS * sizeof(int)));
    if (iir->nsrBucketNSRValue == NULL || iir->nsrBucketIIRLevel == NULL) {
        // The caller unwinds the instance; leave nothing behind.
        vrex_iir_filter3_destroy(iir);
        return -1;
    }
    return 0;
}

// The pointers are nulled after freeing, so a second call does nothing and nsrValueBucketing falls
// back to its default level.
void vrex_iir_filter3_destroy(vrex_iir_filter3* iir) {
    if (iir == NULL) return;
    if (iir->nsrBucketNSRValue != NULL) MM_FREE(iir->nsrBucketNSRValue);
    if (iir->nsrBucketIIRLevel != NULL) MM_FREE(iir->nsrBucketIIRLevel);
    iir->nsrBucketNSRValue = NULL;
    iir->nsrBucketIIRLevel = NULL;
}

// Applies the settings and restarts every ID. The settings are already in place when missing
// tables make it return -1.
int vrex_iir_filter3_reset(vrex_iir_filter3* iir,
                           const vrex_config_output_linearity_iir_type* cfg) {
    if (iir == NULL || cfg == NULL) return -1;
    iir->enabled = cfg->enabled;
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        ResetTouchVelocityEstimator(&iir->touchVelEstimator[id]);
        // Drops the old history indirectly: the flag makes PostProcessing clear the struFit entry
        // at the next sample.
        iir->iir_output[id].firstTimeFlag = 1;
        iir->groupDelayThreshMultiplierQ4[id] = cfg->groupDelayMultiplierQ4_short;
    }
    iir->hasTouchVelEstimation = 0;
    iir->groupDelayLong = cfg->groupDelayMultiplierQ4_long;
    iir->groupDelayMedi = cfg->groupDelayMultiplierQ4_medium;
    iir->groupDelayShrt = cfg->groupDelayMultiplierQ4_short;
    iir->initialLatencyValue = cfg->initialLatencyValue;
    iir->pastNSR = 0.0f;
    iir->nsrEwmaFilterWeight = kNsrWeight;
    // A record whose creation failed has no tables to rebuild.
    if (iir->nsrBucketNSRValue == NULL || iir->nsrBucketIIRLevel == NULL) return -1;
    constexpr int kSet = static_cast<int>(sizeof(kBucketBound) / sizeof(kBucketBound[0]));
    for (int b = 0; b < VREX_IIR_NSR_BUCKETS; ++b) {
        iir->nsrBucketNSRValue[b] = b < kSet ? kBucketBound[b] : 0.0f;
        iir->nsrBucketIIRLevel[b] = b < kSet ? kBucketLevel[b] : 0;
    }
    return 0;
}

// Restarts the speed estimate of the ID but leaves its coordinate history alone. Nothing is done
// while the filter is disabled.
int vrex_iir_filter3_reset_id(vrex_iir_filter3* iir, unsigned id) {
    if (iir == NULL || id >= VREX_MAX_TOUCH_IDS) return -1;
    if (!iir->enabled) return 0;
    ResetTouchVelocityEstimator(&iir->touchVelEstimator[id]);
    return 0;
}

int nsrEwmaFiltering(vrex_iir_filter3* iir, float nsr) {
    const float w = iir->nsrEwmaFilterWeight;
    // Starting from 0, a ratio of 0.22 moves the average to 0.04.
    iir->pastNSR = iir->pastNSR * (1.0f - w) + w * nsr;
    return 0;
}

int nsrValueBucketing(const vrex_iir_filter3* iir) {
    if (iir->nsrBucketNSRValue == NULL || iir->nsrBucketIIRLevel == NULL) return kNoBucketLevel;
    const int n =
        iir->nsrNumBucket < VREX_IIR_NSR_BUCKETS ? iir->nsrNumBucket : VREX_IIR_NSR_BUCKETS;
    // The bounds fall from entry to entry, so the first one reached is the highest: 0.12 misses
    // 0.2 and 0.15, reaches 0.11 and gives level 5.
    for (int b = 0; b < n; ++b) {
        if (iir->pastNSR >= iir->nsrBucketNSRValue[b]) return iir->nsrBucketIIRLevel[b];
    }
    return kNoBucketLevel;
}

ComplexShort PostProcessing(vrex_iir_filter3* iir, ComplexShort pointIn, int ID, char newIDFlag,
                            unsigned groupDelayThreshMultiplierQ4,
                            int chargerNoiseRequestedIIRLevel) {
    // The group delay and the noise level are carried for the interface only.
    (void)groupDelayThreshMultiplierQ4;
    (void)chargerNoiseRequestedIIRLevel;
    if (iir == NULL || ID < 0 || ID >= VREX_MAX_TOUCH_IDS) return pointIn;
    STRUCT_PP& st = struFit[ID];
    // The first point of a touch passes through unchanged and seeds both the ring and the filter
    // output, so the filter does not drag it towards an old position.
    if (newIDFlag) {
        st = STRUCT_PP{};
    } else {
        ++st.win_pointer;
    }
    // Stored before AdaptiveWindow runs, which reads the newest point from this slot.
    st.winBuffer[st.win_pointer & (VREX_IIR_WINDOW - 1)] = pointIn;
    if (newIDFlag) {
        st.lastIIROutput = ComplexInt{pointIn.x, pointIn.y};
        st.IIR_latency = static_cast<uint16_t>(iir->initialLatencyValue);
        return pointIn;
    }
    return AdaptiveIIR_Filtering(st, pointIn, AdaptiveWindow(iir, st));
}

// Filters the samples of the active IDs in place. Returns -1 for a null argument and 0 otherwise,
// including when the filter is disabled and the samples stay as they are.
int vrex_iir_filter3_process(vrex_iir_filter3* iir, const VREX_TOUCH_IDMAP* touch,
                             vrex_charger_noise_level_type chargerNoiseLev,
                             float noiseToSignalRatio, VREX_BEFilters* pBEFilt,
                             unsigned short reportRate) {
    (void)chargerNoiseLev;
    if (iir == NULL || touch == NULL || pBEFilt == NULL) return -1;
    if (!iir->enabled) return 0;
    // At a high report rate the points lie closer together in time, so twice as many are used for
    // the window.
    const bool fast = reportRate >= VREX_IIR_FAST_RATE_HZ;
    iir->slowMovingHistWindow = fast ? kLongWindowSlow : kShortWindowSlow;
    iir->fastMovingHistWindow = fast ? kLongWindowFast : kShortWindowFast;
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        // hasSlot comes first; an ID without a touch or with a killed one loses its history.
        if (!hasSlot(touch, id) || pBEFilt->isDroppedStatus[id] == ISDROPPED_STATUS_KILLED) {
            restart(iir, id);
            continue;
        }
        // A dropped touch is merely skipped, so its history is still there when it is reported
        // again.
        if (pBEFilt->isDroppedStatus[id] == ISDROPPED_STATUS_DROPPED) continue;
        const vrex_debounce_state_type state = pBEFilt->state[id];
        // Samples in these states stay unfiltered, and the next filtered sample starts a new
        // history.
        if (state == TOUCH_STATE_C || state == TOUCH_STATE_D) {
            iir->iir_output[id].firstTimeFlag = 1;
            continue;
        }
        // The average is shared by all IDs and advances once for each ID that gets this far.
        nsrEwmaFiltering(iir, noiseToSignalRatio);
        const int level = nsrValueBucketing(iir);
        const int n = sampleCount(pBEFilt, id);
        for (int k = 0; k < n; ++k) {
            CoordType& s = pBEFilt->ppXY[id][k];
            // Coordinates are filtered as 16-bit values.
            const ComplexShort in{static_cast<int16_t>(s.xy.x), static_cast<int16_t>(s.xy.y)};
            const ComplexShort out =
                PostProcessing(iir, in, id, static_cast<char>(iir->iir_output[id].firstTimeFlag),
                               iir->groupDelayThreshMultiplierQ4[id], level);
            // Cleared inside the loop, so just the first sample of a new touch seeds the filter
            // and later ones in the same batch are blended.
            iir->iir_output[id].firstTimeFlag = 0;
            s.xy.x = out.x;
            s.xy.y = out.y;
        }
    }
    return 0;
}

void ResetTouchVelocityEstimator(TouchVelocityEstimator* est) {
    if (est == NULL) return;
    // The update takes a negative lastTouchX to mean no earlier point, so this constant has to
    // stay negative.
    est->lastTouchX = VREX_IIR_NO_POINT;
    est->lastTouchY = VREX_IIR_NO_POINT;
    est->hasVelEstimation = 0;
}

void UpdateTouchVelocityEstimator(TouchVelocityEstimator* est, int x, int y, unsigned t) {
    if (est == NULL) return;
    // A pair of samples more than kMaxVelocityGap clocks apart gives no estimate. The sum is
    // formed in 64 bits so that it cannot wrap near the end of the clock range.
    if (est->lastTouchX >= 0 &&
        static_cast<uint64_t>(t) <= static_cast<uint64_t>(est->lastTouchTime) + kMaxVelocityGap) {
        // Widened first, as the difference and its square can exceed 32 bits.
        const int64_t dx = static_cast<int64_t>(x) - est->lastTouchX;
        const int64_t dy = static_cast<int64_t>(y) - est->lastTouchY;
        uint64_t sq = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
        const uint32_t dt = t - est->lastTouchTime;
        // Two samples on the same clock keep the plain squared distance instead of dividing by
        // zero.
        if (dt != 0) sq /= dt;
        est->hasVelEstimation = 1;
        est->lastEstVelSquare = sq > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sq);
    } else {
        est->hasVelEstimation = 0;
    }
    // Stored even when no estimate was made, so the next sample has a starting point.
    est->lastTouchX = x;
    est->lastTouchY = y;
    est->lastTouchTime = t;
}

int vrex_iir_filter3_touch_velocity_estimate_process(vrex_iir_filter3* iir,
                                                     const VREX_TOUCH_IDMAP* touch,
                                                     const VREX_BEFilters* pBEFilt, unsigned t) {
    if (iir == NULL || touch == NULL || pBEFilt == NULL) return -1;
    bool any = false;
    uint32_t maxSq = 0;
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        // hasSlot has to stay on the left, since the right side follows the slot it has checked.
        if (!hasSlot(touch, id) || touch->touch[touch->idMap[id]]->state == TOUCH_STATE_C) continue;
        const int n = sampleCount(pBEFilt, id);
        if (pBEFilt->ppT[id] == NULL) continue;
        TouchVelocityEstimator& est = iir->touchVelEstimator[id];
        for (int k = 0; k < n; ++k) {
            UpdateTouchVelocityEstimator(&est, pBEFilt->ppXY[id][k].xy.x, pBEFilt->ppXY[id][k].xy.y,
                                         pBEFilt->ppT[id][k]);
            if (est.hasVelEstimation) {
                any = true;
                if (est.lastEstVelSquare > maxSq) maxSq = est.lastEstVelSquare;
            }
        }
    }
    // Without a new estimate the last maximum and its time are kept, so a reader can judge their
    // age from the time.
    if (any) {
        iir->lastMaxEstTouchVelSquare = maxSq;
        iir->lastMaxEstTouchVelTime = t;
        iir->hasTouchVelEstimation = 1;
    }
    return 0;
}

// Filter with a fixed latency, where a new point has the weight 1 / (latency + 1). The caller owns
// the state, which is in Q4: a point at x = 10 with latency 0 stores 160. A null state or negative
// latency returns the point unchanged.
ComplexShort IIR_Filtering(ComplexShort pointIn, ComplexInt* lastIIROutput, int IIR_latency) {
    if (lastIIROutput == NULL || IIR_latency < 0) return pointIn;
    if (IIR_latency == 0) {
        lastIIROutput->x = kQ4One * pointIn.x;
        lastIIROutput->y = kQ4One * pointIn.y;
        return pointIn;
    }
    lastIIROutput->x = fixedLatencyStep(lastIIROutput->x, pointIn.x, IIR_latency);
    lastIIROutput->y = fixedLatencyStep(lastIIROutput->y, pointIn.y, IIR_latency);
    return ComplexShort{fromQ4(lastIIROutput->x), fromQ4(lastIIROutput->y)};
}

}  // extern "C"
