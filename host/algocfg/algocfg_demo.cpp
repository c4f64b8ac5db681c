// The reference algorithm configuration (see algocfg.h).
#include "algocfg/algocfg.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace algocfg {

using cfgpkt::Entry;

namespace {

// ---------------------------------------------------------------------------
// Tuning table: every value the reference sets, what it does and what to
// tune. Counts are delta counts (raw minus baseline); times as named.
// ---------------------------------------------------------------------------

// Table version the packet was written for.
constexpr uint32_t kTableMajor = 1;  // raise with an incompatible table change
constexpr uint32_t kTableMinor = 0;  // raise with added entries

// Screen and sensor geometry.
constexpr int32_t kTxPixels = 2400;         // screen pixels on the drive axis: the display's height
constexpr int32_t kRxPixels = 1080;         // screen pixels on the sense axis: the display's width
constexpr float kPixelPitchTxUm = 60.0f;    // pixel size on the drive axis: the display's dot pitch
constexpr float kPixelPitchRxUm = 60.0f;    // pixel size on the sense axis
constexpr int32_t kMinBackgroundLines = 1;  // the least the algorithms accept; the AFE's count wins
constexpr uint16_t kPanelId = 0;            // panel hooks of the pipeline: 0 the plain panel
constexpr uint8_t kSwapXY = 0;              // 1 when the screen's x runs along the drive lines
constexpr uint8_t kFlipX = 0;               // 1 when the sense lines count from the screen's right
constexpr uint8_t kFlipY = 0;               // 1 when the drive lines count from the screen's bottom

// Report settings.
constexpr int32_t kMaxReportRateHz = 120;  // highest report rate; also the algorithms' time base
constexpr uint8_t kReportMode = 0;         // extra report content: 0 touches only
constexpr int32_t kMaxTouch = 10;          // touches reported at once: lower to report fewer

// Touch detection (counts; volumes are sums of counts).
constexpr int32_t kNoiseFloorThreshold = 20;  // deltas below are noise: raise on a noisy panel
constexpr int32_t kFingerDetectionThreshold = 250;  // peak of a finger: lower for sensitivity
constexpr int16_t kNegativeTouchThd = -150;  // deltas below are a negative touch (bad baseline)
constexpr int16_t kFingerMinPk = 100;        // least peak that starts palm and object searches
constexpr int32_t kFingerMinEnergy = 300;    // least volume of a finger: raise against ghosts
constexpr int16_t kWetFingerDetectionThreshold = 300;  // finger peak while water is on the panel
constexpr int32_t kWetFingerMinEnergy = 500;           // finger volume while water is present
constexpr uint16_t kAdaptiveThresholdPercentage = 0;   // adaptive peak threshold: 0 off

// Baseline tracking.
constexpr uint16_t kBaselineMode = 2;       // 2 follows slow drift, 1 fixed after the first frame
constexpr uint16_t kBaselineIirShift = 6;   // update weight 1/2^n: larger follows drift slower
constexpr uint16_t kUpdateFrameCount = 16;  // frames between updates
constexpr uint16_t kUpdateInitialRapidFrameCount = 64;  // frames of fast updates after the start
constexpr uint16_t kRapidUpdateTimeAfterReset = 16;     // frames of fast updates after a reset
constexpr int16_t kFingerPositiveThreshold = 60;        // a delta above holds the baseline (touch)
constexpr int16_t kFingerNegativeThreshold = -60;       // a delta below holds it too
constexpr uint8_t kRecoveryNoiseLevel = 0;  // reset watchdogs: 0 off, 1 on (with their limits)
constexpr uint16_t kInitialScore = 1000;    // score of a fresh baseline
constexpr uint16_t kDeltaSignalGain = 0;    // delta gain (Q4): 0 leaves deltas as scanned

// Debounce and tracking (hystereses in microseconds).
constexpr int32_t kDownShortUs = 4000;     // wait before a new touch shows: 4000 shows it at once
constexpr int32_t kDownMediumUs = 40000;   // the same under medium charger noise
constexpr int32_t kDownLongUs = 60000;     // the same under high noise or water
constexpr int32_t kUpShortUs = 25000;      // a lifted touch stays this long (quiet panel)
constexpr int32_t kUpMediumUs = 40000;     // the same under medium noise
constexpr int32_t kUpLongUs = 60000;       // the same under high noise
constexpr int32_t kIdPreserveUs = 100000;  // a touch back within this keeps its ID
constexpr int32_t kWaterUpUs = 50000;      // a lifted touch stays this long under water
constexpr int32_t kTrackingDepth = 2;      // frames a touch is matched over: 0 turns tracking off
constexpr int32_t kDrummingThresholdUm = 12000;  // farthest a touch moves and keeps its ID
constexpr int32_t kFastFlickFactor = 2;          // widening of that distance for a fast flick
constexpr int32_t kFastMovingSpeed = 400;        // (16-px steps)^2 per frame that count as fast
constexpr uint8_t kDropFramesAfterIdle = 0;      // frames dropped after waking: 0 none

// Shape analysis.
constexpr uint8_t kShapeEnabled = 1;        // major, minor and area of each touch
constexpr int32_t kShapeAreaFactor = 16;    // scale of the reported area
constexpr int32_t kShapeIirGroupDelay = 4;  // smoothing of the shape: larger is steadier

// Output filters.
constexpr uint8_t kOutputIirEnabled = 1;               // adaptive position smoothing
constexpr uint16_t kOutputIirLag = 2;                  // lag in um: under a pixel, smooths nothing
constexpr uint8_t kDejitterEnabled = 1;                // a resting touch holds still
constexpr int32_t kDejitterSearchRangeUm = 500;        // motion below this leaves it resting
constexpr uint16_t kDejitterRangeAfterMotionUm = 400;  // the same once it has moved
constexpr uint16_t kDejitterStaticUm = 60;             // motion below this counts as stopped
constexpr uint16_t kDejitterStableMs = 50;             // motion window of a single touch
constexpr uint16_t kDejitterMultiStableMs = 50;        // motion window with several touches
constexpr uint16_t kDejitterReenableMs = 100;          // time stopped before it rests again
constexpr uint8_t kEdgeSnapEnabled = 0;                // pull of edge touches onto the edge: off
constexpr uint8_t kHistReportEnabled = 1;              // recent samples of each touch in the report
constexpr int32_t kHistMaxTouchStored = 4;             // how many of them

// Display-noise median filter (a window of untouched samples, counts).
constexpr uint8_t kMedianDirection = 0;   // 0 rows then columns, 1 rows, 2 columns, 3 off
constexpr uint8_t kMedianMethod = 0;      // 0 plain median
constexpr int16_t kMedianRowLower = 150;  // samples below -this are not untouched (rows)
constexpr int16_t kMedianRowUpper = 150;  // samples above this are not untouched (rows)
constexpr int16_t kMedianColLower = 150;  // the same for columns
constexpr int16_t kMedianColUpper = 150;

// Hypothesis selection.
constexpr int32_t kNoiseLevDiffScoreThre = 800;  // noise difference (Q4) that decides a choice

// Palm rejection.
constexpr uint8_t kPalmEnabled = 1;                // large objects suppress touches
constexpr uint16_t kPalmTotalPixels = 40;          // pixels of a blob that make it a palm
constexpr uint16_t kPalmInnerPixels = 12;          // of them away from the blob's rim
constexpr uint32_t kPalmPotentialEventFrames = 2;  // frames a palm must last to count
constexpr uint32_t kPalmPostEventFrames = 10;      // frames suppressed after it leaves

// Water detection (counts).
constexpr uint8_t kWaterEnabled = 1;            // droplets are found and rejected
constexpr int16_t kWaterActivePosThd = 60;      // positive activity that can be water
constexpr int16_t kWaterActiveNegThd = -40;     // negative activity that can be water
constexpr uint16_t kWaterCleanEventFrames = 2;  // clean frames that end a water event
constexpr uint8_t kWaterTotalPrevObject = 3;    // objects of the last frame a droplet allows
constexpr int16_t kPoiMinPosThd = 40;           // least centre of a droplet
constexpr int16_t kPoiMaxPosThd = 200;          // greatest centre of a droplet
constexpr int16_t kNeighbourMinNegThd = -20;    // weakest negative ring around it
constexpr int16_t kNeighbourMaxNegThd = -200;   // strongest negative ring around it
constexpr int16_t kNeighbourPosThd = 40;        // neighbour that counts as positive
constexpr uint8_t kNegPixelAroundPoi = 3;       // negative neighbours a droplet needs
constexpr uint8_t kPosPixelAroundPoi = 2;       // positive neighbours it may have
constexpr uint8_t kPoiCoarseJitter = 2;         // lines a droplet may wander
constexpr uint8_t kPoiLocationDebounce = 3;     // frames it must stay to count
constexpr int16_t kLargeObjectMaxThd = 600;     // peak of a large wet object
constexpr int16_t kLargeObjectMinThd = 100;     // least sample of a large wet object
constexpr uint16_t kLargeObjectPixelCnt = 10;   // pixels of a large wet object
constexpr uint16_t kLargeObjectBlobSize = 30;   // blob size of a large wet object
constexpr int16_t kWaterNoiseLevel = 2;         // noise allowed in a clean frame
constexpr uint16_t kCleanWaterPosThd = 40;      // a clean frame stays below this
constexpr int16_t kCleanWaterNegThd = -40;      // and above this

// Blob-based water rejection (counts; ratios are peak / ring).
constexpr int16_t kRejectPosImageThd = 40;            // samples below this are cleared under water
constexpr int16_t kRejectNegImageThd = -40;           // and above this
constexpr int16_t kRejectPoiThd = 40;                 // least sample examined for a ring
constexpr int16_t kRejectNeighbourNoiseThd = -20;     // weaker rings are noise
constexpr int16_t kRejectNeighbourNegThd = -200;      // a ring below this clears the sample
constexpr int16_t kRejectNeighbourPosThd = 40;        // when the sample is above this
constexpr uint16_t kRejectBlobPixelsAroundPeak = 5;   // a blob this full around its peak stays
constexpr int16_t kRejectBlobMaxMutualToFringe = -4;  // or one whose ratio reaches this
constexpr int16_t kRejectBlobPeakThd = 100;           // and whose peak is at least this

// Self-capacitance (a panel variant whose controller scans both profiles:
// one value per drive line and one per sense line). Profile values are
// self-capacitance counts above the profile's baseline; a fingertip on the
// demo panel gives about 1500 on the lines through it, a droplet a few tens.
constexpr uint8_t kSelfCapAxisOn = 1;              // the profile is processed
constexpr int16_t kSelfCapFingerPeakMutual = 900;  // mutual peak of the fingertip below
constexpr uint16_t kSelfCapFingerPeakTx = 1500;    // its drive-line profile peak: the two scale
constexpr uint16_t kSelfCapFingerPeakRx = 1500;    // self counts into mutual counts, per axis
constexpr uint16_t kSelfCapTouchSignal = 400;      // a line above this carries a touch
constexpr uint16_t kSelfCapTouchSkirt = 150;       // above this, beside such a line, it does too
constexpr uint16_t kSelfCapBlobPeak = 300;         // least peak of a self-capacitance touch
constexpr uint16_t kSelfCapBlobEnergy = 600;       // least energy of its five lines
constexpr uint16_t kSelfCapNoiseMax = 200;         // the blob's noise floor: at most this
constexpr uint16_t kSelfCapNoiseMin = 30;          // and at least this
constexpr uint8_t kSelfCapSmoothing = 8;           // weight of a new position, in sixteenths
constexpr uint32_t kSelfCapDebounceMs = 20;        // a touch shows after this long
constexpr uint16_t kSelfCapRapidFrames = 64;       // frames of fast baseline updates at the start
constexpr uint16_t kSelfCapMedianRxLower = 150;    // sense profile values below -this are touched
constexpr uint16_t kSelfCapMedianRxUpper = 150;    // and above this
constexpr uint16_t kSelfCapMedianTxThd = 150;      // a drive line whose mutual line leaves +/-this
                                                   // is left out of its group's common mode
constexpr int32_t kSelfCapTxGroupADivisor = 3;     // the first third of the drive lines share one
                                                   // common mode, the rest split in two halves
constexpr uint8_t kSelfCapWaterRejection = 1;      // water found and cleared with both profiles
constexpr uint8_t kSelfCapBezelDetection = 0;      // bezel touches: off, they need their own tuning

// Environment governor: charger noise on the background-scan line of touched
// frames starts a frequency search over the operating points of the default
// class (one noise-sensing frame each); the quietest is switched to. Noise
// values are the largest background sample off its line's median, counts.
constexpr uint8_t kGovernorEnabled = 1;    // frequency hopping: 0 off
constexpr uint16_t kOpPoint = 0;           // operating point the scan starts on
constexpr uint16_t kScanMode = 2;          // scan mode the scan starts in
constexpr uint16_t kDefaultOpPtClass = 0;  // class searched and returned to
// Noise present: Lc of the last samples above L, Hc of them above H, or one
// above 2 H. A quiet panel (white noise of 6 counts) stays below 30.
constexpr uint16_t kLowNoiseThd = 45;           // L: raise when a quiet panel searches
constexpr uint16_t kLowNoiseCount = 8;          // Lc
constexpr uint16_t kHighNoiseThd = 80;          // H
constexpr uint16_t kHighNoiseCount = 4;         // Hc: lower to search sooner
constexpr uint16_t kHighNoiseDensityCount = 8;  // of the last 15 above H, in noise mode 1
constexpr uint32_t kFreqSearchRecurMs = 5000;   // least time between noise-triggered searches
// A probe at or below this ends the search early: 0 probes every point.
constexpr uint16_t kEarlyFreqSearchEndNoise = 0;
// 1: a noise-sensing frame is measured per sense line (against its mean over
// the drive slots), 0 per drive slot.
constexpr int32_t kNoiseSensingPerColumn = 1;
// A chosen point at most this noisy (noise-sensing frame, counts) is
// switched to at once, touches on; a noisier one waits for the lift, frames
// dropped meanwhile.
constexpr uint16_t kImmediateSwitchNoise = 60;
constexpr uint8_t kWaitUntilNoTouch = 1;  // 0: every switch at once
constexpr uint32_t kNoTouchThd = 100;     // frame peak below which the panel is untouched
// The panel's baseline is the same at every operating point: a switch keeps
// the baseline, shifted by the golden differences (left out: 0), and the
// baseline is captured afresh once the panel is untouched.
constexpr uint8_t kGoldenDiffOnSwitch = 1;
// One noise mode with one class: no move to a next class or noise mode and
// no return to the default class to make.
constexpr uint8_t kReturnToDefault = 0;
constexpr uint32_t kNextClassNoise = 0xFFFFu;   // probe noise that moves to the next class
constexpr uint32_t kNoiseMode1Noise = 0xFFFFu;  // noise that searches noise mode 1
// Noise category of the long-term estimate (counts).
constexpr uint16_t kNoiseLevelLow = 45;
constexpr uint16_t kNoiseLevelMedium = 80;
constexpr uint16_t kNoiseLevelHigh = 150;
constexpr uint16_t kNoiseLevelUltra = 300;

// Subsystems off in the reference: each needs its own tuning first.
constexpr uint8_t kOff = 0;

// ---------------------------------------------------------------------------
// Per panel: the values above are the ZRK20H's, tuned on its 24 x 14 lines.
// The multi-drive controllers decode their coded scans with a gain of 2, so
// signal and noise of the mutual image come in twice the counts of the
// ZRK20H's single-drive scan (a fingertip about 1080, a droplet's centre
// about 300, white noise about 12); their larger nodes put fewer pixels on
// the same palm. The background-scan line is not decoded: the governor's
// noise thresholds hold on every panel.
// ---------------------------------------------------------------------------

struct PanelTuning {
    // Mutual counts per count of the ZRK20H: every count threshold above
    // (detection, baseline hold, median filter, water, the governor's
    // untouched peak, the hypotheses' noise difference) is multiplied by it.
    int32_t countGain;
    // The lowest threshold level (counts, not scaled by countGain).
    int32_t noiseFloorThreshold;
    uint16_t palmTotalPixels;  // pixels of a blob that make it a palm
    uint16_t palmInnerPixels;  // of them away from the blob's rim
};

constexpr PanelTuning kZrk20hTuning{
    .countGain = 1,
    .noiseFloorThreshold = kNoiseFloorThreshold,
    .palmTotalPixels = kPalmTotalPixels,
    .palmInnerPixels = kPalmInnerPixels,
};

// The multi-drive panels' noise floor, about four times their white noise
// (12 counts). At twice the ZRK20H's 20, noise specks, alone or on a
// fingertip's skirt, split the lowest level's one blob per finger; the
// winning hypothesis then moves up a level, whose cut blob puts a resting
// touch or a tap up to 0.07 pitch off. 45 to 60 all hold the targets.
constexpr int32_t kMultidriveNoiseFloor = 50;

// 16 x 10 lines: 9.0 x 6.5 mm nodes, 2.1 times the ZRK20H's, so the same
// palm covers about half the pixels (the scene's palm gives about 34, 12
// inner; a fingertip 4 at most).
constexpr PanelTuning kZrk21sTuning{
    .countGain = 2,
    .noiseFloorThreshold = kMultidriveNoiseFloor,
    .palmTotalPixels = 19,
    .palmInnerPixels = 6,
};

// 18 x 12 lines: 8.0 x 5.4 mm nodes, 1.6 times the ZRK20H's.
constexpr PanelTuning kZrk20sTuning{
    .countGain = 2,
    .noiseFloorThreshold = kMultidriveNoiseFloor,
    .palmTotalPixels = 26,
    .palmInnerPixels = 8,
};

// ---------------------------------------------------------------------------

// The tuning of the panel's controller.
const PanelTuning& tuningOf(const Panel& p) {
    if (p.afe.controller_id == afecfg::Zrk21sDemoPanel().controller_id) return kZrk21sTuning;
    if (p.afe.controller_id == afecfg::Zrk20sDemoPanel().controller_id) return kZrk20sTuning;
    return kZrk20hTuning;
}

// A count threshold of the table on the panel, kept in its entry's type.
template <class T>
T counts(const PanelTuning& t, T v) {
    const int64_t scaled = static_cast<int64_t>(v) * t.countGain;
    return static_cast<T>(
        std::clamp<int64_t>(scaled, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// A line count kept away from zero, so dividing by it is safe.
int32_t atLeastOne(int32_t v) {
    return std::max<int32_t>(v, 1);
}

// Sensor pitch: the screen shared out among the lines.
float sensorPitchUm(int32_t pixels, float pixelPitchUm, int32_t lines) {
    return static_cast<float>(pixels) * pixelPitchUm / static_cast<float>(atLeastOne(lines));
}

void geometry(const Panel& p, std::vector<Entry>& e) {
    const int32_t tx = p.afe.tx_count, rx = p.afe.rx_count;
    const Screen& s = p.screen;
    const float pitchTx = sensorPitchUm(s.tx_pixels, s.pixel_pitch_tx_um, tx);
    const float pitchRx = sensorPitchUm(s.rx_pixels, s.pixel_pitch_rx_um, rx);
    e.push_back(Entry::I32(0x100, tx));
    e.push_back(Entry::I32(0x101, rx));
    e.push_back(Entry::I32(0x102, s.tx_pixels));
    e.push_back(Entry::I32(0x103, s.rx_pixels));
    e.push_back(Entry::Float(0x104, s.pixel_pitch_tx_um));
    e.push_back(Entry::Float(0x105, s.pixel_pitch_rx_um));
    e.push_back(Entry::Float(0x106, pitchTx));
    e.push_back(Entry::Float(0x107, pitchRx));
    // Half a pitch: line i maps to the centre of its band.
    e.push_back(Entry::Float(0x108, pitchTx / 2.0f));
    e.push_back(Entry::Float(0x109, pitchRx / 2.0f));
    e.push_back(Entry::Bool(0x10A, kSwapXY));
    e.push_back(Entry::Bool(0x10B, kFlipX));
    e.push_back(Entry::Bool(0x10C, kFlipY));
    // Noise-sensing frames cover the whole panel, as the AFE scans them.
    e.push_back(Entry::I32(0x10D, tx));
    e.push_back(Entry::I32(0x10E, rx));
    e.push_back(Entry::I32(0x10F, std::max<int32_t>(kMinBackgroundLines, p.afe.bscan_pulses)));
    e.push_back(Entry::Bool(0x110, kOff));  // sensor position tables
    e.push_back(Entry::Bool(0x113, kOff));  // report offset
    e.push_back(Entry::U16(0x116, kPanelId));
}

void reportAndDetection(const PanelTuning& t, std::vector<Entry>& e) {
    e.push_back(Entry::I32(0x200, kMaxReportRateHz));
    e.push_back(Entry::U8(0x201, kReportMode));
    e.push_back(Entry::I32(0x307, kMaxTouch));
    e.push_back(Entry::I32(0x300, t.noiseFloorThreshold));
    e.push_back(Entry::I32(0x301, counts(t, kFingerDetectionThreshold)));
    e.push_back(Entry::Bool(0x303, kOff));  // thin stylus
    e.push_back(Entry::Bool(0x308, kOff));  // glove
    e.push_back(Entry::I16(0x30B, counts(t, kNegativeTouchThd)));
    e.push_back(Entry::I16(0x30C, counts(t, kFingerMinPk)));
    e.push_back(Entry::I32(0x30D, counts(t, kFingerMinEnergy)));
    e.push_back(Entry::Bool(0x318, kOff));  // hover rejection
    e.push_back(Entry::I16(0x320, counts(t, kWetFingerDetectionThreshold)));
    e.push_back(Entry::I32(0x321, counts(t, kWetFingerMinEnergy)));
    e.push_back(Entry::U16(0x326, kAdaptiveThresholdPercentage));
}

void debounce(std::vector<Entry>& e) {
    e.push_back(Entry::I32(0x400, kIdPreserveUs));
    e.push_back(Entry::I32(0x401, kDrummingThresholdUm));
    e.push_back(Entry::I32(0x402, kFastFlickFactor));
    e.push_back(Entry::I32(0x403, kDownShortUs));
    e.push_back(Entry::I32(0x404, kDownMediumUs));
    e.push_back(Entry::I32(0x405, kDownLongUs));
    e.push_back(Entry::I32(0x406, kUpShortUs));
    e.push_back(Entry::I32(0x407, kUpMediumUs));
    e.push_back(Entry::I32(0x408, kUpLongUs));
    e.push_back(Entry::I32(0x412, kWaterUpUs));
    e.push_back(Entry::I32(0x409, kTrackingDepth));
    e.push_back(Entry::U8(0x40D, kDropFramesAfterIdle));
    e.push_back(Entry::I32(0x40F, kFastMovingSpeed));
}

void baseline(const PanelTuning& t, std::vector<Entry>& e) {
    e.push_back(Entry::U16(0x507, kBaselineMode));
    e.push_back(Entry::U16(0x535, kBaselineIirShift));
    e.push_back(Entry::U16(0x508, kUpdateInitialRapidFrameCount));
    e.push_back(Entry::U16(0x509, kUpdateFrameCount));
    e.push_back(Entry::I16(0x50A, counts(t, kFingerPositiveThreshold)));
    e.push_back(Entry::I16(0x50B, counts(t, kFingerNegativeThreshold)));
    e.push_back(Entry::U16(0x51B, kInitialScore));
    e.push_back(Entry::U16(0x525, kRapidUpdateTimeAfterReset));
    e.push_back(Entry::U8(0x513, kRecoveryNoiseLevel));
    e.push_back(Entry::U16(0x51D, kDeltaSignalGain));
    e.push_back(Entry::Bool(0x52E, kGoldenDiffOnSwitch));  // golden difference
    e.push_back(Entry::Bool(0x51F, kOff));                 // golden 2-D difference
    e.push_back(Entry::Bool(0x530, kOff));                 // delta normalization
}

void outputFilters(std::vector<Entry>& e) {
    e.push_back(Entry::Bool(0xF00, kShapeEnabled));
    e.push_back(Entry::I32(0xF01, kShapeAreaFactor));
    e.push_back(Entry::I32(0xF02, kShapeIirGroupDelay));
    e.push_back(Entry::Bool(0x700, kOutputIirEnabled));
    e.push_back(Entry::U16(0x706, kOutputIirLag));
    e.push_back(Entry::Bool(0x800, kDejitterEnabled));
    e.push_back(Entry::I32(0x802, kDejitterSearchRangeUm));
    e.push_back(Entry::U16(0x807, kDejitterRangeAfterMotionUm));
    e.push_back(Entry::U16(0x808, kDejitterStaticUm));
    e.push_back(Entry::U16(0x809, kDejitterStableMs));
    e.push_back(Entry::U16(0x80A, kDejitterReenableMs));
    e.push_back(Entry::U16(0x80B, kDejitterMultiStableMs));
    e.push_back(Entry::Bool(0x1200, kEdgeSnapEnabled));
    e.push_back(Entry::Bool(0x1300, kHistReportEnabled));
    e.push_back(Entry::I32(0x1301, kHistMaxTouchStored));
}

void imageFilters(const PanelTuning& t, std::vector<Entry>& e) {
    e.push_back(Entry::U8(0x101A, kMedianDirection));
    e.push_back(Entry::U8(0x101C, kMedianMethod));
    e.push_back(Entry::I16(0x1001, counts(t, kMedianRowLower)));
    e.push_back(Entry::I16(0x1002, counts(t, kMedianRowUpper)));
    e.push_back(Entry::I16(0x1003, counts(t, kMedianColLower)));
    e.push_back(Entry::I16(0x1004, counts(t, kMedianColUpper)));
    e.push_back(Entry::I32(0x1400, counts(t, kNoiseLevDiffScoreThre)));
    e.push_back(Entry::Bool(0xD00, kPalmEnabled));
    e.push_back(Entry::U16(0xD08, t.palmTotalPixels));
    e.push_back(Entry::U16(0xD09, t.palmInnerPixels));
    e.push_back(Entry::U32(0xD2E, kPalmPotentialEventFrames));
    e.push_back(Entry::U32(0xD2F, kPalmPostEventFrames));
}

void water(const PanelTuning& t, std::vector<Entry>& e) {
    e.push_back(Entry::Bool(0xE00, kWaterEnabled));
    e.push_back(Entry::I16(0xE06, counts(t, kWaterActivePosThd)));
    e.push_back(Entry::I16(0xE07, counts(t, kWaterActiveNegThd)));
    e.push_back(Entry::U16(0xE08, kWaterCleanEventFrames));
    e.push_back(Entry::U8(0xE09, kWaterTotalPrevObject));
    e.push_back(Entry::I16(0xE0A, counts(t, kPoiMaxPosThd)));
    e.push_back(Entry::I16(0xE0B, counts(t, kPoiMinPosThd)));
    e.push_back(Entry::I16(0xE0C, counts(t, kNeighbourMinNegThd)));
    e.push_back(Entry::I16(0xE0D, counts(t, kNeighbourMaxNegThd)));
    e.push_back(Entry::I16(0xE0E, counts(t, kNeighbourPosThd)));
    e.push_back(Entry::U8(0xE0F, kPosPixelAroundPoi));
    e.push_back(Entry::U8(0xE10, kNegPixelAroundPoi));
    e.push_back(Entry::U8(0xE11, kPoiCoarseJitter));
    e.push_back(Entry::U8(0xE12, kPoiLocationDebounce));
    e.push_back(Entry::I16(0xE13, counts(t, kLargeObjectMaxThd)));
    e.push_back(Entry::I16(0xE14, counts(t, kLargeObjectMinThd)));
    e.push_back(Entry::U16(0xE15, kLargeObjectPixelCnt));
    e.push_back(Entry::U16(0xE16, kLargeObjectBlobSize));
    e.push_back(Entry::I16(0xE17, kWaterNoiseLevel));
    e.push_back(Entry::U16(0xE21, counts(t, kCleanWaterPosThd)));
    e.push_back(Entry::I16(0xE22, counts(t, kCleanWaterNegThd)));
    e.push_back(Entry::I16(0xE18, counts(t, kRejectPosImageThd)));
    e.push_back(Entry::I16(0xE19, counts(t, kRejectNegImageThd)));
    e.push_back(Entry::I16(0xE1A, counts(t, kRejectPoiThd)));
    e.push_back(Entry::I16(0xE1B, counts(t, kRejectNeighbourNoiseThd)));
    e.push_back(Entry::I16(0xE1C, counts(t, kRejectNeighbourNegThd)));
    e.push_back(Entry::I16(0xE1D, counts(t, kRejectNeighbourPosThd)));
    e.push_back(Entry::U16(0xE1E, kRejectBlobPixelsAroundPeak));
    e.push_back(Entry::I16(0xE1F, kRejectBlobMaxMutualToFringe));
    e.push_back(Entry::I16(0xE20, counts(t, kRejectBlobPeakThd)));
}

void subsystemsOff(std::vector<Entry>& e) {
    e.push_back(Entry::Bool(0xB00, kOff));   // charger-noise robustness
    e.push_back(Entry::Bool(0x600, kOff));   // temporal noise filter
    e.push_back(Entry::Bool(0x1700, kOff));  // temperature shock
    e.push_back(Entry::U8(0x1600, kOff));    // buttons
    // The finger-count classifiers: no weights are shipped.
    e.push_back(Entry::Bool(0x1128, kOff));  // GMM
    e.push_back(Entry::Bool(0x1115, kOff));  // neural network
    e.push_back(Entry::Bool(0x1130, kOff));  // light neural network
}

// Both profiles and the water handling that uses them, or all three off.
void selfCap(const Panel& p, std::vector<Entry>& e) {
    if (!p.self_cap) {
        e.push_back(Entry::U8(0x1800, kOff));    // drive-line profile
        e.push_back(Entry::U8(0x180E, kOff));    // sense-line profile
        e.push_back(Entry::Bool(0x1817, kOff));  // self-capacitance water rejection
        return;
    }
    e.push_back(Entry::U8(0x1800, kSelfCapAxisOn));
    e.push_back(Entry::U8(0x180E, kSelfCapAxisOn));
    e.push_back(Entry::Bool(0x1817, kSelfCapWaterRejection));
    e.push_back(Entry::Bool(0x1818, kSelfCapBezelDetection));
    e.push_back(Entry::U16(0x1812, kSelfCapFingerPeakTx));
    e.push_back(Entry::U16(0x1813, kSelfCapFingerPeakRx));
    e.push_back(Entry::U16(0x181C, kSelfCapTouchSignal));
    e.push_back(Entry::U16(0x181B, kSelfCapTouchSkirt));
    for (uint32_t base : {0x1800u, 0x1806u}) {  // drive axis, then sense axis
        e.push_back(Entry::U16(base + 0x2, kSelfCapNoiseMax));
        e.push_back(Entry::U16(base + 0x3, kSelfCapNoiseMin));
        e.push_back(Entry::U16(base + 0x5, kSelfCapBlobEnergy));
        e.push_back(Entry::U16(base + 0x6, kSelfCapBlobPeak));
    }
    e.push_back(Entry::U8(0x180D, kSelfCapSmoothing));
    e.push_back(Entry::U32(0x1811, kSelfCapDebounceMs));
    e.push_back(Entry::U16(0x180F, kSelfCapRapidFrames));
    e.push_back(Entry::U16(0x101F, kSelfCapMedianRxLower));
    e.push_back(Entry::U16(0x1020, kSelfCapMedianRxUpper));
    e.push_back(Entry::U16(0x101E, kSelfCapMedianTxThd));
    std::vector<Entry> groupA;
    const int32_t lines = p.afe.tx_count / kSelfCapTxGroupADivisor;
    for (int32_t i = 0; i < lines; ++i) groupA.push_back(Entry::U16(0, static_cast<uint16_t>(i)));
    if (!groupA.empty()) e.push_back(Entry::Array(0x118, std::move(groupA)));
    // The mutual peak the profile peaks above correspond to (operating
    // point 0's normalization target; normalization itself stays off).
    e.push_back(
        Entry::Array(0x51A, {Entry::Map(0, {Entry::I16(0x531, kSelfCapFingerPeakMutual)})}));
}

void governor(const Panel& p, const PanelTuning& t, std::vector<Entry>& e) {
    e.push_back(Entry::Bool(0x10000, kGovernorEnabled));
    e.push_back(Entry::U16(0x10012, kOpPoint));
    e.push_back(Entry::U16(0x10013, kScanMode));
    e.push_back(Entry::I32(0x10014, p.afe.frame_rate));
    e.push_back(Entry::U16(0x10016, kDefaultOpPtClass));
    e.push_back(Entry::U16(0x10033, kLowNoiseThd));
    e.push_back(Entry::U16(0x10034, kLowNoiseCount));
    e.push_back(Entry::U16(0x10035, kHighNoiseThd));
    e.push_back(Entry::U16(0x10036, kHighNoiseCount));
    e.push_back(Entry::U16(0x1003A, kHighNoiseDensityCount));
    e.push_back(Entry::U32(0x10004, kFreqSearchRecurMs));
    e.push_back(Entry::U16(0x10026, kEarlyFreqSearchEndNoise));
    e.push_back(Entry::I32(0x10017, kNoiseSensingPerColumn));
    e.push_back(Entry::U16(0x1002A, kImmediateSwitchNoise));
    e.push_back(Entry::Bool(0x10031, kWaitUntilNoTouch));
    e.push_back(Entry::U32(0x1002B, counts(t, kNoTouchThd)));
    e.push_back(Entry::Bool(0x10030, kReturnToDefault));
    e.push_back(Entry::U32(0x10021, kNextClassNoise));
    e.push_back(Entry::U32(0x10023, kNoiseMode1Noise));
    e.push_back(Entry::U16(0xB13, kNoiseLevelLow));
    e.push_back(Entry::U16(0xB12, kNoiseLevelMedium));
    e.push_back(Entry::U16(0xB11, kNoiseLevelHigh));
    e.push_back(Entry::U16(0xB15, kNoiseLevelUltra));
}

}  // namespace

Screen PhoneScreen() {
    return Screen{.tx_pixels = kTxPixels,
                  .rx_pixels = kRxPixels,
                  .pixel_pitch_tx_um = kPixelPitchTxUm,
                  .pixel_pitch_rx_um = kPixelPitchRxUm};
}

Panel SelfCapPanel() {
    return Panel{.afe = {}, .screen = PhoneScreen(), .self_cap = true};
}

Panel Zrk21sPanel() {
    return Panel{.afe = afecfg::Zrk21sDemoPanel(), .screen = PhoneScreen()};
}

cfgpkt::SubPacket ReferenceSubPacket(const Panel& p) {
    const PanelTuning& t = tuningOf(p);
    std::vector<Entry> e;
    geometry(p, e);
    reportAndDetection(t, e);
    debounce(e);
    baseline(t, e);
    outputFilters(e);
    imageFilters(t, e);
    water(t, e);
    subsystemsOff(e);
    selfCap(p, e);
    governor(p, t, e);
    return cfgpkt::SubPacket(kSubAlgo, {Entry::U32(0x0, kTableMajor), Entry::U32(0x1, kTableMinor),
                                        Entry::Map(kContainerId, std::move(e))});
}

}  // namespace algocfg
