// The simulated ZRK20H's Kord microcontroller, on top of its scan engine
// (zrk20h_scan.h):
// - instruction memory 0x3000..0x4FFF (8,192 words) is plain register space;
//   the Kord knows what it runs by the image's kind word (word 8,189: 1
//   active, 2 idle, 4 or 8 touch-to-wake) and counts every load that starts
//   at 0x3000;
// - CPU control 0x603E: 1 runs, 0 stops at once; it reads 1 while the Kord
//   runs;
// - command register 0x6008: 0x0003 starts the idle scan (idle image only),
//   0x0000 stops it, 0xFA00 arms touch-to-wake (touch-to-wake image only),
//   0xFA02 re-arms it after a report, 0x000F (abort) and 0xF00F (deactivate)
//   stop the CPU after a configurable number of CPU-control reads, or never
//   (a fault);
// - idle scanning: each idle scan (step_idle, or the clock through poll_kord
//   at the period in 0x600A) may fire a scripted report: a touch writes a
//   frame into the ping-pong buffer not written last and a baseline into
//   0x0000, sets the buffer's ready bit and reports 0xF1FA; an early wake-up
//   reports 0xDEED without a frame. The idle scan ends with its report;
// - touch-to-wake: a scripted double tap reports 0xCAFE; no further report
//   comes until the re-arm command;
// - every report leaves its word in 0x6009 and raises the MCU status bit
//   0x0200 (gated by 0x6003 bit 0x0200);
// - the parameter memory 0x0A00..0x0BFF and the baseline memory 0x0000..
//   0x03FF take host writes only while 0x6039 holds their access value;
//   writes with the window closed are dropped (and counted);
// - start preconditions: CPU control = 1 starts the Kord only when an image
//   is in instruction memory (kind word not 0), the parameter block is in
//   place (start marker at 0x0A00, end marker at 0x0BFF), the mailbox holds
//   its initialisation marker (0x0A01) and the RAM window is closed again;
//   otherwise the CPU stays stopped (CPU control reads 0) and nothing is
//   reported. The firmware takes the mailbox marker when it starts (the word
//   reads 0 afterwards), so every start needs a fresh parameter hand-over.
//   The access unlock of 0x6036 plays no part in it on this model;
// - the panel scene: with a scene watched, each idle scan measures it and a
//   contact whose signal reaches the mutual idle threshold (0x600B; any
//   signal when it is 0 or below) wakes the host as a scripted touch does:
//   the scene's frame in the ping-pong buffer, its ready bit and 0xF1FA
//   with the MCU bit. The baseline memory keeps what the host gave (the
//   idle scan does not track the baseline under a touch).
//
// A reset (pin or soft) stops the Kord and forgets scripted reports.
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controller/panel_scene.h"
#include "controller/ttw_gestures.h"
#include "controller/zrk20h_scan.h"

namespace sim {

namespace zrk20h {
constexpr uint16_t kRegKordCommand = 0x6008;
constexpr uint16_t kRegKordStatus = 0x6009;
constexpr uint16_t kRegMutIdlePthd = 0x600B;
constexpr uint16_t kRegKordRamAccess = 0x6039;
constexpr uint16_t kRegCpuCtrl = 0x603E;
constexpr uint16_t kKordIram = 0x3000;
constexpr uint16_t kKordImageWords = 8192;
constexpr uint16_t kKordKindWord = 8189;
constexpr uint16_t kKordProtocolWord = 8190;
constexpr uint16_t kKordVersionWord = 8191;
constexpr uint16_t kKordProtocol = 6;
constexpr uint16_t kCpuRun = 1;  // CPU control: run (0 stops)
constexpr uint16_t kMemBaseline = 0x0000;
constexpr uint16_t kMemParamFirst = 0x0A00;
constexpr uint16_t kMemParamLast = 0x0BFF;

constexpr uint16_t kKindActive = 1;
constexpr uint16_t kKindIdle = 2;
constexpr uint16_t kKindTtwPsi = 4;
constexpr uint16_t kKindTtwSci = 8;

constexpr uint16_t kCmdStopIdle = 0x0000;
constexpr uint16_t kCmdStartIdle = 0x0003;
constexpr uint16_t kCmdAbort = 0x000F;
constexpr uint16_t kCmdDeactivate = 0xF00F;
constexpr uint16_t kCmdTtwStart = 0xFA00;
constexpr uint16_t kCmdTtwContinue = 0xFA02;

constexpr uint16_t kStatDoubleTap = 0xCAFE;
constexpr uint16_t kStatIdleExit = 0xF1FA;
constexpr uint16_t kStatEarlyWake = 0xDEED;

// A Kord image of the kind the driver loads: 8,192 words with the kind and
// version words in place and a recognisable body.
std::vector<uint16_t> kord_image(uint16_t kind, uint16_t version = 0x0100);
// A firmware container (0xFEED 0xBEEF header, 0xBEAD records, checksums)
// holding `images` in directory slots 0.. (an empty image leaves its slot
// absent), as the host hands it to the driver, in bytes.
std::vector<uint8_t> kord_container(const std::vector<std::vector<uint16_t>>& images);
}  // namespace zrk20h

class Zrk20hKordModel : public Zrk20hScanModel {
  public:
    enum class Role { kNone, kIdle, kTtw };
    enum class Report { kTouch, kEarlyWake, kDoubleTap };

