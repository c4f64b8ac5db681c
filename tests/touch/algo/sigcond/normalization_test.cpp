// Per-operating-point normalization of the delta image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algo/normalization.h"
#include "dak/dak_hooks.h"
#include "rovo/rovo_hooks.h"
#include "osal/mm_memory.h"

namespace {

constexpr int kTx = 4;
constexpr int kRx = 3;
constexpr int kPixels = kTx * kRx;

class NormalizationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        config->lcd.numTxLine = kTx;
        config->lcd.numRxLine = kRx;
    }
    void TearDown() override { vrex_normalization_destroy(&norm); }

    void create(bool delta, bool differential = false) {
        config->baselineProcess.enableDeltaNormalization = delta;
        config->baselineProcess.enableGolden2dDiff = differential;
        ASSERT_EQ(vrex_normalization_create(&norm, config.get()), 0);
    }

    std::vector<int16_t> normalized(int16_t value, uint16_t signalGain) {
        std::vector<int16_t> d(kPixels, value);
        vrex_normalization_normalize_delta(&norm, d.data(), signalGain);
        return d;
    }

    std::unique_ptr<vrex_config_type> config{new vrex_config_type{}};
    vrex_normalization_type norm{};
};

struct DeltaCase {
    const char* name;
    bool deltaNormalization;
    int16_t targetPeak;
    int16_t signalPeak;
    uint16_t signalGain;
    int16_t in;
    int16_t gain;  // expected Q10 gain
    int16_t out;
};

class DeltaNormalization : public NormalizationTest,
                           public ::testing::WithParamInterface<DeltaCase> {};

TEST_P(DeltaNormalization, ScalesEveryPixel) {
    const DeltaCase& k = GetParam();
    vrex_config_normalization_type& op = config->imageNormalizationOpPt[2];
    op.targetPeak = k.targetPeak;
    for (int i = 0; i < kPixels; ++i) op.signalPeaks[i] = k.signalPeak;
    create(k.deltaNormalization);
    ASSERT_EQ(vrex_normalization_reset(&norm, 2), 0);
    EXPECT_EQ(norm.curOpPtIndex, 2);
    if (k.deltaNormalization) {
        for (int i = 0; i < kPixels; ++i) ASSERT_EQ(norm.deltaGain[i], k.gain) << i;
    }
    for (int16_t v : normalized(k.in, k.signalGain)) EXPECT_EQ(v, k.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeltaNormalization,
    ::testing::Values(DeltaCase{"Gain800Over400", true, 800, 400, 0, 100, 2048, 200},
                      DeltaCase{"PeakZeroKeepsTheValue", true, 800, 0, 0, 100, 1024, 100},
                      DeltaCase{"TargetZeroKeepsTheValue", true, 0, 400, 0, 100, 1024, 100},
                      DeltaCase{"SignalGain16IsLike0", true, 800, 400, 16, 100, 2048, 200},
                      DeltaCase{"SignalGainWithGains", true, 800, 400, 24, 100, 2048, 300},
                      DeltaCase{"SignalGain24WithoutNormalization", false, 0, 0, 24, -10, 0, -15},
                      DeltaCase{"NoGainAtAllKeepsTheValue", false, 0, 0, 16, -10, 0, -10},
                      // A peak far below the target saturates the gain instead of
                      // wrapping it to -14336 and turning the delta negative.
                      DeltaCase{"GainSaturates", true, 1000, 20, 0, 10, 32767, 319},
                      DeltaCase{"NegativeGainSaturates", true, -1000, 20, 0, 10, -32768, -320}),
    [](const ::testing::TestParamInfo<DeltaCase>& i) { return std::string(i.param.name); });

TEST_F(NormalizationTest, IndexTenIsRefusedAndTheGainsStay) {
    config->imageNormalizationOpPt[1].targetPeak = 800;
    for (int i = 0; i < kPixels; ++i) config->imageNormalizationOpPt[1].signalPeaks[i] = 400;
    create(true);
    ASSERT_EQ(vrex_normalization_reset(&norm, 1), 0);
    EXPECT_EQ(vrex_normalization_reset(&norm, 10), -1);
    EXPECT_EQ(dak_hook_log_count("Operating point index invalid", 3), 1u);
    EXPECT_EQ(norm.curOpPtIndex, 1);
    EXPECT_EQ(norm.deltaGain[0], 2048);
}

TEST_F(NormalizationTest, TheGoldenDifferenceIsSubtractedFromTheDifferentialImage) {
    for (int i = 0; i < kPixels; ++i)
        config->imageNormalizationOpPt[3].golden2dDiffBaseline[i] = static_cast<int16_t>(i);
    create(false, true);
    ASSERT_EQ(vrex_normalization_reset(&norm, 3), 0);
    std::vector<int16_t> d(kPixels, 100);
    vrex_normalization_normalize_differential(&norm, d.data());
    // (Tx - 1) x Rx samples of the differential image.
    for (size_t i = 0; i < d.size(); ++i)
        EXPECT_EQ(d[i], i < (kTx - 1) * kRx ? 100 - static_cast<int>(i) : 100) << i;
}

TEST_F(NormalizationTest, WhileDisabledNeitherNormalizationChangesItsInput) {
    config->imageNormalizationOpPt[0].targetPeak = 800;
    for (int i = 0; i < kPixels; ++i) {
        config->imageNormalizationOpPt[0].signalPeaks[i] = 400;
        config->imageNormalizationOpPt[0].golden2dDiffBaseline[i] = 7;
    }
    create(true, true);
    ASSERT_EQ(vrex_normalization_reset(&norm, 0), 0);
    vrex_normalization_disable(&norm, true);
    for (int16_t v : normalized(100, 24)) EXPECT_EQ(v, 100);
    std::vector<int16_t> d(kPixels, 100);
    vrex_normalization_normalize_differential(&norm, d.data());
    for (int16_t v : d) EXPECT_EQ(v, 100);
    vrex_normalization_disable(&norm, false);
    for (int16_t v : normalized(100, 0)) EXPECT_EQ(v, 200);
}

TEST_F(NormalizationTest, TheGainTableIsTrackedAndFreed) {
    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    create(true);
    MM_Heap_Stats during;
    MM_Memory_GetStats(&during);
    EXPECT_EQ(during.nNumHeaps, before.nNumHeaps + 1);
    EXPECT_EQ(vrex_normalization_destroy(&norm), 0);
    EXPECT_EQ(norm.deltaGain, nullptr);
    EXPECT_EQ(vrex_normalization_destroy(&norm), 0);
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    EXPECT_EQ(after.nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(after.nCurrBytes, before.nCurrBytes);
}

TEST_F(NormalizationTest, AFailedGainTableFailsTheCreation) {
    config->baselineProcess.enableDeltaNormalization = true;
    rovo_hook_fail(ROVO_FAIL_HEAP, 1);
    EXPECT_EQ(vrex_normalization_create(&norm, config.get()), -1);
    EXPECT_EQ(dak_hook_log_count("Malloc error", 3), 1u);
}

}  // namespace
