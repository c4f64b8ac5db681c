// Active frames on the framework thread: idle exit and entry, the algorithm
// step, noise mitigation, the touch report and its queueing, the log
// packet and the frame-data client.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "fwk/kyt_afe.h"
#include "fwk/kyt_algo.h"
#include "fwk/kyt_internal.h"
#include "fwk/kyt_log_ring.h"
#include "touchplat/kyt_power.h"
#include "fwk/kyt_thread.h"
#include "touchplat/touch_platform.h"

#define TOUCH_LOG_TAG "[FWK] : "

namespace {

constexpr uint16_t kScanIdle = 1;
constexpr uint16_t kScanMutual = 2;
constexpr uint16_t kScanNoiseSensing = 16;
constexpr uint16_t kNoiseSensingFrame = 16;

// Touched only by the framework thread.
uint16_t nIdleFrameCnt = 0;
uint16_t nNoTouchFrameCnt = 0;
bool lockacquired = false;

// What the scan of the report found.
struct ReportScan {
    bool touchSeen = false;
    bool allDropped = true;
    bool idsSeen = false;
    bool buttonSeen = false;
};

bool loggingOn(KytCtxt_bImg* b) {
    MM_ScopedLock lock(b->sLogging.mLogBufferLock);
    return b->sLogging.sLoggingEnabled;
}

void setSubState(kyt* p, SubStateType s) {
    MM_ScopedLock lock(p->pBImgCtxt->mStateLock);
    p->mSubState = s;
}

void releaseBusyLock(kyt* p) {
    TLOG(TOUCH_LOG_ERR, "%s: Releasing afe busy lock!", "KytThread_ExecuteNoiseMitigation");
    KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
    lockacquired = false;
    // Taken by TryEnter at the start of a noise-sensing period and held
    // across frames until it ends, so no scope can own it.
    MM_CriticalSection_Leave(p->pBImgCtxt->mAfeBusyLock);
}

void sendMarker(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void sendMarker(const char* fmt, ...) {
    // Formatted only for a listening tracer.
    if (!touch_ztrc_listening()) return;
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    touch_ztrc_send_data(text, 0);
}

ReportScan scanReport(KytCtxt_bImg* b, const afe_hal_frame_data* f) {
    ReportScan r;
    const vrex_touch_output_type& out = b->sOutput.touchOutput;
    const kytTouchOutput& ev = b->sCurrentTouchEvent.sTouchEvent.sTouchOutput;
    const int n = out.numFrame < KYT_MAX_TOUCH_FRAMES ? out.numFrame : KYT_MAX_TOUCH_FRAMES;
    if (n <= 0) {
        return r;
    }
    int maxTouch = 0;
    for (int i = 0; i < n; ++i) {
        const vrex_touch_output_frame_type& fr = out.frame[i];
        r.touchSeen = r.touchSeen || fr.hasTouch || fr.isDropFrame;
        r.allDropped = r.allDropped && fr.isDropFrame;
        maxTouch = fr.numTouch > maxTouch ? fr.numTouch : maxTouch;
        r.buttonSeen = r.buttonSeen || fr.buttonStatus != 0;
    }
    r.idsSeen = maxTouch > 0;
    for (int i = 0; i < n && touch_ztrc_listening(); ++i) {
        const vrex_touch_output_frame_type& fr = out.frame[i];
        sendMarker("KYT_ALGO_PROCESSFRAME DEBOUNCE hasTouch=%d isDropFrame=%d ; ID : %ld",
                   fr.hasTouch ? 1 : 0, fr.isDropFrame ? 1 : 0, static_cast<long>(f->frame_id));
        const int touches = fr.numTouch < KYT_MAX_TOUCHES ? fr.numTouch : KYT_MAX_TOUCHES;
        for (int k = 0; k < touches; ++k) {
            const kytTouchOutputPoint& pt = ev.frame[i].pt[k];
            sendMarker(
                "KYT_ALGO_PROCESSFRAME IIR touchId=%d x,y=(%d,%d) unfiltered_x,y=(%d,%d) ; ID : "
                "%ld",
                pt.id, pt.x, pt.y, fr.pt[k].unfiltered_x, fr.pt[k].unfiltered_y,
                static_cast<long>(f->frame_id));
        }
    }
    // Lift tracking counts reports that were not wholly dropped.
    if (!r.allDropped) {
        if (!r.idsSeen && !r.buttonSeen) {
            nNoTouchFrameCnt =
                nNoTouchFrameCnt < 2 ? static_cast<uint16_t>(nNoTouchFrameCnt + 1) : 2;
        } else {
            nNoTouchFrameCnt = 0;
        }
    }
    return r;
}

// The current event onto the host's queue, under the rules that keep
// repeated touch-free reports off it.
void queueEvent(kyt* p, const ReportScan& r) {
    static const char* fn = "KytThread_ExecuteGetFrame";
    KytCtxt_bImg* b = p->pBImgCtxt;
    kytEvent& ev = b->sCurrentTouchEvent;
    const bool logging = loggingOn(b);
    MM_ScopedLock lock(b->mStateLock);
    const bool wanted = logging || (p->nGestureMode == 0 && !r.allDropped && nNoTouchFrameCnt < 2);
    if (!wanted) {
        return;
    }
    if (b->mState != STATE_STARTED) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : KytThread_ExecuteGetFrame() : Dropping frame %d, device in state %d...",
                  static_cast<int>(ev.sTouchEvent.frameID), static_cast<int>(b->mState));
        KYT_TRACE_AT(KYT_AREA_AFE, KYT_FILE_THREAD);
    } else if (PQ_Push(b->mTouchEventQ, &ev) == 1) {
        KytLog_EventQueued(p, &ev);
        touch_ztrc_send_data("KYT_FRAME_PROCESSING: EXIT; ID : %d", ev.sTouchEvent.frameID);
        MM_SignalQ_Set(b->mTouchEventSignalQ, TOUCH_EVENT_SIGNAL);
    } else if (nNoTouchFrameCnt == 1) {
        TOUCH_LOG(TOUCH_LOG_MED,
                  "[HAL] : %s:EventQ is full and finger lift event detected! Attempting to POP Q "
                  "and push finger lift event...",
                  fn);
        kytEvent newest;
        if (PQ_Pop_Tail(b->mTouchEventQ, &newest) != 1) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s: Failed to pop out touch event from Q!", fn);
        } else {
            // The replaced event never reaches the host: its buffer is free.
            KytLog_EventDiscarded(p, &newest);
            if (PQ_Push(b->mTouchEventQ, &ev) == 1) {
                KytLog_EventQueued(p, &ev);
                TOUCH_LOG(TOUCH_LOG_MED,
                          "[HAL] : %s:Finger lift event successfully pushed into event Q!", fn);
            } else {
                TOUCH_LOG(TOUCH_LOG_ERR,
                          "[HAL] : %s: Finger lift event cannot be pushed into event Q!", fn);
            }
        }
    } else {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : KytThread_ExecuteGetFrame() : Dropping frame %d, client not ready !!!",
                  static_cast<int>(ev.sTouchEvent.frameID));
        KYT_TRACE_AT(KYT_AREA_AFE, KYT_FILE_THREAD);
    }
}

