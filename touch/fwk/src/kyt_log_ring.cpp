// The host-shared log region: 20 equal buffers in one region mapped for the
// host and the DSP. Sized, mapped and released here.
#include "kyt_log_ring.h"

#include "kyt_algo.h"
#include "kyt_internal.h"
#include "zipcall.h"

namespace {

#define API_TRACE(code) KytDebugTrace(KYT_AREA_FWK, KYT_FILE_API, (code))

uint32_t r4(uint32_t v) { return (v + 3u) & ~3u; }

unsigned hi(uint64_t v) { return (unsigned)(v >> 32); }
unsigned lo(uint64_t v) { return (unsigned)(v & 0xFFFFFFFFu); }

}  // namespace

extern "C" kytStatus kyt_getLogPktSize(const kytLogConfigParams* pLogParams, uint16_t* pLogPktSize) {
    if (pLogParams == nullptr || pLogPktSize == nullptr) {
        return KYT_S_EBADPARAM;
    }
    const uint32_t T = pLogParams->numTxLine, R = pLogParams->numRxLine, N = pLogParams->numNoiseLine;
    const uint32_t ST = pLogParams->numSelfCapTxScan, SR = pLogParams->numSelfCapRxScan;
    const uint32_t B = pLogParams->numButtons, M = pLogParams->numSharedMemSize;
    const uint32_t A = pLogParams->nAlgoLogPktSize;
    const uint32_t S = r4(2 * R * (T + N) + 28) + r4(2 * R * SR + 8) + r4(2 * T * ST + 8) + r4(2 * ST) +
                       r4(2 * B * SR + 8) + r4(2 * B * N + 8) + r4(2 * B);
    const uint32_t afe = 2 * S + r4(M + 4) + 2588;
    const uint32_t idle = 2 * S + r4(M + 4) + 156;
    const uint32_t size = (afe > idle ? afe : idle) + A + 1056;
    // A bound that does not fit 16 bits would wrap to a buffer too small
    // for the packets written into it.
    if (size > 0xFFFFu) {
        return KYT_S_EFAIL;
    }
    *pLogPktSize = (uint16_t)size;
    return KYT_S_SUCCESS;
}

extern "C" kytStatus Kyt_GetLogBufSize(kytHandle pKyt_uImg, uint32_t* pBufSizeTotal) {
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_GetLogBufSize() : E");
    KytHandleRef ref(pKyt_uImg);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr || pBufSizeTotal == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_GetLogBufSize() : KYT Handle is NULL");
        API_TRACE(0x120);
        return KYT_S_EFAIL;
    }
    kytLogConfigParams lp{};
    lp.numTxLine = (uint16_t)b->mConfigParams.lcd.numTxLine;
    lp.numRxLine = (uint16_t)b->mConfigParams.lcd.numRxLine;
    lp.numNoiseLine = b->sAfeHalHwCap.num_noise_unit;
    // Without an instance the library reports -1: reserve nothing for it.
    const int algo = KytAlgo_GetVisualizationPktSize(pKyt_uImg);
    lp.nAlgoLogPktSize = (uint16_t)(algo > 0 && algo <= 0xFFFF ? algo : 0);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_GetLogBufSize() : AlgoPktSize : %d", (int)lp.nAlgoLogPktSize);
    lp.numSelfCapTxScan = b->sAfeHalHwCap.selfcap_tx_pulses;
    lp.numSelfCapRxScan = b->sAfeHalHwCap.selfcap_rx_pulses;
    lp.numButtons = b->sAfeHalHwCap.num_buttons;
    lp.numSharedMemSize = b->nSharedMemSize;
    uint16_t bound = 0;
    if (kyt_getLogPktSize(&lp, &bound) != KYT_S_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_GetLogBufSize() : kyt_getLogPktSize failed");
        API_TRACE(0x121);
        return KYT_S_EFAIL;
    }
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_GetLogBufSize() : LogPktSize : %d", (int)bound);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_GetLogBufSize() : X");
    *pBufSizeTotal = bound;
    return KYT_S_SUCCESS;
}

