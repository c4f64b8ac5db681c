// The simulated ZRK21S (product ID 0xB3) on the model-agnostic bus core
// (sim_controller.h), with its scan engine.
//
// What it models:
// - CRC register protocol: the controller checks the CRC of every write and
//   drops a write without a good one (status bit 7, 0x0080); reads answer in
//   both forms (the appended CRC is simply not clocked by a plain read), so
//   the product-ID read of detection works;
// - reset (reset pin released, or 0x604A = 0x0080): every register, the RAM
//   and the analog file back to 0, status = 0x8000, scanning stopped;
// - status 0x6001: write-1-to-clear, except last_buf_a (0x0008), a state bit;
// - the interrupt line (active low): asserted while a status bit is pending
//   whose gate in 0x6003 is open: 0x0020 gates the frame bits (0x0010,
//   0x0020, 0x0040), 0x0080 the CRC error, 0x0200 the Kord bit, 0x0400 the
//   MOP ready bits (0x0400, 0x0800), 0x1000 the self-capacitance pause; the
//   reset bit 0x8000 always asserts the line;
// - analog registers through 0x602E (address, bit 15 latches a read into
//   0x6030) and 0x602F (write data); analog 0x100 also writes every
//   receiver's mutual LNA register;
// - the four-word unlock at 0x6049; the test-mode register 0x604B takes a
//   write only right after a complete unlock (each write uses it up);
// - 0x602C decoded by value: 0x4E01 (armed by 0x4E00 just before) starts an
//   oscillator measurement (bit 0 busy, count / 2 in 0x604E); 0x1002 starts
//   the receiver calibration (bit 1 busy, 22 results at 0x6080); any other
//   value is the gain selection;
// - preconditions a real controller has: an oscillator measurement needs a
//   reset since the last one, VSYNC/HSYNC bit 15 clear, analog 0x2C = 0x0050
//   and 0x604A = 0x0607; the receiver calibration needs the oscillator words
//   0x6026/0x6027 cleared and one mutual cycle (0x603C = 32 with its
//   correlation step in 0x6047). A start whose set-up is missing never
//   finishes: the busy bit stays set. A scan start (0x6016 with bits 0 and 7)
//   needs a finished receiver calibration since the last reset, analog 0x2C
//   cleared and 0x604A = 0x0600 after it, the voltage words (analog 0x30,
//   0x34, 0x38) written since the reset, drive lines in 0x6022/0x6023, a mutual
//   frequency in 0x6026, the drive steps in 0x601A, sense lines in
//   0x6024/0x6025, the buffer addresses in 0x6031..0x6033 and 0x6053 =
//   0x2000; without them the controller does not scan;
// - the scan engine: 0x6015 bit 0 free run (else one single shot), the
//   period 0x600B x 31.25 us, ping-pong buffers at 0x6031 (A) and 0x6032 (B)
//   with their ready bits and last_buf_a; stopping (bits 0 and 7 cleared)
//   ends scanning and clears scan-active (status bit 0);
// - mutual frames: in each of the 0x601A steps every TX line is driven with
//   the code the polarity RAM at 0x2000 holds for it (zrk_polarity_frames.h)
//   and each enabled sense line sums the panel scene's coupling; a line
//   whose enable bit in 0x6022/0x6023 (15 lines per word) is clear is not
//   driven, so one enabled line scans that line alone;
// - the special-read port 0x7FFD: word 0 reads 0, word 1 the status, then the
//   oldest ready buffer (the last written one when none is ready); the read
//   clears that buffer's ready bit and the LNA and SPI bits;
// - noise sensing: a scan step that drives no line (a zero polarity RAM) is
//   a background scan of its own: each sense line hears only what its column
//   picks up without drive (the scene's background row for that step, white
//   and charger noise); the charger noise follows the mutual frequency in
//   0x6026 (mutual_scan_khz);
// - background scans: with 0x6024 bit 13 (background scan on) each frame
//   carries, after its mutual steps, one background row per entry of the
//   background-scan list (count at 0x0D71, at most 3): the scene's
//   background scan of every sense line;
// - self-capacitance scans: with 0x6015 bit 2 each frame also carries the
//   self-capacitance samples of the electrodes: the columns (one word per
//   sense line at word 726) unless bit 6 limits the scan to the rows, and
//   the rows (one word per chip TX line at word 748, each line read through
//   the receiver that serves it in row A or row B) with bit 6 or bit 7. A
//   self-capacitance scan needs its frequency in 0x602A and its cycles in
//   0x603D with their correlation step in 0x6048; without them the
//   controller does not scan;
// - the test pause: with 0x6015 bit 11 the controller pauses (status bit
//   12, gated by 0x6003 bit 12) and scans no further until 0x6016 is written
//   with bit 11, which releases it (and with bits 0 and 7 clear also ends the
//   scan). A frame that scans rows pauses between its self-capacitance
//   electrode sets: before row B, and with the columns also before row A;
//   its buffer and ready bit come once the last set is scanned, one frame
//   period after the release (a set's scan time). Any other
//   frame pauses once after its buffer is written. A stop while paused
//   leaves scan-active set until the release;
// - tuning responses (set_tuning_response): each node also carries what the
//   programmed TX phase (0x6037..), correlation phase (0x603F..), mutual
//   LNA offset and offset-waveform phase (the waveform RAM at 0x2200) of its
//   line and receiver add, and each self-capacitance sample what the coarse
//   (analog 0x39) and fine DACs (analog base + 3) of its receiver take off,
//   with a known best value per group.
//
// The Kord microcontroller comes with its own model work; its shared words
// are plain RAM here.
#pragma once

