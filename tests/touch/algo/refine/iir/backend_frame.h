// One frame of the back end: a touch map over its own elements and the
// back-end buffers holding one sample per present ID, as the back-end init
// leaves them.
#pragma once

#include <cstring>
#include <memory>

#include "algo/vrex_backend_types.h"
#include "algo/vrex_touch_idmap.h"
#include "osal/mm_memory.h"

namespace refine_test {

// The count covers the whole process, so it is only useful as a difference: a test reads it before
// building its objects and again after destroying them.
inline uint32_t LiveBlocks() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s.nNumHeaps;
}

// Members left out of a braced list take these defaults or zero. Designated initializers must
// follow the declaration order, so reordering the members breaks the callers.
struct Touch {
    int id;
    int x, y;
    vrex_debounce_state_type state = TOUCH_STATE_A;
    BEFilt_DropKilled_status status = ISDROPPED_STATUS_NONE;
    VREX_TOOLTYPE tool = VREX_TOOLTYPE_FINGER;
    int c = 0;
    int lev = 0;
};

// map_.touch points into this object's own elems_, so a frame has to stay where it was built.
class BackendFrame {
  public:
    static constexpr int kPeak = 77;  // carried through to the shape samples

    BackendFrame() : be_(std::make_unique<VREX_BEFilters>()) { Clear(); }

    // Zeroing also wipes the row pointers, so they are wired up again afterwards. An absent ID
    // needs -1 because 0 is a valid slot.
    void Clear() {
        std::memset(&map_, 0, sizeof(map_));
        std::memset(elems_, 0, sizeof(elems_));
        std::memset(be_.get(), 0, sizeof(*be_));
        for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
            map_.idMap[id] = -1;
            be_->ppXY[id] = be_->xy_buffers[0][id];
            be_->ppShapes[id] = be_->shapes_buffers[0][id];
            be_->ppT[id] = be_->T_buffers[0][id];
        }
        for (int s = 0; s < VREX_MAX_TOUCH_ELEMS; ++s) map_.touch[s] = &elems_[s];
    }

    // Touches in increasing ID order; one sample each, stamped t.
    void Set(std::initializer_list<Touch> touches, uint32_t t = 0) {
        // Nothing carries over from the previous frame; continuity between frames lives only in
        // the filter under test.
        Clear();
        map_.T = t;
        int slot = 0;
        for (const Touch& tc : touches) {
            VREX_TOUCH_ELEM& e = elems_[slot];
            e.id = tc.id, e.x = tc.x, e.y = tc.y;
            e.state = tc.state, e.tool = tc.tool;
            e.c = tc.c, e.telem_lev = tc.lev, e.peakVal = kPeak;
            // Slots follow list order, not ID: touches 0 and 5 give idMap[0] = 0, idMap[5] = 1 and
            // nIDs = 2. IDs and list length are not range-checked.
            map_.idMap[tc.id] = slot++;
            be_->ppXY[tc.id][0].xy = {tc.x, tc.y};
            be_->ppShapes[tc.id][0].peakVal = kPeak;
            be_->ppT[tc.id][0] = t;
            be_->nTouches[tc.id] = 1;
            be_->state[tc.id] = tc.state;
            be_->isDroppedStatus[tc.id] = tc.status;
            be_->IDs[be_->nFilterableTouches++] = tc.id;
        }
        map_.nIDs = slot;
    }

    VREX_TOUCH_IDMAP* Map() { return &map_; }
    VREX_BEFilters* Be() { return be_.get(); }
    // Reads sample 0 in place, so it gives the input before a filter has run and the filtered
    // value afterwards.
    int X(int id) const { return be_->ppXY[id][0].xy.x; }
    int Y(int id) const { return be_->ppXY[id][0].xy.y; }
    const ShapeType& Shape(int id, int k = 0) const { return be_->ppShapes[id][k]; }

  private:
    VREX_TOUCH_IDMAP map_{};
    VREX_TOUCH_ELEM elems_[VREX_MAX_TOUCH_ELEMS]{};
    std::unique_ptr<VREX_BEFilters> be_;
};

}  // namespace refine_test
