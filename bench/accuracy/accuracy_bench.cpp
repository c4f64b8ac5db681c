// Touch accuracy of the whole stack against the ground truth of every
// scene: a simulated panel (ZRK20H, ZRK21S or ZRK20S, each with its
// reference configuration) plays the scene frame by frame, the library
// (loaded as touchd loads it, so whatever it links is measured) runs its
// driver, framework and algorithms, and a host thread takes each event
// through the skeleton. Each event is matched to the contacts of its frame.
//
// Per scene: median and 95th-percentile position error away from the panel
// edge (screen pixels and sensor pitches), the same 95th percentile at the
// edge, ID switches, missed and ghost touches, and the frames from
// touch-down to the first report and from the lift to the last one. A table
// per panel at the end sets them against the targets, printed above it, and
// marks each row met or missed: median at most 0.05 pitch and 95th
// percentile at most 0.15 away from the edge, no ID switch, ghost or missed
// touch, first report within 2 frames, on every scene.
//
// --panel=zrk20h|zrk21s|zrk20s|all picks the panels (all by default);
// TOUCH_ACCURACY_LIB names another library to load. The library's log lines
// stay off the tables unless TOUCH_LOG_LEVEL asks for them.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "accuracy_counters.h"
#include "afecfg/afecfg.h"
#include "controller/panel_scenes.h"
#include "dak/dak_hooks.h"
#include "truth/scene_run.h"
#include "truth/truth.h"
#include "zipcall/zipcall_runtime.h"

#ifndef TOUCH_ACCURACY_LIB
#define TOUCH_ACCURACY_LIB "libtouch.so"
#endif

