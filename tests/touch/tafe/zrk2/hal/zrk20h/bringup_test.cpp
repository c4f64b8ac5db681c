// ZRK20H bring-up read back from the simulated controller, its failure
// paths, and the scan it leaves running.
#include "zrk20h_fixture.h"

namespace zrk20h_test {
namespace {

// The demo's first operating point: 1000 kHz with the limits 10,000 and
// 30,440 gives range 0, M 2 and N = (25600 - 10000) * 512 / 20440 = 390.
constexpr uint16_t kDcoWord1000 = (390 << 3) | 2;

class Startup : public Zrk20hTest {};

TEST_F(Startup, EndStateOnTheController) {
    BringUp();
    // Scanning free-running, frame interrupt on, 120 Hz.
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
    EXPECT_EQ(reg(z::kRegIrqEnable), 0x0020);
    EXPECT_EQ(reg(z::kRegScanPeriod), 266);
    EXPECT_EQ(reg(z::kRegDdic) & 0x3, 1);         // display driver asked for 120 Hz
    EXPECT_EQ((reg(z::kRegDdic) >> 2) & 0x3, 1);  // and reporting it
    EXPECT_EQ(reg(z::kRegDdic) & 0x0700, 0x0300);
    // Three equal mutual oscillator words for operating point 0.
    EXPECT_EQ(reg(z::kRegMutDco), kDcoWord1000);
    EXPECT_EQ(reg(0x601A), kDcoWord1000);
    EXPECT_EQ(reg(0x601B), kDcoWord1000);
    // 24 drive lines, one self-capacitance pulse and one background line.
    EXPECT_EQ(reg(z::kRegFrameControl), 24 | (1 << 6) | (1 << 10));
    EXPECT_EQ(reg(z::kRegBufferA), 0x0400);
    EXPECT_EQ(reg(z::kRegBufferB), 0x0800);
    EXPECT_EQ(reg(0x6024), 0x0000);
    // 14 sense lines enabled.
    EXPECT_EQ(reg(z::kRegYcfg0), 0x3FFF);
    EXPECT_EQ(reg(z::kRegYcfg1), 0x0000);
    // Cycle count 16 and its correlation step; mutual set-up from cdc 16 and scan delay 8.
    EXPECT_EQ(reg(0x602D), 512);
    EXPECT_EQ(reg(0x6033), 0x1F0000 / 512);
    EXPECT_EQ(reg(0x6026), 16 | (8 << 8));
    // Calibration finished: result words read, bias back to 0, system control 0x0600.
    EXPECT_EQ(analog(0x2C), 0);
    EXPECT_EQ(reg(z::kRegSoftReset), 0x0600);
    EXPECT_EQ(analog(0x102) & 0x0800, 0x0800);
    // Bit 10 of 0x39 set before the operating point, whose self-capacitance
    // part then writes the whole register with the coarse DAC.
    EXPECT_EQ(analog(0x39), 3);
    // Voltages: vcm 1500 -> 1, swings 2500 -> 1 each.
    EXPECT_EQ(analog(0x34), 1 | (1 << 2) | (1 << 11));
    EXPECT_EQ(analog(0x38), 1 << 14);

    // Driver side: oscillator limits, operating point and timing.
    EXPECT_EQ(dco.nmin, kNmin);
    EXPECT_EQ(dco.nmax, kNmax);
    EXPECT_EQ(pAfeCtx->op_pt_index, 0);
    EXPECT_EQ(pAfeCtx->burst_freq, 1000);
    EXPECT_EQ(Curr_ScanFreq, 1000);
    EXPECT_EQ(pAfeCtx->scan_interval, 1000000 / 120);
    // 24 x (14 x 1200 ns + 530 cycles at 3.2 GHz/1000 kHz) + 256 settle ticks.
    EXPECT_EQ(pAfeCtx->int_time, 4378);
    EXPECT_FALSE(pAfeCtx->frequency_scan);
    EXPECT_EQ(pAfeCtx->Kord_idle, 0);
    EXPECT_EQ(pAfeCtx->Kord_TTW, 0);
    EXPECT_EQ(zrk20h.scan.active_scan_rate, 120);
    EXPECT_EQ(zrk20h.scan.stop_scan_timeout, 15000u);

    // The interrupt register map the interrupt path will use.
    const irq_param& m = pAfeCtx->irq_param;
    EXPECT_EQ(m.data.buffer_a, 0x0400);
    EXPECT_EQ(m.data.buffer_b, 0x0800);
    EXPECT_EQ(m.data.buffer_size, 24 * 14 + 1 * 14 + 1 * 14);
    EXPECT_EQ(m.status.address, 0x6001);
    EXPECT_EQ(m.status.error_mask, 0x7180);
    EXPECT_EQ(m.command.address, 0x6011);
    EXPECT_EQ(m.interrupt.active, 0x0020);
    EXPECT_EQ(m.mcu_status.idle_response, 0xF1FA);
    EXPECT_EQ(m.acs.address, 0x6036);
}

TEST_F(Startup, TheRunningScanDeliversPingPongFrames) {
    BringUp();
    // The simulator sizes frames from frame control and the sense enables,
    // which must agree with what the driver will read.
    ASSERT_EQ(model_->frame_words(), pAfeCtx->irq_param.data.buffer_size);
    ASSERT_EQ(model_->period_ticks(), 266u * 600u);
    EXPECT_EQ(model_->mode(), sim::Zrk20hScanModel::Mode::kFreeRun);
    EXPECT_EQ(sim().irq_level(), 1);

    model_->set_frame_source(
        [](uint32_t f, uint32_t i) { return static_cast<uint16_t>(f * 1000 + i); });
    ASSERT_EQ(model_->step(), 1u);
    EXPECT_EQ(reg(z::kRegStatus) & 0x0038, 0x0010 | 0x0008);  // ready A, A written last
    EXPECT_EQ(sim().irq_level(), 0);                          // gated by 0x6003 bit 5
    ASSERT_EQ(model_->step(), 1u);
    EXPECT_EQ(reg(z::kRegStatus) & 0x0038, 0x0010 | 0x0020);  // both ready, B written last
    const uint16_t first = static_cast<uint16_t>(model_->frames() - 2);
    EXPECT_EQ(reg(0x0400), first * 1000);
    EXPECT_EQ(reg(0x0400 + 349), first * 1000 + 349);
    EXPECT_EQ(reg(0x0800), (first + 1) * 1000);
    // Both full: the older (A) is overwritten.
    ASSERT_EQ(model_->step(), 1u);
    EXPECT_EQ(reg(0x0400), (first + 2) * 1000);
    EXPECT_EQ(reg(z::kRegStatus) & 0x0038, 0x0038);

    // The driver's stop sequence ends scanning, clears the flags and keeps
    // the interrupt enable as it was.
    sim().clear_access_log();
    EXPECT_EQ(zrk20h_stop_scan(), 0);
    EXPECT_EQ(model_->mode(), sim::Zrk20hScanModel::Mode::kStopped);
    EXPECT_EQ(reg(z::kRegScanCommand), 0);
    EXPECT_EQ(reg(z::kRegStatus) & 0x0030, 0);
    EXPECT_EQ(reg(z::kRegIrqEnable), 0x0020);
    EXPECT_EQ(reg(z::kRegDdic) & 0x0300, 0x0300);
    EXPECT_EQ(model_->step(), 0u);
}

TEST_F(Startup, FramesFollowThePeriodOnTheVirtualClock) {
    BringUp();
    rovo_hook_clock_virtual(true, 1000);
    const uint64_t period = 266u * 600u;
    ASSERT_EQ(zrk20h_start_scan(true), 0);  // restarts the period count at the virtual time
    const uint32_t before = model_->frames();
    EXPECT_EQ(model_->poll(), 0u);
    rovo_hook_clock_advance(period - 1);
    EXPECT_EQ(model_->poll(), 0u);
    rovo_hook_clock_advance(1);
    EXPECT_EQ(model_->poll(), 1u);
    rovo_hook_clock_advance(3 * period);
    EXPECT_EQ(model_->poll(), 3u);
    EXPECT_EQ(model_->frames() - before, 4u);

    // Single shot: one frame, however long the wait.
    zrk20h_set_scan_mode(ZRK20X_MUTUAL_SINGLE_SHOT, false);
    ASSERT_EQ(zrk20h_start_scan(true), 0);
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanSingleShot);
    rovo_hook_clock_advance(10 * period);
    EXPECT_EQ(model_->poll(), 1u);
    EXPECT_EQ(model_->mode(), sim::Zrk20hScanModel::Mode::kStopped);
    rovo_hook_clock_advance(10 * period);
    EXPECT_EQ(model_->poll(), 0u);
}

TEST_F(Startup, FailuresOfTheInitializationSequence) {
    struct Row {
        const char* what;
        std::function<void(sim::Zrk20hScanModel&)> fault;
        const char* message;
        int code;
    } rows[] = {
        {"oscillator busy forever",
         [](sim::Zrk20hScanModel& m) { m.set_dco_busy_polls(sim::Zrk20hModel::kForever); },
         "[HAL] : [ZRK20H] DCO NMIN calibration failed!", -1},
        {"inverted oscillator limits", [](sim::Zrk20hScanModel& m) { m.set_dco_curve(20000, -20); },
         "[HAL] : Calibration Failed! Forcing reset!", -2},
        {"equal oscillator limits", [](sim::Zrk20hScanModel& m) { m.set_dco_curve(6000, 0); },
         "[HAL] : [ZRK20H] Receiver calibration failed!", -4},
        {"receiver calibration busy forever",
         [](sim::Zrk20hScanModel& m) { m.set_rxcal_busy_polls(sim::Zrk20hModel::kForever); },
         "[HAL] : [ZRK20H] Receiver calibration failed!", -4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sim().reset_state();
        AttachModel(sim::Zrk20hScanModel::attach());
        r.fault(*model_);
        Configure();
        Open();
        dak_hook_log_clear();
        EXPECT_EQ(zrk_init(), -1);
        EXPECT_EQ(logged(r.message, 3), 1u);
        char failed[64];
        snprintf(failed, sizeof failed, "Failed to initialize AFE scan! (%d)", r.code);
        EXPECT_EQ(logged(failed, 3), 1u);
        // Nothing scans after a failed bring-up.
        EXPECT_EQ(reg(z::kRegScanCommand), 0);
        EXPECT_EQ(model_->mode(), sim::Zrk20hScanModel::Mode::kStopped);
        zrk_close();
    }
}

TEST_F(Startup, OscillatorPollsAndRestoredDisplayControl) {
    model_->set_dco_busy_polls(0);
    Configure();
    Open();
    ASSERT_EQ(zrk_init(), 0);
    // Busy clear at the first poll: no retry, for both limits.
    EXPECT_EQ(logged("[HAL] : Number of retries attempted(0)", 2), 2u);
    EXPECT_EQ(logged("[HAL] : DCO calibration", 2), 2u);
}

TEST_F(Startup, ReceiverCalibrationPollsFiveTimesThenGivesUp) {
    model_->set_rxcal_busy_polls(sim::Zrk20hModel::kForever);
    Configure();
    Open();
    sim().clear_access_log();
    EXPECT_EQ(zrk_init(), -1);
    // After 0x601D = 0x1002: five reads of 0x601D and no result words read.
    const auto log = sim().access_log();
    size_t start = 0;
    for (size_t i = 0; i < log.size(); ++i)
        if (!log[i].read && log[i].addr == z::kRegSysCtl && !log[i].words.empty() &&
            log[i].words[0] == 0x1002)
            start = i;
    ASSERT_GT(start, 0u);
    size_t polls = 0, results = 0;
    for (size_t i = start + 1; i < log.size(); ++i) {
        if (log[i].read && log[i].addr == z::kRegSysCtl) ++polls;
        if (log[i].read && log[i].addr == z::kRegRxCalResult) ++results;
    }
    EXPECT_EQ(polls, 5u);
    EXPECT_EQ(results, 0u);
    EXPECT_EQ(logged("[HAL] : Calibration failed!", 2), 1u);
}

TEST_F(Startup, InvertedLimitsForceASoftReset) {
    model_->set_dco_curve(20000, -20);
    Configure();
    Open();
    const uint32_t soft = model_->soft_reset_count();
    EXPECT_EQ(zrk_init(), -1);
    // One soft reset per measurement, and the forced one.
    EXPECT_EQ(model_->soft_reset_count() - soft, 3u);
    EXPECT_GT(dco.nmin, dco.nmax);
    EXPECT_EQ(logged("[HAL] : [ZRK20H] DCO calibration failed!", 3), 1u);
}

TEST_F(Startup, FailedVoltageWrite) {
    // The address of analog 0x34 goes in; the data write that follows fails.
    Replace(std::make_shared<FailAfterWrite>(z::kRegAnalogAddr, 0x34));
    Configure();
    Open();
    EXPECT_EQ(zrk_init(), -1);
    EXPECT_EQ(logged("[HAL] : [ZRK20H] failed to set voltage", 3), 1u);
    EXPECT_EQ(logged("[HAL] : [ZRK20H] Voltage configuration failed!", 3), 1u);
    EXPECT_EQ(logged("Failed to initialize AFE scan! (-3)", 3), 1u);
    // Nothing after the voltages: no receiver calibration was started.
    EXPECT_NE(reg(z::kRegSysCtl), 0x1002);
}

TEST_F(Startup, OutOfRangeVoltagesAreForced) {
    struct Row {
        uint16_t vcm, swing;
        uint16_t cm_code, swing_code;
        bool forced;
    } rows[] = {{1200, 2500, 0, 1, true},  {1800, 2500, 3, 1, false}, {1801, 2500, 3, 1, true},
                {1500, 3600, 1, 3, false}, {1500, 1899, 1, 0, true},  {1500, 3601, 1, 3, true}};
    Configure();
    Open();
    ASSERT_EQ(zrk_init(), 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.vcm * 10000 + r.swing);
        // Beyond what the configuration table admits, so set on the record.
        tsc_config.mc.vcm = r.vcm;
        tsc_config.mc.swing = r.swing;
        tsc_config.sc.swing = r.swing;
        dak_hook_log_clear();
        ASSERT_EQ(zrk20h_initialize_scan(), 0);
        EXPECT_EQ(analog(0x34), r.swing_code | (r.cm_code << 2) | (r.swing_code << 11));
        EXPECT_EQ(analog(0x38), r.cm_code << 14);
        EXPECT_EQ(logged("[HAL] : [ZRK20X] invalid voltage settings! forcing default", 3),
                  r.forced ? 1u : 0u);
    }
}

TEST_F(Startup, IdleRegistersAndBaselinePeriod) {
    struct Row {
        uint16_t bpriod;
        uint16_t idle_rate;
        uint16_t expected;
    } rows[] = {{2000, 30, 60}, {2000, 60, 120}, {20000, 60, 1023}, {2000, 200, 240}};
    BringUp();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bpriod);
        tsc_config.sc.idle.bpriod = r.bpriod;
        tsc_config.scan.idle.frame_rate = r.idle_rate;  // 200 is above the active 120
        ASSERT_EQ(zrk20h_initialize_scan(), 0);
        EXPECT_EQ(reg(0x600F), r.expected);
    }
    EXPECT_EQ(reg(0x600B), 80);
    EXPECT_EQ(reg(0x600C), static_cast<uint16_t>(-80));
    EXPECT_EQ(reg(0x6005), (2 << 3) | (2 << 6));
}

TEST_F(Startup, NoActiveRateLeavesTheScanIntervalAtTheIntegrationTime) {
    BringUp();
    zrk20h.scan.active_scan_rate = 0;
    tsc_config.scan.active.integration_mode[0].class_[0].frame_rate = 0;
    ASSERT_EQ(zrk20h_initialize_scan(), 0);
    EXPECT_EQ(pAfeCtx->scan_interval, pAfeCtx->int_time);
    EXPECT_EQ(reg(z::kRegScanPeriod), 0);
}

TEST_F(Startup, SanitizeStopsAndRestoreRestarts) {
    BringUp();
    model_->step();  // a frame pending, line low
    EXPECT_EQ(zrk20h_sanitize_scan_mode(), 0);
    EXPECT_EQ(reg(z::kRegScanCommand), 0);
    EXPECT_EQ(sim().irq_level(), 1);
    EXPECT_EQ(zrk20h_restore_scan_mode(), 0);
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
    EXPECT_EQ(model_->mode(), sim::Zrk20hScanModel::Mode::kFreeRun);
}

}  // namespace
}  // namespace zrk20h_test
