// The framework thread "CONTROLLER_TOUCH": start and stop requests from the
// host, frames from the AFE driver's SPI thread through a 4-deep hand-over.
#include "fwk/kyt_thread.h"

#include <string.h>

#include <atomic>

#include "afe/afe_hal.h"
#include "fwk/kyt_afe.h"
#include "fwk/kyt_algo.h"
#include "fwk/kyt_internal.h"
#include "fwk/kyt_log_ring.h"
#include "touchplat/touch_platform.h"
#include "touchplat/kyt_power.h"

#define TOUCH_LOG_TAG "[FWK] : "

namespace {

// A result of 0 means an unknown type, and the callers use it as their validity test. A new type
// needs a case here and a branch in KytThread_Func, whose last else treats what remains as
// touch-to-wake.
uint16_t requestBitOf(afe_hal_data_type t) {
    switch (t) {
        case AFE_HAL_FRAME_DATA:
            return BASIC_TOUCH_SIGNAL;
        case AFE_HAL_TTW_DATA:
            return TTW_SIGNAL;
        case AFE_HAL_TEST_DATA:
            return AFE_TEST_SIGNAL;
        case AFE_HAL_FRAME_IDLE_TTW_DATA:
            return IDLE_TTW_TOUCH_SIGNAL;
        default:
            return 0;
    }
}

}  // namespace

// Blocks until a signal arrives. KytThread_Func takes a negative result as a failed wait, so bit
// 31 cannot serve as a signal.
extern "C" int KytThread_WaitOnSignal(kyt* pKyt) {
    uint32_t sig = 0;
    if (MM_SignalQ_Wait(pKyt->pBImgCtxt->mThreadRequestSignalQ, &sig) != 0) {
        return -1;
    }
    return static_cast<int>(sig);
}

// Only peeks: the frame stays at the head of the queue, and a second call sees it again until
// something pops it. An empty queue, a failed peek and an unknown type all give false.
extern "C" bool KytThread_GetSignalBasedOnBuffer(kyt* pKyt, uint16_t* pSignal) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    bool found = false;
    MM_ScopedLock lock(b->mHALKYTThreadBufferQLock);
    if (BQ_GetActiveBufferCount(&b->mHALKYTThreadBufferQ) != 0) {
        void* ptr = nullptr;
        if (BQ_PeekBuffer(&b->mHALKYTThreadBufferQ, &ptr) != 1 || ptr == nullptr) {
            TLOG(TOUCH_LOG_ERR, "Failed to POP the buffer from the Queue");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        } else {
            const afe_hal_frame_data* f = static_cast<const afe_hal_frame_data*>(ptr);
            const uint16_t bit = requestBitOf(f->type_of_afe_data);
            *pSignal = bit;
            if (bit == 0) {
                TLOG(TOUCH_LOG_ERR, "%s: type_of_afe_data = %u, return %u",
                     "KytThread_GetSignalBasedOnBuffer", static_cast<unsigned>(f->type_of_afe_data),
                     0u);
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            } else {
                found = true;
            }
        }
    }
    return found;
}

extern "C" bool KytThread_GetPoppedBuffer(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    bool ok = false;
    MM_ScopedLock lock(b->mHALKYTThreadBufferQLock);
    if (BQ_GetActiveBufferCount(&b->mHALKYTThreadBufferQ) != 0) {
        // Cleared before the pop so that a failure does not leave the previous frame in place. The
        // field is meaningful only after this function has returned true.
        b->sAfeHalFrameData = nullptr;
        void* ptr = nullptr;
        if (BQ_PopBuffer(&b->mHALKYTThreadBufferQ, &ptr) != 1 || ptr == nullptr) {
            TLOG(TOUCH_LOG_ERR, "Failed to POP the buffer from the Queue");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        } else {
            afe_hal_frame_data* f = static_cast<afe_hal_frame_data*>(ptr);
            if (requestBitOf(f->type_of_afe_data) == 0) {
                // Read before the release, because the record goes back to its queue there and may
                // be filled again.
                const unsigned type = f->type_of_afe_data;
                KytThread_ReleaseFrame(pKyt, f);
                TLOG(TOUCH_LOG_ERR, "%s: type_of_afe_data = %u, return %u",
                     "KytThread_GetPoppedBuffer", type, 0u);
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            } else {
                // From here the frame is out of the queue and a flush no longer reaches it, so
                // whoever handles it has to give it back.
                b->sAfeHalFrameData = f;
                ok = true;
            }
        }
    }
    return ok;
}

