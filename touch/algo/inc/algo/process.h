// Signal conditioning: turns one raw mutual frame into the delta image that
// touch extraction segments. Single instance: the state is touch_runtime, the
// image buffers below and the panel hooks, all reached from the framework
// thread only.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/buttons.h"
#include "algo/env_gov.h"
#include "algo/normalization.h"
#include "algo/self_cap.h"
#include "algo/vrex.h"
#include "algo/vrex_charger_noise.h"
#include "algo/vrex_config.h"
#include "algo/vrex_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

// What one frame of signal conditioning hands on; the caller zeroes it.
typedef struct signal_conditioning_output_type {
    int16_t* output_image;  // the image touch extraction reads (sc_working_buffer)
    int16_t max;
    int16_t min;
    int16_t* rxSelfCap;
    int16_t* txSelfCap;
    int16_t* rxSelfFastBaseline;
    int16_t* txSelfFastBaseline;
    int16_t* rxSelfFiltered;
    int16_t* txSelfFiltered;
    int16_t* rxSelfForBaselineUpdate;
    int16_t* txSelfForBaselineUpdate;
    int16_t* button;
    int16_t* buttonBackgroundNoise;
    int16_t* buttonConcurrentSelfCapRx;
    int16_t* buttonConcurrentSelfCapTx;
    uint16_t buttonBackgroundNoiseSize;
    uint16_t buttonConcurrentSelfCapRxSize;
    uint16_t buttonConcurrentSelfCapTxSize;
    uint16_t posMax;  // pixel indexes
    uint16_t posMin;
    int16_t noise_or_multidrive_artifact;  // result of the spatial noise detector
    bool ext_common_mode_noise_detected;
    bool palm_detected;
    bool water_detected;
    bool drop_frame;
} signal_conditioning_output_type;

// The parts of the algorithm instance that signal conditioning reads and
// writes; the instance keeps one and passes it as the handle.
typedef struct signal_conditioning_instance_type {
    vrex_normalization_type imageNormalization;
    env_handle_type envGov;  // NULL: no governor runs
    vrex_charger_noise_handler_type* chargerNoiseHandler;
    void* visualization;  // handle of the visualization packet writer
    uint32_t T;           // frame clock, 120-Hz ticks
    uint32_t lastGloveTouchT;
    uint32_t gloveTimeoutT;
    uint16_t msec_per_frame_Q;
    uint16_t upHystWater_msQ;
    uint32_t prevFrameTouchCount;  // touches in the previous frame's map
} signal_conditioning_instance_type;

// Image buffers, made by signal_conditioning_modules_init. One record, so
// that the many parameters named after the images do not shadow them.
typedef struct signal_conditioning_images_type {
    // N samples each: the mutual pixels followed by the background-scan lines.
    int16_t* image;
    int16_t* raw_image;  // Q1 copy of the last raw frame used for the baseline
    int16_t* baseline;   // Q1
    int16_t* scratch;
    int16_t* scratch2;
    int16_t* delta_image_before_display_filter;
    int16_t* sc_working_buffer;
    // Self-capacitance profiles: numTxLine (Tx) and numRxLine (Rx) samples.
    int16_t* selfcap_Tx_array;
    int16_t* selfcap_Tx_raw_array;
    int16_t* selfcap_Tx_fastBaseline;
    int16_t* selfcap_Tx_filtered;
    int16_t* selfcap_TxForBaselineUpdate;
    int32_t* selfcap_Tx_baseline;  // Q8
    int16_t* selfcap_Rx_array;
    int16_t* selfcap_Rx_raw_array;
    int16_t* selfcap_Rx_fastBaseline;
    int16_t* selfcap_Rx_filtered;
    int16_t* selfcap_RxForBaselineUpdate;
    int32_t* selfcap_Rx_baseline;  // Q8
} signal_conditioning_images_type;

extern signal_conditioning_images_type sc_images;

// Panel hooks, chosen once by panel ID.
#define VREX_SCORE_REGIONS 154  // 14 x 11
typedef uint16_t (*score_baseline_fn)(int16_t* image, int16_t* scratch_row_diff,
                                      int16_t* scratch_2d_diff, uint16_t row, uint16_t col,
                                      int16_t pthd, int16_t nthd,
                                      signal_conditioning_instance_type* handle,
                                      uint16_t* score_region, uint32_t* central_scratch_sum);
typedef bool (*region_reset_decision_fn)(const int16_t* image, const vrex_config_type* config,
                                         const uint16_t* curr_regions,
                                         const uint16_t* baseline_regions, bool rectangular,
                                         uint16_t negative_control, uint16_t row, uint16_t col,
                                         uint16_t baseline_score);
typedef int16_t (*check_stuck_baseline_fn)(const int16_t* image, const vrex_config_type* config);
typedef void (*recover_dead_pixel_fn)(int16_t* image);
typedef int16_t (*suppress_edge_noise_fn)(int16_t* image, uint16_t row, uint16_t col);
typedef uint16_t (*baseline_negative_control_fn)(void);
typedef int (*self_cap_bezel_filter_fn)(int r, int c, const int16_t* profile, int16_t threshold);
typedef int16_t (*boost_signal_fn)(int16_t* image, uint16_t row, uint16_t col, uint16_t rowBscan,
                                   int16_t* boost_map, int16_t* scratch);

