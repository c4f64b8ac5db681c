// Spike growth along one line: flank bottoms, the joining of two tall
// spikes, the peak gate, the tallest spike kept, and both signs.
#include <ostream>
#include <string>
#include <vector>

#include "charger_fixture.h"

// Found by argument lookup: the records are the library's global types.
static bool operator==(const Spike1DInfo& a, const Spike1DInfo& b) {
    // Compares all four fields, which lets EXPECT_EQ compare whole vectors of spikes.
    return a.idxLeft == b.idxLeft && a.idxRight == b.idxRight && a.max == b.max && a.min == b.min;
}

static void PrintTo(const Spike1DInfo& s, std::ostream* os) {
    *os << "[" << s.idxLeft << ", " << s.idxRight << "] max " << s.max << " min " << s.min;
}

namespace charger {
namespace {

// Builds a line of kTx zeros with the given values at their positions. Positions must be below
// kTx; a repeated one keeps its last value.
std::vector<int32_t> line_with(const std::vector<std::pair<int32_t, int32_t>>& values) {
    std::vector<int32_t> l(kTx, 0);
    for (const auto& [pos, v] : values) l[static_cast<size_t>(pos)] = v;
    return l;
}

// One line, the minimum number of spikes asked for, and the spikes expected in line order. In a
// record, max is the peak and min the lowest value inside the spike, so a spike of one sample has
// both equal.
struct SpikeCase {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> values;  // Q4
    int32_t minNumSpikes;
    std::vector<Spike1DInfo> expected;
};

// Two peaks join when both reach 800 and the valley between them is at most 480 deep: 800 - 320 =
// 480 joins, 800 - 319 = 481 does not. The sample of a valley that stays apart belongs to the
// taller peak, or to the left one when they are equal. In the flat tail, 450 is already below half
// of 1000, so 440 starts a spike of its own. Peaks of 200 and 250 are under the spike threshold of
// 320 and appear only when a minimum of one is asked for.
const SpikeCase kSpikeCases[] = {
    {"TallPeaksWithAShallowValleyJoin",
     {{10, 1000}, {11, 600}, {12, 900}},
     1,
     {{10, 12, 1000, 600}}},
    {"TheTallerRightPeakLeadsTheJoinedSpike",
     {{10, 900}, {11, 600}, {12, 1000}},
     1,
     {{10, 12, 1000, 600}}},
    {"ValleyOf480Joins", {{10, 800}, {11, 320}, {12, 800}}, 1, {{10, 12, 800, 320}}},
    {"ValleyOf481StaysApart",
     {{10, 800}, {11, 319}, {12, 800}},
     1,
     {{10, 11, 800, 319}, {12, 12, 800, 800}}},
    {"DeepValleyGoesToTheTallerSide",
     {{10, 1000}, {11, 300}, {12, 900}},
     1,
     {{10, 11, 1000, 300}, {12, 12, 900, 900}}},
    {"PeaksBelow800NeverJoin",
     {{10, 799}, {11, 700}, {12, 799}},
     1,
     {{10, 11, 799, 700}, {12, 12, 799, 799}}},
    {"AFlatTailPastHalfHeightIsANewSpike",
     {{10, 1000}, {11, 450}, {12, 440}},
     1,
     {{10, 11, 1000, 450}, {12, 12, 440, 440}}},
    {"SmallSpikesDoNotCount", {{5, 200}, {20, 250}}, 0, {}},
    {"TheTallestIsKeptWhenOneIsWanted", {{5, 200}, {20, 250}}, 1, {{20, 20, 250, 250}}},
    {"NoPositiveValueNoSpike", {{5, -200}}, 1, {}},
};

class ChargerSpikeGrowth : public ChargerTest, public ::testing::WithParamInterface<SpikeCase> {};

TEST_P(ChargerSpikeGrowth, FindsTheSpikes) {
    const SpikeCase& c = GetParam();
    std::vector<int32_t> line = line_with(c.values);
    std::vector<Spike1DInfo> spikes(kTx);
    const int32_t n = vrex_charger_noise_positive_spike_detection_1D(&handler, line.data(), kTx,
                                                                     spikes.data(), c.minNumSpikes);
    // The return value is the number of records written; the unused rest is cut off before
    // comparing.
    spikes.resize(static_cast<size_t>(n));
    EXPECT_EQ(spikes, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChargerSpikeGrowth, ::testing::ValuesIn(kSpikeCases),
                         [](const ::testing::TestParamInfo<SpikeCase>& i) { return i.param.name; });

TEST_F(ChargerTest, APreviousPeakAboveHalfTheLineMaximumGivesNoSpike) {
    std::vector<Spike1DInfo> spikes(kTx);
    // Half of the line maximum of 1000 is 500. A previous peak of exactly 500 still lets the spike
    // through, while 501 suppresses it.
    for (const auto& [peak, found] : std::vector<std::pair<int16_t, int32_t>>{{500, 1}, {501, 0}}) {
        touch_runtime.Max_Peak = peak;
        std::vector<int32_t> line = line_with({{10, 1000}});
        EXPECT_EQ(vrex_charger_noise_positive_spike_detection_1D(&handler, line.data(), kTx,
                                                                 spikes.data(), 1),
                  found)
            << peak;
        // The extremes of the line are recorded in the handler even when the peak gate gives no
        // spike.
        EXPECT_EQ(handler.maxVal, 1000);
        EXPECT_EQ(handler.minVal, 0);
    }
}

// The records of both signs are merged by position. A negative spike stores its magnitude in max
// and the signed value in min, as in 960 and -960. When one sign is absent the total is 0 and no
// spikes are expected, yet the counts per sign are still reported: the second row gives {2, 0}.
TEST_F(ChargerTest, BothSignsComeSortedAndTheLineIsRestored) {
    struct Row {
        std::vector<std::pair<int32_t, int32_t>> values;
        int32_t total;
        NoiseSpikeNumber numbers;
        std::vector<Spike1DInfo> spikes;
    };
    const Row rows[] = {
        {{{3, 800}, {8, -960}, {12, 6400}, {20, -500}},
         4,
         {2, 2},
         {{3, 3, 800, 800}, {8, 8, 960, -960}, {12, 12, 6400, 6400}, {20, 20, 500, -500}}},
        {{{3, 800}, {12, 6400}}, 0, {2, 0}, {}},
    };
    for (const Row& r : rows) {
        std::vector<int32_t> line = line_with(r.values);
        const std::vector<int32_t> original = line;
        std::vector<Spike1DInfo> spikes(kTx);
        // Starts at -1 so that a count of 0 must have been written by the call.
        NoiseSpikeNumber numbers{-1, -1};
        const int32_t n = vrex_charger_noise_both_spike_detection_1D(&handler, line.data(), kTx,
                                                                     spikes.data(), &numbers, 1);
        EXPECT_EQ(n, r.total);
        EXPECT_EQ(numbers.numPositiveSpikes, r.numbers.numPositiveSpikes);
        EXPECT_EQ(numbers.numNegativeSpikes, r.numbers.numNegativeSpikes);
        spikes.resize(static_cast<size_t>(n));
        EXPECT_EQ(spikes, r.spikes);
        // The line is passed as writable memory, so the caller relies on getting it back
        // unchanged.
        EXPECT_EQ(line, original);
    }
}

TEST_F(ChargerTest, LinesLongerThanTheWorkArraysAreRefused) {
    std::vector<int32_t> line(kTx + 1, 0);
    // A tall value in the one sample too many: scanning the line would find a spike, so the 0
    // below means that the length was refused.
    line[kTx] = 5000;
    // The output has room for the longer line, so the limit tested here is that of the handler's
    // own arrays.
    std::vector<Spike1DInfo> spikes(kTx + 1);
    NoiseSpikeNumber numbers{};
    EXPECT_EQ(vrex_charger_noise_positive_spike_detection_1D(&handler, line.data(), kTx + 1,
                                                             spikes.data(), 1),
              0);
    EXPECT_EQ(vrex_charger_noise_both_spike_detection_1D(&handler, line.data(), kTx + 1,
                                                         spikes.data(), &numbers, 1),
              0);
    // A length of zero gives no spikes either.
    EXPECT_EQ(
        vrex_charger_noise_positive_spike_detection_1D(&handler, line.data(), 0, spikes.data(), 1),
        0);
}

}  // namespace
}  // namespace charger
