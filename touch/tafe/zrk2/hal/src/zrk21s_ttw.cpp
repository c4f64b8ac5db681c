// ZRK21S idle and touch-to-wake under the Kord: handing the scan to the Kord
// and back, reading and scaling its gesture feed, and the Kord logging
// switches.
//
// An entry whose image is missing answers -1 but still completes: the Kord
// is started on the image it holds, which serves no such scan, and the chip
// states record the hand-over that was made.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/touch_log.h"
#include "hal/zrk20s_uimg.h"
#include "hal/zrk21s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"
#include "hal/zrk_kord_fw.h"
#include "touchplat/touch_platform.h"
#include "zrkguard/zrk_guard_values.h"

namespace {

// Has neither of the frame interrupt bits used for active scans (0x0020 and 0x0400), so single
// frames do not interrupt the host while the Kord scans.
constexpr u16 kIrqKordOnly = 0x0200;
constexpr u16 kMaxFeedWords = ZRK21S_FEED_MAX_BYTES / 2;

// Idle/touch-to-wake log mask bits (upper half of the debug mask).
constexpr u16 kLogActive = 1u << 1;
// The mask bits differ from the control word bits below; zrk21s_check_and_start_kord_logging
// translates one set into the other.
constexpr u16 kLogIdle = 1u << 4;
constexpr u16 kLogIdleBaseline = 1u << 5;
constexpr u16 kLogIdleShared = 1u << 6;
constexpr u16 kLogTtwIdle = 1u << 8;
constexpr u16 kLogTtwBaseline = 1u << 9;
constexpr u16 kLogTtwActive = 1u << 10;
constexpr u16 kLogTtwFastBaseline = 1u << 12;
constexpr u16 kLogTtwPerFrame = 1u << 13;
constexpr u16 kLogTtwShared = 1u << 14;

// Kord logging control word bits.
constexpr u16 kCtlFrames = 0x01;
constexpr u16 kCtlBaseline = 0x02;
constexpr u16 kCtlActive = 0x04;
constexpr u16 kCtlFastBaseline = 0x08;
constexpr u16 kCtlPerFrame = 0x10;
constexpr u16 kCtlShared = 0x20;

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
int read(u16 addr, u16* v) {
    return chip->access.chip.read(addr, v, 1);
}
void set_state(zrk20x_chip_states s, u16 v) {
    chip->scan.update_state(s, v);
}

// The image of `mode` exists whole inside the kept copy and speaks the
// model's protocol, so the load cannot refuse it once the scan has stopped.
bool image_present(afe_hal_fw_mode mode) {
    // The lock is held until the last use of image, since the pointer refers to the shared
    // firmware copy.
    zrk_fw_lock();
    u16* image = nullptr;
    // The protocol word, second from the end, is read only once the lookup has succeeded and image
    // has been set.
    const bool ok = zrk_fw_get_image(mode, ZRK21S_KORD_IMAGE_WORDS, &image) == 0 &&
                    image[ZRK21S_KORD_IMAGE_WORDS - 2] == chip->mcu.supported_protocol;
    zrk_fw_unlock();
    return ok;
}

bool ttw_image_present() {
    const u16 slot = chip->config.ttw_fw;
    // The slot comes from configuration, so it is checked against MAX_FW before it is used as an
    // image number.
    return slot < MAX_FW && image_present(static_cast<afe_hal_fw_mode>(slot));
}

// The idle entries share everything after their own registers.
enum class IdleKind { Partial, SelfCap };

const char* idle_name(IdleKind k) {
    return k == IdleKind::Partial ? "zrk21s_idle_partial_Kord" : "zrk21s_idle_selfcap_Kord";
}

// The refusals every idle entry makes before it touches the chip.
bool idle_refused(IdleKind k) {
    // A refusal here leaves the running scan as it was, because nothing has been written or
    // stopped yet.
    const char* fn = idle_name(k);
    const bool partial = k == IdleKind::Partial;
    if ((common_param.idle_mode & (partial ? PARTIAL_SCAN_MC : SELF_CAP_COL)) == 0) {
        if (partial)
            TLOG(TOUCH_LOG_ERR, "%s Partial scan not enabled in config!", fn);
        else
            TLOG(TOUCH_LOG_ERR, "%s Self cap idle mode not enabled in config!", fn);
        return true;
    }
    // Idle can lead to touch-to-wake but not the other way round: zrk21s_ExitTTWKord has to come
    // first.
    if (chip->scan.get_state(ZRK20X_TTW) != 0) {
        TLOG(TOUCH_LOG_ERR, "%s Invalid state transition from TTW to idle!", fn);
        return true;
    }
    // The idle thresholds come from the operating point. This refusal is the one that writes no
    // log line.
    return op_mode == nullptr;
}

// Stops the scan, sets up the registers and Kord parameters, loads the idle image where there is a
// container, then sends the command. Interrupts are off throughout, and there is no early return,
// so enable_irq is reached even after a failure.
int enter_idle(IdleKind k, i16* baseline) {
    const char* fn = idle_name(k);
    const u16 tx = sensor_config.info.selfcap_tx_pulses;
    const u16 rx = sensor_config.info.selfcap_rx_pulses;
    int r = chip->access.chip.disable_irq();
    r |= chip->scan.stop_scan();
    u16 mode_word = 0;
    u16 bpriod;
    if (k == IdleKind::Partial) {
        // The partial count sits from bit 12 up, or from bit 13 when there is a split. A count of
        // 3 gives 0x3000 or 0x6000. Only counts up to 15, or 7 with a split, fit; higher bits are
        // cut off by the cast.
        const unsigned shift = split_count != 0 ? 13u : 12u;
        const u16 base = static_cast<u16>(zrk21s_partial_count << shift);
        // The low bits are the same words that zrk21s_set_scan_mode builds for free run. With 3
        // partial cycles, no split and both kinds of pulses the mode is 0x3085.
        u16 bits = 0x0001;
        if (tx != 0 && rx != 0)
            bits = 0x0085;
        else if (tx != 0)
            bits = 0x0045;
        else if (rx != 0)
            bits = 0x0005;
        mode_word = static_cast<u16>(base | bits);
        r |= write(ZRK21S_REG_SCAN_MODE, mode_word);
        bpriod = tsc_config.mc.pts.cfg.bpriod;
    } else {
        bpriod = tsc_config.sc.idle.bpriod;
    }
    // Written after the stop, because zrk21s_stop_scan ends by putting the former enable word
    // back.
    r |= write(ZRK21S_REG_IRQ_ENABLE, kIrqKordOnly);
    r |= write(ZRK21S_REG_IDLE_BASELINE_PERIOD,
               zrk21s_baseline_period(tsc_config.scan.idle.frame_rate, bpriod));
    r |= chip->init.setup_idle(baseline, chip->config.inuserawframe.frame_data, 0);
    r |= write(ZRK21S_KORD_IDLE_TO_ACTIVE_RATE, chip->scan.idle_to_active_scan_rate);
    if (k == IdleKind::Partial) {
        TLOG(TOUCH_LOG_MED, "%s: KORD_TSIMOD 0x%x", fn, static_cast<unsigned>(mode_word));
        // The Kord's copy of the mode follows only for the partial scan; self-capacitance idle
        // keeps the mode words already in place.
        r |= write(ZRK21S_KORD_SCAN_MODE, mode_word);
    }
    r |= zrk21s_ConfigParamsToKord();
    zrk21s_check_and_start_kord_logging(ZRK20X_IDLE);
    if (zrk21s_kord_container()) {
        if (!image_present(IDLE_FW)) {
            TLOG(TOUCH_LOG_ERR, "%s IDLE FW doesn't exist", fn);
            // A result of -1 has all bits set, so the later |= steps cannot hide it, and the
            // hand-over still runs to its end.
            r = -1;
        } else {
            r |= zrk21s_check_and_load_firmware(IDLE_FW, false, ZRK21S_KORD_FLAG_IDLE);
        }
    }
    // The flag has to be up before the idle command; zrk21s_start_scan and the touch-to-wake entry
    // take it down again.
    r |= write(ZRK21S_KORD_IDLE_FLAG, 1);
    r |= chip->mcu.send_command(
        k == IdleKind::Partial ? ZRK21S_KORD_CMD_PARTIAL_IDLE : ZRK21S_KORD_CMD_SELF_IDLE, true);
    // Set only now because stopping the scan clears the states. They are recorded even if r is
    // nonzero.
    set_state(ZRK20X_MCU, 1);
    set_state(ZRK20X_IDLE, 1);
    // Nonzero tx pulses are also what zrk21s_start_scan requires before it gives the active scan
    // to the Kord.
    if (tx != 0) set_state(ZRK20X_ACTIVE, 1);
    r |= chip->access.chip.enable_irq();
    return r;
}

// The touch-to-wake image (from a container; the scan is stopped, so no
// deactivation first), then the parameter blocks and the idle words
// touch-to-wake clears.
int ttw_image_and_parameters(bool container) {
    const auto& cfg = chip->config;
    int r = 0;
    if (container) {
        TLOG(TOUCH_LOG_MED, "%s loading TTW FW=%d TTW_SUPPORT=%d", "zrk21s_EnterTTWKord",
             static_cast<int>(cfg.ttw_fw), static_cast<int>(cfg.ttw_support_mode));
        if (!ttw_image_present()) {
            TLOG(TOUCH_LOG_ERR, "TTW FW =%d doesn't exist", static_cast<int>(cfg.ttw_fw));
            r = -1;
        } else {
            r = zrk21s_check_and_load_firmware(static_cast<afe_hal_fw_mode>(cfg.ttw_fw), true,
                                               cfg.ttw_support_mode);
        }
    }
    // The in-use parameters change to the touch-to-wake set before the parameter blocks are sent;
    // zrk21s_ExitTTWKord changes them back.
    chip->config.update_inuse_param(ZRK_TTW_SCAN);
    r |= zrk21s_update_configparams_for_mcu();
    r |= zrk21s_EdgeSuppressionConfigParamsToKord();
    TLOG(TOUCH_LOG_MED, "%s: KORD_MANUAL_THR_ENABLE_IDLEMODE = 0x%x", "zrk21s_EnterTTWKord", 0u);
    // These four words may still hold values from an idle entry, which can set each of them, and
    // would otherwise carry over into touch-to-wake.
    r |= write(ZRK21S_KORD_MANUAL_THRESHOLD, 0);
    r |= write(ZRK21S_KORD_BUTTON_RX, 0);
    r |= write(ZRK21S_KORD_WDOG_RECOVERY, 0);
    r |= write(ZRK21S_KORD_IDLE_FLAG, 0);
    return r;
}

// Feed range of an axis of `channels` channels, as the Kord's 16-bit word.
u16 feed_range(u16 channels) {
    // Multiplied in 32 bits and then cut to the Kord's word size, so a product above 65535 wraps.
    return static_cast<u16>(u32{channels} * ZRK21S_KORD_UNITS_PER_CHANNEL);
}

}  // namespace

