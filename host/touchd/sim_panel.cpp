// The simulated panel of touchd's library variant: while no controller driver
// exists, a pump thread feeds the AFE double at the panel's scan rate and
// scripts the algorithm double with one finger drawing circles, lifted for a
// moment every two seconds. Like the driver's SPI thread, it scans only
// between start and stop: the host switches it with touch_sim_pump_enable,
// which returns only when no frame is being handed over.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "afe_hal_double.h"
#include "vrex_double.h"

namespace {

constexpr auto kScanPeriod = std::chrono::microseconds(8333);
constexpr uint32_t kFramesPerCycle = 240;  // two seconds
constexpr uint32_t kLiftedFrames = 60;

vrex_output_type fingerAt(uint32_t frame) {
    vrex_output_type out{};
    out.touchOutput.numFrame = 1;
    vrex_touch_output_frame_type& f = out.touchOutput.frame[0];
    const uint32_t phase = frame % kFramesPerCycle;
    if (phase >= kFramesPerCycle - kLiftedFrames) return out;  // lifted
    const double a = 2.0 * 3.14159265358979 * phase / (kFramesPerCycle - kLiftedFrames);
    f.hasTouch = true;
    f.numTouch = 1;
    vrex_touch_output_point_type& p = f.pt[0];
    p.id = static_cast<int>((frame / kFramesPerCycle) % 10);
    p.x = 540 + static_cast<int>(300.0 * std::cos(a));
    p.y = 1170 + static_cast<int>(300.0 * std::sin(a));
    p.unfiltered_x = p.x;
    p.unfiltered_y = p.y;
    p.major = 24;
    p.minor = 20;
    p.area = 38;
    return out;
}

class Pump {
  public:
    void Enable(bool on) {
        std::lock_guard<std::mutex> d(deliver_);
        enabled_ = on;
    }

    Pump() {
        if (std::getenv("TOUCH_SIM_NO_PUMP") != nullptr) return;
        thread_ = std::thread([this] { Run(); });
    }
    ~Pump() {
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    void Run() {
        uint32_t frameId = 0;
        long scripted = 0;
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> g(lock_);
        while (!stop_) {
            // The panel's own clock: one frame per scan period.
            next += kScanPeriod;
            cv_.wait_until(g, next, [this] { return stop_; });
            if (stop_) break;
            g.unlock();
            std::unique_lock<std::mutex> d(deliver_);
            if (enabled_ && afe_double::Registered()) {
                // One scripted report per processed frame, in step with the
                // frames the framework actually ran.
                if (vrex_double::Calls("vrex_process_frame") >= scripted) {
                    vrex_double::ScriptOutput(fingerAt(frameId));
                    ++scripted;
                }
                afe_double::Frame f;
                f.frameId = ++frameId;
                afe_double::Deliver(f);
            }
            d.unlock();
            g.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::mutex deliver_;  // held while a frame is handed over
    bool enabled_ = false;
    std::thread thread_;
};

Pump gPump;

}  // namespace

extern "C" __attribute__((visibility("default"))) void touch_sim_pump_enable(int on) {
    gPump.Enable(on != 0);
}
