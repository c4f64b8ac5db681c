// Back-end init and history report of one frame with ten touches, each
// pending for three frames, confirmed, moving, and lifted, out of step with
// one another. Tracked allocations inside the timed loop must stay 0.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include "algo/vrex_befilters.h"
#include "algo/vrex_touch_idmap.h"
#include "bench_heap.h"

namespace {

constexpr int kTouches = 10;
constexpr int kCycle = 24;  // frames of one touch's life, lift included
constexpr int kPending = 3;

vrex_debounce_state_type stateAt(int age) {
    if (age < kPending) return TOUCH_STATE_D;
    return age == kPending ? TOUCH_STATE_A : TOUCH_STATE_B;
}

void BM_BackEndAndHistory(benchmark::State& state) {
    const vrex_config_hist_report_type cfg{.enabled = true,
                                           .maxTouchStored = static_cast<int32_t>(state.range(0))};
    vrex_histReport_reset(&cfg);
    static VREX_TOUCH_ELEM elems[VREX_MAX_TOUCH_ELEMS];
    VREX_TOUCH_IDMAP map{};
    uint32_t frame = 0;
    const HeapWatch heap;
    for (auto _ : state) {
        map.T = frame;
        map.nIDs = 0;
        for (int& slot : map.idMap) slot = -1;
        for (int t = 0; t < kTouches; ++t) {
            const int age = static_cast<int>((frame + static_cast<uint32_t>(t) * 5) % kCycle);
            if (age == kCycle - 1) continue;  // lifted for a frame
            VREX_TOUCH_ELEM& e = elems[map.nIDs];
            e.x = 100 * t + age;
            e.y = 50 + age;
            e.area = 40;
            e.peakVal = 900;
            e.state = stateAt(age);
            map.touch[map.nIDs] = &e;
            map.idMap[t] = map.nIDs++;
        }
        vrex_BEFilters_init(&map);
        benchmark::DoNotOptimize(vrex_historyReport_process(&vrex_filtered_touches));
        benchmark::ClobberMemory();
        ++frame;
    }
    heap.Report(state);
}

BENCHMARK(BM_BackEndAndHistory)->ArgName("maxTouchStored")->Arg(0)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
