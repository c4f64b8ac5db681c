// Platform driver interface over the touch driver "TOUCH_DRIVER".
#include "touchplat/touch_platform.h"

#include <string.h>
#include <time.h>

#include <atomic>
#include <mutex>

#include "common/kyt_debug_trace.h"
#include "osal/mm_memory.h"
#include "touchplat/spi_kdv_user.h"
#include "common/touch_log.h"

#define TOUCH_LOG_TAG "[DRV] : "

namespace {

std::atomic<int32_t> g_hTouchDriver{-1};
std::atomic<sTouchDriverCtx*> g_pTouchCtx{nullptr};
TouchHwCfg* g_pHwCfg = nullptr;
std::atomic<bool> g_bSpiClientStarted{false};
// A tracer registered through this handle: trace texts go out only then.
std::atomic<bool> g_bTracerListening{false};

// Microsecond clock: fixed at open; every read converts the distance from
// the base tick, so concurrent readers never add the same interval twice.
std::atomic<uint64_t> gullPrevTimeTicks{0};

// The context is one per process: its making and freeing (and the island
// lock in it) are serialised with the island votes of every instance.
std::mutex g_ctxMu;

constexpr const char* kPhysPool = "DEFAULT_PHYSPOOL";
constexpr int kPhysPoolAttr = 7;

rovo_kdv_arg A(uintptr_t v) {
    return static_cast<rovo_kdv_arg>(v);
}
rovo_kdv_arg P(const void* p) {
    return reinterpret_cast<rovo_kdv_arg>(p);
}

int32_t H() {
    return g_hTouchDriver.load();
}

// Opens the driver handle when it is closed; false when that fails.
bool open_driver_handle() {
    if (g_hTouchDriver.load() > 0) return true;
    const int32_t h =
        rovo_kdv_qhi4(0, ROVO_KDV_GENERIC_HANDLE, ROVO_KDV_METHOD_OPEN, P(TOUCH_DRIVER_NAME));
    if (h <= 0) return false;
    int32_t expected = -1;
    // Another thread got there first: keep its handle.
    if (!g_hTouchDriver.compare_exchange_strong(expected, h)) rovo_kdv_close(h);
    return true;
}

eTouchAfeErr result_of(int32_t rc, uint32_t method) {
    if (rc == 0) return RET_TS_PLATFORM_OK;
    TOUCH_LOG(TOUCH_LOG_ERR, "KDV invoke %d failed!", static_cast<int>(method));
    return RET_TS_PLATFORM_EOTHER;
}

eTouchAfeErr call0(uint32_t m) {
    return result_of(rovo_kdv_qhi3(0, H(), m), m);
}
eTouchAfeErr call1(uint32_t m, rovo_kdv_arg a0) {
    return result_of(rovo_kdv_qhi4(0, H(), m, a0), m);
}
eTouchAfeErr call2(uint32_t m, rovo_kdv_arg a0, rovo_kdv_arg a1) {
    return result_of(rovo_kdv_qhi5(0, H(), m, a0, a1), m);
}
eTouchAfeErr call3(uint32_t m, rovo_kdv_arg a0, rovo_kdv_arg a1, rovo_kdv_arg a2) {
    return result_of(rovo_kdv_qhi6(0, H(), m, a0, a1, a2), m);
}

}  // namespace

