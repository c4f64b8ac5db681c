// The simulated ZRK20H Kord microcontroller (see zrk20h_kord_sim.h).
#include "controller/zrk20h_kord_sim.h"

#include <algorithm>

#include "rovo.h"

// The one library header the simulator shares with the driver.
#include "zrkguard/zrk_guard_values.h"

namespace sim {

using namespace zrk20h;

namespace zrk20h {

// The body is a ramp of 7 per word, offset by the kind: for kind 2, word 0 is 0x2222 and word 1 is
// 0x2229. The last three words, 8,189 to 8,191, are then overwritten, so they must be set after
// the loop.
std::vector<uint16_t> kord_image(uint16_t kind, uint16_t version) {
    std::vector<uint16_t> w(kKordImageWords);
    for (uint32_t i = 0; i < kKordImageWords; ++i)
        w[i] = static_cast<uint16_t>((i * 7u + kind * 0x1111u) & 0xFFFFu);
    w[kKordKindWord] = kind;
    w[kKordProtocolWord] = kKordProtocol;
    w[kKordVersionWord] = version;
    return w;
}

namespace {
constexpr uint16_t kContainerMagic0 = 0xFEED;
constexpr uint16_t kContainerMagic1 = 0xBEEF;
constexpr uint16_t kContainerRecordMagic = 0xBEAD;
constexpr size_t kContainerHeaderBytes = 8;
constexpr size_t kContainerRecordBytes = 16;
}  // namespace

// Builds the container in one buffer: an 8-byte header, one 16-byte record per non-empty image,
// then all image words back to back, low byte first. Offsets, ends and sizes are 16-bit word
// counts, so the images together must stay below 65,536 words, and slots must stay below 16 to fit
// the directory bit.
std::vector<uint8_t> kord_container(const std::vector<std::vector<uint16_t>>& images) {
    auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v & 0xFF);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    size_t records = 0;
    for (const auto& img : images)
        if (!img.empty()) ++records;
    // Only non-empty images get a record, so images in slots 0 and 2 with slot 1 empty give 8 + 16
    // * 2 = 40 header bytes.
    const size_t header = kContainerHeaderBytes + kContainerRecordBytes * records;
    size_t data_words = 0;
    for (const auto& img : images) data_words += img.size();
    std::vector<uint8_t> b(header + 2 * data_words, 0);
    put16(b, 0, kContainerMagic0);
    put16(b, 2, kContainerMagic1);
    put16(b, 4, static_cast<uint16_t>(header));
    put16(b, 6, static_cast<uint16_t>(records));
    size_t rec = 0;
    size_t offset = 0;
    for (size_t slot = 0; slot < images.size(); ++slot) {
        const auto& img = images[slot];
        if (img.empty()) continue;
        // The checksum adds bytes, not words: 0x1234 contributes 0x34 + 0x12 = 0x46. Its 32 bits
        // go into the record low half first.
        uint32_t sum = 0;
        for (size_t i = 0; i < img.size(); ++i) {
            put16(b, header + 2 * (offset + i), img[i]);
            sum += (img[i] & 0xFFu) + (img[i] >> 8);
        }
        // The record position counts the images present, while the directory bit comes from the
        // slot. With slot 1 empty, the image of slot 2 uses the second record but carries bit
        // 0x0004.
        const size_t at = kContainerHeaderBytes + kContainerRecordBytes * rec++;
        put16(b, at, kContainerRecordMagic);
        put16(b, at + 2, static_cast<uint16_t>(1u << slot));
        put16(b, at + 4, static_cast<uint16_t>(offset));
        // The end is exclusive and, like the start, counted in words from the first data word: two
        // full images give 0 to 8192 and 8192 to 16384.
        put16(b, at + 6, static_cast<uint16_t>(offset + img.size()));
        put16(b, at + 8, static_cast<uint16_t>(img.size()));
        put16(b, at + 12, static_cast<uint16_t>(sum & 0xFFFF));
        put16(b, at + 14, static_cast<uint16_t>(sum >> 16));
        offset += img.size();
    }
    return b;
}

}  // namespace zrk20h

