// Touch accuracy of the whole stack against the ground truth of every
// scene: the simulated ZRK20H plays the scene frame by frame, the library
// (loaded as touchd loads it, so whatever it links is measured) runs its
// driver, framework and algorithms, and a host thread takes each event
// through the skeleton. Each event is matched to the contacts of its frame.
//
// Per scene: median and 95th-percentile position error away from the panel
// edge (screen pixels and sensor pitches), the same 95th percentile at the
// edge, ID switches, missed and ghost touches, and the frames from
// touch-down to the first report and from the lift to the last one. A table
// at the end sets them against the targets (median at most 0.05 pitch, 95th
// percentile at most 0.15 away from the edge; no ID switch, ghost or missed
// touch on tap, swipe, pinch, ten-fingers and charger-noise, whose noise the
// governor leaves behind by moving the scan; first report within 2 frames).
//
// TOUCH_ACCURACY_LIB names another library to load.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "controller/panel_scenes.h"
#include "truth/scene_run.h"
#include "truth/truth.h"
#include "zipcall/zipcall_runtime.h"

#ifndef TOUCH_ACCURACY_LIB
#define TOUCH_ACCURACY_LIB "libtouch.so"
#endif

namespace {

// The targets: position errors away from the edge in sensor pitches, the
// touch-down latency in frames.
struct Targets {
    double median_pitch, p95_pitch;
    int down_frames;
};
constexpr Targets kTargets{.median_pitch = 0.05, .p95_pitch = 0.15, .down_frames = 2};

struct Result {
    std::string scene;
    truth::Metrics m;
};
std::vector<Result>& results() {
    static std::vector<Result> r;
    return r;
}

zipcall::Runtime& runtime(std::string* error) {
    static zipcall::Runtime rt;
    static bool loaded = false;
    static std::string why;
    if (!loaded) {
        const char* lib = getenv("TOUCH_ACCURACY_LIB");
        loaded = rt.Load(lib != nullptr ? lib : TOUCH_ACCURACY_LIB,
                         "Zipcall_Touch_skel_handle_invoke", &why);
    }
    *error = loaded ? "" : why;
    return rt;
}

void BM_Accuracy(benchmark::State& state) {
    const std::string name = sim::scene_names().at(static_cast<size_t>(state.range(0)));
    state.SetLabel(name);
    std::string why;
    zipcall::Runtime& rt = runtime(&why);
    if (!why.empty()) return state.SkipWithError(("cannot load the library: " + why).c_str());
    for (auto _ : state) {
        const truth::SceneRun run = truth::RunScene(rt, name);
        if (!run.ok) return state.SkipWithError(run.error.c_str());
        const truth::Metrics& m = run.metrics;
        state.counters["frames"] = static_cast<double>(m.frames);
        state.counters["err_p50_px"] = m.interior.median_px;
        state.counters["err_p95_px"] = m.interior.p95_px;
        state.counters["err_p50_pitch"] = m.interior.median_pitch;
        state.counters["err_p95_pitch"] = m.interior.p95_pitch;
        state.counters["edge_err_p95_px"] = m.edge.p95_px;
        state.counters["id_switches"] = m.id_switches;
        state.counters["missed"] = m.missed;
        state.counters["ghosts"] = m.ghosts;
        state.counters["down_frames_max"] = m.down_latency_max();
        state.counters["lift_frames_max"] = m.lift_latency_max();
        state.counters["rest_jitter_px"] = m.rest_jitter_px;
        results().push_back({name, m});
    }
}

BENCHMARK(BM_Accuracy)
    ->ArgName("scene")
    ->DenseRange(0, static_cast<int64_t>(sim::scene_names().size()) - 1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Where a scene misses a target ("" when it meets them all).
std::string misses(const Result& r) {
    const truth::Metrics& m = r.m;
    const bool clean = r.scene == "tap" || r.scene == "swipe" || r.scene == "pinch" ||
                       r.scene == "ten-fingers" || r.scene == "charger-noise";
    std::string out;
    auto add = [&out](const std::string& what) { out += (out.empty() ? "" : ",") + what; };
    if (m.interior.samples > 0 && m.interior.median_pitch > kTargets.median_pitch) add("p50");
    if (m.interior.samples > 0 && m.interior.p95_pitch > kTargets.p95_pitch) add("p95");
    if (m.down_latency_max() > kTargets.down_frames) add("down");
    if (clean && m.id_switches > 0) add("id");
    if (clean && m.ghosts > 0) add("ghost");
    if (clean && m.missed > 0) add("missed");
    return out.empty() ? "ok" : "MISS " + out;
}

// A figure, or "-" when nothing was measured.
std::string fig(bool have, int decimals, double v) {
    if (!have) return "-";
    char b[32];
    snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

void printTable() {
    if (results().empty()) return;
    printf("\n%-14s %6s %7s %7s %7s %7s %7s %7s %5s %6s %6s %5s %5s %6s  %s\n", "scene", "frames",
           "touches", "p50_px", "p95_px", "p50_pt", "p95_pt", "edge95", "idsw", "missed", "ghosts",
           "down", "lift", "jitter", "targets");
    for (const Result& r : results()) {
        const truth::Metrics& m = r.m;
        const bool in = m.interior.samples > 0, edge = m.edge.samples > 0;
        const bool lat = !m.down_latency.empty();
        printf("%-14s %6zu %3d/%-3d %7s %7s %7s %7s %7s %5d %6d %6d %5s %5s %6s  %s\n",
               r.scene.c_str(), m.frames, m.truth_touches, m.reported_touches,
               fig(in, 2, m.interior.median_px).c_str(), fig(in, 2, m.interior.p95_px).c_str(),
               fig(in, 3, m.interior.median_pitch).c_str(),
               fig(in, 3, m.interior.p95_pitch).c_str(), fig(edge, 2, m.edge.p95_px).c_str(),
               m.id_switches, m.missed, m.ghosts, fig(lat, 0, m.down_latency_max()).c_str(),
               fig(lat, 0, m.lift_latency_max()).c_str(),
               fig(m.rest_samples > 0, 2, m.rest_jitter_px).c_str(), misses(r).c_str());
    }
    printf(
        "errors away from the edge (edge95: at the edge); pt = sensor pitch; down/lift = most "
        "frames from touch-down to first report, from lift to last report; jitter = spread in "
        "pixels of a resting touch's reports\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
