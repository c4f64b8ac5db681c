// The process-wide run-time state of the algorithm library.
#include "algo/vrex_api_state.h"
#include "algo/vrex_internal.h"

touch_runtime_type touch_runtime;

// The pending baseline reset and the key and self-capacitance detectors:
// the library interface sets them, signal conditioning works on them.
bool baselineReset;
bool GoldenBaselineReset;
vrex_button_detect_type button_input;
vrex_self_cap_detect_type self_cap_detector;
