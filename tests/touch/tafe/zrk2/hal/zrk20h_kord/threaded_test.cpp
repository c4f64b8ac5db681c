// The idle hand-over with the interrupt path on a thread of its own, as the
// SPI thread runs it: interrupt wait, handler, event step.
#include "afe_thread_runner.h"
#include "kord_fixture.h"

namespace kord_test {
namespace {

class KordWithAfeThread : public KordTest {
  protected:
    void StartAfeThread() { afe_.Start(); }
    void TearDown() override {
        afe_.Stop();
        KordTest::TearDown();
    }
    // The result of the n-th interrupt handled (1-based).
    int AwaitResult(size_t n) { return afe_.Await(n); }

    sim_support::AfeThreadRunner afe_;
};

TEST_F(KordWithAfeThread, IdleTouchAndBackToHostFrames) {
    BringUp();
    StartAfeThread();
    kord_->step();
    ASSERT_EQ(AwaitResult(1), ACTIVE_FRAMES_AFE_OUTPUT);

    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    std::vector<uint16_t> frame(350, 0x0777), baseline(350, 0x0333);
    kord_->script(Kord::Report::kTouch, 1, frame, baseline);
    kord_->step_kord(sim(), 2);
    ASSERT_EQ(AwaitResult(2), ACTIVE_FRAMES_AFE_OUTPUT);
    {
        MM_ScopedLock data(pAfeCtx->mutex_data);
        EXPECT_EQ(pAfeCtx->frame.tag_data[349], 0x0777);
        EXPECT_EQ(pAfeCtx->frame.baseline[0], 0x0333);
    }

    kord_->step();
    EXPECT_EQ(AwaitResult(3), ACTIVE_FRAMES_AFE_OUTPUT);
    {
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    }
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
}

}  // namespace
}  // namespace kord_test
