// ZRK20H: the bring-up after the run-time configuration (oscillator and
// receiver calibration, analog voltages, microcontroller, first mutual scan)
// and the scanning group of the descriptor.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/touch_log.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk20h.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_model_steps.h"
#include "zrkguard/zrk_guard_values.h"

namespace {

constexpr u16 kDcoMinCode = 0;
constexpr u16 kDcoMaxCode = 511;
constexpr u16 kRxCalStart = 0x1002;
constexpr u16 kRxCalBusy = 0x0002;
constexpr int kRxCalPolls = 5;
constexpr uint32_t kRxCalPollUs = 2000;
constexpr u16 kSysCtlAfterCal = 0x0600;
constexpr u16 kAllRxDefault = 0x03FF;
constexpr u16 kStartFreq = 4000;

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
int read(u16 addr, u16* v) {
    return chip->access.chip.read(addr, v, 1);
}

int set_voltages() {
    bool forced = false;
    const u16 cm = zrk_model_vcm_code(tsc_config.mc.vcm, &forced);
    const u16 mc_swing = zrk_model_swing_code(tsc_config.mc.swing, &forced);
    const u16 sc_swing = zrk_model_swing_code(tsc_config.sc.swing, &forced);
    if (forced) TLOG(TOUCH_LOG_ERR, "[ZRK20X] invalid voltage settings! forcing default");
    int r = chip->access.write_analog_word(
        ZRK20H_ANA_RXBUF, static_cast<u16>(mc_swing | (cm << 2) | (sc_swing << 11)));
    r |= chip->access.write_analog_word(ZRK20H_ANA_OFFDRV, static_cast<u16>(cm << 14));
    r |= chip->access.write_analog_word(ZRK20H_ANA_ALL_RX, kAllRxDefault);
    if (r != 0) TLOG(TOUCH_LOG_ERR, "[ZRK20H] failed to set voltage");
    return r;
}

// 0, a positive bus status (logged, not fatal), or -4.
int calibrate_receivers() {
    int r = chip->op_pt.set_mc_frequency(kStartFreq, 0);
    r |= chip->op_pt.set_mc_cycle(1);
    r |= write(ZRK20H_REG_FRAME_CONTROL, 0);
    r |= write(ZRK20H_REG_AFECFG, kRxCalStart);
    bool busy = true;
    for (int i = 0; i < kRxCalPolls && busy; ++i) {
        chip->access.chip.delay(kRxCalPollUs);
        u16 v = kRxCalBusy;
        r |= read(ZRK20H_REG_AFECFG, &v);
        busy = (v & kRxCalBusy) != 0;
    }
    if (busy) {
        TLOG(TOUCH_LOG_MED, "Calibration failed!");
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] Receiver calibration failed!");
        return -4;
    }
    r |= write(ZRK20H_REG_AFECFG, 0);
    u16 results[ZRK20H_RXCAL_WORDS];
    r |= chip->access.chip.read(ZRK20H_REG_RXCAL_RESULT, results, ZRK20H_RXCAL_WORDS);
    r |= chip->access.write_analog_word(ZRK20H_ANA_BIASCFG, 0);
    r |= write(ZRK20H_REG_SYSCTL, kSysCtlAfterCal);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] failed to finish calibration (%d)", r);
        if (r < 0) {
            TLOG(TOUCH_LOG_ERR, "[ZRK20H] Receiver calibration failed!");
            return -4;
        }
    }
    return r;
}

// Read-modify-write of one analog register; its status does not count.
void set_analog_bits(u16 reg, u16 bits) {
    u16 v = 0;
    if (chip->access.read_analog_word(reg, &v) == 0)
        (void)chip->access.write_analog_word(reg, static_cast<u16>(v | bits));
}

