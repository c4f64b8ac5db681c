// Self-capacitance processing. Until the profile baselines are built the
// profiles pass unchanged and no self-cap touch is reported, as with
// self-capacitance processing off.
#include "algo/self_cap.h"

#include <string.h>

void vrex_self_cap_update_baseline(int32_t*, const int16_t*, uint16_t, uint16_t, const uint8_t*) {}

void vrex_self_cap_reset_baseline(int32_t*, const int16_t*, uint16_t) {}

void vrex_self_cap_subtract_baseline(int16_t*, const int32_t*, const int16_t*, uint16_t) {}

vrex_self_cap_bezel_type vrex_self_cap_bezel = {-1, -1, -1, -1};

int32_t vrex_self_cap_touch_extract(const int16_t*, const int16_t*, vrex_self_cap_detect_type*,
                                    const vrex_config_selfcap_proc_type*,
                                    const vrex_config_lcd_type*, const VREX_SCREEN*) {
    return 0;
}

int16_t vrex_self_cap_init(vrex_self_cap_detect_type* detector, const vrex_config_type*) {
    if (detector == nullptr) return 1;
    memset(detector, 0, sizeof *detector);
    return 0;
}
