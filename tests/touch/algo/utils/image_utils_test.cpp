// The shared sample-line routines: arithmetic wrap and shifts, statistics,
// extremes, lower medians, ring indexes, the grouped allocation over the
// tracked heap, and the region splits.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "algo/image_utils.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"

namespace {

using Line = std::vector<int16_t>;

// ---- arithmetic ----

TEST(ImageArithmetic, AddAndSubtractWrapAtSixteenBits) {
    // The first two samples sit at the ends of the type: 32767 + 1 becomes -32768, and -32768 - 1
    // becomes 32767.
    const Line a = {32767, -32768, 100, -5};
    const Line b = {1, 1, -200, -5};
    Line out(a.size());
    image_add(out.data(), a.data(), b.data(), 4);
    EXPECT_EQ(out, (Line{-32768, -32767, -100, -10}));
    image_subtract(out.data(), a.data(), b.data(), 4);
    EXPECT_EQ(out, (Line{32766, 32767, 300, 0}));
    // The constant is taken from each sample with the same wrap: -32768 - 2 gives 32766.
    Sub_c(out.data(), a.data(), 2, 4);
    EXPECT_EQ(out, (Line{32765, 32766, 98, -7}));
    // Both limits are inclusive, so -5 and 100 stay. Samples outside them become 0 instead of
    // being clamped to the nearer limit.
    image_thd(out.data(), a.data(), 4, -5, 100);
    EXPECT_EQ(out, (Line{0, 0, 100, -5}));
}

// One sample with its expected result. A nonzero left picks the plain shift, where a negative
// factor goes right; left 0 divides by a power of two. A nonzero neg negates the result.
struct ShiftCase {
    int left;
    int8_t factor;
    int neg;
    int16_t in;
    int16_t out;
};

TEST(ImageArithmetic, ShiftTruncatesTowardZeroOnlyWhenNotLeft) {
    // The two right shifts differ on negative input: -5 by two places is -1.25, which becomes -1
    // when truncated toward zero and -2 when shifted arithmetically.
    const ShiftCase cases[] = {
        {0, 2, 0, -5, -1},                           // truncation toward zero
        {0, 1, 0, -5, -2},         {0, 1, 0, 7, 3},  // one place
        {1, -2, 0, -5, -2},                          // arithmetic right shift
        {1, 2, 0, -5, -20},        {1, 2, 1, -5, 20},     {0, 2, 1, 7, -1},
        {0, -1, 0, -5, -10},        // not left, negative factor: magnitude shifted left
        {1, 1, 0, 0x4000, -32768},  // wraps
        {1, 20, 0, 3, 0},          {0, 40, 0, -32768, 0}, {1, -40, 0, -1, -1},
        {0, 0, 1, -32768, -32768},  // negation wraps
        {0, 63, 0, 32767, 0},      {1, -64, 0, 32767, 0},
    };
    for (const ShiftCase& c : cases) {
        // The preset is not among the expected results, so a call that writes nothing fails each
        // row.
        int16_t out = 0x5555;
        image_shift(&out, &c.in, 1, c.left, c.factor, c.neg);
        EXPECT_EQ(c.out, out) << "left " << c.left << " factor " << int{c.factor} << " neg "
                              << c.neg << " in " << c.in;
    }
}

// A long line, also shifted in place, gives every sample what a line of one
// sample gives it, for every direction, sign and factor.
TEST(ImageArithmetic, ALongLineShiftsEverySampleAsOneSampleShifts) {
    // The fixed seed makes a failing line come back on the next run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> any(-32768, 32767);
    // The values around 16384 mark where doubling leaves the type: 16383 * 2 = 32766 fits and
    // 16384 * 2 wraps, while -16384 * 2 fits and -16385 * 2 wraps. The random fill brings the
    // length to 43, which leaves a remainder for a loop that works in blocks of 8 or 16.
    Line in = {-32768, -32767, -16385, -16384, -2, -1, 0, 1, 2, 16383, 16384, 32766, 32767};
    while (in.size() < 43) in.push_back(static_cast<int16_t>(any(rng)));
    for (int left : {0, 1})
        for (int neg : {0, 1})
            for (int factor = -20; factor <= 20; ++factor) {
                const auto f = static_cast<int8_t>(factor);
                // The second line serves as both source and destination, so a routine that reads a
                // sample after overwriting it would fail.
                Line out(in.size()), inPlace = in;
                image_shift(out.data(), in.data(), static_cast<uint32_t>(in.size()), left, f, neg);
                image_shift(inPlace.data(), inPlace.data(), static_cast<uint32_t>(in.size()), left,
                            f, neg);
                for (size_t i = 0; i < in.size(); ++i) {
                    int16_t one = 0;
                    // The one-sample call is the reference here; the table in the test before this
                    // one pins its values.
                    image_shift(&one, &in[i], 1, left, f, neg);
                    ASSERT_EQ(one, out[i]) << "left " << left << " factor " << factor << " neg "
                                           << neg << " in " << in[i];
                    ASSERT_EQ(one, inPlace[i]) << i;
                }
            }
}

TEST(ImageArithmetic, ConvertShiftsBothWays) {
    // A positive factor shifts right when narrowing: 0x12345 by 4 is 0x1234, and -7 becomes -1
    // because the sign is carried in.
    const int32_t wide[] = {0x12345, -7, 0x1234, -0x8000};
    int16_t narrow[4];
    convert_int32_to_int16(narrow, wide, 4, 4);
    EXPECT_EQ(0x1234, narrow[0]);
    EXPECT_EQ(-1, narrow[1]);  // arithmetic
    // A negative factor shifts left, and the low 16 bits are kept: 0x12345 becomes 0x123450 and
    // then 0x3450, while -0x8000 leaves only zero bits.
    convert_int32_to_int16(narrow, wide, 4, -4);
    EXPECT_EQ(0x3450, narrow[0]);  // truncated to 16 bits
    EXPECT_EQ(-112, narrow[1]);
    EXPECT_EQ(0x2340, narrow[2]);
    EXPECT_EQ(0, narrow[3]);
    // A factor beyond the width of the type must act as a full shift, leaving 0 or -1 by sign. In
    // C++ a shift by 100 places is undefined for an int32_t, so the routine has to limit it.
    convert_int32_to_int16(narrow, wide, 4, 100);
    EXPECT_EQ(0, narrow[0]);
    EXPECT_EQ(-1, narrow[1]);

    const int16_t in[] = {-3, 32767, 5};
    int32_t out[3];
    // Widening uses the opposite sign rule to narrowing: here a positive factor shifts left, so -3
    // by 4 becomes -48.
    convert_int16_to_int32(out, in, 3, 4);
    EXPECT_EQ(-48, out[0]);
    EXPECT_EQ(32767 * 16, out[1]);
    convert_int16_to_int32(out, in, 3, -1);
    EXPECT_EQ(-2, out[0]);  // arithmetic
    EXPECT_EQ(16383, out[1]);
    EXPECT_EQ(2, out[2]);
    // A left shift past 31 places must give 0, not a shift by the factor modulo 32.
    convert_int16_to_int32(out, in, 3, 127);
    EXPECT_EQ(0, out[0]);
}

TEST(ImageArithmetic, TransposeSwapsRowsAndColumns) {
    const Line src = {1, 2, 3, 4, 5, 6};  // 2 rows of 3
    Line dst(6, -1);
    // The two sizes describe the source as rows, then columns; the result has 3 rows of 2.
    transpose(dst.data(), src.data(), 2, 3);
    EXPECT_EQ(dst, (Line{1, 4, 2, 5, 3, 6}));
    transpose(dst.data(), src.data(), 0, 3);  // nothing to do
    EXPECT_EQ(dst, (Line{1, 4, 2, 5, 3, 6}));
}

// ---- interpolating accumulate ----

struct InterpolateCase {
    // Printed on a failure, to tell which border rule broke.
    const char* name;
    int rows;
    int cols;
    Line src;
    Line used;  // expected src2; with factor 0 and dst 0 also the expected dst
};

TEST(ImageSubtractShiftAdd, ThreeByThreeByHand) {
    // The 100 passed below is a magnitude limit: samples beyond it are replaced by a mean of their
    // neighbours. The walk goes row by row, and a neighbour already replaced counts with its new
    // value, which is why 10 stands in for 200 and 31 for -300 in the sums.
    const Line src = {10, 200, 20, 30, -300, 40, 50, 60, 500};
    // A start value other than 0 shows that the result is added: with a shift of 1, 31 contributes
    // 15 and gives 1015.
    Line dst(9, 1000);
    Line used(9, 0x7777);
    image_subtract_shift_add(dst.data(), src.data(), 9, 1, 100, 3, 3, used.data());
    // 200: its left. -300: (10+10+20+30 + 40+50+60) / 7, 500 left out. 500: (40+60+31) / 3.
    EXPECT_EQ(used, (Line{10, 10, 20, 30, 31, 40, 50, 60, 43}));
    EXPECT_EQ(dst, (Line{1005, 1005, 1010, 1015, 1015, 1020, 1025, 1030, 1021}));
}

TEST(ImageSubtractShiftAdd, EveryBorderBranch) {
    // Each border has its own neighbours and rounding. In the first column the mean of -3 and 0 is
    // taken by a shift and gives -2; in the last column -4 / 3 is divided and gives -1. In the
    // "touched later" row, 500 sees only 1, 2, 3 and 4, since the samples after it are over the
    // limit too: 10 / 4 = 2. The last column then averages 3, 2 and the new 2.
    const InterpolateCase cases[] = {
        {"first sample is zero", 2, 2, {500, 1, 2, 3}, {0, 1, 2, 3}},
        {"first row takes its left", 2, 3, {7, 500, -200, 1, 2, 3}, {7, 7, 7, 1, 2, 3}},
        {"first column shifts arithmetically",
         3,
         3,
         {-3, 0, 5, 500, 1, 2, 4, 4, 4},
         {-3, 0, 5, -2, 1, 2, 4, 4, 4}},
        {"last column divides toward zero",
         3,
         3,
         {0, -4, 0, 1, 0, 500, 1, 1, 1},
         {0, -4, 0, 1, 0, -1, 1, 1, 1}},
        {"last row shifts arithmetically",
         3,
         3,
         {0, 0, 0, 0, -1, 0, 0, 500, 0},
         {0, 0, 0, 0, -1, 0, 0, -1, 0}},
        {"inside skips touched later samples",
         3,
         3,
         {1, 2, 3, 4, 500, -600, 200, 300, -400},
         {1, 2, 3, 4, 2, 2, 3, 2, 2}},
        {"inside divides toward zero",
         3,
         3,
         {-3, -3, -3, -2, 500, 0, 0, 500, 500},
         {-3, -3, -3, -2, -1, 0, 0, -1, 0}},
        {"single column uses the sample above", 3, 1, {6, 500, 500}, {6, 6, 6}},
    };
    for (const InterpolateCase& c : cases) {
        const uint32_t n = static_cast<uint32_t>(c.src.size());
        Line dst(n, 0);
        Line used(n, 0x7777);
        // With a shift of 0 and a zeroed destination, dst must come out equal to the samples used,
        // so one expected line checks both outputs.
        image_subtract_shift_add(dst.data(), c.src.data(), n, 0, 100, c.rows, c.cols, used.data());
        EXPECT_EQ(c.used, used) << c.name;
        EXPECT_EQ(c.used, dst) << c.name;
    }
}

TEST(ImageSubtractShiftAdd, ShiftTruncatesTowardZeroAndSumWraps) {
    const Line src = {-5, -5, 3, 1};
    Line dst = {0, 0, 32767, 0};
    Line used(4);
    // A shift of 2 divides by 4: -5 gives -1, while 3 and 1 give 0, which leaves 32767 unchanged.
    image_subtract_shift_add(dst.data(), src.data(), 4, 2, 100, 2, 2, used.data());
    EXPECT_EQ(dst, (Line{-1, -1, 32767, 0}));
    dst = {0, 0, 32767, 0};
    // A negative shift multiplies: 3 becomes 12, and 32767 + 12 - 65536 is -32757.
    image_subtract_shift_add(dst.data(), src.data(), 4, -2, 100, 2, 2, used.data());
    EXPECT_EQ(dst, (Line{-20, -20, -32757, 4}));  // 32767 + 12 wraps
}

TEST(ImageSubtractShiftAdd, StaysInsideTheGridAndTheCount) {
    // A count short of the grid: the cut-off row is never read or written.
    Line src = {1, 2, 3, 4, 500, 6, 7, 8, 9};
    // This buffer is reused by the second call without a reset, so the checks look at the samples
    // used and not at dst.
    Line dst(9, 0);
    Line used(9, 0x7777);
    image_subtract_shift_add(dst.data(), src.data(), 6, 0, 100, 3, 3, used.data());
    // The mean is divided by 5, the number of neighbours inside the count, not by the 8 of a full
    // neighbourhood.
    EXPECT_EQ(used, (Line{1, 2, 3, 4, (1 + 2 + 3 + 4 + 6) / 5, 6, 0x7777, 0x7777, 0x7777}));
    // A count beyond the grid stops at the grid.
    used.assign(9, 0x7777);
    image_subtract_shift_add(dst.data(), src.data(), 9, 0, 100, 1, 3, used.data());
    EXPECT_EQ(used, (Line{1, 2, 3, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777}));
}

// ---- statistics ----

TEST(ImageStatistics, SumsMeansAndVariances) {
    const Line v = {1, 2, 3, 4};
    EXPECT_EQ(10, Sum(v.data(), 4));
    EXPECT_EQ(0, Sum(v.data(), 0));
    EXPECT_EQ(2, image_avg(v.data(), 4));
    EXPECT_EQ(0, image_avg(v.data(), 0));
    const Line neg = {-3, -4};
    EXPECT_EQ(-3, image_avg(neg.data(), 2));  // toward zero
    // Despite the name this is a variance without a square root: around the mean of 2 the squares
    // 1, 0, 1 and 4 add up to 6, and 6 / 3 is 2.
    EXPECT_EQ(2u, STDCalculation(v.data(), 4));
    EXPECT_EQ(0u, STDCalculation(v.data(), 1));  // no spread, no division by zero
    // The caller supplies the mean, here 2. The last argument picks the divisor: 0 divides by the
    // count, 1 by the count less one.
    EXPECT_EQ(1, image_std(v.data(), 2, 4, 0));  // 6 / 4
    EXPECT_EQ(2, image_std(v.data(), 2, 4, 1));  // 6 / 3
    // One sample with the reduced divisor would divide by zero; the expected answer is 0.
    EXPECT_EQ(0, image_std(v.data(), 2, 1, 1));
    // Deviations are taken in 16 bits: mean -16384, and 32767 + 16384 wraps to -16385.
    const Line far = {-32768, -32768, -32768, 32767};
    EXPECT_EQ((3u * 16384u * 16384u + 16385u * 16385u) / 3u, STDCalculation(far.data(), 4));
    // A sample adds its magnitude once it reaches a limit: 30 meets the upper one exactly and
    // counts, while 5 and -5 lie between the limits and are left out.
    const Line spikes = {50, -60, 5, -5, 30};
    EXPECT_EQ(50 + 60 + 30, Sum_image_thd(spikes.data(), 30, -30, 5));
}

TEST(ImageStatistics, LongLinesSumWithoutOverflowTrap) {
    // 70000 * 32767 is 2293690000, above INT32_MAX. The sum must wrap as unsigned arithmetic does,
    // to -2001277296; adding in a signed int would be undefined.
    std::vector<int16_t> big(70000, 32767);
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(70000u * 32767u)),
              Sum(big.data(), static_cast<uint32_t>(big.size())));
}

