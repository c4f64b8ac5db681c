// Drawing the built-in symbols and estimating their observation tables and
// path centroids through the library's own scaling, quantisation and
// Viterbi scoring.
#include "stroke_model_gen.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>

#include "auecfg/auecfg.h"
#include "stroke_models.h"
#include "stroke_scoring.h"

namespace stroke_gen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kStates = AUE_STROKE_HMM_STATES;
constexpr int kChars = AUE_STROKE_ALPHABET_SIZE;
constexpr int kCentroids = AUE_STROKE_PATH_CENTROIDS;
constexpr int kModels = STROKE_BUILTIN_MODELS;
constexpr double kStep = 0.005;   // spacing of the dense outline
constexpr double kUnused = 1e-7;  // emission of a character never seen in a state
constexpr int kEstimationPasses = 8;

struct P {
    double x;
    double y;
};
using Line = std::vector<P>;

void Seg(Line& l, P a, P b) {
    const double len = hypot(b.x - a.x, b.y - a.y);
    const int n = std::max(1, static_cast<int>(len / kStep));
    for (int i = l.empty() ? 0 : 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        l.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
}

void Poly(Line& l, std::initializer_list<P> pts) {
    const P* prev = nullptr;
    for (const P& p : pts) {
        if (prev == nullptr && l.empty())
            l.push_back(p);
        else
            Seg(l, l.back(), p);
        prev = &p;
    }
}

// Angles in degrees on the screen (y down): decreasing runs counter-clockwise.
void Arc(Line& l, double cx, double cy, double rx, double ry, double a0, double a1) {
    const double span = fabs(a1 - a0) * kPi / 180.0 * std::max(rx, ry);
    const int n = std::max(2, static_cast<int>(span / kStep));
    for (int i = 0; i <= n; ++i) {
        const double a = (a0 + (a1 - a0) * i / n) * kPi / 180.0;
        const P p = {cx + rx * cos(a), cy + ry * sin(a)};
        if (i == 0 && !l.empty())
            Seg(l, l.back(), p);
        else
            l.push_back(p);
    }
}

Line Reversed(Line l) {
    std::reverse(l.begin(), l.end());
    return l;
}

Line Shape(int model, double v) {
    Line l;
    switch (model) {
        case 0:  // C from the upper right round to the lower right
            Arc(l, 0.5, 0.5, 0.5, 0.5, -45.0 + 10.0 * v, -315.0 + 10.0 * v);
            break;
        case 1:  // E as one stroke: two bowls opening right
            Arc(l, 0.5, 0.26, 0.42, 0.26, -75.0 + 10.0 * v, -270.0);
            Arc(l, 0.5, 0.76, 0.5, 0.24, -90.0, -335.0);
            break;
        case 2:  // m: down the stem, back up and over two arches
            Poly(l, {{0.0, 0.0}, {0.0, 1.0}, {0.0, 0.3}});
            Arc(l, 0.25, 0.3, 0.25, 0.3 + 0.05 * v, -180.0, 0.0);
            Poly(l, {{0.5, 1.0}, {0.5, 0.3}});
            Arc(l, 0.75, 0.3, 0.25, 0.3, -180.0, 0.0);
            Poly(l, {{1.0, 1.0}});
            break;
        case 3:  // M from the lower left
            Poly(l, {{0.0, 1.0}, {0.15, 0.0}, {0.5, 0.75 + 0.1 * v}, {0.85, 0.0}, {1.0, 1.0}});
            break;
        case 4:  // S from the upper right
            Arc(l, 0.5, 0.25, 0.45, 0.25, -30.0 + 10.0 * v, -270.0);
            Arc(l, 0.5, 0.75, 0.5, 0.25, -90.0, 160.0);
            break;
        case 5:  // Z
            Poly(l, {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}});
            break;
        case 6:  // V, left to right
        case 9:
            Poly(l, {{0.0, 0.0}, {0.5 + 0.08 * v, 1.0}, {1.0, 0.0}});
            break;
        case 7:  // circle from the top, counter-clockwise on the screen
        case 10:
            Arc(l, 0.5, 0.5, 0.5, 0.5, -90.0, -90.0 - 360.0 - 20.0 * (v + 1.0));
            break;
        case 8:  // W, left to right
        case 11:
            Poly(l, {{0.0, 0.0}, {0.25, 1.0}, {0.5, 0.3 + 0.1 * v}, {0.75, 1.0}, {1.0, 0.0}});
            break;
        default:
            break;
    }
    if (model >= 9) l = Reversed(l);
    return l;
}

// Evenly spaced points along the outline.
Line Resample(const Line& l, double step) {
    Line out;
    if (l.empty()) return out;
    out.push_back(l[0]);
    double carry = 0.0;
    for (size_t i = 1; i < l.size(); ++i) {
        P a = l[i - 1];
        const P b = l[i];
        double len = hypot(b.x - a.x, b.y - a.y);
        while (carry + len >= step) {
            const double t = (step - carry) / len;
            a = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            out.push_back(a);
            len = hypot(b.x - a.x, b.y - a.y);
            carry = 0.0;
        }
        carry += len;
    }
    if (hypot(out.back().x - l.back().x, out.back().y - l.back().y) > step / 4)
        out.push_back(l.back());
    return out;
}

// Rounds corners by a running mean over `radius`, ends held.
Line Round(const Line& l, double radius) {
    const int k = static_cast<int>(radius / kStep);
    if (k < 1 || l.size() < 3) return l;
    Line out(l.size());
    const int n = static_cast<int>(l.size());
    for (int i = 0; i < n; ++i) {
        const int h = std::min({k, i, n - 1 - i});
        P s = {0.0, 0.0};
        for (int j = i - h; j <= i + h; ++j)
            s.x += l[static_cast<size_t>(j)].x, s.y += l[static_cast<size_t>(j)].y;
        out[static_cast<size_t>(i)] = {s.x / (2 * h + 1), s.y / (2 * h + 1)};
    }
    return out;
}

