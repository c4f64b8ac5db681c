/*
 * Drives touch_processing with ready-made delta images, so the raw samples and the baseline never
 * come into play. init() brings up the conditioning modules, loads the configuration and then
 * creates the touch instance; Image() draws contacts and StepImage() runs them as one frame. The
 * global touch_runtime carries the panel size and the frame's peak, and destroy() clears it, so
 * rigs cannot be used side by side.
 */
#include "touch_rig.h"

#include <math.h>

#include "algo/vrex_internal.h"

namespace synth {

namespace {
constexpr int32_t kReportRateHz = 120;
constexpr uint32_t kFirstFrameCount = 100;  // well past the first-frame multipliers
}  // namespace

std::unique_ptr<vrex_config_type> ReferenceAlgoConfig(const algocfg::Panel& panel) {
    auto cfg = std::make_unique<vrex_config_type>();
    cfgpkt::Bytes payload = cfgpkt::EntryBytes(algocfg::ReferenceSubPacket(panel).entries);
    if (vrex_init_config(cfg.get(), payload.data(), static_cast<unsigned>(payload.size())) != 0)
        return nullptr;
    return cfg;
}

// A null configuration is accepted here and makes init() return -1, but rows(), cols() and
// config() dereference it.
TouchRig::TouchRig(std::unique_ptr<vrex_config_type> config) : config_(std::move(config)) {}

TouchRig::~TouchRig() {
    destroy();
}

int TouchRig::init() {
    destroy();
    if (config_ == nullptr) return -1;
    touch_runtime = touch_runtime_type{};
    touch_runtime.Row = static_cast<uint16_t>(config_->lcd.numTxLine);
    touch_runtime.Col = static_cast<uint16_t>(config_->lcd.numRxLine);
    touch_runtime.numBackgroundScanLine = static_cast<uint16_t>(config_->lcd.numBackgroundScanLine);
    if (signal_conditioning_modules_init(config_.get()) != 0) return -1;
    // Recorded at once, so destroy() undoes the conditioning modules even if a later step fails.
    scUp_ = true;
    if (load_configuration(nullptr, config_.get()) != 0) return -1;
    if (touch_processing_modules_init(config_.get(), &handle_) != 0) return -1;
    input_ = vrex_input_type{};
    input_.currAfeSetting.reportRate = kReportRateHz;
    // StepImage() increments before processing, so the first image carries 101.
    input_.frameCount = kFirstFrameCount;
    return 0;
}

// Takes things down in the reverse order of init(). Each part has its own guard, so a partial
// start and repeated calls both work.
void TouchRig::destroy() {
    if (handle_ != nullptr) touch_processing_modules_destroy(handle_);
    handle_ = nullptr;
    if (scUp_) signal_conditioning_modules_destroy();
    scUp_ = false;
    touch_runtime = touch_runtime_type{};
}

std::vector<int16_t> TouchRig::Image(const std::vector<TouchContact>& contacts) const {
    std::vector<int16_t> img(static_cast<size_t>(rows() * cols()), 0);
    for (int t = 0; t < rows(); ++t) {
        for (int r = 0; r < cols(); ++r) {
            double v = 0;
            for (const TouchContact& c : contacts) {
                const double d2 = (r - c.rx) * (r - c.rx) + (t - c.tx) * (t - c.tx);
                // One node from the centre, the default contact gives 600 x exp(-1 / 1.28) =
                // 274.7, stored as 274 because the cast truncates. Overlapping contacts add up and
                // their sum must fit int16_t.
                v += c.peak * exp(-d2 / (2 * c.sigma * c.sigma));
            }
            img[static_cast<size_t>(t * cols() + r)] = static_cast<int16_t>(v);
        }
    }
    return img;
}

int TouchRig::StepImage(const std::vector<int16_t>& image) {
    TOUCH_INTERNAL_TEST_SET* p = instance();
    // A wrong-sized image is refused before the frame count or the clock moves.
    if (p == nullptr || image.size() != static_cast<size_t>(rows() * cols())) return -1;
    image_ = image;
    sc_.output_image = image_.data();
    // Starting from 0 keeps the peak non-negative for an image with only negative deltas, so the
    // unsigned cast below cannot wrap.
    int16_t peak = 0;
    for (int16_t v : image_) peak = v > peak ? v : peak;
    touch_runtime.Max_Pixel = static_cast<uint16_t>(peak);
    touch_runtime.Max_Peak = peak;
    ++input_.frameCount;
    p->T += 1;  // the frame driver's clock at 120 Hz
    return touch_processing(handle_, &input_, &out_, &sc_, &charger_, &selfCap_);
}

// The image is drawn once and reused. With n = 0 no frame runs and the result is 0.
int TouchRig::Hold(const std::vector<TouchContact>& contacts, int n) {
    const std::vector<int16_t> img = Image(contacts);
    int rc = 0;
    for (int i = 0; i < n; ++i) rc = StepImage(img);
    return rc;
}

double TouchRig::ScreenX(double rx) const {
    const vrex_config_lcd_type& l = config_->lcd;
    return (rx + l.sensorToPixelSpaceOffsetRxUm / l.sensorPitchRxUm) * l.sensorPitchRxUm /
           l.pixelPitchRxUm;
}

double TouchRig::ScreenY(double tx) const {
    const vrex_config_lcd_type& l = config_->lcd;
    return (tx + l.sensorToPixelSpaceOffsetTxUm / l.sensorPitchTxUm) * l.sensorPitchTxUm /
           l.pixelPitchTxUm;
}

}  // namespace synth
