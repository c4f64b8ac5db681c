// The simulated ZRK20S (product ID 0xB2, or 0xB1 when asked) on the
// model-agnostic bus core (sim_controller.h), with its scan engine.
//
// What it models:
// - its own register map: the same addresses mean other things on the
//   ZRK20H and ZRK21S (0x6009 is the Kord command here, 0x600A the Kord
//   status, 0x600B the frame period, 0x6036 the correlation cycles, 0x6039
//   the correlation phases, 0x6040 system control, 0x6047 Kord control);
// - reset (reset pin released, or 0x6040 = 0x0080): every register, the RAM
//   and the analog file back to 0, status 0x6001 = 0x8000, scanning stopped,
//   the product-ID warm-up restarts (0x6000 reads 0 for a few reads);
// - status 0x6001: write-1-to-clear, except last_buf_a (0x0008), a state
//   bit; error bits (0x7D80) come only from fault injection;
// - the interrupt line (active low): asserted while a status bit is pending
//   whose gate in 0x6003 is open: 0x0020 gates the frame sources (0x0004,
//   0x0010, 0x0020, 0x0040) and the error bits, 0x0200 the Kord bit 0x0200;
//   the reset bit 0x8000 asserts the line whatever 0x6003 holds;
// - analog registers through 0x6029 (address, bit 15 latches a read into
//   0x602B) and 0x602A (write data); analog 0x100 also writes every
//   receiver's LNA register 0x44 + 0x40 x (i / 11) + 4 x (i mod 11);
// - the four-word unlock at 0x603F; the test-mode register 0x6041 takes a
//   write only right after a complete unlock (each write uses it up);
// - 0x6027 decoded by value: 0x4E01 (armed by 0x4E00 just before) measures
//   the oscillator at the divider N in bits 3-11 of 0x6023 and leaves half
//   the count in 0x6044; 0x1002 starts the receiver calibration (bit 1 busy,
//   22 results CD0..CD21 at 0x6080); any other value is the gain selection;
// - preconditions a real controller has: an oscillator measurement needs a
//   hard reset (pin) since the last one, analog 0x2C = 0x0050 and 0x6040 =
//   0x0607; without them no count comes (0x6044 reads 0). The receiver
//   calibration needs the oscillator words 0x6023/0x6024 cleared and one
//   mutual cycle (0x6036 = 32 with its correlation step 0xF800 in 0x603D);
//   without them the busy bit stays set. A scan start (0x6016 = 0x009F)
//   needs, since the last reset, an oscillator measurement and a finished
//   receiver calibration, system control back at 0x0600, the scan set-up
//   words 0x6018 = 0 and 0x6019 = 0xC3BA, the buffer addresses 0x0000,
//   0x03BA, 0x0774 in 0x602C..0x602E, a mutual frequency in 0x6023, drive
//   steps in 0x601A, drive lines in 0x601F/0x6020 and sense lines in
//   0x6021/0x6022; without them the controller does not scan (refusals()
//   says why);
// - the scan engine: 0x6015 bit 0 free run (else one single shot), the
//   period 0x600B x 31.25 us, ping-pong buffers at the addresses of 0x602C
//   (A) and 0x602D (B) with their ready bits and last_buf_a; with both full
//   a new frame overwrites the older one and both ready bits stay set;
//   0x6016 = 0 stops;
// - mutual frames: in each of the 0x601A steps every TX line is driven with
//   the code the polarity RAM at 0x2000 holds for it (zrk_polarity_frames.h)
//   and each sense line enabled in 0x6021/0x6022 sums the panel scene's
//   coupling; a line whose enable bit in 0x601F/0x6020 (15 lines per word)
//   is clear is not driven, so one enabled line scans that line alone; with background scan on
//   (0x6021 bit 13) one background row follows the mutual block;
// - noise sensing: a step that drives no line (a zero polarity RAM) is a
//   background scan of its own: each sense line hears only what its column
//   picks up undriven (the scene's background row for that step, white and
//   charger noise); the charger noise follows the mutual frequency of the
//   oscillator word in 0x6023 (mutual_scan_khz), as on the ZRK21S.
//
// The Kord microcontroller is zrk20s_kord_sim.h; here its shared words are
// plain RAM.
#pragma once

#include <stdint.h>

#include <memory>
#include <mutex>
#include <vector>

#include "controller/panel_scene.h"
#include "controller/sim_controller.h"
#include "controller/zrk_polarity_frames.h"
#include "controller/zrk_multidrive_scan.h"
#include "controller/zrk_sim_chip.h"

