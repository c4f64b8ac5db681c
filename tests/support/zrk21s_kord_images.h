// ZRK21S Kord firmware as the host delivers it: the simulated Kord's images
// (10,240 words ending in the mode flags, the protocol and the version),
// alone or in the driver core's container.
#pragma once

#include <stdint.h>

#include <vector>

#include "controller/zrk21s_kord_sim.h"

namespace sim_support {

// An image of `words` words (shorter ones cut from the whole image, so the
// trailer words are missing); `protocol` other than 12 for a wrong image.
inline std::vector<uint16_t> Zrk21sKordImage(uint16_t flags, uint16_t version = 0x0210,
                                             uint16_t protocol = sim::zrk21s::kKordProtocol,
                                             size_t words = sim::zrk21s::kKordImageWords) {
    std::vector<uint16_t> img = sim::zrk21s::kord_image(flags, version, protocol);
    img.resize(words);
    return img;
}

// Slots in afe_hal_fw_mode order (an empty vector leaves the slot out).
inline std::vector<uint8_t> Zrk21sKordContainer(const std::vector<std::vector<uint16_t>>& slots) {
    return sim::zrk21s::kord_container(slots);
}

// Active, idle and self-capacitance touch-to-wake images.
inline std::vector<uint8_t> Zrk21sDefaultFirmware() {
    namespace z = sim::zrk21s;
    return Zrk21sKordContainer({Zrk21sKordImage(z::kFlagActive, 0x0211),
                                Zrk21sKordImage(z::kFlagIdle, 0x0212),
                                {},
                                Zrk21sKordImage(z::kFlagTtwSci, 0x0218)});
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
