// Inspection runner (see zrk_inspection.h): afe_hal_test on the command's
// thread prepares the controller and starts the item, then waits on the
// test queue; handle_afe_hal_test on the SPI thread feeds the item one frame
// at a time and wakes the command when the item is done.
//
// The lifecycle may end a waiting inspection (a stop pauses the thread that
// feeds it): the command then answers EIO and leaves the controller alone.
#define TOUCH_LOG_TAG "[HAL] : "

#include "hal/zrk_inspection.h"

#include <string.h>

#include <atomic>
#include <mutex>

#include "afe/afe_hal.h"
#include "hal/afe_hal_internal.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_irq.h"
#include "touchplat/touch_platform.h"

namespace {

constexpr uint8_t kTraceFile = 7;
constexpr int32_t kByteMask = 0xFF;

// One inspection at a time: the item, its context and the queue are single.
// Cleared under mutex_command, so a stop that takes the lock after the
// command's end finds nothing to end.
std::atomic<bool> g_running{false};
// Held by the command for its whole run, so a close can wait for it to leave.
std::mutex g_run_mu;
// Set under mutex_command when the lifecycle ended the inspection.
bool g_aborted = false;
uint32_t g_frames = 0;  // frames fed to the current item (SPI thread)
// The interrupt watchdog counts the gap between the item's frames (the
// driver's own use of it is off while Testing is set); under mutex_command.
constexpr uint32_t kIrqTimer = 0;
bool g_watching = false;

afe_hal_err set_chip_info(int32_t test_id, const int32_t* args, int arg_length) {
    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr) return AFE_HAL_ESTATE;
    char* target = test_id == AFE_HAL_TEST_CHIP_NAME ? ctx->wrvName : ctx->wrvSerial;
    constexpr int kMax = static_cast<int>(sizeof(ctx->wrvName)) - 1;
    static_assert(sizeof(ctx->wrvName) == sizeof(ctx->wrvSerial), "same size");
    MM_ScopedLock cmd(ctx->mutex_command);
    if (target[0] != '\0') return AFE_HAL_EOTHER;
    if (arg_length < 0 || arg_length > kMax || (arg_length > 0 && args == nullptr))
        return AFE_HAL_EINVAL;
    for (int i = 0; i < arg_length; ++i) target[i] = static_cast<char>(args[i] & kByteMask);
    target[arg_length] = '\0';
    if (test_id == AFE_HAL_TEST_CHIP_NAME)
        TLOG(TOUCH_LOG_MED, "%s: name = %s", "afe_hal_set_chip_info", target);
    else
        TLOG(TOUCH_LOG_MED, "%s: serial = %s", "afe_hal_set_chip_info", target);
    return AFE_HAL_OK;
}

void end_testing(sAfeContext* ctx) {
    ctx->Testing = 0;
}

// mutex_command held for both.
void watch_frames() {
    g_watching = true;
    (void)touch_set_timeout(kIrqTimer, ZRK_INSPECTION_FRAME_GAP_MS, 0);
    (void)touch_timer_start(kIrqTimer);
}
void unwatch_frames(sAfeContext* ctx) {
    if (!g_watching) return;
    g_watching = false;
    (void)touch_timer_stop(kIrqTimer);
    (void)touch_set_timeout(kIrqTimer, ctx->irq_timeout_ms, 0);
}

int frame_failed(sAfeContext* ctx) {
    end_testing(ctx);
    if (test_signalQ != nullptr) MM_SignalQ_Set(test_signalQ, TEST_FAILURE_SIG);
    TLOG(TOUCH_LOG_ERR, "[TouchAFE] test callback failed");
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    return AFE_HAL_EIO;
}

