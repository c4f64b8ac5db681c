// The hypothesis store and its touch ID maps.
#include "algo/vrex_mhype.h"

#include <string.h>

#include "osal/mm_memory.h"

namespace {

// Process-wide history of the winning hypotheses (one instance per process).
vrex_mhype_mlccinfo_type mlccPrevWinner;
int32_t prevNoiseLev = 0;
int frameCount = 0;
int twofingerThresh_num = 1;
int twofingerThresh_den = 1;

// The magic is set by create and cleared by destroy, so calls on a destroyed store are refused. It
// is also read by create, so the struct must hold defined contents, such as zeros, before the
// first create.
bool created(const vrex_mhype_struct* pMH) {
    return pMH != NULL && pMH->magic == VREX_MHYPE_MAGIC;
}

void copyThresholds(vrex_mhype_struct* pMH, const vrex_config_multi_hyp_select_type* config) {
    // Without a config the thresholds keep their values: zeros after create, the former ones after
    // a reset.
    if (config == NULL) return;
    pMH->config.noiseLevDiffScoreThre = config->noiseLevDiffScoreThre;
    pMH->config.lowNoiseLevScoreThre = config->lowNoiseLevScoreThre;
}

void releaseMaps(vrex_mhype_struct* pMH) {
    if (pMH->idMaps_cache != NULL) {
        MM_FREE(pMH->idMaps_cache);
        // Clearing the pointer makes a second release harmless.
        pMH->idMaps_cache = NULL;
    }
}

}  // namespace

int vrex_multhype_create(vrex_mhype_struct* pMH, const vrex_config_multi_hyp_select_type* config) {
    // A second create would drop the maps the pipeline still points into.
    if (pMH == NULL || created(pMH)) return -1;
    // Wipes the whole struct, so the magic and the thresholds have to be set after it.
    memset(pMH, 0, sizeof(*pMH));
    pMH->magic = VREX_MHYPE_MAGIC;
    copyThresholds(pMH, config);
    const int r = vrex_touch_idmap_init(pMH->idMaps, VREX_MHYPE_NUM_MAPS, &pMH->idMaps_cache);
    // The init may fail with a cache already stored, hence the release. Clearing the magic lets
    // the caller try create again.
    if (r != 0) {
        releaseMaps(pMH);
        pMH->magic = 0;
        return r;
    }
    for (int i = 0; i < VREX_MHYPE_MAX_HYPOTHESES; ++i)
        pMH->hypothesis[i] = static_cast<uint8_t>(i);
    pMH->prevFrame = VREX_MHYPE_PREV_FRAME_MAP;
    pMH->stylus = VREX_MHYPE_STYLUS_MAP;
    pMH->prevFrameCache = VREX_MHYPE_PREV_FRAME_CACHE_MAP;
    // The cache map starts empty, with -1 in each ID slot.
    VREX_TOUCH_IDMAP* cache = &pMH->idMaps[VREX_MHYPE_PREV_FRAME_CACHE_MAP];
    cache->nIDs = 0;
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) cache->idMap[id] = -1;
    return 0;
}

int vrex_multhype_destroy(vrex_mhype_struct* pMH) {
    if (pMH == NULL) return -1;
    pMH->magic = 0;
    releaseMaps(pMH);
    return 0;
}

// The winner history is process-wide, so resetting one store clears it for others too. The
// hypothesis count is left alone; vrex_multhype_init clears that.
int vrex_mhype_reset(vrex_mhype_struct* pMH, const vrex_config_multi_hyp_select_type* config) {
    if (!created(pMH)) return -1;
    copyThresholds(pMH, config);
    memset(&mlccPrevWinner, 0, sizeof(mlccPrevWinner));
    prevNoiseLev = 0;
    return vrex_touch_idmap_reset(pMH->idMaps, VREX_MHYPE_NUM_MAPS, pMH->idMaps_cache);
}

int vrex_multhype_init(vrex_mhype_struct* pMH) {
    if (!created(pMH)) return -1;
    // Only the count is reset; old entries stay in memory until add overwrites them.
    pMH->n = 0;
    return 0;
}

int vrex_multhype_add(vrex_mhype_struct* pMH, int level, int nID, int32_t noiseLev, int runlen,
                      int realrunlen, MHYPE_REASONS reason, int32_t lPeakVal) {
    if (!created(pMH)) return -1;
    // A full store returns 0 just like a stored hypothesis, so callers cannot tell them apart.
    // This test precedes the search, so a full store does not merge reasons either.
    if (pMH->n < 0 || pMH->n >= VREX_MHYPE_MAX_HYPOTHESES) return 0;
    for (int h = 0; h < pMH->n; ++h) {
        if (pMH->mlcc[h].level == level) {
            // Each level is stored once. A repeat only adds its reason bits, 1 | 4 = 5 for
            // example, and the first call's run lengths, noise level and peak stay.
            pMH->mlcc[h].reasons = static_cast<MHYPE_REASONS>(pMH->mlcc[h].reasons | reason);
            return 0;
        }
    }
    vrex_mhype_mlccinfo_type* e = &pMH->mlcc[pMH->n];
    e->level = level;
    e->nIDs = nID;
    e->noiseLev = noiseLev;
    e->runlen = runlen;
    e->realrunlen = realrunlen;
    e->reasons = reason;
    e->peakVal = lPeakVal;
    ++pMH->n;
    return 0;
}

int vrex_multhype_remove(vrex_mhype_struct* pMH, int hyp) {
    if (!created(pMH) || hyp < 0 || hyp >= pMH->n || pMH->n > VREX_MHYPE_MAX_HYPOTHESES) return -1;
    // Closes the gap and keeps the order: removing 1 of 4 moves 2 to 1 and 3 to 2. Indexes above
    // hyp that a caller holds are then one too high.
    for (int h = hyp; h + 1 < pMH->n; ++h) pMH->mlcc[h] = pMH->mlcc[h + 1];
    --pMH->n;
    return 0;
}

int vrex_multhype_frameCount(void) {
    return frameCount;
}

// Placeholder until the selection rules land: the first built map wins.
int vrex_multhype_select(vrex_mhype_struct* pMH, int* pSelectedHyp, int32_t lMaxVal,
                         const float* pGMMLikelihood, const mlev_t* pML, bool bLargeNeg,
                         bool bFastMoving, const vrex_config_neural_network_type* nnConfig,
                         const vrex_config_neural_network_type* nnConfig_lgt) {
    (void)lMaxVal;
    (void)pGMMLikelihood;
    (void)pML;
    (void)bLargeNeg;
    (void)bFastMoving;
    (void)nnConfig;
    (void)nnConfig_lgt;
    if (pMH == nullptr || pMH->magic != VREX_MHYPE_MAGIC || pSelectedHyp == nullptr) return -1;
    // The count tested here is nHypothesis, not the n that add and remove maintain.
    if (pMH->nHypothesis < 1) {
        *pSelectedHyp = -1;
        return -1;
    }
    *pSelectedHyp = 0;
    return 0;
}

int32_t vrex_multhype_noiseLev(void) {
    return mlccPrevWinner.noiseLev;
}

// Either pointer may be null when only one value is wanted.
void vrex_multhype_getnumden(int* num, int* den) {
    if (num != NULL) *num = twofingerThresh_num;
    if (den != NULL) *den = twofingerThresh_den;
}

void vrex_multhype_putnumden(int num, int den) {
    twofingerThresh_num = num;
    twofingerThresh_den = den;
}

bool checkOverlappingBlobs(const mlev_t* pML, const VREX_TOUCH_ELEM* touch, int hyp) {
    (void)pML;
    (void)touch;
    (void)hyp;
    return false;
}
