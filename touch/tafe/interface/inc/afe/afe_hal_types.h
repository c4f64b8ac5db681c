// Types shared by the framework's AFE adapter and the AFE hardware
// abstraction: results, states, parameters, capability, operating points,
// the callback table and the frame record with its buffer placement.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t AfeHalRawDataType;
typedef int16_t AfeHalMCUSharedMemoryType;
typedef uint16_t AfeHalFrameType;
typedef uint16_t AfeHalScanMode;
typedef uint16_t AfeHalOpPtIndexType;

typedef enum afe_hal_err {
    AFE_HAL_OK = 0,
    AFE_HAL_EINVAL = 1,
    AFE_HAL_ENOMEM = 2,
    AFE_HAL_EIO = 3,
    AFE_HAL_ESTATE = 4,
    AFE_HAL_ETIMEOUT = 5,
    AFE_HAL_EDATA = 6,
    AFE_HAL_ESELFDATA = 7,
    AFE_HAL_EOTHER = 8,
    AFE_HAL_EFW = 9
} afe_hal_err;

typedef uint8_t afe_hal_state;
enum {
    AFE_HAL_STATE_CLOSED = 0,
    AFE_HAL_STATE_BEFINIT = 1,
    AFE_HAL_STATE_NORMAL = 2,
    AFE_HAL_STATE_STANDBY = 3,
    AFE_HAL_STATE_SCAN_FREQUENCY = 4,
    AFE_HAL_STATE_KORD_TTW = 5,
    AFE_HAL_STATE_KORD_ACTIVE_IDLE = 6
};

typedef enum afe_hal_param_id {
    SCAN_INTERVAL = 0,
    REPORT_INTERVAL = 1,
    BURST_FREQ = 2,
    PULSE_NUM = 3,
    TX_VOLTAGE = 4,
    INT_TIME = 5,
    INT_GAIN = 6,
    SCAN_MODE = 7,
    SIG_RANGE_IDX = 8,
    FINGER_THRESHOLD = 9,
    THROTTLE_DRIVER = 10,
    AFE_MODE = 11,
    OP_PT_IDX = 12,
    DEBUG_MASK = 13,
    NUM_DISABLED_EDGE_RX = 14,
    FREQ_IDX = 15
} afe_hal_param_id;

typedef uint8_t afe_hal_power_mode;
enum {
    AFE_HAL_POWER_MODE_SLEEP = 0,
    AFE_HAL_POWER_MODE_ACTIVE_IDLE = 1,
    AFE_HAL_POWER_MODE_ACTIVE = 2,
    AFE_HAL_POWER_MODE_GESTURE_IDLE = 3,
    AFE_HAL_POWER_MODE_GESTURE_ACTIVE = 4,
    AFE_HAL_POWER_MODE_MAX = 5
};

typedef uint8_t afe_hal_noise_mode;
enum { AFE_HAL_NOISE_MODE_0 = 0, AFE_HAL_NOISE_MODE_1 = 1, AFE_HAL_NOISE_MODE_MAX = 2 };

typedef uint8_t afe_hal_bscan_capability;
enum {
    AFE_HAL_BSCAN_ROTATION_NOT_SUPPORTED = 0,
    AFE_HAL_BSCAN_ROTATION_SUPPORTED = 1,
    AFE_HAL_BSCAN_CAPABILITY_MAX = 2
};

typedef struct afe_hal_noise_mode_capability {
    uint16_t num_of_classes;
    uint16_t num_of_op_pts_per_class;
} afe_hal_noise_mode_capability;

typedef struct afe_hal_power_mode_capability {
    bool enabled;
    afe_hal_noise_mode_capability noise_mode[AFE_HAL_NOISE_MODE_MAX];
    uint16_t default_afe_op_pt_class;
    afe_hal_bscan_capability bscan_capability;
} afe_hal_power_mode_capability;

typedef struct afe_hal_hw_cap {
    uint16_t tx_lines;
    uint16_t rx_lines;
    uint8_t num_buttons;
    uint16_t selfcap_tx_pulses;
    uint16_t selfcap_rx_pulses;
    uint16_t pitch_size_um;
    uint16_t scan_mode;
    afe_hal_power_mode_capability power_mode[AFE_HAL_POWER_MODE_MAX];
    uint16_t num_op_pts;
    uint16_t num_sig_ranges;
    bool support_freq_shift;
    uint16_t num_noise_unit;
    uint16_t num_noise_unit_freq_shift;
    uint16_t num_noise_frame_freq_shift;
} afe_hal_hw_cap;

