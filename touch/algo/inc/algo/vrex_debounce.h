// Debounce: whether each touch of a segmentation hypothesis is reported, with
// time hysteresis for touch-down and lift-off, and stable touch IDs across
// short drop-outs.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/process.h"
#include "algo/vrex_config.h"
#include "algo/vrex_hover.h"
#include "algo/vrex_mlev.h"
#include "algo/vrex_touch_idmap.h"
#include "algo/vrex_tracker.h"
#include "algo/vrex_velocity.h"

#ifdef __cplusplus
extern "C" {
#endif

// Holds the debounce state that lasts from frame to frame, and the calls that work on it. Create
// gets only the record, so configured values can enter no earlier than reset, which also gets the
// configuration and the LCD data. The process call takes both ID maps writable, while the level
// data, hover record and conditioning output are const.
#define VREX_RR_SET_MAGIC 0xABCDu
#define VREX_DEFAULT_MSEC_PER_FRAME_Q 16u
#define VREX_UP_HYST_SINGLE_TOUCH_MSQ 134u
// This is the int16 maximum: a hold of 32768 would not fit and would normally turn into -32768, so
// longer holds must be capped before they are stored.
#define VREX_WATER_HOLD_MAX_MSQ 32767u  // the hold travels in int16 water maps

struct TOUCH_DEBOUNCE_TYPE {
    uint32_t downHyst_msQ;
    uint32_t upHyst_msQ;
    uint32_t upHystSingleTouch_msQ;
    uint32_t idHyst_msQ;
    // Zeroed storage does not match the magic, so it counts as rate unknown and rr must not be
    // used yet.
    uint16_t rr_set_magic;  // VREX_RR_SET_MAGIC once the report rate is known
    uint32_t rr;
    uint32_t msec_per_frame_Q;
    uint32_t upHystWater_msQ;
    // One estimator per touch ID, the layout vrex_edgeSnap_process takes; that call needs the
    // displacements from before lifted touches are restarted.
    velocity_estimate_type velocity[VREX_MAX_TOUCH_IDS];
    EucBipart_Type eb;
    int strongTouchEnergyThreshold;
    int fastMovingSpeed;
};

int vrex_debounce_create(TOUCH_DEBOUNCE_TYPE* pDeb);
int vrex_debounce_reset(TOUCH_DEBOUNCE_TYPE* pDeb, const vrex_config_type* config,
                        const vrex_config_lcd_type* pLcd);
int vrex_debounce_destroy(TOUCH_DEBOUNCE_TYPE* pDeb);
int vrex_debounce_process(TOUCH_DEBOUNCE_TYPE* deb, const vrex_config_type* config,
                          int chargerNoiseLevel, bool bWaterDetected, bool bPotentialWater,
                          bool bMultiDriveDetected, VREX_TOUCH_IDMAP* newTouch,
                          VREX_TOUCH_IDMAP* oldTouch, int maxTouch, const mlev_t* pML, int level,
                          const vrex_hover_rejection_type* pHovRej,
                          const signal_conditioning_output_type* SC_out);
int vrex_debounce_process_velocity(TOUCH_DEBOUNCE_TYPE* debounce, VREX_TOUCH_IDMAP* touch);
int vrex_debounce_msec_per_frame_update(TOUCH_DEBOUNCE_TYPE* pDeb, uint32_t new_msec_per_frame_Q);
void vrex_debounce_preproc(TOUCH_DEBOUNCE_TYPE* pDeb, const vrex_config_type* config,
                           int chargerNoiseLevel, bool bWaterDetected);
void hover_rejection_report_tuning_data(const VREX_TOUCH_IDMAP* touch,
                                        const signal_conditioning_output_type* SC_out,
                                        const vrex_config_type* pCfg, int level);

#ifdef __cplusplus
}
#endif
