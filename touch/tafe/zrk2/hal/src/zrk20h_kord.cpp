// ZRK20H Kord microcontroller: the firmware it runs in each mode, its
// command and status words, and the hand-overs of the scan between the host
// and the Kord (idle self-capacitance scanning, touch-to-wake).
//
// The hand-overs record the chip states (MCU, IDLE, TTW) even when a step
// failed: the next operation decides from those flags, not from the chip.
// A hand-over whose image is missing is refused before the host scan stops,
// so the controller goes on as it was.
#define TOUCH_LOG_TAG "[HAL] : "

#include "hal/zrk20h_kord.h"

#include "common/touch_log.h"
#include "hal/zrk20h.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "zrkguard/zrk_guard_values.h"
#include "hal/zrk_kord_fw.h"
#include "hal/zrk_model_steps.h"
#include "hal/zrk_irq.h"

namespace {

constexpr u16 kThdDetMask = 0x3C00;
constexpr u16 kIdleDetectMode = 5;
constexpr uint32_t kMaxBaselinePeriod = 1023;
constexpr u16 kBaselineChunkWords = 1024;
constexpr u16 kBaselineMaxWords = ZRK_FRAME_SIZE_BYTES / 2;
constexpr u16 kButtonIdlePthd = 0x0B77;
constexpr u16 kButtonIdleNthd = 0x0B78;

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}

int send(u16 command) {
    return chip->mcu.send_command(command, false);
}

void set_state(zrk20x_chip_states s, u16 v) {
    chip->scan.update_state(s, v);
}

bool multi_image() {
    return zrk_fw_is_container();
}

// The image of `mode` exists and is whole (8,192 words inside the copy).
bool image_present(afe_hal_fw_mode mode) {
    return zrk_fw_has_image(mode, ZRK20H_KORD_IMAGE_WORDS);
}

// Before another image goes into the instruction RAM the Kord must stop.
int deactivate_for_load() {
    int r = send(ZRK20H_KORD_CMD_DEACTIVATE);
    chip->access.chip.delay(ZRK20H_KORD_DEACTIVATE_WAIT_US);
    r |= chip->mcu.check_deactivation();
    if (r != 0)
        TLOG(TOUCH_LOG_ERR, "%s Failed to deactivate MCU", "zrk20h_check_and_load_firmware");
    return r;
}

u16 idle_frame_rate() {
    u16 rate = tsc_config.scan.idle.frame_rate;
    if (chip->scan.active_scan_rate < rate) rate = chip->scan.active_scan_rate;
    return rate;
}

// Baseline memory (0x0000) through the Kord's baseline window; never more
// than the driver's frame buffer holds.
int write_baseline(i16* baseline) {
    int r = write(ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_BASELINE);
    if (baseline != nullptr) {
        u16 words = chip->config.inuserawframe.frame_data;
        if (words > kBaselineMaxWords) words = kBaselineMaxWords;
        for (u16 done = 0; done < words;) {
            const u16 n = static_cast<u16>(
                words - done < kBaselineChunkWords ? words - done : kBaselineChunkWords);
            r |= chip->access.chip.write(static_cast<u16>(ZRK20H_MEM_BASELINE + done),
                                         reinterpret_cast<u16*>(baseline + done), n);
            done = static_cast<u16>(done + n);
        }
    }
    r |= write(ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_CLOSED);
    return r;
}

// The idle image could not be put in place after the host scan had been
// stopped: the Kord must not be started on a partial image, so host
// scanning comes back and the chip states say so.
void restore_host_scanning() {
    (void)write(ZRK20H_REG_CPUCTRL, ZRK20H_KORD_CPU_STOP);
    set_state(ZRK20X_MCU, 0);
    set_state(ZRK20X_IDLE, 0);
    (void)chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    (void)chip->scan.start_scan(false);
    (void)chip->access.chip.enable_irq();
}

// The touch-to-wake image of the configuration exists and is whole.
bool ttw_image_present() {
    const auto& cfg = chip->config;
    if (cfg.ttw_fw < MAX_FW && image_present(static_cast<afe_hal_fw_mode>(cfg.ttw_fw))) return true;
    TLOG(TOUCH_LOG_ERR, "TTW FW =%d doesn't exist", static_cast<int>(cfg.ttw_fw));
    return false;
}

// Touch-to-wake image step of the entry: the load's result.
int load_ttw_image() {
    const auto& cfg = chip->config;
    TLOG(TOUCH_LOG_MED, "%s loading TTW FW=%d TTW_SUPPORT=%d", "zrk20h_EnterTTWKord",
         static_cast<int>(cfg.ttw_fw), static_cast<int>(cfg.ttw_support_mode));
    return zrk20h_check_and_load_firmware(static_cast<afe_hal_fw_mode>(cfg.ttw_fw), false,
                                          cfg.ttw_support_mode);
}

