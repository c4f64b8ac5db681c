// Frame period from the report rate, the displacement ring, the boolean
// hysteresis and the upsampling store.
#include <gtest/gtest.h>

#include <vector>

#include "algo/vrex_velocity.h"
#include "rovo/rovo_hooks.h"
#include "tracking_harness.h"

using tracking_test::LiveBlocks;
using tracking_test::LogCount;

namespace {

// The expected period is in sixteenths of a millisecond, as in the harness.
struct RateCase {
    unsigned fps;
    uint32_t periodQ;
};

class ReportRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(ReportRate, PeriodReachesTheDebounce) {
    vrex_report_rate_type rr{};
    TOUCH_DEBOUNCE_TYPE deb{};
    ASSERT_EQ(report_rate_init(&rr), 0);
    rr.fps = 7;  // a rate seen before, so that 0 Hz is a change too
    // The high frame count keeps the small-count multiplier out of this test.
    ASSERT_EQ(report_rate_process(&rr, &deb, 1000, GetParam().fps), 0);
    EXPECT_EQ(rr.msec_per_frame_Q, GetParam().periodQ);
    EXPECT_EQ(deb.msec_per_frame_Q, GetParam().periodQ);
    EXPECT_EQ(deb.rr_set_magic, VREX_RR_SET_MAGIC);
    EXPECT_EQ(rr.reset_status, VREX_REPORT_RATE_SEEN);
}

// The periods are not all cut the same way: 16000 / 90 = 177.8 is expected as 177, but 16000 / 60
// = 266.7 as 267. A rate of 0 gets the 120 Hz period.
INSTANTIATE_TEST_SUITE_P(Rates, ReportRate,
                         ::testing::Values(RateCase{120, 133}, RateCase{90, 177}, RateCase{0, 133},
                                           RateCase{45, 355}, RateCase{60, 267}, RateCase{50, 320},
                                           RateCase{30, 533}),
                         [](const ::testing::TestParamInfo<RateCase>& i) {
                             // The test name may hold letters, digits and underscores, and must be
                             // unique, so each rate can appear once in the list.
                             return "Fps" + std::to_string(i.param.fps);
                         });

TEST(ReportRate, FirstFrameAfterResetMultipliesByASmallFrameCount) {
    struct Case {
        uint32_t frameCount;
        uint32_t period;
    };
    // A frame count of 0 would give a period of 0 and stop every timer.
    for (const Case& c : {Case{3, 3 * 133}, Case{5, 5 * 133}, Case{6, 133}, Case{0, 133}}) {
        vrex_report_rate_type rr{};
        TOUCH_DEBOUNCE_TYPE deb{};
        report_rate_reset(&rr);
        report_rate_process(&rr, &deb, c.frameCount, 120);
        EXPECT_EQ(deb.msec_per_frame_Q, c.period) << c.frameCount;
        // The next frame is back at 133 even where its count is still small, as with 4 after 3:
        // the multiplier applies once per reset.
        report_rate_process(&rr, &deb, c.frameCount + 1, 120);
        EXPECT_EQ(deb.msec_per_frame_Q, 133u) << c.frameCount;
    }
}

class Velocity : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        // The baseline is read after the heap is initialised, so blocks that live outside the test
        // do not count against it.
        before = LiveBlocks();
    }
    void TearDown() override {
        // Runs before the block count is compared, and also for a v that the test has already
        // destroyed, so destroying must tolerate a second call.
        velocity_estimate_destroy(&v);
        rovo_hook_fail_disarm_all();
        EXPECT_EQ(LiveBlocks(), before);
    }
    // Plays one frame: an estimate followed by its commit. The returned pointer leads into the
    // ring, so its values last only until that slot is written again.
    int32_t* At(int x, int y, vrex_debounce_state_type s = TOUCH_STATE_A, bool* fast = nullptr,
                int thr = 0) {
        pos[0] = x;
        pos[1] = y;
        int32_t* d = velocity_estimate(pos, &v, 0, fast, thr, s);
        velocity_est_commit(&v);
        return d;
    }
    velocity_estimate_type v{};
    int32_t pos[2] = {};
    uint32_t before = 0;
};

