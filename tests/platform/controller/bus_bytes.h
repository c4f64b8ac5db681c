// Bytes on the simulated bus: words as the host clocks them (little endian).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace sim_bus {

inline std::vector<uint8_t> le(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    return out;
}

inline uint16_t get16(const std::vector<uint8_t>& b, size_t off) {
    return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}

}  // namespace sim_bus
