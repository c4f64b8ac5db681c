// The algorithm configuration record: every tunable of signal conditioning
// and touch extraction, filled from the algorithm sub-packet (0xC100).
// An entry the packet leaves out reads 0. The record is large (it holds the
// classifier weights and the per-operating-point normalization tables), so
// it lives on the heap, never on a thread stack.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Buffer limits of the algorithms; a record beyond them is refused at init.
#define VREX_MAX_TX_LINES 52
#define VREX_MAX_RX_LINES 40
#define VREX_MAX_PIXELS 2080
#define VREX_MAX_BACKGROUND_LINES 4
#define VREX_MAX_TOUCH_CFG 10
#define VREX_MAX_BUTTONS 4
#define VREX_NUM_NORMALIZATION_OP_PTS 10
#define VREX_MAX_GAUSSIAN_FILTERS 16
#define VREX_NUM_NOISE_LEVELS 5
#define VREX_NUM_HOVER_ROWS 10
#define VREX_MAX_AFE_OP_PT_THRESHOLDS 32
#define VREX_NN_MAX_INPUTS 400
#define VREX_NN_MAX_HIDDEN 100
#define VREX_NN_MAX_OUTPUTS 4
#define VREX_NN_MAX_WEIGHTS (VREX_NN_MAX_INPUTS * VREX_NN_MAX_HIDDEN)
#define VREX_NUM_BSCAN_OP_PTS 6

// One AFE setting: the operating point, scan mode and rate a frame was
// scanned with, or the one the governor asks for.
typedef struct env_afe_setting_type {
    uint16_t opPtIndex;
    uint16_t scanMode;
    int32_t reportRate;  // Hz
    afe_hal_power_mode powerMode;
    uint16_t numBscanOpPt;
    uint16_t listBscanOpPt[VREX_NUM_BSCAN_OP_PTS];
} env_afe_setting_type;

typedef struct vrex_config_lcd_type {
    int32_t numTxLine;
    int32_t numRxLine;
    int32_t numTxLineNoiseSensing;
    int32_t numRxLineNoiseSensing;
    int32_t numBackgroundScanLine;
    int32_t numTxPixel;
    int32_t numRxPixel;
    float pixelPitchTxUm;
    float pixelPitchRxUm;
    float sensorPitchTxUm;
    float sensorPitchRxUm;
    float sensorToPixelSpaceOffsetTxUm;
    float sensorToPixelSpaceOffsetRxUm;
    bool sensorPositionTablesEnabled;
    float sensorPositionTableTxUm[VREX_MAX_TX_LINES];
    float sensorPositionTableRxUm[VREX_MAX_TX_LINES];
    bool sensorFlipX;
    bool sensorFlipY;
    bool coordSwapXY;
    bool touchReportOffsetEnabled;
    int32_t touchReportOffsetX;
    int32_t touchReportOffsetY;
    uint16_t panel_ID;
    bool multidriveArtifact;
    uint16_t txSelfCapGroupA[VREX_MAX_TX_LINES];
} vrex_config_lcd_type;

typedef struct vrex_config_gaussian_filter_type {
    float sigma;
    int32_t halfWndSize;
} vrex_config_gaussian_filter_type;

typedef struct vrex_config_noise_robustness_type {
    bool enabled;
    float spikeHeightThresholdFactor;
    float spikeScatteringThresholdfactor;
    int32_t noiseSpikeCoverage;
    int32_t noiseSpikeNeighborDistThresh;
    float spikeBottomCheckFactor;
    int32_t spikeBottomThreshold;
    int32_t numGaussianFilters;
    vrex_config_gaussian_filter_type pGaussianFilterSpec[VREX_MAX_GAUSSIAN_FILTERS];
    float excessiveNoiseSigLevelThreshFactor;
    float alwaysHaveNegativeDipSigLevelThreshFactor;
    int32_t maxTouchOnSameRxLine;
    float stopFilteringSigLevelThreshFactor;
    float stopFilteringNsrThresh;
    int32_t minAppliedSpatialFilterLevel;
    uint16_t noiseLevelUltraThreshold;
    uint16_t noiseLevelHighThreshold;
    uint16_t noiseLevelMediumThreshold;
    uint16_t noiseLevelLowThreshold;
    int32_t maxTouchSignalLimit;
    float lowThreshAdjFactor;
    float highThreshAdjFactor;
} vrex_config_noise_robustness_type;

