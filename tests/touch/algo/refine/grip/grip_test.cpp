// Grip suppression on a 20 x 40 pixel screen (500 um pitch): side bands of
// 2 pixels (0.1 of the width), top and bottom bands of 4 pixels.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "algo/vrex_config.h"
#include "algo/vrex_grip.h"
#include "algo/vrex_internal.h"
#include "common/touch_log.h"
#include "dak/dak_hooks.h"

namespace {

using Point = GRIP_GSR_TouchPointCoordinate;

// Any test that passes 0 in place of this value to Frame sees the same bands tracked but nothing
// killed or moved.
constexpr uint32_t kRequest = 1;

// Each test gets a fresh config and tracker object, and drives them with hand-written touch lists
// in pixels.
class Grip : public ::testing::Test {
  protected:
    void SetUp() override {
        // The config has to be filled before vrex_grip_gsr_Create receives it. Clearing it first
        // makes every field not set below read as zero instead of leftover heap contents.
        cfg_.reset(new vrex_config_type);
        memset(cfg_.get(), 0, sizeof(vrex_config_type));
        vrex_config_lcd_type& lcd = cfg_->lcd;
        lcd.numRxPixel = 20;
        lcd.numTxPixel = 40;
        lcd.pixelPitchRxUm = lcd.pixelPitchTxUm = 500.0f;
        cfg_->grip_gsr = {.gsr_left_edge_size = 1000,
                          .gsr_right_edge_size = 1000,
                          .gsr_top_edge_size = 2000,
                          .gsr_bottom_edge_size = 2000,
                          .exclude_top_from_grip_area = 0};
        // With Max_Peak at 1000, far above this minimum of 100, the weak-peak glove condition is
        // not met, so the normal band widths apply unless a test changes these values.
        cfg_->touchDetection.fingerMinPk = 100;
        // touch_runtime is shared by all tests and GripGlove overwrites it, so it is set again
        // before each one.
        touch_runtime.touch_mode = FINGER_MODE_ONLY;
        touch_runtime.Max_Peak = 1000;
        memset(&obj_, 0, sizeof(obj_));
        ASSERT_EQ(vrex_grip_gsr_Create(&obj_, cfg_.get()), 0);
        vrex_grip_gsr_Reset(&obj_);
        // Clearing the log last means the message counts in a test cover only its own frames.
        dak_hook_log_clear();
    }
    void TearDown() override { vrex_grip_gsr_Destroy(&obj_); }

    // One frame as the pipeline runs it: bands reloaded, then the tracker.
    int Frame(std::vector<Point>& list, uint32_t request = kRequest) {
        // Reloading on every call lets a test change cfg_ or touch_runtime between frames and have
        // the next frame use the new band sizes.
        vrex_grip_gsr_Load_Config(&obj_, cfg_.get());
        // The tracker gets the vector's own storage and rewrites coordinates in place, so callers
        // inspect the list afterwards. An empty vector gives a count of 0.
        return vrex_grip_gsr_Process(static_cast<int>(list.size()), list.data(), &obj_, request,
                                     cfg_.get());
    }

    GRIP_GSR_Action Action(const std::vector<Point>& list, int32_t id, int32_t* x, int32_t* y) {
        return vrex_grip_gsr_Action_For(&obj_, list.data(), static_cast<int>(list.size()), id, x,
                                        y);
    }

    // The text has to match the tracker's message exactly, with whole-pixel coordinates. A touch
    // at (1.5, 21) is therefore looked up as (1, 21).
    static size_t Drops(int x, int y) {
        const std::string text =
            "Dropped touch (" + std::to_string(x) + ", " + std::to_string(y) + ") in grip zone.";
        return dak_hook_log_count(text.c_str(), TOUCH_LOG_MED);
    }

