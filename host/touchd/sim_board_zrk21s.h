// The simulated ZRK21S board: the demo ZRK21S panel (afecfg::Zrk21sDemoPanel)
// behind the SPI, interrupt and reset stand-ins, frames rendered from a panel
// scene through the polarity RAM the driver programs, its Kord watching the
// same scene (idle wake-up, and the scene's touch-to-wake gestures), and
// optionally a real-time clock thread so frames and Kord scans come at the
// programmed rate.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/panel_scene.h"
#include "controller/panel_scenes.h"
#include "controller/sim_clock_thread.h"
#include "controller/zrk21s_kord_sim.h"

namespace touchd {

class Zrk21sBoard {
  public:
    // Puts the controller of the process back to power-on and attaches the
    // ZRK21S for `panel` (a still, noise-free scene with a baseline).
    explicit Zrk21sBoard(const afecfg::DemoPanel& panel = afecfg::Zrk21sDemoPanel());
    ~Zrk21sBoard();

    void StartClock();
    void StopClock();
    // One finger sliding slowly across the panel.
    void AddDemoFinger();
    // Plays the named scene on the panel, as the ZRK20H board does; false
    // with the reason for an unknown name.
    bool PlayScene(const std::string& name, bool loop, std::string* why);
    const sim::SceneScript& script() const { return script_; }
    bool looping() const { return loop_; }
    // Scene time of frame n.
    uint64_t frame_time_us(uint32_t n) { return model_->frame_time_us(n); }

    // The touch-to-wake gestures of the scene played (empty before one is).
    const std::vector<sim::TtwGesture>& gestures() const { return gestures_; }

    sim::Zrk21sKordModel& model() { return *model_; }
    sim::PanelScene& scene() { return *scene_; }

  private:
    std::shared_ptr<sim::Zrk21sKordModel> model_;
    std::shared_ptr<sim::PanelScene> scene_;
    std::unique_ptr<sim::SimClockThread> clock_;
    sim::SceneScript script_;
    std::vector<sim::TtwGesture> gestures_;
    bool loop_ = false;
};

// A ZRK21S Kord firmware container: an active, an idle and a touch-to-wake
// (self-capacitance) image, as the host hands it to the driver.
std::vector<uint8_t> DefaultZrk21sKordFirmware();

}  // namespace touchd
