// Recognition of the built-in symbols over held-out drawings (seeds, slant,
// speed, size and sampling the generator did not use), the rejection of
// shapes no model stands for, and the time of one classification with
// every built-in model and every user slot defined.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "osal/mm_memory.h"
#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_model_gen.h"
#include "stroke_models.h"
#include "stroke_training.h"
#include "stroke_user_symbols.h"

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

// User symbols: each shape trained from three drawings into a slot of its
// own, all four defined together, then held-out drawings of every shape,
// every built-in symbol and the shapes no model stands for.
namespace {

constexpr int kUserHeldOut = 500;
constexpr unsigned kTrainingSeed = 49;

// The reference engine configuration's criteria of the user slots.
void UserCriteria(stroke_gen::Reference& ref, int flexibility) {
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        ref.custom.vCustomSingle_DistMax[s] = 0.1f;
        ref.custom.vCustomSingle_PathThresh[s] = 4;
        ref.custom.vCustomSingle_FlexibilityVar[s] = flexibility;
        ref.custom.vCustomMulti_DistMax[s] = 0.1f;
        ref.custom.vCustomMulti_PathThresh[s] = 4;
        ref.custom.vCustomMulti_FlexibilityVar[s] = flexibility;
    }
    RnqSettings& cg = ref.fix.sCGSettings;
    cg.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE = 45;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_ACCEPT_TOTAL_TRAJ_LENGTH = 40;
    cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 40;
    cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH_TRAINING = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH_TRAINING = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH_TRAINING = 30;
    cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION_TRAINING = 40;
}

std::vector<int> TrainingSamples(int shape) {
    stroke_gen::Rng rng(400000 + static_cast<uint64_t>(shape));
    std::vector<stroke_user::Drawing> d;
    for (int i = 0; i < 3; ++i) d.push_back(stroke_user::Draw(shape, rng, stroke_gen::Style{}));
    return stroke_user::TrainingList(d);
}

int TrainList(std::vector<int> list, int slot, stroke_gen::Reference& ref) {
    int size = static_cast<int>(list.size());
    list.resize(STROKE_TRAINING_MAX_VALUES, 0);
    return RnqTrainACustomGesture(list.data(), size, slot + 1, ref.fix, ref.custom, ref.included);
}

int TrainShape(int shape, int slot, stroke_gen::Reference& ref) {
    return TrainList(TrainingSamples(shape), slot, ref);
}

int DetectDrawing(const stroke_user::Drawing& d, stroke_gen::Reference& ref) {
    int size = 0;
    std::vector<int16_t> v = stroke_user::DetectionList(d, &size);
    return RnqEvaluateSingleInput(v.data(), size, ref.fix, ref.custom, ref.included[0]);
}

// Share of kUserHeldOut drawings per engine index (index + 1; 0 is -1).
struct Shares {
    int got[21] = {};
    void Add(int r) { ++got[r >= -1 && r < 20 ? r + 1 : 20]; }
    double Of(int index) const { return 100.0 * got[index + 1] / kUserHeldOut; }
};

void UserSymbolTable(int flexibility) {
    static TrainedModelType buf;
    memset(&buf, 0, sizeof(buf));
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    stroke_gen::Reference ref;
    UserCriteria(ref, flexibility);
    const stroke_gen::Style style = HeldOutStyle();
    printf("\nuser symbols, flexibility %d: trained from 3 drawings, %d held out per shape\n",
           flexibility, kUserHeldOut);
    srand(kTrainingSeed);
    for (int u = 0; u < stroke_user::kShapes; ++u)
        printf("train %-9s into slot %d: %d\n", stroke_user::ShapeName(u), u,
               TrainShape(u, u, ref));

    // Drawings taken for each user symbol, by source: [symbol][source].
    double takenFor[stroke_user::kShapes] = {};
    int sources = 0;
    printf("%-10s %7s %7s  taken for user symbols\n", "shape", "self", "reject");
    for (int u = 0; u < stroke_user::kShapes; ++u) {
        stroke_gen::Rng rng(410000 + static_cast<uint64_t>(u));
        Shares sh;
        for (int i = 0; i < kUserHeldOut; ++i)
            sh.Add(DetectDrawing(stroke_user::Draw(u, rng, style), ref));
        printf("%-10s %6.1f%% %6.1f%% ", stroke_user::ShapeName(u),
               sh.Of(u + STROKE_ENGINE_INDEX_USER_FIRST), sh.Of(-1));
        for (int v = 0; v < stroke_user::kShapes; ++v)
            if (v != u) {
                printf(" %s %.1f%%", stroke_user::ShapeName(v),
                       sh.Of(v + STROKE_ENGINE_INDEX_USER_FIRST));
                takenFor[v] = std::max(takenFor[v], sh.Of(v + STROKE_ENGINE_INDEX_USER_FIRST));
            }
        printf("\n");
        ++sources;
    }
    printf("%-10s %7s %7s  taken for user symbols (most of one source)\n", "built-in", "self",
           "reject");
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        stroke_gen::Rng rng(900000 + static_cast<uint64_t>(m));
        Shares sh;
        for (int i = 0; i < kUserHeldOut; ++i)
            sh.Add(stroke_gen::Classify(stroke_gen::DrawSymbol(m, rng, style), ref));
        double user = 0.0;
        for (int v = 0; v < stroke_user::kShapes; ++v) {
            user += sh.Of(v + STROKE_ENGINE_INDEX_USER_FIRST);
            takenFor[v] = std::max(takenFor[v], sh.Of(v + STROKE_ENGINE_INDEX_USER_FIRST));
        }
        printf("model %-4d %6.1f%% %6.1f%%  %.1f%%\n", m, sh.Of(stroke_gen::EngineIndexOf(m)),
               sh.Of(-1), user);
    }
    for (int k = 0; k < stroke_gen::kOtherKinds; ++k) {
        stroke_gen::Rng rng(950000 + static_cast<uint64_t>(k));
        Shares sh;
        for (int i = 0; i < kUserHeldOut; ++i)
            sh.Add(stroke_gen::Classify(stroke_gen::DrawOther(k, rng, style), ref));
        for (int v = 0; v < stroke_user::kShapes; ++v)
            takenFor[v] = std::max(takenFor[v], sh.Of(v + STROKE_ENGINE_INDEX_USER_FIRST));
    }
    printf("most of one other shape taken for:");
    for (int v = 0; v < stroke_user::kShapes; ++v)
        printf(" %s %.1f%%", stroke_user::ShapeName(v), takenFor[v]);
    printf("\n");
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}

