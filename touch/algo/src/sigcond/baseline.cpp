// Baseline tracking, scoring and resets.
#include "algo/baseline.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <limits>

#include "algo/display_filter.h"
#include "algo/image_utils.h"
#include "algo/palm_rejection.h"
#include "algo/self_cap.h"
#include "algo/self_cap_water.h"
#include "algo/visualization.h"
#include "common/touch_log.h"

// Keeps a stored no-touch image and subtracts it from each frame, lets it drift after the signal
// while no touch is seen, and replaces it when checks find it bad. A baseline is judged by a score
// of its unevenness, where lower is better, and the stored one is compared with the current frame,
// in total and per region. The subtraction saves the raw frame and scores it, so it must run
// before the update and the watchdogs, which use both. A reset copies that raw frame and restarts
// the fast update phase. The functions share the runtime struct, the region scores and the scratch
// images, which each scoring overwrites.
uint16_t curr_score_region[VREX_SCORE_REGIONS];
uint16_t baseline_score_region[VREX_SCORE_REGIONS];

namespace {

// The panel is scored in a grid of at most 14 by 11 regions.
constexpr int kRowRegions = 14;
constexpr int kColRegions = 11;
// Scores are returned as uint16_t but capped to the int16_t range, so differences and margins
// between them stay small signed numbers.
constexpr int16_t kScoreMax = std::numeric_limits<int16_t>::max();
constexpr int kScoreDivisor = 8;
constexpr uint16_t kScoreMinMargin = 50;  // ABNORMAL needs a frame this close to the best
constexpr int kCheckedRegions = 20;       // regions the region decision looks at

// Region sizes of the default scorer, for the panel they were computed for
// (recomputed when another panel size comes through).
int16_t row_region_size[kRowRegions];
int16_t col_region_size[kColRegions];
uint16_t regionRows;
uint16_t regionCols;
bool regionSizesComputed;

int reset_counter = -1;  // countdown of the delayed region reset

// The edge pixel that was lowest on the last stuck check and how often in a row; a count of 0
// means no position is stored.
struct {
    uint8_t row;
    uint8_t col;
    uint8_t count;
} stuckPos;

// The rectangle check of the transposed image.
int16_t transposedImage[VREX_MAX_PIXELS];

uint32_t pixels() {
    return touch_runtime.PixelNum;
}

uint32_t count_above(const int16_t* p, uint32_t n, int32_t thd) {
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i) k += p[i] > thd ? 1u : 0u;
    return k;
}

uint32_t count_below(const int16_t* p, uint32_t n, int32_t thd) {
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i) k += p[i] < thd ? 1u : 0u;
    return k;
}

// A right shift for the image helpers' 8-bit factor: a long configured shift
// stays a long right shift instead of wrapping into a short or a left one.
int8_t shift_factor(int s) {
    return static_cast<int8_t>(std::min(s, int{std::numeric_limits<int8_t>::max()}));
}

// Score contribution of one divided difference.
int32_t score_of(int32_t v, int32_t p, int32_t q) {
    // Values from q to p add nothing, the first two steps beyond add 1 and 2, and anything further
    // adds its full size. With p = 5, the values 5, 6, 7, 8 score 0, 1, 2, 8, so small unevenness
    // weighs little.
    if (v > p) return v == p + 1 ? 1 : v == p + 2 ? 2 : v;
    if (v < q) return v == q - 1 ? 1 : v == q - 2 ? 2 : -v;
    return 0;
}

void compute_region_sizes(uint16_t row, uint16_t col) {
    // The sizes depend only on the panel size, so scoring the same panel again reuses them.
    if (regionSizesComputed && regionRows == row && regionCols == col) return;
    memset(row_region_size, 0, sizeof row_region_size);
    memset(col_region_size, 0, sizeof col_region_size);
    // The length passed is that of rows 1 to row - 3, the range the central sum of the scorer
    // covers. A panel too small for it keeps sizes of 0, which the scorer skips.
    if (row > 3)
        calculate_region_size_wide(row_region_size, 7, 11, static_cast<int16_t>(row - 3),
                                   kRowRegions);
    if (col > 3)
        calculate_region_size_narrow(col_region_size, 4, 7, static_cast<int16_t>(col - 3),
                                     kColRegions);
    regionRows = row;
    regionCols = col;
    regionSizesComputed = true;
}

// One reset: a new baseline, and the frame is dropped.
bool reset_now(const vrex_config_type* config) {
    Set_Baseline(config);
    return true;
}

uint16_t score_stored_baseline(signal_conditioning_instance_type* handle,
                               const vrex_config_type* config) {
    const vrex_config_baseline_process_type& bp = config->baselineProcess;
    // Uses scratch and scratch2 as work space and refreshes baseline_score_region and the scratch
    // sum, so nothing needed later may be left in those images.
    return ScoreBaseline(sc_images.baseline, sc_images.scratch, sc_images.scratch2,
                         touch_runtime.Row, touch_runtime.Col, bp.scorePositiveThreshold,
                         bp.scoreNegativeThreshold, handle, baseline_score_region,
                         &touch_runtime.Baseline_Scratch_Sum);
}

