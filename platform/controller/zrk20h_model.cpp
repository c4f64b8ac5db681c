// The simulated ZRK20H register map (see zrk20h_model.h).
#include "controller/zrk20h_model.h"

// Frame control (0x6010) belongs to the scan engine's part of the map.
#include "controller/zrk20h_scan.h"

namespace sim {

using namespace zrk20h;

namespace {

// The status bits that the frame interrupt enable lets through together, along with the error
// bits.
constexpr uint16_t kFrameSources = kStatusLna | kStatusReadyA | kStatusReadyB | kStatusThreshold;
constexpr uint16_t kDcoBusy = 0x0001;
constexpr uint16_t kRxCalBusy = 0x0002;
// Bits 2-3 of 0x6012, where the chip shows the rate in effect; the host's request is in bits 0-1.
constexpr uint16_t kDdicEcho = 0x000C;
constexpr unsigned kDcoNShift = 3;  // N divider in bits 3-11 of 0x6019
constexpr uint16_t kDcoNMask = 0x1FF;
constexpr uint16_t kDcoMMask = 0x7;            // M divider in bits 0-2
constexpr double kDcoKhzPerCount = 0.3125;     // oscillator frequency of one count
constexpr uint16_t kRxCalResultBase = 0x0200;  // result of receiver i: this + i

}  // namespace

Zrk20hModel::Zrk20hModel()
    : ZrkSimChip({.addr_reg = kRegAnalogAddr,
                  .read_reg = kRegAnalogRead,
                  .size = kAnalogSize,
                  .broadcast = kAnalogBroadcast,
                  .receivers = kReceivers,
                  .rx_base = analog_rx_base},
                 {.product_id = kProductId, .dco_busy_polls = 2, .rxcal_busy_polls = 1}) {}

std::shared_ptr<Zrk20hModel> Zrk20hModel::attach(SimController& c) {
    return attach_chip<Zrk20hModel>(c);
}

// The count for divider n is base + slope * n: base 1000 and slope 50 give 1200 for n = 4.
void Zrk20hModel::set_dco_curve(int32_t base, int32_t slope) {
    dco_base_ = base;
    dco_slope_ = slope;
}
// Takes effect at the next write of 0x6012, which copies it into the running count; kForever keeps
// the old rate in effect for good.
void Zrk20hModel::set_ddic_lag(uint32_t reads) {
    ddic_lag_ = reads;
}

// Answers 0 until 0x6019 is written after a reset. Word 0x0022 holds n = 4 and m = 2; with a count
// of 1200 that is 1200 * 0.3125 / 4 = 93.75 kHz.
double Zrk20hModel::mutual_scan_khz() const {
    const int32_t word = mutual_dco_.load();
    if (word < 0) return 0;
    const uint16_t w = static_cast<uint16_t>(word);
    const uint16_t n = static_cast<uint16_t>((w >> kDcoNShift) & kDcoNMask);
    const unsigned m = w & kDcoMMask;
    return dco_count_locked(n) * kDcoKhzPerCount / static_cast<double>(1u << m);
}

uint16_t Zrk20hModel::dco_count_locked(uint16_t n) const {
    int32_t v = dco_base_.load() + dco_slope_.load() * static_cast<int32_t>(n);
    // Keeps the count within 1 to 0xFFFF, so a steep or negative slope cannot wrap in the 16-bit
    // result.
    if (v < 1) v = 1;
    if (v > 0xFFFF) v = 0xFFFF;
    return static_cast<uint16_t>(v);
}

// Clears the whole register map, then restores what survives. The on_write path enters with mu_
// already held, which the recursive mutex allows.
void Zrk20hModel::reset_defaults_locked(SimController& c, bool soft) {
    // The display-driver control is outside the soft reset's reach.
    const uint16_t ddic = c.peek(kRegDdic);
    std::vector<uint16_t> zeros(kRegisterCount, 0);
    c.poke_block(0, zeros.data(), zeros.size());
    c.poke(kRegStatus, kStatusReset);
    // A soft reset also keeps ddic_effective_ and a pending rate change, so the restored register
    // and its echo still agree.
    if (soft) c.poke(kRegDdic, ddic);
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        reset_chip_locked(soft);
        dco_busy_left_ = 0;
        rxcal_busy_left_ = 0;
        // Allows one oscillator measurement; the next accepted start uses it up.
        reset_since_dco_ = true;
        // Negative means no word written yet, which no 16-bit register value can be mistaken for.
        mutual_dco_ = -1;
        if (!soft) {
            ddic_lag_left_ = 0;
            ddic_pending_ = false;
            ddic_effective_ = 0;
        }
    }
    // Comes after the status is set, so the line is worked out from the reset state.
    update_line(c);
}

