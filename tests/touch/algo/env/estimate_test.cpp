// The long-term background-scan noise estimate, its reliability, the noise
// category and the noise-present rules.
#include <string>
#include <vector>

#include "gov_loop.h"

namespace govtest {
namespace {

struct SamplingCase {
    const char* name;
    std::vector<int32_t> maxima;  // frame maxima, one per frame
    int32_t samples;              // ring entries afterwards
};

class Sampling : public GovLoop, public ::testing::WithParamInterface<SamplingCase> {};

// The governor is disabled so that no search moves the op point while samples are counted. The
// estimate is tagged with op point 0 even in the cases that take no sample.
TEST_P(Sampling, OnlyTouchedFramesAddNoiseSamples) {
    cfg->envGov.enabled = false;
    create();
    bscanNoise[0] = 10;
    for (int32_t m : GetParam().maxima) {
        maxAbs = m;
        frame();
    }
    EXPECT_EQ(g->cbdCnsv.num_elem, GetParam().samples);
    EXPECT_EQ(g->curLtNoiseEstFromCnsl.afe_opi, 0);
}

// Mixed traced: 200 gives sample 1, 0 gives none, 90 gives sample 2, 79 is under the frame
// threshold of 80 and gives none, 200 gives sample 3. LightAfterTheFirst yields 2 from three light
// frames, so the stricter limit applies to the first frame at an op point and not to an empty
// ring.
INSTANTIATE_TEST_SUITE_P(
    Frames, Sampling,
    ::testing::Values(SamplingCase{"Untouched", {0, 0, 0, 0}, 0},
                      // The first sample at an op point needs the finger threshold.
                      SamplingCase{"LightFirstFrame", {kLight}, 0},
                      SamplingCase{"LightAfterTheFirst", {kLight, kLight, kLight}, 2},
                      SamplingCase{"TouchedFirstFrame", {kTouched}, 1},
                      SamplingCase{"Mixed", {kTouched, 0, kLight, 79, kTouched}, 3}),
    case_name<SamplingCase>);

TEST_F(GovLoop, AnOpPointChangeStartsTheEstimateAgain) {
    cfg->envGov.enabled = false;
    create();
    bscanNoise[0] = 10;
    bscanNoise[3] = 33;
    frames(5);
    EXPECT_EQ(g->cbdCnsv.num_elem, 5);
    // Set by hand, since a disabled governor requests nothing. Samples of two op points must not
    // mix, so the ring restarts and holds just the new 33.
    afe.opPt = 3;
    frame();
    EXPECT_EQ(g->cbdCnsv.num_elem, 1);
    EXPECT_EQ(g->curLtNoiseEstFromCnsl.afe_opi, 3);
    EXPECT_EQ(g->curLtNoiseEstFromCnsl.ns, 33);
    EXPECT_FALSE(g->curLtNoiseEstFromCnsl.bReliable);
}

struct ReliabilityCase {
    const char* name;
    uint32_t ageOfOldest;  // ticks between the oldest sample and the checking frame
    bool reliable;
};

class Reliability : public GovLoop, public ::testing::WithParamInterface<ReliabilityCase> {};

TEST_P(Reliability, FullRingOfFreshSamples) {
    cfg->envGov.enabled = false;
    create();
    bscanNoise[0] = 10;
    // frame() advances T before using it, so the oldest sample will carry T + 1.
    const uint32_t first = T + 1;
    frames(ENVGOV_CNSV_BUFFER_SIZE);
    // The ring fills on this frame: it was not full before the sample.
    EXPECT_FALSE(g->curLtNoiseEstFromCnsl.bReliable);
    EXPECT_EQ(g->cbdCnsv.num_elem, ENVGOV_CNSV_BUFFER_SIZE);
    // An untouched frame adds no sample. A touched one would push the oldest sample out of the
    // full ring and change the age under test.
    maxAbs = 0;
    // One less than the wanted tick, because frame() adds it back: with an age of 200 the check
    // runs at first + 200.
    T = first + GetParam().ageOfOldest - 1;
    frame();
    EXPECT_EQ(g->curLtNoiseEstFromCnsl.bReliable, GetParam().reliable);
}

INSTANTIATE_TEST_SUITE_P(
    Ages, Reliability,
    ::testing::Values(ReliabilityCase{"Fresh", 200, true},
                      ReliabilityCase{"JustUnderTenMinutes", ENVGOV_RELIABLE_AGE_120HZ - 1, true},
                      ReliabilityCase{"TenMinutes", ENVGOV_RELIABLE_AGE_120HZ, false},
                      ReliabilityCase{"LongAgo", 10 * ENVGOV_RELIABLE_AGE_120HZ, false}),
    case_name<ReliabilityCase>);

TEST_F(GovLoop, ARingOneSampleShortIsNotReliable) {
    cfg->envGov.enabled = false;
    create();
    frames(ENVGOV_CNSV_BUFFER_SIZE - 1);
    // Untouched frames leave the ring one sample short, so further frames alone do not make the
    // estimate reliable.
    maxAbs = 0;
    frames(3);
    EXPECT_FALSE(g->curLtNoiseEstFromCnsl.bReliable);
}

TEST_F(GovLoop, TheEstimateIsTheLargestSampleAndKeepsTheEarliestTick) {
    cfg->envGov.enabled = false;
    create();
    const std::vector<uint16_t> values{5, 40, 12, 40, 3};
    uint32_t tickOfFirst40 = 0;
    for (uint16_t v : values) {
        bscanNoise[0] = v;
        frame();
        // Ticks run from 1001, so the two samples of 40 fall on 1002 and 1004. The guard keeps
        // 1002, the tick the estimate must report for equal maxima.
        if (v == 40 && tickOfFirst40 == 0) tickOfFirst40 = T;
    }
    EXPECT_EQ(g->curLtNoiseEstFromCnsl.ns, 40);
    EXPECT_EQ(g->curLtNoiseEstFromCnsl.time_in_120Hz, tickOfFirst40);
    EXPECT_EQ(in.algoNoiseInfo.stNoiseEstFromBscan, 3);  // the frame's own value
}

struct CategoryCase {
    uint16_t noise;
    vrex_charger_noise_level_type category;
};

class Category : public GovLoop, public ::testing::WithParamInterface<CategoryCase> {};

// A single touched frame is enough, as its sample becomes the long-term estimate. At the tested
// bounds a value equal to a threshold stays in the lower category: 40 is LOW, 41 is MEDIUM.
TEST_P(Category, FollowsTheLongTermEstimate) {
    cfg->envGov.enabled = false;
    create();
    bscanNoise[0] = GetParam().noise;
    frame();
    EXPECT_EQ(env_gov_get_noise_category(gov), GetParam().category);
}

INSTANTIATE_TEST_SUITE_P(Bounds, Category,
                         ::testing::Values(CategoryCase{20, VREX_CHARGER_NOISE_LEVEL_CLEAN},
                                           CategoryCase{21, VREX_CHARGER_NOISE_LEVEL_LOW},
                                           CategoryCase{40, VREX_CHARGER_NOISE_LEVEL_LOW},
                                           CategoryCase{41, VREX_CHARGER_NOISE_LEVEL_MEDIUM},
                                           CategoryCase{81, VREX_CHARGER_NOISE_LEVEL_HIGH},
                                           CategoryCase{160, VREX_CHARGER_NOISE_LEVEL_HIGH},
                                           CategoryCase{161, VREX_CHARGER_NOISE_LEVEL_ULTRA}),
                         [](const ::testing::TestParamInfo<CategoryCase>& i) {
                             return "Noise" + std::to_string(i.param.noise);
                         });

TEST_F(GovLoop, BackgroundLinesLoseTheirMedianInPlace) {
    cfg->envGov.enabled = false;
    create();
    bscanNoise[0] = 25;
    frame();
    for (int l = 0; l < kBg; ++l) {
        // Line l starts as a flat 7 with 7 + 25 = 32 in column l + 1. The median is 7, so
        // subtracting it in the caller's buffer leaves 25 at the spike and 0 elsewhere.
        for (int i = 0; i < kRx; ++i)
            EXPECT_EQ(bscan[static_cast<size_t>(l * kRx + i)], i == l + 1 ? 25 : 0) << l << i;
    }
    EXPECT_EQ(in.algoNoiseInfo.stNoiseEstFromBscan, 25);
}

struct PresenceCase {
    const char* name;
    std::vector<uint16_t> samples;  // background-scan noise of touched frames
    bool present;                   // after the last one
    uint16_t lowDensity;
};

class Presence : public GovLoop, public ::testing::WithParamInterface<PresenceCase> {};

// L = 50 (5 samples), H = 100 (3 samples).
TEST_P(Presence, NoisePresentRulesInNoiseModeZero) {
    cfg->envGov.enabled = false;
    create();
    for (uint16_t v : GetParam().samples) {
        bscanNoise[0] = v;
        frame();
    }
    // frame() clears the flag before the step, so this is the decision of the last frame alone.
    EXPECT_EQ(touch_runtime.noisePresent, GetParam().present);
    EXPECT_EQ(g->lowNoiseDensity, GetParam().lowDensity);
}

// The density is a shift register with the newest frame in bit 14. In FiveLow, samples 3 to 5 set
// three bits, 0x7000, and five samples over 50 mean noise. FourLow has the same density but four
// such samples, so noise mode 0 decides by the samples and not by the density. 201 exceeds 2 x 100
// and is enough alone; 200 is not.
INSTANTIATE_TEST_SUITE_P(Rules, Presence,
                         ::testing::Values(
                             // Fewer samples than the high count clear the flag and the densities,
                             // so the densities start on the third sample.
                             PresenceCase{"TooFewSamples", {250, 250}, false, 0},
                             PresenceCase{"ThreeHigh", {150, 150, 150}, true, 0x4000},
                             PresenceCase{"TwoHighOfThree", {10, 150, 150}, false, 0x4000},
                             PresenceCase{"AboveTwiceHigh", {10, 10, 10, 201}, true, 0x4000},
                             PresenceCase{"TwiceHighExactly", {10, 10, 10, 200}, false, 0x4000},
                             PresenceCase{"FiveLow", {60, 60, 60, 60, 60}, true, 0x7000},
                             PresenceCase{"FourLow", {10, 60, 60, 60, 60}, false, 0x7000},
                             PresenceCase{"Quiet", {10, 10, 10, 10, 10, 10}, false, 0}),
                         case_name<PresenceCase>);

TEST_F(GovLoop, TheDensitiesKeepFifteenFrames) {
    cfg->envGov.enabled = false;
    create();
    bscanNoise[0] = 150;
    // The first two frames leave the densities cleared, so 18 bits are shifted in, more than the
    // 15 that are kept.
    frames(20);
    EXPECT_EQ(g->lowNoiseDensity, 0x7FFF);
    EXPECT_EQ(g->highNoiseDensity, 0x7FFF);
    bscanNoise[0] = 0;
    frame();
    // The quiet touched frame shifts a 0 into bit 14, and the older ones move down.
    EXPECT_EQ(g->highNoiseDensity, 0x3FFF);
}

// Noise mode 1 (reached through the glove rule) counts the high density.
TEST_F(GovLoop, NoiseModeOneUsesTheHighDensity) {
    cfg->envGov.enabled = true;
    create();
    touch_runtime.touch_mode = GLOVE_MODE;
    frame();
    ASSERT_EQ(g->curNoiseMode, AFE_HAL_NOISE_MODE_1);
    ASSERT_TRUE(run_until(ENVGOV_STABLE, 5));
    ASSERT_EQ(afe.opPt, 8);
    const char* msg = nullptr;
    ASSERT_EQ(env_gov_enable(gov, false, &msg, &cfg->envGov), 0);  // no search in the way
    bscanNoise[8] = 150;
    std::vector<bool> present;
    for (int i = 0; i < 8; ++i) {
        frame();
        // At i = 2 three samples of 150 are in the ring, which would suffice in noise mode 0. Here
        // the bits start at i = 1, and the fifth, at i = 5, is the first to exceed the count of 4.
        present.push_back(touch_runtime.noisePresent);
    }
    // The ring holds one quiet sample from the switch; from the third sample
    // on, the bits count until more than four are set.
    EXPECT_EQ(present, (std::vector<bool>{false, false, false, false, false, true, true, true}));
}

}  // namespace
}  // namespace govtest
