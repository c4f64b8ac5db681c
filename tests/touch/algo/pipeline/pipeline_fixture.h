// A touch-processing instance made from the reference configuration, fed
// with delta images the way the frame driver hands them on after signal
// conditioning.
#pragma once

#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "algo/process.h"
#include "algo/vrex_config.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_processing.h"
#include "algocfg/algocfg.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"

namespace pipeline_test {

inline uint32_t LiveBlocks() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s.nNumHeaps;
}

inline size_t LogCount(std::string text, int level) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return dak_hook_log_count(text.c_str(), level);
}

// A contact on the delta image: a round bump of `peak` counts centred on a
// fractional Rx column and Tx line.
struct Finger {
    double rx, tx;
    int peak = 600;
    double sigma = 0.8;
};

// The reference configuration of the demo panel through the library's loader.
inline std::unique_ptr<vrex_config_type> ReferenceConfig(const algocfg::Panel& panel = {}) {
    auto cfg = std::make_unique<vrex_config_type>();
    cfgpkt::Bytes payload = cfgpkt::EntryBytes(algocfg::ReferenceSubPacket(panel).entries);
    EXPECT_EQ(0,
              vrex_init_config(cfg.get(), payload.data(), static_cast<unsigned>(payload.size())));
    return cfg;
}

class Pipeline {
  public:
    // `tune` adjusts the configuration before anything is made from it.
    template <typename Tune>
    explicit Pipeline(Tune tune, const algocfg::Panel& panel = {}) : cfg_(ReferenceConfig(panel)) {
        tune(*cfg_);
        Up();
    }
    Pipeline() : Pipeline([](vrex_config_type&) {}) {}
    ~Pipeline() { Down(); }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    int rows() const { return cfg_->lcd.numTxLine; }
    int cols() const { return cfg_->lcd.numRxLine; }
    const vrex_config_type& config() const { return *cfg_; }
    TOUCH_INTERNAL_TEST_SET* instance() const { return touch_processing_instance(handle_); }
    vrex_handle_type handle() const { return handle_; }
    vrex_input_type& input() { return input_; }
    signal_conditioning_output_type& sc_out() { return sc_; }
    const vrex_touch_output_type& out() const { return out_; }

    // The delta image of a frame with these contacts.
    std::vector<int16_t> Image(const std::vector<Finger>& fingers) const {
        std::vector<int16_t> img(static_cast<size_t>(rows() * cols()), 0);
        for (int t = 0; t < rows(); ++t) {
            for (int r = 0; r < cols(); ++r) {
                double v = 0;
                for (const Finger& f : fingers) {
                    const double d2 = (r - f.rx) * (r - f.rx) + (t - f.tx) * (t - f.tx);
                    v += f.peak * exp(-d2 / (2 * f.sigma * f.sigma));
                }
                img[static_cast<size_t>(t * cols() + r)] = static_cast<int16_t>(v);
            }
        }
        return img;
    }

    // One frame through touch_processing; its result.
    int Step(const std::vector<int16_t>& image) {
        image_ = image;
        sc_.output_image = image_.data();
        ++input_.frameCount;
        instance()->T += 1;
        return touch_processing(handle_, &input_, &out_, &sc_, &charger_, &selfCap_);
    }
    int Step(const std::vector<Finger>& fingers) { return Step(Image(fingers)); }
    // `n` frames of the same contacts; the result of the last.
    int Hold(const std::vector<Finger>& fingers, int n) {
        int rc = 0;
        for (int i = 0; i < n; ++i) rc = Step(fingers);
        return rc;
    }

    // The screen pixel a contact centred on a fractional line maps to.
    double ScreenX(double rx) const {
        const vrex_config_lcd_type& l = *&cfg_->lcd;
        return (rx + l.sensorToPixelSpaceOffsetRxUm / l.sensorPitchRxUm) * l.sensorPitchRxUm /
               l.pixelPitchRxUm;
    }
    double ScreenY(double tx) const {
        const vrex_config_lcd_type& l = cfg_->lcd;
        return (tx + l.sensorToPixelSpaceOffsetTxUm / l.sensorPitchTxUm) * l.sensorPitchTxUm /
               l.pixelPitchTxUm;
    }

  private:
    void Up() {
        touch_runtime = touch_runtime_type{};
        touch_runtime.Row = static_cast<uint16_t>(cfg_->lcd.numTxLine);
        touch_runtime.Col = static_cast<uint16_t>(cfg_->lcd.numRxLine);
        touch_runtime.numBackgroundScanLine =
            static_cast<uint16_t>(cfg_->lcd.numBackgroundScanLine);
        ASSERT_EQ(0, signal_conditioning_modules_init(cfg_.get()));
        scUp_ = true;
        ASSERT_EQ(0, load_configuration(nullptr, cfg_.get()));
        ASSERT_EQ(0, touch_processing_modules_init(cfg_.get(), &handle_));
        ASSERT_NE(nullptr, instance());
        input_.currAfeSetting.reportRate = 120;
        input_.frameCount = 100;
    }
    void Down() {
        if (handle_ != nullptr) touch_processing_modules_destroy(handle_);
        handle_ = nullptr;
        if (scUp_) signal_conditioning_modules_destroy();
        scUp_ = false;
        touch_runtime = touch_runtime_type{};
    }

    std::unique_ptr<vrex_config_type> cfg_;
    vrex_handle_type handle_ = nullptr;
    bool scUp_ = false;
    vrex_input_type input_{};
    signal_conditioning_output_type sc_{};
    vrex_charger_noise_info_internal_type charger_{};
    vrex_self_cap_detect_type selfCap_{};
    vrex_touch_output_type out_{};
    std::vector<int16_t> image_;
};

}  // namespace pipeline_test
