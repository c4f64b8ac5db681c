// Spatial (charger) noise detection on the delta image.
#pragma once

#include <stdint.h>

#include "algo/process.h"
#include "algo/vrex_charger_noise.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the frame carries charger noise, else 0; fills the record.
int32_t spatial_noise_detection(signal_conditioning_instance_type* handle, int16_t* image,
                                signal_conditioning_output_type* SC_out,
                                vrex_charger_noise_info_internal_type* info);

// The detector's state, made once by the touch-processing instance: 0, or -1
// when the work block cannot be made.
int vrex_charger_noise_handler_create(vrex_charger_noise_handler_type* handler,
                                      const vrex_config_noise_robustness_type* config,
                                      int32_t numRxLine, int32_t numTxLine);
int vrex_charger_noise_handler_destroy(vrex_charger_noise_handler_type* handler);
// Thresholds from the settings, on every full reset; 0.
int vrex_charger_noise_reset(vrex_charger_noise_handler_type* handler,
                             const vrex_config_touch_detection_type* touchDetection,
                             const vrex_config_noise_robustness_type* noiseRobustness);

#ifdef __cplusplus
}
#endif
