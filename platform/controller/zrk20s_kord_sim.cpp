// The simulated ZRK20S Kord microcontroller (see zrk20s_kord_sim.h).
#include "controller/zrk20s_kord_sim.h"

#include <algorithm>

#include "controller/zrk21s_kord_sim.h"
#include "kdv_drivers.h"
#include "rovo.h"
#include "rovo/kdv_registry.h"

// The one library header the simulator shares with the driver.
#include "zrkguard/zrk_guard_values.h"

namespace sim {

using namespace zrk20s;

namespace zrk20s {

// The static_assert ties the two layouts together at compile time; start_missing() and
// loaded_kind() read the kind and protocol words at these offsets, so a layout that drifted would
// make them check the wrong words.
std::vector<uint16_t> kord_image(uint16_t kind, uint16_t version, uint16_t protocol) {
    // The same 10,240-word layout as the ZRK21S's images; only the protocol
    // this firmware speaks differs.
    static_assert(zrk21s::kKordImageWords == kKordImageWords &&
                  zrk21s::kKordFlagsWord == kKordKindWord &&
                  zrk21s::kKordProtocolWord == kKordProtocolWord &&
                  zrk21s::kKordVersionWord == kKordVersionWord);
    return zrk21s::kord_image(kind, version, protocol);
}

}  // namespace zrk20s

namespace {
constexpr uint16_t kKindAddr = kKordIram + kKordKindWord;
constexpr uint16_t kProtocolAddr = kKordIram + kKordProtocolWord;
constexpr uint16_t kRegMutIdlePthd = 0x600C;
// An image with either of these kind bits can serve the touch-to-wake role.
constexpr uint16_t kKindTtw = kKindTtwPsi | kKindTtwSci;
constexpr uint64_t kTtwPeriodUs = 16667;  // the Kord's own 60 Hz without a frame period
constexpr uint64_t kTicksPerTenUs = 192;  // 19.2 MHz
}  // namespace

std::shared_ptr<Zrk20sKordModel> Zrk20sKordModel::attach(SimController& c) {
    return attach_chip<Zrk20sKordModel>(c);
}

Zrk20sKordModel::State Zrk20sKordModel::state() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return st_;
}

// Reads the word in instruction RAM as it stands, whether or not the Kord was ever started; 0
// counts as no image.
uint16_t Zrk20sKordModel::loaded_kind(SimController& c) {
    return c.peek(kKindAddr);
}

// Takes effect at the next abort or deactivate, when on_write() copies it into stop_left_; a
// wind-down already under way keeps its count.
void Zrk20sKordModel::set_stop_delay(uint32_t reads) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    stop_delay_ = reads;
}

// Arms one report only: the next fire() takes the count and clears it. A count of 0 disarms it.
void Zrk20sKordModel::fail_status_read_after_report(int times, int32_t result) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    fail_reads_ = times;
    fail_result_ = result;
}

// The scan counter is raised before scripts are checked, so after = 0 means the very next scan.
// With 40 scans done and after = 3, the report is due at scan 44. A chip reset drops whatever is
// still waiting.
void Zrk20sKordModel::script(Report what, uint32_t after, std::vector<uint16_t> frame) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    Scripted s;
    s.what = what;
    s.due = st_.scans + after + 1;
    s.words = std::move(frame);
    script_.push_back(std::move(s));
}

void Zrk20sKordModel::script_strokes(const UnitStrokes& strokes, uint32_t after) {
    std::vector<uint16_t> w = ttw_feed_units(strokes, TtwFeedStyle::kEnded);
    const uint16_t bytes = static_cast<uint16_t>(2 * w.size());
    script_raw_feed(std::move(w), bytes, after);
}

// Replaces the list and starts again at its first play. The sort matters because
// gesture_due_locked() looks only at the next entry, so an early gesture behind a late one would
// be held up. A loop_us of 0 plays the list once.
void Zrk20sKordModel::watch_gestures(std::vector<TtwGesture> gestures, uint64_t loop_us) {
    std::sort(gestures.begin(), gestures.end(),
              [](const TtwGesture& a, const TtwGesture& b) { return a.report_us < b.report_us; });
    std::lock_guard<std::recursive_mutex> g(kmu_);
    gestures_ = std::move(gestures);
    gesture_loop_us_ = loop_us;
    next_gesture_ = 0;
    next_play_ = 0;
}

