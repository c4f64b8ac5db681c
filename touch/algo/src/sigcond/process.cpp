// Run-time state and the signal-conditioning pipeline: the intake of an AFE
// frame, the baseline reset it may serve, and the conditioning of the frame.
#include "algo/process.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <limits>

#include "algo/baseline.h"
#include "algo/charger_noise_detection.h"
#include "algo/display_filter.h"
#include "algo/image_utils.h"
#include "algo/palm_rejection.h"
#include "algo/panel_profiles.h"
#include "algo/self_cap_water.h"
#include "algo/visualization.h"
#include "algo/vrex_api_state.h"
#include "algo/vrex_touch_processing.h"
#include "algo/water_temporal.h"
#include "common/touch_log.h"
#include "osal/mm_memory.h"

// Shared frame buffers of the whole pipeline. signal_conditioning_modules_init allocates them and
// signal_conditioning_modules_destroy frees them; signal_conditioning takes a null image as the
// sign that there is nothing to work on.
signal_conditioning_images_type sc_images;

// The hooks start at their defaults, so they can be called before a panel is selected.
// select_panel_hooks rewrites them during init, and one set serves the whole program, not one
// instance.
score_baseline_fn ScoreBaseline = ScoreBaselineDefault;
region_reset_decision_fn baseline_score_regions_reset_decision =
    baseline_score_regions_reset_decision_default;
check_stuck_baseline_fn check_stuck_baseline = check_stuck_baseline_default;
recover_dead_pixel_fn recover_dead_pixel = interpolate_notch_area_default;
suppress_edge_noise_fn suppress_edge_noise = suppress_edge_noise_default;
baseline_negative_control_fn baseline_negative_control = baseline_negative_control_default;
self_cap_bezel_filter_fn self_cap_bezel_filter = self_cap_bezel_filter_default;
boost_signal_fn spatial_filter_to_boost_signal_by_signature = boost_signal_by_signature_default;

int16_t check_stuck_baseline_default(const int16_t*, const vrex_config_type*) {
    return 0;
}
void interpolate_notch_area_default(int16_t*) {}
int16_t suppress_edge_noise_default(int16_t*, uint16_t, uint16_t) {
    return 0;
}
uint16_t baseline_negative_control_default(void) {
    return 1;
}
int self_cap_bezel_filter_default(int, int, const int16_t*, int16_t) {
    return 0;
}
int16_t boost_signal_by_signature_default(int16_t*, uint16_t, uint16_t, uint16_t, int16_t*,
                                          int16_t*) {
    return 0;
}

// Empty sink: the calls made through report() mark the stages of the pipeline but send nothing
// here.
void send_raw_report(const int16_t*, const int16_t*, const int16_t*, uint16_t) {}

