// Back-end buffers of the frame and the history report: while a touch waits
// for its touch-down confirmation its samples are banked and it is hidden;
// on confirmation the banked samples go out ahead of the current one.
// File-scope state, framework thread only.
#pragma once

#include <stdint.h>

#include "algo/vrex_backend_types.h"
#include "algo/vrex_config.h"
#include "algo/vrex_touch_idmap.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_HIST_RING 4  // banked samples kept per ID

extern VREX_BEFilters vrex_filtered_touches;

// One sample per present ID of the winning map into set 0; always 0.
int vrex_BEFilters_init(const VREX_TOUCH_IDMAP* pTouch);
// Settings of a full reset: 0, or -1 for a count other than -1, 0, 1, 2, 4
// (the previous count is kept).
int vrex_histReport_reset(const vrex_config_hist_report_type* cfg);
// Emitted count n (same rule) and a cleared ring: 0 or -1.
int vrex_historyReport_init(int n);
int vrex_historyReport_reset(int n);
// Banks pending touches and prepends the bank on confirmation: 0, or -1
// when the stored count is invalid.
int vrex_historyReport_process(VREX_BEFilters* pBEf);

// Read-outs for tests and diagnostics.
int vrex_historyReport_max_stored(void);
uint32_t vrex_historyReport_banked(int id);

#ifdef __cplusplus
}
#endif
