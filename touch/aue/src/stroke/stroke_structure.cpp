// Per-stroke view of a point list: stroke lengths, axis angles and
// directions, and the checks of a trajectory against a recorded structure.
#define TOUCH_LOG_TAG "[AUE_UIMG] : "

#include "stroke_structure.h"

#include <math.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "rnqmem.h"
#include "stroke_scoring.h"

namespace {

constexpr uint8_t kTraceFile = 2;
constexpr double kPi = 3.1415927410125732;  // pi as a float
constexpr int kPowerSteps = 5000;
constexpr double kRatioStep = 1e-14;
constexpr double kZeroComponent = 1e-6;

float Degrees(float radians) {
    return static_cast<float>(radians * 180.0 / kPi);
}

RelativePosition Sign(int d) {
    return d > 0 ? HIGHER : (d < 0 ? LOWER : NONE);
}

// Rounds half up.
int RoundHalfUp(float a) {
    float f = floorf(a);
    return static_cast<int>(a - f >= 0.5f ? f + 1.0f : f);
}

// Principal eigenvector of a symmetric 2 x 2 matrix by power iteration from
// (1, 4). A vector the matrix maps to 0 is turned by 90 degrees (for a
// covariance the principal axis lies there); a zero matrix has no axis, and
// the x axis stands for it.
void PowerIteration(const double m[4], double out[2]) {
    double x0 = 1.0;
    double x1 = 4.0;
    double ratio = x1 / x0;
    bool turned = false;
    for (int step = 0; step < kPowerSteps; ++step) {
        double w0 = m[0] * x0 + m[1] * x1;
        double w1 = m[2] * x0 + m[3] * x1;
        double norm = sqrt(w0 * w0 + w1 * w1);
        if (norm == 0.0) {
            if (turned || (m[0] == 0.0 && m[1] == 0.0 && m[2] == 0.0 && m[3] == 0.0)) {
                x0 = 1.0;
                x1 = 0.0;
                break;
            }
            double t = x0;
            x0 = x1;
            x1 = -t;
            turned = true;
            continue;
        }
        x0 = w0 / norm;
        x1 = w1 / norm;
        if (x0 == 0.0) x0 = kZeroComponent;
        double next = x1 / x0;
        bool settled = fabs(next - ratio) <= kRatioStep;
        ratio = next;
        if (settled) break;
    }
    out[0] = x0;
    out[1] = x1;
}

// The points of stroke k within the view's point array, bounded by it.
bool StrokeSpan(const StrokesMultiTouchTrajectory& s, int k, int& first, int& count) {
    first = 0;
    for (int i = 0; i < k; ++i) first += s.aStrokeLen[i] > 0 ? s.aStrokeLen[i] : 0;
    count = s.aStrokeLen[k];
    if (first >= STROKE_MAX_POINTS)
        count = 0;
    else if (count > STROKE_MAX_POINTS - first)
        count = STROKE_MAX_POINTS - first;
    return count > 0;
}

int StrokeCount(const StrokesMultiTouchTrajectory& s) {
    if (s.nNumStrokes < 0) return 0;
    return s.nNumStrokes < AUE_STROKE_MAX_STROKES ? s.nNumStrokes : AUE_STROKE_MAX_STROKES;
}

float SegmentLength(const float* work, int count) {
    float length = 0.0f;
    for (int i = 0; i + 1 < count; ++i) {
        float dx = work[2 * i + 2] - work[2 * i];
        float dy = work[2 * i + 3] - work[2 * i + 1];
        length += sqrtf(dx * dx + dy * dy);
    }
    return length;
}

// Step 1 of the single-stroke check: the points of a marker-free list.
void FillSingleStroke(int16_t* touchData, int inputSize, ContinuousTouchTrajectory& view) {
    int points = inputSize / 2;
    if (points > STROKE_MAX_POINTS) points = STROKE_MAX_POINTS;  // the view holds no more
    view.nStrokeLen = points - 2;
    for (int i = 0; i < points; ++i) {
        view.aTouchTrj[i].x = touchData[2 * i];
        view.aTouchTrj[i].y = touchData[2 * i + 1];
    }
}

// Step 2: the scaled path length of the view's first nStrokeLen points.
float ScaledLength(const ContinuousTouchTrajectory& view, float* work) {
    int count = view.nStrokeLen > 0 ? view.nStrokeLen : 0;
    // A length taken from a longer list than the view holds counts only
    // the points it has.
    if (count > STROKE_MAX_POINTS) count = STROKE_MAX_POINTS;
    for (int i = 0; i < count; ++i) {
        work[2 * i] = view.aTouchTrj[i].x;
        work[2 * i + 1] = view.aTouchTrj[i].y;
    }
    float avg;
    ReloscaleFullScaling(work, count, &avg);
    return SegmentLength(work, count);
}

}  // namespace

