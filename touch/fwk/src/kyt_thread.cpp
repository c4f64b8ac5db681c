// The framework thread "CONTROLLER_TOUCH": start and stop requests from the
// host, frames from the AFE driver's SPI thread through a 4-deep hand-over.
#include "fwk/kyt_thread.h"

#include <string.h>

#include "afe/afe_hal.h"
#include "afectl/kyt_afe.h"
#include "fwk/kyt_algo.h"
#include "fwk/kyt_internal.h"
#include "fwk/kyt_log_ring.h"
#include "touchplat/touch_platform.h"
#include "touchplat/kyt_power.h"

namespace {

#define THR_TRACE() KytDebugTrace(KYT_AREA_AFE, KYT_FILE_THREAD, (uint16_t)__LINE__)
#define FWK_TRACE() KYT_TRACE_ERR(KYT_FILE_THREAD)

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

extern "C" int KytThread_WaitOnSignal(kyt* pKyt) {
    uint32_t sig = 0;
    if (MM_SignalQ_Wait(pKyt->pBImgCtxt->mThreadRequestSignalQ, &sig) != 0) {
        return -1;
    }
    return (int)sig;
}

extern "C" bool KytThread_GetSignalBasedOnBuffer(kyt* pKyt, uint16_t* pSignal) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    bool found = false;
    MM_CriticalSection_Enter(b->mHALKYTThreadBufferQLock);
    if (BQ_GetActiveBufferCount(&b->mHALKYTThreadBufferQ) != 0) {
        void* ptr = nullptr;
        if (BQ_PeekBuffer(&b->mHALKYTThreadBufferQ, &ptr) != 1 || ptr == nullptr) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Failed to POP the buffer from the Queue");
            FWK_TRACE();
        } else {
            const afe_hal_frame_data* f = static_cast<const afe_hal_frame_data*>(ptr);
            const uint16_t bit = requestBitOf(f->type_of_afe_data);
            *pSignal = bit;
            if (bit == 0) {
                TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: type_of_afe_data = %u, return %u",
                          "KytThread_GetSignalBasedOnBuffer", (unsigned)f->type_of_afe_data, 0u);
                FWK_TRACE();
            } else {
                found = true;
            }
        }
    }
    MM_CriticalSection_Leave(b->mHALKYTThreadBufferQLock);
    return found;
}

extern "C" bool KytThread_GetPoppedBuffer(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    bool ok = false;
    MM_CriticalSection_Enter(b->mHALKYTThreadBufferQLock);
    if (BQ_GetActiveBufferCount(&b->mHALKYTThreadBufferQ) != 0) {
        b->sAfeHalFrameData = nullptr;
        void* ptr = nullptr;
        if (BQ_PopBuffer(&b->mHALKYTThreadBufferQ, &ptr) != 1 || ptr == nullptr) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Failed to POP the buffer from the Queue");
            FWK_TRACE();
        } else {
            afe_hal_frame_data* f = static_cast<afe_hal_frame_data*>(ptr);
            if (requestBitOf(f->type_of_afe_data) == 0) {
                const unsigned type = f->type_of_afe_data;
                KytThread_ReleaseFrame(pKyt, f);
                TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: type_of_afe_data = %u, return %u",
                          "KytThread_GetPoppedBuffer", type, 0u);
                FWK_TRACE();
            } else {
                b->sAfeHalFrameData = f;
                ok = true;
            }
        }
    }
    MM_CriticalSection_Leave(b->mHALKYTThreadBufferQLock);
    return ok;
}

