// Multi-finger detection on synthetic baselined frames: finger blobs as
// elongated Gaussians, and frames that must give no finger.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include "blob_frames.h"
#include "dak/dak_hooks.h"
#include "mfd.h"
#include "named_cases.h"

namespace {

constexpr uint16_t kW = 16;     // Rx lines, x
constexpr uint16_t kH = 28;     // Tx lines, y
constexpr float kPitch = 4.0f;  // mm per line both ways

MFD_Input_sParam params() {
    return MFD_Input_sParam{.nWidth = kW,
                            .nHeight = kH,
                            .nSensorWidthInMm = kPitch,
                            .nSensorHeightInMm = kPitch,
                            .nNumTxPixel = 2400,
                            .nNumRxPixel = 1080,
                            .nNoiseLvl = 50,
                            .nMaxFingerNumber = 2,
                            .nMinValFactorPercentage = 20,
                            .nNumGreyLevels = 8,
                            .nFingerLengthWidthRatio = 2.0f,
                            .nFingerAreaMM2 = 100,
                            .nMinBlobLengthMM = 20.0f,
                            .nMaxBlobWidthMM = 60.0f,
                            .nBlobSearchWidth = 7.5f,
                            .nProjBlobLength = 10.0f,
                            .bSmallerSecond = 0,
                            .bAngleCorrection = 0};
}

using blob_frames::Blob;
using blob_frames::kPi;

std::vector<int16_t> frameOf(const std::vector<Blob>& blobs, uint16_t w = kW, uint16_t h = kH) {
    return blob_frames::frameOf(blobs, w, h);
}

// The detector's line units are 1-based: the frame's line i is at i + 1.
constexpr float kLine = 1.0f;

struct Detection {
    MFD_eStatus status;
    MFD_Output_sFingerInfo info;
    MFD_out out;
};

Detection detect(const MFD_Input_sParam& p, const std::vector<int16_t>& frame) {
    MFD_Handle h = MFD_Initialize(&p);
    EXPECT_NE(h, 0u);
    Detection d{};
    d.out.bb.angle = -1;  // untouched unless a finger is found
    d.status = MFD_ProcessFrm(h, &d.info, &d.out, frame.data());
    MFD_Release(h);
    return d;
}

double angleGap(double a, double b) {
    double d = fmod(fabs(a - b), 180.0);
    return fmin(d, 180.0 - d);
}

struct AngleCase {
    const char* name;
    float deg;
};
using named_cases::CaseName;
using named_cases::PrintTo;

class OneFinger : public ::testing::TestWithParam<AngleCase> {};

// One finger: its centre, angle and ends, and the box is its rectangle.
TEST_P(OneFinger, CentreAngleAndEnds) {
    const float deg = GetParam().deg;
    Detection d = detect(params(), frameOf({{7.5f, 13.0f, deg}}));
    ASSERT_EQ(d.status, MFD_DETECTED_FINGER);
    ASSERT_EQ(d.info.nNumFingers, 1);
    EXPECT_EQ(d.out.nFingers, 1);
    const MFD_sFinger& f = d.info.asFinger[0];
    EXPECT_NEAR(f.sFingerCenterPos.nX, 7.5f + kLine, 0.3);
    EXPECT_NEAR(f.sFingerCenterPos.nY, 13.0f + kLine, 0.3);
    EXPECT_LT(angleGap(f.nAngle, deg), 2.0);
    EXPECT_GE(f.nAngle, 0.0f);
    EXPECT_LT(f.nAngle, 180.0f);
    // The ends lie on the axis, as far apart as the finger is long.
    double ex = f.asFingerCenterEnds[1].nX - f.asFingerCenterEnds[0].nX;
    double ey = f.asFingerCenterEnds[1].nY - f.asFingerCenterEnds[0].nY;
    EXPECT_NEAR(hypot(ex, ey), f.nLength, 1e-3);
    EXPECT_GT(f.nLength, 2 * 3.0f);
    EXPECT_LT(angleGap(atan2(ey, ex) * 180.0 / kPi, deg), 2.0);
    // A finger along x runs from its left end, one along y from its upper.
    const double c = fabs(cos(deg * kPi / 180.0)), s = fabs(sin(deg * kPi / 180.0));
    if (c > s + 0.1) {
        EXPECT_GT(ex, 0.0);
    } else if (s > c + 0.1) {
        EXPECT_GT(ey, 0.0);
    }
    // The box is the finger's rectangle, in pixels per line 1080/16, 2400/28.
    MFD_boundingBox rect{};
    computeBoundingBox(&d.info, 67.0f, 85.0f, &rect);
    EXPECT_FLOAT_EQ(d.out.bb.angle, f.nAngle);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(d.out.bb.pts[k].nX, rect.pts[k].nX);
        EXPECT_FLOAT_EQ(d.out.bb.pts[k].nY, rect.pts[k].nY);
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, OneFinger,
                         ::testing::Values(AngleCase{"alongX", 0}, AngleCase{"deg30", 30},
                                           AngleCase{"deg60", 60}, AngleCase{"alongY", 90},
                                           AngleCase{"deg120", 120}, AngleCase{"deg135", 135},
                                           AngleCase{"deg150", 150}),
                         CaseName<AngleCase>);

TEST(MultiFingerDetection, FingersSideBySideInReadingOrder) {
    // Two fingers along y: ordered by centre x, smallest first.
    Detection up = detect(params(), frameOf({{11.0f, 13.0f, 90}, {4.0f, 13.0f, 90}}));
    ASSERT_EQ(up.info.nNumFingers, 2);
    EXPECT_NEAR(up.info.asFinger[0].sFingerCenterPos.nX, 4.0f + kLine, 0.3);
    EXPECT_NEAR(up.info.asFinger[1].sFingerCenterPos.nX, 11.0f + kLine, 0.3);
    EXPECT_LT(angleGap(up.out.bb.angle, 90), 2.0);
    // Two fingers along x: ordered by centre y, largest first.
    Detection across = detect(params(), frameOf({{7.5f, 7.0f, 0}, {7.5f, 20.0f, 0}}));
    ASSERT_EQ(across.info.nNumFingers, 2);
    EXPECT_NEAR(across.info.asFinger[0].sFingerCenterPos.nY, 20.0f + kLine, 0.3);
    EXPECT_NEAR(across.info.asFinger[1].sFingerCenterPos.nY, 7.0f + kLine, 0.3);
    EXPECT_LT(angleGap(across.out.bb.angle, 0), 2.0);
}

TEST(MultiFingerDetection, CollinearPiecesMergeIntoOneFinger) {
    // Two short pieces on one axis with a gap below the lower cut between
    // them: each alone is too stubby, joined they are one long finger.
    std::vector<Blob> pieces = {{4.0f, 14.0f, 0, 1.5f, 0.8f, 1000},
                                {11.5f, 14.0f, 0, 1.5f, 0.8f, 1000}};
    MFD_Input_sParam p = params();
    Detection alone = detect(p, frameOf({pieces[0]}));
    EXPECT_EQ(alone.status, MFD_NO_FINGER);
    Detection joined = detect(p, frameOf(pieces));
    ASSERT_EQ(joined.info.nNumFingers, 1);
    const MFD_sFinger& f = joined.info.asFinger[0];
    EXPECT_NEAR(f.sFingerCenterPos.nX, 7.75f + kLine, 0.3);
    EXPECT_NEAR(f.sFingerCenterPos.nY, 14.0f + kLine, 0.3);
    EXPECT_GT(f.nLength, 7.5f);
    // Off the axis by more than the corridor they stay apart (and stubby).
    std::vector<Blob> apart = pieces;
    apart[1].cy = 22.0f;
    EXPECT_EQ(detect(p, frameOf(apart)).status, MFD_NO_FINGER);
}

// The same on a slanted axis: the distance from the axis counts both ways.
TEST(MultiFingerDetection, SlantedPiecesMergeOnlyAlongTheirAxis) {
    const float deg = 30.0f;
    const float ax = cosf(deg * static_cast<float>(kPi) / 180.0f);
    const float ay = sinf(deg * static_cast<float>(kPi) / 180.0f);
    auto piece = [&](float along, float across) {
        return Blob{7.75f + along * ax - across * ay,
                    14.0f + along * ay + across * ax,
                    deg,
                    1.5f,
                    0.8f,
                    1000};
    };
    MFD_Input_sParam p = params();
    Detection joined = detect(p, frameOf({piece(-3.75f, 0), piece(3.75f, 0)}));
    ASSERT_EQ(joined.info.nNumFingers, 1);
    EXPECT_NEAR(joined.info.asFinger[0].sFingerCenterPos.nX, 7.75f + kLine, 0.3);
    EXPECT_NEAR(joined.info.asFinger[0].sFingerCenterPos.nY, 14.0f + kLine, 0.3);
    EXPECT_LT(angleGap(joined.info.asFinger[0].nAngle, deg), 3.0);
    // 3 lines (12 mm) across the axis: beyond the corridor, though less than
    // 7.5 mm of it lies along x.
    EXPECT_EQ(detect(p, frameOf({piece(-3.75f, 0), piece(3.75f, 3.0f)})).status, MFD_NO_FINGER);
}

// A finger in a corner and its mirror image in the other: the corner
// values count like any other, so the two are measured alike.
TEST(MultiFingerDetection, CornerValuesCount) {
    for (float cy : {0.0f, 3.0f}) {
        SCOPED_TRACE(cy);
        Detection left = detect(params(), frameOf({{0.0f, cy, 90}}));
        Detection right = detect(params(), frameOf({{kW - 1.0f, cy, 90}}));
        ASSERT_EQ(left.info.nNumFingers, 1);
        ASSERT_EQ(right.info.nNumFingers, 1);
        const MFD_sFinger& l = left.info.asFinger[0];
        const MFD_sFinger& r = right.info.asFinger[0];
        EXPECT_NEAR(l.sFingerCenterPos.nX, kW + 1.0f - r.sFingerCenterPos.nX, 1e-3);
        EXPECT_NEAR(l.sFingerCenterPos.nY, r.sFingerCenterPos.nY, 1e-3);
        EXPECT_NEAR(l.nLength, r.nLength, 1e-3);
        EXPECT_NEAR(l.nAngle, 180.0f - r.nAngle, 1e-2);
    }
}

TEST(MultiFingerDetection, FingerCountAndOrderByVolume) {
    std::vector<Blob> four = {{2.0f, 13.0f, 90, 3.0f, 0.8f, 1100},
                              {6.0f, 13.0f, 90, 3.0f, 0.8f, 1400},
                              {10.0f, 13.0f, 90, 3.0f, 0.8f, 1000},
                              {14.0f, 13.0f, 90, 3.0f, 0.8f, 1200}};
    MFD_Input_sParam p = params();
    p.nMaxFingerNumber = 1;
    Detection one = detect(p, frameOf(four));
    ASSERT_EQ(one.info.nNumFingers, 1);
    EXPECT_NEAR(one.info.asFinger[0].sFingerCenterPos.nX, 6.0f + kLine, 0.3);
    // A stored count beyond what the record holds reports the three largest
    // (volumes 1400, 1200, 1100), in order along x.
    p.nMaxFingerNumber = 7;
    Detection many = detect(p, frameOf(four));
    ASSERT_EQ(many.info.nNumFingers, 3);
    EXPECT_EQ(many.out.nFingers, 3);
    EXPECT_NEAR(many.info.asFinger[0].sFingerCenterPos.nX, 2.0f + kLine, 0.3);
    EXPECT_NEAR(many.info.asFinger[1].sFingerCenterPos.nX, 6.0f + kLine, 0.3);
    EXPECT_NEAR(many.info.asFinger[2].sFingerCenterPos.nX, 14.0f + kLine, 0.3);
}

TEST(MultiFingerDetection, EndsStayOnTheFrame) {
    for (const Blob& b : {Blob{1.5f, 13.0f, 0}, Blob{14.0f, 13.0f, 0}, Blob{7.5f, 2.0f, 90},
                          Blob{7.5f, 25.5f, 90}, Blob{2.5f, 2.5f, 45}}) {
        Detection d = detect(params(), frameOf({b}));
        ASSERT_EQ(d.info.nNumFingers, 1) << b.cx << "," << b.cy;
        for (const MFD_sPos& e : d.info.asFinger[0].asFingerCenterEnds) {
            EXPECT_GE(e.nX, 1.0f);
            EXPECT_LE(e.nX, kW);
            EXPECT_GE(e.nY, 1.0f);
            EXPECT_LE(e.nY, kH);
        }
    }
}

struct NoFingerCase {
    const char* name;
    int16_t noise;
    uint8_t minPercent;
    Blob blob;
    float maxWidth = 60.0f;   // nMaxBlobWidthMM
    float minLength = 20.0f;  // nMinBlobLengthMM
};

class NoFinger : public ::testing::TestWithParam<NoFingerCase> {};

TEST_P(NoFinger, BothCountsZeroAndTheBoxUntouched) {
    const NoFingerCase& tc = GetParam();
    MFD_Input_sParam p = params();
    p.nNoiseLvl = tc.noise;
    p.nMinValFactorPercentage = tc.minPercent;
    p.nMaxBlobWidthMM = tc.maxWidth;
    p.nMinBlobLengthMM = tc.minLength;
    Detection d = detect(p, frameOf({tc.blob}));
    EXPECT_EQ(d.status, MFD_NO_FINGER);
    EXPECT_EQ(d.info.nNumFingers, 0);
    EXPECT_EQ(d.out.nFingers, 0);
    EXPECT_EQ(d.out.bb.angle, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, NoFinger,
    ::testing::Values(NoFingerCase{"maximumAtTheNoiseLevel", 1000, 20, {7.5f, 13.0f, 90}},
                      NoFingerCase{"maximumBelowTheNoiseLevel", 1200, 20, {7.5f, 13.0f, 90}},
                      NoFingerCase{"lowerCutAtTheMaximum", 50, 100, {7.5f, 13.0f, 90}},
                      NoFingerCase{"roundBlob", 50, 20, {7.5f, 13.0f, 0, 1.5f, 1.5f, 1000}},
                      // Long enough but wider than the width cut, and the other way round.
                      NoFingerCase{"widerThanTheWidthCut", 50, 20, {7.5f, 13.0f, 90}, 5.0f},
                      NoFingerCase{
                          "shorterThanTheLengthCut", 50, 20, {7.5f, 13.0f, 90}, 60.0f, 1000.0f}),
    CaseName<NoFingerCase>);

TEST(MultiFingerDetection, GeometryItCannotMeasureIsRefused) {
    dak_hook_log_clear();
    MFD_Input_sParam p = params();
    p.nWidth = 0;
    EXPECT_EQ(MFD_Initialize(&p), 0u);
    p = params();
    p.nSensorHeightInMm = 0.0f;
    EXPECT_EQ(MFD_Initialize(&p), 0u);
    p = params();
    p.nWidth = 300;
    p.nHeight = 300;  // more values than the 16-bit count
    EXPECT_EQ(MFD_Initialize(&p), 0u);
    EXPECT_EQ(dak_hook_log_count("[AUE] : MFD_Initialize: cannot measure", 3), 3u);
    EXPECT_EQ(MFD_Initialize(nullptr), 0u);
    MFD_Release(0);
}

// 72 peaks on a 72 x 64 frame: a level labels at most 64 components, and
// the tree holds 255 nodes. Diamonds shrink level by level (four nodes
// each): the 64th of the fourth size and every component of the two levels
// after it find the tree full. Plateaus keep one node through every level.
struct TreeCase {
    const char* name;
    bool diamonds;
    size_t exceeded;
};

class ComponentTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ComponentTree, NodesBeyondTheTreeAreIgnored) {
    constexpr uint16_t w = 72, h = 64;
    std::vector<int16_t> f(size_t{w} * h, 0);
    const int16_t ring[4] = {400, 300, 200, 130};
    for (int py = 0; py < 8; ++py) {
        for (int px = 0; px < 9; ++px) {
            int cx = px * 8 + 3, cy = py * 8 + 3;
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    int d = abs(dx) + abs(dy);
                    if (d > 3) continue;
                    f[size_t(cy + dy) * w + size_t(cx + dx)] = GetParam().diamonds ? ring[d] : 400;
                }
            }
        }
    }
    MFD_Input_sParam p = params();
    p.nWidth = w;
    p.nHeight = h;
    dak_hook_log_clear();
    detect(p, f);
    EXPECT_EQ(dak_hook_log_count("[AUE] : tree size exceeded", 3), GetParam().exceeded);
}

INSTANTIATE_TEST_SUITE_P(Peaks, ComponentTree,
                         ::testing::Values(TreeCase{"diamonds", true, 129},
                                           TreeCase{"plateaus", false, 0}),
                         CaseName<TreeCase>);

}  // namespace
