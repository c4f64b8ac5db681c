// The simulated ZRK21S's Kord microcontroller, on top of the ZRK21S model
// (zrk21s_model.h):
// - instruction RAM 0x3000..0x57FF (10,240 words) takes host writes only
//   while 0x6052 holds the RAM-access value and the Kord is stopped; other
//   writes are dropped and counted. The Kord knows an image once all of its
//   words arrived since the last one: word 10,237 holds the modes it serves
//   (1 active, 2 idle, 4 partial-scan touch-to-wake, 8 self-capacitance
//   touch-to-wake), 10,238 its protocol (12), 10,239 its version. A write
//   into the instruction RAM forgets the image until the load is complete;
//   a reset clears the RAM (no image);
// - CPU control 0x6051: 1 starts the Kord on the command in 0x6009, 0 stops
//   it at once; it reads 1 while the Kord runs;
// - a start needs a known image of protocol 12, the
//   mailbox marker at 0x0BB2 (the firmware takes it: the word reads 0
//   afterwards), the polarity flag 0x0BBE = 0 and the touch-to-wake block in
//   place (0x0D8A = 1); idle commands (0x0001 partial, 0x0003 self-cap)
//   also need the idle flag 0x0DD1 = 1 and, for the partial scan, a cycle
//   count in 0x6015 from bit 12; touch-to-wake (0x0034) needs 0x0DD1 = 0
//   and the run-time block (0x0BB8 = 998); the active scan (0x0011) needs
//   0x0DD1 = 0. A start missing any of it is refused: the CPU stays stopped
//   and nothing is ever reported. An image that does not serve the command
//   (its flags) runs, but scans and reports nothing until it is stopped;
// - commands to a running Kord (0x6009): 0x0000 ends the idle scan, 0x0031
//   leaves it for the active scan (when the image serves one), 0x0034
//   continues touch-to-wake after a report, 0x000F (abort) and 0xF00F
//   (deactivate) stop the CPU after a configurable number of CPU-control
//   reads, or never (a fault);
// - the active scan (0x0011): the Kord programs the scan mode and command
//   from their copies 0x0CB1/0x0CB2 and the ZRK21S scan engine runs; the
//   Kord stops it when it stops;
// - idle scans (step_kord, or poll_kord at the period in 0x600B): a
//   scripted touch or the watched scene (a contact reaching the idle
//   threshold: 0x600C for the partial scan, 0x6010 for self-cap; any signal
//   when it is 0 or below) reports 0xF1FA; an early wake-up 0xDEED, a
//   watchdog 0x8BAD. Reports carry no frame, and the scene is measured
//   against the threshold alone (not the baseline at 0x07CC). After a
//   report the idle scan holds until the host takes it back;
// - touch-to-wake scans: a scripted double tap reports 0xCAFE, scripted
//   strokes or a raw feed are written at the feed address (0x0E00 unless
//   set) with the address in 0x0C7C and the size in bytes in 0x0C7D, then
//   0xFEED; the watched gestures (ttw_gestures.h) report the same once due.
//   A gesture of more strokes than 0x0C7E allows (when set) reports 0xDE02,
//   a multi-finger one 0xDE04, when 0x0DFD enables gesture errors (else
//   they pass unreported). With 0x0C80 = 1 (single-stroke gestures) each
//   stroke of a symbol is a feed of its own. After a report nothing comes
//   until the continue command;
// - logging: with a control word in 0x0DD4 every Kord scan that reports
//   nothing else posts a log status 0xDC00 | what (0x10 frame, 0x41
//   baseline, 0x100 shared memory, as asked; the data itself is not
//   modelled) and waits for the unpause word in 0x0DD5, which it takes;
// - every report leaves its word in 0x600A and raises status bit 9 (gated
//   by 0x6003 bit 0x0200).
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
#include "controller/zrk21s_model.h"

