// Temporal averaging over frames: the moving-window and block averages, the
// single and per-phase exponential averages, and the noise filter that picks
// them by noise level, on the buffers signal conditioning makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algo/temporal_kernels.h"
#include "algo/water_temporal.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "sigcond_harness.h"

namespace {

constexpr synth::Panel kPanel{6, 4, 1};
using Image = std::vector<int16_t>;

struct Mode {
    bool mwa;
    bool continuous;
};

class Temporal : public ::testing::Test {
  protected:
    Temporal() : sc(kPanel) {}

    void start(Mode m) {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        sc.config().envGov.noise_temporal_filter_mwa = m.mwa;
        sc.config().envGov.noise_temporal_filter_mwa_continuous_ewma = m.continuous;
        ASSERT_EQ(sc.init(), 0);
    }
    void TearDown() override { sc.destroy(); }

    static Image flat(int16_t v) { return Image(kPanel.pixels(), v); }
    static int16_t size() { return static_cast<int16_t>(kPanel.pixels()); }

    // A frame into the moving-window ring with frame count `count`.
    void add(const Image& img, uint32_t count, uint16_t opPt = 0) {
        vrex_input_type in{};
        in.frameCount = count;
        in.currAfeSetting.opPtIndex = opPt;
        touch_runtime.Count_Frame_Ready_Int = static_cast<uint16_t>(count);
        temporal_filter_add_frame(img.data(), &in);
    }

    const vrex_config_type& cfg() { return sc.config(); }

    synth::SigcondHarness sc;
};

TEST_F(Temporal, TheMovingWindowAveragesTheLatestFramesInQuarters) {
    start({true, false});
    struct Case {
        std::vector<int16_t> frames;  // oldest first; the last is the new image
        uint8_t aveNum;
        int16_t expected;
    };
    const Case cases[] = {
        {{100, 60}, 2, 80},      // (25 + 15) x 2
        {{100, 60, 20}, 3, 56},  // 25 + 15 + 5 = 45, then 45 + 11
        {{80, 80, 80, 80}, 4, 80},
        {{100, 60, 20}, 2, 40},  // only the two latest: (15 + 5) x 2
        {{100, 60}, 1, 60},      // one frame averages to itself
        {{60}, 4, 60},           // a ring of one frame leaves the image
    };
    uint32_t count = 100;
    for (const Case& c : cases) {
        count += 10;  // a jump empties the ring
        Image img;
        for (int16_t v : c.frames) {
            img = flat(v);
            add(img, ++count);
        }
        EXPECT_TRUE(LinearAverageImage(c.aveNum, img.data(), size(), &cfg()));
        EXPECT_EQ(img[0], c.expected) << int{c.aveNum} << " over " << c.frames.size();
        EXPECT_EQ(img.back(), c.expected);
    }
}

TEST_F(Temporal, AFrameJumpOrAnOperatingPointChangeEmptiesTheRing) {
    start({true, false});
    add(flat(100), 10);
    add(flat(60), 11);
    EXPECT_EQ(touch_runtime.recentFramesCbd.num_elem, 2);
    add(flat(60), 13);  // frame 12 missing
    EXPECT_EQ(touch_runtime.recentFramesCbd.num_elem, 1);
    add(flat(60), 14);
    add(flat(60), 15, 3);  // another operating point
    EXPECT_EQ(touch_runtime.recentFramesCbd.num_elem, 1);
}

TEST_F(Temporal, TheBlockAverageEmitsOneImagePerBlock) {
    start({false, false});
    const int16_t frames[] = {100, 60, 20, 40};
    uint16_t counter = 500;
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 4; ++k) {
            Image img = flat(frames[k]);
            touch_runtime.Count_Frame_Ready_Int = ++counter;
            const bool out = LinearAverageImage(4, img.data(), size(), &cfg());
            EXPECT_EQ(out, k == 3) << round << "/" << k;
            if (k == 3) {
                EXPECT_EQ(img[0], 25 + 15 + 5 + 10);
            }
        }
    }
    // A skipped frame restarts the block with the current frame.
    Image img = flat(100);
    touch_runtime.Count_Frame_Ready_Int = ++counter;
    EXPECT_FALSE(LinearAverageImage(2, img.data(), size(), &cfg()));
    counter = static_cast<uint16_t>(counter + 2);
    touch_runtime.Count_Frame_Ready_Int = counter;
    img = flat(40);
    EXPECT_FALSE(LinearAverageImage(2, img.data(), size(), &cfg()));
    img = flat(60);
    touch_runtime.Count_Frame_Ready_Int = ++counter;
    EXPECT_TRUE(LinearAverageImage(2, img.data(), size(), &cfg()));
    EXPECT_EQ(img[0], (10 + 15) * 2);
}

TEST_F(Temporal, TheSingleHistoryAverageFollowsConsecutiveFramesAndRestartsOnAGap) {
    for (Mode m : {Mode{false, false}, Mode{true, true}}) {
        start(m);
        uint16_t counter = 900;
        Image img = flat(80);
        touch_runtime.Count_Frame_Ready_Int = counter;
        SmoothImage(4, img.data(), size(), 1, &cfg());  // seeds the history
        EXPECT_EQ(img[0], 80);
        img = flat(0);
        touch_runtime.Count_Frame_Ready_Int = ++counter;
        SmoothImage(4, img.data(), size(), 1, &cfg());
        EXPECT_EQ(img[0], 40);  // 0 + (80 >> 3) x 4
        img = flat(0);
        counter = static_cast<uint16_t>(counter + 2);
        touch_runtime.Count_Frame_Ready_Int = counter;
        SmoothImage(4, img.data(), size(), 1, &cfg());
        EXPECT_EQ(img[0], 0);  // a gap: the history restarts from this frame
        EXPECT_EQ(dak_hook_log_count("MWA_EWMA Reset 903", -1) > 0, m.continuous);
        sc.destroy();
    }
}