extern "C" {

// A result of -1 can mean a refusal that changed nothing or a failure partway through the entry.
// In the second case the states already say idle.
int zrk21s_idle_partial_Kord(i16* baseline) {
    if (idle_refused(IdleKind::Partial)) return -1;
    const int r = enter_idle(IdleKind::Partial, baseline);
    if (r != 0) TLOG(TOUCH_LOG_ERR, "%s failed (%d)", "zrk21s_idle_partial_Kord", r);
    return r;
}

int zrk21s_idle_selfcap_Kord(i16* baseline) {
    TLOG(TOUCH_LOG_MED, "%s Enter", "zrk21s_idle_selfcap_Kord");
    if (idle_refused(IdleKind::SelfCap)) return -1;
    const int r = enter_idle(IdleKind::SelfCap, baseline);
    TLOG(TOUCH_LOG_MED, "%s Exit (%d)", "zrk21s_idle_selfcap_Kord", r);
    return r;
}

// Self-capacitance wins when both idle bits are set, the same preference
// zrk21s_process_idle_scan_frame uses to extract the frames. With neither bit set, the partial
// entry refuses.
int zrk21s_idle_mode_Kord(i16* baseline) {
    if (common_param.idle_mode & SELF_CAP_COL) return zrk21s_idle_selfcap_Kord(baseline);
    return zrk21s_idle_partial_Kord(baseline);
}

// Both branches save the Kord's scan mode, load the image and parameters, put the mode back and
// send the command last. The states are recorded even if a step failed.
int zrk21s_EnterTTWKord(void) {
    const bool multi = zrk21s_kord_container();
    int r = chip->access.chip.disable_irq();
    u16 mode_word = 0;
    // Tested before stop_scan, since stopping clears the idle state this choice depends on.
    if (chip->scan.get_state(ZRK20X_IDLE) == 1) {
        TLOG(TOUCH_LOG_MED, "Enter TTW after entering active idle, and dont call zrk21s_suspend");
        r |= chip->scan.stop_scan();
        // Kept across the image load and the parameter blocks, so that whatever they do to the
        // word, the Kord starts with the mode it had.
        r |= read(ZRK21S_KORD_SCAN_MODE, &mode_word);
        r |= ttw_image_and_parameters(multi);
        zrk21s_check_and_start_kord_logging(ZRK20X_TTW);
        r |= write(ZRK21S_KORD_SCAN_MODE, mode_word);
        r |= chip->mcu.send_command(ZRK21S_KORD_CMD_TTW, true);
    } else {
        stop_timer();
        r |= chip->scan.stop_scan();
        r |= read(ZRK21S_KORD_SCAN_MODE, &mode_word);
        r |= ttw_image_and_parameters(multi);
        r |= write(ZRK21S_KORD_SCAN_MODE, mode_word);
        zrk21s_check_and_start_kord_logging(ZRK20X_TTW);
        // Needed only on this branch: coming from idle, enter_idle has already set this interrupt
        // word, and the stop puts back what it found.
        r |= write(ZRK21S_REG_IRQ_ENABLE, kIrqKordOnly);
        r |= chip->mcu.send_command(ZRK21S_KORD_CMD_TTW, true);
        if (r != 0) TLOG(TOUCH_LOG_ERR, "%s failed", "zrk21s_EnterTTWKord");
    }
    if (pAfeCtx != nullptr) pAfeCtx->is_in_special_spi_mode = false;
    set_state(ZRK20X_MCU, 1);
    set_state(ZRK20X_TTW, 1);
    // The idle state must be 0 here, because zrk21s_process_idle_scan_frame tests it before
    // touch-to-wake and would pick the wrong extraction.
    set_state(ZRK20X_IDLE, 0);
    set_state(ZRK20X_ACTIVE, 0);
    r |= chip->access.chip.enable_irq();
    return r;
}

// Brings back the active image, then the parameters, scan rate, scan mode and scan, in that order.
// A missing image sets the result to -1, but the scan is still started.
int zrk21s_ExitTTWKord(void) {
    int r = chip->scan.stop_scan();
    if (zrk21s_kord_container()) {
        if (!image_present(ACTIVE_FW)) {
            TLOG(TOUCH_LOG_ERR, "%s ACTIVE FW doesn't exist", "zrk21s_ExitTTWKord");
            r = -1;
        } else {
            r |= zrk21s_check_and_load_firmware(ACTIVE_FW, true, ZRK21S_KORD_FLAG_ACTIVE);
        }
    }
    set_state(ZRK20X_MCU, 0);
    set_state(ZRK20X_TTW, 0);
    set_state(ZRK20X_IDLE, 0);
    set_state(ZRK20X_ACTIVE, 0);
    // Comes before the start, as zrk21s_start_scan reads the in-use scan mode to decide whether
    // the host or the Kord scans.
    chip->config.update_inuse_param(ZRK_NORMAL_SCAN);
    r |= chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    // The scan starts with the same multi-operating-point choice as the
    // interrupt enable the mode step writes, so its frames raise the line.
    r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_FREE_RUN, true);
    zrk21s_check_and_start_kord_logging(ZRK20X_ACTIVE);
    r |= chip->scan.start_scan(true);
    // Keeps the low 16 bits as a signed value, so the 65535 that stop_hal_scan makes of a failure
    // is returned as -1.
    return static_cast<int16_t>(r);
}

