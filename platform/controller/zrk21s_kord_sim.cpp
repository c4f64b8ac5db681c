// The simulated ZRK21S Kord microcontroller (see zrk21s_kord_sim.h).
#include "controller/zrk21s_kord_sim.h"

#include <algorithm>

#include "controller/zrk20h_kord_sim.h"
#include "rovo.h"

// The one library header the simulator shares with the driver.
#include "zrkguard/zrk_guard_values.h"

namespace sim {

using namespace zrk21s;

namespace zrk21s {

// Filler words depend on the index and the flags, so two images with different flags differ in
// their filler too: with flags 1, word 2 is 26 + 0x0101 + 0x2100 = 0x221B. The result is cut to 16
// bits.
std::vector<uint16_t> kord_image(uint16_t flags, uint16_t version, uint16_t protocol) {
    std::vector<uint16_t> w(kKordImageWords);
    for (uint32_t i = 0; i < kKordImageWords; ++i)
        w[i] = static_cast<uint16_t>((i * 13u + flags * 0x0101u + 0x2100u) & 0xFFFFu);
    // The three words that on_transaction_end reads back go in after the filler, which would
    // otherwise overwrite them.
    w[kKordFlagsWord] = flags;
    w[kKordProtocolWord] = protocol;
    w[kKordVersionWord] = version;
    return w;
}

std::vector<uint8_t> kord_container(const std::vector<std::vector<uint16_t>>& images) {
    // The container is the driver core's, the same for every model.
    return zrk20h::kord_container(images);
}

}  // namespace zrk21s

namespace {

constexpr uint16_t kIramEnd = kKordIram + kKordImageWords;  // one past 0x57FF
// Cleared together from the scan command to end the active scan; see run_active_scan.
constexpr uint16_t kScanRunBits = 0x0081;
// The partial-scan cycle count sits in the top four bits of the scan mode: 0x3000 gives 3.
constexpr uint16_t kScanModeCountShift = 12;
constexpr uint16_t kLogFrame = 0x0001, kLogBaseline = 0x0002, kLogShared = 0x0020;
// A baseline goes out as baseline-buffer data (0x01) marked as a baseline
// (0x40): the host reads the baseline buffer only for both bits together.
constexpr uint16_t kLogWhatFrameA = 0x0010, kLogWhatBaseline = 0x0041, kLogWhatShared = 0x0100;
constexpr uint16_t kSingleStroke = 1;  // stroke timeout: strokes end at once
// About 60 scans a second, used when neither the scan period nor the idle rate is set.
constexpr uint64_t kDefaultPeriodUs = 16667;
constexpr uint64_t kUsPerSec = 1000000;
// Scaled by 100 to stay in integers: 533 units make 533 * 3125 / 100 = 16656 us.
constexpr uint64_t kPeriodUnitUsX100 = 3125;  // 31.25 us
// Scaled by 10 for the same reason: 16667 us make 16667 * 192 / 10 = 320006 ticks.
constexpr uint64_t kTicksPerUsX10 = 192;      // 19.2 MHz
constexpr uint64_t kMostScansPerPoll = 16;
constexpr uint16_t kMopTxMask = 0x3F;

bool in_iram(uint16_t addr) {
    return addr >= kKordIram && addr < kIramEnd;
}

// The image flags that serve a starting command.
uint16_t serving_flags(uint16_t command) {
    // One shared bit with the image's flags is enough for start_locked, so an image with either
    // touch-to-wake flag serves that command. Commands that start nothing also land in the
    // default, but start_missing_locked has refused them by then.
    switch (command) {
        case kCmdActive:
            return kFlagActive;
        case kCmdIdlePartial:
        case kCmdIdleSelfCap:
            return kFlagIdle;
        default:
            return kFlagTtwPsi | kFlagTtwSci;
    }
}

}  // namespace

std::shared_ptr<Zrk21sKordModel> Zrk21sKordModel::attach(SimController& c) {
    c.set_crc_mode(true);
    return attach_chip<Zrk21sKordModel>(c);
}

bool Zrk21sKordModel::running() {
    return locked(running_);
}
Zrk21sKordModel::Role Zrk21sKordModel::role() {
    return locked(role_);
}
// Three fields must agree with each other, so they are read under one lock rather than one by one.
bool Zrk21sKordModel::ttw_armed() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return running_ && role_ == Role::kTtw && armed_;
}
uint16_t Zrk21sKordModel::image_flags() {
    return locked(flags_);
}
uint16_t Zrk21sKordModel::image_protocol() {
    return locked(protocol_);
}
uint16_t Zrk21sKordModel::image_version() {
    return locked(version_);
}
std::vector<uint16_t> Zrk21sKordModel::loads() {
    return locked(loads_);
}
uint32_t Zrk21sKordModel::iram_violations() {
    return locked(violations_);
}
uint32_t Zrk21sKordModel::start_refusals() {
    return locked(refusals_);
}
std::string Zrk21sKordModel::last_start_refusal() {
    return locked(last_refusal_);
}
uint32_t Zrk21sKordModel::kord_scans() {
    return locked(scans_);
}
// Multiplies the scan count by the period in force now, so a changed period rescales earlier scans
// as well. The period is read before the lock is taken, and the count is widened first so the
// product does not wrap at 32 bits.
uint64_t Zrk21sKordModel::kord_time_us(SimController& c) {
    const uint64_t period = kord_period_us(c);
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return uint64_t{scans_} * period;
}
std::vector<uint16_t> Zrk21sKordModel::reports() {
    return locked(reports_);
}

