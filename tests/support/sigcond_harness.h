// Drives signal conditioning one frame at a time the way the library's
// per-frame driver does: copies the frame into the image buffers, rebuilds
// the baseline on a pending reset (that frame is dropped) and otherwise runs
// the pipeline. The configuration starts from a working demo set that a test
// adjusts before init().
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "algo/process.h"
#include "synth_frames.h"

namespace synth {

class SigcondHarness {
  public:
    explicit SigcondHarness(Panel panel);
    ~SigcondHarness();
    SigcondHarness(const SigcondHarness&) = delete;
    SigcondHarness& operator=(const SigcondHarness&) = delete;

    vrex_config_type& config() { return *config_; }
    // 0 when every module came up; the next frame becomes the baseline.
    int init();
    void destroy();

    // One frame of panel().samples() samples.
    const signal_conditioning_output_type& step(const int16_t* frame);
    const signal_conditioning_output_type& step(const std::vector<int16_t>& frame) {
        return step(frame.data());
    }
    // A region map with only the mutual region (with its background lines).
    static AfeMemoryMappedBufferType mutual_only(int16_t mutualBytes);

    // The next frame rebuilds the baseline.
    void request_reset() { pendingReset_ = true; }

    // The frame count the next frame carries.
    void set_next_frame_count(uint32_t count) { frameCount_ = count - 1; }
    uint32_t frame_count() const { return frameCount_; }
    void set_event(EventType event) { input_.event = event; }
    // The operating point of the frames and those their background lines
    // were scanned at.
    void set_op_points(uint16_t opPt, const std::vector<uint16_t>& bscanOpPts);

    signal_conditioning_instance_type& instance() { return instance_; }
    const signal_conditioning_output_type& out() const { return out_; }
    const Panel& panel() const { return panel_; }

  private:
    Panel panel_;
    std::unique_ptr<vrex_config_type> config_;
    signal_conditioning_instance_type instance_{};
    vrex_input_type input_{};
    vrex_button_detect_type buttons_{};
    vrex_self_cap_detect_type selfCap_{};
    vrex_charger_noise_info_internal_type chargerNoise_{};
    signal_conditioning_output_type out_{};
    std::vector<int16_t> raw_;
    uint32_t frameCount_ = 0;
    bool pendingReset_ = false;
    bool up_ = false;
};

}  // namespace synth
