// ZRK21S diagnostics and test support: the register dump, the noise-sensing
// scan set-up, the AFE test-mode bracket of the self-capacitance tuning, and
// bringing the scan to a host-controlled stop before a test and back after.
//
// Command mutex held by every caller.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/touch_log.h"
#include "hal/zrk21s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"
#include "touchplat/touch_platform.h"

namespace {

// Register files of the dump, in order.
constexpr zrk_dump_file kDumpFiles[ZRK21S_REG_DUMP_FILES] = {
    {.kind = ZRK_DUMP_BLOCK, .count = 84, .first = 0x6000},
    {.kind = ZRK_DUMP_BLOCK, .count = 31, .first = 0x6080},
    {.kind = ZRK_DUMP_ANALOG, .count = 44, .first = 0x0044},
    {.kind = ZRK_DUMP_ANALOG, .count = 44, .first = 0x0084},
    {.kind = ZRK_DUMP_ANALOG, .count = 2, .first = 0x002C},
    {.kind = ZRK_DUMP_ANALOG, .count = 4, .first = 0x0034},
    {.kind = ZRK_DUMP_ANALOG, .count = 2, .first = 0x0038},
    {.kind = ZRK_DUMP_ANALOG, .count = 2, .first = 0x003C},
    // The offset waveform RAMs, in two reads.
    {.kind = ZRK_DUMP_RAM, .count = 64, .first = ZRK21S_MEM_MC_OFFSET},
};

constexpr u16 dump_words() {
    u16 n = 1;
    for (const zrk_dump_file& f : kDumpFiles) n = static_cast<u16>(n + 2 + f.count);
    return n;
}
static_assert(dump_words() == ZRK21S_REG_DUMP_WORDS, "296 words in all");

constexpr u16 kTestPauseMode = 0x0800;  // scan mode: pause after self-capacitance scans
constexpr u16 kPauseRelease = 0x0800;   // scan command: go on after a pause
constexpr u16 kIrqSelfPause = 0x1000;   // interrupt enable and status: paused
constexpr u16 kDriveLinesPerWord = 15;
constexpr u16 kNoiseCycles = 8;
constexpr u16 kNoiseGainSelect = 1;
constexpr u16 kNoiseGain = 15;
constexpr u16 kTxPhaseWords = 5, kPhaseWords = 4;

// Idle state found by the last sanitize: stopping the scan clears the chip
// state, so the restore would otherwise never find the idle scan it undoes.
bool sanitized_from_idle = false;

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
int read(u16 addr, u16* v) {
    return chip->access.chip.read(addr, v, 1);
}

// Read, set or clear `bits`, write back; the OR of both results.
int update_bits(u16 addr, u16 bits, bool set) {
    u16 v = 0;
    int r = read(addr, &v);
    v = set ? static_cast<u16>(v | bits) : static_cast<u16>(v & ~bits);
    r |= write(addr, v);
    return r;
}

void set_error_mask_pause(bool set) {
    if (pAfeCtx == nullptr) return;
    u16& m = pAfeCtx->irq_param.status.error_mask;
    m = set ? static_cast<u16>(m | kIrqSelfPause) : static_cast<u16>(m & ~kIrqSelfPause);
}

void clear_pause_pending() {
    if (pAfeCtx != nullptr) pAfeCtx->irq_pause_not_proc = false;
}

void log_invalid(int level, const char* fn, e_afe_test_update_param p) {
    TLOG(level, "%s: Invalid afe test param = %d  received ", fn, static_cast<int>(p));
}

int as_result(int r) {
    return static_cast<i16>(r);
}

bool drives_columns(e_self_cap_scan_mode m) {
    return m == E_SELF_CAP_2D_COL_DRIVE_ONLY || m == E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE;
}
bool drives_rows(e_self_cap_scan_mode m) {
    return m == E_SELF_CAP_2D_ROWAB_DRIVE_ONLY || m == E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE;
}

// Row TX phase from a correlation phase: 32 - (x + 2) / 4, a full period as 0.
i16 row_tx_phase(u16 x) {
    const u16 p = static_cast<u16>(32u - ((u32{x} + 2u) >> 2));
    return static_cast<i16>(p == 32 ? 0 : p);
}
// Row correlation phase from a TX phase: 128 - 4x, 0 for no phase.
i16 row_cor_phase(u16 x) {
    return static_cast<i16>((x & 0x3FFFu) == 0 ? 0 : static_cast<u16>(128u - 4u * x));
}
// Row offset phase from a TX phase: 16 - x, a full period as 0.
i16 row_offset_phase(u16 x) {
    const u16 p = static_cast<u16>(16u - x);
    return static_cast<i16>(p == 32 ? 0 : p);
}

void best_correlation(sensor_tuning_t& t) {
    const u16* m = t.mut_corr_ph_param.best_phase;
    if (drives_columns(t.self_cap_scan_mode))
        for (unsigned k = 0; k < kPhaseWords; ++k)
            t.selfcap_2d_coln.cor_phase_delays[k] = static_cast<i16>(m[k]);
    if (drives_rows(t.self_cap_scan_mode)) {
        t.selfcap_2d_rowa.tx_phase_delays[0] = t.selfcap_2d_rowb.tx_phase_delays[1] =
            row_tx_phase(m[1]);
        t.selfcap_2d_rowa.tx_phase_delays[2] = t.selfcap_2d_rowb.tx_phase_delays[3] =
            row_tx_phase(m[3]);
    }
}

void best_tx(sensor_tuning_t& t) {
    const u16* x = t.mut_tx_ph_param.best_phase;
    if (drives_columns(t.self_cap_scan_mode))
        for (unsigned k = 0; k < kTxPhaseWords; ++k)
            t.selfcap_2d_coln.tx_phase_delays[k] = static_cast<i16>(x[k]);
    if (!drives_rows(t.self_cap_scan_mode)) return;
    selfcap_2d_config_t& a = t.selfcap_2d_rowa;
    selfcap_2d_config_t& b = t.selfcap_2d_rowb;
    a.tx_phase_delays[1] = static_cast<i16>(x[1]);
    a.tx_phase_delays[3] = static_cast<i16>(x[3]);
    b.tx_phase_delays[0] = static_cast<i16>(x[0]);
    b.tx_phase_delays[2] = static_cast<i16>(x[2]);
    const i16 qa[kPhaseWords] = {row_cor_phase(x[0]), row_cor_phase(x[0]), row_cor_phase(x[2]),
                                 row_cor_phase(x[2])};
    const i16 qb[kPhaseWords] = {row_cor_phase(x[1]), row_cor_phase(x[1]), row_cor_phase(x[3]),
                                 row_cor_phase(x[3])};
    for (unsigned k = 0; k < kPhaseWords; ++k) {
        a.cor_phase_delays[k] = qa[k];
        b.cor_phase_delays[k] = qb[k];
    }
    a.offset_phase_delays[0] = row_offset_phase(x[0]);
    a.offset_phase_delays[1] = row_offset_phase(x[2]);
    b.offset_phase_delays[0] = row_offset_phase(x[1]);
    b.offset_phase_delays[1] = row_offset_phase(x[3]);
}

void best_offset(sensor_tuning_t& t) {
    const e_self_cap_scan_mode m = t.self_cap_scan_mode;
    if (!drives_columns(m) && !drives_rows(m)) return;
    for (unsigned k = 0; k < kPhaseWords; ++k)
        t.selfcap_2d_coln.offset_phase_delays[k] =
            static_cast<i16>(t.mut_offset_ph_param.best_phase[k]);
}

}  // namespace

