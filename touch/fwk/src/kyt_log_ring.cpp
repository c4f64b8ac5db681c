// The host-shared log region: 20 equal buffers in one region mapped for the
// host and the DSP. Sized, mapped and released here.
#include "fwk/kyt_log_ring.h"

#include <string.h>

#include "fwk/kyt_algo.h"
#include "fwk/kyt_internal.h"
#include "zipcall.h"

#define TOUCH_LOG_TAG "[FWK] : "

namespace {

unsigned hi(uint64_t v) {
    return static_cast<unsigned>(v >> 32);
}
unsigned lo(uint64_t v) {
    return static_cast<unsigned>(v & 0xFFFFFFFFu);
}

// --- Which buffers the host holds. All under mLogBufferLock. ---

bool held(const kytLogging& lg, uint32_t i) {
    return (lg.nHostHeldMask >> i) & 1u;
}

// The free count follows the held set; the index moves to a free buffer
// (from `from` on, wrapping) whenever the one it points at is held.
void settle(kytLogging& lg, uint32_t from) {
    const uint32_t cnt = lg.sLogParameters.bufCnt;
    lg.nFreeBuffers = cnt - static_cast<uint32_t>(__builtin_popcount(lg.nHostHeldMask));
    if (cnt == 0 || lg.nFreeBuffers == 0) {
        return;
    }
    if (lg.nLogBufIdx >= 0 && static_cast<uint32_t>(lg.nLogBufIdx) < cnt &&
        !held(lg, static_cast<uint32_t>(lg.nLogBufIdx))) {
        return;
    }
    for (uint32_t k = 0; k < cnt; ++k) {
        const uint32_t i = (from + k) % cnt;
        if (!held(lg, i)) {
            lg.nLogBufIdx = static_cast<int32_t>(i);
            return;
        }
    }
}

// Buffer index of an event's log reference; -1 when it names no buffer of
// the live region.
int32_t bufferOf(const KytCtxt_bImg* b, const kytEvent* ev) {
    const kytLogParams& lp = b->sLogging.sLogParameters;
    if (ev == nullptr || !ev->sLogInfoPresent || !b->bLogRegionMapped || lp.bufSize == 0) {
        return -1;
    }
    const uint64_t a = ev->sLogEventInfo.pBufMem;
    if (a < lp.Vapps || a - lp.Vapps >= lp.totalAllocatedSize || (a - lp.Vapps) % lp.bufSize != 0) {
        return -1;
    }
    return static_cast<int32_t>((a - lp.Vapps) / lp.bufSize);
}

void releaseBuffer(KytCtxt_bImg* b, int32_t i) {
    kytLogging& lg = b->sLogging;
    if (i < 0 || !held(lg, static_cast<uint32_t>(i))) {
        return;
    }
    lg.nHostHeldMask &= ~(1u << i);
    settle(lg, static_cast<uint32_t>(lg.nLogBufIdx));
}

// The buffer to write now, or -1.
int32_t writableBuffer(const kytLogging& lg, const KytCtxt_bImg* b) {
    if (!b->bLogRegionMapped || lg.nFreeBuffers == 0 || lg.nLogBufIdx < 0 ||
        static_cast<uint32_t>(lg.nLogBufIdx) >= lg.sLogParameters.bufCnt ||
        held(lg, static_cast<uint32_t>(lg.nLogBufIdx))) {
        return -1;
    }
    return lg.nLogBufIdx;
}

uint8_t* dspAddress(const kytLogParams& lp, int32_t i) {
    return reinterpret_cast<uint8_t*>(
        static_cast<uintptr_t>(lp.Vovra + static_cast<uint64_t>(i) * lp.bufSize));
}

uint32_t writeRoom(const kytLogParams& lp) {
    return lp.bufSize < 0xFFFFu ? lp.bufSize : 0xFFFFu;
}

// Write parameters common to every frame packet.
void baseParams(kyt* p, const afe_hal_frame_data* f, kytLogPktWriteParams* w) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    memset(w, 0, sizeof(*w));
    w->numTxLine = static_cast<uint16_t>(b->mConfigParams.lcd.numTxLine);
    w->numRxLine = static_cast<uint16_t>(b->mConfigParams.lcd.numRxLine);
    w->nFrameHeight = b->nFrameHeight;
    w->nFrameWidth = b->nFrameWidth;
    w->nNoiseSenseUnitsFreqShift = b->sAfeHalHwCap.num_noise_unit_freq_shift;
    w->nFrameId = f->frame_id;
    w->nTime = f->time_us;
    w->numSelfRxScan = f->numSelfRxScan;
    w->numSelfTxScan = f->numSelfTxScan;
    w->numIdleSelfRxScan = f->numIdleSelfRxScan;
    w->numIdlePartialScan = f->numIdlePartialScan;
    w->numTTWSelfRxScan = f->numTTWSelfRxScan;
    w->numTTWPartialScan = f->numTTWPartialScan;
    w->numBkgndScan = f->numBkgndScan;
    w->numButton = f->numButton;
    w->numButtonPrimaryScan = f->numButtonPrimaryScan;
    w->numButtonTx = f->numButtonTx;
    w->pAfeRawFrame = f->frame;
    w->bUseOffset = f->bUseOffset;
    w->dataOffsetSize = f->dataOffsetSize;
    w->baselineOffsetSize = f->baselineOffsetSize;
    w->afeFrameType = f->frame_type;
    w->sUXEvent = b->sEvent;
    w->pAlgoOutput = &b->sOutput;
    w->nLogBufSize = writeRoom(b->sLogging.sLogParameters);
    w->nAfeBufSize = b->sAfeHalBufferSize.mmap_size;
}

