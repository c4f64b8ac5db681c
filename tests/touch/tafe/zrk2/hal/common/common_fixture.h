// The shared chip module on the ZRK21S descriptor: the configuration handed
// over as the host does (the demo sub-packets through afe_hal_set_config,
// edited per test), the module record filled the way the ZRK21S fills it
// before it configures, and the descriptor restored after each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "common/touch_log.h"
#include "dak/dak_hooks.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk20h_deinterleave.h"
#include "hal/zrk_common.h"
#include "zrk_common_param.h"
#include "zrk_demo_setup.h"

namespace zrk_common_test {

constexpr uint8_t N = 0xFF;

inline cfgpkt::Entry U8Array(uint32_t id, const std::vector<uint8_t>& v) {
    std::vector<cfgpkt::Entry> el;
    for (uint8_t x : v) el.push_back(cfgpkt::Entry::U8(0, x));
    return cfgpkt::Entry::Array(id, std::move(el));
}

inline void Set(cfgpkt::SubPacket& sub, cfgpkt::Entry e) {
    for (cfgpkt::Entry& old : sub.entries) {
        if (old.id == e.id) {
            old = std::move(e);
            return;
        }
    }
    sub.entries.push_back(std::move(e));
}

// Lines 0..n-1 carry rows/columns 0..n-1, the rest of `size` nothing.
inline std::vector<uint8_t> Straight(size_t size, unsigned n) {
    std::vector<uint8_t> m(size, N);
    for (unsigned i = 0; i < n && i < size; ++i) m[i] = static_cast<uint8_t>(i);
    return m;
}

using Edit = std::function<void(cfgpkt::SubPacket& sensor, cfgpkt::SubPacket& tsc)>;

class CommonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = zrk21s;
        sim_support::ResetDriverConfig();
        chip = &zrk21s;
        pAfeCtx = &ctx_;
        dak_hook_log_clear();
    }
    void TearDown() override {
        zrk21s = saved_;
        chip = nullptr;
        pAfeCtx = nullptr;
        afe_config_reset();
    }

    // The demo panel of `p` with `edit` applied, handed to the driver, and
    // the module record filled: what a start does before configuring.
    void Configure(const afecfg::DemoPanel& p, const Edit& edit = nullptr) {
        std::vector<cfgpkt::SubPacket> subs = afecfg::DemoSubPackets(p);
        if (edit) edit(subs[0], subs[1]);
        sim_support::ApplySubPackets(subs);
        sim_support::FillZrk21sCommonParam();
    }

    // A panel of tx x rx lines, no self-capacitance, no background scan.
    static afecfg::DemoPanel Panel(uint16_t tx, uint16_t rx) {
        afecfg::DemoPanel p;
        p.tx_count = tx;
        p.rx_count = rx;
        p.selfcap_rx_pulses = 0;
        p.bscan_pulses = 0;
        return p;
    }

    static bool Logged(const std::string& text) { return dak_hook_log_find(text.c_str()); }

    zrk_chip saved_{};
    sAfeContext ctx_{};
};

}  // namespace zrk_common_test
