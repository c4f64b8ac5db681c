// The simulated ZRK20S (see zrk20s_model.h).
#include "controller/zrk20s_model.h"

#include "rovo.h"

namespace sim {

using namespace zrk20s;

namespace {

constexpr uint16_t kRxCalResultBase = 0x0400;  // CD i: this + i
constexpr uint16_t kSenseMask = 0x07FF;        // 11 sense lines per YCFG word
constexpr uint16_t kDriveMask = 0x7FFF;        // 15 drive lines per XCFG word
constexpr uint16_t kStepMask = 0x003F;         // 0x601A bits 0-5: drive steps
// Status bits that the frame enable 0x0020 opens towards the interrupt line. last_buf_a is left
// out because it is a state bit: gating it in would hold the line asserted with nothing for the
// host to clear.
constexpr uint16_t kFrameSources = kStatusLna | kStatusReadyA | kStatusReadyB | kStatusThreshold;

}  // namespace

Zrk20sModel::Zrk20sModel()
    : ZrkMultidriveScan({.addr_reg = kRegAnalogAddr,
                         .read_reg = kRegAnalogRead,
                         .size = kAnalogSize,
                         .broadcast = kAnalogBroadcast,
                         .receivers = kReceivers,
                         .rx_base = analog_rx_base},
                        {.product_id = kProductId, .dco_busy_polls = 0, .rxcal_busy_polls = 0},
                        {.ycfg0 = kRegYcfg0,
                         .ycfg1 = kRegYcfg1,
                         .buffer_a = kRegBufferA,
                         .buffer_b = kRegBufferB}) {}

std::shared_ptr<Zrk20sModel> Zrk20sModel::attach(SimController& c) {
    return attach_chip<Zrk20sModel>(c);
}

void Zrk20sModel::set_scene(std::shared_ptr<PanelScene> scene, const ZrkPolarityWiring& wiring) {
    store_scene(std::move(scene), wiring);
}

uint32_t Zrk20sModel::dco_measurements() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return dco_measurements_;
}

uint32_t Zrk20sModel::test_mode_writes() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return test_mode_writes_;
}

// The mask keeps a caller from raising ready, Kord or reset bits by this route; bits outside
// 0x7D80 are dropped silently.
void Zrk20sModel::inject_error(SimController& c, uint16_t bits) {
    raise_status(c, static_cast<uint16_t>(bits & kStatusErrorMask));
}

// Follows the registers as they stand, whether or not a scan runs. With 15 drive steps, background
// scan on and 22 sense lines enabled it gives (15 + 1) x 22 = 352 words.
uint32_t Zrk20sModel::frame_words(SimController& c) {
    const uint32_t rows =
        (c.peek(kRegMopCtl) & kStepMask) + ((c.peek(kRegYcfg0) & kYcfgBscan) != 0 ? 1u : 0u);
    return rows * sense_count(c);
}

// Empty on purpose: the base model has no further state to reset, and derived models override
// this.
void Zrk20sModel::on_chip_reset(SimController&, bool) {}

// Common path of pin and soft reset. Registers are cleared first and the line is driven last, so
// on_chip_reset sees default registers and the line reflects whatever that hook leaves in the
// status register. mu_ and emu_ are taken one after the other, not nested.
void Zrk20sModel::reset_defaults(SimController& c, bool soft) {
    clear_registers(c);
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        reset_chip_locked(soft);
        rxcal_busy_left_ = 0;
        dco_armed_ = false;
        // A soft reset leaves this flag alone but still clears dco_done_. After a measurement
        // followed by a soft reset, a new measurement is therefore refused, and with it any scan
        // start, until the pin is used.
        if (!soft) hard_reset_since_dco_ = true;
        dco_done_ = false;
        rxcal_done_ = false;
    }
    // Keeps the engine's copy of the mutual frequency word in step with the register just cleared.
    set_mutual_word(0);
    {
        std::lock_guard<std::mutex> g(emu_);
        mode_ = Mode::kStopped;
        frames_since_start_ = 0;
    }
    on_chip_reset(c, soft);
    update_line(c);
}

