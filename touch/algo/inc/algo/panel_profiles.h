// Panel profiles: the panel-specific replacements of the signal-conditioning
// hooks (baseline scores, stuck-baseline checks, notch and edge repairs, the
// bezel filter of the self-cap water check, the signature boost), chosen by
// panel ID at configuration time. Framework thread only.
#pragma once

#include <stdint.h>

#include "algo/process.h"

#ifdef __cplusplus
extern "C" {
#endif

// Panel 1.
uint16_t profile1_score_baseline(int16_t* image, int16_t* scratch_row_diff,
                                 int16_t* scratch_2d_diff, uint16_t row, uint16_t col, int16_t pthd,
                                 int16_t nthd, signal_conditioning_instance_type* handle,
                                 uint16_t* score_region, uint32_t* central_scratch_sum);
int16_t profile1_check_stuck_baseline(const int16_t* image, const vrex_config_type* config);
void profile1_interpolate_notch(int16_t* image);
int16_t profile1_suppress_edge_noise(int16_t* image, uint16_t row, uint16_t col);
uint16_t profile1_baseline_negative_control(void);
// Panel 2.
uint16_t profile2_score_baseline(int16_t* image, int16_t* scratch_row_diff,
                                 int16_t* scratch_2d_diff, uint16_t row, uint16_t col, int16_t pthd,
                                 int16_t nthd, signal_conditioning_instance_type* handle,
                                 uint16_t* score_region, uint32_t* central_scratch_sum);
int16_t profile2_check_stuck_baseline(const int16_t* image, const vrex_config_type* config);
// Panel 3.
uint16_t profile3_score_baseline(int16_t* image, int16_t* scratch_row_diff,
                                 int16_t* scratch_2d_diff, uint16_t row, uint16_t col, int16_t pthd,
                                 int16_t nthd, signal_conditioning_instance_type* handle,
                                 uint16_t* score_region, uint32_t* central_scratch_sum);
int16_t profile3_check_stuck_baseline(const int16_t* image, const vrex_config_type* config);
// Panel 5: boosts weak contacts the background scan reveals.
int16_t boost_signal_by_signature(int16_t* image, uint16_t row, uint16_t col, uint16_t rowBscan,
                                  int16_t* boost_map, int16_t* scratch);
// Panel 179.
int profile179_self_cap_bezel_filter(int r, int c, const int16_t* image, int16_t threshold);
int16_t profile179_suppress_edge_noise(int16_t* image, uint16_t row, uint16_t col);
// Crosstalk and column-tail clean-up after the median filter; no panel ID
// selects it.
int16_t profile_filter_after_median(int16_t* image, uint16_t row, uint16_t col);

#ifdef __cplusplus
}
#endif
