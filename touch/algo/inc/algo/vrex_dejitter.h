// Dejitter: holds a resting finger's output still within a small radius and
// eases the change between resting and moving.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_backend_types.h"
#include "algo/vrex_config.h"
#include "algo/vrex_touch_idmap.h"

#ifdef __cplusplus
extern "C" {
#endif

// Keeps a motion state and a ring of coordinates for each touch ID, next to the previous frame's
// map, coordinates, shapes and states. Create and reset take the configuration, LCD data and
// report rate; process takes none of them, so a change needs another reset. Process reads the
// const ID map and works on the writable pBEf.
#define DEJ_MAX_WINDOW 360

typedef uint8_t dej_prevFrame_status;
// A plain truth test also takes DEJ_PENDING (2) as true; compare with DEJ_TRUE where the two must
// differ.
enum { DEJ_FALSE = 0, DEJ_TRUE = 1, DEJ_PENDING = 2 };

typedef uint8_t DEJITTER_STATE_TYPE;
enum { DEJITTER_INVALID = 0, DEJITTER_DHYST_IGNORE = 1, DEJITTER_REGULAR = 2 };

typedef struct CircularQueue {
    int head;  // oldest entry
    // Zero-filled storage is not an empty queue, since tail 0 names entry 0 as the newest. An
    // empty tail also becomes a huge number when compared with an unsigned value such as maxSize.
    int tail;  // newest entry, -1 when empty
    int size;
    uint8_t lastRequest;
    uint32_t lastEventTime;
    CoordType buffer[DEJ_MAX_WINDOW];
} CircularQueue;

typedef struct dej_point_storage {
    bool isMoving;
    bool hasEverMoved;
    int moveCount;
    DEJITTER_STATE_TYPE dejState;
    // Unsigned, so T minus this stays right when the time wraps: 5 - 0xFFFFFFFB gives 10.
    uint32_t lastEventTime;
    CoordType runningSum;
    uint32_t staticCount;
    CoordType refPoint;
    CircularQueue adaptationQueue;
} dej_point_storage;

typedef struct vrex_dejitter_info_type {
    bool enabled;
    uint32_t frameNumber;
    // Squared pixels: a shift of (3, 4) counts as 9 + 16 = 25, not 5, which avoids a square root.
    uint32_t sqPixThreshold;
    uint32_t sqPixMotionThreshold;
    uint32_t sqPixStoppedThreshold;
    uint32_t sqPixStoppedMotionThreshold;
    uint32_t sqPixStopThreshold;
    uint32_t motionDecideHysteresis;
    uint32_t motionWindowLength;
    uint32_t motionWindowLength_adj;
    uint32_t multiTouch_motionWindowLength;
    VREX_TOUCH_IDMAP prevFrameMap;
    dej_prevFrame_status bPrevFrame[VREX_MAX_TOUCH_IDS];
    CoordType prevFrameCoord[VREX_MAX_TOUCH_IDS];
    ShapeType prevFrameShapes[VREX_MAX_TOUCH_IDS];
    vrex_debounce_state_type prevFrameStates[VREX_MAX_TOUCH_IDS];
    void* mlcCache;
    dej_point_storage historyOfPoints[VREX_MAX_TOUCH_IDS];
} vrex_dejitter_info_type;

// -1 when the record or a configuration is missing or the LCD pitches are
// not positive (the radii would be undefined).
int vrex_dejitter_create(vrex_dejitter_info_type* pDJInfo, const vrex_config_dejitter_type* dej_cfg,
                         const vrex_config_lcd_type* lcd_cfg, int reportRate);
int vrex_dejitter_reset(vrex_dejitter_info_type* pDJInfo, const vrex_config_dejitter_type* dej_cfg,
                        const vrex_config_lcd_type* lcd_cfg, int reportRate);
int vrex_dejitter_destroy(vrex_dejitter_info_type* pDJInfo);
int vrex_dejitter_process(vrex_dejitter_info_type* pDJInfo, const VREX_TOUCH_IDMAP* idMapCur,
                          unsigned T, VREX_BEFilters* pBEf);

void reset_dejitter_state(DEJITTER_STATE_TYPE dejState, dej_point_storage* target,
                          unsigned lastEventTime);
void initCircularQueue(dej_point_storage* target);
// maxSize must not exceed DEJ_MAX_WINDOW, as the last index of the buffer is 359.
void CircularEnqueue(dej_point_storage* target, const CoordType* elem, unsigned maxSize);

#ifdef __cplusplus
}
#endif
