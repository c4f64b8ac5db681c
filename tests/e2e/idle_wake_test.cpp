// The board touchd runs on leaves the Kord's idle scan when its panel scene
// is touched, so a run does not go silent after the framework's idle time.
#include "e2e_fixture.h"

namespace e2e {
namespace {

using Role = sim::Zrk20hKordModel::Role;

// The framework hands scanning to the Kord after its idle time; while the
// panel stays untouched nothing reaches the host. A finger put on the panel
// during idle is seen by the next idle scan: the controller wakes the host
// with an idle-exit frame (with its baseline), the host scans again and
// active frames flow.
TEST_F(E2E, SceneContactWakesTheIdleScanAndFramesFlowAgain) {
    Open(/*idle_ms=*/100);
    Start();
    ASSERT_TRUE(StepUntilKordIdle()) << "the framework never entered idle";
    auto idle = [this] {
        return board_->model().role() == Role::kIdle && board_->model().running();
    };

    // Untouched: the idle scans run and stay quiet.
    const size_t quiet = Records();
    EXPECT_EQ(board_->model().step_kord(sim(), 5), 5u);
    EXPECT_TRUE(AwaitDriverIdle());
    EXPECT_EQ(Records(), quiet);
    EXPECT_TRUE(idle());
    EXPECT_EQ(board_->model().reports(), 0u);

    sim::Contact finger;
    finger.path = {{0, 4.0, 5.0}};
    finger.amplitude = 900;
    finger.sigma = 0.7;
    board_->scene().add_contact(finger);
    const afe_hal_frame_data wake = AwaitRecord([this] { board_->model().step_kord(sim(), 1); });
    ASSERT_EQ(board_->model().reports(), 1u);
    EXPECT_EQ(wake.type_of_afe_data, AFE_HAL_FRAME_DATA);
    EXPECT_EQ(wake.bBlUpdate, 1);
    EXPECT_NE(wake.baseline, nullptr);
    // The driver's bring-up and idle hand-over met every precondition the
    // controller checks.
    EXPECT_EQ(board_->model().calibration_refusals(), 0u) << board_->model().last_refusal();
    EXPECT_EQ(board_->model().start_refusals(), 0u) << board_->model().last_start_refusal();

    ASSERT_TRUE(
        WaitFor([this] { return board_->model().mode() == sim::Zrk20hScanModel::Mode::kFreeRun; }));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        SettleFramework();
        const afe_hal_frame_data r = StepFrame();
        EXPECT_EQ(r.type_of_afe_data, AFE_HAL_FRAME_DATA);
        EXPECT_EQ(r.bBlUpdate, 0);
    }
}

// touchd's run: frames in real time and the demo finger on the panel. Each
// time the framework's idle time hands scanning to the Kord, the finger
// wakes the host again, and frames keep coming (the wait is a hang guard,
// not a timing check).
TEST_F(E2E, RealTimeRunWithAFingerDoesNotGoSilentInIdle) {
    Open(/*idle_ms=*/100);
    Start();
    board_->AddDemoFinger();
    board_->StartClock();
    size_t after_wake = 0;
    const bool woke_twice = WaitFor([&] {
        if (board_->model().reports() < 2) return false;
        if (after_wake == 0) after_wake = Records();
        return Records() > after_wake + 10;
    });
    board_->StopClock();
    EXPECT_TRUE(woke_twice) << "Kord reports " << board_->model().reports() << ", records "
                            << Records();
    EXPECT_GE(board_->model().idle_scans(), 2u);
}

}  // namespace
}  // namespace e2e