// ---- extremes ----

TEST(ImageExtremes, TiesKeepTheFirst) {
    const Line v = {3, 7, 7, 1, 1, 4};
    int16_t mx = 0, mn = 0;
    // 99 lies outside the line, so an index that was not written shows up.
    uint32_t at_max = 99, at_min = 99;
    Find_Max_Min(v.data(), 6, &mx, &mn, &at_max, &at_min);
    EXPECT_EQ(7, mx);
    EXPECT_EQ(1, mn);
    EXPECT_EQ(1u, at_max);
    EXPECT_EQ(3u, at_min);
    EXPECT_EQ(7, Find_Max(v.data(), 6));
    EXPECT_EQ(1, Find_Min(v.data(), 6));
    // A count of 0 still returns the first sample, so the line must hold at least one.
    EXPECT_EQ(3, Find_Max(v.data(), 0));
    Find_MAX_MIN(v.data(), 6, &mx, &mn);
    EXPECT_EQ(7, mx);
    EXPECT_EQ(1, mn);
    Find_MAX_MIN(v.data(), 1, &mx, &mn);
    EXPECT_EQ(3, mx);
    EXPECT_EQ(3, mn);
    // Read as signed, 0xFFFFFFF0 would be -16 and lose to 5, so this fails if the comparison is
    // not unsigned.
    const uint32_t wide[] = {5, 0xFFFFFFF0u, 0xFFFFFFF0u, 2};
    EXPECT_EQ(0xFFFFFFF0u, Find_Max_Long(wide, 4));
}