namespace {

// Sizes recentFrames in init and the ring descriptor in ReloadConfigurationAlgo; both must use the
// same count or the ring would index past its memory.
constexpr int kRingFrames = 4;
// Number of hybrid frames in pEwmaHistBuff. ReloadConfigurationAlgo cuts that one block into this
// many histories, so the allocation and the slicing have to agree.
constexpr int kEwmaHistories = 10;
constexpr int kTempShockRowRegions = 8;
constexpr int kTempShockColRegions = 6;
constexpr int kTempShockRegions = kTempShockRowRegions * kTempShockColRegions;
constexpr int kTempShockWork = 144;  // samples of the largest region
constexpr int32_t kPseudoPressureScaleDefault = 40;
constexpr uint16_t kMinIirShift = 4;
constexpr uint16_t kPanelDefault = 0;
constexpr uint16_t kPanelDefaultToo = 4;
constexpr uint16_t kPanelProfile1 = 1;
constexpr uint16_t kPanelProfile2 = 2;
constexpr uint16_t kPanelProfile3 = 3;
constexpr uint16_t kPanelSignatureBoost = 5;
constexpr uint16_t kPanelUnstableEdge = 179;
constexpr uint8_t kUnstableEdgeBand = 2;
constexpr int kUnstableEdgeDebounce = 25;

// Consecutive frames dropped for impulse noise. A frame that gets past impulse_noise sets it back
// to zero.
int impulseNoiseDebounceCount;
// Evidence for a shock in each direction, kept across frames: a vote raises one and lowers the
// other, and a frame with no candidate clears both.
uint16_t TempShock_Count_COLD_TO_HOT;
uint16_t TempShock_Count_HOT_TO_COLD;
// One hold-off counter per region, in row-major region order. While it is nonzero the region has
// recently seen a finger or palm and may not vote for a temperature shock.
uint8_t TouchPalmDetectCnt[kTempShockRegions];
int16_t row_region_size[kTempShockRowRegions];
int16_t col_region_size[kTempShockColRegions];
uint16_t tempShockRows;
uint16_t tempShockCols;
bool tempShockRegionsComputed;
int16_t tempShockWork[kTempShockWork];
// Zero whenever no scratch is allocated, which makes publish_baselines return before it touches
// the buffer.
uint32_t scratchSamples;  // what the frame scratch was made with

// Takes the pointer by reference so that it can null it after freeing. That lets destroy run after
// a partly failed init, or twice in a row, without freeing a block a second time.
template <typename T>
void release(T*& p) {
    if (p == nullptr) return;
    MM_FREE(p);
    p = nullptr;
}

// Samples of the pixels plus the background lines behind them. 16 rows, 2 background lines and 32
// columns give (16 + 2) x 32 = 576, of which the first 512 are pixels. The product is formed in 32
// bits.
uint32_t hybrid_samples() {
    return (uint32_t{touch_runtime.Row} + touch_runtime.numBackgroundScanLine) * touch_runtime.Col;
}

// Stores the result even when the allocation fails, so a failed slot reads null. It doesn't free
// what the slot held before, so destroy has to run before a second init. The memory is not cleared
// here.
template <typename T>
bool make(T** p, size_t count) {
    *p = static_cast<T*>(MM_MALLOC(count * sizeof(T)));
    return *p != nullptr;
}

void select_panel_hooks_default() {
    ScoreBaseline = ScoreBaselineDefault;
    baseline_score_regions_reset_decision = baseline_score_regions_reset_decision_default;
    check_stuck_baseline = check_stuck_baseline_default;
    recover_dead_pixel = interpolate_notch_area_default;
    suppress_edge_noise = suppress_edge_noise_default;
    baseline_negative_control = baseline_negative_control_default;
    self_cap_bezel_filter = self_cap_bezel_filter_default;
    spatial_filter_to_boost_signal_by_signature = boost_signal_by_signature_default;
}

// Starts from the defaults so that no hook of an earlier panel survives a change of panel. A
// profile then overrides just the hooks it needs, and an unsupported ID returns false with the
// defaults in place, which makes init fail.
bool select_panel_hooks(uint16_t panelId) {
    select_panel_hooks_default();
    switch (panelId) {
        case kPanelDefault:
        case kPanelDefaultToo:
            return true;
        case kPanelProfile1:
            ScoreBaseline = profile1_score_baseline;
            check_stuck_baseline = profile1_check_stuck_baseline;
            recover_dead_pixel = profile1_interpolate_notch;
            suppress_edge_noise = profile1_suppress_edge_noise;
            baseline_negative_control = profile1_baseline_negative_control;
            return true;
        case kPanelProfile2:
            ScoreBaseline = profile2_score_baseline;
            check_stuck_baseline = profile2_check_stuck_baseline;
            return true;
        case kPanelProfile3:
            ScoreBaseline = profile3_score_baseline;
            check_stuck_baseline = profile3_check_stuck_baseline;
            return true;
        case kPanelSignatureBoost:
            spatial_filter_to_boost_signal_by_signature = boost_signal_by_signature;
            return true;
        case kPanelUnstableEdge:
            check_stuck_baseline = check_stuck_baseline_unstableEdge;
            // memset writes the value into each byte, so the entries read as kUnstableEdgeBand
            // only as long as they are one byte wide.
            memset(touch_runtime.stuckEdge_EdgeThickness.distToedges, kUnstableEdgeBand,
                   sizeof touch_runtime.stuckEdge_EdgeThickness.distToedges);
            touch_runtime.stuckEdgeDebounce = kUnstableEdgeDebounce;
            self_cap_bezel_filter = profile179_self_cap_bezel_filter;
            suppress_edge_noise = profile179_suppress_edge_noise;
            return true;
        default:
            TOUCH_LOG(TOUCH_LOG_ERR, "Panel ID not supported");
            return false;
    }
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// number.
int16_t clamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// Searches the pixels only, not the background lines. The positions come back as 32-bit indices
// and fit in 16 bits because PixelNum is itself a 16-bit count.
void find_max_min(const int16_t* img, signal_conditioning_output_type* SC_out) {
    uint32_t pMax = 0;
    uint32_t pMin = 0;
    Find_Max_Min(img, touch_runtime.PixelNum, &SC_out->max, &SC_out->min, &pMax, &pMin);
    SC_out->posMax = static_cast<uint16_t>(pMax);
    SC_out->posMin = static_cast<uint16_t>(pMin);
}

}  // namespace

// Bytes the framework copied: the sum of the present regions it copies. It
// leaves out both partial-scan parts, which nothing here reads, so a region
// laid out behind one ends past the data.
int32_t vrex_frame_data_bytes(const AfeMemoryMappedBufferType& m) {
    const AfeOffsetSizeType regions[] = {m.Region2D.PrimaryCapWithBackgroundNoise,
                                         m.Region2D.ConcurrentSelfCapRx,
                                         m.Region2D.ConcurrentSelfCapTx,
                                         m.Buttons.PrimaryCap,
                                         m.Buttons.BackgroundNoise,
                                         m.Buttons.ConcurrentSelfCapRx,
                                         m.Buttons.ConcurrentSelfCapTx};
    int32_t total = 0;
    // With a mutual region of 1000 bytes and 20 bytes of keys the total is 1020. Keys at offset
    // 1000 end at 1020 and fit; keys at offset 1100, behind a 100-byte partial scan, end at 1120
    // and are refused by the callers' bounds checks.
    for (const AfeOffsetSizeType& r : regions)
        if (r.offset >= 0 && r.size > 0) total += r.size;
    return total;
}

// The region's first sample, or NULL when it is absent or does not lie
// inside the frame data with at least `needed` bytes.
int16_t* vrex_region_samples(const vrex_input_type* input, const AfeOffsetSizeType& r,
                             int32_t needed, int32_t total) {
    if (input->rawData == nullptr || r.offset < 0 || r.size <= 0 || r.size < needed) return nullptr;
    // Samples are 16 bits wide, so an odd offset is rounded down to the sample it falls in: offset
    // 7 becomes 6, which is index 3.
    const int32_t offset = r.offset & ~1;
    // The whole region has to lie inside the data, not just the needed bytes, because
    // copy_button_data hands the region's full size on to its readers.
    if (offset + r.size > total) return nullptr;
    return input->rawData + offset / 2;
}

const int16_t* vrex_frame_region(const int16_t* data, const AfeOffsetSizeType& r, uint32_t samples,
                                 int32_t dataBytes) {
    if (data == nullptr || r.offset < 0) return nullptr;
    // The sizes are compared in 64 bits so that a large sample count or offset can't overflow the
    // sum. Here only the requested samples must fit; a region that is longer than that is
    // accepted.
    const int64_t bytes = int64_t{samples} * int64_t{sizeof(int16_t)};
    const int64_t start = r.offset & ~1;
    if (r.size < bytes || start + bytes > dataBytes) return nullptr;
    return data + start / 2;
}

namespace {

void compute_temp_shock_regions() {
    const touch_runtime_type& tr = touch_runtime;
    // The split depends on nothing but the panel size, so it is kept until Row or Col changes.
    if (tempShockRegionsComputed && tempShockRows == tr.Row && tempShockCols == tr.Col) return;
    // Cleared first, so an entry that the split leaves alone counts as an empty region, which the
    // shock check skips.
    memset(row_region_size, 0, sizeof row_region_size);
    memset(col_region_size, 0, sizeof col_region_size);
    calculate_region_size(row_region_size, 7, 11, static_cast<int16_t>(tr.Row),
                          kTempShockRowRegions);
    calculate_region_size(col_region_size, 7, 11, static_cast<int16_t>(tr.Col),
                          kTempShockColRegions);
    tempShockRows = tr.Row;
    tempShockCols = tr.Col;
    tempShockRegionsComputed = true;
}

void count_down(uint16_t& counter) {
    // Stops at zero; an unsigned decrement from there would wrap to 65535 and look like strong
    // evidence.
    if (counter != 0) --counter;
}

// A slow uniform drift of the whole panel that no touch explains.
void TemperatureShockProcess_v2(const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    const vrex_config_tempshock_type& ts = config->tempshock;
    compute_temp_shock_regions();
    // This copy was taken right after baseline subtraction and has since been normalized, but it
    // has not been through the display filter, the edge suppression or the water rejection that
    // work on the main image.
    const int16_t* D = sc_images.delta_image_before_display_filter;
    const uint32_t P = tr.PixelNum;
    const int32_t T = ts.TempShock_Det_Thd;
    int16_t mx = 0;
    int16_t mn = 0;
    Find_MAX_MIN(D, P, &mx, &mn);
    const auto above = [](const int16_t* p, uint32_t n, int32_t t) {
        uint32_t k = 0;
        for (uint32_t i = 0; i < n; ++i) k += p[i] > t ? 1u : 0u;
        return k;
    };
    const auto below = [](const int16_t* p, uint32_t n, int32_t t) {
        uint32_t k = 0;
        for (uint32_t i = 0; i < n; ++i) k += p[i] < t ? 1u : 0u;
        return k;
    };
    // A frame is ruled out when it stays inside +/-T, or when it leaves that range on one side
    // with too few samples. With T = 50 and a count of 100, a maximum of 80, a minimum of -10 and
    // 60 samples above 50 is no candidate. Excess on both sides is always examined further.
    const bool noCandidate = (mx < T && mn > -T) ||
                             (mx >= T && mn > -T && above(D, P, T) < ts.TempShock_Det_Cnt) ||
                             (mx < T && mn <= -T && below(D, P, -T) < ts.TempShock_Det_Cnt);
    if (noCandidate) {
        TempShock_Count_HOT_TO_COLD = 0;
        TempShock_Count_COLD_TO_HOT = 0;
        return;
    }
    // The hold-offs age only on candidate frames, before the regions are looked at. A region set
    // to 3 is therefore barred on the next two candidate frames and may vote again on the third,
    // unless it sees a touch in between.
    for (uint8_t& c : TouchPalmDetectCnt)
        if (c != 0) --c;
    // Derived from the whole panel but applied to each region: 512 pixels allow 16 samples beyond
    // the palm threshold before the region counts as covered.
    const uint32_t palmLimit = P / 32;
    // The counters are single bytes, so a configured debounce of 300 is held at 255 instead of
    // wrapping to 44.
    const auto debounce = static_cast<uint8_t>(
        std::min<uint16_t>(ts.TempShock_TP_Debounce, std::numeric_limits<uint8_t>::max()));
    bool positive = false;
    bool negative = false;
    int region = 0;
    uint32_t r0 = 0;
    for (int rr = 0; rr < kTempShockRowRegions; ++rr) {
        const auto h = static_cast<uint32_t>(std::max<int16_t>(row_region_size[rr], 0));
        uint32_t c0 = 0;
        // The region index advances in the loop header, so the continue statements below can't
        // shift the later regions onto the wrong hold-off counter.
        for (int cc = 0; cc < kTempShockColRegions; ++cc, ++region) {
            const auto w = static_cast<uint32_t>(std::max<int16_t>(col_region_size[cc], 0));
            uint32_t n = 0;
            // Both panel edges and the size of the work buffer bound the copy. Samples of a region
            // beyond kTempShockWork are left out, and n counts what was really taken.
            for (uint32_t r = r0; r < r0 + h && r < tr.Row; ++r)
                for (uint32_t c = c0; c < c0 + w && c < tr.Col && n < kTempShockWork; ++c)
                    tempShockWork[n++] = D[r * tr.Col + c];
            // Moved on before the tests below, because they may continue to the next region.
            c0 += w;
            if (n == 0) continue;
            // One sample over the finger threshold, or a palm-sized count of either sign, restarts
            // the hold-off. This is tested before the vote, so a touched region can't pass for
            // drift.
            if (Find_Max(tempShockWork, n) > ts.TempShock_Finger_Thd ||
                above(tempShockWork, n, ts.TempShock_Palm_Thd) > palmLimit ||
                below(tempShockWork, n, -int32_t{ts.TempShock_Palm_Thd}) > palmLimit) {
                TouchPalmDetectCnt[region] = debounce;
            } else if (TouchPalmDetectCnt[region] != 0) {
                continue;
            } else if (above(tempShockWork, n, T) > n - n / 8) {
                // More than about seven eighths of the region must have moved the same way: of 144
                // samples at least 127, since 144 - 18 = 126 is not enough. Below 8 samples n / 8
                // is zero, and the count can never exceed n, so such a region doesn't vote.
                positive = true;
                tr.Temp_Shock_type = 1;
            } else if (below(tempShockWork, n, -T) > n - n / 8) {
                negative = true;
                tr.Temp_Shock_type = 2;
            }
        }
        r0 += h;
    }
    // Counts votes over frames and raises the shock flag at the threshold. With a threshold of 3,
    // two voting frames, one candidate frame without a vote and two more voting frames count 1, 2,
    // 1, 2, 3 and confirm on the fifth.
    const auto confirm = [&](uint16_t& rising, uint16_t& other) {
        if (++rising >= ts.TempShock_Cnt_Thd) {
            rising = 0;
            tr.Temp_shock_happened = 1;
            tr.Temp_shock_counter = 0;
        }
        count_down(other);
    };
    // One agreeing region is enough for the frame's vote, and a positive vote takes precedence
    // when both signs occur.
    if (positive) {
        confirm(TempShock_Count_HOT_TO_COLD, TempShock_Count_COLD_TO_HOT);
    } else if (negative) {
        confirm(TempShock_Count_COLD_TO_HOT, TempShock_Count_HOT_TO_COLD);
    } else {
        count_down(TempShock_Count_HOT_TO_COLD);
        count_down(TempShock_Count_COLD_TO_HOT);
    }
}

// Finger or glove thresholds of the frame.
void operating_mode(signal_conditioning_instance_type* handle, const vrex_input_type* input,
                    const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    const vrex_config_touch_detection_type& td = config->touchDetection;
    const touch_mode_t before = tr.touch_mode;
    const int16_t glove = clamp16(td.gloveDetectionThreshold);
    if ((input->event & EVENT_GLOVE_SUPPORT_ENABLE) == 0 || !td.gloveEnabled) {
        tr.touch_mode = FINGER_MODE_ONLY;
        // Dates the last glove touch one full timeout back, so that once glove support is enabled
        // the wait counts as over. At T = 1000 with a timeout of 300 this stores 700, and a frame
        // at 1010 passes the test 1010 > 1000 below.
        handle->lastGloveTouchT = handle->T - handle->gloveTimeoutT;
        tr.ThreshVal = td.fingerMinPk;
    } else if (tr.touch_mode == FINGER_MODE_ONLY && td.gloveModeTimeout > 0) {
        // After a glove touch the finger threshold stays for the whole timeout. With a touch at
        // 5000 and a timeout of 300, a frame at 5300 still uses the finger threshold and one at
        // 5301 starts to look for a glove.
        if (handle->T > handle->lastGloveTouchT + handle->gloveTimeoutT) {
            tr.touch_mode = POSSIBLE_GLOVE_MODE;
            tr.ThreshVal = glove;
        } else {
            tr.ThreshVal = td.fingerMinPk;
        }
    } else if (tr.touch_mode == GLOVE_MODE || tr.touch_mode == POSSIBLE_GLOVE_MODE) {
        tr.ThreshVal = glove;
    } else {
        tr.ThreshVal = td.fingerMinPk;
    }
    // Copied from the configuration on each conditioned frame, so a changed threshold takes effect
    // with the next one that gets this far.
    tr.pthd = config->baselineProcess.fingerPositiveThreshold;
    tr.nthd = config->baselineProcess.fingerNegativeThreshold;
    tr.nFramesRapidMode = config->baselineProcess.rapidUpdateTimeAfterReset;
    if (tr.touch_mode != before)
        TOUCH_LOG(TOUCH_LOG_MED, "Switching glove mode to %d\n", tr.touch_mode);
}

// `samples` is what `img` holds: the hybrid images have the background lines
// behind the pixels, the maps (water map, blob image) only the pixels.
void publish(signal_conditioning_instance_type* handle, const int16_t* img, uint32_t samples,
             const int16_t* tx, const int16_t* rx, const int16_t* button,
             const signal_conditioning_output_type* sc, vrex_visualization_id_type stage) {
    vrex_visualization_module_set_visualization_stage(handle->visualization, img, samples, tx, rx,
                                                      button, sc, stage);
}

void report(uint16_t stage) {
    send_raw_report(sc_images.image, sc_images.selfcap_Tx_array, sc_images.selfcap_Rx_array, stage);
}

// Scratch receives the self-cap baselines in counts and the key baselines.
void publish_baselines(signal_conditioning_instance_type* handle,
                       const vrex_button_detect_type* buttons, const vrex_config_type* config) {
    const touch_runtime_type& tr = touch_runtime;
    const uint32_t keys =
        buttons != nullptr
            ? std::min<uint32_t>(config->buttonDetection.NumofButton, VREX_MAX_BUTTONS)
            : 0;
    // Row + Col + keys samples are written below, for example 16 + 32 + 4 = 52. Too short a
    // scratch, or none at all, skips the publication and leaves the frame otherwise unaffected.
    if (uint32_t{tr.Row} + tr.Col + keys > scratchSamples) return;
    int16_t* s = sc_images.scratch;
    // The self-cap baselines carry 8 fraction bits: a stored 25600 is published as 100. Scratch
    // holds the Tx lines first, then the Rx lines, then the keys, and the pointers passed to
    // publish rely on that order.
    for (uint32_t i = 0; i < tr.Row; ++i)
        s[i] = static_cast<int16_t>(sc_images.selfcap_Tx_baseline[i] >> 8);
    for (uint32_t i = 0; i < tr.Col; ++i)
        s[tr.Row + i] = static_cast<int16_t>(sc_images.selfcap_Rx_baseline[i] >> 8);
    int16_t* keyPart = s + tr.Row + tr.Col;
    for (uint32_t i = 0; i < keys; ++i) keyPart[i] = buttons->pButton_baseline[i];
    publish(handle, sc_images.baseline, hybrid_samples(), s, s + tr.Row, keyPart, nullptr,
            VREX_VISUALIZATION_ID_BASELINE);
}

void filter_display_noise(signal_conditioning_output_type* SC_out, const vrex_config_type* config) {
    const touch_runtime_type& tr = touch_runtime;
    // The Tx filter comes last because it is given the image after display_filter has run on it.
    // It also takes scratch as work space, so nothing kept in scratch survives this function.
    vrex_self_cap_median_filterRx(config, SC_out);
    display_filter(sc_images.image, tr.Row, tr.Col, config);
    vrex_self_cap_median_filterTx(config, SC_out, sc_images.image, sc_images.scratch);
}

void normalize(signal_conditioning_instance_type* handle, const vrex_config_type* config) {
    // Both images get the same gain, so the thresholds of the temperature check and those of the
    // touch path apply to signals of the same scale.
    const uint16_t gain = config->baselineProcess.deltaSignalGain;
    vrex_normalization_normalize_delta(&handle->imageNormalization, sc_images.image, gain);
    vrex_normalization_normalize_delta(&handle->imageNormalization,
                                       sc_images.delta_image_before_display_filter, gain);
}

// Spatial (impulse) noise: true drops the frame.
bool impulse_noise(signal_conditioning_instance_type* handle,
                   signal_conditioning_output_type* SC_out, const vrex_config_type* config,
                   vrex_charger_noise_info_internal_type* info, int32_t* detected) {
    const touch_runtime_type& tr = touch_runtime;
    *detected = 0;
    // Cleared on each frame, so the result of an earlier frame doesn't linger when detection is
    // switched off or skipped. Noise_Category still holds the previous frame's value here, because
    // noise_category runs after this function.
    SC_out->noise_or_multidrive_artifact = 0;
    if (config->noiseRobustness.enabled && tr.Noise_Category < VREX_CHARGER_NOISE_LEVEL_HIGH) {
        *detected = spatial_noise_detection(handle, sc_images.image, SC_out, info);
        SC_out->noise_or_multidrive_artifact = static_cast<int16_t>(*detected);
        // Drops at most impulseNoiseDebounce frames in a row. With a debounce of 2 the first two
        // noisy frames are dropped, and the third passes and resets the count, so a lasting
        // disturbance can't block the output for good.
        if (*detected == 1 && tr.Noise_Category <= VREX_CHARGER_NOISE_LEVEL_MEDIUM &&
            config->envGov.impulseNoiseDebounce > impulseNoiseDebounceCount) {
            ++impulseNoiseDebounceCount;
            return true;
        }
    }
    impulseNoiseDebounceCount = 0;
    return false;
}

void noise_category(signal_conditioning_instance_type* handle, const vrex_config_type* config,
                    int32_t detected) {
    touch_runtime_type& tr = touch_runtime;
    int c = VREX_CHARGER_NOISE_LEVEL_CLEAN;
    if (config->noiseRobustness.enabled) {
        // A falling category is taken over at once. A rise from 0 to a governor value of 3 takes
        // three frames (1, 2, 3), unless impulse noise was detected or its debounce is 0; then it
        // jumps straight to 3.
        c = env_gov_get_noise_category(handle->envGov);
        // Without impulse noise the category rises one step per frame.
        if (detected == 0 && c > tr.Noise_Category && config->envGov.impulseNoiseDebounce != 0)
            c = tr.Noise_Category + 1;
    }
    tr.Noise_Category = static_cast<int8_t>(c);
}

void self_cap_water(signal_conditioning_instance_type* handle,
                    signal_conditioning_output_type* SC_out, const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    // The self-cap signal is used for water only while the noise category is below the configured
    // level: with a level of 2, categories 0 and 1 are examined. Otherwise the flag is cleared, so
    // an old water state doesn't persist.
    if (!config->selfcapProc.water_rejection_enable ||
        config->waterDetection.noiseLevel <= tr.Noise_Category) {
        tr.water_flag = NO_WATER;
        return;
    }
    tr.water_flag =
        vrex_self_cap_water_detection(config, SC_out, sc_images.image, handle->msec_per_frame_Q,
                                      handle->upHystWater_msQ, handle->prevFrameTouchCount);
    // The map covers the pixels only, hence PixelNum and not the hybrid size. It is published
    // before the rejection below is given the image.
    publish(handle, tr.waterMap, tr.PixelNum, nullptr, nullptr, nullptr, SC_out,
            VREX_VISUALIZATION_ID_WATER_MAP_IMAGE);
    vrex_self_cap_water_rejection(sc_images.image, SC_out, &config->selfcapProc);
}

// Returns true when the frame is dropped.
bool panel_data_process(signal_conditioning_instance_type* handle, const vrex_input_type* input,
                        signal_conditioning_output_type* SC_out, const vrex_config_type* config,
                        vrex_charger_noise_info_internal_type* info) {
    touch_runtime_type& tr = touch_runtime;
    const uint32_t P = tr.PixelNum;
    int16_t* img = sc_images.image;

    int32_t detected = 0;
    // Impulse detection has to come first: it depends on the category of the previous frame, and
    // noise_category needs its result. A frame dropped here leaves the category unchanged.
    if (impulse_noise(handle, SC_out, config, info, &detected)) return true;
    noise_category(handle, config, detected);

    // rebuild_baseline sets this counter to zero and signal_conditioning raises it before calling,
    // so 1 marks the first frame conditioned after a reset, the one the new baseline is scored on.
    if (tr.FrameAfterBaselineReset == 1) {
        score_new_baseline(handle, config);
        if (config->debounce.dropFramesAfterIdle != 0) return true;
    }
    report(RAW_REPORT_BEFORE_NOISE_PROCESSING);

    // Must run before the baseline update below, which chooses its method by the flag that this
    // check raises. The check is left out in stronger noise and with a fixed baseline.
    if (config->tempshock.TempShockEnabled && tr.Baseline_Mode != FIXED_BASELINE &&
        tr.Noise_Category <= VREX_CHARGER_NOISE_LEVEL_LOW)
        TemperatureShockProcess_v2(config);

    suppress_edge_noise(img, tr.Row, tr.Col);
    vrex_visualization_module_set_delta_frame(handle->visualization, img);
    operating_mode(handle, input, config);
    self_cap_water(handle, SC_out, config);

    find_max_min(img, SC_out);  // the baseline update below reads these too
    // Either sign counts as activity. With thresholds of 100 and -100, a maximum of 40 and a
    // minimum of -150 set the flag.
    tr.TouchdetectFlag = (SC_out->max > config->baselineProcess.fingerPositiveThreshold ||
                          SC_out->min < config->baselineProcess.fingerNegativeThreshold)
                             ? 1
                             : 0;

    if (tr.Baseline_Mode == ADAPTIVE_BASELINE) {
        if (tr.Temp_shock_happened)
            update_baseline_TempShock(SC_out, config);
        else
            update_baseline(SC_out, config);
    }

    // The frame enters the history before the filter runs, so the filter can include it. Both
    // steps follow the baseline update, whose extremes therefore come from the image before
    // temporal filtering.
    if (config->envGov.noise_temporal_filter_mwa) temporal_filter_add_frame(img, input);
    if (temporal_filter_noise(img, static_cast<int>(P), static_cast<uint8_t>(tr.Noise_Category),
                              config) != 0) {
        // The output was zeroed at the start of conditioning. Unlike the earlier drops, this one
        // still hands the current image on, though the frame is marked as dropped.
        memcpy(SC_out->output_image, img, P * sizeof(int16_t));
        return true;
    }
    report(RAW_REPORT_AFTER_NOISE_PROCESSING);
    publish(handle, img, hybrid_samples(), SC_out->txSelfCap, SC_out->rxSelfCap, SC_out->button,
            SC_out, VREX_VISUALIZATION_ID_AFTER_CHARGER_NOISE_FILTER);

    // Both checks end the frame before any touch is extracted. The baseline update above has
    // already taken place by then and is not undone.
    if (baseline_reset_watchdogs(handle, config)) return true;
    if (env_gov_drop_frame_requested(handle->envGov)) return true;
    if (tr.TouchRawRptMode & RAW_REPORT_STAGE_8_ENABLE)
        report(RAW_REPORT_BLOB_AFTER_WATER_REJECTION);

    // Water is judged from the mutual image only when the self-cap path is switched off. The
    // output flag is read after either path, so it reflects the one that ran.
    if (!config->selfcapProc.water_rejection_enable) mutual_water_detection(img, config);
    SC_out->water_detected = tr.water_flag != NO_WATER;

    tr.Max_Peak = Find_Max(img, P);
    // The cast turns a negative peak into a large number, -5 into 65531, which is why the test
    // below compares Max_Peak.
    tr.Max_Pixel = static_cast<uint16_t>(tr.Max_Peak);
    // The signed peak: a frame whose samples are all negative holds no touch.
    if (tr.Max_Peak > tr.ThreshVal) {
        // Palm rejection is tried only with little noise and no water. palm_detected is set before
        // the return, so the caller sees the palm even when the frame is dropped for it.
        if (tr.Noise_Category <= VREX_CHARGER_NOISE_LEVEL_LOW && tr.water_flag == NO_WATER &&
            config->areaRejection.enabled) {
            const bool keep =
                palm_rejection(img, config->areaRejection.palm.imageThreshold, config);
            SC_out->palm_detected = tr.palm_state != NO_EVENT;
            if (!keep) return true;
        }
        report(RAW_REPORT_AFTER_PALM_REJECTION);
        publish(handle, img, hybrid_samples(), SC_out->txSelfCap, SC_out->rxSelfCap, SC_out->button,
                SC_out, VREX_VISUALIZATION_ID_AFTER_PALM_REJECTION);
        tr.nlen = static_cast<uint8_t>(
            Panel_data_process_G(handle, SC_out, img, sc_images.scratch, config));
        return false;
    }
    // No touch on this frame: the state left by an earlier touch is cleared, and the image is
    // passed on as the output because the extraction step that would otherwise handle it is
    // skipped.
    tr.BaselineControlFlag = 0;
    tr.palm_state = NO_EVENT;
    tr.nframes_after_touch = 1;
    memcpy(SC_out->output_image, img, P * sizeof(int16_t));
    return false;
}

// One self-capacitance axis: the profile less its baseline, and the output
// pointers at the axis arrays.
struct self_cap_axis {
    // The two callers fill this by position, and five of the six members have the same type. A
    // changed order here or there would compile and silently mix up the buffers.
    int16_t* array;
    int32_t* baseline;
    int16_t* raw;
    int16_t* fastBaseline;
    int16_t* filtered;
    int16_t* forBaselineUpdate;
};

void point_self_cap_axis(const self_cap_axis& a, uint16_t lines, int16_t** profile,
                         int16_t** fastBaseline, int16_t** filtered, int16_t** forBaselineUpdate) {
    vrex_self_cap_subtract_baseline(a.array, a.baseline, a.raw, lines);
    *profile = a.array;
    *fastBaseline = a.fastBaseline;
    *filtered = a.filtered;
    *forBaselineUpdate = a.forBaselineUpdate;
    // Taken before the median filters run, so the baseline update gets the plain difference
    // whatever later stages do to the profile.
    memcpy(a.forBaselineUpdate, a.array, size_t{lines} * sizeof(int16_t));
}

void point_self_cap(signal_conditioning_output_type* SC_out, const vrex_config_type* config) {
    const touch_runtime_type& tr = touch_runtime;
    const signal_conditioning_images_type& s = sc_images;
    // A disabled axis keeps the pointers that SC_out came in with; nothing here sets them to null.
    if (config->selfcapProc.TxSelfCapProcEnabled)
        point_self_cap_axis(
            {s.selfcap_Tx_array, s.selfcap_Tx_baseline, s.selfcap_Tx_raw_array,
             s.selfcap_Tx_fastBaseline, s.selfcap_Tx_filtered, s.selfcap_TxForBaselineUpdate},
            tr.Row, &SC_out->txSelfCap, &SC_out->txSelfFastBaseline, &SC_out->txSelfFiltered,
            &SC_out->txSelfForBaselineUpdate);
    if (config->selfcapProc.RxSelfCapProcEnabled)
        point_self_cap_axis(
            {s.selfcap_Rx_array, s.selfcap_Rx_baseline, s.selfcap_Rx_raw_array,
             s.selfcap_Rx_fastBaseline, s.selfcap_Rx_filtered, s.selfcap_RxForBaselineUpdate},
            tr.Col, &SC_out->rxSelfCap, &SC_out->rxSelfFastBaseline, &SC_out->rxSelfFiltered,
            &SC_out->rxSelfForBaselineUpdate);
}

bool background_scan_only_at_current_op_pt(const vrex_input_type* input,
                                           const vrex_config_type* config) {
    // Without programmable scan frequencies the answer is simply true. Otherwise each listed point
    // must equal the current one: at point 2 the list {2, 2} gives true and {2, 3} false. An empty
    // list gives true as well.
    if (!config->envGov.programmable_bscan_freq) return true;
    const env_afe_setting_type& s = input->currAfeSetting;
    const uint16_t n = std::min<uint16_t>(s.numBscanOpPt, VREX_NUM_BSCAN_OP_PTS);
    for (uint16_t i = 0; i < n; ++i)
        if (s.listBscanOpPt[i] != s.opPtIndex) return false;
    return true;
}

}  // namespace

int signal_conditioning_modules_destroy(void) {
    // Serves both normal shutdown and the failure path of init, where only some buffers exist;
    // release skips the null ones.
    signal_conditioning_images_type& s = sc_images;
    touch_runtime_type& tr = touch_runtime;
    release(s.image);
    release(s.raw_image);
    release(s.baseline);
    release(s.scratch);
    scratchSamples = 0;
    release(s.scratch2);
    release(s.delta_image_before_display_filter);
    release(s.sc_working_buffer);
    release(s.selfcap_Tx_array);
    release(s.selfcap_Tx_raw_array);
    release(s.selfcap_Tx_fastBaseline);
    release(s.selfcap_Tx_filtered);
    release(s.selfcap_TxForBaselineUpdate);
    release(s.selfcap_Tx_baseline);
    release(s.selfcap_Rx_array);
    release(s.selfcap_Rx_raw_array);
    release(s.selfcap_Rx_fastBaseline);
    release(s.selfcap_Rx_filtered);
    release(s.selfcap_RxForBaselineUpdate);
    release(s.selfcap_Rx_baseline);
    release(tr.Blob_Image);
    release(tr.blob_image_to_send);
    release(tr.waterMap);
    release(tr.AvgImage);
    release(tr.Hist_Image_Part2);
    release(tr.pEwmaHistBuff);
    release(tr.recentFrames);
    // These point into pEwmaHistBuff, which has just been freed, so they are cleared and not
    // released one by one.
    for (int16_t*& h : tr.apEwmaHist) h = nullptr;
    return 0;
}

int signal_conditioning_modules_init(const vrex_config_type* config) {
    const touch_runtime_type& tr = touch_runtime;
    // Row, Col and the number of background lines must be set in touch_runtime before init, since
    // the buffer sizes follow from them. The limits are checked before the first allocation, so a
    // refusal here leaves nothing to free.
    if (config == nullptr || tr.Row == 0 || tr.Col == 0 || tr.Row > VREX_MAX_TX_LINES ||
        tr.Col > VREX_MAX_RX_LINES || uint32_t{tr.Row} * tr.Col > VREX_MAX_PIXELS ||
        tr.numBackgroundScanLine > VREX_MAX_BACKGROUND_LINES) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Initialization failed(%d)!\n", -1);
        return -1;
    }
    const size_t N = hybrid_samples();
    const size_t P = size_t{tr.Row} * tr.Col;
    // The scratch also takes the Tx filter's line maxima and minima (2 x Row)
    // and the two self-cap baselines with the key baselines (Row + Col +
    // keys), which on a panel with one Rx line exceed the hybrid frame.
    const size_t S =
        std::max({N, 2 * size_t{tr.Row} + tr.Col, size_t{tr.Row} + tr.Col + VREX_MAX_BUTTONS});
    signal_conditioning_images_type& s = sc_images;
    const env_config_type& gov = config->envGov;
    const bool mwa = gov.noise_temporal_filter_mwa;
    // The chain stops at the first failed allocation, and destroy then frees what was obtained.
    // The remaining pointers keep their old values, so they must be null on entry.
    bool ok =
        make(&s.image, N) && make(&s.raw_image, N) && make(&s.baseline, N) && make(&s.scratch, S) &&
        make(&s.scratch2, N) && make(&s.delta_image_before_display_filter, N) &&
        make(&s.sc_working_buffer, N) && make(&s.selfcap_Tx_array, tr.Row) &&
        make(&s.selfcap_Tx_raw_array, tr.Row) && make(&s.selfcap_Tx_fastBaseline, tr.Row) &&
        make(&s.selfcap_Tx_filtered, tr.Row) && make(&s.selfcap_TxForBaselineUpdate, tr.Row) &&
        make(&s.selfcap_Tx_baseline, tr.Row) && make(&s.selfcap_Rx_array, tr.Col) &&
        make(&s.selfcap_Rx_raw_array, tr.Col) && make(&s.selfcap_Rx_fastBaseline, tr.Col) &&
        make(&s.selfcap_Rx_filtered, tr.Col) && make(&s.selfcap_RxForBaselineUpdate, tr.Col) &&
        make(&s.selfcap_Rx_baseline, tr.Col) && make(&touch_runtime.Blob_Image, P) &&
        make(&touch_runtime.blob_image_to_send, P) && make(&touch_runtime.waterMap, P);
    // The temporal filter mode decides its buffers. Without the moving average AvgImage and
    // Hist_Image_Part2 are made; with it the EWMA block and the ring are made, plus
    // Hist_Image_Part2 if the continuous variant is on.
    if (ok && !mwa) ok = make(&touch_runtime.AvgImage, N);
    if (ok && !(mwa && !gov.noise_temporal_filter_mwa_continuous_ewma))
        ok = make(&touch_runtime.Hist_Image_Part2, N);
    if (ok && mwa)
        ok = make(&touch_runtime.pEwmaHistBuff, kEwmaHistories * N) &&
             make(&touch_runtime.recentFrames, kRingFrames * N);
    // An unsupported panel fails the whole init, and the buffers made above are freed again.
    if (ok) ok = select_panel_hooks(config->lcd.panel_ID);
    if (!ok) {
        signal_conditioning_modules_destroy();
        return -1;
    }
    // Recorded only after everything has succeeded. It is S and not N: with 16 rows, one Rx line
    // and no background lines N is 16, while the Tx filter's share alone asks for 2 x 16 + 1 = 33.
    scratchSamples = static_cast<uint32_t>(S);
    return 0;
}

