// Waiting on the library's own threads: `pred` polled until it holds, false
// once the hang guard has passed. A guard against a hang, never a timing
// check: a test asserts what the wait returns, not how long it took.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace sim_support {

inline bool WaitUntil(const std::function<bool()>& pred,
                      std::chrono::seconds guard = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + guard;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace sim_support
