// The algorithm configuration: its entry table, the walk of an algorithm
// sub-packet into a record, the all-or-nothing loader, and the structural
// limits the algorithms' buffers are sized for.
//
// Rows inside the elements of an array of maps carry offsets relative to the
// element and are looked up only inside those elements: anywhere else they
// would land at an element offset within the whole record.
#include <float.h>
#include <stddef.h>
#include <string.h>

#include "algo/vrex_config.h"
#include "algo/vrex_config_table.h"
#include "common/touch_log.h"
#include "osal/mm_memory.h"
#include "parser/config_parser.h"

// Loads a tagged stream of entries into a configuration record by looking up each entry's ID in
// one constant table. vrex_init_config wraps the caller's bytes in a stream and hands a zeroed
// scratch record to ToolProcessCfgAlgoSubpkt, which starts walkEntries. That walk checks each
// header against the table row and passes matching entries to applyEntry, which finds the target
// field and either lets the parser helpers store the value or walks into a nested map. Unknown or
// ill-sized entries are skipped, while broken framing fails the load. The table's shape is checked
// at compile time.
#define TOUCH_LOG_TAG "parser: "

namespace {

using Row = toolCfgEntryDefine_type;

// Bytes of the header in front of each entry. The size an entry declares includes this header,
// which is why the row limits below are built from it and walkEntries subtracts it to get the
// body.
constexpr uint32_t kHdr = TOOL_ENTRY_HEADER_SIZE;
// The family of a row decides which record its offset counts from: VER the status record, CFG the
// whole configuration, ENV the envGov part inside it. applyEntry makes that choice.
constexpr toolCfgType_type VER = TOOL_CFG_TYPE_VERSION;
constexpr toolCfgType_type CFG = TOOL_CFG_TYPE_CFG;
constexpr toolCfgType_type ENV = TOOL_CFG_TYPE_ENV_CFG;
// Short names for the value types, used in the table rows and in the size constants. The type has
// to agree with the field it fills, since it fixes how many bytes an entry carries.
constexpr toolCfgEntryType_type U32 = TOOL_CFG_ENTRY_TYPE_UINT32;
constexpr toolCfgEntryType_type I32 = TOOL_CFG_ENTRY_TYPE_INT32;
constexpr toolCfgEntryType_type U16 = TOOL_CFG_ENTRY_TYPE_UINT16;
constexpr toolCfgEntryType_type I16 = TOOL_CFG_ENTRY_TYPE_INT16;
constexpr toolCfgEntryType_type U8 = TOOL_CFG_ENTRY_TYPE_UINT8;

// A MAP nests the walk; hostile packets must not exhaust the stack. The
// record's own maps go two deep (the container, then array-of-map elements).
constexpr uint32_t kMaxMapDepth = 4;

// Smallest value a type can hold, used for rows that set no limits of their own. The default
// branch serves the unsigned types and BOOL, whose lower end is 0.
constexpr int32_t lowest(toolCfgEntryType_type t) {
    switch (t) {
        case TOOL_CFG_ENTRY_TYPE_INT32:
            return INT32_MIN;
        case TOOL_CFG_ENTRY_TYPE_INT16:
            return INT16_MIN;
        case TOOL_CFG_ENTRY_TYPE_INT8:
            return INT8_MIN;
        default:
            return 0;
    }
}

constexpr int32_t highest(toolCfgEntryType_type t) {
    switch (t) {
        case TOOL_CFG_ENTRY_TYPE_UINT32:
            // The limit field is a signed 32-bit integer, so the largest unsigned value is kept as
            // its bit pattern, which reads as -1. A signed comparison against it would refuse
            // nearly every value.
            return static_cast<int32_t>(0xFFFFFFFFu);  // compared as unsigned
        case TOOL_CFG_ENTRY_TYPE_INT32:
            return INT32_MAX;
        case TOOL_CFG_ENTRY_TYPE_UINT16:
            return UINT16_MAX;
        case TOOL_CFG_ENTRY_TYPE_INT16:
            return INT16_MAX;
        case TOOL_CFG_ENTRY_TYPE_UINT8:
            return UINT8_MAX;
        case TOOL_CFG_ENTRY_TYPE_INT8:
            return INT8_MAX;
        default:
            // Reached for the types not listed above. For a BOOL this makes 1 the upper limit, the
            // same as flag() sets.
            return 1;
    }
}

// The common base of the single-value builders below. Each row carries an integer range and a
// float range, and the builders fill the one that does not apply to their type with zeros.
constexpr Row scalar(uint32_t id, toolCfgType_type fam, toolCfgEntryType_type et, size_t off,
                     int32_t lo, int32_t hi, float flo, float fhi) {
    return ToolCfgValueRow(id, fam, et, off, lo, hi, flo, fhi);
}

// An integer row that takes the full range of its type. The load then puts no bound on the value,
// so code that uses such a field for an index or a size has to bound it elsewhere.
constexpr Row row(uint32_t id, toolCfgType_type fam, toolCfgEntryType_type et, size_t off) {
    return scalar(id, fam, et, off, lowest(et), highest(et), 0.0f, 0.0f);
}
// An integer row with its own inclusive limits, for instance 1 to 10 for maxTouch. A field that
// sizes a buffer or a loop belongs here rather than in the unlimited form.
constexpr Row row(uint32_t id, toolCfgType_type fam, toolCfgEntryType_type et, size_t off,
                  int32_t lo, int32_t hi) {
    return scalar(id, fam, et, off, lo, hi, 0.0f, 0.0f);
}
// A BOOL row, limited to 0 and 1. The offset must be that of a bool field, because the row says
// nothing else about the width of its target.
constexpr Row flag(uint32_t id, toolCfgType_type fam, size_t off) {
    return scalar(id, fam, TOOL_CFG_ENTRY_TYPE_BOOL, off, 0, 1, 0.0f, 0.0f);
}
// A float row. The integer limits are zero because the range sits in the float pair; the defaults
// span all finite values, from -FLT_MAX to FLT_MAX.
constexpr Row real(uint32_t id, toolCfgType_type fam, size_t off, float lo = -FLT_MAX,
                   float hi = FLT_MAX) {
    return scalar(id, fam, TOOL_CFG_ENTRY_TYPE_FLOAT, off, 0, 0, lo, hi);
}

// An ARRAY of at most n scalar elements, each an entry with its own header.
constexpr Row array(uint32_t id, toolCfgType_type fam, toolCfgEntryType_type et, size_t off,
                    uint32_t n, int32_t lo, int32_t hi, float flo, float fhi) {
    // Bytes one element takes in the packet: its own header and then the value. An array of 52
    // floats can therefore take up to kHdr + 52 * (kHdr + 4) bytes, far more than the 208 bytes of
    // the field it fills.
    const uint32_t e = kHdr + ToolCfgValueWidth(et);
    // element_size is the width of a value in memory, while the minimum and maximum element sizes
    // are packet sizes with the header. The smallest array holds one element, so an empty one
    // falls below min_size and is skipped by walkEntries. Shorter arrays than n are accepted, and
    // the elements they leave out keep what the record held.
    return Row{.ID = id,
               .type = fam,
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
// Integer tables (classifier, golden) are bounded to the symmetric 16-bit range.
constexpr Row arr(uint32_t id, toolCfgType_type fam, toolCfgEntryType_type et, size_t off,
                  uint32_t n) {
    // Leaves out -32768, the one 16-bit value whose negation does not fit 16 bits. Unsigned tables
    // use the full range of their type.
    return array(id, fam, et, off, n, et == I16 ? -INT16_MAX : lowest(et), highest(et), 0.0f, 0.0f);
}
// The same with explicit limits for each element, such as 0 to 100 for the 52 entries of
// txSelfCapGroupA. The count n must not exceed the length of the array field at that offset.
constexpr Row arr(uint32_t id, toolCfgType_type fam, toolCfgEntryType_type et, size_t off,
                  uint32_t n, int32_t lo, int32_t hi) {
    return array(id, fam, et, off, n, lo, hi, 0.0f, 0.0f);
}
// A float array, with the limits applying to each element. The default range is that of real(),
// and a row narrows it where the table gives a pair, as the sensor position tables do.
constexpr Row arrf(uint32_t id, toolCfgType_type fam, size_t off, uint32_t n, float lo = -FLT_MAX,
                   float hi = FLT_MAX) {
    return array(id, fam, TOOL_CFG_ENTRY_TYPE_FLOAT, off, n, 0, 0, lo, hi);
}

// An ARRAY of at most n MAP elements of up to elemMax bytes, each filling one
// element sub-record through the element rows that follow this row.
constexpr Row maparr(uint32_t id, toolCfgType_type fam, size_t off, size_t stride, uint32_t elemMax,
                     uint32_t n) {
    // element_size is the distance between sub-records in memory, whereas the element minimum and
    // maximum are packet sizes. A bare header is an acceptable element, so a map may name just
    // some of its fields. The rows right after this one belong to it, and kElementRows must list
    // how many they are.
    return Row{.ID = id,
               .type = fam,
               .entry_type = TOOL_CFG_ENTRY_TYPE_ARRAY,
               .min_size = kHdr + kHdr,
               .max_size = kHdr + n * elemMax,
               .array_type = TOOL_CFG_ENTRY_TYPE_MAP,
               .value_offset = static_cast<uint32_t>(off),
               .element_size = static_cast<uint32_t>(stride),
               .element_min_size = kHdr,
               .element_max_size = elemMax,
               .min_value = 0,
               .max_value = 0,
               .min_float = 0.0f,
               .max_float = 0.0f};
}

// The container of the whole record: its size is bounded by the payload.
constexpr Row container(uint32_t id, toolCfgType_type fam) {
    // Serves only to open a nested walk: applyEntry hands the body of a MAP to walkEntries before
    // the offset is used for anything, so the offset, array and value fields are fillers. A
    // container with nothing in it is accepted, since min_size is a bare header.
    return Row{.ID = id,
               .type = fam,
               .entry_type = TOOL_CFG_ENTRY_TYPE_MAP,
               .min_size = kHdr,
               .max_size = 0xFFFFFFFFu,
               .array_type = TOOL_CFG_ENTRY_TYPE_BLOB,
               .value_offset = 0,
               .element_size = 0,
               .element_min_size = 0,
               .element_max_size = 0,
               .min_value = 0,
               .max_value = 0,
               .min_float = 0.0f,
               .max_float = 0.0f};
}

// Whole-entry sizes of the map elements: a header and every element row once.
constexpr uint32_t scalarEntry(toolCfgEntryType_type t) {
    // Packet size of one single-value entry, which is its header and its value. The element sizes
    // below are sums of these.
    return kHdr + ToolCfgValueWidth(t);
}
// A 16-bit count and a 16-bit peak, each with a header, inside a map header: 3 * kHdr + 4 bytes.
// Both hover arrays use it, so a field added to the element has to be added here and to both
// groups of rows.
constexpr uint32_t kHoverElem = kHdr + scalarEntry(U16) + scalarEntry(I16);
// Three pixel tables and one 16-bit peak. This is the upper limit for an element that holds each
// table in full, so VREX_MAX_PIXELS has to stay in step with the 2080 entries written in the table
// rows.
constexpr uint32_t kNormElem =
    kHdr + 3 * (kHdr + VREX_MAX_PIXELS * scalarEntry(I16)) + scalarEntry(I16);
// Six 16-bit fields in a map: 7 * kHdr + 12 bytes. The factor 6 must match the number of
// noise-level rows, or a complete element would be larger than its limit.
constexpr uint32_t kNoiseLevelElem = kHdr + 6 * scalarEntry(U16);
// A sigma and a half window size, 4 bytes each, in a map: 3 * kHdr + 8 bytes.
constexpr uint32_t kGaussElem = kHdr + scalarEntry(TOOL_CFG_ENTRY_TYPE_FLOAT) + scalarEntry(I32);
// Two of the four fields are floats. Counting them as 32-bit integers gives the same size, as both
// kinds take 4 bytes.
constexpr uint32_t kOpPtThdElem = kHdr + 4 * scalarEntry(I32);

// Offsets of CFG rows, counted from the start of the whole record. The offset macros all yield
// plain numbers, so a row that pairs one with the wrong family still compiles and would write to
// another field. Only rows of type CFG outside an array of maps may use this one.
#define OFF(f) offsetof(vrex_config_type, f)
// Offsets within envGov and not within the whole record, because applyEntry uses envGov as the
// base for ENV rows.
#define ENVOFF(f) offsetof(env_config_type, f)
// Offsets within the status record that is passed along with the configuration; the two version
// rows use them.
#define STATUS(f) offsetof(cfgStatusStruct_type, f)
// This macro and the ones after it give offsets relative to one array element. They are meaningful
// only in the rows that directly follow the matching array-of-maps row.
#define HOV(f) offsetof(vrex_config_hover_thd_type, f)
#define NORM(f) offsetof(vrex_config_normalization_type, f)
#define NLEV(f) offsetof(vrex_config_noise_level_s, f)
#define GAUSS(f) offsetof(vrex_config_gaussian_filter_type, f)
#define OPTHD(f) offsetof(env_afe_op_pt_thresholds_type, f)

}  // namespace

// Order carries meaning in one respect: the rows after an array of maps describe its elements and
// must stay directly behind it, in the number given in kElementRows. Otherwise rows may stand
// anywhere, as the lookup scans from the top and IDs are not sorted (0x307 comes before 0x300).
// The first match wins, so an ID used twice at the same level would hide its second row. A new
// field needs its family, type, offset macro and limits to agree with the record.
constexpr toolCfgEntryDefine_type config_entry_table[VREX_CONFIG_TABLE_ROWS] = {
    // status and container
    row(0x0, VER, U32, STATUS(major_version), 0, 512),
    row(0x1, VER, U32, STATUS(minor_version), 0, 512),
    container(0x10, CFG),
    // sensor geometry
    row(0x100, CFG, I32, OFF(lcd.numTxLine), 1, 64),
    row(0x101, CFG, I32, OFF(lcd.numRxLine), 1, 64),
    row(0x102, CFG, I32, OFF(lcd.numTxPixel), 1, 4000),
    row(0x103, CFG, I32, OFF(lcd.numRxPixel), 1, 4000),
    real(0x104, CFG, OFF(lcd.pixelPitchTxUm)),
    real(0x105, CFG, OFF(lcd.pixelPitchRxUm)),
    real(0x106, CFG, OFF(lcd.sensorPitchTxUm)),
    real(0x107, CFG, OFF(lcd.sensorPitchRxUm)),
    real(0x108, CFG, OFF(lcd.sensorToPixelSpaceOffsetTxUm)),
    real(0x109, CFG, OFF(lcd.sensorToPixelSpaceOffsetRxUm)),
    flag(0x10A, CFG, OFF(lcd.coordSwapXY)),
    flag(0x10B, CFG, OFF(lcd.sensorFlipX)),
    flag(0x10C, CFG, OFF(lcd.sensorFlipY)),
    row(0x10D, CFG, I32, OFF(lcd.numTxLineNoiseSensing), 1, 64),
    row(0x10E, CFG, I32, OFF(lcd.numRxLineNoiseSensing), 1, 64),
    row(0x10F, CFG, I32, OFF(lcd.numBackgroundScanLine), 1, 4),
    flag(0x110, CFG, OFF(lcd.sensorPositionTablesEnabled)),
    arrf(0x111, CFG, OFF(lcd.sensorPositionTableTxUm), 52, -100000.0f, 1e+06f),
    arrf(0x112, CFG, OFF(lcd.sensorPositionTableRxUm), 52, -100000.0f, 1e+06f),
    flag(0x113, CFG, OFF(lcd.touchReportOffsetEnabled)),
    row(0x114, CFG, I32, OFF(lcd.touchReportOffsetX)),
    row(0x115, CFG, I32, OFF(lcd.touchReportOffsetY)),
    row(0x116, CFG, U16, OFF(lcd.panel_ID), 0, 100),
    flag(0x117, CFG, OFF(lcd.multidriveArtifact)),
    arr(0x118, CFG, U16, OFF(lcd.txSelfCapGroupA), 52, 0, 100),
    // report settings
    row(0x200, CFG, I32, OFF(maxReportRate), 0, 120),
    row(0x201, CFG, U8, OFF(reportMode), 0, 3),
    // touch detection, with `maxTouch` and one `edgeAccuracy` field
    row(0x307, CFG, I32, OFF(maxTouch), 1, 10),
    row(0x300, CFG, I32, OFF(touchDetection.noiseFloorThreshold), 5, 50),
    row(0x301, CFG, I32, OFF(touchDetection.fingerDetectionThreshold), 200, 600),
    flag(0x303, CFG, OFF(touchDetection.thinStylusEnabled)),
    row(0x305, CFG, I32, OFF(touchDetection.thinStylusDetectionThreshold)),
    row(0x306, CFG, I32, OFF(touchDetection.stylusDiameterUm)),
    flag(0x308, CFG, OFF(touchDetection.gloveEnabled)),
    row(0x309, CFG, I32, OFF(touchDetection.gloveDetectionThreshold), 30, 600),
    row(0x325, CFG, I32, OFF(touchDetection.gloveModeTimeout), -1, 3600000),
    row(0x30A, CFG, U16, OFF(touchDetection.disableAutoTouchMode)),
    row(0x324, CFG, I16, OFF(touchDetection.trackingThreshold)),
    row(0x30B, CFG, I16, OFF(touchDetection.negativeTouchThd)),
    row(0x30C, CFG, I16, OFF(touchDetection.fingerMinPk)),
    row(0x30D, CFG, I32, OFF(touchDetection.fingerMinEnergy)),
    row(0x30E, CFG, I16, OFF(touchDetection.fingerMinNoiseThd)),
    row(0x30F, CFG, I16, OFF(touchDetection.fingerMaxNoiseThd)),
    row(0x312, CFG, I16, OFF(touchDetection.stylusMinPk)),
    row(0x313, CFG, I32, OFF(touchDetection.stylusMinEnergy)),
    row(0x314, CFG, I16, OFF(touchDetection.stylusMinNoiseThd)),
    row(0x315, CFG, I16, OFF(touchDetection.stylusMaxNoiseThd)),
    row(0x316, CFG, I16, OFF(touchDetection.stylusThreshold)),
    row(0x317, CFG, U16, OFF(touchDetection.stylusTimeOut)),
    flag(0x318, CFG, OFF(touchDetection.hoverRejectionEnabled)),
    maparr(0x319, CFG, OFF(touchDetection.hoverDetectThd), sizeof(vrex_config_hover_thd_type),
           kHoverElem, 10),
    row(0x31A, CFG, U16, HOV(pixelCnt), 0, 600),
    row(0x31B, CFG, I16, HOV(pk)),
    maparr(0x31C, CFG, OFF(touchDetection.hoverLiftDetectThd), sizeof(vrex_config_hover_thd_type),
           kHoverElem, 10),
    row(0x31D, CFG, U16, HOV(pixelCnt), 0, 660),
    row(0x31E, CFG, I16, HOV(pk)),
    row(0x31F, CFG, I32, OFF(touchDetection.gloveMinEnergy)),
    row(0x320, CFG, I16, OFF(touchDetection.wetFingerDetectionThreshold)),
    row(0x321, CFG, I32, OFF(touchDetection.wetFingerMinEnergy)),
    row(0x326, CFG, U16, OFF(touchDetection.adaptiveThresholdPercentage)),
    row(0x327, CFG, U16, OFF(touchDetection.adaptiveThresholdTimeout)),
    row(0x302, CFG, I32, OFF(edgeAccuracy.fingerDiameterUm)),
    // debounce
    row(0x400, CFG, I32, OFF(debounce.idPreserveHysteresisUs), 0, 500000),
    row(0x401, CFG, I32, OFF(debounce.drummingThresholdUm)),
    row(0x402, CFG, I32, OFF(debounce.fastFlickFactor)),
    row(0x403, CFG, I32, OFF(debounce.fingerDownHysteresisShortUs), 4000, 100000),
    row(0x404, CFG, I32, OFF(debounce.fingerDownHysteresisMediumUs)),
    row(0x405, CFG, I32, OFF(debounce.fingerDownHysteresisLongUs)),
    row(0x406, CFG, I32, OFF(debounce.fingerUpHysteresisShortUs)),
    row(0x407, CFG, I32, OFF(debounce.fingerUpHysteresisMediumUs)),
    row(0x408, CFG, I32, OFF(debounce.fingerUpHysteresisLongUs)),
    row(0x412, CFG, I32, OFF(debounce.waterUpHysteresisUs)),
    row(0x409, CFG, I32, OFF(debounce.trackingDepth), 1, 4),
    row(0x40A, CFG, I32, OFF(debounce.energyThreshold)),
    row(0x40B, CFG, U16, OFF(debounce.framesNoisy)),
    row(0x40C, CFG, U16, OFF(debounce.framesClean)),
    row(0x40D, CFG, U8, OFF(debounce.dropFramesAfterIdle), 0, 2),
    row(0x40E, CFG, I32, OFF(debounce.trackingDistVolumeFeature)),
    row(0x40F, CFG, I32, OFF(debounce.fastMovingSpeed)),
    row(0x413, CFG, I16, OFF(debounce.strongTouchPeakRatioQ4), 0, 16),
    row(0x414, CFG, I16, OFF(debounce.strongTouchBlockWithNegativeSum)),
    // baseline process and normalization data
    flag(0x501, CFG, OFF(baselineProcess.commonModeFilterEnabled)),
    row(0x502, CFG, I32, OFF(baselineProcess.commonModeFilterThreshold), 5, 200),
    row(0x503, CFG, I32, OFF(baselineProcess.baselineShiftThreshold), 2, 10),
    flag(0x504, CFG, OFF(baselineProcess.baselineUpdateEnabled)),
    row(0x505, CFG, I32, OFF(baselineProcess.baselineUpdateThreshold)),
    row(0x506, CFG, I32, OFF(baselineProcess.baselineOPchangeThreshold)),
    row(0x507, CFG, U16, OFF(baselineProcess.mode), 0, 3),
    row(0x535, CFG, U16, OFF(baselineProcess.iirShift), 0, 16),
    row(0x508, CFG, U16, OFF(baselineProcess.updateInitialRapidFrameCount), 0, 500),
    row(0x509, CFG, U16, OFF(baselineProcess.updateFrameCount), 0, 1000),
    row(0x50A, CFG, I16, OFF(baselineProcess.fingerPositiveThreshold)),
    row(0x50B, CFG, I16, OFF(baselineProcess.fingerNegativeThreshold)),
    row(0x50C, CFG, I16, OFF(baselineProcess.stylusPositiveThreshold)),
    row(0x50D, CFG, I16, OFF(baselineProcess.stylusNegativeThreshold)),
    row(0x51B, CFG, U16, OFF(baselineProcess.initialScore), 0, 10000),
    row(0x51E, CFG, U16, OFF(baselineProcess.stuckFrameCount)),
    row(0x520, CFG, U16, OFF(baselineProcess.currBaselineScoreResetDebounceCount)),
    row(0x521, CFG, U16, OFF(baselineProcess.abnormalBaselineScoreResetDebounceCount)),
    row(0x522, CFG, U16, OFF(baselineProcess.recoveryBadScoreThreshold_one_Region)),
    row(0x523, CFG, U16, OFF(baselineProcess.recoveryBadScoreThreshold_two_Region)),
    row(0x524, CFG, U16, OFF(baselineProcess.recoverySimilarScoreThreshold)),
    row(0x525, CFG, U16, OFF(baselineProcess.rapidUpdateTimeAfterReset)),
    row(0x526, CFG, U16, OFF(baselineProcess.badScoreResetDelay)),
    flag(0x527, CFG, OFF(baselineProcess.enableRegionBasedScoring)),
    row(0x528, CFG, I16, OFF(baselineProcess.negativeTouchThd_nonEdge)),
    row(0x529, CFG, U16, OFF(baselineProcess.metalPlateCheckScratchPercentageDiffThreshold)),
    row(0x52A, CFG, U16, OFF(baselineProcess.metalPlateCheckPositiveToNegativeTimes)),
    row(0x52B, CFG, U16, OFF(baselineProcess.metalPlateCheckSignalSumThreshold)),
    row(0x52C, CFG, U16, OFF(baselineProcess.abnormalBaselineMetalErrorResetDebounceCount)),
    flag(0x52D, CFG, OFF(baselineProcess.enableMetalPlateBaselineErrorCheck)),
    flag(0x52E, CFG, OFF(baselineProcess.bUseGoldenDiff)),
    row(0x50E, CFG, I16, OFF(baselineProcess.scorePositiveThreshold)),
    row(0x50F, CFG, I16, OFF(baselineProcess.scoreNegativeThreshold)),
    row(0x510, CFG, I16, OFF(baselineProcess.scorePositiveTolerance)),
    row(0x511, CFG, I16, OFF(baselineProcess.scoreNegativeTolerance)),
    row(0x512, CFG, U16, OFF(baselineProcess.recoveryFrameCount)),
    row(0x513, CFG, U8, OFF(baselineProcess.recoveryNoiseLevel), 0, 5),
    row(0x514, CFG, U16, OFF(baselineProcess.recoveryBadScoreThreshold)),
    row(0x515, CFG, U16, OFF(baselineProcess.recoveryESDMinimum)),
    row(0x516, CFG, I16, OFF(baselineProcess.abnormalPositiveThreshold)),
    row(0x517, CFG, I16, OFF(baselineProcess.abnormalNegativeThreshold)),
    row(0x518, CFG, U16, OFF(baselineProcess.abnormalPositivePixelCnt)),
    row(0x519, CFG, U16, OFF(baselineProcess.abnormalNegativePixelCnt)),
    flag(0x51F, CFG, OFF(baselineProcess.enableGolden2dDiff)),
    flag(0x530, CFG, OFF(baselineProcess.enableDeltaNormalization)),
    flag(0x533, CFG, OFF(baselineProcess.enableNormalizationCompatibilityMode)),
    flag(0x534, CFG, OFF(baselineProcess.rectangularConfig.enableRectangularDetection)),
    row(0x51D, CFG, U16, OFF(baselineProcess.deltaSignalGain), 0, 128),
    maparr(0x51A, CFG, OFF(imageNormalizationOpPt), sizeof(vrex_config_normalization_type),
           kNormElem, 10),
    arr(0x51C, CFG, I16, NORM(golden2dDiffBaseline), 2080, -32767, 32767),
    row(0x531, CFG, I16, NORM(targetPeak)),
    arr(0x532, CFG, I16, NORM(signalPeaks), 2080),
    arr(0x53F, CFG, I16, NORM(goldenMutualBaseline), 2080),
    // temporal noise filter
    flag(0x600, CFG, OFF(frameDataFiltering.enabled)),
    maparr(0x601, CFG, OFF(frameDataFiltering.noiseLevel), sizeof(vrex_config_noise_level_s),
           kNoiseLevelElem, 5),
    row(0x602, CFG, U16, NLEV(linearAvgFrameCount), 0, 4),
    row(0x603, CFG, U16, NLEV(smoothingFactor), 0, 7),
    row(0x604, CFG, U16, NLEV(hysteresisLowerThreshold)),
    row(0x605, CFG, U16, NLEV(hysteresisUpperThreshold)),
    row(0x606, CFG, U16, NLEV(trackingFactor)),
    row(0x607, CFG, U16, NLEV(avgWindowWidth)),
    // output IIR and upsampling
    flag(0x700, CFG, OFF(outputLinearityIir.enabled)),
    row(0x701, CFG, U32, OFF(outputLinearityIir.groupDelayMultiplierQ4_short), 0, 5000),
    row(0x702, CFG, U32, OFF(outputLinearityIir.groupDelayMultiplierQ4_medium)),
    row(0x703, CFG, U32, OFF(outputLinearityIir.groupDelayMultiplierQ4_long)),
    row(0x705, CFG, U16, OFF(outputLinearityIir.initialLatencyValue), 0, 15),
    row(0x706, CFG, U16, OFF(outputLinearityIir.lag)),
    row(0x704, CFG, I32, OFF(upsampling.factor), 1, 4),
    // dejitter
    flag(0x800, CFG, OFF(dejitter.enabled)),
    row(0x802, CFG, I32, OFF(dejitter.searchRangeUm)),
    row(0x803, CFG, U16, OFF(dejitter.frameThreshold.framesThd0)),
    row(0x804, CFG, U16, OFF(dejitter.frameThreshold.thd0)),
    row(0x805, CFG, U16, OFF(dejitter.frameThreshold.thd1)),
    row(0x806, CFG, U16, OFF(dejitter.originThreshold)),
    row(0x807, CFG, U16, OFF(dejitter.searchRangeUmAfterStoppedMotion)),
    row(0x808, CFG, U16, OFF(dejitter.movementConsiderStaticUm)),
    row(0x809, CFG, U16, OFF(dejitter.dejitter_stable_time_ms)),
    row(0x80A, CFG, U16, OFF(dejitter.wait_time_to_reenable_dejitter_ms)),
    row(0x80B, CFG, U16, OFF(dejitter.multiTouch_dejitter_stable_time_ms)),
    // deshadow
    real(0x900, CFG, OFF(deshadow.asymmetryDebiasFactor)),
    // edge accuracy
    real(0xA02, CFG, OFF(edgeAccuracy.fingerCutoffFactor_L)),
    real(0xA03, CFG, OFF(edgeAccuracy.fingerCutoffFactor_R)),
    real(0xA04, CFG, OFF(edgeAccuracy.fingerCutoffFactor_T)),
    real(0xA05, CFG, OFF(edgeAccuracy.fingerCutoffFactor_B)),
    real(0xA06, CFG, OFF(edgeAccuracy.fingerBiasStartSlope_L)),
    real(0xA07, CFG, OFF(edgeAccuracy.fingerBiasStartSlope_R)),
    real(0xA08, CFG, OFF(edgeAccuracy.fingerBiasStartSlope_T)),
    real(0xA09, CFG, OFF(edgeAccuracy.fingerBiasStartSlope_B)),
    flag(0xA0A, CFG, OFF(edgeAccuracy.pullInOutOfBoundPtEnable)),
    real(0xA0B, CFG, OFF(edgeAccuracy.outOfBoundPtLimitTopUm)),
    real(0xA0C, CFG, OFF(edgeAccuracy.outOfBoundPtLimitBottomUm)),
    real(0xA0D, CFG, OFF(edgeAccuracy.outOfBoundPtLimitLeftUm)),
    real(0xA0E, CFG, OFF(edgeAccuracy.outOfBoundPtLimitRightUm)),
    flag(0xA17, CFG, OFF(edgeAccuracy.enableDiffFingerDiameterOnEachEdge)),
    row(0xA18, CFG, I32, OFF(edgeAccuracy.fingerDiameterUm_L)),
    row(0xA19, CFG, I32, OFF(edgeAccuracy.fingerDiameterUm_R)),
    row(0xA1A, CFG, I32, OFF(edgeAccuracy.fingerDiameterUm_T)),
    row(0xA1B, CFG, I32, OFF(edgeAccuracy.fingerDiameterUm_B)),
    // charger-noise robustness
    flag(0xB00, CFG, OFF(noiseRobustness.enabled)),
    real(0xB01, CFG, OFF(noiseRobustness.spikeHeightThresholdFactor), 1.0f, 40.0f),
    real(0xB02, CFG, OFF(noiseRobustness.spikeScatteringThresholdfactor)),
    row(0xB03, CFG, I32, OFF(noiseRobustness.noiseSpikeCoverage), 2, 10),
    row(0xB04, CFG, I32, OFF(noiseRobustness.noiseSpikeNeighborDistThresh), 1, 6),
    real(0xB05, CFG, OFF(noiseRobustness.spikeBottomCheckFactor)),
    row(0xB06, CFG, I32, OFF(noiseRobustness.spikeBottomThreshold)),
    row(0xB07, CFG, I32, OFF(noiseRobustness.numGaussianFilters), 1, 16),
    maparr(0xB08, CFG, OFF(noiseRobustness.pGaussianFilterSpec),
           sizeof(vrex_config_gaussian_filter_type), kGaussElem, 16),
    real(0xB09, CFG, GAUSS(sigma), 0.1f, 5.0f),
    row(0xB0A, CFG, I32, GAUSS(halfWndSize), 1, 15),
    real(0xB0B, CFG, OFF(noiseRobustness.excessiveNoiseSigLevelThreshFactor)),
    real(0xB0C, CFG, OFF(noiseRobustness.alwaysHaveNegativeDipSigLevelThreshFactor)),
    row(0xB0D, CFG, I32, OFF(noiseRobustness.maxTouchOnSameRxLine)),
    real(0xB0E, CFG, OFF(noiseRobustness.stopFilteringSigLevelThreshFactor)),
    real(0xB0F, CFG, OFF(noiseRobustness.stopFilteringNsrThresh)),
    row(0xB10, CFG, I32, OFF(noiseRobustness.minAppliedSpatialFilterLevel), 1, 5),
    row(0xB15, CFG, U16, OFF(noiseRobustness.noiseLevelUltraThreshold)),
    row(0xB11, CFG, U16, OFF(noiseRobustness.noiseLevelHighThreshold)),
    row(0xB12, CFG, U16, OFF(noiseRobustness.noiseLevelMediumThreshold)),
    row(0xB13, CFG, U16, OFF(noiseRobustness.noiseLevelLowThreshold)),
    row(0xB14, CFG, I32, OFF(noiseRobustness.maxTouchSignalLimit), 0, 15000),
    real(0xB16, CFG, OFF(noiseRobustness.lowThreshAdjFactor)),
    real(0xB17, CFG, OFF(noiseRobustness.highThreshAdjFactor)),
    // palm and large-area rejection
    flag(0xD00, CFG, OFF(areaRejection.enabled)),
    row(0xD01, CFG, I32, OFF(areaRejection.thresholdMmsq), 0, 1000),
    row(0xD03, CFG, U16, OFF(areaRejection.palm.guard)),
    flag(0xD02, CFG, OFF(areaRejection.palm.fillFloatingObject)),
    flag(0xD04, CFG, OFF(areaRejection.palm.edgeCompensationEnable)),
    row(0xD32, CFG, I16, OFF(areaRejection.palm.imageThreshold)),
    flag(0xD33, CFG, OFF(areaRejection.palm.enablePersistentMode)),
    row(0xD05, CFG, I16, OFF(areaRejection.palm.innerThreshold)),
    row(0xD06, CFG, U16, OFF(areaRejection.palm.inner.cornerPixelCount)),
    row(0xD07, CFG, U16, OFF(areaRejection.palm.inner.edgePixelCount)),
    row(0xD08, CFG, U16, OFF(areaRejection.palm.inner.totalPixelCount)),
    row(0xD09, CFG, U16, OFF(areaRejection.palm.inner.innerPixelCount)),
    row(0xD0A, CFG, U16, OFF(areaRejection.palm.inner.innerBelowThdPixelCount)),
    row(0xD0B, CFG, U16, OFF(areaRejection.palm.margin.cornerPixelCount)),
    row(0xD0C, CFG, U16, OFF(areaRejection.palm.margin.edgePixelCount)),
    row(0xD0D, CFG, U16, OFF(areaRejection.palm.margin.totalPixelCount)),
    row(0xD0E, CFG, U16, OFF(areaRejection.palm.margin.innerPixelCount)),
    row(0xD0F, CFG, U16, OFF(areaRejection.palm.margin.innerBelowThdPixelCount)),
    row(0xD10, CFG, U16, OFF(areaRejection.palm.edge.cornerPixelCount)),
    row(0xD11, CFG, U16, OFF(areaRejection.palm.edge.edgePixelCount)),
    row(0xD12, CFG, U16, OFF(areaRejection.palm.edge.totalPixelCount)),
    row(0xD13, CFG, U16, OFF(areaRejection.palm.edge.innerPixelCount)),
    row(0xD14, CFG, U16, OFF(areaRejection.palm.edge.innerBelowThdPixelCount)),
    row(0xD15, CFG, U16, OFF(areaRejection.palm.floating.cornerPixelCount)),
    row(0xD16, CFG, U16, OFF(areaRejection.palm.floating.edgePixelCount)),
    row(0xD17, CFG, U16, OFF(areaRejection.palm.floating.totalPixelCountMin)),
    row(0xD31, CFG, U16, OFF(areaRejection.palm.floating.totalPixelCountMax)),
    row(0xD18, CFG, U16, OFF(areaRejection.palm.floating.innerPixelCount)),
    row(0xD19, CFG, U16, OFF(areaRejection.palm.floating.innerBelowThdPixelCount)),
    flag(0xD1A, CFG, OFF(areaRejection.palm.prePalm.enabled)),
    row(0xD1B, CFG, U16, OFF(areaRejection.palm.prePalm.inner.cornerPixelCount)),
    row(0xD1C, CFG, U16, OFF(areaRejection.palm.prePalm.inner.edgePixelCount)),
    row(0xD1D, CFG, U16, OFF(areaRejection.palm.prePalm.inner.totalPixelCount)),
    row(0xD1E, CFG, U16, OFF(areaRejection.palm.prePalm.inner.innerPixelCount)),
    row(0xD1F, CFG, U16, OFF(areaRejection.palm.prePalm.inner.innerBelowThdPixelCount)),
    row(0xD20, CFG, U16, OFF(areaRejection.palm.prePalm.edge.cornerPixelCount)),
    row(0xD21, CFG, U16, OFF(areaRejection.palm.prePalm.edge.edgePixelCount)),
    row(0xD22, CFG, U16, OFF(areaRejection.palm.prePalm.edge.totalPixelCount)),
    row(0xD23, CFG, U16, OFF(areaRejection.palm.prePalm.edge.innerPixelCount)),
    row(0xD24, CFG, U16, OFF(areaRejection.palm.prePalm.edge.innerBelowThdPixelCount)),
    row(0xD25, CFG, U16, OFF(areaRejection.palm.prePalm.corner.cornerPixelCount)),
    row(0xD26, CFG, U16, OFF(areaRejection.palm.prePalm.corner.edgePixelCount)),
    row(0xD27, CFG, U16, OFF(areaRejection.palm.prePalm.corner.totalPixelCount)),
    row(0xD28, CFG, U16, OFF(areaRejection.palm.prePalm.corner.innerPixelCount)),
    row(0xD29, CFG, U16, OFF(areaRejection.palm.prePalm.corner.innerBelowThdPixelCount)),
    flag(0xD2A, CFG, OFF(areaRejection.palm.fingerReject.enabled)),
    row(0xD2B, CFG, U16, OFF(areaRejection.palm.fingerReject.pixelCount)),
    row(0xD2C, CFG, I16, OFF(areaRejection.palm.fingerReject.Pk)),
    row(0xD2D, CFG, U32, OFF(areaRejection.palm.timeouts.preEvent)),
    row(0xD2E, CFG, U32, OFF(areaRejection.palm.timeouts.potentialEvent)),
    row(0xD2F, CFG, U32, OFF(areaRejection.palm.timeouts.postEvent)),
    row(0xD30, CFG, U16, OFF(areaRejection.grip.virtualRegion)),
    // water detection and water rejection
    flag(0xE00, CFG, OFF(waterDetection.enabled)),
    row(0xE01, CFG, I32, OFF(waterDetection.searchRange), 1, 5),
    row(0xE02, CFG, I32, OFF(waterDetection.fingerPeakSizeLower), 2, 10),
    row(0xE03, CFG, I32, OFF(waterDetection.distanceFromEdge), 2, 5),
    row(0xE05, CFG, I32, OFF(waterDetection.wetFingerTrackingThresh)),
    row(0xE06, CFG, I16, OFF(waterDetection.activePosThd)),
    row(0xE07, CFG, I16, OFF(waterDetection.activeNegThd)),
    row(0xE08, CFG, U16, OFF(waterDetection.cleanEventFrames)),
    row(0xE09, CFG, U8, OFF(waterDetection.totalPrevObject)),
    row(0xE0A, CFG, I16, OFF(waterDetection.pixelOfInterest_MaxPosThd)),
    row(0xE0B, CFG, I16, OFF(waterDetection.pixelOfInterest_MinPosThd)),
    row(0xE0C, CFG, I16, OFF(waterDetection.neighbourMinNegThd)),
    row(0xE0D, CFG, I16, OFF(waterDetection.neighbourMaxNegThd)),
    row(0xE0E, CFG, I16, OFF(waterDetection.neighbourPosThd)),
    row(0xE0F, CFG, U8, OFF(waterDetection.posPixelAroundPOI)),
    row(0xE10, CFG, U8, OFF(waterDetection.negPixelAroundPOI)),
    row(0xE11, CFG, U8, OFF(waterDetection.pixelOfInterestCoarseJitter)),
    row(0xE12, CFG, U8, OFF(waterDetection.pixelOfInterestLocationDebounce)),
    row(0xE13, CFG, I16, OFF(waterDetection.largeObjectMaxThd)),
    row(0xE14, CFG, I16, OFF(waterDetection.largeObjectMinThd)),
    row(0xE15, CFG, U16, OFF(waterDetection.largeObjectPixelCnt)),
    row(0xE16, CFG, U16, OFF(waterDetection.largeObjectBlobSize)),
    row(0xE17, CFG, I16, OFF(waterDetection.noiseLevel)),
    row(0xE21, CFG, U16, OFF(waterDetection.cleanWaterPosThd)),
    row(0xE22, CFG, I16, OFF(waterDetection.cleanWaterNegThd)),
    row(0xE18, CFG, I16, OFF(waterRejection.posImageThd)),
    row(0xE19, CFG, I16, OFF(waterRejection.negImageThd)),
    row(0xE1A, CFG, I16, OFF(waterRejection.pixelOfInterestThd)),
    row(0xE1B, CFG, I16, OFF(waterRejection.pixelOfInterestNeighbourNoiseThd)),
    row(0xE1C, CFG, I16, OFF(waterRejection.pixelOfInterestNeighbourNegThd)),
    row(0xE1D, CFG, I16, OFF(waterRejection.pixelOfInterestNeighbourPosThd)),
    row(0xE1E, CFG, U16, OFF(waterRejection.blobPixelCntAroundPeak)),
    row(0xE1F, CFG, I16, OFF(waterRejection.blobMaxMutualToFringeRatio)),
    row(0xE20, CFG, I16, OFF(waterRejection.blobPeakThd)),
    // shape analysis
    flag(0xF00, CFG, OFF(shapeAnalysis.enabled)),
    row(0xF01, CFG, I32, OFF(shapeAnalysis.areaFactor), 1, 256),
    row(0xF02, CFG, I32, OFF(shapeAnalysis.iirGroupDelay), 1, 7),
    row(0xF03, CFG, I32, OFF(shapeAnalysis.pseudoPressureScale), 0, 500),
    flag(0xF04, CFG, OFF(shapeAnalysis.orientationEnabled)),
    // display-noise filter
    row(0x1000, CFG, U16, OFF(displayFilter.mode)),
    row(0x101A, CFG, U8, OFF(displayFilter.median.direction)),
    row(0x101B, CFG, U8, OFF(displayFilter.split_count), 0, 52),
    row(0x1001, CFG, I16, OFF(displayFilter.median.alongRow.lowerThreshold)),
    row(0x1002, CFG, I16, OFF(displayFilter.median.alongRow.upperThreshold)),
    row(0x1003, CFG, I16, OFF(displayFilter.median.alongCol.lowerThreshold)),
    row(0x1004, CFG, I16, OFF(displayFilter.median.alongCol.upperThreshold)),
    row(0x101F, CFG, U16, OFF(displayFilter.median.rxSelfCap.lowerThreshold)),
    row(0x1020, CFG, U16, OFF(displayFilter.median.rxSelfCap.upperThreshold)),
    row(0x1005, CFG, U16, OFF(displayFilter.badFrames.totalFrames)),
    row(0x1006, CFG, I16, OFF(displayFilter.badFrames.lower.threshold)),
    row(0x1007, CFG, U16, OFF(displayFilter.badFrames.lower.percentage)),
    row(0x1008, CFG, I16, OFF(displayFilter.badFrames.upper.threshold)),
    row(0x1009, CFG, U16, OFF(displayFilter.badFrames.upper.percentage)),
    flag(0x100A, CFG, OFF(displayFilter.polynomialFit.downSamplingEnabled)),
    flag(0x100B, CFG, OFF(displayFilter.polynomialFit.outlierDetectionEnabled)),
    flag(0x100C, CFG, OFF(displayFilter.polynomialFit.outlierClippingEnabled)),
    row(0x100D, CFG, U8, OFF(displayFilter.polynomialFit.polynomialOrder)),
    row(0x100E, CFG, U8, OFF(displayFilter.polynomialFit.downSamplingRate)),
    row(0x100F, CFG, I16, OFF(displayFilter.polynomialFit.rowClipThreshold.high)),
    row(0x1010, CFG, I16, OFF(displayFilter.polynomialFit.rowClipThreshold.low)),
    row(0x1011, CFG, I16, OFF(displayFilter.polynomialFit.colClipThreshold.high)),
    row(0x1012, CFG, I16, OFF(displayFilter.polynomialFit.colClipThreshold.low)),
    real(0x1013, CFG, OFF(displayFilter.polynomialFit.stdevLimit)),
    real(0x1014, CFG, OFF(displayFilter.polynomialFit.localVarLimit)),
    row(0x1015, CFG, U8, OFF(displayFilter.polynomialFit.maxRowOutlierPixelCount)),
    row(0x1016, CFG, U8, OFF(displayFilter.polynomialFit.palmBlobMinPixelCount)),
    row(0x1017, CFG, U8, OFF(displayFilter.polynomialFit.palmRowMinPixelCount)),
    real(0x1018, CFG, OFF(displayFilter.polynomialFit.palmBlobLWRatio)),
    row(0x1019, CFG, U8, OFF(displayFilter.polynomialFit.squashAcceptanceThreshold)),
    row(0x101C, CFG, U8, OFF(displayFilter.median.method)),
    row(0x101D, CFG, U8, OFF(displayFilter.median.filterAfterNormalization)),
    row(0x101E, CFG, U16, OFF(displayFilter.median.selfTxThreshold)),
    // finger separation and the two classifiers
    row(0x1100, CFG, I16, OFF(fingerSeparation.thresholdMax)),
    row(0x1101, CFG, U16, OFF(fingerSeparation.thresholdSlopeMax)),
    row(0x1102, CFG, U16, OFF(fingerSeparation.thresholdOffsetMax)),
    row(0x1103, CFG, U8, OFF(fingerSeparation.gmm.resampleSize), 0, 255),
    row(0x1104, CFG, U8, OFF(fingerSeparation.gmm.singleObjMaxRowCount)),
    row(0x1105, CFG, U8, OFF(fingerSeparation.gmm.singleObjMaxColCount)),
    arr(0x1106, CFG, I16, OFF(fingerSeparation.gmm.classifer_gConstOne), 50),
    arr(0x1107, CFG, I16, OFF(fingerSeparation.gmm.classifer_meanOne), 2550),
    arr(0x1108, CFG, U16, OFF(fingerSeparation.gmm.classifer_invCovOne), 2550),
    arr(0x1109, CFG, I16, OFF(fingerSeparation.gmm.classifer_gConstTwo), 50),
    arr(0x110A, CFG, I16, OFF(fingerSeparation.gmm.classifer_meanTwo), 2550),
    arr(0x110B, CFG, U16, OFF(fingerSeparation.gmm.classifer_invCovTwo), 2550),
    arr(0x110C, CFG, U8, OFF(fingerSeparation.gmm.classifer_centersTwo), 200),
    arr(0x110D, CFG, I16, OFF(fingerSeparation.gmm.classifer_gConstThree), 30),
    arr(0x110E, CFG, I16, OFF(fingerSeparation.gmm.classifer_meanThree), 1530),
    arr(0x110F, CFG, U16, OFF(fingerSeparation.gmm.classifer_invCovThree), 1530),
    arr(0x1110, CFG, U8, OFF(fingerSeparation.gmm.classifer_centersThree), 180),
    arr(0x1111, CFG, I16, OFF(fingerSeparation.gmm.classifer_gConstFour), 30),
    arr(0x1112, CFG, I16, OFF(fingerSeparation.gmm.classifer_meanFour), 1530),
    arr(0x1113, CFG, U16, OFF(fingerSeparation.gmm.classifer_invCovFour), 1530),
    arr(0x1114, CFG, U8, OFF(fingerSeparation.gmm.classifer_centersFour), 240),
    row(0x1124, CFG, U8, OFF(fingerSeparation.gmm.numCentroidsOne)),
    row(0x1125, CFG, U8, OFF(fingerSeparation.gmm.numCentroidsTwo)),
    row(0x1126, CFG, U8, OFF(fingerSeparation.gmm.numCentroidsThree)),
    row(0x1127, CFG, U8, OFF(fingerSeparation.gmm.numCentroidsFour)),
    row(0x1129, CFG, U8, OFF(fingerSeparation.gmm.maxInvPerFrm)),
    row(0x112A, CFG, U8, OFF(fingerSeparation.gmm.tinyTrackerDist)),
    row(0x112B, CFG, U16, OFF(fingerSeparation.gmm.tinyTrackerPeakVal)),
    row(0x112C, CFG, U8, OFF(fingerSeparation.gmm.tinyTrackerPixelCnt)),
    flag(0x1115, CFG, OFF(neural.NeuralNet_Enable)),
    flag(0x1116, CFG, OFF(neural.NeuralNet_Training_Mode)),
    row(0x1117, CFG, U16, OFF(neural.num_included_indices), 0, 400),
    row(0x1118, CFG, U16, OFF(neural.input_size)),
    row(0x1119, CFG, U16, OFF(neural.inputlayer_numinputs)),
    row(0x111A, CFG, U16, OFF(neural.layer_one_num_neurons), 0, 100),
    row(0x1123, CFG, U16, OFF(neural.output_layer_num_neurons), 1, 4),
    arr(0x111B, CFG, U16, OFF(neural.g_included_indices), 400),
    arrf(0x111C, CFG, OFF(neural.g_input_offset), 400),
    arrf(0x111D, CFG, OFF(neural.g_input_gain), 400),
    real(0x111E, CFG, OFF(neural.g_final_aaded_min)),
    arrf(0x111F, CFG, OFF(neural.g_b_layer_one), 100),
    arrf(0x1120, CFG, OFF(neural.g_w_layer_one), 40000, -1e+08f, 1e+08f),
    arrf(0x1121, CFG, OFF(neural.g_b_output_layer), 4),
    arrf(0x1122, CFG, OFF(neural.g_w_output_layer), 400),
    flag(0x1130, CFG, OFF(neural_lgt.NeuralNet_Enable)),
    row(0x1131, CFG, U16, OFF(neural_lgt.input_size)),
    row(0x1132, CFG, U16, OFF(neural_lgt.layer_one_num_neurons)),
    row(0x1133, CFG, U16, OFF(neural_lgt.output_layer_num_neurons)),
    arr(0x1134, CFG, U16, OFF(neural_lgt.g_included_indices), 400),
    arrf(0x1135, CFG, OFF(neural_lgt.g_input_offset), 400),
    arrf(0x1136, CFG, OFF(neural_lgt.g_input_gain), 400),
    real(0x1137, CFG, OFF(neural_lgt.g_final_aaded_min)),
    arrf(0x1138, CFG, OFF(neural_lgt.g_b_layer_one), 100),
    arrf(0x1139, CFG, OFF(neural_lgt.g_w_layer_one), 40000),
    arrf(0x113A, CFG, OFF(neural_lgt.g_b_output_layer), 4),
    arrf(0x113B, CFG, OFF(neural_lgt.g_w_output_layer), 400),
    flag(0x1128, CFG, OFF(fingerSeparation.gmm.gmmEnableFromCfg)),
    // edge snap
    flag(0x1200, CFG, OFF(edgeSnap.enabled)),
    real(0x1201, CFG, OFF(edgeSnap.minInsideEdgeUM)),
    real(0x1202, CFG, OFF(edgeSnap.minOutsideEdgeUM)),
    // history report
    flag(0x1300, CFG, OFF(histReport.enabled)),
    row(0x1301, CFG, I32, OFF(histReport.maxTouchStored), 0, 4),
    // hypothesis selection
    row(0x1400, CFG, I32, OFF(multi_hyp_select.noiseLevDiffScoreThre)),
    row(0x1401, CFG, I32, OFF(multi_hyp_select.lowNoiseLevScoreThre)),
    // grip suppression
    row(0x1500, CFG, U16, OFF(grip_gsr.gsr_left_edge_size), 0, 20000),
    row(0x1501, CFG, U16, OFF(grip_gsr.gsr_right_edge_size)),
    row(0x1502, CFG, U16, OFF(grip_gsr.gsr_top_edge_size)),
    row(0x1503, CFG, U16, OFF(grip_gsr.gsr_bottom_edge_size)),
    row(0x1504, CFG, U16, OFF(grip_gsr.exclude_top_from_grip_area)),
    // buttons
    row(0x1600, CFG, U8, OFF(buttonDetection.NumofButton), 0, 4),
    row(0x1601, CFG, U16, OFF(buttonDetection.buttonThd_press)),
    row(0x1602, CFG, U16, OFF(buttonDetection.buttonThd_lift)),
    row(0x1603, CFG, U16, OFF(buttonDetection.Max_ButtonThd)),
    row(0x1604, CFG, U16, OFF(buttonDetection.buttonDebounceTimeMs), 0, 30000),
    row(0x1605, CFG, U16, OFF(buttonDetection.buttonDebounceTimeMs_after2Dtouch)),
    row(0x1606, CFG, U8, OFF(buttonDetection.buttonThd_Adj_NoiseLevel), 0, 10),
    row(0x1607, CFG, U16, OFF(buttonDetection.buttonBaseline_Adj_Thd)),
    row(0x1608, CFG, U8, OFF(buttonDetection.buttonPreprocessEnabled)),
    row(0x1609, CFG, U8, OFF(buttonDetection.buttonGain[0])),
    row(0x160A, CFG, U8, OFF(buttonDetection.buttonGain[1])),
    row(0x160B, CFG, U8, OFF(buttonDetection.buttonGain[2])),
    row(0x160C, CFG, U8, OFF(buttonDetection.buttonGain[3])),
    row(0x160D, CFG, U16, OFF(buttonDetection.buttonRecoveryThreshold)),
    // temperature shock
    flag(0x1700, CFG, OFF(tempshock.TempShockEnabled)),
    row(0x1701, CFG, U16, OFF(tempshock.TempShock_TP_Debounce), 0, 100),
    row(0x1702, CFG, U16, OFF(tempshock.TempShock_Det_Thd)),
    row(0x1703, CFG, U16, OFF(tempshock.TempShock_Det_Cnt)),
    row(0x1704, CFG, U16, OFF(tempshock.TempShock_Finger_Thd)),
    row(0x1705, CFG, U16, OFF(tempshock.TempShock_Palm_Thd)),
    row(0x1706, CFG, U16, OFF(tempshock.TempShock_Cnt_Thd), 0, 20),
    // self-capacitance processing, with two `baselineProcess` fields
    row(0x1800, CFG, U8, OFF(selfcapProc.TxSelfCapProcEnabled), 0, 4),
    row(0x1802, CFG, U16, OFF(selfcapProc.Tx_Thd_noise_max)),
    row(0x1803, CFG, U16, OFF(selfcapProc.Tx_Thd_noise_min)),
    row(0x1804, CFG, U16, OFF(selfcapProc.Tx_Baseline_Adj_Thd)),
    row(0x1805, CFG, U16, OFF(selfcapProc.Tx_Eng_Thd)),
    row(0x1806, CFG, U16, OFF(selfcapProc.Tx_Peak_Thd)),
    row(0x1808, CFG, U16, OFF(selfcapProc.Rx_Thd_noise_max)),
    row(0x1809, CFG, U16, OFF(selfcapProc.Rx_Thd_noise_min)),
    row(0x180A, CFG, U16, OFF(selfcapProc.Rx_Baseline_Adj_Thd)),
    row(0x180B, CFG, U16, OFF(selfcapProc.Rx_Eng_Thd)),
    row(0x180C, CFG, U16, OFF(selfcapProc.Rx_Peak_Thd)),
    row(0x180D, CFG, U8, OFF(selfcapProc.smoothing_weight), 0, 200),
    row(0x180E, CFG, U8, OFF(selfcapProc.RxSelfCapProcEnabled), 0, 4),
    row(0x180F, CFG, U16, OFF(baselineProcess.selfInitialRapidFrameCount), 0, 5000),
    row(0x1810, CFG, U16, OFF(baselineProcess.selfIirShift), 0, 16),
    row(0x1811, CFG, U32, OFF(selfcapProc.debounce_Thd), 0, 200),
    row(0x1812, CFG, U16, OFF(selfcapProc.Tx_Peak)),
    row(0x1813, CFG, U16, OFF(selfcapProc.Rx_Peak)),
    row(0x1814, CFG, U16, OFF(selfcapProc.Max_Mutual_Signal_for_fast_update)),
    row(0x1815, CFG, U16, OFF(selfcapProc.wft_self_cap_position_thd)),
    row(0x1816, CFG, U16, OFF(selfcapProc.noise_self_cap_position_thd)),
    flag(0x1817, CFG, OFF(selfcapProc.water_rejection_enable)),
    flag(0x1818, CFG, OFF(selfcapProc.bezel_touch_detection_enable)),
    row(0x1819, CFG, U16, OFF(selfcapProc.fast_baseline_update_shift), 1, 10),
    flag(0x181A, CFG, OFF(selfcapProc.wft_self_cap_enable)),
    row(0x181B, CFG, U16, OFF(selfcapProc.touch_skirt)),
    row(0x181C, CFG, U16, OFF(selfcapProc.touch_signal)),
    row(0x181D, CFG, U16, OFF(selfcapProc.flatness_limit)),
    row(0x181E, CFG, U16, OFF(selfcapProc.flatness_count)),
    row(0x181F, CFG, U16, OFF(selfcapProc.frames_to_reject), 1, 10),
    // environment governor, type `ENV_CFG`
    flag(0x10000, ENV, ENVOFF(enabled)),
    flag(0x10030, ENV, ENVOFF(AutoSwitchToDefaultOpPt_enabled)),
    flag(0x10031, ENV, ENVOFF(wait_until_no_touch_enable)),
    flag(0x1003E, ENV, ENVOFF(allow_noise_significant_change_triggered_freq_search)),
    flag(0x1003F, ENV, ENVOFF(baseline_score_no_touch_detection)),
    flag(0x10040, ENV, ENVOFF(handle_over_budget_freq_search)),
    flag(0x10041, ENV, ENVOFF(probe_default_op_pt_before_switch)),
    flag(0x10042, ENV, ENVOFF(programmable_bscan_freq)),
    row(0x10001, ENV, I32, ENVOFF(reportRateRaiseIntervalMs), 1, 60000),
    row(0x10002, ENV, I32, ENVOFF(reportRateRaiseRecurLimitMs)),
    row(0x10003, ENV, I32, ENVOFF(freqSearchIntervalMs), 1, 2000),
    row(0x10004, ENV, U32, ENVOFF(freqSearchRecurLimitMs), 1, 16777215),
    row(0x10032, ENV, U32, ENVOFF(probeDefaultOpPtTimeoutMs)),
    row(0x10033, ENV, U16, ENVOFF(lowNoiseFreqSearchTriggerThd)),
    row(0x10034, ENV, U16, ENVOFF(lowNoiseFreqSearchTriggerCount)),
    row(0x10035, ENV, U16, ENVOFF(highNoiseFreqSearchTriggerThd)),
    row(0x10036, ENV, U16, ENVOFF(highNoiseFreqSearchTriggerCount)),
    flag(0x10037, ENV, ENVOFF(scanAllOpPt)),
    flag(0x10038, ENV, ENVOFF(utilizeUSBConnectionStatus)),
    row(0x10039, ENV, U16, ENVOFF(lowNoiseDensityFreqSearchTriggerCount)),
    row(0x1003A, ENV, U16, ENVOFF(highNoiseDensityFreqSearchTriggerCount)),
    flag(0x1003B, ENV, ENVOFF(hasHighPriorityOpPt)),
    row(0x1003C, ENV, U16, ENVOFF(highPriorityOpPtIndex)),
    row(0x1003D, ENV, U16, ENVOFF(percentBScanNoiseOnPriorityOpPt)),
    maparr(0x1000B, ENV, ENVOFF(afeOpPtThresholds), sizeof(env_afe_op_pt_thresholds_type),
           kOpPtThdElem, 32),
    real(0x1000C, ENV, OPTHD(fwNoiseMitigationThresh), 0.0f, 2.0f),
    real(0x1000D, ENV, OPTHD(fwNoiseRecoveryThresh), 0.0f, 1.0f),
    row(0x1000E, ENV, I32, OPTHD(hwNoiseMitigationThresh), 0, 5000),
    row(0x1000F, ENV, I32, OPTHD(hwNoiseRecoveryThresh), 0, 500),
    row(0x10016, ENV, U16, ENVOFF(defaultAfeOpPtClass), 0, 15),
    row(0x10012, ENV, U16, ENVOFF(currAfeSetting.opPtIndex)),
    row(0x10013, ENV, U16, ENVOFF(currAfeSetting.scanMode)),
    row(0x10014, ENV, I32, ENVOFF(currAfeSetting.reportRate), 0, 240),
    row(0x10015, ENV, I32, ENVOFF(numNoiseSensingFramesPerTxFreq)),
    row(0x10017, ENV, I32, ENVOFF(columnProcessingNoiseSensingFrame)),
    row(0x10020, ENV, U32, ENVOFF(noiseThreshTriggerFreqSearch)),
    row(0x10021, ENV, U32, ENVOFF(threshSwitchToLowerOpPtClass)),
    row(0x10022, ENV, U16, ENVOFF(noTouchBaselineScoreThresh)),
    row(0x10023, ENV, U32, ENVOFF(noiseThreshSwitchNoiseMode)),
    row(0x10024, ENV, U16, ENVOFF(noTouchNoiseThresh)),
    row(0x10025, ENV, U16, ENVOFF(noTouchMinNumContLowNoiseFrames)),
    row(0x10026, ENV, U16, ENVOFF(earlyFreqSearchEndThresh)),
    real(0x10027, ENV, ENVOFF(significantNoiseChangePercent), 0.1f, 1.0f),
    row(0x10028, ENV, U16, ENVOFF(minSignificantNoiseChangeThresh)),
    row(0x10029, ENV, U16, ENVOFF(threshSwitchToDefaultOpPt)),
    row(0x1002A, ENV, U16, ENVOFF(immediateOpChangeNoiseThresh)),
    row(0x1002B, ENV, U32, ENVOFF(noTouchThresh)),
    row(0x1002C, ENV, U32, ENVOFF(overBudgetFreqSearchMinNsRise)),
    real(0x1002D, ENV, ENVOFF(overBudgetFreqSearchMinNsRisePercentage)),
    row(0x1002E, ENV, U32, ENVOFF(maxSelOpPtNsOverBudgetFreqSearchDet)),
    row(0x1002F, ENV, U32, ENVOFF(maxTimeGapCombineFreqSearchResult)),
    flag(0x10043, ENV, ENVOFF(batch_mode_freq_search)),
    flag(0x10044, ENV, ENVOFF(multi_cont_cnsv_no_touch_detection)),
    flag(0x10045, ENV, ENVOFF(noise_temporal_filter_mwa)),
    flag(0x10046, ENV, ENVOFF(noise_temporal_filter_mwa_continuous_ewma)),
    row(0x10047, ENV, U16, ENVOFF(impulseNoiseDebounce)),
    flag(0x10048, ENV, ENVOFF(signature_based_spatial_filter_enabled)),
};

namespace {

// Taken from the array itself, so the lookups and the compile-time checks cover exactly the
// declared rows. It also doubles as the "not found" answer of indexOf.
constexpr uint32_t kRows = sizeof(config_entry_table) / sizeof(config_entry_table[0]);
// Adding or removing a row means changing VREX_CONFIG_TABLE_ROWS and this number together, and the
// build stops when they differ.
static_assert(kRows == 507, "the algorithm entry table has 507 rows");

// The element rows that follow each array-of-maps row.
struct ElementRows {
    // ID of the array-of-maps row the group belongs to. An ID is stored rather than a position, so
    // rows may be inserted above the group without touching this list.
    uint32_t arrayId;
    // How many rows directly after the array row describe one element. Too small a number would
    // expose the last element rows to the top-level lookup, and too large a one would hide
    // ordinary rows from it.
    uint32_t count;
};
// For example, 0x51A owns the four rows 0x51C, 0x531, 0x532 and 0x53F. The IDs need not be
// consecutive, since the grouping goes by position: 0x51B belongs to an ordinary row further up in
// the table.
constexpr ElementRows kElementRows[] = {
    {.arrayId = 0x319, .count = 2}, {.arrayId = 0x31C, .count = 2},
    {.arrayId = 0x51A, .count = 4}, {.arrayId = 0x601, .count = 6},
    {.arrayId = 0xB08, .count = 2}, {.arrayId = 0x1000B, .count = 4},
};

// Position of the first row with this ID, or kRows when there is none. Callers have to compare
// with kRows before they use the result as an index.
constexpr uint32_t indexOf(uint32_t id) {
    for (uint32_t i = 0; i < kRows; i++) {
        if (config_entry_table[i].ID == id) return i;
    }
    return kRows;
}

// Number of element rows behind the row at this index, or 0 for a row that is not an array of
// maps. applyEntry relies on the 0 to tell the two kinds of array apart. The index must be below
// kRows, since the row is read without a check.
constexpr uint32_t elementCount(uint32_t index) {
    for (const ElementRows& e : kElementRows) {
        if (config_entry_table[index].ID == e.arrayId) return e.count;
    }
    return 0;
}

// Tells whether the row lies directly behind an array-of-maps row, within its count. With 0x319 at
// position a and a count of 2, the rows a + 1 and a + 2 are element rows, while a + 3 is the next
// array, 0x31C, and is not. The array row itself is an ordinary row and stays visible at top
// level.
constexpr bool isElementRow(uint32_t index) {
    for (const ElementRows& e : kElementRows) {
        const uint32_t a = indexOf(e.arrayId);
        // If the array ID were absent, a would be kRows and no valid index could be larger, so the
        // group would simply match nothing.
        if (index > a && index <= a + e.count) return true;
    }
    return false;
}

// Checks the group list and the table against each other in both directions while compiling. The
// counts themselves are taken as given beyond staying inside the table, so they have to be kept
// right by hand when element rows are added or removed.
constexpr bool elementGroupsMatchTable() {
    for (const ElementRows& e : kElementRows) {
        const uint32_t a = indexOf(e.arrayId);
        // The array row must exist and its last element row must still lie inside the table,
        // because applyEntry later forms a pointer to that run of rows.
        if (a == kRows || a + e.count >= kRows) return false;
        const Row& r = config_entry_table[a];
        // A group may hang only on an array whose elements are maps. On a scalar array the
        // elements would be looked up in the wrong rows.
        if (r.entry_type != TOOL_CFG_ENTRY_TYPE_ARRAY || r.array_type != TOOL_CFG_ENTRY_TYPE_MAP)
            return false;
    }
    for (uint32_t i = 0; i < kRows; i++) {
        const Row& r = config_entry_table[i];
        const bool mapArray =
            r.entry_type == TOOL_CFG_ENTRY_TYPE_ARRAY && r.array_type == TOOL_CFG_ENTRY_TYPE_MAP;
        // The other direction: an array of maps without a group would get the whole table for its
        // elements, and their relative offsets could then be mixed up with offsets into the full
        // record.
        if (mapArray && elementCount(i) == 0) return false;
    }
    return true;
}
static_assert(elementGroupsMatchTable(), "every array of maps lists its element rows");

// First row with the ID among the rows a walk at this level may use.
const Row* findRow(const Row* table, uint32_t rows, bool topLevel, uint32_t id) {
    // A plain scan from the top, done once per entry. The table is small and read only while a
    // configuration is loaded, and a scan needs no order of the IDs.
    for (uint32_t i = 0; i < rows; i++) {
        if (table[i].ID != id) continue;
        // The position is judged against config_entry_table, so topLevel may be true only when
        // that table is the one being searched. An entry 0x31B outside its array is therefore not
        // found and is skipped as unknown, where its offset would otherwise point near the start
        // of the whole record.
        if (topLevel && isElementRow(i)) continue;
        return &table[i];
    }
    return nullptr;
}

// What one load shares across its nested walks. The pointers are borrowed and must outlive the
// walk. Since all levels read from the same stream, an inner walk leaves it positioned for the
// outer one to go on.
struct Walk {
    toolDataAccess_type* stream;
    cfgStatusStruct_type* status;
    vrex_config_type* config;
};

// Declared ahead because the two functions call each other: a walk applies an entry, and an entry
// that is a map starts another walk.
toolStatus_type walkEntries(Walk& w, uint32_t payloadSize, uint32_t depth);

// Stores one entry whose type and size walkEntries has already matched to the row. body is the
// number of bytes after the header, and each path has to consume exactly that many or the next
// header would be read from the wrong place. A failure is passed up and ends the whole load.
toolStatus_type applyEntry(Walk& w, const Row& r, toolCfgEntryType_type type, uint32_t body,
                           uint32_t depth) {
    uint8_t* base;
    uint32_t size;
    // Picks the record that the row's offset is relative to, together with its size. The size
    // matters as much as the base, because it becomes the limit for writes: an ENV row is confined
    // to envGov and not merely to the configuration around it.
    switch (r.type) {
        case TOOL_CFG_TYPE_VERSION:
            base = reinterpret_cast<uint8_t*>(w.status);
            size = sizeof(*w.status);
            break;
        case TOOL_CFG_TYPE_ENV_CFG:
            base = reinterpret_cast<uint8_t*>(&w.config->envGov);
            size = sizeof(w.config->envGov);
            break;
        case TOOL_CFG_TYPE_CFG:
            base = reinterpret_cast<uint8_t*>(w.config);
            size = sizeof(*w.config);
            // Set as soon as a matching CFG entry turns up, the container included, and before its
            // payload is read. It tells that such data was present and not that it was good;
            // parse_status answers that.
            w.status->algo_cfg_present = true;
            break;
        default:
            // A row of another family has no record to write to, so the load stops here instead of
            // going on with an unset base.
            return TOOL_STATUS_FAILURE;
    }
    toolCfgBounds_type bounds;
    // Gives the parser helpers the start and length of the target record, so that they can check a
    // write against it.
    ToolCfgInitBounds(&bounds, base, size);
    uint8_t* field = base + r.value_offset;
    // The body of a map is a run of entries of its own, and the nested walk consumes it. The
    // offset of the row plays no part: entries inside the container find their fields through
    // their own rows.
    if (type == TOOL_CFG_ENTRY_TYPE_MAP) return walkEntries(w, body, depth + 1);
    if (type == TOOL_CFG_ENTRY_TYPE_ARRAY) {
        // Map elements see only their own element rows.
        const uint32_t index = static_cast<uint32_t>(&r - config_entry_table);
        const uint32_t n = elementCount(index);
        // For 0x319 the count is 2, so its elements are looked up among 0x31A and 0x31B alone. A
        // scalar array gets the whole table. The narrow view is what allows element offsets to
        // stay relative to the element.
        const Row* rows = n > 0 ? &r + 1 : config_entry_table;
        return ToolProcessEntryArray(w.stream, rows, n > 0 ? n : kRows, &r, body, field, &bounds,
                                     nullptr);
    }
    // What is left is a single value: the type was compared with the row's before this call, and
    // the row carries the limits the value has to keep.
    return ToolProcessEntryPayload(w.stream, &r, body, field, &bounds, nullptr);
}

// Reads entries until their declared sizes add up to payloadSize. counter follows the declared
// sizes and not the stream position, so the two agree only while each branch consumes the full
// body. An empty payload succeeds without reading anything. Entries stored before a failure stay
// in the record, which is why vrex_init_config loads into a scratch copy.
toolStatus_type walkEntries(Walk& w, uint32_t payloadSize, uint32_t depth) {
    // The outermost walk has depth 0 and each map adds one, so four nested maps are accepted and a
    // fifth fails the load. The check comes before any reading, which bounds the recursion
    // whatever the packet claims.
    if (depth > kMaxMapDepth) {
        TLOG(TOUCH_LOG_ERR, "Entry nesting too deep!");
        return TOOL_STATUS_FAILURE;
    }
    uint32_t counter = 0;
    while (counter < payloadSize) {
        // Reset for each entry. If the header call returned some status other than failure without
        // filling in a size, the zero would be caught by the size check below.
        uint32_t id = 0;
        toolCfgEntryType_type type = TOOL_CFG_ENTRY_TYPE_UNKNOWN;
        uint32_t size = 0;
        // Written as a subtraction because counter never exceeds payloadSize here, so it cannot
        // wrap, whereas counter + kHdr could for a very large payload. With less than a header
        // left, the rest cannot be an entry.
        if (payloadSize - counter < kHdr) {
            TLOG(TOUCH_LOG_ERR, "Overrun payload: %d, %d", static_cast<int>(payloadSize),
                 static_cast<int>(counter + kHdr));
            return TOOL_STATUS_FAILURE;
        }
        toolStatus_type st = ToolGetEntry(w.stream, &id, &type, &size);
        if (st == TOOL_STATUS_FAILURE) return st;
        // The size counts the header, so a smaller one is impossible in a sound packet. It would
        // make the body length wrap to a huge number, and a size of 0 would keep the loop from
        // moving on.
        if (size < kHdr) {
            TLOG(TOUCH_LOG_ERR, "Unexpected size: %d\n", static_cast<int>(size));
            return TOOL_STATUS_FAILURE;
        }
        // An entry reaching past its payload would be read from what follows.
        if (size > payloadSize - counter) {
            // The sum for the message is formed in 64 bits, since the declared size may be close
            // to the 32-bit limit.
            TLOG(TOUCH_LOG_ERR, "Overrun payload: %d, %d", static_cast<int>(payloadSize),
                 static_cast<int>(static_cast<uint64_t>(counter) + size));
            return TOOL_STATUS_FAILURE;
        }
        // Cannot overflow, because the size was just found to fit in what is left. The whole entry
        // is counted before its body is read, so the skipping and the storing branches need no
        // bookkeeping of their own.
        counter += size;
        const uint32_t body = size - kHdr;
        // The top-level view of the table serves nested maps as well, so the fields inside the
        // container are found the same way as those outside it. Only the elements of an array of
        // maps take another route, through applyEntry.
        const Row* r = findRow(config_entry_table, kRows, true, id);
        if (r == nullptr) {
            // An unknown ID does not fail the load, so a packet may carry entries this table
            // lacks. IDs from 0x8000 to 0x10000 are passed over without a message, and others are
            // logged.
            if (id < 0x8000u || id > 0x10000u) {
                TLOG(TOUCH_LOG_ERR,
                     "\t\tUnrecognized entry -- Value in config file, not found in code.  ID: "
                     "0x%06x, %d\n",
                     static_cast<unsigned>(id), static_cast<int>(id));
            }
            // The body still has to be read past, or its bytes would be taken for the next header.
            st = ToolCfgSkipBytes(w.stream, body, nullptr);
        } else if (r->entry_type != type || size < r->min_size || size > r->max_size) {
            // A wrong type ends up here as well as a wrong size, with the same message. The entry
            // is dropped and the load goes on, so the field keeps its earlier content, which is
            // zero when the load was started by vrex_init_config.
            TLOG(TOUCH_LOG_ERR,
                 "\t\tValue in config file rejected -- incorrect size.  ID: 0x%06x\n",
                 static_cast<unsigned>(id));
            st = ToolCfgSkipBytes(w.stream, body, nullptr);
        } else {
            st = applyEntry(w, *r, type, body, depth);
        }
        // Failure is the only status that stops the walk; after any other one the loop goes on
        // until the declared sizes are used up.
        if (st == TOOL_STATUS_FAILURE) return st;
    }
    return TOOL_STATUS_SUCCESS;
}

}  // namespace

extern "C" {

// Fills the record in place and does not clear it first: fields without an entry keep what they
// held, and a failed call may leave some fields changed. A caller that needs all or nothing has to
// pass a scratch record, as vrex_init_config does.
toolStatus_type ToolProcessCfgAlgoSubpkt(toolDataAccess_type* access, toolCfgType_type type,
                                         const toolCfgEntryDefine_type* table, uint32_t rows,
                                         cfgStatusStruct_type* status,
                                         cfgEntryStructures_type* cfg_entry, uint32_t size,
                                         ToolSubpktCkSm_type* cksm) {
    (void)cksm;
    // The status record is required as well, since the version entries and the presence flag are
    // written to it. A missing pointer or another packet type fails before anything is read from
    // the stream.
    if (access == nullptr || table == nullptr || cfg_entry == nullptr || status == nullptr ||
        rows == 0 || type != TOOL_CFG_TYPE_CFG || cfg_entry->config == nullptr) {
        return TOOL_STATUS_FAILURE;
    }
    // The walk knows one table: the record's.
    if (table != config_entry_table || rows != kRows) return TOOL_STATUS_FAILURE;
    Walk w{.stream = access, .status = status, .config = cfg_entry->config};
    // size is the number of bytes the walk may use up. It has to be the length of the sub-packet
    // itself, because entries are checked against this number.
    toolStatus_type st = walkEntries(w, size, 0);
    return st == TOOL_STATUS_END_OF_DATA ? static_cast<toolStatus_type>(TOOL_STATUS_SUCCESS) : st;
}

// Loads a configuration from a block of memory and returns 0, or -1 with *config unchanged. The
// stream objects live on this stack frame and are needed only during the call. The structural
// limits are not looked at here: vrex_init and vrex_set_config check them when they are given the
// record.
int vrex_init_config(vrex_config_type* config, void* data, unsigned size) {
    if (config == nullptr || data == nullptr || size == 0) return -1;
    toolDataMem_type mem;
    toolDataAccess_type access;
    ToolInitMemStream(&access, &mem, data, size);

    // The record is too large for a small stack: the two first-layer weight tables alone can hold
    // 40000 floats each, together 320000 bytes.
    vrex_config_type* tmp = static_cast<vrex_config_type*>(MM_MALLOC(sizeof(vrex_config_type)));
    if (tmp == nullptr) {
        TLOG(TOUCH_LOG_ERR, "insufficient memory!");
        return -1;
    }
    // Gives entries that are absent or skipped the defined value 0, since the walk writes only the
    // fields it finds in the packet.
    memset(tmp, 0, sizeof(*tmp));
    cfgStatusStruct_type status{};
    status.cfg_present = true;
    status.parse_status = TOOL_STATUS_FAILURE;
    // The gesture and SRE records are left null because the walk here uses the algorithm
    // configuration alone.
    cfgEntryStructures_type entries{.config = tmp, .gesture_cfg = nullptr, .sre_cfg = nullptr};
    status.parse_status = ToolProcessCfgAlgoSubpkt(&access, TOOL_CFG_TYPE_CFG, config_entry_table,
                                                   kRows, &status, &entries, size, nullptr);
    // Skipped entries do not count against the result. A packet with unknown IDs still loads, and
    // -1 stands for broken framing, nesting that is too deep or a failure reported by the parser
    // helpers.
    const bool ok = status.parse_status == TOOL_STATUS_SUCCESS;
    // The scratch record replaces the caller's as a whole, so after a successful load nothing of
    // the earlier configuration remains, not even in fields the packet did not mention.
    if (ok) memcpy(config, tmp, sizeof(*config));
    MM_FREE(tmp);
    return ok ? 0 : -1;
}

// The count to pass with config_entry_table to ToolProcessCfgAlgoSubpkt, which refuses any other
// number of rows.
uint32_t vrex_get_config_entry_table_size(void) {
    return kRows;
}

void ToolPrintCfg(const vrex_config_type* config) {
    (void)config;
}

void ToolPrintEnvCfg(const env_config_type* config) {
    (void)config;
}

}  // extern "C"
