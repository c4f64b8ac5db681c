// Capacitive buttons: per-key signal, baseline and press debounce.
#pragma once

#include <stdint.h>

#include "algo/vrex.h"
#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_BUTTON_NO_HISTORY 0x4FFF
#define VREX_BUTTON_LIFT_COUNT_MAX 32767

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

// Averages each key's PixelNumPerButton samples of the frame's button region
// into pButton_raw. A region that is absent or too small for the configured
// keys leaves the previous values and logs why.
void button_input_extraction(const vrex_input_type* input, vrex_button_detect_type* pButton_Input,
                             const vrex_config_button_detection_type* pButtonCfg,
                             uint16_t PixelNumPerButton);

// Rewrites a zero key gain in the configuration to 1.0 once the keys are
// quiet enough for the baselines to track.
void button_signal_conditioning(vrex_button_detect_type* pButton_Input,
                                vrex_config_button_detection_type* pButtonCfg);
void button_baseline_recovery(vrex_button_detect_type* pButton_Input,
                              const vrex_config_button_detection_type* pButtonCfg);

// Press and release debounce of one frame. Writes the reported key mask to
// *pbuttonStatus and returns the number of keys above the press threshold;
// when there are any, the first output frame is marked as touched.
int8_t vrex_button_process(vrex_button_detect_type* pButton_Input, uint8_t Noise_Level,
                           const vrex_config_button_detection_type* pButtonCfg,
                           uint8_t* pbuttonStatus, int32_t reportRate,
                           vrex_touch_output_type* pTouchOutput);

#ifdef __cplusplus
}
#endif
