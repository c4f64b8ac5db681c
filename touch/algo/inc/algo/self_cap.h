// Self-capacitance processing: Q8 profile baselines and the per-axis blobs
// of the self-cap touch detector.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vrex_self_cap_blob_type {
    int16_t peak;
    int16_t energy;
    int16_t length;
    int16_t coordinate;  // screen pixels
} vrex_self_cap_blob_type;

typedef struct vrex_self_cap_detect_type {
    vrex_self_cap_blob_type Self_Tx_blob;
    vrex_self_cap_blob_type Self_Rx_blob;
    vrex_self_cap_blob_type Self_Tx_blob_history;
    vrex_self_cap_blob_type Self_Rx_blob_history;
    uint16_t selfCap_touch_detected_frame_cnt;
    uint16_t selfCap_touch_debounce_frame_cnt;
} vrex_self_cap_detect_type;

void vrex_self_cap_update_baseline(int32_t* baseline, const int16_t* difference, uint16_t count,
                                   uint16_t shift, const uint8_t* mask);
void vrex_self_cap_reset_baseline(int32_t* baseline, const int16_t* raw, uint16_t count);
void vrex_self_cap_subtract_baseline(int16_t* output, const int32_t* baseline, const int16_t* raw,
                                     uint16_t count);

#ifdef __cplusplus
}
#endif
