// Mutual-capacitance water detection: the spray detector, the large-object
// veto, the location debounce and the activity gate; the object labeller the
// veto uses; and the glove/finger mode changes made while touches are present.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "algo/palm_rejection.h"
#include "algo/water_temporal.h"
#include "dak/dak_hooks.h"
#include "named_cases.h"

namespace {

constexpr int kRows = 8, kCols = 8;
using Image = std::vector<int16_t>;

class Water : public ::testing::Test {
  protected:
    void SetUp() override {
        dak_hook_log_clear();
        touch_runtime.Row = kRows;
        touch_runtime.Col = kCols;
        touch_runtime.PixelNum = kRows * kCols;
        touch_runtime.Noise_Category = 0;
        touch_runtime.nlen = 0;
        cfg = std::make_unique<vrex_config_type>();
        auto& w = cfg->waterDetection;
        w.enabled = true;
        w.activePosThd = 300;
        w.activeNegThd = -300;
        w.cleanEventFrames = 0;
        w.totalPrevObject = 5;
        w.pixelOfInterest_MinPosThd = 40;
        w.pixelOfInterest_MaxPosThd = 200;
        w.neighbourMinNegThd = -20;  // negative: strictly between -250 and -20
        w.neighbourMaxNegThd = -250;
        w.neighbourPosThd = 100;
        w.posPixelAroundPOI = 2;
        w.negPixelAroundPOI = 4;
        w.pixelOfInterestCoarseJitter = 2;
        w.pixelOfInterestLocationDebounce = 2;
        w.largeObjectMaxThd = 150;
        w.largeObjectMinThd = 30;
        w.largeObjectPixelCnt = 6;
        w.largeObjectBlobSize = 12;
        w.noiseLevel = 3;
        w.cleanWaterPosThd = 60;
        w.cleanWaterNegThd = -60;
        vrex_reset_water_detection_module();
        // Leave the debounced state: a run on a clean frame with the reset pending.
        mutual_water_detection(clean().data(), cfg.get());
    }

    static Image clean() { return Image(kRows * kCols, 0); }
    // A droplet: a moderate positive pixel ringed by negative ones.
    static Image spray(int r = 3, int c = 3) {
        Image img = clean();
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
                img[static_cast<size_t>((r + dr) * kCols + c + dc)] = -80;
        img[static_cast<size_t>(r * kCols + c)] = 100;
        return img;
    }
    static Image active() {
        Image img = clean();
        img[3 * kCols + 4] = 400;
        return img;
    }

    // One gate step; true when the detector ran on this frame.
    bool step(const Image& img) {
        touch_runtime.curr_water_flag = 7;  // a value the detector never writes
        mutual_water_detection(img.data(), cfg.get());
        return touch_runtime.curr_water_flag != 7;
    }

