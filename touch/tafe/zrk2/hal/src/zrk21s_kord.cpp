// ZRK21S Kord microcontroller: its initialisation and the image it runs in
// each mode, the parameter blocks in its shared RAM, the command mailbox and
// deactivation, leaving a Kord idle scan, and the status words it posts.
#define TOUCH_LOG_TAG "[HAL] : "

#include <math.h>

#include "common/touch_log.h"
#include "hal/zrk21s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"
#include "hal/zrk_irq.h"
#include "hal/zrk_kord_fw.h"
#include "zrkguard/zrk_guard_values.h"

// Turns the host's stored configuration into words in the Kord's shared RAM, drives its CPU
// through the command and CPUCTRL registers, and translates the words it posts into host codes.
// Bring-up opens RAM access, loads an image, writes the parameter blocks and leaves the CPU
// stopped; a command sent with init set then starts it. Later image changes go through
// zrk21s_check_and_load_firmware, which supplies a step that deactivates the running image. The
// flags in chip->scan tell which scans the Kord owns, and the firmware record is accessed under
// zrk_fw_lock.
u16 zrk21s_debug_ttw_mcu = 1;

namespace {

constexpr u16 kByteMask = 0x00FF;
// Edge positions are sent in 1/128 of a channel: 1.5 channels becomes 192, and the largest 16-bit
// word stands for just under 512 channels.
constexpr float kUnitsPerChannel = 128.0f;
constexpr float kMaxWord = 65535.0f;
constexpr u16 kRawFrameWords = 998;

// Zero means success, so callers OR the results of a run of writes and test the total once. After
// several failures the bits are mixed, and only zero or nonzero still has a meaning.
int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}

void set_state(zrk20x_chip_states s, u16 v) {
    chip->scan.update_state(s, v);
}

// Handed to zrk_fw_check_and_load as its deactivation step when an image may already be running.
// The stop is checked even if the command could not be sent, and a failure of either one makes the
// result nonzero.
int deactivate_for_load() {
    int r = chip->mcu.send_command(ZRK21S_KORD_CMD_DEACTIVATE, false);
    chip->access.chip.delay(ZRK21S_KORD_DEACTIVATE_WAIT_US);
    r |= chip->mcu.check_deactivation();
    if (r != 0)
        TLOG(TOUCH_LOG_ERR, "%s Failed to deactivate MCU", "zrk21s_check_and_load_firmware");
    return r;
}

// The partial-scan word: the cycle count, in both bytes with a split scan.
u16 partial_word() {
    // The mask keeps the count to one byte so that the shifted copy cannot overlap it: a count of
    // 3 gives 0x0003 without a split and 0x0303 with one.
    const u16 p = static_cast<u16>(zrk21s_partial_count & kByteMask);
    return split_count != 0 ? static_cast<u16>(p | p << 8) : p;
}

// a / b, 0 for a zero divisor (a pitch the host left out).
float ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// A float edge value as the 16-bit register word: not-a-number, negative and
// infinite values and values above the word are clamped into it.
u16 to_word(float v) {
    // The comparison is negated because a comparison with not-a-number is false; a plain v <= 0
    // test would let it through to the cast, whose result would be undefined.
    if (!(v > 0.0f)) return 0;
    // Must come before the cast, since converting a float beyond the u16 range is undefined in
    // C++. Infinity ends here as well.
    if (v >= kMaxWord) return static_cast<u16>(kMaxWord);
    return static_cast<u16>(v);
}

}  // namespace