#include <stdint.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controller/panel_scene.h"
#include "controller/sim_controller.h"
#include "controller/zrk_polarity_frames.h"
#include "controller/zrk_multidrive_scan.h"
#include "controller/zrk_sim_chip.h"

namespace sim {

namespace zrk21s {
constexpr uint16_t kProductId = 0x00B3;

constexpr uint16_t kRegProductId = 0x6000;
constexpr uint16_t kRegStatus = 0x6001;
constexpr uint16_t kRegIrqEnable = 0x6003;
constexpr uint16_t kRegScanPeriod = 0x600B;
constexpr uint16_t kRegScanMode = 0x6015;
constexpr uint16_t kRegScanCommand = 0x6016;
constexpr uint16_t kRegMopCtl = 0x601A;
constexpr uint16_t kRegVsync = 0x601B;
constexpr uint16_t kRegHsync = 0x601C;
constexpr uint16_t kRegXcfg0 = 0x6022;
constexpr uint16_t kRegXcfg1 = 0x6023;
constexpr uint16_t kRegYcfg0 = 0x6024;
constexpr uint16_t kRegYcfg1 = 0x6025;
constexpr uint16_t kRegDco0 = 0x6026;
constexpr uint16_t kRegDco1 = 0x6027;
constexpr uint16_t kRegAfeCfg = 0x602C;
constexpr uint16_t kRegAnalogAddr = 0x602E;
constexpr uint16_t kRegAnalogWrite = 0x602F;
constexpr uint16_t kRegAnalogRead = 0x6030;
constexpr uint16_t kRegBufferA = 0x6031;
constexpr uint16_t kRegBufferB = 0x6032;
constexpr uint16_t kRegBufferBl = 0x6033;
constexpr uint16_t kRegCdc = 0x6034;
constexpr uint16_t kRegMcCycles = 0x603C;
constexpr uint16_t kRegMcCorStep = 0x6047;
constexpr uint16_t kRegUnlock = 0x6049;
constexpr uint16_t kRegSysCtl = 0x604A;
constexpr uint16_t kRegTestMode = 0x604B;
constexpr uint16_t kRegDcoCount = 0x604E;
constexpr uint16_t kRegSpiCntl = 0x6053;
constexpr uint16_t kRegRxCalResult = 0x6080;
constexpr uint16_t kRxCalWords = 22;
constexpr uint16_t kRegF2Ratio = 0x6096;
constexpr uint16_t kMemPolarity = 0x2000;
constexpr uint16_t kPolarityWords = 400;
constexpr uint16_t kSpecialRead = 0x7FFD;

constexpr uint16_t kStatusScanActive = 0x0001;
constexpr uint16_t kStatusLna = 0x0004;
constexpr uint16_t kStatusLastBufA = 0x0008;
constexpr uint16_t kStatusReadyA = 0x0010;
constexpr uint16_t kStatusReadyB = 0x0020;
constexpr uint16_t kStatusThreshold = 0x0040;
constexpr uint16_t kStatusCrcError = 0x0080;
constexpr uint16_t kStatusMcu = 0x0200;
constexpr uint16_t kStatusSelfPause = 0x1000;
constexpr uint16_t kStatusSpi = 0x4000;
constexpr uint16_t kStatusReset = 0x8000;

constexpr uint16_t kSoftResetValue = 0x0080;
constexpr uint16_t kSysCtlDco = 0x0607;
constexpr uint16_t kSysCtlScan = 0x0600;  // after the receiver calibration
constexpr uint16_t kDcoArm = 0x4E00;
constexpr uint16_t kDcoStart = 0x4E01;
constexpr uint16_t kRxCalStart = 0x1002;
constexpr uint16_t kScanRun = 0x0081;      // bits 0 and 7 of 0x6016
constexpr uint16_t kScanRelease = 0x0800;  // 0x6016 bit 11: go on after a pause
constexpr uint16_t kScanModeFreeRun = 0x0001;
constexpr uint16_t kScanModeTestPause = 0x0800;  // 0x6015 bit 11
constexpr uint16_t kSpiCntlValue = 0x2000;
constexpr uint16_t kBufferB = 0x03E6;
constexpr uint16_t kBufferBl = 0x07CC;
constexpr uint32_t kCorStepDividend = 0x1F0000;

constexpr uint16_t kAnalogBiasCfg = 0x2C;
constexpr uint16_t kAnalogVoltage0 = 0x30;
constexpr uint16_t kAnalogVoltage1 = 0x34;
constexpr uint16_t kAnalogVoltage2 = 0x38;
constexpr uint16_t kBiasDco = 0x0050;
constexpr uint16_t kAnalogBroadcast = 0x100;
constexpr size_t kAnalogSize = 0x200;
constexpr unsigned kReceivers = 22;
constexpr uint64_t kTicksPerPeriodUnit = 600;  // 31.25 us at 19.2 MHz

// Analog block of receiver i (0..21).
constexpr uint16_t analog_rx_base(unsigned i) {
    return static_cast<uint16_t>(((16 * (i / 11 + 1)) | (i % 11 + 1)) * 4);
}
}  // namespace zrk21s

// How a panel answers the tuning settings, with a known best value per
// group: the TX phase of a TX phase group and the correlation phase of a
// correlator group each add weight x |programmed - best| to every node they
// drive or sense; the LNA offset of a receiver adds weight x (programmed -
// best), so its column crosses 0 at its best offset. The offset waveform of
// an offset block (DAC 1: receivers 0-10, DAC 2: 11-21; its phase is where
// the waveform RAM has its trough) adds weight x (8 - |phase - best|) to
// the nodes of its receivers while the phase is within 8 of the best, and
// nothing when it is further away or the waveform is flat. A
// self-capacitance sample is weight x (zero - DAC value), the DAC value
// being coarse x 16 + fine of the receiver that reads it: each electrode
// crosses 0 at its own value.
struct TuningResponse {
    std::vector<uint16_t> tx_group_last;    // last chip TX line of each TX phase group
    std::vector<uint16_t> corr_group_last;  // last receiver of each correlator group
    std::vector<int> tx_best;               // per TX phase group
    std::vector<int> corr_best;             // per correlator group
    std::vector<int> lna_best;              // per receiver
    std::vector<int> offset_best;           // per offset block, -16..15
    std::vector<int> column_zero;           // per receiver: self-capacitance columns
    std::vector<int> row_zero;              // per chip TX line: self-capacitance rows
    int tx_weight = 8;
    int corr_weight = 2;
    int lna_weight = 10;
    int offset_weight = 6;
    int self_weight = 4;
};

class Zrk21sModel : public ZrkMultidriveScan {
  public:
    // Makes a ZRK21S the controller's model (CRC mode on) and puts it in its
    // reset state, as after power-up with the reset pin released.
    static std::shared_ptr<Zrk21sModel> attach(SimController& c = SimController::instance());
    Zrk21sModel();

