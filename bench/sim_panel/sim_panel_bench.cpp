// One frame of the simulated panel through PanelScene::render_into, reusing
// the image: the ten-fingers scene (all ten on the panel) and the quiet
// panel, at the largest panel the ZRK20H drives (31 drive x 32 sense lines)
// and at the demo panel, noise on; and the ten fingers without noise, which
// leaves the fingers' share; and charger noise, whose strength the scan
// frequency sets each frame. Counters: median and p99 ns per frame, heap
// allocations per frame once the image exists.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "controller/panel_scene.h"
#include "controller/panel_scenes.h"
#include "new_count.h"

namespace {

constexpr size_t kMaxSamples = 1u << 20;

void BM_Render(benchmark::State& state, uint16_t rows, uint16_t cols, const char* scene,
               bool noise = true) {
    sim::PanelScene panel(rows, cols, 7);
    panel.set_baseline(2000, 25);
    sim::SceneScript script;
    if (!sim::make_scene(scene, rows, cols, &script)) {
        state.SkipWithError("no such scene");
        return;
    }
    if (!noise) script.noise = 0;
    sim::play_scene(script, &panel, true);
    // On the charger's band, from an oscillator the source shares, as the
    // controllers' sources do.
    const auto khz = std::make_shared<const double>(1000);
    panel.set_scan_frequency_source([khz] { return *khz; });
    // The ten-fingers script has all ten down 700 ms after its lead-in.
    const uint64_t t0 = 1700000;
    sim::PanelImage im;
    panel.render_into(t0, &im, 4);
    std::vector<double> ns;
    ns.reserve(kMaxSamples);
    uint64_t t = t0;
    long frames = 0;
    const long allocs0 = bench_new_count();
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        panel.render_into(t, &im, 4);
        const auto b = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(im.mutual.data());
        const double d = std::chrono::duration<double, std::nano>(b - a).count();
        state.SetIterationTime(d * 1e-9);
        if (ns.size() < kMaxSamples) ns.push_back(d);
        ++frames;
        t = t + 8333 > t0 + 200000 ? t0 : t + 8333;  // the fingers stay down
    }
    const long allocs = bench_new_count() - allocs0;
    std::sort(ns.begin(), ns.end());
    if (frames > 0)
        state.counters["allocs_per_frame"] =
            static_cast<double>(allocs) / static_cast<double>(frames);
    if (!ns.empty()) {
        state.counters["median_ns"] = ns[ns.size() / 2];
        state.counters["p99_ns"] = ns[std::min(ns.size() - 1, ns.size() * 99 / 100)];
    }
}

BENCHMARK_CAPTURE(BM_Render, ten_fingers_31x32, 31, 32, "ten-fingers")->UseManualTime();
BENCHMARK_CAPTURE(BM_Render, none_31x32, 31, 32, "none")->UseManualTime();
BENCHMARK_CAPTURE(BM_Render, ten_fingers_24x14, 24, 14, "ten-fingers")->UseManualTime();
BENCHMARK_CAPTURE(BM_Render, ten_fingers_quiet_31x32, 31, 32, "ten-fingers", false)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Render, charger_noise_31x32, 31, 32, "charger-noise")->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