// The touch bits of the baseline logic from the extremes of the delta image.
// SC_out already holds them: signal conditioning takes them from the same
// image just before and nothing changes it in between, so they are not
// searched for a second time.
void control_flags(signal_conditioning_output_type* SC_out, const vrex_config_type* config,
                   bool rapid) {
    touch_runtime_type& tr = touch_runtime;
    tr.BaselineControlFlag = 0;
    tr.GripIndicator = 0;
    // In the rapid phase after a reset all bits stay clear, so a remaining signal cannot hold back
    // the new baseline.
    if (rapid) return;
    if (SC_out->max > tr.ThreshVal) {
        // The flag is only raised here and not lowered when the peak is small, unlike the control
        // bits, which start from 0 on each call.
        tr.TouchdetectFlag = 1;
        tr.BaselineControlFlag |= BASELINE_CONTROL_PEAK_ABOVE_THRESHOLD;
    }
    if (SC_out->max > tr.pthd) tr.BaselineControlFlag |= BASELINE_CONTROL_ABOVE_PTHD;
    if (SC_out->min < tr.nthd) tr.BaselineControlFlag |= BASELINE_CONTROL_BELOW_NTHD;
    if (SC_out->min < config->touchDetection.negativeTouchThd)
        tr.BaselineControlFlag |= BASELINE_CONTROL_BELOW_NEGATIVE_TOUCH;
}

// Masks the profile entries beside lines that carry a touch, then adapts the
// profile's baseline.
void update_self_cap_axis(const int16_t* img, uint16_t lines, uint32_t lineStride,
                          uint32_t sampleStride, uint16_t samples, bool rapid, uint8_t* mask,
                          int32_t* base, const int16_t* forUpdate, uint16_t shift) {
    // Everything starts unmasked, and in the rapid phase it stays so: the whole profile adapts
    // even with a signal on it.
    for (uint16_t c = 0; c < lines; ++c) mask[c] = 1;
    if (!rapid) {
        for (uint16_t c = 0; c < lines; ++c) {
            int16_t mx = 0;
            int16_t mn = 0;
            Find_Max_Min_Stride(img + c * lineStride, samples, &mx, &mn, nullptr, nullptr,
                                sampleStride);
            if (mx > touch_runtime.pthd || mn < touch_runtime.nthd) {
                if (c > 0) mask[c - 1] = 0;
                mask[c] = 0;
                if (c + 1 < lines) mask[c + 1] = 0;
            }
        }
    }
    vrex_self_cap_update_baseline(base, forUpdate, lines, shift, mask);
}

void update_self_cap_baselines(const vrex_config_type* config, bool rapid) {
    const touch_runtime_type& tr = touch_runtime;
    const uint16_t counter = tr.updateInitialRapidFrameCounter;
    const uint16_t rapidCount = config->baselineProcess.selfInitialRapidFrameCount;
    const int shift = tr.BaselineIIRShift;
    int s = 0;
    // The shift grows as the phase goes on, so the baseline adapts fast at first. With a count of
    // 80 and a shift of 6, frames below 10 use 4, below 40 use 5 and below 80 use 6; after that
    // only periodic frames update.
    if (rapidCount / 8 > counter)
        s = std::max(shift - 2, 1);
    else if (rapidCount / 2 > counter)
        s = shift - 1;
    else if (rapidCount > counter)
        s = shift;
    else if (vrex_frame_in_period(tr.Count_Frame_Ready_Int,
                                  config->baselineProcess.updateFrameCount))
        s = shift;
    // A shift of 0 stands for no update on this frame.
    if (s == 0) return;
    static uint8_t txMask[VREX_MAX_TX_LINES];
    static uint8_t rxMask[VREX_MAX_RX_LINES];
    const auto us = static_cast<uint16_t>(s);
    if (config->selfcapProc.RxSelfCapProcEnabled)
        update_self_cap_axis(sc_images.image, tr.Col, 1, tr.Col, tr.Row, rapid, rxMask,
                             sc_images.selfcap_Rx_baseline, sc_images.selfcap_RxForBaselineUpdate,
                             us);
    if (config->selfcapProc.TxSelfCapProcEnabled)
        update_self_cap_axis(sc_images.image, tr.Row, tr.Col, 1, tr.Col, rapid, txMask,
                             sc_images.selfcap_Tx_baseline, sc_images.selfcap_TxForBaselineUpdate,
                             us);
}

// The shift of the mutual baseline update on this frame; 0: no update.
int mutual_update_shift(const vrex_config_type* config, bool rapid) {
    const touch_runtime_type& tr = touch_runtime;
    if (rapid) return 1;
    const int counter = tr.updateInitialRapidFrameCounter;
    const int rapidCount = config->baselineProcess.updateInitialRapidFrameCount;
    const int shift = tr.BaselineIIRShift;
    // With a count of 80 and a shift of 6, counters below 10 give 1, below 40 give 3 and below 64
    // give 6; after that only periodic frames update. The maximum keeps a small configured shift
    // from reading as no update in the first stage.
    if (rapidCount / 8 > counter) return std::max(shift / 4, 1);
    if (rapidCount / 2 > counter) return shift / 2;
    // The fast phase ends 16 frames before the count; subtract_baseline uses the same bound to
    // save the raw frame, and the two have to agree.
    if (rapidCount - 16 > counter) return shift;
    return vrex_frame_in_period(tr.Count_Frame_Ready_Int, config->baselineProcess.updateFrameCount)
               ? shift
               : 0;
}

