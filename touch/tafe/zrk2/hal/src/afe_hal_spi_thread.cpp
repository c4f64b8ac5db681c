// The SPI receiver thread "SPI_TOUCH": created at open, started by init and
// resume, paused by standby, ended at close. Its passes read the controller.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "hal/afe_hal_internal.h"
#include "hal/zrk_spi_thread.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"

namespace {

constexpr uint8_t kTraceFile = 2;
constexpr int kExitStatus = 0;

// The thread body is island code: its records go to the island ring.
void info(uint16_t code) {
    KytDebugTrace_uImg(KYT_AREA_AFE | KYT_AREA_INFO, kTraceFile, code);
}

std::atomic<afe_hal_spi_pass_fn> g_pass_override{nullptr};

// The island pass while the driver runs touch-to-wake from island memory on
// a model with an island descriptor, else the big-image pass. Chosen again
// before every pass: the lifecycle moves in and out of island mode while the
// thread runs.
afe_hal_spi_pass_fn pass_for(const sSpiReceiverThread& t) {
    const sAfeContext* ctx = pAfeCtx;
    if (ctx != nullptr && zrk_ctx_in_uimg(ctx) && chip_uimg != nullptr)
        return afe_hal_get_spi_data_uimg;
    return t.get_spi_data;
}

// Passes back to back until the lifecycle pauses the thread.
void run_passes(sSpiReceiverThread& t) {
    while (!t.bThreadPaused) {
        const afe_hal_spi_pass_fn pass = pass_for(t);
        if (pass == nullptr) break;
        (void)pass();
    }
}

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
        if (sig == SPI_THREAD_STOP_SIG) {
            // How the lifecycle's pause is taken back once the passes ended.
            t.bThreadPaused = false;
            continue;
        }
        if (sig == SPI_THREAD_EXIT_SIG) {
            TOUCH_LOG(TOUCH_LOG_FATAL, "[HAL_UIMG] : EXIT Detected");
            TOUCH_LOG(TOUCH_LOG_MED, "[HAL_UIMG] : EXIT Detected");
            info(__LINE__);
            MM_Thread_Exit(t.handle, kExitStatus);
            return kExitStatus;
        }
        if (t.bThreadPaused) {
            TOUCH_LOG(TOUCH_LOG_MED, "[HAL_UIMG] : PAUSE Detected");
            info(__LINE__);
            continue;
        }
        run_passes(t);
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL_UIMG] : PAUSE Detected");
        info(__LINE__);
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL_UIMG] : EXIT Detected");
        info(__LINE__);
    }
}

int afe_hal_create_spi_thread(void) {
    sSpiReceiverThread& t = m_SpiReceiverThread;
    if (t.handle != nullptr) return 1;  // an earlier open that failed later
    if (t.signalQ == nullptr && MM_SignalQ_Create(&t.signalQ) != 0) {
        t.signalQ = nullptr;
        TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] MM_SignalQ_Create failed");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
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
    t.bStarted = false;
    strncpy(t.name, AFE_HAL_SPI_THREAD_NAME, sizeof(t.name) - 1);
    t.name[sizeof(t.name) - 1] = '\0';
    if (MM_Thread_CreateEx(static_cast<int>(t.nPriority), 0, t.pfnStart, t.pvStartArg, t.nStackSize,
                           t.name, &t.handle) != 0) {
        t.handle = nullptr;
        TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] MM_Thread_CreateEx failed");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return 0;
    }
    return 1;
}

int afe_hal_destroy_spi_thread(void) {
    sSpiReceiverThread& t = m_SpiReceiverThread;
    if (t.signalQ == nullptr || MM_SignalQ_Set(t.signalQ, SPI_THREAD_EXIT_SIG) != 0) {
        TLOG(TOUCH_LOG_ERR, "SPI Thread exit signal set failed");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return 1;
    }
    int code = 0;
    if (MM_Thread_Join(t.handle, &code) != 0) {
        TLOG(TOUCH_LOG_ERR, "SPI thread join failed");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return 1;
    }
    if (MM_SignalQ_Release(t.signalQ) != 0) {
        TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] MM_SignalQ_Release failed");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return 1;
    }
    t.signalQ = nullptr;
    if (MM_Thread_Release(t.handle) != 0) {
        TLOG(TOUCH_LOG_ERR, "SPI thread release failed");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return 1;
    }
    t.handle = nullptr;
    return 0;
}

}  // extern "C"