    static constexpr uint32_t kNeverStops = 0xFFFFFFFFu;

    // Raw frame of a scene image in the chip's layout; scene time in us.
    using Encoder = std::function<std::vector<uint16_t>(const PanelImage&)>;
    using SceneClock = std::function<uint64_t()>;

    // Makes a ZRK20H with its scan engine and Kord the controller's model.
    static std::shared_ptr<Zrk20hKordModel> attach(SimController& c = SimController::instance());

    // ---- state ----
    bool running();
    Role role();
    bool ttw_armed();
    uint16_t loaded_kind(SimController& c = SimController::instance());
    // Kind word of every image loaded since attach, in order.
    std::vector<uint16_t> loads();
    // Writes to parameter or baseline memory with the window closed.
    uint32_t window_violations();
    // Starts refused for a missing precondition, and why the last one was
    // (for failure messages; empty when none was).
    uint32_t start_refusals();
    std::string last_start_refusal();
    uint32_t idle_scans();
    // Reports made since attach (each one report word in 0x6009).
    uint32_t reports();

    // ---- script ----
    // A report on the idle scan (touch, early wake-up) or in touch-to-wake
    // (double tap) `after` scans from now (0: the next one). Touch reports
    // carry `frame` and `baseline` (empty: a pattern of the frame size).
    void script(Report what, uint32_t after = 0, std::vector<uint16_t> frame = {},
                std::vector<uint16_t> baseline = {});
    // Idle scans measure `scene` (null: none, only scripted reports); a wake
    // frame is `encode` of the scene's image (empty encoder: a pattern), at
    // scene time `now_us` (empty: the Rovo clock in us).
    void watch_scene(std::shared_ptr<PanelScene> scene, Encoder encode = {},
                     SceneClock now_us = {});
    // Touch-to-wake reports the double taps of `gestures` (scene times of
    // the watched scene's clock), again every `loop_us` when not 0; the
    // image has no gesture feed, so drawn gestures wake nothing. Taps begun
    // before touch-to-wake was entered are not seen.
    void watch_gestures(std::vector<TtwGesture> gestures, uint64_t loop_us);
    // Runs n Kord scans (idle or touch-to-wake); answers how many ran.
    uint32_t step_kord(SimController& c = SimController::instance(), uint32_t n = 1);
    // Runs the scans whose period (0x600A) the Rovo clock has passed.
    uint32_t poll_kord(SimController& c = SimController::instance());

    // CPU-control reads after abort or deactivate before the CPU reads 0
    // (kNeverStops: it never stops).
    void set_stop_delay(uint32_t reads);

    // ---- SimModel ----
    uint16_t on_read(SimController& c, uint16_t addr, uint16_t stored) override;
    bool reads_hooked(uint16_t addr, size_t n) override;
    bool on_write(SimController& c, uint16_t addr, uint16_t value) override;
    void on_transaction_end(SimController& c, bool read, uint16_t addr, uint16_t count) override;
    void on_reset_released(SimController& c) override;

  private:
    struct Scripted {
        Report what;
        uint32_t due;  // scan number at which it fires
        std::vector<uint16_t> frame;
        std::vector<uint16_t> baseline;
        bool keep_baseline = false;  // leave the baseline memory as it is
    };
    void fire(SimController& c, const Scripted& s);
    void start_role_locked(SimController& c);
    void reset_kord_locked();
    // The precondition a start is missing (nullptr: none).
    static const char* start_missing(SimController& c);
    // A touch report when the watched scene is touched now.
    bool scene_wake(SimController& c, Scripted* out);
    // A double tap of the watched gestures reported by scene time `now`;
    // with `skip_begun`, first passes those begun before `now`.
    bool double_tap_due_locked(uint64_t now, Scripted* out);

    // Never held around a controller call (hooks run under the controller's
    // lock, so that order must not be reversed).
    std::recursive_mutex kmu_;
    bool running_ = false;
    uint16_t command_ = 0;
    Role role_ = Role::kNone;
    bool armed_ = false;
    bool stopping_ = false;
    uint32_t stop_left_ = 0;
    uint32_t stop_delay_ = 1;
    uint32_t scans_ = 0;
    uint32_t reports_ = 0;
    uint64_t scan_start_ticks_ = 0;
    uint64_t scans_since_start_ = 0;
    uint32_t violations_ = 0;
    uint32_t refusals_ = 0;
    std::string last_refusal_;
    std::vector<uint16_t> loads_;
    std::deque<Scripted> script_;
    std::shared_ptr<PanelScene> scene_;
    Encoder encode_;
    SceneClock scene_now_;
    std::vector<TtwGesture> gestures_;  // by report time
    uint64_t gesture_loop_us_ = 0;
    size_t next_gesture_ = 0;
    uint64_t next_play_ = 0;
    bool skip_begun_ = false;  // touch-to-wake just entered
};

}  // namespace sim
