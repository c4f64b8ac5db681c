// The reference algorithm configuration through the library's own loader:
// the payload parses whole without an error message, lands its values in
// every block, keeps to the structural limits of the algorithms' buffers,
// and its geometry follows the panel it is built for.
#include <gtest/gtest.h>

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "algo/vrex_config.h"
#include "algocfg/algocfg.h"
#include "dak/dak_hooks.h"

namespace {

// The result starts at -1, so it cannot pass for a success before the loader has run. The
// configuration lives on the heap and moves with the struct; references into it last only as long
// as the Loaded that owns it.
struct Loaded {
    int result = -1;
    std::string errors;  // lines logged at level 3 and above
    std::unique_ptr<vrex_config_type> config = std::make_unique<vrex_config_type>();
};

// The payload of `sub` through vrex_init_config, its error lines kept.
Loaded load(const cfgpkt::SubPacket& sub) {
    cfgpkt::Bytes payload = cfgpkt::EntryBytes(sub.entries);
    Loaded l;
    // The log is shared by all loads, so it is emptied right before the loader runs. Otherwise
    // lines of an earlier load would be counted as errors of this one.
    dak_hook_log_clear();
    l.result =
        vrex_init_config(l.config.get(), payload.data(), static_cast<unsigned>(payload.size()));
    for (const DakLogLine& line : dak_hook_log_lines()) {
        // Lower levels are dropped, so ordinary progress lines do not make a good load look
        // faulty. Each kept line ends in a newline, which keeps several errors apart in a failure
        // message.
        if (line.level >= 3) l.errors += line.text + "\n";
    }
    return l;
}

// Builds the reference for the panel and takes the same path as the overload above. That one stays
// separate so a test can alter the sub-packet before it is loaded.
Loaded load(const algocfg::Panel& panel) {
    return load(algocfg::ReferenceSubPacket(panel));
}

// The demo panel and the largest one the bench runs (every sense line, the
// most drive lines of single drive), at another frame rate.
algocfg::Panel largePanel() {
    algocfg::Panel p;
    p.afe.tx_count = 31;
    p.afe.rx_count = 32;
    p.afe.frame_rate = 60;
    return p;
}

// The label goes into the failure messages, since the same checks run for more than one panel.
struct PanelCase {
    const char* what;
    algocfg::Panel panel;
};

std::vector<PanelCase> panels() {
    return {{"demo", algocfg::Panel{}}, {"large", largePanel()}};
}

// A result of 0 is not enough: the loader also returns 0 when it has rejected an entry, as the
// next test shows. The error text must therefore be empty as well.
TEST(ReferenceConfig, ParsesWholeWithoutAnErrorAndKeepsToTheBufferLimits) {
    for (const PanelCase& c : panels()) {
        const Loaded l = load(c.panel);
        EXPECT_EQ(0, l.result) << c.what;
        EXPECT_EQ("", l.errors) << c.what;
        // load() has already copied its error lines, so the log can be emptied here. What the loop
        // below finds then comes from the structure check alone.
        dak_hook_log_clear();
        EXPECT_EQ(0, vrex_config_check_structure(l.config.get())) << c.what;
        // A line of any level fails the test here, unlike in load(), which keeps level 3 and
        // above. Each line becomes a failure of its own, so the text names the limit that was
        // broken.
        for (const DakLogLine& line : dak_hook_log_lines()) ADD_FAILURE() << line.text;
    }
}

// The error capture above sees what the loader reports: an entry of the
// wrong type and a value outside its row's bounds, added to the reference.
TEST(ReferenceConfig, AFaultyEntryAddedToItIsReported) {
    // Each case pairs one bad entry with the start of the message it must cause. The first has the
    // wrong type for its id, the second the right type but a value out of bounds.
    struct Case {
        cfgpkt::Entry entry;
        const char* message;
    } cases[] = {
        {cfgpkt::Entry::U16(0x100, 24), "parser: \t\tValue in config file rejected"},
        {cfgpkt::Entry::I32(0x301, 900), "parser: \t\tOut of bounds"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh reference, so the bad entry of one case cannot cause the
        // message expected from the next.
        cfgpkt::SubPacket sub = algocfg::ReferenceSubPacket();
        // The last entry is the map that holds the settings after the versions. The bad entry goes
        // among its children, where the loader meets it as one more setting.
        sub.entries.back().children.push_back(c.entry);
        const Loaded l = load(sub);
        // The load still succeeds: a bad entry is reported but does not fail the call. A caller
        // that looks at the result alone would miss it.
        EXPECT_EQ(0, l.result) << c.message;
        EXPECT_NE(std::string::npos, l.errors.find(c.message)) << l.errors;
    }
}

TEST(ReferenceConfig, GeometryFollowsThePanelAndTheScreen) {
    for (const PanelCase& c : panels()) {
        const Loaded l = load(c.panel);
        // The checks below mean nothing after a failed load, so this one ends the test, including
        // any panel still to come.
        ASSERT_EQ(0, l.result) << c.what;
        const vrex_config_lcd_type& g = l.config->lcd;
        const afecfg::DemoPanel& afe = c.panel.afe;
        EXPECT_EQ(afe.tx_count, g.numTxLine) << c.what;
        EXPECT_EQ(afe.rx_count, g.numRxLine) << c.what;
        // Noise sensing uses the full grid, so its line counts must follow the panel just as the
        // touch counts do.
        EXPECT_EQ(afe.tx_count, g.numTxLineNoiseSensing) << c.what;
        EXPECT_EQ(afe.rx_count, g.numRxLineNoiseSensing) << c.what;
        // The demo controller scans no background line; one is the least
        // the algorithms take (the framework writes the AFE's count over it).
        EXPECT_EQ(1, g.numBackgroundScanLine) << c.what;
        // The screen is the same for both panels while the line counts differ. Along Tx it is 2400
        // pixels of 60 um, or 144000 um; along Rx 1080 pixels, or 64800 um.
        EXPECT_EQ(2400, g.numTxPixel) << c.what;
        EXPECT_EQ(1080, g.numRxPixel) << c.what;
        EXPECT_FLOAT_EQ(60.0f, g.pixelPitchTxUm) << c.what;
        EXPECT_FLOAT_EQ(60.0f, g.pixelPitchRxUm) << c.what;
        // The lines share the screen out; each maps to the centre of its band.
        EXPECT_FLOAT_EQ(2400.0f * 60.0f / static_cast<float>(afe.tx_count), g.sensorPitchTxUm);
        // With 24 x 14 lines the pitches are 144000 / 24 = 6000 um and 64800 / 14, about 4628.57
        // um; with 31 x 32 lines they are about 4645.16 um and exactly 2025 um. Some of these have
        // no exact float form, so the comparison allows a few units in the last place.
        EXPECT_FLOAT_EQ(1080.0f * 60.0f / static_cast<float>(afe.rx_count), g.sensorPitchRxUm);
        EXPECT_FLOAT_EQ(g.sensorPitchTxUm / 2.0f, g.sensorToPixelSpaceOffsetTxUm);
        EXPECT_FLOAT_EQ(g.sensorPitchRxUm / 2.0f, g.sensorToPixelSpaceOffsetRxUm);
        EXPECT_FALSE(g.coordSwapXY || g.sensorFlipX || g.sensorFlipY);
        // With the position tables off, the even pitch and offset checked above describe where the
        // lines lie.
        EXPECT_FALSE(g.sensorPositionTablesEnabled);
        EXPECT_EQ(0, g.panel_ID);
        // The governor starts on the panel's rate.
        EXPECT_EQ(afe.frame_rate, l.config->envGov.currAfeSetting.reportRate) << c.what;
    }
}

// Compares single fields with the values written in the reference, which a clean parse does not
// prove: an entry could be accepted and still end up in the wrong field. The expected numbers are
// written out here, so a deliberate change to the reference needs the same change in this table.
TEST(ReferenceConfig, LandsTheValuesOfEveryBlock) {
    const Loaded l = load(algocfg::Panel{});
    ASSERT_EQ(0, l.result);
    // A reference into the configuration owned by `l`, which must therefore stay a named variable
    // until the last comparison.
    const vrex_config_type& c = *l.config;
    struct Value {
        const char* field;
        // 64 bits hold flags, negative thresholds such as -150 and times such as 100000 in one
        // type. Brace initialisation refuses to narrow a floating-point field to an integer, so
        // such a field needs a check outside this table.
        int64_t got, want;
    } values[] = {
        {"maxReportRate", c.maxReportRate, 120},
        {"maxTouch", c.maxTouch, 10},
        {"reportMode", c.reportMode, 0},
        {"touchDetection.noiseFloorThreshold", c.touchDetection.noiseFloorThreshold, 20},
        {"touchDetection.fingerDetectionThreshold", c.touchDetection.fingerDetectionThreshold, 250},
        {"touchDetection.negativeTouchThd", c.touchDetection.negativeTouchThd, -150},
        {"touchDetection.fingerMinPk", c.touchDetection.fingerMinPk, 100},
        {"touchDetection.fingerMinEnergy", c.touchDetection.fingerMinEnergy, 300},
        {"touchDetection.wetFingerMinEnergy", c.touchDetection.wetFingerMinEnergy, 500},
        {"baselineProcess.mode", c.baselineProcess.mode, 2},
        {"baselineProcess.iirShift", c.baselineProcess.iirShift, 6},
        {"baselineProcess.updateInitialRapidFrameCount",
         c.baselineProcess.updateInitialRapidFrameCount, 64},
        {"baselineProcess.fingerPositiveThreshold", c.baselineProcess.fingerPositiveThreshold, 60},
        {"baselineProcess.fingerNegativeThreshold", c.baselineProcess.fingerNegativeThreshold, -60},
        {"baselineProcess.initialScore", c.baselineProcess.initialScore, 1000},
        {"debounce.fingerDownHysteresisShortUs", c.debounce.fingerDownHysteresisShortUs, 4000},
        {"debounce.fingerUpHysteresisShortUs", c.debounce.fingerUpHysteresisShortUs, 25000},
        {"debounce.fingerUpHysteresisLongUs", c.debounce.fingerUpHysteresisLongUs, 60000},
        {"debounce.idPreserveHysteresisUs", c.debounce.idPreserveHysteresisUs, 100000},
        {"debounce.trackingDepth", c.debounce.trackingDepth, 2},
        {"debounce.drummingThresholdUm", c.debounce.drummingThresholdUm, 12000},
        {"shapeAnalysis.enabled", c.shapeAnalysis.enabled, 1},
        {"shapeAnalysis.areaFactor", c.shapeAnalysis.areaFactor, 16},
        {"shapeAnalysis.iirGroupDelay", c.shapeAnalysis.iirGroupDelay, 4},
        {"outputLinearityIir.enabled", c.outputLinearityIir.enabled, 1},
        {"outputLinearityIir.lag", c.outputLinearityIir.lag, 2},
        {"dejitter.enabled", c.dejitter.enabled, 1},
        {"dejitter.searchRangeUm", c.dejitter.searchRangeUm, 500},
        {"edgeSnap.enabled", c.edgeSnap.enabled, 0},
        {"histReport.enabled", c.histReport.enabled, 1},
        {"histReport.maxTouchStored", c.histReport.maxTouchStored, 4},
        {"displayFilter.median.direction", c.displayFilter.median.direction, 0},
        {"displayFilter.median.alongRow.lowerThreshold",
         c.displayFilter.median.alongRow.lowerThreshold, 150},
        {"displayFilter.median.alongCol.upperThreshold",
         c.displayFilter.median.alongCol.upperThreshold, 150},
        {"multi_hyp_select.noiseLevDiffScoreThre", c.multi_hyp_select.noiseLevDiffScoreThre, 800},
        {"areaRejection.enabled", c.areaRejection.enabled, 1},
        {"areaRejection.palm.inner.totalPixelCount", c.areaRejection.palm.inner.totalPixelCount,
         40},
        {"areaRejection.palm.inner.innerPixelCount", c.areaRejection.palm.inner.innerPixelCount,
         12},
        {"areaRejection.palm.timeouts.potentialEvent", c.areaRejection.palm.timeouts.potentialEvent,
         2},
        {"areaRejection.palm.timeouts.postEvent", c.areaRejection.palm.timeouts.postEvent, 10},
        {"waterDetection.enabled", c.waterDetection.enabled, 1},
        {"waterDetection.activePosThd", c.waterDetection.activePosThd, 60},
        {"waterDetection.activeNegThd", c.waterDetection.activeNegThd, -40},
        {"waterDetection.neighbourMaxNegThd", c.waterDetection.neighbourMaxNegThd, -200},
        {"waterDetection.largeObjectBlobSize", c.waterDetection.largeObjectBlobSize, 30},
        {"waterDetection.cleanWaterNegThd", c.waterDetection.cleanWaterNegThd, -40},
        {"waterRejection.negImageThd", c.waterRejection.negImageThd, -40},
        {"waterRejection.blobPeakThd", c.waterRejection.blobPeakThd, 100},
        {"envGov.enabled", c.envGov.enabled, 1},
        {"envGov.wait_until_no_touch_enable", c.envGov.wait_until_no_touch_enable, 1},
        {"envGov.immediateOpChangeNoiseThresh", c.envGov.immediateOpChangeNoiseThresh, 60},
        {"envGov.highNoiseFreqSearchTriggerThd", c.envGov.highNoiseFreqSearchTriggerThd, 80},
        {"envGov.freqSearchRecurLimitMs", c.envGov.freqSearchRecurLimitMs, 5000},
        {"envGov.columnProcessingNoiseSensingFrame", c.envGov.columnProcessingNoiseSensingFrame, 1},
        {"baselineProcess.bUseGoldenDiff", c.baselineProcess.bUseGoldenDiff, 1},
        {"noiseRobustness.noiseLevelLowThreshold", c.noiseRobustness.noiseLevelLowThreshold, 45},
        {"envGov.currAfeSetting.opPtIndex", c.envGov.currAfeSetting.opPtIndex, 0},
        {"envGov.currAfeSetting.scanMode", c.envGov.currAfeSetting.scanMode, 2},
        {"envGov.currAfeSetting.reportRate", c.envGov.currAfeSetting.reportRate, 120},
        // Off until tuned: classifiers (no weights shipped), charger noise,
        // temperature shock, buttons, self-capacitance.
        {"fingerSeparation.gmm.gmmEnableFromCfg", c.fingerSeparation.gmm.gmmEnableFromCfg, 0},
        {"neural.NeuralNet_Enable", c.neural.NeuralNet_Enable, 0},
        {"neural_lgt.NeuralNet_Enable", c.neural_lgt.NeuralNet_Enable, 0},
        {"noiseRobustness.enabled", c.noiseRobustness.enabled, 0},
        {"tempshock.TempShockEnabled", c.tempshock.TempShockEnabled, 0},
        {"buttonDetection.NumofButton", c.buttonDetection.NumofButton, 0},
        {"selfcapProc.TxSelfCapProcEnabled", c.selfcapProc.TxSelfCapProcEnabled, 0},
        {"selfcapProc.RxSelfCapProcEnabled", c.selfcapProc.RxSelfCapProcEnabled, 0},
    };
    // A mismatch does not stop the loop, so one run names each field that differs.
    for (const Value& v : values) EXPECT_EQ(v.want, v.got) << v.field;
}

}  // namespace
