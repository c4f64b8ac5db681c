// Display-noise filters: common-mode line offsets removed, touches kept, the
// median rules of each variant, and host-given index lists kept in bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "algo/display_filter.h"
#include "algo/vrex_internal.h"

namespace {

using Image = std::vector<int16_t>;

// Common ground of the image tests. The config starts value-initialised, so what SetUp and a test
// leave alone is zero, for example split_count, which means no split. The filter also reads the
// global touch_runtime, which outlives a test and is therefore put back both before and after.
class DisplayFilter : public ::testing::Test {
  protected:
    void SetUp() override {
        cfg = std::make_unique<vrex_config_type>();
        auto& m = cfg->displayFilter.median;
        m.direction = 0;
        m.method = 0;
        // Lower and upper bound of the sample window. The filter negates the lower one and
        // compares strictly, so {100, 100} takes samples from -99 to 99.
        m.alongRow = {100, 100};
        m.alongCol = {100, 100};
        // False selects the plain median of the samples; the step filter tests switch it on, and
        // the filter then picks samples by their distance from the neighbour before.
        touch_runtime.mode_zorv = false;
        touch_runtime.FrameAfterBaselineReset = 0;
    }
    void TearDown() override {
        touch_runtime.mode_zorv = false;
        touch_runtime.FrameAfterBaselineReset = 0;
    }

    // Filters the image in place. The image must hold row * col samples, stored row by row, as
    // nothing here compares the two.
    void run(Image& img, int row, int col) {
        display_filter(img.data(), static_cast<uint16_t>(row), static_cast<uint16_t>(col),
                       cfg.get());
    }

