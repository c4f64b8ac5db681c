// The library interface: creation, configuration, commands and the
// per-frame driver that takes one AFE frame through signal conditioning,
// touch processing, the buttons and the environment governor, in that order.
//
// Frames and host baselines come with a region table the library cannot
// trust: every region is checked against its declared size and against the
// data the table describes before a sample of it is read (the frame's by
// signal conditioning as it takes the frame in, the host baseline's here).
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

// Puts the public calls on top of one process-wide instance, which live() recognises by comparing
// the handle with g_instance. vrex_init builds that instance from a private copy of the
// configuration and publishes the handle last. vrex_process_frame then clears the report, moves
// the tick clock and lets the result of signal conditioning choose the stages that follow. Resets
// and commands mostly leave their requests in globals such as baselineReset and touch_runtime. The
// per-frame records are shared globals without a lock, so calls must not overlap.
uint32_t debug_mask;

// The order of the names must follow the stage numbering. A missing name would still compile and
// leave a null pointer at the end, while one too many would not compile.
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
// Ticks per second for turning a long pause into clock ticks. The step for each ordinary frame
// comes from the report rates instead.
constexpr uint32_t kClockHz = 120;
constexpr uint64_t kUsPerSecond = 1000000;
constexpr uint64_t kCatchUpGapUs = 500000;  // longer pauses advance the clock by their length
constexpr uint16_t kAdoptedBaselineRapidMargin = 100;

// The one live instance; NULL before vrex_init and after vrex_destroy.
vrex_handle_type g_instance;

// Per-frame records, kept out of the framework thread's small stack.
env_process_input_type envGovInput;
// Cleared at the start of each processed frame and filled by signal_conditioning_frame, so
// hand_to_governor may read it only after that call.
signal_conditioning_output_type SC_out;

// Compares the pointer before anything reads through it, so a null, stale or foreign handle gives
// nullptr. Null is refused first because it would otherwise equal g_instance when there is no
// instance.
TOUCH_INTERNAL_TEST_SET* live(vrex_handle_type handle) {
    if (handle == nullptr || handle != g_instance) return nullptr;
    return touch_processing_instance(handle);
}

// Reports one frame without touches and marks it as dropped. hasTouch still tells the framework
// whether something may be on the panel, as with a palm, water or a noise-sensing frame. The other
// fields are left alone, so the caller must have cleared the report before.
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
            // Whole seconds and the remainder are converted apart, so a huge gap is not multiplied
            // by 120 in one piece. A gap of 2250000 us gives 2 * 120 + 250000 * 120 / 1000000 =
            // 270 ticks, and the normal step for this frame is added on top.
            const uint64_t ticks =
                gap / kUsPerSecond * kClockHz + gap % kUsPerSecond * kClockHz / kUsPerSecond;
            h->T += static_cast<uint32_t>(ticks);
        }
    }
    // Stored even when the time went backwards, so the next gap is measured from the new time
    // base.
    h->timeUsLastFrame = input->timeUs;
    h->validTimeUsLastFrame = true;

    // A reference into the live configuration: the assignment below raises the rate for the
    // following frames too, and the error is logged once per new maximum rather than on each
    // frame.
    int32_t& R = h->config.maxReportRate;
    int32_t r = input->currAfeSetting.reportRate;
    // An unknown (or impossible) rate is the configured one; so is a
    // noise-sensing frame's, whose interval is one measurement, not a report.
    if (r <= 0 || input->frameType == VREX_FRAME_TYPE_NOISE_SENSING) r = R;
    float factor = 1.0f;
    // Without a positive configured rate there is no ratio to form, so the clock moves by one
    // tick.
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
        // Here 0 < r < R, so the quotient is at least 1. The clock takes the whole part while the
        // factor keeps the fraction: R = 120 and r = 50 add 2 ticks and give a factor of 2.4.
        h->T += static_cast<uint32_t>(R / r);
        factor = static_cast<float>(R) / static_cast<float>(r);
    }
    // Written on every frame, so the factor of an earlier slow frame does not linger.
    h->deBnce.eb.frameRateFactor = factor;
}