// The outline as the feed samples it: slower at the ends and in bends, one
// point per sampling interval, jittered and on the panel grid.
Stroke Sample(Line l, Rng& rng, const Style& st, int points) {
    // Overshoot: the pen runs on past the end.
    if (l.size() >= 2 && st.overshoot > 0.0) {
        const P a = l[l.size() - 2], b = l.back();
        const double len = hypot(b.x - a.x, b.y - a.y);
        const double run = st.overshoot * rng.Uniform(0.0, 1.0);
        if (len > 0.0) Seg(l, b, {b.x + (b.x - a.x) / len * run, b.y + (b.y - a.y) / len * run});
    }
    l = Round(Resample(l, kStep), st.rounding * rng.Uniform(0.2, 1.0));

    const double rot = st.rotation * rng.Uniform(-1.0, 1.0);
    const double shear = st.slant * rng.Uniform(-1.0, 1.0);
    const double asp = 1.0 + st.aspect * rng.Uniform(-1.0, 1.0);
    const double size = rng.Uniform(st.sizeMin, st.sizeMax);
    const double ox = rng.Uniform(100.0, 400.0), oy = rng.Uniform(200.0, 900.0);
    for (P& p : l) {
        const double x = (p.x - 0.5) + shear * (p.y - 0.5), y = p.y - 0.5;
        const double rx = cos(rot) * x - sin(rot) * y, ry = sin(rot) * x + cos(rot) * y;
        p = {ox + size * asp * rx, oy + size / asp * ry};
    }

    // Time spent on each piece: speed rises from the ends and drops in bends.
    const size_t n = l.size();
    std::vector<double> t(n, 0.0);
    const double peak = rng.Uniform(0.6, 1.6);
    for (size_t i = 1; i < n; ++i) {
        const double len = hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
        double turn = 0.0;
        if (i + 1 < n) {
            const double a0 = atan2(l[i].y - l[i - 1].y, l[i].x - l[i - 1].x);
            const double a1 = atan2(l[i + 1].y - l[i].y, l[i + 1].x - l[i].x);
            turn = fabs(remainder(a1 - a0, 2.0 * kPi));
        }
        const double u = static_cast<double>(i) / static_cast<double>(n - 1);
        const double speed = (0.25 + pow(sin(kPi * u), peak)) / (1.0 + 40.0 * turn);
        t[i] = t[i - 1] + len / speed;
    }
    Stroke s;
    size_t j = 1;
    for (int k = 0; k < points; ++k) {
        const double at = t[n - 1] * k / (points - 1);
        while (j < n - 1 && t[j] < at) ++j;
        const double span = t[j] - t[j - 1];
        const double f = span > 0.0 ? std::clamp((at - t[j - 1]) / span, 0.0, 1.0) : 1.0;
        const double x = l[j - 1].x + f * (l[j].x - l[j - 1].x) + st.jitter * rng.Normal();
        const double y = l[j - 1].y + f * (l[j].y - l[j - 1].y) + st.jitter * rng.Normal();
        s.emplace_back(static_cast<int16_t>(lround(x)), static_cast<int16_t>(lround(y)));
    }
    return s;
}

int Points(Rng& rng, const Style& st) {
    return static_cast<int>(rng.Uniform(st.pointsMin, st.pointsMax + 1 - 1e-9));
}

// The stroke as the detector sees it: scaled into the unit square,
// quantised over the code vectors, repeats removed.
struct Observed {
    std::vector<float> traj;  // scaled x, y pairs
    std::string seq;
};

Observed Observe(const Stroke& s, HMMAlphabetTag& alphabet) {
    Observed o;
    const int n = std::min(static_cast<int>(s.size()), 199);
    o.traj.resize(static_cast<size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        o.traj[static_cast<size_t>(2 * i)] = s[static_cast<size_t>(i)].first;
        o.traj[static_cast<size_t>(2 * i + 1)] = s[static_cast<size_t>(i)].second;
    }
    float avg = 0.0f;
    int16_t extracted[200];
    char xseq[200];
    char out[200];
    int nOut = 0;
    ReloscaleFullScaling(o.traj.data(), n, &avg);
    MapTrajectoryOverCodeVectors(o.traj.data(), n, &g_CodeVectors[0][0], kChars, alphabet,
                                 extracted, xseq);
    RemoveConsecRepeats(xseq, n, out, nOut);
    o.seq.assign(out, static_cast<size_t>(nOut));
    return o;
}

// Emissions from state counts: every unseen character a small floor, the
// rest in proportion; `fixed` entries (NaN: free) are kept as they are.
void Normalise(const double (&count)[kChars][kStates], const float (*fixed)[kStates],
               float (&obs)[kChars][kStates]) {
    for (int j = 0; j < kStates; ++j) {
        double fixedMass = 0.0, seen = 0.0;
        int unseen = 0;
        for (int c = 0; c < kChars; ++c) {
            if (fixed != nullptr && c < 4)
                fixedMass += fixed[c][j];
            else if (count[c][j] > 0.0)
                seen += count[c][j];
            else
                ++unseen;
        }
        const double free = 1.0 - fixedMass - unseen * kUnused;
        for (int c = 0; c < kChars; ++c) {
            if (fixed != nullptr && c < 4)
                obs[c][j] = fixed[c][j];
            else if (count[c][j] > 0.0)
                obs[c][j] = static_cast<float>(free * count[c][j] / seen);
            else
                obs[c][j] = static_cast<float>(kUnused);
        }
    }
}

// Nearest centroid as training finds it: squared distance, strictly smaller.
void Kmeans(const std::vector<float>& pts, float (&c)[kCentroids][2]) {
    const size_t n = pts.size() / 2;
    for (int pass = 0; pass < 10000; ++pass) {
        double sx[kCentroids] = {}, sy[kCentroids] = {};
        int cnt[kCentroids] = {};
        for (size_t i = 0; i < n; ++i) {
            const float x = pts[2 * i], y = pts[2 * i + 1];
            float best = 1e8f;
            int k = -1;
            for (int j = 0; j < kCentroids; ++j) {
                const float d = (x - c[j][0]) * (x - c[j][0]) + (y - c[j][1]) * (y - c[j][1]);
                if (d < best) best = d, k = j;
            }
            if (k < 0) return;
            sx[k] += x, sy[k] += y, ++cnt[k];
        }
        double moved = 0.0;
        for (int j = 0; j < kCentroids; ++j) {
            const int m = cnt[j] > 0 ? cnt[j] : 1;
            const float nx = static_cast<float>(sx[j] / m), ny = static_cast<float>(sy[j] / m);
            moved += hypot(nx - c[j][0], ny - c[j][1]);
            c[j][0] = nx, c[j][1] = ny;
        }
        if (moved <= 2e-13) return;
    }
}

void FormatFloat(std::string& out, float v) {
    // The shortest text that reads back as the same float.
    char b[32];
    const auto r = std::to_chars(b, b + sizeof(b), v);
    std::string s(b, r.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    out += s + "f";
}

}  // namespace