extern "C" void KytThread_ReleaseFrame(kyt* pKyt, afe_hal_frame_data* pFrame) {
    if (pFrame == nullptr) {
        return;
    }
    if (KytAFE_ReturnMMapBufferToQueue(pKyt, pFrame->frame) != 1) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Problem freeing Memory Mapped Buffer 0x%x",
                  (unsigned)(uintptr_t)pFrame->frame);
        FWK_TRACE();
    }
    if (pFrame->bBlUpdate == 1) {
        if (KytAFE_ReturnMMapBufferToQueue(pKyt, pFrame->baseline) != 1) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Problem freeing Memory Mapped Buffer 0x%x",
                      (unsigned)(uintptr_t)pFrame->baseline);
            FWK_TRACE();
        }
    }
    if (KytAFE_ReturnHALFrameDataBufferToQueue(pKyt, pFrame) != 1) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Problem freeing HAL FrameData Buffer 0x%x",
                  (unsigned)(uintptr_t)pFrame);
        FWK_TRACE();
    }
}

extern "C" void KytThread_FlushFrames(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    MM_CriticalSection_Enter(b->mHALKYTThreadBufferQLock);
    while (BQ_GetActiveBufferCount(&b->mHALKYTThreadBufferQ) != 0) {
        void* ptr = nullptr;
        if (BQ_PopBuffer(&b->mHALKYTThreadBufferQ, &ptr) != 1) {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[FWK] : KytThread_FlushFrames: Failed to POP the buffer from the Queue");
            FWK_TRACE();
            break;
        }
        KytThread_ReleaseFrame(pKyt, static_cast<afe_hal_frame_data*>(ptr));
    }
    MM_CriticalSection_Leave(b->mHALKYTThreadBufferQLock);
}

extern "C" bool KytThread_StaleFrame(kyt* pKyt, const afe_hal_frame_data* pFrame) {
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
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Unknown AFE frame data type: %d",
                  (int)data->type_of_afe_data);
        FWK_TRACE();
        KytThread_ReleaseFrame(p, data);
        return 0;
    }
    if (bit == TTW_SIGNAL) {
        afe_hal_get_ttwdatatype(&ttwKind);
        TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : TTW frame type %d received from AFE", (int)ttwKind);
    }

    bool pushed = false;
    MM_CriticalSection_Enter(b->mStateLock);
    MM_CriticalSection_Enter(b->mHALKYTThreadBufferQLock);
    if (bit == TTW_SIGNAL) {
        p->sKytAueInfo.AUEDataType = ttwKind;
    }
    if (KytThread_StaleFrame(p, data)) {
        TOUCH_LOG(
            TOUCH_LOG_ERR,
            "[FWK] : Dropping stale frames: substate = %u, type of afe data = %u, notify = %u",
            (unsigned)p->mSubState, (unsigned)data->type_of_afe_data, (unsigned)data->notify);
        FWK_TRACE();
        KytThread_ReleaseFrame(p, data);
    } else if (BQ_PushBuffer(&b->mHALKYTThreadBufferQ, data) != 1) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Failed to PUSH the buffer into the Queue");
        FWK_TRACE();
        KytThread_ReleaseFrame(p, data);
    } else {
        pushed = true;
    }
    MM_CriticalSection_Leave(b->mHALKYTThreadBufferQLock);
    MM_CriticalSection_Leave(b->mStateLock);

    if (pushed) {
        MM_SignalQ_Set(b->mThreadRequestSignalQ, bit);
    }
    return 0;
}

extern "C" void KytThread_FillFrameDataEvent(kyt* pKyt, bool bigImage, kytFrameDataEvent* pOut) {
    memset(pOut, 0, sizeof(*pOut));
    KytAUEInfo& aue = pKyt->sKytAueInfo;
    pOut->nTTWDebugMask = (uint8_t)(aue.TTWmask & 8u);
    pOut->nFrameDataBitMap = aue.AUEDataType;
    pOut->CoOrdinates = aue.CoOrdinates;
    pOut->StrokeLength = aue.StrokeLength;
    pOut->NoOfStroke = aue.NoOfStrokes;
    pOut->TTWerr = aue.TTWerr;
    if (bigImage) {
        KytCtxt_bImg* b = pKyt->pBImgCtxt;
        pOut->sTouchInfo = b->sCurrentTouchEvent.sTouchEvent;
        pOut->sBaselinedFrame.pFrameStart = b->pDeltaFrame;
        pOut->sBaselinedFrame.nFrameSize = (uint16_t)b->nDeltaFrameSamples;
    }
}

