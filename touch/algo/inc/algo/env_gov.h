// Environment governor: the long-term background-scan noise estimate at the
// current operating point, its noise category, and the state machine that
// runs frequency searches and chooses the operating point the controller
// scans on. It never talks to the controller: each frame it fills an
// env_process_output_type that the framework applies. Framework thread only.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "algo/image_utils.h"
#include "algo/vrex.h"
#include "algo/vrex_charger_noise.h"
#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void* env_handle_type;

typedef uint8_t env_internal_state_type;
enum {
    ENVGOV_STABLE = 0,
    FREQ_SEARCH = 1,
    WAIT_UNTIL_NO_TOUCH = 2,
    SWITCH_TO_SELECTED_OP_PT_HYBRID = 3,
    FORCE_FREQ_SEARCH = 4,
    PROBE_DEFAULT_OP_PT = 5
};

// Scan modes of a request, and the frame types the governor tells apart.
enum { ENVGOV_SCAN_MODE_MUTUAL = 2, ENVGOV_SCAN_MODE_NOISE_SENSING = 16 };
enum { ENVGOV_FRAME_TYPE_MUTUAL = 2, ENVGOV_FRAME_TYPE_NOISE_SENSING = 16 };

#define MAX_NUM_AFE_OP_PT_PER_CLASS 8
#define ENVGOV_CNSV_BUFFER_SIZE 120       // noise samples kept per op point
#define ENVGOV_NUM_NONCOP_CNSV_BUFF 8     // rings for rotated op points
#define ENVGOV_RELIABLE_AGE_120HZ 72000u  // ten minutes

// One common-noise-sensing value.
typedef struct cnsv_buff_elem {
    int16_t cnsv;
    uint32_t t120Hz;
} cnsv_buff_elem;

typedef struct noise_est_info_type {
    bool bReliable;
    uint16_t numFramesUsedForEst;
    uint16_t ns;
    uint32_t time_in_120Hz;
    uint16_t afe_opi;  // 0xFFFF: none
} noise_est_info_type;

#define ENVGOV_NO_OP_PT 0xFFFFu

// Result of one probe of a frequency search.
typedef struct FullFrameNoiseSensingResult {
    uint16_t opi;
    uint32_t sensedNoiseStrength;
} FullFrameNoiseSensingResult;

typedef struct OpPointRangeSpec {
    uint16_t startOpi;
    uint16_t numOpPt;
} OpPointRangeSpec;

typedef struct SelectedOpPointInfo {
    uint16_t opi;
    uint32_t noiseStrength;
} SelectedOpPointInfo;

// Built by the per-frame driver each frame, zeroed first.
typedef struct env_process_input_type {
    uint32_t timeIn120Hz;
    int32_t frameMaxAbsVal;  // largest |sample| of the frame's delta image
    vrex_charger_noise_info_internal_type algoNoiseInfo;
    env_afe_setting_type currentAfeSetting;  // the setting the frame was scanned with
    uint16_t curFrameBsScore;
    uint32_t usbConnected;
    // Samples algoNoiseInfo.rawData holds: a noise-sensing frame whose rows
    // and columns do not fit in them is not measured.
    uint32_t rawDataSamples;
} env_process_input_type;

