// A scene run through the whole road with the linked library, its algorithm
// stage the scripted double: before each frame the double is given the
// frame's truth (ids, positions rounded to pixels) as its next output, so a
// report that comes back in another frame's event, a touch that goes missing
// on the way, or an id that changes shows in the scores.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/panel_scenes.h"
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

}  // namespace
