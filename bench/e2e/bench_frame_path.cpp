// Frames per second, CPU time per frame (all threads of the process, and per
// thread), context switches per frame per thread, interrupt-to-event latency
// (median, 99th percentile) and library heap allocations per frame once
// scanning runs, over the whole path: the simulated controller completes a
// frame as soon as the host has the event of the previous one. The panel
// plays the ten-fingers scene again and again through the real algorithms.
//
// The argument is the panel: 0 the demo panel, 1 the largest panel the
// ZRK20H drives (31 drive x 32 sense lines).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <new>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/sim_controller.h"
#include "kdv/kdv_hooks.h"
#include "touchplat/touch_platform.h"
#include "rovo/rovo_hooks.h"
#include "sim_board.h"
#include "touch_client.h"
#include "zipcall/zipcall_runtime.h"
#include "transport/zipcall_touch.h"
#include "new_count.h"

namespace {

using Clock = std::chrono::steady_clock;

// Entries the simulated controller's and the SPI stand-in's logs keep.
constexpr size_t kSimLogSlots = 4096;
constexpr size_t kSpiLogSlots = 2048;
constexpr size_t kTraceLogSlots = 10000;  // the touch driver's trace lines
constexpr int kMaxWarmFrames = 20000;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// What the kernel counts for one thread of the process.
struct ThreadStat {
    std::string name;
    uint64_t run_ns = 0;
    uint64_t switches = 0;  // voluntary and involuntary
};

bool ReadFile(const std::string& path, std::string* out) {
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr) return false;
    char buf[4096];
    out->clear();
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    fclose(f);
    return true;
}

uint64_t FieldAfter(const std::string& text, const char* key) {
    const size_t at = text.find(key);
    return at == std::string::npos ? 0 : strtoull(text.c_str() + at + strlen(key), nullptr, 10);
}

// Every thread of the process by id, from /proc/self/task.
std::map<long, ThreadStat> ThreadStats() {
    std::map<long, ThreadStat> out;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return out;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + e->d_name;
        ThreadStat t;
        std::string text;
        if (!ReadFile(base + "/comm", &t.name)) continue;
        while (!t.name.empty() && t.name.back() == '\n') t.name.pop_back();
        if (ReadFile(base + "/schedstat", &text)) t.run_ns = strtoull(text.c_str(), nullptr, 10);
        if (ReadFile(base + "/status", &text))
            t.switches = FieldAfter(text, "voluntary_ctxt_switches:") +
                         FieldAfter(text, "nonvoluntary_ctxt_switches:");
        out[strtol(e->d_name, nullptr, 10)] = t;
    }
    closedir(dir);
    return out;
}

// Counter-safe thread name.
std::string CounterName(std::string name) {
    for (char& ch : name)
        if (ch == ' ' || ch == '/' || ch == ':') ch = '_';
    return name;
}

std::vector<uint8_t> Packet(const afecfg::DemoPanel& panel) {
    // Never idle: every frame is an active frame.
    return touchd::ConfigPacket(panel, -1, "bench");
}

afecfg::DemoPanel PanelOf(int64_t arg) {
    afecfg::DemoPanel p;
    if (arg == 1) {
        // Every sense line, and the most drive lines the driver takes with
        // single drive.
        p.rx_count = 32;
        p.tx_count = 31;
    }
    return p;
}