// Long lines: the first of tied extremes wherever it lies, inside a block of
// 32 samples, on its edges, or in the tail after the last whole block.
TEST(ImageExtremes, LongLinesReportTheFirstOfTiedExtremes) {
    // 32 is exactly one block, 33 adds a tail of one sample, 70 is two blocks and six samples, and
    // 2080 is 65 whole blocks.
    for (const uint32_t count : {32u, 33u, 64u, 70u, 2080u}) {
        for (const uint32_t at : {0u, 31u, 32u, 63u, 64u, 69u, 1000u, 2079u}) {
            if (at >= count) continue;
            Line v(count, 5);
            v[at] = 90;
            v[count - 1] = 90;  // a later tie
            // The minimum sits at the mirrored position, so both searches cross the block edges.
            // With at = 0 the mirror is the last sample, which already holds 90 and is kept, so
            // that line has no -3.
            v[count - 1 - at] = static_cast<int16_t>(v[count - 1 - at] == 90 ? 90 : -3);
            int16_t mx = 0, mn = 0;
            uint32_t at_max = 99, at_min = 99;
            Find_Max_Min(v.data(), count, &mx, &mn, &at_max, &at_min);
            EXPECT_EQ(90, mx);
            EXPECT_EQ(at, at_max) << count << " " << at;
            // Without a -3 the minimum is 5 and its place is not checked.
            if (mn == -3) {
                EXPECT_EQ(count - 1 - at, at_min) << count << " " << at;
            }
        }
    }
}

