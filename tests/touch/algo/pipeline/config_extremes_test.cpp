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

namespace {

using Contact = synth::TouchContact;

enum Extreme { kMin, kMinusOne, kZero, kMax, kNan };

// The extreme of the field's own type: INT_MIN/INT_MAX stand for the ends of
// its range, kNan for a not-a-number (floats only).
template <typename T>
T ExtremeOf(Extreme e) {
    using L = std::numeric_limits<T>;
    switch (e) {
        case kMin:
            return std::is_floating_point_v<T> ? -L::max() : L::min();
        case kMinusOne:
            return static_cast<T>(-1);
        case kZero:
            return T{};
        case kMax:
            return L::max();
        case kNan:
            return std::is_floating_point_v<T> ? L::quiet_NaN() : L::max();
    }
    return T{};
}

struct Field {
    const char* name;
    std::function<void(vrex_config_type&, Extreme)> set;
};

#define FIELD(path)                                                                                \
    Field {                                                                                        \
#path, [](vrex_config_type & c,                                                            \
                  Extreme e) { c.path = ExtremeOf<std::remove_reference_t<decltype(c.path)>>(e); } \
    }

// The report of one call holds at most its frames and touches, with ids of
// the id range.
void ExpectWellFormed(const vrex_touch_output_type& o, const std::string& what) {
    ASSERT_GE(o.numFrame, 0) << what;
    ASSERT_LE(o.numFrame, VREX_MAX_OUTPUT_FRAMES) << what;
    for (int f = 0; f < o.numFrame; ++f) {
        ASSERT_GE(o.frame[f].numTouch, 0) << what;
        ASSERT_LE(o.frame[f].numTouch, VREX_MAX_TOUCHES) << what;
        for (int k = 0; k < o.frame[f].numTouch; ++k) {
            EXPECT_GE(o.frame[f].pt[k].id, 0) << what;
            EXPECT_LT(o.frame[f].pt[k].id, VREX_MAX_TOUCH_IDS) << what;
        }
    }
}

