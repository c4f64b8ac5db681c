// The simulated ZRK21S (see zrk21s_model.h).
#include "controller/zrk21s_model.h"

#include <stdlib.h>

#include "rovo.h"

namespace sim {

using namespace zrk21s;

namespace {

// Set in 0x602B-style start words while the oscillator measurement runs; on_read clears it from
// the stored word once the busy polls are used up.
constexpr uint16_t kDcoBusy = 0x0001;
constexpr uint16_t kSyncEnable = 0x8000;
constexpr uint16_t kRxCalResultBase = 0x0300;  // result of receiver i: this + i
// Bits that mirror the model's own state. on_write takes them out of the host's clear word, so
// writing ones to the status register acknowledges events but leaves these two as they are.
constexpr uint16_t kStateBits = kStatusLastBufA | kStatusScanActive;
constexpr uint16_t kSenseMask = 0x07FF;  // 11 sense lines per YCFG word
constexpr uint16_t kDriveMask = 0x7FFF;  // 15 drive lines per XCFG word
constexpr unsigned kTxLines = 30;
constexpr uint16_t kIrqEnFrame = 0x0020, kIrqEnCrc = 0x0080, kIrqEnMcu = 0x0200;
constexpr uint16_t kIrqEnMop = 0x0400, kIrqEnPause = 0x1000;
constexpr uint16_t kStatusReadyMop = 0x0C00;
constexpr uint16_t kYcfgBackgroundScan = 0x2000;  // YCFG word 0 bit 13
constexpr uint16_t kKordBscanCount = 0x0D71;      // entries of the background-scan list
// Cap on the list length read from shared memory, which sizes the frame. With 30 drive steps and
// 22 sense lines, 3 more rows make 33 * 22 = 726 words, ending exactly where the column samples
// begin.
constexpr unsigned kMaxBackgroundRows = 3;
constexpr uint16_t kScanModeSelfCap = 0x0004;   // 0x6015: self-capacitance scan
constexpr uint16_t kScanModeRowsOnly = 0x0040;  // rows, no columns
constexpr uint16_t kScanModeRowsToo = 0x0080;   // columns and rows
constexpr uint16_t kRegScDco = 0x602A;
constexpr uint16_t kRegScCycles = 0x603D;
constexpr uint16_t kRegScCorStep = 0x6048;
// Two YCFG words of 11 sense lines give up to 22 columns, so the column samples end at 726 + 22 =
// 748, the first row sample.
constexpr uint16_t kSelfColumnWord = 726;  // frame word of the first column sample
constexpr uint16_t kSelfRowWord = 748;     // frame word of chip TX line 0's row sample
constexpr uint16_t kAnalogScCoarse = 0x39;
constexpr uint16_t kMemOffsetWave = 0x2200;
constexpr unsigned kOffsetWaveWords = 32;
constexpr unsigned kWaveTrough = 11;  // word of the waveform's trough at phase 0
constexpr unsigned kDac1LastReceiver = 10;
constexpr uint8_t kNone = 0xFF;
// The receiver that reads each TX line in the self-capacitance rows A and B.
constexpr uint8_t kRowARx[30] = {
    0,  1,  2,  3,  6,  7,  8,  kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    11, 12, 13, 14, 16, 17, 18, 19,    kNone, kNone, kNone, kNone, kNone, kNone, kNone};
constexpr uint8_t kRowBRx[30] = {
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, 0,     1,  2,  3,  6,  7,  8,  9,
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, 11, 12, 13, 14, 16, 17, 18};

// True when the mode asks for electrode rows: 0x0044 (rows only) and 0x0084 (columns and rows) do,
// 0x0004 alone does not. Without the self-capacitance bit the other two bits have no effect.
bool scans_rows(uint16_t mode) {
    return (mode & kScanModeSelfCap) != 0 && (mode & (kScanModeRowsOnly | kScanModeRowsToo)) != 0;
}
// Columns are scanned unless rows-only is set, so for 0x0084 both this and scans_rows are true.
// Code that sizes or fills a frame has to allow for both at once.
bool scans_columns(uint16_t mode) {
    return (mode & kScanModeSelfCap) != 0 && (mode & kScanModeRowsOnly) == 0;
}

}  // namespace

Zrk21sModel::Zrk21sModel()
    : ZrkMultidriveScan({.addr_reg = kRegAnalogAddr,
                         .read_reg = kRegAnalogRead,
                         .size = kAnalogSize,
                         .broadcast = kAnalogBroadcast,
                         .receivers = kReceivers,
                         .rx_base = analog_rx_base},
                        {.product_id = kProductId, .dco_busy_polls = 2, .rxcal_busy_polls = 0},
                        {.ycfg0 = kRegYcfg0,
                         .ycfg1 = kRegYcfg1,
                         .buffer_a = kRegBufferA,
                         .buffer_b = kRegBufferB}) {}

std::shared_ptr<Zrk21sModel> Zrk21sModel::attach(SimController& c) {
    // CRC mode before the reset is released: every write carries one.
    c.set_crc_mode(true);
    return attach_chip<Zrk21sModel>(c);
}

void Zrk21sModel::set_scene(std::shared_ptr<PanelScene> scene, const ZrkPolarityWiring& wiring) {
    store_scene(std::move(scene), wiring);
}

bool Zrk21sModel::paused() {
    std::lock_guard<std::mutex> g(emu_);
    return paused_;
}

// Rows are tested first because their samples lie behind the columns': any scan with rows needs
// 748 + 30 = 778 words, whether or not columns are scanned. Columns alone end at 726 plus the
// sense count. A plain mutual frame is rows times sense lines, for example (20 + 2) * 22 = 484
// words.
uint32_t Zrk21sModel::frame_words(SimController& c) {
    const uint32_t steps = (c.peek(kRegMopCtl) & 0x3Fu) + background_rows(c);
    const uint16_t mode = c.peek(kRegScanMode);
    if (scans_rows(mode)) return kSelfRowWord + kTxLines;
    if (scans_columns(mode)) return kSelfColumnWord + sense_count(c);
    return steps * sense_count(c);
}

uint32_t Zrk21sModel::pauses() {
    std::lock_guard<std::mutex> g(emu_);
    return pauses_;
}

uint32_t Zrk21sModel::releases() {
    std::lock_guard<std::mutex> g(emu_);
    return releases_;
}

// The caller holds emu_. A frame split between electrode sets stays held after its release until
// resume_ticks_, which release_pause sets one scan period ahead.
bool Zrk21sModel::held_locked() const {
    // After a release the next electrode set takes its scan time.
    return paused_ || (in_frame_ && rovo_sysclock_get_hw_ticks() < resume_ticks_);
}

// Gives 0 unless YCFG word 0 enables background scans. A larger list length is cut to the cap, so
// a count of 5 yields 3 rows; frame_words and write_frame both rely on this same number.
unsigned Zrk21sModel::background_rows(SimController& c) {
    if ((c.peek(kRegYcfg0) & kYcfgBackgroundScan) == 0) return 0;
    const unsigned n = c.peek(kKordBscanCount);
    return n < kMaxBackgroundRows ? n : kMaxBackgroundRows;
}

uint32_t Zrk21sModel::crc_errors() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return crc_errors_;
}

