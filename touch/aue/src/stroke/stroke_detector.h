// The stroke detector object and the HMM criteria of one detection. The
// detection itself comes with the detector; this holds its state and the
// geometric confirmation of a built-in candidate.
#pragma once

#include <stdint.h>

#include "aue/aue_config.h"
#include "aue/aue_stroke_models.h"
#include "stroke_models.h"
#include "stroke_scoring.h"
#include "stroke_structure.h"

#define STROKE_DETECTOR_MAX_VALUES 400
#define STROKE_OBSERVATIONS_MAX 200
#define STROKE_INCLUDED_FLAGS 17
// Candidate entries Process keeps; the configuration bounds the window to 1..5.
#define STROKE_BESTMATCH_MAX 5
// Longer point lists are cut to the front end's 400 values.
#define STROKE_DETECTOR_CUT_SIZE 395

// The configuration packet's records hold the same fields in the same order.
typedef StrokeCGSettings RnqSettings;
typedef StrokeGestureDetectorParams GestureDetectorParams;

// Criteria of the built-in models as the front end keeps them.
struct FixSetPublicCriteriaParams_Internal {
    float vDistMax[STROKE_BUILTIN_MODELS];
    int vPathThresh[STROKE_BUILTIN_MODELS];
    int vFlexibilityVar[STROKE_BUILTIN_MODELS];
    RnqSettings sCGSettings;
    GestureDetectorParams sGestureParams;
};
typedef FixSetPublicCriteriaParams_Internal FixSetPublicCriteriaParams;

// Criteria of the user slots: single-stroke ones for one-stroke drawings.
struct CustomSetPublicCriteriaParams_Internal {
    float vCustomSingle_DistMax[AUE_STROKE_USER_SLOTS];
    int vCustomSingle_PathThresh[AUE_STROKE_USER_SLOTS];
    int vCustomSingle_FlexibilityVar[AUE_STROKE_USER_SLOTS];
    float vCustomMulti_DistMax[AUE_STROKE_USER_SLOTS];
    int vCustomMulti_PathThresh[AUE_STROKE_USER_SLOTS];
    int vCustomMulti_FlexibilityVar[AUE_STROKE_USER_SLOTS];
};
typedef CustomSetPublicCriteriaParams_Internal CustomSetPublicCriteriaParams;

struct CustomSetPrivateCriteriaParams_Internal {
    int nAcceptAngleRange;
    int nMultiStrokePercentAcceptTotalTrajLength;
    int nFixSetPercentAcceptTotalTrajLength;
    int nPercentMissStrokesAcceptThreshold;
    int nPercentMissingDirectionControlAcceptThreshold;
    int nSingleStrokePercentAcceptTotalTrajLength;
};
typedef CustomSetPrivateCriteriaParams_Internal CustomSetPrivateCriteriaParams;

// HMM acceptance criteria of one detection; user entries 5..11 are not read.
struct MCCCriteriaSet {
    uint8_t bSetFixCriteria;
    float vFixSet_DistMax[STROKE_BUILTIN_MODELS];
    int vFixSet_PathThresh[STROKE_BUILTIN_MODELS];
    int vFixSet_FlexibilityVar[STROKE_BUILTIN_MODELS];
    float vCustomSingle_DistMax[STROKE_BUILTIN_MODELS];
    int vCustomSingle_PathThresh[STROKE_BUILTIN_MODELS];
    int vCustomSingle_FlexibilityVar[STROKE_BUILTIN_MODELS];
    float vCustomMulti_DistMax[STROKE_BUILTIN_MODELS];
    int vCustomMulti_PathThresh[STROKE_BUILTIN_MODELS];
    int vCustomMulti_FlexibilityVar[STROKE_BUILTIN_MODELS];
};

class GestureDetectorTrajectory {
  public:
    void init(int& ErrorFlag, int nTotalNumDatapoints, uint8_t* gest_list);
    void SetSensParams(const int* c_vPathThresh, const float* c_distMax,
                       const int* c_vFlexibilityVar);
    void SetIncludedGests(uint8_t* gest_list);
    void ResetDetected();
    // A built-in engine index (1..9), a user engine index (15..19) or -1.
    int Process(GestureDetectorParams sParams, int16_t* CoordTraj, int nLength,
                StrokesMultiTouchTrajectory* TrajectorySample,
                ARCCriteriaSet* pCurrentARCCriteriaSet, MCCCriteriaSet* pCurrentMCCCriteriaSet);
    // A built-in model index (0..11), a user engine index or -1; the winner
    // and its log-likelihood go to the first candidate entry.
    int DetectGesture(GestureDetectorParams sParams, int16_t* CoordTraj, int* BestMatches,
                      float* BestLikelihoods);
    void deinit();

    // nBestMatch when the geometric rule of that built-in model holds on the
    // scaled current trajectory of nLength points, else -1; any value that
    // is no built-in model index passes unchanged. CoordTraj is not read.
    int EvalHeuristicaly(int nBestMatch, float* CoordTraj, int nLength);

    ViterbiWorkingMemoryTag ViterbiWorkingMemory;
    HMMAlphabetTag HMMAlphabet;
    int16_t DetectGesture_vExtractedSeq[STROKE_OBSERVATIONS_MAX];
    int m_nParam_Min_InspWindowSize;
    float m_distMax[STROKE_BUILTIN_MODELS];
    int m_vPathThresh[STROKE_BUILTIN_MODELS];
    int m_vFlexibilityVar[STROKE_BUILTIN_MODELS];
    float m_vectCurrentTraj[STROKE_DETECTOR_MAX_VALUES];  // x, y pairs, rescaled in place
    int m_nInputIndex;
    char m_Out_seq[STROKE_OBSERVATIONS_MAX];
    StrokesMultiTouchTrajectory* m_pCurrentSMTrajectory;
    ARCCriteriaSet* m_pCurrentARCCriteriaSet;
    MCCCriteriaSet* m_pCurrentMCCCriteriaSet;
    uint8_t gest_included[STROKE_INCLUDED_FLAGS];
    CustGestVarContainer TrainedRnqModel;
    char XSeq[STROKE_OBSERVATIONS_MAX];
    HMMParamSetFLOAT TrainedHMMModel;
};

void SetFixSetPublicCriteriaParams(FixSetPublicCriteriaParams& FixSetPublicParams,
                                   MCCCriteriaSet& CurrentMCCCriteriaSet);
void SetCustomSetPublicCriteriaParams(CustomSetPublicCriteriaParams& CustomSetPublicParams,
                                      MCCCriteriaSet& CurrentMCCCriteriaSet);
void SetCustomSetPrivateCriteriaParams(CustomSetPrivateCriteriaParams& CustomSetPrivateParams,
                                       ARCCriteriaSet& CurrentARCCriteriaSet);

// The engine index of one drawn trajectory: x, y pairs, (-2, -2) after each
// stroke and (-1, -1) at the end, in a buffer of at least 400 values. Needs
// the scratch record; with no trained-model buffer no user symbol is found.
int RnqEvaluateSingleInput(int16_t* touchData, int inputSize,
                           FixSetPublicCriteriaParams& FixSetPublicParams,
                           CustomSetPublicCriteriaParams& CustomSetPublicParams,
                           uint8_t& gest_included);
