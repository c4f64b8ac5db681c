// ZRK21S bring-up from the demo packet, read back from the simulated
// controller, and its failure paths.
#include "hal/zrk_model_steps.h"
#include "zrk21s_fixture.h"

namespace zrk21s_test {
namespace {

class Bringup : public Zrk21sTest {};

TEST_F(Bringup, DemoPacketComesUpScanning) {
    BringUp();
    // Detected by its product ID, oscillator limits measured on the chip.
    EXPECT_EQ(chip->hal_info.afe_id, 0xB3);
    EXPECT_EQ(common_param.dco_nmin, kNmin);
    EXPECT_EQ(common_param.dco_nmax, kNmax);
    // Voltages: vcm 1500 -> 1, swings 2500 -> 1.
    EXPECT_EQ(analog(0x30), 0x0005);
    EXPECT_EQ(analog(0x34), 0x0805);
    EXPECT_EQ(analog(0x38), 0x4000);
    // Receiver calibration finished.
    EXPECT_EQ(analog(0x2C), 0);
    EXPECT_EQ(reg(0x604A), 0x0600);
    // Buffers, MOP addresses, CDC word (scan delay 8, cdc 16), SPI control.
    EXPECT_EQ(reg(0x6031), 0x0000);
    EXPECT_EQ(reg(0x6032), 0x03E6);
    EXPECT_EQ(reg(0x6033), 0x07CC);
    EXPECT_EQ(reg(0x6018), 0x0000);
    EXPECT_EQ(reg(0x6019), 0xC3E6);
    EXPECT_EQ(reg(0x6034), 0x0810);
    EXPECT_EQ(reg(0x6053), 0x2000);
    // 16 drive steps of 10 sense lines, 120 Hz.
    EXPECT_EQ(reg(0x601A), 0xB000 | 10 << 6 | 16);
    EXPECT_EQ(reg(0x600B), 266);
    // Lines 0..14 in XCFG word 0, line 15 in word 1; sense 0..9 with the
    // background-scan enable of the channel configuration.
    EXPECT_EQ(reg(0x6022), 0x7FFF);
    EXPECT_EQ(reg(0x6023), 0x0001);
    EXPECT_EQ(reg(0x6024), 0x23FF);
    EXPECT_EQ(reg(0x6025), 0x0000);
    EXPECT_EQ(reg(0x0BB4), 0x7FFF);
    EXPECT_EQ(reg(0x0BB6), 0x23FF);
    // Cycles 16 and their correlation step; gain selection 2.
    EXPECT_EQ(reg(0x603C), 512);
    EXPECT_EQ(reg(0x6047), 0x1F0000 / 512);
    EXPECT_EQ(reg(0x602C), 2 << 3);
    // f1f2 0 means 2: f2 = 980 kHz, ratio 256000 / 980 - 256 = 5; DCO 2 and
    // 3 copy DCO 0.
    EXPECT_EQ(reg(0x6096), 5);
    EXPECT_NE(reg(0x6026), 0);
    EXPECT_EQ(reg(0x6026 + 2), reg(0x6026));
    EXPECT_EQ(reg(0x6026 + 3), reg(0x6026));
    EXPECT_EQ(reg(0x6027) & 0x1000, 0);
    // One background-scan entry, the applied point.
    EXPECT_EQ(reg(0x0D70), 0x0102);
    EXPECT_EQ(reg(0x0D71), 1);
    EXPECT_EQ(reg(0x0D72), reg(0x6026));
    // The polarity RAM and the first decode-matrix row the module built.
    for (unsigned i = 0; i < 400; ++i)
        ASSERT_EQ(reg(static_cast<uint16_t>(0x2000 + i)), static_cast<uint16_t>(MUT_POL_RAM[i]))
            << i;
    for (unsigned i = 0; i < 16; ++i)
        ASSERT_EQ(reg(static_cast<uint16_t>(0x2300 + i)), static_cast<uint16_t>(inverse_matrix[i]));
    // Scanning free-running with the frame interrupt. The CRC-error
    // interrupt bit comes from the interrupt map, which is installed after
    // the operating point set the mode.
    EXPECT_EQ(reg(0x6016), 0x00DF);
    EXPECT_EQ(reg(0x0CB2), 0x00DF);
    EXPECT_EQ(reg(0x6015), 0x0001);
    EXPECT_EQ(reg(0x6003), 0x0020);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kFreeRun);
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
    EXPECT_EQ(model_->crc_errors(), 0u);