// Pin and soft resets both end here. The registers are cleared first, then the chip state under
// mu_ and the scan state under emu_, each lock dropped before the next step. The interrupt line is
// worked out last, from the registers as the reset leaves them.
void Zrk21sModel::reset_defaults(SimController& c, bool soft) {
    clear_registers(c);
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        reset_chip_locked(soft);
        dco_busy_left_ = 0;
        rxcal_busy_left_ = 0;
        dco_armed_ = false;
        // Each reset allows one oscillator measurement: dco_missing refuses a second until this is
        // set again. Clearing rxcal_done_ likewise makes scan_missing refuse scans until the
        // receivers are calibrated anew.
        reset_since_dco_ = true;
        rxcal_done_ = false;
        port_.clear();
        port_pos_ = 0;
    }
    {
        std::lock_guard<std::mutex> g(emu_);
        mode_ = Mode::kStopped;
        frames_since_start_ = 0;
        paused_ = false;
        in_frame_ = false;
        pauses_left_ = 0;
        pending_.clear();
    }
    set_mutual_word(0);
    update_line(c);
}

// Builds the mask of status bits that may drive the line. Reset passes without an enable bit; the
// others need theirs. An enable word of 0x0020, for example, lets through both buffer-ready bits
// and the threshold bit, but no CRC or pause event.
void Zrk21sModel::update_line(SimController& c) {
    const uint16_t status = c.peek(kRegStatus);
    const uint16_t enable = c.peek(kRegIrqEnable);
    uint16_t gate = kStatusReset;
    if (enable & kIrqEnFrame) gate |= kStatusReadyA | kStatusReadyB | kStatusThreshold;
    if (enable & kIrqEnCrc) gate |= kStatusCrcError;
    if (enable & kIrqEnMcu) gate |= kStatusMcu;
    if (enable & kIrqEnMop) gate |= kStatusReadyMop;
    if (enable & kIrqEnPause) gate |= kStatusSelfPause;
    drive_line(c, status, gate);
}

