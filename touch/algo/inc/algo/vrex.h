// Public interface of the touch algorithm library (signal conditioning and
// touch extraction). One instance per process; called only from the
// framework thread, under the framework's frame lock.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void* vrex_handle_type;

// User-experience event bits handed in with every frame.
typedef uint32_t EventType;
#define EVENT_GRIP_REJECTION_ENABLE (1u << 0)
#define EVENT_GLOVE_SUPPORT_ENABLE (1u << 1)
#define EVENT_USB_CONNECTED (1u << 2)
#define EVENT_HDMI_CONNECTED (1u << 3)
#define EVENT_LOW_BATTERY_LEVEL (1u << 4)

#define VREX_MAX_OUTPUT_FRAMES 20
#define VREX_MAX_TOUCHES 10

typedef struct vrex_touch_output_point_type {
    int id;
    int x;
    int y;
    int unfiltered_x;
    int unfiltered_y;
    int bStylus;
    int major;
    int minor;
    int orientation;
    int hasOrientation;
    int area;
} vrex_touch_output_point_type;

typedef struct vrex_touch_output_frame_type {
    bool isDropFrame;
    bool hasTouch;
    int numTouch;
    vrex_touch_output_point_type pt[VREX_MAX_TOUCHES];
    uint8_t buttonStatus;
} vrex_touch_output_frame_type;

typedef struct vrex_touch_output_type {
    int numFrame;
    vrex_touch_output_frame_type frame[VREX_MAX_OUTPUT_FRAMES];
} vrex_touch_output_type;

// What the framework is to do with the AFE after the frame; it acts only on
// AFE_SETTING_TO_REQUESTED_SETTING.
typedef uint8_t afe_setting_change_indicator_type;
enum {
    AFE_SETTING_NO_CHANGE = 0,
    AFE_SETTING_TO_REQUESTED_SETTING = 1,
    AFE_SETTING_TO_NOISE_SENSING_ALL = 2
};

#define ENV_MAX_SCANNED_OP_PTS 16
#define ENV_MAX_ROTATED_OP_PTS 16

// The environment governor's per-frame result.
typedef struct env_process_output_type {
    bool fRequestDropFrame;
    afe_setting_change_indicator_type afeSettingChangeInd;
    env_afe_setting_type requestedAfeSetting;  // opPtIndex, scanMode and powerMode are written
    uint16_t numNoiseSensingFramePerFreq;      // the governor leaves it to the framework
    uint16_t numScannedOpPtsInBatchFreqSearch;
    uint16_t scannedOpPtsInBatchFreqSearch[ENV_MAX_SCANNED_OP_PTS];
    bool fPreventIdle;
    // Op points over which the controller is to rotate its background scan.
    uint16_t numOpPtRotatedInBscan;
    uint16_t listOpPtRotatedInBscan[ENV_MAX_ROTATED_OP_PTS];
} env_process_output_type;

typedef struct vrex_output_type {
    vrex_touch_output_type touchOutput;
    env_process_output_type envOutput;
} vrex_output_type;

typedef struct vrex_input_type {
    uint16_t frameType;
    int16_t* rawData;
    uint64_t timeUs;
    uint32_t frameCount;
    env_afe_setting_type currAfeSetting;
    AfeMemoryMappedBufferType rawDataInfo;
    EventType event;
} vrex_input_type;

typedef struct vrex_input_output_data_type {
    void* deltaFrame;
    void* visualizationPacket;
} vrex_input_output_data_type;

typedef struct vrex_resume_type {
    int16_t* baselineData;
    AfeMemoryMappedBufferType baselineDataInfo;
    uint64_t timeUs;
} vrex_resume_type;

typedef enum vrex_command_id {
    ENABLE_BASELINE_UPDATE = 0,
    RESET_BASELINE = 1,
    TRIGGER_FREQUENCY_SEARCH = 2,
    ENABLE_FREQUENCY_SEARCH = 3,
    DISABLE_TOUCH_REPORT = 4,
    DISABLE_PANEL_NORMALIZATION = 5,
    VREX_COMMAND_ID_MAX = 6
} vrex_command_id;

#define VREX_COMMAND_NO_VALUE 0x7FFFFFFF

int vrex_init(const vrex_config_type* config, vrex_handle_type* out);
int vrex_set_config(vrex_handle_type handle, const vrex_config_type* config);
int vrex_destroy(vrex_handle_type handle);
int vrex_process_frame(vrex_handle_type handle, const vrex_input_type* input,
                       vrex_output_type* output, vrex_input_output_data_type* data);
int vrex_suspend(vrex_handle_type handle, uint64_t timeUs);
int vrex_resume(vrex_handle_type handle, const vrex_resume_type* resume);
int vrex_reset(vrex_handle_type handle);
int vrex_set_visualization_mask(vrex_handle_type handle, uint32_t mask);
int vrex_get_visualization_packet_size(vrex_handle_type handle);
int vrex_exec_command(vrex_handle_type handle, uint8_t command, int32_t value, char* out,
                      int outLen, uint32_t* used);
int vrex_get_version(uint32_t* major, uint32_t* minor, uint32_t* patch);
int vrex_get_logging_algo_desc_size(void);
int vrex_get_logging_algo_desc(uint8_t* buffer, uint32_t size);

int vrex_idle_mode_update(vrex_handle_type handle, const vrex_input_type* input,
                          vrex_input_output_data_type* data);
// Read by the next vrex_init.
int vrex_set_debug_mask(uint32_t mask);
// No text for frame types: NULL.
const char* verboseAfeFrameType(AfeHalFrameType frameType);

// Names of the raw-report stages, by stage number.
#define VREX_RAW_DATA_STAGES 15
extern const char* const STR_RAW_DATA_STAGES[VREX_RAW_DATA_STAGES];

// Character output of library code; provided by the framework, goes nowhere.
int touch_putchar(int c);

#ifdef __cplusplus
}
#endif
