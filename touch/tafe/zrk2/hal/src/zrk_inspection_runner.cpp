// Inspection runner (see zrk_inspection.h): afe_hal_test on the command's
// thread prepares the controller and starts the item, then waits on the
// test queue; handle_afe_hal_test on the SPI thread feeds the item one frame
// at a time and wakes the command when the item is done.
#include "hal/zrk_inspection.h"

#include <string.h>

#include <atomic>

#include "afe/afe_hal.h"
#include "hal/afe_hal_internal.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_irq.h"

namespace {

constexpr uint8_t kTraceFile = 7;

void trace(uint16_t code) {
    KytDebugTrace(KYT_AREA_AFE, kTraceFile, code);
}

// One inspection at a time: the item, its context and the queue are single.
std::atomic<bool> g_running{false};
uint32_t g_frames = 0;  // frames fed to the current item (SPI thread)

afe_hal_err set_chip_info(int32_t test_id, const int32_t* args, int arg_length) {
    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr) return AFE_HAL_ESTATE;
    char* target = test_id == AFE_HAL_TEST_CHIP_NAME ? ctx->wrvName : ctx->wrvSerial;
    constexpr int kMax = static_cast<int>(sizeof(ctx->wrvName)) - 1;
    static_assert(sizeof(ctx->wrvName) == sizeof(ctx->wrvSerial), "same size");
    MM_CriticalSection_Enter(ctx->mutex_command);
    if (target[0] != '\0') {
        MM_CriticalSection_Leave(ctx->mutex_command);
        return AFE_HAL_EOTHER;
    }
    if (arg_length < 0 || arg_length > kMax || (arg_length > 0 && args == nullptr)) {
        MM_CriticalSection_Leave(ctx->mutex_command);
        return AFE_HAL_EINVAL;
    }
    for (int i = 0; i < arg_length; ++i) target[i] = static_cast<char>(args[i] & 0xFF);
    target[arg_length] = '\0';
    TOUCH_LOG(
        TOUCH_LOG_MED,
        test_id == AFE_HAL_TEST_CHIP_NAME ? "[HAL] : %s: name = %s" : "[HAL] : %s: serial = %s",
        "afe_hal_set_chip_info", target);
    MM_CriticalSection_Leave(ctx->mutex_command);
    return AFE_HAL_OK;
}

void end_testing(sAfeContext* ctx) {
    ctx->Testing = 0;
}

int frame_failed(sAfeContext* ctx) {
    end_testing(ctx);
    if (test_signalQ != nullptr) MM_SignalQ_Set(test_signalQ, TEST_FAILURE_SIG);
    TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] test callback failed");
    trace(__LINE__);
    return AFE_HAL_EIO;
}

// Waits for the item's outcome; mutex_command is not held.
void wait_outcome(sAfeContext* ctx, int32_t* result, uint32_t* used) {
    for (;;) {
        uint32_t sig = 0;
        if (test_signalQ == nullptr || MM_SignalQ_Wait(test_signalQ, &sig) != 0) {
            MM_CriticalSection_Enter(ctx->mutex_command);
            end_testing(ctx);
            MM_CriticalSection_Leave(ctx->mutex_command);
            trace(__LINE__);
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s invalid signal", "afe_hal_test");
            *used = inspection_ctx.output_offset;
            *result = AFE_HAL_EOTHER;
            return;
        }
        switch (sig) {
            case TEST_INT_SIG:
                MM_CriticalSection_Enter(ctx->mutex_command);
                if (inspection != nullptr && inspection->process_afe_testint != nullptr)
                    (void)inspection->process_afe_testint(&inspection_ctx);
                MM_CriticalSection_Leave(ctx->mutex_command);
                break;
            case TEST_SUCCESS_SIG:
                *result = inspection_ctx.result;
                *used = inspection_ctx.output_offset;
                return;
            case TEST_FAILURE_SIG:
                trace(__LINE__);
                TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s error encountered during test",
                          "afe_hal_test");
                *used = inspection_ctx.output_offset;
                *result = AFE_HAL_EIO;
                return;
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

    MM_CriticalSection_Enter(ctx->mutex_command);
    if (inspection_ctx.state == ZRK_INSPECTION_FINISHED) {
        if (item->complete != nullptr && item->complete(&inspection_ctx) != 0) {
            MM_CriticalSection_Leave(ctx->mutex_command);
            return frame_failed(ctx);
        }
        end_testing(ctx);
        if (test_signalQ != nullptr) MM_SignalQ_Set(test_signalQ, TEST_SUCCESS_SIG);
        MM_CriticalSection_Leave(ctx->mutex_command);
        return 0;
    }
    // An item that never finishes must not hold the command for ever.
    if (++g_frames > ZRK_INSPECTION_MAX_FRAMES || item->run == nullptr ||
        item->run(&inspection_ctx) != 0) {
        MM_CriticalSection_Leave(ctx->mutex_command);
        return frame_failed(ctx);
    }
    MM_CriticalSection_Leave(ctx->mutex_command);
    return 0;
}

void afe_hal_test_abort(void) {
    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr || !g_running.load()) return;
    MM_CriticalSection_Enter(ctx->mutex_command);
    if (ctx->Testing) frame_failed(ctx);
    MM_CriticalSection_Leave(ctx->mutex_command);
}