// Answers the first unmet condition for an oscillator measurement as text for the refusal, or null
// when it may start. The caller holds mu_, which the analog shadow needs.
const char* Zrk21sModel::dco_missing(SimController& c) const {
    if (!reset_since_dco_) return "no reset since the last oscillator measurement";
    if ((c.peek(kRegVsync) | c.peek(kRegHsync)) & kSyncEnable)
        return "display synchronisation (0x601B/0x601C bit 15) still enabled";
    if (analog_locked(kAnalogBiasCfg) != kBiasDco) return "analog 0x2C not set to 0x0050";
    if (c.peek(kRegSysCtl) != kSysCtlDco) return "0x604A not set to 0x0607";
    if (!dco_armed_) return "0x602C not armed with 0x4E00";
    return nullptr;
}

// The receiver calibration's counterpart of dco_missing. It wants the oscillator words cleared
// again after the measurement, and a correlation step equal to the dividend over 32 in integer
// division, to go with the cycle count of 32.
const char* Zrk21sModel::rxcal_missing(SimController& c) const {
    if (c.peek(kRegDco0) != 0 || c.peek(kRegDco1) != 0)
        return "oscillator words 0x6026/0x6027 not cleared";
    if (c.peek(kRegMcCycles) != 32) return "mutual cycle count 0x603C not one cycle";
    if (c.peek(kRegMcCorStep) != static_cast<uint16_t>(kCorStepDividend / 32))
        return "correlation step 0x6047 does not match the cycle count";
    return nullptr;
}

// Checks what a scan start needs, in bring-up order, so the text names the earliest step left out.
// The caller holds mu_. The self-capacitance settings are looked at only when the scan mode
// selects that scan.
const char* Zrk21sModel::scan_missing(SimController& c) const {
    if (!rxcal_done_) return "no receiver calibration since the last reset";
    // The bring-up's analog set-up: the calibration control cleared and the
    // system control left at its after-calibration value, then the voltages.
    if (analog_locked(kAnalogBiasCfg) != 0)
        return "analog 0x2C not cleared after the receiver calibration";
    if (c.peek(kRegSysCtl) != kSysCtlScan) return "0x604A not set to 0x0600";
    for (uint16_t a : {kAnalogVoltage0, kAnalogVoltage1, kAnalogVoltage2})
        if (!analog_written_locked(a)) return "voltage words (analog 0x30, 0x34, 0x38) not written";
    // The two words are joined before masking, so one drive line in either is enough; bit 15 is no
    // drive line and does not count.
    if (((c.peek(kRegXcfg0) | c.peek(kRegXcfg1)) & kDriveMask) == 0)
        return "no drive lines in 0x6022/0x6023";
    if ((c.peek(kRegDco0) & 0x0FFF) == 0) return "no mutual frequency in 0x6026";
    if ((c.peek(kRegMopCtl) & 0x3F) == 0) return "no drive steps in 0x601A";
    if (((c.peek(kRegYcfg0) | c.peek(kRegYcfg1)) & kSenseMask) == 0)
        return "no sense lines in 0x6024/0x6025";
    if (c.peek(kRegBufferB) != kBufferB || c.peek(kRegBufferBl) != kBufferBl)
        return "frame buffer addresses 0x6031..0x6033 not programmed";
    if (c.peek(kRegSpiCntl) != kSpiCntlValue) return "0x6053 not set to 0x2000";
    if (c.peek(kRegScanMode) & kScanModeSelfCap) {
        if ((c.peek(kRegScDco) & 0x0FFF) == 0) return "no self-capacitance frequency in 0x602A";
        const uint16_t cycles = c.peek(kRegScCycles);
        // Zero cycles must be caught first, since the count is the divisor in the comparison that
        // follows.
        if (cycles == 0 ||
            c.peek(kRegScCorStep) != static_cast<uint16_t>(kCorStepDividend / cycles))
            return "self-capacitance cycles 0x603D/0x6048 not set";
    }
    return nullptr;
}

// Ends a pause. When stopping, a frame split between its sets is dropped; otherwise the scan goes
// on and resume_frame later continues that frame. The pause bit is cleared either way, the
// scan-active bit only when the scan has ended.
void Zrk21sModel::release_pause(SimController& c, bool stopping) {
    bool ended;
    {
        std::lock_guard<std::mutex> g(emu_);
        if (!paused_) return;  // nothing waits for a release
        paused_ = false;
        ++releases_;
        if (stopping) {
            mode_ = Mode::kStopped;
            // A frame stopped between its electrode sets is never written.
            in_frame_ = false;
            pending_.clear();
        }
        // A frame in progress ends the scan only once it is complete.
        ended = mode_ == Mode::kStopped && !in_frame_;
        // The period starts again from the release.
        start_ticks_ = rovo_sysclock_get_hw_ticks();
        frames_since_start_ = 0;
    }
    // The period is read between two locked blocks because this code does not call the controller
    // while it holds emu_. The next electrode set then comes due one period after the release.
    if (!ended) {
        const uint64_t set_ticks = period_ticks(c);
        std::lock_guard<std::mutex> g(emu_);
        resume_ticks_ = start_ticks_ + set_ticks;
    }
    uint16_t status = static_cast<uint16_t>(c.peek(kRegStatus) & ~kStatusSelfPause);
    if (ended) status = static_cast<uint16_t>(status & ~kStatusScanActive);
    c.poke(kRegStatus, status);
}

