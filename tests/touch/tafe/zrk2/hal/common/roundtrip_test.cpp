// Round trip through the simulated multi-drive controller: the module
// configures a panel and generates its polarity RAM; the controller encodes
// a rendered panel scene through that RAM image; the module decodes the raw
// frame and gets the scene back at twice its counts, within the rounding
// of the Q16 decode matrix.
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

#include "common_fixture.h"
#include "controller/panel_scene.h"
#include "controller/zrk_polarity_frames.h"

namespace zrk_common_test {
namespace {

using cfgpkt::Entry;
using cfgpkt::SubPacket;

struct Case {
    const char* what = "";
    uint16_t rows = 0, cols = 0;
    int hole = -1;                // chip RX line that carries nothing
    std::vector<uint8_t> btn_tx;  // dedicated button TX lines
    std::vector<uint8_t> btn_rx;  // button RX lines
    // A value of 1 yields one averaged sample per button; 0 yields a sample for each row in use.
    uint16_t tx_count_of_data = 0;
    uint16_t bscan = 0;
    double coef_error = 0;  // extra per-count error of the decode row
};

// The test framework finds this function by argument lookup and prints the case by its text.
void PrintTo(const Case& k, std::ostream* os) {
    *os << k.what;
}

// One wiring feeds both sides: ConfigureCase turns it into configuration records and the simulated
// controller encodes with it. Scene supplies the true counts and Bound the error allowed in the
// comparison.
class RoundTrip : public CommonTest, public ::testing::WithParamInterface<Case> {
  protected:
    // Wiring of the case, stated once for the sensor configuration and the
    // simulated panel.
    static sim::ZrkPolarityWiring Wiring(const Case& k) {
        sim::ZrkPolarityWiring w;
        for (unsigned i = 0; i < k.rows; ++i) w.tx_row[i] = static_cast<uint8_t>(i);
        unsigned col = 0;
        for (unsigned line = 0; col < k.cols; ++line)
            if (static_cast<int>(line) != k.hole) w.rx_col[line] = static_cast<uint8_t>(col++);
        w.button_count = static_cast<uint8_t>(k.btn_rx.size());
        for (size_t j = 0; j < k.btn_rx.size(); ++j) w.button_rx[j] = k.btn_rx[j];
        for (size_t j = 0; j < k.btn_tx.size(); ++j) w.button_tx[j] = k.btn_tx[j];
        return w;
    }

    void ConfigureCase(const Case& k, const sim::ZrkPolarityWiring& w) {
        afecfg::DemoPanel p = Panel(k.rows, k.cols);
        p.bscan_pulses = k.bscan;
        Configure(p, [&](SubPacket& s, SubPacket&) {
            Set(s, U8Array(0x10007, std::vector<uint8_t>(w.tx_row.begin(), w.tx_row.end())));
            Set(s, U8Array(0x10008, std::vector<uint8_t>(w.rx_col.begin(), w.rx_col.end())));
            if (k.btn_rx.empty()) return;
            // The button line records have four entries, so a shorter list is filled up with N,
            // the value for no line.
            std::vector<uint8_t> tx(4, N), rx(4, N);
            std::copy(k.btn_tx.begin(), k.btn_tx.end(), tx.begin());
            std::copy(k.btn_rx.begin(), k.btn_rx.end(), rx.begin());
            Set(s, Entry::U16(0x50000, static_cast<uint16_t>(k.btn_rx.size())));
            Set(s, Entry::Bool(0x50001, 0));
            Set(s, Entry::U16(0x50002, k.tx_count_of_data));
            Set(s, U8Array(0x50003, tx));
            Set(s, U8Array(0x50004, rx));
            Set(s, Entry::Bool(0x50005, 1));
            // Set only when the buttons have TX lines of their own; otherwise they are driven by
            // the panel rows.
            Set(s, Entry::Bool(0x50006, k.btn_tx.empty() ? 0 : 1));
        });
    }

    static sim::PanelImage Scene(const Case& k) {
        sim::PanelScene scene(k.rows, k.cols, 7);
        scene.set_baseline(100, 40);
        // Without noise the scene repeats exactly, and the rounding of the decode is the only
        // difference to allow for.
        scene.set_noise(0);
        scene.set_background_level(-30);
        sim::Contact c;
        c.path = {{0, k.rows / 3.0, k.cols / 2.0}};
        c.amplitude = 600;
        c.sigma = 1.0;
        scene.add_contact(c);
        sim::Contact d = c;
        // The weaker contact is centred between the last two rows near the column edge, so the
        // ends of the row order are exercised too.
        d.path = {{0, k.rows - 1.5, 1.0}};
        d.amplitude = 300;
        scene.add_contact(d);
        scene.set_button_count(static_cast<unsigned>(k.btn_rx.size()));
        scene.set_button_baseline(50);
        // Only the first button is pressed, so mixing up two buttons changes the result.
        if (!k.btn_rx.empty()) scene.press_button(0, 250);
        return scene.render(0);
    }

