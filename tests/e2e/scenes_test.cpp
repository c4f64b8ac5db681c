// Scenes on the whole road: the driver programs the chip's oscillator for
// its operating point, the chip scans at that frequency, and the panel's
// charger noise follows it onto the charged sense lines.
#include <math.h>

#include <algorithm>
#include <string>

#include "e2e_fixture.h"

namespace e2e {

namespace {

// Spread of the mutual values of one sense line over the drive lines.
double spread(const sim::PanelImage& im, unsigned col) {
    double sum = 0, sq = 0;
    for (unsigned r = 0; r < im.rows; ++r) {
        const double v = im.at(r, col);
        sum += v;
        sq += v * v;
    }
    const double n = im.rows;
    return sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n)));
}

}  // namespace

TEST_F(E2E, TheChipScansAtItsOperatingPointAndChargerNoiseFollows) {
    std::string why;
    ASSERT_TRUE(board_->PlayScene("charger-noise", false, &why)) << why;
    const sim::SceneScript& s = board_->script();
    // The charger's noise from the first frame, without waiting for a finger.
    sim::ChargerNoise noise = s.charger;
    noise.through_finger = false;
    board_->scene().set_charger_noise(noise);
    Open();
    Start();
    StepFrame();
    SettleFramework();
    const afecfg::DemoPanel panel;
    EXPECT_NEAR(board_->model().mutual_scan_khz(), panel.op_point_freqs[0], 1.0);
    // Before the first touch: the charged lines are far noisier than the rest.
    double charged = 0, quiet = 0;
    for (int f = 0; f < 4; ++f) {
        SettleFramework();
        StepFrame();
        const sim::PanelImage im = board_->frames().last_image();
        ASSERT_EQ(im.cols, panel.rx_count);
        for (unsigned c = 0; c < im.cols; ++c) {
            const bool on =
                std::find(s.charger.cols.begin(), s.charger.cols.end(), c) != s.charger.cols.end();
            (on ? charged : quiet) = std::max(on ? charged : quiet, spread(im, c));
        }
    }
    EXPECT_GT(charged, 40);
    EXPECT_LT(quiet, 40);
    // The noise starts the governor's search; a stop waits until it is over.
    // Each probe is a single shot the framework asks for after the frame
    // before: the next frame comes once it has.
    for (int f = 0; f < 8; ++f) {
        SettleFramework();
        StepFrame();
    }
    SettleFramework();
}

}  // namespace e2e