bool metal_plate_check(const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    const vrex_config_baseline_process_type& bp = config->baselineProcess;
    const uint64_t a = tr.Baseline_Scratch_Sum;
    const uint64_t b = tr.Curr_Baseline_Scratch_Sum;
    // Without both sums there is no ratio, and the largest value then keeps the check from
    // passing.
    uint32_t d = std::numeric_limits<uint32_t>::max();
    // Difference in percent of the smaller sum: 1100 against 1000 gives 110 - 100 = 10, whichever
    // of the two is larger.
    if (a != 0 && b != 0) d = static_cast<uint32_t>(std::max(a, b) * 100 / std::min(a, b) - 100);
    // Only samples beyond half the positive threshold enter the sums, which keeps noise from
    // adding up over the panel.
    const int32_t half = tr.pthd / 2;
    uint32_t pos = 0;
    uint32_t neg = 0;
    for (uint32_t i = 0; i < pixels(); ++i) {
        const int32_t v = sc_images.image[i];
        if (v > half) pos += static_cast<uint32_t>(v);
        if (v < -half) neg += static_cast<uint32_t>(-v);
    }
    tr.Abs_Positive_Sum = pos;
    tr.Abs_Negative_Sum = neg;
    const uint64_t both = uint64_t{pos} + neg;
    // All three must hold: the two scratch sums are close, the negative signal is large against
    // the positive, and together they are strong enough. The products are taken in 64 bits so that
    // large sums do not wrap.
    if (d < bp.metalPlateCheckScratchPercentageDiffThreshold &&
        uint64_t{bp.metalPlateCheckPositiveToNegativeTimes} * neg > pos &&
        both > bp.metalPlateCheckSignalSumThreshold) {
        // The hits have to be consecutive, as a miss clears the count. With a debounce of 3 the
        // fourth hit triggers the reset.
        if (++tr.metalPlateBaselineAbnormalCount >
            bp.abnormalBaselineMetalErrorResetDebounceCount) {
            tr.metalPlateBaselineAbnormalCount = 0;
            tr.baseline_reset_flag |= BASELINE_RESET_METAL_PLATE;
            TOUCH_LOG(TOUCH_LOG_ERR, "Baseline reset: metal plate error: %d, %d\n",
                      static_cast<int>(d), static_cast<int>(both));
            return true;
        }
    } else {
        tr.metalPlateBaselineAbnormalCount = 0;
    }
    return false;
}

}  // namespace

void subtract_baseline(signal_conditioning_instance_type* handle, const vrex_config_type* config,
                       bool bscanOnlyCurOpPt) {
    touch_runtime_type& tr = touch_runtime;
    const vrex_config_baseline_process_type& bp = config->baselineProcess;
    const uint16_t F = tr.Count_Frame_Ready_Int;
    const uint32_t P = tr.PixelNum;
    const uint32_t N = tr.PixelNNoiseNum;
    int16_t* img = sc_images.image;
    const int16_t* base = sc_images.baseline;
    // This is the period the watchdogs test too, so on their frames the raw image and the current
    // score are fresh.
    const bool recovery = vrex_frame_in_period(F, bp.recoveryFrameCount);
    // The image is overwritten by the subtraction below, so the raw frame has to be saved first.
    // That happens on frames whose baseline update or recovery check may need it.
    if (int{bp.updateInitialRapidFrameCount} - 16 > int{tr.updateInitialRapidFrameCounter} ||
        vrex_frame_in_period(F, bp.updateFrameCount) || recovery)
        image_shift(sc_images.raw_image, img, N, 1, 1, 0);

    if (env_gov_get_state(handle->envGov) == WAIT_UNTIL_NO_TOUCH || recovery) {
        tr.Curr_Baseline_Score =
            ScoreBaseline(sc_images.raw_image, sc_images.scratch, sc_images.scratch2, tr.Row,
                          tr.Col, bp.scorePositiveThreshold, bp.scoreNegativeThreshold, handle,
                          curr_score_region, &tr.Curr_Baseline_Scratch_Sum);
        vrex_visualization_module_set_visualization_stage(
            handle->visualization, sc_images.scratch2, N, nullptr, nullptr, nullptr, nullptr,
            VREX_VISUALIZATION_ID_2D_DIFF_FOR_BASELINE);
    } else if (handle->visualization != nullptr &&
               vrex_visualization_module_set_visualization_stage(
                   handle->visualization, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                   VREX_VISUALIZATION_ID_2D_DIFF_FOR_BASELINE) > 0) {
        ScoreBaseline(img, sc_images.scratch, sc_images.scratch2, tr.Row, tr.Col,
                      bp.scorePositiveThreshold, bp.scoreNegativeThreshold, handle, nullptr,
                      nullptr);
        // Applies the shift that makes raw_image from img, because here img itself was scored.
        image_shift(sc_images.scratch2, sc_images.scratch2, P, 1, 1, 0);
        vrex_visualization_module_set_visualization_stage(
            handle->visualization, sc_images.scratch2, N, nullptr, nullptr, nullptr, nullptr,
            VREX_VISUALIZATION_ID_2D_DIFF_FOR_BASELINE);
    }

    if (!config->envGov.programmable_bscan_freq) {
        // The baseline is kept at twice the scale of the image, hence the halving: a sample of 520
        // over a baseline of 1000 leaves 20. In this mode each sample behind the pixels has a
        // baseline entry of its own.
        for (uint32_t i = 0; i < N; ++i) img[i] = static_cast<int16_t>(img[i] - base[i] / 2);
        return;
    }
    for (uint32_t i = 0; i < P; ++i) img[i] = static_cast<int16_t>(img[i] - base[i] / 2);
    if (tr.numBackgroundScanLine == 0) return;
    const uint32_t col = tr.Col;
    if (bscanOnlyCurOpPt) {
        // Every extra line uses the baseline of the first line behind the pixels. With 600 pixels
        // and 20 columns, sample 645 takes entry 600 + 45 % 20 = 605.
        for (uint32_t i = P; i < N; ++i)
            img[i] = static_cast<int16_t>(img[i] - base[P + (i - P) % col] / 2);
    } else {
        // Only the first line behind the pixels is subtracted here; further ones keep their raw
        // values.
        for (uint32_t i = P; i < P + col; ++i) img[i] = static_cast<int16_t>(img[i] - base[i] / 2);
    }
}

