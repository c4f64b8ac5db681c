// The Kord hand-overs with the interrupt path on a thread of its own, as the
// SPI thread runs it, while the test thread plays the framework.
#include "afe_thread_runner.h"
#include "kord21_fixture.h"

namespace kord21_test {
namespace {

using Report = sim::Zrk21sKordModel::Report;

// Adds a runner thread for the interrupt path to the Kord fixture, so state that both threads
// touch is read under the command mutex.
class KordWithAfeThread : public Kord21Test {
  protected:
    void TearDown() override {
        // The thread goes first, so it cannot still be handling an interrupt while the base
        // fixture is taken down.
        afe_.Stop();
        Kord21Test::TearDown();
    }
    std::vector<int> LockedStates() {
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        return States();
    }
    sim_support::AfeThreadRunner afe_;
};

TEST_F(KordWithAfeThread, IdleTouchWakesThePanelAndHostFramesFollow) {
    BringUp();
    afe_.Start();
    ASSERT_EQ(model_->step(), 1u);
    // The number given to Await goes up by one with each step of the model or the Kord and does
    // not restart between phases.
    ASSERT_EQ(afe_.Await(1), ACTIVE_FRAMES_AFE_OUTPUT);

    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    kord_->script(Report::kTouch);
    ASSERT_EQ(kord_->step_kord(), 1u);
    (void)afe_.Await(2);
    EXPECT_EQ(LockedStates(), (std::vector<int>{0, 0, 0, 0}));
    ASSERT_EQ(model_->step(), 1u);
    EXPECT_EQ(afe_.Await(3), ACTIVE_FRAMES_AFE_OUTPUT);
}

TEST_F(KordWithAfeThread, DoubleTapsAreContinuedUntilTouchToWakeEnds) {
    BringUp();
    afe_.Start();
    {
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        ASSERT_EQ(chip->scan.enter_ttw(), 0);
    }
    for (size_t n = 1; n <= 3; ++n) {
        kord_->script(Report::kDoubleTap);
        ASSERT_EQ(kord_->step_kord(), 1u);
        (void)afe_.Await(n);
        // Held only to the end of this pass, so the mutex is free again before the next report is
        // stepped.
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, ZRK_MCU_DOUBLE_TAP);
    }
    {
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        ASSERT_EQ(chip->scan.exit_ttw(), 0);
    }
    // Three reports after a single enter_ttw: each tap must have been continued for the next one
    // to arrive.
    EXPECT_EQ(kord_->reports(), (std::vector<uint16_t>{0xCAFE, 0xCAFE, 0xCAFE}));
    ASSERT_EQ(model_->step(), 1u);
    EXPECT_EQ(afe_.Await(4), ACTIVE_FRAMES_AFE_OUTPUT);
}

}  // namespace
}  // namespace kord21_test
