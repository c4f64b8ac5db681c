// Charger-noise detection. Until the spike detector is built no frame is
// found noisy, as with noise robustness off.
#include "algo/charger_noise_detection.h"

int32_t spatial_noise_detection(signal_conditioning_instance_type*, int16_t*,
                                signal_conditioning_output_type*,
                                vrex_charger_noise_info_internal_type*) {
    return 0;
}

// No work block until the detector is built: the handler only keeps the
// line counts.
int vrex_charger_noise_handler_create(vrex_charger_noise_handler_type* handler,
                                      const vrex_config_noise_robustness_type*, int32_t numRxLine,
                                      int32_t numTxLine) {
    if (handler == nullptr) return -1;
    handler->numRxLines = numRxLine;
    handler->numTxLines = numTxLine;
    return 0;
}

int vrex_charger_noise_handler_destroy(vrex_charger_noise_handler_type*) {
    return 0;
}

int vrex_charger_noise_reset(vrex_charger_noise_handler_type*,
                             const vrex_config_touch_detection_type*,
                             const vrex_config_noise_robustness_type*) {
    return 0;
}
