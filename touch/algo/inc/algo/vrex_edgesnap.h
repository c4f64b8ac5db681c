// Edge snap: a touch lost while moving fast toward a screen edge gets one
// last point where the line through its last positions meets that edge.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_backend_types.h"
#include "algo/vrex_config.h"
#include "algo/vrex_velocity.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_EDGESNAP_RING 4

int vrex_edgeSnap_reset(const vrex_config_edge_snap_type* cfg, const vrex_config_lcd_type* lcd);
int vrex_edgeSnap_reset_internal(float insideEdgeum, float outsideEdgeum,
                                 const vrex_config_lcd_type* pCfgLCD);

// pVel holds VREX_MAX_TOUCH_IDS estimators. Its velocity_t_minus_one must be
// the displacement from before the tracker restarts the estimators of lifted
// touches: the caller takes that snapshot, otherwise nothing ever snaps.
int vrex_edgeSnap_process(VREX_BEFilters* pBEf, const velocity_estimate_type* pVel,
                          bool bFastMoving, const vrex_config_lcd_type* pCfgLCD);

// The snap decision for one lifted touch: ring/nBuffered/head as kept per ID,
// v the previous displacement (Q4). True with *pOut set when a point is found.
bool vrex_edgeSnap_decide(const CoordType ring[VREX_EDGESNAP_RING], int nBuffered, uint8_t head,
                          CoordType v, bool bFastMoving, CoordType* pOut);

// Positions held for an ID (-1 after it was snapped); for tests.
int vrex_edgeSnap_buffered(int id);
int vrex_edgeSnap_inside_pix(void);
int vrex_edgeSnap_outside_pix(void);

#ifdef __cplusplus
}
#endif
