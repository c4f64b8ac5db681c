// A rendered frame is the panel's noise-free image, node by node: render_into
// gathers every contact's signal in one visit of the nodes, and must draw
// what ideal() computes for each node on its own (fingertips wider along one
// axis, palms, droplets, display noise), rounded to counts.
#include <gtest/gtest.h>
#include <math.h>

#include <ostream>
#include <string>
#include <vector>

#include "controller/panel_scene.h"
#include "controller/panel_scenes.h"

namespace {

struct RenderCase {
    std::string scene;
    uint16_t rows, cols;
    bool screenNodes;  // the fingertip sized to the demo screen's nodes
};

void PrintTo(const RenderCase& k, std::ostream* os) {
    *os << k.scene << " " << k.rows << "x" << k.cols << (k.screenNodes ? " screen nodes" : "");
}

class PanelRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(PanelRender, EveryNodeIsTheIdealImageRounded) {
    const RenderCase& k = GetParam();
    sim::SceneScript s;
    const sim::NodeScale node =
        k.screenNodes ? sim::demo_screen_nodes(k.rows, k.cols) : sim::NodeScale{};
    ASSERT_TRUE(sim::make_scene(k.scene, k.rows, k.cols, &s, node));
    s.noise = 0;
    sim::PanelScene panel(k.rows, k.cols, 5);
    panel.set_baseline(2000, 25);
    sim::play_scene(s, &panel, false);
    sim::PanelImage im;
    size_t touched = 0;
    for (uint64_t t = 0; t < s.length_us; t += 50000) {
        panel.render_into(t, &im);
        for (unsigned r = 0; r < k.rows; ++r)
            for (unsigned c = 0; c < k.cols; ++c) {
                const double ideal = panel.ideal(r, c, t);
                ASSERT_EQ(im.at(r, c), static_cast<int16_t>(lround(ideal)))
                    << "t " << t << " node " << r << "," << c;
                if (fabs(ideal - panel.ideal(r, c, 0)) > 1) ++touched;
            }
    }
    EXPECT_GT(touched, 0u);  // something was on the panel
}

const RenderCase kRenderCases[] = {
    {"tap", 31, 32, true},   {"ten-fingers", 31, 32, true}, {"ten-fingers", 24, 14, false},
    {"palm", 31, 32, false}, {"water", 24, 14, false},      {"display-noise", 24, 14, false},
    {"swipe", 16, 10, true},
};
INSTANTIATE_TEST_SUITE_P(Scenes, PanelRender, ::testing::ValuesIn(kRenderCases),
                         [](const ::testing::TestParamInfo<RenderCase>& i) {
                             std::string n = i.param.scene + "_" + std::to_string(i.param.rows) +
                                             "x" + std::to_string(i.param.cols);
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n + (i.param.screenNodes ? "_screen" : "");
                         });

}  // namespace