typedef struct vrex_config_threshold_pair_i16 {
    int16_t lowerThreshold;
    int16_t upperThreshold;
} vrex_config_threshold_pair_i16;

typedef struct vrex_config_threshold_pair_u16 {
    uint16_t lowerThreshold;
    uint16_t upperThreshold;
} vrex_config_threshold_pair_u16;

typedef struct vrex_config_bad_frame_limit_type {
    int16_t threshold;
    uint16_t percentage;
} vrex_config_bad_frame_limit_type;

typedef struct vrex_config_clip_threshold_type {
    int16_t high;
    int16_t low;
} vrex_config_clip_threshold_type;

typedef struct vrex_config_display_filter_type {
    uint16_t mode;
    uint8_t split_count;
    struct {
        uint8_t direction;
        uint8_t method;
        uint8_t filterAfterNormalization;
        uint16_t selfTxThreshold;
        vrex_config_threshold_pair_i16 alongRow;
        vrex_config_threshold_pair_i16 alongCol;
        vrex_config_threshold_pair_u16 rxSelfCap;
    } median;
    struct {
        uint16_t totalFrames;
        vrex_config_bad_frame_limit_type lower;
        vrex_config_bad_frame_limit_type upper;
    } badFrames;
    struct {
        bool downSamplingEnabled;
        bool outlierDetectionEnabled;
        bool outlierClippingEnabled;
        uint8_t polynomialOrder;
        uint8_t downSamplingRate;
        vrex_config_clip_threshold_type rowClipThreshold;
        vrex_config_clip_threshold_type colClipThreshold;
        float stdevLimit;
        float localVarLimit;
        uint8_t maxRowOutlierPixelCount;
        uint8_t palmBlobMinPixelCount;
        uint8_t palmRowMinPixelCount;
        float palmBlobLWRatio;
        uint8_t squashAcceptanceThreshold;
    } polynomialFit;
} vrex_config_display_filter_type;

typedef struct vrex_config_hover_thd_type {
    uint16_t pixelCnt;
    int16_t pk;
} vrex_config_hover_thd_type;

typedef struct vrex_config_touch_detection_type {
    int32_t noiseFloorThreshold;
    int32_t fingerDetectionThreshold;
    bool thinStylusEnabled;
    int32_t thinStylusDetectionThreshold;
    int32_t stylusDiameterUm;
    bool gloveEnabled;
    int32_t gloveDetectionThreshold;
    int32_t gloveModeTimeout;  // ms, -1 never
    uint16_t disableAutoTouchMode;
    int16_t trackingThreshold;
    int16_t negativeTouchThd;
    int16_t fingerMinPk;
    int32_t fingerMinEnergy;
    int16_t fingerMinNoiseThd;
    int16_t fingerMaxNoiseThd;
    int16_t stylusMinPk;
    int32_t stylusMinEnergy;
    int16_t stylusMinNoiseThd;
    int16_t stylusMaxNoiseThd;
    int16_t stylusThreshold;
    uint16_t stylusTimeOut;
    bool hoverRejectionEnabled;
    vrex_config_hover_thd_type hoverDetectThd[VREX_NUM_HOVER_ROWS];
    vrex_config_hover_thd_type hoverLiftDetectThd[VREX_NUM_HOVER_ROWS];
    int32_t gloveMinEnergy;
    int16_t wetFingerDetectionThreshold;
    int32_t wetFingerMinEnergy;
    uint16_t adaptiveThresholdPercentage;
    uint16_t adaptiveThresholdTimeout;
} vrex_config_touch_detection_type;