// Active image for leaving the Kord: -1 when the slot is missing.
int load_active_image() {
    if (!image_present(ACTIVE_FW)) {
        TLOG(TOUCH_LOG_ERR, "ACTIVE FW doesn't exist");
        return -1;
    }
    return zrk20h_check_and_load_firmware(ACTIVE_FW, true, ZRK20H_KORD_FLAG_ACTIVE);
}

}  // namespace

extern "C" {

int zrk20h_GetCoOrds(void) {
    return 0;
}

int zrk20h_mcu_send_command(u16 command, bool) {
    return write(ZRK20H_REG_MCU_COMMAND, command);
}

int zrk20h_ttw_continue(void) {
    return write(ZRK20H_REG_MCU_COMMAND, ZRK20H_KORD_CMD_TTW_CONTINUE);
}

int zrk20h_update_mcu_param(zrk20x_mcu_params, u16) {
    return 0;
}

int zrk20h_parse_kordstat(u16* type, u16 word) {
    return zrk_model_parse_kordstat(type, word);
}

int zrk20h_check_kord_deactivated(void) {
    return zrk_model_kord_stopped(ZRK20H_REG_CPUCTRL, "zrk20h_check_kord_deactivated");
}

int zrk20h_check_and_load_firmware(afe_hal_fw_mode mode, bool init, u16) {
    bool already = false;
    // The loader records the image's mode flags only after a whole load,
    // so a failed load is tried again on the next mode change.
    const int r =
        zrk_fw_check_and_load(mode, ZRK20H_KORD_IMAGE_WORDS, init ? nullptr : deactivate_for_load,
                              zrk20h_load_firmware, &already);
    if (already) {
        TLOG(TOUCH_LOG_MED, "%s The right FW has already been loaded",
             "zrk20h_check_and_load_firmware");
        return 0;
    }
    return r;
}

int zrk20h_initialize_mcu(void) {
    int r;
    if (multi_image()) {
        r = load_active_image();
    } else {
        // Without a downloaded image there is nothing to write.
        r = zrk_fw_check_and_load(ACTIVE_FW, ZRK20H_KORD_IMAGE_WORDS, nullptr, zrk20h_load_firmware,
                                  nullptr);
    }
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "Kord firmware download failed");
        return -1;
    }
    TLOG(TOUCH_LOG_MED, "Kord firmware download SPI write successful");
    if (zrk20h_ConfigParamsToKord() != 0) {
        TLOG(TOUCH_LOG_ERR, "Kord config params failed");
        return -1;
    }
    set_state(ZRK20X_MCU, 0);
    return 0;
}

int zrk20h_idle_selfcap_Kord(i16* baseline) {
    TLOG(TOUCH_LOG_MED, "zrk20h_idle_selfcap_Kord E");
    if (chip->scan.get_state(ZRK20X_TTW) != 0) {
        TLOG(TOUCH_LOG_ERR, "%s Invalid state transition from TTW to idle!",
             "zrk20h_idle_selfcap_Kord");
        return -1;
    }
    if (op_mode == nullptr) return -1;
    const bool multi = multi_image();
    // Without an idle image the Kord cannot scan: refuse before the host
    // scan is stopped, so the controller keeps delivering frames.
    if (multi && !image_present(IDLE_FW)) {
        TLOG(TOUCH_LOG_ERR, "IDLE FW doesn't exist");
        return -1;
    }

    int r = chip->access.chip.disable_irq();
    r |= chip->scan.stop_scan();

    u16 detect = kIdleDetectMode;
    if (tsc_config.mc.idle.thd_det != 0) {
        const u16 thd = static_cast<u16>(tsc_config.mc.idle.thd_det & kThdDetMask);
        r |= write(ZRK20H_REG_THD_DET, thd);
        detect = static_cast<u16>(thd | kIdleDetectMode);
    }
    r |= write(ZRK20H_REG_MC_IDLE_PTHD, static_cast<u16>(op_mode->mc.idle.pthd));
    r |= write(ZRK20H_REG_MC_IDLE_NTHD, static_cast<u16>(op_mode->mc.idle.nthd));
    r |= write(ZRK20H_REG_SC_IDLE_PTHD, static_cast<u16>(op_mode->sc.idle.pthd));
    r |= write(ZRK20H_REG_SC_IDLE_NTHD, static_cast<u16>(op_mode->sc.idle.nthd));

    r |= write(ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_PARAM);
    r |= write(kButtonIdlePthd, static_cast<u16>(op_mode->mc.button.pthd));
    r |= write(kButtonIdleNthd, static_cast<u16>(op_mode->mc.button.nthd));
    r |= write(ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_CLOSED);

    r |= write_baseline(baseline);

    r |= write(ZRK20H_REG_BSHIFT, static_cast<u16>(((tsc_config.sc.idle.bshift & 7u) << 3) |
                                                   ((tsc_config.mc.idle.bshift & 7u) << 6)));
    r |= write(ZRK20H_REG_THD_DET, detect);

    const u16 rate = idle_frame_rate();
    TLOG(TOUCH_LOG_MED, " %s Idle frame rate %d ", "zrk20h_idle_selfcap_Kord",
         static_cast<int>(rate));
    uint32_t period = uint32_t{tsc_config.sc.idle.bpriod} * rate / 1000u;
    if (period > kMaxBaselinePeriod) period = kMaxBaselinePeriod;
    r |= write(ZRK20H_REG_BASELINE_PERIOD, static_cast<u16>(period));

    r |= write(ZRK20H_REG_IRQ_ENABLE, ZRK20H_IRQ_EN_MCU);

    TLOG(TOUCH_LOG_MED, "Idle Frame Rate: %d", static_cast<int>(rate));
    r |= chip->op_pt.set_scan_rate(rate);
    TLOG(TOUCH_LOG_MED, " Starting self scan");

    if (multi) {
        const int fw = zrk20h_check_and_load_firmware(IDLE_FW, false, ZRK20H_KORD_FLAG_IDLE);
        if (fw != 0) {
            TLOG(TOUCH_LOG_ERR, "[ZRK20H] idle firmware load failed (%d), host scanning kept", fw);
            restore_host_scanning();
            return -1;
        }
    }
    r |= zrk20h_ConfigParamsToKord();

    set_state(ZRK20X_MCU, 1);
    set_state(ZRK20X_IDLE, 1);
    r |= send(ZRK20H_KORD_CMD_START_IDLE);
    r |= write(ZRK20H_REG_CPUCTRL, ZRK20H_KORD_CPU_RUN);
    set_state(ZRK20X_MCU, 1);
    set_state(ZRK20X_IDLE, 1);

    TLOG(TOUCH_LOG_MED, "[ZRK20H] KORD run start");
    r |= chip->access.chip.enable_irq();
    return r;
}