namespace {

kytStatus callClient(kyt* p, bool bigImage, const char* failText, bool island) {
    kytFrameDataEvent ev;
    if (bigImage) {
        // The data kind is written by the frame callback on the SPI thread.
        MM_CriticalSection_Enter(p->pBImgCtxt->mStateLock);
        KytThread_FillFrameDataEvent(p, bigImage, &ev);
        MM_CriticalSection_Leave(p->pBImgCtxt->mStateLock);
    } else {
        KytThread_FillFrameDataEvent(p, bigImage, &ev);
    }
    kytStatus st = KYT_S_SUCCESS;
    KytFrameDataCallback& cb = p->sCallback;
    MM_CriticalSection_Enter(cb.mLock);
    if (cb.nEnableFlag != 0 && cb.pfCallback != nullptr) {
        if (cb.pfCallback(ev, cb.pUserData) != KYT_S_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "%s", failText);
            if (island) {
                KytDebugTrace_uImg(KYT_AREA_AFE, KYT_FILE_THREAD, static_cast<uint16_t>(__LINE__));
            } else {
                FWK_TRACE();
            }
            st = KYT_S_EFAIL;
        }
    }
    MM_CriticalSection_Leave(cb.mLock);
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
    if (aue.AUEDataType != AUE_DATA_GESTURE_STROKES) {
        return;
    }
    uint32_t err[2] = {0, 0};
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
        KytDebugTrace_uImg(KYT_AREA_AFE, KYT_FILE_THREAD, (uint16_t)__LINE__);
    }
    KytThread_ExecuteTTW_uimg(p);
    KytThread_ExecuteCallback_uimg(p);
    return 0;
}

extern "C" kytStatus KytThread_ExecuteStart(kyt* pKyt) {
    static const char* fn = "KytThread_ExecuteStart";
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s : E", fn);
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    if (b == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: KYT Handle is NULL", fn);
        FWK_TRACE();
        return KYT_S_EFAIL;
    }
    MM_CriticalSection_Enter(b->mStateLock);
    if (b->mState != STATE_STOPPED && b->mState != STATE_INIT) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s : KYT in %d state", fn, (int)b->mState);
        FWK_TRACE();
        MM_CriticalSection_Leave(b->mStateLock);
        return KYT_S_EINVALSTATE;
    }
    if (pKyt->nGestureMode != 0 && b->mPreviousSubStateCopy != 0) {
        pKyt->mSubState = b->mPreviousSubStateCopy;
    }
    pKyt->nGestureMode = 0;
    b->mPreviousSubStateCopy = 0;
    if (KytAfe_Start(pKyt) != KYT_S_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : KytThread_ExecuteStart() : Unable to resume AFE!!!");
        FWK_TRACE();
        MM_CriticalSection_Leave(b->mStateLock);
        return KYT_S_EFAIL;
    }
    b->mState = STATE_STARTED;
    if (KytAlgo_Reset(pKyt) != KYT_S_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : KytAlgo_Reset() : Unable to Reset algo !!!");
        FWK_TRACE();
    }
    Kyt_SetLoadedPowerState(3);
    if (pKyt->bEnableIslandVote) {
        Kyt_SetIslandStatus(0);
    }
    MM_CriticalSection_Leave(b->mStateLock);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s : X", fn);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytThread_ExecuteStop(kyt* pKyt) {
    static const char* fn = "KytThread_ExecuteStop";
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s : E", fn);
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    if (b == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s : KYT Handle is NULL", fn);
        FWK_TRACE();
        return KYT_S_EFAIL;
    }
    MM_CriticalSection_Enter(b->mAfeBusyLock);
    MM_CriticalSection_Enter(b->mStateLock);
    kytStatus st = KYT_S_SUCCESS;
    do {
        if (pKyt->mSubState == SUB_STATE_NOISE_MITIGATION) {
            TOUCH_LOG(TOUCH_LOG_MED,
                      "[FWK] : %s : X - Noise mitigation in progress, try again later", fn);
            st = KYT_S_EAGAIN;
            break;
        }
        if (b->mState != STATE_STARTED) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: KYT in %d state", fn, (int)b->mState);
            FWK_TRACE();
            st = KYT_S_EINVALSTATE;
            break;
        }
        pKyt->nGestureMode = pKyt->sKytAueInfo.TTWmask != 0 ? 1 : 0;
        KytThread_FlushFrames(pKyt);
        if (KytAfe_Stop(pKyt) != KYT_S_SUCCESS) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: KytAfe_Stop failed", fn);
            FWK_TRACE();
            st = KYT_S_EFAIL;
            break;
        }
        if (!KytAfe_CheckIdleTTWDebug(0x100)) {
            Kyt_SetLoadedPowerState(pKyt->nGestureMode ? 2 : 0);
        }
        b->mState = STATE_STOPPED;
        if (pKyt->bEnableIslandVote) {
            Kyt_SetIslandStatus(1);
        }
        kytEvent& ev = b->sCurrentTouchEvent;
        memset(&ev, 0, sizeof(ev));
        ev.sTouchEvent.frameID = KYT_STOP_EVENT_FRAME_ID;
        ev.sTouchEvent.sTouchOutput.numFrame = 1;
        // Events the host will never fetch give their log buffers back.
        kytEvent dropped;
        while (PQ_Pop(b->mTouchEventQ, &dropped) == 1) {
            KytLog_EventDiscarded(pKyt, &dropped);
        }
        if (PQ_Push(b->mTouchEventQ, &ev) == 1) {
            MM_SignalQ_Set(b->mTouchEventSignalQ, TOUCH_EVENT_SIGNAL);
        }
    } while (false);
    MM_CriticalSection_Leave(b->mStateLock);
    MM_CriticalSection_Leave(b->mAfeBusyLock);
    if (st == KYT_S_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s: X", fn);
    }
    return st;
}

