// A platform opened on the stand-in drivers, a simulated ZRK20H behind the
// SPI stand-in, and the register protocol bound to a transfer buffer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controller/sim_controller.h"
#include "controller/zrk20h_model.h"
#include "dak/dak_hooks.h"
#include "kdv/kdv_hooks.h"
#include "osal/mm_memory.h"
#include "rovo/kdv_registry.h"
#include "sim_platform.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk_chip_access.h"

namespace chipbus {

namespace z = sim::zrk20h;

constexpr uint32_t kIrqGpio = 10;
constexpr uint32_t kResetGpio = 11;
// Method number passed to kdv_hook_fail_method for /dev/spi when a test makes a transfer fail.
constexpr uint32_t kSpiFullDuplex = 260;

// Low byte first: bytes 00 C1 give 0xC100, the header of a write to 0x6080. Nothing checks the
// range, so off + 1 must lie inside b.
inline uint16_t le16(const std::vector<uint8_t>& b, size_t off) {
    return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}

class ChipBus : public ::testing::Test {
  protected:
    void SetUp() override {
        sim_support::ResetSimPlatform();
        model_ = sim::Zrk20hModel::attach();

        hw_ = TouchHwCfg{};
        hw_.VersionMajor = 4;
        hw_.sIrqCfg.GpioNum = kIrqGpio;
        hw_.sResetCfg.GpioNum = kResetGpio;
        hw_.sTouchSpiCfg.SpiDevice = 1;
        hw_.sTouchSpiCfg.u32MaxSlaveFrequencyHz = 8000000;
        hw_.sTouchSpiCfg.nNumBits = 8;
        ASSERT_EQ(touch_platform_open(4, 0, &hw_, TOUCH_HW_CFG_SIZE), RET_TS_PLATFORM_OK);
        ASSERT_EQ(touch_spi_open(&hw_.sTouchSpiCfg), RET_TS_PLATFORM_OK);

        xfer_ = static_cast<uint16_t*>(MM_MALLOC(ZRK_CHIP_XFER_BUF_SIZE));
        ASSERT_NE(xfer_, nullptr);
        events_ = 0;
        // From here the chip_* calls build their frames in xfer_ and flag CRC errors in events_;
        // unbound, they return ZRK_CHIP_ERR_REFUSED.
        zrk_chip_access_bind(xfer_, &events_);
        // Tests compare exact transfer and access counts, so set-up traffic must not remain in the
        // logs.
        spi_drv_hook_clear_transfers();
        sim().clear_access_log();
        dak_hook_log_clear();
    }

    void TearDown() override {
        // Unbound before the free, so the register protocol never holds a dangling buffer.
        zrk_chip_access_bind(nullptr, nullptr);
        MM_FREE(xfer_);
        kdv_hook_clear_failures();
        touch_spi_close(&hw_.sTouchSpiCfg);
        touch_platform_close();
        sim().reset_state();
    }

    static sim::SimController& sim() { return sim::SimController::instance(); }

    // Transfers that reached the SPI driver since the last clear.
    static std::vector<SpiXferRecord> transfers() { return spi_drv_hook_transfers(); }

    // The interrupt pin as the platform reads it (0 asserted).
    uint8_t line_level() {
        // Neither valid level, so a read that stores nothing fails a comparison with 0 or 1.
        uint8_t level = 0xFF;
        EXPECT_EQ(touch_gpio_get(kIrqGpio, hw_.sIrqCfg.Active, &level), RET_TS_PLATFORM_OK);
        return level;
    }

    // 0 holds the chip in reset and 1 releases it, which restarts the ID warm-up and drops the
    // unlock.
    void pulse_reset() {
        ASSERT_EQ(touch_gpio_set(kResetGpio, hw_.sResetCfg.Active, 0), RET_TS_PLATFORM_OK);
        ASSERT_EQ(touch_gpio_set(kResetGpio, hw_.sResetCfg.Active, 1), RET_TS_PLATFORM_OK);
    }

    // Each call is a real bus read and counts for the model: after set_id_warmup(3) and a reset,
    // three ID reads give 0 and the fourth the ID. A failed transfer returns 0xDEAD.
    uint16_t read1(uint16_t addr) {
        uint16_t v = 0xDEAD;
        EXPECT_EQ(chip_read(addr, &v, 1), 0);
        return v;
    }

    // KordBus points this at its Kord model after the base SetUp.
    std::shared_ptr<sim::Zrk20hModel> model_;
    TouchHwCfg hw_{};
    uint16_t* xfer_ = nullptr;
    uint32_t events_ = 0;
};

}  // namespace chipbus
