// Frame reading on the SPI receiver thread (see zrk_spi_thread.h).
//
// Ownership rule of the pass: whatever it takes from the framework's pools
// (one record, a data and a baseline buffer) goes either to the framework
// through the frame callback or back to its pool in the same pass, exactly
// once.
#define TOUCH_LOG_TAG "[HAL] : "

#include "hal/zrk_spi_thread.h"

#include <string.h>

#include <algorithm>
#include <atomic>

#include "afe/afe_hal.h"
#include "hal/afe_hal_internal.h"
#include "kdv_drivers.h"
#include "common/kyt_debug_trace.h"
#include "fwk/kyt_thread.h"
#include "common/touch_log.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_frame.h"
#include "hal/zrk_inspection.h"
#include "hal/zrk_irq.h"

namespace {

constexpr uint8_t kTraceFile = 6;
constexpr uint32_t kIrqTimer = 0;

std::atomic<uint32_t> g_backoff_ms{0};

static_assert(sizeof(AfeHalGestureInfo) == sizeof(gesture_info), "gesture records share a layout");
static_assert(sizeof(AfeHalMCUStateInfo) == sizeof(mcu_state_info),
              "mcu state records share a layout");

// ---- placement ----

// Places one part at the running cursor; an empty part stays absent and
// moves nothing. A part that would not fit the 16-bit map stays absent too.
struct Cursor {
    int32_t at = 0;
    void place(AfeOffsetSizeType* part, int32_t bytes) {
        if (bytes <= 0) return;
        if (at + bytes > INT16_MAX) return;
        part->offset = static_cast<int16_t>(at);
        part->size = static_cast<int16_t>(bytes);
        at += bytes;
    }
};

void place_at(AfeOffsetSizeType* part, int32_t offset, int32_t bytes) {
    if (bytes <= 0 || offset < 0 || offset + bytes > INT16_MAX) return;
    part->offset = static_cast<int16_t>(offset);
    part->size = static_cast<int16_t>(bytes);
}

int32_t button_count() {
    return static_cast<int32_t>(sensor_config.button.count);
}

idle_type idle_scan_type() {
    return chip != nullptr ? chip->config.zrk_idle_scan_type : 0;
}
idle_type ttw_idle_scan_type() {
    return chip != nullptr ? chip->config.zrk_ttw_idle_scan_type : 0;
}

// ---- pools ----

struct Taken {
    afe_hal_frame_data* record = nullptr;
    void* data = nullptr;
    void* baseline = nullptr;
};

// Gives one thing back through its return callback; false when the
// framework refused it.
bool give_back(afe_hal_returnmemmappedbuffertoqueue_cb_fptr fn, void* what) {
    if (what == nullptr || fn == nullptr) return true;
    if (fn(pKyt_CallbackArg, what) != 0) return true;
    TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] afe_hal_get_spi_data() Failed to clear memory");
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    return false;
}

afe_hal_err give_back_all(Taken& t, afe_hal_err result) {
    bool ok = give_back(kyt_hal_cb_int.return_mmapbuffer_to_queue_cb, t.baseline);
    ok = give_back(kyt_hal_cb_int.return_mmapbuffer_to_queue_cb, t.data) && ok;
    ok = give_back(kyt_hal_cb_int.return_halframedata_to_queue_cb, t.record) && ok;
    t = Taken{};
    return ok ? result : AFE_HAL_ENOMEM;
}

afe_hal_power_mode power_mode_of(uint16_t frame_type) {
    switch (frame_type) {
        case ZRK_IDLE:
        case ZRK_IDLE_HYBRID:
            return AFE_HAL_POWER_MODE_ACTIVE_IDLE;
        case ZRK_TTW_IDLE:
        case ZRK_TTW_HYBRID:
            return AFE_HAL_POWER_MODE_GESTURE_IDLE;
        case ZRK_TTW_ACTIVE:
            return AFE_HAL_POWER_MODE_GESTURE_ACTIVE;
        default:
            return AFE_HAL_POWER_MODE_ACTIVE;
    }
}

void fill_record(afe_hal_frame_data* r, const sZrkFrameData& f, void* data) {
    r->time_us = f.time_us;
    r->frame = static_cast<AfeHalRawDataType*>(data);
    r->frameLen =
        static_cast<int>(f.numRx) * 1000 + ((static_cast<int>(f.numTx) + f.numBkgndScan) % 256);
    r->notify = f.notify;
    r->frame_id = f.frame_id;
    r->frame_type = f.frame_type;
    r->scan_mode = f.scan_mode;
    r->burst_freq = f.burst_freq;
    r->op_pt_index = f.op_pt_index;
    r->scan_interval = f.scan_interval;
    r->numRx = f.numRx;
    r->numTx = static_cast<uint8_t>(f.numTx + f.numBkgndScan);
    r->numBkgndScan = f.numBkgndScan;
    // The record holds at most six tag entries, whatever the driver counted.
    const uint16_t n = std::min<uint16_t>(f.bscan_tag.num_op_pt, AFE_HAL_BSCAN_MAX_OP_PT);
    r->bscan_tag.num_op_pt = n;
    for (uint16_t i = 0; i < n; ++i)
        r->bscan_tag.op_pt_idx[i] = static_cast<AfeHalOpPtIndexType>(f.bscan_tag.op_pt_idx[i]);
    r->numSelfRxScan = f.numSelfCapRxScan;
    r->numSelfTxScan = f.numSelfCapTxScan;
    r->numIdleSelfRxScan = f.numIdleSelfRxScan;
    r->numIdlePartialScan = f.numIdlePartialScan;
    r->numTTWSelfRxScan = f.numTTWSelfRxScan;
    r->numTTWPartialScan = f.numTTWPartialScan;
    r->numButton = f.numButton;
    r->numButtonPrimaryScan = f.numButtonPrimaryScan;
    r->numButtonTx = f.numButtonTx;
    r->bUseOffset = 1;
    r->power_mode = power_mode_of(f.frame_type);
    r->bEarlyWakeUp = f.bEarlyWakeUp;
    r->shared_mem_size = f.shared_mem_size;
}