extern "C" void KytThread_ReleaseFrame(kyt* pKyt, afe_hal_frame_data* pFrame) {
    if (pFrame == nullptr) {
        return;
    }
    // The image buffers go back before the record, since their addresses are read from it. A
    // failed return is logged and the rest is still given back, so one error does not hold up the
    // other buffers.
    if (KytAFE_ReturnMMapBufferToQueue(pKyt, pFrame->frame) != 1) {
        TLOG(TOUCH_LOG_ERR, "Problem freeing Memory Mapped Buffer 0x%x",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(pFrame->frame)));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
    }
    // The baseline pointer is used only when the flag says this frame brought one.
    if (pFrame->bBlUpdate == 1) {
        if (KytAFE_ReturnMMapBufferToQueue(pKyt, pFrame->baseline) != 1) {
            TLOG(TOUCH_LOG_ERR, "Problem freeing Memory Mapped Buffer 0x%x",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(pFrame->baseline)));
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        }
    }
    if (KytAFE_ReturnHALFrameDataBufferToQueue(pKyt, pFrame) != 1) {
        TLOG(TOUCH_LOG_ERR, "Problem freeing HAL FrameData Buffer 0x%x",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(pFrame)));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
    }
}

extern "C" void KytThread_FlushFrames(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    MM_ScopedLock lock(b->mHALKYTThreadBufferQLock);
    while (BQ_GetActiveBufferCount(&b->mHALKYTThreadBufferQ) != 0) {
        void* ptr = nullptr;
        if (BQ_PopBuffer(&b->mHALKYTThreadBufferQ, &ptr) != 1) {
            TLOG(TOUCH_LOG_ERR, "KytThread_FlushFrames: Failed to POP the buffer from the Queue");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            // A failed pop may leave the count above zero, and going on could then loop forever
            // with the queue lock held.
            break;
        }
        KytThread_ReleaseFrame(pKyt, static_cast<afe_hal_frame_data*>(ptr));
    }
}

extern "C" bool KytThread_StaleFrame(kyt* pKyt, const afe_hal_frame_data* pFrame) {
    // An active frame the driver read before a stop can arrive after its
    // flush; in touch-to-wake the sub-state would keep it, and handling it
    // overwrites the data kind of a Kord report queued behind it.
    if (pFrame->type_of_afe_data == AFE_HAL_FRAME_DATA &&
        pKyt->pBImgCtxt->mState != STATE_STARTED) {
        return true;
    }
    // The gesture sub-states keep only touch-to-wake data and the test sub-state only test data.
    // In SUB_STATE_ACTIVE_IDLE an active frame with notify 0 is stale, while one with notify 1 or
    // an idle frame is kept. The other sub-states keep everything that passed the check above.
    switch (pKyt->mSubState) {
        case SUB_STATE_GESTURE_IDLE:
        case SUB_STATE_GESTURE:
            return pFrame->type_of_afe_data != AFE_HAL_TTW_DATA;
        case SUB_STATE_AFE_TEST:
            return pFrame->type_of_afe_data != AFE_HAL_TEST_DATA;
        case SUB_STATE_ACTIVE_IDLE:
            return pFrame->type_of_afe_data == AFE_HAL_FRAME_DATA && pFrame->notify == 0;
        default:
            return false;
    }
}

