// Frame intake: the frame callback and its big-image half, the copy into the
// engine's input, the choice of use cases per frame, the stroke job, event
// publication and the outer loop of AUE_MAIN with its island loop.
#include <string.h>

#include "aue/aue_internal.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "fwk/kyt_context.h"
#include "touchplat/kyt_power.h"
#include "touchplat/touch_platform.h"

// Takes touch frames from the framework, keeps the newest as the engine's input and has the
// AUE_MAIN thread work on it. AueInjectFrameCb copies a frame under mLock and raises MAIN_JOB_SIG;
// outside island operation the frame goes through pFuncBImgCb to the big-image path, which adds
// baseline and sensor-fusion data. The loop takes the same mLock for a job, so a job sees one
// whole frame, and a detected gesture ends in a per-use-case event slot whose waiter is then
// signalled. A loop result of 0 means the island status is read again, 1 ends the thread.
#define TOUCH_LOG_TAG "[AUE_UIMG] : "

namespace {

void trace(uint16_t code) {
    KytDebugTrace_uImg(KYT_AREA_AUE, AUE_FILE_FRAME, code);
}
// The extra area bit lets progress codes such as 0xDC be told from the error codes that trace
// sends.
void info(uint16_t code) {
    KytDebugTrace_uImg(KYT_AREA_AUE | KYT_AREA_INFO, AUE_FILE_FRAME, code);
}
// A value of the frame copy in the debug data.
void data(uint16_t code, uint32_t value) {
    KytDebugData_uImg(KYT_AREA_AUE | KYT_AREA_INFO, AUE_FILE_FRAME, code, value);
}

// Looks at the states alone, not at the handles. The callers hold mLock, under which the states
// are written.
bool allIdle(const AueContext* c) {
    for (UserCaseState s : c->mUcState) {
        if (s != UC_STATE_IDLE) return false;
    }
    return true;
}

// The island exit vote after a detection; false when the vote was refused.
bool leaveIsland(AueContext* c, uint16_t code) {
    // The signal goes out before the vote, so the loop is told to leave island operation even when
    // the vote is then refused.
    MM_SignalQ_Set(c->sMainThreadHdl.signalQ, MAIN_EXIT_UIMG_SIG);
    // With bEnableIslandVote at 0 no vote is cast and the exit counts as granted.
    if (c->bEnableIslandVote != 0 && Kyt_SetIslandStatus(0) != 0) {
        TLOG(TOUCH_LOG_ERR, "Cannot exit uImage");
        trace(code);
        return false;
    }
    return true;
}

// The sensor-fusion feed of a blob/fusion frame, from the platform's
// producer: the ring holds at most accelBufferSize samples, and the input is
// ready when samples and a touch are both there.
void feedSensorFusion(AueContext* c) {
    AueDetectInput& in = c->pBImgCtxt->sInputData;
    const int size = c->sParams.accelBufferSize;
    // One limit for the producer, the stack array and the ring: a size of 0 or -3 gives 0, a size
    // above AUE_ACCEL_BUFFER_MAX gives that maximum.
    const uint32_t cap = size <= 0                     ? 0u
                         : size > AUE_ACCEL_BUFFER_MAX ? AUE_ACCEL_BUFFER_MAX
                                                       : static_cast<uint32_t>(size);
    kytSensorInfo samples[AUE_ACCEL_BUFFER_MAX];
    touch_accel_touches t;
    const uint32_t n = touch_accel_produce(samples, cap, &t);
    memset(in.aAccelSamples, 0, sizeof in.aAccelSamples);
    in.sAccelRing.data = in.aAccelSamples;
    kyt_circ_buffer_init(&in.sAccelRing, static_cast<int>(cap));
    // Only the n samples the producer reports are read, and no more than cap even if it reports
    // more.
    for (uint32_t i = 0; i < n && i < cap; ++i) kyt_circ_buffer_write(&in.sAccelRing, samples[i]);
    memset(&in.sFusionTouch, 0, sizeof in.sFusionTouch);
    in.sFusionTouch.nNumTouches = t.numTouches;
    in.sFusionTouch.hasTouch = t.numTouches > 0;
    // Both points are copied whatever the count is, so a reader has to go by nNumTouches.
    for (int i = 0; i < 2; ++i) {
        in.sFusionTouch.sTouchPoint[i].x = t.x[i];
        in.sFusionTouch.sTouchPoint[i].y = t.y[i];
    }
    // A missing touch is reported before missing samples: 0 touches and 5 samples give
    // WAITING_TOUCH, 1 touch and 0 samples WAITING_SENSOR, 1 touch and 5 samples READY.
    // runUcSensorFusion acts on READY alone.
    in.flagSensorFusion = t.numTouches <= 0 ? SENSOR_FUSION_WAITING_TOUCH
                          : n == 0          ? SENSOR_FUSION_WAITING_SENSOR
                                            : SENSOR_FUSION_READY;
}

// The strokes of a frame fit the trajectory and the framework's coordinate
// array alike.
constexpr int kMaxPoints = AUE_STROKE_MAX_POINTS < KYT_AUE_COORD_WORDS / 2
                               ? AUE_STROKE_MAX_POINTS
                               : KYT_AUE_COORD_WORDS / 2;

}  // namespace

// Drop code 0 means that an overwritten event is logged but not traced.
extern "C" void aueMainThreadPublish(AueHandle aueHdl, AueUsrCaseId nUcId, const void* pEvent) {
    aueMainThreadPublishTraced(aueHdl, nUcId, pEvent, 0);
}

// Copies the event into the use case's single slot under its event lock, then wakes whoever waits
// in aueMainThreadFetchEvent. The caller's event is not referred to after the return, so it may
// live on the caller's stack, as the double-tap event of runUcStroke does.
extern "C" void aueMainThreadPublishTraced(AueHandle aueHdl, AueUsrCaseId nUcId, const void* pEvent,
                                           uint16_t nDropCode) {
    AueContext* c = aueHdl;
    size_t size = 0;
    switch (nUcId) {
        case AUE_UC_STROKE:
            size = sizeof(StrokeEvent);
            break;
        case AUE_UC_BLOB:
            size = sizeof(BlobEvent);
            break;
        case AUE_UC_SENSOR_FUSION:
            size = sizeof(SensorFusionOutEvent);
            break;
        // Also the bounds check: AUE_UC_HANDBIO and ids outside the table leave here, before nUcId
        // indexes a lock, a slot or a queue.
        default:
            return;
    }
    if (pEvent == nullptr) return;
    {
        MM_ScopedLock lock(c->mEventLock[nUcId]);
        AueEventInfo& slot = c->sEventInfo[nUcId];
        // There is no queue of events. One that is still marked valid is overwritten, so the
        // newest wins.
        if (slot.isValid == 1) {
            TLOG(TOUCH_LOG_ERR, "Dropping previous event");
            if (nDropCode != 0) trace(nDropCode);
        }
        // Stroke events are stored in the slot itself, the other two in the big-image context; a
        // reader must look in the matching place.
        if (nUcId == AUE_UC_STROKE) {
            memcpy(&slot.sEventData.sStrokeEvent, pEvent, size);
        } else {
            memcpy(&c->pBImgCtxt->sEventDataBImg[nUcId], pEvent, size);
        }
        slot.nUcId = nUcId;
        slot.isValid = 1;
    }
    // Signalled only after the slot is filled and its lock released, so the woken waiter finds a
    // complete event.
    MM_SignalQ_Set(c->sMainThreadHdl.eventAckSignalQ[nUcId], AUE_EVENT_READY);
}

// Rebuilds sInputData from one framework event. The frame callbacks hold mLock around it, because
// the job reads the same structure. Counts are limited before they index anything, and the result
// is the product of the line counts, not a status.
extern "C" int AueCopyFrameInfo(const kytFrameDataEvent* ev, AueHandle aueHdl) {
    AueContext* c = aueHdl;
    AueDetectInput_uimg& in = c->sInputData;
    // Clearing first keeps touches and strokes of the previous frame from showing through where
    // this event has none.
    memset(&in, 0, sizeof in);
    in.nFrameDataBitMap = ev->nFrameDataBitMap;
    data(0, ev->nFrameDataBitMap);

    const kytTouchOutput& out = ev->sTouchInfo.sTouchOutput;
    // A negative count becomes 0 and one above KYT_MAX_TOUCH_FRAMES becomes that limit, so the
    // loop stays inside the frame array.
    const int frames = out.numFrame < 0                      ? 0
                       : out.numFrame > KYT_MAX_TOUCH_FRAMES ? KYT_MAX_TOUCH_FRAMES
                                                             : out.numFrame;
    data(1, static_cast<uint32_t>(frames));
    for (int f = 0; f < frames; ++f) {
        data(2, static_cast<uint32_t>(f));
        data(3, out.frame[f].hasTouch ? 1u : 0u);
        data(4, static_cast<uint32_t>(out.frame[f].numTouch));
        if (out.frame[f].hasTouch != 0 && out.frame[f].numTouch == 0) in.sTouchInfo.hasTouch = true;
        data(5, in.sTouchInfo.hasTouch ? 1u : 0u);
    }
    // Coordinates come from the first frame alone. A count outside 0 to 2 is not cut down but
    // skipped, which leaves nNumTouches at the 0 set by the memset.
    if (frames > 0 && out.frame[0].numTouch >= 0 && out.frame[0].numTouch <= 2) {
        in.sTouchInfo.nNumTouches = out.frame[0].numTouch;
        for (int i = 0; i < in.sTouchInfo.nNumTouches; ++i) {
            in.sTouchInfo.sTouchPoint[i].x = out.frame[0].pt[i].x;
            in.sTouchInfo.sTouchPoint[i].y = out.frame[0].pt[i].y;
        }
    }

    int n = ev->NoOfStroke;
    // Strokes need both arrays; if either is absent the frame counts as having none.
    if (ev->StrokeLength == nullptr || ev->CoOrdinates == nullptr) n = 0;
    if (n > AUE_STROKE_MAX_STROKES) {
        TLOG(TOUCH_LOG_ERR, "AueCopyFrameInfo: Exceeds stroke limit (%d / %d)", n,
             AUE_STROKE_MAX_STROKES);
        trace(0x58);
        n = AUE_STROKE_MAX_STROKES;
    }
    data(6, static_cast<uint32_t>(n));
    int total = 0;
    int accepted = 0;
    // Takes whole strokes only and stops at the first that does not fit; later, shorter ones are
    // not tried. If kMaxPoints were 100, lengths 60, 30 and 20 would give 2 strokes with 90
    // points. A negative n accepts none.
    for (; accepted < n; ++accepted) {
        const int len = ev->StrokeLength[accepted];
        data(7, static_cast<uint32_t>(accepted));
        data(8, static_cast<uint32_t>(len));
        if (total + len > kMaxPoints) {
            TLOG(TOUCH_LOG_ERR, "AueCopyFrameInfo: Exceeds stroke limit (%d / %d)", n, kMaxPoints);
            trace(0x61);
            break;
        }
        in.sStrokeInfo.aStrokeLen[accepted] = len;
        total += len;
    }
    in.sStrokeInfo.nNumStrokes = accepted;
    // The points of all strokes lie in one flat run, x before y. Lengths 3 and 2 give a total of
    // 5: points 0 to 2 belong to the first stroke, 3 and 4 to the second, read from words 0 to 9.
    for (int i = 0; i < total; ++i) {
        in.sStrokeInfo.aTouchPt[i].x = ev->CoOrdinates[2 * i];
        in.sStrokeInfo.aTouchPt[i].y = ev->CoOrdinates[2 * i + 1];
        data(9, static_cast<uint32_t>(i));
        // Packs a point into one decimal value: x 12 and y 345 appear as 1200345.
        data(10, static_cast<uint32_t>(in.sStrokeInfo.aTouchPt[i].x) * 100000u +
                     static_cast<uint32_t>(in.sStrokeInfo.aTouchPt[i].y));
    }
    data(11, ev->TTWerr);

    // The noise figures are constants here, not taken from the event.
    in.sNoiseInfo.bAfeFreqShift = false;
    in.sNoiseInfo.bConfidenceOnNsr = 1;
    in.sNoiseInfo.nNoiseToSignalRatio = 0.12f;
    return c->sParams.numTxLine * c->sParams.numRxLine;
}

// The callback registered by the start commands. In island operation it does the small copy
// itself; otherwise it forwards the event without taking mLock, since AueInjectFrameCb_bimg takes
// that lock on its own.
extern "C" kytStatus AueInjectFrameCb(kytFrameDataEvent sFrameDataEvent, void* aCmp) {
    AueContext* c = static_cast<AueContext*>(aCmp);
    if (Kyt_GetIslandStatus() != 0) {
        MM_ScopedLock lock(c->mLock);
        // With no use case running the frame is dropped as a success, and the thread is not woken.
        if (allIdle(c)) return KYT_S_SUCCESS;
        AueCopyFrameInfo(&sFrameDataEvent, c);
        MM_SignalQ_Set(c->sMainThreadHdl.signalQ, MAIN_JOB_SIG);
        return KYT_S_SUCCESS;
    }
    if (c->pFuncBImgCb == nullptr) {
        TLOG(TOUCH_LOG_ERR, "FrameCB bImg Not Found");
        trace(0xBF);
        return KYT_S_EFAIL;
    }
    return c->pFuncBImgCb(sFrameDataEvent, c);
}