// Finger-count GMM tables: 50 one- and two-finger components and 30 three-
// and four-finger components over 51 features.
#define VREX_GMM_FEATURES 51
#define VREX_GMM_COMPONENTS_12 50
#define VREX_GMM_COMPONENTS_34 30

typedef struct vrex_config_gmm_type {
    bool gmmEnableFromCfg;
    uint8_t resampleSize;
    uint8_t singleObjMaxRowCount;
    uint8_t singleObjMaxColCount;
    uint8_t numCentroidsOne;
    uint8_t numCentroidsTwo;
    uint8_t numCentroidsThree;
    uint8_t numCentroidsFour;
    uint8_t maxInvPerFrm;
    uint8_t tinyTrackerDist;
    uint16_t tinyTrackerPeakVal;
    uint8_t tinyTrackerPixelCnt;
    int16_t classifer_gConstOne[VREX_GMM_COMPONENTS_12];
    int16_t classifer_meanOne[VREX_GMM_COMPONENTS_12 * VREX_GMM_FEATURES];
    uint16_t classifer_invCovOne[VREX_GMM_COMPONENTS_12 * VREX_GMM_FEATURES];
    int16_t classifer_gConstTwo[VREX_GMM_COMPONENTS_12];
    int16_t classifer_meanTwo[VREX_GMM_COMPONENTS_12 * VREX_GMM_FEATURES];
    uint16_t classifer_invCovTwo[VREX_GMM_COMPONENTS_12 * VREX_GMM_FEATURES];
    uint8_t classifer_centersTwo[VREX_GMM_COMPONENTS_12 * 2 * 2];
    int16_t classifer_gConstThree[VREX_GMM_COMPONENTS_34];
    int16_t classifer_meanThree[VREX_GMM_COMPONENTS_34 * VREX_GMM_FEATURES];
    uint16_t classifer_invCovThree[VREX_GMM_COMPONENTS_34 * VREX_GMM_FEATURES];
    uint8_t classifer_centersThree[VREX_GMM_COMPONENTS_34 * 3 * 2];
    int16_t classifer_gConstFour[VREX_GMM_COMPONENTS_34];
    int16_t classifer_meanFour[VREX_GMM_COMPONENTS_34 * VREX_GMM_FEATURES];
    uint16_t classifer_invCovFour[VREX_GMM_COMPONENTS_34 * VREX_GMM_FEATURES];
    uint8_t classifer_centersFour[VREX_GMM_COMPONENTS_34 * 4 * 2];
} vrex_config_gmm_type;

typedef struct vrex_config_finger_separation_type {
    int16_t thresholdMax;
    uint16_t thresholdSlopeMax;
    uint16_t thresholdOffsetMax;
    vrex_config_gmm_type gmm;
} vrex_config_finger_separation_type;

typedef struct vrex_config_shape_analysis_type {
    bool enabled;
    int32_t areaFactor;
    int32_t iirGroupDelay;
    int32_t pseudoPressureScale;
    bool orientationEnabled;
} vrex_config_shape_analysis_type;

typedef struct vrex_config_output_linearity_iir_type {
    bool enabled;
    uint32_t groupDelayMultiplierQ4_short;
    uint32_t groupDelayMultiplierQ4_medium;
    uint32_t groupDelayMultiplierQ4_long;
    uint16_t initialLatencyValue;
    uint16_t lag;
} vrex_config_output_linearity_iir_type;

typedef struct vrex_config_debounce_type {
    int32_t idPreserveHysteresisUs;
    int32_t drummingThresholdUm;
    int32_t fastFlickFactor;
    int32_t fingerDownHysteresisShortUs;
    int32_t fingerDownHysteresisMediumUs;
    int32_t fingerDownHysteresisLongUs;
    int32_t fingerUpHysteresisShortUs;
    int32_t fingerUpHysteresisMediumUs;
    int32_t fingerUpHysteresisLongUs;
    int32_t waterUpHysteresisUs;
    int32_t trackingDepth;
    int32_t energyThreshold;
    uint16_t framesNoisy;
    uint16_t framesClean;
    uint8_t dropFramesAfterIdle;
    int32_t trackingDistVolumeFeature;
    int32_t fastMovingSpeed;
    int16_t strongTouchPeakRatioQ4;
    int16_t strongTouchBlockWithNegativeSum;
} vrex_config_debounce_type;