// The report falls due on a scan number. step_kord counts a scan before it looks at the script, so
// with 10 scans done and after = 0 the entry is due at scan 11, the very next one. A reset drops
// entries that have not fired.
void Zrk21sKordModel::script(Report what, uint32_t after) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    script_.push_back(Scripted{.what = what, .due = scans_ + after + 1});
}

// An announce_bytes of 0 makes post announce the true size of the words it writes; another value
// is announced as given, whatever the feed's length.
void Zrk21sKordModel::script_feed(std::vector<uint16_t> words, uint16_t announce_bytes,
                                  uint32_t after) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    script_.push_back(Scripted{.what = Report::kFeed,
                               .due = scans_ + after + 1,
                               .words = std::move(words),
                               .announce = announce_bytes});
}

// The feed is built now, for the panel size known now: the scene's if one is watched, else the
// line counts in the registers. The lock is released before the registers are read. If either
// scene dimension is 0, both come from the registers.
void Zrk21sKordModel::script_strokes(const TtwGesture& gesture, TtwFeedStyle style,
                                     uint32_t after) {
    uint16_t tx = 0, rx = 0;
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        if (scene_) {
            tx = scene_->rows();
            rx = scene_->cols();
        }
    }
    if (tx == 0 || rx == 0) {
        SimController& c = SimController::instance();
        tx = static_cast<uint16_t>(c.peek(kRegMopCtl) & kMopTxMask);
        rx = static_cast<uint16_t>(sense_count(c));
    }
    script_feed(ttw_feed(gesture, tx, rx, style), 0, after);
}

// Unlike the other reports, a raw status can fire both in idle and in touch-to-wake, whichever
// role is scanning when it falls due.
void Zrk21sKordModel::script_status(uint16_t status, uint32_t after) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    script_.push_back(
        Scripted{.what = Report::kStatus, .due = scans_ + after + 1, .status = status});
}

// With an empty clock, time is the scan count times the scan period. The clock is called without
// kmu_ in step_kord, but with it held when touch-to-wake starts.
void Zrk21sKordModel::watch_scene(std::shared_ptr<PanelScene> scene, SceneClock now_us) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    scene_ = std::move(scene);
    scene_now_ = std::move(now_us);
}

// step_kord stops at the first gesture that is not yet due, so the list must be in order of report
// time; the stable sort keeps the given order for equal times. A loop_us of 0 plays the list once.
void Zrk21sKordModel::watch_gestures(std::vector<TtwGesture> gestures, uint64_t loop_us) {
    std::stable_sort(
        gestures.begin(), gestures.end(),
        [](const TtwGesture& a, const TtwGesture& b) { return a.report_us < b.report_us; });
    std::lock_guard<std::recursive_mutex> g(kmu_);
    gestures_ = std::move(gestures);
    gesture_loop_us_ = loop_us;
    next_play_ = 0;
    next_gesture_ = gestures_.size();  // none until touch-to-wake is entered
}

// Counts the CPU control reads that still show the Kord running after an abort. With 2, two reads
// return the run value and the third returns 0; with 0, the first read already returns 0. The
// value is latched when the abort arrives, so a later change does not affect a stop under way.
void Zrk21sKordModel::set_stop_delay(uint32_t reads) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    stop_delay_ = reads;
}

void Zrk21sKordModel::set_feed_address(uint16_t addr) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    feed_addr_ = addr;
}

// The scan period register wins, then the touch-to-wake idle rate in scans per second, then the
// default. Division truncates: a rate of 60 gives 16666 us. The two tests for 0 also keep the
// result from dividing by 0.
uint64_t Zrk21sKordModel::kord_period_us(SimController& c) {
    const uint64_t units = c.peek(kRegScanPeriod);
    if (units != 0) return units * kPeriodUnitUsX100 / 100;
    const uint64_t rate = c.peek(kMemTtwIdleRate);
    return rate != 0 ? kUsPerSec / rate : kDefaultPeriodUs;
}

uint64_t Zrk21sKordModel::scene_now_locked(SimController& c) {
    return scene_now_ ? scene_now_() : uint64_t{scans_} * kord_period_us(c);
}

// Forgets the image, the command and the script, so the host must load again before a start. Scan
// counts, recorded loads and reports, the stop delay, the scene and the gestures survive. The
// caller holds kmu_.
void Zrk21sKordModel::reset_kord_locked() {
    running_ = false;
    role_ = Role::kNone;
    armed_ = held_ = paused_ = stopping_ = false;
    stop_left_ = 0;
    command_ = 0;
    written_.assign(kKordImageWords, false);
    written_count_ = 0;
    known_ = false;
    flags_ = protocol_ = version_ = 0;
    script_.clear();
    pending_.clear();
}

// Starts or ends the base model's scan from the copies the host left in memory. The mode is put in
// place before the command is handled. The base on_write is called by name because these values
// come from the Kord, not from the host.
void Zrk21sKordModel::run_active_scan(SimController& c, bool on) {
    if (on) {
        c.poke(kRegScanMode, c.peek(kMemScanModeCopy));
        Zrk21sModel::on_write(c, kRegScanCommand, c.peek(kMemScanCommandCopy));
    } else {
        Zrk21sModel::on_write(c, kRegScanCommand,
                              static_cast<uint16_t>(c.peek(kRegScanCommand) & ~kScanRunBits));
    }
}

// The scan must be ended while role_ still says active. The image stays known, so the Kord can
// start again without a new load; queued stroke feeds are dropped but scripted reports stay.
void Zrk21sKordModel::stop_kord_locked(SimController& c) {
    if (role_ == Role::kActive) run_active_scan(c, false);
    running_ = false;
    stopping_ = false;
    role_ = Role::kNone;
    armed_ = held_ = paused_ = false;
    pending_.clear();
}