    // Decode error bound of one sample: the Q16 rounding of every row
    // coefficient against the counts of the column, plus the final shift.
    static double Bound(const Case& k, const sim::PanelImage& im, unsigned col) {
        // Each doubled coefficient can be off by up to 2 counts in Q16, for each of n lines. A
        // column total of 12000 on 24 rows allows 1 + 12000 x 48 / 65536, about 9.8 counts. The
        // button counts are added for all columns, which only widens the bound.
        double sum = 0;
        for (unsigned r = 0; r < im.rows; ++r) sum += std::abs(im.at(r, col));
        for (int16_t b : im.buttons) sum += std::abs(b);
        const unsigned n = im.rows + static_cast<unsigned>(k.btn_tx.size());
        return 1.0 + sum * (2.0 * n + k.coef_error) / 65536.0;
    }
};

TEST_P(RoundTrip, DecodedFrameIsTwiceTheScene) {
    const Case& k = GetParam();
    const sim::ZrkPolarityWiring w = Wiring(k);
    ConfigureCase(k, w);
    ASSERT_EQ(zrk_com_initialize_config(), 0);
    // A line count that the polarity generator refuses shows up in the log, so this stops the test
    // before it encodes from an unusable image.
    ASSERT_FALSE(dak_hook_log_find("minimum TX", nullptr));
    const auto& c = zrk21s.config;

    const sim::PanelImage im = Scene(k);
    const sim::ZrkPolarityFrames ctl(w);
    // The simulator and the module must agree on the number of RX lines, buttons included, or the
    // rows of the raw frame would not line up.
    ASSERT_EQ(ctl.sense_lines().size(), c.inusecfg.rx_count);
    std::vector<int16_t> raw = ctl.encode(reinterpret_cast<const uint16_t*>(MUT_POL_RAM), 400,
                                          c.inusecfg.tx_count, im, k.bscan);
    ASSERT_EQ(raw.size(), c.inuserawframe.primarycap_data + c.inuserawframe.bscan_data);
    // The encoded frame is only as long as its data; the zeros give the decoder a larger frame to
    // read from.
    raw.resize(1200, 0);
    std::vector<int16_t> out(2400, 0x5555);
    zrk_com_deconvolve_with_0D(out.data(), raw.data());

    for (unsigned r = 0; r < k.rows; ++r)
        for (unsigned col = 0; col < k.cols; ++col)
            ASSERT_NEAR(out[r * k.cols + col], 2 * im.at(r, col), Bound(k, im, col))
                << "row " << r << " col " << col;
    // From here on the index walks the output in order: background, buttons, then one word that
    // must be untouched. Background samples do not pass through the matrix, so they come back
    // exact and not doubled.
    size_t at = c.inuseparsedframe.primarycap_data;
    for (unsigned b = 0; b < k.bscan; ++b)
        for (unsigned col = 0; col < k.cols; ++col) EXPECT_EQ(out[at++], im.background[col]);
    if (k.btn_rx.empty()) {
        EXPECT_EQ(out[at], 0x5555);
        return;
    }
    ASSERT_TRUE(zrk_com_check_0D_extraction());
    // Buttons use a flat margin in place of Bound: with 30 lines in use it is 1 + 4 x 60 x 1000 /
    // 65536, about 4.7 counts.
    const double tol = 1.0 + 4 * (2.0 * c.inusecfg.tx_count + k.coef_error) * 1000 / 65536.0;
    if (k.tx_count_of_data == 1) {
        // One sample per button: the mean over its own TX lines.
        for (size_t j = 0; j < k.btn_rx.size(); ++j) EXPECT_NEAR(out[at++], 2 * im.buttons[j], tol);
    } else {
        // Every in-use row of the button columns.
        for (unsigned r = 0; r < c.inusecfg.tx_count; ++r)
            for (size_t j = 0; j < k.btn_rx.size(); ++j)
                EXPECT_NEAR(out[at++], 2 * im.buttons[j], tol) << r;
        // In the row-by-row form the button block also has a row for each background pulse, filled
        // with zeros.
        for (unsigned b = 0; b < k.bscan; ++b)
            for (size_t j = 0; j < k.btn_rx.size(); ++j) EXPECT_EQ(out[at++], 0);
    }
    EXPECT_EQ(out[at], 0x5555);
}

Case Plain(const char* what, uint16_t rows, uint16_t cols, int hole = -1, double coef_error = 0) {
    Case k;
    k.what = what;
    k.rows = rows;
    k.cols = cols;
    k.hole = hole;
    k.coef_error = coef_error;
    return k;
}

// An empty tx list means that the buttons share the panel's TX lines.
Case WithButtons(const char* what, uint16_t rows, uint16_t cols, std::vector<uint8_t> tx,
                 std::vector<uint8_t> rx, uint16_t tx_count_of_data, uint16_t bscan) {
    Case k = Plain(what, rows, cols);
    k.btn_tx = std::move(tx);
    k.btn_rx = std::move(rx);
    k.tx_count_of_data = tx_count_of_data;
    k.bscan = bscan;
    return k;
}

// The extra 4470 for ten lines is the part lost to saturation, 2 x 18619 - 32768. The case with
// two button lines uses 28 + 2 = 30 TX lines, the most the chip takes.
INSTANTIATE_TEST_SUITE_P(Panels, RoundTrip,
                         ::testing::Values(Plain("11 x 6", 11, 6), Plain("16 x 10", 16, 10),
                                           Plain("24 x 14", 24, 14), Plain("30 x 22", 30, 22),
                                           // The 10-line decode row has one saturated coefficient.
                                           Plain("10 x 8", 10, 8, -1, 4470.0),
                                           Plain("RX line 5 mapped out", 16, 12, 5),
                                           Plain("RX line 0 mapped out", 20, 12, 0),
                                           WithButtons("two button lines, one sample per button",
                                                       28, 14, {28, 29}, {20, 21}, 1, 0),
                                           WithButtons("buttons on the panel lines, row by row", 16,
                                                       10, {}, {15}, 0, 1)),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             std::string s;
                             // Test names may hold only letters, digits and underscores, so "11 x
                             // 6" becomes 11_x_6. The texts must still differ after this
                             // replacement, because names within a suite have to be unique.
                             for (const char* c = p.param.what; *c != 0; ++c)
                                 s += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return s;
                         });

}  // namespace
}  // namespace zrk_common_test
