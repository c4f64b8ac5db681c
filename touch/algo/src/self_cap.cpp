// Self-capacitance processing. Until the profile baselines are built the
// profiles pass unchanged, as with self-capacitance processing off.
#include "algo/self_cap.h"

void vrex_self_cap_update_baseline(int32_t*, const int16_t*, uint16_t, uint16_t, const uint8_t*) {}

void vrex_self_cap_reset_baseline(int32_t*, const int16_t*, uint16_t) {}

void vrex_self_cap_subtract_baseline(int16_t*, const int32_t*, const int16_t*, uint16_t) {}