TEST(ImageExtremes, ShortLinesAndOptionalOutputs) {
    const Line v = {-9, 100};
    int16_t mx = 0, mn = 0;
    uint32_t at_max = 99, at_min = 99;
    Find_Max_Min(v.data(), 1, &mx, &mn, &at_max, &at_min);
    EXPECT_EQ(-9, mx);
    EXPECT_EQ(-9, mn);
    EXPECT_EQ(0u, at_max);
    EXPECT_EQ(0u, at_min);
    // Each output may be null independently of the others: first just the minimum is asked for,
    // then the maximum together with the index of the minimum.
    Find_Max_Min(v.data(), 2, nullptr, &mn, nullptr, nullptr);
    EXPECT_EQ(-9, mn);
    Find_Max_Min(v.data(), 2, &mx, nullptr, nullptr, &at_min);
    EXPECT_EQ(100, mx);
    EXPECT_EQ(0u, at_min);
}

// The index is left alone when the first sample is the largest, so a caller who needs it must
// preset it to 0.
TEST(ImageExtremes, MaxPositionIsWrittenOnlyForALaterLargerSample) {
    struct {
        Line v;
        int16_t max;
        uint32_t position;
    } const cases[] = {
        {{9, 3, 9}, 9, 77},  // the first stays largest: preset kept
        {{1, 5, 5}, 5, 1},
        {{1, 5, 6}, 6, 2},
        {{4}, 4, 77},
    };
    for (const auto& c : cases) {
        uint32_t position = 77;
        EXPECT_EQ(c.max, Find_Max_Pos(c.v.data(), static_cast<uint32_t>(c.v.size()), &position));
        EXPECT_EQ(c.position, position) << c.v.size();
    }
}

TEST(ImageExtremes, StrideCountsElements) {
    // With a stride of 2 the samples read are 5, 2, 8 and 2; the values of 100 and -100 between
    // them must not be seen.
    const Line v = {5, 100, 2, -100, 8, 100, 2};
    int16_t mx = 0, mn = 0;
    uint32_t at_max = 99, at_min = 99;
    // Count and indexes are in steps, not array positions: 8 lies at position 4 of the line but is
    // reported as 2. The line must reach position (count - 1) * stride.
    Find_Max_Min_Stride(v.data(), 4, &mx, &mn, &at_max, &at_min, 2);
    EXPECT_EQ(8, mx);
    EXPECT_EQ(2, mn);
    EXPECT_EQ(2u, at_max);
    EXPECT_EQ(1u, at_min);
}

// Random lines of every length up to 70 against a plain walk: the extremes
// and the first index of each, ties included, one output or both asked.
TEST(ImageExtremes, EveryLengthGivesTheFirstIndexOfEachExtreme) {
    std::mt19937 rng(3);
    for (uint32_t count = 1; count <= 70; ++count) {
        for (int trial = 0; trial < 20; ++trial) {
            std::uniform_int_distribution<int> value(-4, 4);  // narrow: many ties
            Line v(count);
            // Odd trials scale the values by 1000, so the same pattern of ties also appears with
            // numbers that do not fit in a byte.
            for (auto& x : v) x = static_cast<int16_t>(value(rng) * (trial % 2 ? 1000 : 1));
            int16_t hi = v[0], lo = v[0];
            uint32_t atHi = 0, atLo = 0;
            // The strict comparisons keep the first index of a tie, which is the rule the routine
            // is held to.
            for (uint32_t i = 1; i < count; ++i) {
                if (v[i] > hi) hi = v[i], atHi = i;
                if (v[i] < lo) lo = v[i], atLo = i;
            }
            int16_t mx = 0, mn = 0;
            uint32_t at_max = 99, at_min = 99;
            Find_Max_Min(v.data(), count, &mx, &mn, &at_max, &at_min);
            ASSERT_EQ(hi, mx);
            ASSERT_EQ(lo, mn);
            ASSERT_EQ(atHi, at_max) << count;
            ASSERT_EQ(atLo, at_min) << count;
            // The indexes are asked for again without the values, one at a time, so neither search
            // may depend on the other outputs being present.
            at_max = at_min = 99;
            Find_Max_Min(v.data(), count, nullptr, nullptr, &at_max, nullptr);
            ASSERT_EQ(atHi, at_max) << count;
            Find_Max_Min(v.data(), count, nullptr, nullptr, nullptr, &at_min);
            ASSERT_EQ(atLo, at_min) << count;
        }
    }
}

