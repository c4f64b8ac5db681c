// Power modes of the driver core: standby (suspend), resume, and the
// switches between host-driven active scanning and the microcontroller's
// idle scanning. All four hold mutex_command; the idle entry also holds
// mutex_data while the model hands the scan over, so no frame is read in
// between.
#define TOUCH_LOG_TAG "[HAL] : "

#include "hal/zrk_power.h"

#include <atomic>

#include "common/kyt_debug_trace.h"
#include "touchplat/kyt_power.h"
#include "common/touch_log.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_kord_fw.h"

namespace {

constexpr uint8_t kTraceFile = 3;
constexpr uint32_t kIrqTimer = 0;
constexpr uint32_t kUsPerSecond = 1000000u;
constexpr uint32_t kResetLowUs = 100;
constexpr uint32_t kResetSettleUs = 20000;
constexpr int32_t kRailLowPower = 0;
constexpr u32 kNotifyIdle = 0x100;

// Set by the standby: the reset pulse and the rails in low power leave the
// controller unconfigured, so the next resume has to bring it up again.
std::atomic<bool> g_powered_down{false};

bool rail_configured(const TouchPowerCfg& rail) {
    return rail.name[0] != '\0';
}

u16 interval_from_rate(u16 rate, u16 fallback) {
    return rate != 0 ? static_cast<u16>(kUsPerSecond / rate) : fallback;
}

}  // namespace

extern "C" {

void zrk_power_mark_configured(void) {
    g_powered_down = false;
}

}  // extern "C"

namespace {

// Stops whatever scans: the Kord's idle scan or the host's.
int stop_scanning(sAfeContext* c) {
    if (c->Kord_idle == 1) {
        TLOG(TOUCH_LOG_MED, "%s: Already in KORD active idle state! Command KORD to stop scan",
             "zrk_suspend");
        return chip->scan.stop_scan_mcu != nullptr ? chip->scan.stop_scan_mcu() : -1;
    }
    if (c->Kord_idle != 0) return 0;
    TLOG(TOUCH_LOG_MED, "%s: Not in KORD active idle state! Stopping scan", "zrk_suspend");
    int ret = chip->scan.stop_scan != nullptr ? chip->scan.stop_scan() : -1;
    if (chip->scan.stop_scan_workaround != nullptr) ret |= chip->scan.stop_scan_workaround();
    return ret;
}

// Reset pulse, rails to low power, pins to their suspend configuration:
// needs no model, so a controller that was never (re)detected goes down too.
int power_down(sAfeContext* c) {
    int ret = touch_spi_suspend();
    touch_timer_stop(kIrqTimer);
    c->spi_event_code &= ~SPI_EVENT_TIMEOUT;
    chip_reset_pin(false);
    c->set_irq_timer_flag = 0;
    Kyt_BusyWait(kResetLowUs);
    chip_reset_pin(true);
    Kyt_BusyWait(kResetSettleUs);
    for (const TouchPowerCfg& rail : touch_platform.sTouchPowerCfg) {
        if (!rail_configured(rail)) continue;
        const int r = touch_olx_set(rail.id, kRailLowPower);
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: failed to set power rail %s to LPM (%d)", "zrk_suspend",
                 rail.name, r);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        }
        ret |= r;
    }
    ret |= touch_gpio_config(touch_platform.sIrqCfg.GpioNum, touch_platform.sIrqCfg.Suspend);
    ret |= touch_gpio_config(touch_platform.sResetCfg.GpioNum, touch_platform.sResetCfg.Suspend);
    g_powered_down = true;
    return ret;
}

}  // namespace

extern "C" {

int zrk_suspend(void) {
    sAfeContext* c = pAfeCtx;
    if (c == nullptr) return -1;
    MM_ScopedLock cmd(c->mutex_command);
    c->spi_event_code &= ~SPI_EVENT_TIMEOUT;
    touch_timer_stop(kIrqTimer);
    c->is_in_special_spi_mode = false;
    c->set_irq_timer_flag = 0;
    // Every other pending event is dropped: the AFE thread's next event step
    // answers the suspend.
    c->spi_event_code = SPI_EVENT_SUSPEND;

    int ret = 0;
    if (chip != nullptr) {
        chip->access.chip.disable_irq();
        ret = stop_scanning(c);
        prepareToLoadfirmwareonresume();
    } else {
        chip_disable_irq();
    }
    return ret | power_down(c);
}

int zrk_resume(void) {
    sAfeContext* c = pAfeCtx;
    if (c == nullptr || chip == nullptr) return -1;
    MM_ScopedLock cmd(c->mutex_command);
    c->spi_event_code = 0;

    if (g_powered_down) {
        // Interrupts and a scan restart alone would leave a reset, unpowered
        // controller: take the start path (rails, reset, detection, bring-up,
        // firmware, watchdog as configured).
        TLOG(TOUCH_LOG_MED, "%s: controller was powered down, bringing it up again", __func__);
        const int r = zrk_init();
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: bring-up after standby failed (%d)", __func__, r);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return r;
        }
        g_powered_down = false;
        return 0;
    }

    int r = touch_gpio_config(touch_platform.sResetCfg.GpioNum, touch_platform.sResetCfg.Active);
    r |= touch_gpio_config(touch_platform.sIrqCfg.GpioNum, touch_platform.sIrqCfg.Active);
    r |= chip->access.chip.enable_irq();
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: enable_irq() failed (%d)", __func__, r);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return r;
    }
    r = chip->scan.exit_idle != nullptr ? chip->scan.exit_idle(true) : -1;
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: exit_idle() failed (%d)", __func__, r);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return r;
    }
    (void)touch_set_timeout(kIrqTimer, c->irq_timeout_ms, c->set_irq_timer_flag);
    return 0;
}

int zrk_enter_active_mode(void) {
    sAfeContext* c = pAfeCtx;
    if (c == nullptr || chip == nullptr) return -1;
    MM_ScopedLock cmd(c->mutex_command);
    int ret = 0;
    if (chip->scan.get_state(ZRK20X_IDLE) == 1) {
        ret = chip->scan.exit_idle != nullptr ? chip->scan.exit_idle(true) : -1;
        if (ret != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: failed (%d)", __func__, ret);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        }
    }
    c->frequency_scan = false;
    c->scan_interval = interval_from_rate(chip->scan.active_scan_rate, c->int_time);
    return ret;
}

int zrk_enter_idle_mode(void) {
    sAfeContext* c = pAfeCtx;
    if (c == nullptr || chip == nullptr) return -1;
    MM_ScopedLock cmd(c->mutex_command);
    if (chip->scan.idle_disabled) {
        TLOG(TOUCH_LOG_ERR,
             "%s: IDLE mode disabled for this operating point class, rejecting transition",
             __func__);
        return -1;
    }
    c->spi_event_code &= ~SPI_EVENT_TIMEOUT;
    touch_timer_stop(kIrqTimer);
    c->is_in_special_spi_mode = false;

    int ret = 0;
    {
        MM_ScopedLock data(c->mutex_data);
        c->set_irq_timer_flag = 0;
        ret = chip->scan.enter_idle != nullptr ? chip->scan.enter_idle(c->frame.data) : -1;
        c->frequency_scan = false;
        c->scan_interval = interval_from_rate(tsc_config.scan.idle.frame_rate, c->int_time);
    }
    c->notify |= kNotifyIdle;

    if (ret != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: failed (%d)", __func__, ret);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return ret;
    }
    ret = touch_spi_suspend();
    if (ret != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: touch_spi_suspend() failed (%d)", __func__, ret);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    }
    return ret;
}

}  // extern "C"
