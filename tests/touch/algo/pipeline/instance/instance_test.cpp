// Creation, unwinding and destruction of the touch-processing instance.
#include <math.h>
#include <string.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "instance_fixture.h"

namespace {

// Drives creation through spoiled configurations and through a failed allocation at each block in
// turn, and destruction through handles that belong to no live instance, comparing the tracked
// heap with the fixture's baseline. A Refusal is one spoiled configuration: spoil changes a loaded
// record in place, message is the error line expected exactly once, and beforeAnyAllocation marks
// the rows whose refusal has to come before the heap is used. Each refusal is followed by a normal
// creation, which shows that the failure left nothing in the way. A value test at the end fixes
// which charger-noise levels count as significant.
struct Refusal {
    const char* name;
    std::function<void(vrex_config_type&)> spoil;
    const char* message;
    bool beforeAnyAllocation;
};

// A message may be written with or without its newline, since Count strips it. The rows marked
// false may allocate before they are refused, but still have to give everything back.
std::vector<Refusal> refusals() {
    return {
        {"RxPixelPitchZero", [](vrex_config_type& c) { c.lcd.pixelPitchRxUm = 0.0f; },
         "Some display/sensor parameter values invalid\n", true},
        {"TxSensorPitchZero", [](vrex_config_type& c) { c.lcd.sensorPitchTxUm = 0.0f; },
         "Some display/sensor parameter values invalid\n", true},
        {"RxSensorPitchNaN", [](vrex_config_type& c) { c.lcd.sensorPitchRxUm = NAN; },
         "Some display/sensor parameter values invalid\n", true},
        {"NoBackgroundLines", [](vrex_config_type& c) { c.lcd.numBackgroundScanLine = 0; },
         "Some display/sensor parameter values invalid\n", true},
        {"NoNoiseSensingTx", [](vrex_config_type& c) { c.lcd.numTxLineNoiseSensing = 0; },
         "Some display/sensor parameter values invalid\n", true},
        {"NoiseSensingLinesBeyondTheTable",
         [](vrex_config_type& c) { c.lcd.numTxLineNoiseSensing = 1 << 30; },
         "Some display/sensor parameter values invalid\n", true},
        {"ElevenTouches", [](vrex_config_type& c) { c.maxTouch = 11; },
         "maxTouch(=11) exceeds limit(=10)\n", false},
        {"ReportRateZero", [](vrex_config_type& c) { c.maxReportRate = 0; },
         "maxReportRate(=0) less than 1\n", false},
        // Sizes the buffers could not hold are refused before any module is made.
        {"TooManyTxLines", [](vrex_config_type& c) { c.lcd.numTxLine = 1000000; },
         "lcd.numTxLine = 1000000 is outside what the algorithms support", false},
    };
}

// Joins a row to the fixture, so each row starts from a freshly loaded configuration and its own
// heap baseline.
class Refused : public InstanceTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refused, LeavesNoHandleAndNoTrackedMemory) {
    const Refusal& r = GetParam();
    // Copied before spoil runs, because spoil edits the fixture's record in place and the good
    // values are needed again at the end.
    const auto good = std::make_unique<vrex_config_type>(*config);
    r.spoil(*config);
    handle = reinterpret_cast<vrex_handle_type>(0x1);  // must come back NULL
    const uint64_t allocations = rovo_hook_heap_alloc_count();
    EXPECT_EQ(touch_processing_modules_init(config.get(), &handle), -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(Count(r.message, TOUCH_LOG_ERR), 1u);
    if (r.beforeAnyAllocation) {
        // An unchanged count also rules out a block that was allocated and freed again, which the
        // heap statistics below would not show.
        EXPECT_EQ(rovo_hook_heap_alloc_count(), allocations);
    }
    EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(stats().nCurrBytes, before.nCurrBytes);
    // The refusal left no live instance behind: a good record still makes one.
    *config = *good;
    create();
}

// The row's name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Configurations, Refused, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& i) { return i.param.name; });

// The limit itself is allowed; the row with eleven touches covers the first value above it.
TEST_F(InstanceTest, TenTouchesAreAccepted) {
    config->maxTouch = VREX_MAX_TOUCH_LIMIT;
    create();
    EXPECT_EQ(inst->config.maxTouch, 10);
}

TEST_F(InstanceTest, CreationFillsTheRecordAndResetsForPowerUp) {
    // These values give fractions when converted, so the checks below can tell truncation from
    // rounding: 85.7 has to become 85, while 64.8 has to become 65.
    config->outputLinearityIir.lag = 6000;
    config->lcd.pixelPitchRxUm = 70.0f;
    config->lcd.sensorPitchRxUm = 4050.0f;
    // Switched on so that creation has to provide the delta gain checked below.
    config->baselineProcess.enableDeltaNormalization = true;
    create();
    const vrex_config_lcd_type& l = config->lcd;
    EXPECT_EQ(inst->magic, VREX_INSTANCE_MAGIC);
    EXPECT_EQ(inst->T, 0u);
    EXPECT_TRUE(inst->first_sample);
    EXPECT_EQ(inst->visualizationMask, 1u);
    // Two bytes per node, with the background lines counted as extra transmit lines: 10 receive,
    // 20 transmit and 2 background lines would give 10 x 22 x 2 = 440.
    EXPECT_EQ(inst->numBytesHybridFrame,
              static_cast<uint32_t>(l.numRxLine * (l.numTxLine + l.numBackgroundScanLine) * 2));
    EXPECT_EQ(inst->sensorPitchmmQ4, 65);  // 4050 um x 0.016 = 64.8, rounded
    EXPECT_EQ(inst->shape_analysis_flag, config->shapeAnalysis.enabled ? 1 : 0);
    // The instance works from its own copy of the settings, so once it exists a change has to be
    // made in inst->config to reach it.
    EXPECT_EQ(memcmp(&inst->config.lcd, &config->lcd, sizeof(config->lcd)), 0);
    EXPECT_EQ(inst->config.maxReportRate, config->maxReportRate);
    // 6000 / 70 = 85.7: truncated, and still there once the filter exists.
    EXPECT_EQ(inst->iir_filter3.lag, 85u);
    // The filter stage points at members of the same record, so a bytewise copy of an instance
    // would still refer to the original.
    EXPECT_EQ(inst->frameDataFiltering.iir, &inst->iir_filter3);
    EXPECT_EQ(inst->frameDataFiltering.optThreshParms, &inst->OptThreshParms);
    EXPECT_EQ(inst->frameDataFiltering.numTouchNodes, l.numTxLine * l.numRxLine);
    EXPECT_EQ(inst->sc.chargerNoiseHandler, &inst->chargerNoiseHandler);
    EXPECT_NE(inst->sc.imageNormalization.deltaGain, nullptr);
    // The three buffers lie back to back, each starting one full image of Tx x Rx elements after
    // the one before.
    EXPECT_EQ(inst->lPingSpatialFiltered, inst->lPingRaw + l.numTxLine * l.numRxLine);
    EXPECT_EQ(inst->lPingTemporalFiltered, inst->lPingSpatialFiltered + l.numTxLine * l.numRxLine);
    EXPECT_FALSE(inst->bAreaDetected);
    EXPECT_FALSE(inst->bChargerNoiseDetected);
    EXPECT_FALSE(inst->bMaxValTooHigh);
    // Creation runs the reset itself and so leaves this line in the log; tests that count reset
    // lines clear the log after create().
    EXPECT_EQ(Count("vrex_reset_core event = 0\n", TOUCH_LOG_MED), 1u);
}

TEST_F(InstanceTest, OnlyOneInstanceLivesAtATime) {
    create();
    vrex_handle_type second = nullptr;
    EXPECT_EQ(touch_processing_modules_init(config.get(), &second), -1);
    EXPECT_EQ(second, nullptr);
    // The refused second creation must not disturb the first, whose handle still leads to the same
    // record.
    EXPECT_EQ(touch_processing_instance(handle), inst);
}

TEST_F(InstanceTest, DestroyingTwiceOrAForeignHandleIsRefused) {
    create();
    // Kept separately because destroy() clears handle.
    const vrex_handle_type stale = handle;
    destroy();
    EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps);
    dak_hook_log_clear();
    // The memory behind stale is already released, so the refusal has to rest on the handle's
    // value and not on anything read through it.
    EXPECT_EQ(touch_processing_modules_destroy(stale), -1);
    EXPECT_EQ(touch_processing_instance(stale), nullptr);

