// Finger-count classifier of the blobs at the labeller's noise-threshold
// level: how likely each holds one, two, three or four fingers. The rest of
// the pipeline reads the results through the three read-outs below; while
// the classifier is switched off its status reads false and every rule that
// depends on it is skipped.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_config.h"
#include "algo/vrex_mlev.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_GMM_MAX_BLOBS 20
#define VREX_GMM_FINGER_COUNTS 4
#define VREX_GMM_MAX_PATCH 150  // pixels of one blob's bounding box at most

// Work object of the classifier, one per touch-processing instance.
typedef struct gmm_internal_obj_t {
    int resampleSize;
    int singleObjMaxRowCount, singleObjMaxColCount;
    int numCentroidsOne, numCentroidsTwo, numCentroidsThree, numCentroidsFour;
    int maxInvPerFrm;
    int tinyTrackerDist, tinyTrackerPeakVal, tinyTrackerPixelCnt;
    int featureLen;
    int featureLenDivBy4;
    int featureLenDivBy4Remain;
    int invokeCnt;
    int* row;
    int* col;
    int* st_row;
    int* st_col;
    int* numHypChosen;
    int** hypChosen;
    int* pNClassOut;
    int* numMaxPoints;
    uint8_t** maxPointElemXY;
    float** gmmMaxLogProb;
    uint8_t** gmmChosenIdx;
    uint8_t** classMapInput;
    uint8_t* classMapOutput;
    int32_t** img;
    int32_t** maxValley;
} gmm_internal_obj_t;

// Classifies the blobs of the noise-threshold level of pML; 1 after a
// classification, -1 when the level's blobs cannot be taken, 0 otherwise.
// initHistory clears the blob tracker instead of classifying.
int vrex_gmm_process(const mlev_t* pML, gmm_internal_obj_t* intObj, const int32_t* input,
                     const int32_t* tvec, int32_t maxVal, bool initHistory,
                     const vrex_config_neural_network_type* neural,
                     const vrex_config_neural_network_type* neural_lgt);
// Blob i's probabilities of 1..4 fingers at entries 4i..4i+3.
float* vrex_gmm_likelihoods(void);
// The last process call classified the frame.
bool vrex_gmm_procStatus(void);
// The largest log-probability of the last blob evaluated in the frame.
float* vrex_Get_NeuralNet_Combined_Log_Probabilities(void);

#ifdef __cplusplus
}
#endif