// Multiplying by 10 first keeps the 19.2 ticks per microsecond in integers: 320000 ticks become
// 3200000 / 192 = 16666 us, rounded down.
uint64_t Zrk20sKordModel::kord_period_us(SimController& c) {
    const uint64_t ticks = period_ticks(c);
    return ticks != 0 ? ticks * 10 / kTicksPerTenUs : kTtwPeriodUs;
}

// The Kord's time carries on from where the host's frames stopped, one period for each of its own
// scans. With the host at 100000 us and a period of 16667 us, three scans give 150001 us.
uint64_t Zrk20sKordModel::kord_time_us(SimController& c) {
    const uint64_t period = kord_period_us(c);
    const uint64_t host = frame_time_us(frames(), c);
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return host + scans_since_start_ * period;
}

// The caller holds kmu_. Takes the next gesture off the list if its report time has come, and
// leaves *out untouched when it answers false. With a loop of 5000000 us, a gesture reported at
// 1200000 us is due in play 2 (counted from 0) at 11200000 us.
bool Zrk20sKordModel::gesture_due_locked(uint64_t now, Scripted* out) {
    while (next_gesture_ < gestures_.size()) {
        const TtwGesture& ges = gestures_[next_gesture_];
        if (now < next_play_ * gesture_loop_us_ + ges.report_us) return false;
        // Past the last entry a looping list returns to its start one play later. Without a loop
        // the index stays at the end, so the while condition fails from then on.
        if (++next_gesture_ == gestures_.size() && gesture_loop_us_ != 0) {
            next_gesture_ = 0;
            ++next_play_;
        }
        if (ges.multi_finger) continue;  // the firmware refuses it
        *out = Scripted{};
        if (ges.kind == TtwGesture::Kind::kDoubleTap) {
            out->what = Report::kDoubleTap;
        } else {
            out->what = Report::kGesture;
            uint16_t rows = 0, cols = 0;
            scene_lines(&rows, &cols);
            out->words = ttw_feed(ges, rows, cols, TtwFeedStyle::kEnded);
            out->feed_bytes = static_cast<uint16_t>(2 * out->words.size());
        }
        return true;
    }
    return false;
}

// size_bytes is announced to the host as given and need not match the words, so a test can script
// a feed whose size and content disagree.
void Zrk20sKordModel::script_raw_feed(std::vector<uint16_t> words, uint16_t size_bytes,
                                      uint32_t after) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    Scripted s;
    s.what = Report::kGesture;
    s.due = st_.scans + after + 1;
    s.words = std::move(words);
    s.feed_bytes = size_bytes;
    script_.push_back(std::move(s));
}

// Ends the run and drops waiting scripts, but keeps the scan and report counters, the recorded
// commands and loads, the watched gestures and the stop delay. The caller holds kmu_.
void Zrk20sKordModel::reset_kord_locked() {
    st_.running = false;
    st_.role = Role::kNone;
    st_.ttw_armed = false;
    stopping_ = false;
    stop_left_ = 0;
    script_.clear();
}

void Zrk20sKordModel::on_chip_reset(SimController&, bool) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    reset_kord_locked();
}

// Answers the first precondition that fails, or nullptr when the Kord may start. The texts are
// string literals, so the pointer on_write() records in the state stays valid.
const char* Zrk20sKordModel::start_missing(SimController& c) {
    if (c.peek(kKindAddr) == 0) return "no image in instruction RAM";
    if (c.peek(kProtocolAddr) != kKordProtocol) return "image protocol word is not 6";
    if (c.peek(ZRK20S_KORD_MAILBOX_ADDR) != ZRK_KORD_MAILBOX_INIT_MARKER)
        return "mailbox initialisation marker missing";
    if (c.peek(kShmPolarityFlag) != 0) return "polarity flag 0x0B3A not cleared";
    if (c.peek(kShmBufferB) != kBufferB) return "runtime block missing (0x0B34)";
    // A single allowed divider (both limits equal and non-zero) passes; a zero lower limit or an
    // inverted pair does not.
    const uint16_t nmin = c.peek(kShmDcoNmin), nmax = c.peek(kShmDcoNmax);
    if (nmin == 0 || nmax < nmin) return "oscillator limits 0x0B48/0x0B49 not calibrated";
    if (mode() != Mode::kStopped) return "host scan still running";
    return nullptr;
}