float absf(float x) {
    return x > 0.0f ? x : -x;
}

double absf(double x) {
    return x > 0.0 ? x : -x;
}

int Cov2D(float* pInCoords, int nSize, float (*aOutCovariance)[2]) {
    if (nSize <= 0) return 1;
    float n = static_cast<float>(nSize);
    float mx = 0.0f;
    float my = 0.0f;
    for (int i = 0; i < nSize; ++i) {
        mx += pInCoords[2 * i];
        my += pInCoords[2 * i + 1];
    }
    mx /= n;
    my /= n;
    float sxx = 0.0f;
    float sxy = 0.0f;
    float syy = 0.0f;
    for (int i = 0; i < nSize; ++i) {
        pInCoords[2 * i] -= mx;
        pInCoords[2 * i + 1] -= my;
        sxx += pInCoords[2 * i] * pInCoords[2 * i];
        sxy += pInCoords[2 * i] * pInCoords[2 * i + 1];
        syy += pInCoords[2 * i + 1] * pInCoords[2 * i + 1];
    }
    // A single point has no spread (the divisor m - 1 would be 0).
    float divisor = nSize > 1 ? n - 1.0f : 1.0f;
    aOutCovariance[0][0] = sxx / divisor;
    aOutCovariance[0][1] = sxy / divisor;
    aOutCovariance[1][0] = sxy / divisor;
    aOutCovariance[1][1] = syy / divisor;
    return 0;
}

void Inv(double* a, double* inv_a) {
    double det = a[0] * a[3] - a[1] * a[2];
    if (det == 0.0) return;
    inv_a[0] = a[3] / det;
    inv_a[1] = -a[1] / det;
    inv_a[2] = -a[2] / det;
    inv_a[3] = a[0] / det;
}

void Eig2D(float (*aCovariance)[2], float (*aEigenvectors)[2]) {
    double m[4] = {aCovariance[0][0], aCovariance[0][1], aCovariance[1][0], aCovariance[1][1]};
    double v[2];
    PowerIteration(m, v);
    aEigenvectors[0][1] = static_cast<float>(v[0]);
    aEigenvectors[1][1] = static_cast<float>(v[1]);
    double inv[4];
    double det = m[0] * m[3] - m[1] * m[2];
    if (det != 0.0) {
        Inv(m, inv);
        PowerIteration(inv, v);
        aEigenvectors[0][0] = static_cast<float>(v[0]);
        aEigenvectors[1][0] = static_cast<float>(v[1]);
    }
}

