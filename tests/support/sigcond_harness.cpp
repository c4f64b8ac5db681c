/*
 * Runs signal conditioning on raw frames without a driver around it. init() brings the modules up
 * from the configuration and arms a baseline rebuild; each step() then copies its samples into the
 * shared buffers and either turns them into the baseline or sends them through the pipeline.
 * Besides its members the harness works on the globals touch_runtime and sc_images, so two
 * harnesses that are up together would overwrite each other's state.
 */
#include "sigcond_harness.h"

#include <string.h>

#include <algorithm>

namespace synth {

namespace {

constexpr int32_t kReportRate = 120;
constexpr uint16_t kMutualScan = 2;
constexpr uint16_t kMutualFrame = 2;
// One period at the 120 Hz report rate: 1,000,000 / 120 = 8333 us. It has to follow kReportRate if
// that changes.
constexpr uint32_t kFramePeriodUs = 8333;

// Fields not assigned here keep the zeros of the value-initialised configuration.
void demo_configuration(vrex_config_type& c, const Panel& p) {
    c.lcd.numTxLine = p.tx;
    c.lcd.numRxLine = p.rx;
    c.lcd.numBackgroundScanLine = p.background;
    c.maxReportRate = kReportRate;

    // Scores, thresholds and the update schedule of a quiet demo panel.
    vrex_config_baseline_process_type& b = c.baselineProcess;
    b.mode = ADAPTIVE_BASELINE;
    b.iirShift = 6;
    b.updateInitialRapidFrameCount = 64;
    b.updateFrameCount = 4;
    b.fingerPositiveThreshold = 100;
    b.fingerNegativeThreshold = -100;
    b.scorePositiveThreshold = 20;
    b.scoreNegativeThreshold = -20;
    b.scorePositiveTolerance = 5;
    b.scoreNegativeTolerance = -5;
    b.recoveryFrameCount = 16;
    b.recoveryNoiseLevel = 2;
    b.recoveryBadScoreThreshold = 100;
    b.recoveryESDMinimum = 200;
    b.abnormalPositiveThreshold = 300;
    b.abnormalNegativeThreshold = -300;
    b.abnormalPositivePixelCnt = 20;
    b.abnormalNegativePixelCnt = 20;
    b.initialScore = 1000;
    b.deltaSignalGain = 16;
    b.currBaselineScoreResetDebounceCount = 2;
    b.abnormalBaselineScoreResetDebounceCount = 2;
    b.recoveryBadScoreThreshold_one_Region = 30;
    b.recoveryBadScoreThreshold_two_Region = 15;
    b.recoverySimilarScoreThreshold = 30;
    b.rapidUpdateTimeAfterReset = 16;
    b.badScoreResetDelay = 3;
    b.negativeTouchThd_nonEdge = -50;
    vrex_config_touch_detection_type& t = c.touchDetection;
    t.fingerMinPk = 150;
    t.negativeTouchThd = -200;
    t.gloveDetectionThreshold = 60;
}

}  // namespace

// The mutual region starts at byte 0 and covers the background lines too. The size is a signed
// 16-bit byte count, so at most 16383 samples (32766 bytes) can be described.
AfeMemoryMappedBufferType SigcondHarness::mutual_only(int16_t mutualBytes) {
    const AfeOffsetSizeType absent{AFE_OFFSET_ABSENT, 0};
    AfeMemoryMappedBufferType m;
    m.Region2D = {.PrimaryCapWithBackgroundNoise = {0, mutualBytes},
                  .ConcurrentSelfCapRx = absent,
                  .ConcurrentSelfCapTx = absent,
                  .PartialScan = absent};
    m.Buttons = {.PrimaryCap = absent,
                 .BackgroundNoise = absent,
                 .ConcurrentSelfCapRx = absent,
                 .ConcurrentSelfCapTx = absent,
                 .PartialScan = absent};
    return m;
}

SigcondHarness::SigcondHarness(Panel panel)
    : panel_(panel), config_(new vrex_config_type{}), raw_(panel.samples()) {
    demo_configuration(*config_, panel_);
}

SigcondHarness::~SigcondHarness() {
    destroy();
}

// Can be repeated, since it tears down first. It clears input_, so set_event() and set_op_points()
// only last when called after it, while the frame count carries on from its previous value.
int SigcondHarness::init() {
    destroy();
    touch_runtime = touch_runtime_type{};
    touch_runtime.Row = panel_.tx;
    touch_runtime.Col = panel_.rx;
    touch_runtime.numBackgroundScanLine = panel_.background;
    instance_ = signal_conditioning_instance_type{};
    if (signal_conditioning_modules_init(config_.get()) != 0) return -1;
    // Set before the later steps can fail, so that destroy() still takes the modules down after a
    // partial start.
    up_ = true;
    if (load_configuration(nullptr, config_.get()) != 0) return -1;
    if (vrex_normalization_create(&instance_.imageNormalization, config_.get()) != 0) return -1;
    vrex_normalization_reset(&instance_.imageNormalization, 0);

    input_ = vrex_input_type{};
    input_.frameType = kMutualFrame;
    // raw_ gets its size in the constructor and step() overwrites it in place, so this pointer
    // stays valid.
    input_.rawData = raw_.data();
    input_.currAfeSetting.reportRate = kReportRate;
    input_.currAfeSetting.scanMode = kMutualScan;
    input_.rawDataInfo = mutual_only(static_cast<int16_t>(panel_.samples() * sizeof(int16_t)));
    pendingReset_ = true;
    return 0;
}

void SigcondHarness::set_op_points(uint16_t opPt, const std::vector<uint16_t>& bscanOpPts) {
    env_afe_setting_type& s = input_.currAfeSetting;
    s.opPtIndex = opPt;
    // Operating points beyond VREX_NUM_BSCAN_OP_PTS are dropped. An empty list sets the count to 0
    // and leaves the old entries in the array.
    s.numBscanOpPt =
        static_cast<uint16_t>(std::min<size_t>(bscanOpPts.size(), VREX_NUM_BSCAN_OP_PTS));
    std::copy_n(bscanOpPts.begin(), s.numBscanOpPt, s.listBscanOpPt);
}

void SigcondHarness::destroy() {
    if (!up_) return;
    vrex_normalization_destroy(&instance_.imageNormalization);
    signal_conditioning_modules_destroy();
    up_ = false;
}

// The result refers to out_, which the next call overwrites; copy what must outlive it.
const signal_conditioning_output_type& SigcondHarness::step(const int16_t* frame) {
    out_ = signal_conditioning_output_type{};
    touch_runtime.noisePresent = false;
    instance_.T += 1;
    // Incremented before use, which is why set_next_frame_count() stores count - 1: a request for
    // 50 stores 49 and this frame carries 50.
    input_.frameCount = ++frameCount_;
    input_.timeUs += kFramePeriodUs;
    const uint32_t n = panel_.samples();
    std::copy(frame, frame + n, raw_.begin());
    memcpy(sc_images.image, frame, n * sizeof(int16_t));
    memcpy(sc_images.sc_working_buffer, frame, n * sizeof(int16_t));
    out_.output_image = sc_images.sc_working_buffer;
    // Only the low 16 bits are kept, so frame 65536 shows up as 0.
    touch_runtime.Count_Frame_Ready_Int = static_cast<uint16_t>(frameCount_);
    // The clock, count and time have already advanced for a dropped frame, and its output image
    // still holds the raw samples, not a delta.
    if (pendingReset_) {
        for (uint32_t i = 0; i < touch_runtime.TotalElemNumInHybridFrame; ++i)
            sc_images.baseline[i] = static_cast<int16_t>(sc_images.image[i] * 2);
        // The baseline's age and its rapid-update counter start again together with the new
        // baseline.
        touch_runtime.baseline_reset_flag = 0;
        touch_runtime.FrameAfterBaselineReset = 0;
        touch_runtime.updateInitialRapidFrameCounter = 0;
        pendingReset_ = false;
        out_.drop_frame = true;
        return out_;
    }
    signal_conditioning(&instance_, &input_, &buttons_, &selfCap_, &out_, config_.get(),
                        &chargerNoise_);
    return out_;
}

}  // namespace synth