uint64_t Rng::Next() {
    // splitmix64
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::Uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::Normal() {
    const double u = Uniform(1e-12, 1.0), w = Uniform(0.0, 1.0);
    return sqrt(-2.0 * log(u)) * cos(2.0 * kPi * w);
}

Stroke DrawSymbol(int model, Rng& rng, const Style& style) {
    const int points = Points(rng, style);
    const double v = rng.Uniform(-1.0, 1.0);  // a per-drawing variation of the form
    return Sample(Shape(model, v), rng, style, points);
}

Stroke Template(int model, int points, int size, int x, int y) {
    const Line l = Resample(Shape(model, 0.0), kStep);
    Stroke s;
    for (int k = 0; k < points; ++k) {
        const P p = l[static_cast<size_t>(k) * (l.size() - 1) / static_cast<size_t>(points - 1)];
        s.emplace_back(static_cast<int16_t>(lround(x + size * p.x)),
                       static_cast<int16_t>(lround(y + size * p.y)));
    }
    return s;
}

const char* OtherName(int kind) {
    static const char* const names[kOtherKinds] = {"line", "tap", "scribble", "L", "N", "U", "2"};
    return kind >= 0 && kind < kOtherKinds ? names[kind] : "?";
}

Stroke DrawOther(int kind, Rng& rng, const Style& style) {
    Line l;
    int points = Points(rng, style);
    switch (kind) {
        case 0: {  // a line in any direction
            const double a = rng.Uniform(0.0, 2.0 * kPi);
            Poly(l, {{0.5 - 0.5 * cos(a), 0.5 - 0.5 * sin(a)},
                     {0.5 + 0.5 * cos(a), 0.5 + 0.5 * sin(a)}});
            break;
        }
        case 1: {  // a tap: a few points on one spot
            Stroke s;
            const double x = rng.Uniform(100.0, 900.0), y = rng.Uniform(100.0, 900.0);
            const int n = static_cast<int>(rng.Uniform(3.0, 12.0));
            for (int i = 0; i < n; ++i) {
                // One draw after the other: the order of a call's arguments
                // differs between compilers.
                const double dx = 3.0 * rng.Normal();
                const double dy = 3.0 * rng.Normal();
                s.emplace_back(static_cast<int16_t>(lround(x + dx)),
                               static_cast<int16_t>(lround(y + dy)));
            }
            return s;
        }
        case 2: {  // a scribble: a random zig-zag
            P p = {rng.Uniform(0.0, 1.0), rng.Uniform(0.0, 1.0)};
            l.push_back(p);
            const int turns = static_cast<int>(rng.Uniform(6.0, 14.0));
            for (int i = 0; i < turns; ++i) {
                P q = {rng.Uniform(0.0, 1.0), rng.Uniform(0.0, 1.0)};
                Seg(l, l.back(), q);
            }
            points = std::min(style.pointsMax + 60, 2 * points);
            break;
        }
        case 3:
            Poly(l, {{0.0, 0.0}, {0.0, 1.0}, {0.7, 1.0}});
            break;
        case 4:
            Poly(l, {{0.0, 1.0}, {0.0, 0.0}, {1.0, 1.0}, {1.0, 0.0}});
            break;
        case 5:
            Poly(l, {{0.0, 0.0}, {0.0, 0.55}});
            Arc(l, 0.5, 0.55, 0.5, 0.45, 180.0, 0.0);
            Poly(l, {{1.0, 0.0}});
            break;
        case 6:
            Arc(l, 0.5, 0.3, 0.45, 0.3, -160.0, 20.0);
            Poly(l, {{0.0, 1.0}, {1.0, 1.0}});
            break;
        default:
            break;
    }
    return Sample(l, rng, style, points);
}

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kEscape = 63;

int Digit(char c) {
    const char* p = strchr(kDigits, c);
    return c != 0 && p != nullptr ? static_cast<int>(p - kDigits) : -1;
}

// The points of one line: a step of -31..31 as one digit, or the escape
// and the coordinate in two.
bool DecodePoints(const char* s, Stroke& out) {
    int prev[2] = {0, 0};
    int axis = 0;
    int v[2] = {0, 0};
    bool first = true;
    while (*s != 0 && *s != '\n' && *s != '\r') {
        const int d = Digit(*s++);
        if (d < 0) return false;
        if (d == kEscape) {
            const int hi = Digit(s[0]);
            const int lo = hi < 0 ? -1 : Digit(s[1]);
            if (lo < 0) return false;
            v[axis] = hi * 64 + lo;
            s += 2;
        } else {
            if (first) return false;
            v[axis] = prev[axis] + d - 31;
        }
        if (++axis == 2) {
            if (v[0] < 0 || v[1] < 0 || v[0] > 4095 || v[1] > 4095) return false;
            out.emplace_back(static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1]));
            prev[0] = v[0], prev[1] = v[1];
            axis = 0;
            first = false;
        }
    }
    return axis == 0 && !out.empty();
}

// Twice the signed area: positive for a counter-clockwise path on the
// screen (y down).
double SignedArea(const Stroke& s) {
    double a = 0.0;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        a += static_cast<double>(s[i].second) * s[i + 1].first -
             static_cast<double>(s[i].first) * s[i + 1].second;
    return a;
}

constexpr int kModelsOfLetters = kModels;

}  // namespace

bool LoadDrawn(const char* path, std::vector<Drawn>& out) {
    FILE* f = fopen(path, "r");
    if (f == nullptr) return false;
    static char line[16384];
    bool ok = true;
    while (fgets(line, sizeof(line), f) != nullptr) {
        if (line[0] == '#' || line[0] == '\n') continue;
        char label = 0;
        int writer = 0;
        char sense[8] = {};
        int used = 0;
        if (sscanf(line, "%c w%d %7s %n", &label, &writer, sense, &used) != 3 || used <= 0) {
            ok = false;
            break;
        }
        Drawn d;
        d.label = label;
        d.writer = writer;
        d.sense = strcmp(sense, "ccw") == 0 ? 1 : strcmp(sense, "cw") == 0 ? -1 : 0;
        if (!DecodePoints(line + used, d.points)) {
            ok = false;
            break;
        }
        out.push_back(std::move(d));
    }
    fclose(f);
    return ok && !out.empty();
}

bool HeldOutWriter(int writer) {
    return writer % 5 == 0;
}

bool Mirrorable(char label) {
    return strchr("VvWwOo", label) != nullptr;
}

int ModelOf(const Drawn& d) {
    const Stroke& p = d.points;
    const bool rightwards = !p.empty() && p.back().first >= p.front().first;
    switch (d.label) {
        case 'C':
        case 'c':
            return 0;
        case 'E':
        case 'e':
            return 1;
        case 'm':
        case 'M': {
            // Begun at the top (down the first stem) it is model 2, from the
            // bottom (up the first stem) model 3: their shape rules say so.
            int16_t top = p.empty() ? 0 : p[0].second, bottom = top;
            for (const auto& pt : p)
                top = std::min(top, pt.second), bottom = std::max(bottom, pt.second);
            return !p.empty() && 2 * (p[0].second - top) < bottom - top ? 2 : 3;
        }
        case 'S':
        case 's':
            return 4;
        case 'Z':
        case 'z':
            return 5;
        case 'V':
        case 'v':
            return rightwards ? 6 : 9;
        case 'O':
        case 'o': {
            const int sense = d.sense != 0 ? d.sense : (SignedArea(p) >= 0.0 ? 1 : -1);
            return sense > 0 ? 7 : 10;
        }
        case 'W':
        case 'w':
            return rightwards ? 8 : 11;
        default:
            return -1;
    }
}