void CalculateStrokeAngles(StrokesMultiTouchTrajectory& TrajectorySample) {
    sRnqmemHeap* heap = rnqmem_get();
    if (heap == nullptr) return;  // no work array: the front end allocates it first
    const int strokes = StrokeCount(TrajectorySample);
    for (int k = 0; k < strokes; ++k) {
        int first;
        int count;
        if (!StrokeSpan(TrajectorySample, k, first, count)) {
            TLOG(TOUCH_LOG_ERR, "CalculateStrokeAngles: SLZN");
            KytDebugTrace_uImg(KYT_AREA_AUE_STROKE, kTraceFile, 0);
            TrajectorySample.aStrokeAngle[k] = 0;  // no points, no axis
            continue;
        }
        float* work = heap->CalculateTrajLength_inputGest;
        for (int i = 0; i < count; ++i) {
            work[2 * i] = TrajectorySample.aTouchTrj[first + i].x;
            work[2 * i + 1] = TrajectorySample.aTouchTrj[first + i].y;
        }
        float cov[2][2];
        Cov2D(work, count, cov);
        // Only the principal axis (Eig2D's column 1) is read here, so the
        // iteration on the inverse matrix is left out.
        const double m[4] = {cov[0][0], cov[0][1], cov[1][0], cov[1][1]};
        double v[2];
        PowerIteration(m, v);
        const float u = static_cast<float>(v[0]);
        const float w = static_cast<float>(v[1]);
        TrajectorySample.aStrokeAngle[k] = static_cast<int>(Degrees(atan2f(w, u)));
    }
}

void CalcWithinStrokeSequence(StrokesMultiTouchTrajectory& TrajectorySample) {
    const int strokes = StrokeCount(TrajectorySample);
    for (int k = 0; k < strokes; ++k) {
        StrokeSequence& seq = TrajectorySample.aStrokeSeq[k];
        int first;
        int count;
        seq.XRelPos = NONE;
        seq.YRelPos = NONE;
        // A stroke with no points has no direction of its own.
        if (!StrokeSpan(TrajectorySample, k, first, count)) continue;
        const ARCStrokeTouchPoint& a = TrajectorySample.aTouchTrj[first];
        const ARCStrokeTouchPoint& b = TrajectorySample.aTouchTrj[first + count - 1];
        int dx = b.x - a.x;
        int dy = b.y - a.y;
        if (dx == 0 && dy == 0) continue;
        float deg = Degrees(atan2f(static_cast<float>(dy), static_cast<float>(dx)));
        float m = deg < 0.0f ? -deg : deg;
        bool positive = deg > 0.0f;
        // Horizontal band; the lower end of each band is open on the
        // positive side and closed on the negative side.
        bool horizontal = positive ? (m <= 22.5f || m > 157.5f) : (m < 22.5f || m >= 157.5f);
        bool vertical = positive ? (m > 67.5f && m <= 112.5f) : (m >= 67.5f && m < 112.5f);
        if (horizontal) {
            seq.XRelPos = Sign(dx);
        } else if (vertical) {
            seq.YRelPos = Sign(dy);
        } else {
            seq.XRelPos = Sign(dx);
            seq.YRelPos = Sign(dy);
        }
    }
}

void ConvertToMultiStrokeInterface(int16_t* pInTouchData, int nInputSize,
                                   StrokesMultiTouchTrajectory& TrajectorySample) {
    SplitStrokeList(pInTouchData, nInputSize, TrajectorySample);
    CalculateStrokeAngles(TrajectorySample);
    CalcWithinStrokeSequence(TrajectorySample);
}

int FindMatchAngles(float fG, float fT, int nRange) {
    float range = static_cast<float>(nRange);
    float lo = fT - range;
    float hi = fT + range;
    if (lo < fG && fG < hi) return 1;
    if (lo < -180.0f) return (fG >= -180.0f && fG <= hi) ? 1 : 0;
    if (hi > 180.0f) return (fG >= lo && fG <= 180.0f) ? 1 : 0;
    return 0;
}