// Back to mutual scanning after a noise-sensing period that could not be
// completed, so that the sub-state and a deferred stop do not stay stuck.
void abandonNoiseSensing(kyt* p) {
    TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteNoiseMitigation() : Returning to mutual scan");
    KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
    if (KytAfe_SetParam(p, SCAN_MODE, kScanMutual) != KYT_S_SUCCESS ||
        KytAfe_UpdateParams(p) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteNoiseMitigation() : KytAfe_SetParam() failed");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
    }
    MM_ScopedLock lock(p->pBImgCtxt->mStateLock);
    if (p->mSubState == SUB_STATE_NOISE_MITIGATION) {
        p->mSubState = SUB_STATE_ACTIVE;
    }
}

}  // namespace

extern "C" void KytThread_ResetFrameCounters(void) {
    nIdleFrameCnt = 0;
    nNoTouchFrameCnt = 0;
}

extern "C" uint32_t KytThread_RecordAfeSetting(kyt* p, const afe_hal_frame_data* f) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    env_afe_setting_type& s = b->input.currAfeSetting;
    // The controller may report a zero interval: no known rate then.
    const uint32_t rate = f->scan_interval != 0 ? 1000000u / f->scan_interval : 0u;
    s.scanMode = f->scan_mode;
    s.opPtIndex = f->op_pt_index;
    s.reportRate = static_cast<int>(rate);
    s.powerMode = f->power_mode;
    b->nFrameHeight = f->numTx;
    b->nFrameWidth = f->numRx;
    if (f->bMCUMemoryStateLogging) {
        b->nSharedMemSize = f->shared_mem_size;
    }
    return rate;
}

