// Assignment, debounce and velocity of one frame with ten moving fingers.
// Tracked allocations inside the timed loop are reported and must stay 0.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdint.h>

#include <memory>
#include <utility>

#include "bench_heap.h"
#include "algo/vrex_config.h"
#include "algo/vrex_debounce.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_idmap.h"
#include "osal/mm_memory.h"

namespace {

// Feeds ten circling fingers through ID assignment, debounce and velocity, one synthetic frame per
// iteration. Two ID maps take turns: next receives the new detections without IDs, prev holds the
// frame before, and they swap at the end. The debounce state lives through the whole run, so each
// frame builds on the earlier ones and the order of calls matters.
constexpr int kFingers = 10;

void BM_TrackTenFingers(benchmark::State& state) {
    auto cfg = std::make_unique<vrex_config_type>();
    cfg->lcd.pixelPitchRxUm = 100.0f;
    cfg->lcd.sensorPitchRxUm = 4000.0f;
    cfg->debounce.drummingThresholdUm = 300;
    cfg->debounce.fastFlickFactor = 2;
    cfg->debounce.trackingDepth = 4;
    cfg->debounce.idPreserveHysteresisUs = 50000;
    cfg->debounce.fingerUpHysteresisShortUs = 20000;
    cfg->debounce.fastMovingSpeed = 1 << 20;
    cfg->debounce.strongTouchPeakRatioQ4 = 16;
    touch_runtime.FrameAfterBaselineReset = 10;
    VREX_TOUCH_IDMAP maps[2] = {};
    VREX_TOUCH_ELEM* cache = nullptr;
    // One cache serves both maps, so it is freed once at the end.
    vrex_touch_idmap_init(maps, 2, &cache);
    auto deb = std::make_unique<TOUCH_DEBOUNCE_TYPE>();
    vrex_debounce_create(deb.get());
    vrex_debounce_reset(deb.get(), cfg.get(), &cfg->lcd);
    vrex_report_rate_type rr{};
    report_rate_process(&rr, deb.get(), 100, 120);
    vrex_hover_rejection_type hov{};
    signal_conditioning_output_type sc{};
    VREX_TOUCH_IDMAP* prev = &maps[0];
    VREX_TOUCH_IDMAP* next = &maps[1];
    int frame = 0;
    const HeapWatch heap;
    for (auto _ : state) {
        for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) {
            VREX_TOUCH_ELEM* e = next->touch[i];
            *e = VREX_TOUCH_ELEM{};
            e->id = -1;
            if (i >= kFingers) continue;
            // Each finger circles with a radius of 40 pixels, one radian ahead of its neighbour,
            // and moves about 2 pixels per frame.
            const double a = 0.05 * frame + i;
            // Positions are in sixteenths of a pixel. Finger 0 in frame 0 gets 16 * 240 = 3840,
            // and the shift by 4 gives x = 240.
            e->xy.ulxy[0] = static_cast<int32_t>(16.0 * (200.0 + 100.0 * i + 40.0 * cos(a)));
            e->xy.ulxy[1] = static_cast<int32_t>(16.0 * (600.0 + 40.0 * sin(a)));
            e->x = e->xy.ulxy[0] >> 4;
            e->y = e->xy.ulxy[1] >> 4;
            e->peakVal = 1000;
            e->pixelCountAtMax8Lvl = 10;
            e->volAtMax8Lvl = 1000;
            e->tool = VREX_TOOLTYPE_FINGER;
        }
        for (int& m : next->idMap) m = -1;
        next->nIDs = kFingers;
        // Takes the velocities left by the previous iteration, so it comes before this frame's
        // debounce and velocity steps.
        EucBipart_Hung4_setPrevFrame(&deb->eb, prev, deb->msec_per_frame_Q, 0, deb->idHyst_msQ,
                                     deb->velocity, false);
        vrex_debounce_process(deb.get(), cfg.get(), 0, false, false, false, next, prev, 10, nullptr,
                              0, &hov, &sc);
        vrex_debounce_process_velocity(deb.get(), next);
        EucBipart_Hung4_updatePrev(next, &deb->eb);
        // From here prev is the frame just processed, which is why the touch count is read from
        // prev.
        std::swap(prev, next);
        ++frame;
        benchmark::DoNotOptimize(prev->nIDs);
    }
    heap.Report(state);
    state.counters["touches"] = prev->nIDs;
    vrex_debounce_destroy(deb.get());
    MM_FREE(cache);
}
BENCHMARK(BM_TrackTenFingers);

}  // namespace

BENCHMARK_MAIN();
