// Every value a packet can store, however far outside its row's bounds, in
// the settings the touch-processing stages read: the instance is made or
// refused, and each frame gives a well-formed report without undefined
// behaviour. Run under the sanitizers.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "touch_rig.h"
#include "config_extremes.h"

namespace {

using Contact = synth::TouchContact;

using namespace cfgx;

// The report of one call holds at most its frames and touches, with ids of
// the id range.
void ExpectWellFormed(const vrex_touch_output_type& o, const std::string& what) {
    // The counts are asserted before they serve as loop bounds, so a bad count ends the check
    // instead of leading to a read outside the arrays. A failed ASSERT leaves only this function,
    // which is why Drive looks for a fatal failure after each call.
    ASSERT_GE(o.numFrame, 0) << what;
    ASSERT_LE(o.numFrame, VREX_MAX_OUTPUT_FRAMES) << what;
    for (int f = 0; f < o.numFrame; ++f) {
        ASSERT_GE(o.frame[f].numTouch, 0) << what;
        ASSERT_LE(o.frame[f].numTouch, VREX_MAX_TOUCHES) << what;
        for (int k = 0; k < o.frame[f].numTouch; ++k) {
            // A bad id does not end the check: the remaining touches are still examined and the
            // sequence goes on.
            EXPECT_GE(o.frame[f].pt[k].id, 0) << what;
            EXPECT_LT(o.frame[f].pt[k].id, VREX_MAX_TOUCH_IDS) << what;
        }
    }
}

// Down, moving fast towards an edge, a second finger, a glove-weak touch, a
// palm-sized one, lift: the stages that read the settings all run.
void Drive(synth::TouchRig& rig, const std::string& what) {
    // The whole sequence is built first and then played, 24 frames in all. The frame number in a
    // failure message tells the phase: 0 to 3 resting, 4 to 9 moving, 10 to 13 two fingers, 14 to
    // 16 weak, 17 to 19 palm-sized, 20 to 23 empty.
    std::vector<std::vector<Contact>> frames;
    for (int i = 0; i < 4; ++i) frames.push_back({{6.0, 11.0}});
    // The first step repeats the resting position and each later one moves by 1 and 2.5, so the
    // touch ends at 1.0, 23.5.
    for (int i = 0; i < 6; ++i) frames.push_back({{6.0 - i, 11.0 + 2.5 * i, 900}});
    // The first touch stays still while the second, weaker one drifts from 15.0 to 15.9, so the
    // frames hold one steady and one slowly moving touch.
    for (int i = 0; i < 4; ++i) frames.push_back({{3.0, 5.0}, {10.0, 15.0 + 0.3 * i, 400}});
    for (int i = 0; i < 3; ++i) frames.push_back({{7.0, 9.0, 120}});
    for (int i = 0; i < 3; ++i) frames.push_back({{7.0, 14.0, 1500, 3.0}});
    // Several empty frames follow the last touch, so work that goes on after a lift also runs with
    // the extreme value in place.
    for (int i = 0; i < 4; ++i) frames.push_back({});
    int n = 0;
    for (const std::vector<Contact>& f : frames) {
        rig.Step(f);
        ExpectWellFormed(rig.out(), what + ", frame " + std::to_string(n++));
        // Stops at the first malformed report, since the later frames would only repeat the
        // failure under other numbers.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Each row pairs a field's name, used in failure messages, with a setter that stores an extreme in
// it. The test walks the table, so a new setting is covered by adding its row. The switches turned
// on by EverythingOn are not listed here, so they stay on while another value is at its extreme.
const Field kFields[] = {
    CFG_FIELD(lcd.numTxPixel),
    CFG_FIELD(lcd.numRxPixel),
    CFG_FIELD(lcd.pixelPitchTxUm),
    CFG_FIELD(lcd.pixelPitchRxUm),
    CFG_FIELD(lcd.sensorPitchTxUm),
    CFG_FIELD(lcd.sensorPitchRxUm),
    CFG_FIELD(lcd.sensorToPixelSpaceOffsetTxUm),
    CFG_FIELD(lcd.sensorToPixelSpaceOffsetRxUm),
    CFG_FIELD(lcd.touchReportOffsetX),
    CFG_FIELD(lcd.touchReportOffsetY),
    CFG_FIELD(maxReportRate),
    CFG_FIELD(touchDetection.noiseFloorThreshold),
    CFG_FIELD(touchDetection.fingerDetectionThreshold),
    CFG_FIELD(touchDetection.thinStylusDetectionThreshold),
    CFG_FIELD(touchDetection.stylusDiameterUm),
    CFG_FIELD(touchDetection.gloveDetectionThreshold),
    CFG_FIELD(touchDetection.gloveModeTimeout),
    CFG_FIELD(touchDetection.trackingThreshold),
    CFG_FIELD(touchDetection.negativeTouchThd),
    CFG_FIELD(touchDetection.fingerMinPk),
    CFG_FIELD(touchDetection.fingerMinEnergy),
    CFG_FIELD(touchDetection.fingerMinNoiseThd),
    CFG_FIELD(touchDetection.fingerMaxNoiseThd),
    CFG_FIELD(touchDetection.stylusMinPk),
    CFG_FIELD(touchDetection.stylusMinEnergy),
    CFG_FIELD(touchDetection.stylusMinNoiseThd),
    CFG_FIELD(touchDetection.stylusMaxNoiseThd),
    CFG_FIELD(touchDetection.stylusThreshold),
    CFG_FIELD(touchDetection.stylusTimeOut),
    CFG_FIELD(touchDetection.gloveMinEnergy),
    CFG_FIELD(touchDetection.wetFingerDetectionThreshold),
    CFG_FIELD(touchDetection.wetFingerMinEnergy),
    CFG_FIELD(touchDetection.adaptiveThresholdPercentage),
    CFG_FIELD(touchDetection.adaptiveThresholdTimeout),
    CFG_FIELD(touchDetection.hoverDetectThd[0].pixelCnt),
    CFG_FIELD(touchDetection.hoverDetectThd[0].pk),
    CFG_FIELD(touchDetection.hoverLiftDetectThd[0].pk),
    CFG_FIELD(fingerSeparation.thresholdMax),
    CFG_FIELD(fingerSeparation.thresholdSlopeMax),
    CFG_FIELD(fingerSeparation.thresholdOffsetMax),
    CFG_FIELD(fingerSeparation.gmm.resampleSize),
    CFG_FIELD(fingerSeparation.gmm.singleObjMaxRowCount),
    CFG_FIELD(fingerSeparation.gmm.singleObjMaxColCount),
    CFG_FIELD(fingerSeparation.gmm.maxInvPerFrm),
    CFG_FIELD(shapeAnalysis.areaFactor),
    CFG_FIELD(shapeAnalysis.iirGroupDelay),
    CFG_FIELD(shapeAnalysis.pseudoPressureScale),
    CFG_FIELD(outputLinearityIir.groupDelayMultiplierQ4_short),
    CFG_FIELD(outputLinearityIir.groupDelayMultiplierQ4_medium),
    CFG_FIELD(outputLinearityIir.groupDelayMultiplierQ4_long),
    CFG_FIELD(outputLinearityIir.initialLatencyValue),
    CFG_FIELD(outputLinearityIir.lag),
    CFG_FIELD(debounce.idPreserveHysteresisUs),
    CFG_FIELD(debounce.drummingThresholdUm),
    CFG_FIELD(debounce.fastFlickFactor),
    CFG_FIELD(debounce.fingerDownHysteresisShortUs),
    CFG_FIELD(debounce.fingerDownHysteresisMediumUs),
    CFG_FIELD(debounce.fingerDownHysteresisLongUs),
    CFG_FIELD(debounce.fingerUpHysteresisShortUs),
    CFG_FIELD(debounce.fingerUpHysteresisMediumUs),
    CFG_FIELD(debounce.fingerUpHysteresisLongUs),
    CFG_FIELD(debounce.waterUpHysteresisUs),
    CFG_FIELD(debounce.energyThreshold),
    CFG_FIELD(debounce.framesNoisy),
    CFG_FIELD(debounce.framesClean),
    CFG_FIELD(debounce.dropFramesAfterIdle),
    CFG_FIELD(debounce.trackingDistVolumeFeature),
    CFG_FIELD(debounce.fastMovingSpeed),
    CFG_FIELD(debounce.strongTouchPeakRatioQ4),
    CFG_FIELD(debounce.strongTouchBlockWithNegativeSum),
    CFG_FIELD(areaRejection.thresholdMmsq),
    CFG_FIELD(areaRejection.palm.guard),
    CFG_FIELD(areaRejection.palm.imageThreshold),
    CFG_FIELD(areaRejection.palm.innerThreshold),
    CFG_FIELD(areaRejection.palm.inner.totalPixelCount),
    CFG_FIELD(areaRejection.palm.floating.totalPixelCountMax),
    CFG_FIELD(areaRejection.palm.fingerReject.pixelCount),
    CFG_FIELD(areaRejection.palm.fingerReject.Pk),
    CFG_FIELD(areaRejection.palm.timeouts.preEvent),
    CFG_FIELD(areaRejection.palm.timeouts.potentialEvent),
    CFG_FIELD(areaRejection.palm.timeouts.postEvent),
    CFG_FIELD(areaRejection.grip.virtualRegion),
    CFG_FIELD(upsampling.factor),
    CFG_FIELD(edgeAccuracy.fingerDiameterUm),
    CFG_FIELD(edgeAccuracy.fingerCutoffFactor_L),
    CFG_FIELD(edgeAccuracy.fingerCutoffFactor_T),
    CFG_FIELD(edgeAccuracy.fingerBiasStartSlope_L),
    CFG_FIELD(edgeAccuracy.fingerBiasStartSlope_B),
    CFG_FIELD(edgeAccuracy.outOfBoundPtLimitTopUm),
    CFG_FIELD(edgeAccuracy.outOfBoundPtLimitRightUm),
    CFG_FIELD(edgeAccuracy.fingerDiameterUm_L),
    CFG_FIELD(edgeAccuracy.fingerDiameterUm_B),
    CFG_FIELD(deshadow.asymmetryDebiasFactor),
    CFG_FIELD(dejitter.searchRangeUm),
    CFG_FIELD(dejitter.frameThreshold.framesThd0),
    CFG_FIELD(dejitter.frameThreshold.thd0),
    CFG_FIELD(dejitter.frameThreshold.thd1),
    CFG_FIELD(dejitter.originThreshold),
    CFG_FIELD(dejitter.searchRangeUmAfterStoppedMotion),
    CFG_FIELD(dejitter.movementConsiderStaticUm),
    CFG_FIELD(dejitter.dejitter_stable_time_ms),
    CFG_FIELD(dejitter.wait_time_to_reenable_dejitter_ms),
    CFG_FIELD(dejitter.multiTouch_dejitter_stable_time_ms),
    CFG_FIELD(edgeSnap.minInsideEdgeUM),
    CFG_FIELD(edgeSnap.minOutsideEdgeUM),
    CFG_FIELD(histReport.maxTouchStored),
    CFG_FIELD(multi_hyp_select.noiseLevDiffScoreThre),
    CFG_FIELD(multi_hyp_select.lowNoiseLevScoreThre),
    CFG_FIELD(grip_gsr.gsr_left_edge_size),
    CFG_FIELD(grip_gsr.gsr_right_edge_size),
    CFG_FIELD(grip_gsr.gsr_top_edge_size),
    CFG_FIELD(grip_gsr.gsr_bottom_edge_size),
    CFG_FIELD(grip_gsr.exclude_top_from_grip_area),
    CFG_FIELD(envGov.currAfeSetting.reportRate),
};

// Every switch a stage behind these settings waits for, on.
void EverythingOn(vrex_config_type& c) {
    // Without these switches a stage could be skipped, and an extreme in its settings would pass
    // without having been read.
    c.lcd.touchReportOffsetEnabled = true;
    c.touchDetection.thinStylusEnabled = true;
    c.touchDetection.gloveEnabled = true;
    c.touchDetection.hoverRejectionEnabled = true;
    c.shapeAnalysis.enabled = true;
    c.shapeAnalysis.orientationEnabled = true;
    c.outputLinearityIir.enabled = true;
    c.areaRejection.enabled = true;
    c.edgeAccuracy.pullInOutOfBoundPtEnable = true;
    c.dejitter.enabled = true;
    c.edgeSnap.enabled = true;
    c.histReport.enabled = true;
}

TEST(ConfigExtremes, EveryStoredValueGivesWellFormedReports) {
    // The whole table runs twice, once with a common finger diameter and once with a diameter for
    // each edge, because the table holds fields of both kinds.
    for (const bool diffDiameters : {false, true}) {
        for (const Field& field : kFields) {
            for (const Extreme e : {kMin, kMinusOne, kZero, kMax, kNan}) {
                // Each combination starts from a fresh reference configuration, so exactly one
                // table field is extreme at a time and a failure points to that field.
                std::unique_ptr<vrex_config_type> cfg = synth::ReferenceAlgoConfig();
                ASSERT_NE(nullptr, cfg);
                EverythingOn(*cfg);
                cfg->edgeAccuracy.enableDiffFingerDiameterOnEachEdge = diffDiameters;
                // The extreme is written last, after the switches, so nothing set up by the test
                // can replace it.
                field.set(*cfg, e);
                // The label shows the number of the enumerator and not the value stored in the
                // field; the value has to be looked up from the kind of extreme and the type of
                // the field.
                const std::string what = std::string(field.name) + " = extreme " +
                                         std::to_string(e) + (diffDiameters ? ", per edge" : "");
                // The rig takes over the configuration, so cfg must not be used below this line.
                // The rig ends with the loop body, before the next one is made.
                synth::TouchRig rig(std::move(cfg));
                // Refusing the configuration is an accepted outcome, so the result is not checked
                // further. A setting refused for each of its extremes therefore passes without a
                // single frame being run.
                if (rig.init() != 0) continue;  // refused at creation: nothing runs
                Drive(rig, what);
                // A fatal failure inside Drive returns only from Drive. Without this check the
                // loops would go on through the remaining combinations.
                if (HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace
