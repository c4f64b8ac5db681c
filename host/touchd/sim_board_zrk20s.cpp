#include "sim_board_zrk20s.h"

#include "controller/sim_controller.h"
#include "controller/zrk20h_kord_sim.h"
#include "controller/zrk_polarity_frames.h"
#include "sim_wiring.h"

namespace touchd {

namespace z = sim::zrk20s;

Zrk20sBoard::Zrk20sBoard(const afecfg::DemoPanel& panel) {
    sim::SimController& c = sim::SimController::instance();
    c.reset_state();
    model_ = sim::Zrk20sKordModel::attach(c);
    scene_ = std::make_shared<sim::PanelScene>(panel.tx_count, panel.rx_count, 7);
    // Every multi-drive step sums several lines' coupling: a low baseline
    // keeps the raw counts inside 16 bits.
    scene_->set_baseline(400, 25);
    AddPanelButtons(panel, scene_.get());
    model_->set_scene(scene_, PanelWiring(panel));
}

Zrk20sBoard::~Zrk20sBoard() {
    StopClock();
}

void Zrk20sBoard::StartClock() {
    if (clock_) return;
    // Host frames and Kord scans both follow the frame period.
    std::weak_ptr<sim::Zrk20sKordModel> weak = model_;
    clock_ = std::make_unique<sim::SimClockThread>([weak](sim::SimController& ctl) -> uint64_t {
        const std::shared_ptr<sim::Zrk20sKordModel> m = weak.lock();
        return m ? uint64_t{m->poll(ctl)} + m->poll_kord(ctl) : 0;
    });
}

void Zrk20sBoard::StopClock() {
    if (clock_) clock_->stop();
    clock_.reset();
}

bool Zrk20sBoard::PlayScene(const std::string& name, bool loop, std::string* why) {
    // Every board's panel covers the demo phone's screen: a fingertip keeps
    // its size there, whatever the line count.
    const sim::NodeScale node = sim::demo_screen_nodes(scene_->rows(), scene_->cols());
    if (!sim::play_named_scene(name, scene_.get(), loop, &script_, why, node)) return false;
    loop_ = loop;
    gestures_ = sim::ttw_gestures(script_.contacts);
    model_->watch_gestures(gestures_, loop ? script_.length_us : 0);
    return true;
}

std::vector<uint8_t> Zrk20sKordFirmware() {
    return sim::zrk20h::kord_container({z::kord_image(z::kKindActive), z::kord_image(z::kKindIdle),
                                        z::kord_image(z::kKindTtwPsi),
                                        z::kord_image(z::kKindTtwSci)});
}

}  // namespace touchd
