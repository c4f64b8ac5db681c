// The blocking interrupt wait: interrupt, timer expiry, stop and close, each
// delivered to a blocked waiter and latched when it happens before the wait.
#include <future>
#include <thread>

#include "platform_fixture.h"

namespace platform_test {
namespace {

// Runs each test on a virtual clock with the platform open and the interrupt line opened and
// enabled, so a test causes an event and checks the word the wait returns: 1 for close, 2 for
// stop, 4 for timer 0, 8 for the interrupt.
class IrqWait : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Must follow the base SetUp, which turns the virtual clock off.
        rovo_hook_clock_virtual(true, 0);
        open_platform();
        ASSERT_EQ(touch_irq_open(kIrqGpio, 2), RET_TS_PLATFORM_OK);
        ASSERT_EQ(touch_irq_enable(kIrqGpio), RET_TS_PLATFORM_OK);
    }
    // Starts a waiter and returns once it is blocked in the driver.
    std::future<int32_t> blocked_waiter() {
        // Read before the thread starts; read later, the count could already include the new
        // waiter and the await would look for one too many.
        const int before = touch_drv_hook_state().irq_waiters;
        // The async policy forces a thread at once; a deferred task would not run until get(). The
        // future's destructor also joins, so a test must release the waiter before dropping it.
        auto f = std::async(std::launch::async, [] { return touch_irq_wait(); });
        touch_drv_hook_await_irq_waiters(before + 1);
        return f;
    }
    sim::SimController& chip = sim::SimController::instance();
};