#define AFE_HAL_MAX_FREQ 10
#define AFE_HAL_MAX_OP_PTS 10

typedef struct afe_hal_freq {
    uint16_t burst_freq;
    uint16_t max_pulses;
} afe_hal_freq;

typedef struct afe_hal_op_pt {
    uint32_t scan_interval_us;
    uint32_t report_interval_us;
    uint32_t tx_volt_mv;
    uint32_t int_time_ns;
    uint32_t int_gain;
    uint16_t scan_mode;
    uint16_t afe_mode;
    uint16_t sig_range_idx;
    uint16_t finger_threshold;
    uint16_t num_disabled_edge_rx;
    int16_t freq_idx;
    uint16_t num_freq;
    afe_hal_freq freq[AFE_HAL_MAX_FREQ];
} afe_hal_op_pt;

typedef struct afe_hal_info {
    char vendor[32];
    char product_name[32];
    char hal_version[32];
    uint16_t afe_id;
    uint16_t fw_version;
} afe_hal_info;

typedef struct afe_hal_buffer_size {
    uint16_t mmap_size;
} afe_hal_buffer_size;

// Placement of one part of a frame in its mapped buffer, in bytes from the
// start; 0xFFFF (-1) in both fields marks a part the frame does not carry.
typedef struct AfeOffsetSizeType {
    int16_t offset;
    int16_t size;
} AfeOffsetSizeType;

#define AFE_OFFSET_ABSENT (static_cast<int16_t>(-1))

typedef struct Afe2DBufferType {
    AfeOffsetSizeType PrimaryCapWithBackgroundNoise;
    AfeOffsetSizeType ConcurrentSelfCapRx;
    AfeOffsetSizeType ConcurrentSelfCapTx;
    AfeOffsetSizeType PartialScan;
} Afe2DBufferType;

typedef struct AfeBufferType {
    AfeOffsetSizeType PrimaryCap;
    AfeOffsetSizeType BackgroundNoise;
    AfeOffsetSizeType ConcurrentSelfCapRx;
    AfeOffsetSizeType ConcurrentSelfCapTx;
    AfeOffsetSizeType PartialScan;
} AfeBufferType;

typedef struct AfeMemoryMappedBufferType {
    Afe2DBufferType Region2D;
    AfeBufferType Buttons;
} AfeMemoryMappedBufferType;

// What a frame record carries.
typedef uint8_t afe_hal_data_type;
enum {
    AFE_HAL_FRAME_DATA = 1,
    AFE_HAL_TTW_DATA = 2,
    AFE_HAL_TEST_DATA = 3,
    AFE_HAL_FRAME_IDLE_TTW_DATA = 4
};

typedef struct afe_hal_timeval {
    int64_t tv_sec;
    int32_t tv_usec;
} afe_hal_timeval;

typedef struct afe_hal_threadPerformanceInfo {
    uint32_t mcps;
} afe_hal_threadPerformanceInfo;

typedef struct afe_hal_performanceInfo {
    afe_hal_threadPerformanceInfo threadPerformanceInfo[3];
    uint32_t register1;
    uint32_t register2;
    uint32_t register3;
    uint32_t register4;
} afe_hal_performanceInfo;

#define AFE_HAL_BSCAN_MAX_OP_PT 6

typedef struct afe_hal_bscan_tag_type {
    uint16_t num_op_pt;
    AfeHalOpPtIndexType op_pt_idx[AFE_HAL_BSCAN_MAX_OP_PT];
} afe_hal_bscan_tag_type;

typedef struct AfeHalMCUStateInfo {
    uint16_t nScanType;
    uint16_t nFrameRate;
    uint16_t nReserved1;
    uint16_t nReserved2;
    uint16_t nReserved3;
    uint16_t nReserved4;
} AfeHalMCUStateInfo;

typedef struct AfeHalStrokePoints {
    uint16_t nX;
    uint16_t nY;
} AfeHalStrokePoints;

