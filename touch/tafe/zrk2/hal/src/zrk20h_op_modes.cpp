// ZRK20H: operating points (mutual and self-capacitance) and the single
// parameter setters of the op_pt group, the noise-sense mode and the optimal
// cycle count.
#include "common/touch_log.h"
#include "hal/zrk20h.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"

namespace {

// Loops run over this many receivers, and the gain, offset and fine-DAC setters read up to this
// many entries, so per-receiver tables must hold 32 values.
constexpr unsigned kRx = 32;
// The smallest divisor write_cycle can use is 32 (a count of 1), which gives 0xF800. The quotient
// therefore fits the 16-bit step register for every count it accepts.
constexpr uint32_t kCorStepNumerator = 0x1F0000;
constexpr u16 kDdicOpMode = 0xF840;

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}

// Cycle count register and its correlation step; a count of 0 has no step.
int write_cycle(u16 cycle_reg, u16 step_reg, u8 n) {
    // The count is a divisor further down, so zero is refused before either register changes and
    // the old pair stays consistent.
    if (n == 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [ZRK20X] invalid cycle count 0");
        return -1;
    }
    // The register holds the count times 32, and the step falls as the count rises. For n = 16, c
    // is 512 and the step is 0x1F0000 / 512 = 3968. The largest n, 255, gives c = 8160 and a step
    // of 248.
    const uint32_t c = uint32_t{n} * 32u;
    int r = write(cycle_reg, static_cast<u16>(c));
    r |= write(step_reg, static_cast<u16>(kCorStepNumerator / c));
    return r;
}

// Builds one offset-waveform block pair from a template and writes it.
int write_offset_waveform(const u16* wave, const i16* phases, const i16* amplitudes, u16 addr1,
                          u16 addr2) {
    // Both blocks are sent from the one OFFSET_RAM buffer, so the first must be on its way to
    // addr1 before the second build call. Entries 0 and 1 of the phase and amplitude tables make
    // the first block, entries 2 and 3 the second, so both tables need four entries.
    int r = zrk20h_init_off_wav_mem(wave, phases[0], amplitudes[0], phases[1], amplitudes[1]);
    if (r == 0) r |= chip->access.chip.write(addr1, reinterpret_cast<u16*>(OFFSET_RAM), 32);
    // The second block has its own result, so a failed first build or write does not stop it. Each
    // block is sent only if its build succeeded, and the two results are merged at the end.
    int r2 = zrk20h_init_off_wav_mem(wave, phases[2], amplitudes[2], phases[3], amplitudes[3]);
    if (r2 == 0) r2 |= chip->access.chip.write(addr2, reinterpret_cast<u16*>(OFFSET_RAM), 32);
    return r | r2;
}

// Goes through the op_pt table rather than calling the setters of this file directly. Errors are
// collected with |= and no step is skipped because an earlier one failed, so a nonzero result can
// leave the chip partly reprogrammed.
int configure_mutual(tsc_op_mode_s* op, bool mode_change) {
    auto& o = chip->op_pt;
    int r = o.set_mc_frequency(op->mc.frequency, 0);
    r |= o.set_mc_cycle(static_cast<u8>(op->mc.cycle & 0xFF));
    r |= o.set_mc_gain_selection(op->mc.gsel);
    r |= o.set_mc_gain_offset(op->mc.gain, op->mc.offset, kRx);
    r |= o.set_mc_drive_phase(op->mc.tx_phase_delays, sensor_config.op_mode.mc.tx_group_size, 5);
    r |= o.set_mc_correlation_phase(op->mc.cor_phase_delays, op->mc.cor_phase_b_delays, 4);
    r |= o.set_mc_offset_waveform(op->mc.offset_phase_delays, op->mc.offset_amplitude, 4,
                                  op->mc.offset_split_phase_delay);
    // The sense channel selection and the frame size known to the interrupt code are renewed only
    // on a mode change. A null table makes zrk20h_set_sense_channel use the default YCFG words.
    if (mode_change) {
        r |= o.set_sense_channel(nullptr, 0);
        r |= zrk_set_irq_param(RAW_DATA_BUFFER_SIZE, chip->config.inuserawframe.frame_data);
    }
    r |= zrk20h_write_frame_control(chip->config.inusecfg.tx_count, sensor_config.info.bscan_pulses,
                                    sensor_config.info.selfcap_rx_pulses);
    r |= write(ZRK20H_REG_DDIC, kDdicOpMode);
    // The second DDIC write is built from what the chip reads back, clearing bit 10 and setting
    // bits 8 and 9; an unchanged 0xF840 would become 0xFB40. It is skipped when the read fails,
    // because ddic would still be 0 and the write would wipe the other bits.
    u16 ddic = 0;
    const int rd = chip->access.chip.read(ZRK20H_REG_DDIC, &ddic, 1);
    r |= rd;
    if (rd == 0) r |= write(ZRK20H_REG_DDIC, static_cast<u16>((ddic & ~0x0400u) | 0x0300u));
    r |= o.set_scan_rate(chip->scan.active_scan_rate);
    // The target mode is recorded even when a step above failed, so it does not prove that the
    // chip was configured.
    target_scan_mode = ZRK20X_MUTUAL_FREE_RUN;
    if (r != 0)
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [ZRK20X] failed to configure mutual operating mode");
    return r;
}

