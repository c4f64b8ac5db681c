// Process-wide state of the library interface: the pending baseline reset
// and the key and self-capacitance detectors handed to the modules each
// frame. Zero at load; framework thread only.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/buttons.h"
#include "algo/self_cap.h"

#ifdef __cplusplus
extern "C" {
#endif

// The next mutual frame replaces the baseline instead of being processed.
extern bool baselineReset;
// The pending reset shifts the baseline by the golden difference of the
// two operating points instead of re-capturing it.
extern bool GoldenBaselineReset;
// Copied into touch_runtime by vrex_init.
extern uint32_t debug_mask;
extern vrex_button_detect_type button_input;
extern vrex_self_cap_detect_type self_cap_detector;

// The version vrex_get_version reports.
#define VREX_VERSION_MAJOR 4u
#define VREX_VERSION_MINOR 7u
#define VREX_VERSION_REVISION 15870120u

// Frame type of a noise-sensing frame.
#define VREX_FRAME_TYPE_NOISE_SENSING 16u

#ifdef __cplusplus
}
#endif