extern "C" {

sTouchDriverCtx* touch_get_ctx(void) {
    return g_pTouchCtx.load();
}

void touch_island_vote(uint8_t enter) {
    std::lock_guard<std::mutex> ctxLock(g_ctxMu);
    sTouchDriverCtx* ts = g_pTouchCtx.load();
    if (!ts) return;
    if (!enter) touch_uimage_exit();
    if (!ts->island_mutex) return;
    MM_ScopedLock lock(ts->island_mutex);
    if (enter)
        touch_vote_uimage_enter();
    else
        touch_vote_uimage_exit();
}
int32_t touch_platform_handle(void) {
    return g_hTouchDriver.load();
}
const TouchHwCfg* touch_platform_hw_cfg(void) {
    return g_pHwCfg;
}

eTouchAfeErr touch_platform_version(uint32_t* major, uint32_t* minor) {
    if (!open_driver_handle()) {
        TLOG(TOUCH_LOG_ERR, "%s() : Cannot obtain touch driver's KDV handle!", __func__);
        return RET_TS_PLATFORM_EOTHER;
    }
    if (rovo_kdv_qhi5(0, H(), TOUCH_M_PLATFORM_GET_VERSION, P(major), P(minor)) != 0) {
        TLOG(TOUCH_LOG_ERR, "%s() : KDV invoke of PLATFORM_GET_VERSION method failed!", __func__);
        return RET_TS_PLATFORM_EOTHER;
    }
    return RET_TS_PLATFORM_OK;
}

int touch_platform_init_uimg(void) {
    bool expected = false;
    if (g_bSpiClientStarted.compare_exchange_strong(expected, true)) spi_kdv_user_init();
    return 0;
}

void* touch_alloc_rovo_mem(size_t size, rovo_mem_region* region) {
    void* vaddr = nullptr;
    rovo_mem_region r{};
    if (rovo_mem_region_create(kPhysPool, size, kPhysPoolAttr, &r, &vaddr) != 0 || !vaddr) {
        TLOG(TOUCH_LOG_ERR, "[TouchHW] failed to create rovo mem region");
        return nullptr;
    }
    if (region) *region = r;
    return vaddr;
}

eTouchAfeErr touch_platform_open(uint32_t major, uint32_t minor, TouchHwCfg* cfg, size_t cfg_size) {
    std::lock_guard<std::mutex> ctxLock(g_ctxMu);
    sTouchDriverCtx* ts = g_pTouchCtx.load();
    if (!ts) {
        // The context holds pointers and the bus set-up: its real size.
        ts = static_cast<sTouchDriverCtx*>(MM_MALLOC_UIMG(sizeof(sTouchDriverCtx)));
        if (!ts) {
            TLOG(TOUCH_LOG_ERR, "[TouchHW] Cannot allocate memory for ts");
            return RET_TS_PLATFORM_ENOMEM;
        }
        memset(ts, 0, sizeof(*ts));
        g_pTouchCtx.store(ts);
    }
    if (!g_pHwCfg) {
        g_pHwCfg = static_cast<TouchHwCfg*>(MM_MALLOC(sizeof(TouchHwCfg)));
        if (!g_pHwCfg) {
            TLOG(TOUCH_LOG_ERR, "[TouchHW] Cannot allocate memory for hw_cfg");
            return RET_TS_PLATFORM_ENOMEM;
        }
    }
    // Never read past the caller's record.
    memset(g_pHwCfg, 0, sizeof(TouchHwCfg));
    if (cfg) memcpy(g_pHwCfg, cfg, cfg_size < sizeof(TouchHwCfg) ? cfg_size : sizeof(TouchHwCfg));

    touch_platform_init_uimg();

    if (!open_driver_handle()) {
        TLOG(TOUCH_LOG_ERR, "%s() : Cannot obtain touch driver's KDV handle!", __func__);
        return RET_TS_PLATFORM_EOTHER;
    }
    if (rovo_kdv_qhi7(8, H(), TOUCH_M_PLATFORM_OPEN, A(major), A(minor), P(cfg), A(cfg_size)) !=
        0) {
        TLOG(TOUCH_LOG_ERR, "%s() : KDV invoke of PLATFORM_OPEN method failed!", __func__);
        return RET_TS_PLATFORM_EOTHER;
    }

    // A repeated open keeps what the earlier one made instead of leaking it.
    if (!ts->island_mutex && MM_CriticalSection_Create_uImg(&ts->island_mutex) != 0) {
        ts->island_mutex = nullptr;
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] Cannot create island_mutex");
        return RET_TS_PLATFORM_ENOMEM;
    }
    if (!ts->mIrqSignalQ && MM_SignalQ_Create_uImg(&ts->mIrqSignalQ) != 0) {
        ts->mIrqSignalQ = nullptr;
        TLOG(TOUCH_LOG_ERR, "[TouchHW] Cannot create ts->mIrqSignalQ");
        return RET_TS_PLATFORM_ENOMEM;
    }
    if (!ts->spi_mutex && MM_CriticalSection_Create_uImg(&ts->spi_mutex) != 0) {
        ts->spi_mutex = nullptr;
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] Cannot create spi_mutex");
        return RET_TS_PLATFORM_ENOMEM;
    }
    if (!ts->pTxCmdMem) {
        ts->pTxCmdMem =
            static_cast<uint8_t*>(touch_alloc_rovo_mem(TOUCH_SPI_REGION_SIZE, &ts->mTxRegion));
        if (!ts->pTxCmdMem) {
            TLOG(TOUCH_LOG_ERR, "[TouchAFE] pTxCmdMem rovo mem allocation Failed");
            return RET_TS_PLATFORM_ENOMEM;
        }
    }
    if (!ts->pRxRspMem) {
        ts->pRxRspMem =
            static_cast<uint8_t*>(touch_alloc_rovo_mem(TOUCH_SPI_REGION_SIZE, &ts->mRxRegion));
        if (!ts->pRxRspMem) {
            TLOG(TOUCH_LOG_ERR, "[TouchAFE] pRxRspMem rovo mem allocation Failed");
            return RET_TS_PLATFORM_ENOMEM;
        }
    }
    gullPrevTimeTicks.store(rovo_sysclock_get_hw_ticks());
    return RET_TS_PLATFORM_OK;
}

