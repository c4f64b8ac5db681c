// A ZRK20H driver started the way the library starts it: the demo AFE
// configuration handed to afe_hal_set_config, the driver core opened on the
// stand-in platform, and a simulated ZRK20H with its scan engine behind SPI.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "controller/sim_controller.h"
#include "controller/zrk20h_scan.h"
#include "dak/dak_hooks.h"
#include "kdv/kdv_hooks.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "sim_platform.h"
#include "zrk_afe_thread.h"
#include "hal/zrk20h.h"
#include "zrk_demo_setup.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_access.h"
#include "zrkguard/zrk_guard_values.h"
#include "hal/zrk_kord_fw.h"

namespace zrk20h_test {

namespace z = sim::zrk20h;

// DCO counts answered by the simulator: 5000 at divider 0 rising by 20 per
// step, so the driver's limits are 10,000 and 30,440.
constexpr int32_t kDcoBase = 5000;
constexpr int32_t kDcoSlope = 20;
constexpr uint16_t kNmin = 2 * kDcoBase;
constexpr uint16_t kNmax = 2 * (kDcoBase + kDcoSlope * 511);

using sim_support::Find;
using sim_support::Set;
using sim_support::U8Array;

// A ZRK20H on which the transfer after one given register write fails on the
// bus (the write itself goes through).
class FailAfterWrite : public sim::Zrk20hScanModel {
  public:
    FailAfterWrite(uint16_t addr, int32_t value = -1) : addr_(addr), value_(value) {}
    bool on_write(sim::SimController& c, uint16_t addr, uint16_t value) override {
        if (addr == addr_ && (value_ < 0 || value == value_))
            kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, -5, 1);
        return sim::Zrk20hScanModel::on_write(c, addr, value);
    }

  private:
    uint16_t addr_;
    int32_t value_;
};

class Zrk20hTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim_support::ResetSimPlatform();
        AttachModel(sim::Zrk20hScanModel::attach());
        sim_support::ResetDriverConfig();
        dak_hook_log_clear();
    }

    void TearDown() override { sim_support::EndDriverTest(); }

    void AttachModel(std::shared_ptr<sim::Zrk20hScanModel> m) {
        model_ = std::move(m);
        model_->set_dco_curve(kDcoBase, kDcoSlope);
    }
    // Replaces the controller's model, as after its power-up.
    void Replace(std::shared_ptr<sim::Zrk20hScanModel> m) {
        AttachModel(std::move(m));
        sim::SimController::Guard g(sim());
        sim().set_model(model_);
        model_->on_reset_released(sim());
    }

    // The demo's four sub-packets, after `edit` has changed them.
    template <typename Edit>
    void Configure(const afecfg::DemoPanel& p, Edit edit) {
        std::vector<cfgpkt::SubPacket> subs = afecfg::DemoSubPackets(p);
        edit(subs[0], subs[1]);  // sensor, touch controller
        sim_support::ApplySubPackets(subs);
    }
    void Configure(const afecfg::DemoPanel& p = {}) {
        Configure(p, [](cfgpkt::SubPacket&, cfgpkt::SubPacket&) {});
    }

    // Opens the driver and hands it a Kord image, as the host does before
    // the first start.
    void Open() {
        ASSERT_EQ(zrk_open(), 0);
        std::vector<uint8_t> image(2 * ZRK20H_KORD_IMAGE_WORDS, 0);
        image[2 * (ZRK20H_KORD_IMAGE_WORDS - 3)] = 1;     // kind: active
        image[2 * (ZRK20H_KORD_IMAGE_WORDS - 1)] = 0x21;  // version
        ASSERT_EQ(prepareToLoadfirmwareIn_init6(0, image.data(), image.size()), 0);
    }

    // Demo configuration, open, start: the controller scanning.
    void BringUp(const afecfg::DemoPanel& p = {}) {
        Configure(p);
        Open();
        ASSERT_EQ(zrk_init(), 0);
        ASSERT_EQ(chip, &zrk20h);
        sim().clear_access_log();
        dak_hook_log_clear();
    }

    static sim::SimController& sim() { return sim::SimController::instance(); }
    static uint16_t reg(uint16_t addr) { return sim().peek(addr); }
    uint16_t analog(uint16_t addr) { return model_->analog_peek(addr); }

    static size_t logged(const char* needle, int level = -1) {
        return dak_hook_log_count(needle, level);
    }

    // Register writes since the last clear, in order (one entry per word).
    static std::vector<std::pair<uint16_t, uint16_t>> writes() {
        return sim_support::RegisterWrites();
    }
    // Reads of one register since the last clear.
    static size_t reads_of(uint16_t addr) { return sim_support::ReadsOf(addr); }

    std::shared_ptr<sim::Zrk20hScanModel> model_;
};

}  // namespace zrk20h_test
