// Environment governor. Common-mode noise reaches the panel through a
// touching finger, so the background-scan lines are sampled only on touched
// frames; persistent noise starts a frequency search over the op points of
// one class, probing each with a noise-sensing frame, and the quietest is
// switched to at once or once the finger has lifted. Time is in 120-Hz
// ticks and every difference is taken modulo 2^32.
#define TOUCH_LOG_TAG ""

#include "algo/env_gov.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <bit>

#include "algo/vrex_internal.h"
#include "common/touch_log.h"
#include "osal/mm_memory.h"

namespace {

constexpr const char* kErrMsgEnvGovEnable =
    "Freq seach can not be disabled because one is currently being performed. Wait until it is "
    "finished.";
constexpr const char* kErrMsgForceFreqSearch =
    "Freq search can not be triggered because freq serch is currently disabled. Enable it before "
    "trying it again.";

constexpr uint32_t kUnexpectedFramesBeforeRepeat = 3;
// The newest sample is OR-ed in at bit 15 and the word is then shifted right, so it rests at bit
// 14. Each history therefore holds the latest 15 samples, and a sample drops out on the fifteenth
// shift after its own.
constexpr uint16_t kDensityNewestBit = 0x8000;
constexpr uint32_t kPercent = 100;
// Rows and columns are each tested against this before they are multiplied, so the product is at
// most 4096 * 4096 = 2^24 and stays within int32.
constexpr int32_t kMaxNoiseSensingSamples = 64 * 64;  // largest panel the controllers report

using Gov = env_gov_type;

// The handle is the address of the state struct itself, so a null handle gives a null pointer,
// which the entry points test for.
Gov* as_gov(env_handle_type h) {
    return static_cast<Gov*>(h);
}

// n x f truncated; a NaN or negative factor gives 0 and products past 32
// bits saturate (the factors come from the host unchecked).
uint32_t scaled(uint32_t n, float f) {
    const float v = static_cast<float>(n) * f;
    // Written as a negated comparison because every comparison with NaN is false; testing v <= 0
    // instead would let NaN through to the integer cast.
    if (!(v > 0.0f)) return 0;
    // UINT32_MAX rounds up to 2^32 as a float, so whatever passes this test is below 2^32 and
    // converts within range. For example n = 200 and f = 0.25 give 50.
    return v >= static_cast<float>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(v);
}

// The product is formed in 64 bits because ms * 120 passes 32 bits from about 35.8 million ms. The
// result is truncated: 100 ms gives 12 ticks, 8 ms gives 0.
uint32_t ms_to_ticks(uint32_t ms) {
    return static_cast<uint32_t>(uint64_t{ms} * 120u / 1000u);
}

// Refers to the copy that env_gov_reset keeps inside the governor, so the reference lives as long
// as the governor and changes with the next reset.
const afe_hal_noise_mode_capability& mode_cap(const Gov& g, int mode) {
    return g.activePowerModeSpec.noise_mode[mode];
}

// Op points of noise mode 1 count only when the mode has classes and op
// points in them.
bool noise_mode_usable(const afe_hal_noise_mode_capability& m) {
    return m.num_of_classes > 0 && m.num_of_op_pts_per_class > 0;
}

uint16_t per_class(const Gov& g, int mode) {
    return mode_cap(g, mode).num_of_op_pts_per_class;
}

// K1 counts only while noise mode 1 is active.
uint16_t mode1_per_class(const Gov& g) {
    return g.numActiveNoiseModes >= 2 ? per_class(g, AFE_HAL_NOISE_MODE_1) : 0;
}

// Total op points of noise mode 1 over all its classes, or 0 while the mode is inactive. It reads
// numActiveNoiseModes, so that field must be set before this is called.
uint32_t mode1_op_pts(const Gov& g) {
    if (g.numActiveNoiseModes < 2) return 0;
    const afe_hal_noise_mode_capability& m = mode_cap(g, AFE_HAL_NOISE_MODE_1);
    return uint32_t{m.num_of_classes} * m.num_of_op_pts_per_class;
}

// The result is unsigned so that the magnitude of -32768, which is 32768, still fits.
uint16_t abs16(int32_t v) {
    return static_cast<uint16_t>(v < 0 ? -v : v);
}

// ---- output ----------------------------------------------------------------

void request(env_process_output_type* out, uint16_t opPt, uint16_t scanMode) {
    // The power mode is not set here; env_gov_process copies it from the current setting at the
    // start of each step.
    out->afeSettingChangeInd = AFE_SETTING_TO_REQUESTED_SETTING;
    out->requestedAfeSetting.opPtIndex = opPt;
    out->requestedAfeSetting.scanMode = scanMode;
}

// The copy is clipped to both the output array and the probe list, while the count is reported as
// passed. Callers pass the batch count, which trigger_freq_search sets to 1.
void set_scanned(env_process_output_type* out, const Gov& g, uint16_t count) {
    const uint16_t n = std::min<uint16_t>(
        {count, static_cast<uint16_t>(ENV_MAX_SCANNED_OP_PTS), g.opPtListCapacity});
    out->numScannedOpPtsInBatchFreqSearch = count;
    for (uint16_t i = 0; i < n; ++i) out->scannedOpPtsInBatchFreqSearch[i] = g.pProbedOpPtList[i];
}

// Clearing the mismatch count with the state gives the new state its full three frames before it
// repeats a request; a count left over from the old state would make it repeat too early.
void to_state(Gov& g, env_internal_state_type s) {
    g.state = s;
    g.numUnexpectedFrames = 0;
}

// Counts a frame that does not match what the state waits for; true on the
// third, when the state's request is to be issued again.
bool too_many_unexpected_frames(Gov& g) {
    // The first two mismatches return false, which leaves room for frames captured before the
    // request took effect. The count restarts on the third, so during a long mismatch the request
    // is repeated on frames 3, 6, 9 and so on.
    if (++g.numUnexpectedFrames < kUnexpectedFramesBeforeRepeat) return false;
    g.numUnexpectedFrames = 0;
    return true;
}

// ---- long-term estimate ----------------------------------------------------

uint16_t ring_value(const cnsv_buff_elem& e) {
    // Strengths are stored through an int16 cast, so they must be read back as unsigned: 40000 is
    // held as -25536 and returns here as 40000.
    return static_cast<uint16_t>(e.cnsv);
}

// Largest value of the ring, oldest first; an equal later value does not
// replace an earlier one.
void ring_max(const CircularBufferDescriptor& cbd, const cnsv_buff_elem* buf, uint16_t* value,
              uint32_t* tick) {
    *value = 0;
    *tick = 0;
    // An empty ring leaves value and tick at 0.
    if (cbd.num_elem <= 0 || cbd.head < 0) return;
    // Makes the oldest element count even when its value is 0; otherwise a ring of zeros would
    // report tick 0 instead of a real sample time.
    bool first = true;
    // Walks from the oldest element and wraps at the capacity: with capacity 8 and head 6 the
    // order is 6, 7, 0, 1 and so on.
    for (int32_t k = 0, at = cbd.head; k < cbd.num_elem;
         ++k, at = at + 1 >= cbd.capacity ? 0 : at + 1) {
        if (first || ring_value(buf[at]) > *value) {
            *value = ring_value(buf[at]);
            *tick = buf[at].t120Hz;
            first = false;
        }
    }
}

void ring_append(CircularBufferDescriptor& cbd, cnsv_buff_elem* buf, int16_t v, uint32_t t) {
    const int32_t at = CircularBufferDescriptorUpdate_AppendOne(&cbd);
    // A negative index from the descriptor means there is no slot, and the sample is dropped.
    if (at < 0) return;
    buf[at].cnsv = v;
    buf[at].t120Hz = t;
}

bool ring_fresh_and_full(const CircularBufferDescriptor& cbd, const cnsv_buff_elem* buf,
                         uint32_t t) {
    if (cbd.num_elem != ENVGOV_CNSV_BUFFER_SIZE || cbd.head < 0) return false;
    // The head is the oldest sample, so if it is young enough the whole ring is. The unsigned
    // difference stays right when the tick counter wraps.
    return t - buf[cbd.head].t120Hz < ENVGOV_RELIABLE_AGE_120HZ;
}

// The noise-present flag, after each sample appended at the current op point.
void update_noise_detect_flag(Gov& g) {
    touch_runtime_type& tr = touch_runtime;
    const uint16_t L = g.lowNoiseFreqSearchTriggerThd;
    const uint16_t Lc = g.lowNoiseFreqSearchTriggerCount;
    const uint16_t H = g.highNoiseFreqSearchTriggerThd;
    const uint16_t Hc = g.highNoiseFreqSearchTriggerCount;
    // The window is the longer of the two trigger counts, limited to the samples at hand. With Lc
    // = 6 and Hc = 3, judging starts at 3 samples, but the low rule needs 6 because c1 cannot
    // exceed N.
    const int32_t N = std::min<int32_t>(g.cbdCnsv.num_elem, std::max(Lc, Hc));
    // Too few samples, as after a change of op point restarted the ring: both the flag and the
    // density histories are cleared, so that noise seen at the previous op point does not start a
    // search at this one.
    if (N < Hc) {
        tr.noisePresent = false;
        g.lowNoiseDensity = 0;
        g.highNoiseDensity = 0;
        return;
    }
    // c1 counts samples above the low threshold over the whole window, c2 those above the high
    // threshold among the latest Hc. Index 1 is the newest sample, which also feeds the densities.
    int32_t c1 = 0;
    int32_t c2 = 0;
    uint16_t cur = 0;
    for (int32_t n = 1; n <= N; ++n) {
        const int32_t at = CircularBuffer_GetNthLatestElementIndex(&g.cbdCnsv, n);
        if (at < 0) break;
        const uint16_t v = ring_value(g.pCnsvBuffer[at]);
        if (n == 1) cur = v;
        if (v > L) ++c1;
        if (n <= Hc && v > H) ++c2;
    }
    // Bits hold one sample each, newest at the top. They are updated in both noise modes, so the
    // history is already filled when noise mode 1 starts to use it.
    g.lowNoiseDensity =
        static_cast<uint16_t>((g.lowNoiseDensity | (cur > L ? kDensityNewestBit : 0u)) >> 1);
    g.highNoiseDensity =
        static_cast<uint16_t>((g.highNoiseDensity | (cur > H ? kDensityNewestBit : 0u)) >> 1);
    // Noise mode 1 goes by density, so the loud samples need not be adjacent: with a trigger count
    // of 5, six loud ones among the latest 15 set the flag. Noise mode 0 needs Hc loud samples in
    // a row, one sample above twice H, or Lc samples above L. Nothing in this branch clears the
    // flag; it stays until a search starts or the ring is too short again.
    if (g.curNoiseMode == AFE_HAL_NOISE_MODE_1) {
        if (std::popcount(g.highNoiseDensity) > g.highNoiseDensityFreqSearchTriggerCount)
            tr.noisePresent = true;
    } else if (c2 >= Hc || cur > static_cast<uint16_t>(2u * H) || c1 >= Lc) {
        tr.noisePresent = true;
    }
}

// The order matters: the flag and the estimate both read the ring, so the sample goes in first.
// The estimate becomes the peak of the ring, not the latest value, so one loud sample holds it up
// until it leaves the ring.
void append_current(Gov& g, uint16_t v, uint32_t t) {
    ring_append(g.cbdCnsv, g.pCnsvBuffer, static_cast<int16_t>(v), t);
    update_noise_detect_flag(g);
    noise_est_info_type& e = g.curLtNoiseEstFromCnsl;
    ring_max(g.cbdCnsv, g.pCnsvBuffer, &e.ns, &e.time_in_120Hz);
    e.numFramesUsedForEst = static_cast<uint16_t>(g.cbdCnsv.num_elem);
}

// v is the frame's strength, m its largest absolute value, t its tick and o its op point. Samples
// are comparable only at one op point, so a change of o discards the ring and starts a new
// estimate; creation sets an op point that matches none, which sends the first frame the same way.
void update_cur_op_pt_lt_noise_strength(Gov& g, uint16_t v, int32_t m, uint32_t t, uint16_t o) {
    noise_est_info_type& e = g.curLtNoiseEstFromCnsl;
    if (e.afe_opi != o) {
        // Set before the touch test, so an untouched frame also moves the estimate to the new op
        // point. It then holds v from one frame while the ring is still empty.
        e = noise_est_info_type{.bReliable = false,
                                .numFramesUsedForEst = 1,
                                .ns = v,
                                .time_in_120Hz = t,
                                .afe_opi = o};
        CircularBufferDescriptorInit(&g.cbdCnsv, ENVGOV_CNSV_BUFFER_SIZE);
        if (m < g.touchThresh) return;
        append_current(g, v, t);
        return;
    }
    // Read before the append, so the sample that fills the ring does not make the estimate
    // reliable yet; the next frame at the same op point can.
    const bool full = g.cbdCnsv.num_elem == g.cbdCnsv.capacity;
    if (m >= touch_runtime.ThreshVal) append_current(g, v, t);
    // Evaluated on untouched frames too. Nothing is appended then, so the oldest sample ages and
    // the estimate loses its reliability once that sample is too old.
    e.bReliable = full && g.cbdCnsv.head >= 0 &&
                  t - g.pCnsvBuffer[g.cbdCnsv.head].t120Hz < ENVGOV_RELIABLE_AGE_120HZ;
}

// Each level is reached only when the thresholds below it are exceeded as well, and a value equal
// to a threshold stays in the lower level. With 10, 20, 30 and 40 for low to ultra, a strength of
// 25 is MEDIUM and 20 is LOW.
void set_noise_category(Gov& g) {
    const uint16_t ns = g.curLtNoiseEstFromCnsl.ns;
    vrex_charger_noise_level_type c = VREX_CHARGER_NOISE_LEVEL_CLEAN;
    if (ns > g.lowNoiseThreshold) {
        c = VREX_CHARGER_NOISE_LEVEL_LOW;
        if (ns > g.mediumNoiseThreshold) {
            c = VREX_CHARGER_NOISE_LEVEL_MEDIUM;
            if (ns > g.highNoiseThreshold) {
                c = VREX_CHARGER_NOISE_LEVEL_HIGH;
                if (ns > g.ultraNoiseThreshold) c = VREX_CHARGER_NOISE_LEVEL_ULTRA;
            }
        }
    }
    g.curNoiseCat = c;
}

// Subtracts the line's median in place (16-bit wrap).
void remove_line_median(vrex_raw_data_type* line, int32_t n) {
    // The median stands for the level the whole line shares, so subtracting it leaves each
    // column's own deviation. A line of 10, 12, 50 has median 12 and becomes -2, 0, 38; a single
    // loud column hardly moves the median, as it would a mean.
    const int16_t med = median_quickselect(line, static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) line[i] = static_cast<int16_t>(line[i] - med);
}

// The ring pointers are set only when the governor was created with rotation configured. The
// rotation code tests this before indexing the rings, which otherwise do not exist.
bool rotation_ready(const Gov& g) {
    return g.listCbdNoncopCnsv != nullptr && g.pListNoncopCnsvBuffer != nullptr;
}

// ---- noise-sensing frames --------------------------------------------------

// Largest |sample - mean| with the mean taken per Rx column (columns) or per
// Tx row; saturated to the int16 range.
int16_t noise_sensing_strength(const vrex_raw_data_type* d, int32_t rows, int32_t cols,
                               bool columns) {
    if (d == nullptr || rows <= 0 || cols <= 0) return 0;
    int32_t best = 0;
    const int32_t outer = columns ? cols : rows;
    const int32_t inner = columns ? rows : cols;
    for (int32_t a = 0; a < outer; ++a) {
        // Samples lie row by row, so the index is row * cols + column in both directions; only the
        // roles of a and b change.
        auto at = [&](int32_t b) { return columns ? d[b * cols + a] : d[a * cols + b]; };
        int32_t sum = 0;
        for (int32_t b = 0; b < inner; ++b) sum += at(b);
        // The division truncates towards zero. A column of 10, 14, 30 sums to 54, its mean is 18,
        // and the largest deviation is 12.
        const int32_t mean = static_cast<int16_t>(sum / inner);
        for (int32_t b = 0; b < inner; ++b) best = std::max(best, abs(at(b) - mean));
    }
    // A deviation can reach 65535 when samples sit at opposite ends of the int16 range, hence the
    // limit before the cast.
    return static_cast<int16_t>(std::min<int32_t>(best, INT16_MAX));
}

// False when the frame cannot be measured: no samples, or a geometry that
// does not fit in what the frame holds.
bool frame_noise_strength(const Gov& g, const env_process_input_type* in, uint32_t* ns) {
    const vrex_charger_noise_info_internal_type& info = in->algoNoiseInfo;
    const int32_t rows = info.numTxLineNoiseSensing;
    const int32_t cols = info.numRxLineNoiseSensing;
    // The single bounds come before the product so that it cannot overflow. The last test keeps
    // the measurement inside the delivered samples. On failure ns is left untouched, and the
    // callers treat the frame as an unexpected one.
    if (info.rawData == nullptr || rows <= 0 || cols <= 0 || rows > kMaxNoiseSensingSamples ||
        cols > kMaxNoiseSensingSamples || rows * cols > kMaxNoiseSensingSamples ||
        static_cast<uint32_t>(rows * cols) > in->rawDataSamples)
        return false;
    *ns = static_cast<uint32_t>(
        noise_sensing_strength(info.rawData, rows, cols, g.columnProcessingNoiseSensingFrame == 1));
    return true;
}

// ---- search and switch -----------------------------------------------------

bool noise_changed_significantly(const Gov& g, uint32_t ns, uint16_t o) {
    const uint32_t thr = g.noiseChangeThresh;
    // First test: the noise now exceeds the minimum found by the last search by the change
    // threshold. With a minimum of 40 and a threshold of 30, a strength of 70 is enough.
    if (ns >= g.minSensedNoiseStrength + thr) {
        TLOG(TOUCH_LOG_MED, "Significant noise 1 detected %d greater than %d!!\n",
             static_cast<int>(ns), static_cast<int>(thr));
        return true;
    }
    // The remaining two tests compare with the reference, which state_transition_after_freq_search
    // sets and switch_state marks unreliable once the selected op point is in use.
    if (!g.bRefNoiseStrengthReliable) return false;
    if (o == g.opPtForRefNoiseEst && ns >= uint32_t{g.refNoiseStrength} + thr) {
        TLOG(TOUCH_LOG_MED, "Significant noise 2 detected %d greater than %d!!\n",
             static_cast<int>(ns), static_cast<int>(thr));
        return true;
    }
    // Third test: the long-term estimate at the reference op point has moved by more than the
    // threshold in either direction, so a clear drop in noise counts as well.
    const noise_est_info_type& e = g.curLtNoiseEstFromCnsl;
    if (e.bReliable && e.afe_opi == g.opPtForRefNoiseEst &&
        static_cast<uint32_t>(abs(int32_t{e.ns} - int32_t{g.refNoiseStrength})) > thr) {
        TLOG(TOUCH_LOG_MED, "Significant noise 3 detected %d greater than %d!!\n",
             static_cast<int>(ns), static_cast<int>(thr));
        return true;
    }
    return false;
}

// Tells whether the last search picked an op point that measured quiet enough but is now noisier
// than that measurement allows. Both the minimum and the threshold come from that search, so this
// must be evaluated before a new one overwrites them.
bool last_freq_search_over_budget(const Gov& g, uint16_t stNoise) {
    return g.handleOverBudgetFreqSearch && g.fFreqSearchTriggered &&
           g.maxSelOpPtNsOverBudgetFreqSearchDet > g.minSensedNoiseStrength &&
           stNoise > g.threshOverBudgetFreqSearchNs;
}

// Keeps the previous probe list only when it holds exactly this range.
bool list_holds_range(const Gov& g, uint16_t first, uint16_t count) {
    // Count values that all lie in the range with no duplicate must be a permutation of it,
    // whatever their order. This matters because the previous search may have covered another
    // noise mode.
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t v = g.pProbedOpPtList[i];
        if (v < first || v >= first + count) return false;
        for (uint16_t j = 0; j < i; ++j)
            if (g.pProbedOpPtList[j] == v) return false;
    }
    return true;
}

