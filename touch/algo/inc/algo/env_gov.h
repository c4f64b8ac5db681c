// Environment governor: background-scan noise estimate, noise category and
// the operating-point state machine. Reached through an opaque handle.
#pragma once

#include <stdbool.h>
#include <stdint.h>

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
