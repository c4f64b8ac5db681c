// Capacitive buttons. Until the key conditioning is built the keys keep the
// values they have, as with no key configured.
#include "algo/buttons.h"

// Keeps the button interface callable while leaving key values alone: conditioning, recovery and
// extraction do nothing, and vrex_button_process reports no key pressed. Only vrex_button_init
// writes to the detector state.
void button_signal_conditioning(vrex_button_detect_type*,
                                const vrex_config_button_detection_type*) {}

void button_baseline_recovery(vrex_button_detect_type*, const vrex_config_button_detection_type*) {}

int vrex_button_init(vrex_button_detect_type* pButton_Input, uint8_t ButtonNum) {
    // Returns 1 on refusal, with nothing written. A ButtonNum of 0 is accepted and sets just the
    // shared fields after the loop.
    if (pButton_Input == nullptr || ButtonNum > VREX_MAX_BUTTONS) return 1;
    for (uint8_t b = 0; b < ButtonNum; ++b) {
        // The sentinel marks a key without an earlier sample, which a history of 0 could not
        // express.
        pButton_Input->pButton_history[b] = VREX_BUTTON_NO_HISTORY;
        pButton_Input->pButton_baseline[b] = 0;
        pButton_Input->pButton_raw[b] = 0;
        pButton_Input->pButton_detect_debounce[b] = 0;
        pButton_Input->pButton_release_debounce[b] = 0;
    }
    pButton_Input->n2D_region_lift_count = INT16_MAX;
    pButton_Input->buttonStatus_history = 0;
    pButton_Input->buttonReport_mask = 0;
    pButton_Input->pButton_debounce_thd = 0;
    return 0;
}

void button_input_extraction(const vrex_input_type*, vrex_button_detect_type*,
                             const vrex_config_button_detection_type*, uint16_t) {}

int8_t vrex_button_process(vrex_button_detect_type*, uint8_t,
                           const vrex_config_button_detection_type*, uint8_t* pbuttonStatus,
                           int32_t, vrex_touch_output_type*) {
    // The status is cleared on each call, so a caller never reads a leftover value as a press.
    if (pbuttonStatus != nullptr) *pbuttonStatus = 0;
    return 0;
}
