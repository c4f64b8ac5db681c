// Self-capacitance processing: Q8 profile baselines, and the self-cap touch
// detector that extracts one blob per axis (Tx lines give y, Rx lines x).
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_centroid.h"
#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vrex_self_cap_blob_type {
    int16_t peak;
    int16_t energy;
    int16_t length;      // positions in the blob; 0 carries no touch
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

#define VREX_SELF_CAP_AXIS_TX 1
#define VREX_SELF_CAP_AXIS_RX 2

// Shared with self-cap water handling and the touch pipeline (bezel touches).
extern int32_t debounceFrames;
extern int32_t txMaxHistory, rxMaxHistory;  // -1: none
extern int32_t bezelLevelTx, bezelLevelRx;  // -1: none
extern int32_t bezelTouch;                  // bit 0 Tx, bit 1 Rx
extern int32_t txHistory, rxHistory;

// 1 for a null detector, else 0.
int16_t vrex_self_cap_init(vrex_self_cap_detect_type* detector, const vrex_config_type* config);
void vrex_self_cap_reset(vrex_self_cap_detect_type* detector);
bool vrex_self_cap_has_touch(const vrex_self_cap_detect_type* detector);
int16_t vrex_self_cap_get_x(const vrex_self_cap_detect_type* detector);
int16_t vrex_self_cap_get_y(const vrex_self_cap_detect_type* detector);
// 1 when a self-cap touch is reported this frame, else 0. The profiles hold
// touch_runtime.Row (Tx) and Col (Rx) values and are not changed.
int32_t vrex_self_cap_touch_extract(const int16_t* txSelfCap, const int16_t* rxSelfCap,
                                    vrex_self_cap_detect_type* detector,
                                    const vrex_config_selfcap_proc_type* selfcap,
                                    const vrex_config_lcd_type* lcd, const VREX_SCREEN* screen);
// One axis (VREX_SELF_CAP_AXIS_TX or _RX); the profile is changed in place.
// 1 with the blob filled, 0 when the axis has no blob.
int16_t vrex_self_cap_blob_extract(int16_t* profile, vrex_self_cap_blob_type* blob,
                                   const vrex_config_selfcap_proc_type* selfcap,
                                   const vrex_config_lcd_type* lcd, const VREX_SCREEN* screen,
                                   int axis);

void vrex_self_cap_update_baseline(int32_t* baseline, const int16_t* difference, uint16_t count,
                                   uint16_t shift, const uint8_t* mask);
void vrex_self_cap_reset_baseline(int32_t* baseline, const int16_t* raw, uint16_t count);
void vrex_self_cap_subtract_baseline(int16_t* output, const int32_t* baseline, const int16_t* raw,
                                     uint16_t count);

#ifdef __cplusplus
}
#endif
