// The labeller alone (all 16 levels, the features of every level and the
// linkage), the whole threshold optimiser and the centroids of one
// hypothesis, per frame, on the largest panel. Frames are made before the timed loop; tracked
// allocations inside the loop are reported as a counter and must stay 0.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "bench_heap.h"
#include "algo/vrex_centroid.h"
#include "algo/vrex_config.h"
#include "algo/vrex_mhype.h"
#include "algo/vrex_mlev.h"
#include "algo/vrex_optthresh.h"
#include "algo/vrex_touch_idmap.h"
#include "osal/mm_memory.h"

namespace {

// Times three stages of touch segmentation on synthetic images. Each benchmark gets its scene from
// setUp as a Rig, which holds the image, its maximum and the created algorithm state, and then
// works on that one unchanged image in every iteration. BM_Labeller and BM_Centroids run vrex_mlev
// first, because the remap, linkage and blob calls work on the level data it leaves in ml.
// BM_Optimiser hands ml to the optimiser without labelling first. HeapWatch starts after the
// set-up, so only the loop is watched.
constexpr int kW = VREX_MAX_RX_LINES;
constexpr int kH = VREX_MAX_TX_LINES;

// The values double as benchmark arguments: setUp casts state.range(0) back to a Scene, so a new
// order changes what scene:0, scene:1 and scene:2 mean in the results.
enum Scene { kTenFingers, kTwoMerging, kNoisy };

// Adds a Gaussian to what the image already holds, so overlapping bumps sum. The cast drops the
// fraction: with sigma 1.4 and height 2400, a pixel one step from the centre gains 1859.
void addBump(std::vector<int32_t>& img, double cx, double cy, double sigma, double height) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Images are stored row by row with kW samples per row, so x runs over the receive
            // lines and y over the transmit lines.
            img[static_cast<size_t>(y * kW + x)] +=
                static_cast<int32_t>(height * exp(-d2 / (2 * sigma * sigma)));
        }
}

std::vector<int32_t> makeFrame(Scene scene) {
    std::vector<int32_t> img(static_cast<size_t>(kW * kH), 0);
    // The fixed seed gives the same noisy scene on every run, which keeps results comparable.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper bits, since the low bits of this kind of generator repeat with short
        // periods. The result is 0..32767.
        return (seed >> 16) & 0x7FFF;
    };
    switch (scene) {
        case kTenFingers:
            // Two rows of five with a different height for each finger. For i = 7 the centre is
            // (20, 36) and the height 3520.
            for (int i = 0; i < 10; ++i)
                addBump(img, 4 + (i % 5) * 8, 12 + (i / 5) * 24, 1.4, 2400 + 160 * i);
            break;
        case kTwoMerging:
            // Along row 26 the sum peaks at 3263 (x = 17) and 3067 (x = 22) with a dip to 2415 at
            // x = 20. A threshold below the dip sees one blob, one between 2415 and 3067 sees two.
            addBump(img, 17, 26, 1.8, 3200);
            addBump(img, 22, 26, 1.8, 3000);
            break;
        case kNoisy:
            // The cast comes before the subtraction because next() is unsigned and would wrap
            // below zero. Values run from -15 to 14.
            for (int32_t& v : img) v = static_cast<int32_t>(next() % 30) - 15;  // below the floor
            for (int i = 0; i < 120; ++i) {
                const size_t p = next() % img.size();
                // Specks of 600 to 1799 are added to the noise; a position drawn twice gets both.
                img[p] += 600 + static_cast<int32_t>(next() % 1200);
            }
            addBump(img, 20, 20, 1.6, 3200);
            break;
    }
    return img;
}

// Starts from the first pixel, so the image must not be empty, but an all-negative one still gives
// its true maximum.
int32_t frameMax(const std::vector<int32_t>& img) {
    int32_t m = img[0];
    for (int32_t v : img) m = v > m ? v : m;
    return m;
}

struct Rig {
    std::unique_ptr<vrex_config_type> cfg = std::make_unique<vrex_config_type>();
    std::vector<uint8_t> work = std::vector<uint8_t>(static_cast<size_t>(kW * kH));
    mlev_t ml{};
    vrex_mhype_struct mh{};
    OptThresh_Struct ot{};
    std::vector<int32_t> img;
    // Must stay declared after img: members are initialised in declaration order, and frameMax
    // reads the finished image.
    int32_t maxVal;
    bool ok = false;

