/*
 * Checks shape analysis by working backwards: a blob with known mass, centre, variances and angle
 * is turned into raw moments, written into one class of a multi-level structure, and the reported
 * axes, angle and area are compared with the values expected from it. A touch in the back-end
 * frame names that class through its c and lev. The per-ID filter state in info outlives each
 * frame, so tests that loop over cases reset or initialize it first; otherwise one case would
 * start from the last one's history.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "algo/vrex_mlev.h"
#include "algo/vrex_shape.h"
#include "backend_frame.h"
#include "osal/mm_memory.h"

namespace {

using refine_test::BackendFrame;
using refine_test::LiveBlocks;
using refine_test::Touch;

constexpr double kPi = 3.14159265358979;

// Moments of an ellipse-shaped blob of mass m centred at (cx, cy) with the
// variances l1 along angle theta (degrees) and l2 across it.
struct Blob {
    int m = 1000;
    double cx = 0, cy = 0;
    double l1 = 100, l2 = 100;
    double theta = 0;
};

class ShapeAnalysis : public ::testing::Test {
  protected:
    // The block count is taken before vrex_mlev_init, so TearDown can demand the same number once
    // the levels are destroyed.
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        before = LiveBlocks();
        ASSERT_EQ(vrex_mlev_init(8, 8, 4, 12, &ml), 0);
        cfg.enabled = true;
        cfg.areaFactor = 256;
        cfg.iirGroupDelay = 0;
        ASSERT_EQ(vrex_shapeAnalysis_init(&info, &cfg), 0);
    }
    void TearDown() override {
        vrex_mlev_destroy(&ml);
        EXPECT_EQ(LiveBlocks(), before);
    }
    // Second moments are stored about the origin, so the squared centre is added to the variance:
    // m = 4000, cx = 3.5 and variance 2 give M_20 = 4000 * (2 + 12.25) = 57000. Code that forgets
    // to subtract the centre again fails on off-centre blobs.
    void Put(const Blob& b, int c = 0, int lev = 0) {
        const double t = b.theta * kPi / 180.0;
        const double ct = std::cos(t), st = std::sin(t);
        const double a = b.l1 * ct * ct + b.l2 * st * st;
        const double d = b.l1 * st * st + b.l2 * ct * ct;
        const double xy = (b.l1 - b.l2) * st * ct;
        // Classes of all levels share one array, halfsize entries per level; c and lev must lie
        // inside it, as nothing is checked here.
        const int i = c + lev * ml.halfsize;
        ml.M_00[i] = b.m;
        ml.M_10[i] = static_cast<int>(std::lround(b.m * b.cx));
        ml.M_01[i] = static_cast<int>(std::lround(b.m * b.cy));
        ml.M_20[i] = static_cast<int>(std::lround(b.m * (a + b.cx * b.cx)));
        ml.M_02[i] = static_cast<int>(std::lround(b.m * (d + b.cy * b.cy)));
        ml.M_11[i] = static_cast<int>(std::lround(b.m * (xy + b.cx * b.cy)));
    }
    // The result refers to the frame's own buffer, and the next Run overwrites it. Read or copy
    // the fields before running again.
    const ShapeType& Run(const Blob& b, Touch t = {.id = 2, .x = 0, .y = 0},
                         vrex_charger_noise_level_type noise = VREX_CHARGER_NOISE_LEVEL_CLEAN,
                         bool swap = false, bool flipX = false, bool flipY = false) {
        Put(b, t.c, t.lev);
        frame.Set({t});
        EXPECT_EQ(vrex_shapeAnalysis_process(&info, frame.Map(), frame.Be(), &ml, noise, swap,
                                             flipX, flipY),
                  0);
        return frame.Shape(t.id);
    }

    mlev_t ml{};
    vrex_config_shape_analysis_type cfg{};
    vrex_shape_iir_filter_info_type info{};
    BackendFrame frame;
    uint32_t before = 0;
};

TEST_F(ShapeAnalysis, ACircularBlobGivesEqualAxesAndZeroDegrees) {
    const ShapeType& s = Run({.m = 4000, .cx = 3.5, .cy = 2.25, .l1 = 2.0, .l2 = 2.0});
    EXPECT_EQ(s.major, s.minor);
    EXPECT_EQ(s.major, 50u);  // 2.83 * sqrt(2 + 2) = 5.66, whole units in tenths
    // Equal variances leave no preferred direction, yet the angle is pinned to 0 and still counts
    // as an orientation.
    EXPECT_EQ(s.orientation, 0);
    EXPECT_EQ(s.hasOrientation, 1);
    // An areaFactor of 256 reports the mass unscaled.
    EXPECT_EQ(s.area, 4000);
    EXPECT_EQ(s.peakVal, BackendFrame::kPeak);
}

TEST_F(ShapeAnalysis, OrientationJumpFromEightyNineToMinusEightyNineIsReportedAsNinetyOne) {
    // The reported angle has the opposite sign to theta, cut to whole degrees: -89.5 gives 89. The
    // next blob alone would give -89; adding 180 yields 91, a step of 2 degrees instead of 178.
    // The two runs must therefore stay in this order with no reset between.
    EXPECT_EQ(Run({.l1 = 400, .l2 = 50, .theta = -89.5}).orientation, 89);
    EXPECT_EQ(Run({.l1 = 400, .l2 = 50, .theta = 89.5}).orientation, 91);
    EXPECT_EQ(info.lastOrientation[2], 91);
}

TEST_F(ShapeAnalysis, GroupDelayZeroFollowsTheFrameAndEightFreezesTheFirst) {
    struct Case {
        int g;
        unsigned wantMajor;
    };
    // Variance 8 gives 2.83 * sqrt(8 + 8) = 11.32, hence 110. With delay 8 the first frame's 50
    // stays however often the new blob is repeated.
    for (const Case& c : {Case{0, 110u}, Case{8, 50u}}) {
        cfg.iirGroupDelay = c.g;
        ASSERT_EQ(vrex_shapeAnalysis_reset(&info, &cfg), 0);
        EXPECT_EQ(Run({.l1 = 2.0, .l2 = 2.0}).major, 50u) << c.g;
        EXPECT_EQ(Run({.l1 = 8.0, .l2 = 8.0}).major, c.wantMajor) << c.g;
        EXPECT_EQ(Run({.l1 = 8.0, .l2 = 8.0}).major, c.wantMajor) << c.g;
    }
}

TEST_F(ShapeAnalysis, DefaultShapeUnderNoiseStylusOrWhenDisabledLeavesTheFilterAlone) {
    struct Case {
        const char* name;
        vrex_charger_noise_level_type noise;
        VREX_TOOLTYPE tool;
        bool enabled;
        bool shaped;
    };
    for (const Case& c :
         {Case{"clean", VREX_CHARGER_NOISE_LEVEL_CLEAN, VREX_TOOLTYPE_FINGER, true, true},
          Case{"low", VREX_CHARGER_NOISE_LEVEL_LOW, VREX_TOOLTYPE_FINGER, true, true},
          Case{"medium", VREX_CHARGER_NOISE_LEVEL_MEDIUM, VREX_TOOLTYPE_FINGER, true, false},
          Case{"high", VREX_CHARGER_NOISE_LEVEL_HIGH, VREX_TOOLTYPE_FINGER, true, false},
          Case{"ultra", VREX_CHARGER_NOISE_LEVEL_ULTRA, VREX_TOOLTYPE_FINGER, true, false},
          Case{"stylus", VREX_CHARGER_NOISE_LEVEL_CLEAN, VREX_TOOLTYPE_STYLUS, true, false},
          Case{"disabled", VREX_CHARGER_NOISE_LEVEL_CLEAN, VREX_TOOLTYPE_FINGER, false, false}}) {
        cfg.enabled = c.enabled;
        // A fresh init per case is needed: the "low" case leaves idInitialized[2] set, which would
        // fail the check in "medium".
        ASSERT_EQ(vrex_shapeAnalysis_init(&info, &cfg), 0);
        const ShapeType& s =
            Run({.l1 = 9.0, .l2 = 4.0}, {.id = 2, .x = 0, .y = 0, .tool = c.tool}, c.noise);
        if (c.shaped) {
            EXPECT_EQ(s.hasOrientation, 1) << c.name;
            EXPECT_TRUE(info.idInitialized[2]) << c.name;
        } else {
            EXPECT_EQ(s.area, 255) << c.name;
            EXPECT_EQ(s.hasOrientation, 0) << c.name;
            EXPECT_EQ(s.major, 0u) << c.name;
            EXPECT_EQ(s.peakVal, 0) << c.name;
            EXPECT_FALSE(info.idInitialized[2]) << c.name;
            EXPECT_EQ(info.M00Prev[2], 0) << c.name;
        }
    }
}

TEST_F(ShapeAnalysis, AxesSwapAndFlipsSetTheOffsetAndSign) {
    struct Case {
        bool swap, flipX, flipY;
        int want;
    };
    // Swapping adds 90 degrees, -30 + 90 = 60, and each flip negates the result, so both flips
    // together cancel out.
    for (const Case& c :
         {Case{false, false, false, -30}, Case{false, true, false, 30},
          Case{true, false, false, 60}, Case{true, false, true, -60}, Case{true, true, true, 60}}) {
        ASSERT_EQ(vrex_shapeAnalysis_reset(&info, &cfg), 0);
        const ShapeType& s = Run({.l1 = 400, .l2 = 50, .theta = 30.5}, {.id = 2, .x = 0, .y = 0},
                                 VREX_CHARGER_NOISE_LEVEL_CLEAN, c.swap, c.flipX, c.flipY);
        EXPECT_EQ(s.orientation, c.want) << c.swap << c.flipX << c.flipY;
    }
}

TEST_F(ShapeAnalysis, PendingStatesAndBadBlobsGiveTheDefaultAndRestartTheFilter) {
    struct Case {
        const char* name;
        Touch t;
        int mass;
    };
    for (const Case& c :
         {Case{"pending", {.id = 2, .x = 0, .y = 0, .state = TOUCH_STATE_D}, 1000},
          Case{"lifting", {.id = 2, .x = 0, .y = 0, .state = TOUCH_STATE_C}, 1000},
          Case{"empty blob", {.id = 2, .x = 0, .y = 0}, 0},
          Case{"class out of range", {.id = 2, .x = 0, .y = 0, .c = 0, .lev = 99}, 1000}}) {
        ASSERT_EQ(vrex_shapeAnalysis_reset(&info, &cfg), 0);
        // A good frame first sets idInitialized, so finding it false later proves that the bad
        // frame cleared it.
        Run({.l1 = 9.0, .l2 = 4.0});
        ASSERT_TRUE(info.idInitialized[2]);
        Touch t = c.t;
        const int lev = t.lev;
        // Only the moments are written at a valid level; writing at level 99 would run past the
        // arrays. The frame below still receives the original touch with its level of 99.
        t.lev = lev < ml.nLevs ? lev : 0;
        Put({.m = c.mass, .l1 = 9.0, .l2 = 4.0}, t.c, t.lev);
        frame.Set({c.t});
        vrex_shapeAnalysis_process(&info, frame.Map(), frame.Be(), &ml,
                                   VREX_CHARGER_NOISE_LEVEL_CLEAN, false, false, false);
        EXPECT_EQ(frame.Shape(2).area, 255) << c.name;
        EXPECT_EQ(frame.Shape(2).hasOrientation, 0) << c.name;
        EXPECT_FALSE(info.idInitialized[2]) << c.name;
    }
}

}  // namespace