// Decodes a scan command in three cases. The release bit is looked at first; with the run bits it
// continues a paused scan, without them it ends it. Without release, missing run bits stop the
// scan, and a full run value starts one if scan_missing finds nothing.
void Zrk21sModel::scan_command(SimController& c, uint16_t value) {
    const bool run = (value & kScanRun) == kScanRun;
    if (value & kScanRelease) {
        // A release goes on with the scan in progress (or ends it); it never
        // starts one.
        release_pause(c, !run);
        // The mode is stopped here as well because release_pause returns early when nothing was
        // paused, and a release without the run bits still ends a running scan.
        if (!run) {
            {
                std::lock_guard<std::mutex> g(emu_);
                mode_ = Mode::kStopped;
            }
            c.poke(kRegStatus, static_cast<uint16_t>(c.peek(kRegStatus) & ~kStatusScanActive));
        }
        return;
    }
    const uint16_t status = c.peek(kRegStatus);
    if (!run) {
        // A plain stop of a paused scan sets the mode but keeps the parked frame and the
        // scan-active bit. The later release then either drops that frame or lets it complete, and
        // clears the bit at that point.
        bool held;
        {
            std::lock_guard<std::mutex> g(emu_);
            mode_ = Mode::kStopped;
            held = paused_;
            if (!held) {
                in_frame_ = false;
                pending_.clear();
            }
        }
        // A paused scan finishes only once it is released.
        if (!held) c.poke(kRegStatus, static_cast<uint16_t>(status & ~kStatusScanActive));
        return;
    }
    const char* missing;
    {
        // The conditions are checked under mu_ because they read the analog shadow; the refusal is
        // recorded after the lock is dropped.
        std::lock_guard<std::recursive_mutex> g(mu_);
        missing = scan_missing(c);
    }
    if (missing != nullptr) {
        refuse(missing);
        return;
    }
    const bool free_run = (c.peek(kRegScanMode) & kScanModeFreeRun) != 0;
    {
        std::lock_guard<std::mutex> g(emu_);
        paused_ = false;
        mode_ = free_run ? Mode::kFreeRun : Mode::kSingleShot;
        start_ticks_ = rovo_sysclock_get_hw_ticks();
        frames_since_start_ = 0;
    }
    c.poke(kRegStatus, static_cast<uint16_t>(status | kStatusScanActive));
}

void Zrk21sModel::set_tuning_response(const TuningResponse& r) {
    std::lock_guard<std::mutex> g(emu_);
    tuning_ = r;
}

namespace {
constexpr uint16_t kRegTxWave = 0x6037;      // TX phase of each group, bits 0-4
constexpr uint16_t kRegMcCorPhase = 0x603F;  // correlation phase of each group, bits 0-6

// The group of `line`: the first whose last line reaches it (the last one
// past the end).
size_t group_of(const std::vector<uint16_t>& last, unsigned line) {
    for (size_t g = 0; g < last.size(); ++g)
        if (line <= last[g]) return g;
    return last.empty() ? 0 : last.size() - 1;
}
// Lets a response give fewer best values than there are groups or receivers; the ones left out
// count as 0.
int at_or_0(const std::vector<int>& v, size_t i) {
    return i < v.size() ? v[i] : 0;
}

// The phase of one DAC's offset waveform (its byte of each RAM word) from
// where its trough lies, -16..15; false for a flat waveform (no offset).
bool waveform_phase(const uint16_t* ram, unsigned shift, int* phase) {
    // Keeps the index of the lowest sample, the first one when several are equal, and notes
    // whether any sample differs from word 0.
    unsigned low = 0;
    bool flat = true;
    for (unsigned i = 0; i < kOffsetWaveWords; ++i) {
        const unsigned v = (ram[i] >> shift) & 0xFFu, lo = (ram[low] >> shift) & 0xFFu;
        if (v != ((ram[0] >> shift) & 0xFFu)) flat = false;
        if (v < lo) low = i;
    }
    if (flat) return false;
    // Adding 32 before taking away 11 keeps the unsigned sum from going below zero. A trough at
    // word 11 gives phase 0; one at word 5 gives 26, which wraps to -6; one at word 27 gives 16,
    // which wraps to -16.
    const int p = static_cast<int>((low + kOffsetWaveWords - kWaveTrough) % kOffsetWaveWords);
    *phase = p >= 16 ? p - 32 : p;
    return true;
}
}  // namespace