namespace sim {

namespace zrk21s {
constexpr uint16_t kRegKordCommand = 0x6009;
constexpr uint16_t kRegKordStatus = 0x600A;
constexpr uint16_t kRegMutIdlePthd = 0x600C;
constexpr uint16_t kRegSelfIdlePthd = 0x6010;
constexpr uint16_t kRegIdleBaselinePeriod = 0x6014;
constexpr uint16_t kRegCpuCtrl = 0x6051;
constexpr uint16_t kRegKordRamAccess = 0x6052;
constexpr uint16_t kKordIram = 0x3000;
constexpr uint16_t kKordImageWords = 10240;
constexpr uint16_t kKordFlagsWord = 10237;
constexpr uint16_t kKordProtocolWord = 10238;
constexpr uint16_t kKordVersionWord = 10239;
constexpr uint16_t kKordProtocol = 12;
constexpr uint16_t kCpuRun = 1;

// Kord shared words.
constexpr uint16_t kMemMailbox = 0x0BB2;
constexpr uint16_t kMemFrameWords = 0x0BB8;
constexpr uint16_t kFrameWordsValue = 998;
constexpr uint16_t kMemPolarityFlag = 0x0BBE;
constexpr uint16_t kMemFeedAddr = 0x0C7C;
constexpr uint16_t kMemFeedSize = 0x0C7D;
constexpr uint16_t kMemStrokeCount = 0x0C7E;
constexpr uint16_t kMemStrokeTimeout = 0x0C80;
constexpr uint16_t kMemTtwIdleRate = 0x0C93;
constexpr uint16_t kMemTtwBlockMark = 0x0D8A;
constexpr uint16_t kMemScanModeCopy = 0x0CB1;
constexpr uint16_t kMemScanCommandCopy = 0x0CB2;
constexpr uint16_t kMemIdleFlag = 0x0DD1;
constexpr uint16_t kMemLogControl = 0x0DD4;
constexpr uint16_t kMemLogUnpause = 0x0DD5;
constexpr uint16_t kMemTtwErrorEnable = 0x0DFD;
constexpr uint16_t kDefaultFeedAddr = 0x0E00;

constexpr uint16_t kFlagActive = 1;
constexpr uint16_t kFlagIdle = 2;
constexpr uint16_t kFlagTtwPsi = 4;
constexpr uint16_t kFlagTtwSci = 8;

constexpr uint16_t kCmdStopIdle = 0x0000;
constexpr uint16_t kCmdIdlePartial = 0x0001;
constexpr uint16_t kCmdIdleSelfCap = 0x0003;
constexpr uint16_t kCmdAbort = 0x000F;
constexpr uint16_t kCmdActive = 0x0011;
constexpr uint16_t kCmdIdleToActive = 0x0031;
constexpr uint16_t kCmdTtw = 0x0034;
constexpr uint16_t kCmdDeactivate = 0xF00F;

constexpr uint16_t kStatDoubleTap = 0xCAFE;
constexpr uint16_t kStatFeed = 0xFEED;
constexpr uint16_t kStatErrLength = 0xDE01;
constexpr uint16_t kStatErrStrokes = 0xDE02;
constexpr uint16_t kStatErrFingers = 0xDE04;
constexpr uint16_t kStatIdleTouch = 0xF1FA;
constexpr uint16_t kStatEarlyWake = 0xDEED;
constexpr uint16_t kStatIdleWatchdog = 0x8BAD;
constexpr uint16_t kStatTtwWatchdog = 0x7BAD;
constexpr uint16_t kStatLog = 0xDC00;

// A Kord image as the driver loads it: 10,240 words, the mode flags,
// protocol and version words in place and a recognisable body.
std::vector<uint16_t> kord_image(uint16_t flags, uint16_t version = 0x0100,
                                 uint16_t protocol = kKordProtocol);
// The firmware container of `images` (slot k = mode k), in bytes, as the
// host hands it to the driver.
std::vector<uint8_t> kord_container(const std::vector<std::vector<uint16_t>>& images);
}  // namespace zrk21s

class Zrk21sKordModel : public Zrk21sModel {
  public:
    enum class Role { kNone, kActive, kIdle, kTtw };
    // Scripted reports. kTouch, kEarlyWake, kIdleWatchdog fire on idle
    // scans; the rest on touch-to-wake scans.
    enum class Report {
        kTouch,
        kEarlyWake,
        kIdleWatchdog,
        kDoubleTap,
        kFeed,    // the scripted feed words
        kStatus,  // the scripted status word alone
    };

    static constexpr uint32_t kNeverStops = 0xFFFFFFFFu;

    using SceneClock = std::function<uint64_t()>;

    // Makes a ZRK21S with its Kord the controller's model (CRC mode on), in
    // its reset state.
    static std::shared_ptr<Zrk21sKordModel> attach(SimController& c = SimController::instance());

    // ---- state ----
    bool running();
    Role role();
    // Waiting for a gesture (touch-to-wake, not held after a report).
    bool ttw_armed();
    // Flags, protocol and version of the image the Kord knows (0 when none).
    uint16_t image_flags();
    uint16_t image_protocol();
    uint16_t image_version();
    // Flags word of every image completed since attach, in order.
    std::vector<uint16_t> loads();
    // Instruction-RAM writes dropped (window closed, or Kord running).
    uint32_t iram_violations();
    // Starts refused, and why the last one was (empty when none was).
    uint32_t start_refusals();
    std::string last_start_refusal();
    uint32_t kord_scans();
    // Kord scans so far times the scan period (the default scene clock).
    uint64_t kord_time_us(SimController& c = SimController::instance());
    // Status words reported since attach, in order.
    std::vector<uint16_t> reports();

