// Trajectory scaling, code-vector quantisation and Viterbi scoring of the
// stroke detector, and the small helpers they share.
#pragma once

#include <stdint.h>

#include "aue/aue_stroke_models.h"

#define LEAST_LIKELY (-999999.0f)
#define VITERBI_MAX_OBSERVATIONS 200

struct HMMAlphabetTag {
    char Vector[AUE_STROKE_ALPHABET_SIZE];
    int nLength;
};

// Working memory of one scoring, for at most 200 observations.
struct ViterbiWorkingMemoryTag {
    int16_t vectPSI[VITERBI_MAX_OBSERVATIONS * AUE_STROKE_HMM_STATES];  // 4t + j
    int16_t vectQOPTIM[VITERBI_MAX_OBSERVATIONS + 1];
    int16_t vectLocalObsVector[VITERBI_MAX_OBSERVATIONS + 1];
    float vectLocalProbabs[VITERBI_MAX_OBSERVATIONS];
};

void ReloscaleFullScaling(float* pInTraj, const int nTrajLength, float* fAvgVariation);
void MapTrajectoryOverCodeVectors(float* vTraj, int nT, const float* alphabet, int nA,
                                  HMMAlphabetTag HMMAlphabet, int16_t* vExtractedSeq, char* XSeq);
void RemoveConsecRepeats(char* XSeq, int nInStrLength, char* Out_seq, int& nOutStrLength);
float ViterbiMedianFLOAT(char* XSeq, const int nSeqLength, const int nGestNum,
                         HMMAlphabetTag& HMMAlphabet,
                         ViterbiWorkingMemoryTag* pViterbiWorkingMemory, float* vectOutputMedians,
                         HMMParamSetFLOAT* TrainedHMMModel);
void ResetViterbiMemory(ViterbiWorkingMemoryTag* pViterbiWorkingMemory, int16_t nTotalLength);
int CheckPath(float* vTraj, int nT, const float* alphabet, int nA, float distMax);
int HMM_find_first_of(char* str, int str_size, char chr);

float __MAX(const float* pInVector, const int nLength, int nStep);
float __MIN(const float* pInVector, const int nLength, int nStep);
float __MEAN(const float* pInVector, const int nLength, int nStep);
float __MEDIAN(float* pInVector, const int nLength);
int Compare32(const void* pArg1, const void* pArg2);
float EucDist(float x1, float y1, float x2, float y2);
void imgclr(void* mem, int width, int height, int stride);