void BM_FramePath(benchmark::State& state) {
    const afecfg::DemoPanel panel = PanelOf(state.range(0));
    touchd::SimBoard board(panel);
    std::string why;
    if (!board.PlayScene("ten-fingers", true, &why)) return state.SkipWithError(why.c_str());
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    zipcall::RemoteHandle remote = 0;
    if (rt.Open("touch", &remote) != 0) return state.SkipWithError("open");
    touchd::Client client(rt, remote);
    uint32_t h = 0, bitmap = 0;
    bool ok = client.OpenSys(&h) == 0 && client.SetParams(h, Packet(panel), &bitmap) == 0 &&
              client.Init(h) == 0 &&
              client.DownloadFirmware(h, touchd::DefaultKordFirmware()) == 0 &&
              client.ToggleLogging(h, true) == 0 && client.Start(h) == 0;
    if (!ok) return state.SkipWithError("bring-up");

    std::mutex mu;
    std::condition_variable cv;
    uint64_t events = 0;
    Clock::time_point last_event{};
    std::thread host([&] {
        pthread_setname_np(pthread_self(), "host");
        touchd::Event ev;  // reused: its raw bytes keep their buffer
        for (;;) {
            const int r = client.GetTouchEvent(h, &ev);
            if (r == 3) break;
            if (r != 0) continue;
            const auto now = Clock::now();
            std::lock_guard<std::mutex> g(mu);
            ++events;
            last_event = now;
            cv.notify_all();
        }
    });

    sim::SimController& c = sim::SimController::instance();
    // One frame: complete it, wait for the host to hold its event.
    auto frame = [&](Clock::duration* latency) {
        std::unique_lock<std::mutex> g(mu);
        const uint64_t n = events;
        g.unlock();
        const auto t0 = Clock::now();
        board.model().step(c, 1);
        g.lock();
        if (!cv.wait_for(g, std::chrono::seconds(10), [&] { return events > n; })) return false;
        if (latency != nullptr) *latency = last_event - t0;
        return true;
    };
    // Until the stand-ins' logs are full (or long enough): each of their
    // slots takes its room once, on first use, and is reused from then on.
    // Counted from here: a panel after another goes round them once more.
    const size_t sim_at = c.transaction_count(), spi_at = spi_drv_hook_bus_transfers();
    auto logs_full = [&] {
        return c.transaction_count() - sim_at >= kSimLogSlots &&
               spi_drv_hook_bus_transfers() - spi_at >= kSpiLogSlots &&
               (!touch_ztrc_listening() || touch_drv_hook_ztrc_count() >= kTraceLogSlots);
    };
    for (int i = 0; i < 20 || (i < kMaxWarmFrames && !logs_full()); ++i) {
        if (!frame(nullptr)) return state.SkipWithError("no event");
    }

    std::vector<double> lat_us;
    lat_us.reserve(1 << 16);
    const uint64_t allocs0 = rovo_hook_heap_alloc_count();
    const std::map<long, ThreadStat> threads0 = ThreadStats();
    const uint64_t news0 =
        static_cast<uint64_t>(bench_new_count());  // after the bench's own reading
    const double cpu0 = CpuSeconds();
    uint64_t frames = 0;
    for (auto _ : state) {
        Clock::duration d{};
        if (!frame(&d)) {
            state.SkipWithError("no event");
            break;
        }
        lat_us.push_back(std::chrono::duration<double, std::micro>(d).count());
        ++frames;
    }
    const double cpu = CpuSeconds() - cpu0;
    const uint64_t lib_allocs = rovo_hook_heap_alloc_count() - allocs0;
    const uint64_t news = static_cast<uint64_t>(bench_new_count()) - news0;
    const std::map<long, ThreadStat> threads1 = ThreadStats();

    client.Stop(h);
    client.DeInit(h);  // wakes the host thread's blocked call
    host.join();
    client.CloseSys(h);
    rt.Close(remote);

    if (frames == 0) return;
    std::sort(lat_us.begin(), lat_us.end());
    const double f = static_cast<double>(frames);
    state.counters["frames_per_s"] = benchmark::Counter(f, benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_frame"] = cpu * 1e6 / f;
    state.counters["irq_to_event_p50_us"] = lat_us[lat_us.size() / 2];
    state.counters["irq_to_event_p99_us"] =
        lat_us[std::min(lat_us.size() - 1, lat_us.size() * 99 / 100)];
    state.counters["allocs_per_frame"] = static_cast<double>(lib_allocs + news) / f;
    state.counters["lib_allocs_per_frame"] = static_cast<double>(lib_allocs) / f;
    state.counters["new_calls_per_frame"] = static_cast<double>(news) / f;
    // Per thread (threads of one name added up): CPU and context switches.
    std::map<std::string, ThreadStat> by_name;
    for (const auto& [tid, t1] : threads1) {
        const auto it = threads0.find(tid);
        if (it == threads0.end()) continue;
        ThreadStat& sum = by_name[CounterName(t1.name)];
        sum.run_ns += t1.run_ns - it->second.run_ns;
        sum.switches += t1.switches - it->second.switches;
    }
    for (const auto& [name, t] : by_name) {
        if (t.run_ns == 0 && t.switches == 0) continue;
        state.counters["cpu_us_per_frame@" + name] = static_cast<double>(t.run_ns) * 1e-3 / f;
        state.counters["csw_per_frame@" + name] = static_cast<double>(t.switches) / f;
    }
}

BENCHMARK(BM_FramePath)
    ->ArgName("largest_panel")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// operator new calls of the whole process (the stand-ins' containers too)
// come from bench_new_count; under a sanitizer new_calls_per_frame stays 0.
BENCHMARK_MAIN();
