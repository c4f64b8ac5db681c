// Synthetic baselined frames of finger blobs: each finger an elongated
// Gaussian lying at an angle, on a frame of Rx columns and Tx rows.
#pragma once

#include <math.h>
#include <stdint.h>

#include <vector>

namespace blob_frames {

constexpr double kPi = 3.14159265358979323846;

// A finger lying at `deg` through (cx, cy), in lines (x along Rx, y along Tx).
struct Blob {
    float cx, cy, deg;
    float sigmaAlong = 3.0f, sigmaAcross = 0.8f;
    float peak = 1000.0f;
};

inline std::vector<int16_t> frameOf(const std::vector<Blob>& blobs, uint16_t w, uint16_t h) {
    std::vector<int16_t> f(size_t{w} * h, 0);
    for (uint16_t y = 0; y < h; ++y) {
        for (uint16_t x = 0; x < w; ++x) {
            double v = 0;
            for (const Blob& b : blobs) {
                double a = b.deg * kPi / 180.0;
                double dx = x - b.cx, dy = y - b.cy;
                double u = dx * cos(a) + dy * sin(a);
                double s = -dx * sin(a) + dy * cos(a);
                v += b.peak * exp(-(u * u) / (2 * b.sigmaAlong * b.sigmaAlong) -
                                  (s * s) / (2 * b.sigmaAcross * b.sigmaAcross));
            }
            f[size_t{y} * w + x] = static_cast<int16_t>(lround(v));
        }
    }
    return f;
}

}  // namespace blob_frames