uint16_t ScoreBaselineDefault(int16_t* img, int16_t* scratch_row_diff, int16_t* scratch_2d_diff,
                              uint16_t row, uint16_t col, int16_t pthd, int16_t nthd,
                              signal_conditioning_instance_type* handle, uint16_t* score_region,
                              uint32_t* central_scratch_sum) {
    const uint32_t P = uint32_t{row} * col;
    int16_t* rd = scratch_row_diff;
    int16_t* d = scratch_2d_diff;
    const vrex_normalization_type* norm = handle != nullptr ? &handle->imageNormalization : nullptr;
    // The differences leave out the last row and column, so these have to be zero for whoever
    // reads the picture later.
    memset(d, 0, P * sizeof(int16_t));
    // Work on a copy, so that the scored image, which may be the stored baseline, is not changed.
    memcpy(rd, img, P * sizeof(int16_t));
    if (norm != nullptr && norm->enableCompatibilityMode)
        vrex_normalization_normalize_delta(norm, rd, 0);
    if (row >= 1) {
        // Subtracting in place works only in ascending order, since each step needs the next row
        // still unchanged.
        for (uint32_t k = 0; k + col < P; ++k) rd[k] = static_cast<int16_t>(rd[k] - rd[k + col]);
    }
    for (uint32_t r = 0; r + 1 < row; ++r)
        for (uint32_t c = 0; c + 1 < col; ++c)
            d[r * col + c] = static_cast<int16_t>(rd[r * col + c] - rd[r * col + c + 1]);
    vrex_normalization_normalize_differential(norm, d);

    if (score_region != nullptr) memset(score_region, 0, VREX_SCORE_REGIONS * sizeof(uint16_t));
    compute_region_sizes(row, col);

    int64_t score = 0;
    int region = 0;
    // The grid starts at row 1 and column 1, which leaves the outermost line at the top and the
    // left out of the score.
    uint32_t r0 = 1;
    for (int rr = 0; rr < kRowRegions; ++rr) {
        const auto h = static_cast<uint32_t>(std::max<int16_t>(row_region_size[rr], 0));
        if (h == 0) continue;
        uint32_t c0 = 1;
        for (int cc = 0; cc < kColRegions; ++cc) {
            const auto w = static_cast<uint32_t>(std::max<int16_t>(col_region_size[cc], 0));
            if (w == 0) continue;
            // The 2-D difference exists for rows below row - 1 and columns below col - 1.
            for (uint32_t r = r0; r < r0 + h && r + 1 < row; ++r)
                for (uint32_t c = c0; c < c0 + w && c + 1 < col; ++c) {
                    // The divided value is written back, so the central sum below and the picture
                    // work on the reduced scale. Division cuts toward zero, so -15 becomes -1.
                    const int32_t v = d[r * col + c] / kScoreDivisor;
                    d[r * col + c] = static_cast<int16_t>(v);
                    const int32_t add = score_of(v, pthd, nthd);
                    score += add;
                    // The region number counts only rows and columns of nonzero size, so it
                    // depends on the panel. The total still includes regions beyond the end of the
                    // array.
                    if (score_region != nullptr && region < VREX_SCORE_REGIONS)
                        score_region[region] = static_cast<uint16_t>(score_region[region] + add);
                }
            c0 += w;
            ++region;
        }
        r0 += h;
    }
    if (central_scratch_sum != nullptr) {
        uint32_t sum = 0;
        // Sums the absolute differences of the central part without the dead zone of the score, so
        // that small unevenness counts as well; the metal plate check compares two of these sums.
        for (uint32_t r = 1; r + 3 <= row; ++r)
            for (uint32_t c = 1; c + 3 <= col; ++c)
                sum += static_cast<uint32_t>(abs(int32_t{d[r * col + c]}));
        *central_scratch_sum = sum;
    }
    return static_cast<uint16_t>(std::min<int64_t>(score, kScoreMax));
}

