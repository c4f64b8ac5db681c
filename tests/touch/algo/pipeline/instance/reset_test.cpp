// The reset dispatcher on a live instance: lifted tools, dropped frames, the
// full resets with their glove step, and the history settings they apply.
#include <string.h>

#include <vector>

#include "algo/vrex_befilters.h"
#include "algo/vrex_internal.h"
#include "instance_fixture.h"

namespace {

// What a lifted tool may touch, for comparing before and after.
struct ToolState {
    // Raw bytes of the two modules, so the comparison covers all their fields without naming them.
    // They are copies, and later changes to the instance leave the snapshot as it was.
    std::vector<unsigned char> iir, ups;
    explicit ToolState(const TOUCH_INTERNAL_TEST_SET* i)
        : iir(reinterpret_cast<const unsigned char*>(&i->iir_filter3),
              reinterpret_cast<const unsigned char*>(&i->iir_filter3) + sizeof(i->iir_filter3)),
          ups(reinterpret_cast<const unsigned char*>(&i->Upsampling),
              reinterpret_cast<const unsigned char*>(&i->Upsampling) + sizeof(i->Upsampling)) {}
    bool operator==(const ToolState&) const = default;
};

// Starts each test on a live instance with glove mode configured and an empty log.
class ResetTest : public InstanceTest {
  protected:
    void SetUp() override {
        // Runs first because it loads the configuration, which would overwrite settings made
        // earlier; create() comes after them because the instance takes its own copy.
        InstanceTest::SetUp();
        config->outputLinearityIir.enabled = true;
        config->touchDetection.gloveEnabled = true;
        config->touchDetection.gloveModeTimeout = 119;
        create();
        // Removes the reset line that creation writes, so the counts below see just the resets a
        // test asks for.
        dak_hook_log_clear();
    }

    // Every id holds a point and a sample, as during a gesture.
    void busy() {
        // Each id gets its own x, so a reset that hits the wrong slot shows up: id 7 holds 107 and
        // id 8 holds 108.
        for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
            inst->Upsampling.info[id].n = 3;
            inst->iir_filter3.touchVelEstimator[id].lastTouchX = 100 + id;
            inst->iir_filter3.touchVelEstimator[id].hasVelEstimation = 1;
        }
    }
};

// Ids that name no slot, from both ends of the range; each has to be ignored before it is used as
// an index.
class ToolUpOutOfRange : public ResetTest, public ::testing::WithParamInterface<int> {};

TEST_P(ToolUpOutOfRange, ChangesNothingAndPrintsNothing) {
    busy();
    const ToolState was(inst);
    const int id = GetParam();
    EXPECT_EQ(vrex_reset_core(handle, VREX_RESET_TOOL_UP, &id), 0);
    EXPECT_TRUE(ToolState(inst) == was);
    EXPECT_TRUE(dak_hook_log_lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Ids, ToolUpOutOfRange, ::testing::Values(20, -1, 1000, INT32_MIN),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // Widened before the negation, because the negative of INT32_MIN does
                             // not fit an int. The sign is spelled out since a test name cannot
                             // contain a minus.
                             const long long id = i.param;
                             return id < 0 ? "IdMinus" + std::to_string(-id)
                                           : "Id" + std::to_string(id);
                         });

TEST_F(ResetTest, ToolUpRestartsOnlyThatId) {
    busy();
    const int id = 7;
    EXPECT_EQ(vrex_reset_core(handle, VREX_RESET_TOOL_UP, &id), 0);
    for (int k = 0; k < VREX_MAX_TOUCH_IDS; ++k) {
        const bool lifted = k == id;
        // For id 7 the lifted slot drops to 0 and loses its point, while slot 8 keeps 3 and 108.
        EXPECT_EQ(inst->Upsampling.info[k].n, lifted ? 0u : 3u) << k;
        EXPECT_EQ(inst->iir_filter3.touchVelEstimator[k].lastTouchX,
                  lifted ? VREX_IIR_NO_POINT : 100 + k)
            << k;
    }
    // Tool-up writes no event line, unlike the other events tried on a live instance here.
    EXPECT_TRUE(dak_hook_log_lines().empty());
    const ToolState was(inst);
    EXPECT_EQ(vrex_reset_core(handle, VREX_RESET_TOOL_UP, nullptr), 0);  // no id: nothing
    EXPECT_TRUE(ToolState(inst) == was);
}