    // A record that looks like an instance is still not the library's.
    static TOUCH_INTERNAL_TEST_SET lookalike;
    // Static storage starts the record at zero, so the magic number is its one likeness to an
    // instance.
    lookalike.magic = VREX_INSTANCE_MAGIC;
    EXPECT_EQ(touch_processing_modules_destroy(&lookalike), -1);
    EXPECT_EQ(touch_processing_instance(&lookalike), nullptr);
    EXPECT_EQ(touch_processing_modules_destroy(nullptr), -1);
    // One line each for the stale handle, the lookalike and null; the lookups in between add none
    // of this text.
    EXPECT_EQ(Count("vrex_destroy failed\n", TOUCH_LOG_ERR), 3u);

    create();
    EXPECT_EQ(touch_processing_modules_destroy(&lookalike), -1);
    EXPECT_EQ(touch_processing_instance(handle), inst);  // the live one is untouched
}

TEST_F(InstanceTest, ResetOfAnUnknownHandleDoesNothing) {
    create();
    static TOUCH_INTERNAL_TEST_SET lookalike;
    dak_hook_log_clear();
    // An unknown handle is answered with 0 here, where destroy answers -1, and not even the event
    // line is written.
    EXPECT_EQ(vrex_reset_core(&lookalike, VREX_RESET_POWERUP, nullptr), 0);
    EXPECT_EQ(vrex_reset_core(nullptr, VREX_RESET_SUSPEND_RESUME, nullptr), 0);
    EXPECT_TRUE(dak_hook_log_lines().empty());
}

