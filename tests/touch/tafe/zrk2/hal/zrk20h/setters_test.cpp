// ZRK20H operating-point setters, calibration helpers, the Kord parameter
// block, the firmware write and the display-rate handshake, each by what it
// leaves in the simulated controller.
#include <string.h>

#include "zrk20h_fixture.h"

namespace zrk20h_test {
namespace {

// Runs each setter on a controller that is already up, with 16 drive lines and 20 sense lines.
// Many expected values below rest on that panel, such as the 16 background lines, the sense mask
// 0x000F and the rows of 20 words.
class Setters : public Zrk20hTest {
  protected:
    // The base fixture has to be set up first, since BringUp works on the controller it provides.
    void SetUp() override {
        Zrk20hTest::SetUp();
        afecfg::DemoPanel p;
        p.tx_count = 16;
        p.rx_count = 20;
        BringUp(p);
    }
};

// The cycle register takes n * 32 and the step register 0x1F0000 divided by that, rounded down: n
// = 8 gives 256 and 7936, n = 1 gives 32 and 63488, which still fits 16 bits.
TEST_F(Setters, CycleCounts) {
    struct Row {
        int (*set)(u8);
        u8 n;
        uint16_t cycle_reg, step_reg;
        int result;
        uint16_t cycle, step;
    } rows[] = {
        {zrk20h_set_mc_cycle_count, 1, 0x602D, 0x6033, 0, 32, 63488},
        {zrk20h_set_mc_cycle_count, 8, 0x602D, 0x6033, 0, 256, 7936},
        {zrk20h_set_sc_cycle_count, 255, 0x602E, 0x6034, 0, 8160, 0x1F0000 / 8160},
        // No correlation step exists for 0: refused, nothing written.
        {zrk20h_set_mc_cycle_count, 0, 0x602D, 0x6033, -1, 8160, 0x1F0000 / 8160},
        {zrk20h_set_sc_cycle_count, 0, 0x602E, 0x6034, -1, 8160, 0x1F0000 / 8160},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.n);
        if (r.result != 0) {
            // Puts known values in both registers, so that "unchanged" can be checked after a
            // refusal. The access log is cleared only after this, which leaves the setter's own
            // writes as the ones that could show.
            sim().poke(r.cycle_reg, r.cycle);
            sim().poke(r.step_reg, r.step);
        }
        sim().clear_access_log();
        EXPECT_EQ(r.set(r.n), r.result);
        EXPECT_EQ(reg(r.cycle_reg), r.cycle);
        EXPECT_EQ(reg(r.step_reg), r.step);
        if (r.result != 0) {
            EXPECT_TRUE(writes().empty());
        }
    }
}

// The period is 32000 / rate rounded down: 266 for 120, 533 for 60, 355 for 90. A rate without a
// display code, such as 90, still gets its period and a return of 0, but the display falls back to
// code 0 with an error logged. Rate 0 gives period 0, and the last row shows that a valid rate
// works again afterwards.
TEST_F(Setters, ScanRateAndDisplayHandshake) {
    struct Row {
        u16 rate;
        uint16_t period;
        uint16_t code;
        bool invalid;
    } rows[] = {{120, 266, 1, false},
                {60, 533, 0, false},
                {90, 355, 0, true},
                {0, 0, 0, true},
                {120, 266, 1, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rate);
        dak_hook_log_clear();
        EXPECT_EQ(zrk20h_set_frame_rate(r.rate), 0);
        EXPECT_EQ(reg(z::kRegScanPeriod), r.period);
        EXPECT_EQ(reg(z::kRegDdic) & 3, r.code);
        // Bits 0 and 1 hold the requested code; bits 2 and 3 show the one in effect, which the
        // handshake waits for.
        EXPECT_EQ((reg(z::kRegDdic) >> 2) & 3, r.code);
        EXPECT_EQ(logged("[HAL] : invalid report rate! forcing default!", 3), r.invalid ? 1u : 0u);
        EXPECT_EQ(logged(r.code == 1 ? "DDIC: Active 120 Hz" : "DDIC: Active 60 Hz", 2), 1u);
    }
}

// One read comes before the write, then the register is polled until the code shows. A lag of 3
// takes 4 polls, so 5 reads in all. Code 5 is written as 5 & 3 = 1 and never compares equal, so
// polling stops after 10 reads, and the call still returns 0.
TEST_F(Setters, DisplayHandshakeReadsUntilTheCodeIsInEffect) {
    struct Row {
        uint32_t lag;
        uint8_t code;
        size_t reads_after_write;
    } rows[] = {{0, 1, 1}, {3, 1, 4}, {0, 2, 1}, {0, 5, 10}};  // 5 can never show in two bits
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lag * 10 + r.code);
        model_->set_ddic_lag(r.lag);
        sensor_config.info.ddic_trcrq_map[2] = r.code;
        // Without this step a code left by the row before could already be in effect, and the
        // number of polls would prove nothing.
        ASSERT_EQ(zrk20h_set_frame_rate(60), 0);  // back to code 0
        sim().clear_access_log();
        EXPECT_EQ(zrk20h_ddic_report_rate(2), 0);
        EXPECT_EQ(reads_of(z::kRegDdic), 1 + r.reads_after_write);
        EXPECT_EQ(reg(z::kRegDdic) & 3, r.code & 3);
    }
}

