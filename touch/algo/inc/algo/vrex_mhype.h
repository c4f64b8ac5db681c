// Segmentation hypotheses: the threshold levels proposed for one frame, and
// the thirteen touch ID maps the pipeline builds and debounces for them (ten
// hypothesis maps, the previous frame, the stylus map and the cached
// previous frame).
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_config.h"
#include "algo/vrex_mlev.h"
#include "algo/vrex_touch_idmap.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_MHYPE_MAGIC 0x52CA
#define VREX_MHYPE_MAX_HYPOTHESES 10
#define VREX_MHYPE_NUM_MAPS 13
#define VREX_MHYPE_PREV_FRAME_MAP 10
#define VREX_MHYPE_STYLUS_MAP 11
#define VREX_MHYPE_PREV_FRAME_CACHE_MAP 12
#define VREX_MHYPE_ABSENT (-2147483647)  // a touch ID without a touch

// Why a level was proposed; a level proposed twice keeps the union.
typedef uint16_t MHYPE_REASONS;
enum {
    MHYPE_REASON_LONGEST_RUN = 1,
    MHYPE_REASON_CLOSEST_NOISE_LEVEL = 4,
    MHYPE_REASON_MERGE_BELOW = 8,  // also the single hypothesis of a water frame
    MHYPE_REASON_SPLIT_BELOW = 16,
    MHYPE_REASON_PEAK_BELOW_TOP = 24,
    MHYPE_REASON_FLOOR = 64
};

typedef struct vrex_mhype_mlccinfo_type {
    int level;
    int32_t noiseLev;  // threshold of the level, Q4
    int runlen;
    int realrunlen;
    int nIDs;        // blob count at the level
    int nIDs_valid;  // valid blobs, at most 20
    MHYPE_REASONS reasons;
    int32_t peakVal;
    int nTot;
    bool b2FS;
    int volAtL8[VREX_MAX_TOUCH_IDS];
    int sensorsAtL8[VREX_MAX_TOUCH_IDS];
    int peakVals[VREX_MAX_TOUCH_IDS];
} vrex_mhype_mlccinfo_type;

typedef struct vrex_mhype_config_type {
    int noiseLevDiffScoreThre;
    int lowNoiseLevScoreThre;
} vrex_mhype_config_type;

typedef struct vrex_mhype_struct {
    uint16_t magic;
    int n;  // hypotheses added this frame
    vrex_mhype_mlccinfo_type mlcc[VREX_MHYPE_MAX_HYPOTHESES];
    vrex_mhype_config_type config;
    int nHypothesis;
    VREX_TOUCH_IDMAP idMaps[VREX_MHYPE_NUM_MAPS];
    VREX_TOUCH_ELEM* idMaps_cache;
    uint8_t prevFrame;
    uint8_t hypothesis[VREX_MHYPE_MAX_HYPOTHESES];
    uint8_t stylus;
    uint8_t prevFrameCache;
} vrex_mhype_struct;

int vrex_multhype_create(vrex_mhype_struct* pMH, const vrex_config_multi_hyp_select_type* config);
int vrex_multhype_destroy(vrex_mhype_struct* pMH);
int vrex_mhype_reset(vrex_mhype_struct* pMH, const vrex_config_multi_hyp_select_type* config);
int vrex_multhype_init(vrex_mhype_struct* pMH);
int vrex_multhype_add(vrex_mhype_struct* pMH, int level, int nID, int32_t noiseLev, int runlen,
                      int realrunlen, MHYPE_REASONS reason, int32_t lPeakVal);
int vrex_multhype_remove(vrex_mhype_struct* pMH, int hyp);
// Chooses the winning hypothesis: 0 or 1234 (drop this frame) with the
// winner in *pSelectedHyp; -1 when not created, and -1 with -1 written when
// no hypothesis map was built.
#define VREX_MHYPE_DROP_REQUEST 1234
int vrex_multhype_select(vrex_mhype_struct* pMH, int* pSelectedHyp, int32_t lMaxVal,
                         const float* pGMMLikelihood, const mlev_t* pML, bool bLargeNeg,
                         bool bFastMoving, const vrex_config_neural_network_type* nnConfig,
                         const vrex_config_neural_network_type* nnConfig_lgt);
int vrex_multhype_frameCount(void);
int32_t vrex_multhype_noiseLev(void);
void vrex_multhype_getnumden(int* num, int* den);
void vrex_multhype_putnumden(int num, int den);
bool checkOverlappingBlobs(const mlev_t* pML, const VREX_TOUCH_ELEM* touch, int hyp);

#ifdef __cplusplus
}
#endif