// Reads the feed's address and size from the Kord, fetches the feed and lets zrk_feed_walk turn it
// into strokes. If the address or size cannot be read it returns early, with the strokes of the
// former feed still in place.
int zrk21s_GetCoOrds(void) {
    if (pAfeCtx == nullptr) return -1;
    AUE_Info& a = pAfeCtx->AUEInfo;
    u16 addr = 0;
    int r = read(ZRK21S_KORD_FEED_ADDR, &addr);
    TLOG(TOUCH_LOG_MED, "%s FEED_ADDRS = %x", "zrk21s_GetCoOrds", static_cast<unsigned>(addr));
    u16 announced = 0;
    r |= read(ZRK21S_KORD_FEED_SIZE, &announced);
    // Holds the announced size, not the clamped one, so a reader must not take it as the number of
    // bytes in feedCoOrd.
    a.FEED_SIZE = announced;
    TLOG(TOUCH_LOG_MED, "%s FEED_SIZE = %d", "zrk21s_GetCoOrds", static_cast<int>(announced));
    if (r != 0) return r;
    for (u16& len : a.StrokeLength) len = 0;
    a.NoOfStrokes = 0;
    u16 size = announced;
    if (size > ZRK21S_FEED_MAX_BYTES) {
        size = ZRK21S_FEED_MAX_BYTES;
        TLOG(TOUCH_LOG_ERR, "%s FEED_SIZE larger than supported (%u)", "zrk21s_GetCoOrds",
             static_cast<unsigned>(ZRK21S_FEED_MAX_BYTES));
    }
    // The size is in bytes and the read in words, so an odd last byte is dropped.
    u16 words = static_cast<u16>(size / 2);
    u16* feed = a.feedCoOrd;
    u16* out = a.CoOrdForAUE;
    if (feed == nullptr || out == nullptr) {
        a.FEED_SIZE = 0;
        return -1;
    }
    if (words > kMaxFeedWords) words = kMaxFeedWords;
    if (words != 0) {
        const int rr = chip->access.chip.read(addr, feed, words);
        r |= rr;
        // A failed read leaves nothing to walk.
        if (rr != 0) words = 0;
    }
    if (touch_ztrc_listening()) (void)touch_ztrc_send_data("KYT_TTW_DATA_READ: ENTER; ID : %d", 0);
    const u16 head = words != 0 ? feed[0] : 0;
    // Also catches a clamped, odd or unread feed: 7 announced bytes give 3 words, and 6 differs
    // from 7. This only logs; the walk still runs on the words that were read.
    if (head != ZRK21S_FEED_HEADER || 2u * words != announced)
        TLOG(TOUCH_LOG_ERR, "%s feedCoOrd[0] = %x", "zrk21s_GetCoOrds",
             static_cast<unsigned>(head));
    // Stores the header word itself, so ZRK21S_FEED_HEADER here means a good header and 0 can mean
    // that nothing was read.
    a.TTWerr = head;

    const auto& d = chip->config.display2d;
    zrk_feed_walk(&a, feed, words, feed_range(d.tx_count), feed_range(d.rx_count));
    return r;
}