namespace {
// 0x3000 + 8189 = 0x4FFD, the address where a loaded image leaves its kind word.
constexpr uint16_t kKindAddr = kKordIram + kKordKindWord;
constexpr uint16_t kBaselineLast = 0x03FF;
constexpr uint64_t kUsPerSec = 1000000;

// Whole seconds and the remainder are scaled separately, so the product with 1,000,000 does not
// overflow for large tick counts. At 1,000 ticks per second, 2,500 ticks give 2,000,000 + 500,000
// us.
uint64_t rovo_time_us() {
    const uint64_t t = rovo_sysclock_get_hw_ticks();
    return t / ROVO_HW_TICKS_PER_SEC * kUsPerSec +
           t % ROVO_HW_TICKS_PER_SEC * kUsPerSec / ROVO_HW_TICKS_PER_SEC;
}
}  // namespace

std::shared_ptr<Zrk20hKordModel> Zrk20hKordModel::attach(SimController& c) {
    return attach_chip<Zrk20hKordModel>(c);
}

bool Zrk20hKordModel::running() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return running_;
}

Zrk20hKordModel::Role Zrk20hKordModel::role() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return role_;
}

// False between a double-tap report and the re-arm command, although the role stays kTtw
// throughout.
bool Zrk20hKordModel::ttw_armed() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return role_ == Role::kTtw && armed_;
}

// Reads the word from the simulated memory on each call, so it follows what is there now, while
// loads() keeps the history.
uint16_t Zrk20hKordModel::loaded_kind(SimController& c) {
    return c.peek(kKindAddr);
}

std::vector<uint16_t> Zrk20hKordModel::loads() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return loads_;
}

uint32_t Zrk20hKordModel::window_violations() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return violations_;
}

uint32_t Zrk20hKordModel::start_refusals() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return refusals_;
}

std::string Zrk20hKordModel::last_start_refusal() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return last_refusal_;
}

// Scene, encoder and clock change under one lock, so scene_wake copies a matching set and never
// mixes an old encoder with a new scene.
void Zrk20hKordModel::watch_scene(std::shared_ptr<PanelScene> scene, Encoder encode,
                                  SceneClock now_us) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    scene_ = std::move(scene);
    encode_ = std::move(encode);
    scene_now_ = std::move(now_us);
}

uint32_t Zrk20hKordModel::idle_scans() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return scans_;
}

uint32_t Zrk20hKordModel::reports() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return reports_;
}

void Zrk20hKordModel::set_stop_delay(uint32_t reads) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    // Copied into stop_left_ when an abort or deactivate arrives, so a stop already in progress
    // keeps its old count.
    stop_delay_ = reads;
}

void Zrk20hKordModel::script(Report what, uint32_t after, std::vector<uint16_t> frame,
                             std::vector<uint16_t> baseline) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    // step_kord raises scans_ before it compares, hence the + 1: with scans_ at 10 and after = 0
    // the report is due at scan 11, the very next one. scans_ counts idle and touch-to-wake scans
    // alike and survives resets.
    script_.push_back(Scripted{what, scans_ + after + 1, std::move(frame), std::move(baseline)});
}

// Called with kmu_ held. The counters, the load history, the stop delay and the watched scene and
// gestures are kept; only the run state, the last command and the script go.
void Zrk20hKordModel::reset_kord_locked() {
    running_ = false;
    command_ = 0;
    role_ = Role::kNone;
    armed_ = false;
    stopping_ = false;
    stop_left_ = 0;
    script_.clear();
}

