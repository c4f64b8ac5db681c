// AFE hardware abstraction: the lifecycle (open, init, suspend, resume, exit,
// close), its state machine, the SPI receiver thread's signals and the small
// operations the framework uses.
//
// The lifecycle owns the thread's run: only init and resume start it, only
// suspend, exit and close pause it, all under the HAL lock. The thread's own
// error recovery restarts the controller but never the thread, and yields to
// a pause it finds (zrk_recovery.cpp).
//
// Every lifecycle step takes the thread's pass lock before the HAL lock, so
// what it rebuilds (the in-use layout on the way into and out of
// touch-to-wake, the bring-up's tables) is never in use by a pass.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "afe/afe_hal.h"
#include "hal/afe_hal_internal.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_context.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_access.h"
#include "hal/zrk_irq.h"
#include "hal/zrk_kord_fw.h"
#include "hal/zrk_inspection.h"

namespace {

constexpr uint8_t kTraceFile = 1;
constexpr uint32_t kIrqTimer = 0;
constexpr uint16_t kMaxU16 = 0xFFFF;
constexpr unsigned kDebugTtwBit = 3;  // touch-to-wake mask bit that asks for the Kord's debug

// Under afehal_mutex: a restart after an error goes back to touch-to-wake.
bool g_restart_into_ttw = false;

void info(uint16_t code, uint32_t data) {
    KytDebugData(KYT_AREA_AFE | KYT_AREA_INFO, kTraceFile, code, data);
}

// Geometry values arrive as floats from the host's configuration: clamp them
// into 16 bits instead of letting an out-of-range conversion happen.
uint16_t to_u16(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= static_cast<float>(kMaxU16)) return kMaxU16;
    return static_cast<uint16_t>(v);
}
uint16_t to_u16(int v) {
    return static_cast<uint16_t>(std::clamp(v, 0, static_cast<int>(kMaxU16)));
}

void copy_shared_config() {
    if (g_param.shared_config_init || pAfeCtx == nullptr) return;
    kyt_shared_config* cfg = nullptr;
    if (kyt_get_shared_config(pKyt_CallbackArg, &cfg) != KYT_S_SUCCESS || cfg == nullptr) return;
    AUE_Info& a = pAfeCtx->AUEInfo;
    a.sensorFlipX = cfg->sensorFlipX != 0;
    a.sensorFlipY = cfg->sensorFlipY != 0;
    a.coordSwapXY = cfg->coordSwapXY != 0;
    a.pixelPitchTxUm = to_u16(cfg->pixelPitchTxUm);
    a.pixelPitchRxUm = to_u16(cfg->pixelPitchRxUm);
    a.sensorPitchTxUm = to_u16(cfg->sensorPitchTxUm);
    a.sensorPitchRxUm = to_u16(cfg->sensorPitchRxUm);
    a.sensorToPixelSpaceOffsetTxUm = to_u16(cfg->sensorToPixelSpaceOffsetTxUm);
    a.sensorToPixelSpaceOffsetRxUm = to_u16(cfg->sensorToPixelSpaceOffsetRxUm);
    a.numTxPixel = to_u16(cfg->numTxPixel);
    a.numRxPixel = to_u16(cfg->numRxPixel);
    g_param.shared_config_init = true;
}

// Leaves touch-to-wake through the AFE-mode step (Kord still scanning).
afe_hal_err leave_kord() {
    if (pAfeCtx != nullptr && pAfeCtx->Kord_idle == 1) pAfeCtx->Kord_idle = 0;
    afe_hal_set_param(AFE_MODE, AFE_HAL_AFE_MODE_NORMAL);
    return afe_hal_update_params();
}

void thread_signal(uint32_t clear, uint32_t set) {
    if (m_SpiReceiverThread.signalQ == nullptr) return;
    MM_SignalQ_Reset(m_SpiReceiverThread.signalQ, clear);
    MM_SignalQ_Set(m_SpiReceiverThread.signalQ, set);
}

