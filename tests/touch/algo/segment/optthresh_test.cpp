// The threshold optimiser on synthetic frames: the hypotheses it proposes
// with their reasons, the valid blobs, the no-touch and water paths, and the
// frame and adaptive thresholds.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "segment_fixture.h"

using segment_test::AddGaussian;
using segment_test::Checkerboard;
using segment_test::ExpectHyp;
using segment_test::FillRect;
using segment_test::Image;
using segment_test::LogCount;
using segment_test::SegmentTest;

namespace {

TEST_F(SegmentTest, OneFingerIsOneHypothesisWithReasons65) {
    const Image img = Finger(3200);
    ASSERT_EQ(Run(img), 0);
    ASSERT_EQ(mh.n, 1);
    ExpectHyp(mh.mlcc[0], {0, MHYPE_REASON_FLOOR | MHYPE_REASON_LONGEST_RUN, 1, MLEV_NUM_LEVELS,
                           MLEV_NUM_LEVELS, ot.tvec[0]});
    EXPECT_EQ(mh.mlcc[0].nIDs_valid, 1);
    EXPECT_EQ(nIDs, 1);
    EXPECT_EQ(nStylus, 0);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(area, 0);
    EXPECT_EQ(ot.ntvec, MLEV_NUM_LEVELS);
    EXPECT_EQ(ot.maxrun, MLEV_NUM_LEVELS);
    EXPECT_EQ(ot.maxrunid, 1);
    EXPECT_NE(Status(0, 0) & MLEV_STATUS_VALID, 0);
    // Its pixel count at the noise-threshold level is carried to level 0.
    const int S = ml.maxVal_8_lev;
    EXPECT_EQ(ml.mm2area_at_maxVal_8_lev[0], ml.mm2Area[static_cast<size_t>(S * ml.halfsize)]);
}

TEST_F(SegmentTest, TwoFingersMergingGiveACountTwoRunAndACountOneRun) {
    Create(16, 12);
    Image img(16, 12);
    AddGaussian(img, 5, 5, 1.5, 3200);
    AddGaussian(img, 10, 5, 1.5, 3200);
    ASSERT_EQ(Run(img), 0);
    const vrex_mhype_mlccinfo_type* two = WithCount(2);
    const vrex_mhype_mlccinfo_type* one = WithCount(1);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(one, nullptr);
    EXPECT_NE(two->reasons & MHYPE_REASON_MERGE_BELOW, 0);
    // The count-2 run ends where the level below holds one blob.
    ASSERT_GT(two->level, 0);
    EXPECT_EQ(ml.pNClass[two->level], 2);
    EXPECT_EQ(ml.pNClass[two->level - 1], 1);
    EXPECT_EQ(two->runlen, MLEV_NUM_LEVELS - two->level);
    EXPECT_EQ(two->nIDs_valid, 2);
    // The one-blob run below reaches the floor.
    EXPECT_EQ(one->level, 0);
    EXPECT_NE(one->reasons & MHYPE_REASON_FLOOR, 0);
    EXPECT_EQ(one->runlen, two->level);
    EXPECT_EQ(mh.n, 2);
}

struct MergeCase {
    int32_t bridge;  // Q4 value joining the two plateaus
    int twoLevel, twoRun;
    int twoReasons;
    int oneRun, oneRealRun;
    int oneReasons;
};

TEST_F(SegmentTest, MergingRunsEndWhereTheBlobsJoinAndShortRunsCarryOn) {
    // Thresholds 16 + 199 i with level 2 at the noise threshold 400: a bridge
    // of 1100 joins the plateaus at levels 0..5, one of 2300 at 0..11.
    const MergeCase cases[] = {
        {1100, 6, 10, MHYPE_REASON_MERGE_BELOW | MHYPE_REASON_LONGEST_RUN, 6, 6,
         MHYPE_REASON_FLOOR},
        // A run of four levels that ends in a merge is carried into the next.
        {2300, 12, 4, MHYPE_REASON_MERGE_BELOW, 16, 12,
         MHYPE_REASON_FLOOR | MHYPE_REASON_LONGEST_RUN},
    };
    for (const MergeCase& c : cases) {
        Create(16, 12);
        const Image img = segment_test::Rects(
            16, 12, {{3, 4, 5, 6, 3200}, {9, 4, 11, 6, 3200}, {6, 5, 8, 5, c.bridge}});
        ASSERT_EQ(Run(img), 0);
        ASSERT_EQ(ml.maxVal_8_lev, 2);
        ASSERT_EQ(mh.n, 2) << c.bridge;
        ExpectHyp(mh.mlcc[0],
                  {c.twoLevel, c.twoReasons, 2, c.twoRun, c.twoRun, ot.tvec[c.twoLevel]});
        ExpectHyp(mh.mlcc[1], {0, c.oneReasons, 1, c.oneRun, c.oneRealRun, ot.tvec[0]});
        TearDown();
    }
}

struct QuietCase {
    const char* name;
    int32_t height;     // Q4 peak of the frame
    int floor, finger;  // counts
};

TEST_F(SegmentTest, BelowTheThresholdsThereAreNoHypotheses) {
    // Below the finger threshold (480), and not above the floor (16).
    const QuietCase cases[] = {{"below the peak threshold", 300, 1, 30},
                               {"not above the floor", 640, 40, 0}};
    for (const QuietCase& c : cases) {
        Create(16, 12);
        cfg->touchDetection.noiseFloorThreshold = c.floor;
        cfg->touchDetection.fingerDetectionThreshold = c.finger;
        Reset();
        Image img(16, 12);
        FillRect(img, 6, 4, 8, 6, c.height);
        ASSERT_EQ(Run(img), 0) << c.name;
        EXPECT_EQ(mh.n, 0) << c.name;
        EXPECT_EQ(nIDs, 0) << c.name;
        EXPECT_EQ(nStylus, 0) << c.name;
        EXPECT_EQ(ot.ntvec, 0) << c.name;
        TearDown();
    }
}

// The classifier runs in clean frames only; in any other frame its rules must
// not take the last clean frame's likelihoods for this frame's.
TEST_F(SegmentTest, ClassifierStatusIsClearedInFramesItSkips) {
    struct Row {
        const char* name;
        bool water;
        int noise;
        int32_t height;
    };
    const Row rows[] = {
        {"water", true, VREX_CHARGER_NOISE_LEVEL_CLEAN, 3200},
        {"charger noise", false, VREX_CHARGER_NOISE_LEVEL_MEDIUM, 3200},
        {"no touch", false, VREX_CHARGER_NOISE_LEVEL_CLEAN, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Image img = Finger(3200);
        vrex_config_finger_separation_type fs{};
        fs.gmm.maxInvPerFrm = 10;
        cfg->neural_lgt.NeuralNet_Enable = true;  // the gate alone runs the classifier
        cfg->neural_lgt.output_layer_num_neurons = 2;
        gmm_internal_obj_t obj{};
        ASSERT_EQ(vrex_gmm_internal_obj_mem_alloc(&obj), 0);
        ASSERT_EQ(vrex_gmm_cfg_setup(&fs, &obj, &cfg->neural), 0);
        gmm = &obj;
        ASSERT_EQ(Run(img), 0);
        EXPECT_TRUE(vrex_gmm_procStatus());
        Image other(16, 12);
        AddGaussian(other, 7, 5, 1.5, r.height);
        ASSERT_EQ(Run(other, r.water, false, r.noise), 0);
        EXPECT_FALSE(vrex_gmm_procStatus());
        gmm = nullptr;
        vrex_gmm_internal_obj_mem_free(&obj);
        TearDown();
    }
    // The read-outs are process-wide: leave them as a fresh process has them.
    memset(vrex_gmm_likelihoods(), 0, VREX_GMM_FINGER_COUNTS * VREX_GMM_MAX_BLOBS * sizeof(float));
    *vrex_Get_NeuralNet_Combined_Log_Probabilities() = 0.0f;
}

TEST_F(SegmentTest, WaterGivesExactlyOneHypothesisAndNoCounts) {
    Create(16, 12);
    Image img(16, 12);
    AddGaussian(img, 5, 5, 1.5, 3200);
    AddGaussian(img, 10, 5, 1.5, 3200);
    ASSERT_EQ(Run(img, /*water=*/true), 0);
    ASSERT_EQ(mh.n, 1);
    const vrex_mhype_mlccinfo_type& h = mh.mlcc[0];
    EXPECT_GE(h.level, ml.maxVal_8_lev);
    ExpectHyp(h, {h.level, MHYPE_REASON_MERGE_BELOW, ml.pNClass[h.level], 2, 2, ot.tvec[h.level]});
    EXPECT_EQ(h.peakVal, ot.tvec[h.level]);
    EXPECT_GE(h.nIDs_valid, 1);
    EXPECT_EQ(nIDs, 0);
    EXPECT_EQ(nStylus, 0);
    EXPECT_EQ(ot.ntvec, 0);
    // Water thresholds replace the finger ones.
    EXPECT_EQ(ot.peakThresh_plate_adj, 16 * cfg->touchDetection.wetFingerDetectionThreshold);
    EXPECT_EQ(ot.energyThresh_adj, cfg->touchDetection.wetFingerMinEnergy);
}

struct CutCase {
    int offset;   // rotation of the peak values over the blobs
    int tie;      // blob given the weakest value as well, -1 none
    int dropped;  // class index that loses its flag
};

TEST_F(SegmentTest, TwentyOneValidBlobsAreCutToTheStrongestTwenty) {
    // 21 flat 3x3 blobs with peaks 1900 + (i + offset) % 21; on a tie the
    // lower class index goes.
    const CutCase cases[] = {{11, -1, 10}, {0, -1, 0}, {20, -1, 1}, {11, 3, 3}, {11, 15, 10}};
    for (const CutCase& c : cases) {
        Create(29, 13);
        Image img(29, 13);
        for (int i = 0; i < 21; ++i) {
            const int x = (i % 7) * 4;
            const int y = (i / 7) * 4;
            FillRect(img, x, y, x + 2, y + 2, i == c.tie ? 1900 : 1900 + (i + c.offset) % 21);
        }
        ASSERT_EQ(Run(img), 0);
        ASSERT_EQ(mh.n, 1);
        EXPECT_EQ(mh.mlcc[0].nIDs, 21);
        EXPECT_EQ(mh.mlcc[0].nIDs_valid, 20);
        EXPECT_EQ(nIDs, 20);
        const int lev = mh.mlcc[0].level;
        ASSERT_EQ(ml.pNClass[lev], 21);
        for (int k = 0; k < 21; ++k)
            EXPECT_EQ((Status(lev, k) & MLEV_STATUS_VALID) != 0, k != c.dropped)
                << "offset " << c.offset << " class " << k;
        TearDown();
    }
}

TEST_F(SegmentTest, ReduceRefusesBadLevelsAndMissingBlobs) {
    const Image img = Finger(3200);
    ASSERT_EQ(Run(img), 0);
    EXPECT_EQ(vrex_optThresh_ReduceNIDs(3, 1, 16, &ml), -1);
    EXPECT_EQ(LogCount("invalid level 16\n"), 1u);
    // Level 0 holds one flagged blob: dropping two is one too many.
    EXPECT_EQ(vrex_optThresh_ReduceNIDs(3, 1, 0, &ml), -1);
    EXPECT_EQ(LogCount("cannot remove\n"), 1u);
}

struct ThreshCase {
    const char* name;
    int category;
    bool fast;
    int32_t peakAdj, plateAdj;
};

TEST_F(SegmentTest, FrameThresholdsFollowNoiseAndFastMotion) {
    // Finger threshold 30 counts = 480 Q4; fast motion adds 16 x 50.
    const ThreshCase cases[] = {
        {"clean", VREX_CHARGER_NOISE_LEVEL_CLEAN, false, 480, 480},
        {"clean, fast", VREX_CHARGER_NOISE_LEVEL_CLEAN, true, 1280, 1280},
        {"medium", VREX_CHARGER_NOISE_LEVEL_MEDIUM, false, 960, 960},
        {"high, fast: the scaled threshold is larger", VREX_CHARGER_NOISE_LEVEL_HIGH, true, 1440,
         1440},
    };
    Create(16, 12);
    for (const ThreshCase& c : cases) {
        touch_runtime.Noise_Category = static_cast<int8_t>(c.category);
        ASSERT_EQ(vrex_optThresh_adjustThresholds(&ot, 0, c.fast, false, cfg.get()), 0);
        EXPECT_EQ(ot.peakThresh, 480) << c.name;
        EXPECT_EQ(ot.peakThresh_adj, c.peakAdj) << c.name;
        EXPECT_EQ(ot.peakThresh_plate_adj, c.plateAdj) << c.name;
        EXPECT_EQ(ot.energyThresh_adj, 50) << c.name;
    }
    // Glove mode takes the glove settings.
    touch_runtime.Noise_Category = VREX_CHARGER_NOISE_LEVEL_CLEAN;
    touch_runtime.touch_mode = GLOVE_MODE;
    ASSERT_EQ(vrex_optThresh_adjustThresholds(&ot, 0, false, false, cfg.get()), 0);
    EXPECT_EQ(ot.peakThresh_plate_adj, 320);
    EXPECT_EQ(ot.energyThresh_adj, 30);
}

TEST_F(SegmentTest, FastMotionRejectsAFingerBelowTheRaisedThreshold) {
    const Image img = Finger(1000);
    ASSERT_EQ(Run(img), 0);
    EXPECT_EQ(mh.n, 1);
    EXPECT_EQ(nIDs, 1);
    ASSERT_EQ(Run(img, false, /*fast=*/true), 0);
    EXPECT_EQ(mh.n, 0);
    EXPECT_EQ(nIDs, 0);
}

TEST_F(SegmentTest, AdaptiveThresholdRisesAndTimesOut) {
    Create(16, 12);
    cfg->touchDetection.adaptiveThresholdPercentage = 50;
    cfg->touchDetection.adaptiveThresholdTimeout = 100;  // ms: 12 frames at 120 Hz
    touch_runtime.touch_mode = POSSIBLE_GLOVE_MODE;
    adjust_adaptive_thresholds(3200, cfg.get());
    EXPECT_EQ(touch_runtime.adaptivePeakThresh, 1600);
    adjust_adaptive_thresholds(4800, cfg.get());
    EXPECT_EQ(touch_runtime.adaptivePeakThresh, (2400 + 7 * 1600) >> 3);
    const int16_t raised = touch_runtime.adaptivePeakThresh;
    // The frame thresholds start from the adaptive one.
    ASSERT_EQ(vrex_optThresh_adjustThresholds(&ot, 0, false, false, cfg.get()), 0);
    EXPECT_EQ(ot.peakThresh_plate_adj, raised);
    for (int frame = 1; frame <= 12; ++frame) {
        adjust_adaptive_thresholds(1000, cfg.get());
        ASSERT_EQ(touch_runtime.adaptivePeakThresh, raised) << frame;
    }
    adjust_adaptive_thresholds(1000, cfg.get());
    EXPECT_EQ(touch_runtime.adaptivePeakThresh, 0);

    // In finger mode the counter never runs.
    touch_runtime.touch_mode = FINGER_MODE_ONLY;
    adjust_adaptive_thresholds(3200, cfg.get());
    EXPECT_EQ(touch_runtime.adaptivePeakThresh, 1600);
    for (int frame = 0; frame < 40; ++frame) adjust_adaptive_thresholds(1000, cfg.get());
    EXPECT_EQ(touch_runtime.adaptivePeakThresh, 1600);
    // Switched off: nothing moves.
    cfg->touchDetection.adaptiveThresholdTimeout = 0;
    adjust_adaptive_thresholds(30000, cfg.get());
    EXPECT_EQ(touch_runtime.adaptivePeakThresh, 1600);
}

TEST_F(SegmentTest, ThinStylusTipIsACandidateBetweenTheThresholds) {
    Create(16, 12);
    cfg->touchDetection.thinStylusEnabled = true;
    Reset();
    Image img(16, 12);
    AddGaussian(img, 3, 3, 1.5, 3200);  // a finger
    FillRect(img, 12, 8, 12, 8, 400);   // a tip between 160 and 480
    ASSERT_EQ(Run(img), 0);
    EXPECT_EQ(nStylus, 1);
    ASSERT_EQ(ot.stylus_1mm.nStylus, 1);
    const stylus_1mm_hypothesis_struct& s = ot.stylus_1mm.stylus[0];
    EXPECT_EQ(s.x, 12);
    EXPECT_EQ(s.y, 8);
    EXPECT_EQ(s.likelihood, 400);
    EXPECT_NE(Status(s.level, s.blobID) & MLEV_STATUS_THIN_STYLUS, 0);
    // The tip ends at the lowest level where it stands alone.
    for (int l = 0; l < s.level; ++l) EXPECT_EQ(ml.pNClass[l], ml.pNClass[s.level]);
    // Under heavy charger noise no tip is searched.
    ASSERT_EQ(Run(img, false, false, VREX_CHARGER_NOISE_LEVEL_HIGH), 0);
    EXPECT_EQ(nStylus, 0);
}

TEST_F(SegmentTest, LabellerFailureReportsNoTouches) {
    Create(6, 6);
    const Image img = Checkerboard(6, 6, 1600);
    EXPECT_EQ(Run(img), -1);
    EXPECT_EQ(LogCount("very bad, nclass = 18\n"), 1u);
    EXPECT_EQ(LogCount("opThres_ml error (ret=-1)\n"), 1u);
    EXPECT_EQ(LogCount("vrex_optThresh_ml returned error\n"), 1u);
    EXPECT_EQ(nIDs, 0);
    EXPECT_EQ(nStylus, 0);
    EXPECT_EQ(ot.ntvec, 0);
    // A missing output is refused before anything runs.
    EXPECT_EQ(vrex_optThresh_ml_process(&ot, &mh, img.v.data(), 1600, &ml, nullptr, &nIDs, &nStylus,
                                        &selected, nullptr, nullptr, 0, 200, false, cfg.get()),
              -1);
}

TEST_F(SegmentTest, DoublePeaksOfOneFingerAreMerged) {
    Create(16, 12);
    Image img(16, 12);
    // Two peaks two columns apart with a dip between them, and a far finger.
    FillRect(img, 4, 5, 4, 5, 3200);
    FillRect(img, 5, 5, 5, 5, 1000);
    FillRect(img, 6, 5, 6, 5, 3200);
    AddGaussian(img, 12, 8, 1.0, 3100);
    ASSERT_EQ(Run(img), 0);
    const int top = MLEV_NUM_LEVELS - 1;
    ASSERT_EQ(ml.pNClass[top], 3);
    ASSERT_EQ(vrex_optThresh_doublePeaks(&ot, img.v.data(), 1, &ml), 0);
    ASSERT_EQ(ml.pNClass[top], 2);
    EXPECT_EQ(ml.ppucMap[5 * 16 + 4][top], 1);
    EXPECT_EQ(ml.ppucMap[5 * 16 + 6][top], 1);
    EXPECT_EQ(ml.classNSamples[static_cast<size_t>(top * ml.halfsize)], 2);
    EXPECT_EQ(ml.peakX[static_cast<size_t>(top * ml.halfsize)], 4);
    // Only the first level holding two blobs was visited.
    EXPECT_EQ(ml.pNClass[top - 1], 3);
}

TEST_F(SegmentTest, FatFingerPeaksAreRaisedToTheHighestWhereTheBlobSplits) {
    Create(16, 12);
    Image img(16, 12);
    // One wide finger with two bumps, and a narrow finger that is left alone.
    FillRect(img, 3, 3, 9, 7, 1200);
    img.at(4, 5) = 3200;
    img.at(8, 5) = 2400;
    FillRect(img, 13, 9, 14, 10, 2000);
    img.at(13, 9) = 2600;
    ASSERT_EQ(Run(img), 0);
    ot.selectedLevel = 0;
    ASSERT_EQ(ml.pNClass[0], 2);
    Image before = img;
    ASSERT_EQ(vrex_optThresh_fatFingerStability(&ot, img.v.data(), &ml), 0);
    EXPECT_EQ(img.at(4, 5), 3200);
    EXPECT_EQ(img.at(8, 5), 3200);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            if (!(x == 8 && y == 5)) {
                EXPECT_EQ(img.at(x, y), before.at(x, y)) << x << "," << y;
            }

    ot.selectedLevel = MLEV_NUM_LEVELS;
    EXPECT_EQ(vrex_optThresh_fatFingerStability(&ot, img.v.data(), &ml), -1);
    EXPECT_EQ(vrex_optThresh_fatFingerStability(&ot, nullptr, &ml), -1);
}

}  // namespace

namespace {

// A one-blob run that ends where a second, weaker blob appears below it is a
// hypothesis of its own only when that level lies below the frame's peak
// threshold; a longest run keeps its own reason either way.
TEST_F(SegmentTest, RunEndingInASplitBelowThePeakThresholdIsProposed) {
    struct Case {
        int weak;          // Q4 plateau of the second blob
        int16_t adaptive;  // the frame's peak threshold when positive, else 480
        int level;         // of the one-blob hypothesis
        int reasons;
        int twoLevels = 1;  // hypotheses with both blobs, at the floor
        int floor = 1;      // counts
    };
    // Thresholds 16, 215, 400, 613, 812, ...: a plateau of 500 first shows at
    // level 2 (400), one of 700 at level 3 (613).
    const Case cases[] = {
        // A floor of 25 counts puts level 0 at the noise threshold: the weak
        // blob shows at level 0 only.
        {450, 0, 1, MHYPE_REASON_SPLIT_BELOW | MHYPE_REASON_LONGEST_RUN, 0, 25},
        {500, 0, 3, MHYPE_REASON_SPLIT_BELOW | MHYPE_REASON_LONGEST_RUN},
        {700, 0, 4, MHYPE_REASON_LONGEST_RUN},
        {500, 400, 3, MHYPE_REASON_LONGEST_RUN},
        {500, 401, 3, MHYPE_REASON_SPLIT_BELOW | MHYPE_REASON_LONGEST_RUN},
        {700, 613, 4, MHYPE_REASON_LONGEST_RUN},
        {700, 614, 4, MHYPE_REASON_SPLIT_BELOW | MHYPE_REASON_LONGEST_RUN},
    };
    for (const Case& c : cases) {
        Create(16, 12);
        cfg->touchDetection.noiseFloorThreshold = c.floor;
        Reset();
        touch_runtime.adaptivePeakThresh = c.adaptive;
        const Image img = segment_test::Rects(16, 12, {{3, 4, 5, 6, 3200}, {10, 4, 12, 6, c.weak}});
        ASSERT_EQ(Run(img), 0);
        const std::string what = std::to_string(c.weak) + "/" + std::to_string(c.adaptive);
        // The weak blob shows first at the level below the hypothesis.
        ASSERT_LT(ot.tvec[c.level - 1], c.weak) << what;
        ASSERT_GE(ot.tvec[c.level], c.weak) << what;
        ASSERT_EQ(mh.n, 1 + c.twoLevels) << what;
        const vrex_mhype_mlccinfo_type* one = WithCount(1);
        ASSERT_NE(one, nullptr) << what;
        ExpectHyp(*one, {c.level, c.reasons, 1, MLEV_NUM_LEVELS - c.level,
                         MLEV_NUM_LEVELS - c.level, ot.tvec[c.level]});
        if (c.twoLevels != 0) {
            const vrex_mhype_mlccinfo_type* two = WithCount(2);
            ASSERT_NE(two, nullptr) << what;
            EXPECT_EQ(two->level, 0) << what;
            EXPECT_EQ(two->reasons, MHYPE_REASON_FLOOR) << what;
        }
        TearDown();
    }
}

}  // namespace

namespace {

// The level whose threshold lies closest to the noise level of the previous
// frame's winner is proposed too, with the run it stands in.
TEST_F(SegmentTest, LevelClosestToThePreviousNoiseLevelIsProposed) {
    struct Case {
        int32_t prevNoise;  // of the previous frame's winner; 0: none
        int level;          // the closest level's hypothesis, -1: none
        int reasons;
        int run = 0;    // its run; 0: up to the top
        int image = 0;  // 0: one finger of 3200, 1: of 3216, 2: two that merge
        int hyps = 2;
    };
    // One finger: one blob at every level, thresholds 16, 215, 400, 613, ...,
    // 1409, 1608, ..., 3001; at 3216 they step by 200 from 1416 at level 7.
    // Two plateaus joined by a bridge of 1100 are one blob at levels 0..5.
    constexpr int kAll =
        MHYPE_REASON_CLOSEST_NOISE_LEVEL | MHYPE_REASON_FLOOR | MHYPE_REASON_LONGEST_RUN;
    const Case cases[] = {
        {0, -1, 0, 0, 0, 1},
        {1400, 7, MHYPE_REASON_CLOSEST_NOISE_LEVEL},
        {1509, 8, MHYPE_REASON_CLOSEST_NOISE_LEVEL},
        {5000, 15, MHYPE_REASON_CLOSEST_NOISE_LEVEL},
        {10, 0, kAll, 0, 0, 1},
        {1, 0, kAll, 0, 0, 1},
        // Midway between two levels the upper one, met first, stays.
        {1516, 8, MHYPE_REASON_CLOSEST_NOISE_LEVEL, 0, 1},
        // Inside the lower run of three levels: its top is the peak.
        {620, 3, MHYPE_REASON_CLOSEST_NOISE_LEVEL, 3, 2, 3},
        // The level that ended the upper run stands alone.
        {1000, 5, MHYPE_REASON_CLOSEST_NOISE_LEVEL, 1, 2, 3},
    };
    for (const Case& c : cases) {
        if (c.image == 2) Create(16, 12);
        const Image img =
            c.image == 2
                ? segment_test::Rects(16, 12,
                                      {{3, 4, 5, 6, 3200}, {9, 4, 11, 6, 3200}, {6, 5, 8, 5, 1100}})
                : Finger(c.image == 1 ? 3216 : 3200);
        // The previous frame won with one touch at that noise level.
        ASSERT_EQ(vrex_multhype_init(&mh), 0);
        ASSERT_EQ(vrex_multhype_add(&mh, 5, 1, c.prevNoise, 1, 1, MHYPE_REASON_LONGEST_RUN,
                                    c.prevNoise + 100),
                  0);
        mh.nHypothesis = mh.n;
        VREX_TOUCH_IDMAP& m = mh.idMaps[mh.hypothesis[0]];
        for (int& s : m.idMap) s = -1;
        *m.touch[0] = VREX_TOUCH_ELEM{};
        m.touch[0]->id = 0;
        m.touch[0]->state = TOUCH_STATE_A;
        m.idMap[0] = 0;
        m.nIDs = m.nA = 1;
        m.nB = m.nC = m.nD = 0;
        int sel = -7;
        ASSERT_EQ(vrex_multhype_select(&mh, &sel, img.max(), nullptr, &ml, false, false,
                                       &cfg->neural, &cfg->neural_lgt),
                  0);
        ASSERT_EQ(sel, 0);
        ASSERT_EQ(vrex_multhype_noiseLev(), c.prevNoise);

        ASSERT_EQ(Run(img), 0);
        const std::string what = std::to_string(c.prevNoise);
        const vrex_mhype_mlccinfo_type* floor = nullptr;
        const vrex_mhype_mlccinfo_type* closest = nullptr;
        for (int h = 0; h < mh.n; ++h) {
            if (mh.mlcc[h].level == 0) floor = &mh.mlcc[h];
            if (mh.mlcc[h].reasons & MHYPE_REASON_CLOSEST_NOISE_LEVEL) closest = &mh.mlcc[h];
        }
        ASSERT_NE(floor, nullptr) << what;
        if (c.level < 0) {
            EXPECT_EQ(closest, nullptr) << what;
        } else {
            ASSERT_NE(closest, nullptr) << what;
            const int run = c.run != 0 ? c.run : MLEV_NUM_LEVELS - c.level;
            ExpectHyp(*closest, {c.level, c.reasons, 1, run, run, ot.tvec[c.level]});
            // Its peak is the top of its run; at the floor the floor's stays.
            if (c.level > 0) {
                EXPECT_EQ(closest->peakVal, ot.tvec[c.level + run - 1]) << what;
            }
        }
        EXPECT_EQ(mh.n, c.hyps) << what;
        // Later frames start without a previous winner.
        ASSERT_EQ(vrex_mhype_reset(&mh, &cfg->multi_hyp_select), 0);
        TearDown();
    }
}

}  // namespace
