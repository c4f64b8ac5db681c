// The touch-processing instance: creation with full unwinding, destruction
// and the reset dispatcher. The library keeps the one live instance itself,
// so a stale or foreign handle is recognised without reading through it.
#include <limits.h>
#include <stddef.h>
#include <string.h>

#include "algo/charger_noise_detection.h"
#include "algo/env_gov.h"
#include "algo/palm_rejection.h"
#include "algo/self_cap_water.h"
#include "algo/vrex_befilters.h"
#include "algo/vrex_edgesnap.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_processing.h"
#include "algo/water_temporal.h"
#include "common/touch_log.h"
#include "osal/mm_memory.h"

namespace {

TOUCH_INTERNAL_TEST_SET* liveInstance = NULL;

constexpr int kConnCompMaxDistFinger = 10;
constexpr int kConnCompMaxDistStylus = 10;
constexpr int kMlevLevelsMulti = 16;
constexpr int kMlevLevels = 24;
constexpr uint32_t kScreenHalf = 8;
constexpr int kAreaHystTrueToFalse = 50;
constexpr int kAreaHystFalseToTrue = 2;
constexpr int kMaxValHystTrueToFalse = 2;
constexpr int kMaxValHystFalseToTrue = 2;
constexpr double kUmToMmQ4 = 0.016;
constexpr int32_t kGloveTimeoutMax = UINT16_MAX;
// The entry table's bound; a larger stored value would size the noise-sensing
// buffer from the host.
constexpr int32_t kMaxNoiseSensingLines = 64;

// The creation steps in order; an unwinding destroys what lies before the
// step that failed.
enum CreateStep {
    STEP_MHYPE = 1,
    STEP_WORK_IMAGE,
    STEP_PING_BLOCK,
    STEP_NOISE_SENSING,
    STEP_FRAME_DATA_FILTERING,
    STEP_CHARGER_NOISE,
    STEP_UPSAMPLING,
    STEP_IIR,
    STEP_SHAPE,
    STEP_DEJITTER,
    STEP_DEBOUNCE,
    STEP_CONNCOMP,
    STEP_OPTTHRESH,
    STEP_MLEV,
    STEP_GMM_OBJ,
    STEP_GMM_CFG,
    STEP_HYSTERESIS,
    STEP_REPORT_RATE,
    STEP_ENV_GOV,
    STEP_HOVER,
    STEP_GRIP,
    STEP_NORMALIZATION,
    STEP_DONE
};

bool positive(float v) {
    return v > 0.0f;  // NaN fails too
}

bool geometryValid(const vrex_config_lcd_type& l) {
    return l.numRxLine > 0 && l.numTxLine > 0 && l.numTxPixel > 0 && l.numRxPixel > 0 &&
           positive(l.pixelPitchTxUm) && positive(l.pixelPitchRxUm) &&
           positive(l.sensorPitchTxUm) && positive(l.sensorPitchRxUm) &&
           l.numTxLineNoiseSensing > 0 && l.numRxLineNoiseSensing > 0 &&
           l.numTxLineNoiseSensing <= kMaxNoiseSensingLines &&
           l.numRxLineNoiseSensing <= kMaxNoiseSensingLines && l.numBackgroundScanLine > 0;
}

// A host float truncated into [0, hi]: an infinite or huge pitch ratio must
// not reach an undefined conversion.
uint32_t truncatedBelow(double v, uint32_t hi) {
    if (!(v > 0.0)) return 0;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<uint32_t>(v);
}

void freeBuffers(TOUCH_INTERNAL_TEST_SET* inst) {
    if (inst->lNoiseSensingDataBuf != NULL) MM_FREE(inst->lNoiseSensingDataBuf);
    if (inst->lPingRaw != NULL) MM_FREE(inst->lPingRaw);
    if (inst->ucWorkImage != NULL) MM_FREE(inst->ucWorkImage);
    inst->lNoiseSensingDataBuf = NULL;
    inst->lPingRaw = NULL;
    inst->lPingSpatialFiltered = NULL;
    inst->lPingTemporalFiltered = NULL;
    inst->ucWorkImage = NULL;
}

// Undoes the creation steps before `failed`, then frees the instance.
int unwind(TOUCH_INTERNAL_TEST_SET* inst, int failed) {
    if (failed > STEP_MHYPE) {
        const vrex_config_type& c = inst->config;
        if (failed > STEP_NORMALIZATION) vrex_normalization_destroy(&inst->sc.imageNormalization);
        if (failed > STEP_GRIP) vrex_grip_gsr_Destroy(&inst->GripGSRObject);
        if (failed > STEP_ENV_GOV) env_gov_destroy(&inst->sc.envGov);
        vrex_multhype_destroy(&inst->mHype);
        if (failed > STEP_GMM_CFG) vrex_gmm_cfg_memfree();
        if (failed > STEP_GMM_OBJ) vrex_gmm_internal_obj_mem_free(&inst->gmmIntObj);
        if (failed > STEP_MLEV) vrex_mlev_destroy(&inst->ml_cc);
        if (failed > STEP_OPTTHRESH) vrex_optThresh_ml_destroy(&inst->OptThreshParms, &c.neural);
        if (failed > STEP_CONNCOMP) vrex_centroid_conncomp_destroy(&inst->conncomp);
        if (failed > STEP_DEBOUNCE) vrex_debounce_destroy(&inst->deBnce);
        if (failed > STEP_IIR) vrex_iir_filter3_destroy(&inst->iir_filter3);
        // A failed dejitter creation may hold part of its memory.
        if (failed >= STEP_DEJITTER) vrex_dejitter_destroy(&inst->dejitterData);
        if (failed > STEP_CHARGER_NOISE)
            vrex_charger_noise_handler_destroy(&inst->chargerNoiseHandler);
        freeBuffers(inst);
    }
    inst->magic = 0;
    MM_FREE(inst);
    return -1;
}

// Steps 2-4: the work image, the Q4 block of three images and the
// noise-sensing line buffer. The failed step, or STEP_DONE.
int allocateBuffers(TOUCH_INTERNAL_TEST_SET* inst) {
    const vrex_config_lcd_type& l = inst->config.lcd;
    const size_t pixels = static_cast<size_t>(l.numTxLine) * static_cast<size_t>(l.numRxLine);
    inst->ucWorkImage = static_cast<uint8_t*>(MM_MALLOC(pixels));
    if (inst->ucWorkImage == NULL) return STEP_WORK_IMAGE;
    memset(inst->ucWorkImage, 0, pixels);
    inst->lPingRaw = static_cast<int32_t*>(MM_MALLOC(3 * pixels * sizeof(int32_t)));
    if (inst->lPingRaw == NULL) return STEP_PING_BLOCK;
    inst->lPingSpatialFiltered = inst->lPingRaw + pixels;
    inst->lPingTemporalFiltered = inst->lPingSpatialFiltered + pixels;
    memset(inst->lPingSpatialFiltered, 0, 2 * pixels * sizeof(int32_t));
    inst->lNoiseSensingDataBuf = static_cast<int32_t*>(
        MM_MALLOC(static_cast<size_t>(l.numTxLineNoiseSensing) * sizeof(int32_t)));
    if (inst->lNoiseSensingDataBuf == NULL) return STEP_NOISE_SENSING;
    return STEP_DONE;
}

// Steps 5-22 in order: the failed step with its message printed, or
// STEP_DONE.
int createModules(TOUCH_INTERNAL_TEST_SET* inst) {
    vrex_config_type& c = inst->config;
    const vrex_config_lcd_type& l = c.lcd;
    const unsigned lag = truncatedBelow(
        static_cast<double>(c.outputLinearityIir.lag) / static_cast<double>(l.pixelPitchRxUm),
        UINT32_MAX);
    vrex_frame_data_filtering_create(&inst->frameDataFiltering, l.numRxLine, l.numTxLine,
                                     &inst->OptThreshParms, &inst->iir_filter3, lag);
    if (vrex_charger_noise_handler_create(&inst->chargerNoiseHandler, &c.noiseRobustness,
                                          l.numRxLine, l.numTxLine) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Failed to alloc memory for charger noise handler\n");
        return STEP_CHARGER_NOISE;
    }
    vrex_upsampling_create(&inst->Upsampling);
    if (vrex_iir_filter3_create(&inst->iir_filter3, &inst->screen) < 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "IIR_FILTER3 Initialization failed\n");
        return STEP_IIR;
    }
    // Creating the filter clears its record, the lag with it.
    inst->iir_filter3.lag = lag;
    vrex_shapeAnalysis_init(&inst->shapeIntData, &c.shapeAnalysis);
    const int reportRate = c.envGov.currAfeSetting.reportRate;
    if (vrex_dejitter_create(&inst->dejitterData, &c.dejitter, &l, reportRate) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "dejitter init failure\n");
        return STEP_DEJITTER;
    }
    if (vrex_debounce_create(&inst->deBnce) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "debounce init failure\n");
        return STEP_DEBOUNCE;
    }
    if (vrex_centroid_conncomp_create(&inst->conncomp, &l, kConnCompMaxDistFinger,
                                      kConnCompMaxDistStylus, 0, &inst->screen) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Connected Component initialization failed\n");
        return STEP_CONNCOMP;
    }
    if (vrex_optThresh_ml_create(&inst->OptThreshParms, inst->ucWorkImage, l.numRxLine, l.numTxLine,
                                 &l, &c.neural) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "OptThresh initialization failed\n");
        return STEP_OPTTHRESH;
    }
    if (vrex_mlev_init(l.numRxLine, l.numTxLine, kMlevLevelsMulti, kMlevLevels, &inst->ml_cc) !=
        0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Multi Level Connected Components initialization failed\n");
        return STEP_MLEV;
    }
    if (vrex_gmm_internal_obj_mem_alloc(&inst->gmmIntObj) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "GMM internal object initialization failed\n");
        return STEP_GMM_OBJ;
    }
    if (vrex_gmm_cfg_setup(&c.fingerSeparation, &inst->gmmIntObj, &c.neural) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "GMM cfg read in failed\n");
        return STEP_GMM_CFG;
    }
    vrex_hysteresis_create(kAreaHystTrueToFalse, kAreaHystFalseToTrue, &inst->area_detection_hyst);
    inst->bAreaDetected = false;
    vrex_hysteresis_create(kAreaHystTrueToFalse, kAreaHystFalseToTrue,
                           &inst->charger_noise_detection_hyst);
    inst->bChargerNoiseDetected = false;
    vrex_hysteresis_create(kMaxValHystTrueToFalse, kMaxValHystFalseToTrue,
                           &inst->maxVal_too_high_hyst);
    inst->bMaxValTooHigh = false;
    if (report_rate_init(&inst->rr) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Report Rate initiazlization failed\n");
        return STEP_REPORT_RATE;
    }
    if (env_gov_create(&inst->sc.envGov, &c) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "environment govenor initialization failed\n");
        return STEP_ENV_GOV;
    }
    if (vrex_hover_rejection_create(&inst->hoverRejection, &c.touchDetection) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "hover rejection initialization failed\n");
        return STEP_HOVER;
    }
    if (vrex_grip_gsr_Create(&inst->GripGSRObject, &c) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "GSR grip suppression initialization failed\n");
        return STEP_GRIP;
    }
    if (vrex_normalization_create(&inst->sc.imageNormalization, &c) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "image normalization initialization failed\n");
        return STEP_NORMALIZATION;
    }
    return STEP_DONE;
}

void fullReset(TOUCH_INTERNAL_TEST_SET* inst, vrex_reset_event_type event) {
    vrex_config_type& c = inst->config;
    vrex_optThresh_ml_reset(&inst->OptThreshParms, &c.touchDetection, &c.areaRejection);
    vrex_centroid_conncomp_reset(&inst->conncomp, &c.deshadow, &c.edgeAccuracy, &c.touchDetection);
    vrex_charger_noise_reset(&inst->chargerNoiseHandler, &c.touchDetection, &c.noiseRobustness);
    vrex_iir_filter3_reset(&inst->iir_filter3, &c.outputLinearityIir);
    vrex_frame_data_filtering_reset(&inst->frameDataFiltering, &c.frameDataFiltering,
                                    &c.outputLinearityIir);
    vrex_debounce_reset(&inst->deBnce, &c, &c.lcd);
    vrex_upsampling_reset(&inst->Upsampling, &c.upsampling);
    report_rate_reset(&inst->rr);
    vrex_shapeAnalysis_reset(&inst->shapeIntData, &c.shapeAnalysis);
    vrex_dejitter_reset(&inst->dejitterData, &c.dejitter, &c.lcd,
                        c.envGov.currAfeSetting.reportRate);
    vrex_hysteresis_reset(&inst->area_detection_hyst, false);
    vrex_hysteresis_reset(&inst->charger_noise_detection_hyst, false);
    vrex_hysteresis_reset(&inst->maxVal_too_high_hyst, false);
    vrex_hover_rejection_reset(&inst->hoverRejection, &c.touchDetection);
    env_gov_reset(inst->sc.envGov, &c);
    vrex_histReport_reset(&c.histReport);
    vrex_edgeSnap_reset(&c.edgeSnap, &c.lcd);
    vrex_grip_gsr_Reset(&inst->GripGSRObject);
    vrex_mhype_reset(&inst->mHype, &c.multi_hyp_select);
    vrex_palm_rejection_reset();
    vrex_glove_reset(&c.touchDetection, event, &inst->gloveTimeoutT,
                     static_cast<uint16_t>(c.envGov.currAfeSetting.reportRate));
    vrex_reset_water_detection_module();
    vrex_water_reset(&c);
}

}  // namespace

extern "C" {

int touch_processing_modules_init(const vrex_config_type* config, vrex_handle_type* handle) {
    if (handle == NULL) return -1;
    *handle = NULL;
    if (config == NULL || !geometryValid(config->lcd)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Some display/sensor parameter values invalid\n");
        return -1;
    }
    // One instance per process: the modules keep file-scope state of their own.
    if (liveInstance != NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "touch processing instance already exists\n");
        return -1;
    }
    TOUCH_INTERNAL_TEST_SET* inst =
        static_cast<TOUCH_INTERNAL_TEST_SET*>(MM_MALLOC(sizeof(TOUCH_INTERNAL_TEST_SET)));
    if (inst == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "fail to allocate context memory\n");
        return -1;
    }
    memset(inst, 0, sizeof(*inst));
    inst->visualizationMask = 1;
    inst->config = *config;
    inst->magic = VREX_INSTANCE_MAGIC;
    inst->T = 0;
    inst->first_sample = true;
    const vrex_config_lcd_type& l = inst->config.lcd;
    const uint64_t hybrid =
        static_cast<uint64_t>(l.numRxLine) *
        (static_cast<uint64_t>(l.numTxLine) + static_cast<uint64_t>(l.numBackgroundScanLine)) *
        sizeof(int16_t);
    inst->numBytesHybridFrame = hybrid > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(hybrid);
    inst->shape_analysis_flag = inst->config.shapeAnalysis.enabled ? 1 : 0;
    inst->sensorPitchmmQ4 = static_cast<int>(
        truncatedBelow(static_cast<double>(l.sensorPitchRxUm) * kUmToMmQ4 + 0.5, INT_MAX));
    inst->screen.ulHalf = kScreenHalf;
    inst->sc.chargerNoiseHandler = &inst->chargerNoiseHandler;

    if (inst->config.maxReportRate < 1 || inst->config.maxTouch > VREX_MAX_TOUCH_LIMIT) {
        if (inst->config.maxReportRate < 1) {
            TOUCH_LOG(TOUCH_LOG_ERR, "maxReportRate(=%d) less than 1\n",
                      static_cast<int>(inst->config.maxReportRate));
        }
        if (inst->config.maxTouch > VREX_MAX_TOUCH_LIMIT) {
            TOUCH_LOG(TOUCH_LOG_ERR, "maxTouch(=%d) exceeds limit(=%d)\n",
                      static_cast<int>(inst->config.maxTouch), VREX_MAX_TOUCH_LIMIT);
        }
        return unwind(inst, STEP_MHYPE);
    }
    // The buffers below are sized from these counts.
    if (vrex_config_check_structure(&inst->config) != 0) return unwind(inst, STEP_MHYPE);

    if (vrex_multhype_create(&inst->mHype, &inst->config.multi_hyp_select) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Multi Hypotheses initialization failed\n");
        return unwind(inst, STEP_MHYPE);
    }
    int failed = allocateBuffers(inst);
    if (failed != STEP_DONE) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Memory allocation failure\n");
        return unwind(inst, failed);
    }
    failed = createModules(inst);
    if (failed != STEP_DONE) return unwind(inst, failed);

    liveInstance = inst;
    *handle = inst;
    vrex_reset_core(inst, VREX_RESET_POWERUP, NULL);
    return 0;
}

