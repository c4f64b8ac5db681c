// The oriented box of the finger segments: one finger's rectangle, and the
// box along the mean direction of the first two fingers around all of them.
#include <gtest/gtest.h>
#include <math.h>

#include "dak/dak_hooks.h"
#include "mfd.h"
#include "named_cases.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

MFD_sFinger finger(float x0, float y0, float x1, float y1, float angle) {
    MFD_sFinger f{};
    f.asFingerCenterEnds[0] = {x0, y0};
    f.asFingerCenterEnds[1] = {x1, y1};
    f.sFingerCenterPos = {(x0 + x1) / 2, (y0 + y1) / 2};
    f.nAngle = angle;
    return f;
}

// A finger through (cx, cy) at `deg` of length len (line units), with the
// end order and angle the detector gives it.
MFD_sFinger fingerAt(float cx, float cy, float len, float deg) {
    double a = deg * kPi / 180.0;
    float dx = static_cast<float>(len / 2 * cos(a));
    float dy = static_cast<float>(len / 2 * sin(a));
    return finger(cx - dx, cy - dy, cx + dx, cy + dy, deg);
}

// Coordinates of p along and across the direction `deg`.
void project(const MFD_sPos& p, double deg, double* along, double* across) {
    double a = deg * kPi / 180.0;
    *along = p.nX * cos(a) + p.nY * sin(a);
    *across = -p.nX * sin(a) + p.nY * cos(a);
}

// The corners of one finger's rectangle, through the one-finger box.
void rectOf(const MFD_sFinger& f, float sx, float sy, MFD_sPos out[4]) {
    MFD_Output_sFingerInfo info{};
    info.nNumFingers = 1;
    info.asFinger[0] = f;
    MFD_boundingBox b{};
    computeBoundingBox(&info, sx, sy, &b);
    for (int k = 0; k < 4; ++k) out[k] = b.pts[k];
}

double dist(const MFD_sPos& a, const MFD_sPos& b) {
    return hypot(a.nX - b.nX, a.nY - b.nY);
}

TEST(FingerBoundingBox, HorizontalFingerIsItsRectangle) {
    MFD_Output_sFingerInfo info{};
    info.nNumFingers = 1;
    info.asFinger[0] = finger(2, 5, 10, 5, 0);
    MFD_boundingBox b{};
    computeBoundingBox(&info, 10, 10, &b);
    const float half = 40.0f / 3.0f;
    EXPECT_FLOAT_EQ(b.pts[0].nX, 20);
    EXPECT_FLOAT_EQ(b.pts[0].nY, 50 + half);
    EXPECT_FLOAT_EQ(b.pts[1].nX, 100);
    EXPECT_FLOAT_EQ(b.pts[1].nY, 50 + half);
    EXPECT_FLOAT_EQ(b.pts[2].nX, 100);
    EXPECT_FLOAT_EQ(b.pts[2].nY, 50 - half);
    EXPECT_FLOAT_EQ(b.pts[3].nX, 20);
    EXPECT_FLOAT_EQ(b.pts[3].nY, 50 - half);
    EXPECT_FLOAT_EQ(b.angle, 0);
}

struct SlantCase {
    const char* name;
    float deg;
};
using named_cases::CaseName;
using named_cases::PrintTo;

class SlantedFinger : public ::testing::TestWithParam<SlantCase> {};

