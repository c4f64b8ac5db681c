// The per-frame touch pipeline on a 52 x 40 panel with the reference
// configuration, from the conditioned delta image to the report. Contacts
// move a little every frame so that the tracker and the filters work.
// Tracked allocations inside the timed loop are reported and must stay 0.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdint.h>

#include <vector>

#include "bench_heap.h"
#include "touch_rig.h"

namespace {

constexpr int kTx = 52;
constexpr int kRx = 40;
constexpr int kScenes = 64;  // frames of movement, replayed

using Contact = synth::TouchContact;

using SceneFn = std::vector<Contact> (*)(int frame);

std::vector<Contact> Idle(int) {
    return {};
}

std::vector<Contact> OneFinger(int f) {
    return {{20.0 + 4.0 * sin(0.1 * f), 26.0 + 4.0 * cos(0.1 * f)}};
}

std::vector<Contact> TenFingers(int f) {
    std::vector<Contact> c;
    for (int i = 0; i < 10; ++i) {
        const double a = 0.1 * f + i;
        c.push_back({4.0 + 8.0 * (i % 5) + sin(a), 12.0 + 24.0 * (i / 5) + cos(a)});
    }
    return c;
}

std::vector<Contact> TwoMerged(int f) {
    const double d = 0.3 * sin(0.1 * f);
    return {{19.0 + d, 26.0}, {21.2 + d, 26.0}};
}

void RunScene(benchmark::State& state, SceneFn scene) {
    algocfg::Panel panel;
    panel.afe.tx_count = kTx;
    panel.afe.rx_count = kRx;
    synth::TouchRig rig(synth::ReferenceAlgoConfig(panel));
    if (rig.init() != 0) {
        state.SkipWithError("instance not created");
        return;
    }
    std::vector<std::vector<int16_t>> frames;
    for (int f = 0; f < kScenes; ++f) frames.push_back(rig.Image(scene(f)));
    // Past touch-down and the history frames before timing.
    for (size_t f = 0; f < 8; ++f) rig.StepImage(frames[f]);
    size_t f = 0;
    int points = 0;
    const HeapWatch heap;
    for (auto _ : state) {
        rig.StepImage(frames[f]);
        f = (f + 1) % frames.size();
        points = rig.out().frame[0].numTouch;
        benchmark::DoNotOptimize(points);
    }
    heap.Report(state);
    state.counters["points"] = points;
}

void BM_PipelineIdle(benchmark::State& state) {
    RunScene(state, Idle);
}
void BM_PipelineOneFinger(benchmark::State& state) {
    RunScene(state, OneFinger);
}
void BM_PipelineTenFingers(benchmark::State& state) {
    RunScene(state, TenFingers);
}
void BM_PipelineTwoMerged(benchmark::State& state) {
    RunScene(state, TwoMerged);
}

}  // namespace

BENCHMARK(BM_PipelineIdle);
BENCHMARK(BM_PipelineOneFinger);
BENCHMARK(BM_PipelineTenFingers);
BENCHMARK(BM_PipelineTwoMerged);

BENCHMARK_MAIN();
