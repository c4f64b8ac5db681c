// The simulated ZRK20S's Kord microcontroller, on top of its register model
// and scan engine (zrk20s_model.h):
// - instruction RAM 0x3000.. (10,240 words) is plain register space; the Kord
//   knows what it runs by the image's kind word (word 10,237: bit 0 active,
//   bit 1 idle, bit 2 or 3 touch-to-wake) and needs the protocol word
//   (10,238) to be 6; every load that reaches the kind word is counted;
// - Kord control 0x6047: 1 starts the Kord, 0 stops it at once; it reads 1
//   while the Kord runs;
// - the start-sequence check: control = 1 starts the Kord only when an image
//   of protocol 6 is in instruction RAM, the mailbox word 0x0B2E holds its
//   initialisation marker, the polarity flag 0x0B3A is 0, the runtime block
//   is in shared memory (0x0B34 = 0x03BA, the frame buffer B address, and
//   calibrated oscillator limits in 0x0B48/0x0B49 with NMIN <= NMAX) and the
//   host scan is stopped; otherwise it stays stopped (control reads 0) and
//   reports nothing. The firmware takes the mailbox marker as it starts (the
//   word reads 0 afterwards), so every start needs the full sequence;
// - command register 0x6009, read by the Kord when it starts and acted on
//   while it runs: 0x0001 idle scan (idle image only), 0x0032 touch-to-wake
//   (touch-to-wake image only; sent again after a report it re-arms), 0x0000
//   stops the idle scan, 0x000F (abort) and 0xF00F (deactivate) stop the CPU
//   after a configurable number of control reads, or never (a fault);
// - reports leave their word in the status register 0x600A and raise the
//   Kord status bit 0x0200 (gated by 0x6003 bit 0x0200): an idle touch
//   writes a frame into the ping-pong buffer not written last, sets its
//   ready bit and reports 0xF1FA (the idle scan ends with it); an early
//   wake-up reports 0xDEED; in touch-to-wake a double tap reports 0xCAFE and
//   a drawn gesture writes the gesture feed and reports 0xFEED; after a
//   touch-to-wake report nothing more comes until the re-arm command;
// - the gesture feed: word 0x0BF8 holds its address (0x0C20 here, past the
//   shared parameter words) and 0x0BF9 its size in bytes; the feed is the
//   header 0xF001, then per stroke its points (t, r) in 1/128 of a channel
//   pitch, each stroke closed by 0x8000 | points (at most 0x81FF);
// - idle scans follow the frame period (0x600B, written by the idle set-up):
//   step_kord runs them at once, poll_kord on the Rovo clock;
// - injection: scripted reports, a raw feed (for malformed feeds), a status
//   read that fails (the SPI transfer after the next report answers an
//   error), a Kord that never stops.
//
// A reset (pin or soft) stops the Kord and forgets scripted reports.
#pragma once

#include <stdint.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controller/zrk20s_model.h"

namespace sim {

namespace zrk20s {
constexpr uint16_t kKordIram = 0x3000;
constexpr uint16_t kKordImageWords = 10240;
constexpr uint16_t kKordKindWord = 10237;
constexpr uint16_t kKordProtocolWord = 10238;
constexpr uint16_t kKordVersionWord = 10239;
constexpr uint16_t kKordProtocol = 6;
constexpr uint16_t kCpuRun = 1;

constexpr uint16_t kShmFirst = 0x0B2E;
constexpr uint16_t kShmLast = 0x0C1D;
constexpr uint16_t kShmPolarityFlag = 0x0B3A;
constexpr uint16_t kShmBufferB = 0x0B34;
constexpr uint16_t kShmDcoNmin = 0x0B48;
constexpr uint16_t kShmDcoNmax = 0x0B49;
constexpr uint16_t kShmStrokeTimeout = 0x0BFC;
constexpr uint16_t kShmDebug = 0x0C09;
constexpr uint16_t kShmFeedAddr = 0x0BF8;
constexpr uint16_t kShmFeedSize = 0x0BF9;
constexpr uint16_t kFeedBuffer = 0x0C20;
constexpr uint16_t kFeedMaxWords = 602;

constexpr uint16_t kKindActive = 1;
constexpr uint16_t kKindIdle = 2;
constexpr uint16_t kKindTtwPsi = 4;
constexpr uint16_t kKindTtwSci = 8;

constexpr uint16_t kCmdStopIdle = 0x0000;
constexpr uint16_t kCmdStartIdle = 0x0001;
constexpr uint16_t kCmdAbort = 0x000F;
constexpr uint16_t kCmdTtw = 0x0032;
constexpr uint16_t kCmdDeactivate = 0xF00F;

constexpr uint16_t kStatDoubleTap = 0xCAFE;
constexpr uint16_t kStatGesture = 0xFEED;
constexpr uint16_t kStatIdleExit = 0xF1FA;
constexpr uint16_t kStatEarlyWake = 0xDEED;

constexpr uint16_t kFeedHeader = 0xF001;
constexpr uint16_t kFeedStrokeEnd = 0x8000;
constexpr uint16_t kFeedStrokeEndMax = 0x81FF;

// A ZRK20S Kord image: 10,240 words with the kind, protocol and version
// words in place and a recognisable body. The container is
// zrk20h::kord_container (the format is the same for every model).
std::vector<uint16_t> kord_image(uint16_t kind, uint16_t version = 0x0100,
                                 uint16_t protocol = kKordProtocol);
}  // namespace zrk20s

// One point of a drawn stroke as the Kord reports it: t along the TX axis and
// r along the RX axis, in 1/128 of a channel pitch.
struct KordFeedPoint {
    uint16_t t = 0;
    uint16_t r = 0;
};

class Zrk20sKordModel : public Zrk20sModel {
  public:
    enum class Role { kNone, kIdle, kTtw };
    enum class Report { kTouch, kEarlyWake, kDoubleTap, kGesture };

