// Making, resetting and destroying the detector: the thresholds, the filter
// bank (validated, taps saturated) and the one tracked work block; and the
// routing of noise-sensing frames to the environment governor.
#include <math.h>

#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "algo/vrex_touch_processing.h"
#include "charger_fixture.h"
#include "rovo/rovo_hooks.h"

namespace charger {
namespace {

// Creates the detector from altered copies of the shared settings, then checks the return code,
// the fields left in the handler and the heap statistics. The creation tests destroy the fixture's
// handler before taking a snapshot with stats(), so later differences in block and byte counts
// come from their own calls. The filter tests read back the stored taps and run whole frames
// through the filtering call, which takes its filter index from the info record. The noise-sensing
// tests use no handler: they build an instance and an input frame, and read the routing from the
// record that is filled in.
MM_Heap_Stats stats() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s;
}

// One count is 16 in Q4, so 1600 stands for 100 counts and 160 for 10. The fields without the _Q
// suffix are not scaled.
TEST_F(ChargerTest, ThresholdsFollowTheSettingsInQ4) {
    EXPECT_EQ(handler.touchThresh_Q, 1600);
    EXPECT_EQ(handler.minFilteredTouchSpikeHeight_Q, 1760);
    EXPECT_EQ(handler.bgNoiseThresh_Q, 160);
    EXPECT_EQ(handler.chargerNoiseSpikeThresh_Q, 320);
    EXPECT_EQ(handler.chargerSignificantNoiseSpikeThresh_Q, 1056);
    EXPECT_EQ(handler.chargerNoiseNegDipThresh_Q, -320);
    EXPECT_EQ(handler.noiseSpikeScatteringThresh, 8);
    EXPECT_EQ(handler.spikeBottomThresh_Q, 32);
    EXPECT_EQ(handler.excessiveNoiseSigLevelThresh_Q, 3200);
    EXPECT_EQ(handler.alwaysHaveNegativeDipThresh_Q, 4800);
    EXPECT_EQ(handler.stopFilteringSigLevelThresh_Q, 2400);
    EXPECT_EQ(handler.maxValCap_Q, 32000);
    EXPECT_EQ(handler.noiseSpikeCoverage, 3);
    EXPECT_EQ(handler.noiseSpikeNeighborDistThresh, 2);
    EXPECT_TRUE(handler.enabled);
}

TEST_F(ChargerTest, HostileSettingsSaturateTheThresholds) {
    vrex_config_noise_robustness_type s = settings();
    s.spikeHeightThresholdFactor = std::numeric_limits<float>::infinity();
    s.excessiveNoiseSigLevelThreshFactor = std::numeric_limits<float>::quiet_NaN();
    touch.noiseFloorThreshold = std::numeric_limits<int32_t>::max();
    // Reset still returns 0 with these settings: values that do not fit are clamped, not reported
    // as an error. An infinite factor ends at the largest int32, and NaN becomes 0.
    EXPECT_EQ(vrex_charger_noise_reset(&handler, &touch, &s), 0);
    EXPECT_EQ(handler.bgNoiseThresh_Q, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(handler.chargerNoiseSpikeThresh_Q, std::numeric_limits<int32_t>::max());
    // The dip threshold is the negated spike threshold, so its limit is -max and not min, whose
    // negation would overflow.
    EXPECT_EQ(handler.chargerNoiseNegDipThresh_Q, -std::numeric_limits<int32_t>::max());
    EXPECT_EQ(handler.excessiveNoiseSigLevelThresh_Q, 0);
}

TEST_F(ChargerTest, TheWorkBlockIsOneTrackedAllocationFreedOnce) {
    // The fixture's handler goes first; its block would otherwise be part of the snapshot and the
    // counts below would not add up.
    vrex_charger_noise_handler_destroy(&handler);
    const MM_Heap_Stats before = stats();
    vrex_config_noise_robustness_type s = settings();
    ASSERT_EQ(vrex_charger_noise_handler_create(&handler, &s, kRx, kTx), 0);
    // Exactly one more heap block: the work arrays share a single allocation, so destroying the
    // handler has one block to release and must clear the pointers into it.
    EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps + 1);
    EXPECT_NE(handler.pbWorkBuff, nullptr);
    EXPECT_EQ(handler.numSymmetricFilter, 1);
    EXPECT_EQ(vrex_charger_noise_handler_destroy(&handler), 0);
    EXPECT_EQ(handler.pbWorkBuff, nullptr);
    EXPECT_EQ(handler.pFrameData_Q, nullptr);
    EXPECT_EQ(handler.psdSpikeInfo, nullptr);
    // A second destroy finds the pointers cleared and still returns 0, as does a null handler. The
    // unchanged heap figures below show that nothing was freed twice or left behind.
    EXPECT_EQ(vrex_charger_noise_handler_destroy(&handler), 0);
    EXPECT_EQ(vrex_charger_noise_handler_destroy(nullptr), 0);
    EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(stats().nCurrBytes, before.nCurrBytes);
}

TEST_F(ChargerTest, AFailedAllocationLeavesNothing) {
    vrex_charger_noise_handler_destroy(&handler);
    const MM_Heap_Stats before = stats();
    vrex_config_noise_robustness_type s = settings();
    rovo_hook_fail(ROVO_FAIL_HEAP, 1);
    // EXPECT rather than ASSERT, so that the disarming below is reached even when this check
    // fails; an armed failure would otherwise carry over into later allocations.
    EXPECT_EQ(vrex_charger_noise_handler_create(&handler, &s, kRx, kTx), -1);
    rovo_hook_fail_disarm_all();
    EXPECT_EQ(handler.pbWorkBuff, nullptr);
    EXPECT_EQ(handler.pRxLineValues, nullptr);
    EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps);
}

