// Every drawing of the recorded feed through the detector, folded into one
// sum over the bits of what detection gives back: engine index, winner and
// its log-likelihood, the scaled trajectory and the observation strings.
// The sums were taken from the straightforward implementation with the
// checked-in tables and reference criteria; work on the detector's speed must
// leave every bit as it was. New tables or criteria change the sums: take
// them again from the code before any speed change.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_fixture.h"
#include "stroke_model_gen.h"
#include "stroke_models.h"
#include "stroke_scoring.h"

namespace {

using stroke_test::ScratchTest;

struct Fold {
    uint64_t sum = 1469598103934665603ull;
    void Add(uint32_t v) { sum = (sum ^ v) * 1099511628211ull; }
    void Add(float f) {
        uint32_t bits;
        memcpy(&bits, &f, sizeof(bits));
        Add(bits);
    }
    void Add(int v) { Add(static_cast<uint32_t>(v)); }
};

// Five user slots unlike any built-in model and unlike each other: one
// model's observations under another's prior and transitions, the last
// slot a two-stroke symbol.
void DefineUserSlots(TrainedModelType& buf) {
    memset(&buf, 0, sizeof(buf));
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        const int obs = (2 * s + 1) % STROKE_BUILTIN_MODELS;
        const int chain = (s + 7) % STROKE_BUILTIN_MODELS;
        buf.vDefinedSymbols[s] = 1;
        HMMParamSetFLOAT& h = buf.vTrainedHMMModel[s];
        memcpy(h.vPrior, g_PriorVectors[chain], sizeof(h.vPrior));
        memcpy(h.mTransMat, g_TransmatMatrix[chain], sizeof(h.mTransMat));
        memcpy(h.mSObsMat, g_ObsmatMatrix[obs], sizeof(h.mSObsMat));
        for (int j = 0; j < AUE_STROKE_HMM_STATES; ++j)
            h.vectMinMedians[j] = g_MediansMatrix[obs][j] * 0.5f;
        memcpy(h.vfPathCentroids, g_PathMatrix[obs], sizeof(h.vfPathCentroids));
        CustGestVarContainer& a = buf.vTrainedRnqModel[s];
        a.GestID = s;
        a.nNumStrokes = s == 4 ? 2 : 1;
        a.fTotalTrajLength = 2.0f + static_cast<float>(s);
        a.aTrainedStrokeAngles[0] = 45.0f;
        a.aTrainedStrokeAngles[1] = 90.0f;
        a.aTrainedStrokeSeq[0] = {HIGHER, HIGHER};
        a.aTrainedStrokeSeq[1] = {NONE, HIGHER};
    }
}

void Criteria(stroke_gen::Reference& ref) {
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        ref.custom.vCustomSingle_DistMax[s] = 0.05f + 0.02f * static_cast<float>(s);
        ref.custom.vCustomSingle_PathThresh[s] = 3 + s;
        ref.custom.vCustomSingle_FlexibilityVar[s] = 1 + s % 3;
        ref.custom.vCustomMulti_DistMax[s] = 0.1f;
        ref.custom.vCustomMulti_PathThresh[s] = 6;
        ref.custom.vCustomMulti_FlexibilityVar[s] = 2;
    }
    RnqSettings& cg = ref.fix.sCGSettings;
    cg.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE = 60;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH = 50;
    cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH = 50;
    cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 60;
}

// The point list of a drawing, split into two strokes at its middle when
// asked, closed as the front end closes it.
int List(const stroke_gen::Stroke& s, bool split, int16_t (&list)[STROKE_DETECTOR_MAX_VALUES]) {
    int n = 0;
    const size_t half = s.size() / 2;
    for (size_t i = 0; i < s.size(); ++i) {
        if (n + 8 > STROKE_DETECTOR_MAX_VALUES) break;
        if (split && i == half) {
            list[n++] = STROKE_END_MARKER;
            list[n++] = STROKE_END_MARKER;
        }
        list[n++] = s[i].first;
        list[n++] = s[i].second;
    }
    list[n++] = STROKE_END_MARKER;
    list[n++] = STROKE_END_MARKER;
    list[n++] = STROKE_LIST_END_MARKER;
    list[n++] = STROKE_LIST_END_MARKER;
    return n;
}

