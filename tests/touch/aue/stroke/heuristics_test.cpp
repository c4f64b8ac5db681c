// The geometric rule of each built-in model, on drawings in screen
// coordinates (y grows downwards) scaled the way the detector scales them.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "stroke_detector.h"
#include "stroke_fixture.h"
#include "stroke_scoring.h"

namespace {

using Drawing = std::vector<std::pair<float, float>>;

Drawing Reversed(Drawing d) {
    return Drawing(d.rbegin(), d.rend());
}

// Points on a circle of centre (0.5, 0.5) from angle a0 to a1 (degrees).
Drawing Arc(double a0, double a1, int n) {
    Drawing d;
    for (int i = 0; i < n; ++i) {
        double a = (a0 + (a1 - a0) * i / (n - 1.0)) * M_PI / 180.0;
        d.emplace_back(static_cast<float>(0.5 + 0.5 * cos(a)),
                       static_cast<float>(0.5 + 0.5 * sin(a)));
    }
    return d;
}

const Drawing kC = Arc(-60, -300, 24);      // opens to the right, ends below its start
const Drawing kCWide = Arc(-30, -225, 24);  // ends far to the left of its start
const Drawing kE = {{0.6f, 0}, {0, 0.25f}, {0.2f, 0.5f}, {0, 0.75f}, {1, 1}};
const Drawing kMTop = {{0, 0}, {0.2f, 1}, {0.5f, 0.2f}, {0.8f, 1}, {1, 1}};
const Drawing kM = {{0, 1}, {0.25f, 0}, {0.5f, 0.6f}, {0.75f, 0}, {1, 1}};
const Drawing kS = {{1, 0}, {0, 0.25f}, {0.5f, 0.5f}, {1, 0.75f}, {0, 1}};
const Drawing kZ = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const Drawing kV = {{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {0.75f, 0.5f}, {1, 0}};
const Drawing kW = {{0, 0}, {0.25f, 1}, {0.5f, 0.3f}, {0.75f, 1}, {1, 0}};
const Drawing kCircle = Arc(0, 360, 30);

// A circle of 20 points, then `centre` points near its centre: those are
// the deviations.
Drawing CircleWithCentre(int centre = 12) {
    Drawing d = Arc(0, 360, 20);
    for (int i = 0; i < centre; ++i) d.emplace_back(0.5f + 0.01f * static_cast<float>(i % 3), 0.5f);
    return d;
}

class StrokeHeuristics : public ::testing::Test {
  protected:
    void SetUp() override { det = std::make_unique<GestureDetectorTrajectory>(); }

    // The drawing at `scale` pixels, rescaled in the detector, then judged.
    int Judge(int model, const Drawing& d, float scale = 300.0f) {
        int n = static_cast<int>(d.size());
        for (int i = 0; i < n; ++i) {
            det->m_vectCurrentTraj[2 * i] = 40.0f + scale * d[static_cast<size_t>(i)].first;
            det->m_vectCurrentTraj[2 * i + 1] = 90.0f + scale * d[static_cast<size_t>(i)].second;
        }
        float avg;
        ReloscaleFullScaling(det->m_vectCurrentTraj, n, &avg);
        return det->EvalHeuristicaly(model, nullptr, n);
    }

    std::unique_ptr<GestureDetectorTrajectory> det;
};

TEST_F(StrokeHeuristics, EachModelsRuleOnItsShapeAndOnOthers) {
    struct Case {
        const char* name;
        int model;
        Drawing d;
        bool holds;
    };
    const Case cases[] = {
        {"C", 0, kC, true},
        {"C ending to the side", 0, kCWide, false},
        {"E", 1, kE, true},
        {"E ending left of its middle",
         1,
         {{0.6f, 0}, {0, 0.25f}, {0.8f, 0.5f}, {0, 0.75f}, {0.3f, 1}},
         false},
        {"M from the top", 2, kMTop, true},
        {"M from the bottom", 2, kM, false},
        {"M", 3, kM, true},
        {"M from the top", 3, kMTop, false},
        {"S", 4, kS, true},
        {"S mirrored", 4, {{0, 0}, {1, 0.25f}, {0.5f, 0.5f}, {0, 0.75f}, {1, 1}}, false},
        {"Z", 5, kZ, true},
        {"Z backwards", 5, Reversed(kZ), false},
        {"V", 6, kV, true},
        {"V right to left", 6, Reversed(kV), false},
        {"V right to left", 9, Reversed(kV), true},
        {"V", 9, kV, false},
        {"circle", 7, kCircle, true},
        {"circle", 10, Reversed(kCircle), true},
        {"circle with its centre filled", 7, CircleWithCentre(), false},
        {"circle with its centre filled", 10, CircleWithCentre(), false},
        {"half circle", 7, Arc(0, 180, 20), false},
        {"circle, 7 of 27 points off", 7, CircleWithCentre(7), true},
        {"circle, 8 of 28 points off: (int)(8.4)", 7, CircleWithCentre(8), false},
        {"Z upside down", 5, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}, false},
        {"Z ending below its start", 5, {{0.5f, 0}, {1, 0}, {0, 1}, {0.5f, 1}}, false},
        {"S ending level", 4, {{1, 0.5f}, {0, 0}, {0.5f, 0.4f}, {1, 1}, {0, 0.6f}}, false},
        {"W", 8, kW, true},
        {"W right to left", 8, Reversed(kW), false},
        {"W right to left", 11, Reversed(kW), true},
        {"W", 11, kW, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Judge(c.model, c.d), c.holds ? c.model : -1) << c.name << " as model " << c.model;
        // The rules see the scaled trajectory: a small drawing answers the same.
        EXPECT_EQ(Judge(c.model, c.d, 12.0f), c.holds ? c.model : -1) << c.name << ", small";
    }
}

TEST_F(StrokeHeuristics, OtherValuesPassAfterTheLogLine) {
    for (int value : {-1, 17, 12}) {
        dak_hook_log_clear();
        EXPECT_EQ(Judge(value, kZ), value);
        EXPECT_EQ(dak_hook_log_count("[AUE_UIMG] : SUMSUM: ", 2), 1u) << value;
    }
}

// Rules at their edges, on points placed as the scaling would leave them:
// a comparison of two coordinates, or one against 0.5, holds only strictly
// where the rule says so.
TEST_F(StrokeHeuristics, RulesAtTheirEdges) {
    auto S = [](float bx, float oy) {
        return Drawing{{bx, 0},      {0.5f, 0.05f}, {0, 0.2f},  {0.3f, 0.4f}, {0.5f, 0.5f},
                       {0.8f, 0.6f}, {1, 0.75f},    {0.6f, oy}, {0, 1}};
    };
    // A ring of radius 0.545 about (0.5, 0.6), its points evenly spaced:
    // every point lies just inside 0.55 of the centroid, so a centroid
    // off by a point's share gives deviations. A point far away lies just
    // past the trajectory.
    Drawing ring = Arc(0, 342, 20);
    for (auto& [x, y] : ring) x = 0.5f + 1.09f * (x - 0.5f), y = 0.6f + 1.09f * (y - 0.5f);
    struct Case {
        int model;
        Drawing d;
        int expected;
    };
    const Case cases[] = {
        // E: the end below the start.
        {1, {{0.6f, 0.5f}, {0, 0}, {0.2f, 0.5f}, {0, 0.75f}, {1, 0.5f}}, -1},
        {1, {{0.6f, 0.5f}, {0, 0}, {0.2f, 0.5f}, {0, 0.75f}, {1, 0.51f}}, 1},
        // M from the bottom: the end right of the middle.
        {2, {{0, 0.4f}, {0.25f, 0}, {0.5f, 0.6f}, {0.75f, 0}, {0.5f, 1}}, -1},
        {2, {{0, 0.4f}, {0.25f, 0}, {0.5f, 0.6f}, {0.75f, 0}, {0.51f, 1}}, 2},
        // S of nine points: the seven-eighths point (index 7) below the
        // middle, and the start 0.2 right of the end.
        {4, S(1, 0.5f), -1},
        {4, S(1, 0.9f), 4},
        {4, S(0.1f, 0.9f), -1},
        // W: the end above the middle line.
        {8, {{0, 0}, {0.25f, 1}, {0.5f, 0.3f}, {0.75f, 1}, {1, 0.5f}}, -1},
        {8, {{0, 0}, {0.25f, 1}, {0.5f, 0.3f}, {0.75f, 1}, {1, 0.49f}}, 8},
        // W from the right: the start 0.2 right of the middle.
        {11, {{1, 0}, {0.75f, 1}, {0.9f, 0.3f}, {0.25f, 1}, {0, 0}}, -1},
        {11, {{1, 0}, {0.75f, 1}, {0.5f, 0.3f}, {0.25f, 1}, {0, 0}}, 11},
        // The centroid is that of the trajectory's own points.
        {7, ring, 7},
        {10, ring, 10},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.d.size());
        for (int i = 0; i < n; ++i) {
            det->m_vectCurrentTraj[2 * i] = c.d[static_cast<size_t>(i)].first;
            det->m_vectCurrentTraj[2 * i + 1] = c.d[static_cast<size_t>(i)].second;
        }
        det->m_vectCurrentTraj[2 * n] = det->m_vectCurrentTraj[2 * n + 1] = 50.0f;
        EXPECT_EQ(det->EvalHeuristicaly(c.model, nullptr, n), c.expected)
            << c.model << " " << c.d.back().first << " " << c.d.back().second;
    }
}

