// Self-capacitance water detection around a bezel touch: how one starts and
// ends per axis, the position it freezes, and the profile sums against which
// a pixel counts as unexplained.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "algo/self_cap.h"
#include "algo/self_cap_water.h"
#include "osal/mm_memory.h"
#include "sigcond_harness.h"
#include "water_fixture.h"

namespace {

using Image = std::vector<int16_t>;
constexpr int kN = WaterFixture::kN;

class SelfCapBezel : public WaterFixture {
  protected:
    void SetUp() override {
        SetUpWater();
        bezelTouch = 0;
    }
    void TearDown() override {
        bezelTouch = 0;
        WaterFixture::TearDown();
    }
    // A frame with the given pixel values and one negative sample, in the
    // corner, that lets the pixel pass run.
    void detect(std::initializer_list<std::pair<size_t, int16_t>> px = {}) {
        Image img(kN * kN, 0);
        for (auto [i, v] : px) img[i] = v;
        img[kN * kN - 1] = -100;
        vrex_self_cap_water_detection(&sc.config(), &so, img.data(), 133, 1000, 0);
    }
};

// ---- start -----------------------------------------------------------------

struct StartCase {
    const char* name;
    int axis;  // 1 Tx, 2 Rx
    int thd, axisMax, peak, touches;
    int wantMax;
    int32_t wantBezel, wantLevel;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class BezelStart : public SelfCapBezel, public ::testing::WithParamInterface<StartCase> {};

TEST_P(BezelStart, TracksThePeakAndStartsOnAJump) {
    const StartCase& k = GetParam();
    Image& profile = k.axis == 1 ? tx : rx;
    if (k.peak < 0) profile.assign(kN, static_cast<int16_t>(k.peak));  // all below zero
    profile[1] = static_cast<int16_t>(k.peak);
    so.txSelfCap = tx.data();
    so.rxSelfCap = rx.data();
    detect();  // the peaks of the profiles
    int axisMax = k.axisMax, level = -1;
    detectBezelTouchStart(k.thd, k.axis, &axisMax, &level, k.touches);
    EXPECT_EQ(axisMax, k.wantMax);
    EXPECT_EQ(bezelTouch, k.wantBezel);
    EXPECT_EQ(level, k.wantLevel);
}

const StartCase kStartCases[] = {
    {"FirstPeakOverTheThreshold", 1, 50, -1, 100, 0, 100, 0, -1},
    {"FirstPeakOnTheThreshold", 1, 50, -1, 50, 0, -1, 0, -1},
    {"FirstPeakNegative", 1, -10, -1, -5, 0, (-5 - 7) >> 3, 0, -1},
    {"FirstPeakZeroUnderANegativeThreshold", 1, -10, -1, 0, 0, 0, 0, -1},
    {"TrackedMaximumOnTheThreshold", 1, 50, 50, 1000, 0, 50, 0, -1},
    {"JumpPastThreeTimesTheMaximum", 1, 50, 100, 301, 0, 100, 1, 301},
    {"JumpToThreeTimesTheMaximum", 1, 50, 100, 300, 0, (300 + 700) >> 3, 0, -1},
    {"JumpWhileATouchIsReported", 1, 50, 100, 400, 1, (400 + 700) >> 3, 0, -1},
    {"FallingPeak", 1, 50, 100, 20, 0, (20 + 700) >> 3, 0, -1},
    {"RxJump", 2, 50, 100, 301, 0, 100, 2, 301},
    {"RxFirstPeak", 2, 50, -1, 100, 0, 100, 0, -1},
};

INSTANTIATE_TEST_SUITE_P(Peaks, BezelStart, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& i) { return i.param.name; });

// ---- end -------------------------------------------------------------------

struct EndCase {
    const char* name;
    int16_t txPeak, rxPeak;
    int32_t txHist, rxHist;
    int32_t wantBezel, wantTxHist, wantRxHist;
    bool txReseeded, rxReseeded;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class BezelEnd : public SelfCapBezel, public ::testing::WithParamInterface<EndCase> {};

// Levels of 400 on both axes: the touch goes on while both peaks keep 300.
TEST_P(BezelEnd, EachAxisEndsOnceItsPeakStopsFalling) {
    const EndCase& k = GetParam();
    sc.config().selfcapProc.bezel_touch_detection_enable = true;
    tx = {-20, k.txPeak, 50, 0, 0, 0};
    rx = {0, 0, k.rxPeak, -30, 0, 0};
    so.txSelfCap = tx.data();
    so.rxSelfCap = rx.data();
    bezelTouch = 3;
    bezelLevelTx = bezelLevelRx = 400;
    txHistory = k.txHist;
    rxHistory = k.rxHist;
    detect();
    EXPECT_EQ(bezelTouch, k.wantBezel);
    EXPECT_EQ(txHistory, k.wantTxHist);
    EXPECT_EQ(rxHistory, k.wantRxHist);
    EXPECT_EQ(txFast, k.txReseeded ? Image({0, k.txPeak, 50, 0, 0, 0}) : Image(kN, 0));
    EXPECT_EQ(rxFast, k.rxReseeded ? Image({0, 0, k.rxPeak, 0, 0, 0}) : Image(kN, 0));
}

const EndCase kEndCases[] = {
    {"BothPeaksKeepThreeQuarters", 300, 300, 500, 500, 3, 500, 500, false, false},
    {"TxBelowStillFalling", 299, 300, 500, 500, 3, 299, 300, false, false},
    {"RxBelowStillFalling", 300, 299, 500, 500, 3, 300, 299, false, false},
    {"TxStoppedFalling", 299, 300, 299, 500, 2, 299, 300, true, false},
    {"RxStoppedFalling", 299, 300, 500, 300, 1, 299, 300, false, true},
    {"BothStoppedFalling", 200, 200, 100, 150, 0, 100, 150, true, true},
};

INSTANTIATE_TEST_SUITE_P(Peaks, BezelEnd, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return i.param.name; });

TEST_F(SelfCapBezel, WithoutBezelDetectionATouchNeverEnds) {
    tx = {0, 100, 0, 0, 0, 0};
    so.txSelfCap = tx.data();
    bezelTouch = 3;
    bezelLevelTx = bezelLevelRx = 400;
    txHistory = rxHistory = 0;
    detect();
    EXPECT_EQ(bezelTouch, 3);
    EXPECT_EQ(txFast, Image(kN, 0));
}

// While a bezel touch lasts the position stays where it began, and every
// pixel more than two lines or columns from it is suspect.
TEST_F(SelfCapBezel, ABezelTouchFreezesThePositionAndMarksWhatLiesOutside) {
    sc.config().selfcapProc.bezel_touch_detection_enable = true;
    tx[1] = rx[1] = 100;
    detect();  // the position: line 1, column 1
    bezelTouch = 3;
    bezelLevelTx = bezelLevelRx = 0;  // the touch goes on
    tx[1] = rx[1] = 0;
    tx[4] = rx[4] = 100;
    detect();
    EXPECT_EQ(map(4, 4), -1);
    EXPECT_EQ(map(3, 3), 0);
    EXPECT_EQ(map(0, 0), 0);
    EXPECT_EQ(map(1, 4), -1);
    EXPECT_EQ(map(4, 1), -1);
    bezelTouch = 0;
    detect();  // over: the position follows the profiles again
    EXPECT_EQ(map(4, 4), 0);
}

// ---- profile sums ----------------------------------------------------------

struct SumCase {
    const char* name;
    int line;
    Image tx, txFast;
    bool suspect;
};

void PrintTo(const SumCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileSums : public SelfCapBezel, public ::testing::WithParamInterface<SumCase> {};

// A pixel of 100 in column 2 whose Rx profile explains anything: it is
// suspect exactly when it exceeds the Tx sum around its line less the
// ignored level's sum there (scale 1).
TEST_P(ProfileSums, APixelAboveTheTxSumIsUnexplained) {
    const SumCase& k = GetParam();
    tx = k.tx;
    txFast = k.txFast;
    rx = Image(kN, 1000);
    so.txSelfCap = tx.data();
    so.txSelfFastBaseline = txFast.data();
    so.rxSelfCap = rx.data();
    detect({{at(k.line, 2), 100}});
    EXPECT_EQ(map(k.line, 2), k.suspect ? -1 : 0);
}

const Image kNone(kN, 0);

const SumCase kSumCases[] = {
    {"InsideThreeLinesCover", 2, {0, 30, 30, 40, 0, 0}, kNone, false},
    {"InsideThreeLinesFallShort", 2, {0, 30, 30, 39, 0, 0}, kNone, true},
    {"InsideOnlyThePositiveParts", 2, {0, -50, 60, 40, 0, 0}, kNone, false},
    {"InsideNotTheNextButOne", 2, {99, 0, 0, 0, 99, 0}, kNone, true},
    {"FirstLineDoublesTwo", 0, {30, 20, 0, 0, 0, 0}, kNone, false},
    {"FirstLineDoublesTwoShort", 0, {25, 24, 90, 0, 0, 0}, kNone, true},
    {"LastLineDoublesTwo", kN - 1, {0, 0, 0, 0, 20, 30}, kNone, false},
    {"LastLineDoublesTwoShort", kN - 1, {0, 0, 0, 90, 24, 25}, kNone, true},
    {"IgnoredLevelComesOff", 2, {0, 40, 40, 40, 0, 0}, {0, 10, 5, 5, 0, 0}, false},
    {"IgnoredLevelComesOffShort", 2, {0, 40, 40, 40, 0, 0}, {0, 10, 5, 6, 0, 0}, true},
    {"IgnoredLevelFirstLineDoubles", 0, {30, 30, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0}, false},
    {"IgnoredLevelFirstLineDoublesShort", 0, {30, 30, 0, 0, 0, 0}, {5, 6, 0, 0, 0, 0}, true},
};

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileSums, ::testing::ValuesIn(kSumCases),
                         [](const ::testing::TestParamInfo<SumCase>& i) { return i.param.name; });

}  // namespace
