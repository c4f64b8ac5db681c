// Two ID maps over one element cache and a debounce record, stepped frame by
// frame the way the touch pipeline drives the tracker and the debounce.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "algo/vrex_config.h"
#include "algo/vrex_debounce.h"
#include "algo/vrex_hover.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_idmap.h"
#include "algo/vrex_tracker.h"
#include "algo/vrex_velocity.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"

namespace tracking_test {

// The count covers the whole tracked heap, so a test compares two readings: an equal count means
// that as many blocks were freed as were allocated in between.
inline uint32_t LiveBlocks() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s.nNumHeaps;
}

// The text is taken by value so that its trailing newlines can be cut before the lookup; a message
// matches with or without its line end.
inline size_t LogCount(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return dak_hook_log_count(text.c_str(), 3);
}

// One touch of a frame, in whole screen pixels.
struct Pt {
    int x, y;
    int peak = 1000;
    int pix = 10;
    int vol = 1000;
    int lev = 0;
    VREX_TOOLTYPE tool = VREX_TOOLTYPE_FINGER;
};

constexpr unsigned kFps = 120;
// 1000 / 120 * 16 is 133.3, cut to 133.
constexpr uint32_t kFrameQ = 133;  // 120 Hz in ms Q4

inline const char* StateName(vrex_debounce_state_type s) {
    switch (s) {
        case TOUCH_STATE_A:
            return "A";
        case TOUCH_STATE_B:
            return "B";
        case TOUCH_STATE_C:
            return "C";
        case TOUCH_STATE_D:
            return "D";
        case TOUCH_STATE_D_C:
            return "DC";
        default:
            return "?";
    }
}

// The touches of a map as "<id><state>" sorted by ID, e.g. "0A 1DC".
inline std::string Describe(const VREX_TOUCH_IDMAP& m) {
    // The numeric ID comes first in the pair, so 2 sorts before 10; sorting the strings alone
    // would put "10A" before "2A".
    std::vector<std::pair<int, std::string>> v;
    for (const VREX_TOUCH_ELEM* t : m.touch) {
        if (t->state == TOUCH_STATE_NONE) continue;
        v.emplace_back(t->id, std::to_string(t->id) + StateName(t->state));
    }
    std::sort(v.begin(), v.end());
    std::string s;
    // The separator goes in front of each entry but the first, so a map without live touches gives
    // an empty string.
    for (const auto& e : v) s += (s.empty() ? "" : " ") + e.second;
    return s;
}

inline std::unique_ptr<vrex_config_type> TrackConfig() {
    auto cfg = std::make_unique<vrex_config_type>();
    // 16 by 28 sensor lines at 4000 um, with pixels of 100 um, give 40 pixels per line and a panel
    // of 640 by 1120 pixels.
    cfg->lcd.numRxLine = 16;
    cfg->lcd.numTxLine = 28;
    cfg->lcd.pixelPitchRxUm = 100.0f;
    cfg->lcd.pixelPitchTxUm = 100.0f;
    cfg->lcd.sensorPitchRxUm = 4000.0f;
    cfg->lcd.sensorPitchTxUm = 4000.0f;
    cfg->maxTouch = 10;
    vrex_config_debounce_type& d = cfg->debounce;
    // At 120 Hz a frame lasts about 8.3 ms, so 50000 us spans six frames. The 20000 us further
    // down spans a little over two.
    d.idPreserveHysteresisUs = 50000;
    d.drummingThresholdUm = 100;  // 1 pixel
    d.fastFlickFactor = 1;
    d.fingerDownHysteresisShortUs = 0;
    d.fingerUpHysteresisShortUs = 20000;
    d.fingerDownHysteresisMediumUs = 30000;
    d.fingerUpHysteresisMediumUs = 30000;
    d.fingerDownHysteresisLongUs = 40000;
    d.fingerUpHysteresisLongUs = 40000;
    d.waterUpHysteresisUs = 100000;
    d.trackingDepth = 2;
    d.energyThreshold = 0;
    d.dropFramesAfterIdle = 2;
    d.fastMovingSpeed = 1 << 20;
    d.strongTouchPeakRatioQ4 = 16;
    return cfg;
}

class Tracking {
  public:
    // The config is kept by reference and must outlive this object; passing the dereferenced
    // result of TrackConfig() as a temporary would leave cfg_ dangling.
    explicit Tracking(const vrex_config_type& cfg) : cfg_(cfg) {
        EXPECT_EQ(vrex_touch_idmap_init(maps_, 2, &cache_), 0);
        prev_ = &maps_[0];
        next_ = &maps_[1];
        EXPECT_EQ(vrex_debounce_create(&deb_), 0);
        EXPECT_EQ(vrex_debounce_reset(&deb_, &cfg_, &cfg_.lcd), 0);
        report_rate_reset(&rr_);
        // This comes after the debounce reset because it writes the frame period into deb_. The
        // count of 100 is large enough to avoid the multiplied first period that small counts get
        // after a rate reset.
        report_rate_process(&rr_, &deb_, 100, kFps);
        vrex_hover_rejection_reset(&hov_, &cfg_.touchDetection);
    }
    ~Tracking() {
        vrex_debounce_destroy(&deb_);
        // One block backs the elements of both maps, so a single free releases them.
        MM_FREE(cache_);
    }
    // A copy would free cache_ twice, and its prev_ and next_ would still point into the source
    // object's maps_.
    Tracking(const Tracking&) = delete;
    Tracking& operator=(const Tracking&) = delete;

