// The engine's configuration walk: sub-packets applied in order, the version
// test after each, and a packet that does not parse leaving the record.
#include "aue_fixture.h"
#include "auecfg/auecfg.h"
#include "common/touch_log.h"
#include "dak/dak_hooks.h"
#include "named_cases.h"

namespace auetest {
namespace {

using cfgpkt::Entry;

// One walk over a packet made of subs. The expected fields are checked for failing results too,
// because a failed walk can still have changed the record.
struct ConfigCase {
    const char* name;
    std::vector<cfgpkt::SubPacket> subs;
    AueRet result;
    int32_t maxStrokes;  // what the record holds afterwards (starts at 3)
    int32_t reportRate;  // starts at 0
};
using named_cases::CaseName;
using named_cases::PrintTo;

class AueConfigTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(AueConfigTest, SubPacketsApplyInOrderAndTheVersionIsTestedAfterEach) {
    const ConfigCase& c = GetParam();
    AueConfigParams p{};
    // A start value other than 0 separates a field the walk left alone (still 3) from one that was
    // cleared.
    p.sStrokeParams.sPreProcParams.nMaxStrokes = 3;
    // An empty list stands for bytes that are no packet at all, here 1, 2, 3, 4; the walk must
    // then fail and leave both fields as they started.
    cfgpkt::Bytes pkt = c.subs.empty() ? cfgpkt::Bytes{1, 2, 3, 4} : Packet(c.subs);
    // The descriptor only points at the bytes of pkt, which must outlive the parse call.
    AueCfgParamPkt in{pkt.data(), static_cast<int>(pkt.size())};
    EXPECT_EQ(c.result, AueParseConfigParams(&in, &p));
    EXPECT_EQ(c.maxStrokes, p.sStrokeParams.sPreProcParams.nMaxStrokes);
    EXPECT_EQ(c.reportRate, p.sStrokeParams.sPreProcParams.nReportRate);
}

// Id 0x101 sets nMaxStrokes and 0x105 sets nReportRate. Entries are stored before the version is
// tested, so version 2.1 fails with the rate already at 30, and a sub-packet without any version
// fails with 4 strokes stored. The version stays in the record between sub-packets, so a later one
// without its own passes on the 2.0 read before. With no engine sub-packet there is no version
// test, and the walk succeeds on an untouched record.
INSTANTIATE_TEST_SUITE_P(
    Walk, AueConfigTest,
    ::testing::Values(ConfigCase{"version_2_0_applies",
                                 {EngineSubPacket(2, 0, {Entry::I32(0x105, 30)})},
                                 AUE_SUCCESS,
                                 3,
                                 30},
                      ConfigCase{"version_2_1_applies_then_fails",
                                 {EngineSubPacket(2, 1, {Entry::I32(0x105, 30)})},
                                 AUE_EFAIL,
                                 3,
                                 30},
                      ConfigCase{"two_sub_packets_in_order",
                                 {EngineSubPacket(2, 0, {Entry::I32(0x101, 5)}),
                                  EngineSubPacket(2, 0, {Entry::I32(0x101, 9)})},
                                 AUE_SUCCESS,
                                 9,
                                 0},
                      ConfigCase{"later_sub_packet_keeps_earlier_version",
                                 {EngineSubPacket(2, 0),
                                  cfgpkt::SubPacket(AUE_CFG_SUBPKT_ID, {Entry::I32(0x101, 4)})},
                                 AUE_SUCCESS,
                                 4,
                                 0},
                      ConfigCase{"no_version_at_all",
                                 {cfgpkt::SubPacket(AUE_CFG_SUBPKT_ID, {Entry::I32(0x101, 4)})},
                                 AUE_EFAIL,
                                 4,
                                 0},
                      ConfigCase{
                          "no_engine_sub_packet", {cfgpkt::MetaSubPacket(1, 0)}, AUE_SUCCESS, 3, 0},
                      ConfigCase{"not_a_packet", {}, AUE_EFAIL, 3, 0}),
    CaseName<ConfigCase>);

// Sends a sample of ids, scalars and arrays of several types, and looks for each value in the
// field its table row should point to. A wrong offset in a row would put the value elsewhere and
// leave the expected field at 0.
TEST(AueConfig, RowsReachTheirFields) {
    AueConfigParams p{};
    // Array elements carry id 0 because their position picks the slot: the third value under 0x113
    // lands in index 2. The ids are deliberately not in rising order (0x412, 0x304, 0x100), so the
    // walk may not depend on sorted entries.
    cfgpkt::Bytes pkt = Packet({EngineSubPacket(
        2, 0,
        {Entry::Array(0x10F, {Entry::Float(0, 0.05f), Entry::Float(0, 0.07f)}),
         Entry::Array(0x113, {Entry::I32(0, 4), Entry::I32(0, 5), Entry::I32(0, 6)}),
         Entry::Float(0x13E, 0.2f), Entry::I32(0x144, 55), Entry::U16(0x400, 300),
         Entry::U8(0x412, 30), Entry::I32(0x304, 6), Entry::Bool(0x100, 1)})});
    AueCfgParamPkt in{pkt.data(), static_cast<int>(pkt.size())};
    ASSERT_EQ(AUE_SUCCESS, AueParseConfigParams(&in, &p));
    const StrokeClassifierParams& cl = p.sStrokeParams.sClassifierParams;
    EXPECT_FLOAT_EQ(0.05f, cl.sTestFixParams.vDistMax[0]);
    EXPECT_FLOAT_EQ(0.07f, cl.sTestFixParams.vDistMax[1]);
    EXPECT_EQ(6, cl.sTestCustomParams.sCustomSetPublicParams.vCustomSingle_PathThresh[2]);
    EXPECT_FLOAT_EQ(0.2f,
                    cl.sTestFixParams.sCGSettings.RNQSETTING_CUSTOM_MULTISTROKE_DISTMAX_TRAINING);
    EXPECT_EQ(55,
              cl.sTestFixParams.sCGSettings
                  .RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION_TRAINING);
    // 300 does not fit in one byte, so a row that stored only the low byte would leave 44 here.
    EXPECT_EQ(300, p.sBlobParams.detectionParams.nNoiseLvl);
    EXPECT_EQ(30, p.sBlobParams.gestureParams.angleTolerance);
    EXPECT_EQ(6, p.sSensorFusionParams.dwtWindowSize);
    EXPECT_EQ(1, p.sStrokeParams.sPreProcParams.bInterpolationEnable);
}

TEST(AueConfig, EveryFieldHasOneRow) {
    // 95 rows, unique ids, none writing past the record.
    for (int i = 0; i < AUE_CFG_TABLE_ROWS; ++i) {
        const toolCfgEntryDefine_type& r = aueCfgEntryTable[i];
        // An array row's max_size covers one header plus all its elements, so the element count is
        // what remains after the header divided by element_max_size. A row sized for a header and
        // 12 elements gives 12; a scalar row counts as one.
        const uint32_t n = r.entry_type == TOOL_CFG_ENTRY_TYPE_ARRAY
                               ? (r.max_size - TOOL_ENTRY_HEADER_SIZE) / r.element_max_size
                               : 1;
        // The end of the row's last element, measured in the record with element_size, may touch
        // the end of AueConfigParams but not pass it. The row's ID is printed on failure.
        EXPECT_LE(r.value_offset + n * r.element_size, sizeof(AueConfigParams)) << r.ID;
        // Comparing with earlier rows only is enough, since each pair of rows meets once.
        for (int j = 0; j < i; ++j) EXPECT_NE(aueCfgEntryTable[j].ID, r.ID);
    }
}

// Follows one record through three requests. The first INIT carries version 2.1, so its walk
// fails, yet the use case is made and the entry it stored is kept. The later requests then change
// the same record step by step.
TEST_F(AueTest, UseCaseIsMadeWhateverTheConfigurationWalkGave) {
    OpenEngine();
    AueUcHandle blob =
        MakeUseCase(AUE_UC_BLOB, Packet({EngineSubPacket(2, 1, {Entry::U8(0x401, 2)})}));
    EXPECT_EQ(1u, dak_hook_log_count("loading configuration failed!"));
    EXPECT_EQ(2, LastConfig(AUE_UC_BLOB).sBlobParams.detectionParams.nMaxFingerNumber);
    // A second INIT of the same use case applies its packet and answers the
    // existing handle.
    cfgpkt::Bytes pkt = Packet({EngineSubPacket(2, 0, {Entry::U8(0x401, 3)})});
    AueCfgParamPkt cfg{pkt.data(), static_cast<int>(pkt.size())};
    AueUcHandle again = nullptr;
    ASSERT_EQ(AUE_SUCCESS, AueUcInit(AUE_UC_BLOB, aue_, &cfg, &again));
    EXPECT_EQ(blob, again);
    // Read from the engine's own record, not through LastConfig: a second INIT changes the record
    // without running the use case's init again.
    EXPECT_EQ(3, aue_->pBImgCtxt->sConfigParams.sBlobParams.detectionParams.nMaxFingerNumber);
    // SETPARAM hands the use case the record as it now stands.
    pkt = Packet({EngineSubPacket(2, 0, {Entry::U16(0x409, 12)})});
    // Assigning pkt may move its bytes, so the descriptor has to be rebuilt; the old pointer and
    // size belong to the previous packet.
    cfg = AueCfgParamPkt{pkt.data(), static_cast<int>(pkt.size())};
    ASSERT_EQ(AUE_SUCCESS, AueUcSetParam(blob, &cfg));
    EXPECT_EQ(12, LastConfig(AUE_UC_BLOB).sBlobParams.motionParams.moveThreshold);
    // The last packet held only 0x409, so the 3 comes from the second INIT: packets add to the
    // record and do not reset it.
    EXPECT_EQ(3, LastConfig(AUE_UC_BLOB).sBlobParams.detectionParams.nMaxFingerNumber);
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(blob));
}

}  // namespace
}  // namespace auetest