// The AFE blocks both frame packets carry, held by the caller while the
// packet is written.
struct AfeLogBlocks {
    kytLogAfeParams afe{};
    kytLogMCUParams mcu{};
    kytLogSharedMemoryInfo shm{};
};

// The AFE parameters, the microcontroller state with its memory dump, and
// the baseline; `shmSize` is the dump size the packet reports.
void attachAfeBlocks(KytCtxt_bImg* b, const afe_hal_frame_data* f, uint32_t shmSize,
                     AfeLogBlocks* blk, kytLogPktWriteParams* w) {
    const env_afe_setting_type& s = b->input.currAfeSetting;
    blk->afe.nScanRate = static_cast<uint32_t>(s.reportRate);
    blk->afe.nReportRate = static_cast<uint32_t>(s.reportRate);
    blk->afe.eScanMode = s.scanMode;
    blk->afe.nOpPtIdx = s.opPtIndex;
    blk->afe.ePowerMode = s.powerMode;
    blk->afe.nBurstFreq = f->burst_freq;
    w->pAfeParams = &blk->afe;
    if (f->bMCUMemoryStateLogging) {
        blk->mcu = {f->mcuState.nScanType,  f->mcuState.nFrameRate, f->mcuState.nReserved1,
                    f->mcuState.nReserved2, f->mcuState.nReserved3, f->mcuState.nReserved4};
        blk->shm = {f->sharedMemSaddr, shmSize, f->time_us};
        w->pMCUParams = &blk->mcu;
        w->pMCUSharedMemParams = &blk->shm;
        w->pSharedMemory = f->memdump;
        w->sharedmemorySize = b->nSharedMemSize;
    }
    w->pAfeBaselineFrame = f->bBlUpdate != 0 ? f->baseline : nullptr;
}

void setReference(KytCtxt_bImg* b, int32_t i, uint16_t len) {
    const kytLogParams& lp = b->sLogging.sLogParameters;
    kytEvent& ev = b->sCurrentTouchEvent;
    ev.sLogInfoPresent = 1;
    ev.sLogEventInfo.pBufMem = lp.Vapps + static_cast<uint64_t>(i) * lp.bufSize;
    ev.sLogEventInfo.pBufMemLen = len;
}

void clearReference(KytCtxt_bImg* b) {
    kytEvent& ev = b->sCurrentTouchEvent;
    ev.sLogInfoPresent = 0;
    ev.sLogEventInfo.pBufMem = 0;
    ev.sLogEventInfo.pBufMemLen = 0;
}

