#include "sim_board.h"

#include "controller/sim_controller.h"

namespace touchd {

namespace z = sim::zrk20h;

SimBoard::SimBoard(const afecfg::DemoPanel& panel) {
    sim::SimController& c = sim::SimController::instance();
    c.reset_state();
    model_ = sim::Zrk20hKordModel::attach(c);
    scene_ = std::make_shared<sim::PanelScene>(panel.tx_count, panel.rx_count, 7);
    scene_->set_baseline(2000, 25);
    // The demo configuration maps sense channel i to column i.
    frames_ =
        sim::Zrk20hFrames::attach(model_, scene_, sim::Zrk20hWiring::straight(panel.rx_count), c);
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
    if (!clock_) clock_ = std::make_unique<sim::SimClockThread>(model_);
}

void SimBoard::StopClock() {
    if (clock_) clock_->stop();
    clock_.reset();
}

void SimBoard::AddDemoFinger() {
    sim::Contact f;
    const double rows = scene_->rows(), cols = scene_->cols();
    f.path = {{0, 2.0, 2.0}, {2000000, rows - 3.0, cols - 3.0}, {4000000, 2.0, cols - 3.0}};
    f.amplitude = 900;
    f.sigma = 0.7;
    scene_->add_contact(f);
}

std::vector<uint8_t> DefaultKordFirmware() {
    return z::kord_container({z::kord_image(z::kKindActive), z::kord_image(z::kKindIdle),
                              z::kord_image(z::kKindTtwPsi), z::kord_image(z::kKindTtwSci)});
}

}  // namespace touchd