int ReloadConfigurationAlgo(vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    const env_config_type& gov = config->envGov;
    // The history pointers are derived from the block that init allocates, so this function has to
    // run after init, and again after each destroy and init. Histories are hybrid_samples() apart:
    // history 3 starts at 3 x 576 for a frame of 576 samples.
    if (gov.noise_temporal_filter_mwa) {
        CircularBufferDescriptorInit(&tr.recentFramesCbd, kRingFrames);
        if (!gov.noise_temporal_filter_mwa_continuous_ewma && tr.pEwmaHistBuff != nullptr) {
            for (int i = 0; i < kEwmaHistories; ++i) {
                tr.abHasEwmaHist[i] = false;
                tr.apEwmaHist[i] = tr.pEwmaHistBuff + static_cast<size_t>(i) * hybrid_samples();
            }
        }
    }
    vrex_config_touch_detection_type& td = config->touchDetection;
    // Zero means not configured. The peak falls back from finger to stylus, the energy from stylus
    // to finger: fingerMinPk 0 with stylusMinPk 120 becomes 120. The results are written into the
    // caller's configuration.
    if (td.fingerMinPk == 0 && td.stylusMinPk != 0) td.fingerMinPk = td.stylusMinPk;
    if (td.stylusMinEnergy == 0 && td.fingerMinEnergy != 0) td.stylusMinEnergy = td.fingerMinEnergy;
    vrex_config_baseline_process_type& bp = config->baselineProcess;
    if (bp.fingerPositiveThreshold == 0 && bp.stylusPositiveThreshold != 0)
        bp.fingerPositiveThreshold = bp.stylusPositiveThreshold;
    if (bp.fingerNegativeThreshold == 0 && bp.stylusNegativeThreshold != 0)
        bp.fingerNegativeThreshold = bp.stylusNegativeThreshold;
    if (config->shapeAnalysis.pseudoPressureScale == 0)
        config->shapeAnalysis.pseudoPressureScale = kPseudoPressureScaleDefault;
    tr.nframes_after_touch = 1;
    tr.Baseline_Score_Min = bp.initialScore;
    // Checked after the fallbacks above, so a failed call has already altered the configuration
    // and part of the run-time state, while the sizes below keep their old values.
    if (tr.Row == 0 || tr.Col == 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Chip config failed\n");
        TOUCH_LOG(TOUCH_LOG_ERR, "Initialization failed(%d)!\n", -1);
        return -2;
    }
    // The counts are 16 bits wide, so the panel has to stay within 65535 samples, background lines
    // included. The conditioning code takes its pixel loop bounds and copy sizes from PixelNum, so
    // this must run before the first frame.
    tr.PixelNum = static_cast<uint16_t>(tr.Row * tr.Col);
    tr.PixelNNoiseNum = static_cast<uint16_t>(hybrid_samples());
    tr.TotalElemNumInHybridFrame = tr.PixelNNoiseNum;
    tr.Baseline_Mode = static_cast<BASELINE_MODE>(bp.mode);
    // A configured shift below 4 is raised to 4, while 6 stays 6.
    tr.BaselineIIRShift = std::max(bp.iirShift, kMinIirShift);
    tr.TouchRptMode = config->reportMode;
    if (tr.TouchRawRptMode == 0) tr.TouchRawRptMode = 8;
    tr.RawDataReportSize = static_cast<int16_t>(tr.Row * tr.Col + 2);
    return 0;
}

