// Display-noise filters: the display couples common-mode offsets into whole
// lines of the delta image; each filter estimates a line's offset as a median
// of the samples that look untouched and subtracts it. In place, int16.
//
// Windows are open intervals (lo, hi); the lower bounds passed to the 2-D
// filters are already negated. Images of more than 52 rows, 40 columns or
// 2080 samples are left unchanged.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

// Picks the filter: method 2 the beyond-threshold filter, else the step
// filter while the golden-difference baseline mode is on, else the plain one.
void display_filter(int16_t* image, uint16_t row, uint16_t col, const vrex_config_type* config);
void median_filter(int16_t* image, uint16_t row, uint16_t col, int16_t row_lthd, int16_t row_hthd,
                   int16_t col_lthd, int16_t col_hthd, const vrex_config_type* config);
void median_filter_zorv(int16_t* image, uint16_t row, uint16_t col, int16_t row_lthd,
                        int16_t row_hthd, int16_t col_lthd, int16_t col_hthd,
                        const vrex_config_type* config);
// Keeps per-row statistics of the previous frame (one instance per process).
void median_filter_beyond_threshold(int16_t* image, uint16_t row, uint16_t col, int16_t row_lthd,
                                    int16_t row_hthd, int16_t col_lthd, int16_t col_hthd,
                                    const vrex_config_type* config);
// Row pass against the untouched sense lines of the Rx self-cap profile.
void display_filter_self(int16_t* image, uint16_t row, uint16_t col, const vrex_config_type* config,
                         const int16_t* rxSelf);

// Subtracts the median of the samples inside the window from all count
// samples; returns the pointer past the last sample.
int16_t* median_filter_1d(int16_t* ptr, uint16_t count, int16_t lowThreshold,
                          int16_t highThreshold);
// Over the indexes of `selection` (ends at the first 0 after its first
// entry, at most 52 entries; indexes >= count are skipped): an index i
// qualifies when mask[count + i] > low and mask[i] < high, i.e. the mask holds
// two count-sample arrays back to back. Subtracts the median of the
// qualifying samples (an odd number of them) from the listed samples and
// returns it (0 when none qualify).
int16_t median_filter_1d_selected(int16_t* ptr, uint16_t count, int16_t lowThreshold,
                                  int16_t highThreshold, const uint16_t* selection,
                                  const int16_t* mask);
// Subtracts the smallest listed sample inside the window; returns it.
int16_t minimum_filter_1d_selected(int16_t* ptr, uint16_t count, int16_t lowThreshold,
                                   int16_t highThreshold, const uint16_t* selection);
// Mode of a row under display noise: the centre of the longest run of
// neighbouring samples (circular) whose spread stays below the tolerance,
// when it holds more than `reliability` samples.
bool adjacent_mode(const int16_t* line, uint16_t count, int tolerance, int reliability,
                   int16_t* mode);

#ifdef __cplusplus
}
#endif
