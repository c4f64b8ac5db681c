// Training of a user symbol: the acceptance test against the symbols that
// exist, the stroke-structure and hidden Markov model trainers, and the
// re-estimation behind the latter. Runs on the engine's command thread, in
// the classifier's scratch memory; nothing here allocates.
#pragma once

#include <stdint.h>

#include "aue/aue_stroke_models.h"
#include "stroke_detector.h"
#include "stroke_structure.h"

// Values of a training point list that are read.
#define STROKE_TRAINING_MAX_VALUES 2000
// Samples the trainers hold; later ones replace the last.
#define STROKE_TRAINING_MAX_SAMPLES 5
// Pairs one sample may bring to the acceptance test.
#define STROKE_TRAINING_MAX_EVAL_PAIRS 998
// Pairs of one sample the trainers read before closing it.
#define STROKE_TRAINING_SAMPLE_PAIRS 198
// Longest observation string of training.
#define STROKE_TRAINING_MAX_STEPS 200
// Re-estimation cycles of a training.
#define STROKE_TRAINING_MAX_CYCLES 1000

// Results of RnqTrainACustomGesture besides an engine index.
#define STROKE_TRAIN_BAD_SLOT 100
#define STROKE_TRAIN_DONE (-1)
// Statuses of TrainHMMModel; the driver passes the non-negative ones on.
#define STROKE_TRAIN_HMM_NO_SAMPLE 0
#define STROKE_TRAIN_HMM_NO_MEMORY 1
#define STROKE_TRAIN_HMM_OK (-1)

// Double-precision twin of HMMParamSetFLOAT.
struct HMMParamSet {
    double vPrior[AUE_STROKE_HMM_STATES];
    double mTransMat[AUE_STROKE_HMM_STATES][AUE_STROKE_HMM_STATES];    // [from][to]
    double mSObsMat[AUE_STROKE_ALPHABET_SIZE][AUE_STROKE_HMM_STATES];  // [character][state]
    float vectMinMedians[AUE_STROKE_HMM_STATES];
    float vfPathCentroids[AUE_STROKE_PATH_CENTROIDS][2];
};

// The quantisation alphabet as a string: character i is '0' + i.
struct HMMAlphabetTrainingTag {
    char Vector[AUE_STROKE_ALPHABET_SIZE + 1];
    int nLength;
};

// One observation string of training.
struct HMMTrainingString {
    char Vector[STROKE_TRAINING_MAX_STEPS];
    int nLength;
};

// Working memory of one training Viterbi pass, for up to 200 steps.
struct ViterbiWorkingMemoryTrainingTag {
    int* vectPSI;             // [4n], 4t + j
    int* vectQOPTIM;          // [n + 1]
    int* vectLocalSequence;   // [n + 1]
    int* vectLocalObsVector;  // [n + 1]
    float* vectB;             // [4n]
    float* vectDELTA;         // [4n]
    float* vectLocalProbabs;  // [n]
};

// Driver: trains slot gestureNumber - 1 (gestureNumber 1..5) from the
// training list. -1 when the symbol is trained and written; 100 for a slot
// number out of range; otherwise the engine index of an existing symbol a
// sample was taken for, or a training status (0: no sample of five points,
// 1: no working memory). A failed training leaves its slot reset.
int RnqTrainACustomGesture(int* touchData, int& inActualSize, int gestureNumber,
                           FixSetPublicCriteriaParams_Internal& FixSetPublicParams,
                           CustomSetPublicCriteriaParams_Internal& CustomSetPublicParams,
                           unsigned char* gest_included);

// Acceptance test: -1 when no sample is an existing symbol, else the first
// recognised sample's engine index.
int ExamineMultipleSamples(int* pInTouchData, int& nInputSize,
                           FixSetPublicCriteriaParams_Internal& FixSetPublicParams,
                           CustomSetPublicCriteriaParams_Internal& CustomSetPublicParams,
                           CustomSetPrivateCriteriaParams_Internal& CustomSetPrivateParams,
                           unsigned char* gest_included);

// Training variant of the detection driver: the stroke-structure criteria
// come from the caller. The list holds at least 400 values.
int RnqEvaluateSingleInput(short* touchData, int inputSize,
                           FixSetPublicCriteriaParams_Internal& FixSetPublicParams,
                           CustomSetPublicCriteriaParams_Internal& CustomSetPublicParams,
                           CustomSetPrivateCriteriaParams_Internal& CustomSetPrivateParams,
                           unsigned char& gest_included);