// Shuffles by swapping the last unplaced entry with a random one at or before it, then shortening
// the unplaced part. Lists of 0 or 1 entries stay as they are. srand reseeds the generator shared
// by the whole program, and the same seed gives the same order.
void randomize_list(uint16_t* list, uint16_t count, uint32_t seed) {
    srand(seed);
    for (uint32_t n = count; n >= 2; --n) {
        const uint32_t r = static_cast<uint32_t>(rand()) % n;
        if (r != n - 1) std::swap(list[n - 1], list[r]);
    }
}

bool op_pt_in_results(const Gov& g, uint16_t op, uint16_t n) {
    // Clipped because the caller passes a probe count, while the result array has room for
    // opPtListCapacity entries.
    const uint16_t m = std::min(n, g.opPtListCapacity);
    for (uint16_t i = 0; i < m; ++i)
        if (g.pFfNsResult[i].opi == op) return true;
    return false;
}

// Builds the probe list and requests the first noise-sensing frame; freq_search_state then takes
// one result per frame. Callers make sure a noise mode is active, so the list has at least one
// entry.
void trigger_freq_search(Gov& g, const env_process_input_type* in, env_process_output_type* out) {
    g.fFreqSearchTriggered = true;
    // The previous start time is kept before it is overwritten, because the test further down
    // needs the gap between the two searches.
    const uint32_t tp = g.timeLastFreqSearchTriggered;
    g.timeLastFreqSearchTriggered = in->timeIn120Hz;
    out->afeSettingChangeInd = AFE_SETTING_TO_REQUESTED_SETTING;

    uint16_t first = 0;
    uint32_t count = 0;
    if (g.scanAllOpPt) {
        count = uint32_t{per_class(g, AFE_HAL_NOISE_MODE_0)} + mode1_per_class(g);
    } else {
        const uint16_t st = in->algoNoiseInfo.stNoiseEstFromBscan;
        // Noise mode 1 is chosen when the short-term noise reaches the switch threshold, or when
        // the last search's minimum was at least half of it. With a threshold of 100, a reading of
        // 100 or an earlier minimum of 50 is enough.
        const bool mode1 = g.numActiveNoiseModes >= 2 &&
                           (st >= g.noiseThreshSwitchNoiseMode ||
                            g.minSensedNoiseStrength >= g.noiseThreshSwitchNoiseMode / 2);
        g.curNoiseMode = mode1 ? AFE_HAL_NOISE_MODE_1 : AFE_HAL_NOISE_MODE_0;
        // Op points are numbered through both modes: noise mode 0 comes first and noise mode 1
        // starts at numOpPtsInFirstNoiseMode. In noise mode 0 the search covers the default class,
        // whose first op point is defaultAfeOpPt.
        first = mode1 ? g.numOpPtsInFirstNoiseMode : g.defaultAfeOpPt;
        count = per_class(g, g.curNoiseMode);
    }
    // Both lists were sized at creation, so the range may not grow past them.
    count = std::min<uint32_t>(count, g.opPtListCapacity);
    g.firstProbedOpPt = first;
    g.numProbedOpPt = static_cast<uint16_t>(count);
    g.lastProbedOpPt = static_cast<uint16_t>(first + count - 1);

    // After a search whose choice proved too noisy, the same range is probed in the opposite
    // order. An early end may have left the tail of the list untried, and reversing puts those op
    // points first.
    if (g.handleOverBudgetFreqSearch && g.bLastFreqSearchOverBudget &&
        list_holds_range(g, first, g.numProbedOpPt)) {
        std::reverse(g.pProbedOpPtList, g.pProbedOpPtList + g.numProbedOpPt);
    } else {
        for (uint16_t i = 0; i < g.numProbedOpPt; ++i)
            g.pProbedOpPtList[i] = static_cast<uint16_t>(first + i);
    }
    g.numScannedOpPtsInBatchFreqSearch = 1;
    g.curFfNsResultIndex = 0;
    // minSensedNoiseStrength still holds the previous search's minimum, which the mode choice
    // above needs. This flag makes the first measured frame replace it whatever its value, so an
    // old low minimum cannot win the new search.
    g.freqSearchStart = true;
    g.fCombinePrevFreqSearchResult = false;

    if (g.bLastFreqSearchOverBudget) {
        // Results older than the configured gap are not merged; the order is shuffled instead.
        if (in->timeIn120Hz - tp > g.maxTimeGap120HzCombineFreqSearchResult) {
            randomize_list(g.pProbedOpPtList, g.numProbedOpPt, in->timeIn120Hz);
        } else {
            // Recent results are merged only when both ends of the range are found among them, as
            // a sign that the earlier search covered the same range.
            g.fCombinePrevFreqSearchResult =
                op_pt_in_results(g, g.firstProbedOpPt, g.numProbedOpPt) &&
                op_pt_in_results(g, g.lastProbedOpPt, g.numProbedOpPt);
        }
    }

    g.curProbedOpPtIndex = 0;
    // Taken after reversing or shuffling, so it is the list's first entry and not necessarily
    // firstProbedOpPt.
    g.curProbedOpPt = g.pProbedOpPtList[0];
    request(out, g.curProbedOpPt, ENVGOV_SCAN_MODE_NOISE_SENSING);
    set_scanned(out, g, g.numScannedOpPtsInBatchFreqSearch);
    to_state(g, FREQ_SEARCH);
    g.curAfeSetting = in->currentAfeSetting;
}

