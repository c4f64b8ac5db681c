// The stroke collector frame by frame: derived parameters and their limits,
// peak merging, multi-touch, the length limit, strokes too short, the pause
// that ends a symbol, and the double tap.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "stroke_collector.h"

namespace {

// A frame: no touch, one touch, or two.
struct F {
    // The default is the frame without a touch, so an empty F{} is what None() hands out.
    int n = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
F None() {
    return {};
}
F At(int x, int y) {
    return {1, x, y, 0, 0};
}
F Two(int x0, int y0, int x1, int y1) {
    return {2, x0, y0, x1, y1};
}

// Filter order 10 keeps a still finger where it is; ratios never refuse.
StrokeCollectParams Base() {
    // Zeroing first leaves interpolation off, so a test has to switch it on itself.
    StrokeCollectParams p{};
    p.nMaxStrokes = 5;
    p.nStrokeLenMax = 120;
    p.nStrokeLenMin = 3;
    // With 3, the third untouched frame in a row ends a symbol. Most state lists below depend on
    // this value.
    p.nMaxDeltaBetweenStrokes = 3;
    p.nDoubleTapMaxClusterLen = 5;
    p.nDoubleTapMaxDistance = 10.0f;
    p.nPreprocFilterOrder = 10;
    p.nPreprocMissingTouchRatioThreshold = 1.0f;
    p.nPreprocFreqShiftRatioThreshold = 1.0f;
    return p;
}

// Each test starts with a collector built from Base(), and TearDown compares the heap with its
// state before that collector existed. A test that needs other parameters calls Make again rather
// than Init, so that h_ stays the one context to free.
class Collector : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        // Taken before Make, so that the byte count in TearDown covers the context itself. Taken
        // after it, the comparison would expect the context to be still allocated.
        bytes_ = Bytes();
        Make(Base());
    }
    void TearDown() override {
        Aue_Stroke_Collect_DeInit(&h_);
        EXPECT_EQ(nullptr, h_);
        EXPECT_EQ(MM_Heap_CheckCorruption(), 0);
        EXPECT_EQ(bytes_, Bytes()) << "the context is given back";
    }
    static size_t Bytes() {
        MM_Heap_Stats s;
        MM_Memory_GetStats(&s);
        return s.nCurrBytes;
    }
    void Make(const StrokeCollectParams& p) {
        // Gives back the previous context first, so a test can call this once per case without
        // leaking. On the first call from SetUp there is none yet.
        if (h_ != nullptr) Aue_Stroke_Collect_DeInit(&h_);
        // Init reports success even when the parameters are refused:
        // RefusedAtCreationEveryFrameAborts passes here with 20 strokes. Success therefore doesn't
        // mean that p is in force.
        ASSERT_EQ(AUE_SUCCESS, Aue_Stroke_Collect_Init(&p, &h_));
    }
    // Feeds one frame and returns its state. Both points are filled in whatever the touch count
    // is, so an untouched frame carries two points at the origin.
    StrokeCollectState Step(const F& f) {
        AueTouchInfo t{};
        t.nNumTouches = f.n;
        t.hasTouch = f.n > 0;
        t.sTouchPoint[0] = {f.x0, f.y0};
        t.sTouchPoint[1] = {f.x1, f.y1};
        AueNoiseInfo noise{};
        StrokeTouchInput in{true, &t, &noise, nullptr};
        // Cleared before each call, so a non-null ev_ afterwards was set by this very frame. A
        // test has to read it before the next Step.
        ev_ = nullptr;
        return Aue_Stroke_Collect_Proc(h_, &in, &ev_);
    }
    // The states of a run of frames.
    std::vector<int> Run(const std::vector<F>& frames) {
        // Only the last frame's event survives a run. To look at an event, end the frames on the
        // one that completes the symbol.
        std::vector<int> st;
        for (const F& f : frames) st.push_back(Step(f));
        return st;
    }
    static std::vector<F> Repeat(const F& f, int n) {
        return std::vector<F>(static_cast<size_t>(n), f);
    }
    static std::vector<F> Cat(std::vector<std::vector<F>> parts) {
        std::vector<F> v;
        for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    }

