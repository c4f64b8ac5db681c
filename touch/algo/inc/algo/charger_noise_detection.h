// Spatial (charger) noise detection on the delta image: spikes grown along
// the Rx line through the strongest pixel decide whether a touched frame
// carries charger noise. All image values here are Q4 (delta x 16).
#pragma once

#include <stdint.h>

#include "algo/process.h"
#include "algo/vrex.h"
#include "algo/vrex_charger_noise.h"
#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

// Two tall spikes (both peaks above the split height) whose valley is at most
// this deep below the lower one are one spike.
#define SPIKE_HEIGHT_SPLIT_THRESH_Q 800
#define MIN_VALLEY_BETWEEN_TWO_SPIKES_Q 480
// Belongs to the spatial filter selection, which does not run.
#define MIN_NSR_REDUCTION_PERCENTAGE 0.15f

// 1 when the frame carries charger noise and no water may be present, else
// 0; fills the record (its chargerNoiseType always comes back 0). A NULL
// detector in the handle finds nothing.
int32_t spatial_noise_detection(signal_conditioning_instance_type* handle, int16_t* image,
                                signal_conditioning_output_type* SC_out,
                                vrex_charger_noise_info_internal_type* info);

// 0, or -1 when the line counts or the filter bank are unusable or the work
// block cannot be allocated (then nothing stays allocated). Refused banks:
// a count outside 0..VREX_MAX_GAUSSIAN_FILTERS, a half window outside 1..15,
// a sigma that is not a positive number.
int32_t vrex_charger_noise_handler_create(vrex_charger_noise_handler_type* handler,
                                          const vrex_config_noise_robustness_type* settings,
                                          int32_t numRxLines, int32_t numTxLines);
// 0; frees the work block once, a second call does nothing.
int32_t vrex_charger_noise_handler_destroy(vrex_charger_noise_handler_type* handler);
// 0; recomputes every threshold from the settings.
int32_t vrex_charger_noise_reset(vrex_charger_noise_handler_type* handler,
                                 const vrex_config_touch_detection_type* touchDetection,
                                 const vrex_config_noise_robustness_type* settings);

// The detection proper on a filled record: its chargerNoiseType (0 or 1).
int32_t vrex_charger_noise_detection(vrex_charger_noise_handler_type* handler,
                                     vrex_charger_noise_info_internal_type* info);
// Positive spikes of a line of at most max(Rx, Tx) values into spikes (room
// for as many): the number written. With minNumSpikes > 0 the tallest spike
// is always among them when the line has a positive value.
int32_t vrex_charger_noise_positive_spike_detection_1D(vrex_charger_noise_handler_type* handler,
                                                       int32_t* line, int32_t numValues,
                                                       Spike1DInfo* spikes, int32_t minNumSpikes);
// Positive and negative spikes, sorted by left edge; 0 when the line has no
// negative spike. The line has its values back when it returns.
int32_t vrex_charger_noise_both_spike_detection_1D(vrex_charger_noise_handler_type* handler,
                                                   int32_t* line, int32_t numValues,
                                                   Spike1DInfo* spikes, NoiseSpikeNumber* numbers,
                                                   int32_t minNumSpikes);
// Filters each Rx column of a Q4 frame with the record's idxBestFilter into
// frameOut (a copy with -1); *filteredMax receives the largest output.
int32_t vrex_charger_noise_frame_data_filtering(vrex_charger_noise_handler_type* handler,
                                                vrex_charger_noise_info_internal_type* info,
                                                const int32_t* frameIn, int32_t* frameOut,
                                                int32_t* filteredMax);
void Symetric1DSpatialFiltering(const int32_t* in, int32_t* out, int32_t numValues,
                                const SymmetricFilter1D* filter);

int compare_aescend_Spike1DInfo(const void* a, const void* b);
int compare_descend_TouchRxLineNode(const void* a, const void* b);
int CompareSpikeMaxDescend(const void* a, const void* b);

// Prepares a noise-sensing frame's record for the environment governor: the
// frame's samples, the instance's noise-sensing buffer and the configured
// noise-sensing geometry. A frame whose mutual region cannot hold that
// geometry hands on no samples (NULL, 0 x 0). Always 0.
typedef struct TOUCH_INTERNAL_TEST_SET TOUCH_INTERNAL_TEST_SET;
int32_t touch_processing_noise_sensing_data(TOUCH_INTERNAL_TEST_SET* instance,
                                            const vrex_input_type* input,
                                            vrex_charger_noise_info_internal_type* algoNoiseInfo);

#ifdef __cplusplus
}
#endif