// One filter bank setting and the return code expected from create. The accepted ranges are 0 to
// 16 filters, a finite sigma above 0 and a half window of 1 to 15.
struct BankCase {
    const char* name;
    int32_t count;
    float sigma;
    int32_t halfWindow;
    int32_t result;
};

// The cases sit on both sides of each limit: 16 and 17 filters, half windows 15 and 16. NoFilters
// passes although its sigma and half window would be refused for a real filter, so specs beyond
// the count are not checked.
const BankCase kBankCases[] = {
    {"NoFilters", 0, 0.0f, 0, 0},
    {"SixteenFilters", 16, 1.0f, 15, 0},
    {"SeventeenFilters", 17, 1.0f, 3, -1},
    {"NegativeCount", -1, 1.0f, 3, -1},
    {"HugeCount", std::numeric_limits<int32_t>::max(), 1.0f, 3, -1},
    {"SigmaZero", 1, 0.0f, 3, -1},
    {"NegativeSigma", 1, -1.0f, 3, -1},
    {"NaNSigma", 1, std::numeric_limits<float>::quiet_NaN(), 3, -1},
    {"InfiniteSigma", 1, std::numeric_limits<float>::infinity(), 3, -1},
    {"HalfWindowZero", 1, 1.0f, 0, -1},
    {"HalfWindow16", 1, 1.0f, 16, -1},
    {"NegativeHalfWindow", 1, 1.0f, -4, -1},
};

class ChargerFilterBank : public ChargerTest, public ::testing::WithParamInterface<BankCase> {};