bool baseline_score_regions_reset_decision_default(const int16_t* img,
                                                   const vrex_config_type* config,
                                                   const uint16_t* curr_regions,
                                                   const uint16_t* baseline_regions, bool, uint16_t,
                                                   uint16_t, uint16_t, uint16_t) {
    touch_runtime.regionBaselineDetecedTouch = false;
    const vrex_config_baseline_process_type& bp = config->baselineProcess;
    int16_t mx = 0;
    int16_t mn = 0;
    Find_MAX_MIN_nonEdge(img, touch_runtime.Row, touch_runtime.Col, &mx, &mn);
    // Without a clearly negative sample away from the edge there is no sign of a bad baseline, and
    // the regions are not compared.
    if (mn >= bp.negativeTouchThd_nonEdge) return false;
    bool clean = false;
    int semiClean = 0;
    for (int i = 0; i < kCheckedRegions; ++i) {
        const int32_t c = curr_regions[i];
        const int32_t b = baseline_regions[i];
        // Lower is better, so this asks by how much the current frame beats the stored baseline.
        // With thresholds of 100 and 50 and a stored score of 200, a current 90 is enough alone,
        // while 140 needs a second such region.
        if (c + bp.recoveryBadScoreThreshold_one_Region <= b) {
            clean = true;
        } else if (c + bp.recoveryBadScoreThreshold_two_Region <= b) {
            ++semiClean;
        } else if (c > b + bp.recoverySimilarScoreThreshold) {
            // One region clearly worse than the baseline vetoes the reset, even if an earlier
            // region was clean. The flag also keeps the stuck-edge check from counting on this
            // frame.
            touch_runtime.regionBaselineDetecedTouch = true;
            return false;
        }
    }
    return clean || semiClean >= 2;
}

int16_t check_stuck_baseline_unstableEdge(const int16_t* img, const vrex_config_type* config) {
    const touch_runtime_type& tr = touch_runtime;
    // Every way out that does not see the stuck pattern goes through here, so the count covers
    // only consecutive hits.
    const auto notStuck = [] {
        stuckPos.count = 0;
        return int16_t{0};
    };
    if (img == nullptr || config == nullptr || tr.regionBaselineDetecedTouch || tr.Row == 0 ||
        tr.Col == 0)
        return notStuck();
    constexpr int32_t kTouchLevel = 200;
    constexpr int32_t kEdgeLevel = -70;
    const auto& band = tr.stuckEdge_EdgeThickness.dist;
    int32_t e = std::numeric_limits<int32_t>::max();
    uint32_t eRow = 0;
    uint32_t eCol = 0;
    // A band covering the whole panel leaves this start value as the inner minimum, while an empty
    // band leaves e at its start and ends as not stuck.
    int32_t m = std::numeric_limits<int16_t>::max();
    for (uint32_t r = 0; r < tr.Row; ++r) {
        for (uint32_t c = 0; c < tr.Col; ++c) {
            const int32_t v = img[r * tr.Col + c];
            // Any sample above the touch level ends the check, since a touch can pull other
            // samples down.
            if (v > kTouchLevel) return notStuck();
            const bool edge = r < band.distToTop || r + band.distToBottom >= tr.Row ||
                              c < band.distToLeft || c + band.distToRight >= tr.Col;
            if (edge) {
                if (v < e) {
                    e = v;
                    eRow = r;
                    eCol = c;
                }
            } else if (v < m) {
                m = v;
            }
        }
    }
    // The lowest edge sample must be below -70 and also lower than everything inside the band.
    if (e >= kEdgeLevel || e >= m) return notStuck();
    // A quiet interior passes at once. If it is also low, the edge has to be far deeper: -300
    // against -150 passes, while -150 against -80 starts over.
    if (m <= kEdgeLevel && !((e <= -801 && m > -100) || (e <= -201 && m > -190))) return notStuck();
    // The lowest edge pixel has to stay at the same place; a new place starts again at 1 and
    // returns 0. With a debounce of 3 the third call in a row reports it.
    if (stuckPos.count != 0 && stuckPos.row == eRow && stuckPos.col == eCol) {
        // The count stops at its maximum, because wrapping to 0 would read as no position.
        if (stuckPos.count < std::numeric_limits<uint8_t>::max()) ++stuckPos.count;
        return stuckPos.count >= tr.stuckEdgeDebounce ? int16_t{1} : int16_t{0};
    }
    stuckPos.row = static_cast<uint8_t>(eRow);
    stuckPos.col = static_cast<uint8_t>(eCol);
    stuckPos.count = 1;
    return 0;
}

bool ifRectangularSub(const int16_t* img, uint8_t rows, uint8_t cols, int16_t recMax,
                      int16_t recMin, int16_t restMax, int16_t restMin, uint8_t lenInRow,
                      uint8_t restThre, uint8_t recRowThre, uint8_t recColThre) {
    uint32_t noisy = 0;
    uint32_t recRows = 0;
    bool started = false;
    bool ended = false;
    int prevStart = 0;
    int prevEnd = 0;
    const auto outsideRest = [&](int16_t v) { return v < restMin || v > restMax; };
    for (int r = 0; r < rows; ++r) {
        const int16_t* line = img + r * cols;
        // After the block has ended no second one is searched; the remaining rows only add to the
        // noise count, and there block-level samples count as noise too.
        if (ended) {
            for (int c = 0; c < cols; ++c) noisy += outsideRest(line[c]) ? 1u : 0u;
            continue;
        }
        int bestStart = -1;
        int bestEnd = -1;
        int runStart = -1;
        // The loop goes one step past the last column, so that a run reaching the border is closed
        // as well.
        for (int c = 0; c <= cols; ++c) {
            const bool inRun = c < cols && line[c] >= recMin && line[c] <= recMax;
            if (inRun) {
                if (runStart < 0) runStart = c;
                continue;
            }
            if (runStart >= 0) {
                // Only a longer run replaces the best one, so of two equal runs the left one is
                // kept.
                if (bestStart < 0 || c - 1 - runStart > bestEnd - bestStart) {
                    bestStart = runStart;
                    bestEnd = c - 1;
                }
                runStart = -1;
            }
            if (c < cols && outsideRest(line[c])) ++noisy;
        }
        // Both ends are inclusive, so a difference of lenInRow means lenInRow + 1 samples: 11 asks
        // for at least 12.
        const bool longRun = bestStart >= 0 && bestEnd - bestStart >= lenInRow;
        if (!started) {
            if (longRun) {
                started = true;
                recRows = 1;
                prevStart = bestStart;
                prevEnd = bestEnd;
            }
            continue;
        }
        // Shared columns with the row above, ends included: 3 to 15 and 5 to 18 share 15 - 5 + 1 =
        // 11. Following the previous row rather than the first lets the block shift from row to
        // row.
        const int overlap = std::min(prevEnd, bestEnd) - std::max(prevStart, bestStart) + 1;
        if (longRun && overlap >= recColThre) {
            ++recRows;
            prevStart = bestStart;
            prevEnd = bestEnd;
        } else {
            ended = true;
        }
    }
    return noisy <= restThre && recRows >= recRowThre;
}

