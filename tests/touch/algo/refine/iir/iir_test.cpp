#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "algo/vrex_iir.h"
#include "backend_frame.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"

namespace {

using refine_test::BackendFrame;
using refine_test::LiveBlocks;
using refine_test::Touch;

constexpr unsigned short kRate120 = 120;
constexpr unsigned short kRate60 = 60;

class OutputIir : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        before = LiveBlocks();
        ASSERT_EQ(vrex_iir_filter3_create(&iir, &screen), 0);
        cfg.enabled = true;
        cfg.groupDelayMultiplierQ4_short = 16;
        cfg.groupDelayMultiplierQ4_medium = 32;
        cfg.groupDelayMultiplierQ4_long = 48;
        cfg.initialLatencyValue = 3;
        ASSERT_EQ(vrex_iir_filter3_reset(&iir, &cfg), 0);
        iir.lag = 2;
    }
    void TearDown() override {
        vrex_iir_filter3_destroy(&iir);
        rovo_hook_fail_disarm_all();
        EXPECT_EQ(LiveBlocks(), before);
    }
    // Runs one frame with the touch and returns its filtered x.
    int Step(const Touch& t, unsigned short rate = kRate120) {
        frame.Set({t});
        EXPECT_EQ(vrex_iir_filter3_process(&iir, frame.Map(), VREX_CHARGER_NOISE_LEVEL_CLEAN, 0.0f,
                                           frame.Be(), rate),
                  0);
        return frame.X(t.id);
    }
    static int Blend(int last, int in, float alpha) {
        return static_cast<int>(static_cast<float>(last) + alpha * static_cast<float>(in - last) +
                                0.5f);
    }

    VREX_SCREEN screen{};
    vrex_iir_filter3 iir{};
    vrex_config_output_linearity_iir_type cfg{};
    BackendFrame frame;
    uint32_t before = 0;
};

TEST_F(OutputIir, FirstSampleOfATouchIsReportedUnchanged) {
    frame.Set({{.id = 3, .x = 517, .y = 1203}});
    ASSERT_EQ(vrex_iir_filter3_process(&iir, frame.Map(), VREX_CHARGER_NOISE_LEVEL_CLEAN, 0.0f,
                                       frame.Be(), kRate120),
              0);
    EXPECT_EQ(frame.X(3), 517);
    EXPECT_EQ(frame.Y(3), 1203);
    EXPECT_EQ(iir.iir_output[3].firstTimeFlag, 0);
}

TEST_F(OutputIir, CoordinatesAreCutToSixteenBitsBeforeFiltering) {
    frame.Set({{.id = 0, .x = 70000, .y = -40000}});
    vrex_iir_filter3_process(&iir, frame.Map(), VREX_CHARGER_NOISE_LEVEL_CLEAN, 0.0f, frame.Be(),
                             kRate120);
    EXPECT_EQ(frame.X(0), 70000 - 65536);
    EXPECT_EQ(frame.Y(0), -40000 + 65536);
}

TEST_F(OutputIir, ATouchAtRestMovesOneThirtySecondOfTheRemainingDistance) {
    // Window of 4 at 60 Hz: from the fifth sample on, the window sees no movement.
    iir.lag = 200;
    Step({.id = 1, .x = 0, .y = 0}, kRate60);
    std::vector<int> out;
    for (int k = 1; k < 12; ++k) out.push_back(Step({.id = 1, .x = 320, .y = 0}, kRate60));
    for (size_t k = 3; k < out.size(); ++k) {
        EXPECT_EQ(out[k], Blend(out[k - 1], 320, 1.0f / 32.0f)) << k;
        EXPECT_GT(out[k], out[k - 1]);
    }
}

TEST_F(OutputIir, WithoutLagTheOutputFollowsTheInput) {
    iir.lag = 0;
    const int xs[] = {100, 104, 130, 90, 90, 250, 251};
    for (int x : xs) EXPECT_EQ(Step({.id = 2, .x = x, .y = 2 * x}), x);
    EXPECT_EQ(frame.Y(2), 502);
}

TEST_F(OutputIir, TenPixelsPerFrameAtTheEighthSampleGivesAlphaOfSixPointFourFourEight) {
    int last = 0;
    for (int k = 0; k < 7; ++k) last = Step({.id = 4, .x = 10 * k, .y = 0});
    const float alpha = 70.0f / (7.0f * 2.0f * 2.7182817f + 70.0f);
    EXPECT_NEAR(alpha, 0.648f, 0.0005f);
    EXPECT_EQ(Step({.id = 4, .x = 70, .y = 0}), Blend(last, 70, alpha));
}