int zrk21s_reg_dump(u16* buffer) {
    if (buffer == nullptr) return -1;
    TLOG(TOUCH_LOG_MED, "ZRK21S register dump!");
    // Whatever could be read: the results are not checked.
    (void)zrk_dump_register_files(kDumpFiles, ZRK21S_REG_DUMP_FILES, buffer);
    buffer[0] = ZRK21S_REG_DUMP_FILES;
    return 0;
}

int zrk21s_configure_noise_sense_mode(bool lower_gain) {
    const zrk_sensor_config& in = chip->config.inusecfg;
    int r = zrk_set_irq_param(RAW_DATA_BUFFER_SIZE, static_cast<u16>(in.tx_count * in.rx_count));
    r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_SINGLE_SHOT, false);
    // Nothing driven and no offset subtracted: the receivers hear only noise.
    static const u16 kZeros[ZRK21S_POLARITY_WORDS] = {};
    r |= chip->access.chip.write(ZRK21S_MEM_MC_OFFSET, const_cast<u16*>(kZeros),
                                 ZRK_OFFSET_WAVE_WORDS);
    r |= chip->access.chip.write(ZRK21S_MEM_POLARITY, const_cast<u16*>(kZeros),
                                 ZRK21S_POLARITY_WORDS);
    u16 drive[2] = {0, 0};
    const u16 lines = in.tx_count < 2 * kDriveLinesPerWord
                          ? in.tx_count
                          : static_cast<u16>(2 * kDriveLinesPerWord);
    for (u16 i = 0; i < lines; ++i)
        drive[i / kDriveLinesPerWord] =
            static_cast<u16>(drive[i / kDriveLinesPerWord] | 1u << (i % kDriveLinesPerWord));
    r |= chip->op_pt.set_drive_channel(drive, 2);
    r |= chip->op_pt.set_sense_channel(nullptr, 0);
    if (lower_gain) {
        u16 gain = kNoiseGain, offset = 0;
        r |= chip->op_pt.set_mc_cycle(kNoiseCycles);
        r |= chip->op_pt.set_mc_gain_selection(kNoiseGainSelect);
        r |= chip->op_pt.set_mc_gain_offset(&gain, &offset, 0);
    }
    if (r != 0) TLOG(TOUCH_LOG_ERR, "[ZRK21S] failed to configure noise sensing mode");
    return r;
}

