// The reference algorithm configuration of the simulated panels: the
// algorithm sub-packet (0xC100) that makes the touch pipeline work on a
// panel, built with cfgpkt. The library holds no defaults of its own (an
// entry a packet leaves out reads 0), so this is what an integrator starts
// from and tunes: every value is named and commented in the tuning table at
// the top of algocfg_demo.cpp.
//
// The sub-packet: the table version (entries 0 and 1), then one map entry
// 0x10 holding every other entry.
#pragma once

#include <stdint.h>

#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"

namespace algocfg {

constexpr uint32_t kSubAlgo = cfgpkt::kSubAlgo;
// The map entry that holds the whole configuration record.
constexpr uint32_t kContainerId = 0x10u;

// The screen the reported coordinates are in.
struct Screen {
    int32_t tx_pixels = 0;           // pixels along the drive lines' axis
    int32_t rx_pixels = 0;           // pixels along the sense lines' axis
    float pixel_pitch_tx_um = 0.0f;  // one pixel along the drive axis
    float pixel_pitch_rx_um = 0.0f;  // one pixel along the sense axis
};

// The demo phone's screen (values in the tuning table).
Screen PhoneScreen();

// A simulated panel. The controller side is the AFE configuration's own
// description, so line counts, background lines, operating points and the
// frame rate cannot disagree with it; the sensor pitches are the screen
// divided among the lines. Later panels bring their own of both.
struct Panel {
    afecfg::DemoPanel afe{};
    Screen screen = PhoneScreen();
    // The controller delivers both self-capacitance profiles (one value per
    // drive line, one per sense line): the self-capacitance path and its
    // water handling are on, and take the mutual-only water gate's place.
    bool self_cap = false;
};

// The demo panel with both self-capacitance profiles. The demo ZRK20H
// measures self-capacitance on its sense lines only (its self rows are the
// column profile), so the variant's frames are those of a controller that
// also scans its drive lines; the drive-line profile cannot come from it.
Panel SelfCapPanel();

// The demo ZRK21S panel (afecfg::Zrk21sDemoPanel) on the demo phone's screen.
Panel Zrk21sPanel();

// The algorithm sub-packet of `p`.
cfgpkt::SubPacket ReferenceSubPacket(const Panel& p = {});

}  // namespace algocfg
