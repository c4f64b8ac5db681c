// The framework's adapter to the algorithm library: configuration, the
// per-frame step and the suspend/resume/reset pass-throughs.
#include "fwk/kyt_algo.h"

#include <string.h>

#include "fwk/kyt_afe.h"
#include "fwk/kyt_internal.h"
#include "osal/mm_memory.h"
#include "common/touch_point_copy.h"

// Runs the vrex library on the frames of the AFE and keeps its handle, configuration and buffers
// in the big-image context. KytAlgo_Init comes first: it completes the configuration from the
// hardware, creates the instance and allocates the buffers that KytAlgo_DeInit frees. For each
// frame, KytAlgo_ProcessFrame copies the regions, lets the library fill sOutput and limits the
// frame count, and KytAlgo_CopyTouchOutput converts such output to the host layout. New settings
// take two steps: KytAlgo_SetConfig parses a packet into mConfigParams, and KytAlgo_SetParams
// passes them to the library. Only the logging flags are read under a lock here; Kyt_Init and
// Kyt_DeInit hold mStateLock around their calls.
#define TOUCH_LOG_TAG "[FWK] : "

namespace {

bool present(const AfeOffsetSizeType& r) {
    return r.offset != AFE_OFFSET_ABSENT;
}

// Goes through uint16_t so that a size above 32767 survives its signed field: 40000 is stored as
// -25536 and reads as 40000 again.
uint32_t sizeOf(const AfeOffsetSizeType& r) {
    return static_cast<uint16_t>(r.size);
}

// Every present region counted by the copy must lie inside the bytes copied.
bool regionInside(const AfeOffsetSizeType& r, uint32_t limit) {
    if (!present(r)) {
        return true;
    }
    const uint32_t off = static_cast<uint16_t>(r.offset);
    // The offset is tested first so that the subtraction cannot wrap. With a limit of 100, offset
    // 80 and size 20 pass, size 21 fails, and offset 120 fails before anything is subtracted.
    return off <= limit && sizeOf(r) <= limit - off;
}

void setAbsent(AfeOffsetSizeType* r) {
    r->offset = AFE_OFFSET_ABSENT;
    r->size = AFE_OFFSET_ABSENT;
}

// The line counts, power-mode classes of the AFE replace what the packet
// said; also re-applied after every new algorithm sub-packet.
void completeFromAfe(KytCtxt_bImg* b) {
    const afe_hal_hw_cap& cap = b->sAfeHalHwCap;
    vrex_config_type& c = b->mConfigParams;
    c.lcd.numTxLine = cap.tx_lines;
    c.lcd.numRxLine = cap.rx_lines;
    c.lcd.numTxLineNoiseSensing = cap.num_noise_unit_freq_shift;
    c.lcd.numRxLineNoiseSensing = cap.rx_lines;
    c.lcd.numBackgroundScanLine = cap.num_noise_unit;
    // The length is that of the destination, so the capability table must be at least as large.
    memcpy(c.envGov.power_mode, cap.power_mode, sizeof(c.envGov.power_mode));
    // The class counts come from noise mode 0 of the active power mode alone.
    const afe_hal_power_mode_capability& active = cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE];
    c.envGov.numAfeOpPtClasses = active.noise_mode[0].num_of_classes;
    c.envGov.numAfeOpPtPerClass = active.noise_mode[0].num_of_op_pts_per_class;
    c.envGov.defaultAfeOpPtClass = active.default_afe_op_pt_class;
}

// Works on a partial set-up and may run twice, as each pointer is tested and then cleared. The
// sample count drops to zero together with the delta buffer it describes.
void freeBuffers(KytCtxt_bImg* b) {
    if (b->input.rawData != nullptr) {
        MM_FREE(b->input.rawData);
        b->input.rawData = nullptr;
    }
    if (b->sLogging.sVisualizationBuffer != nullptr) {
        MM_FREE(b->sLogging.sVisualizationBuffer);
        b->sLogging.sVisualizationBuffer = nullptr;
    }
    if (b->pDeltaFrame != nullptr) {
        MM_FREE(b->pDeltaFrame);
        b->pDeltaFrame = nullptr;
    }
    b->nDeltaFrameSamples = 0;
}

}  // namespace