// The word packs m in bits 0 to 5, s in bits 6 to 9 and b from bit 10, hence the limits 63, 15 and
// 63. A refused call writes nothing, so its row expects the value of the last accepted one;
// reordering the rows changes the expected values.
TEST_F(Setters, FrameControlLimitsAndPolarity) {
    struct Row {
        u16 m, b, s;
        int result;
        uint16_t value;  // 0x6010 afterwards
    } rows[] = {{63, 0, 15, 0, 63 | (15 << 6)},
                {0, 63, 0, 0, 63 << 10},
                {64, 0, 0, -1, 63 << 10},
                {0, 64, 0, -1, 63 << 10},
                {32, 31, 0, 0, 32 | (31 << 10)},
                {1, 0, 16, -1, 32 | (31 << 10)},
                // Each count fits its field: the fields are checked, not the sum.
                {32, 32, 0, 0, 32 | (32 << 10)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.m * 10000 + r.b * 100 + r.s);
        EXPECT_EQ(zrk20h_write_frame_control(r.m, r.b, r.s), r.result);
        EXPECT_EQ(reg(z::kRegFrameControl), r.value);
    }
    // Every drive line as a background line: 16 in use.
    EXPECT_EQ(zrk20h_setup_polarity(POLARITY_NONE), 0);
    // 16 << 10: with no polarity the count of 16 moves from the m field to the b field.
    EXPECT_EQ(reg(z::kRegFrameControl), 0x4000);
    EXPECT_EQ(zrk20h_setup_polarity(POLARITY_MULTIDRIVE), 0);
    EXPECT_EQ(reg(z::kRegFrameControl), 16 | (1 << 6) | (1 << 10));
}

TEST_F(Setters, TxAndCorrelationPhases) {
    i16 delays[5] = {1, 2, 3, 4, 0x25};
    u16 groups[5] = {1, 2, 3, 4, 5};
    sim().clear_access_log();
    // A count of 3 is turned away before the first write, with 1 as the result and not -1.
    EXPECT_EQ(zrk20h_set_tx_phase(delays, groups, 3), 1);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(zrk20h_set_tx_phase(delays, nullptr, 5), 0);
    EXPECT_EQ(writes(), (std::vector<std::pair<uint16_t, uint16_t>>{{0x602C, 1}}));
    sim().clear_access_log();
    EXPECT_EQ(zrk20h_set_tx_phase(delays, groups, 5), 0);
    // Entry k of both arrays shares a word, one per byte: entry 0 gives 1 in each half of 0x6028,
    // entry 3 gives 4 in each half of 0x602B.
    EXPECT_EQ(reg(0x6028), 1 | (1 << 8));
    EXPECT_EQ(reg(0x602B), 4 | (4 << 8));
    EXPECT_EQ(reg(0x602C), 0x05);
    // Correlation phases keep their low seven bits: 0x81 becomes 0x01 and -1 becomes 0x7F.
    i16 cor[4] = {0x81, 2, 0x7F, -1};
    EXPECT_EQ(zrk20h_set_cor_phase(cor, nullptr, 4), 0);
    EXPECT_EQ(reg(0x602F), 0x01);
    EXPECT_EQ(reg(0x6031), 0x7F);
    EXPECT_EQ(reg(0x6032), 0x7F);
}

