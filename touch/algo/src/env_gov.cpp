// Environment governor. Until the state machine is built no governor block
// exists, and every query answers as a disabled governor does: clean, stable,
// no frame dropped, no background-scan noise measured.
#include "algo/env_gov.h"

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

void env_gov_get_log_values(env_handle_type gov, env_gov_log_values_type* out) {
    if (out == nullptr) return;
    *out = env_gov_log_values_type{};
    out->state = env_gov_get_state(gov);
    out->curNoiseCat = env_gov_get_noise_category(gov);
}