// Programs the self-capacitance half straight through the register helpers, collecting errors
// without stopping. The setup word holds the cdc value in bits 0 to 9 and the LNA clock choice in
// bits 10 and 11: cdc 100 with choice 2 gives 0x0864.
int configure_selfcap(tsc_op_mode_s* op) {
    const tsc_sc_electrode_s& rx = op->sc.rx;
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : zk20h_selfcap_init New Param <LNA = %x, FB_RES = %x>",
              static_cast<unsigned>(rx.lna_clk_sel), static_cast<unsigned>(rx.fb_res_cfg));
    int r = write(ZRK20H_REG_SC_SETUP,
                  static_cast<u16>((tsc_config.sc.cdc & 0x3FF) | ((rx.lna_clk_sel & 3u) << 10)));
    r |= zrk20h_set_sc_frequency(op->sc.frequency);
    r |= write_cycle(ZRK20H_REG_SC_CYCLE, ZRK20H_REG_SC_COR_STEP,
                     static_cast<u8>(op->sc.cycle & 0xFF));
    r |= write(ZRK20H_REG_SC_OFFSET_CTL, static_cast<u16>((op->sc.gsel & 7u) << 3));
    r |= write_offset_waveform(Config_Z20H_Self_RAMOW, rx.offset_phase_delays, rx.offset_amplitude,
                               ZRK20H_MEM_SC_OFFSET_WAVE1, ZRK20H_MEM_SC_OFFSET_WAVE2);
    // Each receiver has its own group of analog registers. Offset 1 takes gain and offset with the
    // feedback resistor choice in bits 12 and 13, and offset 3 takes the fine DAC in bits 8 to 11.
    // The coarse DAC is a single register for all receivers.
    for (unsigned i = 0; i < kRx; ++i)
        r |= chip->access.write_analog_word(
            static_cast<u16>(ZRK20H_ANA_RX(i) + 1),
            static_cast<u16>(ZRK20H_LNA(rx.gain[i], rx.offset[i]) | ((rx.fb_res_cfg & 3u) << 12)));
    r |= chip->access.write_analog_word(ZRK20H_ANA_SC_COARSE, static_cast<u16>(rx.coarse & 7u));
    for (unsigned i = 0; i < kRx; ++i)
        r |= chip->access.write_analog_word(static_cast<u16>(ZRK20H_ANA_RX(i) + 3),
                                            static_cast<u16>((rx.fine[i] & 0xFu) << 8));
    return r;
}

}  // namespace

extern "C" {

// Packs the three counts into one word: m in bits 0 to 5, s in bits 6 to 9 and b in bits 10 to 15.
// With m = 15, s = 3 and b = 2 the word is 0x000F | 0x00C0 | 0x0800 = 0x08CF. An oversized count
// is refused and the register keeps its old value.
int zrk20h_write_frame_control(u16 m, u16 b, u16 s) {
    const u16 m8 = m & 0xFF;
    const u16 b8 = b & 0xFF;
    // The masked copies alone would let 256 pass as 0, which is why the test also looks at the
    // full arguments. The OR of m8 and b8 exceeds 63 exactly when one of them does.
    const u16 s8 = s & 0xFF;
    // Every count must fit its field whole; wider values would wrap.
    if ((m8 | b8) > 63 || s8 > 15 || m > 0xFF || b > 0xFF || s > 0xFF) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : invalid scan mode!");
        return -1;
    }
    return write(ZRK20H_REG_FRAME_CONTROL,
                 static_cast<u16>((m8 & 0x3F) | ((s8 & 0xF) << 6) | (b8 << 10)));
}

