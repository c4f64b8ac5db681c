// The abstraction's state machine against the simulated ZRK20H: which
// operation is accepted in which state, where it leads, what the controller
// and the SPI thread do on the way.
#include "afehal_fixture.h"
#include "common/touch_log.h"

namespace afehal_test {
namespace {

TEST_F(AfeHal, LifecycleThroughEveryState) {
    EXPECT_EQ(state(), AFE_HAL_STATE_CLOSED);
    ASSERT_EQ(afe_hal_open(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_BEFINIT);
    // The thread exists from open on and idles until started.
    AwaitThreadIdle();
    RovoThreadInfo ti{};
    ASSERT_TRUE(rovo_hook_thread_info(rovo_hook_thread_last(), &ti));
    EXPECT_EQ(ti.name, "SPI_TOUCH");
    EXPECT_EQ(ti.priority, 89);
    EXPECT_EQ(touch_drv_hook_state().irq_waiters, 0);

    // A second open is refused and names the state.
    EXPECT_EQ(afe_hal_open(), AFE_HAL_ESTATE);
    EXPECT_EQ(logged("afe_hal_open() failed, State = 1", 3), 1u);

    // Start: detection and bring-up on the controller, scanning, thread started.
    const uint32_t resets = sim().reset_count();
    ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
    EXPECT_EQ(sim().reset_count(), resets + 1);
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
    touch_drv_hook_await_irq_waiters(1);
    EXPECT_EQ(logged("Sending SPI_THREAD_START_SIG signal", 2), 1u);

    // Standby: the thread is paused and leaves its interrupt wait, the
    // controller is reset and its rails go to low power.
    ASSERT_EQ(afe_hal_suspend(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_STANDBY);
    AwaitThreadIdle();
    EXPECT_EQ(touch_drv_hook_state().irq_waiters, 0);
    EXPECT_EQ(sim().reset_count(), resets + 2);
    EXPECT_EQ(sim().rail_mode(0), 0);

    // Exit in standby keeps standby; resume brings the thread back.
    EXPECT_EQ(afe_hal_exit(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_STANDBY);
    ASSERT_EQ(afe_hal_resume(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
    touch_drv_hook_await_irq_waiters(1);

    // A start in standby counts the power-on frames again.
    ASSERT_EQ(afe_hal_suspend(), AFE_HAL_OK);
    pAfeCtx->num_of_frames_since_por = 7;
    ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
    EXPECT_EQ(pAfeCtx->num_of_frames_since_por, 0);
    // A start while scanning logs and runs the bring-up again.
    dak_hook_log_clear();
    const uint32_t before = sim().reset_count();
    ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
    EXPECT_EQ(logged("afe_hal_init  State is AFE_HAL_STATE_NORMAL", 2), 1u);
    EXPECT_EQ(sim().reset_count(), before + 1);

    // Closing a scanning controller is refused; exit leads to BEFINIT with
    // the thread held, and close ends it.
    EXPECT_EQ(afe_hal_close(), AFE_HAL_ESTATE);
    ASSERT_EQ(afe_hal_exit(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_BEFINIT);
    AwaitThreadIdle();
    const rovo_thread_t tid = rovo_hook_thread_last();
    ASSERT_EQ(afe_hal_close(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_CLOSED);
    EXPECT_EQ(m_SpiReceiverThread.handle, nullptr);
    EXPECT_FALSE(rovo_hook_thread_info(tid, &ti));  // joined
    EXPECT_EQ(pAfeCtx, nullptr);

    // And the whole way again (close forgot the firmware with the context).
    ASSERT_EQ(afe_hal_open(), AFE_HAL_OK);
    DownloadFirmware();
    ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
}

TEST_F(AfeHal, OperationsRefusedInTheWrongState) {
    struct Row {
        const char* what;
        afe_hal_err (*op)();
        const char* message;
    };
    // CLOSED: nothing but open (and the stateless queries) proceeds.
    const Row closed[] = {
        {"init", afe_hal_init, "afe_hal_init failed, State = 0"},
        {"suspend", afe_hal_suspend, "afe_hal_suspend() failed, State = 0"},
        {"resume", afe_hal_resume, "afe_hal_resume() failed: State = 0"},
        {"exit", afe_hal_exit, "afe_hal_exit() failed, State = 0"},
        {"close", afe_hal_close, "afe_hal_close() failed, State = 0"},
        {"update", afe_hal_update_params, "afe_hal_update_params() failed, State = 0"},
    };
    for (const Row& r : closed) {
        SCOPED_TRACE(r.what);
        dak_hook_log_clear();
        EXPECT_EQ(r.op(), AFE_HAL_ESTATE);
        EXPECT_EQ(logged(r.message, 3), 1u);
    }
    EXPECT_EQ(afe_hal_set_param(REPORT_INTERVAL, 8333), AFE_HAL_ESTATE);
    afe_hal_hw_cap cap{};
    EXPECT_EQ(afe_hal_get_hw_cap(&cap), AFE_HAL_ESTATE);
    afe_hal_op_pt pts[AFE_HAL_MAX_OP_PTS]{};
    EXPECT_EQ(afe_hal_get_op_pts(pts), AFE_HAL_ESTATE);
    EXPECT_EQ(afe_hal_init_params(0, 2, 1, 0, true), AFE_HAL_ESTATE);
    // The buffer size needs no state (the driver context has none yet).
    afe_hal_buffer_size bs{};
    EXPECT_EQ(afe_hal_get_buffer_size(&bs), AFE_HAL_ENOMEM);
    EXPECT_EQ(afe_hal_get_buffer_size(nullptr), AFE_HAL_EINVAL);

    // BEFINIT: no suspend, resume or parameter update before the start.
    ASSERT_EQ(afe_hal_open(), AFE_HAL_OK);
    EXPECT_EQ(afe_hal_suspend(), AFE_HAL_ESTATE);
    EXPECT_EQ(afe_hal_resume(), AFE_HAL_ESTATE);
    EXPECT_EQ(afe_hal_exit(), AFE_HAL_ESTATE);
    EXPECT_EQ(afe_hal_update_params(), AFE_HAL_ESTATE);
    EXPECT_EQ(afe_hal_set_irq_timeout(100), AFE_HAL_ESTATE);
    EXPECT_EQ(state(), AFE_HAL_STATE_BEFINIT);
    ASSERT_EQ(afe_hal_get_buffer_size(&bs), AFE_HAL_OK);
    EXPECT_EQ(bs.mmap_size, ZRK_FRAME_SIZE_BYTES + ZRK_MCUDATA_SIZE_BYTES);
    ASSERT_EQ(afe_hal_get_hw_cap(&cap), AFE_HAL_OK);
    EXPECT_EQ(cap.tx_lines, 24);
    EXPECT_EQ(cap.rx_lines, 14);
    afe_hal_info info{};
    EXPECT_EQ(afe_hal_get_info(&info), AFE_HAL_EINVAL);  // no model detected yet
    EXPECT_EQ(logged("afe_hal_get_info() received NULL pointer", 3), 1u);

    // NORMAL: no resume, no close.
    ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
    EXPECT_EQ(afe_hal_resume(), AFE_HAL_ESTATE);
    EXPECT_EQ(afe_hal_close(), AFE_HAL_ESTATE);
    EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
    ASSERT_EQ(afe_hal_get_info(&info), AFE_HAL_OK);
    EXPECT_STREQ(info.product_name, "ZRK20H");
    EXPECT_EQ(info.afe_id, 0xC1);
    EXPECT_EQ(afe_hal_set_irq_timeout(100), AFE_HAL_OK);
}

TEST_F(AfeHal, FailedStartKeepsTheStateAndTheNextStartWorks) {
    ASSERT_EQ(afe_hal_open(), AFE_HAL_OK);
    model_->set_id_warmup(sim::Zrk20hModel::kForever);
    EXPECT_NE(afe_hal_init(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_BEFINIT);
    EXPECT_EQ(logged("[HAL] : [TouchAFE] afe_hal_init failed", 3), 1u);
    // The thread was not started.
    AwaitThreadIdle();
    model_->set_id_warmup(0);
    ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
}

// A controller step of the standby that fails (the rails refuse low power,
// a transfer fails) is logged, but the stop completes: the reset pulse has
// stopped the controller, and a caller told otherwise could never stop it
// again. The next start brings it up as from any standby.
TEST_F(AfeHal, StandbyEvenWhenTheControllerSuspendFails) {
    struct Row {
        const char* what;
        const char* driver;
        uint32_t method;
    } rows[] = {
        {"rails", "TOUCH_DRIVER", TOUCH_M_OLX_SET},
        {"spi", "/dev/spi", SPI_M_FULL_DUPLEX},
    };
    Start();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        dak_hook_log_clear();
        kdv_hook_fail_method(r.driver, r.method, -5, -1);
        EXPECT_EQ(afe_hal_suspend(), AFE_HAL_OK);
        kdv_hook_clear_failures();
        EXPECT_EQ(state(), AFE_HAL_STATE_STANDBY);
        EXPECT_EQ(logged("[AFE_SPI_Thread] Suspend failed", 3), 1u);
        AwaitThreadIdle();
        EXPECT_EQ(afe_hal_exit(), AFE_HAL_OK);
        ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
        EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
        touch_drv_hook_await_irq_waiters(1);
    }
}

// Touch-to-wake keeps the thread reading; closing from there must end the
// thread before the driver context is freed.
TEST_F(AfeHal, TouchToWakeAndCloseWhileTheThreadRuns) {
    DownloadFirmware();
    Start();
    afe_hal_set_ttw(0x01);
    ASSERT_EQ(afe_hal_suspend(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_KORD_TTW);
    EXPECT_EQ(Param(AFE_MODE), 96);
    EXPECT_EQ(reg(z::kRegScanCommand), 0);  // host scan stopped
    EXPECT_TRUE(model_->ttw_armed());
    touch_drv_hook_await_irq_waiters(1);  // still reading

    const rovo_thread_t tid = rovo_hook_thread_last();
    ASSERT_EQ(afe_hal_close(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_CLOSED);
    RovoThreadInfo ti{};
    EXPECT_FALSE(rovo_hook_thread_info(tid, &ti));
    EXPECT_EQ(pAfeCtx, nullptr);
}

TEST_F(AfeHal, LeavingTouchToWakeByInitAndByResume) {
    DownloadFirmware();
    Start();
    struct Row {
        const char* what;
        afe_hal_err (*leave)();
        const char* message;
        bool same_bring_up;  // init in touch-to-wake runs no new bring-up
    } rows[] = {
        {"init", afe_hal_init, "afe_hal_init called while kord is still in control, exit kord now",
         true},
        {"resume", afe_hal_resume,
         "afe_hal_resume called while kord is still in control, exit kord now", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        afe_hal_set_ttw(0x01);
        ASSERT_EQ(afe_hal_suspend(), AFE_HAL_OK);
        ASSERT_EQ(state(), AFE_HAL_STATE_KORD_TTW);
        dak_hook_log_clear();
        const uint32_t resets = sim().reset_count();
        ASSERT_EQ(r.leave(), AFE_HAL_OK);
        EXPECT_EQ(logged(r.message), 1u);
        EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
        EXPECT_EQ(Param(AFE_MODE), 1);
        // The Kord hands the scan back.
        if (r.same_bring_up) {
            EXPECT_EQ(sim().reset_count(), resets);
        }
        EXPECT_FALSE(model_->running());
        EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
        touch_drv_hook_await_irq_waiters(1);
    }
}

// Firmware without touch-to-wake images: the Kord cannot take over, so the
// stop powers the controller down instead, and exit and close follow.
TEST_F(AfeHal, RefusedTouchToWakeFallsBackToStandby) {
    DownloadFirmware(/*idle=*/true, /*ttw=*/false);
    Start();
    afe_hal_set_ttw(0x01);
    const uint32_t resets = sim().reset_count();
    EXPECT_EQ(afe_hal_suspend(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_STANDBY);
    EXPECT_EQ(Param(AFE_MODE), 1);
    EXPECT_FALSE(pAfeCtx->is_in_uimg);
    EXPECT_EQ(logged("afe_mode change requested failed 1-->96", 3), 1u);
    EXPECT_EQ(logged("entering touch-to-wake failed", 3), 1u);
    EXPECT_FALSE(model_->running());
    EXPECT_EQ(sim().reset_count(), resets + 1);
    EXPECT_EQ(sim().rail_mode(0), 0);
    AwaitThreadIdle();
    EXPECT_EQ(afe_hal_exit(), AFE_HAL_OK);
    EXPECT_EQ(afe_hal_close(), AFE_HAL_OK);
}

TEST_F(AfeHal, FirmwareDownloadRejectionIsReported) {
    std::vector<uint8_t> bad = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    EXPECT_EQ(afe_hal_Kord_fw_download(1, bad.data(), static_cast<uint32_t>(bad.size())),
              AFE_HAL_EFW);
    EXPECT_EQ(afe_hal_Kord_fw_download(1, nullptr, 0), AFE_HAL_EFW);
    DownloadFirmware();
}

TEST_F(AfeHal, RegisterAccessAndSmallOperations) {
    uint16_t w[2] = {0};
    EXPECT_EQ(afe_hal_chip_read(w, 0x6000, 1), AFE_HAL_ESTATE);
    EXPECT_EQ(logged("afe_hal_chip_read: chip is uninitialized!", 3), 1u);
    Start();
    uint16_t v[2] = {0x1234, 0x5678};
    ASSERT_EQ(afe_hal_chip_write(v, 0x2000, 2), AFE_HAL_OK);
    EXPECT_EQ(reg(0x2000), 0x1234);
    EXPECT_EQ(reg(0x2001), 0x5678);
    ASSERT_EQ(afe_hal_chip_read(w, 0x2000, 2), AFE_HAL_OK);
    EXPECT_EQ(w[1], 0x5678);
    // Lengths the transfer buffers cannot carry are refused before the bus.
    std::vector<uint16_t> big(4096);
    const size_t xfers = spi_drv_hook_bus_transfers();
    EXPECT_EQ(afe_hal_chip_read(big.data(), 0x0400, ZRK_CHIP_MAX_READ_WORDS + 1), AFE_HAL_EINVAL);
    EXPECT_EQ(afe_hal_chip_write(big.data(), 0x0400, ZRK_CHIP_MAX_WRITE_WORDS + 1), AFE_HAL_EINVAL);
    EXPECT_EQ(afe_hal_chip_write(big.data(), 0x0400, 0), AFE_HAL_EINVAL);
    EXPECT_EQ(afe_hal_chip_read(nullptr, 0x0400, 1), AFE_HAL_EINVAL);
    EXPECT_EQ(spi_drv_hook_bus_transfers(), xfers);
    EXPECT_EQ(afe_hal_chip_read(big.data(), 0x0400, ZRK_CHIP_MAX_READ_WORDS), AFE_HAL_OK);

    // Touch-to-wake data: the announced feed size never overruns.
    uint16_t type = 0xFFFF;
    pAfeCtx->AUEInfo.AUEDataType = 0x20;
    afe_hal_get_ttwdatatype(&type);
    EXPECT_EQ(type, 0x20);
    EXPECT_EQ(logged("pAfeCtx->AUEInfo.AUEDataType = 20", 2), 1u);
    afe_hal_get_ttwdatatype(&type);
    EXPECT_EQ(type, 0);
    pAfeCtx->AUEInfo.FEED_SIZE = 0xFFFF;
    for (int i = 0; i < ZRK_COORD_BYTES / 2; ++i)
        pAfeCtx->AUEInfo.CoOrdForAUE[i] = static_cast<u16>(i);
    pAfeCtx->AUEInfo.NoOfStrokes = 2;
    pAfeCtx->AUEInfo.TTWerr = 5;
    pAfeCtx->AUEInfo.MCUTTWerr = 6;
    std::vector<uint16_t> coords(1000, 0xEEEE);
    uint16_t lens[30] = {};
    uint16_t strokes = 0;
    uint32_t errs[2] = {};
    ASSERT_EQ(afe_hal_getdataforaue(coords.data(), 2000, lens, sizeof(lens), &strokes, errs),
              AFE_HAL_OK);
    EXPECT_EQ(coords[599], 599);
    EXPECT_EQ(coords[600], 0xEEEE);
    EXPECT_EQ(strokes, 2);
    EXPECT_EQ(errs[0], 5u);
    EXPECT_EQ(errs[1], 6u);
    std::vector<uint16_t> small(4, 0xEEEE);
    ASSERT_EQ(afe_hal_getdataforaue(small.data(), 4, lens, 2, &strokes, errs), AFE_HAL_OK);
    EXPECT_EQ(small[1], 1);
    EXPECT_EQ(small[2], 0xEEEE);

    uint8_t level = 0xFF;
    EXPECT_EQ(afe_hal_get_irq_state(&level), AFE_HAL_OK);
    EXPECT_LE(level, 1);
}

}  // namespace
}  // namespace afehal_test

namespace afehal_test {
namespace {

// The thread's own lines, in the order they were logged: text and level.
std::vector<std::pair<std::string, int>> ThreadLines() {
    std::vector<std::pair<std::string, int>> out;
    for (const DakLogLine& l : dak_hook_log_lines())
        if (l.text.rfind("[HAL_UIMG] : ", 0) == 0) out.emplace_back(l.text, l.level);
    return out;
}

using Lines = std::vector<std::pair<std::string, int>>;
const std::string kPause = "[HAL_UIMG] : PAUSE Detected";
const std::string kExit = "[HAL_UIMG] : EXIT Detected";

// Passes that end by a pause log the pause and the end of the run; a start
// that finds the thread paused only logs the pause; the exit signal logs at
// the fatal level and again at the medium one.
TEST_F(AfeHal, ThreadLogsPauseAndExit) {
    Start();
    ASSERT_EQ(afe_hal_suspend(), AFE_HAL_OK);
    AwaitThreadIdle();
    EXPECT_EQ(ThreadLines(), (Lines{{kPause, TOUCH_LOG_MED}, {kExit, TOUCH_LOG_MED}}));

    // A start signal while the pause still holds runs no pass (once the
    // thread has taken the stop signal, which would clear the pause).
    auto* q = static_cast<MM_SignalQ*>(m_SpiReceiverThread.signalQ);
    ASSERT_TRUE(WaitUntil([q] {
        rovo_hook_signal_await_waiters(&q->mSignalHdl, 1);
        return (rovo_hook_signal_bits(&q->mSignalHdl) & SPI_THREAD_STOP_SIG) == 0;
    }));
    AwaitThreadIdle();
    dak_hook_log_clear();
    const int before = passes().passes;
    m_SpiReceiverThread.bThreadPaused = true;
    MM_SignalQ_Set(m_SpiReceiverThread.signalQ, SPI_THREAD_START_SIG);
    ASSERT_TRUE(WaitUntil([] { return dak_hook_log_count(kPause.c_str()) == 1; }));
    AwaitThreadIdle();
    EXPECT_EQ(ThreadLines(), (Lines{{kPause, TOUCH_LOG_MED}}));
    EXPECT_EQ(passes().passes, before);

    dak_hook_log_clear();
    ASSERT_EQ(afe_hal_close(), AFE_HAL_OK);
    EXPECT_EQ(ThreadLines(), (Lines{{kExit, TOUCH_LOG_FATAL}, {kExit, TOUCH_LOG_MED}}));
}

}  // namespace
}  // namespace afehal_test