// A jump of 100 by 60 pixels speeds the filter up for as long as it lies inside the
// speed window: eight samples at 120 Hz and above, four below. Until the
// window has filled, the speed is taken from the touch's first sample.
TEST_F(OutputIir, SpeedWindowFollowsTheReportRate) {
    struct Case {
        unsigned short rate;
        int jumpAt;  // sample of the jump
        int window;
    };
    constexpr float kE = 2.7182817f;
    const float kDist = std::sqrt(100.0f * 100.0f + 60.0f * 60.0f);
    for (const Case& c : {Case{kRate60, 12, 4}, Case{119, 12, 4}, Case{kRate120, 12, 8},
                          Case{240, 13, 8}, Case{kRate60, 1, 4}, Case{kRate120, 1, 8}}) {
        ASSERT_EQ(vrex_iir_filter3_reset(&iir, &cfg), 0);
        iir.lag = 2;
        int last = 0;
        int lastY = 20;
        for (int n = 0; n < c.jumpAt + 12; ++n) {
            const int x = n < c.jumpAt ? 0 : 100;
            const int y = n < c.jumpAt ? 20 : 80;
            // Samples since the jump, and those the window spans.
            const int since = n - c.jumpAt;
            const int span = n < c.window ? n : c.window - 1;
            float alpha = 1.0f / 32.0f;
            if (n > 0 && since >= 0 && since < span)
                alpha = kDist / (static_cast<float>(span * 2) * kE + kDist);
            const int want = n == 0 ? x : Blend(last, x, alpha);
            ASSERT_EQ(Step({.id = 3, .x = x, .y = y}, c.rate), want)
                << c.rate << " Hz, jump at " << c.jumpAt << ", sample " << n;
            EXPECT_EQ(frame.Y(3), n == 0 ? y : Blend(lastY, y, alpha)) << "sample " << n;
            last = want;
            lastY = frame.Y(3);
        }
    }
}

TEST_F(OutputIir, DroppedKeepsTheFilterWhileKilledOrVanishedRestarts) {
    struct Case {
        const char* name;
        bool present;
        BEFilt_DropKilled_status status;
        vrex_debounce_state_type state;
        bool restarts;
    };
    for (const Case& c : {Case{"dropped", true, ISDROPPED_STATUS_DROPPED, TOUCH_STATE_A, false},
                          Case{"killed", true, ISDROPPED_STATUS_KILLED, TOUCH_STATE_A, true},
                          Case{"vanished", false, ISDROPPED_STATUS_NONE, TOUCH_STATE_A, true},
                          Case{"lifting", true, ISDROPPED_STATUS_NONE, TOUCH_STATE_C, true}}) {
        ASSERT_EQ(vrex_iir_filter3_reset(&iir, &cfg), 0);
        Step({.id = 5, .x = 0, .y = 0});
        Step({.id = 5, .x = 0, .y = 0});
        if (c.present) {
            Step({.id = 5, .x = 900, .y = 0, .state = c.state, .status = c.status});
            if (c.status == ISDROPPED_STATUS_DROPPED) {
                EXPECT_EQ(frame.X(5), 900) << c.name;
            }
        } else {
            Step({.id = 6, .x = 10, .y = 10});
        }
        // A restarted filter reports the next point as it is; a kept one smooths it.
        const int x = Step({.id = 5, .x = 1000, .y = 0});
        if (c.restarts) {
            EXPECT_EQ(x, 1000) << c.name;
        } else {
            EXPECT_LT(x, 1000) << c.name;
        }
        if (c.status == ISDROPPED_STATUS_KILLED || !c.present) {
            EXPECT_EQ(iir.groupDelayThreshMultiplierQ4[5], 0u) << c.name;
        }
    }
}

TEST_F(OutputIir, DisabledFilterLeavesSamplesAlone) {
    cfg.enabled = false;
    ASSERT_EQ(vrex_iir_filter3_reset(&iir, &cfg), 0);
    Step({.id = 0, .x = 0, .y = 0});
    EXPECT_EQ(Step({.id = 0, .x = 500, .y = 0}), 500);
    EXPECT_EQ(vrex_iir_filter3_reset_id(&iir, 0), 0);
}

TEST_F(OutputIir, ResetBuildsTheNoiseBucketsAndAZeroRatioGivesLevelZero) {
    const float bounds[] = {0.2f, 0.15f, 0.11f, 0.07f, 0.02f, 0, 0, 0, 0, 0};
    const int levels[] = {11, 7, 5, 3, 1, 0, 0, 0, 0, 0};
    for (int b = 0; b < VREX_IIR_NSR_BUCKETS; ++b) {
        EXPECT_FLOAT_EQ(iir.nsrBucketNSRValue[b], bounds[b]);
        EXPECT_EQ(iir.nsrBucketIIRLevel[b], levels[b]);
    }
    EXPECT_EQ(nsrValueBucketing(&iir), 0);
    for (int k = 0; k < 40; ++k) nsrEwmaFiltering(&iir, 0.3f);
    EXPECT_EQ(nsrValueBucketing(&iir), 11);
}