// Returns the first unmet condition, or nullptr when the command can start the Kord. The texts are
// literals, so last_refusal_ can take them at any time.
const char* Zrk21sKordModel::start_missing_locked(SimController& c, uint16_t command) {
    if (!known_) return "no complete image in instruction RAM";
    if (protocol_ != kKordProtocol) return "the image's protocol is not 12";
    if (c.peek(kMemMailbox) != ZRK_KORD_MAILBOX_INIT_MARKER) return "mailbox marker missing";
    if (c.peek(kMemPolarityFlag) != 0) return "polarity flag 0x0BBE not 0";
    if (c.peek(kMemTtwBlockMark) != 1) return "touch-to-wake parameter block missing";
    const uint16_t idle_flag = c.peek(kMemIdleFlag);
    switch (command) {
        case kCmdActive:
            if (idle_flag != 0) return "idle flag 0x0DD1 set for the active scan";
            return nullptr;
        case kCmdIdlePartial:
        case kCmdIdleSelfCap:
            if (idle_flag != 1) return "idle flag 0x0DD1 not set";
            // Only the top four bits count: 0x0FFF shifts down to 0 and is refused.
            if (command == kCmdIdlePartial && (c.peek(kRegScanMode) >> kScanModeCountShift) == 0)
                return "no partial-scan cycle count in 0x6015";
            return nullptr;
        case kCmdTtw:
            if (idle_flag != 0) return "idle flag 0x0DD1 set for touch-to-wake";
            if (c.peek(kMemFrameWords) != kFrameWordsValue) return "run-time block missing";
            return nullptr;
        default:
            return "the command does not start the Kord";
    }
}

// Uses the command written earlier, so the host must write the command before it sets the run
// value. A running Kord is stopped first; if the new start is then refused, it stays stopped.
void Zrk21sKordModel::start_locked(SimController& c) {
    stopping_ = false;
    if (running_) stop_kord_locked(c);
    if (const char* missing = start_missing_locked(c, command_)) {
        ++refusals_;
        last_refusal_ = missing;
        return;
    }
    running_ = true;
    // The firmware takes the marker as it reads its parameters.
    c.poke(kMemMailbox, 0);
    armed_ = held_ = paused_ = false;
    // These two go together: poll_kord works out the scans due from the ticks since this start,
    // less the scans counted since it.
    scan_start_ticks_ = rovo_sysclock_get_hw_ticks();
    scans_since_start_ = 0;
    // An image that does not serve the command runs all the same, but it
    // scans nothing and reports nothing until it is stopped.
    if ((flags_ & serving_flags(command_)) == 0) {
        role_ = Role::kNone;
        return;
    }
    switch (command_) {
        case kCmdActive:
            role_ = Role::kActive;
            run_active_scan(c, true);
            break;
        case kCmdIdlePartial:
        case kCmdIdleSelfCap:
            role_ = Role::kIdle;
            break;
        default: {
            role_ = Role::kTtw;
            armed_ = true;
            // Only gestures that start from now on.
            const uint64_t now = scene_now_locked(c);
            const uint64_t loop = gesture_loop_us_;
            // With a loop of 1000000 us and now at 2300000, this is play 2 at 300000 us into it,
            // and gestures that began before 300000 are passed over. Without a loop the whole time
            // counts as play 0.
            next_play_ = loop != 0 ? now / loop : 0;
            const uint64_t in_play = loop != 0 ? now % loop : now;
            next_gesture_ = 0;
            while (next_gesture_ < gestures_.size() && gestures_[next_gesture_].start_us < in_play)
                ++next_gesture_;
            break;
        }
    }
}

// Runs only while the Kord runs and is not stopping; on_write checks both. Role and running state
// are separate: a Kord can keep running with no role and report nothing.
void Zrk21sKordModel::command_locked(SimController& c, uint16_t value) {
    switch (value) {
        case kCmdAbort:
        case kCmdDeactivate:
            if (role_ == Role::kActive) run_active_scan(c, false);
            role_ = Role::kNone;
            armed_ = held_ = paused_ = false;
            pending_.clear();
            // Reports end at once, but running_ stays set until on_read has counted the delay
            // down.
            stopping_ = true;
            stop_left_ = stop_delay_;
            break;
        case kCmdStopIdle:
            // The Kord goes on running without a role, so CPU control still reads as running.
            if (role_ == Role::kIdle) role_ = Role::kNone;
            held_ = false;
            break;
        case kCmdIdleToActive:
            if (role_ != Role::kIdle) break;
            held_ = false;
            // The same image must also carry the active flag; without it the Kord keeps running
            // but scans nothing.
            role_ = (flags_ & kFlagActive) != 0 ? Role::kActive : Role::kNone;
            if (role_ == Role::kActive) run_active_scan(c, true);
            break;
        case kCmdTtw:
            // step_kord disarms after each touch-to-wake report, so the host sends this command
            // again to get the next one.
            if (role_ == Role::kTtw) armed_ = true;
            break;
        default:
            // Scan commands take effect with a start (mailbox, CPU control).
            break;
    }
}

// The scene pointer is copied under the lock, which keeps the scene alive while its signal is
// computed without the lock. The threshold register is taken as signed: at 40, a peak of 40 is a
// touch and 39.5 is not; at 0 or below, any signal above 0 is.
bool Zrk21sKordModel::scene_touch(SimController& c, uint64_t now) {
    std::shared_ptr<PanelScene> scene;
    bool self_cap;
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        scene = scene_;
        self_cap = command_ == kCmdIdleSelfCap;
    }
    if (!scene) return false;
    const int16_t pthd =
        static_cast<int16_t>(c.peek(self_cap ? kRegSelfIdlePthd : kRegMutIdlePthd));
    const double peak = scene->peak_signal(now);
    return pthd > 0 ? peak >= pthd : peak > 0;
}

namespace {

// What the Kord reads of its touch-to-wake parameters for one scan.
struct TtwParams {
    bool errors;       // gesture errors reported
    uint16_t strokes;  // most strokes a symbol may have (0: any)
    bool single;       // single-stroke gestures
    uint16_t tx, rx;   // lines of the panel
};

}  // namespace

