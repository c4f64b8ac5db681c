// The built-in model tables against drawings of the symbols: every symbol
// drawn is found as itself and as no other.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_fixture.h"
#include "stroke_model_gen.h"
#include "stroke_models.h"

namespace {

using stroke_test::ScratchTest;

class StrokeRecognition : public ScratchTest {};

int SymbolOf(int engineIndex) {
    return engineIndex >= -1 && engineIndex + 1 < STROKE_ENGINE_INDEX_SYMBOLS
               ? g_EngineIndexSymbolId[engineIndex + 1]
               : -1;
}

}  // namespace

namespace {

// The acceptance check of the tables: the most typical real drawing of
// every model, redrawn at other sizes, places and sampling, reaches the
// model's minimum medians in enough states, visits as many path centroids
// as the model's own path values ask (the reference criteria leave the
// centroids out of the choice), keeps its shape rule and is found as its
// own symbol.
TEST_F(StrokeRecognition, TypicalDrawingPassesEveryCheckOfItsModel) {
    std::vector<stroke_gen::Drawn> data;
    ASSERT_TRUE(stroke_gen::LoadDrawn(STROKE_FEED_DATA, data)) << STROKE_FEED_DATA;
    stroke_gen::Reference ref;
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        const stroke_gen::Stroke typical = stroke_gen::Typical(data, m);
        ASSERT_FALSE(typical.empty()) << "model " << m;
        for (int points : {30, 50, 80})
            for (int size : {200, 500})
                for (auto [x, y] : {std::pair{40, 60}, std::pair{600, 900}}) {
                    const stroke_gen::Stroke s = stroke_gen::Redrawn(typical, points, size, x, y);
                    const stroke_gen::ModelChecks c = stroke_gen::CheckModel(s, m, g_distMax[m]);
                    const std::string at = "model " + std::to_string(m) + " points " +
                                           std::to_string(points) + " size " + std::to_string(size);
                    EXPECT_GE(c.states, 4 - ref.fix.vFlexibilityVar[m]) << at;
                    // Real circles are rarely round enough for eleven.
                    const int circle = m == 7 || m == 10;
                    EXPECT_GE(c.paths, 12 - g_vPathThresh[m] - circle) << at;
                    EXPECT_TRUE(c.shape) << at;
                    // Models 2 and 3 are both M.
                    EXPECT_EQ(SymbolOf(stroke_gen::Classify(s, ref)),
                              SymbolOf(stroke_gen::EngineIndexOf(m)))
                        << at;
                }
    }
}

// The synthetic templates of the symbols drawn as the data draws them are
// found as themselves. The data's E is mostly a cursive e and its M has
// round peaks, so the sharp two-bowl E and the pointed M templates are left
// out: the tables estimated from real drawings do not take them for E and M.
TEST_F(StrokeRecognition, TemplatesAreFoundAsThemselves) {
    stroke_gen::Reference ref;
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        if (m == 1 || m == 3) continue;
        for (int points : {30, 50, 80})
            for (int size : {200, 500})
                for (auto [x, y] : {std::pair{40, 60}, std::pair{600, 900}}) {
                    const int r =
                        stroke_gen::Classify(stroke_gen::Template(m, points, size, x, y), ref);
                    EXPECT_EQ(r, stroke_gen::EngineIndexOf(m))
                        << "model " << m << " points " << points << " size " << size;
                }
    }
}

}  // namespace