// The detector's own pass over a list as the driver prepares it, for the
// winner's likelihood and the views the driver does not hand back.
void FoldPass(sRnqmemHeap* heap, int16_t* list, int size, stroke_gen::Reference& ref, Fold& f) {
    MCCCriteriaSet& mcc = heap->RnqEvaluateSingleInput_CurrentMCCCriteriaSet;
    ARCCriteriaSet& arc = heap->RnqEvaluateSingleInput_CurrentARCCriteriaSet;
    memset(&mcc, 0, sizeof(mcc));
    memset(&arc, 0, sizeof(arc));
    SetFixSetPublicCriteriaParams(ref.fix, mcc);
    SetCustomSetPublicCriteriaParams(ref.custom, mcc);
    const RnqSettings& cg = ref.fix.sCGSettings;
    arc.nFixSetPercentAcceptTotalTrajLength = cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH;
    arc.nSingleStrokePercentAcceptTotalTrajLength =
        cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION;
    StrokesMultiTouchTrajectory& sample = heap->RnqEvaluateSingleInput_TrajectorySample;
    ConvertToMultiStrokeInterface(list, size, sample);
    int16_t* single = heap->RnqEvaluateSingleInput_vectSingleInput;
    int n = 0;
    for (int i = 0; i < size; ++i)
        if (list[i] != STROKE_END_MARKER && list[i] != STROKE_LIST_END_MARKER)
            single[n++] = list[i];
    GestureDetectorTrajectory& det = heap->RnqWrapper_GestDetector;
    int error = 0;
    det.init(error, n, ref.included);
    det.SetSensParams(mcc.vFixSet_PathThresh, mcc.vFixSet_DistMax, mcc.vFixSet_FlexibilityVar);
    det.m_pCurrentSMTrajectory = &sample;
    det.m_pCurrentARCCriteriaSet = &arc;
    det.m_pCurrentMCCCriteriaSet = &mcc;
    int copied = 0;
    for (; copied + 1 < n && copied < STROKE_DETECTOR_MAX_VALUES - 2; copied += 2) {
        det.m_vectCurrentTraj[copied] = single[copied];
        det.m_vectCurrentTraj[copied + 1] = single[copied + 1];
    }
    det.m_nInputIndex = copied;
    int best[STROKE_BESTMATCH_MAX];
    float lik[STROKE_BESTMATCH_MAX];
    f.Add(det.DetectGesture(ref.fix.sGestureParams, single, best, lik));
    f.Add(best[0]);
    f.Add(lik[0]);
    for (int i = 0; i < copied; ++i) f.Add(det.m_vectCurrentTraj[i]);
    for (int i = 0; i < copied / 2; ++i) {
        f.Add(static_cast<int>(det.DetectGesture_vExtractedSeq[i]));
        f.Add(static_cast<int>(det.XSeq[i]));
    }
    det.ResetDetected();
}

class DetectionGolden : public ScratchTest {
  protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(stroke_gen::LoadDrawn(STROKE_FEED_DATA, data)) << STROKE_FEED_DATA;
        ASSERT_EQ(data.size(), 7222u);
        DefineUserSlots(buf);
        heap->manager_instance.SetModelPtr(&buf);
        Criteria(ref);
    }
    void TearDown() override {
        heap->manager_instance.SetModelPtr(nullptr);
        ScratchTest::TearDown();
    }
    std::vector<stroke_gen::Drawn> data;
    TrainedModelType buf;
    stroke_gen::Reference ref;
};

// Engine indexes through the driver, with the built-in models scored and
// without, single drawings and drawings split into two strokes.
TEST_F(DetectionGolden, EngineIndexesOfEveryDrawingStayAsRecorded) {
    Fold f;
    int found[21] = {};
    for (size_t k = 0; k < data.size(); ++k) {
        const stroke_gen::Stroke& s = data[k].points;
        for (int variant = 0; variant < 3; ++variant) {
            ref.fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN = variant == 1 ? 0 : 1;
            int16_t list[STROKE_DETECTOR_MAX_VALUES];
            const int n = List(s, variant == 2, list);
            const int r = RnqEvaluateSingleInput(list, n, ref.fix, ref.custom, ref.included[0]);
            f.Add(r);
            ++found[std::clamp(r + 1, 0, 20)];
        }
    }
    // Built-in symbols, user symbols and rejections all take part.
    EXPECT_GT(found[0], 1000);
    EXPECT_GT(found[1 + 1] + found[8 + 1], 1000);
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        EXPECT_GT(found[STROKE_ENGINE_INDEX_USER_FIRST + s + 1], 0) << "slot " << s;
    }
    EXPECT_EQ(f.sum, 0xac96e588e226834bull);
}

// The winner and its likelihood, the scaled points and the observation
// string of every drawing.
TEST_F(DetectionGolden, WinnerLikelihoodAndViewsOfEveryDrawingStayAsRecorded) {
    Fold f;
    for (size_t k = 0; k < data.size(); ++k) {
        for (int variant = 0; variant < 2; ++variant) {
            ref.fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN = variant == 1 ? 0 : 1;
            int16_t list[STROKE_DETECTOR_MAX_VALUES];
            const int n = List(data[k].points, false, list);
            FoldPass(heap, list, n, ref, f);
        }
    }
    EXPECT_EQ(f.sum, 0x6dd5d30504f22493ull);
}