int EvaluateMultiStrokeTrajectory(StrokesMultiTouchTrajectory& TrajectorySample,
                                  CustGestVarContainer& TrainedModel,
                                  ARCCriteriaSet& CurrentARCCriteriaSet) {
    const int n = TrajectorySample.nNumStrokes;
    if (TrainedModel.nNumStrokes != n) return 0;
    const int strokes = StrokeCount(TrajectorySample);
    int angles = 0;
    int directions = 0;
    for (int i = 0; i < strokes; ++i) {
        angles += FindMatchAngles(static_cast<float>(TrajectorySample.aStrokeAngle[i]),
                                  TrainedModel.aTrainedStrokeAngles[i],
                                  CurrentARCCriteriaSet.nAcceptAngleRange);
        if (TrajectorySample.aStrokeSeq[i].XRelPos == TrainedModel.aTrainedStrokeSeq[i].XRelPos)
            ++directions;
        if (TrajectorySample.aStrokeSeq[i].YRelPos == TrainedModel.aTrainedStrokeSeq[i].YRelPos)
            ++directions;
    }
    // Percentages come from configuration unchecked: formed in float, so an
    // out-of-range value cannot overflow.
    const float fn = static_cast<float>(strokes);
    float miss =
        static_cast<float>(CurrentARCCriteriaSet.nPercentMissStrokesAcceptThreshold) / 100.0f;
    if (angles < strokes - RoundHalfUp(miss * fn)) return 0;
    float keep =
        (100.0f -
         static_cast<float>(CurrentARCCriteriaSet.nPercentMissingDirectionControlAcceptThreshold)) /
        100.0f;
    return directions >= 2 * RoundHalfUp(keep * fn) ? 1 : 0;
}

void ConvertToSingleStrokeInf(int16_t* touchData, int inputSize,
                              ContinuousTouchTrajectory& SingleSample) {
    FillSingleStroke(touchData, inputSize, SingleSample);
}

float CalculateSingleTrajLength(ContinuousTouchTrajectory& TrajectorySample) {
    sRnqmemHeap* heap = rnqmem_get();
    if (heap == nullptr) return 0.0f;
    return ScaledLength(TrajectorySample, heap->CalculateTrajLength_inputGest);
}

float SingleStrokeLength(int16_t* pSingleInput, int nInputSize) {
    sRnqmemHeap* heap = rnqmem_get();
    if (heap == nullptr) return 0.0f;
    ContinuousTouchTrajectory& view = heap->EvaluateSingleStrokeTrajectory_SingleSample;
    FillSingleStroke(pSingleInput, nInputSize, view);
    const float length = ScaledLength(view, heap->CalculateTrajLength_inputGest);
    view.fTrajLength = length;
    return length;
}

int AcceptSingleStrokeLength(float length, int nDetectedGest, int nSizeFixSet,
                             const float* vfFixSetTrjLens, const CustGestVarContainer& TrainedModel,
                             const ARCCriteriaSet& CurrentARCCriteriaSet) {
    float ref;
    int percent;
    if (nDetectedGest > nSizeFixSet) {
        ref = TrainedModel.fTotalTrajLength;
        percent = CurrentARCCriteriaSet.nSingleStrokePercentAcceptTotalTrajLength;
    } else {
        // A built-in model index + 1: only the twelve reference lengths exist.
        if (nDetectedGest < 1 || nDetectedGest > STROKE_BUILTIN_MODELS) return 0;
        ref = vfFixSetTrjLens[nDetectedGest - 1];
        percent = CurrentARCCriteriaSet.nFixSetPercentAcceptTotalTrajLength;
    }
    float d = ref * (static_cast<float>(percent) / 100.0f);
    return (ref - d <= length && length <= ref + d) ? 1 : 0;
}

int EvaluateSingleStrokeTrajectory(int16_t* pSingleInput, int nInputSize, int nDetectedGest,
                                   int nSizeFixSet, const float* vfFixSetTrjLens,
                                   CustGestVarContainer& TrainedModel,
                                   ARCCriteriaSet& CurrentARCCriteriaSet) {
    if (rnqmem_get() == nullptr) return 0;
    const float length = SingleStrokeLength(pSingleInput, nInputSize);
    return AcceptSingleStrokeLength(length, nDetectedGest, nSizeFixSet, vfFixSetTrjLens,
                                    TrainedModel, CurrentARCCriteriaSet);
}