// Lets the thread run passes (HAL lock held). A thread already running them
// (a start while scanning, or the thread's own recovery) is left alone.
void start_thread() {
    sSpiReceiverThread& t = m_SpiReceiverThread;
    if (t.bStarted && !t.bThreadPaused) return;
    t.bStarted = true;
    t.bThreadPaused = false;
    thread_signal(SPI_THREAD_STOP_SIG, SPI_THREAD_START_SIG);
}

// Holds the thread between passes (HAL lock held): pause flag, end of the
// interrupt wait. An inspection waiting for frames is ended first, since no
// frame will come.
void pause_thread() {
    g_restart_into_ttw = false;
    afe_hal_test_abort();
    m_SpiReceiverThread.bStarted = false;
    m_SpiReceiverThread.bThreadPaused = true;
    touch_irq_stop();
}

// Callers inside the driver (register access, register dump) against close.
struct Users {
    std::mutex mu;
    std::condition_variable gone;
    unsigned inside = 0;
    bool allowed = false;  // from open until close begins
};
Users& users() {
    static Users u;
    return u;
}

bool in(afe_hal_state s, std::initializer_list<int> states) {
    return std::find(states.begin(), states.end(), static_cast<int>(s)) != states.end();
}

// A start the thread retries after an error: the lifecycle asked for passes
// and the controller is not up.
bool restart_pending() {
    return g_param.state == AFE_HAL_STATE_BEFINIT && m_SpiReceiverThread.bStarted;
}

// Standby (HAL lock held): the thread paused, the controller powered down.
// A controller step that fails is reported but does not keep the HAL from
// standby: the reset pulse has stopped the controller whatever failed, and a
// caller told otherwise could never stop it again.
afe_hal_err enter_standby() {
    pause_thread();
    if (m_SpiReceiverThread.signalQ != nullptr)
        MM_SignalQ_Reset(m_SpiReceiverThread.signalQ, SPI_THREAD_START_SIG);
    const int r = zrk_suspend();
    if (m_SpiReceiverThread.signalQ != nullptr)
        MM_SignalQ_Set(m_SpiReceiverThread.signalQ, SPI_THREAD_STOP_SIG);
    g_param.state = AFE_HAL_STATE_STANDBY;
    if (r != 0) {
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] Suspend failed");
    }
    return AFE_HAL_OK;
}

// Touch-to-wake (HAL lock held): the Kord takes over the scan and the thread
// keeps reading its reports. A controller that refuses the hand-over goes to
// standby instead, so the stop still completes with nothing left scanning.
afe_hal_err enter_touch_to_wake(uint8_t mask) {
    touch_timer_stop(kIrqTimer);
    pAfeCtx->set_irq_timer_flag = 0;
    afe_hal_test_abort();
    if (chip->mcu.update_param != nullptr) {
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        chip->mcu.update_param(ZRK20X_MCU_DEBUG, static_cast<u16>((mask >> kDebugTtwBit) & 1u));
    }
    afe_hal_set_param(AFE_MODE, AFE_HAL_AFE_MODE_TTW);
    const afe_hal_err r = afe_hal_update_params();
    if (r != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR,
             "[TouchAFE] afe_hal_suspend() entering touch-to-wake failed (%d), standby instead",
             static_cast<int>(r));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return enter_standby();
    }
    touch_spi_suspend();
    return AFE_HAL_OK;
}

}  // namespace

