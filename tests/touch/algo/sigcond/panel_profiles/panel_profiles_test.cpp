// Panel profiles: their baseline scores, stuck-baseline checks, edge repairs,
// the bezel filter and the signature boost, on small hand-made images.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "algo/panel_profiles.h"
#include "algo/vrex_internal.h"
#include "named_cases.h"

namespace {

using Image = std::vector<int16_t>;

void panel(int rows, int cols) {
    touch_runtime.Row = static_cast<uint16_t>(rows);
    touch_runtime.Col = static_cast<uint16_t>(cols);
    touch_runtime.PixelNum = static_cast<uint16_t>(rows * cols);
}

size_t at(int r, int c, int cols) {
    return static_cast<size_t>(r * cols + c);
}

struct ScoreCase {
    int spikeRow, spikeCol;
    uint16_t score;
};

class Profile1Score : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(Profile1Score, TheNotchEntriesAreDividedButNotScored) {
    constexpr int R = 8, C = 12;
    panel(R, C);
    Image img(R * C, 0), rd(R * C), d(R * C);
    img[at(GetParam().spikeRow, GetParam().spikeCol, C)] = 800;
    EXPECT_EQ(profile1_score_baseline(img.data(), rd.data(), d.data(), R, C, 20, -20, nullptr,
                                      nullptr, nullptr),
              GetParam().score);
}

// A spike makes four differential entries of +-100 after the division by 8;
// at (2, 6) one of them is the notch entry (1, 6).
INSTANTIATE_TEST_SUITE_P(Spikes, Profile1Score,
                         ::testing::Values(ScoreCase{2, 6, 300}, ScoreCase{2, 8, 400},
                                           ScoreCase{0, 0, 0}),
                         [](const ::testing::TestParamInfo<ScoreCase>& i) {
                             return "SpikeAtRow" + std::to_string(i.param.spikeRow) + "Col" +
                                    std::to_string(i.param.spikeCol);
                         });

TEST(PanelScores, FlatImagesScoreNothingAndSpikesScore) {
    constexpr int R = 14, C = 10;
    panel(R, C);
    Image rd(R * C), d(R * C);
    Image flat(R * C, 40);
    EXPECT_EQ(profile2_score_baseline(flat.data(), rd.data(), d.data(), R, C, 20, -20, nullptr,
                                      nullptr, nullptr),
              0);
    EXPECT_EQ(profile3_score_baseline(flat.data(), rd.data(), d.data(), R, C, 20, -20, nullptr,
                                      nullptr, nullptr),
              0);
    Image spike = flat;
    spike[at(5, 5, C)] = 840;
    EXPECT_GT(profile2_score_baseline(spike.data(), rd.data(), d.data(), R, C, 20, -20, nullptr,
                                      nullptr, nullptr),
              0);
    EXPECT_GT(profile3_score_baseline(spike.data(), rd.data(), d.data(), R, C, 20, -20, nullptr,
                                      nullptr, nullptr),
              0);
    // Panel 2 never scores its first line: a spike there counts only below.
    Image top = flat;
    top[at(0, 5, C)] = 840;
    EXPECT_EQ(profile2_score_baseline(top.data(), rd.data(), d.data(), R, C, 20, -20, nullptr,
                                      nullptr, nullptr),
              0);
}

class Profile1Stuck : public ::testing::Test {
  protected:
    static constexpr int R = 6, C = 12;
    void SetUp() override {
        panel(R, C);
        cfg->touchDetection.fingerMinPk = 100;
        cfg->baselineProcess.stuckFrameCount = 3;
        // Start over: a frame with a touch resets the count.
        Image touched(R * C, 0);
        touched[0] = 500;
        profile1_check_stuck_baseline(touched.data(), cfg.get());
    }
    int16_t frame(int r, int c) {
        Image img(R * C, 0);
        img[at(r, c, C)] = -200;
        return profile1_check_stuck_baseline(img.data(), cfg.get());
    }
    std::unique_ptr<vrex_config_type> cfg = std::make_unique<vrex_config_type>();
};

// The first frame at a new place only takes the place; the count starts on
// the next one.
TEST_F(Profile1Stuck, ABorderMinimumThatStaysIsStuckOnceThenStartsOver) {
    std::vector<int16_t> got;
    for (int f = 0; f < 7; ++f) got.push_back(frame(0, 3));
    EXPECT_EQ((std::vector<int16_t>{0, 0, 0, 1, 0, 0, 1}), got);
}

TEST_F(Profile1Stuck, AMovingMinimumResetsTheCount) {
    frame(0, 3);
    frame(0, 3);
    std::vector<int16_t> got;
    for (int f = 0; f < 4; ++f) got.push_back(frame(0, 4));  // moved: the count restarts
    EXPECT_EQ((std::vector<int16_t>{0, 0, 0, 1}), got);
}

TEST_F(Profile1Stuck, TheNotchPixelsCountLikeTheBorder) {
    std::vector<int16_t> notch;
    for (int f = 0; f < 4; ++f) notch.push_back(frame(1, 6));
    EXPECT_EQ((std::vector<int16_t>{0, 0, 0, 1}), notch);
    EXPECT_EQ((std::vector<int16_t>{frame(1, 7), frame(1, 7), frame(1, 7)}),
              (std::vector<int16_t>{0, 0, 0}));
}

TEST(Profile1EdgeNoise, ThirteenModerateEdgeSamplesTriggerTheSuppression) {
    constexpr int R = 16, C = 4;
    panel(R, C);
    for (int moderate : {12, 13}) {
        Image img(R * C, 0);
        for (int r = 0; r < moderate; ++r) img[at(r, 0, C)] = 50;
        const Image before = img;
        EXPECT_EQ(profile1_suppress_edge_noise(img.data(), R, C), moderate == 13 ? 1 : 0);
        if (moderate == 12) {
            EXPECT_EQ(before, img);
        } else {
            EXPECT_EQ(img[at(0, 0, C)], 20);
            EXPECT_EQ(img[at(15, 0, C)], 0);
        }
    }
}

TEST(Profile179EdgeNoise, ASingleStrongEdgeSampleLeavesTheEdgeAlone) {
    constexpr int R = 6, C = 5;
    panel(R, C);
    touch_runtime.ThreshVal = 100;
    Image img(R * C, 0);
    img[at(1, 0, C)] = 600;
    img[at(4, 0, C)] = 300;  // a candidate, with p = 0 < 300 / 4
    const Image before = img;
    EXPECT_EQ(profile179_suppress_edge_noise(img.data(), R, C), 0);
    EXPECT_EQ(before, img);
    img[at(2, 0, C)] = 600;  // two strong samples: the candidate goes
    profile179_suppress_edge_noise(img.data(), R, C);
    EXPECT_EQ(img[at(4, 0, C)], 0);
}

TEST(Profile179Bezel, AStrongFirstColumnGivesItsShareToTheFirstTwoColumns) {
    constexpr int R = 25, C = 4;
    panel(R, C);
    Image img(R * C, 0);
    img[at(0, 0, C)] = 1400;
    EXPECT_EQ(profile179_self_cap_bezel_filter(0, 0, img.data(), 100), 30);
    EXPECT_EQ(profile179_self_cap_bezel_filter(20, 1, img.data(), 100), 30);  // 1400 x 75 / 3500
    EXPECT_EQ(profile179_self_cap_bezel_filter(20, 2, img.data(), 100), 0);
}

TEST(SignatureBoost, NoBackgroundContactLeavesTheImage) {
    constexpr int R = 4, C = 5, B = 3;
    panel(R, C);
    Image img((R + B) * C, 7), boost(R * C), s2(R * C);
    const Image before = img;
    EXPECT_EQ(boost_signal_by_signature(img.data(), R, C, B, boost.data(), s2.data()), 0);
    EXPECT_EQ(before, img);
}

TEST(SignatureBoost, TheRowCommonModeLeavesTheTouchOut) {
    constexpr int R = 1, C = 5, B = 3;
    panel(R, C);
    Image img = {10,  12, 11, 300, 13, /* background */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 200, 0,  0,  0,   0};
    Image boost(R * C), s2(R * C);
    boost_signal_by_signature(img.data(), R, C, B, boost.data(), s2.data());
    // The common mode is 11, the median of the samples near the row median.
    EXPECT_EQ((Image{-1, 1, 0, 289, 2}), Image(img.begin(), img.begin() + C));
}

// A row whose other samples all lie far below zero while its boosted ones
// sum to just above the minimum: the boost scale then passes 32 bits when it
// multiplies the boost. Row 0 holds a full-scale dip on the contact column,
// which the column low pass carries into row 1 as a large negative boost.
TEST(SignatureBoost, MissingBuffersOrAnOversizedPanelLeaveTheImage) {
    constexpr int R = 3, C = VREX_MAX_RX_LINES + 1, B = 3;
    panel(R, C);
    Image img((R + B) * C, 0), boost(R * C, -1), s2(R * C);
    img[at(1, 2, C)] = 300;
    img[at(R + 2, 2, C)] = 500;
    const Image before = img;
    EXPECT_EQ(boost_signal_by_signature(img.data(), R, C, B, boost.data(), s2.data()), 0);
    EXPECT_EQ(boost_signal_by_signature(img.data(), R, 5, B, nullptr, s2.data()), 0);
    EXPECT_EQ(boost_signal_by_signature(img.data(), R, 5, B, boost.data(), nullptr), 0);
    EXPECT_EQ(boost_signal_by_signature(nullptr, R, 5, B, boost.data(), s2.data()), 0);
    EXPECT_EQ(before, img);
    EXPECT_EQ(Image(R * C, -1), boost);
}

TEST(SignatureBoost, AHugeScaleOverABarelyPositiveBoostStaysDefined) {
    constexpr int R = 4, C = 40, B = 3;
    panel(R, C);
    Image img((R + B) * C, 0), boost(R * C), s2(R * C);
    img[at(0, 1, C)] = INT16_MIN;
    for (int c = 0; c < C; ++c) img[at(1, c, C)] = -30000;
    img[at(1, 2, C)] = -30000 + 16466;
    img[at(R + 2, 1, C)] = 500;  // column 1 is in contact on the even background lines
    EXPECT_EQ(boost_signal_by_signature(img.data(), R, C, B, boost.data(), s2.data()), 0);
    // Column 1 of row 1 carries its (negative, unscaled) boost; the rest of
    // the row is its common mode removed.
    EXPECT_EQ(boost[at(1, 1, C)], -8192);
    for (int c = 3; c < C; ++c) EXPECT_EQ(img[at(1, c, C)], 0) << "column " << c;
}

// Boost frames worked out by hand. Four background lines follow the mutual
// rows, all at `floor`; a step raises a column on the even lines (2) or the
// odd lines (3), which puts it in contact for that half of the panel when it
// rises by more than 175. A row is boosted by the filtered maximum of the
// row below it.
struct Step {
    int col;
    int16_t rise;
};

struct BoostCase {
    const char* name;
    int cols;
    Image mutual;
    int16_t floor;
    std::vector<Step> even, odd;
    Image image, boost;  // expected mutual rows and boost map
};

using named_cases::CaseName;
using named_cases::PrintTo;

class SignatureBoostFrames : public ::testing::TestWithParam<BoostCase> {};

TEST_P(SignatureBoostFrames, ConditionBoostAndScaleEachRow) {
    constexpr int B = 4;
    const BoostCase& k = GetParam();
    const int C = k.cols, R = static_cast<int>(k.mutual.size()) / C;
    panel(R, C);
    Image img = k.mutual;
    img.resize(static_cast<size_t>((R + B) * C), k.floor);
    for (const Step& s : k.even) img[at(R + 2, s.col, C)] += s.rise;
    for (const Step& s : k.odd) img[at(R + 3, s.col, C)] += s.rise;
    Image boost(static_cast<size_t>(R * C), -1), s2(static_cast<size_t>(R * C));
    EXPECT_EQ(boost_signal_by_signature(img.data(), static_cast<uint16_t>(R),
                                        static_cast<uint16_t>(C), B, boost.data(), s2.data()),
              0);
    EXPECT_EQ(k.image, Image(img.begin(), img.begin() + R * C));
    EXPECT_EQ(k.boost, boost);
}

INSTANTIATE_TEST_SUITE_P(Frames, SignatureBoostFrames,
                         ::testing::Values(
                             // Row 0: median 140, mid 100, threshold 60; 200 lies exactly 60 off
                             // and stays out, so the common mode is the lower middle of 140, 150.
                             // Row 1: -41 is turned over, -40 is not.
                             BoostCase{"CommonModeThresholdAndTurnOver",
                                       5,
                                       {0, 50, 140, 150, 200,  //
                                        0, 0, 0, -41, -40},
                                       0,
                                       {{0, 200}},
                                       {},
                                       {140, 90, 0, 10, 60,  //
                                        0, 0, 0, 41, -40},
                                       Image(10, 0)},
                             // Row 0 has a span of exactly 10 and its high extreme lies on the
                             // threshold (20): the common mode is the lower middle of 10, 20. Row 1
                             // likewise from its low extreme.
                             BoostCase{"CommonModeOfASpanOfTen",
                                       5,
                                       {-20, 10, 20, 40, 40,  //
                                        30, 50, -10, 0, 10},
                                       0,
                                       {{0, 200}},
                                       {},
                                       {-30, 0, 10, 30, 30,  //
                                        30, 50, -10, 0, 10},
                                       Image(10, 0)},
                             // Spans below 10: the plain median is the common mode.
                             BoostCase{"CommonModeOfANarrowSpan",
                                       5,
                                       {-100, 5, 20, 45, 140,  //
                                        -50, 0, 10, 70, 70},
                                       0,
                                       {{0, 200}},
                                       {},
                                       {120, -15, 0, 25, 120,  //
                                        60, -10, 0, 60, 60},
                                       Image(10, 0)},
                             // On lines at 100, column 1 rises by 176 (contact) and column 3 by
                             // 175 (not). P 41, N 30: applied with scale 11.
                             BoostCase{"AStepAbove175IsContactAndABoostOf41Applies",
                                       5,
                                       {0, 41, 0, 30, 0,  //
                                        0, 0, 0, 0, 80,   //
                                        0, 0, 0, 0, 0},
                                       100,
                                       {{1, 176}, {3, 175}},
                                       {},
                                       {0, 69, 0, 30, 0,  //
                                        0, 10, 0, 7, 40,  //
                                        0, 0, 0, 0, 0},
                                       {0, 28, 0, 0, 0,  //
                                        0, 0, 0, 0, 0,   //
                                        0, 0, 0, 0, 0}},
                             // Contact column 0 boosted; 39 in column 2 is not. P 50, N 39 - 5,
                             // scale 544 / 50 = 10, boost 500 >> 4. Row 1 is the column low pass
                             // (-5 / 4 truncates to -1).
                             BoostCase{"ScaledByTheOtherSamples",
                                       5,
                                       {50, 0, 39, -5, 0,  //
                                        0, 0, 0, 0, 80,    //
                                        0, 0, 0, 0, 0},
                                       0,
                                       {{0, 200}},
                                       {},
                                       {81, 0, 39, -5, 0,  //
                                        12, 0, 9, -1, 40,  //
                                        0, 0, 0, 0, 0},
                                       {31, 0, 0, 0, 0,  //
                                        0, 0, 0, 0, 0,   //
                                        0, 0, 0, 0, 0}},
                             // Common mode 12; P is exactly 40: the boost is kept in the map but
                             // the row becomes its conditioned samples.
                             BoostCase{"ABoostOfFortyIsNotApplied",
                                       5,
                                       {12, 52, 12, 12, 20,  //
                                        0, 0, 0, 0, 80,      //
                                        0, 0, 0, 0, 0},
                                       0,
                                       {{1, 200}},
                                       {},
                                       {0, 40, 0, 0, 8,   //
                                        0, 10, 0, 0, 42,  //
                                        0, 0, 0, 0, 0},
                                       {0, 40, 0, 0, 0,  //
                                        0, 0, 0, 0, 0,   //
                                        0, 0, 0, 0, 0}},
                             // N is 0: not applied. The last row is never filtered nor looked at.
                             BoostCase{"NoOtherSignalIsNotApplied",
                                       5,
                                       {0, 60, 0, 0, 0,  //
                                        0, 0, 0, 0, 80,  //
                                        0, 0, 0, 0, 100},
                                       0,
                                       {{1, 200}},
                                       {},
                                       {0, 60, 0, 0, 0,   //
                                        0, 15, 0, 0, 65,  //
                                        0, 0, 0, 0, 100},
                                       {0, 60, 0, 0, 0,  //
                                        0, 0, 0, 0, 0,   //
                                        0, 0, 0, 0, 0}},
                             // N is 1: the scale 16 / 60 is 0 and the boost goes.
                             BoostCase{"ATinyRestScalesTheBoostAway",
                                       5,
                                       {0, 60, 1, 0, 0,  //
                                        0, 0, 0, 0, 80,  //
                                        0, 0, 0, 0, 0},
                                       0,
                                       {{1, 200}},
                                       {},
                                       {0, 60, 1, 0, 0,   //
                                        0, 15, 0, 0, 40,  //
                                        0, 0, 0, 0, 0},
                                       Image(15, 0)},
                             // The filtered row below peaks at 39: row 0 is not boosted.
                             BoostCase{"ARowBelowAtThirtyNineBoostsNothing",
                                       5,
                                       {0, 60, 0, 0, 0,  //
                                        0, 0, 0, 0, 78,  //
                                        0, 0, 0, 0, 0},
                                       0,
                                       {{1, 200}},
                                       {},
                                       {0, 60, 0, 0, 0,   //
                                        0, 15, 0, 0, 39,  //
                                        0, 0, 0, 0, 0},
                                       Image(15, 0)},
                             // The row below peaks in its first column. P 60, N 7, scale 1.
                             BoostCase{"ThePeakBelowMayBeInTheFirstColumn",
                                       5,
                                       {0, 60, 7, 0, 0,  //
                                        80, 0, 0, 0, 0,  //
                                        0, 0, 0, 0, 0},
                                       0,
                                       {{1, 200}},
                                       {},
                                       {0, 63, 7, 0, 0,   //
                                        40, 15, 1, 0, 0,  //
                                        0, 0, 0, 0, 0},
                                       {0, 3, 0, 0, 0,  //
                                        0, 0, 0, 0, 0,  //
                                        0, 0, 0, 0, 0}},
                             // A contact boost of 1 scales too: P 42, |N| 120, scale 45.
                             BoostCase{"ABoostOfOneIsScaled",
                                       7,
                                       {1, 41, -40, -40, -40, 0, 0,   //
                                        0, 0,  0,   0,   0,   0, 80,  //
                                        0, 0,  0,   0,   0,   0, 0},
                                       0,
                                       {{0, 200}},
                                       {},
                                       {3, 156, -40, -40, -40, 0, 0,   //
                                        0, 10,  -10, -10, -10, 0, 40,  //
                                        0, 0,   0,   0,   0,   0, 0},
                                       {2, 115, 0, 0, 0, 0, 0,  //
                                        0, 0,   0, 0, 0, 0, 0,  //
                                        0, 0,   0, 0, 0, 0, 0}},
                             // Six rows: rows 1 and 2 are boosted, both by the even lines' contact
                             // column 1 (row 2 is still in the upper half). Row 1: P 45, N 20,
                             // scale 7. Row 2: P 30 + 40, N 30 from its own incoming samples,
                             // scale 6.
                             BoostCase{"TheUpperHalfUsesTheEvenLines",
                                       5,
                                       {0,  0,  0, 0, 0,    // row 0
                                        0,  80, 0, 0, 20,   // row 1
                                        30, 20, 0, 0, 0,    // row 2
                                        0,  0,  0, 0, 140,  // row 3
                                        0,  0,  0, 0, 0,    // row 4
                                        0,  0,  0, 0, 0},   // row 5
                                       0,
                                       {{1, 200}},
                                       {{3, 200}},
                                       {0,  0,  0, 0, 0,    // row 0
                                        7,  64, 0, 0, 10,   // row 1
                                        15, 41, 0, 0, 55,   // row 2
                                        7,  5,  0, 0, 70,   // row 3
                                        0,  0,  0, 0, 35,   // row 4
                                        0,  0,  0, 0, 0},   // row 5
                                       {0, 0,  0, 0, 0,     // row 0
                                        0, 19, 0, 0, 0,     // row 1
                                        0, 11, 0, 0, 15,    // row 2
                                        0, 0,  0, 0, 0,     // row 3
                                        0, 0,  0, 0, 0,     // row 4
                                        0, 0,  0, 0, 0}}),  // row 5
                         CaseName<BoostCase>);

TEST(FilterAfterMedian, StrongColumnsLoseTheirFarTails) {
    constexpr int R = 8, C = 3;
    panel(R, C);
    Image img(R * C, 0);
    for (int r = 0; r < R; ++r) img[at(r, 1, C)] = 50;
    img[at(0, 1, C)] = 1000;
    EXPECT_EQ(profile_filter_after_median(img.data(), R, C), 1);
    EXPECT_EQ(img[at(1, 1, C)], 50);  // too close to the peak
    EXPECT_EQ(img[at(3, 1, C)], static_cast<int16_t>(50 - 1000 * (0.02 - 0.0021)));  // 32.1 off
    EXPECT_EQ(img[at(7, 1, C)], 34);                                                 // 15.1 off
}

}  // namespace