extern "C" kytStatus KytThread_ExecuteNoiseMitigation(kyt* p) {
    static const char* fn = "KytThread_ExecuteNoiseMitigation";
    KytCtxt_bImg* b = p->pBImgCtxt;
    const env_afe_setting_type& r = b->sOutput.envOutput.requestedAfeSetting;
    kytStatus st = KYT_S_SUCCESS;
    int c = 0;
    bool entering = false;
    do {
        if (KytAfe_GetParam(p, SCAN_MODE, &c) != KYT_S_SUCCESS) {
            TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteNoiseMitigation() : KytAfe_GetParam() failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            st = KYT_S_EFAIL;
            break;
        }
        if (r.scanMode == kScanNoiseSensing && c == kScanMutual) {
            entering = true;
            TLOG(TOUCH_LOG_ERR, "%s: Acquiring afe busy lock!", fn);
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            // Once per noise-sensing period, however often it is asked for.
            // This thread holds the frame lock, and the AFE-busy lock comes
            // first in the lock order: never block on it here. A command
            // holding it briefly only postpones the switch.
            if (!lockacquired) {
                if (MM_CriticalSection_TryEnter(b->mAfeBusyLock) != 1) {
                    TLOG(TOUCH_LOG_ERR, "%s: AFE busy, noise sensing postponed", fn);
                    KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
                    st = KYT_S_EAGAIN;
                    entering = false;
                    break;
                }
                lockacquired = true;
            }
            MM_ScopedLock state(b->mStateLock);
            if (b->mState != STATE_STARTED) {
                state.unlock();
                TLOG(TOUCH_LOG_MED,
                     "KytThread_ExecuteNoiseMitigation() : already in suspend, abort");
                st = KYT_S_EINVALSTATE;
                entering = false;
                break;
            }
            p->mSubState = SUB_STATE_NOISE_MITIGATION;
        }
        TLOG(TOUCH_LOG_MED, "KytThread_ExecuteNoiseMitigation() : Enabling Frequency scan mode");
        if (KytAfe_SetParam(p, SCAN_MODE, r.scanMode) != KYT_S_SUCCESS) {
            TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteNoiseMitigation() : KytAfe_SetParam() failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            st = KYT_S_EFAIL;
            break;
        }
        TLOG(TOUCH_LOG_MED,
             "KytThread_ExecuteNoiseMitigation() : Changing operating point, index:%d",
             static_cast<int>(r.opPtIndex));
        if (KytAfe_SetParam(p, OP_PT_IDX, r.opPtIndex) != KYT_S_SUCCESS) {
            TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteNoiseMitigation() : KytAfe_SetParam() failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            st = KYT_S_EFAIL;
            break;
        }
        if (r.scanMode == kScanMutual) {
            TLOG(TOUCH_LOG_MED,
                 "KytThread_ExecuteNoiseMitigation() : Set background scan frequency");
            if (KytAfe_SetParamBscan(p, 0, nullptr) != KYT_S_SUCCESS) {
                TLOG(TOUCH_LOG_ERR,
                     "KytThread_ExecuteNoiseMitigation() : KytAfe_SetParamBscan() failed");
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
                st = KYT_S_EFAIL;
                break;
            }
        }
        if (KytAfe_UpdateParams(p) != KYT_S_SUCCESS) {
            TLOG(TOUCH_LOG_ERR,
                 "KytThread_ExecuteNoiseMitigation() : KytAfe_UpdateParams() failed");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
            st = KYT_S_EFAIL;
            break;
        }
        if (c == kScanNoiseSensing && r.scanMode == kScanMutual) {
            setSubState(p, SUB_STATE_ACTIVE);
            break;
        }
        // An entry keeps the AFE-busy lock for the whole noise-sensing period.
        return KYT_S_SUCCESS;
    } while (false);

    if (lockacquired) {
        if (st != KYT_S_SUCCESS && (entering || c == kScanNoiseSensing)) {
            abandonNoiseSensing(p);
        }
        releaseBusyLock(p);
    }
    return st;
}