    // TearDown runs before the members are destroyed, so the config still exists when
    // vrex_grip_gsr_Destroy is called on obj_.
    std::unique_ptr<vrex_config_type> cfg_;
    GRIP_GSR_Object obj_;
};

TEST_F(Grip, LandingInBandIsKilledThenReportedAtEdgePointThenAtItsOwnPosition) {
    int32_t x = -1, y = -1;
    // The second frame stays in the band but moves, so the later path has to start from the latest
    // band position and not from the landing point.
    for (const Point p : {Point{0, 1.0f, 20.0f}, Point{0, 1.5f, 21.0f}}) {
        std::vector<Point> list{p};
        ASSERT_EQ(Frame(list), 0);
        EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 0), IN_GSR);
        EXPECT_EQ(Action(list, 0, &x, &y), GRIP_GSR_KILL);
        // x and y come from the kill result above and differ between the two frames, (1, 20) and
        // then (1, 21), so each message is expected exactly once.
        EXPECT_EQ(Drops(x, y), 1u) << x << "," << y;
    }
    // Last band position (1.5, 21); the path to (5.5, 24) meets x = 0 at y = 19.875.
    std::vector<Point> in{{0, 5.5f, 24.0f}};
    ASSERT_EQ(Frame(in), 0);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 0), GSR_TO_ITR);
    EXPECT_EQ(Action(in, 0, &x, &y), GRIP_GSR_MOVE);
    EXPECT_EQ(x, 0);
    // 19.875 is truncated, not rounded to 20. The list element is overwritten with the same
    // whole-pixel point.
    EXPECT_EQ(y, 19);
    EXPECT_FLOAT_EQ(in[0].x, 0.0f);
    EXPECT_FLOAT_EQ(in[0].y, 19.0f);
    const GRIP_GSR_ExtrapolatedPoint& ep = obj_.extrapolated_points.point[0];
    EXPECT_FLOAT_EQ(ep.mid.x, 0.0f);   // (1.5 + 0) / 2 truncated
    // The sum gives 20.4375, truncated to 20. Starting from the landing point (1, 20) would put
    // the edge crossing near 19.11 and the middle near 19.56, truncated to 19, so this check tells
    // the two starting points apart.
    EXPECT_FLOAT_EQ(ep.mid.y, 20.0f);  // (21 + 19.875) / 2

    // The edge point is given for one frame only. From the next frame inside, the touch is
    // reported where it really is and its coordinates stay unchanged.
    std::vector<Point> next{{0, 6.5f, 25.0f}};
    ASSERT_EQ(Frame(next), 0);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 0), IN_ITR);
    EXPECT_EQ(Action(next, 0, &x, &y), GRIP_GSR_REPORT);
    EXPECT_FLOAT_EQ(next[0].x, 6.5f);
    EXPECT_FLOAT_EQ(next[0].y, 25.0f);
    // Only the two killed frames wrote a message; the moved and the reported frame added none.
    EXPECT_EQ(dak_hook_log_count("in grip zone", -1), 2u);
}

// The name becomes part of the test name, so it must be unique and use only letters, digits and
// underscores. ex and ey are the whole-pixel coordinates expected in the list after re-entry.
struct EdgeCase {
    const char* name;
    Point band;  // landing, in pixels
    Point inside;
    GRIP_GSR_Side side;
    float ex, ey;
};

class GripEdge : public Grip, public ::testing::WithParamInterface<EdgeCase> {};

// Two frames are enough: one landing in a band, one in the central area. The line through both
// points is extended backwards to the screen edge on the side where the touch landed.
TEST_P(GripEdge, ReEntryMeetsTheEdgeOfTheBandItCameFrom) {
    const EdgeCase& c = GetParam();
    std::vector<Point> land{c.band};
    ASSERT_EQ(Frame(land), 0);
    ASSERT_EQ(vrex_grip_gsr_Touch_State(&obj_, c.band.id), IN_GSR);
    std::vector<Point> in{c.inside};
    ASSERT_EQ(Frame(in), 0);
    const GRIP_GSR_LiveTouch* e = vrex_grip_gsr_Find_Entry(&obj_, c.band.id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->touch_state, GSR_TO_ITR);
    EXPECT_EQ(e->edge_side, c.side);
    EXPECT_FLOAT_EQ(in[0].x, c.ex);
    EXPECT_FLOAT_EQ(in[0].y, c.ey);
}