    explicit Rig(Scene scene) : img(makeFrame(scene)), maxVal(frameMax(img)) {
        MM_Memory_InitializeCheckPoint();
        cfg->lcd.numRxLine = kW;
        cfg->lcd.numTxLine = kH;
        cfg->touchDetection.noiseFloorThreshold = 1;
        cfg->touchDetection.fingerDetectionThreshold = 30;
        cfg->touchDetection.fingerMinEnergy = 50;
        cfg->touchDetection.thinStylusEnabled = true;
        cfg->touchDetection.thinStylusDetectionThreshold = 10;
        // The calls run in this order and stop at the first failure, which leaves ok false. The
        // optimiser state has to be created before it is reset and its thresholds adjusted.
        ok = vrex_mlev_init(kW, kH, MLEV_NUM_LEVELS, MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS, &ml) ==
                 0 &&
             vrex_multhype_create(&mh, &cfg->multi_hyp_select) == 0 &&
             vrex_optThresh_ml_create(&ot, work.data(), kW, kH, &cfg->lcd, &cfg->neural) == 0 &&
             vrex_optThresh_ml_reset(&ot, &cfg->touchDetection, &cfg->areaRejection) == 0 &&
             vrex_optThresh_adjustThresholds(&ot, 0, false, false, cfg.get()) == 0;
    }
    // Also runs when ok is false; if vrex_mlev_init failed, mh arrives here still
    // value-initialised.
    ~Rig() {
        vrex_mlev_destroy(&ml);
        vrex_multhype_destroy(&mh);
    }
};

// The rig of the benchmark's scene; null, with the benchmark skipped, when
// it cannot be set up.
std::unique_ptr<Rig> setUp(benchmark::State& state) {
    // A null result means the error is already recorded, so callers just return.
    auto rig = std::make_unique<Rig>(static_cast<Scene>(state.range(0)));
    if (rig->ok) return rig;
    state.SkipWithError("set-up failed");
    return nullptr;
}

void BM_Labeller(benchmark::State& state) {
    const std::unique_ptr<Rig> r = setUp(state);
    if (!r) return;
    Rig& rig = *r;
    const std::vector<int32_t>& img = rig.img;
    const int32_t maxVal = rig.maxVal;
    int32_t tvec[MLEV_NUM_LEVELS];
    const HeapWatch heap;
    for (auto _ : state) {
        // (maxVal + 4) >> 3 is an eighth of the maximum, rounded to nearest: 3263 gives 408.
        int res =
            vrex_mlev(img.data(), 16, maxVal, (maxVal + 4) >> 3, tvec, rig.work.data(), &rig.ml);
        // The test of res ends the loop at the first failing level, and the linkage is built only
        // once all levels are remapped.
        for (int l = 0; l < MLEV_NUM_LEVELS && res == 0; ++l)
            res = vrex_mlev_remap_sophisticated(l, img.data(), 0, &rig.ml);
        if (res == 0) res = vrex_mlev_build_linkage(&rig.ml);
        benchmark::DoNotOptimize(res);
    }
    heap.Report(state);
    int elements = 0;
    // The counters describe the last iteration, whose results are still in ml.
    for (int l = 0; l < MLEV_NUM_LEVELS; ++l) elements += rig.ml.piNElems[l];
    state.counters["pixel_levels"] = elements;
    state.counters["classes_top"] = rig.ml.pNClass[MLEV_NUM_LEVELS - 1];
    state.counters["classes_noise_level"] = rig.ml.pNClass[rig.ml.maxVal_8_lev];
}

void BM_Optimiser(benchmark::State& state) {
    const std::unique_ptr<Rig> r = setUp(state);
    if (!r) return;
    Rig& rig = *r;
    opthresh_ml_additional_info info{};
    // The image reaches the optimiser unaltered, so the original maximum equals the one passed as
    // maxVal.
    info.maxValOriginal = rig.maxVal;
    int nIDs = 0, nStylus = 0, selected = 0, area = 0;
    const HeapWatch heap;
    for (auto _ : state) {
        const int res = vrex_optThresh_ml_process(
            &rig.ot, &rig.mh, rig.img.data(), rig.maxVal, &rig.ml, nullptr, &nIDs, &nStylus,
            &selected, &area, &info, 0, (rig.maxVal + 4) >> 3, false, rig.cfg.get());
        benchmark::DoNotOptimize(res);
    }
    heap.Report(state);
    state.counters["hypotheses"] = rig.mh.n;
    // nIDs counts the valid blobs of the selected level, which only the
    // selection after the optimiser sets; the hypotheses carry their own.
    int most = 0;
    for (int h = 0; h < rig.mh.n; ++h)
        most = rig.mh.mlcc[h].nIDs > most ? rig.mh.mlcc[h].nIDs : most;
    state.counters["touches_best_hypothesis"] = most;
}

