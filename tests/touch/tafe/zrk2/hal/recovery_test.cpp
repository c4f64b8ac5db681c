// Error recovery: the table built from the sensor configuration's class
// mask, and recoveries carried out against the simulated controller.
#include "afehal_fixture.h"

namespace afehal_test {
namespace {

enum Kind { kSoft, kHard, kNone };

Kind kind_of(const afe_hal_err_recovery_info_t& e) {
    if (e.recovery_type == AFE_HAL_ERR_SOFT_RECOVERY && e.err_fn == afe_hal_init) return kSoft;
    if (e.recovery_type == AFE_HAL_ERR_HARD_RECOVERY && e.err_fn == afe_hal_restart_pd)
        return kHard;
    EXPECT_EQ(e.recovery_type, AFE_HAL_ERR_NO_RECOVERY);
    EXPECT_EQ(e.err_fn, afe_hal_no_recovery_action);
    return kNone;
}

TEST_F(AfeHal, RecoveryTableForEachMask) {
    struct Row {
        uint32_t mask;
        Kind crc, wdog, irq, idle_wdog;
        size_t disabled_logs, bad_type_logs;
    } rows[] = {
        {0x0000, kNone, kNone, kNone, kNone, 4, 0},
        {0x0004, kSoft, kNone, kNone, kNone, 3, 0},
        {0x0005, kHard, kNone, kNone, kNone, 3, 0},
        {0x0006, kNone, kNone, kNone, kNone, 3, 0},
        {0x0007, kSoft, kNone, kNone, kNone, 3, 1},
        {0x7000, kNone, kNone, kNone, kNone, 4, 0},
        // Every class enabled: soft, hard, none, soft.
        {0x0004 | 0x0028 | 0x0180 | 0x0800, kSoft, kHard, kNone, kSoft, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mask);
        sensor_config.err_config.afe_err_recovery_mask = r.mask;
        dak_hook_log_clear();
        afe_hal_populate_err_struct();
        const afe_hal_err_recovery_info_t* t = g_afe_hal_err_info;
        EXPECT_EQ(kind_of(t[AFE_HAL_CRC_RW_ERR]), r.crc);
        EXPECT_EQ(kind_of(t[AFE_HAL_WDOG_TIMEOUT_ERR]), r.wdog);
        EXPECT_EQ(kind_of(t[AFE_HAL_INVALID_IRQ_STATUS_ERR]), r.irq);
        EXPECT_EQ(kind_of(t[AFE_HAL_MCU_WDOG_IDLEMODE_TIMEOUT_ERR]), r.idle_wdog);
        // The suspend signal never recovers; the other rows always soft.
        EXPECT_FALSE(t[AFE_HAL_SUSPEND_SIGNAL].enable);
        EXPECT_EQ(kind_of(t[AFE_HAL_SUSPEND_SIGNAL]), kNone);
        for (int row : {0, 1, 3, 4, 7, 8, 10, 12}) {
            EXPECT_EQ(kind_of(t[row]), kSoft) << row;
            EXPECT_TRUE(t[row].enable) << row;
        }
        EXPECT_STREQ(t[0].err_string, "UNDEFINED");
        EXPECT_STREQ(t[6].err_string, "AFE_HAL_CRC_RW_ERR");
        EXPECT_STREQ(t[11].err_string, "AFE_HAL_MCU_WDOG_IDLEMODE_TIMEOUT_ERR");
        EXPECT_STREQ(t[12].err_string, "");
        EXPECT_EQ(logged("recovery type is disabled. Default to No recovery", 2), r.disabled_logs);
        EXPECT_EQ(
            logged("Bad AFE_HAL_CRC_RW_ERR recovery type received 3. Default to Soft recovery", 3),
            r.bad_type_logs);
        EXPECT_EQ(logged("afe_hal_populate_err_struct error count 13", 3), 1u);
        EXPECT_EQ(logged("afe_hal_populate_err_struct error ", 3), 13u + 1u);
    }
}

TEST(RecoveryRow, DriverResultsSelectRows) {
    struct Row {
        int ret;
        e_afe_hal_err_t row;
    } rows[] = {{-1, AFE_HAL_RESET_ERR},
                {-2, AFE_HAL_WDOG_TIMEOUT_ERR},
                {-5, AFE_HAL_INVALID_IRQ_STATUS_ERR},
                {-9, AFE_HAL_SUSPEND_SIGNAL},
                {-11, AFE_HAL_MCU_WDOG_IDLEMODE_TIMEOUT_ERR},
                {-12, AFE_HAL_RESET_ERR},
                {-100, AFE_HAL_RESET_ERR}};
    for (const Row& r : rows) EXPECT_EQ(afe_hal_err_row(r.ret), r.row) << r.ret;
}

// A reset in the middle of scanning, found by the SPI thread: interrupt
// masked, BEFINIT, and the controller brought up again at once.
TEST_F(AfeHal, SoftRecoveryOnTheSpiThread) {
    Start();
    const uint32_t resets = sim().reset_count();
    const uint32_t soft_resets = model_->soft_reset_count();
    model_->raise_status(sim(), z::kStatusReset);
    const std::vector<int> seen = AwaitHandled(1);
    EXPECT_EQ(seen[0], AFE_RESET_ERR);
    EXPECT_EQ(logged("indicated AFE_HAL_RESET_ERR signal", 3), 1u);
    EXPECT_EQ(logged("Calling the AFE Error Recovery function, afe_ret -1, afe_err 1", 3), 1u);
    // The bring-up ran again: reset pin, calibration soft resets, scan start.
    EXPECT_EQ(sim().reset_count(), resets + 1);
    EXPECT_GT(model_->soft_reset_count(), soft_resets);
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
    EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
    EXPECT_EQ(kdv_hook_count("", ROVO_KDV_METHOD_RESTART), 0u);
    // And the thread goes on reading.
    touch_drv_hook_await_irq_waiters(1);
}

TEST_F(AfeHal, HardRecoveryAsksForARestart) {
    sensor_config.err_config.afe_err_recovery_mask = 0x0028;  // watchdog: hard
    Start();
    const uint32_t resets = sim().reset_count();
    ASSERT_EQ(afe_hal_err_recovery(AFE_WDOG_TIMEOUT_ERR), AFE_HAL_OK);
    EXPECT_EQ(kdv_hook_count("", ROVO_KDV_METHOD_RESTART), 1u);
    EXPECT_EQ(logged("afe_hal_restart_pd Restart Touch PD", 3), 1u);
    EXPECT_EQ(state(), AFE_HAL_STATE_BEFINIT);
    EXPECT_FALSE(touch_drv_hook_state().irq_enabled);
    // Nothing else runs in the abstraction.
    EXPECT_EQ(sim().reset_count(), resets);
}

TEST_F(AfeHal, NoRecoveryOnlyLogs) {
    Start();
    const bool irq_enabled = touch_drv_hook_state().irq_enabled;
    const uint32_t resets = sim().reset_count();
    ASSERT_EQ(afe_hal_err_recovery(AFE_SUSPEND_SIGNAL), AFE_HAL_OK);
    EXPECT_EQ(logged("indicated AFE_HAL_SUSPEND_SIGNAL signal", 3), 1u);
    EXPECT_EQ(logged("afe_hal_no_recovery_action No recovery action", 3), 1u);
    EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
    EXPECT_EQ(touch_drv_hook_state().irq_enabled, irq_enabled);
    EXPECT_EQ(sim().reset_count(), resets);
}

// A soft recovery that cannot bring the controller up leaves BEFINIT, from
// which a later start (the thread's next pass) tries again; closing from
// there is safe.
TEST_F(AfeHal, FailedSoftRecoveryStaysInBefinit) {
    Start();
    model_->set_id_warmup(sim::Zrk20hModel::kForever);
    ASSERT_EQ(afe_hal_err_recovery(AFE_RESET_ERR), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_BEFINIT);
    model_->set_id_warmup(0);
    ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
}

// A recovery that comes after the lifecycle paused the thread (a stop, an
// exit, a close under way) yields: it neither restarts the controller nor
// moves the state, so a stop that succeeded stays stopped.
TEST_F(AfeHal, RecoveryYieldsToAPauseOfTheLifecycle) {
    struct Row {
        const char* what;
        afe_hal_err (*pause)();
        afe_hal_state after;
    } rows[] = {
        {"standby", afe_hal_suspend, AFE_HAL_STATE_STANDBY},
        {"exit", afe_hal_exit, AFE_HAL_STATE_BEFINIT},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DownloadFirmware();  // a close forgets it
        Start();
        ASSERT_EQ(r.pause(), AFE_HAL_OK);
        AwaitThreadIdle();
        const uint32_t resets = sim().reset_count();
        sim().clear_access_log();
        ASSERT_EQ(afe_hal_err_recovery(AFE_RESET_ERR), AFE_HAL_OK);
        EXPECT_EQ(state(), r.after);
        EXPECT_EQ(sim().reset_count(), resets);
        EXPECT_TRUE(sim().access_log().empty());
        EXPECT_FALSE(m_SpiReceiverThread.bStarted);
        EXPECT_EQ(logged("recovery skipped", 2), 1u);
        EXPECT_EQ(afe_hal_close(), AFE_HAL_OK);
    }
}

// A stop while the thread retries a controller that is gone: standby, and
// exit and close follow.
TEST_F(AfeHal, StopWhileRetryingADeadController) {
    Start();
    model_->set_id_warmup(sim::Zrk20hModel::kForever);
    ASSERT_EQ(afe_hal_err_recovery(AFE_RESET_ERR), AFE_HAL_OK);
    ASSERT_EQ(state(), AFE_HAL_STATE_BEFINIT);
    const uint32_t resets = sim().reset_count();
    EXPECT_EQ(afe_hal_suspend(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_STANDBY);
    EXPECT_EQ(sim().reset_count(), resets + 1);  // powered down all the same
    AwaitThreadIdle();
    EXPECT_EQ(afe_hal_exit(), AFE_HAL_OK);
    EXPECT_EQ(afe_hal_close(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_CLOSED);
}

}  // namespace
}  // namespace afehal_test

namespace afehal_test {
namespace {

// An error in touch-to-wake: the controller is brought up again and handed
// back to the Kord, since the framework stopped and waits for gestures.
TEST_F(AfeHal, RecoveryInTouchToWakeGoesBackToTouchToWake) {
    Start();
    afe_hal_set_ttw(0x01);
    ASSERT_EQ(afe_hal_suspend(), AFE_HAL_OK);
    ASSERT_EQ(state(), AFE_HAL_STATE_KORD_TTW);
    const uint32_t resets = sim().reset_count();
    ASSERT_EQ(afe_hal_err_recovery(AFE_RESET_ERR), AFE_HAL_OK);
    EXPECT_EQ(sim().reset_count(), resets + 1);  // a whole bring-up
    EXPECT_EQ(state(), AFE_HAL_STATE_KORD_TTW);
    EXPECT_EQ(Param(AFE_MODE), 96);
    EXPECT_TRUE(model_->ttw_armed());
    EXPECT_EQ(reg(z::kRegScanCommand), 0);  // the host does not scan
    EXPECT_EQ(logged("back to touch-to-wake after the restart", 2), 1u);

    // A start of the framework afterwards wants frames, not the Kord.
    ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
}

}  // namespace
}  // namespace afehal_test