// Staging record: buffers in, every description field cleared, so a pass
// that converts nothing (touch-to-wake output) carries nothing stale.
void reset_staging(sZrkFrameData& s, void* data, void* baseline) {
    memset(&s, 0, sizeof s);
    s.data = s.tag_data = static_cast<i16*>(data);
    s.baseline = static_cast<i16*>(baseline);
}

// The start after an error (or the first start) failed: wait before the
// next attempt, woken early by a pause, a close or an interrupt.
void retry_backoff() {
    uint32_t ms = g_backoff_ms.load();
    ms = ms == 0 ? AFE_HAL_RETRY_FIRST_MS : std::min<uint32_t>(ms * 2, AFE_HAL_RETRY_MAX_MS);
    g_backoff_ms = ms;
    if (m_SpiReceiverThread.bThreadPaused) return;
    touch_set_timeout(kIrqTimer, ms, 0);
    touch_timer_start(kIrqTimer);
    (void)touch_irq_wait();
    touch_timer_stop(kIrqTimer);
    // The watchdog gets its own timeout back from the next successful start.
}

}  // namespace

extern "C" {

uint32_t afe_hal_retry_backoff_ms(void) {
    return g_backoff_ms.load();
}

void afe_hal_offsets_absent(AfeMemoryMappedBufferType* m) {
    if (m == nullptr) return;
    AfeOffsetSizeType* p = reinterpret_cast<AfeOffsetSizeType*>(m);
    for (size_t i = 0; i < sizeof(*m) / sizeof(AfeOffsetSizeType); ++i)
        p[i] = {AFE_OFFSET_ABSENT, AFE_OFFSET_ABSENT};
}

void populate_afe_offset_struct(AfeMemoryMappedBufferType* m, uint16_t frame_type,
                                const sZrkFrameData* d) {
    if (m == nullptr || d == nullptr) return;
    const int32_t R = d->numRx, T = d->numTx, B = d->numBkgndScan, SR = d->numSelfCapRxScan,
                  ST = d->numSelfCapTxScan, ISR = d->numIdleSelfRxScan, IP = d->numIdlePartialScan,
                  TSR = d->numTTWSelfRxScan, TP = d->numTTWPartialScan,
                  BP = d->numButtonPrimaryScan, BT = d->numButtonTx;
    const int32_t K = button_count();
    Afe2DBufferType& r2 = m->Region2D;
    AfeBufferType& b = m->Buttons;
    Cursor c;
    switch (frame_type) {
        case ZRK_NOISE_SENSE:
            c.place(&r2.PrimaryCapWithBackgroundNoise, R * T * 2);
            if (K) c.place(&b.PrimaryCap, K * BP * 2);
            return;
        case ZRK_IDLE:
            switch (idle_scan_type()) {
                case FULL_SCAN_MC:
                    c.place(&r2.PrimaryCapWithBackgroundNoise, R * IP * 2);
                    if (ISR) c.place(&r2.ConcurrentSelfCapRx, R * ISR * 2);
                    if (K) {
                        c.place(&b.PrimaryCap, K * IP * 2);
                        if (ISR) c.place(&b.ConcurrentSelfCapRx, K * ISR * 2);
                    }
                    return;
                case PARTIAL_SCAN_MC:
                    if (IP) c.place(&r2.PartialScan, R * IP * 2);
                    if (K) c.place(&b.PartialScan, K * IP * 2);
                    return;
                case SELF_CAP_COL:
                    if (ISR) c.place(&r2.ConcurrentSelfCapRx, R * ISR * 2);
                    if (K) c.place(&b.ConcurrentSelfCapRx, K * ISR * 2);
                    return;
                default:
                    return;
            }
        case ZRK_TTW_IDLE:
            switch (ttw_idle_scan_type()) {
                case PARTIAL_SCAN_MC:
                    if (TP) c.place(&r2.PartialScan, R * TP * 2);
                    return;
                case SELF_CAP_COL:
                    if (TSR) c.place(&r2.ConcurrentSelfCapRx, R * TSR * 2);
                    return;
                default:
                    return;
            }
        case ZRK_IDLE_HYBRID:
        case ZRK_TTW_HYBRID:
        case ZRK_TTW_ACTIVE:
            populate_afe_offset_idle_ttwhybridscans(m, frame_type, d);
            return;
        default:
            c.place(&r2.PrimaryCapWithBackgroundNoise, R * (T + B) * 2);
            if (SR) c.place(&r2.ConcurrentSelfCapRx, R * SR * 2);
            if (ST) c.place(&r2.ConcurrentSelfCapTx, T * ST * 2);
            if (K) {
                c.place(&b.PrimaryCap, K * BP * 2);
                c.place(&b.BackgroundNoise, K * B * 2);
                if (SR) c.place(&b.ConcurrentSelfCapRx, K * SR * 2);
                if (ST) c.place(&b.ConcurrentSelfCapTx, BT * ST * 2);
            }
            return;
    }
}

void populate_afe_offset_idle_ttwhybridscans(AfeMemoryMappedBufferType* m, uint16_t frame_type,
                                             const sZrkFrameData* d) {
    if (m == nullptr || d == nullptr) return;
    const int32_t R = d->numRx, T = d->numTx, B = d->numBkgndScan, SR = d->numSelfCapRxScan,
                  ST = d->numSelfCapTxScan, IP = d->numIdlePartialScan, TP = d->numTTWPartialScan,
                  BP = d->numButtonPrimaryScan, BT = d->numButtonTx;
    const int32_t K = button_count();
    Afe2DBufferType& r2 = m->Region2D;
    AfeBufferType& b = m->Buttons;
    Cursor c;
    c.place(&r2.PrimaryCapWithBackgroundNoise, R * (T + B) * 2);
    if (SR) c.place(&r2.ConcurrentSelfCapRx, R * SR * 2);
    if (ST) c.place(&r2.ConcurrentSelfCapTx, T * ST * 2);
    if (frame_type == ZRK_IDLE || frame_type == ZRK_IDLE_HYBRID) {
        const bool partial = idle_scan_type() == PARTIAL_SCAN_MC;
        if (partial && IP != 0 && chip != nullptr) {
            // The descriptor counts this offset in 16-bit words; the map in bytes.
            const int32_t off = static_cast<int32_t>(chip->config.rawframe_partialcap_offset) * 2;
            place_at(&r2.PartialScan, off, R * IP * 2);
            if (r2.PartialScan.size > 0) c.at += r2.PartialScan.size;
        }
        if (K) {
            c.place(&b.PrimaryCap, K * BP * 2);
            c.place(&b.BackgroundNoise, K * B * 2);
            if (SR) c.place(&b.ConcurrentSelfCapRx, K * SR * 2);
            if (ST) c.place(&b.ConcurrentSelfCapTx, BT * ST * 2);
            // Behind the 2D partial part; without one, behind the last part.
            if (partial) {
                const int32_t at =
                    r2.PartialScan.size > 0 ? r2.PartialScan.offset + r2.PartialScan.size : c.at;
                place_at(&b.PartialScan, at, K * IP * 2);
            }
        }
        return;
    }
    if (ttw_idle_scan_type() == PARTIAL_SCAN_MC && TP != 0) c.place(&r2.PartialScan, R * TP * 2);
}

afe_hal_err afe_hal_get_frame(afe_hal_frame_data* frame_data) {
    (void)frame_data;  // frames arrive through the callback only
    MM_ScopedLock hal(g_param.afehal_mutex);
    const afe_hal_state s = g_param.state;
    if (g_param.afehal_mutex == nullptr ||
        (s != AFE_HAL_STATE_NORMAL && s != AFE_HAL_STATE_STANDBY && s != AFE_HAL_STATE_KORD_TTW)) {
        hal.unlock();
        return AFE_HAL_REFUSE_STATE(__func__, kTraceFile);
    }
    if (pAfeCtx != nullptr) {
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        pAfeCtx->notify = 0;
    }
    return AFE_HAL_OK;
}

}  // extern "C"

