// The stroke detector object and the HMM criteria of one detection. The
// detection itself comes with the detector; this holds its state and the
// geometric confirmation of a built-in candidate.
#pragma once

#include <stdint.h>

#include "aue/aue_stroke_models.h"
#include "stroke_models.h"
#include "stroke_scoring.h"
#include "stroke_structure.h"

#define STROKE_DETECTOR_MAX_VALUES 400
#define STROKE_OBSERVATIONS_MAX 200
#define STROKE_INCLUDED_FLAGS 17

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