// The caller holds kmu_. A command the image does not serve leaves the role at kNone: the CPU runs
// on but step_kord() makes no scans.
void Zrk20sKordModel::start_role_locked(SimController& c) {
    // The role a command asks for runs only on an image that serves it.
    const uint16_t kind = c.peek(kKindAddr);
    const uint16_t command = c.peek(kRegKordCommand);
    Role want = Role::kNone;
    if (command == kCmdStartIdle && (kind & kKindIdle) != 0) want = Role::kIdle;
    if (command == kCmdTtw && (kind & kKindTtw) != 0) want = Role::kTtw;
    // The scan clock restarts only when the role changes, so repeating the current command neither
    // shifts the phase nor loses scans already due.
    if (want != st_.role) {
        scan_start_ticks_ = rovo_sysclock_get_hw_ticks();
        scans_since_start_ = 0;
    }
    if (want == Role::kTtw && st_.role != Role::kTtw) {
        // Gestures begun before touch-to-wake was entered are not seen.
        const uint64_t now = frame_time_us(frames(), c);
        // The start time decides, not the report time: entering at 1200000 us skips a gesture that
        // began at 1000000 us, even if its report would come at 1500000 us.
        while (next_gesture_ < gestures_.size() &&
               next_play_ * gesture_loop_us_ + gestures_[next_gesture_].start_us < now) {
            if (++next_gesture_ == gestures_.size() && gesture_loop_us_ != 0) {
                next_gesture_ = 0;
                ++next_play_;
                // Once the list wraps, the first gesture of the next play stays the candidate.
                break;
            }
        }
    }
    st_.role = want;
    st_.ttw_armed = want == Role::kTtw;
}

// Runs up to n scans and ends at the first report, since the host has to act on it. Answers the
// scans completed, the reporting one included: with n = 10 and a report on scan 4 it answers 4.
uint32_t Zrk20sKordModel::step_kord(SimController& c, uint32_t n) {
    // Read before kmu_ is taken: it is never held around a controller call.
    const uint64_t period = kord_period_us(c);
    const uint64_t host = frame_time_us(frames(), c);
    uint32_t done = 0;
    for (; done < n; ++done) {
        Scripted fired;
        bool fire_now = false;
        bool idle = false;
        uint64_t scan_no = 0;
        {
            std::lock_guard<std::recursive_mutex> g(kmu_);
            // Checked again for each scan, because kmu_ is released between scans and the host may
            // abort or change the role in that gap.
            if (!st_.running || stopping_ || st_.role == Role::kNone) break;
            ++st_.scans;
            scan_no = ++scans_since_start_;
            idle = st_.role == Role::kIdle;
            if (idle || st_.ttw_armed) {
                for (auto it = script_.begin(); it != script_.end(); ++it) {
                    const bool ttw_report =
                        it->what == Report::kDoubleTap || it->what == Report::kGesture;
                    // Double taps and gestures fire only in touch-to-wake, the other reports only
                    // in the idle scan. One that does not fit the role stays in the list and, if
                    // overdue by then, fires on the first scan that suits it.
                    if (ttw_report == idle || it->due > st_.scans) continue;
                    fired = std::move(*it);
                    // Erasing invalidates the iterator, so the loop has to be left right after it.
                    script_.erase(it);
                    fire_now = true;
                    break;
                }
            }
            // A scripted report goes first. Gestures are taken off the list only while armed, so
            // one that falls due between a report and the re-arm is delivered after the re-arm
            // rather than lost.
            if (!fire_now && !idle && st_.ttw_armed)
                fire_now = gesture_due_locked(host + scan_no * period, &fired);
        }
        // No scripted report: the idle scan measures the panel, and a contact
        // whose signal reaches the mutual idle threshold (0x600C; any signal
        // when it is 0 or below) wakes the host with the scene's frame.
        if (!fire_now && idle) {
            // The threshold is signed: 0x0064 needs a peak of at least 100, while 0xFFFF reads as
            // -1 and lets any signal wake the host.
            const int16_t pthd = static_cast<int16_t>(c.peek(kRegMutIdlePthd));
            const uint64_t t = host + scan_no * period;
            const double peak = scene_peak(t);
            if (pthd > 0 ? peak >= pthd : peak > 0) {
                fired = Scripted{};
                fired.t_us = t;
                fire_now = true;
            }
        }
        if (fire_now) {
            {
                // kmu_ was released for the panel measurement, so the state is checked again
                // before the report is committed. A scan dropped here sends nothing and is left
                // out of the answer.
                std::lock_guard<std::recursive_mutex> g(kmu_);
                // The host may have taken the scan back meanwhile.
                if (!st_.running || stopping_) break;
                ++st_.reports;
                if (idle)
                    st_.role = Role::kNone;  // an idle report ends the idle scan
                else
                    st_.ttw_armed = false;  // a touch-to-wake report waits for the re-arm
            }
            // Scripted reports carry no time of their own and get that of the scan they fire on,
            // so a scene rendered for them shows the panel at that moment.
            if (fired.t_us == 0) fired.t_us = host + scan_no * period;
            fire(c, fired);
            ++done;
            break;
        }
    }
    return done;
}

