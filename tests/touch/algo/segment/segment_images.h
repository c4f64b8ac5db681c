// Synthetic Q4 images for the segmentation tests.
#pragma once

#include <math.h>
#include <stdint.h>

#include <initializer_list>
#include <vector>

namespace segment_test {

// Row-major and without bounds checks: at 16 columns, at(16, 0) is really pixel (0, 1).
struct Image {
    int W, H;
    std::vector<int32_t> v;
    Image(int w, int h) : W(w), H(h), v(static_cast<size_t>(w * h), 0) {}
    int32_t& at(int x, int y) { return v[static_cast<size_t>(y * W + x)]; }
    int32_t at(int x, int y) const { return v[static_cast<size_t>(y * W + x)]; }
    int32_t max() const {
        // Starting from a sample, not zero, keeps the maximum of an all-negative image right, but
        // needs at least one pixel.
        int32_t m = v[0];
        for (int32_t s : v) m = s > m ? s : m;
        return m;
    }
};

// Adds a round bump of the given Q4 height.
inline void AddGaussian(Image& img, double cx, double cy, double sigma, int32_t height) {
    for (int y = 0; y < img.H; ++y)
        for (int x = 0; x < img.W; ++x) {
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Bumps add up where they overlap, each term truncated first: height 1600 and sigma
            // 1.5 give 1281 one pixel from the centre.
            img.at(x, y) += static_cast<int32_t>(height * exp(-d2 / (2 * sigma * sigma)));
        }
}

// Both corners are included, so x0 = 2, x1 = 4 fills three columns; old values are overwritten.
inline void FillRect(Image& img, int x0, int y0, int x1, int y1, int32_t value) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) img.at(x, y) = value;
}

struct Rect {
    int x0, y0, x1, y1;
    int32_t value;
};

inline Image Rects(int w, int h, std::initializer_list<Rect> rects) {
    Image img(w, h);
    // Drawn in list order, so a later rectangle can cut a hole with value 0.
    for (const Rect& r : rects) FillRect(img, r.x0, r.y0, r.x1, r.y1, r.value);
    return img;
}

// Every other pixel on, as in a checkerboard.
inline Image Checkerboard(int w, int h, int32_t value) {
    Image img(w, h);
    // Lit pixels touch only at corners, never along an edge.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y) = (x + y) % 2 == 0 ? value : 0;
    return img;
}

}  // namespace segment_test