void noise_mode_from_op_pt(Gov& g, uint16_t t) {
    if (t < g.numOpPtsInFirstNoiseMode) {
        g.curNoiseMode = AFE_HAL_NOISE_MODE_0;
        g.bAtLowerApPtClass = mode_cap(g, AFE_HAL_NOISE_MODE_0).num_of_classes > 1;
    } else {
        g.curNoiseMode = AFE_HAL_NOISE_MODE_1;
    }
}

// hold is the op point used while the finger stays down, target the one selected after it lifts.
// This turns frame dropping on, so a caller that wants frames delivered during the wait must clear
// fDropFrame after the call, not before it.
void to_wait_until_no_touch(Gov& g, uint16_t hold, uint16_t target) {
    g.waitUntilNoTouchOpPt = hold;
    g.selectedOpPt = target;
    g.fDropFrame = true;
    g.bPrevFrameCnsvLowEnough = false;
    to_state(g, WAIT_UNTIL_NO_TOUCH);
}

// Target t with noise ns; b holds a valid baseline; f asks for the change
// even when the op point stays.
void start_switch_to_primary_cap_op_pt(Gov& g, const env_process_input_type* in,
                                       env_process_output_type* out, uint16_t t, uint32_t ns,
                                       uint16_t b, bool f) {
    out->requestedAfeSetting.scanMode = ENVGOV_SCAN_MODE_MUTUAL;
    // A change of op point is put off when the target's noise is above the immediate-change
    // threshold and waiting is enabled. With baseline 3, target 5 and a threshold of 50, noise 80
    // holds 3 until the finger lifts, while noise 40 goes to 5 at once.
    if (t != b && ns > g.immediateOpChangeNoiseThresh && g.wait_until_no_touch_enable) {
        out->requestedAfeSetting.opPtIndex = b;
        out->afeSettingChangeInd = f ? AFE_SETTING_TO_REQUESTED_SETTING : AFE_SETTING_NO_CHANGE;
        to_wait_until_no_touch(g, b, t);
        return;
    }
    g.selectedOpPt = t;
    out->requestedAfeSetting.opPtIndex = t;
    // After a search the controller is still in noise-sensing mode, so the request must go out
    // even when the op point stays; that is what f is for. The rotated scan passes false because
    // it decides on a mutual frame.
    out->afeSettingChangeInd =
        (f || t != b) ? AFE_SETTING_TO_REQUESTED_SETTING : AFE_SETTING_NO_CHANGE;
    noise_mode_from_op_pt(g, t);
    // Also delays the next attempt to return to the default op point, which measures its gap from
    // this time.
    g.timeLastFreqSearchOrDefaultOpPtAttempted = in->timeIn120Hz;
    to_state(g, SWITCH_TO_SELECTED_OP_PT_HYBRID);
}

// ---- rotated background scan -----------------------------------------------

OpPointRangeSpec bscan_compatible_op_pt_set(const Gov& g, uint16_t o) {
    const int mode = o < g.numOpPtsInFirstNoiseMode ? AFE_HAL_NOISE_MODE_0 : AFE_HAL_NOISE_MODE_1;
    const uint16_t base = mode == AFE_HAL_NOISE_MODE_0 ? 0 : g.numOpPtsInFirstNoiseMode;
    const afe_hal_noise_mode_capability& m = mode_cap(g, mode);
    // A mode without op points per class would divide by zero, so its class is set to
    // num_of_classes, which the test below rejects as out of range.
    const uint32_t cls = m.num_of_op_pts_per_class > 0
                             ? static_cast<uint32_t>(o - base) / m.num_of_op_pts_per_class
                             : m.num_of_classes;
    if (cls >= m.num_of_classes || (mode == AFE_HAL_NOISE_MODE_1 && g.numActiveNoiseModes < 2)) {
        TLOG(TOUCH_LOG_FATAL, "Invalid op point %d\n", static_cast<int>(o - base));
        return OpPointRangeSpec{.startOpi = 0, .numOpPt = per_class(g, AFE_HAL_NOISE_MODE_0)};
    }
    // The set is the class that holds o, in global numbering. With 2 classes of 4 in noise mode 0,
    // op point 6 is in class 1 and the set is 4 to 7.
    return OpPointRangeSpec{
        .startOpi = static_cast<uint16_t>(base + cls * m.num_of_op_pts_per_class),
        .numOpPt = m.num_of_op_pts_per_class};
}

