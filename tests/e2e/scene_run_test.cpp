// A scene run through the whole road with the linked library, its algorithm
// stage the scripted double: before each frame the double is given the
// frame's truth (ids, positions rounded to pixels) as its next output, so a
// report that comes back in another frame's event, a touch that goes missing
// on the way, or an id that changes shows in the scores.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <utility>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/panel_scenes.h"
#include "sim_board.h"
#include "sim_board_zrk20s.h"
#include "sim_board_zrk21s.h"
#include "transport/zipcall_touch.h"
#include "truth/scene_run.h"
#include "vrex_double.h"
#include "zipcall/zipcall_runtime.h"

namespace {

// The double's output for one frame: the contacts as touches.
vrex_output_type reportOf(const std::vector<sim::TruthContact>& now) {
    vrex_output_type out{};
    out.touchOutput.numFrame = 1;
    vrex_touch_output_frame_type& f = out.touchOutput.frame[0];
    f.hasTouch = !now.empty();
    f.numTouch = static_cast<int>(now.size());
    for (size_t i = 0; i < now.size() && i < 10; ++i) {
        vrex_touch_output_point_type& p = f.pt[i];
        p.id = static_cast<int>(now[i].id % 10);
        p.x = static_cast<int>(lround(now[i].x));
        p.y = static_cast<int>(lround(now[i].y));
        p.unfiltered_x = p.x;
        p.unfiltered_y = p.y;
    }
    return out;
}

TEST(SceneRun, EveryFramesReportIsScoredAgainstThatFramesTruth) {
    for (const char* scene : {"tap", "pinch", "ten-fingers"}) {
        SCOPED_TRACE(scene);
        vrex_double::Reset();
        zipcall::Runtime rt;
        rt.Attach(Zipcall_Touch_skel_handle_invoke);
        sim::SceneScript s;
        ASSERT_TRUE(
            sim::make_scene(scene, afecfg::DemoPanel{}.tx_count, afecfg::DemoPanel{}.rx_count, &s));
        size_t frames = 0;
        const truth::SceneRun run = truth::RunScene(
            rt, scene, {}, [&](uint32_t, const std::vector<sim::TruthContact>& now) {
                vrex_double::ScriptOutput(reportOf(now));
                ++frames;
            });
        ASSERT_TRUE(run.ok) << run.error;
        const truth::Metrics& m = run.metrics;
        EXPECT_EQ(m.frames, frames);
        EXPECT_EQ(m.truth_touches, static_cast<int>(s.contacts.size()));
        EXPECT_EQ(m.reported_touches, static_cast<int>(s.contacts.size()));
        EXPECT_EQ(m.missed, 0);
        EXPECT_EQ(m.ghosts, 0);
        EXPECT_EQ(m.id_switches, 0);
        EXPECT_EQ(m.dropped_frames, 0);
        EXPECT_EQ(m.down_latency, std::vector<int>(s.contacts.size(), 0));
        EXPECT_EQ(m.lift_latency, std::vector<int>(s.contacts.size(), 0));
        EXPECT_GT(m.interior.samples, 0u);
        EXPECT_LE(m.interior.p95_px, 0.71) << "rounding to whole pixels only";
    }
}

// A scene name the library does not know is refused before anything starts.
TEST(SceneRun, AnUnknownSceneIsRefused) {
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    const truth::SceneRun run = truth::RunScene(rt, "bogus");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error, "unknown scene 'bogus' (scenes: " + sim::scene_name_list() + ")");
}

// The Gaussian widths (nodes, along the drive and the sense lines) of the
// first fingertip a board plays, put on a node of a quiet panel of its size.
template <class Board>
std::pair<double, double> fingertipWidth(const afecfg::DemoPanel& panel) {
    Board board(panel);
    std::string why;
    EXPECT_TRUE(board.PlayScene("tap", false, &why)) << why;
    sim::Contact f = board.script().contacts.front();
    const unsigned r = panel.tx_count / 2, c = panel.rx_count / 2;
    f.path = {{0, static_cast<double>(r), static_cast<double>(c)}};
    f.lift_us = 0;
    sim::PanelScene touched(panel.tx_count, panel.rx_count), quiet(panel.tx_count, panel.rx_count);
    touched.add_contact(f);
    auto signal = [&](unsigned rr, unsigned cc) {
        return touched.ideal(rr, cc, 0) - quiet.ideal(rr, cc, 0);
    };
    auto sigma = [&](double next) { return sqrt(-1.0 / (2.0 * log(next / signal(r, c)))); };
    return {sigma(signal(r + 1, c)), sigma(signal(r, c + 1))};
}

// Every board's panel covers the demo phone's screen: a fingertip spans as
// much of it on the multi-drive panels' larger nodes as on the ZRK20H's.
TEST(SceneRun, EveryBoardDrawsAFingertipAsWideOnTheScreen) {
    const afecfg::DemoPanel demo{}, z21 = afecfg::Zrk21sDemoPanel(),
                                    z20 = afecfg::Zrk20sDemoPanel();
    const auto [demoRows, demoCols] = fingertipWidth<touchd::SimBoard>(demo);
    struct Case {
        const char* what;
        afecfg::DemoPanel panel;
        std::pair<double, double> width;
    };
    for (const Case& k : {Case{"zrk21s", z21, fingertipWidth<touchd::Zrk21sBoard>(z21)},
                          Case{"zrk20s", z20, fingertipWidth<touchd::Zrk20sBoard>(z20)}}) {
        SCOPED_TRACE(k.what);
        EXPECT_NEAR(k.width.first / k.panel.tx_count, demoRows / demo.tx_count, 1e-9);
        EXPECT_NEAR(k.width.second / k.panel.rx_count, demoCols / demo.rx_count, 1e-9);
    }
}

}  // namespace
