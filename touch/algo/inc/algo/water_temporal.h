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

#ifdef __cplusplus
}
#endif
