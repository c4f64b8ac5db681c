// A ZRK20H driver started on the stand-in platform with the demo AFE
// configuration, against a simulated ZRK20H whose Kord microcontroller
// recognises the images the driver loads. The test thread plays the AFE
// thread: when the controller raises its line it runs the interrupt handler
// and the event step, as the SPI thread would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "controller/sim_controller.h"
#include "controller/zrk20h_kord_sim.h"
#include "dak/dak_hooks.h"
#include "kdv/kdv_hooks.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "sim_platform.h"
#include "hal/zrk20h.h"
#include "hal/zrk20h_freq.h"
#include "hal/zrk20h_kord.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "zrk_demo_setup.h"
#include "hal/zrk_irq.h"
#include "hal/zrk_kord_fw.h"
#include "hal/zrk_power.h"

namespace kord_test {

namespace z = sim::zrk20h;
using Kord = sim::Zrk20hKordModel;

// The images of a full container: active, idle, (no slot 2), touch-to-wake.
inline std::vector<std::vector<uint16_t>> AllImages() {
    return {z::kord_image(z::kKindActive, 0x0101),
            z::kord_image(z::kKindIdle, 0x0102),
            {},
            z::kord_image(z::kKindTtwSci, 0x0108)};
}

class KordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim_support::ResetSimPlatform();
        kord_ = Kord::attach();
        kord_->set_dco_curve(5000, 20);
        sim_support::ResetDriverConfig();
        dak_hook_log_clear();
    }

    void TearDown() override {
        kdv_hook_clear_failures();
        zrk_close();
        afe_config_reset();
        sim().reset_state();
    }

    void Configure(const afecfg::DemoPanel& p = {}) {
        sim_support::ApplySubPackets(afecfg::DemoSubPackets(p));
    }

    static void Download(const std::vector<std::vector<uint16_t>>& images) {
        sim_support::DownloadFirmware(1, z::kord_container(images));
    }
    static void DownloadSingle(const std::vector<uint16_t>& image) {
        sim_support::DownloadSingleImage(image);
    }

    // Demo configuration, the images, open, start: the host scanning.
    void BringUp(const std::vector<std::vector<uint16_t>>& images = AllImages()) {
        Configure();
        if (!images.empty()) Download(images);
        ASSERT_EQ(zrk_open(), 0);
        ASSERT_EQ(zrk_init(), 0);
        ASSERT_EQ(chip, &zrk20h);
        Clear();
    }

    static void Clear() {
        sim().clear_access_log();
        dak_hook_log_clear();
    }

    // One interrupt as the AFE thread takes it: handler, then event step.
    static AFEDriverRetType TakeInterrupt() {
        EXPECT_TRUE(sim().irq_asserted());
        (void)zrk_irq_handler(pAfeCtx, 0);
        return zrk_process_spi_events();
    }

    // Chip states as (MCU, IDLE, TTW).
    static std::vector<int> States() {
        return {pAfeCtx->Kord_state, pAfeCtx->Kord_idle, pAfeCtx->Kord_TTW};
    }

    static sim::SimController& sim() { return sim::SimController::instance(); }
    static uint16_t reg(uint16_t addr) { return sim().peek(addr); }
    uint16_t analog(uint16_t addr) { return kord_->analog_peek(addr); }
    static size_t logged(const char* needle, int level = -1) {
        return dak_hook_log_count(needle, level);
    }

    // Values written to one register since the last clear, in order.
    static std::vector<uint16_t> writes_to(uint16_t addr) { return sim_support::WritesTo(addr); }
    static size_t reads_of(uint16_t addr) { return sim_support::ReadsOf(addr); }

    std::shared_ptr<Kord> kord_;
};

}  // namespace kord_test