typedef struct vrex_config_water_detection_type {
    bool enabled;
    int32_t searchRange;
    int32_t fingerPeakSizeLower;
    int32_t distanceFromEdge;
    int32_t wetFingerTrackingThresh;
    int16_t activePosThd;
    int16_t activeNegThd;
    uint16_t cleanEventFrames;
    uint8_t totalPrevObject;
    int16_t pixelOfInterest_MaxPosThd;
    int16_t pixelOfInterest_MinPosThd;
    int16_t neighbourMinNegThd;
    int16_t neighbourMaxNegThd;
    int16_t neighbourPosThd;
    uint8_t posPixelAroundPOI;
    uint8_t negPixelAroundPOI;
    uint8_t pixelOfInterestCoarseJitter;
    uint8_t pixelOfInterestLocationDebounce;
    int16_t largeObjectMaxThd;
    int16_t largeObjectMinThd;
    uint16_t largeObjectPixelCnt;
    uint16_t largeObjectBlobSize;
    int16_t noiseLevel;
    uint16_t cleanWaterPosThd;
    int16_t cleanWaterNegThd;
} vrex_config_water_detection_type;

typedef struct vrex_config_water_rejection_type {
    int16_t posImageThd;
    int16_t negImageThd;
    int16_t pixelOfInterestThd;
    int16_t pixelOfInterestNeighbourNoiseThd;
    int16_t pixelOfInterestNeighbourNegThd;
    int16_t pixelOfInterestNeighbourPosThd;
    uint16_t blobPixelCntAroundPeak;
    int16_t blobMaxMutualToFringeRatio;
    int16_t blobPeakThd;
} vrex_config_water_rejection_type;

// Pixel counts that make a blob a palm, by where the blob lies.
typedef struct vrex_config_palm_pixels_type {
    uint16_t cornerPixelCount;
    uint16_t edgePixelCount;
    uint16_t totalPixelCount;
    uint16_t innerPixelCount;
    uint16_t innerBelowThdPixelCount;
} vrex_config_palm_pixels_type;

typedef struct vrex_config_palm_floating_type {
    uint16_t cornerPixelCount;
    uint16_t edgePixelCount;
    uint16_t totalPixelCountMin;
    uint16_t totalPixelCountMax;
    uint16_t innerPixelCount;
    uint16_t innerBelowThdPixelCount;
} vrex_config_palm_floating_type;

typedef struct vrex_config_area_rejection_type {
    bool enabled;
    int32_t thresholdMmsq;
    struct {
        uint16_t guard;
        bool fillFloatingObject;
        bool edgeCompensationEnable;
        int16_t imageThreshold;
        bool enablePersistentMode;
        int16_t innerThreshold;
        vrex_config_palm_pixels_type inner;
        vrex_config_palm_pixels_type margin;
        vrex_config_palm_pixels_type edge;
        vrex_config_palm_floating_type floating;
        struct {
            bool enabled;
            vrex_config_palm_pixels_type inner;
            vrex_config_palm_pixels_type edge;
            vrex_config_palm_pixels_type corner;
        } prePalm;
        struct {
            bool enabled;
            uint16_t pixelCount;
            int16_t Pk;
        } fingerReject;
        struct {
            uint32_t preEvent;
            uint32_t potentialEvent;
            uint32_t postEvent;
        } timeouts;
    } palm;
    struct {
        uint16_t virtualRegion;
    } grip;
} vrex_config_area_rejection_type;

typedef struct vrex_config_upsampling_type {
    int32_t factor;
} vrex_config_upsampling_type;