// Grids of every width from 3 to 45 against a plain walk of their inside.
TEST(ImageExtremes, NonEdgeOfEveryWidthSeesOnlyTheInside) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (int cols = 3; cols <= 45; ++cols) {
        for (int rows : {1, 3, 7}) {
            Line g(static_cast<size_t>(rows * cols));
            // Widths divisible by 3 use a quarter of the range, -8192 to 8191, where the inside
            // minimum lies below the default of 16383. The other widths use the whole type.
            for (auto& x : g) x = static_cast<int16_t>(any(rng) / (cols % 3 == 0 ? 4 : 1));
            // The plain walk starts from the same defaults as the routine. With a single row there
            // is no inside, and the defaults themselves are the expected answer.
            int16_t hi = INT16_MIN, lo = 16383;
            for (int r = 1; r + 1 < rows; ++r)
                for (int c = 1; c + 1 < cols; ++c) {
                    hi = std::max(hi, g[static_cast<size_t>(r * cols + c)]);
                    lo = std::min(lo, g[static_cast<size_t>(r * cols + c)]);
                }
            int16_t mx = 0, mn = 0;
            Find_MAX_MIN_nonEdge(g.data(), rows, cols, &mx, &mn);
            ASSERT_EQ(hi, mx) << rows << "x" << cols;
            ASSERT_EQ(lo, mn) << rows << "x" << cols;
        }
    }
}

TEST(ImageExtremes, NonEdgeStartsFromItsDefaults) {
    int16_t mx = 0, mn = 0;
    // A grid of 2 by 2 is all edge, so the defaults come back and the maximum is below the
    // minimum. A caller has to expect that order for grids without an inside.
    const Line tiny = {1, 2, 3, 4};
    Find_MAX_MIN_nonEdge(tiny.data(), 2, 2, &mx, &mn);
    EXPECT_EQ(-32768, mx);
    EXPECT_EQ(16383, mn);
    // 4 x 4: edges hold the extremes and are ignored; the inside sits above 16383.
    const Line grid = {-30000, 0,     0,     32000, 0,     20000, 20001, 0,
                       0,      20002, 20003, 0,     32000, 0,     0,     -30000};
    Find_MAX_MIN_nonEdge(grid.data(), 4, 4, &mx, &mn);
    EXPECT_EQ(20003, mx);
    EXPECT_EQ(16383, mn);
    // One inside sample must become both extremes, even though the edge around it is larger.
    const Line low = {9, 9, 9, 9, -5, 9, 9, 9, 9};
    Find_MAX_MIN_nonEdge(low.data(), 3, 3, &mx, &mn);
    EXPECT_EQ(-5, mx);
    EXPECT_EQ(-5, mn);
}

// ---- medians ----

TEST(ImageMedian, LowerMedianOfACopy) {
    // The median is the sorted entry at (n - 1) / 2, without averaging: 4, 1, 3, 2 sorts to 1, 2,
    // 3, 4 and entry 1 is 2. For the two ends of int16_t it is the lower one.
    const struct {
        Line v;
        int16_t median;
    } cases[] = {
        {{5}, 5},          {{4, 1, 3, 2}, 2},    {{-3, 7, 0}, 0},
        {{3, 9, 1, 5}, 3}, {{2, 2, 2, 1, 1}, 2}, {{-32768, 32767}, -32768},
    };
    for (const auto& c : cases) {
        // Kept to show that the search leaves the caller's line in its original order.
        const Line before = c.v;
        const uint32_t n = static_cast<uint32_t>(c.v.size());
        EXPECT_EQ(c.median, median_quickselect(c.v.data(), n));
        EXPECT_EQ(c.median, median_quickselect_v2(c.v.data(), n));
        EXPECT_EQ(before, c.v);
    }
}

TEST(ImageMedian, EqualsNthElementForRandomLines) {
    std::mt19937 rng(20261229);
    std::uniform_int_distribution<int> wide(-32768, 32767);
    std::uniform_int_distribution<int> narrow(-3, 3);
    for (uint32_t n = 1; n <= 2080; ++n) {
        Line v(n);
        // Odd lengths draw from the whole type, even lengths from seven values, so long lines of
        // ties are covered as well as wide spreads.
        for (int16_t& x : v) x = static_cast<int16_t>(n % 2 ? wide(rng) : narrow(rng));
        const Line before = v;
        Line sorted = v;
        const auto k = static_cast<std::ptrdiff_t>((n - 1) / 2);
        // Reorders its input, so it works on a copy. Afterwards the entry at k is the one a full
        // sort would put there; the rest need not be in order.
        std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
        ASSERT_EQ(sorted[static_cast<size_t>(k)], median_quickselect(v.data(), n)) << n;
        ASSERT_EQ(before, v) << n;
    }
}

