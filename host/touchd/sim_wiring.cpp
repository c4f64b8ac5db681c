/*
 * Turns one demo panel description into the simulated controller's wiring and the scene's buttons,
 * so both sides agree on rows, RX lines and buttons.
 */
#include "sim_wiring.h"

namespace touchd {

sim::ZrkPolarityWiring PanelWiring(const afecfg::DemoPanel& panel) {
    sim::ZrkPolarityWiring w = sim::ZrkPolarityWiring::straight(panel.tx_count, 0);
    const std::vector<uint8_t> map = afecfg::RxMapping(panel);
    // Entries past the wiring's own table are dropped; a shorter map leaves what straight() set in
    // the rest.
    for (size_t i = 0; i < map.size() && i < w.rx_col.size(); ++i) w.rx_col[i] = map[i];
    for (size_t j = 0; j < panel.button_rx.size() && j < w.button_rx.size(); ++j)
        w.button_rx[j] = panel.button_rx[j];
    // Five button lines give a count of 4.
    w.button_count = static_cast<uint8_t>(panel.button_rx.size() < 4 ? panel.button_rx.size() : 4);
    // Their own TX line, after the rows, as the configuration has it.
    if (w.button_count != 0) w.button_tx[0] = static_cast<uint8_t>(panel.tx_count);
    return w;
}

void AddPanelButtons(const afecfg::DemoPanel& panel, sim::PanelScene* scene) {
    if (panel.button_rx.empty()) return;
    scene->set_button_count(static_cast<unsigned>(panel.button_rx.size()));
    scene->set_button_baseline(400);
}

}  // namespace touchd