// Runs on the driver's thread and hands the frame over to the framework thread. Past the null
// checks, the frame ends up either in the queue or back with its owner through
// KytThread_ReleaseFrame, and the driver gets 0 in both cases.
extern "C" int KytThread_AFE_data_to_KYT(afe_hal_frame_data* data, void* pKytHdl) {
    kyt* p = static_cast<kyt*>(pKytHdl);
    if (data == nullptr || p == nullptr || p->pBImgCtxt == nullptr) {
        return 0;
    }
    KytCtxt_bImg* b = p->pBImgCtxt;
    touch_ztrc_send_data("KYT_AFEHAL_FRAMEDATA: EXIT; ID : %d", data->frame_id);

    const uint16_t bit = requestBitOf(data->type_of_afe_data);
    uint16_t ttwKind = 0;
    if (bit == 0) {
        TLOG(TOUCH_LOG_ERR, "Unknown AFE frame data type: %d",
             static_cast<int>(data->type_of_afe_data));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        KytThread_ReleaseFrame(p, data);
        return 0;
    }
    if (bit == TTW_SIGNAL) {
        // Fetched into a local before the locks are taken, so they are not held across the call
        // into the driver.
        afe_hal_get_ttwdatatype(&ttwKind);
        TLOG(TOUCH_LOG_MED, "TTW frame type %d received from AFE", static_cast<int>(ttwKind));
    }

    bool pushed = false;
    {
        // Held over both the stale check and the push: KytThread_ExecuteStop flushes under the
        // same lock, so it cannot slip in between and leave an old frame queued. The order, state
        // before queue, is the one the stop path uses; reversing it here could deadlock the two
        // threads.
        MM_ScopedLock state(b->mStateLock);
        MM_ScopedLock queue(b->mHALKYTThreadBufferQLock);
        // With the record: a later report must not change its kind while
        // it waits in the queue.
        data->aue_data_type = bit == TTW_SIGNAL ? ttwKind : 0;
        if (KytThread_StaleFrame(p, data)) {
            TLOG(TOUCH_LOG_ERR,
                 "Dropping stale frames: substate = %u, type of afe data = %u, notify = %u",
                 static_cast<unsigned>(p->mSubState), static_cast<unsigned>(data->type_of_afe_data),
                 static_cast<unsigned>(data->notify));
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            KytThread_ReleaseFrame(p, data);
        } else if (BQ_PushBuffer(&b->mHALKYTThreadBufferQ, data) != 1) {
            TLOG(TOUCH_LOG_ERR, "Failed to PUSH the buffer into the Queue");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            KytThread_ReleaseFrame(p, data);
        } else {
            pushed = true;
        }
    }

    // Signalled after both locks are released, so the woken thread does not run straight into
    // them. A dropped frame raises no signal. Several frames may share one wake-up, because the
    // thread empties the queue each time.
    if (pushed) {
        MM_SignalQ_Set(b->mThreadRequestSignalQ, bit);
    }
    return 0;
}

extern "C" void KytThread_FillFrameDataEvent(kyt* pKyt, bool bigImage, kytFrameDataEvent* pOut) {
    // Fields not set below stay zero, which is what an island client gets for the touch and delta
    // frame data.
    memset(pOut, 0, sizeof(*pOut));
    KytAUEInfo& aue = pKyt->sKytAueInfo;
    // The island pass holds no lock: a stop or close may set the mask now.
    const uint16_t mask = std::atomic_ref<uint16_t>(aue.TTWmask).load(std::memory_order_relaxed);
    pOut->nTTWDebugMask = static_cast<uint8_t>(mask & 8u);
    pOut->nFrameDataBitMap = aue.AUEDataType;
    pOut->CoOrdinates = aue.CoOrdinates;
    pOut->StrokeLength = aue.StrokeLength;
    pOut->NoOfStroke = aue.NoOfStrokes;
    pOut->TTWerr = aue.TTWerr;
    // The island path passes false, so pBImgCtxt is not touched there.
    if (bigImage) {
        KytCtxt_bImg* b = pKyt->pBImgCtxt;
        pOut->sTouchInfo = b->sCurrentTouchEvent.sTouchEvent;
        // This is the address of the delta frame and not a copy, so its contents are not frozen
        // along with the event.
        pOut->sBaselinedFrame.pFrameStart = b->pDeltaFrame;
        pOut->sBaselinedFrame.nFrameSize = static_cast<uint16_t>(b->nDeltaFrameSamples);
    }
}

