// Shapes as polylines in the unit square, resampled along their length and
// drawn with the slant, rotation, size and jitter of a hand.
#include "stroke_user_symbols.h"

#include <math.h>

#include <algorithm>

#include "stroke_detector.h"

namespace stroke_user {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A point in shape coordinates: x runs right and y runs down, so the triangle's apex is at y = 0
// and its base at y = 1.
struct P {
    double x;
    double y;
};
using Line = std::vector<P>;

// Angles are in degrees. With y down, a growing angle turns clockwise on the screen: 180 is left,
// 270 the top, 360 the right. The result has n + 1 points, both ends included, so n must be at
// least 1.
Line Arc(double cx, double cy, double r, double a0, double a1, int n) {
    Line l;
    for (int i = 0; i <= n; ++i) {
        const double a = (a0 + (a1 - a0) * i / n) * kPi / 180.0;
        l.push_back({cx + r * cos(a), cy + r * sin(a)});
    }
    return l;
}

// One Line per stroke, with v in -1..1 bending the shape a little. An unknown shape gives no
// lines, and Place then returns an empty drawing without reaching its division by the total
// length.
std::vector<Line> Outline(int shape, double v) {
    switch (shape) {
        case kTriangle:
            // From the lower left corner up to the apex first.
            return {{{0.0, 1.0}, {0.5 + 0.05 * v, 0.0}, {1.0, 1.0}, {0.0, 1.0}}};
        case kStar:
            // The first corner is repeated at the end so that the fifth edge is drawn too; v moves
            // the level bar between y = 0.35 and 0.41.
            return {{{0.5, 0.0},
                     {0.81, 1.0},
                     {0.0, 0.38 + 0.03 * v},
                     {1.0, 0.38 + 0.03 * v},
                     {0.19, 1.0},
                     {0.5, 0.0}}};
        case kQuestionMark: {
            // A hook over the top and down the right, then straight down.
            Line l = Arc(0.5, 0.3, 0.3, 190.0, 430.0 + 10.0 * v, 24);
            l.push_back({0.5, 0.65});
            l.push_back({0.5, 1.0});
            return {l};
        }
        case kCross:
            return {{{0.0, 0.0}, {1.0, 1.0}}, {{1.0 + 0.03 * v, 0.0}, {0.0, 1.0}}};
        default:
            return {};
    }
}

// Zero for a line of fewer than two points.
double Length(const Line& l) {
    double s = 0.0;
    for (size_t i = 1; i < l.size(); ++i) s += hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
    return s;
}

// n points along the line, evenly in a time that runs a little uneven.
Line Resample(const Line& l, int n, double warp) {
    // The line needs at least two points, as the walk below reads l[0] and l[1] from the start.
    const double total = Length(l);
    Line out;
    size_t seg = 1;
    double before = 0.0;
    for (int k = 0; k < n; ++k) {
        double t = n > 1 ? static_cast<double>(k) / (n - 1) : 0.0;
        // The sine term is zero at both ends, so the first and last points stay put. With warp 0.3
        // the middle t = 0.5 moves to about 0.595: a fast start and a slow finish. While warp
        // stays within -1..1, t never runs backwards.
        t = t + warp * sin(kPi * t) / kPi;
        const double at = std::clamp(t, 0.0, 1.0) * total;
        // seg and before carry over from one point to the next, which works only because `at`
        // never falls. The loop stops at the last segment, so rounding cannot push seg past the
        // end.
        while (seg + 1 < l.size()) {
            const double len = hypot(l[seg].x - l[seg - 1].x, l[seg].y - l[seg - 1].y);
            if (before + len >= at) break;
            before += len;
            ++seg;
        }
        const double len = hypot(l[seg].x - l[seg - 1].x, l[seg].y - l[seg - 1].y);
        // A segment of zero length yields its start point instead of a division by zero.
        const double f = len > 0.0 ? std::clamp((at - before) / len, 0.0, 1.0) : 0.0;
        out.push_back({l[seg - 1].x + f * (l[seg].x - l[seg - 1].x),
                       l[seg - 1].y + f * (l[seg].y - l[seg - 1].y)});
    }
    return out;
}

// The shape's lines turned, sheared and placed as one drawing.
struct Placement {
    // rot is in radians, slant is x per y, aspect is a factor on the width (1 leaves it alone),
    // and size, x0, y0 and jitter are in panel units.
    double rot, slant, aspect, size, x0, y0, jitter, warp;
    int points;
};

Drawing Place(int shape, double v, const Placement& pl, stroke_gen::Rng& rng) {
    const std::vector<Line> lines = Outline(shape, v);
    double total = 0.0;
    for (const Line& l : lines) total += Length(l);
    Drawing d;
    for (const Line& l : lines) {
        // Points are shared out by stroke length, so a cross of two equal strokes and 60 points
        // gets 30 for each. The floor of 6 can lift the sum above pl.points.
        const int n = std::max(6, static_cast<int>(lround(pl.points * Length(l) / total)));
        stroke_gen::Stroke s;
        for (const P& p : Resample(l, n, pl.warp)) {
            // Width and shear are applied about the centre, before the turn. A slant of 0.2 moves
            // the top edge by -0.1 and the bottom edge by +0.1.
            const double sx = (p.x - 0.5) * pl.aspect + pl.slant * (p.y - 0.5);
            const double sy = p.y - 0.5;
            const double rx = sx * cos(pl.rot) - sy * sin(pl.rot);
            const double ry = sx * sin(pl.rot) + sy * cos(pl.rot);
            // x and y take their noise in separate statements, which fixes the order of the random
            // draws and keeps a seed repeatable.
            const double x = pl.x0 + pl.size * (rx + 0.5) + pl.jitter * rng.Normal();
            const double y = pl.y0 + pl.size * (ry + 0.5) + pl.jitter * rng.Normal();
            // Clamping at 0 matters beyond the panel edge: negative values are the stroke and list
            // end markers in the point lists.
            s.emplace_back(static_cast<int16_t>(lround(std::max(0.0, x))),
                           static_cast<int16_t>(lround(std::max(0.0, y))));
        }
        d.push_back(s);
    }
    return d;
}

}  // namespace

