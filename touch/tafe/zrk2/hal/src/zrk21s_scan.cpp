// ZRK21S scan control (the host-run scan and the Kord's), the chip state
// words, the idle scan registers, the frame hooks and the polarity RAM areas
// of the partial and self-capacitance scans.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "common/touch_log.h"
#include "hal/zrk21s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"

namespace {

// The forced stop in zrk21s_stop_scan repeats while this bit of ZRK21S_REG_STATUS is set.
constexpr u16 kScanActive = 0x0001;
// Frame bits of ZRK21S_REG_IRQ_ENABLE. zrk21s_set_scan_mode enables one or the other, never both,
// depending on whether the multi-operating-point scan is in use.
constexpr u16 kIrqFrame = 0x0020;
constexpr u16 kIrqFrameMop = 0x0400;
constexpr u16 kReadyA = 0x0010, kReadyB = 0x0020;
// Each is the plain ready word plus one more bit: 0x0410 is 0x0010 with 0x0400, and 0x0820 is
// 0x0020 with 0x0800.
constexpr u16 kReadyAMop = 0x0410, kReadyBMop = 0x0820;
constexpr u16 kIdleCommonMode = 0x0400;
constexpr u16 kKordSingleDrive = 0x0DD7;
constexpr u16 kKordStartDelay = 0x0DD6;
constexpr u32 kWdogRecoveryBit = 0x0800;
constexpr u16 kKordIdlePulses = 0x0DFA;
constexpr u16 kTtwScan = 8;
constexpr u16 kPolarityWordsPerCycle = 4;
// Both ends are inclusive, so the area is 399 - 132 + 1 = 268 words, or 67 cycles of four words.
constexpr size_t kPartialFirst = 132, kPartialLast = 399;
constexpr u16 kNoiseScan = 16, kTuningScan = 32, kTuningNoiseScan = 64, kProductionScan = 128;
constexpr u16 kTtwPartialSupport = 4, kTtwSelfSupport = 8;
constexpr u16 kTagWords = 3;
constexpr u16 kNoTag = 0xFFFF;

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
int read(u16 addr, u16* v) {
    return chip->access.chip.read(addr, v, 1);
}
// The start command and the interrupt choice both depend on this test, so they agree as long as
// callers pass the same mop_en to zrk21s_set_scan_mode and zrk21s_start_scan.
bool hw_mop_multi_drive() {
    return common_param.flag_is_hardware_mop_en && !common_param.flag_is_single_drive_en;
}

// Clears the run bits by read-modify-write, then waits for the scan to wind down. The result is
// narrowed to u16, so a -1 comes back as 65535: test it for nonzero, not for negative.
u16 stop_hal_scan() {
    u16 cmd = 0;
    int r = read(ZRK21S_REG_SCAN_COMMAND, &cmd);
    r |= write(ZRK21S_REG_SCAN_COMMAND, static_cast<u16>(cmd & ZRK21S_SCAN_STOP_MASK));
    chip->access.chip.delay(chip->scan.stop_scan_timeout);
    return static_cast<u16>(r);
}

}  // namespace

// Picks who runs the scan, hands over the command and records the choice in the chip states, which
// zrk21s_stop_scan later uses to pick the matching way down. The MOP command goes out only if the
// caller asks for it and the configuration allows it.
int zrk21s_start_scan(bool mop_en) {
    const u16 cmd = mop_en && hw_mop_multi_drive() ? ZRK21S_SCAN_START_MOP : ZRK21S_SCAN_START;
    const u16 mode = chip->config.get_inuse_scan_mode();
    int r = 0;
    u16 kord = 0;
    // The noise, tuning and production scans stay with the host, and so does any scan on a sensor
    // without self-capacitance tx pulses.
    const bool host_scan = mode == kNoiseScan || mode == kTuningScan || mode == kTuningNoiseScan ||
                           mode == kProductionScan || sensor_config.info.selfcap_tx_pulses == 0;
    if (host_scan || chip->mcu.send_command == nullptr) {
        // Without a Kord the host runs every scan.
        r |= write(ZRK21S_REG_SCAN_COMMAND, cmd);
        // The Kord's copy of the command is kept in step even though the host started the scan.
        r |= write(ZRK21S_KORD_SCAN_COMMAND, cmd);
        TLOG(TOUCH_LOG_MED, "%s: start scan in HAL 0x%x", "zrk21s_start_scan",
             static_cast<unsigned>(cmd));
    } else {
        if (chip->mcu.check_and_start_mcu_logging != nullptr)
            chip->mcu.check_and_start_mcu_logging(ZRK20X_ACTIVE);
        // The scan command and the cleared idle flag are in place before send_command sets the
        // Kord going, so it does not start on words left by an idle scan.
        r |= write(ZRK21S_KORD_SCAN_COMMAND, cmd);
        r |= write(ZRK21S_KORD_IDLE_FLAG, 0);
        r |= chip->mcu.send_command(ZRK21S_KORD_CMD_ACTIVE, true);
        TLOG(TOUCH_LOG_MED, "%s: start scan in HAL korD", "zrk21s_start_scan");
        kord = 1;
    }
    // Both words take the same value, so ACTIVE here means that the Kord runs the active scan; it
    // is 0 while a host-run scan is going. They are written even if a register access failed.
    chip->scan.update_state(ZRK20X_MCU, kord);
    chip->scan.update_state(ZRK20X_ACTIVE, kord);
    return r;
}