// Checks the preconditions in a fixed order and names the first one that fails. The text is a
// string literal, so the caller may keep the pointer.
const char* Zrk20hKordModel::start_missing(SimController& c) {
    if (c.peek(kKindAddr) == 0) return "no image in instruction memory";
    if (c.peek(ZRK20H_KORD_PARAM_START_ADDR) != ZRK20H_KORD_PARAM_START_MARKER)
        return "parameter block start marker missing";
    if (c.peek(ZRK20H_KORD_PARAM_END_ADDR) != ZRK20H_KORD_PARAM_END_MARKER)
        return "parameter block end marker missing";
    if (c.peek(ZRK20H_KORD_MAILBOX_ADDR) != ZRK_KORD_MAILBOX_INIT_MARKER)
        return "mailbox initialisation marker missing";
    if (c.peek(kRegKordRamAccess) != ZRK20H_KORD_RAM_ACCESS_CLOSED) return "RAM window still open";
    return nullptr;
}

void Zrk20hKordModel::watch_gestures(std::vector<TtwGesture> gestures, uint64_t loop_us) {
    // double_tap_due_locked stops at the first gesture not yet reported, which is right only if
    // the list is ordered by report time.
    std::sort(gestures.begin(), gestures.end(),
              [](const TtwGesture& a, const TtwGesture& b) { return a.report_us < b.report_us; });
    std::lock_guard<std::recursive_mutex> g(kmu_);
    gestures_ = std::move(gestures);
    gesture_loop_us_ = loop_us;
    next_gesture_ = 0;
    next_play_ = 0;
}

// Walks a cursor of gesture index and play number through the list; the caller holds kmu_. A
// gesture's time is play * loop + its own time: with a loop of 1,000,000 us, play 2 and report_us
// 300,000 it is due at 2,300,000.
bool Zrk20hKordModel::double_tap_due_locked(uint64_t now, Scripted* out) {
    auto advance = [this] {
        // Without a loop the index stays at the end of the list, and no further tap is found until
        // watch_gestures sets a new one.
        if (++next_gesture_ == gestures_.size() && gesture_loop_us_ != 0) {
            next_gesture_ = 0;
            ++next_play_;
        }
    };
    // Done once per entry into touch-to-wake, at the first look at the gestures. The cursor moves
    // past gestures begun before now and stops at the first that starts at now or later.
    if (skip_begun_) {
        skip_begun_ = false;
        const size_t n = gestures_.size();
        for (size_t k = 0; k < n && next_gesture_ < gestures_.size(); ++k) {
            if (next_play_ * gesture_loop_us_ + gestures_[next_gesture_].start_us >= now) break;
            advance();
        }
    }
    while (next_gesture_ < gestures_.size()) {
        const TtwGesture& ges = gestures_[next_gesture_];
        if (now < next_play_ * gesture_loop_us_ + ges.report_us) return false;
        // Due gestures that are no single-finger double tap are consumed without a report, and the
        // search goes on with the next one.
        const bool tap = ges.kind == TtwGesture::Kind::kDoubleTap && !ges.multi_finger;
        advance();
        if (!tap) continue;
        *out = Scripted{Report::kDoubleTap, 0, {}, {}};
        return true;
    }
    return false;
}

// Runs without kmu_ held by the caller's step, and fills a touch report if the panel is touched at
// this moment. The caller must check the role again before it uses the answer.
bool Zrk20hKordModel::scene_wake(SimController& c, Scripted* out) {
    std::shared_ptr<PanelScene> scene;
    Encoder encode;
    SceneClock now_us;
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        scene = scene_;
        encode = encode_;
        now_us = scene_now_;
    }
    if (!scene) return false;
    // Measured without our lock: the scene and the encoder take their own,
    // and the encoder reads registers.
    const uint64_t t = now_us ? now_us() : rovo_time_us();
    // The threshold register is read as signed: 0xFFFF means -1, so any signal above 0 wakes. At
    // 100, a peak of 99.5 does not wake and 100 does.
    const int16_t pthd = static_cast<int16_t>(c.peek(kRegMutIdlePthd));
    const double peak = scene->peak_signal(t);
    if (pthd > 0 ? peak < pthd : peak <= 0) return false;
    out->what = Report::kTouch;
    out->due = 0;
    out->frame = encode ? encode(scene->render(t)) : std::vector<uint16_t>{};
    out->baseline.clear();
    out->keep_baseline = true;
    return true;
}