int zrk20h_active_kord(bool wait_stop) {
    int r;
    if (wait_stop) {
        r = send(ZRK20H_KORD_CMD_ABORT);
        chip->access.chip.delay(ZRK20H_KORD_ABORT_WAIT_US);
    } else {
        r = write(ZRK20H_REG_CPUCTRL, ZRK20H_KORD_CPU_STOP);
    }
    set_state(ZRK20X_MCU, 0);
    set_state(ZRK20X_IDLE, 0);
    if (wait_stop) r |= chip->mcu.check_deactivation();
    r |= chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    r |= chip->scan.start_scan(false);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] failed to add message (%d)", r);
        return -1;
    }
    return 0;
}

int zrk20h_EnterTTWKord(void) {
    const bool multi = multi_image();
    // Without its image the Kord cannot watch: refuse while the host still
    // scans, so the caller can choose another way to stop.
    if (multi && !ttw_image_present()) return -1;
    int r = chip->access.chip.disable_irq();
    if (chip->scan.get_state(ZRK20X_IDLE) == 1) {
        TLOG(TOUCH_LOG_MED, "Enter TTW after entering active idle, and dont call zrk20x_suspend");
        r |= send(ZRK20H_KORD_CMD_DEACTIVATE);
        chip->access.chip.delay(ZRK20H_KORD_DEACTIVATE_WAIT_US);
        r |= chip->mcu.check_deactivation();
        chip->config.update_inuse_param(ZRK_TTW_SCAN);
        r |= zrk20h_ConfigParamsToKord();
        if (multi) r |= load_ttw_image();
        r |= send(ZRK20H_KORD_CMD_TTW_START);
        r |= write(ZRK20H_REG_CPUCTRL, ZRK20H_KORD_CPU_RUN);
    } else {
        stop_timer();
        r |= chip->scan.stop_scan();
        chip->config.update_inuse_param(ZRK_TTW_SCAN);
        r |= zrk20h_ConfigParamsToKord();
        if (multi) r |= load_ttw_image();
        r |= write(ZRK20H_REG_IRQ_ENABLE, ZRK20H_IRQ_EN_MCU);
        r |= send(ZRK20H_KORD_CMD_TTW_START);
        r |= write(ZRK20H_REG_CPUCTRL, ZRK20H_KORD_CPU_RUN);
        if (r != 0) TLOG(TOUCH_LOG_ERR, "[Enable Gesture] SPI operation failed");
    }
    set_state(ZRK20X_MCU, 1);
    set_state(ZRK20X_TTW, 1);
    r |= chip->access.chip.enable_irq();
    return r;
}

int zrk20h_ExitTTWKord(void) {
    int r = send(ZRK20H_KORD_CMD_DEACTIVATE);
    chip->access.chip.delay(ZRK20H_KORD_DEACTIVATE_WAIT_US);
    r |= chip->mcu.check_deactivation();
    if (multi_image()) r |= load_active_image();
    chip->config.update_inuse_param(ZRK_NORMAL_SCAN);
    r |= chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    r |= chip->scan.start_scan(false);
    set_state(ZRK20X_MCU, 0);
    set_state(ZRK20X_TTW, 0);
    set_state(ZRK20X_IDLE, 0);
    return static_cast<int16_t>(r);
}

}  // extern "C"