// Does the common copy, then fills the inputs that live in the big-image context. All of it
// happens under mLock and before MAIN_JOB_SIG, so the job finds the three parts from the same
// frame.
extern "C" kytStatus AueInjectFrameCb_bimg(kytFrameDataEvent sFrameDataEvent, void* aCmp) {
    AueContext* c = static_cast<AueContext*>(aCmp);
    touch_ztrc_send_data("AUE_ENTRY_POINT: ENTER; ID : %d", 0);
    MM_ScopedLock lock(c->mLock);
    if (allIdle(c)) return KYT_S_SUCCESS;
    AueCopyFrameInfo(&sFrameDataEvent, c);
    AueFrameInfo& fi = c->pBImgCtxt->sInputData.sFrameInfo;
    const kytBaselinedFrame& bl = sFrameDataEvent.sBaselinedFrame;
    if (fi.baselineFrame != nullptr && bl.pFrameStart != nullptr) {
        // The smaller size bounds the copy: 500 samples offered to a buffer of 400 copy 400, that
        // is 800 bytes. A shorter frame leaves the rest of the buffer as it was.
        const uint32_t n = bl.nFrameSize < fi.nFrameSamples ? bl.nFrameSize : fi.nFrameSamples;
        memcpy(fi.baselineFrame, bl.pFrameStart, n * sizeof(int16_t));
    }
    // The producer is asked for samples only when a blob/fusion frame arrives and sensor fusion is
    // in use.
    if ((sFrameDataEvent.nFrameDataBitMap & 0x08) != 0 &&
        c->mUcState[AUE_UC_SENSOR_FUSION] != UC_STATE_IDLE)
        feedSensorFusion(c);
    MM_SignalQ_Set(c->sMainThreadHdl.signalQ, MAIN_JOB_SIG);
    return KYT_S_SUCCESS;
}

// Chooses by bitmap first and then strikes out idle use cases. Bitmap 0x20 selects stroke, 0x08
// blob and sensor fusion, 0x09 all three. The caller's array needs AUE_UC_MAXUSERCASES entries and
// is written completely.
extern "C" int AueUcDecisionMaker(AueHandle aueHdl, bool* bRunUc) {
    const AueContext* c = aueHdl;
    const uint16_t bits = c->sInputData.nFrameDataBitMap;
    bRunUc[AUE_UC_STROKE] = (bits & 0x61) != 0;
    bRunUc[AUE_UC_BLOB] = (bits & 0x08) != 0;
    bRunUc[AUE_UC_SENSOR_FUSION] = (bits & 0x08) != 0;
    bRunUc[AUE_UC_HANDBIO] = false;
    for (int i = 0; i < AUE_UC_MAXUSERCASES; ++i) {
        if (c->mUcState[i] == UC_STATE_IDLE) bRunUc[i] = false;
    }
    return 0;
}

// Runs with mLock held by the job. A bitmap that already reports a double tap is published
// directly; otherwise strokeProc classifies the strokes, and a valid symbol is published once
// leaveIsland has succeeded.
extern "C" AueRet runUcStroke(AueHandle aueHdl) {
    AueContext* c = aueHdl;
    AueDetectInput_uimg& in = c->sInputData;
    const uint16_t bits = in.nFrameDataBitMap;
    // Holds pointers into sInputData, not copies, so it is good only while mLock keeps the next
    // frame out.
    StrokeTouchInput sti = {(bits & 1) != 0, &in.sTouchInfo, &in.sNoiseInfo, &in.sStrokeInfo};
    // Bit 0 takes precedence: 0x20 is a finished double tap, while 0x21 goes through strokeProc.
    if ((bits & 1) == 0 && (bits & 32) != 0) {
        TLOG(TOUCH_LOG_MED, "DOUBLE_TAP Detected");
        info(0xDC);
        if (!leaveIsland(c, 0xF3)) return AUE_EINCOMPATIBLE;
        StrokeEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.nSymbolId = STROKE_SYMBOL_ID_DOUBLE_TAP;
        aueMainThreadPublishTraced(c, AUE_UC_STROKE, &ev, 0xE7);
        return AUE_SUCCESS;
    }
    AueUcProcFn proc = c->pBImgCtxt->sUcProcs.strokeProc;
    AueUcHandle hdl = c->mUcHdl[AUE_UC_STROKE];
    if (proc == nullptr || hdl == nullptr) return AUE_EFAIL;
    void* pev = nullptr;
    int r = proc(hdl, &sti, &pev);
    // Only the low byte of the result is kept: 0x105 is returned as 5.
    if (r != 0) return static_cast<AueRet>(r & 0xFF);
    if (pev == nullptr) return AUE_EFAIL;
    const StrokeEvent* ev = static_cast<const StrokeEvent*>(pev);
    if (static_cast<uint32_t>(ev->nSymbolId) != STROKE_SYMBOL_ID_INVALID) {
        TLOG(TOUCH_LOG_MED, "GESTURE Detected (%d)", static_cast<int>(ev->nSymbolId));
        info(0xFD);
        if (!leaveIsland(c, 0x114)) return AUE_EINCOMPATIBLE;
        aueMainThreadPublishTraced(c, AUE_UC_STROKE, ev, 0x108);
    } else {
        TLOG(TOUCH_LOG_ERR, "GESTURE Detected (%d)", static_cast<int>(ev->nSymbolId));
        trace(0x119);
    }
    // Rejected gestures are logged too. touch_uimage_exit comes first because the packet is built
    // with the framework's big-image context and its locks.
    if (c->mKytHdl != nullptr && c->mKytHdl->sLoggingEnabled_uImg) {
        touch_uimage_exit();
        Aue_Stroke_formLogPacket(c, &ev->sTouchTrj, ev->nSymbolId, 1);
    }
    return AUE_SUCCESS;
}

