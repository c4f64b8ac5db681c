// The shared scan engine of the simulated multi-drive controllers (see
// zrk_multidrive_scan.h).
#include "controller/zrk_multidrive_scan.h"

#include <bit>

#include "rovo.h"

namespace sim {

namespace {

constexpr uint16_t kRegScanPeriod = 0x600B;
constexpr uint16_t kStatusLastBufA = 0x0008;
constexpr uint16_t kStatusReadyA = 0x0010;
constexpr uint16_t kStatusReadyB = 0x0020;
constexpr uint16_t kSenseMask = 0x07FF;  // 11 sense lines per YCFG word
constexpr unsigned kSensePerWord = 11;
constexpr uint64_t kTicksPerPeriodUnit = 600;  // 31.25 us at 19.2 MHz
constexpr uint64_t kIdlePeriodUs = 8333;
// In tenths of a tick per microsecond, so the division stays in integers: a tick count is
// multiplied by 10 before it is divided by this.
constexpr uint64_t kTicksPerUs = 192;  // /10: 19.2 MHz
constexpr uint16_t kStatusReset = 0x8000;
constexpr uint16_t kRxCalBusy = 0x0002;
constexpr uint16_t kRegRxCalResult = 0x6080;
constexpr uint16_t kRxCalWords = 22;
constexpr unsigned kDcoShift = 3;
constexpr uint16_t kDcoMask = 0x1FF;
constexpr uint16_t kDcoMaxCode = 511;
constexpr uint16_t kDcoWordMask = 0x0FFF;  // mdiv and divider: no word, no scan
constexpr unsigned kDcoMdivMask = 0x7;
constexpr double kKhzPerCount = 320.0 / 2048.0;  // oscillator frequency of one count
constexpr unsigned kTxLines = 30;

}  // namespace

ZrkMultidriveScan::ZrkMultidriveScan(const AnalogPort& port, const Defaults& defaults,
                                     const ScanRegs& regs)
    : ZrkSimChip(port, defaults), regs_(regs) {}

void ZrkMultidriveScan::store_scene(std::shared_ptr<PanelScene> scene,
                                    const ZrkPolarityWiring& wiring) {
    if (scene) {
        // The callback holds a share of the oscillator state and not `this`, so a scene that
        // outlives the model can still ask for its frequency. It reads without taking emu_.
        std::shared_ptr<const Oscillator> osc = osc_;
        scene->set_scan_frequency_source([osc] { return osc->khz(); });
    }
    std::lock_guard<std::mutex> g(emu_);
    scene_ = std::move(scene);
    wiring_ = wiring;
}

void ZrkMultidriveScan::scene_snapshot(std::shared_ptr<PanelScene>* scene,
                                       ZrkPolarityWiring* wiring) {
    std::lock_guard<std::mutex> g(emu_);
    if (scene != nullptr) *scene = scene_;
    if (wiring != nullptr) *wiring = wiring_;
}

PanelImage ZrkMultidriveScan::last_image() {
    std::lock_guard<std::mutex> g(emu_);
    return last_;
}

uint64_t ZrkMultidriveScan::frame_time_us(uint32_t frame, SimController& c) {
    const uint64_t ticks = period_ticks(c);
    // A period word of 320 gives 320 x 600 = 192000 ticks, and 1920000 / 192 = 10000 us per frame.
    // A period of 0 falls back to kIdlePeriodUs, so frame times still advance.
    const uint64_t us = ticks != 0 ? ticks * 10 / kTicksPerUs : kIdlePeriodUs;
    return us * frame;
}

ZrkMultidriveScan::Mode ZrkMultidriveScan::mode() {
    std::lock_guard<std::mutex> g(emu_);
    return mode_;
}

uint32_t ZrkMultidriveScan::frames() {
    std::lock_guard<std::mutex> g(emu_);
    return frames_;
}

uint64_t ZrkMultidriveScan::period_ticks(SimController& c) {
    return uint64_t{c.peek(kRegScanPeriod)} * kTicksPerPeriodUnit;
}

// Receiver numbers in ascending order, 0-10 from the first word and 11-21 from the second: bit 2
// of ycfg1 is receiver 13. sense_count applies the same mask, so its result equals the length of
// this list.
std::vector<uint8_t> ZrkMultidriveScan::sense_lines(SimController& c) {
    std::vector<uint8_t> lines;
    const uint16_t y[2] = {static_cast<uint16_t>(c.peek(regs_.ycfg0) & kSenseMask),
                           static_cast<uint16_t>(c.peek(regs_.ycfg1) & kSenseMask)};
    for (unsigned w = 0; w < 2; ++w)
        for (unsigned b = 0; b < kSensePerWord; ++b)
            if (y[w] & (1u << b)) lines.push_back(static_cast<uint8_t>(w * kSensePerWord + b));
    return lines;
}

uint32_t ZrkMultidriveScan::sense_count(SimController& c) {
    return static_cast<uint32_t>(
        std::popcount(static_cast<uint16_t>(c.peek(regs_.ycfg0) & kSenseMask)) +
        std::popcount(static_cast<uint16_t>(c.peek(regs_.ycfg1) & kSenseMask)));
}

// Writes to the buffer that was not written last and flips last_buf_a, all under one hold of the
// controller lock. After clear_registers the bit is 0, so the first frame goes to A. Words that
// would run past the register space are dropped. The ready bit is not raised here: the returned
// flag, true for B, is what ready_bit takes.
bool ZrkMultidriveScan::write_buffer(SimController& c, const std::vector<uint16_t>& words) {
    SimController::Guard g(c);
    const uint16_t status = c.peek(kRegStatus);
    const bool to_b = (status & kStatusLastBufA) != 0;
    const uint16_t base = c.peek(to_b ? regs_.buffer_b : regs_.buffer_a);
    const size_t room = kRegisterCount - base;
    c.poke_block(base, words.data(), words.size() < room ? words.size() : room);
    const uint16_t kept = static_cast<uint16_t>(c.peek(kRegStatus) & ~kStatusLastBufA);
    c.poke(kRegStatus, static_cast<uint16_t>(kept | (to_b ? 0 : kStatusLastBufA)));
    return to_b;
}

uint16_t ZrkMultidriveScan::ready_bit(bool to_b) {
    return to_b ? kStatusReadyB : kStatusReadyA;
}

bool ZrkMultidriveScan::covers(uint16_t addr, size_t n, uint16_t r) {
    // The unsigned difference does both bounds in one test: an r below addr wraps to a large
    // offset and fails, while a run that wraps past the top of the address space still covers the
    // low registers it reaches.
    return static_cast<size_t>(static_cast<uint16_t>(r - addr) & kAddressMask) < n;
}

void ZrkMultidriveScan::refuse(const char* why) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    refuse_locked(why);
}