TEST_F(Velocity, DepthMustBeAPowerOfTwoUpToSixteen) {
    // 6 is no power of two, 32 is too deep, and 0, 1 and -4 are too small.
    for (int depth : {6, 32, 0, 1, -4}) {
        // Cleared for each depth, so the count of 1 below belongs to this message alone.
        dak_hook_log_clear();
        EXPECT_EQ(velocity_estimate_init(&v, depth), -1) << depth;
        EXPECT_EQ(
            LogCount("velocity depth must be 2, 4, 8, or 16 ... not " + std::to_string(depth)), 1u);
        EXPECT_EQ(LiveBlocks(), before);
    }
    for (int depth : {2, 4, 8, 16}) {
        ASSERT_EQ(velocity_estimate_init(&v, depth), 0) << depth;
        EXPECT_EQ(LiveBlocks(), before + 1);
        // With a power of two the mask wraps an index by a plain AND: depth 8 gives mask 7, and 8
        // & 7 is 0.
        EXPECT_EQ(v.mask, depth - 1);
        velocity_estimate_destroy(&v);
        EXPECT_EQ(v.tap, nullptr);
    }
}

TEST_F(Velocity, RingWrapsAndTheLastEntryIsReadBack) {
    ASSERT_EQ(velocity_estimate_init(&v, 4), 0);
    At(100, 100);  // restart: zero displacement
    EXPECT_EQ(v.histIdx, 0);
    // Five moves through four slots: the restart used slot 0, the fourth move returns to it and
    // the fifth reaches slot 1 again.
    const std::vector<int> wantIdx = {1, 2, 3, 0, 1};
    for (size_t k = 0; k < wantIdx.size(); ++k) {
        const int x = 100 + 16 * static_cast<int>(k + 1);
        const int32_t* d = At(x, 100 - static_cast<int>(k + 1));
        EXPECT_EQ(d[0], 16);
        EXPECT_EQ(d[1], -1);
        EXPECT_EQ(v.histIdx, wantIdx[k]);
        EXPECT_EQ(velocity_ptr_t_minus_N(&v, 0), d);
    }
    EXPECT_EQ(v.absMax[0], 16);
    // The maximum is kept per axis as a magnitude, so steps of -1 give 1.
    EXPECT_EQ(v.absMax[1], 1);
}

TEST_F(Velocity, MaximumIsRecomputedWhenItsEntryIsOverwritten) {
    // At depth 2 the third displacement lands on the slot of the first, which forces the maximum
    // to be searched anew.
    ASSERT_EQ(velocity_estimate_init(&v, 2), 0);
    At(0, 0);
    At(50, 0);  // ring: 50
    EXPECT_EQ(v.absMax[0], 50);
    At(60, 0);  // ring: 50, 10
    At(65, 0);  // 50 overwritten by 5: the maximum is now 10
    EXPECT_EQ(v.absMax[0], 10);
}

TEST_F(Velocity, WildJumpIsClampedNotWrapped) {
    ASSERT_EQ(velocity_estimate_init(&v, 4), 0);
    At(-2000000000, 2000000000);
    // The true difference is 4000000000, beyond int32_t. The lower clamp is -INT32_MAX rather than
    // INT32_MIN, so its magnitude still fits the type.
    const int32_t* d = At(2000000000, -2000000000);
    EXPECT_EQ(d[0], INT32_MAX);
    EXPECT_EQ(d[1], -INT32_MAX);
    EXPECT_EQ(v.absMax[0], INT32_MAX);
    EXPECT_EQ(v.absMax[1], INT32_MAX);
}

TEST_F(Velocity, LiftedTouchRepeatsItsLastDisplacement) {
    ASSERT_EQ(velocity_estimate_init(&v, 4), 0);
    At(0, 0);
    At(30, 20);
    for (vrex_debounce_state_type s : {TOUCH_STATE_B, TOUCH_STATE_C}) {
        // The position does not change, so a plain difference would give (0, 0) here.
        const int32_t* d = At(30, 20, s);
        EXPECT_EQ(d[0], 30);
        EXPECT_EQ(d[1], 20);
    }
}

TEST_F(Velocity, FastMovingFlagNotRaisedOnTheFirstEstimateAfterARestart) {
    ASSERT_EQ(velocity_estimate_init(&v, 4), 0);
    bool fast = false;
    At(16 * 16 * 40, 16 * 16 * 40, TOUCH_STATE_A, &fast, 1);  // restart
    EXPECT_FALSE(fast);
    // Makes the next call a restart; otherwise the jump from 40 to 80 would count as a real
    // displacement.
    velocity_estimate_reset(&v);
    At(16 * 16 * 80, 16 * 16 * 80, TOUCH_STATE_A, &fast, 1);  // restart again
    EXPECT_FALSE(fast);
    // The step is 512 units, which is 2 in units of 16 * 16. Its square of 4 passes the threshold
    // of 1, but the flag follows one estimate later.
    At(16 * 16 * 82, 16 * 16 * 80, TOUCH_STATE_A, &fast, 1);  // raw still 0: not yet
    EXPECT_FALSE(fast);
    At(16 * 16 * 84, 16 * 16 * 80, TOUCH_STATE_A, &fast, 1);  // (2, 0): 4 > 1
    EXPECT_TRUE(fast);
}

