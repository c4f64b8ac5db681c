// Panel profiles: the stuck-baseline checks of panels 2 and 3 condition by
// condition, the notch repair, and the bezel filter's rules one by one.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "algo/panel_profiles.h"
#include "algo/vrex_internal.h"

namespace {

using Image = std::vector<int16_t>;
using Results = std::vector<int16_t>;

void panel(int rows, int cols) {
    touch_runtime = touch_runtime_type{};
    touch_runtime.Row = static_cast<uint16_t>(rows);
    touch_runtime.Col = static_cast<uint16_t>(cols);
    touch_runtime.PixelNum = static_cast<uint16_t>(rows * cols);
}

size_t at(int r, int c, int cols) {
    return static_cast<size_t>(r * cols + c);
}

// ---- stuck baseline, panels 2 and 3 -------------------------------------

constexpr int kR = 6, kC = 12;
const Results kStuck = {0, 0, 0, 1, 0};  // the first frame only takes the place
const Results kNever = {0, 0, 0, 0, 0};

struct StuckCase {
    const char* name;
    int profile;
    int minRow, minCol;
    int16_t minValue, maxValue;  // the dip, and the largest sample elsewhere
    void (*tweak)(touch_runtime_type&, vrex_config_type&);
    Results expected;
};

void PrintTo(const StuckCase& c, std::ostream* os) {
    *os << c.name;
}

void none(touch_runtime_type&, vrex_config_type&) {}

class StuckCheck : public ::testing::TestWithParam<StuckCase> {
  protected:
    void SetUp() override {
        panel(kR, kC);
        tr.pthd = 50;
        tr.nthd = -50;
        tr.ThreshVal = 200;
        tr.Max_Pixel = 0;
        tr.FrameAfterBaselineReset = 10;
        tr.Baseline_Score = 300;
        tr.Curr_Baseline_Score = 300;
        tr.Baseline_Score_Min = 260;
        cfg->touchDetection.fingerDetectionThreshold = 100;
        cfg->baselineProcess.stuckFrameCount = 3;
        cfg->baselineProcess.scoreNegativeTolerance = -10;
        cfg->baselineProcess.scorePositiveTolerance = 10;
    }
    int16_t check(int profile, const Image& img) {
        return profile == 2 ? profile2_check_stuck_baseline(img.data(), cfg.get())
                            : profile3_check_stuck_baseline(img.data(), cfg.get());
    }
    // A touched frame first, which every check answers by starting over at
    // pixel 0; then five frames with the same dip.
    Results run(const StuckCase& c) {
        Image touched(kR * kC, 0);
        touched[at(3, 5, kC)] = 500;
        check(c.profile, touched);
        c.tweak(tr, *cfg);
        Image img(kR * kC, 0);
        img[at(c.minRow, c.minCol, kC)] = c.minValue;
        img[at(3, 5, kC)] = c.maxValue;
        Results got;
        for (int f = 0; f < 5; ++f) got.push_back(check(c.profile, img));
        return got;
    }
    touch_runtime_type& tr = touch_runtime;
    std::unique_ptr<vrex_config_type> cfg = std::make_unique<vrex_config_type>();
};

TEST_P(StuckCheck, CountsOnlyAnUntouchedBorderDip) {
    EXPECT_EQ(GetParam().expected, run(GetParam()));
}

// A deep finger threshold leaves only the test against pthd and nthd.
void onlyTheBaselineThresholds(touch_runtime_type&, vrex_config_type& c) {
    c.touchDetection.fingerDetectionThreshold = 300;
}

const StuckCase kStuckCases[] = {
    {"P2TopBorder", 2, 0, 3, -200, 0, none, kStuck},
    {"P2BottomBorder", 2, kR - 1, 4, -200, 0, none, kStuck},
    {"P2LeftBorder", 2, 3, 0, -200, 0, none, kStuck},
    {"P2RightBorder", 2, 2, kC - 1, -200, 0, none, kStuck},
    {"P2Inside", 2, 2, 4, -200, 0, none, kNever},
    {"P2BelowPthd", 2, 0, 3, -200, 49, onlyTheBaselineThresholds, kStuck},
    {"P2AtPthd", 2, 0, 3, -200, 50, onlyTheBaselineThresholds, kNever},
    {"P2AtNthd", 2, 0, 3, -50, 0, onlyTheBaselineThresholds, kNever},
    {"P2BelowNthd", 2, 0, 3, -51, 0, onlyTheBaselineThresholds, kStuck},
    // Above pthd, the finger threshold decides.
    {"P2FingerFreeDip", 2, 0, 3, -200, 99,
     [](touch_runtime_type& t, vrex_config_type&) { t.pthd = -10; }, kStuck},
    {"P2FingerOnTheMaximum", 2, 0, 3, -200, 100,
     [](touch_runtime_type& t, vrex_config_type&) { t.pthd = -10; }, kNever},
    {"P2DipNotBelowTheFingerThreshold", 2, 0, 3, -100, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.pthd = -10; }, kNever},
    {"P2Water", 2, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.water_flag = WATER_DETECTED; }, kNever},
    {"P2ThresholdNotAboveMaxPixel", 2, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.Max_Pixel = 200; }, kNever},
    {"P2ThresholdAboveMaxPixel", 2, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.Max_Pixel = 199; }, kStuck},
    {"P2Grip", 2, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.GripIndicator = 1; }, kNever},
    {"P2IgnoresTheControlFlag", 2, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.BaselineControlFlag = 2; }, kStuck},

    {"P3TopBorder", 3, 0, 3, -200, 0, none, kStuck},
    {"P3RightBorder", 3, 2, kC - 1, -200, 0, none, kStuck},
    {"P3Inside", 3, 2, 4, -200, 0, none, kNever},
    {"P3AtPthd", 3, 0, 3, -200, 50, onlyTheBaselineThresholds, kNever},
    {"P3FingerOnTheMaximum", 3, 0, 3, -200, 100,
     [](touch_runtime_type& t, vrex_config_type&) { t.pthd = -10; }, kNever},
    {"P3IgnoresWater", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.water_flag = WATER_DETECTED; }, kStuck},
    {"P3Grip", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.GripIndicator = 1; }, kNever},
    {"P3NegativeControl", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.BaselineControlFlag = 2; }, kNever},
    {"P3OtherControlBit", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.BaselineControlFlag = 1; }, kStuck},
    {"P3SecondFrameAfterReset", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.FrameAfterBaselineReset = 2; }, kNever},
    {"P3ThirdFrameAfterReset", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.FrameAfterBaselineReset = 3; }, kStuck},
    // s = Baseline_Score - Curr_Baseline_Score within [-10, 10].
    {"P3ScoreAtThePositiveTolerance", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.Baseline_Score = 310; }, kStuck},
    {"P3ScoreAboveThePositiveTolerance", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.Baseline_Score = 311; }, kNever},
    {"P3ScoreAtTheNegativeTolerance", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.Baseline_Score = 290; }, kStuck},
    {"P3ScoreBelowTheNegativeTolerance", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.Baseline_Score = 289; }, kNever},
    // Curr_Baseline_Score (300) below Baseline_Score_Min + 50.
    {"P3ScoreJustBelowTheMinimumBand", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.Baseline_Score_Min = 251; }, kStuck},
    {"P3ScoreOnTheMinimumBand", 3, 0, 3, -200, 0,
     [](touch_runtime_type& t, vrex_config_type&) { t.Baseline_Score_Min = 250; }, kNever},
};

