// Frames that carry no touch report: idle and touch-to-wake scans (logged
// and queued), touch-to-wake output for the gesture engine, and AFE test
// frames (only logged).
#include <string.h>

#include "fwk/kyt_afe.h"
#include "fwk/kyt_internal.h"
#include "fwk/kyt_log_ring.h"
#include "fwk/kyt_thread.h"

#define TOUCH_LOG_TAG "[FWK] : "

namespace {

// The current event (with this frame's log reference) onto the queue,
// whatever the state.
void pushIdleEvent(kyt* p, const char* fn) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    kytEvent& ev = b->sCurrentTouchEvent;
    MM_ScopedLock lock(b->mStateLock);
    if (PQ_Push(b->mTouchEventQ, &ev) == 1) {
        KytLog_EventQueued(p, &ev);
        MM_SignalQ_Set(b->mTouchEventSignalQ, TOUCH_EVENT_SIGNAL);
    } else {
        TOUCH_LOG(TOUCH_LOG_ERR, "%s : Dropping frame %d, client not ready !!!", fn,
                  static_cast<int>(ev.sTouchEvent.frameID));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
    }
}

void fetchFeed(kyt* p) {
    KytAUEInfo& aue = p->sKytAueInfo;
    uint32_t err[2] = {0, 0};
    KytAFE_GetDataForAUE(aue.CoOrdinates, sizeof(aue.CoOrdinates), aue.StrokeLength,
                         sizeof(aue.StrokeLength), &aue.NoOfStrokes, err);
    // Only 15 stroke lengths are kept; the client must never index past them.
    if (aue.NoOfStrokes > KYT_AUE_STROKE_LENGTHS) {
        aue.NoOfStrokes = KYT_AUE_STROKE_LENGTHS;
    }
    aue.TTWerr = err[0];
    aue.MCUTTWerr = err[1];
}

}  // namespace

extern "C" kytStatus KytThread_ExecuteGetFrame_Idle_TTW(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    if (!KytThread_GetPoppedBuffer(p)) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : KytThread_ExecuteGetFrame_Idle_TTW() : failed to pop the buffer");
        KYT_TRACE_AT(KYT_AREA_AFE, KYT_FILE_THREAD);
        return KYT_S_EBADPARAM;
    }
    afe_hal_frame_data* f = b->sAfeHalFrameData;
    if (f == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : KytThread_ExecuteGetFrame_Idle_TTW() : sAfeHalFrameData is NULL");
        KYT_TRACE_AT(KYT_AREA_AFE, KYT_FILE_THREAD);
        return KYT_S_EBADPARAM;
    }
    KytThread_RecordAfeSetting(p, f);
    Kyt_CheckAndFormAfeIdleTTWLogPacket(p, f);
    pushIdleEvent(p, "[HAL] : KytThread_ExecuteGetFrame_Idle_TTW()");
    KytThread_ReleaseFrame(p, f);
    b->sAfeHalFrameData = nullptr;
    return KYT_S_SUCCESS;
}

extern "C" void KytThread_ExecuteTTW(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    if (!KytThread_GetPoppedBuffer(p)) {
        TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteTTW() : failed to pop the buffer");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return;
    }
    afe_hal_frame_data* f = b->sAfeHalFrameData;
    if (f == nullptr) {
        TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteTTW() : sAfeHalFrameData is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return;
    }
    // The kind this report was handed over with; the client reads it from
    // the shared block.
    const uint16_t kind = f->aue_data_type;
    {
        MM_ScopedLock lock(b->mStateLock);
        p->sKytAueInfo.AUEDataType = kind;
    }
    switch (kind) {
        case AUE_DATA_DOUBLE_TAP:
            TLOG(TOUCH_LOG_MED, "There is Double tap for AUE");
            break;
        case AUE_DATA_GESTURE_STROKES:
            TLOG(TOUCH_LOG_MED, "There is new gesture data for AUE");
            fetchFeed(p);
            TLOG(TOUCH_LOG_MED, "pKyt_uImg->KytAUEInfo.AUEDataType = %x",
                 static_cast<unsigned>(kind));
            break;
        case AUE_DATA_GESTURE_ERROR:
            fetchFeed(p);
            TLOG(TOUCH_LOG_MED, "There is GESTURE_ERROR for AUE  =0x%x",
                 static_cast<unsigned>(p->sKytAueInfo.TTWerr));
            break;
        default:
            break;
    }
    if (f->bIdleTTWLogging) {
        b->nSharedMemSize = f->shared_mem_size;
        Kyt_CheckAndFormAfeIdleTTWLogPacket(p, f);
        pushIdleEvent(p, "[FWK] : KytThread_ExecuteTTW()");
    }
    KytThread_ExecuteCallback(p);
    KytThread_ReleaseFrame(p, f);
    b->sAfeHalFrameData = nullptr;
}

extern "C" void KytThread_ExecuteTestDataFrame(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    if (!KytThread_GetPoppedBuffer(p)) {
        TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteTestDataFrame() : failed to pop the buffer");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return;
    }
    afe_hal_frame_data* f = b->sAfeHalFrameData;
    if (f == nullptr) {
        TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteTestDataFrame() : sAfeHalFrameData is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return;
    }
    // One output frame, not dropped, without touch.
    vrex_output_type out;
    memset(&out, 0, sizeof(out));
    out.touchOutput.numFrame = 1;
    KytLog_FormTestFramePacket(p, f, &out);
    KytThread_ReleaseFrame(p, f);
    b->sAfeHalFrameData = nullptr;
}
