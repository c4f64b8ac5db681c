// Configuration dispatch: lists the blob's sub-packets, hands each to its
// owner, reports failures to the host and publishes the sensor geometry.
#include <stddef.h>
#include <string.h>

#include "fwk/kyt_afe.h"
#include "fwk/kyt_algo.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_config.h"
#include "fwk/kyt_internal.h"

#define TOUCH_LOG_TAG "[FWK] : "

namespace {

// Every row takes one 4-byte scalar: entry size 12, no array.
constexpr uint32_t kScalarEntrySize = TOOL_ENTRY_HEADER_SIZE + 4;

constexpr toolCfgEntryDefine_type row(uint32_t id, toolCfgType_type type, toolCfgEntryType_type et,
                                      size_t offset, int32_t minV, int32_t maxV) {
    return ToolCfgScalarRow(id, type, et, kScalarEntrySize, kScalarEntrySize, offset, 4, minV,
                            maxV);
}

constexpr toolCfgType_type VER = TOOL_CFG_TYPE_VERSION;
constexpr toolCfgType_type FWK = TOOL_CFG_TYPE_FRAMEWORK;
constexpr toolCfgEntryType_type U32 = TOOL_CFG_ENTRY_TYPE_UINT32;
constexpr toolCfgEntryType_type I32 = TOOL_CFG_ENTRY_TYPE_INT32;
#define OFF(f) offsetof(kytConfigParams, f)
// Upper bounds above INT32_MAX do not occur in this table.

}  // namespace

extern "C" const toolCfgEntryDefine_type sKytConfigEntryTable[KYT_CONFIG_TABLE_ROWS] = {
    row(0x000, VER, U32, OFF(sVersionInfo.majorVersion), 0, 512),
    row(0x001, VER, U32, OFF(sVersionInfo.minorVersion), 0, 512),
    row(0x100, FWK, I32, OFF(sGeneralConfig.nActiveIdleTime), -1, 4000),
    row(0x101, FWK, I32, OFF(sGeneralConfig.nShmHeapId), 0, 1000),
    row(0x102, FWK, U32, OFF(sGeneralConfig.bMultipleFWCapability), 0, 1),
    row(0x200, FWK, U32, OFF(sPowerConfig.nMipsSleepState), 0, 40),
    row(0x201, FWK, U32, OFF(sPowerConfig.nBwSleepState), 0, 2000000),
    row(0x202, FWK, U32, OFF(sPowerConfig.nLatencySleepState), 0, 30000),
    row(0x203, FWK, U32, OFF(sPowerConfig.nMipsActiveState), 0, 40),
    row(0x204, FWK, U32, OFF(sPowerConfig.nBwActiveState), 0, 4000000),
    row(0x205, FWK, U32, OFF(sPowerConfig.nLatencyActiveState), 0, 5000),
    row(0x206, FWK, U32, OFF(sPowerConfig.nMipsIdleState), 0, 40),
    row(0x207, FWK, U32, OFF(sPowerConfig.nBwIdleState), 0, 2000000),
    row(0x208, FWK, U32, OFF(sPowerConfig.nLatencyIdleState), 0, 30000),
    row(0x209, FWK, U32, OFF(sPowerConfig.nMipsTtwState), 0, 40),
    row(0x20A, FWK, U32, OFF(sPowerConfig.nBwTtwState), 0, 2000000),
    row(0x20B, FWK, U32, OFF(sPowerConfig.nLatencyTtwState), 0, 30000),
    row(0x210, FWK, U32, OFF(sPowerConfig.bEnableuImageActive), 0, 1),
    row(0x211, FWK, U32, OFF(sPowerConfig.bEnableuImageIdle), 0, 1),
    row(0x212, FWK, U32, OFF(sPowerConfig.bEnableuImageSuspend), 0, 1),
    row(0x213, FWK, U32, OFF(sPowerConfig.bEnableuImageTTW), 0, 1),
    row(0x400, FWK, U32, OFF(sSensorConfig.bSensorAndRoiEnable), 0, 1),
    row(0x401, FWK, U32, OFF(sSensorConfig.nSampFreq), 0, 1000000),
    row(0x402, FWK, U32, OFF(sSensorConfig.nReportFreq), 0, 1000000),
    row(0x403, FWK, U32, OFF(sSensorConfig.nSamplesPerReport), 0, 1000000),
    row(0x404, FWK, U32, OFF(sSensorConfig.nAccelBufferSize), 0, 1000000),
};