// Runs up to n idle or touch-to-wake scans, with at most one report each, and returns how many
// were completed. Every scan reads registers unlocked, counts itself under kmu_, looks at the
// scene unlocked, decides under kmu_ and posts unlocked. post takes the controller's guard first
// and kmu_ inside it, so keep that order.
uint32_t Zrk21sKordModel::step_kord(SimController& c, uint32_t n) {
    uint32_t done = 0;
    for (; done < n; ++done) {
        // Registers first: never with our lock held.
        const uint64_t period = kord_period_us(c);
        const uint16_t log_ctl = c.peek(kMemLogControl);
        TtwParams p{.errors = c.peek(kMemTtwErrorEnable) != 0,
                    .strokes = c.peek(kMemStrokeCount),
                    .single = c.peek(kMemStrokeTimeout) == kSingleStroke,
                    .tx = static_cast<uint16_t>(c.peek(kRegMopCtl) & kMopTxMask),
                    .rx = static_cast<uint16_t>(sense_count(c))};
        Role role;
        SceneClock clock;
        uint32_t scan;
        {
            std::lock_guard<std::recursive_mutex> g(kmu_);
            // A held idle scan is not excluded here: it still counts, it just reports no further
            // touch. A log pause ends the loop before n is reached.
            if (!running_ || stopping_ || paused_ || (role_ != Role::kIdle && role_ != Role::kTtw))
                break;
            ++scans_;
            ++scans_since_start_;
            role = role_;
            clock = scene_now_;
            scan = scans_;
            if (scene_) {
                p.tx = scene_->rows();
                p.rx = scene_->cols();
            }
        }
        const uint64_t now = clock ? clock() : uint64_t{scan} * period;
        const bool touched = role == Role::kIdle && scene_touch(c, now);

        Fired f;
        bool fire = false;
        {
            // The lock was dropped while the scene was read, so the state is checked again. A scan
            // abandoned here is already in scans_ but not in the returned count.
            std::lock_guard<std::recursive_mutex> g(kmu_);
            // The host may have taken the scan back meanwhile.
            if (!running_ || stopping_ || role_ != role) break;
            if (role == Role::kIdle && !held_) {
                // Takes the first due entry that idle can report; entries meant for touch-to-wake
                // stay in the script. Scripted reports go ahead of a touch in the scene.
                for (auto it = script_.begin(); it != script_.end(); ++it) {
                    if (it->due > scans_ || !(idle_report(it->what) || it->what == Report::kStatus))
                        continue;
                    f.status = it->what == Report::kTouch       ? kStatIdleTouch
                               : it->what == Report::kEarlyWake ? kStatEarlyWake
                               : it->what == Report::kStatus    ? it->status
                                                                : kStatIdleWatchdog;
                    script_.erase(it);
                    fire = true;
                    break;
                }
                if (!fire && touched) {
                    f.status = kStatIdleTouch;
                    fire = true;
                }
                // Once a report is out, idle stays silent until the host stops idle, moves to
                // active or starts the Kord again.
                held_ = fire;
            } else if (role == Role::kTtw && armed_) {
                // Order of precedence: strokes left from a split gesture, then the script, then
                // the watched gestures. Only one fires per scan.
                if (!pending_.empty()) {
                    f = std::move(pending_.front());
                    pending_.pop_front();
                    fire = true;
                }
                for (auto it = script_.begin(); !fire && it != script_.end(); ++it) {
                    if (it->due > scans_ || idle_report(it->what)) continue;
                    if (it->what == Report::kDoubleTap) f.status = kStatDoubleTap;
                    if (it->what == Report::kStatus) f.status = it->status;
                    if (it->what == Report::kFeed) {
                        f.status = kStatFeed;
                        f.feed = std::move(it->words);
                        f.announce = it->announce;
                    }
                    script_.erase(it);
                    fire = true;
                    break;
                }
                while (!fire && next_gesture_ < gestures_.size()) {
                    const TtwGesture& ges = gestures_[next_gesture_];
                    // Gesture times are relative to their play: in play 2 of a 1000000 us loop, a
                    // report time of 300000 is due at 2300000.
                    const uint64_t due = next_play_ * gesture_loop_us_ + ges.report_us;
                    if (now < due) break;
                    // The position moves on before the gesture is judged, so a refused gesture is
                    // not met again in this play. After the last one, a looped list starts over
                    // with the next play.
                    if (++next_gesture_ == gestures_.size() && gesture_loop_us_ != 0) {
                        next_gesture_ = 0;
                        ++next_play_;
                    }
                    if (ges.multi_finger || (p.strokes != 0 && ges.strokes.size() > p.strokes)) {
                        // Refused: an error report when enabled, else nothing.
                        if (!p.errors) continue;
                        f.status = ges.multi_finger ? kStatErrFingers : kStatErrStrokes;
                    } else if (ges.kind == TtwGesture::Kind::kDoubleTap) {
                        f.status = kStatDoubleTap;
                    } else if (p.single && ges.strokes.size() > 1) {
                        // Each stroke ends the gesture at once: one feed each.
                        for (size_t k = 0; k < ges.strokes.size(); ++k) {
                            // For three strokes, the first is reported in this scan and two wait
                            // in pending_. Each of those needs the host to arm touch-to-wake again
                            // before it goes out.
                            TtwGesture one = ges;
                            one.strokes = {ges.strokes[k]};
                            Fired piece{.status = kStatFeed, .feed = ttw_feed(one, p.tx, p.rx)};
                            if (k == 0)
                                f = std::move(piece);
                            else
                                pending_.push_back(std::move(piece));
                        }
                    } else {
                        f.status = kStatFeed;
                        f.feed = ttw_feed(ges, p.tx, p.rx);
                    }
                    fire = true;
                }
                armed_ = !fire;
            }
            if (!fire && log_ctl != 0) {
                // Logging: the scan's data, then a pause for the host.
                uint16_t what = 0;
                // The bits add up: a log control of 0x0003 gives 0x0010 | 0x0041 = 0x0051 in the
                // status. A real report in the same scan goes first and leaves no log. Logging
                // does not change armed_ or held_.
                if (log_ctl & kLogFrame) what |= kLogWhatFrameA;
                if (log_ctl & kLogBaseline) what |= kLogWhatBaseline;
                if (log_ctl & kLogShared) what |= kLogWhatShared;
                f.status = static_cast<uint16_t>(kStatLog | what);
                f.log = true;
                paused_ = true;
                fire = true;
            }
            // Recorded in the order decided, log reports included.
            if (fire) reports_.push_back(f.status);
        }
        if (fire) post(c, f);
    }
    return done;
}