Drawn Mirrored(const Drawn& d) {
    Drawn m = d;
    int16_t most = 0;
    for (const auto& pt : d.points) most = std::max(most, pt.first);
    for (auto& pt : m.points) pt.first = static_cast<int16_t>(most - pt.first);
    m.sense = -d.sense;
    return m;
}

namespace {

// The drawings each model is estimated from, in file order: the writers not
// held out, each mirrorable drawing once more mirrored.
template <typename F>
void ForEachTraining(const std::vector<Drawn>& data, F&& f) {
    for (const Drawn& d : data) {
        if (HeldOutWriter(d.writer)) continue;
        const int m = ModelOf(d);
        if (m < 0) continue;
        f(m, d);
        if (Mirrorable(d.label)) {
            const Drawn r = Mirrored(d);
            f(ModelOf(r), r);
        }
    }
}

}  // namespace

namespace {

constexpr int kOutline = 32;

// The outline in the unit square (both axes scaled alike), evenly along its
// length.
std::vector<P> Outline(const Stroke& s) {
    Line l;
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (auto [x, y] : s) {
        minX = std::min(minX, static_cast<double>(x)),
        maxX = std::max(maxX, static_cast<double>(x));
        minY = std::min(minY, static_cast<double>(y)),
        maxY = std::max(maxY, static_cast<double>(y));
    }
    const double ext = std::max({maxX - minX, maxY - minY, 1.0});
    for (auto [x, y] : s) l.push_back({(x - minX) / ext, (y - minY) / ext});
    double len = 0.0;
    for (size_t i = 1; i < l.size(); ++i) len += hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
    Line r = len > 0.0 ? Resample(l, len / (kOutline - 1)) : l;
    r.resize(kOutline, r.empty() ? P{0.0, 0.0} : r.back());
    return r;
}

}  // namespace

Stroke Typical(const std::vector<Drawn>& data, int model) {
    std::vector<const Stroke*> strokes;
    std::vector<Drawn> mirrored;
    mirrored.reserve(data.size());
    ForEachTraining(data, [&](int m, const Drawn& d) {
        if (m != model) return;
        if (&d >= data.data() && &d < data.data() + data.size()) {
            strokes.push_back(&d.points);
        } else {
            mirrored.push_back(d);
            strokes.push_back(&mirrored.back().points);
        }
    });
    std::vector<std::vector<P>> outlines;
    for (const Stroke* s : strokes) outlines.push_back(Outline(*s));
    size_t best = 0;
    double bestSum = 1e300;
    for (size_t i = 0; i < outlines.size(); ++i) {
        double sum = 0.0;
        for (size_t j = 0; j < outlines.size() && sum < bestSum; ++j)
            for (int k = 0; k < kOutline; ++k) {
                const P& a = outlines[i][static_cast<size_t>(k)];
                const P& b = outlines[j][static_cast<size_t>(k)];
                sum += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
            }
        if (sum < bestSum) bestSum = sum, best = i;
    }
    return strokes.empty() ? Stroke{} : *strokes[best];
}