int zrk20h_configure_op_mode(tsc_op_mode_s* op, bool mode_change) {
    if (op == nullptr) return -1;
    // The bitwise OR does not short-circuit, so both halves run even if one fails. C++ leaves the
    // order of the two calls open, so neither half may rely on the other having run first.
    return configure_mutual(op, mode_change) | configure_selfcap(op);
}

int zrk20h_set_mc_frequency(u16 freq, u16) {
    // If no divider factors are found, the negative result is returned before anything is written
    // or recorded. Otherwise ndiv goes to bits 3 to 11 and mdiv to bits 0 to 2, so ndiv 100 with
    // mdiv 2 gives 0x0322, and the same word fills three consecutive registers.
    u16 ndiv = 0;
    u16 mdiv = 0;
    const int f = zrk20h_get_freq_factors(freq, nullptr, &ndiv, &mdiv);
    if (f < 0) return f;
    const u16 w = static_cast<u16>(((ndiv & 0x1FFu) << 3) | (mdiv & 7u));
    u16 words[3] = {w, w, w};
    const int r = chip->access.chip.write(ZRK20H_REG_MC_DCO, words, 3);
    // Recorded whatever the write returned. zrk20h_set_mc_optimal_cycle computes with this value,
    // so the frequency has to be set before a cycle count is derived from it.
    Curr_ScanFreq = freq;
    if (pAfeCtx != nullptr) pAfeCtx->burst_freq = freq;
    return r;
}

// Differs from the mutual setter in that the range goes into bits 12 and 13, one register is
// written, and Curr_ScanFreq is left alone because it follows the mutual frequency.
int zrk20h_set_sc_frequency(u16 freq) {
    u16 range = 0;
    u16 ndiv = 0;
    u16 mdiv = 0;
    const int f = zrk20h_get_freq_factors(freq, &range, &ndiv, &mdiv);
    if (f < 0) return f;
    return write(ZRK20H_REG_SC_DCO,
                 static_cast<u16>(((static_cast<unsigned>(ndiv) << 3) & 0x0FF8u) |
                                  ((range & 3u) << 12) | (mdiv & 7u)));
}

int zrk20h_set_mc_cycle_count(u8 n) {
    return write_cycle(ZRK20H_REG_MC_CYCLE, ZRK20H_REG_MC_COR_STEP, n);
}

int zrk20h_set_sc_cycle_count(u8 n) {
    return write_cycle(ZRK20H_REG_SC_CYCLE, ZRK20H_REG_SC_COR_STEP, n);
}

int zrk20h_set_mc_gain_offset(u16* gain, u16* offset, size_t words) {
    if (gain == nullptr || offset == nullptr) return -1;
    // A count of 0 means broadcast: the first gain and offset pair goes to all receivers through
    // one register. Other counts write one pair per receiver, capped at 32.
    if (words == 0)
        return chip->access.write_analog_word(ZRK20H_ANA_ALL_RX, ZRK20H_LNA(gain[0], offset[0]));
    if (words > kRx) words = kRx;
    int r = 0;
    for (size_t i = 0; i < words; ++i)
        r |= chip->access.write_analog_word(ZRK20H_ANA_RX(static_cast<unsigned>(i)),
                                            ZRK20H_LNA(gain[i], offset[i]));
    return r;
}

int zrk20h_set_sc_gain_offset(u16* gain, u16* offset, u8 cntrl, int channels) {
    if (gain == nullptr || offset == nullptr) return -1;
    // Here a count of 0 writes nothing and succeeds, unlike the mutual setter, where 0 means
    // broadcast.
    if (channels <= 0) return 0;
    if (channels > static_cast<int>(kRx)) channels = kRx;
    int r = 0;
    for (int i = 0; i < channels; ++i)
        r |= chip->access.write_analog_word(
            static_cast<u16>(ZRK20H_ANA_RX(static_cast<unsigned>(i)) + 1),
            static_cast<u16>(ZRK20H_LNA(gain[i], offset[i]) | ((cntrl & 3u) << 12)));
    return r;
}