int load_configuration(void*, vrex_config_type* config) {
    return ReloadConfigurationAlgo(config);
}

void copy_button_data(const vrex_input_type* input, signal_conditioning_output_type* SC_out,
                      const vrex_config_type* config) {
    // Cleared before any check, so an absent or refused region leaves null and 0 and no pointer
    // into an earlier frame.
    SC_out->button = nullptr;
    SC_out->buttonBackgroundNoise = nullptr;
    SC_out->buttonConcurrentSelfCapRx = nullptr;
    SC_out->buttonConcurrentSelfCapTx = nullptr;
    SC_out->buttonBackgroundNoiseSize = 0;
    SC_out->buttonConcurrentSelfCapRxSize = 0;
    SC_out->buttonConcurrentSelfCapTxSize = 0;
    if (input == nullptr || config == nullptr) return;
    const AfeBufferType& b = input->rawDataInfo.Buttons;
    const int32_t total = vrex_frame_data_bytes(input->rawDataInfo);
    const vrex_config_button_detection_type& bd = config->buttonDetection;
    if (bd.NumofButton != 0 && bd.NumofButton <= VREX_MAX_BUTTONS) {
        // Preprocessed keys have one sample each, others one per Tx line. Four keys need 8 bytes
        // in the first case and 4 x 16 x 2 = 128 with 16 Tx lines; a shorter region leaves button
        // null.
        const int32_t perKey = bd.buttonPreprocessEnabled == 1 ? 1 : (config->lcd.numTxLine & 0xFF);
        SC_out->button =
            vrex_region_samples(input, b.PrimaryCap,
                                int32_t{bd.NumofButton} * perKey * int32_t{sizeof(int16_t)}, total);
    }
    // Any non-empty region inside the data is accepted, and its size is handed on in bytes. The
    // pointers lead into the frame data itself, so they hold only as long as that buffer does.
    const auto point = [&](const AfeOffsetSizeType& r, int16_t** p, uint16_t* size) {
        *p = vrex_region_samples(input, r, 1, total);
        if (*p != nullptr) *size = static_cast<uint16_t>(r.size);
    };
    point(b.BackgroundNoise, &SC_out->buttonBackgroundNoise, &SC_out->buttonBackgroundNoiseSize);
    point(b.ConcurrentSelfCapRx, &SC_out->buttonConcurrentSelfCapRx,
          &SC_out->buttonConcurrentSelfCapRxSize);
    point(b.ConcurrentSelfCapTx, &SC_out->buttonConcurrentSelfCapTx,
          &SC_out->buttonConcurrentSelfCapTxSize);
}