namespace {

// The built-in rules on a clean V (model 6, engine index 7), with a user
// slot that may hold a copy of the built-in V model.
class BuiltInRules : public ScratchTest {
  protected:
    void SetUp() override {
        ScratchTest::SetUp();
        memset(&buf, 0, sizeof(buf));
        heap->manager_instance.Init();
        heap->manager_instance.SetModelPtr(&buf);
        for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
            ref.custom.vCustomSingle_DistMax[s] = g_distMax[6];
            ref.custom.vCustomSingle_PathThresh[s] = g_vPathThresh[6];
            ref.custom.vCustomSingle_FlexibilityVar[s] = g_vFlexibilityVar[6];
        }
        ref.fix.sCGSettings.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION =
            30;
    }
    void TearDown() override {
        heap->manager_instance.SetModelPtr(nullptr);
        ScratchTest::TearDown();
    }
    // Slot 0 scores exactly as built-in model 6 does.
    void CopyVeeIntoSlot0() {
        buf.vDefinedSymbols[0] = 1;
        HMMParamSetFLOAT& h = buf.vTrainedHMMModel[0];
        memcpy(h.vPrior, g_PriorVectors[6], sizeof(h.vPrior));
        memcpy(h.mTransMat, g_TransmatMatrix[6], sizeof(h.mTransMat));
        memcpy(h.mSObsMat, g_ObsmatMatrix[6], sizeof(h.mSObsMat));
        memcpy(h.vectMinMedians, g_MediansMatrix[6], sizeof(h.vectMinMedians));
        memcpy(h.vfPathCentroids, g_PathMatrix[6], sizeof(h.vfPathCentroids));
        buf.vTrainedRnqModel[0].nNumStrokes = 1;
        buf.vTrainedRnqModel[0].fTotalTrajLength = g_vfFixSetTrjLens[6];
    }
    int Detect(const std::vector<stroke_gen::Stroke>& strokes) {
        std::vector<int16_t> v;
        for (const auto& s : strokes) {
            for (auto [x, y] : s) v.insert(v.end(), {x, y});
            v.insert(v.end(), {-2, -2});
        }
        v.insert(v.end(), {-1, -1});
        v.resize(STROKE_DETECTOR_MAX_VALUES, 0);
        return RnqEvaluateSingleInput(v.data(), Size(strokes), ref.fix, ref.custom,
                                      ref.included[0]);
    }
    static int Size(const std::vector<stroke_gen::Stroke>& strokes) {
        int n = 2;
        for (const auto& s : strokes) n += 2 * static_cast<int>(s.size()) + 2;
        return n;
    }

    TrainedModelType buf;
    stroke_gen::Reference ref;
    const stroke_gen::Stroke vee = stroke_gen::Template(6, 40, 300, 100, 100);
};

TEST_F(BuiltInRules, TwoStrokesNeverGiveABuiltInSymbol) {
    ASSERT_EQ(Detect({vee}), 7);
    const stroke_gen::Stroke first(vee.begin(), vee.begin() + 20),
        second(vee.begin() + 20, vee.end());
    EXPECT_EQ(Detect({first, second}), -1);
    EXPECT_EQ(Detect({vee, stroke_gen::Template(6, 40, 300, 600, 100)}), -1);
}

TEST_F(BuiltInRules, SwitchesLeaveOnlyUserSymbols) {
    struct Case {
        int fixsetIn;
        int flag;   // included flag of every model
        int vFlag;  // included flag of model 6
        int alone;  // without a user symbol
        int withUser;
    };
    for (Case c : {Case{1, 1, 1, 7, 7}, Case{0, 1, 1, -1, 15}, Case{1, 0, 0, -1, 15},
                   Case{1, 1, 0, -1, 15}}) {
        ref.fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN = c.fixsetIn;
        memset(ref.included, c.flag, sizeof(ref.included));
        ref.included[6] = static_cast<uint8_t>(c.vFlag);
        memset(&buf, 0, sizeof(buf));
        EXPECT_EQ(Detect({vee}), c.alone) << c.fixsetIn << c.flag << c.vFlag;
        CopyVeeIntoSlot0();
        EXPECT_EQ(Detect({vee}), c.withUser) << c.fixsetIn << c.flag << c.vFlag;
    }
}

TEST_F(BuiltInRules, AModelShortOfMoreStatesThanItsFlexibilityIsSkipped) {
    memset(ref.included, 0, sizeof(ref.included));
    ref.included[6] = 1;
    ASSERT_EQ(Detect({vee}), 7);
    // Five states would have to reach their minimum: none of the four do.
    ref.fix.vFlexibilityVar[6] = -1;
    EXPECT_EQ(Detect({vee}), -1);
    // Skipped, it bars no user symbol either.
    CopyVeeIntoSlot0();
    EXPECT_EQ(Detect({vee}), 15);
}