extern "C" {

afe_hal_param g_param = {AFE_HAL_STATE_CLOSED, nullptr, false};
sDataReceiverThread DataRxThread = {};
afe_hal_hw_cap g_hw_cap = {};
afe_hal_op_pt g_op_pt[AFE_HAL_MAX_OP_PTS] = {};
uint16_t g_op_pt_built = 0;
MM_HANDLE test_signalQ = nullptr;
afe_hal_cb_interface kyt_hal_cb_int = {};
void* pKyt_CallbackArg = nullptr;
void* pKyt_CallbackArg_uimg = nullptr;

bool afe_hal_use_begin(void) {
    Users& u = users();
    std::lock_guard<std::mutex> g(u.mu);
    if (!u.allowed) return false;
    ++u.inside;
    return true;
}

void afe_hal_use_end(void) {
    Users& u = users();
    std::lock_guard<std::mutex> g(u.mu);
    if (u.inside > 0 && --u.inside == 0) u.gone.notify_all();
}

bool afe_hal_users_drain(uint32_t timeout_ms) {
    Users& u = users();
    std::unique_lock<std::mutex> lk(u.mu);
    u.allowed = false;
    if (u.gone.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] { return u.inside == 0; }))
        return true;
    u.allowed = true;
    return false;
}

void afe_hal_users_allow(void) {
    Users& u = users();
    std::lock_guard<std::mutex> g(u.mu);
    u.allowed = true;
}

}  // extern "C"

afe_hal_err afe_hal_refuse_state(const char* fn, uint8_t traceFile, const char* file, int line) {
    dak_log(TOUCH_LOG_ERR, file, line, TOUCH_LOG_TAG "[TouchAFE] %s() failed, State = %u", fn,
            afe_hal_state_u());
    KytDebugTrace(KYT_AREA_AFE, traceFile, static_cast<uint16_t>(line));
    return AFE_HAL_ESTATE;
}

extern "C" {

afe_hal_err afe_hal_err_from_int(int r) {
    if (r == 0) return AFE_HAL_OK;
    if (r > 0 && r <= AFE_HAL_ERR_MAX_TRANSFER_STATUS) return static_cast<afe_hal_err>(r);
    return AFE_HAL_EOTHER;
}

namespace {

// A failed open undoes what it set up after zrk_open, so nothing is left for
// a close it does not allow.
void undo_open(void) {
    if (DataRxThread.mutex != nullptr) {
        MM_CriticalSection_Release(DataRxThread.mutex);
        DataRxThread.mutex = nullptr;
    }
    if (m_SpiReceiverThread.handle != nullptr) (void)afe_hal_destroy_spi_thread();
    if (test_signalQ != nullptr) {
        MM_SignalQ_Release(test_signalQ);
        test_signalQ = nullptr;
    }
    (void)zrk_close();
    if (g_param.afehal_mutex != nullptr) {
        MM_CriticalSection_Release(g_param.afehal_mutex);
        g_param.afehal_mutex = nullptr;
    }
}

}  // namespace

afe_hal_err afe_hal_open(void) {
    if (g_param.state != AFE_HAL_STATE_CLOSED)
        return AFE_HAL_REFUSE_STATE("afe_hal_open", kTraceFile);
    int z = 0;
    {
        // The bring-up reads the live records another instance's
        // configuration may be replacing.
        std::lock_guard<AfePassLock> pass(afe_hal_pass_lock());
        z = zrk_open();
    }
    if (z != 0) return afe_hal_err_from_int(z);

    (void)afe_hal_create_spi_thread();
    if (MM_SignalQ_Create(&test_signalQ) != 0) test_signalQ = nullptr;

    if (MM_CriticalSection_Create(&g_param.afehal_mutex) != 0) {
        g_param.afehal_mutex = nullptr;
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] Cannot create g_param.afehal_mutex");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        undo_open();
        return AFE_HAL_EOTHER;
    }
    if (MM_CriticalSection_Create(&DataRxThread.mutex) != 0) {
        DataRxThread.mutex = nullptr;
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] Cannot create mutex");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        undo_open();
        return AFE_HAL_ENOMEM;
    }
    DataRxThread.BL_Update = 0;
    g_param.shared_config_init = false;
    g_param.state = AFE_HAL_STATE_BEFINIT;
    {
        AfeHalLocks hal;
        zrk_get_hw_cap(&g_hw_cap);
    }
    afe_hal_users_allow();

    const afe_hal_err r1 = afe_hal_get_op_pts(g_op_pt);
    const afe_hal_err r2 = afe_hal_init_params(pAfeCtx->op_pt_index, AFE_HAL_SCAN_MODE_ACTIVE,
                                               AFE_HAL_AFE_MODE_NORMAL, pAfeCtx->image_mask, true);
    TLOG(TOUCH_LOG_MED, "Populate AFE Error info");
    afe_hal_populate_err_struct();
    return static_cast<afe_hal_err>(r1 | r2);
}