void enable_multi_op_pt_bscan_around_op_pt(Gov& g, env_process_output_type* out, uint16_t o) {
    if (!rotation_ready(g)) return;
    OpPointRangeSpec set = bscan_compatible_op_pt_set(g, o);
    // Each op point of the set needs its own ring, so the set cannot be larger than the number of
    // rings.
    set.numOpPt = std::min<uint16_t>(set.numOpPt, g.numNoncopCnsvBuff);
    // If this set is already rotating, its rings keep their samples and the output count stays at
    // the 0 that env_gov_process put there. Otherwise the rings restart empty, because the same
    // ring index would now stand for another op point.
    if (g.bMultiBscanOpPt && g.bscanSmallestOpPt == set.startOpi &&
        g.bscanOpPtSetSize == set.numOpPt)
        return;
    g.bMultiBscanOpPt = true;
    g.bscanSmallestOpPt = set.startOpi;
    g.bscanOpPtSetSize = set.numOpPt;
    for (uint16_t i = 0; i < set.numOpPt; ++i)
        CircularBufferDescriptorInit(&g.listCbdNoncopCnsv[i], ENVGOV_CNSV_BUFFER_SIZE);
    out->numOpPtRotatedInBscan = set.numOpPt;
    for (uint16_t i = 0; i < set.numOpPt && i < ENV_MAX_ROTATED_OP_PTS; ++i)
        out->listOpPtRotatedInBscan[i] = static_cast<uint16_t>(set.startOpi + i);
}

// The rings of the rotated op points hold signed samples, so the strength is the largest deviation
// from their mean. Samples -10, 20, 5 have mean 5 and give 15. An empty ring gives 0, so callers
// must test that it is full first.
uint16_t noise_from_ring(const CircularBufferDescriptor& cbd, const cnsv_buff_elem* buf) {
    if (cbd.num_elem <= 0 || cbd.head < 0) return 0;
    int32_t sum = 0;
    for (int32_t k = 0, at = cbd.head; k < cbd.num_elem;
         ++k, at = at + 1 >= cbd.capacity ? 0 : at + 1)
        sum += buf[at].cnsv;
    const int32_t mean = static_cast<int16_t>(sum / cbd.num_elem);
    uint16_t best = 0;
    for (int32_t k = 0, at = cbd.head; k < cbd.num_elem;
         ++k, at = at + 1 >= cbd.capacity ? 0 : at + 1)
        best = std::max(best, abs16(buf[at].cnsv - mean));
    return best;
}

// True when the frame's step ends with a switch.
bool change_op_pt_based_on_multi_op_pt_bscan(Gov& g, const env_process_input_type* in,
                                             env_process_output_type* out, uint16_t c) {
    if (!rotation_ready(g) || !g.bMultiBscanOpPt || g.bscanOpPtSetSize == 0) return false;
    // The comparison makes sense only while the panel runs at an op point of the rotating set.
    if (c < g.bscanSmallestOpPt || c >= g.bscanSmallestOpPt + g.bscanOpPtSetSize) return false;
    if (!g.curLtNoiseEstFromCnsl.bReliable) return false;
    SelectedOpPointInfo best{.opi = c, .noiseStrength = 0};
    bool found = false;
    for (uint16_t i = 0; i < g.bscanOpPtSetSize; ++i) {
        const uint16_t op = static_cast<uint16_t>(g.bscanSmallestOpPt + i);
        // The current op point is judged by its long-term estimate further down, not by a ring of
        // the set.
        if (op == c) continue;
        // One op point without a full, recent ring puts off the whole decision, and rotation goes
        // on collecting. Choosing among the rest could pass over the quietest.
        if (!ring_fresh_and_full(g.listCbdNoncopCnsv[i], g.pListNoncopCnsvBuffer[i],
                                 in->timeIn120Hz))
            return false;
        const uint16_t ns = noise_from_ring(g.listCbdNoncopCnsv[i], g.pListNoncopCnsvBuffer[i]);
        if (!found || ns < best.noiseStrength) {
            best = SelectedOpPointInfo{.opi = op, .noiseStrength = ns};
            found = true;
        }
    }
    // A set holding only the current op point offers nothing to compare.
    if (!found) return false;
    // A tie goes to the current op point, which avoids a switch without gain.
    if (g.curLtNoiseEstFromCnsl.ns <= best.noiseStrength)
        best = SelectedOpPointInfo{.opi = c, .noiseStrength = g.curLtNoiseEstFromCnsl.ns};
    // Rotation ends with the decision, even when the current op point wins. It starts again when
    // enable_multi_op_pt_bscan_around_op_pt is called, after a search or after a deferred switch.
    g.bMultiBscanOpPt = false;
    g.bscanOpPtSetSize = 0;
    out->numOpPtRotatedInBscan = 0;
    if (best.opi == c) return false;
    start_switch_to_primary_cap_op_pt(g, in, out, best.opi, best.noiseStrength, c, false);
    return true;
}

// ---- states ----------------------------------------------------------------

void record_probe_result(Gov& g, uint32_t* ns) {
    // Stores the result at the position of the current probe and may raise ns for the caller. When
    // the lists are full, nothing is stored and ns stays as measured.
    const uint16_t cap = g.opPtListCapacity;
    if (g.curFfNsResultIndex >= cap) return;
    FullFrameNoiseSensingResult* r = g.pFfNsResult;
    const uint8_t cur = g.curFfNsResultIndex;
    if (g.handleOverBudgetFreqSearch && g.fCombinePrevFreqSearchResult) {
        const uint8_t n = static_cast<uint8_t>(std::min<uint16_t>(g.numElemInFfNsResult, cap));
        uint8_t i = 0;
        while (i < n && r[i].opi != g.curProbedOpPt) ++i;
        if (i < n) {
            // The new value is stored alone, but the search goes on with the larger of old and
            // new. An op point that gave 70 before and 40 now is stored as 40 and competes as 70,
            // so one quiet frame does not clear it.
            const uint32_t old = r[i].sensedNoiseStrength;
            r[i].sensedNoiseStrength = *ns;
            *ns = std::max(*ns, old);
            // Moves the entry to the current position, so that results of this search fill the
            // front of the array in probe order and the ones not yet probed stay behind them.
            if (i != cur) std::swap(r[i], r[cur]);
        } else {
            // The entry at the current position belongs to another op point, so it moves to the
            // end, if there is room, before it is overwritten.
            if (g.numElemInFfNsResult > cur && g.numElemInFfNsResult < cap)
                r[g.numElemInFfNsResult] = r[cur];
            r[cur] =
                FullFrameNoiseSensingResult{.opi = g.curProbedOpPt, .sensedNoiseStrength = *ns};
            if (g.numElemInFfNsResult < cap) ++g.numElemInFfNsResult;
        }
    } else {
        r[cur] = FullFrameNoiseSensingResult{.opi = g.curProbedOpPt, .sensedNoiseStrength = *ns};
    }
    ++g.curFfNsResultIndex;
}

// The selected op point moves to the same position of the next class of its
// noise mode, when that class exists.
bool move_to_next_class(Gov& g) {
    const int mode =
        g.selectedOpPt < g.numOpPtsInFirstNoiseMode ? AFE_HAL_NOISE_MODE_0 : AFE_HAL_NOISE_MODE_1;
    const afe_hal_noise_mode_capability& m = mode_cap(g, mode);
    if (m.num_of_classes < 2 || m.num_of_op_pts_per_class == 0) return false;
    const uint16_t base = mode == AFE_HAL_NOISE_MODE_0 ? 0 : g.numOpPtsInFirstNoiseMode;
    const uint32_t cls = static_cast<uint32_t>(g.selectedOpPt - base) / m.num_of_op_pts_per_class;
    if (cls + 1 >= m.num_of_classes) return false;
    // Keeps the position within the class: with 4 op points per class, op point 2 becomes 6. The
    // last class has no next one and is refused above.
    g.selectedOpPt = static_cast<uint16_t>(g.selectedOpPt + m.num_of_op_pts_per_class);
    return true;
}

void state_transition_after_freq_search(Gov& g, const env_process_input_type* in,
                                        env_process_output_type* out) {
    const uint32_t min = g.minSensedNoiseStrength;
    // The larger of a fixed rise and a share of the minimum is allowed before the choice counts as
    // too noisy. With a minimum of 40, a fixed rise of 20 and a factor of 0.25, the rise is 20 and
    // the threshold 60.
    const uint32_t rise = std::max(g.overBudgetFreqSearchMinNsRise,
                                   scaled(min, g.overBudgetFreqSearchMinNsRisePercentage));
    g.threshOverBudgetFreqSearchNs =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{min} + rise, UINT32_MAX));
    // The number of op points actually probed, which is less than the list length after an early
    // end. The next search may look for entries to merge only among these.
    g.numElemInFfNsResult = static_cast<uint8_t>(g.curProbedOpPtIndex);
    // Saved before move_to_next_class can change selectedOpPt, so it keeps the op point that was
    // measured as quietest.
    g.opPtMinSensedNoiseStrength = g.selectedOpPt;
    g.bAtLowerApPtClass = min >= g.threshSwitchToLowerOpPtClass && move_to_next_class(g);
    g.bRefNoiseStrengthReliable = true;
    g.refNoiseStrength = static_cast<uint16_t>(std::min<uint32_t>(min, UINT16_MAX));
    g.opPtForRefNoiseEst = g.selectedOpPt;
    // Despite its name, the percentage is used as a plain factor: a minimum of 200 and a value of
    // 0.5 give 100. The configured minimum threshold is the floor, which keeps small fluctuations
    // at quiet op points from counting as a change.
    g.noiseChangeThresh = static_cast<uint16_t>(std::max<uint32_t>(
        g.minSignificantNoiseChangeThresh,
        std::min<uint32_t>(scaled(min, g.significantNoiseChangePercent), UINT16_MAX)));
    start_switch_to_primary_cap_op_pt(g, in, out, g.selectedOpPt, min, g.preFreqSearchOpPt, true);
    // Rotates around the requested op point, not the selected one: if the switch was put off, the
    // panel stays at the old op point for now, and wait_until_no_touch_state moves the set later.
    if (g.programmableBscanFreq)
        enable_multi_op_pt_bscan_around_op_pt(g, out, out->requestedAfeSetting.opPtIndex);
}