TEST_F(OutputIir, VelocityEstimateIsTheSquaredStepPerClock) {
    struct Case {
        uint32_t t1;
        bool has;
        uint32_t sq;
    };
    for (const Case& c :
         {Case{1, true, 25}, Case{2, true, 12}, Case{3, false, 0}, Case{0, true, 25}}) {
        ASSERT_EQ(vrex_iir_filter3_reset(&iir, &cfg), 0);
        iir.lastMaxEstTouchVelSquare = 0;
        frame.Set({{.id = 7, .x = 10, .y = 10}}, 0);
        ASSERT_EQ(
            vrex_iir_filter3_touch_velocity_estimate_process(&iir, frame.Map(), frame.Be(), 0), 0);
        EXPECT_EQ(iir.touchVelEstimator[7].hasVelEstimation, 0);
        frame.Set({{.id = 7, .x = 13, .y = 14}}, c.t1);
        vrex_iir_filter3_touch_velocity_estimate_process(&iir, frame.Map(), frame.Be(), 99);
        EXPECT_EQ(iir.touchVelEstimator[7].hasVelEstimation, c.has ? 1 : 0) << c.t1;
        if (c.has) {
            EXPECT_EQ(iir.touchVelEstimator[7].lastEstVelSquare, c.sq) << c.t1;
            EXPECT_EQ(iir.lastMaxEstTouchVelSquare, c.sq);
            EXPECT_EQ(iir.lastMaxEstTouchVelTime, 99u);
        }
    }
    EXPECT_EQ(vrex_iir_filter3_reset_id(nullptr, 0), -1);
}

// Each frame's largest estimate over all touches and samples is kept, with
// the clock of the frame; a frame without any estimate leaves it alone.
TEST_F(OutputIir, VelocityMaximumSpansTouchesAndSamplesOfTheFrame) {
    auto run = [&](uint32_t clock) {
        ASSERT_EQ(
            vrex_iir_filter3_touch_velocity_estimate_process(&iir, frame.Map(), frame.Be(), clock),
            0);
    };
    // A point on the screen's edge (x = 0) is a point to measure from.
    frame.Set({{.id = 0, .x = 0, .y = 0}, {.id = 5, .x = 50, .y = 50}}, 10);
    run(1);
    EXPECT_EQ(iir.hasTouchVelEstimation, 0);
    // The larger step comes first, so a later smaller one must not replace it.
    frame.Set({{.id = 0, .x = 6, .y = 8}, {.id = 5, .x = 53, .y = 54}}, 11);
    run(2);
    EXPECT_EQ(iir.touchVelEstimator[0].lastEstVelSquare, 100u);
    EXPECT_EQ(iir.touchVelEstimator[5].lastEstVelSquare, 25u);
    EXPECT_EQ(iir.hasTouchVelEstimation, 1);
    EXPECT_EQ(iir.lastMaxEstTouchVelSquare, 100u);
    EXPECT_EQ(iir.lastMaxEstTouchVelTime, 2u);
    // Two samples of one touch in a frame: each is measured from the one before.
    frame.Set({{.id = 5, .x = 53, .y = 54}}, 12);
    VREX_BEFilters* be = frame.Be();
    be->ppXY[5][1].xy = {56, 58};
    be->ppT[5][1] = 13;
    be->nTouches[5] = 2;
    run(3);
    EXPECT_EQ(iir.touchVelEstimator[5].lastTouchX, 56);
    EXPECT_EQ(iir.touchVelEstimator[5].lastTouchTime, 13u);
    EXPECT_EQ(iir.lastMaxEstTouchVelSquare, 25u);
    EXPECT_EQ(iir.lastMaxEstTouchVelTime, 3u);
    // Too long a gap: no estimate this frame, the last maximum stays.
    frame.Set({{.id = 5, .x = 90, .y = 90}}, 30);
    run(4);
    EXPECT_EQ(iir.touchVelEstimator[5].hasVelEstimation, 0);
    EXPECT_EQ(iir.lastMaxEstTouchVelSquare, 25u);
    EXPECT_EQ(iir.lastMaxEstTouchVelTime, 3u);
    EXPECT_EQ(iir.hasTouchVelEstimation, 1);
}