// Derives the role from the last command and the kind bits of the loaded image; the caller holds
// kmu_. A command the image does not serve gives kNone, with the CPU still running.
void Zrk20hKordModel::start_role_locked(SimController& c) {
    // The role a command asks for runs only on an image that serves it.
    const uint16_t kind = c.peek(kKindAddr);
    Role want = Role::kNone;
    if (command_ == kCmdStartIdle && (kind & kKindIdle) != 0) want = Role::kIdle;
    if ((command_ == kCmdTtwStart || command_ == kCmdTtwContinue) &&
        (kind & (kKindTtwPsi | kKindTtwSci)) != 0)
        want = Role::kTtw;
    // poll_kord counts scans from this moment. Repeating a start command in the same role leaves
    // the count alone, so scans already due are not lost.
    if (want != role_) {
        scan_start_ticks_ = rovo_sysclock_get_hw_ticks();
        scans_since_start_ = 0;
    }
    if (want == Role::kTtw && role_ != Role::kTtw) skip_begun_ = true;
    role_ = want;
    armed_ = want == Role::kTtw;
}

// Each pass is one scan, and a report ends the call early: if the third of five scans fires, the
// answer is 3. It also ends when the Kord is stopped, stopping or without a role.
uint32_t Zrk20hKordModel::step_kord(SimController& c, uint32_t n) {
    // The scene time of these scans, read without our lock: the clock reads
    // the frame source, which takes its own.
    SceneClock now_us;
    bool watching = false;
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        now_us = scene_now_;
        watching = !gestures_.empty() && role_ == Role::kTtw;
    }
    // Read once per call, so all n scans look for gestures at the same scene time.
    const uint64_t scene_t = watching ? (now_us ? now_us() : rovo_time_us()) : 0;
    uint32_t done = 0;
    for (; done < n; ++done) {
        Scripted fired;
        bool fire_now = false;
        bool idle = false;
        {
            std::lock_guard<std::recursive_mutex> g(kmu_);
            if (!running_ || stopping_ || role_ == Role::kNone) break;
            ++scans_;
            ++scans_since_start_;
            idle = role_ == Role::kIdle;
            if (idle || armed_) {
                // Takes the first entry in script order that suits the role and is due. Entries
                // for the other role stay queued, and an overdue one fires at the next suitable
                // scan.
                for (auto it = script_.begin(); it != script_.end(); ++it) {
                    const bool matches =
                        idle ? it->what != Report::kDoubleTap : it->what == Report::kDoubleTap;
                    if (!matches || it->due > scans_) continue;
                    fired = std::move(*it);
                    // Erasing invalidates the iterator, so the loop must be left by the break
                    // below before it is advanced.
                    script_.erase(it);
                    fire_now = true;
                    ++reports_;
                    // An idle report ends the idle scan; a touch-to-wake
                    // report waits for the re-arm.
                    if (idle)
                        role_ = Role::kNone;
                    else
                        armed_ = false;
                    break;
                }
                // Watched gestures come second to the script and are looked at only while armed.
                if (!fire_now && !idle && watching && double_tap_due_locked(scene_t, &fired)) {
                    fire_now = true;
                    ++reports_;
                    armed_ = false;
                }
            }
        }
        // No scripted report: the idle scan measures the panel.
        if (!fire_now && idle && scene_wake(c, &fired)) {
            std::lock_guard<std::recursive_mutex> g(kmu_);
            // The host may have taken the scan back meanwhile.
            if (running_ && !stopping_ && role_ == Role::kIdle) {
                role_ = Role::kNone;
                ++reports_;
                fire_now = true;
            }
        }
        if (fire_now) {
            // Called after kmu_ is released, because fire takes the controller's lock, which must
            // come before kmu_.
            fire(c, fired);
            // The break skips the loop's own increment, so the scan that fired is counted here.
            ++done;
            break;
        }
    }
    return done;
}

