#include "controller/sim_clock_thread.h"

#include "controller/zrk20h_kord_sim.h"

namespace sim {

SimClockThread::SimClockThread(std::shared_ptr<Zrk20hScanModel> model,
                               std::chrono::microseconds tick, SimController& c)
    : SimClockThread(
          [model = std::move(model)](SimController& ctl) {
              uint64_t n = model->poll(ctl);
              if (auto* kord = dynamic_cast<Zrk20hKordModel*>(model.get()))
                  n += kord->poll_kord(ctl);
              return n;
          },
          tick, c) {}

SimClockThread::SimClockThread(Poll poll, std::chrono::microseconds tick, SimController& c)
    : poll_(std::move(poll)), tick_(tick), c_(c) {
    thread_ = std::thread([this] { run(); });
}

SimClockThread::~SimClockThread() {
    stop();
}

void SimClockThread::stop() {
    {
        std::lock_guard<std::mutex> g(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SimClockThread::run() {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> g(mu_);
    while (!stop_) {
        next += tick_;
        cv_.wait_until(g, next, [this] { return stop_; });
        if (stop_) break;
        g.unlock();
        // The model takes the controller lock itself; ours is never held here.
        frames_ += poll_(c_);
        g.lock();
        // After a long stall, catch up from now rather than in a burst of ticks.
        const auto now = std::chrono::steady_clock::now();
        if (next + 10 * tick_ < now) next = now;
    }
}

}  // namespace sim
