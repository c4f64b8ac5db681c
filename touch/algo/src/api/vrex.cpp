// The library interface: creation, configuration, commands and the
// per-frame driver that takes one AFE frame through signal conditioning,
// touch processing, the buttons and the environment governor.
//
// Frames and host baselines come with a region table the library cannot
// trust: every region is checked against its declared size and against the
// data the table describes before a sample of it is read.
#include "algo/vrex.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "algo/baseline.h"
#include "algo/buttons.h"
#include "algo/env_gov.h"
#include "algo/image_utils.h"
#include "algo/normalization.h"
#include "algo/process.h"
#include "algo/self_cap.h"
#include "algo/visualization.h"
#include "algo/vrex_api_state.h"
#include "algo/charger_noise_detection.h"
#include "algo/vrex_touch_processing.h"
#include "common/touch_log.h"
#include "osal/mm_memory.h"

bool baselineReset;
bool GoldenBaselineReset;
uint32_t debug_mask;
vrex_button_detect_type button_input;
vrex_self_cap_detect_type self_cap_detector;

const char* const STR_RAW_DATA_STAGES[VREX_RAW_DATA_STAGES] = {
    "REPORT_IMAGE_BEFORE_NOISE_PROCESSING",
    "REPORT_IMAGE_AFTER_NOISE_PROCESSING",
    "REPORT_IMAGE_BEFORE_MEDIAN_FILTERING",
    "REPORT_IMAGE_AFTER_MEDIAN_FILTERING",
    "REPORT_IMAGE_AFTER_PALM_REJECTION",
    "REPORT_IMAGE_AFTER_THRESHOLDING",
    "REPORT_IMAGE_AFTER_FINGER_SEPARATION",
    "REPORT_IMAGE_AFTER_BLOB_SEARCH",
    "REPORT_BLOB_AFTER_WATER_REJECTION",
    "REPORT_IMAGE_AFTER_WATER_REJECTION",
    "REPORT_WATER_MAP_IMAGE",
    "REPORT_2D_DIFF_FOR_BASELINE",
    "REPORT_WATER_MAP_AFTER_SELF_CAP",
    "REPORT_IMAGE_FILTER_AFTER_MEDIAN",
    "REPORT_IMAGE_AFTER_SPATIAL_FILTER",
};