extern "C" kytStatus Kyt_SetConfig(void* pConfig, size_t size, kytConfigParams* pFwkConfig) {
    if (pConfig == nullptr || size == 0 || pFwkConfig == nullptr) {
        return KYT_S_EFAIL;
    }
    // Walk into a copy, so a refused sub-packet leaves the live record as
    // it was; the copy starts from the live record, version included,
    // because a sub-packet overwrites only the fields it carries.
    kytConfigParams staged = *pFwkConfig;
    if (ParserGetConfigEntries(&staged, sizeof(staged), pConfig, size, sKytConfigEntryTable,
                               KYT_CONFIG_TABLE_ROWS) != PARSER_STATUS_SUCCESS) {
        return KYT_S_EFAIL;
    }
    if (staged.sVersionInfo.majorVersion != KYT_CONFIG_MAJOR_VERSION ||
        staged.sVersionInfo.minorVersion != KYT_CONFIG_MINOR_VERSION) {
        TLOG(TOUCH_LOG_ERR, "Config version mismatch! Expected %d.%d, got %d.%d",
             static_cast<int>(KYT_CONFIG_MAJOR_VERSION), static_cast<int>(KYT_CONFIG_MINOR_VERSION),
             static_cast<int>(staged.sVersionInfo.majorVersion),
             static_cast<int>(staged.sVersionInfo.minorVersion));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    *pFwkConfig = staged;
    return KYT_S_SUCCESS;
}

extern "C" kytStatus kyt_set_shared_config(kytHandle handle) {
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "kyt_set_shared_config: Error kyt handle is null");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EBADPARAM;
    }
    const vrex_config_lcd_type& l = b->mConfigParams.lcd;
    kyt_shared_config& s = b->mSharedConfig;
    s.numTxLine = l.numTxLine;
    s.numRxLine = l.numRxLine;
    s.numTxLineNoiseSensing = l.numTxLineNoiseSensing;
    s.numRxLineNoiseSensing = l.numRxLineNoiseSensing;
    s.numBackgroundScanLine = l.numBackgroundScanLine;
    s.numTxPixel = l.numTxPixel;
    s.numRxPixel = l.numRxPixel;
    s.pixelPitchTxUm = l.pixelPitchTxUm;
    s.pixelPitchRxUm = l.pixelPitchRxUm;
    s.sensorPitchTxUm = l.sensorPitchTxUm;
    s.sensorPitchRxUm = l.sensorPitchRxUm;
    s.sensorToPixelSpaceOffsetTxUm = l.sensorToPixelSpaceOffsetTxUm;
    s.sensorToPixelSpaceOffsetRxUm = l.sensorToPixelSpaceOffsetRxUm;
    s.sensorFlipX = l.sensorFlipX ? 1 : 0;
    s.sensorFlipY = l.sensorFlipY ? 1 : 0;
    s.coordSwapXY = l.coordSwapXY ? 1 : 0;
    b->bSharedConfigPublished = true;
    return KYT_S_SUCCESS;
}

extern "C" kytStatus kyt_get_shared_config(void* handle, kyt_shared_config** ppConfig) {
    kytHandle h = static_cast<kytHandle>(handle);
    KytHandleRef ref(h);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr || ppConfig == nullptr) {
        TLOG(TOUCH_LOG_ERR, "kyt_get_shared_config: Error kyt handle is null!");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EBADPARAM;
    }
    *ppConfig = &b->mSharedConfig;
    return KYT_S_SUCCESS;
}

namespace {

// One sub-packet to its owner. Returns its mask bit, with *failed set when
// the handler refused it; 0 for ids that count for nothing.
uint32_t dispatch(kyt* p, const parserConfigSubPktTableType& r, bool* failed) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    *failed = false;
    switch (r.id) {
        case KYT_SUBPKT_ID_META:
        case KYT_SUBPKT_ID_AUE:
            return 0;
        case KYT_SUBPKT_ID_ALGO:
            *failed = KytAlgo_SetConfig(p, r.config, r.size) != KYT_S_SUCCESS;
            return KYT_SUBPKT_BIT_ALGO;
        case KYT_SUBPKT_ID_PLATFORM:
            *failed = KytAfe_SetConfig(r.id, r.config, r.size) != KYT_S_SUCCESS;
            return KYT_SUBPKT_BIT_PLATFORM;
        case KYT_SUBPKT_ID_FRAMEWORK:
            *failed = Kyt_SetConfig(r.config, r.size, &b->sFwkConfig) != KYT_S_SUCCESS;
            return KYT_SUBPKT_BIT_FRAMEWORK;
        case KYT_SUBPKT_ID_PRECLASSIFIER:
            *failed = KytAfe_SetConfig(r.id, r.config, r.size) != KYT_S_SUCCESS;
            return KYT_SUBPKT_BIT_PRECLASSIFIER;
        case KYT_SUBPKT_ID_SENSOR:
            *failed = KytAfe_SetConfig(r.id, r.config, r.size) != KYT_S_SUCCESS;
            return KYT_SUBPKT_BIT_SENSOR;
        case KYT_SUBPKT_ID_TSC:
            *failed = KytAfe_SetConfig(r.id, r.config, r.size) != KYT_S_SUCCESS;
            return KYT_SUBPKT_BIT_TSC;
        case KYT_SUBPKT_ID_SRE:
            TLOG(TOUCH_LOG_ERR, "deprecated configuration data!");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            return 0;
        default:
            TLOG(TOUCH_LOG_ERR, "Unrecognized configuration data!");
            KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
            return 0;
    }
}

}  // namespace

