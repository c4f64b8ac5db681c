// The per-stroke view of a point list (stroke count, angles, directions) and
// the stroke-structure and path-length checks.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "stroke_fixture.h"
#include "stroke_models.h"
#include "stroke_scoring.h"
#include "stroke_structure.h"

namespace {

using stroke_test::IslandTrace;
using stroke_test::ScratchTest;
using stroke_test::Word;
using Points = std::vector<std::pair<int16_t, int16_t>>;

// A point list as the front end builds it: (-2, -2) after every stroke and
// (-1, -1) at the end.
std::vector<int16_t> List(const std::vector<Points>& strokes, bool closed = true) {
    std::vector<int16_t> v;
    for (const Points& s : strokes) {
        for (auto [x, y] : s) v.insert(v.end(), {x, y});
        v.insert(v.end(), {-2, -2});
    }
    if (closed) v.insert(v.end(), {-1, -1});
    return v;
}

class StrokeView : public ScratchTest {
  protected:
    StrokesMultiTouchTrajectory& View(std::vector<int16_t> list) {
        StrokesMultiTouchTrajectory& view = heap->RnqEvaluateSingleInput_TrajectorySample;
        ConvertToMultiStrokeInterface(list.data(), static_cast<int>(list.size()), view);
        return view;
    }
    StrokesMultiTouchTrajectory& View(const std::vector<Points>& strokes) {
        return View(List(strokes));
    }
};

TEST_F(StrokeView, StrokeCountIsTheIndexOfTheLastStrokeRead) {
    const Points p = {{1, 1}, {5, 2}};
    struct Case {
        int strokes;
        int counted;
    };
    for (Case c : {Case{1, 1}, Case{3, 3}, Case{14, 14}, Case{15, 14}, Case{16, 14}}) {
        StrokesMultiTouchTrajectory& v =
            View(std::vector<Points>(static_cast<size_t>(c.strokes), p));
        EXPECT_EQ(v.nNumStrokes, c.counted) << c.strokes;
    }
    // Reading stops at the fifteenth stroke: a sixteenth stroke is not read.
    std::vector<Points> sixteen(15, p);
    sixteen.push_back({{300, 300}, {301, 300}, {302, 300}});
    StrokesMultiTouchTrajectory& v = View(sixteen);
    EXPECT_EQ(v.aStrokeLen[14], 2);
    EXPECT_NE(v.aTouchTrj[30].x, 300);

    // A list closed without a stroke end counts its stroke as index 0.
    EXPECT_EQ(View(List({p}, false)).nNumStrokes, 1);
    std::vector<int16_t> bare = {1, 1, 5, 2, -1, -1};
    EXPECT_EQ(View(bare).nNumStrokes, 0);
}

TEST_F(StrokeView, LongListsStopAt200Points) {
    // One stroke of 250 points in a list longer than the view: the view keeps
    // 200 and nothing is written past it (the view is its own heap block).
    Points p;
    for (int i = 0; i < 250; ++i)
        p.emplace_back(static_cast<int16_t>(i), static_cast<int16_t>(2 * i));
    std::vector<int16_t> list = List({p, {{9, 9}, {10, 9}}});
    auto view = std::make_unique<StrokesMultiTouchTrajectory>();
    ConvertToMultiStrokeInterface(list.data(), static_cast<int>(list.size()), *view);
    EXPECT_EQ(view->aStrokeLen[0], 200);
    EXPECT_EQ(view->nNumStrokes, 0);  // reading stopped after the first stroke
    EXPECT_EQ(view->aTouchTrj[199].x, 199);
}

TEST_F(StrokeView, AxisAnglesOfStrokes) {
    struct Case {
        Points p;
        int angle;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {20, 0}}, 0},
        {{{0, 0}, {0, 10}, {0, 30}}, 89},  // an x of exactly 0 counts as 1e-6
        {{{0, 0}, {10, 10}, {20, 20}}, 45},
        {{{20, 20}, {10, 10}, {0, 0}}, 45},   // the axis, not the direction
        {{{0, 20}, {10, 10}, {20, 0}}, 135},  // the side of (1, 4)
        {{{0, 0}, {4, -1}, {8, -2}}, -14},    // the axis the iteration starts across
        {{{7, 7}}, 0},                        // one point: no spread, no axis
        {{{7, 7}, {7, 7}, {7, 7}}, 0},        // points that do not move
    };
    for (const Case& c : cases)
        EXPECT_EQ(View(std::vector<Points>{c.p}).aStrokeAngle[0], c.angle)
            << c.p.size() << " points";
}

