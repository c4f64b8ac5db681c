// The render's distances and bell exponents are the C library's, bit for
// bit: hypot, and -d * d / (2 sigma^2) from it, for distances a panel has and
// for the operands the kernel hands back to the library (zeros, a hair off a
// line, huge, not numbers), in both the paired and the single-lane path.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "controller/panel_bells.h"

namespace {

uint64_t bits(double v) {
    uint64_t b;
    memcpy(&b, &v, sizeof b);
    return b;
}

// Equal bits, or both not numbers.
bool same(double a, double b) {
    return bits(a) == bits(b) || (isnan(a) && isnan(b));
}

double library_exponent(double dr, double dc, double den) {
    const double d = hypot(dr, dc);
    return -d * d / den;
}

struct Pair {
    double dr, dc;
};

const Pair kEdges[] = {
    {0, 0},         {0, 3.5},        {-2.25, 0},         {3, 4},
    {-3, 4},        {4, -3},         {2.5, 2.5},         {-0.0, 1},
    {1, 1e-17},     {1, 0x1p-54},    {1, 0x1p-53},       {1e-17, -1},
    {1e-170, 2},    {2, -1e-200},    {1e-300, 1e-300},   {0x1p-500, 0.5},
    {1e300, 1},     {1, -1e300},     {0x1p500, 0x1p499}, {NAN, 1},
    {1, NAN},       {INFINITY, NAN}, {NAN, -INFINITY},   {INFINITY, 1},
    {1, -INFINITY}, {4.7, 0.0001},   {0.3, 6.9},         {31, 32},
    {-30.7, 0.2},
};

TEST(PanelBells, DistancesAreTheLibraryHypotAtTheEdges) {
    for (const Pair& p : kEdges) {
        EXPECT_TRUE(same(sim::bell_distance(p.dr, p.dc), hypot(p.dr, p.dc)))
            << p.dr << "," << p.dc << ": " << sim::bell_distance(p.dr, p.dc) << " against "
            << hypot(p.dr, p.dc);
    }
}

TEST(PanelBells, ExponentsAreTheLibrarysInEveryLaneAtTheEdges) {
    // Each edge in the first lane, in the second and alone at the tail.
    const double den = 2 * 0.6 * 0.6;
    for (const Pair& p : kEdges)
        for (unsigned at = 0; at < 3; ++at) {
            double dr[3] = {0.7, 1.9, -2.2}, dc[3] = {-0.4, 3.1, 0.05}, out[3];
            dr[at] = p.dr;
            dc[at] = p.dc;
            sim::bell_exponents(dr, dc, 3, den, out);
            for (unsigned j = 0; j < 3; ++j) {
                EXPECT_TRUE(same(out[j], library_exponent(dr[j], dc[j], den)))
                    << p.dr << "," << p.dc << " in lane " << at << ": lane " << j << " " << out[j];
            }
        }
}

// splitmix64, for reproducible operands.
uint64_t next(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double unit(uint64_t& s) {
    return static_cast<double>(next(s) >> 11) * (1.0 / 9007199254740992.0);
}

TEST(PanelBells, ExponentsAreTheLibrarysOverPanelDistances) {
    // Node minus finger centre on panels up to 64 lines, sense-line
    // distances scaled as oval fingertips scale them, widths 0.05 to 4.
    uint64_t s = 44;
    constexpr size_t kN = 200001;  // odd: the tail lane too
    std::vector<double> dr(kN), dc(kN), out(kN);
    for (unsigned round = 0; round < 10; ++round) {
        const double sg = 0.05 + 4 * unit(s);
        const double den = 2 * sg * sg;
        for (size_t j = 0; j < kN; ++j) {
            dr[j] = static_cast<double>(next(s) % 64) - 64 * unit(s);
            dc[j] = (static_cast<double>(next(s) % 64) - 64 * unit(s)) * (0.2 + 3 * unit(s));
            if (j % 97 == 0) dr[j] = static_cast<double>(next(s) % 9);  // on a line
        }
        sim::bell_exponents(dr.data(), dc.data(), kN, den, out.data());
        size_t wrong = 0;
        for (size_t j = 0; j < kN; ++j) {
            if (!same(out[j], library_exponent(dr[j], dc[j], den))) ++wrong;
            if (!same(sim::bell_distance(dr[j], dc[j]), hypot(dr[j], dc[j]))) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "width " << sg;
    }
}

}  // namespace
