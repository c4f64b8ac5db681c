// Frame-to-frame assignment on sequences of ID maps.
#include <gtest/gtest.h>

#include <limits.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "algo/vrex_tracker.h"
#include "tracking_harness.h"

using tracking_test::LiveBlocks;
using tracking_test::Pt;
using tracking_test::TrackConfig;
using tracking_test::Tracking;

namespace {

TEST(EucDist, ApproximatesTheEuclideanDistance) {
    struct Case {
        uint32_t a, b, d;
    };
    for (const Case& c : {Case{3, 4, 5}, Case{4, 3, 5}, Case{0, 10, 10}, Case{10, 0, 10},
                          Case{0, 0, 0}, Case{30, 40, 51}}) {
        EXPECT_EQ(vrex_uiEucDist(c.a, c.b), c.d) << c.a << ", " << c.b;
        EXPECT_EQ(vrex_usEucDist(static_cast<uint16_t>(c.a), static_cast<uint16_t>(c.b)), c.d);
    }
}

class Tracker : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        before = LiveBlocks();
    }
    void TearDown() override { EXPECT_EQ(LiveBlocks(), before); }
    uint32_t before = 0;
};

TEST_F(Tracker, SteadilyFastTouchKeepsItsId) {
    auto cfg = TrackConfig();
    Tracking t(*cfg);
    // Speeds up gently, then moves 10 pixels a frame: far beyond the window
    // around its last position, but on the extrapolated track.
    int x = 20;
    EXPECT_EQ(t.Assign({{x, 50}}), std::vector<int>{-1});
    for (int step : {2, 4, 6, 8, 10, 10, 10, 10, 10}) {
        x += step;
        EXPECT_EQ(t.Assign({{x, 50}}), std::vector<int>{0}) << "at x " << x;
    }
}

TEST_F(Tracker, JumpFromRestIsANewTouch) {
    auto cfg = TrackConfig();
    Tracking t(*cfg);
    t.Assign({{20, 50}});
    EXPECT_EQ(t.Assign({{20, 50}}), std::vector<int>{0});
    EXPECT_EQ(t.Assign({{30, 50}}), std::vector<int>{-1});
}

TEST_F(Tracker, DroppedFrameIsBridgedWithinTheDepth) {
    struct Case {
        int depth;
        int dropped;
        int want;
    };
    // Depth 3 reaches back over two dropped frames only with a ring of four
    // slots; a missing depth still tracks one frame back.
    for (const Case& c : {Case{1, 1, -1}, Case{2, 1, 0}, Case{2, 2, -1}, Case{3, 2, 0},
                          Case{4, 3, 0}, Case{0, 0, 0}, Case{3, 0, 0}}) {
        auto cfg = TrackConfig();
        cfg->debounce.trackingDepth = c.depth;
        Tracking t(*cfg);
        t.Assign({{40, 40}});
        t.Assign({{40, 40}});
        for (int k = 0; k < c.dropped; ++k) t.Assign({}, true);
        EXPECT_EQ(t.Assign({{40, 40}}), std::vector<int>{c.want})
            << "depth " << c.depth << ", " << c.dropped << " dropped";
    }
}

TEST_F(Tracker, RingOfDepthThreeVisitsFourSlots) {
    auto cfg = TrackConfig();
    cfg->debounce.trackingDepth = 3;
    Tracking t(*cfg);
    EXPECT_EQ(t.Deb().eb.splitDebouncingDepth, 3);
    std::vector<int> seen;
    for (int k = 0; k < 5; ++k) {
        seen.push_back(EucBipart_ring_index());
        t.Assign({{40, 40}});
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0}));
}

TEST_F(Tracker, EquidistantTieGoesToTheLowerIndex) {
    struct Case {
        std::vector<Pt> next;
        std::vector<int> want;
    };
    const std::vector<Case> cases = {
        {{{60, 50}, {60, 50}}, {0, -1}},
        {{{59, 50}, {61, 50}}, {0, -1}},
        {{{61, 50}, {59, 50}}, {0, -1}},
    };
    for (const Case& c : cases) {
        auto cfg = TrackConfig();
        Tracking t(*cfg);
        t.Assign({{60, 50}});
        t.Assign({{60, 50}});
        EXPECT_EQ(t.Assign(c.next), c.want) << c.next[0].x << "/" << c.next[1].x;
    }
}