namespace {

// The parser instance of one call, destroyed on every way out.
class ParserInstance {
  public:
    ParserInstance() = default;
    ParserInstance(const ParserInstance&) = delete;
    ParserInstance& operator=(const ParserInstance&) = delete;
    ~ParserInstance() {
        if (h_ != nullptr) ParserDestroyInstance(h_);
    }
    void** handle() { return &h_; }
    void* get() const { return h_; }

  private:
    void* h_ = nullptr;
};

// Kyt_SetParams under mStateLock: KYT_S_SUCCESS with the failure mask, or
// the call's error.
kytStatus set_params_locked(kyt* p, KytCtxt_bImg* b, const kytSetParams* pParams,
                            uint32_t* failMask) {
    if (b->mState == STATE_NONE) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetParams() : KYT in %d state", static_cast<int>(b->mState));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EINVALSTATE;
    }
    if (pParams == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetParams() : KYT Set Params is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "Kyt_SetParams() : received %u bytes configuration packet",
         static_cast<unsigned>(pParams->nConfigPktSize));
    // A blob is parsed only with a known, positive length.
    ParserInstance parser;
    if (pParams->pConfigPkt == nullptr || pParams->nConfigPktSize <= 0 ||
        ParserCreateInstance(parser.handle(), pParams->pConfigPkt,
                             static_cast<size_t>(pParams->nConfigPktSize)) !=
            PARSER_STATUS_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetParams() : cannot create parser instance!\n");
        return KYT_S_EFAIL;
    }
    parserConfigSubPktTableType* table = nullptr;
    size_t rows = 0;
    const parserStatusType ps = ParserGetSubPktTable(parser.get(), &table, &rows);
    if (ps != PARSER_STATUS_SUCCESS && ps != PARSER_STATUS_BUFFULL) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetParams() : cannot get sub-packet table!\n");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    if (table == nullptr || rows == 0) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetParams() : invalid sub-packet table!\n");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }

    uint32_t present = 0;
    for (size_t i = 0; i < rows; ++i) {
        if (table[i].id == KYT_SUBPKT_ID_META) {
            if (Meta_SetConfig(table[i].config, table[i].size, &b->sMetaConfig) != 0) {
                *failMask |= KYT_SUBPKT_BIT_META;
            } else {
                present = KYT_SUBPKT_BIT_META;
            }
            break;
        }
    }
    for (size_t i = 0; i < rows && *failMask == 0; ++i) {
        bool failed = false;
        const uint32_t bit = dispatch(p, table[i], &failed);
        if (failed) {
            *failMask |= bit;
        } else {
            present |= bit;
        }
    }
    if (*failMask != 0) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetParams() : loading configuration failed! Failure bitmap 0x%x",
             static_cast<unsigned>(*failMask));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_SUCCESS;
    }
    if ((present & KYT_SUBPKT_REQUIRED) != KYT_SUBPKT_REQUIRED) {
        TLOG(TOUCH_LOG_ERR,
             "Kyt_SetParams() : Not all required sub-packets present. Expect mask 0x%x, got 0x%x!",
             static_cast<unsigned>(KYT_SUBPKT_REQUIRED), static_cast<unsigned>(present));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        // The host sees which required sub-packets were missing.
        *failMask = KYT_SUBPKT_REQUIRED & ~present;
        return KYT_S_SUCCESS;
    }
    if (kyt_set_shared_config(p) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetParams(): failed to set shared config params");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    if ((b->mState == STATE_INIT || b->mState == STATE_STOPPED) &&
        KytAlgo_SetParams(p) != KYT_S_SUCCESS) {
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "Kyt_SetParams() : X");
    return KYT_S_SUCCESS;
}

}  // namespace

extern "C" kytStatus Kyt_SetParams(kytHandle handle, kytSetParams* pParams,
                                   uint32_t* pSubPktErrorBitmap) {
    if (pSubPktErrorBitmap != nullptr) {
        *pSubPktErrorBitmap = 0;
    }
    TLOG(TOUCH_LOG_MED, "Kyt_SetParams() : E");
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetParams() : KYT Handle is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    uint32_t failMask = 0;
    kytStatus st;
    {
        // A lifecycle call. The framework thread handles each frame under
        // mFrameLock and reads the framework and algorithm records there, so
        // the staged records are swapped in under it (taken before
        // mStateLock, in the order the framework thread takes them). Init
        // and DeInit, which make and release mFrameLock, are held off by the
        // lifecycle lock.
        MM_ScopedLock lifecycle(b->mLifecycleLock);
        MM_ScopedLock frame(b->mFrameLock);
        MM_ScopedLock lock(b->mStateLock);
        st = set_params_locked(handle, b, pParams, &failMask);
    }
    if (st == KYT_S_SUCCESS && pSubPktErrorBitmap != nullptr) {
        *pSubPktErrorBitmap = failMask;
    }
    return st;
}