// What the governor learns from the conditioning of a mutual frame.
void hand_to_governor(const vrex_input_type* input) {
    vrex_charger_noise_info_internal_type& noise = envGovInput.algoNoiseInfo;
    noise.ext_common_mode_noise_detected = SC_out.ext_common_mode_noise_detected;
    noise.frameType = input->frameType;
    noise.stNoiseEstFromBscan = touch_runtime.stNoiseEstFromBscan;
    // Widened to 32 bits before the sign change, because -32768 has no positive 16-bit
    // counterpart. A maximum of 300 and a minimum of -450 give 450.
    const int32_t mx = SC_out.max;
    const int32_t mn = SC_out.min;
    envGovInput.frameMaxAbsVal = std::max(mx < 0 ? -mx : mx, mn < 0 ? -mn : mn);
}

// Reads envGovInput, so the caller must have filled it for this frame: through hand_to_governor on
// a conditioned frame, or in the noise-sensing case.
void run_governor(TOUCH_INTERNAL_TEST_SET* h, const vrex_input_type* input,
                  vrex_output_type* output) {
    env_gov_frame_step(h->sc.envGov, h->T, input, &envGovInput, output, &h->config);
}

// The text goes to out truncated to outLen and NUL-terminated; used gets
// the bytes written.
void return_text(const char* text, char* out, int outLen, uint32_t* used) {
    if (text == nullptr || out == nullptr || outLen <= 0) return;
    // The count includes the terminator. With outLen 8 and a longer text, 7 characters and the NUL
    // are written and used becomes 8.
    const size_t n = std::min(strlen(text) + 1, static_cast<size_t>(outLen));
    memcpy(out, text, n);
    out[n - 1] = '\0';
    if (used != nullptr) *used = static_cast<uint32_t>(n);
}

}  // namespace

extern "C" {

// Returns 0 with a handle, or -1 with *out null if out was given. The results of the buttons,
// self-capacitance, configuration and touch processing are gathered first and judged together, so
// one teardown serves all those failures.
int vrex_init(const vrex_config_type* config, vrex_handle_type* out) {
    if (out != nullptr) *out = nullptr;
    if (config == nullptr || out == nullptr) return -1;
    if (g_instance != nullptr) {
        // One instance per process: a second one would take over its buffers.
        TOUCH_LOG(TOUCH_LOG_ERR, "vrex_init: the library is already initialized\n");
        return -1;
    }
    // Must pass before the geometry below is narrowed to 16 bits and used to set up the modules.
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
    // Copied once per instance: vrex_set_debug_mask changes the global and not this copy.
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

        // A new instance has no baseline of its own yet, so a reset is requested before the first
        // frame. The flag can be assigned here because touch_runtime was just cleared, whereas
        // vrex_reset has to OR its bit in.
        tr.TouchRptMode = static_cast<int16_t>(tr.TouchRptMode | kTouchReportBaselineReset);
        tr.baseline_reset_flag = BASELINE_RESET_INITIAL;
        baselineReset = true;
        TOUCH_LOG(TOUCH_LOG_MED, "Baseline reset caused by vrex_init\n");

        if (loaded == 0) {
            const int created = touch_processing_modules_init(work, &handle);
            if (created == 0 && selfCap == 0 && buttons == 0) result = 0;
        }
        // Touch processing goes first and signal conditioning last, the reverse of their creation
        // and the same order as in vrex_destroy.
        if (result != 0) {
            if (handle != nullptr) touch_processing_modules_destroy(handle);
            handle = nullptr;
            signal_conditioning_modules_destroy();
        }
    }
    // Freed on success and on failure, so nothing created above may keep a pointer into it.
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
    // From here the old handle is refused, a second destroy returns -1 and vrex_init can succeed
    // again.
    g_instance = nullptr;
    return 0;
}