namespace {

// The pool callbacks, looked up once per pass.
const afe_hal_cb_interface& callbacks() {
    return kyt_hal_cb_int;
}

// The start after an error (or one that failed before) is retried on the
// thread, never against the lifecycle: under the HAL lock, and only while
// the lifecycle still wants passes and nothing else has moved the state.
afe_hal_err retry_start() {
    afe_hal_err r = AFE_HAL_OK;
    {
        AfeHalLocks hal;
        if (!m_SpiReceiverThread.bStarted || g_param.state != AFE_HAL_STATE_BEFINIT)
            return AFE_HAL_OK;
        r = afe_hal_restart_after_error();
    }
    if (r == AFE_HAL_OK) {
        g_backoff_ms = 0;
        return AFE_HAL_OK;
    }
    retry_backoff();
    return AFE_HAL_OK;
}

// The state decides whether a pass reads the controller. false ends the pass
// with *result.
bool pass_may_read(afe_hal_err* result) {
    afe_hal_state s = AFE_HAL_STATE_CLOSED;
    {
        AfeHalLocks hal;
        s = g_param.state;
    }
    if (s == AFE_HAL_STATE_BEFINIT) {
        *result = retry_start();
        return false;
    }
    if (s != AFE_HAL_STATE_NORMAL && s != AFE_HAL_STATE_SCAN_FREQUENCY &&
        s != AFE_HAL_STATE_KORD_TTW) {
        // Nothing to read in this state; wait for the pause rather than spin.
        retry_backoff();
        *result = AFE_HAL_ESTATE;
        return false;
    }
    return true;
}

// The interrupt path arms and disarms the watchdog under mutex_command.
bool irq_timer_armed(sAfeContext* ctx) {
    MM_ScopedLock cmd(ctx->mutex_command);
    return ctx->set_irq_timer_flag != 0;
}

void count_pass() {
    MM_ScopedLock rx(DataRxThread.mutex);
    DataRxThread.nCounter = static_cast<uint8_t>(DataRxThread.nCounter + 1);
}

// What the driver makes of the interrupt wait's answer (pass lock held).
// false ends the pass with *result.
bool handle_wake(sAfeContext* ctx, int32_t ev, afe_hal_err* result) {
    switch (static_cast<uint32_t>(ev)) {
        case TOUCH_IRQ_EVENT_CLOSE:
            TLOG(TOUCH_LOG_MED, "[AFE_IRQ_Thread] Got driver close signal. Exit thread");
            m_SpiReceiverThread.bThreadPaused = true;
            MM_Thread_Exit(m_SpiReceiverThread.handle, 0);
            *result = AFE_HAL_EOTHER;  // not reached on the SPI thread
            return false;
        case TOUCH_IRQ_EVENT_STOP:
            *result = AFE_HAL_EOTHER;
            return false;
        case TOUCH_IRQ_EVENT_TIMER:
            // A running inspection's frame gap: it ends, the controller stays.
            if (afe_hal_test_watchdog_expired()) return true;
            TLOG(TOUCH_LOG_ERR, "[AFE_IRQ_Thread] IRQ timeout detected. Attempting to reset AFE");
            if (irq_timer_armed(ctx))
                zrk_irq_timeout_handler();
            else
                TLOG(TOUCH_LOG_ERR,
                     "Unexpected event! Neither IRQ or IDLE timer started but got timeout "
                     "indication!");
            return true;
        case TOUCH_IRQ_EVENT_IRQ: {
            const int n = zrk_irq_handler(ctx, 0);
            if (n < 0) {
                TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] irq_handler returned error! return value:%d",
                     n);
                KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            }
            return true;
        }
        default:
            TLOG(TOUCH_LOG_ERR, "[AFE_IRQ_Thread] Got error signal %d!", static_cast<int>(ev));
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            *result = AFE_HAL_EIO;
            return false;
    }
}

