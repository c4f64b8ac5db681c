// The glove/finger mode change made while touches are present: strong touches
// leave a glove mode, a weak touch confirms a possible glove.
#pragma once

#include <stdint.h>

#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_FINGER_MODE_DEBOUNCE 3  // strong frames that leave a glove mode

// timeT: frame clock; *lastTouchT receives it on a finger-strength touch;
// maxPixel: the frame's peak, counts.
void operating_mode_with_touch(const vrex_config_type* config, uint32_t timeT, uint32_t* lastTouchT,
                               int16_t maxPixel);

#ifdef __cplusplus
}
#endif
