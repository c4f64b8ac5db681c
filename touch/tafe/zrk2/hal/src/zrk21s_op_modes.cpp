// ZRK21S operating points: the register-level setters of the op_pt group,
// the self-capacitance and semi-in-cell set-up added to the mutual half,
// and the background-scan list.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/touch_log.h"
#include "hal/zrk21s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"

namespace {

// Packs operating-point settings into register fields and writes them to the touch controller,
// with copies of some of them in the Kord's shared RAM. zrk21s_configure_op_mode is the top of the
// path: it runs the common mutual set-up, then the self-capacitance set-up through the chip->op_pt
// pointers, then the semi-in-cell registers when enabled. Mutual and self settings share the
// transmit wave registers, so their setters read before they write. Offset waveforms pass through
// the single buffer common_param.offset_ram, which has to be written out before it is filled
// again.
constexpr size_t kRxChannels = 22;
constexpr size_t kPhaseWords = 4;
constexpr size_t kOffsetWords = ZRK_OFFSET_WAVE_WORDS;
constexpr u32 kCorStepDividend = 0x1F0000;
constexpr u16 kPeriodDividend = 32000;
constexpr u16 kBscanMode = 0x0102;
constexpr u16 kBscanMaxList = 12;
constexpr u16 kSingleFreqBit = 0x1000;
constexpr u16 kSyncEnable = 0x8000;
constexpr u16 kHsyncSetUp = 0x4000;
constexpr u8 kSemiVblank = 1;
constexpr u8 kSemiVHsync = 2;
// Kord copies of the self-capacitance set-up.
constexpr u16 kKordCoarse = 0x0CB3;
// The tables in this area adjoin: three coarse words from 0x0CB3 end at 0x0CB6, and each fine
// table is 0x16 = 22 words long, the last ending at 0x0CF8 where the transmit phases begin. A
// larger kRxChannels would make them overwrite one another.
constexpr u16 kKordFine[3] = {0x0CB6, 0x0CCC, 0x0CE2};
constexpr u16 kKordTxPhase[3] = {0x0CF8, 0x0CFC, 0x0D00};
constexpr u16 kKordCorPhase[3] = {0x0D04, 0x0D08, 0x0D0C};
// The copies are 0x20 words apart, so kOffsetWords must not exceed 32.
constexpr u16 kKordOffset[3] = {0x0D10, 0x0D30, 0x0D50};

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
// The const_cast only fits the pointer type of the chip's write call; some callers pass static
// const tables, so the words must not be modified through it.
int write_block(u16 addr, const void* words, size_t n) {
    return chip->access.chip.write(addr, const_cast<u16*>(static_cast<const u16*>(words)),
                                   static_cast<u16>(n));
}
int analog(u16 reg, u16 v) {
    return chip->access.write_analog_word(reg, v);
}
// The low three bits hold mdiv and bits 3-11 hold ndiv: mdiv 2 with ndiv 100 gives 0x320 | 2 =
// 0x322. Bit 12 stays clear, which leaves room for kSingleFreqBit.
u16 dco_word(u16 mdiv, u16 ndiv) {
    return static_cast<u16>((mdiv & 7u) | ((u32{ndiv} << 3) & 0xFF8u));
}

// A cycle count of 0 would divide by zero in the correlation step: refused
// before anything is written. (The receiver calibration runs with 1.)
int write_cycles(u16 cycles_reg, u16 step_reg, u8 count) {
    if (count == 0) {
        TLOG(TOUCH_LOG_ERR, "%s: invalid cycle count %u", "zrk21s_set_cycle_count", 0u);
        return -1;
    }
    // One count is 32 cycles, and the step shrinks as the cycles grow: 16 gives 512 cycles and a
    // step of 0xF80. The smallest count, 1, gives the largest step, 0xF800, which still fits the
    // 16-bit register.
    const u32 cycles = u32{count} * 32u;
    int r = write(cycles_reg, static_cast<u16>(cycles));
    r |= write(step_reg, static_cast<u16>(kCorStepDividend / cycles));
    return r;
}

// Stores three electrode sets, in the order rx, tx_a, tx_b, that index the address tables above.
// The controller itself receives only the rx set, from self_cap_setup.
int write_self_electrode_copies(const tsc_op_mode_sc_s& sc) {
    TLOG(TOUCH_LOG_MED, "%s: Enter", "zrk21s_init_sc_shared_mem");
    const tsc_sc_electrode_s* sets[3] = {&sc.rx, &sc.tx_a, &sc.tx_b};
    int r = 0;
    for (unsigned k = 0; k < 3; ++k) r |= write(static_cast<u16>(kKordCoarse + k), sets[k]->coarse);
    for (unsigned k = 0; k < 3; ++k)
        r |= write_block(kKordTxPhase[k], sets[k]->tx_phase_delays, kPhaseWords);
    for (unsigned k = 0; k < 3; ++k)
        r |= write_block(kKordCorPhase[k], sets[k]->cor_phase_delays, kPhaseWords);
    for (unsigned i = 0; i < kRxChannels; ++i)
        for (unsigned k = 0; k < 3; ++k)
            r |= write(static_cast<u16>(kKordFine[k] + i), sets[k]->fine[i]);
    for (unsigned k = 0; k < 3; ++k) {
        const tsc_sc_electrode_s& e = *sets[k];
        // Fills common_param.offset_ram for one electrode, and the write below must follow at once
        // because the next pass reuses the same buffer.
        r |= zrk_com_init_off_wav_mem(Config_Z21S_Self_RAMOW, e.offset_phase_delays[0],
                                      e.offset_amplitude[0], e.offset_phase_delays[1],
                                      e.offset_amplitude[1]);
        r |= write_block(kKordOffset[k], common_param.offset_ram, kOffsetWords);
    }
    return r;
}

// Applies the rx electrode to the controller through the op_pt pointers, then stores the copies.
// Setters called without a null test must be installed beforehand; the phase and DAC setters may
// be absent and are then skipped.
int self_cap_setup(const tsc_op_mode_sc_s& sc) {
    const tsc_sc_electrode_s& rx = sc.rx;
    TLOG(TOUCH_LOG_MED, "%s New Param <LNA = %x, FB_RES = %x>", "zrk21s_selfcap_setup",
         static_cast<unsigned>(rx.lna_clk_sel), static_cast<unsigned>(rx.fb_res_cfg));
    int r = write(ZRK21S_REG_SC_CDC,
                  static_cast<u16>((tsc_config.sc.cdc & 0x3FFu) | (rx.lna_clk_sel & 3u) << 10));
    auto& op = chip->op_pt;
    r |= op.set_sc_frequency(sc.frequency);
    r |= op.set_sc_cycle(static_cast<u8>(sc.cycle & 0xFF));
    r |= op.set_sc_gain_selection(sc.gsel);
    // The setters take pointers to non-const data while sc is const, so the values are copied into
    // local arrays first.
    i16 tx[kPhaseWords], cor[kPhaseWords], ph[kPhaseWords], amp[kPhaseWords];
    u16 gain[32], offset[32];
    u8 fine[32];
    for (size_t k = 0; k < kPhaseWords; ++k) {
        tx[k] = rx.tx_phase_delays[k];
        cor[k] = rx.cor_phase_delays[k];
        ph[k] = rx.offset_phase_delays[k];
        amp[k] = rx.offset_amplitude[k];
    }
    for (size_t i = 0; i < 32; ++i) {
        gain[i] = rx.gain[i];
        offset[i] = rx.offset[i];
        fine[i] = rx.fine[i];
    }
    if (op.set_sc_drive_phase != nullptr) r |= op.set_sc_drive_phase(tx, nullptr, kPhaseWords);
    if (op.set_sc_correlation_phase != nullptr)
        r |= op.set_sc_correlation_phase(cor, nullptr, kPhaseWords);
    r |= op.set_sc_offset_waveform(ph, amp);
    r |= op.set_sc_gain_offset(gain, offset, rx.fb_res_cfg, static_cast<int>(kRxChannels));
    if (op.set_sc_coarse_dacs != nullptr) r |= op.set_sc_coarse_dacs(rx.coarse);
    if (op.set_sc_fine_dacs != nullptr) r |= op.set_sc_fine_dacs(fine);
    r |= write_self_electrode_copies(sc);
    return r;
}

// Channel words to the controller and to the Kord's copy (the controller
// has two of each).
int write_channel_words(u16 reg, u16 kord, const u16* words, size_t n) {
    // Longer lists are cut to the two words that exist, so neither the register pair nor the
    // Kord's copy is overrun.
    if (n > 2) n = 2;
    int r = write_block(reg, words, n);
    r |= write_block(kord, words, n);
    return r;
}

// Sets up the timing for the chosen scan type but does not switch it on; semi_incell_enable does
// that afterwards. An unknown type writes nothing here and returns 0, and is then refused by the
// enable step.
int semi_incell_config(const tsc_op_mode_s& m) {
    const sensor_semi_incell_s& s = sensor_config.semi_incell;
    TLOG(TOUCH_LOG_MED, "%s Configuring Semi incell scan method %d", "zrk21s_semi_incell_config",
         static_cast<int>(s.scan_type));
    int r = 0;
    if (s.scan_type == kSemiVblank) {
        TLOG(TOUCH_LOG_MED, "%s Configuring Semi incell Vblank scan method",
             "zrk21s_semi_incell_config");
        u16 v = 0;
        r |= chip->access.chip.read(ZRK21S_REG_VSYNC, &v, 1);
        // Replaces only the 9-bit delay and keeps the upper bits of the register as read.
        v = static_cast<u16>((v & ~0x1FFu) | (s.vblank_delay & 0x1FFu));
        r |= write(ZRK21S_REG_VSYNC, v);
        TLOG(TOUCH_LOG_MED, "Vblank option, vsync_cntl is %x", static_cast<unsigned>(v));
    } else if (s.scan_type == kSemiVHsync) {
        TLOG(TOUCH_LOG_MED, "%s Configuring Semi incell Vsync Hsync scan method",
             "zrk21s_semi_incell_config");
        const u16 tx = chip->config.inusecfg.tx_count;
        // The line count is shared evenly among the transmitters, remainder dropped: 2000 lines
        // over 32 give 62. A transmitter count of zero yields 0 instead of a division by zero.
        const u32 step_scale = tx != 0 ? u32{s.hsync_cnt} / tx : 0;
        TLOG(TOUCH_LOG_MED, "%s hsync_cnt = %d, step_scale = %d", "zrk21s_semi_incell_config",
             static_cast<int>(s.hsync_cnt), static_cast<int>(step_scale));
        const u32 per_line =
            (u32{m.mc.cycle} << 5) + tsc_config.mc.cdc + sensor_config.info.scan_delay + 7u;
        const u32 div = u32{m.mc.frequency} * 3200u;
        // With refresh rate 60, 2000 lines, per_line 600 and frequency 400 this is 72000000 /
        // 1280000 = 56. Together with a step_scale of 62 the register word becomes 0x383E.
        const u32 step_gap = div != 0 ? u32{s.disp_refresh_rate} * s.hsync_cnt * per_line / div : 0;
        TLOG(TOUCH_LOG_MED, "%s step_gap = %d", "zrk21s_semi_incell_config",
             static_cast<int>(step_gap));
        const u16 step = static_cast<u16>((step_gap & 0xFFu) << 8 | (step_scale & 0xFFu));
        // This word carries no kSyncEnable bit and overwrites the whole register, so the enable
        // step has to run after it.
        const u16 hsync = static_cast<u16>((s.hsync_cnt & 0xFFFu) | kHsyncSetUp);
        r |= write(ZRK21S_REG_HSYNC_STEP, step);
        r |= write(ZRK21S_REG_HSYNC, hsync);
        TLOG(TOUCH_LOG_MED, "Vsync & Hsync option, hsync_cntl is 0x%x & hsync_step_cntl is 0x%x",
             static_cast<unsigned>(hsync), static_cast<unsigned>(step));
    }
    return r;
}

// Reads both sync registers and changes just their top bit, which preserves the timing written by
// semi_incell_config. VSYNC is enabled for both scan types.
int semi_incell_enable() {
    const sensor_semi_incell_s& s = sensor_config.semi_incell;
    TLOG(TOUCH_LOG_MED, "%s Enabling Semi incell scan method %d", "zrk21s_enable_semi_incell",
         static_cast<int>(s.scan_type));
    if (s.scan_type != kSemiVblank && s.scan_type != kSemiVHsync) {
        TLOG(TOUCH_LOG_ERR, "%s Invalid Semi incell scan method %d received",
             "zrk21s_enable_semi_incell", static_cast<int>(s.scan_type));
        return -1;
    }
    u16 v = 0, h = 0;
    int r = chip->access.chip.read(ZRK21S_REG_VSYNC, &v, 1);
    r |= chip->access.chip.read(ZRK21S_REG_HSYNC, &h, 1);
    v = static_cast<u16>(v | kSyncEnable);
    if (s.scan_type == kSemiVblank) {
        TLOG(TOUCH_LOG_MED, "%s Enabling Semi incell Vblank scan method",
             "zrk21s_enable_semi_incell");
        // The vblank method uses VSYNC alone, so a horizontal enable left from the other method is
        // removed.
        h = static_cast<u16>(h & ~kSyncEnable);
    } else {
        TLOG(TOUCH_LOG_MED, "%s Enabling Semi incell Vsync Hsync scan method",
             "zrk21s_enable_semi_incell");
        h = static_cast<u16>(h | kSyncEnable);
    }
    r |= write(ZRK21S_REG_VSYNC, v);
    r |= write(ZRK21S_REG_HSYNC, h);
    return r;
}

}  // namespace

