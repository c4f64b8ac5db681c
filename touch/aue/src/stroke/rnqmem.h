// The stroke classifier's scratch record and training buffers: allocated
// once with the classifier front end, reused by every detection and training.
#pragma once

#include <stdint.h>

#include "aue/aue_stroke_models.h"
#include "stroke_detector.h"
#include "stroke_models.h"
#include "stroke_structure.h"

// The longest observation sequence training scores.
#define RNQMEM_TRAINING_STEPS 200

struct sRnqmemHeap {
    float CalculateTrajLength_inputGest[STROKE_DETECTOR_MAX_VALUES];
    ContinuousTouchTrajectory EvaluateSingleStrokeTrajectory_SingleSample;
    GestureDetectorTrajectory RnqWrapper_GestDetector;
    int16_t RnqEvaluateSingleInput_vectSingleInput[STROKE_DETECTOR_MAX_VALUES];
    StrokesMultiTouchTrajectory RnqEvaluateSingleInput_TrajectorySample;
    CustGestVarContainer RnqEvaluateSingleInput_TrainedStrokeAngleModel;
    ARCCriteriaSet RnqEvaluateSingleInput_CurrentARCCriteriaSet;
    MCCCriteriaSet RnqEvaluateSingleInput_CurrentMCCCriteriaSet;
    Manager manager_instance;
};

// 12,512 bytes with 4-byte pointers; the record holds four pointers.
static_assert(sizeof(sRnqmemHeap) == 12512 + 4 * (sizeof(void*) - 4), "sRnqmemHeap");

void rnqmem_alloc();
void rnqmem_free();
int rnqmem_size();
sRnqmemHeap* rnqmem_get();

// Training's work arrays (in a namespace: their names are common parameter
// names elsewhere).
namespace rnqmem {
extern float* vectConcatenatedInput;                       // [2000]
extern StrokesMultiTouchTrajectory* MultiStrokeSampleSet;  // [5]
extern ContinuousTouchTrajectory* ContinuousSampleSet;     // [5]
extern float* vectCurrentTraj;                             // [400]
extern float* AllTrajs;                                    // [2000]
extern int* nSeqLength;                                    // [5]
extern double* mBMat;                                      // [RNQMEM_TRAINING_STEPS][4]
extern int* vExtractedSeq;                                 // [200]
extern double* mSumGammaKMat;                              // [256]
extern double* vScale;                                     // [200]
extern double* mAlpha;                                     // [800]
extern double* mBeta;                                      // [800]
extern double* mGammaMat;                                  // [800]
extern double* mGammaLCkSum;                               // [256]
extern double* vLCscale;                                   // [200]
extern int* aSingleSample;                                 // [400]
}  // namespace rnqmem

// Element counts of the training arrays, in allocation order.
#define RNQMEM_CONCATENATED_INPUT 2000
#define RNQMEM_SAMPLE_SETS 5
#define RNQMEM_CURRENT_TRAJ 400
#define RNQMEM_ALL_TRAJS 2000
#define RNQMEM_SEQ_LENGTHS 5
#define RNQMEM_BMAT (RNQMEM_TRAINING_STEPS * AUE_STROKE_HMM_STATES)
#define RNQMEM_EXTRACTED_SEQ 200
#define RNQMEM_SUM_GAMMA_K 256
#define RNQMEM_SCALE 200
#define RNQMEM_ALPHA 800
#define RNQMEM_BETA 800
#define RNQMEM_GAMMA 800
#define RNQMEM_GAMMA_LC_SUM 256
#define RNQMEM_LC_SCALE 200
#define RNQMEM_SINGLE_SAMPLE 400
