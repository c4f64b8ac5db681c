// Self-capacitance water detection and rejection, and the common-mode
// filters of the self-capacitance profiles.
#pragma once

#include <stdint.h>

#include "algo/process.h"
#include "algo/vrex_touch_idmap.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t vrex_water_result_type;
enum { VREX_WATER_RESULT_UNDETECTED = 0, VREX_WATER_RESULT_DETECTED = 1 };

void vrex_water_reset(const vrex_config_type* config);
void vrex_self_cap_median_filterRx(const vrex_config_type* config,
                                   signal_conditioning_output_type* SC_out);
// scratch holds at least Col + Row values.
void vrex_self_cap_median_filterTx(const vrex_config_type* config,
                                   signal_conditioning_output_type* SC_out, const int16_t* image,
                                   int16_t* scratch);
vrex_water_result_type vrex_self_cap_water_detection(const vrex_config_type* config,
                                                     signal_conditioning_output_type* SC_out,
                                                     int16_t* image, uint16_t msec_per_frame_Q,
                                                     uint16_t upHystWater_msQ, uint32_t fingers);
// Non-zero when touch t, one of touchNum touches, is water on the self-cap profiles.
int vrex_self_cap_water_touch_detection(const VREX_TOUCH_ELEM* t,
                                        const signal_conditioning_output_type* SC_out,
                                        const vrex_config_selfcap_proc_type* selfcap, int touchNum);
// Bezel touch start on one axis (axisMask 1 Tx, 2 Rx) of a frame with
// `touches` touches; axisMax and bezelLevel are the detector's state.
void detectBezelTouchStart(int thd, int axisMask, int* axisMax, int* bezelLevel, int touches);
void vrex_self_cap_water_rejection(int16_t* image, signal_conditioning_output_type* SC_out,
                                   const vrex_config_selfcap_proc_type* selfcap);

#ifdef __cplusplus
}
#endif
