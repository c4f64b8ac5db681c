// ZRK20S Kord microcontroller: the image it runs in each mode, its command
// and status words, the parameter blocks in its shared memory, and the
// hand-overs of the scan between the host and the Kord (idle partial
// scanning, touch-to-wake).
//
// The idle entry whose image is missing, or fails to load, answers -1 but
// still completes: the Kord is started on the image it holds, which serves
// no idle scan. The touch-to-wake entry is refused without its image before
// the host scan stops, and a load that fails after it stopped brings host
// scanning back: its own steps skip the start there. The touch-to-wake
// hand-overs record their chip state here, so the idle entry's guard and the
// frame typing see it.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk20s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"
#include "hal/zrk_irq.h"
#include "hal/zrk_kord_fw.h"
#include "hal/zrk_model_steps.h"
#include "zrkguard/zrk_guard_values.h"

namespace {

constexpr uint8_t kTraceFile = 9;
constexpr u16 kCpuRun = 1, kCpuStop = 0;
constexpr u32 kLoadDeactivateWaitUs = 20000;
constexpr u32 kModeDeactivateWaitUs = 19000;
constexpr u32 kAbortWaitUs = 1000;
constexpr u16 kIdleCommonMode = 0x0400;
constexpr u32 kMaxBaselinePeriod = 1023;
constexpr u16 kIdleFreeRun = 1;
constexpr u16 kFrameBufferB = ZRK20S_MEM_FRAME_B;
constexpr size_t kPolarityWordsPerCycle = 4;
constexpr size_t kPartialFirst = 132;

struct Word {
    u16 addr;
    u16 value;
};

int put(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
int send(u16 command, bool init) {
    return chip->mcu.send_command(command, init);
}
void set_state(zrk20x_chip_states s, u16 v) {
    chip->scan.update_state(s, v);
}
void trace() {
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
}

template <size_t N>
int put_all(const Word (&words)[N]) {
    int r = 0;
    for (const Word& w : words) r |= put(w.addr, w.value);
    return r;
}

// Stops the Kord before another image goes in or another mode starts; one
// that does not stop is halted by its control word, so nothing runs on a
// changing image. The deactivation's statuses.
int deactivate(u32 wait_us) {
    int r = send(ZRK20S_KORD_CMD_DEACTIVATE, false);
    chip->access.chip.delay(wait_us);
    r |= chip->mcu.check_deactivation();
    if (r != 0) (void)put(ZRK20S_REG_CPUCTRL, kCpuStop);
    return r;
}
int deactivate_for_load() {
    return deactivate(kLoadDeactivateWaitUs);
}
int stop_for_mode_change() {
    return deactivate(kModeDeactivateWaitUs);
}

// 0 when the image is in place (loaded now or before), else the failure.
int check_and_load(afe_hal_fw_mode mode, bool stopped) {
    return zrk_fw_check_and_load(mode, ZRK20S_KORD_IMAGE_WORDS,
                                 stopped ? nullptr : deactivate_for_load, zrk_com_load_firmware,
                                 nullptr);
}

// The low byte of the partial count, repeated in the high byte with split
// scanning.
u16 partial_word() {
    const u16 low = zrk20s_partial_count & 0xFFu;
    return split_count != 0 ? static_cast<u16>(low << 8 | low) : low;
}

u16 capped_period(u16 rate, u16 bpriod) {
    const u32 p = u32{rate} * bpriod / 1000u;
    return static_cast<u16>(p < kMaxBaselinePeriod ? p : kMaxBaselinePeriod);
}

// The host scan comes back after a hand-over that could not complete.
void restore_host_scanning() {
    (void)put(ZRK20S_REG_CPUCTRL, kCpuStop);
    set_state(ZRK20X_MCU, 0);
    set_state(ZRK20X_IDLE, 0);
    set_state(ZRK20X_TTW, 0);
    chip->config.update_inuse_param(ZRK_NORMAL_SCAN);
    (void)chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    (void)chip->scan.set_scan_mode(ZRK20X_MUTUAL_FREE_RUN, true);
    (void)chip->scan.start_scan(false);
    (void)chip->access.chip.enable_irq();
}

bool ttw_slot(afe_hal_fw_mode* mode) {
    const u16 fw = chip->config.ttw_fw;
    if (fw >= MAX_FW) return false;
    *mode = static_cast<afe_hal_fw_mode>(fw);
    return true;
}

bool ttw_image_present() {
    afe_hal_fw_mode mode = ACTIVE_FW;
    if (ttw_slot(&mode) && zrk_fw_has_image(mode, ZRK20S_KORD_IMAGE_WORDS)) return true;
    TLOG(TOUCH_LOG_ERR, "TTW FW =%d doesn't exist", static_cast<int>(chip->config.ttw_fw));
    trace();
    return false;
}

int load_ttw_image() {
    const auto& cfg = chip->config;
    TLOG(TOUCH_LOG_MED, "%s loading TTW FW=%d TTW_SUPPORT=%d", "zrk20s_EnterTTWKord",
         static_cast<int>(cfg.ttw_fw), static_cast<int>(cfg.ttw_support_mode));
    afe_hal_fw_mode mode = ACTIVE_FW;
    if (!ttw_slot(&mode)) return ZRK_FW_MISSING;
    return check_and_load(mode, true);
}

}  // namespace

extern "C" {

int zrk20s_mcu_send_command(u16 command, bool init) {
    if (!init) return put(ZRK20S_REG_MCU_COMMAND, command);
    int r = put(ZRK20S_KORD_POLARITY_FLAG, 0);
    r |= put(ZRK20S_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER);
    r |= put(ZRK20S_REG_MCU_COMMAND, command);
    r |= put(ZRK20S_REG_CPUCTRL, kCpuRun);
    return r;
}

int zrk20s_parse_kordstat(u16* type, u16 value) {
    return zrk_model_parse_kordstat(type, value);
}

int zrk20s_ttw_continue(void) {
    return send(ZRK20S_KORD_CMD_TTW, false);
}

int zrk20s_update_mcu_param(zrk20x_mcu_params id, u16 value) {
    switch (id) {
        case ZRK20X_MCU_DEBUG:
            return put(ZRK20S_KORD_DEBUG, value);
        case ZRK20X_MCU_STROKE_TIMEOUT:
            return put(ZRK20S_KORD_STROKE_TIMEOUT,
                       value != 0 ? preClassifier_cfg.strk.stroke_timeout : u16{1});
        default:
            TLOG(TOUCH_LOG_MED, "%s: unknown mcu param id(%d)", "zrk20s_update_mcu_param",
                 static_cast<int>(id));
            return 0;
    }
}

int zrk20s_check_kord_deactivated(void) {
    const int r = zrk_model_kord_stopped(ZRK20S_REG_CPUCTRL, "zrk20s_check_kord_deactivated");
    if (r != 0) trace();
    return r;
}

int zrk20s_runtime_based_ConfigParams_for_mcu(void) {
    // No operating point before the configuration is taken.
    if (op_mode == nullptr) return -1;
    const tsc_op_mode_mc_s& mc = op_mode->mc;
    const tsc_scan_s& scan = tsc_config.scan;
    const sensor_button_s& b = sensor_config.button;
    const auto& c = chip->config;
    const u16 shifts = static_cast<u16>((u32{tsc_config.mc.pts.cfg.bshift} << 9 & 0x0E00u) |
                                        (tsc_config.mc.gesture_idle.bshift & 7u) << 6 |
                                        (tsc_config.sc.gesture_idle.bshift & 7u) << 3);
    const u16 button_mode =
        static_cast<u16>((b.self_cap_based & 1u) | (b.dedicated_rx & 1u) << 1 |
                         (b.dedicated_tx & 1u) << 2 | (b.tx_count_of_data & 7u) << 3);
    const Word words[] = {
        {0x0B48, common_param.dco_nmin},
        {0x0B49, common_param.dco_nmax},
        {0x0B3B, scan.gesture_idle.frame_rate},
        {0x0B40, static_cast<u16>(mc.gesture.pthd)},
        {0x0B41, static_cast<u16>(mc.gesture.nthd)},
        {0x0B3E, static_cast<u16>(mc.pts.pthd)},
        {0x0B3F, static_cast<u16>(mc.pts.nthd)},
        {0x0B42, static_cast<u16>(op_mode->sc.idle.pthd)},
        {0x0B43, static_cast<u16>(op_mode->sc.idle.nthd)},
        {0x0B44, shifts},
        {0x0B4B, partial_word()},
        {0x0B45, capped_period(scan.gesture_idle.frame_rate, tsc_config.mc.gesture_idle.bpriod)},
        {0x0C16, c.button.rx_count},
        {0x0C17, button_mode},
        {0x0C14, static_cast<u16>(c.display2d.ycfg[0] & 0x07FFu)},
        {0x0C15, c.display2d.ycfg[1]},
        {0x0C18, static_cast<u16>(c.button.ycfg[0] & 0x07FFu)},
        {0x0C19, c.button.ycfg[1]},
        {0x0C1A, c.button.xcfg[0]},
        {0x0C1B, c.button.xcfg[1]},
        {0x0C1C, static_cast<u16>(mc.button_pts.pthd)},
        {0x0C1D, static_cast<u16>(mc.button_pts.nthd)},
        {0x0B34, kFrameBufferB},
        {0x0B39, partial_word()},
        {ZRK20S_KORD_POLARITY_FLAG, 0},
    };
    static_assert(sizeof(words) / sizeof(words[0]) == 25, "the runtime block is 25 words");
    return put_all(words);
}

int zrk20s_update_configparams_for_mcu(void) {
    const Double_Tap& dt = preClassifier_cfg.dt;
    const Strokes& st = preClassifier_cfg.strk;
    const handBioMetric& hb = preClassifier_cfg.hb;
    const Word words[] = {
        {0x0C03, dt.max_jitter},
        {0x0C04, dt.dist_bw_tap},
        {0x0C05, dt.num_of_frames},
        {0x0C06, dt.disqualify_timeout},
        {0x0B3D, dt.lift_delay},
        {0x0B3C, dt.tap_delay},
        {0x0C02, st.gesture_timeout},
        {0x0BFD, st.stroke_x_boundary},
        {0x0BFE, st.stroke_y_boundary},
        {0x0C00, st.gesture_x_boundary},
        {0x0C01, st.gesture_y_boundary},
        {0x0BFF, st.gesture_num_of_frame},
        {0x0BFB, st.num_of_frames_in_stroke},
        {0x0BFA, st.num_of_strokes},
        {0x0C07, st.stroke_SpX_boundary},
        {0x0C08, st.stroke_SpY_boundary},
        {0x0C0A, hb.col_count_thd},
        {0x0C0B, hb.sum_thd},
        {0x0C0C, hb.var_thd},
        {0x0C0D, hb.sum_jdg},
        {0x0C0E, hb.var_jdg},
        {0x0C0F, tsc_config.scan.gesture_idle.frame_rate},
        {0x0C10, tsc_config.scan.gesture_active.frame_rate},
        {ZRK20S_KORD_DEBUG, 1},
    };
    static_assert(sizeof(words) / sizeof(words[0]) == 24, "the configuration block is 24 words");
    int r = put_all(words);
    r |= zrk20s_runtime_based_ConfigParams_for_mcu();
    return r;
}

void zrk20s_update_partial_scan_polarity_ram(void) {
    i16* ram = common_param.mut_pol_ram;
    if (ram == nullptr) return;
    constexpr size_t kRoom = ZRK20S_POLARITY_WORDS - kPartialFirst;
    size_t size = kPolarityWordsPerCycle * zrk20s_partial_count;
    if (size > kRoom) size = kRoom;
    memmove(ram + kPartialFirst, ram, size * sizeof(i16));
    if (split_count == 0) return;
    size_t from = kPolarityWordsPerCycle * split_count;
    if ((split_count & 1u) != (zrk20s_partial_count & 1u)) from += kPolarityWordsPerCycle;
    const size_t to = kPartialFirst + size;
    size_t n = size;
    if (n > ZRK20S_POLARITY_WORDS - to) n = ZRK20S_POLARITY_WORDS - to;
    if (from >= ZRK20S_POLARITY_WORDS) return;
    if (n > ZRK20S_POLARITY_WORDS - from) n = ZRK20S_POLARITY_WORDS - from;
    memmove(ram + to, ram + from, n * sizeof(i16));
}

void zrk20s_generate_selfcap_polarity_ram(void) {}

int zrk20s_initialize_mcu(void) {
    int r;
    if (zrk_fw_is_container() && !zrk_fw_has_image(ACTIVE_FW, ZRK20S_KORD_IMAGE_WORDS)) {
        TLOG(TOUCH_LOG_ERR, "ACTIVE FW doesn't exist");
        trace();
        r = ZRK_FW_MISSING;
    } else {
        // Without a downloaded image there is nothing to write.
        r = check_and_load(ACTIVE_FW, true);
    }
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "Kord firmware download failed");
        trace();
        return -1;
    }
    TLOG(TOUCH_LOG_MED, "Kord firmware download SPI write successful");
    if (chip->config.update_configparams_for_mcu() != 0) {
        TLOG(TOUCH_LOG_ERR, "KORD config params failed");
        trace();
        return -1;
    }
    TLOG(TOUCH_LOG_MED, "Kord Config params SPI write successful");
    chip->config.update_partial_scan_polarity_ram();
    r = put(ZRK20S_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER);
    r |= put(ZRK20S_REG_CPUCTRL, kCpuStop);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] MCU initialization failed (%d)", r);
        trace();
    }
    set_state(ZRK20X_MCU, 0);
    return r;
}

