// The algorithm configuration loader, from packets built as a host builds
// them: where each entry lands, what is skipped and reported, and which
// payloads fail whole and leave the caller's record as it was.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "algo/vrex_config.h"
#include "algo/vrex_config_table.h"
#include "common/touch_log.h"
#include "config_support.h"

namespace cfgtest {
namespace {

// The map that wraps other entries. Rows inside it are looked up as at top level, so 0x100 lands
// in lcd.numTxLine with or without it.
constexpr uint32_t kContainer = 0x10;
// A nonzero fill. After a successful load, a field that still holds it was not replaced; after a
// failed one, the whole record must still hold it.
constexpr uint8_t kPattern = 0xA5;

// Repeats the loader's message text, so a change of wording there has to be made here too. The ID
// is padded to six hex digits: 0x111 gives "ID: 0x000111".
std::string Rejected(uint32_t id) {
    char b[128];
    snprintf(b, sizeof b,
             "parser: \t\tValue in config file rejected -- incorrect size.  ID: 0x%06x",
             static_cast<unsigned>(id));
    return b;
}

// Prints the ID twice, in hex and in decimal: 0x7FFF gives "0x007fff, 32767". The two tabs set
// this message apart from kNotAnElementRow, so neither text is contained in the other.
std::string Unrecognized(uint32_t id) {
    char b[160];
    snprintf(b, sizeof b,
             "parser: \t\tUnrecognized entry -- Value in config file, not found in code.  ID: "
             "0x%06x, %d",
             static_cast<unsigned>(id), static_cast<int>(id));
    return b;
}

// Both numbers count from the start of the enclosing payload: first the bytes it has, then the
// offset where the entry would end.
std::string Overrun(uint32_t payload, uint32_t reach) {
    char b[96];
    snprintf(b, sizeof b, "parser: Overrun payload: %u, %u", static_cast<unsigned>(payload),
             static_cast<unsigned>(reach));
    return b;
}

std::string UnexpectedSize(uint32_t size) {
    char b[64];
    snprintf(b, sizeof b, "parser: Unexpected size: %u", static_cast<unsigned>(size));
    return b;
}

// Names no ID, so a case that expects it shows only that some value was out of bounds. Which value
// was stored is seen from the fields the case lists.
const std::string kOutOfBounds = "parser: \t\tOut of bounds";
// A row that is not one of the element's own, met inside an array-of-maps element.
const std::string kNotAnElementRow = "parser: Unrecognized entry";
// Four nested containers still load; the fifth level gives this message and fails the whole
// payload.
const std::string kTooDeep = "parser: Entry nesting too deep!";

Entry Container(Entries children) {
    return Entry::Map(kContainer, std::move(children));
}

// Wraps from the inside out: a depth of 2 gives a container holding a container holding the inner
// entry, and a depth of 0 returns the entry unchanged.
Entry Nest(int depth, Entry inner) {
    for (int i = 0; i < depth; i++) inner = Container({inner});
    return inner;
}

// The ID is 0 because array elements are told apart by their position, not by an ID.
Entry Element(Entries rows) {
    return Entry::Map(0, std::move(rows));
}

// Exactly the expected parser messages, each at level 3, and no others.
void ExpectParserLog(const std::vector<std::string>& logs) {
    for (const std::string& m : logs) {
        // A message may be expected several times. Each copy in the list counts towards the number
        // wanted, so four equal lines demand exactly four in the log.
        size_t want = 0;
        for (const std::string& n : logs) want += n == m ? 1 : 0;
        EXPECT_EQ(want, Count(m, TOUCH_LOG_ERR)) << m;
    }
    // The loop above can't see a message nobody listed; comparing the totals does. The whole
    // parser log is printed on a mismatch, since the count alone would not tell which line is
    // extra.
    const std::vector<std::string> all = LinesWith("parser: ");
    EXPECT_EQ(logs.size(), all.size());
    if (logs.size() != all.size()) {
        for (const std::string& l : all) ADD_FAILURE() << "logged: " << l;
    }
}

struct LoadCase {
    std::string name;
    Entries entries;
    // The fields that must hold a value. Anything not listed has to read 0, so a stray write shows
    // up without being named.
    std::vector<Field> expect = {};
    // Left out, it demands a silent load, not merely an unchecked log.
    std::vector<std::string> logs = {};
};

class LoadTest : public ConfigTest, public ::testing::WithParamInterface<LoadCase> {};

// The caller's record starts as a pattern: a success replaces all of it.
TEST_P(LoadTest, EntriesLandInTheirFieldsAndTheRestReadsZero) {
    const LoadCase& c = GetParam();
    Record rec = NewRecord(kPattern);
    // Success is required even where messages are expected: a rejected, unknown or out-of-bounds
    // entry is reported and the load goes on. Only a payload that can't be walked fails, which
    // FailTest covers.
    ASSERT_EQ(0, Load(rec.get(), c.entries));
    ExpectOnly(*rec, c.expect);
    ExpectParserLog(c.logs);
}

// One case per value type, then the special ones. A one-byte value aimed at a wider field fills
// its low byte, and the rest is already 0, so the field reads as the plain number: 0x20 into
// buttonGain[1] reads 0x20.
std::vector<LoadCase> ScalarCases() {
    // Out-of-bounds values are stored all the same, so 70 Tx lines reach the record and must be
    // caught by the structure check. A bool is the exception: 2 is reported but reads as 1. The
    // version rows 0x0 and 0x1 are accepted silently and change no field of the record.
    return {
        {.name = "OnlyTxLineInTheContainer",
         .entries = {Container({Entry::I32(0x100, 16)})},
         .expect = {FIELD(lcd.numTxLine, 16)}},
        {.name = "Int32Negative",
         .entries = {Entry::I32(0x325, -1)},
         .expect = {FIELD(touchDetection.gloveModeTimeout, -1)}},
        {.name = "Uint32",
         .entries = {Entry::U32(0x701, 4000)},
         .expect = {FIELD(outputLinearityIir.groupDelayMultiplierQ4_short, 4000)}},
        {.name = "Uint16", .entries = {Entry::U16(0x116, 77)}, .expect = {FIELD(lcd.panel_ID, 77)}},
        {.name = "Int16",
         .entries = {Entry::I16(0x30B, -123)},
         .expect = {FIELD(touchDetection.negativeTouchThd, -123)}},
        {.name = "Uint8", .entries = {Entry::U8(0x201, 3)}, .expect = {FIELD(reportMode, 3)}},
        {.name = "Uint8IntoTheLowByteOfAWiderField",
         .entries = {Entry::U8(0x160A, 0x20)},
         .expect = {FIELD(buttonDetection.buttonGain[1], 0x20)}},
        {.name = "Bool", .entries = {Entry::Bool(0x10A, 1)}, .expect = {FIELD(lcd.coordSwapXY, 1)}},
        {.name = "BoolIntoTheLowByteOfAWiderField",
         .entries = {Entry::Bool(0x504, 1)},
         .expect = {FIELD(baselineProcess.baselineUpdateEnabled, 1)}},
        {.name = "Float",
         .entries = {Entry::Float(0x104, 52.5f)},
         .expect = {FIELD(lcd.pixelPitchTxUm, 52.5f)}},
        {.name = "DeepInTheRecord",
         .entries = {Entry::Float(0x1137, -0.75f), Entry::I32(0x200, 90)},
         .expect = {FIELD(neural_lgt.g_final_aaded_min, -0.75f), FIELD(maxReportRate, 90)}},
        {.name = "EnvironmentRowsLandInTheGovernorRecord",
         .entries = {Container({Entry::Bool(0x10000, 1), Entry::I32(0x10003, 500),
                                Entry::U32(0x10004, 16777215), Entry::Float(0x10027, 0.5f),
                                Entry::U16(0x10012, 3), Entry::I32(0x10014, 120),
                                Entry::Bool(0x10048, 1)})},
         .expect = {FIELD(envGov.enabled, 1), FIELD(envGov.freqSearchIntervalMs, 500),
                    FIELD(envGov.freqSearchRecurLimitMs, 16777215),
                    FIELD(envGov.significantNoiseChangePercent, 0.5f),
                    FIELD(envGov.currAfeSetting.opPtIndex, 3),
                    FIELD(envGov.currAfeSetting.reportRate, 120),
                    FIELD(envGov.signature_based_spatial_filter_enabled, 1)}},
        {.name = "VersionRowsAreNotStoredInTheRecord",
         .entries = {Entry::U32(0x0, 3), Entry::U32(0x1, 7)},
         .expect = {}},
        {.name = "VersionRowsInTheContainer",
         .entries = {Container({Entry::U32(0x0, 3), Entry::U32(0x1, 7), Entry::I32(0x101, 32)})},
         .expect = {FIELD(lcd.numRxLine, 32)}},
        {.name = "OutOfBoundsValueIsReportedAndStored",
         .entries = {Entry::I32(0x100, 70)},
         .expect = {FIELD(lcd.numTxLine, 70)},
         .logs = {kOutOfBounds}},
        {.name = "OutOfBoundsFloatIsReportedAndStored",
         .entries = {Entry::Float(0xB01, 50.0f)},
         .expect = {FIELD(noiseRobustness.spikeHeightThresholdFactor, 50.0f)},
         .logs = {kOutOfBounds}},
        {.name = "BoolAboveOneReadsSet",
         .entries = {Entry::Bool(0x10B, 2)},
         .expect = {FIELD(lcd.sensorFlipX, 1)},
         .logs = {kOutOfBounds}},
        {.name = "LaterEntryOverwritesEarlier",
         .entries = {Entry::I32(0x100, 16), Container({Entry::I32(0x100, 20)})},
         .expect = {FIELD(lcd.numTxLine, 20)}},
        {.name = "FourNestedContainers",
         .entries = {Nest(4, Entry::I32(0x100, 16))},
         .expect = {FIELD(lcd.numTxLine, 16)}},
    };
}
INSTANTIATE_TEST_SUITE_P(Scalars, LoadTest, ::testing::ValuesIn(ScalarCases()), CaseName<LoadCase>);

std::vector<LoadCase> ArrayCases() {
    // 52 values are exactly what a sensor position table holds; the 53rd value added below makes
    // the smallest array that is too large.
    const std::vector<float> f52 = Ramp<float>(52, -20.5f, 1000.0f);
    std::vector<float> f53 = f52;
    f53.push_back(7.0f);
    // Placed behind a refused entry. If it still lands in lcd.numRxLine, the walker stepped over
    // the bad entry by its size and stayed aligned.
    const Entry after = Entry::I32(0x101, 32);
    // A scalar array is filled without gaps: an element of the wrong type or size is skipped
    // silently and uses up no index. In the second case 4.5 is the fifth element sent, yet it
    // lands at index 1, right behind 1.5.
    std::vector<LoadCase> cases = {
        {.name = "FloatsFromIndexZero",
         .entries = {Entry::Array(0x111,
                                  Elements(Entry::Float, std::vector<float>{1.5f, 2.5f, 3.5f}))},
         .expect = {FIELDS(lcd.sensorPositionTableTxUm, (std::vector<float>{1.5f, 2.5f, 3.5f}))}},
        {.name = "WrongTypeAndWrongSizeElementsAreSkipped",
         .entries = {Entry::Array(
             0x111, {Entry::Float(0, 1.5f), Entry::I32(0, 7), Entry::Raw(0, cfgpkt::kFloat, {1, 2}),
                     Entry::Raw(0, cfgpkt::kFloat, {1, 2, 3, 4, 5, 6}), Entry::Float(0, 4.5f)})},
         .expect = {FIELDS(lcd.sensorPositionTableTxUm, (std::vector<float>{1.5f, 4.5f}))}},
        {.name = "FiftyTwoFloatsFillTheTable",
         .entries = {Entry::Array(0x112, Elements(Entry::Float, f52)), after},
         .expect = {FIELDS(lcd.sensorPositionTableRxUm, f52), FIELD(lcd.numRxLine, 32)}},
        {.name = "FiftyThreeFloatsAreRefusedWhole",
         .entries = {Entry::Array(0x111, Elements(Entry::Float, f53)), after},
         .expect = {FIELD(lcd.numRxLine, 32)},
         .logs = {Rejected(0x111)}},
        {.name = "Uint16Table",
         .entries = {Entry::Array(0x118, Elements(Entry::U16, Ramp<uint16_t>(52, 0, 1)))},
         .expect = {FIELDS(lcd.txSelfCapGroupA, Ramp<uint16_t>(52, 0, 1))}},
        {.name = "OutOfBoundsElementIsReportedAndStored",
         .entries = {Entry::Array(0x118, Elements(Entry::U16, std::vector<uint16_t>{5, 200}))},
         .expect = {FIELDS(lcd.txSelfCapGroupA, (std::vector<uint16_t>{5, 200}))},
         .logs = {kOutOfBounds}},
        {.name = "Int16Table",
         .entries = {Entry::Array(0x1109,
                                  Elements(Entry::I16, std::vector<int16_t>{-32767, 0, 32767}))},
         .expect = {FIELDS(fingerSeparation.gmm.classifer_gConstTwo,
                           (std::vector<int16_t>{-32767, 0, 32767}))}},
    };
    // The bias tables hold 100 and 4 values; the weights behind them stay 0.
    struct Biases {
        const char* name;
        uint32_t id;
        // The field is given as an offset because the loop below handles all four tables with the
        // same code.
        size_t offset;
        size_t count;
    };
    // Name, entry ID, field, values the field holds.
    const Biases biases[] = {
        {"HiddenBiases", 0x111F, offsetof(vrex_config_type, neural.g_b_layer_one), 100},
        {"OutputBiases", 0x1121, offsetof(vrex_config_type, neural.g_b_output_layer), 4},
        {"GateHiddenBiases", 0x1138, offsetof(vrex_config_type, neural_lgt.g_b_layer_one), 100},
        {"GateOutputBiases", 0x113A, offsetof(vrex_config_type, neural_lgt.g_b_output_layer), 4},
    };
    // Two cases per table: a full one that must land, and one with a single value more that must
    // be refused whole. With 8 bytes of header and 12 per float, 100 biases make 1,208 bytes and
    // 101 make 1,220, so the size alone gives the surplus away.
    for (const Biases& b : biases) {
        const std::vector<float> full = Ramp<float>(b.count, 0.25f, 0.5f);
        // Without the refusal, the last value would be written into whatever follows the bias
        // table in the record.
        const std::vector<float> over = Ramp<float>(b.count + 1, 0.25f, 0.5f);
        cases.push_back({.name = std::string(b.name) + "TakeTheirField",
                         .entries = {Entry::Array(b.id, Elements(Entry::Float, full))},
                         .expect = {FieldOf(b.name, b.offset, full)}});
        cases.push_back({.name = std::string(b.name) + "RefuseOneMore",
                         .entries = {Entry::Array(b.id, Elements(Entry::Float, over)), after},
                         .expect = {FIELD(lcd.numRxLine, 32)},
                         .logs = {Rejected(b.id)}});
    }
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Arrays, LoadTest, ::testing::ValuesIn(ArrayCases()), CaseName<LoadCase>);

std::vector<LoadCase> MapArrayCases() {
    // As many values as a whole image has pixels, so both the first and the last cell of the
    // target are tested.
    const std::vector<int16_t> golden = Ramp<int16_t>(VREX_MAX_PIXELS, -1040, 1);
    // An empty element still uses up its index. The empty ones move the full element to the last
    // operating point, index 9, where a write past its image would leave the table.
    Entries lastOpPtFull(VREX_NUM_NORMALIZATION_OP_PTS - 1, Element({}));
    lastOpPtFull.push_back(Element({Entry::Array(0x53F, Elements(Entry::I16, golden))}));
    // One element more than the field holds, each small enough to pass the
    // entry size: the extra one must not reach the field behind the table.
    auto overfull = [](uint32_t id, size_t n, Entry row) {
        // Each element carries a single small row. For the hover table, 11 elements of 18 bytes
        // and the header make 206 bytes, while ten elements with both rows would need 288. The
        // entry size can't reveal the extra element, so the loader has to count.
        Entries e(n + 1, Element({row}));
        return Entry::Array(id, e);
    };
    // Lists the pk of each hover row: the offset of the first one, then one element size further
    // per row, all expected to be -3. The list ends at the last row, so a value written by the
    // surplus element would appear as a nonzero byte nobody expects.
    const std::vector<Field> hoverPk =
        Strided<int16_t>("hoverDetectThd[].pk",
                         offsetof(vrex_config_type, touchDetection.hoverDetectThd) +
                             offsetof(vrex_config_hover_thd_type, pk),
                         sizeof(vrex_config_hover_thd_type), VREX_NUM_HOVER_ROWS, -3);
    const std::vector<Field> gaussHalf =
        Strided<int32_t>("pGaussianFilterSpec[].halfWndSize",
                         offsetof(vrex_config_type, noiseRobustness.pGaussianFilterSpec) +
                             offsetof(vrex_config_gaussian_filter_type, halfWndSize),
                         sizeof(vrex_config_gaussian_filter_type), VREX_MAX_GAUSSIAN_FILTERS, 5);
    // The same pattern for the governor's thresholds. The surplus element is dropped without a
    // message, which is why these three cases list no logs.
    const std::vector<Field> opPtHw =
        Strided<int32_t>("afeOpPtThresholds[].hwNoiseRecoveryThresh",
                         offsetof(vrex_config_type, envGov.afeOpPtThresholds) +
                             offsetof(env_afe_op_pt_thresholds_type, hwNoiseRecoveryThresh),
                         sizeof(env_afe_op_pt_thresholds_type), VREX_MAX_AFE_OP_PT_THRESHOLDS, 9);
    // Two kinds of bad element behave differently. One that holds only foreign rows still takes
    // its index, so in ForeignRowsInsideAnElementAreSkipped the third element lands at [2]. One
    // that is larger than all its rows together is skipped as a whole and takes none: 8 + 3 * 10 =
    // 38 bytes against 8 + 2 * 10 = 28, so the element after it lands at [0].
    return {
        {.name = "HoverThresholds",
         .entries = {Entry::Array(0x319, {Element({Entry::U16(0x31A, 10), Entry::I16(0x31B, -5)}),
                                          Element({Entry::I16(0x31B, 300), Entry::U16(0x31A, 20)}),
                                          Element({Entry::I16(0x31B, 7)})})},
         .expect = {FIELD(touchDetection.hoverDetectThd[0].pixelCnt, 10),
                    FIELD(touchDetection.hoverDetectThd[0].pk, -5),
                    FIELD(touchDetection.hoverDetectThd[1].pixelCnt, 20),
                    FIELD(touchDetection.hoverDetectThd[1].pk, 300),
                    FIELD(touchDetection.hoverDetectThd[2].pk, 7)}},
        {.name = "HoverLiftThresholds",
         .entries = {Entry::Array(0x31C,
                                  {Element({Entry::U16(0x31D, 650)}),
                                   Element({Entry::U16(0x31D, 11), Entry::I16(0x31E, -2)})})},
         .expect = {FIELD(touchDetection.hoverLiftDetectThd[0].pixelCnt, 650),
                    FIELD(touchDetection.hoverLiftDetectThd[1].pixelCnt, 11),
                    FIELD(touchDetection.hoverLiftDetectThd[1].pk, -2)}},
        {.name = "NormalizationOperatingPoints",
         .entries = {Container({Entry::Array(
             0x51A,
             {Element({Entry::I16(0x531, 500),
                       Entry::Array(0x51C, Elements(Entry::I16, std::vector<int16_t>{1, 2, 3})),
                       Entry::Array(0x532, Elements(Entry::I16, std::vector<int16_t>{4, 5})),
                       Entry::Array(0x53F, Elements(Entry::I16, std::vector<int16_t>{-6}))}),
              Element({Entry::Array(0x53F, Elements(Entry::I16, std::vector<int16_t>{9}))})})})},
         .expect = {FIELD(imageNormalizationOpPt[0].targetPeak, 500),
                    FIELDS(imageNormalizationOpPt[0].golden2dDiffBaseline,
                           (std::vector<int16_t>{1, 2, 3})),
                    FIELDS(imageNormalizationOpPt[0].signalPeaks, (std::vector<int16_t>{4, 5})),
                    FIELD(imageNormalizationOpPt[0].goldenMutualBaseline[0], -6),
                    FIELD(imageNormalizationOpPt[1].goldenMutualBaseline[0], 9)}},
        {.name = "LastOperatingPointTakesAWholeImage",
         .entries = {Entry::Array(0x51A, lastOpPtFull)},
         .expect = {FIELDS(imageNormalizationOpPt[9].goldenMutualBaseline, golden)}},
        {.name = "NoiseLevels",
         .entries = {Entry::Array(
             0x601, {Element({Entry::U16(0x602, 4), Entry::U16(0x603, 7), Entry::U16(0x607, 3)}),
                     Element({Entry::U16(0x606, 9)})})},
         .expect = {FIELD(frameDataFiltering.noiseLevel[0].linearAvgFrameCount, 4),
                    FIELD(frameDataFiltering.noiseLevel[0].smoothingFactor, 7),
                    FIELD(frameDataFiltering.noiseLevel[0].avgWindowWidth, 3),
                    FIELD(frameDataFiltering.noiseLevel[1].trackingFactor, 9)}},
        {.name = "GaussianFilters",
         .entries = {Entry::I32(0xB07, 2),
                     Entry::Array(0xB08,
                                  {Element({Entry::Float(0xB09, 1.5f), Entry::I32(0xB0A, 7)}),
                                   Element({Entry::I32(0xB0A, 3), Entry::Float(0xB09, 0.5f)})})},
         .expect = {FIELD(noiseRobustness.numGaussianFilters, 2),
                    FIELD(noiseRobustness.pGaussianFilterSpec[0].sigma, 1.5f),
                    FIELD(noiseRobustness.pGaussianFilterSpec[0].halfWndSize, 7),
                    FIELD(noiseRobustness.pGaussianFilterSpec[1].sigma, 0.5f),
                    FIELD(noiseRobustness.pGaussianFilterSpec[1].halfWndSize, 3)}},
        {.name = "OperatingPointThresholdsLandInTheGovernorRecord",
         .entries = {Entry::Array(
             0x1000B, {Element({Entry::Float(0x1000C, 1.5f), Entry::Float(0x1000D, 0.25f),
                                Entry::I32(0x1000E, 3000), Entry::I32(0x1000F, 200)}),
                       Element({Entry::I32(0x1000E, 10)})})},
         .expect = {FIELD(envGov.afeOpPtThresholds[0].fwNoiseMitigationThresh, 1.5f),
                    FIELD(envGov.afeOpPtThresholds[0].fwNoiseRecoveryThresh, 0.25f),
                    FIELD(envGov.afeOpPtThresholds[0].hwNoiseMitigationThresh, 3000),
                    FIELD(envGov.afeOpPtThresholds[0].hwNoiseRecoveryThresh, 200),
                    FIELD(envGov.afeOpPtThresholds[1].hwNoiseMitigationThresh, 10)}},
        // Rows of the record, or of another array's elements, would land at an
        // element-relative offset: they are skipped inside an element.
        {.name = "ForeignRowsInsideAnElementAreSkipped",
         .entries = {Entry::Array(
                         0x319, {Element({Entry::I32(0xB0A, 5)}), Element({Entry::I32(0x100, 16)}),
                                 Element({Entry::U16(0x31A, 10), Entry::U8(0x201, 3)})}),
                     Entry::Array(0x51A,
                                  {Element({Entry::Array(
                                      0x111, Elements(Entry::Float, std::vector<float>{1.0f}))})})},
         .expect = {FIELD(touchDetection.hoverDetectThd[2].pixelCnt, 10)},
         .logs = {kNotAnElementRow, kNotAnElementRow, kNotAnElementRow, kNotAnElementRow}},
        {.name = "ElementRowsAtTopLevelAreUnrecognized",
         .entries = {Container({Entry::U16(0x31A, 10), Entry::Float(0x1000C, 1.0f),
                                Entry::I32(0xB0A, 3)}),
                     Entry::I16(0x531, 4)},
         .expect = {},
         .logs = {Unrecognized(0x31A), Unrecognized(0x1000C), Unrecognized(0xB0A),
                  Unrecognized(0x531)}},
        {.name = "HoverTableTakesTenElements",
         .entries = {overfull(0x319, VREX_NUM_HOVER_ROWS, Entry::I16(0x31B, -3))},
         .expect = hoverPk},
        {.name = "GaussianTableTakesSixteenElements",
         .entries = {overfull(0xB08, VREX_MAX_GAUSSIAN_FILTERS, Entry::I32(0xB0A, 5))},
         .expect = gaussHalf},
        {.name = "ThresholdTableTakesThirtyTwoElements",
         .entries = {overfull(0x1000B, VREX_MAX_AFE_OP_PT_THRESHOLDS, Entry::I32(0x1000F, 9))},
         .expect = opPtHw},
        {.name = "ElementLargerThanItsRowsIsSkipped",
         .entries = {Entry::Array(
             0x319, {Element({Entry::U16(0x31A, 1), Entry::I16(0x31B, 2), Entry::I16(0x31B, 3)}),
                     Element({Entry::U16(0x31A, 4)})})},
         .expect = {FIELD(touchDetection.hoverDetectThd[0].pixelCnt, 4)}},
    };
}
INSTANTIATE_TEST_SUITE_P(MapArrays, LoadTest, ::testing::ValuesIn(MapArrayCases()),
                         CaseName<LoadCase>);

std::vector<LoadCase> SkipCases() {
    const Entry after = Entry::I32(0x101, 32);
    // A well-formed entry of 12 bytes, so nothing but its ID can decide whether it is reported.
    auto unknown = [](uint32_t id) { return Entry::Raw(id, cfgpkt::kU32, {1, 2, 3, 4}); };
    // Unknown IDs from 0x8000 to 0xFFFF are passed over silently, tested at both ends and in
    // between; those just outside, 0x7FFF and 0x10049, are reported. The last cases end with an
    // entry that is only a header: it finishes exactly on the end of the payload, and that must
    // not count as an overrun.
    return {
        {.name = "TenByteTxLineIsRejected",
         .entries = {Entry::Raw(0x100, cfgpkt::kI32, {16, 0}), after},
         .expect = {FIELD(lcd.numRxLine, 32)},
         .logs = {Rejected(0x100)}},
        {.name = "WrongTypeIsRejected",
         .entries = {Container({Entry::U32(0x100, 16), after})},
         .expect = {FIELD(lcd.numRxLine, 32)},
         .logs = {Rejected(0x100)}},
        {.name = "ScalarWhereAMapIsExpected",
         .entries = {Entry::I32(kContainer, 1), after},
         .expect = {FIELD(lcd.numRxLine, 32)},
         .logs = {Rejected(kContainer)}},
        {.name = "Id7FFFIsReported",
         .entries = {unknown(0x7FFF), after},
         .expect = {FIELD(lcd.numRxLine, 32)},
         .logs = {Unrecognized(0x7FFF)}},
        {.name = "Id8000IsSilent",
         .entries = {unknown(0x8000), after},
         .expect = {FIELD(lcd.numRxLine, 32)}},
        {.name = "Id9000IsSilent",
         .entries = {Container({unknown(0x9000), after})},
         .expect = {FIELD(lcd.numRxLine, 32)}},
        {.name = "IdFFFFIsSilent",
         .entries = {unknown(0xFFFF), after},
         .expect = {FIELD(lcd.numRxLine, 32)}},
        {.name = "Id10049IsReported",
         .entries = {unknown(0x10049), after},
         .expect = {FIELD(lcd.numRxLine, 32)},
         .logs = {Unrecognized(0x10049)}},
        {.name = "Id20000IsReported",
         .entries = {unknown(0x20000), after},
         .expect = {FIELD(lcd.numRxLine, 32)},
         .logs = {Unrecognized(0x20000)}},
        {.name = "IdFFFFFFIsReported",
         .entries = {unknown(0xFFFFFF), after},
         .expect = {FIELD(lcd.numRxLine, 32)},
         .logs = {Unrecognized(0xFFFFFF)}},
        {.name = "EmptyContainer", .entries = {Container({})}, .expect = {}},
        {.name = "HeaderOnlyEntryLast",
         .entries = {after, Entry::Raw(0x9000, cfgpkt::kBlob, {})},
         .expect = {FIELD(lcd.numRxLine, 32)}},
        {.name = "EmptyContainerLastInsideTheContainer",
         .entries = {Container({after, Container({})})},
         .expect = {FIELD(lcd.numRxLine, 32)}},
    };
}
INSTANTIATE_TEST_SUITE_P(Skips, LoadTest, ::testing::ValuesIn(SkipCases()), CaseName<LoadCase>);

TEST(LoadSizes, FiftyThreeFloatsMake644BytesAgainstAMaximumOf632) {
    const std::vector<float> f = Ramp<float>(53, 0.0f, 1.0f);
    // An entry has an 8-byte header, and a float element is such a header plus 4 bytes: 8 + 53 *
    // 12 = 644.
    EXPECT_EQ(644u, Entry::Array(0x111, Elements(Entry::Float, f)).TrueSize());
    const std::vector<float> f52(f.begin(), f.end() - 1);
    // One element less gives 8 + 52 * 12 = 632, the largest size the table's row lets through.
    EXPECT_EQ(632u, Entry::Array(0x111, Elements(Entry::Float, f52)).TrueSize());
}

struct FailCase {
    std::string name;
    cfgpkt::Bytes payload;
    // The one message expected. It shows that the load failed for the reason the case is about and
    // not for another.
    std::string log;
};

class FailTest : public ConfigTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailTest, FailsWholeAndLeavesTheRecordAsItWas) {
    const FailCase& c = GetParam();
    Record rec = NewRecord(kPattern);
    // A second record with the same fill serves as the reference for the comparison below.
    Record was = NewRecord(kPattern);
    EXPECT_EQ(-1, LoadBytes(rec.get(), c.payload));
    // Several payloads start with a valid entry for 0x100. The comparison over the whole record
    // shows that such an entry doesn't get through either: the loader works on a temporary and
    // replaces the caller's record only on success.
    EXPECT_EQ(0, memcmp(rec.get(), was.get(), sizeof(vrex_config_type)));
    EXPECT_EQ(1u, Count(c.log, TOUCH_LOG_ERR)) << c.log;
}

std::vector<FailCase> FailCases() {
    const Entry tx = Entry::I32(0x100, 16);
    Entry shortMap = Container({tx});
    // The container really takes 8 + 12 = 20 bytes. Claiming 18 leaves 10 for its content, so the
    // 12-byte child reaches past the end: Overrun(10, 12).
    shortMap.WithSize(18);
    // The numbers follow from the layout. In EntryReachesPastThePayload the second entry starts at
    // 12 and claims 20, which ends at 32 in a payload of 24. In HeaderCutShort five bytes follow
    // the first entry, so there are 17, while a full header would reach 20. Inside containers,
    // arrays and elements the offsets start again at 0. A size below 8 can't even cover the
    // header, and a size of 0 would never move the walker forward.
    return {
        {.name = "SizeFieldFour",
         .payload = Payload({tx, Entry::I32(0x101, 32).WithSize(4)}),
         .log = UnexpectedSize(4)},
        {.name = "SizeFieldFourInsideTheContainer",
         .payload = Payload({Container({tx, Entry::I32(0x101, 32).WithSize(4)})}),
         .log = UnexpectedSize(4)},
        {.name = "SizeFieldZero",
         .payload = Payload({Entry::I32(0x101, 32).WithSize(0), tx}),
         .log = UnexpectedSize(0)},
        {.name = "EntryReachesPastThePayload",
         .payload = Payload({tx, Entry::I32(0x101, 32).WithSize(20)}),
         .log = Overrun(24, 32)},
        {.name = "EntryReachesPastItsContainer",
         .payload = Payload({shortMap}),
         .log = Overrun(10, 12)},
        {.name = "HeaderCutShort",
         .payload = Payload({tx}, {0x01, 0x01, 0x00, 0x02, 0x0C}),
         .log = Overrun(17, 20)},
        {.name = "ArrayElementReachesPastTheArray",
         .payload = Payload({Entry::Array(0x111, {Entry::Float(0, 1.0f).WithSize(16)})}),
         .log = Overrun(12, 16)},
        {.name = "ArrayElementSizeBelowAHeader",
         .payload = Payload({Entry::Array(0x111, {Entry::Float(0, 1.0f).WithSize(7)})}),
         .log = UnexpectedSize(7)},
        {.name = "RowReachesPastItsMapElement",
         .payload = Payload({Entry::Array(0x319, {Element({Entry::U16(0x31A, 1).WithSize(12)})})}),
         .log = Overrun(10, 12)},
        {.name = "FiveNestedContainers", .payload = Payload({Nest(5, tx)}), .log = kTooDeep},
        {.name = "HundredNestedContainers", .payload = Payload({Nest(100, tx)}), .log = kTooDeep},
    };
}
INSTANTIATE_TEST_SUITE_P(Malformed, FailTest, ::testing::ValuesIn(FailCases()), CaseName<FailCase>);

using LoaderTest = ConfigTest;

TEST_F(LoaderTest, NoRecordNoPayloadOrNoBytesGiveMinusOne) {
    Record rec = NewRecord(kPattern);
    Record was = NewRecord(kPattern);
    cfgpkt::Bytes b = Payload({Entry::I32(0x100, 16)});
    // Taken before the three refused calls; the equal count after them shows that the arguments
    // are checked before the temporary is allocated.
    const uint64_t allocs = rovo_hook_heap_alloc_count();
    EXPECT_EQ(-1, vrex_init_config(nullptr, b.data(), static_cast<unsigned>(b.size())));
    EXPECT_EQ(-1, vrex_init_config(rec.get(), nullptr, static_cast<unsigned>(b.size())));
    // The pointer is valid here and only the length is 0. The loader treats that as an error,
    // unlike the walker, for which an empty payload is a success.
    EXPECT_EQ(-1, vrex_init_config(rec.get(), b.data(), 0));
    EXPECT_EQ(allocs, rovo_hook_heap_alloc_count());
    EXPECT_EQ(0, memcmp(rec.get(), was.get(), sizeof(vrex_config_type)));
}

TEST_F(LoaderTest, NoMemoryForTheTemporaryGivesMinusOne) {
    Record rec = NewRecord(kPattern);
    Record was = NewRecord(kPattern);
    // Makes the heap allocation of the coming load fail. The payload itself is good, so -1 can
    // only come from the missing memory.
    rovo_hook_fail(ROVO_FAIL_HEAP, 1);
    EXPECT_EQ(-1, Load(rec.get(), {Entry::I32(0x100, 16)}));
    // Confirms that the armed failure was really used up by the load; otherwise the test could
    // pass without reaching the allocation.
    EXPECT_TRUE(rovo_hook_fail_fired(ROVO_FAIL_HEAP));
    EXPECT_EQ(1u, Count("parser: insufficient memory!", TOUCH_LOG_ERR));
    EXPECT_EQ(0, memcmp(rec.get(), was.get(), sizeof(vrex_config_type)));
    // The next load has memory again.
    EXPECT_EQ(0, Load(rec.get(), {Entry::I32(0x100, 16)}));
    // The injected failure leaves nothing behind: the same record and payload now load as usual.
    ExpectOnly(*rec, {FIELD(lcd.numTxLine, 16)});
}

TEST_F(LoaderTest, TheTemporaryIsATrackedHeapBlock) {
    Record rec = NewRecord();
    // The statistics cover the whole heap, so only the difference from this snapshot says
    // something about the load.
    MM_Heap_Stats s0;
    MM_Memory_GetStats(&s0);
    ASSERT_EQ(0, Load(rec.get(), {Entry::I32(0x100, 16)}));
    MM_Heap_Stats s1;
    MM_Memory_GetStats(&s1);
    // At least, not exactly: the load may allocate more than the temporary, but a temporary held
    // on the stack or in static storage would not show up here at all.
    EXPECT_GE(s1.nTotalBytes - s0.nTotalBytes, sizeof(vrex_config_type));
    // The peak must cover what was in use before plus a whole record, since the temporary exists
    // beside it while the payload is walked.
    EXPECT_GE(s1.nMaxBytes, s0.nCurrBytes + sizeof(vrex_config_type));
}

TEST_F(LoaderTest, TableHasItsRows) {
    // The walker tests pass this constant as the row count, so it has to agree with the size the
    // table reports.
    EXPECT_EQ(static_cast<uint32_t>(VREX_CONFIG_TABLE_ROWS), vrex_get_config_entry_table_size());
}

// The walker itself: versions go to the status record, and it refuses what
// it cannot walk before reading anything.
class WalkerTest : public ConfigTest {
  protected:
    // Calls the walker directly, without vrex_init_config in front. The defaults make up a valid
    // call, so a test changes just the argument it is about; the two flags replace the access or
    // the entries structure with null.
    toolStatus_type Walk(const cfgpkt::Bytes& b, cfgStatusStruct_type* status,
                         vrex_config_type* config, toolCfgType_type type = TOOL_CFG_TYPE_CFG,
                         const toolCfgEntryDefine_type* table = config_entry_table,
                         uint32_t rows = VREX_CONFIG_TABLE_ROWS, bool withAccess = true,
                         bool withEntries = true) {
        toolDataMem_type mem;
        toolDataAccess_type access;
        // The stream refers to the caller's bytes and to these two locals, so all of them have to
        // outlive the walk below.
        ToolInitMemStream(&access, &mem, b.data(), static_cast<uint32_t>(b.size()));
        // Only the algorithm record has a target here; the other two stay null because the walk is
        // for the algorithm table.
        cfgEntryStructures_type entries{
            .config = config, .gesture_cfg = nullptr, .sre_cfg = nullptr};
        return ToolProcessCfgAlgoSubpkt(withAccess ? &access : nullptr, type, table, rows, status,
                                        withEntries ? &entries : nullptr,
                                        static_cast<uint32_t>(b.size()), nullptr);
    }
};

TEST_F(WalkerTest, VersionRowsGoToTheStatusRecord) {
    Record rec = NewRecord();
    cfgStatusStruct_type status{};
    const cfgpkt::Bytes b =
        Payload({Container({Entry::U32(0x0, 3), Entry::U32(0x1, 7), Entry::I32(0x100, 16)})});
    EXPECT_EQ(TOOL_STATUS_SUCCESS, Walk(b, &status, rec.get()));
    EXPECT_EQ(3u, status.major_version);
    EXPECT_EQ(7u, status.minor_version);
    // Set by the row for 0x100: a row that belongs to the algorithm marks it as present, which the
    // version rows alone don't do.
    EXPECT_TRUE(status.algo_cfg_present);
    // The versions went to the status record only; in the algorithm record nothing but the Tx
    // count may differ from 0.
    ExpectOnly(*rec, {FIELD(lcd.numTxLine, 16)});
}

TEST_F(WalkerTest, OnlyVersionRowsLeaveTheAlgorithmAbsent) {
    Record rec = NewRecord();
    cfgStatusStruct_type status{};
    EXPECT_EQ(TOOL_STATUS_SUCCESS, Walk(Payload({Entry::U32(0x1, 2)}), &status, rec.get()));
    EXPECT_EQ(2u, status.minor_version);
    // A packet can be walked successfully and still hold no algorithm configuration. A caller has
    // to look at this flag, as the return value doesn't tell.
    EXPECT_FALSE(status.algo_cfg_present);
    ExpectOnly(*rec, {});
}

TEST_F(WalkerTest, RefusesWhatItCannotWalk) {
    Record rec = NewRecord(kPattern);
    Record was = NewRecord(kPattern);
    cfgStatusStruct_type status{};
    // A valid entry on purpose: had one of the refused calls started to walk, it would have
    // overwritten the pattern in lcd.numTxLine.
    const cfgpkt::Bytes b = Payload({Entry::I32(0x100, 16)});
    const toolCfgEntryDefine_type* table = config_entry_table;
    const uint32_t rows = VREX_CONFIG_TABLE_ROWS;
    // Each call from here on spoils one argument and keeps the others valid: no access, no table,
    // no rows, no entries structure, no record, no status, and two types this walk does not
    // accept.
    EXPECT_EQ(TOOL_STATUS_FAILURE,
              Walk(b, &status, rec.get(), TOOL_CFG_TYPE_CFG, table, rows, false));
    EXPECT_EQ(TOOL_STATUS_FAILURE, Walk(b, &status, rec.get(), TOOL_CFG_TYPE_CFG, nullptr, rows));
    EXPECT_EQ(TOOL_STATUS_FAILURE, Walk(b, &status, rec.get(), TOOL_CFG_TYPE_CFG, table, 0));
    EXPECT_EQ(TOOL_STATUS_FAILURE,
              Walk(b, &status, rec.get(), TOOL_CFG_TYPE_CFG, table, rows, true, false));
    EXPECT_EQ(TOOL_STATUS_FAILURE, Walk(b, &status, nullptr));
    EXPECT_EQ(TOOL_STATUS_FAILURE, Walk(b, nullptr, rec.get()));
    EXPECT_EQ(TOOL_STATUS_FAILURE, Walk(b, &status, rec.get(), TOOL_CFG_TYPE_VERSION));
    EXPECT_EQ(TOOL_STATUS_FAILURE, Walk(b, &status, rec.get(), TOOL_CFG_TYPE_ENV_CFG));
    // One comparison covers all the refused calls, since any write by one of them would still be
    // there.
    EXPECT_EQ(0, memcmp(rec.get(), was.get(), sizeof(vrex_config_type)));
    // Nothing to walk is a success that changes nothing.
    EXPECT_EQ(TOOL_STATUS_SUCCESS, Walk({}, &status, rec.get()));
    EXPECT_EQ(0, memcmp(rec.get(), was.get(), sizeof(vrex_config_type)));
}

}  // namespace
}  // namespace cfgtest