int start_mutual_scan() {
    int s = 0;
    irq_param map;
    zrk20h_fill_irq_params(&map);
    u16 buffers[3] = {ZRK20H_MEM_FRAME_A, ZRK20H_MEM_FRAME_B, ZRK20H_MEM_BASELINE};
    s |= chip->access.chip.write(ZRK20H_REG_BUFFER_A, buffers, 3);
    s |= write(ZRK20H_REG_MC_SETUP,
               static_cast<u16>((tsc_config.mc.cdc & 0xFFu) |
                                ((sensor_config.info.scan_delay & 0x1Fu) << 8)));
    set_analog_bits(ZRK20H_ANA_MC_SETUP, 0x0800);
    set_analog_bits(ZRK20H_ANA_SC_COARSE, 0x0400);

    Curr_ScanFreq = op_mode->mc.frequency;
    s |= chip->op_pt.set(op_mode, true);
    s |= write(ZRK20H_REG_BSHIFT, static_cast<u16>(((tsc_config.sc.idle.bshift & 7u) << 3) |
                                                   ((tsc_config.mc.idle.bshift & 7u) << 6)));
    if (tsc_config.mc.idle.thd_det != 0)
        s |= write(ZRK20H_REG_THD_DET, static_cast<u16>(tsc_config.mc.idle.thd_det & 0x3C00u));
    s |= write(ZRK20H_REG_MC_IDLE_PTHD, static_cast<u16>(op_mode->mc.idle.pthd));
    s |= write(ZRK20H_REG_MC_IDLE_NTHD, static_cast<u16>(op_mode->mc.idle.nthd));

    u16 idle_rate = tsc_config.scan.idle.frame_rate;
    if (chip->scan.active_scan_rate < idle_rate) idle_rate = chip->scan.active_scan_rate;
    TLOG(TOUCH_LOG_MED, " %s Idle frame rate %d ", "zrk20h_initialize_mutual_scan",
         static_cast<int>(idle_rate));
    uint32_t period = uint32_t{tsc_config.sc.idle.bpriod} * idle_rate / 1000u;
    if (period >= 1024) period = 1023;
    s |= write(ZRK20H_REG_BASELINE_PERIOD, static_cast<u16>(period));

    // The installed map's frame size is the in-use raw frame.
    map.data.buffer_size = chip->config.inuserawframe.frame_data;
    s |= initialize_irq_params(&map, sizeof(map));
    s |= chip->access.chip.enable_irq();
    TLOG(TOUCH_LOG_MED, "[ZK20H] start_scan ");
    s |= chip->scan.start_scan(true);
    chip->scan.update_state(ZRK20X_IDLE, 0);
    chip->scan.update_state(ZRK20X_TTW, 0);

    sAfeContext* c = pAfeCtx;
    if (c != nullptr) {
        c->frequency_scan = false;
        c->op_pt_index = static_cast<u16>(Best_freq_Index);
        c->burst_freq = Curr_ScanFreq;
        const u32 it = chip->op_pt.get_scan_interval(Curr_ScanFreq, op_mode->mc.cycle);
        c->int_time = static_cast<u16>(it > 0xFFFF ? 0xFFFF : it);
        c->scan_interval = chip->scan.active_scan_rate != 0
                               ? static_cast<u16>(1000000u / chip->scan.active_scan_rate)
                               : c->int_time;
    }
    if (s != 0) TLOG(TOUCH_LOG_ERR, "[ZRK20H] Mutial scan inti failed");
    return s;
}

}  // namespace