int zrk20s_idle_setup(i16* baseline, size_t words, u16 control) {
    if (op_mode == nullptr) return -1;
    const tsc_op_mode_s& m = *op_mode;
    int r = put(ZRK20S_REG_MC_IDLE_PTHD, static_cast<u16>(m.mc.idle.pthd));
    r |= put(ZRK20S_REG_PTS_PTHD, static_cast<u16>(m.mc.pts.pthd));
    r |= put(ZRK20S_REG_SC_IDLE_PTHD, static_cast<u16>(m.sc.idle.pthd));
    r |= put(ZRK20S_REG_SC_IDLE_NTHD, static_cast<u16>(m.sc.idle.nthd));
    if (baseline != nullptr && words != 0) {
        // The baseline buffer holds one raw frame.
        const size_t n = words < ZRK20S_FRAME_BUFFER_WORDS ? words : ZRK20S_FRAME_BUFFER_WORDS;
        r |= chip->access.chip.write(ZRK20S_MEM_BASELINE, reinterpret_cast<u16*>(baseline),
                                     static_cast<u16>(n));
    }
    r |= put(ZRK20S_REG_IDLE_SHIFT,
             static_cast<u16>((u32{tsc_config.mc.pts.cfg.bshift} << 9 & 0x0E00u) |
                              (tsc_config.mc.idle.bshift & 7u) << 6 |
                              (tsc_config.sc.idle.bshift & 7u) << 3));
    r |= put(ZRK20S_REG_BASELINE_PERIOD,
             capped_period(tsc_config.scan.idle.frame_rate, tsc_config.mc.pts.cfg.bpriod));
    r |= put(ZRK20S_REG_IDLE_CTRL, static_cast<u16>(control | kIdleCommonMode));
    r |= chip->op_pt.set_scan_rate(tsc_config.scan.idle.frame_rate);
    return r;
}

