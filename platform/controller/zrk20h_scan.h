// The simulated ZRK20H's scan engine, on top of its register model
// (zrk20h_model.h):
// - the scan command 0x6011: 0x00DF starts free-running scans, 0x01DF one
//   single shot, 0 stops; a reset (pin or soft) stops the engine;
// - the frame period: the period register 0x600A x 31.25 us (600 ticks of the
//   19.2 MHz clock); a period of 0 produces no frames;
// - the frame size from frame control 0x6010 (bits 0-5 drive lines, 6-9
//   self-capacitance pulses, 10-15 background lines) times the sense lines
//   enabled in 0x6017/0x6018: (m + s + b) x popcount(ycfg) words;
// - ping-pong buffers: each frame goes to the buffer not written last, at the
//   addresses programmed in 0x6022 (A) and 0x6023 (B) (0x0400 and 0x0800
//   when 0); it sets that buffer's ready bit (0x0010 A, 0x0020 B), keeps
//   last_buf_a (0x0008) set after A and clear after B, and the model's gating
//   drives the line. With both buffers full a new frame overwrites the older
//   one and both ready bits stay set.
//
// Two clocks: `poll()` completes the frames whose period has elapsed on the
// Rovo clock since the start (real, or virtual for deterministic tests), and
// `step()` completes frames at once whatever the clock says.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <mutex>

#include "controller/zrk20h_model.h"

namespace sim {

namespace zrk20h {
constexpr uint16_t kRegScanPeriod = 0x600A;
constexpr uint16_t kRegFrameControl = 0x6010;
constexpr uint16_t kRegScanCommand = 0x6011;
constexpr uint16_t kRegYcfg0 = 0x6017;
constexpr uint16_t kRegYcfg1 = 0x6018;
constexpr uint16_t kRegBufferA = 0x6022;
constexpr uint16_t kRegBufferB = 0x6023;
constexpr uint16_t kDefaultBufferA = 0x0400;
constexpr uint16_t kDefaultBufferB = 0x0800;
constexpr uint16_t kScanFreeRun = 0x00DF;
constexpr uint16_t kScanSingleShot = 0x01DF;
constexpr uint64_t kTicksPerPeriodUnit = 600;  // 31.25 us at 19.2 MHz
}  // namespace zrk20h

class Zrk20hScanModel : public Zrk20hModel {
  public:
    enum class Mode { kStopped, kFreeRun, kSingleShot };

    // Word `index` of frame number `frame` (counted from 0 since attach).
    using FrameSource = std::function<uint16_t(uint32_t frame, uint32_t index)>;
    // Writes a whole frame (number `frame`, `n` words) at once.
    class FrameWriter {
      public:
        virtual ~FrameWriter() = default;
        virtual void write_frame(uint32_t frame, uint16_t* out, uint32_t n) = 0;
    };

    // Makes a ZRK20H with its scan engine the controller's model.
    static std::shared_ptr<Zrk20hScanModel> attach(SimController& c = SimController::instance());

    Mode mode();
    // Frame size in words for the current frame control and sense enables.
    uint32_t frame_words(SimController& c = SimController::instance());
    // Period of one frame in Rovo ticks (0: no frames).
    uint64_t period_ticks(SimController& c = SimController::instance());
    // Frames completed since attach.
    uint32_t frames();
    // Completes up to n frames now; a single shot completes one and stops.
    // Answers how many were completed.
    uint32_t step(SimController& c = SimController::instance(), uint32_t n = 1);
    // Completes the frames whose end the Rovo clock has passed since the start.
    uint32_t poll(SimController& c = SimController::instance());
    // Where frame content comes from (default: a pattern of frame and index).
    void set_frame_source(FrameSource source);
    // A frame writer instead (the one set last of the two is used); a writer
    // gone answers frames of zeros.
    void set_frame_writer(std::weak_ptr<FrameWriter> writer);

    bool on_write(SimController& c, uint16_t addr, uint16_t value) override;
    void on_reset_released(SimController& c) override;

  private:
    void write_frame(SimController& c, uint32_t frame);

    // Engine state. Never held around a controller call: hooks run with the
    // controller lock held, so that order must not be reversed.
    std::mutex mu_;
    Mode mode_ = Mode::kStopped;
    uint64_t start_ticks_ = 0;
    uint64_t frames_since_start_ = 0;
    uint32_t frames_ = 0;
    FrameSource source_;
    std::weak_ptr<FrameWriter> writer_;
    bool use_writer_ = false;
};

}  // namespace sim