TEST_F(ResetTest, DroppedFrameRestartsUpsamplingOnly) {
    busy();
    // Glove state is planted so that a glove step taken by mistake would show: with the settings
    // of this fixture it would replace 77 with 14.
    touch_runtime.touch_mode = GLOVE_MODE;
    inst->gloveTimeoutT = 77;
    EXPECT_EQ(vrex_reset_core(handle, VREX_RESET_DROP_FRAME, nullptr), 0);
    for (int k = 0; k < VREX_MAX_TOUCH_IDS; ++k) {
        EXPECT_EQ(inst->Upsampling.info[k].n, 0u) << k;
        // The velocity estimator keeps its last point, which is what separates a dropped frame
        // from a full reset.
        EXPECT_EQ(inst->iir_filter3.touchVelEstimator[k].lastTouchX, 100 + k) << k;
    }
    EXPECT_EQ(touch_runtime.touch_mode, GLOVE_MODE);
    EXPECT_EQ(inst->gloveTimeoutT, 77u);
    EXPECT_EQ(Count("vrex_reset_core event = 3\n", TOUCH_LOG_MED), 1u);
}

TEST_F(ResetTest, UnknownEventIsOnlyLogged) {
    busy();
    const ToolState was(inst);
    // Six matches none of the handled events, so the call still returns 0 and leaves both modules
    // as they were.
    EXPECT_EQ(vrex_reset_core(handle, 6, nullptr), 0);
    EXPECT_TRUE(ToolState(inst) == was);
    EXPECT_EQ(Count("vrex_reset_core event = 6\n", TOUCH_LOG_MED), 1u);
}

// The glove step of each full reset, from a session in glove mode.
struct GloveCase {
    const char* name;
    vrex_reset_event_type event;
    bool gloveEnabled;
    // The mode expected after the reset; the session starts in GLOVE_MODE.
    touch_mode_t mode;
    // Rows with 77 expect the planted counter to be left alone.
    uint16_t timeout;
};

class FullReset : public ResetTest, public ::testing::WithParamInterface<GloveCase> {};

TEST_P(FullReset, GloveStepAndModuleRestart) {
    const GloveCase& g = GetParam();
    // Written to the instance's own settings, because the fixture has already created it and a
    // change to config would not reach it.
    inst->config.touchDetection.gloveEnabled = g.gloveEnabled;
    busy();
    touch_runtime.touch_mode = GLOVE_MODE;
    inst->gloveTimeoutT = 77;
    EXPECT_EQ(vrex_reset_core(handle, g.event, nullptr), 0);
    EXPECT_EQ(touch_runtime.touch_mode, g.mode);
    EXPECT_EQ(inst->gloveTimeoutT, g.timeout);
    // The modules restart in each row alike, whatever the glove step did.
    for (int k = 0; k < VREX_MAX_TOUCH_IDS; ++k) {
        EXPECT_EQ(inst->Upsampling.info[k].n, 0u) << k;
        EXPECT_EQ(inst->iir_filter3.touchVelEstimator[k].lastTouchX, VREX_IIR_NO_POINT) << k;
    }
    EXPECT_EQ(Count("vrex_reset_core event = " + std::to_string(g.event) + "\n", TOUCH_LOG_MED),
              1u);
}

// Idle resume leaves mode and counter alone with gloves on or off. With gloves off, suspend-resume
// falls back to finger mode but does not touch the counter.
INSTANTIATE_TEST_SUITE_P(
    Events, FullReset,
    ::testing::Values(
        // 119 ms at 120 Hz: (119 + 1) x 120 / 1000 = 14 ticks.
        GloveCase{"SuspendResumeGlove", VREX_RESET_SUSPEND_RESUME, true, POSSIBLE_GLOVE_MODE, 14},
        GloveCase{"PowerUpGlove", VREX_RESET_POWERUP, true, POSSIBLE_GLOVE_MODE, 14},
        GloveCase{"AllConfigGlove", VREX_RESET_ALL_CONFIG, true, POSSIBLE_GLOVE_MODE, 14},
        GloveCase{"IdleResumeKeepsGlove", VREX_RESET_IDLE_RESUME, true, GLOVE_MODE, 77},
        GloveCase{"SuspendResumeNoGlove", VREX_RESET_SUSPEND_RESUME, false, FINGER_MODE_ONLY, 77},
        GloveCase{"IdleResumeNoGlove", VREX_RESET_IDLE_RESUME, false, GLOVE_MODE, 77}),
    [](const ::testing::TestParamInfo<GloveCase>& i) { return i.param.name; });

