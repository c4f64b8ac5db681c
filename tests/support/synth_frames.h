// Synthetic mutual-capacitance frames: a baseline with a fixed pattern,
// noise, Gaussian contacts and background-scan lines, laid out as the
// controller delivers them (Tx lines of Rx samples, then the background
// lines). Deterministic for a given seed.
#pragma once

#include <stdint.h>

#include <random>
#include <vector>

namespace synth {

struct Panel {
    uint16_t tx;
    uint16_t rx;
    uint16_t background;  // background-scan lines after the mutual image
    uint32_t pixels() const { return uint32_t{tx} * rx; }
    uint32_t samples() const { return (uint32_t{tx} + background) * rx; }
};

// A contact: a Gaussian bump of the given peak (counts) centred on a
// fractional line and column.
struct Contact {
    float tx;
    float rx;
    float sigma;  // lines
    float peak;
};

class FrameGenerator {
  public:
    explicit FrameGenerator(Panel panel, uint32_t seed = 1);

    // The no-touch level: level + row slope x tx + column slope x rx plus a
    // fixed per-pixel pattern of up to +-pattern counts (the same every frame).
    void set_baseline(int16_t level, int16_t rowSlope, int16_t colSlope, int16_t pattern);
    // Uniform noise of up to +-amplitude counts, fresh every frame.
    void set_noise(int16_t amplitude) { noise_ = amplitude; }
    // A uniform offset of every sample (temperature drift, an ESD jump).
    void set_offset(int16_t offset) { offset_ = offset; }
    void add_contact(const Contact& c) { contacts_.push_back(c); }
    void clear_contacts() { contacts_.clear(); }

    const Panel& panel() const { return panel_; }
    // The no-touch level of sample i (without offset and noise).
    int16_t baseline_at(uint32_t i) const { return base_[i]; }
    // The signal the contacts add at mutual pixel i.
    int16_t contact_delta(uint32_t i) const;

    // One frame of panel.samples() samples.
    std::vector<int16_t> frame();
    void fill(int16_t* dst);

  private:
    Panel panel_;
    std::mt19937 rng_;
    std::vector<int16_t> base_;
    std::vector<Contact> contacts_;
    int16_t noise_ = 0;
    int16_t offset_ = 0;
};

// Frames generated up front, for benchmarks that must not generate inside
// the timed loop.
std::vector<std::vector<int16_t>> pregenerate(FrameGenerator& gen, uint32_t count);

}  // namespace synth