TEST_F(Tracker, TwoTouchesKeepTheirIdsWhenTheyMoveTogether) {
    auto cfg = TrackConfig();
    Tracking t(*cfg);
    t.Assign({{20, 20}, {80, 80}});
    for (int k = 1; k <= 4; ++k) {
        // Listed in the other order: the IDs follow the positions.
        EXPECT_EQ(t.Assign({{80 + k, 80}, {20 + k, 20}}), (std::vector<int>{1, 0})) << k;
    }
}

TEST_F(Tracker, NothingRememberedGivesNoIds) {
    auto cfg = TrackConfig();
    Tracking t(*cfg);
    EXPECT_EQ(t.Assign({{10, 10}, {50, 50}}), (std::vector<int>{-1, -1}));
    t.Assign({}, true);
    t.Assign({}, true);
    EXPECT_EQ(t.Assign({{10, 10}}), std::vector<int>{-1});
}

TEST_F(Tracker, AnyDrummingThresholdGivesABoundedWindow) {
    struct Case {
        int32_t drummingUm;
        float pitchUm;
        bool farJumpKeepsId;  // 40 pixels away: only a huge window bridges it
    };
    // A negative threshold is a window of nothing beyond the predicted spot;
    // a huge one, on any pitch, still widens for water without overflowing.
    const Case cases[] = {
        {INT_MIN, 16.0f, false}, {INT_MIN, 1.0f, false}, {-100, 100.0f, false},
        {-1, 100.0f, false},     {0, 100.0f, false},     {100, 100.0f, false},
        {INT_MAX, 16.0f, true},  {INT_MAX, 1.0f, true},  {INT_MAX, 1e-30f, true},
    };
    for (const Case& c : cases) {
        for (const bool water : {false, true}) {
            auto cfg = TrackConfig();
            cfg->debounce.drummingThresholdUm = c.drummingUm;
            cfg->lcd.pixelPitchRxUm = c.pitchUm;
            Tracking t(*cfg);
            t.water = water;
            const std::string what = std::to_string(c.drummingUm) + " um on " +
                                     std::to_string(c.pitchUm) + (water ? " in water" : "");
            EXPECT_GE(t.Deb().eb.drummingThresh_npixQ4, 0) << what;
            t.Assign({{20, 50}});
            EXPECT_EQ(t.Assign({{20, 50}}), std::vector<int>{0}) << "resting, " << what;
            EXPECT_EQ(t.Assign({{60, 50}}), std::vector<int>{c.farJumpKeepsId ? 0 : -1})
                << "far jump, " << what;
        }
    }
}

// The window widens by half again in water and while a touch moves fast: a
// touch at rest jumps and keeps its ID only inside the window.
TEST_F(Tracker, WaterAndFastMovesWidenTheWindow) {
    struct Case {
        bool water;
        bool fastElsewhere;  // a second touch far away jumps 20 pixels first
        int jump;
        int want;
        float rate = 1.0f;  // the report rate's window scale
    };
    // 200 um on a 100 um pitch: 32 in Q4, 64 while warming up, 80 widened.
    for (const Case& c :
         {Case{false, false, 4, 0}, Case{false, false, 5, -1}, Case{true, false, 5, 0},
          Case{true, false, 6, -1}, Case{false, true, 5, 0}, Case{false, true, 6, -1},
          Case{false, false, 8, 0, 2.0f}, Case{false, false, 9, -1, 2.0f}}) {
        auto cfg = TrackConfig();
        cfg->debounce.drummingThresholdUm = 200;
        cfg->debounce.fastMovingSpeed = 0;
        Tracking t(*cfg);
        t.water = c.water;
        t.Deb().eb.frameRateFactor = c.rate;
        const Pt far{300, 300};
        t.Assign({{40, 40}, far});
        t.Assign({{40, 40}, far});
        const Pt far2 = c.fastElsewhere ? Pt{320, 300} : far;
        t.Assign({{40, 40}, far2});
        EXPECT_EQ(t.Deb().eb.bFastMoving, c.fastElsewhere);
        EXPECT_EQ(t.Assign({{40 + c.jump, 40}, far2})[0], c.want)
            << c.jump << (c.water ? " in water" : "") << (c.fastElsewhere ? " fast" : "");
    }
}

