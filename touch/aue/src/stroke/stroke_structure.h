// The per-stroke view of a trajectory and the stroke-structure checks a
// user symbol (or a built-in symbol's path length) must pass.
#pragma once

#include <stdint.h>

#include "aue/aue_stroke_models.h"

#define STROKE_MAX_POINTS 200
// Markers of a point list: x = -2 ends a stroke, x = -1 ends the list.
#define STROKE_END_MARKER (-2)
#define STROKE_LIST_END_MARKER (-1)

struct ARCStrokeTouchPoint {
    int16_t x;
    int16_t y;
};

struct StrokesMultiTouchTrajectory {
    int nNumStrokes;
    float fTotalTrajLength;  // training only
    int aStrokeLen[AUE_STROKE_MAX_STROKES];
    int aStrokeAngle[AUE_STROKE_MAX_STROKES];
    float aStrokeTrajLength[AUE_STROKE_MAX_STROKES];  // training only
    StrokeSequence aStrokeSeq[AUE_STROKE_MAX_STROKES];
    StrokeRelativePos aRelativePos[AUE_STROKE_MAX_STROKES];  // training only
    ARCStrokeTouchPoint aTouchTrj[STROKE_MAX_POINTS];
};

struct ContinuousTouchTrajectory {
    int nStrokeLen;
    float fTrajLength;
    ARCStrokeTouchPoint aTouchTrj[STROKE_MAX_POINTS];
};

// Stroke-structure acceptance criteria (percentages 0..100, degrees).
struct ARCCriteriaSet {
    int nFixSetPercentAcceptTotalTrajLength;
    int nAcceptAngleRange;
    int nPercentMissStrokesAcceptThreshold;
    int nPercentMissingDirectionControlAcceptThreshold;
    int nMultiStrokePercentAcceptTotalTrajLength;
    int nSingleStrokePercentAcceptTotalTrajLength;
    int nAcceptStrokeTrajLength[AUE_STROKE_MAX_STROKES];
};

// Splits a point list at its stroke ends into the trajectory's points and
// stroke lengths, for the detection list (16-bit) and the training list
// (32-bit) alike. A list that runs out is closed; points past the view's
// room are read and dropped.
template <typename T>
void SplitStrokeList(const T* pInTouchData, int nInputSize,
                     StrokesMultiTouchTrajectory& TrajectorySample) {
    int pos = 0;
    int stored = 0;
    int k = 0;
    for (;;) {
        TrajectorySample.aStrokeLen[k] = 0;
        int marker = STROKE_LIST_END_MARKER;
        while (pos + 1 < nInputSize) {
            const int x = pInTouchData[pos];
            const int y = pInTouchData[pos + 1];
            pos += 2;
            if (x == STROKE_LIST_END_MARKER || x == STROKE_END_MARKER) {
                marker = x;
                break;
            }
            if (stored < STROKE_MAX_POINTS) {
                TrajectorySample.aTouchTrj[stored].x = static_cast<int16_t>(x);
                TrajectorySample.aTouchTrj[stored].y = static_cast<int16_t>(y);
                ++stored;
                ++TrajectorySample.aStrokeLen[k];
            }
        }
        if (k + 1 == AUE_STROKE_MAX_STROKES || stored >= STROKE_MAX_POINTS ||
            marker == STROKE_LIST_END_MARKER)
            break;
        ++k;
    }
    TrajectorySample.nNumStrokes = k;
}

void ConvertToMultiStrokeInterface(int16_t* pInTouchData, int nInputSize,
                                   StrokesMultiTouchTrajectory& TrajectorySample);
void CalculateStrokeAngles(StrokesMultiTouchTrajectory& TrajectorySample);
void CalcWithinStrokeSequence(StrokesMultiTouchTrajectory& TrajectorySample);
int Cov2D(float* pInCoords, int nSize, float (*aOutCovariance)[2]);
void Eig2D(float (*aCovariance)[2], float (*aEigenvectors)[2]);
void Inv(double* a, double* inv_a);
float absf(float x);
double absf(double x);
int FindMatchAngles(float fG, float fT, int nRange);
int EvaluateMultiStrokeTrajectory(StrokesMultiTouchTrajectory& TrajectorySample,
                                  CustGestVarContainer& TrainedModel,
                                  ARCCriteriaSet& CurrentARCCriteriaSet);
void ConvertToSingleStrokeInf(int16_t* touchData, int inputSize,
                              ContinuousTouchTrajectory& SingleSample);
float CalculateSingleTrajLength(ContinuousTouchTrajectory& TrajectorySample);
int EvaluateSingleStrokeTrajectory(int16_t* pSingleInput, int nInputSize, int nDetectedGest,
                                   int nSizeFixSet, const float* vfFixSetTrjLens,
                                   CustGestVarContainer& TrainedModel,
                                   ARCCriteriaSet& CurrentARCCriteriaSet);
// The two halves of EvaluateSingleStrokeTrajectory, for a caller that checks
// one trajectory against several references: the scaled path length (the
// single-stroke view and the work array filled as the check fills them;
// 0 without the scratch record) and its check against one reference.
float SingleStrokeLength(int16_t* pSingleInput, int nInputSize);
int AcceptSingleStrokeLength(float length, int nDetectedGest, int nSizeFixSet,
                             const float* vfFixSetTrjLens, const CustGestVarContainer& TrainedModel,
                             const ARCCriteriaSet& CurrentARCCriteriaSet);
