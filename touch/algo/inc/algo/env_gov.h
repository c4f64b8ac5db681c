// Environment governor: background-scan noise estimate, noise category and
// the operating-point state machine. Reached through an opaque handle.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex.h"
#include "algo/vrex_charger_noise.h"
#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void* env_handle_type;

// Made once by the touch-processing instance: 0, or -1 with *handle NULL.
int32_t env_gov_create(env_handle_type* handle, const vrex_config_type* config);
// Settings from the configuration, back to ENVGOV_STABLE: 0, or -1.
int32_t env_gov_reset(env_handle_type handle, const vrex_config_type* config);
// Frees the block and clears *handle; nothing for a NULL handle. 0.
int32_t env_gov_destroy(env_handle_type* handle);

typedef uint8_t env_internal_state_type;
enum {
    ENVGOV_STABLE = 0,
    FREQ_SEARCH = 1,
    WAIT_UNTIL_NO_TOUCH = 2,
    SWITCH_TO_SELECTED_OP_PT_HYBRID = 3,
    FORCE_FREQ_SEARCH = 4,
    PROBE_DEFAULT_OP_PT = 5
};

// What one frame tells the governor; the caller zeroes it every frame.
typedef struct env_process_input_type {
    uint32_t timeIn120Hz;
    int32_t frameMaxAbsVal;
    vrex_charger_noise_info_internal_type algoNoiseInfo;
    env_afe_setting_type currentAfeSetting;
    uint16_t curFrameBsScore;
    uint32_t usbConnected;
} env_process_input_type;

// One step of the governor per frame; always 0.
int32_t env_gov_process(env_handle_type gov, const env_process_input_type* in,
                        env_process_output_type* out, const env_config_type* config);
// 0, or -1 with *msg pointing at the reason.
int32_t env_gov_force_freq_search(env_handle_type gov, const char** msg);
int32_t env_gov_enable(env_handle_type gov, bool enable, const char** msg, env_config_type* config);

// Takes the frame's background-scan lines (modified in place) and returns
// their noise value for this frame.
uint16_t UpdateNoiseEstFromCnsl(env_handle_type gov, const vrex_config_type* config,
                                vrex_raw_data_type* bscan, int16_t frameMaxAbsVal,
                                int32_t idxMaxAbsVal, uint32_t timeT,
                                const env_afe_setting_type* setting);

// What signal conditioning reads of the governor's state.
vrex_charger_noise_level_type env_gov_get_noise_category(env_handle_type gov);
env_internal_state_type env_gov_get_state(env_handle_type gov);
bool env_gov_drop_frame_requested(env_handle_type gov);

#ifdef __cplusplus
}
#endif
