// The noise environment closed loop on the simulated ZRK21S and ZRK20S with
// the real library and the reference configuration: the `charger-noise` scene's
// finger brings charger noise, the governor searches, the driver senses
// noise at every candidate operating point with one single-shot frame at its
// own frequency (nothing driven), and the scan moves to the point the scene
// leaves quiet, the finger keeping its ID.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/panel_scenes.h"
#include "controller/sim_controller.h"
#include "controller/zrk_multidrive_scan.h"
#include "transport/zipcall_touch.h"
#include "truth/scene_run.h"
#include "zipcall/zipcall_runtime.h"

namespace {

constexpr double kKhzTolerance = 3.0;  // the oscillator divider's step and more
constexpr uint16_t kPolarityBase = 0x2000, kPolarityWords = 400;

// What the controller is about to scan, seen from the bus side between two
// frames (the model's own state, never the driver's).
struct Scan {
    double khz = 0;
    bool driven = false;  // any drive code in the polarity RAM
};

Scan Observe() {
    sim::SimController& c = sim::SimController::instance();
    Scan s;
    auto m = std::dynamic_pointer_cast<sim::ZrkMultidriveScan>(c.model());
    if (m) s.khz = m->mutual_scan_khz();
    std::vector<uint16_t> ram(kPolarityWords);
    c.peek_block(kPolarityBase, ram.data(), ram.size());
    for (uint16_t w : ram) s.driven = s.driven || w != 0;
    return s;
}

// `scene` played once on `panel` through the whole stack; what the
// controller scanned each frame at in *frames.
truth::SceneRun Play(const std::string& scene, const afecfg::DemoPanel& panel,
                     std::vector<Scan>* frames) {
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    return truth::RunScene(rt, scene, panel,
                           [frames](uint32_t, const std::vector<sim::TruthContact>&) {
                               frames->push_back(Observe());
                           });
}

struct Controller {
    const char* name;
    afecfg::DemoPanel (*panel)();
};

void PrintTo(const Controller& c, std::ostream* os) {
    *os << c.name;
}

class NoiseEnvMultidrive : public testing::TestWithParam<Controller> {};

TEST_P(NoiseEnvMultidrive, ChargerNoiseMovesTheScanToTheQuietOperatingPoint) {
    const afecfg::DemoPanel panel = GetParam().panel();
    const std::vector<uint16_t>& freqs = panel.op_point_freqs;
    ASSERT_EQ(freqs.size(), 3u);
    sim::SceneScript script;
    ASSERT_TRUE(sim::make_scene("charger-noise", panel.tx_count, panel.rx_count, &script));
    std::set<size_t> quiet;
    for (size_t op = 0; op < freqs.size(); ++op)
        if (script.charger.sigma_at(freqs[op]) < 0.01 * script.charger.sigma) quiet.insert(op);
    ASSERT_EQ(quiet, std::set<size_t>{2}) << "the scene's charger bands moved";

    std::vector<Scan> frames;
    const truth::SceneRun run = Play("charger-noise", panel, &frames);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_GT(frames.size(), 100u);

    // The noise-sensing frames: back to back, one per candidate, in order,
    // each at its candidate's frequency, after the finger came.
    std::vector<size_t> probes;
    for (size_t i = 0; i < frames.size(); ++i)
        if (!frames[i].driven) probes.push_back(i);
    ASSERT_EQ(probes.size(), freqs.size());
    const uint64_t down = script.contacts.at(0).path.front().t_us;
    const uint64_t period_us = 1000000 / panel.frame_rate;
    EXPECT_GE(probes[0] * period_us, down - period_us) << "searched before the finger came";
    for (size_t k = 0; k < probes.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(probes[k], probes[0] + k) << "probes not back to back";
        EXPECT_NEAR(frames[probes[k]].khz, freqs[k], kKhzTolerance);
    }
    // Mutual scanning at the default point before the search, at the quiet
    // one after it.
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i].driven) continue;
        SCOPED_TRACE(i);
        ASSERT_NEAR(frames[i].khz, freqs[i < probes[0] ? 0 : 2], kKhzTolerance);
    }
    const truth::Metrics& m = run.metrics;
    EXPECT_EQ(m.truth_touches, 2);
    EXPECT_EQ(m.missed, 0) << truth::Describe(m);
    EXPECT_EQ(m.id_switches, 0) << truth::Describe(m);
    EXPECT_EQ(m.ghosts, 0) << truth::Describe(m);
    RecordProperty("first_probe_frame", static_cast<int>(probes[0]));
    RecordProperty("switch_frames", static_cast<int>(probes.size()));
    RecordProperty("metrics", truth::Describe(m));
}

// A scene without a charger never searches.
TEST_P(NoiseEnvMultidrive, ACleanSceneStaysOnTheDefaultPoint) {
    const afecfg::DemoPanel panel = GetParam().panel();
    std::vector<Scan> frames;
    const truth::SceneRun run = Play("tap", panel, &frames);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_GT(frames.size(), 100u);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(frames[i].driven);
        ASSERT_NEAR(frames[i].khz, panel.op_point_freqs[0], kKhzTolerance);
    }
    EXPECT_EQ(run.metrics.ghosts, 0) << truth::Describe(run.metrics);
}

INSTANTIATE_TEST_SUITE_P(Controllers, NoiseEnvMultidrive,
                         testing::Values(Controller{"Zrk21s", afecfg::Zrk21sDemoPanel},
                                         Controller{"Zrk20s", afecfg::Zrk20sDemoPanel}),
                         [](const testing::TestParamInfo<Controller>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