void signal_conditioning(signal_conditioning_instance_type* handle, const vrex_input_type* input,
                         vrex_button_detect_type* buttons, vrex_self_cap_detect_type* selfCap,
                         signal_conditioning_output_type* SC_out, vrex_config_type* config,
                         vrex_charger_noise_info_internal_type* charger_noise) {
    static_cast<void>(selfCap);
    touch_runtime_type& tr = touch_runtime;
    // A null image means that init has not run or has failed. The frame is then left without any
    // change to SC_out, so its drop flag stays as the caller set it.
    if (handle == nullptr || input == nullptr || SC_out == nullptr || config == nullptr ||
        sc_images.image == nullptr || SC_out->output_image == nullptr)
        return;
    const uint32_t P = tr.PixelNum;
    int16_t* img = sc_images.image;

    const bool bscanOnlyCurOpPt = background_scan_only_at_current_op_pt(input, config);
    // From here on image holds differences from the baseline, which the steps below work with, so
    // this has to come first.
    subtract_baseline(handle, config, bscanOnlyCurOpPt);
    // For calls from signal_conditioning_frame the output is sc_working_buffer, so the raw copy of
    // the frame kept there ends here. A frame dropped early then reports an empty image instead of
    // raw samples.
    memset(SC_out->output_image, 0, P * sizeof(int16_t));
    copy_button_data(input, SC_out, config);
    point_self_cap(SC_out, config);

    report(RAW_REPORT_BEFORE_MEDIAN_FILTERING);
    // Kept for the temperature check, which needs the differences before the filters below change
    // the image.
    memcpy(sc_images.delta_image_before_display_filter, img, P * sizeof(int16_t));
    publish(handle, img, hybrid_samples(), sc_images.selfcap_Tx_array, sc_images.selfcap_Rx_array,
            SC_out->button, SC_out, VREX_VISUALIZATION_ID_AFTER_BASELINE);

    find_max_min(img, SC_out);
    // Worked out in 32 bits because the magnitude of -32768 does not fit in 16; clamp16 then
    // passes it on as 32767. On a tie the position of the maximum is used.
    const int32_t absMax = std::max(abs(int32_t{SC_out->max}), abs(int32_t{SC_out->min}));
    const uint16_t absPos =
        abs(int32_t{SC_out->max}) >= abs(int32_t{SC_out->min}) ? SC_out->posMax : SC_out->posMin;
    // The background lines lie directly behind the P pixels, hence img + P. This update comes
    // before the category query below, so the boost decision already takes this frame into
    // account.
    tr.stNoiseEstFromBscan =
        UpdateNoiseEstFromCnsl(handle->envGov, config, img + P, clamp16(absMax), absPos, handle->T,
                               &input->currAfeSetting);

    if (config->envGov.signature_based_spatial_filter_enabled &&
        env_gov_get_noise_category(handle->envGov) != VREX_CHARGER_NOISE_LEVEL_CLEAN)
        spatial_filter_to_boost_signal_by_signature(img, tr.Row, tr.Col, tr.numBackgroundScanLine,
                                                    sc_images.scratch, sc_images.scratch2);
    report(RAW_REPORT_AFTER_SPATIAL_FILTER);

    // The configuration decides which comes first. This matters because the filter sees signals of
    // a different scale after the gain has been applied.
    if (config->displayFilter.median.filterAfterNormalization) {
        normalize(handle, config);
        filter_display_noise(SC_out, config);
    } else {
        filter_display_noise(SC_out, config);
        normalize(handle, config);
    }

    report(RAW_REPORT_AFTER_MEDIAN_FILTERING);
    recover_dead_pixel(img);
    publish(handle, img, hybrid_samples(), SC_out->txSelfCap, SC_out->rxSelfCap, SC_out->button,
            SC_out, VREX_VISUALIZATION_ID_AFTER_DISPLAY_NOISE_FILTER);
    publish_baselines(handle, buttons, config);

    // Both counters stop at their limit. If this one wrapped it would pass 1 again, and
    // panel_data_process would score the baseline as if it had just been reset.
    if (tr.FrameAfterBaselineReset < VREX_FRAME_COUNTER_LIMIT) ++tr.FrameAfterBaselineReset;
    if (tr.updateInitialRapidFrameCounter < VREX_FRAME_COUNTER_LIMIT)
        ++tr.updateInitialRapidFrameCounter;

    // The flag is only ever set here, so the caller has to clear it before each frame.
    if (panel_data_process(handle, input, SC_out, config, charger_noise)) SC_out->drop_frame = true;

    // The keys are processed even when the panel frame was dropped, since they don't depend on its
    // image.
    if (buttons != nullptr) {
        button_signal_conditioning(buttons, &config->buttonDetection);
        button_baseline_recovery(buttons, &config->buttonDetection);
    }
}

