// The SPI client's first start in a process whose callback thread cannot be
// created: the bus handle stays usable and the failure is reported.
#include <gtest/gtest.h>

#include "dak/dak_hooks.h"
#include "kdv/kdv_hooks.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "touchplat/spi_kdv_user.h"
#include "touchplat/touch_platform.h"

namespace {

TEST(SpiClientInit, FailedCallbackThreadIsReportedAndTheHandleKept) {
    ASSERT_EQ(spi_kdv_get_handle(), -1) << "must run first in its own process";
    dak_hook_log_clear();
    rovo_hook_fail(ROVO_FAIL_THREAD_CREATE, 1, 3);
    EXPECT_EQ(spi_kdv_user_init(), 1);
    EXPECT_TRUE(rovo_hook_fail_fired(ROVO_FAIL_THREAD_CREATE));
    EXPECT_EQ(dak_hook_log_count("Cannot create spi_kdv_cb thread (3)", 3), 1u);
    EXPECT_FALSE(spi_kdv_user_cb_running());
    const int32_t h = spi_kdv_get_handle();
    ASSERT_GE(h, 0);
    EXPECT_EQ(kdv_hook_handle_driver(h), SPI_DRIVER_NAME);

    // Synchronous transfers do not need the thread.
    TouchHwCfg cfg{};
    cfg.sTouchSpiCfg.SpiDevice = 2;
    cfg.sTouchSpiCfg.u32MaxSlaveFrequencyHz = 1000000;
    ASSERT_EQ(touch_platform_open(1, 0, &cfg, sizeof cfg), RET_TS_PLATFORM_OK);
    EXPECT_EQ(spi_kdv_get_handle(), h) << "the platform open keeps the client's handle";
    // The first platform open starts the client again: now the thread comes up.
    EXPECT_TRUE(spi_kdv_user_cb_running());
    ASSERT_EQ(touch_spi_open(&cfg.sTouchSpiCfg), RET_TS_PLATFORM_OK);
    uint8_t frame[6] = {0x20, 0x00, 0x01, 0x00, 0x34, 0x12};
    EXPECT_EQ(touch_spi_xfer(frame, sizeof frame, nullptr, 0), RET_TS_PLATFORM_OK);
    EXPECT_EQ(spi_drv_hook_bus_transfers(), 1u);
    EXPECT_EQ(touch_platform_close(), RET_TS_PLATFORM_OK);
    EXPECT_EQ(spi_kdv_user_init(), 0);
    EXPECT_EQ(spi_kdv_get_handle(), h);
}

}  // namespace
