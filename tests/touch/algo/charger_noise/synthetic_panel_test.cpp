// Charger noise on synthetic panel frames (baseline pattern, fresh noise,
// a Gaussian finger) through signal conditioning: ordinary noise on a touch
// is never taken for charger noise, spikes along the touched line always are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algo/charger_noise_detection.h"
#include "charger_fixture.h"
#include "sigcond_harness.h"
#include "synth_frames.h"

namespace charger {
namespace {

constexpr synth::Panel kPanel{kTx, kRx, 1};
constexpr int kFrames = 100;

class ChargerSyntheticPanel : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        vrex_config_type& c = sc.config();
        c.noiseRobustness = settings();
        c.touchDetection.fingerDetectionThreshold = kFingerThreshold;
        c.touchDetection.noiseFloorThreshold = kNoiseFloor;
        c.envGov.impulseNoiseDebounce = 0;  // report, never drop
        ASSERT_EQ(sc.init(), 0);
        ASSERT_EQ(vrex_charger_noise_handler_create(&handler, &c.noiseRobustness, kRx, kTx), 0);
        ASSERT_EQ(vrex_charger_noise_reset(&handler, &c.touchDetection, &c.noiseRobustness), 0);
        // The instance points into the fixture from here on, so the handler must be created and
        // reset before this line and must outlive the harness. TearDown keeps to that by
        // destroying the harness first.
        sc.instance().chargerNoiseHandler = &handler;
        gen.set_baseline(1500, 2, -3, 6);
        gen.set_noise(4);
        // The first frame after set-up is expected to be dropped. Taking it here lets the test's
        // loop start with the frame after it.
        ASSERT_TRUE(sc.step(gen.frame()).drop_frame);
    }
    void TearDown() override {
        sc.destroy();
        vrex_charger_noise_handler_destroy(&handler);
    }

    synth::SigcondHarness sc{kPanel};
    synth::FrameGenerator gen{kPanel, 7};
    vrex_charger_noise_handler_type handler{};
};

TEST_P(ChargerSyntheticPanel, EveryFrameIsJudgedByItsSpikes) {
    const bool charger = GetParam();
    // The finger sits on rx 5, the line that gets the spikes. Its centre at tx 12 is at least 7
    // rows from each spiked row (5 and 19 are nearest), almost six sigmas, so the spikes do not
    // ride on the finger's own signal.
    gen.add_contact({.tx = 12.0f, .rx = 5.0f, .sigma = 1.2f, .peak = 400.0f});
    std::string flagged;
    for (int f = 0; f < kFrames; ++f) {
        std::vector<int16_t> raw = gen.frame();
        if (charger) {
            // Frames are stored row by row with tx as the row, so t * kRx + 5 is the cell of row t
            // on the touched line.
            for (int32_t t : {2, 19, 26}) raw[static_cast<size_t>(t * kRx + 5)] += 50;
            for (int32_t t : {5, 22, 29}) raw[static_cast<size_t>(t * kRx + 5)] -= 60;
        }
        // One character per frame, so a failed comparison shows which frames were misjudged and
        // not just how many.
        flagged += sc.step(raw).noise_or_multidrive_artifact == 1 ? '1' : '0';
    }
    EXPECT_EQ(flagged, std::string(kFrames, charger ? '1' : '0'));
}

INSTANTIATE_TEST_SUITE_P(Frames, ChargerSyntheticPanel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "WithChargerSpikes" : "OrdinaryNoise");
                         });

}  // namespace
}  // namespace charger