typedef struct vrex_config_edge_accuracy_type {
    int32_t fingerDiameterUm;
    float fingerCutoffFactor_L;
    float fingerCutoffFactor_R;
    float fingerCutoffFactor_T;
    float fingerCutoffFactor_B;
    float fingerBiasStartSlope_L;
    float fingerBiasStartSlope_R;
    float fingerBiasStartSlope_T;
    float fingerBiasStartSlope_B;
    // Thin-stylus cut-off factors per edge: set by the centroid stage in the
    // instance's copy, never by a packet.
    float stylusCutoffFactor_L;
    float stylusCutoffFactor_R;
    float stylusCutoffFactor_T;
    float stylusCutoffFactor_B;
    bool pullInOutOfBoundPtEnable;
    float outOfBoundPtLimitTopUm;
    float outOfBoundPtLimitBottomUm;
    float outOfBoundPtLimitLeftUm;
    float outOfBoundPtLimitRightUm;
    bool enableDiffFingerDiameterOnEachEdge;
    int32_t fingerDiameterUm_L;
    int32_t fingerDiameterUm_R;
    int32_t fingerDiameterUm_T;
    int32_t fingerDiameterUm_B;
} vrex_config_edge_accuracy_type;

typedef struct vrex_config_noise_level_s {
    uint16_t linearAvgFrameCount;
    uint16_t smoothingFactor;
    uint16_t hysteresisLowerThreshold;
    uint16_t hysteresisUpperThreshold;
    uint16_t trackingFactor;
    uint16_t avgWindowWidth;
} vrex_config_noise_level_s;

typedef struct vrex_config_frame_data_filtering_type {
    bool enabled;
    vrex_config_noise_level_s noiseLevel[VREX_NUM_NOISE_LEVELS];
} vrex_config_frame_data_filtering_type;

typedef struct vrex_config_baseline_process_type {
    bool commonModeFilterEnabled;
    int32_t commonModeFilterThreshold;
    int32_t baselineShiftThreshold;
    int32_t baselineUpdateEnabled;  // a packet sets its low byte
    int32_t baselineUpdateThreshold;
    int32_t baselineOPchangeThreshold;
    uint16_t mode;
    uint16_t iirShift;
    uint16_t updateInitialRapidFrameCount;
    uint16_t updateFrameCount;
    int16_t fingerPositiveThreshold;
    int16_t fingerNegativeThreshold;
    int16_t stylusPositiveThreshold;
    int16_t stylusNegativeThreshold;
    int16_t scorePositiveThreshold;
    int16_t scoreNegativeThreshold;
    int16_t scorePositiveTolerance;
    int16_t scoreNegativeTolerance;
    uint16_t recoveryFrameCount;
    uint8_t recoveryNoiseLevel;
    uint16_t recoveryBadScoreThreshold;
    uint16_t recoveryESDMinimum;
    int16_t abnormalPositiveThreshold;
    int16_t abnormalNegativeThreshold;
    uint16_t abnormalPositivePixelCnt;
    uint16_t abnormalNegativePixelCnt;
    uint16_t initialScore;
    uint16_t deltaSignalGain;
    uint16_t stuckFrameCount;
    bool enableGolden2dDiff;
    uint16_t currBaselineScoreResetDebounceCount;
    uint16_t abnormalBaselineScoreResetDebounceCount;
    uint16_t recoveryBadScoreThreshold_one_Region;
    uint16_t recoveryBadScoreThreshold_two_Region;
    uint16_t recoverySimilarScoreThreshold;
    uint16_t rapidUpdateTimeAfterReset;
    uint16_t badScoreResetDelay;
    bool enableRegionBasedScoring;
    int16_t negativeTouchThd_nonEdge;
    uint16_t metalPlateCheckScratchPercentageDiffThreshold;
    uint16_t metalPlateCheckPositiveToNegativeTimes;
    uint16_t metalPlateCheckSignalSumThreshold;
    uint16_t abnormalBaselineMetalErrorResetDebounceCount;
    bool enableMetalPlateBaselineErrorCheck;
    bool bUseGoldenDiff;
    bool enableDeltaNormalization;
    bool enableNormalizationCompatibilityMode;
    struct {
        bool enableRectangularDetection;
    } rectangularConfig;
    uint16_t selfInitialRapidFrameCount;
    uint16_t selfIirShift;
} vrex_config_baseline_process_type;