TEST_F(IrqWait, BlockedWaiterGetsEachEventWord) {
    struct Case {
        const char* name;
        std::function<void()> cause;
        int32_t word;
    };
    const std::vector<Case> cases = {
        {"interrupt", [&] { chip.assert_irq(); }, 8},
        {"timer 0 expiry",
         [] {
             ASSERT_EQ(touch_set_timeout(0, 5, 1), RET_TS_PLATFORM_OK);
             // One timeout unit is 19200 ticks, so a timeout of 5 is due after 96000.
             rovo_hook_clock_advance(5 * 19200);
             touch_drv_hook_timers_poll();
         },
         4},
        {"stop", [] { EXPECT_EQ(touch_irq_stop(), RET_TS_PLATFORM_OK); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = blocked_waiter();
        c.cause();
        EXPECT_EQ(f.get(), c.word);
        // Drops the line after the interrupt case, so the next case starts with it idle.
        chip.release_irq();
    }
}

// Close runs while another thread is still inside the wait, and that thread must return instead of
// blocking forever.
TEST_F(IrqWait, CloseReleasesTheWaiterWithOne) {
    auto f = blocked_waiter();
    EXPECT_EQ(touch_platform_close(), RET_TS_PLATFORM_OK);
    EXPECT_EQ(f.get(), 1);
}

TEST_F(IrqWait, ConditionsBeforeTheWaitAreLatched) {
    // A stop sent before the wait (the suspend path) is not lost.
    EXPECT_EQ(touch_irq_stop(), RET_TS_PLATFORM_OK);
    EXPECT_EQ(touch_irq_wait(), 2);

    chip.assert_irq();
    EXPECT_EQ(touch_irq_wait(), 8);
    chip.release_irq();

    touch_drv_hook_timer_expire(0);
    EXPECT_EQ(touch_irq_wait(), 4);

    // Several pending at once: the stop comes first, each is delivered once.
    chip.assert_irq();
    // Raised after the interrupt yet delivered before it, so the order is by kind of event, not by
    // arrival.
    touch_irq_stop();
    EXPECT_EQ(touch_irq_wait(), 2);
    EXPECT_EQ(touch_irq_wait(), 8);
    // The line is still asserted here, so delivery clears the flag, not the release of the line.
    EXPECT_FALSE(touch_drv_hook_state().pending_irq);
}

TEST_F(IrqWait, DisabledLineDoesNotInterruptUntilEnabled) {
    ASSERT_EQ(touch_irq_disable(kIrqGpio), RET_TS_PLATFORM_OK);
    chip.assert_irq();
    EXPECT_FALSE(touch_drv_hook_state().pending_irq);
    // Starts at a value the check rejects, so the 0 has to come from the call.
    uint8_t level = 0xFF;
    EXPECT_EQ(touch_gpio_get(kIrqGpio, cfg_.sIrqCfg.Active, &level), RET_TS_PLATFORM_OK);
    EXPECT_EQ(level, 0) << "asserted line reads low";
    // The line is still asserted when enabled: it interrupts at once.
    ASSERT_EQ(touch_irq_enable(kIrqGpio), RET_TS_PLATFORM_OK);
    EXPECT_EQ(touch_irq_wait(), 8);
}

TEST_F(IrqWait, TimerStopDropsALatchedExpiryAndStartRearms) {
    ASSERT_EQ(touch_set_timeout(0, 10, 0), RET_TS_PLATFORM_OK);
    EXPECT_FALSE(touch_drv_hook_timer(0).armed) << "enable flag 0 leaves it disarmed";
    ASSERT_EQ(touch_timer_start(0), RET_TS_PLATFORM_OK);
    EXPECT_TRUE(touch_drv_hook_timer(0).armed);
    // Stops one tick short: 191999 ticks leave nothing pending, and the 192000th latches the
    // expiry.
    rovo_hook_clock_advance(10 * 19200 - 1);
    touch_drv_hook_timers_poll();
    EXPECT_FALSE(touch_drv_hook_state().pending_timer);
    rovo_hook_clock_advance(1);
    touch_drv_hook_timers_poll();
    EXPECT_TRUE(touch_drv_hook_state().pending_timer);
    // Stopping also clears the latched expiry, so a later wait does not report 4 for a stopped
    // timer.
    ASSERT_EQ(touch_timer_stop(0), RET_TS_PLATFORM_OK);
    EXPECT_FALSE(touch_drv_hook_state().pending_timer);

    // Other timers expire without waking the interrupt wait.
    ASSERT_EQ(touch_set_timeout(1, 1, 1), RET_TS_PLATFORM_OK);
    rovo_hook_clock_advance(19200);
    touch_drv_hook_timers_poll();
    EXPECT_EQ(touch_drv_hook_timer(1).expiries, 1u);
    EXPECT_FALSE(touch_drv_hook_state().pending_timer);
}

TEST_F(IrqWait, DriverAnswersPassUnchangedWithoutMessages) {
    dak_hook_log_clear();
    // Replaces the driver's answer to method 271, which the wait issues, so the wait returns with
    // no event pending.
    kdv_hook_fail_method(TOUCH_DRIVER_NAME, 271, -5, 1);
    EXPECT_EQ(touch_irq_wait(), -5);
    kdv_hook_fail_method(TOUCH_DRIVER_NAME, 271, 77, 1);
    EXPECT_EQ(touch_irq_wait(), 77);
    kdv_hook_fail_method(TOUCH_DRIVER_NAME, 302, 0x1FE, 1);
    // 0x1FE is 510; its low byte is 254, returned as a positive number and not as -2.
    EXPECT_EQ(touch_irq_stop(), 0xFE) << "the stop gives the answer's low byte";
    EXPECT_EQ(dak_hook_log_lines().size(), 0u);
}

TEST_F(IrqWait, ResetLineDrivesTheController) {
    // Level 0 holds the controller in reset and 1 lets it go; the pair counts as one reset.
    EXPECT_EQ(touch_gpio_set(kResetGpio, cfg_.sResetCfg.Active, 0), RET_TS_PLATFORM_OK);
    EXPECT_TRUE(chip.in_reset());
    EXPECT_EQ(touch_gpio_set(kResetGpio, cfg_.sResetCfg.Active, 1), RET_TS_PLATFORM_OK);
    EXPECT_FALSE(chip.in_reset());
    EXPECT_EQ(chip.reset_count(), 1u);

    ASSERT_EQ(touch_olx_open(1, "touch_vdd"), RET_TS_PLATFORM_OK);
    EXPECT_EQ(touch_olx_set(1, 2), RET_TS_PLATFORM_OK);
    EXPECT_EQ(chip.rail_mode(1), 2);
    EXPECT_EQ(touch_drv_hook_rail_name(1), "touch_vdd");
    EXPECT_EQ(touch_olx_set(5, 2), RET_TS_PLATFORM_EOTHER) << "a rail that was never opened";
}

}  // namespace
}  // namespace platform_test