namespace {

constexpr int16_t kRawReportModeAtInit = 0x336C;
constexpr uint16_t kTouchReportBaselineReset = 0x01;  // bit of TouchRptMode
constexpr uint32_t kClockHz = 120;
constexpr uint64_t kUsPerSecond = 1000000;
constexpr uint64_t kCatchUpGapUs = 500000;  // longer pauses advance the clock by their length
constexpr uint16_t kAdoptedBaselineRapidMargin = 100;
constexpr int kSelfCapQ = 8;  // self-capacitance baselines are Q8

// The one live instance; NULL before vrex_init and after vrex_destroy.
vrex_handle_type g_instance;

// Per-frame records, kept out of the framework thread's small stack.
env_process_input_type envGovInput;
signal_conditioning_output_type SC_out;

TOUCH_INTERNAL_TEST_SET* live(vrex_handle_type handle) {
    if (handle == nullptr || handle != g_instance) return nullptr;
    return touch_processing_instance(handle);
}

// First sample of a region that holds `samples` samples inside the data, or
// NULL when it is absent, too small or reaches past the data.
const int16_t* region(const int16_t* data, const AfeOffsetSizeType& r, uint32_t samples,
                      int32_t dataBytes) {
    if (data == nullptr || r.offset < 0) return nullptr;
    const int64_t bytes = int64_t{samples} * int64_t{sizeof(int16_t)};
    const int64_t start = r.offset & ~1;
    if (r.size < bytes || start + bytes > dataBytes) return nullptr;
    return data + start / 2;
}

void drop_frame(vrex_touch_output_type* out, bool hasTouch) {
    out->numFrame = 1;
    out->frame[0].isDropFrame = true;
    out->frame[0].hasTouch = hasTouch;
    out->frame[0].numTouch = 0;
}

// Frame clock: T counts ticks of the configured maximum report rate.
void advance_clock(TOUCH_INTERNAL_TEST_SET* h, const vrex_input_type* input) {
    // Only forward gaps count: a clock that went back must not wrap into a jump.
    if (h->validTimeUsLastFrame && input->timeUs > h->timeUsLastFrame) {
        const uint64_t gap = input->timeUs - h->timeUsLastFrame;
        if (gap > kCatchUpGapUs) {
            const uint64_t ticks =
                gap / kUsPerSecond * kClockHz + gap % kUsPerSecond * kClockHz / kUsPerSecond;
            h->T += static_cast<uint32_t>(ticks);
        }
    }
    h->timeUsLastFrame = input->timeUs;
    h->validTimeUsLastFrame = true;

    int32_t& R = h->config.maxReportRate;
    int32_t r = input->currAfeSetting.reportRate;
    // An unknown (or impossible) rate is the configured one; so is a
    // noise-sensing frame's, whose interval is one measurement, not a report.
    if (r <= 0 || input->frameType == VREX_FRAME_TYPE_NOISE_SENSING) r = R;
    float factor = 1.0f;
    if (R <= 0) {
        h->T += 1;
    } else if (r > R) {
        TOUCH_LOG(TOUCH_LOG_ERR, "AFE report rate %d is higher than config report rate %d\n",
                  static_cast<int>(r), static_cast<int>(R));
        R = r;
        h->T += 1;
    } else if (r == R) {
        h->T += 1;
    } else if (r == R >> 1) {
        h->T += 2;
        factor = 2.0f;
    } else if (r == R >> 2) {
        h->T += 4;
        factor = 4.0f;
    } else {
        h->T += static_cast<uint32_t>(R / r);
        factor = static_cast<float>(R) / static_cast<float>(r);
    }
    h->deBnce.eb.frameRateFactor = factor;
}

// One self-capacitance profile of `lines` samples; a missing or short
// region keeps the previous samples.
void copy_profile(const vrex_input_type* input, const AfeOffsetSizeType& r, uint16_t lines,
                  int16_t* dst, int32_t dataBytes, const char* missing) {
    const int16_t* src = region(input->rawData, r, lines, dataBytes);
    if (src != nullptr)
        memcpy(dst, src, size_t{lines} * sizeof(int16_t));
    else
        TOUCH_LOG(TOUCH_LOG_FATAL, "%s", missing);
}

void copy_self_cap(const vrex_input_type* input, const vrex_config_type& cfg, int32_t dataBytes) {
    const Afe2DBufferType& r2 = input->rawDataInfo.Region2D;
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
        const uint32_t samples = uint32_t{bd.NumofButton} * perKey;
        if (region(input->rawData, input->rawDataInfo.Buttons.PrimaryCap, samples, dataBytes) ==
            nullptr) {
            // The previous key samples stay.
            TOUCH_LOG(TOUCH_LOG_FATAL, "Buttons configured in Algo, but no button data received.");
            return;
        }
    }
    button_input_extraction(input, &button_input, &bd, perKey);
}

// The golden differences are kept for VREX_NUM_NORMALIZATION_OP_PTS points.
bool golden_shift_possible(uint16_t from, uint16_t to) {
    return from < VREX_NUM_NORMALIZATION_OP_PTS && to < VREX_NUM_NORMALIZATION_OP_PTS;
}

void reset_baseline_from_golden_diff(const vrex_config_type& cfg, uint16_t from, uint16_t to) {
    const touch_runtime_type& tr = touch_runtime;
    const int16_t* gNew = cfg.imageNormalizationOpPt[to].goldenMutualBaseline;
    const int16_t* gOld = cfg.imageNormalizationOpPt[from].goldenMutualBaseline;
    int16_t* base = sc_images.baseline;
    const uint32_t cols = tr.Col;
    const uint32_t P = uint32_t{tr.Row} * cols;
    for (uint32_t i = 0; i < P; ++i)
        base[i] = static_cast<int16_t>(base[i] + 2 * (gNew[i] - gOld[i]));
    // The background lines are re-captured, each in reverse sample order.
    for (uint32_t l = 0; l < tr.numBackgroundScanLine; ++l) {
        const int16_t* line = sc_images.image + P + l * cols;
        int16_t* dst = base + P + l * cols;
        for (uint32_t i = 0; i < cols; ++i) dst[cols - 1 - i] = static_cast<int16_t>(line[i] * 2);
    }
    touch_runtime.mode_zorv = true;
    TOUCH_LOG(TOUCH_LOG_MED, "mode_zorv Set\n");
}

