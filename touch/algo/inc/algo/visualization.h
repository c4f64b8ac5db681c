// Visualization packet (images of chosen pipeline stages for the host) and
// the state-logging entries and descriptor that travel with it. The handle
// of every call is the algorithm instance (TOUCH_INTERNAL_TEST_SET), which
// keeps the packet's per-frame pointers; all values are little-endian.
#pragma once

#include <stdint.h>

#include "algo/process.h"
#include "algo/vrex.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum vrex_visualization_id_type {
    VREX_VISUALIZATION_ID_BASELINE = 1,
    VREX_VISUALIZATION_ID_AFTER_BASELINE = 2,
    VREX_VISUALIZATION_ID_AFTER_DISPLAY_NOISE_FILTER = 4,
    VREX_VISUALIZATION_ID_AFTER_CHARGER_NOISE_FILTER = 8,
    VREX_VISUALIZATION_ID_AFTER_PALM_REJECTION = 16,
    VREX_VISUALIZATION_ID_WATER_MAP_IMAGE = 32,
    VREX_VISUALIZATION_ID_AFTER_WATER_REJECTION_BLOB = 64,
    VREX_VISUALIZATION_ID_AFTER_WATER_REJECTION = 128,
    VREX_VISUALIZATION_ID_2D_DIFF_FOR_BASELINE = 256
} vrex_visualization_id_type;

#define VREX_VISUALIZATION_PACKET_ID 0xA600u
#define VREX_VISUALIZATION_FILLER_ID 0xFFFFFFFFu
#define VREX_VISUALIZATION_MAX_STAGES 2  // stage entries per frame

// Sub-packet types of a stage entry.
enum {
    VREX_VISUALIZATION_SUB_IMAGE = 1,
    VREX_VISUALIZATION_SUB_RX_SELF_CAP = 2,
    VREX_VISUALIZATION_SUB_TX_SELF_CAP = 3,
    VREX_VISUALIZATION_SUB_BUTTON = 5,
    VREX_VISUALIZATION_SUB_BUTTON_BACKGROUND_NOISE = 6,
    VREX_VISUALIZATION_SUB_BUTTON_SELF_CAP_RX = 7,
    VREX_VISUALIZATION_SUB_BUTTON_SELF_CAP_TX = 8
};

// The packet size for the instance's geometry (stored in the instance), or
// -1 without a handle or for a geometry beyond the supported limits.
int vrex_visualization_module_get_packet_size(void* handle);
// 0, or -1 without a handle.
int vrex_visualization_module_set_mask(void* handle, uint32_t mask);
// Frame start: forgets the last frame's buffers, zeroes the delta frame and
// writes the packet header when io gives them. 0, or -1 without a handle.
int vrex_visualization_module_preprocess(void* handle, const vrex_input_output_data_type* io);
// Copies the delta image into the frame's delta buffer, if any; 0, or -1
// for a null handle or image.
int vrex_visualization_module_set_delta_frame(void* handle, const int16_t* image);
// 0 written; -1 stage not wanted, no packet this frame, two stages already
// written, or no room left; 1 when the stage would be taken but no image is
// given (so a caller can ask before it computes one); -2 no handle.
// `imageSamples` is the length of `image`: the image sub-packet always has
// room for the hybrid image (Rx x (Tx + background lines) samples), and what
// the buffer does not hold (a Tx x Rx map) is sent as zeros.
int vrex_visualization_module_set_visualization_stage(
    void* handle, const int16_t* image, uint32_t imageSamples, const int16_t* txSelfCap,
    const int16_t* rxSelfCap, const int16_t* button, const signal_conditioning_output_type* sc,
    uint32_t stageID);
// Frame end: closes the packet with a filler when at least one fits, then
// forgets the frame's buffers. 0, or -1 without a handle.
int vrex_visualization_module_postprocess(void* handle);

// State logging: three fixed entries written after the stage entries.
#define VREX_STATE_LOGGING_ENV_GOV_ID 0xFFFF0000u
#define VREX_STATE_LOGGING_NOISE_ID 0xFFFF0001u
#define VREX_STATE_LOGGING_WATER_ID 0xFFFF0002u
#define VREX_STATE_LOGGING_RECORD_ID 0xFFFF8000u
#define VREX_STATE_LOGGING_FIELD_ID 1u

typedef enum vrex_state_logging_entry_type {
    VREX_STATE_LOGGING_TYPE_UINT32 = 1,
    VREX_STATE_LOGGING_TYPE_INT32 = 2,
    VREX_STATE_LOGGING_TYPE_UINT16 = 3,
    VREX_STATE_LOGGING_TYPE_INT16 = 4,
    VREX_STATE_LOGGING_TYPE_FLOAT = 5,
    VREX_STATE_LOGGING_TYPE_BOOL = 6,
    VREX_STATE_LOGGING_TYPE_CHAR = 7,
    VREX_STATE_LOGGING_TYPE_UINT8 = 10,
    VREX_STATE_LOGGING_TYPE_INT8 = 11
} vrex_state_logging_entry_type;

// One field of a logged entry, as the descriptor names it.
typedef struct vrex_state_logging_field_desc {
    uint8_t type;  // vrex_state_logging_entry_type
    uint8_t num_items;
    const char* desc;
} vrex_state_logging_field_desc;

typedef struct vrex_state_logging_desc {
    uint32_t ID;
    uint32_t num_entries;
    const vrex_state_logging_field_desc* entries;
} vrex_state_logging_desc;

// 0 written; -1 no packet this frame or fewer than the entries' bytes left;
// -2 no handle.
int vrex_state_logging(void* handle);
uint32_t vrex_state_logging_get_entries_size(void);
int vrex_state_logging_get_algo_desc_size(void);
// Writes the descriptor and returns its length; 0 for a null buffer or
// fewer than 9 bytes. A record that does not fit is left out.
int vrex_state_logging_get_algo_desc(uint8_t* buffer, uint32_t size);

#ifdef __cplusplus
}
#endif