// Builds the set of status bits allowed to assert the line. With only 0x0020 enabled the gate is
// 0x8000 | 0x0074 | 0x7D80 = 0xFDF4, which leaves out the Kord bit 0x0200 and last_buf_a 0x0008.
void Zrk20sModel::update_line(SimController& c) {
    const uint16_t status = c.peek(kRegStatus);
    const uint16_t enable = c.peek(kRegIrqEnable);
    uint16_t gate = kStatusReset;
    if (enable & kIrqEnFrame) gate |= kFrameSources | kStatusErrorMask;
    if (enable & kIrqEnMcu) gate |= kStatusMcu;
    drive_line(c, status, gate);
}

// Answers the first unmet condition, or nullptr when the measurement may run. The caller holds
// mu_, which guards the flags and the analog file read here.
const char* Zrk20sModel::dco_missing(SimController& c) const {
    if (!hard_reset_since_dco_) return "no hard reset since the last oscillator measurement";
    if (analog_locked(kAnalogBiasCfg) != kBiasDco) return "analog 0x2C not set to 0x0050";
    if (c.peek(kRegSysCtl) != kSysCtlDco) return "0x6040 not set to 0x0607";
    if (!dco_armed_) return "0x6027 not armed with 0x4E00";
    return nullptr;
}

const char* Zrk20sModel::rxcal_missing(SimController& c) const {
    if (c.peek(kRegDco0) != 0 || c.peek(kRegDco1) != 0)
        return "oscillator words 0x6023/0x6024 not cleared";
    if (c.peek(kRegCorCycle) != kOneCycle) return "mutual cycle count 0x6036 not one cycle";
    // 0x1F0000 / 32 = 0xF800 still fits 16 bits, so the cast loses nothing.
    if (c.peek(kRegCorStep) != static_cast<uint16_t>(kCorStepDividend / kOneCycle))
        return "correlation step 0x603D does not match the cycle count";
    return nullptr;
}

// Call with mu_ held, since it reads the done flags. The checks imply an order for the host:
// measurement and calibration need other values in 0x6040 and 0x6023 than a scan does, so both
// registers have to be rewritten after those steps.
const char* Zrk20sModel::scan_missing(SimController& c) const {
    if (!dco_done_) return "no oscillator measurement since the last reset";
    if (!rxcal_done_) return "no receiver calibration since the last reset";
    if (c.peek(kRegSysCtl) != kSysCtlRun) return "system control 0x6040 not back at 0x0600";
    if (c.peek(kRegScanSetup0) != 0 || c.peek(kRegScanSetup1) != kScanSetup1Value)
        return "scan set-up words 0x6018/0x6019 not 0 and 0xC3BA";
    if (c.peek(kRegBufferA) != kBufferA || c.peek(kRegBufferB) != kBufferB ||
        c.peek(kRegBufferBl) != kBufferBl)
        return "frame buffer addresses 0x602C..0x602E not programmed";
    // Only the low 12 bits count; a word such as 0x1000 is refused as having no frequency.
    if ((c.peek(kRegDco0) & 0x0FFF) == 0) return "no mutual frequency in 0x6023";
    if ((c.peek(kRegMopCtl) & kStepMask) == 0) return "no drive steps in 0x601A";
    if (((c.peek(kRegXcfg0) | c.peek(kRegXcfg1)) & kDriveMask) == 0)
        return "no drive lines in 0x601F/0x6020";
    if (((c.peek(kRegYcfg0) | c.peek(kRegYcfg1)) & kSenseMask) == 0)
        return "no sense lines in 0x6021/0x6022";
    return nullptr;
}