    // Fills the new map with the frame's touches, no IDs yet.
    void Fill(const std::vector<Pt>& pts, bool dropped) {
        // All elements are cleared, not just those in use, because the two maps alternate and this
        // one still holds an older frame. Pass at most VREX_MAX_TOUCH_ELEMS points, since nIDs
        // takes the size uncut.
        for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) {
            VREX_TOUCH_ELEM* e = next_->touch[i];
            *e = VREX_TOUCH_ELEM{};
            e->id = -1;
            if (i >= static_cast<int>(pts.size())) continue;
            const Pt& p = pts[static_cast<size_t>(i)];
            e->x = p.x;
            e->y = p.y;
            // The fine position is in sixteenths of a pixel: x = 10 is stored as 160.
            e->xy.ulxy[0] = p.x * 16;
            e->xy.ulxy[1] = p.y * 16;
            e->peakVal = p.peak;
            e->pixelCountAtMax8Lvl = p.pix;
            e->volAtMax8Lvl = p.vol;
            e->telem_lev = p.lev;
            e->tool = p.tool;
        }
        for (int& m : next_->idMap) m = -1;
        next_->nIDs = static_cast<int>(pts.size());
        next_->nA = next_->nB = next_->nC = next_->nD = 0;
        next_->isDropped = dropped ? 1 : 0;
    }

    // The tracker alone: returns the ID the assignment gave each touch. The
    // unmatched touches then take the lowest free IDs, and all are confirmed.
    std::vector<int> Assign(const std::vector<Pt>& pts, bool dropped = false) {
        Fill(pts, dropped);
        EucBipart_Hung4_setPrevFrame(&deb_.eb, prev_, deb_.msec_per_frame_Q, 0, deb_.idHyst_msQ,
                                     deb_.velocity, false);
        long dist[VREX_MAX_TOUCH_ELEMS] = {};
        // Starts as true so that the check below proves the call cleared it.
        bool ignore = true;
        EXPECT_EQ(EucBipart_Hung4(&deb_.eb, prev_, next_, dist, &ignore, deb_.velocity,
                                  deb_.msec_per_frame_Q, deb_.upHyst_msQ, water, &cfg_),
                  0);
        EXPECT_FALSE(ignore);
        std::vector<int> ids;
        // The IDs are copied before the free ones are handed out, so an unmatched touch shows as
        // negative in the result.
        for (size_t i = 0; i < pts.size(); ++i) ids.push_back(next_->touch[i]->id);
        for (size_t i = 0; i < pts.size(); ++i) {
            VREX_TOUCH_ELEM* e = next_->touch[i];
            if (e->id < 0) {
                // With IDs 0 and 2 taken the touch gets 1. The search has no bound and relies on a
                // free entry in idMap.
                int id = 0;
                while (next_->idMap[id] >= 0) ++id;
                e->id = id;
                next_->idMap[id] = static_cast<int>(i);
            }
            e->state = TOUCH_STATE_A;
        }
        next_->nA = next_->nIDs;
        // A dropped frame is emptied only after the matching, so the caller still sees the
        // assigned IDs while the next frame finds no touches in the previous map.
        if (dropped) {
            for (int i = 0; i < next_->nIDs; ++i) next_->touch[i]->state = TOUCH_STATE_NONE;
            for (int& m : next_->idMap) m = -1;
            next_->nIDs = next_->nA = 0;
        }
        EXPECT_EQ(vrex_debounce_process_velocity(&deb_, next_), 0);
        Finish();
        return ids;
    }

    // A whole debounce frame; returns the map's touches as Describe gives them.
    std::string Step(const std::vector<Pt>& pts, int noise = 0) {
        Fill(pts, false);
        EucBipart_Hung4_setPrevFrame(&deb_.eb, prev_, deb_.msec_per_frame_Q, 0, deb_.idHyst_msQ,
                                     deb_.velocity, false);
        rc_ = vrex_debounce_process(&deb_, &cfg_, noise, water, potentialWater, multiDrive, next_,
                                    prev_, maxTouch, nullptr, 0, &hov_, &sc_);
        // On an error the velocity step is skipped, but the maps still swap, so Map() then shows
        // the failed frame.
        if (rc_ == 0) {
            EXPECT_EQ(vrex_debounce_process_velocity(&deb_, next_), 0);
        }
        Finish();
        return Describe(*prev_);
    }

    // The map of the last frame.
    const VREX_TOUCH_IDMAP& Map() const { return *prev_; }
    // Writable, so a test can alter the last frame before the next step matches against it.
    VREX_TOUCH_IDMAP& Map() { return *prev_; }
    TOUCH_DEBOUNCE_TYPE& Deb() { return deb_; }
    vrex_hover_rejection_type& Hover() { return hov_; }
    int rc() const { return rc_; }

    // These settings are read at each Step, so a test may change them between frames; Assign uses
    // water alone.
    bool water = false;
    bool potentialWater = false;
    bool multiDrive = false;
    int maxTouch = 10;

  private:
    void Finish() {
        // Must run before the swap, while next_ still names the frame just processed.
        EXPECT_EQ(EucBipart_Hung4_updatePrev(next_, &deb_.eb), 0);
        std::swap(prev_, next_);
    }

    const vrex_config_type& cfg_;
    VREX_TOUCH_IDMAP maps_[2] = {};
    VREX_TOUCH_ELEM* cache_ = nullptr;
    VREX_TOUCH_IDMAP* prev_;
    VREX_TOUCH_IDMAP* next_;
    TOUCH_DEBOUNCE_TYPE deb_{};
    vrex_report_rate_type rr_{};
    vrex_hover_rejection_type hov_{};
    signal_conditioning_output_type sc_{};
    int rc_ = 0;
};

}  // namespace tracking_test