// The guard covers all the writes. Feed, address, size and status are in place before the
// interrupt is raised, so a host answering it finds them complete.
void Zrk21sKordModel::post(SimController& c, const Fired& f) {
    // The report as one step on the chip.
    SimController::Guard cg(c);
    if (!f.feed.empty()) {
        uint16_t addr;
        {
            std::lock_guard<std::recursive_mutex> g(kmu_);
            addr = feed_addr_;
        }
        // A feed that would run past the last register is cut to the words that fit.
        const size_t room = kRegisterCount - addr;
        const size_t n = std::min(f.feed.size(), room);
        c.poke_block(addr, f.feed.data(), n);
        c.poke(kMemFeedAddr, addr);
        // The size is in bytes: five words are announced as 10, unless the script set its own
        // figure.
        c.poke(kMemFeedSize, f.announce != 0 ? f.announce : static_cast<uint16_t>(2 * n));
    }
    c.poke(kRegKordStatus, f.status);
    raise_status(c, kStatusMcu);
}

// Turns elapsed hardware ticks into scans. With a period of 320006 ticks, 1000000 ticks after the
// start make 3 scans; if 1 is done, 2 are due. For roles other than idle and touch-to-wake the
// result is that of the base poll alone. The test of now against the start keeps the unsigned
// difference from wrapping.
uint32_t Zrk21sKordModel::poll_kord(SimController& c) {
    uint32_t frames = poll(c);
    const uint64_t period_ticks = kord_period_us(c) * kTicksPerUsX10 / 10;
    const uint64_t now = rovo_sysclock_get_hw_ticks();
    uint64_t due;
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        if (!running_ || (role_ != Role::kIdle && role_ != Role::kTtw) || period_ticks == 0 ||
            now < scan_start_ticks_)
            return frames;
        const uint64_t elapsed = (now - scan_start_ticks_) / period_ticks;
        due = elapsed > scans_since_start_ ? elapsed - scans_since_start_ : 0;
        // A late poll does not replay every scan it missed.
        if (due > kMostScansPerPoll) {
            // With 40 scans due, 24 are written off here and step_kord counts the other 16, which
            // brings the total level with the clock. The skipped scans do not enter scans_, so
            // kord_time_us leaves them out.
            scans_since_start_ += due - kMostScansPerPoll;
            due = kMostScansPerPoll;
        }
    }
    return frames + step_kord(c, static_cast<uint32_t>(due));
}

uint16_t Zrk21sKordModel::on_read(SimController& c, uint16_t addr, uint16_t stored) {
    if (addr == kRegCpuCtrl) {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        // A stopping firmware winds down over a number of these reads.
        if (stopping_ && stop_left_ != kNeverStops) {
            // The read that finds the count at 0 stops the Kord and already returns 0. With
            // kNeverStops the count is not touched, and it takes a CPU control write or a reset to
            // stop it.
            if (stop_left_ == 0)
                stop_kord_locked(c);
            else
                --stop_left_;
        }
        return running_ ? kCpuRun : 0;
    }
    return Zrk21sModel::on_read(c, addr, stored);
}

