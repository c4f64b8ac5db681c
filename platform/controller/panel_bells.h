// The distances and bell exponents the simulated panel's render takes per
// node and finger (see panel_scene.h): the C library's own roundings, without
// its calls where that is cheaper.
#pragma once

#include <math.h>
#include <stddef.h>

namespace sim {

// sqrt(x^2 + y^2) rounded as the C library's hypot rounds it: its corrected
// kernel for operands neither huge nor tiny, the library for the rest, and
// no data-dependent branch. Fused multiply-adds would change the kernel's
// roundings, so a build that contracts them takes the library throughout.
inline double bell_distance(double x, double y) {
#if defined(__FMA__) || defined(__FP_FAST_FMA)
    return hypot(x, y);
#else
    x = fabs(x);
    y = fabs(y);
    const double ax = x < y ? y : x, ay = x < y ? x : y;
    if (!(ay >= 0x1p-500 && ax <= 0x1p500)) return hypot(x, y);
    if (ay <= ax * 0x1p-54) return ax + ay;
    const double h = sqrt(ax * ax + ay * ay);
    const double dy = h - ay, dx = h - ax;
    const double near = ax * (2.0 * dy - ax) + (dy - 2.0 * (ax - ay)) * dy;
    const double far = 2.0 * dx * (ax - 2.0 * ay) + ((4.0 * dx - ay) * ay + dx * dx);
    return h - (h <= 2.0 * ay ? near : far) / (2.0 * h);
#endif
}

// out[j] = -d * d / bell_den with d = bell_distance(dr[j], dc[j]), j < n:
// the exponent of a finger's bell at each node. Two at a time where the
// processor has SSE2, each lane rounding as the scalar operations do.
void bell_exponents(const double* dr, const double* dc, size_t n, double bell_den, double* out);

}  // namespace sim