    StrokeCollectHandle h_ = nullptr;
    StrokeEvent* ev_ = nullptr;
    size_t bytes_ = 0;
};

// Plain ints, so that the lists of expected states compare directly with what Run returns and
// print as numbers on a mismatch.
constexpr int kNot = SAMPLE_COLLECTION_NOT_STARTED, kStroke = SAMPLE_COLLECTION_IN_PROGRESS_STROKE,
              kZero = SAMPLE_COLLECTION_IN_PROGRESS_ZERO, kAbort = SAMPLE_COLLECTION_ABORTED,
              kDone = SAMPLE_COLLECTION_DONE, kTap = SAMPLE_COLLECTION_DONE_GESTURE;

TEST(StrokeCollectParams, DerivedFromTheConfiguration) {
    StrokeParams sp{};
    // Neither 0 nor 1, to show that another non-zero value switches interpolation on as well.
    sp.sPreProcParams.bInterpolationEnable = 7;
    sp.sPreProcParams.nReportRate = 60;
    sp.sPreProcParams.nStrokeLenMaxMs = 1000;
    sp.sPreProcParams.nStrokeLenMinMs = 1001;
    sp.sPreProcParams.nMaxDeltaBetweenStrokesMs = 50;
    sp.sPreProcParams.nMaxStrokes = 4;
    sp.sPreProcParams.nPreprocFilterOrder = 3;
    sp.sPreProcParams.nPreprocMissingTouchRatioThreshold = 0.25f;
    sp.sPreProcParams.nPreprocFreqShiftRatioThreshold = 0.5f;
    sp.sDoubleTapParams.nDoubleTapMaxClusterLenMs = 99;
    sp.sDoubleTapParams.nDoubleTapMaxDistanceUm = 2000.0f;
    sp.sDoubleTapParams.nPixelPitchRxUm = 60.0f;
    sp.sDoubleTapParams.nPixelPitchTxUm = 0.0f;  // not used
    // Not cleared on purpose of the checks: each value compared below has to be written by the
    // derivation.
    StrokeCollectParams p;
    ASSERT_EQ(0, Aue_Stroke_Collect_Derive_Params(&sp, &p));
    EXPECT_TRUE(p.bInterpolationEnable);
    // Times become frames at 60 Hz with the fraction dropped: 1000 ms is 60, 1001 ms is 60.06 and
    // stays 60, 50 ms is 3, and 99 ms is 5.94 but gives 5. The distance is cut the same way, 2000
    // / 60 = 33.3 to 33.
    EXPECT_EQ(60, p.nStrokeLenMax);
    EXPECT_EQ(60, p.nStrokeLenMin);
    EXPECT_EQ(3, p.nMaxDeltaBetweenStrokes);
    EXPECT_EQ(5, p.nDoubleTapMaxClusterLen);
    EXPECT_EQ(33.0f, p.nDoubleTapMaxDistance);
    EXPECT_EQ(4, p.nMaxStrokes);
    EXPECT_EQ(3, p.nPreprocFilterOrder);
    EXPECT_EQ(0.25f, p.nPreprocMissingTouchRatioThreshold);
    EXPECT_EQ(0.5f, p.nPreprocFreqShiftRatioThreshold);
    sp.sPreProcParams.bInterpolationEnable = 1;
    Aue_Stroke_Collect_Derive_Params(&sp, &p);
    EXPECT_TRUE(p.bInterpolationEnable);
    sp.sPreProcParams.bInterpolationEnable = 0;
    Aue_Stroke_Collect_Derive_Params(&sp, &p);
    EXPECT_FALSE(p.bInterpolationEnable);
    // A pixel pitch of zero gives no distance, and the parameters are refused.
    sp.sDoubleTapParams.nPixelPitchRxUm = 0.0f;
    // The derivation itself still returns 0. The refusal comes later, from Set_Params, which the
    // next test feeds a NaN distance.
    ASSERT_EQ(0, Aue_Stroke_Collect_Derive_Params(&sp, &p));
    // A NaN is unequal even to itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(isnan(p.nDoubleTapMaxDistance));
}