bool ifRectangular(const int16_t* img, bool enableRectangularDetection) {
    if (enableRectangularDetection || img == nullptr) return false;
    const touch_runtime_type& tr = touch_runtime;
    if (tr.PixelNum == 0 || tr.PixelNum > VREX_MAX_PIXELS) return false;
    const auto rows = static_cast<uint8_t>(tr.Row);
    const auto cols = static_cast<uint8_t>(tr.Col);
    const auto restThre = static_cast<uint8_t>(3 * tr.Col);
    // The block needs samples of 100 to 1000 over 12 columns in at least 2 rows, and at most three
    // rows' worth of samples elsewhere may leave the range -100 to 100.
    if (ifRectangularSub(img, rows, cols, 1000, 100, 100, -100, 11, restThre, 2, 5)) return true;
    // The second pass sees columns as rows and so finds blocks that are long down the panel; it
    // asks for 10 samples in line and keeps the same noise limit.
    transpose(transposedImage, img, tr.Row, tr.Col);
    return ifRectangularSub(transposedImage, cols, rows, 1000, 100, 100, -100, 9, restThre, 2, 5);
}

void update_baseline(signal_conditioning_output_type* SC_out, const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    // The rapid phase needs a reason flag from a reset as well as a low frame counter; clearing
    // the flag in the watchdogs ends it.
    const bool rapid =
        tr.baseline_reset_flag != 0 &&
        tr.updateInitialRapidFrameCounter <= config->baselineProcess.rapidUpdateTimeAfterReset;
    tr.rapid_baselineupdate_flag = rapid ? 1 : 0;
    // The flags are set before the early returns, so they are current even with a fixed baseline.
    control_flags(SC_out, config, rapid);
    if (tr.Baseline_Mode == FIXED_BASELINE) return;
    // The self-cap baselines adapt even during a touch, since they mask the touched lines
    // themselves; the mutual baseline below stops as a whole.
    update_self_cap_baselines(config, rapid);
    if (!rapid && tr.TouchdetectFlag) return;
    // Signals beyond either threshold, or possible water, would be learned into the baseline, so
    // the update waits. These checks hold in the rapid phase too, though control_flags has cleared
    // its bits by then.
    if (tr.potential_water_flag || tr.GripIndicator ||
        (tr.BaselineControlFlag & (BASELINE_CONTROL_ABOVE_PTHD | BASELINE_CONTROL_BELOW_NTHD)))
        return;
    const int s = mutual_update_shift(config, rapid);
    if (s == 0) return;
    const uint32_t P = pixels();
    image_subtract(sc_images.scratch, sc_images.raw_image, sc_images.baseline, P);
    // The baseline moves by a fraction of its distance to the raw frame. With s = 3, a raw 1080
    // over a baseline of 1000 adds 80 >> 4 = 5.
    image_shift(sc_images.scratch, sc_images.scratch, P, 0, shift_factor(s + 1), 0);
    image_add(sc_images.baseline, sc_images.baseline, sc_images.scratch, P);
}

void update_baseline_TempShock(signal_conditioning_output_type* SC_out,
                               const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    control_flags(SC_out, config, false);
    image_subtract_shift_add(
        sc_images.baseline, sc_images.image, pixels(), shift_factor(tr.BaselineIIRShift),
        static_cast<int16_t>(tr.ThreshVal / 2), tr.Row, tr.Col, sc_images.scratch);
    // The watchdogs stay off while this flag is set, so clearing it lets them run again.
    tr.Temp_shock_happened = 0;
}

void score_new_baseline(signal_conditioning_instance_type* handle, const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    tr.Baseline_Score = score_stored_baseline(handle, config);
    // The best score so far only falls here, and not while the abnormal-reset flag is set; the
    // abnormal check measures the current frame against it.
    if (tr.Baseline_Score_Min > tr.Baseline_Score &&
        (tr.baseline_reset_flag & BASELINE_RESET_ABNORMAL) == 0)
        tr.Baseline_Score_Min = tr.Baseline_Score;
}