// Stops the scan by the route the MCU state calls for, then clears the status, the idle control
// and all four chip states on either route. Errors are gathered in r and no step returns early, so
// the interrupt enable is put back even after a failure.
int zrk21s_stop_scan(void) {
    u16 inten = 0;
    int r = read(ZRK21S_REG_IRQ_ENABLE, &inten);
    // The frame interrupt is masked for the length of the stop, while kept holds the value to put
    // back at the end. With 0x0220 enabled, 0x0200 is written now; kept starts as 0x0220 and
    // disable_crc_err_int can still change it.
    u16 kept = inten;
    if (inten & kIrqFrame) r |= write(ZRK21S_REG_IRQ_ENABLE, static_cast<u16>(inten & ~kIrqFrame));
    chip->access.chip.disable_crc_err_int(&kept);

    if (chip->scan.get_state(ZRK20X_MCU) == 1) {
        TLOG(TOUCH_LOG_MED, "%s Stopping korD with KORD_ABORT_WITH_SCANOFF", "zrk21s_stop_scan");
        if (chip->mcu.mcu_logging_enabled && chip->mcu.stop_mcu_logging != nullptr)
            chip->mcu.stop_mcu_logging();
        // With no send_command the result is -1, which leads to the forced stop below.
        int k = chip->mcu.send_command != nullptr
                    ? chip->mcu.send_command(ZRK21S_KORD_CMD_DEACTIVATE, false)
                    : -1;
        chip->access.chip.delay(ZRK21S_KORD_DEACTIVATE_WAIT_US);
        // Polled even after a failed send: the Kord may have taken it.
        k |= chip->mcu.check_deactivation != nullptr ? chip->mcu.check_deactivation() : -1;
        // The Kord did not confirm that it let go, so the host takes the scan down itself. k is
        // not merged into r: the return value tells of register accesses, not of the refused
        // deactivation.
        if (k != 0) {
            u16 st = 0;
            r |= read(ZRK21S_REG_STATUS, &st);
            TLOG(TOUCH_LOG_MED, "%s entry TSISTAT=0x%x", "zrk21s_stop_scan",
                 static_cast<unsigned>(st));
            r |= write(ZRK21S_REG_CPUCTRL, 0);
            chip->access.chip.delay(chip->scan.stop_scan_timeout);
            // Read again after the wait, because the loop below decides on this value whether any
            // forcing is needed.
            r |= read(ZRK21S_REG_STATUS, &st);
            TLOG(TOUCH_LOG_MED, "%s mcu running TSISTAT=0x%x", "zrk21s_stop_scan",
                 static_cast<unsigned>(st));
            u16 cmd = 0;
            r |= read(ZRK21S_REG_SCAN_COMMAND, &cmd);
            // The stopped command word is written first, and the forced-stop bit is added to it
            // only for the loop.
            cmd = static_cast<u16>(cmd & ZRK21S_SCAN_STOP_MASK);
            r |= write(ZRK21S_REG_SCAN_COMMAND, cmd);
            chip->access.chip.delay(1500);
            cmd = static_cast<u16>(cmd | ZRK21S_SCAN_FORCED_STOP);
            // Nine passes of 1500 give at most 13500 delay units. The loop ends as soon as the
            // active bit drops, and the forced stop is repeated only on passes where status bit
            // 0x1000 is set. A frame still active after that is logged, and the common teardown
            // goes on.
            for (int pass = 0; pass < 9 && (st & kScanActive) != 0; ++pass) {
                if (st & 0x1000u) r |= write(ZRK21S_REG_SCAN_COMMAND, cmd);
                chip->access.chip.delay(1500);
                r |= read(ZRK21S_REG_STATUS, &st);
            }
            if (st & kScanActive) TLOG(TOUCH_LOG_MED, "Frame is still active");
        }
    } else {
        r |= stop_hal_scan();
    }
    // One two-word transfer writes the status just read back to its own register and zero to the
    // word after it. A status bit raised after the read is therefore not among the ones written.
    u16 st[2] = {0, 0};
    r |= read(ZRK21S_REG_STATUS, &st[0]);
    TLOG(TOUCH_LOG_MED, "%s final TSISTAT=0x%x", "zrk21s_stop_scan", static_cast<unsigned>(st[0]));
    r |= chip->access.chip.write(ZRK21S_REG_STATUS, st, 2);
    r |= write(ZRK21S_REG_IDLE_CTRL, 0);
    // Restored after the status write, so the frame interrupt stays masked until the old status
    // has been dealt with.
    r |= write(ZRK21S_REG_IRQ_ENABLE, kept);
    // All states drop to 0 whatever r says. A caller that needs to know the former state has to
    // read it before stopping.
    chip->scan.update_state(ZRK20X_MCU, 0);
    chip->scan.update_state(ZRK20X_ACTIVE, 0);
    chip->scan.update_state(ZRK20X_IDLE, 0);
    chip->scan.update_state(ZRK20X_TTW, 0);
    return r;
}