// The scoring's own results over every drawing: each model's likelihood and
// medians, a user model's too, and the path centroids visited at three radii.
TEST_F(DetectionGolden, ScoresOfEveryModelStayAsRecorded) {
    GestureDetectorTrajectory& det = heap->RnqWrapper_GestDetector;
    int error = 0;
    det.init(error, 0, ref.included);
    Fold f;
    for (const stroke_gen::Drawn& d : data) {
        const int P = std::min(static_cast<int>(d.points.size()), 199);
        for (int i = 0; i < P; ++i) {
            det.m_vectCurrentTraj[2 * i] = d.points[static_cast<size_t>(i)].first;
            det.m_vectCurrentTraj[2 * i + 1] = d.points[static_cast<size_t>(i)].second;
        }
        float avg = 0.0f;
        int nOut = 0;
        ReloscaleFullScaling(det.m_vectCurrentTraj, P, &avg);
        f.Add(avg);
        MapTrajectoryOverCodeVectors(det.m_vectCurrentTraj, P, &g_CodeVectors[0][0],
                                     AUE_STROKE_ALPHABET_SIZE, det.HMMAlphabet,
                                     det.DetectGesture_vExtractedSeq, det.XSeq);
        RemoveConsecRepeats(det.XSeq, P, det.m_Out_seq, nOut);
        f.Add(nOut);
        for (int m = -AUE_STROKE_USER_SLOTS; m < STROKE_BUILTIN_MODELS; ++m) {
            float med[AUE_STROKE_HMM_STATES] = {};
            HMMParamSetFLOAT* user = m < 0 ? &buf.vTrainedHMMModel[-m - 1] : nullptr;
            f.Add(ViterbiMedianFLOAT(det.m_Out_seq, nOut, m < 0 ? -1 : m, det.HMMAlphabet,
                                     &det.ViterbiWorkingMemory, med, user));
            for (float v : med) f.Add(v);
            const float* centroids = m < 0 ? &user->vfPathCentroids[0][0] : &g_PathMatrix[m][0][0];
            for (float r : {0.0f, 0.01f, 0.03f, 0.2f})
                f.Add(CheckPath(det.m_vectCurrentTraj, P, centroids, AUE_STROKE_PATH_CENTROIDS, r));
        }
    }
    EXPECT_EQ(f.sum, 0xbdeacede4ebb21c3ull);
}

}  // namespace

namespace {

// Without the scratch record the length check has no view to measure in:
// it refuses, so a built-in winner is reported as no symbol (with its
// likelihood still the bar), as it is found with the record in place.
TEST_F(ScratchTest, WithoutTheScratchRecordTheLengthCheckRefuses) {
    static GestureDetectorTrajectory det;
    stroke_gen::Reference ref;
    const stroke_gen::Stroke s = stroke_gen::Template(6, 60, 400, 100, 100);
    StrokesMultiTouchTrajectory sample;
    memset(&sample, 0, sizeof(sample));
    sample.nNumStrokes = 1;
    ARCCriteriaSet arc;
    memset(&arc, 0, sizeof(arc));
    arc.nFixSetPercentAcceptTotalTrajLength = 100;  // any length up to twice the reference
    int16_t coords[STROKE_DETECTOR_MAX_VALUES];
    int found[2];
    float lik[2];
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) rnqmem_free();
        int error = 0;
        det.init(error, 0, ref.included);
        det.m_pCurrentSMTrajectory = &sample;
        det.m_pCurrentARCCriteriaSet = &arc;
        det.m_pCurrentMCCCriteriaSet = nullptr;
        int n = 0;
        for (auto [x, y] : s) {
            coords[n] = x;
            coords[n + 1] = y;
            det.m_vectCurrentTraj[n] = x;
            det.m_vectCurrentTraj[n + 1] = y;
            n += 2;
        }
        det.m_nInputIndex = n;
        int best[STROKE_BESTMATCH_MAX];
        float l[STROKE_BESTMATCH_MAX];
        found[pass] = det.DetectGesture(ref.fix.sGestureParams, coords, best, l);
        lik[pass] = l[0];
    }
    rnqmem_alloc();
    heap = rnqmem_get();
    EXPECT_EQ(found[0], 6);
    EXPECT_EQ(found[1], -1);
    EXPECT_EQ(lik[1], lik[0]);
}

}  // namespace