void afe_hal_register_cb(afe_hal_cb_interface* fptr, void* arg) {
    if (fptr != nullptr) kyt_hal_cb_int = *fptr;
    pKyt_CallbackArg = arg;
    pKyt_CallbackArg_uimg = arg;
}

afe_hal_err afe_hal_get_hw_cap(afe_hal_hw_cap* cap) {
    if (!in(g_param.state, {AFE_HAL_STATE_BEFINIT, AFE_HAL_STATE_NORMAL, AFE_HAL_STATE_STANDBY}))
        return AFE_HAL_REFUSE_STATE("afe_hal_get_hw_cap", kTraceFile);
    if (cap == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_get_hw_cap() received NULL pointer");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EINVAL;
    }
    AfeHalLocks hal;
    zrk_get_hw_cap(&g_hw_cap);
    *cap = g_hw_cap;
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_get_info(afe_hal_info* out) {
    if (!in(g_param.state, {AFE_HAL_STATE_BEFINIT, AFE_HAL_STATE_NORMAL, AFE_HAL_STATE_STANDBY}))
        return AFE_HAL_REFUSE_STATE("afe_hal_get_info", kTraceFile);
    AfeHalLocks hal;
    if (out == nullptr || chip == nullptr) {
        hal.unlock();
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_get_info() received NULL pointer");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EINVAL;
    }
    *out = chip->hal_info;
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_get_buffer_size(afe_hal_buffer_size* size) {
    if (size == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] %s received NULL pointer", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EINVAL;
    }
    u16 bytes = 0;
    zrk_get_frame_size(&bytes);
    size->mmap_size = bytes;
    if (bytes == 0) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] %s received zero size frame buffer", __func__);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_ENOMEM;
    }
    return AFE_HAL_OK;
}

}  // extern "C"

namespace {

// The start itself (HAL lock held): by state, the bring-up, NORMAL and the
// thread started.
afe_hal_err start_locked() {
    unsigned result = AFE_HAL_OK;
    const afe_hal_state s = g_param.state;
    switch (s) {
        case AFE_HAL_STATE_BEFINIT:
            break;
        case AFE_HAL_STATE_NORMAL:
            TLOG(TOUCH_LOG_MED, "[TouchAFE] afe_hal_init  State is AFE_HAL_STATE_NORMAL");
            break;
        case AFE_HAL_STATE_STANDBY:
            if (pAfeCtx != nullptr) pAfeCtx->num_of_frames_since_por = 0;
            break;
        case AFE_HAL_STATE_KORD_TTW:
            TLOG(TOUCH_LOG_MED,
                 "afe_hal_init called while kord is still in control, exit kord now");
            result |= leave_kord();
            break;
        default:
            TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_init failed, State = %u", afe_hal_state_u());
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return AFE_HAL_ESTATE;
    }
    info(__LINE__, s);

    if (g_param.state != AFE_HAL_STATE_KORD_TTW) {
        result |= afe_hal_err_from_int(zrk_init());
        if (pAfeCtx != nullptr)
            result |= afe_hal_init_params(pAfeCtx->op_pt_index, AFE_HAL_SCAN_MODE_ACTIVE,
                                          AFE_HAL_AFE_MODE_NORMAL, pAfeCtx->image_mask, true);
    }
    if (result != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_init failed");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return static_cast<afe_hal_err>(result);
    }
    g_param.state = AFE_HAL_STATE_NORMAL;
    // Under the lock, so a suspend that follows cannot be undone by this
    // late start.
    start_thread();
    TLOG(TOUCH_LOG_MED, "[AFE_SPI_Thread] Sending SPI_THREAD_START_SIG signal");
    return AFE_HAL_OK;
}

bool init_ready() {
    TLOG(TOUCH_LOG_MED, "[TouchAFE] Initializing AFE Device");
    if (g_param.afehal_mutex == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_init failed, State = %u", afe_hal_state_u());
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return false;
    }
    copy_shared_config();
    return true;
}

}  // namespace

