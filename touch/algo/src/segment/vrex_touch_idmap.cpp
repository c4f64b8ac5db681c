// Touch ID maps and their shared element cache.
#include "algo/vrex_touch_idmap.h"

#include <string.h>

#include "common/touch_log.h"
#include "osal/mm_memory.h"

int vrex_touch_idmap_init(VREX_TOUCH_IDMAP* pTouch, int size, VREX_TOUCH_ELEM** pp_mlc_cache) {
    if (pTouch == NULL || size <= 0 || pp_mlc_cache == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "calling conditions not met\n");
        return -1;
    }
    const size_t bytes = static_cast<size_t>(size) * VREX_MAX_TOUCH_ELEMS * sizeof(VREX_TOUCH_ELEM);
    *pp_mlc_cache = static_cast<VREX_TOUCH_ELEM*>(MM_MALLOC(bytes));
    return vrex_touch_idmap_reset(pTouch, size, *pp_mlc_cache);
}

int vrex_touch_idmap_reset(VREX_TOUCH_IDMAP* pIDmap, int size, VREX_TOUCH_ELEM* p_mlc_cache) {
    if (pIDmap == NULL || size <= 0 || p_mlc_cache == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "calling conditions not met\n");
        return -1;
    }
    memset(p_mlc_cache, 0,
           static_cast<size_t>(size) * VREX_MAX_TOUCH_ELEMS * sizeof(VREX_TOUCH_ELEM));
    for (int m = 0; m < size; ++m) {
        VREX_TOUCH_IDMAP* map = &pIDmap[m];
        for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) {
            VREX_TOUCH_ELEM* e = &p_mlc_cache[m * VREX_MAX_TOUCH_ELEMS + i];
            e->state = TOUCH_STATE_NONE;
            e->id = -1;
            map->touch[i] = e;
        }
        map->idx = static_cast<uint8_t>(m);
        for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) map->idMap[id] = -1;
        map->eucDist = 0;
        map->nIDs = map->nA = map->nB = map->nC = map->nD = 0;
    }
    return 0;
}

int vrex_touch_idmap_copy(VREX_TOUCH_IDMAP* pTarg, const VREX_TOUCH_IDMAP* pSrc) {
    if (pTarg == NULL || pSrc == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "calling conditions not met\n");
        return -1;
    }
    pTarg->eucDist = pSrc->eucDist;
    pTarg->T = pSrc->T;
    pTarg->nIDs = pSrc->nIDs;
    pTarg->nA = pSrc->nA;
    pTarg->nB = pSrc->nB;
    pTarg->nC = pSrc->nC;
    pTarg->nD = pSrc->nD;
    pTarg->isDropped = pSrc->isDropped;
    memcpy(pTarg->idMap, pSrc->idMap, sizeof(pTarg->idMap));
    for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) {
        const VREX_TOUCH_ELEM* src = pSrc->touch[i];
        VREX_TOUCH_ELEM* dst = pTarg->touch[i];
        if (src == NULL || dst == NULL || src == dst) continue;
        if (src->state != TOUCH_STATE_NONE)
            *dst = *src;
        else
            dst->state = TOUCH_STATE_NONE;
    }
    return 0;
}

void vrex_touch_map_print(const VREX_TOUCH_IDMAP* touch) {
    (void)touch;
}
