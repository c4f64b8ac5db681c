// The engine's configuration walk: every engine sub-packet of a host packet
// is applied to the one record of the instance through the entry table,
// then the version is checked.
#include "aue/aue_config.h"

#include "common/touch_log.h"

#define TOUCH_LOG_TAG ""

namespace {

using Row = toolCfgEntryDefine_type;

constexpr uint32_t kHdr = TOOL_ENTRY_HEADER_SIZE;
constexpr toolCfgType_type VER = TOOL_CFG_TYPE_VERSION;
constexpr toolCfgType_type AUE = TOOL_CFG_TYPE_AUE;
constexpr toolCfgEntryType_type U32 = TOOL_CFG_ENTRY_TYPE_UINT32;
constexpr toolCfgEntryType_type I32 = TOOL_CFG_ENTRY_TYPE_INT32;
constexpr toolCfgEntryType_type U16 = TOOL_CFG_ENTRY_TYPE_UINT16;
constexpr toolCfgEntryType_type U8 = TOOL_CFG_ENTRY_TYPE_UINT8;
constexpr toolCfgEntryType_type F32 = TOOL_CFG_ENTRY_TYPE_FLOAT;
constexpr toolCfgEntryType_type BOOL = TOOL_CFG_ENTRY_TYPE_BOOL;

constexpr Row scalar(uint32_t id, toolCfgType_type fam, toolCfgEntryType_type et, size_t off,
                     int32_t lo, int32_t hi, float flo, float fhi) {
    return ToolCfgValueRow(id, fam, et, off, lo, hi, flo, fhi);
}

constexpr Row row(uint32_t id, toolCfgEntryType_type et, size_t off, int32_t lo, int32_t hi) {
    return scalar(id, AUE, et, off, lo, hi, 0.0f, 0.0f);
}
constexpr Row real(uint32_t id, size_t off, float lo, float hi) {
    return scalar(id, AUE, F32, off, 0, 0, lo, hi);
}

// An ARRAY of 1 to n scalar elements, each an entry with its own header.
constexpr Row array(uint32_t id, toolCfgEntryType_type et, size_t off, uint32_t n, int32_t lo,
                    int32_t hi, float flo, float fhi) {
    const uint32_t e = kHdr + ToolCfgValueWidth(et);
    return Row{.ID = id,
               .type = AUE,
               .entry_type = TOOL_CFG_ENTRY_TYPE_ARRAY,
               .min_size = kHdr + e,
               .max_size = kHdr + n * e,
               .array_type = et,
               .value_offset = static_cast<uint32_t>(off),
               .element_size = ToolCfgValueWidth(et),
               .element_min_size = e,
               .element_max_size = e,
               .min_value = lo,
               .max_value = hi,
               .min_float = flo,
               .max_float = fhi};
}
constexpr Row arri(uint32_t id, size_t off, uint32_t n, int32_t lo, int32_t hi) {
    return array(id, I32, off, n, lo, hi, 0.0f, 0.0f);
}
constexpr Row arrf(uint32_t id, size_t off, uint32_t n, float lo, float hi) {
    return array(id, F32, off, n, 0, 0, lo, hi);
}

constexpr uint32_t kFix = AUE_CFG_FIX_SYMBOLS;
constexpr uint32_t kUser = AUE_CFG_USER_SYMBOLS;

#define OFF(f) offsetof(AueConfigParams, f)
#define PRE(f) OFF(sStrokeParams.sPreProcParams.f)
#define DTAP(f) OFF(sStrokeParams.sDoubleTapParams.f)
#define FIX(f) OFF(sStrokeParams.sClassifierParams.sTestFixParams.f)
#define CG(f) FIX(sCGSettings.f)
#define GD(f) FIX(sGestureParams.f)
#define TPUB(f) OFF(sStrokeParams.sClassifierParams.sTestCustomParams.sCustomSetPublicParams.f)
#define TPRV(f) OFF(sStrokeParams.sClassifierParams.sTestCustomParams.sCustomSetPrivateParams.f)
#define NPUB(f) OFF(sStrokeParams.sClassifierParams.sTrainingCustomParams.sCustomSetPublicParams.f)
#define NPRV(f) OFF(sStrokeParams.sClassifierParams.sTrainingCustomParams.sCustomSetPrivateParams.f)
#define BDET(f) OFF(sBlobParams.detectionParams.f)
#define BMOT(f) OFF(sBlobParams.motionParams.f)
#define BGES(f) OFF(sBlobParams.gestureParams.f)
#define SF(f) OFF(sSensorFusionParams.f)

}  // namespace

