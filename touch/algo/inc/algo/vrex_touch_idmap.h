// Touch ID maps: the touches of one frame or of one segmentation hypothesis.
// A map holds pointers into an element cache shared by its set, so touches
// move between maps and slots by pointer exchange.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_MAX_TOUCH_ELEMS 20
#define VREX_MAX_TOUCH_IDS 20

typedef uint8_t VREX_TOOLTYPE;
enum {
    VREX_TOOLTYPE_NOTOUCH = 0,
    VREX_TOOLTYPE_HOVER = 1,
    VREX_TOOLTYPE_STYLUS = 2,
    VREX_TOOLTYPE_LIGHTFINGER = 3,
    VREX_TOOLTYPE_FINGER = 4,
    VREX_TOOLTYPE_UNKNOWN = 5
};
#define VREX_NUM_TOOLTYPES 6

typedef uint8_t vrex_debounce_state_type;
enum {
    TOUCH_STATE_NONE = 0,
    TOUCH_STATE_A = 1,
    TOUCH_STATE_B = 2,
    TOUCH_STATE_C = 4,
    TOUCH_STATE_D = 8,
    TOUCH_STATE_D_C = 16
};

typedef struct VREX_TOUCH_ELEM {
    int x, y;  // screen pixels
    int unfiltered_x, unfiltered_y;
    int maxX, maxY, minX, minY;  // bounding box, sensor lines
    int id;                      // 0..19, -1 none
    uint32_t major, minor;
    int orientation, hasOrientation;
    VREX_TOOLTYPE tool;
    bool doIgnore;
    int area;  // volume / 16
    int M_00;  // volume, counts
    int z_feature;
    int peakVal;
    int pixelCountAtMax8Lvl, volAtMax8Lvl;
    union {
        int32_t ulxy[2];
        struct {
            int32_t ulx, uly;
        } u;
    } xy;  // Q4 screen pixels
    vrex_debounce_state_type state;
    bool changed;
    uint32_t upTime_msQ;
    uint32_t downTime_msQ;
    int toolprobs[VREX_NUM_TOOLTYPES];
    int lumpID;
    int telem_lev;
    int c;  // class index (0-based) at telem_lev
    int32_t telem_thresh;
    int32_t lEucDist;  // -1 without a match
} VREX_TOUCH_ELEM;

typedef struct VREX_TOUCH_IDMAP {
    uint8_t idx;
    VREX_TOUCH_ELEM* touch[VREX_MAX_TOUCH_ELEMS];
    int nIDs;
    int nA, nB, nC, nD;
    int idMap[VREX_MAX_TOUCH_IDS];  // slot of each ID, -1 free
    uint32_t eucDist;
    int nEucDist;
    float fEstimatedGMMProb;
    uint8_t isDropped;
    uint32_t T;
} VREX_TOUCH_IDMAP;

// Allocates the element cache of `size` maps into *pp_mlc_cache, then resets
// the maps. The owner frees the cache with MM_FREE.
int vrex_touch_idmap_init(VREX_TOUCH_IDMAP* pTouch, int size, VREX_TOUCH_ELEM** pp_mlc_cache);
int vrex_touch_idmap_reset(VREX_TOUCH_IDMAP* pIDmap, int size, VREX_TOUCH_ELEM* p_mlc_cache);
int vrex_touch_idmap_copy(VREX_TOUCH_IDMAP* pTarg, const VREX_TOUCH_IDMAP* pSrc);
void vrex_touch_map_print(const VREX_TOUCH_IDMAP* touch);

#ifdef __cplusplus
}
#endif