// On a failed wait *pSignal stays untouched, which is why callers preset it to MAIN_MAX_SIGNALS.
extern "C" int fetchWork(AueMainThread* tHandle, MainThreadSignal* pSignal) {
    uint32_t sig = 0;
    if (MM_SignalQ_Wait(tHandle->signalQ, &sig) != 0) return 1;
    *pSignal = static_cast<MainThreadSignal>(sig);
    return 0;
}

// One stay in either mode. Big-image work is delegated to pFuncBImgLoop; in island operation the
// loop below handles jobs until a signal, or a failed wait, calls for reading the status again.
extern "C" int aueMainThreadLoop_uImage(void* pCmp) {
    AueContext* c = static_cast<AueContext*>(pCmp);
    const uint8_t island = Kyt_GetIslandStatus();
    TLOG(TOUCH_LOG_MED, "Island State = %d", static_cast<int>(island));
    if (island == 0) {
        if (c->pFuncBImgLoop == nullptr) {
            TLOG(TOUCH_LOG_ERR, "FrameCB bImg Not Found");
            trace(0x181);
            // Waits for the next signal rather than spinning on the status.
            MainThreadSignal sig = MAIN_MAX_SIGNALS;
            if (fetchWork(&c->sMainThreadHdl, &sig) == 0 && sig == MAIN_EXIT_SIG) return 1;
            return 0;
        }
        info(0x184);
        return c->pFuncBImgLoop(c) == 0 ? 0 : 1;
    }
    info(0x17C);
    for (;;) {
        MainThreadSignal sig = MAIN_MAX_SIGNALS;
        if (fetchWork(&c->sMainThreadHdl, &sig) != 0) {
            TLOG(TOUCH_LOG_ERR, "AUE Thread Received Invalid Signal:%d", static_cast<int>(sig));
            trace(0x16B);
            return 0;
        }
        switch (sig) {
            case MAIN_JOB_SIG: {
                MM_ScopedLock lock(c->mLock);
                bool run[AUE_UC_MAXUSERCASES] = {false, false, false, false};
                AueUcDecisionMaker(c, run);
                // Only stroke runs in island operation; the other choices are left to processJob
                // in the big image.
                if (run[AUE_UC_STROKE]) runUcStroke(c);
                break;
            }
            // Result 1 makes aueMainThreadLoop return, which the join in aueMainThreadStop waits
            // for.
            case MAIN_EXIT_SIG:
                TLOG(TOUCH_LOG_MED, "Exit uImage");
                info(0x163);
                if (c->bEnableIslandVote != 0) Kyt_SetIslandStatus(0);
                return 1;
            // Raised by leaveIsland. Result 0 keeps the thread alive and lets the next pass choose
            // the loop by the new status.
            case MAIN_EXIT_UIMG_SIG:
                TLOG(TOUCH_LOG_MED, "Exit uImage");
                info(0x15C);
                if (c->bEnableIslandVote != 0) Kyt_SetIslandStatus(0);
                return 0;
            case MAIN_CMD_SIG:
                // Requests are answered in island operation too; then the
                // status is read again.
                aueMainThreadProcessCmd(c);
                return 0;
            default:
                TLOG(TOUCH_LOG_ERR, "AUE Thread Received Invalid Signal:%d", static_cast<int>(sig));
                trace(0x16B);
                return 0;
        }
    }
}