void freq_search_state(Gov& g, const env_process_input_type* in, env_process_output_type* out) {
    const uint16_t frameOp = in->currentAfeSetting.opPtIndex;
    uint32_t ns = 0;
    // Only a measurable noise-sensing frame at the probed op point counts. Frames captured before
    // the request took effect are skipped, so noise is not credited to the wrong op point.
    if (in->algoNoiseInfo.frameType != ENVGOV_FRAME_TYPE_NOISE_SENSING ||
        frameOp != g.curProbedOpPt || !frame_noise_strength(g, in, &ns)) {
        if (too_many_unexpected_frames(g)) {
            request(out, g.curProbedOpPt, ENVGOV_SCAN_MODE_NOISE_SENSING);
            set_scanned(out, g, g.numScannedOpPtsInBatchFreqSearch);
        }
        return;
    }
    // Must run before the priority weighting, so that the list keeps unweighted results for a
    // later merge.
    record_probe_result(g, &ns);
    // A percentage below 100 favours this op point: 60 measured at 80 percent competes as 48.
    if (g.hasHighPriorityOpPt && frameOp == g.highPriorityOpPtIndex)
        ns = ns * g.percentBScanNoiseOnPriorityOpPt / kPercent;
    // The strict comparison lets the op point probed first win a tie.
    if (g.freqSearchStart || ns < g.minSensedNoiseStrength) {
        g.freqSearchStart = false;
        g.minSensedNoiseStrength = ns;
        g.selectedOpPt = frameOp;
    }
    ++g.curProbedOpPtIndex;
    // Goes on while op points remain and none was quiet enough. A minimum below
    // earlyFreqSearchEndThresh ends the search at once, leaving the rest of the list unprobed.
    if (g.curProbedOpPtIndex < g.numProbedOpPt &&
        g.minSensedNoiseStrength >= g.earlyFreqSearchEndThresh) {
        g.curProbedOpPt = g.pProbedOpPtList[g.curProbedOpPtIndex];
        g.numUnexpectedFrames = 0;
        request(out, g.curProbedOpPt, ENVGOV_SCAN_MODE_NOISE_SENSING);
        set_scanned(out, g, g.numScannedOpPtsInBatchFreqSearch);
        return;
    }
    state_transition_after_freq_search(g, in, out);
}

bool mutual_at(const env_process_input_type* in, uint16_t op) {
    return in->currentAfeSetting.opPtIndex == op &&
           in->currentAfeSetting.scanMode == ENVGOV_SCAN_MODE_MUTUAL;
}

void wait_until_no_touch_state(Gov& g, const env_process_input_type* in,
                               env_process_output_type* out) {
    // A frame in another setting says nothing reliable about the finger at the held op point, so
    // the touch test is skipped and only the request is repeated in time.
    if (!mutual_at(in, g.waitUntilNoTouchOpPt)) {
        if (too_many_unexpected_frames(g)) {
            g.bPrevFrameCnsvLowEnough = false;
            request(out, g.waitUntilNoTouchOpPt, ENVGOV_SCAN_MODE_MUTUAL);
            out->numScannedOpPtsInBatchFreqSearch = 0;
        }
        out->fRequestDropFrame = g.fDropFrame;
        return;
    }
    // Either a small signal peak or, if configured, a low baseline score is taken as the finger
    // having lifted.
    const bool noTouch =
        in->frameMaxAbsVal < g.noTouchThresh ||
        (g.baselineScoreNoTouchDetection && in->curFrameBsScore < g.noTouchBaselineScoreThresh);
    if (!noTouch) {
        out->fRequestDropFrame = g.fDropFrame;
        return;
    }
    request(out, g.selectedOpPt, ENVGOV_SCAN_MODE_MUTUAL);
    // Dropping ends with this frame; it is not marked as dropped, and the switch state that
    // follows sets no drop request.
    g.fDropFrame = false;
    g.timeLastFreqSearchOrDefaultOpPtAttempted = in->timeIn120Hz;
    // The noise mode is updated only now because the op point stayed the same during the wait.
    noise_mode_from_op_pt(g, g.selectedOpPt);
    to_state(g, SWITCH_TO_SELECTED_OP_PT_HYBRID);
    if (g.programmableBscanFreq) enable_multi_op_pt_bscan_around_op_pt(g, out, g.selectedOpPt);
}

void switch_state(Gov& g, const env_process_input_type* in, env_process_output_type* out) {
    // The request alone does not end this state; the switch counts as done once a mutual frame
    // arrives at the selected op point. Until then no search can start from here.
    if (mutual_at(in, g.selectedOpPt)) {
        TLOG(TOUCH_LOG_MED, "Switched to the best op point %d\n", static_cast<int>(g.selectedOpPt));
        g.bRefNoiseStrengthReliable = false;
        to_state(g, ENVGOV_STABLE);
        return;
    }
    if (too_many_unexpected_frames(g)) {
        request(out, g.selectedOpPt, ENVGOV_SCAN_MODE_MUTUAL);
        out->numScannedOpPtsInBatchFreqSearch = 0;
    }
}

void probe_default_state(Gov& g, const env_process_input_type* in, env_process_output_type* out) {
    uint32_t ns = 0;
    if (in->algoNoiseInfo.frameType != ENVGOV_FRAME_TYPE_NOISE_SENSING ||
        in->currentAfeSetting.opPtIndex != g.curProbedOpPt || !frame_noise_strength(g, in, &ns)) {
        if (too_many_unexpected_frames(g)) {
            request(out, g.curProbedOpPt, ENVGOV_SCAN_MODE_NOISE_SENSING);
            out->numScannedOpPtsInBatchFreqSearch = 1;
        }
        return;
    }
    // Needed whatever the result, since the controller is in noise-sensing mode and must go back
    // to mutual scanning at the op point in use before the probe.
    request(out, g.waitUntilNoTouchOpPt, ENVGOV_SCAN_MODE_MUTUAL);
    // If the default op point is quiet, it becomes the target but is used only after the finger
    // lifts.
    if (ns < g.threshSwitchToDefaultOpPt) {
        g.bAtLowerApPtClass = false;
        g.curNoiseMode = AFE_HAL_NOISE_MODE_0;
        to_wait_until_no_touch(g, g.waitUntilNoTouchOpPt, g.curProbedOpPt);
        // Cleared after the call that sets it: the current op point still works, so touch frames
        // are delivered during this wait.
        g.fDropFrame = false;
        g.curAfeSetting = in->currentAfeSetting;
    } else {
        // The probe failed, so the noise mode saved before it is restored. The switch state then
        // only waits for the old op point to be back in mutual mode.
        g.curNoiseMode = g.curNoiseModeBeforeProbe;
        g.selectedOpPt = g.waitUntilNoTouchOpPt;
        to_state(g, SWITCH_TO_SELECTED_OP_PT_HYBRID);
    }
}

void glove_rule(Gov& g, const env_process_input_type* in, env_process_output_type* out) {
    const touch_mode_t tm = touch_runtime.touch_mode;
    const uint16_t N = g.numOpPtsInFirstNoiseMode;
    if (g.curNoiseMode == AFE_HAL_NOISE_MODE_0 && g.selectedOpPt < N &&
        g.numActiveNoiseModes >= 2 && (tm == GLOVE_MODE || tm == POSSIBLE_GLOVE_MODE)) {
        // Only to a counterpart that noise mode 1 has.
        if (g.selectedOpPt >= mode1_op_pts(g)) return;
        // The counterpart has the same position in noise mode 1: with 8 op points in noise mode 0,
        // op point 3 becomes 11.
        g.selectedOpPt = static_cast<uint16_t>(g.selectedOpPt + N);
        g.curNoiseMode = AFE_HAL_NOISE_MODE_1;
        start_switch_to_primary_cap_op_pt(g, in, out, g.selectedOpPt, g.minSensedNoiseStrength,
                                          g.preFreqSearchOpPt, true);
        g.bAtLowerApPtClass = false;
        TLOG(TOUCH_LOG_MED, "Glove mode:  Switching to operating point %d\n",
             static_cast<int>(g.selectedOpPt));
        // Remembers that a glove caused the move to noise mode 1, so the branch below does not
        // undo a move that a noise search made.
        g.bLongerIntegrationTimeForGlove = true;
    } else if (tm == FINGER_MODE_ONLY && g.bLongerIntegrationTimeForGlove && g.selectedOpPt >= N &&
               !g.bAtLowerApPtClass) {
        // A possible glove keeps noise mode 1: it would enter it again on
        // the next stable frame.
        g.selectedOpPt = static_cast<uint16_t>(g.selectedOpPt - N);
        g.curNoiseMode = AFE_HAL_NOISE_MODE_0;
        start_switch_to_primary_cap_op_pt(g, in, out, g.selectedOpPt, g.minSensedNoiseStrength,
                                          g.preFreqSearchOpPt, true);
        g.bLongerIntegrationTimeForGlove = false;
    }
}

// True when a return to the default op point was started.
bool attempt_to_switch_to_default_op_pt(Gov& g, const env_process_input_type* in,
                                        env_process_output_type* out) {
    const uint16_t frameOp = in->currentAfeSetting.opPtIndex;
    // The panel is away from the default when it uses noise mode 1 or was moved to another class
    // of a mode that has several.
    const bool away = g.curNoiseMode == AFE_HAL_NOISE_MODE_1 ||
                      (g.bAtLowerApPtClass && mode_cap(g, g.curNoiseMode).num_of_classes > 1);
    // A return needs proof of a quiet panel under touch: a clean category from a reliable
    // estimate, on a touched frame. A connected USB cable blocks it if so configured, and a glove
    // does because the default op point lies in noise mode 0.
    if (!away || g.curNoiseCat != VREX_CHARGER_NOISE_LEVEL_CLEAN ||
        !g.curLtNoiseEstFromCnsl.bReliable || in->frameMaxAbsVal < g.touchThresh ||
        !g.AutoSwitchToDefaultOpPt_enabled ||
        (in->usbConnected != 0 && g.utilizeUSBConnectionStatus) ||
        touch_runtime.touch_mode == GLOVE_MODE)
        return false;
    const bool due =
        in->timeIn120Hz - g.timeLastFreqSearchOrDefaultOpPtAttempted > g.minGapBetweenProbing ||
        (g.allowSignificantChangeFreqSearch &&
         noise_changed_significantly(g, in->algoNoiseInfo.stNoiseEstFromBscan, frameOp));
    if (!due) return false;
    // Stamped on the attempt, not on success, so a probe that fails is not repeated before the gap
    // has passed again, unless the noise changes significantly.
    g.timeLastFreqSearchOrDefaultOpPtAttempted = in->timeIn120Hz;
    // Probing measures the default op point before committing to it, at the cost of a
    // noise-sensing frame. Without it the default is simply taken once the finger lifts.
    if (g.probeDefaultOpPtBeforeSwitch) {
        request(out, g.defaultAfeOpPt, ENVGOV_SCAN_MODE_NOISE_SENSING);
        out->numScannedOpPtsInBatchFreqSearch = 1;
        // Saved because the probe may fail, in which case probe_default_state puts it back.
        g.curNoiseModeBeforeProbe = g.curNoiseMode;
        g.curNoiseMode = AFE_HAL_NOISE_MODE_0;
        g.curProbedOpPt = g.defaultAfeOpPt;
        g.waitUntilNoTouchOpPt = frameOp;
        to_state(g, PROBE_DEFAULT_OP_PT);
    } else {
        g.bAtLowerApPtClass = false;
        g.curNoiseMode = AFE_HAL_NOISE_MODE_0;
        to_wait_until_no_touch(g, frameOp, g.defaultAfeOpPt);
        g.fDropFrame = false;
        g.curAfeSetting = in->currentAfeSetting;
    }
    return true;
}