TEST(Hysteresis, FlipsOnTheInputAfterTheCount) {
    struct Case {
        // The first count delays the change from 1 to 0, the second the change from 0 to 1.
        int tf, ft;
        std::vector<int> in;
        std::vector<int> out;
    };
    // With a count of 2 the output flips on the third equal input. In the first row the 0 in the
    // middle restarts the count, so the flip waits until the last input. Counts of 0 pass the
    // input straight through.
    const std::vector<Case> cases = {
        {2, 2, {1, 1, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 1}},
        {2, 2, {1, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 0}},
        {50, 2, {1, 1, 1, 0, 0}, {0, 0, 1, 1, 1}},
        {0, 0, {1, 0, 1}, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        vrex_hysteresis_type h{};
        ASSERT_EQ(vrex_hysteresis_create(c.tf, c.ft, &h), 0);
        ASSERT_EQ(vrex_hysteresis_reset(&h, 0), 0);
        for (size_t k = 0; k < c.in.size(); ++k) {
            EXPECT_EQ(vrex_hysteresis(static_cast<unsigned char>(c.in[k]), &h), c.out[k])
                << "input " << k << " of (" << c.tf << ", " << c.ft << ")";
        }
    }
}

TEST(Hysteresis, RunAdvancesOnlyAPendingCount) {
    vrex_hysteresis_type h{};
    vrex_hysteresis_create(2, 2, &h);
    vrex_hysteresis_reset(&h, 0);
    // The input agrees with the state, so there is no pending count to advance.
    vrex_hysteresis_run(&h);
    EXPECT_EQ(h.changecount, 0);
    vrex_hysteresis(1, &h);
    // Stands in for one more input of 1: the count goes from 1 to 2, and the next real input flips
    // the state.
    vrex_hysteresis_run(&h);
    EXPECT_EQ(h.changecount, 2);
    EXPECT_EQ(vrex_hysteresis(1, &h), 1);
}

TEST(Upsampling, StoreIsKeptAndProcessingChangesNothing) {
    UpsamplingStructType u{};
    vrex_upsampling_create(&u);
    const vrex_config_upsampling_type cfg{3};
    ASSERT_EQ(vrex_upsampling_reset(&u, &cfg), 0);
    EXPECT_EQ(u.upsampleFactor, 3);
    // Set to a nonzero value so that the reset of this ID is visible.
    u.info[5].n = 2;
    vrex_upsampling_reset_id(&u, 5);
    vrex_upsampling_reset_id(&u, 20);  // out of range: ignored
    EXPECT_EQ(u.info[5].n, 0u);
    EXPECT_EQ(u.info[19].windowSize, 4u);
    EXPECT_EQ(u.info[19].factorUpsample, 3);
    // The first argument may be null here; a missing info record is what turns the result into an
    // error.
    EXPECT_EQ(vrex_upsampling_process(nullptr, 5, &u.info[5]), UPS_SUCCESS_NOTHING_WAS_DONE);
    EXPECT_EQ(vrex_upsampling_process(nullptr, 5, nullptr), UPS_ERROR);
    vrex_upsampling_destroy(&u);
    EXPECT_EQ(u.info[19].windowSize, 0u);
}

TEST(Regression, FitsAParabolaOverFourSamples) {
    const int t[4] = {-3, -1, 1, 3};
    int x[4];
    // Gives the samples 14, 4, 10 and 32. The fit must return the coefficients with the highest
    // power first.
    for (int k = 0; k < 4; ++k) x[k] = 2 * t[k] * t[k] + 3 * t[k] + 5;
    float abc[3] = {};
    regression(x, t, 4, abc);
    EXPECT_FLOAT_EQ(abc[0], 2.0f);
    EXPECT_FLOAT_EQ(abc[1], 3.0f);
    EXPECT_FLOAT_EQ(abc[2], 5.0f);
}

}  // namespace
