// Mutual frames of the multi-drive controllers (ZRK20S, ZRK21S): in each
// scan step the controller drives every TX line with the 2-bit code the
// polarity RAM holds for it in that step, and each sense line measures the
// sum of the coupling of the driven lines. This class reads a polarity RAM
// image (as the driver wrote it at 0x2000) and encodes a panel image through
// it into the raw frame the controller delivers.
//
// Polarity RAM: W words per step, two bits per TX line; line i of T sits in
// word (T - 1 - i) / K of the step at bits 2 (K - 1 - (T - 1 - i) mod K) and
// the bit above. Codes: 2 drives the line with + polarity, 1 with -
// polarity, 0 (not driven) and 3 (outside the step's scan group) add nothing.
//
// Raw layout: one row per scan step, one value per scanned sense line in
// chip order (the lines the panel wires to a column or a button); then the
// background-scan rows with the same columns. Values wrap at 16 bits, as the
// controller's counters do.
//
// Which chip line carries which panel row or column, and where the buttons
// sit, is the panel's wiring (the same facts the sensor configuration
// states); the controller knows nothing of the driver's decoding.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <vector>

#include "controller/panel_scene.h"

namespace sim {

struct ZrkPolarityChip {
    unsigned tx_lines = 30;  // T
    unsigned rx_lines = 22;
    unsigned lines_per_word = 8;  // K
    unsigned words_per_step = 4;  // W
    unsigned ram_words = 400;
};

struct ZrkPolarityWiring {
    static constexpr uint8_t kNone = 0xFF;
    std::array<uint8_t, 64> tx_row;  // panel row of each chip TX line
    std::array<uint8_t, 32> rx_col;  // panel column of each chip RX line
    // Button j: its sense line, and the TX lines that cross it (a button on
    // a 2D drive line, or on lines of its own).
    uint8_t button_count = 0;
    std::array<uint8_t, 4> button_rx{{kNone, kNone, kNone, kNone}};
    std::array<uint8_t, 4> button_tx{{kNone, kNone, kNone, kNone}};

    ZrkPolarityWiring() {
        tx_row.fill(kNone);
        rx_col.fill(kNone);
    }
    // Lines 0..rows-1 and 0..cols-1 carry rows and columns in order.
    static ZrkPolarityWiring straight(unsigned rows, unsigned cols);
};

class ZrkPolarityFrames {
  public:
    explicit ZrkPolarityFrames(const ZrkPolarityWiring& wiring, const ZrkPolarityChip& chip = {});

    // The scanned sense lines, ascending.
    std::vector<uint8_t> sense_lines() const;
    // The code of TX line `line` in scan step `step` (0 when the image is
    // too short for the step).
    unsigned code(const uint16_t* ram, size_t ram_words, unsigned step, unsigned line) const;
    // The coupling a sense line sees from one TX line in the image: the
    // panel node, a button, or nothing.
    int32_t node(const PanelImage& im, unsigned tx_line, unsigned rx_line) const;
    // Raw frame of `steps` scan steps, then `bscan_rows` background rows.
    std::vector<int16_t> encode(const uint16_t* ram, size_t ram_words, unsigned steps,
                                const PanelImage& im, unsigned bscan_rows = 0) const;

  private:
    ZrkPolarityWiring wiring_;
    ZrkPolarityChip chip_;
};

}  // namespace sim