// The order sets the priority: the glove rule runs even without touch, then a decision from the
// rotated scan, then a noise search, and last the return to the default op point. Untouched frames
// stop after the glove rule, since the noise estimates are built from touched frames.
void stable_state(Gov& g, const env_process_input_type* in, env_process_output_type* out) {
    if (!g.enabled || g.numActiveNoiseModes == 0) return;
    glove_rule(g, in, out);
    if (in->frameMaxAbsVal < touch_runtime.ThreshVal) return;
    const uint16_t frameOp = in->currentAfeSetting.opPtIndex;
    // Another frame type means that the controller has not returned to mutual scanning; it is
    // asked to after the third such frame.
    if (in->algoNoiseInfo.frameType != ENVGOV_FRAME_TYPE_MUTUAL) {
        if (too_many_unexpected_frames(g)) {
            request(out, frameOp, ENVGOV_SCAN_MODE_MUTUAL);
            out->numScannedOpPtsInBatchFreqSearch = 0;
        }
        return;
    }
    if (g.programmableBscanFreq && change_op_pt_based_on_multi_op_pt_bscan(g, in, out, frameOp))
        return;
    if (touch_runtime.noisePresent) {
        const uint16_t st = in->algoNoiseInfo.stNoiseEstFromBscan;
        // A raised noise flag alone is not enough once a search has run. Another one needs the
        // minimum gap to have passed, a significant change, or noise above what the last choice
        // allows; otherwise lasting noise would keep the panel searching.
        const bool start =
            !g.fFreqSearchTriggered ||
            in->timeIn120Hz - g.timeLastFreqSearchTriggered > g.minGapBetweenFreqSearch ||
            (g.allowSignificantChangeFreqSearch && noise_changed_significantly(g, st, frameOp)) ||
            (g.handleOverBudgetFreqSearch &&
             g.maxSelOpPtNsOverBudgetFreqSearchDet > g.minSensedNoiseStrength &&
             st > g.threshOverBudgetFreqSearchNs);
        if (start) {
            // The fallback while a switch is put off, and the baseline against which the search's
            // choice is compared.
            g.preFreqSearchOpPt = frameOp;
            // Must come before trigger_freq_search, which reads it to choose the probe order.
            g.bLastFreqSearchOverBudget = last_freq_search_over_budget(g, st);
            // Clearing the flag and the histories makes the next search depend on samples taken
            // after this one.
            touch_runtime.noisePresent = false;
            g.lowNoiseDensity = 0;
            g.highNoiseDensity = 0;
            trigger_freq_search(g, in, out);
            return;
        }
    }
    attempt_to_switch_to_default_op_pt(g, in, out);
}

// Lets callers pass no message pointer: the text then goes to a static slot that nobody reads.
const char** message_slot(const char** msg) {
    static const char* sink = nullptr;
    return msg != nullptr ? msg : &sink;
}

}  // namespace

int32_t env_gov_create(env_handle_type* handle, const vrex_config_type* config) {
    if (handle == nullptr || config == nullptr) return -1;
    const env_config_type& c = config->envGov;
    const afe_hal_power_mode_capability& pm = c.power_mode[AFE_HAL_POWER_MODE_ACTIVE];
    const uint16_t k0 = pm.noise_mode[AFE_HAL_NOISE_MODE_0].num_of_op_pts_per_class;
    const uint16_t k1 = pm.noise_mode[AFE_HAL_NOISE_MODE_1].num_of_op_pts_per_class;
    // Noise mode 0 must have op points, whereas noise mode 1 may have none and is then left
    // inactive.
    if (k0 == 0 || k0 > MAX_NUM_AFE_OP_PT_PER_CLASS || k1 > MAX_NUM_AFE_OP_PT_PER_CLASS) {
        TLOG(TOUCH_LOG_ERR, "ERROR - maxNumPtsPerClass %d <= 0 or > MAX_NUM_AFE_OP_PT_PER_CLASS\n",
             static_cast<int>(std::max<uint16_t>({MAX_NUM_AFE_OP_PT_PER_CLASS, k0, k1})));
        return -1;
    }
    const bool rotation = c.programmable_bscan_freq;
    // Long enough for one class of each noise mode, the largest range a search covers.
    const uint16_t listLen = static_cast<uint16_t>(k0 + k1);
    const size_t samples =
        size_t{ENVGOV_CNSV_BUFFER_SIZE} * (rotation ? 1 + ENVGOV_NUM_NONCOP_CNSV_BUFF : 1);

    Gov* g = nullptr;
    cnsv_buff_elem* cnsv = nullptr;
    FullFrameNoiseSensingResult* results = nullptr;
    uint16_t* probes = nullptr;
    CircularBufferDescriptor* rings = nullptr;
    cnsv_buff_elem** ringBufs = nullptr;
    const size_t rotCount = rotation ? ENVGOV_NUM_NONCOP_CNSV_BUFF : 0;
    // Everything lives in a single allocation with the state struct first. Its address is the
    // handle, and env_gov_destroy frees just that address, so this entry must stay first.
    ConsecutiveMemoryBlocksAllocInfo blocks[] = {
        {.ppBlockStart = reinterpret_cast<void**>(&g), .numBlockBytes = sizeof(Gov)},
        {.ppBlockStart = reinterpret_cast<void**>(&cnsv),
         .numBlockBytes = samples * sizeof(cnsv_buff_elem)},
        {.ppBlockStart = reinterpret_cast<void**>(&results),
         .numBlockBytes = listLen * sizeof(FullFrameNoiseSensingResult)},
        {.ppBlockStart = reinterpret_cast<void**>(&probes),
         .numBlockBytes = listLen * sizeof(uint16_t)},
        {.ppBlockStart = reinterpret_cast<void**>(&rings),
         .numBlockBytes = rotCount * sizeof(CircularBufferDescriptor)},
        {.ppBlockStart = reinterpret_cast<void**>(&ringBufs),
         .numBlockBytes = rotCount * sizeof(cnsv_buff_elem*)},
    };
    void* block = AllocConsecutiveMemoryBlock(blocks, sizeof(blocks) / sizeof(blocks[0]));
    if (block == nullptr) {
        TLOG(TOUCH_LOG_ERR, "ERROR Failed to alloc memeory for env_gov\n");
        return -1;
    }
    // Only the state struct is zeroed, not the lists behind it. Zero means disabled and without
    // active noise modes, so the governor does nothing until env_gov_reset has succeeded.
    memset(block, 0, sizeof(Gov));
    g->pCnsvBuffer = cnsv;
    g->pFfNsResult = results;
    g->pProbedOpPtList = probes;
    g->opPtListCapacity = listLen;
    g->state = ENVGOV_STABLE;
    g->curNoiseMode = AFE_HAL_NOISE_MODE_0;
    g->curNoiseModeBeforeProbe = AFE_HAL_NOISE_MODE_0;
    // An op point that matches none, so the first noise sample starts a fresh estimate.
    g->curLtNoiseEstFromCnsl = noise_est_info_type{.bReliable = false,
                                                   .numFramesUsedForEst = 0,
                                                   .ns = 0,
                                                   .time_in_120Hz = 0,
                                                   .afe_opi = ENVGOV_NO_OP_PT};
    g->curNoiseCat = VREX_CHARGER_NOISE_LEVEL_CLEAN;
    g->defaultAfeSetting = c.currAfeSetting;
    CircularBufferDescriptorInit(&g->cbdCnsv, ENVGOV_CNSV_BUFFER_SIZE);
    if (rotation) {
        g->listCbdNoncopCnsv = rings;
        g->pListNoncopCnsvBuffer = ringBufs;
        g->numNoncopCnsvBuff = ENVGOV_NUM_NONCOP_CNSV_BUFF;
        for (uint16_t i = 0; i < ENVGOV_NUM_NONCOP_CNSV_BUFF; ++i) {
            // The first slice of samples belongs to the current op point's ring, so rotated ring i
            // starts one slice further on.
            ringBufs[i] = cnsv + size_t{ENVGOV_CNSV_BUFFER_SIZE} * (1u + i);
            CircularBufferDescriptorInit(&rings[i], ENVGOV_CNSV_BUFFER_SIZE);
        }
    }
    *handle = g;
    return 0;
}