// Returns the first condition an oscillator start lacks, or nullptr. It reads registers as they
// were before the start word is stored.
const char* Zrk20hModel::dco_missing_locked(SimController& c) const {
    if (!reset_since_dco_) return "no reset since the last oscillator measurement";
    // Bits 2-3 are the chip's echo of the rate in effect, not host settings.
    if ((c.peek(kRegDdic) & ~kDdicEcho) != 0) return "display-driver control 0x6012 not cleared";
    if (analog_locked(kAnalogBiasCfg) != kBiasDco) return "analog 0x2C not set to 0x0050";
    // The soft-reset register also holds this set-up value: on_write stores any word other than
    // the reset value.
    if (c.peek(kRegSoftReset) != kSysCtlDco) return "0x6037 not set to 0x0607";
    // on_write calls this before the start word replaces the arming word, so 0x4E00 can still be
    // seen here.
    if (c.peek(kRegSysCtl) != kDcoArm) return "0x601D not armed with 0x4E00";
    return nullptr;
}

const char* Zrk20hModel::rxcal_missing_locked(SimController& c) const {
    const uint16_t dco = c.peek(kRegMutDco);
    for (uint16_t i = 1; i < kMutDcoWords; ++i)
        if (c.peek(static_cast<uint16_t>(kRegMutDco + i)) != dco)
            return "mutual oscillator words 0x6019..0x601B differ";
    if (dco == 0) return "no mutual frequency in 0x6019..0x601B";
    const uint16_t cycles = c.peek(kRegMcCycles);
    // Must come before the next check, which divides by the cycle count.
    if (cycles == 0) return "no mutual cycle count in 0x602D";
    if (c.peek(kRegMcCorStep) != static_cast<uint16_t>(kCorStepDividend / cycles))
        return "correlation step 0x6033 does not match the cycle count";
    if (c.peek(kRegFrameControl) != 0) return "frame control 0x6010 not 0";
    return nullptr;
}

// The reset bit always passes the gate; frame and error bits need the frame enable, and the MCU
// bit needs its own. With only the MCU enable set, a ready buffer does not pass.
void Zrk20hModel::update_line(SimController& c) {
    const uint16_t status = c.peek(kRegStatus);
    const uint16_t enable = c.peek(kRegIrqEnable);
    uint16_t gate = kStatusReset;
    if (enable & kIrqEnFrame) gate |= kFrameSources | kStatusErrorMask;
    if (enable & kIrqEnMcu) gate |= kStatusMcu;
    drive_line(c, status, gate);
}

// Reads move the simulated hardware on: busy bits clear and the display rate changes after a
// number of reads, not after a time.
uint16_t Zrk20hModel::on_read(SimController& c, uint16_t addr, uint16_t stored) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    switch (addr) {
        case kRegProductId:
            return product_id_read_locked();
        case kRegSysCtl:
            // The bit is cleared in the stored register too, so later reads see it finished. A
            // refused start has its count at kForever and keeps reading busy.
            if (stored & kDcoBusy) {
                if (still_busy(&dco_busy_left_)) return stored;
                stored = static_cast<uint16_t>(stored & ~kDcoBusy);
                c.poke(addr, stored);
            }
            if (stored & kRxCalBusy) {
                if (still_busy(&rxcal_busy_left_)) return stored;
                stored = static_cast<uint16_t>(stored & ~kRxCalBusy);
                c.poke(addr, stored);
                // Results of the finished calibration: one word per receiver.
                for (uint16_t i = 0; i < kRxCalWords; ++i)
                    c.poke(static_cast<uint16_t>(kRegRxCalResult + i),
                           static_cast<uint16_t>(kRxCalResultBase + i));
            }
            return stored;
        case kRegDdic:
            if (ddic_pending_) {
                // With a lag of 2, the first two reads after a write still show the old rate and
                // the third shows the new one.
                if (ddic_lag_left_ > 0) {
                    if (ddic_lag_left_ != kForever) --ddic_lag_left_;
                } else {
                    ddic_effective_ = stored & 0x3;
                    ddic_pending_ = false;
                }
            }
            // Once rate 2 is in effect, a request of 0x0002 reads back as 0x000A.
            stored = static_cast<uint16_t>((stored & ~kDdicEcho) | (ddic_effective_ << 2));
            c.poke(addr, stored);
            return stored;
        default:
            return stored;
    }
}