// Waits for the item's outcome; mutex_command is not held.
void wait_outcome(sAfeContext* ctx, int32_t* result, uint32_t* used) {
    for (;;) {
        uint32_t sig = 0;
        if (test_signalQ == nullptr || MM_SignalQ_Wait(test_signalQ, &sig) != 0) {
            {
                MM_ScopedLock cmd(ctx->mutex_command);
                end_testing(ctx);
                zrk_inspection_abandon(inspection, &inspection_ctx, !g_aborted);
            }
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            TLOG(TOUCH_LOG_ERR, "%s invalid signal", "afe_hal_test");
            *used = inspection_ctx.output_offset;
            *result = AFE_HAL_EOTHER;
            return;
        }
        switch (sig) {
            case TEST_INT_SIG: {
                MM_ScopedLock cmd(ctx->mutex_command);
                if (inspection != nullptr && inspection->process_afe_testint != nullptr)
                    (void)inspection->process_afe_testint(&inspection_ctx);
                break;
            }
            case TEST_SUCCESS_SIG:
                *result = inspection_ctx.result;
                *used = inspection_ctx.output_offset;
                return;
            case TEST_FAILURE_SIG: {
                KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
                TLOG(TOUCH_LOG_ERR, "%s error encountered during test", "afe_hal_test");
                MM_ScopedLock cmd(ctx->mutex_command);
                // A stop ended it: the item did not see its end coming.
                if (g_aborted) zrk_inspection_abandon(inspection, &inspection_ctx, false);
                *used = inspection_ctx.output_offset;
                *result = AFE_HAL_EIO;
                return;
            }
            case TEST_NO_FRAMES_SIG: {
                // As a failed wait: the controller is still ours to restore,
                // unless a stop took it over since the watchdog's expiry.
                MM_ScopedLock cmd(ctx->mutex_command);
                zrk_inspection_abandon(inspection, &inspection_ctx, !g_aborted);
                KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
                TLOG(TOUCH_LOG_ERR, "%s invalid signal", "afe_hal_test");
                *used = inspection_ctx.output_offset;
                *result = AFE_HAL_EOTHER;
                return;
            }
            default:
                break;
        }
    }
}

}  // namespace

extern "C" {

const zrk_inspection_item* inspection = nullptr;
zrk_inspection_context inspection_ctx = {};

int handle_afe_hal_test(bool* send_frame, AfeHalRawDataType* image) {
    sAfeContext* ctx = pAfeCtx;
    const zrk_inspection_item* item = inspection;
    if (ctx == nullptr || item == nullptr) return 1;
    bool deliver = false;
    if (item->process == nullptr || item->process(&inspection_ctx, image) != 0)
        return frame_failed(ctx);
    deliver = inspection_ctx.frame_complete;
    inspection_ctx.frame_complete = false;
    if (send_frame != nullptr) *send_frame = deliver;

    MM_ScopedLock cmd(ctx->mutex_command);
    if (inspection_ctx.state == ZRK_INSPECTION_FINISHED) {
        if (item->complete != nullptr && item->complete(&inspection_ctx) != 0)
            return frame_failed(ctx);
        end_testing(ctx);
        if (test_signalQ != nullptr) MM_SignalQ_Set(test_signalQ, TEST_SUCCESS_SIG);
        return 0;
    }
    // An item that never finishes must not hold the command for ever.
    if (++g_frames > ZRK_INSPECTION_MAX_FRAMES || item->run == nullptr ||
        item->run(&inspection_ctx) != 0)
        return frame_failed(ctx);
    if (g_watching) (void)touch_timer_start(kIrqTimer);
    return 0;
}

bool afe_hal_test_watchdog_expired(void) {
    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr || !g_running.load()) return false;
    MM_ScopedLock cmd(ctx->mutex_command);
    if (!g_watching) return false;
    g_watching = false;
    if (ctx->Testing) {
        end_testing(ctx);
        TLOG(TOUCH_LOG_ERR, "%s: no frame for %u ms", "afe_hal_test",
             static_cast<unsigned>(ZRK_INSPECTION_FRAME_GAP_MS));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        if (test_signalQ != nullptr) MM_SignalQ_Set(test_signalQ, TEST_NO_FRAMES_SIG);
    }
    (void)touch_set_timeout(kIrqTimer, ctx->irq_timeout_ms, 0);
    return true;
}

void afe_hal_test_abort(void) {
    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr || !g_running.load()) return;
    MM_ScopedLock cmd(ctx->mutex_command);
    // The command may have ended meanwhile: a mark left now would refuse the
    // next inspection.
    if (!g_running.load()) return;
    g_aborted = true;
    if (ctx->Testing) {
        TLOG(TOUCH_LOG_ERR, "%s ended: the controller is being stopped", "afe_hal_test");
        frame_failed(ctx);
    }
}

void afe_hal_test_drain(void) {
    std::lock_guard<std::mutex> wait_for_command(g_run_mu);
}

}  // extern "C"

