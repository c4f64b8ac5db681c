// One 64-bit FNV-1a sum over a stream of 64-bit values, for the golden-output
// tests: each value goes in whole, so padding and field sizes do not enter.
#pragma once

#include <stdint.h>

class GoldenFold {
  public:
    void add(int64_t v) {
        uint64_t u = static_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) {
            h_ ^= (u >> (8 * i)) & 0xFF;
            h_ *= 0x100000001B3ull;
        }
    }
    uint64_t value() const { return h_; }

  private:
    uint64_t h_ = 0xCBF29CE484222325ull;
};