INSTANTIATE_TEST_SUITE_P(Frames, StuckCheck, ::testing::ValuesIn(kStuckCases),
                         [](const ::testing::TestParamInfo<StuckCase>& i) { return i.param.name; });

// An unsettled score holds back only the answer: the count goes on, and the
// first settled frame after it is stuck.
TEST_F(StuckCheck, Panel3KeepsCountingWhileTheScoreIsUnsettled) {
    StuckCase c{"",
                3,
                0,
                3,
                -200,
                0,
                [](touch_runtime_type& t, vrex_config_type&) { t.Baseline_Score = 400; },
                {}};
    EXPECT_EQ(kNever, run(c));
    Image img(kR * kC, 0);
    img[at(0, 3, kC)] = -200;
    tr.Baseline_Score = 300;
    EXPECT_EQ(check(3, img), 1);
    EXPECT_EQ(check(3, img), 0);  // and then starts over
}

TEST_F(StuckCheck, WithoutAnImageOrSettingsNothingIsStuck) {
    const Image img(kR * kC, 0);
    for (int profile : {2, 3}) {
        auto* fn = profile == 2 ? profile2_check_stuck_baseline : profile3_check_stuck_baseline;
        EXPECT_EQ(fn(nullptr, cfg.get()), 0);
        EXPECT_EQ(fn(img.data(), nullptr), 0);
    }
}

