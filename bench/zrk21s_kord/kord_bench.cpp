// The ZRK21S driver's Kord work per event, on a driver brought up from the
// demo configuration against the simulated ZRK21S and its Kord:
// - a full gesture feed (602 words: 300 points in 30 strokes) read over the
//   SPI stand-in and walked into screen points;
// - the per-frame gesture point converted in place;
// - one status word of a Kord interrupt parsed.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <vector>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "bench_heap.h"
#include "controller/sim_controller.h"
#include "controller/zrk21s_kord_sim.h"
#include "hal/zrk21s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_kord_fw.h"
#include "sim_platform.h"
#include "zrk21s_kord_images.h"

namespace {

constexpr uint16_t kFeedAt = 0x0E00;

bool bring_up() {
    static bool up = false;
    if (up) return true;
    sim_support::ResetSimPlatform();
    auto kord = sim::Zrk21sKordModel::attach();
    kord->set_dco_limits(10000, 30000);
    afe_config_reset();
    for (const cfgpkt::SubPacket& s : afecfg::DemoSubPackets(afecfg::Zrk21sDemoPanel())) {
        cfgpkt::Bytes b = afecfg::Payload(s);
        if (afe_hal_set_config(s.id, b.data(), b.size()) != AFE_HAL_OK) return false;
    }
    const std::vector<uint8_t> fw = sim_support::Zrk21sDefaultFirmware();
    if (prepareToLoadfirmwareIn_init6(1, fw.data(), fw.size()) != 0) return false;
    if (zrk_open() != 0) return false;
    pAfeCtx->image_mask = 1;
    if (zrk_init() != 0) return false;
    AUE_Info& a = pAfeCtx->AUEInfo;
    a.numRxPixel = 1080;
    a.numTxPixel = 2400;
    a.sensorFlipX = true;
    up = true;
    return true;
}

void BM_GestureFeed(benchmark::State& state) {
    if (!bring_up()) {
        state.SkipWithError("bring-up failed");
        return;
    }
    // 30 strokes of 10 points, each ended: 1 + 30 x (20 + 1) = 631 words,
    // cut by the Kord at the feed's 602.
    std::vector<uint16_t> feed = {ZRK21S_FEED_HEADER};
    for (uint16_t s = 0; s < 30 && feed.size() < 602; ++s) {
        for (uint16_t p = 0; p < 10 && feed.size() + 2 < 602; ++p) {
            feed.push_back(static_cast<uint16_t>(64 * s + p));
            feed.push_back(static_cast<uint16_t>(40 * p + s));
        }
        feed.push_back(ZRK21S_FEED_STROKE_END_FIRST);
    }
    feed.resize(602, ZRK21S_FEED_STROKE_END_FIRST);
    sim::SimController& c = sim::SimController::instance();
    c.poke_block(kFeedAt, feed.data(), feed.size());
    c.poke(ZRK21S_KORD_FEED_ADDR, kFeedAt);
    c.poke(ZRK21S_KORD_FEED_SIZE, static_cast<uint16_t>(2 * feed.size()));
    HeapWatch heap;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chip->mcu.get_gesture_feed());
        benchmark::ClobberMemory();
    }
    heap.Report(state);
    state.counters["points"] = pAfeCtx->AUEInfo.FEED_SIZE / 4.0;
    state.counters["strokes"] = pAfeCtx->AUEInfo.NoOfStrokes;
}

void BM_FramePoint(benchmark::State& state) {
    if (!bring_up()) {
        state.SkipWithError("bring-up failed");
        return;
    }
    std::vector<int16_t> frame(1024, 0);
    const u16 at = chip->config.perframegesturedataoffset;
    HeapWatch heap;
    int16_t t = 0;
    for (auto _ : state) {
        frame[at] = t;
        frame[at + 1u] = static_cast<int16_t>(t / 2);
        t = static_cast<int16_t>((t + 37) & 0x07FF);
        chip->mcu.convert_to_screen_coordinates(frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    heap.Report(state);
}

void BM_StatusWord(benchmark::State& state) {
    if (!bring_up()) {
        state.SkipWithError("bring-up failed");
        return;
    }
    static const uint16_t kWords[] = {0xCAFE, 0xFEED, 0xDE01, 0xF1FA, 0xDEED,
                                      0x8BAD, 0x7BAD, 0xDC12, 0x1234};
    size_t i = 0;
    u16 type = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chip->mcu.parse_status(&type, kWords[i]));
        i = i + 1 < sizeof(kWords) / sizeof(kWords[0]) ? i + 1 : 0;
    }
}

}  // namespace

BENCHMARK(BM_GestureFeed);
BENCHMARK(BM_FramePoint);
BENCHMARK(BM_StatusWord);

BENCHMARK_MAIN();