TEST_P(ChargerFilterBank, IsValidatedBeforeAnythingIsAllocated) {
    const BankCase& c = GetParam();
    vrex_charger_noise_handler_destroy(&handler);
    const MM_Heap_Stats before = stats();
    vrex_config_noise_robustness_type s = settings();
    s.numGaussianFilters = c.count;
    // Every spec gets the same values, so the loop at the end can expect the same half window in
    // each filter of the bank.
    for (vrex_config_gaussian_filter_type& g : s.pGaussianFilterSpec)
        g = {.sigma = c.sigma, .halfWndSize = c.halfWindow};
    EXPECT_EQ(vrex_charger_noise_handler_create(&handler, &s, kRx, kTx), c.result);
    if (c.result != 0) {
        // A refused bank leaves no work block and the heap count of the snapshot, so there is
        // nothing for the caller to release.
        EXPECT_EQ(handler.pbWorkBuff, nullptr);
        EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps);
        return;
    }
    ASSERT_EQ(handler.numSymmetricFilter, c.count);
    for (int32_t i = 0; i < c.count; ++i) {
        const SymmetricFilter1D& f = handler.pSymmetricFilter1D[i];
        ASSERT_EQ(f.halfWndSize, c.halfWindow);
        // The taps run from the centre at index 0 to the outer tap at index halfWndSize, which is
        // 8 by construction.
        EXPECT_EQ(f.pWeights[c.halfWindow], 8) << i;
        // With sigma 1 and half window 15 the unclamped centre tap would be 8 e^112.5, beyond the
        // range of a float. The normalizer stays finite because it is taken from the saturated
        // taps.
        EXPECT_TRUE(std::isfinite(f.normalizer) && f.normalizer > 0.0f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ChargerFilterBank, ::testing::ValuesIn(kBankCases),
                         [](const ::testing::TestParamInfo<BankCase>& i) { return i.param.name; });

// Tap k is 8 e^((h^2 - k^2) / (2 sigma^2)), rounded and capped at 65535. The normalizer is one
// over the sum of the full kernel, with each tap but the centre counted twice: 13 + 2 x (12 + 8) =
// 53.
TEST_F(ChargerTest, GaussianTapsAreScaledToAnOuterTapOf8AndSaturate) {
    struct Row {
        float sigma;
        int32_t h;
        std::vector<uint16_t> taps;
        float normalizer;
    };
    // sigma 2, h 2: 8 e^0.5 = 13.19, 8 e^0.375 = 11.64. sigma 1, h 15 and
    // sigma 0.1 overflow 16 bits everywhere but the outer tap.
    std::vector<uint16_t> steep(15, 65535);
    // Taps 0 to 14 saturate and only the outer one keeps its 8. The full kernel then has 1 + 2 x
    // 14 = 29 saturated taps and two of 8, hence the 65535 x 29 + 16 in the last row.
    steep.push_back(8);
    const Row rows[] = {
        {2.0f, 2, {13, 12, 8}, 1.0f / 53.0f},
        {1.0f, 1, {13, 8}, 1.0f / 29.0f},
        {0.1f, 15, steep, 1.0f / (65535.0f * 29.0f + 16.0f)},
    };
    for (const Row& r : rows) {
        vrex_config_noise_robustness_type s = settings();
        s.pGaussianFilterSpec[0] = {.sigma = r.sigma, .halfWndSize = r.h};
        make(s);
        const SymmetricFilter1D& f = handler.pSymmetricFilter1D[0];
        // Only half of the symmetric kernel is stored, so a filter holds halfWndSize + 1 taps.
        const std::vector<uint16_t> taps(f.pWeights, f.pWeights + f.halfWndSize + 1);
        EXPECT_EQ(taps, r.taps) << r.sigma;
        EXPECT_FLOAT_EQ(f.normalizer, r.normalizer) << r.sigma;
    }
}

// Zero, negative and one-too-many are refused for the line counts, as is a null handler or null
// settings. The limits themselves are still accepted, as the last call shows.
TEST_F(ChargerTest, LineCountsOutsideTheBuffersAreRefused) {
    vrex_charger_noise_handler_destroy(&handler);
    const vrex_config_noise_robustness_type s = settings();
    for (const auto& [rx, tx] :
         std::vector<std::pair<int32_t, int32_t>>{{0, kTx},
                                                  {kRx, 0},
                                                  {-1, kTx},
                                                  {VREX_MAX_RX_LINES + 1, kTx},
                                                  {kRx, VREX_MAX_TX_LINES + 1}})
        EXPECT_EQ(vrex_charger_noise_handler_create(&handler, &s, rx, tx), -1) << rx << " " << tx;
    EXPECT_EQ(vrex_charger_noise_handler_create(&handler, nullptr, kRx, kTx), -1);
    EXPECT_EQ(vrex_charger_noise_handler_create(nullptr, &s, kRx, kTx), -1);
    EXPECT_EQ(vrex_charger_noise_handler_create(&handler, &s, VREX_MAX_RX_LINES, VREX_MAX_TX_LINES),
              0);
}

TEST_F(ChargerTest, FilteringWithoutAChosenFilterCopiesTheFrame) {
    std::vector<int32_t> in(kTx * kRx);
    // The samples cycle from -40 to 56 in steps of 16, so the copy has to preserve negative values
    // as well; the maximum is 56.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int32_t>(i % 7) * 16 - 40;
    std::vector<int32_t> frameOut(in.size(), 0);
    int32_t maxOut = 0;
    info.idxBestFilter = -1;
    EXPECT_EQ(vrex_charger_noise_frame_data_filtering(&handler, &info, in.data(), frameOut.data(),
                                                      &maxOut),
              0);
    EXPECT_EQ(frameOut, in);
    EXPECT_EQ(maxOut, 6 * 16 - 40);
    info.idxBestFilter = 5;  // no such filter: copied as well
    EXPECT_EQ(vrex_charger_noise_frame_data_filtering(&handler, &info, in.data(), frameOut.data(),
                                                      &maxOut),
              0);
    EXPECT_EQ(frameOut, in);
}

TEST_F(ChargerTest, TheChosenFilterSmoothsEachRxColumn) {
    // Taps {13, 12, 8} / 53 on an impulse of 53 x 16 at Tx 10 of every column.
    std::vector<int32_t> in(kTx * kRx, 0);
    // The frame is stored Tx line by Tx line, so one column's samples lie kRx apart. An impulse of
    // 53 x 16 cancels the 1/53 normalizer, leaving 16 times the tap: 208, 192 and 128.
    for (int32_t rx = 0; rx < kRx; ++rx) in[static_cast<size_t>(10 * kRx + rx)] = 53 * 16;
    std::vector<int32_t> frameOut(in.size(), -1);
    int32_t maxOut = 0;
    info.idxBestFilter = 0;
    ASSERT_EQ(vrex_charger_noise_frame_data_filtering(&handler, &info, in.data(), frameOut.data(),
                                                      &maxOut),
              0);
    for (int32_t rx = 0; rx < kRx; ++rx) {
        std::vector<int32_t> col;
        // Tx 8 to 12 lie within the two-tap reach of the impulse; 7 and 13 are just outside it and
        // must stay at zero.
        for (int32_t t = 7; t <= 13; ++t)
            col.push_back(frameOut[static_cast<size_t>(t * kRx + rx)]);
        // The float normalizer lands within one of w x 16.
        for (size_t k = 0; k < col.size(); ++k)
            EXPECT_NEAR(col[k], (std::vector<int32_t>{0, 128, 192, 208, 192, 128, 0})[k], 1);
    }
    EXPECT_NEAR(maxOut, 208, 1);
}

// A sensing region in the frame, the geometry asked for and whether the samples are handed on. The
// size is in bytes at two per sample, so 174 is one sample short of 22 x 4. The negative geometry
// has a positive product, 88, so checking only the product would let it through.
struct SensingCase {
    const char* name;
    int16_t offset;
    int16_t size;
    int32_t rx;
    int32_t tx;
    bool routed;
};

// 22 x 4 samples need 176 bytes.
const SensingCase kSensingCases[] = {
    {"RegionHoldsTheSamples", 0, 176, 22, 4, true},
    {"RegionTooSmall", 0, 174, 22, 4, false},
    {"RegionAbsent", -1, -1, 22, 4, false},
    {"OddOffset", 1, 400, 22, 4, false},
    {"NoGeometry", 0, 176, 0, 4, false},
    {"NegativeGeometry", 0, 176, -22, -4, false},
};

class ChargerNoiseSensing : public ::testing::TestWithParam<SensingCase> {};

TEST_P(ChargerNoiseSensing, RoutesOnlySamplesTheFrameHolds) {
    const SensingCase& c = GetParam();
    auto instance = std::make_unique<TOUCH_INTERNAL_TEST_SET>();
    std::vector<int32_t> sensingBuf(128);
    instance->lNoiseSensingDataBuf = sensingBuf.data();
    instance->config.lcd.numRxLineNoiseSensing = c.rx;
    instance->config.lcd.numTxLineNoiseSensing = c.tx;
    // 200 samples are 400 bytes, enough for the largest region in the table.
    std::vector<int16_t> raw(200, 7);
    vrex_input_type input{};
    input.frameType = 16;
    input.rawData = raw.data();
    input.rawDataInfo.Region2D.PrimaryCapWithBackgroundNoise = {c.offset, c.size};
    vrex_charger_noise_info_internal_type rec{};
    EXPECT_EQ(touch_processing_noise_sensing_data(instance.get(), &input, &rec), 0);
    // The flag and the sensing buffer are set in every case. Only the sample pointer and the two
    // line counts depend on the region, and they are cleared together, so a null pointer never
    // comes with a geometry.
    EXPECT_EQ(rec.hasNoiseTouch, 1);
    EXPECT_EQ(rec.lNoiseSensingDataBuf, sensingBuf.data());
    EXPECT_EQ(rec.rawData, c.routed ? raw.data() : nullptr);
    EXPECT_EQ(rec.numRxLineNoiseSensing, c.routed ? c.rx : 0);
    EXPECT_EQ(rec.numTxLineNoiseSensing, c.routed ? c.tx : 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, ChargerNoiseSensing, ::testing::ValuesIn(kSensingCases),
                         [](const ::testing::TestParamInfo<SensingCase>& i) {
                             return i.param.name;
                         });

// The flag is set even without an instance or a frame, while the sample pointer stays null. A null
// record is accepted too and gives 0.
TEST(ChargerNoiseSensingRecord, WithoutInstanceOrFrameNothingIsRouted) {
    vrex_charger_noise_info_internal_type rec{};
    EXPECT_EQ(touch_processing_noise_sensing_data(nullptr, nullptr, &rec), 0);
    EXPECT_EQ(rec.hasNoiseTouch, 1);
    EXPECT_EQ(rec.rawData, nullptr);
    EXPECT_EQ(touch_processing_noise_sensing_data(nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace charger