extern "C" const toolCfgEntryDefine_type aueCfgEntryTable[AUE_CFG_TABLE_ROWS] = {
    scalar(0x0, VER, U32, OFF(sAueVersion.majorVersion), 0, 512, 0.0f, 0.0f),
    scalar(0x1, VER, U32, OFF(sAueVersion.minorVersion), 0, 512, 0.0f, 0.0f),
    // Stroke pre-processing.
    row(0x100, BOOL, PRE(bInterpolationEnable), 0, 1),
    row(0x101, I32, PRE(nMaxStrokes), 1, 30),
    row(0x102, I32, PRE(nStrokeLenMaxMs), 1000, 5000),
    row(0x103, I32, PRE(nStrokeLenMinMs), 0, 1000),
    row(0x104, I32, PRE(nMaxDeltaBetweenStrokesMs), 100, 500),
    row(0x105, I32, PRE(nReportRate), 30, 30),
    row(0x106, I32, PRE(nPreprocFilterOrder), 1, 10),
    real(0x107, PRE(nPreprocFilterCutoff), 0.0f, 0.3f),
    real(0x108, PRE(nPreprocFreqShiftRatioThreshold), 0.0f, 0.3f),
    real(0x109, PRE(nPreprocMissingTouchRatioThreshold), 0.0f, 0.3f),
    // Double tap and the classifier's gesture count.
    row(0x10A, I32, DTAP(nDoubleTapMaxClusterLenMs), 100, 500),
    real(0x10B, DTAP(nDoubleTapMaxDistanceUm), 1000.0f, 3000.0f),
    real(0x10C, DTAP(nPixelPitchRxUm), 0.0f, 100.0f),
    real(0x10D, DTAP(nPixelPitchTxUm), 0.0f, 100.0f),
    row(0x10E, I32, OFF(sStrokeParams.sClassifierParams.nMaxGestures), 1, 10),
    // Criteria of the built-in symbols.
    arrf(0x10F, FIX(vDistMax), kFix, 0.01f, 0.1f),
    arri(0x110, FIX(vPathThresh), kFix, 1, 12),
    arri(0x111, FIX(vFlexibilityVar), kFix, 0, 4),
    // Detector parameters and the settings of the built-in set.
    row(0x12A, I32, GD(PARAM_NUM_TRAIN_SAMPLES), 1, 5),
    row(0x12B, I32, GD(RNQSETTING_LIKELIHOOD_WINDOW), 0, 700),
    row(0x12C, I32, GD(PARAM_BESTMATCH_WINDOW_SIZE), 1, 5),
    row(0x12D, I32, GD(RNQSETTING_ENGINE_FIXSET_IN), 0, 1),
    row(0x12E, I32, GD(PARAM_TESTSET), 0, 1),
    real(0x12F, CG(RNQSETTING_CUSTOM_SINGLESTROKE_DISTMAX), 0.0f, 0.25f),
    row(0x130, I32, CG(RNQSETTING_CUSTOM_SINGLESTROKE_PATHTHRESH), 0, 10),
    row(0x131, I32, CG(RNQSETTING_CUSTOM_SINGLESTROKE_FLEXIBILITY_VAR), 0, 3),
    real(0x132, CG(RNQSETTING_CUSTOM_MULTISTROKE_DISTMAX), 0.0f, 0.25f),
    row(0x133, I32, CG(RNQSETTING_CUSTOM_MULTISTROKE_PATHETHRESH), 0, 10),
    row(0x134, I32, CG(RNQSETTING_CUSTOM_MULTISTROKE_FLEXIBILITY_VAR), 0, 3),
    row(0x135, I32, CG(RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH), 0, 100),
    row(0x136, I32, CG(RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE), 0, 180),
    row(0x137, I32, CG(RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH), 0, 100),
    row(0x138, I32, CG(RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH), 0, 100),
    row(0x139, I32, CG(RNQSETTING_ARC_MULTISTROKE_PERCENT_ACCEPT_TOTAL_TRAJ_LENGTH), 0, 100),
    row(0x13A, I32, CG(RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION), 0,
        100),
    real(0x13B, CG(RNQSETTING_CUSTOM_SINGLESTROKE_DISTMAX_TRAINING), 0.0f, 0.25f),
    row(0x13C, I32, CG(RNQSETTING_CUSTOM_SINGLESTROKE_PATHTHRESH_TRAINING), 0, 10),
    row(0x13D, I32, CG(RNQSETTING_CUSTOM_SINGLESTROKE_FLEXIBILITY_VAR_TRAINING), 0, 3),
    real(0x13E, CG(RNQSETTING_CUSTOM_MULTISTROKE_DISTMAX_TRAINING), 0.0f, 0.25f),
    row(0x13F, I32, CG(RNQSETTING_CUSTOM_MULTISTROKE_PATHETHRESH_TRAINING), 0, 10),
    row(0x140, I32, CG(RNQSETTING_CUSTOM_MULTISTROKE_FLEXIBILITY_VAR_TRAINING), 0, 3),
    row(0x141, I32, CG(RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH_TRAINING), 0, 100),
    row(0x142, I32, CG(RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH_TRAINING), 0,
        100),
    row(0x143, I32, CG(RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH_TRAINING),
        0, 100),
    row(0x144, I32,
        CG(RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION_TRAINING), 0, 100),
    // Criteria of the user symbols used for detection.
    arrf(0x112, TPUB(vCustomSingle_DistMax), kUser, 0.0f, 1.0f),
    arri(0x113, TPUB(vCustomSingle_PathThresh), kUser, 0, 12),
    arri(0x114, TPUB(vCustomSingle_FlexibilityVar), kUser, 0, 4),
    arrf(0x115, TPUB(vCustomMulti_DistMax), kUser, 0.0f, 1.0f),
    arri(0x116, TPUB(vCustomMulti_PathThresh), kUser, 0, 12),
    arri(0x117, TPUB(vCustomMulti_FlexibilityVar), kUser, 0, 4),
    row(0x118, I32, TPRV(nAcceptAngleRange), 0, 180),
    row(0x119, I32, TPRV(nFixSetPercentAcceptTotalTrajLength), 0, 100),
    row(0x11A, I32, TPRV(nPercentMissStrokesAcceptThreshold), 0, 100),
    row(0x11B, I32, TPRV(nPercentMissingDirectionControlAcceptThreshold), 0, 100),
    row(0x11C, I32, TPRV(nSingleStrokePercentAcceptTotalTrajLength), 0, 100),
    row(0x11D, I32, TPRV(nMultiStrokePercentAcceptTotalTrajLength), 0, 100),
    // Criteria of the user symbols used for training.
    arrf(0x11E, NPUB(vCustomSingle_DistMax), kUser, 0.0f, 1.0f),
    arri(0x11F, NPUB(vCustomSingle_PathThresh), kUser, 0, 12),
    arri(0x120, NPUB(vCustomSingle_FlexibilityVar), kUser, 0, 4),
    arrf(0x121, NPUB(vCustomMulti_DistMax), kUser, 0.0f, 1.0f),
    arri(0x122, NPUB(vCustomMulti_PathThresh), kUser, 0, 12),
    arri(0x123, NPUB(vCustomMulti_FlexibilityVar), kUser, 0, 4),
    row(0x124, I32, NPRV(nAcceptAngleRange), 0, 180),
    row(0x125, I32, NPRV(nFixSetPercentAcceptTotalTrajLength), 0, 100),
    row(0x126, I32, NPRV(nPercentMissStrokesAcceptThreshold), 0, 100),
    row(0x127, I32, NPRV(nPercentMissingDirectionControlAcceptThreshold), 0, 100),
    row(0x128, I32, NPRV(nSingleStrokePercentAcceptTotalTrajLength), 0, 100),
    row(0x129, I32, NPRV(nMultiStrokePercentAcceptTotalTrajLength), 0, 100),
    // Blob.
    row(0x400, U16, BDET(nNoiseLvl), 0, 65535),
    row(0x401, U8, BDET(nMaxFingerNumber), 1, 3),
    row(0x402, U8, BDET(nMinValFactorPercentage), 0, 100),
    row(0x403, U8, BDET(nNumGreyLevelsLog2), 1, 7),
    real(0x404, BDET(nFingerLengthWidthRatio), 1.0f, 10.0f),
    row(0x405, U16, BDET(nFingerAreaMM2), 0, 65535),
    real(0x406, BDET(nMinBlobLengthMM), 0.0f, 1000.0f),
    real(0x407, BDET(nMaxBlobWidthMM), 0.0f, 1000.0f),
    real(0x408, BDET(nProjBlobLength), 0.0f, 1000.0f),
    row(0x409, U16, BMOT(moveThreshold), 0, 65535),
    row(0x40A, U8, BMOT(debounceOnDown), 0, 255),
    row(0x40B, U8, BMOT(debounceOnLift), 0, 255),
    row(0x40C, U8, BMOT(maxSupportedBlobs), 1, 3),
    row(0x40D, U16, BGES(longPressTimeMs), 0, 65535),
    row(0x40E, U16, BGES(shortPressTimeMs), 0, 65535),
    row(0x40F, U16, BGES(minSwipeVelocity), 0, 65535),
    row(0x410, U16, BGES(minSwipeDistanceY), 0, 65535),
    row(0x411, U16, BGES(minSwipeDistanceX), 0, 65535),
    row(0x412, U8, BGES(angleTolerance), 0, 45),
    // Sensor fusion.
    row(0x300, I32, SF(peakTimeTH), 0, 255),
    row(0x301, I32, SF(energyTimeTH), 0, 255),
    row(0x302, I32, SF(peakFreqTH), 0, 255),
    row(0x303, I32, SF(energyFreqTH), 0, 255),
    row(0x304, I32, SF(dwtWindowSize), 0, 255),
};

