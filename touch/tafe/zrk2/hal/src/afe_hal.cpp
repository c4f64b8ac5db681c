// AFE hardware abstraction: the lifecycle (open, init, suspend, resume, exit,
// close), its state machine, the SPI receiver thread's signals and the small
// operations the framework uses.
#include <string.h>

#include <algorithm>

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

namespace {

constexpr uint8_t kTraceFile = 1;

void trace(uint16_t code) {
    KytDebugTrace(KYT_AREA_AFE, kTraceFile, code);
}
void info(uint16_t code, uint32_t data) {
    KytDebugData(KYT_AREA_AFE | KYT_AREA_INFO, kTraceFile, code, data);
}

// Geometry values arrive as floats from the host's configuration: clamp them
// into 16 bits instead of letting an out-of-range conversion happen.
uint16_t to_u16(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 65535.0f) return 0xFFFF;
    return static_cast<uint16_t>(v);
}
uint16_t to_u16(int v) {
    return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF));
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

void start_thread() {
    m_SpiReceiverThread.bThreadPaused = false;
    thread_signal(SPI_THREAD_STOP_SIG, SPI_THREAD_START_SIG);
}

// Holds the thread between passes: pause flag, end of the interrupt wait.
void pause_thread() {
    m_SpiReceiverThread.bThreadPaused = true;
    touch_irq_stop();
}

bool in(afe_hal_state s, std::initializer_list<int> states) {
    return std::find(states.begin(), states.end(), static_cast<int>(s)) != states.end();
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

afe_hal_err afe_hal_err_from_int(int r) {
    if (r == 0) return AFE_HAL_OK;
    if (r > 0 && r <= 15) return static_cast<afe_hal_err>(r);
    return AFE_HAL_EOTHER;
}

afe_hal_err afe_hal_open(void) {
    if (g_param.state != AFE_HAL_STATE_CLOSED) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_open() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    const int z = zrk_open();
    if (z != 0) return afe_hal_err_from_int(z);

    (void)afe_hal_create_spi_thread();
    if (MM_SignalQ_Create(&test_signalQ) != 0) test_signalQ = nullptr;

    if (MM_CriticalSection_Create(&g_param.afehal_mutex) != 0) {
        g_param.afehal_mutex = nullptr;
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] Cannot create g_param.afehal_mutex");
        trace(__LINE__);
        return AFE_HAL_EOTHER;
    }
    if (MM_CriticalSection_Create(&DataRxThread.mutex) != 0) {
        DataRxThread.mutex = nullptr;
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] Cannot create mutex");
        trace(__LINE__);
        return AFE_HAL_ENOMEM;
    }
    DataRxThread.BL_Update = 0;
    g_param.shared_config_init = false;
    g_param.state = AFE_HAL_STATE_BEFINIT;

    afe_hal_lock();
    zrk_get_hw_cap(&g_hw_cap);
    afe_hal_unlock();

    const afe_hal_err r1 = afe_hal_get_op_pts(g_op_pt);
    const afe_hal_err r2 = afe_hal_init_params(pAfeCtx->op_pt_index, AFE_HAL_SCAN_MODE_ACTIVE,
                                               AFE_HAL_AFE_MODE_NORMAL, pAfeCtx->image_mask, true);
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : Populate AFE Error info");
    afe_hal_populate_err_struct();
    return static_cast<afe_hal_err>(r1 | r2);
}

void afe_hal_register_cb(afe_hal_cb_interface* fptr, void* arg) {
    if (fptr != nullptr) kyt_hal_cb_int = *fptr;
    pKyt_CallbackArg = arg;
    pKyt_CallbackArg_uimg = arg;
}

afe_hal_err afe_hal_get_hw_cap(afe_hal_hw_cap* cap) {
    const afe_hal_state s = g_param.state;
    if (!in(s, {AFE_HAL_STATE_BEFINIT, AFE_HAL_STATE_NORMAL, AFE_HAL_STATE_STANDBY})) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_get_hw_cap() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    if (cap == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_get_hw_cap() received NULL pointer");
        trace(__LINE__);
        return AFE_HAL_EINVAL;
    }
    afe_hal_lock();
    zrk_get_hw_cap(&g_hw_cap);
    *cap = g_hw_cap;
    afe_hal_unlock();
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_get_info(afe_hal_info* out) {
    const afe_hal_state s = g_param.state;
    if (!in(s, {AFE_HAL_STATE_BEFINIT, AFE_HAL_STATE_NORMAL, AFE_HAL_STATE_STANDBY})) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_get_info() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    afe_hal_lock();
    if (out == nullptr || chip == nullptr) {
        afe_hal_unlock();
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_get_info() received NULL pointer");
        trace(__LINE__);
        return AFE_HAL_EINVAL;
    }
    *out = chip->hal_info;
    afe_hal_unlock();
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_get_buffer_size(afe_hal_buffer_size* size) {
    if (size == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] %s received NULL pointer", __func__);
        trace(__LINE__);
        return AFE_HAL_EINVAL;
    }
    u16 bytes = 0;
    zrk_get_frame_size(&bytes);
    size->mmap_size = bytes;
    if (bytes == 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] %s received zero size frame buffer", __func__);
        trace(__LINE__);
        return AFE_HAL_ENOMEM;
    }
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_init(void) {
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [TouchAFE] Initializing AFE Device");
    if (g_param.afehal_mutex == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_init failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    copy_shared_config();

    afe_hal_lock();
    unsigned result = AFE_HAL_OK;
    const afe_hal_state s = g_param.state;
    switch (s) {
        case AFE_HAL_STATE_BEFINIT:
            break;
        case AFE_HAL_STATE_NORMAL:
            TOUCH_LOG(TOUCH_LOG_MED,
                      "[HAL] : [TouchAFE] afe_hal_init  State is AFE_HAL_STATE_NORMAL");
            break;
        case AFE_HAL_STATE_STANDBY:
            if (pAfeCtx != nullptr) pAfeCtx->num_of_frames_since_por = 0;
            break;
        case AFE_HAL_STATE_KORD_TTW:
            TOUCH_LOG(TOUCH_LOG_MED,
                      "[HAL] : afe_hal_init called while kord is still in control, exit kord now");
            result |= leave_kord();
            break;
        default:
            afe_hal_unlock();
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_init failed, State = %u",
                      afe_hal_state_u());
            trace(__LINE__);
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
        afe_hal_unlock();
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_init failed");
        trace(__LINE__);
        return static_cast<afe_hal_err>(result);
    }
    g_param.state = AFE_HAL_STATE_NORMAL;
    // Started under the lock, so a suspend that follows cannot be undone by
    // this late start.
    start_thread();
    afe_hal_unlock();
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [AFE_SPI_Thread] Sending SPI_THREAD_START_SIG signal");
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_suspend(void) {
    if (g_param.afehal_mutex == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_suspend() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    afe_hal_lock();
    const afe_hal_state s = g_param.state;
    if (!in(s, {AFE_HAL_STATE_NORMAL, AFE_HAL_STATE_KORD_TTW})) {
        afe_hal_unlock();
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_suspend() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    if (chip == nullptr || pAfeCtx == nullptr) {
        afe_hal_unlock();
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAfe] afe_hal_suspend() chip is uninitialized!");
        return AFE_HAL_ESTATE;
    }
    const uint8_t mask = pAfeCtx->AUEInfo.TTWmask;
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : pAfeCtx->AUEInfo.TTWmask = %d", static_cast<int>(mask));
    info(__LINE__, mask);

    if (mask != 0) {
        touch_timer_stop(0);
        pAfeCtx->set_irq_timer_flag = 0;
        if (chip->mcu.update_param != nullptr) {
            MM_CriticalSection_Enter(pAfeCtx->mutex_command);
            chip->mcu.update_param(ZRK20X_MCU_DEBUG, static_cast<u16>((mask >> 3) & 1u));
            MM_CriticalSection_Leave(pAfeCtx->mutex_command);
        }
        afe_hal_set_param(AFE_MODE, AFE_HAL_AFE_MODE_TTW);
        // A refused hand-over is reported: the controller is not in
        // touch-to-wake and the caller must not believe it is.
        const afe_hal_err r = afe_hal_update_params();
        touch_spi_suspend();
        afe_hal_unlock();
        if (r != AFE_HAL_OK) {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[HAL] : [TouchAFE] afe_hal_suspend() entering touch-to-wake failed (%d)",
                      static_cast<int>(r));
            trace(__LINE__);
        }
        return r;
    }

    pause_thread();
    if (m_SpiReceiverThread.signalQ != nullptr)
        MM_SignalQ_Reset(m_SpiReceiverThread.signalQ, SPI_THREAD_START_SIG);
    const int r = zrk_suspend();
    if (m_SpiReceiverThread.signalQ != nullptr)
        MM_SignalQ_Set(m_SpiReceiverThread.signalQ, SPI_THREAD_STOP_SIG);
    g_param.state = AFE_HAL_STATE_STANDBY;
    afe_hal_unlock();
    if (r != 0) {
        trace(__LINE__);
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [AFE_SPI_Thread] Suspend failed");
        return afe_hal_err_from_int(r);
    }
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_resume(void) {
    if (g_param.afehal_mutex == nullptr) {
        trace(__LINE__);
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_resume() failed: State = %d",
                  static_cast<int>(g_param.state.load()));
        return AFE_HAL_ESTATE;
    }
    afe_hal_lock();
    const afe_hal_state s = g_param.state;
    if (s == AFE_HAL_STATE_KORD_TTW) {
        trace(__LINE__);
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : afe_hal_resume called while kord is still in control, exit kord now");
        leave_kord();
    } else if (s != AFE_HAL_STATE_STANDBY) {
        afe_hal_unlock();
        trace(__LINE__);
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_resume() failed: State = %d",
                  static_cast<int>(s));
        return AFE_HAL_ESTATE;
    }
    if (chip == nullptr) {
        afe_hal_unlock();
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAfe] afe_hal_resume() chip is uninitialized!");
        return AFE_HAL_ESTATE;
    }
    const int r = zrk_resume();
    if (r != 0) {
        afe_hal_unlock();
        trace(__LINE__);
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_resume() zrk_resume failed (%d)", r);
        return afe_hal_err_from_int(r);
    }
    info(__LINE__, g_param.state.load());
    g_param.state = AFE_HAL_STATE_NORMAL;
    start_thread();
    afe_hal_unlock();
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_exit(void) {
    if (g_param.afehal_mutex == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_exit() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    afe_hal_lock();
    const afe_hal_state s = g_param.state;
    if (!in(s, {AFE_HAL_STATE_NORMAL, AFE_HAL_STATE_STANDBY, AFE_HAL_STATE_KORD_TTW})) {
        afe_hal_unlock();
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_exit() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    (void)zrk_deinit();
    if (s == AFE_HAL_STATE_NORMAL) {
        // BEFINIT is also the state in which the thread retries a start after
        // an error; hold it so leaving does not restart the controller.
        pause_thread();
        thread_signal(SPI_THREAD_START_SIG, SPI_THREAD_STOP_SIG);
        g_param.state = AFE_HAL_STATE_BEFINIT;
    }
    afe_hal_unlock();
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_close(void) {
    const afe_hal_state s = g_param.state;
    if (!in(s, {AFE_HAL_STATE_BEFINIT, AFE_HAL_STATE_STANDBY, AFE_HAL_STATE_KORD_TTW})) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_close() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    // The thread may still be running passes (touch-to-wake, or retrying a
    // start after an error): end it before the driver context goes away.
    if (m_SpiReceiverThread.handle != nullptr) {
        pause_thread();
        (void)afe_hal_destroy_spi_thread();
    }
    if (test_signalQ != nullptr) {
        MM_SignalQ_Release(test_signalQ);
        test_signalQ = nullptr;
    }
    if (zrk_close() != 0) return AFE_HAL_EINVAL;

    if (g_param.afehal_mutex != nullptr && MM_CriticalSection_Release(g_param.afehal_mutex) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] Cannot destroy g_param.afehal_mutex");
        trace(__LINE__);
    }
    g_param.afehal_mutex = nullptr;
    if (DataRxThread.mutex != nullptr) {
        MM_CriticalSection_Release(DataRxThread.mutex);
        DataRxThread.mutex = nullptr;
    }
    g_param.state = AFE_HAL_STATE_CLOSED;
    return AFE_HAL_OK;
}

void afe_hal_set_ttw(uint8_t ttwmask) {
    if (g_param.afehal_mutex == nullptr || pAfeCtx == nullptr) return;
    afe_hal_lock();
    pAfeCtx->AUEInfo.TTWmask = ttwmask;
    afe_hal_unlock();
}

afe_hal_err afe_hal_en_multi_stroke_gests(bool enable) {
    if (chip == nullptr || chip->mcu.update_param == nullptr) return AFE_HAL_OK;
    return afe_hal_err_from_int(chip->mcu.update_param(ZRK20X_MCU_STROKE_TIMEOUT, enable ? 1 : 0));
}

afe_hal_err afe_hal_getdataforaue(uint16_t* CoOrdinates, size_t CoOrdinatesLen,
                                  uint16_t* strokeLength, size_t strokeLengthLen,
                                  uint16_t* NoOfStrokes, uint32_t* TTWerr) {
    if (pAfeCtx == nullptr) return AFE_HAL_OK;
    const AUE_Info& a = pAfeCtx->AUEInfo;
    // The announced feed size comes from the controller: never copy more
    // than the coordinate buffer holds or the caller has room for.
    if (CoOrdinates != nullptr && a.CoOrdForAUE != nullptr) {
        const size_t n = std::min({static_cast<size_t>(a.FEED_SIZE),
                                   static_cast<size_t>(ZRK_COORD_BYTES), CoOrdinatesLen});
        memcpy(CoOrdinates, a.CoOrdForAUE, n);
    }
    if (strokeLength != nullptr)
        memcpy(strokeLength, a.StrokeLength, std::min(sizeof(a.StrokeLength), strokeLengthLen));
    if (NoOfStrokes != nullptr) *NoOfStrokes = a.NoOfStrokes;
    if (TTWerr != nullptr) {
        TTWerr[0] = a.TTWerr;
        TTWerr[1] = a.MCUTTWerr;
    }
    return AFE_HAL_OK;
}

int afe_hal_getdataforaue_uimg(uint16_t* CoOrdinates, size_t CoOrdinatesLen, uint16_t* strokeLength,
                               size_t strokeLengthLen, uint16_t* NoOfStrokes, uint32_t* TTWerr) {
    if (pAfeCtx == nullptr) return 0;
    const AUE_Info& a = pAfeCtx->AUEInfo;
    if (CoOrdinates != nullptr && a.CoOrdForAUE != nullptr) {
        const size_t n = std::min({static_cast<size_t>(a.FEED_SIZE),
                                   static_cast<size_t>(ZRK_COORD_BYTES), CoOrdinatesLen});
        memcpy(CoOrdinates, a.CoOrdForAUE, n);
    }
    if (strokeLength != nullptr)
        memcpy(strokeLength, a.StrokeLength, std::min(sizeof(a.StrokeLength), strokeLengthLen));
    if (NoOfStrokes != nullptr) *NoOfStrokes = a.NoOfStrokes;
    if (TTWerr != nullptr) TTWerr[0] = a.TTWerr;
    return 0;
}

void afe_hal_get_ttwdatatype(uint16_t* AUEDataType) {
    if (AUEDataType == nullptr) return;
    if (pAfeCtx == nullptr) {
        *AUEDataType = 0;
        return;
    }
    *AUEDataType = pAfeCtx->AUEInfo.AUEDataType;
    if (*AUEDataType != 0)
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : pAfeCtx->AUEInfo.AUEDataType = %x",
                  static_cast<unsigned>(*AUEDataType));
    pAfeCtx->AUEInfo.AUEDataType = 0;
}

void afe_hal_get_ttwdatatype_uimg(uint16_t* AUEDataType) {
    if (AUEDataType == nullptr) return;
    if (pAfeCtx == nullptr) {
        *AUEDataType = 0;
        return;
    }
    *AUEDataType = pAfeCtx->AUEInfo.AUEDataType;
    pAfeCtx->AUEInfo.AUEDataType = 0;
}

afe_hal_err afe_hal_Kord_fw_download(uint32_t Mul_FW, const uint8_t* image, uint32_t size) {
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : afe_hal_Kord_fw_download called");
    // A rejected blob is reported: the previous image stays in use.
    if (prepareToLoadfirmwareIn_init6(Mul_FW, image, size) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : afe_hal_Kord_fw_download: firmware rejected");
        trace(__LINE__);
        return AFE_HAL_EFW;
    }
    return AFE_HAL_OK;
}

namespace {
// Raw register access for the host: the host picks the length, so it is kept
// inside the transfer buffers.
afe_hal_err chip_access(const char* fn, int (*op)(u16, u16*, u16), void* buf, uint16_t address,
                        uint16_t length, uint16_t max_words, const char* failure, uint16_t site) {
    if (chip == nullptr || pAfeCtx == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s: chip is uninitialized!", fn);
        return AFE_HAL_ESTATE;
    }
    if (buf == nullptr || length == 0 || length > max_words) return AFE_HAL_EINVAL;
    MM_CriticalSection_Enter(pAfeCtx->mutex_command);
    const int r = op(address, static_cast<u16*>(buf), length);
    MM_CriticalSection_Leave(pAfeCtx->mutex_command);
    if (r != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s", failure);
        trace(site);
        return AFE_HAL_EINVAL;
    }
    return AFE_HAL_OK;
}
}  // namespace

afe_hal_err afe_hal_chip_read(void* buf, uint16_t address, uint16_t length) {
    return chip_access(__func__, chip != nullptr ? chip->access.chip.read : nullptr, buf, address,
                       length, ZRK_CHIP_MAX_READ_WORDS, "zrk_chip_read returned error!", __LINE__);
}

afe_hal_err afe_hal_chip_write(void* buf, uint16_t address, uint16_t length) {
    return chip_access(__func__, chip != nullptr ? chip->access.chip.write : nullptr, buf, address,
                       length, ZRK_CHIP_MAX_WRITE_WORDS, "zrk_set_registers returned error!",
                       __LINE__);
}

afe_hal_err afe_hal_reg_dump(void* buf) {
    if (chip == nullptr || pAfeCtx == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s: chip is uninitialized!", __func__);
        return AFE_HAL_ESTATE;
    }
    if (chip->test.reg_dump == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s: chip doesn't support register dump", __func__);
        return AFE_HAL_EOTHER;
    }
    if (buf == nullptr) return AFE_HAL_EINVAL;
    MM_CriticalSection_Enter(pAfeCtx->mutex_command);
    const int r = chip->test.reg_dump(static_cast<u16*>(buf));
    MM_CriticalSection_Leave(pAfeCtx->mutex_command);
    if (r != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : zrk_chip_reg_dump returned error!");
        trace(__LINE__);
        return AFE_HAL_EINVAL;
    }
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_get_irq_state(uint8_t* state) {
    if (state == nullptr) return AFE_HAL_EINVAL;
    return chip_irq_state(state) == 0 ? AFE_HAL_OK : AFE_HAL_EIO;
}

afe_hal_err afe_hal_set_irq_timeout(uint32_t timeout) {
    const afe_hal_state s = g_param.state;
    if (g_param.afehal_mutex == nullptr ||
        !in(s, {AFE_HAL_STATE_NORMAL, AFE_HAL_STATE_STANDBY, AFE_HAL_STATE_SCAN_FREQUENCY,
                AFE_HAL_STATE_KORD_TTW})) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] %s() failed, State = %u", __func__,
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    afe_hal_lock();
    if (pAfeCtx != nullptr) {
        MM_CriticalSection_Enter(pAfeCtx->mutex_command);
        (void)touch_set_timeout(0, timeout, 0);
        MM_CriticalSection_Leave(pAfeCtx->mutex_command);
    }
    afe_hal_unlock();
    return AFE_HAL_OK;
}

}  // extern "C"
