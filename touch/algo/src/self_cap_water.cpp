// Self-capacitance water. Until it is built the profiles and the image pass
// unchanged, no water and no bezel touch is found, as with water rejection
// off.
#include "algo/self_cap_water.h"

void vrex_water_reset(const vrex_config_type*) {}

void vrex_self_cap_median_filterRx(const vrex_config_type*, signal_conditioning_output_type*) {}

void vrex_self_cap_median_filterTx(const vrex_config_type*, signal_conditioning_output_type*,
                                   const int16_t*, int16_t*) {}

vrex_water_result_type vrex_self_cap_water_detection(const vrex_config_type*,
                                                     signal_conditioning_output_type*, int16_t*,
                                                     uint16_t, uint16_t, uint32_t) {
    return VREX_WATER_RESULT_UNDETECTED;
}

void vrex_self_cap_water_rejection(int16_t*, signal_conditioning_output_type*,
                                   const vrex_config_selfcap_proc_type*) {}

int vrex_self_cap_water_touch_detection(const VREX_TOUCH_ELEM*,
                                        const signal_conditioning_output_type*,
                                        const vrex_config_selfcap_proc_type*, int) {
    return 0;
}

void detectBezelTouchStart(int, int, int*, int*, int) {}
