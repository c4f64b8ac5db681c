// The AFE thread of the driver core run on a thread of its own, as the SPI
// thread runs it: interrupt wait, handler, event step; the results kept in
// order for the test thread to wait on.
#pragma once

#include <stddef.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "hal/zrk_afe_context.h"
#include "hal/zrk_irq.h"
#include "kdv/kdv_hooks.h"
#include "kdv_drivers.h"
#include "touchplat/touch_platform.h"

namespace sim_support {

class AfeThreadRunner {
  public:
    ~AfeThreadRunner() { Stop(); }

    // Returns once the thread waits for its first interrupt.
    void Start() {
        thread_ = std::thread([this] {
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

    void Stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> g(mu_);
            stop_ = true;
        }
        touch_irq_stop();
        thread_.join();
    }

    // The event-step result of the n-th interrupt handled (1-based).
    int Await(size_t n) {
        std::unique_lock<std::mutex> lk(mu_);
        cv_.wait(lk, [&] { return results_.size() >= n; });
        return results_[n - 1];
    }

  private:
    std::thread thread_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::vector<int> results_;
};

}  // namespace sim_support