TEST_F(StrokeView, EachStrokeUsesItsOwnPoints) {
    StrokesMultiTouchTrajectory& v =
        View({{{5, 5}}, {{40, 40}, {50, 40}, {60, 40}}, {{9, 0}, {9, 30}}});
    ASSERT_EQ(v.nNumStrokes, 3);
    EXPECT_EQ(v.aStrokeAngle[1], 0);
    EXPECT_EQ(v.aStrokeSeq[1].XRelPos, HIGHER);
    EXPECT_EQ(v.aStrokeSeq[1].YRelPos, NONE);
    EXPECT_EQ(v.aStrokeAngle[2], 89);
    EXPECT_EQ(v.aStrokeSeq[2].XRelPos, NONE);
    EXPECT_EQ(v.aStrokeSeq[2].YRelPos, HIGHER);
}

TEST(StrokeAxes, EigenvectorsAndInverse) {
    // Column 1: the principal axis; column 0: that of the inverse.
    float cov[2][2] = {{4, 0}, {0, 1}};
    float eig[2][2] = {{7, 7}, {7, 7}};
    Eig2D(cov, eig);
    EXPECT_FLOAT_EQ(eig[0][1], 1.0f);
    EXPECT_NEAR(eig[1][1], 0.0f, 1e-6f);
    EXPECT_NEAR(eig[0][0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(eig[1][0], 1.0f);
    float singular[2][2] = {{1, 1}, {1, 1}};
    float keep[2][2] = {{7, 7}, {7, 7}};
    Eig2D(singular, keep);
    EXPECT_EQ(keep[0][0], 7.0f);  // no inverse: column 0 unchanged
    EXPECT_NEAR(keep[0][1], sqrtf(0.5f), 1e-6f);

    double a[4] = {2, 1, 1, 1};
    double inv[4] = {9, 9, 9, 9};
    Inv(a, inv);
    EXPECT_DOUBLE_EQ(inv[0], 1.0);
    EXPECT_DOUBLE_EQ(inv[1], -1.0);
    EXPECT_DOUBLE_EQ(inv[2], -1.0);
    EXPECT_DOUBLE_EQ(inv[3], 2.0);
    double flat[4] = {1, 2, 2, 4};
    double untouched[4] = {9, 9, 9, 9};
    Inv(flat, untouched);
    EXPECT_EQ(untouched[0], 9.0);

    EXPECT_EQ(absf(-2.5f), 2.5f);
    EXPECT_EQ(absf(3.0), 3.0);
    EXPECT_EQ(absf(0.0f), 0.0f);
    float pts[2] = {3, 4};
    float c[2][2] = {{5, 5}, {5, 5}};
    EXPECT_EQ(Cov2D(pts, 0, c), 1);
    EXPECT_EQ(c[0][0], 5.0f);
}

TEST_F(StrokeView, AStrokeWithoutPointsIsLoggedAndHasNoAxisOrDirection) {
    // The first stroke is empty: nothing borders it on the left.
    std::vector<int16_t> list = {-2, -2, 3, 3, 9, 3, -2, -2, -1, -1};
    StrokesMultiTouchTrajectory& v = heap->RnqEvaluateSingleInput_TrajectorySample;
    for (StrokeRelativePos& r : v.aRelativePos)
        r = {0x7F7F7F7F, 0x7F7F7F7F};  // what lies before the points
    v.aStrokeAngle[0] = 33;
    ConvertToMultiStrokeInterface(list.data(), static_cast<int>(list.size()), v);
    ASSERT_EQ(v.nNumStrokes, 2);
    EXPECT_EQ(v.aStrokeLen[0], 0);
    EXPECT_EQ(v.aStrokeAngle[0], 0);
    EXPECT_EQ(v.aStrokeSeq[0].XRelPos, NONE);
    EXPECT_EQ(v.aStrokeSeq[0].YRelPos, NONE);
    EXPECT_EQ(v.aStrokeSeq[1].XRelPos, HIGHER);
    EXPECT_EQ(dak_hook_log_count("[AUE_UIMG] : CalculateStrokeAngles: SLZN", 3), 1u);
    IslandTrace tr = IslandTrace::Read();
    ASSERT_EQ(tr.records.size(), 1u);
    EXPECT_EQ(tr.records[0], Word(0x21, 2, 0));
}

// A stroke from the origin whose direction computes to exactly `deg`.
Points Towards(float deg) {
    const double pi = 3.1415927410125732;
    for (int dx = -32767; dx <= 32767; ++dx) {
        if (dx == 0) continue;
        long near = lround(dx * tan(deg * M_PI / 180.0));
        for (long dy = near - 1; dy <= near + 1; ++dy) {
            if (dy < -32767 || dy > 32767) continue;
            float a = static_cast<float>(atan2f(static_cast<float>(dy), static_cast<float>(dx)) *
                                         180.0 / pi);
            if (a == deg) return {{0, 0}, {static_cast<int16_t>(dx), static_cast<int16_t>(dy)}};
        }
    }
    ADD_FAILURE() << "no stroke at " << deg;
    return {};
}

TEST_F(StrokeView, DirectionSectorsAndTheirEdges) {
    struct Case {
        Points p;
        RelativePosition x, y;
    };
    const Case cases[] = {
        {{{0, 0}, {50, 3}}, HIGHER, NONE},      {{{50, 0}, {0, 50}}, LOWER, HIGHER},  // 135 degrees
        {{{0, 0}, {2, 40}}, NONE, HIGHER},      {{{0, 0}, {-40, 0}}, LOWER, NONE},    // 180 degrees
        {{{4, 4}, {9, 9}, {4, 4}}, NONE, NONE},  // ends where it began
        {Towards(22.5f), HIGHER, NONE},         {Towards(22.6f), HIGHER, HIGHER},
        {Towards(-22.5f), HIGHER, LOWER},       {Towards(67.5f), HIGHER, HIGHER},
        {Towards(-67.5f), NONE, LOWER},         {Towards(112.5f), NONE, HIGHER},
        {Towards(-112.5f), LOWER, LOWER},       {Towards(157.5f), LOWER, HIGHER},
        {Towards(-157.5f), LOWER, NONE},        {{{4, 4}, {9, 9}, {5, 4}}, HIGHER, NONE},
    };
    for (const Case& c : cases) {
        StrokeSequence s = View(std::vector<Points>{c.p}).aStrokeSeq[0];
        EXPECT_EQ(s.XRelPos, c.x) << c.p.back().first << "," << c.p.back().second;
        EXPECT_EQ(s.YRelPos, c.y) << c.p.back().first << "," << c.p.back().second;
    }
    // A stroke of one unit down still has its direction.
    const StrokeSequence down = View(std::vector<Points>{{{4, 4}, {9, 9}, {4, 5}}}).aStrokeSeq[0];
    EXPECT_EQ(down.XRelPos, NONE);
    EXPECT_EQ(down.YRelPos, HIGHER);
}

TEST(StrokeAngles, MatchWindowsDoNotWrapAround) {
    struct Case {
        float test, trained;
        int range;
        int match;
    };
    const Case cases[] = {
        {-20.0f, 10.0f, 30, 0},     // the window is open at its ends
        {-19.5f, 10.0f, 30, 1},     // inside
        {40.0f, 10.0f, 30, 0},      // the other end
        {39.9f, 10.0f, 30, 1},      // inside
        {-180.0f, -170.0f, 20, 1},  // beyond -180: closed up to -180
        {-150.0f, -170.0f, 20, 1},  // and up to its upper end
        {179.0f, -170.0f, 20, 0},   // no wrap to +180
        {180.0f, 170.0f, 20, 1},    // beyond 180: closed up to 180
        {185.0f, 170.0f, 20, 1},    // inside
        {190.0f, 170.0f, 20, 0},    // its open end
        {-179.0f, 170.0f, 20, 0},   // no wrap to -180
        {0.0f, 0.0f, 0, 0},         // an empty window
        {180.0f, 160.0f, 20, 0},    // a window ending exactly at 180 is open there
        {-180.0f, -160.0f, 20, 0},  // and at -180
        {180.0f, 190.0f, 10, 1},    // a window from 180 holds 180
        {-180.0f, -190.0f, 10, 1},  // and one up to -180
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindMatchAngles(c.test, c.trained, c.range), c.match)
            << c.test << " against " << c.trained << " +- " << c.range;
}

TEST(StrokeStructure, MultiStrokeVotesRoundHalfUp) {
    StrokesMultiTouchTrajectory sample = {};
    CustGestVarContainer model = {};
    sample.nNumStrokes = model.nNumStrokes = 3;
    const int angles[3] = {0, 90, 45};
    for (int i = 0; i < 3; ++i) {
        sample.aStrokeAngle[i] = angles[i];
        model.aTrainedStrokeAngles[i] = static_cast<float>(angles[i]);
        sample.aStrokeSeq[i] = model.aTrainedStrokeSeq[i] = {HIGHER, LOWER};
    }
    struct Case {
        int angleMisses;
        int directionMisses;
        int missPercent;
        int directionPercent;
        int accept;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1},              // all match
        {1, 0, 34, 0, 1},             // R(1.02) = 1: two angle matches are enough
        {2, 0, 34, 0, 0},             // one is not
        {2, 0, 50, 0, 1},             // R(1.5) = 2: one is enough
        {3, 0, 50, 0, 0},             // none is not
        {0, 1, 0, 0, 0},              // direction percentage 0: all six components
        {0, 1, 0, 17, 1},             // R(2.49) = 2: four components
        {0, 3, 0, 17, 0},             // three are not
        {0, 0, INT_MIN, INT_MIN, 0},  // stored out of range: no overflow
        {0, 0, 0, INT_MIN, 0},        // and none in the direction vote
        {3, 6, INT_MAX, INT_MAX, 1},  // nothing needs to match
    };
    for (const Case& c : cases) {
        StrokesMultiTouchTrajectory s = sample;
        for (int i = 0; i < c.angleMisses; ++i) s.aStrokeAngle[i] += 40;
        for (int i = 0; i < c.directionMisses; ++i) {
            RelativePosition& r = i % 2 ? s.aStrokeSeq[i / 2].YRelPos : s.aStrokeSeq[i / 2].XRelPos;
            r = NONE;
        }
        ARCCriteriaSet arc = {};
        arc.nAcceptAngleRange = 30;
        arc.nPercentMissStrokesAcceptThreshold = c.missPercent;
        arc.nPercentMissingDirectionControlAcceptThreshold = c.directionPercent;
        EXPECT_EQ(EvaluateMultiStrokeTrajectory(s, model, arc), c.accept)
            << c.angleMisses << "/" << c.directionMisses << " at " << c.missPercent << "/"
            << c.directionPercent;
    }
    // Stroke counts must agree; none on both sides accepts.
    ARCCriteriaSet arc = {};
    model.nNumStrokes = 2;
    EXPECT_EQ(EvaluateMultiStrokeTrajectory(sample, model, arc), 0);
    model.nNumStrokes = sample.nNumStrokes = 0;
    EXPECT_EQ(EvaluateMultiStrokeTrajectory(sample, model, arc), 1);
}

class StrokeLength : public ScratchTest {};

TEST_F(StrokeLength, ScaledPathLengthAgainstTheReference) {
    // A square drawn on three sides, then two points the length leaves out.
    std::vector<int16_t> in = {0, 0, 10, 0, 10, 10, 0, 10, 500, 500, -40, 7};
    CustGestVarContainer model = {};
    ARCCriteriaSet arc = {};
    float refs[12];
    for (float& r : refs) r = 3.0f;
    auto check = [&](int gest) {
        return EvaluateSingleStrokeTrajectory(in.data(), static_cast<int>(in.size()), gest, 12,
                                              refs, model, arc);
    };
    EXPECT_EQ(check(1), 1);  // p = 0: exactly the reference
    EXPECT_EQ(heap->EvaluateSingleStrokeTrajectory_SingleSample.nStrokeLen, 4);
    EXPECT_FLOAT_EQ(heap->EvaluateSingleStrokeTrajectory_SingleSample.fTrajLength, 3.0f);
    EXPECT_EQ(heap->EvaluateSingleStrokeTrajectory_SingleSample.aTouchTrj[5].x, -40);
    refs[11] = nextafterf(3.0f, 4.0f);
    EXPECT_EQ(check(12), 0);
    arc.nFixSetPercentAcceptTotalTrajLength = 10;
    refs[11] = 3.3f;
    EXPECT_EQ(check(12), 1);
    refs[11] = 3.4f;
    EXPECT_EQ(check(12), 0);

    // A user symbol: its own length and percentage.
    model.fTotalTrajLength = 2.8f;
    EXPECT_EQ(check(15), 0);
    arc.nSingleStrokePercentAcceptTotalTrajLength = 8;
    EXPECT_EQ(check(15), 1);

    // A crooked stroke away from the origin: (0,0) (0.8,0.2) (0.4,1) (1,1)
    // once scaled.
    std::vector<int16_t> crooked = {100, 50, 108, 52, 104, 60, 110, 60, 0, 0, 0, 0};
    ContinuousTouchTrajectory c = {};
    ConvertToSingleStrokeInf(crooked.data(), static_cast<int>(crooked.size()), c);
    EXPECT_NEAR(CalculateSingleTrajLength(c), sqrtf(0.68f) + sqrtf(0.8f) + 0.6f, 1e-5f);

    // The routines of their own, as training calls them.
    ContinuousTouchTrajectory view = {};
    ConvertToSingleStrokeInf(in.data(), static_cast<int>(in.size()), view);
    EXPECT_EQ(view.nStrokeLen, 4);
    EXPECT_FLOAT_EQ(CalculateSingleTrajLength(view), 3.0f);
    EXPECT_EQ(view.fTrajLength, 0.0f);
}

TEST_F(StrokeLength, OutOfRangeArgumentsAreRejectedWithinTheViews) {
    CustGestVarContainer model = {};
    ARCCriteriaSet arc = {};
    arc.nFixSetPercentAcceptTotalTrajLength = 100;
    // Exactly twelve reference lengths: no index before or after them.
    auto refs = std::make_unique<float[]>(12);
    std::vector<int16_t> in = {0, 0, 10, 0, 10, 10, 0, 10, 1, 1, 1, 1};
    for (int gest : {0, -3})
        EXPECT_EQ(EvaluateSingleStrokeTrajectory(in.data(), 12, gest, 12, refs.get(), model, arc),
                  0);
    EXPECT_EQ(EvaluateSingleStrokeTrajectory(in.data(), 12, 13, 13, refs.get(), model, arc), 0);

    // More values than the view holds: the view keeps 200 points, and the
    // detector object that follows it in the record is not touched.
    std::vector<int16_t> longer(600);
    for (size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<int16_t>(i % 97);
    memset(&heap->RnqWrapper_GestDetector, 0x5A, sizeof(heap->RnqWrapper_GestDetector));
    EvaluateSingleStrokeTrajectory(longer.data(), 600, 1, 12, refs.get(), model, arc);
    EXPECT_EQ(heap->EvaluateSingleStrokeTrajectory_SingleSample.nStrokeLen, 198);
    const uint8_t* d = reinterpret_cast<const uint8_t*>(&heap->RnqWrapper_GestDetector);
    size_t touched = 0;
    for (size_t i = 0; i < sizeof(heap->RnqWrapper_GestDetector); ++i) touched += d[i] != 0x5A;
    EXPECT_EQ(touched, 0u);

    // Fewer than two points: no length, no crash.
    EXPECT_EQ(EvaluateSingleStrokeTrajectory(in.data(), 1, 1, 12, refs.get(), model, arc), 1);
}

}  // namespace