int zrk20s_stop_scan_kord_idle(void) {
    const int r = send(ZRK20S_KORD_CMD_STOP_IDLE, false);
    chip->access.chip.delay(chip->scan.stop_scan_timeout);
    return r;
}

int zrk20s_active_kord(bool wait_stop) {
    int r = chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    if (wait_stop) {
        r |= send(ZRK20S_KORD_CMD_ABORT, false);
        chip->access.chip.delay(kAbortWaitUs);
    } else {
        r |= put(ZRK20S_REG_CPUCTRL, kCpuStop);
    }
    set_state(ZRK20X_MCU, 0);
    set_state(ZRK20X_IDLE, 0);
    if (wait_stop) r |= chip->mcu.check_deactivation();
    // Nobody else restarts the host scan after the Kord let go of it.
    r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_FREE_RUN, true);
    r |= chip->scan.start_scan(false);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] failed to add message (%d)", r);
        trace();
        return -1;
    }
    return 0;
}

int zrk20s_idle_partial_Kord(i16* baseline) {
    if (chip->scan.get_state(ZRK20X_TTW) != 0) {
        TLOG(TOUCH_LOG_ERR,
             "[ZRK20X] Invalid state transition! , Trying to enter idle when chip is already in "
             "TTW!");
        trace();
        return -1;
    }
    int r = chip->access.chip.disable_irq();
    r |= chip->scan.stop_scan();
    u16 n;
    if (split_count != 0) {
        TLOG(TOUCH_LOG_MED, "Inside split_count of zrk20s_idle_partial_Kord now");
        n = static_cast<u16>((u32{zrk20s_partial_count} << 1) & 0xEu);
    } else {
        n = static_cast<u16>(zrk20s_partial_count & 0xFu);
    }
    r |= put(ZRK20S_REG_SCAN_MODE, static_cast<u16>(n << 12 | kIdleFreeRun));
    r |= put(ZRK20S_REG_IRQ_ENABLE, ZRK20S_IRQ_EN_MCU);
    r |= zrk20s_runtime_based_ConfigParams_for_mcu();
    r |= chip->init.setup_idle(baseline, chip->config.inuserawframe.frame_data, 0);
    r |= put(ZRK20S_KORD_IDLE_TO_ACTIVE_RATE, chip->scan.idle_to_active_scan_rate);
    if (zrk_fw_is_container()) {
        if (!zrk_fw_has_image(IDLE_FW, ZRK20S_KORD_IMAGE_WORDS)) {
            TLOG(TOUCH_LOG_ERR, "IDLE FW doesn't exist");
            trace();
            r = -1;
        } else {
            r |= check_and_load(IDLE_FW, false);
        }
    }
    r |= send(ZRK20S_KORD_CMD_IDLE, true);
    set_state(ZRK20X_MCU, 1);
    set_state(ZRK20X_IDLE, 1);
    r |= chip->access.chip.enable_irq();
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "failed to add message (%d)", r);
        trace();
        return r;
    }
    return 0;
}