bool Zrk20hModel::reads_hooked(uint16_t addr, size_t n) {
    // The registers on_read answers itself; a run may wrap past 0x7FFF.
    for (const uint16_t r : {kRegProductId, kRegSysCtl, kRegDdic})
        if (static_cast<size_t>(static_cast<uint16_t>(r - addr) & kAddressMask) < n) return true;
    return false;
}

// Answers false when the written value must not be stored as it is, either because the register is
// read-only or because the new contents were already put in place here.
bool Zrk20hModel::on_write(SimController& c, uint16_t addr, uint16_t value) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    switch (addr) {
        case kRegProductId:
        case kRegAnalogRead:
        case kRegDcoResult:
            return false;  // read-only
        case kRegStatus: {
            // Write-1-to-clear; last_buf_a is chip state.
            const uint16_t clear = static_cast<uint16_t>(value & ~kStatusLastBufA);
            c.poke(addr, static_cast<uint16_t>(c.peek(addr) & ~clear));
            return false;
        }
        case kRegSoftReset:
            if (value == kSoftResetValue) {
                reset_defaults_locked(c, true);
                // Answering true here would let the reset word be stored over the map just
                // cleared.
                return false;
            }
            return true;
        case kRegUnlock:
            feed_unlock_locked(value);
            return true;
        case kRegAnalogAddr:
            analog_address_locked(c, value);
            return true;
        case kRegAnalogWrite:
            analog_write_locked(c, value);
            return true;
        case kRegSysCtl:
            // A start whose set-up is incomplete never runs: busy stays set.
            if (value == kDcoStart) {
                if (const char* missing = dco_missing_locked(c)) {
                    refuse_locked(missing);
                    dco_busy_left_ = kForever;
                    return true;
                }
                // Spent only by an accepted start; a refused one leaves it as it was.
                reset_since_dco_ = false;
                const uint16_t n =
                    static_cast<uint16_t>((c.peek(kRegMutDco) >> kDcoNShift) & kDcoNMask);
                // The count is stored at once, while the busy bit takes dco_busy_polls_ to clear.
                // n comes from the first mutual word, so 0x6019 must be written before the start.
                c.poke(kRegDcoResult, dco_count_locked(n));
                dco_busy_left_ = dco_busy_polls_;
            } else if (value == kRxCalStart) {
                if (const char* missing = rxcal_missing_locked(c)) {
                    refuse_locked(missing);
                    rxcal_busy_left_ = kForever;
                    return true;
                }
                rxcal_busy_left_ = rxcal_busy_polls_;
            }
            return true;
        case kRegMutDco:
            // A copy that mutual_scan_khz can read without the controller or mu_.
            mutual_dco_ = value;
            return true;
        case kRegDdic:
            // Bits 2-3 are the chip's: they follow the request after the lag.
            c.poke(addr, static_cast<uint16_t>((value & ~kDdicEcho) | (ddic_effective_ << 2)));
            ddic_pending_ = true;
            // A second write before the lag has run out starts the count again, and the rate then
            // taken is the latest request.
            ddic_lag_left_ = ddic_lag_;
            return false;
        default:
            return true;
    }
}

// A pin reset is the full one: unlike the soft reset it also clears the display-driver control and
// its rate.
void Zrk20hModel::on_reset_released(SimController& c) {
    reset_defaults_locked(c, false);
}

}  // namespace sim