// Steps 1 to 3 of both packet-forming functions: the buffer to write, or -1
// with the reference cleared. Called with mLogBufferLock held.
int32_t pickBuffer(KytCtxt_bImg* b) {
    kytLogging& lg = b->sLogging;
    if (!lg.sLoggingEnabled) {
        clearReference(b);
        return -1;
    }
    const int32_t i = writableBuffer(lg, b);
    if (i < 0) {
        clearReference(b);
        TLOG(TOUCH_LOG_ERR, "No free log buffers to log data! Skipping logging!!");
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_THREAD, 0x71);
    }
    return i;
}

// Runs `fn` for a host call that reaches into the algorithm instance, which
// the framework thread uses inside each frame: while the components exist,
// between frames (mFrameLock); without them there is no framework thread.
// `fn` is told which of the two it runs under.
template <typename Fn>
kytStatus betweenFrames(kyt* k, KytCtxt_bImg* b, Fn fn) {
    return KytComponents_Run(k, [&] {
        // Null without the components: the lock is then not taken.
        MM_ScopedLock frame(b->mFrameLock);
        return fn(frame.held());
    });
}

// Kyt_GetLogBufSize past its handle check; the caller keeps the framework
// thread out of the instance.
kytStatus logBufSize(kyt* pKyt_uImg, KytCtxt_bImg* b, uint32_t* pBufSizeTotal) {
    // The records read here are replaced by Kyt_SetParams and Kyt_Init /
    // Kyt_DeInit under mStateLock.
    MM_ScopedLock lock(b->mStateLock);
    kytLogConfigParams lp{};
    lp.numTxLine = static_cast<uint16_t>(b->mConfigParams.lcd.numTxLine);
    lp.numRxLine = static_cast<uint16_t>(b->mConfigParams.lcd.numRxLine);
    lp.numNoiseLine = b->sAfeHalHwCap.num_noise_unit;
    // Without an instance the library reports -1: reserve nothing for it.
    const int algo = KytAlgo_GetVisualizationPktSize(pKyt_uImg);
    lp.nAlgoLogPktSize = static_cast<uint16_t>(algo > 0 && algo <= 0xFFFF ? algo : 0);
    TLOG(TOUCH_LOG_MED, "Kyt_GetLogBufSize() : AlgoPktSize : %d",
         static_cast<int>(lp.nAlgoLogPktSize));
    lp.numSelfCapTxScan = b->sAfeHalHwCap.selfcap_tx_pulses;
    lp.numSelfCapRxScan = b->sAfeHalHwCap.selfcap_rx_pulses;
    lp.numButtons = b->sAfeHalHwCap.num_buttons;
    lp.numSharedMemSize = b->nSharedMemSize;
    uint16_t bound = 0;
    if (kyt_getLogPktSize(&lp, &bound) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_GetLogBufSize() : kyt_getLogPktSize failed");
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x121);
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "Kyt_GetLogBufSize() : LogPktSize : %d", static_cast<int>(bound));
    TLOG(TOUCH_LOG_MED, "Kyt_GetLogBufSize() : X");
    *pBufSizeTotal = bound;
    return KYT_S_SUCCESS;
}

}  // namespace

extern "C" kytStatus Kyt_GetLogBufSize(kytHandle pKyt_uImg, uint32_t* pBufSizeTotal) {
    TLOG(TOUCH_LOG_MED, "Kyt_GetLogBufSize() : E");
    KytHandleRef ref(pKyt_uImg);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr || pBufSizeTotal == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_GetLogBufSize() : KYT Handle is NULL");
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x120);
        return KYT_S_EFAIL;
    }
    // The library's size query stores the size in the instance, which the
    // framework thread reads while it writes a frame's packet.
    return betweenFrames(pKyt_uImg, b,
                         [&](bool) { return logBufSize(pKyt_uImg, b, pBufSizeTotal); });
}

