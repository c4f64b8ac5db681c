// Threshold optimiser: once per frame it sets the peak and energy
// thresholds, has the multi-level labeller cut the Q4 image at 16 levels,
// proposes the telling levels as segmentation hypotheses, marks the valid
// blobs of each and looks for thin stylus tips.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_config.h"
#include "algo/vrex_gmm_classifier.h"
#include "algo/vrex_mhype.h"
#include "algo/vrex_mlev.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OPTTHRESH_MAX_COUNT 51  // blob counts tracked per frame: 0..50
#define OPTTHRESH_MAX_LEVELS 50
#define OPTTHRESH_MAX_STYLUS 4
#define OPTTHRESH_MAX_VALID_BLOBS 20
#define OPTTHRESH_NO_TOUCH (-101)  // internal code of a frame without touches

typedef struct stylus_1mm_hypothesis_struct {
    int blobID;          // class index (0-based) at level
    int32_t likelihood;  // the blob's peak value
    int level;
    int area;
    int x, y;
} stylus_1mm_hypothesis_struct;

typedef struct stylus_1mm_struct {
    int nStylus;
    stylus_1mm_hypothesis_struct stylus[OPTTHRESH_MAX_STYLUS];
} stylus_1mm_struct;

typedef struct opthresh_ml_additional_info {
    char hasChargerNoise;
    int32_t* plPingOriginal;  // the image before charger-noise filtering
    int32_t maxValOriginal;
} opthresh_ml_additional_info;

typedef struct OptThresh_Struct {
    int runlengths[OPTTHRESH_MAX_COUNT];
    int32_t first[OPTTHRESH_MAX_COUNT];
    int32_t last[OPTTHRESH_MAX_COUNT];
    int32_t last_aboveMinThresh[OPTTHRESH_MAX_COUNT];
    int _nvec[OPTTHRESH_MAX_COUNT];
    int* nvec;  // &_nvec[1]: nvec[-1] is the sentinel
    int ntvec;
    int32_t tvec[OPTTHRESH_MAX_LEVELS];
    int optThreshWeighing;
    int32_t minV;
    int32_t peakThresh;
    bool stylusEnabled;
    int32_t peakThresh_1mmStylus;
    int32_t energhThresh_1mmStylus;
    int32_t peakThresh_1mmStylus_detection_level;
    int32_t energyThresh_water;
    int32_t peakThresh_water;
    int32_t peakThresh_adj;
    int32_t peakThresh_1mmStylus_adj;
    int32_t peakThresh_plate_adj;
    int32_t energyThresh_adj;
    int selectedLevel;
    uint8_t* pucClassMap;
    int maxrun, maxrunid, realmaxrun;
    int width, height;
    int sensorPitchX_mmQ4, sensorPitchY_mmQ4;
    int areaFFRejectionThresh;
    int fatFingerThresh;
    stylus_1mm_struct stylus_1mm;
} OptThresh_Struct;

int vrex_optThresh_ml_create(OptThresh_Struct* pOT, uint8_t* c, int width, int height,
                             const vrex_config_lcd_type* lcd,
                             const vrex_config_neural_network_type* neural);
int vrex_optThresh_ml_destroy(OptThresh_Struct* pOT, const vrex_config_neural_network_type* neural);
int vrex_optThresh_ml_reset(OptThresh_Struct* pOT,
                            const vrex_config_touch_detection_type* touchDetection,
                            const vrex_config_area_rejection_type* areaRejection);
int vrex_optThresh_adjustThresholds(OptThresh_Struct* pOT, int32_t maxVal, bool bFastMoving,
                                    bool bWaterDetected, const vrex_config_type* config);
void adjust_adaptive_thresholds(int32_t maxVal, const vrex_config_type* config);
int vrex_optThresh_ml_process(OptThresh_Struct* pOT, vrex_mhype_struct* pMH, const int32_t* lPing,
                              int32_t maxVal, mlev_t* pML, gmm_internal_obj_t* gmmIntObj,
                              int* pnIDs, int* pnIDs_stylus, int* selectedLevel, int* pbArea,
                              const opthresh_ml_additional_info* pAddInfo, int chargerNoiseLevel,
                              int32_t noiseThresh, bool bWaterDetected,
                              const vrex_config_type* config);
int32_t vrex_oppThresh_FixedNoiseLevel(OptThresh_Struct* pOT, mlev_t* pML, vrex_mhype_struct* pMH);
int vrex_optThresh_find1mmStylus(OptThresh_Struct* pOT, mlev_t* pML);
int vrex_optThresh_ReduceNIDs(int nIDs, int targetNids, int lev, mlev_t* pML);
int vrex_optThres_getFastMovingAddition(void);
void vrex_optThres_setFastMovingAddition(int newVal);
void vrex_optThresh_ml_use8DirCC(void);
// Merges, at the first nTop levels (from the top) holding two or more blobs,
// the blobs whose peaks lie within city-block distance 2, and recomputes
// their features; only while the peak threshold does not exceed the top
// threshold.
int vrex_optThresh_doublePeaks(OptThresh_Struct* pOT, const int32_t* pInp, int nTop, mlev_t* pML);
// For each blob of the selected level at least 4 lines wide or high, raises
// the input values of the blobs it splits into at the highest level where
// it holds two or more, by how far each peak lies below the highest of
// them. 0, or -1 without a labelled frame or a valid selected level.
int vrex_optThresh_fatFingerStability(OptThresh_Struct* pOT, int32_t* pInp, mlev_t* pML);

#ifdef __cplusplus
}
#endif