int vrex_reset(vrex_handle_type handle) {
    if (live(handle) == nullptr) return -1;
    vrex_reset_core(handle, VREX_RESET_SUSPEND_RESUME, nullptr);
    // Raised after the core reset, so the request stands when the call returns whatever that reset
    // touches. The OR keeps reset reasons that are already pending.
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

// Optionally adopts a baseline kept by the host, then does the idle-resume reset. A host baseline
// that is missing, does not fit or looks corrupted is passed over without an error: the current
// one stays and the call still returns 0.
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
        // Background scan lines are stored as extra rows: 32 rows, 2 such lines and 48 columns
        // make 34 * 48 = 1632 samples. Row is widened first so the product is formed in 32 bits
        // unsigned.
        const uint32_t N = (uint32_t{tr.Row} + tr.numBackgroundScanLine) * tr.Col;
        const int16_t* host =
            vrex_frame_region(data, info.Region2D.PrimaryCapWithBackgroundNoise, N, bytes);
        if (host != nullptr &&
            !isIncomingBaselineCorrupted(&h->sc, sc_images.baseline, host, &cfg)) {
            image_shift(sc_images.baseline, host, N, 1, 1, 0);
            // Self-capacitance and key baselines are taken only together with an accepted mutual
            // baseline, but each is checked by itself: a bad Tx region does not hold back Rx or
            // the keys.
            if (cfg.selfcapProc.TxSelfCapProcEnabled) {
                const int16_t* tx =
                    vrex_frame_region(data, info.Region2D.ConcurrentSelfCapTx, tr.Row, bytes);
                if (tx != nullptr)
                    vrex_self_cap_reset_baseline(sc_images.selfcap_Tx_baseline, tx, tr.Row);
            }
            if (cfg.selfcapProc.RxSelfCapProcEnabled) {
                const int16_t* rx =
                    vrex_frame_region(data, info.Region2D.ConcurrentSelfCapRx, tr.Col, bytes);
                if (rx != nullptr)
                    vrex_self_cap_reset_baseline(sc_images.selfcap_Rx_baseline, rx, tr.Col);
            }
            // The key region's size is in bytes: only a region holding every key is taken.
            const uint8_t keys =
                std::min<uint8_t>(cfg.buttonDetection.NumofButton, VREX_MAX_BUTTONS);
            const int16_t* k = vrex_frame_region(data, info.Buttons.PrimaryCap, keys, bytes);
            if (keys != 0 && k != nullptr)
                memcpy(button_input.pButton_baseline, k, size_t{keys} * sizeof(int16_t));
            // Restarts the frame count and opens a longer rapid-update period for the adopted
            // baseline. The sum is formed in 32 bits and capped: 65500 + 100 gives 65535, where a
            // 16-bit sum would wrap to 64.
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

// Replaces the running configuration as a whole. Both refusals come before the copy, so a rejected
// record leaves the running one as it was. The lcd block is compared byte by byte, so a difference
// in a disabled table counts too.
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

// Returns 0 when done, -2 when a command that needs a value got none, and -1 otherwise. Text is
// returned only for governor refusals and unknown commands; used is zeroed first, so it stays 0 in
// the other cases.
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

// Returns 0 on each path, so the caller learns of trouble from the dropped-frame mark in the
// report and not from the return value.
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

    // Runs before conditioning, so unusable and baseline frames also move the clock.
    advance_clock(h, input);

    vrex_charger_noise_info_internal_type& noise = envGovInput.algoNoiseInfo;
    switch (signal_conditioning_frame(handle, h, input, data, &SC_out, &noise)) {
        case sigcond_frame_result::unusable:
            drop_frame(&output->touchOutput, false);
            return 0;
        case sigcond_frame_result::noise_sensing: {
            drop_frame(&output->touchOutput, true);
            noise.frameType = VREX_FRAME_TYPE_NOISE_SENSING;
            touch_processing_noise_sensing_data(h, input, &noise);
            // The governor measures the frame only when its geometry fits these.
            const AfeOffsetSizeType& m = input->rawDataInfo.Region2D.PrimaryCapWithBackgroundNoise;
            // The region size is in bytes with two per sample, so 3264 bytes are 1632 samples.
            // Without data the count keeps the 0 from the clearing above.
            if (noise.rawData != nullptr && m.size > 0)
                envGovInput.rawDataSamples = static_cast<uint32_t>(m.size / 2);
            break;
        }
        case sigcond_frame_result::baseline:
            // No touch, key, governor or state-logging work on this frame.
            drop_frame(&output->touchOutput, false);
            vrex_visualization_module_postprocess(handle);
            return 0;
        case sigcond_frame_result::conditioned:
            // Has to come before touch processing, which is handed the same noise record.
            hand_to_governor(input);
            // The drop mark does not end the frame: touch processing, keys and the governor still
            // run.
            if (SC_out.drop_frame)
                drop_frame(&output->touchOutput, SC_out.palm_detected || SC_out.water_detected);
            touch_processing_into_cleared(handle, input, &output->touchOutput, &SC_out, &noise,
                                          &self_cap_detector);
            // Follows touch processing because the keys are judged with this frame's touch report
            // at hand.
            vrex_button_process(&button_input, static_cast<uint8_t>(touch_runtime.Noise_Category),
                                &h->config.buttonDetection,
                                &output->touchOutput.frame[0].buttonStatus,
                                input->currAfeSetting.reportRate, &output->touchOutput);
            break;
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

// Gives a null pointer for each type, so the result must be checked before it is printed.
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