extern "C" {

afe_hal_err afe_hal_init(void) {
    if (!init_ready()) return AFE_HAL_ESTATE;
    AfeHalLocks hal;
    g_restart_into_ttw = false;  // the framework starts: frames are wanted
    return start_locked();
}

void afe_hal_restart_into_ttw(bool ttw) {
    g_restart_into_ttw = ttw;
}

afe_hal_err afe_hal_restart_after_error(void) {
    if (!init_ready()) return AFE_HAL_ESTATE;
    AfeHalLocks hal;
    const afe_hal_err r = start_locked();
    if (r != AFE_HAL_OK || !g_restart_into_ttw || pAfeCtx == nullptr || chip == nullptr) return r;
    g_restart_into_ttw = false;
    TLOG(TOUCH_LOG_MED, "[TouchAFE] back to touch-to-wake after the restart");
    return enter_touch_to_wake(pAfeCtx->AUEInfo.TTWmask);
}

afe_hal_err afe_hal_suspend(void) {
    if (g_param.afehal_mutex == nullptr) return AFE_HAL_REFUSE_STATE("afe_hal_suspend", kTraceFile);
    AfeHalLocks hal;
    const afe_hal_state s = g_param.state;
    // BEFINIT with the thread started: the thread is bringing the controller
    // back after an error (or retrying one that is gone); stopping means
    // ending that.
    if (restart_pending()) {
        TLOG(TOUCH_LOG_MED, "[TouchAFE] afe_hal_suspend() during error recovery");
        return enter_standby();
    }
    if (!in(s, {AFE_HAL_STATE_NORMAL, AFE_HAL_STATE_KORD_TTW})) {
        hal.unlock();
        return AFE_HAL_REFUSE_STATE("afe_hal_suspend", kTraceFile);
    }
    if (chip == nullptr || pAfeCtx == nullptr) {
        hal.unlock();
        TLOG(TOUCH_LOG_ERR, "[TouchAfe] afe_hal_suspend() chip is uninitialized!");
        return AFE_HAL_ESTATE;
    }
    const uint8_t mask = pAfeCtx->AUEInfo.TTWmask;
    TLOG(TOUCH_LOG_MED, "pAfeCtx->AUEInfo.TTWmask = %d", static_cast<int>(mask));
    info(__LINE__, mask);
    return mask != 0 ? enter_touch_to_wake(mask) : enter_standby();
}

afe_hal_err afe_hal_resume(void) {
    if (g_param.afehal_mutex == nullptr) {
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_resume() failed: State = %d",
             static_cast<int>(g_param.state.load()));
        return AFE_HAL_ESTATE;
    }
    AfeHalLocks hal;
    const afe_hal_state s = g_param.state;
    if (s == AFE_HAL_STATE_KORD_TTW) {
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        TLOG(TOUCH_LOG_ERR, "afe_hal_resume called while kord is still in control, exit kord now");
        leave_kord();
    } else if (s != AFE_HAL_STATE_STANDBY) {
        hal.unlock();
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_resume() failed: State = %d", static_cast<int>(s));
        return AFE_HAL_ESTATE;
    }
    if (chip == nullptr) {
        hal.unlock();
        TLOG(TOUCH_LOG_ERR, "[TouchAfe] afe_hal_resume() chip is uninitialized!");
        return AFE_HAL_ESTATE;
    }
    const int r = zrk_resume();
    if (r != 0) {
        hal.unlock();
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_resume() zrk_resume failed (%d)", r);
        return afe_hal_err_from_int(r);
    }
    info(__LINE__, g_param.state.load());
    g_param.state = AFE_HAL_STATE_NORMAL;
    start_thread();
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_exit(void) {
    if (g_param.afehal_mutex == nullptr) return AFE_HAL_REFUSE_STATE("afe_hal_exit", kTraceFile);
    AfeHalLocks hal;
    const afe_hal_state s = g_param.state;
    if (!in(s, {AFE_HAL_STATE_NORMAL, AFE_HAL_STATE_STANDBY, AFE_HAL_STATE_KORD_TTW})) {
        hal.unlock();
        return AFE_HAL_REFUSE_STATE("afe_hal_exit", kTraceFile);
    }
    (void)zrk_deinit();
    if (s == AFE_HAL_STATE_NORMAL) {
        // BEFINIT is also the state in which the thread retries a start after
        // an error; hold it so leaving does not restart the controller.
        pause_thread();
        thread_signal(SPI_THREAD_START_SIG, SPI_THREAD_STOP_SIG);
        g_param.state = AFE_HAL_STATE_BEFINIT;
    }
    return AFE_HAL_OK;
}

bool afe_hal_is_open(void) {
    return g_param.afehal_mutex != nullptr;
}

afe_hal_err afe_hal_close(void) {
    if (g_param.afehal_mutex == nullptr) return AFE_HAL_REFUSE_STATE("afe_hal_close", kTraceFile);
    // Register access still inside finishes first (it takes the locks
    // below); none enters after.
    if (!afe_hal_users_drain(AFE_HAL_CLOSE_DRAIN_MS)) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_close() a register access did not end");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_ETIMEOUT;
    }
    {
        AfeHalLocks hal;
        if (!in(g_param.state,
                {AFE_HAL_STATE_BEFINIT, AFE_HAL_STATE_STANDBY, AFE_HAL_STATE_KORD_TTW})) {
            hal.unlock();
            afe_hal_users_allow();
            return AFE_HAL_REFUSE_STATE("afe_hal_close", kTraceFile);
        }
        // The thread may still be running passes (touch-to-wake, or retrying
        // a start after an error): it stops before the driver context goes.
        pause_thread();
    }
    // Outside the lock: the thread's last pass may need it to end.
    afe_hal_test_drain();
    if (m_SpiReceiverThread.handle != nullptr) (void)afe_hal_destroy_spi_thread();
    if (test_signalQ != nullptr) {
        MM_SignalQ_Release(test_signalQ);
        test_signalQ = nullptr;
    }
    if (zrk_close() != 0) return AFE_HAL_EINVAL;

    g_param.state = AFE_HAL_STATE_CLOSED;
    if (MM_CriticalSection_Release(g_param.afehal_mutex) != 0) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] Cannot destroy g_param.afehal_mutex");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    }
    g_param.afehal_mutex = nullptr;
    if (DataRxThread.mutex != nullptr) {
        MM_CriticalSection_Release(DataRxThread.mutex);
        DataRxThread.mutex = nullptr;
    }
    return AFE_HAL_OK;
}

