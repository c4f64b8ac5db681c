// Demo AFE configuration for a plausible ZRK20H panel: the four sub-packets
// that configure the controller driver (sensor 0xF100, touch controller
// 0xE100, pre-classifier 0xD100, platform 0x44313C20), built with cfgpkt.
//
// The panel: 24 drive x 14 sense lines, no buttons, one concurrent
// self-capacitance row, one background-scan line (the algorithms measure a
// frame's noise on it and need at least one), three mutual operating points
// of noise mode 0 in one operating class at 120 Hz. The channel maps are sent whole, padded with
// 0xFF, and every operating point carries a usable self-capacitance block,
// since the driver sets both up for each point.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "cfgpkt/cfgpkt.h"

namespace afecfg {

constexpr uint32_t kSubPreClassifier = 0xD100u;
constexpr uint32_t kSubTsc = 0xE100u;
constexpr uint32_t kSubSensor = 0xF100u;
constexpr uint32_t kSubPlatform = 0x44313C20u;

// Knobs a test may turn; the defaults are the demo panel.
struct DemoPanel {
    uint16_t tx_count = 24;
    uint16_t rx_count = 14;
    uint16_t selfcap_rx_pulses = 1;
    uint16_t bscan_pulses = 1;
    uint16_t scan_delay = 8;
    // Mutual scan frequency of each operating point (kHz, 250..4000).
    std::vector<uint16_t> op_point_freqs{1000, 1300, 1700};
    uint16_t frame_rate = 120;
    uint16_t idle_frame_rate = 30;
    uint32_t tsc_major = 2;
    uint32_t platform_major = 4;
    uint32_t irq_gpio = 10;
    uint32_t reset_gpio = 11;
    uint32_t spi_device = 1;
    std::vector<std::string> rails{"vdd", "vio"};
    uint16_t controller_id = 0x00C1;  // sensor tsc_id: the controller the panel is built for
    uint16_t idle_mode = 0;           // tsc scan.idle.mode (2: partial mutual scan)
    // tsc idle/touch-to-wake debug mask: what the controller's microcontroller
    // logs while it scans (0x10 idle frames, 0x20 idle baselines, ...).
    uint16_t idle_ttw_debug_mask = 0;
    // The production test's operating point and drive limits in the sensor
    // sub-packet: golden uniformity per pixel (missing pixels 0) and one
    // tolerance for all.
    bool production_test = false;
    std::vector<float> drive_golden;
    float drive_tolerance = 0.1f;
    // The open/short ignore matrix (1 = pixel not judged; empty: none sent).
    std::vector<uint8_t> os_ignore;
    bool os_ignore_enable = false;
    // Sense limits as the drive ones (empty golden: the drive golden).
    std::vector<float> sense_golden;
    float sense_tolerance = 0.1f;
    // Pixel limits: the baseline range and spread, the golden cross
    // difference of each 2 x 2 block (missing blocks 0) and one tolerance.
    int16_t pixel_min_baseline = -32768;
    int16_t pixel_max_baseline = 32767;
    int16_t pixel_baseline_delta = 32767;
    std::vector<float> pixel_golden;
    int16_t pixel_variation = 32767;
    // The pixel and noise tests' ignore matrix (empty: none sent).
    std::vector<uint8_t> pixel_ignore;
    bool pixel_ignore_enable = false;
    // Panel column of each chip RX line (0xFF: none); empty: line i carries
    // column i. A map that ends in column 0 on the chip's last line is a
    // mirrored (RX flipped) panel.
    std::vector<uint8_t> rx_mapping;
    // Buttons: the chip RX line of each, a line of its own; one TX line of
    // their own after the rows (chip line tx_count) crosses them all, so
    // their data is one row's worth.
    std::vector<uint8_t> button_rx;
    // The production test's button limits: golden difference of each
    // button (missing ones 0) and one tolerance for all, per test.
    std::vector<float> drive_golden_0D;
    float drive_tolerance_0D = 50.0f;
    std::vector<float> sense_golden_0D;
    float sense_tolerance_0D = 50.0f;
    std::vector<float> pixel_golden_0D;
    float pixel_tolerance_0D = 50.0f;
};

// The panel's RX map as the sensor configuration sends it (32 entries).
std::vector<uint8_t> RxMapping(const DemoPanel& p);

// `p` with `n` buttons (at most 4) on the chip RX lines after its last
// column, and the goldens of their differences on the healthy simulated
// panel of its controller.
DemoPanel WithButtons(DemoPanel p, unsigned n);

// `p` wired mirrored: chip RX line i carries column rx_max - 1 - i of the
// controller's rx_max lines, so the chip's last line carries column 0.
DemoPanel RxFlipped(DemoPanel p, unsigned rx_max);

// The drive uniformity of each pixel of the demo ZRK20S and ZRK21S panels,
// measured by the production test on the healthy simulated panels.
std::vector<float> Zrk20sDriveGolden();
std::vector<float> Zrk21sDriveGolden();
// The difference each button of `p` shows in the drive, sense and pixel
// tests on the healthy simulated panel of its controller (buttons on the
// lines after the columns, as WithButtons puts them).
std::vector<float> ButtonDriveGolden(const DemoPanel& p);
std::vector<float> ButtonSenseGolden(const DemoPanel& p);
std::vector<float> ButtonPixelGolden(const DemoPanel& p);

// The demo ZRK21S panel: 16 drive x 10 sense lines (multi-drive needs at
// least 10 drive lines, and more than the partial-scan count), no buttons,
// no self-capacitance (so every scan is host-run), partial-scan idle, the
// same three operating points at 120 Hz.
DemoPanel Zrk21sDemoPanel();

// The demo ZRK20S panel: 18 drive x 12 sense lines (a multi-drive panel
// with more drive lines than the decode's minimum of 10), no buttons, no
// self-capacitance, partial-scan idle, the same three operating points at
// 120 Hz.
DemoPanel Zrk20sDemoPanel();

cfgpkt::SubPacket SensorSubPacket(const DemoPanel& p = {});
cfgpkt::SubPacket TscSubPacket(const DemoPanel& p = {});
cfgpkt::SubPacket PreClassifierSubPacket(const DemoPanel& p = {});
cfgpkt::SubPacket PlatformSubPacket(const DemoPanel& p = {});

// The four in the order above.
std::vector<cfgpkt::SubPacket> DemoSubPackets(const DemoPanel& p = {});

// The payload (entries only) of one sub-packet, as afe_hal_set_config takes it.
cfgpkt::Bytes Payload(const cfgpkt::SubPacket& sub);

}  // namespace afecfg
