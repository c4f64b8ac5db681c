// A scene on the self-capacitance panel variant at the library's entry
// points: the scene library plays it on the simulated panel, each frame is
// laid out as a controller that scans both self-capacitance profiles
// delivers it (mutual rows with the background lines, then the sense-line
// profile, then the drive-line profile, placed as the driver's region table
// places them), and the real library takes it through vrex_process_frame
// with the reference configuration of the panel given. With the mutual-only
// reference the profiles are left out of the frame. The reports are scored
// against the scene's truth. The library is single-instance: one run at a
// time.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "algocfg/algocfg.h"
#include "truth/truth.h"

namespace selfcap {

struct Point {
    int id = 0, x = 0, y = 0;
};

// What one run of a scene gave.
struct SceneResult {
    bool ok = false;
    std::string error;                       // what went wrong when not ok
    std::vector<std::vector<Point>> frames;  // the reported touches of each frame
    truth::Metrics metrics;
    int waterFrames = 0;  // frames that ended with water flagged
    int maxWaterPixels = 0;
    int selfCapTouchFrames = 0;  // frames with a self-capacitance touch found
    // Frames, with water flagged, in which a droplet's centre node was still
    // in the conditioned image that touch extraction works on.
    int wetDropletFrames = 0;
};

// With a non-zero mask every frame also writes its visualization packet into
// a buffer of exactly the size the library reports, which `onFrame` sees
// after the frame (frame index, packet).
struct Visualization {
    uint32_t mask = 0;
    std::function<void(uint32_t, const std::vector<uint8_t>&)> onFrame;
};

SceneResult PlayScene(const std::string& name, const algocfg::Panel& panel,
                      const Visualization* visualization = nullptr);

}  // namespace selfcap
