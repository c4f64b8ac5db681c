// Capacitive buttons: per-key signal, baseline and press debounce.
#pragma once

#include <stdint.h>

#include "algo/vrex.h"
#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_BUTTON_NO_HISTORY 0x4FFF

typedef struct vrex_button_detect_type {
    int16_t pButton[VREX_MAX_BUTTONS];
    int16_t pButton_raw[VREX_MAX_BUTTONS];
    int16_t pButton_history[VREX_MAX_BUTTONS];
    int16_t pButton_baseline[VREX_MAX_BUTTONS];
    uint16_t pButton_detect_debounce[VREX_MAX_BUTTONS];
    uint16_t pButton_release_debounce[VREX_MAX_BUTTONS];
    uint16_t pButton_debounce_thd;
    uint8_t buttonStatus_history;
    uint8_t buttonReport_mask;
    uint16_t n2D_region_lift_count;
} vrex_button_detect_type;

// 0, or 1 for a null record or more than VREX_MAX_BUTTONS keys.
int vrex_button_init(vrex_button_detect_type* pButton_Input, uint8_t ButtonNum);
// The frame's key samples into pButton_raw.
void button_input_extraction(const vrex_input_type* input, vrex_button_detect_type* pButton_Input,
                             const vrex_config_button_detection_type* pButtonCfg,
                             uint16_t PixelNumPerButton);
// Keys above the press threshold; the reported mask goes to *pbuttonStatus.
int8_t vrex_button_process(vrex_button_detect_type* pButton_Input, uint8_t Noise_Level,
                           const vrex_config_button_detection_type* pButtonCfg,
                           uint8_t* pbuttonStatus, int32_t reportRate,
                           vrex_touch_output_type* pTouchOutput);
void button_signal_conditioning(vrex_button_detect_type* pButton_Input,
                                const vrex_config_button_detection_type* pButtonCfg);
void button_baseline_recovery(vrex_button_detect_type* pButton_Input,
                              const vrex_config_button_detection_type* pButtonCfg);

#ifdef __cplusplus
}
#endif
