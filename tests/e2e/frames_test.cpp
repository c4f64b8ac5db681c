// Active frames end to end: the records the driver hands the framework, the
// pools they come from, recovery from a controller reset.
#include "e2e_fixture.h"
#include "hal/zrk_spi_thread.h"

namespace e2e {
namespace {

bool Absent(const AfeOffsetSizeType& p) {
    return p.offset == AFE_OFFSET_ABSENT && p.size == AFE_OFFSET_ABSENT;
}

TEST_F(E2E, FramesReachTheHostAsRecordsAndEvents) {
    Open();
    Start();
    const afecfg::DemoPanel panel;
    // The record's rows count the background lines behind the drive lines.
    const unsigned R = panel.rx_count, T = panel.tx_count, B = panel.bscan_pulses;
    uint32_t first_id = 0;
    for (int i = 0; i < 6; ++i) {
        const afe_hal_frame_data r = StepFrame();
        SCOPED_TRACE(i);
        if (i == 0) first_id = r.frame_id;
        EXPECT_EQ(r.frame_id, first_id + static_cast<uint32_t>(i));
        EXPECT_EQ(r.type_of_afe_data, AFE_HAL_FRAME_DATA);
        EXPECT_EQ(r.frame_type, ZRK_HYBRID);
        EXPECT_EQ(r.scan_mode, ZRK_NORMAL_SCAN);
        EXPECT_EQ(r.power_mode, AFE_HAL_POWER_MODE_ACTIVE);
        EXPECT_EQ(r.numRx, R);
        EXPECT_EQ(r.numTx, T + B);
        EXPECT_EQ(r.frameLen, static_cast<int>(R * 1000 + T + B));
        // 120 frames a second, as configured.
        EXPECT_EQ(r.scan_interval, 1000000u / panel.frame_rate);
        EXPECT_EQ(r.burst_freq, panel.op_point_freqs[0]);
        EXPECT_EQ(r.bUseOffset, 1);
        EXPECT_NE(r.frame, nullptr);
        EXPECT_NE(r.time_us, 0u);
        // No new baseline: no baseline buffer and an empty baseline map.
        EXPECT_EQ(r.bBlUpdate, 0);
        EXPECT_EQ(r.baseline, nullptr);
        EXPECT_EQ(r.baselineOffsetSize.Region2D.PrimaryCapWithBackgroundNoise.size, 0);
        // Mutual image with its background lines first, the concurrent
        // self-capacitance row behind it.
        const Afe2DBufferType& m = r.dataOffsetSize.Region2D;
        EXPECT_EQ(m.PrimaryCapWithBackgroundNoise.offset, 0);
        EXPECT_EQ(m.PrimaryCapWithBackgroundNoise.size, static_cast<int16_t>(R * (T + B) * 2));
        EXPECT_EQ(m.ConcurrentSelfCapRx.offset, static_cast<int16_t>(R * (T + B) * 2));
        EXPECT_EQ(m.ConcurrentSelfCapRx.size,
                  static_cast<int16_t>(R * panel.selfcap_rx_pulses * 2));
        EXPECT_TRUE(Absent(m.ConcurrentSelfCapTx));
        EXPECT_TRUE(Absent(r.dataOffsetSize.Buttons.PrimaryCap));
        // The framework turned it into a host event with its log packet.
        const touchd::Event ev = NextEvent();
        EXPECT_EQ(ev.frameID, r.frame_id);
        EXPECT_EQ(ev.logInfoPresent, 1);
    }
}

// Every outcome of a pass gives back what it took, once.
TEST_F(E2E, PoolsGetEverythingBackWhateverTheOutcome) {
    Open();
    Start();
    struct Case {
        const char* name;
        int fail_record_gets;
        int fail_buffer_get_no;
        int gets_record, gets_buffers, returns;
    };
    const Case cases[] = {
        {"record refused", 1, 0, 1, 0, 0},
        {"data buffer refused", 0, 1, 1, 1, 1},
        {"baseline buffer refused", 0, 2, 1, 2, 2},
        {"delivered", 0, 0, 1, 2, 1},  // the unused baseline buffer comes back at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tap& t = tap();
        int rg0, bg0, r0;
        {
            std::lock_guard<std::mutex> g(t.mu);
            t.fail_record_gets = c.fail_record_gets;
            t.fail_buffer_get_no = c.fail_buffer_get_no;
            rg0 = t.record_gets, bg0 = t.buffer_gets, r0 = t.returns;
        }
        const size_t n = Records();
        if (c.fail_record_gets || c.fail_buffer_get_no)
            StepFrameNoRecord();
        else
            StepFrame();
        std::lock_guard<std::mutex> g(t.mu);
        EXPECT_EQ(t.record_gets - rg0, c.gets_record);
        EXPECT_EQ(t.buffer_gets - bg0, c.gets_buffers);
        EXPECT_EQ(t.returns - r0, c.returns);
        EXPECT_TRUE(t.held.empty());
        EXPECT_EQ(t.records.size(), n + ((c.fail_record_gets || c.fail_buffer_get_no) ? 0 : 1));
        EXPECT_EQ(t.bad_returns, 0);
    }
    // Frames keep flowing after the refusals.
    const afe_hal_frame_data r = StepFrame();
    EXPECT_EQ(r.type_of_afe_data, AFE_HAL_FRAME_DATA);
    Stop();
    SettleFramework();
    AwaitPoolsFull();
    EXPECT_EQ(FreeBuffers(), static_cast<uint32_t>(KYT_MMAP_POOL_SIZE));
    EXPECT_EQ(FreeRecords(), static_cast<uint32_t>(KYT_FRAME_POOL_SIZE));
}

TEST_F(E2E, ResetMidScanIsRecoveredAndFramesResume) {
    Open();
    Start();
    StepFrame();
    const uint32_t resets = sim().reset_count();
    board_->frames().reset_mid_scan();
    // Soft recovery: the controller is brought up again and scans.
    ASSERT_TRUE(WaitFor([&] {
        return board_->model().mode() == sim::Zrk20hScanModel::Mode::kFreeRun &&
               g_param.state == AFE_HAL_STATE_NORMAL;
    }));
    EXPECT_GT(sim().reset_count(), resets);
    EXPECT_GE(dak_hook_log_count("[AFE_SPI_Thread] Calling the AFE Error Recovery function"), 1u);
    const size_t n = Records();
    for (int i = 0; i < 3; ++i) {
        const afe_hal_frame_data r = StepFrame();
        EXPECT_EQ(r.type_of_afe_data, AFE_HAL_FRAME_DATA);
    }
    EXPECT_EQ(Records(), n + 3);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A controller that stops answering after a reset: the restart is retried
// with a growing pause in between, and scanning comes back with it.
TEST_F(E2E, DeadControllerIsRetriedWithBackOff) {
    Open();
    Start();
    StepFrame();
    board_->model().set_id_warmup(sim::Zrk20hModel::kForever);
    board_->frames().reset_mid_scan();
    // Three failed restarts in a row: the pause has doubled twice.
    ASSERT_TRUE(WaitFor([] { return afe_hal_retry_backoff_ms() >= 4 * AFE_HAL_RETRY_FIRST_MS; }));
    EXPECT_EQ(g_param.state, AFE_HAL_STATE_BEFINIT);
    board_->model().set_id_warmup(0);
    ASSERT_TRUE(WaitFor([] { return g_param.state == AFE_HAL_STATE_NORMAL; }));
    // The pass clears the back-off once its restart has returned.
    WaitFor([] { return afe_hal_retry_backoff_ms() == 0u; });
    EXPECT_EQ(afe_hal_retry_backoff_ms(), 0u);
    ASSERT_TRUE(AwaitDriverIdle());
    EXPECT_EQ(StepFrame().type_of_afe_data, AFE_HAL_FRAME_DATA);
}

}  // namespace
}  // namespace e2e
