// Every value a packet can store, however far outside its row's bounds, in
// the settings signal conditioning reads: palm and water rejection, charger
// noise, the display-noise and self-cap filters, the baseline logic and the
// panel profiles. Each frame runs without undefined behaviour or a read or
// write outside the buffers (run under the sanitizers), and the adaptive
// baseline only ever moves towards the frames it tracks.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "algo/charger_noise_detection.h"
#include "algo/process.h"
#include "algo/vrex_internal.h"
#include "charger_noise_settings.h"
#include "config_extremes.h"
#include "osal/mm_memory.h"
#include "sigcond_harness.h"
#include "synth_frames.h"

namespace {

using namespace cfgx;

// Each entry is broken alone on top of the settings of EverythingOn, with five extremes in each of
// the seven variants, so one more entry adds 35 runs. A field whose stage is switched off in
// EverythingOn would be stored but might not be read, so adding one may mean switching its stage
// on there too.
const Field kFields[] = {
    CFG_FIELD(areaRejection.palm.imageThreshold),
    CFG_FIELD(areaRejection.palm.innerThreshold),
    CFG_FIELD(areaRejection.palm.inner.totalPixelCount),
    CFG_FIELD(areaRejection.palm.inner.innerPixelCount),
    CFG_FIELD(areaRejection.palm.floating.totalPixelCountMin),
    CFG_FIELD(areaRejection.palm.floating.totalPixelCountMax),
    CFG_FIELD(areaRejection.palm.floating.innerPixelCount),
    CFG_FIELD(areaRejection.palm.floating.innerBelowThdPixelCount),
    CFG_FIELD(areaRejection.palm.timeouts.potentialEvent),
    CFG_FIELD(areaRejection.palm.timeouts.postEvent),
    CFG_FIELD(imageNormalizationOpPt[0].targetPeak),
    CFG_FIELD(imageNormalizationOpPt[0].signalPeaks[0]),
    CFG_FIELD(imageNormalizationOpPt[0].golden2dDiffBaseline[0]),
    CFG_FIELD(waterRejection.posImageThd),
    CFG_FIELD(waterRejection.negImageThd),
    CFG_FIELD(waterRejection.pixelOfInterestThd),
    CFG_FIELD(waterRejection.pixelOfInterestNeighbourNoiseThd),
    CFG_FIELD(waterRejection.pixelOfInterestNeighbourNegThd),
    CFG_FIELD(waterRejection.pixelOfInterestNeighbourPosThd),
    CFG_FIELD(waterRejection.blobPixelCntAroundPeak),
    CFG_FIELD(waterRejection.blobMaxMutualToFringeRatio),
    CFG_FIELD(waterRejection.blobPeakThd),
    CFG_FIELD(waterDetection.activePosThd),
    CFG_FIELD(waterDetection.activeNegThd),
    CFG_FIELD(waterDetection.cleanEventFrames),
    CFG_FIELD(waterDetection.pixelOfInterest_MaxPosThd),
    CFG_FIELD(waterDetection.pixelOfInterest_MinPosThd),
    CFG_FIELD(waterDetection.neighbourMinNegThd),
    CFG_FIELD(waterDetection.neighbourMaxNegThd),
    CFG_FIELD(waterDetection.neighbourPosThd),
    CFG_FIELD(waterDetection.posPixelAroundPOI),
    CFG_FIELD(waterDetection.negPixelAroundPOI),
    CFG_FIELD(waterDetection.pixelOfInterestCoarseJitter),
    CFG_FIELD(waterDetection.pixelOfInterestLocationDebounce),
    CFG_FIELD(waterDetection.largeObjectMaxThd),
    CFG_FIELD(waterDetection.largeObjectMinThd),
    CFG_FIELD(waterDetection.largeObjectPixelCnt),
    CFG_FIELD(waterDetection.largeObjectBlobSize),
    CFG_FIELD(waterDetection.noiseLevel),
    CFG_FIELD(waterDetection.cleanWaterPosThd),
    CFG_FIELD(waterDetection.cleanWaterNegThd),
    CFG_FIELD(noiseRobustness.spikeHeightThresholdFactor),
    CFG_FIELD(noiseRobustness.spikeScatteringThresholdfactor),
    CFG_FIELD(noiseRobustness.noiseSpikeCoverage),
    CFG_FIELD(noiseRobustness.noiseSpikeNeighborDistThresh),
    CFG_FIELD(noiseRobustness.spikeBottomCheckFactor),
    CFG_FIELD(noiseRobustness.spikeBottomThreshold),
    CFG_FIELD(noiseRobustness.numGaussianFilters),
    CFG_FIELD(noiseRobustness.pGaussianFilterSpec[0].sigma),
    CFG_FIELD(noiseRobustness.pGaussianFilterSpec[0].halfWndSize),
    CFG_FIELD(noiseRobustness.excessiveNoiseSigLevelThreshFactor),
    CFG_FIELD(noiseRobustness.alwaysHaveNegativeDipSigLevelThreshFactor),
    CFG_FIELD(noiseRobustness.maxTouchOnSameRxLine),
    CFG_FIELD(noiseRobustness.stopFilteringSigLevelThreshFactor),
    CFG_FIELD(noiseRobustness.stopFilteringNsrThresh),
    CFG_FIELD(noiseRobustness.minAppliedSpatialFilterLevel),
    CFG_FIELD(noiseRobustness.maxTouchSignalLimit),
    CFG_FIELD(displayFilter.split_count),
    CFG_FIELD(displayFilter.median.direction),
    CFG_FIELD(displayFilter.median.method),
    CFG_FIELD(displayFilter.median.filterAfterNormalization),
    CFG_FIELD(displayFilter.median.selfTxThreshold),
    CFG_FIELD(displayFilter.median.alongRow.lowerThreshold),
    CFG_FIELD(displayFilter.median.alongRow.upperThreshold),
    CFG_FIELD(displayFilter.median.alongCol.lowerThreshold),
    CFG_FIELD(displayFilter.median.alongCol.upperThreshold),
    CFG_FIELD(displayFilter.median.rxSelfCap.lowerThreshold),
    CFG_FIELD(displayFilter.median.rxSelfCap.upperThreshold),
    CFG_FIELD(baselineProcess.mode),
    CFG_FIELD(baselineProcess.iirShift),
    CFG_FIELD(baselineProcess.updateInitialRapidFrameCount),
    CFG_FIELD(baselineProcess.updateFrameCount),
    CFG_FIELD(baselineProcess.fingerPositiveThreshold),
    CFG_FIELD(baselineProcess.fingerNegativeThreshold),
    CFG_FIELD(baselineProcess.scorePositiveThreshold),
    CFG_FIELD(baselineProcess.scoreNegativeThreshold),
    CFG_FIELD(baselineProcess.scorePositiveTolerance),
    CFG_FIELD(baselineProcess.scoreNegativeTolerance),
    CFG_FIELD(baselineProcess.recoveryFrameCount),
    CFG_FIELD(baselineProcess.recoveryNoiseLevel),
    CFG_FIELD(baselineProcess.recoveryBadScoreThreshold),
    CFG_FIELD(baselineProcess.recoveryESDMinimum),
    CFG_FIELD(baselineProcess.abnormalPositiveThreshold),
    CFG_FIELD(baselineProcess.abnormalNegativeThreshold),
    CFG_FIELD(baselineProcess.abnormalPositivePixelCnt),
    CFG_FIELD(baselineProcess.abnormalNegativePixelCnt),
    CFG_FIELD(baselineProcess.initialScore),
    CFG_FIELD(baselineProcess.deltaSignalGain),
    CFG_FIELD(baselineProcess.stuckFrameCount),
    CFG_FIELD(baselineProcess.currBaselineScoreResetDebounceCount),
    CFG_FIELD(baselineProcess.abnormalBaselineScoreResetDebounceCount),
    CFG_FIELD(baselineProcess.recoveryBadScoreThreshold_one_Region),
    CFG_FIELD(baselineProcess.recoveryBadScoreThreshold_two_Region),
    CFG_FIELD(baselineProcess.recoverySimilarScoreThreshold),
    CFG_FIELD(baselineProcess.rapidUpdateTimeAfterReset),
    CFG_FIELD(baselineProcess.badScoreResetDelay),
    CFG_FIELD(baselineProcess.negativeTouchThd_nonEdge),
    CFG_FIELD(baselineProcess.metalPlateCheckScratchPercentageDiffThreshold),
    CFG_FIELD(baselineProcess.metalPlateCheckPositiveToNegativeTimes),
    CFG_FIELD(baselineProcess.metalPlateCheckSignalSumThreshold),
    CFG_FIELD(baselineProcess.abnormalBaselineMetalErrorResetDebounceCount),
    CFG_FIELD(baselineProcess.selfInitialRapidFrameCount),
    CFG_FIELD(baselineProcess.selfIirShift),
    CFG_FIELD(touchDetection.fingerMinPk),
    CFG_FIELD(touchDetection.stylusMinPk),
    CFG_FIELD(touchDetection.negativeTouchThd),
    CFG_FIELD(touchDetection.gloveDetectionThreshold),
    CFG_FIELD(touchDetection.gloveModeTimeout),
    CFG_FIELD(touchDetection.fingerDetectionThreshold),
    CFG_FIELD(touchDetection.noiseFloorThreshold),
    CFG_FIELD(tempshock.TempShock_TP_Debounce),
    CFG_FIELD(tempshock.TempShock_Det_Thd),
    CFG_FIELD(tempshock.TempShock_Det_Cnt),
    CFG_FIELD(tempshock.TempShock_Finger_Thd),
    CFG_FIELD(tempshock.TempShock_Palm_Thd),
    CFG_FIELD(tempshock.TempShock_Cnt_Thd),
    CFG_FIELD(selfcapProc.Tx_Thd_noise_max),
    CFG_FIELD(selfcapProc.Tx_Thd_noise_min),
    CFG_FIELD(selfcapProc.Tx_Baseline_Adj_Thd),
    CFG_FIELD(selfcapProc.Tx_Eng_Thd),
    CFG_FIELD(selfcapProc.Tx_Peak_Thd),
    CFG_FIELD(selfcapProc.Rx_Thd_noise_max),
    CFG_FIELD(selfcapProc.Rx_Thd_noise_min),
    CFG_FIELD(selfcapProc.Rx_Baseline_Adj_Thd),
    CFG_FIELD(selfcapProc.Rx_Eng_Thd),
    CFG_FIELD(selfcapProc.Rx_Peak_Thd),
    CFG_FIELD(selfcapProc.Tx_Peak),
    CFG_FIELD(selfcapProc.Rx_Peak),
    CFG_FIELD(selfcapProc.touch_skirt),
    CFG_FIELD(selfcapProc.touch_signal),
    CFG_FIELD(selfcapProc.fast_baseline_update_shift),
    CFG_FIELD(selfcapProc.frames_to_reject),
    CFG_FIELD(buttonDetection.NumofButton),
    CFG_FIELD(buttonDetection.buttonBaseline_Adj_Thd),
    CFG_FIELD(buttonDetection.buttonRecoveryThreshold),
    CFG_FIELD(buttonDetection.buttonGain[0]),
    CFG_FIELD(envGov.impulseNoiseDebounce),
    CFG_FIELD(debounce.dropFramesAfterIdle),
    CFG_FIELD(reportMode),
};

// Where the frames go: the palm path on a dry panel, the blob water
// rejection on a panel flagged wet, or the self-cap water path.
enum class Path { kDry, kWet, kSelfCapWater };

// The path acts in two places: EverythingOn turns it into the config switches, and Drive uses it
// to force the water flag. A new path has to be handled in both.
struct Variant {
    const char* name;
    Path path;
    uint16_t panelId;
};

// The three paths run with panel id 0; the other ids take only the dry path, so that what differs
// from the first variant is the panel id alone.
const Variant kVariants[] = {
    {"dry", Path::kDry, 0},
    {"wet", Path::kWet, 0},
    {"self-cap water", Path::kSelfCapWater, 0},
    {"panel 1", Path::kDry, 1},
    {"panel 2", Path::kDry, 2},
    {"panel 3", Path::kDry, 3},
    {"panel 179", Path::kDry, 179},
};

// The contacts in Drive, up to position (18, 11), are placed for a panel of this size and would
// have to move with it.
constexpr synth::Panel kPanel{24, 14, 2};

// Settings of a working panel with every stage behind the fields switched on.
void EverythingOn(vrex_config_type& c, const Variant& v) {
    // This function has to run before the field under test is set, because it overwrites many of
    // the fields listed in kFields.
    c.lcd.panel_ID = v.panelId;
    c.areaRejection.enabled = true;
    auto& palm = c.areaRejection.palm;
    palm.fillFloatingObject = true;
    palm.enablePersistentMode = true;
    palm.innerThreshold = 300;
    palm.inner.totalPixelCount = 40;
    palm.inner.innerPixelCount = 10;
    // The pixel window of the floating palm, 10 to 200, is in order here. As the extremes are
    // stored one field at a time, a run may well meet a minimum above its maximum.
    palm.floating.totalPixelCountMin = 10;
    palm.floating.totalPixelCountMax = 200;
    palm.floating.innerPixelCount = 4;
    palm.floating.innerBelowThdPixelCount = 2;
    // The whole struct is replaced, as it is for the water rejection and the temperature shock
    // below, so a member not named in the braces becomes zero instead of keeping its earlier
    // value.
    palm.timeouts = {.preEvent = 1, .potentialEvent = 2, .postEvent = 2};
    c.imageNormalizationOpPt[0].targetPeak = 800;
    c.waterRejection = {.posImageThd = 20,
                        .negImageThd = -20,
                        .pixelOfInterestThd = 30,
                        .pixelOfInterestNeighbourNoiseThd = -10,
                        .pixelOfInterestNeighbourNegThd = -40,
                        .pixelOfInterestNeighbourPosThd = 100,
                        .blobPixelCntAroundPeak = 4,
                        .blobMaxMutualToFringeRatio = -2,
                        .blobPeakThd = 100};
    auto& w = c.waterDetection;
    // Enabled with no earlier objects: the flag the test sets stays.
    w.enabled = v.path == Path::kWet;
    w.totalPrevObject = 0;
    w.noiseLevel = 3;
    w.cleanWaterPosThd = 60;
    w.cleanWaterNegThd = -60;
    // This assigns the complete charger-noise struct. Single fields of it can be changed only
    // after this point, which is why its enabled flag is set near the end of the function.
    c.noiseRobustness = synth::charger_noise_settings();
    c.touchDetection.fingerDetectionThreshold = synth::kChargerFingerThreshold;
    c.touchDetection.noiseFloorThreshold = synth::kChargerNoiseFloor;
    auto& m = c.displayFilter.median;
    m.selfTxThreshold = 100;
    // The pair is lower then upper, and the filter negates the lower one: {40, 40} lets in samples
    // strictly between -40 and 40.
    m.alongRow = {40, 40};
    m.alongCol = {40, 40};
    m.rxSelfCap = {50, 50};
    // Both sides of the panel are longer than 8, so the column pass of the display filter takes
    // its split branch, in which the top 8 samples of a column get a median of their own.
    c.displayFilter.split_count = 8;
    auto& b = c.baselineProcess;
    // These switches lead into the scoring, metal plate and normalization code that the baseline
    // thresholds in kFields belong to. Drive runs 24 frames, more than the stuck count of 3 and
    // fewer than the 32 rapid self-cap frames.
    b.enableRegionBasedScoring = true;
    b.enableMetalPlateBaselineErrorCheck = true;
    b.enableDeltaNormalization = true;
    b.enableGolden2dDiff = true;
    b.stuckFrameCount = 3;
    b.selfInitialRapidFrameCount = 32;
    // The drift of 80 in Drive lies above the detection threshold of 60, while the later one of
    // -40 is smaller in size, so the run has frames on both sides of it.
    c.tempshock = {.TempShockEnabled = true,
                   .TempShock_TP_Debounce = 2,
                   .TempShock_Det_Thd = 60,
                   .TempShock_Det_Cnt = 20,
                   .TempShock_Finger_Thd = 400,
                   .TempShock_Palm_Thd = 300,
                   .TempShock_Cnt_Thd = 2};
    auto& s = c.selfcapProc;
    s.TxSelfCapProcEnabled = s.RxSelfCapProcEnabled = 1;
    // Exclusive with the wet path: a variant has either this switch or waterDetection.enabled on,
    // and the dry ones have neither.
    s.water_rejection_enable = v.path == Path::kSelfCapWater;
    s.bezel_touch_detection_enable = true;
    s.Tx_Peak = s.Rx_Peak = 400;
    s.touch_signal = 200;
    s.touch_skirt = 100;
    s.Tx_Eng_Thd = s.Rx_Eng_Thd = 100;
    s.Tx_Baseline_Adj_Thd = s.Rx_Baseline_Adj_Thd = 30;
    s.fast_baseline_update_shift = 4;
    c.buttonDetection.NumofButton = 2;
    // The gains of both buttons counted above are filled in; the list of fields breaks the first
    // gain and the count itself.
    c.buttonDetection.buttonGain[0] = c.buttonDetection.buttonGain[1] = 16;
    // Must follow the assignment of the whole noiseRobustness struct above, which would overwrite
    // it.
    c.noiseRobustness.enabled = true;
    c.envGov.impulseNoiseDebounce = 1;
}

// The charger-noise detector of the instance, made from the settings as the
// instance creation makes it (refused settings leave it out).
struct ChargerDetector {
    // Zeroed from the start because the destructor hands it to the destroy call even when creation
    // was refused.
    vrex_charger_noise_handler_type handler{};
    bool made = false;
    ChargerDetector(const vrex_config_type& c, const synth::Panel& p) {
        // Creation reports success with 0. The result is kept in made, and the caller attaches the
        // handler to the instance only when it is true.
        made = vrex_charger_noise_handler_create(&handler, &c.noiseRobustness, p.rx, p.tx) == 0;
        if (made) vrex_charger_noise_reset(&handler, &c.touchDetection, &c.noiseRobustness);
    }
    ~ChargerDetector() { vrex_charger_noise_handler_destroy(&handler); }
    // The handler is released once, by its owner, and the instance holds a plain pointer to it. A
    // copy would release the same handler twice.
    ChargerDetector(const ChargerDetector&) = delete;
    ChargerDetector& operator=(const ChargerDetector&) = delete;
};

// The per-pixel range of the doubled frames since the baseline was taken:
// the adaptive baseline (doubled too) moves only within it.
struct Hull {
    // Wider than the samples because doubled values leave the 16-bit range: a sample of -32768
    // gives -65536.
    std::vector<int32_t> lo, hi;
    // The first call sizes both vectors and fills them with the opposite limits, so that the first
    // frame sets both ends. Later calls must pass the same pixel count, as the vectors are not
    // resized again, and the frame must hold at least that many samples.
    void add(const std::vector<int16_t>& frame, uint32_t pixels) {
        if (lo.empty()) {
            lo.assign(pixels, std::numeric_limits<int32_t>::max());
            hi.assign(pixels, std::numeric_limits<int32_t>::min());
        }
        for (uint32_t i = 0; i < pixels; ++i) {
            lo[i] = std::min(lo[i], 2 * int32_t{frame[i]});
            hi[i] = std::max(hi[i], 2 * int32_t{frame[i]});
        }
    }
};

// Touch down, a palm, a moving finger with a drift, lift; the self-cap
// profiles follow the touches.
void Drive(synth::SigcondHarness& sc, const Variant& v, Hull* hull, const std::string& what) {
    synth::FrameGenerator gen(kPanel, 3);
    gen.set_baseline(2000, 3, -2, 3);
    gen.set_noise(4);
    struct Step {
        std::vector<synth::Contact> contacts;
        // Added to the self-cap profiles as well as given to the frame generator, so that both
        // kinds of capture drift together.
        int16_t offset;
        int frames;
    };
    // The steps add up to 24 frames. The drift comes in the last two, without contacts: 80 for six
    // frames, then -40 for three, so the baseline has to follow in both directions.
    const Step steps[] = {
        {{}, 0, 2},
        {{{8.0f, 6.0f, 1.0f, 600.0f}}, 0, 4},
        {{{12.0f, 7.0f, 4.0f, 900.0f}}, 0, 6},
        {{{4.0f, 2.0f, 1.0f, 500.0f}, {18.0f, 11.0f, 1.2f, 300.0f}}, 0, 3},
        {{}, 80, 6},
        {{}, -40, 3},
    };
    const uint32_t P = kPanel.pixels();
    // Counts frames over all steps, not within one, so a failure message gives the position in the
    // whole run.
    int n = 0;
    for (const Step& s : steps) {
        // Contacts and offset stay in the generator between frames, so each step first removes
        // those of the step before.
        gen.clear_contacts();
        for (const synth::Contact& c : s.contacts) gen.add_contact(c);
        gen.set_offset(s.offset);
        for (int f = 0; f < s.frames; ++f, ++n) {
            const std::vector<int16_t> frame = gen.frame();
            for (int r = 0; r < kPanel.tx; ++r)
                sc_images.selfcap_Tx_raw_array[r] = static_cast<int16_t>(
                    1000 + s.offset + (s.contacts.empty() ? 0 : 200 * (r % 5 == 2)));
            for (int c = 0; c < kPanel.rx; ++c)
                sc_images.selfcap_Rx_raw_array[c] = static_cast<int16_t>(
                    1000 + s.offset + (s.contacts.empty() ? 0 : 200 * (c % 4 == 1)));
            // Set again before every frame, so that a change made by the previous step does not
            // take the run off the wet path.
            if (v.path == Path::kWet) touch_runtime.water_flag = WATER_DETECTED;
            sc.step(frame);
            // Without a hull the run has no check of its own: it passes when no frame crashes or
            // trips a sanitizer.
            if (hull == nullptr) continue;
            // A reset takes the baseline from a frame of the run.
            hull->add(frame, P);
            // The current frame joined the hull just before, since the baseline may already have
            // moved towards it. If a pixel has read 2000 to 2010 so far, its doubled baseline must
            // lie between 4000 and 4020.
            for (uint32_t i = 0; i < P; ++i) {
                // A failed assertion returns from Drive only, not from the test, so callers look
                // at HasFatalFailure afterwards.
                ASSERT_GE(sc_images.baseline[i], hull->lo[i]) << what << ", frame " << n;
                ASSERT_LE(sc_images.baseline[i], hull->hi[i]) << what << ", frame " << n;
            }
        }
    }
}

// Walks every combination of variant, field and extreme, each with a fresh harness, so nothing a
// broken value leaves in the harness's config carries over into the next run.
TEST(SigcondConfigExtremes, EveryStoredValueRunsEveryFrame) {
    ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
    for (const Variant& v : kVariants) {
        for (const Field& field : kFields) {
            for (const Extreme e : {kMin, kMinusOne, kZero, kMax, kNan}) {
                const std::string what =
                    std::string(v.name) + ": " + field.name + " = extreme " + std::to_string(e);
                SCOPED_TRACE(what);
                synth::SigcondHarness sc(kPanel);
                // The order matters: the working settings come first, the extreme value goes over
                // them, and init runs last so that the pipeline is made from the broken config.
                EverythingOn(sc.config(), v);
                field.set(sc.config(), e);
                if (sc.init() != 0) continue;  // refused when the pipeline is made
                ChargerDetector charger(sc.config(), kPanel);
                // The instance only borrows the handler. The harness is destroyed explicitly below
                // while the detector is still alive; at the end of the scope the detector goes
                // first, being declared later, and the pointer would dangle if the instance still
                // used it.
                if (charger.made) sc.instance().chargerNoiseHandler = &charger.handler;
                Drive(sc, v, nullptr, what);
                sc.destroy();
                // A fatal failure would probably repeat for many combinations, so the first one
                // ends the test.
                if (HasFatalFailure()) return;
            }
        }
    }
}

// The shift of the adaptive update, however long, closes part of the gap
// to the frames: it never wraps into a short or a reversed (left) shift.
TEST(SigcondConfigExtremes, AnyBaselineShiftMovesTheBaselineTowardsTheFrames) {
    ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
    // The values crowd around the edges of 8-bit storage. Cut to a byte, 256 becomes 0 and 511 and
    // 65535 become 255; read as a signed byte, 128 is -128 and 254 is -2, which would turn the
    // shift round.
    const uint16_t shifts[] = {0, 4, 6, 16, 126, 127, 128, 200, 250, 254, 255, 256, 511, 65535};
    for (const bool tempShock : {false, true}) {
        for (const uint16_t shift : shifts) {
            const std::string what =
                "iirShift " + std::to_string(shift) + (tempShock ? ", temperature shock" : "");
            SCOPED_TRACE(what);
            synth::SigcondHarness sc(kPanel);
            vrex_config_type& c = sc.config();
            c.baselineProcess.iirShift = shift;
            c.baselineProcess.updateInitialRapidFrameCount = 0;
            c.baselineProcess.updateFrameCount = 1;
            // The detection threshold of 30 lies below both drifts of Drive, 80 and -40 in size,
            // while the finger and palm limits of 30000 are far above its strongest contact of
            // 900.
            c.tempshock = {.TempShockEnabled = tempShock,
                           .TempShock_TP_Debounce = 0,
                           .TempShock_Det_Thd = 30,
                           .TempShock_Det_Cnt = 1,
                           .TempShock_Finger_Thd = 30000,
                           .TempShock_Palm_Thd = 30000,
                           .TempShock_Cnt_Thd = 1};
            // No value of this list may be refused, unlike in the test above: a refusal here would
            // skip the check for that shift.
            ASSERT_EQ(sc.init(), 0);
            // New for each shift, because the range must cover only frames seen by this baseline.
            // Frames of another run could widen it and hide a wrong move.
            Hull hull;
            Drive(sc, Variant{"dry", Path::kDry, 0}, &hull, what);
            sc.destroy();
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