// An empty frame record and the two mapped buffers from the framework's
// pools. false ends the pass with *result (what was taken is back).
bool take_from_pools(Taken& t, afe_hal_err* result) {
    const afe_hal_cb_interface& cb = callbacks();
    if (cb.get_halframedata_from_queue_cb == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] get_halframedata_from_queue_cb not defined!");
        *result = AFE_HAL_OK;
        return false;
    }
    void* rec = nullptr;
    if (cb.get_halframedata_from_queue_cb(pKyt_CallbackArg, &rec) == 0) {
        TLOG(TOUCH_LOG_ERR,
             "[AFE_SPI_Thread] afe_hal_get_spi_data() Failed to get HALFrameData memory");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        *result = AFE_HAL_ENOMEM;
        return false;
    }
    if (rec == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] Did not properly fetch frame buffer from queue");
        *result = AFE_HAL_ENOMEM;
        return false;
    }
    t.record = static_cast<afe_hal_frame_data*>(rec);
    memset(t.record, 0, sizeof(*t.record));

    if (cb.get_mmap_buffer_from_queue_cb == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] get_mmap_buffer_from_queue_cb not defined!");
        *result = give_back_all(t, AFE_HAL_OK);
        return false;
    }
    for (void** slot : {&t.data, &t.baseline}) {
        void* buf = nullptr;
        if (cb.get_mmap_buffer_from_queue_cb(pKyt_CallbackArg, &buf) == 0 || buf == nullptr) {
            TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] afe_hal_get_spi_data() Failed to get memory");
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            *result = give_back_all(t, AFE_HAL_ENOMEM);
            return false;
        }
        *slot = buf;
    }
    return true;
}

// Frames right after a power-on reset are not used.
bool drop_after_power_on(sAfeContext* ctx) {
    if (chip == nullptr || ctx->num_of_frames_since_por >= chip->init.num_of_frames_to_drop_on_por)
        return false;
    ++ctx->num_of_frames_since_por;
    return true;
}

// What the record carries. false for an output the pass does not deliver.
bool classify(sAfeContext* ctx, AFEDriverRetType e, const sZrkFrameData& staging,
              afe_hal_frame_data* r) {
    if (e == GESTURE_AFE_OUTPUT) {
        r->type_of_afe_data = AFE_HAL_TTW_DATA;
        return true;
    }
    if (e != ACTIVE_FRAMES_AFE_OUTPUT) return false;
    if (ctx->AUEInfo.AUEDataType == ZRK_MCU_TEST_FRAME) {
        r->type_of_afe_data = AFE_HAL_TEST_DATA;
        ctx->AUEInfo.AUEDataType = 0;
    } else if (staging.frame_type == ZRK_NOISE_SENSE || staging.frame_type == ZRK_HYBRID) {
        r->type_of_afe_data = AFE_HAL_FRAME_DATA;
    } else {
        r->type_of_afe_data = AFE_HAL_FRAME_IDLE_TTW_DATA;
    }
    return true;
}

// A new baseline goes with the record; otherwise its buffer goes back now.
afe_hal_err attach_baseline(sAfeContext* ctx, Taken& t, const sZrkFrameData& staging) {
    afe_hal_frame_data* r = t.record;
    if (ctx->UpdateBaseline == 1) {
        ctx->UpdateBaseline = 0;
        r->bBlUpdate = 1;
        r->baseline = static_cast<AfeHalRawDataType*>(t.baseline);
        afe_hal_offsets_absent(&r->baselineOffsetSize);
        if (ctx->logging_params.bIdleTTWLogging)
            populate_afe_offset_idle_ttwhybridscans(&r->baselineOffsetSize, staging.frame_type,
                                                    &staging);
        else
            populate_afe_offset_struct(&r->baselineOffsetSize, staging.frame_type, &staging);
        return AFE_HAL_OK;
    }
    void* bl = t.baseline;
    t.baseline = nullptr;
    if (give_back(callbacks().return_mmapbuffer_to_queue_cb, bl)) return AFE_HAL_OK;
    TLOG(TOUCH_LOG_ERR, "[AFE_SPI_Thread] afe_hal_get_spi_data() Failed to clear baseline memory");
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    return AFE_HAL_ENOMEM;
}