// No scan is skipped, however many are due, because a script or gesture may belong to any of them.
// step_kord() stops at a report and counts only the scans it made, so the rest are still due at
// the next poll if the role goes on.
uint32_t Zrk20sKordModel::poll_kord(SimController& c) {
    // The period first: kmu_ is never held around a controller call.
    const uint64_t period = period_ticks(c);
    const uint64_t now = rovo_sysclock_get_hw_ticks();
    uint64_t due = 0;
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        if (st_.running && st_.role != Role::kNone)
            due = frames_due(now, scan_start_ticks_, period, scans_since_start_, false);
    }
    // The 64-bit count is capped, not truncated: a plain cast would turn 0x100000000 into 0 scans.
    return step_kord(c, static_cast<uint32_t>(due > 0xFFFFFFFFu ? 0xFFFFFFFFu : due));
}

void Zrk20sKordModel::fire(SimController& c, const Scripted& s) {
    int fail = 0;
    int32_t result = 0;
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        fail = fail_reads_;
        result = fail_result_;
        // Cleared as it is taken, so later reports go out without the fault.
        fail_reads_ = 0;
    }
    // Armed before the line moves, so the driver's status read is the one
    // that fails.
    if (fail != 0) kdv_hook_fail_method(SPI_DRIVER_NAME, SPI_M_FULL_DUPLEX, result, fail);
    // The report as one step on the chip (the driver hook above stays
    // outside: the bus takes the controller's lock inside the driver's).
    SimController::Guard cg(c);
    switch (s.what) {
        case Report::kTouch: {
            std::vector<uint16_t> frame = s.words;
            if (frame.empty()) {
                PanelImage im;
                const bool have = render_scene(c, s.t_us, &im);
                frame = encode_frame(c, im, have);
                // With no scene to render, the frame is a ramp a test can recognise: word 0 is
                // 0x4000, word 5 is 0x4005.
                if (!have)
                    for (size_t i = 0; i < frame.size(); ++i)
                        frame[i] = static_cast<uint16_t>(0x4000u + i);
            }
            // The frame is cut or padded with zeros to the size the registers currently describe,
            // whatever length was scripted.
            frame.resize(frame_words(c), 0);
            c.poke(kRegKordStatus, kStatIdleExit);
            // The status word is already in place, and write_ping_pong() is handed the
            // microcontroller bit, so this case returns without reaching the raise at the end.
            write_ping_pong(c, frame, kStatusMcu);
            return;
        }
        case Report::kEarlyWake:
            c.poke(kRegKordStatus, kStatEarlyWake);
            break;
        case Report::kDoubleTap:
            c.poke(kRegKordStatus, kStatDoubleTap);
            break;
        case Report::kGesture: {
            // Words beyond the feed buffer's limit are dropped, but the size word below still
            // carries feed_bytes as scripted.
            const size_t n = s.words.size() < kFeedMaxWords ? s.words.size() : kFeedMaxWords;
            c.poke_block(kFeedBuffer, s.words.data(), n);
            c.poke(kShmFeedAddr, kFeedBuffer);
            c.poke(kShmFeedSize, s.feed_bytes);
            c.poke(kRegKordStatus, kStatGesture);
            break;
        }
    }
    // Comes last because it can assert the interrupt line: a host that answers at once must find
    // the status word and any feed complete.
    raise_status(c, kStatusMcu);
}