// A touch that went down in the last frame is copied into the older frame, so
// that the older frame, closer for the other touch, can win with as many
// pairs; a confirmed one is not copied and the last frame wins.
TEST_F(Tracker, PendingTouchIsMatchedAtEveryDepth) {
    struct Case {
        const char* name;
        std::vector<Pt> second;  // beside the returning touch
        std::string want;
        int32_t dist;  // the returning touch's pairing distance: 6 from its track
    };
    const uint16_t settled = touch_runtime.FrameAfterBaselineReset;
    touch_runtime.FrameAfterBaselineReset = 10;  // new touches are not ignored
    const Pt pending{40, 200, 1000, 10, 0};
    const Pt confirmed{40, 200, 1000, 10, 1000};
    for (const Case& c : {Case{"alone", {}, "0A", 0}, Case{"pending", {pending}, "0A 1D", 0},
                          Case{"confirmed", {confirmed}, "0A 1A", 6}}) {
        auto cfg = TrackConfig();
        cfg->debounce.drummingThresholdUm = 400;
        cfg->debounce.fingerDownHysteresisShortUs = 30000;
        cfg->debounce.energyThreshold = 500;
        Tracking t(*cfg);
        t.Step({{40, 40}});
        t.Step({{40, 40}});
        std::vector<Pt> moved{{43, 40}};
        moved.insert(moved.end(), c.second.begin(), c.second.end());
        t.Step(moved);
        std::vector<Pt> back{{40, 40}};
        back.insert(back.end(), c.second.begin(), c.second.end());
        EXPECT_EQ(t.Step(back), c.want) << c.name;
        const VREX_TOUCH_IDMAP& m = t.Map();
        EXPECT_EQ(m.touch[m.idMap[0]]->lEucDist, c.dist) << c.name;
    }
    touch_runtime.FrameAfterBaselineReset = settled;
}

// The touches of a ring slot as "<id><state>" by ID; checks the slot's own
// map and its one-past-the-last count.
std::string DescribeSlot(int slot, bool counted = true) {
    const EucBiPart_circBuf_type* b = EucBipart_ring_slot(slot);
    const EucBiPart_circBuf_counts* c = EucBipart_ring_counts(slot);
    std::vector<std::pair<int, std::string>> v;
    int last = 0;
    for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) {
        if (b->state[i] == TOUCH_STATE_NONE) continue;
        last = i + 1;
        EXPECT_EQ(b->idMap[b->id[i]], i) << "slot " << slot;
        v.emplace_back(b->id[i], std::to_string(b->id[i]) + tracking_test::StateName(b->state[i]));
    }
    if (counted) {
        EXPECT_EQ(c->nTotTouch, last) << "slot " << slot;
    }
    std::sort(v.begin(), v.end());
    std::string out;
    for (const auto& e : v) out += (out.empty() ? "" : " ") + e.second;
    return out;
}