extern "C" {

// Takes a snapshot of the flag and releases the lock before returning, so zrk21s_initialize_mcu
// can take the lock again right after the call.
bool zrk21s_kord_container(void) {
    zrk_fw_lock();
    const bool multi = firmware.mul_fw != 0;
    zrk_fw_unlock();
    return multi;
}

u16 zrk21s_baseline_period(u16 rate, u16 bpriod) {
    constexpr u32 kMaxBaselinePeriod = 1023;
    constexpr u32 kPerMille = 1000;
    // The product is formed in 32 bits, which holds even 65535 * 65535. The division drops the
    // remainder: rate 120 with bpriod 50 gives 6, while 120 with 10000 gives 1200 and is capped at
    // 1023.
    const u32 v = u32{rate} * bpriod / kPerMille;
    return static_cast<u16>(v > kMaxBaselinePeriod ? kMaxBaselinePeriod : v);
}

// With init false only the command word is written, which relies on a Kord that is already
// running. With init true the shared words are prepared first and the CPU is started after the
// command.
int zrk21s_mcu_send_command(u16 command, bool init) {
    int r = 0;
    if (init) {
        r |= write(ZRK21S_KORD_POLARITY_FLAG, 0);
        r |= write(ZRK21S_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER);
    }
    r |= write(ZRK21S_REG_MCU_COMMAND, command);
    // The CPU is released last, so that the marker, the cleared polarity flag and the command are
    // in place when it starts. An earlier failed write does not skip this step; it shows in the
    // result.
    if (init) r |= write(ZRK21S_REG_CPUCTRL, ZRK21S_KORD_CPU_RUN);
    return r;
}

// Polls CPUCTRL until it reads 0, pausing after each unsuccessful try, so the longest wait is
// about ZRK21S_KORD_STOP_POLLS times the poll delay. Read errors are collected rather than ending
// the loop, and they stay in the result even when a later poll sees the stop.
int zrk21s_check_kord_deactivated(void) {
    int r = 0;
    for (int i = 0; i < ZRK21S_KORD_STOP_POLLS; ++i) {
        u16 cpuctrl = 0xFFFF;  // an unread value is not a stop
        const int s = chip->access.chip.read(ZRK21S_REG_CPUCTRL, &cpuctrl, 1);
        if (s != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: SPI read CPUCTRL register failed",
                 "zrk21s_check_kord_deactivated");
            r |= s;
        }
        TLOG(TOUCH_LOG_MED, "%s: cpuctrl = 0x%04X", "zrk21s_check_kord_deactivated",
             static_cast<unsigned>(cpuctrl));
        if (s == 0 && cpuctrl == 0) return r;
        chip->access.chip.delay(ZRK21S_KORD_STOP_POLL_US);
    }
    TLOG(TOUCH_LOG_ERR, "%s: cpuctrl not becoming 0", "zrk21s_check_kord_deactivated");
    return r | ZRK21S_KORD_STOP_TIMEOUT_BITS;
}

// Two filters stand before a load: the record check here, for containers with several images, and
// whatever zrk_fw_check_and_load decides. With init true no deactivation step is passed.
int zrk21s_check_and_load_firmware(afe_hal_fw_mode mode, bool init, u16 fw_flag) {
    TLOG(TOUCH_LOG_MED, "%s Load FW: %d", "zrk21s_check_and_load_firmware",
         static_cast<int>(fw_flag));
    zrk_fw_lock();
    // Both conditions count: a set flag is ignored for a single image, which is therefore handed
    // to the loader each time. The lock is dropped before the loader is called.
    const bool held = firmware.mul_fw != 0 && (firmware.current_supported_firmware & fw_flag) != 0;
    zrk_fw_unlock();
    if (held) {
        TLOG(TOUCH_LOG_MED, "%s The right FW has already been loaded",
             "zrk21s_check_and_load_firmware");
        return 0;
    }
    // The store records the image's mode flags only after a whole load and
    // clears them after a failed one, so a refused or broken load is tried
    // again on the next mode change.
    bool already = false;
    return zrk_fw_check_and_load(mode, ZRK21S_KORD_IMAGE_WORDS,
                                 init ? nullptr : deactivate_for_load, zrk_com_load_firmware,
                                 &already);
}

// The steps build on each other: RAM access is opened before the image and parameters are written,
// and a failure in any of these returns -1 at once, before the mailbox, the logging and the MCU
// state are touched.
int zrk21s_initialize_mcu(void) {
    TLOG(TOUCH_LOG_MED, "%s: set write RAM_ACCESS_CTL", "zrk21s_initialize_mcu");
    if (write(ZRK21S_KORD_RAM_ACCESS_ADDR, ZRK21S_KORD_RAM_ACCESS_VALUE) != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: Failed to unblock RAM access", "zrk21s_initialize_mcu");
        return -1;
    }
    int r;
    if (zrk21s_kord_container()) {
        // Bring-up follows a reset: whatever the record says, the
        // instruction RAM no longer holds the image.
        zrk_fw_lock();
        // Without this, the record check in zrk21s_check_and_load_firmware could find the active
        // flag still set from before the reset and return 0 without loading.
        firmware.current_supported_firmware = 0;
        const bool present = firmware.firmware[ACTIVE_FW].size != 0;
        zrk_fw_unlock();
        if (!present) {
            TLOG(TOUCH_LOG_ERR, "%s ACTIVE FW doesn't exist", "zrk21s_initialize_mcu");
            TLOG(TOUCH_LOG_ERR, "%s Kord firmware download failed", "zrk21s_initialize_mcu");
            return -1;
        }
        r = zrk21s_check_and_load_firmware(ACTIVE_FW, true, ZRK21S_KORD_FLAG_ACTIVE);
    } else {
        // A single image is loaded at every start; without a downloaded
        // (whole) image there is nothing to write.
        r = zrk_fw_check_and_load(ACTIVE_FW, ZRK21S_KORD_IMAGE_WORDS, nullptr,
                                  zrk_com_load_firmware, nullptr);
    }
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s Kord firmware download failed", "zrk21s_initialize_mcu");
        return -1;
    }
    TLOG(TOUCH_LOG_MED, "%s Kord firmware download SPI write successful", "zrk21s_initialize_mcu");
    // The parameter hook is mandatory, and a null pointer counts as a failure; the polarity hook
    // below is optional and is skipped when absent.
    if (chip->config.update_configparams_for_mcu == nullptr ||
        chip->config.update_configparams_for_mcu() != 0) {
        TLOG(TOUCH_LOG_ERR, "%s KORD config params failed", "zrk21s_initialize_mcu");
        return -1;
    }
    TLOG(TOUCH_LOG_MED, "%s Kord Config params SPI write successful", "zrk21s_initialize_mcu");
    if (chip->config.update_partial_scan_polarity_ram != nullptr)
        chip->config.update_partial_scan_polarity_ram();
    // From here on errors are gathered in r instead of returning, so the CPU stop and the state
    // update below are still reached after a failed write.
    r = write(ZRK21S_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER);
    zrk21s_stop_kord_logging();
    zrk21s_check_and_start_kord_logging(ZRK20X_ACTIVE);
    // Bring-up ends with the CPU held; zrk21s_mcu_send_command with init set is what writes the
    // run value.
    r |= write(ZRK21S_REG_CPUCTRL, ZRK21S_KORD_CPU_STOP);
    if (r != 0)
        TLOG(TOUCH_LOG_ERR, "%s MCU initialization failed (%d)", "zrk21s_initialize_mcu", r);
    set_state(ZRK20X_MCU, 0);
    return r;
}

// Writes the settings that do not depend on the operating point;
// zrk21s_runtime_based_ConfigParams_for_mcu adds those that do. The block also sets the
// background-scan count to 0, so a list stored earlier by zrk21s_set_bscan_list no longer counts
// after this call.
int zrk21s_ConfigParamsToKord(void) {
    const preClassifer& p = preClassifier_cfg;
    const struct {
        u16 addr;
        u16 value;
    } block[] = {
        {0x0C87, p.dt.max_jitter},
        {0x0C88, p.dt.dist_bw_tap},
        {0x0C89, p.dt.num_of_frames},
        {0x0C8A, p.dt.disqualify_timeout},
        {0x0BC1, p.dt.lift_delay},
        {0x0BC0, p.dt.tap_delay},
        {0x0C86, p.strk.gesture_timeout},
        {0x0C81, p.strk.stroke_x_boundary},
        {0x0C82, p.strk.stroke_y_boundary},
        {0x0C84, p.strk.gesture_x_boundary},
        {0x0C85, p.strk.gesture_y_boundary},
        {0x0C83, p.strk.gesture_num_of_frame},
        {0x0C7F, p.strk.num_of_frames_in_stroke},
        {0x0C7E, p.strk.num_of_strokes},
        {0x0C8B, p.strk.stroke_SpX_boundary},
        {0x0C8C, p.strk.stroke_SpY_boundary},
        {0x0C8E, p.hb.col_count_thd},
        {0x0C8F, p.hb.sum_thd},
        {0x0C90, p.hb.var_thd},
        {0x0C91, p.hb.sum_jdg},
        {0x0C92, p.hb.var_jdg},
        {0x0C93, tsc_config.scan.gesture_idle.frame_rate},
        {0x0C94, tsc_config.scan.gesture_active.frame_rate},
        {ZRK21S_KORD_DEBUG, zrk21s_debug_ttw_mcu},
        {ZRK21S_KORD_TTW_ERROR_EN, p.mcu_ttw_error_en},
        {0x0D8A, 1},
        {ZRK21S_KORD_BSCAN_MODE, 1},
        {ZRK21S_KORD_BSCAN_COUNT, 0},
    };
    int r = 0;
    // A failed write does not end the loop: the remaining words are still sent and the error is
    // reported at the end.
    for (const auto& w : block) r |= write(w.addr, w.value);
    return r;
}