// Expected points are truncated toward zero. Bottom runs from (10, 39) to (12, 35), half a pixel
// sideways per pixel of height, so it meets y = 40 at x = 9.5, stored as 9. Right meets x = 20 at
// y = 19 exactly. In the steep case -232.5 becomes -232, not -233.
INSTANTIATE_TEST_SUITE_P(
    Sides, GripEdge,
    ::testing::Values(
        // Top-left corner: the left band wins; the path meets x = 0 at y = 1.
        EdgeCase{"CornerCountsAsLeft", {0, 1.0f, 2.0f}, {0, 5.0f, 6.0f}, left_edge, 0.0f, 1.0f},
        EdgeCase{"LeftStraightRight", {3, 1.0f, 20.7f}, {3, 5.0f, 20.7f}, left_edge, 0.0f, 20.0f},
        EdgeCase{"TopStraightDown", {4, 9.6f, 1.0f}, {4, 9.6f, 10.0f}, top_edge, 9.0f, 0.0f},
        EdgeCase{"Right", {1, 19.0f, 20.0f}, {1, 15.0f, 24.0f}, right_edge, 20.0f, 19.0f},
        EdgeCase{"Bottom", {2, 10.0f, 39.0f}, {2, 12.0f, 35.0f}, bottom_edge, 9.0f, 40.0f},
        // Nearly parallel to the edge: the line meets x = 0 at y = -232.5,
        // off the screen.
        EdgeCase{"SteepMeetsTheEdgeOffTheScreen",
                 {5, 1.9f, 5.0f},
                 {5, 2.1f, 30.0f},
                 left_edge,
                 0.0f,
                 -232.0f}),
    [](const ::testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.name); });

// The edge point goes to the caller in whole pixels; a listed value beyond
// what an int holds is limited, not wrapped.
TEST_F(Grip, ReEntryPointBeyondAnIntIsLimited) {
    // The touch first has to reach GSR_TO_ITR, because that is the state in which the action is a
    // move that hands the listed point to the caller.
    std::vector<Point> land{{0, 1.0f, 20.0f}};
    ASSERT_EQ(Frame(land), 0);
    std::vector<Point> in{{0, 5.0f, 24.0f}};
    ASSERT_EQ(Frame(in), 0);
    ASSERT_EQ(vrex_grip_gsr_Touch_State(&obj_, 0), GSR_TO_ITR);
    const struct {
        float x, y;
        int32_t wantX, wantY;
    } cases[] = {{3e12f, -3e12f, INT32_MAX, INT32_MIN}, {-232.9f, 7.5f, -232, 7}};
    for (const auto& c : cases) {
        // Overwriting the list after the frame shows that the action reads the point from the
        // list. 3e12 is far above INT32_MAX, and converting such a float straight to int is
        // undefined in C++, hence the limit. The second case checks ordinary truncation of -232.9
        // to -232.
        in[0].x = c.x;
        in[0].y = c.y;
        int32_t x = 0, y = 0;
        EXPECT_EQ(Action(in, 0, &x, &y), GRIP_GSR_MOVE);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
    }
}

TEST_F(Grip, BandBoundariesBelongToTheCentralArea) {
    // x = left (2 px of 20) and y = 1 - bottom (36 px of 40).
    std::vector<Point> list{{0, 2.0f, 20.0f}, {1, 10.0f, 36.0f}, {2, 18.0f, 4.0f}};
    // Touch 2 sits on two limits at once: 18 of 20 is the start of the right band and 4 of 40 the
    // end of the top band. A touch exactly on a limit counts as outside the band, otherwise these
    // landings would give IN_GSR.
    ASSERT_EQ(Frame(list), 0);
    for (int32_t id = 0; id < 3; ++id) EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, id), IN_ITR);
}

TEST_F(Grip, WithoutTheRequestNothingIsSuppressed) {
    int32_t x = 0, y = 0;
    const std::vector<std::vector<Point>> frames{
        {{0, 1.0f, 20.0f}}, {{0, 0.5f, 20.0f}}, {{0, 8.0f, 20.0f}}, {{0, 1.0f, 20.0f}}};
    // Without the request a landing in the band is recorded as IN_ITR, as if it had landed inside.
    // It therefore never becomes IN_GSR, the state that is killed, and staying at the edge only
    // gives ITR_TO_GSR.
    const GRIP_GSR_TouchState want[] = {IN_ITR, ITR_TO_GSR, IN_ITR, ITR_TO_GSR};
    for (size_t f = 0; f < frames.size(); ++f) {
        // Frame may rewrite its list, so a copy is passed and the original stays available for the
        // comparison below.
        std::vector<Point> list = frames[f];
        ASSERT_EQ(Frame(list, 0), 0);
        EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 0), want[f]) << "frame " << f;
        EXPECT_EQ(Action(list, 0, &x, &y), GRIP_GSR_REPORT);
        EXPECT_FLOAT_EQ(list[0].x, frames[f][0].x);
    }
    EXPECT_EQ(dak_hook_log_count("in grip zone", -1), 0u);
}