// Sets TSTMOD to 0x0400 and back to 0, with the access sequence run afresh before each write.
// Errors are only gathered, so a failure in the first half does not keep the register from being
// returned to 0.
int zrk21s_stop_scan_workaround(void) {
    int r = chip->access.access_sequence();
    r |= write(ZRK21S_REG_TSTMOD, 0x0400);
    r |= chip->access.access_sequence();
    r |= write(ZRK21S_REG_TSTMOD, 0);
    return r;
}

// Stops only the Kord's idle scan: the interrupt enable, status and idle control registers are
// left as they are, unlike in zrk21s_stop_scan. chip->mcu.send_command must be set. The states are
// cleared even if the command fails.
int zrk21s_stop_scan_kord_idle(void) {
    const int r = chip->mcu.send_command(ZRK21S_KORD_CMD_STOP_IDLE, false);
    chip->access.chip.delay(chip->scan.stop_scan_timeout);
    chip->scan.update_state(ZRK20X_MCU, 0);
    chip->scan.update_state(ZRK20X_TTW, 0);
    chip->scan.update_state(ZRK20X_IDLE, 0);
    chip->scan.update_state(ZRK20X_ACTIVE, 0);
    return r;
}

// Builds one mode word from the scan kind and the self-capacitance pulses, then writes it with the
// matching interrupt enable. Free run gives 0x01 with no pulses, 0x05 with rx only, 0x45 with tx
// only and 0x85 with both.
int zrk21s_set_scan_mode(zrk20x_scan_mode mode, bool mop_en) {
    const u16 tx = sensor_config.info.selfcap_tx_pulses;
    const u16 rx = sensor_config.info.selfcap_rx_pulses;
    u16 base = 0;
    if (mode == ZRK20X_MUTUAL_FREE_RUN) {
        base = (tx != 0 || rx != 0) ? 5 : 1;
    } else if (mode == ZRK20X_MUTUAL_SINGLE_SHOT) {
        // Single shot has the same 4 added for self-capacitance, but the noise scan goes without
        // it even when pulses are configured.
        base = (chip->config.get_inuse_scan_mode() == kNoiseScan || (tx == 0 && rx == 0)) ? 0 : 4;
    } else {
        TLOG(TOUCH_LOG_ERR, "%s: Unrecognized mode %u", "zrk21s_set_scan_mode",
             static_cast<unsigned>(mode));
        // Returns before any register or interrupt parameter is touched, so the former mode stays
        // in force.
        return -1;
    }
    u16 word = base;
    if (tx != 0 && rx != 0)
        word = static_cast<u16>(base | 0x80u);
    else if (tx != 0)
        word = static_cast<u16>(base | 0x40u);

    u16 inten = kIrqFrame;
    // The ready words must follow the interrupt that is enabled, or frames would be looked for
    // under the wrong bits. Where the configuration rules the multi-operating-point scan out, the
    // ready words are left as they were.
    if (hw_mop_multi_drive()) {
        if (mop_en) {
            (void)zrk_set_irq_param(FRAME_A_READY, kReadyAMop);
            (void)zrk_set_irq_param(FRAME_B_READY, kReadyBMop);
            inten = kIrqFrameMop;
        } else {
            (void)zrk_set_irq_param(FRAME_A_READY, kReadyA);
            (void)zrk_set_irq_param(FRAME_B_READY, kReadyB);
        }
    }
    // Takes the mask by address and may change it, so it has to run before the write to the enable
    // register.
    chip->access.chip.enable_crc_err_int(&inten);
    TLOG(TOUCH_LOG_MED, "%s: KORD_TSIMOD 0x%x", "zrk21s_set_scan_mode",
         static_cast<unsigned>(word));
    // The same word goes to the Kord's memory and to the register, so both agree whichever side
    // runs the scan.
    int r = write(ZRK21S_KORD_SCAN_MODE, word);
    r |= write(ZRK21S_REG_SCAN_MODE, word);
    r |= write(ZRK21S_REG_IRQ_ENABLE, inten);
    if (r != 0)
        TLOG(TOUCH_LOG_ERR, "%s: Failed to set mode %u", "zrk21s_set_scan_mode",
             static_cast<unsigned>(mode));
    return r;
}