const char* ShapeName(int shape) {
    // The order must follow enum Shape.
    static const char* const names[kShapes] = {"triangle", "star", "question", "cross"};
    return shape >= 0 && shape < kShapes ? names[shape] : "?";
}

Drawing Draw(int shape, stroke_gen::Rng& rng, const stroke_gen::Style& style) {
    // The order of these draws is part of the result: adding or moving one changes what a given
    // seed produces.
    const double v = rng.Uniform(-1.0, 1.0);
    Placement pl;
    pl.rot = rng.Uniform(-style.rotation, style.rotation);
    pl.slant = rng.Uniform(-style.slant, style.slant);
    pl.aspect = 1.0 + rng.Uniform(-style.aspect, style.aspect);
    pl.size = rng.Uniform(style.sizeMin, style.sizeMax);
    pl.x0 = rng.Uniform(50.0, 300.0);
    pl.y0 = rng.Uniform(50.0, 300.0);
    // The cast cuts off the fraction, so the + 1 is what lets pointsMax itself come up.
    pl.points = static_cast<int>(rng.Uniform(style.pointsMin, style.pointsMax + 1));
    pl.warp = rng.Uniform(-0.3, 0.3);
    pl.jitter = style.jitter;
    return Place(shape, v, pl, rng);
}

Hand PersonHand(stroke_gen::Rng& rng) {
    // These values are drawn once per person; the caller keeps the Hand and passes it to DrawBy
    // for each drawing.
    Hand h;
    h.slant = rng.Uniform(-0.15, 0.15);
    h.rotation = rng.Uniform(-0.06, 0.06);
    h.aspect = rng.Uniform(-0.15, 0.15);
    h.size = rng.Uniform(200.0, 600.0);
    h.points = rng.Uniform(30.0, 90.0);
    h.jitter = rng.Uniform(1.5, 2.5);
    return h;
}

Drawing DrawBy(int shape, stroke_gen::Rng& rng, const Hand& hand, const Spread& spread) {
    const double v = rng.Uniform(-1.0, 1.0);
    // Working in logarithms makes growing and shrinking equally likely. A scale of 1.33 gives
    // factors from about 0.75 to 1.33, so size 400 becomes roughly 301 to 532. The scale must be
    // above 0.
    const double logScale = log(spread.scale);
    Placement pl;
    pl.rot = hand.rotation + rng.Uniform(-spread.rotation, spread.rotation);
    pl.slant = hand.slant + rng.Uniform(-spread.slant, spread.slant);
    pl.aspect = 1.0 + hand.aspect + rng.Uniform(-spread.aspect, spread.aspect);
    pl.size = hand.size * exp(rng.Uniform(-logScale, logScale));
    pl.x0 = rng.Uniform(50.0, 300.0);
    pl.y0 = rng.Uniform(50.0, 300.0);
    // Drawn apart from the size, so a large drawing may still have few points.
    pl.points = static_cast<int>(lround(hand.points * exp(rng.Uniform(-logScale, logScale))));
    pl.warp = rng.Uniform(-0.3, 0.3);
    pl.jitter = hand.jitter;
    return Place(shape, v, pl, rng);
}

// No length limit applies here. A sample of one stroke with 3 points takes 6 + 2 + 2 = 10 values,
// and an empty sample still adds its list end.
std::vector<int> TrainingList(const std::vector<Drawing>& samples) {
    std::vector<int> v;
    for (const Drawing& d : samples) {
        for (const stroke_gen::Stroke& s : d) {
            for (auto [x, y] : s) v.insert(v.end(), {x, y});
            v.insert(v.end(), {STROKE_END_MARKER, STROKE_END_MARKER});
        }
        v.insert(v.end(), {STROKE_LIST_END_MARKER, STROKE_LIST_END_MARKER});
    }
    return v;
}

std::vector<int16_t> DetectionList(const Drawing& d, int* size) {
    std::vector<int16_t> v;
    for (const stroke_gen::Stroke& s : d) {
        const size_t before = v.size();
        for (auto [x, y] : s) {
            // Six values are this point, the stroke end and the list end. In a buffer of 400, a
            // lone stroke thus keeps up to 198 points: 396 + 4 = 400. Later points are dropped and
            // the stroke is still closed.
            if (v.size() + 6 > STROKE_DETECTOR_MAX_VALUES) break;
            v.insert(v.end(), {x, y});
        }
        // A stroke with no room left for a point is not drawn at all.
        if (v.size() == before || v.size() + 4 > STROKE_DETECTOR_MAX_VALUES) break;
        v.insert(v.end(), {STROKE_END_MARKER, STROKE_END_MARKER});
    }
    // The checks above kept these two values free, so the list is closed even when strokes were
    // cut.
    v.insert(v.end(), {STROKE_LIST_END_MARKER, STROKE_LIST_END_MARKER});
    *size = static_cast<int>(v.size());
    // Only filler follows the list; *size was taken before it and does not count it.
    v.resize(STROKE_DETECTOR_MAX_VALUES, 0);
    return v;
}

}  // namespace stroke_user