// Paths through the bands (B at x 1, L on the left edge x 0, T on the top
// edge y 0) and the central area (C at x 10), with the request set, and the
// grip state after each frame.
TEST_F(Grip, StatesFollowThePathThroughBandsAndCentre) {
    struct Case {
        const char* name;
        std::string path;
        std::vector<GRIP_GSR_TouchState> want;
    };
    // The first two rows differ in how long the touch stays inside. After one re-entry frame a
    // return to the band is IN_GSR and killed again; after a second frame inside it has settled,
    // and a return is ITR_TO_GSR, which is reported. Each row needs one expected state per letter
    // of its path.
    const Case cases[] = {
        {"re-entry then stays inside", "BCCB", {IN_GSR, GSR_TO_ITR, IN_ITR, ITR_TO_GSR}},
        {"back into the band at once", "BCBC", {IN_GSR, GSR_TO_ITR, IN_GSR, GSR_TO_ITR}},
        {"landed inside, rests in the band", "CBBC", {IN_ITR, ITR_TO_GSR, ITR_TO_GSR, IN_ITR}},
        {"landed inside, rests on the left edge", "CLL", {IN_ITR, ITR_TO_GSR, ITR_TO_GSR}},
        {"landed inside, rests on the top edge", "CTT", {IN_ITR, ITR_TO_GSR, ITR_TO_GSR}},
    };
    for (const Case& c : cases) {
        // All paths use touch id 0, so without the reset a path would start from the state the
        // previous one ended in.
        vrex_grip_gsr_Reset(&obj_);
        for (size_t f = 0; f < c.path.size(); ++f) {
            const char at = c.path[f];
            std::vector<Point> list{{0,
                                     at == 'B'   ? 1.0f
                                     : at == 'L' ? 0.0f
                                                 : 10.0f,
                                     at == 'T' ? 0.0f : 20.0f}};
            ASSERT_EQ(Frame(list), 0);
            const GRIP_GSR_TouchState st = vrex_grip_gsr_Touch_State(&obj_, 0);
            EXPECT_EQ(st, c.want[f]) << c.name << ", frame " << f;
            int32_t x = -1, y = -1;
            // ITR_TO_GSR falls under report along with IN_ITR: a touch that has settled inside is
            // not suppressed when it later rests in a band.
            const GRIP_GSR_Action want = st == IN_GSR       ? GRIP_GSR_KILL
                                         : st == GSR_TO_ITR ? GRIP_GSR_MOVE
                                                            : GRIP_GSR_REPORT;
            EXPECT_EQ(Action(list, 0, &x, &y), want) << c.name << ", frame " << f;
            if (st == GSR_TO_ITR) {
                // Straight in from x 1 along y 20: the path meets the left edge at y 20.
                EXPECT_EQ(x, 0) << c.name;
                EXPECT_EQ(y, 20) << c.name;
            }
        }
    }
}

// A lifted touch's entry is freed even when another touch stays.
TEST_F(Grip, ALiftedTouchLeavesItsEntry) {
    std::vector<Point> both{{0, 10.0f, 20.0f}, {1, 12.0f, 20.0f}};
    ASSERT_EQ(Frame(both), 0);
    // There is no separate lift event; a touch counts as lifted when its id is absent from the
    // next list.
    std::vector<Point> one{{1, 12.0f, 20.0f}};
    ASSERT_EQ(Frame(one), 0);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 0), NO_TOUCH);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 1), IN_ITR);
}

TEST_F(Grip, LandingInsideIsNeverSuppressed) {
    std::vector<Point> land{{0, 10.0f, 20.0f}};
    ASSERT_EQ(Frame(land), 0);
    // At x = 0.5 the touch is well inside the 2-pixel left band, yet it is reported, because where
    // it landed decides and not where it is now.
    std::vector<Point> out{{0, 0.5f, 20.0f}};
    ASSERT_EQ(Frame(out), 0);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 0), ITR_TO_GSR);
    int32_t x = 0, y = 0;
    EXPECT_EQ(Action(out, 0, &x, &y), GRIP_GSR_REPORT);
}