TEST_F(Collector, ParameterLimitsRefuseAndKeepTheOldOnes) {
    StrokeCollectParams p = Base();
    p.nMaxStrokes = 16;
    EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Collect_Set_Params(h_, &p));
    EXPECT_EQ(
        1u,
        dak_hook_log_count(
            "[AUE] : strokeSetParam - Max strokes greater than allowed! Requested: 16, Max: 15"));
    p.nMaxStrokes = 15;
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Collect_Set_Params(h_, &p));
    p.bInterpolationEnable = true;
    // Interpolation doubles the requested length before it is compared: 181 counts as 362 against
    // 360, so 180 is the longest that passes. Without interpolation the limit is 360 itself.
    p.nStrokeLenMax = 181;
    EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Collect_Set_Params(h_, &p));
    EXPECT_EQ(
        1u, dak_hook_log_count("Max stroke length greater than allowed! Requested: 362, Max: 360"));
    p.nStrokeLenMax = 180;
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Collect_Set_Params(h_, &p));
    p.bInterpolationEnable = false;
    p.nStrokeLenMax = 361;
    EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Collect_Set_Params(h_, &p));
    // Back to a legal length, so that the NaN distance alone causes the next refusal.
    p.nStrokeLenMax = 360;
    p.nDoubleTapMaxDistance = NAN;
    EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Collect_Set_Params(h_, &p));
    // The last accepted set was 180 with interpolation. The refused ones after it carried 361 and
    // 360 with interpolation off, so a partial copy would show in one of these two values.
    EXPECT_EQ(180, h_->sParams.nStrokeLenMax) << "the refused sets changed nothing";
    EXPECT_TRUE(h_->sParams.bInterpolationEnable);
}

TEST_F(Collector, RefusedAtCreationEveryFrameAborts) {
    StrokeCollectParams p = Base();
    p.nMaxStrokes = 20;
    Make(p);
    // The refused parameters leave the context with zeros, and a length limit of 0 is exceeded by
    // the first frame, touched or not.
    EXPECT_EQ(0, h_->sParams.nStrokeLenMax);
    EXPECT_EQ((std::vector<int>{kAbort, kAbort}), Run({At(5, 5), None()}));
    // Twice "1 / 0" and not "2 / 0" after the first: an abort also restarts the frame count.
    EXPECT_EQ(2u, dak_hook_log_count("[AUE_UIMG] : Input Exceeds Limit: 1 / 0"));
}

// One run of frames with the state expected after each of them, and the number of frames in which
// two peaks were merged into one.
struct MergeCase {
    const char* name;
    std::vector<F> frames;
    std::vector<int> states;
    size_t merges;
};

TEST_F(Collector, PeakMergeAndMultiTouch) {
    // 135 squared equals the threshold of 18,225, so the limit itself still merges; one pixel more
    // does not.
    const F near = Two(100, 100, 235, 100);  // 135 px: d2 = 18,225
    const F far = Two(100, 100, 236, 100);   // 136 px: d2 = 18,496
    // In all the aborting cases the state stays at stroke while the finger is down, and the abort
    // comes with the untouched frame that closes the stroke. A caller can't see from the state in
    // which frame the second touch appeared.
    const MergeCase cases[] = {
        {"135 px apart are one finger",
         Cat({Repeat(near, 3), Repeat(None(), 3)}),
         {kStroke, kStroke, kStroke, kZero, kZero, kDone},
         3},
        {"136 px apart are two",
         Cat({Repeat(far, 3), {None()}}),
         {kStroke, kStroke, kStroke, kAbort},
         0},
        {"a fourth merged frame is multi-touch",
         Cat({Repeat(near, 4), {None()}}),
         {kStroke, kStroke, kStroke, kStroke, kAbort},
         3},
        {"a second touch anywhere in the symbol abandons it at its end",
         Cat({Repeat(At(50, 50), 3), {None(), far}, Repeat(At(50, 50), 2), {None()}}),
         {kStroke, kStroke, kStroke, kZero, kStroke, kStroke, kStroke, kAbort},
         0},
        // The count restarts after the first frame of a later stroke.
        {"a later stroke may hold four",
         Cat({Repeat(At(50, 50), 3), {None()}, Repeat(near, 4), Repeat(None(), 3)}),
         {kStroke, kStroke, kStroke, kZero, kStroke, kStroke, kStroke, kStroke, kZero, kZero,
          kDone},
         4},
    };
    for (const MergeCase& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh context per case; the log is cleared after it, so the counts below belong to
        // this case's frames alone.
        Make(Base());
        dak_hook_log_clear();
        EXPECT_EQ(k.states, Run(k.frames));
        EXPECT_EQ(k.merges,
                  dak_hook_log_count("[AUE_UIMG] : PeakMerge: PeakDist = 18225, MaxTresh = 18225"));
        EXPECT_EQ(k.states.back() == kAbort ? 1u : 0u,
                  dak_hook_log_count("[AUE_UIMG] : Multi Stroke Detected"));
    }
    // The merged sample is the midpoint, shifted arithmetically.
    Make(Base());
    // x is (-1 + -4) >> 1 = -5 >> 1 = -3, where a division would give -2. y is (10 + 20) >> 1 =
    // 15.
    Run(Cat({Repeat(Two(-1, 10, -4, 20), 3), Repeat(None(), 3)}));
    ASSERT_NE(nullptr, ev_);
    EXPECT_EQ(-3, ev_->sTouchTrj.aTouchPt[0].x);
    EXPECT_EQ(15, ev_->sTouchTrj.aTouchPt[0].y);
}

