// The environment governor at the largest panel: 40 Rx lines with four
// background-scan lines per mutual frame, and a 52 x 40 noise-sensing probe
// frame. Frames are made before the timed loop; "allocs_in_loop" counts heap
// calls inside it (must be 0).
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>

#include <memory>
#include <random>
#include <vector>

#include "algo/env_gov.h"
#include "algo/vrex_internal.h"
#include "bench_heap.h"

namespace {

constexpr int kRx = 40;
constexpr int kTx = 52;
constexpr int kBg = 4;
constexpr uint32_t kFrames = 64;

// Values lie in 1000 ± amplitude, both ends included, so an amplitude of 20 gives 980 to 1020. The
// fixed seed makes every run measure the same data.
std::vector<int16_t> noise(size_t n, uint32_t seed, int amplitude) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-amplitude, amplitude);
    std::vector<int16_t> v(n);
    for (int16_t& x : v) x = static_cast<int16_t>(1000 + d(rng));
    return v;
}

// make_unique value-initialises the struct, so every field not set here starts at zero or its
// default. The caller owns the result and has to keep it alive while it passes pointers into it.
std::unique_ptr<vrex_config_type> config() {
    auto c = std::make_unique<vrex_config_type>();
    c->lcd.numRxLine = kRx;
    c->lcd.numTxLine = kTx;
    c->lcd.numBackgroundScanLine = kBg;
    c->lcd.numRxLineNoiseSensing = kRx;
    c->lcd.numTxLineNoiseSensing = kTx;
    c->touchDetection.fingerDetectionThreshold = 100;
    env_config_type& e = c->envGov;
    e.enabled = true;
    e.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[0] = {.num_of_classes = 2,
                                                             .num_of_op_pts_per_class = 4};
    e.lowNoiseFreqSearchTriggerThd = 50;
    e.lowNoiseFreqSearchTriggerCount = 5;
    e.highNoiseFreqSearchTriggerThd = 100;
    e.highNoiseFreqSearchTriggerCount = 3;
    return c;
}

// Touched mutual frames with quiet background lines: the governor stays
// stable and samples every frame into its full ring.
void BM_MutualFrame(benchmark::State& state) {
    const auto cfg = config();
    env_handle_type gov = nullptr;
    // The reset runs only if the creation succeeded, since the second call needs the handle that
    // the first one fills in.
    if (env_gov_create(&gov, cfg.get()) != 0 || env_gov_reset(gov, cfg.get()) != 0) {
        state.SkipWithError("governor creation failed");
        return;
    }
    touch_runtime.ThreshVal = 80;
    const std::vector<int16_t> lines = noise(size_t{kFrames} * kBg * kRx, 3, 20);
    // The estimator gets this writable copy, so the prepared lines stay as they were when the loop
    // comes round to them again.
    std::vector<int16_t> work(size_t{kBg} * kRx);
    env_process_input_type in{};
    env_process_output_type out{};
    in.currentAfeSetting.scanMode = ENVGOV_SCAN_MODE_MUTUAL;
    in.algoNoiseInfo.frameType = ENVGOV_FRAME_TYPE_MUTUAL;
    // The same peak of 300 goes to the estimator below. It is above the finger detection threshold
    // of 100, which makes these touched frames.
    in.frameMaxAbsVal = 300;
    uint32_t t = 0;
    const HeapWatch heap;
    for (auto _ : state) {
        // A frame is 4 x 40 = 160 values. Frame 63 starts at value 10080 and frame 64 is back at
        // 0. As 64 is a power of two, the sequence stays unbroken even when t overflows.
        const int16_t* src = lines.data() + size_t{t % kFrames} * kBg * kRx;
        memcpy(work.data(), src, work.size() * sizeof(int16_t));
        // The increment comes after the source frame was picked, so frame 0 carries time 1. The
        // estimator and the governor then see the same time for a frame.
        in.timeIn120Hz = ++t;
        // The estimate has to be stored in the input before env_gov_process is called with it;
        // otherwise the governor would work on the previous frame's noise.
        in.algoNoiseInfo.stNoiseEstFromBscan =
            UpdateNoiseEstFromCnsl(gov, cfg.get(), work.data(), 300, 0, t, &in.currentAfeSetting);
        env_gov_process(gov, &in, &out, &cfg->envGov);
        benchmark::DoNotOptimize(out);
    }
    heap.Report(state);
    env_gov_destroy(&gov);
}

void BM_ProbeFrameStrength(benchmark::State& state) {
    std::vector<int16_t> frame = noise(size_t{kTx} * kRx, 5, 200);
    vrex_charger_noise_info_internal_type info{};
    // info only points at the samples, so frame has to outlive the loop.
    info.rawData = frame.data();
    info.numRxLineNoiseSensing = kRx;
    info.numTxLineNoiseSensing = kTx;
    const HeapWatch heap;
    for (auto _ : state) benchmark::DoNotOptimize(env_gov_process_noise_sensing_frame(&info));
    heap.Report(state);
    // One item is one cell of the probe frame, 52 x 40 = 2080 per iteration. The cast comes first
    // so that the product is formed in 64 bits.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTx * kRx);
}

}  // namespace

BENCHMARK(BM_MutualFrame);
BENCHMARK(BM_ProbeFrameStrength);
BENCHMARK_MAIN();
