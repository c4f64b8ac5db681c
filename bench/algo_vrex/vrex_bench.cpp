// One frame through vrex_process_frame with the reference configuration of
// the panel: idle, one finger swiping, ten fingers, two fingers merged into
// one blob; at 52 x 40 lines with 4 background lines (ten fingers also under
// noise of sigma 12 counts, and of sigma 24, where every frame fails at the
// labeller's class limit) and at the demo panel's 24 x 14 with 1, where the
// ten fingers are two hands in three columns by four rows, 21 and 35 mm
// apart (five in a row across that 65 mm wide phone would stand 10 mm apart
// and merge into one touch per row). Frames are generated before the timed
// loop. Counters: median and p99 ns per frame, tracked allocations in the
// loop (must be 0) and the tracked bytes the library holds after vrex_init.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "algo/vrex.h"
#include "algocfg/algocfg.h"
#include "reference_config.h"
#include "bench_heap.h"
#include "cfgpkt/cfgpkt.h"
#include "osal/mm_memory.h"
#include "sigcond_harness.h"
#include "synth_frames.h"

namespace {

enum class Scene { kIdle, kSwipe, kTen, kTenNoisy, kTenNoise12, kTenHands, kMerged };

constexpr uint32_t kCycle = 240;  // frames of one scene cycle
constexpr size_t kMaxSamples = 1u << 20;

std::vector<std::vector<int16_t>> frames(const synth::Panel& p, Scene s) {
    synth::FrameGenerator gen(p, 5);
    gen.set_baseline(1500, 2, -1, 3);
    // Uniform noise of +-42 counts has a sigma of 24.
    // Uniform noise of +-21 counts has a sigma of 12.
    gen.set_noise(s == Scene::kTenNoisy ? 42 : s == Scene::kTenNoise12 ? 21 : 6);
    std::vector<std::vector<int16_t>> out;
    out.push_back(gen.frame());  // the baseline frame
    const float rows = static_cast<float>(p.tx), cols = static_cast<float>(p.rx);
    for (uint32_t i = 0; i < kCycle; ++i) {
        // Back and forth, so the cycle has no jump.
        const float u = static_cast<float>(i < kCycle / 2 ? i : kCycle - i) / (kCycle / 2);
        gen.clear_contacts();
        switch (s) {
            case Scene::kIdle:
                break;
            case Scene::kSwipe:
                gen.add_contact({rows / 2, 2.0f + u * (cols - 5.0f), 1.2f, 700});
                break;
            case Scene::kTen:
            case Scene::kTenNoisy:
            case Scene::kTenNoise12:
                for (int f = 0; f < 10; ++f) {
                    const float r = 3.0f + static_cast<float>(f / 5) * (rows - 7.0f);
                    const float c = 2.0f + static_cast<float>(f % 5) * (cols - 5.0f) / 4.0f;
                    gen.add_contact({r + u, c, 0.8f, 650});
                }
                break;
            case Scene::kTenHands:
                // Where the simulator's ten-finger scene puts them.
                for (int f = 0; f < 10; ++f) {
                    const float r = (0.12f + 0.25f * static_cast<float>(f / 3)) * (rows - 1.0f);
                    const float c = (0.15f + 0.35f * static_cast<float>(f % 3)) * (cols - 1.0f);
                    gen.add_contact({r + u, c, 0.8f, 650});
                }
                break;
            case Scene::kMerged:
                gen.add_contact({rows / 2, cols / 2 - 0.8f, 1.2f, 700});
                gen.add_contact({rows / 2 + u, cols / 2 + 0.8f, 1.2f, 700});
                break;
        }
        out.push_back(gen.frame());
    }
    return out;
}

void BM_ProcessFrame(benchmark::State& state, synth::Panel p, Scene s) {
    MM_Memory_InitializeCheckPoint();
    algocfg::Panel panel;
    panel.afe.tx_count = p.tx;
    panel.afe.rx_count = p.rx;
    panel.afe.bscan_pulses = p.background;
    auto cfg = std::make_unique<vrex_config_type>();
    if (refcfg::Load(cfg.get(), panel) != 0) {
        state.SkipWithError("reference configuration refused");
        return;
    }
    std::vector<std::vector<int16_t>> f = frames(p, s);
    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    vrex_handle_type h = nullptr;
    if (vrex_init(cfg.get(), &h) != 0) {
        state.SkipWithError("vrex_init failed");
        return;
    }
    MM_Heap_Stats inited;
    MM_Memory_GetStats(&inited);

    std::vector<int16_t> delta(p.pixels());
    std::vector<int16_t> raw(p.samples());
    vrex_input_output_data_type io{delta.data(), nullptr};
    vrex_input_type in{};
    in.frameType = 2;
    in.rawData = raw.data();
    in.timeUs = 1000000;
    in.frameCount = 10;
    in.currAfeSetting.scanMode = 2;
    in.currAfeSetting.reportRate = 120;
    in.rawDataInfo = synth::SigcondHarness::mutual_only(static_cast<int16_t>(p.samples() * 2));
    in.event = EVENT_GRIP_REJECTION_ENABLE | EVENT_GLOVE_SUPPORT_ENABLE;
    auto out = std::make_unique<vrex_output_type>();
    auto step = [&](const std::vector<int16_t>& frame) {
        memcpy(raw.data(), frame.data(), frame.size() * sizeof(int16_t));
        in.timeUs += 8333;
        in.frameCount += 1;
        vrex_process_frame(h, &in, out.get(), &io);
    };
    step(f[0]);
    for (uint32_t i = 1; i <= kCycle; ++i) step(f[i]);  // warm up one cycle

    std::vector<double> ns;
    ns.reserve(kMaxSamples);
    uint32_t next = 1;
    int touches = 0;
    const HeapWatch heap;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        step(f[next]);
        const auto t1 = std::chrono::steady_clock::now();
        const double d = std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.SetIterationTime(d * 1e-9);
        if (ns.size() < kMaxSamples) ns.push_back(d);
        touches = std::max(touches, out->touchOutput.frame[0].numTouch);
        next = next == kCycle ? 1 : next + 1;
    }
    heap.Report(state);
    std::sort(ns.begin(), ns.end());
    if (!ns.empty()) {
        state.counters["median_ns"] = ns[ns.size() / 2];
        state.counters["p99_ns"] = ns[std::min(ns.size() - 1, ns.size() * 99 / 100)];
    }
    state.counters["max_touches"] = touches;
    state.counters["bytes_after_init"] = static_cast<double>(inited.nCurrBytes - before.nCurrBytes);
    vrex_destroy(h);
}