// Without a context the update is dropped without an error, and an unknown selection is ignored.
void zrk21s_com_update_chip_state(zrk20x_chip_states selection, u16 state) {
    sAfeContext* c = pAfeCtx;
    if (c == nullptr) return;
    switch (selection) {
        case ZRK20X_IDLE:
            c->Kord_idle = state;
            break;
        case ZRK20X_TTW:
            c->Kord_TTW = state;
            break;
        case ZRK20X_MCU:
            c->Kord_state = state;
            break;
        case ZRK20X_ACTIVE:
            c->Kord_active = state;
            break;
        default:
            break;
    }
}

// Answers 0 both for a missing context and for an unknown selection, which callers cannot tell
// from a state that is off.
u16 zrk21s_com_get_chip_state(zrk20x_chip_states selection) {
    const sAfeContext* c = pAfeCtx;
    if (c == nullptr) return 0;
    switch (selection) {
        case ZRK20X_IDLE:
            return c->Kord_idle;
        case ZRK20X_TTW:
            return c->Kord_TTW;
        case ZRK20X_MCU:
            return c->Kord_state;
        case ZRK20X_ACTIVE:
            return c->Kord_active;
        default:
            return 0;
    }
}

// The rx pulses stand for the column drive and the tx pulses for the row drive; only their being
// nonzero counts here, not how many there are.
e_self_cap_scan_mode zrk21s_get_self_cap_scan_mode(void) {
    const bool tx = sensor_config.info.selfcap_tx_pulses != 0;
    const bool rx = sensor_config.info.selfcap_rx_pulses != 0;
    if (tx && rx) return E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE;
    if (rx) return E_SELF_CAP_2D_COL_DRIVE_ONLY;
    if (tx) return E_SELF_CAP_2D_ROWAB_DRIVE_ONLY;
    return E_SELF_CAP_UNSUPPORTED;
}

