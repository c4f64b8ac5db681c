// The gesture log packet: a classified stroke gesture written into the next
// free buffer of the framework's host-shared log ring, and a touch event
// that refers to it queued for the host.
#include <string.h>

#include <atomic>

#include "aue/aue_internal.h"
#include "common/touch_log.h"
#include "fwk/kyt_internal.h"
#include "fwk/kyt_log_ring.h"

#define TOUCH_LOG_TAG "[AUE] : "

namespace {

constexpr uint32_t kMagic = 0x50657541u;          // "AueP"
constexpr uint32_t kGestTag = 0x74736547u;        // "Gest"
constexpr uint32_t kContextTtw = 0x00575454u;     // "TTW"
constexpr uint32_t kContextActive = 0x56544341u;  // "ACTV"
constexpr uint32_t kHeaderBytes = 56;
constexpr uint32_t kEntryHeaderBytes = 12;
constexpr uint32_t kPointBytes = 12;

// Process-wide, never reset.
std::atomic<uint32_t> nPktNum{0};

void put32(uint8_t* p, uint32_t v) {
    memcpy(p, &v, sizeof v);
}

// Bytes of the packet for this trajectory; 0 when its counts are out of the
// trajectory's limits, so nothing past its arrays is read.
uint32_t packetBytes(const StrokesTouchTrajectory* t) {
    if (t->nNumStrokes < 0 || t->nNumStrokes > AUE_STROKE_MAX_STROKES) return 0;
    uint32_t points = 0;
    for (int i = 0; i < t->nNumStrokes; ++i) {
        const int32_t n = t->aStrokeLen[i];
        if (n < 0 || points + static_cast<uint32_t>(n) > AUE_STROKE_MAX_POINTS) return 0;
        points += static_cast<uint32_t>(n);
    }
    return kHeaderBytes + static_cast<uint32_t>(t->nNumStrokes) * kEntryHeaderBytes +
           points * kPointBytes;
}

}  // namespace

extern "C" uint32_t aue_getTime(void) {
    return 0;
}

extern "C" int aue_writeLogPkt(int8_t* pLogBuffer, AueHandle aueHdl, uint16_t* pLogPktSize,
                               const StrokesTouchTrajectory* pTrj, int nSymId, int nTtwMode) {
    (void)aueHdl;
    const uint32_t len = pTrj != nullptr ? packetBytes(pTrj) : 0;
    if (pLogBuffer == nullptr || len == 0 || len > 0xFFFFu) return 1;
    uint8_t* p = reinterpret_cast<uint8_t*>(pLogBuffer);
    // The record first, then the strokes, then the header with the lengths.
    put32(p + 36, static_cast<uint32_t>(nSymId));
    put32(p + 40, nTtwMode != 0 ? kContextTtw : kContextActive);
    put32(p + 44, aue_getTime());
    put32(p + 48, static_cast<uint32_t>(pTrj->nNumStrokes));
    put32(p + 52, 1);
    uint32_t off = kHeaderBytes;
    int first = 0;
    for (int s = 0; s < pTrj->nNumStrokes; ++s) {
        const int n = pTrj->aStrokeLen[s];
        const uint32_t entry = kEntryHeaderBytes + kPointBytes * static_cast<uint32_t>(n);
        put32(p + off, 2);
        put32(p + off + 4, entry);
        put32(p + off + 8, entry - 8);
        off += kEntryHeaderBytes;
        for (int i = first; i < first + n; ++i) {
            put32(p + off, static_cast<uint32_t>(pTrj->aTouchPt[i].x));
            put32(p + off + 4, static_cast<uint32_t>(pTrj->aTouchPt[i].y));
            put32(p + off + 8, aue_getTime());
            off += kPointBytes;
        }
        first += n;
    }
    put32(p + 0, kMagic);
    put32(p + 4, nPktNum.fetch_add(1));
    put32(p + 8, len);
    put32(p + 12, kGestTag);
    put32(p + 16, len - 12);
    put32(p + 20, 1);
    put32(p + 24, len - 20);
    put32(p + 28, 1);
    put32(p + 32, 28);
    *pLogPktSize = static_cast<uint16_t>(len);
    return 0;
}

extern "C" void Aue_Stroke_formLogPacket(AueHandle aueHdl, const StrokesTouchTrajectory* pTrj,
                                         int nSymId, int nTtwMode) {
    static const char* fn = "Aue_Stroke_formLogPacket";
    kyt* k = aueHdl != nullptr ? aueHdl->mKytHdl : nullptr;
    if (k == nullptr || k->pBImgCtxt == nullptr || pTrj == nullptr) return;
    // The framework's locks and queues exist only from its Init to DeInit.
    if (!KytComponents_Enter(k)) return;
    KytCtxt_bImg* b = k->pBImgCtxt;
    {
        MM_ScopedLock state(b->mStateLock);
        if (b->sLogging.sLoggingEnabled) {
            // Its own event: the framework thread fills sCurrentTouchEvent
            // without the state lock.
            kytEvent ev;
            memset(&ev, 0, sizeof ev);
            bool written = false;
            {
                MM_ScopedLock buf(b->sLogging.mLogBufferLock);
                uint8_t* dsp = nullptr;
                uint64_t vapps = 0;
                uint32_t room = 0;
                const uint32_t need = packetBytes(pTrj);
                uint16_t len = 0;
                if (!KytLog_NextBuffer(k, &dsp, &vapps, &room)) {
                    TLOG(TOUCH_LOG_ERR,
                         "No free log buffers(%d) to log data! Skipping aue logging!!", 0);
                } else if (need == 0 || need > room) {
                    // Never past the buffer: the next one may be the host's.
                    TLOG(TOUCH_LOG_ERR, "%s: packet of %u bytes does not fit %u, skipped", fn,
                         static_cast<unsigned>(need), static_cast<unsigned>(room));
                } else if (aue_writeLogPkt(reinterpret_cast<int8_t*>(dsp), aueHdl, &len, pTrj,
                                           nSymId, nTtwMode) == 0) {
                    ev.sLogInfoPresent = 1;
                    ev.sLogEventInfo.pBufMem = vapps;
                    ev.sLogEventInfo.pBufMemLen = len;
                    written = true;
                }
            }
            if (written) {
                if (PQ_Push(b->mTouchEventQ, &ev) != 1) {
                    TLOG(TOUCH_LOG_MED, "%s: aue touchevent push failed", fn);
                } else {
                    // Moves the ring on and counts the buffer as the host's.
                    KytLog_EventQueued(k, &ev);
                    TLOG(TOUCH_LOG_MED, "%s: aue log packet sent", fn);
                    MM_SignalQ_Set(b->mTouchEventSignalQ, TOUCH_EVENT_SIGNAL);
                }
            }
        }
    }
    KytComponents_Leave(k);
}
