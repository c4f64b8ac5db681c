// Self-capacitance pulse counts a configuration may carry (the parser keeps
// counts outside their rows' bounds), and what a start on each model makes
// of them: taken when the frame has rows for them, else refused with the
// configuration message before anything scans.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "cfgpkt/cfgpkt.h"
#include "hal/zrk_chip.h"
#include "zrk_afe_thread.h"

namespace sim_support {

constexpr uint16_t kIdlePartial = 2;          // tsc scan.idle.mode: partial mutual scan
constexpr uint16_t kIdleSelfManual = 4 | 16;  // self-capacitance, own thresholds
constexpr const char* kBadScanConfig = "invalid sensor scan configuration!";

struct PulseCase {
    const char* what;
    uint16_t rx, tx;           // sensor selfcap_rx_pulses, selfcap_tx_pulses
    uint16_t idle_mode, idle;  // tsc scan.idle.mode, selfcp_rx_idle_scan_pulses
    bool common_taken;         // ZRK20S and ZRK21S (the shared decode)
    bool zrk20h_taken;         // no drive-line self-capacitance on the ZRK20H
};

inline const std::vector<PulseCase>& PulseCases() {
    static const std::vector<PulseCase> rows = {
        {"rx 15, the top of its row", 15, 0, kIdlePartial, 1, true, true},
        {"rx 16", 16, 0, kIdlePartial, 1, false, false},
        {"rx 1000", 1000, 0, kIdlePartial, 1, false, false},
        {"rx 65535", 65535, 0, kIdlePartial, 1, false, false},
        {"tx 15, the top of its row", 0, 15, kIdlePartial, 1, true, true},
        {"tx 16", 0, 16, kIdlePartial, 1, false, true},
        {"tx 4000", 0, 4000, kIdlePartial, 1, false, true},
        {"idle 15 with own thresholds", 1, 0, kIdleSelfManual, 15, true, true},
        {"idle 16 with own thresholds", 1, 0, kIdleSelfManual, 16, false, false},
        {"idle 3000 with own thresholds", 1, 0, kIdleSelfManual, 3000, false, false},
        {"idle 3000 unused by a partial idle", 1, 0, kIdlePartial, 3000, true, true},
    };
    return rows;
}

inline void ApplyPulses(const PulseCase& c, cfgpkt::SubPacket& sensor, cfgpkt::SubPacket& tsc) {
    Set(sensor, cfgpkt::Entry::U16(0x1000a, c.rx));
    Set(sensor, cfgpkt::Entry::U16(0x101d1, c.tx));
    Set(tsc, cfgpkt::Entry::U16(0x10001, c.idle_mode));
    Set(tsc, cfgpkt::Entry::U16(0x10008, c.idle));
}

// A raw frame in the driver's own frame buffer (word i holds i), converted
// as the AFE thread converts it. Nothing is written past the parsed frame;
// on the shared decode the self-capacitance RX rows are the raw rows at the
// model's self-capacitance offset.
inline void ExpectFrameConverted(bool shared_decode) {
    ASSERT_NE(pAfeCtx, nullptr);
    ASSERT_NE(chip, nullptr);
    sZrkFrameData& f = pAfeCtx->frame;
    for (size_t i = 0; i < ZRK_FRAME_SIZE_BYTES / 2; ++i) f.data[i] = static_cast<int16_t>(i);
    f.frame_type = ZRK_MUTUAL;
    OutFrame out;
    zrk_get_frame(&out.rec, ACTIVE_FRAMES_AFE_OUTPUT);
    const auto& c = chip->config;
    const zrk_sensor_data_size& p = c.inuseparsedframe;
    const size_t end = size_t{p.primarycap_data} + p.bscan_data + p.scap_rx_data + p.scap_tx_data +
                       p.button_primarycap_data + p.button_bscan_data + p.button_scap_rx_data +
                       p.button_scap_tx_data;
    for (size_t i = end; i < out.data.size(); ++i) ASSERT_EQ(out.data[i], 0x5A5A) << i;
    if (!shared_decode) return;
    const unsigned ru = c.inusecfg.rx_count, r2 = c.display2d.rx_count;
    ASSERT_NE(r2, 0u);
    const size_t at = size_t{p.primarycap_data} + p.bscan_data;
    for (size_t k = 0; k < p.scap_rx_data; ++k)
        ASSERT_EQ(out.data[at + k],
                  static_cast<int16_t>(c.rawframe_selfcap_col_offset + k / r2 * ru + k % r2))
            << k;
}

}  // namespace sim_support