    std::unique_ptr<vrex_config_type> cfg;
};

TEST_F(Water, TheSprayDetectorFindsADropletAndItsPlace) {
    uint8_t r = 0, c = 0;
    const Image img = spray(2, 5);
    EXPECT_TRUE(water_detection(img.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 5);
    const Image dry = clean();
    EXPECT_FALSE(water_detection(dry.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
    EXPECT_FALSE(water_detection(img.data(), 0, 40, 200, &r, &c, cfg.get()));
}

// A droplet's centre above the positive-neighbour threshold is no positive
// neighbour of itself.
TEST_F(Water, TheCentreOfADropletIsNotItsOwnNeighbour) {
    Image img = spray(4, 4);
    img[4 * kCols + 4] = 150;  // above neighbourPosThd, still a point of interest
    cfg->waterDetection.posPixelAroundPOI = 1;
    uint8_t r = 0, c = 0;
    EXPECT_TRUE(water_detection(img.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
    EXPECT_EQ(r, 4);
    EXPECT_EQ(c, 4);
    img[4 * kCols + 5] = 150;  // a real positive neighbour, itself ringed by fewer negatives
    EXPECT_FALSE(water_detection(img.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
}

TEST_F(Water, ADropletInTheCornerCountsOnlyItsNeighboursOnThePanel) {
    Image img = clean();
    img[0] = 100;
    img[1] = img[kCols] = img[kCols + 1] = -80;  // three neighbours only
    uint8_t r = 9, c = 9;
    cfg->waterDetection.negPixelAroundPOI = 3;
    EXPECT_TRUE(water_detection(img.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 0);
    cfg->waterDetection.negPixelAroundPOI = 4;
    EXPECT_FALSE(water_detection(img.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
}

TEST_F(Water, AFrameWithoutAPointOfInterestTripsOnlyWhenNoNeighboursAreNeeded) {
    const Image dry = clean();
    uint8_t r = 9, c = 9;
    EXPECT_FALSE(water_detection(dry.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
    cfg->waterDetection.negPixelAroundPOI = 0;
    for (const int fewerPositive : {2, 1}) {
        cfg->waterDetection.posPixelAroundPOI = static_cast<uint8_t>(fewerPositive);
        r = c = 9;
        EXPECT_TRUE(water_detection(dry.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
        EXPECT_EQ(r, 0);
        EXPECT_EQ(c, 0);
    }
    cfg->waterDetection.posPixelAroundPOI = 0;  // no sample is ever below zero neighbours
    EXPECT_FALSE(water_detection(dry.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
}

// With no neighbours needed the first sample that is no point of interest
// trips, here the first of the second line, behind a line of points of
// interest that each have a positive neighbour.
TEST_F(Water, WithNoNeighboursNeededTheFirstPlainSampleTripsAtItsPlace) {
    cfg->waterDetection.negPixelAroundPOI = 0;
    cfg->waterDetection.posPixelAroundPOI = 1;
    Image img = clean();
    for (int c = 0; c < kCols; ++c) {
        img[static_cast<size_t>(c)] = 100;          // points of interest
        img[static_cast<size_t>(kCols + c)] = 300;  // positive, no point of interest
    }
    uint8_t r = 9, c = 9;
    EXPECT_TRUE(water_detection(img.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 0);
    // Counted up to the first line only, nothing trips.
    EXPECT_FALSE(water_detection(img.data(), kCols, 40, 200, &r, &c, cfg.get()));
}

TEST_F(Water, ADropletOnTheLastSampleIsFound) {
    const Image img = spray(kRows - 2, kCols - 2);
    uint8_t r = 0, c = 0;
    EXPECT_TRUE(water_detection(img.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
    EXPECT_EQ(r, kRows - 2);
    EXPECT_EQ(c, kCols - 2);
    // The droplet's samples beyond the count are not looked at.
    EXPECT_FALSE(
        water_detection(img.data(), (kRows - 2) * kCols + kCols - 2, 40, 200, &r, &c, cfg.get()));
}

TEST_F(Water, WithNoNegativeNeighboursRequiredTheFirstPixelQualifies) {
    cfg->waterDetection.negPixelAroundPOI = 0;
    const Image img = active();
    uint8_t r = 9, c = 9;
    EXPECT_TRUE(water_detection(img.data(), kRows * kCols, 40, 200, &r, &c, cfg.get()));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 0);
}

// Large frames strewn with points of interest, few of them ringed enough:
// the first qualifying one in raster order is found, wherever it lies, also
// when the count stops short of the frame; against the rule sample by sample.
TEST_F(Water, OnALargeFrameTheFirstQualifyingPointOfInterestIsFound) {
    constexpr int R = 52, C = 40;
    touch_runtime.Row = R;
    touch_runtime.Col = C;
    touch_runtime.PixelNum = R * C;
    const auto& w = cfg->waterDetection;
    auto rule = [&](const Image& img, int n, int* at) {
        for (int i = 0; i < n; ++i) {
            if (!(40 < img[size_t(i)] && img[size_t(i)] < 200)) continue;
            int neg = 0, pos = 0;
            const int r = i / C, c = i % C;
            for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, R - 1); ++rr)
                for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, C - 1); ++cc) {
                    if (rr == r && cc == c) continue;
                    const int v = img[size_t(rr * C + cc)];
                    neg += w.neighbourMaxNegThd < v && v < w.neighbourMinNegThd;
                    pos += v > w.neighbourPosThd;
                }
            if (neg >= w.negPixelAroundPOI && pos < w.posPixelAroundPOI) {
                *at = i;
                return true;
            }
        }
        return false;
    };
    std::mt19937 rng(12);
    std::uniform_int_distribution<int> pick(0, 99), place(0, R * C - 1);
    int found = 0;
    for (int trial = 0; trial < 60; ++trial) {
        Image img(size_t(R * C), 0);
        for (auto& v : img) {
            const int k = pick(rng);
            v = static_cast<int16_t>(k < 4 ? 100 : k < 14 ? -80 : k < 16 ? 150 : 0);
        }
        // A ringed droplet somewhere, the last sample included.
        const int d = trial == 0 ? R * C - 1 : place(rng);
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const int r = d / C + dr, c = d % C + dc;
                if (r >= 0 && r < R && c >= 0 && c < C) img[size_t(r * C + c)] = -80;
            }
        img[size_t(d)] = 100;
        for (int n : {R * C, R * C - 17, d + 1, 1000}) {
            int want = -1;
            const bool wet = rule(img, n, &want);
            uint8_t r = 99, c = 99;
            ASSERT_EQ(
                water_detection(img.data(), static_cast<int16_t>(n), 40, 200, &r, &c, cfg.get()),
                wet)
                << trial << " " << n;
            if (wet) {
                EXPECT_EQ(r, want / C) << trial << " " << n;
                EXPECT_EQ(c, want % C) << trial << " " << n;
                found += want != d;  // found before the planted droplet
            }
        }
    }
    EXPECT_GT(found, 0);
}

TEST_F(Water, ALargeOrPalmLikeObjectVetoesTheDroplet) {
    Image img = spray(1, 1);
    EXPECT_EQ(large_object_check(img.data(), kRows * kCols, 1, 6, 12, cfg.get()), 1);
    EXPECT_EQ(large_object_check(img.data(), kRows * kCols, 0, 6, 12, cfg.get()), 0);
    // A 4 x 4 strong patch: its pixels are palm pixels and form a 16-pixel blob.
    for (int r = 4; r < 8; ++r)
        for (int c = 4; c < 8; ++c) img[static_cast<size_t>(r * kCols + c)] = 300;
    EXPECT_EQ(large_object_check(img.data(), kRows * kCols, 1, 100, 12, cfg.get()),
              0);  // blob size
    EXPECT_EQ(large_object_check(img.data(), kRows * kCols, 1, 6, 100, cfg.get()),
              0);  // palm pixels
    EXPECT_EQ(large_object_check(img.data(), kRows * kCols, 1, 100, 100, cfg.get()), 1);
}

// A frame drawn row by row ('#' = 200, strong; 'o' = 100, only above the
// blob floor; '=' = 150 and '-' = 30, at the two thresholds), its count of palm-like pixels (strong
// with at most two weak cells in their window, clipped at the panel's edges) and its largest blob.
// Each blob is drawn so that its pixels share their first label.
struct LargeCase {
    const char* name;
    const char* rows[kRows];
    int16_t palmPixels;
    int16_t largestBlob;
};

TEST_F(Water, TheVetoCountsPalmPixelsAndTheLargestBlobExactly) {
    const LargeCase cases[] = {
        {"nothing",
         {"........", "........", "........", "........", "........", "........", "........",
          "........"},
         0,
         0},
        {"seven strong cells around a pixel",
         {"........", "........", "..###...", "..###...", "...#....", "........", "........",
          "........"},
         1,
         7},
        {"six strong cells around a pixel",
         {"........", "........", "..##....", "..###...", "...#....", "........", "........",
          "........"},
         0,
         6},
        {"a corner clips the window",
         {"##......", "#.......", ".o......", "........", "........", "........", "........",
          "........"},
         1,
         3},  // the diagonal pixel is a blob of its own
        {"samples at the thresholds are neither strong nor in a blob",
         {"........", "........", "..##=...", "..###...", "...#-...", "........", "........",
          "........"},
         0,
         7},
        {"a strong block in the first corner, the larger blob; a weak one elsewhere",
         {"##......", "##......", "........", "........", "........", ".....oo.", "........",
          "........"},
         3,
         4},
    };
    constexpr int16_t kOff = 1000;
    const auto value = [](char ch) -> int16_t {
        switch (ch) {
            case '#':
                return 200;
            case 'o':
                return 100;
            case '=':
                return 150;
            case '-':
                return 30;
            default:
                return 0;
        }
    };
    for (const LargeCase& k : cases) {
        Image img = clean();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                img[static_cast<size_t>(r * kCols + c)] = value(k.rows[r][c]);
        const auto check = [&](int16_t palm, int16_t blob) {
            return large_object_check(img.data(), kRows * kCols, 1, palm, blob, cfg.get());
        };
        EXPECT_EQ(check(static_cast<int16_t>(k.palmPixels + 1), kOff), 1) << k.name;
        if (k.palmPixels > 0) {
            EXPECT_EQ(check(k.palmPixels, kOff), 0) << k.name;
        }
        EXPECT_EQ(check(kOff, k.largestBlob), 1) << k.name;
        if (k.largestBlob > 0) {
            EXPECT_EQ(check(kOff, static_cast<int16_t>(k.largestBlob - 1)), 0) << k.name;
        }
    }
}

TEST_F(Water, TheLabellerMergesThroughItsSetTableAndStopsAtFortyLabels) {
    // A U: two arms that meet in the bottom row.
    Image u = clean();
    for (int r = 0; r < 4; ++r)
        u[static_cast<size_t>(r * kCols + 1)] = u[static_cast<size_t>(r * kCols + 5)] = 1;
    for (int c = 1; c <= 5; ++c) u[static_cast<size_t>(3 * kCols + c)] = 1;
    u[6 * kCols + 6] = 1;  // a separate dot
    std::vector<uint8_t> map(kRows * kCols, 0);
    uint8_t sets[41] = {};
    EXPECT_EQ(Blob_Search(u.data(), map.data(), sets, 0), 3);
    EXPECT_EQ(sets[1], sets[2]);  // the arms joined
    EXPECT_NE(sets[1], sets[3]);
    // Isolated pixels on a 10 x 10 chequer give more than 40 objects.
    touch_runtime.Row = touch_runtime.Col = 10;
    Image chequer(100, 0);
    for (int i = 0; i < 100; ++i)
        chequer[static_cast<size_t>(i)] = static_cast<int16_t>(((i / 10) + (i % 10)) % 2);
    std::vector<uint8_t> map2(100, 0);
    uint8_t sets2[41] = {};
    EXPECT_EQ(Blob_Search(chequer.data(), map2.data(), sets2, 0), 40);
    uint8_t sets3[41] = {};
    std::vector<uint8_t> map3(100, 0);
    // With diagonals the first row hands out its five labels, then all join.
    EXPECT_EQ(Blob_Search(chequer.data(), map3.data(), sets3, 1), 5);
    for (int l = 2; l <= 5; ++l) EXPECT_EQ(sets3[l], sets3[1]) << l;
}

TEST_F(Water, ADropletThatStaysPutSetsTheWaterFlagAndCleanRunsClearIt) {
    // D = 2: two runs in place, then the state moves (nlen 0: few objects).
    EXPECT_TRUE(step(spray()));
    EXPECT_EQ(touch_runtime.water_flag, NO_WATER);
    EXPECT_TRUE(step(spray(3, 4)));  // within the jitter of 2
    EXPECT_EQ(touch_runtime.water_flag, WATER_DETECTED);
    // Leaving needs D clean runs; one more spray sets the count back.
    step(clean());
    EXPECT_EQ(touch_runtime.water_flag, WATER_DETECTED);
    step(spray());
    step(clean());
    EXPECT_EQ(touch_runtime.water_flag, WATER_DETECTED);
    step(clean());
    EXPECT_EQ(touch_runtime.water_flag, NO_WATER);
}

// With more than two objects the droplet counts only on a wet frame: more
// than 11 samples beyond +-50 that average -21 or less. The droplet brings 9
// of them; `extra` samples of `level` lie far from it, from the first pixel on.
struct WetCase {
    uint8_t nlen;
    int extra;
    int16_t level;
    bool water;
};

TEST_F(Water, BeyondTwoObjectsOnlyAWetFrameSetsTheWaterFlag) {
    const WetCase cases[] = {{2, 0, 0, true},
                             {3, 0, 0, false},
                             {3, 2, -60, false},
                             {3, 3, -60, true},
                             {3, 3, -50, false},
                             // 12 samples summing to -252: an average of -21 exactly.
                             {3, 3, 96, true},
                             {3, 3, 97, false},
                             // The most negative sample is strong too.
                             {3, 3, -32768, true}};
    for (const WetCase& k : cases) {
        SetUp();
        touch_runtime.nlen = k.nlen;
        Image img = spray();
        for (int i = 0; i < k.extra; ++i) img[static_cast<size_t>(i)] = k.level;
        EXPECT_TRUE(step(img));
        EXPECT_TRUE(step(img));
        EXPECT_EQ(touch_runtime.water_flag, k.water ? WATER_DETECTED : NO_WATER)
            << "nlen " << int{k.nlen} << ", extra " << k.extra;
    }
}

// The second droplet lies this far from the first; the jitter of 2 is
// exclusive. A noise category of LOW still lets the state move.
struct PlaceCase {
    const char* name;
    int rows, cols;
    int8_t noise;
    bool water;
};

using named_cases::CaseName;
using named_cases::PrintTo;

class WaterPlace : public Water, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(WaterPlace, TheSecondRunCountsOnlyWithinTheJitter) {
    const PlaceCase& k = GetParam();
    touch_runtime.Noise_Category = k.noise;
    EXPECT_TRUE(step(spray()));
    EXPECT_EQ(touch_runtime.curr_water_flag, WATER_DETECTED);
    EXPECT_TRUE(step(spray(3 + k.rows, 3 + k.cols)));
    EXPECT_EQ(touch_runtime.water_flag, k.water ? WATER_DETECTED : NO_WATER);
}

INSTANTIATE_TEST_SUITE_P(Moves, WaterPlace,
                         ::testing::Values(PlaceCase{"OneLineAndColumn", 1, 1, 0, true},
                                           PlaceCase{"TwoLines", 2, 0, 0, false},
                                           PlaceCase{"TwoColumns", 0, 2, 0, false},
                                           PlaceCase{"AtLowNoise", 0, 0, 1, true}),
                         CaseName<PlaceCase>);

// Leaving takes D spray-free runs whose interior extremes lie strictly
// inside the clean band (+-60) while the noise category is below
// noiseLevel.
struct LeaveCase {
    const char* name;
    int16_t high, low;  // interior extremes of the clean runs
    int8_t noise;
    int16_t noiseLevel;
    bool leaves;
};

class WaterLeave : public Water, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(WaterLeave, CleanRunsInsideTheBandBelowTheNoiseLevelLeave) {
    const LeaveCase& k = GetParam();
    step(spray());
    step(spray());
    ASSERT_EQ(touch_runtime.water_flag, WATER_DETECTED);
    cfg->waterDetection.noiseLevel = k.noiseLevel;
    touch_runtime.Noise_Category = k.noise;
    Image img = clean();
    img[2 * kCols + 2] = k.high;
    img[5 * kCols + 5] = k.low;
    EXPECT_TRUE(step(img));
    EXPECT_TRUE(step(img));
    EXPECT_EQ(touch_runtime.water_flag, k.leaves ? NO_WATER : WATER_DETECTED);
}

INSTANTIATE_TEST_SUITE_P(Runs, WaterLeave,
                         ::testing::Values(LeaveCase{"InsideTheBand", 59, -59, 0, 3, true},
                                           LeaveCase{"HighOnTheBand", 60, 0, 0, 3, false},
                                           LeaveCase{"LowOnTheBand", 0, -60, 0, 3, false},
                                           LeaveCase{"NoiseAtTheLevel", 0, 0, 1, 1, false},
                                           LeaveCase{"NoiseBelowTheLevel", 0, 0, 1, 2, true}),
                         CaseName<LeaveCase>);

// Leaving the state and a module reset both start the location debounce
// afresh: a droplet elsewhere enters after D runs.
TEST_F(Water, AfterLeavingOrAResetADropletElsewhereEntersAfterDRuns) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "left");
        SetUp();
        step(spray());
        step(spray());
        ASSERT_EQ(touch_runtime.water_flag, WATER_DETECTED);
        if (reset) {
            touch_runtime.Noise_Category = 3;  // detection off: the module resets
            EXPECT_FALSE(step(clean()));
            touch_runtime.Noise_Category = 0;
        } else {
            step(clean());
            step(clean());
            ASSERT_EQ(touch_runtime.water_flag, NO_WATER);
        }
        // With a reset pending, this run is the one that makes it.
        EXPECT_TRUE(step(spray(5, 5)));
        EXPECT_EQ(touch_runtime.water_flag, NO_WATER);
        EXPECT_TRUE(step(spray(5, 5)));
        EXPECT_EQ(touch_runtime.water_flag, WATER_DETECTED);
    }
}

// Without an image or a configuration the debounced state is kept.
TEST_F(Water, WithoutAnImageOrConfigurationTheStateStays) {
    step(spray());
    step(spray());
    ASSERT_EQ(touch_runtime.water_flag, WATER_DETECTED);
    const Image img = clean();
    EXPECT_EQ(debounce_water(nullptr, kRows * kCols, 0, 0, cfg.get(), false), WATER_DETECTED);
    EXPECT_EQ(debounce_water(img.data(), kRows * kCols, 0, 0, nullptr, false), WATER_DETECTED);
}

TEST_F(Water, AMovingCandidateOrZeroJitterNeverCounts) {
    for (int run = 0; run < 6; ++run) step(spray(2 + (run % 2) * 3, 3));
    EXPECT_EQ(touch_runtime.water_flag, NO_WATER);
    cfg->waterDetection.pixelOfInterestCoarseJitter = 0;
    for (int run = 0; run < 6; ++run) step(spray());
    EXPECT_EQ(touch_runtime.water_flag, NO_WATER);
}

TEST_F(Water, AfterActivityTheDetectorWaitsForCleanFrames) {
    cfg->waterDetection.cleanEventFrames = 5;
    EXPECT_TRUE(step(active()));
    std::vector<bool> ran;
    for (int i = 0; i < 6; ++i) ran.push_back(step(clean()));
    EXPECT_EQ((std::vector<bool>{false, false, false, false, true, true}), ran);
    cfg->waterDetection.cleanEventFrames = 0;
    EXPECT_TRUE(step(active()));
    EXPECT_TRUE(step(clean()));
}

TEST_F(Water, TheGateKeepsTheFlagWhileTooManyObjectsAndResetsWhenOff) {
    step(spray());
    step(spray());
    ASSERT_EQ(touch_runtime.water_flag, WATER_DETECTED);
    cfg->waterDetection.totalPrevObject = 0;
    EXPECT_FALSE(step(clean()));
    EXPECT_EQ(touch_runtime.water_flag, WATER_DETECTED);
    touch_runtime.Noise_Category = 3;  // above LOW: detection off
    EXPECT_FALSE(step(clean()));
    EXPECT_EQ(touch_runtime.water_flag, NO_WATER);
}

TEST(GloveMode, TouchesMoveBetweenGloveAndFingerModes) {
    auto cfg = std::make_unique<vrex_config_type>();
    cfg->touchDetection.fingerDetectionThreshold = 100;
    dak_hook_log_clear();
    uint32_t last = 0;
    touch_runtime.touch_mode = POSSIBLE_GLOVE_MODE;
    operating_mode_with_touch(cfg.get(), 10, &last, 80);  // weak: a glove
    EXPECT_EQ(touch_runtime.touch_mode, GLOVE_MODE);
    EXPECT_EQ(dak_hook_log_count("Switching glove mode to 1", 2), 1u);
    operating_mode_with_touch(cfg.get(), 11, &last, 250);
    operating_mode_with_touch(cfg.get(), 12, &last, 150);  // not strong: no count
    operating_mode_with_touch(cfg.get(), 13, &last, 250);
    EXPECT_EQ(touch_runtime.touch_mode, GLOVE_MODE);
    EXPECT_EQ(last, 0u);
    operating_mode_with_touch(cfg.get(), 14, &last, 250);  // the third strong frame
    EXPECT_EQ(touch_runtime.touch_mode, FINGER_MODE_ONLY);
    EXPECT_EQ(last, 14u);
    EXPECT_EQ(dak_hook_log_count("Switching glove mode to 0", 2), 1u);
    // In finger mode a strong touch only refreshes the time.
    operating_mode_with_touch(cfg.get(), 20, &last, 250);
    EXPECT_EQ(touch_runtime.touch_mode, FINGER_MODE_ONLY);
    EXPECT_EQ(last, 20u);
    // With automatic mode switching off a glove stays a glove.
    cfg->touchDetection.disableAutoTouchMode = 1;
    touch_runtime.touch_mode = GLOVE_MODE;
    for (uint32_t t = 30; t < 36; ++t) operating_mode_with_touch(cfg.get(), t, &last, 250);
    EXPECT_EQ(touch_runtime.touch_mode, GLOVE_MODE);
    touch_runtime.touch_mode = FINGER_MODE_ONLY;
}

}  // namespace