namespace {

// Builds the event first and then calls the client with just the callback lock held; the state
// lock is already released, so a slow client does not block the frame callback or a stop on it.
kytStatus callClient(kyt* p, bool bigImage, const char* failText, bool island) {
    kytFrameDataEvent ev;
    if (bigImage) {
        // The data kind is written by the frame callback on the SPI thread.
        MM_ScopedLock lock(p->pBImgCtxt->mStateLock);
        KytThread_FillFrameDataEvent(p, bigImage, &ev);
    } else {
        KytThread_FillFrameDataEvent(p, bigImage, &ev);
    }
    kytStatus st = KYT_S_SUCCESS;
    KytFrameDataCallback& cb = p->sCallback;
    // Flag, function and user data are read as one set, and the lock stays held during the call,
    // so code that takes it to change them waits until the client has returned.
    MM_ScopedLock lock(cb.mLock);
    // With no callback enabled there is nothing to deliver, and the result is still success.
    if (cb.nEnableFlag != 0 && cb.pfCallback != nullptr) {
        if (cb.pfCallback(ev, cb.pUserData) != KYT_S_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "%s", failText);
            if (island) {
                KYT_TRACE_AT_UIMG(KYT_AREA_AFE, KYT_FILE_THREAD);
            } else {
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            }
            st = KYT_S_EFAIL;
        }
    }
    return st;
}

}  // namespace

extern "C" kytStatus KytThread_ExecuteCallback(kyt* pKyt) {
    return callClient(pKyt, true,
                      "[FWK] : KytThread_ExecuteCallback() : Callback execution failed!!!", false);
}

extern "C" kytStatus KytThread_ExecuteCallback_uimg(kyt* pKyt) {
    return callClient(pKyt, false, "[HAL_UIMG] : AUE Callback Failed", true);
}

extern "C" void KytThread_ExecuteTTW_uimg(kyt* pKyt) {
    KytAUEInfo& aue = pKyt->sKytAueInfo;
    // Other data kinds have no strokes to fetch; the coordinates and stroke count then stay as
    // they were.
    if (aue.AUEDataType != AUE_DATA_GESTURE_STROKES) {
        return;
    }
    uint32_t err[2] = {0, 0};
    // The byte sizes of both arrays go along so the driver knows how much room there is. Only the
    // first of the two error words is passed on to the client.
    afe_hal_getdataforaue_uimg(aue.CoOrdinates, sizeof(aue.CoOrdinates), aue.StrokeLength,
                               sizeof(aue.StrokeLength), &aue.NoOfStrokes, err);
    // Only 15 stroke lengths are kept; the client must never index past them.
    if (aue.NoOfStrokes > KYT_AUE_STROKE_LENGTHS) {
        aue.NoOfStrokes = KYT_AUE_STROKE_LENGTHS;
    }
    aue.TTWerr = err[0];
}

extern "C" int KytThread_AFE_data_to_KYT_uimg(afe_hal_frame_data* data, void* pKytHdl) {
    kyt* p = static_cast<kyt*>(pKytHdl);
    if (data == nullptr || p == nullptr) {
        return 0;
    }
    if (data->type_of_afe_data == AFE_HAL_TTW_DATA) {
        afe_hal_get_ttwdatatype_uimg(&p->sKytAueInfo.AUEDataType);
    } else {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : Not supported in uImage");
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, KYT_FILE_THREAD);
    }
    // The order matters: the data kind decides whether strokes are fetched, and the callback then
    // sends what was stored. This runs directly on the caller's thread, without the queue or the
    // framework thread.
    KytThread_ExecuteTTW_uimg(p);
    KytThread_ExecuteCallback_uimg(p);
    return 0;
}