// The governor block. Other modules read it through the accessors below;
// state logging reads the fields it reports.
typedef struct env_gov_type {
    bool enabled;
    bool AutoSwitchToDefaultOpPt_enabled;
    bool wait_until_no_touch_enable;
    bool scanAllOpPt;
    bool utilizeUSBConnectionStatus;
    bool hasHighPriorityOpPt;
    uint16_t highPriorityOpPtIndex;
    uint16_t percentBScanNoiseOnPriorityOpPt;
    int32_t numRxLine;
    int32_t numTxLine;
    int32_t numBackgroundScanLine;
    int32_t numRxLineNoiseSensing;
    int32_t numTxLineNoiseSensing;
    int32_t columnProcessingNoiseSensingFrame;
    uint16_t numActiveNoiseModes;  // 0 while the configuration offers no op point
    afe_hal_power_mode_capability activePowerModeSpec;
    uint16_t numOpPtsInFirstNoiseMode;
    afe_hal_noise_mode curNoiseMode;
    afe_hal_noise_mode curNoiseModeBeforeProbe;
    uint32_t noiseThreshSwitchNoiseMode;
    uint16_t lowNoiseDensity;
    uint16_t highNoiseDensity;
    uint16_t numAfeOpPtClasses;
    uint16_t numAfeOpPtPerClass;
    uint16_t defaultAfeOpPtClass;
    uint16_t defaultAfeOpPt;
    uint32_t minGapBetweenFreqSearch;
    uint32_t minGapBetweenProbing;
    uint32_t noiseThreshTriggerFreqSearch;
    uint32_t threshSwitchToLowerOpPtClass;
    uint32_t maxSelOpPtNsOverBudgetFreqSearchDet;
    uint32_t threshSwitchToDefaultOpPt;
    uint32_t threshOverBudgetFreqSearchNs;
    uint32_t overBudgetFreqSearchMinNsRise;
    float overBudgetFreqSearchMinNsRisePercentage;
    int32_t touchThresh;
    int32_t noTouchThresh;
    uint16_t noTouchBaselineScoreThresh;
    env_internal_state_type state;
    uint32_t numUnexpectedFrames;
    env_afe_setting_type defaultAfeSetting;
    env_afe_setting_type curAfeSetting;
    bool fFreqSearchTriggered;
    bool fCombinePrevFreqSearchResult;
    uint32_t maxTimeGap120HzCombineFreqSearchResult;
    uint32_t timeLastFreqSearchTriggered;
    FullFrameNoiseSensingResult* pFfNsResult;
    uint8_t numElemInFfNsResult;
    uint8_t curFfNsResultIndex;
    uint32_t minSensedNoiseStrength;
    uint16_t opPtMinSensedNoiseStrength;
    uint32_t timeLastFreqSearchOrDefaultOpPtAttempted;
    bool bAtLowerApPtClass;
    bool fDropFrame;
    uint16_t curProbedOpPt;
    uint16_t firstProbedOpPt;
    uint16_t lastProbedOpPt;
    uint16_t* pProbedOpPtList;
    uint16_t numProbedOpPt;
    uint16_t curProbedOpPtIndex;
    uint16_t numScannedOpPtsInBatchFreqSearch;
    uint16_t selectedOpPt;
    uint16_t preFreqSearchOpPt;
    uint16_t waitUntilNoTouchOpPt;
    bool freqSearchStart;
    bool bPrevFrameCnsvLowEnough;
    uint16_t numContFramesCnsvLowEnough;
    noise_est_info_type curLtNoiseEstFromCnsl;
    noise_est_info_type selNoiseEstFromNsf;
    vrex_charger_noise_level_type curNoiseCat;
    bool bRefNoiseStrengthReliable;
    uint16_t refNoiseStrength;
    float significantNoiseChangePercent;
    uint16_t minSignificantNoiseChangeThresh;
    uint16_t noiseChangeThresh;
    uint16_t opPtForRefNoiseEst;
    CircularBufferDescriptor cbdCnsv;
    cnsv_buff_elem* pCnsvBuffer;
    bool bMultiBscanOpPt;
    bool bNoncopCnsvUpdated;
    uint16_t bscanSmallestOpPt;
    uint16_t bscanOpPtSetSize;
    uint16_t numNoncopCnsvBuff;
    CircularBufferDescriptor* listCbdNoncopCnsv;
    cnsv_buff_elem** pListNoncopCnsvBuffer;
    uint16_t ultraNoiseThreshold;
    uint16_t highNoiseThreshold;
    uint16_t mediumNoiseThreshold;
    uint16_t lowNoiseThreshold;
    uint16_t impulseNoiseDebounce;
    uint16_t earlyFreqSearchEndThresh;
    uint16_t noTouchNoiseThresh;
    uint16_t noTouchMinNumContLowNoiseFrames;
    bool bLastFreqSearchOverBudget;
    bool bLongerIntegrationTimeForGlove;
    uint16_t immediateOpChangeNoiseThresh;
    // Settings of env_config_type read on every frame, copied at reset.
    bool allowSignificantChangeFreqSearch;
    bool baselineScoreNoTouchDetection;
    bool handleOverBudgetFreqSearch;
    bool probeDefaultOpPtBeforeSwitch;
    bool programmableBscanFreq;
    uint16_t lowNoiseFreqSearchTriggerThd;
    uint16_t lowNoiseFreqSearchTriggerCount;
    uint16_t highNoiseFreqSearchTriggerThd;
    uint16_t highNoiseFreqSearchTriggerCount;
    uint16_t highNoiseDensityFreqSearchTriggerCount;
    // Entries of pFfNsResult and pProbedOpPtList, fixed at creation.
    uint16_t opPtListCapacity;
} env_gov_type;

