// Frequency searches, the switch policies, repeated requests, class moves,
// the glove rule and the return to the default op point, in a closed loop.
#include <limits>
#include <string>
#include <vector>

#include "gov_loop.h"

namespace govtest {
namespace {

using OpSet = std::set<uint16_t>;

// A single noisy frame must not trigger a search. Two frames with noise 150 at op point 0 leave
// the governor stable with no request sent, and the third frame starts the search.
TEST_F(GovLoop, PersistentNoiseStartsASearchOverTheDefaultClass) {
    create();
    bscanNoise[0] = 150;
    frames(2);
    EXPECT_EQ(g->state, ENVGOV_STABLE);
    EXPECT_TRUE(afe.requests.empty());
    frame();
    ASSERT_EQ(g->state, FREQ_SEARCH);
    EXPECT_EQ(out.envOutput.afeSettingChangeInd, AFE_SETTING_TO_REQUESTED_SETTING);
    EXPECT_EQ(out.envOutput.requestedAfeSetting.scanMode, kSensing);
    // The search asks for one op point at a time, so the batch list has one entry and it must name
    // the same op point as the requested setting.
    EXPECT_EQ(out.envOutput.numScannedOpPtsInBatchFreqSearch, 1);
    EXPECT_EQ(out.envOutput.scannedOpPtsInBatchFreqSearch[0],
              out.envOutput.requestedAfeSetting.opPtIndex);
    EXPECT_FALSE(touch_runtime.noisePresent);
    EXPECT_EQ(g->preFreqSearchOpPt, 0);
    // At this point just the first probe has been requested, so 4 is the size of the planned set,
    // not a count of finished probes.
    EXPECT_EQ(g->numProbedOpPt, 4);
}

// One search: the strengths fed in and the outcome expected. An earlyEnd of 0 leaves early ending
// without effect, since no unsigned strength lies below 0.
struct SearchCase {
    const char* name;
    std::vector<uint16_t> sensed;  // noise-sensing strength of op points 0..3
    uint16_t earlyEnd;
    OpSet probed;
    uint16_t selected;
    uint8_t results;  // probes the search kept
};

class Search : public GovLoop, public ::testing::WithParamInterface<SearchCase> {};

// The quietest measured op point must show up in the selection, the recorded minimum and the
// reference noise alike. They agree here because no priority scaling or class move comes in
// between; ClassMove covers a case where selection and minimum differ.
TEST_P(Search, ProbesEachOpPointAndTakesTheQuietest) {
    const SearchCase& k = GetParam();
    cfg->envGov.earlyFreqSearchEndThresh = k.earlyEnd;
    cfg->envGov.wait_until_no_touch_enable = false;
    create();
    for (size_t i = 0; i < k.sensed.size(); ++i) sensed[i] = k.sensed[i];
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    // The probed op points are compared as a set, which hides order and repeats. The count of kept
    // results below is what shows that each probe was stored once.
    EXPECT_EQ(afe.probed(), k.probed);
    EXPECT_EQ(g->selectedOpPt, k.selected);
    EXPECT_EQ(g->opPtMinSensedNoiseStrength, k.selected);
    EXPECT_EQ(g->minSensedNoiseStrength, k.sensed[k.selected]);
    EXPECT_EQ(g->numElemInFfNsResult, k.results);
    EXPECT_EQ(g->refNoiseStrength, k.sensed[k.selected]);
    // The reference is reliable right after the search. Arriving at the target clears the flag
    // again, as AQuietTargetIsSwitchedToAtOnce checks.
    EXPECT_TRUE(g->bRefNoiseStrengthReliable);
}

// In EarlyEnd, 300 at op point 0 is not below 50, but 40 at op point 1 is, so the search stops
// with two results and never sees the quieter 10 and 5. In NoneBelowTheEarlyEnd the lowest
// strength is 80, so all four are probed and op point 2 wins. On a tie the op point probed first
// stays selected.
INSTANTIATE_TEST_SUITE_P(
    Strengths, Search,
    ::testing::Values(SearchCase{"QuietestWins", {300, 120, 40, 90}, 0, {0, 1, 2, 3}, 2, 4},
                      SearchCase{"TieKeepsTheFirst", {300, 40, 40, 90}, 0, {0, 1, 2, 3}, 1, 4},
                      SearchCase{"FirstIsQuietest", {10, 40, 40, 90}, 0, {0, 1, 2, 3}, 0, 4},
                      SearchCase{"EarlyEnd", {300, 40, 10, 5}, 50, {0, 1}, 1, 2},
                      SearchCase{
                          "NoneBelowTheEarlyEnd", {300, 140, 80, 90}, 50, {0, 1, 2, 3}, 2, 4}),
    case_name<SearchCase>);

// A sensing frame counts as a probe result only if it comes from the op point that was asked for.
// Otherwise the strength of a neighbour would be stored under the wrong op point.
TEST_F(GovLoop, ANoiseSensingFrameAtAnotherOpPointIsUnexpected) {
    create();
    sensed = {300, 120, 40, 90};
    start_search();
    const uint16_t probe = g->curProbedOpPt;
    // The mode still matches the request and just the op point is wrong, so this covers the op
    // point check alone. Setting stuck keeps the controller there despite the repeated request.
    afe.opPt = static_cast<uint16_t>(probe + 1);  // the controller went elsewhere
    afe.stuck = true;
    const size_t before = afe.requests.size();
    frames(2);
    EXPECT_EQ(afe.requests.size(), before);
    // The probe index must not advance on an unexpected frame, or op point 0 of the set would be
    // skipped without a measurement.
    EXPECT_EQ(g->curProbedOpPtIndex, 0);
    frame();
    ASSERT_EQ(afe.requests.size(), before + 1);
    // The third unexpected frame sends the same request again, for the same probe and mode, with
    // the batch list still holding one entry.
    EXPECT_EQ(afe.requests.back(), (Request{probe, kSensing}));
    EXPECT_EQ(out.envOutput.numScannedOpPtsInBatchFreqSearch, 1);
    afe.stuck = false;
    // Once the controller delivers the wanted op point, the search resumes where it stood and
    // still finds the quietest, 40 at op point 2.
    afe.opPt = probe;
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    EXPECT_EQ(g->selectedOpPt, 2);
}

// A state in which the governor waits for the controller, together with frames that do not answer
// its request.
struct RepeatCase {
    const char* name;
    env_internal_state_type state;  // where the controller stops answering
    uint16_t scanMode;              // what it keeps delivering
    uint16_t target;                // noise of the quietest op point, 1
};

class Repeat : public GovLoop, public ::testing::WithParamInterface<RepeatCase> {};

// The repeat rule is shared by the three states that wait for a requested setting: the request
// goes out again unchanged, and the state is neither left nor restarted.
TEST_P(Repeat, EveryThirdUnexpectedFrameRepeatsTheRequest) {
    create();
    sensed = {300, GetParam().target, 100, 90};
    start_search();
    ASSERT_TRUE(run_until(GetParam().state, 20));
    const Request wanted = afe.requests.back();
    afe.stuck = true;
    // Op point 7 lies outside the searched set 0 to 3, so no delivered frame can match the request
    // by chance.
    afe.opPt = 7;
    afe.scanMode = GetParam().scanMode;
    // Touched frames keep the Wait case where it is, because a lifted finger is what lets that
    // state move on.
    maxAbs = kTouched;
    const size_t before = afe.requests.size();
    std::vector<size_t> seen;
    for (int i = 0; i < 7; ++i) {
        frame();
        seen.push_back(afe.requests.size() - before);
    }
    // The counts are cumulative from the moment the controller got stuck. The steps at the third
    // and sixth frames show that counting starts afresh after each repeat.
    EXPECT_EQ(seen, (std::vector<size_t>{0, 0, 1, 1, 1, 2, 2}));
    EXPECT_EQ(afe.requests.back(), wanted);
    EXPECT_EQ(g->state, GetParam().state);
}

// The target noise picks the path. With 40, which is not under the immediate-change noise 30, the
// governor passes through the wait for no touch; with 20 it goes straight to the switch.
INSTANTIATE_TEST_SUITE_P(States, Repeat,
                         ::testing::Values(RepeatCase{"Search", FREQ_SEARCH, kMutual, 40},
                                           RepeatCase{"Wait", WAIT_UNTIL_NO_TOUCH, kMutual, 40},
                                           RepeatCase{"Switch", SWITCH_TO_SELECTED_OP_PT_HYBRID,
                                                      kSensing, 20}),
                         case_name<RepeatCase>);

TEST_F(GovLoop, AQuietTargetIsSwitchedToAtOnce) {
    create();
    sensed = {300, 20, 100, 100};  // 20 is under the immediate-change noise 30
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    EXPECT_EQ(g->state, SWITCH_TO_SELECTED_OP_PT_HYBRID);
    EXPECT_EQ(afe.requests.back(), (Request{1, kMutual}));
    EXPECT_FALSE(out.envOutput.fRequestDropFrame);
    // Clearing the log here makes the count below cover just the frame that completes the switch.
    // The message belongs to the arrival at the op point, not to the request.
    dak_hook_log_clear();
    frame();
    EXPECT_EQ(g->state, ENVGOV_STABLE);
    EXPECT_FALSE(g->bRefNoiseStrengthReliable);
    EXPECT_EQ(dak_hook_log_count("Switched to the best op point 1", TOUCH_LOG_MED), 1u);
}

// Switching under a finger would leave the new op point without a baseline, so a target of 40,
// above the limit of 30, is put off. Meanwhile the governor holds op point 0 and remembers op
// point 1 as the selection.
TEST_F(GovLoop, ANoisyTargetWaitsForTheFingerToLiftDroppingFrames) {
    create();
    sensed = {300, 40, 100, 100};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    ASSERT_EQ(g->state, WAIT_UNTIL_NO_TOUCH);
    // Held at the op point that has the baseline.
    EXPECT_EQ(afe.requests.back(), (Request{0, kMutual}));
    EXPECT_EQ(g->waitUntilNoTouchOpPt, 0);
    EXPECT_EQ(g->selectedOpPt, 1);
    // Dropped frames still report the touch: the drop flag marks the frame, while hasTouch stays
    // set for as long as the finger is down.
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_TRUE(out.envOutput.fRequestDropFrame) << i;
        EXPECT_TRUE(out.touchOutput.frame[0].isDropFrame) << i;
        EXPECT_TRUE(out.touchOutput.frame[0].hasTouch) << i;
        EXPECT_EQ(g->state, WAIT_UNTIL_NO_TOUCH);
        EXPECT_TRUE(env_gov_drop_frame_requested(gov));
    }
    maxAbs = 10;  // lifted
    // The first untouched frame both ends the dropping and requests the selected op point. The
    // switch itself is confirmed one frame later, when the controller delivers op point 1.
    frame();
    EXPECT_FALSE(out.envOutput.fRequestDropFrame);
    EXPECT_FALSE(out.touchOutput.frame[0].isDropFrame);
    EXPECT_EQ(g->state, SWITCH_TO_SELECTED_OP_PT_HYBRID);
    EXPECT_EQ(afe.requests.back(), (Request{1, kMutual}));
    frame();
    EXPECT_EQ(g->state, ENVGOV_STABLE);
    EXPECT_EQ(afe.opPt, 1);
}

// With score detection on, the baseline score decides about touch. The comparison is strict: 30
// equals the threshold and still counts as touched, 29 does not. The signal maximum is not lowered
// in this test, so the score alone releases the wait.
TEST_F(GovLoop, ABaselineScoreBelowItsThresholdCountsAsUntouched) {
    cfg->envGov.baseline_score_no_touch_detection = true;
    cfg->envGov.noTouchBaselineScoreThresh = 30;
    create();
    sensed = {300, 40, 100, 100};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    ASSERT_EQ(g->state, WAIT_UNTIL_NO_TOUCH);
    touch_runtime.Curr_Baseline_Score = 30;
    frame();
    EXPECT_EQ(g->state, WAIT_UNTIL_NO_TOUCH);
    touch_runtime.Curr_Baseline_Score = 29;
    frame();
    EXPECT_EQ(g->state, SWITCH_TO_SELECTED_OP_PT_HYBRID);
}

// Op point 0 wins with 60, which is over the immediate-change noise 30. As the governor was
// already there before the search, no wait for a lifted finger is needed and the mutual scan is
// requested straight away.
TEST_F(GovLoop, TheOpPointHoldingTheBaselineIsKeptAtOnceEvenWhenNoisy) {
    create();
    sensed = {60, 300, 100, 100};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    EXPECT_EQ(g->state, SWITCH_TO_SELECTED_OP_PT_HYBRID);
    EXPECT_EQ(afe.requests.back(), (Request{0, kMutual}));
    frame();
    EXPECT_EQ(g->state, ENVGOV_STABLE);
}

// The percentage applies to op point 2, whose raw strength in the test is 100, so the percentage
// is also its scaled noise.
struct PriorityCase {
    const char* name;
    bool priority;
    uint16_t percent;
    uint16_t selected;
};

class Priority : public GovLoop, public ::testing::WithParamInterface<PriorityCase> {};

// The scaled noise of op point 2 competes with the 90 of op point 1. At 80 or 89 it wins. At 90 it
// ties, and the op point probed earlier is kept. With the priority flag off the percentage is
// ignored and 100 loses to 90.
TEST_P(Priority, ThePriorityOpPointsNoiseIsScaled) {
    cfg->envGov.hasHighPriorityOpPt = GetParam().priority;
    cfg->envGov.highPriorityOpPtIndex = 2;
    cfg->envGov.percentBScanNoiseOnPriorityOpPt = GetParam().percent;
    create();
    sensed = {300, 90, 100, 95};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    EXPECT_EQ(g->selectedOpPt, GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Percentages, Priority,
                         ::testing::Values(PriorityCase{"Off", false, 80, 1},
                                           PriorityCase{"Eighty", true, 80, 2},
                                           PriorityCase{"NinetyTies", true, 90, 1},
                                           PriorityCase{"EightyNineWins", true, 89, 2}),
                         case_name<PriorityCase>);

// Classes are blocks of four op points, so class c starts at op point 4 * c. The lower field tells
// whether the search is expected to leave its class.
struct ClassCase {
    const char* name;
    uint16_t classes;
    uint16_t defaultClass;
    uint16_t selected;
    bool lower;
};

class ClassMove : public GovLoop, public ::testing::WithParamInterface<ClassCase> {};

// If even the quietest op point of the class reaches the threshold of 50, the governor takes the
// op point at the same place in the next class, four further on. That op point is chosen without
// being probed.
TEST_P(ClassMove, ANoisySearchMovesToTheNextClassOnlyWhenItExists) {
    const ClassCase& k = GetParam();
    cfg->envGov.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[0].num_of_classes = k.classes;
    cfg->envGov.defaultAfeOpPtClass = k.defaultClass;
    // The starting op point has to agree with the default class, so both are set from the same
    // case value before create.
    cfg->envGov.currAfeSetting.opPtIndex = static_cast<uint16_t>(k.defaultClass * 4);
    cfg->envGov.threshSwitchToLowerOpPtClass = 50;
    create();
    const uint16_t base = static_cast<uint16_t>(k.defaultClass * 4);
    // The strengths fall as 300, 250, 200, 150, which makes the last op point of the class the
    // quietest while keeping it well above 50.
    for (uint16_t i = 0; i < 4; ++i) sensed[base + i] = static_cast<uint16_t>(300 - i * 50);
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    EXPECT_EQ(afe.probed(),
              (OpSet{base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                     static_cast<uint16_t>(base + 3)}));
    // The recorded minimum stays with the op point that was measured, even when the selection has
    // moved on to the next class.
    EXPECT_EQ(g->opPtMinSensedNoiseStrength, base + 3);
    EXPECT_EQ(g->selectedOpPt, k.selected);
    EXPECT_EQ(g->bAtLowerApPtClass, k.lower);
}

// In MiddleOfThree the search covers op points 4 to 7, finds 7 quietest and selects 7 + 4 = 11.
// LastClass finds 7 as well but has no class after it, so 7 stays selected and the flag stays
// clear.
INSTANTIATE_TEST_SUITE_P(Classes, ClassMove,
                         ::testing::Values(ClassCase{"TwoClasses", 2, 0, 7, true},
                                           ClassCase{"OneClass", 1, 0, 3, false},
                                           ClassCase{"LastClass", 2, 1, 7, false},
                                           ClassCase{"MiddleOfThree", 3, 1, 11, true}),
                         case_name<ClassCase>);

// A minimum of 49 is just under the threshold of 50, so the class is kept and op point 1 is
// selected as measured.
TEST_F(GovLoop, QuietEnoughSearchesStayInTheirClass) {
    cfg->envGov.threshSwitchToLowerOpPtClass = 50;
    create();
    sensed = {300, 49, 100, 100};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    EXPECT_EQ(g->selectedOpPt, 1);
    EXPECT_FALSE(g->bAtLowerApPtClass);
}

// The glove move skips the search: op point 0 maps directly to its counterpart 8 in noise mode 1,
// and the request goes out in the first glove frame, even without a touch.
TEST_F(GovLoop, AGloveMovesToNoiseModeOneAndBack) {
    create();
    maxAbs = 0;
    touch_runtime.touch_mode = GLOVE_MODE;
    frame();
    EXPECT_EQ(afe.requests.back(), (Request{8, kMutual}));
    EXPECT_EQ(g->curNoiseMode, AFE_HAL_NOISE_MODE_1);
    EXPECT_TRUE(g->bLongerIntegrationTimeForGlove);
    EXPECT_EQ(dak_hook_log_count("Glove mode:  Switching to operating point 8", TOUCH_LOG_MED), 1u);
    frame();
    EXPECT_EQ(g->state, ENVGOV_STABLE);
    frames(3);
    // The mode change is requested once. Further glove frames, and the possible-glove frames after
    // them, must not add requests; only finger mode brings op point 0 back.
    EXPECT_EQ(afe.requests.size(), 1u);
    touch_runtime.touch_mode = POSSIBLE_GLOVE_MODE;  // not yet back to the finger
    frames(3);
    EXPECT_EQ(afe.requests.size(), 1u);
    touch_runtime.touch_mode = FINGER_MODE_ONLY;
    frame();
    EXPECT_EQ(afe.requests.back(), (Request{0, kMutual}));
    EXPECT_EQ(g->curNoiseMode, AFE_HAL_NOISE_MODE_0);
    EXPECT_FALSE(g->bLongerIntegrationTimeForGlove);
    frame();
    EXPECT_EQ(g->state, ENVGOV_STABLE);
    EXPECT_EQ(afe.opPt, 0);
}

struct GloveModes {
    const char* name;
    uint16_t mode1Classes;
    uint16_t startClass;  // default class of noise mode 0
};

class NoGlove : public GovLoop, public ::testing::WithParamInterface<GloveModes> {};

// Without a counterpart in noise mode 1 the governor must stay put, as any request would name an
// op point that is not configured. Both the request list and the noise mode have to remain
// untouched.
TEST_P(NoGlove, GloveStaysWithoutACounterpartOpPoint) {
    cfg->envGov.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[1].num_of_classes =
        GetParam().mode1Classes;
    cfg->envGov.defaultAfeOpPtClass = GetParam().startClass;
    cfg->envGov.currAfeSetting.opPtIndex = static_cast<uint16_t>(GetParam().startClass * 4);
    create();
    touch_runtime.touch_mode = GLOVE_MODE;
    frames(3);
    EXPECT_TRUE(afe.requests.empty());
    EXPECT_EQ(g->curNoiseMode, AFE_HAL_NOISE_MODE_0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NoGlove,
    ::testing::Values(GloveModes{"OneNoiseMode", 0, 0},
                      // Noise mode 1 has one class: op point 4 has no counterpart.
                      GloveModes{"SecondClass", 1, 1}),
    case_name<GloveModes>);

// The last two fields link the strength found by the probe to the op point where the governor must
// end up.
struct DefaultCase {
    const char* name;
    bool probe;
    uint16_t defaultNoise;  // noise-sensing strength at the default op point
    uint16_t finalOp;
};

class ReturnToDefault : public GovLoop, public ::testing::WithParamInterface<DefaultCase> {};

// A search moved to class 1; once the noise is gone and the estimate there
// is reliable, the governor tries the default op point again.
TEST_P(ReturnToDefault, AfterTheNoiseHasGone) {
    const DefaultCase& k = GetParam();
    cfg->envGov.threshSwitchToLowerOpPtClass = 50;
    cfg->envGov.probe_default_op_pt_before_switch = k.probe;
    create();
    sensed = {300, 250, 200, 100};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    ASSERT_EQ(g->selectedOpPt, 7);
    // The selected op point has noise 100, too much for an immediate switch, so the finger must
    // lift before the governor settles at 7.
    maxAbs = 10;
    ASSERT_TRUE(run_until(ENVGOV_STABLE, 10));
    ASSERT_EQ(afe.opPt, 7);
    ASSERT_TRUE(g->bAtLowerApPtClass);

    maxAbs = kTouched;
    bscanNoise[0] = 0;
    sensed[0] = k.defaultNoise;
    const size_t before = afe.requests.size();
    // Quiet touched frames until the estimate at op point 7 is reliable.
    frames(ENVGOV_CNSV_BUFFER_SIZE);
    // A full ring of samples alone changes nothing. The governor acts on the frame after it, which
    // is why one more frame follows.
    EXPECT_EQ(afe.requests.size(), before);
    EXPECT_EQ(g->state, ENVGOV_STABLE);
    frame();
    if (k.probe) {
        ASSERT_EQ(g->state, PROBE_DEFAULT_OP_PT);
        EXPECT_EQ(afe.requests.back(), (Request{0, kSensing}));
        EXPECT_EQ(out.envOutput.numScannedOpPtsInBatchFreqSearch, 1);
        frame();  // the probe
        // After the probe the controller goes back to op point 7 whatever was measured, so touch
        // scanning continues on the op point with a baseline. A move to the default has to wait
        // until the finger lifts.
        EXPECT_EQ(afe.requests.back(), (Request{7, kMutual}));
    } else {
        EXPECT_EQ(afe.requests.size(), before);  // the controller stays where it is
    }
    // Unlike the wait after a noisy search, this one drops no frames, since op point 7 is quiet
    // and its touches are usable.
    EXPECT_FALSE(out.envOutput.fRequestDropFrame);
    maxAbs = 10;
    ASSERT_TRUE(run_until(ENVGOV_STABLE, 10));
    frames(2);
    EXPECT_EQ(afe.opPt, k.finalOp);
    EXPECT_EQ(g->selectedOpPt, k.finalOp);
}

// The default op point is accepted at 59 and refused at 60, so the limit itself already counts as
// too noisy. After a refusal op point 7 stays selected even once the finger has lifted.
INSTANTIATE_TEST_SUITE_P(Ways, ReturnToDefault,
                         ::testing::Values(DefaultCase{"WithoutProbing", false, 0, 0},
                                           DefaultCase{"ProbeQuiet", true, 59, 0},
                                           DefaultCase{"ProbeStillNoisy", true, 60, 7}),
                         case_name<DefaultCase>);

// Each case spoils one condition for the return to the default op point and leaves the others
// favourable.
struct BlockCase {
    const char* name;
    bool usb;
    bool useUsb;
    touch_mode_t touchMode;
    bool autoSwitch;
};

class DefaultBlocked : public GovLoop, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(DefaultBlocked, NoReturnToDefault) {
    const BlockCase& k = GetParam();
    cfg->envGov.threshSwitchToLowerOpPtClass = 50;
    cfg->envGov.utilizeUSBConnectionStatus = k.useUsb;
    cfg->envGov.AutoSwitchToDefaultOpPt_enabled = k.autoSwitch;
    create();
    sensed = {300, 250, 200, 100};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    maxAbs = 10;
    ASSERT_TRUE(run_until(ENVGOV_STABLE, 10));
    maxAbs = kTouched;
    usb = k.usb;
    touch_runtime.touch_mode = k.touchMode;
    // ReturnToDefault acts one frame after a single ring fill, so three fills give the governor
    // ample chance to move if the blocking condition were ignored.
    frames(3 * ENVGOV_CNSV_BUFFER_SIZE);
    EXPECT_EQ(g->state, ENVGOV_STABLE);
    EXPECT_EQ(afe.opPt, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, DefaultBlocked,
    ::testing::Values(BlockCase{"UsbConnected", true, true, FINGER_MODE_ONLY, true},
                      BlockCase{"Glove", false, false, GLOVE_MODE, true},
                      BlockCase{"AutoSwitchOff", false, false, FINGER_MODE_ONLY, false}),
    case_name<BlockCase>);

// The flag must take effect in the same frame and clear in the next, whatever the state. The
// states are listed in the order the governor passes through them, and the target noise of 40 with
// a touch is what makes the last one reachable.
TEST_F(GovLoop, PreventIdleFollowsPotentialWaterInEveryState) {
    create();
    sensed = {300, 40, 100, 100};
    for (env_internal_state_type s : {ENVGOV_STABLE, FREQ_SEARCH, WAIT_UNTIL_NO_TOUCH}) {
        if (s == FREQ_SEARCH) start_search();
        if (s == WAIT_UNTIL_NO_TOUCH) {
            ASSERT_TRUE(run_until(WAIT_UNTIL_NO_TOUCH, 20));
        }
        ASSERT_EQ(g->state, s);
        touch_runtime.potential_water_flag = true;
        maxAbs = kTouched;
        frame();
        EXPECT_TRUE(out.envOutput.fPreventIdle) << int{s};
        EXPECT_TRUE(out.touchOutput.frame[0].hasTouch) << int{s};
        touch_runtime.potential_water_flag = false;
        frame();
        EXPECT_FALSE(out.envOutput.fPreventIdle) << int{s};
    }
}

// The memory a search needs has to be taken in create, so the first snapshot comes after it. Five
// full rounds of search, wait and switch would make even a small leak or late allocation visible
// in the totals.
TEST_F(GovLoop, ASearchAllocatesNothing) {
    create();
    const MM_Heap_Stats before = heap_stats();
    sensed = {300, 40, 100, 100};
    for (int round = 0; round < 5; ++round) {
        start_search();
        ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
        maxAbs = 10;
        ASSERT_TRUE(run_until(ENVGOV_STABLE, 10));
        bscanNoise.fill(0);
        // Without this jump in time the next round could be held back by the minimum gap between
        // searches.
        T += 2 * 120;  // past the gap between searches
    }
    const MM_Heap_Stats after = heap_stats();
    EXPECT_EQ(after.nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(after.nTotalBytes, before.nTotalBytes);
}

// Three noisy frames were enough for the first search, yet five leave the governor stable here.
// The noise persists, and the second search begins only once more than 120 has passed since the
// start of the first.
TEST_F(GovLoop, ASecondSearchWaitsForTheGap) {
    create();
    sensed = {300, 20, 100, 100};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    ASSERT_TRUE(run_until(ENVGOV_STABLE, 5));
    const uint32_t started = g->timeLastFreqSearchTriggered;
    bscanNoise[1] = 150;
    frames(5);
    EXPECT_EQ(g->state, ENVGOV_STABLE);
    ASSERT_TRUE(run_until(FREQ_SEARCH, 200));
    EXPECT_GT(g->timeLastFreqSearchTriggered - started, 120u);
}

// Over-budget searches: the quiet op point of the last search got noisy.
TEST_F(GovLoop, AnOverBudgetSearchProbesTheSameSet) {
    cfg->envGov.handle_over_budget_freq_search = true;
    cfg->envGov.maxSelOpPtNsOverBudgetFreqSearchDet = 100;
    cfg->envGov.overBudgetFreqSearchMinNsRise = 30;
    cfg->envGov.maxTimeGapCombineFreqSearchResult = 0;  // always shuffle
    create();
    sensed = {300, 20, 100, 100};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    ASSERT_TRUE(run_until(ENVGOV_STABLE, 5));
    // The threshold is the quietest strength of the search plus the configured rise: 20 + 30 = 50.
    // Background noise of 150 at the selected op point then exceeds it.
    EXPECT_EQ(g->threshOverBudgetFreqSearchNs, 50u);
    // Emptying the request list makes the probed set below describe the second search alone.
    afe.requests.clear();
    bscanNoise[1] = 150;
    ASSERT_TRUE(run_until(FREQ_SEARCH, 10));
    EXPECT_TRUE(g->bLastFreqSearchOverBudget);
    sensed = {10, 200, 100, 100};
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    EXPECT_EQ(afe.probed(), (OpSet{0, 1, 2, 3}));
    // Op point 0 can win with 10 only if its earlier 300 is forgotten. With merged results it
    // would still count as 300 and lose.
    EXPECT_EQ(g->selectedOpPt, 0);
}

}  // namespace
}  // namespace govtest

namespace govtest {
namespace {

struct ChangeCase {
    const char* name;
    bool allowed;
    bool early;  // a second search before the gap between searches
};

class SignificantChange : public GovLoop, public ::testing::WithParamInterface<ChangeCase> {};

// The second search would normally have to wait for the gap. When allowed, a rise above the change
// threshold of 20 starts it within ten frames; otherwise the same noise of 150 starts nothing in
// that time.
TEST_P(SignificantChange, ANoiseRiseSinceTheSearchStartsAnotherOneEarly) {
    cfg->envGov.allow_noise_significant_change_triggered_freq_search = GetParam().allowed;
    create();
    sensed = {300, 20, 100, 100};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    ASSERT_TRUE(run_until(ENVGOV_STABLE, 5));
    EXPECT_EQ(g->noiseChangeThresh, 20);  // the larger of 20 and half of 20
    dak_hook_log_clear();
    bscanNoise[1] = 150;
    EXPECT_EQ(run_until(FREQ_SEARCH, 10), GetParam().early);
    EXPECT_EQ(
        dak_hook_log_count("Significant noise 1 detected 150 greater than 20!!", TOUCH_LOG_MED) > 0,
        GetParam().early);
}

INSTANTIATE_TEST_SUITE_P(Flags, SignificantChange,
                         ::testing::Values(ChangeCase{"Allowed", true, true},
                                           ChangeCase{"NotAllowed", false, false}),
                         case_name<ChangeCase>);

// The percentages that scale the search's quietest noise into the change
// threshold and the over-budget threshold, at any value the host can set:
// NaN or negative counts as 0, a product past the field saturates.
TEST_F(GovLoop, SearchThresholdsFromAnyPercentageStayInTheirFields) {
    constexpr float kMax = std::numeric_limits<float>::max();
    struct Case {
        float percent;
        uint16_t changeThresh;
        uint32_t overBudgetThresh;
    };
    // The quietest strength is 20. At 0.5 the change threshold is the larger of 20 and 10, and the
    // over-budget one is 20 + 10 = 30. For huge factors the sum must saturate as well: 20 +
    // UINT32_MAX would wrap round to 19.
    const Case cases[] = {{0.5f, 20, 20 + 10},
                          {std::numeric_limits<float>::quiet_NaN(), 20, 20 + 0},
                          {-kMax, 20, 20 + 0},
                          {kMax, UINT16_MAX, UINT32_MAX},
                          {std::numeric_limits<float>::infinity(), UINT16_MAX, UINT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        cfg->envGov.significantNoiseChangePercent = c.percent;
        cfg->envGov.overBudgetFreqSearchMinNsRisePercentage = c.percent;
        // With the fixed rise at 0, the percentage alone decides how far the over-budget threshold
        // lies above 20.
        cfg->envGov.overBudgetFreqSearchMinNsRise = 0;
        create();
        sensed = {300, 20, 100, 100};
        start_search();
        ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
        EXPECT_EQ(g->noiseChangeThresh, c.changeThresh);
        EXPECT_EQ(g->threshOverBudgetFreqSearchNs, c.overBudgetThresh);
        // Each pass needs a governor created with its own percentages, so the old one is destroyed
        // before the loop goes on.
        env_gov_destroy(&gov);
    }
}

struct CombineCase {
    const char* name;
    uint32_t combineGapMs;  // searches closer than this merge their results
    bool combined;
    uint16_t selected;
};

class OverBudget : public GovLoop, public ::testing::WithParamInterface<CombineCase> {};

// A close over-budget search keeps, per op point, the larger of the two
// searches' noise; a later one starts afresh.
TEST_P(OverBudget, CloseSearchesMergeTheirResults) {
    cfg->envGov.handle_over_budget_freq_search = true;
    cfg->envGov.maxSelOpPtNsOverBudgetFreqSearchDet = 100;
    cfg->envGov.overBudgetFreqSearchMinNsRise = 30;
    cfg->envGov.maxTimeGapCombineFreqSearchResult = GetParam().combineGapMs;
    create();
    sensed = {300, 20, 100, 120};
    start_search();
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    ASSERT_TRUE(run_until(ENVGOV_STABLE, 5));
    afe.requests.clear();
    bscanNoise[1] = 150;
    ASSERT_TRUE(run_until(FREQ_SEARCH, 10));
    EXPECT_EQ(g->fCombinePrevFreqSearchResult, GetParam().combined);
    // The values tell the outcomes apart. Merging by the larger value gives 300, 200, 100, 120, so
    // op point 2 wins; the second search alone gives op point 0, and the first alone would have
    // given 1.
    sensed = {10, 200, 90, 100};
    ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
    EXPECT_EQ(afe.probed(), (OpSet{0, 1, 2, 3}));
    EXPECT_EQ(g->selectedOpPt, GetParam().selected);
    // Merging updates the existing entry of each op point. Appending the second search would leave
    // eight results instead of four.
    EXPECT_EQ(g->numElemInFfNsResult, 4);
}

INSTANTIATE_TEST_SUITE_P(Gaps, OverBudget,
                         ::testing::Values(CombineCase{"Close", 100000, true, 2},
                                           CombineCase{"Apart", 0, false, 0}),
                         case_name<CombineCase>);

}  // namespace
}  // namespace govtest