// Needs op_mode to be set and returns -1 before the first write otherwise. The words follow that
// operating point, so they go stale when it changes until this runs again.
int zrk21s_runtime_based_ConfigParams_for_mcu(void) {
    // The thresholds come from the current operating point.
    if (op_mode == nullptr) return -1;
    const tsc_op_mode_s& m = *op_mode;
    int r = write(0x0BCC, common_param.dco_nmin);
    r |= write(0x0BCD, common_param.dco_nmax);
    const u16 f = tsc_config.scan.gesture_idle.frame_rate;
    r |= write(ZRK21S_KORD_GESTURE_IDLE_RATE, f);
    const u16 v = zrk21s_baseline_period(f, tsc_config.mc.gesture_idle.bpriod);
    // Packs three 3-bit shifts into bits 9-11, 6-8 and 3-5. Shifts of 3, 2 and 1 give 0x600 |
    // 0x080 | 0x008 = 0x688; the masks stop a larger value from spilling into its neighbour.
    const u16 shifts = static_cast<u16>((tsc_config.mc.pts.cfg.bshift & 7u) << 9 |
                                        (tsc_config.mc.gesture_idle.bshift & 7u) << 6 |
                                        (tsc_config.sc.gesture_idle.bshift & 7u) << 3);
    const u16 partial = partial_word();
    r |= write(0x0BC4, static_cast<u16>(m.mc.gesture.pthd));
    r |= write(0x0BC5, static_cast<u16>(m.mc.gesture.nthd));
    r |= write(0x0BC2, static_cast<u16>(m.mc.pts.pthd));
    r |= write(0x0BC3, static_cast<u16>(m.mc.pts.nthd));
    r |= write(0x0BC6, static_cast<u16>(m.sc.gesture.pthd));
    r |= write(0x0BC7, static_cast<u16>(m.sc.gesture.nthd));
    r |= write(0x0BC8, shifts);
    r |= write(ZRK21S_KORD_PARTIAL_WORD_B, partial);
    r |= write(ZRK21S_KORD_TTW_BASELINE_PERIOD, v);
    r |= write(ZRK21S_KORD_FRAME_WORDS, kRawFrameWords);
    r |= write(ZRK21S_KORD_PARTIAL_WORD_A, partial);
    r |= write(ZRK21S_KORD_POLARITY_FLAG, 0);
    return r;
}

// The fixed block goes first and the runtime block is tried even if it failed. A missing operating
// point therefore still leaves the fixed parameters written, with a nonzero result.
int zrk21s_update_configparams_for_mcu(void) {
    int r = zrk21s_ConfigParamsToKord();
    r |= zrk21s_runtime_based_ConfigParams_for_mcu();
    return r;
}

