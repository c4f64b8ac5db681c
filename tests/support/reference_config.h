// The reference configuration as the library receives it on a simulated
// panel: the algorithm sub-packet parsed, then what the framework fills in
// from the controller (its operating points and report rate).
#pragma once

#include "algo/vrex_config.h"
#include "algocfg/algocfg.h"

namespace refcfg {

// 0, or the parser's result when the packet is refused.
int Load(vrex_config_type* config, const algocfg::Panel& panel = {});

}  // namespace refcfg
