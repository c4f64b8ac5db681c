// Driver power modes against the simulated ZRK20H: standby and the resume
// that follows it, and the switches between host scanning and Kord idle.
#include "kord_fixture.h"

namespace kord_test {
namespace {

using Role = Kord::Role;

// Checks the HAL's suspend, resume, idle and active calls through the simulated controller's
// registers, rails and access log, the driver context and the captured log. Each test brings the
// controller up first; where bus writes or reads are counted after other steps, the log is cleared
// just before the call under test. Suspend resets the controller and puts the rails down, so the
// resume after it is a full bring-up, while a resume without a suspend before it merely restarts
// the host scan.
class PowerModes : public KordTest {
  protected:
    // The configured rails and their modes on the controller.
    static std::vector<int32_t> RailModes() {
        std::vector<int32_t> out;
        // Entries with an empty name are skipped, so the result lists the named rails in table
        // order; the tests expect two.
        for (const TouchPowerCfg& r : touch_platform.sTouchPowerCfg)
            if (r.name[0] != '\0') out.push_back(sim().rail_mode(r.id));
        return out;
    }
};

TEST_F(PowerModes, SuspendStopsTheScanTheWayItRuns) {
    struct Case {
        bool kord_idle;
        std::vector<uint16_t> kord_commands;
        std::vector<uint16_t> scan_commands;
    };
    // A host scan is stopped by writing 0 to 0x6011 with no Kord command; in Kord idle the
    // stop-idle command goes out and 0x6011 is left alone.
    for (const Case& c : {Case{false, {}, {0}}, Case{true, {z::kCmdStopIdle}, {}}}) {
        SCOPED_TRACE(c.kord_idle ? "Kord idle" : "host scanning");
        // The fixture is rebuilt by hand because gtest sets it up once for the whole test, not
        // once per case.
        TearDown();
        SetUp();
        BringUp();
        if (c.kord_idle) {
            ASSERT_EQ(zrk_enter_idle_mode(), 0);
        }
        Clear();
        const uint32_t resets = sim().reset_count();
        EXPECT_EQ(zrk_suspend(), 0);
        EXPECT_EQ(writes_to(0x6008), c.kord_commands);
        EXPECT_EQ(writes_to(0x6011), c.scan_commands);
        EXPECT_EQ(sim().reset_count(), resets + 1);
        EXPECT_EQ(RailModes(), (std::vector<int32_t>{0, 0}));
        EXPECT_EQ(zrk_resume(), 0);
    }
}

TEST_F(PowerModes, SuspendDropsAPendingFrame) {
    BringUp();
    kord_->step();
    ASSERT_TRUE(sim().irq_asserted());
    (void)zrk_irq_handler(pAfeCtx, 0);
    ASSERT_NE(pAfeCtx->spi_event_code & SPI_EVENT_FRAME_IRQ, 0u);
    EXPECT_EQ(zrk_suspend(), 0);
    // Compared as a whole rather than masked, so a frame bit that survived the suspend would fail
    // here.
    EXPECT_EQ(pAfeCtx->spi_event_code, SPI_EVENT_SUSPEND);
    EXPECT_EQ(zrk_process_spi_events(), AFE_SUSPEND_SIGNAL);
    // The second step finds nothing left, so the dropped frame is not delivered late.
    EXPECT_EQ(zrk_process_spi_events(), AFE_INCOMPLETE_FRAME_OUTPUT);
    EXPECT_EQ(zrk_resume(), 0);
}

TEST_F(PowerModes, ARailThatStaysUpIsReportedAndTheRestStillRuns) {
    BringUp();
    kdv_hook_fail_method("TOUCH_DRIVER", TOUCH_M_OLX_SET, 3, 1);
    EXPECT_NE(zrk_suspend(), 0);
    EXPECT_EQ(logged("[HAL] : zrk_suspend: failed to set power rail vdd to LPM", 3), 1u);
    // The second rail and the pins were still put down.
    EXPECT_EQ(RailModes()[1], 0);
    EXPECT_EQ(zrk_resume(), 0);
}

TEST_F(PowerModes, ResumeAfterStandbyBringsTheControllerBackUp) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    ASSERT_EQ(zrk_suspend(), 0);
    EXPECT_EQ(reg(0x6001) & 0x8000, 0x8000);  // reset, unconfigured
    Clear();