namespace {

// The targets: position errors away from the edge in sensor pitches, the
// touch-down latency in frames; no ID switch, ghost or miss anywhere.
struct Targets {
    double median_pitch, p95_pitch;
    int down_frames;
};
constexpr Targets kTargets{.median_pitch = 0.05, .p95_pitch = 0.15, .down_frames = 2};

struct PanelChoice {
    const char* name;
    afecfg::DemoPanel (*panel)();
};
afecfg::DemoPanel zrk20h() {
    return afecfg::DemoPanel{};
}
const PanelChoice kPanels[] = {
    {.name = "zrk20h", .panel = zrk20h},
    {.name = "zrk21s", .panel = afecfg::Zrk21sDemoPanel},
    {.name = "zrk20s", .panel = afecfg::Zrk20sDemoPanel},
};

struct Result {
    const PanelChoice* panel;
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

void runAccuracy(benchmark::State& state, const PanelChoice* panel, const std::string& scene) {
    state.SetLabel(std::string(panel->name) + " " + scene);
    std::string why;
    zipcall::Runtime& rt = runtime(&why);
    if (!why.empty()) return state.SkipWithError(("cannot load the library: " + why).c_str());
    for (auto _ : state) {
        const truth::SceneRun run = truth::RunScene(rt, scene, panel->panel());
        if (!run.ok) return state.SkipWithError(run.error.c_str());
        accuracy::SetCounters(state, run.metrics);
        results().push_back({panel, scene, run.metrics});
    }
}

// Where a scene misses a target ("" when it meets them all).
std::string misses(const truth::Metrics& m) {
    std::string out;
    auto add = [&out](const char* what) { out += (out.empty() ? "" : ",") + std::string(what); };
    if (m.interior.samples > 0 && m.interior.median_pitch > kTargets.median_pitch) add("p50");
    if (m.interior.samples > 0 && m.interior.p95_pitch > kTargets.p95_pitch) add("p95");
    if (m.down_latency_max() > kTargets.down_frames) add("down");
    if (m.id_switches > 0) add("id");
    if (m.ghosts > 0) add("ghost");
    if (m.missed > 0) add("missed");
    return out;
}

// A figure, or "-" when nothing was measured.
std::string fig(bool have, int decimals, double v) {
    if (!have) return "-";
    char b[32];
    snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

void printTable(const PanelChoice& panel) {
    bool any = false;
    for (const Result& r : results()) any = any || r.panel == &panel;
    if (!any) return;
    printf("\n%s: targets p50_pt <= %.2f, p95_pt <= %.2f, down <= %d, idsw = missed = ghosts = 0\n",
           panel.name, kTargets.median_pitch, kTargets.p95_pitch, kTargets.down_frames);
    printf("%-14s %6s %7s %7s %7s %7s %7s %7s %5s %6s %6s %5s %5s %6s  %s\n", "scene", "frames",
           "touches", "p50_px", "p95_px", "p50_pt", "p95_pt", "edge95", "idsw", "missed", "ghosts",
           "down", "lift", "jitter", "targets");
    int met = 0, rows = 0;
    for (const Result& r : results()) {
        if (r.panel != &panel) continue;
        const truth::Metrics& m = r.m;
        const bool in = m.interior.samples > 0, edge = m.edge.samples > 0;
        const bool lat = !m.down_latency.empty();
        const std::string miss = misses(m);
        ++rows;
        if (miss.empty()) ++met;
        printf("%-14s %6zu %3d/%-3d %7s %7s %7s %7s %7s %5d %6d %6d %5s %5s %6s  %s\n",
               r.scene.c_str(), m.frames, m.truth_touches, m.reported_touches,
               fig(in, 2, m.interior.median_px).c_str(), fig(in, 2, m.interior.p95_px).c_str(),
               fig(in, 3, m.interior.median_pitch).c_str(),
               fig(in, 3, m.interior.p95_pitch).c_str(), fig(edge, 2, m.edge.p95_px).c_str(),
               m.id_switches, m.missed, m.ghosts, fig(lat, 0, m.down_latency_max()).c_str(),
               fig(lat, 0, m.lift_latency_max()).c_str(),
               fig(m.rest_samples > 0, 2, m.rest_jitter_px).c_str(),
               miss.empty() ? "met" : ("MISSED " + miss).c_str());
    }
    printf("%s: %d of %d scenes meet the targets\n", panel.name, met, rows);
}

// Takes --panel=NAME (or --panel NAME) out of the arguments; false with a
// message for an unknown name.
bool takePanelOption(int* argc, char** argv, std::vector<const PanelChoice*>* out) {
    std::string want = "all";
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* a = argv[i];
        if (strncmp(a, "--panel=", 8) == 0) {
            want = a + 8;
        } else if (strcmp(a, "--panel") == 0 && i + 1 < *argc) {
            want = argv[++i];
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    for (const PanelChoice& p : kPanels)
        if (want == "all" || want == p.name) out->push_back(&p);
    if (!out->empty()) return true;
    fprintf(stderr, "unknown panel '%s' (panels: zrk20h, zrk21s, zrk20s, all)\n", want.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Above every level: the library's lines would break up the rows.
    constexpr int kNoLibraryLines = 5;
    const char* level = getenv("TOUCH_LOG_LEVEL");
    if (level == nullptr || *level == '\0') dak_hook_log_set_stderr_level(kNoLibraryLines);
    std::vector<const PanelChoice*> panels;
    if (!takePanelOption(&argc, argv, &panels)) return 1;
    for (const PanelChoice* p : panels)
        for (const std::string& scene : sim::scene_names())
            benchmark::RegisterBenchmark(
                (std::string("BM_Accuracy/") + p->name + "/" + scene).c_str(),
                [p, scene](benchmark::State& st) { runAccuracy(st, p, scene); })
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const PanelChoice& p : kPanels) printTable(p);
    printf(
        "errors away from the edge (edge95: at the edge); pt = sensor pitch; down/lift = most "
        "frames from touch-down to first report, from lift to last report; jitter = spread in "
        "pixels of a resting touch's reports\n");
    return 0;
}