// What the interrupt path asked to log with this frame.
void attach_logging(sAfeContext* ctx, AFEDriverRetType e, sZrkFrameData& staging, Taken& t) {
    zrk_logging_params& lp = ctx->logging_params;
    if (!lp.bIdleTTWLogging && !lp.bMCUMemoryStateLogging) return;
    afe_hal_frame_data* r = t.record;
    r->bIdleTTWLogging = lp.bIdleTTWLogging ? 1 : 0;
    lp.bIdleTTWLogging = false;
    zrk_get_mcu_data_gesture_data(&staging, e);
    if (lp.bMCUMemoryStateLogging) {
        const size_t need = static_cast<size_t>(ctx->frame_size) + staging.shared_mem_size;
        if (need <= static_cast<size_t>(ctx->frame_size) + ctx->mcudata_size)
            r->memdump = reinterpret_cast<AfeHalMCUSharedMemoryType*>(
                static_cast<uint8_t*>(t.data) + ctx->frame_size);
        memcpy(&r->mcuState, &staging.mcuState, sizeof(r->mcuState));
        r->sharedMemSaddr = chip != nullptr ? chip->mcu.shared_mem_saddr : 0;
        r->bMCUMemoryStateLogging = 1;
        lp.bMCUMemoryStateLogging = false;
    }
    if (lp.bLogGestureperFrame) {
        r->bLogGestureperFrame = 1;
        lp.bLogGestureperFrame = false;
        r->gesture_point.nX = staging.gesture_point.nX;
        r->gesture_point.nY = staging.gesture_point.nY;
    }
    if (lp.bLogTTWGestureInfo) {
        r->bLogTTWGestureInfo = 1;
        lp.bLogTTWGestureInfo = false;
        memcpy(&r->Gestures, &staging.gestures, sizeof(r->Gestures));
    }
    if (lp.bNoFrametoLog) afe_hal_offsets_absent(&r->dataOffsetSize);
}

// Hands the record to the framework. Not once the thread is being paused:
// the framework is stopping, and its teardown may hold the state lock the
// hand-over takes while it waits for this thread to end.
afe_hal_err hand_over(Taken& t, afe_hal_err result) {
    const afe_hal_cb_interface& cb = callbacks();
    if (m_SpiReceiverThread.bThreadPaused) return give_back_all(t, result);
    if (cb.frame_cb == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Callback is not registered as yet");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return give_back_all(t, result);
    }
    (void)cb.frame_cb(t.record, pKyt_CallbackArg);
    return result;
}

// One driver event delivered as a frame record: everything taken from the
// pools goes to the framework or back in this pass. The pass lock is let go
// before the hand-over: the framework takes its state lock there, and a
// configuration call holding that lock may be waiting for the pass lock.
afe_hal_err deliver(sAfeContext* ctx, AFEDriverRetType e, std::unique_lock<AfePassTurn>& pass) {
    Taken t;
    afe_hal_err result = AFE_HAL_OK;
    if (!take_from_pools(t, &result)) return result;
    sZrkFrameData& staging = DataRxThread.data;
    reset_staging(staging, t.data, t.baseline);
    if (drop_after_power_on(ctx)) return give_back_all(t, AFE_HAL_OK);

    zrk_get_frame(&staging, e);
    afe_hal_frame_data* r = t.record;
    fill_record(r, staging, t.data);
    afe_hal_offsets_absent(&r->dataOffsetSize);
    populate_afe_offset_struct(&r->dataOffsetSize, staging.frame_type, &staging);
    {
        // The interrupt path writes the marks read here under the same lock.
        MM_ScopedLock cmd(ctx->mutex_command);
        if (!classify(ctx, e, staging, r)) {
            cmd.unlock();
            TLOG(TOUCH_LOG_ERR, "Unsupported return value:%d", static_cast<int>(e));
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return give_back_all(t, AFE_HAL_OK);
        }
        result = attach_baseline(ctx, t, staging);
        attach_logging(ctx, e, staging, t);
    }
    pass.unlock();
    return hand_over(t, result);
}

}  // namespace

extern "C" {

afe_hal_err afe_hal_get_spi_data(void) {
    sAfeContext* ctx = pAfeCtx;
    if (g_param.afehal_mutex == nullptr) return AFE_HAL_ESTATE;
    afe_hal_err result = AFE_HAL_OK;
    if (!pass_may_read(&result)) return result;
    if (ctx == nullptr) return AFE_HAL_ESTATE;
    count_pass();
    const int32_t ev = touch_irq_wait();
    // The close ends the thread here, holding nothing.
    if (ev == static_cast<int32_t>(TOUCH_IRQ_EVENT_CLOSE))
        return handle_wake(ctx, ev, &result) ? AFE_HAL_OK : result;
    // From here to the hand-over the pass reads the configuration and the
    // in-use layout: whatever replaces them waits for this lock.
    AfePassTurn turn(afe_hal_pass_lock());
    std::unique_lock<AfePassTurn> pass(turn);
    // A pause that came while the thread waited for the lock wins: nothing
    // is read from a controller the lifecycle has taken over.
    if (m_SpiReceiverThread.bThreadPaused) return AFE_HAL_EOTHER;
    if (!handle_wake(ctx, ev, &result)) return result;

    const AFEDriverRetType e = zrk_process_spi_events();
    if (e < 0) return afe_hal_err_recovery(e);
    if (e != ACTIVE_FRAMES_AFE_OUTPUT && e != GESTURE_AFE_OUTPUT && e != HB_AFE_OUTPUT)
        return AFE_HAL_OK;
    return deliver(ctx, e, pass);
}
}  // extern "C"

