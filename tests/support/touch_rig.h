// A touch-processing instance with signal conditioning's buffers around it,
// fed with delta images the way the frame driver hands them on after signal
// conditioning. Tests and benchmarks drive the touch pipeline through it.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "algo/process.h"
#include "algo/vrex_config.h"
#include "algo/vrex_touch_processing.h"
#include "algocfg/algocfg.h"

namespace synth {

// A contact on the delta image: a round bump of `peak` counts centred on a
// fractional Rx column and Tx line.
struct TouchContact {
    double rx, tx;
    int peak = 600;
    double sigma = 0.8;
};

// The reference algorithm configuration of `panel` through the library's
// loader; null when the loader refuses it.
std::unique_ptr<vrex_config_type> ReferenceAlgoConfig(const algocfg::Panel& panel = {});

class TouchRig {
  public:
    explicit TouchRig(std::unique_ptr<vrex_config_type> config);
    ~TouchRig();
    TouchRig(const TouchRig&) = delete;
    TouchRig& operator=(const TouchRig&) = delete;

    // 0 when the instance and the conditioning buffers were made.
    int init();

    int rows() const { return config_->lcd.numTxLine; }
    int cols() const { return config_->lcd.numRxLine; }
    const vrex_config_type& config() const { return *config_; }
    vrex_handle_type handle() const { return handle_; }
    TOUCH_INTERNAL_TEST_SET* instance() const { return touch_processing_instance(handle_); }
    vrex_input_type& input() { return input_; }
    signal_conditioning_output_type& sc_out() { return sc_; }
    const vrex_touch_output_type& out() const { return out_; }
    vrex_touch_output_type& mutable_out() { return out_; }

    // The delta image of a frame with these contacts.
    std::vector<int16_t> Image(const std::vector<TouchContact>& contacts) const;
    // One frame through touch_processing; its result. The frame's peak goes
    // to the run-time state as signal conditioning leaves it.
    int StepImage(const std::vector<int16_t>& image);
    int Step(const std::vector<TouchContact>& contacts) { return StepImage(Image(contacts)); }
    // `n` frames of the same contacts; the result of the last.
    int Hold(const std::vector<TouchContact>& contacts, int n);

    // The screen pixel a contact centred on a fractional line maps to.
    double ScreenX(double rx) const;
    double ScreenY(double tx) const;

  private:
    void destroy();

    std::unique_ptr<vrex_config_type> config_;
    vrex_handle_type handle_ = nullptr;
    bool scUp_ = false;
    vrex_input_type input_{};
    signal_conditioning_output_type sc_{};
    vrex_charger_noise_info_internal_type charger_{};
    vrex_self_cap_detect_type selfCap_{};
    vrex_touch_output_type out_{};
    std::vector<int16_t> image_;
};

}  // namespace synth
