// Charger noise through signal conditioning: a run of noisy frames is
// dropped at most impulseNoiseDebounce times before one is processed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "algo/charger_noise_detection.h"
#include "charger_fixture.h"
#include "sigcond_detector.h"

namespace charger {
namespace {

// Steps raw frames through signal conditioning with a detector attached, and records for each one
// whether it was dropped. A flat frame at this level is stepped first as the baseline, so the
// delta images added to it later appear as touch and noise. The outcomes are gathered into a
// string of D and P, which pins down the order of drops and not just their number.
constexpr int16_t kLevel = 1000;

class ChargerImpulseDrops : public ::testing::Test {
  protected:
    // The order matters: the memory checkpoint comes before the pipeline and detector are created,
    // and the baseline frame needs both of them running.
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        ASSERT_EQ(rig.init(), 0);
        ASSERT_TRUE(sc.step(frame(Image{})).drop_frame);  // becomes the baseline
    }

    // The raw frame: the level everywhere (background line included) plus
    // the delta image.
    static std::vector<int16_t> frame(const Image& delta) {
        std::vector<int16_t> raw(kPanel.samples(), kLevel);
        // Only the samples of the delta image are changed; the background line behind them keeps
        // the plain level.
        for (size_t i = 0; i < delta.px.size(); ++i)
            raw[i] = static_cast<int16_t>(kLevel + delta.px[i]);
        return raw;
    }

    static constexpr synth::Panel kPanel{kTx, kRx, 1};
    SigcondWithDetector rig{kPanel};
    // Both references point into rig, which must stay declared above them so that it is
    // constructed first.
    synth::SigcondHarness& sc = rig.sc;
    vrex_charger_noise_handler_type& handler = rig.handler;
};

struct DropCase {
    const char* name;
    uint16_t debounce;
    bool enabled;
    std::string expected;  // per noisy frame: D dropped, P processed
};

const DropCase kDropCases[] = {
    {"ThreeDropsThenOneProcessed", 3, true, "DDDPDDDP"},
    {"OneDropAtATime", 1, true, "DPDPDP"},
    {"NoDebounceNeverDrops", 0, true, "PPPP"},
    {"DetectorOffNeverDrops", 3, false, "PPPP"},
};

class ChargerImpulseDropCase : public ChargerImpulseDrops,
                               public ::testing::WithParamInterface<DropCase> {};

TEST_P(ChargerImpulseDropCase, NoisyFramesAreDroppedInBoundedRuns) {
    const DropCase& c = GetParam();
    sc.config().envGov.impulseNoiseDebounce = c.debounce;
    sc.config().noiseRobustness.enabled = c.enabled;
    // The handler was created during SetUp and has its own enabled flag, so changing the
    // configuration afterwards is not enough.
    handler.enabled = c.enabled;
    touch_runtime.Max_Peak = 400;
    const std::vector<int16_t> noisy = frame(noisy_touch());
    std::string seen;
    for (size_t f = 0; f < c.expected.size(); ++f) {
        const signal_conditioning_output_type& out = sc.step(noisy);
        seen += out.drop_frame ? 'D' : 'P';
        // Noise is reported on processed frames as well as dropped ones; the debounce only decides
        // about dropping.
        EXPECT_EQ(out.noise_or_multidrive_artifact, c.enabled ? 1 : 0) << f;
    }
    EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, ChargerImpulseDropCase, ::testing::ValuesIn(kDropCases),
                         [](const ::testing::TestParamInfo<DropCase>& i) { return i.param.name; });

TEST_F(ChargerImpulseDrops, ACleanFrameRestartsTheCount) {
    sc.config().envGov.impulseNoiseDebounce = 3;
    touch_runtime.Max_Peak = 400;
    const std::vector<int16_t> noisy = frame(noisy_touch());
    Image cleanDelta;
    cleanDelta.line(5, 9, {200, 400, 200});
    const std::vector<int16_t> clean = frame(cleanDelta);
    std::string seen;
    for (const std::vector<int16_t>* f : {&noisy, &noisy, &clean, &noisy, &noisy, &noisy, &noisy}) {
        const signal_conditioning_output_type& out = sc.step(*f);
        seen += out.drop_frame ? 'D' : 'P';
    }
    // The clean frame clears the two drops counted so far, so three more follow before a noisy
    // frame is processed. A count that carried on would give DDPDPDD.
    EXPECT_EQ(seen, "DDPDDDP");
}

TEST_F(ChargerImpulseDrops, WaterKeepsNoisyFramesFromBeingDropped) {
    sc.config().envGov.impulseNoiseDebounce = 3;
    touch_runtime.Max_Peak = 400;
    const std::vector<int16_t> noisy = frame(noisy_touch());
    for (int f = 0; f < 4; ++f) {
        // Set before each step, so every frame sees the flag whatever the previous step left in
        // it. Four frames are one more than the debounce, so an ordinary run of drops would show
        // up here.
        touch_runtime.potential_water_flag = true;
        const signal_conditioning_output_type& out = sc.step(noisy);
        EXPECT_FALSE(out.drop_frame) << f;
        EXPECT_EQ(out.noise_or_multidrive_artifact, 0) << f;
    }
}

}  // namespace
}  // namespace charger