namespace {

// publish_baselines shifts by a literal 8 for the same format, so the two have to change together.
constexpr int kSelfCapQ = 8;  // self-capacitance baselines are Q8

// One self-capacitance profile of `lines` samples; a missing or short
// region keeps the previous samples.
void copy_profile(const vrex_input_type* input, const AfeOffsetSizeType& r, uint16_t lines,
                  int16_t* dst, int32_t dataBytes, const char* missing) {
    const int16_t* src = vrex_frame_region(input->rawData, r, lines, dataBytes);
    if (src != nullptr)
        memcpy(dst, src, size_t{lines} * sizeof(int16_t));
    else
        TOUCH_LOG(TOUCH_LOG_FATAL, "%s", missing);
}

void copy_self_cap(const vrex_input_type* input, const vrex_config_type& cfg, int32_t dataBytes) {
    const Afe2DBufferType& r2 = input->rawDataInfo.Region2D;
    // The samples go into the raw arrays; the profile less its baseline is formed later by
    // point_self_cap. Tx has one sample per row and Rx one per column.
    if (cfg.selfcapProc.TxSelfCapProcEnabled)
        copy_profile(input, r2.ConcurrentSelfCapTx, touch_runtime.Row,
                     sc_images.selfcap_Tx_raw_array, dataBytes,
                     "TxSelfCapProcEnabled, but no self-cap data received from HAL");
    if (cfg.selfcapProc.RxSelfCapProcEnabled)
        copy_profile(input, r2.ConcurrentSelfCapRx, touch_runtime.Col,
                     sc_images.selfcap_Rx_raw_array, dataBytes,
                     "RxSelfCapProcEnabled, but no self-cap data received from HAL");
}

void extract_buttons(const vrex_input_type* input, const vrex_config_type& cfg, int32_t dataBytes) {
    const vrex_config_button_detection_type& bd = cfg.buttonDetection;
    const uint16_t perKey = bd.buttonPreprocessEnabled == 1
                                ? uint16_t{1}
                                : static_cast<uint16_t>(cfg.lcd.numTxLine & 0xFF);
    if (bd.NumofButton != 0) {
        // All keys are checked as one block before any is extracted, so a short region can't
        // update some keys and leave others behind.
        const uint32_t samples = uint32_t{bd.NumofButton} * perKey;
        if (vrex_frame_region(input->rawData, input->rawDataInfo.Buttons.PrimaryCap, samples,
                              dataBytes) == nullptr) {
            // The previous key samples stay.
            TOUCH_LOG(TOUCH_LOG_FATAL, "Buttons configured in Algo, but no button data received.");
            return;
        }
    }
    button_input_extraction(input, &button_input, &bd, perKey);
}

// The mutual region into image and sc_working_buffer, the self-cap profiles
// and the keys; false when the frame has no usable mutual region.
bool take_in_regions(const TOUCH_INTERNAL_TEST_SET* h, const vrex_input_type* input,
                     bool noiseSensing) {
    const int32_t dataBytes = vrex_frame_data_bytes(input->rawDataInfo);
    if (!noiseSensing) {
        // A noise-sensing frame has its own layout; the governor reads it in place.
        const touch_runtime_type& tr = touch_runtime;
        // The smaller of the two sizes bounds the copies below. 16 rows, 2 background lines and 32
        // columns make 576 samples, so a frame announcing 1400 bytes (700 samples) still copies
        // 576 and stays inside the buffers.
        const uint32_t samples = std::min<uint32_t>(
            h->numBytesHybridFrame / 2, (uint32_t{tr.Row} + tr.numBackgroundScanLine) * tr.Col);
        const int16_t* mutual = vrex_frame_region(
            input->rawData, input->rawDataInfo.Region2D.PrimaryCapWithBackgroundNoise, samples,
            dataBytes);
        // Returns before the self-cap and key data are touched, so an unusable frame leaves all
        // the conditioning inputs of the previous one in place.
        if (mutual == nullptr) {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "Mutual region missing or outside the frame data: frame %u dropped\n",
                      static_cast<unsigned>(input->frameCount));
            return false;
        }
        memcpy(sc_images.image, mutual, samples * sizeof(int16_t));
        memcpy(sc_images.sc_working_buffer, mutual, samples * sizeof(int16_t));
    }
    copy_self_cap(input, h->config, dataBytes);
    extract_buttons(input, h->config, dataBytes);
    return true;
}

