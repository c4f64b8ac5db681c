// Charger-noise categories of a frame, as the environment governor and the
// spatial noise detector grade it, and the detector's records.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum vrex_charger_noise_level_type {
    VREX_CHARGER_NOISE_LEVEL_CLEAN = 0,
    VREX_CHARGER_NOISE_LEVEL_LOW = 1,
    VREX_CHARGER_NOISE_LEVEL_MEDIUM = 2,
    VREX_CHARGER_NOISE_LEVEL_HIGH = 3,
    VREX_CHARGER_NOISE_LEVEL_ULTRA = 4
} vrex_charger_noise_level_type;

// Raw samples of a frame as the controller delivers them.
typedef int16_t vrex_raw_data_type;

// What the detector found in one frame; travels on to touch processing and
// the environment governor. Values named _Q are Q4.
typedef struct vrex_charger_noise_info_internal_type {
    char chargerNoiseType;  // 1 when charger noise was found
    char confidenceOnEstimation;
    char confidenceOnNsr;
    float noiseToSignalRatio;
    float prefilteringNoiseToSignalRatio;
    int32_t signalLevel_Q;
    int32_t filteredChargerNoiseMaxLevel_Q;
    int32_t idxBestFilter;  // -1: no spatial filter
    int32_t* pNoisyRxLineId;
    int32_t numNoisyRxLine;
    char hasNoiseTouch;
    uint16_t stNoiseEstFromBscan;
    vrex_charger_noise_level_type chargerNoiseCat;
    bool ext_common_mode_noise_detected;
    AfeHalFrameType frameType;
    int32_t* frameData_Q;
    int32_t maxVal;
    int32_t minVal;
    int32_t idxMaxVal;
    int32_t idxMinVal;
    vrex_raw_data_type* rawData;
    int32_t numRxLineNoiseSensing;
    int32_t numTxLineNoiseSensing;
    int32_t* lNoiseSensingDataBuf;
    bool afeOperatingPointChange;
    bool applyTemporalFiltering;
} vrex_charger_noise_info_internal_type;

// Records of the spike detector.
typedef struct Spike1DInfo {
    int32_t idxLeft;  // inclusive line positions
    int32_t idxRight;
    int32_t max;  // a dip holds its depth here as a positive number
    int32_t min;
} Spike1DInfo;

typedef struct Spike1DLocation {
    int32_t left;
    int32_t right;
} Spike1DLocation;

typedef struct TouchRxLineNode {
    int32_t val;
    int32_t y;
} TouchRxLineNode;

typedef struct SpikeMaxSortNode {
    int32_t spikeMax;
    int32_t spikeIdx;
} SpikeMaxSortNode;

// One per spike, indexed by the position where the spike started.
typedef struct Spike1DDetectionAdditionalInfoNode {
    int32_t maxPos;
    int32_t max;
    int32_t minPos;
    int32_t min;  // lowest value so far, the last position added
    int32_t minLeft;
    int32_t minRight;
    int32_t minPosLeft;
    int32_t minPosRight;
} Spike1DDetectionAdditionalInfoNode;

// One per line position.
typedef struct Spike1DDetectionNodeState {
    int32_t otherEdge;   // -1 outside a spike; at an edge, the other edge
    int32_t additional;  // index of the spike's additional-info node
} Spike1DDetectionNodeState;

// What one pass of the spike detector works on.
typedef struct SpikeDetectionEnv {
    int32_t* pLine;
    int32_t numValues;
    Spike1DDetectionNodeState* pNodeState;
    Spike1DDetectionAdditionalInfoNode* pAddInfo;
} SpikeDetectionEnv;

typedef struct NoiseSpikeNumber {
    int32_t numPositiveSpikes;
    int32_t numNegativeSpikes;
} NoiseSpikeNumber;

typedef struct NsrInfo {
    float nsr;
    float prefilteringNsr;
    int32_t signalLevel;
    int32_t noiseMaxLevel;
} NsrInfo;

typedef uint16_t SPATIAL_FILTER_WEIGHT_TYPE;

typedef struct SymmetricFilter1D {
    int32_t halfWndSize;
    SPATIAL_FILTER_WEIGHT_TYPE* pWeights;  // halfWndSize + 1 taps, centre first
    float normalizer;
} SymmetricFilter1D;

// The detector's state; the work arrays live in one block.
typedef struct vrex_charger_noise_handler_type {
    int32_t numTxLines;
    int32_t numRxLines;
    int32_t noiseSpikeScatteringThresh;
    int32_t noiseSpikeCoverage;
    int32_t noiseSpikeNeighborDistThresh;
    float spikeBottomCheckFactor;
    int32_t spikeBottomThresh_Q;
    int32_t touchThresh_Q;
    int32_t minFilteredTouchSpikeHeight_Q;
    int32_t excessiveNoiseSigLevelThresh_Q;
    int32_t bgNoiseThresh_Q;
    int32_t chargerNoiseSpikeThresh_Q;
    int32_t chargerSignificantNoiseSpikeThresh_Q;
    int32_t chargerNoiseNegDipThresh_Q;  // negative
    int32_t maxValCap_Q;
    int32_t alwaysHaveNegativeDipThresh_Q;
    int32_t maxTouchOnSameRxLine;
    int32_t stopFilteringSigLevelThresh_Q;
    float stopFilteringNsrThresh;
    int32_t minAppliedSpatialFilterLevel;
    bool enabled;
    int32_t minVal;
    int32_t maxVal;
    uint32_t timeIn120Hz;
    void* pbWorkBuff;
    int32_t* pRxLineValues;
    int32_t* pFiltered2RxLineValues;
    int32_t* pFilteredFrameData;
    int32_t* pTxLineValues;
    SymmetricFilter1D* pSymmetricFilter1D;
    int32_t numSymmetricFilter;
    TouchRxLineNode* psdSortedRxNodes;
    SpikeMaxSortNode* pSpikeMaxSortedNode;
    Spike1DInfo* psdSpikeInfo;
    Spike1DInfo* psdSpikeInfoBuf;
    Spike1DDetectionAdditionalInfoNode* psdAddInfoNode;
    Spike1DDetectionNodeState* psdNodeState;
    Spike1DLocation* pTouchSpikesLoc;
    Spike1DLocation* pTouchRegions;
    Spike1DLocation* pTouchRegions_L2R;
    Spike1DLocation* pTouchRegionsAdjusted_L2R;
    int32_t* pNoisyRxLineId;
    int32_t numNoisyRxLine;
    int32_t* doublePeakHandlerGroupRxLines;
    // Q4 copy of the delta frame the detection reads (Rx x Tx, in the block).
    int32_t* pFrameData_Q;
} vrex_charger_noise_handler_type;

#ifdef __cplusplus
}
#endif
