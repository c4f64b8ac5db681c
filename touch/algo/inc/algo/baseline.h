// Baseline tracking: subtraction, scoring, the adaptive update and the
// watchdogs that throw a bad baseline away, plus the vetting of a baseline
// the host hands back.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/process.h"

#ifdef __cplusplus
extern "C" {
#endif

// Per-region scores of the current frame and of the stored baseline.
extern uint16_t curr_score_region[VREX_SCORE_REGIONS];
extern uint16_t baseline_score_region[VREX_SCORE_REGIONS];

// A rule with period K (a power of two) runs when F AND (K - 1) is 0.
static inline bool vrex_frame_in_period(uint16_t F, uint16_t K) {
    return (F & static_cast<uint16_t>(K - 1u)) == 0;
}

// Refreshes raw_image, scores the raw frame and subtracts baseline / 2.
void subtract_baseline(signal_conditioning_instance_type* handle, const vrex_config_type* config,
                       bool bscanOnlyCurOpPt);
// Scores the baseline captured by the last reset (first frame after it).
void score_new_baseline(signal_conditioning_instance_type* handle, const vrex_config_type* config);
// Both take the extremes of the delta image (max, min and their positions)
// from SC_out, where signal conditioning has just put them.
void update_baseline(signal_conditioning_output_type* SC_out, const vrex_config_type* config);
void update_baseline_TempShock(signal_conditioning_output_type* SC_out,
                               const vrex_config_type* config);
// The reset watchdogs of a recovery frame: true when the baseline was reset
// (the frame is then dropped).
bool baseline_reset_watchdogs(signal_conditioning_instance_type* handle,
                              const vrex_config_type* config);

uint16_t ScoreBaselineDefault(int16_t* img, int16_t* scratch_row_diff, int16_t* scratch_2d_diff,
                              uint16_t row, uint16_t col, int16_t pthd, int16_t nthd,
                              signal_conditioning_instance_type* handle, uint16_t* score_region,
                              uint32_t* central_scratch_sum);
bool baseline_score_regions_reset_decision_default(
    const int16_t* img, const vrex_config_type* config, const uint16_t* curr_regions,
    const uint16_t* baseline_regions, bool rectangular, uint16_t negative_control, uint16_t row,
    uint16_t col, uint16_t baseline_score);
int16_t check_stuck_baseline_unstableEdge(const int16_t* img, const vrex_config_type* config);
bool ifRectangular(const int16_t* img, bool enableRectangularDetection);
bool ifRectangularSub(const int16_t* img, uint8_t rows, uint8_t cols, int16_t recMax,
                      int16_t recMin, int16_t restMax, int16_t restMin, uint8_t lenInRow,
                      uint8_t restThre, uint8_t recRowThre, uint8_t recColThre);

// Captures a new baseline from raw_image.
void Set_Baseline(const vrex_config_type* config);
// true: the proposed baseline (Row x Col samples) is not to be adopted.
bool isIncomingBaselineCorrupted(signal_conditioning_instance_type* handle, const int16_t* current,
                                 const int16_t* proposed, const vrex_config_type* config);

uint16_t dsp_threshold_low(int16_t* dst, const int16_t* src, int16_t threshold, uint16_t count,
                           uint16_t stride);
uint16_t dsp_threshold_high(int16_t* dst, const int16_t* src, int16_t threshold, uint16_t count,
                            uint16_t stride);

#ifdef __cplusplus
}
#endif