extern "C" void Kyt_AllocateLogBuffers(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    kytLogParams& lp = b->sLogging.sLogParameters;
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_AllocateLogBuffers() : Enter");
    uint32_t bound = 0;
    if (Kyt_GetLogBufSize(pKyt, &bound) != KYT_S_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_FATAL, "[FWK] : Kyt_GetLogBufSize failed!");
        API_TRACE(0x180);
        return;
    }
    lp.bufCnt = KYT_LOG_BUF_COUNT;
    lp.bufSize = (bound + KYT_LOG_BUF_ALIGN - 1u) & ~(KYT_LOG_BUF_ALIGN - 1u);
    lp.totalAllocatedSize = lp.bufCnt * lp.bufSize;
    TOUCH_LOG(TOUCH_LOG_MED,
              "[FWK] : [Kyt_AllocateLogBuffers] actual bufSize : %d, allocated bufSize: %d, buffers allocated:%d ",
              (int)bound, (int)lp.bufSize, (int)lp.bufCnt);
    uint64_t vapps = 0;
    uint64_t vovra = 0;
    if (host_mem_request_map64(b->sFwkConfig.sGeneralConfig.nShmHeapId, 0, 0, (int64_t)lp.totalAllocatedSize,
                               &vapps, &vovra) != 0) {
        TOUCH_LOG(TOUCH_LOG_FATAL,
                  "[FWK] : [Kyt_AllocateLogBuffers]: host_mem_request_map64 failed, size:%d! Aborting!!!",
                  (int)lp.totalAllocatedSize);
        return;
    }
    TOUCH_LOG(TOUCH_LOG_MED,
              "[FWK] : [Kyt_AllocateLogBuffers]: Logging buffer successfully allocated with %d Bytes. Apps virtual address: 0x%x%08x, DSP virtual address: 0x%x%08x",
              (int)lp.totalAllocatedSize, hi(vapps), lo(vapps), hi(vovra), lo(vovra));
    if (ovra_addref_mmap(vovra, (int64_t)lp.totalAllocatedSize) != 0) {
        TOUCH_LOG(TOUCH_LOG_FATAL, "[FWK] : [Kyt_AllocateLogBuffers]: ovra_addref_mmap failed! Vovra:0x%x%08x, size:%d",
                  hi(vovra), lo(vovra), (int)lp.totalAllocatedSize);
        API_TRACE(0x181);
        // Do not leave the mapping behind.
        host_mem_request_unmap64(vovra, (int64_t)lp.totalAllocatedSize);
        return;
    }
    MM_CriticalSection_Enter(b->sLogging.mLogBufferLock);
    lp.Vovra = vovra;
    lp.Vapps = vapps;
    b->sLogging.nFreeBuffers = KYT_LOG_BUF_COUNT;
    b->sLogging.nLogBufIdx = 0;
    b->bLogRegionMapped = true;
    MM_CriticalSection_Leave(b->sLogging.mLogBufferLock);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_AllocateLogBuffers() : Exit");
}

extern "C" void Kyt_FreeLogBuffers(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    kytLogParams& lp = b->sLogging.sLogParameters;
    if (!b->bLogRegionMapped) {
        return;
    }
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_FreeLogBuffers() : Enter");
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
    if (ovra_release_mmap(vovra, (int64_t)lp.totalAllocatedSize) != 0) {
        TOUCH_LOG(TOUCH_LOG_FATAL,
                  "[FWK] : [Kyt_FreeLogBuffers]: ovra_release_mmap failed!pLogProp->Vovra:0x%x%08x, size:%d",
                  hi(vovra), lo(vovra), (int)lp.totalAllocatedSize);
        API_TRACE(0x190);
        return;
    }
    if (host_mem_request_unmap64(vovra, (int64_t)lp.totalAllocatedSize) != 0) {
        TOUCH_LOG(TOUCH_LOG_FATAL,
                  "[FWK] : [Kyt_FreeLogBuffers]: host_mem_request_unmap64 failed! pLogProp->Vovra:0x%x%08x, size: %d",
                  hi(vovra), lo(vovra), (int)lp.totalAllocatedSize);
        API_TRACE(0x191);
    }
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Kyt_FreeLogBuffers() : Exit");
}