// ---- island pass ----
//
// Used only in touch-to-wake from island memory on a model with an island
// descriptor: reads the interrupt, the gesture feed when there is one, and
// hands a touch-to-wake record to the framework's island entry. Ordinary
// frames are read and acknowledged but not delivered.

namespace {

constexpr uint8_t kTraceHalUimg = 2;
constexpr uint8_t kTraceDrvUimg = 4;
constexpr uint16_t kFrameWordsUimg = ZRK_FRAME_SIZE_BYTES / 2;
constexpr uint16_t kUimgAckAll = 0xFFFF;  // every status bit, until the parse narrows it
constexpr int kUimgResetSeen = -3;        // the island handler's answer to a reset

// One island read into a context buffer, never past the buffer.
int uimg_read(u16 addr, i16* dst, u16 words) {
    if (words == 0) return 0;
    if (dst == nullptr || words > kFrameWordsUimg || chip_uimg->access.chip.read == nullptr)
        return 1;
    return chip_uimg->access.chip.read(addr, reinterpret_cast<u16*>(dst), words);
}

}  // namespace

extern "C" {

afe_hal_frame_data frame_data_uimg = {};

int select_buffer_uimg(uint16_t* address, uint16_t clear[2], const irq_param* p, uint16_t status,
                       bool read_newest) {
    const uint16_t ready = status & static_cast<uint16_t>(p->status.ready_a | p->status.ready_b);
    const bool a = p->status.ready_a != 0 && (ready & p->status.ready_a) != 0;
    const bool b = p->status.ready_b != 0 && (ready & p->status.ready_b) != 0;
    const bool last_a = (status & p->status.last_buf_a) != 0;
    if (a && b) {
        const bool take_a = read_newest ? last_a : !last_a;
        *address = take_a ? p->data.buffer_a : p->data.buffer_b;
        clear[0] = read_newest ? static_cast<uint16_t>(p->status.ready_a | p->status.ready_b)
                               : (take_a ? p->status.ready_a : p->status.ready_b);
        return 0;
    }
    if (a) {
        *address = p->data.buffer_a;
        clear[0] = p->status.ready_a;
        return 0;
    }
    if (b) {
        *address = p->data.buffer_b;
        clear[0] = p->status.ready_b;
        return 0;
    }
    return -1;
}

int parse_irq_status_uimg(sAfeContext* ctx, bool* data_available, uint8_t* read_buf,
                          uint16_t* data_address, uint16_t clear[2], const irq_param* p,
                          uint16_t status, uint16_t* ttw_response) {
    *data_available = false;
    if (status & p->status.error_mask) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : parse_irq_status(): Invalid IRQ status [%#x]",
                  static_cast<unsigned>(status));
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
        return -2;
    }
    if (status & p->status.reset) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : RESET Detected");
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
        return -1;
    }
    if (status & p->status.mcu) {
        u16 word = 0;
        int r = chip_uimg->access.chip.read != nullptr
                    ? chip_uimg->access.chip.read(p->mcu_status.address, &word, 1)
                    : 1;
        if (r == 0)
            r = chip_uimg->mcu.parse_status != nullptr
                    ? chip_uimg->mcu.parse_status(&ctx->AUEInfo.AUEDataType, word)
                    : -1;
        if (r != 0) {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[HAL_UIMG] : parse_irq_status(): Invalid KORD status [%#x] => %#x (was "
                      "expecting %#x)",
                      static_cast<unsigned>(p->mcu_status.address), static_cast<unsigned>(word),
                      static_cast<unsigned>(p->mcu_status.idle_response));
            KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
            return -2;
        }
        const u16 kind = ctx->AUEInfo.AUEDataType;
        if (kind == ZRK_MCU_EARLY_WAKEUP || kind == ZRK_MCU_IDLE_EXIT_FRAME) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : parse_irq_status(): Invalid KORD status [IDLE]");
            KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
            return -2;
        }
        *read_buf = static_cast<uint8_t>(*read_buf & ~ZRK_UIMG_READ_FRAME);
        clear[0] = p->status.mcu;
        if (kind == ZRK_MCU_DOUBLE_TAP) {
            TOUCH_LOG(TOUCH_LOG_MED, "[HAL_UIMG] : DOUBLE_TAP Detected");
            *ttw_response = ZRK_MCU_DOUBLE_TAP;
            return 0;
        }
        if (kind == ZRK_MCU_GESTURE) {
            *ttw_response = ZRK_MCU_GESTURE;
            *read_buf = static_cast<uint8_t>(*read_buf | ZRK_UIMG_READ_FEED);
        }
        *data_available = true;
        return 0;
    }
    const bool threshold = (status & p->status.threshold_detected) != 0;
    if (select_buffer_uimg(data_address, clear, p, status, threshold) != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL_UIMG] : %s: IRQ: frame ready not detected, unexpected status 0x%04X",
                  "select_buffer_uimg", static_cast<unsigned>(status));
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
        return 0;
    }
    clear[0] = static_cast<uint16_t>(clear[0] | p->status.lna_saturation);
    *data_available = true;
    if (!threshold) return 0;
    clear[0] = static_cast<uint16_t>(clear[0] | p->status.threshold_detected);
    *read_buf = static_cast<uint8_t>(*read_buf | ZRK_UIMG_READ_BASELINE);
    u16 stop = p->command.stop_scan;
    return chip_uimg->access.chip.write != nullptr
               ? chip_uimg->access.chip.write(p->command.address, &stop, 1)
               : 1;
}