bool baseline_reset_watchdogs(signal_conditioning_instance_type* handle,
                              const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    const vrex_config_baseline_process_type& bp = config->baselineProcess;
    // True from this function means the baseline was just replaced. The checks run in a fixed
    // order and the first to fire returns, so the later ones neither run nor change their counters
    // on that frame.
    if (!vrex_frame_in_period(tr.Count_Frame_Ready_Int, bp.recoveryFrameCount) ||
        bp.recoveryNoiseLevel <= tr.Noise_Category || tr.Temp_shock_happened ||
        tr.Baseline_Mode == FIXED_BASELINE)
        return false;
    const int16_t* img = sc_images.image;
    const uint32_t P = pixels();

    const bool R = ifRectangular(img, bp.rectangularConfig.enableRectangularDetection);
    // The reasons of the last reset stay readable through the rapid phase and are dropped on the
    // first check after it.
    if (!tr.rapid_baselineupdate_flag) tr.baseline_reset_flag = 0;
    // Refreshes the region scores that the decision below compares, so it has to come first.
    tr.Baseline_Score = score_stored_baseline(handle, config);

    if (bp.enableRegionBasedScoring) {
        const uint16_t n = baseline_negative_control();
        // A decision starts the countdown only when none is running, and a later negative decision
        // does not cancel it. The countdown loses one in the same frame, so a delay of 3 goes 2,
        // 1, 0 and resets on the third check.
        if (baseline_score_regions_reset_decision(img, config, curr_score_region,
                                                  baseline_score_region, R, n, tr.Row, tr.Col,
                                                  tr.Baseline_Score) &&
            reset_counter < 0)
            reset_counter = bp.badScoreResetDelay;
        if (reset_counter > 0) --reset_counter;
    }

    // The stored baseline has to be worse than the current frame by more than the threshold, with
    // negative signal present, on consecutive checks.
    if (int32_t{tr.Baseline_Score} >
            int32_t{bp.recoveryBadScoreThreshold} + tr.Curr_Baseline_Score &&
        baseline_negative_control() != 0)
        ++tr.currBaselineScoreCount;
    else
        tr.currBaselineScoreCount = 0;
    if (tr.currBaselineScoreCount > bp.currBaselineScoreResetDebounceCount || reset_counter == 0) {
        if (reset_counter == 0)
            TOUCH_LOG(TOUCH_LOG_ERR, "Baseline reset_Region: BAD_SCORE REGION\n");
        else
            TOUCH_LOG(TOUCH_LOG_ERR, "Baseline reset: BAD_SCORE: %d, %d\n", tr.Curr_Baseline_Score,
                      tr.Baseline_Score);
        tr.currBaselineScoreCount = 0;
        // From 0 this goes back to -1, the idle state; left at 0 it would reset on every check.
        if (reset_counter >= 0) --reset_counter;
        tr.baseline_reset_flag |= BASELINE_RESET_BAD_SCORE;
        return reset_now(config);
    }

    const uint32_t above = count_above(img, P, bp.abnormalPositiveThreshold);
    const uint32_t below = count_below(img, P, bp.abnormalNegativeThreshold);
    const int32_t diff = int32_t{tr.Baseline_Score} - tr.Curr_Baseline_Score;
    // Many outlying pixels, or one deep negative, while both scores are nearly equal: the frame is
    // as even as the baseline but differs from it. A rectangle in the image rules the reset out.
    // With a best score of 100, the current one must be below 150.
    if ((above > bp.abnormalPositivePixelCnt || below > bp.abnormalNegativePixelCnt ||
         (tr.BaselineControlFlag & BASELINE_CONTROL_BELOW_NEGATIVE_TOUCH)) &&
        bp.scoreNegativeTolerance <= diff && diff <= bp.scorePositiveTolerance && !R &&
        int32_t{tr.Curr_Baseline_Score} < int32_t{tr.Baseline_Score_Min} + kScoreMinMargin) {
        if (++tr.abnormalBaselineScoreCount > bp.abnormalBaselineScoreResetDebounceCount) {
            tr.abnormalBaselineScoreCount = 0;
            tr.baseline_reset_flag |= BASELINE_RESET_ABNORMAL;
            TOUCH_LOG(TOUCH_LOG_ERR, "Baseline reset: ABNORMAL: %d, %d, above = %d, below = %d\n",
                      tr.Curr_Baseline_Score, tr.Baseline_Score, static_cast<int>(above),
                      static_cast<int>(below));
            return reset_now(config);
        }
    } else {
        tr.abnormalBaselineScoreCount = 0;
    }

    // Even the lowest sample lies above the limit, so the whole image has risen. The best score is
    // set back to its initial value, because the old one belongs to the state before the jump.
    if (Find_Min(img, P) > int32_t{bp.recoveryESDMinimum}) {
        tr.Baseline_Score_Min = bp.initialScore;
        tr.baseline_reset_flag |= BASELINE_RESET_ESD;
        TOUCH_LOG(TOUCH_LOG_ERR, "Baseline reset: ESD_TABLE: %d, %d\n", tr.Curr_Baseline_Score,
                  tr.Baseline_Score);
        return reset_now(config);
    }

    // The switch is tested first, so a disabled check does not touch its debounce count or the
    // sums.
    if (bp.enableMetalPlateBaselineErrorCheck && metal_plate_check(config))
        return reset_now(config);

    if (tr.mode_zorv && tr.nlen == 0) {
        // Set_Baseline clears mode_zorv, so one request gives one reset.
        tr.baseline_reset_flag |= BASELINE_RESET_ZORV;
        TOUCH_LOG(TOUCH_LOG_ERR, "Baseline reset: zorv");
        return reset_now(config);
    }

    if (check_stuck_baseline(img, config) != 0) {
        tr.baseline_reset_flag |= BASELINE_RESET_STUCK_EDGE;
        TOUCH_LOG(TOUCH_LOG_ERR, "Baseline reset: BASELINE_RESET_EDGE: %d, %d\n",
                  tr.baseline_reset_flag, tr.Baseline_Score);
        return reset_now(config);
    }
    return false;
}