// Works out how far the programmed tuning lies from the response's best values, as one term for
// each drive line and receiver, stored line by line. An empty result means no response is set, and
// write_frame then adds nothing.
std::vector<int32_t> Zrk21sModel::tuning_terms(SimController& c) {
    TuningResponse r;
    {
        std::lock_guard<std::mutex> g(emu_);
        r = tuning_;
    }
    std::vector<int32_t> terms;
    if (r.tx_best.empty() && r.corr_best.empty() && r.lna_best.empty() && r.offset_best.empty())
        return terms;
    terms.assign(static_cast<size_t>(kTxLines) * zrk21s::kReceivers, 0);
    // What each offset block adds: a peak around its best phase.
    int32_t offset_term[2] = {0, 0};
    if (!r.offset_best.empty()) {
        uint16_t ram[kOffsetWaveWords];
        c.peek_block(kMemOffsetWave, ram, kOffsetWaveWords);
        // Block b reads byte b of each waveform word. With weight 10 and a phase 3 away from the
        // best, the term is 10 * (8 - 3) = 50; from a distance of 8 on, or for a flat waveform, it
        // stays 0.
        for (unsigned b = 0; b < 2; ++b) {
            int phase;
            if (!waveform_phase(ram, 8 * b, &phase)) continue;
            const int off = std::abs(phase - at_or_0(r.offset_best, b));
            if (off < 8) offset_term[b] = r.offset_weight * (8 - off);
        }
    }
    for (unsigned line = 0; line < kTxLines; ++line) {
        const size_t tg = group_of(r.tx_group_last, line);
        // There are four phase registers, so the group index wraps: group 5 reads the same
        // register as group 1. The correlation phase below wraps the same way.
        const int tx = c.peek(static_cast<uint16_t>(kRegTxWave + tg % 4)) & 0x1F;
        for (unsigned rx = 0; rx < zrk21s::kReceivers; ++rx) {
            const size_t cg = group_of(r.corr_group_last, rx);
            const int cor = c.peek(static_cast<uint16_t>(kRegMcCorPhase + cg % 4)) & 0x7F;
            const int lna = analog_peek(zrk21s::analog_rx_base(rx)) & 0x1F;
            int32_t v = 0;
            if (!r.tx_best.empty()) v += r.tx_weight * std::abs(tx - at_or_0(r.tx_best, tg));
            if (!r.corr_best.empty()) v += r.corr_weight * std::abs(cor - at_or_0(r.corr_best, cg));
            // Unlike the phase terms, this one keeps its sign, so a setting below the best value
            // pulls the sample down instead of up.
            if (!r.lna_best.empty()) v += r.lna_weight * (lna - at_or_0(r.lna_best, rx));
            v += offset_term[rx <= kDac1LastReceiver ? 0 : 1];
            terms[static_cast<size_t>(line) * zrk21s::kReceivers + rx] = v;
        }
    }
    return terms;
}

// Adds the self-capacitance samples at their fixed places behind the mutual data. The vector only
// ever grows here and gaps are filled with zeros, so mutual words already in it stay. Without the
// self-capacitance bit it is left untouched.
void Zrk21sModel::self_cap_words(SimController& c, const std::vector<uint8_t>& sense,
                                 std::vector<uint16_t>* words) {
    const uint16_t mode = c.peek(kRegScanMode);
    if ((mode & kScanModeSelfCap) == 0) return;
    TuningResponse r;
    {
        std::lock_guard<std::mutex> g(emu_);
        r = tuning_;
    }
    const int coarse = analog_peek(kAnalogScCoarse) & 7;
    // What electrode i read through receiver rx gives: 0 without a response.
    auto sample = [&](const std::vector<int>& zero, size_t i, unsigned rx) {
        // Also covers electrodes the response does not describe; those read 0 rather than failing.
        if (i >= zero.size() || rx >= zrk21s::kReceivers) return uint16_t{0};
        const int fine =
            (analog_peek(static_cast<uint16_t>(zrk21s::analog_rx_base(rx) + 3)) >> 8) & 0xF;
        // The sample is zero when coarse * 16 + fine meets the electrode's zero point. Coarse 2
        // and fine 5 make 37: with weight 10, a zero point of 40 gives 30, and one of 30 gives
        // -70, stored as 65466 in 16 bits.
        return static_cast<uint16_t>(r.self_weight * (zero[i] - (coarse * 16 + fine)));
    };
    if (scans_columns(mode)) {
        if (words->size() < kSelfColumnWord + sense.size())
            words->resize(kSelfColumnWord + sense.size(), 0);
        for (size_t j = 0; j < sense.size(); ++j)
            (*words)[kSelfColumnWord + j] = sample(r.column_zero, sense[j], sense[j]);
    }
    if (scans_rows(mode)) {
        if (words->size() < kSelfRowWord + kTxLines) words->resize(kSelfRowWord + kTxLines, 0);
        for (unsigned t = 0; t < kTxLines; ++t) {
            const uint8_t rx = kRowARx[t] != kNone ? kRowARx[t] : kRowBRx[t];
            (*words)[kSelfRowWord + t] = sample(r.row_zero, t, rx);
        }
    }
}

