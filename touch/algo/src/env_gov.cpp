// Environment governor. Until the state machine is built no governor block
// exists, and every query answers as a disabled governor does: clean, stable,
// no frame dropped, no background-scan noise measured.
#include "algo/env_gov.h"

int32_t env_gov_create(env_handle_type* handle, const vrex_config_type*) {
    if (handle == nullptr) return -1;
    *handle = nullptr;
    return 0;
}

int32_t env_gov_reset(env_handle_type, const vrex_config_type*) {
    return 0;
}

int32_t env_gov_destroy(env_handle_type* handle) {
    if (handle != nullptr) *handle = nullptr;
    return 0;
}

uint16_t UpdateNoiseEstFromCnsl(env_handle_type, const vrex_config_type*, vrex_raw_data_type*,
                                int16_t, int32_t, uint32_t, const env_afe_setting_type*) {
    return 0;
}

vrex_charger_noise_level_type env_gov_get_noise_category(env_handle_type) {
    return VREX_CHARGER_NOISE_LEVEL_CLEAN;
}

env_internal_state_type env_gov_get_state(env_handle_type) {
    return ENVGOV_STABLE;
}

bool env_gov_drop_frame_requested(env_handle_type) {
    return false;
}

int32_t env_gov_process(env_handle_type, const env_process_input_type*, env_process_output_type*,
                        const env_config_type*) {
    return 0;
}

// Without a governor block no search can run.
int32_t env_gov_force_freq_search(env_handle_type, const char** msg) {
    if (msg != nullptr)
        *msg =
            "Freq search can not be triggered because freq serch is currently disabled. Enable it "
            "before trying it again.";
    return -1;
}

int32_t env_gov_enable(env_handle_type, bool, const char**, env_config_type*) {
    return 0;
}