void ZrkMultidriveScan::clear_registers(SimController& c) {
    std::vector<uint16_t> zeros(kRegisterCount, 0);
    c.poke_block(0, zeros.data(), zeros.size());
    // Has to follow the block clear, which also zeroes the status word.
    c.poke(kRegStatus, kStatusReset);
}

// Interpolates the count between the two limits by the 9-bit code, then divides by 2 to the power
// mdiv. With limits 1000 and 3044, word 0x0801 has code 256 and mdiv 1: count 1000 + 2044 x 256 /
// 511 = 2024, times 0.15625 is 316.25 kHz, halved to 158.125.
double ZrkMultidriveScan::Oscillator::khz() const {
    const uint16_t w = mutual.load();
    if ((w & kDcoWordMask) == 0) return 0;
    const int32_t code = (w >> kDcoShift) & kDcoMask;
    const unsigned mdiv = w & kDcoMdivMask;
    const int32_t lo = nmin.load(), hi = nmax.load();
    int32_t count = lo + (hi - lo) * code / kDcoMaxCode;
    if (count < 0) count = 0;
    return count * kKhzPerCount / static_cast<double>(1u << mdiv);
}

double ZrkMultidriveScan::mutual_scan_khz() const {
    return osc_->khz();
}

void ZrkMultidriveScan::set_dco_limits(uint16_t nmin, uint16_t nmax) {
    osc_->nmin = nmin;
    osc_->nmax = nmax;
}

void ZrkMultidriveScan::set_mutual_word(uint16_t word) {
    osc_->mutual = word;
}

uint32_t ZrkMultidriveScan::drive_enables(SimController& c, uint16_t xcfg0, uint16_t xcfg1) {
    constexpr uint16_t kDriveMask = 0x7FFF;
    constexpr unsigned kDrivePerWord = 15;
    return (c.peek(xcfg0) & kDriveMask) |
           uint32_t{static_cast<uint16_t>(c.peek(xcfg1) & kDriveMask)} << kDrivePerWord;
}