// ---- notch repair --------------------------------------------------------

struct NotchCase {
    int rows, cols;
    int16_t a0, b0, a1, b1;  // the neighbours of the notch on rows 0 and 1
    int16_t want0, want1;
};

class NotchRepair : public ::testing::TestWithParam<NotchCase> {};

TEST_P(NotchRepair, RoundsTheMeanOfTheNeighboursIntoTheFirstTwoRows) {
    const NotchCase& n = GetParam();
    panel(n.rows, n.cols);
    Image img(static_cast<size_t>(n.rows * n.cols));
    for (size_t k = 0; k < img.size(); ++k) img[k] = static_cast<int16_t>(1000 + k);
    const int h = n.cols / 2;
    img[at(0, h - 1, n.cols)] = n.a0;
    img[at(0, h + 1, n.cols)] = n.b0;
    img[at(1, h - 1, n.cols)] = n.a1;
    img[at(1, h + 1, n.cols)] = n.b1;
    Image want = img;
    want[at(0, h, n.cols)] = n.want0;
    want[at(1, h, n.cols)] = n.want1;
    profile1_interpolate_notch(img.data());
    EXPECT_EQ(want, img);  // the third row and everything else unchanged
}

// -20 and -10: -14.5 truncates toward zero.
INSTANTIATE_TEST_SUITE_P(Images, NotchRepair,
                         ::testing::Values(NotchCase{3, 7, 10, 21, -20, -10, 16, -14},
                                           NotchCase{4, 8, 21, 10, 100, 300, 16, 200},
                                           NotchCase{2, 5, -32768, 32767, 32767, 32767, 0, 32767}),
                         [](const ::testing::TestParamInfo<NotchCase>& i) {
                             return std::to_string(i.param.rows) + "Rows" +
                                    std::to_string(i.param.cols) + "Cols";
                         });

TEST(NotchRepair, ThreeColumnsAreEnough) {
    panel(2, 3);
    Image img = {10, 0, 20, 30, 0, 50};
    profile1_interpolate_notch(img.data());
    EXPECT_EQ((Image{10, 15, 20, 30, 40, 50}), img);
}

TEST(NotchRepair, ASingleRowIsLeftAlone) {
    panel(1, 7);
    Image img = {1, 2, 3, 4, 5, 6, 7};
    const Image before = img;
    profile1_interpolate_notch(img.data());
    EXPECT_EQ(before, img);
}

// ---- bezel filter --------------------------------------------------------

constexpr int kBR = 25, kBC = 4;
constexpr int16_t kThreshold = 100;

struct Px {
    int r, c;
    int16_t v;
};

struct BezelCase {
    const char* name;
    std::vector<Px> image;
    int r, c;
    int expected;
};

void PrintTo(const BezelCase& c, std::ostream* os) {
    *os << c.name;
}

class BezelRule : public ::testing::TestWithParam<BezelCase> {};

TEST_P(BezelRule, TakesItsShareFromTheEdgeSums) {
    const BezelCase& b = GetParam();
    panel(kBR, kBC);
    Image img(kBR * kBC, 0);
    for (const Px& p : b.image) img[at(p.r, p.c, kBC)] = p.v;
    profile179_self_cap_bezel_filter(0, 0, img.data(), kThreshold);  // the sums
    EXPECT_EQ(profile179_self_cap_bezel_filter(b.r, b.c, img.data(), kThreshold), b.expected);
}