// Loads thresholds, baseline and Kord words for an idle scan from the current operating point. A
// failed write does not stop the rest; it only shows in the result. A null baseline or zero words
// leaves the baseline memory as it is.
int zrk21s_idle_setup(i16* baseline, size_t words, u16 control) {
    // No operating point before the configuration is taken.
    if (op_mode == nullptr) return -1;
    const tsc_op_mode_s& m = *op_mode;
    int r = write(ZRK21S_REG_MC_IDLE_PTHD, static_cast<u16>(m.mc.idle.pthd));
    if (common_param.flag_is_common_mode_promising_touch) {
        r |= write(ZRK21S_REG_PTS_PTHD, static_cast<u16>(m.mc.pts.pthd));
        // The bit is only gathered here and reaches the chip with the control write further down.
        // This branch leaves both negative threshold registers at their former values.
        control = static_cast<u16>(control | kIdleCommonMode);
    } else {
        r |= write(ZRK21S_REG_MC_IDLE_NTHD, static_cast<u16>(m.mc.idle.nthd));
        r |= write(ZRK21S_REG_PTS_PTHD, static_cast<u16>(m.mc.pts.pthd));
        r |= write(ZRK21S_REG_PTS_NTHD, static_cast<u16>(m.mc.pts.nthd));
    }
    r |= write(ZRK21S_REG_SC_IDLE_PTHD, static_cast<u16>(m.sc.idle.pthd));
    r |= write(ZRK21S_REG_SC_IDLE_NTHD, static_cast<u16>(m.sc.idle.nthd));
    if (baseline != nullptr && words != 0) {
        // The baseline buffer holds one raw frame.
        const size_t n = words < ZRK21S_MEM_FRAME_B ? words : ZRK21S_MEM_FRAME_B;
        r |= chip->access.chip.write(ZRK21S_MEM_BASELINE, reinterpret_cast<u16*>(baseline),
                                     static_cast<u16>(n));
    }
    // Three bits each: partial at 9 to 11, mutual idle at 6 to 8, self-capacitance at 3 to 5.
    // Shifts of 2, 3 and 4 give 0x400 + 0xC0 + 0x20 = 0x4E0. A shift above 7 loses its upper bits,
    // so 9 would be written as 1.
    r |= write(ZRK21S_REG_IDLE_SHIFT, static_cast<u16>((tsc_config.mc.pts.cfg.bshift & 7u) << 9 |
                                                       (tsc_config.mc.idle.bshift & 7u) << 6 |
                                                       (tsc_config.sc.idle.bshift & 7u) << 3));
    // Written once the thresholds, baseline and shifts are in place, so the control does not take
    // effect on old values.
    r |= write(ZRK21S_REG_IDLE_CTRL, control);
    const bool manual = (common_param.idle_mode & MANUAL_THRESHOLDING) != 0;
    const bool detect = (common_param.idle_mode & MANUAL_THR_DETECTMODE) != 0;
    // Manual thresholding is bit 0 and its detect mode bit 8, set independently: both together
    // give 0x0101.
    r |= write(ZRK21S_KORD_MANUAL_THRESHOLD,
               static_cast<u16>((manual ? 1u : 0u) | (detect ? 0x100u : 0u)));
    r |= write(kKordSingleDrive, common_param.flag_is_single_drive_en ? 1 : 0);
    r |= write(kKordStartDelay, tsc_config.scan.active_scan_start_delay_time);
    const u16 wdog = (sensor_config.err_config.afe_err_recovery_mask & kWdogRecoveryBit) ? 1 : 0;
    r |= write(ZRK21S_KORD_WDOG_RECOVERY, wdog);
    TLOG(TOUCH_LOG_MED, "%s: KordWDOGEnable=0x%x ManualTHREnable= 0x%x", "zrk21s_idle_setup",
         static_cast<unsigned>(wdog), static_cast<unsigned>(manual ? 1 : 0));
    r |= chip->op_pt.set_scan_rate(tsc_config.scan.idle.frame_rate);
    const auto& c = chip->config;
    // Touch-to-wake runs without buttons, so the Kord is told of zero button channels there.
    r |= write(ZRK21S_KORD_BUTTON_RX,
               chip->config.get_inuse_scan_mode() == kTtwScan ? 0 : c.button.rx_count);
    const sensor_button_s& b = sensor_config.button;
    // Packs three flags into bits 0 to 2 and the tx count into bits 3 to 5. Dedicated rx and tx
    // with a count of 3 give 2 + 4 + 24 = 0x1E.
    r |= write(0x0CAC,
               static_cast<u16>((b.self_cap_based & 1u) | (b.dedicated_rx & 1u) << 1 |
                                (b.dedicated_tx & 1u) << 2 | (b.tx_count_of_data & 7u) << 3));
    r |= write(0x0D8C, static_cast<u16>(c.display2d.ycfg[0] & 0x07FFu));
    r |= write(0x0D8D, c.display2d.ycfg[1]);
    r |= write(0x0CAD, static_cast<u16>(c.button.ycfg[0] & 0x07FFu));
    r |= write(0x0CAE, c.button.ycfg[1]);
    r |= write(0x0CAF, c.button.xcfg[0]);
    r |= write(0x0CB0, c.button.xcfg[1]);
    r |= write(0x0D8F, static_cast<u16>(m.mc.button_pts.pthd));
    r |= write(0x0D90, static_cast<u16>(m.mc.button_pts.nthd));
    r |= write(0x0DDC, static_cast<u16>(m.mc.button_scc.pthd));
    r |= write(0x0DDD, static_cast<u16>(m.mc.button_scc.nthd));
    r |= write(0x0DDE, static_cast<u16>(m.mc.button.pthd));
    r |= write(0x0DDF, static_cast<u16>(m.mc.button.nthd));
    r |= write(kKordIdlePulses, tsc_config.scan.selfcp_rx_idle_scan_pulses);
    return r;
}

