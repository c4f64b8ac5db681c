// The simulated ZRK20S board: the demo ZRK20S panel (afecfg::Zrk20sDemoPanel)
// behind the SPI, interrupt and reset stand-ins, frames rendered from a panel
// scene through the polarity RAM the driver programs, the Kord for idle and
// touch-to-wake, and optionally a real-time clock thread so frames (and Kord
// scans) come at the programmed rate.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/panel_scene.h"
#include "controller/panel_scenes.h"
#include "controller/sim_clock_thread.h"
#include "controller/ttw_gestures.h"
#include "controller/zrk20s_kord_sim.h"

namespace touchd {

class Zrk20sBoard {
  public:
    // Puts the controller of the process back to power-on and attaches the
    // ZRK20S for `panel` (a still, noise-free scene with a baseline).
    explicit Zrk20sBoard(const afecfg::DemoPanel& panel = afecfg::Zrk20sDemoPanel());
    ~Zrk20sBoard();

    void StartClock();
    void StopClock();
    // Plays the named scene on the panel, as the other boards do (its
    // touch-to-wake gestures go to the Kord); false with the reason for an
    // unknown name.
    bool PlayScene(const std::string& name, bool loop, std::string* why);
    // The touch-to-wake gestures of the scene played (empty before one is).
    const std::vector<sim::TtwGesture>& gestures() const { return gestures_; }
    const sim::SceneScript& script() const { return script_; }
    bool looping() const { return loop_; }
    // Scene time of frame n.
    uint64_t frame_time_us(uint32_t n) { return model_->frame_time_us(n); }

    sim::Zrk20sKordModel& model() { return *model_; }
    sim::PanelScene& scene() { return *scene_; }

  private:
    std::shared_ptr<sim::Zrk20sKordModel> model_;
    std::shared_ptr<sim::PanelScene> scene_;
    std::unique_ptr<sim::SimClockThread> clock_;
    sim::SceneScript script_;
    std::vector<sim::TtwGesture> gestures_;
    bool loop_ = false;
};

// The host's Kord firmware for the simulated ZRK20S: a container with the
// active, idle and both touch-to-wake images of its 10,240-word format.
std::vector<uint8_t> Zrk20sKordFirmware();

}  // namespace touchd