// Last column: first row over the threshold 10, all rows 920, rows from 14
// on 300.
const std::vector<Px> kRightEdge = {{2, 3, 40}, {8, 3, 40}, {9, 3, 40}, {10, 3, 500}, {20, 3, 300}};
// First column: the first row over the threshold from row 14 on is 18;
// rows 18 on hold 500; row 5 adds 400 for the first two columns.
const std::vector<Px> kLeftEdge = {{5, 0, 400}, {13, 0, 50},  {15, 0, 50},
                                   {17, 0, 30}, {18, 0, 400}, {19, 0, 100}};
const std::vector<Px> kStrongLeft = {{5, 0, 700}, {13, 0, 50}, {16, 0, 90}, {18, 0, 400}};

std::vector<Px> with(std::vector<Px> image, Px p) {
    image.push_back(p);
    return image;
}

const BezelCase kBezelCases[] = {
    // Rule 1, above the row before the first over the threshold: the
    // positive last-column sample takes factor x the column sum.
    {"Rule1LastColumn", kRightEdge, 2, 3, (30 * 920) >> 8},
    {"Rule1SecondLastColumn", kRightEdge, 2, 2, (30 * 920) >> 8},
    {"Rule1LastRowOfTheBand", kRightEdge, 8, 2, (32 * 920) >> 8},
    {"Rule1NotBeforeTheLastTwoColumns", kRightEdge, 2, 1, 0},
    {"Rule1NonPositiveSampleTakesTheBottomSum", kRightEdge, 3, 3, (32 * 300) >> 8},
    {"Rule1NonPositiveSampleSecondLastColumn", kRightEdge, 3, 2, 0},
    {"Rule1ColumnSumAt2000", with(kRightEdge, {11, 3, 1080}), 2, 3, (30 * 2000) >> 8},
    {"Rule1ColumnSumAbove2000KeepsTheSample", with(kRightEdge, {11, 3, 1081}), 2, 3, 40},
    {"Rule1ColumnSumOf1", with(kRightEdge, {5, 3, -919}), 2, 3, (30 * 1) >> 8},
    // Rule 2: from the row before the first over the threshold, or with no
    // row over it, or a column sum below 1, the last column takes factor x
    // the bottom sum.
    {"Rule2FromTheRowBeforeTheFirstOver", kRightEdge, 9, 3, (42 * 300) >> 8},
    {"Rule2OnlyTheLastColumn", kRightEdge, 9, 2, 0},
    {"Rule2LastTopRow", kRightEdge, 13, 3, (50 * 300) >> 8},
    {"Rule2NoRowOverTheThreshold", {{2, 3, 40}, {20, 3, 90}}, 2, 3, (30 * 90) >> 8},
    {"Rule2ColumnSumOf0", with(kRightEdge, {5, 3, -920}), 2, 3, (30 * 300) >> 8},
    {"Rule2NotBelowTheTopRows", kRightEdge, 14, 3, 0},
    // Rule 3: positive first-column samples between row 14 and the first row
    // over the threshold there take factor_low x the sum from that row on.
    {"Rule3FirstRowsOfTheLowBand", kLeftEdge, 15, 0, (78 * 500) >> 8},
    {"Rule3LaterRow", kLeftEdge, 17, 0, (89 * 500) >> 8},
    {"Rule3ZeroSample", kLeftEdge, 16, 0, 0},
    {"Rule3NotFromTheFirstRowOver", kLeftEdge, 18, 0, 0},
    {"Rule3OnlyTheFirstColumn", kLeftEdge, 15, 1, 0},
    {"Rule3NotInTheTopRows", kLeftEdge, 13, 0, 0},
    // Rule 4: the first-column sum (from row 18, plus the top rows over the
    // threshold: 400 + 700) spread over the first two columns.
    {"Rule3BelowAStrongTop", kStrongLeft, 16, 0, (81 * 400) >> 8},
    {"Rule4FirstColumn", kStrongLeft, 20, 0, 1100 * 75 / 3500},
    {"Rule4SecondColumn", kStrongLeft, 20, 1, 1100 * 75 / 3500},
    {"Rule4NotTheThirdColumn", kStrongLeft, 20, 2, 0},
};

INSTANTIATE_TEST_SUITE_P(Pixels, BezelRule, ::testing::ValuesIn(kBezelCases),
                         [](const ::testing::TestParamInfo<BezelCase>& i) { return i.param.name; });

}  // namespace