TOUCH_INTERNAL_TEST_SET* touch_processing_instance(vrex_handle_type handle) {
    if (handle == NULL || handle != liveInstance) return NULL;
    return liveInstance;
}

int touch_processing_modules_destroy(vrex_handle_type handle) {
    TOUCH_INTERNAL_TEST_SET* inst = touch_processing_instance(handle);
    if (inst == NULL || inst->magic != VREX_INSTANCE_MAGIC) {
        TOUCH_LOG(TOUCH_LOG_ERR, "vrex_destroy failed\n");
        return -1;
    }
    liveInstance = NULL;
    const vrex_config_type& c = inst->config;
    freeBuffers(inst);
    vrex_frame_data_filtering_destroy(&inst->frameDataFiltering);
    vrex_charger_noise_handler_destroy(&inst->chargerNoiseHandler);
    vrex_upsampling_destroy(&inst->Upsampling);
    const int a = vrex_mlev_destroy(&inst->ml_cc);
    vrex_gmm_internal_obj_mem_free(&inst->gmmIntObj);
    vrex_iir_filter3_destroy(&inst->iir_filter3);
    vrex_dejitter_destroy(&inst->dejitterData);
    const int b = vrex_optThresh_ml_destroy(&inst->OptThreshParms, &c.neural);
    vrex_debounce_destroy(&inst->deBnce);
    vrex_centroid_conncomp_destroy(&inst->conncomp);
    if (a + b != 0) TOUCH_LOG(TOUCH_LOG_ERR, "error\n");
    report_rate_destroy(&inst->rr);
    vrex_multhype_destroy(&inst->mHype);
    env_gov_destroy(&inst->sc.envGov);
    vrex_hover_rejection_destroy(&inst->hoverRejection);
    vrex_grip_gsr_Destroy(&inst->GripGSRObject);
    vrex_normalization_destroy(&inst->sc.imageNormalization);
    inst->magic = 0;
    MM_FREE(inst);
    return 0;
}