// Runs the scans the clock owes since the role began, less those already run, including ones
// stepped by hand. With a period of 100 ticks, a start at 1000, now at 1350 and one scan done, 3 -
// 1 = 2 are due.
uint32_t Zrk20hKordModel::poll_kord(SimController& c) {
    const uint64_t period = period_ticks(c);
    if (period == 0) return 0;
    const uint64_t now = rovo_sysclock_get_hw_ticks();
    uint64_t due;
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        // A start later than the time read above would make the unsigned subtraction wrap to a
        // huge count.
        if (!running_ || role_ == Role::kNone || now < scan_start_ticks_) return 0;
        const uint64_t elapsed = (now - scan_start_ticks_) / period;
        due = elapsed > scans_since_start_ ? elapsed - scans_since_start_ : 0;
    }
    return step_kord(c, static_cast<uint32_t>(due > 0xFFFFFFFFu ? 0xFFFFFFFFu : due));
}

void Zrk20hKordModel::fire(SimController& c, const Scripted& s) {
    // The report as one step on the chip.
    SimController::Guard cg(c);
    uint16_t word = kStatDoubleTap;
    uint16_t bits = kStatusMcu;
    if (s.what == Report::kTouch) {
        word = kStatIdleExit;
        const uint32_t n = frame_words(c);
        std::vector<uint16_t> frame = s.frame;
        std::vector<uint16_t> baseline = s.baseline;
        // Given data is cut or zero-padded to the frame size. The pattern tests below look at
        // s.frame and s.baseline, since the copies are no longer empty after this.
        frame.resize(n, 0);
        baseline.resize(n, 0);
        if (s.frame.empty())
            for (uint32_t i = 0; i < n; ++i) frame[i] = static_cast<uint16_t>(0x4000u + i);
        if (s.baseline.empty())
            for (uint32_t i = 0; i < n; ++i) baseline[i] = static_cast<uint16_t>(0x2000u + i);
        // The frame goes to the buffer not written last: with the last-buffer-A bit set it lands
        // in B, and the bit is then cleared so the next touch goes to A.
        const bool to_b = (c.peek(kRegStatus) & kStatusLastBufA) != 0;
        uint16_t base = c.peek(to_b ? kRegBufferB : kRegBufferA);
        if (base == 0) base = to_b ? kDefaultBufferB : kDefaultBufferA;
        // The frame is clipped at the end of register space, and the baseline, which starts at 0,
        // is clipped at the frame's base so it cannot overwrite the frame just written.
        const uint32_t room = kRegisterCount - base;
        c.poke_block(base, frame.data(), n < room ? n : room);
        if (!s.keep_baseline) c.poke_block(kMemBaseline, baseline.data(), n < base ? n : base);
        const uint16_t kept = static_cast<uint16_t>(c.peek(kRegStatus) & ~kStatusLastBufA);
        c.poke(kRegStatus, static_cast<uint16_t>(kept | (to_b ? 0 : kStatusLastBufA)));
        bits = static_cast<uint16_t>(bits | (to_b ? kStatusReadyB : kStatusReadyA));
    } else if (s.what == Report::kEarlyWake) {
        word = kStatEarlyWake;
    }
    // The report word is in place before the status is raised, so a host that answers the
    // interrupt finds it.
    c.poke(kRegKordStatus, word);
    raise_status(c, bits);
}

// Reads of CPU control are what completes a delayed stop: with a delay of 1, the first read after
// an abort gives 1 and the second gives 0.
uint16_t Zrk20hKordModel::on_read(SimController& c, uint16_t addr, uint16_t stored) {
    if (addr == kRegCpuCtrl) {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        if (stopping_) {
            // Tested before the countdown, which would otherwise wear the marker down like an
            // ordinary count.
            if (stop_left_ == kNeverStops) return kCpuRun;
            if (stop_left_ > 0) {
                --stop_left_;
                return kCpuRun;
            }
            stopping_ = false;
            running_ = false;
            role_ = Role::kNone;
            c.poke(kRegCpuCtrl, 0);
        }
        // Answers from the run state, not the stored word, so a refused start reads 0 although the
        // host wrote 1.
        return running_ ? kCpuRun : 0;
    }
    return Zrk20hScanModel::on_read(c, addr, stored);
}

