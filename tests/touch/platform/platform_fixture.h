// Shared fixture: clean stand-ins, and an open platform on a small board.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "controller/sim_controller.h"
#include "dak/dak_hooks.h"
#include "kdv/kdv_hooks.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "touchplat/touch_platform.h"

namespace platform_test {

// Used both by board() and directly in test calls, so the configuration and the calls name the
// same pins.
constexpr uint32_t kIrqGpio = 61;
constexpr uint32_t kResetGpio = 60;
constexpr uint32_t kSpiDevice = 3;

inline TouchHwCfg board() {
    TouchHwCfg c;
    // Fields not set below, such as the remaining power entries, stay zero.
    memset(&c, 0, sizeof c);
    c.VersionMajor = 1;
    c.sIrqCfg.GpioNum = kIrqGpio;
    c.sIrqCfg.Active = TouchPinCtrl{1, 0, 2, 3};
    c.sResetCfg.GpioNum = kResetGpio;
    c.sResetCfg.Active = TouchPinCtrl{1, 1, 0, 3};
    c.IrqTrigger = 2;
    c.sTouchSpiCfg.SpiDevice = kSpiDevice;
    c.sTouchSpiCfg.u32MaxSlaveFrequencyHz = 8000000;
    c.sTouchSpiCfg.nNumBits = 8;
    c.sTouchPowerCfg[0].id = 1;
    strcpy(c.sTouchPowerCfg[0].name, "touch_vdd");
    return c;
}

// Calls made to a driver since the last clear. The SPI callback thread's
// blocking completion wait (262) runs on its own schedule, so it is left out.
inline std::vector<KdvCall> calls_to(const char* driver) {
    std::vector<KdvCall> out;
    // Keeps the recorded order. Counting the completion wait would make results depend on thread
    // timing; for other drivers nothing is dropped.
    for (const KdvCall& c : kdv_hook_calls())
        if (c.driver == driver && !(c.driver == SPI_DRIVER_NAME && c.method == SPI_M_GET_CALLBACK))
            out.push_back(c);
    return out;
}

// Gives bare method numbers, so a test can compare a whole call sequence at once; the filter of
// calls_to applies here too.
inline std::vector<uint32_t> methods_of(const char* driver) {
    std::vector<uint32_t> out;
    for (const KdvCall& c : calls_to(driver)) out.push_back(c.method);
    return out;
}

inline bool logged(const char* text, int level = -1) {
    return dak_hook_log_count(text, level) > 0;
}

// The simulator and the hooks outlive a single test, so their state is reset before each one.
class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Injected failures go first, so they cannot disturb the close of a platform left open.
        rovo_hook_fail_disarm_all();
        rovo_hook_clock_virtual(false);
        kdv_hook_clear_failures();
        if (touch_get_ctx() || touch_platform_handle() > 0) touch_platform_close();
        sim::SimController::instance().reset_state();
        touch_drv_hook_reset();
        spi_drv_hook_reset();
        // Comes after that close, so its driver calls do not appear in the new test's record.
        kdv_hook_clear_calls();
        dak_hook_log_clear();
        dak_hook_power_clear();
        cfg_ = board();
    }
    void TearDown() override {
        // Failures are cleared before the close here too, and the virtual clock stays on until the
        // close is done.
        kdv_hook_clear_failures();
        rovo_hook_fail_disarm_all();
        if (touch_get_ctx() || touch_platform_handle() > 0) touch_platform_close();
        rovo_hook_clock_virtual(false);
    }
    // Takes cfg_ as it stands, so a test that needs another board edits it after SetUp and before
    // this call. The records are cleared on success, leaving only the test's own calls and
    // messages.
    void open_platform() {
        ASSERT_EQ(touch_platform_open(4, 2, &cfg_, sizeof cfg_), RET_TS_PLATFORM_OK);
        kdv_hook_clear_calls();
        dak_hook_log_clear();
    }
    void open_spi() {
        ASSERT_EQ(touch_spi_open(&cfg_.sTouchSpiCfg), RET_TS_PLATFORM_OK);
        kdv_hook_clear_calls();
        dak_hook_log_clear();
    }
    // Rebuilt by each SetUp, so edits do not carry over; as a member it outlives the platform,
    // which TearDown closes.
    TouchHwCfg cfg_;
};

}  // namespace platform_test