// Scales one point in place, with the same axis ranges as the feed. The buffer must hold two words
// from perframegesturedataoffset on, the offset also given to the Kord when per-frame logging
// starts.
void zrk21s_convert_to_screen_coordinates(i16* buf) {
    if (buf == nullptr || pAfeCtx == nullptr) return;
    u16* p = reinterpret_cast<u16*>(buf) + chip->config.perframegesturedataoffset;
    const auto& d = chip->config.display2d;
    // A separate pair, so both results are complete before either input word is overwritten.
    u16 out[2];
    zrk_feed_scale_point(&pAfeCtx->AUEInfo, p[0], p[1], feed_range(d.tx_count),
                         feed_range(d.rx_count), out);
    p[0] = out[0];
    p[1] = out[1];
}

bool zrk21s_check_mcu_idle_ttw_debug(u16 debug_mask) {
    return (common_param.idle_ttw_log_mask & debug_mask) != 0;
}

void zrk21s_set_idle_ttw_logging_mask(u16 log_mask) {
    // The configured bits are merged in, so a caller can add to them but not clear them: 0x0010
    // configured and 0x0020 passed give 0x0030. The Kord sees the change at the next
    // zrk21s_check_and_start_kord_logging.
    common_param.idle_ttw_log_mask = static_cast<u16>(tsc_config.idle_ttw_debug_mask | log_mask);
    TLOG(TOUCH_LOG_MED, "Log Mask is %04X", static_cast<unsigned>(common_param.idle_ttw_log_mask));
}

