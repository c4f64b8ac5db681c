// Frames per second, CPU time per frame (all threads of the process),
// interrupt-to-event latency (median, 99th percentile) and library heap
// allocations per frame once scanning runs, over the whole path: the
// simulated controller completes a frame as soon as the host has the event
// of the previous one.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "controller/sim_controller.h"
#include "rovo/rovo_hooks.h"
#include "sim_board.h"
#include "touch_client.h"
#include "zipcall/zipcall_runtime.h"
#include "transport/zipcall_touch.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::vector<uint8_t> Packet() {
    using cfgpkt::Entry;
    using cfgpkt::SubPacket;
    std::vector<SubPacket> subs;
    subs.push_back(cfgpkt::MetaSubPacket(1, 0, 0, 0, 0, "bench"));
    subs.push_back(SubPacket(cfgpkt::kSubAlgo, {Entry::U32(0, 1), Entry::U32(1, 0)}));
    for (SubPacket& s : afecfg::DemoSubPackets()) subs.push_back(std::move(s));
    // Never idle: every frame is an active frame.
    subs.push_back(SubPacket(cfgpkt::kSubFramework, {Entry::U32(0, 1), Entry::U32(1, 1),
                                                     Entry::I32(0x100, -1), Entry::U32(0x102, 1)}));
    return cfgpkt::Blob({cfgpkt::Packet(std::move(subs))}).Build();
}

void BM_FramePath(benchmark::State& state) {
    touchd::SimBoard board;
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    zipcall::RemoteHandle remote = 0;
    if (rt.Open("touch", &remote) != 0) return state.SkipWithError("open");
    touchd::Client client(rt, remote);
    uint32_t h = 0, bitmap = 0;
    bool ok = client.OpenSys(&h) == 0 && client.SetParams(h, Packet(), &bitmap) == 0 &&
              client.Init(h) == 0 &&
              client.DownloadFirmware(h, touchd::DefaultKordFirmware()) == 0 &&
              client.ToggleLogging(h, true) == 0 && client.Start(h) == 0;
    if (!ok) return state.SkipWithError("bring-up");

    std::mutex mu;
    std::condition_variable cv;
    uint64_t events = 0;
    Clock::time_point last_event{};
    std::thread host([&] {
        for (;;) {
            touchd::Event ev;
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
    for (int i = 0; i < 20; ++i)
        if (!frame(nullptr)) return state.SkipWithError("no event");

    std::vector<double> lat_us;
    lat_us.reserve(1 << 16);
    const uint64_t allocs0 = rovo_hook_heap_alloc_count();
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
    const uint64_t allocs = rovo_hook_heap_alloc_count() - allocs0;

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
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / f;
}

BENCHMARK(BM_FramePath)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