void Zrk20sModel::scan_command(SimController& c, uint16_t value) {
    if (value != kScanStart) {
        // An unknown command is recorded as a refusal and, like a regular stop, still ends the
        // scan.
        if (value != kScanStop) refuse("unknown scan command in 0x6016");
        std::lock_guard<std::mutex> g(emu_);
        mode_ = Mode::kStopped;
        return;
    }
    const char* missing;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        missing = scan_missing(c);
    }
    // A refused start returns before mode_ is touched, so a scan that was already running carries
    // on.
    if (missing != nullptr) {
        refuse(missing);
        return;
    }
    // Free run or single shot is sampled here, at the start; this function does not look at 0x6015
    // again until the next start command.
    const bool free_run = (c.peek(kRegScanMode) & 1u) != 0;
    std::lock_guard<std::mutex> g(emu_);
    mode_ = free_run ? Mode::kFreeRun : Mode::kSingleShot;
    start_ticks_ = rovo_sysclock_get_hw_ticks();
    frames_since_start_ = 0;
}

// Answers how many background rows the scene must render and, through first_bscan, the index of
// the background-scan row. One undriven step reserves a row for every step, so rows can be indexed
// by step number: 15 steps with one undriven and background scan on give first_bscan 15 and 16
// rows. With all steps driven it is 0 and 1 row.
uint16_t Zrk20sModel::background_scans(SimController& c, unsigned* first_bscan) {
    ZrkPolarityWiring wiring;
    scene_snapshot(nullptr, &wiring);
    const unsigned steps = c.peek(kRegMopCtl) & kStepMask;
    std::vector<uint16_t> ram(kPolarityWords);
    c.peek_block(kMemPolarity, ram.data(), ram.size());
    const std::vector<bool> driven = driven_steps(ZrkPolarityFrames(wiring), ram, steps);
    unsigned undriven = 0;
    for (unsigned s = 0; s < steps; ++s) undriven += driven[s] ? 0u : 1u;
    // Undriven steps take background rows 0.. by step, the background-scan
    // row comes after them.
    *first_bscan = undriven != 0 ? steps : 0;
    const unsigned bscan = (c.peek(kRegYcfg0) & kYcfgBscan) != 0 ? 1u : 0u;
    const unsigned rows = *first_bscan + bscan;
    // At least one row is asked for, even when no step is undriven and background scan is off.
    return static_cast<uint16_t>(rows > 0 ? rows : 1);
}

// Leaves im untouched when there is no scene; the caller passes the false result on to
// encode_frame, which then produces zeros. The local shared_ptr keeps the scene alive while it
// renders, even if set_scene replaces it meanwhile.
bool Zrk20sModel::render_scene(SimController& c, uint64_t t_us, PanelImage* im) {
    std::shared_ptr<PanelScene> scene;
    scene_snapshot(&scene, nullptr);
    if (!scene) return false;
    unsigned first_bscan = 0;
    scene->render_into(t_us, im, background_scans(c, &first_bscan));
    return true;
}

double Zrk20sModel::scene_peak(uint64_t t_us) {
    std::shared_ptr<PanelScene> scene;
    scene_snapshot(&scene, nullptr);
    return scene ? scene->peak_signal(t_us) : 0.0;
}

bool Zrk20sModel::scene_lines(uint16_t* rows, uint16_t* cols) {
    std::shared_ptr<PanelScene> scene;
    scene_snapshot(&scene, nullptr);
    *rows = scene ? scene->rows() : 0;
    *cols = scene ? scene->cols() : 0;
    return scene != nullptr;
}