// Each receiver has a block of analog words: the mutual gain and offset at its base, the
// self-capacitance pair at base + 1 and the fine DAC at base + 3. Gains rise and offsets fall with
// the index, so a value written to the wrong receiver shows.
TEST_F(Setters, GainsOffsetsAndDacsOnTheReceiverBlocks) {
    u16 gain[32], offset[32];
    for (u16 i = 0; i < 32; ++i) {
        gain[i] = static_cast<u16>(i % 16);
        offset[i] = static_cast<u16>(31 - i);
    }
    ASSERT_EQ(zrk20h_set_mc_gain_offset(gain, offset, 32), 0);
    // B(i) = 0x40 (i / 8) + 4 (i % 8) + 4.
    struct Row {
        unsigned i;
        uint16_t addr;
    } blocks[] = {{0, 0x04}, {7, 0x20}, {8, 0x44}, {17, 0x88}, {31, 0xE3 - 3}};
    for (const Row& b : blocks) {
        SCOPED_TRACE(b.i);
        // The offset fills bits 0 to 4 and the gain starts at bit 5. Receiver 17 has offset 14 and
        // gain 1 at 0x40 * 2 + 4 * 1 + 4 = 0x88.
        EXPECT_EQ(analog(b.addr), ((31 - b.i) & 0x1F) | ((b.i % 16) << 5) | 0x0200);
    }
    ASSERT_EQ(zrk20h_set_sc_gain_offset(gain, offset, 2, 32), 0);
    // Same packing as the mutual word, with the extra argument 2 placed from bit 12.
    EXPECT_EQ(analog(0x88 + 1), 14 | (1 << 5) | 0x0200 | (2 << 12));
    u8 fine[32];
    for (u8 i = 0; i < 32; ++i) fine[i] = i;
    ASSERT_EQ(zrk20h_set_sc_fine_dacs(fine), 0);
    // Only the low four bits of a fine DAC value are kept: 31 becomes 15, stored from bit 8.
    EXPECT_EQ(analog(0xE0 + 3), (31 & 0xF) << 8);
    ASSERT_EQ(zrk20h_set_sc_coarse_dacs(0xFE), 0);
    // The coarse value is cut to three bits: 0xFE & 7 = 6.
    EXPECT_EQ(analog(0x39), 6);
    // All receivers at once.
    ASSERT_EQ(zrk20h_set_mc_gain_offset(gain + 3, offset, 0), 0);
    // A count of 0 takes just the first pair, here gain 3 and offset 31, and writes it through
    // address 0x100. Receiver 24, whose block starts at 0xC4, shows that it arrived.
    EXPECT_EQ(analog(0x100), ZRK20H_LNA(3, 31));
    EXPECT_EQ(analog(0xC4), ZRK20H_LNA(3, 31));
    EXPECT_EQ(zrk20h_set_mc_gain_offset(nullptr, offset, 32), -1);
    EXPECT_EQ(zrk20h_set_sc_gain_offset(gain, nullptr, 0, 32), -1);
    // Gain selection takes the whole register.
    ASSERT_EQ(zrk20h_set_mc_gsel(0xF), 0);
    // Three bits are kept, so 0xF turns into 7.
    EXPECT_EQ(reg(z::kRegSysCtl), 7 << 3);
    ASSERT_EQ(zrk20h_set_sc_gsel(2), 0);
    EXPECT_EQ(reg(0x601E), 2 << 3);
}

TEST_F(Setters, Frequencies) {
    // Limits 10,000 / 30,440: 3200 kHz gives N = 10480 * 512 / 20440 = 262.
    ASSERT_EQ(zrk20h_set_sc_frequency(3200), 0);
    // N sits from bit 3 and the range from bit 12, with M, here 0, in the lowest bits. The mutual
    // registers below carry the same N without the range.
    EXPECT_EQ(reg(0x601C), (262 << 3) | (3 << 12) | 0);
    ASSERT_EQ(zrk20h_set_mc_frequency(3200, 0), 0);
    EXPECT_EQ(reg(z::kRegMutDco), 262 << 3);
    EXPECT_EQ(reg(0x601B), 262 << 3);
    EXPECT_EQ(pAfeCtx->burst_freq, 3200);
    sim().clear_access_log();
    // 4000 kHz is the highest frequency accepted. One more must leave the registers and both
    // records of the current frequency at 3200.
    EXPECT_EQ(zrk20h_set_mc_frequency(4001, 0), -1);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(Curr_ScanFreq, 3200);
    EXPECT_EQ(pAfeCtx->burst_freq, 3200);
    EXPECT_EQ(logged("[HAL] : [ZK20H] Invalid frequency 4001", 3), 1u);
}

