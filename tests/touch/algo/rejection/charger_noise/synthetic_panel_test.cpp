// Charger noise on synthetic panel frames (baseline pattern, fresh noise,
// a Gaussian finger) through signal conditioning: ordinary noise on a touch
// is never taken for charger noise, spikes along the touched line always are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algo/charger_noise_detection.h"
#include "charger_fixture.h"
#include "sigcond_detector.h"
#include "synth_frames.h"

namespace charger {
namespace {

constexpr synth::Panel kPanel{kTx, kRx, 1};
constexpr int kFrames = 100;

class ChargerSyntheticPanel : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        rig.sc.config().envGov.impulseNoiseDebounce = 0;  // report, never drop
        ASSERT_EQ(rig.init(), 0);
        gen.set_baseline(1500, 2, -3, 6);
        gen.set_noise(4);
        ASSERT_TRUE(rig.sc.step(gen.frame()).drop_frame);
    }

    SigcondWithDetector rig{kPanel};
    synth::FrameGenerator gen{kPanel, 7};
};

TEST_P(ChargerSyntheticPanel, EveryFrameIsJudgedByItsSpikes) {
    const bool charger = GetParam();
    gen.add_contact({.tx = 12.0f, .rx = 5.0f, .sigma = 1.2f, .peak = 400.0f});
    std::string flagged;
    for (int f = 0; f < kFrames; ++f) {
        std::vector<int16_t> raw = gen.frame();
        if (charger) {
            for (int32_t t : {2, 19, 26}) raw[static_cast<size_t>(t * kRx + 5)] += 50;
            for (int32_t t : {5, 22, 29}) raw[static_cast<size_t>(t * kRx + 5)] -= 60;
        }
        flagged += rig.sc.step(raw).noise_or_multidrive_artifact == 1 ? '1' : '0';
    }
    EXPECT_EQ(flagged, std::string(kFrames, charger ? '1' : '0'));
}

INSTANTIATE_TEST_SUITE_P(Frames, ChargerSyntheticPanel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "WithChargerSpikes" : "OrdinaryNoise");
                         });

}  // namespace
}  // namespace charger
