// The self-capacitance panel variant end to end (self_cap_panel.h): scenes
// laid out as a controller that scans both profiles delivers them, through
// the library's entry points with the variant's reference configuration.
// The same scene with the mutual-only reference is the yardstick: the
// self-capacitance path must leave a finger's report as it was and take
// over the water handling.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "algo/vrex_config.h"
#include "algocfg/algocfg.h"
#include "reference_config.h"
#include "self_cap_panel.h"
#include "truth/truth.h"

namespace {

// Bound on the finger's 95th-percentile error among the droplets, in
// pitches (the whole-road scene test allows the same).
constexpr double kWetFingerP95Pitch = 0.3;

using selfcap::Point;
using selfcap::SceneResult;

SceneResult play(const std::string& name, const algocfg::Panel& panel) {
    SceneResult r = selfcap::PlayScene(name, panel);
    EXPECT_TRUE(r.ok) << r.error;
    return r;
}

algocfg::Panel mutualOnly() {
    return algocfg::Panel{};
}

// The variant's packet loads whole: every value it names lands in the record
// (an entry the loader skipped would leave a 0 there), and the mutual-only
// reference keeps the path off.
TEST(SelfCapPanelReference, VariantTurnsThePathOn) {
    vrex_config_type self{}, base{};
    ASSERT_EQ(0, refcfg::Load(&self, algocfg::SelfCapPanel()));
    ASSERT_EQ(0, refcfg::Load(&base, mutualOnly()));
    const vrex_config_selfcap_proc_type& s = self.selfcapProc;
    EXPECT_TRUE(s.TxSelfCapProcEnabled && s.RxSelfCapProcEnabled && s.water_rejection_enable);
    EXPECT_FALSE(base.selfcapProc.TxSelfCapProcEnabled || base.selfcapProc.RxSelfCapProcEnabled ||
                 base.selfcapProc.water_rejection_enable);
    for (uint32_t v : {uint32_t{s.Tx_Peak}, uint32_t{s.Rx_Peak}, uint32_t{s.touch_signal},
                       uint32_t{s.touch_skirt}, uint32_t{s.Tx_Peak_Thd}, uint32_t{s.Rx_Peak_Thd},
                       uint32_t{s.Tx_Eng_Thd}, uint32_t{s.Rx_Eng_Thd}, uint32_t{s.Tx_Thd_noise_max},
                       uint32_t{s.Rx_Thd_noise_max}, uint32_t{s.Tx_Thd_noise_min},
                       uint32_t{s.Rx_Thd_noise_min}, uint32_t{s.smoothing_weight}, s.debounce_Thd,
                       uint32_t{self.displayFilter.median.selfTxThreshold},
                       uint32_t{self.displayFilter.median.rxSelfCap.lowerThreshold},
                       uint32_t{self.displayFilter.median.rxSelfCap.upperThreshold},
                       uint32_t{self.baselineProcess.selfInitialRapidFrameCount}})
        EXPECT_NE(0u, v);
    EXPECT_GT(self.imageNormalizationOpPt[0].targetPeak, 0);
    // Group A: the first third of the drive lines, in order.
    const int lines = self.lcd.numTxLine / 3;
    for (int i = 1; i < lines; ++i) EXPECT_EQ(i, self.lcd.txSelfCapGroupA[i]);
    EXPECT_EQ(0, self.lcd.txSelfCapGroupA[lines]);
    EXPECT_FALSE(self.baselineProcess.enableDeltaNormalization);
}

struct FingerCase {
    const char* scene;
    int touches;
    double tolerance_pitch;  // largest distance from the mutual-only report, in pitches
};

class SelfCapPanelFinger : public ::testing::TestWithParam<FingerCase> {};

// Fingers on a dry panel: every frame reports the same touches with the same
// IDs as without self-capacitance, each within a small distance.
TEST_P(SelfCapPanelFinger, ReportMatchesTheMutualOnlyRun) {
    const FingerCase& k = GetParam();
    const SceneResult base = play(k.scene, mutualOnly());
    const SceneResult self = play(k.scene, algocfg::SelfCapPanel());
    ASSERT_TRUE(base.ok);
    ASSERT_TRUE(self.ok);
    EXPECT_EQ(self.metrics.truth_touches, k.touches);
    EXPECT_EQ(self.metrics.reported_touches, k.touches);
    EXPECT_EQ(self.metrics.ghosts, 0);
    EXPECT_EQ(self.metrics.missed, 0);
    EXPECT_EQ(self.metrics.id_switches, 0);
    EXPECT_EQ(self.waterFrames, 0) << "a finger alone is not water";
    EXPECT_GT(self.selfCapTouchFrames, 0) << "the profiles never showed the finger";
    EXPECT_EQ(base.selfCapTouchFrames, 0);
    const sim::ScreenMap map = truth::ReferenceScreenMap(algocfg::SelfCapPanel());
    const double tolX = k.tolerance_pitch * map.pitch_x_px();
    const double tolY = k.tolerance_pitch * map.pitch_y_px();
    ASSERT_EQ(base.frames.size(), self.frames.size());
    size_t compared = 0;
    for (size_t n = 0; n < base.frames.size(); ++n) {
        const std::vector<Point>& a = base.frames[n];
        const std::vector<Point>& b = self.frames[n];
        ASSERT_EQ(a.size(), b.size()) << "frame " << n;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].id, b[i].id) << "frame " << n;
            EXPECT_LE(fabs(a[i].x - b[i].x), tolX) << "frame " << n;
            EXPECT_LE(fabs(a[i].y - b[i].y), tolY) << "frame " << n;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u) << "the scene reported nothing to compare";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SelfCapPanelFinger,
                         ::testing::Values(FingerCase{"tap", 3, 0.05}, FingerCase{"rest", 1, 0.05},
                                           FingerCase{"swipe", 2, 0.05}),
                         [](const ::testing::TestParamInfo<FingerCase>& i) {
                             return std::string(i.param.scene);
                         });

// Droplets and then a finger among them: the self-capacitance path finds the
// water (the mutual-only gate is not run with it on), keeps the droplets from
// being reported and still reports the finger where the mutual-only run does.
TEST(SelfCapPanelWater, DropletsAreSuppressedAndTheFingerStays) {
    const SceneResult base = play("water", mutualOnly());
    const SceneResult self = play("water", algocfg::SelfCapPanel());
    ASSERT_TRUE(base.ok);
    ASSERT_TRUE(self.ok);
    EXPECT_GT(self.waterFrames, 0) << "the droplets were never found as water";
    EXPECT_GT(self.maxWaterPixels, 0);
    EXPECT_EQ(self.wetDropletFrames, 0) << "droplets left in the image while water is flagged";
    EXPECT_GT(self.selfCapTouchFrames, 0) << "the finger among the droplets was not seen";
    EXPECT_EQ(self.metrics.truth_touches, 1);
    EXPECT_EQ(self.metrics.reported_touches, 1);
    EXPECT_EQ(self.metrics.ghosts, 0);
    EXPECT_EQ(self.metrics.missed, 0);
    EXPECT_EQ(self.metrics.id_switches, 0);
    EXPECT_LE(self.metrics.interior.p95_pitch, kWetFingerP95Pitch);
    EXPECT_EQ(base.metrics.ghosts, 0);
    EXPECT_EQ(base.metrics.reported_touches, 1);
}

}  // namespace
