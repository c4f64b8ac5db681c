// Reference gesture-engine configuration. Stroke timing in milliseconds at
// the controllers' 30 Hz gesture report rate; distances in micrometres
// unless named otherwise.
#include "auecfg/auecfg.h"

#include <vector>

namespace auecfg {
namespace {

using cfgpkt::Entry;

// ---- Tuning table ----
// Stroke collection and pre-processing.
constexpr uint8_t kInterpolation = 1;      // midpoint interpolation of each stroke
constexpr int32_t kMaxStrokes = 5;         // strokes of one symbol
constexpr int32_t kStrokeLenMaxMs = 3000;  // a symbol drawn for longer is dropped
constexpr int32_t kStrokeLenMinMs = 100;   // shorter touches are no stroke
constexpr int32_t kMaxGapMs = 300;         // pause that ends a multi-stroke symbol
constexpr int32_t kReportRate = 30;        // the only rate the table allows
constexpr int32_t kFilterOrder = 4;        // smoothing filter taps on each side
constexpr float kFilterCutoff = 0.15f;
constexpr float kFreqShiftRatio = 0.3f;     // share of frequency-shifted samples tolerated
constexpr float kMissingTouchRatio = 0.3f;  // share of missing samples tolerated
// Double tap.
constexpr int32_t kTapClusterMs = 300;        // longest tap
constexpr float kTapMaxDistanceUm = 2000.0f;  // between the two taps
// Classifier.
constexpr int32_t kMaxGestures = 5;
// Criteria of the built-in symbols and the detector: see auecfg.h.
using namespace stroke;
constexpr int32_t kTrainSamples = 3;  // samples per trained symbol
constexpr int32_t kTestSet = 0;
// User symbols: see auecfg.h.
// Blob.
constexpr uint16_t kNoiseLevel = 100;  // counts below which a frame is empty
constexpr uint8_t kMaxFingers = 2;
constexpr uint8_t kMinValFactor = 30;  // percent of the peak a blob keeps
constexpr uint8_t kGreyLevelsLog2 = 4;
constexpr float kLengthWidthRatio = 2.0f;  // above this a blob is a finger lying flat
constexpr uint16_t kFingerAreaMm2 = 50;
constexpr float kMinBlobLengthMm = 5.0f;
constexpr float kMaxBlobWidthMm = 25.0f;
constexpr float kProjBlobLength = 10.0f;
constexpr uint16_t kMoveThreshold = 10;  // pixels before a contact moves
constexpr uint8_t kDebounceDown = 1;     // frames
constexpr uint8_t kDebounceLift = 2;
constexpr uint8_t kMaxBlobs = 2;
constexpr uint16_t kLongPressMs = 800;
constexpr uint16_t kShortPressMs = 300;
constexpr uint16_t kMinSwipeVelocity = 100;  // pixels per second
constexpr uint16_t kMinSwipeDistance = 200;  // pixels, each axis
constexpr uint8_t kAngleTolerance = 30;      // degrees
// Sensor fusion: the time-domain thresholds and window of the strong-tap
// detector (its frequency thresholds lie above what the table holds).
constexpr int32_t kPeakTime = 25;
constexpr int32_t kEnergyTime = 250;
constexpr int32_t kDwtWindow = 6;

Entry Ints(uint32_t id, const int32_t* v, int n) {
    std::vector<Entry> e;
    for (int i = 0; i < n; ++i) e.push_back(Entry::I32(0, v[i]));
    return Entry::Array(id, std::move(e));
}
Entry SameInts(uint32_t id, int32_t v, int n) {
    std::vector<Entry> e(static_cast<size_t>(n), Entry::I32(0, v));
    return Entry::Array(id, std::move(e));
}
Entry SameFloats(uint32_t id, float v, int n) {
    std::vector<Entry> e(static_cast<size_t>(n), Entry::Float(0, v));
    return Entry::Array(id, std::move(e));
}

// A user-symbol criteria block starting at `base` (detection 0x112,
// training 0x11E); the private part that follows is not read by the
// engine, which takes those settings from the built-in set's block.
void UserCriteria(std::vector<Entry>& out, uint32_t base, float distMax, int32_t pathThresh,
                  int32_t flexibility, float multiDistMax, int32_t multiPathThresh,
                  int32_t multiFlexibility) {
    out.push_back(SameFloats(base + 0, distMax, 5));
    out.push_back(SameInts(base + 1, pathThresh, 5));
    out.push_back(SameInts(base + 2, flexibility, 5));
    out.push_back(SameFloats(base + 3, multiDistMax, 5));
    out.push_back(SameInts(base + 4, multiPathThresh, 5));
    out.push_back(SameInts(base + 5, multiFlexibility, 5));
    out.push_back(Entry::I32(base + 6, user::kAngleRange));
    out.push_back(Entry::I32(base + 7, user::kLengthPercent));
    out.push_back(Entry::I32(base + 8, user::kMissPercent));
    out.push_back(Entry::I32(base + 9, user::kDirectionMiss));
    out.push_back(Entry::I32(base + 10, user::kLengthPercent));
    out.push_back(Entry::I32(base + 11, user::kMultiLengthPercent));
}

}  // namespace

cfgpkt::SubPacket ReferenceSubPacket(const algocfg::Screen& screen) {
    std::vector<Entry> e = {Entry::U32(0x0, 2), Entry::U32(0x1, 0)};
    e.push_back(Entry::Bool(0x100, kInterpolation));
    e.push_back(Entry::I32(0x101, kMaxStrokes));
    e.push_back(Entry::I32(0x102, kStrokeLenMaxMs));
    e.push_back(Entry::I32(0x103, kStrokeLenMinMs));
    e.push_back(Entry::I32(0x104, kMaxGapMs));
    e.push_back(Entry::I32(0x105, kReportRate));
    e.push_back(Entry::I32(0x106, kFilterOrder));
    e.push_back(Entry::Float(0x107, kFilterCutoff));
    e.push_back(Entry::Float(0x108, kFreqShiftRatio));
    e.push_back(Entry::Float(0x109, kMissingTouchRatio));
    e.push_back(Entry::I32(0x10A, kTapClusterMs));
    e.push_back(Entry::Float(0x10B, kTapMaxDistanceUm));
    e.push_back(Entry::Float(0x10C, screen.pixel_pitch_rx_um));
    e.push_back(Entry::Float(0x10D, screen.pixel_pitch_tx_um));
    e.push_back(Entry::I32(0x10E, kMaxGestures));
    e.push_back(SameFloats(0x10F, kDistMax, 12));
    e.push_back(Ints(0x110, kPathThresh, 12));
    e.push_back(Ints(0x111, kFlexibility, 12));
    UserCriteria(e, 0x112, user::kDistMax, user::kPathThresh, user::kFlexibility,
                 user::kMultiDistMax, user::kMultiPathThresh, user::kMultiFlexibility);
    UserCriteria(e, 0x11E, user::kTrainingDistMax, user::kTrainingPathThresh,
                 user::kTrainingFlexibility, user::kTrainingDistMax, user::kTrainingPathThresh,
                 user::kTrainingFlexibility);
    e.push_back(Entry::I32(0x12A, kTrainSamples));
    e.push_back(Entry::I32(0x12B, kLikelihoodWindow));
    e.push_back(Entry::I32(0x12C, kBestMatchWindow));
    e.push_back(Entry::I32(0x12D, kFixSetIn));
    e.push_back(Entry::I32(0x12E, kTestSet));
    // The settings of the built-in set, detection (0x12F..0x13A) then
    // training (0x13B..0x144); the six user criteria in them are not read.
    e.push_back(Entry::Float(0x12F, user::kDistMax));
    e.push_back(Entry::I32(0x130, user::kPathThresh));
    e.push_back(Entry::I32(0x131, user::kFlexibility));
    e.push_back(Entry::Float(0x132, user::kMultiDistMax));
    e.push_back(Entry::I32(0x133, user::kMultiPathThresh));
    e.push_back(Entry::I32(0x134, user::kMultiFlexibility));
    e.push_back(Entry::I32(0x135, kBuiltInLengthPercent));
    e.push_back(Entry::I32(0x136, user::kAngleRange));
    e.push_back(Entry::I32(0x137, user::kMissPercent));
    e.push_back(Entry::I32(0x138, user::kDirectionMiss));
    e.push_back(Entry::I32(0x139, user::kMultiLengthPercent));
    e.push_back(Entry::I32(0x13A, user::kLengthPercent));
    e.push_back(Entry::Float(0x13B, user::kTrainingDistMax));
    e.push_back(Entry::I32(0x13C, user::kTrainingPathThresh));
    e.push_back(Entry::I32(0x13D, user::kTrainingFlexibility));
    e.push_back(Entry::Float(0x13E, user::kTrainingDistMax));
    e.push_back(Entry::I32(0x13F, user::kTrainingPathThresh));
    e.push_back(Entry::I32(0x140, user::kTrainingFlexibility));
    e.push_back(Entry::I32(0x141, user::kTrainingBuiltInLengthPercent));
    e.push_back(Entry::I32(0x142, user::kTrainingMissPercent));
    e.push_back(Entry::I32(0x143, user::kTrainingDirectionMiss));
    e.push_back(Entry::I32(0x144, user::kTrainingLengthPercent));
    e.push_back(Entry::U16(0x400, kNoiseLevel));
    e.push_back(Entry::U8(0x401, kMaxFingers));
    e.push_back(Entry::U8(0x402, kMinValFactor));
    e.push_back(Entry::U8(0x403, kGreyLevelsLog2));
    e.push_back(Entry::Float(0x404, kLengthWidthRatio));
    e.push_back(Entry::U16(0x405, kFingerAreaMm2));
    e.push_back(Entry::Float(0x406, kMinBlobLengthMm));
    e.push_back(Entry::Float(0x407, kMaxBlobWidthMm));
    e.push_back(Entry::Float(0x408, kProjBlobLength));
    e.push_back(Entry::U16(0x409, kMoveThreshold));
    e.push_back(Entry::U8(0x40A, kDebounceDown));
    e.push_back(Entry::U8(0x40B, kDebounceLift));
    e.push_back(Entry::U8(0x40C, kMaxBlobs));
    e.push_back(Entry::U16(0x40D, kLongPressMs));
    e.push_back(Entry::U16(0x40E, kShortPressMs));
    e.push_back(Entry::U16(0x40F, kMinSwipeVelocity));
    e.push_back(Entry::U16(0x410, kMinSwipeDistance));
    e.push_back(Entry::U16(0x411, kMinSwipeDistance));
    e.push_back(Entry::U8(0x412, kAngleTolerance));
    e.push_back(Entry::I32(0x300, kPeakTime));
    e.push_back(Entry::I32(0x301, kEnergyTime));
    e.push_back(Entry::I32(0x304, kDwtWindow));
    return cfgpkt::SubPacket(kSubEngine, std::move(e));
}

}  // namespace auecfg
