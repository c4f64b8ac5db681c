// Mutual frames of the multi-drive controllers (see zrk_polarity_frames.h).
#include "controller/zrk_polarity_frames.h"

namespace sim {

namespace {
constexpr unsigned kCodeMinus = 1;
constexpr unsigned kCodePlus = 2;
}  // namespace

// Rows past the 64 TX slots and columns past the 32 RX slots are dropped; lines not reached keep
// the constructor's kNone, and no button is wired.
ZrkPolarityWiring ZrkPolarityWiring::straight(unsigned rows, unsigned cols) {
    ZrkPolarityWiring w;
    for (unsigned i = 0; i < rows && i < w.tx_row.size(); ++i)
        w.tx_row[i] = static_cast<uint8_t>(i);
    for (unsigned i = 0; i < cols && i < w.rx_col.size(); ++i)
        w.rx_col[i] = static_cast<uint8_t>(i);
    return w;
}

ZrkPolarityFrames::ZrkPolarityFrames(const ZrkPolarityWiring& wiring, const ZrkPolarityChip& chip)
    : wiring_(wiring), chip_(chip) {}

std::vector<uint8_t> ZrkPolarityFrames::sense_lines() const {
    std::vector<uint8_t> lines;
    for (unsigned c = 0; c < chip_.rx_lines && c < wiring_.rx_col.size(); ++c) {
        bool used = wiring_.rx_col[c] != ZrkPolarityWiring::kNone;
        // A line that carries only a button is scanned too, and one with both a column and a
        // button is still listed once.
        for (unsigned j = 0; j < wiring_.button_count && j < wiring_.button_rx.size(); ++j)
            used = used || wiring_.button_rx[j] == c;
        if (used) lines.push_back(static_cast<uint8_t>(c));
    }
    return lines;
}

unsigned ZrkPolarityFrames::code(const uint16_t* ram, size_t ram_words, unsigned step,
                                 unsigned line) const {
    const unsigned k = chip_.lines_per_word;
    if (ram == nullptr || k == 0 || line >= chip_.tx_lines) return 0;
    const unsigned q = chip_.tx_lines - 1 - line;
    const size_t word = static_cast<size_t>(step) * chip_.words_per_step + q / k;
    // The first test keeps a line that does not fit in the step's words from reading the next
    // step's codes.
    if (q / k >= chip_.words_per_step || word >= ram_words || word >= chip_.ram_words) return 0;
    return (ram[word] >> (2 * (k - 1 - q % k))) & 3u;
}

int32_t ZrkPolarityFrames::node(const PanelImage& im, unsigned tx_line, unsigned rx_line) const {
    const uint8_t row =
        tx_line < wiring_.tx_row.size() ? wiring_.tx_row[tx_line] : ZrkPolarityWiring::kNone;
    const uint8_t col =
        rx_line < wiring_.rx_col.size() ? wiring_.rx_col[rx_line] : ZrkPolarityWiring::kNone;
    // A wired node inside the image wins over a button on the same lines; a row or column the
    // image lacks falls through to the buttons.
    if (row != ZrkPolarityWiring::kNone && col != ZrkPolarityWiring::kNone && row < im.rows &&
        col < im.cols)
        return im.at(row, col);
    // A button couples to its sense line from each TX line that crosses it:
    // its own lines, or any panel line when it has none.
    for (unsigned j = 0; j < wiring_.button_count && j < wiring_.button_rx.size(); ++j) {
        if (wiring_.button_rx[j] != rx_line || j >= im.buttons.size()) continue;
        bool own_lines = false, crosses = false;
        // button_tx is not indexed by j: its lines count for each button, and one entry is enough
        // to turn off the panel-line rule below.
        for (uint8_t t : wiring_.button_tx) {
            own_lines = own_lines || t != ZrkPolarityWiring::kNone;
            crosses = crosses || t == tx_line;
        }
        if (!own_lines) crosses = row != ZrkPolarityWiring::kNone;
        if (crosses) return im.buttons[j];
    }
    return 0;
}

std::vector<int16_t> ZrkPolarityFrames::encode(const uint16_t* ram, size_t ram_words,
                                               unsigned steps, const PanelImage& im,
                                               unsigned bscan_rows) const {
    const std::vector<uint8_t> lines = sense_lines();
    std::vector<int16_t> raw;
    raw.reserve((steps + bscan_rows) * lines.size());
    for (unsigned r = 0; r < steps; ++r) {
        for (uint8_t c : lines) {
            // Two + nodes of 20000 sum to 40000, which is stored as -25536; unsigned arithmetic
            // keeps a larger overflow defined.
            uint32_t sum = 0;  // the counter wraps
            for (unsigned i = 0; i < chip_.tx_lines; ++i) {
                const unsigned k = code(ram, ram_words, r, i);
                if (k == kCodePlus) sum += static_cast<uint32_t>(node(im, i, c));
                if (k == kCodeMinus) sum -= static_cast<uint32_t>(node(im, i, c));
            }
            raw.push_back(static_cast<int16_t>(static_cast<uint16_t>(sum & 0xFFFFu)));
        }
    }
    for (unsigned r = 0; r < bscan_rows; ++r) {
        for (uint8_t c : lines) {
            // sense_lines() keeps c below rx_col.size(). A button-only line gets 0 here, so
            // background rows stay as wide as scan rows.
            const uint8_t col = wiring_.rx_col[c];
            const bool have = col != ZrkPolarityWiring::kNone && col < im.background.size();
            raw.push_back(have ? im.background[col] : 0);
        }
    }
    return raw;
}

}  // namespace sim