int vrex_reset_core(vrex_handle_type handle, vrex_reset_event_type event, const void* data) {
    TOUCH_INTERNAL_TEST_SET* inst = touch_processing_instance(handle);
    if (inst == NULL) return 0;
    if (event == VREX_RESET_TOOL_UP) {
        if (data == NULL) return 0;
        int id;
        memcpy(&id, data, sizeof(id));
        if (static_cast<unsigned>(id) < VREX_MAX_TOUCH_IDS) {
            vrex_iir_filter3_reset_id(&inst->iir_filter3, static_cast<unsigned>(id));
            vrex_upsampling_reset_id(&inst->Upsampling, id);
        }
        return 0;
    }
    TOUCH_LOG(TOUCH_LOG_MED, "vrex_reset_core event = %d\n", static_cast<int>(event));
    switch (event) {
        case VREX_RESET_DROP_FRAME:
            vrex_upsampling_reset(&inst->Upsampling, &inst->config.upsampling);
            break;
        case VREX_RESET_POWERUP:
        case VREX_RESET_SUSPEND_RESUME:
        case VREX_RESET_IDLE_RESUME:
        case VREX_RESET_ALL_CONFIG:
            fullReset(inst, event);
            break;
        default:
            break;
    }
    return 0;
}

void vrex_glove_reset(const vrex_config_touch_detection_type* config, vrex_reset_event_type event,
                      uint16_t* timeout, uint16_t reportRate) {
    if (config == NULL || timeout == NULL || event == VREX_RESET_IDLE_RESUME) return;
    if (!config->gloveEnabled) {
        touch_runtime.touch_mode = FINGER_MODE_ONLY;
        return;
    }
    touch_runtime.touch_mode = POSSIBLE_GLOVE_MODE;
    // Wide arithmetic, saturated to the field: a long timeout must not wrap
    // into a short one.
    const int64_t ticks = (static_cast<int64_t>(config->gloveModeTimeout) + 1) *
                          static_cast<int64_t>(reportRate) / 1000;
    if (ticks <= 0) {
        *timeout = 0;
    } else if (ticks >= kGloveTimeoutMax) {
        *timeout = static_cast<uint16_t>(kGloveTimeoutMax);
    } else {
        *timeout = static_cast<uint16_t>(ticks);
    }
}

bool isChargerNoiseSignificant(vrex_charger_noise_level_type level) {
    return level > VREX_CHARGER_NOISE_LEVEL_LOW;
}

int vrex_frame_data_filtering_create(vrex_frame_data_filtering_info_type* info, int w, int h,
                                     OptThresh_Struct* optThreshParms, vrex_iir_filter3* iir,
                                     unsigned lag) {
    if (info == NULL) return 0;
    info->optThreshParms = optThreshParms;
    info->iir = iir;
    info->numTouchNodes = w * h;
    if (iir != NULL) iir->lag = lag;
    return 0;
}

int vrex_frame_data_filtering_reset(vrex_frame_data_filtering_info_type* info,
                                    const vrex_config_frame_data_filtering_type* config,
                                    vrex_config_output_linearity_iir_type* iirConfig) {
    if (info == NULL || config == NULL) return 0;
    info->enabled = config->enabled;
    if (info->iir != NULL && iirConfig != NULL) vrex_iir_filter3_reset(info->iir, iirConfig);
    return 0;
}

int vrex_frame_data_filtering_reset_id(vrex_frame_data_filtering_info_type* info, int touchId) {
    if (info == NULL || !info->enabled || info->iir == NULL) return 0;
    if (static_cast<unsigned>(touchId) >= VREX_MAX_TOUCH_IDS) return 0;
    ResetTouchVelocityEstimator(&info->iir->touchVelEstimator[touchId]);
    return 0;
}

int vrex_frame_data_filtering_destroy(vrex_frame_data_filtering_info_type*) {
    return 0;
}

}  // extern "C"
