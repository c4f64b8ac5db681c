/*
 * Builds each sample from a stored baseline, a common offset, noise and the contacts' signal, then
 * limits it to the range the baseline can hold. set_baseline() and fill() draw from the same
 * generator, so equal frames need the same seed and the same order of calls.
 */
#include "synth_frames.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

int16_t clamp_sample(int32_t v) {
    // The baseline holds twice the counts in 16 bits.
    constexpr int32_t kLimit = 16383;
    // 16383 doubles to 32766, which fits; 16384 would give 32768, one past the int16_t maximum.
    return static_cast<int16_t>(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

FrameGenerator::FrameGenerator(Panel panel, uint32_t seed)
    : panel_(panel), rng_(seed), base_(panel.samples(), 0) {}

// `pattern` must not be negative, as it bounds the distribution on both sides. Background lines
// take only the level and the column slope.
void FrameGenerator::set_baseline(int16_t level, int16_t rowSlope, int16_t colSlope,
                                  int16_t pattern) {
    std::uniform_int_distribution<int> fixed(-pattern, pattern);
    const uint32_t lines = uint32_t{panel_.tx} + panel_.background;
    for (uint32_t r = 0; r < lines; ++r)
        for (uint32_t c = 0; c < panel_.rx; ++c) {
            const bool mutual = r < panel_.tx;
            const int32_t v = level + (mutual ? rowSlope * static_cast<int32_t>(r) : 0) +
                              colSlope * static_cast<int32_t>(c) + (mutual ? fixed(rng_) : 0);
            base_[r * panel_.rx + c] = clamp_sample(v);
        }
}

int16_t FrameGenerator::contact_delta(uint32_t i) const {
    const float r = static_cast<float>(i / panel_.rx);
    const float c = static_cast<float>(i % panel_.rx);
    float sum = 0.0f;
    for (const Contact& k : contacts_) {
        const float dr = r - k.tx;
        const float dc = c - k.rx;
        sum += k.peak * std::exp(-(dr * dr + dc * dc) / (2.0f * k.sigma * k.sigma));
    }
    return static_cast<int16_t>(std::lround(sum));
}

void FrameGenerator::fill(int16_t* dst) {
    std::uniform_int_distribution<int> noise(-noise_, noise_);
    const uint32_t pixels = panel_.pixels();
    for (uint32_t i = 0; i < panel_.samples(); ++i) {
        // With zero noise nothing is drawn, so the generator does not advance.
        int32_t v = base_[i] + offset_ + (noise_ != 0 ? noise(rng_) : 0);
        // Contacts reach only the mutual image, not the background lines behind it.
        if (i < pixels && !contacts_.empty()) v += contact_delta(i);
        dst[i] = clamp_sample(v);
    }
}

std::vector<int16_t> FrameGenerator::frame() {
    std::vector<int16_t> f(panel_.samples());
    fill(f.data());
    return f;
}

std::vector<std::vector<int16_t>> pregenerate(FrameGenerator& gen, uint32_t count) {
    std::vector<std::vector<int16_t>> frames;
    frames.reserve(count);
    for (uint32_t i = 0; i < count; ++i) frames.push_back(gen.frame());
    return frames;
}

}  // namespace synth