namespace auetest {
namespace {

// Checks the shipped defaults as a whole: they must parse without an error line in the log and
// give the values recognition depends on.
TEST(AueConfig, ReferenceConfigurationFillsTheRecordWithinBounds) {
    dak_hook_log_clear();
    AueConfigParams p{};
    cfgpkt::Bytes pkt = Packet({auecfg::ReferenceSubPacket()});
    AueCfgParamPkt in{pkt.data(), static_cast<int>(pkt.size())};
    ASSERT_EQ(AUE_SUCCESS, AueParseConfigParams(&in, &p));
    size_t errors = 0;
    // Counts lines at error level or above, since a bad entry might be logged without failing the
    // walk.
    for (const DakLogLine& l : dak_hook_log_lines()) errors += l.level >= TOUCH_LOG_ERR ? 1 : 0;
    EXPECT_EQ(0u, errors);
    EXPECT_EQ(2u, p.sAueVersion.majorVersion);
    EXPECT_EQ(30, p.sStrokeParams.sPreProcParams.nReportRate);
    // Path centroids left out of the choice (11 of 12 within 0.1) and two
    // states any model may miss: the values the recognition benchmark
    // measures.
    const StrokeFixSetPublicCriteriaParams& fix = p.sStrokeParams.sClassifierParams.sTestFixParams;
    // Each slot is compared with a literal and with the auecfg constant. The literal catches a
    // change to the constant itself, the constant catches a packet that no longer follows it, so a
    // deliberate new value needs both places changed.
    for (int m = 0; m < 12; ++m) {
        EXPECT_EQ(1, fix.vPathThresh[m]) << m;
        EXPECT_EQ(auecfg::stroke::kPathThresh[m], fix.vPathThresh[m]) << m;
        EXPECT_FLOAT_EQ(0.01f, fix.vDistMax[m]) << m;
        EXPECT_EQ(2, fix.vFlexibilityVar[m]) << m;
        EXPECT_EQ(auecfg::stroke::kFlexibility[m], fix.vFlexibilityVar[m]) << m;
    }
    EXPECT_EQ(1, fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN);
    EXPECT_EQ(auecfg::stroke::kLikelihoodWindow, fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW);
    EXPECT_EQ(auecfg::stroke::kBestMatchWindow, fix.sGestureParams.PARAM_BESTMATCH_WINDOW_SIZE);
    EXPECT_EQ(30, fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH);
    EXPECT_EQ(auecfg::stroke::kBuiltInLengthPercent,
              fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH);
    // For these three only a value above zero is required. A maxSupportedBlobs of 0, for example,
    // would make the motion classifier treat every blob count as missing, and no DOWN would ever
    // come.
    EXPECT_GT(p.sStrokeParams.sPreProcParams.nStrokeLenMaxMs, 0);
    EXPECT_GT(p.sStrokeParams.sDoubleTapParams.nPixelPitchRxUm, 0.0f);
    EXPECT_GT(p.sBlobParams.motionParams.maxSupportedBlobs, 0);
}

// The user-symbol criteria reach every slot of detection's and training's
// records, and the settings the engine reads them from: two states may fall
// short, and training's acceptance test counts a sample as a built-in
// symbol within a narrower length than detection does.
TEST(AueConfig, ReferenceConfigurationCarriesTheUserCriteriaToEverySlot) {
    namespace user = auecfg::user;
    AueConfigParams p{};
    cfgpkt::Bytes pkt = Packet({auecfg::ReferenceSubPacket()});
    AueCfgParamPkt in{pkt.data(), static_cast<int>(pkt.size())};
    ASSERT_EQ(AUE_SUCCESS, AueParseConfigParams(&in, &p));
    const StrokeClassifierParams& cl = p.sStrokeParams.sClassifierParams;
    const StrokeCustomSetPublicCriteriaParams& test = cl.sTestCustomParams.sCustomSetPublicParams;
    const StrokeCustomSetPublicCriteriaParams& trng =
        cl.sTrainingCustomParams.sCustomSetPublicParams;
    // Detection has separate limits for single-stroke and multi-stroke symbols, while training
    // uses one set for both. All five slots must be filled alike, so a symbol is judged the same
    // way whichever slot it is in.
    for (int s = 0; s < 5; ++s) {
        EXPECT_FLOAT_EQ(user::kDistMax, test.vCustomSingle_DistMax[s]) << s;
        EXPECT_EQ(user::kPathThresh, test.vCustomSingle_PathThresh[s]) << s;
        EXPECT_EQ(2, test.vCustomSingle_FlexibilityVar[s]) << s;
        EXPECT_FLOAT_EQ(user::kMultiDistMax, test.vCustomMulti_DistMax[s]) << s;
        EXPECT_EQ(user::kMultiPathThresh, test.vCustomMulti_PathThresh[s]) << s;
        EXPECT_EQ(2, test.vCustomMulti_FlexibilityVar[s]) << s;
        EXPECT_FLOAT_EQ(user::kTrainingDistMax, trng.vCustomSingle_DistMax[s]) << s;
        EXPECT_EQ(user::kTrainingPathThresh, trng.vCustomSingle_PathThresh[s]) << s;
        EXPECT_EQ(user::kTrainingFlexibility, trng.vCustomSingle_FlexibilityVar[s]) << s;
        EXPECT_FLOAT_EQ(user::kTrainingDistMax, trng.vCustomMulti_DistMax[s]) << s;
        EXPECT_EQ(user::kTrainingPathThresh, trng.vCustomMulti_PathThresh[s]) << s;
        EXPECT_EQ(user::kTrainingFlexibility, trng.vCustomMulti_FlexibilityVar[s]) << s;
    }
    // The training settings, those ending in _TRAINING, sit in the same record as detection's,
    // under sTestFixParams, and not with the training criteria read above.
    const StrokeCGSettings& cg = cl.sTestFixParams.sCGSettings;
    EXPECT_EQ(user::kAngleRange, cg.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE);
    EXPECT_EQ(user::kMissPercent, cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH);
    EXPECT_EQ(user::kDirectionMiss,
              cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH);
    EXPECT_EQ(user::kLengthPercent,
              cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION);
    EXPECT_EQ(20, cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH_TRAINING);
    // The order matters as well as the value: training accepts 20 percent where the reference
    // gives detection 30. If the two were retuned and training became as wide, this line would
    // fail even with the literal above updated.
    EXPECT_LT(cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH_TRAINING,
              cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH);
    EXPECT_EQ(user::kTrainingMissPercent,
              cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH_TRAINING);
    EXPECT_EQ(user::kTrainingDirectionMiss,
              cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH_TRAINING);
    EXPECT_EQ(user::kTrainingLengthPercent,
              cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION_TRAINING);
}

}  // namespace
}  // namespace auetest