    // The interrupt register map and the driver context.
    const irq_param& m = pAfeCtx->irq_param;
    EXPECT_EQ(m.data.buffer_b, 0x03E6);
    EXPECT_EQ(m.data.buffer_spcmode, 0x7FFD);
    EXPECT_EQ(m.data.buffer_size, (16 + 1) * 10);  // the mutual image and its background line
    EXPECT_EQ(m.status.ready_a, 0x0010);
    EXPECT_EQ(m.status.error_mask, 0x2D00);
    EXPECT_EQ(m.status.spc_read_mask, 0x4034);
    EXPECT_EQ(m.command.start_scan, 0x00DF);
    EXPECT_EQ(m.acs.address, 0x6049);
    EXPECT_EQ(pAfeCtx->op_pt_index, 0);
    EXPECT_EQ(pAfeCtx->burst_freq, 1000);
    EXPECT_EQ(pAfeCtx->scan_interval, 1000000 / 120);
    EXPECT_FALSE(pAfeCtx->frequency_scan);
    // No self-capacitance pulses: no frames dropped, every scan host-run.
    EXPECT_EQ(zrk21s.init.num_of_frames_to_drop_on_por, 0);
    EXPECT_EQ(pAfeCtx->Kord_state, 0);
    EXPECT_EQ(pAfeCtx->Kord_active, 0);
    EXPECT_EQ(pAfeCtx->Kord_idle, 0);
    EXPECT_EQ(pAfeCtx->Kord_TTW, 0);
    EXPECT_EQ(zrk21s.scan.stop_scan_timeout, 15000u);
    // Self-capacitance row maps from the constant tables.
    const auto& map = zrk21s.map;
    for (unsigned i = 0; i < 30; ++i) {
        const bool a = i <= 6 || (i >= 15 && i <= 22);
        EXPECT_EQ(map.tx_map_self_rowA[i], a ? i : 0xFF) << i;
    }
    for (unsigned ch : {0u, 1u, 2u, 3u, 6u, 7u, 8u, 11u, 12u, 13u, 14u, 16u, 17u, 18u, 19u})
        EXPECT_EQ(map.rx_sense_ch_self_rowA[ch], 0xFF) << ch;
    EXPECT_EQ(map.rx_sense_ch_self_rowA[4], 0);
}

TEST_F(Bringup, VoltageCodesAndClamps) {
    struct Row {
        uint16_t mc_vcm, mc_swing, sc_vcm, sc_swing;
        uint16_t a30, a34, a38;
        size_t forced;  // "invalid voltage settings" messages
    } rows[] = {
        {1500, 2500, 1700, 3100, 0x0005, 0x1805, 0x8000, 0},
        {1449, 1900, 1450, 2299, 0x0000, 0x0000, 0x4000, 0},
        {1800, 3600, 1800, 3000, 0x000F, 0x180F, 0xC000, 0},
        {1801, 3601, 1299, 1899, 0x000F, 0x000F, 0x0000, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mc_vcm);
        TearDown();
        SetUp();
        ASSERT_EQ(Start([&](cfgpkt::SubPacket&, cfgpkt::SubPacket& tsc) {
                      Set(tsc, cfgpkt::Entry::U16(0x30103, r.mc_vcm));
                      Set(tsc, cfgpkt::Entry::U16(0x30104, r.mc_swing));
                      Set(tsc, cfgpkt::Entry::U16(0x40103, r.sc_vcm));
                      Set(tsc, cfgpkt::Entry::U16(0x40104, r.sc_swing));
                  }),
                  0);
        EXPECT_EQ(analog(0x30), r.a30);
        EXPECT_EQ(analog(0x34), r.a34);
        EXPECT_EQ(analog(0x38), r.a38);
        EXPECT_EQ(logged("invalid voltage settings", 3), r.forced);
    }
}

TEST_F(Bringup, FailureTable) {
    struct Row {
        const char* what;
        std::function<void(sim::Zrk21sModel&)> fault;
        Edit edit;
        const char* message;
        const char* result;
    } rows[] = {
        {"oscillator never finishes",
         [](sim::Zrk21sModel& m) { m.set_dco_busy_polls(sim::Zrk21sModel::kForever); }, nullptr,
         "[HAL] : [ZRK21S] DCO NMIN calibration failed!", "Failed to initialize AFE scan! (-1)"},
        {"oscillator limits inverted", [](sim::Zrk21sModel& m) { m.set_dco_limits(30000, 10000); },
         nullptr, "[HAL] : zrk21s_check_dco_calibration: Calibration Failed! Forcing reset!",
         "Failed to initialize AFE scan! (-2)"},
        {"receiver calibration stuck",
         [](sim::Zrk21sModel& m) { m.set_rxcal_busy_polls(sim::Zrk21sModel::kForever); }, nullptr,
         "[HAL] : [ZRK21S] Receiver calibration failed!", "Failed to initialize AFE scan! (-4)"},
        {"no drive lines", nullptr,
         [](cfgpkt::SubPacket& sensor, cfgpkt::SubPacket&) {
             Set(sensor, cfgpkt::Entry::U16(0x10004, 0));
         },
         "Chip config failed", "configure_runtime() failed (-2)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        if (r.fault) r.fault(*model_);
        EXPECT_EQ(Start(r.edit), -1);
        EXPECT_EQ(logged(r.message, 3), 1u);
        EXPECT_EQ(logged(r.result, 3), 1u);
        // Nothing scans after a failed bring-up.
        EXPECT_EQ(reg(0x6016), 0);
        EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kStopped);
    }
}

TEST_F(Bringup, OscillatorMeasurementPollsAndRestoresSync) {
    BringUp();
    struct Row {
        uint32_t busy_polls;
        int result;
        const char* retries;
    } rows[] = {
        {0, 0, "Number of retries attempted(0)"},
        {3, 0, "Number of retries attempted(3)"},
        {sim::Zrk21sModel::kForever, -1, "Number of retries attempted(100)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.busy_polls);
        model_->set_dco_busy_polls(r.busy_polls);
        // Synchronisation words as a semi-in-cell panel leaves them.
        ASSERT_EQ(chip->access.write_word(0x601B, 0x8123), 0);
        ASSERT_EQ(chip->access.write_word(0x601C, 0x8456), 0);
        dak_hook_log_clear();
        uint16_t count = 0;
        EXPECT_EQ(zrk21s_dco_calibration(&count, 0x1FF), r.result);
        EXPECT_EQ(logged(r.retries, 2), 1u);
        if (r.result == 0) {
            EXPECT_EQ(count, kNmax);
            EXPECT_EQ(reg(0x601B), 0x8123);
            EXPECT_EQ(reg(0x601C), 0x8456);
        } else {
            EXPECT_EQ(logged("[HAL] : Calibration Failed!", 2), 1u);
            // Not restored: the soft reset left them cleared.
            EXPECT_EQ(reg(0x601B) & 0x8000, 0);
            EXPECT_EQ(reg(0x601C) & 0x8000, 0);
        }
    }
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
}

// A reset and a new receiver calibration, which leave the analog set-up
// done but the voltage words cleared: the first thing a start then misses.
void RecalibrateWithoutVoltages() {
    ASSERT_EQ(zrk21s_reset_sequence(true), 0);
    const zrk_rxcal_regs rxcal = {.dco = ZRK21S_REG_DCO0,
                                  .afecfg = ZRK21S_REG_AFECFG,
                                  .results = ZRK21S_REG_RXCAL_RESULT,
                                  .sysctl = ZRK21S_REG_SYSCTL,
                                  .bias_analog = ZRK21S_ANA_RXCAL,
                                  .tag = "ZRK21S",
                                  .trace_file = 0};
    ASSERT_EQ(zrk_com_calibrate_receivers(&rxcal), 0);
}

TEST_F(Bringup, ASkippedSetUpStepStopsTheController) {
    BringUp();
    struct Row {
        const char* what;
        std::function<void()> skip;
        const char* refusal;
    } rows[] = {
        {"soft reset since the calibration", [] { ASSERT_EQ(zrk21s_reset_sequence(true), 0); },
         "no receiver calibration since the last reset"},
        {"no SPI control word", [] { ASSERT_EQ(chip->access.write_word(0x6053, 0), 0); },
         "0x6053 not set to 0x2000"},
        {"no drive steps", [] { ASSERT_EQ(chip->access.write_word(0x601A, 0xB000), 0); },
         "no drive steps in 0x601A"},
        {"no sense lines",
         [] {
             uint16_t none[2] = {0x2000, 0};
             ASSERT_EQ(zrk21s_set_sense_channel(none, 2), 0);
         },
         "no sense lines in 0x6024/0x6025"},
        {"no drive lines",
         [] {
             uint16_t none[2] = {0, 0};
             ASSERT_EQ(zrk21s_set_drive_channel(none, 2), 0);
         },
         "no drive lines in 0x6022/0x6023"},
        {"calibration control left set",
         [] { ASSERT_EQ(chip->access.write_analog_word(0x2C, 0x0050), 0); },
         "analog 0x2C not cleared after the receiver calibration"},
        {"system control not finished",
         [] { ASSERT_EQ(chip->access.write_word(0x604A, 0x0607), 0); }, "0x604A not set to 0x0600"},
        {"no voltage words since the reset", RecalibrateWithoutVoltages,
         "voltage words (analog 0x30, 0x34, 0x38) not written"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        BringUp();
        ASSERT_EQ(zrk21s_stop_scan(), 0);
        r.skip();
        const uint32_t before = model_->refusals();
        EXPECT_EQ(zrk21s_start_scan(true), 0);  // the write itself goes through
        EXPECT_EQ(model_->refusals(), before + 1);
        EXPECT_EQ(model_->last_refusal(), r.refusal);
        EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kStopped);
        EXPECT_EQ(model_->step(), 0u);
    }
}

}  // namespace
}  // namespace zrk21s_test