// Spans on either side of the counted range, at both ends of int16.
TEST(ImageMedian, SpansAroundTheCountedRangeAtTheEndsOfTheType) {
    std::mt19937 rng(7);
    for (int span : {1, 255, 256, 257}) {
        // The second base puts the top of the span exactly at 32767: a span of 256 starts at
        // 32512. Arithmetic on the base must not overflow at either end.
        for (int base : {-32768, 32767 - span + 1}) {
            std::uniform_int_distribution<int> d(base, base + span - 1);
            for (uint32_t n : {1u, 2u, 40u, 41u, 2080u}) {
                Line v(n);
                for (int16_t& x : v) x = static_cast<int16_t>(d(rng));
                v[0] = static_cast<int16_t>(base);  // the whole span present
                // A short random line could miss the ends of its span, so both are placed by hand;
                // a line of one sample has room for the base alone.
                if (n > 1) v[1] = static_cast<int16_t>(base + span - 1);
                Line sorted = v;
                const auto k = static_cast<std::ptrdiff_t>((n - 1) / 2);
                std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
                ASSERT_EQ(sorted[static_cast<size_t>(k)], median_quickselect(v.data(), n))
                    << span << " " << base << " " << n;
            }
        }
    }
}

// Short lines spanning tens to hundreds of values, as a display line does:
// every count up to 65 and spans on both sides of the 16-value bins.
TEST(ImageMedian, ShortLinesOfMiddleSpans) {
    std::mt19937 rng(44);
    for (int span : {15, 16, 17, 31, 100, 200, 255, 256}) {
        for (int base : {-32768, -120, 32767 - span + 1}) {
            std::uniform_int_distribution<int> d(base, base + span - 1);
            for (uint32_t n = 1; n <= 65; ++n) {
                for (int rep = 0; rep < 4; ++rep) {
                    Line v(n);
                    for (int16_t& x : v) x = static_cast<int16_t>(d(rng));
                    // Repeat 1 forces the lowest value of the span into the line, repeat 2 forces
                    // a tie between the middle and the last sample, and the other two stay purely
                    // random.
                    if (rep == 1) v[0] = static_cast<int16_t>(base);
                    if (rep == 2 && n > 2) v[n / 2] = v[n - 1];
                    const Line before = v;
                    Line sorted = v;
                    const auto k = static_cast<std::ptrdiff_t>((n - 1) / 2);
                    std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
                    ASSERT_EQ(sorted[static_cast<size_t>(k)], median_quickselect(v.data(), n))
                        << span << " " << base << " " << n;
                    ASSERT_EQ(before, v);
                    // The same line as a column of a wider image.
                    Line col(static_cast<size_t>(n) * 3, 0);
                    for (uint32_t i = 0; i < n; ++i) col[i * 3 + 1] = v[i];
                    int16_t med[3] = {};
                    median_col(col.data(), med, static_cast<int>(n), 3);
                    ASSERT_EQ(sorted[static_cast<size_t>(k)], med[1]) << span << " " << n;
                }
            }
        }
    }
}

TEST(ImageMedian, SortedAndReversedLines) {
    // The lines hold 0 to n - 1, so the lower median equals its own index: for n = 40 it is 19, in
    // either direction.
    for (uint32_t n : {2u, 3u, 40u, 52u, 2079u, 2080u}) {
        Line up(n), down(n);
        for (uint32_t i = 0; i < n; ++i) {
            up[i] = static_cast<int16_t>(i);
            down[i] = static_cast<int16_t>(n - 1 - i);
        }
        EXPECT_EQ(static_cast<int16_t>((n - 1) / 2), median_quickselect(up.data(), n)) << n;
        EXPECT_EQ(static_cast<int16_t>((n - 1) / 2), median_quickselect(down.data(), n)) << n;
    }
}

TEST(ImageMedian, OversizedCountIsClampedToTheLargestLine) {
    // The line really holds 3000 samples, so a read past the limit stays in bounds and shows up as
    // a wrong value instead. Entry 1039 of the first 2080 is 3; entry 1499 of all 3000 would be 5.
    Line v(3000, 30000);
    for (uint32_t i = 0; i < 2080; ++i) v[i] = static_cast<int16_t>(i % 7);
    // Only the first 2080 samples count: the tail of 30000s would move the median.
    Line head(v.begin(), v.begin() + 2080);
    std::nth_element(head.begin(), head.begin() + 1039, head.end());
    EXPECT_EQ(head[1039], median_quickselect(v.data(), 3000));
    // A count of 0 gives 0 and not the first sample, unlike Find_Max.
    EXPECT_EQ(0, median_quickselect(v.data(), 0));
}

TEST(ImageMedian, RowsAndColumns) {
    // 3 rows of 4.
    const Line img = {4, 1, 3, 2, 9, 8, 7, 6, -1, -2, 0, 5};
    // One output per row or per column, so the two buffers differ in length. The first column 4,
    // 9, -1 gives 4, and the last row -1, -2, 0, 5 gives -1.
    Line rows(3, 99), cols(4, 99);
    median_row(img.data(), rows.data(), 3, 4);
    EXPECT_EQ(rows, (Line{2, 7, -1}));
    median_col(img.data(), cols.data(), 3, 4);
    EXPECT_EQ(cols, (Line{4, 1, 3, 5}));
}

// ---- ring indexes ----

TEST(RingIndex, AppendWrapsAndDropsTheOldest) {
    // The descriptor holds indexes only: head is the oldest entry, tail the next slot to write,
    // and the caller keeps the data. A head of -1 marks an empty ring.
    CircularBufferDescriptor ring;
    CircularBufferDescriptorInit(&ring, 3);
    EXPECT_EQ(-1, ring.head);
    EXPECT_EQ(0, ring.tail);
    EXPECT_EQ(0, ring.num_elem);
    // The first three appends fill slots 0 to 2 with the head at 0. The fourth reuses slot 0, so
    // the head moves on to 1 and the number of entries stays at 3.
    const struct {
        int32_t at, head, tail, num;
    } steps[] = {{0, 0, 1, 1}, {1, 0, 2, 2}, {2, 0, 0, 3}, {0, 1, 1, 3}, {1, 2, 2, 3}};
    for (const auto& s : steps) {
        EXPECT_EQ(s.at, CircularBufferDescriptorUpdate_AppendOne(&ring));
        EXPECT_EQ(s.head, ring.head);
        EXPECT_EQ(s.tail, ring.tail);
        EXPECT_EQ(s.num, ring.num_elem);
        EXPECT_EQ(s.at, CircularBuffer_GetNthLatestElementIndex(&ring, 1));
    }
}