// Operating point of the frame against the last mutual frame's; true when
// it changed (a baseline reset is then pending).
bool track_op_point(TOUCH_INTERNAL_TEST_SET* h, uint16_t opPt) {
    // The first sample has no earlier point to compare with, so it sets the reference and reports
    // no change; a reset requested elsewhere still stands.
    if (h->first_sample) {
        h->prevMutualCapOpPtIndex = opPt;
        vrex_normalization_reset(&h->sc.imageNormalization, opPt);
        return false;
    }
    if (opPt == h->prevMutualCapOpPtIndex) return false;
    // Selects how the coming reset is done: by shifting the old baseline with the golden
    // differences, or by capturing the frame anew.
    GoldenBaselineReset = h->config.baselineProcess.bUseGoldenDiff;
    TOUCH_LOG(TOUCH_LOG_MED, "Baseline reset caused by operating point change from %d to %d",
              static_cast<int>(h->prevMutualCapOpPtIndex), static_cast<int>(opPt));
    h->prevMutualCapOpPtIndex = opPt;
    baselineReset = true;
    vrex_normalization_reset(&h->sc.imageNormalization, opPt);
    return true;
}

// The golden differences are kept for VREX_NUM_NORMALIZATION_OP_PTS points.
bool golden_shift_possible(uint16_t from, uint16_t to) {
    // Both indices have to be in range, since both select an entry of the golden tables; otherwise
    // rebuild_baseline captures the frame instead.
    return from < VREX_NUM_NORMALIZATION_OP_PTS && to < VREX_NUM_NORMALIZATION_OP_PTS;
}