// Translates the mask bits of one state into the Kord's control word. For idle, a mask of 0x0070
// gives frames, baseline and shared memory, 0x01 + 0x02 + 0x20 = 0x23.
void zrk21s_check_and_start_kord_logging(zrk20x_chip_states selection) {
    const u16 m = common_param.idle_ttw_log_mask;
    u16 w = 0;
    bool on = false;
    bool special_off = false;
    auto has = [m](u16 bit) { return (m & bit) != 0; };
    int r = 0;
    switch (selection) {
        case ZRK20X_IDLE:
            // The baseline bit counts only together with the frame bit; a mask of 0x0020 alone
            // leaves the word at 0.
            if (has(kLogIdle)) {
                w = static_cast<u16>(kCtlFrames | (has(kLogIdleBaseline) ? kCtlBaseline : 0));
                on = special_off = true;
            }
            if (has(kLogIdleShared)) {
                w = static_cast<u16>(w | kCtlShared);
                on = special_off = true;
            }
            break;
        case ZRK20X_TTW:
            if (has(kLogTtwIdle)) {
                // Both baselines depend on the idle frame bit in the same way: a mask of 0x1100
                // gives 0x01 + 0x08 = 0x09.
                w = static_cast<u16>(kCtlFrames | (has(kLogTtwBaseline) ? kCtlBaseline : 0) |
                                     (has(kLogTtwFastBaseline) ? kCtlFastBaseline : 0));
                on = special_off = true;
            }
            if (has(kLogTtwActive)) {
                w = static_cast<u16>(w | kCtlActive);
                on = special_off = true;
            }
            if (has(kLogTtwPerFrame)) {
                w = static_cast<u16>(w | kCtlPerFrame);
                // The Kord needs the place of the gesture data before the control word turns
                // per-frame logging on. This case alone leaves the special SPI mode as it is.
                r |= write(ZRK21S_KORD_GESTURE_OFFSET, chip->config.perframegesturedataoffset);
                on = true;
            }
            if (has(kLogTtwShared)) {
                w = static_cast<u16>(w | kCtlShared);
                on = special_off = true;
            }
            break;
        case ZRK20X_ACTIVE:
            // Active logging has no control bit, so the word stays 0 and only the host's flags
            // change.
            if (has(kLogActive)) on = special_off = true;
            break;
        default:
            break;
    }
    // Written even when it is 0, which ends whatever logging the former state had asked for.
    r |= write(ZRK21S_KORD_LOG_CONTROL, w);
    if (r != 0) TLOG(TOUCH_LOG_ERR, "%s failed (%d)", "zrk21s_check_and_start_kord_logging", r);
    // Only ever raised here; zrk21s_stop_kord_logging takes it down. zrk21s_stop_scan reads it to
    // decide whether logging must be stopped before the Kord is deactivated.
    if (on) chip->mcu.mcu_logging_enabled = true;
    if (special_off && pAfeCtx != nullptr) pAfeCtx->is_in_special_spi_mode = false;
}

// Does nothing unless logging is on, so it can be called after a frame without first asking.
void zrk21s_unpause_kord_during_logging(void) {
    if (chip->mcu.mcu_logging_enabled)
        (void)write(ZRK21S_KORD_LOG_UNPAUSE_ADDR, ZRK21S_KORD_LOG_UNPAUSE_WORD);
}

void zrk21s_stop_kord_logging(void) {
    // Lowered before the control word is cleared, so zrk21s_unpause_kord_during_logging stops
    // writing from here on, even if the register write fails.
    chip->mcu.mcu_logging_enabled = false;
    (void)write(ZRK21S_KORD_LOG_CONTROL, 0);
}

}  // extern "C"