// paused_ is set before the status bit is raised. A host that reacts to the bit at once must find
// the pause in place, because release_pause ignores a release when nothing is paused.
void Zrk21sModel::pause_frame(SimController& c) {
    {
        std::lock_guard<std::mutex> g(emu_);
        paused_ = true;
        ++pauses_;
    }
    raise_status(c, kStatusSelfPause);
}

// Writes the frame that write_frame parked, once its last electrode set is through. The swap
// empties pending_ under the lock, and the guard keeps others from seeing the buffer without its
// ready bit.
void Zrk21sModel::complete_frame(SimController& c) {
    std::vector<uint16_t> words;
    bool ended;
    {
        std::lock_guard<std::mutex> g(emu_);
        words.swap(pending_);
        in_frame_ = false;
        ended = mode_ == Mode::kStopped;
    }
    SimController::Guard cg(c);
    const bool to_b = write_buffer(c, words);
    raise_status(c, ready_bit(to_b));
    // A single shot ends with its frame.
    if (ended) c.poke(kRegStatus, static_cast<uint16_t>(c.peek(kRegStatus) & ~kStatusScanActive));
}

// Carries a split frame one set further and answers 1 only when that completes it. With columns
// and rows pauses_left_ starts at 1, so the first resume pauses again and the second writes the
// frame; with rows alone the first resume writes it.
uint32_t Zrk21sModel::resume_frame(SimController& c) {
    bool complete;
    {
        std::lock_guard<std::mutex> g(emu_);
        if (!in_frame_ || paused_) return 0;
        complete = pauses_left_ == 0;
        if (!complete) --pauses_left_;
    }
    if (!complete) {
        pause_frame(c);
        return 0;
    }
    complete_frame(c);
    return 1;
}

// Renders the scene, computes the mutual rows, then background rows and self-capacitance samples,
// and either writes the buffer or parks the words when the test pause splits the frame. Without a
// scene the mutual and background words stay 0.
void Zrk21sModel::write_frame(SimController& c, uint32_t frame) {
    std::shared_ptr<PanelScene> scene;
    ZrkPolarityWiring wiring;
    scene_snapshot(&scene, &wiring);
    const unsigned steps = c.peek(kRegMopCtl) & 0x3Fu;
    const std::vector<uint8_t> sense = sense_lines(c);
    std::vector<uint16_t> ram(kPolarityWords);
    c.peek_block(kMemPolarity, ram.data(), ram.size());
    const ZrkPolarityFrames enc(wiring);
    // A step that drives no line is a noise measurement of its own.
    const std::vector<bool> driven = driven_steps(enc, ram, steps);
    bool any_undriven = false;
    for (unsigned s = 0; s < steps; ++s) any_undriven = any_undriven || !driven[s];
    // Background scans follow the mutual steps, each a measurement of its
    // own after the undriven steps' ones.
    const unsigned first_bg = any_undriven ? steps : 0;
    // The render call below asks for one noise measurement per row that needs its own. With 20
    // steps, one of them undriven, and 2 background rows, first_bg is 20 and 22 are rendered; with
    // all steps driven and no background rows the count is still 1.
    const unsigned bg = background_rows(c);
    PanelImage im;
    if (scene)
        scene->render_into(frame_time_us(frame, c), &im,
                           static_cast<uint16_t>(first_bg + bg > 0 ? first_bg + bg : 1));
    std::vector<uint16_t> words(static_cast<size_t>(steps + bg) * sense.size(), 0);
    for (unsigned k = 0; k < bg && scene; ++k)
        noise_row(im, first_bg + k, sense, wiring, words.data() + (steps + k) * sense.size());
    const uint32_t drive_enable = drive_enables(c, kRegXcfg0, kRegXcfg1);
    const std::vector<int32_t> terms = tuning_terms(c);
    auto node = [&](unsigned line, uint8_t rx) {
        int32_t v = enc.node(im, line, rx);
        if (!terms.empty() && rx < zrk21s::kReceivers)
            v += terms[static_cast<size_t>(line) * zrk21s::kReceivers + rx];
        return v;
    };
    for (unsigned s = 0; s < steps && scene; ++s) {
        uint16_t* row = words.data() + s * sense.size();
        if (!driven[s]) {
            noise_row(im, s, sense, wiring, row);
            continue;
        }
        for (size_t j = 0; j < sense.size(); ++j) {
            int32_t sum = 0;
            for (unsigned line = 0; line < kTxLines; ++line) {
                // A line switched off in the XCFG words adds nothing, whatever its polarity code
                // says.
                if (((drive_enable >> line) & 1u) == 0) continue;
                const unsigned code = enc.code(ram.data(), ram.size(), s, line);
                // Code 2 drives the line with positive and code 1 with negative sign; other codes
                // leave it out. Nodes of 100, 40 and 10 with codes 2, 1 and 0 sum to 60.
                if (code == 2) sum += node(line, sense[j]);
                if (code == 1) sum -= node(line, sense[j]);
            }
            row[j] = static_cast<uint16_t>(sum);
        }
    }
    self_cap_words(c, sense, &words);
    // The buffer and its ready bit as one step.
    SimController::Guard cg(c);
    const uint16_t mode = c.peek(kRegScanMode);
    const bool pause = (mode & kScanModeTestPause) != 0;
    // Only a scan with rows is split. A pausing scan without rows writes its buffer below and
    // raises the ready and pause bits together.
    if (pause && scans_rows(mode)) {
        // Paused before row B, and before row A after the columns; the
        // buffer waits for the last set.
        {
            std::lock_guard<std::mutex> g(emu_);
            last_ = std::move(im);
            pending_ = std::move(words);
            in_frame_ = true;
            pauses_left_ = scans_columns(mode) ? 1 : 0;
        }
        pause_frame(c);
        return;
    }
    const bool to_b = write_buffer(c, words);
    {
        std::lock_guard<std::mutex> g(emu_);
        last_ = std::move(im);
        if (pause) {
            paused_ = true;
            ++pauses_;
        }
    }
    raise_status(c, static_cast<uint16_t>(ready_bit(to_b) | (pause ? kStatusSelfPause : 0)));
}