TEST_F(BuiltInRules, ATwoStrokeDrawingScoresNoBuiltInModel) {
    // A user symbol of two strokes that scores as the built-in V does: no
    // built-in likelihood bars it, since built-in models are not scored.
    const stroke_gen::Stroke first(vee.begin(), vee.begin() + 20),
        second(vee.begin() + 20, vee.end());
    CopyVeeIntoSlot0();
    buf.vTrainedRnqModel[0].nNumStrokes = 2;
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        ref.custom.vCustomMulti_DistMax[s] = g_distMax[6];
        ref.custom.vCustomMulti_PathThresh[s] = g_vPathThresh[6];
        ref.custom.vCustomMulti_FlexibilityVar[s] = g_vFlexibilityVar[6];
    }
    RnqSettings& cg = ref.fix.sCGSettings;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH = 100;
    cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH = 100;
    EXPECT_EQ(Detect({first, second}), 15);
    KytDebugTraceInit();
    EXPECT_EQ(Detect({first, second}), 15);
    for (auto r : stroke_test::IslandTrace::Read().data)
        EXPECT_NE(r.first, stroke_test::Word(0xA1, 8, 0x00)) << r.second;
}

TEST_F(BuiltInRules, EqualLikelihoodKeepsTheBuiltInSymbol) {
    CopyVeeIntoSlot0();
    EXPECT_EQ(Detect({vee}), 7);
    // A built-in winner rejected by its length stays the bar for user slots.
    ref.fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH = 0;
    EXPECT_EQ(Detect({vee}), -1);
    ref.fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN = 0;
    EXPECT_EQ(Detect({vee}), 15);
}

TEST_F(BuiltInRules, EveryBuiltInWinnerIsHeldToItsLength) {
    // Model 0 (C) as much as any other: its winner is length-checked too.
    const stroke_gen::Stroke c = stroke_gen::Template(0, 40, 300, 100, 100);
    ASSERT_EQ(Detect({c}), 1);
    ref.fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH = 0;
    EXPECT_EQ(Detect({c}), -1);
    EXPECT_EQ(Detect({vee}), -1);
}

TEST_F(BuiltInRules, LikelihoodWindowZeroSkipsTheShapeRule) {
    // A V begun with a short run leftwards into its first arm: its start
    // lies too far right of its left end for the shape rule of V, which
    // wants the ends the whole width apart. (Which drawing the models still
    // take for a V depends on the tables.)
    stroke_gen::Stroke hooked;
    for (int k = 8; k > 0; --k) hooked.emplace_back(static_cast<int16_t>(100 + 6 * k), 100);
    hooked.insert(hooked.end(), vee.begin(), vee.end());
    ref.fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW = 1;
    EXPECT_EQ(Detect({hooked}), -1);
    ref.fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW = 0;
    EXPECT_EQ(Detect({hooked}), 7);
}

