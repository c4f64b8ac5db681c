// The shared primitives and the register dump against the simulated ZRK20H,
// through the touch-driver and SPI stand-ins.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "controller/sim_controller.h"
#include "controller/zrk20h_model.h"
#include "dak/dak_hooks.h"
#include "kdv/kdv_hooks.h"
#include "osal/mm_memory.h"
#include "rovo/kdv_registry.h"
#include "sim_platform.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_access.h"

namespace {

namespace z = sim::zrk20h;

constexpr uint32_t kIrqGpio = 61;
constexpr uint32_t kResetGpio = 60;
// The method number handed to the failure hook to make the next SPI transfer fail.
constexpr int32_t kSpiFullDuplex = 260;
constexpr int32_t kIrqEventInterrupt = 8;

// Connects the shared primitives to a simulated controller, with a context and transfer buffer of
// its own for each test. The driver functions reach these through globals, so SetUp installs them
// and TearDown has to take them out again.
class ChipOnSim : public ::testing::Test {
  protected:
    void SetUp() override {
        sim_support::ResetSimPlatform();
        model_ = sim::Zrk20hModel::attach();
        model_->set_id_warmup(0);

        touch_platform = TouchHwCfg{};
        touch_platform.sIrqCfg.GpioNum = kIrqGpio;
        touch_platform.sResetCfg.GpioNum = kResetGpio;
        touch_platform.sTouchSpiCfg.SpiDevice = 1;
        touch_platform.sTouchSpiCfg.u32MinSlaveFrequencyHz = 0;
        touch_platform.sTouchSpiCfg.u32MaxSlaveFrequencyHz = 19200000;
        touch_platform.sTouchSpiCfg.nNumBits = 8;
        // A failed ASSERT here keeps the test body from running, though gtest still calls
        // TearDown.
        ASSERT_EQ(touch_platform_open(4, 0, &touch_platform, TOUCH_HW_CFG_SIZE),
                  RET_TS_PLATFORM_OK);
        ASSERT_EQ(touch_spi_open(&touch_platform.sTouchSpiCfg), RET_TS_PLATFORM_OK);
        ASSERT_EQ(touch_irq_open(kIrqGpio, 0), RET_TS_PLATFORM_OK);

        ctx_ = sAfeContext{};
        saved_ctx_ = pAfeCtx;
        pAfeCtx = &ctx_;
        // The fixture owns this buffer; the access layer borrows it from the bind until TearDown
        // unbinds it.
        xfer_ = static_cast<uint16_t*>(MM_MALLOC(ZRK_XFER_BUF_BYTES));
        ASSERT_NE(xfer_, nullptr);
        zrk_chip_access_bind(xfer_, &ctx_.spi_event_code);
        chip = &zrk20h;
        dak_hook_log_clear();
    }
    void TearDown() override {
        // The access layer must let go of the buffer before it is freed, and the SPI device is
        // closed before the platform it was opened on.
        chip = nullptr;
        zrk_chip_access_bind(nullptr, nullptr);
        MM_FREE(xfer_);
        pAfeCtx = saved_ctx_;
        kdv_hook_clear_failures();
        touch_spi_close(&touch_platform.sTouchSpiCfg);
        touch_platform_close();
    }

    sim::SimController& sim() { return sim::SimController::instance(); }

    std::shared_ptr<sim::Zrk20hModel> model_;
    sAfeContext ctx_{};
    sAfeContext* saved_ctx_ = nullptr;
    uint16_t* xfer_ = nullptr;
};

TEST_F(ChipOnSim, RegisterDumpLogsTheFirst72Registers) {
    // 0x6047 is 0x6000 + 71, the last register of the dump, so a count that is one short would
    // miss it.
    sim().poke(0x6002, 0x1234);
    sim().poke(0x6047, 0xBEEF);
    // Cleared so that the log holds the dump's own traffic and nothing from the setup.
    sim().clear_access_log();
    EXPECT_EQ(zrk_register_dump(), 0);

    // One read of 72 words from 0x6000 on the wire.
    const auto log = sim().access_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].read);
    EXPECT_EQ(log[0].addr, 0x6000);
    EXPECT_EQ(log[0].count, 72);

    std::vector<std::string> dump;
    // rfind with position 0 matches at the start of the text only, so a line that merely contains
    // the name further on is not counted.
    for (const DakLogLine& l : dak_hook_log_lines())
        if (l.level == 3 && l.text.rfind("[HAL] : zrk_register_dump: ", 0) == 0)
            dump.push_back(l.text);
    ASSERT_EQ(dump.size(), 72u);
    // The expected text is built from the words seen on the wire, which checks the registers this
    // test did not set as well.
    for (unsigned i = 0; i < 72; ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "[HAL] : zrk_register_dump: 0x%04X = 0x%04X",
                      0x6000 + i, static_cast<unsigned>(log[0].words[i]));
        EXPECT_EQ(dump[i], expected);
    }
    EXPECT_EQ(dump[0], "[HAL] : zrk_register_dump: 0x6000 = 0x00C1");
    EXPECT_EQ(dump[2], "[HAL] : zrk_register_dump: 0x6002 = 0x1234");
    EXPECT_EQ(dump[71], "[HAL] : zrk_register_dump: 0x6047 = 0xBEEF");
}

