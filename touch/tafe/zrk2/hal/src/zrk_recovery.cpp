// Error recovery: what the SPI thread does when the driver reports an error
// of the controller or the bus. The table is built at open with soft
// recovery everywhere; the sensor configuration changes four classes.
//
// A recovery runs on the SPI thread and never races the lifecycle: under the
// HAL lock it checks that passes are still wanted and the controller is
// still meant to be running, and otherwise yields to the pause, stop or
// close that came meanwhile.
#define TOUCH_LOG_TAG "[HAL] : "

#include <stdio.h>
#include <string.h>

#include <mutex>

#include "afe/afe_hal.h"
#include "hal/afe_hal_internal.h"
#include "common/kyt_debug_trace.h"
#include "osal/mm_osal.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"

namespace {

constexpr uint8_t kTraceFile = 5;
constexpr int kLastMappedResult = -11;  // results from -1 to this one pick their own row

const char* const kRowNames[AFE_HAL_ERR_COUNT] = {
    "UNDEFINED",
    "AFE_HAL_RESET_ERR",
    "AFE_HAL_WDOG_TIMEOUT_ERR",
    "AFE_HAL_IRQ_GLITCH_ERR",
    "AFE_HAL_STUCK_LOW_ERR",
    "AFE_HAL_INVALID_IRQ_STATUS_ERR",
    "AFE_HAL_CRC_RW_ERR",
    "AFE_HAL_CHIP_UNINIT_ERR",
    "AFE_HAL_IRQ_STATUS_UNREADABLE_ERR",
    "AFE_HAL_SUSPEND_SIGNAL",
    "AFE_HAL_SPL_SPI_MODE_ERR",
    "AFE_HAL_MCU_WDOG_IDLEMODE_TIMEOUT_ERR",
    "",
};

enum ActionId : unsigned { kActionUnknown, kActionInit, kActionRestartPd, kActionNone };

// A printable identifier of an action for the table log.
unsigned fn_id(afe_err_recovery_fn_t fn) {
    if (fn == afe_hal_init) return kActionInit;
    if (fn == afe_hal_restart_pd) return kActionRestartPd;
    if (fn == afe_hal_no_recovery_action) return kActionNone;
    return kActionUnknown;
}

// The controller is meant to run with the thread reading it: the states a
// driver error can drop to BEFINIT, with no pause asked for meanwhile.
bool recovery_wanted() {
    const afe_hal_state s = g_param.state;
    return m_SpiReceiverThread.bStarted && !m_SpiReceiverThread.bThreadPaused &&
           (s == AFE_HAL_STATE_NORMAL || s == AFE_HAL_STATE_SCAN_FREQUENCY ||
            s == AFE_HAL_STATE_KORD_TTW);
}

void mask_controller_interrupt() {
    if (pAfeCtx == nullptr || chip == nullptr || chip->access.chip.disable_irq == nullptr) return;
    MM_ScopedLock cmd(pAfeCtx->mutex_command);
    chip->access.chip.disable_irq();
}

}  // namespace