extern "C" void Kyt_AllocateLogBuffers(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    kytLogParams& lp = b->sLogging.sLogParameters;
    TLOG(TOUCH_LOG_MED, "Kyt_AllocateLogBuffers() : Enter");
    uint32_t bound = 0;
    // Kyt_Init holds mStateLock here and no frame has been handed over yet;
    // mFrameLock after mStateLock would invert the framework thread's order.
    TLOG(TOUCH_LOG_MED, "Kyt_GetLogBufSize() : E");
    if (logBufSize(pKyt, b, &bound) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_FATAL, "Kyt_GetLogBufSize failed!");
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x180);
        return;
    }
    lp.bufCnt = KYT_LOG_BUF_COUNT;
    lp.bufSize = (bound + KYT_LOG_BUF_ALIGN - 1u) & ~(KYT_LOG_BUF_ALIGN - 1u);
    lp.totalAllocatedSize = lp.bufCnt * lp.bufSize;
    TLOG(TOUCH_LOG_MED,
         "[Kyt_AllocateLogBuffers] actual bufSize : %d, allocated bufSize: %d, "
         "buffers allocated:%d ",
         static_cast<int>(bound), static_cast<int>(lp.bufSize), static_cast<int>(lp.bufCnt));
    uint64_t vapps = 0;
    uint64_t vovra = 0;
    if (host_mem_request_map64(b->sFwkConfig.sGeneralConfig.nShmHeapId, 0, 0,
                               static_cast<int64_t>(lp.totalAllocatedSize), &vapps, &vovra) != 0) {
        TLOG(TOUCH_LOG_FATAL,
             "[Kyt_AllocateLogBuffers]: host_mem_request_map64 failed, size:%d! Aborting!!!",
             static_cast<int>(lp.totalAllocatedSize));
        return;
    }
    TLOG(TOUCH_LOG_MED,
         "[Kyt_AllocateLogBuffers]: Logging buffer successfully allocated with %d "
         "Bytes. Apps virtual address: 0x%x%08x, DSP virtual address: 0x%x%08x",
         static_cast<int>(lp.totalAllocatedSize), hi(vapps), lo(vapps), hi(vovra), lo(vovra));
    if (ovra_addref_mmap(vovra, static_cast<int64_t>(lp.totalAllocatedSize)) != 0) {
        TLOG(TOUCH_LOG_FATAL,
             "[Kyt_AllocateLogBuffers]: ovra_addref_mmap failed! Vovra:0x%x%08x, size:%d",
             hi(vovra), lo(vovra), static_cast<int>(lp.totalAllocatedSize));
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x181);
        // Do not leave the mapping behind.
        host_mem_request_unmap64(vovra, static_cast<int64_t>(lp.totalAllocatedSize));
        return;
    }
    {
        MM_ScopedLock lock(b->sLogging.mLogBufferLock);
        lp.Vovra = vovra;
        lp.Vapps = vapps;
        b->sLogging.nFreeBuffers = KYT_LOG_BUF_COUNT;
        b->sLogging.nLogBufIdx = 0;
        b->sLogging.nHostHeldMask = 0;
        b->sLogging.bLogBufSentToClient = false;
        b->sLogging.nLogBufSentIdx = -1;
        b->bLogRegionMapped = true;
    }
    TLOG(TOUCH_LOG_MED, "Kyt_AllocateLogBuffers() : Exit");
}

extern "C" void Kyt_FreeLogBuffers(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    kytLogParams& lp = b->sLogging.sLogParameters;
    if (!b->bLogRegionMapped) {
        return;
    }
    TLOG(TOUCH_LOG_MED, "Kyt_FreeLogBuffers() : Enter");
    const uint64_t vovra = lp.Vovra;
    // Nothing may write into the region or report it to the host from here on.
    b->bLogRegionMapped = false;
    lp.Vovra = 0;
    lp.Vapps = 0;
    b->sLogging.sLoggingEnabled = false;
    pKyt->sLoggingEnabled_uImg = false;
    b->sLogging.nFreeBuffers = 0;
    b->sLogging.nLogBufIdx = 0;
    b->sLogging.bLogBufSentToClient = false;
    b->sLogging.nHostHeldMask = 0;
    b->sLogging.nLogBufSentIdx = -1;
    if (ovra_release_mmap(vovra, static_cast<int64_t>(lp.totalAllocatedSize)) != 0) {
        TLOG(TOUCH_LOG_FATAL,
             "[Kyt_FreeLogBuffers]: ovra_release_mmap "
             "failed!pLogProp->Vovra:0x%x%08x, size:%d",
             hi(vovra), lo(vovra), static_cast<int>(lp.totalAllocatedSize));
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x190);
        return;
    }
    if (host_mem_request_unmap64(vovra, static_cast<int64_t>(lp.totalAllocatedSize)) != 0) {
        TLOG(TOUCH_LOG_FATAL,
             "[Kyt_FreeLogBuffers]: host_mem_request_unmap64 failed! "
             "pLogProp->Vovra:0x%x%08x, size: %d",
             hi(vovra), lo(vovra), static_cast<int>(lp.totalAllocatedSize));
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x191);
    }
    TLOG(TOUCH_LOG_MED, "Kyt_FreeLogBuffers() : Exit");
}