typedef struct vrex_config_normalization_type {
    int16_t golden2dDiffBaseline[VREX_MAX_PIXELS];
    int16_t targetPeak;
    int16_t signalPeaks[VREX_MAX_PIXELS];
    int16_t goldenMutualBaseline[VREX_MAX_PIXELS];
} vrex_config_normalization_type;

typedef struct vrex_config_deshadow_type {
    float asymmetryDebiasFactor;
} vrex_config_deshadow_type;

typedef struct vrex_config_dejitter_type {
    bool enabled;
    int32_t searchRangeUm;
    struct {
        uint16_t framesThd0;
        uint16_t thd0;
        uint16_t thd1;
    } frameThreshold;
    uint16_t originThreshold;
    uint16_t searchRangeUmAfterStoppedMotion;
    uint16_t movementConsiderStaticUm;
    uint16_t dejitter_stable_time_ms;
    uint16_t wait_time_to_reenable_dejitter_ms;
    uint16_t multiTouch_dejitter_stable_time_ms;
} vrex_config_dejitter_type;

typedef struct env_afe_op_pt_thresholds_type {
    float fwNoiseMitigationThresh;
    float fwNoiseRecoveryThresh;
    int32_t hwNoiseMitigationThresh;
    int32_t hwNoiseRecoveryThresh;
} env_afe_op_pt_thresholds_type;

// Environment governor settings. power_mode and the class counts have no
// entry: the framework fills them from the AFE.
typedef struct env_config_type {
    bool enabled;
    bool AutoSwitchToDefaultOpPt_enabled;
    bool wait_until_no_touch_enable;
    bool allow_noise_significant_change_triggered_freq_search;
    bool baseline_score_no_touch_detection;
    bool handle_over_budget_freq_search;
    bool probe_default_op_pt_before_switch;
    bool programmable_bscan_freq;
    bool scanAllOpPt;
    bool utilizeUSBConnectionStatus;
    bool hasHighPriorityOpPt;
    bool batch_mode_freq_search;
    bool multi_cont_cnsv_no_touch_detection;
    bool noise_temporal_filter_mwa;
    bool noise_temporal_filter_mwa_continuous_ewma;
    bool signature_based_spatial_filter_enabled;
    int32_t reportRateRaiseIntervalMs;
    int32_t reportRateRaiseRecurLimitMs;
    int32_t freqSearchIntervalMs;
    uint32_t freqSearchRecurLimitMs;
    uint32_t probeDefaultOpPtTimeoutMs;
    uint16_t lowNoiseFreqSearchTriggerThd;
    uint16_t lowNoiseFreqSearchTriggerCount;
    uint16_t highNoiseFreqSearchTriggerThd;
    uint16_t highNoiseFreqSearchTriggerCount;
    uint16_t lowNoiseDensityFreqSearchTriggerCount;
    uint16_t highNoiseDensityFreqSearchTriggerCount;
    uint16_t highPriorityOpPtIndex;
    uint16_t percentBScanNoiseOnPriorityOpPt;
    env_afe_op_pt_thresholds_type afeOpPtThresholds[VREX_MAX_AFE_OP_PT_THRESHOLDS];
    afe_hal_power_mode_capability power_mode[AFE_HAL_POWER_MODE_MAX];
    uint16_t numAfeOpPtClasses;
    uint16_t numAfeOpPtPerClass;
    uint16_t defaultAfeOpPtClass;
    env_afe_setting_type currAfeSetting;
    int32_t numNoiseSensingFramesPerTxFreq;
    int32_t columnProcessingNoiseSensingFrame;
    uint32_t noiseThreshTriggerFreqSearch;
    uint32_t threshSwitchToLowerOpPtClass;
    uint16_t noTouchBaselineScoreThresh;
    uint32_t noiseThreshSwitchNoiseMode;
    uint16_t noTouchNoiseThresh;
    uint16_t noTouchMinNumContLowNoiseFrames;
    uint16_t earlyFreqSearchEndThresh;
    float significantNoiseChangePercent;
    uint16_t minSignificantNoiseChangeThresh;
    uint16_t threshSwitchToDefaultOpPt;
    uint16_t immediateOpChangeNoiseThresh;
    uint32_t noTouchThresh;
    uint32_t overBudgetFreqSearchMinNsRise;
    float overBudgetFreqSearchMinNsRisePercentage;
    uint32_t maxSelOpPtNsOverBudgetFreqSearchDet;
    uint32_t maxTimeGapCombineFreqSearchResult;
    uint16_t impulseNoiseDebounce;
} env_config_type;