TEST_F(Collector, LengthLimitAbortsOnTheNextFrameAndWhenLowered) {
    StrokeCollectParams p = Base();
    p.nStrokeLenMax = 10;
    Make(p);
    // Ten frames reach the limit and are still a stroke; the eleventh goes over it, with or
    // without a touch. The collector is not rebuilt between the two rounds, so the second round
    // also needs the first abort to have cleared everything.
    for (const F& next : {At(5, 5), None()}) {
        dak_hook_log_clear();
        std::vector<int> st = Run(Repeat(At(5, 5), 10));
        EXPECT_EQ(kStroke, st.back());
        EXPECT_EQ(kAbort, Step(next));
        EXPECT_EQ(1u, dak_hook_log_count("[AUE_UIMG] : Input Exceeds Limit: 11 / 10"));
        EXPECT_EQ(kNot, Step(None())) << "the next frame starts afresh";
    }
    // Lowered below what the symbol already holds: still the next frame.
    Make(Base());
    Run(Repeat(At(5, 5), 8));
    p.nStrokeLenMax = 5;
    // Setting parameters in the middle of a symbol keeps its eight frames. The new limit is
    // applied only when the next frame is counted, hence 9 / 5.
    ASSERT_EQ(AUE_SUCCESS, Aue_Stroke_Collect_Set_Params(h_, &p));
    EXPECT_EQ(kAbort, Step(At(5, 5)));
    EXPECT_EQ(1u, dak_hook_log_count("[AUE_UIMG] : Input Exceeds Limit: 9 / 5"));
}

TEST_F(Collector, PauseEndsTheSymbolAndEachEndIsSeenOnce) {
    struct Case {
        int delta;
        std::vector<int> states;
    };
    // The first untouched frame closes the stroke and reports zero even for a pause of 1, so 1 and
    // 2 both finish on the second untouched frame. Only from 3 on does the symbol take longer.
    const Case cases[] = {
        {1, {kStroke, kStroke, kStroke, kZero, kDone, kNot}},
        {2, {kStroke, kStroke, kStroke, kZero, kDone, kNot}},
        {3, {kStroke, kStroke, kStroke, kZero, kZero, kDone}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.delta);
        StrokeCollectParams p = Base();
        p.nMaxDeltaBetweenStrokes = k.delta;
        Make(p);
        EXPECT_EQ(k.states, Run(Cat({Repeat(At(40, 40), 3), Repeat(None(), 3)})));
    }
    // Two strokes far apart: a symbol of two strokes, back to back.
    Make(Base());
    // Both strokes are short enough for a double tap. Only the 360 pixels between them in each
    // direction keep this an ordinary symbol.
    Run(Cat({Repeat(At(40, 40), 4), {None()}, Repeat(At(400, 400), 3), Repeat(None(), 2)}));
    ASSERT_EQ(kDone, Step(None()));
    ASSERT_NE(nullptr, ev_);
    EXPECT_EQ(2, ev_->sTouchTrj.nNumStrokes);
    EXPECT_EQ(4, ev_->sTouchTrj.aStrokeLen[0]);
    EXPECT_EQ(3, ev_->sTouchTrj.aStrokeLen[1]);
    // The samples of all strokes share one array with no gap: the first stroke fills 0 to 3, the
    // second starts at 4.
    EXPECT_EQ(40, ev_->sTouchTrj.aTouchPt[3].x);
    EXPECT_EQ(400, ev_->sTouchTrj.aTouchPt[4].x);
    EXPECT_EQ(kNot, Step(None()));
    // The frame after the end wipes the output, so a result has to be used before the collector is
    // called again.
    EXPECT_EQ(0, h_->sStrokeOutput.sTouchTrj.nNumStrokes) << "the output is reset with the context";
}