// Recording a frame copies its pending touches into every older slot within
// the depth that holds touches, after the ones already there.
TEST_F(Tracker, PendingTouchesAreCopiedIntoOlderSlots) {
    struct Case {
        int depth;
        int history;                    // frames of the confirmed touch before the pending one
        bool released;                  // the confirmed touch lifts as the pending one goes down
        std::vector<std::string> want;  // slots from the most recent back
    };
    const uint16_t settled = touch_runtime.FrameAfterBaselineReset;
    touch_runtime.FrameAfterBaselineReset = 10;
    const Pt x{40, 40};
    const Pt y{40, 200, 1000, 10, 0};
    for (const Case& c :
         {Case{2, 3, false, {"0A 1D", "0A 1D"}},
          Case{3, 4, false, {"0A 1D", "0A 1D", "0A 1D", "0A"}},
          Case{4, 1, false, {"0A 1D", "0A 1D", "", ""}}, Case{2, 3, true, {"1D", "0A 1D"}}}) {
        auto cfg = TrackConfig();
        cfg->debounce.trackingDepth = c.depth;
        cfg->debounce.fingerDownHysteresisShortUs = 30000;
        cfg->debounce.energyThreshold = 500;
        if (c.released) {
            cfg->debounce.idPreserveHysteresisUs = 0;
            cfg->debounce.fingerUpHysteresisShortUs = 0;
        }
        Tracking t(*cfg);
        for (int k = 0; k < c.history; ++k) ASSERT_EQ(t.Step({x}), "0A");
        ASSERT_EQ(t.Step(c.released ? std::vector<Pt>{y} : std::vector<Pt>{x, y}),
                  c.released ? "1D" : "0A 1D");
        // As the next frame begins.
        TOUCH_DEBOUNCE_TYPE& d = t.Deb();
        ASSERT_EQ(EucBipart_Hung4_setPrevFrame(&d.eb, &t.Map(), d.msec_per_frame_Q, 0, d.idHyst_msQ,
                                               d.velocity, false),
                  0);
        const int now = EucBipart_ring_index();
        std::vector<std::string> got;
        for (size_t k = 0; k < c.want.size(); ++k)
            got.push_back(DescribeSlot((now - static_cast<int>(k)) & d.eb.split_circbuf_mask));
        EXPECT_EQ(got, c.want) << "depth " << c.depth << (c.released ? ", released" : "");
        const int older = (now - 1) & d.eb.split_circbuf_mask;
        EXPECT_EQ(EucBipart_ring_counts(older)->nD, 1) << "depth " << c.depth;
    }
    touch_runtime.FrameAfterBaselineReset = settled;
}

// After the frame, the ring forgets every pending touch, recorded or copied,
// and moves on by one slot.
TEST_F(Tracker, AdvancingTheRingDropsPendingTouches) {
    struct Case {
        int depth;
        bool released;
        std::string want;  // every slot
    };
    const uint16_t settled = touch_runtime.FrameAfterBaselineReset;
    touch_runtime.FrameAfterBaselineReset = 10;
    const Pt x{40, 40};
    const Pt y{40, 200, 1000, 10, 0};
    for (const Case& c : {Case{2, false, "0A"}, Case{4, false, "0A"}, Case{2, true, ""}}) {
        auto cfg = TrackConfig();
        cfg->debounce.trackingDepth = c.depth;
        cfg->debounce.fingerDownHysteresisShortUs = 30000;
        cfg->debounce.energyThreshold = 500;
        if (c.released) {
            cfg->debounce.idPreserveHysteresisUs = 0;
            cfg->debounce.fingerUpHysteresisShortUs = 0;
        }
        Tracking t(*cfg);
        for (int k = 0; k < 4; ++k) t.Step({x});
        const std::vector<Pt> next = c.released ? std::vector<Pt>{y} : std::vector<Pt>{x, y};
        t.Step(next);
        const int was = EucBipart_ring_index();
        ASSERT_EQ(t.Step(next), c.released ? "1D" : "0A 1D");
        const int mask = t.Deb().eb.split_circbuf_mask;
        EXPECT_EQ(EucBipart_ring_index(), (was + 1) & mask);
        for (int slot = 0; slot <= mask; ++slot) {
            // The slot recorded before the touch lifted still holds it.
            const bool lifted = c.released && slot == ((was - 1) & mask);
            EXPECT_EQ(DescribeSlot(slot, false), lifted ? "0A" : c.want)
                << "slot " << slot << ", depth " << c.depth;
            EXPECT_EQ(EucBipart_ring_counts(slot)->nD, 0) << "slot " << slot;
        }
    }
    touch_runtime.FrameAfterBaselineReset = settled;
    EXPECT_EQ(EucBipart_Hung4_updatePrev(nullptr, nullptr), -1);
}

}  // namespace