eTouchAfeErr touch_platform_close(void) {
    std::lock_guard<std::mutex> ctxLock(g_ctxMu);
    if (g_pHwCfg) {
        MM_FREE(g_pHwCfg);
        g_pHwCfg = nullptr;
    }
    sTouchDriverCtx* ts = g_pTouchCtx.exchange(nullptr);
    if (ts) {
        if (ts->island_mutex) MM_CriticalSection_Release_uImg(ts->island_mutex);
        if (ts->spi_mutex) MM_CriticalSection_Release_uImg(ts->spi_mutex);
        if (ts->mIrqSignalQ) MM_SignalQ_Release_uImg(ts->mIrqSignalQ);
        ts->island_mutex = ts->spi_mutex = ts->mIrqSignalQ = nullptr;
        if (ts->pTxCmdMem) rovo_mem_region_delete(ts->mTxRegion);
        if (ts->pRxRspMem) rovo_mem_region_delete(ts->mRxRegion);
        ts->pTxCmdMem = ts->pRxRspMem = nullptr;
        MM_FREE_UIMG(ts);
    }
    // The registration goes with the handle.
    g_bTracerListening.store(false, std::memory_order_relaxed);
    const int32_t h = g_hTouchDriver.load();
    if (h > 0) {
        const int32_t rc = rovo_kdv_close(h);
        if (rc != 0) {
            TLOG(TOUCH_LOG_ERR, "%s() : KDV invoke method failed! %d", __func__,
                 static_cast<int>(rc));
            return RET_TS_PLATFORM_EOTHER;
        }
        g_hTouchDriver.store(-1);
        return RET_TS_PLATFORM_OK;
    }
    TLOG(TOUCH_LOG_ERR, "%s() : KDV invoke method failed! %d", __func__, 0);
    return RET_TS_PLATFORM_OK;
}

// ---- driver methods ----

eTouchAfeErr touch_gpio_config(uint32_t gpio_num, TouchPinCtrl pin_ctrl) {
    return call2(TOUCH_M_GPIO_CONFIG, A(gpio_num), P(&pin_ctrl));
}

eTouchAfeErr touch_gpio_set(uint32_t gpio_num, TouchPinCtrl pin_ctrl, uint8_t state) {
    return call3(TOUCH_M_GPIO_SET, A(gpio_num), P(&pin_ctrl), A(state));
}

eTouchAfeErr touch_gpio_get(uint32_t gpio_num, TouchPinCtrl pin_ctrl, uint8_t* state) {
    return call3(TOUCH_M_GPIO_GET, A(gpio_num), P(&pin_ctrl), P(state));
}

eTouchAfeErr touch_irq_open(uint32_t gpio_num, uint32_t trigger) {
    return call2(TOUCH_M_IRQ_OPEN, A(gpio_num), A(trigger));
}

eTouchAfeErr touch_irq_open_uimg(uint32_t gpio_num, uint32_t trigger) {
    return call2(TOUCH_M_IRQ_OPEN, A(gpio_num), A(trigger));
}

eTouchAfeErr touch_irq_close(uint32_t gpio_num) {
    return call1(TOUCH_M_IRQ_CLOSE, A(gpio_num));
}
eTouchAfeErr touch_irq_enable(uint32_t gpio_num) {
    return call1(TOUCH_M_IRQ_ENABLE, A(gpio_num));
}
eTouchAfeErr touch_irq_disable(uint32_t gpio_num) {
    return call1(TOUCH_M_IRQ_DISABLE, A(gpio_num));
}

int32_t touch_irq_wait(void) {
    return rovo_kdv_qhi3(0, H(), TOUCH_M_IRQ_WAIT);
}

eTouchAfeErr touch_irq_stop(void) {
    return static_cast<eTouchAfeErr>(rovo_kdv_qhi3(0, H(), TOUCH_M_IRQ_STOP) & 0xFF);
}

int32_t touch_irq2_wait(void) {
    return rovo_kdv_qhi3(0, H(), TOUCH_M_IRQ2_WAIT);
}