    static constexpr uint32_t kNeverStops = 0xFFFFFFFFu;

    static std::shared_ptr<Zrk20sKordModel> attach(SimController& c = SimController::instance());

    // ---- state ----
    bool running();
    Role role();
    bool ttw_armed();
    uint16_t loaded_kind(SimController& c = SimController::instance());
    // Kind word of every image loaded since attach, in order.
    std::vector<uint16_t> loads();
    // Starts refused by the start-sequence check, and why the last one was.
    uint32_t start_refusals();
    std::string last_start_refusal();
    uint32_t kord_scans();
    uint32_t reports();
    // Commands written to 0x6009 since attach, in order.
    std::vector<uint16_t> commands();

    // ---- script ----
    // A report `after` Kord scans from now (0: the next one). Idle reports
    // (touch, early wake-up) fire on the idle scan, touch-to-wake ones
    // (double tap, gesture) while touch-to-wake is armed. A touch carries
    // `frame` (empty: the scene's frame, or a pattern without a scene).
    void script(Report what, uint32_t after = 0, std::vector<uint16_t> frame = {});
    // A drawn gesture of these strokes (encoded as the feed format says).
    void script_strokes(const std::vector<std::vector<KordFeedPoint>>& strokes, uint32_t after = 0);
    // A gesture whose feed is exactly `words`, announced as `size_bytes`
    // (for malformed feeds).
    void script_raw_feed(std::vector<uint16_t> words, uint16_t size_bytes, uint32_t after = 0);
    // The feed words of some strokes (header, points, stroke ends).
    static std::vector<uint16_t> encode_feed(
        const std::vector<std::vector<KordFeedPoint>>& strokes);
    // Runs n Kord scans; answers how many ran (a report ends the run).
    uint32_t step_kord(SimController& c = SimController::instance(), uint32_t n = 1);
    // Runs the scans whose period (0x600B) the Rovo clock has passed.
    uint32_t poll_kord(SimController& c = SimController::instance());

    // ---- faults ----
    // Control reads after abort or deactivate before the CPU reads 0
    // (kNeverStops: it never stops).
    void set_stop_delay(uint32_t reads);
    // The next report is followed by `times` failing SPI transfers (the
    // driver's status read), answering `result`.
    void fail_status_read_after_report(int times = 1, int32_t result = 0x105);

    // ---- SimModel ----
    uint16_t on_read(SimController& c, uint16_t addr, uint16_t stored) override;
    bool reads_hooked(uint16_t addr, size_t n) override;
    bool on_write(SimController& c, uint16_t addr, uint16_t value) override;
    void on_transaction_end(SimController& c, bool read, uint16_t addr, uint16_t count) override;

  protected:
    void on_chip_reset(SimController& c, bool soft) override;

  private:
    struct Scripted {
        Report what = Report::kTouch;
        uint32_t due = 0;             // Kord scan at which it fires
        std::vector<uint16_t> words;  // touch: frame; gesture: feed
        uint16_t feed_bytes = 0;
        uint64_t t_us = 0;  // scene time of a touch's frame
    };
    void fire(SimController& c, const Scripted& s);
    void start_role_locked(SimController& c);
    void reset_kord_locked();
    const char* start_missing(SimController& c);

    // Never held around a controller call from outside a hook.
    std::recursive_mutex kmu_;
    bool running_ = false;
    Role role_ = Role::kNone;
    bool armed_ = false;
    bool stopping_ = false;
    uint32_t stop_left_ = 0;
    uint32_t stop_delay_ = 1;
    uint32_t scans_ = 0;
    uint32_t reports_ = 0;
    uint64_t scan_start_ticks_ = 0;
    uint64_t scans_since_start_ = 0;
    uint32_t refusals_ = 0;
    std::string last_refusal_;
    std::vector<uint16_t> loads_;
    std::vector<uint16_t> commands_;
    std::deque<Scripted> script_;
    int fail_reads_ = 0;
    int32_t fail_result_ = 0;
};

}  // namespace sim
