// The engine's configuration record, filled only from the host's
// configuration packet (sub-packet 0x43152511, version 2.0), and its walk.
// Values outside a row's bounds are stored as given; the use case that reads
// a value checks it where it sizes, indexes, loops or divides with it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "aue/aue_api.h"
#include "parser/config_parser.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AUE_CFG_SUBPKT_ID 0x43152511u
#define AUE_CFG_MAJOR_VERSION 2u
#define AUE_CFG_MINOR_VERSION 0u
#define AUE_CFG_TABLE_ROWS 95
// One element per built-in symbol engine index, one per user-symbol slot.
#define AUE_CFG_FIX_SYMBOLS 12
#define AUE_CFG_USER_SYMBOLS 5

typedef struct StrokePreProcParams {
    uint8_t bInterpolationEnable;
    int32_t nMaxStrokes;
    int32_t nStrokeLenMaxMs;
    int32_t nStrokeLenMinMs;
    int32_t nReportRate;
    int32_t nMaxDeltaBetweenStrokesMs;
    int32_t nPreprocFilterOrder;
    float nPreprocFilterCutoff;
    float nPreprocMissingTouchRatioThreshold;
    float nPreprocFreqShiftRatioThreshold;
} StrokePreProcParams;

typedef struct StrokeDoubleTapParams {
    int32_t nDoubleTapMaxClusterLenMs;
    float nDoubleTapMaxDistanceUm;
    float nPixelPitchRxUm;
    float nPixelPitchTxUm;
} StrokeDoubleTapParams;

typedef struct StrokeCGSettings {
    float RNQSETTING_CUSTOM_SINGLESTROKE_DISTMAX;
    int32_t RNQSETTING_CUSTOM_SINGLESTROKE_PATHTHRESH;
    int32_t RNQSETTING_CUSTOM_SINGLESTROKE_FLEXIBILITY_VAR;
    float RNQSETTING_CUSTOM_MULTISTROKE_DISTMAX;
    int32_t RNQSETTING_CUSTOM_MULTISTROKE_PATHETHRESH;
    int32_t RNQSETTING_CUSTOM_MULTISTROKE_FLEXIBILITY_VAR;
    int32_t RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH;
    int32_t RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE;
    int32_t RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH;
    int32_t RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH;
    int32_t RNQSETTING_ARC_MULTISTROKE_PERCENT_ACCEPT_TOTAL_TRAJ_LENGTH;
    int32_t RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION;
    float RNQSETTING_CUSTOM_SINGLESTROKE_DISTMAX_TRAINING;
    int32_t RNQSETTING_CUSTOM_SINGLESTROKE_PATHTHRESH_TRAINING;
    int32_t RNQSETTING_CUSTOM_SINGLESTROKE_FLEXIBILITY_VAR_TRAINING;
    float RNQSETTING_CUSTOM_MULTISTROKE_DISTMAX_TRAINING;
    int32_t RNQSETTING_CUSTOM_MULTISTROKE_PATHETHRESH_TRAINING;
    int32_t RNQSETTING_CUSTOM_MULTISTROKE_FLEXIBILITY_VAR_TRAINING;
    int32_t RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH_TRAINING;
    int32_t RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH_TRAINING;
    int32_t RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH_TRAINING;
    int32_t RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION_TRAINING;
} StrokeCGSettings;

typedef struct StrokeGestureDetectorParams {
    int32_t PARAM_NUM_TRAIN_SAMPLES;
    int32_t RNQSETTING_LIKELIHOOD_WINDOW;
    int32_t PARAM_BESTMATCH_WINDOW_SIZE;
    int32_t RNQSETTING_ENGINE_FIXSET_IN;
    int32_t PARAM_TESTSET;
} StrokeGestureDetectorParams;

typedef struct StrokeFixSetPublicCriteriaParams {
    int32_t vPathThresh[AUE_CFG_FIX_SYMBOLS];
    int32_t vFlexibilityVar[AUE_CFG_FIX_SYMBOLS];
    float vDistMax[AUE_CFG_FIX_SYMBOLS];
    StrokeCGSettings sCGSettings;
    StrokeGestureDetectorParams sGestureParams;
} StrokeFixSetPublicCriteriaParams;