constexpr synth::Panel kLarge{52, 40, 4};
constexpr synth::Panel kDemo{24, 14, 1};

BENCHMARK_CAPTURE(BM_ProcessFrame, idle_52x40, kLarge, Scene::kIdle)->UseManualTime();
BENCHMARK_CAPTURE(BM_ProcessFrame, swipe_52x40, kLarge, Scene::kSwipe)->UseManualTime();
BENCHMARK_CAPTURE(BM_ProcessFrame, ten_fingers_52x40, kLarge, Scene::kTen)->UseManualTime();
BENCHMARK_CAPTURE(BM_ProcessFrame, ten_fingers_noise12_52x40, kLarge, Scene::kTenNoise12)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ProcessFrame, ten_fingers_noise24_52x40, kLarge, Scene::kTenNoisy)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ProcessFrame, two_merged_52x40, kLarge, Scene::kMerged)->UseManualTime();
BENCHMARK_CAPTURE(BM_ProcessFrame, idle_24x14, kDemo, Scene::kIdle)->UseManualTime();
BENCHMARK_CAPTURE(BM_ProcessFrame, swipe_24x14, kDemo, Scene::kSwipe)->UseManualTime();
BENCHMARK_CAPTURE(BM_ProcessFrame, ten_fingers_24x14, kDemo, Scene::kTenHands)->UseManualTime();
BENCHMARK_CAPTURE(BM_ProcessFrame, two_merged_24x14, kDemo, Scene::kMerged)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