// The list without its -2 values, as floats; inputSize loses one per -2.
// pOutTouchData holds 2000 values.
void ConvertToHMMFormatTRAIN(int* pInTouchData, int& inputSize, float* pOutTouchData);

// Strokes of the first sample (x == -2 pairs before the first x == -1).
// Reads at most nMaxValues values.
int DetectNumStrokes(int* pInTouchData, int nMaxValues = STROKE_TRAINING_MAX_VALUES);

// Stroke-structure training.
void TrainMultiStrokeClassifiers(int* pInTouchData, int nInputSize,
                                 StrokesMultiTouchTrajectory* SampleSet,
                                 CustGestVarContainer& TrainedModel);
void TrainSingleStrokeClassifiers(int* pInTouchData, int nInputSize,
                                  ARCCriteriaSet CurrentARCCriteriaSet,
                                  ContinuousTouchTrajectory* SampleSet,
                                  CustGestVarContainer& TrainedModel);
void ConvertToMultiStrokeInterfaceTraining(int* pInTouchData, int nInputSize,
                                           StrokesMultiTouchTrajectory& TrajectorySample);
float CalculateMultiTrajLength(StrokesMultiTouchTrajectory& TrajectorySample);
void StrokesRelativePosition(StrokesMultiTouchTrajectory& TrajectorySample);
void TrainStrokesRelPos(StrokesMultiTouchTrajectory* SampleSet, int nNumSamples, int nNumStrokes,
                        StrokeRelativePos* TrainedStRelPos);
void TrainStrokeSequence(StrokesMultiTouchTrajectory* SampleSet, int nNumSamples, int nNumStrokes,
                         StrokeSequence* TrainedStSeq);
void ConvertToSingleStrokeInfTraining(int* touchData, int inputSize,
                                      ContinuousTouchTrajectory& SingleSample);

// Hidden Markov model training. Result: 0 when no sample has five points,
// 1 when the working memory is missing, -1 when trained; the last sample's
// best-path log-likelihood goes to *pfLastLikelihood when given.
int TrainHMMModel(float* pInTouchData, int nInputSize, HMMParamSet& TrainedHMMParamSet,
                  float* pfLastLikelihood = nullptr);
int Kmeans2D(float* AllTrajs, int nNumDataPoints, int nNumClusters, float (*vfCentroids)[2]);
int FindClosestCentroid(float fCurrA, float fCurrB, int nNumClusters, float (*vfCentroids)[2]);
void Smoother(double (*obsmat)[4], int leng, int wid, double (*smoothed_obsmat)[4]);
float ViterbiMedianTrain(HMMTrainingString XSeq, int nSeqLength, HMMAlphabetTrainingTag HMMAlphabet,
                         ViterbiWorkingMemoryTrainingTag* pViterbiWorkingMemory,
                         float* vectOutputMedians, const double* vPrior,
                         const double (*mTransMat)[4], const double (*mObsMat)[4]);
void MapTrajectoryOverCodeVectorsTraining(float* vTraj, int nT, const float* alphabet, int nA,
                                          HMMAlphabetTrainingTag HMMAlphabet, int* vExtractedSeq,
                                          HMMTrainingString& XSeq);
void RemoveConsecRepeatsTraining(HMMTrainingString XSeq, int nInStrLength,
                                 HMMTrainingString& Out_seq, int& nOutStrLength);
void BuildTrainingAlphabet(HMMAlphabetTrainingTag& HMMAlphabet);
// Points the seven arrays into the scratch memory; 0 when they are there.
int AssignMemViterbiMedTraining(ViterbiWorkingMemoryTrainingTag* ViterbiWorkingMemory,
                                int nTotalLength);
void ResetViterbiMemoryTraining(ViterbiWorkingMemoryTrainingTag* pViterbiWorkingMemory,
                                short nTotalLength);
void DeleteMemViterbiMedTraining(ViterbiWorkingMemoryTrainingTag* ViterbiWorkingMemory);

// Baum-Welch re-estimation over the first nNumSequences (at most five)
// strings. The initial model comes from rand(), which is not seeded here.
float HMM_ForwardBackward(const HMMTrainingString* XSeq, const int nNumSequences,
                          const int nMaxCycles, const HMMAlphabetTrainingTag HMMAlphabet,
                          double* vPrior, double (*mTransMat)[4], double (*mObsMat)[4]);