// The steps both frame-packet functions share: pick a buffer, fill the
// common and AFE fields, let `write` add its own and write the packet, and
// point the current event at it. The log-buffer lock is held throughout.
namespace {
template <typename Write>
void formFramePacket(kytHandle k, afe_hal_frame_data* f, uint32_t shmSize, Write write) {
    KytCtxt_bImg* b = k->pBImgCtxt;
    kytLogging& lg = b->sLogging;
    MM_ScopedLock lock(lg.mLogBufferLock);
    const int32_t i = pickBuffer(b);
    if (i >= 0) {
        AfeLogBlocks blk;
        kytLogPktWriteParams w;
        baseParams(k, f, &w);
        attachAfeBlocks(b, f, shmSize, &blk, &w);
        uint16_t len = 0;
        write(w, reinterpret_cast<int8_t*>(dspAddress(lg.sLogParameters, i)), &len);
        setReference(b, i, len);
    }
}
}  // namespace

extern "C" int Kyt_CheckAndFormLogPacket(kytHandle pKyt_uImg, afe_hal_frame_data* f) {
    if (pKyt_uImg == nullptr || pKyt_uImg->pBImgCtxt == nullptr || f == nullptr) {
        return 0;
    }
    kytLogging& lg = pKyt_uImg->pBImgCtxt->sLogging;
    formFramePacket(
        pKyt_uImg, f, f->shared_mem_size, [&](kytLogPktWriteParams& w, int8_t* dst, uint16_t* len) {
            w.pAfeBscanTag = &f->bscan_tag;
            if (lg.nLogMask != 0 && lg.sVisualizationBuffer != nullptr) {
                const int vis = KytAlgo_GetVisualizationPktSize(pKyt_uImg);
                w.nAlgoLogPktSize = static_cast<uint16_t>(vis > 0 && vis <= 0xFFFF ? vis : 0);
            }
            w.pAlgoLogBuffer = lg.sVisualizationBuffer;
            if (kyt_writeLogPkt(dst, &w, len) != KYT_S_SUCCESS) {
                TLOG(TOUCH_LOG_ERR, "KytThread_ExecuteGetFrame() : Unable to write logpacket!");
                KytDebugTrace(KYT_AREA_FWK, KYT_FILE_THREAD, 0x70);
            }
        });
    return 0;
}

extern "C" int Kyt_CheckAndFormAfeIdleTTWLogPacket(kytHandle pKyt_uImg, afe_hal_frame_data* f) {
    if (pKyt_uImg == nullptr || pKyt_uImg->pBImgCtxt == nullptr || f == nullptr) {
        return 0;
    }
    KytCtxt_bImg* b = pKyt_uImg->pBImgCtxt;
    formFramePacket(
        pKyt_uImg, f, b->nSharedMemSize, [&](kytLogPktWriteParams& w, int8_t* dst, uint16_t* len) {
            kytLogStrokePoints point{};
            if (f->bLogGestureperFrame) {
                point = {f->gesture_point.nX, f->gesture_point.nY};
                w.pStrokePoint = &point;
            }
            if (f->bLogTTWGestureInfo) {
                w.pGestureInfo = &f->Gestures;
                w.nFrameId = 0;
            }
            if (kyt_writeLogPkt_IdleTTWLogging(dst, &w, len) != KYT_S_SUCCESS) {
                TLOG(TOUCH_LOG_ERR,
                     "KytThread_ExecuteGetFrame_Idle_TTW() : Unable to write logpacket!");
                KytDebugTrace(KYT_AREA_FWK, KYT_FILE_THREAD, 0x72);
            }
        });
    return 0;
}

