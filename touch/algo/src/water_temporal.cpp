// Temporal noise filter and mutual water detection. Until they are built the
// filter passes every frame as it does on a clean frame, and the water gate
// stays off: no water.
#include "algo/water_temporal.h"

int temporal_filter_noise(int16_t*, int, uint8_t, const vrex_config_type*) {
    return 0;
}

void ResetTemporalFilterBuffers(const int16_t*) {}

void temporal_filter_add_frame(const int16_t*, const vrex_input_type*) {}

void mutual_water_detection(const int16_t*, const vrex_config_type*) {
    vrex_reset_water_detection_module();
}

void vrex_reset_water_detection_module(void) {
    touch_runtime.water_flag = NO_WATER;
}
