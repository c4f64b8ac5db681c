// Frames of the simulated ZRK20H (see zrk20h_frames.h).
#include "controller/zrk20h_frames.h"

#include <algorithm>
#include <bit>

#include "rovo/kdv_registry.h"

namespace sim {

using namespace zrk20h;

namespace {

constexpr uint64_t kDefaultPeriodUs = 8333;
constexpr uint32_t kSpiFullDuplex = 260;
constexpr int32_t kSpiFailure = 1;

}  // namespace

// Columns that would land past channel 31 are left out: straight(4, 30) wires channels 30 and 31
// to columns 0 and 1. Channels not named stay 0xFF from the constructor.
Zrk20hWiring Zrk20hWiring::straight(unsigned cols, unsigned first) {
    Zrk20hWiring w;
    for (unsigned c = 0; c < cols && first + c < 32; ++c)
        w.rx_to_col[first + c] = static_cast<uint8_t>(c);
    return w;
}

std::shared_ptr<Zrk20hFrames> Zrk20hFrames::attach(std::shared_ptr<Zrk20hScanModel> scan,
                                                   std::shared_ptr<PanelScene> scene,
                                                   const Zrk20hWiring& wiring, SimController& c) {
    auto f = std::make_shared<Zrk20hFrames>(scan, std::move(scene), wiring, c);
    scan->set_frame_writer(f);
    return f;
}

Zrk20hFrames::Zrk20hFrames(std::shared_ptr<Zrk20hScanModel> scan, std::shared_ptr<PanelScene> scene,
                           const Zrk20hWiring& wiring, SimController& c)
    : scan_(std::move(scan)), scene_(std::move(scene)), c_(c), wiring_(wiring) {}

void Zrk20hFrames::set_wiring(const Zrk20hWiring& wiring) {
    std::lock_guard<std::mutex> g(mu_);
    wiring_ = wiring;
    // The reuse test in write_frame does not compare wirings, so the cached frame has to be
    // dropped here.
    have_frame_ = false;
}

// Splits frame control into m (bits 0-5), s (bits 6-9) and b (bits 10-15): 0x0450 gives m = 16, s
// = 1, b = 1. It reads controller registers, so callers run it before taking mu_.
Zrk20hFrames::Geometry Zrk20hFrames::geometry() {
    Geometry g;
    g.fc = c_.peek(kRegFrameControl);
    g.m = g.fc & 0x3Fu;
    g.s = (g.fc >> 6) & 0xFu;
    g.b = (g.fc >> 10) & 0x3Fu;
    g.y0 = c_.peek(kRegYcfg0);
    g.y1 = c_.peek(kRegYcfg1);
    // Bit i of the first word enables channel i, bit i of the second channel 16 + i. The upward
    // scan gives the ascending order that the raw columns follow.
    const uint16_t y[2] = {g.y0, g.y1};
    for (unsigned ch = 0; ch < 32; ++ch)
        if (y[ch / 16] & (1u << (ch % 16))) g.channels[g.nr++] = static_cast<uint8_t>(ch);
    return g;
}

void Zrk20hFrames::set_scene_clock(SceneClock clock) {
    std::lock_guard<std::mutex> l(mu_);
    clock_ = std::move(clock);
}

uint64_t Zrk20hFrames::frame_time_us(uint32_t frame) {
    SceneClock clock;
    {
        std::lock_guard<std::mutex> l(mu_);
        // The clock is copied out and called without mu_, which is not recursive, so a clock may
        // call back into this object.
        clock = clock_;
    }
    if (clock) return clock(frame);
    const uint64_t period = c_.peek(kRegScanPeriod);
    // 31.25 us per unit.
    const uint64_t us = period != 0 ? period * 3125 / 100 : kDefaultPeriodUs;
    // The period is rounded down to whole microseconds before it is multiplied: a register value
    // of 267 gives 8,343 us per frame.
    return frame * us;
}

// Fills m + b + s rows of nr values, row by row, so channel slot k of a row sits at row * nr + k.
// The caller holds mu_, because the wiring is read here.
void Zrk20hFrames::encode_locked(const PanelImage& im, const Geometry& g,
                                 std::vector<uint16_t>* out) const {
    const Zrk20hWiring& w = wiring_;
    const unsigned nr = g.nr;
    const unsigned rows = g.m + g.b + g.s;
    std::vector<uint16_t>& raw = *out;
    raw.assign(static_cast<size_t>(rows) * nr, 0);
    auto button_of = [&](uint8_t ch) -> int {
        for (unsigned b = 0; b < w.button_count && b < 4; ++b)
            if (w.button_rx[b] == ch) return static_cast<int>(b);
        return -1;
    };
    // A channel without a button, or a button the image has no value for, reads 0.
    auto button_value = [&](int b) -> int16_t {
        return b >= 0 && static_cast<size_t>(b) < im.buttons.size()
                   ? im.buttons[static_cast<size_t>(b)]
                   : 0;
    };
    auto background = [&](unsigned bgRow, unsigned col) -> int16_t {
        return im.background_at(bgRow, col);
    };
    for (unsigned row = 0; row < rows; ++row) {
        for (unsigned k = 0; k < nr; ++k) {
            const uint8_t ch = g.channels[k];
            const uint8_t col = w.rx_to_col[ch];
            // A channel wired to a column beyond the image is treated like one with no column.
            const bool is2d = col != 0xFF && col < im.cols;
            const int b = button_of(ch);
            int16_t v = 0;
            if (row < g.m) {
                // Drive rows beyond the image's own rows are handled as the button row, so m may
                // exceed im.rows.
                if (row < im.rows) {
                    // A panel drive row: 2D nodes, and buttons that share the drive.
                    if (b >= 0 && !w.dedicated_tx && !w.self_cap)
                        v = button_value(b);
                    else if (is2d)
                        v = im.at(row, col);
                    else
                        v = background(0, 0);
                } else {
                    // The dedicated button drive row.
                    if (b >= 0 && w.dedicated_tx && !w.self_cap)
                        v = button_value(b);
                    else
                        v = background(0, is2d ? col : 0);
                }
            } else if (row < g.m + g.b) {
                v = background(row - g.m, is2d ? col : 0);
            } else {
                // On these rows a column takes precedence over a button on the same channel, and
                // all s rows carry the same values.
                if (b >= 0 && !is2d)
                    v = button_value(b);
                else
                    v = is2d && col < im.self_col.size() ? im.self_col[col] : 0;
            }
            // Negative samples keep their two's complement bits: -5 is sent as 0xFFFB.
            raw[static_cast<size_t>(row) * nr + k] = static_cast<uint16_t>(v);
        }
    }
}

std::vector<uint16_t> Zrk20hFrames::encode(const PanelImage& image) {
    const Geometry g = geometry();
    std::vector<uint16_t> raw;
    std::lock_guard<std::mutex> l(mu_);
    encode_locked(image, g, &raw);
    return raw;
}

void Zrk20hFrames::set_tuning_response(const Zrk20hTuningResponse& r) {
    std::lock_guard<std::mutex> l(mu_);
    tuning_ = r;
}

// Copies the response under mu_, then reads the analog registers with the lock released. An empty
// result tells write_frame to leave the samples alone.
std::vector<int32_t> Zrk20hFrames::dac_terms(const Geometry& g) {
    Zrk20hTuningResponse r;
    {
        std::lock_guard<std::mutex> l(mu_);
        r = tuning_;
    }
    std::vector<int32_t> terms;
    if (r.column_zero.empty()) return terms;
    const int coarse = scan_->analog_peek(0x39) & 7;
    terms.assign(g.nr, 0);
    for (unsigned j = 0; j < g.nr; ++j) {
        const unsigned ch = g.channels[j];
        // Channels past the end of the response table keep a term of 0.
        if (ch >= r.column_zero.size()) continue;
        // Receiver block B(ch): 8 receivers per 0x40, 4 registers each.
        const uint16_t fine_reg = static_cast<uint16_t>(0x40 * (ch / 8) + 4 * (ch % 8) + 4 + 3);
        // Channel 10 is receiver 2 of block 1, so its register is 0x40 + 8 + 7 = 0x4F; the fine
        // value is in bits 8-11.
        const int fine = (scan_->analog_peek(fine_reg) >> 8) & 0xF;
        // With a zero of 50, coarse 3 and fine 4, the DAC value is 52 and a weight of 4 gives -8.
        // At the zero itself the term is 0.
        terms[j] = r.self_weight * (r.column_zero[ch] - (coarse * 16 + fine));
    }
    return terms;
}

void Zrk20hFrames::write_frame(uint32_t frame, uint16_t* out, uint32_t n) {
    // Registers first, without our lock held (hooks under the controller's
    // lock call in here).
    const Geometry g = geometry();
    const uint64_t t = frame_time_us(frame);
    const std::vector<int32_t> dac = dac_terms(g);
    std::lock_guard<std::mutex> l(mu_);
    // A repeated frame number reuses the image without asking the scene; otherwise the scene
    // decides whether anything differs between the two times.
    const bool same =
        have_frame_ && (frame == frame_ || scene_->same_image(scene_revision_, frame_t_us_, t));
    // A register change alone forces a new encoding, since it alters the row counts or the
    // channels of the layout.
    if (!same || !g.same_registers(frame_geometry_)) {
        // A noise-sensing frame is all background rows, each a scan of its own.
        scene_revision_ = scene_->render_into(t, &image_, static_cast<uint16_t>(g.b > 1 ? g.b : 1));
        encode_locked(image_, g, &raw_);
        frame_geometry_ = g;
    }
    // Updated on reuse too, so the next comparison starts from this frame's time.
    frame_ = frame;
    frame_t_us_ = t;
    have_frame_ = true;
    // The buffer may be shorter or longer than the frame: the surplus of the frame is cut, the
    // surplus of the buffer is zeroed.
    const size_t k = n < raw_.size() ? n : raw_.size();
    std::copy(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(k), out);
    std::fill(out + k, out + n, uint16_t{0});
    // The DACs act on the self-capacitance rows, after the m mutual and b
    // background rows.
    for (unsigned row = g.m + g.b; row < g.m + g.b + g.s && !dac.empty(); ++row)
        for (unsigned j = 0; j < g.nr; ++j) {
            const size_t i = static_cast<size_t>(row) * g.nr + j;
            // Added to the output and not to raw_, so a reused frame still follows new DAC
            // settings and terms never pile up. The 16-bit wrap acts as signed addition: 5 with a
            // term of -8 gives 0xFFFD, which is -3.
            if (i < k) out[i] = static_cast<uint16_t>(out[i] + dac[j]);
        }
}

PanelImage Zrk20hFrames::last_image() {
    std::lock_guard<std::mutex> l(mu_);
    return image_;
}

// Only the line moves; no status bit is raised with it.
void Zrk20hFrames::glitch() {
    c_.assert_irq();
    c_.release_irq();
}

void Zrk20hFrames::set_line_stuck(bool stuck) {
    scan_->set_line_stuck(c_, stuck);
}

void Zrk20hFrames::fail_next_transfers(int n) {
    kdv_hook_fail_method("/dev/spi", kSpiFullDuplex, kSpiFailure, n);
}

void Zrk20hFrames::raise_error_bits(uint16_t bits) {
    // Bits outside the error mask are dropped, so this can't raise other status bits.
    scan_->raise_status(c_, static_cast<uint16_t>(bits & kStatusErrorMask));
}

void Zrk20hFrames::reset_mid_scan() {
    // Hooks expect the controller lock. The release hook is called directly, without driving the
    // reset pin.
    SimController::Guard g(c_);
    scan_->on_reset_released(c_);
}

void Zrk20hFrames::set_stalled(bool stalled) {
    // The engine's hook, as a bus write would run it: under the controller's
    // lock first.
    SimController::Guard cg(c_);
    {
        std::lock_guard<std::mutex> l(mu_);
        // A repeated call with the same state must not command the engine again.
        if (stalled_ == stalled) return;
        stalled_ = stalled;
    }
    // The engine stops or restarts as if commanded, but the register keeps
    // what the driver wrote.
    scan_->on_write(c_, kRegScanCommand, stalled ? 0 : c_.peek(kRegScanCommand));
}

void Zrk20hFrames::post_kord_word(uint16_t word) {
    SimController::Guard g(c_);
    // The word goes in before the status bit, and the guard makes both one step, so a driver woken
    // by the interrupt finds the word in place.
    c_.poke(kRegMcuStatus, word);
    scan_->raise_status(c_, kStatusMcu);
}

}  // namespace sim
