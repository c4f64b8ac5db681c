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

// Blob tracker record.
typedef struct gmm_internal_history_obj_t {
    int occupied;  // 0 free, 1 seen in the previous frame, 2 updated in this frame
    float row_coord, col_coord;
    int num_peaks;
    int rows, cols;
    int pixel_cnt;
    int32_t peak_val;
    float maxLogProbSmoothed[VREX_GMM_FINGER_COUNTS];
    int frmCnt;
    int decisionHistory[VREX_GMM_FINGER_COUNTS];
} gmm_internal_history_obj_t;

// 0, or -1 with nothing left allocated.
int vrex_gmm_internal_obj_mem_alloc(gmm_internal_obj_t* intObj);
int vrex_gmm_cfg_setup(const vrex_config_finger_separation_type* fingerSeparationCfg,
                       gmm_internal_obj_t* intObj, const vrex_config_neural_network_type* neural);
void vrex_gmm_cfg_memfree(void);
// Safe on a partly allocated object.
void vrex_gmm_internal_obj_mem_free(gmm_internal_obj_t* intObj);

// Steps of the process call.
int vrex_gmm_fill_up_internal_obj(const mlev_t* pML, const int32_t* input,
                                  gmm_internal_obj_t* intObj, int l);
void vrex_gmm_pick_hyp(const mlev_t* pML, gmm_internal_obj_t* intObj, int l,
                       gmm_internal_history_obj_t* intHistoryObj, int32_t inputLevelThre,
                       float* pLklihood, const vrex_config_neural_network_type* neural,
                       const vrex_config_neural_network_type* neural_lgt);
int vrex_gmm_calcBasicProperties(const int32_t* scratch, int rows, int cols, uint8_t* maxPointCoord,
                                 int stRow, int stCol, gmm_internal_history_obj_t* intHisObj,
                                 int32_t* maxValley);
void vrex_gmm_sortMaxPoints(const int32_t* scratch, int rows, int cols, uint8_t* maxPointCoord,
                            int numMaxPoints);
void vrex_gmm_sort_and_keep_track_of_idx(const float* input, int* sortedIdx, int size);
// Run-time switch; true at start.
bool vrex_gmm_rt_enabled(void);

// Classifies the blobs of the noise-threshold level of pML; 1 after a
// classification, -1 when the level's blobs cannot be taken, 0 otherwise.
// initHistory clears the blob tracker instead of classifying.
int vrex_gmm_process(const mlev_t* pML, gmm_internal_obj_t* intObj, const int32_t* input,
                     const int32_t* tvec, int32_t maxVal, bool initHistory,
                     const vrex_config_neural_network_type* neural,
                     const vrex_config_neural_network_type* neural_lgt);
// Blob i's probabilities of 1..4 fingers at entries 4i..4i+3.
float* vrex_gmm_likelihoods(void);

// Offered operations no per-frame step calls.
// Log-probability of a 16-bit feature vector under one mixture component.
float vrex_gmm_calcLogProb(const int16_t* vector, int32_t gConst, const int16_t* mean,
                           const int16_t* invCov, int len, int featureLenDivBy4,
                           int featureLenDivBy4Remain);
// The level whose threshold first passes an eighth of the peak, less one.
int vrex_gmm_pick_gmm_input_level(int totalLevel, const int32_t* tvec, int32_t maxVal,
                                  const vrex_config_neural_network_type* neural);
// Tracker over the 20 records: the record a blob continues, or -1.
int vrex_gmm_lookIntoHistory(gmm_internal_history_obj_t* intHistoryObj,
                             const gmm_internal_history_obj_t* local_obj,
                             const gmm_internal_obj_t* intObj);
bool vrex_gmm_historyTracked(float minDist, int32_t peak_val_diff, int pixel_cnt_diff,
                             int num_peaks_diff, const gmm_internal_obj_t* intObj);
void vrex_gmm_updateHistoryProperties(gmm_internal_history_obj_t* dst,
                                      const gmm_internal_history_obj_t* src);
int vrex_gmm_insertHistoryNewEntry(gmm_internal_history_obj_t* dstArrayPtr,
                                   const gmm_internal_history_obj_t* src);
void vrex_gmm_updateHistory(gmm_internal_history_obj_t* intHistoryObj);
// The last process call classified the frame.
bool vrex_gmm_procStatus(void);
// A frame the classifier does not run in: its status is not the last frame's.
void vrex_gmm_clear_status(void);
// The largest log-probability of the last blob evaluated in the frame.
float* vrex_Get_NeuralNet_Combined_Log_Probabilities(void);

#ifdef __cplusplus
}
#endif