// Decodes in software only when neither the hardware nor the drive scheme has made that needless,
// image mask bit 0 asks for it and touch-to-wake is off; every other case takes the convolve
// routine.
void zrk21s_convert_frame(i16* deconvolved, i16* convolved) {
    if (deconvolved == nullptr || convolved == nullptr) return;
    const sensor_semi_incell_s& s = sensor_config.semi_incell;
    const bool decode = !common_param.flag_is_hardware_mop_en &&
                        !common_param.flag_is_single_drive_en && pAfeCtx != nullptr &&
                        (pAfeCtx->image_mask & 1u) != 0 &&
                        !(s.enabled && s.scan_type == ZRK_SEMI_INCELL_V_H_SYNC) &&
                        chip->scan.get_state(ZRK20X_TTW) == 0;
    if (decode)
        zrk_com_deconvolve_with_0D(deconvolved, convolved);
    else
        zrk_com_convolve_with_0D(deconvolved, convolved);
    // Runs after either branch and works in place, with deconvolved as both source and
    // destination.
    chip->frame_process.apply_ignore_matrix(
        deconvolved, deconvolved, chip->config.ignore_matrix_panel_order_rx_flip,
        sensor_config.post_proc.ignore_matrix_enable, chip->config.inuserawframe.primarycap_data);
}

// The extraction has to match the scan that filled the frame, so it follows the chip states. Idle
// is tested first and wins if both states are set; with neither set the buffers stay untouched.
void zrk21s_process_idle_scan_frame(i16* dptr, i16* conv) {
    if (dptr == nullptr || conv == nullptr) return;
    if (chip->scan.get_state(ZRK20X_IDLE)) {
        if (common_param.idle_mode & SELF_CAP_COL)
            zrk_com_extract_selfCap_with_0D(dptr, conv);
        else
            zrk_com_extract_partialCap_with_0D(dptr, conv);
    } else if (chip->scan.get_state(ZRK20X_TTW)) {
        if (chip->config.ttw_support_mode == kTtwPartialSupport)
            zrk_com_extract_partialCap_with_0D(dptr, conv);
        else if (chip->config.ttw_support_mode == kTtwSelfSupport)
            zrk_com_extract_selfCap_with_0D(dptr, conv);
    }
}

// Slot 0 takes the current operating point and slots 1 to 3 the tags from the buffer, so op_pt_idx
// needs four entries. The count is zeroed before the early return, so a stale one is not left
// behind.
void zrk21s_process_tag(zrk_bscan_tag* tag, i16* buf) {
    if (tag == nullptr) return;
    tag->num_op_pt = 0;
    if (!tsc_config.scan.active.bscan_capability || buf == nullptr) return;
    tag->op_pt_idx[0] = pAfeCtx != nullptr ? pAfeCtx->op_pt_index : 0;
    for (u16 k = 0; k < kTagWords; ++k) {
        const u16 w = static_cast<u16>(buf[k]);
        // The no-tag mark is passed on without a lookup. num_op_pt is 3 even then, so a reader has
        // to check each slot.
        tag->op_pt_idx[k + 1] = w == kNoTag ? kNoTag : zrk_com_bscan_lookup_get_idx(w);
    }
    tag->num_op_pt = kTagWords;
}