// The centroids of every blob of the noise-threshold level, as the pipeline
// maps one hypothesis: shifts, init, one call per blob, final.
void BM_Centroids(benchmark::State& state) {
    const std::unique_ptr<Rig> r = setUp(state);
    if (!r) return;
    Rig& rig = *r;
    vrex_config_lcd_type& lcd = rig.cfg->lcd;
    // 40 pixels per line follows from the pitches below: 4000 um between lines over 100 um per
    // pixel. Change them together.
    lcd.numRxPixel = kW * 40;
    lcd.numTxPixel = kH * 40;
    lcd.pixelPitchRxUm = lcd.pixelPitchTxUm = 100.0f;
    lcd.sensorPitchRxUm = lcd.sensorPitchTxUm = 4000.0f;
    rig.cfg->edgeAccuracy.fingerDiameterUm = 8000;
    int32_t tvec[MLEV_NUM_LEVELS];
    vrex_centroid_conncomp cc{};
    VREX_SCREEN screen{};
    VREX_TOUCH_IDMAP map{};
    VREX_TOUCH_ELEM* cache = nullptr;
    const int32_t* img = rig.img.data();
    int lev = 0;
    // One labelling pass outside the timing supplies the blobs and tvec for all iterations.
    bool ok =
        vrex_mlev(img, 16, rig.maxVal, (rig.maxVal + 4) >> 3, tvec, rig.work.data(), &rig.ml) == 0;
    if (ok) {
        // The level is known only after vrex_mlev has run. Only this level is remapped, as the
        // loop reads no other.
        lev = rig.ml.maxVal_8_lev;
        ok = vrex_mlev_remap_sophisticated(lev, img, 0, &rig.ml) == 0 &&
             vrex_centroid_conncomp_create(&cc, &lcd, VREX_CENTROID_MAX_DIST,
                                           VREX_CENTROID_MAX_DIST, 0, &screen) == 0 &&
             vrex_centroid_conncomp_reset(&cc, &rig.cfg->deshadow, &rig.cfg->edgeAccuracy,
                                          &rig.cfg->touchDetection) == 0 &&
             vrex_touch_idmap_init(&map, 1, &cache) == 0;
    }
    if (!ok) {
        state.SkipWithError("set-up failed");
        // The cache is still null when the chain stopped before vrex_touch_idmap_init.
        if (cache != nullptr) MM_FREE(cache);
        return;
    }
    // Bounds the loop to one blob per touch element of the map.
    int blobs = rig.ml.pNClass[lev];
    if (blobs > VREX_MAX_TOUCH_ELEMS) blobs = VREX_MAX_TOUCH_ELEMS;
    int nIDs = 0;
    const HeapWatch heap;
    for (auto _ : state) {
        vrex_centroid_conncomp_compute_nshifts(&cc, rig.maxVal);
        vrex_centroid_conncomp_process_init(&cc, &map);
        for (int c = 0; c < blobs; ++c)
            vrex_centroid_conncomp_process_single_blob(&cc, &rig.ml, lev, c, img, tvec,
                                                       VREX_TOOLTYPE_FINGER);
        vrex_centroid_conncomp_process_final(&cc, &nIDs);
        benchmark::DoNotOptimize(map.touch[0]->xy.ulxy[0]);
    }
    heap.Report(state);
    state.counters["touches"] = nIDs;
    vrex_centroid_conncomp_destroy(&cc);
    // Freed last, after the loop and the centroid state have finished with the map.
    MM_FREE(cache);
}

}  // namespace

BENCHMARK(BM_Labeller)->ArgName("scene")->Arg(kTenFingers)->Arg(kTwoMerging)->Arg(kNoisy);
BENCHMARK(BM_Optimiser)->ArgName("scene")->Arg(kTenFingers)->Arg(kTwoMerging)->Arg(kNoisy);
BENCHMARK(BM_Centroids)->ArgName("scene")->Arg(kTenFingers);
BENCHMARK_MAIN();