uint16_t Zrk20sKordModel::on_read(SimController& c, uint16_t addr, uint16_t stored) {
    if (addr == kRegCpuCtrl) {
        // Each read while the Kord winds down counts one down; the read
        // after the last one sees it stopped.
        std::lock_guard<std::recursive_mutex> g(kmu_);
        const bool winding_down = stopping_ && stop_left_ != kNeverStops;
        // With a delay of 2, two reads still see the Kord running and the third sees it stopped; a
        // delay of 0 stops it on the first read. The && keeps a Kord set to kNeverStops from being
        // counted down at all.
        if (winding_down && stop_left_-- == 0) {
            stopping_ = false;
            st_.running = false;
            c.poke(kRegCpuCtrl, 0);
        }
        return st_.running ? kCpuRun : 0;
    }
    return Zrk20sModel::on_read(c, addr, stored);
}

bool Zrk20sKordModel::reads_hooked(uint16_t addr, size_t n) {
    // The masked difference is the distance from addr forward to the control register. A register
    // 3 words ahead is covered by a 4-word read but not by a 3-word one; a read starting just past
    // it wraps to a very large distance.
    if (static_cast<size_t>(static_cast<uint16_t>(kRegCpuCtrl - addr) & kAddressMask) < n)
        return true;
    return Zrk20sModel::reads_hooked(addr, n);
}

bool Zrk20sKordModel::on_write(SimController& c, uint16_t addr, uint16_t value) {
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        // Counted per word: a whole image loaded into a running Kord adds 10240 violations and
        // leaves the old image in place.
        if (addr >= kKordIram && addr < kKordIram + kKordImageWords && st_.running) {
            ++st_.iram_violations;
            return false;
        }
        switch (addr) {
            case kRegCpuCtrl:
                // Any write to CPU control cancels a wind-down in progress.
                stopping_ = false;
                if (value == kCpuRun) {
                    // The preconditions apply only to a start from rest. Writing run to a running
                    // Kord just looks at the command register again.
                    if (!st_.running) {
                        if (const char* missing = start_missing(c)) {
                            ++st_.start_refusals;
                            st_.last_start_refusal = missing;
                            st_.role = Role::kNone;
                            st_.ttw_armed = false;
                            return false;  // control keeps reading 0
                        }
                        st_.running = true;
                        // The firmware takes the marker as it reads its block.
                        c.poke(ZRK20S_KORD_MAILBOX_ADDR, 0);
                    }
                    // The role comes from the command register, so the host can write its command
                    // first and then set the Kord running.
                    start_role_locked(c);
                } else {
                    // Clearing run control stops the Kord at once, without the wind-down an abort
                    // goes through.
                    st_.running = false;
                    st_.role = Role::kNone;
                    st_.ttw_armed = false;
                }
                break;
            case kRegKordCommand:
                st_.commands.push_back(value);
                // Stored now because start_role_locked() reads the command back from the register,
                // and the base class handles this write only after the switch.
                c.poke(addr, value);
                // A command to a stopped Kord is only recorded and stored; it takes effect when
                // run is written.
                if (!st_.running) break;
                if (value == kCmdAbort || value == kCmdDeactivate) {
                    st_.role = Role::kNone;
                    st_.ttw_armed = false;
                    // Scanning ends here, but running stays set until on_read() has counted the
                    // delay down, so the host has to poll CPU control to see the stop.
                    stopping_ = true;
                    stop_left_ = stop_delay_;
                } else if (value == kCmdStopIdle) {
                    // Ends only an idle scan, and the CPU keeps running; touch-to-wake is not
                    // affected.
                    if (st_.role == Role::kIdle) st_.role = Role::kNone;
                } else if (value == kCmdTtw && st_.role == Role::kTtw) {
                    st_.ttw_armed = true;  // continue after a report
                } else {
                    start_role_locked(c);
                }
                break;
            default:
                break;
        }
    }
    return Zrk20sModel::on_write(c, addr, value);
}

void Zrk20sKordModel::on_transaction_end(SimController& c, bool read, uint16_t addr,
                                         uint16_t count) {
    // Only a write that starts in instruction RAM and covers the kind word counts as a load; one
    // part of a split load that misses that word is not recorded. The sum is made in 32 bits so it
    // cannot wrap at 0xFFFF.
    if (!read && addr <= kKindAddr && uint32_t{addr} + count > kKindAddr && addr >= kKordIram) {
        // A load into a running Kord was dropped word by word.
        std::lock_guard<std::recursive_mutex> g(kmu_);
        if (!st_.running) st_.loads.push_back(c.peek(kKindAddr));
    }
    Zrk20sModel::on_transaction_end(c, read, addr, count);
}

}  // namespace sim