TEST(RingIndex, NthLatestAndRemoval) {
    CircularBufferDescriptor ring;
    CircularBufferDescriptorInit(&ring, 4);
    EXPECT_EQ(-1, CircularBuffer_GetNthLatestElementIndex(&ring, 1));  // empty: head
    for (int i = 0; i < 6; ++i) CircularBufferDescriptorUpdate_AppendOne(&ring);
    // Written 0,1,2,3,0,1: latest at 1, oldest at 2.
    const int32_t nth[][2] = {{1, 1}, {2, 0}, {3, 3}, {4, 2}, {5, 2}, {100, 2}};
    for (const auto& c : nth) EXPECT_EQ(c[1], CircularBuffer_GetNthLatestElementIndex(&ring, c[0]));

    // Removing nothing must leave a full ring full, even though head and tail are equal there as
    // well.
    CircularBufferDescriptorUpdate_RemoveNLatest(&ring, 0);
    EXPECT_EQ(4, ring.num_elem);
    // Takes out slots 1, 0 and 3, newest first. The tail steps back from 2 and wraps to 3, while
    // the head stays on the surviving slot 2.
    CircularBufferDescriptorUpdate_RemoveNLatest(&ring, 3);
    EXPECT_EQ(1, ring.num_elem);
    EXPECT_EQ(3, ring.tail);
    EXPECT_EQ(2, ring.head);
    EXPECT_EQ(2, CircularBuffer_GetNthLatestElementIndex(&ring, 1));
    EXPECT_EQ(3, CircularBufferDescriptorUpdate_AppendOne(&ring));
    // Removing more than the two entries held empties the ring and restores its initial state, so
    // the next append begins at slot 0.
    CircularBufferDescriptorUpdate_RemoveNLatest(&ring, 5);
    EXPECT_EQ(-1, ring.head);
    EXPECT_EQ(0, ring.tail);
    EXPECT_EQ(0, ring.num_elem);
    EXPECT_EQ(0, CircularBufferDescriptorUpdate_AppendOne(&ring));
    EXPECT_EQ(0, ring.head);
}

TEST(RingIndex, ARingWithoutStorageGivesNoSlot) {
    CircularBufferDescriptor ring;
    CircularBufferDescriptorInit(&ring, 0);
    // Without capacity there is no slot to write, so a caller must check for a negative index
    // before using it.
    EXPECT_EQ(-1, CircularBufferDescriptorUpdate_AppendOne(&ring));
    EXPECT_EQ(0, ring.num_elem);
    EXPECT_EQ(-1, CircularBuffer_GetNthLatestElementIndex(&ring, 1));
}

// ---- grouped allocation ----

class GroupedAlloc : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, MM_Memory_InitializeCheckPoint());
        // Clears failures armed elsewhere, which would otherwise hit the first allocation of this
        // test.
        rovo_hook_fail_disarm_all();
    }
    void TearDown() override { rovo_hook_fail_disarm_all(); }
    // Returns a copy, so a reading taken before a call can be compared with one taken after it.
    static MM_Heap_Stats Stats() {
        MM_Heap_Stats s;
        MM_Memory_GetStats(&s);
        return s;
    }
};

TEST_F(GroupedAlloc, RoundsInPlaceAndLaysBlocksEndToEnd) {
    void* a = nullptr;
    void* b = nullptr;
    void* c = nullptr;
    void* d = nullptr;
    // The sizes are rounded up to multiples of 8: 13 becomes 16, 8 stays, 1 becomes 8 and 0 stays,
    // 32 bytes in all.
    ConsecutiveMemoryBlocksAllocInfo info[] = {
        {.ppBlockStart = &a, .numBlockBytes = 13},
        {.ppBlockStart = &b, .numBlockBytes = 8},
        {.ppBlockStart = &c, .numBlockBytes = 1},
        {.ppBlockStart = &d, .numBlockBytes = 0},
    };
    const MM_Heap_Stats before = Stats();
    unsigned char* start = static_cast<unsigned char*>(AllocConsecutiveMemoryBlock(info, 4));
    ASSERT_NE(nullptr, start);
    // The rounded sizes are written back into the caller's table, so the requested 13 is gone
    // after the call.
    EXPECT_EQ(16u, info[0].numBlockBytes);
    EXPECT_EQ(8u, info[1].numBlockBytes);
    EXPECT_EQ(8u, info[2].numBlockBytes);
    EXPECT_EQ(0u, info[3].numBlockBytes);
    EXPECT_EQ(start, a);
    EXPECT_EQ(start + 16, b);
    EXPECT_EQ(start + 24, c);
    // The empty block gets an address just past the end of the group. It is not null, but there is
    // no byte behind it to read or write.
    EXPECT_EQ(start + 32, d);
    for (void* p : {a, b, c}) EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 8);
    const MM_Heap_Stats after = Stats();
    EXPECT_EQ(before.nNumHeaps + 1, after.nNumHeaps);  // one allocation
    EXPECT_EQ(before.nCurrBytes + 32, after.nCurrBytes);
    memset(start, 0xA5, 32);  // the whole group is ours: guards intact
    EXPECT_EQ(0, MM_Heap_CheckCorruption());
    // The blocks share one allocation, so only the start may be freed; that releases all of them
    // at once.
    MM_FREE(start);
    EXPECT_EQ(before.nNumHeaps, Stats().nNumHeaps);
}

