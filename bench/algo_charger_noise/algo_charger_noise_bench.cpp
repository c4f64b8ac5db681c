// The charger-noise step of signal conditioning per frame: the Q4 copy with
// its extremes over the whole image, then spike growth on the strongest Rx
// line. Delta images are built before the timed loop; counters show the
// tracked allocations inside it (must stay 0).
#include <benchmark/benchmark.h>
#include <stdint.h>

#include <vector>

#include "algo/charger_noise_detection.h"
#include "algo/vrex_internal.h"
#include "bench_heap.h"
#include "charger_noise_settings.h"
#include "osal/mm_memory.h"

namespace {

// Times spatial_noise_detection on one synthetic delta image per case. The benchmark argument
// picks a row of kCases, make_image paints its scene, and the global touch_runtime and the noise
// handler are set up before the timed loop. Iterations reuse the same image, handler and result
// structs; the benchmark itself advances only the frame count.
enum Scene { kUntouched, kCleanTouch, kChargerTouch };

struct Case {
    const char* label;
    uint16_t tx;
    uint16_t rx;
    Scene scene;
};

// DenseRange(0, 3) at the registration indexes this table, so adding or removing a row means
// changing that range too.
constexpr Case kCases[] = {
    {"largest 52x40 untouched", 52, 40, kUntouched},
    {"largest 52x40 clean touch", 52, 40, kCleanTouch},
    {"largest 52x40 charger touch", 52, 40, kChargerTouch},
    {"demo 24x14 charger touch", 24, 14, kChargerTouch},
};

std::vector<int16_t> make_image(const Case& c) {
    std::vector<int16_t> im(static_cast<size_t>(c.tx) * c.rx, 0);
    const auto at = [&](int t, int r) -> int16_t& {
        return im[static_cast<size_t>(t) * c.rx + static_cast<size_t>(r)];
    };
    // The touch centre: 52x40 gives Tx 17, Rx 20, and 24x14 gives Tx 8, Rx 7.
    const int rx = c.rx / 2;
    const int tx = c.tx / 3;
    // A repeatable background between -4 and 4 counts, the same on every run.
    for (int t = 0; t < c.tx; ++t)
        for (int r = 0; r < c.rx; ++r) at(t, r) = static_cast<int16_t>((t * 7 + r * 3) % 9 - 4);
    if (c.scene != kUntouched) {
        at(tx - 1, rx) = 200;
        at(tx, rx) = 400;
        at(tx + 1, rx) = 200;
        at(tx, rx - 1) = 120;
        at(tx, rx + 1) = 120;
    }
    if (c.scene == kChargerTouch) {
        // Spikes on every fifth Tx line from 2, along the touch's own Rx line: +50 at 2, -60 at 7,
        // +50 at 12.
        for (int t = 2; t < c.tx; t += 5) at(t, rx) = static_cast<int16_t>(t % 2 == 0 ? 50 : -60);
        // On 52x40 the spike at Tx 17 lands on the peak, so the peak is written again.
        at(tx, rx) = 400;
    }
    return im;
}

void BM_ChargerNoiseStep(benchmark::State& state) {
    MM_Memory_InitializeCheckPoint();
    const Case& c = kCases[state.range(0)];
    std::vector<int16_t> image = make_image(c);
    touch_runtime = touch_runtime_type{};
    touch_runtime.Row = c.tx;
    touch_runtime.Col = c.rx;
    touch_runtime.Max_Peak = 400;
    const vrex_config_noise_robustness_type s = synth::charger_noise_settings();
    const vrex_config_touch_detection_type td = synth::charger_touch_settings();
    vrex_charger_noise_handler_type handler{};
    // Takes the Rx count first, the reverse of the order in Case.
    if (vrex_charger_noise_handler_create(&handler, &s, c.rx, c.tx) != 0) {
        state.SkipWithError("create refused");
        return;
    }
    vrex_charger_noise_reset(&handler, &td, &s);
    signal_conditioning_instance_type sc{};
    sc.chargerNoiseHandler = &handler;
    signal_conditioning_output_type out{};
    vrex_charger_noise_info_internal_type info{};
    int64_t noisy = 0;
    // Starts after the image and handler exist, which keeps their setup out of the count.
    const HeapWatch heap;
    for (auto _ : state) {
        sc.T += 1;
        noisy += spatial_noise_detection(&sc, image.data(), &out, &info);
        benchmark::DoNotOptimize(info.noiseToSignalRatio);
        benchmark::ClobberMemory();
    }
    heap.Report(state);
    state.counters["noisy_share"] =
        state.iterations() > 0
            ? static_cast<double>(noisy) / static_cast<double>(state.iterations())
            : 0;
    state.SetLabel(c.label);
    vrex_charger_noise_handler_destroy(&handler);
}

}  // namespace

BENCHMARK(BM_ChargerNoiseStep)->DenseRange(0, 3);

BENCHMARK_MAIN();