// Runs up to n frames and answers how many it began. A pause ends the loop early, whatever n is.
// Finishing a split frame is not added to the count, since that frame went through step_frames
// when it began.
uint32_t Zrk21sModel::step(SimController& c, uint32_t n) {
    uint32_t done = 0;
    // One frame at a time: a frame may pause the scan.
    while (done < n && !paused()) {
        bool resume;
        {
            std::lock_guard<std::mutex> g(emu_);
            resume = resumes_locked();
        }
        if (resume) {
            (void)resume_frame(c);
            continue;
        }
        const uint32_t k = step_frames(
            1, [&](uint32_t f) { write_frame(c, f); },
            [&] {
                // A paused single shot stays active until it is released.
                if (paused()) return;
                c.poke(kRegStatus, static_cast<uint16_t>(c.peek(kRegStatus) & ~kStatusScanActive));
            });
        // No frame could run, so another round would change nothing and the loop would not end.
        if (k == 0) break;
        done += k;
    }
    return done;
}

uint32_t Zrk21sModel::run_frames(SimController& c, uint32_t n) {
    return step(c, n);
}

// Freezes status and frame into port_ so that the rest of the transaction reads one consistent
// picture. Word 0 stands for the read of the special address itself, word 1 is the status, the
// frame follows and one zero word closes it: 484 frame words make 487.
void Zrk21sModel::special_read_snapshot(SimController& c) {
    const uint16_t status = c.peek(kRegStatus);
    const uint32_t n = frame_words(c);
    const bool a_ready = (status & kStatusReadyA) != 0, b_ready = (status & kStatusReadyB) != 0;
    const bool a_last = (status & kStatusLastBufA) != 0;
    // The oldest ready buffer; the last written when none is ready.
    bool use_a;
    if (a_ready && b_ready)
        use_a = !a_last;
    else if (a_ready || b_ready)
        use_a = a_ready;
    else
        use_a = a_last;
    const uint16_t base = c.peek(use_a ? kRegBufferA : kRegBufferB);
    std::lock_guard<std::recursive_mutex> g(mu_);
    port_.assign(n + 3, 0);
    port_[1] = status;
    // Keeps the copy inside the register space when the buffer lies near its end; words past it
    // stay 0.
    const size_t room = kRegisterCount - base;
    c.peek_block(base, port_.data() + 2, n < room ? n : room);
    port_pos_ = 1;
    // Only the buffer just taken loses its ready bit. If the other one is ready too, its bit stays
    // and the next special read picks it.
    const uint16_t clear =
        static_cast<uint16_t>((use_a ? kStatusReadyA : kStatusReadyB) | kStatusLna | kStatusSpi);
    c.poke(kRegStatus, static_cast<uint16_t>(status & ~clear));
}