extern "C" void KytLog_FormTestFramePacket(kyt* p, const afe_hal_frame_data* f,
                                           const vrex_output_type* out) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    kytLogging& lg = b->sLogging;
    MM_ScopedLock lock(lg.mLogBufferLock);
    if (!lg.sLoggingEnabled) {
        b->sCurrentTouchEvent.sLogInfoPresent = 0;
    } else {
        // Only into a buffer the host does not hold, and without moving the
        // ring: no event takes this packet to the host.
        const int32_t i = writableBuffer(lg, b);
        if (i < 0) {
            clearReference(b);
            TLOG(TOUCH_LOG_ERR, "No free log buffers to log data! Skipping logging!!");
            KytDebugTrace(KYT_AREA_FWK, KYT_FILE_THREAD, 0x73);
        } else {
            kytLogPktWriteParams w;
            baseParams(p, f, &w);
            w.nNoiseSenseUnitsFreqShift = 0;
            w.numIdleSelfRxScan = 0;
            w.numIdlePartialScan = 0;
            w.numTTWSelfRxScan = 0;
            w.numTTWPartialScan = 0;
            w.pAlgoLogBuffer = lg.sVisualizationBuffer;
            w.nAlgoLogPktSize = 0;
            w.pAlgoOutput = out;
            uint16_t len = 0;
            if (kyt_writeLogPkt(reinterpret_cast<int8_t*>(dspAddress(lg.sLogParameters, i)), &w,
                                &len) != KYT_S_SUCCESS) {
                TLOG(TOUCH_LOG_ERR,
                     "KytThread_ExecuteTestDataFrame() : Unable to write logpacket!");
                KytDebugTrace(KYT_AREA_FWK, KYT_FILE_THREAD, 0x74);
            }
            setReference(b, i, len);
        }
    }
}

extern "C" void KytLog_EventQueued(kyt* p, const kytEvent* ev) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    kytLogging& lg = b->sLogging;
    MM_ScopedLock lock(lg.mLogBufferLock);
    // The event goes to the host with its reference whatever the switch
    // says now, so its buffer is the host's until the fetch after it.
    const int32_t i = bufferOf(b, ev);
    if (i >= 0 && !held(lg, static_cast<uint32_t>(i))) {
        lg.nHostHeldMask |= 1u << i;
        lg.nLogBufIdx =
            static_cast<int32_t>((static_cast<uint32_t>(i) + 1u) % lg.sLogParameters.bufCnt);
        settle(lg, static_cast<uint32_t>(lg.nLogBufIdx));
    }
}

extern "C" void KytLog_EventDiscarded(kyt* p, const kytEvent* ev) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    MM_ScopedLock lock(b->sLogging.mLogBufferLock);
    releaseBuffer(b, bufferOf(b, ev));
}

extern "C" void KytLog_ReturnSentBuffer(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    kytLogging& lg = b->sLogging;
    MM_ScopedLock lock(lg.mLogBufferLock);
    // Counted once: a call that hands out nothing returns nothing more.
    if (lg.bLogBufSentToClient) {
        releaseBuffer(b, lg.nLogBufSentIdx);
        lg.bLogBufSentToClient = false;
        lg.nLogBufSentIdx = -1;
    }
}

extern "C" void KytLog_EventHandedOut(kyt* p, const kytEvent* ev) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    kytLogging& lg = b->sLogging;
    MM_ScopedLock lock(lg.mLogBufferLock);
    const int32_t i = bufferOf(b, ev);
    if (i >= 0 && held(lg, static_cast<uint32_t>(i))) {
        // A concurrent getter may not have given its buffer back yet.
        if (lg.bLogBufSentToClient) {
            releaseBuffer(b, lg.nLogBufSentIdx);
        }
        lg.bLogBufSentToClient = true;
        lg.nLogBufSentIdx = i;
    }
}

extern "C" bool KytLog_NextBuffer(kyt* p, uint8_t** ppDsp, uint64_t* pVapps, uint32_t* pSize) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    kytLogging& lg = b->sLogging;
    if (!lg.sLoggingEnabled) {
        return false;
    }
    const int32_t i = writableBuffer(lg, b);
    if (i < 0) {
        return false;
    }
    const kytLogParams& lp = lg.sLogParameters;
    if (ppDsp != nullptr) {
        *ppDsp = dspAddress(lp, i);
    }
    if (pVapps != nullptr) {
        *pVapps = lp.Vapps + static_cast<uint64_t>(i) * lp.bufSize;
    }
    if (pSize != nullptr) {
        *pSize = writeRoom(lp);
    }
    return true;
}

