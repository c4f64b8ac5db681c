// Scenes through the whole road with the real algorithm library: the
// simulated ZRK20H plays each scene, the library finds and tracks the
// touches, and the host's events are scored against the scene's truth.
// The bounds sit well above what the accuracy benchmark measures (about a
// fifth of them), so that they catch a broken stage, not noise.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "afecfg/afecfg.h"
#include "controller/panel_scenes.h"
#include "transport/zipcall_touch.h"
#include "truth/scene_run.h"
#include "zipcall/zipcall_runtime.h"

namespace {

struct SceneCase {
    const char* scene;
    int touches;                // fingers the scene holds
    double p95_pitch;           // bound on the 95th-percentile error away from the edge
    int max_down_frames;        // touch-down to first report
    double max_jitter_px = -1;  // spread of a resting touch's reports (-1: not checked)
};

class SceneAccuracy : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneAccuracy, TouchesFollowTheTruth) {
    const SceneCase& k = GetParam();
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    const truth::SceneRun run = truth::RunScene(rt, k.scene);
    ASSERT_TRUE(run.ok) << run.error;
    const truth::Metrics& m = run.metrics;
    EXPECT_EQ(m.truth_touches, k.touches);
    EXPECT_EQ(m.reported_touches, k.touches);
    EXPECT_EQ(m.missed, 0);
    EXPECT_EQ(m.ghosts, 0);
    EXPECT_EQ(m.id_switches, 0);
    if (k.touches > 0) {
        EXPECT_LE(m.interior.p95_pitch, k.p95_pitch);
        EXPECT_LE(m.down_latency_max(), k.max_down_frames);
    }
    if (k.max_jitter_px >= 0) {
        EXPECT_GT(m.rest_samples, 0u);
        EXPECT_LE(m.rest_jitter_px, k.max_jitter_px);
    }
}

// tap and swipe measure about 0.03 and 0.06 pitch at the 95th percentile;
// palm and water must give no touch but the fingers, display noise no ghost;
// a resting finger (and a tap) reports one point while noise plays on it;
// charger noise neither, once the governor has moved the scan away from it;
// a drawn symbol follows its strokes (about 0.07 to 0.09).
INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneAccuracy,
    ::testing::Values(SceneCase{"tap", 3, 0.25, 2, 1.0}, SceneCase{"swipe", 2, 0.25, 2},
                      SceneCase{"palm", 0, 0, 0}, SceneCase{"water", 1, 0.3, 3},
                      SceneCase{"display-noise", 1, 0.25, 2}, SceneCase{"none", 0, 0, 0},
                      SceneCase{"rest", 1, 0.25, 2, 1.0}, SceneCase{"charger-noise", 2, 0.25, 2},
                      SceneCase{"symbol-c", 1, 0.25, 2}, SceneCase{"symbol-v", 1, 0.25, 2},
                      SceneCase{"symbol-x", 2, 0.25, 2}),
    [](const ::testing::TestParamInfo<SceneCase>& i) {
        std::string n = i.param.scene;
        for (char& c : n)
            if (c == '-') c = '_';
        return n;
    });

// The same road on the multi-drive controllers' demo panels.
struct PanelCase {
    const char* name;
    afecfg::DemoPanel (*panel)();
};

void PrintTo(const PanelCase& p, std::ostream* os) {
    *os << p.name;
}

afecfg::DemoPanel zrk20hPanel() {
    return afecfg::DemoPanel{};
}

const PanelCase kZrk20h{"zrk20h", zrk20hPanel};
const PanelCase kZrk21s{"zrk21s", afecfg::Zrk21sDemoPanel};
const PanelCase kZrk20s{"zrk20s", afecfg::Zrk20sDemoPanel};

class PanelAccuracy : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelAccuracy, TapsFollowTheTruth) {
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    const truth::SceneRun run = truth::RunScene(rt, "tap", GetParam().panel());
    ASSERT_TRUE(run.ok) << run.error;
    const truth::Metrics& m = run.metrics;
    EXPECT_EQ(m.truth_touches, 3);
    EXPECT_EQ(m.reported_touches, 3);
    EXPECT_EQ(m.missed, 0);
    EXPECT_EQ(m.ghosts, 0);
    EXPECT_EQ(m.id_switches, 0);
    EXPECT_LE(m.interior.p95_pitch, 0.25) << truth::Describe(m);
    EXPECT_LE(m.down_latency_max(), 2);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelAccuracy, ::testing::Values(kZrk21s, kZrk20s),
                         [](const ::testing::TestParamInfo<PanelCase>& i) {
                             return std::string(i.param.name);
                         });

// Ten fingers held together on every board's demo panel: each is reported
// from its first matched frame to its last without a gap, so all ten are
// reported at once while the scene holds them.
class TenFingers : public ::testing::TestWithParam<PanelCase> {};

TEST_P(TenFingers, AreReportedTogether) {
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    const truth::SceneRun run = truth::RunScene(rt, "ten-fingers", GetParam().panel());
    ASSERT_TRUE(run.ok) << run.error;
    const truth::Metrics& m = run.metrics;
    EXPECT_EQ(m.truth_touches, 10);
    EXPECT_EQ(m.reported_touches, 10) << truth::Describe(m);
    EXPECT_EQ(m.missed, 0);
    EXPECT_EQ(m.ghosts, 0);
    EXPECT_EQ(m.id_switches, 0);
    EXPECT_EQ(m.dropped_frames, 0) << truth::Describe(m);
    EXPECT_LE(m.down_latency_max(), 2);
}

INSTANTIATE_TEST_SUITE_P(Panels, TenFingers, ::testing::Values(kZrk20h, kZrk21s, kZrk20s),
                         [](const ::testing::TestParamInfo<PanelCase>& i) {
                             return std::string(i.param.name);
                         });

// Every scene on every panel with its reference configuration: each finger
// is reported under one ID, and nothing else is (no palm, droplet or
// display noise shows as a touch).
class PanelScenes : public ::testing::TestWithParam<std::tuple<PanelCase, std::string>> {};

TEST_P(PanelScenes, EveryFingerOnceAndNothingElse) {
    const auto& [panel, scene] = GetParam();
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    const truth::SceneRun run = truth::RunScene(rt, scene, panel.panel());
    ASSERT_TRUE(run.ok) << run.error;
    const truth::Metrics& m = run.metrics;
    EXPECT_EQ(m.missed, 0) << truth::Describe(m);
    EXPECT_EQ(m.ghosts, 0) << truth::Describe(m);
    EXPECT_EQ(m.id_switches, 0) << truth::Describe(m);
    EXPECT_EQ(m.reported_touches, m.truth_touches) << truth::Describe(m);
}

INSTANTIATE_TEST_SUITE_P(AllScenes, PanelScenes,
                         ::testing::Combine(::testing::Values(kZrk20h, kZrk21s, kZrk20s),
                                            ::testing::ValuesIn(sim::scene_names())),
                         [](const ::testing::TestParamInfo<std::tuple<PanelCase, std::string>>& i) {
                             std::string n = std::string(std::get<0>(i.param).name) + "_" +
                                             std::get<1>(i.param);
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
