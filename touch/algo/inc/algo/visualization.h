// Visualization packet: images of chosen pipeline stages for the host.
#pragma once

#include <stdint.h>

#include "algo/process.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum vrex_visualization_id_type {
    VREX_VISUALIZATION_ID_BASELINE = 1,
    VREX_VISUALIZATION_ID_AFTER_BASELINE = 2,
    VREX_VISUALIZATION_ID_AFTER_DISPLAY_NOISE_FILTER = 4,
    VREX_VISUALIZATION_ID_AFTER_CHARGER_NOISE_FILTER = 8,
    VREX_VISUALIZATION_ID_AFTER_PALM_REJECTION = 16,
    VREX_VISUALIZATION_ID_WATER_MAP_IMAGE = 32,
    VREX_VISUALIZATION_ID_AFTER_WATER_REJECTION_BLOB = 64,
    VREX_VISUALIZATION_ID_AFTER_WATER_REJECTION = 128,
    VREX_VISUALIZATION_ID_2D_DIFF_FOR_BASELINE = 256
} vrex_visualization_id_type;

// 0 written, 1 no image, -1 not wanted or no packet this frame, -2 no handle.
// The handle of these is the algorithm instance.
int vrex_visualization_module_get_packet_size(void* handle);
int vrex_visualization_module_set_mask(void* handle, uint32_t mask);
// Frame start and end.
int vrex_visualization_module_preprocess(void* handle, vrex_input_output_data_type* io);
int vrex_visualization_module_postprocess(void* handle);
int vrex_state_logging(void* handle);
int vrex_state_logging_get_algo_desc_size(void);
int vrex_state_logging_get_algo_desc(uint8_t* buffer, uint32_t size);
int vrex_visualization_module_set_visualization_stage(
    void* handle, const int16_t* image, const int16_t* txSelfCap, const int16_t* rxSelfCap,
    const int16_t* button, const signal_conditioning_output_type* sc, uint32_t stageID);
// Copies the delta image into the frame's delta buffer, if any.
int vrex_visualization_module_set_delta_frame(void* handle, const int16_t* image);

#ifdef __cplusplus
}
#endif