TEST_F(Setters, OptimalCycleCount) {
    tsc_config.mc.cdc = 10;
    // Has to come before the cycle calculation, which depends on the scan frequency in force.
    ASSERT_EQ(zrk20h_set_mc_frequency(2000, 0), 0);
    // 100 us with 20 sense lines at 2000 kHz and cdc 10: cycle 14.
    EXPECT_EQ(zrk20h_set_mc_optimal_cycle(100), 0);
    // The chosen count goes out in the same unit as in the cycle setter, 32 per cycle, so 14 is
    // written as 448.
    EXPECT_EQ(reg(0x602D), 14 * 32);
    EXPECT_EQ(logged("[HAL] : Select optimal cycle count: 14, TSHD time:100", 2), 1u);
    // Too short for the sense lines, or for one cycle: nothing written.
    sim().clear_access_log();
    EXPECT_EQ(zrk20h_set_mc_optimal_cycle(10), -1);
    EXPECT_EQ(zrk20h_set_mc_optimal_cycle(25), -1);
    EXPECT_TRUE(writes().empty());
}

TEST_F(Setters, WholeOperatingPointAndNoiseSense) {
    sim().clear_access_log();
    EXPECT_EQ(zrk20h_configure_op_mode(nullptr, true), -1);
    EXPECT_TRUE(writes().empty());

    // Operating point 2 of the demo: 1700 kHz -> range 1, M 1, f 3400.
    ASSERT_EQ(zrk20h_configure_op_mode(&tsc_config.op_modes[2], true), 0);
    // N is worked out for the doubled frequency: 3400 * 2048 / 320 = 21760. With the limits 10,000
    // / 30,440 that gives 11760 * 512 / 20440 = 294.
    const uint16_t n = static_cast<uint16_t>((3400 * 2048 / 320 - kNmin) * 512 / (kNmax - kNmin));
    EXPECT_EQ(reg(0x601A), (n << 3) | 1);
    EXPECT_EQ(Curr_ScanFreq, 1700);
    EXPECT_EQ(reg(z::kRegFrameControl), 16 | (1 << 6) | (1 << 10));
    EXPECT_EQ(reg(z::kRegYcfg0), 0xFFFF);
    EXPECT_EQ(reg(z::kRegYcfg1), 0x000F);
    EXPECT_EQ(reg(z::kRegDdic) & 0x0700, 0x0300);
    EXPECT_EQ(reg(z::kRegScanPeriod), 266);
    EXPECT_EQ(pAfeCtx->irq_param.data.buffer_size, (16 + 1 + 1) * 20);  // mutual, self, background
    // Self-capacitance part: set-up, cycles 16, gain selection 2, LNAs and DACs.
    EXPECT_EQ(reg(0x6027), 16 | (1 << 10));
    EXPECT_EQ(reg(0x602E), 512);
    EXPECT_EQ(reg(0x601E), 2 << 3);
    EXPECT_EQ(analog(0x04 + 1), ZRK20H_LNA(8, 16) | (1 << 12));
    EXPECT_EQ(analog(0x39) & 7, 3);
    EXPECT_EQ(analog(0x04 + 3), 8 << 8);
    // Mutual offset waveform: the square wave at amplitude 128 for both DACs
    // (0xA0 high half, 0x60 low half), DAC 2 shifted by its phase of 8 words.
    EXPECT_EQ(reg(0x2000), 0x60A0);
    EXPECT_EQ(reg(0x2000 + 8), 0xA0A0);
    EXPECT_EQ(reg(0x2000 + 16), 0xA060);
    EXPECT_EQ(reg(0x2000 + 24), 0x6060);

    ASSERT_EQ(zrk20h_configure_noise_sense_mode(false), 0);
    // Noise sensing runs without drive: the 16 lines count as background lines, and both offset
    // waveforms are cleared down to the last word checked.
    EXPECT_EQ(reg(z::kRegFrameControl), 16 << 10);
    EXPECT_EQ(reg(0x2000), 0);
    EXPECT_EQ(reg(0x2040 + 31), 0);
    ASSERT_EQ(zrk20h_start_scan(true), 0);
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanSingleShot);
    EXPECT_EQ(model_->mode(), sim::Zrk20hScanModel::Mode::kSingleShot);
}