void Set_Baseline(const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    if (tr.mode_zorv) {
        TOUCH_LOG(TOUCH_LOG_MED, "mode_zorv reset\n");
        tr.mode_zorv = false;
    }
    TOUCH_LOG(TOUCH_LOG_MED, "Set_Baseline\n");
    // Takes the frame saved by subtract_baseline, with the samples behind the pixels, at the
    // doubled scale the baseline is kept in.
    if (sc_images.baseline != nullptr && sc_images.raw_image != nullptr)
        memcpy(sc_images.baseline, sc_images.raw_image,
               size_t{tr.PixelNNoiseNum} * sizeof(int16_t));
    if (sc_images.selfcap_Rx_raw_array != nullptr && sc_images.selfcap_Rx_baseline != nullptr)
        vrex_self_cap_reset_baseline(sc_images.selfcap_Rx_baseline, sc_images.selfcap_Rx_raw_array,
                                     tr.Col);
    if (sc_images.selfcap_Tx_raw_array != nullptr && sc_images.selfcap_Tx_baseline != nullptr)
        vrex_self_cap_reset_baseline(sc_images.selfcap_Tx_baseline, sc_images.selfcap_Tx_raw_array,
                                     tr.Row);
    tr.FrameAfterBaselineReset = 0;
    // Starting again from 0 brings back the fast stages of both update schedules and, with a
    // reason flag set, the rapid phase.
    tr.updateInitialRapidFrameCounter = 0;
    tr.Temp_shock_happened = 0;
    vrex_palm_rejection_reset();
    // Water marks and ignored self-cap levels were built on the old baseline, so they go with it.
    vrex_water_reset(config);
}

bool isIncomingBaselineCorrupted(signal_conditioning_instance_type* handle, const int16_t* current,
                                 const int16_t* proposed, const vrex_config_type* config) {
    static bool firstTime;
    static int rejectionDebounce;
    // The first call accepts any proposal, before the arguments are even looked at; despite its
    // name the flag is true from then on.
    if (!firstTime) {
        firstTime = true;
        return false;
    }
    const touch_runtime_type& tr = touch_runtime;
    const uint32_t P = tr.PixelNum;
    // Nothing to compare against, or nothing proposed: keep our own.
    if (current == nullptr || proposed == nullptr || config == nullptr ||
        sc_images.scratch == nullptr || P == 0)
        return true;
    int16_t* s = sc_images.scratch;
    // Our baseline is halved to the image scale, and the difference then goes through the gain and
    // display filter, so it can be held against the touch threshold.
    image_shift(s, current, P, 0, 1, 0);
    image_subtract(s, proposed, s, P);
    vrex_normalization_normalize_delta(handle != nullptr ? &handle->imageNormalization : nullptr, s,
                                       config->baselineProcess.deltaSignalGain);
    display_filter(s, tr.Row, tr.Col, config);
    if (Find_Max(s, P) < tr.ThreshVal) {
        TOUCH_LOG(TOUCH_LOG_MED, "Incoming baseline is just dandy.\n");
        rejectionDebounce = 0;
        return false;
    }
    // Only the first of two corrupted proposals in a row is rejected. The second is accepted and
    // clears the count, so a lasting change gets through after one refusal.
    if (rejectionDebounce++ == 0) {
        TOUCH_LOG(TOUCH_LOG_MED, "Incoming baseline is corrupted.  Rejecting!\n");
        return true;
    }
    TOUCH_LOG(TOUCH_LOG_MED, "Incoming baseline is corrupted, but debounce prevented reject.\n");
    rejectionDebounce = 0;
    return false;
}

namespace {

// Keeps the strided samples on one side of the threshold and zeroes the
// others; 1 when any sample is above it.
uint16_t threshold_strided(int16_t* dst, const int16_t* src, int16_t threshold, uint16_t count,
                           uint16_t stride, bool keepAbove) {
    uint16_t any = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int16_t v = src[i * stride];
        const bool above = v > threshold;
        if (above) any = 1;
        // Samples between the strides are left alone in dst. Source and target may be the same
        // array, since each sample is read before its place is written.
        dst[i * stride] = above == keepAbove ? v : int16_t{0};
    }
    return any;
}

}  // namespace

uint16_t dsp_threshold_low(int16_t* dst, const int16_t* src, int16_t threshold, uint16_t count,
                           uint16_t stride) {
    // Keeps what lies above the threshold; a sample equal to it becomes 0. With a threshold of 10,
    // the samples 5 and 15 give 0 and 15, and the result is 1.
    return threshold_strided(dst, src, threshold, count, stride, true);
}

uint16_t dsp_threshold_high(int16_t* dst, const int16_t* src, int16_t threshold, uint16_t count,
                            uint16_t stride) {
    // Keeps samples up to and including the threshold, so 5 and 15 with a threshold of 10 give 5
    // and 0. The result still tells whether any sample was above, which here means it was zeroed.
    return threshold_strided(dst, src, threshold, count, stride, false);
}
