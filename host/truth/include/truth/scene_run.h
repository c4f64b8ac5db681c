// One scene through the whole stack, scored against its truth: a simulated
// board plays the scene once, the library behind a runtime (loaded, or
// linked and attached) is brought up as the host daemon does it with
// logging on, and the chip completes one frame at a time; a host thread
// takes each frame's event through the skeleton, and the touches of its last
// output frame are matched to the contacts of that frame. A frame whose
// output is wholly dropped is not scored: the host keeps its touches.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/panel_scenes.h"
#include "truth/truth.h"
#include "zipcall/zipcall_runtime.h"

namespace truth {

struct SceneRun {
    bool ok = false;
    std::string error;  // what went wrong when not ok
    Metrics metrics;
};

// Called before each frame completes, with the frame's number and the
// contacts on the panel in it.
using FrameHook = std::function<void(uint32_t frame, const std::vector<sim::TruthContact>&)>;

// The matcher's settings for a panel: a gate of one sensor pitch, errors in
// pitches, and "away from the edge" at least a node inside the outermost
// node centres.
MatchOptions SceneMatchOptions(const sim::ScreenMap& map, const afecfg::DemoPanel& panel);

SceneRun RunScene(zipcall::Runtime& rt, const std::string& scene,
                  const afecfg::DemoPanel& panel = {}, const FrameHook& before_frame = {});

}  // namespace truth
