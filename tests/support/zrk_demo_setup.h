// The driver's run-time configuration cleared and the demo configuration
// handed over, as the host does before the first start.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "hal/zrk20h.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_kord_fw.h"
#include "rovo/rovo_hooks.h"
#include "sim_platform.h"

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

// What a driver test leaves behind: the virtual clock, armed failures, the
// open driver, its configuration and the controller's state.
inline void EndDriverTest() {
    rovo_hook_clock_virtual(false);
    kdv_hook_clear_failures();
    zrk_close();
    afe_config_reset();
    Sim().reset_state();
}

// A Kord firmware blob handed to the driver's loader as the host hands it:
// a container (mul_fw 1) or one single image (its words, little-endian).
inline void DownloadFirmware(uint32_t mul_fw, const std::vector<uint8_t>& blob) {
    ASSERT_EQ(prepareToLoadfirmwareIn_init6(mul_fw, blob.data(), blob.size()), 0);
}
inline void DownloadSingleImage(const std::vector<uint16_t>& image) {
    std::vector<uint8_t> blob(image.size() * 2);
    for (size_t i = 0; i < image.size(); ++i) {
        blob[2 * i] = static_cast<uint8_t>(image[i] & 0xFF);
        blob[2 * i + 1] = static_cast<uint8_t>(image[i] >> 8);
    }
    DownloadFirmware(0, blob);
}

}  // namespace sim_support
