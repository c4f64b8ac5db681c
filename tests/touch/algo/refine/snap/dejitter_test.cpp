// Dejitter on hand-built back-end frames: holding, easing of a first motion,
// glove radii, window lengths, and window changes with a full queue.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "algo/vrex_dejitter.h"
#include "algo/vrex_internal.h"
#include "be_frames.h"

namespace {

vrex_config_lcd_type lcd() {
    vrex_config_lcd_type l{};
    l.numRxPixel = 1000;
    l.numTxPixel = 2000;
    l.pixelPitchRxUm = 50.0f;
    l.pixelPitchTxUm = 50.0f;
    return l;
}

// 2-pixel search radius, 1 (squared) pixel stop distance, 12-frame hysteresis.
vrex_config_dejitter_type cfg(uint16_t stableMs = 3000, uint16_t multiMs = 3000) {
    vrex_config_dejitter_type c{};
    c.enabled = true;
    c.searchRangeUm = 100;
    c.searchRangeUmAfterStoppedMotion = 100;
    c.movementConsiderStaticUm = 50;
    c.dejitter_stable_time_ms = stableMs;
    c.wait_time_to_reenable_dejitter_ms = 100;
    c.multiTouch_dejitter_stable_time_ms = multiMs;
    return c;
}

class Dejitter : public ::testing::Test {
  protected:
    void SetUp() override {
        touch_runtime.touch_mode = FINGER_MODE_ONLY;
        make(cfg());
    }
    void TearDown() override {
        vrex_dejitter_destroy(dj.get());
        touch_runtime.touch_mode = FINGER_MODE_ONLY;
    }
    void make(const vrex_config_dejitter_type& c) {
        vrex_dejitter_destroy(dj.get());
        const vrex_config_lcd_type l = lcd();
        ASSERT_EQ(vrex_dejitter_create(dj.get(), &c, &l, 120), 0);
    }
    // One frame with id 0 at (x, y); returns the output position.
    CoordType step(int x, int y, vrex_debounce_state_type s = TOUCH_STATE_A) {
        f.clear();
        f.add(0, x, y, s, ++t);
        EXPECT_EQ(vrex_dejitter_process(dj.get(), nullptr, t, f.be.get()), 0);
        return f.at(0);
    }
    void expect_queue_sound(int id) const {
        const dej_point_storage& h = dj->historyOfPoints[id];
        const CircularQueue& q = h.adaptationQueue;
        const int window = static_cast<int>(dj->motionWindowLength_adj);
        ASSERT_LE(q.size, window);
        ASSERT_GE(q.size, 0);
        if (q.size == 0) return;
        EXPECT_LT(q.head, q.size);
        EXPECT_LT(q.tail, q.size);
        int64_t sx = 0, sy = 0;
        for (int i = 0; i < q.size; ++i) {
            sx += q.buffer[i].xy.x;
            sy += q.buffer[i].xy.y;
        }
        EXPECT_EQ(h.runningSum.xy.x, sx);
        EXPECT_EQ(h.runningSum.xy.y, sy);
    }

