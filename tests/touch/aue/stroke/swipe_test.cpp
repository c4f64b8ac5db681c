// Swipe heuristics: direction bands, straightness and linearity, the start
// search, and the search for a long straight section.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "stroke_swipe.h"

namespace {

using Trj = std::vector<float>;

// n points from (x0, y0) in steps of (dx, dy).
Trj Line(int n, float dx, float dy, float x0 = 100.0f, float y0 = 100.0f) {
    Trj t;
    for (int i = 0; i < n; ++i)
        t.insert(t.end(), {x0 + dx * static_cast<float>(i), y0 + dy * static_cast<float>(i)});
    return t;
}

Trj Towards(float deg, int n = 5) {
    double a = deg * M_PI / 180.0;
    return Line(n, static_cast<float>(20 * cos(a)), static_cast<float>(20 * sin(a)));
}

Trj Join(Trj a, const Trj& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

uint8_t Swipe(Trj t, float thr = 0.1f) {
    return Trj_Swipe(t.data(), static_cast<int32_t>(t.size() / 2), thr, 0.0f);
}

uint8_t Search(Trj t, float thr = 0.1f) {
    return Trj_Swipe_MultipleSearch(t.data(), static_cast<int32_t>(t.size() / 2), thr, 0.0f);
}

TEST(StrokeSwipe, DirectionOfAWholeTrajectory) {
    struct Case {
        std::string name;
        Trj t;
        float thr;
        uint8_t code;
    };
    const Case cases[] = {
        {"right", Line(5, 10, 0), 0.1f, SWIPE_X_GROWS},
        {"left", Line(5, -10, 0), 0.1f, SWIPE_X_FALLS},
        {"down the screen", Line(6, 0, 12), 0.1f, SWIPE_Y_GROWS},
        {"up the screen", Line(6, 0, -12), 0.1f, SWIPE_Y_FALLS},
        {"45", Towards(45), 0.1f, SWIPE_XY_GROW},
        {"225", Towards(225), 0.1f, SWIPE_XY_FALL},
        {"135", Towards(135), 0.1f, SWIPE_X_FALLS_Y_GROWS},
        {"-45", Towards(-45), 0.1f, SWIPE_X_GROWS_Y_FALLS},
        {"22 degrees: between the bands", Towards(22, 8), 0.1f, SWIPE_NONE},
        {"18 degrees: along x", Towards(18, 8), 0.1f, SWIPE_X_GROWS},
        {"four points", Line(4, 10, 0), 0.1f, SWIPE_NONE},
        {"back and forth over more than half",
         {0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10, 0, 20, 0},
         0.1f,
         SWIPE_NONE},
        {"back and forth up to half",
         {0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 100, 0, 200, 0, 300, 0, 400, 0},
         0.1f,
         SWIPE_X_GROWS},
        {"overshoot and return", {0, 0, 10, 0, 20, 0, 30, 0, 20, 0}, 0.1f, SWIPE_NONE},
        {"kinked start", {0, 0, 10, 5, 20, 0, 30, 0, 40, 0, 50, 0}, 0.1f, SWIPE_X_GROWS},
        {"kinked start, strict", {0, 0, 10, 5, 20, 0, 30, 0, 40, 0, 50, 0}, 0.05f, SWIPE_NONE},
        // A residual of 0 must still be exceeded.
        {"straight, no linearity allowed", Line(5, 10, 0), 0.0f, SWIPE_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(Swipe(c.t, c.thr), c.code) << c.name;
    EXPECT_EQ(Trj_Swipe(nullptr, 8, 0.1f, 0.0f), SWIPE_NONE);
}

TEST(StrokeSwipe, SearchFindsALongStraightSection) {
    // A short run right and back, then a long straight run down the screen:
    // too crooked as a whole, but the second section is a swipe.
    Trj t = Join({0, 0, 2, 0, 4, 0, 6, 0, 4, 0}, Line(11, 0, 10, 4, 10));
    EXPECT_EQ(Swipe(t), SWIPE_NONE);
    EXPECT_EQ(Search(t), SWIPE_Y_GROWS);
    // A straight trajectory is its own first section.
    EXPECT_EQ(Search(Line(6, -10, 0)), SWIPE_X_FALLS);
    // Only short sections: nothing.
    EXPECT_EQ(Search({0, 0, 10, 0, 20, 0, 10, 0, 0, 0, 10, 0, 20, 0, 10, 0}), SWIPE_NONE);
    // Too much skipped before a section starts.
    Trj wiggle;
    for (int i = 0; i < 12; ++i)
        wiggle.insert(wiggle.end(), {static_cast<float>(i % 2 ? 30 : 0), 0.0f});
    EXPECT_EQ(Search(Join(wiggle, Line(6, 0, 10, 0, 10))), SWIPE_NONE);
    // A section whose straight distance is exactly 0.8 of the path (8 of
    // 10) is not long enough; 8 of 9 is.
    EXPECT_EQ(Search({0, 0, 2, 0, 4, 0, 6, 0, 8, 0, 7, 0, 6, 0}), SWIPE_NONE);
    EXPECT_EQ(Search({0, 0, 2, 0, 4, 0, 6, 0, 8, 0, 7, 0}), SWIPE_X_GROWS);
    EXPECT_EQ(Search({}), SWIPE_NONE);
    EXPECT_EQ(Trj_Swipe_MultipleSearch(nullptr, 9, 0.1f, 0.0f), SWIPE_NONE);
}

TEST(StrokeSwipe, StartAndLength) {
    float lead = -1;
    Trj t = {0, 0, 10, 0, 0, 0, 0, 5, 0, 10};
    EXPECT_EQ(GetStartPos(t.data(), 5, lead), 2);  // the first turn below 90 degrees
    EXPECT_FLOAT_EQ(lead, 20.0f);
    EXPECT_EQ(GetStartPos(t.data(), 2, lead), 2);
    EXPECT_EQ(lead, 0.0f);
    Trj three = {0, 0, 10, 0, 20, 0};
    EXPECT_EQ(GetStartPos(three.data(), 3, lead), 0);
    Trj zigzag = {0, 0, 10, 0, 0, 0, 10, 0};
    EXPECT_EQ(GetStartPos(zigzag.data(), 4, lead), 4);  // no such turn

    Trj p = {0, 0, 3, 4, 3, 5, 4, 6};
    EXPECT_EQ(GetTrjLength(p.data(), 0, 2), 6);
    EXPECT_EQ(GetTrjLength(p.data(), 2, 3), 1);  // 1.41 truncated
    EXPECT_EQ(GetTrjLength(p.data(), 2, 2), 0);
    EXPECT_EQ(GetTrjLength(p.data(), 3, 1), 0);
    EXPECT_EQ(GetTrjLength(nullptr, 0, 3), 0);
}

TEST(StrokeSwipe, LineFitAndResidual) {
    auto fit = [](const Trj& pts, float* param) {
        float s[5] = {0, 0, 0, 0, 0};
        for (size_t i = 0; i < pts.size(); i += 2) {
            float x = pts[i], y = pts[i + 1];
            s[0] += x;
            s[1] += y;
            s[2] += x * x;
            s[3] += y * y;
            s[4] += x * y;
        }
        GetEigen_2x2(static_cast<int>(pts.size() / 2), s, param);
    };
    // Points on y = 2x + 1: a unit normal, and every point on the line.
    Trj onLine = {0, 1, 1, 3, 2, 5, 3, 7};
    float l[3];
    fit(onLine, l);
    EXPECT_NEAR(l[0] * l[0] + l[1] * l[1], 1.0f, 1e-6f);
    EXPECT_NEAR(CalculateLineCost(onLine.data(), 4, l), 0.0f, 1e-4f);
    float off[2] = {0, 3};  // two above the line at x = 0: 2 / sqrt(5) away
    EXPECT_NEAR(CalculateLineCost(off, 1, l), 2.0f / sqrtf(5.0f), 1e-4f);
    EXPECT_EQ(CalculateLineCost(onLine.data(), 0, l), 0.0f);

    // Clouds along 30, 60 and 150 degrees around (5, 3): the normal lies
    // across each, and the residual is the distance from that line.
    for (double deg : {30.0, 60.0, 150.0}) {
        const float u[2] = {static_cast<float>(cos(deg * M_PI / 180)),
                            static_cast<float>(sin(deg * M_PI / 180))};
        const float nrm[2] = {-u[1], u[0]};
        Trj cloud;
        for (float k : {10.0f, -10.0f, 6.0f, -6.0f})
            cloud.insert(cloud.end(), {5 + k * u[0], 3 + k * u[1]});
        for (float k : {2.0f, -2.0f}) cloud.insert(cloud.end(), {5 + k * nrm[0], 3 + k * nrm[1]});
        fit(cloud, l);
        EXPECT_NEAR(fabsf(l[0] * nrm[0] + l[1] * nrm[1]), 1.0f, 1e-4f) << deg;
        EXPECT_NEAR(l[0] * 5 + l[1] * 3 + l[2], 0.0f, 1e-4f) << deg;
        EXPECT_NEAR(CalculateLineCost(cloud.data(), 4, l), 0.0f, 1e-4f) << deg;
        EXPECT_NEAR(CalculateLineCost(cloud.data(), 6, l), 2.0f, 1e-4f) << deg;
    }

    // One point: nothing written.
    float keep[3] = {7, 8, 9};
    fit({1, 1}, keep);
    EXPECT_EQ(keep[0], 7.0f);

    // A nearly square set, whose discriminant rounds below 0: still a unit
    // normal, never NaN.
    Trj square = {43.2000008f, 12.4055996f, 29.1944008f, 26.3999977f,
                  15.2000017f, 12.3943996f, 29.2056007f, -1.59999943f};
    fit(square, l);
    for (float v : l) EXPECT_TRUE(isfinite(v));
    EXPECT_NEAR(l[0] * l[0] + l[1] * l[1], 1.0f, 1e-5f);
}

}  // namespace