// Looks only at the polarity codes, not at the drive enables: a step counts as driven once one
// line holds code 1 or 2.
std::vector<bool> ZrkMultidriveScan::driven_steps(const ZrkPolarityFrames& enc,
                                                  const std::vector<uint16_t>& ram,
                                                  unsigned steps) {
    std::vector<bool> driven(steps, false);
    for (unsigned s = 0; s < steps; ++s) {
        for (unsigned line = 0; line < kTxLines && !driven[s]; ++line) {
            const unsigned code = enc.code(ram.data(), ram.size(), s, line);
            driven[s] = code == 1 || code == 2;
        }
    }
    return driven;
}

// `out` needs one word per entry of `sense`. An entry that maps to neither a column nor a button
// leaves its word untouched, so the caller's initial value stays there.
void ZrkMultidriveScan::noise_row(const PanelImage& im, unsigned step,
                                  const std::vector<uint8_t>& sense,
                                  const ZrkPolarityWiring& wiring, uint16_t* out) {
    for (size_t j = 0; j < sense.size(); ++j) {
        const uint8_t col =
            sense[j] < wiring.rx_col.size() ? wiring.rx_col[sense[j]] : ZrkPolarityWiring::kNone;
        if (col == ZrkPolarityWiring::kNone) {
            // A button's own line.
            for (unsigned b = 0; b < wiring.button_count && b < wiring.button_rx.size(); ++b)
                if (wiring.button_rx[b] == sense[j])
                    out[j] = static_cast<uint16_t>(im.button_background_at(step, b));
            continue;
        }
        out[j] = static_cast<uint16_t>(im.background_at(step, col));
    }
}

uint16_t ZrkMultidriveScan::dco_half_count(uint16_t word) const {
    const int32_t nmin = osc_->nmin.load(), nmax = osc_->nmax.load();
    const int32_t code = static_cast<int32_t>((word >> kDcoShift) & kDcoMask);
    int32_t count = nmin + (nmax - nmin) * code / kDcoMaxCode;
    if (count < 0) count = 0;
    // Keeps half the count within 16 bits: 0x1FFFE / 2 is 0xFFFF. The mdiv bits play no part here,
    // unlike in khz().
    if (count > 0x1FFFE) count = 0x1FFFE;
    return static_cast<uint16_t>(count / 2);
}

// The calibration finishes inside a read: once the busy polls are used up, that same read clears
// the busy bit, stores the results and sets rxcal_done_. With result_base 100, receiver 5 gets 105
// at 0x6085.
uint16_t ZrkMultidriveScan::rxcal_poll_locked(SimController& c, uint16_t addr, uint16_t stored,
                                              uint16_t result_base) {
    if ((stored & kRxCalBusy) == 0) return stored;
    if (still_busy(&rxcal_busy_left_)) return stored;
    stored = static_cast<uint16_t>(stored & ~kRxCalBusy);
    c.poke(addr, stored);
    for (uint16_t i = 0; i < kRxCalWords; ++i)
        c.poke(static_cast<uint16_t>(kRegRxCalResult + i), static_cast<uint16_t>(result_base + i));
    rxcal_done_ = true;
    return stored;
}

void ZrkMultidriveScan::rxcal_start_locked(const char* missing) {
    if (missing != nullptr) {
        refuse_locked(missing);
        // The caller's busy bit then never clears, as with a start whose set-up is incomplete.
        rxcal_busy_left_ = kForever;
        return;
    }
    rxcal_busy_left_ = rxcal_busy_polls_;
}

uint32_t ZrkMultidriveScan::poll(SimController& c) {
    const uint64_t period = period_ticks(c);
    const uint64_t now = rovo_sysclock_get_hw_ticks();
    uint64_t due;
    {
        std::lock_guard<std::mutex> g(emu_);
        if (mode_ == Mode::kStopped || held_locked()) return 0;
        due =
            frames_due(now, start_ticks_, period, frames_since_start_, mode_ == Mode::kSingleShot);
        // Only the last two frames can still be seen (A and B).
        if (due > 2) {
            // Skipped frames are counted but not rendered: with 7 due, 5 go straight to both
            // counters and 2 are run. frames_since_start_ must move too, or the next poll would
            // find the same frames due again.
            frames_ += static_cast<uint32_t>(due - 2);
            frames_since_start_ += due - 2;
            due = 2;
        }
    }
    // Called after emu_ is released, because that mutex is not recursive and run_frames may need
    // to lock it. The result leaves out the skipped frames.
    return run_frames(c, static_cast<uint32_t>(due));
}

}  // namespace sim
