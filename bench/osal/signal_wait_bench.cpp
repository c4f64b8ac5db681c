// One signal to a waiting thread and its answer back, per iteration: back
// to back (the frame path stepped as fast as it goes) and paced 1 ms apart
// (frames at a real rate, where a look before sleeping finds nothing).
// Process CPU time counts both threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "osal/mm_osal.h"

namespace {

constexpr uint32_t kGo = 1u << 0;
constexpr uint32_t kStop = 1u << 1;

void BM_SignalRoundTrip(benchmark::State& state) {
    const auto gap = std::chrono::microseconds(state.range(0));
    MM_HANDLE to = nullptr, back = nullptr;
    if (MM_SignalQ_Create(&to) != 0 || MM_SignalQ_Create(&back) != 0) {
        state.SkipWithError("no signal queue");
        return;
    }
    std::thread echo([&] {
        for (;;) {
            uint32_t got = 0;
            if (MM_SignalQ_Wait(to, &got) != 0 || got == kStop) return;
            MM_SignalQ_Set(back, kGo);
        }
    });
    for (auto _ : state) {
        // Paced: the time includes the pause; the CPU time is the point.
        if (gap.count() != 0) std::this_thread::sleep_for(gap);
        MM_SignalQ_Set(to, kGo);
        uint32_t got = 0;
        MM_SignalQ_Wait(back, &got);
    }
    MM_SignalQ_Set(to, kStop);
    echo.join();
    MM_SignalQ_Release(to);
    MM_SignalQ_Release(back);
}

}  // namespace

BENCHMARK(BM_SignalRoundTrip)->Arg(0)->Arg(1000)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