void sctt_reset_baseline() {
    image_shift(sc_images.baseline, sc_images.image, touch_runtime.TotalElemNumInHybridFrame, 1, 1,
                0);
    touch_runtime.baseline_reset_flag = 0;
    TOUCH_LOG(TOUCH_LOG_MED, "sctt_reset_baseline\n");
}

// The pending reset: this frame becomes the baseline and is dropped.
void rebuild_baseline(vrex_handle_type handle, TOUCH_INTERNAL_TEST_SET* h,
                      const vrex_input_type* input, vrex_output_type* output, uint16_t fromOpPt) {
    touch_runtime_type& tr = touch_runtime;
    const vrex_config_type& cfg = h->config;
    const uint16_t toOpPt = h->prevMutualCapOpPtIndex;
    if (GoldenBaselineReset && golden_shift_possible(fromOpPt, toOpPt)) {
        reset_baseline_from_golden_diff(cfg, fromOpPt, toOpPt);
    } else {
        sctt_reset_baseline();
    }
    GoldenBaselineReset = false;
    drop_frame(&output->touchOutput, false);
    tr.FrameAfterBaselineReset = 0;
    tr.updateInitialRapidFrameCounter = 0;
    baselineReset = false;

    const uint8_t keys = std::min<uint8_t>(cfg.buttonDetection.NumofButton, VREX_MAX_BUTTONS);
    memcpy(button_input.pButton_baseline, button_input.pButton_raw, size_t{keys} * sizeof(int16_t));
    if (cfg.selfcapProc.TxSelfCapProcEnabled)
        vrex_self_cap_reset_baseline(sc_images.selfcap_Tx_baseline, sc_images.selfcap_Tx_raw_array,
                                     tr.Row);
    if (cfg.selfcapProc.RxSelfCapProcEnabled)
        vrex_self_cap_reset_baseline(sc_images.selfcap_Rx_baseline, sc_images.selfcap_Rx_raw_array,
                                     tr.Col);
    int16_t* txBase = sc_images.scratch;
    int16_t* rxBase = sc_images.scratch + tr.Row;
    convert_int32_to_int16(txBase, sc_images.selfcap_Tx_baseline, tr.Row, kSelfCapQ);
    convert_int32_to_int16(rxBase, sc_images.selfcap_Rx_baseline, tr.Col, kSelfCapQ);
    copy_button_data(input, &SC_out, &cfg);
    vrex_visualization_module_set_visualization_stage(handle, sc_images.baseline, tr.PixelNNoiseNum,
                                                      txBase, rxBase, button_input.pButton_baseline,
                                                      &SC_out, VREX_VISUALIZATION_ID_BASELINE);
    vrex_visualization_module_postprocess(handle);
}

// Operating point of the frame against the last mutual frame's; true when
// it changed (a baseline reset is then pending).
bool track_op_point(TOUCH_INTERNAL_TEST_SET* h, uint16_t opPt) {
    if (h->first_sample) {
        h->prevMutualCapOpPtIndex = opPt;
        vrex_normalization_reset(&h->sc.imageNormalization, opPt);
        return false;
    }
    if (opPt == h->prevMutualCapOpPtIndex) return false;
    GoldenBaselineReset = h->config.baselineProcess.bUseGoldenDiff;
    TOUCH_LOG(TOUCH_LOG_MED, "Baseline reset caused by operating point change from %d to %d",
              static_cast<int>(h->prevMutualCapOpPtIndex), static_cast<int>(opPt));
    h->prevMutualCapOpPtIndex = opPt;
    baselineReset = true;
    vrex_normalization_reset(&h->sc.imageNormalization, opPt);
    return true;
}