TEST_F(Temporal, ThePhaseAverageOfWidthOneOutputsItsHistory) {
    start({true, false});
    uint16_t counter = 40;
    Image img = flat(160);
    touch_runtime.Count_Frame_Ready_Int = counter;
    SmoothImage(1, img.data(), size(), 1, &cfg());
    EXPECT_EQ(img[0], 160);  // histories seeded, image kept
    img = flat(0);
    touch_runtime.Count_Frame_Ready_Int = ++counter;
    SmoothImage(1, img.data(), size(), 1, &cfg());
    EXPECT_EQ(img[0], 80);  // 160 + (0 - 160) >> 1
    img = flat(0);
    touch_runtime.Count_Frame_Ready_Int = ++counter;
    SmoothImage(1, img.data(), size(), 1, &cfg());
    EXPECT_EQ(img[0], 40);
}

TEST_F(Temporal, ThePhaseAverageOfWidthTwoAveragesBothPhases) {
    start({true, false});
    uint16_t counter = 60;
    for (int16_t v : {int16_t{100}, int16_t{60}}) {
        Image img = flat(v);
        touch_runtime.Count_Frame_Ready_Int = counter++;
        SmoothImage(0, img.data(), size(), 2, &cfg());  // seeds one phase each
    }
    // Shift 0: the phase history takes the new frame; the output averages it
    // with the other phase's history (quarters, times 2).
    Image img = flat(20);
    touch_runtime.Count_Frame_Ready_Int = counter;
    SmoothImage(0, img.data(), size(), 2, &cfg());
    EXPECT_EQ(img[0], (5 + 15) * 2);
}

struct LevelCase {
    const char* name;
    uint8_t level;
    uint16_t avg;
    bool mwa;
    std::vector<int> results;  // of consecutive frames
};

class NoiseLevels : public Temporal, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(NoiseLevels, TheFilterKeepsOrDropsFramesByLevel) {
    const LevelCase& k = GetParam();
    start({k.mwa, false});
    for (auto& e : sc.config().frameDataFiltering.noiseLevel) e.linearAvgFrameCount = k.avg;
    uint32_t count = 300;
    std::vector<int> got;
    for (size_t i = 0; i < k.results.size(); ++i) {
        Image img = flat(50);
        if (k.mwa) add(img, ++count);
        touch_runtime.Count_Frame_Ready_Int = static_cast<uint16_t>(++count);
        got.push_back(temporal_filter_noise(img.data(), size(), k.level, &cfg()));
        if (k.level == 0) {
            EXPECT_EQ(img, flat(50));
        }
    }
    EXPECT_EQ(k.results, got);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, NoiseLevels,
    ::testing::Values(LevelCase{"CleanPassesUntouched", 0, 3, false, {0, 0, 0}},
                      LevelCase{
                          "EveryThirdFrameOfABlockOfThree", 2, 3, false, {-1, -1, 0, -1, -1, 0}},
                      LevelCase{"MovingWindowNeverDrops", 2, 3, true, {0, 0, 0}},
                      LevelCase{"LevelSixIsDropped", 6, 3, false, {-1, -1}}),
    [](const ::testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.name); });

// Long blocks: the frame count of a block is counted in full, so each block
// emits once; counts beyond what the kernel takes (255 frames) are bounded to
// it. An image averaged over more than four frames passes unchanged.
TEST_F(Temporal, EveryBlockLengthEmitsOncePerBlock) {
    start({false, false});
    struct Case {
        uint16_t configured;
        int block;
    };
    const Case cases[] = {{4, 4},     {127, 127}, {128, 128},       {200, 200},
                          {255, 255}, {256, 255}, {UINT16_MAX, 255}};
    uint32_t count = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        for (auto& e : sc.config().frameDataFiltering.noiseLevel)
            e.linearAvgFrameCount = c.configured;
        std::vector<int> emitted;
        for (int f = 1; f <= 2 * c.block; ++f) {
            Image img = flat(40);
            touch_runtime.Count_Frame_Ready_Int = static_cast<uint16_t>(++count);
            if (temporal_filter_noise(img.data(), size(), 2, &cfg()) == 0) {
                emitted.push_back(f);
                EXPECT_EQ(img[0], 40) << f;  // four quarters, or passed unchanged
            }
        }
        EXPECT_EQ((std::vector<int>{c.block, 2 * c.block}), emitted);
    }
}

TEST_F(Temporal, ALevelBeyondTheTableIsReportedAndDropped) {
    start({false, false});
    Image img = flat(50);
    EXPECT_EQ(temporal_filter_noise(img.data(), size(), 9, &cfg()), -1);
    EXPECT_EQ(img, flat(50));
    EXPECT_EQ(dak_hook_log_count("BUG: NL too high! dropping frame!!", 3), 1u);
}

}  // namespace
