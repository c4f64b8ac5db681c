// The multi-drive controller's mutual frames, from the controller's side:
// what each scan step drives according to the polarity RAM image, what each
// sense line adds up, and what the frame looks like.
#include <gtest/gtest.h>

#include <vector>

#include "controller/panel_scene.h"
#include "controller/zrk_polarity_frames.h"

namespace {

using sim::PanelImage;
using sim::ZrkPolarityFrames;
using sim::ZrkPolarityWiring;

// Puts `code` for line i (of 30) into step r of a 4-word-per-step image.
void Put(std::vector<uint16_t>& ram, unsigned r, unsigned i, unsigned code) {
    const unsigned q = 29 - i;
    ram[r * 4 + q / 8] = static_cast<uint16_t>(ram[r * 4 + q / 8] | code << (2 * (7 - q % 8)));
}

PanelImage Image(uint16_t rows, uint16_t cols) {
    PanelImage im;
    im.rows = rows;
    im.cols = cols;
    im.mutual.resize(static_cast<size_t>(rows) * cols);
    for (size_t i = 0; i < im.mutual.size(); ++i) im.mutual[i] = static_cast<int16_t>(10 * i + 1);
    im.background.assign(cols, -7);
    return im;
}

TEST(ZrkPolarityFrames, CodesAreReadFromTheirBits) {
    std::vector<uint16_t> ram(400, 0);
    ram[3] = 0x0030;  // line 0: bits 4-5 of word 3
    ram[4] = 0x8000;  // step 1, line 29: bits 14-15 of word 0
    ram[5] = 0x0001;  // step 1, line 14: q = 15, bits 0-1 of word 1
    const ZrkPolarityFrames f(ZrkPolarityWiring::straight(30, 22));
    EXPECT_EQ(f.code(ram.data(), ram.size(), 0, 0), 3u);
    EXPECT_EQ(f.code(ram.data(), ram.size(), 1, 29), 2u);
    EXPECT_EQ(f.code(ram.data(), ram.size(), 1, 14), 1u);
    EXPECT_EQ(f.code(ram.data(), ram.size(), 1, 13), 0u);
    // Beyond the image: nothing driven.
    EXPECT_EQ(f.code(ram.data(), 4, 1, 29), 0u);
}

TEST(ZrkPolarityFrames, EachSenseLineSumsTheDrivenLines) {
    const PanelImage im = Image(4, 3);
    std::vector<uint16_t> ram(400, 0);
    // Step 0 drives row 0 only; step 1 adds row 1 and subtracts row 2;
    // step 2 has row 3 outside its group (code 3) and nothing else.
    Put(ram, 0, 0, 2);
    Put(ram, 1, 1, 2);
    Put(ram, 1, 2, 1);
    Put(ram, 2, 3, 3);
    const ZrkPolarityFrames f(ZrkPolarityWiring::straight(4, 3));
    const std::vector<int16_t> raw = f.encode(ram.data(), ram.size(), 3, im, 1);
    ASSERT_EQ(raw.size(), 12u);
    for (unsigned c = 0; c < 3; ++c) {
        EXPECT_EQ(raw[c], im.at(0, c));
        EXPECT_EQ(raw[3 + c], im.at(1, c) - im.at(2, c));
        EXPECT_EQ(raw[6 + c], 0);
        EXPECT_EQ(raw[9 + c], -7);  // background row
    }
}

TEST(ZrkPolarityFrames, OnlyWiredSenseLinesAreScanned) {
    ZrkPolarityWiring w = ZrkPolarityWiring::straight(2, 0);
    w.rx_col[0] = 0;
    w.rx_col[2] = 1;  // line 1 carries nothing
    w.button_count = 1;
    w.button_rx[0] = 9;
    w.button_tx[0] = 5;
    const ZrkPolarityFrames f(w);
    EXPECT_EQ(f.sense_lines(), (std::vector<uint8_t>{0, 2, 9}));
    PanelImage im = Image(2, 2);
    im.buttons = {77};
    EXPECT_EQ(f.node(im, 1, 2), im.at(1, 1));
    EXPECT_EQ(f.node(im, 5, 9), 77);  // the button's own drive line
    EXPECT_EQ(f.node(im, 0, 9), 0);   // a panel line does not cross it
    EXPECT_EQ(f.node(im, 5, 0), 0);
}

TEST(ZrkPolarityFrames, CountersWrapAtSixteenBits) {
    PanelImage im = Image(3, 1);
    im.mutual = {30000, 30000, 30000};
    std::vector<uint16_t> ram(400, 0);
    for (unsigned i = 0; i < 3; ++i) Put(ram, 0, i, 2);
    const ZrkPolarityFrames f(ZrkPolarityWiring::straight(3, 1));
    const std::vector<int16_t> raw = f.encode(ram.data(), ram.size(), 1, im);
    EXPECT_EQ(raw[0], static_cast<int16_t>(static_cast<uint16_t>(90000 & 0xFFFF)));
}

}  // namespace