int zrk20h_set_mc_gsel(u16 g) {
    return write(ZRK20H_REG_AFECFG, static_cast<u16>((g & 7u) << 3));
}

int zrk20h_set_sc_gsel(u16 g) {
    return write(ZRK20H_REG_SC_OFFSET_CTL, static_cast<u16>((g & 7u) << 3));
}

// Without group sizes only the first delay is written, to the separate fifth phase register. With
// them exactly 4 or 5 words are accepted; another count returns 1, a positive error, so callers
// must test for nonzero rather than negative.
int zrk20h_set_tx_phase(i16* delays, u16* group_sizes, size_t words) {
    if (delays == nullptr) return -1;
    if (group_sizes == nullptr)
        return write(ZRK20H_REG_TX_PHASE5, static_cast<u16>(delays[0] & 0x1F));
    if (words != 4 && words != 5) return 1;
    u16 w[5];
    // The delay is cut to 5 bits in two's complement and the group size goes to bits 8 to 10. A
    // delay of -1 with group size 3 becomes 0x031F.
    for (unsigned k = 0; k < 4; ++k)
        w[k] = static_cast<u16>((delays[k] & 0x1F) | ((group_sizes[k] & 7u) << 8));
    w[4] = static_cast<u16>(words == 5 ? delays[4] & 0x1F : 0);
    if (words == 5 && group_sizes[4] != 0) (void)write(ZRK20H_REG_TX_PHASE5, w[4]);
    return chip->access.chip.write(ZRK20H_REG_TX_PHASE, w, static_cast<u16>(words));
}

// Delays are cut to 7 bits, so -1 is stored as 0x7F. A null table or a count of 0 succeeds without
// touching the chip, and the second table is ignored.
int zrk20h_set_cor_phase(i16* delays, i16*, size_t words) {
    if (delays == nullptr || words == 0) return 0;
    if (words > 4) words = 4;
    u16 w[4];
    for (size_t i = 0; i < words; ++i) w[i] = static_cast<u16>(delays[i] & 0x7F);
    return chip->access.chip.write(ZRK20H_REG_COR_PHASE, w, static_cast<u16>(words));
}

// The length argument is ignored: four phases and four amplitudes are read in every case. A null
// table leaves the present waveform in place and counts as success.
int zrk20h_set_mc_offset_waveform(i16* phases, i16* amplitudes, size_t, i16) {
    if (phases == nullptr || amplitudes == nullptr) return 0;
    const int r = write_offset_waveform(Config_Square_RAMOW, phases, amplitudes,
                                        ZRK20H_MEM_MC_OFFSET_WAVE1, ZRK20H_MEM_MC_OFFSET_WAVE2);
    if (r != 0) TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : Failed to set offset waveform");
    return r;
}

int zrk20h_set_sc_offset_waveform(i16* phases, i16* amplitudes) {
    if (phases == nullptr || amplitudes == nullptr) return 0;
    const int r = write_offset_waveform(Config_Z20H_Self_RAMOW, phases, amplitudes,
                                        ZRK20H_MEM_SC_OFFSET_WAVE1, ZRK20H_MEM_SC_OFFSET_WAVE2);
    if (r != 0) TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : Failed to set SelfCap offset waveform");
    return r;
}

int zrk20h_set_sc_coarse_dacs(u8 c) {
    return chip->access.write_analog_word(ZRK20H_ANA_SC_COARSE, c & 7u);
}

int zrk20h_set_sc_fine_dacs(u8* fine) {
    if (fine == nullptr) return -1;
    int r = 0;
    for (unsigned i = 0; i < kRx; ++i)
        r |= chip->access.write_analog_word(static_cast<u16>(ZRK20H_ANA_RX(i) + 3),
                                            static_cast<u16>((fine[i] & 0xFu) << 8));
    return r;
}

int zrk20h_setup_polarity(polarity_ram_mode mode) {
    const u16 t = chip->config.inusecfg.tx_count;
    switch (mode) {
        case POLARITY_MULTIDRIVE:
        case POLARITY_SINGLEDRIVE:
        case POLARITY_DRIVETEST:
            return zrk20h_write_frame_control(t, sensor_config.info.bscan_pulses,
                                              sensor_config.info.selfcap_rx_pulses);
        // With no polarity pattern the transmit count moves to the background field, and the
        // mutual and self-capacitance counts become 0.
        case POLARITY_NONE:
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s: Set to all background scan ",
                      "zrk20h_setup_polarity");
            return zrk20h_write_frame_control(0, t, 0);
        default:
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s: Invalid polarity mode %u selected", __func__,
                      static_cast<unsigned>(mode));
            return 0;
    }
}

