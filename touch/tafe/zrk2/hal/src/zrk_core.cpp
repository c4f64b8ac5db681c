// Driver core: the driver context, the platform resources below the AFE
// abstraction, power-up, reset, detection of the controller model by its
// product ID, the model's bring-up and the hardware capability.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "touchplat/kyt_power.h"
#include "osal/mm_memory.h"
#include "osal/mm_osal.h"
#include "common/touch_log.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_access.h"
#include "hal/zrk_kord_fw.h"
#include "hal/zrk_power.h"

namespace {

constexpr uint8_t kTraceFile = 3;
constexpr uint32_t kIrqTimer = 0;
constexpr u32 kImageMaskDefault = 3u;  // low bits of image_mask set at open
constexpr unsigned kIdleTtwMaskShift = 16;
constexpr uint16_t kSelfCapIdleMode = 0x10;  // idle mode bit: self-capacitance Rx scan
constexpr u8 kUnusedButtonTx = 255;
constexpr uint32_t kPlatformMajor = 4;
constexpr uint32_t kPlatformMinor = 0;
constexpr uint32_t kResetLowUs = 20;
constexpr uint32_t kResetSettleUs = 20000;
constexpr uint16_t kDefaultStopScanUs = 15000;
constexpr int32_t kRailOn = 2;

bool rail_configured(const TouchPowerCfg& rail) {
    return rail.name[0] != '\0';
}

// Operating points of noise mode k that carry a frequency.
uint16_t op_modes_of_noise_mode(uint16_t k) {
    uint16_t n = 0;
    for (const tsc_op_mode_s& m : tsc_config.op_modes)
        if (m.mc.frequency != 0 && m.integration_mode == k) ++n;
    return n;
}

// The configuration admits at most TSC_MAX_OP_CLASSES classes per noise mode.
uint16_t class_count(uint16_t k) {
    const uint16_t n = tsc_config.scan.active.integration_mode[k].class_cnt;
    return n > TSC_MAX_OP_CLASSES ? static_cast<uint16_t>(TSC_MAX_OP_CLASSES) : n;
}

template <typename T>
void free_uimg(T*& p) {
    if (p != nullptr) MM_FREE_UIMG(p);
    p = nullptr;
}

}  // namespace

