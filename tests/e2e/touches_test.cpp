// The whole road with the real algorithm library: a finger on the simulated
// panel is scanned by the controller, read by the driver, conditioned and
// tracked by the algorithms and reaches the host as a touch at the finger's
// place on the screen, with one ID, and leaves when it lifts.
#include <cmath>
#include <cstdlib>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// Frames before the finger comes: the baseline frame and the fast baseline
// learning after the start.
constexpr int kSettleFrames = 80;

TEST_F(E2E, FingerOnThePanelReachesTheHostAsOneTrackedTouch) {
    Open();
    Start();
    const afe_hal_frame_data first = StepFrame();
    touchd::Event ev = NextEvent();
    ASSERT_EQ(ev.frameID, first.frame_id);
    // The first frame becomes the algorithms' baseline.
    ASSERT_EQ(1, ev.numFrame);
    EXPECT_EQ(1, ev.frame[0].isDropFrame);
    EXPECT_EQ(0, ev.frame[0].hasTouch);
    for (int i = 1; i < kSettleFrames; ++i) {
        StepFrame();
        ev = NextEvent();
        ASSERT_EQ(0, ev.frame[0].numTouch) << "frame " << i << " without a finger";
    }

    const afecfg::DemoPanel panel;
    constexpr double kRow = 12.0, kCol = 7.0;
    sim::Contact finger;
    finger.path = {{board_->frames().frame_time_us(board_->model().frames()), kRow, kCol}};
    finger.amplitude = 900;
    finger.sigma = 0.7;
    board_->scene().add_contact(finger);
    // The reference screen: 1080 pixels across the sense lines, 2400 along
    // the drive lines; a line maps to the middle of its band.
    const double wantX = (kCol + 0.5) * 1080.0 / panel.rx_count;
    const double wantY = (kRow + 0.5) * 2400.0 / panel.tx_count;
    int reported = 0, id = -1;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        StepFrame();
        ev = NextEvent();
        ASSERT_GE(ev.numFrame, 1);
        if (ev.frame[0].numTouch == 0) continue;
        ASSERT_EQ(1, ev.frame[0].numTouch);
        const touchd::Point& p = ev.frame[0].pt[0];
        if (id < 0) id = p.id;
        EXPECT_EQ(id, p.id);
        EXPECT_EQ(1, ev.frame[0].hasTouch);
        EXPECT_LT(std::fabs(p.x - wantX), 1080.0 / panel.rx_count / 2) << p.x;
        EXPECT_LT(std::fabs(p.y - wantY), 2400.0 / panel.tx_count / 2) << p.y;
        ++reported;
    }
    EXPECT_GE(reported, 8);

    board_->scene().clear_contacts();
    int empty = 0;
    for (int i = 0; i < 8; ++i) {
        StepFrame();
        ev = NextEvent();
        if (ev.frame[0].numTouch == 0) ++empty;
    }
    EXPECT_GE(empty, 4) << "the finger did not lift";
    EXPECT_EQ(0, ev.frame[0].numTouch);
}

}  // namespace
}  // namespace e2e