extern "C" kytStatus KytThread_ExecuteStart(kyt* pKyt) {
    static const char* fn = "KytThread_ExecuteStart";
    TLOG(TOUCH_LOG_MED, "%s : E", fn);
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: KYT Handle is NULL", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return KYT_S_EFAIL;
    }
    MM_ScopedLock lock(b->mStateLock);
    // A start is accepted only from the initial or the stopped state; a second start in a row gets
    // KYT_S_EINVALSTATE and changes nothing.
    if (b->mState != STATE_STOPPED && b->mState != STATE_INIT) {
        TLOG(TOUCH_LOG_ERR, "%s : KYT in %d state", fn, static_cast<int>(b->mState));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return KYT_S_EINVALSTATE;
    }
    // Leaving gesture mode brings back the sub-state that was saved earlier; 0 means none was
    // saved and the current one stays.
    if (pKyt->nGestureMode != 0 && b->mPreviousSubStateCopy != 0) {
        pKyt->mSubState = b->mPreviousSubStateCopy;
    }
    pKyt->nGestureMode = 0;
    b->mPreviousSubStateCopy = 0;
    if (KytAfe_Start(pKyt) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteStart() : Unable to resume AFE!!!");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return KYT_S_EFAIL;
    }
    // Set only after the AFE has started, so a failed start leaves the old state and can be
    // requested again. The frame callback needs mStateLock to queue a frame, so it finds
    // STATE_STARTED once this function lets go.
    b->mState = STATE_STARTED;
    // A failed reset is logged but does not undo the start: the AFE is already running, and the
    // host gets success.
    if (KytAlgo_Reset(pKyt) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "KytAlgo_Reset() : Unable to Reset algo !!!");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
    }
    Kyt_SetLoadedPowerState(KYT_POWER_STATE_ACTIVE);
    if (pKyt->bEnableIslandVote) {
        Kyt_SetIslandStatus(0);
    }
    lock.unlock();
    TLOG(TOUCH_LOG_MED, "%s : X", fn);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytThread_ExecuteStop(kyt* pKyt) {
    static const char* fn = "KytThread_ExecuteStop";
    TLOG(TOUCH_LOG_MED, "%s : E", fn);
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s : KYT Handle is NULL", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return KYT_S_EFAIL;
    }
    kytStatus st = KYT_S_SUCCESS;
    {
        // The busy lock comes before the state lock, and both stay held to the end of the block.
        // Each break below leaves the do block and releases them.
        MM_ScopedLock busy(b->mAfeBusyLock);
        MM_ScopedLock state(b->mStateLock);
        do {
            if (pKyt->mSubState == SUB_STATE_NOISE_MITIGATION) {
                TLOG(TOUCH_LOG_MED, "%s : X - Noise mitigation in progress, try again later", fn);
                // Nothing has been changed at this point. KytThread_Func stores the code and tries
                // the stop again on a later pass instead of answering the host.
                st = KYT_S_EAGAIN;
                break;
            }
            if (b->mState != STATE_STARTED) {
                TLOG(TOUCH_LOG_ERR, "%s: KYT in %d state", fn, static_cast<int>(b->mState));
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
                st = KYT_S_EINVALSTATE;
                break;
            }
            // Any bit in the mask selects gesture mode. The value picks the power state below and
            // tells the next start whether to restore the saved sub-state.
            pKyt->nGestureMode = pKyt->sKytAueInfo.TTWmask != 0 ? 1 : 0;
            // Returns the waiting frames before the AFE is stopped; the frame callback cannot add
            // new ones, because it needs the state lock held here. If the stop then fails, those
            // frames are gone but the state remains started.
            KytThread_FlushFrames(pKyt);
            if (KytAfe_Stop(pKyt) != KYT_S_SUCCESS) {
                TLOG(TOUCH_LOG_ERR, "%s: KytAfe_Stop failed", fn);
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
                st = KYT_S_EFAIL;
                break;
            }
            if (!KytAfe_CheckIdleTTWDebug(0x100)) {
                Kyt_SetLoadedPowerState(pKyt->nGestureMode ? KYT_POWER_STATE_TTW
                                                           : KYT_POWER_STATE_SLEEP);
            }
            b->mState = STATE_STOPPED;
            if (pKyt->bEnableIslandVote) {
                Kyt_SetIslandStatus(1);
            }
            kytEvent& ev = b->sCurrentTouchEvent;
            // The current touch event is reused for the stop event, so the last touch is wiped.
            // The host recognises the stop by the special frame ID.
            memset(&ev, 0, sizeof(ev));
            ev.sTouchEvent.frameID = KYT_STOP_EVENT_FRAME_ID;
            ev.sTouchEvent.sTouchOutput.numFrame = 1;
            // Events the host will never fetch give their log buffers back.
            kytEvent dropped;
            // Emptying the queue first leaves the stop event as the next one the host fetches.
            while (PQ_Pop(b->mTouchEventQ, &dropped) == 1) {
                KytLog_EventDiscarded(pKyt, &dropped);
            }
            // The signal is set only when the event is really in the queue, so the host is not
            // woken for nothing.
            if (PQ_Push(b->mTouchEventQ, &ev) == 1) {
                MM_SignalQ_Set(b->mTouchEventSignalQ, TOUCH_EVENT_SIGNAL);
            }
        } while (false);
    }
    if (st == KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "%s: X", fn);
    }
    return st;
}

