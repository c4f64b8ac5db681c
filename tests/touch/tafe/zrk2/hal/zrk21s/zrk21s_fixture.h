// A ZRK21S driver started the way the library starts it: the demo ZRK21S
// configuration handed to afe_hal_set_config, the driver core opened on the
// stand-in platform and brought up by zrk_init against the simulated ZRK21S,
// whose frames come from a panel scene. The test plays the AFE thread: one
// wake() is the interrupt wait, the handler, the event step and the frame
// conversion.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "controller/panel_scene.h"
#include "controller/sim_controller.h"
#include "controller/zrk21s_model.h"
#include "controller/zrk_polarity_frames.h"
#include "dak/dak_hooks.h"
#include "hal/zrk21s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_common.h"
#include "hal/zrk_frame.h"
#include "hal/zrk_irq.h"
#include "hal/zrk_kord_fw.h"
#include "kdv/kdv_hooks.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "sim_platform.h"
#include "zrk_afe_thread.h"
#include "zrk21s_kord_images.h"
#include "zrk_demo_setup.h"

namespace zrk21s_test {

namespace z = sim::zrk21s;

constexpr uint16_t kNmin = 10000;
constexpr uint16_t kNmax = 30000;
using sim_support::Find;
using sim_support::kWaitIrq;
using sim_support::OutFrame;
using sim_support::Set;
using sim_support::Wake;

using Edit = std::function<void(cfgpkt::SubPacket& sensor, cfgpkt::SubPacket& tsc)>;

class Zrk21sTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = zrk21s;
        sim_support::ResetSimPlatform();
        model_ = sim::Zrk21sModel::attach();
        model_->set_dco_limits(kNmin, kNmax);
        sim_support::ResetDriverConfig();
        dak_hook_log_clear();
    }

    void TearDown() override {
        sim_support::EndDriverTest();
        zrk21s = saved_;
    }

    // The demo ZRK21S packet with `edit` applied, handed to the driver.
    void Configure(const Edit& edit = nullptr) {
        std::vector<cfgpkt::SubPacket> subs = afecfg::DemoSubPackets(afecfg::Zrk21sDemoPanel());
        if (edit) edit(subs[0], subs[1]);
        sim_support::ApplySubPackets(subs);
    }

    // The panel scene behind the controller, wired as the demo's maps say.
    void AttachScene() {
        const afecfg::DemoPanel p = afecfg::Zrk21sDemoPanel();
        scene_ = std::make_shared<sim::PanelScene>(p.tx_count, p.rx_count, 7);
        scene_->set_baseline(400, 25);
        model_->set_scene(scene_, sim::ZrkPolarityWiring::straight(p.tx_count, p.rx_count));
    }

    // Configured, opened (the HAL passes the decode bit of its debug mask at
    // open), started: the controller scanning.
    int Start(const Edit& edit = nullptr) {
        Configure(edit);
        AttachScene();
        // The host hands the Kord firmware over before the first start.
        if (!firmware_.empty() &&
            prepareToLoadfirmwareIn_init6(firmware_mul_, firmware_.data(), firmware_.size()) != 0)
            return -101;
        if (zrk_open() != 0) return -100;
        pAfeCtx->image_mask = 1;
        return zrk_init();
    }
    void BringUp(const Edit& edit = nullptr) {
        ASSERT_EQ(Start(edit), 0);
        ASSERT_EQ(chip, &zrk21s);
        sim().clear_access_log();
        dak_hook_log_clear();
    }

    // One wake-up of the AFE thread; never blocks.
    static Wake wake(OutFrame* out = nullptr) { return sim_support::WakeOnce(out); }

    static sim::SimController& sim() { return sim::SimController::instance(); }
    static uint16_t reg(uint16_t addr) { return sim().peek(addr); }
    uint16_t analog(uint16_t addr) { return model_->analog_peek(addr); }
    static size_t logged(const char* needle, int level = -1) {
        return dak_hook_log_count(needle, level);
    }
    static std::vector<std::pair<uint16_t, uint16_t>> writes() {
        return sim_support::RegisterWrites();
    }

    // Delivered at Start (a container, or a single image with mul 0); empty: none.
    std::vector<uint8_t> firmware_ = sim_support::Zrk21sDefaultFirmware();
    uint32_t firmware_mul_ = 1;
    zrk_chip saved_{};
    std::shared_ptr<sim::Zrk21sModel> model_;
    std::shared_ptr<sim::PanelScene> scene_;
};

}  // namespace zrk21s_test