typedef struct vrex_config_edge_snap_type {
    bool enabled;
    float minInsideEdgeUM;
    float minOutsideEdgeUM;
} vrex_config_edge_snap_type;

typedef struct vrex_config_hist_report_type {
    bool enabled;
    int32_t maxTouchStored;
} vrex_config_hist_report_type;

typedef struct vrex_config_multi_hyp_select_type {
    int32_t noiseLevDiffScoreThre;
    int32_t lowNoiseLevScoreThre;
} vrex_config_multi_hyp_select_type;

// One trained MLP: sizes, input selection and scaling, weights and biases.
typedef struct vrex_config_neural_network_type {
    bool NeuralNet_Enable;
    bool NeuralNet_Training_Mode;
    uint16_t num_included_indices;
    uint16_t input_size;
    uint16_t inputlayer_numinputs;
    uint16_t layer_one_num_neurons;
    uint16_t output_layer_num_neurons;
    uint16_t g_included_indices[VREX_NN_MAX_INPUTS];
    float g_input_offset[VREX_NN_MAX_INPUTS];
    float g_input_gain[VREX_NN_MAX_INPUTS];
    float g_final_aaded_min;
    float g_b_layer_one[VREX_NN_MAX_HIDDEN];
    float g_w_layer_one[VREX_NN_MAX_WEIGHTS];
    float g_b_output_layer[VREX_NN_MAX_OUTPUTS];
    float g_w_output_layer[VREX_NN_MAX_HIDDEN * VREX_NN_MAX_OUTPUTS];
} vrex_config_neural_network_type;

typedef struct vrex_config_button_detection_type {
    uint8_t NumofButton;
    uint16_t buttonThd_press;
    uint16_t buttonThd_lift;
    uint16_t Max_ButtonThd;
    uint16_t buttonDebounceTimeMs;
    uint16_t buttonDebounceTimeMs_after2Dtouch;
    uint8_t buttonThd_Adj_NoiseLevel;
    uint16_t buttonBaseline_Adj_Thd;
    uint8_t buttonPreprocessEnabled;
    uint16_t buttonGain[VREX_MAX_BUTTONS];  // Q4; a packet sets the low byte
    uint16_t buttonRecoveryThreshold;
} vrex_config_button_detection_type;

typedef struct vrex_config_grip_gsr_type {
    uint16_t gsr_left_edge_size;
    uint16_t gsr_right_edge_size;
    uint16_t gsr_top_edge_size;
    uint16_t gsr_bottom_edge_size;
    uint16_t exclude_top_from_grip_area;
} vrex_config_grip_gsr_type;

typedef struct vrex_config_tempshock_type {
    bool TempShockEnabled;
    uint16_t TempShock_TP_Debounce;
    uint16_t TempShock_Det_Thd;
    uint16_t TempShock_Det_Cnt;
    uint16_t TempShock_Finger_Thd;
    uint16_t TempShock_Palm_Thd;
    uint16_t TempShock_Cnt_Thd;
} vrex_config_tempshock_type;