// Converts each edge from a distance to pixels, from pixels to sensor channels, subtracts the
// sensor offset and scales by 128. For a distance of 2000, a pixel pitch of 50, a sensor pitch of
// 4000, no offset and no swap, that is 40 pixels, 40 / 80 = 0.5 channel and the word 64.
int zrk21s_EdgeSuppressionConfigParamsToKord(void) {
    if (pAfeCtx == nullptr) return -1;
    const AUE_Info& g = pAfeCtx->AUEInfo;
    const Edge_Suppression& e = preClassifier_cfg.edge_supr;
    const float pixel_rx = g.pixelPitchRxUm, pixel_tx = g.pixelPitchTxUm;
    const float sensor_rx = g.sensorPitchRxUm, sensor_tx = g.sensorPitchTxUm;
    const float xscale = ratio(sensor_rx, pixel_rx);
    const float yscale = ratio(sensor_tx, pixel_tx);
    const float offset_x = ratio(g.sensorToPixelSpaceOffsetRxUm, sensor_rx);
    const float offset_y = ratio(g.sensorToPixelSpaceOffsetTxUm, sensor_tx);
    // The scales are pixels per channel. A swap of the coordinate axes exchanges the two scales
    // but not the offsets, which stay with their own sensor axis.
    const float a = g.coordSwapXY ? xscale : yscale;
    const float b = g.coordSwapXY ? yscale : xscale;
    float left = (ratio(ratio(e.left, pixel_rx), b) - offset_x) * kUnitsPerChannel;
    float right = (ratio(ratio(e.right, pixel_rx), b) - offset_x) * kUnitsPerChannel;
    float top = (ratio(ratio(e.top, pixel_tx), a) - offset_y) * kUnitsPerChannel;
    float bottom = (ratio(ratio(e.bottom, pixel_tx), a) - offset_y) * kUnitsPerChannel;
    // The far limits turn the panel's pixel counts into the same unit: 1440 pixels at 80 pixels
    // per channel are 18 channels, or 2304.
    const float hor_max = (ratio(g.numRxPixel, b) - offset_x) * kUnitsPerChannel;
    const float ver_max = (ratio(g.numTxPixel, a) - offset_y) * kUnitsPerChannel;
    // An edge narrower than the sensor offset comes out negative and is raised to 0, which is also
    // the value logged below. The two limits are logged unclamped and are bounded only by to_word.
    left = fmaxf(left, 0.0f);
    right = fmaxf(right, 0.0f);
    top = fmaxf(top, 0.0f);
    bottom = fmaxf(bottom, 0.0f);
    TLOG(TOUCH_LOG_MED,
         "%s calc: Xscale=%f, Yscale=%f, sensorToPixelSpaceOffsetX=%f, "
         "sensorToPixelSpaceOffsetY=%f",
         "zrk21s_EdgeSuppressionConfigParamsToKord", static_cast<double>(xscale),
         static_cast<double>(yscale), static_cast<double>(offset_x), static_cast<double>(offset_y));
    TLOG(TOUCH_LOG_MED,
         "%s calc: config edge left=%f, top=%f, right=%f, bottom=%f hor_max=%f, ver_max=%f",
         "zrk21s_EdgeSuppressionConfigParamsToKord", static_cast<double>(left),
         static_cast<double>(top), static_cast<double>(right), static_cast<double>(bottom),
         static_cast<double>(hor_max), static_cast<double>(ver_max));
    // The four edges lie at consecutive addresses in the order left, top, right, bottom, which
    // differs from the order they are computed in.
    int r = write(ZRK21S_KORD_EDGE_LEFT, to_word(left));
    r |= write(ZRK21S_KORD_EDGE_LEFT + 1, to_word(top));
    r |= write(ZRK21S_KORD_EDGE_LEFT + 2, to_word(right));
    r |= write(ZRK21S_KORD_EDGE_LEFT + 3, to_word(bottom));
    r |= write(ZRK21S_KORD_EDGE_HOR_MAX, to_word(hor_max));
    r |= write(ZRK21S_KORD_EDGE_HOR_MAX + 1, to_word(ver_max));
    return r;
}

// Three cases follow from the state flags. If the Kord is not running, only the scan rate and the
// idle flag are set; if it also owns the active scan, it is taken out of idle and keeps running;
// if it owned just the idle scan, it is stopped and the host scan restarted. Any error returns -1,
// though the states may already have changed.
int zrk21s_active_kord(bool wait_stop) {
    int r = chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    r |= write(ZRK21S_KORD_IDLE_FLAG, 0);
    if (chip->scan.get_state(ZRK20X_MCU) == 1) {
        if (chip->scan.get_state(ZRK20X_ACTIVE) == 1) {
            // The Kord also runs the active scan: it goes on scanning.
            if (wait_stop && chip->scan.get_state(ZRK20X_IDLE) == 1) {
                TLOG(TOUCH_LOG_MED, "%s Getting Kord out of IDLE", "zrk21s_active_kord");
                // Written straight to the command register with no CPU control, since the Kord
                // must go on running; the delay gives it time to act on the command.
                r |= write(ZRK21S_REG_MCU_COMMAND, ZRK21S_KORD_CMD_IDLE_TO_ACTIVE);
                chip->access.chip.delay(ZRK21S_KORD_ABORT_WAIT_US);
            }
            set_state(ZRK20X_IDLE, 0);
        } else {
            if (wait_stop) {
                r |= chip->mcu.send_command(ZRK21S_KORD_CMD_ABORT, false);
                chip->access.chip.delay(ZRK21S_KORD_ABORT_WAIT_US);
            } else {
                // Without waiting, the CPU is halted directly, with no abort command, delay or
                // check that it has stopped.
                r |= write(ZRK21S_REG_CPUCTRL, ZRK21S_KORD_CPU_STOP);
            }
            // Cleared before the host scan is set up again, so that the scan calls below no longer
            // see the Kord as running.
            set_state(ZRK20X_MCU, 0);
            set_state(ZRK20X_IDLE, 0);
            if (wait_stop) r |= chip->mcu.check_deactivation();
            // Only the idle scan was the Kord's: the host scan comes back, in
            // the active mode word and with the frame interrupt.
            r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_FREE_RUN, true);
            r |= chip->scan.start_scan(true);
        }
    }
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s failed (%d)", "zrk21s_active_kord", r);
        return -1;
    }
    zrk21s_check_and_start_kord_logging(ZRK20X_ACTIVE);
    return 0;
}