// A slanted finger's rectangle: a third as wide as long, its long sides
// along the finger, its short sides through the ends.
TEST_P(SlantedFinger, RectangleRunsAlongTheFinger) {
    const float deg = GetParam().deg;
    MFD_sFinger f = fingerAt(8, 9, 6, deg);
    MFD_sPos c[4];
    rectOf(f, 10, 10, c);
    // Opposite sides equal, one pair as long as the finger, the other a
    // third of that, at right angles, the long pair along the finger.
    const double d01 = dist(c[0], c[1]), d12 = dist(c[1], c[2]);
    EXPECT_NEAR(dist(c[2], c[3]), d01, 1e-3);
    EXPECT_NEAR(dist(c[3], c[0]), d12, 1e-3);
    EXPECT_NEAR(fmin(d01, d12), 20, 1e-3);
    EXPECT_NEAR(fmax(d01, d12), 60, 1e-3);
    const MFD_sPos& a0 = d01 > d12 ? c[0] : c[1];
    const MFD_sPos& a1 = d01 > d12 ? c[1] : c[2];
    double lx = a1.nX - a0.nX, ly = a1.nY - a0.nY;
    double ux = c[1].nX - c[0].nX, uy = c[1].nY - c[0].nY;
    double vx = c[2].nX - c[1].nX, vy = c[2].nY - c[1].nY;
    EXPECT_NEAR(ux * vx + uy * vy, 0, 1e-2);
    double a = deg * kPi / 180.0;
    EXPECT_NEAR(lx * -sin(a) + ly * cos(a), 0, 1e-2);
    // The rectangle's centre is the finger's centre.
    EXPECT_NEAR((c[0].nX + c[2].nX) / 2, 80, 1e-3);
    EXPECT_NEAR((c[0].nY + c[2].nY) / 2, 90, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Angles, SlantedFinger,
                         ::testing::Values(SlantCase{"deg30", 30}, SlantCase{"deg60", 60},
                                           SlantCase{"deg90", 90}, SlantCase{"deg120", 120},
                                           SlantCase{"deg160", 160}),
                         CaseName<SlantCase>);

struct MeanCase {
    const char* name;
    float a1, a2, a3;  // a3 < 0: two fingers
    float mean;
};

class FingerGroupBox : public ::testing::TestWithParam<MeanCase> {};

// Several fingers: the box runs along the mean of the first two angles
// (the short way round the half circle) and holds every finger rectangle.
TEST_P(FingerGroupBox, AlongTheMeanAngleAroundAllRectangles) {
    const MeanCase& tc = GetParam();
    MFD_Output_sFingerInfo info{};
    info.asFinger[0] = fingerAt(6, 6, 6, tc.a1);
    info.asFinger[1] = fingerAt(12, 10, 8, tc.a2);
    info.nNumFingers = 2;
    if (tc.a3 >= 0) {
        info.asFinger[2] = fingerAt(9, 16, 5, tc.a3);
        info.nNumFingers = 3;
    }
    MFD_boundingBox b{};
    computeBoundingBox(&info, 10, 10, &b);
    EXPECT_NEAR(b.angle, tc.mean, 1e-4);

    // Sides along and across the mean direction.
    double alongLo = 1e9, alongHi = -1e9, acrossLo = 1e9, acrossHi = -1e9;
    for (const MFD_sPos& p : b.pts) {
        double u, v;
        project(p, tc.mean, &u, &v);
        alongLo = fmin(alongLo, u);
        alongHi = fmax(alongHi, u);
        acrossLo = fmin(acrossLo, v);
        acrossHi = fmax(acrossHi, v);
    }
    for (int k = 0; k < 4; ++k) {
        double u, v;
        project(b.pts[k], tc.mean, &u, &v);
        EXPECT_TRUE(fabs(u - alongLo) < 1e-2 || fabs(u - alongHi) < 1e-2) << "corner " << k;
        EXPECT_TRUE(fabs(v - acrossLo) < 1e-2 || fabs(v - acrossHi) < 1e-2) << "corner " << k;
    }
    // Every corner of every finger rectangle lies inside, and touches the box.
    bool touches[4] = {};
    for (int i = 0; i < info.nNumFingers; ++i) {
        MFD_sPos c[4];
        rectOf(info.asFinger[i], 10, 10, c);
        for (const MFD_sPos& p : c) {
            double u, v;
            project(p, tc.mean, &u, &v);
            EXPECT_GE(u, alongLo - 1e-2);
            EXPECT_LE(u, alongHi + 1e-2);
            EXPECT_GE(v, acrossLo - 1e-2);
            EXPECT_LE(v, acrossHi + 1e-2);
            touches[0] |= fabs(u - alongLo) < 1e-2;
            touches[1] |= fabs(u - alongHi) < 1e-2;
            touches[2] |= fabs(v - acrossLo) < 1e-2;
            touches[3] |= fabs(v - acrossHi) < 1e-2;
        }
    }
    for (bool t : touches) EXPECT_TRUE(t);
}

INSTANTIATE_TEST_SUITE_P(Means, FingerGroupBox,
                         ::testing::Values(MeanCase{"deg10and170WrapToZero", 10, 170, -1, 0},
                                           MeanCase{"deg30and60", 30, 60, -1, 45},
                                           MeanCase{"deg5and135ShortWayRound", 5, 135, -1, 160},
                                           MeanCase{"deg80and100", 80, 100, -1, 90},
                                           MeanCase{"threeFingersFirstTwoSetDirection", 30, 60, 150,
                                                    45}),
                         CaseName<MeanCase>);

TEST(FingerBoundingBox, EmptyFingerRecordLeavesTheBox) {
    dak_hook_log_clear();
    MFD_Output_sFingerInfo info{};
    MFD_boundingBox b{};
    b.angle = 7;
    b.pts[2] = {3, 4};
    computeBoundingBox(&info, 10, 10, &b);
    EXPECT_EQ(b.angle, 7);
    EXPECT_EQ(b.pts[2].nX, 3);
    EXPECT_EQ(b.pts[2].nY, 4);
    EXPECT_EQ(dak_hook_log_count("[AUE] : computeBoundingBox: number of fingers is <= 0!", 3), 1u);
}

}  // namespace