    std::unique_ptr<vrex_config_type> cfg;
};

// rows x cols image whose row r carries rowOffset(r) and column c colOffset(c).
template <typename R, typename C>
Image lines(int rows, int cols, R rowOffset, C colOffset) {
    // The two offsets are added as int and then cut to 16 bits, so callers keep their sum within
    // that range.
    Image img(static_cast<size_t>(rows * cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            img[static_cast<size_t>(r * cols + c)] =
                static_cast<int16_t>(rowOffset(r) + colOffset(c));
    return img;
}

int16_t at(const Image& img, int cols, int r, int c) {
    return img[static_cast<size_t>(r * cols + c)];
}

TEST_F(DisplayFilter, RowAndColumnOffsetsGoAndTheTouchStays) {
    constexpr int R = 6, C = 5;
    const int colOffset[C] = {0, 0, 5, 5, 5};
    Image img = lines(
        R, C, [](int r) { return r * 10; }, [&](int c) { return colOffset[c]; });
    // Row 2 becomes 520, 20, 25, 25, 25. The touch is outside the window, the lower median of the
    // other four is 25, and the row turns into 495, -5, 0, 0, 0. Column 0 then has -5 everywhere
    // else, its median of -5 is subtracted, and the touch ends at exactly 500.
    img[2 * C] = static_cast<int16_t>(img[2 * C] + 500);
    run(img, R, C);
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            EXPECT_EQ(at(img, C, r, c), (r == 2 && c == 0) ? 500 : 0) << r << "," << c;
}

struct DirectionCase {
    // Values 0, 1 and 2 choose the passes; the cases 3 and 200 stand for the rest, which must
    // leave the image alone instead of falling back to a default pass.
    uint8_t direction;
    Image expected;  // of {{10, 20, 30}, {40, 50, 60}}
};

class Directions : public DisplayFilter, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(Directions, OnlyTheChosenPassesRun) {
    cfg->displayFilter.median.direction = GetParam().direction;
    // Wide enough to take in every sample, so the results depend on the direction alone.
    cfg->displayFilter.median.alongRow = {1000, 1000};
    cfg->displayFilter.median.alongCol = {1000, 1000};
    Image img = {10, 20, 30, 40, 50, 60};
    run(img, 2, 3);
    // By rows the medians are 20 and 50, leaving -10, 0, 10 twice, which the column pass clears to
    // zero. By columns alone the lower median of 10 and 40 is 10, leaving 0 above 30.
    EXPECT_EQ(GetParam().expected, img);
}

INSTANTIATE_TEST_SUITE_P(AllDirections, Directions,
                         ::testing::Values(DirectionCase{0,
                                                         {0, 0, 0, 0, 0, 0}},  // rows, then columns
                                           DirectionCase{1, {-10, 0, 10, -10, 0, 10}},  // rows only
                                           DirectionCase{2, {0, 0, 0, 30, 30, 30}},  // columns only
                                           DirectionCase{3, {10, 20, 30, 40, 50, 60}},  // none
                                           DirectionCase{200, {10, 20, 30, 40, 50, 60}}),
                         [](const ::testing::TestParamInfo<DirectionCase>& i) {
                             return "Direction" + std::to_string(i.param.direction);
                         });

TEST_F(DisplayFilter, ARowWithEverySampleOutsideItsWindowIsNotShifted) {
    cfg->displayFilter.median.direction = 1;
    // Row 0 has no sample below 100, so there is no median and no shift; taking one from all
    // samples would erase the finger. Row 1 has the median 10 and is shifted as usual.
    Image img = {400, 420, 410, 405, 0, 10, 10, 10};  // a finger across row 0
    run(img, 2, 4);
    EXPECT_EQ((Image{400, 420, 410, 405, -10, 0, 0, 0}), img);
}

TEST_F(DisplayFilter, TheMedianOfAnEvenCountIsTheLowerMiddle) {
    cfg->displayFilter.median.direction = 1;
    // Sorted, the samples are 1, 3, 5, 9; index (4 - 1) / 2 = 1 picks 3. Neither the upper middle
    // 5 nor the average 4 is used.
    Image img = {3, 9, 1, 5};
    run(img, 1, 4);
    EXPECT_EQ((Image{0, 6, -2, 2}), img);
}

// A count splits the columns only when it is above 0 and below the number of rows, here 20. That
// is why 20 and 25 behave like 0.
struct SplitCase {
    uint8_t split;
    bool topOwnMedian;
};

class Split : public DisplayFilter, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Split, TheTopRowsOfEveryColumnGetTheirOwnMedianOnlyWhenSplit) {
    constexpr int R = 20, C = 3;
    cfg->displayFilter.median.direction = 2;
    cfg->displayFilter.split_count = GetParam().split;
    // The two top rows carry 30. Split at 2, they form a segment with the median 30 and go to 0;
    // in a whole column eighteen zeros outvote them, the median is 0 and they stay at 30.
    Image img = lines(
        R, C, [](int r) { return r < 2 ? 30 : 0; }, [](int) { return 0; });
    run(img, R, C);
    for (int c = 0; c < C; ++c) {
        EXPECT_EQ(at(img, C, 0, c), GetParam().topOwnMedian ? 0 : 30);
        EXPECT_EQ(at(img, C, 5, c), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(SplitCounts, Split,
                         ::testing::Values(SplitCase{0, false}, SplitCase{2, true},
                                           SplitCase{20, false}, SplitCase{25, false}),
                         [](const ::testing::TestParamInfo<SplitCase>& i) {
                             return "Split" + std::to_string(i.param.split);
                         });

TEST_F(DisplayFilter, TheStepFilterNeverCollectsTheFirstSampleOfARow) {
    touch_runtime.mode_zorv = true;
    cfg->displayFilter.median.direction = 1;
    // The step filter's row pass takes its window from alongCol, not alongRow, and applies it to
    // the differences between neighbours.
    cfg->displayFilter.median.alongCol = {5, 5};  // steps inside (-5, 5)
    // The steps are -30, 0, 40, 0, so the third and the last sample count. The shift by their
    // lower median 10 goes to the whole row, including samples that were not collected.
    Image img = {40, 10, 10, 50, 50};
    run(img, 1, 5);
    // Collected: 10 and 50 (the first sample's 40 would make the median 40).
    EXPECT_EQ((Image{30, 0, 0, 40, 40}), img);
}

TEST_F(DisplayFilter, MethodThreeStepFiltersOnlyTheEdgeColumns) {
    touch_runtime.mode_zorv = true;
    cfg->displayFilter.median.direction = 2;
    cfg->displayFilter.median.method = 3;
    // The column pass takes this pair, and it serves two purposes: the edge columns compare steps
    // with it, the middle column the samples themselves.
    cfg->displayFilter.median.alongRow = {5, 5};
    // Every column: 40, 10, 10, 50, 50 down the rows.
    const int col[] = {40, 10, 10, 50, 50};
    Image img = lines(
        5, 3, [&](int r) { return col[r]; }, [](int) { return 0; });
    run(img, 5, 3);
    // Edge columns: step median 10. Middle column: plain median of the
    // samples inside (-5, 5): none, so unchanged.
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(at(img, 3, r, 0), col[r] - 10) << r;
        EXPECT_EQ(at(img, 3, r, 1), col[r]) << r;
        EXPECT_EQ(at(img, 3, r, 2), col[r] - 10) << r;
    }
}

class BeyondThreshold : public DisplayFilter {
  protected:
    void SetUp() override {
        // Has to come first, since the base version creates the config the rest writes to.
        DisplayFilter::SetUp();
        auto& m = cfg->displayFilter.median;
        m.method = 2;
        m.direction = 1;
        // Under method 2 the row pass reads alongCol as its window, so a row median within -50 to
        // 50 counts as ordinary.
        m.alongCol = {50, 50};
        cfg->waterDetection.cleanWaterPosThd = 100;
        cfg->waterDetection.cleanWaterNegThd = -100;         // range threshold 200
        cfg->touchDetection.fingerDetectionThreshold = 100;  // range-difference threshold 50
    }
};

TEST_F(BeyondThreshold, ANarrowRowOutsideTheWindowIsShiftedByItsFullMedian) {
    // The median 200 is beyond the window, but the row spans only 20 counts, less than 200. It is
    // taken as shifted as a whole, so the full median goes although no sample lies inside the
    // window.
    Image img = {200, 210, 190, 205, 195};
    run(img, 1, 5);
    EXPECT_EQ((Image{0, 10, -10, 5, -5}), img);
}

TEST_F(BeyondThreshold, AWideRowUsesItsModeWhenOneRunDominates) {
    // The span of 600 reaches the range threshold, so the full median is not trusted here. The
    // four neighbours at 300 form one run, its midpoint 300 is subtracted, and the 900 keeps its
    // height of 600 above them.
    Image img = {300, 300, 300, 300, 900};
    run(img, 1, 5);
    EXPECT_EQ((Image{0, 0, 0, 0, 600}), img);
}

TEST_F(BeyondThreshold, ThePreviousFrameRuleWaitsTwoFramesAfterABaselineReset) {
    for (uint16_t sinceReset : {uint16_t{0}, uint16_t{1}, uint16_t{2}}) {
        // Reset to 0 so that the first frame cannot use values left by an earlier call. It leaves
        // a known state in the filter: minimum 300, maximum 900, shift 300.
        touch_runtime.FrameAfterBaselineReset = 0;
        Image first = {300, 300, 300, 300, 900};
        run(first, 1, 5);
        touch_runtime.FrameAfterBaselineReset = sinceReset;
        // Same spread, moved by 50, with no dominant run.
        Image second = {350, 350, 950, 950, 950};
        // Both frames span 600, so the previous rule applies once it is allowed. The midpoint
        // moved from 600 to 650, the shift therefore from 300 to 350, which gives 0, 0, 600, 600,
        // 600.
        run(second, 1, 5);
        if (sinceReset < 2)
            EXPECT_EQ((Image{350, 350, 950, 950, 950}), second)  // no sample inside the window
                << sinceReset;
        else
            EXPECT_EQ((Image{0, 0, 600, 600, 600}), second);  // shifted like the previous frame
    }
}

// Straightforward filter: each line's lower median of the samples strictly
// inside the window, by sorting, 0 when none or more than `limit` qualify.
int16_t sortedMedian(const Image& img, int first, int n, int stride, int lo, int hi, int limit) {
    // The samples of a line are read from first in steps of stride: 1 walks along a row, the
    // number of columns walks down a column.
    std::vector<int16_t> in;
    for (int j = 0; j < n; ++j) {
        const int16_t v = img[static_cast<size_t>(first + j * stride)];
        if (lo < v && v < hi) in.push_back(v);
    }
    // The callers pass 52, the longest line in the cases, so no line there exceeds the limit.
    if (in.empty() || static_cast<int>(in.size()) > limit) return 0;
    std::sort(in.begin(), in.end());
    // Half of size minus one gives the lower middle: index 1 of four samples, index 2 of five.
    return in[(in.size() - 1) / 2];
}

void shift(Image& img, int first, int n, int stride, int16_t m) {
    for (int j = 0; j < n; ++j) {
        int16_t& v = img[static_cast<size_t>(first + j * stride)];
        // The difference wraps in 16 bits: 32767 minus -100 becomes -32669. The filter has to wrap
        // the same way, as the random frames contain samples near both ends and are compared
        // exactly.
        v = static_cast<int16_t>(v - m);
    }
}

void referencePlain(Image& img, int R, int C, int split, int rowLo, int rowHi, int colLo,
                    int colHi) {
    // The rows must be finished first, because the column medians below are taken from the image
    // already shifted by rows.
    for (int r = 0; r < R; ++r)
        shift(img, r * C, C, 1, sortedMedian(img, r * C, C, 1, rowLo, rowHi, 52));
    for (int c = 0; c < C; ++c) {
        // The window changes with the split: the two segments of a split column use the row
        // bounds, a whole column the column bounds. The case with 150 for rows and 100 for columns
        // tells them apart.
        if (split != 0 && R > split) {
            shift(img, c, split, C, sortedMedian(img, c, split, C, rowLo, rowHi, 52));
            const int s = split * C + c;
            shift(img, s, R - split, C, sortedMedian(img, s, R - split, C, rowLo, rowHi, 52));
        } else {
            shift(img, c, R, C, sortedMedian(img, c, R, C, colLo, colHi, 52));
        }
    }
}

struct RandomCase {
    int rows, cols, split;
    // Kept as magnitudes in the order the config stores them; the lower ones are negated later.
    // They are 16 bits wide so that the extreme cases are stored unchanged.
    int16_t rowLower, rowUpper, colLower, colUpper;
    int spread;  // noise amplitude, counts
};

class RandomLines : public DisplayFilter, public ::testing::WithParamInterface<RandomCase> {};

// Noisy frames with touches and line offsets against the sorting filter, every
// sample compared: narrow and wide spreads, ragged line groups, splits, and
// windows from empty to the whole 16-bit range.
TEST_P(RandomLines, EveryLineGetsTheSortedWindowMedian) {
    // SetUp left direction and method at 0, so these frames go through the plain row pass and then
    // the plain column pass.
    const RandomCase& p = GetParam();
    auto& m = cfg->displayFilter.median;
    m.alongRow = {p.rowLower, p.rowUpper};
    m.alongCol = {p.colLower, p.colUpper};
    cfg->displayFilter.split_count = static_cast<uint8_t>(p.split);
    // Seeded from the case alone, so a failing case draws the same frames when it is run again.
    std::mt19937 rng(static_cast<uint32_t>(p.rows * 131 + p.cols * 7 + p.spread));
    std::uniform_int_distribution<int> noise(-p.spread, p.spread);
    std::uniform_int_distribution<int> touch(0, 9);
    for (int frame = 0; frame < 20; ++frame) {
        Image img(static_cast<size_t>(p.rows * p.cols));
        for (auto& v : img) {
            // About one sample in ten becomes a touch. With the largest spread the sum can reach
            // 62767, so it is clamped afterwards and not left to wrap.
            const int x = noise(rng) + (touch(rng) == 0 ? 30000 : 0);
            v = static_cast<int16_t>(std::clamp(x, -32768, 32767));
        }
        // The reference works on its own copy, since both it and the filter change the image in
        // place.
        Image expected = img;
        // The lower bounds are negated in 16 bits, as the filter takes them.
        referencePlain(expected, p.rows, p.cols, p.split, static_cast<int16_t>(-p.rowLower),
                       p.rowUpper, static_cast<int16_t>(-p.colLower), p.colUpper);
        run(img, p.rows, p.cols);
        ASSERT_EQ(expected, img) << "frame " << frame;
    }
}

// Some windows are empty on purpose. A lower bound of -32768 negated in 16 bits stays -32768, and
// with an upper bound of -32768 no sample fits; 0 and 1 give a window from 0 to 1 with no whole
// number between. A split of 13 on 13 rows must act like no split.
INSTANTIATE_TEST_SUITE_P(Panels, RandomLines,
                         ::testing::Values(RandomCase{52, 40, 0, 150, 150, 150, 150, 12},
                                           RandomCase{52, 40, 0, 150, 150, 150, 150, 400},
                                           RandomCase{52, 40, 4, 150, 150, 100, 100, 60},
                                           RandomCase{24, 14, 0, 150, 150, 150, 150, 24},
                                           RandomCase{13, 9, 5, 20, 90, 60, 10, 50},
                                           RandomCase{13, 9, 13, 20, 90, 60, 10, 50},
                                           RandomCase{1, 1, 0, 150, 150, 150, 150, 5},
                                           RandomCase{17, 3, 0, 32767, 32767, -32768, 32767, 32767},
                                           RandomCase{9, 17, 0, -32768, -32768, 5, -5, 32767},
                                           RandomCase{9, 17, 0, -32768, -32768, 200, 200, 300},
                                           RandomCase{24, 14, 0, 150, 150, 40, 40, 60},
                                           RandomCase{52, 40, 0, 0, 1, 1, 0, 3}),
                         [](const ::testing::TestParamInfo<RandomCase>& i) {
                             return std::to_string(i.param.rows) + "x" +
                                    std::to_string(i.param.cols) + "_" + std::to_string(i.index);
                         });

// Lower median of the samples of `keep` (by index), 0 when none.
template <typename Keep>
int16_t keptMedian(const Image& img, int first, int n, int stride, Keep keep, int* kept) {
    // The choice is made by position and not by value, so a rule may look at neighbours. The count
    // goes back through kept, which lets a caller tell a real median of 0 from an empty selection.
    std::vector<int16_t> in;
    for (int j = 0; j < n; ++j)
        if (keep(j)) in.push_back(img[static_cast<size_t>(first + j * stride)]);
    *kept = static_cast<int>(in.size());
    if (in.empty()) return 0;
    std::sort(in.begin(), in.end());
    return in[(in.size() - 1) / 2];
}

// The step rule on one line: a sample counts when the 16-bit step from its
// predecessor lies inside (lo, hi); the whole line is shifted when any does.
void referenceStep(Image& img, int first, int n, int stride, int lo, int hi) {
    // Positions count within the line, so the first sample of a column segment has no predecessor,
    // even if the image has a row above it.
    auto at = [&](int j) { return img[static_cast<size_t>(first + j * stride)]; };
    int kept = 0;
    const int16_t m = keptMedian(
        img, first, n, stride,
        [&](int j) {
            // At position 0 the sample is compared with itself, so nothing before the line is
            // read, and the test of j drops it anyway. The cast makes large steps wrap: from
            // -32768 to 32767 is 65535, which becomes -1 and lies inside most windows.
            const auto d = static_cast<int16_t>(at(j) - at(j - (j > 0 ? 1 : 0)));
            return j > 0 && lo < d && d < hi;
        },
        &kept);
    // With nothing kept the line stays as it is. Otherwise every sample moves, kept or not.
    if (kept > 0) shift(img, first, n, stride, m);
}

// As in RandomCase, plus direction and method. Note that the windows change places under the step
// filter: the column pair serves the rows, the row pair the columns.
struct StepCase {
    int rows, cols, split;
    uint8_t direction, method;
    int16_t rowLower, rowUpper, colLower, colUpper;
    int spread;
};

class RandomSteps : public DisplayFilter, public ::testing::WithParamInterface<StepCase> {};

// The step filter (rows, then plain columns with step-filtered edge columns
// under method 3) on noisy frames with touches and steps, against the rule
// by sorting, every sample compared; extreme samples included.
TEST_P(RandomSteps, EveryLineGetsTheSortedStepMedian) {
    const StepCase& p = GetParam();
    auto& m = cfg->displayFilter.median;
    m.alongRow = {p.rowLower, p.rowUpper};
    m.alongCol = {p.colLower, p.colUpper};
    m.direction = p.direction;
    m.method = p.method;
    cfg->displayFilter.split_count = static_cast<uint8_t>(p.split);
    // Set after SetUp, which clears it; without it the frames would go through the plain filter
    // and not match the reference.
    touch_runtime.mode_zorv = true;
    std::mt19937 rng(static_cast<uint32_t>(p.rows * 17 + p.cols * 5 + p.spread + p.method));
    std::uniform_int_distribution<int> noise(-p.spread, p.spread), pick(0, 29);
    // Negated and cut to 16 bits like in the filter, so that -32768 stays -32768 and does not
    // become 32768.
    const auto rowLo = static_cast<int16_t>(-p.rowLower), colLo = static_cast<int16_t>(-p.colLower);
    const int R = p.rows, C = p.cols;
    for (int frame = 0; frame < 20; ++frame) {
        Image img(static_cast<size_t>(R * C));
        for (auto& v : img) {
            // One draw in thirty gives the smallest value, one the largest and one a touch near
            // 20000; the rest is noise. The two extremes side by side produce the wrapped steps.
            const int k = pick(rng);
            const int x = k == 0   ? -32768
                          : k == 1 ? 32767
                          : k == 2 ? 20000 + noise(rng)
                                   : noise(rng);
            v = static_cast<int16_t>(std::clamp(x, -32768, 32767));
        }
        Image expected = img;
        // A row of one sample has no step to judge, so it is passed over.
        if ((p.direction == 0 || p.direction == 1) && C >= 2)
            for (int r = 0; r < R; ++r) referenceStep(expected, r * C, C, 1, colLo, p.colUpper);
        if (p.direction == 0 || p.direction == 2) {
            // The segments exist only when rows remain below the split, as in the plain filter.
            const bool split = p.split != 0 && R > p.split;
            const int edge = p.method == 3 ? 1 : 0;
            for (int c = 0; c < C; ++c) {
                // Method 3 treats just the first and the last column by steps. On the panel with
                // two columns both are edges, so no plain column is left.
                const bool stepped = edge == 1 && (c == 0 || c == C - 1);
                // Handles the rows from the first up to, but not including, the second argument of
                // one column, by the step rule or by the plain window median.
                auto line = [&](int from, int to) {
                    if (stepped) {
                        referenceStep(expected, from * C + c, to - from, C, rowLo, p.rowUpper);
                        return;
                    }
                    // Whole columns and segments alike take the row window here.
                    shift(
                        expected, from * C + c, to - from, C,
                        sortedMedian(expected, from * C + c, to - from, C, rowLo, p.rowUpper, 52));
                };
                if (split) {
                    // Each segment is a line of its own, so the step between the last row above
                    // the split and the first row below it is never judged.
                    line(0, p.split);
                    line(p.split, R);
                } else {
                    line(0, R);
                }
            }
        }
        run(img, R, C);
        ASSERT_EQ(expected, img) << "frame " << frame;
    }
}

// The 9 by 17 case runs rows only with the widest window, -32767 to 32767, on noise over the whole
// range. The 3 by 40 case has the window from -1 to 0, which holds no whole number, so its frames
// must come back unchanged.
INSTANTIATE_TEST_SUITE_P(Panels, RandomSteps,
                         ::testing::Values(StepCase{52, 40, 0, 0, 0, 150, 150, 150, 150, 12},
                                           StepCase{52, 40, 0, 1, 0, 150, 150, 30, 30, 60},
                                           StepCase{52, 40, 4, 0, 3, 150, 150, 100, 100, 40},
                                           StepCase{24, 14, 0, 0, 3, 150, 150, 150, 150, 24},
                                           StepCase{13, 9, 5, 0, 0, 20, 90, 60, 10, 50},
                                           StepCase{9, 17, 0, 1, 0, -32768, -32768, 32767, 32767,
                                                    32767},
                                           StepCase{7, 2, 0, 0, 3, 150, 150, 150, 150, 300},
                                           StepCase{3, 40, 0, 1, 0, 0, 1, 1, 0, 3}),
                         [](const ::testing::TestParamInfo<StepCase>& i) {
                             return std::to_string(i.param.rows) + "x" +
                                    std::to_string(i.param.cols) + "_" + std::to_string(i.index);
                         });

// Only the column bounds are given, since the row pass under method 2 takes its window from them
// and no column pass runs.
struct BeyondCase {
    int rows, cols;
    int spread;
    int16_t colLower, colUpper;
};

class RandomBeyond : public DisplayFilter, public ::testing::WithParamInterface<BeyondCase> {};

// The beyond-threshold row pass over a run of frames with row offsets in
// and out of the window, narrow and wide rows, and extreme samples: the full
// median, the previous frame's rule, the mode and the window median, each
// by sorting, against the filter; every sample compared.
TEST_P(RandomBeyond, EveryRowGetsTheShiftItsRulesGive) {
    const BeyondCase& p = GetParam();
    auto& m = cfg->displayFilter.median;
    m.method = 2;
    m.direction = 1;
    m.alongCol = {p.colLower, p.colUpper};
    cfg->waterDetection.cleanWaterPosThd = 100;
    cfg->waterDetection.cleanWaterNegThd = -100;         // range threshold 200
    cfg->touchDetection.fingerDetectionThreshold = 100;  // range-difference threshold 50
    // Worked out by hand from the config above: 100 minus -100 gives the range of 200, half the
    // finger threshold gives 50. They have to change together with those settings.
    const int R = p.rows, C = p.cols, range = 200, rangeDiff = 50;
    const auto lo = static_cast<int16_t>(-p.colLower);
    const int hi = p.colUpper;
    std::mt19937 rng(static_cast<uint32_t>(R * 31 + C + p.spread));
    std::uniform_int_distribution<int> noise(-p.spread, p.spread), pick(0, 39), offset(-400, 400);
    // One entry for each row, as the filter remembers rows separately. The zeros are never used:
    // the entries are read from frame 2 on and written in every frame.
    std::vector<int16_t> prevMin(static_cast<size_t>(R)), prevMax(prevMin), prevMed(prevMin);
    for (int frame = 0; frame < 12; ++frame) {
        // The frame number doubles as the count since the reset, so frames 0 and 1 test the
        // waiting time and later ones the previous frame's rule.
        touch_runtime.FrameAfterBaselineReset = static_cast<uint16_t>(frame);
        Image img(static_cast<size_t>(R * C));
        for (int r = 0; r < R; ++r) {
            // Every third row gets an offset of up to 400 either way, far beyond the windows,
            // while its neighbours stay near zero and take the ordinary way.
            const int off = r % 3 == 0 ? offset(rng) : 0;
            for (int c = 0; c < C; ++c) {
                const int k = pick(rng);
                const int x = k == 0 ? -32768 : k == 1 ? 32767 : off + noise(rng);
                img[static_cast<size_t>(r * C + c)] =
                    static_cast<int16_t>(std::clamp(x, -32768, 32767));
            }
        }
        Image expected = img;
        for (int r = 0; r < R; ++r) {
            const int first = r * C;
            const auto b = expected.begin() + first;
            // Taken before the row is shifted. The same raw extremes are remembered for the next
            // frame, so its span and midpoint are compared with unshifted values.
            const int16_t mx = *std::max_element(b, b + C), mn = *std::min_element(b, b + C);
            int kept = 0;
            int16_t med = keptMedian(
                expected, first, C, 1, [](int) { return true; }, &kept);
            bool done = false;
            // A median equal to a bound still counts as inside here, whereas the window median
            // further down leaves out samples equal to a bound.
            if (med < lo || med > hi) {
                // Computed as int, because the extreme samples give a span of 65535, which 16 bits
                // cannot hold.
                const int spread = mx - mn;
                if (spread < range) {
                    done = true;
                } else if (frame >= 2) {
                    // Compares the span with that of the same row one frame earlier; a change
                    // below 50 means the row kept its shape and only moved.
                    const int d = spread - (prevMax[size_t(r)] - prevMin[size_t(r)]);
                    if ((d < 0 ? -d : d) < rangeDiff) {
                        // The earlier shift is carried along by the distance the midpoint moved.
                        // The right shift rounds down, so a sum of -5 halves to -3, and the filter
                        // has to round alike for an exact match.
                        med =
                            static_cast<int16_t>(prevMed[size_t(r)] + ((mn + mx) >> 1) -
                                                 ((prevMin[size_t(r)] + prevMax[size_t(r)]) >> 1));
                        done = true;
                    }
                }
                // Uses the filter's own adjacent_mode, asking for half the row's length, so this
                // branch checks when the mode is applied but not how it is found; the
                // DisplayFilterMode test covers that.
                if (!done && spread >= range &&
                    adjacent_mode(expected.data() + first, static_cast<uint16_t>(C), range, C >> 1,
                                  &med))
                    done = true;
            }
            // The fallback for ordinary rows and for wide ones no rule could settle. An empty
            // selection gives 0, and the row stays as it is.
            if (!done)
                med = keptMedian(
                    expected, first, C, 1,
                    [&](int j) {
                        const int16_t v = expected[static_cast<size_t>(first + j)];
                        return lo < v && v < hi;
                    },
                    &kept);
            shift(expected, first, C, 1, med);
            // Stored for every row, whichever rule decided, so the next frame may build on a shift
            // of 0 as well.
            prevMin[size_t(r)] = mn;
            prevMax[size_t(r)] = mx;
            prevMed[size_t(r)] = med;
        }
        run(img, R, C);
        ASSERT_EQ(expected, img) << "frame " << frame;
    }
}

// A noise of 12 spans at most 24 counts, so those rows are narrow unless an extreme sample falls
// in; 150 and 300 can exceed the range of 200 by noise alone. Three columns and a single row are
// the small shapes.
INSTANTIATE_TEST_SUITE_P(
    Panels, RandomBeyond,
    ::testing::Values(BeyondCase{52, 40, 12, 50, 50}, BeyondCase{52, 40, 150, 100, 100},
                      BeyondCase{24, 14, 30, 50, 50}, BeyondCase{13, 9, 60, 20, 90},
                      BeyondCase{9, 3, 300, 50, 50}, BeyondCase{1, 40, 20, 50, 50}),
    [](const ::testing::TestParamInfo<BeyondCase>& i) {
        return std::to_string(i.param.rows) + "x" + std::to_string(i.param.cols) + "_" +
               std::to_string(i.index);
    });

TEST_F(DisplayFilter, ImagesLargerThanTheLineBuffersAreLeftAlone) {
    // One row more than 52 and one column more than 40. The value 20 lies inside the default
    // window, so a pass over any line would have turned it into 0.
    for (auto [r, c] : {std::pair{53, 4}, std::pair{4, 41}}) {
        Image img(static_cast<size_t>(r * c), 20);
        run(img, r, c);
        EXPECT_EQ(Image(static_cast<size_t>(r * c), 20), img) << r << "x" << c;
    }
}

TEST(DisplayFilterMode, TheLongestCircularRunGivesTheMode) {
    int16_t mode = 0;
    // The run wraps from the end of the row to its start.
    const int16_t wrapped[] = {10, 12, 500, 600, 700, 11, 9};
    ASSERT_TRUE(adjacent_mode(wrapped, 7, 20, 3, &mode));
    // The run is 11, 9, 10, 12, read across the end of the row. The mode is the midpoint of its
    // smallest and largest sample, rounded down to 10, not the most frequent value.
    EXPECT_EQ(mode, (9 + 12) >> 1);
    // The longest stretch comes last in the scan.
    const int16_t last[] = {0, 500, 900, 300, 300, 301, 302, 303};
    ASSERT_TRUE(adjacent_mode(last, 8, 20, 3, &mode));
    // The run ends with the row itself, so it must be counted even though no larger step follows
    // within the row to close it; its midpoint is 301.
    EXPECT_EQ(mode, (300 + 303) >> 1);
    const int16_t none[] = {0, 100, 200, 300};
    // All neighbours differ by at least 100, the wrap from 300 back to 0 included, so no run
    // forms.
    EXPECT_FALSE(adjacent_mode(none, 4, 20, 2, &mode));
}

TEST(DisplayFilter1d, SubtractsTheMedianOfTheSamplesInsideTheWindow) {
    int16_t p[] = {5, 7, 300, 6};
    // The window takes 5, 6 and 7, whose median is 6. The result points just past the last sample,
    // so that a caller can go on with the next line.
    EXPECT_EQ(median_filter_1d(p, 4, -100, 100), p + 4);
    EXPECT_EQ(p[0], -1);
    EXPECT_EQ(p[2], 294);
    int16_t none[] = {500, 600};
    // With nothing in the window the median counts as 0 and the samples stay.
    median_filter_1d(none, 2, -100, 100);
    EXPECT_EQ(none[0], 500);
}

// A Tx profile longer than a row of the image: the mask holds the line
// maxima then the minima, count samples each.
struct SelectedFixture {
    // With an entry for each of the 12 lines, minima start at index 12 of the mask. A line
    // qualifies by its mask values, not by its profile; all zeros lie between the bounds -5 and 5
    // of the tests, so every line starts out qualified.
    static constexpr uint16_t kCount = 12;
    int16_t profile[kCount];
    int16_t mask[2 * kCount];
    SelectedFixture() {
        for (int i = 0; i < kCount; ++i) {
            profile[i] = static_cast<int16_t>(10 * i);
            mask[i] = 0;           // maxima: below the high bound
            mask[kCount + i] = 0;  // minima: above the low bound
        }
    }
};

TEST(DisplayFilterSelected, FourQualifyingSamplesUseTheFirstThree) {
    SelectedFixture f;
    const uint16_t sel[] = {1, 2, 3, 11, 0};
    // Collected 10, 20, 30 (110 dropped): median 20, subtracted from the list only.
    EXPECT_EQ(median_filter_1d_selected(f.profile, f.kCount, -5, 5, sel, f.mask), 20);
    EXPECT_EQ(f.profile[1], -10);
    EXPECT_EQ(f.profile[11], 90);
    EXPECT_EQ(f.profile[4], 40);
}

// The samples collected, in list order, and the median taken from them.
struct OddCase {
    // Placed at profile positions 1 and up, because a 0 further down the list ends it.
    std::vector<int16_t> collected;
    int16_t median;
};

TEST(DisplayFilterSelected, AnEvenCountLosesItsLastCollectedSample) {
    const OddCase cases[] = {
        {{30, 40, 50, 0}, 40},  // the lower middle of all four would be 30
        {{50, 0}, 50},
        {{30, 40, 0}, 30},  // odd counts keep every sample
        {{7}, 7},
    };
    for (const OddCase& k : cases) {
        SelectedFixture f;
        std::vector<uint16_t> sel;
        for (size_t j = 0; j < k.collected.size(); ++j) {
            sel.push_back(static_cast<uint16_t>(j + 1));
            f.profile[j + 1] = k.collected[j];
        }
        // The terminator. Without it the filter would read on, up to its limit of 52 entries, past
        // the end of this short vector.
        sel.push_back(0);
        EXPECT_EQ(median_filter_1d_selected(f.profile, f.kCount, -5, 5, sel.data(), f.mask),
                  k.median)
            << k.collected.size();
        EXPECT_EQ(f.profile[1], k.collected[0] - k.median);
    }
    // Nothing inside the window: nothing is subtracted.
    SelectedFixture f;
    f.mask[1] = 50;
    const uint16_t sel[] = {1, 0};
    EXPECT_EQ(median_filter_1d_selected(f.profile, f.kCount, -5, 5, sel, f.mask), 0);
    EXPECT_EQ(f.profile[1], 10);
}

TEST(DisplayFilterSelected, TheMaskMinimaStartAfterTheWholeProfile) {
    SelectedFixture f;
    f.mask[f.kCount + 11] = -50;  // line 11's minimum: below the low bound
    const uint16_t sel[] = {9, 10, 11, 0};
    // Only 9 and 10 qualify: an even count drops 10's sample, median 90.
    EXPECT_EQ(median_filter_1d_selected(f.profile, f.kCount, -5, 5, sel, f.mask), 90);
}

TEST(DisplayFilterSelected, HostListsStayInsideTheProfile) {
    SelectedFixture f;
    // A list may start with index 0; no terminator within its 52 entries
    // (the vector ends there); indexes past the profile are skipped.
    std::vector<uint16_t> sel(52, 20);
    sel[0] = 0;
    sel[1] = 400;
    sel[2] = 5;
    sel[3] = 7;
    EXPECT_EQ(median_filter_1d_selected(f.profile, f.kCount, -5, 5, sel.data(), f.mask), 50);
    EXPECT_EQ(f.profile[0], -50);
    EXPECT_EQ(f.profile[5], 0);
    EXPECT_EQ(f.profile[7], 20);
    EXPECT_EQ(f.profile[6], 60);
}

TEST(DisplayFilterSelected, TheMinimumFilterSubtractsTheSmallestListedSample) {
    SelectedFixture f;
    const uint16_t sel[] = {2, 3, 4, 0};
    // This variant takes no mask. The smallest of 20, 30 and 40 comes off the three listed
    // samples, so the lowest becomes 0 and the others keep their distance from it.
    EXPECT_EQ(minimum_filter_1d_selected(f.profile, f.kCount, 0, 100, sel), 20);
    EXPECT_EQ(f.profile[2], 0);
    EXPECT_EQ(f.profile[4], 20);
    EXPECT_EQ(f.profile[5], 50);
}

}  // namespace
