// The stand-in drivers and the simulated controller as a fresh boot finds
// them, and what the controller saw on its register bus.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <utility>
#include <vector>

#include "controller/sim_controller.h"
#include "kdv/kdv_hooks.h"
#include "rovo/kdv_registry.h"

namespace sim_support {

inline sim::SimController& Sim() {
    return sim::SimController::instance();
}

// Controller state, touch and SPI driver state and armed failures cleared.
// The caller attaches the model it wants afterwards.
inline void ResetSimPlatform() {
    Sim().reset_state();
    touch_drv_hook_reset();
    spi_drv_hook_reset();
    kdv_hook_clear_failures();
}

// Register writes since the last clear, in order (one entry per word).
inline std::vector<std::pair<uint16_t, uint16_t>> RegisterWrites() {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (const sim::SimAccess& a : Sim().access_log())
        if (!a.read && !a.ignored)
            for (size_t i = 0; i < a.words.size(); ++i)
                out.emplace_back(static_cast<uint16_t>(a.addr + i), a.words[i]);
    return out;
}

// Values written to one register since the last clear, in order.
inline std::vector<uint16_t> WritesTo(uint16_t addr) {
    std::vector<uint16_t> out;
    for (const auto& [a, v] : RegisterWrites())
        if (a == addr) out.push_back(v);
    return out;
}

// Reads starting at one register since the last clear.
inline size_t ReadsOf(uint16_t addr) {
    size_t n = 0;
    for (const sim::SimAccess& a : Sim().access_log())
        if (a.read && !a.ignored && a.addr == addr) ++n;
    return n;
}

}  // namespace sim_support
