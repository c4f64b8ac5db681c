// How the simulated multi-drive boards wire their panel: the facts the
// demo configuration states (drive line i carries row i, the RX map, the
// buttons' lines), so the frames are what the driver expects to decode.
#pragma once

#include "afecfg/afecfg.h"
#include "controller/panel_scene.h"
#include "controller/zrk_polarity_frames.h"

namespace touchd {

sim::ZrkPolarityWiring PanelWiring(const afecfg::DemoPanel& panel);

// The scene's buttons as the panel has them, at the nodes' baseline.
void AddPanelButtons(const afecfg::DemoPanel& panel, sim::PanelScene* scene);

}  // namespace touchd