extern "C" kytStatus Kyt_ToggleLogging(kytHandle pKyt_uImg, uint8_t nEnableOrDisable) {
    static const char* fn = "Kyt_ToggleLogging";
    TLOG(TOUCH_LOG_MED, "Kyt_ToggleLogging() : E, called with flag:%d",
         static_cast<int>(nEnableOrDisable));
    KytHandleRef ref(pKyt_uImg);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_ToggleLogging() : KYT Handle is NULL");
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x140);
        return KYT_S_EFAIL;
    }
    // The lock and the region exist only from Kyt_Init to Kyt_DeInit.
    if (!KytComponents_Enter(pKyt_uImg)) {
        TLOG(TOUCH_LOG_ERR, "%s:Log buffers not allocated, cannot enable logging!", fn);
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x141);
        return KYT_S_EFAIL;
    }
    kytLogging& lg = b->sLogging;
    kytStatus st = KYT_S_SUCCESS;
    {
        MM_ScopedLock lock(lg.mLogBufferLock);
        const int current = lg.sLoggingEnabled ? 1 : 0;
        if (!b->bLogRegionMapped || lg.sLogParameters.Vovra == 0) {
            TLOG(TOUCH_LOG_ERR, "%s:Log buffers not allocated, cannot enable logging!", fn);
            KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x141);
            st = KYT_S_EFAIL;
        } else if (static_cast<int>(static_cast<int8_t>(nEnableOrDisable)) == current) {
            TLOG(TOUCH_LOG_ERR,
                 "Kyt_ToggleLogging(): Logging already in correct state! Doing nothing! "
                 "Current:%d, Requested:%d",
                 current, static_cast<int>(static_cast<int8_t>(nEnableOrDisable)));
            KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x142);
            st = KYT_S_EFAIL;
        } else {
            lg.sLoggingEnabled = !lg.sLoggingEnabled;
            pKyt_uImg->sLoggingEnabled_uImg = lg.sLoggingEnabled;
            if (!lg.sLoggingEnabled) {
                // The ring starts again at buffer 0, but buffers the host still
                // holds stay counted as held until they come back.
                lg.nLogBufIdx = 0;
                settle(lg, 0);
            }
        }
    }
    KytComponents_Leave(pKyt_uImg);
    if (st == KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_ToggleLogging() : X");
    }
    return st;
}

extern "C" kytStatus Kyt_SetLogMask(kytHandle pKyt_uImg, uint32_t nLogMask) {
    TLOG(TOUCH_LOG_MED, "Kyt_SetLogMask() : Entered with mask 0x%x",
         static_cast<unsigned>(nLogMask));
    KytHandleRef ref(pKyt_uImg);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetLogMask() : KYT Handle is NULL");
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x130);
        return KYT_S_EFAIL;
    }
    // The library is not re-entrant and the frame path reads the mask under
    // mLogBufferLock: change both between frames. Without the components,
    // host callers are kept apart by mStateLock.
    const kytStatus st = betweenFrames(pKyt_uImg, b, [&](bool components) {
        if (!components) {
            return KytAlgo_SetLogMask(pKyt_uImg, nLogMask);
        }
        MM_ScopedLock log(b->sLogging.mLogBufferLock);
        return KytAlgo_SetLogMask(pKyt_uImg, nLogMask);
    });
    TLOG(TOUCH_LOG_MED, "Kyt_SetLogMask() : Returned with %d", static_cast<int>(st));
    return st;
}

extern "C" kytStatus Kyt_GetConfigProperty(kytHandle pKyt_uImg, uint8_t* pBuffer, size_t nBufSize) {
    KytHandleRef ref(pKyt_uImg);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_GetConfigProperty() : KYT Handle is NULL");
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, 0x150);
        return KYT_S_EFAIL;
    }
    uint32_t need = 0;
    kyt_getLogMetaDataPktSize(&need);
    if (need > nBufSize) {
        return KYT_S_ENOSWRES;
    }
    kytLogMetaDataParams mp{b->sAfeHalHwCap.power_mode};
    const uint32_t room = nBufSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(nBufSize);
    return kyt_writeLogMetaDataPkt(pBuffer, &mp, room);
}