// A null operating point is refused before any write. After that a failing part does not stop the
// next one, so a nonzero result can mean a partly applied operating point.
int zrk21s_configure_op_mode(tsc_op_mode_s* m, bool mode_change) {
    if (m == nullptr) return -1;
    int r = zrk_com_configure_mutual_op_mode(m, mode_change);
    r |= self_cap_setup(m->sc);
    if (sensor_config.semi_incell.enabled) {
        TLOG(TOUCH_LOG_MED, "%s Semi Incell is Enabled", "zrk21s_configure_op_mode");
        // Configure comes before enable: the HSYNC word written here has the enable bit clear, and
        // the reverse order would switch the horizontal sync off again.
        r |= semi_incell_config(*m);
        r |= semi_incell_enable();
    }
    return r;
}

// Sets the main frequency and, when f2f1_percentage is nonzero, a second one that lies 10 units
// lower for each step: 400 with 10 gives 300. With 0 both words hold the same factors and the
// second is marked with kSingleFreqBit.
int zrk21s_set_frequency(u16 scan_freq, u16 f2f1_percentage) {
    const u16 f1 = scan_freq;
    // Computed as a signed int, so that a large percentage gives a negative number which the range
    // test can catch, rather than a wrapped u16.
    const int f2_wide = int{scan_freq} - 10 * int{f2f1_percentage};
    // A second frequency outside the oscillator's range (or at or above the
    // first) would divide by zero or wrap below.
    if (f2f1_percentage != 0 && (f2_wide < 125 || f2_wide >= int{f1})) {
        TLOG(TOUCH_LOG_ERR, "%s: invalid second frequency %d", "zrk21s_set_frequency", f2_wide);
        return -1;
    }
    const u16 f2 = static_cast<u16>(f2_wide);
    u16 m1 = 0, n1 = 0, m2 = 0, n2 = 0;
    int r = zrk_com_get_freq_factors(f1, nullptr, &n1, &m1);
    r |= zrk_com_get_freq_factors(f2, nullptr, &n2, &m2);
    u16 dco[2] = {dco_word(m1, n1), dco_word(m2, n2)};
    if (f2f1_percentage == 0) dco[1] = static_cast<u16>(dco[1] | kSingleFreqBit);
    r |= chip->access.chip.write(ZRK21S_REG_DCO0, dco, 2);
    // Adding 0xFF00 in 16 bits subtracts 256, leaving just the part of f1 / f2 above 1, in 1/256.
    // For 400 and 300, 102400 / 300 = 341 and the word is 85, or 0x55. The range test keeps f2
    // below f1, so the quotient is never under 256.
    const u16 ratio =
        f2f1_percentage != 0 ? static_cast<u16>((u32{f1} << 8) / f2 + 0xFF00u) : u16{0};
    r |= write(ZRK21S_REG_F2_RATIO, ratio);
    TLOG(TOUCH_LOG_MED, "%s: Use DCO0 frequency for DCO2 and DCO3", "zrk21s_set_frequency");
    r |= write(ZRK21S_REG_DCO2, dco[0]);
    r |= write(ZRK21S_REG_DCO3, dco[0]);
    if (pAfeCtx != nullptr) pAfeCtx->burst_freq = scan_freq;
    return r;
}

