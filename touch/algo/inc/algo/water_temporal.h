// Temporal noise filter with its frame ring, and mutual-capacitance water
// detection.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex.h"
#include "algo/vrex_config.h"
#include "algo/vrex_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

// Filters numNodes samples in place by noise level: 0 keeps the frame, -1
// drops it.
int temporal_filter_noise(int16_t* image, int numNodes, uint8_t level,
                          const vrex_config_type* config);
// Empties the frame ring and seeds the history image from the image.
void ResetTemporalFilterBuffers(const int16_t* image);
// Adds the frame to the ring of the moving-window filter.
void temporal_filter_add_frame(const int16_t* image, const vrex_input_type* input);
// The mutual water gate and detector: sets touch_runtime.water_flag.
void mutual_water_detection(const int16_t* image, const vrex_config_type* config);
void vrex_reset_water_detection_module(void);
// A spray pixel: min_thd < value < max_thd with enough negative and few
// positive neighbours; its line and column go to row_loc and col_loc.
bool water_detection(const int16_t* ptr, int16_t count, int16_t min_thd, int16_t max_thd,
                     uint8_t* row_loc, uint8_t* col_loc, const vrex_config_type* config);
// spray_detected, or 0 when a palm-like or large object is on the panel.
uint8_t large_object_check(const int16_t* image, int16_t count, uint8_t spray_detected,
                           int16_t palmpixcnt_thres, int16_t blobsize_thres,
                           const vrex_config_type* config);
water_det_t debounce_water(const int16_t* image, int16_t count, int16_t Max, int16_t Min,
                           const vrex_config_type* config, bool reset);
void PanelProcessSetWaterEnabled(int8_t bEnable, vrex_config_type* config);
// Glove/finger mode while touches are present; *lastTouchT takes timeT on a
// finger-strength touch.
void operating_mode_with_touch(const vrex_config_type* config, uint32_t timeT, uint32_t* lastTouchT,
                               int16_t Max_Pixel);

#ifdef __cplusplus
}
#endif
