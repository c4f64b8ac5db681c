#include "sim_board_zrk21s.h"

#include "controller/sim_controller.h"
#include "controller/zrk_polarity_frames.h"
#include "sim_wiring.h"

namespace touchd {

Zrk21sBoard::Zrk21sBoard(const afecfg::DemoPanel& panel) {
    sim::SimController& c = sim::SimController::instance();
    c.reset_state();
    model_ = sim::Zrk21sKordModel::attach(c);
    scene_ = std::make_shared<sim::PanelScene>(panel.tx_count, panel.rx_count, 7);
    // Multi-drive sums up to every drive line's coupling: a low baseline keeps
    // the raw counts inside 16 bits.
    scene_->set_baseline(400, 25);
    AddPanelButtons(panel, scene_.get());
    model_->set_scene(scene_, PanelWiring(panel));
    // The Kord sees the panel where the frames left it, and on from there
    // one Kord scan at a time.
    std::weak_ptr<sim::Zrk21sKordModel> m = model_;
    model_->watch_scene(scene_, [m]() -> uint64_t {
        auto model = m.lock();
        return model ? model->frame_time_us(model->frames()) + model->kord_time_us() : 0;
    });
}

Zrk21sBoard::~Zrk21sBoard() {
    StopClock();
}

void Zrk21sBoard::StartClock() {
    if (clock_) return;
    std::weak_ptr<sim::Zrk21sKordModel> m = model_;
    clock_ = std::make_unique<sim::SimClockThread>([m](sim::SimController& ctl) -> uint64_t {
        auto model = m.lock();
        return model ? model->poll_kord(ctl) : 0;
    });
}

void Zrk21sBoard::StopClock() {
    if (clock_) clock_->stop();
    clock_.reset();
}

void Zrk21sBoard::AddDemoFinger() {
    sim::Contact f;
    const double rows = scene_->rows(), cols = scene_->cols();
    f.path = {{0, 2.0, 2.0}, {2000000, rows - 3.0, cols - 3.0}, {4000000, 2.0, cols - 3.0}};
    f.amplitude = 600;
    f.sigma = 0.7;
    scene_->add_contact(f);
}

bool Zrk21sBoard::PlayScene(const std::string& name, bool loop, std::string* why) {
    // Every board's panel covers the demo phone's screen: a fingertip keeps
    // its size there, whatever the line count.
    const sim::NodeScale node = sim::demo_screen_nodes(scene_->rows(), scene_->cols());
    if (!sim::play_named_scene(name, scene_.get(), loop, &script_, why, node)) return false;
    loop_ = loop;
    gestures_ = sim::ttw_gestures(script_.contacts);
    model_->watch_gestures(gestures_, loop ? script_.length_us : 0);
    return true;
}

std::vector<uint8_t> DefaultZrk21sKordFirmware() {
    namespace z = sim::zrk21s;
    return z::kord_container({z::kord_image(z::kFlagActive),
                              z::kord_image(z::kFlagIdle),
                              {},
                              z::kord_image(z::kFlagTtwSci)});
}

}  // namespace touchd