extern "C" {

int zrk_set_irq_param(irq_param_id id, u16 value) {
    if (pAfeCtx == nullptr) return -1;
    irq_param& p = pAfeCtx->irq_param;
    switch (id) {
        case BUFFER_A_ADDRESS:
            p.data.buffer_a = value;
            break;
        case BUFFER_B_ADDRESS:
            p.data.buffer_b = value;
            break;
        case BASELINE_BUFFER_ADDRESS:
            p.data.buffer_bl = value;
            break;
        case RAW_DATA_BUFFER_SIZE:
            p.data.buffer_size = value;
            break;
        case FRAME_A_READY:
            p.status.ready_a = value;
            break;
        case FRAME_B_READY:
            p.status.ready_b = value;
            break;
        case MCU_COMMAND_TTW:
            p.mcu_command.ttw = value;
            break;
        case STOP_SCAN_DELAY:
            p.command.stop_scan_delay = value;
            break;
        case BUFFER_SPCMODE_ADDRESS:
            p.data.buffer_spcmode = value;
            break;
        default:
            TLOG(TOUCH_LOG_ERR, "%s: IRQ parameter %u not supported", __func__,
                 static_cast<unsigned>(id));
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return -1;
    }
    return 0;
}

namespace {

// Self-capacitance scans of the drive lines the detected model really
// delivers: only a model that scans the rows (TX lines) sends them; the
// ZRK20H's sense-line-only profile has none, whatever the sensor
// configuration asks, so the frame layout must not announce a region the
// conversion never fills.
u16 selfcap_tx_scans(const sensor_info_s& info) {
    if (chip == nullptr || chip->scan.get_self_cap_scan_mode == nullptr)
        return info.selfcap_tx_pulses;
    const e_self_cap_scan_mode mode = chip->scan.get_self_cap_scan_mode();
    const bool drives =
        mode == E_SELF_CAP_2D_ROWAB_DRIVE_ONLY || mode == E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE;
    return drives ? info.selfcap_tx_pulses : 0;
}

}  // namespace

int zrk_open(void) {
    if (pAfeCtx == nullptr) {
        auto* ctx = static_cast<sAfeContext*>(MM_MALLOC_UIMG(sizeof(sAfeContext)));
        if (ctx == nullptr) {
            TLOG(TOUCH_LOG_ERR, "%s: Cannot allocate memory for pAfeCtx", __func__);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return -1;
        }
        memset(ctx, 0, sizeof(*ctx));
        pAfeCtx = ctx;
        if (MM_CriticalSection_Create_uImg(&ctx->mutex_data) != 0) {
            ctx->mutex_data = nullptr;
            TLOG(TOUCH_LOG_ERR, "%s: Cannot create pAfeCtx->mutex_data", __func__);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return -1;
        }
        if (MM_CriticalSection_Create_uImg(&ctx->mutex_command) != 0) {
            ctx->mutex_command = nullptr;
            TLOG(TOUCH_LOG_ERR, "%s: Cannot create pAfeCtx->mutex_command", __func__);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return -1;
        }
    }
    sAfeContext* c = pAfeCtx;
    // A context left by an earlier failed open keeps only its locks.
    if (c->mutex_data == nullptr && MM_CriticalSection_Create_uImg(&c->mutex_data) != 0) {
        c->mutex_data = nullptr;
        TLOG(TOUCH_LOG_ERR, "%s: Cannot create pAfeCtx->mutex_data", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    if (c->mutex_command == nullptr && MM_CriticalSection_Create_uImg(&c->mutex_command) != 0) {
        c->mutex_command = nullptr;
        TLOG(TOUCH_LOG_ERR, "%s: Cannot create pAfeCtx->mutex_command", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }

    const sensor_info_s& info = sensor_config.info;
    c->numRx = info.rx_count;
    c->numTx = info.tx_count;
    c->numBkgndScan = info.bscan_pulses;
    c->numSelfCapTxScan = info.selfcap_tx_pulses;
    c->numSelfCapRxScan = info.selfcap_rx_pulses;
    c->numIdleSelfCapRxScan = (tsc_config.scan.selfcp_rx_idle_scan_pulses != 0 &&
                               (tsc_config.scan.idle.mode & kSelfCapIdleMode) != 0)
                                  ? tsc_config.scan.selfcp_rx_idle_scan_pulses
                                  : info.selfcap_rx_pulses;
    c->numTTWSelfCapRxScan = info.selfcap_rx_pulses;
    c->numTTWPartialScan =
        static_cast<u16>(tsc_config.mc.pts.count * (tsc_config.mc.pts.split_count != 0 ? 2 : 1));
    c->numIdlePartialScan = tsc_config.scan.mutcp_idle_scan_pulses != 0
                                ? tsc_config.scan.mutcp_idle_scan_pulses
                                : c->numTTWPartialScan;

    c->frequency_scan = false;
    c->frame_id = 0;
    c->notify = 0;
    c->num_of_frames_since_por = 0;
    c->burst_freq = 0;
    c->scan_interval = 0;
    c->op_pt_index = 0;
    c->int_time = 0;
    c->time_us = 0;
    c->numButton = 0;
    c->numButtonPrimaryScan = 0;
    c->numButtonTx = 0;
    c->is_in_special_spi_mode = false;
    c->image_mask =
        (static_cast<u32>(tsc_config.idle_ttw_debug_mask) << kIdleTtwMaskShift) | kImageMaskDefault;

    const sensor_button_s& btn = sensor_config.button;
    if (btn.count != 0) {
        c->numButton = static_cast<u8>(btn.count);
        c->numButtonPrimaryScan = static_cast<u8>(btn.tx_count_of_data & 0xFF);
        c->numButtonMaxPrimaryScan = static_cast<u8>(info.total_tx_count & 0xFF);
        u8 n = 0;
        for (u8 t : btn.tx_mapping)
            if (t != kUnusedButtonTx) ++n;
        c->numButtonTx = n;
    }

    c->irq_pause_not_proc = true;
    c->frame_size = ZRK_FRAME_SIZE_BYTES;
    c->mcudata_size = ZRK_MCUDATA_SIZE_BYTES;

    // Buffers of an earlier open are reused as they are (same sizes).
    if (c->xfer_buf == nullptr) c->xfer_buf = static_cast<u16*>(MM_MALLOC_UIMG(ZRK_XFER_BUF_BYTES));
    if (c->xfer_buf == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: Cannot allocate memory for pAfeCtx->xfer_buf", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    if (c->frame.tag_data == nullptr)
        c->frame.tag_data = static_cast<i16*>(MM_MALLOC_UIMG(c->frame_size));
    c->frame.data = c->frame.tag_data;
    if (c->frame.tag_data == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: Cannot allocate memory for pAfeCtx->frame.tag_data", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    if (c->frame.spcMode == nullptr)
        c->frame.spcMode = static_cast<i16*>(MM_MALLOC_UIMG(c->frame_size + 6u));
    if (c->frame.spcMode == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: Cannot allocate memory for pAfeCtx->frame.spcMode", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    if (c->frame.baseline == nullptr)
        c->frame.baseline = static_cast<i16*>(MM_MALLOC_UIMG(c->frame_size));
    if (c->frame.baseline == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: Cannot allocate memory for pAfeCtx->baseline", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    if (c->frame.memdump == nullptr)
        c->frame.memdump = static_cast<i16*>(MM_MALLOC_UIMG(c->mcudata_size));
    if (c->frame.memdump == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: Cannot allocate memory for pAfeCtx->frame.memdump", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    c->spi_event_code = 0;
    // Every register access of the models goes through this buffer.
    zrk_chip_access_bind(c->xfer_buf, &c->spi_event_code);

    if (touch_platform_open(kPlatformMajor, kPlatformMinor, &touch_platform, TOUCH_HW_CFG_SIZE) !=
        RET_TS_PLATFORM_OK)
        return -1;

    touch_gpio_config(touch_platform.sResetCfg.GpioNum, touch_platform.sResetCfg.Active);
    touch_gpio_config(touch_platform.sIrqCfg.GpioNum, touch_platform.sIrqCfg.Active);
    touch_timer_open();
    for (const TouchPowerCfg& rail : touch_platform.sTouchPowerCfg)
        if (rail_configured(rail)) touch_olx_open(rail.id, rail.name);
    for (const TouchPowerCfg& rail : touch_platform.sTouchPowerCfg)
        if (rail_configured(rail)) touch_olx_set(rail.id, kRailOn);
    touch_spi_open(&touch_platform.sTouchSpiCfg);

    c->timeout_enb_flag = 0;
    c->set_irq_timer_flag = 0;
    c->Kord_idle = 0;
    c->UpdateBaseline = 0;
    c->Testing = 0;
    c->AUEInfo.TTWmask = 0;
    c->AUEInfo.AUEDataType = 0;
    c->logging_params.bLogTTWGestureInfo = false;
    c->logging_params.bHybridFrameAvailabletoLog = false;
    c->logging_params.bTTWActiveFrameAvailabletoLog = false;
    c->logging_params.bNoFrametoLog = false;
    c->irq_timeout_ms = ZRK_IRQ_TIMEOUT_MS;

    // Their users test these for null.
    if (c->AUEInfo.feedCoOrd == nullptr)
        c->AUEInfo.feedCoOrd = static_cast<u16*>(MM_MALLOC_UIMG(ZRK_FEED_BYTES));
    if (c->AUEInfo.CoOrdForAUE == nullptr)
        c->AUEInfo.CoOrdForAUE = static_cast<u16*>(MM_MALLOC_UIMG(ZRK_COORD_BYTES));

    touch_irq_open(touch_platform.sIrqCfg.GpioNum, touch_platform.IrqTrigger);
    touch_ztrc_tracer_register();
    chip_disable_irq();
    return 0;
}

int zrk_close(void) {
    zrk_fw_release_copy();
    touch_platform_close();
    sAfeContext* c = pAfeCtx;
    if (c == nullptr) return 1;
    zrk_chip_access_bind(nullptr, nullptr);
    free_uimg(c->xfer_buf);
    free_uimg(c->frame.tag_data);
    c->frame.data = nullptr;
    free_uimg(c->frame.spcMode);
    free_uimg(c->frame.baseline);
    free_uimg(c->frame.memdump);
    free_uimg(c->AUEInfo.CoOrdForAUE);
    free_uimg(c->AUEInfo.feedCoOrd);
    if (c->mutex_data != nullptr) MM_CriticalSection_Release_uImg(c->mutex_data);
    if (c->mutex_command != nullptr) MM_CriticalSection_Release_uImg(c->mutex_command);
    pAfeCtx = nullptr;
    MM_FREE_UIMG(c);
    return 0;
}

int verify_chip(u16 afeid) {
    for (int i = 0; i < ZRK_NUM_SUPPORTED_CHIPS; ++i) {
        for (u16 id : supported_chips[i]->chip_ids) {
            if (id == 0) break;
            if (id == afeid) return i;
        }
    }
    return -1;
}

int zrk_init(void) {
    sAfeContext* c = pAfeCtx;
    if (c == nullptr) return -1;
    MM_ScopedLock cmd(c->mutex_command);
    c->timeout_enb_flag = 0;
    c->set_irq_timer_flag = 0;
    c->spi_event_code = 0;
    c->frequency_scan = false;
    c->irq_glitch_count = 0;
    c->irq_glitch_thresh = ZRK_IRQ_GLITCH_THRESH;

    touch_gpio_config(touch_platform.sResetCfg.GpioNum, touch_platform.sResetCfg.Active);
    touch_gpio_config(touch_platform.sIrqCfg.GpioNum, touch_platform.sIrqCfg.Active);
    chip_disable_irq();

    int rails = 0;
    for (const TouchPowerCfg& rail : touch_platform.sTouchPowerCfg) {
        if (!rail_configured(rail)) continue;
        const int r = touch_olx_set(rail.id, kRailOn);
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: failed to turn on power rail %s (%d)", __func__, rail.name, r);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        }
        rails |= r;
    }
    (void)rails;  // a rail that failed to come up does not stop the start

    chip_reset_pin(false);
    Kyt_BusyWait(kResetLowUs);
    chip_reset_pin(true);
    Kyt_BusyWait(kResetSettleUs);

    chip = nullptr;
    chip_uimg = nullptr;
    u16 afeid = 0;
    int index = -1;
    for (int attempt = 0; attempt < ZRK_DETECT_ATTEMPTS; ++attempt) {
        TLOG(TOUCH_LOG_MED, "%s: Reading Product ID", __func__);
        // A failed read must not leave a stale ID to be matched.
        afeid = 0;
        if (chip_read(ZRK_PRODUCT_ID_ADDR, &afeid, 1) != 0) afeid = 0;
        TLOG(TOUCH_LOG_MED, "%s: Product ID = %d / 0x%04x", __func__, static_cast<int>(afeid),
             static_cast<unsigned>(afeid));
        index = verify_chip(afeid);
        if (index >= 0) break;
        TLOG(TOUCH_LOG_ERR, "%s: Touch id invalid! Waiting for AFE to power up", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    }
    if (index < 0) {
        TLOG(TOUCH_LOG_ERR, "%s: AFE not detected!", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    TLOG(TOUCH_LOG_MED, "%s: HW properly detected", __func__);
    chip = supported_chips[index];
    chip_uimg = supported_chips_uimg[index];
    chip->hal_info.afe_id = afeid;
    c->numSelfCapTxScan = selfcap_tx_scans(sensor_config.info);

    int r = chip->init.configure_runtime != nullptr ? chip->init.configure_runtime() : -1;
    if (r < 0) {
        TLOG(TOUCH_LOG_ERR, "%s: configure_runtime() failed (%d)", __func__, r);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    r = chip->init.initialization_sequence != nullptr ? chip->init.initialization_sequence() : -1;
    if (r < 0) {
        TLOG(TOUCH_LOG_ERR, "%s: Failed to initialize AFE scan! (%d)", __func__, r);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    c->notify = 1;
    if (sensor_config.err_config.afe_watchdog_timeout_enable) {
        c->timeout_enb_flag = 1;
        c->set_irq_timer_flag = 1;
        touch_set_timeout(kIrqTimer, c->irq_timeout_ms, 1);
    }
    zrk_power_mark_configured();
    return 0;
}

int zrk_deinit(void) {
    if (pAfeCtx == nullptr) return 0;
    // Nothing to undo; taken so a running handler call ends first.
    MM_ScopedLock cmd(pAfeCtx->mutex_command);
    return 0;
}

int zrk_get_hw_cap(afe_hal_hw_cap* hw_cap) {
    if (hw_cap == nullptr) return -1;
    MM_ScopedLock cmd(pAfeCtx != nullptr ? pAfeCtx->mutex_command : nullptr);
    const sensor_info_s& info = sensor_config.info;
    hw_cap->tx_lines = info.tx_count;
    hw_cap->rx_lines = info.rx_count;
    hw_cap->num_buttons = static_cast<uint8_t>(sensor_config.button.count & 0xFF);
    hw_cap->selfcap_tx_pulses = selfcap_tx_scans(info);
    hw_cap->selfcap_rx_pulses = info.selfcap_rx_pulses;
    hw_cap->num_noise_unit = info.bscan_pulses;
    hw_cap->num_noise_unit_freq_shift = info.tx_count;
    hw_cap->num_noise_frame_freq_shift = 1;

    afe_hal_power_mode_capability& active = hw_cap->power_mode[AFE_HAL_POWER_MODE_ACTIVE];
    active.enabled = true;
    active.default_afe_op_pt_class = 0;
    active.bscan_capability = tsc_config.scan.active.bscan_capability;

    hw_cap->num_op_pts = 0;
    for (uint16_t k = 0; k < TSC_MAX_NOISE_MODES; ++k) {
        // Only the classes the record holds; a larger stored count is not offered.
        const uint16_t class_cnt = class_count(k);
        if (class_cnt == 0) continue;
        afe_hal_noise_mode_capability& nm = active.noise_mode[k];
        nm.num_of_classes = class_cnt;
        nm.num_of_op_pts_per_class = op_modes_of_noise_mode(k);
        if (nm.num_of_op_pts_per_class == 0)
            nm.num_of_classes = 0;
        else
            hw_cap->num_op_pts = static_cast<uint16_t>(hw_cap->num_op_pts + class_cnt);
    }
    return 0;
}

operating_class* zrk_find_active_operating_class(size_t op_pt_idx) {
    size_t running = 0;
    for (uint16_t k = 0; k < TSC_MAX_NOISE_MODES; ++k) {
        const uint16_t per_class = op_modes_of_noise_mode(k);
        // class_ holds TSC_MAX_OP_CLASSES entries whatever class_cnt claims.
        for (uint16_t j = 0; j < class_count(k); ++j) {
            running += per_class;
            if (running > op_pt_idx) return &tsc_config.scan.active.integration_mode[k].class_[j];
        }
    }
    return nullptr;
}

int zrk_get_frame_size(u16* frame_size) {
    if (frame_size == nullptr) return -1;
    *frame_size =
        pAfeCtx == nullptr ? 0 : static_cast<u16>(pAfeCtx->frame_size + pAfeCtx->mcudata_size);
    return 0;
}

void zrk_update_scan_param(operating_class* op_class) {
    if (op_class == nullptr || chip == nullptr) return;
    chip->scan.active_scan_rate = op_class->frame_rate;
    chip->scan.idle_to_active_scan_rate = op_class->idle_to_active_frame_rate;
    chip->scan.idle_disabled = op_class->idle_disabled;
    chip->scan.stop_scan_timeout = op_class->max_integration_time_us != 0
                                       ? op_class->max_integration_time_us
                                       : kDefaultStopScanUs;
}

}  // extern "C"