// The member pointer ties each state to the field of the context that should hold it, so the
// setter and the getter are checked against the stored value and not just against each other.
TEST_F(Setters, ChipStateRecord) {
    struct Row {
        zrk20x_chip_states state;
        u16 sAfeContext::*field;
    } rows[] = {{ZRK20X_IDLE, &sAfeContext::Kord_idle},
                {ZRK20X_TTW, &sAfeContext::Kord_TTW},
                {ZRK20X_MCU, &sAfeContext::Kord_state}};
    for (const Row& r : rows) {
        zrk20h_update_chip_state(r.state, 7);
        EXPECT_EQ(pAfeCtx->*r.field, 7);
        EXPECT_EQ(zrk20h_get_chip_state(r.state), 7);
        zrk20h_update_chip_state(r.state, 0);
    }
    // The active state is not recorded: the 5 is dropped, and the getter answers 0.
    zrk20h_update_chip_state(ZRK20X_ACTIVE, 5);
    EXPECT_EQ(pAfeCtx->Kord_active, 0);
    EXPECT_EQ(zrk20h_get_chip_state(ZRK20X_ACTIVE), 0);
    EXPECT_EQ(zrk20h_get_self_cap_scan_mode(), E_SELF_CAP_1D_COL_NODRIVE);
}

// Starts from the plain fixture, with no bring-up. Each test prepares what it needs itself, be it
// the oscillator limits, the chip pointer or a full start.
class Calibration : public Zrk20hTest {};

// The frequency is doubled M times, turned into a count of f * 2048 / 320 and scaled between the
// two limits to 512 steps. For 600 kHz, M = 2 gives 2400 and a count of 15360, so N = 5360 * 512 /
// 20000 = 137. Results above the divider stop at 511, as in the last row.
TEST_F(Calibration, FrequencyFactors) {
    struct Row {
        u16 nmin, nmax, freq;
        int result;
        u16 range, ndiv, mdiv;
    } rows[] = {
        {10000, 30000, 3200, 0, 3, 268, 0},
        {10000, 30000, 600, 0, 0, 137, 2},
        {10000, 30000, 125, 0, 0, 71, 4},
        {10000, 30000, 4000, 0, 3, 399, 0},
        {10000, 30000, 4001, -1, 9, 9, 9},
        {10000, 30000, 124, -1, 9, 9, 9},
        {0, 30000, 3200, -1, 9, 9, 9},
        {20000, 20000, 3200, -1, 9, 9, 9},
        // A count below the lower limit takes the bottom of the divider, not a wrapped value.
        {30000, 40000, 3200, 0, 3, 0, 0},
        {1000, 2000, 3200, 0, 3, 511, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.freq);
        dco = {r.nmin, r.nmax};
        // 9 is a marker: the refused rows expect it back, which shows that a failure leaves the
        // outputs untouched.
        u16 range = 9, ndiv = 9, mdiv = 9;
        EXPECT_EQ(zrk20h_get_freq_factors(r.freq, &range, &ndiv, &mdiv), r.result);
        EXPECT_EQ(range, r.range);
        EXPECT_EQ(ndiv, r.ndiv);
        EXPECT_EQ(mdiv, r.mdiv);
    }
    dco = {10000, 30000};
    EXPECT_EQ(zrk20h_get_freq_factors(3200, nullptr, nullptr, nullptr), 0);
}

TEST_F(Calibration, OffsetWaveformImage) {
    u16 wave[32];
    for (u16& w : wave) w = 0xFFFF;
    ASSERT_EQ(zrk20h_init_off_wav_mem(wave, 0, 256, 0, 256), 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<u16>(OFFSET_RAM[i]), 0xFFFF) << i;
    ASSERT_EQ(zrk20h_init_off_wav_mem(wave, 0, 128, 0, 256), 0);
    // Amplitude scales the distance from the middle value 0x80: (0xFF - 0x80) * 128 / 256 = 63,
    // and 0x80 + 63 = 0xBF.
    EXPECT_EQ(static_cast<u16>(OFFSET_RAM[5]) & 0xFF, 0xBF);

    // Phases: -32 and 32 both start at word 0; a marker sample shows where.
    for (u16& w : wave) w = 0x8080;
    wave[0] = 0xFFFF;
    struct Row {
        i16 phase;
        int word;
    } phases[] = {{0, 0}, {-32, 0}, {32, 0}, {5, 5}, {-1, 31}};
    for (const Row& p : phases) {
        SCOPED_TRACE(p.phase);
        // Both DACs get the same phase, so the marker lands in both bytes of one word. The phase
        // wraps around the 32 words, which puts -1 at word 31.
        ASSERT_EQ(zrk20h_init_off_wav_mem(wave, p.phase, 256, p.phase, 256), 0);
        EXPECT_EQ(static_cast<u16>(OFFSET_RAM[p.word]), 0xFFFF);
    }
    // A value that the waveform would not produce here, so the check below proves that a refused
    // phase leaves the image alone. The two results, -1 and -2, tell which DAC was at fault.
    OFFSET_RAM[0] = 0x1234;
    EXPECT_EQ(zrk20h_init_off_wav_mem(wave, 33, 256, 0, 256), -1);
    EXPECT_EQ(zrk20h_init_off_wav_mem(wave, 0, 256, -33, 256), -2);
    EXPECT_EQ(OFFSET_RAM[0], 0x1234);
    EXPECT_EQ(logged("[HAL] : Offset DAC1 phase out of range, phase of 33", 3), 1u);
    EXPECT_EQ(logged("[HAL] : Offset DAC2 phase out of range, phase of -33", 3), 1u);

    // A DAC 1 value outside its byte stays out of the DAC 2 sample.
    for (u16& w : wave) w = 0x0000;
    // DAC 1 comes to 0x80 + (0 - 0x80) * -256 / 256 = 0x100, one past a byte. Cut to 0x00, it does
    // not carry into DAC 2, which stays at 0x80 with amplitude 0.
    ASSERT_EQ(zrk20h_init_off_wav_mem(wave, 0, -256, 0, 0), 0);
    EXPECT_EQ(static_cast<u16>(OFFSET_RAM[3]), 0x8000);
}

TEST_F(Calibration, OscillatorMeasurement) {
    model_->set_dco_curve(0x0123, 0);
    model_->set_dco_busy_polls(0);
    Configure();
    Open();
    // No start runs here, so the test selects the chip by hand and clears the pointer at the end
    // to keep it from the next test.
    chip = &zrk20h;
    // Gives the display register a recognisable content, because the measurement uses this
    // register and has to put the word back.
    ASSERT_EQ(chip_write_word(0x6012, 0x0101), 0);
    u16 out = 0;
    dak_hook_log_clear();
    ASSERT_EQ(zrk20h_dco_calibration(&out, 0x1FF), 0);
    EXPECT_EQ(out, 0x0246);
    // The divider argument is placed from bit 3: 0x1FF << 3 = 0x0FF8.
    EXPECT_EQ(reg(z::kRegMutDco), 0x0FF8);
    EXPECT_EQ(reg(z::kRegDdic) & 0x0FF3, 0x0101);  // the saved display word is back
    EXPECT_EQ(logged("[HAL] : Number of retries attempted(0)", 2), 1u);

    model_->set_dco_busy_polls(sim::Zrk20hModel::kForever);
    sim().clear_access_log();
    dak_hook_log_clear();
    EXPECT_EQ(zrk20h_dco_calibration(&out, 0), -1);
    // With an oscillator that stays busy, the wait ends after 100 reads and the call fails instead
    // of hanging.
    EXPECT_EQ(reads_of(z::kRegSysCtl), 100u);
    EXPECT_EQ(logged("[HAL] : Number of retries attempted(100)", 2), 1u);
    EXPECT_EQ(logged("[HAL] : Calibration Failed!", 2), 1u);
    EXPECT_EQ(reg(z::kRegDdic), 0);
    chip = nullptr;
}

TEST_F(Calibration, KordParameterBlock) {
    Configure({}, [](cfgpkt::SubPacket& s, cfgpkt::SubPacket&) {
        Set(s, cfgpkt::Entry::U16(0x50000, 1));
        Set(s, cfgpkt::Entry::Bool(0x50001, 1));
        Set(s, U8Array(0x50004, {14, 0xFF, 0xFF, 0xFF}));
    });
    Open();
    ASSERT_EQ(zrk_init(), 0);
    // Settings beyond what the tables take, for the mode word.
    sensor_config.button.dedicated_rx = 0;
    sensor_config.button.dedicated_tx = 1;
    sensor_config.button.tx_count_of_data = 2;
    // Drops the accesses of the start, so that the list below holds this one call.
    sim().clear_access_log();
    ASSERT_EQ(zrk20h_ConfigParamsToKord(), 0);
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {0x6039, ZRK20H_KORD_RAM_ACCESS_PARAM},
        {0x0A00, ZRK20H_KORD_PARAM_START_MARKER},
        {0x0A03, 24},
        {0x0A04, 15},
        {0x0A05, 0x7FFF},
        {0x0A06, 0},
        {0x0B71, 1},
        {0x0B72, 0x0015},
        {0x0B6F, 0x3FFF},
        {0x0B70, 0},
        {0x0B73, 0x4000},
        {0x0B74, 0},
        {0x0B75, 0},
        {0x0B76, 0},
        {0x0B7D, tsc_config.scan.selfcp_rx_idle_scan_pulses},
        {0x0B7E, tsc_config.scan.mutcp_idle_scan_pulses},
        {0x0BFF, ZRK20H_KORD_PARAM_END_MARKER},
        {0x0A01, ZRK_KORD_MAILBOX_INIT_MARKER},
        {0x6039, 0},
    };
    EXPECT_EQ(writes(), expected);
}

TEST_F(Calibration, FirmwareWrite) {
    BringUp();
    std::vector<u16> image(8192);
    // Different words at different positions make a misplaced chunk visible.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u16>(i * 3);
    ASSERT_EQ(zrk20h_load_firmware(image.data(), 8192), 0);
    // The last word of the image doubles as the firmware version.
    EXPECT_EQ(zrk20h.hal_info.fw_version, image[8191]);
    for (unsigned k = 0; k < 8; ++k) {
        // The image goes out as 8 chunks of 1024 words; checking the first and last word of each
        // covers the seams between them.
        EXPECT_EQ(reg(static_cast<uint16_t>(0x3000 + 0x400 * k)), image[1024 * k]) << k;
        EXPECT_EQ(reg(static_cast<uint16_t>(0x3000 + 0x400 * k + 1023)), image[1024 * k + 1023])
            << k;
    }
    // A short image is refused whole.
    sim().clear_access_log();
    EXPECT_EQ(zrk20h_load_firmware(image.data(), 100), 1);
    EXPECT_EQ(zrk20h_load_firmware(nullptr, 8192), 1);
    EXPECT_TRUE(writes().empty());
}

TEST_F(Calibration, FirmwareWriteStopsAtTheFirstFailedChunk) {
    BringUp();
    // The transfer after the first chunk's last word fails: the second chunk.
    Replace(std::make_shared<FailAfterWrite>(0x3000 + 1023));
    std::vector<u16> image(8192, 0x5A5A);
    image[8191] = 0x0107;
    dak_hook_log_clear();
    EXPECT_EQ(zrk20h_load_firmware(image.data(), 8192), 1);
    // The version is taken from the image even though the load fails.
    EXPECT_EQ(zrk20h.hal_info.fw_version, 0x0107);
    EXPECT_EQ(logged("failed to add message", 3), 1u);
    EXPECT_EQ(reg(0x3000), 0x5A5A);
    // The second chunk did not arrive and the third was not attempted, while the first stays
    // written.
    EXPECT_EQ(reg(0x3400), 0);
    EXPECT_EQ(reg(0x3800), 0);
}

}  // namespace
}  // namespace zrk20h_test