struct TimeoutCase {
    const char* name;
    int32_t timeoutMs;
    uint16_t reportRate;
    uint16_t ticks;
};

// Calls the glove step directly with a hand-made settings record, so the report rate can be varied
// without an instance.
class GloveTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(GloveTimeout, TicksSaturateInsteadOfWrapping) {
    const TimeoutCase& t = GetParam();
    vrex_config_touch_detection_type td{};
    td.gloveEnabled = true;
    td.gloveModeTimeout = t.timeoutMs;
    // A value that none of the rows expects, so a counter left unwritten is noticed.
    uint16_t timeout = 1234;
    vrex_glove_reset(&td, VREX_RESET_SUSPEND_RESUME, &timeout, t.reportRate);
    EXPECT_EQ(timeout, t.ticks);
    EXPECT_EQ(touch_runtime.touch_mode, POSSIBLE_GLOVE_MODE);
    timeout = 1234;
    // Idle resume has to leave the caller's counter unwritten for each of the same settings.
    vrex_glove_reset(&td, VREX_RESET_IDLE_RESUME, &timeout, t.reportRate);
    EXPECT_EQ(timeout, 1234u);
}

// Ticks are (ms + 1) x rate / 1000, cut off at 65535. 546124 gives exactly 65535, 546115 gives
// 65533.92 and so 65533, and -1 gives 0. INT32_MAX - 1 at a rate of 65535 needs a product wider
// than 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Timeouts, GloveTimeout,
    ::testing::Values(TimeoutCase{"Typical", 119, 120, 14}, TimeoutCase{"Never", -1, 120, 0},
                      TimeoutCase{"LargestThatFits", 546124, 120, 65535},
                      TimeoutCase{"JustBelow", 546115, 120, 65533},
                      TimeoutCase{"OneHour", 3600000, 120, 65535},
                      TimeoutCase{"WouldOverflowThirtyTwoBits", INT32_MAX - 1, 65535, 65535},
                      TimeoutCase{"NoReportRate", 5000, 0, 0}),
    [](const ::testing::TestParamInfo<TimeoutCase>& i) { return i.param.name; });

TEST_F(ResetTest, LongGloveTimeoutThroughTheResetSaturates) {
    inst->config.touchDetection.gloveModeTimeout = 3600000;  // the largest the table allows
    EXPECT_EQ(vrex_reset_core(handle, VREX_RESET_SUSPEND_RESUME, nullptr), 0);
    // One hour at 120 Hz comes to 432000 ticks, far more than the 16-bit counter holds.
    EXPECT_EQ(inst->gloveTimeoutT, 65535u);
}

// The history settings travel with every full reset; a refused count keeps
// the previous one.
TEST_F(ResetTest, FullResetAppliesTheHistorySettings) {
    inst->config.histReport.enabled = true;
    inst->config.histReport.maxTouchStored = 2;
    EXPECT_EQ(vrex_reset_core(handle, VREX_RESET_ALL_CONFIG, nullptr), 0);
    EXPECT_EQ(vrex_historyReport_max_stored(), 2);
    inst->config.histReport.maxTouchStored = 3;
    EXPECT_EQ(vrex_reset_core(handle, VREX_RESET_ALL_CONFIG, nullptr), 0);
    // Three is refused, so the 2 from the reset before is still in force.
    EXPECT_EQ(vrex_historyReport_max_stored(), 2);
    inst->config.histReport.maxTouchStored = 4;
    // A different full reset is used here, to show that the settings do not depend on the
    // all-config event.
    EXPECT_EQ(vrex_reset_core(handle, VREX_RESET_SUSPEND_RESUME, nullptr), 0);
    EXPECT_EQ(vrex_historyReport_max_stored(), 4);
}

}  // namespace
