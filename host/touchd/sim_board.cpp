#include "sim_board.h"

#include "controller/sim_controller.h"
#include "rovo.h"

namespace touchd {

namespace z = sim::zrk20h;

namespace {

// Oscillator of the board's chip: count(N) = base + slope x N, so the
// driver's divider for every scan frequency of 125 to 4000 kHz lands inside
// 0..511 and the chip scans at the frequency asked for.
constexpr int32_t kDcoBase = 5000;
constexpr int32_t kDcoSlope = 20;

}  // namespace

SimBoard::SimBoard(const afecfg::DemoPanel& panel) {
    sim::SimController& c = sim::SimController::instance();
    c.reset_state();
    model_ = sim::Zrk20hKordModel::attach(c);
    model_->set_dco_curve(kDcoBase, kDcoSlope);
    scene_ = std::make_shared<sim::PanelScene>(panel.tx_count, panel.rx_count, 7);
    scene_->set_baseline(2000, 25);
    // The demo configuration maps sense channel i to column i.
    frames_ =
        sim::Zrk20hFrames::attach(model_, scene_, sim::Zrk20hWiring::straight(panel.rx_count), c);
    std::weak_ptr<sim::Zrk20hKordModel> chip = model_;
    scene_->set_scan_frequency_source([chip] {
        auto m = chip.lock();
        return m ? m->mutual_scan_khz() : 0.0;
    });
    // The Kord's idle scan sees the same panel, at the time of the next frame.
    std::weak_ptr<sim::Zrk20hFrames> frames = frames_;
    std::weak_ptr<sim::Zrk20hKordModel> model = model_;
    model_->watch_scene(
        scene_,
        [frames](const sim::PanelImage& im) {
            auto f = frames.lock();
            return f ? f->encode(im) : std::vector<uint16_t>{};
        },
        [frames, model] {
            auto f = frames.lock();
            auto m = model.lock();
            return f && m ? f->frame_time_us(m->frames()) : uint64_t{0};
        });
}

SimBoard::~SimBoard() {
    StopClock();
}

void SimBoard::StartClock() {
    if (clock_) return;
    StartSceneTime();
    clock_ = std::make_unique<sim::SimClockThread>(model_);
}

void SimBoard::StartSceneTime() {
    // In real time the panel goes on while the scan is stopped (the Kord's
    // idle scan sees a finger that arrives meanwhile): scene time is the
    // time since here, 19.2 ticks a microsecond.
    const uint64_t t0 = rovo_sysclock_get_hw_ticks();
    frames_->set_scene_clock(
        [t0](uint32_t) { return (rovo_sysclock_get_hw_ticks() - t0) * 10 / 192; });
}

void SimBoard::StopClock() {
    if (clock_) clock_->stop();
    clock_.reset();
    frames_->set_scene_clock(nullptr);
}

void SimBoard::AddDemoFinger() {
    // Strokes of kDown on the panel and lifted between them, for the first
    // minute: the library sees touches, lifts and the idle time between. The
    // panel is untouched until the fast baseline learning after the start
    // is over, as a phone is when it starts.
    constexpr uint64_t kFirstUs = 600000, kDownUs = 400000, kCycleUs = 1000000, kStrokes = 60;
    const double rows = scene_->rows(), cols = scene_->cols();
    for (uint64_t k = 0; k < kStrokes; ++k) {
        const uint64_t t0 = kFirstUs + k * kCycleUs;
        const bool down = k % 2 == 0;  // every other stroke runs back up
        sim::Contact f;
        f.path = {{t0, down ? 2.0 : rows - 3.0, 2.0},
                  {t0 + kDownUs, down ? rows - 3.0 : 2.0, cols - 3.0}};
        f.lift_us = t0 + kDownUs;
        f.amplitude = 900;
        f.sigma = 0.7;
        scene_->add_contact(f);
    }
}

bool SimBoard::PlayScene(const std::string& name, bool loop, std::string* why) {
    // Every board's panel covers the demo phone's screen: a fingertip keeps
    // its size there, whatever the line count.
    const sim::NodeScale node = sim::demo_screen_nodes(scene_->rows(), scene_->cols());
    if (!sim::play_named_scene(name, scene_.get(), loop, &script_, why, node)) return false;
    loop_ = loop;
    // The touch-to-wake image sees the scene's double taps.
    model_->watch_gestures(sim::ttw_gestures(script_.contacts), loop ? script_.length_us : 0);
    return true;
}

std::vector<uint8_t> DefaultKordFirmware() {
    return z::kord_container({z::kord_image(z::kKindActive), z::kord_image(z::kKindIdle),
                              z::kord_image(z::kKindTtwPsi), z::kord_image(z::kKindTtwSci)});
}

}  // namespace touchd
