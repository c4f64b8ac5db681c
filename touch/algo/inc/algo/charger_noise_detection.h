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

#ifdef __cplusplus
}
#endif
