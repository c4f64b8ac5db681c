// The simulated ZRK20S Kord microcontroller (see zrk20s_kord_sim.h).
#include "controller/zrk20s_kord_sim.h"

#include "kdv_drivers.h"
#include "rovo.h"
#include "rovo/kdv_registry.h"

// The one library header the simulator shares with the driver.
#include "zrkguard/zrk_guard_values.h"

namespace sim {

using namespace zrk20s;

namespace zrk20s {

std::vector<uint16_t> kord_image(uint16_t kind, uint16_t version, uint16_t protocol) {
    std::vector<uint16_t> w(kKordImageWords);
    for (uint32_t i = 0; i < kKordImageWords; ++i)
        w[i] = static_cast<uint16_t>((i * 5u + kind * 0x0F0Fu + 0x2000u) & 0xFFFFu);
    w[kKordKindWord] = kind;
    w[kKordProtocolWord] = protocol;
    w[kKordVersionWord] = version;
    return w;
}

}  // namespace zrk20s

namespace {
constexpr uint16_t kKindAddr = kKordIram + kKordKindWord;
constexpr uint16_t kProtocolAddr = kKordIram + kKordProtocolWord;
constexpr uint16_t kRegMutIdlePthd = 0x600C;
constexpr uint16_t kKindTtw = kKindTtwPsi | kKindTtwSci;
constexpr uint16_t kStrokePointsMax = kFeedStrokeEndMax - kFeedStrokeEnd;
}  // namespace

std::shared_ptr<Zrk20sKordModel> Zrk20sKordModel::attach(SimController& c) {
    return attach_chip<Zrk20sKordModel>(c);
}

bool Zrk20sKordModel::running() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return running_;
}

Zrk20sKordModel::Role Zrk20sKordModel::role() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return role_;
}

bool Zrk20sKordModel::ttw_armed() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return role_ == Role::kTtw && armed_;
}

uint16_t Zrk20sKordModel::loaded_kind(SimController& c) {
    return c.peek(kKindAddr);
}

std::vector<uint16_t> Zrk20sKordModel::loads() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return loads_;
}

uint32_t Zrk20sKordModel::start_refusals() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return refusals_;
}

std::string Zrk20sKordModel::last_start_refusal() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return last_refusal_;
}

uint32_t Zrk20sKordModel::kord_scans() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return scans_;
}

uint32_t Zrk20sKordModel::reports() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return reports_;
}

std::vector<uint16_t> Zrk20sKordModel::commands() {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    return commands_;
}

void Zrk20sKordModel::set_stop_delay(uint32_t reads) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    stop_delay_ = reads;
}

void Zrk20sKordModel::fail_status_read_after_report(int times, int32_t result) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    fail_reads_ = times;
    fail_result_ = result;
}

void Zrk20sKordModel::script(Report what, uint32_t after, std::vector<uint16_t> frame) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    Scripted s;
    s.what = what;
    s.due = scans_ + after + 1;
    s.words = std::move(frame);
    script_.push_back(std::move(s));
}

std::vector<uint16_t> Zrk20sKordModel::encode_feed(
    const std::vector<std::vector<KordFeedPoint>>& strokes) {
    std::vector<uint16_t> w{kFeedHeader};
    for (const auto& stroke : strokes) {
        for (const KordFeedPoint& p : stroke) {
            w.push_back(p.t);
            w.push_back(p.r);
        }
        const size_t n = stroke.size() < kStrokePointsMax ? stroke.size() : kStrokePointsMax;
        w.push_back(static_cast<uint16_t>(kFeedStrokeEnd + n));
    }
    return w;
}

void Zrk20sKordModel::script_strokes(const std::vector<std::vector<KordFeedPoint>>& strokes,
                                     uint32_t after) {
    std::vector<uint16_t> w = encode_feed(strokes);
    if (w.size() > kFeedMaxWords) w.resize(kFeedMaxWords);
    const uint16_t bytes = static_cast<uint16_t>(2 * w.size());
    script_raw_feed(std::move(w), bytes, after);
}

void Zrk20sKordModel::script_raw_feed(std::vector<uint16_t> words, uint16_t size_bytes,
                                      uint32_t after) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    Scripted s;
    s.what = Report::kGesture;
    s.due = scans_ + after + 1;
    s.words = std::move(words);
    s.feed_bytes = size_bytes;
    script_.push_back(std::move(s));
}

void Zrk20sKordModel::reset_kord_locked() {
    running_ = false;
    role_ = Role::kNone;
    armed_ = false;
    stopping_ = false;
    stop_left_ = 0;
    script_.clear();
}

void Zrk20sKordModel::on_chip_reset(SimController&, bool) {
    std::lock_guard<std::recursive_mutex> g(kmu_);
    reset_kord_locked();
}

const char* Zrk20sKordModel::start_missing(SimController& c) {
    if (c.peek(kKindAddr) == 0) return "no image in instruction RAM";
    if (c.peek(kProtocolAddr) != kKordProtocol) return "image protocol word is not 6";
    if (c.peek(ZRK20S_KORD_MAILBOX_ADDR) != ZRK_KORD_MAILBOX_INIT_MARKER)
        return "mailbox initialisation marker missing";
    if (c.peek(kShmPolarityFlag) != 0) return "polarity flag 0x0B3A not cleared";
    if (c.peek(kShmBufferB) != kBufferB) return "runtime block missing (0x0B34)";
    const uint16_t nmin = c.peek(kShmDcoNmin), nmax = c.peek(kShmDcoNmax);
    if (nmin == 0 || nmax < nmin) return "oscillator limits 0x0B48/0x0B49 not calibrated";
    if (mode() != Mode::kStopped) return "host scan still running";
    return nullptr;
}

void Zrk20sKordModel::start_role_locked(SimController& c) {
    // The role a command asks for runs only on an image that serves it.
    const uint16_t kind = c.peek(kKindAddr);
    const uint16_t command = c.peek(kRegKordCommand);
    Role want = Role::kNone;
    if (command == kCmdStartIdle && (kind & kKindIdle) != 0) want = Role::kIdle;
    if (command == kCmdTtw && (kind & kKindTtw) != 0) want = Role::kTtw;
    if (want != role_) {
        scan_start_ticks_ = rovo_sysclock_get_hw_ticks();
        scans_since_start_ = 0;
    }
    role_ = want;
    armed_ = want == Role::kTtw;
}

uint32_t Zrk20sKordModel::step_kord(SimController& c, uint32_t n) {
    uint32_t done = 0;
    for (; done < n; ++done) {
        Scripted fired;
        bool fire_now = false;
        bool idle = false;
        uint64_t scan_no = 0;
        {
            std::lock_guard<std::recursive_mutex> g(kmu_);
            if (!running_ || stopping_ || role_ == Role::kNone) break;
            ++scans_;
            scan_no = ++scans_since_start_;
            idle = role_ == Role::kIdle;
            if (idle || armed_) {
                for (auto it = script_.begin(); it != script_.end(); ++it) {
                    const bool ttw_report =
                        it->what == Report::kDoubleTap || it->what == Report::kGesture;
                    if (ttw_report == idle || it->due > scans_) continue;
                    fired = std::move(*it);
                    script_.erase(it);
                    fire_now = true;
                    break;
                }
            }
        }
        // No scripted report: the idle scan measures the panel, and a contact
        // whose signal reaches the mutual idle threshold (0x600C; any signal
        // when it is 0 or below) wakes the host with the scene's frame.
        if (!fire_now && idle) {
            const int16_t pthd = static_cast<int16_t>(c.peek(kRegMutIdlePthd));
            const uint64_t t = frame_time_us(static_cast<uint32_t>(frames() + scan_no), c);
            const double peak = scene_peak(t);
            if (pthd > 0 ? peak >= pthd : peak > 0) {
                fired = Scripted{};
                fired.t_us = t;
                fire_now = true;
            }
        }
        if (fire_now) {
            {
                std::lock_guard<std::recursive_mutex> g(kmu_);
                // The host may have taken the scan back meanwhile.
                if (!running_ || stopping_) break;
                ++reports_;
                if (idle)
                    role_ = Role::kNone;  // an idle report ends the idle scan
                else
                    armed_ = false;  // a touch-to-wake report waits for the re-arm
            }
            if (fired.t_us == 0)
                fired.t_us = frame_time_us(static_cast<uint32_t>(frames() + scan_no), c);
            fire(c, fired);
            ++done;
            break;
        }
    }
    return done;
}

uint32_t Zrk20sKordModel::poll_kord(SimController& c) {
    const uint64_t period = period_ticks(c);
    if (period == 0) return 0;
    const uint64_t now = rovo_sysclock_get_hw_ticks();
    uint64_t due;
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        if (!running_ || role_ == Role::kNone || now < scan_start_ticks_) return 0;
        const uint64_t elapsed = (now - scan_start_ticks_) / period;
        due = elapsed > scans_since_start_ ? elapsed - scans_since_start_ : 0;
    }
    return step_kord(c, static_cast<uint32_t>(due > 0xFFFFFFFFu ? 0xFFFFFFFFu : due));
}

void Zrk20sKordModel::fire(SimController& c, const Scripted& s) {
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        if (fail_reads_ != 0) {
            kdv_hook_fail_method(SPI_DRIVER_NAME, SPI_M_FULL_DUPLEX, fail_result_, fail_reads_);
            fail_reads_ = 0;
        }
    }
    switch (s.what) {
        case Report::kTouch: {
            std::vector<uint16_t> frame = s.words;
            if (frame.empty()) {
                PanelImage im;
                const bool have = render_scene(s.t_us, &im);
                frame = encode_frame(c, im, have);
                if (!have)
                    for (size_t i = 0; i < frame.size(); ++i)
                        frame[i] = static_cast<uint16_t>(0x4000u + i);
            }
            frame.resize(frame_words(c), 0);
            c.poke(kRegKordStatus, kStatIdleExit);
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
            const size_t n = s.words.size() < kFeedMaxWords ? s.words.size() : kFeedMaxWords;
            c.poke_block(kFeedBuffer, s.words.data(), n);
            c.poke(kShmFeedAddr, kFeedBuffer);
            c.poke(kShmFeedSize, s.feed_bytes);
            c.poke(kRegKordStatus, kStatGesture);
            break;
        }
    }
    raise_status(c, kStatusMcu);
}

uint16_t Zrk20sKordModel::on_read(SimController& c, uint16_t addr, uint16_t stored) {
    if (addr == kRegCpuCtrl) {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        if (stopping_) {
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
        return running_ ? kCpuRun : 0;
    }
    return Zrk20sModel::on_read(c, addr, stored);
}

bool Zrk20sKordModel::reads_hooked(uint16_t addr, size_t n) {
    if (static_cast<size_t>(static_cast<uint16_t>(kRegCpuCtrl - addr) & kAddressMask) < n)
        return true;
    return Zrk20sModel::reads_hooked(addr, n);
}

bool Zrk20sKordModel::on_write(SimController& c, uint16_t addr, uint16_t value) {
    {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        switch (addr) {
            case kRegCpuCtrl:
                stopping_ = false;
                if (value == kCpuRun) {
                    if (!running_) {
                        if (const char* missing = start_missing(c)) {
                            ++refusals_;
                            last_refusal_ = missing;
                            role_ = Role::kNone;
                            armed_ = false;
                            return false;  // control keeps reading 0
                        }
                        running_ = true;
                        // The firmware takes the marker as it reads its block.
                        c.poke(ZRK20S_KORD_MAILBOX_ADDR, 0);
                    }
                    start_role_locked(c);
                } else {
                    running_ = false;
                    role_ = Role::kNone;
                    armed_ = false;
                }
                break;
            case kRegKordCommand:
                commands_.push_back(value);
                c.poke(addr, value);
                if (!running_) break;
                if (value == kCmdAbort || value == kCmdDeactivate) {
                    role_ = Role::kNone;
                    armed_ = false;
                    stopping_ = true;
                    stop_left_ = stop_delay_;
                } else if (value == kCmdStopIdle) {
                    if (role_ == Role::kIdle) role_ = Role::kNone;
                } else if (value == kCmdTtw && role_ == Role::kTtw) {
                    armed_ = true;  // continue after a report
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
    if (!read && addr <= kKindAddr && uint32_t{addr} + count > kKindAddr && addr >= kKordIram) {
        std::lock_guard<std::recursive_mutex> g(kmu_);
        loads_.push_back(c.peek(kKindAddr));
    }
    Zrk20sModel::on_transaction_end(c, read, addr, count);
}

}  // namespace sim