// Loads the configuration and returns to the stable state. Every failure after the fields are
// loaded sets numActiveNoiseModes to 0, which keeps stable_state idle and makes
// env_gov_force_freq_search refuse.
int32_t env_gov_reset(env_handle_type handle, const vrex_config_type* config) {
    Gov* gp = as_gov(handle);
    if (gp == nullptr || config == nullptr) return -1;
    Gov& g = *gp;
    const env_config_type& c = config->envGov;
    g.enabled = c.enabled;
    g.AutoSwitchToDefaultOpPt_enabled = c.AutoSwitchToDefaultOpPt_enabled;
    g.wait_until_no_touch_enable = c.wait_until_no_touch_enable;
    g.scanAllOpPt = c.scanAllOpPt;
    g.utilizeUSBConnectionStatus = c.utilizeUSBConnectionStatus;
    g.hasHighPriorityOpPt = c.hasHighPriorityOpPt;
    g.highPriorityOpPtIndex = c.highPriorityOpPtIndex;
    g.percentBScanNoiseOnPriorityOpPt = c.percentBScanNoiseOnPriorityOpPt;
    g.numRxLine = config->lcd.numRxLine;
    g.numTxLine = config->lcd.numTxLine;
    g.numBackgroundScanLine = config->lcd.numBackgroundScanLine;
    g.numRxLineNoiseSensing = config->lcd.numRxLineNoiseSensing;
    g.numTxLineNoiseSensing = config->lcd.numTxLineNoiseSensing;
    g.columnProcessingNoiseSensingFrame = c.columnProcessingNoiseSensingFrame;
    g.noiseThreshSwitchNoiseMode = c.noiseThreshSwitchNoiseMode;
    g.numAfeOpPtClasses = c.numAfeOpPtClasses;
    g.numAfeOpPtPerClass = c.numAfeOpPtPerClass;
    g.defaultAfeOpPtClass = c.defaultAfeOpPtClass;
    g.minGapBetweenFreqSearch = ms_to_ticks(c.freqSearchRecurLimitMs);
    g.minGapBetweenProbing = ms_to_ticks(c.probeDefaultOpPtTimeoutMs);
    g.maxTimeGap120HzCombineFreqSearchResult = ms_to_ticks(c.maxTimeGapCombineFreqSearchResult);
    g.noiseThreshTriggerFreqSearch = c.noiseThreshTriggerFreqSearch;
    g.threshSwitchToLowerOpPtClass = c.threshSwitchToLowerOpPtClass;
    g.maxSelOpPtNsOverBudgetFreqSearchDet = c.maxSelOpPtNsOverBudgetFreqSearchDet;
    g.threshSwitchToDefaultOpPt = c.threshSwitchToDefaultOpPt;
    g.overBudgetFreqSearchMinNsRise = c.overBudgetFreqSearchMinNsRise;
    g.overBudgetFreqSearchMinNsRisePercentage = c.overBudgetFreqSearchMinNsRisePercentage;
    g.touchThresh = config->touchDetection.fingerDetectionThreshold;
    // The configured value is unsigned but is compared with a signed frame peak, so it is clamped
    // to keep it from turning negative.
    g.noTouchThresh = static_cast<int32_t>(std::min<uint32_t>(c.noTouchThresh, INT32_MAX));
    g.noTouchBaselineScoreThresh = c.noTouchBaselineScoreThresh;
    g.significantNoiseChangePercent = c.significantNoiseChangePercent;
    g.minSignificantNoiseChangeThresh = c.minSignificantNoiseChangeThresh;
    g.ultraNoiseThreshold = config->noiseRobustness.noiseLevelUltraThreshold;
    g.highNoiseThreshold = config->noiseRobustness.noiseLevelHighThreshold;
    g.mediumNoiseThreshold = config->noiseRobustness.noiseLevelMediumThreshold;
    g.lowNoiseThreshold = config->noiseRobustness.noiseLevelLowThreshold;
    g.impulseNoiseDebounce = c.impulseNoiseDebounce;
    g.earlyFreqSearchEndThresh = c.earlyFreqSearchEndThresh;
    g.noTouchNoiseThresh = c.noTouchNoiseThresh;
    g.noTouchMinNumContLowNoiseFrames = c.noTouchMinNumContLowNoiseFrames;
    g.immediateOpChangeNoiseThresh = c.immediateOpChangeNoiseThresh;
    g.allowSignificantChangeFreqSearch = c.allow_noise_significant_change_triggered_freq_search;
    g.baselineScoreNoTouchDetection = c.baseline_score_no_touch_detection;
    g.handleOverBudgetFreqSearch = c.handle_over_budget_freq_search;
    g.probeDefaultOpPtBeforeSwitch = c.probe_default_op_pt_before_switch;
    // Rotation needs the rings made at creation.
    g.programmableBscanFreq = c.programmable_bscan_freq && rotation_ready(g);
    g.lowNoiseFreqSearchTriggerThd = c.lowNoiseFreqSearchTriggerThd;
    g.lowNoiseFreqSearchTriggerCount = c.lowNoiseFreqSearchTriggerCount;
    g.highNoiseFreqSearchTriggerThd = c.highNoiseFreqSearchTriggerThd;
    g.highNoiseFreqSearchTriggerCount = c.highNoiseFreqSearchTriggerCount;
    g.highNoiseDensityFreqSearchTriggerCount = c.highNoiseDensityFreqSearchTriggerCount;
    g.minSensedNoiseStrength = 0;
    g.lowNoiseDensity = 0;
    g.highNoiseDensity = 0;

    // Copied rather than referenced, so later steps do not depend on the caller's configuration
    // staying alive.
    g.activePowerModeSpec = c.power_mode[AFE_HAL_POWER_MODE_ACTIVE];
    const afe_hal_noise_mode_capability& m0 = mode_cap(g, AFE_HAL_NOISE_MODE_0);
    const afe_hal_noise_mode_capability& m1 = mode_cap(g, AFE_HAL_NOISE_MODE_1);
    if (m0.num_of_classes == 0) {
        g.numActiveNoiseModes = 0;
        TLOG(TOUCH_LOG_FATAL, "Number of noise modes in ACTIVE mode is configured to be zero!");
        return -1;
    }
    // The probe and result lists were sized at creation: a configuration
    // that asks for more op points per class leaves the governor inert.
    const uint32_t k1 = noise_mode_usable(m1) ? m1.num_of_op_pts_per_class : 0;
    if (m0.num_of_op_pts_per_class == 0 || m0.num_of_op_pts_per_class + k1 > g.opPtListCapacity) {
        g.numActiveNoiseModes = 0;
        TLOG(TOUCH_LOG_ERR, "ERROR - maxNumPtsPerClass %d <= 0 or > MAX_NUM_AFE_OP_PT_PER_CLASS\n",
             static_cast<int>(std::max<uint32_t>(
                 {MAX_NUM_AFE_OP_PT_PER_CLASS, m0.num_of_op_pts_per_class, k1})));
        return -1;
    }
    // Must precede the total below, because mode1_op_pts returns 0 while fewer than two modes are
    // active.
    g.numActiveNoiseModes = noise_mode_usable(m1) ? 2 : 1;
    const uint32_t n0 = uint32_t{m0.num_of_classes} * m0.num_of_op_pts_per_class;
    // Op points are numbered in 16 bits through both modes, so the total must fit or numbers would
    // wrap onto others.
    if (n0 + mode1_op_pts(g) > UINT16_MAX) {
        g.numActiveNoiseModes = 0;
        TLOG(TOUCH_LOG_FATAL, "Number of noise modes in ACTIVE mode is configured to be zero!");
        return -1;
    }
    g.numOpPtsInFirstNoiseMode = static_cast<uint16_t>(n0);
    uint16_t cls = c.defaultAfeOpPtClass;
    if (cls >= m0.num_of_classes) {
        TLOG(TOUCH_LOG_ERR, "Default op point class %d out of range\n", static_cast<int>(cls));
        cls = 0;
    }
    // The first op point of the default class: class 1 with 4 op points per class gives 4. A class
    // out of range was replaced by 0 above.
    g.defaultAfeOpPt = static_cast<uint16_t>(cls * m0.num_of_op_pts_per_class);
    g.selectedOpPt = g.defaultAfeOpPt;
    g.curAfeSetting = c.currAfeSetting;
    g.bLongerIntegrationTimeForGlove = false;
    g.fDropFrame = false;
    // The noise rings, the last search's time and its results are not cleared, so they carry over
    // a reset.
    to_state(g, ENVGOV_STABLE);
    return 0;
}

int32_t env_gov_destroy(env_handle_type* handle) {
    // Destroying an empty handle succeeds, so calling this twice through the same pointer does no
    // harm.
    if (handle == nullptr || *handle == nullptr) return 0;
    MM_FREE(*handle);
    *handle = nullptr;
    return 0;
}

int32_t env_gov_enable(env_handle_type handle, bool enable, const char** msg,
                       const env_config_type* config) {
    static_cast<void>(config);
    Gov* g = as_gov(handle);
    if (g == nullptr) {
        *message_slot(msg) = kErrMsgForceFreqSearch;
        return -1;
    }
    // Asking for the setting already in force succeeds in any state, even during a search.
    if (enable == g->enabled) return 0;
    // A change is refused while a search, wait or switch is running, because the controller may be
    // in a noise-sensing mode that the governor still has to undo.
    if (g->state != ENVGOV_STABLE) {
        *message_slot(msg) = kErrMsgEnvGovEnable;
        return -1;
    }
    g->enabled = enable;
    to_state(*g, ENVGOV_STABLE);
    g->fDropFrame = false;
    return 0;
}

int32_t env_gov_force_freq_search(env_handle_type handle, const char** msg) {
    Gov* g = as_gov(handle);
    // A governor that cannot search (no op points) counts as disabled.
    if (g == nullptr || !g->enabled || g->numActiveNoiseModes == 0) {
        *message_slot(msg) = kErrMsgForceFreqSearch;
        return -1;
    }
    // This only arms the search; the next env_gov_process call starts it. It bypasses the noise
    // flag, the touch test and the minimum gap that stable_state applies.
    to_state(*g, FORCE_FREQ_SEARCH);
    return 0;
}