extern "C" kytStatus KytThread_EnterIdleMode(kyt* p) {
    static const char* fn = "KytThread_EnterIdleMode";
    if (KytAfe_SetParam(p, SCAN_MODE, kScanIdle) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s() : Set SCAN_MODE failed", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return KYT_S_EFAIL;
    }
    if (KytAfe_UpdateParams(p) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s() : Update SCAN_MODE failed", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return KYT_S_EFAIL;
    }
    if (KytAlgo_Suspend(p) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "KytAlgo_Suspend() : Unable to suspend algo !!!");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return KYT_S_EFAIL;
    }
    KytThread_FlushFrames(p);
    if (!KytAfe_CheckIdleTTWDebug(0x10)) {
        Kyt_SetLoadedPowerState(KYT_POWER_STATE_IDLE);
    }
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytThread_ExitIdleMode(kyt* p, afe_hal_frame_data* f) {
    static const char* fn = "KytThread_ExitIdleMode";
    if (f == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s(): pAfeHalFrameData == NULL", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        return KYT_S_EBADPARAM;
    }
    KytCtxt_bImg* b = p->pBImgCtxt;
    touch_ztrc_send_data("KYT_THREAD_EXITIDLEMODE: ENTER; ID : %d", f->frame_id);
    const kytConfigPower& pw = b->sFwkConfig.sPowerConfig;
    Kyt_SetPowerState(pw.nMipsActiveState, pw.nLatencyActiveState, pw.nBwActiveState,
                      pw.bEnableuImageActive);
    if (KytAfe_SetParam(p, SCAN_MODE, kScanMutual) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s() : Set SCAN_MODE failed", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        touch_ztrc_send_data("KYT_THREAD_EXITIDLEMODE: EXIT; ID : %d", f->frame_id);
        return KYT_S_EFAIL;
    }
    if (KytAfe_UpdateParams(p) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s() : Update SCAN_MODE failed", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
        touch_ztrc_send_data("KYT_THREAD_EXITIDLEMODE: EXIT; ID : %d", f->frame_id);
        return KYT_S_EFAIL;
    }
    kytStatus st = KYT_S_SUCCESS;
    {
        MM_ScopedLock lock(p->sCallback.mLock);
        if (f->bBlUpdate == 1) {
            TLOG(TOUCH_LOG_MED, "%s() : Baseline update triggered !!!", fn);
            if (KytAlgo_Resume(p, 1) != KYT_S_SUCCESS) {
                TLOG(TOUCH_LOG_ERR, "KytAlgo_Resume() : Unable to resume algo !!!");
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
                st = KYT_S_EFAIL;
            }
        } else if (p->sCallback.nEnableFlag == 0) {
            TLOG(TOUCH_LOG_MED, "%s() : Algo reset triggered !!!", fn);
            if (KytAlgo_Reset(p) != KYT_S_SUCCESS) {
                TLOG(TOUCH_LOG_ERR, "KytAlgo_Reset() : Unable to reset algo !!!");
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_THREAD);
                st = KYT_S_EFAIL;
            }
        }
    }
    touch_ztrc_send_data("KYT_THREAD_EXITIDLEMODE: EXIT; ID : %d", f->frame_id);
    return st;
}

