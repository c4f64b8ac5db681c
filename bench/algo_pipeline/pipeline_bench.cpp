// The per-frame touch pipeline on a 52 x 40 panel with the reference
// configuration, from the conditioned delta image to the report. Contacts
// move a little every frame so that the tracker and the filters work.
// Tracked allocations inside the timed loop are reported and must stay 0.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "algo/process.h"
#include "algo/vrex_config.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_processing.h"
#include "algocfg/algocfg.h"
#include "bench_heap.h"

namespace {

constexpr int kTx = 52;
constexpr int kRx = 40;
constexpr int kScenes = 64;  // frames of movement, replayed

struct Contact {
    double rx, tx;
};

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

std::vector<int16_t> Image(const std::vector<Contact>& contacts) {
    std::vector<int16_t> img(static_cast<size_t>(kTx * kRx), 0);
    for (int t = 0; t < kTx; ++t) {
        for (int r = 0; r < kRx; ++r) {
            double v = 0;
            for (const Contact& c : contacts) {
                const double d2 = (r - c.rx) * (r - c.rx) + (t - c.tx) * (t - c.tx);
                v += 600.0 * exp(-d2 / (2 * 0.8 * 0.8));
            }
            img[static_cast<size_t>(t * kRx + r)] = static_cast<int16_t>(v);
        }
    }
    return img;
}

class Instance {
  public:
    Instance() : cfg_(std::make_unique<vrex_config_type>()) {
        algocfg::Panel panel;
        panel.afe.tx_count = kTx;
        panel.afe.rx_count = kRx;
        cfgpkt::Bytes payload = cfgpkt::EntryBytes(algocfg::ReferenceSubPacket(panel).entries);
        ok_ = vrex_init_config(cfg_.get(), payload.data(), static_cast<unsigned>(payload.size())) ==
              0;
        touch_runtime = touch_runtime_type{};
        touch_runtime.Row = kTx;
        touch_runtime.Col = kRx;
        touch_runtime.numBackgroundScanLine =
            static_cast<uint16_t>(cfg_->lcd.numBackgroundScanLine);
        ok_ = ok_ && signal_conditioning_modules_init(cfg_.get()) == 0;
        scUp_ = ok_;
        ok_ = ok_ && load_configuration(nullptr, cfg_.get()) == 0;
        ok_ = ok_ && touch_processing_modules_init(cfg_.get(), &handle_) == 0;
        input_.currAfeSetting.reportRate = 120;
        input_.frameCount = 100;
    }
    ~Instance() {
        if (handle_ != nullptr) touch_processing_modules_destroy(handle_);
        if (scUp_) signal_conditioning_modules_destroy();
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool ok() const { return ok_; }
    int Step(std::vector<int16_t>& image) {
        sc_.output_image = image.data();
        ++input_.frameCount;
        touch_processing_instance(handle_)->T += 1;
        return touch_processing(handle_, &input_, &out_, &sc_, &charger_, &selfCap_);
    }
    const vrex_touch_output_type& out() const { return out_; }

  private:
    std::unique_ptr<vrex_config_type> cfg_;
    vrex_handle_type handle_ = nullptr;
    bool ok_ = false;
    bool scUp_ = false;
    vrex_input_type input_{};
    signal_conditioning_output_type sc_{};
    vrex_charger_noise_info_internal_type charger_{};
    vrex_self_cap_detect_type selfCap_{};
    vrex_touch_output_type out_{};
};

void RunScene(benchmark::State& state, SceneFn scene) {
    Instance inst;
    if (!inst.ok()) {
        state.SkipWithError("instance not created");
        return;
    }
    std::vector<std::vector<int16_t>> frames;
    for (int f = 0; f < kScenes; ++f) frames.push_back(Image(scene(f)));
    // Past touch-down and the history frames before timing.
    for (int f = 0; f < 8; ++f) inst.Step(frames[static_cast<size_t>(f)]);
    size_t f = 0;
    int points = 0;
    const HeapWatch heap;
    for (auto _ : state) {
        inst.Step(frames[f]);
        f = (f + 1) % frames.size();
        points = inst.out().frame[0].numTouch;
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
