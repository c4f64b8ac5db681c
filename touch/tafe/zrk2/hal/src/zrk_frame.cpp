// Frame conversion (see zrk_frame.h): which of the model's frame operations
// turns which buffer of the context's frame record into the caller's, by
// frame type.
#include "hal/zrk_frame.h"

#include <string.h>

#include "osal/mm_osal.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"

namespace {

void convert(void (*op)(i16*, i16*), i16* out, i16* in) {
    if (op != nullptr && out != nullptr && in != nullptr) op(out, in);
}

// Partial-scan part of an idle frame, behind the full frame in the baseline.
void convert_partial(i16* out_base, i16* in_base) {
    if (chip->config.zrk_idle_scan_type != PARTIAL_SCAN_MC) return;
    if (out_base == nullptr || in_base == nullptr) return;
    const u16 p = chip->config.rawframe_partialcap_offset;
    if (p >= ZRK_FRAME_SIZE_BYTES / 2) return;
    convert(chip->frame_process.pre_process_idle_scan_frame, out_base + p, in_base + p);
}

}  // namespace

void zrk_get_frame(void* data, int ret) {
    if (chip == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s: chip is uninitialized!", __func__);
        return;
    }
    if (ret == GESTURE_AFE_OUTPUT) {
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : No touch frames, this is TTW");
        return;
    }
    if (ret != ACTIVE_FRAMES_AFE_OUTPUT) {
        TOUCH_LOG(TOUCH_LOG_MED,
                  "[HAL] : [AFE_SPI_Thread] Skipped frame conversion due to SUSPEND");
        return;
    }
    sAfeContext* ctx = pAfeCtx;
    auto* out = static_cast<sZrkFrameData*>(data);
    if (ctx == nullptr || out == nullptr) return;

    MM_CriticalSection_Enter(ctx->mutex_data);
    const sZrkFrameData& in = ctx->frame;
    out->notify = in.notify;
    out->time_us = in.time_us;
    out->frame_id = in.frame_id;
    out->numRx = in.numRx;
    out->numTx = in.numTx;
    out->numBkgndScan = in.numBkgndScan;
    out->numSelfCapTxScan = in.numSelfCapTxScan;
    out->numSelfCapRxScan = in.numSelfCapRxScan;
    out->numIdleSelfRxScan = in.numIdleSelfRxScan;
    out->numIdlePartialScan = in.numIdlePartialScan;
    out->numTTWSelfRxScan = in.numTTWSelfRxScan;
    out->numTTWPartialScan = in.numTTWPartialScan;
    out->frame_type = in.frame_type;
    out->scan_mode = in.scan_mode;
    out->scan_interval = in.scan_interval;
    out->burst_freq = in.burst_freq;
    out->op_pt_index = in.op_pt_index;
    out->bEarlyWakeUp = in.bEarlyWakeUp;
    out->numButton = in.numButton;
    out->numButtonPrimaryScan = in.numButtonPrimaryScan;
    out->numButtonTx = in.numButtonTx;
    out->shared_mem_size = static_cast<u16>(2 * chip->mcu.shared_mem_size);

    const auto& fp = chip->frame_process;
    const bool update_baseline = ctx->UpdateBaseline == 1;
    switch (in.frame_type) {
        case ZRK_IDLE:
        case ZRK_TTW_IDLE:
            if (!ctx->logging_params.bNoFrametoLog)
                convert(fp.pre_process_idle_scan_frame, out->data, in.data);
            if (update_baseline) {
                convert(fp.pre_process, out->baseline, in.baseline);
                convert_partial(out->baseline, in.baseline);
            }
            break;
        case ZRK_HYBRID:
            convert(fp.pre_process, out->data, in.data);
            if (fp.process_tag != nullptr) fp.process_tag(&out->bscan_tag, in.tag_data);
            if (update_baseline) convert(fp.pre_process, out->baseline, in.baseline);
            break;
        case ZRK_AFE_TEST: {
            size_t words = static_cast<size_t>(in.numRx) * in.numTx;
            if (words > ZRK_FRAME_SIZE_BYTES / 2) words = ZRK_FRAME_SIZE_BYTES / 2;
            if (out->data != nullptr && in.data != nullptr && words != 0)
                memcpy(out->data, in.data, words * sizeof(i16));
            break;
        }
        case ZRK_NOISE_SENSE:
            convert(fp.process_noiseframe, out->data, in.data);
            break;
        default:
            convert(fp.pre_process, out->data, in.data);
            convert_partial(out->baseline, in.baseline);
            break;
    }
    MM_CriticalSection_Leave(ctx->mutex_data);
}
