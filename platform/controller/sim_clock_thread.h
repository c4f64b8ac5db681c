// Real-time clock of a simulated controller: a thread that lets the scan
// engine (and the Kord microcontroller, when the model has one) complete the
// frames whose period has passed on the Rovo clock, so a process gets frames
// at the programmed rate without a test stepping the model.
#pragma once

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "controller/sim_controller.h"
#include "controller/zrk20h_scan.h"

namespace sim {

class SimClockThread {
  public:
    // Starts polling `model` every `tick` (the frame latency it adds at most).
    explicit SimClockThread(std::shared_ptr<Zrk20hScanModel> model,
                            std::chrono::microseconds tick = std::chrono::microseconds(250),
                            SimController& c = SimController::instance());
    // Any other model: `poll` completes what is due and answers how many.
    using Poll = std::function<uint64_t(SimController&)>;
    explicit SimClockThread(Poll poll,
                            std::chrono::microseconds tick = std::chrono::microseconds(250),
                            SimController& c = SimController::instance());
    ~SimClockThread();  // stops and joins
    SimClockThread(const SimClockThread&) = delete;
    SimClockThread& operator=(const SimClockThread&) = delete;

    void stop();
    // Frames and Kord scans completed by this thread.
    uint64_t frames() const { return frames_.load(); }

  private:
    void run();

    Poll poll_;
    std::chrono::microseconds tick_;
    SimController& c_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::atomic<uint64_t> frames_{0};
    std::thread thread_;
};

}  // namespace sim
