// Signal conditioning per frame. The frames are generated before the timed
// loop (a baseline with its fixed pattern, noise, and in the touched case a
// contact moving across the panel); each iteration hands one frame to the
// pipeline the way the per-frame driver does. Counters: tracked bytes and
// blocks allocated per frame inside the loop (both must stay 0).
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <vector>

#include "bench_heap.h"
#include "osal/mm_memory.h"
#include "sigcond_harness.h"
#include "synth_frames.h"

namespace {

struct Case {
    const char* label;
    synth::Panel panel;
    bool touched;
};

constexpr Case kCases[] = {
    {"largest 52x40+4 idle", {52, 40, 4}, false}, {"largest 52x40+4 touch", {52, 40, 4}, true},
    {"demo 24x14+1 idle", {24, 14, 1}, false},    {"demo 24x14+2 idle", {24, 14, 2}, false},
    {"demo 24x14+2 touch", {24, 14, 2}, true},
};

constexpr uint32_t kFrames = 256;

std::vector<std::vector<int16_t>> make_frames(const Case& c) {
    synth::FrameGenerator gen(c.panel, 3);
    gen.set_baseline(2000, 3, -2, 3);
    gen.set_noise(4);
    std::vector<std::vector<int16_t>> frames;
    frames.push_back(gen.frame());  // becomes the baseline
    for (uint32_t i = 1; i < kFrames; ++i) {
        gen.clear_contacts();
        if (c.touched) {
            const float t = static_cast<float>(i) / kFrames;
            gen.add_contact(synth::Contact{t * static_cast<float>(c.panel.tx - 1),
                                           0.5f * static_cast<float>(c.panel.rx), 1.3f, 600.0f});
        }
        frames.push_back(gen.frame());
    }
    return frames;
}

void BM_SignalConditioning(benchmark::State& state) {
    MM_Memory_InitializeCheckPoint();
    const Case& c = kCases[state.range(0)];
    const std::vector<std::vector<int16_t>> frames = make_frames(c);
    synth::SigcondHarness sc(c.panel);
    if (sc.init() != 0) {
        state.SkipWithError("init refused");
        return;
    }
    sc.step(frames[0]);
    size_t next = 1;
    const HeapWatch heap;
    for (auto _ : state) {
        const signal_conditioning_output_type& out = sc.step(frames[next]);
        benchmark::DoNotOptimize(out.max);
        benchmark::ClobberMemory();
        next = next + 1 < frames.size() ? next + 1 : 1;
    }
    heap.Report(state);
    state.SetLabel(c.label);
    sc.destroy();
}

}  // namespace

BENCHMARK(BM_SignalConditioning)->DenseRange(0, 4);

BENCHMARK_MAIN();
