// The simulated board touchd (and the end-to-end tests) run the library on:
// a ZRK20H with its scan engine and Kord microcontroller behind the SPI,
// interrupt and reset stand-ins, frames rendered from a panel scene wired as
// the demo configuration says, and optionally a real-time clock thread so
// frames come at the programmed rate. The chip's oscillator spans the scan
// band, so every operating point the driver sets scans at its own frequency,
// and the panel knows that frequency for its charger noise.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/panel_scene.h"
#include "controller/panel_scenes.h"
#include "controller/sim_clock_thread.h"
#include "controller/zrk20h_frames.h"
#include "controller/zrk20h_kord_sim.h"

namespace touchd {

class SimBoard {
  public:
    // Puts the controller of the process back to power-on and attaches the
    // ZRK20H for `panel` (a still, noise-free scene with a baseline).
    explicit SimBoard(const afecfg::DemoPanel& panel = {});
    ~SimBoard();  // stops the clock; the controller keeps its model

    // Frames at the rate the driver programs, until StopClock.
    void StartClock();
    void StopClock();
    // Scene time from 0 again (StartClock starts it too), say when the
    // controller starts scanning.
    void StartSceneTime();

    // One finger stroking across the panel, lifted and put down again about
    // every second for a minute (touchd's default scene).
    void AddDemoFinger();

    // Plays the named scene (panel_scenes.h) on the panel, replacing its
    // contacts, once or again and again; false with the reason (the names
    // there are) for an unknown one.
    bool PlayScene(const std::string& name, bool loop, std::string* why);
    // The scene played last (empty before the first).
    const sim::SceneScript& script() const { return script_; }
    bool looping() const { return loop_; }

    sim::Zrk20hKordModel& model() { return *model_; }
    sim::PanelScene& scene() { return *scene_; }
    sim::Zrk20hFrames& frames() { return *frames_; }
    // Scene time of frame n.
    uint64_t frame_time_us(uint32_t n) { return frames_->frame_time_us(n); }
    std::shared_ptr<sim::Zrk20hKordModel> model_ptr() { return model_; }

  private:
    std::shared_ptr<sim::Zrk20hKordModel> model_;
    std::shared_ptr<sim::PanelScene> scene_;
    std::shared_ptr<sim::Zrk20hFrames> frames_;
    std::unique_ptr<sim::SimClockThread> clock_;
    sim::SceneScript script_;
    bool loop_ = false;
};

// The host's Kord firmware for the simulated ZRK20H: a container with the
// active, idle and both touch-to-wake images.
std::vector<uint8_t> DefaultKordFirmware();

}  // namespace touchd
