// The SPI receiver thread around the island pass: start, pause, stop and
// exit signals, and the choice between the island pass and the big-image
// pass before every pass.
#include <vector>

#include "island_fixture.h"

namespace island_test {
namespace {

class IslandThread : public IslandTest {
  protected:
    static int BigPasses() { return g_big_passes.load(); }
    static bool ContinueSent(size_t n) {
        return WaitUntil([n] { return WritesAt(reg::kKordCommand).size() >= n; });
    }
    // Pauses the thread and waits for it to idle on its signals: what it
    // handed over is then safe to look at.
    static void PauseAndIdle() {
        PauseThread();
        AwaitThreadIdle();
    }
};

TEST_F(IslandThread, StartRunsIslandPassesUntilThePause) {
    AwaitThreadIdle();
    StartThread();
    ASSERT_TRUE(WaitUntil([] { return touch_drv_hook_state().irq_waiters == 1; }));
    sim().poke(reg::kKordStatus, kord::kDoubleTap);
    Interrupt(st::kKord);
    ASSERT_TRUE(ContinueSent(1));
    // The thread runs the next pass without another start.
    Interrupt(st::kKord);
    ASSERT_TRUE(ContinueSent(2));
    PauseAndIdle();
    EXPECT_EQ(Taken().AUEDataType, 32);
    EXPECT_EQ(BigPasses(), 0);
    EXPECT_EQ(logged("[HAL_UIMG] : DOUBLE_TAP Detected", 2), 2u);
    EXPECT_EQ(logged("[HAL_UIMG] : PAUSE Detected", 2), 1u);
    EXPECT_EQ(logged("[HAL_UIMG] : EXIT Detected", 2), 1u);
}

TEST_F(IslandThread, StartWhilePausedOnlyLogsUntilTheStop) {
    AwaitThreadIdle();
    m_SpiReceiverThread.bThreadPaused = true;
    Signal(SPI_THREAD_START_SIG);
    AwaitThreadIdle();
    ASSERT_TRUE(WaitUntil([] { return logged("[HAL_UIMG] : PAUSE Detected", 2) == 1; }));
    EXPECT_EQ(touch_drv_hook_state().irq_waiters, 0) << "no pass ran";
    EXPECT_EQ(logged("[HAL_UIMG] : EXIT Detected"), 0u);

    // The stop signal takes the pause back; the next start runs passes.
    Signal(SPI_THREAD_STOP_SIG);
    ASSERT_TRUE(WaitUntil([] { return !m_SpiReceiverThread.bThreadPaused; }));
    Signal(SPI_THREAD_START_SIG);
    ASSERT_TRUE(WaitUntil([] { return touch_drv_hook_state().irq_waiters == 1; }));
    sim().poke(reg::kKordStatus, kord::kDoubleTap);
    Interrupt(st::kKord);
    EXPECT_TRUE(ContinueSent(1));
    PauseAndIdle();
}

TEST_F(IslandThread, PassIsChosenAgainBeforeEveryPass) {
    zrk_ctx_set_in_uimg(pAfeCtx, false);
    AwaitThreadIdle();
    StartThread();
    ASSERT_TRUE(WaitUntil([] { return touch_drv_hook_state().irq_waiters == 1; }));
    sim().poke(reg::kKordStatus, kord::kDoubleTap);
    Interrupt(st::kKord);
    ASSERT_TRUE(WaitUntil([] { return BigPasses() == 1; }));
    EXPECT_EQ(Reads().size(), 0u) << "the big-image pass here reads nothing";

    // Island mode on while the thread runs: the pass after the next wake is
    // the island one.
    zrk_ctx_set_in_uimg(pAfeCtx, true);
    Interrupt(st::kKord);
    ASSERT_TRUE(WaitUntil([] { return BigPasses() == 2; }));
    Interrupt(st::kKord);
    ASSERT_TRUE(ContinueSent(1));
    EXPECT_EQ(BigPasses(), 2);

    // Without an island descriptor the big-image pass runs in island mode too.
    PauseAndIdle();
    chip_uimg = nullptr;
    StartThread();
    ASSERT_TRUE(WaitUntil([] { return touch_drv_hook_state().irq_waiters == 1; }));
    Interrupt(st::kKord);
    ASSERT_TRUE(WaitUntil([] { return BigPasses() == 3; }));
    EXPECT_EQ(WritesAt(reg::kKordCommand).size(), 1u);
    PauseAndIdle();
    chip_uimg = &zrk20s_uimg;
}

TEST_F(IslandThread, CloseEndsTheThread) {
    AwaitThreadIdle();
    StartThread();
    ASSERT_TRUE(WaitUntil([] { return touch_drv_hook_state().irq_waiters == 1; }));
    ASSERT_EQ(afe_hal_close(), AFE_HAL_OK);
    EXPECT_EQ(m_SpiReceiverThread.handle, nullptr);
    EXPECT_EQ(m_SpiReceiverThread.signalQ, nullptr);
    EXPECT_EQ(logged("[HAL_UIMG] : EXIT Detected", 4), 1u);
    // Once for the pause that ended the passes, once for the exit.
    EXPECT_EQ(logged("[HAL_UIMG] : EXIT Detected", 2), 2u);
    EXPECT_EQ(logged("[HAL_UIMG] : PAUSE Detected", 2), 1u);
}

}  // namespace
}  // namespace island_test
