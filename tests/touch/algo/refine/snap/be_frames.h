// Hand-built back-end sample buffers: one sample per present ID.
#pragma once

#include <memory>

#include "algo/vrex_backend_types.h"

// Call clear() before the first add(): a new frame has no row pointers yet, and add() writes
// through them.
struct BeFrame {
    std::unique_ptr<VREX_BEFilters> be = std::make_unique<VREX_BEFilters>();

    // Clears the frame; then add() lists IDs in increasing order.
    void clear() {
        *be = VREX_BEFilters{};
        // The assignment above resets these pointers too, so each ID is pointed back at its row in
        // buffer 0.
        for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
            be->ppXY[id] = be->xy_buffers[0][id];
            be->ppShapes[id] = be->shapes_buffers[0][id];
            be->ppT[id] = be->T_buffers[0][id];
        }
    }
    void add(int id, int x, int y, vrex_debounce_state_type state, uint32_t t,
             BEFilt_DropKilled_status status = ISDROPPED_STATUS_NONE) {
        be->ppXY[id][0].xy.x = x;
        be->ppXY[id][0].xy.y = y;
        // Area and peakVal repeat x and y, so a shape can be matched to its point: add(3, 120, 45,
        // ...) stores area 120 and peakVal 45.
        be->ppShapes[id][0] = ShapeType{
            .area = x, .orientation = 0, .hasOrientation = 0, .major = 1, .minor = 1, .peakVal = y};
        be->ppT[id][0] = t;
        be->nTouches[id] = 1;
        be->state[id] = state;
        be->isDroppedStatus[id] = status;
        be->IDs[be->nFilterableTouches++] = id;
    }
    CoordType at(int id) const { return be->ppXY[id][0]; }
};
