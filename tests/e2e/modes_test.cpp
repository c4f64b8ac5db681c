// Idle and touch-to-wake end to end: the framework puts the controller's
// Kord in charge, the Kord reports, the report reaches the framework.
#include "fwk/kyt_api.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

using Report = sim::Zrk20hKordModel::Report;

// After a while without touches the framework switches the controller to
// its idle scan; a touch seen by the Kord brings a frame with a new
// baseline, and active frames follow.
TEST_F(E2E, IdleExitFrameCarriesItsBaseline) {
    Open(/*idle_ms=*/100);  // 12 frames at 120 Hz
    Start();
    ASSERT_TRUE(StepUntilKordIdle()) << "the framework never entered idle";
    EXPECT_EQ(board_->model().loaded_kind(), z::kKindIdle);

    const afe_hal_frame_data r = AwaitRecord([this] {
        board_->model().script(Report::kTouch);
        board_->model().step_kord(sim(), 1);
    });
    const afecfg::DemoPanel panel;
    const int16_t primary =
        static_cast<int16_t>(panel.rx_count * (panel.tx_count + panel.bscan_pulses) * 2);
    EXPECT_EQ(r.bBlUpdate, 1);
    ASSERT_NE(r.baseline, nullptr);
    EXPECT_NE(r.baseline, r.frame);
    EXPECT_EQ(r.baselineOffsetSize.Region2D.PrimaryCapWithBackgroundNoise.offset, 0);
    EXPECT_EQ(r.baselineOffsetSize.Region2D.PrimaryCapWithBackgroundNoise.size, primary);
    EXPECT_EQ(r.dataOffsetSize.Region2D.PrimaryCapWithBackgroundNoise.size, primary);
    // The host scans again and active frames come.
    ASSERT_TRUE(
        WaitFor([this] { return board_->model().mode() == sim::Zrk20hScanModel::Mode::kFreeRun; }));
    const afe_hal_frame_data next = StepFrame();
    EXPECT_EQ(next.type_of_afe_data, AFE_HAL_FRAME_DATA);
    EXPECT_EQ(next.bBlUpdate, 0);
}

struct Client {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<uint16_t> kinds;  // nFrameDataBitMap of each call
};

kytStatus OnFrameData(kytFrameDataEvent ev, void* user) {
    auto* c = static_cast<Client*>(user);
    std::lock_guard<std::mutex> g(c->mu);
    c->kinds.push_back(ev.nFrameDataBitMap);
    c->cv.notify_all();
    return KYT_S_SUCCESS;
}

// A stop with touch-to-wake armed hands scanning to the Kord; its double tap
// reaches the frame client; closing from there is safe.
TEST_F(E2E, DoubleTapInTouchToWakeReachesTheFrameClient) {
    Open();
    Client client;
    ASSERT_EQ(Kyt_RegisterCallback(Kyt(), OnFrameData, &client), KYT_S_SUCCESS);
    StartAndArmTouchToWake();
    Stop();
    SettleFramework();
    ASSERT_TRUE(board_->model().ttw_armed());
    EXPECT_EQ(g_param.state, AFE_HAL_STATE_KORD_TTW);

    const afe_hal_frame_data r = AwaitRecord([this] {
        board_->model().script(Report::kDoubleTap);
        board_->model().step_kord(sim(), 1);
    });
    EXPECT_EQ(r.type_of_afe_data, AFE_HAL_TTW_DATA);
    {
        std::unique_lock<std::mutex> g(client.mu);
        ASSERT_TRUE(client.cv.wait_for(g, kGuard, [&] {
            return std::find(client.kinds.begin(), client.kinds.end(), AUE_DATA_DOUBLE_TAP) !=
                   client.kinds.end();
        }));
    }
    // The Kord was told to go on watching.
    EXPECT_TRUE(board_->model().ttw_armed());
    // Close runs from touch-to-wake (the fixture checks pools and memory).
}

// An active frame the driver read just before a stop reaches the framework
// only after it. It is stale there: the frame client hears nothing of it, and
// a double tap reported before the framework thread could handle it still
// reaches the client as a double tap.
TEST_F(E2E, ActiveFrameHandedOverAfterTheStopIsStaleInTouchToWake) {
    Open();
    Client client;
    ASSERT_EQ(Kyt_RegisterCallback(Kyt(), OnFrameData, &client), KYT_S_SUCCESS);
    StartAndArmTouchToWake();
    HoldHandOvers(true);
    const afe_hal_frame_data late = StepFrame();
    EXPECT_EQ(late.type_of_afe_data, AFE_HAL_FRAME_DATA);
    Stop();
    ASSERT_TRUE(board_->model().ttw_armed());
    size_t heard = 0;
    {
        std::lock_guard<std::mutex> g(client.mu);
        heard = client.kinds.size();
    }
    {
        // The framework thread handles nothing until the double tap has been
        // handed over too.
        MM_ScopedLock frame(Kyt()->pBImgCtxt->mFrameLock);
        HoldHandOvers(false);
        ASSERT_TRUE(AwaitHandOvers());
        EXPECT_EQ(dak_hook_log_count("[FWK] : Dropping stale frames: substate = 2, type of afe "
                                     "data = 1"),
                  1u);
        const afe_hal_frame_data r = AwaitRecord([this] {
            board_->model().script(Report::kDoubleTap);
            board_->model().step_kord(sim(), 1);
        });
        EXPECT_EQ(r.type_of_afe_data, AFE_HAL_TTW_DATA);
        ASSERT_TRUE(AwaitHandOvers());
    }
    // The client is called on the framework thread: all its calls are made.
    SettleFramework();
    std::lock_guard<std::mutex> g(client.mu);
    const std::vector<uint16_t> after(client.kinds.begin() + static_cast<std::ptrdiff_t>(heard),
                                      client.kinds.end());
    EXPECT_EQ(after, std::vector<uint16_t>{AUE_DATA_DOUBLE_TAP});
}

}  // namespace
}  // namespace e2e