// Lays the frame out row by row, one word per enabled sense line in each row. Without an image the
// size is the same and every word is 0, and im is not read. The undriven steps and the background
// row index must be worked out exactly as in background_scans, or rows would be taken from the
// wrong place in the image.
std::vector<uint16_t> Zrk20sModel::encode_frame(SimController& c, const PanelImage& im,
                                                bool have_image) {
    ZrkPolarityWiring wiring;
    scene_snapshot(nullptr, &wiring);
    const unsigned steps = c.peek(kRegMopCtl) & kStepMask;
    const bool bscan = (c.peek(kRegYcfg0) & kYcfgBscan) != 0;
    const std::vector<uint8_t> sense = sense_lines(c);
    std::vector<uint16_t> ram(kPolarityWords);
    c.peek_block(kMemPolarity, ram.data(), ram.size());
    const ZrkPolarityFrames enc(wiring);
    const std::vector<bool> driven = driven_steps(enc, ram, steps);
    bool any_undriven = false;
    for (unsigned s = 0; s < steps; ++s) any_undriven = any_undriven || !driven[s];
    // The background-scan row follows the noise rows (as background_scans).
    const unsigned first_bscan = any_undriven ? steps : 0;
    const uint32_t drive_enable = drive_enables(c, kRegXcfg0, kRegXcfg1);
    std::vector<uint16_t> words;
    words.reserve((steps + (bscan ? 1u : 0u)) * sense.size());
    for (unsigned s = 0; s < steps; ++s) {
        if (!driven[s]) {
            // Noise sensing: nothing driven, each column's own pick-up.
            const size_t at = words.size();
            // Grow first, then take the pointer: noise_row writes straight into the vector's
            // storage.
            words.resize(at + sense.size(), 0);
            if (have_image) noise_row(im, s, sense, wiring, words.data() + at);
            continue;
        }
        for (const uint8_t rx : sense) {
            uint32_t sum = 0;  // the counter wraps
            for (unsigned line = 0; have_image && line < kTxLines; ++line) {
                if (((drive_enable >> line) & 1u) == 0) continue;
                const unsigned code = enc.code(ram.data(), ram.size(), s, line);
                const uint32_t v = static_cast<uint32_t>(enc.node(im, line, rx));
                // Code 2 adds the coupling, code 1 subtracts it, and any other code contributes
                // nothing. Subtraction wraps modulo 2^32, so the low 16 bits are the two's
                // complement result: 30 with code 2 and 100 with code 1 give 0xFFFFFFBA, stored as
                // 0xFFBA (-70).
                sum += code == 2 ? v : code == 1 ? 0u - v : 0u;
            }
            words.push_back(static_cast<uint16_t>(sum & 0xFFFFu));
        }
    }
    if (bscan) {
        const size_t at = words.size();
        words.resize(at + sense.size(), 0);
        if (have_image) noise_row(im, first_bscan, sense, wiring, words.data() + at);
    }
    return words;
}

void Zrk20sModel::write_ping_pong(SimController& c, const std::vector<uint16_t>& words,
                                  uint16_t extra) {
    // The buffer and its ready bit as one step.
    SimController::Guard g(c);
    // The words go in before the ready bit is raised, since a host acting on that bit reads the
    // buffer at once.
    const bool to_b = write_buffer(c, words);
    raise_status(c, static_cast<uint16_t>(ready_bit(to_b) | extra));
}

// Renders, encodes and delivers one frame, then keeps its image as the last one. The image is
// moved away at the end, so encoding has to come before that; emu_ is taken only for the store,
// not during rendering or the controller access.
void Zrk20sModel::write_frame(SimController& c, uint32_t frame) {
    PanelImage im;
    const bool have = render_scene(c, frame_time_us(frame, c), &im);
    write_ping_pong(c, encode_frame(c, im, have), 0);
    std::lock_guard<std::mutex> g(emu_);
    last_ = std::move(im);
}

uint32_t Zrk20sModel::step(SimController& c, uint32_t n) {
    return step_frames(
        n, [&](uint32_t f) { write_frame(c, f); }, [] {});
}

uint32_t Zrk20sModel::run_frames(SimController& c, uint32_t n) {
    return step(c, n);
}

uint16_t Zrk20sModel::on_read(SimController& c, uint16_t addr, uint16_t stored) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    switch (addr) {
        case kRegProductId:
            return product_id_read_locked();
        case kRegAfeCfg:
            return rxcal_poll_locked(c, addr, stored, kRxCalResultBase);
        default:
            return stored;
    }
}