extern "C" {

void zrk20h_fill_irq_params(irq_param* m) {
    *m = irq_param{
        .data =
            {
                .buffer_a = ZRK20H_MEM_FRAME_A,
                .buffer_b = ZRK20H_MEM_FRAME_B,
                .buffer_bl = ZRK20H_MEM_BASELINE,
                .buffer_spcmode = 0,
                .buffer_size = zrk20h.config.inuserawframe.frame_data,
            },
        .status =
            {
                .address = ZRK20H_REG_STATUS,
                .ready_a = 0x0010,
                .ready_b = 0x0020,
                .last_buf_a = 0x0008,
                .lna_saturation = 0x0004,
                .threshold_detected = 0x0040,
                .mcu = 0x0200,
                .reset = 0x8000,
                .slfcap_pause = 0,
                .crc_err_int = 0,
                .clear_all = 0xFFFF,
                .spi_int = 0,
                .spc_read_mask = 0,
                .error_mask = 0x7180,
            },
        .command =
            {
                .address = ZRK20H_REG_SCAN_COMMAND,
                .stop_scan = ZRK20H_SCAN_STOP,
                .start_scan = 0x009F,
                .stop_scan_delay = 15000,
            },
        .interrupt =
            {
                .address = ZRK20H_REG_IRQ_ENABLE,
                .active = ZRK20H_IRQ_EN_FRAME,
                .crc_err_int_en = 0,
            },
        .mcu_command = {.address = ZRK20H_REG_MCU_COMMAND, .abort = 0x000F, .ttw = 0},
        .mcu_status =
            {
                .address = ZRK20H_REG_MCU_STATUS,
                .idle_response = 0xF1FA,
                .ttw_response = 0xCAFE,
            },
        .mcu_control = {.address = ZRK20H_REG_CPUCTRL, .mcu_on = 1},
        .mcu_init =
            {
                .polarity_flag = {},
                .init_flag = {.address = ZRK20H_KORD_MAILBOX_ADDR,
                              .value = ZRK_KORD_MAILBOX_INIT_MARKER},
            },
        .acs =
            {
                .address = ZRK20H_ACS_UNLOCK_ADDR,
                .sequence = {ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD2,
                             ZRK_ACS_UNLOCK_WORD3},
            },
        .stop_scan_workaround = {.address = ZRK20H_REG_STOP_WORKAROUND, .value = 0},
    };
}

int zrk20h_initialize_scan(void) {
    if (zrk20h_dco_calibration(&dco.nmin, kDcoMinCode) < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] DCO NMIN calibration failed!");
        return -1;
    }
    if (zrk20h_dco_calibration(&dco.nmax, kDcoMaxCode) < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] DCO NMAX calibration failed!");
        return -2;
    }
    TLOG(TOUCH_LOG_MED, "[ZRK20H] NMIN = %d NMAX = %d", static_cast<int>(dco.nmin),
         static_cast<int>(dco.nmax));
    if (dco.nmin > dco.nmax) {
        TLOG(TOUCH_LOG_ERR, "Calibration Failed! Forcing reset!");
        chip->access.reset_sequence(true);
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] DCO calibration failed!");
        return -2;
    }
    if (set_voltages() != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] Voltage configuration failed!");
        return -3;
    }
    const int cal = calibrate_receivers();
    if (cal < 0) return -4;
    if (chip->mcu.init != nullptr && chip->mcu.init() < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] Microcontroller initialization failed!");
        return -5;
    }
    if (op_mode == nullptr) return -6;
    if (start_mutual_scan() < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] Mutual scan initialization failed!");
        return -6;
    }
    return 0;
}

int zrk20h_start_scan(bool) {
    int r = write(ZRK20H_REG_IRQ_ENABLE, ZRK20H_IRQ_EN_FRAME);
    if (target_scan_mode == ZRK20X_MUTUAL_FREE_RUN)
        r |= write(ZRK20H_REG_SCAN_COMMAND, ZRK20H_SCAN_FREE_RUN);
    else if (target_scan_mode == ZRK20X_MUTUAL_SINGLE_SHOT)
        r |= write(ZRK20H_REG_SCAN_COMMAND, ZRK20H_SCAN_SINGLE_SHOT);
    return r;
}