void afe_hal_set_ttw(uint8_t ttwmask) {
    if (g_param.afehal_mutex == nullptr || pAfeCtx == nullptr) return;
    AfeHalLocks hal;
    pAfeCtx->AUEInfo.TTWmask = ttwmask;
}

afe_hal_err afe_hal_en_multi_stroke_gests(bool enable) {
    // The model can change under a recovery on the SPI thread, which holds
    // the HAL lock while it detects the controller again.
    AfeHalLocks hal;
    if (chip == nullptr || chip->mcu.update_param == nullptr || pAfeCtx == nullptr)
        return AFE_HAL_OK;
    MM_ScopedLock cmd(pAfeCtx->mutex_command);
    return afe_hal_err_from_int(chip->mcu.update_param(ZRK20X_MCU_STROKE_TIMEOUT, enable ? 1 : 0));
}

}  // extern "C"

namespace {

// The touch-to-wake data of the driver context, for both getters. The
// announced feed size comes from the controller: never copy more than the
// coordinate buffer holds or the caller has room for.
void copy_aue_data(uint16_t* CoOrdinates, size_t CoOrdinatesLen, uint16_t* strokeLength,
                   size_t strokeLengthLen, uint16_t* NoOfStrokes) {
    const AUE_Info& a = pAfeCtx->AUEInfo;
    if (CoOrdinates != nullptr && a.CoOrdForAUE != nullptr) {
        const size_t n = std::min({static_cast<size_t>(a.FEED_SIZE),
                                   static_cast<size_t>(ZRK_COORD_BYTES), CoOrdinatesLen});
        memcpy(CoOrdinates, a.CoOrdForAUE, n);
    }
    if (strokeLength != nullptr)
        memcpy(strokeLength, a.StrokeLength, std::min(sizeof(a.StrokeLength), strokeLengthLen));
    if (NoOfStrokes != nullptr) *NoOfStrokes = a.NoOfStrokes;
}

// Reads the touch-to-wake data type and clears it.
uint16_t take_aue_data_type() {
    if (pAfeCtx == nullptr) return 0;
    const uint16_t t = pAfeCtx->AUEInfo.AUEDataType;
    pAfeCtx->AUEInfo.AUEDataType = 0;
    return t;
}

}  // namespace

extern "C" {

afe_hal_err afe_hal_getdataforaue(uint16_t* CoOrdinates, size_t CoOrdinatesLen,
                                  uint16_t* strokeLength, size_t strokeLengthLen,
                                  uint16_t* NoOfStrokes, uint32_t* TTWerr) {
    if (pAfeCtx == nullptr) return AFE_HAL_OK;
    copy_aue_data(CoOrdinates, CoOrdinatesLen, strokeLength, strokeLengthLen, NoOfStrokes);
    if (TTWerr != nullptr) {
        TTWerr[0] = pAfeCtx->AUEInfo.TTWerr;
        TTWerr[1] = pAfeCtx->AUEInfo.MCUTTWerr;
    }
    return AFE_HAL_OK;
}

int afe_hal_getdataforaue_uimg(uint16_t* CoOrdinates, size_t CoOrdinatesLen, uint16_t* strokeLength,
                               size_t strokeLengthLen, uint16_t* NoOfStrokes, uint32_t* TTWerr) {
    if (pAfeCtx == nullptr) return 0;
    copy_aue_data(CoOrdinates, CoOrdinatesLen, strokeLength, strokeLengthLen, NoOfStrokes);
    if (TTWerr != nullptr) TTWerr[0] = pAfeCtx->AUEInfo.TTWerr;
    return 0;
}

void afe_hal_get_ttwdatatype(uint16_t* AUEDataType) {
    if (AUEDataType == nullptr) return;
    *AUEDataType = take_aue_data_type();
    if (*AUEDataType != 0)
        TLOG(TOUCH_LOG_MED, "pAfeCtx->AUEInfo.AUEDataType = %x",
             static_cast<unsigned>(*AUEDataType));
}

void afe_hal_get_ttwdatatype_uimg(uint16_t* AUEDataType) {
    if (AUEDataType == nullptr) return;
    *AUEDataType = take_aue_data_type();
}

afe_hal_err afe_hal_Kord_fw_download(uint32_t Mul_FW, const uint8_t* image, uint32_t size) {
    TLOG(TOUCH_LOG_MED, "afe_hal_Kord_fw_download called");
    // A rejected blob is reported: the previous image stays in use.
    if (prepareToLoadfirmwareIn_init6(Mul_FW, image, size) != 0) {
        TLOG(TOUCH_LOG_ERR, "afe_hal_Kord_fw_download: firmware rejected");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EFW;
    }
    return AFE_HAL_OK;
}

}  // extern "C"