void zrk21s_populate_mcu_data(mcu_state_info* s, i16* buf) {
    if (s == nullptr || buf == nullptr) return;
    const u16 base = chip->mcu.shared_mem_saddr;
    // Turns a Kord address into an index of the buffer, which must be a copy of the shared memory
    // from its start. With a base of 0x0D00, 0x0D93 is word 0x93. The base must not lie above
    // 0x0D93, and the copy must reach 0x0DB1.
    auto at = [&](u16 addr) { return static_cast<u16>(buf[addr - base]); };
    s->nScanType = at(0x0D93);
    s->nFrameRate = at(0x0DAF);
    s->nReserved1 = at(0x0DA8);
    s->nReserved2 = at(0x0DB1);
    s->nReserved3 = at(0x0D95);
    s->nReserved4 = at(0x0D96);
}

// Fills the partial area from the table at the start of the same RAM: first the cycles of the
// partial scan, then those of the split part. With 3 partial cycles and a split of 2, words 0 to
// 11 go to 132 and words 12 to 23 to 144. The RAM must hold at least 400 words.
void zrk21s_update_partial_scan_polarity_ram(void) {
    i16* ram = common_param.mut_pol_ram;
    if (ram == nullptr) return;
    const size_t pc = zrk21s_partial_count;
    const size_t sc = split_count;
    const size_t area = kPartialLast - kPartialFirst + 1;
    const size_t n = pc * kPolarityWordsPerCycle;
    size_t first = n < area ? n : area;
    // Above 33 cycles the source runs past word 131 into the destination, hence memmove.
    memmove(ram + kPartialFirst, ram, first * sizeof(i16));
    if (sc == 0 || first >= area) return;
    size_t src = sc * kPolarityWordsPerCycle;
    // Steps one cycle on when the parities differ, so the source cycle is odd or even just as the
    // partial count is. A split of 2 after 3 cycles starts at cycle 3, not 2.
    if ((sc & 1u) != (pc & 1u)) src += kPolarityWordsPerCycle;
    if (src >= ZRK21S_POLARITY_WORDS) return;
    size_t m = area - first < n ? area - first : n;
    // Keeps the second copy from reading past the end of the polarity table.
    if (src + m > ZRK21S_POLARITY_WORDS) m = ZRK21S_POLARITY_WORDS - src;
    memmove(ram + kPartialFirst + first, ram + src, m * sizeof(i16));
}

// Words 300 to 311 lie inside the area that the partial update can fill, so when its copy reaches
// that far, whichever routine runs last decides them.
void zrk21s_generate_selfcap_polarity_ram(void) {
    u16* ram = reinterpret_cast<u16*>(common_param.mut_pol_ram);
    if (ram == nullptr) return;
    const sensor_semi_incell_s& s = sensor_config.semi_incell;
    const u16 dp = (s.enabled && s.scan_type == ZRK_SEMI_INCELL_V_H_SYNC) ? 3 : 2;
    // Multiplying by 5 repeats the two-bit value in both halves of a nibble: 2 becomes 0xA and 3
    // becomes 0xF. The full word is then 0xAAAA or 0xFFFF.
    const u16 nib = static_cast<u16>(dp * 5);
    const u16 four = static_cast<u16>(nib << 12 | nib << 8 | nib << 4 | nib);
    ram[300] = ram[301] = ram[302] = four;
    // Three nibbles moved up by one, leaving the lowest nibble zero: 0xAAA0 or 0xFFF0.
    ram[303] = static_cast<u16>((nib << 8 | nib << 4 | nib) << 4);
    static const u16 kPad1[12] = {0,      0,      0,      0,      0x0001, 0x9AA8,
                                  0x0001, 0x9AAF, 0xAA64, 0x0002, 0xAA64, 0x000F};
    static const u16 kPad2[8] = {0xAAAA, 0xEFFE, 0xAAAA, 0xEFFF, 0xFFBA, 0xAAAB, 0xFFBA, 0xAAAF};
    // Twelve words from 120 end at 131, just below the partial area.
    memcpy(ram + 120, kPad1, sizeof(kPad1));
    memcpy(ram + 304, kPad2, sizeof(kPad2));
}