// Unlike the mutual setter, this one returns early on a factor error and writes nothing. The word
// has the layout of dco_word plus a 2-bit range in bits 12-13.
int zrk21s_set_sc_frequency(u16 scan_freq) {
    u16 range = 0, ndiv = 0, mdiv = 0;
    const int r = zrk_com_get_freq_factors(scan_freq, &range, &ndiv, &mdiv);
    if (r < 0) return r;
    return write(ZRK21S_REG_SC_DCO, static_cast<u16>(((u32{ndiv} << 3) & 0xFF8u) |
                                                     (u32{range} & 3u) << 12 | (mdiv & 7u)));
}

int zrk21s_set_cycle_count(u8 count) {
    return write_cycles(ZRK21S_REG_MC_CYCLES, ZRK21S_REG_MC_COR_STEP, count);
}

int zrk21s_set_sc_cycle_count(u8 count) {
    return write_cycles(ZRK21S_REG_SC_CYCLES, ZRK21S_REG_SC_COR_STEP, count);
}

// Writes the whole register with the 3-bit selection in bits 3-5 and the other bits zero: gsel 5
// gives 0x28, and higher bits of gsel are dropped.
int zrk21s_set_gsel(u16 gsel) {
    return write(ZRK21S_REG_AFECFG, static_cast<u16>((u32{gsel} << 3) & 0x38u));
}

