// Blob detection and classification of a two-finger frame on the largest
// panel: the detector alone, and the controller's whole frame (detector,
// orientation, motion and gesture classifiers, event), each with its
// allocations. The detector takes its work areas from the standard heap,
// so the standard heap's calls inside the frame calls are counted too (not
// under sanitizers, which own malloc). The controller's trace lines still
// reach the platform stand-in's log sink and are counted as log lines per
// frame, but the sink keeps none of them while the frames run: keeping a
// line allocates its strings, which is the stand-in's cost, not the
// library's.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdlib.h>

#include <atomic>
#include <memory>
#include <vector>

#include "aue/aue_config.h"
#include "auecfg/auecfg.h"
#include "bench_heap.h"
#include "blob_controller.h"
#include "cfgpkt/cfgpkt.h"
#include "dak/dak_hooks.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BLOB_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BLOB_BENCH_SANITIZED 1
#endif

namespace {
std::atomic<uint64_t> gStdAllocs{0};
}

#ifndef BLOB_BENCH_SANITIZED
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t n) {
    gStdAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) {
    gStdAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) {
    gStdAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
}
#endif

namespace {

constexpr int kTx = 52, kRx = 40;

AueSharedParams largestPanel() {
    AueSharedParams sp{};
    sp.numTxLine = kTx;
    sp.numRxLine = kRx;
    sp.numTxPixel = 2400;
    sp.numRxPixel = 1080;
    sp.sensorPitchTxUm = 4000.0f;
    sp.sensorPitchRxUm = 4000.0f;
    return sp;
}

// The reference blob block, as the engine parses it from the packet.
BlobParams referenceBlob() {
    cfgpkt::Bytes bytes = cfgpkt::Blob({cfgpkt::Packet({auecfg::ReferenceSubPacket()})}).Build();
    AueCfgParamPkt pkt{bytes.data(), static_cast<int>(bytes.size())};
    auto cfg = std::make_unique<AueConfigParams>();
    AueParseConfigParams(&pkt, cfg.get());
    return cfg->sBlobParams;
}

// Two fingers lying along the Tx lines, side by side, shifted by `dx` lines.
std::vector<int16_t> twoFingers(float dx) {
    std::vector<int16_t> f(size_t{kTx} * kRx, 0);
    const float cx[2] = {15.0f + dx, 25.0f + dx};
    for (int y = 0; y < kTx; ++y) {
        for (int x = 0; x < kRx; ++x) {
            double v = 0;
            for (float c : cx) {
                double u = y - 26.0, s = static_cast<double>(x) - static_cast<double>(c);
                v += 1000.0 * exp(-(u * u) / 18.0 - (s * s) / 1.28);
            }
            f[size_t(y) * kRx + size_t(x)] = static_cast<int16_t>(lround(v));
        }
    }
    return f;
}

// Standard-heap calls and log lines inside the frame calls of a loop.
class FrameCalls {
  public:
    FrameCalls() {
        dak_hook_log_set_capture(false);
        dak_hook_log_set_listener(&FrameCalls::onLine, this);
    }
    ~FrameCalls() {
        dak_hook_log_set_listener(nullptr, nullptr);
        dak_hook_log_set_capture(true);
    }
    template <typename F>
    void run(F&& call) {
        const uint64_t before = gStdAllocs.load(std::memory_order_relaxed);
        call();
        stdAllocs_ += gStdAllocs.load(std::memory_order_relaxed) - before;
        ++frames_;
    }
    void report(benchmark::State& state) const {
        const double n = frames_ > 0 ? static_cast<double>(frames_) : 1.0;
#ifndef BLOB_BENCH_SANITIZED
        state.counters["std_allocs_per_frame"] = static_cast<double>(stdAllocs_) / n;
#endif
        state.counters["log_lines_per_frame"] = static_cast<double>(lines_.load()) / n;
    }

  private:
    static void onLine(void* self, int, const char*) {
        static_cast<FrameCalls*>(self)->lines_.fetch_add(1, std::memory_order_relaxed);
    }
    uint64_t stdAllocs_ = 0;
    uint64_t frames_ = 0;
    std::atomic<uint64_t> lines_{0};
};

void BM_DetectTwoFingers(benchmark::State& state) {
    const AueSharedParams sp = largestPanel();
    const BlobParams bp = referenceBlob();
    BlobCtrlCtxHandle ctrl = nullptr;
    if (Aue_Blob_Controller_Init(&bp, &sp, &ctrl) != AUE_SUCCESS) {
        state.SkipWithError("controller not created");
        return;
    }
    const std::vector<int16_t> frame = twoFingers(0.0f);
    MFD_Output_sFingerInfo info{};
    MFD_out out{};
    int fingers = 0;
    FrameCalls calls;
    HeapWatch heap;
    for (auto _ : state) {
        calls.run([&] { MFD_ProcessFrm(ctrl->pBlobDetectionHdl, &info, &out, frame.data()); });
        fingers = info.nNumFingers;
        benchmark::DoNotOptimize(out);
    }
    heap.Report(state);
    calls.report(state);
    state.counters["fingers"] = fingers;
    Aue_Blob_Controller_Deinit(&ctrl);
}
BENCHMARK(BM_DetectTwoFingers);

// Every frame moves the pair by a line, so every frame reports a move and
// copies the whole event.
void BM_ControllerTwoFingerFrame(benchmark::State& state) {
    const AueSharedParams sp = largestPanel();
    const BlobParams bp = referenceBlob();
    BlobCtrlCtxHandle ctrl = nullptr;
    if (Aue_Blob_Controller_Init(&bp, &sp, &ctrl) != AUE_SUCCESS) {
        state.SkipWithError("controller not created");
        return;
    }
    const std::vector<int16_t> frames[2] = {twoFingers(0.0f), twoFingers(1.0f)};
    auto event = std::make_unique<BlobEvent>();
    for (int i = 0; i < 4; ++i) Aue_Blob_Controller_Proc(ctrl, frames[i % 2].data(), event.get());
    size_t n = 0, events = 0;
    FrameCalls calls;
    HeapWatch heap;
    for (auto _ : state) {
        calls.run([&] { Aue_Blob_Controller_Proc(ctrl, frames[n++ % 2].data(), event.get()); });
        events += event->eventType != 0;
        benchmark::DoNotOptimize(event->eventType);
    }
    heap.Report(state);
    calls.report(state);
    state.counters["events_per_frame"] =
        n > 0 ? static_cast<double>(events) / static_cast<double>(n) : 0;
    state.counters["tool"] = event->motionEvent.tool;
    Aue_Blob_Controller_Deinit(&ctrl);
}
BENCHMARK(BM_ControllerTwoFingerFrame);

}  // namespace

BENCHMARK_MAIN();