    EXPECT_EQ(zrk_resume(), 0);
    EXPECT_EQ(pAfeCtx->spi_event_code, 0u);
    EXPECT_EQ(RailModes(), (std::vector<int32_t>{2, 2}));
    EXPECT_GT(reads_of(0x6000), 0u);  // detected again
    EXPECT_EQ(reg(0x6001) & 0x8000, 0);
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
    EXPECT_EQ(reg(0x6003), 0x0020);
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    // The firmware record was dropped at suspend: the active image went in again.
    EXPECT_EQ(kord_->loads().back(), z::kKindActive);
    // The watchdog was not configured and stays off.
    EXPECT_FALSE(touch_drv_hook_timer(0).armed);

    kord_->step();
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
    // Idle works again on the restarted controller.
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    EXPECT_EQ(kord_->role(), Role::kIdle);
}

TEST_F(PowerModes, IdleRefusedByTheOperatingClassChangesNothing) {
    BringUp();
    chip->scan.idle_disabled = true;
    const u32 notify = pAfeCtx->notify;
    const u16 interval = pAfeCtx->scan_interval;
    EXPECT_EQ(zrk_enter_idle_mode(), -1);
    EXPECT_EQ(logged("IDLE mode disabled for this operating point class, rejecting transition", 3),
              1u);
    // Not even a read is logged: the refusal comes before the bus is used.
    EXPECT_TRUE(sim().access_log().empty());
    EXPECT_EQ(pAfeCtx->notify, notify);
    EXPECT_EQ(pAfeCtx->scan_interval, interval);
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    chip->scan.idle_disabled = false;
}

TEST_F(PowerModes, IdleAtRateZeroTakesTheIntegrationTime) {
    BringUp();
    // A rate of 0 gives no period to divide out, so the integration time stands in as the
    // interval.
    tsc_config.scan.idle.frame_rate = 0;
    pAfeCtx->frequency_scan = true;
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    EXPECT_EQ(pAfeCtx->scan_interval, pAfeCtx->int_time);
    EXPECT_FALSE(pAfeCtx->frequency_scan);
}

TEST_F(PowerModes, ActiveLeavesKordIdleAndTakesTheActiveRate) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    Clear();
    EXPECT_EQ(zrk_enter_active_mode(), 0);
    EXPECT_EQ(writes_to(0x6008), (std::vector<uint16_t>{z::kCmdAbort}));
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    // 1000000 / 120 = 8333 microseconds in integer division.
    EXPECT_EQ(pAfeCtx->scan_interval, 1000000 / 120);
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
    kord_->step();
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);

    // Already scanning: nothing for the controller.
    Clear();
    // Set by hand so that the later check proves the flag is cleared even on the path that leaves
    // the controller alone.
    pAfeCtx->frequency_scan = true;
    EXPECT_EQ(zrk_enter_active_mode(), 0);
    EXPECT_TRUE(sim().access_log().empty());
    EXPECT_FALSE(pAfeCtx->frequency_scan);
}

TEST_F(PowerModes, ResumeFromTouchToWakeRestartsTheHostScan) {
    BringUp();
    // Touch-to-wake is entered and left without a suspend, so the controller keeps its
    // configuration and resume has only the stopped scan to restart.
    ASSERT_EQ(chip->scan.enter_ttw(), 0);
    ASSERT_EQ(chip->scan.exit_ttw(), 0);
    ASSERT_EQ(chip->access.write_word(0x6011, 0), 0);  // scan left stopped
    Clear();
    EXPECT_EQ(zrk_resume(), 0);
    EXPECT_EQ(writes_to(0x6008), (std::vector<uint16_t>{z::kCmdAbort}));
    EXPECT_EQ(reads_of(0x6000), 0u);  // no bring-up
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
}

}  // namespace
}  // namespace kord_test
