// Recognition of the built-in symbols over held-out drawings (seeds, slant,
// speed, size and sampling the generator did not use), the rejection of
// shapes no model stands for, and the time of one classification with
// every built-in model and every user slot defined.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>

#include "osal/mm_memory.h"
#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_model_gen.h"
#include "stroke_models.h"

namespace {

std::atomic<long> g_allocations{0};

constexpr int kHeldOut = 1000;

// Held out: wider slant, rotation and aspect, other sizes, the feed's
// coarser sampling of slow and fast strokes.
stroke_gen::Style HeldOutStyle() {
    stroke_gen::Style s;
    s.slant = 0.25;
    s.rotation = 0.12;
    s.aspect = 0.3;
    s.sizeMin = 150.0;
    s.sizeMax = 800.0;
    s.pointsMin = 22;
    s.pointsMax = 120;
    s.jitter = 2.5;
    return s;
}

void RecognitionTable() {
    stroke_gen::Reference ref;
    const stroke_gen::Style style = HeldOutStyle();
    printf("held-out drawings per symbol: %d (engine index: share in %%)\n", kHeldOut);
    printf("%-10s %7s %7s  worst other\n", "model", "self", "reject");
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        stroke_gen::Rng rng(900000 + static_cast<uint64_t>(m));
        int got[21] = {};
        for (int i = 0; i < kHeldOut; ++i) {
            const int r = stroke_gen::Classify(stroke_gen::DrawSymbol(m, rng, style), ref);
            ++got[r >= -1 && r < 20 ? r + 1 : 20];
        }
        const int self = stroke_gen::EngineIndexOf(m);
        int worst = 0, worstIndex = -1;
        for (int k = 1; k < 21; ++k)
            if (k != self + 1 && got[k] > worst) worst = got[k], worstIndex = k - 1;
        printf("model %-4d %6.1f%% %6.1f%%  %d: %.1f%%\n", m, 100.0 * got[self + 1] / kHeldOut,
               100.0 * got[0] / kHeldOut, worstIndex, 100.0 * worst / kHeldOut);
    }
    for (int k = 0; k < stroke_gen::kOtherKinds; ++k) {
        stroke_gen::Rng rng(950000 + static_cast<uint64_t>(k));
        int rejected = 0;
        for (int i = 0; i < kHeldOut; ++i)
            rejected += stroke_gen::Classify(stroke_gen::DrawOther(k, rng, style), ref) == -1;
        printf("other %-8s rejected %6.1f%%\n", stroke_gen::OtherName(k),
               100.0 * rejected / kHeldOut);
    }
}

// Every user slot holds a copy of a built-in model, so each is scored in
// full.
void DefineUserSlots(TrainedModelType& buf) {
    memset(&buf, 0, sizeof(buf));
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        const int m = s + 1;
        buf.vDefinedSymbols[s] = 1;
        HMMParamSetFLOAT& h = buf.vTrainedHMMModel[s];
        memcpy(h.vPrior, g_PriorVectors[m], sizeof(h.vPrior));
        memcpy(h.mTransMat, g_TransmatMatrix[m], sizeof(h.mTransMat));
        memcpy(h.mSObsMat, g_ObsmatMatrix[m], sizeof(h.mSObsMat));
        memcpy(h.vfPathCentroids, g_PathMatrix[m], sizeof(h.vfPathCentroids));
        buf.vTrainedRnqModel[s].nNumStrokes = 1;
        buf.vTrainedRnqModel[s].fTotalTrajLength = 100.0f;
    }
}

void BM_ClassifyAllModels(benchmark::State& state) {
    static TrainedModelType buf;
    DefineUserSlots(buf);
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    stroke_gen::Reference ref;
    ref.fix.sCGSettings.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 100;
    const stroke_gen::Stroke s = stroke_gen::Template(6, 60, 400, 100, 100);
    const long before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(stroke_gen::Classify(s, ref));
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}
BENCHMARK(BM_ClassifyAllModels);

}  // namespace

// The sanitizers own operator new: under them the count stays 0.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define STROKE_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define STROKE_BENCH_SANITIZED 1
#endif

#ifndef STROKE_BENCH_SANITIZED
void* operator new(size_t n) {
    ++g_allocations;
    void* p = malloc(n ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete(void* p, size_t) noexcept {
    free(p);
}
#endif

int main(int argc, char** argv) {
    MM_Memory_InitializeCheckPoint();
    rnqmem_alloc();
    if (rnqmem_get() == nullptr) return 1;
    RecognitionTable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rnqmem_free();
    return 0;
}