TEST_F(Grip, ZeroSizeScreenReturnsOneAndKeepsTheEntries) {
    std::vector<Point> land{{0, 1.0f, 20.0f}};
    ASSERT_EQ(Frame(land), 0);
    // This copy of the whole entry table is compared byte for byte after each failing frame.
    const GRIP_GSR_LiveTouches before = obj_.current_touches;

    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        // The first round makes the width zero through the Rx pixel count. The second restores
        // that count and makes the height zero through the Tx pitch and count, so each dimension
        // is tested alone.
        cfg_->lcd.numRxPixel = which == 0 ? 0 : 20;
        cfg_->lcd.pixelPitchTxUm = which == 1 ? 0.0f : 500.0f;
        if (which == 1) cfg_->lcd.numTxPixel = 0;
        std::vector<Point> list{{0, -5.0f, 1.0e9f}, {1, -5.0f, -7.0f}};
        EXPECT_EQ(Frame(list), 1);
        EXPECT_FLOAT_EQ(list[0].x, 0.0f);  // only the first element is clamped
        // The bound is read from the object because the Tx pixel count, 40 in the first round, is
        // 0 in the second.
        EXPECT_FLOAT_EQ(list[0].y, static_cast<float>(obj_.grip_region_size.lcd_max_Y));
        EXPECT_FLOAT_EQ(list[1].x, -5.0f);
        EXPECT_FLOAT_EQ(list[1].y, -7.0f);
        // The bands are fractions of the screen size, so a zero size has no valid quotient; they
        // are expected to be 0.
        EXPECT_EQ(obj_.grip_region_size.gsr_left_edge_size, 0.0f);
        EXPECT_EQ(obj_.grip_region_size.gsr_glove_left_edge_size, 0.0f);
        // Touch 0 keeps its old position and touch 1 gets no entry, although both were in the
        // list.
        EXPECT_EQ(memcmp(&before, &obj_.current_touches, sizeof(before)), 0);
    }
}

TEST_F(Grip, EntriesAreMatchedByTouchIdNotByIndex) {
    // Touch 5 lands inside and takes entry 0; touch 2 lands in the band, entry 1.
    std::vector<Point> land{{5, 10.0f, 20.0f}, {2, 1.0f, 20.0f}};
    ASSERT_EQ(Frame(land), 0);
    EXPECT_EQ(obj_.current_touches.touch[0].touch_id, 5);
    EXPECT_EQ(obj_.current_touches.touch[1].touch_id, 2);
    int32_t x = 0, y = 0;
    EXPECT_EQ(Action(land, 5, &x, &y), GRIP_GSR_REPORT);
    EXPECT_EQ(Action(land, 2, &x, &y), GRIP_GSR_KILL);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(Drops(1, 20), 1u);
    // Ids 0 and 1 are also the indices of the entries held by touches 5 and 2. A lookup by index
    // would find the band touch for id 1 and kill it.
    EXPECT_EQ(Action(land, 0, &x, &y), GRIP_GSR_REPORT);  // no such touch
    EXPECT_EQ(Action(land, 1, &x, &y), GRIP_GSR_REPORT);

    // The list now comes in the other order: the edge point goes to touch 2.
    std::vector<Point> in{{2, 5.0f, 20.0f}, {5, 11.0f, 21.0f}};
    ASSERT_EQ(Frame(in), 0);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 2), GSR_TO_ITR);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 5), IN_ITR);
    EXPECT_FLOAT_EQ(in[0].x, 0.0f);
    EXPECT_FLOAT_EQ(in[0].y, 20.0f);
    EXPECT_FLOAT_EQ(in[1].x, 11.0f);
    EXPECT_FLOAT_EQ(in[1].y, 21.0f);
    EXPECT_EQ(Action(in, 2, &x, &y), GRIP_GSR_MOVE);
    EXPECT_EQ(Action(in, 5, &x, &y), GRIP_GSR_REPORT);

    // Touch 5 lifts; a new touch 0 lands in the band and takes the freed entry 0.
    std::vector<Point> swap{{2, 6.0f, 20.0f}, {0, 0.5f, 30.0f}};
    ASSERT_EQ(Frame(swap), 0);
    // Entry 0 can be reused within this frame only because lifted touches are freed before new
    // ones are placed. Touch 2 keeps entry 1 although it now comes first in the list.
    EXPECT_EQ(obj_.current_touches.touch[0].touch_id, 0);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 0), IN_GSR);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 2), IN_ITR);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 5), NO_TOUCH);
}

