// The stroke detector driven the way the classifier front end drives it: a
// point list with stroke markers, the criteria records, the included flags
// and the trained-model buffer in the scratch record.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_fixture.h"
#include "stroke_models.h"

namespace {

using stroke_test::ScratchTest;
using Points = std::vector<std::pair<int16_t, int16_t>>;

// An L drawn on the panel, a shape no built-in model stands for: down, then
// right, n points.
Points Ell(int n, int x0 = 100, int y0 = 100, int size = 300) {
    Points p;
    for (int i = 0; i < n; ++i) {
        const float t = 1.7f * static_cast<float>(i) / static_cast<float>(n - 1);
        const float x =
            static_cast<float>(x0) + (t > 1.0f ? t - 1.0f : 0.0f) * static_cast<float>(size);
        const float y = static_cast<float>(y0) + (t < 1.0f ? t : 1.0f) * static_cast<float>(size);
        p.emplace_back(static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
    return p;
}

// The front end's 400-value buffer: every stroke closed by (-2, -2), the
// list by (-1, -1); the rest of the buffer is unused.
struct List {
    std::vector<int16_t> v = std::vector<int16_t>(STROKE_DETECTOR_MAX_VALUES + 100, 0);
    int size = 0;
    explicit List(const std::vector<Points>& strokes) {
        for (const Points& s : strokes) {
            for (auto [x, y] : s) Put(x), Put(y);
            Put(-2), Put(-2);
        }
        Put(-1), Put(-1);
    }
    void Put(int16_t x) { v[static_cast<size_t>(size++)] = x; }
};

// A user model that scores every sequence alike: a left-to-right chain with
// one emission probability for every character, no median minimum, and a
// path criterion any trajectory meets.
void DefineSlot(TrainedModelType& buf, int slot, int strokes, float emission) {
    buf.vDefinedSymbols[slot] = 1;
    HMMParamSetFLOAT& h = buf.vTrainedHMMModel[slot];
    memset(&h, 0, sizeof(h));
    h.vPrior[0] = 1.0f;
    for (int j = 0; j < 3; ++j) h.mTransMat[j][j] = h.mTransMat[j][j + 1] = 0.5f;
    h.mTransMat[3][3] = 1.0f;
    for (auto& row : h.mSObsMat)
        for (float& e : row) e = emission;
    CustGestVarContainer& c = buf.vTrainedRnqModel[slot];
    memset(&c, 0, sizeof(c));
    c.GestID = slot;
    c.nNumStrokes = strokes;
    c.fTotalTrajLength = 100.0f;  // with 100 %, any scaled length up to 200
}

class StrokeDetector : public ScratchTest {
  protected:
    void SetUp() override {
        ScratchTest::SetUp();
        buf = std::make_unique<TrainedModelType>();
        memset(buf.get(), 0, sizeof(*buf));
        heap->manager_instance.Init();
        heap->manager_instance.SetModelPtr(buf.get());
        memset(&fix, 0, sizeof(fix));
        memset(&custom, 0, sizeof(custom));
        for (int i = 0; i < STROKE_BUILTIN_MODELS; ++i) {
            fix.vDistMax[i] = g_distMax[i];
            fix.vPathThresh[i] = g_vPathThresh[i];
            fix.vFlexibilityVar[i] = g_vFlexibilityVar[i];
        }
        fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH = 30;
        fix.sCGSettings.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 100;
        fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW = 5;
        fix.sGestureParams.PARAM_BESTMATCH_WINDOW_SIZE = 5;
        // User symbols alone: a built-in model's likelihood would be the bar.
        fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN = 0;
        for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
            custom.vCustomSingle_DistMax[s] = custom.vCustomMulti_DistMax[s] = 0.03f;
            custom.vCustomSingle_PathThresh[s] = custom.vCustomMulti_PathThresh[s] = 12;
            custom.vCustomSingle_FlexibilityVar[s] = custom.vCustomMulti_FlexibilityVar[s] = 0;
        }
        memset(included, 1, sizeof(included));
    }
    void TearDown() override {
        heap->manager_instance.SetModelPtr(nullptr);
        ScratchTest::TearDown();
    }
    int Detect(List list) { return Detect(list.v, list.size); }
    int Detect(std::vector<int16_t>& v, int size) {
        return RnqEvaluateSingleInput(v.data(), size, fix, custom, included[0]);
    }

    std::unique_ptr<TrainedModelType> buf;
    FixSetPublicCriteriaParams fix;
    CustomSetPublicCriteriaParams custom;
    uint8_t included[STROKE_INCLUDED_FLAGS];
};

TEST_F(StrokeDetector, UserSymbolNeedsTheBufferAndItsStrokeCount) {
    DefineSlot(*buf, 2, 1, 1.0f / 64.0f);
    EXPECT_EQ(Detect(List({Ell(40)})), 17);
    // A one-stroke symbol is never reported for a drawing of two strokes.
    EXPECT_EQ(Detect(List({Ell(20), Ell(20, 500, 100)})), -1);
    // Too few values to score.
    EXPECT_EQ(Detect(List({Ell(4)})), -1);

    // No model buffer: no user symbols, and the detection still completes.
    heap->manager_instance.SetModelPtr(nullptr);
    EXPECT_EQ(Detect(List({Ell(40)})), -1);
    EXPECT_EQ(Detect(List({Ell(20), Ell(20, 500, 100)})), -1);
}

TEST_F(StrokeDetector, MultiStrokeUserSymbolNeedsItsStrokeStructure) {
    const List two({Ell(20), Ell(20, 500, 100)});
    DefineSlot(*buf, 0, 2, 1.0f / 64.0f);
    EXPECT_EQ(Detect(two), -1);  // the trained angles and directions are all 0
    // Train the slot on the drawing's own stroke structure.
    const StrokesMultiTouchTrajectory& view = heap->RnqEvaluateSingleInput_TrajectorySample;
    ASSERT_EQ(view.nNumStrokes, 2);
    CustGestVarContainer& c = buf->vTrainedRnqModel[0];
    for (int i = 0; i < 2; ++i) {
        c.aTrainedStrokeAngles[i] = static_cast<float>(view.aStrokeAngle[i]);
        c.aTrainedStrokeSeq[i] = view.aStrokeSeq[i];
    }
    fix.sCGSettings.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE = 10;
    EXPECT_EQ(Detect(two), 15);
    // Every stroke turned by 90 degrees, and no stroke may miss its angle.
    for (int i = 0; i < 2; ++i) c.aTrainedStrokeAngles[i] += 90.0f;
    EXPECT_EQ(Detect(two), -1);
    fix.sCGSettings.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH = 100;
    EXPECT_EQ(Detect(two), 15);
}

TEST_F(StrokeDetector, UserSlotsMustBeStrictlyBetter) {
    struct Case {
        float emission[AUE_STROKE_USER_SLOTS];  // 0: slot undefined
        int expected;
    };
    const float u = 1.0f / 64.0f, lo = 1.0f / 128.0f;
    const Case cases[] = {
        {{0, u, 0, u, 0}, 16},   // equal likelihoods: the lower slot
        {{lo, u, 0, 0, 0}, 16},  // the later slot scores better
        {{u, lo, 0, 0, 0}, 15},
        {{0, 0, 0, 0, u}, 19},
    };
    for (const Case& c : cases) {
        memset(buf.get(), 0, sizeof(*buf));
        for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s)
            if (c.emission[s] > 0.0f) DefineSlot(*buf, s, 1, c.emission[s]);
        EXPECT_EQ(Detect(List({Ell(40)})), c.expected) << c.expected;
    }
}

TEST_F(StrokeDetector, UserSymbolsNeedTheirCriteria) {
    DefineSlot(*buf, 0, 1, 1.0f / 64.0f);
    // Every state must reach a median minimum no emission reaches.
    for (float& m : buf->vTrainedHMMModel[0].vectMinMedians) m = 0.5f;
    EXPECT_EQ(Detect(List({Ell(40)})), -1);
    custom.vCustomSingle_FlexibilityVar[0] = 4;  // all four may fall short
    EXPECT_EQ(Detect(List({Ell(40)})), 15);
    // No path centroid may stay unvisited, and all of them lie far away.
    for (auto& c : buf->vTrainedHMMModel[0].vfPathCentroids) c[0] = c[1] = 50.0f;
    custom.vCustomSingle_PathThresh[0] = 0;
    EXPECT_EQ(Detect(List({Ell(40)})), -1);
    // The stroke length must lie within the percentage of the trained one.
    custom.vCustomSingle_PathThresh[0] = 12;
    buf->vTrainedRnqModel[0].fTotalTrajLength = 1000.0f;
    fix.sCGSettings.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 10;
    EXPECT_EQ(Detect(List({Ell(40)})), -1);
}

TEST_F(StrokeDetector, ConfigurationSwitchesLeaveUserSymbols) {
    DefineSlot(*buf, 1, 1, 1.0f / 64.0f);
    struct Case {
        int fixsetIn;
        bool flags;
        int window;
        int bestMatch;
    };
    // Out-of-range windows from the configuration must not reach past the
    // five candidate entries.
    for (Case c : {Case{0, true, 5, 5}, Case{1, false, 5, 5}, Case{0, false, 0, 1},
                   Case{0, true, 1000, 1000}, Case{1, false, -7, -3}, Case{0, true, 5, 0}}) {
        fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN = c.fixsetIn;
        fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW = c.window;
        fix.sGestureParams.PARAM_BESTMATCH_WINDOW_SIZE = c.bestMatch;
        memset(included, c.flags ? 1 : 0, sizeof(included));
        EXPECT_EQ(Detect(List({Ell(40)})), 16)
            << c.fixsetIn << " " << c.window << " " << c.bestMatch;
    }
}

TEST_F(StrokeDetector, LongListIsCutAndClosed) {
    DefineSlot(*buf, 0, 1, 1.0f / 64.0f);
    for (int points : {198, 230}) {
        List list({Ell(points)});
        ASSERT_GT(list.size, STROKE_DETECTOR_CUT_SIZE);
        std::vector<int16_t> expected(list.v.begin(), list.v.begin() + 396);
        EXPECT_EQ(Detect(list.v, list.size), 15) << points;
        EXPECT_EQ(std::vector<int16_t>(list.v.begin(), list.v.begin() + 396), expected);
        EXPECT_EQ(list.v[396], -2);
        EXPECT_EQ(list.v[397], -2);
        EXPECT_EQ(list.v[398], -1);
        EXPECT_EQ(list.v[399], -1);
        EXPECT_EQ(heap->RnqEvaluateSingleInput_TrajectorySample.nNumStrokes, 1);
    }
}

TEST_F(StrokeDetector, ABetterSlotThatFailsItsStructureLeavesTheNextOne) {
    const float u = 1.0f / 64.0f, lo = 1.0f / 128.0f;
    struct Case {
        int strokes0;    // strokes slot 0 was trained with
        float trained0;  // its scaled length
        int percent;     // single-stroke length percentage
        int expected;
    };
    // Slot 0 scores better than slot 1, but its stroke count or length
    // does not fit the drawing: slot 1 is reported, not nothing.
    for (Case c : {Case{1, 100.0f, 100, 15}, Case{2, 100.0f, 100, 16}, Case{1, 1000.0f, 10, 16}}) {
        memset(buf.get(), 0, sizeof(*buf));
        DefineSlot(*buf, 0, c.strokes0, u);
        DefineSlot(*buf, 1, 1, lo);
        buf->vTrainedRnqModel[0].fTotalTrajLength = c.trained0;
        buf->vTrainedRnqModel[1].fTotalTrajLength = 2.0f;
        fix.sCGSettings.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION =
            c.percent;
        EXPECT_EQ(Detect(List({Ell(40)})), c.expected) << c.strokes0 << " " << c.trained0;
    }
}

TEST_F(StrokeDetector, PathCentroidsVisitedAgainstTheThreshold) {
    DefineSlot(*buf, 0, 1, 1.0f / 64.0f);
    // The scaled L starts at (0, 0), turns near (0, 1) and ends at (1, 1):
    // three centroids on its way, nine far off.
    auto& centroids = buf->vTrainedHMMModel[0].vfPathCentroids;
    for (auto& c : centroids) c[0] = c[1] = 50.0f;
    const float on[3][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (int k = 0; k < 3; ++k) centroids[4 * k][0] = on[k][0], centroids[4 * k][1] = on[k][1];
    for (auto [thresh, expected] :
         {std::pair{12, 15}, std::pair{9, 15}, std::pair{8, -1}, std::pair{0, -1}}) {
        custom.vCustomSingle_PathThresh[0] = thresh;
        EXPECT_EQ(Detect(List({Ell(40)})), expected) << thresh;
    }
    // A drawing of two strokes is held to the multi-stroke criteria.
    DefineSlot(*buf, 0, 2, 1.0f / 64.0f);
    for (auto& c : centroids) c[0] = c[1] = 50.0f;
    custom.vCustomSingle_PathThresh[0] = 12;
    custom.vCustomMulti_PathThresh[0] = 0;
    fix.sCGSettings.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH = 100;
    fix.sCGSettings.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH = 100;
    const List two({Ell(20), Ell(20, 500, 100)});
    EXPECT_EQ(Detect(two), -1);
    custom.vCustomMulti_PathThresh[0] = 12;
    EXPECT_EQ(Detect(two), 15);
}

TEST_F(StrokeDetector, AListWithoutMarkersHasNoStrokesAndNoStructureCheck) {
    // Points only: the view counts no stroke, so a slot trained without
    // strokes matches and its length is not checked.
    DefineSlot(*buf, 0, 0, 1.0f / 64.0f);
    buf->vTrainedRnqModel[0].fTotalTrajLength = 1000.0f;
    fix.sCGSettings.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 10;
    std::vector<int16_t> v(STROKE_DETECTOR_MAX_VALUES, 0);
    const Points p = Ell(40);
    for (size_t i = 0; i < p.size(); ++i) {
        v[2 * i] = p[i].first;
        v[2 * i + 1] = p[i].second;
    }
    EXPECT_EQ(Detect(v, 80), 15);
    EXPECT_EQ(heap->RnqEvaluateSingleInput_TrajectorySample.nNumStrokes, 0);
}

TEST_F(StrokeDetector, EveryDetectionLeavesTheTrajectoryCleared) {
    DefineSlot(*buf, 0, 1, 1.0f / 64.0f);
    const GestureDetectorTrajectory& det = heap->RnqWrapper_GestDetector;
    auto cleared = [&det] {
        for (float f : det.m_vectCurrentTraj)
            if (f != 0.0f) return false;
        return det.m_nInputIndex == 0 && det.m_Out_seq[0] == 0;
    };
    // Too few values never reach the models, with the shape rule run or not.
    for (int window : {5, 0}) {
        fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW = window;
        EXPECT_EQ(Detect(List({Ell(4)})), -1) << window;
        EXPECT_TRUE(cleared()) << window;
        // Ten values are enough.
        EXPECT_EQ(Detect(List({Ell(5)})), 15) << window;
        EXPECT_EQ(Detect(List({Ell(40)})), 15) << window;
        EXPECT_TRUE(cleared()) << window;
    }
}

TEST(StrokeDetectorNoScratch, NoRecordGivesNoSymbol) {
    rnqmem_free();
    List list({Ell(40)});
    FixSetPublicCriteriaParams fix{};
    CustomSetPublicCriteriaParams custom{};
    uint8_t included[STROKE_INCLUDED_FLAGS] = {};
    EXPECT_EQ(RnqEvaluateSingleInput(list.v.data(), list.size, fix, custom, included[0]), -1);
}

}  // namespace
