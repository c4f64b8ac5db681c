// The hypothesis selection alone, per frame, on the largest case it sees:
// ten hypothesis maps of 1..10 touches after a settled run of winners. The
// maps are built before the timed loop; tracked allocations inside it are
// reported as a counter and must stay 0.
#include <benchmark/benchmark.h>

#include "algo/vrex_config.h"
#include "algo/vrex_gmm_classifier.h"
#include "algo/vrex_mhype.h"
#include "bench_heap.h"
#include "osal/mm_memory.h"

namespace {

constexpr int kVol = 160;

// Fills hypothesis h's map with `count` confirmed touches, IDs 0..count-1.
void fillMap(vrex_mhype_struct& mh, int h, int count, uint32_t eud) {
    VREX_TOUCH_IDMAP& m = mh.idMaps[mh.hypothesis[h]];
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) m.idMap[id] = -1;
    for (int s = 0; s < VREX_MAX_TOUCH_ELEMS; ++s) {
        VREX_TOUCH_ELEM* e = m.touch[s];
        *e = VREX_TOUCH_ELEM{};
        e->id = -1;
        if (s >= count) continue;
        e->id = s;
        e->state = TOUCH_STATE_A;
        e->volAtMax8Lvl = kVol + 16 * s;
        e->pixelCountAtMax8Lvl = 30;
        m.idMap[s] = s;
    }
    m.nA = count;
    m.nB = m.nC = m.nD = 0;
    m.nIDs = count;
    m.eucDist = eud;
    m.nEucDist = count;
    m.fEstimatedGMMProb = -1.0f;
}

void prepare(vrex_mhype_struct& mh, int hypotheses, bool largeSpread) {
    vrex_multhype_init(&mh);
    for (int h = 0; h < hypotheses; ++h)
        vrex_multhype_add(&mh, h + 1, h + 1, 400 + 20 * h, 2 + h % 4, 0, MHYPE_REASON_LONGEST_RUN,
                          900);
    mh.nHypothesis = mh.n;
    for (int h = 0; h < hypotheses; ++h)
        fillMap(mh, h, largeSpread ? h + 1 : 5, static_cast<uint32_t>(2 + h));
}

// state.range(0): 1 when every hypothesis has its own touch count (the
// count decides), 0 when all hold the same count.
void BM_Select(benchmark::State& state) {
    MM_Memory_InitializeCheckPoint();
    vrex_config_multi_hyp_select_type cfg{300, 200};
    vrex_mhype_struct mh{};
    if (vrex_multhype_create(&mh, &cfg) != 0 || vrex_mhype_reset(&mh, &cfg) != 0) {
        state.SkipWithError("store not created");
        return;
    }
    vrex_gmm_process(nullptr, nullptr, nullptr, nullptr, 0, true, nullptr, nullptr);
    const bool spread = state.range(0) != 0;
    int winner = 0;
    // A settled history: twelve winners of five touches.
    for (int i = 0; i < 12; ++i) {
        prepare(mh, 1, false);
        vrex_multhype_select(&mh, &winner, 0, vrex_gmm_likelihoods(), nullptr, false, false,
                             nullptr, nullptr);
    }
    prepare(mh, VREX_MHYPE_MAX_HYPOTHESES, spread);
    HeapWatch heap;
    for (auto _ : state) {
        const int rc = vrex_multhype_select(&mh, &winner, 0, vrex_gmm_likelihoods(), nullptr, false,
                                            false, nullptr, nullptr);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(winner);
    }
    heap.Report(state);
    vrex_multhype_destroy(&mh);
}

BENCHMARK(BM_Select)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
