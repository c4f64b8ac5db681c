#include "reference_config.h"

#include <string.h>

#include "cfgpkt/cfgpkt.h"

namespace refcfg {

int Load(vrex_config_type* config, const algocfg::Panel& panel) {
    memset(config, 0, sizeof(*config));
    cfgpkt::Bytes payload = cfgpkt::EntryBytes(algocfg::ReferenceSubPacket(panel).entries);
    const int r = vrex_init_config(config, payload.data(), static_cast<unsigned>(payload.size()));
    if (r != 0) return r;
    // As the demo controller reports itself: one class of operating points
    // in noise mode 0, scanning at the panel's frame rate.
    const afecfg::DemoPanel& afe = panel.afe;
    afe_hal_power_mode_capability& active = config->envGov.power_mode[AFE_HAL_POWER_MODE_ACTIVE];
    active.enabled = true;
    active.default_afe_op_pt_class = 0;
    active.noise_mode[AFE_HAL_NOISE_MODE_0].num_of_classes = 1;
    active.noise_mode[AFE_HAL_NOISE_MODE_0].num_of_op_pts_per_class =
        static_cast<uint16_t>(afe.op_point_freqs.size());
    config->envGov.numAfeOpPtClasses = 1;
    config->envGov.numAfeOpPtPerClass = static_cast<uint16_t>(afe.op_point_freqs.size());
    config->envGov.defaultAfeOpPtClass = 0;
    config->envGov.currAfeSetting.reportRate = afe.frame_rate;
    return 0;
}

}  // namespace refcfg
