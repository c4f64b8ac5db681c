// Threshold optimiser: frame thresholds, the adaptive peak threshold, the
// top-down run scan over the labelled levels that proposes segmentation
// hypotheses, thin-stylus candidates and the valid blobs of each hypothesis.
#include "algo/vrex_optthresh.h"

#include <limits.h>
#include <string.h>

#include <algorithm>

#include "algo/vrex_charger_noise.h"
#include "algo/vrex_internal.h"
#include "common/touch_log.h"

namespace {

// Process-wide settings of the optimiser.
bool bUse8DirCC = false;
// Held in whole counts, not in the x16 scale of the thresholds; vrex_optThresh_adjustThresholds
// multiplies it by 16, so 50 counts raise a peak threshold by 800.
int threshFastMovingAddition = 50;  // counts added to the peak thresholds under fast motion
uint32_t timeoutCounter = 0;        // frames counted for the adaptive threshold

// Thresholds and signal values carry four fractional bits: 100 counts are stored as 1600.
constexpr int64_t kQ4 = 16;
constexpr int kOptThreshWeighing = 15;
constexpr int kMaxRunCount = 50;          // blob counts a run follows
// One less than kMaxRunCount, so a run of exactly 50 blobs is still followed downwards but gets no
// entry in runlengths, first and last and cannot become the longest run.
constexpr int kMaxRecordedCount = 49;     // blob counts whose runs are recorded
constexpr int kShortRun = 4;              // a merged run this short is carried on
// 18 pixels still pass (16 x 18 = 288), 19 do not (304).
constexpr int64_t kNarrowBlobArea = 299;  // 16 x pixel count of a narrow blob at most
// 16 x 16, because the cell area it is divided by is the product of two pitches that are each
// scaled by 16.
constexpr int64_t kAreaRejectionScale = 256;
constexpr int64_t kFatFingerArea = 38600;
constexpr int32_t kNoPeak = INT32_MAX;  // smallest peak of a level without blobs
constexpr int kDoublePeakDistance = 2;
// A blob this many lines wide or high is a fat finger.
constexpr int kFatFingerLines = 4;
constexpr int kCountSentinel = -100;  // nvec[-1]: below every blob count
constexpr int kWaterRunLength =
    2;  // run lengths given the water hypothesis  // city-block distance of peaks of one finger

int32_t clampToInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// trunc(f) in range; NaN reads as 0.
int32_t truncToInt32(float f) {
    if (!(f == f)) return 0;
    // The bound is the largest float below 2^31. Converting a float outside the int32 range is
    // undefined in C++, so both ends are clamped before the cast.
    if (f >= 2147483520.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

int32_t q4(int64_t counts) {
    return clampToInt32(counts * kQ4);
}

bool gloveMode() {
    return touch_runtime.touch_mode == GLOVE_MODE ||
           touch_runtime.touch_mode == POSSIBLE_GLOVE_MODE;
}

int64_t absDiff(int64_t a, int64_t b) {
    return a > b ? a - b : b - a;
}

// Per-blob arrays hold halfsize entries for each level, one level after the other. k is the
// zero-based blob index, whereas the labels in the maps start at 1 and keep 0 for background.
size_t classIndex(const mlev_t* pML, int l, int k) {
    return static_cast<size_t>(l) * static_cast<size_t>(pML->halfsize) + static_cast<size_t>(k);
}

// A level without blobs yields INT32_MAX, which passes any "peak above threshold" test, so empty
// levels can continue a run of count 0.
int32_t minPeak(const mlev_t* pML, int l) {
    int32_t m = kNoPeak;
    for (int k = 0; k < pML->pNClass[l]; ++k) {
        const int32_t p = pML->peakVals[classIndex(pML, l, k)];
        if (p < m) m = p;
    }
    return m;
}

bool mlevReady(const mlev_t* pML) {
    return pML != NULL && pML->initialized_flag == MLEV_INITIALIZED_FLAG;
}

// A level below the noise level holding the same blobs: each of its blobs
// contains exactly one blob of level S.
bool cleanLevel(const OptThresh_Struct* pOT, const mlev_t* pML, int l, int S) {
    if (pOT->nvec[l] != pOT->nvec[S]) return false;
    // The linkage table is L by L; this entry describes how blobs of level l connect to blobs of
    // level S. labelFrame must have built the links through S in the same frame, or the test reads
    // old ones.
    const mlev_linkage_type* link = &pML->pLinkage[l * pML->L + S];
    for (int k = 0; k < pOT->nvec[l]; ++k)
        if (k >= MLEV_MAX_LINKED_BLOBS || link->nLinkages[k] != 1) return false;
    return true;
}

// Remembers that an addition was refused, so the scan can finish its bookkeeping and report the
// failure once at the end.
struct RunAdder {
    vrex_mhype_struct* pMH;
    bool failed;
    void add(int level, int count, int32_t noiseLev, int runlen, int realrunlen,
             MHYPE_REASONS reason, int32_t peakVal) {
        if (vrex_multhype_add(pMH, level, count, noiseLev, runlen, realrunlen, reason, peakVal) !=
            0)
            failed = true;
    }
};

// The run scan; *lowest receives what the scan returns. -1 when the
// hypothesis store refused an addition, else 0.
int runScan(OptThresh_Struct* pOT, mlev_t* pML, vrex_mhype_struct* pMH, int32_t* lowest) {
    // Walks from the highest threshold to the floor F and splits the levels into runs with a
    // constant blob count whose peaks all exceed the threshold the run began at. Where a run ends,
    // the way the count changes below it decides whether, and with which reason, it is proposed.
    // The longest run and the level nearest to the previous noise level are proposed last.
    const int L = pML->L;
    const int S = pML->maxVal_8_lev;
    const int32_t* tvec = pOT->tvec;
    int* nvec = pOT->nvec;
    for (int l = 0; l < L; ++l) nvec[l] = pML->pNClass[l];

    // Falls back to S when no lower level is clean, so the floor is then never below the noise
    // level.
    int lowestClean = S;
    for (int l = 0; l < S; ++l) {
        if (cleanLevel(pOT, pML, l, S)) {
            lowestClean = l;
            break;
        }
    }
    // Thresholds rise with the level index, so the first hit is the lowest usable level. If none
    // reaches minV, only the top level remains in the scan.
    int firstMin = L - 1;
    for (int l = 0; l < L; ++l) {
        if (tvec[l] >= pOT->minV) {
            firstMin = l;
            break;
        }
    }
    // Both limits must hold, so the higher level wins. With a clean level 2 and minV first reached
    // at level 4, the scan stops at level 4.
    const int F = lowestClean > firstMin ? lowestClean : firstMin;

    // -1 in first and last marks a blob count that no run of this frame had; 0 could be mistaken
    // for a threshold.
    for (int i = 0; i < OPTTHRESH_MAX_COUNT; ++i) {
        pOT->runlengths[i] = 0;
        pOT->first[i] = -1;
        pOT->last[i] = -1;
    }
    pOT->ntvec = 0;
    pOT->maxrun = 0;
    pOT->realmaxrun = 0;
    pOT->maxrunid = -1;
    int longestLevel = -1;

    // Closest level to the previous winner's noise level.
    const int32_t prevNoise = vrex_multhype_noiseLev();
    int64_t trDist = 0;
    int trCount = -1;
    int trLevel = L - 1;
    int trRun = 1;
    const int topCount = nvec[L - 1] < kMaxRunCount ? nvec[L - 1] : kMaxRunCount;
    // Without a positive noise level from an earlier winner, trCount stays -1 and the
    // closest-level proposal at the end is skipped.
    if (prevNoise > 0) {
        trDist = absDiff(tvec[L - 1], prevNoise);
        trCount = topCount;
    }

    RunAdder adder = {pMH, false};
    int top = L - 1;
    int c = topCount;
    // P is the threshold at the start of the run. r counts its levels including those carried over
    // from a merged run above, while q counts only its own.
    int32_t P = tvec[L - 1];
    int r = 1;
    int q = 1;
    bool firstRun = true;
    int lastB = -1;
    int lastR = 0;
    int lastC = 0;
    for (;;) {
        int b = top;
        int endLevel = -1;
        for (int l = top - 1; l >= F; --l) {
            // The weakest blob has to rise above the threshold at the run's start, so that every
            // blob seen lower down would also have been visible at the top of the run. Equality
            // ends the run.
            const bool cont = nvec[l] == c && nvec[l] <= kMaxRunCount && minPeak(pML, l) > P;
            if (cont) {
                ++r;
                ++q;
            }
            if (prevNoise > 0) {
                const int64_t d = absDiff(tvec[l], prevNoise);
                // Strict comparison: of two equally distant levels the higher one, visited first,
                // is kept. The level that breaks a run is measured here too, with run length 1,
                // since the next run starts at it and its inner loop begins one level lower.
                if (d < trDist) {
                    trDist = d;
                    trCount = nvec[l];
                    trLevel = l;
                    trRun = cont ? q : 1;
                }
            }
            if (!cont) {
                endLevel = l;
                break;
            }
            b = l;
        }

        int carry = 0;
        if (c <= kMaxRecordedCount) {
            if (r > pOT->runlengths[c]) pOT->runlengths[c] = r;
            const int32_t peakB = minPeak(pML, b);
            // A first run that consists of the top level alone reports the top threshold instead
            // of a measured peak.
            const int32_t peakVal = firstRun && b == L - 1 ? tvec[L - 1] : peakB;
            // The run reached the floor without a break. A single level at the floor shows no
            // stability, hence q > 1.
            if (b == F && q > 1) {
                adder.add(F, c, tvec[F], r, q, MHYPE_REASON_FLOOR, peakVal);
            } else if (endLevel >= 0 && nvec[endLevel] < c) {
                // Blobs merge below the run: propose it unless the lower
                // level covers fewer pixels.
                int64_t Ab = 0;
                int64_t Al = 0;
                int64_t Amax = 0;
                // Sums the area of the blobs at the bottom of the run and, below, of those at the
                // level where they merged. Merging blobs should not lose area, so Ab > Al means
                // that blobs vanished rather than joined, and the run is not proposed.
                for (int k = 0; k < c && k < pML->pNClass[b]; ++k)
                    Ab += pML->mm2Area[classIndex(pML, b, k)];
                for (int k = 0; k < nvec[endLevel]; ++k) {
                    const int64_t a = pML->mm2Area[classIndex(pML, endLevel, k)];
                    Al += a;
                    if (a > Amax) Amax = a;
                }
                if (Ab <= Al) {
                    adder.add(b, c, tvec[b], r, q, MHYPE_REASON_MERGE_BELOW, peakVal);
                    // A short run continues into the merged one. With blob counts 3, 3, 2, 2 from
                    // the top down, the first run has r = 2; the next starts at r = 3 and ends at
                    // r = 4 with q = 2, provided the peaks stay above the original P.
                    if (r <= kShortRun) carry = r;
                    // The exception to carrying: the largest merged blob is narrow and the peaks
                    // stand well clear of the threshold. With adj = 1600 and minV = 800 the right
                    // side is 5 x 2400 = 12000, so the weakest peak must exceed tvec[b] by more
                    // than 4000.
                    const int64_t adj = pOT->peakThresh_adj;
                    if (kQ4 * Amax <= kNarrowBlobArea && peakB > adj &&
                        3 * (static_cast<int64_t>(peakB) - tvec[b]) > 5 * (2 * adj - pOT->minV))
                        carry = 0;  // a strong, narrow blob stands on its own
                }
            } else if (endLevel >= 0 && nvec[endLevel] == c) {
                // The count is unchanged, so the run was ended by a peak no higher than the
                // threshold at its start.
                adder.add(b, c, tvec[b], r, q, MHYPE_REASON_PEAK_BELOW_TOP, peakVal);
            } else if (endLevel >= 0 && nvec[endLevel] > c &&
                       pOT->peakThresh_adj > tvec[endLevel]) {
                // More blobs appear below. The run is proposed only if that lower level lies under
                // the adjusted peak threshold, where additional weak blobs are expected to be
                // noise.
                adder.add(b, c, tvec[b], r, q, MHYPE_REASON_SPLIT_BELOW, peakVal);
            }
            // Strict comparison keeps the run at the higher thresholds when two have the same
            // length.
            if (r > pOT->maxrun) {
                pOT->maxrun = r;
                pOT->maxrunid = c;
                pOT->realmaxrun = q;
                longestLevel = b;
            }
            pOT->first[c] = P;
            pOT->last[c] = tvec[b];
        }
        lastB = b;
        lastR = r;
        lastC = c;
        firstRun = false;
        // Ends once the floor or level 0 belongs to a run; otherwise the level that broke this run
        // becomes the top of the next.
        if (b <= 0 || b - 1 < F) break;
        top = b - 1;
        c = nvec[top];
        r = carry + 1;
        q = 1;
        // After a carry the old P stays in force, so the extended run is still measured against
        // the threshold where it originally began.
        if (carry == 0) P = tvec[top];
    }

    // No run had a recordable blob count. One run over all levels is still accepted and keeps its
    // count; anything else leaves ntvec at 0, which tells the callers that there is no result.
    if (pOT->maxrunid == -1) {
        if (lastB == 0 && lastR == L) {
            pOT->maxrunid = lastC;
        } else {
            pOT->ntvec = 0;
            *lowest = pOT->minV;
            return adder.failed ? -1 : 0;
        }
    }
    // A non-zero ntvec marks the scan as successful; the stylus search and the final blob count in
    // vrex_optThresh_ml_process both depend on it.
    pOT->ntvec = L;
    pOT->selectedLevel = 0;
    if (!adder.failed) {
        if (longestLevel >= 0) {
            const int lev = longestLevel > F ? longestLevel : F;
            // Runs are contiguous, carried levels included, so the top level follows from the
            // bottom one: bottom 3 with length 5 gives level 7.
            int pk = longestLevel + pOT->maxrun - 1;
            if (pk > L - 1) pk = L - 1;
            adder.add(lev, pOT->maxrunid, tvec[lev], pOT->maxrun, pOT->realmaxrun,
                      MHYPE_REASON_LONGEST_RUN, tvec[pk]);
        }
        if (prevNoise > 0 && trCount >= 0) {
            // The level closest to the old noise level is raised to the floor if needed, while the
            // peak value still comes from the top of the run it was found in.
            const int lev = trLevel > F ? trLevel : F;
            int pk = trLevel + trRun - 1;
            if (pk > L - 1) pk = L - 1;
            adder.add(lev, trCount, tvec[lev], trRun, trRun, MHYPE_REASON_CLOSEST_NOISE_LEVEL,
                      tvec[pk]);
        }
    }
    memcpy(pOT->last_aboveMinThresh, pOT->last, sizeof(pOT->last));
    *lowest = tvec[0];
    return adder.failed ? -1 : 0;
}

// Flags the valid blobs of a level; returns their count.
int markValidBlobs(const OptThresh_Struct* pOT, mlev_t* pML, int lev) {
    int n = 0;
    // The returned count covers every blob that passes, including ones flagged before, so two
    // hypotheses on the same level get the same number. Both limits are strict: a peak equal to
    // the threshold is not valid.
    for (int k = 0; k < pML->pNClass[lev]; ++k) {
        const size_t c = classIndex(pML, lev, k);
        if (pML->peakVals[c] > pOT->peakThresh_plate_adj && pML->M_00[c] > pOT->energyThresh_adj) {
            pML->status[c] |= MLEV_STATUS_VALID;
            ++n;
        }
    }
    return n;
}

// Labelling, classifier and features of the frame.
int labelFrame(OptThresh_Struct* pOT, const int32_t* lPing, int32_t maxVal, mlev_t* pML,
               gmm_internal_obj_t* gmmIntObj, int chargerNoiseLevel, int32_t noiseThresh,
               bool bWaterDetected, const vrex_config_type* config) {
    // Clears the counts first, so that a labelling failure cannot leave blobs of the previous
    // frame behind.
    if (mlevReady(pML)) memset(pML->pNClass, 0, static_cast<size_t>(pML->nLevs) * sizeof(int));
    pOT->ntvec = 0;
    int ret =
        bUse8DirCC
            ? vrex_mlev8(lPing, pOT->minV, maxVal, noiseThresh, pOT->tvec, pOT->pucClassMap, pML)
            : vrex_mlev(lPing, pOT->minV, maxVal, noiseThresh, pOT->tvec, pOT->pucClassMap, pML);
    if (ret != 0) return ret;
    // Water skips the classifier and the remap of the levels, and also the linkage below, because
    // the water path takes one level directly and does no run scan. Any charger noise skips just
    // the classifier.
    if (!bWaterDetected) {
        if (chargerNoiseLevel == VREX_CHARGER_NOISE_LEVEL_CLEAN)
            vrex_gmm_process(pML, gmmIntObj, lPing, pOT->tvec, maxVal, false, &config->neural,
                             &config->neural_lgt);
        ret = vrex_mlev_remap_sophisticated_levels(lPing, pML);
        if (ret != 0) return ret;
    }
    // The noise level needs its features whatever the signal conditions, since hypotheses are
    // compared against it.
    ret = vrex_mlev_remap_sophisticated(pML->maxVal_8_lev, lPing, 0, pML);
    // The frame reads only links with the noise level: the clean-level test,
    // the areas at the noise level and the classifier's daughters.
    if (ret == 0 && !bWaterDetected) ret = vrex_mlev_build_linkage_through(pML, pML->maxVal_8_lev);
    return ret;
}

}  // namespace

int vrex_optThresh_ml_create(OptThresh_Struct* pOT, uint8_t* c, int width, int height,
                             const vrex_config_lcd_type* lcd,
                             const vrex_config_neural_network_type* neural) {
    (void)neural;
    if (pOT == NULL) return -1;
    // Shifted by one so that nvec[-1] is a legal element. The pointer refers into the struct
    // itself, so a byte copy of the struct would still point at the original's array.
    pOT->nvec = &pOT->_nvec[1];
    pOT->_nvec[0] = kCountSentinel;
    pOT->pucClassMap = c;
    pOT->width = width;
    pOT->height = height;
    pOT->sensorPitchX_mmQ4 = 0;
    pOT->sensorPitchY_mmQ4 = 0;
    // Line pitch in 1/16 mm, rounded: 1000 pixels of 80 um over 20 lines are 4 mm, stored as 64.
    // Without line counts the pitch stays 0, and vrex_optThresh_ml_reset then leaves area
    // rejection off.
    if (lcd != NULL && lcd->numTxLine > 0)
        pOT->sensorPitchX_mmQ4 =
            truncToInt32(16.0f * static_cast<float>(lcd->numTxPixel) * lcd->pixelPitchTxUm /
                             static_cast<float>(lcd->numTxLine) / 1000.0f +
                         0.5f);
    if (lcd != NULL && lcd->numRxLine > 0)
        pOT->sensorPitchY_mmQ4 =
            truncToInt32(16.0f * static_cast<float>(lcd->numRxPixel) * lcd->pixelPitchRxUm /
                             static_cast<float>(lcd->numRxLine) / 1000.0f +
                         0.5f);
    return 0;
}

int vrex_optThresh_ml_destroy(OptThresh_Struct* pOT,
                              const vrex_config_neural_network_type* neural) {
    (void)neural;
    if (pOT == NULL) return -1;
    // Also clears the nvec pointer, so vrex_optThresh_ml_create has to run again before further
    // use. The class map belongs to the caller and is not freed.
    memset(pOT, 0, sizeof(*pOT));
    return 0;
}

int vrex_optThresh_ml_reset(OptThresh_Struct* pOT,
                            const vrex_config_touch_detection_type* touchDetection,
                            const vrex_config_area_rejection_type* areaRejection) {
    // Needs the pitches computed by vrex_optThresh_ml_create, and must itself run before
    // vrex_optThresh_adjustThresholds, which starts from the stylus and water values stored here.
    if (pOT == NULL || touchDetection == NULL) return -1;
    pOT->optThreshWeighing = kOptThreshWeighing;
    pOT->minV = q4(touchDetection->noiseFloorThreshold);
    pOT->stylusEnabled = touchDetection->thinStylusEnabled;
    pOT->peakThresh_1mmStylus = q4(touchDetection->thinStylusDetectionThreshold);
    pOT->energhThresh_1mmStylus = touchDetection->stylusMinEnergy;
    pOT->peakThresh_1mmStylus_detection_level = q4(touchDetection->noiseFloorThreshold);
    pOT->energyThresh_water = touchDetection->wetFingerMinEnergy;
    pOT->peakThresh_water = q4(touchDetection->wetFingerDetectionThreshold);
    const int64_t cell =
        static_cast<int64_t>(pOT->sensorPitchX_mmQ4) * static_cast<int64_t>(pOT->sensorPitchY_mmQ4);
    pOT->areaFFRejectionThresh = 0;
    if (areaRejection != NULL && areaRejection->enabled && areaRejection->thresholdMmsq != 0 &&
        cell > 0) {
        // Converts square millimetres to sensor cells. With both pitches at 64 the cell is 4096,
        // so 100 mm2 give 25600 / 4096 = 6. The minimum of 1 keeps small limits apart from 0,
        // which means no rejection.
        const int64_t t = kAreaRejectionScale * areaRejection->thresholdMmsq / cell;
        pOT->areaFFRejectionThresh = clampToInt32(t > 1 ? t : 1);
        pOT->fatFingerThresh = clampToInt32(kFatFingerArea / cell);
    }
    return 0;
}

int vrex_optThresh_adjustThresholds(OptThresh_Struct* pOT, int32_t maxVal, bool bFastMoving,
                                    bool bWaterDetected, const vrex_config_type* config) {
    (void)maxVal;
    if (pOT == NULL || config == NULL) return -1;
    const vrex_config_touch_detection_type& td = config->touchDetection;
    float factor = 1.0f;
    const int category = touch_runtime.Noise_Category;
    if (category == VREX_CHARGER_NOISE_LEVEL_HIGH || category == VREX_CHARGER_NOISE_LEVEL_ULTRA)
        factor = config->noiseRobustness.highThreshAdjFactor;
    else if (category == VREX_CHARGER_NOISE_LEVEL_MEDIUM)
        factor = config->noiseRobustness.lowThreshAdjFactor;
    const bool glove = gloveMode();
    // The adaptive threshold, when set, replaces the configured one; it is already in the x16
    // scale and therefore bypasses q4.
    const int32_t base = touch_runtime.adaptivePeakThresh > 0
                             ? touch_runtime.adaptivePeakThresh
                             : q4(glove ? td.gloveDetectionThreshold : td.fingerDetectionThreshold);
    int32_t energy = glove ? td.gloveMinEnergy : td.fingerMinEnergy;
    // Uses the lower of the finger and stylus thresholds, because vrex_optThresh_ml_process drops
    // frames under peakThresh and would otherwise discard a weak stylus before the search for it.
    // The noise factor is not applied to this one.
    pOT->peakThresh =
        pOT->stylusEnabled && pOT->peakThresh_1mmStylus < base ? pOT->peakThresh_1mmStylus : base;
    const int32_t scaled = truncToInt32(factor * static_cast<float>(base));
    pOT->peakThresh_adj = scaled;
    pOT->peakThresh_plate_adj = scaled;
    // Noise scaling and fast motion do not add up; the larger result wins. For a base of 1600
    // without stylus, a factor of 1.25 gives 2000 and fast motion 2400, so 2400 is used; a factor
    // of 2 gives 3200 and wins.
    if (bFastMoving) {
        const int64_t add = kQ4 * threshFastMovingAddition;
        const int32_t peakFast = clampToInt32(pOT->peakThresh + add);
        const int32_t plateFast = clampToInt32(base + add);
        pOT->peakThresh_adj = scaled > peakFast ? scaled : peakFast;
        pOT->peakThresh_plate_adj = scaled > plateFast ? scaled : plateFast;
    }
    // Comes last on purpose: under water the wet-finger limits replace the noise scaling and the
    // fast-motion addition completely.
    if (bWaterDetected) {
        energy = pOT->energyThresh_water;
        pOT->peakThresh_adj = pOT->peakThresh_water;
        pOT->peakThresh_plate_adj = pOT->peakThresh_water;
    }
    pOT->energyThresh_adj = energy;
    pOT->peakThresh_1mmStylus_adj =
        truncToInt32(factor * static_cast<float>(pOT->peakThresh_1mmStylus));
    return 0;
}

void adjust_adaptive_thresholds(int32_t maxVal, const vrex_config_type* config) {
    if (config == NULL) return;
    const vrex_config_touch_detection_type& td = config->touchDetection;
    if (td.adaptiveThresholdTimeout == 0 || td.adaptiveThresholdPercentage == 0) return;
    // Counts only while the mode is possible glove; a frame in any other mode restarts the
    // timeout.
    timeoutCounter = touch_runtime.touch_mode == POSSIBLE_GLOVE_MODE ? timeoutCounter + 1 : 0;
    const int64_t base = gloveMode() ? td.gloveDetectionThreshold : td.fingerDetectionThreshold;
    const int32_t current = touch_runtime.adaptivePeakThresh;
    // A stronger frame moves the threshold towards a percentage of its peak. With maxVal 4000, 60
    // percent and a base of 100 counts, the candidate 2400 exceeds 1600; a current value of 1600
    // becomes (2400 + 11200) / 8 = 1700.
    if (maxVal > 0 && maxVal > current) {
        const int64_t candidate =
            static_cast<int64_t>(maxVal) * td.adaptiveThresholdPercentage / 100;
        if (candidate > kQ4 * base) {
            timeoutCounter = 0;
            // One eighth of the new value and seven eighths of the old smooth the changes. The
            // candidate may lie below the current value, in which case the threshold falls. The
            // first candidate is taken unfiltered.
            int64_t next =
                current > 0 ? (candidate + 7 * static_cast<int64_t>(current)) >> 3 : candidate;
            // The run-time record holds 16 bits.
            if (next > INT16_MAX) next = INT16_MAX;
            touch_runtime.adaptivePeakThresh = static_cast<int16_t>(next);
        }
        // A frame above the current threshold does not expire it, even if its candidate was too
        // small to be used; the frame count is then kept.
        return;
    }
    // Turns the timeout into frames through the report rate: 2000 at 120 frames per second gives
    // 240, and the threshold expires on the frame after that.
    const int64_t frames = static_cast<int64_t>(td.adaptiveThresholdTimeout) *
                           config->envGov.currAfeSetting.reportRate / 1000;
    if (static_cast<int64_t>(timeoutCounter) > frames) {
        timeoutCounter = 0;
        // Zero makes vrex_optThresh_adjustThresholds fall back to the configured detection
        // threshold.
        touch_runtime.adaptivePeakThresh = 0;
    }
}

int32_t vrex_oppThresh_FixedNoiseLevel(OptThresh_Struct* pOT, mlev_t* pML, vrex_mhype_struct* pMH) {
    // The level limit is checked before runScan fills nvec with L entries.
    if (pOT == NULL || !mlevReady(pML) || pML->L > OPTTHRESH_MAX_LEVELS) return -1;
    int32_t lowest = 0;
    return runScan(pOT, pML, pMH, &lowest) == 0 ? lowest : -1;
}

int vrex_optThresh_find1mmStylus(OptThresh_Struct* pOT, mlev_t* pML) {
    // Works on the result of a completed run scan; ntvec of 0 means there is none for this frame.
    if (pOT == NULL || !mlevReady(pML) || pOT->ntvec == 0) return 0;
    stylus_1mm_struct* st = &pOT->stylus_1mm;
    st->nStylus = 0;
    const int L = pML->L;
    const int32_t* tvec = pOT->tvec;
    if (pOT->peakThresh_1mmStylus_detection_level > tvec[L - 1]) return 0;
    // Starts one level under the first that reaches the detection level, so thresholds of 400, 800
    // and 1200 with a detection level of 800 give level 0.
    int lowest = 0;
    for (int l = 1; l < L; ++l) {
        if (tvec[l] >= pOT->peakThresh_1mmStylus_detection_level) {
            lowest = l - 1;
            break;
        }
    }
    // Highest level whose threshold does not exceed the finger threshold. It stays -1 if there is
    // none, and the search loop then does not run.
    int highest = -1;
    if (tvec[L - 1] <= pOT->peakThresh_plate_adj) {
        highest = L - 1;
    } else {
        for (int l = L - 2; l >= 0; --l) {
            if (tvec[l] <= pOT->peakThresh_plate_adj) {
                highest = l;
                break;
            }
        }
    }
    for (int l = highest; l >= lowest && l >= 0; --l) {
        for (int k = 0; k < pML->pNClass[l]; ++k) {
            const size_t c = classIndex(pML, l, k);
            const int32_t peak = pML->peakVals[c];
            // Accepts peaks from the stylus threshold up to and including the finger threshold.
            // markValidBlobs requires more than the latter, so a blob cannot be both valid and a
            // stylus candidate.
            if (peak < pOT->peakThresh_1mmStylus_adj || peak > pOT->peakThresh_plate_adj ||
                pML->classNSamples[c] < 1)
                continue;
            int slot = -1;
            // The same tip shows up at several levels with an identical peak value and position.
            // Reusing its slot avoids counting it twice, and since the levels run downwards the
            // record ends at the lowest level where it was seen.
            for (int s = 0; s < st->nStylus; ++s) {
                const stylus_1mm_hypothesis_struct& h = st->stylus[s];
                if (h.likelihood == peak && h.x == pML->peakX[c] && h.y == pML->peakY[c]) {
                    slot = s;
                    break;
                }
            }
            if (slot < 0) {
                // With all slots taken a new peak is dropped, but the loop goes on so that known
                // candidates can still move to a lower level.
                if (st->nStylus >= OPTTHRESH_MAX_STYLUS) continue;
                slot = st->nStylus++;
            }
            stylus_1mm_hypothesis_struct& h = st->stylus[slot];
            h.blobID = k;
            h.likelihood = peak;
            h.level = l;
            h.area = pML->area[c];
            h.x = pML->peakX[c];
            h.y = pML->peakY[c];
        }
    }
    // Flags are set only after the search, so just the final level of each candidate is marked.
    for (int s = 0; s < st->nStylus; ++s)
        pML->status[classIndex(pML, st->stylus[s].level, st->stylus[s].blobID)] |=
            MLEV_STATUS_THIN_STYLUS;
    return 0;
}

int vrex_optThresh_ReduceNIDs(int nIDs, int targetNids, int lev, mlev_t* pML) {
    if (!mlevReady(pML) || lev < 0 || lev >= pML->L) {
        TOUCH_LOG(TOUCH_LOG_ERR, "invalid level %d\n", lev);
        return -1;
    }
    // Removes the valid blob with the lowest peak until the target is met; among equal peaks the
    // lowest index goes first. nIDs has to match the number of valid flags at this level.
    while (nIDs > targetNids) {
        int weakest = -1;
        int32_t weakestPeak = 0;
        for (int k = 0; k < pML->pNClass[lev]; ++k) {
            const size_t c = classIndex(pML, lev, k);
            if ((pML->status[c] & MLEV_STATUS_VALID) == 0) continue;
            if (weakest < 0 || pML->peakVals[c] < weakestPeak) {
                weakest = k;
                weakestPeak = pML->peakVals[c];
            }
        }
        // Fewer blobs were flagged than nIDs claimed, so the target cannot be reached. Flags
        // removed so far are not restored.
        if (weakest < 0) {
            TOUCH_LOG(TOUCH_LOG_ERR, "cannot remove\n");
            return -1;
        }
        pML->status[classIndex(pML, lev, weakest)] &= ~MLEV_STATUS_VALID;
        --nIDs;
    }
    return 0;
}

int vrex_optThres_getFastMovingAddition(void) {
    return threshFastMovingAddition;
}

void vrex_optThres_setFastMovingAddition(int newVal) {
    // Applies to the whole process and takes effect at the next vrex_optThresh_adjustThresholds
    // call with fast motion.
    threshFastMovingAddition = newVal;
}

void vrex_optThresh_ml_use8DirCC(void) {
    // One-way switch: it stays on for the rest of the process, for every optimiser instance.
    bUse8DirCC = true;
}

// Joins blobs whose peaks are so close that they belong to one finger. Only the nTop highest
// levels with at least two blobs are examined.
int vrex_optThresh_doublePeaks(OptThresh_Struct* pOT, const int32_t* pInp, int nTop, mlev_t* pML) {
    if (pOT == NULL || pInp == NULL || !mlevReady(pML)) return -1;
    const int L = pML->L;
    if (pOT->peakThresh_adj > pOT->tvec[L - 1]) return 0;
    int visited = 0;
    for (int l = L - 1; l >= 0 && visited < nTop; --l) {
        const int nc = pML->pNClass[l];
        if (nc < 2) continue;
        ++visited;
        const uint8_t* table = pML->ppucClassMaps[l];
        bool merged = false;
        for (int i = 0; i < nc; ++i) {
            for (int j = i + 1; j < nc; ++j) {
                const size_t ci = classIndex(pML, l, i);
                const size_t cj = classIndex(pML, l, j);
                const int d = static_cast<int>(absDiff(pML->peakX[ci], pML->peakX[cj]) +
                                               absDiff(pML->peakY[ci], pML->peakY[cj]));
                // Blobs without a peak position are skipped. Peaks at (5,5) and (6,6) have
                // distance 2 and merge; (5,5) and (7,6) have distance 3 and stay apart.
                if (pML->peakX[ci] < 0 || pML->peakX[cj] < 0 || d > kDoublePeakDistance) continue;
                // Merge the current roots, so chains of close peaks stay joined.
                int ri = i + 1;
                int rj = j + 1;
                while (table[ri] != ri) ri = table[ri];
                while (table[rj] != rj) rj = table[rj];
                if (vrex_mlev_mergeClass_manual_step1(l, ri, rj, pML) == 0)
                    merged = merged || ri != rj;
            }
        }
        if (!merged) continue;
        // Step 1 only joined classes in the table; step 2 and the remap carry the result into the
        // level before its features are computed again.
        if (vrex_mlev_mergeClass_manual_step2(l, pML) != 0 || vrex_mlev_remap(l, pML) != 0)
            return -1;
        // The stored features describe the blobs before the merge, so the flag is cleared to have
        // them computed anew.
        pML->bSophisticatedComputed[l] = false;
        const int r = vrex_mlev_remap_sophisticated(l, pInp, 0, pML);
        if (r != 0) return r;
    }
    return 0;
}

// Changes pInp in place. For each wide blob of the selected level it finds the highest level at
// which the blob splits into several, and lifts the weaker parts so that all their peaks are
// equal.
int vrex_optThresh_fatFingerStability(OptThresh_Struct* pOT, int32_t* pInp, mlev_t* pML) {
    if (pOT == NULL || pInp == NULL || !mlevReady(pML)) return -1;
    const int L = pML->L;
    const int s = pOT->selectedLevel;
    if (s < 0 || s >= L) return -1;
    int r = vrex_mlev_remap_sophisticated(s, pInp, 0, pML);
    if (r != 0) return r;
    const size_t P = static_cast<size_t>(pML->W) * static_cast<size_t>(pML->H);
    const size_t stride = static_cast<size_t>(pML->nLevs);
    // Labels are interleaved: all levels of one pixel lie next to each other, so the label of
    // pixel p at level l is at p x nLevs + l.
    const uint8_t* const labels = pML->ppucMap[0];
    for (int c = 1; c <= pML->pNClass[s]; ++c) {
        const size_t ci = classIndex(pML, s, c - 1);
        // Four lines in one direction are enough; a blob is skipped only if both its width and
        // height are smaller.
        if (pML->classWidth[ci] < kFatFingerLines && pML->classHeight[ci] < kFatFingerLines)
            continue;
        for (int l = L - 1; l > s; --l) {
            // Which blobs of level l lie inside blob c of the selected level.
            bool inside[MLEV_MAX_CLASS_SLOTS] = {};
            int count = 0;
            // Each level owns a block of P entries listing its labelled pixels, which avoids
            // scanning the whole frame.
            const int* lc = pML->piElemLC + static_cast<size_t>(l) * P;
            for (int e = 0; e < pML->piNElems[l]; ++e) {
                const size_t p = static_cast<size_t>(lc[e]) * stride;
                const int k = labels[p + static_cast<size_t>(l)];
                if (k == 0 || labels[p + static_cast<size_t>(s)] != c || inside[k]) continue;
                inside[k] = true;
                ++count;
            }
            if (count < 2) continue;
            // The peaks compared below must be current for level l, which the earlier steps do not
            // guarantee for every level.
            r = vrex_mlev_remap_sophisticated(l, pInp, 0, pML);
            if (r != 0) return r;
            int32_t top = INT32_MIN;
            for (int k = 1; k <= pML->pNClass[l]; ++k)
                if (inside[k]) top = std::max(top, pML->peakVals[classIndex(pML, l, k - 1)]);
            for (int e = 0; e < pML->piNElems[l]; ++e) {
                const int p = lc[e];
                const int k = labels[static_cast<size_t>(p) * stride + static_cast<size_t>(l)];
                if (k == 0 || !inside[k]) continue;
                // Every pixel of a part gets the same offset, which keeps its shape. With peaks of
                // 3000 and 2600, the second part rises by 400 and the first is unchanged.
                pInp[p] += top - pML->peakVals[classIndex(pML, l, k - 1)];
            }
            // Only the highest splitting level is corrected; going on would lift the same pixels
            // again.
            break;
        }
    }
    return 0;
}

int vrex_optThresh_ml_process(OptThresh_Struct* pOT, vrex_mhype_struct* pMH, const int32_t* lPing,
                              int32_t maxVal, mlev_t* pML, gmm_internal_obj_t* gmmIntObj,
                              int* pnIDs, int* pnIDs_stylus, int* selectedLevel, int* pbArea,
                              const opthresh_ml_additional_info* pAddInfo, int chargerNoiseLevel,
                              int32_t noiseThresh, bool bWaterDetected,
                              const vrex_config_type* config) {
    // Water, charger noise and quiet frames skip the classifier; its rules must
    // not read the previous frame's likelihoods as this frame's.
    vrex_gmm_clear_status();
    // Done before the argument checks, so that even a rejected call does not leave features marked
    // as valid from the previous frame.
    if (pML != NULL) memset(pML->bSophisticatedComputed, 0, sizeof(pML->bSophisticatedComputed));
    if (pbArea == NULL || pOT == NULL || pnIDs == NULL || pnIDs_stylus == NULL ||
        selectedLevel == NULL || config == NULL)
        return -1;
    *pbArea = 0;
    *pnIDs_stylus = 0;
    *pnIDs = 0;
    pOT->ntvec = 0;
    pOT->stylus_1mm.nStylus = 0;
    if (mlevReady(pML)) vrex_mlev_resetStatus(pML);
    // Runs ahead of the quiet-frame exits, so the hypothesis store is initialised for this frame
    // on those paths as well.
    const int initResult = vrex_multhype_init(pMH);
    if (initResult != 0) return initResult;

    // No-touch frames: not an error, nothing to report.
    const int32_t maxValOriginal = pAddInfo != NULL ? pAddInfo->maxValOriginal : maxVal;
    // A peakThresh of 0 switches this gate off. The comparison uses the caller's original maximum
    // if supplied, not the one of the signal being labelled.
    if (pOT->peakThresh != 0 && maxValOriginal < pOT->peakThresh) {
        if (mlevReady(pML)) {
            pML->maxVal_8_lev = 0;
            pML->pNClass[0] = 0;
        }
        *selectedLevel = pOT->selectedLevel;
        return 0;
    }
    // Also quiet: a peak exactly at the threshold, or a signal that does not rise above minV and
    // so leaves no range to place levels in.
    if (lPing == NULL || maxVal <= pOT->minV ||
        (pOT->peakThresh != 0 && maxValOriginal <= pOT->peakThresh)) {
        *selectedLevel = pOT->selectedLevel;
        return 0;
    }
    if (mlevReady(pML) && pML->L > OPTTHRESH_MAX_LEVELS) return -1;

    int ret = labelFrame(pOT, lPing, maxVal, pML, gmmIntObj, chargerNoiseLevel, noiseThresh,
                         bWaterDetected, config);
    if (ret != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "opThres_ml error (ret=%d)\n", ret);
        TOUCH_LOG(TOUCH_LOG_ERR, "vrex_optThresh_ml returned error\n");
        pOT->ntvec = 0;
        return ret;
    }

    // Under water there is no run scan; a single hypothesis is proposed at the first level from
    // the noise level upwards that reaches minV, or at the noise level itself if none does.
    if (bWaterDetected) {
        const int L = pML->L;
        int lev = pML->maxVal_8_lev;
        for (int l = pML->maxVal_8_lev; l < L; ++l) {
            if (pOT->tvec[l] >= pOT->minV) {
                lev = l;
                break;
            }
        }
        ret = vrex_mlev_remap_sophisticated(lev, lPing, 0, pML);
        if (ret == 0)
            ret = vrex_multhype_add(pMH, lev, pML->pNClass[lev], pOT->tvec[lev], kWaterRunLength,
                                    kWaterRunLength, MHYPE_REASON_MERGE_BELOW, pOT->tvec[lev]);
        if (ret != 0) {
            pOT->ntvec = 0;
            return ret;
        }
    } else {
        int32_t lowest = 0;
        if (runScan(pOT, pML, pMH, &lowest) != 0) {
            pOT->ntvec = 0;
            return -1;
        }
    }

    // Must follow the run scan, which sets ntvec. Medium charger noise still allows the search;
    // high and ultra do not.
    if (!bWaterDetected && chargerNoiseLevel != VREX_CHARGER_NOISE_LEVEL_HIGH &&
        chargerNoiseLevel != VREX_CHARGER_NOISE_LEVEL_ULTRA && pOT->stylusEnabled)
        vrex_optThresh_find1mmStylus(pOT, pML);
    else
        pOT->stylus_1mm.nStylus = 0;

    for (int h = 0; h < pMH->n; ++h)
        vrex_mlev_calculate_mm2Area_on_max8_lev(pML, pMH->mlcc[h].level);

    for (int h = 0; h < pMH->n; ++h) {
        const int lev = pMH->mlcc[h].level;
        int valid = markValidBlobs(pOT, pML, lev);
        // The excess is removed by peak height, so the strongest blobs survive, and the recorded
        // count matches the flags that remain.
        if (valid > OPTTHRESH_MAX_VALID_BLOBS) {
            ret = vrex_optThresh_ReduceNIDs(valid, OPTTHRESH_MAX_VALID_BLOBS, lev, pML);
            if (ret != 0) {
                pOT->ntvec = 0;
                pOT->stylus_1mm.nStylus = 0;
                return ret;
            }
            valid = OPTTHRESH_MAX_VALID_BLOBS;
        }
        pMH->mlcc[h].nIDs_valid = valid;
    }
    // Runs backwards, so closing the gap left by a removed entry cannot shift one that is still to
    // be visited.
    for (int h = pMH->n - 1; h >= 0; --h)
        if (pMH->mlcc[h].nIDs_valid == 0) vrex_multhype_remove(pMH, h);

    if (pOT->ntvec != 0) {
        *pnIDs_stylus = pOT->stylus_1mm.nStylus;
        // The reported count belongs to the first hypothesis at the selected level and stays 0 if
        // none is left there.
        for (int h = 0; h < pMH->n; ++h) {
            if (pMH->mlcc[h].level == pOT->selectedLevel) {
                *pnIDs = pMH->mlcc[h].nIDs_valid;
                break;
            }
        }
    }
    *selectedLevel = pOT->selectedLevel;
    return 0;
}