#define AFE_HAL_MAX_STROKES 30
#define AFE_HAL_MAX_STROKE_POINTS 300

typedef struct AfeHalGestureInfo {
    uint16_t nStrokes;
    uint16_t nStrokeLen[AFE_HAL_MAX_STROKES];
    AfeHalStrokePoints sCoOrdpoints[AFE_HAL_MAX_STROKE_POINTS];
} AfeHalGestureInfo;

// One frame handed to the framework with its buffers.
typedef struct afe_hal_frame_data {
    afe_hal_timeval tv;
    uint64_t time_us;
    AfeHalRawDataType* frame;
    AfeHalRawDataType* baseline;
    AfeHalRawDataType* noise_frame;
    AfeHalMCUSharedMemoryType* memdump;
    int frameLen;
    AfeHalRawDataType* button_frame;
    int button_frameLen;
    uint16_t* rx_overflow_counts;
    int rx_overflow_countsLen;
    uint16_t* rx_underflow_counts;
    int rx_underflow_countsLen;
    int noise;
    uint32_t notify;
    uint8_t frame_no;
    uint32_t frame_id;
    uint16_t frame_size;
    uint8_t isThrottled;
    AfeHalFrameType frame_type;
    AfeHalScanMode scan_mode;
    uint16_t burst_freq;
    uint16_t op_pt_index;
    uint16_t scan_interval;
    afe_hal_performanceInfo perfInfo;
    uint8_t numRx;
    uint8_t numTx;
    uint8_t numBkgndScan;
    afe_hal_bscan_tag_type bscan_tag;
    uint8_t numSelfRxScan;
    uint8_t numSelfTxScan;
    uint8_t numIdleSelfRxScan;
    uint8_t numIdlePartialScan;
    uint8_t numTTWSelfRxScan;
    uint8_t numTTWPartialScan;
    uint16_t sharedMemSaddr;
    uint16_t numButton;
    uint8_t numButtonPrimaryScan;
    uint8_t numButtonTx;
    afe_hal_data_type type_of_afe_data;
    uint16_t bBlUpdate;
    uint8_t bUseOffset;
    AfeMemoryMappedBufferType dataOffsetSize;
    AfeMemoryMappedBufferType baselineOffsetSize;
    int16_t freq_idx;
    int16_t noise_frame_idx;
    afe_hal_power_mode power_mode;
    uint8_t bEarlyWakeUp;
    uint8_t bIdleTTWLogging;
    uint8_t bMCUMemoryStateLogging;
    uint8_t bLogTTWGestureInfo;
    uint8_t bLogGestureperFrame;
    uint8_t bSelfCapIdle;
    uint8_t bPartialCapIdle;
    uint16_t shared_mem_size;
    AfeHalMCUStateInfo mcuState;
    AfeHalGestureInfo Gestures;
    AfeHalStrokePoints gesture_point;
    // Touch-to-wake data kind of this report, noted by the framework when
    // the record is handed over, so that queued reports keep their own.
    uint16_t aue_data_type;
} afe_hal_frame_data;

// The framework's callbacks; non-zero results of the pool slots mean success.
typedef int (*afe_hal_cb_fptr)(afe_hal_frame_data* frame, void* arg);
typedef int (*afe_hal_getmemmappedbufferfromqueue_cb_fptr)(void* arg, void** out);
typedef int (*afe_hal_returnmemmappedbuffertoqueue_cb_fptr)(void* arg, void* buffer);
typedef int (*afe_hal_gethalframedatafromqueue_cb_fptr)(void* arg, void** out);
typedef int (*afe_hal_returnhalframedatatoqueue_cb_fptr)(void* arg, void* record);

typedef struct afe_hal_cb_interface {
    afe_hal_cb_fptr frame_cb;
    afe_hal_getmemmappedbufferfromqueue_cb_fptr get_mmap_buffer_from_queue_cb;
    afe_hal_returnmemmappedbuffertoqueue_cb_fptr return_mmapbuffer_to_queue_cb;
    afe_hal_gethalframedatafromqueue_cb_fptr get_halframedata_from_queue_cb;
    afe_hal_returnhalframedatatoqueue_cb_fptr return_halframedata_to_queue_cb;
} afe_hal_cb_interface;

#ifdef __cplusplus
}
#endif
