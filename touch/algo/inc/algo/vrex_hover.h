// Hover rejection at touch-down: the touch's size selects a minimum peak from
// a configured table; a touch at or below it is a finger above the glass.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef vrex_config_hover_thd_type vrex_hover_detect_thd_type;

typedef struct vrex_hover_rejection_type {
    uint8_t enabled;
    uint16_t numDownThresholds;
    uint16_t numUpThresholds;
    const vrex_hover_detect_thd_type* downThresholds;  // rows of the running configuration
    const vrex_hover_detect_thd_type* upThresholds;
} vrex_hover_rejection_type;

int vrex_hover_rejection_create(vrex_hover_rejection_type* pHovRej,
                                const vrex_config_touch_detection_type* td);
int vrex_hover_rejection_reset(vrex_hover_rejection_type* pHovRej,
                               const vrex_config_touch_detection_type* td);
bool vrex_hover_rejection_touch_down_reject(const vrex_hover_rejection_type* pHovRej, int peakVal,
                                            int pixelCount);
bool vrex_hover_rejection_lift_up_reject(const vrex_hover_rejection_type* pHovRej, int peakVal,
                                         int pixelCount);
int vrex_hover_rejection_destroy(vrex_hover_rejection_type* pHovRej);

#ifdef __cplusplus
}
#endif