int zrk_irq_handler_uimg(sAfeContext* ctx, unsigned) {
    if (ctx == nullptr || chip_uimg == nullptr) return -1;
    MM_ScopedLock cmd(ctx->mutex_command);
    const irq_param& p = ctx->irq_param;
    bool available = false;
    uint16_t address = 0;
    uint16_t clear[2] = {kUimgAckAll, 0};
    uint16_t ttw = 0;
    uint8_t reads = ZRK_UIMG_READ_FRAME;
    int result = -4;
    bool feed_lost = false;

    // The plain accessors answer the platform's code: anything but 0 failed.
    u16 status = 0;
    const int rs = chip_uimg->access.chip.read != nullptr
                       ? chip_uimg->access.chip.read(p.status.address, &status, 1)
                       : 1;
    if (rs != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : IRQ Status Read Failed (%d)", rs);
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
        return -1;
    }
    const int parsed =
        parse_irq_status_uimg(ctx, &available, &reads, &address, clear, &p, status, &ttw);
    if (parsed == -1) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : REINIT Detected");
        ctx->spi_event_code |= SPI_EVENT_RESET;
        result = -3;
    } else if (parsed == 0 && available) {
        MM_ScopedLock data(ctx->mutex_data);
        if ((reads & ZRK_UIMG_READ_FEED) && ctx->AUEInfo.AUEDataType == ZRK_MCU_GESTURE) {
            const auto feed = chip_uimg->mcu.get_gesture_feed;
            const int rf = feed != nullptr ? feed() : -1;
            if (rf != 0) {
                // What the context holds now is the previous gesture or a
                // stale buffer: the Kord is still continued, nothing delivered.
                TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : Gesture Feed Read Failed (%d)", rf);
                KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
                ctx->AUEInfo.AUEDataType = 0;
                feed_lost = true;
            }
        } else {
            const u16 words = p.data.buffer_size;
            int r = 0;
            if (reads & ZRK_UIMG_READ_BASELINE)
                r |= uimg_read(p.data.buffer_bl, ctx->frame.baseline, words);
            if (reads & ZRK_UIMG_READ_FRAME) r |= uimg_read(address, ctx->frame.data, words);
            if (r == 0) {
                sZrkFrameData& f = ctx->frame;
                if (ctx->frequency_scan) {
                    TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : Not supported in uImage");
                } else {
                    f.numRx = static_cast<u8>(ctx->numRx);
                    f.numTx = static_cast<u8>(ctx->numTx);
                    f.numBkgndScan = static_cast<u8>(ctx->numBkgndScan);
                    f.numSelfCapTxScan = static_cast<u8>(ctx->numSelfCapTxScan);
                    f.numSelfCapRxScan = static_cast<u8>(ctx->numSelfCapRxScan);
                    f.burst_freq = ctx->burst_freq;
                    f.scan_interval = ctx->scan_interval;
                    f.op_pt_index = ctx->op_pt_index;
                    f.frame_type = ZRK_HYBRID;
                    f.scan_mode = ZRK_NORMAL_SCAN;
                }
                // A record still waiting for its event step (a reset or a
                // report went first) is read over: the new frame takes over
                // its number, so the numbers have no gaps.
                u32 id = ctx->frame_id;
                if (ctx->spi_event_code & SPI_EVENT_FRAME_IRQ) {
                    id = f.frame_id;
                    TOUCH_LOG(TOUCH_LOG_ERR,
                              "[HAL_UIMG] : frame %u replaced before it was handed over",
                              static_cast<unsigned>(id));
                }
                f.frame_id = id;
                ctx->frame_id = id + 1;
                f.notify = ctx->notify;
                ctx->spi_event_code = (ctx->spi_event_code &
                                       (SPI_EVENT_RESET | SPI_EVENT_TIMEOUT | SPI_EVENT_SUSPEND)) |
                                      SPI_EVENT_FRAME_IRQ;
                result = 0;
            }
        }
    }

    u16 ack[2] = {clear[0], clear[1]};
    const int w = chip_uimg->access.chip.write != nullptr
                      ? chip_uimg->access.chip.write(p.status.address, ack, 2)
                      : 1;
    if (w != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : IRQ Status Write Failed (%d)", w);
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
    }
    if (ttw == ZRK_MCU_DOUBLE_TAP || ttw == ZRK_MCU_GESTURE) {
        if (chip_uimg->mcu.ttw_continue != nullptr) chip_uimg->mcu.ttw_continue();
        if (!feed_lost) {
            ctx->spi_event_code |= SPI_EVENT_KORD_IRQ;
            result = 0;
        }
    }
    return result;
}

