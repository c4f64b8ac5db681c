// The simulated ZRK20H's scan engine (see zrk20h_scan.h).
#include "controller/zrk20h_scan.h"

#include <bit>
#include <vector>

#include "controller/zrk_sim_chip.h"
#include "rovo.h"

namespace sim {

using namespace zrk20h;

// The guard spans both steps, so no other bus access sees the new model before its reset state is
// set. With the pin still held in reset, the hook is not run here.
std::shared_ptr<Zrk20hScanModel> Zrk20hScanModel::attach(SimController& c) {
    auto m = std::make_shared<Zrk20hScanModel>();
    SimController::Guard g(c);
    c.set_model(m);
    if (!c.in_reset()) m->on_reset_released(c);
    return m;
}

Zrk20hScanModel::Mode Zrk20hScanModel::mode() {
    std::lock_guard<std::mutex> g(mu_);
    return mode_;
}

// Frame control 0x0850 gives 16 drive lines, 1 self pulse and 2 background lines; with enables
// 0xFFFF and 0x0003 that is 19 x 18 = 342 words. No lines or no sense enables give 0.
uint32_t Zrk20hScanModel::frame_words(SimController& c) {
    const uint16_t fc = c.peek(kRegFrameControl);
    const uint32_t lines = (fc & 0x3Fu) + ((fc >> 6) & 0xFu) + ((fc >> 10) & 0x3Fu);
    const uint32_t sense =
        static_cast<uint32_t>(std::popcount(c.peek(kRegYcfg0)) + std::popcount(c.peek(kRegYcfg1)));
    return lines * sense;
}

uint64_t Zrk20hScanModel::period_ticks(SimController& c) {
    return uint64_t{c.peek(kRegScanPeriod)} * kTicksPerPeriodUnit;
}

uint32_t Zrk20hScanModel::frames() {
    std::lock_guard<std::mutex> g(mu_);
    return frames_;
}

// An empty source selects the built-in pattern. The last setter called wins through use_writer_,
// so a writer set earlier stays stored but unused.
void Zrk20hScanModel::set_frame_source(FrameSource source) {
    std::lock_guard<std::mutex> g(mu_);
    source_ = std::move(source);
    use_writer_ = false;
}

// Only a weak reference is kept: the caller owns the writer and must keep it alive for as long as
// its frames are wanted.
void Zrk20hScanModel::set_frame_writer(std::weak_ptr<FrameWriter> writer) {
    std::lock_guard<std::mutex> g(mu_);
    writer_ = std::move(writer);
    use_writer_ = true;
}

void Zrk20hScanModel::write_frame(SimController& c, uint32_t frame) {
    // Buffer, last_buf_a and ready bit as one step: a status acknowledge
    // between them would come back as a stale ready bit.
    SimController::Guard cg(c);
    // The source or writer is copied out under mu_ and called after its release, because mu_ is
    // not recursive and a callback may ask for mode() or frames(). The shared_ptr keeps the writer
    // alive through the call.
    FrameSource source;
    std::shared_ptr<FrameWriter> writer;
    bool use_writer;
    {
        std::lock_guard<std::mutex> g(mu_);
        use_writer = use_writer_;
        if (use_writer)
            writer = writer_.lock();
        else if (source_)
            source = source_;
    }
    const uint32_t n = frame_words(c);
    const uint16_t status = c.peek(kRegStatus);
    // The buffer not written last: B after A, A after B (and first).
    const bool to_b = (status & kStatusLastBufA) != 0;
    uint16_t base = c.peek(to_b ? kRegBufferB : kRegBufferA);
    if (base == 0 && !to_b) base = kDefaultBufferA;
    if (base == 0 && to_b) base = kDefaultBufferB;
    // Per thread, so frames completed from two threads never share it.
    thread_local std::vector<uint16_t> words;
    // Clears what the previous frame left in this thread's vector, which is also what gives zeros
    // when the writer is gone.
    words.assign(n, 0);
    if (use_writer) {
        if (writer) writer->write_frame(frame, words.data(), n);
    } else {
        // The default pattern puts the low frame byte on top of the index: frame 1, word 5 is
        // 0x0105.
        for (uint32_t i = 0; i < n; ++i)
            words[i] = source ? source(frame, i)
                              : static_cast<uint16_t>(((frame & 0xFFu) << 8) ^ (i & 0x7FFFu));
    }
    // Only the 15 address bits exist; a frame never wraps to register space.
    const uint32_t room = kRegisterCount - base;
    c.poke_block(base, words.data(), n < room ? n : room);
    // Only last_buf_a changes here; a ready bit the host has not acknowledged survives. The new
    // ready bit is raised last, when the data and last_buf_a already match it.
    const uint16_t kept = static_cast<uint16_t>(c.peek(kRegStatus) & ~kStatusLastBufA);
    c.poke(kRegStatus, static_cast<uint16_t>(kept | (to_b ? 0 : kStatusLastBufA)));
    raise_status(c, to_b ? kStatusReadyB : kStatusReadyA);
}

// write_frame takes mu_ itself, so the helper must call it with mu_ released.
uint32_t Zrk20hScanModel::step(SimController& c, uint32_t n) {
    return step_scan_frames(
        mu_, mode_, frames_, frames_since_start_, n, [&](uint32_t f) { write_frame(c, f); }, [] {});
}

uint32_t Zrk20hScanModel::poll(SimController& c) {
    const uint64_t period = period_ticks(c);
    const uint64_t now = rovo_sysclock_get_hw_ticks();
    uint64_t due;
    {
        std::lock_guard<std::mutex> g(mu_);
        if (mode_ == Mode::kStopped) return 0;
        due =
            frames_due(now, start_ticks_, period, frames_since_start_, mode_ == Mode::kSingleShot);
    }
    // Only the last two frames can still be seen (A and B); older ones are
    // counted but not written.
    uint32_t done = 0;
    if (due > 2) {
        std::lock_guard<std::mutex> g(mu_);
        // With 5 frames due, 3 are skipped and 2 written. Both counters advance by 3: frames_
        // keeps the numbering continuous, and frames_since_start_ keeps the next poll from finding
        // the same frames due again.
        const uint64_t skip = due - 2;
        frames_ += static_cast<uint32_t>(skip);
        frames_since_start_ += skip;
        done = static_cast<uint32_t>(skip);
        due = 2;
    }
    return done + step(c, static_cast<uint32_t>(due));
}

bool Zrk20hScanModel::on_write(SimController& c, uint16_t addr, uint16_t value) {
    if (addr == kRegScanCommand) {
        std::lock_guard<std::mutex> g(mu_);
        if (value == kScanFreeRun)
            mode_ = Mode::kFreeRun;
        else if (value == kScanSingleShot)
            mode_ = Mode::kSingleShot;
        else
            mode_ = Mode::kStopped;
        // Every command restarts the time base, even free-run written over free-run, so due frames
        // count from this write. frames_ is left alone and numbers on across restarts.
        start_ticks_ = rovo_sysclock_get_hw_ticks();
        frames_since_start_ = 0;
    } else if (addr == kRegSoftReset && value == kSoftResetValue) {
        std::lock_guard<std::mutex> g(mu_);
        mode_ = Mode::kStopped;
    }
    return Zrk20hModel::on_write(c, addr, value);
}

// The engine stops before the base class resets the registers, and mu_ is released first because
// that reset works on the controller.
void Zrk20hScanModel::on_reset_released(SimController& c) {
    {
        std::lock_guard<std::mutex> g(mu_);
        mode_ = Mode::kStopped;
        frames_since_start_ = 0;
    }
    Zrk20hModel::on_reset_released(c);
}

}  // namespace sim
