// Run-time state shared by signal conditioning and touch extraction: one
// process-wide record, reached from the framework thread only.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_charger_noise.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t touch_mode_t;
enum { FINGER_MODE_ONLY = 0, GLOVE_MODE = 1, POSSIBLE_GLOVE_MODE = 2 };

typedef uint8_t water_det_t;
enum { NO_WATER = 0, WATER_DETECTED = 1 };

typedef uint8_t BASELINE_MODE;
enum { BASELINE_OFF = 0, FIXED_BASELINE = 1, ADAPTIVE_BASELINE = 2 };

// Zero at load. Signal conditioning owns the record; touch extraction reads
// the noise category, touch mode and adaptive threshold of the frame.
typedef struct touch_runtime_type {
    int16_t adaptivePeakThresh;  // adaptive peak threshold of touch extraction, Q4
    int8_t Noise_Category;       // vrex_charger_noise_level_type of the frame
    water_det_t water_flag;
    touch_mode_t touch_mode;
} touch_runtime_type;

extern touch_runtime_type touch_runtime;

#ifdef __cplusplus
}
#endif
