// The decision rule of the detector, one clause at a time: a saturated
// frame; scattered spikes with dips; scattered spikes along a line positive
// everywhere and strong enough.
#include <vector>

#include "charger_fixture.h"

namespace charger {
namespace {

// Rx line 5 holds a touch at Tx 9..11 and the given extra samples.
Image touch_line(std::vector<int16_t> peak, const std::vector<std::pair<int32_t, int16_t>>& extra,
                 int16_t floor = 0) {
    Image im;
    for (int32_t t = 0; t < kTx; ++t) im.set(t, 5, floor);
    im.line(5, 9, peak);
    for (const auto& [t, v] : extra) im.set(t, 5, v);
    return im;
}

struct DecisionCase {
    const char* name;
    Image image;
    float scatteringFactor;  // of the Tx lines; 0.25 gives 8 lines
    int32_t result;
};

class ChargerDecision : public ChargerTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(ChargerDecision, FollowsEachClauseOfTheRule) {
    const DecisionCase& c = GetParam();
    vrex_config_noise_robustness_type s = settings();
    s.spikeScatteringThresholdfactor = c.scatteringFactor;
    make(s);
    touch_runtime.Max_Peak = 400;
    Image im = c.image;
    EXPECT_EQ(detect(im), c.result);
}

const std::vector<int16_t> kTouch = {200, 400, 200};

// Widened to 3 lines, the touch covers 9..11 and a dip at t covers t-1..t+1;
// the threshold below is 8 lines (factor 0.25) unless said otherwise.
const DecisionCase kDecisionCases[] = {
    {"SaturatedAtTheCap", touch_line({1000, 2000, 1000}, {}), 0.25f, 1},
    {"BelowTheCap", touch_line({1000, 1999, 1000}, {}), 0.25f, 0},
    // Dips: two at 20 and 22 make one group 19..23, 8 lines with the touch.
    {"DipsCoveringTheThreshold", touch_line(kTouch, {{20, -60}, {22, -60}}), 0.25f, 1},
    {"DipsCoveringLessThanTheThreshold", touch_line(kTouch, {{20, -60}, {22, -60}}), 0.27f, 0},
    // A single dip is enough: a spike at 25 widens the coverage to 9.
    {"OneDip", touch_line(kTouch, {{20, -60}, {25, 50}}), 0.25f, 1},
    // Three dips beside one positive spike still count; four do not.
    {"TwoMoreNegativeThanPositiveSpikes", touch_line(kTouch, {{2, -60}, {18, -60}, {21, -60}}),
     0.25f, 1},
    {"ThreeMoreNegativeThanPositiveSpikes",
     touch_line(kTouch, {{2, -60}, {4, -60}, {18, -60}, {21, -60}}), 0.25f, 0},
    // A dip below the touch threshold, first along the line, ends the count
    // of dips before any is counted: on its own it decides.
    {"ADeepDipFirst", touch_line(kTouch, {{3, -150}, {18, 50}, {25, 50}, {21, -60}, {28, -60}}),
     0.25f, 1},
    // A line positive everywhere has no dip and no coverage; it is charger
    // noise when the scattering threshold is 0 and its maximum reaches the
    // always-have-a-dip level (3 x the touch threshold, 300 counts).
    {"PositiveEverywhereAndStrong", touch_line({150, 300, 150}, {}, 10), 0.0f, 1},
    {"PositiveEverywhereButWeaker", touch_line({150, 299, 150}, {}, 10), 0.0f, 0},
    {"PositiveAlmostEverywhere", touch_line({150, 300, 150}, {{0, 0}}, 10), 0.0f, 0},
    {"PositiveEverywhereWithoutCoverage", touch_line({150, 300, 150}, {}, 10), 0.25f, 0},
};

INSTANTIATE_TEST_SUITE_P(Lines, ChargerDecision, ::testing::ValuesIn(kDecisionCases),
                         [](const ::testing::TestParamInfo<DecisionCase>& i) {
                             return i.param.name;
                         });

}  // namespace
}  // namespace charger