TEST_F(Collector, StrokeCountEndsTheSymbol) {
    StrokeCollectParams p = Base();
    // With the stroke count reached, the symbol ends on the first untouched frame and the pause of
    // three is not waited for.
    p.nMaxStrokes = 1;
    Make(p);
    // Even two taps at one spot: with one stroke a symbol there is no second.
    EXPECT_EQ((std::vector<int>{kStroke, kStroke, kStroke, kDone}),
              Run(Cat({Repeat(At(60, 60), 3), {None()}})));
    EXPECT_EQ(1, ev_->sTouchTrj.nNumStrokes);
    // Without a usable count, the record's fifteen strokes end it.
    p.nMaxStrokes = 0;
    Make(p);
    std::vector<int> st;
    // The strokes alternate between x = 60 and x = 260, 200 pixels apart, so no pair passes for a
    // double tap. Untouched frames count towards the length too: 15 times 4 is 60 frames, below
    // the limit of 120.
    for (int s = 0; s < 15; ++s) st = Run(Cat({Repeat(At(60 + 200 * (s % 2), 60), 3), {None()}}));
    EXPECT_EQ(kDone, st.back());
    EXPECT_EQ(15, ev_->sTouchTrj.nNumStrokes);
}

TEST_F(Collector, ShortStrokesAndTouchesAtTheOrigin) {
    // Two samples when three are needed.
    EXPECT_EQ((std::vector<int>{kStroke, kStroke, kAbort}),
              Run(Cat({Repeat(At(9, 9), 2), {None()}})));
    EXPECT_EQ(1u, dak_hook_log_count("[AUE_UIMG] : Incomplete Stroke"));
    // A touch at (0, 0) is no touch, whatever the frame says.
    EXPECT_EQ((std::vector<int>{kNot, kNot, kStroke}), Run({At(0, 0), At(0, 0), At(0, 1)}));
    // With interpolation a stroke needs one sample more than the minimum.
    StrokeCollectParams p = Base();
    // The minimum is still 3 here: three samples abort and four are accepted.
    p.bInterpolationEnable = true;
    Make(p);
    EXPECT_EQ(kAbort, Run(Cat({Repeat(At(9, 9), 3), {None()}})).back());
    Make(p);
    EXPECT_EQ(kZero, Run(Cat({Repeat(At(9, 9), 4), {None()}})).back());
    // A stroke the pre-processing refuses: all samples missing.
    p = Base();
    // With a minimum of 0 no stroke is too short, which leaves the pre-processing as the reason
    // for the abort.
    p.nStrokeLenMin = 0;
    Make(p);
    EXPECT_EQ(kAbort, Run(Cat({Repeat(At(-100, -100), 3), {None()}})).back());
}

// A set of frames with the parameters it runs under; only the state after the last frame is
// compared.
struct TapCase {
    const char* name;
    int maxStrokes;
    bool interpolate;
    std::vector<F> frames;
    int last;
};