void condition_and_track(vrex_handle_type handle, TOUCH_INTERNAL_TEST_SET* h,
                         const vrex_input_type* input, vrex_output_type* output) {
    signal_conditioning_instance_type& sc = h->sc;
    sc.T = h->T;
    sc.lastGloveTouchT = h->lastGloveTouchT;
    sc.gloveTimeoutT = h->gloveTimeoutT;
    sc.msec_per_frame_Q =
        static_cast<uint16_t>(std::min<uint32_t>(h->deBnce.msec_per_frame_Q, UINT16_MAX));
    sc.upHystWater_msQ = static_cast<uint16_t>(
        std::min<uint32_t>(h->deBnce.upHystWater_msQ, VREX_WATER_HOLD_MAX_MSQ));
    vrex_charger_noise_info_internal_type& noise = envGovInput.algoNoiseInfo;
    signal_conditioning(&sc, input, &button_input, &self_cap_detector, &SC_out, &h->config, &noise);
    h->lastGloveTouchT = sc.lastGloveTouchT;

    noise.ext_common_mode_noise_detected = SC_out.ext_common_mode_noise_detected;
    noise.frameType = input->frameType;
    noise.stNoiseEstFromBscan = touch_runtime.stNoiseEstFromBscan;
    const int32_t mx = SC_out.max;
    const int32_t mn = SC_out.min;
    envGovInput.frameMaxAbsVal = std::max(mx < 0 ? -mx : mx, mn < 0 ? -mn : mn);
    if (SC_out.drop_frame)
        drop_frame(&output->touchOutput, SC_out.palm_detected || SC_out.water_detected);
    touch_processing(handle, input, &output->touchOutput, &SC_out, &noise, &self_cap_detector);
}

void run_governor(TOUCH_INTERNAL_TEST_SET* h, const vrex_input_type* input,
                  vrex_output_type* output) {
    env_gov_frame_step(h->sc.envGov, h->T, input, &envGovInput, output, &h->config);
}

// The text goes to out truncated to outLen and NUL-terminated; used gets
// the bytes written.
void return_text(const char* text, char* out, int outLen, uint32_t* used) {
    if (text == nullptr || out == nullptr || outLen <= 0) return;
    const size_t n = std::min(strlen(text) + 1, static_cast<size_t>(outLen));
    memcpy(out, text, n);
    out[n - 1] = '\0';
    if (used != nullptr) *used = static_cast<uint32_t>(n);
}

}  // namespace