typedef struct StrokeCustomSetPublicCriteriaParams {
    int32_t vCustomSingle_PathThresh[AUE_CFG_USER_SYMBOLS];
    int32_t vCustomSingle_FlexibilityVar[AUE_CFG_USER_SYMBOLS];
    float vCustomSingle_DistMax[AUE_CFG_USER_SYMBOLS];
    int32_t vCustomMulti_PathThresh[AUE_CFG_USER_SYMBOLS];
    int32_t vCustomMulti_FlexibilityVar[AUE_CFG_USER_SYMBOLS];
    float vCustomMulti_DistMax[AUE_CFG_USER_SYMBOLS];
} StrokeCustomSetPublicCriteriaParams;

typedef struct StrokeCustomSetPrivateCriteriaParams {
    int32_t nAcceptAngleRange;
    int32_t nFixSetPercentAcceptTotalTrajLength;
    int32_t nPercentMissStrokesAcceptThreshold;
    int32_t nPercentMissingDirectionControlAcceptThreshold;
    int32_t nSingleStrokePercentAcceptTotalTrajLength;
    int32_t nMultiStrokePercentAcceptTotalTrajLength;
} StrokeCustomSetPrivateCriteriaParams;

typedef struct StrokeCustomParams {
    StrokeCustomSetPublicCriteriaParams sCustomSetPublicParams;
    StrokeCustomSetPrivateCriteriaParams sCustomSetPrivateParams;
} StrokeCustomParams;

typedef struct StrokeClassifierParams {
    int32_t nMaxGestures;
    StrokeFixSetPublicCriteriaParams sTestFixParams;
    StrokeCustomParams sTestCustomParams;
    StrokeCustomParams sTrainingCustomParams;
} StrokeClassifierParams;

typedef struct StrokeParams {
    StrokePreProcParams sPreProcParams;
    StrokeDoubleTapParams sDoubleTapParams;
    StrokeClassifierParams sClassifierParams;
} StrokeParams;

typedef struct BlobDetectionParams {
    int16_t nNoiseLvl;
    uint8_t nMaxFingerNumber;
    uint8_t nMinValFactorPercentage;
    uint8_t nNumGreyLevelsLog2;
    float nFingerLengthWidthRatio;
    uint16_t nFingerAreaMM2;
    float nMinBlobLengthMM;
    float nMaxBlobWidthMM;
    float nProjBlobLength;
} BlobDetectionParams;

typedef struct BlobMotionParams {
    uint16_t moveThreshold;
    uint8_t debounceOnDown;
    uint8_t debounceOnLift;
    uint8_t maxSupportedBlobs;
} BlobMotionParams;

typedef struct BlobGestureParams {
    uint16_t longPressTimeMs;
    uint16_t shortPressTimeMs;
    uint16_t minSwipeVelocity;
    uint16_t minSwipeDistanceY;
    uint16_t minSwipeDistanceX;
    uint8_t angleTolerance;
} BlobGestureParams;

typedef struct BlobParams {
    BlobDetectionParams detectionParams;
    BlobMotionParams motionParams;
    BlobGestureParams gestureParams;
} BlobParams;

typedef struct SensorFusionParams {
    int peakTimeTH;
    int energyTimeTH;
    int peakFreqTH;
    int energyFreqTH;
    int dwtWindowSize;
} SensorFusionParams;

typedef struct AueConfigParams {
    AueVer sAueVersion;
    StrokeParams sStrokeParams;
    BlobParams sBlobParams;
    SensorFusionParams sSensorFusionParams;
} AueConfigParams;

extern const toolCfgEntryDefine_type aueCfgEntryTable[AUE_CFG_TABLE_ROWS];

// Applies every engine sub-packet of the packet in order; 0, or 1 when the
// packet does not parse or a sub-packet fails (what it wrote stays).
AueRet AueParseConfigParams(const AueCfgParamPkt* pParamsIn, AueConfigParams* pParams);
// One engine sub-packet, then the version test; 0 or 1.
int AueSetConfig(void* config, size_t size, AueConfigParams* pAueCfg);

#ifdef __cplusplus
}
#endif
