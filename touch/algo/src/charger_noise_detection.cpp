// Charger-noise detection. Until the spike detector is built no frame is
// found noisy, as with noise robustness off.
#include "algo/charger_noise_detection.h"

int32_t spatial_noise_detection(signal_conditioning_instance_type*, int16_t*,
                                signal_conditioning_output_type*,
                                vrex_charger_noise_info_internal_type*) {
    return 0;
}