TEST_F(ChipOnSim, RegisterDumpOfAFailedReadLogsNothing) {
    // With the transfer failing, the dump must return an error and print none of its lines, not
    // even those for stale buffer content.
    kdv_hook_fail_method("/dev/spi", kSpiFullDuplex, 1, 1);
    EXPECT_NE(zrk_register_dump(), 0);
    EXPECT_EQ(dak_hook_log_count("zrk_register_dump:"), 0u);
    // No model selected: nothing read, nothing logged.
    chip = nullptr;
    EXPECT_NE(zrk_register_dump(), 0);
    EXPECT_EQ(dak_hook_log_count("zrk_register_dump:"), 0u);
}

TEST_F(ChipOnSim, PendingEnabledStatusAssertsTheLineAndWakesTheWait) {
    ASSERT_EQ(chip_write_word(z::kRegStatus, 0xFFFF), 0);  // clear the power-on reset bit
    // A value the line can never have, so the check proves that the call wrote the level. The line
    // is active low: 1 is idle and 0 is asserted.
    uint8_t level = 0xFF;
    ASSERT_EQ(chip_irq_state(&level), 0);
    EXPECT_EQ(level, 1);
    ASSERT_EQ(chip_enable_irq(), 0);

    // A pending bit whose gate is closed leaves the line high.
    model_->raise_status(sim(), z::kStatusReadyA);
    ASSERT_EQ(chip_irq_state(&level), 0);
    EXPECT_EQ(level, 1);

    int32_t event = 0;
    std::thread waiter([&] { event = touch_irq_wait(); });
    // Waits until the thread is really blocked, so that the gate opens under a sleeping waiter and
    // the test covers the wake-up rather than an event already there.
    touch_drv_hook_await_irq_waiters(1);
    ASSERT_EQ(chip_write_word(z::kRegIrqEnable, z::kIrqEnFrame), 0);  // open the gate
    // The join also makes it valid to read event, which the other thread writes.
    waiter.join();
    EXPECT_EQ(event, kIrqEventInterrupt);
    ASSERT_EQ(chip_irq_state(&level), 0);
    EXPECT_EQ(level, 0);

    // Writing the bit back releases the line.
    ASSERT_EQ(chip_write_word(z::kRegStatus, z::kStatusReadyA), 0);
    ASSERT_EQ(chip_irq_state(&level), 0);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(chip_disable_irq(), 0);
}

TEST_F(ChipOnSim, ResetPinAndWatchdogStop) {
    const uint32_t resets = sim().reset_count();
    // False holds the controller in reset and true releases it; the pair counts as one reset.
    EXPECT_EQ(chip_reset_pin(false), 0);
    EXPECT_TRUE(sim().in_reset());
    EXPECT_EQ(chip_reset_pin(true), 0);
    EXPECT_FALSE(sim().in_reset());
    EXPECT_EQ(sim().reset_count(), resets + 1);
    chip_delay(10);

    ASSERT_EQ(touch_timer_open(), 0);
    ASSERT_EQ(touch_set_timeout(0, ZRK_IRQ_TIMEOUT_MS, 1), 0);
    ASSERT_EQ(touch_timer_start(0), 0);
    // The state left by a running timeout: the flag is set and the timeout bit is pending beside a
    // frame event. stop_timer must clear the first two and leave the frame event for its consumer.
    ctx_.set_irq_timer_flag = 1;
    ctx_.spi_event_code = SPI_EVENT_TIMEOUT | SPI_EVENT_FRAME_IRQ;
    // Compared as a difference, so stops made before this point do not matter.
    const uint32_t stops = touch_drv_hook_timer(0).stops;
    stop_timer();
    EXPECT_EQ(touch_drv_hook_timer(0).stops, stops + 1);
    EXPECT_FALSE(touch_drv_hook_timer(0).armed);
    EXPECT_EQ(ctx_.set_irq_timer_flag, 0);
    EXPECT_EQ(ctx_.spi_event_code, SPI_EVENT_FRAME_IRQ);
}

}  // namespace