    // ---- panel ----
    // Frames are rendered from `scene` through `wiring` (which chip line
    // carries which panel row and column); without a scene frames are 0.
    // (The last image and frame times: ZrkMultidriveScan.)
    void set_scene(std::shared_ptr<PanelScene> scene, const ZrkPolarityWiring& wiring);
    // (The mutual scan frequency of the oscillator word in 0x6026, which the
    // scene follows: ZrkMultidriveScan::mutual_scan_khz.)

    // ---- scan engine ----
    // (Mode, frame count, period and poll(): ZrkMultidriveScan.)
    // Paused in test-pause mode, waiting for the release.
    bool paused();
    // Pauses raised and releases taken since attach.
    uint32_t pauses();
    uint32_t releases();
    // Words of one frame for the current registers: (steps + background
    // rows) x sense lines.
    uint32_t frame_words(SimController& c = SimController::instance());
    // Background-scan rows after the mutual steps: with YCFG bit 13 one per
    // entry of the background-scan list (0x0D71), at most 3.
    unsigned background_rows(SimController& c = SimController::instance());
    // Runs the scan on by up to n frames now (a single shot one, then
    // stops): a frame paused between its self-capacitance electrode sets and
    // released goes on first. Answers the frames begun; stops at a pause.
    uint32_t step(SimController& c = SimController::instance(), uint32_t n = 1);

