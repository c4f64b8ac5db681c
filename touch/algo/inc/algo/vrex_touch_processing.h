// The touch-processing instance (the record behind vrex_handle_type) and the
// per-frame touch pipeline that turns one conditioned frame into a report.
// One instance per process: the pipeline and the back end keep file-scope
// state as well. Framework thread only; no locks.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "algo/process.h"
#include "algo/vrex.h"
#include "algo/vrex_centroid.h"
#include "algo/vrex_charger_noise.h"
#include "algo/vrex_config.h"
#include "algo/vrex_debounce.h"
#include "algo/vrex_dejitter.h"
#include "algo/vrex_gmm_classifier.h"
#include "algo/vrex_grip.h"
#include "algo/vrex_hover.h"
#include "algo/vrex_iir.h"
#include "algo/vrex_mhype.h"
#include "algo/vrex_mlev.h"
#include "algo/vrex_optthresh.h"
#include "algo/vrex_shape.h"
#include "algo/vrex_velocity.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_INSTANCE_MAGIC 0x1524
#define VREX_MAX_TOUCH_LIMIT 10  // largest maxTouch an instance accepts

typedef uint8_t vrex_reset_event_type;
enum {
    VREX_RESET_POWERUP = 0,
    VREX_RESET_SUSPEND_RESUME = 1,
    VREX_RESET_IDLE_RESUME = 2,
    VREX_RESET_DROP_FRAME = 3,
    VREX_RESET_TOOL_UP = 4,
    VREX_RESET_ALL_CONFIG = 5
};

typedef uint64_t SENSOR_FRAME_TIMESTAMP;

// Last-touch record; only the first two fields are ever written.
typedef struct Base_Struct {
    char hasLastTouch;
    SENSOR_FRAME_TIMESTAMP lastTouchTime;
    int32_t reserved[4];
} Base_Struct;

// Links the frame-data-filtering setting to the output IIR.
typedef struct vrex_frame_data_filtering_info_type {
    bool enabled;
    int numTouchNodes;
    OptThresh_Struct* optThreshParms;
    vrex_iir_filter3* iir;
} vrex_frame_data_filtering_info_type;

typedef struct TOUCH_INTERNAL_TEST_SET {
    uint16_t magic;
    vrex_config_type config;  // running copy: every module reads its settings here
    uint8_t* ucWorkImage;
    int32_t* lPingRaw;  // Q4 delta frame; one block with the two below
    int32_t* lPingSpatialFiltered;
    int32_t* lPingTemporalFiltered;
    int32_t* lNoiseSensingDataBuf;
    uint32_t numBytesHybridFrame;
    AfeHalOpPtIndexType prevMutualCapOpPtIndex;
    mlev_t ml_cc;
    gmm_internal_obj_t gmmIntObj;
    uint32_t T;  // frame clock, 120-Hz ticks
    int nIDs;
    int nIDs_stylus;
    uint32_t lastGloveTouchT;
    uint16_t gloveTimeoutT;
    UpsamplingStructType Upsampling;
    OptThresh_Struct OptThreshParms;
    vrex_iir_filter3 iir_filter3;
    Base_Struct base_struct;
    TOUCH_DEBOUNCE_TYPE deBnce;
    vrex_centroid_conncomp conncomp;
    VREX_SCREEN screen;
    int shape_analysis_flag;
    VREX_TOUCH_IDMAP* pResults;  // NULL at the start of a frame and after a failed one
    bool first_sample;
    bool bAreaDetected;
    bool bMaxValTooHigh;
    vrex_hysteresis_type area_detection_hyst;
    vrex_hysteresis_type maxVal_too_high_hyst;
    bool bChargerNoiseDetected;
    vrex_hysteresis_type charger_noise_detection_hyst;
    vrex_frame_data_filtering_info_type frameDataFiltering;
    vrex_report_rate_type rr;
    vrex_mhype_struct mHype;
    vrex_charger_noise_handler_type chargerNoiseHandler;
    vrex_shape_iir_filter_info_type shapeIntData;
    vrex_dejitter_info_type dejitterData;
    int sensorPitchmmQ4;
    // Signal conditioning's view of the instance. Its members are the
    // instance's environment-governor handle (sc.envGov) and image
    // normalization (sc.imageNormalization); sc.chargerNoiseHandler points at
    // chargerNoiseHandler above. The frame driver copies the clock and the
    // glove values into it before conditioning and takes the glove clock back.
    signal_conditioning_instance_type sc;
    vrex_hover_rejection_type hoverRejection;
    uint32_t visualizationEntryCount;
    uint32_t visualizationSubpktSize;
    uint32_t visualizationMask;
    void* visualizationSubpktHeaderPtr;
    void* visualizationEntryHeaderPtr;
    void* visualizationDeltaFramePtr;
    bool visualizationHasGetPacketSize;
    bool visualizationHasSetMask;
    bool bDisableTouchReport;
    GRIP_GSR_Object GripGSRObject;
    uint64_t timeUsLastFrame;
    bool validTimeUsLastFrame;
} TOUCH_INTERNAL_TEST_SET;

// 0, or -1 with *handle NULL (nothing left allocated).
int touch_processing_modules_init(const vrex_config_type* config, vrex_handle_type* handle);
// 0, or -1 for a handle that is not the live instance (never dereferenced).
int touch_processing_modules_destroy(vrex_handle_type handle);
// The live instance, or NULL when the handle is not it.
TOUCH_INTERNAL_TEST_SET* touch_processing_instance(vrex_handle_type handle);
// Always 0; data is read only for VREX_RESET_TOOL_UP (pointer to the int id).
int vrex_reset_core(vrex_handle_type handle, vrex_reset_event_type event, const void* data);
void vrex_glove_reset(const vrex_config_touch_detection_type* config, vrex_reset_event_type event,
                      uint16_t* timeout, uint16_t reportRate);
bool isChargerNoiseSignificant(vrex_charger_noise_level_type level);

int vrex_frame_data_filtering_create(vrex_frame_data_filtering_info_type* info, int w, int h,
                                     OptThresh_Struct* optThreshParms, vrex_iir_filter3* iir,
                                     unsigned lag);
int vrex_frame_data_filtering_reset(vrex_frame_data_filtering_info_type* info,
                                    const vrex_config_frame_data_filtering_type* config,
                                    vrex_config_output_linearity_iir_type* iirConfig);
int vrex_frame_data_filtering_reset_id(vrex_frame_data_filtering_info_type* info, int touchId);
int vrex_frame_data_filtering_destroy(vrex_frame_data_filtering_info_type* info);

// One conditioned mutual frame into the touch report: 0, or -1 for an
// unusable instance, missing input or output, or a frame ending in error.
int touch_processing(vrex_handle_type handle, const vrex_input_type* input,
                     vrex_touch_output_type* output, signal_conditioning_output_type* SC_out,
                     vrex_charger_noise_info_internal_type* pChargerNoiseInfo,
                     vrex_self_cap_detect_type* pself_cap_detector);
// The same on a record that is all zero but for a drop frame (numFrame and
// the flags and count of frame 0): vrex_process_frame, which clears the
// record at its start, spares the second clear this way.
int touch_processing_into_cleared(vrex_handle_type handle, const vrex_input_type* input,
                                  vrex_touch_output_type* output,
                                  signal_conditioning_output_type* SC_out,
                                  vrex_charger_noise_info_internal_type* pChargerNoiseInfo,
                                  vrex_self_cap_detect_type* pself_cap_detector);

#ifdef __cplusplus
}
#endif
