// Self-capacitance processing: Q8 profile baselines and the per-axis blobs
// of the self-cap touch detector.
#pragma once

#include <stdint.h>

#include "algo/vrex_centroid.h"
#include "algo/vrex_config.h"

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

// Bezel-touch start state of the detector: -1 until a level is seen.
typedef struct vrex_self_cap_bezel_type {
    int txMaxHistory;
    int rxMaxHistory;
    int bezelLevelTx;
    int bezelLevelRx;
} vrex_self_cap_bezel_type;

extern vrex_self_cap_bezel_type vrex_self_cap_bezel;

// 1 when a self-cap touch is reported this frame, else 0.
int32_t vrex_self_cap_touch_extract(const int16_t* txProfile, const int16_t* rxProfile,
                                    vrex_self_cap_detect_type* detector,
                                    const vrex_config_selfcap_proc_type* selfcap,
                                    const vrex_config_lcd_type* lcd, const VREX_SCREEN* screen);

// 0, or 1 for a null detector.
int16_t vrex_self_cap_init(vrex_self_cap_detect_type* detector, const vrex_config_type* config);
void vrex_self_cap_update_baseline(int32_t* baseline, const int16_t* difference, uint16_t count,
                                   uint16_t shift, const uint8_t* mask);
void vrex_self_cap_reset_baseline(int32_t* baseline, const int16_t* raw, uint16_t count);
void vrex_self_cap_subtract_baseline(int16_t* output, const int32_t* baseline, const int16_t* raw,
                                     uint16_t count);

#ifdef __cplusplus
}
#endif
