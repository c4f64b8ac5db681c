// The reference configuration of the gesture engine: the engine sub-packet
// (0x43152511, version 2.0) that makes its use cases work on the demo
// phone, built with cfgpkt. The library holds no defaults of its own (an
// entry a packet leaves out reads 0), so this is what an integrator starts
// from and tunes: every value is named and commented in the tuning table at
// the top of auecfg_demo.cpp.
#pragma once

#include <stdint.h>

#include "algocfg/algocfg.h"
#include "cfgpkt/cfgpkt.h"

namespace auecfg {

constexpr uint32_t kSubEngine = 0x43152511u;

// The engine sub-packet for a screen.
cfgpkt::SubPacket ReferenceSubPacket(const algocfg::Screen& screen = algocfg::PhoneScreen());

}  // namespace auecfg