// Returns 0 with *type set for a recognised word, and -1 with *type untouched for anything else,
// so callers must check the result before using it.
int zrk21s_parse_kordstat(u16* type, u16 value) {
    if (type == nullptr) return -1;
    // Exact words first: several of them have every log bit set.
    static constexpr struct {
        u16 word;
        u16 type;
    } kWords[] = {
        {ZRK21S_KORD_STAT_DOUBLE_TAP, ZRK_MCU_DOUBLE_TAP},
        {ZRK21S_KORD_STAT_GESTURE, ZRK_MCU_GESTURE},
        {ZRK21S_KORD_STAT_ERR_LENGTH, ZRK_MCU_GESTURE_ERROR},
        {ZRK21S_KORD_STAT_ERR_STROKES, ZRK_MCU_GESTURE_ERROR},
        {ZRK21S_KORD_STAT_ERR_FINGERS, ZRK_MCU_GESTURE_ERROR},
        {ZRK21S_KORD_STAT_IDLE_TOUCH, ZRK_MCU_IDLE_EXIT_FRAME},
        {ZRK21S_KORD_STAT_EARLY_WAKE, ZRK_MCU_EARLY_WAKEUP},
        {ZRK21S_KORD_STAT_IDLE_WDOG, ZRK_MCU_WATCHDOG},
    };
    for (const auto& w : kWords) {
        if (w.word != value) continue;
        *type = w.type;
        return 0;
    }
    // All the log bits must be set, not just some, and logging must be enabled; with logging off
    // such a word is reported as unknown.
    if ((value & ZRK21S_KORD_STAT_LOG_BITS) == ZRK21S_KORD_STAT_LOG_BITS &&
        chip->mcu.mcu_logging_enabled) {
        *type = ZRK_MCU_LOGGING;
        return 0;
    }
    return -1;
}

int zrk21s_ttw_continue(void) {
    return chip->mcu.send_command(ZRK21S_KORD_CMD_TTW, false);
}

// For the stroke timeout the value acts as a switch: 0 writes 1, while any other value writes the
// configured stroke_timeout and not the value itself. An unknown id writes nothing and returns 0.
int zrk21s_update_mcu_param(zrk20x_mcu_params param_id, u16 value) {
    switch (param_id) {
        case ZRK20X_MCU_STROKE_TIMEOUT:
            // 0 ends every stroke at once: single-stroke gestures only.
            return write(ZRK21S_KORD_STROKE_TIMEOUT,
                         value == 0 ? u16{1} : preClassifier_cfg.strk.stroke_timeout);
        case ZRK20X_MCU_DEBUG:
            // Kept in the global so that the next zrk21s_ConfigParamsToKord writes the same
            // setting again instead of undoing it.
            zrk21s_debug_ttw_mcu = value;
            return write(ZRK21S_KORD_DEBUG, value);
        default:
            TLOG(TOUCH_LOG_MED, "%s: unknown mcu param id(%d)", "zrk21s_update_mcu_param",
                 static_cast<int>(param_id));
            return 0;
    }
}

// zrk21s_parse_kordstat folds the three gesture error words into one type; this recovers the cause
// from the same raw word. Other words give AFE_TTW_ERROR_NONE.
int zrk21s_get_mapped_ttw_error_type(u16 value) {
    switch (value) {
        case ZRK21S_KORD_STAT_ERR_LENGTH:
            return AFE_TTW_ERROR_GESTURE_LEN;
        case ZRK21S_KORD_STAT_ERR_STROKES:
            return AFE_TTW_ERROR_STROKE_NUM;
        case ZRK21S_KORD_STAT_ERR_FINGERS:
            return AFE_TTW_ERROR_MULTI_FINGER;
        default:
            return AFE_TTW_ERROR_NONE;
    }
}

int zrk21s_get_mapped_wdog_timeout_type(u16 value) {
    switch (value) {
        case ZRK21S_KORD_STAT_IDLE_WDOG:
            return AFE_WDOG_IDLEMODE_TIMEOUT_ERROR;
        case ZRK21S_KORD_STAT_TTW_WDOG:
            return AFE_WDOG_TTWMODE_TIMEOUT_ERROR;
        default:
            return AFE_WDOG_ERROR_NONE;
    }
}

}  // extern "C"