extern "C" {

int vrex_init(const vrex_config_type* config, vrex_handle_type* out) {
    if (out != nullptr) *out = nullptr;
    if (config == nullptr || out == nullptr) return -1;
    if (g_instance != nullptr) {
        // One instance per process: a second one would take over its buffers.
        TOUCH_LOG(TOUCH_LOG_ERR, "vrex_init: the library is already initialized\n");
        return -1;
    }
    if (vrex_config_check_structure(config) != 0) return -1;

    // A fresh start: nothing of a previous instance carries over.
    memset(&touch_runtime, 0, sizeof touch_runtime);
    memset(&button_input, 0, sizeof button_input);
    memset(&self_cap_detector, 0, sizeof self_cap_detector);
    GoldenBaselineReset = false;

    touch_runtime_type& tr = touch_runtime;
    tr.Row = static_cast<uint16_t>(config->lcd.numTxLine);
    tr.Col = static_cast<uint16_t>(config->lcd.numRxLine);
    tr.numBackgroundScanLine = static_cast<uint16_t>(config->lcd.numBackgroundScanLine);
    tr.TouchRawRptMode = kRawReportModeAtInit;
    tr.debug_mask = debug_mask;

    // load_configuration completes the record; the caller's stays as given.
    vrex_config_type* work = static_cast<vrex_config_type*>(MM_MALLOC(sizeof(vrex_config_type)));
    if (work == nullptr) return -1;
    memcpy(work, config, sizeof *work);

    vrex_handle_type handle = nullptr;
    int result = -1;
    if (signal_conditioning_modules_init(work) == 0) {
        const int buttons = vrex_button_init(&button_input, work->buttonDetection.NumofButton);
        const int selfCap = vrex_self_cap_init(&self_cap_detector, work);
        const int loaded = load_configuration(nullptr, work);

        tr.TouchRptMode = static_cast<int16_t>(tr.TouchRptMode | kTouchReportBaselineReset);
        tr.baseline_reset_flag = BASELINE_RESET_INITIAL;
        baselineReset = true;
        TOUCH_LOG(TOUCH_LOG_MED, "Baseline reset caused by vrex_init\n");

        if (loaded == 0) {
            const int created = touch_processing_modules_init(work, &handle);
            if (created == 0 && selfCap == 0 && buttons == 0) result = 0;
        }
        if (result != 0) {
            if (handle != nullptr) touch_processing_modules_destroy(handle);
            handle = nullptr;
            signal_conditioning_modules_destroy();
        }
    }
    MM_FREE(work);
    if (result != 0) return -1;
    g_instance = handle;
    // Signal conditioning writes its stages into this instance's packet.
    touch_processing_instance(handle)->sc.visualization = handle;
    *out = handle;
    return 0;
}

int vrex_destroy(vrex_handle_type handle) {
    // A stale or foreign handle is never dereferenced and frees nothing.
    if (handle == nullptr || handle != g_instance) return -1;
    touch_processing_modules_destroy(handle);
    signal_conditioning_modules_destroy();
    g_instance = nullptr;
    return 0;
}

int vrex_reset(vrex_handle_type handle) {
    if (live(handle) == nullptr) return -1;
    vrex_reset_core(handle, VREX_RESET_SUSPEND_RESUME, nullptr);
    baselineReset = true;
    touch_runtime.baseline_reset_flag =
        static_cast<uint16_t>(touch_runtime.baseline_reset_flag | BASELINE_RESET_REQUESTED);
    TOUCH_LOG(TOUCH_LOG_MED, "Baseline reset requested by vrex_reset\n");
    return 0;
}

int vrex_suspend(vrex_handle_type handle, uint64_t timeUs) {
    static_cast<void>(handle);
    static_cast<void>(timeUs);
    return 0;
}

int vrex_resume(vrex_handle_type handle, const vrex_resume_type* resume) {
    TOUCH_INTERNAL_TEST_SET* h = live(handle);
    if (h == nullptr) return -1;
    baselineReset = false;
    TOUCH_LOG(TOUCH_LOG_MED, "VREX_Resume.  DSP Algo version %d, %d, %d\n",
              static_cast<int>(VREX_VERSION_MAJOR), static_cast<int>(VREX_VERSION_MINOR),
              static_cast<int>(VREX_VERSION_REVISION));
    if (resume != nullptr && resume->baselineData != nullptr) {
        touch_runtime_type& tr = touch_runtime;
        const vrex_config_type& cfg = h->config;
        const AfeMemoryMappedBufferType& info = resume->baselineDataInfo;
        const int32_t bytes = vrex_frame_data_bytes(info);
        const int16_t* data = resume->baselineData;
        const uint32_t N = (uint32_t{tr.Row} + tr.numBackgroundScanLine) * tr.Col;
        const int16_t* host = region(data, info.Region2D.PrimaryCapWithBackgroundNoise, N, bytes);
        if (host != nullptr &&
            !isIncomingBaselineCorrupted(&h->sc, sc_images.baseline, host, &cfg)) {
            image_shift(sc_images.baseline, host, N, 1, 1, 0);
            if (cfg.selfcapProc.TxSelfCapProcEnabled) {
                const int16_t* tx = region(data, info.Region2D.ConcurrentSelfCapTx, tr.Row, bytes);
                if (tx != nullptr)
                    vrex_self_cap_reset_baseline(sc_images.selfcap_Tx_baseline, tx, tr.Row);
            }
            if (cfg.selfcapProc.RxSelfCapProcEnabled) {
                const int16_t* rx = region(data, info.Region2D.ConcurrentSelfCapRx, tr.Col, bytes);
                if (rx != nullptr)
                    vrex_self_cap_reset_baseline(sc_images.selfcap_Rx_baseline, rx, tr.Col);
            }
            // The key region's size is in bytes: only a region holding every key is taken.
            const uint8_t keys =
                std::min<uint8_t>(cfg.buttonDetection.NumofButton, VREX_MAX_BUTTONS);
            const int16_t* k = region(data, info.Buttons.PrimaryCap, keys, bytes);
            if (keys != 0 && k != nullptr)
                memcpy(button_input.pButton_baseline, k, size_t{keys} * sizeof(int16_t));
            tr.FrameAfterBaselineReset = 0;
            tr.updateInitialRapidFrameCounter = static_cast<uint16_t>(
                std::min<uint32_t>(uint32_t{cfg.baselineProcess.rapidUpdateTimeAfterReset} +
                                       kAdoptedBaselineRapidMargin,
                                   UINT16_MAX));
        }
    }
    vrex_reset_core(handle, VREX_RESET_IDLE_RESUME, nullptr);
    return 0;
}

int vrex_set_config(vrex_handle_type handle, const vrex_config_type* config) {
    TOUCH_INTERNAL_TEST_SET* h = live(handle);
    if (h == nullptr || config == nullptr) return -1;
    const vrex_config_type& run = h->config;
    const env_config_type& g0 = run.envGov;
    const env_config_type& g1 = config->envGov;
    // What the buffers were sized or allocated for at creation stays.
    const bool same =
        memcmp(&run.lcd, &config->lcd, sizeof run.lcd) == 0 && run.maxTouch == config->maxTouch &&
        run.maxReportRate == config->maxReportRate &&
        run.buttonDetection.NumofButton == config->buttonDetection.NumofButton &&
        g0.noise_temporal_filter_mwa == g1.noise_temporal_filter_mwa &&
        g0.noise_temporal_filter_mwa_continuous_ewma ==
            g1.noise_temporal_filter_mwa_continuous_ewma &&
        g0.programmable_bscan_freq == g1.programmable_bscan_freq &&
        memcmp(g0.power_mode, g1.power_mode, sizeof g0.power_mode) == 0 &&
        g0.numAfeOpPtClasses == g1.numAfeOpPtClasses &&
        g0.numAfeOpPtPerClass == g1.numAfeOpPtPerClass &&
        run.selfcapProc.TxSelfCapProcEnabled == config->selfcapProc.TxSelfCapProcEnabled &&
        run.selfcapProc.RxSelfCapProcEnabled == config->selfcapProc.RxSelfCapProcEnabled;
    if (!same) {
        TOUCH_LOG(TOUCH_LOG_ERR, "error static config being modified\n");
        return -1;
    }
    if (vrex_config_check_structure(config) != 0) return -1;
    memcpy(&h->config, config, sizeof h->config);
    vrex_reset_core(handle, VREX_RESET_ALL_CONFIG, nullptr);
    return 0;
}

int vrex_exec_command(vrex_handle_type handle, uint8_t command, int32_t value, char* out,
                      int outLen, uint32_t* used) {
    if (used != nullptr) *used = 0;
    TOUCH_INTERNAL_TEST_SET* h = live(handle);
    if (h == nullptr) return -1;
    const bool noValue = value == VREX_COMMAND_NO_VALUE;
    const char* msg = nullptr;
    switch (command) {
        case ENABLE_BASELINE_UPDATE:
            if (noValue) return -2;
            touch_runtime.Baseline_Mode = value != 0 ? ADAPTIVE_BASELINE : FIXED_BASELINE;
            return 0;
        case RESET_BASELINE:
            return vrex_reset(handle);
        case TRIGGER_FREQUENCY_SEARCH:
            if (env_gov_force_freq_search(h->sc.envGov, &msg) != 0) {
                return_text(msg, out, outLen, used);
                return -1;
            }
            return 0;
        case ENABLE_FREQUENCY_SEARCH:
            if (noValue) return -2;
            if (env_gov_enable(h->sc.envGov, value != 0, &msg, &h->config.envGov) != 0) {
                return_text(msg, out, outLen, used);
                return -1;
            }
            // Only a change the governor took: a later reset must not undo a refusal.
            h->config.envGov.enabled = value != 0;
            return 0;
        case DISABLE_TOUCH_REPORT:
            if (noValue) return -2;
            // Any non-zero value disables, 256 included.
            h->bDisableTouchReport = value != 0;
            return 0;
        case DISABLE_PANEL_NORMALIZATION:
            if (noValue) return -2;
            vrex_normalization_disable(&h->sc.imageNormalization, value != 0);
            return 0;
        default: {
            TOUCH_LOG(TOUCH_LOG_ERR, "invalid parameter id %d\n", static_cast<int>(command));
            char text[32];
            snprintf(text, sizeof text, "invalid parameter id %d\n", static_cast<int>(command));
            return_text(text, out, outLen, used);
            return -1;
        }
    }
}

int vrex_get_version(uint32_t* major, uint32_t* minor, uint32_t* patch) {
    if (major != nullptr) *major = VREX_VERSION_MAJOR;
    if (minor != nullptr) *minor = VREX_VERSION_MINOR;
    if (patch != nullptr) *patch = VREX_VERSION_REVISION;
    return 0;
}

int vrex_process_frame(vrex_handle_type handle, const vrex_input_type* input,
                       vrex_output_type* output, vrex_input_output_data_type* data) {
    if (output == nullptr) return 0;
    // Nothing of the previous frame's report survives into this one.
    memset(&output->touchOutput, 0, sizeof output->touchOutput);
    // A frame that does not reach the governor asks the framework for nothing.
    output->envOutput.fRequestDropFrame = false;
    output->envOutput.fPreventIdle = false;
    output->envOutput.afeSettingChangeInd = AFE_SETTING_NO_CHANGE;
    TOUCH_INTERNAL_TEST_SET* h = live(handle);
    if (h == nullptr || input == nullptr) {
        drop_frame(&output->touchOutput, false);
        return 0;
    }
    memset(&envGovInput, 0, sizeof envGovInput);
    memset(&SC_out, 0, sizeof SC_out);
    touch_runtime.noisePresent = false;

    advance_clock(h, input);

    const bool noiseSensing = input->frameType == VREX_FRAME_TYPE_NOISE_SENSING;
    const int32_t dataBytes = vrex_frame_data_bytes(input->rawDataInfo);
    if (!noiseSensing) {
        // A noise-sensing frame has its own layout; the governor reads it in place.
        const touch_runtime_type& tr = touch_runtime;
        const uint32_t samples = std::min<uint32_t>(
            h->numBytesHybridFrame / 2, (uint32_t{tr.Row} + tr.numBackgroundScanLine) * tr.Col);
        const int16_t* mutual =
            region(input->rawData, input->rawDataInfo.Region2D.PrimaryCapWithBackgroundNoise,
                   samples, dataBytes);
        if (mutual == nullptr) {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "Mutual region missing or outside the frame data: frame %u dropped\n",
                      static_cast<unsigned>(input->frameCount));
            drop_frame(&output->touchOutput, false);
            return 0;
        }
        memcpy(sc_images.image, mutual, samples * sizeof(int16_t));
        memcpy(sc_images.sc_working_buffer, mutual, samples * sizeof(int16_t));
    }
    copy_self_cap(input, h->config, dataBytes);
    extract_buttons(input, h->config, dataBytes);

    SC_out.output_image = sc_images.sc_working_buffer;
    vrex_visualization_module_preprocess(handle, data);
    touch_runtime.Count_Frame_Ready_Int = static_cast<uint16_t>(input->frameCount);

    if (noiseSensing) {
        drop_frame(&output->touchOutput, true);
        envGovInput.algoNoiseInfo.frameType = VREX_FRAME_TYPE_NOISE_SENSING;
        touch_processing_noise_sensing_data(h, input, &envGovInput.algoNoiseInfo);
        // The governor measures the frame only when its geometry fits these.
        const AfeOffsetSizeType& m = input->rawDataInfo.Region2D.PrimaryCapWithBackgroundNoise;
        if (envGovInput.algoNoiseInfo.rawData != nullptr && m.size > 0)
            envGovInput.rawDataSamples = static_cast<uint32_t>(m.size / 2);
    } else {
        const uint16_t previousOpPt = h->prevMutualCapOpPtIndex;
        envGovInput.algoNoiseInfo.afeOperatingPointChange =
            track_op_point(h, input->currAfeSetting.opPtIndex);
        if (baselineReset) {
            rebuild_baseline(handle, h, input, output, previousOpPt);
            return 0;
        }
        condition_and_track(handle, h, input, output);
        vrex_button_process(&button_input, static_cast<uint8_t>(touch_runtime.Noise_Category),
                            &h->config.buttonDetection, &output->touchOutput.frame[0].buttonStatus,
                            input->currAfeSetting.reportRate, &output->touchOutput);
    }
    run_governor(h, input, output);
    vrex_state_logging(handle);
    vrex_visualization_module_postprocess(handle);
    return 0;
}

int vrex_idle_mode_update(vrex_handle_type handle, const vrex_input_type* input,
                          vrex_input_output_data_type* data) {
    static_cast<void>(handle);
    static_cast<void>(input);
    static_cast<void>(data);
    return 0;
}

int vrex_set_debug_mask(uint32_t mask) {
    debug_mask = mask;
    return 0;
}

const char* verboseAfeFrameType(AfeHalFrameType frameType) {
    static_cast<void>(frameType);
    return nullptr;
}

int vrex_set_visualization_mask(vrex_handle_type handle, uint32_t mask) {
    return vrex_visualization_module_set_mask(handle, mask);
}

int vrex_get_visualization_packet_size(vrex_handle_type handle) {
    return vrex_visualization_module_get_packet_size(handle);
}

int vrex_get_logging_algo_desc_size(void) {
    return vrex_state_logging_get_algo_desc_size();
}

int vrex_get_logging_algo_desc(uint8_t* buffer, uint32_t size) {
    return vrex_state_logging_get_algo_desc(buffer, size);
}

}  // extern "C"