int zrk20h_stop_scan(void) {
    TLOG(TOUCH_LOG_MED, "[ZRK20X] Sending zrk20x_stop_scan command");
    int r = 0;
    u16 irq_en = 0;
    const int ri = read(ZRK20H_REG_IRQ_ENABLE, &irq_en);
    r |= ri;
    if (ri == 0 && (irq_en & ZRK20H_IRQ_EN_FRAME) != 0)
        r |= write(ZRK20H_REG_IRQ_ENABLE, static_cast<u16>(irq_en & ~ZRK20H_IRQ_EN_FRAME));
    u16 ddic = 0;
    const int rd = read(ZRK20H_REG_DDIC, &ddic);
    r |= rd;
    if (rd == 0) r |= write(ZRK20H_REG_DDIC, static_cast<u16>(ddic & ~0x0300u));
    r |= write(ZRK20H_REG_SCAN_COMMAND, ZRK20H_SCAN_STOP);
    chip->access.chip.delay(chip->scan.stop_scan_timeout);
    if (rd == 0) r |= write(ZRK20H_REG_DDIC, ddic);
    u16 status = 0;
    const int rs = read(ZRK20H_REG_STATUS, &status);
    r |= rs;
    if (rs == 0) r |= write(ZRK20H_REG_STATUS, status);
    if (ri == 0) r |= write(ZRK20H_REG_IRQ_ENABLE, irq_en);
    return r;
}

int zrk20h_stop_scan_kord_idle(void) {
    const int r = write(ZRK20H_REG_MCU_COMMAND, 0);
    chip->access.chip.delay(chip->scan.stop_scan_timeout);
    return r;
}

int zrk20h_sanitize_scan_mode(void) {
    chip->access.chip.disable_irq();
    stop_timer();
    if (chip->scan.get_state(ZRK20X_IDLE) == 1) {
        const int r = chip->scan.exit_ttw != nullptr ? chip->scan.exit_ttw() : -1;
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "[ZRK20H] unable to quit KORD idle");
            chip->access.chip.enable_irq();
            return r;
        }
    }
    int r = chip->scan.stop_scan();
    if (chip->scan.stop_scan_workaround != nullptr) r |= chip->scan.stop_scan_workaround();
    u8 line = 0;
    const int s = chip->access.chip.irq_state(&line);
    if (r == 0 && s == 0 && line != 0) {
        chip->access.chip.enable_irq();
        return 0;
    }
    TLOG(TOUCH_LOG_ERR, "[ZRK20H] unable to stop scan [%u]", static_cast<unsigned>(line));
    chip->access.chip.enable_irq();
    return r | s;
}

int zrk20h_restore_scan_mode(void) {
    int r;
    if (chip->scan.get_state(ZRK20X_IDLE) != 0) {
        r = chip->scan.enter_idle != nullptr ? chip->scan.enter_idle(nullptr) : -1;
        r |= touch_spi_suspend();
    } else {
        r = chip->scan.start_scan(true);
    }
    if (r != 0) TLOG(TOUCH_LOG_ERR, "[ZRK20X] unable to restore scan");
    return r;
}

int zrk20h_set_scan_mode(zrk20x_scan_mode mode, bool) {
    target_scan_mode = mode;
    return 0;
}

void zrk20h_update_chip_state(zrk20x_chip_states state, u16 value) {
    if (pAfeCtx == nullptr) return;
    switch (state) {
        case ZRK20X_IDLE:
            pAfeCtx->Kord_idle = value;
            break;
        case ZRK20X_TTW:
            pAfeCtx->Kord_TTW = value;
            break;
        case ZRK20X_MCU:
            pAfeCtx->Kord_state = value;
            break;
        default:
            break;
    }
}

u16 zrk20h_get_chip_state(zrk20x_chip_states state) {
    if (pAfeCtx == nullptr) return 0;
    switch (state) {
        case ZRK20X_IDLE:
            return pAfeCtx->Kord_idle;
        case ZRK20X_TTW:
            return pAfeCtx->Kord_TTW;
        case ZRK20X_MCU:
            return pAfeCtx->Kord_state;
        default:
            return 0;
    }
}

e_self_cap_scan_mode zrk20h_get_self_cap_scan_mode(void) {
    return E_SELF_CAP_1D_COL_NODRIVE;
}

}  // extern "C"
