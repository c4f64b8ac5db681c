// ZRK21S Kord firmware as the host delivers it: 10,240-word images whose
// last three words are the mode flags, the protocol (12) and the version,
// alone or in the driver core's container (one record per slot).
#pragma once

#include <stdint.h>

#include <vector>

#include "controller/zrk20h_kord_sim.h"

namespace sim_support {

constexpr uint16_t kZrk21sImageWords = 10240;
constexpr uint16_t kZrk21sProtocol = 12;

inline std::vector<uint16_t> Zrk21sKordImage(uint16_t flags, uint16_t version = 0x0210,
                                             uint16_t protocol = kZrk21sProtocol,
                                             uint16_t words = kZrk21sImageWords) {
    std::vector<uint16_t> img(words);
    // A recognisable body: the slot's flags in the high byte, the index below.
    for (uint16_t i = 0; i < words; ++i) img[i] = static_cast<uint16_t>(flags << 12 ^ i);
    if (words >= 3) {
        img[words - 3] = flags;
        img[words - 2] = protocol;
        img[words - 1] = version;
    }
    return img;
}

// Slots in afe_hal_fw_mode order (an empty vector leaves the slot out); the
// container layout is the driver core's, the same for every model.
inline std::vector<uint8_t> Zrk21sKordContainer(const std::vector<std::vector<uint16_t>>& slots) {
    return sim::zrk20h::kord_container(slots);
}

// Active, idle and self-capacitance touch-to-wake images.
inline std::vector<uint8_t> Zrk21sDefaultFirmware() {
    return Zrk21sKordContainer(
        {Zrk21sKordImage(1, 0x0211), Zrk21sKordImage(2, 0x0212), {}, Zrk21sKordImage(8, 0x0218)});
}

inline std::vector<uint8_t> WordsToBytes(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> b(words.size() * 2);
    for (size_t i = 0; i < words.size(); ++i) {
        b[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        b[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    return b;
}

}  // namespace sim_support