extern score_baseline_fn ScoreBaseline;
extern region_reset_decision_fn baseline_score_regions_reset_decision;
extern check_stuck_baseline_fn check_stuck_baseline;
extern recover_dead_pixel_fn recover_dead_pixel;
extern suppress_edge_noise_fn suppress_edge_noise;
extern baseline_negative_control_fn baseline_negative_control;
extern self_cap_bezel_filter_fn self_cap_bezel_filter;
extern boost_signal_fn spatial_filter_to_boost_signal_by_signature;

int16_t check_stuck_baseline_default(const int16_t* image, const vrex_config_type* config);
void interpolate_notch_area_default(int16_t* image);
int16_t suppress_edge_noise_default(int16_t* image, uint16_t row, uint16_t col);
uint16_t baseline_negative_control_default(void);
int self_cap_bezel_filter_default(int r, int c, const int16_t* profile, int16_t threshold);
int16_t boost_signal_by_signature_default(int16_t* image, uint16_t row, uint16_t col,
                                          uint16_t rowBscan, int16_t* boost_map, int16_t* scratch);

// Stages of the raw-data report.
enum {
    RAW_REPORT_BEFORE_NOISE_PROCESSING = 0,
    RAW_REPORT_AFTER_NOISE_PROCESSING = 1,
    RAW_REPORT_BEFORE_MEDIAN_FILTERING = 2,
    RAW_REPORT_AFTER_MEDIAN_FILTERING = 3,
    RAW_REPORT_AFTER_PALM_REJECTION = 4,
    RAW_REPORT_BLOB_AFTER_WATER_REJECTION = 8,
    RAW_REPORT_AFTER_SPATIAL_FILTER = 14
};
#define RAW_REPORT_STAGE_8_ENABLE 0x100  // bit of TouchRawRptMode

// The raw-data report hook; reports nothing.
void send_raw_report(const int16_t* image, const int16_t* txSelfCap, const int16_t* rxSelfCap,
                     uint16_t stage);

// 0, or -1 when a buffer cannot be made or the panel ID is unknown (then
// nothing stays allocated). touch_runtime holds the line counts.
int signal_conditioning_modules_init(const vrex_config_type* config);
// 0, or -2 when touch_runtime holds no line counts. Completes the
// configuration (finger and stylus values fill each other).
int load_configuration(void* ignored, vrex_config_type* config);
int ReloadConfigurationAlgo(vrex_config_type* config);
// Frees every buffer; a second call does nothing.
int signal_conditioning_modules_destroy(void);

// One mutual frame: the caller has copied it into image and
// sc_working_buffer and set SC_out->output_image = sc_working_buffer.
void signal_conditioning(signal_conditioning_instance_type* handle, const vrex_input_type* input,
                         vrex_button_detect_type* button_input,
                         vrex_self_cap_detect_type* self_cap_detector,
                         signal_conditioning_output_type* SC_out, vrex_config_type* config,
                         vrex_charger_noise_info_internal_type* charger_noise);

// Points the button fields of SC_out into the raw frame; a region that is
// absent or does not lie inside the frame data gives NULL.
void copy_button_data(const vrex_input_type* input, signal_conditioning_output_type* SC_out,
                      const vrex_config_type* config);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// Bytes of frame data the framework copied: the sum of the present regions
// other than the two partial-scan parts.
int32_t vrex_frame_data_bytes(const AfeMemoryMappedBufferType& m);
// The region's first sample, or NULL when it is absent, holds fewer than
// `needed` bytes or does not lie inside the `total` bytes of frame data.
int16_t* vrex_region_samples(const vrex_input_type* input, const AfeOffsetSizeType& r,
                             int32_t needed, int32_t total);
// First sample of a region that holds `samples` samples inside the
// `dataBytes` bytes of data, or NULL when it is absent, too small or reaches
// past the data.
const int16_t* vrex_frame_region(const int16_t* data, const AfeOffsetSizeType& r, uint32_t samples,
                                 int32_t dataBytes);

struct TOUCH_INTERNAL_TEST_SET;

// What signal conditioning made of one AFE frame.
enum class sigcond_frame_result {
    unusable,       // no mutual region inside the frame data: nothing was read
    noise_sensing,  // regions taken in; the governor measures the frame
    baseline,       // the frame became the baseline and was published as such
    conditioned,    // the delta image in SC_out is ready for touch extraction
};

// One AFE frame into signal conditioning: its regions copied in, the keys
// extracted, the visualization packet opened, the operating point followed
// (noise->afeOperatingPointChange), and then either the pending baseline
// reset done on it or the frame conditioned. SC_out is zeroed by the caller.
sigcond_frame_result signal_conditioning_frame(vrex_handle_type handle, TOUCH_INTERNAL_TEST_SET* h,
                                               const vrex_input_type* input,
                                               const vrex_input_output_data_type* io,
                                               signal_conditioning_output_type* SC_out,
                                               vrex_charger_noise_info_internal_type* noise);
#endif