    std::unique_ptr<vrex_dejitter_info_type> dj = std::make_unique<vrex_dejitter_info_type>();
    BeFrame f;
    uint32_t t = 0;
};

TEST_F(Dejitter, SettingsFromMicrometres) {
    EXPECT_EQ(dj->sqPixThreshold, 4u);
    EXPECT_EQ(dj->sqPixMotionThreshold, 6u);
    EXPECT_EQ(dj->sqPixStopThreshold, 1u);
    EXPECT_EQ(dj->motionDecideHysteresis, 12u);
    EXPECT_EQ(dj->frameNumber, 0xFFFFFFFFu);
}

struct WindowCase {
    uint16_t ms;
    int rate;
    uint32_t frames;
};

class DejitterWindow : public Dejitter, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(DejitterWindow, LengthFromStableTime) {
    const vrex_config_lcd_type l = lcd();
    const vrex_config_dejitter_type c = cfg(GetParam().ms, GetParam().ms);
    vrex_dejitter_destroy(dj.get());
    ASSERT_EQ(vrex_dejitter_create(dj.get(), &c, &l, GetParam().rate), 0);
    EXPECT_EQ(dj->motionWindowLength, GetParam().frames);
    EXPECT_EQ(dj->motionWindowLength_adj, GetParam().frames);
    EXPECT_EQ(dj->multiTouch_motionWindowLength, GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DejitterWindow,
                         ::testing::Values(WindowCase{3000, 120, 360}, WindowCase{3100, 120, 359},
                                           WindowCase{3000, 0, 360}, WindowCase{1, 120, 1},
                                           WindowCase{1000, 60, 60}),
                         [](const ::testing::TestParamInfo<WindowCase>& i) {
                             return std::to_string(i.param.ms) + "msAt" +
                                    std::to_string(i.param.rate) + "Hz";
                         });

TEST_F(Dejitter, CreateRefusesLcdWithoutPitch) {
    vrex_config_lcd_type l = lcd();
    l.pixelPitchRxUm = 0.0f;
    l.pixelPitchTxUm = 0.0f;
    const vrex_config_dejitter_type c = cfg();
    vrex_dejitter_destroy(dj.get());
    EXPECT_EQ(vrex_dejitter_create(dj.get(), &c, &l, 120), -1);
}

TEST_F(Dejitter, JitterWithinTheRadiusIsHeldAtOnePoint) {
    const CoordType start = step(500, 500);
    EXPECT_EQ(start.xy.x, 500);
    const int jitter[][2] = {{501, 500}, {500, 501}, {499, 499},
                             {501, 501}, {500, 499}, {499, 500}};
    for (int round = 0; round < 3; ++round)
        for (const auto& j : jitter) {
            const CoordType out = step(j[0], j[1]);
            EXPECT_EQ(out.xy.x, 500);
            EXPECT_EQ(out.xy.y, 500);
        }
}

TEST_F(Dejitter, FirstMotionIsEasedThenFollowsAndALaterMotionIsNot) {
    make(cfg(100, 100));  // a 12-frame window, so the rest is seen soon
    step(500, 500);
    step(500, 500);
    // Raw x 510, 520, 530, 540, 550: quarter, quarter, half, half, unfiltered.
    const int expect[] = {503, 507, 519, 530, 550, 560};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(step(510 + 10 * i, 500).xy.x, expect[i]) << i;
    // Rest until the hysteresis ends the motion, then move again.
    int x = 0;
    for (int i = 0; i < 40; ++i) x = step(560, 500).xy.x;
    EXPECT_EQ(x, 560);
    EXPECT_FALSE(dj->historyOfPoints[0].isMoving);
    EXPECT_EQ(step(580, 500).xy.x, 580);
}

// A motion that comes to rest within its first samples is still eased by
// half for those samples; from the fourth on the output follows.
TEST_F(Dejitter, AMotionStoppingAtOnceIsEasedByHalfForItsFirstSamples) {
    make(cfg(100, 100));
    step(500, 500);
    step(500, 500);
    EXPECT_EQ(step(510, 500).xy.x, 503);  // starts: a quarter of the way
    const int expect[] = {503, 503, 503, 502};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(step(502, 500).xy.x, expect[i]) << i;
    EXPECT_TRUE(dj->historyOfPoints[0].isMoving);
}

// A resting touch is held only when it was present in the frame before and
// its last output did not come from the pending state D; outside the hold
// radius but short of motion it is eased by half.
TEST_F(Dejitter, HoldNeedsTheTouchInTheFrameBeforeAndNotFromPending) {
    struct Case {
        const char* name;
        vrex_debounce_state_type firstState;
        BEFilt_DropKilled_status gap;  // a frame between, NONE for no frame
        bool vanish;                   // a frame without the touch between
        int x2, y2;                    // second sample
        int wantX, wantY;
        vrex_debounce_state_type second;
    };
    const vrex_debounce_state_type kA = TOUCH_STATE_A, kB = TOUCH_STATE_B, kD = TOUCH_STATE_D,
                                   kDC = TOUCH_STATE_D_C;
    const Case cases[] = {
        {"held", kA, ISDROPPED_STATUS_NONE, false, 501, 500, 500, 500, kA},
        {"from pending D", kD, ISDROPPED_STATUS_NONE, false, 501, 500, 501, 500, kA},
        {"from pending D_C", kDC, ISDROPPED_STATUS_NONE, false, 501, 500, 500, 500, kA},
        {"dropped between", kA, ISDROPPED_STATUS_DROPPED, false, 501, 500, 500, 500, kA},
        {"vanished between", kA, ISDROPPED_STATUS_NONE, true, 501, 500, 501, 500, kA},
        {"beyond the hold radius", kA, ISDROPPED_STATUS_NONE, false, 502, 501, 501, 501, kA},
        {"on the hold radius", kA, ISDROPPED_STATUS_NONE, false, 502, 500, 500, 500, kA},
        {"held while lifting", kA, ISDROPPED_STATUS_NONE, false, 501, 500, 500, 500, kB},
    };
    for (const Case& c : cases) {
        make(cfg());
        t = 0;
        step(500, 500, c.firstState);
        if (c.gap != ISDROPPED_STATUS_NONE || c.vanish) {
            f.clear();
            if (!c.vanish) f.add(0, 500, 500, TOUCH_STATE_A, ++t, c.gap);
            ASSERT_EQ(vrex_dejitter_process(dj.get(), nullptr, ++t, f.be.get()), 0);
        }
        const CoordType out = step(c.x2, c.y2, c.second);
        EXPECT_EQ(out.xy.x, c.wantX) << c.name;
        EXPECT_EQ(out.xy.y, c.wantY) << c.name;
    }
}

// A lift or a pending state ends the motion: when the touch is confirmed
// again it rests where it was and is held there.
TEST_F(Dejitter, LiftOrPendingEndsAMotion) {
    for (const vrex_debounce_state_type s : {TOUCH_STATE_C, TOUCH_STATE_D_C}) {
        make(cfg(100, 100));
        t = 0;
        step(500, 500);
        step(500, 500);
        for (int i = 0; i < 6; ++i) step(510 + 10 * i, 500);
        ASSERT_TRUE(dj->historyOfPoints[0].isMoving);
        EXPECT_EQ(step(560, 500, s).xy.x, 560) << s;
        EXPECT_EQ(dj->historyOfPoints[0].dejState, DEJITTER_INVALID) << s;
        EXPECT_FALSE(dj->historyOfPoints[0].isMoving) << s;
        EXPECT_EQ(step(561, 500).xy.x, 560) << s;
    }
}

// While moving, a sample counts as resting when it lies within the stop
// distance (1) of the window's average, or when the window before it spans
// no more than that (which needs two entries). Each case starts a motion
// whose window then holds 503.
TEST_F(Dejitter, RestingSamplesOfAMotionAreCountedByAverageOrSpan) {
    struct Case {
        const char* name;
        std::vector<int> xs;
        std::vector<uint32_t> counts;  // resting count after each sample
    };
    const Case cases[] = {
        {"at the average", {503}, {1}},
        {"one from the average", {504}, {1}},
        {"single entry spans nothing", {506}, {0}},
        {"far, after a still window", {503, 506}, {1, 2}},
        {"far, after a window spanning one", {504, 508}, {1, 2}},
        {"far, after a moving window", {506, 512}, {0, 0}},
    };
    for (const Case& c : cases) {
        make(cfg(100, 100));
        t = 0;
        step(500, 500);
        step(500, 500);
        ASSERT_EQ(step(510, 500).xy.x, 503) << c.name;
        const dej_point_storage& h = dj->historyOfPoints[0];
        for (size_t i = 0; i < c.xs.size(); ++i) {
            step(c.xs[i], 500);
            EXPECT_EQ(h.staticCount, c.counts[i]) << c.name << ", sample " << i;
            EXPECT_TRUE(h.isMoving) << c.name;
        }
    }
}

// The twelfth resting sample ends a motion; the next motion starts with an
// empty window and a fresh count, so it too ends on its twelfth.
TEST_F(Dejitter, AMotionEndsOnTheLastSampleOfTheHysteresis) {
    make(cfg(100, 100));
    ASSERT_EQ(dj->motionDecideHysteresis, 12u);
    step(500, 500);
    step(500, 500);
    step(510, 500);
    const dej_point_storage& h = dj->historyOfPoints[0];
    for (int rest : {503, 513}) {
        if (rest == 513) {
            EXPECT_EQ(step(513, 500).xy.x, 513);  // a later motion is not eased
            EXPECT_EQ(h.adaptationQueue.size, 1);
        }
        for (int i = 1; i < 12; ++i) {
            step(rest, 500);
            ASSERT_TRUE(h.isMoving) << rest << ", sample " << i;
        }
        step(rest, 500);
        EXPECT_FALSE(h.isMoving) << rest;
        EXPECT_EQ(h.staticCount, 0u);
        EXPECT_EQ(h.refPoint.xy.x, rest);
        EXPECT_EQ(h.adaptationQueue.size, 0);
    }
}

// A reset ends the state, not the count of resting samples: the next motion
// of the id ends after the samples still missing from the hysteresis.
TEST_F(Dejitter, AResetKeepsTheRestingCount) {
    make(cfg(100, 100));
    step(500, 500);
    step(500, 500);
    for (int i = 0; i < 6; ++i) step(510 + 10 * i, 500);
    const dej_point_storage& h = dj->historyOfPoints[0];
    int rest = 0;
    while (h.staticCount == 0 && rest < 40) {
        step(560, 500);
        ++rest;
    }
    step(560, 500);
    ASSERT_TRUE(h.isMoving);
    const uint32_t resting = h.staticCount;
    ASSERT_GT(resting, 1u);
    f.clear();  // the id vanishes: back to INVALID
    ASSERT_EQ(vrex_dejitter_process(dj.get(), nullptr, ++t, f.be.get()), 0);
    EXPECT_EQ(h.dejState, DEJITTER_INVALID);
    EXPECT_EQ(h.staticCount, resting);
}

struct GloveCase {
    touch_mode_t mode;
    bool held;
};

class DejitterGlove : public Dejitter, public ::testing::WithParamInterface<GloveCase> {};

// A 3-pixel wander (d² 9) exceeds the finger radii (6 and 4) but not four
// times them.
TEST_P(DejitterGlove, RadiiScaleByFour) {
    touch_runtime.touch_mode = GetParam().mode;
    step(500, 500);
    const CoordType out = step(503, 500);
    if (GetParam().held) {
        EXPECT_EQ(out.xy.x, 500);
        EXPECT_FALSE(dj->historyOfPoints[0].isMoving);
    } else {
        EXPECT_NE(out.xy.x, 500);
        EXPECT_TRUE(dj->historyOfPoints[0].isMoving);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DejitterGlove,
                         ::testing::Values(GloveCase{FINGER_MODE_ONLY, false},
                                           GloveCase{GLOVE_MODE, true},
                                           GloveCase{POSSIBLE_GLOVE_MODE, true}),
                         [](const ::testing::TestParamInfo<GloveCase>& i) {
                             return "Mode" + std::to_string(static_cast<int>(i.param.mode));
                         });

TEST_F(Dejitter, WindowChangeWithAFullQueueStaysInBounds) {
    make(cfg(3000, 100));  // 360 frames alone, 12 with two touches
    ASSERT_EQ(dj->multiTouch_motionWindowLength, 12u);
    auto frame = [&](int x, bool two) {
        f.clear();
        f.add(0, x, 500, TOUCH_STATE_A, ++t);
        if (two) f.add(5, 100, 100, TOUCH_STATE_A, t);
        ASSERT_EQ(vrex_dejitter_process(dj.get(), nullptr, t, f.be.get()), 0);
    };
    int x = 100;
    frame(x, false);
    for (int i = 0; i < 400; ++i) frame(x += 3, false);
    ASSERT_TRUE(dj->historyOfPoints[0].isMoving);
    ASSERT_EQ(dj->historyOfPoints[0].adaptationQueue.size, 360);
    ASSERT_NE(dj->historyOfPoints[0].adaptationQueue.head, 0);  // wrapped
    for (int i = 0; i < 30; ++i) {
        frame(x += 3, true);
        EXPECT_EQ(dj->motionWindowLength_adj, 12u);
        expect_queue_sound(0);
    }
    for (int i = 0; i < 30; ++i) {
        frame(x += 3, false);
        EXPECT_EQ(dj->motionWindowLength_adj, 360u);
        EXPECT_EQ(f.at(0).xy.x, x);
    }
    EXPECT_EQ(dj->historyOfPoints[0].adaptationQueue.size, 42);
    expect_queue_sound(0);
}

TEST_F(Dejitter, DroppedKeepsStateKilledAndVanishedReset) {
    step(500, 500);
    step(500, 500);
    ASSERT_EQ(dj->historyOfPoints[0].dejState, DEJITTER_REGULAR);
    f.clear();
    f.add(0, 500, 500, TOUCH_STATE_A, ++t, ISDROPPED_STATUS_DROPPED);
    vrex_dejitter_process(dj.get(), nullptr, t, f.be.get());
    EXPECT_EQ(dj->historyOfPoints[0].dejState, DEJITTER_REGULAR);
    f.clear();
    f.add(0, 500, 500, TOUCH_STATE_A, ++t, ISDROPPED_STATUS_KILLED);
    vrex_dejitter_process(dj.get(), nullptr, t, f.be.get());
    EXPECT_EQ(dj->historyOfPoints[0].dejState, DEJITTER_INVALID);
}

}  // namespace
