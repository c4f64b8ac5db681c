// Run-time state shared by signal conditioning and touch extraction: one
// process-wide record, reached from the framework thread only.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/image_utils.h"
#include "algo/vrex_charger_noise.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t touch_mode_t;
enum { FINGER_MODE_ONLY = 0, GLOVE_MODE = 1, POSSIBLE_GLOVE_MODE = 2 };

typedef uint8_t water_det_t;
enum { NO_WATER = 0, WATER_DETECTED = 1 };

typedef uint8_t BASELINE_MODE;
enum { BASELINE_OFF = 0, FIXED_BASELINE = 1, ADAPTIVE_BASELINE = 2 };

// Palm rejection states.
typedef uint8_t event_state;
enum {
    NO_EVENT = 0,
    PRE_EVENT = 1,
    NO_PRE_EVENT = 2,
    POTENTIAL_EVENT = 3,
    EVENT = 4,
    POST_EVENT = 5
};

typedef struct PIXEL_LOCATION_T {
    uint8_t row;
    uint8_t col;
} PIXEL_LOCATION_T;

// Objects the object finder and the blob water rejection keep per frame.
#define VREX_MAX_BLOBS 40

// Frame counters of the baseline logic stop here.
#define VREX_FRAME_COUNTER_LIMIT 2000

// Edge band widths of the unstable-edge stuck check.
typedef union stuck_edge_thickness_type {
    struct {
        uint8_t distToTop;
        uint8_t distToBottom;
        uint8_t distToLeft;
        uint8_t distToRight;
    } dist;
    uint8_t distToedges[4];
} stuck_edge_thickness_type;

// Zero at load. Signal conditioning owns the record; touch extraction reads
// the noise category, touch mode and adaptive threshold of the frame and
// writes the object count.
typedef struct touch_runtime_type {
    uint16_t stNoiseEstFromBscan;  // background-scan noise of the frame
    bool noisePresent;
    uint16_t FrameAfterBaselineReset;         // up to VREX_FRAME_COUNTER_LIMIT
    uint16_t updateInitialRapidFrameCounter;  // up to VREX_FRAME_COUNTER_LIMIT
    BASELINE_MODE Baseline_Mode;
    uint16_t BaselineIIRShift;  // at least 4
    int8_t nframes_after_touch;
    int16_t RawDataReportSize;  // pixels + 2
    uint8_t nlen;               // objects of the last touched frame
    uint16_t Temp_shock_happened;
    uint16_t Temp_shock_counter;
    uint16_t Temp_Shock_type;  // 1 positive, 2 negative
    int8_t button_hit_no_debouncing;
    uint16_t Debounceframes2ignore;
    uint16_t Baseline_Score;
    uint16_t Curr_Baseline_Score;
    uint16_t Baseline_Score_Min;
    uint16_t currBaselineScoreCount;
    uint16_t abnormalBaselineScoreCount;
    uint32_t Baseline_Scratch_Sum;
    uint32_t Curr_Baseline_Scratch_Sum;
    uint32_t Abs_Positive_Sum;
    uint32_t Abs_Negative_Sum;
    uint16_t metalPlateBaselineAbnormalCount;
    uint8_t rapid_baselineupdate_flag;
    uint16_t baseline_reset_flag;  // BASELINE_RESET_* reasons of the stored baseline
    uint16_t Row;                  // Tx lines
    uint16_t Col;                  // Rx lines
    uint16_t numBackgroundScanLine;
    uint16_t PixelNum;                   // Row x Col
    uint16_t PixelNNoiseNum;             // (Row + background lines) x Col
    uint16_t TotalElemNumInHybridFrame;  // same as PixelNNoiseNum
    uint8_t* Blob_Image;
    int16_t* blob_image_to_send;
    int16_t* waterMap;
    int16_t waterPixelCount;
    int16_t* AvgImage;      // without the moving-window temporal filter
    int16_t* recentFrames;  // ring of 4 frames with it
    uint32_t mostRecentFrameId;
    CircularBufferDescriptor recentFramesCbd;
    int16_t BlobTrackID[VREX_MAX_BLOBS];
    int16_t BlobPeak[VREX_MAX_BLOBS];
    int16_t tot_pixels_around_peak[VREX_MAX_BLOBS];
    int16_t Blob_max_mut_to_fringe_ratio[VREX_MAX_BLOBS];
    int16_t Blob_sum_mut_to_fringe_ratio[VREX_MAX_BLOBS];
    PIXEL_LOCATION_T BlobPeakLoc[VREX_MAX_BLOBS];
    int16_t BlobPixelCount[VREX_MAX_BLOBS];
    int16_t Max_Peak;
    uint16_t Max_Pixel;
    event_state palm_state;
    uint16_t Count_Frame_Ready_Int;  // frame count of the current frame
    int16_t TouchRptMode;
    int16_t TouchRawRptMode;  // bit 8 enables raw report stage 8
    int16_t pthd;             // positive touch threshold of the baseline logic
    int16_t nthd;             // negative one
    uint16_t nFramesRapidMode;
    int16_t ThreshVal;           // touch threshold of the frame
    int16_t adaptivePeakThresh;  // adaptive peak threshold of touch extraction, Q4
    uint8_t TouchdetectFlag;
    int8_t buttonEventFlag;
    uint8_t BaselineControlFlag;  // BASELINE_CONTROL_* bits
    uint8_t GripIndicator;
    int16_t* Hist_Image_Part2;
    int16_t* apEwmaHist[10];
    bool abHasEwmaHist[10];
    uint16_t aEwmaHistFrameIndex[10];
    int16_t* pEwmaHistBuff;  // the ten histories in one block
    int8_t Noise_Category;   // vrex_charger_noise_level_type of the frame
    int8_t Common_Mode_Noise_Level;
    uint8_t CurIndex;
    water_det_t water_flag;
    bool potential_water_flag;  // blocks the baseline update
    water_det_t curr_water_flag;
    touch_mode_t touch_mode;
    int16_t max_noise;
    uint8_t PowerMode;
    uint32_t debug_mask;
    int16_t* row_medians;
    int16_t* col_medians_0;
    int16_t* col_medians_1;
    int16_t Threshold_Noise_Min;
    int16_t Threshold_Noise_Max;
    bool regionBaselineDetecedTouch;
    int stuckEdgeDebounce;
    stuck_edge_thickness_type stuckEdge_EdgeThickness;
    bool mode_zorv;  // the golden-difference baseline mode is active
} touch_runtime_type;

// Bits of BaselineControlFlag.
#define BASELINE_CONTROL_PEAK_ABOVE_THRESHOLD 0x01u
#define BASELINE_CONTROL_BELOW_NEGATIVE_TOUCH 0x02u
#define BASELINE_CONTROL_ABOVE_PTHD 0x04u
#define BASELINE_CONTROL_BELOW_NTHD 0x08u

// Reasons in baseline_reset_flag.
#define BASELINE_RESET_BAD_SCORE 0x01u
#define BASELINE_RESET_ABNORMAL 0x02u
#define BASELINE_RESET_ESD 0x04u
#define BASELINE_RESET_STUCK_EDGE 0x08u
#define BASELINE_RESET_METAL_PLATE 0x10u
#define BASELINE_RESET_ZORV 0x20u
#define BASELINE_RESET_REQUESTED 0x40u
#define BASELINE_RESET_INITIAL 0x100u

extern touch_runtime_type touch_runtime;

#ifdef __cplusplus
}
#endif
