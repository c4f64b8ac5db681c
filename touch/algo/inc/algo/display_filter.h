// Display-noise filters: per-line common-mode median removal.
#pragma once

#include <stdint.h>

#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

void display_filter(int16_t* image, uint16_t row, uint16_t col, const vrex_config_type* config);

#ifdef __cplusplus
}
#endif