int zrk21s_set_sc_gsel(u16 gsel) {
    return write(ZRK21S_REG_SC_OFFCTL, static_cast<u16>((u32{gsel} << 3) & 0x38u));
}

int zrk21s_set_gain_offset(u16* gain, u16* offset, size_t words) {
    if (gain == nullptr || offset == nullptr) return -1;
    auto lna = [&](size_t i) {
        // Gain takes four bits and offset five, under a fixed 0x200 bit: gain 3 with offset 5
        // gives 0x200 | 0x60 | 0x05 = 0x265.
        return static_cast<u16>(0x200u | (gain[i] & 0xFu) << 5 | (offset[i] & 0x1Fu));
    };
    // Zero words does not mean nothing to do: the first gain and offset go to all channels with
    // one write, so both arrays must still hold one element.
    if (words == 0) return analog(ZRK21S_ANA_ALL_LNA, lna(0));
    int r = 0;
    for (size_t i = 0; i < words && i < kRxChannels; ++i)
        r |= analog(zrk21s_analog_rx_base(static_cast<unsigned>(i)), lna(i));
    return r;
}

// Writes the analog word after the one used by zrk21s_set_gain_offset, with cntrl added in bits
// 10-11. Gain 3, offset 5 and cntrl 2 give 0x4A65. Both arrays need an element for each channel
// written, at most kRxChannels.
int zrk21s_set_sc_gain_offset(u16* gain, u16* offset, u8 cntrl, int channels) {
    if (gain == nullptr || offset == nullptr) return -1;
    if (channels <= 0) return 0;
    int r = 0;
    for (size_t i = 0; i < static_cast<size_t>(channels) && i < kRxChannels; ++i)
        r |= analog(static_cast<u16>(zrk21s_analog_rx_base(static_cast<unsigned>(i)) + 1),
                    static_cast<u16>(0x4200u | (cntrl & 3u) << 10 | (gain[i] & 0xFu) << 5 |
                                     (offset[i] & 0x1Fu)));
    return r;
}