// 0, or -1 with nothing allocated and the handle untouched (op points per
// class of the ACTIVE power mode 0 or above 8, or no memory). The settings
// come with the first env_gov_reset.
int32_t env_gov_create(env_handle_type* handle, const vrex_config_type* config);
// Loads every setting and returns to ENVGOV_STABLE: 0, or -1 when the
// ACTIVE power mode offers no op point (the governor then stays inert).
int32_t env_gov_reset(env_handle_type handle, const vrex_config_type* config);
// Frees the block and clears the handle; always 0.
int32_t env_gov_destroy(env_handle_type* handle);
// 0, or -1 with *msg pointing at the refusal text (never NULL on -1).
int32_t env_gov_enable(env_handle_type handle, bool enable, const char** msg,
                       const env_config_type* config);
int32_t env_gov_force_freq_search(env_handle_type handle, const char** msg);
// One step of the state machine, after touch processing; always 0.
int32_t env_gov_process(env_handle_type handle, const env_process_input_type* input,
                        env_process_output_type* output, const env_config_type* config);

// Takes the frame's background-scan lines (modified in place) and returns
// their noise value for this frame.
uint16_t UpdateNoiseEstFromCnsl(env_handle_type gov, const vrex_config_type* config,
                                vrex_raw_data_type* bscan, int16_t frameMaxAbsVal,
                                int32_t idxMaxAbsVal, uint32_t timeT,
                                const env_afe_setting_type* setting);

// Noise strength of a noise-sensing frame measured per Rx column; 0 for a
// frame without samples. The sample count is not known here: the caller
// vouches for rows x columns samples.
int16_t env_gov_process_noise_sensing_frame(const vrex_charger_noise_info_internal_type* info);

// The per-frame driver's governor step: completes the input record from the
// frame, runs the governor, and turns a drop request or idle prevention into
// the touch report's first frame.
int32_t env_gov_frame_step(env_handle_type gov, uint32_t timeIn120Hz, const vrex_input_type* input,
                           env_process_input_type* govInput, vrex_output_type* output,
                           const vrex_config_type* config);

// What signal conditioning reads of the governor's state; a null handle
// answers as a disabled governor does.
vrex_charger_noise_level_type env_gov_get_noise_category(env_handle_type gov);
env_internal_state_type env_gov_get_state(env_handle_type gov);
bool env_gov_drop_frame_requested(env_handle_type gov);
uint16_t env_gov_get_impulse_noise_debounce(env_handle_type gov);

// The governor values a frame's state log records.
typedef struct env_gov_log_values_type {
    uint32_t timeLastFreqSearchTriggered;
    uint32_t timeLastFreqSearchOrDefaultOpPtAttempted;
    env_internal_state_type state;
    uint16_t refNoiseStrength;
    bool curLtNoiseEstReliable;  // curLtNoiseEstFromCnsl.bReliable
    bool bRefNoiseStrengthReliable;
    vrex_charger_noise_level_type curNoiseCat;
} env_gov_log_values_type;
// Fills *out; without a governor it reads as a disabled one.
void env_gov_get_log_values(env_handle_type gov, env_gov_log_values_type* out);

#ifdef __cplusplus
}
#endif
