// The shared chip module's record filled the way the ZRK21S fills it before
// it configures: the driver core's RAM images and maps, the constant tables,
// the chip maxima, and the flags taken from the touch-controller record.
#pragma once

#include <string.h>

#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_common.h"
#include "hal/zrk_model_steps.h"

namespace sim_support {

inline void FillZrk21sCommonParam() {
    static const sZrkComRegDef kRegs = {.fsdc_addr = 0x6034, .mopctl_addr = 0x601A};
    static channel_config_t channels{};
    common_param = sZrkCommonParam{};
    zrk_com_set_model_constants(&kRegs, &channels, 0);
    // Sizes and the common-mode flag stay as the configuration leaves them.
    common_param.frame_data_size = 0;
    common_param.bg_noise_data_size = 0;
    common_param.flag_is_common_mode_promising_touch = false;
    common_param.idle_ttw_log_mask = tsc_config.idle_ttw_debug_mask;
}

}  // namespace sim_support