TEST_F(GroupedAlloc, FailureClearsEveryBlockAndAllocatesNothing) {
    const struct {
        const char* name;
        // SIZE_MAX - 3 leaves no room to round up to 8: adding 7 wraps to 3, which would round
        // down to 0 and make a huge request look tiny.
        size_t first;
        bool heapRefuses;
    } cases[] = {
        {"heap refuses", 20, true},
        {"sizes overflow", SIZE_MAX - 3, false},
    };
    for (const auto& c : cases) {
        // Both pointers start out valid, so the null checks below prove that the failing call
        // cleared them.
        int sentinel = 0;
        void* a = &sentinel;
        void* b = &sentinel;
        ConsecutiveMemoryBlocksAllocInfo info[] = {
            {.ppBlockStart = &a, .numBlockBytes = c.first},
            {.ppBlockStart = &b, .numBlockBytes = 4},
        };
        const MM_Heap_Stats before = Stats();
        // Armed either way: with overflowing sizes the heap must not even be asked.
        rovo_hook_fail(ROVO_FAIL_HEAP, 1);
        EXPECT_EQ(nullptr, AllocConsecutiveMemoryBlock(info, 2)) << c.name;
        // The hook fires only if the heap was asked, so this tells a refused allocation from one
        // stopped by the size check.
        EXPECT_EQ(c.heapRefuses, rovo_hook_fail_fired(ROVO_FAIL_HEAP)) << c.name;
        EXPECT_EQ(nullptr, a) << c.name;
        EXPECT_EQ(nullptr, b) << c.name;
        EXPECT_EQ(before.nNumHeaps, Stats().nNumHeaps) << c.name;
        // In the overflow case the failure is still armed and would strike the next allocation.
        rovo_hook_fail_disarm_all();
    }
    EXPECT_EQ(nullptr, AllocConsecutiveMemoryBlock(nullptr, 2));
}

// ---- region splits ----

enum class Split { Plain, Narrow, Wide };

// The limits apply to the size before the remainder is added. The last region takes the remainder
// and may exceed the maximum: with a maximum of 5, a length of 16 splits into 5, 5 and 6.
struct RegionCase {
    const char* name;
    Split split;
    int16_t min, max, len, max_num;
    Line sizes;  // what is written; the rest of the output stays untouched
};

TEST(RegionSplit, Table) {
    // The same limits and length give different splits. For 3 to 5 over 16, the plain form takes
    // the most regions that fit, 16 / 3 = 5 of them, while the wide form counts up from two and
    // stops at three, the first count whose size is within 5. When no count fits, plain and narrow
    // fall back to two halves, but wide writes nothing. A cap of 0 also silences narrow.
    const RegionCase cases[] = {
        {"plain len 16", Split::Plain, 3, 5, 16, 0, {3, 3, 3, 3, 4}},
        {"plain ignores the region cap", Split::Plain, 3, 5, 16, 2, {3, 3, 3, 3, 4}},
        {"plain fallback, odd len covers the line", Split::Plain, 7, 9, 13, 4, {6, 7}},
        {"plain fallback, even len", Split::Plain, 7, 9, 12, 4, {6, 6}},
        {"plain len 1", Split::Plain, 1, 1, 1, 4, {0, 1}},
        {"plain two regions fit", Split::Plain, 6, 7, 13, 4, {6, 7}},
        {"narrow len 17", Split::Narrow, 4, 5, 17, 4, {4, 4, 4, 5}},
        {"narrow starts at the cap", Split::Narrow, 1, 16, 16, 3, {5, 5, 6}},
        {"narrow cap 1 is the fallback", Split::Narrow, 1, 16, 13, 1, {6, 7}},
        {"narrow fallback, odd len", Split::Narrow, 9, 12, 17, 4, {8, 9}},
        {"narrow cap 0 writes nothing", Split::Narrow, 1, 16, 13, 0, {}},
        {"wide counts up", Split::Wide, 3, 5, 16, 8, {5, 5, 6}},
        {"wide up to the cap only", Split::Wide, 3, 4, 16, 3, {}},
        {"wide len 1", Split::Wide, 0, 5, 1, 8, {}},
        {"wide cap 1", Split::Wide, 3, 5, 16, 1, {}},
        {"wide two", Split::Wide, 5, 9, 17, 8, {8, 9}},
    };
    for (const RegionCase& c : cases) {
        // Longer than any expected split, and filled with a value that is no region size, so each
        // write can be seen.
        Line out(32, -99);
        switch (c.split) {
            case Split::Plain:
                calculate_region_size(out.data(), c.min, c.max, c.len, c.max_num);
                break;
            case Split::Narrow:
                calculate_region_size_narrow(out.data(), c.min, c.max, c.len, c.max_num);
                break;
            case Split::Wide:
                calculate_region_size_wide(out.data(), c.min, c.max, c.len, c.max_num);
                break;
        }
        Line want = c.sizes;
        // The padding extends the comparison to the whole buffer, so a region written past the
        // expected ones fails too.
        want.resize(32, -99);
        EXPECT_EQ(want, out) << c.name;
    }
}

TEST(RegionSplit, FallbackAlwaysCoversTheLine) {
    // A column line of a tall panel (51 Tx, 13 Rx): the two regions must stay inside the 13.
    for (int16_t len = 0; len <= 52; ++len) {
        Line out(32, -99);
        // The minimum of 60 is above each length tried, so no regular split fits and the call
        // takes the fallback: 13 gives 6 and 7, and 0 gives two empty regions.
        calculate_region_size(out.data(), 60, 70, len, 4);
        EXPECT_EQ(len, out[0] + out[1]) << len;
        EXPECT_LE(out[1] - out[0], 1) << len;
        EXPECT_EQ(-99, out[2]) << len;
    }
}

}  // namespace