int zrk20s_ExitTTWKord(void) {
    int r = stop_for_mode_change();
    if (zrk_fw_is_container()) {
        if (!zrk_fw_has_image(ACTIVE_FW, ZRK20S_KORD_IMAGE_WORDS)) {
            TLOG(TOUCH_LOG_ERR, "ACTIVE FW doesn't exist");
            trace();
            r = -1;
        } else {
            r |= check_and_load(ACTIVE_FW, true);
        }
    }
    set_state(ZRK20X_MCU, 0);
    set_state(ZRK20X_TTW, 0);
    set_state(ZRK20X_IDLE, 0);
    set_state(ZRK20X_ACTIVE, 0);
    chip->config.update_inuse_param(ZRK_NORMAL_SCAN);
    r |= chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_FREE_RUN, true);
    r |= chip->scan.start_scan(false);
    return static_cast<int16_t>(r);
}

int zrk20s_EnterTTWKord(void) {
    const bool multi = zrk_fw_is_container();
    // Without its image the Kord cannot watch: refused before anything
    // changes, so the caller stays where it was.
    if (multi && !ttw_image_present()) return -1;
    int r = chip->access.chip.disable_irq();
    if (chip->scan.get_state(ZRK20X_IDLE) == 1) {
        TLOG(TOUCH_LOG_MED, "Enter TTW after entering active idle, and dont call zrk20s_suspend");
        r |= stop_for_mode_change();
    } else {
        stop_timer();
        r |= chip->scan.stop_scan();
    }
    chip->config.update_inuse_param(ZRK_TTW_SCAN);
    r |= zrk20s_runtime_based_ConfigParams_for_mcu();
    if (multi) {
        const int fw = load_ttw_image();
        if (fw != 0) {
            TLOG(TOUCH_LOG_ERR, "[Enable Gesture] SPI operation failed");
            trace();
            restore_host_scanning();
            return fw;
        }
    }
    r |= put(ZRK20S_REG_IRQ_ENABLE, ZRK20S_IRQ_EN_MCU);
    r |= send(ZRK20S_KORD_CMD_TTW, true);
    set_state(ZRK20X_IDLE, 0);
    set_state(ZRK20X_MCU, 1);
    set_state(ZRK20X_TTW, 1);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[Enable Gesture] SPI operation failed");
        trace();
    }
    r |= chip->access.chip.enable_irq();
    return r;
}

}  // extern "C"