namespace sim {

namespace zrk20s {
constexpr uint16_t kProductId = 0x00B2;
constexpr uint16_t kProductIdAlt = 0x00B1;

constexpr uint16_t kRegProductId = 0x6000;
constexpr uint16_t kRegStatus = 0x6001;
constexpr uint16_t kRegStatus2 = 0x6002;
constexpr uint16_t kRegIrqEnable = 0x6003;
constexpr uint16_t kRegIdleCtl = 0x6004;
constexpr uint16_t kRegIdleShifts = 0x6005;
constexpr uint16_t kRegKordCommand = 0x6009;
constexpr uint16_t kRegKordStatus = 0x600A;
constexpr uint16_t kRegScanPeriod = 0x600B;
constexpr uint16_t kRegScanMode = 0x6015;
constexpr uint16_t kRegScanCommand = 0x6016;
constexpr uint16_t kRegScanSetup0 = 0x6018;
constexpr uint16_t kRegScanSetup1 = 0x6019;
constexpr uint16_t kRegMopCtl = 0x601A;
constexpr uint16_t kRegXcfg0 = 0x601F;
constexpr uint16_t kRegXcfg1 = 0x6020;
constexpr uint16_t kRegYcfg0 = 0x6021;
constexpr uint16_t kRegYcfg1 = 0x6022;
constexpr uint16_t kRegDco0 = 0x6023;
constexpr uint16_t kRegDco1 = 0x6024;
constexpr uint16_t kRegFsdc = 0x6026;
constexpr uint16_t kRegAfeCfg = 0x6027;
constexpr uint16_t kRegAnalogAddr = 0x6029;
constexpr uint16_t kRegAnalogWrite = 0x602A;
constexpr uint16_t kRegAnalogRead = 0x602B;
constexpr uint16_t kRegBufferA = 0x602C;
constexpr uint16_t kRegBufferB = 0x602D;
constexpr uint16_t kRegBufferBl = 0x602E;
constexpr uint16_t kRegCdc = 0x602F;
constexpr uint16_t kRegTxPhase = 0x6031;
constexpr uint16_t kRegSplitPhase = 0x6035;
constexpr uint16_t kRegCorCycle = 0x6036;
constexpr uint16_t kRegSplitScan = 0x6038;
constexpr uint16_t kRegCorPhase = 0x6039;
constexpr uint16_t kRegCorStep = 0x603D;
constexpr uint16_t kRegUnlock = 0x603F;
constexpr uint16_t kRegSysCtl = 0x6040;
constexpr uint16_t kRegTestMode = 0x6041;
constexpr uint16_t kRegDcoCount = 0x6044;
constexpr uint16_t kRegCpuCtrl = 0x6047;
constexpr uint16_t kRegRxCalResult = 0x6080;
constexpr uint16_t kRxCalWords = 22;
constexpr uint16_t kRegF2Ratio = 0x60F6;

constexpr uint16_t kMemPolarity = 0x2000;
constexpr uint16_t kPolarityWords = 400;
constexpr uint16_t kMemOffsetWave = 0x2200;
constexpr uint16_t kMemMatrix = 0x2300;

constexpr uint16_t kStatusLna = 0x0004;
constexpr uint16_t kStatusLastBufA = 0x0008;
constexpr uint16_t kStatusReadyA = 0x0010;
constexpr uint16_t kStatusReadyB = 0x0020;
constexpr uint16_t kStatusThreshold = 0x0040;
constexpr uint16_t kStatusMcu = 0x0200;
constexpr uint16_t kStatusReset = 0x8000;
constexpr uint16_t kStatusErrorMask = 0x7D80;

constexpr uint16_t kIrqEnFrame = 0x0020;
constexpr uint16_t kIrqEnMcu = 0x0200;

constexpr uint16_t kSoftResetValue = 0x0080;
constexpr uint16_t kSysCtlDco = 0x0607;
constexpr uint16_t kSysCtlRun = 0x0600;
constexpr uint16_t kDcoArm = 0x4E00;
constexpr uint16_t kDcoStart = 0x4E01;
constexpr uint16_t kRxCalStart = 0x1002;
constexpr uint16_t kScanStart = 0x009F;
constexpr uint16_t kScanStop = 0x0000;
constexpr uint16_t kScanSetup1Value = 0xC3BA;
constexpr uint16_t kBufferA = 0x0000;
constexpr uint16_t kBufferB = 0x03BA;
constexpr uint16_t kBufferBl = 0x0774;
constexpr uint16_t kTestModeStopFix = 0x0400;
constexpr uint16_t kOneCycle = 32;  // 0x6036 for one mutual cycle (1 << 5)
constexpr uint32_t kCorStepDividend = 0x1F0000;
constexpr uint16_t kYcfgBscan = 0x2000;  // 0x6021 bit 13: background scan on

constexpr uint16_t kAnalogBiasCfg = 0x2C;
constexpr uint16_t kBiasDco = 0x0050;
constexpr uint16_t kAnalogVoltMc = 0x30;
constexpr uint16_t kAnalogVoltMix = 0x34;
constexpr uint16_t kAnalogVoltSc = 0x38;
constexpr uint16_t kAnalogBroadcast = 0x100;
constexpr size_t kAnalogSize = 0x200;
constexpr unsigned kReceivers = 22;
constexpr unsigned kTxLines = 30;
constexpr unsigned kDrivePerWord = 15;         // 0x601F/0x6020
constexpr unsigned kSensePerWord = 11;         // 0x6021/0x6022
constexpr uint64_t kTicksPerPeriodUnit = 600;  // 31.25 us at 19.2 MHz

// LNA register of receiver i (0..21).
constexpr uint16_t analog_rx_base(unsigned i) {
    return static_cast<uint16_t>(0x44 + 0x40 * (i / 11) + 4 * (i % 11));
}
}  // namespace zrk20s

class Zrk20sModel : public ZrkMultidriveScan {
  public:
    // Makes a ZRK20S the controller's model and puts it in its reset state,
    // as after power-up with the reset pin released.
    static std::shared_ptr<Zrk20sModel> attach(SimController& c = SimController::instance());
    Zrk20sModel();

