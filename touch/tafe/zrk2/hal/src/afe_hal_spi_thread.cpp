// The SPI receiver thread "SPI_TOUCH": created at open, started by init and
// resume, paused by standby, ended at close. Its passes read the controller.
#include <string.h>

#include "hal/afe_hal_internal.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"

namespace {

constexpr uint8_t kTraceFile = 2;

void trace(uint16_t code) {
    KytDebugTrace(KYT_AREA_AFE, kTraceFile, code);
}

std::atomic<afe_hal_spi_pass_fn> g_pass_override{nullptr};

}  // namespace

extern "C" {

sSpiReceiverThread m_SpiReceiverThread = {};

afe_hal_spi_pass_fn afe_hal_set_spi_pass(afe_hal_spi_pass_fn fn) {
    return g_pass_override.exchange(fn);
}

int afe_hal_spi_receiver_thread(void*) {
    sSpiReceiverThread& t = m_SpiReceiverThread;
    for (;;) {
        uint32_t sig = 0;
        if (MM_SignalQ_Wait(t.signalQ, &sig) != 0) continue;
        if (sig == SPI_THREAD_EXIT_SIG) {
            KytDebugData(KYT_AREA_AFE | KYT_AREA_INFO, kTraceFile, __LINE__, sig);
            return 0;
        }
        if (sig == SPI_THREAD_STOP_SIG) {
            t.bThreadPaused = false;
            continue;
        }
        if (sig != SPI_THREAD_START_SIG) continue;
        // Without a pass function there is nothing to run until the next signal.
        while (!t.bThreadPaused && t.get_spi_data != nullptr) (void)t.get_spi_data();
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [AFE_SPI_Thread] paused");
    }
}

int afe_hal_create_spi_thread(void) {
    sSpiReceiverThread& t = m_SpiReceiverThread;
    if (t.handle != nullptr) return 1;  // an earlier open that failed later
    if (t.signalQ == nullptr && MM_SignalQ_Create(&t.signalQ) != 0) {
        t.signalQ = nullptr;
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [AFE_SPI_Thread] MM_SignalQ_Create failed");
        trace(__LINE__);
        return 0;
    }
    if (pAfeCtx != nullptr) zrk_ctx_set_in_uimg(pAfeCtx, false);
    const afe_hal_spi_pass_fn over = g_pass_override.load();
    t.get_spi_data = over != nullptr ? over : afe_hal_get_spi_data;
    t.nPriority = AFE_HAL_SPI_THREAD_PRIORITY;
    t.pfnStart = afe_hal_spi_receiver_thread;
    t.pvStartArg = nullptr;
    t.nStackSize = AFE_HAL_SPI_THREAD_STACK;
    t.bThreadPaused = false;
    strncpy(t.name, AFE_HAL_SPI_THREAD_NAME, sizeof(t.name) - 1);
    t.name[sizeof(t.name) - 1] = '\0';
    if (MM_Thread_CreateEx(static_cast<int>(t.nPriority), 0, t.pfnStart, t.pvStartArg, t.nStackSize,
                           t.name, &t.handle) != 0) {
        t.handle = nullptr;
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [AFE_SPI_Thread] MM_Thread_CreateEx failed");
        trace(__LINE__);
        return 0;
    }
    return 1;
}

int afe_hal_destroy_spi_thread(void) {
    sSpiReceiverThread& t = m_SpiReceiverThread;
    if (t.signalQ == nullptr || MM_SignalQ_Set(t.signalQ, SPI_THREAD_EXIT_SIG) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : SPI Thread exit signal set failed");
        trace(__LINE__);
        return 1;
    }
    int code = 0;
    if (MM_Thread_Join(t.handle, &code) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : SPI thread join failed");
        trace(__LINE__);
        return 1;
    }
    if (MM_SignalQ_Release(t.signalQ) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [AFE_SPI_Thread] MM_SignalQ_Release failed");
        trace(__LINE__);
        return 1;
    }
    t.signalQ = nullptr;
    if (MM_Thread_Release(t.handle) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : SPI thread release failed");
        trace(__LINE__);
        return 1;
    }
    t.handle = nullptr;
    return 0;
}

}  // extern "C"