// Changes the low five bits of each wave word; the self-capacitance delay sits in bits 11-15 of
// the same words and has to survive. A negative delay is stored in five-bit two's complement, so
// -1 becomes 0x1F.
int zrk21s_set_tx_phase(i16* delays, u16*, size_t words) {
    if (words != kPhaseWords || delays == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: words (%u) and ZRK21S_TX_PHS_DLY_CNT (%u) mismatch",
             "zrk21s_set_tx_phase", static_cast<unsigned>(words),
             static_cast<unsigned>(kPhaseWords));
        return -1;
    }
    u16 w[kPhaseWords] = {};
    (void)chip->access.chip.read(ZRK21S_REG_TX_WAVE, w, kPhaseWords);
    for (size_t k = 0; k < kPhaseWords; ++k)
        w[k] = static_cast<u16>((w[k] & ~0x1Fu) | (static_cast<u16>(delays[k]) & 0x1Fu));
    return chip->access.chip.write(ZRK21S_REG_TX_WAVE, w, kPhaseWords);
}

// a fills bits 0-6 of each word and b bits 8-14, the latter only with split routing. A given a
// replaces the whole word and so clears the upper field, while a null a starts from the register
// contents to keep the lower one.
int zrk21s_set_cor_phase(i16* a, i16* b, size_t words) {
    if ((a == nullptr && b == nullptr) || words == 0) return 0;
    // The controller has one word per correlator.
    const size_t n = words < kPhaseWords ? words : kPhaseWords;
    u16 w[kPhaseWords] = {};
    int r = 0;
    if (a != nullptr) {
        for (size_t k = 0; k < n; ++k) w[k] = static_cast<u16>(static_cast<u16>(a[k]) & 0x7Fu);
    } else {
        r |= chip->access.chip.read(ZRK21S_REG_MC_COR_PHASE, w, static_cast<u16>(n));
    }
    if (b != nullptr && split_route)
        for (size_t k = 0; k < n; ++k)
            w[k] = static_cast<u16>((w[k] & ~0x7F00u) | (static_cast<u16>(b[k]) & 0x7Fu) << 8);
    r |= chip->access.chip.write(ZRK21S_REG_MC_COR_PHASE, w, static_cast<u16>(n));
    return r;
}

