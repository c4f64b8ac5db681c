// Capacitive buttons. Until the key conditioning is built the keys keep the
// values they have, as with no key configured.
#include "algo/buttons.h"

void button_signal_conditioning(vrex_button_detect_type*,
                                const vrex_config_button_detection_type*) {}

void button_baseline_recovery(vrex_button_detect_type*, const vrex_config_button_detection_type*) {}
