// Back-end sample buffers: per touch ID a short sequence of positions, shapes
// and time stamps that every back-end filter reads and rewrites.
#pragma once

#include <stdint.h>

#include "algo/vrex.h"
#include "algo/vrex_touch_idmap.h"

#ifdef __cplusplus
extern "C" {
#endif

// Bounds the sample sequence of one touch ID; releasing 4 banked samples ahead of the current one
// takes 5 of these 20 slots.
#define VREX_BE_MAX_SAMPLES 20

// The members share the same 8 bytes, so copying w64 moves x and y together; v[0] is x and v[1] is
// y.
typedef union CoordType {
    int64_t w64;
    int32_t v[2];
    struct {
        int32_t x;
        int32_t y;
    } xy;
} CoordType;

typedef struct ShapeType {
    int area;
    int orientation;
    int hasOrientation;
    uint32_t major;
    uint32_t minor;
    int peakVal;
} ShapeType;

typedef uint8_t BEFilt_DropKilled_status;
enum { ISDROPPED_STATUS_NONE = 0, ISDROPPED_STATUS_DROPPED = 1, ISDROPPED_STATUS_KILLED = 2 };

typedef struct VREX_BEFilters {
    // Indexed by touch ID, then by sample; the same sample index in ppXY, ppShapes and ppT must
    // keep describing one sample.
    CoordType* ppXY[VREX_MAX_TOUCH_IDS];
    ShapeType* ppShapes[VREX_MAX_TOUCH_IDS];
    uint32_t* ppT[VREX_MAX_TOUCH_IDS];
    int nTouches[VREX_MAX_TOUCH_IDS];
    BEFilt_DropKilled_status isDroppedStatus[VREX_MAX_TOUCH_IDS];
    vrex_debounce_state_type state[VREX_MAX_TOUCH_IDS];
    // First index picks the set; with two, a longer sequence can be built in one while the other
    // is read.
    CoordType xy_buffers[2][VREX_MAX_TOUCH_IDS][VREX_BE_MAX_SAMPLES];
    ShapeType shapes_buffers[2][VREX_MAX_TOUCH_IDS][VREX_BE_MAX_SAMPLES];
    uint32_t T_buffers[2][VREX_MAX_TOUCH_IDS][VREX_BE_MAX_SAMPLES];
    uint8_t nFilterableTouches;
    int32_t IDs[VREX_MAX_TOUCH_IDS];
    uint32_t currT;
    vrex_touch_output_point_type* prevOutPt[VREX_MAX_TOUCH_IDS];
} VREX_BEFilters;

#ifdef __cplusplus
}
#endif