extern "C" int touch_putchar(int c) {
    (void)c;
    return 0;
}

// Changes the stored configuration only; a running instance takes it over at KytAlgo_SetParams.
// Without an instance the AFE values are not applied here, because KytAlgo_Init applies them
// itself.
extern "C" kytStatus KytAlgo_SetConfig(kyt* pKyt, void* pConfig, size_t size) {
    if (pKyt == nullptr || pKyt->pBImgCtxt == nullptr || pConfig == nullptr || size == 0) {
        return KYT_S_EFAIL;
    }
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    if (vrex_init_config(&b->mConfigParams, pConfig, static_cast<unsigned>(size)) != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: vrex_init_config failed!", "KytAlgo_SetConfig");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    if (b->mAlgoHandle != nullptr) {
        // The instance runs on the AFE's geometry; keep it so.
        completeFromAfe(b);
    }
    return KYT_S_SUCCESS;
}

// A failure leaves in place whatever was already made, so the caller must follow it with
// KytAlgo_DeInit, as Kyt_Init does.
extern "C" kytStatus KytAlgo_Init(kyt* pKyt) {
    static const char* fn = "KytAlgo_Init";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    if (pKyt == nullptr || pKyt->pBImgCtxt == nullptr) {
        return KYT_S_EFAIL;
    }
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    b->input.rawData = static_cast<int16_t*>(MM_MALLOC(KYT_RAW_COPY_SIZE));
    if (b->input.rawData == nullptr) {
        return KYT_S_EFAIL;
    }
    // Must precede vrex_init, which reads this configuration, and the delta frame sizing below,
    // which uses its line counts.
    completeFromAfe(b);

    env_afe_setting_type& cur = b->mConfigParams.envGov.currAfeSetting;
    int v = 0;
    // A scan setting that cannot be read is logged and taken as 0; it does not fail the set-up.
    if (KytAfe_GetParam(pKyt, SCAN_MODE, &v) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s: Get SCAN_MODE failed", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        v = 0;
    }
    cur.scanMode = static_cast<uint16_t>(v);
    v = 0;
    if (KytAfe_GetParam(pKyt, OP_PT_IDX, &v) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s: Get OP_PT_IDX failed", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        v = 0;
    }
    cur.opPtIndex = static_cast<uint16_t>(v);
    // The interval is turned into a rate by integer division: 8333 gives 1000000 / 8333 = 120.
    v = 0;
    if (KytAfe_GetParam(pKyt, REPORT_INTERVAL, &v) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s: Get REPORT_INTERVAL failed", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        v = 0;
    }
    // No report interval means no known rate, not a division by zero.
    cur.reportRate = v > 0 ? 1000000 / v : 0;
    TLOG(TOUCH_LOG_MED, "%s: SCAN_MODE = %d, OP_PT_IDX = %d, reportRate = %d", fn,
         static_cast<int>(cur.scanMode), static_cast<int>(cur.opPtIndex), cur.reportRate);

    // These bits reach the library with every processed frame, through input.event.
    b->sEvent |= EVENT_GRIP_REJECTION_ENABLE | EVENT_GLOVE_SUPPORT_ENABLE;

    kytStatus result = KYT_S_SUCCESS;
    // A failure here does not return at once: the buffers below are still allocated and the error
    // is reported at the end.
    if (vrex_init(&b->mConfigParams, &b->mAlgoHandle) != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: vrex_init failed!", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        b->mAlgoHandle = nullptr;
        result = KYT_S_EFAIL;
    }
    // The size is asked of the instance, so this has to come after vrex_init. Zero or a negative
    // size becomes a one-byte allocation, so the buffer pointer is still set.
    const int vis = KytAlgo_GetVisualizationPktSize(pKyt);
    b->sLogging.sVisualizationBuffer =
        static_cast<uint8_t*>(MM_MALLOC(vis > 0 ? static_cast<size_t>(vis) : 1u));
    if (b->sLogging.sVisualizationBuffer == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Failed to allocate Algo log buffer");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    const int tx = b->mConfigParams.lcd.numTxLine > 0 ? b->mConfigParams.lcd.numTxLine : 0;
    const int rx = b->mConfigParams.lcd.numRxLine > 0 ? b->mConfigParams.lcd.numRxLine : 0;
    // One 16-bit sample per line crossing: 18 by 32 lines give 576 samples and 1152 bytes. Without
    // lines, two bytes are allocated and the count stays 0.
    const uint32_t samples = static_cast<uint32_t>(tx) * static_cast<uint32_t>(rx);
    b->pDeltaFrame = static_cast<int16_t*>(MM_MALLOC(samples > 0 ? samples * 2u : 2u));
    if (b->pDeltaFrame == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Failed to allocate Algo delta frame buffer");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    // Set only once the buffer exists, so the count never describes a missing one.
    b->nDeltaFrameSamples = samples;
    TLOG(TOUCH_LOG_MED, "%s: X", fn);
    return result;
}

// Updates the running instance, or creates one from the stored configuration if there is none. It
// allocates no buffers; those come from KytAlgo_Init.
extern "C" kytStatus KytAlgo_SetParams(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    if (b->mAlgoHandle != nullptr) {
        return vrex_set_config(b->mAlgoHandle, &b->mConfigParams) == 0 ? KYT_S_SUCCESS
                                                                       : KYT_S_EFAIL;
    }
    if (vrex_init(&b->mConfigParams, &b->mAlgoHandle) != 0) {
        b->mAlgoHandle = nullptr;
        TLOG(TOUCH_LOG_ERR, "%s: X - vrex_init() failed", "KytAlgo_SetParams");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    return KYT_S_SUCCESS;
}

// Without an instance this returns KYT_S_EFAIL but still frees the buffers, which is how Kyt_Init
// cleans up after a failed KytAlgo_Init.
extern "C" kytStatus KytAlgo_DeInit(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    kytStatus st = KYT_S_SUCCESS;
    if (b->mAlgoHandle == nullptr) {
        st = KYT_S_EFAIL;
    } else if (vrex_destroy(b->mAlgoHandle) != 0) {
        st = KYT_S_EFAIL;
    }
    // Cleared even when vrex_destroy failed, so the same handle is not destroyed a second time.
    b->mAlgoHandle = nullptr;
    // The buffers go whatever the library said, so a retry cannot leak them.
    freeBuffers(b);
    return st;
}

// Returns 1 only for a frame skipped because its regions do not fit. It returns 0 after
// processing, and also when the frame or raw buffer is missing, in which case sOutput keeps its
// earlier content.
extern "C" int KytAlgo_ProcessFrame(kyt* pKyt) {
    static const char* fn = "KytAlgo_ProcessFrame";
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    const afe_hal_frame_data* f = b->sAfeHalFrameData;
    if (f == nullptr || f->frame == nullptr || b->input.rawData == nullptr) {
        return 0;
    }
    vrex_input_output_data_type io{};
    io.deltaFrame = b->pDeltaFrame;
    {
        // Both logging values are read under one lock, which is released before the library runs.
        // With logging off or an empty mask the packet pointer stays null.
        MM_ScopedLock lock(b->sLogging.mLogBufferLock);
        if (b->sLogging.sLoggingEnabled && b->sLogging.nLogMask != 0) {
            io.visualizationPacket = b->sLogging.sVisualizationBuffer;
        }
    }

    AfeMemoryMappedBufferType& info = b->input.rawDataInfo;
    uint32_t bytes = 0;
    if (f->bUseOffset) {
        info = f->dataOffsetSize;
        const AfeOffsetSizeType* counted[] = {&info.Region2D.PrimaryCapWithBackgroundNoise,
                                              &info.Region2D.ConcurrentSelfCapRx,
                                              &info.Region2D.ConcurrentSelfCapTx,
                                              &info.Buttons.PrimaryCap,
                                              &info.Buttons.BackgroundNoise,
                                              &info.Buttons.ConcurrentSelfCapRx,
                                              &info.Buttons.ConcurrentSelfCapTx};
        // The copy length is the sum of the present regions, which assumes they are packed from
        // the start of the frame. Sizes 1152, 64 and 36 give 1252 bytes; if a gap moves the last
        // region to offset 1220, it ends at 1256 and the frame is refused.
        for (const AfeOffsetSizeType* r : counted) {
            if (present(*r)) {
                bytes += sizeOf(*r);
            }
        }
        bool inside = true;
        for (const AfeOffsetSizeType* r : counted) {
            inside = inside && regionInside(*r, bytes);
        }
        if (!inside) {
            // Forces the size check below to fail, so both kinds of misfit share one error path.
            bytes = UINT32_MAX;
        }
    } else {
        // Without an offset table the frame is a single block of 16-bit samples, described as one
        // region at offset 0.
        bytes = static_cast<uint32_t>(b->nFrameWidth) * b->nFrameHeight * 2u;
        memset(&info, 0, sizeof(info));
        info.Region2D.PrimaryCapWithBackgroundNoise.offset = 0;
        info.Region2D.PrimaryCapWithBackgroundNoise.size = static_cast<int16_t>(bytes);
        // Offset 0 is a valid position, so the zeroed entries would count as present; each needs
        // the absent mark.
        setAbsent(&info.Region2D.ConcurrentSelfCapRx);
        setAbsent(&info.Region2D.ConcurrentSelfCapTx);
        setAbsent(&info.Buttons.PrimaryCap);
        setAbsent(&info.Buttons.BackgroundNoise);
        setAbsent(&info.Buttons.ConcurrentSelfCapRx);
        setAbsent(&info.Buttons.ConcurrentSelfCapTx);
    }
    // The copy must stay inside both the copy buffer and the mapped buffer.
    if (bytes > KYT_RAW_COPY_SIZE || bytes > b->sAfeHalBufferSize.mmap_size) {
        TLOG(TOUCH_LOG_ERR, "%s: frame %u regions do not fit (%u bytes), frame skipped", fn,
             static_cast<unsigned>(f->frame_id), static_cast<unsigned>(bytes));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        // Clears the touches of the previous frame so they are not reported again for the skipped
        // one.
        memset(&b->sOutput, 0, sizeof(b->sOutput));
        return 1;
    }
    memcpy(b->input.rawData, f->frame, bytes);
    b->input.frameType = f->frame_type;
    b->input.frameCount = f->frame_id;
    b->input.timeUs = f->time_us;
    b->input.event = b->sEvent;

    vrex_process_frame(b->mAlgoHandle, &b->input, &b->sOutput, &io);

    int& n = b->sOutput.touchOutput.numFrame;
    // A count above the host's limit is cut to 5 if the library's own limit allows it, and
    // otherwise becomes -1. So 7 turns into 5 or -1 depending on VREX_MAX_OUTPUT_FRAMES; counts up
    // to 5 pass unchanged.
    if (n > KYT_MAX_TOUCH_FRAMES) {
        const int old = n;
        n = n <= VREX_MAX_OUTPUT_FRAMES ? KYT_MAX_TOUCH_FRAMES : -1;
        TLOG(TOUCH_LOG_ERR, "%s: numFrame = %d => %d", fn, old, n);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
    }
    return 0;
}

extern "C" kytStatus KytAlgo_CopyTouchOutput(const vrex_touch_output_type* src,
                                             kytTouchOutput* dst) {
    if (src == nullptr || dst == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: src/dst input parameter is NULL", "KytAlgo_CopyTouchOutput");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EBADPARAM;
    }
    dst->numFrame = src->numFrame;
    // Copies every slot whatever numFrame says, so a count of -1 does no harm here. Slots beyond
    // the counts may hold old data, and readers must go by numFrame and numTouch.
    for (int i = 0; i < KYT_MAX_TOUCH_FRAMES; ++i) {
        const vrex_touch_output_frame_type& s = src->frame[i];
        kytTouchOutputFrame& d = dst->frame[i];
        d.isDropFrame = s.isDropFrame ? 1 : 0;
        d.hasTouch = s.hasTouch ? 1 : 0;
        d.numTouch = s.numTouch;
        d.buttonStatus = s.buttonStatus;
        for (int k = 0; k < KYT_MAX_TOUCHES; ++k) touch_copy_point(s.pt[k], d.pt[k]);
    }
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAlgo_Suspend(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    if (b->mAlgoHandle == nullptr) {
        return KYT_S_EFAIL;
    }
    // The library gets the time of the current frame, or 0 when there is none.
    const uint64_t t = b->sAfeHalFrameData != nullptr ? b->sAfeHalFrameData->time_us : 0;
    return vrex_suspend(b->mAlgoHandle, t) == 0 ? KYT_S_SUCCESS : KYT_S_EFAIL;
}

// Without a frame, the baseline request is dropped and the library resumes with a null baseline
// and time 0.
extern "C" kytStatus KytAlgo_Resume(kyt* pKyt, uint32_t bWithBaseline) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    const afe_hal_frame_data* f = b->sAfeHalFrameData;
    vrex_resume_type r;
    r.baselineData = nullptr;
    // Sets every 16-bit offset and size to -1; entries not filled in below keep that value.
    memset(&r.baselineDataInfo, 0xFF, sizeof(r.baselineDataInfo));
    r.timeUs = f != nullptr ? f->time_us : 0;
    if (bWithBaseline && f != nullptr) {
        r.baselineData = f->baseline;
        if (f->bUseOffset) {
            r.baselineDataInfo = f->baselineOffsetSize;
        } else {
            // Only the primary region is described here, matching the layout that
            // KytAlgo_ProcessFrame uses for frames without offsets.
            r.baselineDataInfo.Region2D.PrimaryCapWithBackgroundNoise.offset = 0;
            r.baselineDataInfo.Region2D.PrimaryCapWithBackgroundNoise.size =
                static_cast<int16_t>(static_cast<uint32_t>(b->nFrameWidth) * b->nFrameHeight * 2u);
        }
    }
    if (b->mAlgoHandle == nullptr) {
        return KYT_S_EFAIL;
    }
    return vrex_resume(b->mAlgoHandle, &r) == 0 ? KYT_S_SUCCESS : KYT_S_EFAIL;
}

extern "C" kytStatus KytAlgo_Reset(kyt* pKyt) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    if (b->mAlgoHandle == nullptr) {
        return KYT_S_EFAIL;
    }
    return vrex_reset(b->mAlgoHandle) == 0 ? KYT_S_SUCCESS : KYT_S_EFAIL;
}

// Replaces the instance with a new one built from the stored configuration and keeps the buffers
// made by KytAlgo_Init. KYT_S_EFAIL does not mean there is no instance: if only vrex_destroy
// failed, the new handle is in place.
extern "C" kytStatus KytAlgo_Restart(kyt* pKyt) {
    if (pKyt == nullptr || pKyt->pBImgCtxt == nullptr || pKyt->pBImgCtxt->mAlgoHandle == nullptr) {
        return KYT_S_EFAIL;
    }
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    const int d = vrex_destroy(b->mAlgoHandle);
    b->mAlgoHandle = nullptr;
    const int i = vrex_init(&b->mConfigParams, &b->mAlgoHandle);
    if (i != 0) {
        b->mAlgoHandle = nullptr;
    }
    return (d == 0 && i == 0) ? KYT_S_SUCCESS : KYT_S_EFAIL;
}

// The stored mask also decides in KytAlgo_ProcessFrame whether a visualization packet is
// requested; 0 turns it off. The library's result is cast to kytStatus rather than mapped to
// KYT_S_EFAIL as in the other calls.
extern "C" kytStatus KytAlgo_SetLogMask(kyt* pKyt, uint32_t mask) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    b->sLogging.nLogMask = mask;
    return static_cast<kytStatus>(vrex_set_visualization_mask(b->mAlgoHandle, mask));
}

// Asks the library on each call; KytAlgo_Init sizes sVisualizationBuffer from the answer.
extern "C" int KytAlgo_GetVisualizationPktSize(kyt* pKyt) {
    return vrex_get_visualization_packet_size(pKyt->pBImgCtxt->mAlgoHandle);
}
