// The AFE hardware abstraction over a simulated ZRK20H (scan engine and Kord)
// configured with the demo panel. The SPI thread runs a small pass of the
// test's own: it waits for the interrupt line like the real pass, lets the
// driver handle an interrupt and hands negative driver results to the error
// recovery, and reports each pass so a test can wait for it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <thread>
#include <mutex>
#include <vector>

#include "afe/afe_hal.h"
#include "hal/afe_hal_internal.h"
#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "controller/sim_controller.h"
#include "controller/zrk20h_kord_sim.h"
#include "dak/dak_hooks.h"
#include "kdv/kdv_hooks.h"
#include "kdv_drivers.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "sim_platform.h"
#include "wait_until.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_access.h"
#include "zrk_demo_setup.h"
#include "hal/zrk_kord_fw.h"
#include "hal/zrk_irq.h"

namespace afehal_test {

namespace z = sim::zrk20h;

// What the SPI thread's passes saw.
struct PassLog {
    std::mutex mu;
    std::condition_variable cv;
    int passes = 0;
    std::vector<int> handled;  // driver results of interrupts handled
};

inline PassLog& passes() {
    static PassLog log;
    return log;
}

inline afe_hal_err TestPass() {
    const int32_t ev = touch_irq_wait();
    bool handled = false;
    int r = 0;
    if (ev == static_cast<int32_t>(TOUCH_IRQ_EVENT_IRQ) && pAfeCtx != nullptr) {
        zrk_irq_handler(pAfeCtx, 0);
        r = zrk_process_spi_events();
        handled = true;
        if (r < 0) afe_hal_err_recovery(r);
    }
    PassLog& p = passes();
    {
        std::lock_guard<std::mutex> g(p.mu);
        ++p.passes;
        if (handled) p.handled.push_back(r);
    }
    p.cv.notify_all();
    return AFE_HAL_OK;
}

class AfeHal : public ::testing::Test {
  protected:
    void SetUp() override {
        sim_support::ResetSimPlatform();
        kdv_hook_clear_calls();
        model_ = sim::Zrk20hKordModel::attach();
        model_->set_dco_curve(5000, 20);
        model_->set_stop_delay(1);
        sim_support::ResetDriverConfig();
        {
            std::lock_guard<std::mutex> g(passes().mu);
            passes().passes = 0;
            passes().handled.clear();
        }
        afe_hal_set_spi_pass(TestPass);
        // The model selection outlives a close; every test detects afresh.
        chip = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            sim_support::ApplySubPackets(afecfg::DemoSubPackets(afecfg::DemoPanel{})));
        // The host hands the Kord firmware over before the first start.
        DownloadFirmware();
        dak_hook_log_clear();
    }

    void TearDown() override {
        if (g_param.state == AFE_HAL_STATE_NORMAL) afe_hal_exit();
        if (g_param.state != AFE_HAL_STATE_CLOSED) {
            EXPECT_EQ(afe_hal_close(), AFE_HAL_OK);
        }
        afe_hal_set_spi_pass(nullptr);
        zrk_fw_release_copy();
        kdv_hook_clear_failures();
        afe_config_reset();
        sim().reset_state();
    }

    // The host's Kord firmware: a container with an image per mode (an
    // empty entry leaves that slot out).
    void DownloadFirmware(bool idle = true, bool ttw = true) {
        std::vector<std::vector<uint16_t>> images{
            z::kord_image(z::kKindActive),
            idle ? z::kord_image(z::kKindIdle) : std::vector<uint16_t>{},
            ttw ? z::kord_image(z::kKindTtwPsi) : std::vector<uint16_t>{},
            ttw ? z::kord_image(z::kKindTtwSci) : std::vector<uint16_t>{}};
        std::vector<uint8_t> blob = z::kord_container(images);
        ASSERT_EQ(afe_hal_Kord_fw_download(1, blob.data(), static_cast<uint32_t>(blob.size())),
                  AFE_HAL_OK);
    }

    // Open and start: the controller scanning, the thread in its interrupt wait.
    void Start() {
        ASSERT_EQ(afe_hal_open(), AFE_HAL_OK);
        ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
        ASSERT_EQ(chip, &zrk20h);
        touch_drv_hook_await_irq_waiters(1);
        sim().clear_access_log();
        dak_hook_log_clear();
    }

    // Blocks until the SPI thread idles on its signal queue.
    static void AwaitThreadIdle() {
        auto* q = static_cast<MM_SignalQ*>(m_SpiReceiverThread.signalQ);
        ASSERT_NE(q, nullptr);
        rovo_hook_signal_await_waiters(&q->mSignalHdl, 1);
    }

    // Polls `pred` until it holds; false after the hang guard (never a
    // timing check).
    static bool WaitUntil(const std::function<bool()>& pred) {
        return sim_support::WaitUntil(pred);
    }

    // Blocks until the thread has handled `n` interrupts since SetUp.
    static std::vector<int> AwaitHandled(size_t n) {
        PassLog& p = passes();
        std::unique_lock<std::mutex> lk(p.mu);
        p.cv.wait(lk, [&] { return p.handled.size() >= n; });
        return p.handled;
    }

    static int Param(afe_hal_param_id id) {
        int v = -1;
        EXPECT_EQ(afe_hal_get_param(id, &v), AFE_HAL_OK) << id;
        return v;
    }

    static sim::SimController& sim() { return sim::SimController::instance(); }
    static uint16_t reg(uint16_t addr) { return sim().peek(addr); }
    static size_t logged(const char* needle, int level = -1) {
        return dak_hook_log_count(needle, level);
    }
    static afe_hal_state state() { return g_param.state; }

    std::shared_ptr<sim::Zrk20hKordModel> model_;
};

}  // namespace afehal_test
