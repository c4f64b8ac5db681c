// The stroke model buffer shared with the host: five user symbol slots, each
// a four-state hidden Markov model and its stroke structure. Little-endian,
// IEEE single-precision floats, no header.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define AUE_STROKE_USER_SLOTS 5
#define AUE_STROKE_HMM_STATES 4
#define AUE_STROKE_ALPHABET_SIZE 64
#define AUE_STROKE_PATH_CENTROIDS 12
#define AUE_STROKE_MAX_STROKES 15

// Direction of a stroke along one axis.
enum RelativePosition : int8_t { LOWER = -1, NONE = 0, HIGHER = 1 };

struct StrokeSequence {
    RelativePosition XRelPos;
    RelativePosition YRelPos;
};

// Where a stroke starts against the end of the previous one.
struct StrokeRelativePos {
    int32_t XRelPos;
    int32_t YRelPos;
};

struct HMMParamSetFLOAT {
    float vPrior[AUE_STROKE_HMM_STATES];
    float mTransMat[AUE_STROKE_HMM_STATES][AUE_STROKE_HMM_STATES];    // [from][to]
    float mSObsMat[AUE_STROKE_ALPHABET_SIZE][AUE_STROKE_HMM_STATES];  // [character][state]
    float vectMinMedians[AUE_STROKE_HMM_STATES];
    float vfPathCentroids[AUE_STROKE_PATH_CENTROIDS][2];
};

struct CustGestVarContainer {
    int32_t GestID;
    int32_t nNumStrokes;
    float fTotalTrajLength;
    float aTrainedStrokeAngles[AUE_STROKE_MAX_STROKES];
    float aTrainedTrajLength[AUE_STROKE_MAX_STROKES];
    StrokeRelativePos aTrainedRelPos[AUE_STROKE_MAX_STROKES];
    StrokeSequence aTrainedStrokeSeq[AUE_STROKE_MAX_STROKES];
};

struct TrainedModelType {
    int32_t vDefinedSymbols[AUE_STROKE_USER_SLOTS];
    HMMParamSetFLOAT vTrainedHMMModel[AUE_STROKE_USER_SLOTS];
    CustGestVarContainer vTrainedRnqModel[AUE_STROKE_USER_SLOTS];
};

static_assert(sizeof(StrokeSequence) == 2, "StrokeSequence");
static_assert(sizeof(StrokeRelativePos) == 8, "StrokeRelativePos");
static_assert(sizeof(HMMParamSetFLOAT) == 1216, "HMMParamSetFLOAT");
static_assert(offsetof(HMMParamSetFLOAT, mTransMat) == 16, "HMMParamSetFLOAT");
static_assert(offsetof(HMMParamSetFLOAT, mSObsMat) == 80, "HMMParamSetFLOAT");
static_assert(offsetof(HMMParamSetFLOAT, vectMinMedians) == 1104, "HMMParamSetFLOAT");
static_assert(offsetof(HMMParamSetFLOAT, vfPathCentroids) == 1120, "HMMParamSetFLOAT");
static_assert(sizeof(CustGestVarContainer) == 284, "CustGestVarContainer");
static_assert(offsetof(CustGestVarContainer, nNumStrokes) == 4, "CustGestVarContainer");
static_assert(offsetof(CustGestVarContainer, fTotalTrajLength) == 8, "CustGestVarContainer");
static_assert(offsetof(CustGestVarContainer, aTrainedStrokeAngles) == 12, "CustGestVarContainer");
static_assert(offsetof(CustGestVarContainer, aTrainedTrajLength) == 72, "CustGestVarContainer");
static_assert(offsetof(CustGestVarContainer, aTrainedRelPos) == 132, "CustGestVarContainer");
static_assert(offsetof(CustGestVarContainer, aTrainedStrokeSeq) == 252, "CustGestVarContainer");
static_assert(sizeof(TrainedModelType) == 7520, "TrainedModelType");
static_assert(offsetof(TrainedModelType, vTrainedHMMModel) == 20, "TrainedModelType");
static_assert(offsetof(TrainedModelType, vTrainedRnqModel) == 6100, "TrainedModelType");
