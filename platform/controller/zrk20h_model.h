// The simulated ZRK20H (product ID 0xC1): its register map on top of the
// model-agnostic bus core (sim_controller.h).
//
// What it models:
// - reset (reset pin released, or 0x6037 = 0x0080): every register and the
//   analog file back to 0, status 0x6001 = 0x8000, the product-ID warm-up
//   restarts; the display-driver control 0x6012 lies outside the soft reset
//   (only the pin clears it), which is why the host clears it itself before
//   an oscillator measurement;
// - product ID at 0x6000: reads 0 for a configurable number of reads after
//   each reset, then the ID;
// - status 0x6001: write-1-to-clear, except last_buf_a (0x0008), which is
//   a state bit the chip keeps;
// - the interrupt line (active low): asserted while a status bit is pending
//   whose gate in 0x6003 is open: 0x0020 gates the frame sources (0x0004,
//   0x0010, 0x0020, 0x0040) and the error bits (0x7180), 0x0200 gates the
//   microcontroller bit; the reset bit 0x8000 asserts the line whatever
//   0x6003 holds, so an unexpected reset always reaches the driver;
// - analog registers through 0x601F (address, bit 15 = read), 0x6020 (write
//   data), 0x6021 (read data); analog 0x100 also writes every receiver's
//   mutual LNA register B(i) + 0;
// - the four-word unlock sequence at 0x6036;
// - calibration responders: DCO (0x6019 N, 0x601D = 0x4E01, bit 0 busy,
//   result in 0x603A), receiver calibration (0x601D = 0x1002, bit 1 busy,
//   32 result words at 0x6080), and the display-driver rate echo of 0x6012
//   (bits 2-3 follow the request in bits 0-1);
// - calibration preconditions: a calibration whose set-up writes are missing
//   never runs: its busy bit stays set and no result comes (the host's poll
//   times out). An oscillator measurement (0x601D = 0x4E01) needs a reset
//   since the last measurement, 0x6012 = 0, analog 0x2C = 0x0050, 0x6037 =
//   0x0607 and 0x601D armed with 0x4E00 just before; a receiver calibration
//   (0x601D = 0x1002) needs the three mutual oscillator words equal and
//   non-zero, a mutual cycle count in 0x602D with its correlation step in
//   0x6033, and frame control 0x6010 = 0 (no line driven);
// - fault hooks for the driver's failure paths.
//
// Scanning, frames and the Kord microcontroller come with later models work.
#pragma once

#include <stdint.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "controller/sim_controller.h"
#include "controller/zrk_sim_chip.h"

namespace sim {

namespace zrk20h {
constexpr uint16_t kProductId = 0x00C1;

constexpr uint16_t kRegProductId = 0x6000;
constexpr uint16_t kRegStatus = 0x6001;
constexpr uint16_t kRegIrqEnable = 0x6003;
constexpr uint16_t kRegDdic = 0x6012;
constexpr uint16_t kRegMutDco = 0x6019;
constexpr uint16_t kMutDcoWords = 3;  // 0x6019..0x601B, equal
constexpr uint16_t kRegSysCtl = 0x601D;
constexpr uint16_t kRegAnalogAddr = 0x601F;
constexpr uint16_t kRegAnalogWrite = 0x6020;
constexpr uint16_t kRegAnalogRead = 0x6021;
constexpr uint16_t kRegMcCycles = 0x602D;
constexpr uint16_t kRegMcCorStep = 0x6033;
constexpr uint16_t kRegUnlock = 0x6036;
constexpr uint16_t kRegSoftReset = 0x6037;
constexpr uint16_t kRegDcoResult = 0x603A;
constexpr uint16_t kRegRxCalResult = 0x6080;
constexpr uint16_t kRxCalWords = 32;

constexpr uint16_t kStatusLna = 0x0004;
constexpr uint16_t kStatusLastBufA = 0x0008;
constexpr uint16_t kStatusReadyA = 0x0010;
constexpr uint16_t kStatusReadyB = 0x0020;
constexpr uint16_t kStatusThreshold = 0x0040;
constexpr uint16_t kStatusMcu = 0x0200;
constexpr uint16_t kStatusReset = 0x8000;
constexpr uint16_t kStatusErrorMask = 0x7180;

constexpr uint16_t kIrqEnFrame = 0x0020;
constexpr uint16_t kIrqEnMcu = 0x0200;

constexpr uint16_t kSoftResetValue = 0x0080;
constexpr uint16_t kSysCtlDco = 0x0607;  // 0x6037 before an oscillator measurement
constexpr uint16_t kDcoArm = 0x4E00;
constexpr uint16_t kDcoStart = 0x4E01;
constexpr uint16_t kRxCalStart = 0x1002;
constexpr uint32_t kCorStepDividend = 0x1F0000;  // correlation step = this / cycles

constexpr uint16_t kAnalogBiasCfg = 0x2C;
constexpr uint16_t kBiasDco = 0x0050;  // analog 0x2C during an oscillator measurement
constexpr uint16_t kAnalogBroadcast = 0x100;
constexpr size_t kAnalogSize = 0x400;
constexpr uint16_t kAnalogReadFlag = 0x8000;  // in 0x601F: a read of that address
constexpr unsigned kReceivers = 32;

// Analog block of receiver i (0..31).
constexpr uint16_t analog_rx_base(unsigned i) {
    return static_cast<uint16_t>(0x40 * (i / 8) + 4 * (i % 8) + 4);
}
}  // namespace zrk20h

class Zrk20hModel : public ZrkSimChip {
  public:
    Zrk20hModel();