bool Zrk20hKordModel::reads_hooked(uint16_t addr, size_t n) {
    // The masked difference is the distance from addr to the register, also for a run that wraps
    // around. From 0x6000 the distance is 0x3E, so 0x3F words or more include CPU control.
    if (static_cast<size_t>(static_cast<uint16_t>(kRegCpuCtrl - addr) & kAddressMask) < n)
        return true;
    return Zrk20hScanModel::reads_hooked(addr, n);
}

// Applies the Kord's side of a write and then hands it to the scan model. A write dropped by the
// window check goes no further.
bool Zrk20hKordModel::on_write(SimController& c, uint16_t addr, uint16_t value) {
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        // Kord memory takes host writes only through its open window.
        const uint16_t window = c.peek(kRegKordRamAccess);
        const bool param = addr >= kMemParamFirst && addr <= kMemParamLast;
        if ((param && window != ZRK20H_KORD_RAM_ACCESS_PARAM) ||
            (addr <= kBaselineLast && window != ZRK20H_KORD_RAM_ACCESS_BASELINE)) {
            ++violations_;
            return false;
        }
        switch (addr) {
            case kRegCpuCtrl:
                // Any write to CPU control cancels a pending stop. Writing 1 while the Kord still
                // runs skips the precondition checks and only derives the role again.
                stopping_ = false;
                if (value == kCpuRun) {
                    if (!running_) {
                        if (const char* missing = start_missing(c)) {
                            ++refusals_;
                            last_refusal_ = missing;
                            role_ = Role::kNone;
                            armed_ = false;
                            break;
                        }
                        running_ = true;
                        // The firmware takes the marker as it reads its block.
                        c.poke(ZRK20H_KORD_MAILBOX_ADDR, 0);
                    }
                    start_role_locked(c);
                } else {
                    running_ = false;
                    role_ = Role::kNone;
                    armed_ = false;
                }
                break;
            case kRegKordCommand:
                // Kept even while the CPU is stopped: writing 0x0003 first and then CPU control =
                // 1 starts the idle scan at once.
                command_ = value;
                if (!running_) break;
                if (value == kCmdAbort || value == kCmdDeactivate) {
                    // Scanning ends immediately, but running_ stays true until on_read has counted
                    // down the delay.
                    role_ = Role::kNone;
                    armed_ = false;
                    stopping_ = true;
                    stop_left_ = stop_delay_;
                } else if (value == kCmdStopIdle) {
                    if (role_ == Role::kIdle) role_ = Role::kNone;
                } else if (value == kCmdTtwContinue && role_ == Role::kTtw) {
                    // Re-arming does not set skip_begun_, so a watched tap whose report time
                    // passed while disarmed is reported at the next scan.
                    armed_ = true;
                } else if (value == kCmdStartIdle || value == kCmdTtwStart) {
                    start_role_locked(c);
                }
                break;
            case kRegSoftReset:
                if (value == kSoftResetValue) reset_kord_locked();
                break;
            default:
                break;
        }
    }
    // Reached with kmu_ released, also after a refused start; the scan model's answer is passed
    // on.
    return Zrk20hScanModel::on_write(c, addr, value);
}

void Zrk20hKordModel::on_transaction_end(SimController& c, bool read, uint16_t addr,
                                         uint16_t count) {
    // Logs a write that starts in instruction memory and covers 0x4FFD. 8,192 words from 0x3000
    // end before 0x5000 and count; an image written in pieces counts once, with the piece that
    // holds the kind word.
    if (!read && addr <= kKindAddr && uint32_t{addr} + count > kKindAddr && addr >= kKordIram) {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        loads_.push_back(c.peek(kKindAddr));
    }
    Zrk20hScanModel::on_transaction_end(c, read, addr, count);
}

void Zrk20hKordModel::on_reset_released(SimController& c) {
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        reset_kord_locked();
    }
    Zrk20hScanModel::on_reset_released(c);
}

}  // namespace sim
