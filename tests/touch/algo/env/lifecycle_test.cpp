// Creation, reset, destruction and the two commands.
#include <string>

#include "gov_loop.h"

namespace govtest {
namespace {

// EXPECT_STREQ compares these two texts character by character with what the commands hand out, so
// they have to keep the exact spelling.
constexpr const char* kEnableRefused =
    "Freq seach can not be disabled because one is currently being performed. Wait until it is "
    "finished.";
constexpr const char* kForceRefused =
    "Freq search can not be triggered because freq serch is currently disabled. Enable it before "
    "trying it again.";

// k0 and k1 are the op points per class of noise modes 0 and 1. The printed count is listed
// separately because it need not be either of them: 0 and 4 print 8.
struct OpPtCountCase {
    const char* name;
    uint16_t k0;
    uint16_t k1;
    int printed;  // the count the refusal prints
};

class Refused : public GovLoop, public ::testing::WithParamInterface<OpPtCountCase> {};

TEST_P(Refused, CreationRefusesUnusableOpPointsPerClass) {
    afe_hal_power_mode_capability& pm = cfg->envGov.power_mode[AFE_HAL_POWER_MODE_ACTIVE];
    pm.noise_mode[0].num_of_op_pts_per_class = GetParam().k0;
    pm.noise_mode[1].num_of_op_pts_per_class = GetParam().k1;
    const MM_Heap_Stats before = heap_stats();
    // The handle starts as its own address, which is not null, so a refused creation that wrote
    // null or a block address would show.
    env_handle_type h = &h;  // must stay untouched
    EXPECT_EQ(env_gov_create(&h, cfg.get()), -1);
    EXPECT_EQ(h, static_cast<env_handle_type>(&h));
    EXPECT_EQ(heap_stats().nNumHeaps, before.nNumHeaps);
    const std::string text = "ERROR - maxNumPtsPerClass " + std::to_string(GetParam().printed) +
                             " <= 0 or > MAX_NUM_AFE_OP_PT_PER_CLASS";
    EXPECT_EQ(dak_hook_log_count(text.c_str(), TOUCH_LOG_ERR), 1u);
}

INSTANTIATE_TEST_SUITE_P(Counts, Refused,
                         ::testing::Values(OpPtCountCase{"NoOpPointInModeZero", 0, 4, 8},
                                           OpPtCountCase{"NineInModeZero", 9, 4, 9},
                                           OpPtCountCase{"NineInModeOne", 4, 9, 9}),
                         case_name<OpPtCountCase>);

TEST_F(GovLoop, AFailedAllocationLeavesTheHandle) {
    rovo_hook_fail(ROVO_FAIL_HEAP, 1);
    env_handle_type h = nullptr;
    EXPECT_EQ(env_gov_create(&h, cfg.get()), -1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(dak_hook_log_count("ERROR Failed to alloc memeory for env_gov", TOUCH_LOG_ERR), 1u);
}

struct BlockCase {
    const char* name;
    bool rotation;
};

class Block : public GovLoop, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(Block, OneTrackedBlockFreedByDestroy) {
    cfg->envGov.programmable_bscan_freq = GetParam().rotation;
    const MM_Heap_Stats before = heap_stats();
    create();
    // Both cases add exactly one block, so the extra buffers of the rotation share the governor's
    // allocation and one destroy releases them with it.
    EXPECT_EQ(heap_stats().nNumHeaps, before.nNumHeaps + 1);
    EXPECT_EQ(g->numNoncopCnsvBuff, GetParam().rotation ? ENVGOV_NUM_NONCOP_CNSV_BUFF : 0);
    EXPECT_EQ(g->listCbdNoncopCnsv != nullptr, GetParam().rotation);
    EXPECT_EQ(g->opPtListCapacity, 8);
    EXPECT_EQ(g->cbdCnsv.capacity, ENVGOV_CNSV_BUFFER_SIZE);
    EXPECT_EQ(g->curLtNoiseEstFromCnsl.afe_opi, ENVGOV_NO_OP_PT);
    EXPECT_EQ(env_gov_destroy(&gov), 0);
    // Destroy nulls the handle, which lets the repeated call return 0. TearDown depends on that,
    // as it destroys once more after this test.
    EXPECT_EQ(gov, nullptr);
    EXPECT_EQ(env_gov_destroy(&gov), 0);
    EXPECT_EQ(env_gov_destroy(nullptr), 0);
    EXPECT_EQ(heap_stats().nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(heap_stats().nCurrBytes, before.nCurrBytes);
}

INSTANTIATE_TEST_SUITE_P(Rotation, Block,
                         ::testing::Values(BlockCase{"Plain", false},
                                           BlockCase{"RotatedBackgroundScan", true}),
                         case_name<BlockCase>);

// Times are converted from milliseconds to 120 Hz ticks and rounded down: 2500 x 120 / 1000 = 300,
// 999 gives 119.88 and so 119, 1 gives 0.12 and so 0. Op points are numbered through the classes,
// so class 1 with four per class starts at 1 x 4 = 4.
TEST_F(GovLoop, ResetLoadsTheSettingsAndOpPointNumbering) {
    cfg->envGov.defaultAfeOpPtClass = 1;
    cfg->envGov.freqSearchRecurLimitMs = 2500;
    cfg->envGov.probeDefaultOpPtTimeoutMs = 999;
    cfg->envGov.maxTimeGapCombineFreqSearchResult = 1;
    create();
    EXPECT_EQ(g->numActiveNoiseModes, 2);
    EXPECT_EQ(g->numOpPtsInFirstNoiseMode, 8);
    EXPECT_EQ(g->defaultAfeOpPt, 4);
    EXPECT_EQ(g->selectedOpPt, 4);
    EXPECT_EQ(g->minGapBetweenFreqSearch, 300u);
    EXPECT_EQ(g->minGapBetweenProbing, 119u);
    EXPECT_EQ(g->maxTimeGap120HzCombineFreqSearchResult, 0u);
    EXPECT_EQ(g->touchThresh, kFingerThresh);
    EXPECT_EQ(g->lowNoiseThreshold, 20);
    EXPECT_EQ(g->state, ENVGOV_STABLE);
}

TEST_F(GovLoop, ResetKeepsTheEstimateAndLeavesASearch) {
    create();
    sensed = {300, 120, 40, 90};
    start_search();
    // Taken before the reset to compare with afterwards. Reset returns the state to stable but
    // keeps the collected samples and the flag that a search was triggered.
    const uint16_t samples = static_cast<uint16_t>(g->cbdCnsv.num_elem);
    ASSERT_EQ(env_gov_reset(gov, cfg.get()), 0);
    EXPECT_EQ(g->state, ENVGOV_STABLE);
    EXPECT_EQ(g->cbdCnsv.num_elem, samples);
    EXPECT_TRUE(g->fFreqSearchTriggered);
}

TEST_F(GovLoop, AResetWithoutClassesLeavesTheGovernorInert) {
    create();
    // The governor is created with valid classes first, so it is the later reset that fails. With
    // zero active noise modes a forced search is refused as if the governor were disabled,
    // although the configuration still enables it.
    cfg->envGov.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[0].num_of_classes = 0;
    EXPECT_EQ(env_gov_reset(gov, cfg.get()), -1);
    EXPECT_EQ(dak_hook_log_count("Number of noise modes in ACTIVE mode is configured to be zero!",
                                 TOUCH_LOG_FATAL),
              1u);
    EXPECT_EQ(g->numActiveNoiseModes, 0);
    const char* msg = nullptr;
    EXPECT_EQ(env_gov_force_freq_search(gov, &msg), -1);
    EXPECT_STREQ(msg, kForceRefused);
    // In a working governor this noise on touched frames starts a search within 10 frames, so 20
    // frames without a request show that it is inert.
    bscanNoise[0] = 150;
    frames(20);
    EXPECT_TRUE(afe.requests.empty());
    EXPECT_EQ(g->state, ENVGOV_STABLE);
}

// A later configuration asking for more op points per class than the lists
// were made for.
TEST_F(GovLoop, AResetBeyondTheCreatedListsIsRefused) {
    cfg->envGov.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[1].num_of_op_pts_per_class = 0;
    // With noise mode 1 empty, the lists get room for 4 op points. The 6 asked for later would not
    // fit, so that reset has to fail and leave no active noise mode.
    cfg->envGov.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[1].num_of_classes = 0;
    create();
    EXPECT_EQ(g->opPtListCapacity, 4);
    cfg->envGov.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[0].num_of_op_pts_per_class = 6;
    EXPECT_EQ(env_gov_reset(gov, cfg.get()), -1);
    EXPECT_EQ(g->numActiveNoiseModes, 0);
    bscanNoise[0] = 150;
    frames(20);
    EXPECT_TRUE(afe.requests.empty());
}

TEST_F(GovLoop, ADefaultClassOutOfRangeFallsBackToTheFirst) {
    // Noise mode 0 has just classes 0 and 1. The fallback is not a failure: create() asserts that
    // reset returns 0, and the log reports the class once.
    cfg->envGov.defaultAfeOpPtClass = 5;
    create();
    EXPECT_EQ(g->defaultAfeOpPt, 0);
    EXPECT_EQ(dak_hook_log_count("Default op point class 5 out of range", TOUCH_LOG_ERR), 1u);
}

struct EnableCase {
    const char* name;
    bool searching;  // a search is running
    bool initially;
    bool wanted;
    int32_t result;
    bool after;
};

class Enable : public GovLoop, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(Enable, EnableCommand) {
    const EnableCase& k = GetParam();
    cfg->envGov.enabled = k.initially;
    create();
    if (k.searching) {
        sensed = {300, 120, 40, 90};
        start_search();
    }
    const env_internal_state_type state = g->state;
    const char* msg = nullptr;
    EXPECT_EQ(env_gov_enable(gov, k.wanted, &msg, &cfg->envGov), k.result);
    EXPECT_EQ(g->enabled, k.after);
    if (k.result != 0) {
        EXPECT_STREQ(msg, kEnableRefused);
        EXPECT_EQ(g->state, state);
    } else {
        EXPECT_EQ(msg, nullptr);
    }
}

// The refusal depends on the wanted value and the state together: during a search disabling fails,
// while asking for the enabled state it already has succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, Enable,
    ::testing::Values(EnableCase{"DisableWhileStable", false, true, false, 0, false},
                      EnableCase{"EnableWhileDisabled", false, false, true, 0, true},
                      EnableCase{"DisableDuringASearch", true, true, false, -1, true},
                      EnableCase{"KeepEnabledDuringASearch", true, true, true, 0, true}),
    case_name<EnableCase>);

TEST_F(GovLoop, ADisabledGovernorNeverSearches) {
    cfg->envGov.enabled = false;
    create();
    bscanNoise[0] = 150;
    frames(50);
    EXPECT_TRUE(afe.requests.empty());
    const char* msg = nullptr;
    EXPECT_EQ(env_gov_force_freq_search(gov, &msg), -1);
    EXPECT_STREQ(msg, kForceRefused);
    EXPECT_EQ(g->state, ENVGOV_STABLE);
}

TEST_F(GovLoop, AForcedSearchStartsOnTheNextFrameWhateverTheFrame) {
    create();
    maxAbs = 0;  // untouched and quiet
    frames(2);
    const char* msg = nullptr;
    ASSERT_EQ(env_gov_force_freq_search(gov, &msg), 0);
    EXPECT_EQ(msg, nullptr);
    EXPECT_EQ(g->state, FORCE_FREQ_SEARCH);
    // Strengths are indexed by op point. The next frame is still a mutual one and just requests
    // the first probe. Op point 1 has the lowest strength of class 0, 20, and must be selected.
    sensed = {300, 20, 100, 100};
    frame();
    EXPECT_EQ(g->state, FREQ_SEARCH);
    EXPECT_EQ(afe.requests.back().second, kSensing);
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    EXPECT_EQ(afe.probed(), (std::set<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(g->selectedOpPt, 1);
}

TEST_F(GovLoop, ScanAllProbesBothNoiseModesCounts) {
    // The range is counted from the op points per class, 4 + 4 = 8, so the probes cover 0 to 7.
    // Those are the two classes of noise mode 0; the op points of noise mode 1 start at 8 and are
    // not reached.
    cfg->envGov.scanAllOpPt = true;
    create();
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    // Op points 0 .. K0 + K1 - 1.
    EXPECT_EQ(afe.probed(), (std::set<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(GovLoop, NullHandlesAnswerAsADisabledGovernor) {
    const char* msg = nullptr;
    EXPECT_EQ(env_gov_force_freq_search(nullptr, &msg), -1);
    EXPECT_STREQ(msg, kForceRefused);
    EXPECT_EQ(env_gov_enable(nullptr, true, nullptr, nullptr), -1);
    EXPECT_EQ(env_gov_reset(nullptr, cfg.get()), -1);
    env_process_input_type input{};
    env_process_output_type output{};
    EXPECT_EQ(env_gov_process(nullptr, &input, &output, &cfg->envGov), 0);
    EXPECT_EQ(env_gov_get_noise_category(nullptr), VREX_CHARGER_NOISE_LEVEL_CLEAN);
    EXPECT_EQ(env_gov_get_state(nullptr), ENVGOV_STABLE);
    EXPECT_FALSE(env_gov_drop_frame_requested(nullptr));
    // A live governor would measure 300 here, the spike above a median of 0; without one the
    // answer is 0.
    int16_t line[kRx] = {0, 0, 0, 300, 0, 0, 0, 0};
    const env_afe_setting_type s{};
    EXPECT_EQ(UpdateNoiseEstFromCnsl(nullptr, cfg.get(), line, 200, 0, 1, &s), 0);
}

struct SensingCase {
    const char* name;
    int32_t rows;
    int32_t cols;
    uint32_t samples;  // what the frame holds
    bool measured;
};

class Sensing : public GovLoop, public ::testing::WithParamInterface<SensingCase> {};

// A noise-sensing frame whose geometry does not fit what it holds is never
// read: it counts as unexpected, and the probe is asked for again.
TEST_P(Sensing, TheFrameGeometryIsChecked) {
    create();
    sensed = {300, 120, 40, 90};
    start_search();
    // The frame goes to env_gov_process directly because frame() would take a fitting geometry
    // from the configuration. The buffer really holds 64 samples; the cases vary what is claimed
    // about it.
    std::vector<int16_t> data(64, 5);
    data[3] = 60;
    in = env_process_input_type{};
    in.timeIn120Hz = ++T;
    in.currentAfeSetting = setting(0, kSensing);
    in.algoNoiseInfo.frameType = ENVGOV_FRAME_TYPE_NOISE_SENSING;
    in.algoNoiseInfo.rawData = data.data();
    in.algoNoiseInfo.numTxLineNoiseSensing = GetParam().rows;
    in.algoNoiseInfo.numRxLineNoiseSensing = GetParam().cols;
    in.rawDataSamples = GetParam().samples;
    env_process_output_type o{};
    EXPECT_EQ(env_gov_process(gov, &in, &o, &cfg->envGov), 0);
    // The search has just asked for its first probe, index 0. An accepted frame moves it on to 1;
    // a rejected one leaves it at 0 and raises the counter of unexpected frames.
    EXPECT_EQ(g->curProbedOpPtIndex, GetParam().measured ? 1 : 0);
    EXPECT_EQ(g->numUnexpectedFrames, GetParam().measured ? 0u : 1u);
}

// Rows times columns must not exceed the sample count: 8 x 8 = 64 fits, 9 x 8 = 72 does not. Huge
// multiplies to 2^40, which is 0 in 32 bits, so a product taken in 32 bits would let it through.
INSTANTIATE_TEST_SUITE_P(Geometry, Sensing,
                         ::testing::Values(SensingCase{"Fits", 4, 8, 64, true},
                                           SensingCase{"Exact", 8, 8, 64, true},
                                           SensingCase{"TooManyRows", 9, 8, 64, false},
                                           SensingCase{"NoSampleCount", 4, 8, 0, false},
                                           SensingCase{"NegativeColumns", 4, -8, 64, false},
                                           SensingCase{"Huge", 1 << 20, 1 << 20, 64, false}),
                         case_name<SensingCase>);

struct StrengthCase {
    const char* name;
    std::vector<int16_t> frame;  // 2 rows of 3 columns
    int32_t columnProcessing;
    uint32_t strength;
};

class Strength : public GovLoop, public ::testing::WithParamInterface<StrengthCase> {};

TEST_P(Strength, NoiseSensingStrengthAroundTheLineMeans) {
    cfg->envGov.columnProcessingNoiseSensingFrame = GetParam().columnProcessing;
    cfg->lcd.numTxLineNoiseSensing = 2;
    cfg->lcd.numRxLineNoiseSensing = 3;
    create();
    vrex_charger_noise_info_internal_type info{};
    std::vector<int16_t> d = GetParam().frame;
    info.rawData = d.data();
    info.numTxLineNoiseSensing = 2;
    info.numRxLineNoiseSensing = 3;
    // The direct call is compared for column means; row processing is checked through the search
    // below.
    if (GetParam().columnProcessing == 1) {
        EXPECT_EQ(static_cast<uint32_t>(env_gov_process_noise_sensing_frame(&info)),
                  GetParam().strength);
    }
    start_search();
    in = env_process_input_type{};
    in.timeIn120Hz = ++T;
    in.currentAfeSetting.opPtIndex = g->curProbedOpPt;
    in.algoNoiseInfo = info;
    in.algoNoiseInfo.frameType = ENVGOV_FRAME_TYPE_NOISE_SENSING;
    in.rawDataSamples = 6;
    env_process_output_type o{};
    env_gov_process(gov, &in, &o, &cfg->envGov);
    // No probe of this search was measured before this frame, so the minimum is the frame's own
    // strength.
    EXPECT_EQ(g->minSensedNoiseStrength, GetParam().strength);
}

// The strength is the largest distance from a line's mean. ColumnsOffset: 100 and 0 average 50,
// distance 50; 100 and 30 average 65, distance 35; the result is 50. RowsOffset: the second row
// averages 10, so 30 lies 20 away. Saturated: the first column's mean of -0.5 truncates to 0, and
// the distance 32768 is capped at 32767.
INSTANTIATE_TEST_SUITE_P(Frames, Strength,
                         ::testing::Values(
                             // Column means 0, 5, -1 (truncated toward zero from -1.5).
                             StrengthCase{"Columns", {10, 0, -1, -10, 10, -2}, 1, 10},
                             // Row means 3 (from 3.0) and -0 (from -0.67).
                             StrengthCase{"Rows", {10, 0, -1, -10, 10, -2}, 0, 10},
                             StrengthCase{"RowsOffset", {100, 100, 100, 0, 0, 30}, 0, 20},
                             StrengthCase{"ColumnsOffset", {100, 100, 100, 0, 0, 30}, 1, 50},
                             StrengthCase{"Saturated", {32767, 0, 0, -32768, 0, 0}, 1, 32767}),
                         case_name<StrengthCase>);

}  // namespace
}  // namespace govtest