// Every heap block creation makes, failed in turn: each failure prints one
// step message and leaves nothing allocated and no instance.
TEST_F(InstanceTest, EachFailedAllocationUnwindsTheCreation) {
    config->baselineProcess.enableDeltaNormalization = true;  // the last step allocates too
    // Counted on a trial creation with the same settings, so that the loop below reaches the last
    // block and does not run past it.
    const uint64_t blocks = creationAllocations();
    // A failure prints one step message and five different ones are demanded below, so fewer than
    // five blocks could not satisfy the test.
    ASSERT_GE(blocks, 5u);
    // Whole lines as captured, hence without a newline. A creation step that allocates needs its
    // message in this set, otherwise its round counts no step line and fails.
    const std::set<std::string> stepMessages = {
        "fail to allocate context memory",
        "Multi Hypotheses initialization failed",
        "Memory allocation failure",
        "Failed to alloc memory for charger noise handler",
        "IIR_FILTER3 Initialization failed",
        "dejitter init failure",
        "debounce init failure",
        "Connected Component initialization failed",
        "OptThresh initialization failed",
        "Multi Level Connected Components initialization failed",
        "GMM internal object initialization failed",
        "GMM cfg read in failed",
        "Report Rate initiazlization failed",
        "environment govenor initialization failed",
        "hover rejection initialization failed",
        "GSR grip suppression initialization failed",
        "image normalization initialization failed",
    };
    std::set<std::string> seen;
    for (uint64_t nth = 1; nth <= blocks; ++nth) {
        dak_hook_log_clear();
        // Armed anew in each round. With nth = 3 the first two blocks are granted and the third is
        // refused, so the unwinding has to give two back.
        rovo_hook_fail(ROVO_FAIL_HEAP, static_cast<int>(nth));
        vrex_handle_type h = nullptr;
        EXPECT_EQ(touch_processing_modules_init(config.get(), &h), -1) << nth;
        // Ties the -1 to the injected failure and not to some other refusal.
        EXPECT_TRUE(rovo_hook_fail_fired(ROVO_FAIL_HEAP)) << nth;
        EXPECT_EQ(h, nullptr) << nth;
        EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps) << nth;
        EXPECT_EQ(stats().nCurrBytes, before.nCurrBytes) << nth;
        size_t stepLines = 0;
        for (const DakLogLine& line : dak_hook_log_lines()) {
            // Other log lines may accompany a failure; exactly one of them has to be a step
            // message.
            if (stepMessages.count(line.text) != 0) {
                ++stepLines;
                seen.insert(line.text);
            }
        }
        EXPECT_EQ(stepLines, 1u) << nth;
    }
    rovo_hook_fail_disarm_all();
    // The first blocks are the instance, the hypothesis store and the buffers.
    for (const char* m :
         {"fail to allocate context memory", "Multi Hypotheses initialization failed",
          "Memory allocation failure", "IIR_FILTER3 Initialization failed",
          "image normalization initialization failed"}) {
        // The remaining messages of the set are accepted when they appear but are not demanded.
        EXPECT_EQ(seen.count(m), 1u) << m;
    }
    create();  // nothing of the failures stays in the way
}

struct ChargerLevel {
    vrex_charger_noise_level_type level;
    bool significant;
};

// The function takes just the level, so these cases need no instance and no fixture.
class Significance : public ::testing::TestWithParam<ChargerLevel> {};

TEST_P(Significance, AboveLowIsSignificant) {
    EXPECT_EQ(isChargerNoiseSignificant(GetParam().level), GetParam().significant);
}

INSTANTIATE_TEST_SUITE_P(Levels, Significance,
                         ::testing::Values(ChargerLevel{VREX_CHARGER_NOISE_LEVEL_CLEAN, false},
                                           ChargerLevel{VREX_CHARGER_NOISE_LEVEL_LOW, false},
                                           ChargerLevel{VREX_CHARGER_NOISE_LEVEL_MEDIUM, true},
                                           ChargerLevel{VREX_CHARGER_NOISE_LEVEL_HIGH, true},
                                           ChargerLevel{VREX_CHARGER_NOISE_LEVEL_ULTRA, true}),
                         [](const ::testing::TestParamInfo<ChargerLevel>& i) {
                             // Named after the numeric value, so two levels of equal value would
                             // clash as test names.
                             return "Level" + std::to_string(static_cast<int>(i.param.level));
                         });

}  // namespace