namespace {

// Selects, configures and starts the item (mutex_command held). true when
// the item runs and the command has to wait for its outcome.
bool start_item(sAfeContext* ctx, int32_t* result, int32_t test_id, const int32_t* args,
                int arg_length, char* out, int out_size, uint32_t* used) {
    *used = 0;
    inspection = nullptr;
    if (chip->test.select_inspection != nullptr && test_id >= 0 && test_id <= 0xFFFF)
        inspection = chip->test.select_inspection(static_cast<u16>(test_id));
    if (inspection == nullptr) {
        *result = AFE_HAL_EINVAL;
        return false;
    }
    memset(&inspection_ctx, 0, sizeof inspection_ctx);
    g_frames = 0;
    const int c = inspection->config != nullptr
                      ? inspection->config(&inspection_ctx, args, arg_length, out,
                                           out_size < 0 ? 0 : out_size)
                      : 1;
    if (c != 0) {
        *used = inspection_ctx.output_offset;
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        TLOG(TOUCH_LOG_ERR, "%s arguments invalid", "afe_hal_test");
        *result = AFE_HAL_EINVAL;
        return false;
    }
    if (test_signalQ != nullptr)
        MM_SignalQ_Reset(test_signalQ,
                         TEST_SUCCESS_SIG | TEST_FAILURE_SIG | TEST_INT_SIG | TEST_NO_FRAMES_SIG);
    zrk_irq_set_inspection(handle_afe_hal_test, test_signalQ);
    ctx->Testing = 1;
    int s = inspection->init != nullptr ? inspection->init(&inspection_ctx) : 0;
    if (s == 0) s = inspection->run != nullptr ? inspection->run(&inspection_ctx) : 1;
    if (s != 0) {
        end_testing(ctx);
        *used = inspection_ctx.output_offset;
        *result = s;
        return false;
    }
    return true;
}

// The scan as it was before, unless the lifecycle took the controller over
// meanwhile (mutex_command held).
afe_hal_err finish_item(sAfeContext* ctx) {
    unwatch_frames(ctx);
    afe_hal_err r = AFE_HAL_OK;
    if (!g_aborted && chip != nullptr && chip->scan.restore_scan != nullptr)
        r = afe_hal_err_from_int(chip->scan.restore_scan());
    inspection = nullptr;
    g_aborted = false;
    return r;
}

afe_hal_err refuse_test(const char* why, afe_hal_err r) {
    TLOG(TOUCH_LOG_ERR, "%s %s", "afe_hal_test", why);
    TLOG(TOUCH_LOG_ERR, "[TouchAFE] test failed");
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    return r;
}

}  // namespace

extern "C" {

afe_hal_err afe_hal_test(int32_t* result, int32_t test_id, const int32_t* args, int arg_length,
                         char* out, int out_size, uint32_t* used) {
    if (test_id == AFE_HAL_TEST_CHIP_NAME || test_id == AFE_HAL_TEST_CHIP_SERIAL)
        return set_chip_info(test_id, args, arg_length);

    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr || result == nullptr || used == nullptr)
        return refuse_test("chip is uninitialized!",
                           ctx == nullptr ? AFE_HAL_ESTATE : AFE_HAL_EINVAL);
    // A second inspection would take over the single item, context and
    // queue of the first one.
    if (g_running.exchange(true)) {
        TLOG(TOUCH_LOG_ERR, "%s an inspection is already running", "afe_hal_test");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_ESTATE;
    }
    std::lock_guard<std::mutex> running(g_run_mu);
    bool started = false;
    {
        // The frames come from the SPI thread: without it running, the
        // inspection would wait for ever. A stop takes this lock to end it.
        AfeHalLocks hal;
        MM_ScopedLock cmd(ctx->mutex_command);
        afe_hal_err r = AFE_HAL_OK;
        if (chip == nullptr) {
            r = AFE_HAL_ESTATE;
        } else if (!m_SpiReceiverThread.bStarted || g_aborted) {
            r = AFE_HAL_ESTATE;
        } else if (chip->scan.sanitize_scan != nullptr) {
            r = afe_hal_err_from_int(chip->scan.sanitize_scan());
        }
        if (r != AFE_HAL_OK) {
            g_aborted = false;
            g_running = false;
            cmd.unlock();
            hal.unlock();
            return refuse_test(chip == nullptr ? "chip is uninitialized!" : "no frames", r);
        }
        started = start_item(ctx, result, test_id, args, arg_length, out, out_size, used);
        if (started) watch_frames();
    }
    // Frames drive the item; the command waits without the locks.
    if (started) wait_outcome(ctx, result, used);
    afe_hal_err r = AFE_HAL_OK;
    {
        MM_ScopedLock cmd(ctx->mutex_command);
        r = finish_item(ctx);
        g_running = false;
    }
    return r;
}

}  // extern "C"
