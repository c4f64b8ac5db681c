// The image utilities at the sizes the frame path uses: the median of one
// 40-sample line and of a whole 52 x 40 panel, the extremes of a panel, and
// the interpolating accumulate over a panel with a finger on it. Inputs are
// made before the timed loop; "allocs_in_loop" counts heap calls inside it (must be 0).
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <random>
#include <vector>

#include "bench_heap.h"
#include "algo/image_utils.h"
#include "rovo/rovo_hooks.h"

namespace {

constexpr int kRows = 52;
constexpr int kCols = 40;
constexpr uint32_t kPanel = kRows * kCols;

std::vector<int16_t> noise(uint32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-400, 400);
    std::vector<int16_t> v(n);
    for (int16_t& x : v) x = static_cast<int16_t>(d(rng));
    return v;
}

void BM_Median(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    // Several lines in turn, so the branch history does not learn one.
    constexpr uint32_t kLines = 16;
    const std::vector<int16_t> data = noise(n * kLines, 7);
    uint32_t line = 0;
    const HeapWatch heap;
    for (auto _ : state) {
        benchmark::DoNotOptimize(median_quickselect(data.data() + line * n, n));
        line = (line + 1) % kLines;
    }
    heap.Report(state);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void BM_FindMaxMin(benchmark::State& state) {
    const std::vector<int16_t> data = noise(kPanel, 11);
    int16_t mx = 0, mn = 0;
    uint32_t at_max = 0, at_min = 0;
    const HeapWatch heap;
    for (auto _ : state) {
        Find_Max_Min(data.data(), kPanel, &mx, &mn, &at_max, &at_min);
        benchmark::DoNotOptimize(mx);
        benchmark::DoNotOptimize(mn);
        benchmark::DoNotOptimize(at_max);
        benchmark::DoNotOptimize(at_min);
    }
    heap.Report(state);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPanel);
}

void BM_SubtractShiftAdd(benchmark::State& state) {
    // Background noise alone (idle), or with one finger (a 5 x 5 patch above
    // the threshold) and a touched edge strip, so every interpolation branch
    // runs and every row holds a touched sample.
    std::vector<int16_t> src = noise(kPanel, 13);
    const bool touched = state.range(0) != 0;
    if (touched) {
        for (int r = 20; r < 25; ++r)
            for (int c = 10; c < 15; ++c) src[static_cast<size_t>(r * kCols + c)] = 3000;
        for (int r = 0; r < kRows; ++r) src[static_cast<size_t>(r * kCols + kCols - 1)] = -2500;
    }
    state.SetLabel(touched ? "finger and edge strip" : "idle");
    std::vector<int16_t> dst(kPanel, 0), used(kPanel, 0);
    const HeapWatch heap;
    for (auto _ : state) {
        image_subtract_shift_add(dst.data(), src.data(), kPanel, 3, 1000, kRows, kCols,
                                 used.data());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    heap.Report(state);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPanel);
}

}  // namespace

BENCHMARK(BM_Median)->Arg(40)->Arg(kPanel);
BENCHMARK(BM_FindMaxMin);
BENCHMARK(BM_SubtractShiftAdd)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