TEST_F(StrokeHeuristics, TheLogLineSumsTheRunFromStartToEnd) {
    // A Z drawn backwards: (1, 1) to (0, 0); the value at position h = 1 is
    // the start's y.
    const Drawing z = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        det->m_vectCurrentTraj[2 * i] = z[static_cast<size_t>(i)].first;
        det->m_vectCurrentTraj[2 * i + 1] = z[static_cast<size_t>(i)].second;
    }
    dak_hook_log_clear();
    EXPECT_EQ(det->EvalHeuristicaly(5, nullptr, 4), -1);
    EXPECT_EQ(dak_hook_log_count("[AUE_UIMG] : SUMSUM: -1.000000", 2), 1u);
    // One point is a trajectory too: the line, then no rule holds.
    for (int model : {17, 5, 7}) {
        dak_hook_log_clear();
        EXPECT_EQ(det->EvalHeuristicaly(model, nullptr, 1), model == 17 ? 17 : -1);
        EXPECT_EQ(dak_hook_log_count("[AUE_UIMG] : SUMSUM: ", 2), 1u) << model;
    }
}

TEST_F(StrokeHeuristics, LengthsOutsideTheTrajectoryConfirmNothing) {
    // What lies before the trajectory in the detector would read as a Z
    // ending at (5, 5) if the end point were taken from before it.
    const float five = 5.0f;
    memcpy(&det->m_vFlexibilityVar[10], &five, sizeof(five));
    memcpy(&det->m_vFlexibilityVar[11], &five, sizeof(five));
    memset(det->m_vectCurrentTraj, 0, sizeof(det->m_vectCurrentTraj));
    det->m_nInputIndex = 0;
    for (int n : {0, -4, 201}) {
        EXPECT_EQ(det->EvalHeuristicaly(5, nullptr, n), -1) << n;
        EXPECT_EQ(det->EvalHeuristicaly(17, nullptr, n), 17) << n;
    }
    EXPECT_EQ(Judge(5, kZ), 5);
}

}  // namespace