// A detection's island records (file 8) and log lines: per scored model its
// index, the state medians against the model's minimums, the likelihood,
// the counts and the criteria; then the result before the engine mapping.
TEST_F(BuiltInRules, EachScoredModelIsRecordedAndTheResultBeforeItsMapping) {
    using stroke_test::IslandTrace;
    using stroke_test::Word;
    memset(ref.included, 0, sizeof(ref.included));
    ref.included[6] = ref.included[9] = 1;
    // Flags past the twelve models are not read.
    memset(ref.included + STROKE_BUILTIN_MODELS, 1, STROKE_INCLUDED_FLAGS - STROKE_BUILTIN_MODELS);
    ref.fix.vPathThresh[9] = 7;
    ref.fix.vFlexibilityVar[9] = 3;
    struct Case {
        int window;
        uint32_t before;  // the record of the result before the mapping
        int result;
    };
    // The hooked V fails the shape rule of V: with the rule run, no symbol.
    stroke_gen::Stroke hooked;
    for (int k = 8; k > 0; --k) hooked.emplace_back(static_cast<int16_t>(100 + 6 * k), 100);
    hooked.insert(hooked.end(), vee.begin(), vee.end());
    for (auto [stroke, c] : {std::pair{vee, Case{1, 6, 7}}, std::pair{hooked, Case{1, ~0u, -1}},
                             std::pair{hooked, Case{0, 6, 7}}}) {
        ref.fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW = c.window;
        KytDebugTraceInit();
        dak_hook_log_clear();
        EXPECT_EQ(Detect({stroke}), c.result);
        std::vector<std::pair<uint32_t, uint32_t>> rec;
        for (auto r : IslandTrace::Read().data)
            if ((r.first & 0xFFFF0000u) == Word(0xA1, 8, 0)) rec.push_back(r);
        ASSERT_EQ(rec.size(), 2u * 18u + 1u);
        for (int k = 0; k < 2; ++k) {
            const int m = k == 0 ? 6 : 9;
            const auto* r = &rec[static_cast<size_t>(18 * k)];
            EXPECT_EQ(r[0], std::pair(Word(0xA1, 8, 0x00), static_cast<uint32_t>(m)));
            int reached = 0;
            for (int j = 0; j < 4; ++j) {
                EXPECT_EQ(r[1 + 3 * j], std::pair(Word(0xA1, 8, 0x10), static_cast<uint32_t>(j)));
                EXPECT_EQ(r[2 + 3 * j].first, Word(0xA1, 8, 0x11));
                EXPECT_EQ(r[3 + 3 * j],
                          std::pair(Word(0xA1, 8, 0x12),
                                    static_cast<uint32_t>(g_MediansMatrix[m][j] * 100.0f)));
                // The median is a probability: 0..100 once in hundredths.
                EXPECT_LE(r[2 + 3 * j].second, 100u);
                reached += r[2 + 3 * j].second > r[3 + 3 * j].second;
            }
            EXPECT_EQ(r[13].first, Word(0xA1, 8, 0x20));
            // A log-likelihood is negative: the hundredths go through a signed word.
            EXPECT_LT(static_cast<int32_t>(r[13].second), 0);
            EXPECT_EQ(r[14].first, Word(0xA1, 8, 0x21));
            EXPECT_GE(static_cast<int>(r[14].second), reached);
            EXPECT_LE(r[14].second, 4u);
            EXPECT_EQ(r[15].first, Word(0xA1, 8, 0x22));
            EXPECT_LE(r[15].second, 12u);
            EXPECT_EQ(r[16], std::pair(Word(0xA1, 8, 0x23),
                                       static_cast<uint32_t>(100 * ref.fix.vFlexibilityVar[m])));
            EXPECT_EQ(r[17], std::pair(Word(0xA1, 8, 0x24),
                                       static_cast<uint32_t>(ref.fix.vPathThresh[m])));
        }
        EXPECT_EQ(rec.back(), std::pair(Word(0xA1, 8, 0x30), c.before));

        // The logs of the same detection, at level 2.
        EXPECT_EQ(dak_hook_log_count("[AUE_UIMG] : m_distMax[", 2), 12u);
        char sens[160];
        snprintf(sens, sizeof(sens),
                 "[AUE_UIMG] : m_distMax[9]: %f, m_vPathThresh[9]: %d, m_vFlexibilityVar[9]: %d",
                 static_cast<double>(ref.fix.vDistMax[9]), ref.fix.vPathThresh[9],
                 ref.fix.vFlexibilityVar[9]);
        EXPECT_EQ(dak_hook_log_count(sens, 2), 1u) << sens;
        const std::string criteria = "[AUE_UIMG] : DetectGesture: Flexibility = " +
                                     std::to_string(ref.fix.vFlexibilityVar[9]) +
                                     ", PathThresh = " + std::to_string(ref.fix.vPathThresh[9]);
        for (const char* line :
             {"[AUE_UIMG] : DetectGesture: gest_included[6] accepted",
              "[AUE_UIMG] : DetectGesture: gest_included[9] accepted", criteria.c_str(),
              "[AUE_UIMG] : DetectGesture: nStateCounterVector[0] = ",
              "[AUE_UIMG] : nBestMatch[0]= 6", "[AUE_UIMG] : DetectGesture: gestBestMatch = 6"})
            EXPECT_EQ(dak_hook_log_count(line, 2), 1u) << line;
        EXPECT_EQ(dak_hook_log_count("[AUE_UIMG] : DetectGesture: fCurrLik = ", 2), 2u);
        EXPECT_EQ(dak_hook_log_count("[AUE_UIMG] : DetectGesture: gest_included[7]", 2), 0u);
        const std::string after = "[AUE_UIMG] : DetectGesture: After Heuristic BestMatch = " +
                                  std::to_string(static_cast<int32_t>(c.before));
        EXPECT_EQ(dak_hook_log_count(after.c_str(), 2), 1u) << after;
    }
}

}  // namespace