// One training: the acceptance test against the built-in symbols, both
// trainers and the writes, from a list prepared beforehand.
// The initial model of a training comes from the process's rand(): the
// recognition each shape reaches over several generator states.
void UserSymbolSeeds(int flexibility, bool builtIn) {
    constexpr int kSeeds = 10;
    constexpr int kTries = 200;
    static TrainedModelType buf;
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    stroke_gen::Reference ref;
    UserCriteria(ref, flexibility);
    ref.fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN = builtIn ? 1 : 0;
    const stroke_gen::Style style = HeldOutStyle();
    printf(
        "\nuser symbols, flexibility %d, built-in symbols %s, over %d generator states (%d "
        "held out): self min / mean / max\n",
        flexibility, builtIn ? "on" : "off", kSeeds, kTries);
    for (int u = 0; u < stroke_user::kShapes; ++u) {
        const std::vector<int> list = TrainingSamples(u);
        double lo = 100.0, hi = 0.0, sum = 0.0;
        for (int seed = 0; seed < kSeeds; ++seed) {
            memset(&buf, 0, sizeof(buf));
            srand(1000u + static_cast<unsigned>(seed));
            if (TrainList(list, 0, ref) != -1) continue;
            stroke_gen::Rng rng(410000 + static_cast<uint64_t>(u));
            int found = 0;
            for (int i = 0; i < kTries; ++i)
                found += DetectDrawing(stroke_user::Draw(u, rng, style), ref) ==
                         STROKE_ENGINE_INDEX_USER_FIRST;
            const double p = 100.0 * found / kTries;
            lo = std::min(lo, p);
            hi = std::max(hi, p);
            sum += p;
        }
        printf("%-10s %6.1f%% %6.1f%% %6.1f%%\n", stroke_user::ShapeName(u), lo, sum / kSeeds, hi);
    }
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}

void BM_TrainUserSymbol(benchmark::State& state) {
    static TrainedModelType buf;
    memset(&buf, 0, sizeof(buf));
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    stroke_gen::Reference ref;
    UserCriteria(ref, 1);
    const int shape = static_cast<int>(state.range(0));
    const std::vector<int> list = TrainingSamples(shape);
    static int work[STROKE_TRAINING_MAX_VALUES];
    const long before = g_allocations.load();
    int result = 0;
    for (auto _ : state) {
        rnqmem_get()->manager_instance.ResetModel(0, false);
        memcpy(work, list.data(), sizeof(int) * list.size());
        int size = static_cast<int>(list.size());
        srand(kTrainingSeed);
        result = RnqTrainACustomGesture(work, size, 1, ref.fix, ref.custom, ref.included);
        benchmark::DoNotOptimize(result);
    }
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.counters["result"] = result;
    state.SetLabel(stroke_user::ShapeName(shape));
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}
BENCHMARK(BM_TrainUserSymbol)
    ->DenseRange(0, stroke_user::kShapes - 1)
    ->Unit(benchmark::kMillisecond);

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
    UserSymbolTable(1);
    UserSymbolTable(2);
    UserSymbolSeeds(1, true);
    UserSymbolSeeds(2, true);
    UserSymbolSeeds(1, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rnqmem_free();
    return 0;
}