Stroke Redrawn(const Stroke& s, int points, int size, int x, int y) {
    Stroke out;
    if (s.empty() || points < 2) return out;
    int16_t minX = s[0].first, minY = s[0].second, maxX = minX, maxY = minY;
    for (auto [px, py] : s) {
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    const double ext = std::max({maxX - minX, maxY - minY, 1});
    const double k = size / ext;
    for (int i = 0; i < points; ++i) {
        const double at = static_cast<double>(i) * static_cast<double>(s.size() - 1) / (points - 1);
        const size_t j = std::min(static_cast<size_t>(at), s.size() - 1);
        const size_t j1 = std::min(j + 1, s.size() - 1);
        const double f = at - static_cast<double>(j);
        const double px = s[j].first + f * (s[j1].first - s[j].first);
        const double py = s[j].second + f * (s[j1].second - s[j].second);
        out.emplace_back(static_cast<int16_t>(lround(x + k * (px - minX))),
                         static_cast<int16_t>(lround(y + k * (py - minY))));
    }
    return out;
}

ModelChecks CheckModel(const Stroke& s, int model, float distMax) {
    static GestureDetectorTrajectory det;
    ModelChecks c;
    if (model < 0 || model >= kModels) return c;
    int err = 0;
    uint8_t flags[STROKE_INCLUDED_FLAGS];
    memset(flags, 1, sizeof(flags));
    det.init(err, 0, flags);
    const int n = std::min(static_cast<int>(s.size()), 199);
    for (int i = 0; i < n; ++i) {
        det.m_vectCurrentTraj[2 * i] = s[static_cast<size_t>(i)].first;
        det.m_vectCurrentTraj[2 * i + 1] = s[static_cast<size_t>(i)].second;
    }
    float avg = 0.0f, medians[kStates] = {};
    int nOut = 0;
    ReloscaleFullScaling(det.m_vectCurrentTraj, n, &avg);
    MapTrajectoryOverCodeVectors(det.m_vectCurrentTraj, n, &g_CodeVectors[0][0], kChars,
                                 det.HMMAlphabet, det.DetectGesture_vExtractedSeq, det.XSeq);
    RemoveConsecRepeats(det.XSeq, n, det.m_Out_seq, nOut);
    ViterbiMedianFLOAT(det.m_Out_seq, nOut, model, det.HMMAlphabet, &det.ViterbiWorkingMemory,
                       medians, nullptr);
    for (int j = 0; j < kStates; ++j) c.states += medians[j] >= g_MediansMatrix[model][j];
    c.paths = CheckPath(det.m_vectCurrentTraj, n, &g_PathMatrix[model][0][0], kCentroids, distMax);
    c.shape = det.EvalHeuristicaly(model, nullptr, n) == model;
    return c;
}

void TrainingCounts(const std::vector<Drawn>& data, int (&trained)[12]) {
    for (int& n : trained) n = 0;
    ForEachTraining(data, [&](int m, const Drawn&) { ++trained[m]; });
}

namespace {

constexpr int kRefinePasses = 22;
constexpr double kRefineStep = 0.08;  // relative change of an emission per error
constexpr double kRefineDecay = 8.0;
constexpr double kFloor = 1e-9;
constexpr float kRefineMargin = 2.0f;       // log-likelihood a win should be by
constexpr double kAcceptanceWeight = 20.0;  // a lost acceptance drawing against a real one
constexpr int kRepairs = 8;
constexpr double kConfusionWeight = 10.0;  // a symbol taken for another against one missed //
                                           // acceptance steps at most before a pass is judged

// One drawing of the estimation writers as the detector judges it: what
// the tables do not change is worked out once.
struct Judged {
    Observed o;
    int model = -1;           // -1: a letter or digit no model stands for
    bool fits[kModels] = {};  // length check and shape rule of each model
    int paths[kModels] = {};  // path centroids visited
    bool bars = false;        // no model may win it at all (a user's shape)
};

// A drawing's points as the detector's driver keeps them.
Stroke AsDriverKeeps(const Stroke& s) {
    constexpr size_t kMostPoints = (STROKE_DETECTOR_MAX_VALUES - 6) / 2 + 1;
    return Stroke(s.begin(), s.begin() + static_cast<long>(std::min(s.size(), kMostPoints)));
}

Judged Judge(const Stroke& raw, int model, const Tables& t, HMMAlphabetTag& alphabet,
             const Reference& ref) {
    static GestureDetectorTrajectory det;
    Judged j;
    j.model = model;
    const Stroke s = AsDriverKeeps(raw);
    j.o = Observe(s, alphabet);
    const int n = static_cast<int>(j.o.traj.size() / 2);
    std::vector<int16_t> list;
    for (auto [x, y] : s) list.push_back(x), list.push_back(y);
    ARCCriteriaSet arc;
    memset(&arc, 0, sizeof(arc));
    arc.nFixSetPercentAcceptTotalTrajLength =
        ref.fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH;
    CustGestVarContainer unused;
    memset(&unused, 0, sizeof(unused));
    int err = 0;
    uint8_t flags[STROKE_INCLUDED_FLAGS];
    memset(flags, 1, sizeof(flags));
    det.init(err, 0, flags);
    memcpy(det.m_vectCurrentTraj, j.o.traj.data(), j.o.traj.size() * sizeof(float));
    const bool shapeRule = ref.fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW > 0;
    for (int m = 0; m < kModels; ++m) {
        const bool length =
            EvaluateSingleStrokeTrajectory(list.data(), static_cast<int>(list.size()), m + 1,
                                           kModels, g_vfFixSetTrjLens, unused, arc) != 0;
        j.fits[m] = length && (!shapeRule || det.EvalHeuristicaly(m, nullptr, n) == m);
        j.paths[m] =
            CheckPath(j.o.traj.data(), n, &t.path[m][0][0], kCentroids, ref.fix.vDistMax[m]);
    }
    return j;
}

struct Scored {
    float lik[kModels];
    int states[kModels];
};

// The built-in pass of the detector over one drawing with the tables being
// refined; the model it reports, -1 for none.
int Decide(const Judged& j, const Scored& sc, const Reference& ref, int& winner) {
    float bestLik = -1e10f;
    int bestStates = -1, best = -1;
    for (int m = 0; m < kModels; ++m) {
        if (sc.states[m] < 4 - ref.fix.vFlexibilityVar[m]) continue;
        if (sc.lik[m] > bestLik ||
            (sc.states[m] > bestStates && j.paths[m] >= 12 - ref.fix.vPathThresh[m]))
            bestLik = sc.lik[m], bestStates = sc.states[m], best = m;
    }
    winner = best;
    return best >= 0 && j.fits[best] ? best : -1;
}

void Score(const Judged& j, const HMMParamSetFLOAT (&h)[kModels], HMMAlphabetTag& alphabet,
           ViterbiWorkingMemoryTag& mem, Scored& sc, int16_t (*paths)[200]) {
    std::string seq = j.o.seq;
    const int T = static_cast<int>(seq.size());
    float medians[kStates] = {};
    for (int m = 0; m < kModels; ++m) {
        HMMParamSetFLOAT model = h[m];
        sc.lik[m] = ViterbiMedianFLOAT(seq.data(), T, -1, alphabet, &mem, medians, &model);
        sc.states[m] = 0;
        for (int s = 0; s < kStates; ++s) sc.states[m] += medians[s] >= g_MediansMatrix[m][s];
        if (paths != nullptr)
            for (int t = 0; t < T && t < 200; ++t) paths[m][t] = mem.vectQOPTIM[t];
    }
}

bool SameSymbol(int a, int b) {
    return a >= 0 && b >= 0 && g_ModelEngineIndex[a] == g_ModelEngineIndex[b];
}

// Column sums back to 1 with the given entries kept.
void Renormalise(double (&b)[kChars][kStates], bool keepFirst) {
    for (int s = 0; s < kStates; ++s) {
        double fixedMass = 0.0, free = 0.0;
        for (int c = 0; c < kChars; ++c) {
            if (keepFirst && c < 4)
                fixedMass += g_ObsmatMatrix[0][c][s];
            else
                free += b[c][s];
        }
        for (int c = keepFirst ? 4 : 0; c < kChars; ++c)
            b[c][s] = std::max(kFloor, b[c][s] * (1.0 - fixedMass) / free);
    }
}

// Minimum-classification-error style refinement on the estimation writers
// and the synthetic drawings: where another model wins a drawing (or a
// shape no model stands for is reported, or a user's shape won at all), the
// winner's emissions along its best path are lowered and the true model's
// raised. The pass that decides most drawings rightly, confusions weighed
// heavier, is kept, among those that still find every acceptance drawing
// the estimated tables found.
void Refine(const std::vector<Judged>& judged, const std::vector<Judged>& acceptance,
            const Reference& ref, Tables& out) {
    HMMAlphabetTag alphabet;
    for (int k = 0; k < kChars; ++k) alphabet.Vector[k] = static_cast<char>('0' + k);
    alphabet.nLength = kChars;
    static ViterbiWorkingMemoryTag mem;
    static HMMParamSetFLOAT h[kModels];
    static double b[kModels][kChars][kStates];
    static int16_t paths[kModels][200];
    for (int m = 0; m < kModels; ++m) {
        memset(&h[m], 0, sizeof(h[m]));
        memcpy(h[m].vPrior, g_PriorVectors[m], sizeof(h[m].vPrior));
        memcpy(h[m].mTransMat, g_TransmatMatrix[m], sizeof(h[m].mTransMat));
        for (int c = 0; c < kChars; ++c)
            for (int s = 0; s < kStates; ++s) b[m][c][s] = out.obs[m][c][s];
    }
    auto load = [&]() {
        for (int m = 0; m < kModels; ++m)
            for (int c = 0; c < kChars; ++c)
                for (int s = 0; s < kStates; ++s)
                    h[m].mSObsMat[c][s] = (m == 0 && c < 4) ? g_ObsmatMatrix[0][c][s]
                                                            : static_cast<float>(b[m][c][s]);
    };
    static double delta[kModels][kChars][kStates];
    auto apply = [&](double step) {
        for (int m = 0; m < kModels; ++m) {
            for (int c = 0; c < kChars; ++c)
                for (int s = 0; s < kStates; ++s)
                    b[m][c][s] *= exp(step * std::clamp(delta[m][c][s], -4.0, 4.0));
            Renormalise(b[m], m == 0);
        }
        load();
    };
    // Which acceptance drawings the tables find; the true model of each one
    // missed is raised in `delta` and its winner lowered.
    auto accept = [&](std::vector<bool>& accepted) {
        accepted.clear();
        for (const Judged& j : acceptance) {
            if (j.o.seq.size() < 2) continue;
            Scored sc;
            Score(j, h, alphabet, mem, sc, paths);
            int winner = -1;
            const int got = Decide(j, sc, ref, winner);
            accepted.push_back(SameSymbol(got, j.model));
            if (accepted.back() || !j.fits[j.model]) continue;
            const int T = static_cast<int>(j.o.seq.size());
            for (int t = 0; t < T; ++t) {
                const int c = j.o.seq[static_cast<size_t>(t)] - '0';
                if (winner >= 0 && winner != j.model)
                    delta[winner][c][paths[winner][t]] -= kAcceptanceWeight / T;
                delta[j.model][c][paths[j.model][t]] += kAcceptanceWeight / T;
            }
        }
    };
    load();
    double bestScore = -1e300;
    std::vector<bool> accepted0, accepted;
    memset(delta, 0, sizeof(delta));
    accept(accepted0);
    for (int pass = 0; pass <= kRefinePasses; ++pass) {
        // Smaller steps as the errors get fewer.
        const double step = kRefineStep / (1.0 + pass / kRefineDecay);
        // The acceptance drawings found by the estimated tables stay found:
        // the ones a step lost are won back first, by acceptance steps alone.
        int lost = 0;
        for (int repair = 0;; ++repair) {
            memset(delta, 0, sizeof(delta));
            accept(accepted);
            lost = 0;
            for (size_t i = 0; i < accepted.size(); ++i) lost += !accepted[i] && accepted0[i];
            if (lost == 0 || repair == kRepairs) break;
            apply(step);
        }
        const bool keeps = lost == 0;
        long right = 0, confusions = 0;
        long why[6] = {};  // right, unfit, own states short, none, beaten, letter accepted
        for (const Judged& j : judged) {
            if (j.o.seq.size() < 2) continue;
            Scored sc;
            Score(j, h, alphabet, mem, sc, paths);
            int winner = -1;
            const int got = Decide(j, sc, ref, winner);
            const bool ok = j.model >= 0 ? SameSymbol(got, j.model) : j.bars ? winner < 0 : got < 0;
            right += ok;
            // A symbol taken for another costs more than one rejected.
            const bool confused = j.model >= 0 && got >= 0 && !ok;
            const double errorWeight = confused ? kConfusionWeight : 1.0;
            confusions += confused;
            if (j.model < 0)
                ++why[ok ? 0 : 5];
            else
                ++why[ok                                                          ? 0
                      : !j.fits[j.model]                                          ? 1
                      : sc.states[j.model] < 4 - ref.fix.vFlexibilityVar[j.model] ? 2
                      : winner < 0                                                ? 3
                                                                                  : 4];
            const int T = static_cast<int>(j.o.seq.size());
            auto push = [&](int m, double w) {
                for (int t = 0; t < T; ++t)
                    delta[m][j.o.seq[static_cast<size_t>(t)] - '0'][paths[m][t]] += w / T;
            };
            if (ok) {
                // A narrow win is pushed apart as if it were lost.
                if (j.model < 0) continue;
                int rival = -1;
                for (int m = 0; m < kModels; ++m)
                    if (!SameSymbol(m, j.model) && sc.states[m] >= 4 - ref.fix.vFlexibilityVar[m] &&
                        (rival < 0 || sc.lik[m] > sc.lik[rival]))
                        rival = m;
                if (rival >= 0 && sc.lik[got] - sc.lik[rival] < kRefineMargin) {
                    push(rival, -0.5);
                    push(got, 0.5);
                }
                continue;
            }
            // A winner of the same symbol is lowered too when it fails its
            // own checks (M begun at the top against M begun at the bottom).
            if (winner >= 0 && winner != j.model) push(winner, -errorWeight);
            // The true model is raised when its own checks would let it win.
            if (j.model >= 0 && j.fits[j.model]) push(j.model, errorWeight);
        }
        const double score =
            static_cast<double>(right) - (kConfusionWeight - 1.0) * static_cast<double>(confusions);
        if (keeps && score > bestScore) {
            bestScore = score;
            for (int m = 0; m < kModels; ++m)
                for (int c = 0; c < kChars; ++c)
                    for (int s = 0; s < kStates; ++s) out.obs[m][c][s] = h[m].mSObsMat[c][s];
        }
        if (getenv("STROKE_GEN_VERBOSE") != nullptr)
            fprintf(stderr,
                    "refinement pass %d: %ld of %zu decided rightly; unfit %ld short %ld none %ld "
                    "beaten %ld accepted %ld; confused %ld; acceptance drawings lost %d\n",
                    pass, right, judged.size(), why[1], why[2], why[3], why[4], why[5], confusions,
                    lost);
        apply(step);
    }
}

}  // namespace

void Estimate(const std::vector<Drawn>& data, const std::vector<SyntheticDrawing>& synthetic,
              Tables& out) {
    HMMAlphabetTag alphabet;
    for (int k = 0; k < kChars; ++k) alphabet.Vector[k] = static_cast<char>('0' + k);
    alphabet.nLength = kChars;
    static ViterbiWorkingMemoryTag mem;

    std::vector<std::vector<Observed>> byModel(kModelsOfLetters);
    ForEachTraining(data, [&](int m, const Drawn& d) {
        byModel[static_cast<size_t>(m)].push_back(Observe(d.points, alphabet));
    });

    for (int m = 0; m < kModels; ++m) {
        const std::vector<Observed>& obs = byModel[static_cast<size_t>(m)];

        // First pass: each string cut into four equal parts, one per state.
        double count[kChars][kStates] = {};
        for (const Observed& o : obs) {
            const int T = static_cast<int>(o.seq.size());
            for (int t = 0; t < T; ++t)
                count[o.seq[static_cast<size_t>(t)] - '0']
                     [std::min(kStates - 1, kStates * t / T)] += 1.0;
        }
        const float(*fixed)[kStates] = m == 0 ? g_ObsmatMatrix[0] : nullptr;
        Normalise(count, fixed, out.obs[m]);

        // Then the best state paths under the given prior and transitions.
        HMMParamSetFLOAT h;
        memset(&h, 0, sizeof(h));
        memcpy(h.vPrior, g_PriorVectors[m], sizeof(h.vPrior));
        memcpy(h.mTransMat, g_TransmatMatrix[m], sizeof(h.mTransMat));
        for (int pass = 0; pass < kEstimationPasses; ++pass) {
            memcpy(h.mSObsMat, out.obs[m], sizeof(h.mSObsMat));
            memset(count, 0, sizeof(count));
            for (const Observed& o : obs) {
                float medians[kStates] = {};
                std::string seq = o.seq;
                const int T = static_cast<int>(seq.size());
                if (T < 2) continue;
                if (ViterbiMedianFLOAT(seq.data(), T, -1, alphabet, &mem, medians, &h) ==
                    LEAST_LIKELY)
                    continue;
                for (int t = 0; t < T; ++t)
                    count[seq[static_cast<size_t>(t)] - '0'][mem.vectQOPTIM[t]] += 1.0;
            }
            Normalise(count, fixed, out.obs[m]);
        }

        // Path centroids: seeded along the first drawing, refined over all
        // the drawings of both directions, which share them.
        if (m == 0 || m >= 9 || obs.empty()) continue;
        std::vector<float> all;
        for (const Observed& o : obs) all.insert(all.end(), o.traj.begin(), o.traj.end());
        if (m >= 6)
            for (const Observed& o : byModel[static_cast<size_t>(m + 3)])
                all.insert(all.end(), o.traj.begin(), o.traj.end());
        const int F = static_cast<int>(obs[0].traj.size() / 2);
        const int stride = static_cast<int>(static_cast<float>(F) / 12.0f);
        for (int i = 0; i < kCentroids; ++i) {
            out.path[m][i][0] = obs[0].traj[static_cast<size_t>(2 * i * stride)];
            out.path[m][i][1] = obs[0].traj[static_cast<size_t>(2 * i * stride + 1)];
        }
        Kmeans(all, out.path[m]);
    }
    memcpy(out.path[0], g_PathMatrix[0], sizeof(out.path[0]));
    for (int m = 9; m < kModels; ++m) memcpy(out.path[m], out.path[m - 3], sizeof(out.path[m]));

    const Reference ref;
    std::vector<Judged> judged;
    for (const Drawn& d : data) {
        if (HeldOutWriter(d.writer)) continue;
        const int m = ModelOf(d);
        judged.push_back(Judge(d.points, m, out, alphabet, ref));
        if (m >= 0 && Mirrorable(d.label)) {
            const Drawn r = Mirrored(d);
            judged.push_back(Judge(r.points, ModelOf(r), out, alphabet, ref));
        }
    }
    for (const SyntheticDrawing& d : synthetic) {
        judged.push_back(Judge(d.points, d.model, out, alphabet, ref));
        judged.back().bars = d.userShape;
    }
    // The acceptance check of the tables: each model's most typical drawing
    // at several samplings and sizes, and the clean shapes.
    std::vector<Judged> acceptance;
    for (int m = 0; m < kModels; ++m) {
        const Stroke typical = Typical(data, m);
        for (int points : {30, 50, 80})
            for (int size : {200, 500}) {
                if (!typical.empty())
                    acceptance.push_back(
                        Judge(Redrawn(typical, points, size, 40, 60), m, out, alphabet, ref));
                acceptance.push_back(
                    Judge(Template(m, points, size, 40, 60), m, out, alphabet, ref));
            }
    }
    Refine(judged, acceptance, ref, out);
}

void ReportCeiling(const std::vector<Drawn>& data, FILE* f) {
    static GestureDetectorTrajectory det;
    HMMAlphabetTag alphabet;
    for (int k = 0; k < kChars; ++k) alphabet.Vector[k] = static_cast<char>('0' + k);
    alphabet.nLength = kChars;
    Reference ref;
    const int own = ref.fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH;
    constexpr int kPercents[] = {30, 40, 50, 100};
    constexpr int kNp = 4;
    // Per model: drawings, own shape rule, own length at each percent, both
    // at the reference percent, found, and found among those that pass both.
    long n[kModels] = {}, shape[kModels] = {}, length[kModels][kNp] = {}, both[kModels] = {},
         bothAt[kModels][kNp] = {}, found[kModels] = {}, foundFit[kModels] = {};
    auto judge = [&](const Stroke& raw, int m) {
        const Stroke s = AsDriverKeeps(raw);
        const Observed o = Observe(s, alphabet);
        std::vector<int16_t> list;
        for (auto [x, y] : s) list.push_back(x), list.push_back(y);
        ARCCriteriaSet arc;
        memset(&arc, 0, sizeof(arc));
        CustGestVarContainer unused;
        memset(&unused, 0, sizeof(unused));
        int err = 0;
        uint8_t flags[STROKE_INCLUDED_FLAGS];
        memset(flags, 1, sizeof(flags));
        det.init(err, 0, flags);
        memcpy(det.m_vectCurrentTraj, o.traj.data(), o.traj.size() * sizeof(float));
        const bool sh = det.EvalHeuristicaly(m, nullptr, static_cast<int>(o.traj.size() / 2)) == m;
        bool lenOwn = false;
        for (int k = 0; k < kNp; ++k) {
            arc.nFixSetPercentAcceptTotalTrajLength = kPercents[k];
            const bool ok =
                EvaluateSingleStrokeTrajectory(list.data(), static_cast<int>(list.size()), m + 1,
                                               kModels, g_vfFixSetTrjLens, unused, arc) != 0;
            length[m][k] += ok;
            bothAt[m][k] += ok && sh;
            if (kPercents[k] == own) lenOwn = ok;
        }
        const int r = Classify(raw, ref);
        const bool hit =
            r >= 1 && r <= 9 &&
            g_EngineIndexSymbolId[r + 1] == g_EngineIndexSymbolId[EngineIndexOf(m) + 1];
        ++n[m];
        shape[m] += sh;
        both[m] += sh && lenOwn;
        found[m] += hit;
        foundFit[m] += hit && sh && lenOwn;
    };
    for (const Drawn& d : data) {
        if (!HeldOutWriter(d.writer)) continue;
        const int m = ModelOf(d);
        if (m < 0) continue;
        judge(d.points, m);
        if (Mirrorable(d.label)) {
            const Drawn r = Mirrored(d);
            judge(r.points, ModelOf(r));
        }
    }
    auto pc = [](long a, long b) {
        return b > 0 ? 100.0 * static_cast<double>(a) / static_cast<double>(b) : 0.0;
    };
    fprintf(f,
            "held-out drawings that can pass their own model's checks (%%): shape rule, length "
            "within 30/40/50/100 %%, both at %d %%, both at 30/40/50/100 %%; found; found among "
            "those passing both\n",
            own);
    long tn = 0, tb = 0, tf = 0, tff = 0, tba[kNp] = {};
    for (int m = 0; m < kModels; ++m) {
        fprintf(f,
                "model %2d n %4ld shape %5.1f length %5.1f %5.1f %5.1f %5.1f both %5.1f | %5.1f "
                "%5.1f %5.1f %5.1f | found %5.1f | found of both %5.1f\n",
                m, n[m], pc(shape[m], n[m]), pc(length[m][0], n[m]), pc(length[m][1], n[m]),
                pc(length[m][2], n[m]), pc(length[m][3], n[m]), pc(both[m], n[m]),
                pc(bothAt[m][0], n[m]), pc(bothAt[m][1], n[m]), pc(bothAt[m][2], n[m]),
                pc(bothAt[m][3], n[m]), pc(found[m], n[m]), pc(foundFit[m], both[m]));
        tn += n[m], tb += both[m], tf += found[m], tff += foundFit[m];
        for (int k = 0; k < kNp; ++k) tba[k] += bothAt[m][k];
    }
    fprintf(f,
            "all      n %4ld both %5.1f | %5.1f %5.1f %5.1f %5.1f | found %5.1f | found of both "
            "%5.1f; pass both but lost %5.1f\n",
            tn, pc(tb, tn), pc(tba[0], tn), pc(tba[1], tn), pc(tba[2], tn), pc(tba[3], tn),
            pc(tf, tn), pc(tff, tb), pc(tb - tff, tn));
}

std::string Render(const Tables& t, const int (&trained)[12]) {
    std::string s;
    char b[256];
    s += "// Observation probabilities and path centroids of the built-in models.\n//\n";
    s += "// Written by tools/stroke_model_gen (do not edit by hand) from\n";
    s += "// tools/stroke_model_gen/data/unipen_feed.txt: real single-stroke drawings of\n";
    s += "// C c E e m M S s Z z V v O o W w resampled as the touch-to-wake feed delivers\n";
    s += "// them, the writers whose number is a multiple of 5 held out; V, W and circles\n";
    s += "// mirrored stand for the other direction. Scaled and quantised by the\n";
    s += "// library's own code, repeats removed; emissions estimated from the best state\n";
    s += "// paths with the given priors and transitions held fixed, every unseen\n";
    s += "// character given 1e-7; path centroids seeded along the first drawing and\n";
    s += "// refined by k-means over all (for V, circle and W over both directions).\n";
    s += "// Then 22 passes of discriminative refinement on the same writers and on\n";
    s += "// seeded synthetic drawings (100 of each kind: every model's symbol, lines,\n";
    s += "// taps, scribbles, L, N, U, 2 and users' triangles, stars and question\n";
    s += "// marks), through the detector's built-in pass with the reference criteria;\n";
    s += "// the writers' other letters and digits and the synthetic shapes stand for\n";
    s += "// no model, and a user's shape must be won by no model at all, since a\n";
    s += "// winner its checks reject still bars the user slots. Where a wrong model\n";
    s += "// wins, or the true one by less than 2 in log-likelihood, the winner's or\n";
    s += "// rival's emissions along its best path are lowered and the true model's\n";
    s += "// raised, ten times as much where a symbol is taken for another. Each pass\n";
    s += "// first wins back, by up to 8 steps on them alone, any acceptance drawing\n";
    s += "// (each model's most typical drawing and clean shape, redrawn) the\n";
    s += "// estimated tables found; the pass that decides most drawings rightly, a\n";
    s += "// symbol taken for another counting as ten wrong, with all of them found\n";
    s += "// is kept, every free entry at least 1e-9.\n";
    s += "// Model 0's first four characters and its\n";
    s += "// centroids are the system's own values; models 9, 10 and 11 use the\n";
    s += "// centroids of models 6, 7 and 8.\n";
    s += "// Drawings per model:";
    for (int m = 0; m < kModels; ++m) {
        snprintf(b, sizeof(b), " %d", trained[m]);
        s += b;
    }
    s += ".\n//\n";
    s += "// Data: UNIPEN Train-R01/V07, I. Guyon, L. Schomaker, R. Plamondon, M. Liberman\n";
    s += "// and S. Janet, UNIPEN project of on-line data exchange and recognizer\n";
    s += "// benchmarks, ICPR 1994; CC BY 4.0.\n";
    s += "#include \"stroke_models.h\"\n\n";
    s += "const float "
         "g_ObsmatMatrix[STROKE_BUILTIN_MODELS][AUE_STROKE_ALPHABET_SIZE][AUE_STROKE_HMM_STATES] = "
         "{\n";
    for (int m = 0; m < kModels; ++m) {
        s += "{\n";
        for (int c = 0; c < kChars; ++c) {
            s += "{";
            for (int j = 0; j < kStates; ++j) {
                FormatFloat(s, t.obs[m][c][j]);
                s += j + 1 < kStates ? ", " : "";
            }
            s += "},\n";
        }
        s += "},\n";
    }
    s += "};\n\n";
    s += "const float g_PathMatrix[STROKE_BUILTIN_MODELS][AUE_STROKE_PATH_CENTROIDS][2] = {\n";
    for (int m = 0; m < kModels; ++m) {
        s += "{";
        for (int i = 0; i < kCentroids; ++i) {
            s += "{";
            FormatFloat(s, t.path[m][i][0]);
            s += ", ";
            FormatFloat(s, t.path[m][i][1]);
            s += i + 1 < kCentroids ? "}, " : "}";
        }
        s += "},\n";
    }
    s += "};\n";
    return s;
}

Reference::Reference() {
    namespace ref = auecfg::stroke;
    memset(&fix, 0, sizeof(fix));
    memset(&custom, 0, sizeof(custom));
    for (int i = 0; i < kModels; ++i) {
        fix.vDistMax[i] = ref::kDistMax;
        fix.vPathThresh[i] = ref::kPathThresh[i];
        fix.vFlexibilityVar[i] = ref::kFlexibility[i];
    }
    fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH = ref::kBuiltInLengthPercent;
    fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW = ref::kLikelihoodWindow;
    fix.sGestureParams.PARAM_BESTMATCH_WINDOW_SIZE = ref::kBestMatchWindow;
    fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN = ref::kFixSetIn;
    memset(included, 1, sizeof(included));
}

int StrokeList(const Stroke& s, int16_t* list) {
    int n = 0;
    for (const auto& [x, y] : s) {
        if (n + 6 > STROKE_DETECTOR_MAX_VALUES) break;
        list[n++] = x;
        list[n++] = y;
    }
    list[n++] = STROKE_END_MARKER;
    list[n++] = STROKE_END_MARKER;
    list[n++] = STROKE_LIST_END_MARKER;
    list[n++] = STROKE_LIST_END_MARKER;
    return n;
}

int Classify(const Stroke& s, Reference& ref) {
    int16_t list[STROKE_DETECTOR_MAX_VALUES];
    const int n = StrokeList(s, list);
    return RnqEvaluateSingleInput(list, n, ref.fix, ref.custom, ref.included[0]);
}

int EngineIndexOf(int model) {
    return model >= 0 && model < kModels ? g_ModelEngineIndex[model] : -1;
}

}  // namespace stroke_gen
