// Temporal averaging kernels of the noise filter: a plain average of the
// last frames and an exponentially weighted moving average, in place on
// int16 images. The frame ring, accumulator and histories live in
// touch_runtime; the frame counter is touch_runtime.Count_Frame_Ready_Int.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

// True when NewImage holds a usable (averaged or untouched) image, false when
// the frame was only accumulated and is to be held back.
bool LinearAverageImage(uint8_t AveNum, int16_t* NewImage, int16_t ImageSize,
                        const vrex_config_type* config);
// SmoothRate is a weight in eighths for the single-history average and a
// shift for the per-phase one; awWidth is the phase period that is output.
void SmoothImage(int16_t SmoothRate, int16_t* NewImage, int16_t ImageSize, int awWidth,
                 const vrex_config_type* config);

#ifdef __cplusplus
}
#endif