TEST_F(Collector, DoubleTap) {
    // The offset is 6 and 8 pixels, which makes a distance of exactly 10, the limit in Base().
    const std::vector<F> tapA = Repeat(At(500, 700), 3), tapB = Repeat(At(506, 708), 3);
    // Ten pixels: the means 10 apart are still a tap, 11 apart are not.
    const std::vector<F> tapFar = Repeat(At(500, 711), 3);
    // Forty samples from x = 500 to x = 695: too long for a tap and too spread out for a still
    // finger.
    std::vector<F> moving;
    for (int i = 0; i < 40; ++i) moving.push_back(At(500 + 5 * i, 700));
    // The cases that are no tap allow two strokes, so the second one completes the symbol and the
    // last state is done rather than zero. A recognised tap ends the symbol at once, even where
    // five strokes are allowed.
    const TapCase cases[] = {
        {"two short taps", 5, false, Cat({tapA, {None()}, tapB, {None()}}), kTap},
        {"also with two strokes a symbol", 2, false, Cat({tapA, {None()}, tapB, {None()}}), kTap},
        {"with interpolation", 5, true,
         Cat({Repeat(At(500, 700), 4), {None()}, Repeat(At(506, 708), 4), {None()}}), kTap},
        {"just too far apart", 2, false, Cat({tapA, {None()}, tapFar, {None()}}), kDone},
        // One short stroke is enough to test; a long still one after it
        // passes the spread test, summed without overflow.
        {"a long still second stroke", 5, false,
         Cat({tapA, {None()}, Repeat(At(500, 700), 100), {None()}}), kTap},
        {"a long moving second stroke", 2, false, Cat({tapA, {None()}, moving, {None()}}), kDone},
        {"both long", 2, false,
         Cat({Repeat(At(500, 700), 6), {None()}, Repeat(At(500, 700), 6), {None()}}), kDone},
    };
    for (const TapCase& k : cases) {
        SCOPED_TRACE(k.name);
        StrokeCollectParams p = Base();
        p.nMaxStrokes = k.maxStrokes;
        p.bInterpolationEnable = k.interpolate;
        p.nStrokeLenMax = 180;
        Make(p);
        std::vector<int> st = Run(k.frames);
        EXPECT_EQ(k.last, st.back());
        if (k.last == kTap) {
            ASSERT_NE(nullptr, ev_);
            EXPECT_EQ(STROKE_SYMBOL_ID_DOUBLE_TAP, ev_->nSymbolId);
            EXPECT_EQ(2, ev_->sTouchTrj.nNumStrokes);
        } else {
            EXPECT_NE(STROKE_SYMBOL_ID_DOUBLE_TAP, h_->sStrokeOutput.nSymbolId);
        }
    }
    // Far from the origin, a long second stroke: 32-bit sums would overflow.
    StrokeCollectParams p = Base();
    // The run takes 305 frames, more than the default 120 or the 180 of the cases above.
    p.nStrokeLenMax = 360;
    Make(p);
    // The means lie 4 pixels apart, well inside the ten. The square of one coordinate is already
    // 4,000,000,000,000, far outside 32 bits.
    const std::vector<int> st = Run(Cat(
        {Repeat(At(2000000, 2000000), 3), {None()}, Repeat(At(2000000, 2000004), 300), {None()}}));
    EXPECT_EQ(kTap, st.back());
}

TEST_F(Collector, OutputRoomHoldsWhenInterpolationIsSwitchedOffMidSymbol) {
    // Interpolated strokes take twice their samples; switched off, the
    // length limit doubles while the output already holds them.
    for (const int second : {161, 162}) {
        SCOPED_TRACE(second);
        StrokeCollectParams p = Base();
        p.bInterpolationEnable = true;
        p.nStrokeLenMax = 180;
        Make(p);
        Run(Cat({Repeat(At(40, 40), 100), {None()}}));
        // Interpolation puts one sample between each pair of neighbours: 100 samples become 2 *
        // 100 - 1 = 199.
        ASSERT_EQ(199, h_->nPostProcOffset);
        p.bInterpolationEnable = false;
        p.nStrokeLenMax = 360;
        ASSERT_EQ(AUE_SUCCESS, Aue_Stroke_Collect_Set_Params(h_, &p));
        const std::vector<int> st = Run(Cat({Repeat(At(400, 400), second), {None()}}));
        // 199 + 161 = 360 just fills the output, and 199 + 162 = 361 does not fit, so the stroke
        // is refused. The length limit is not involved: the whole run is at most 264 frames, below
        // 360.
        EXPECT_EQ(second == 161 ? kZero : kAbort, st.back());
        EXPECT_EQ(360, h_->sParams.nStrokeLenMax) << "nothing written past the output";
    }
}

}  // namespace