    // Nodes answer the tuning settings as `r` says (on top of the scene);
    // an empty response turns that off.
    void set_tuning_response(const TuningResponse& r);

    // ---- test access (and the analog file, unlock and refusals of ZrkSimChip) ----
    uint32_t crc_errors();

    // ---- faults and timing ----
    // (Busy polls of 0x602C, product ID and a stuck line: ZrkSimChip.)
    // (The oscillator curve, set_dco_limits: ZrkMultidriveScan.)

    // ---- SimModel ----
    uint16_t on_read(SimController& c, uint16_t addr, uint16_t stored) override;
    bool reads_hooked(uint16_t addr, size_t n) override;
    bool on_write(SimController& c, uint16_t addr, uint16_t value) override;
    void on_transaction_end(SimController& c, bool read, uint16_t addr, uint16_t count) override;
    void on_reset_released(SimController& c) override;
    void on_crc_error(SimController& c, uint16_t addr, uint16_t count) override;

  private:
    void reset_defaults(SimController& c, bool soft);
    void update_line(SimController& c) override;
    uint32_t run_frames(SimController& c, uint32_t n) override;
    bool held_locked() const override;
    bool resumes_locked() const override { return in_frame_ && !paused_; }
    uint32_t resume_frame(SimController& c) override;
    void scan_command(SimController& c, uint16_t value);
    const char* dco_missing(SimController& c) const;
    const char* rxcal_missing(SimController& c) const;
    const char* scan_missing(SimController& c) const;
    void write_frame(SimController& c, uint32_t frame);
    void special_read_snapshot(SimController& c);
    void release_pause(SimController& c, bool stopping);
    // Per chip TX line and receiver, what the programmed tuning settings add.
    std::vector<int32_t> tuning_terms(SimController& c);
    // The self-capacitance part of a frame: the column words at 726 and the
    // row words at 748 that the scan mode asks for (words grows to hold them).
    void self_cap_words(SimController& c, const std::vector<uint8_t>& sense,
                        std::vector<uint16_t>* words);
    // Completes the frame held in pending_: buffer, ready bit, and the end of
    // a single shot.
    void complete_frame(SimController& c);
    // Raises the next pause of the frame in progress.
    void pause_frame(SimController& c);

    // Chip state, changed by the hooks under mu_ (controller lock held).
    uint32_t crc_errors_ = 0;
    uint32_t dco_busy_left_ = 0;
    bool dco_armed_ = false;
    bool reset_since_dco_ = true;
    std::vector<uint16_t> port_;  // special-read snapshot
    size_t port_pos_ = 0;

    // Engine state beyond ZrkMultidriveScan's, under its emu_.
    bool paused_ = false;
    // A frame between its self-capacitance electrode sets: the pauses still
    // to come after the one held, and the frame's words until its buffer is
    // written.
    bool in_frame_ = false;
    unsigned pauses_left_ = 0;
    uint64_t resume_ticks_ = 0;  // when the set after a release is scanned
    std::vector<uint16_t> pending_;
    uint32_t pauses_ = 0, releases_ = 0;
    TuningResponse tuning_;
};

}  // namespace sim