int zrk21s_enable_afe_test_mode(void*, e_afe_test_update_param p) {
    if (p != E_AFE_TEST_SELF_CAP_2D_PAUSE) {
        log_invalid(TOUCH_LOG_ERR, "zrk21s_enable_afe_test_mode", p);
        return 0;
    }
    int r = update_bits(ZRK21S_REG_SCAN_MODE, kTestPauseMode, true);
    set_error_mask_pause(false);
    clear_pause_pending();
    r |= update_bits(ZRK21S_REG_IRQ_ENABLE, kIrqSelfPause, true);
    chip->config.use_special_read_mode = false;
    return as_result(r);
}

int zrk21s_update_afe_test_mode(void* tuning, e_afe_test_update_param p) {
    sensor_tuning_t* t = static_cast<sensor_tuning_t*>(tuning);
    switch (p) {
        case E_AFE_TEST_SELF_CAP_2D_PAUSE: {
            // Ready for the next pause before the release: a controller that
            // pauses again at once must not find it still marked as taken.
            clear_pause_pending();
            return as_result(update_bits(ZRK21S_REG_SCAN_COMMAND, kPauseRelease, true));
        }
        case E_AFE_TEST_SELF_CAP_2D_BEST_CORR_PH:
            if (t != nullptr) best_correlation(*t);
            return 0;
        case E_AFE_TEST_SELF_CAP_2D_BEST_TX_PH:
            if (t != nullptr) best_tx(*t);
            return 0;
        case E_AFE_TEST_SELF_CAP_2D_BEST_OFFSET_PH:
            if (t != nullptr) best_offset(*t);
            return 0;
        default:
            log_invalid(TOUCH_LOG_MED, "zrk21s_update_afe_test_mode", p);
            return 0;
    }
}

int zrk21s_disable_afe_test_mode(void*, e_afe_test_update_param p) {
    chip->config.use_special_read_mode = true;
    if (p != E_AFE_TEST_SELF_CAP_2D_PAUSE) {
        log_invalid(TOUCH_LOG_MED, "zrk21s_disable_afe_test_mode", p);
        return 0;
    }
    int r = update_bits(ZRK21S_REG_SCAN_MODE, kTestPauseMode, false);
    r |= update_bits(ZRK21S_REG_IRQ_ENABLE, kIrqSelfPause, false);
    set_error_mask_pause(true);
    return as_result(r);
}

int zrk21s_sanitize_scan_mode(void) {
    chip->access.chip.disable_irq();
    stop_timer();
    sanitized_from_idle = chip->scan.get_state(ZRK20X_IDLE) == 1;
    if (sanitized_from_idle) {
        const int r = chip->scan.exit_ttw != nullptr ? chip->scan.exit_ttw() : -1;
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "[ZRK21S] unable to quit KORD idle");
            chip->access.chip.enable_irq();
            return r;
        }
    }
    int r = chip->scan.stop_scan();
    if (chip->scan.stop_scan_workaround != nullptr) r |= chip->scan.stop_scan_workaround();
    // The line is low while the controller still asks for service.
    u8 level = 0;
    r |= chip->access.chip.irq_state(&level);
    if (r == 0 && level != 0) {
        chip->access.chip.enable_irq();
        return 0;
    }
    TLOG(TOUCH_LOG_ERR, "[ZRK21S] unable to stop scan [%u]", static_cast<unsigned>(level));
    chip->access.chip.enable_irq();
    return r != 0 ? r : -1;
}

int zrk21s_restore_scan_mode(void) {
    const bool idle = sanitized_from_idle || chip->scan.get_state(ZRK20X_IDLE) != 0;
    sanitized_from_idle = false;
    int r;
    if (idle) {
        r = chip->scan.enter_idle != nullptr ? chip->scan.enter_idle(nullptr) : -1;
        r |= touch_spi_suspend();
    } else {
        r = chip->scan.start_scan(true);
    }
    if (r != 0) TLOG(TOUCH_LOG_ERR, "%s failed (%d)", "zrk21s_restore_scan_mode", r);
    return r;
}