// want is the state after landing at x = 2.2, which tells which of the two band widths was used.
struct GloveCase {
    const char* name;
    touch_mode_t mode;
    int16_t maxPeak;
    GRIP_GSR_TouchState want;
};

class GripGlove : public Grip, public ::testing::WithParamInterface<GloveCase> {};

TEST_P(GripGlove, GloveConditionsWidenTheSideBands) {
    // Glove side band: 2500 um over the 20000 um Tx extent = 0.125 (2.5 px).
    touch_runtime.touch_mode = GetParam().mode;
    touch_runtime.Max_Peak = GetParam().maxPeak;
    // 2.2 of 20 pixels is 0.11 of the width: beyond the normal band of 0.1 but within the glove
    // band of 0.125. y = 20 is far from the top and bottom bands, so the side band alone decides.
    std::vector<Point> list{{0, 2.2f, 20.0f}};
    ASSERT_EQ(Frame(list), 0);
    // The glove width is worked out in all four cases, even for a plain finger; the mode and peak
    // only choose which width applies.
    EXPECT_FLOAT_EQ(obj_.grip_region_size.gsr_glove_left_edge_size, 0.125f);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 0), GetParam().want);
}

// Glove mode widens the band even at a strong peak. Possible-glove mode does so only with a weak
// one: 99 is just under the fingerMinPk of 100, while 1000 keeps the normal width.
INSTANTIATE_TEST_SUITE_P(
    Modes, GripGlove,
    ::testing::Values(GloveCase{"Finger", FINGER_MODE_ONLY, 1000, IN_ITR},
                      GloveCase{"Glove", GLOVE_MODE, 1000, IN_GSR},
                      GloveCase{"PossibleGlove", POSSIBLE_GLOVE_MODE, 1000, IN_ITR},
                      GloveCase{"WeakPeak", POSSIBLE_GLOVE_MODE, 99, IN_GSR}),
    [](const ::testing::TestParamInfo<GloveCase>& i) { return std::string(i.param.name); });

TEST_F(Grip, MoreThanTenTouchesAreNotTrackedAndNoTouchIsLost) {
    std::vector<Point> list;
    // All twelve land at x = 1 in the left band, with y from 2 to 13, so any touch with an entry
    // must be IN_GSR.
    for (int32_t id = 0; id < 12; ++id) list.push_back({id, 1.0f, 2.0f + static_cast<float>(id)});
    ASSERT_EQ(Frame(list), 0);
    for (int32_t id = 0; id < 10; ++id) EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, id), IN_GSR);
    // The table holds ten entries, filled in list order, so the last two ids get none. The frame
    // still returns 0.
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 10), NO_TOUCH);
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 11), NO_TOUCH);

    // A frame without touches frees every entry.
    std::vector<Point> none;
    ASSERT_EQ(Frame(none), 0);
    for (const GRIP_GSR_LiveTouch& e : obj_.current_touches.touch) {
        // A free entry is marked with -1 because 0 is a valid touch id.
        EXPECT_EQ(e.touch_id, -1);
        EXPECT_EQ(e.touch_active, false_);
        EXPECT_FLOAT_EQ(e.position.x, -1.0f);
    }
}

TEST_F(Grip, OffScreenAndBadCoordinatesAreClamped) {
    std::vector<Point> list{{0, -3.0f, 50.0f}, {1, __builtin_nanf(""), 100.0f}};
    ASSERT_EQ(Frame(list), 0);
    EXPECT_FLOAT_EQ(list[0].x, 0.0f);
    EXPECT_FLOAT_EQ(list[0].y, 40.0f);
    // NaN compares false with everything, so a clamp has to handle it on purpose; here it becomes
    // 0. Unlike on a zero-size screen, the second element is clamped too.
    EXPECT_FLOAT_EQ(list[1].x, 0.0f);
    EXPECT_FLOAT_EQ(list[1].y, 40.0f);
    // The state follows from the clamped point: x = 0 lies in the left band, so the bad coordinate
    // counts as a landing there.
    EXPECT_EQ(vrex_grip_gsr_Touch_State(&obj_, 1), IN_GSR);
}

}  // namespace
