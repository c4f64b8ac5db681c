// Frame-to-frame assignment: which touch of the new frame continues which
// touch of the last frames, so that a moving finger keeps its touch ID.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_config.h"
#include "algo/vrex_touch_idmap.h"
#include "algo/vrex_velocity.h"

#ifdef __cplusplus
extern "C" {
#endif

// A power of two, so a ring index can wrap with a mask instead of a division: with mask 3, index 4
// becomes 0.
#define VREX_TRACK_RING_SLOTS 4
// Two of these add up to 0x7ffffffe, which still fits an int32_t; adding a third would overflow.
#define VREX_TRACK_NO_DIST 0x3fffffff

// Settings and motion flags of the matcher. The ring of remembered frames is not a member:
// EucBipart_Hung4_ResetBuffer takes no instance, so every EucBipart_Type shares one ring.
typedef struct EucBipart_Struct {
    int splitDebouncingDepth;  // remembered frames examined, 1..4
    int split_circbuf_mask;    // ring index mask
    // Q4: 16 units make one pixel, so 40 stands for 2.5 pixels.
    int drummingThresh_npixQ4;
    int fastFlickFactor;
    float frameRateFactor;
    int fFastMovingTouchThreshold_nPixSq;
    bool bFastMoving, bFastMovingPrev;
    int trackingDistVolumeFeature;
} EucBipart_Type;

// One remembered frame as parallel arrays. It holds values, not VREX_TOUCH_ELEM pointers, because
// maps exchange those pointers and a stored one could later show another touch.
typedef struct EucBiPart_circBuf_type {
    // Indexed by touch ID, while the arrays below are indexed by entry.
    int idMap[VREX_MAX_TOUCH_IDS];
    int x[VREX_MAX_TOUCH_ELEMS], y[VREX_MAX_TOUCH_ELEMS];  // pixels
    // Entry i occupies 2i and 2i + 1, so entry 3 is at 6 and 7. A long can be wider than the
    // int32_t pair in VREX_TOUCH_ELEM, so convert each value rather than copying bytes.
    long ulxy[2 * VREX_MAX_TOUCH_ELEMS];                   // Q4 pairs
    int id[VREX_MAX_TOUCH_ELEMS];
    int z_feature[VREX_MAX_TOUCH_ELEMS];
    int lev[VREX_MAX_TOUCH_ELEMS];
    long thresh[VREX_MAX_TOUCH_ELEMS];
    uint32_t upTime_msQ[VREX_MAX_TOUCH_ELEMS], downTime_msQ[VREX_MAX_TOUCH_ELEMS];
    vrex_debounce_state_type state[VREX_MAX_TOUCH_ELEMS];
    VREX_TOOLTYPE tool[VREX_MAX_TOUCH_ELEMS];
    long velocity[2 * VREX_MAX_TOUCH_ELEMS];  // Q4 pixels per frame
} EucBiPart_circBuf_type;

typedef struct EucBiPart_circBuf_counts {
    uint8_t nIDs, nA, nB, nC, nD;
    // Bounds a scan over entries that may have gaps: with only entries 0 and 3 in use it is 4, not
    // 2.
    uint8_t nTotTouch;  // one past the last entry in use
    bool bDropped;
} EucBiPart_circBuf_counts;

extern int turnOffVelocityHistOnWater;

int vrex_EucBipart_reset(EucBipart_Type* pE, int drummingThresholdUM,
                         const vrex_config_lcd_type* pLcd, int fastFlickFactor,
                         int splitDebouncingDepth, int trackingDistVolumeFeature);
void EucBipart_Hung4_ResetBuffer(void);
int EucBipart_Hung4_setPrevFrame(EucBipart_Type* pE, VREX_TOUCH_IDMAP* prevIDs,
                                 uint32_t msec_per_frame_Q, uint32_t downTime_msQ,
                                 uint32_t idHyst_msQ, const velocity_estimate_type* pVel,
                                 bool multiDrive);
int EucBipart_Hung4(EucBipart_Type* pE, VREX_TOUCH_IDMAP* prevIDs, VREX_TOUCH_IDMAP* newIDs,
                    long* pEucDist, bool* pbIgnorePrevDs, const velocity_estimate_type* pVel,
                    uint32_t msec_per_frame_Q, uint32_t upHyst, bool bWaterDetected,
                    const vrex_config_type* config);
// The new map is const here; proposed IDs, ID map and tools go to the separate output arrays.
int32_t EucBipart_Hung4_inner(const EucBipart_Type* pE, const EucBiPart_circBuf_type* pCircBuf,
                              const EucBiPart_circBuf_counts* pCnts, const VREX_TOUCH_IDMAP* newIDs,
                              int* newIDsid, int* newIDidMap, VREX_TOOLTYPE* newIDtool,
                              long* pEucDist, int32_t* pAvgEucDist,
                              const velocity_estimate_type* pVel, int* pNEucDists,
                              bool bWaterDetected, const EucBiPart_circBuf_counts* pTm1Cnts,
                              const EucBiPart_circBuf_type* pTm1Buf);
// Needs the winner, so the hypothesis must be chosen first.
int EucBipart_Hung4_updatePrev(const VREX_TOUCH_IDMAP* pWinnerHyp, EucBipart_Type* pE);
// Counts a touch of state s in the map's nA, nB, nC or nD.
void vrex_idmap_count_state(VREX_TOUCH_IDMAP* m, vrex_debounce_state_type s);
uint32_t vrex_uiEucDist(uint32_t mind, uint32_t maxd);
// Arguments above 65535 wrap at the call: 65537 arrives as 1.
uint16_t vrex_usEucDist(uint16_t mind, uint16_t maxd);

// Read-only views of the ring for diagnostics.
const EucBiPart_circBuf_type* EucBipart_ring_slot(int slot);
const EucBiPart_circBuf_counts* EucBipart_ring_counts(int slot);
int EucBipart_ring_index(void);

#ifdef __cplusplus
}
#endif