// The waveform needs exactly two phase and amplitude pairs; with other input it is left as it was.
// The split delay is written independently of that whenever split_route is set.
int zrk21s_set_offset_waveform(i16* phases, i16* amplitudes, size_t words, i16 split_delay) {
    int r = 0;
    if (phases != nullptr && amplitudes != nullptr && words == 2) {
        r |= zrk_com_init_off_wav_mem(Config_RAMOW, phases[0], amplitudes[0], phases[1],
                                      amplitudes[1]);
        r |= write_block(ZRK21S_MEM_MC_OFFSET, common_param.offset_ram, kOffsetWords);
    }
    if (split_route) r |= write(ZRK21S_REG_SPLIT_OFF_PHASE, static_cast<u16>(split_delay));
    return r;
}

int zrk21s_set_sc_tx_phase(i16* delays, u16*, size_t words) {
    if (delays == nullptr || words != kPhaseWords) return -1;
    u16 w[kPhaseWords] = {};
    int r = chip->access.chip.read(ZRK21S_REG_TX_WAVE, w, kPhaseWords);
    // Keeps the low 11 bits, which include the mutual delay, and puts the new delay into bits
    // 11-15; the cast to 16 bits drops the rest of the shifted value. A delay of 3 adds 0x1800.
    for (size_t k = 0; k < kPhaseWords; ++k)
        w[k] = static_cast<u16>((w[k] & 0x07FFu) | u32{static_cast<u16>(delays[k])} << 11);
    TLOG(TOUCH_LOG_MED, "%s: [0]=%x [1]=%x [2]=%x [3]=%x Self Tx phase", "zrk21s_set_sc_tx_phase",
         static_cast<unsigned>(delays[0]), static_cast<unsigned>(delays[1]),
         static_cast<unsigned>(delays[2]), static_cast<unsigned>(delays[3]));
    r |= chip->access.chip.write(ZRK21S_REG_TX_WAVE, w, kPhaseWords);
    return r;
}