uint16_t Zrk21sModel::on_read(SimController& c, uint16_t addr, uint16_t stored) {
    if (addr == kSpecialRead) {
        special_read_snapshot(c);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(mu_);
    // While a snapshot is open it feeds the reads whatever their address, one word each, until it
    // runs out.
    if (port_pos_ != 0 && port_pos_ < port_.size()) return port_[port_pos_++];
    switch (addr) {
        case kRegProductId:
            return product_id_;
        case kRegAfeCfg:
            // Each poll uses up one busy count. When none is left the bit is also cleared in the
            // stored word, so later reads do not count again. After a refused start the count is
            // kForever and the host keeps seeing busy.
            if (stored & kDcoBusy) {
                if (still_busy(&dco_busy_left_)) return stored;
                stored = static_cast<uint16_t>(stored & ~kDcoBusy);
                c.poke(addr, stored);
            }
            return rxcal_poll_locked(c, addr, stored, kRxCalResultBase);
        default:
            return stored;
    }
}

// Has to name each address that on_read treats specially outside a snapshot; a new case there
// needs an entry here.
bool Zrk21sModel::reads_hooked(uint16_t addr, size_t n) {
    return covers(addr, n, kRegProductId) || covers(addr, n, kRegAfeCfg) ||
           covers(addr, n, kSpecialRead);
}

// Answers whether the written value is to be stored. The first switch runs without mu_, as its
// handlers take the locks they need themselves; the registers in the second share chip state and
// run under it.
bool Zrk21sModel::on_write(SimController& c, uint16_t addr, uint16_t value) {
    switch (addr) {
        case kRegProductId:
        case kRegAnalogRead:
        case kRegDcoCount:
            return false;  // read-only
        case kRegStatus: {
            // Ones in the written value clear the matching status bits, zeros leave them, and the
            // state bits are exempt.
            const uint16_t clear = static_cast<uint16_t>(value & ~kStateBits);
            c.poke(addr, static_cast<uint16_t>(c.peek(addr) & ~clear));
            return false;
        }
        case kRegScanCommand:
            c.poke(addr, value);
            scan_command(c, value);
            return false;
        case kRegDco0:
            set_mutual_word(value);
            return true;
        case kRegSysCtl:
            // The value is not stored, because that would write it over the register the reset has
            // just put back.
            if (value == kSoftResetValue) {
                reset_defaults(c, true);
                return false;
            }
            return true;
        default:
            break;
    }
    std::lock_guard<std::recursive_mutex> g(mu_);
    switch (addr) {
        case kRegUnlock:
            feed_unlock_locked(value);
            return true;
        case kRegTestMode:
            if (!unlocked_) {
                refuse_locked("test mode 0x604B written without the unlock sequence");
                return false;
            }
            // The unlock is used up by one test-mode write; the next needs the whole sequence
            // again.
            unlocked_ = false;
            return true;
        case kRegAnalogAddr:
            analog_address_locked(c, value);
            return true;
        case kRegAnalogWrite:
            analog_write_locked(c, value);
            return true;
        case kRegAfeCfg:
            if (value == kDcoStart) {
                // The check has to come before dco_armed_ is cleared, as it tests that flag.
                // Arming is thus spent by the attempt, refused or not.
                const char* missing = dco_missing(c);
                dco_armed_ = false;
                if (missing != nullptr) {
                    refuse_locked(missing);
                    dco_busy_left_ = kForever;
                    return true;
                }
                reset_since_dco_ = false;
                // The result is in place as soon as the start is accepted; the busy polls only
                // delay when the host sees the measurement finished.
                c.poke(kRegDcoCount, dco_half_count(c.peek(kRegDco0)));
                dco_busy_left_ = dco_busy_polls_;
            } else if (value == kRxCalStart) {
                dco_armed_ = false;
                rxcal_start_locked(rxcal_missing(c));
            } else {
                // Any other value written here disarms, so the arm word must be the last write to
                // this register before the start.
                dco_armed_ = value == kDcoArm;
            }
            return true;
        default:
            return true;
    }
}

// A snapshot lives for one transaction only; dropping it here makes the next read see registers
// again. The line is updated after mu_ is released and takes in the status changes of the whole
// transaction.
void Zrk21sModel::on_transaction_end(SimController& c, bool, uint16_t, uint16_t) {
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        port_.clear();
        port_pos_ = 0;
    }
    update_line(c);
}

// Sets the status bit only; the interrupt line follows when update_line next runs, and only if the
// CRC interrupt is enabled.
void Zrk21sModel::on_crc_error(SimController& c, uint16_t, uint16_t) {
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        ++crc_errors_;
    }
    c.poke(kRegStatus, static_cast<uint16_t>(c.peek(kRegStatus) | kStatusCrcError));
}

void Zrk21sModel::on_reset_released(SimController& c) {
    reset_defaults(c, false);
}

}  // namespace sim