typedef struct vrex_config_selfcap_proc_type {
    uint8_t TxSelfCapProcEnabled;
    uint16_t Tx_Thd_noise_max;
    uint16_t Tx_Thd_noise_min;
    uint16_t Tx_Baseline_Adj_Thd;
    uint16_t Tx_Eng_Thd;
    uint16_t Tx_Peak_Thd;
    uint8_t RxSelfCapProcEnabled;
    uint16_t Rx_Thd_noise_max;
    uint16_t Rx_Thd_noise_min;
    uint16_t Rx_Baseline_Adj_Thd;
    uint16_t Rx_Eng_Thd;
    uint16_t Rx_Peak_Thd;
    uint8_t smoothing_weight;
    uint32_t debounce_Thd;
    uint16_t Tx_Peak;
    uint16_t Rx_Peak;
    uint16_t Max_Mutual_Signal_for_fast_update;
    uint16_t wft_self_cap_position_thd;
    uint16_t noise_self_cap_position_thd;
    bool water_rejection_enable;
    bool bezel_touch_detection_enable;
    uint16_t fast_baseline_update_shift;
    bool wft_self_cap_enable;
    uint16_t touch_skirt;
    uint16_t touch_signal;
    uint16_t flatness_limit;
    uint16_t flatness_count;
    uint16_t frames_to_reject;
} vrex_config_selfcap_proc_type;

typedef struct vrex_config_type {
    vrex_config_lcd_type lcd;
    int32_t maxTouch;
    uint8_t reportMode;
    vrex_config_noise_robustness_type noiseRobustness;
    vrex_config_display_filter_type displayFilter;
    vrex_config_touch_detection_type touchDetection;
    vrex_config_finger_separation_type fingerSeparation;
    vrex_config_shape_analysis_type shapeAnalysis;
    vrex_config_output_linearity_iir_type outputLinearityIir;
    vrex_config_debounce_type debounce;
    vrex_config_water_detection_type waterDetection;
    vrex_config_water_rejection_type waterRejection;
    vrex_config_area_rejection_type areaRejection;
    vrex_config_upsampling_type upsampling;
    vrex_config_edge_accuracy_type edgeAccuracy;
    vrex_config_frame_data_filtering_type frameDataFiltering;
    vrex_config_baseline_process_type baselineProcess;
    vrex_config_normalization_type imageNormalizationOpPt[VREX_NUM_NORMALIZATION_OP_PTS];
    vrex_config_deshadow_type deshadow;
    vrex_config_dejitter_type dejitter;
    env_config_type envGov;
    vrex_config_edge_snap_type edgeSnap;
    vrex_config_hist_report_type histReport;
    vrex_config_multi_hyp_select_type multi_hyp_select;
    vrex_config_neural_network_type neural;
    vrex_config_neural_network_type neural_lgt;
    vrex_config_button_detection_type buttonDetection;
    vrex_config_grip_gsr_type grip_gsr;
    vrex_config_tempshock_type tempshock;
    vrex_config_selfcap_proc_type selfcapProc;
    int32_t maxReportRate;  // Hz
} vrex_config_type;

// Parse status of one algorithm sub-packet.
typedef struct cfgStatusStruct_type {
    bool cfg_present;
    bool algo_cfg_present;
    bool gesture_cfg_present;
    bool sre_cfg_present;
    uint8_t parse_status;  // toolStatus_type
    uint32_t major_version;
    uint32_t minor_version;
} cfgStatusStruct_type;

typedef struct cfgEntryStructures_type {
    vrex_config_type* config;
    void* gesture_cfg;
    void* sre_cfg;
} cfgEntryStructures_type;

// Parses the payload of an algorithm sub-packet into *config: 0 when the
// whole payload parsed (entries it leaves out read 0), -1 otherwise, with
// *config untouched.
int vrex_init_config(vrex_config_type* config, void* data, unsigned size);

// Rows of the algorithm's entry table.
uint32_t vrex_get_config_entry_table_size(void);

// The structural limits the algorithms' buffers are sized for: 0 when the
// record keeps to them, -1 with a level-3 message naming the field otherwise.
int vrex_config_check_structure(const vrex_config_type* config);

#ifdef __cplusplus
}
#endif
