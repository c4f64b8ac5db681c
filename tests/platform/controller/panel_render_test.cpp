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

namespace {

// Single fingers where the render's distance kernel hands over to the C
// library or stops: on node centres, a hair off a line, far off the panel,
// at positions that are not numbers, narrow, wide and oval. The frame is
// checked against the bells summed straight from hypot and exp, node by
// node, with the reach the render leaves out beyond.
struct EdgeFinger {
    const char* about;
    double row, col;
    double sigma, col_sigma;
    double amplitude;
};

const EdgeFinger kEdgeFingers[] = {
    {"on a node", 5, 7, 0.6, 0, 800},
    {"half a node off", 5.5, 7.5, 0.6, 0, 800},
    {"a hair off a drive line", 5 + 1e-170, 7.25, 0.6, 0, 800},
    {"a hair off a sense line", 4.75, 7 - 1e-200, 0.6, 0, 800},
    {"on a node, oval", 6, 6, 0.5, 1.4, 900},
    {"oval across the lines", 6.3, 8.1, 1.3, 0.4, 700},
    {"narrower than the floor", 3.2, 9.9, 0.01, 0, 600},
    {"wide", 8, 2, 3.5, 0, 300},
    {"off the panel", -40, 50, 0.6, 0, 800},
    {"very far", 1e200, -1e250, 0.6, 0, 800},
    {"row not a number", NAN, 4, 0.6, 0, 800},
    {"column infinite", 4, INFINITY, 0.6, 0, 800},
    {"amplitude beyond the reach's bound", 7.4, 3.3, 0.6, 0, 2e4},
    {"width not a number, oval", 5, 5, NAN, 0.7, 800},
    {"negative width, oval", 5.2, 6.1, -0.6, 0.5, 800},
    {"no width, oval", 6.5, 3, 0, 0.5, 800},
    {"column not a number", 4, NAN, 0.6, 0, 800},
    {"oval, width infinite", 4, 6, INFINITY, 0.5, 800},
};

int16_t rounded(double v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    if (v != v) return 0;
    return static_cast<int16_t>(lround(v));
}

TEST(PanelRenderEdges, FingersRenderTheBellsOfTheLibraryFunctions) {
    constexpr uint16_t kRows = 14, kCols = 12;
    for (const EdgeFinger& k : kEdgeFingers) {
        sim::PanelScene panel(kRows, kCols, 3);
        panel.set_baseline(2000, 0);
        sim::Contact f;
        f.path = {sim::PathPoint{.t_us = 0, .row = k.row, .col = k.col}};
        f.sigma = k.sigma;
        f.col_sigma = k.col_sigma;
        f.amplitude = k.amplitude;
        panel.add_contact(f);
        const sim::PanelImage im = panel.render(10);
        const double sg = k.sigma > 0.05 ? k.sigma : 0.05;
        const double reach = sg * sqrt(120.0) + 1e-6;
        const bool bounded = fabs(k.amplitude) <= 1e4;
        const bool oval = k.col_sigma > 0 && k.col_sigma != k.sigma;
        for (unsigned r = 0; r < kRows; ++r)
            for (unsigned c = 0; c < kCols; ++c) {
                const double dr = r - k.row;
                double dc = c - k.col;
                if (oval) dc *= k.sigma / k.col_sigma;
                double s = 0;
                if (!bounded || !(dr * dr + dc * dc > reach * reach)) {
                    const double d = hypot(dr, dc);
                    s = k.amplitude * exp(-d * d / (2 * sg * sg));
                }
                ASSERT_EQ(im.at(r, c), rounded(2000 + s)) << k.about << ": node " << r << "," << c;
            }
    }
}

}  // namespace

namespace {

sim::Contact still_contact(double amplitude, double sigma, sim::ContactKind kind) {
    sim::Contact c;
    c.path = {sim::PathPoint{.t_us = 0, .row = 4.3, .col = 6.6}};
    c.amplitude = amplitude;
    c.sigma = sigma;
    c.kind = kind;
    c.radius = kind == sim::ContactKind::kFinger ? 0 : 2;
    c.ring = kind == sim::ContactKind::kDroplet ? 150 : 0;
    return c;
}

// A contact that stays put keeps its signal from frame to frame; one put in
// its place, or any other change of the scene, is drawn afresh.
TEST(PanelRenderStill, AContactReplacedInPlaceIsDrawnAfresh) {
    constexpr uint16_t kRows = 12, kCols = 10;
    const sim::Contact first[] = {still_contact(800, 0.6, sim::ContactKind::kFinger),
                                  still_contact(500, 0.8, sim::ContactKind::kPalm)};
    const sim::Contact second[] = {still_contact(300, 1.1, sim::ContactKind::kFinger),
                                   still_contact(400, 0.5, sim::ContactKind::kDroplet)};
    for (size_t k = 0; k < 2; ++k) {
        sim::PanelScene panel(kRows, kCols, 3);
        panel.set_baseline(2000, 0);
        panel.add_contact(first[k]);
        sim::PanelImage im;
        panel.render_into(1000, &im);
        panel.render_into(2000, &im);  // the same still contact
        panel.clear_contacts();
        panel.add_contact(second[k]);
        panel.render_into(3000, &im);
        sim::PanelScene fresh(kRows, kCols, 3);
        fresh.set_baseline(2000, 0);
        fresh.add_contact(second[k]);
        const sim::PanelImage want = fresh.render(3000);
        EXPECT_EQ(im.mutual, want.mutual) << "contact " << k;
        EXPECT_EQ(im.self_col, want.self_col) << "contact " << k;
        EXPECT_EQ(im.self_row, want.self_row) << "contact " << k;
    }
}

}  // namespace

namespace {

// A node's value is rounded half away from zero and saturates at the ends
// of 16 bits; a value that is not a number reads 0.
struct Rounding {
    int16_t level;
    int sign;
    double amplitude;
    int16_t want;
};

const Rounding kRoundings[] = {
    {2000, 1, 0.5, 2001},
    {2000, 1, 0.4999999, 2000},
    {0, -1, 1.5, -2},
    {0, -1, 0.5, -1},
    {0, 1, 0.49999999999999994, 0},
    {32000, 1, 767.4, 32767},
    {32000, 1, 767.6, 32767},
    {32000, 1, 5000, 32767},
    {-32000, -1, 768.4, -32768},
    {-32000, -1, 768.6, -32768},
    {-32000, -1, 20000, -32768},
    {0, 1, NAN, 0},
};

TEST(PanelRenderRounding, ValuesRoundHalfAwayFromZeroAndSaturate) {
    for (const Rounding& k : kRoundings) {
        sim::PanelScene panel(6, 6, 3);
        panel.set_baseline(k.level, 0);
        panel.set_touch_sign(k.sign);
        sim::Contact palm;
        palm.kind = sim::ContactKind::kPalm;
        palm.path = {sim::PathPoint{.t_us = 0, .row = 3, .col = 3}};
        palm.amplitude = k.amplitude;  // the whole flat top
        palm.radius = 0.5;
        palm.sigma = 0.3;
        panel.add_contact(palm);
        EXPECT_EQ(panel.render(0).at(3, 3), k.want)
            << k.level << " " << (k.sign > 0 ? "+" : "-") << " " << k.amplitude;
    }
}

}  // namespace