// Down, moving fast towards an edge, a second finger, a glove-weak touch, a
// palm-sized one, lift: the stages that read the settings all run.
void Drive(synth::TouchRig& rig, const std::string& what) {
    std::vector<std::vector<Contact>> frames;
    for (int i = 0; i < 4; ++i) frames.push_back({{6.0, 11.0}});
    for (int i = 0; i < 6; ++i) frames.push_back({{6.0 - i, 11.0 + 2.5 * i, 900}});
    for (int i = 0; i < 4; ++i) frames.push_back({{3.0, 5.0}, {10.0, 15.0 + 0.3 * i, 400}});
    for (int i = 0; i < 3; ++i) frames.push_back({{7.0, 9.0, 120}});
    for (int i = 0; i < 3; ++i) frames.push_back({{7.0, 14.0, 1500, 3.0}});
    for (int i = 0; i < 4; ++i) frames.push_back({});
    int n = 0;
    for (const std::vector<Contact>& f : frames) {
        rig.Step(f);
        ExpectWellFormed(rig.out(), what + ", frame " + std::to_string(n++));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

const Field kFields[] = {
    FIELD(lcd.numTxPixel),
    FIELD(lcd.numRxPixel),
    FIELD(lcd.pixelPitchTxUm),
    FIELD(lcd.pixelPitchRxUm),
    FIELD(lcd.sensorPitchTxUm),
    FIELD(lcd.sensorPitchRxUm),
    FIELD(lcd.sensorToPixelSpaceOffsetTxUm),
    FIELD(lcd.sensorToPixelSpaceOffsetRxUm),
    FIELD(lcd.touchReportOffsetX),
    FIELD(lcd.touchReportOffsetY),
    FIELD(maxReportRate),
    FIELD(touchDetection.noiseFloorThreshold),
    FIELD(touchDetection.fingerDetectionThreshold),
    FIELD(touchDetection.thinStylusDetectionThreshold),
    FIELD(touchDetection.stylusDiameterUm),
    FIELD(touchDetection.gloveDetectionThreshold),
    FIELD(touchDetection.gloveModeTimeout),
    FIELD(touchDetection.trackingThreshold),
    FIELD(touchDetection.negativeTouchThd),
    FIELD(touchDetection.fingerMinPk),
    FIELD(touchDetection.fingerMinEnergy),
    FIELD(touchDetection.fingerMinNoiseThd),
    FIELD(touchDetection.fingerMaxNoiseThd),
    FIELD(touchDetection.stylusMinPk),
    FIELD(touchDetection.stylusMinEnergy),
    FIELD(touchDetection.stylusMinNoiseThd),
    FIELD(touchDetection.stylusMaxNoiseThd),
    FIELD(touchDetection.stylusThreshold),
    FIELD(touchDetection.stylusTimeOut),
    FIELD(touchDetection.gloveMinEnergy),
    FIELD(touchDetection.wetFingerDetectionThreshold),
    FIELD(touchDetection.wetFingerMinEnergy),
    FIELD(touchDetection.adaptiveThresholdPercentage),
    FIELD(touchDetection.adaptiveThresholdTimeout),
    FIELD(touchDetection.hoverDetectThd[0].pixelCnt),
    FIELD(touchDetection.hoverDetectThd[0].pk),
    FIELD(touchDetection.hoverLiftDetectThd[0].pk),
    FIELD(fingerSeparation.thresholdMax),
    FIELD(fingerSeparation.thresholdSlopeMax),
    FIELD(fingerSeparation.thresholdOffsetMax),
    FIELD(fingerSeparation.gmm.resampleSize),
    FIELD(fingerSeparation.gmm.singleObjMaxRowCount),
    FIELD(fingerSeparation.gmm.singleObjMaxColCount),
    FIELD(fingerSeparation.gmm.maxInvPerFrm),
    FIELD(shapeAnalysis.areaFactor),
    FIELD(shapeAnalysis.iirGroupDelay),
    FIELD(shapeAnalysis.pseudoPressureScale),
    FIELD(outputLinearityIir.groupDelayMultiplierQ4_short),
    FIELD(outputLinearityIir.groupDelayMultiplierQ4_medium),
    FIELD(outputLinearityIir.groupDelayMultiplierQ4_long),
    FIELD(outputLinearityIir.initialLatencyValue),
    FIELD(outputLinearityIir.lag),
    FIELD(debounce.idPreserveHysteresisUs),
    FIELD(debounce.drummingThresholdUm),
    FIELD(debounce.fastFlickFactor),
    FIELD(debounce.fingerDownHysteresisShortUs),
    FIELD(debounce.fingerDownHysteresisMediumUs),
    FIELD(debounce.fingerDownHysteresisLongUs),
    FIELD(debounce.fingerUpHysteresisShortUs),
    FIELD(debounce.fingerUpHysteresisMediumUs),
    FIELD(debounce.fingerUpHysteresisLongUs),
    FIELD(debounce.waterUpHysteresisUs),
    FIELD(debounce.energyThreshold),
    FIELD(debounce.framesNoisy),
    FIELD(debounce.framesClean),
    FIELD(debounce.dropFramesAfterIdle),
    FIELD(debounce.trackingDistVolumeFeature),
    FIELD(debounce.fastMovingSpeed),
    FIELD(debounce.strongTouchPeakRatioQ4),
    FIELD(debounce.strongTouchBlockWithNegativeSum),
    FIELD(areaRejection.thresholdMmsq),
    FIELD(areaRejection.palm.guard),
    FIELD(areaRejection.palm.imageThreshold),
    FIELD(areaRejection.palm.innerThreshold),
    FIELD(areaRejection.palm.inner.totalPixelCount),
    FIELD(areaRejection.palm.floating.totalPixelCountMax),
    FIELD(areaRejection.palm.fingerReject.pixelCount),
    FIELD(areaRejection.palm.fingerReject.Pk),
    FIELD(areaRejection.palm.timeouts.preEvent),
    FIELD(areaRejection.palm.timeouts.potentialEvent),
    FIELD(areaRejection.palm.timeouts.postEvent),
    FIELD(areaRejection.grip.virtualRegion),
    FIELD(upsampling.factor),
    FIELD(edgeAccuracy.fingerDiameterUm),
    FIELD(edgeAccuracy.fingerCutoffFactor_L),
    FIELD(edgeAccuracy.fingerCutoffFactor_T),
    FIELD(edgeAccuracy.fingerBiasStartSlope_L),
    FIELD(edgeAccuracy.fingerBiasStartSlope_B),
    FIELD(edgeAccuracy.outOfBoundPtLimitTopUm),
    FIELD(edgeAccuracy.outOfBoundPtLimitRightUm),
    FIELD(edgeAccuracy.fingerDiameterUm_L),
    FIELD(edgeAccuracy.fingerDiameterUm_B),
    FIELD(deshadow.asymmetryDebiasFactor),
    FIELD(dejitter.searchRangeUm),
    FIELD(dejitter.frameThreshold.framesThd0),
    FIELD(dejitter.frameThreshold.thd0),
    FIELD(dejitter.frameThreshold.thd1),
    FIELD(dejitter.originThreshold),
    FIELD(dejitter.searchRangeUmAfterStoppedMotion),
    FIELD(dejitter.movementConsiderStaticUm),
    FIELD(dejitter.dejitter_stable_time_ms),
    FIELD(dejitter.wait_time_to_reenable_dejitter_ms),
    FIELD(dejitter.multiTouch_dejitter_stable_time_ms),
    FIELD(edgeSnap.minInsideEdgeUM),
    FIELD(edgeSnap.minOutsideEdgeUM),
    FIELD(histReport.maxTouchStored),
    FIELD(multi_hyp_select.noiseLevDiffScoreThre),
    FIELD(multi_hyp_select.lowNoiseLevScoreThre),
    FIELD(grip_gsr.gsr_left_edge_size),
    FIELD(grip_gsr.gsr_right_edge_size),
    FIELD(grip_gsr.gsr_top_edge_size),
    FIELD(grip_gsr.gsr_bottom_edge_size),
    FIELD(grip_gsr.exclude_top_from_grip_area),
    FIELD(envGov.currAfeSetting.reportRate),
};

// Every switch a stage behind these settings waits for, on.
void EverythingOn(vrex_config_type& c) {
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
    for (const bool diffDiameters : {false, true}) {
        for (const Field& field : kFields) {
            for (const Extreme e : {kMin, kMinusOne, kZero, kMax, kNan}) {
                std::unique_ptr<vrex_config_type> cfg = synth::ReferenceAlgoConfig();
                ASSERT_NE(nullptr, cfg);
                EverythingOn(*cfg);
                cfg->edgeAccuracy.enableDiffFingerDiameterOnEachEdge = diffDiameters;
                field.set(*cfg, e);
                const std::string what = std::string(field.name) + " = extreme " +
                                         std::to_string(e) + (diffDiameters ? ", per edge" : "");
                synth::TouchRig rig(std::move(cfg));
                if (rig.init() != 0) continue;  // refused at creation: nothing runs
                Drive(rig, what);
                if (HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace
