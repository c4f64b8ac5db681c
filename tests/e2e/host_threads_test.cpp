// Several host threads on one instance through the skeleton, with the
// simulated ZRK20H scanning in real time: each thread hammers one family of
// methods while the lifecycle is cycled underneath, and a second client opens,
// initialises and closes an instance of its own beside it. Every answer must be a
// status the skeleton gives, no call may stay blocked past the hang guard,
// and the host-order teardown at the end leaves the tracked heap as it was.
// The interleavings that found the faults are named cases; the mixed run is
// seeded (TOUCH_STRESS_SEED) and lasts TOUCH_STRESS_SECONDS (3 by default).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "aue/aue_internal.h"
#include "aue_scripted_uc.h"
#include "e2e_fixture.h"
#include "fwk/kyt_types.h"
#include "transport/zipcall_touch_handles.h"

namespace e2e {
namespace {

// What a skeleton method answers: success, failure, or (events) the
// framework going down.
enum Answer : int { kOk = 0, kFailed = 1, kExit = 3 };
// Longest any single call may stay blocked before it counts as hung.
constexpr auto kCallGuard = 20s;

// Registers per read, and the output room of commands and of the metadata.
constexpr int kRegWords = 4;
constexpr uint32_t kCmdOut = 8192;
constexpr uint32_t kMetaLen = 4096;

constexpr uint64_t kDefaultSeed = 19;
constexpr size_t kEventsThread = 2;  // index of the event reader in the mixed run

bool ValidStatus(int rc) {
    return rc == kOk || rc == kFailed || rc == kExit;
}

// GetConfigProperty hands the framework's own status on.
bool ValidFrameworkStatus(int rc) {
    return rc >= KYT_S_SUCCESS && rc <= KYT_S_EAGAIN;
}

enum Family {
    kLifecycle,
    kStartStop,
    kEvents,
    kLogging,
    kCommands,
    kConfiguration,
    kFirmware,
    kTouchToWake,
    kGestureEngine,
    kSecondClient,
    kFamilies
};

const char* FamilyName(int f) {
    static const char* const kNames[kFamilies] = {
        "lifecycle",     "start_stop", "events",        "logging",        "commands",
        "configuration", "firmware",   "touch_to_wake", "gesture_engine", "second_client"};
    return kNames[f];
}

uint64_t EnvOr(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return fallback;
    return std::strtoull(v, nullptr, 10);
}

// Per-family call counts, invalid answers and the call in flight; a
// watchdog ends the process when a call stays in flight past the guard.
class Monitor {
  public:
    Monitor() : thread_([this] { Watch(); }) {}
    ~Monitor() {
        {
            std::lock_guard<std::mutex> g(mu_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

    // Runs one call of family f, counted and watched.
    template <typename Fn>
    int Call(int f, Fn fn, bool (*valid)(int) = ValidStatus) {
        Slot& s = slots_[f];
        s.since.store(Now(), std::memory_order_release);
        const int rc = fn();
        s.since.store(0, std::memory_order_release);
        s.calls.fetch_add(1, std::memory_order_relaxed);
        if (rc != kOk) s.refused.fetch_add(1, std::memory_order_relaxed);
        if (!valid(rc)) {
            s.invalid.fetch_add(1, std::memory_order_relaxed);
            std::lock_guard<std::mutex> g(mu_);
            last_invalid_ = std::string(FamilyName(f)) + " answered " + std::to_string(rc);
        }
        return rc;
    }

    uint64_t Calls(int f) const { return slots_[f].calls.load(); }
    uint64_t Refused(int f) const { return slots_[f].refused.load(); }
    uint64_t Invalid() const {
        uint64_t n = 0;
        for (const Slot& s : slots_) n += s.invalid.load();
        return n;
    }
    std::string LastInvalid() {
        std::lock_guard<std::mutex> g(mu_);
        return last_invalid_;
    }

  private:
    struct Slot {
        std::atomic<int64_t> since{0};  // steady-clock ns when the call began; 0 when none
        std::atomic<uint64_t> calls{0};
        std::atomic<uint64_t> refused{0};  // valid answers other than success
        std::atomic<uint64_t> invalid{0};
    };

    static int64_t Now() {
        // Never 0, so that 0 can mean "no call in flight".
        return std::chrono::steady_clock::now().time_since_epoch().count() | 1;
    }

    void Watch() {
        const int64_t guard =
            std::chrono::duration_cast<std::chrono::nanoseconds>(kCallGuard).count();
        std::unique_lock<std::mutex> g(mu_);
        while (!cv_.wait_for(g, 100ms, [this] { return done_; })) {
            const int64_t now = Now();
            for (int f = 0; f < kFamilies; ++f) {
                const int64_t since = slots_[f].since.load(std::memory_order_acquire);
                if (since != 0 && now - since > guard) {
                    std::fprintf(stderr, "host call hung: %s\n", FamilyName(f));
                    std::fflush(stderr);
                    std::_Exit(EXIT_FAILURE);
                }
            }
        }
    }

    Slot slots_[kFamilies];
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    std::string last_invalid_;
    std::thread thread_;
};

class HostThreads : public E2E {
  protected:
    void SetUp() override {
        E2E::SetUp();
        packet_ = Packet(-1);
        firmware_ = touchd::DefaultKordFirmware();
    }

    // Opened, configured, initialised, firmware loaded, logging on.
    uint32_t Bring() {
        uint32_t h = 0, bitmap = 0;
        EXPECT_EQ(client_->OpenSys(&h), kOk);
        EXPECT_EQ(client_->SetParams(h, packet_, &bitmap), kOk);
        EXPECT_EQ(client_->Init(h), kOk);
        EXPECT_EQ(client_->DownloadFirmware(h, firmware_), kOk);
        EXPECT_EQ(client_->ToggleLogging(h, true), kOk);
        return h;
    }

    // Down to closed in host order from any state the stress left.
    void TakeDown(uint32_t h) {
        const int stop = client_->Stop(h);
        EXPECT_TRUE(stop == kOk || stop == kFailed);
        EXPECT_EQ(client_->DeInit(h), kOk);
        EXPECT_EQ(client_->CloseSys(h), kOk);
    }

    void ExpectHeapBack() {
        MM_Heap_Stats after{};
        MM_Memory_GetStats(&after);
        EXPECT_EQ(after.nNumHeaps, before_.nNumHeaps) << "tracked blocks left after close";
    }

    int ReadRegisters(uint32_t h) {
        int32_t result = 0;
        std::string text;
        return client_->SendCommand(h, "afeRead", {0, kRegWords}, 255, kCmdOut, &result, &text);
    }

    int ArmTouchToWake(uint32_t h) {
        int32_t result = 0;
        std::string text;
        return client_->SendCommand(h, "setTTWMode", {AUE_DATA_DOUBLE_TAP}, 255, kCmdOut, &result,
                                    &text);
    }

    // Gesture-engine methods by number.
    enum AueMethod : uint32_t {
        kAueOpen = 21,
        kAueClose = 22,
        kAueInit = 23,
        kAueDeInit = 24,
        kAueGetEvent = 25,
        kAueUcInit = 27,
        kAueUcDeInit = 28,
        kAueModelInfo = 29,
        kAueSetModel = 30,
        kAueStartDetect = 31,
        kAueStopDetect = 32,
        kAueTrySymbol = 41
    };

    int AueOpen(uint32_t kytHdl, uint32_t* aue) {
        zipcall::Packer in(12);
        in.i32(0, 1).i32(4, 0).u32(8, kytHdl);
        std::vector<uint8_t> out(4, 0);
        zipcall::Call c(kAueOpen);
        c.In(in.data(), 12).Out(out.data(), 4);
        const int r = c.Invoke(rt_, remote_);
        if (r == kOk) *aue = zipcall::rd32(out.data(), 0);
        return r;
    }
    int AueInit(uint32_t aue) {
        zipcall::Packer in(12);
        in.u32(0, aue).i32(4, 16).i32(8, 32);
        zipcall::Call c(kAueInit);
        c.In(in.data(), 12);
        return c.Invoke(rt_, remote_);
    }
    int AueHandleOnly(uint32_t method, uint32_t aue) {
        zipcall::Packer in(4);
        in.u32(0, aue);
        zipcall::Call c(method);
        c.In(in.data(), 4);
        return c.Invoke(rt_, remote_);
    }
    int AueUcInit(uint32_t aue, uint32_t ucId, uint32_t* uc) {
        zipcall::Packer in(12);
        in.u32(0, ucId).u32(4, aue).u32(8, static_cast<uint32_t>(packet_.size()));
        std::vector<uint8_t> out(4, 0);
        zipcall::Call c(kAueUcInit);
        c.In(in.data(), 12)
            .In(packet_.data(), static_cast<uint32_t>(packet_.size()))
            .Out(out.data(), 4);
        const int r = c.Invoke(rt_, remote_);
        if (r == kOk) *uc = zipcall::rd32(out.data(), 0);
        return r;
    }
    // Methods 31 and up carry their number first.
    int AueUcRequest(uint32_t method, uint32_t uc) {
        zipcall::Packer in(8);
        in.u32(0, method).u32(4, uc);
        zipcall::Call c(method);
        c.In(in.data(), 8);
        return c.Invoke(rt_, remote_);
    }
    int AueModel(uint32_t uc) {
        zipcall::Packer in(4);
        in.u32(0, uc);
        std::vector<uint8_t> out(16, 0);
        zipcall::Call c(kAueModelInfo);
        c.In(in.data(), 4).Out(out.data(), 16);
        if (c.Invoke(rt_, remote_) != kOk) return kFailed;
        zipcall::Packer set(12);
        set.u32(0, uc).u32(4, 0).u32(8, 1);
        zipcall::Call s(kAueSetModel);
        s.In(set.data(), 12).In(nullptr, 0);
        return s.Invoke(rt_, remote_);
    }
    int AueTrySymbol(uint32_t uc) {
        std::vector<uint8_t> trj(AUE_STROKE_TRAJECTORY_SIZE, 0);
        zipcall::Packer in(12);
        in.u32(0, kAueTrySymbol).u32(4, uc).u32(8, static_cast<uint32_t>(trj.size()));
        std::vector<uint8_t> out(4, 0);
        zipcall::Call c(kAueTrySymbol);
        c.In(in.data(), 12).In(trj.data(), static_cast<uint32_t>(trj.size())).Out(out.data(), 4);
        return c.Invoke(rt_, remote_);
    }
    int AueGetEvent(uint32_t aue, uint32_t ucId) {
        std::vector<uint8_t> ev(AUE_STROKE_EVENT_SIZE, 0);
        zipcall::Packer in(12);
        in.u32(0, aue).u32(4, ucId).u32(8, static_cast<uint32_t>(ev.size()));
        std::vector<uint8_t> out(24, 0);
        zipcall::Call c(kAueGetEvent);
        c.In(in.data(), 12).Out(out.data(), 24).Out(ev.data(), static_cast<uint32_t>(ev.size()));
        return c.Invoke(rt_, remote_);
    }

    // After the de-init of `h`: the threads end, the instance closes, every
    // answer was valid and the tracked heap is as it was.
    void EndRun(Monitor& m, std::atomic<bool>& stop, std::initializer_list<std::thread*> threads,
                uint32_t h) {
        stop = true;
        for (std::thread* t : threads) t->join();
        board_->StopClock();
        EXPECT_EQ(client_->CloseSys(h), kOk);
        EXPECT_EQ(m.Invalid(), 0u) << m.LastInvalid();
        ExpectHeapBack();
    }

    // Another client's instance: open, configure, initialise (refused while
    // the first holds the driver), and down to closed again.
    void SecondClient(Monitor& m) {
        uint32_t h = 0, bitmap = 0;
        if (m.Call(kSecondClient, [&] { return client_->OpenSys(&h); }) != kOk) return;
        m.Call(kSecondClient, [&] { return client_->SetParams(h, packet_, &bitmap); });
        if (m.Call(kSecondClient, [&] { return client_->Init(h); }) == kOk) {
            EXPECT_EQ(m.Call(kSecondClient, [&] { return client_->DeInit(h); }), kOk);
        }
        EXPECT_EQ(m.Call(kSecondClient, [&] { return client_->CloseSys(h); }), kOk);
    }

    // Runs `body` on a thread until `stop` is set.
    static std::thread Loop(std::atomic<bool>& stop, std::function<void()> body) {
        return std::thread([&stop, body] {
            while (!stop.load()) body();
        });
    }

    std::vector<uint8_t> packet_;
    std::vector<uint8_t> firmware_;
};

// A register read on one thread while another de-initialises: the read is
// answered (by the driver or refused) and never runs into the closing driver.
TEST_F(HostThreads, RegisterReadDuringDeInit) {
    Monitor m;
    board_->StartClock();
    for (int round = 0; round < 20; ++round) {
        const uint32_t h = Bring();
        ASSERT_EQ(client_->Start(h), kOk);
        std::atomic<bool> stop{false};
        std::thread reader =
            Loop(stop, [&] { m.Call(kCommands, [&] { return ReadRegisters(h); }); });
        std::thread writer = Loop(stop, [&] {
            int32_t result = 0;
            std::string text;
            m.Call(kCommands, [&] {
                return client_->SendCommand(h, "getAfeIrqState", {}, 255, kCmdOut, &result, &text);
            });
        });
        EXPECT_EQ(m.Call(kStartStop, [&] { return client_->Stop(h); }), kOk);
        EXPECT_EQ(m.Call(kLifecycle, [&] { return client_->DeInit(h); }), kOk);
        stop = true;
        reader.join();
        writer.join();
        EXPECT_EQ(client_->CloseSys(h), kOk);
    }
    board_->StopClock();
    EXPECT_EQ(m.Invalid(), 0u) << m.LastInvalid();
    ExpectHeapBack();
}

// Commands and log controls that take the frame lock, sent while the instance
// de-initialises: the ones that find the components gone wait out the
// teardown, so none takes the frame lock after the state lock while another
// still holds the frame lock as a component user.
TEST_F(HostThreads, FrameLockCommandsDuringDeInit) {
    Monitor m;
    static const char* const kFrameLockCommands[] = {"setIdleTimeout", "enableGripRejection",
                                                     "getUXEvent"};
    for (int round = 0; round < 40; ++round) {
        const uint32_t h = Bring();
        std::atomic<bool> stop{false};
        std::vector<std::thread> senders;
        for (const char* name : kFrameLockCommands) {
            senders.push_back(Loop(stop, [&, name] {
                int32_t result = 0;
                std::string text;
                m.Call(kCommands, [&] {
                    return client_->SendCommand(h, name, {1}, 255, kCmdOut, &result, &text);
                });
            }));
        }
        // The log controls hold the frame lock as component users and take
        // the state lock inside it.
        senders.push_back(Loop(stop, [&] {
            int32_t size = 0;
            m.Call(kLogging, [&] { return client_->GetLogBufSize(h, &size); });
        }));
        senders.push_back(
            Loop(stop, [&] { m.Call(kLogging, [&] { return client_->SetLogMask(h, 0x3); }); }));
        EXPECT_EQ(m.Call(kLifecycle, [&] { return client_->DeInit(h); }), kOk);
        stop = true;
        for (std::thread& t : senders) t.join();
        EXPECT_EQ(client_->CloseSys(h), kOk);
    }
    EXPECT_EQ(m.Invalid(), 0u) << m.LastInvalid();
    ExpectHeapBack();
}

// One instance closes (and votes its sleep state on the island) while a
// second initialises and so opens the platform that holds the island lock.
TEST_F(HostThreads, CloseVotesWhileAnotherInitialises) {
    Monitor m;
    for (int round = 0; round < 40; ++round) {
        const uint32_t first = Bring();
        ASSERT_EQ(client_->DeInit(first), kOk);
        uint32_t second = 0, bitmap = 0;
        ASSERT_EQ(client_->OpenSys(&second), kOk);
        ASSERT_EQ(client_->SetParams(second, packet_, &bitmap), kOk);
        std::thread closer(
            [&] { EXPECT_EQ(m.Call(kLifecycle, [&] { return client_->CloseSys(first); }), kOk); });
        EXPECT_EQ(m.Call(kSecondClient, [&] { return client_->Init(second); }), kOk);
        closer.join();
        EXPECT_EQ(client_->DeInit(second), kOk);
        EXPECT_EQ(client_->CloseSys(second), kOk);
    }
    EXPECT_EQ(m.Invalid(), 0u) << m.LastInvalid();
    ExpectHeapBack();
}

// A start and a de-init released together: exactly one of them wins, and
// the instance can always be brought down afterwards.
TEST_F(HostThreads, StartAcceptedJustBeforeDeInit) {
    Monitor m;
    board_->StartClock();
    int startsWon = 0, deinitsWon = 0;
    std::mt19937_64 r(EnvOr("TOUCH_STRESS_SEED", kDefaultSeed));
    std::uniform_int_distribution<uint64_t> head(0, 4000);
    for (int round = 0; round < 30; ++round) {
        const uint32_t h = Bring();
        std::atomic<int> ready{0};
        int start = -1, deinit = -1;
        std::thread starter([&] {
            ready.fetch_add(1);
            while (ready.load() < 2) std::this_thread::yield();
            start = m.Call(kStartStop, [&] { return client_->Start(h); });
        });
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        // Some rounds give the start a head start, so both orders occur.
        for (uint64_t i = head(r); i > 0; --i) std::this_thread::yield();
        deinit = m.Call(kLifecycle, [&] { return client_->DeInit(h); });
        starter.join();
        if (deinit == kOk) {
            // Torn down first: the start found no framework thread.
            EXPECT_EQ(start, kFailed);
            ++deinitsWon;
        } else {
            EXPECT_EQ(start, kOk);
            EXPECT_EQ(client_->Stop(h), kOk);
            EXPECT_EQ(client_->DeInit(h), kOk);
            ++startsWon;
        }
        EXPECT_EQ(client_->CloseSys(h), kOk);
    }
    board_->StopClock();
    std::printf("start won %d, de-init won %d\n", startsWon, deinitsWon);
    EXPECT_EQ(m.Invalid(), 0u) << m.LastInvalid();
    ExpectHeapBack();
}

// Configuration replaced again and again while frames flow and events are
// read: every packet is accepted, and the frames keep coming.
TEST_F(HostThreads, SetParamsWhileScanning) {
    Monitor m;
    const uint32_t h = Bring();
    ASSERT_EQ(client_->Start(h), kOk);
    board_->AddDemoFinger();
    board_->StartClock();
    std::atomic<bool> stop{false};
    std::thread events = Loop(stop, [&] {
        touchd::Event ev;
        if (m.Call(kEvents, [&] { return client_->GetTouchEvent(h, &ev); }) != kOk)
            std::this_thread::sleep_for(1ms);
    });
    const std::vector<uint8_t> idle = Packet(100);
    for (int i = 0; i < 60; ++i) {
        uint32_t bitmap = 0;
        EXPECT_EQ(m.Call(kConfiguration,
                         [&] { return client_->SetParams(h, i % 2 ? idle : packet_, &bitmap); }),
                  kOk);
        EXPECT_EQ(bitmap, 0u);
        std::vector<uint8_t> meta;
        m.Call(
            kConfiguration, [&] { return client_->GetConfigProperty(h, kMetaLen, &meta); },
            ValidFrameworkStatus);
    }
    const uint64_t before = m.Calls(kEvents);
    EXPECT_TRUE(WaitFor([&] { return m.Calls(kEvents) > before + 5; })) << "no frames after";
    EXPECT_EQ(client_->Stop(h), kOk);
    EXPECT_EQ(client_->DeInit(h), kOk);  // wakes the event reader
    EndRun(m, stop, {&events}, h);
}

// Stop with touch-to-wake armed, scanning in real time, while register
// reads and touch-to-wake masks come from other threads.
TEST_F(HostThreads, StopWithTouchToWakeArmed) {
    Monitor m;
    const uint32_t h = Bring();
    board_->StartClock();
    std::atomic<bool> stop{false};
    std::thread reader = Loop(stop, [&] { m.Call(kCommands, [&] { return ReadRegisters(h); }); });
    std::thread masks = Loop(stop, [&] {
        m.Call(kTouchToWake, [&] { return client_->SetTTW(h, AUE_DATA_DOUBLE_TAP); });
    });
    for (int round = 0; round < 15; ++round) {
        EXPECT_EQ(m.Call(kTouchToWake, [&] { return ArmTouchToWake(h); }), kOk);
        EXPECT_EQ(m.Call(kStartStop, [&] { return client_->Start(h); }), kOk);
        EXPECT_EQ(m.Call(kStartStop, [&] { return client_->Stop(h); }), kOk);
    }
    EXPECT_EQ(client_->DeInit(h), kOk);
    EndRun(m, stop, {&reader, &masks}, h);
}

// Every family at once, seeded, while one thread cycles the lifecycle.
TEST_F(HostThreads, EveryFamilyAgainstTheLifecycle) {
    const uint64_t seconds = EnvOr("TOUCH_STRESS_SECONDS", 3);
    const uint64_t seed = EnvOr("TOUCH_STRESS_SEED", kDefaultSeed);
    RecordProperty("seed", std::to_string(seed));
    Monitor m;
    board_->AddDemoFinger();
    board_->StartClock();
    std::atomic<uint32_t> handle{Bring()};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> cycles{0};
    std::vector<std::thread> threads;

    auto rng = [seed](int n) {
        return std::mt19937_64(seed * 1000003u + static_cast<uint64_t>(n));
    };

    // The lifecycle: scan a while, stop, de-init, close, open, init.
    threads.emplace_back([&, r = rng(kLifecycle)]() mutable {
        while (!stop.load()) {
            const uint32_t h = handle.load();
            m.Call(kStartStop, [&] { return client_->Start(h); });
            std::this_thread::sleep_for(std::chrono::milliseconds(r() % 40));
            m.Call(kStartStop, [&] { return client_->Stop(h); });
            if (m.Call(kLifecycle, [&] { return client_->DeInit(h); }) != kOk) {
                // Its init may have been refused while the second client held
                // the driver: try again.
                m.Call(kLifecycle, [&] { return client_->Init(h); });
                continue;
            }
            EXPECT_EQ(m.Call(kLifecycle, [&] { return client_->CloseSys(h); }), kOk);
            uint32_t next = 0, bitmap = 0;
            m.Call(kLifecycle, [&] { return client_->OpenSys(&next); });
            m.Call(kLifecycle, [&] { return client_->SetParams(next, packet_, &bitmap); });
            m.Call(kLifecycle, [&] { return client_->Init(next); });
            m.Call(kFirmware, [&] { return client_->DownloadFirmware(next, firmware_); });
            m.Call(kLogging, [&] { return client_->ToggleLogging(next, true); });
            handle.store(next);
            cycles.fetch_add(1);
        }
    });
    // Starts and stops from another thread, racing the de-init.
    threads.emplace_back([&, r = rng(kStartStop)]() mutable {
        while (!stop.load()) {
            const uint32_t h = handle.load();
            m.Call(kStartStop, [&] { return r() % 2 ? client_->Start(h) : client_->Stop(h); });
            std::this_thread::sleep_for(std::chrono::milliseconds(r() % 5));
        }
    });
    threads.emplace_back([&] {  // kEventsThread
        while (!stop.load()) {
            touchd::Event ev;
            if (m.Call(kEvents, [&] { return client_->GetTouchEvent(handle.load(), &ev); }) != kOk)
                std::this_thread::sleep_for(1ms);
        }
    });
    threads.emplace_back([&, r = rng(kLogging)]() mutable {
        while (!stop.load()) {
            const uint32_t h = handle.load();
            int32_t size = 0;
            m.Call(kLogging, [&] {
                return r() % 2 ? client_->ToggleLogging(h, r() % 2 == 0)
                               : client_->GetLogBufSize(h, &size);
            });
        }
    });
    threads.emplace_back([&, r = rng(kCommands)]() mutable {
        static const char* const kCommandsRun[] = {"getAfeIrqState", "version", "getAfeHwCap",
                                                   "afeRegdump"};
        while (!stop.load()) {
            const uint32_t h = handle.load();
            const uint64_t pick = r() % 5;
            m.Call(kCommands, [&] {
                if (pick == 4) return ReadRegisters(h);
                int32_t result = 0;
                std::string text;
                return client_->SendCommand(h, kCommandsRun[pick], {}, 255, kCmdOut, &result,
                                            &text);
            });
        }
    });
    threads.emplace_back([&] {
        while (!stop.load()) {
            const uint32_t h = handle.load();
            uint32_t bitmap = 0;
            std::vector<uint8_t> meta;
            m.Call(kConfiguration, [&] { return client_->SetParams(h, packet_, &bitmap); });
            m.Call(
                kConfiguration, [&] { return client_->GetConfigProperty(h, kMetaLen, &meta); },
                ValidFrameworkStatus);
        }
    });
    threads.emplace_back([&] {
        while (!stop.load()) {
            m.Call(kFirmware, [&] { return client_->DownloadFirmware(handle.load(), firmware_); });
        }
    });
    threads.emplace_back([&, r = rng(kTouchToWake)]() mutable {
        while (!stop.load()) {
            const uint32_t h = handle.load();
            m.Call(kTouchToWake, [&] {
                return r() % 2 ? ArmTouchToWake(h)
                               : client_->SetTTW(h, static_cast<uint32_t>(r() % 2));
            });
        }
    });

    // A second client beside the first, often while it is stopped or in
    // touch-to-wake.
    threads.emplace_back([&] {
        while (!stop.load()) SecondClient(m);
    });

    // The gesture engine opened on whatever instance is current, a use case
    // (scripted operations in the real engine's table) driven through its
    // requests while frames reach it, and down again; beside it an event
    // reader and start/stop requests on the current use case.
    std::atomic<uint32_t> aueId{0}, ucId{0};
    threads.emplace_back([&, r = rng(kGestureEngine)]() mutable {
        while (!stop.load()) {
            uint32_t aue = 0, uc = 0;
            if (m.Call(kGestureEngine, [&] { return AueOpen(handle.load(), &aue); }) != kOk)
                continue;
            if (m.Call(kGestureEngine, [&] { return AueInit(aue); }) == kOk) {
                auetest::Install(static_cast<AueHandle>(ZtHandle_Peek(ZT_HANDLE_AUE, aue)),
                                 AUE_UC_STROKE);
                aueId.store(aue);
                if (m.Call(kGestureEngine, [&] { return AueUcInit(aue, AUE_UC_STROKE, &uc); }) ==
                    kOk) {
                    ucId.store(uc);
                    m.Call(kGestureEngine, [&] { return AueModel(uc); });
                    m.Call(kGestureEngine, [&] { return AueUcRequest(kAueStartDetect, uc); });
                    m.Call(kGestureEngine, [&] { return AueTrySymbol(uc); });
                    std::this_thread::sleep_for(std::chrono::milliseconds(r() % 20));
                    m.Call(kGestureEngine, [&] { return AueUcRequest(kAueStopDetect, uc); });
                    ucId.store(0);
                    if (r() % 2)
                        m.Call(kGestureEngine, [&] { return AueHandleOnly(kAueUcDeInit, uc); });
                }
            }
            // Left to de-init and close sometimes with its use case running.
            aueId.store(0);
            ucId.store(0);
            m.Call(kGestureEngine, [&] { return AueHandleOnly(kAueDeInit, aue); });
            // Refused only while a call that took the id before it was
            // withdrawn still runs.
            while (m.Call(kGestureEngine, [&] { return AueHandleOnly(kAueClose, aue); }) != kOk)
                std::this_thread::yield();
        }
    });
    threads.emplace_back([&] {
        while (!stop.load()) {
            const uint32_t aue = aueId.load();
            if (aue == 0 ||
                m.Call(kGestureEngine, [&] { return AueGetEvent(aue, AUE_UC_STROKE); }) != kOk)
                std::this_thread::sleep_for(1ms);
        }
    });
    threads.emplace_back([&, r = rng(kGestureEngine + kFamilies)]() mutable {
        while (!stop.load()) {
            const uint32_t uc = ucId.load();
            if (uc == 0) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            m.Call(kGestureEngine,
                   [&] { return AueUcRequest(r() % 2 ? kAueStartDetect : kAueStopDetect, uc); });
        }
    });

    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    // The event reader may wait for a frame that never comes: the teardown
    // wakes it, so it is joined last.
    std::thread events = std::move(threads[kEventsThread]);
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
    board_->StopClock();
    // Initialised unless a refused init left it only open.
    const int init = client_->Init(handle.load());
    EXPECT_TRUE(init == kOk || init == kFailed);
    TakeDown(handle.load());
    events.join();

    std::printf("host threads: %llu s, seed %llu, %llu lifecycle cycles\n",
                static_cast<unsigned long long>(seconds), static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(cycles.load()));
    RecordProperty("cycles", std::to_string(cycles.load()));
    for (int f = 0; f < kFamilies; ++f) {
        const uint64_t perSecond = m.Calls(f) / (seconds == 0 ? 1 : seconds);
        const uint64_t calls = m.Calls(f);
        const uint64_t refusedPct = calls == 0 ? 0 : m.Refused(f) * 100 / calls;
        std::printf("  %-14s %8llu calls/s, %3llu%% refused\n", FamilyName(f),
                    static_cast<unsigned long long>(perSecond),
                    static_cast<unsigned long long>(refusedPct));
        RecordProperty(std::string("calls_per_s_") + FamilyName(f), std::to_string(perSecond));
    }
    EXPECT_GT(cycles.load(), 0u);
    EXPECT_EQ(m.Invalid(), 0u) << m.LastInvalid();
    ExpectHeapBack();
}

}  // namespace
}  // namespace e2e
