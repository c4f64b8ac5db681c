// The scene library (see panel_scenes.h).
#include "controller/panel_scenes.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>

namespace sim {

namespace {

constexpr uint64_t kMs = 1000;
// Quiet panel before the first touch: the baseline's fast start (64 frames
// at 120 Hz) and some more.
constexpr uint64_t kLeadInUs = 1000 * kMs;
// Quiet panel after the last lift, for the reports that trail it.
constexpr uint64_t kTailUs = 400 * kMs;
// A fingertip on the demo panel: about 8 mm across on 4.6 x 6 mm nodes, well
// above the finger threshold (250 counts) and far below saturation.
constexpr double kFingerAmplitude = 900;
constexpr double kFingerSigma = 0.7;
constexpr double kDemoRows = 24, kDemoCols = 14;  // the demo panel's lines
constexpr double kNoise = 6;                      // white noise of a quiet panel, counts
// Charger noise: on three sense lines, in a band around 1 MHz and a narrow
// spur at 1.3 MHz. The demo panel's operating points scan at 1000, 1300 and
// 1700 kHz: the first two pick it up in full, the third stays quiet.
constexpr double kChargerSigma = 70;
constexpr double kChargerBandKhz = 1000, kChargerBandWidthKhz = 120;
constexpr double kChargerSpurKhz = 1300, kChargerSpurWidthKhz = 60;
// A palm: a plateau a third of the panel across, softer than a fingertip at
// its centre but far wider.
constexpr double kPalmAmplitude = 700, kPalmEdge = 0.8;
// A droplet: a weak centre, a negative ring one node out; the self-capacitance
// lines see a tenth of it.
constexpr double kDropletAmplitude = 160, kDropletRing = 120, kDropletRadius = 1.0;
constexpr double kDropletWidth = 0.45, kDropletSelfGain = 0.1;
// Display noise: a common-mode offset per drive line, below the finger
// threshold, that rolls over the panel with each refresh.
constexpr double kDisplayAmplitude = 90;
constexpr uint64_t kDisplayPeriodUs = 16667;

struct Panel {
    double rows, cols;
    // Node coordinates of a point given as fractions of the panel.
    PathPoint at(uint64_t t_us, double fr, double fc) const {
        return PathPoint{t_us, fr * (rows - 1), fc * (cols - 1)};
    }
};

Contact finger(std::vector<PathPoint> path, uint64_t lift_us) {
    Contact c;
    c.path = std::move(path);
    c.amplitude = kFingerAmplitude;
    c.sigma = kFingerSigma;
    c.lift_us = lift_us;
    return c;
}

void tap(const Panel& p, SceneScript* s) {
    s->about = "three taps, 100 ms each, in three places";
    const double where[][2] = {{0.3, 0.3}, {0.6, 0.7}, {0.8, 0.4}};
    uint64_t t = kLeadInUs;
    for (const auto& w : where) {
        s->contacts.push_back(finger({p.at(t, w[0], w[1])}, t + 100 * kMs));
        t += 400 * kMs;
    }
}

void swipe(const Panel& p, SceneScript* s) {
    s->about = "a diagonal swipe, then a horizontal one";
    const uint64_t a = kLeadInUs;
    s->contacts.push_back(finger({p.at(a, 0.2, 0.25), p.at(a + 100 * kMs, 0.2, 0.25),
                                  p.at(a + 800 * kMs, 0.8, 0.75), p.at(a + 900 * kMs, 0.8, 0.75)},
                                 a + 900 * kMs));
    const uint64_t b = a + 1200 * kMs;
    s->contacts.push_back(finger({p.at(b, 0.5, 0.2), p.at(b + 100 * kMs, 0.5, 0.2),
                                  p.at(b + 600 * kMs, 0.5, 0.8), p.at(b + 700 * kMs, 0.5, 0.8)},
                                 b + 700 * kMs));
}

void pinch(const Panel& p, SceneScript* s) {
    s->about = "two fingers pinch in and out again";
    // Along the diagonal through the centre; closest 3 nodes apart.
    const double cr = (p.rows - 1) / 2, cc = (p.cols - 1) / 2;
    const double dr = 0.25 * (p.rows - 1), dc = 0.2 * (p.cols - 1);
    const double len = sqrt(dr * dr + dc * dc);
    const double nr = dr / len * 1.5, nc = dc / len * 1.5;
    const uint64_t a = kLeadInUs;
    const uint64_t in = a + 200 * kMs, close = in + 500 * kMs, out = close + 500 * kMs;
    auto path = [&](double sign, uint64_t down) {
        return std::vector<PathPoint>{{down, cr + sign * dr, cc + sign * dc},
                                      {in, cr + sign * dr, cc + sign * dc},
                                      {close, cr + sign * nr, cc + sign * nc},
                                      {out, cr + sign * dr, cc + sign * dc}};
    };
    s->contacts.push_back(finger(path(-1, a), out + 100 * kMs));
    s->contacts.push_back(finger(path(+1, a + 50 * kMs), out + 150 * kMs));
}

void tenFingers(const Panel& p, SceneScript* s) {
    s->about = "ten fingers down one by one, held, lifted";
    const double cols[] = {0.15, 0.5, 0.85};
    const double rows[] = {0.12, 0.37, 0.63, 0.88};
    std::vector<std::pair<double, double>> spots;
    for (double r : rows)
        for (double c : cols) spots.emplace_back(r, c);
    spots.resize(10);
    const uint64_t a = kLeadInUs;
    const uint64_t step = 60 * kMs;
    const uint64_t held = a + 10 * step + 300 * kMs;
    for (size_t i = 0; i < spots.size(); ++i) {
        const uint64_t down = a + i * step;
        const auto [fr, fc] = spots[i];
        // A small drift while held, so positions are not all node centres.
        Contact f = finger(
            {p.at(down, fr, fc), PathPoint{held, fr * (p.rows - 1) + 0.3, fc * (p.cols - 1) + 0.2}},
            held + i * step);
        s->contacts.push_back(f);
    }
}

void edgeSwipe(const Panel& p, SceneScript* s) {
    s->about = "swipes in from two edges, one along a third";
    const uint64_t a = kLeadInUs;
    const double midRow = (p.rows - 1) / 2, midCol = (p.cols - 1) / 2;
    s->contacts.push_back(finger(
        {PathPoint{a, midRow, -0.4}, PathPoint{a + 400 * kMs, midRow, midCol}}, a + 450 * kMs));
    const uint64_t b = a + 800 * kMs;
    s->contacts.push_back(finger(
        {PathPoint{b, -0.4, midCol}, PathPoint{b + 400 * kMs, midRow, midCol}}, b + 450 * kMs));
    const uint64_t c = b + 800 * kMs;
    s->contacts.push_back(finger({PathPoint{c, 0.2 * (p.rows - 1), p.cols - 1.2},
                                  PathPoint{c + 600 * kMs, 0.8 * (p.rows - 1), p.cols - 0.8}},
                                 c + 650 * kMs));
}

void none(const Panel&, SceneScript* s) {
    s->about = "nothing on the panel, only noise";
    s->length_us = kLeadInUs + 1000 * kMs;
}

void chargerNoise(const Panel& p, SceneScript* s) {
    s->about = "charger noise on three lines, a finger, a tap";
    const uint16_t centre = static_cast<uint16_t>(lround(0.6 * (p.cols - 1)));
    for (int d = -1; d <= 1; ++d)
        if (centre + d >= 0 && centre + d < p.cols)
            s->charger.cols.push_back(static_cast<uint16_t>(centre + d));
    s->charger.sigma = kChargerSigma;
    s->charger.bands = {{kChargerBandKhz, kChargerBandWidthKhz},
                        {kChargerSpurKhz, kChargerSpurWidthKhz}};
    const uint64_t a = kLeadInUs;
    s->contacts.push_back(finger({p.at(a, 0.4, 0.6)}, a + 1200 * kMs));
    s->contacts.push_back(finger({p.at(a + 500 * kMs, 0.75, 0.2)}, a + 600 * kMs));
}

void palm(const Panel& p, SceneScript* s) {
    s->about = "a palm rests on the panel for a second";
    Contact c;
    c.kind = ContactKind::kPalm;
    c.path = {p.at(kLeadInUs, 0.5, 0.5)};
    c.amplitude = kPalmAmplitude;
    c.radius = 0.25 * std::min(p.rows, p.cols);
    c.sigma = kPalmEdge;
    c.lift_us = kLeadInUs + 1000 * kMs;
    s->contacts.push_back(c);
}

void water(const Panel& p, SceneScript* s) {
    s->about = "water droplets, then a finger among them";
    const double spots[][2] = {{0.2, 0.2}, {0.25, 0.8}, {0.75, 0.25}, {0.8, 0.75}};
    const uint64_t wet = kLeadInUs, dry = wet + 2000 * kMs;
    for (const auto& w : spots) {
        Contact d;
        d.kind = ContactKind::kDroplet;
        // On a node, so its ring falls on the nodes around it.
        PathPoint at = p.at(wet, w[0], w[1]);
        at.row = round(at.row);
        at.col = round(at.col);
        d.path = {at};
        d.amplitude = kDropletAmplitude;
        d.ring = kDropletRing;
        d.radius = kDropletRadius;
        d.sigma = kDropletWidth;
        d.self_gain = kDropletSelfGain;
        d.lift_us = dry;
        s->contacts.push_back(d);
    }
    s->contacts.push_back(finger({p.at(wet + 700 * kMs, 0.5, 0.5)}, wet + 1300 * kMs));
}

void displayNoise(const Panel& p, SceneScript* s) {
    s->about = "display noise moving over the drive lines, and a tap";
    s->display = DisplayNoise{kDisplayAmplitude, kDisplayPeriodUs};
    s->contacts.push_back(finger({p.at(kLeadInUs + 500 * kMs, 0.4, 0.6)}, kLeadInUs + 900 * kMs));
    s->length_us = kLeadInUs + 1500 * kMs;
}

void rest(const Panel& p, SceneScript* s) {
    s->about = "a finger resting for two seconds";
    s->contacts.push_back(finger({p.at(kLeadInUs, 0.45, 0.55)}, kLeadInUs + 2000 * kMs));
}

// Touch-to-wake: what a user does on a sleeping phone. Quick taps on one
// spot; symbols drawn at a steady pace, a stroke every 400 ms or so.
constexpr uint64_t kQuickTapUs = 80 * kMs, kTapGapUs = 150 * kMs;
constexpr uint64_t kStrokeGapUs = 250 * kMs;

void doubleTap(const Panel& p, SceneScript* s) {
    s->about = "a double tap, as on a sleeping phone";
    const uint64_t a = kLeadInUs, b = a + kQuickTapUs + kTapGapUs;
    s->contacts.push_back(finger({p.at(a, 0.55, 0.5)}, a + kQuickTapUs));
    // The second lands a little off the first, as a thumb does.
    PathPoint again = p.at(b, 0.55, 0.5);
    again.col += 0.2;
    s->contacts.push_back(finger({again}, b + kQuickTapUs));
}

// A drawing finger lands and speeds up to the stroke's pace over this long,
// at a steady acceleration: after it the stroke runs half of it late.
constexpr uint64_t kStrokeRampUs = 80 * kMs;
constexpr int kStrokeRampPoints = 8;

// One stroke through `pts` (panel fractions), `step` apart at its pace,
// started from rest.
Contact stroke(const Panel& p, uint64_t t0, uint64_t step,
               const std::vector<std::pair<double, double>>& pts) {
    // The stroke at full pace from its first point (times from t0).
    Contact pace;
    for (size_t i = 0; i < pts.size(); ++i)
        pace.path.push_back(p.at(i * step, pts[i].first, pts[i].second));
    const double ramp = static_cast<double>(kStrokeRampUs);
    // Pace time reached at real time u: u^2 / (2 ramp) while speeding up.
    std::vector<double> at;
    for (int i = 0; i <= kStrokeRampPoints; ++i) {
        const double u = ramp * i / kStrokeRampPoints;
        at.push_back(u * u / (2 * ramp));
    }
    for (const PathPoint& q : pace.path) at.push_back(static_cast<double>(q.t_us));
    std::sort(at.begin(), at.end());
    std::vector<PathPoint> path;
    for (double t : at) {
        const double u = t < ramp / 2 ? sqrt(2 * ramp * t) : t + ramp / 2;
        PathPoint q{t0 + static_cast<uint64_t>(llround(u)), 0, 0};
        contact_position_at(pace, static_cast<uint64_t>(llround(t)), &q.row, &q.col);
        if (path.empty() || q.t_us > path.back().t_us) path.push_back(q);
    }
    const uint64_t late = kStrokeRampUs / 2;
    return finger(std::move(path), t0 + late + (pts.size() - 1) * step + step / 2);
}

void symbolC(const Panel& p, SceneScript* s) {
    s->about = "a C drawn in one stroke";
    std::vector<std::pair<double, double>> arc;
    // From the upper right, round the left, to the lower right.
    for (int deg = -60; deg >= -300; deg -= 20) {
        const double a = deg * M_PI / 180;
        arc.emplace_back(0.5 + 0.3 * sin(a), 0.5 + 0.3 * cos(a));
    }
    s->contacts.push_back(stroke(p, kLeadInUs, 40 * kMs, arc));
}

void symbolV(const Panel& p, SceneScript* s) {
    s->about = "a V drawn in one stroke";
    s->contacts.push_back(
        stroke(p, kLeadInUs, 200 * kMs, {{0.25, 0.25}, {0.75, 0.5}, {0.25, 0.75}}));
}

void symbolX(const Panel& p, SceneScript* s) {
    s->about = "an X drawn in two strokes";
    const Contact a = stroke(p, kLeadInUs, 400 * kMs, {{0.25, 0.25}, {0.75, 0.75}});
    s->contacts.push_back(a);
    s->contacts.push_back(
        stroke(p, a.lift_us + kStrokeGapUs, 400 * kMs, {{0.25, 0.75}, {0.75, 0.25}}));
}

// The built-in symbols as a hand draws them: one stroke along an outline
// with its corners rounded off, slow where it sets off and where it turns,
// quick along the straight runs.
//
// Outlines are laid out in a unit box, x to the right and y down as on the
// screen, and drawn as `width_px` x `height_px` on the demo screen (1080
// pixels across the sense lines, 2400 along the drive lines), so a symbol
// keeps its shape on every panel.
constexpr double kScreenAcrossPx = 1080, kScreenAlongPx = 2400;
constexpr double kOutlineStep = 0.005;     // spacing of the dense outline
constexpr double kCornerRadius = 0.05;     // how far a corner is rounded off
constexpr uint64_t kPathStepUs = 8 * kMs;  // keyframes of the finger's path

using Outline = std::vector<std::pair<double, double>>;  // (x, y) in the unit box

void lineTo(Outline& o, double x, double y) {
    if (o.empty()) {
        o.emplace_back(x, y);
        return;
    }
    const auto [x0, y0] = o.back();
    const int n = std::max(1, static_cast<int>(hypot(x - x0, y - y0) / kOutlineStep));
    for (int i = 1; i <= n; ++i) o.emplace_back(x0 + (x - x0) * i / n, y0 + (y - y0) * i / n);
}

void polyline(Outline& o, std::initializer_list<std::pair<double, double>> pts) {
    for (const auto& [x, y] : pts) lineTo(o, x, y);
}

// An elliptic arc from angle a0 to a1 (degrees; y down, so a falling angle
// turns counter-clockwise on the screen), joined to what is drawn already.
void arc(Outline& o, double cx, double cy, double rx, double ry, double a0, double a1) {
    const double span = fabs(a1 - a0) * M_PI / 180 * std::max(rx, ry);
    const int n = std::max(2, static_cast<int>(span / kOutlineStep));
    for (int i = 0; i <= n; ++i) {
        const double a = (a0 + (a1 - a0) * i / n) * M_PI / 180;
        lineTo(o, cx + rx * cos(a), cy + ry * sin(a));
    }
}

// Corners rounded by a running mean, the ends held where they are.
Outline rounded(const Outline& o) {
    const int k = static_cast<int>(kCornerRadius / kOutlineStep);
    const int n = static_cast<int>(o.size());
    Outline out(o.size());
    for (int i = 0; i < n; ++i) {
        const int h = std::min({k, i, n - 1 - i});
        double sx = 0, sy = 0;
        for (int j = i - h; j <= i + h; ++j) {
            sx += o[static_cast<size_t>(j)].first;
            sy += o[static_cast<size_t>(j)].second;
        }
        out[static_cast<size_t>(i)] = {sx / (2 * h + 1), sy / (2 * h + 1)};
    }
    return out;
}

// The finger drawing `shape` from t0 for `duration`, centred on the panel.
// `ease` sets how much slower the ends are than the middle: 0 from rest, 1
// about half the top speed.
Contact drawn(const Panel& p, uint64_t t0, uint64_t duration, const Outline& shape, double width_px,
              double height_px, double ease = 0.3) {
    const Outline o = rounded(shape);
    const size_t n = o.size();
    // Time along the outline: speed rises from both ends and drops in bends.
    std::vector<double> t(n, 0);
    for (size_t i = 1; i < n; ++i) {
        const double len = hypot(o[i].first - o[i - 1].first, o[i].second - o[i - 1].second);
        double turn = 0;
        if (i + 1 < n) {
            const double a0 = atan2(o[i].second - o[i - 1].second, o[i].first - o[i - 1].first);
            const double a1 = atan2(o[i + 1].second - o[i].second, o[i + 1].first - o[i].first);
            turn = fabs(remainder(a1 - a0, 2 * M_PI));
        }
        const double u = static_cast<double>(i) / static_cast<double>(n - 1);
        const double speed = (ease + sin(M_PI * u)) / (1 + 25 * turn);
        t[i] = t[i - 1] + len / speed;
    }
    const double scale = static_cast<double>(duration) / t.back();
    const double fw = width_px / kScreenAcrossPx, fh = height_px / kScreenAlongPx;
    std::vector<PathPoint> path;
    size_t j = 0;
    for (uint64_t at = 0; at <= duration; at += kPathStepUs) {
        const double want = static_cast<double>(at) / scale;
        while (j + 1 < n && t[j + 1] < want) ++j;
        const size_t k = std::min(j + 1, n - 1);
        const double span = t[k] - t[j];
        const double f = span > 0 ? std::clamp((want - t[j]) / span, 0.0, 1.0) : 0.0;
        const double x = o[j].first + f * (o[k].first - o[j].first);
        const double y = o[j].second + f * (o[k].second - o[j].second);
        path.push_back(p.at(t0 + at, 0.5 + (y - 0.5) * fh, 0.5 + (x - 0.5) * fw));
    }
    const PathPoint end =
        p.at(t0 + duration, 0.5 + (o.back().second - 0.5) * fh, 0.5 + (o.back().first - 0.5) * fw);
    if (path.back().t_us < end.t_us) path.push_back(end);
    return finger(std::move(path), end.t_us + kPathStepUs);
}

// Quick enough for the collector's three seconds at its 30 reports a second,
// which a 120 Hz scan fills in three quarters of a second.
constexpr uint64_t kDrawUs = 600 * kMs;

Outline reversed(Outline o) {
    std::reverse(o.begin(), o.end());
    return o;
}

// As most hands write an E in one stroke: a small e, from the middle left
// out to the right, back over the top and round the bottom.
Outline outlineE() {
    Outline o;
    polyline(o, {{0.05, 0.6}, {0.85, 0.5}});
    arc(o, 0.5, 0.45, 0.4, 0.4, -10, -200);
    arc(o, 0.55, 0.55, 0.5, 0.42, 160, 45);
    return o;
}

Outline outlineS() {
    Outline o;  // from the upper right, round the left, back round the right
    arc(o, 0.5, 0.25, 0.45, 0.25, -30, -270);
    arc(o, 0.5, 0.75, 0.5, 0.25, -90, 160);
    return o;
}

Outline outlineW() {
    Outline o;
    polyline(o, {{0, 0}, {0.25, 1}, {0.5, 0.35}, {0.75, 1}, {1, 0}});
    return o;
}

Outline outlineV() {
    Outline o;
    polyline(o, {{0, 0}, {0.5, 1}, {1, 0}});
    return o;
}

// A circle keeps its pace round the loop: a finger that lingered at the top
// would pull the loop's centre up to it.
constexpr double kRoundEase = 1.5;

// From the top, counter-clockwise on the screen, a little past the start.
Outline outlineCircle() {
    Outline o;
    arc(o, 0.5, 0.5, 0.5, 0.5, -90, -460);
    return o;
}

void symbolE(const Panel& p, SceneScript* s) {
    s->about = "an e drawn in one stroke, from the middle left";
    s->contacts.push_back(drawn(p, kLeadInUs, kDrawUs, outlineE(), 560, 480));
}

void symbolM(const Panel& p, SceneScript* s) {
    s->about = "an M drawn in one stroke from the upper left";
    Outline o;  // down the left stem and back up it, as a hand writes one
    polyline(o, {{0.05, 0}, {0, 1}, {0.1, 0}, {0.5, 0.85}, {0.85, 0}, {1, 1}});
    s->contacts.push_back(drawn(p, kLeadInUs, kDrawUs, o, 660, 560));
}

void symbolS(const Panel& p, SceneScript* s) {
    s->about = "an S drawn in one stroke from the upper right";
    s->contacts.push_back(drawn(p, kLeadInUs, kDrawUs, outlineS(), 560, 720));
}

void symbolZ(const Panel& p, SceneScript* s) {
    s->about = "a Z drawn in one stroke from the upper left";
    Outline o;
    polyline(o, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    s->contacts.push_back(drawn(p, kLeadInUs, kDrawUs, o, 560, 560));
}

void symbolW(const Panel& p, SceneScript* s) {
    s->about = "a W drawn in one stroke, left to right";
    s->contacts.push_back(drawn(p, kLeadInUs, kDrawUs, outlineW(), 700, 520));
}

void symbolWBack(const Panel& p, SceneScript* s) {
    s->about = "a W drawn in one stroke, right to left";
    s->contacts.push_back(drawn(p, kLeadInUs, kDrawUs, reversed(outlineW()), 700, 520));
}

void symbolVBack(const Panel& p, SceneScript* s) {
    s->about = "a V drawn in one stroke, right to left";
    s->contacts.push_back(drawn(p, kLeadInUs, kDrawUs, reversed(outlineV()), 560, 560));
}

void symbolCircleCcw(const Panel& p, SceneScript* s) {
    s->about = "a circle from the top, counter-clockwise";
    s->contacts.push_back(drawn(p, kLeadInUs, kDrawUs, outlineCircle(), 560, 560, kRoundEase));
}

void symbolCircleCw(const Panel& p, SceneScript* s) {
    s->about = "a circle from the top, clockwise";
    // The same circle the other way round, still from the top.
    Outline o;
    arc(o, 0.5, 0.5, 0.5, 0.5, -90, 280);
    s->contacts.push_back(drawn(p, kLeadInUs, kDrawUs, o, 560, 560, kRoundEase));
}

void symbolTriangle(const Panel& p, SceneScript* s) {
    s->about = "a triangle in one stroke, no built-in symbol (one to train)";
    Outline o;  // from the lower left corner, up to the apex first
    polyline(o, {{0, 1}, {0.5, 0}, {1, 1}, {0, 1}});
    s->contacts.push_back(drawn(p, kLeadInUs, kDrawUs, o, 600, 560));
}

// A finger laid flat, for the blob gestures: a fingertip's width across and
// three times it along its length, as much signal as a fingertip.
constexpr double kFlatLength = 3 * kFingerSigma;
// Long enough at rest to count as a press before a swipe sets off, and a
// hold past the long press.
constexpr uint64_t kPressUs = 450 * kMs, kHoldUs = 1200 * kMs, kSwipeUs = 300 * kMs;

// Along the drive lines (`lengthwise`) or across them.
Contact flatFinger(std::vector<PathPoint> path, uint64_t lift_us, bool along_rows) {
    Contact c = finger(std::move(path), lift_us);
    c.sigma = along_rows ? kFlatLength : kFingerSigma;
    c.col_sigma = along_rows ? kFingerSigma : kFlatLength;
    return c;
}

void blobFlat(const Panel& p, SceneScript* s) {
    s->about = "one finger laid flat, still, then lifted";
    s->contacts.push_back(flatFinger({p.at(kLeadInUs, 0.5, 0.5)}, kLeadInUs + 600 * kMs, true));
}

void blobTwo(const Panel& p, SceneScript* s) {
    s->about = "two fingers laid flat side by side, then lifted";
    // Together, as one hand lays them: a finger lifted first would move the
    // blob's box onto the other.
    const uint64_t a = kLeadInUs;
    s->contacts.push_back(flatFinger({p.at(a, 0.5, 0.3)}, a + 600 * kMs, true));
    s->contacts.push_back(flatFinger({p.at(a, 0.5, 0.7)}, a + 600 * kMs, true));
}

void blobHold(const Panel& p, SceneScript* s) {
    s->about = "a flat finger pressed and held past a long press";
    s->contacts.push_back(flatFinger({p.at(kLeadInUs, 0.5, 0.5)}, kLeadInUs + kHoldUs, true));
}

// A flat finger pressed, then swiped across its length from (fr0, fc0) to
// (fr1, fc1), lifted where it stops.
void blobSwipe(const Panel& p, SceneScript* s, double fr0, double fc0, double fr1, double fc1) {
    const uint64_t a = kLeadInUs, go = a + kPressUs, stop = go + kSwipeUs;
    s->contacts.push_back(flatFinger({p.at(a, fr0, fc0), p.at(go, fr0, fc0), p.at(stop, fr1, fc1)},
                                     stop, fr0 == fr1));
}

void blobSwipeLeft(const Panel& p, SceneScript* s) {
    s->about = "a flat finger pressed, then swiped left";
    blobSwipe(p, s, 0.5, 0.8, 0.5, 0.2);
}

void blobSwipeRight(const Panel& p, SceneScript* s) {
    s->about = "a flat finger pressed, then swiped right";
    blobSwipe(p, s, 0.5, 0.2, 0.5, 0.8);
}

void blobSwipeUp(const Panel& p, SceneScript* s) {
    s->about = "a flat finger pressed, then swiped up";
    blobSwipe(p, s, 0.8, 0.5, 0.2, 0.5);
}

void blobSwipeDown(const Panel& p, SceneScript* s) {
    s->about = "a flat finger pressed, then swiped down";
    blobSwipe(p, s, 0.2, 0.5, 0.8, 0.5);
}

struct Entry {
    const char* name;
    void (*build)(const Panel&, SceneScript*);
};

constexpr Entry kScenes[] = {
    {.name = "tap", .build = tap},
    {.name = "swipe", .build = swipe},
    {.name = "pinch", .build = pinch},
    {.name = "ten-fingers", .build = tenFingers},
    {.name = "edge-swipe", .build = edgeSwipe},
    {.name = "none", .build = none},
    {.name = "charger-noise", .build = chargerNoise},
    {.name = "palm", .build = palm},
    {.name = "water", .build = water},
    {.name = "display-noise", .build = displayNoise},
    {.name = "rest", .build = rest},
    {.name = "double-tap", .build = doubleTap},
    {.name = "symbol-c", .build = symbolC},
    {.name = "symbol-v", .build = symbolV},
    {.name = "symbol-x", .build = symbolX},
    {.name = "symbol-e", .build = symbolE},
    {.name = "symbol-m", .build = symbolM},
    {.name = "symbol-s", .build = symbolS},
    {.name = "symbol-z", .build = symbolZ},
    {.name = "symbol-w", .build = symbolW},
    {.name = "symbol-w-back", .build = symbolWBack},
    {.name = "symbol-v-back", .build = symbolVBack},
    {.name = "symbol-circle-ccw", .build = symbolCircleCcw},
    {.name = "symbol-circle-cw", .build = symbolCircleCw},
    {.name = "symbol-triangle", .build = symbolTriangle},
    {.name = "blob-flat", .build = blobFlat},
    {.name = "blob-two", .build = blobTwo},
    {.name = "blob-swipe-left", .build = blobSwipeLeft},
    {.name = "blob-swipe-right", .build = blobSwipeRight},
    {.name = "blob-swipe-up", .build = blobSwipeUp},
    {.name = "blob-swipe-down", .build = blobSwipeDown},
    {.name = "blob-hold", .build = blobHold},
};

}  // namespace

void ScreenMap::to_screen(double row, double col, double* x, double* y) const {
    double sx = (col + col_offset) * x_per_col;
    double sy = (row + row_offset) * y_per_row;
    if (flip_x) sx = width_px - 1 - sx;
    if (flip_y) sy = height_px - 1 - sy;
    *x = swap_xy ? sy : sx;
    *y = swap_xy ? sx : sy;
}

const std::vector<std::string>& scene_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Entry& e : kScenes) n.emplace_back(e.name);
        return n;
    }();
    return names;
}

std::string scene_name_list() {
    std::string out;
    for (const std::string& n : scene_names()) out += (out.empty() ? "" : ", ") + n;
    return out;
}

NodeScale demo_screen_nodes(uint16_t rows, uint16_t cols) {
    return NodeScale{.row = kDemoRows / (rows > 0 ? rows : 1),
                     .col = kDemoCols / (cols > 0 ? cols : 1)};
}

bool make_scene(const std::string& name, uint16_t rows, uint16_t cols, SceneScript* out,
                const NodeScale& node) {
    for (const Entry& e : kScenes) {
        if (name != e.name) continue;
        SceneScript s;
        s.name = e.name;
        s.noise = kNoise;
        const Panel p{static_cast<double>(rows > 0 ? rows : 1),
                      static_cast<double>(cols > 0 ? cols : 1)};
        e.build(p, &s);
        // Larger nodes: the same fingertip over fewer of them.
        const double byRow = node.row > 0 ? node.row : 1, byCol = node.col > 0 ? node.col : 1;
        for (Contact& c : s.contacts) {
            if (c.kind != ContactKind::kFinger) continue;
            c.col_sigma = (c.col_sigma > 0 ? c.col_sigma : c.sigma) / byCol;
            c.sigma /= byRow;
        }
        uint64_t last = 0;
        for (const Contact& c : s.contacts) last = std::max(last, c.lift_us);
        s.length_us = std::max(s.length_us, last + kTailUs);
        *out = std::move(s);
        return true;
    }
    return false;
}

void play_scene(const SceneScript& s, PanelScene* panel, bool loop) {
    panel->clear_contacts();
    panel->set_noise(s.noise);
    panel->set_charger_noise(s.charger);
    panel->set_display_noise(s.display);
    for (const Contact& c : s.contacts) panel->add_contact(c);
    panel->set_loop(loop ? s.length_us : 0);
}

bool play_named_scene(const std::string& name, PanelScene* panel, bool loop, SceneScript* out,
                      std::string* why, const NodeScale& node) {
    SceneScript s;
    if (!make_scene(name, panel->rows(), panel->cols(), &s, node)) {
        if (why != nullptr)
            *why = "unknown scene '" + name + "' (scenes: " + scene_name_list() + ")";
        return false;
    }
    *out = std::move(s);
    play_scene(*out, panel, loop);
    return true;
}

void truth_at(const SceneScript& s, const ScreenMap& m, uint64_t t_us, bool loop,
              std::vector<TruthContact>* out) {
    out->clear();
    uint64_t play = 0, t = t_us;
    if (loop && s.length_us != 0) {
        play = t_us / s.length_us;
        t = t_us % s.length_us;
    }
    for (size_t i = 0; i < s.contacts.size(); ++i) {
        TruthContact c;
        if (s.contacts[i].kind != ContactKind::kFinger) continue;
        if (!contact_position_at(s.contacts[i], t, &c.row, &c.col)) continue;
        c.id = static_cast<uint32_t>(play * s.contacts.size() + i + 1);
        m.to_screen(c.row, c.col, &c.x, &c.y);
        out->push_back(c);
    }
}

void TruthLog::frame(uint32_t frame, uint64_t t_us, const std::vector<TruthContact>& now,
                     std::vector<TruthRecord>* out) {
    out->clear();
    auto find = [](const std::vector<TruthContact>& v, uint32_t id) {
        for (const TruthContact& c : v)
            if (c.id == id) return &c;
        return static_cast<const TruthContact*>(nullptr);
    };
    for (const TruthContact& c : now) {
        const TruthState st = find(prev_, c.id) != nullptr ? TruthState::kMove : TruthState::kDown;
        out->push_back(
            TruthRecord{.frame = frame, .t_us = t_us, .id = c.id, .state = st, .x = c.x, .y = c.y});
    }
    for (const TruthContact& c : prev_)
        if (find(now, c.id) == nullptr)
            out->push_back(TruthRecord{.frame = frame,
                                       .t_us = t_us,
                                       .id = c.id,
                                       .state = TruthState::kUp,
                                       .x = c.x,
                                       .y = c.y});
    prev_ = now;
}

std::string truth_csv_header() {
    return "frame,t_us,id,state,x,y\n";
}

std::string truth_csv_line(const TruthRecord& r) {
    static const char* const kStates[] = {"down", "move", "up"};
    char b[128];
    snprintf(b, sizeof b, "%u,%llu,%u,%s,%.2f,%.2f\n", r.frame,
             static_cast<unsigned long long>(r.t_us), r.id, kStates[static_cast<int>(r.state)], r.x,
             r.y);
    return b;
}

}  // namespace sim