extern "C" kytStatus KytThread_ExecuteGetFrame(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    if (!KytThread_GetPoppedBuffer(p) || b->sAfeHalFrameData == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : KytThread_ExecuteGetFrame() : failed to pop the buffer");
        KYT_TRACE_AT(KYT_AREA_AFE, KYT_FILE_THREAD);
        return KYT_S_EBADPARAM;
    }
    afe_hal_frame_data* f = b->sAfeHalFrameData;
    kytStatus result = KYT_S_SUCCESS;
    do {
        if (f->notify != 0) {
            KytAfe_GetFrame(p);
        }
        const uint32_t rate = KytThread_RecordAfeSetting(p, f);
        const int32_t idleTime = b->sFwkConfig.sGeneralConfig.nActiveIdleTime;
        bool idleCounting = false;
        uint32_t idleLimit = 0xFFFFFFFFu;
        // Without a known rate there is no idle period to count towards.
        if (idleTime >= 0 && b->nActiveIdleDisableFlag != 1 && rate != 0) {
            const int64_t limit =
                static_cast<int64_t>(idleTime) * static_cast<int64_t>(rate) / 1000;
            idleLimit = limit > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(limit);
            idleCounting = true;
        }

        {
            MM_ScopedLock lock(b->mStateLock);
            if (p->mSubState == SUB_STATE_ACTIVE_IDLE) {
                TOUCH_LOG(TOUCH_LOG_MED,
                          "[HAL] : Changing KYT sub-state to ACTIVE_MUTUAL from ACTIVE_IDLE");
                KYT_TRACE_AT(KYT_AREA_INFO | KYT_AREA_AFE, KYT_FILE_THREAD);
                if (KytThread_ExitIdleMode(p, f) == KYT_S_SUCCESS) {
                    p->mSubState = SUB_STATE_ACTIVE;
                    nIdleFrameCnt = 0;
                }
            }
        }

        if (f->bEarlyWakeUp) {
            result = KYT_S_EFAIL;
            break;
        }

        touch_ztrc_send_data("KYT_ALGO_PROCESSFRAME: ENTER; ID : %d", f->frame_id);
        if (KytAlgo_ProcessFrame(p) != 0) {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[HAL] : KytThread_ExecuteGetFrame() : Unable to process frame !!!");
            KYT_TRACE_AT(KYT_AREA_AFE, KYT_FILE_THREAD);
        }
        touch_ztrc_send_data("KYT_ALGO_PROCESSFRAME: EXIT; ID : %d", f->frame_id);

        if (b->sOutput.envOutput.afeSettingChangeInd == AFE_SETTING_TO_REQUESTED_SETTING) {
            if (KytThread_ExecuteNoiseMitigation(p) != KYT_S_SUCCESS) {
                TOUCH_LOG(TOUCH_LOG_ERR,
                          "[HAL] : KytThread_ExecuteNoiseMitigation() : Unable to do noise "
                          "mitigation !!!");
                KYT_TRACE_AT(KYT_AREA_AFE, KYT_FILE_THREAD);
            }
            idleCounting = false;
        }
        const bool countIdle = idleCounting && f->frame_type != kNoiseSensingFrame;

        kytEvent& ev = b->sCurrentTouchEvent;
        memset(&ev, 0, sizeof(ev));
        ev.sTouchEvent.frameID = f->frame_id;
        KytAlgo_CopyTouchOutput(&b->sOutput.touchOutput, &ev.sTouchEvent.sTouchOutput);

        const ReportScan r = scanReport(b, f);

        {
            MM_ScopedLock lock(b->mStateLock);
            if (!r.touchSeen && countIdle) {
                nIdleFrameCnt = nIdleFrameCnt < 0xFFFFu ? static_cast<uint16_t>(nIdleFrameCnt + 1)
                                                        : nIdleFrameCnt;
            } else {
                nIdleFrameCnt = 0;
            }
            // Never idle in the middle of a noise-sensing period: it holds the
            // AFE-busy lock until it switches back.
            if (b->mState == STATE_STARTED && !lockacquired &&
                (static_cast<uint32_t>(nIdleFrameCnt) > idleLimit ||
                 b->mTargetSubState == SUB_STATE_ACTIVE_IDLE)) {
                if (KytThread_EnterIdleMode(p) == KYT_S_SUCCESS) {
                    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : Changing KYT sub-state to ACTIVE_IDLE");
                    KYT_TRACE_AT(KYT_AREA_INFO | KYT_AREA_AFE, KYT_FILE_THREAD);
                    p->mSubState = SUB_STATE_ACTIVE_IDLE;
                    b->mTargetSubState = 0;
                } else {
                    nIdleFrameCnt = 0;
                }
            }
        }

        Kyt_CheckAndFormLogPacket(p, f);
        queueEvent(p, r);

        if (f->frame_type == 1 || f->frame_type == 2) {
            {
                MM_ScopedLock lock(b->mStateLock);
                p->sKytAueInfo.AUEDataType = AUE_DATA_ACTIVE_FRAME;
            }
            if (KytThread_ExecuteCallback(p) != KYT_S_SUCCESS) {
                TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : KytThread_ExecuteCallback() failed !!!");
                KYT_TRACE_AT(KYT_AREA_AFE, KYT_FILE_THREAD);
            }
        }
    } while (false);

    KytThread_ReleaseFrame(p, f);
    b->sAfeHalFrameData = nullptr;
    return result;
}
