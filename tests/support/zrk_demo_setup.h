// The driver's run-time configuration cleared and the demo configuration
// handed over, as the host does before the first start.
#pragma once

#include <gtest/gtest.h>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "hal/zrk20h.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip.h"

namespace sim_support {

// The setter records and the descriptor's sizes keep run-time configuration
// for the process; each test starts from a clean one.
inline void ResetDriverConfig() {
    afe_config_reset();
    auto& cfg = zrk20h.config;
    cfg.total = cfg.display2d = cfg.button = cfg.inusecfg = zrk_sensor_config{};
    cfg.inuserawframe = cfg.inuseparsedframe = zrk_sensor_data_size{};
}

// One sub-packet through the setter the host calls.
inline afe_hal_err ApplySubPacket(const cfgpkt::SubPacket& sub) {
    cfgpkt::Bytes b = afecfg::Payload(sub);
    return afe_hal_set_config(sub.id, b.data(), b.size());
}

// Every sub-packet of `subs`; each must be taken.
inline void ApplySubPackets(const std::vector<cfgpkt::SubPacket>& subs) {
    for (const cfgpkt::SubPacket& s : subs)
        ASSERT_EQ(ApplySubPacket(s), AFE_HAL_OK) << std::hex << s.id;
}

}  // namespace sim_support