afe_hal_err afe_hal_test(int32_t* result, int32_t test_id, const int32_t* args, int arg_length,
                         char* out, int out_size, uint32_t* used) {
    if (test_id == AFE_HAL_TEST_CHIP_NAME || test_id == AFE_HAL_TEST_CHIP_SERIAL)
        return set_chip_info(test_id, args, arg_length);

    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr || result == nullptr || used == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s chip is uninitialized!", "afe_hal_test");
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] test failed");
        trace(__LINE__);
        return ctx == nullptr ? AFE_HAL_ESTATE : AFE_HAL_EINVAL;
    }
    // A second inspection would take over the single item, context and
    // queue of the first one.
    if (g_running.exchange(true)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s an inspection is already running", "afe_hal_test");
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }

    // 1-3. Lock, model, scan neutralised.
    MM_CriticalSection_Enter(ctx->mutex_command);
    afe_hal_err r = AFE_HAL_OK;
    if (chip == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s chip is uninitialized!", "afe_hal_test");
        r = AFE_HAL_ESTATE;
    } else if (chip->scan.sanitize_scan != nullptr) {
        r = afe_hal_err_from_int(chip->scan.sanitize_scan());
    }
    if (r != AFE_HAL_OK) {
        MM_CriticalSection_Leave(ctx->mutex_command);
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] test failed");
        trace(__LINE__);
        g_running = false;
        return r;
    }

    // 4-7. The item configures and starts itself.
    *used = 0;
    inspection = nullptr;
    if (chip->test.select_inspection != nullptr && test_id >= 0 && test_id <= 0xFFFF)
        inspection = chip->test.select_inspection(static_cast<u16>(test_id));
    bool started = false;
    if (inspection == nullptr) {
        *result = AFE_HAL_EINVAL;
    } else {
        memset(&inspection_ctx, 0, sizeof inspection_ctx);
        g_frames = 0;
        const int c = inspection->config != nullptr
                          ? inspection->config(&inspection_ctx, args, arg_length, out,
                                               out_size < 0 ? 0 : out_size)
                          : 1;
        if (c != 0) {
            *used = inspection_ctx.output_offset;
            trace(__LINE__);
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s arguments invalid", "afe_hal_test");
            *result = AFE_HAL_EINVAL;
        } else {
            if (test_signalQ != nullptr)
                MM_SignalQ_Reset(test_signalQ, TEST_SUCCESS_SIG | TEST_FAILURE_SIG | TEST_INT_SIG);
            zrk_irq_set_inspection(handle_afe_hal_test, test_signalQ);
            ctx->Testing = 1;
            int s = inspection->init != nullptr ? inspection->init(&inspection_ctx) : 0;
            if (s == 0) s = inspection->run != nullptr ? inspection->run(&inspection_ctx) : 1;
            if (s != 0) {
                end_testing(ctx);
                *used = inspection_ctx.output_offset;
                *result = s;
            } else {
                started = true;
            }
        }
    }
    if (started) {
        // 8-10. Frames drive the item; the command waits without the lock.
        MM_CriticalSection_Leave(ctx->mutex_command);
        wait_outcome(ctx, result, used);
        MM_CriticalSection_Enter(ctx->mutex_command);
    }

    // 11. The scan as it was before.
    r = chip->scan.restore_scan != nullptr ? afe_hal_err_from_int(chip->scan.restore_scan())
                                           : AFE_HAL_OK;
    inspection = nullptr;
    MM_CriticalSection_Leave(ctx->mutex_command);
    g_running = false;
    return r;
}

}  // extern "C"
