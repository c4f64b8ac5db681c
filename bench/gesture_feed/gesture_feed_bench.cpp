// The gesture feed walker per feed: the largest feed the Kord posts (header
// and 300 points), as one stroke and cut into 20 strokes, with and without
// the screen options (flips and the axis swap).
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <vector>

#include "hal/zrk20s_uimg.h"

namespace {

constexpr uint16_t kTxLines = 16, kRxLines = 22;

std::vector<uint16_t> Feed(unsigned strokes) {
    std::vector<uint16_t> f{ZRK_FEED_HEADER};
    const unsigned points = (ZRK_FEED_MAX_WORDS - 1 - strokes) / 2;
    for (unsigned i = 0; i < points; ++i) {
        f.push_back(static_cast<uint16_t>((i * 37) % (128 * kTxLines)));
        f.push_back(static_cast<uint16_t>((i * 53) % (128 * kRxLines)));
        if (strokes > 1 && (i + 1) % (points / strokes) == 0)
            f.push_back(ZRK_FEED_STROKE_END_FIRST);
    }
    f.resize(ZRK_FEED_MAX_WORDS, ZRK_FEED_STROKE_GAP);
    return f;
}

void BM_FeedWalk(benchmark::State& state) {
    const std::vector<uint16_t> feed = Feed(static_cast<unsigned>(state.range(0)));
    std::vector<uint16_t> out(ZRK_FEED_MAX_OUT);
    AUE_Info a{};
    a.CoOrdForAUE = out.data();
    a.numTxPixel = 2400;
    a.numRxPixel = 1080;
    a.sensorFlipX = a.sensorFlipY = a.coordSwapXY = state.range(1) != 0;
    for (auto _ : state) {
        zrk_feed_walk(&a, feed.data(), static_cast<uint16_t>(feed.size()), 128 * kTxLines,
                      128 * kRxLines);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(a.FEED_SIZE);
    }
    state.counters["points"] = a.FEED_SIZE / 4.0;
    state.counters["strokes"] = a.NoOfStrokes;
}
BENCHMARK(BM_FeedWalk)->ArgsProduct({{1, 20}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