int32_t env_gov_process(env_handle_type handle, const env_process_input_type* in,
                        env_process_output_type* out, const env_config_type* config) {
    static_cast<void>(config);
    Gov* gp = as_gov(handle);
    if (gp == nullptr || in == nullptr || out == nullptr) return 0;
    Gov& g = *gp;
    // The outputs start from no change on every call, so a state handler writes only what it
    // wants. One handler runs per frame, and a state it enters is handled from the next frame on.
    out->numOpPtRotatedInBscan = 0;
    out->fRequestDropFrame = false;
    out->afeSettingChangeInd = AFE_SETTING_NO_CHANGE;
    out->requestedAfeSetting.powerMode = in->currentAfeSetting.powerMode;
    out->fPreventIdle = touch_runtime.potential_water_flag;
    switch (g.state) {
        case ENVGOV_STABLE:
            stable_state(g, in, out);
            break;
        case FREQ_SEARCH:
            freq_search_state(g, in, out);
            break;
        case WAIT_UNTIL_NO_TOUCH:
            wait_until_no_touch_state(g, in, out);
            break;
        case SWITCH_TO_SELECTED_OP_PT_HYBRID:
            switch_state(g, in, out);
            break;
        case FORCE_FREQ_SEARCH:
            // A reset that found no op point since the command leaves nothing to probe.
            if (g.numActiveNoiseModes == 0) {
                to_state(g, ENVGOV_STABLE);
                break;
            }
            // A forced search does not pass through stable_state, so the baseline op point is
            // taken from this frame.
            g.preFreqSearchOpPt = in->currentAfeSetting.opPtIndex;
            trigger_freq_search(g, in, out);
            break;
        case PROBE_DEFAULT_OP_PT:
            probe_default_state(g, in, out);
            break;
        default:
            break;
    }
    return 0;
}

uint16_t UpdateNoiseEstFromCnsl(env_handle_type gov, const vrex_config_type* config,
                                vrex_raw_data_type* bscan, int16_t frameMaxAbsVal,
                                int32_t idxMaxAbsVal, uint32_t timeT,
                                const env_afe_setting_type* setting) {
    static_cast<void>(config);
    Gov* gp = as_gov(gov);
    if (gp == nullptr || setting == nullptr) return 0;
    Gov& g = *gp;
    const int32_t nRx = g.numRxLine;
    // Without background data or a line width there are no lines, and the loops below do nothing.
    const int32_t nBg = bscan != nullptr && nRx > 0 ? std::max(g.numBackgroundScanLine, 0) : 0;
    const uint16_t op = setting->opPtIndex;
    const int32_t m = frameMaxAbsVal;

    if (!g.programmableBscanFreq) {
        // Without rotation all lines are measured at the current op point, so the strength is the
        // largest deviation over every line and column. The medians are subtracted in the caller's
        // buffer.
        uint16_t nsv = 0;
        for (int32_t l = 0; l < nBg; ++l) {
            vrex_raw_data_type* line = bscan + l * nRx;
            remove_line_median(line, nRx);
            for (int32_t i = 0; i < nRx; ++i) nsv = std::max(nsv, abs16(line[i]));
        }
        update_cur_op_pt_lt_noise_strength(g, nsv, m, timeT, op);
        set_noise_category(g);
        return nsv;
    }

    g.bNoncopCnsvUpdated = false;
    if (m < touch_runtime.ThreshVal || nBg == 0) {
        // Still called, so that a new op point restarts the estimate and an ageing one loses its
        // reliability.
        update_cur_op_pt_lt_noise_strength(g, 0, m, timeT, op);
        return 0;
    }
    // The column of the strongest touch, where the finger couples the noise in. With 16 columns,
    // index 35 gives column 3; the second modulo brings a negative index back into range, so -1
    // gives 15.
    const int32_t col = ((idxMaxAbsVal % nRx) + nRx) % nRx;
    // Lines past the frame's op-point list count as measured at its op point.
    const int32_t listed = std::min<int32_t>({nBg, setting->numBscanOpPt, VREX_NUM_BSCAN_OP_PTS});
    auto line_op = [&](int32_t l) { return l < listed ? setting->listBscanOpPt[l] : op; };
    bool allCurrent = true;
    // All medians are removed before any line is used, since both branches below read the
    // residuals.
    for (int32_t l = 0; l < nBg; ++l) {
        remove_line_median(bscan + l * nRx, nRx);
        if (line_op(l) != op) allCurrent = false;
    }
    // When every line was taken at the current op point, the frame gives one sample, the largest
    // of the lines. In a mixed frame each line at the current op point is a sample of its own.
    if (allCurrent) {
        uint16_t v = 0;
        for (int32_t l = 0; l < nBg; ++l) v = std::max(v, abs16(bscan[l * nRx + col]));
        update_cur_op_pt_lt_noise_strength(g, v, m, timeT, op);
        return v;
    }
    uint16_t result = 0;
    for (int32_t l = 0; l < nBg; ++l) {
        const int16_t kept = bscan[l * nRx + col];
        const uint16_t lop = line_op(l);
        if (lop == op) {
            update_cur_op_pt_lt_noise_strength(g, abs16(kept), m, timeT, op);
            result = std::max(result, abs16(kept));
        } else if (g.bMultiBscanOpPt && lop >= g.bscanSmallestOpPt &&
                   lop < g.bscanSmallestOpPt + g.bscanOpPtSetSize) {
            // Ring positions count from the start of the set. The set was limited to the number of
            // rings when rotation began, so the index stays in range. Lines at op points outside
            // the set are ignored.
            const uint16_t r = static_cast<uint16_t>(lop - g.bscanSmallestOpPt);
            // Stored with its sign, unlike the current op point's magnitudes, because
            // noise_from_ring measures the deviation from the mean.
            ring_append(g.listCbdNoncopCnsv[r], g.pListNoncopCnsvBuffer[r], kept, timeT);
            g.bNoncopCnsvUpdated = true;
        }
    }
    // Covers the current op point only, and is 0 if no line was taken at it.
    return result;
}

int16_t env_gov_process_noise_sensing_frame(const vrex_charger_noise_info_internal_type* info) {
    if (info == nullptr) return 0;
    const int32_t rows = info->numTxLineNoiseSensing;
    const int32_t cols = info->numRxLineNoiseSensing;
    if (rows <= 0 || cols <= 0 || rows > kMaxNoiseSensingSamples ||
        cols > kMaxNoiseSensingSamples || rows * cols > kMaxNoiseSensingSamples)
        return 0;
    // Always takes the mean per column, whatever the governor's configuration says, since there is
    // no handle here. A result of 0 stands for a missing or oversized frame as well as for no
    // noise.
    return noise_sensing_strength(info->rawData, rows, cols, true);
}

int32_t env_gov_frame_step(env_handle_type gov, uint32_t timeIn120Hz, const vrex_input_type* input,
                           env_process_input_type* govInput, vrex_output_type* output,
                           const vrex_config_type* config) {
    if (input == nullptr || govInput == nullptr || output == nullptr || config == nullptr) return 0;
    govInput->timeIn120Hz = timeIn120Hz;
    govInput->currentAfeSetting = input->currAfeSetting;
    govInput->usbConnected = (input->event & EVENT_USB_CONNECTED) != 0 ? 1u : 0u;
    govInput->curFrameBsScore = touch_runtime.Curr_Baseline_Score;
    // The raw data reaches at least to the end of its mutual region, where a
    // noise-sensing frame is delivered.
    if (govInput->rawDataSamples == 0 && govInput->algoNoiseInfo.rawData == input->rawData) {
        // Filled in only when the caller gave no count and the noise data is the frame's own
        // buffer. Offset and size are halved to count 16-bit samples: offset 128 and size 4096
        // give 64 + 2048 = 2112. A count left at 0 makes frame_noise_strength refuse the frame.
        const AfeOffsetSizeType& r = input->rawDataInfo.Region2D.PrimaryCapWithBackgroundNoise;
        if (r.offset >= 0 && r.size > 0)
            govInput->rawDataSamples = static_cast<uint32_t>(r.offset / 2 + r.size / 2);
    }
    env_gov_process(gov, govInput, &output->envOutput, &config->envGov);
    vrex_touch_output_frame_type& f0 = output->touchOutput.frame[0];
    if (output->envOutput.fRequestDropFrame) {
        // A dropped frame goes out as a single frame without fingers. hasTouch is set all the
        // same, the mark that fPreventIdle also uses below.
        output->touchOutput.numFrame = 1;
        f0.isDropFrame = true;
        f0.hasTouch = true;
        f0.numTouch = 0;
    }
    if (output->envOutput.fPreventIdle) f0.hasTouch = true;
    return 0;
}

vrex_charger_noise_level_type env_gov_get_noise_category(env_handle_type gov) {
    const Gov* g = as_gov(gov);
    // Without a governor the answer is a clean panel, which matches the category set at creation.
    return g != nullptr ? g->curNoiseCat : VREX_CHARGER_NOISE_LEVEL_CLEAN;
}

env_internal_state_type env_gov_get_state(env_handle_type gov) {
    const Gov* g = as_gov(gov);
    if (g == nullptr) return ENVGOV_STABLE;
    return g->state;
}

bool env_gov_drop_frame_requested(env_handle_type gov) {
    const Gov* g = as_gov(gov);
    // Reads the governor's own flag, which can be set as soon as a switch is put off, whereas the
    // frame output asks for a drop only on frames handled in the waiting state.
    return g != nullptr && g->fDropFrame;
}

uint16_t env_gov_get_impulse_noise_debounce(env_handle_type gov) {
    const Gov* g = as_gov(gov);
    return g != nullptr ? g->impulseNoiseDebounce : 0;
}

void env_gov_get_log_values(env_handle_type gov, env_gov_log_values_type* out) {
    if (out == nullptr) return;
    *out = env_gov_log_values_type{};
    // The getters accept a null handle, so state and category are filled in either way; the
    // remaining fields then keep their defaults.
    out->state = env_gov_get_state(gov);
    out->curNoiseCat = env_gov_get_noise_category(gov);
    const Gov* g = as_gov(gov);
    if (g == nullptr) return;
    out->timeLastFreqSearchTriggered = g->timeLastFreqSearchTriggered;
    out->timeLastFreqSearchOrDefaultOpPtAttempted = g->timeLastFreqSearchOrDefaultOpPtAttempted;
    out->refNoiseStrength = g->refNoiseStrength;
    out->curLtNoiseEstReliable = g->curLtNoiseEstFromCnsl.bReliable;
    out->bRefNoiseStrengthReliable = g->bRefNoiseStrengthReliable;
}