eTouchAfeErr touch_irq2_stop(void) {
    return static_cast<eTouchAfeErr>(rovo_kdv_qhi3(0, H(), TOUCH_M_IRQ2_STOP) & 0xFF);
}

int32_t touch_timer_wait(void) {
    return rovo_kdv_qhi3(0, H(), TOUCH_M_TIMER_WAIT);
}

eTouchAfeErr touch_olx_open(uint32_t power_rail, const char* name) {
    return call2(TOUCH_M_OLX_OPEN, A(power_rail), P(name));
}

eTouchAfeErr touch_olx_close(uint32_t power_rail) {
    return call1(TOUCH_M_OLX_CLOSE, A(power_rail));
}

eTouchAfeErr touch_olx_set(uint32_t power_rail, int32_t power_mode) {
    return call2(TOUCH_M_OLX_SET, A(power_rail),
                 static_cast<rovo_kdv_arg>(static_cast<intptr_t>(power_mode)));
}

eTouchAfeErr touch_olx_open_uimage(void) {
    return call0(TOUCH_M_OLX_OPEN_UIMAGE);
}

eTouchAfeErr touch_vote_uimage_enter(void) {
    const eTouchAfeErr r = call0(TOUCH_M_VOTE_UIMAGE_ENTER);
    sTouchDriverCtx* ts = g_pTouchCtx.load();
    if (r == RET_TS_PLATFORM_OK && ts) ts->bVotedIslandMode = 1;
    return r;
}

eTouchAfeErr touch_vote_uimage_exit(void) {
    const eTouchAfeErr r = call0(TOUCH_M_VOTE_UIMAGE_EXIT);
    sTouchDriverCtx* ts = g_pTouchCtx.load();
    if (r == RET_TS_PLATFORM_OK && ts) ts->bVotedIslandMode = 0;
    return r;
}

eTouchAfeErr touch_uimage_exit(void) {
    return call0(TOUCH_M_UIMAGE_EXIT);
}

eTouchAfeErr touch_timer_open(void) {
    return call0(TOUCH_M_TIMER_OPEN);
}
eTouchAfeErr touch_timer_close(void) {
    return call0(TOUCH_M_TIMER_CLOSE);
}
eTouchAfeErr touch_timer_start(uint8_t type) {
    return call1(TOUCH_M_TIMER_START, A(type));
}

eTouchAfeErr touch_timer_stop(int32_t type) {
    return call1(TOUCH_M_TIMER_STOP, static_cast<rovo_kdv_arg>(static_cast<intptr_t>(type)));
}

eTouchAfeErr touch_set_timeout(uint8_t type, uint32_t timeout_ms, uint8_t timeout_enb_flag) {
    return call3(TOUCH_M_SET_TIMEOUT, A(type), A(timeout_ms), A(timeout_enb_flag));
}

eTouchAfeErr touch_ztrc_tracer_register(void) {
    const eTouchAfeErr r = call0(TOUCH_M_ZTRC_REGISTER);
    if (r == RET_TS_PLATFORM_OK) g_bTracerListening.store(true, std::memory_order_relaxed);
    return r;
}
eTouchAfeErr touch_ztrc_tracer_unregister(void) {
    g_bTracerListening.store(false, std::memory_order_relaxed);
    return call0(TOUCH_M_ZTRC_UNREGISTER);
}

bool touch_ztrc_listening(void) {
    return g_bTracerListening.load(std::memory_order_relaxed);
}

eTouchAfeErr touch_ztrc_send_data(const char* pData, uint32_t arg1) {
    // Nobody to hear it: not worth a driver call.
    if (!touch_ztrc_listening()) return RET_TS_PLATFORM_OK;
    return call2(TOUCH_M_ZTRC_SEND_DATA, P(pData), A(arg1));
}

namespace {
std::mutex g_accelLock;
touch_accel_producer g_accelFn = nullptr;
void* g_accelUser = nullptr;
}  // namespace

void touch_accel_set_producer(touch_accel_producer fn, void* user) {
    std::lock_guard<std::mutex> g(g_accelLock);
    g_accelFn = fn;
    g_accelUser = user;
}

uint32_t touch_accel_produce(kytSensorInfo* samples, uint32_t capacity,
                             touch_accel_touches* touches) {
    if (touches != nullptr) memset(touches, 0, sizeof *touches);
    if (samples == nullptr || touches == nullptr) return 0;
    std::lock_guard<std::mutex> g(g_accelLock);
    if (g_accelFn == nullptr) return 0;
    const uint32_t n = g_accelFn(g_accelUser, samples, capacity, touches);
    // Never more than the room it was given.
    return n < capacity ? n : capacity;
}