AFEDriverRetType zrk_process_spi_events_uimg(void) {
    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr) return AFE_RESET_ERR;
    MM_ScopedLock cmd(ctx->mutex_command);
    AFEDriverRetType r = ACTIVE_FRAMES_AFE_OUTPUT;
    if (ctx->spi_event_code & SPI_EVENT_RESET) {
        ctx->spi_event_code &= ~SPI_EVENT_RESET;
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : REINIT Detected");
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
        r = AFE_RESET_ERR;
    } else if (ctx->spi_event_code & SPI_EVENT_KORD_IRQ) {
        ctx->spi_event_code &= ~SPI_EVENT_KORD_IRQ;
        const u16 k = ctx->AUEInfo.AUEDataType;
        r = (k == ZRK_MCU_DOUBLE_TAP || k == ZRK_MCU_GESTURE) ? GESTURE_AFE_OUTPUT
                                                              : ACTIVE_FRAMES_AFE_OUTPUT;
    } else {
        ctx->spi_event_code &= ~SPI_EVENT_FRAME_IRQ;
    }
    return r;
}

void zrk_get_frame_uimg(void*, int ret) {
    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr) return;
    if (ret == AFE_RESET_ERR || ret == kUimgResetSeen) {
        MM_ScopedLock cmd(ctx->mutex_command);
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : REINIT Detected");
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
    } else if (ret == ACTIVE_FRAMES_AFE_OUTPUT) {
        MM_ScopedLock data(ctx->mutex_data);
        const u8 t = ctx->frame.frame_type;
        if (t == ZRK_HYBRID || t == ZRK_NOISE_SENSE || t == ZRK_AFE_TEST) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : Not supported in uImage");
            KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceDrvUimg);
        }
    }
}

afe_hal_err afe_hal_get_spi_data_uimg(void) {
    sAfeContext* ctx = pAfeCtx;
    const afe_hal_state s = g_param.state;
    if (s != AFE_HAL_STATE_NORMAL && s != AFE_HAL_STATE_SCAN_FREQUENCY &&
        s != AFE_HAL_STATE_KORD_TTW) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : get_spi_data(): Invalid HAL State [%d]",
                  static_cast<int>(s));
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceHalUimg);
    }
    count_pass();
    const int32_t ev = touch_irq_wait();
    AfePassTurn turn(afe_hal_pass_lock());
    std::unique_lock<AfePassTurn> pass(turn);
    if (m_SpiReceiverThread.bThreadPaused) return AFE_HAL_EOTHER;
    switch (static_cast<uint32_t>(ev)) {
        case TOUCH_IRQ_EVENT_IRQ: {
            const int n = zrk_irq_handler_uimg(ctx, 0);
            if (n < 0) {
                TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : ERROR Detected (%d)", n);
                KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceHalUimg);
            }
            break;
        }
        case TOUCH_IRQ_EVENT_TIMER:
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : TIMEOUT Detected");
            KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceHalUimg);
            return AFE_HAL_EIO;
        case TOUCH_IRQ_EVENT_CLOSE:
            KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceHalUimg);
            return AFE_HAL_EIO;
        case TOUCH_IRQ_EVENT_STOP:
            return AFE_HAL_EOTHER;
        default:
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : ERROR Detected (%d)", static_cast<int>(ev));
            return AFE_HAL_EIO;
    }
    const AFEDriverRetType e = zrk_process_spi_events_uimg();
    memset(&frame_data_uimg, 0, sizeof frame_data_uimg);
    zrk_get_frame_uimg(nullptr, e);
    if (e == AFE_SUSPEND_SIGNAL) return AFE_HAL_OK;
    if (e == AFE_RESET_ERR || e == AFE_WDOG_TIMEOUT_ERR) {
        TOUCH_LOG(TOUCH_LOG_ERR, e == AFE_RESET_ERR ? "[HAL_UIMG] : RESET Detected"
                                                    : "[HAL_UIMG] : TIMEOUT Detected");
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceHalUimg);
        {
            // Re-initialised on the big image, unless a stop came meanwhile:
            // island mode is left, or the next pass would be this one again
            // and nothing would ever bring the controller back. The restart
            // returns to touch-to-wake.
            AfeHalLocks hal;
            if (m_SpiReceiverThread.bStarted) {
                afe_hal_restart_into_ttw(g_param.state == AFE_HAL_STATE_KORD_TTW);
                g_param.state = AFE_HAL_STATE_BEFINIT;
                if (ctx != nullptr) zrk_ctx_set_in_uimg(ctx, false);
                (void)zrk_irq_change_island_mode(0);
            }
        }
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : REINIT Detected");
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceHalUimg);
        return AFE_HAL_OK;
    }
    frame_data_uimg.bBlUpdate = 0;
    frame_data_uimg.bUseOffset = 1;
    frame_data_uimg.baseline = nullptr;
    frame_data_uimg.frameLen = frame_data_uimg.numRx * 1000 + frame_data_uimg.numTx;
    pass.unlock();  // the framework's island entry takes its own locks
    if (e == GESTURE_AFE_OUTPUT) {
        frame_data_uimg.type_of_afe_data = AFE_HAL_TTW_DATA;
        (void)KytThread_AFE_data_to_KYT_uimg(&frame_data_uimg, pKyt_CallbackArg_uimg);
    } else if (e == ACTIVE_FRAMES_AFE_OUTPUT) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : Not supported in uImage");
    } else {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : ERROR Detected (%d)", static_cast<int>(e));
    }
    return AFE_HAL_OK;
}

}  // extern "C"