    // Makes a ZRK20H the controller's model and puts it in its reset state
    // (as after power-up with the reset pin released).
    static std::shared_ptr<Zrk20hModel> attach(SimController& c = SimController::instance());

    // ---- test access (and the analog file, unlock and refusals of ZrkSimChip) ----
    // Calibrations refused for a missing set-up step.
    uint32_t calibration_refusals() { return refusals(); }

    // ---- faults and timing ----
    // (The ID and its warm-up after a reset, the busy polls of 0x601D and a
    // stuck line: ZrkSimChip.)
    // Count answered for divider N: base + slope * N (non-zero and rising by
    // default; a slope of 0 makes both limits equal, a negative one inverts them).
    void set_dco_curve(int32_t base, int32_t slope);
    // Reads of 0x6012 before bits 2-3 follow a new request.
    void set_ddic_lag(uint32_t reads);

    // ---- what the panel sees ----
    // The mutual scan frequency in kHz the chip drives with: the oscillator
    // at the divider N of 0x6019 runs at count(N) x 312.5 Hz, divided by
    // 2^M; 0 until a divider is written after a reset. Lock-free, so a panel
    // may ask while it renders a frame.
    double mutual_scan_khz() const;

    // ---- SimModel ----
    uint16_t on_read(SimController& c, uint16_t addr, uint16_t stored) override;
    bool reads_hooked(uint16_t addr, size_t n) override;
    bool on_write(SimController& c, uint16_t addr, uint16_t value) override;
    void on_reset_released(SimController& c) override;

  private:
    void reset_defaults_locked(SimController& c, bool soft);
    void update_line(SimController& c) override;
    uint16_t dco_count_locked(uint16_t n) const;
    // The set-up step a calibration start is missing (nullptr: none).
    const char* dco_missing_locked(SimController& c) const;
    const char* rxcal_missing_locked(SimController& c) const;

    // Chip state, changed by the hooks under mu_ (controller lock held).
    uint32_t dco_busy_left_ = 0;
    uint32_t rxcal_busy_left_ = 0;
    uint32_t ddic_lag_left_ = 0;
    bool ddic_pending_ = false;
    uint16_t ddic_effective_ = 0;
    bool reset_since_dco_ = true;  // a reset came after the last measurement

    // Fault and timing settings, set from any thread.
    std::atomic<int32_t> dco_base_{0x0180};
    std::atomic<int32_t> dco_slope_{2};
    std::atomic<uint32_t> ddic_lag_{1};
    std::atomic<int32_t> mutual_dco_{-1};  // last 0x6019 written since the reset (-1: none)
};

}  // namespace sim