int zrk21s_set_sc_cor_phase(i16* delays, i16*, size_t words) {
    if (delays == nullptr || words != kPhaseWords) return 1;
    u16 w[kPhaseWords];
    for (size_t k = 0; k < kPhaseWords; ++k)
        w[k] = static_cast<u16>(static_cast<u16>(delays[k]) & 0x7Fu);
    return chip->access.chip.write(ZRK21S_REG_SC_COR_PHASE, w, kPhaseWords);
}

int zrk21s_set_sc_offset_waveform(i16* phases, i16* amplitudes) {
    if (phases == nullptr || amplitudes == nullptr) return 0;
    // Fills the shared offset_ram, overwriting any mutual waveform in it, so the copy to the
    // controller has to follow before another setter uses the buffer.
    int r = zrk_com_init_off_wav_mem(Config_Z21S_Self_RAMOW, phases[0], amplitudes[0], phases[1],
                                     amplitudes[1]);
    r |= write_block(ZRK21S_MEM_SC_OFFSET, common_param.offset_ram, kOffsetWords);
    if (r != 0)
        TLOG(TOUCH_LOG_ERR, "%s: Failed to set SelfCap offset waveform",
             "zrk21s_set_sc_offset_waveform");
    return r;
}

int zrk21s_set_sc_coarse_dacs(u8 coarse) {
    return analog(ZRK21S_ANA_SC_COARSE, static_cast<u16>(coarse & 7u));
}

// Expects kRxChannels entries. The low four bits of each go to bits 8-11 of the channel's analog
// word at base + 3, apart from the gain words at base and base + 1.
int zrk21s_set_sc_fine_dacs(u8* fine) {
    if (fine == nullptr) return -1;
    int r = 0;
    for (unsigned i = 0; i < kRxChannels; ++i)
        r |= analog(static_cast<u16>(zrk21s_analog_rx_base(i) + 3),
                    static_cast<u16>((fine[i] & 0xFu) << 8));
    return r;
}

// Both drive modes write common_param.mut_pol_ram, so that table must be filled before the call.
// An unknown mode is logged, writes nothing and returns 0.
int zrk21s_setup_polarity(polarity_ram_mode mode) {
    static const u16 kZeros[ZRK21S_POLARITY_WORDS] = {};
    static const u16 kDriveTest[4] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
    switch (mode) {
        case POLARITY_MULTIDRIVE:
        case POLARITY_SINGLEDRIVE:
            return write_block(ZRK21S_MEM_POLARITY, common_param.mut_pol_ram,
                               ZRK21S_POLARITY_WORDS);
        case POLARITY_DRIVETEST:
            // The drive test replaces only the first four words; the rest of the polarity memory
            // keeps its former contents.
            return write_block(ZRK21S_MEM_POLARITY, kDriveTest, 4);
        case POLARITY_NONE:
            return write_block(ZRK21S_MEM_POLARITY, kZeros, ZRK21S_POLARITY_WORDS);
        default:
            TLOG(TOUCH_LOG_ERR, "%s: Invalid polarity mode %u selected", "zrk21s_setup_polarity",
                 static_cast<unsigned>(mode));
            return 0;
    }
}

// A count of 0 leaves the previous split setting in place. Otherwise the same word goes to the
// Kord and the controller: 32 transmitters, count 16, routing on and a partial count of 2 give
// 0x10 | 0x100 | 0x400 = 0x510.
int zrk21s_set_split_scan(bool route, u8 count) {
    if (count == 0) return 0;
    const u16 v = static_cast<u16>(((sensor_config.info.tx_count - count) & 0x3F) |
                                   (route ? 0x100u : 0u) | (zrk21s_partial_count & 7u) << 9);
    int r = write(ZRK21S_KORD_SPLIT, v);
    r |= write(ZRK21S_REG_SPLIT, v);
    return r;
}

