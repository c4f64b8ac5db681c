// Grip suppression: touches that land in the bands along the screen edges are
// tracked but kept out of the report while the frame asks for grip rejection;
// on their way into the central area they are reported once at the point
// where their path crossed the screen edge.
#pragma once

#include <stdint.h>

#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GRIP_GSR_MAX_TOUCHES 10
// Smallest side band in glove conditions, micrometres.
#define GLOVE_GRIP_SIZE_UM 2500

typedef uint8_t GRIP_GSR_Bool;
enum { false_ = 0, true_ = 1 };

typedef uint8_t GRIP_GSR_TouchState;
enum { NO_TOUCH = 0, IN_GSR = 1, GSR_TO_ITR = 2, IN_ITR = 3, ITR_TO_GSR = 4 };

typedef uint8_t GRIP_GSR_Side;
enum { left_edge = 1, right_edge = 2, top_edge = 3, bottom_edge = 4 };

typedef struct GRIP_GSR_TouchPointCoordinate {
    int32_t id;
    float x;
    float y;
} GRIP_GSR_TouchPointCoordinate;

typedef struct GRIP_GSR_LiveTouch {
    int32_t touch_id;  // -1 when free
    GRIP_GSR_Bool touch_active;
    GRIP_GSR_TouchState touch_state;
    GRIP_GSR_Side edge_side;                 // band of the position at the start of the frame
    GRIP_GSR_TouchPointCoordinate position;  // 0..1 of the screen; -1 when free
} GRIP_GSR_LiveTouch;

typedef struct GRIP_GSR_LiveTouches {
    GRIP_GSR_LiveTouch touch[GRIP_GSR_MAX_TOUCHES];
} GRIP_GSR_LiveTouches;

typedef struct GRIP_GSR_RegionSize {
    float gsr_glove_right_edge_size;
    float gsr_glove_left_edge_size;
    float gsr_right_edge_size;  // fractions of the screen width
    float gsr_left_edge_size;
    float gsr_top_edge_size;  // fractions of the screen height
    float gsr_bottom_edge_size;
    float exclude_top_from_grip_area;
    int32_t lcd_min_X;  // screen bounds, pixels
    int32_t lcd_max_X;
    int32_t lcd_min_Y;
    int32_t lcd_max_Y;
} GRIP_GSR_RegionSize;

// Per entry: the edge point and the point halfway from the last band position
// to it, in whole pixels.
typedef struct GRIP_GSR_ExtrapolatedPoint {
    GRIP_GSR_TouchPointCoordinate edge;
    GRIP_GSR_TouchPointCoordinate mid;
} GRIP_GSR_ExtrapolatedPoint;

typedef struct GRIP_GSR_ExtrapolatedPoints {
    GRIP_GSR_ExtrapolatedPoint point[GRIP_GSR_MAX_TOUCHES];
} GRIP_GSR_ExtrapolatedPoints;

typedef struct GRIP_GSR_Object {
    int32_t num_current_grip_touches;
    GRIP_GSR_TouchPointCoordinate last_touch_position;
    GRIP_GSR_LiveTouches current_touches;
    GRIP_GSR_LiveTouches previous_touches;
    GRIP_GSR_RegionSize grip_region_size;
    GRIP_GSR_ExtrapolatedPoints extrapolated_points;
} GRIP_GSR_Object;

int vrex_grip_gsr_Create(GRIP_GSR_Object* object, const vrex_config_type* cfg);
void vrex_grip_gsr_Load_Config(GRIP_GSR_Object* object, const vrex_config_type* cfg);
void vrex_grip_gsr_Reset(GRIP_GSR_Object* object);
// `coords` holds `num_current_raw_touches` live touches {id, x, y} in pixels
// (at most GRIP_GSR_MAX_TOUCHES are read); they come back clamped to the
// screen, with edge points for the touches that left the bands. 1 for a
// screen of zero size, else 0.
int vrex_grip_gsr_Process(int num_current_raw_touches, GRIP_GSR_TouchPointCoordinate* coords,
                          GRIP_GSR_Object* object, uint32_t partial_grip_enabled,
                          const vrex_config_type* cfg);
void vrex_grip_gsr_Track_Grip_Touches(int num_current_raw_touches,
                                      const GRIP_GSR_TouchPointCoordinate* grip_coords,
                                      GRIP_GSR_Object* object, uint32_t partial_grip_enabled,
                                      const vrex_config_type* cfg);
// Writes each re-entering touch's edge point into the list element that holds
// its touch ID (elements beyond `n` are not touched).
void vrex_grip_gsr_Extrapolate_Backward(GRIP_GSR_Object* object,
                                        GRIP_GSR_TouchPointCoordinate* coords, int n);
int vrex_grip_gsr_Convert_To_Grip_Coords(int n, GRIP_GSR_TouchPointCoordinate* coords,
                                         GRIP_GSR_TouchPointCoordinate* grip_coords,
                                         const GRIP_GSR_Object* object);
void vrex_grip_gsr_Destroy(GRIP_GSR_Object* object);

// Lookups by touch ID for the pipeline: entries are taken lowest-free, so an
// entry's index says nothing about the touch it holds.
const GRIP_GSR_LiveTouch* vrex_grip_gsr_Find_Entry(const GRIP_GSR_Object* object, int32_t touch_id);
// NO_TOUCH when no entry holds the ID.
GRIP_GSR_TouchState vrex_grip_gsr_Touch_State(const GRIP_GSR_Object* object, int32_t touch_id);

typedef enum GRIP_GSR_Action {
    GRIP_GSR_REPORT = 0,  // report the touch as it is
    GRIP_GSR_KILL = 1,    // suppressed: drop it (x, y: its listed position)
    GRIP_GSR_MOVE = 2,    // re-entering: report it at (x, y), its edge point
} GRIP_GSR_Action;

// What the pipeline does with touch `touch_id` after Process, given the list
// Process returned. A kill logs its message. x and y are written for KILL and
// MOVE (truncated to whole pixels).
GRIP_GSR_Action vrex_grip_gsr_Action_For(const GRIP_GSR_Object* object,
                                         const GRIP_GSR_TouchPointCoordinate* coords, int n,
                                         int32_t touch_id, int32_t* x, int32_t* y);

#ifdef __cplusplus
}
#endif