extern "C" int KytThread_Func(void* args) {
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : KytThread_Func() : E");
    kyt* p = static_cast<kyt*>(args);
    if (p == nullptr || p->pBImgCtxt == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : KytThread_Func() : Unable to launch thread, kyt handle is NULL");
        THR_TRACE();
        return 1;
    }
    KytCtxt_bImg* b = p->pBImgCtxt;
    KytThread_ResetFrameCounters();
    KytAFE_Register_Cb(p);
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : KytThread_Func() : Thread launch successful");
    MM_SignalQ_Set(b->mThreadResponseSignalQ, THREAD_RESPONSE_READY);

    for (;;) {
        const int sig = KytThread_WaitOnSignal(p);
        if (sig < 0) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : KytThread_Func() : Wait is failing ... bailing !!!");
            THR_TRACE();
            // Nobody will answer requests from here on.
            MM_CriticalSection_Enter(b->mStateLock);
            b->bThreadRunning = false;
            MM_CriticalSection_Leave(b->mStateLock);
            TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : KytThread_Func() : X");
            return 0;
        }
        if (sig & THREAD_EXIT_SIGNAL) {
            // Frames still queued are released by the teardown.
            return 0;
        }
        uint32_t cur = (uint32_t)sig;
        for (;;) {
            if ((cur & STOP_SIGNAL) || b->mThreadResponseCode[0] == KYT_S_EAGAIN) {
                const kytStatus r = KytThread_ExecuteStop(p);
                b->mThreadResponseCode[0] = r;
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
                KytThread_ExecuteTestDataFrame(p);
                continue;
            }
            MM_CriticalSection_Enter(b->mFrameLock);
            if (frameBit == IDLE_TTW_TOUCH_SIGNAL) {
                KytThread_ExecuteGetFrame_Idle_TTW(p);
            } else if (frameBit == BASIC_TOUCH_SIGNAL) {
                KytThread_ExecuteGetFrame(p);
            } else {
                KytThread_ExecuteTTW(p);
            }
            MM_CriticalSection_Leave(b->mFrameLock);
        }
    }
}