extern "C" int KytThread_Func(void* args) {
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : KytThread_Func() : E");
    kyt* p = static_cast<kyt*>(args);
    if (p == nullptr || p->pBImgCtxt == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : KytThread_Func() : Unable to launch thread, kyt handle is NULL");
        KYT_TRACE_AT(KYT_AREA_AFE, KYT_FILE_THREAD);
        return 1;
    }
    KytCtxt_bImg* b = p->pBImgCtxt;
    KytThread_ResetFrameCounters();
    // Registered before the ready response, so whoever waits for that response can count on the
    // frame callback being in place.
    KytAFE_Register_Cb(p);
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : KytThread_Func() : Thread launch successful");
    MM_SignalQ_Set(b->mThreadResponseSignalQ, THREAD_RESPONSE_READY);

    for (;;) {
        const int sig = KytThread_WaitOnSignal(p);
        if (sig < 0) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : KytThread_Func() : Wait is failing ... bailing !!!");
            KYT_TRACE_AT(KYT_AREA_AFE, KYT_FILE_THREAD);
            // Nobody will answer requests from here on.
            {
                MM_ScopedLock lock(b->mStateLock);
                b->bThreadRunning = false;
            }
            TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : KytThread_Func() : X");
            return 0;
        }
        if (sig & THREAD_EXIT_SIGNAL) {
            // Frames still queued are released by the teardown.
            return 0;
        }
        uint32_t cur = static_cast<uint32_t>(sig);
        // Works until the frame queue is empty and then goes back to waiting. Requests are looked
        // at ahead of the frames.
        for (;;) {
            // The request bits count on the first pass only, since cur is replaced by a frame bit
            // below. A stored KYT_S_EAGAIN brings the request back: a stop refused during noise
            // mitigation is tried again after the next frame has been handled.
            if ((cur & STOP_SIGNAL) || b->mThreadResponseCode[0] == KYT_S_EAGAIN) {
                const kytStatus r = KytThread_ExecuteStop(p);
                b->mThreadResponseCode[0] = r;
                // The requester is answered once the result is final; until then it keeps waiting.
                if (r != KYT_S_EAGAIN) {
                    MM_SignalQ_Set(b->mThreadResponseSignalQ, THREAD_RESPONSE_STOPPED);
                }
            } else if ((cur & START_SIGNAL) || b->mThreadResponseCode[1] == KYT_S_EAGAIN) {
                const kytStatus r = KytThread_ExecuteStart(p);
                b->mThreadResponseCode[1] = r;
                if (r != KYT_S_EAGAIN) {
                    MM_SignalQ_Set(b->mThreadResponseSignalQ, THREAD_RESPONSE_STARTED);
                }
            }
            uint16_t frameBit = 0;
            if (!KytThread_GetSignalBasedOnBuffer(p, &frameBit)) {
                break;
            }
            cur = frameBit;
            if (frameBit == AFE_TEST_SIGNAL) {
                // The handlers have to take the frame off the queue, because the call above only
                // peeked; otherwise this loop would see the same frame again.
                KytThread_ExecuteTestDataFrame(p);
                continue;
            }
            // Held until the end of this pass, so it is released before the next pass can run a
            // stop or a start. Test frames are handled above without it.
            MM_ScopedLock frame(b->mFrameLock);
            if (frameBit == IDLE_TTW_TOUCH_SIGNAL) {
                KytThread_ExecuteGetFrame_Idle_TTW(p);
            } else if (frameBit == BASIC_TOUCH_SIGNAL) {
                KytThread_ExecuteGetFrame(p);
            } else {
                // Only the touch-to-wake bit is left here, as requestBitOf gives four bits and the
                // other three are handled above.
                KytThread_ExecuteTTW(p);
            }
        }
    }
}