eTouchAfeErr touch_get_time(uint32_t* tick) {
    return call1(TOUCH_M_GET_TIME, P(tick));
}

eTouchAfeErr touch_get_timediff(uint32_t* diff, uint32_t start, uint32_t end, int32_t unit_type) {
    return result_of(rovo_kdv_qhi7(8, H(), TOUCH_M_GET_TIMEDIFF, P(diff), A(start), A(end),
                                   static_cast<rovo_kdv_arg>(static_cast<intptr_t>(unit_type))),
                     TOUCH_M_GET_TIMEDIFF);
}

eTouchAfeErr touch_file_open(const char* name, uint32_t create, uint32_t* file_size,
                             int32_t* file_des) {
    const int32_t rc =
        rovo_kdv_qhi7(8, H(), TOUCH_M_FILE_OPEN, P(name), A(create), P(file_size), P(file_des));
    if (rc == 0) return RET_TS_PLATFORM_OK;
    TLOG(TOUCH_LOG_ERR, "touch_file_open() : KDV invoke method failed! %d", static_cast<int>(rc));
    return rc == TOUCH_DRIVER_ENOENT ? RET_TS_PLATFORM_ENOENT : RET_TS_PLATFORM_EOTHER;
}

eTouchAfeErr touch_file_read(void* buf, uint32_t buf_len, int32_t offset, int32_t whence,
                             int32_t file_des) {
    return result_of(rovo_kdv_qhi8(8, H(), TOUCH_M_FILE_READ, P(buf), A(buf_len),
                                   static_cast<rovo_kdv_arg>(static_cast<intptr_t>(offset)),
                                   static_cast<rovo_kdv_arg>(static_cast<intptr_t>(whence)),
                                   static_cast<rovo_kdv_arg>(static_cast<intptr_t>(file_des))),
                     TOUCH_M_FILE_READ);
}

eTouchAfeErr touch_file_write(const void* buf, uint32_t buf_len, int32_t offset, int32_t whence,
                              int32_t file_des) {
    return result_of(rovo_kdv_qhi8(8, H(), TOUCH_M_FILE_WRITE, P(buf), A(buf_len),
                                   static_cast<rovo_kdv_arg>(static_cast<intptr_t>(offset)),
                                   static_cast<rovo_kdv_arg>(static_cast<intptr_t>(whence)),
                                   static_cast<rovo_kdv_arg>(static_cast<intptr_t>(file_des))),
                     TOUCH_M_FILE_WRITE);
}

eTouchAfeErr touch_file_close(int32_t file_des) {
    return call1(TOUCH_M_FILE_CLOSE, static_cast<rovo_kdv_arg>(static_cast<intptr_t>(file_des)));
}

// ---- local operations ----

eTouchAfeErr touch_vote_uimage_usecase(uint8_t mode) {
    TLOG(TOUCH_LOG_MED, "[TouchHW] Voting uImage use case %d", static_cast<int>(mode));
    sTouchDriverCtx* ts = g_pTouchCtx.load();
    if (ts) ts->bIslandUseCase = mode;
    return RET_TS_PLATFORM_OK;
}

uint64_t touch_get_timetick(void) {
    return rovo_sysclock_get_hw_ticks();
}

uint64_t touch_get_timediff_us(uint64_t start, uint64_t end) {
    const uint64_t d = end - start;
    if (d <= UINT64_MAX / 5) return d * 5 / 96;
    return d / 96 * 5;
}

uint64_t touch_get_time_since_init_us(void) {
    return touch_get_timediff_us(gullPrevTimeTicks.load(), rovo_sysclock_get_hw_ticks());
}

eTouchAfeErr touch_convert_epoch_time(char* time_string, size_t string_size, size_t* written,
                                      int64_t epoch_time) {
    if (!time_string || !written) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] NULL pointer received");
        return RET_TS_PLATFORM_EOTHER;
    }
    const time_t t = static_cast<time_t>(epoch_time);
    struct tm tmv;
    if (!gmtime_r(&t, &tmv)) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] gmtime() failed");
        return RET_TS_PLATFORM_EOTHER;
    }
    const size_t n = strftime(time_string, string_size, "%F %T (UTC)", &tmv);
    if (n == 0 && string_size > 0) time_string[0] = '\0';
    *written = n;
    TLOG(TOUCH_LOG_MED, "[TouchAFE] Time = %s", string_size > 0 ? time_string : "");
    return RET_TS_PLATFORM_OK;
}

}  // extern "C"
