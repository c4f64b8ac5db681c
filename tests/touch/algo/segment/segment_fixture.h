// The optimiser with its labeller, hypothesis store and configuration, as the
// touch-processing instance wires them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algo/vrex_config.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_mhype.h"
#include "algo/vrex_mlev.h"
#include "algo/vrex_optthresh.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "segment_images.h"

namespace segment_test {

// A single reading says little, as it counts whatever is allocated at that moment; compare one
// taken before the step under test with one taken after.
inline uint32_t LiveBlocks() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s.nNumHeaps;
}

// The fields the add step gives a hypothesis.
struct Hyp {
    int level;
    int reasons;
    int nIDs, runlen, realrunlen;
    int32_t noiseLev;
};

// EXPECT rather than ASSERT, so one call reports each field that differs instead of stopping at
// the first.
inline void ExpectHyp(const vrex_mhype_mlccinfo_type& h, const Hyp& want) {
    EXPECT_EQ(h.level, want.level);
    EXPECT_EQ(h.reasons, want.reasons);
    EXPECT_EQ(h.nIDs, want.nIDs);
    EXPECT_EQ(h.runlen, want.runlen);
    EXPECT_EQ(h.realrunlen, want.realrunlen);
    EXPECT_EQ(h.noiseLev, want.noiseLev);
}

// The text is taken by value because trailing newlines are stripped from the copy: a message
// quoted with its line end counts like one without.
inline size_t LogCount(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return dak_hook_log_count(text.c_str(), 3);
}

// A finger panel: floor 1 count, finger 30 counts, wet finger 20 counts.
inline std::unique_ptr<vrex_config_type> FingerConfig(int W, int H) {
    // make_unique value-initialises the struct, so fields not set below hold zero or their own
    // default.
    auto cfg = std::make_unique<vrex_config_type>();
    cfg->lcd.numRxLine = W;
    cfg->lcd.numTxLine = H;
    cfg->lcd.numRxPixel = W * 40;
    cfg->lcd.numTxPixel = H * 40;
    cfg->lcd.pixelPitchRxUm = 100.0f;
    cfg->lcd.pixelPitchTxUm = 100.0f;
    vrex_config_touch_detection_type& td = cfg->touchDetection;
    // Thresholds are in counts but images in Q4, so the finger threshold of 30 corresponds to a
    // sample of 480.
    td.noiseFloorThreshold = 1;
    td.fingerDetectionThreshold = 30;
    td.fingerMinEnergy = 50;
    td.gloveDetectionThreshold = 20;
    td.gloveMinEnergy = 30;
    td.wetFingerDetectionThreshold = 20;
    td.wetFingerMinEnergy = 10;
    td.thinStylusDetectionThreshold = 10;
    cfg->noiseRobustness.lowThreshAdjFactor = 2.0f;
    cfg->noiseRobustness.highThreshAdjFactor = 3.0f;
    cfg->envGov.currAfeSetting.reportRate = 120;
    return cfg;
}

// A test calls Create or Finger once, then Run for each frame; Run does not reset ml, mh or ot in
// between. The create calls receive addresses inside cfg and work, so keep both in place until
// TearDown.
class SegmentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dak_hook_log_clear();
        touch_runtime = touch_runtime_type{};
    }
    // Also runs when Create failed or was never called: ml is destroyed only if its flag says it
    // was initialised, while mh and ot, perhaps still zeroed, are passed on regardless.
    void TearDown() override {
        if (ml.initialized_flag == MLEV_INITIALIZED_FLAG) vrex_mlev_destroy(&ml);
        vrex_multhype_destroy(&mh);
        vrex_optThresh_ml_destroy(&ot, nullptr);
        touch_runtime = touch_runtime_type{};
    }
    // A failed ASSERT leaves only Create, skipping its later steps; the calling test carries on
    // unless it checks HasFatalFailure.
    void Create(int W, int H) {
        cfg = FingerConfig(W, H);
        work.assign(static_cast<size_t>(W * H), 0);
        ASSERT_EQ(vrex_mlev_init(W, H, MLEV_NUM_LEVELS, MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS, &ml),
                  0);
        ASSERT_EQ(vrex_multhype_create(&mh, &cfg->multi_hyp_select), 0);
        ASSERT_EQ(vrex_optThresh_ml_create(&ot, work.data(), W, H, &cfg->lcd, &cfg->neural), 0);
        Reset();
    }
    // Call again after editing touchDetection or areaRejection in cfg, to hand the new values to
    // ot.
    void Reset() {
        ASSERT_EQ(vrex_optThresh_ml_reset(&ot, &cfg->touchDetection, &cfg->areaRejection), 0);
    }
    // One frame as the pipeline runs it: thresholds, then the optimiser.
    int Run(const Image& img, bool water = false, bool fast = false,
            int noise = VREX_CHARGER_NOISE_LEVEL_CLEAN) {
        const int32_t maxVal = img.max();
        EXPECT_EQ(vrex_optThresh_adjustThresholds(&ot, maxVal, fast, water, cfg.get()), 0);
        opthresh_ml_additional_info info{};
        info.maxValOriginal = maxVal;
        // Preset to an unlikely value, so an output the optimiser leaves unwritten shows up as -7.
        nIDs = nStylus = selected = area = -7;
        // (maxVal + 4) >> 3 is an eighth of the peak, rounded: 100 gives 13.
        return vrex_optThresh_ml_process(&ot, &mh, img.v.data(), maxVal, &ml, gmm, &nIDs, &nStylus,
                                         &selected, &area, &info, noise, (maxVal + 4) >> 3, water,
                                         cfg.get());
    }
    // One finger on a 16 x 12 panel.
    Image Finger(int32_t height) {
        Create(16, 12);
        Image img(16, 12);
        AddGaussian(img, 7, 5, 1.5, height);
        return img;
    }
    // First match in store order, or null if none has that count.
    const vrex_mhype_mlccinfo_type* WithCount(int count) const {
        for (int h = 0; h < mh.n; ++h)
            if (mh.mlcc[h].nIDs == count) return &mh.mlcc[h];
        return nullptr;
    }
    // Levels lie end to end, halfsize entries each: with halfsize 96, level 2 entry 5 is at 197.
    int Status(int l, int k) const { return ml.status[static_cast<size_t>(l * ml.halfsize + k)]; }

    std::unique_ptr<vrex_config_type> cfg;
    std::vector<uint8_t> work;
    mlev_t ml{};
    vrex_mhype_struct mh{};
    OptThresh_Struct ot{};
    gmm_internal_obj_t* gmm = nullptr;  // the classifier's work object, when it runs
    int nIDs = 0, nStylus = 0, selected = 0, area = 0;
};

}  // namespace segment_test