// CPU control must count as hooked because on_read makes up its value from running_ instead of
// using the stored word.
bool Zrk21sKordModel::reads_hooked(uint16_t addr, size_t n) {
    return covers(addr, n, kRegCpuCtrl) || Zrk21sModel::reads_hooked(addr, n);
}

bool Zrk21sKordModel::on_write(SimController& c, uint16_t addr, uint16_t value) {
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        if (in_iram(addr)) {
            // The instruction RAM opens with the access value, and never
            // under a running Kord.
            if (c.peek(kRegKordRamAccess) != ZRK21S_KORD_RAM_ACCESS_VALUE || running_) {
                ++violations_;
                return false;
            }
            // One written word makes the whole image unknown, and a start is refused until a full
            // set has arrived again. Changing a single word after a load thus calls for a complete
            // reload.
            known_ = false;
            flags_ = protocol_ = version_ = 0;
            const size_t i = addr - kKordIram;
            // Marks each word once, so repeats do not inflate the count and pieces may come in any
            // order.
            if (!written_[i]) {
                written_[i] = true;
                ++written_count_;
            }
            return true;
        }
        switch (addr) {
            case kRegCpuCtrl:
                // Any value other than the run value stops the Kord at once, without the stop
                // delay.
                if (value == kCpuRun)
                    start_locked(c);
                else
                    stop_kord_locked(c);
                return true;
            case kRegKordCommand:
                // Kept even when the Kord is not running, since the next start uses it. A command
                // that arrives while the Kord is stopping is stored but not acted on.
                command_ = value;
                if (running_ && !stopping_) command_locked(c, value);
                return true;
            case kMemLogUnpause:
                if (paused_ && value == ZRK21S_KORD_LOG_UNPAUSE_WORD) {
                    paused_ = false;
                    return false;  // taken
                }
                return true;
            case kRegSysCtl:
                // Breaks out instead of returning, so the base model handles the soft reset too,
                // after kmu_ is released.
                if (value == kSoftResetValue) reset_kord_locked();
                break;
            default:
                break;
        }
    }
    return Zrk21sModel::on_write(c, addr, value);
}

void Zrk21sKordModel::on_transaction_end(SimController& c, bool read, uint16_t addr,
                                         uint16_t count) {
    // The image is judged at the end of a write, so a load split over several transactions is
    // accepted with the one that completes it. The three header words are then read from the RAM
    // itself.
    if (!read && count != 0 && in_iram(addr)) {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        if (written_count_ == kKordImageWords) {
            // Every word arrived: the Kord knows the image.
            known_ = true;
            flags_ = c.peek(kKordIram + kKordFlagsWord);
            protocol_ = c.peek(kKordIram + kKordProtocolWord);
            version_ = c.peek(kKordIram + kKordVersionWord);
            loads_.push_back(flags_);
            // Tracking starts over, so the next load must again deliver every word.
            written_.assign(kKordImageWords, false);
            written_count_ = 0;
        }
    }
    Zrk21sModel::on_transaction_end(c, read, addr, count);
}

void Zrk21sKordModel::on_reset_asserted(SimController& c) {
    {
        // Held in reset the Kord neither runs nor reports.
        std::lock_guard<std::recursive_mutex> g(kmu_);
        // The lock covers just the Kord's own state and is released before the base model takes
        // its turn.
        reset_kord_locked();
    }
    Zrk21sModel::on_reset_asserted(c);
}

void Zrk21sKordModel::on_reset_released(SimController& c) {
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        // Cleared a second time, so nothing the host wrote while reset was held carries over into
        // the new run.
        reset_kord_locked();
    }
    Zrk21sModel::on_reset_released(c);
}

}  // namespace sim