namespace {

// The model's raw transfers, looked up inside the caller's stay in the driver.
int read_op(u16 address, u16* buf, u16 length) {
    if (chip->access.chip.read == nullptr) return -1;
    return chip->access.chip.read(address, buf, length);
}
int write_op(u16 address, u16* buf, u16 length) {
    if (chip->access.chip.write == nullptr) return -1;
    return chip->access.chip.write(address, buf, length);
}

// Raw register access for the host: the host picks the length, so it is kept
// inside the transfer buffers. Refused once close has begun; close waits for
// an access already inside.
afe_hal_err chip_access(const char* fn, int (*op)(u16, u16*, u16), void* buf, uint16_t address,
                        uint16_t length, uint16_t max_words, const char* failure) {
    const AfeHalUse use;
    if (!use.entered()) {
        TLOG(TOUCH_LOG_ERR, "%s: chip is uninitialized!", fn);
        return AFE_HAL_ESTATE;
    }
    // The model is detected again by a start or a recovery under these.
    AfeHalLocks locks;
    if (chip == nullptr || pAfeCtx == nullptr) {
        locks.unlock();
        TLOG(TOUCH_LOG_ERR, "%s: chip is uninitialized!", fn);
        return AFE_HAL_ESTATE;
    }
    if (buf == nullptr || length == 0 || length > max_words) return AFE_HAL_EINVAL;
    int r = 0;
    {
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        r = op(address, static_cast<u16*>(buf), length);
    }
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s", failure);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EINVAL;
    }
    return AFE_HAL_OK;
}

}  // namespace

extern "C" {

afe_hal_err afe_hal_chip_read(void* buf, uint16_t address, uint16_t length) {
    return chip_access(__func__, read_op, buf, address, length, ZRK_CHIP_MAX_READ_WORDS,
                       "zrk_chip_read returned error!");
}

afe_hal_err afe_hal_chip_write(void* buf, uint16_t address, uint16_t length) {
    return chip_access(__func__, write_op, buf, address, length, ZRK_CHIP_MAX_WRITE_WORDS,
                       "zrk_set_registers returned error!");
}

afe_hal_err afe_hal_reg_dump(void* buf) {
    const AfeHalUse use;
    if (!use.entered()) {
        TLOG(TOUCH_LOG_ERR, "%s: chip is uninitialized!", __func__);
        return AFE_HAL_ESTATE;
    }
    AfeHalLocks locks;
    if (chip == nullptr || pAfeCtx == nullptr) {
        locks.unlock();
        TLOG(TOUCH_LOG_ERR, "%s: chip is uninitialized!", __func__);
        return AFE_HAL_ESTATE;
    }
    if (chip->test.reg_dump == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: chip doesn't support register dump", __func__);
        return AFE_HAL_EOTHER;
    }
    if (buf == nullptr) return AFE_HAL_EINVAL;
    int r = 0;
    {
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        r = chip->test.reg_dump(static_cast<u16*>(buf));
    }
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "zrk_chip_reg_dump returned error!");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EINVAL;
    }
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_get_irq_state(uint8_t* state) {
    if (state == nullptr) return AFE_HAL_EINVAL;
    // The interrupt line's pin comes from the platform record, which a
    // configuration call replaces under the pass lock.
    std::lock_guard<AfePassLock> pass(afe_hal_pass_lock());
    return chip_irq_state(state) == 0 ? AFE_HAL_OK : AFE_HAL_EIO;
}

afe_hal_err afe_hal_set_irq_timeout(uint32_t timeout) {
    if (g_param.afehal_mutex == nullptr ||
        !in(g_param.state, {AFE_HAL_STATE_NORMAL, AFE_HAL_STATE_STANDBY,
                            AFE_HAL_STATE_SCAN_FREQUENCY, AFE_HAL_STATE_KORD_TTW})) {
        return AFE_HAL_REFUSE_STATE(__func__, kTraceFile);
    }
    AfeHalLocks hal;
    if (pAfeCtx != nullptr) {
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        (void)touch_set_timeout(kIrqTimer, timeout, 0);
    }
    return AFE_HAL_OK;
}

}  // extern "C"
