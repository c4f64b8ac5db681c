// The idle hand-over with the interrupt path on a thread of its own, as the
// SPI thread runs it: interrupt wait, handler, event step.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kdv_drivers.h"
#include "kord_fixture.h"
#include "touchplat/touch_platform.h"

namespace kord_test {
namespace {

class KordWithAfeThread : public KordTest {
  protected:
    void StartAfeThread() {
        afe_ = std::thread([this] {
            for (;;) {
                const int32_t ev = touch_irq_wait();
                {
                    std::lock_guard<std::mutex> g(mu_);
                    if (stop_) return;
                }
                if (ev != static_cast<int32_t>(TOUCH_IRQ_EVENT_IRQ)) continue;
                (void)zrk_irq_handler(pAfeCtx, 0);
                const int r = zrk_process_spi_events();
                {
                    std::lock_guard<std::mutex> g(mu_);
                    results_.push_back(r);
                }
                cv_.notify_all();
            }
        });
        touch_drv_hook_await_irq_waiters(1);
    }

    void StopAfeThread() {
        if (!afe_.joinable()) return;
        {
            std::lock_guard<std::mutex> g(mu_);
            stop_ = true;
        }
        touch_irq_stop();
        afe_.join();
    }

    void TearDown() override {
        StopAfeThread();
        KordTest::TearDown();
    }

    // The result of the n-th interrupt handled (1-based).
    int AwaitResult(size_t n) {
        std::unique_lock<std::mutex> lk(mu_);
        cv_.wait(lk, [&] { return results_.size() >= n; });
        return results_[n - 1];
    }

    std::thread afe_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::vector<int> results_;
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
