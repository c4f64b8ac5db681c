// Signal conditioning hands the governor the background lines of every
// mutual frame; only touched frames become noise samples.
#include <gtest/gtest.h>

#include <vector>

#include "algo/env_gov.h"
#include "algo/process.h"
#include "dak/dak_hooks.h"
#include "gov_loop.h"
#include "osal/mm_memory.h"
#include "sigcond_harness.h"
#include "synth_frames.h"

namespace {

// Feeds synthetic frames through signal conditioning with a governor attached to its instance,
// then reads the governor's sample count and estimate. SetUp creates the governor and spends one
// frame on the baseline, so the frames a test sends are measured against it. The test then moves
// from untouched to touched and back to untouched frames.
constexpr synth::Panel kPanel{24, 14, 2};
constexpr int16_t kSpike = 300;

class SigcondFeed : public ::testing::Test {
  protected:
    SigcondFeed() : gen(kPanel, 7), sc(kPanel) {}

    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        gen.set_baseline(2000, 3, -2, 3);
        vrex_config_type& c = sc.config();
        // The lcd block is saved and put back around default_config, so init sees the panel values
        // the harness chose.
        const vrex_config_lcd_type lcd = c.lcd;
        govtest::default_config(c);
        c.lcd = lcd;
        c.envGov.enabled = false;  // the estimate alone
        ASSERT_EQ(sc.init(), 0);
        ASSERT_EQ(env_gov_create(&gov, &sc.config()), 0);
        ASSERT_EQ(env_gov_reset(gov, &sc.config()), 0);
        sc.instance().envGov = gov;
        ASSERT_TRUE(sc.step(gen.frame()).drop_frame);  // the baseline
    }
    void TearDown() override {
        // The instance gives up its pointer before the governor is destroyed, so it does not hold
        // a dead handle.
        sc.instance().envGov = nullptr;
        env_gov_destroy(&gov);
    }

    // One frame with a spike on every background line.
    void step() {
        std::vector<int16_t> f = gen.frame();
        for (uint32_t l = 0; l < kPanel.background; ++l)
            f[kPanel.pixels() + l * kPanel.rx + 3 + l] += kSpike;
        sc.step(f);
    }

    const env_gov_type& g() const { return *static_cast<const env_gov_type*>(gov); }

    synth::FrameGenerator gen;
    synth::SigcondHarness sc;
    env_handle_type gov = nullptr;
};

TEST_F(SigcondFeed, TouchedFramesCarryTheBackgroundNoiseToTheEstimate) {
    for (int i = 0; i < 4; ++i) step();
    EXPECT_EQ(g().cbdCnsv.num_elem, 0);
    EXPECT_EQ(touch_runtime.stNoiseEstFromBscan, kSpike);  // measured all the same
    EXPECT_FALSE(touch_runtime.noisePresent);

    gen.add_contact(synth::Contact{.tx = 10.0f, .rx = 7.0f, .sigma = 1.0f, .peak = 600.0f});
    for (int i = 1; i <= 3; ++i) {
        step();
        EXPECT_EQ(g().cbdCnsv.num_elem, i);
    }
    EXPECT_EQ(g().curLtNoiseEstFromCnsl.ns, kSpike);
    EXPECT_EQ(env_gov_get_noise_category(gov), VREX_CHARGER_NOISE_LEVEL_ULTRA);
    EXPECT_TRUE(touch_runtime.noisePresent);

    gen.clear_contacts();
    step();
    // The untouched frame neither adds a sample nor clears the three already held.
    EXPECT_EQ(g().cbdCnsv.num_elem, 3);
}

}  // namespace