void reset_baseline_from_golden_diff(const vrex_config_type& cfg, uint16_t from, uint16_t to) {
    const touch_runtime_type& tr = touch_runtime;
    const int16_t* gNew = cfg.imageNormalizationOpPt[to].goldenMutualBaseline;
    const int16_t* gOld = cfg.imageNormalizationOpPt[from].goldenMutualBaseline;
    int16_t* base = sc_images.baseline;
    const uint32_t cols = tr.Col;
    const uint32_t P = uint32_t{tr.Row} * cols;
    // Moves the baseline by twice the golden difference, matching the background lines below,
    // which are stored as twice the sample. A baseline of 2000 with golden values 1000 (old) and
    // 1050 (new) becomes 2100.
    for (uint32_t i = 0; i < P; ++i)
        base[i] = static_cast<int16_t>(base[i] + 2 * (gNew[i] - gOld[i]));
    // The background lines are re-captured, each in reverse sample order.
    for (uint32_t l = 0; l < tr.numBackgroundScanLine; ++l) {
        const int16_t* line = sc_images.image + P + l * cols;
        int16_t* dst = base + P + l * cols;
        // With 32 columns, sample 0 of the line goes to position 31 and sample 31 to position 0.
        for (uint32_t i = 0; i < cols; ++i) dst[cols - 1 - i] = static_cast<int16_t>(line[i] * 2);
    }
    touch_runtime.mode_zorv = true;
    TOUCH_LOG(TOUCH_LOG_MED, "mode_zorv Set\n");
}

void sctt_reset_baseline() {
    // Covers the whole hybrid frame, background lines included, so the old baseline contributes
    // nothing to the new one, unlike in the golden variant.
    image_shift(sc_images.baseline, sc_images.image, touch_runtime.TotalElemNumInHybridFrame, 1, 1,
                0);
    touch_runtime.baseline_reset_flag = 0;
    TOUCH_LOG(TOUCH_LOG_MED, "sctt_reset_baseline\n");
}

// The pending reset: this frame becomes the baseline, published as its stage.
void rebuild_baseline(vrex_handle_type handle, const TOUCH_INTERNAL_TEST_SET* h,
                      const vrex_input_type* input, signal_conditioning_output_type* SC_out,
                      uint16_t fromOpPt) {
    touch_runtime_type& tr = touch_runtime;
    const vrex_config_type& cfg = h->config;
    // track_op_point has already stored the new point here; the old one survives only in fromOpPt.
    const uint16_t toOpPt = h->prevMutualCapOpPtIndex;
    if (GoldenBaselineReset && golden_shift_possible(fromOpPt, toOpPt)) {
        reset_baseline_from_golden_diff(cfg, fromOpPt, toOpPt);
    } else {
        sctt_reset_baseline();
    }
    // Cleared after use, so that a later reset with another cause doesn't shift by golden
    // differences unless it asks for it.
    GoldenBaselineReset = false;
    tr.FrameAfterBaselineReset = 0;
    tr.updateInitialRapidFrameCounter = 0;
    baselineReset = false;

    const uint8_t keys = std::min<uint8_t>(cfg.buttonDetection.NumofButton, VREX_MAX_BUTTONS);
    // The raw key values were taken in earlier in the same frame, so the keys start again from a
    // zero difference. The count is capped at VREX_MAX_BUTTONS.
    memcpy(button_input.pButton_baseline, button_input.pButton_raw, size_t{keys} * sizeof(int16_t));
    if (cfg.selfcapProc.TxSelfCapProcEnabled)
        vrex_self_cap_reset_baseline(sc_images.selfcap_Tx_baseline, sc_images.selfcap_Tx_raw_array,
                                     tr.Row);
    if (cfg.selfcapProc.RxSelfCapProcEnabled)
        vrex_self_cap_reset_baseline(sc_images.selfcap_Rx_baseline, sc_images.selfcap_Rx_raw_array,
                                     tr.Col);
    // Scratch holds the Tx baseline followed by the Rx baseline, Row + Col samples in all, which
    // init allows for when it sizes the buffer.
    int16_t* txBase = sc_images.scratch;
    int16_t* rxBase = sc_images.scratch + tr.Row;
    convert_int32_to_int16(txBase, sc_images.selfcap_Tx_baseline, tr.Row, kSelfCapQ);
    convert_int32_to_int16(rxBase, sc_images.selfcap_Rx_baseline, tr.Col, kSelfCapQ);
    copy_button_data(input, SC_out, &cfg);
    vrex_visualization_module_set_visualization_stage(handle, sc_images.baseline, tr.PixelNNoiseNum,
                                                      txBase, rxBase, button_input.pButton_baseline,
                                                      SC_out, VREX_VISUALIZATION_ID_BASELINE);
}

// The instance's clock and debounce timing for the conditioning of a frame,
// and the glove timing it hands back.
void condition(TOUCH_INTERNAL_TEST_SET* h, const vrex_input_type* input,
               signal_conditioning_output_type* SC_out,
               vrex_charger_noise_info_internal_type* noise) {
    signal_conditioning_instance_type& sc = h->sc;
    sc.T = h->T;
    sc.lastGloveTouchT = h->lastGloveTouchT;
    sc.gloveTimeoutT = h->gloveTimeoutT;
    // The conditioning side has 16-bit fields, so larger values are capped and not wrapped: 70000
    // becomes 65535 instead of 4464.
    sc.msec_per_frame_Q =
        static_cast<uint16_t>(std::min<uint32_t>(h->deBnce.msec_per_frame_Q, UINT16_MAX));
    sc.upHystWater_msQ = static_cast<uint16_t>(
        std::min<uint32_t>(h->deBnce.upHystWater_msQ, VREX_WATER_HOLD_MAX_MSQ));
    signal_conditioning(&sc, input, &button_input, &self_cap_detector, SC_out, &h->config, noise);
    // operating_mode may have moved this time while glove support was off. Without the copy back,
    // the next frame would overwrite it with the old value.
    h->lastGloveTouchT = sc.lastGloveTouchT;
}

}  // namespace

sigcond_frame_result signal_conditioning_frame(vrex_handle_type handle, TOUCH_INTERNAL_TEST_SET* h,
                                               const vrex_input_type* input,
                                               const vrex_input_output_data_type* io,
                                               signal_conditioning_output_type* SC_out,
                                               vrex_charger_noise_info_internal_type* noise) {
    const bool noiseSensing = input->frameType == VREX_FRAME_TYPE_NOISE_SENSING;
    // Comes before any other state is changed, so an unusable frame neither moves the operating
    // point nor uses up a pending baseline reset.
    if (!take_in_regions(h, input, noiseSensing)) return sigcond_frame_result::unusable;

    // The output shares the working buffer, so its contents last only until the next mutual frame
    // is taken in.
    SC_out->output_image = sc_images.sc_working_buffer;
    vrex_visualization_module_preprocess(handle, io);
    touch_runtime.Count_Frame_Ready_Int = static_cast<uint16_t>(input->frameCount);
    // Leaves before the operating point is tracked. Noise-sensing frames therefore never count as
    // a change of point, and a pending reset waits for a mutual frame.
    if (noiseSensing) return sigcond_frame_result::noise_sensing;

    // Saved first, because track_op_point overwrites the index and the golden shift needs both the
    // old point and the new one.
    const uint16_t previousOpPt = h->prevMutualCapOpPtIndex;
    noise->afeOperatingPointChange = track_op_point(h, input->currAfeSetting.opPtIndex);
    // The reset may come from the change of point just found or from an earlier request. The frame
    // is used up as the new baseline, and conditioning resumes with the next one.
    if (baselineReset) {
        rebuild_baseline(handle, h, input, SC_out, previousOpPt);
        return sigcond_frame_result::baseline;
    }
    condition(h, input, SC_out, noise);
    return sigcond_frame_result::conditioned;
}