// A null list selects the stored XCFG words, in which case the caller's word count is ignored and
// two words are written.
int zrk21s_set_drive_channel(u16* xcfg, size_t words) {
    return write_channel_words(ZRK21S_REG_XCFG, ZRK21S_KORD_XCFG, xcfg != nullptr ? xcfg : XCFG,
                               xcfg != nullptr ? words : 2);
}

int zrk21s_set_sense_channel(u16* ycfg, size_t words) {
    return write_channel_words(ZRK21S_REG_YCFG, ZRK21S_KORD_YCFG, ycfg != nullptr ? ycfg : YCFG,
                               ycfg != nullptr ? words : 2);
}

// The period is 32000 / rate with the fraction dropped, so 120 gives 266. Rate 0 writes a period
// of 0 and avoids the division.
int zrk21s_set_frame_rate(u16 rate) {
    return write(ZRK21S_REG_SCAN_PERIOD,
                 rate != 0 ? static_cast<u16>(kPeriodDividend / rate) : u16{0});
}

// Writes the inverse matrix from common_param before the control word that carries the channel
// counts. With 22 receivers, 16 transmitters and no split the control word is 0xB000 | 0x580 |
// 0x10 = 0xB590.
int zrk21s_initialize_mopctl(void) {
    const zrk_sensor_config& in = chip->config.inusecfg;
    const u16 tx = in.tx_count < 64 ? in.tx_count : u16{64};
    int r = write_block(static_cast<u16>(common_param.tsc_matrix_ram_addr),
                        common_param.inverse_matrix, tx);
    r |= write(ZRK21S_REG_MOPCTL,
               static_cast<u16>((split_count != 0 ? 0xF000u : 0xB000u) |
                                (in.rx_count & 0x3Fu) << 6 | (in.tx_count & 0x3Fu)));
    return r;
}

// Builds the list of operating points to scan. A missing, empty or overlong list, or a
// configuration without the capability, falls back to the single point given by index, so the list
// always has at least one entry.
int zrk21s_set_bscan_list(size_t index, zrk_param_bscan* bscan) {
    u16 list[ZRK_BSCAN_MAX_OP_PT];
    u16 n = 0;
    if (bscan == nullptr || bscan->num_op_pt == 0 || bscan->num_op_pt > kBscanMaxList ||
        tsc_config.scan.active.bscan_capability == 0) {
        list[n++] = static_cast<u16>(index);
    } else {
        for (u16 k = 0; k < bscan->num_op_pt; ++k) list[n++] = bscan->op_pt_idx[k];
    }
    (void)zrk_com_bscan_lookup_reset();
    // The lookup has just been emptied, and the loop below refills it in step with the Kord's
    // frequency words, so both describe the same list.
    int r = write(ZRK21S_KORD_BSCAN_MODE, kBscanMode);
    r |= write(ZRK21S_KORD_BSCAN_COUNT, n);
    for (u16 k = 0; k < n; ++k) {
        // An entry past the configured points has no frequency to read.
        const u16 e = list[k];
        // Both bounds are needed: the array size keeps the read inside op_modes, and the
        // configured count rejects slots that were not filled in.
        const u16 freq = e < TSC_MAX_OP_MODES && e < common_param.op_modes_count
                             ? tsc_config.op_modes[e].mc.frequency
                             : u16{0};
        u16 mdiv = 0, ndiv = 0;
        if (zrk_com_get_freq_factors(freq, nullptr, &ndiv, &mdiv) < 0)
            TLOG(TOUCH_LOG_ERR, "[ZRK21S] failed to get freq factor (%d)", -1);
        const u16 w = dco_word(mdiv, ndiv);
        // Entry k goes to the k-th frequency word, and the same word is paired with its operating
        // point in the lookup. An entry whose factors could not be found still takes its slot,
        // which keeps the later positions aligned.
        r |= write(static_cast<u16>(ZRK21S_KORD_BSCAN_DCO + k), w);
        (void)zrk_com_bscan_lookup_add_entry(e, w);
    }
    return r;
}