    // ---- panel and scanning ----
    // The scene the sense lines measure, and how the panel is wired to the
    // chip's lines; with no scene every frame reads 0.
    // (The last image, frame times, mode, frame count, period and poll():
    // ZrkMultidriveScan.)
    void set_scene(std::shared_ptr<PanelScene> scene, const ZrkPolarityWiring& wiring);
    // The size of a frame the registers now describe, in words.
    uint32_t frame_words(SimController& c = SimController::instance());
    // Scans n frames at once (a single shot scans one and stops).
    uint32_t step(SimController& c = SimController::instance(), uint32_t n = 1);

    // ---- test access (and the analog file, unlock and refusals of ZrkSimChip) ----
    uint32_t dco_measurements();  // oscillator counts answered since attach
    uint32_t test_mode_writes();  // 0x6041 writes taken (after an unlock)

    // ---- faults and timing ----
    // (Product ID and its warm-up, receiver calibration busy polls and a
    // stuck line: ZrkSimChip.)
    // (The oscillator curve, set_dco_limits, and the mutual scan frequency:
    // ZrkMultidriveScan.)
    // Raises error bits (within 0x7D80) as a failing chip would.
    void inject_error(SimController& c, uint16_t bits);

    // ---- SimModel ----
    uint16_t on_read(SimController& c, uint16_t addr, uint16_t stored) override;
    bool reads_hooked(uint16_t addr, size_t n) override;
    bool on_write(SimController& c, uint16_t addr, uint16_t value) override;
    void on_reset_released(SimController& c) override;

  protected:
    // A reset (pin or soft) as the derived models see it; runs after the
    // registers went back to their defaults.
    virtual void on_chip_reset(SimController& c, bool soft);
    // Ping-pong write of one frame of `words` into the buffer not written
    // last; raises its ready bit together with `extra` status bits.
    void write_ping_pong(SimController& c, const std::vector<uint16_t>& words, uint16_t extra);
    // The frame the scan engine would deliver now for `im` (steps x sense
    // lines, then the background row).
    std::vector<uint16_t> encode_frame(SimController& c, const PanelImage& im, bool have_image);
    // The scene and its image at scene time t, with the background scans
    // the registers ask for (false: no scene).
    bool render_scene(SimController& c, uint64_t t_us, PanelImage* im);
    // The strongest contact signal of the scene at t (0 without a scene).
    double scene_peak(uint64_t t_us);
    // The scene's rows and columns (false, and 0, without a scene).
    bool scene_lines(uint16_t* rows, uint16_t* cols);

  private:
    void reset_defaults(SimController& c, bool soft);
    void update_line(SimController& c) override;
    uint32_t run_frames(SimController& c, uint32_t n) override;
    void scan_command(SimController& c, uint16_t value);
    const char* dco_missing(SimController& c) const;
    const char* rxcal_missing(SimController& c) const;
    const char* scan_missing(SimController& c) const;
    void write_frame(SimController& c, uint32_t frame);
    // Background rows a frame carries: one per undriven step (noise
    // sensing), then the background-scan row of YCFG bit 13.
    uint16_t background_scans(SimController& c, unsigned* first_bscan);

    // Chip state, changed by the hooks under mu_ (controller lock held).
    uint32_t dco_measurements_ = 0;
    uint32_t test_mode_writes_ = 0;
    bool dco_armed_ = false;
    bool hard_reset_since_dco_ = true;
    bool dco_done_ = false;
};

}  // namespace sim