// Has to name the same registers as the switch in on_read; a register handled there but missing
// here would not be announced as hooked.
bool Zrk20sModel::reads_hooked(uint16_t addr, size_t n) {
    return covers(addr, n, kRegProductId) || covers(addr, n, kRegAfeCfg);
}

// Returning true lets the controller store the value as written; false means the hook has dropped
// it or stored its own result. The first switch runs without mu_, because scan_command and
// reset_defaults take their own locks, including emu_.
bool Zrk20sModel::on_write(SimController& c, uint16_t addr, uint16_t value) {
    switch (addr) {
        case kRegProductId:
        case kRegAnalogRead:
        case kRegDcoCount:
        case kRegKordStatus:
            return false;  // read-only
        case kRegStatus: {
            // Writing 0xFFFF to a status of 0x8018 clears with 0xFFF7 and leaves 0x0008. Returning
            // false keeps the written mask itself out of the register.
            const uint16_t clear = static_cast<uint16_t>(value & ~kStatusLastBufA);
            c.poke(addr, static_cast<uint16_t>(c.peek(addr) & ~clear));
            return false;
        }
        case kRegScanCommand:
            // Stored before the command is judged, so 0x6016 reads back the value even when the
            // start is refused.
            c.poke(addr, value);
            scan_command(c, value);
            return false;
        case kRegDco0:
            set_mutual_word(value);
            return true;
        case kRegSysCtl:
            if (value == kSoftResetValue) {
                reset_defaults(c, true);
                // Returning true here would put 0x0080 into the register that the reset has just
                // cleared.
                return false;
            }
            return true;
        default:
            break;
    }
    // The 22 calibration results, 0x6080 to 0x6095, are read-only to the host.
    if (addr >= kRegRxCalResult && addr < kRegRxCalResult + kRxCalWords) return false;
    std::lock_guard<std::recursive_mutex> g(mu_);
    switch (addr) {
        case kRegUnlock:
            feed_unlock_locked(value);
            return true;
        case kRegTestMode:
            if (!unlocked_) {
                refuse_locked("test mode 0x6041 written without the unlock sequence");
                return false;
            }
            // Used up by this write, so the next test-mode write needs the whole unlock sequence
            // again.
            unlocked_ = false;
            ++test_mode_writes_;
            return true;
        case kRegAnalogAddr:
            analog_address_locked(c, value);
            return true;
        case kRegAnalogWrite:
            analog_write_locked(c, value);
            return true;
        case kRegAfeCfg:
            if (value == kDcoStart) {
                // Must come before the disarm below, because dco_missing tests dco_armed_. The
                // arming is spent whether or not the measurement is granted.
                const char* missing = dco_missing(c);
                dco_armed_ = false;
                if (missing != nullptr) {
                    refuse_locked(missing);
                    c.poke(kRegDcoCount, 0);
                    return true;
                }
                // Only a granted measurement uses up the hard reset; after a refusal the host can
                // correct the set-up, arm again and retry.
                hard_reset_since_dco_ = false;
                dco_done_ = true;
                ++dco_measurements_;
                c.poke(kRegDcoCount, dco_half_count(c.peek(kRegDco0)));
            } else if (value == kRxCalStart) {
                dco_armed_ = false;
                rxcal_start_locked(rxcal_missing(c));
            } else {
                // Any other value written to 0x6027 disarms, so 0x4E00 must be the last write to
                // this register before 0x4E01; writes to other registers may come between.
                dco_armed_ = value == kDcoArm;
            }
            // The start value is stored too: 0x1002 has bit 1 set, so the register shows the
            // calibration as busy until the poll in on_read says otherwise.
            return true;
        default:
            return true;
    }
}

void Zrk20sModel::on_reset_released(SimController& c) {
    reset_defaults(c, false);
}

}  // namespace sim