extern "C" {

afe_hal_err_recovery_info_t g_afe_hal_err_info[AFE_HAL_ERR_COUNT] = {};

afe_hal_err afe_hal_restart_pd(void) {
    TLOG(TOUCH_LOG_ERR, "%s Restart Touch PD", __func__);
    return afe_hal_err_from_int(MM_ErrTriggerPDRestart());
}

afe_hal_err afe_hal_no_recovery_action(void) {
    TLOG(TOUCH_LOG_ERR, "%s No recovery action", __func__);
    return AFE_HAL_OK;
}

void afe_hal_configure_err_recovery_fn(uint32_t mask, uint32_t type_mask, uint32_t type_shift,
                                       uint32_t enable_mask, uint32_t enable_shift,
                                       e_afe_hal_err_t row) {
    afe_hal_err_recovery_info_t& e = g_afe_hal_err_info[row];
    const uint32_t type = (mask & type_mask) >> type_shift;
    e.enable = ((mask & enable_mask) >> enable_shift) != 0;
    e.recovery_type = static_cast<uint16_t>(type);
    if (!e.enable) {
        TLOG(TOUCH_LOG_MED, "%s, %s recovery type is disabled. Default to No recovery", __func__,
             e.err_string);
        e.err_fn = afe_hal_no_recovery_action;
        e.recovery_type = AFE_HAL_ERR_NO_RECOVERY;
        return;
    }
    switch (type) {
        case AFE_HAL_ERR_SOFT_RECOVERY:
            e.err_fn = afe_hal_init;
            break;
        case AFE_HAL_ERR_HARD_RECOVERY:
            e.err_fn = afe_hal_restart_pd;
            break;
        case AFE_HAL_ERR_NO_RECOVERY:
            e.err_fn = afe_hal_no_recovery_action;
            break;
        default:
            TLOG(TOUCH_LOG_ERR, "%s Bad %s recovery type received %d. Default to Soft recovery",
                 __func__, e.err_string, static_cast<int>(type));
            e.recovery_type = AFE_HAL_ERR_SOFT_RECOVERY;
            e.err_fn = afe_hal_init;
            break;
    }
}

void afe_hal_populate_err_struct(void) {
    TLOG(TOUCH_LOG_ERR, "%s error count %d", __func__, static_cast<int>(AFE_HAL_ERR_COUNT));
    for (int i = 0; i < AFE_HAL_ERR_COUNT; ++i) {
        afe_hal_err_recovery_info_t& e = g_afe_hal_err_info[i];
        e.enable = true;
        e.recovery_type = AFE_HAL_ERR_SOFT_RECOVERY;
        e.err_fn = afe_hal_init;
        snprintf(e.err_string, sizeof(e.err_string), "%s", kRowNames[i]);
    }
    uint32_t mask = 0;
    {
        // Another instance's SetParams may be putting new sensor settings in force.
        std::lock_guard<AfePassLock> pass(afe_hal_pass_lock());
        mask = sensor_config.err_config.afe_err_recovery_mask;
    }
    afe_hal_configure_err_recovery_fn(
        mask, E_CRC_RW_ERR_RECOVERY_TYPE_MASK, E_CRC_RW_ERR_RECOVERY_TYPE_SHIFT,
        E_CRC_RW_ERR_RECOVERY_ENABLE_MASK, E_CRC_RW_ERR_RECOVERY_ENABLE_SHIFT, AFE_HAL_CRC_RW_ERR);
    afe_hal_configure_err_recovery_fn(mask, E_WDOG_ERR_RECOVERY_TYPE_MASK,
                                      E_WDOG_ERR_RECOVERY_TYPE_SHIFT,
                                      E_WDOG_ERR_RECOVERY_ENABLE_MASK,
                                      E_WDOG_ERR_RECOVERY_ENABLE_SHIFT, AFE_HAL_WDOG_TIMEOUT_ERR);
    afe_hal_configure_err_recovery_fn(
        mask, E_INVALID_IRQ_ERR_RECOVERY_TYPE_MASK, E_INVALID_IRQ_ERR_RECOVERY_TYPE_SHIFT,
        E_INVALID_IRQ_ERR_RECOVERY_ENABLE_MASK, E_INVALID_IRQ_ERR_RECOVERY_ENABLE_SHIFT,
        AFE_HAL_INVALID_IRQ_STATUS_ERR);
    afe_hal_configure_err_recovery_fn(
        mask, E_WDOG_IDLEMODE_ERR_RECOVERY_TYPE_MASK, E_WDOG_IDLEMODE_ERR_RECOVERY_TYPE_SHIFT,
        E_WDOG_IDLEMODE_ERR_RECOVERY_ENABLE_MASK, E_WDOG_IDLEMODE_ERR_RECOVERY_ENABLE_SHIFT,
        AFE_HAL_MCU_WDOG_IDLEMODE_TIMEOUT_ERR);
    afe_hal_err_recovery_info_t& sus = g_afe_hal_err_info[AFE_HAL_SUSPEND_SIGNAL];
    sus.enable = false;
    sus.recovery_type = AFE_HAL_ERR_NO_RECOVERY;
    sus.err_fn = afe_hal_no_recovery_action;
    for (int i = 0; i < AFE_HAL_ERR_COUNT; ++i) {
        const afe_hal_err_recovery_info_t& e = g_afe_hal_err_info[i];
        TLOG(TOUCH_LOG_ERR, "%s error %d, str %s enable %d, recv_t %d, err_fn %x ", __func__, i,
             e.err_string, e.enable ? 1 : 0, static_cast<int>(e.recovery_type), fn_id(e.err_fn));
    }
}

e_afe_hal_err_t afe_hal_err_row(int afe_ret) {
    if (afe_ret <= AFE_RESET_ERR && afe_ret >= kLastMappedResult)
        return static_cast<e_afe_hal_err_t>(-afe_ret);
    return AFE_HAL_RESET_ERR;
}

afe_hal_err afe_hal_err_recovery(int afe_ret) {
    const e_afe_hal_err_t row = afe_hal_err_row(afe_ret);
    if (afe_ret == AFE_RESET_ERR || afe_ret == AFE_WDOG_TIMEOUT_ERR)
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    if (afe_ret == AFE_MCU_WDOG_IDLEMODE_TIMEOUT_ERR)
        TLOG(TOUCH_LOG_ERR, "AFE_HAL MCU IDLEMODE Timeout");
    const afe_hal_err_recovery_info_t& e = g_afe_hal_err_info[row];
    TLOG(TOUCH_LOG_ERR, " %s [AFE_SPI_Thread] indicated %s signal", "afe_hal_get_spi_data",
         e.err_string);
    const bool restarts = e.recovery_type == AFE_HAL_ERR_SOFT_RECOVERY ||
                          e.recovery_type == AFE_HAL_ERR_HARD_RECOVERY;
    // Held over the action too: a stop or close that comes meanwhile waits
    // for the restart and then finds the state it left.
    AfeHalLocks hal;
    if (restarts) {
        if (!recovery_wanted()) {
            TLOG(TOUCH_LOG_MED, "[AFE_SPI_Thread] recovery skipped, state %u, thread %s",
                 afe_hal_state_u(), m_SpiReceiverThread.bStarted ? "running" : "paused");
            return AFE_HAL_OK;
        }
        mask_controller_interrupt();
        afe_hal_restart_into_ttw(g_param.state == AFE_HAL_STATE_KORD_TTW);
        g_param.state = AFE_HAL_STATE_BEFINIT;
    }
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    TLOG(TOUCH_LOG_ERR,
         "[AFE_SPI_Thread] Calling the AFE Error Recovery function, afe_ret %d, afe_err %d",
         afe_ret, static_cast<int>(row));
    // The soft action runs as the thread's own restart, which knows where
    // the controller was before the error.
    if (e.err_fn == afe_hal_init)
        (void)afe_hal_restart_after_error();
    else if (e.err_fn != nullptr)
        (void)e.err_fn();
    return AFE_HAL_OK;
}

}  // extern "C"