    // ---- script ----
    // A report `after` Kord scans from now (0: the next one) of the role it
    // belongs to. kFeed takes `words` (written as they are) and announces
    // `announce_bytes` in 0x0C7D (0: the words' size); kStatus posts
    // `status` alone.
    void script(Report what, uint32_t after = 0);
    void script_feed(std::vector<uint16_t> words, uint16_t announce_bytes = 0, uint32_t after = 0);
    void script_strokes(const TtwGesture& g, TtwFeedStyle style = TtwFeedStyle::kSeparated,
                        uint32_t after = 0);
    void script_status(uint16_t status, uint32_t after = 0);
    // Idle scans measure `scene` (null: only scripted reports) at scene time
    // `now_us` (empty: Kord scans times their period).
    void watch_scene(std::shared_ptr<PanelScene> scene, SceneClock now_us = {});
    // Touch-to-wake scans report `gestures` (scene times, repeating every
    // `loop_us` when not 0) once due on the same clock; those that started
    // before touch-to-wake was entered are not reported.
    void watch_gestures(std::vector<TtwGesture> gestures, uint64_t loop_us = 0);
    // Runs n Kord scans; answers how many ran.
    uint32_t step_kord(SimController& c = SimController::instance(), uint32_t n = 1);
    // Runs the Kord scans whose period (0x600B) the Rovo clock has passed,
    // and the scan engine's frames.
    uint32_t poll_kord(SimController& c = SimController::instance());

    // CPU-control reads after abort or deactivate before the CPU reads 0
    // (kNeverStops: only CPU control 0 stops it).
    void set_stop_delay(uint32_t reads);
    void set_feed_address(uint16_t addr);

    // ---- SimModel ----
    uint16_t on_read(SimController& c, uint16_t addr, uint16_t stored) override;
    bool reads_hooked(uint16_t addr, size_t n) override;
    bool on_write(SimController& c, uint16_t addr, uint16_t value) override;
    void on_transaction_end(SimController& c, bool read, uint16_t addr, uint16_t count) override;
    void on_reset_asserted(SimController& c) override;
    void on_reset_released(SimController& c) override;

  private:
    struct Scripted {
        Report what;
        uint32_t due;  // Kord scan at which it fires
        std::vector<uint16_t> words = {};
        uint16_t announce = 0;
        uint16_t status = 0;
    };
    struct Fired {
        uint16_t status = 0;
        std::vector<uint16_t> feed = {};  // written at the feed address when not empty
        uint16_t announce = 0;
        bool log = false;
    };
    // A copy of a field, taken under our lock.
    template <class T>
    T locked(const T& field) {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        return field;
    }
    static bool idle_report(Report r) {
        return r == Report::kTouch || r == Report::kEarlyWake || r == Report::kIdleWatchdog;
    }
    void reset_kord_locked();
    void stop_kord_locked(SimController& c);
    const char* start_missing_locked(SimController& c, uint16_t command);
    void start_locked(SimController& c);
    void command_locked(SimController& c, uint16_t value);
    void run_active_scan(SimController& c, bool on);
    bool scene_touch(SimController& c, uint64_t now);
    bool gesture_due_locked(SimController& c, uint64_t now, Fired* out);
    uint64_t scene_now_locked(SimController& c);
    uint64_t kord_period_us(SimController& c);
    void post(SimController& c, const Fired& f);

    // Never held around a controller call from outside a hook (hooks run
    // under the controller's lock, so that order must not be reversed).
    std::recursive_mutex kmu_;
    bool running_ = false;
    Role role_ = Role::kNone;
    bool armed_ = false;   // touch-to-wake waits for a gesture
    bool held_ = false;    // idle: reported, waiting for the host
    bool paused_ = false;  // logging: waits for the unpause word
    bool stopping_ = false;
    uint32_t stop_left_ = 0;
    uint32_t stop_delay_ = 1;
    uint16_t command_ = 0;
    uint16_t feed_addr_ = zrk21s::kDefaultFeedAddr;
    // Image bookkeeping.
    std::vector<bool> written_;
    uint32_t written_count_ = 0;
    bool known_ = false;
    uint16_t flags_ = 0, protocol_ = 0, version_ = 0;
    std::vector<uint16_t> loads_;
    uint32_t violations_ = 0;
    uint32_t refusals_ = 0;
    std::string last_refusal_;
    // Scans and reports.
    uint32_t scans_ = 0;
    uint64_t scans_since_start_ = 0;
    uint64_t scan_start_ticks_ = 0;
    std::vector<uint16_t> reports_;
    std::deque<Scripted> script_;
    std::deque<Fired> pending_;  // single-stroke pieces of a symbol
    std::shared_ptr<PanelScene> scene_;
    SceneClock scene_now_;
    std::vector<TtwGesture> gestures_;
    uint64_t gesture_loop_us_ = 0;
    uint64_t next_play_ = 0;
    size_t next_gesture_ = 0;
};

}  // namespace sim
