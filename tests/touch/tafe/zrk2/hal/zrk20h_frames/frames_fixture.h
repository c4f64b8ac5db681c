// A ZRK20H driver brought up on the stand-in platform (demo AFE
// configuration, zrk_open, zrk_init) against the simulated ZRK20H, whose
// frames come from a panel scene. The test plays the AFE thread: one wake()
// is the interrupt wait, the handler (or the watchdog handler), the event
// step and the frame conversion.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "controller/panel_scene.h"
#include "controller/sim_controller.h"
#include "controller/zrk20h_frames.h"
#include "controller/zrk20h_scan.h"
#include "dak/dak_hooks.h"
#include "kdv/kdv_hooks.h"
#include "osal/mm_memory.h"
#include "rovo/kdv_registry.h"
#include "sim_platform.h"
#include "zrk_afe_thread.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk20h.h"
#include "hal/zrk20h_deinterleave.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "zrk_demo_setup.h"
#include "hal/zrk_frame.h"
#include "hal/zrk_irq.h"
#include "hal/zrk_kord_fw.h"

namespace frames_test {

namespace z = sim::zrk20h;

using sim_support::kNoWake;
using sim_support::kWaitIrq;
using sim_support::kWaitTimer;
using sim_support::OutFrame;
using sim_support::Wake;

class FramesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim_support::ResetSimPlatform();
        sim_support::ResetDriverConfig();
        scan_ = sim::Zrk20hScanModel::attach();
        scan_->set_dco_curve(5000, 20);
        dak_hook_log_clear();
    }

    void TearDown() override {
        zrk_irq_set_inspection(nullptr, nullptr);
        kdv_hook_clear_failures();
        zrk_close();
        afe_config_reset();
        sim().reset_state();
    }

    // Demo configuration; `watchdog` enables the interrupt watchdog.
    void Configure(const afecfg::DemoPanel& p = {}, bool watchdog = false) {
        sim_support::ApplySubPackets(afecfg::DemoSubPackets(p));
        sensor_config.err_config.afe_watchdog_timeout_enable = watchdog;
    }

    // Configured, opened and started: the controller scanning, the first
    // frames still to come. The scene is noise-free unless a test adds noise.
    void BringUp(const afecfg::DemoPanel& p = {}, bool watchdog = false) {
        Configure(p, watchdog);
        scene_ = std::make_shared<sim::PanelScene>(p.tx_count, p.rx_count, 7);
        scene_->set_baseline(2000, 25);
        sim::Zrk20hWiring w;
        for (unsigned ch = 0; ch < 32; ++ch) w.rx_to_col[ch] = sensor_config.info.rx_mapping[ch];
        frames_ = sim::Zrk20hFrames::attach(scan_, scene_, w);
        ASSERT_EQ(zrk_open(), 0);
        // A single active image for the Kord (kind word 1 near its end).
        std::vector<uint8_t> fw(2 * ZRK_FW_SINGLE_IMAGE_WORDS, 0);
        fw[2 * (ZRK20H_KORD_IMAGE_WORDS - 3)] = 1;
        ASSERT_EQ(prepareToLoadfirmwareIn_init6(0, fw.data(), fw.size()), 0);
        ASSERT_EQ(zrk_init(), 0);
        ASSERT_EQ(chip, &zrk20h);
        ASSERT_EQ(scan_->mode(), sim::Zrk20hScanModel::Mode::kFreeRun);
        sim().clear_access_log();
        dak_hook_log_clear();
    }

    static bool pending() { return sim_support::WakePending(); }
    // One wake-up of the AFE thread; never blocks.
    static Wake wake(OutFrame* out = nullptr) { return sim_support::WakeOnce(out); }

    // The 2D image of a converted frame.
    static std::vector<int16_t> image2d(const OutFrame& f, unsigned rows, unsigned cols) {
        return std::vector<int16_t>(f.data.begin(), f.data.begin() + rows * cols);
    }

    static sim::SimController& sim() { return sim::SimController::instance(); }
    static size_t logged(const char* needle, int level = -1) {
        return dak_hook_log_count(needle, level);
    }
    // Reads of `addr` (as a transfer start) since the last clear.
    static std::vector<uint16_t> read_starts() {
        std::vector<uint16_t> out;
        for (const sim::SimAccess& a : sim().access_log())
            if (a.read && !a.ignored) out.push_back(a.addr);
        return out;
    }
    // Words written to the status register since the last clear.
    static std::vector<uint16_t> status_acks() {
        std::vector<uint16_t> out;
        for (const sim::SimAccess& a : sim().access_log())
            if (!a.read && !a.ignored && a.addr == z::kRegStatus && !a.words.empty())
                out.push_back(a.words[0]);
        return out;
    }

    std::shared_ptr<sim::Zrk20hScanModel> scan_;
    std::shared_ptr<sim::PanelScene> scene_;
    std::shared_ptr<sim::Zrk20hFrames> frames_;
};

}  // namespace frames_test