// Reports success without doing anything, so callers that merge results with |= are not failed by
// it.
int zrk20h_set_split_scan_stub(bool, u8) {
    return 0;
}

int zrk20h_set_drive_channel_stub(u16*, size_t) {
    return 0;
}

int zrk20h_set_sense_channel(u16* ycfg, size_t words) {
    // The null test comes before the zero-length test, so a call with null and 0 still writes both
    // default words.
    if (ycfg == nullptr) {
        ycfg = YCFG;
        words = 2;
    }
    if (words == 0) return 0;
    if (words > 2) words = 2;
    return chip->access.chip.write(ZRK20H_REG_YCFG, ycfg, static_cast<u16>(words));
}

int zrk20h_set_frame_rate(u16 rate) {
    int r;
    if (rate == 60) {
        r = zrk20h_ddic_report_rate(0);
    } else if (rate == 120) {
        r = zrk20h_ddic_report_rate(1);
    } else {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : invalid report rate! forcing default!");
        r = zrk20h_ddic_report_rate(0);
    }
    // The period is 32000 divided by the rate, rounded down: 533 for 60 and 266 for 120. It
    // follows the requested rate even where the DDIC selection fell back to 0, so 90 gives 355. A
    // rate of 0 writes 0 instead of dividing by it.
    r |= write(ZRK20H_REG_SCAN_PERIOD, static_cast<u16>(rate == 0 ? 0 : 32000u / rate));
    return r;
}

int zrk20h_set_bscan_list_stub(size_t, zrk_param_bscan*) {
    return 0;
}

// Listens without drive patterns: all transmit slots become background scans, single-shot mode is
// chosen and both mutual offset waveforms are zeroed. The waveforms must be rebuilt, as
// configure_mutual does, before normal mutual scanning.
int zrk20h_configure_noise_sense_mode(bool) {
    int r = zrk_set_irq_param(RAW_DATA_BUFFER_SIZE, chip->config.inuserawframe.frame_data);
    r |= zrk20h_write_frame_control(0, chip->config.inusecfg.tx_count, 0);
    r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_SINGLE_SHOT, false);
    u16 zeros[32] = {};
    r |= chip->access.chip.write(ZRK20H_MEM_MC_OFFSET_WAVE1, zeros, 32);
    r |= chip->access.chip.write(ZRK20H_MEM_MC_OFFSET_WAVE2, zeros, 32);
    if (r != 0) TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [ZRK20X] failed to configure noise sensing mode");
    return r;
}

int zrk20h_set_mc_optimal_cycle(u16 time_us) {
    const uint64_t total_ns = uint64_t{time_us} * 1000u;
    const uint64_t rx_ns = uint64_t{sensor_config.info.rx_count} * 1200u;
    // Too short for the sense lines' settling: no cycle count fits.
    if (total_ns <= rx_ns) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : Select optimal cycle count: %d, TSHD time:%d", 0,
                  static_cast<int>(time_us));
        return -1;
    }
    const uint64_t ns = total_ns - rx_ns;
    // Follows the 32 steps per cycle used by write_cycle. With 100 us, 30 receivers, Curr_ScanFreq
    // 2000 and cdc 23, 64000 ns remain, which gives 409 steps; less the overhead of 25 that is
    // 384, or 12 cycles. The product needs 64 bits.
    const uint32_t it = static_cast<uint32_t>(ns * Curr_ScanFreq * 3200u / 1000000000u);
    const uint32_t overhead = uint32_t{tsc_config.mc.cdc} + 2u;
    // The comparison keeps the unsigned subtraction from wrapping when the overhead uses up the
    // whole time. The cap matters because the setter takes 8 bits, where 256 would turn into 0.
    uint32_t cycle = it > overhead ? (it - overhead) >> 5 : 0;
    if (cycle > 0xFF) cycle = 0xFF;
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : Select optimal cycle count: %d, TSHD time:%d",
              static_cast<int>(cycle), static_cast<int>(time_us));
    return chip->op_pt.set_mc_cycle(static_cast<u8>(cycle));
}

}  // extern "C"