// A lifted touch, or an id without a slot in the map, does not feed its
// estimator; lifting the tool restarts the estimator only while enabled.
TEST_F(OutputIir, VelocityEstimatorSkipsLiftedAndAbsentTouches) {
    struct Case {
        const char* name;
        bool lifted;   // second frame in TOUCH_STATE_C
        bool noSlot;   // second frame has samples but no slot
        bool resetId;  // vrex_iir_filter3_reset_id between the frames
        bool enabled;  // the filter's enabled flag at the reset
        int lastX;     // estimator's point after the second frame
        char has;      // estimate after the second frame
    };
    const Case cases[] = {
        {"confirmed", false, false, false, true, 13, 1},
        {"lifted", true, false, false, true, 10, 0},
        {"no slot", false, true, false, true, 10, 0},
        {"tool lifted", false, false, true, true, 13, 0},
        {"tool lifted while disabled", false, false, true, false, 13, 1},
    };
    const vrex_debounce_state_type kLifted = TOUCH_STATE_C, kConfirmed = TOUCH_STATE_A;
    for (const Case& c : cases) {
        ASSERT_EQ(vrex_iir_filter3_reset(&iir, &cfg), 0);
        frame.Set({{.id = 7, .x = 10, .y = 10}}, 0);
        vrex_iir_filter3_touch_velocity_estimate_process(&iir, frame.Map(), frame.Be(), 0);
        iir.enabled = c.enabled;
        if (c.resetId) {
            EXPECT_EQ(vrex_iir_filter3_reset_id(&iir, 7), 0) << c.name;
        }
        frame.Set({{.id = 7, .x = 13, .y = 14, .state = c.lifted ? kLifted : kConfirmed}}, 1);
        if (c.noSlot) frame.Map()->idMap[7] = -1;
        vrex_iir_filter3_touch_velocity_estimate_process(&iir, frame.Map(), frame.Be(), 1);
        EXPECT_EQ(iir.touchVelEstimator[7].lastTouchX, c.lastX) << c.name;
        EXPECT_EQ(iir.touchVelEstimator[7].hasVelEstimation, c.has) << c.name;
        EXPECT_EQ(iir.hasTouchVelEstimation, c.has) << c.name;
    }
}

TEST_F(OutputIir, FixedLatencyFilterStartsFromItsInputAndConverges) {
    ComplexInt last{};
    EXPECT_EQ(IIR_Filtering(ComplexShort{40, -8}, &last, 0).x, 40);
    EXPECT_EQ(last.x, 640);
    ComplexShort out{};
    for (int k = 0; k < 200; ++k) out = IIR_Filtering(ComplexShort{100, -8}, &last, 7);
    EXPECT_EQ(out.x, 100);
    EXPECT_EQ(out.y, -8);
}

// One step of the fixed-latency filter from a Q4 state: the levels of the
// bucket table take their shift forms (rounding toward minus infinity, and
// 1365/2^k a little below 1/6, 1/12 and 1/24); other levels divide.
TEST_F(OutputIir, FixedLatencyLevelsOfTheBucketTableUseTheirShiftForms) {
    struct Case {
        int level;
        int32_t last;
        int16_t in;
        int32_t want;
    } cases[] = {
        {1, 0, -1, -8},   {3, -5, -3, -16},   {7, -1, -1, -3},     {15, 0, -2, -2},
        {31, -7, -1, -7}, {5, 0, 2250, 5999}, {11, 0, 4500, 5999}, {23, 0, 9000, 5999},
        {5, -3, -7, -21}, {2, 0, -1, -5},     {4, 0, -1, -2},
    };
    for (const Case& c : cases) {
        ComplexInt last{c.last, c.last};
        IIR_Filtering(ComplexShort{c.in, c.in}, &last, c.level);
        EXPECT_EQ(last.x, c.want) << "level " << c.level;
        EXPECT_EQ(last.y, c.want) << "level " << c.level;
    }
}

class OutputIirCreation : public ::testing::TestWithParam<int> {};

TEST_P(OutputIirCreation, AFailedTableAllocationUnwinds) {
    ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
    const uint32_t before = LiveBlocks();
    VREX_SCREEN screen{};
    vrex_iir_filter3 iir{};
    rovo_hook_fail(ROVO_FAIL_HEAP, GetParam());
    EXPECT_EQ(vrex_iir_filter3_create(&iir, &screen), -1);
    rovo_hook_fail_disarm_all();
    EXPECT_EQ(LiveBlocks(), before);
    EXPECT_EQ(iir.nsrBucketNSRValue, nullptr);
    EXPECT_EQ(iir.nsrBucketIIRLevel, nullptr);
    vrex_config_output_linearity_iir_type cfg{};
    EXPECT_EQ(vrex_iir_filter3_reset(&iir, &cfg), -1);
    vrex_iir_filter3_destroy(&iir);
}

INSTANTIATE_TEST_SUITE_P(EachTable, OutputIirCreation, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return "Table" + std::to_string(i.param);
                         });

}  // namespace
