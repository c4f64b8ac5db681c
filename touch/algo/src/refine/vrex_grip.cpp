// Grip suppression: band sizes, the ten-entry tracker and the backward
// extrapolation to the screen edge of a touch re-entering the central area.
#define TOUCH_LOG_TAG ""

#include "algo/vrex_grip.h"

#include <stdint.h>

#include <cmath>

#include "algo/vrex_internal.h"
#include "common/touch_log.h"

namespace {

// Width of the zone along the four screen sides, as fractions of the screen extent, in the same 0
// to 1 units as the converted touch positions.
struct Bands {
    float left, right, top, bottom;
};

// Glove conditions (or a frame whose peak stays under the finger threshold)
// use the wider glove side bands.
Bands select_bands(const GRIP_GSR_RegionSize& r, const vrex_config_type* cfg) {
    // Without a config the touch mode alone decides. With one, a frame whose peak is below
    // fingerMinPk also takes the glove bands, so the band widths can change from one frame to the
    // next.
    const bool glove = touch_runtime.touch_mode == GLOVE_MODE ||
                       (cfg != NULL && cfg->touchDetection.fingerMinPk > touch_runtime.Max_Peak);
    if (glove)
        return {r.gsr_glove_left_edge_size, r.gsr_glove_right_edge_size, r.gsr_top_edge_size,
                r.gsr_bottom_edge_size};
    return {r.gsr_left_edge_size, r.gsr_right_edge_size, r.gsr_top_edge_size,
            r.gsr_bottom_edge_size};
}

// The limits themselves count as central. Process picks a side with the strict opposites of these
// tests, so the two must change together: with a left band of 0.05, x = 0.05 is central and gets
// no side.
bool in_central(const Bands& b, float x, float y) {
    return x >= b.left && x <= 1.0f - b.right && y >= b.top && y <= 1.0f - b.bottom;
}

// Clamp to 0..hi; a NaN from a bad sample lands on 0.
float clamp_to(float v, int32_t hi) {
    const float h = static_cast<float>(hi);
    // The test is negated because a comparison with NaN is false; written as v <= 0.0f it would
    // let a NaN through to the return below.
    if (!(v > 0.0f)) return 0.0f;
    return v > h ? h : v;
}

// The position of -1 is what tells Track that an entry has no earlier sample, and the cleared
// active flag is what offers the slot to a new touch, so both have to be set together.
void free_entry(GRIP_GSR_LiveTouch& e) {
    e.touch_id = -1;
    e.touch_active = false_;
    e.touch_state = NO_TOUCH;
    e.position.x = -1.0f;
    e.position.y = -1.0f;
}

// A touch that began in a band stays IN_GSR until it reaches the centre, spends one frame as
// GSR_TO_ITR and is then IN_ITR. Falling back during that one frame makes it IN_GSR again. A touch
// that was already central becomes ITR_TO_GSR in a band, not IN_GSR, so a swipe that runs out to
// the edge is still reported.
GRIP_GSR_TouchState next_state(GRIP_GSR_TouchState prev, bool central) {
    switch (prev) {
        case IN_GSR:
            return central ? GSR_TO_ITR : IN_GSR;
        case GSR_TO_ITR:
            return central ? IN_ITR : IN_GSR;
        case ITR_TO_GSR:
        case IN_ITR:
        default:
            return central ? IN_ITR : ITR_TO_GSR;
    }
}

// A negative count passes through unchanged; the loops that use the result then do not run.
int clamp_count(int n) {
    return n > GRIP_GSR_MAX_TOUCHES ? GRIP_GSR_MAX_TOUCHES : n;
}

// A listed coordinate in whole pixels. An edge point of a path nearly
// parallel to the edge lies far off the screen; only what an int cannot hold
// is limited (a NaN from a bad sample lands on 0).
int32_t to_pixel(float v) {
    if (!(v == v)) return 0;
    // INT32_MAX has no exact float and would round up to 2147483648, so the limit is that value
    // with >=. Converting a float outside the int range is undefined, hence both tests come before
    // the cast.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Where the path from (p_fix, p_free) to (c_fix, c_free) meets the line
// fix = edge; a path along the edge gives the middle of its two points.
float cross_at(float edge, float c_fix, float c_free, float p_fix, float p_free) {
    // Equal fixed coordinates would divide by zero below.
    if (p_fix == c_fix) return (c_free + p_free) / 2.0f;
    // Straight line through both points. With edge 0, current (100, 500) and previous (20, 460),
    // the result is 500 + (-100) * (-40) / (-80) = 450.
    return c_free + (edge - c_fix) * (p_free - c_free) / (p_fix - c_fix);
}

// Whole pixel, from the untruncated coordinates in double precision.
float half_way(float a, float b) {
    // Truncating the inputs first could lose a pixel: 10.6 and 11.5 give 11.05 and so 11, while 10
    // and 11 would give 10.
    return static_cast<float>(std::trunc((static_cast<double>(a) + static_cast<double>(b)) / 2.0));
}

}  // namespace

// Loads the region sizes and leaves the tracker entries alone; Reset is what marks those free. The
// result is 0 even when a null argument made the load do nothing.
int vrex_grip_gsr_Create(GRIP_GSR_Object* object, const vrex_config_type* cfg) {
    vrex_grip_gsr_Load_Config(object, cfg);
    return 0;
}

// Turns the configured band widths from micrometres into fractions of the panel size and stores
// the screen limits in pixels. Null arguments leave the object as it was.
void vrex_grip_gsr_Load_Config(GRIP_GSR_Object* object, const vrex_config_type* cfg) {
    if (object == NULL || cfg == NULL) return;
    GRIP_GSR_RegionSize& r = object->grip_region_size;
    const vrex_config_lcd_type& lcd = cfg->lcd;
    const float txUm = lcd.pixelPitchTxUm * static_cast<float>(lcd.numTxPixel);
    const float rxUm = lcd.pixelPitchRxUm * static_cast<float>(lcd.numRxPixel);
    // sx is the panel length along screen x and sy along screen y; coordSwapXY decides which of
    // the Tx and Rx extents that is.
    const float sx = lcd.coordSwapXY ? txUm : rxUm;
    const float sy = lcd.coordSwapXY ? rxUm : txUm;
    // A panel without extent gets zero bands instead of a division by zero, which makes every
    // position from 0 to 1 central.
    if (txUm * rxUm == 0.0f) {
        r.gsr_glove_right_edge_size = r.gsr_glove_left_edge_size = 0.0f;
        r.gsr_right_edge_size = r.gsr_left_edge_size = 0.0f;
        r.gsr_top_edge_size = r.gsr_bottom_edge_size = 0.0f;
    } else {
        const vrex_config_grip_gsr_type& g = cfg->grip_gsr;
        // GLOVE_GRIP_SIZE_UM is a lower limit, so a smaller configured edge is widened for gloves
        // and a larger one is kept.
        const float glove =
            static_cast<float>(g.gsr_right_edge_size > GLOVE_GRIP_SIZE_UM ? g.gsr_right_edge_size
                                                                          : GLOVE_GRIP_SIZE_UM);
        // Both glove bands follow the right-edge setting over the Tx extent.
        r.gsr_glove_right_edge_size = r.gsr_glove_left_edge_size = glove / txUm;
        // For example, a 3500 um band on a 70000 um extent becomes 0.05.
        r.gsr_right_edge_size = static_cast<float>(g.gsr_right_edge_size) / sx;
        r.gsr_left_edge_size = static_cast<float>(g.gsr_left_edge_size) / sx;
        r.gsr_top_edge_size = static_cast<float>(g.gsr_top_edge_size) / sy;
        r.gsr_bottom_edge_size = static_cast<float>(g.gsr_bottom_edge_size) / sy;
    }
    r.lcd_min_X = 0;
    r.lcd_min_Y = 0;
    // The maximum is the pixel count, not the count less one, so on a 1080 pixel axis x = 1080
    // maps to exactly 1.0.
    r.lcd_max_X = lcd.coordSwapXY ? lcd.numTxPixel : lcd.numRxPixel;
    r.lcd_max_Y = lcd.coordSwapXY ? lcd.numRxPixel : lcd.numTxPixel;
}

// Both lists are cleared because Track matches IDs against the previous one and looks for free
// slots in the current one.
void vrex_grip_gsr_Reset(GRIP_GSR_Object* object) {
    if (object == NULL) return;
    for (int k = 0; k < GRIP_GSR_MAX_TOUCHES; ++k) {
        free_entry(object->current_touches.touch[k]);
        free_entry(object->previous_touches.touch[k]);
    }
}

// Also clamps coords in place, so the caller's points change. Because of the clamp the converted
// positions are never negative, which Track relies on, as a negative position means an empty
// entry. Returns 0 for an empty list and 1 for a null pointer or a screen without extent.
int vrex_grip_gsr_Convert_To_Grip_Coords(int n, GRIP_GSR_TouchPointCoordinate* coords,
                                         GRIP_GSR_TouchPointCoordinate* grip_coords,
                                         const GRIP_GSR_Object* object) {
    if (n <= 0) return 0;
    if (coords == NULL || grip_coords == NULL || object == NULL) return 1;
    n = clamp_count(n);
    const GRIP_GSR_RegionSize& r = object->grip_region_size;
    const int32_t dx = r.lcd_max_X - r.lcd_min_X;
    const int32_t dy = r.lcd_max_Y - r.lcd_min_Y;
    if (dx == 0 || dy == 0) {
        coords[0].x = clamp_to(coords[0].x, r.lcd_max_X);
        coords[0].y = clamp_to(coords[0].y, r.lcd_max_Y);
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        coords[i].x = clamp_to(coords[i].x, r.lcd_max_X);
        coords[i].y = clamp_to(coords[i].y, r.lcd_max_Y);
        grip_coords[i].id = coords[i].id;
        // On a 1080 pixel axis starting at 0, x = 540 becomes 0.5.
        grip_coords[i].x = (coords[i].x - static_cast<float>(r.lcd_min_X)) / static_cast<float>(dx);
        grip_coords[i].y = (coords[i].y - static_cast<float>(r.lcd_min_Y)) / static_cast<float>(dy);
    }
    return 0;
}

// Continues known touches by ID first and then gives the remaining ones free slots. It expects the
// previous list to hold last frame's entries, which Process copies before the call.
void vrex_grip_gsr_Track_Grip_Touches(int num_current_raw_touches,
                                      const GRIP_GSR_TouchPointCoordinate* grip_coords,
                                      GRIP_GSR_Object* object, uint32_t partial_grip_enabled,
                                      const vrex_config_type* cfg) {
    if (object == NULL) return;
    if (num_current_raw_touches <= 0 || grip_coords == NULL) {
        // With no touches the history has to go too, or a later touch reusing an ID would inherit
        // the old state.
        vrex_grip_gsr_Reset(object);
        return;
    }
    const int n = clamp_count(num_current_raw_touches);
    const Bands b = select_bands(object->grip_region_size, cfg);
    // Marks the coordinates already taken by an entry, so two entries cannot claim the same one
    // and the second loop sees which are new.
    bool accounted[GRIP_GSR_MAX_TOUCHES] = {};

    for (int k = 0; k < GRIP_GSR_MAX_TOUCHES; ++k) {
        GRIP_GSR_LiveTouch& cur = object->current_touches.touch[k];
        GRIP_GSR_LiveTouch& prev = object->previous_touches.touch[k];
        int match = -1;
        if (prev.position.x >= 0.0f && prev.position.y >= 0.0f) {
            for (int j = 0; j < n && match < 0; ++j)
                if (!accounted[j] && grip_coords[j].id == prev.touch_id) match = j;
        }
        // The touch has lifted or the slot was empty. Freeing it here lets a new touch take the
        // slot in the same frame.
        if (match < 0) {
            free_entry(cur);
            free_entry(prev);
            continue;
        }
        accounted[match] = true;
        const GRIP_GSR_TouchPointCoordinate& p = grip_coords[match];
        cur.position.x = p.x;
        cur.position.y = p.y;
        cur.touch_id = p.id;
        cur.touch_active = true_;
        // Uses the previous state, not the current one, together with this frame's position.
        cur.touch_state = next_state(prev.touch_state, in_central(b, p.x, p.y));
    }

    for (int j = 0; j < n; ++j) {
        if (accounted[j]) continue;
        GRIP_GSR_LiveTouch* slot = NULL;
        for (int k = 0; k < GRIP_GSR_MAX_TOUCHES && slot == NULL; ++k)
            if (object->current_touches.touch[k].touch_active == false_)
                slot = &object->current_touches.touch[k];
        if (slot == NULL) break;  // all entries in use: not tracked
        const GRIP_GSR_TouchPointCoordinate& p = grip_coords[j];
        slot->position.x = p.x;
        slot->position.y = p.y;
        slot->touch_id = p.id;
        slot->touch_active = true_;
        // This is where a touch can first become IN_GSR. With partial grip disabled new touches
        // start as IN_ITR, from which next_state does not lead to IN_GSR; touches already
        // suppressed keep their state.
        slot->touch_state =
            (partial_grip_enabled == 0 || in_central(b, p.x, p.y)) ? IN_ITR : IN_GSR;
    }
}

// Acts during the single GSR_TO_ITR frame of a touch. It traces the path from the last band
// position to the first central one back to the screen edge, and writes that edge point over the
// listed coordinate for Action_For to pick up.
void vrex_grip_gsr_Extrapolate_Backward(GRIP_GSR_Object* object,
                                        GRIP_GSR_TouchPointCoordinate* coords, int n) {
    if (object == NULL) return;
    n = clamp_count(n);
    const GRIP_GSR_RegionSize& r = object->grip_region_size;
    const float minX = static_cast<float>(r.lcd_min_X);
    const float minY = static_cast<float>(r.lcd_min_Y);
    const float spanX = static_cast<float>(r.lcd_max_X - r.lcd_min_X);
    const float spanY = static_cast<float>(r.lcd_max_Y - r.lcd_min_Y);
    for (int k = 0; k < GRIP_GSR_MAX_TOUCHES; ++k) {
        const GRIP_GSR_LiveTouch& cur = object->current_touches.touch[k];
        if (cur.touch_state != GSR_TO_ITR) continue;
        const GRIP_GSR_LiveTouch& prev = object->previous_touches.touch[k];
        GRIP_GSR_ExtrapolatedPoint& out = object->extrapolated_points.point[k];
        // Back from fractions to pixels, since the edge point and the list are in pixels.
        const float xc = minX + cur.position.x * spanX;
        const float yc = minY + cur.position.y * spanY;
        const float xp = minX + prev.position.x * spanX;
        const float yp = minY + prev.position.y * spanY;
        float ex = 0.0f;
        float ey = 0.0f;
        bool computed = true;
        // Process recorded this side from last frame's position, so it names the band the touch
        // has just left.
        switch (cur.edge_side) {
            case left_edge:
            case right_edge:
                ex = cur.edge_side == left_edge ? minX : static_cast<float>(r.lcd_max_X);
                ey = cross_at(ex, xc, yc, xp, yp);
                break;
            case top_edge:
            case bottom_edge:
                ey = cur.edge_side == top_edge ? minY : static_cast<float>(r.lcd_max_Y);
                ex = cross_at(ey, yc, xc, yp, xp);
                break;
            default:
                computed = false;  // no band seen yet: keep the stored point
                break;
        }
        if (computed) {
            out.edge.x = std::trunc(ex);
            out.edge.y = std::trunc(ey);
            // Uses ex and ey before truncation, not the stored edge point.
            out.mid.x = half_way(xp, ex);
            out.mid.y = half_way(yp, ey);
        }
        if (coords == NULL) continue;
        for (int i = 0; i < n; ++i) {
            if (coords[i].id != cur.touch_id) continue;
            coords[i].x = out.edge.x;
            coords[i].y = out.edge.y;
            break;
        }
    }
}

int vrex_grip_gsr_Process(int num_current_raw_touches, GRIP_GSR_TouchPointCoordinate* coords,
                          GRIP_GSR_Object* object, uint32_t partial_grip_enabled,
                          const vrex_config_type* cfg) {
    if (object == NULL) return 1;
    // A null list counts as no touches, so Track then clears the tracker.
    const int n = coords == NULL ? 0 : clamp_count(num_current_raw_touches);
    GRIP_GSR_TouchPointCoordinate grip_coords[GRIP_GSR_MAX_TOUCHES] = {};
    // Leaves before the previous list is touched, so a failed conversion does not advance the
    // tracker.
    if (n > 0 && vrex_grip_gsr_Convert_To_Grip_Coords(n, coords, grip_coords, object) != 0)
        return 1;

    const Bands b = select_bands(object->grip_region_size, cfg);
    for (int k = 0; k < GRIP_GSR_MAX_TOUCHES; ++k) {
        const GRIP_GSR_LiveTouch& cur = object->current_touches.touch[k];
        GRIP_GSR_LiveTouch& prev = object->previous_touches.touch[k];
        // The current list still holds last frame's data here. It has to be saved before Track
        // overwrites it, because both the state change and the extrapolation need the old
        // position.
        prev.touch_id = cur.touch_id;
        prev.touch_active = cur.touch_active;
        prev.touch_state = cur.touch_state;
        prev.position.x = cur.position.x;
        prev.position.y = cur.position.y;
        const float x = cur.position.x;
        const float y = cur.position.y;
        // Skips free entries, whose position is -1.
        if (!(x >= 0.0f && y >= 0.0f)) continue;
        GRIP_GSR_Side side = 0;
        // Left and right are tested before top and bottom, so a touch in a corner belongs to a
        // side edge.
        if (x < b.left)
            side = left_edge;
        else if (x > 1.0f - b.right)
            side = right_edge;
        else if (y < b.top)
            side = top_edge;
        else if (y > 1.0f - b.bottom)
            side = bottom_edge;
        // A central position leaves the stored side alone, so the entry remembers the last band it
        // was in.
        if (side != 0) object->current_touches.touch[k].edge_side = side;
    }

    vrex_grip_gsr_Track_Grip_Touches(n, grip_coords, object, partial_grip_enabled, cfg);
    // Needs the states that Track has just set, and must run before the caller asks for actions.
    vrex_grip_gsr_Extrapolate_Backward(object, coords, n);
    return 0;
}

void vrex_grip_gsr_Destroy(GRIP_GSR_Object* /*object*/) {}

// Negative IDs are refused because free entries carry -1. The pointer refers into the object, so
// its contents change with the next Process call.
const GRIP_GSR_LiveTouch* vrex_grip_gsr_Find_Entry(const GRIP_GSR_Object* object,
                                                   int32_t touch_id) {
    if (object == NULL || touch_id < 0) return NULL;
    for (const GRIP_GSR_LiveTouch& e : object->current_touches.touch)
        if (e.touch_active == true_ && e.touch_id == touch_id) return &e;
    return NULL;
}

GRIP_GSR_TouchState vrex_grip_gsr_Touch_State(const GRIP_GSR_Object* object, int32_t touch_id) {
    const GRIP_GSR_LiveTouch* e = vrex_grip_gsr_Find_Entry(object, touch_id);
    return e == NULL ? static_cast<GRIP_GSR_TouchState>(NO_TOUCH) : e->touch_state;
}

// Meant to follow Process with the same list. A touch held in the band is killed, one that has
// just left it is moved to the extrapolated edge point, and the rest are reported as they are. x
// and y are written for a kill or a move and stay untouched for a report.
GRIP_GSR_Action vrex_grip_gsr_Action_For(const GRIP_GSR_Object* object,
                                         const GRIP_GSR_TouchPointCoordinate* coords, int n,
                                         int32_t touch_id, int32_t* x, int32_t* y) {
    const GRIP_GSR_TouchState state = vrex_grip_gsr_Touch_State(object, touch_id);
    if ((state != IN_GSR && state != GSR_TO_ITR) || coords == NULL) return GRIP_GSR_REPORT;
    n = clamp_count(n);
    for (int i = 0; i < n; ++i) {
        if (coords[i].id != touch_id) continue;
        const int32_t px = to_pixel(coords[i].x);
        const int32_t py = to_pixel(coords[i].y);
        if (x != NULL) *x = px;
        if (y != NULL) *y = py;
        if (state == GSR_TO_ITR) return GRIP_GSR_MOVE;
        TLOG(TOUCH_LOG_MED, "Dropped touch (%d, %d) in grip zone.\n", px, py);
        return GRIP_GSR_KILL;
    }
    return GRIP_GSR_REPORT;  // not listed this frame
}