extern "C" int AueSetConfig(void* config, size_t size, AueConfigParams* pAueCfg) {
    if (ParserGetConfigEntries(pAueCfg, sizeof(*pAueCfg), config, size, aueCfgEntryTable,
                               AUE_CFG_TABLE_ROWS) != PARSER_STATUS_SUCCESS) {
        return 1;
    }
    // Read after the whole sub-packet: a sub-packet without version entries
    // passes only on a version an earlier one set.
    if (pAueCfg->sAueVersion.majorVersion != AUE_CFG_MAJOR_VERSION ||
        pAueCfg->sAueVersion.minorVersion != AUE_CFG_MINOR_VERSION) {
        TLOG(TOUCH_LOG_ERR, "AUE Config version mismatch! Expected %d.%d, got %d.%d",
             static_cast<int>(AUE_CFG_MAJOR_VERSION), static_cast<int>(AUE_CFG_MINOR_VERSION),
             static_cast<int>(pAueCfg->sAueVersion.majorVersion),
             static_cast<int>(pAueCfg->sAueVersion.minorVersion));
        return 1;
    }
    return 0;
}

extern "C" AueRet AueParseConfigParams(const AueCfgParamPkt* pParamsIn, AueConfigParams* pParams) {
    static const char* const fn = "AueParseConfigParams";
    TLOG(TOUCH_LOG_MED, "%s() : E", fn);
    if (pParamsIn == nullptr || pParamsIn->pConfigPkt == nullptr || pParams == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s() : AUE Params pkt is NULL", fn);
        return AUE_EFAIL;
    }
    if (pParamsIn->nConfigPktSize <= 0) {
        TLOG(TOUCH_LOG_ERR, "%s() : cannot create parser instance!\n", fn);
        return AUE_EFAIL;
    }
    void* parser = nullptr;
    if (ParserCreateInstance(&parser, pParamsIn->pConfigPkt,
                             static_cast<size_t>(pParamsIn->nConfigPktSize)) !=
            PARSER_STATUS_SUCCESS ||
        parser == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s() : cannot create parser instance!\n", fn);
        return AUE_EFAIL;
    }
    parserConfigSubPktTableType* table = nullptr;
    size_t rows = 0;
    // The instance is released on every path out, the early ones too.
    if (ParserGetSubPktTable(parser, &table, &rows) != PARSER_STATUS_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s() : cannot get sub-packet table!\n", fn);
        ParserDestroyInstance(parser);
        return AUE_EFAIL;
    }
    if (table == nullptr || rows == 0) {
        TLOG(TOUCH_LOG_ERR, "%s() : invalid sub-packet table!\n", fn);
        ParserDestroyInstance(parser);
        return AUE_EFAIL;
    }
    for (size_t i = 0; i < rows; ++i) {
        if (table[i].id != AUE_CFG_SUBPKT_ID) continue;
        if (AueSetConfig(table[i].config, table[i].size, pParams) != 0) {
            ParserDestroyInstance(parser);
            TLOG(TOUCH_LOG_ERR, "%s() : loading configuration failed!", fn);
            return AUE_EFAIL;
        }
    }
    ParserDestroyInstance(parser);
    TLOG(TOUCH_LOG_MED, "%s(): configuration loaded succesfully.", fn);
    TLOG(TOUCH_LOG_MED, "%s() : X", fn);
    return AUE_SUCCESS;
}
