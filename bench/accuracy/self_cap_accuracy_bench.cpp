// Touch accuracy of the self-capacitance panel variant against the
// mutual-only reference: each scene plays on the simulated panel, laid out
// as a controller that scans both self-capacitance profiles delivers it,
// and runs through the library's entry points (self_cap_panel.h) with each
// reference configuration. One row per scene and configuration: the
// accuracy counters of every row, and the frames the library flagged water
// in (and, of those, the ones a droplet was left in the image).
#include <benchmark/benchmark.h>

#include <string>

#include "accuracy_counters.h"
#include "algocfg/algocfg.h"
#include "self_cap_panel.h"

namespace {

const char* const kScenes[] = {"tap", "swipe", "pinch", "rest", "water", "palm"};
constexpr int kSceneCount = static_cast<int>(sizeof(kScenes) / sizeof(kScenes[0]));

void BM_SelfCapAccuracy(benchmark::State& state) {
    const std::string name = kScenes[state.range(0)];
    const bool selfCap = state.range(1) != 0;
    state.SetLabel(name + (selfCap ? " self-cap" : " mutual-only"));
    const algocfg::Panel panel = selfCap ? algocfg::SelfCapPanel() : algocfg::Panel{};
    for (auto _ : state) {
        const selfcap::SceneResult run = selfcap::PlayScene(name, panel);
        if (!run.ok) return state.SkipWithError(run.error.c_str());
        accuracy::SetCounters(state, run.metrics);
        state.counters["water_frames"] = run.waterFrames;
        state.counters["wet_droplet_frames"] = run.wetDropletFrames;
    }
}

BENCHMARK(BM_SelfCapAccuracy)
    ->ArgNames({"scene", "selfcap"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, kSceneCount - 1, 1), {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
