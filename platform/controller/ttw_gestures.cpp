// Touch-to-wake gestures of a scene (see ttw_gestures.h).
#include "controller/ttw_gestures.h"

#include <math.h>

#include <algorithm>

namespace sim {

namespace {

// One finger contact reduced to its times. `c` points into the caller's contact list, so a Touch
// must not outlive the ttw_gestures call that made it.
struct Touch {
    const Contact* c;
    uint64_t down, up;
    bool tap;
};

// Farthest distance from the touch-down point, not the length of the path: a finger that moves 2
// nodes out and comes back has travelled 2, so it can't pass for a still tap.
double travel(const Contact& c) {
    double most = 0;
    for (const PathPoint& p : c.path)
        most = std::max(most, hypot(p.row - c.path.front().row, p.col - c.path.front().col));
    return most;
}

// Positions at down, down + step and so on, strictly before the lift: a 50,000 us stroke at 16,667
// us gives three. `step` must not be 0, or the loop would never advance.
std::vector<TtwPoint> samples(const Touch& t, uint64_t step) {
    std::vector<TtwPoint> out;
    for (uint64_t at = t.down; at < t.up; at += step) {
        TtwPoint p;
        if (contact_position_at(*t.c, at, &p.row, &p.col)) out.push_back(p);
    }
    // Keeps every stroke at one point or more, even when no sample time gave a position.
    if (out.empty()) out.push_back({t.c->path.front().row, t.c->path.front().col});
    return out;
}

}  // namespace

std::vector<TtwGesture> ttw_gestures(const std::vector<Contact>& contacts,
                                     const TtwTiming& timing) {
    std::vector<Touch> touches;
    for (const Contact& c : contacts) {
        // A finger never lifted ends no gesture.
        if (c.kind != ContactKind::kFinger || c.path.empty() || c.lift_us <= c.path.front().t_us)
            continue;
        const uint64_t down = c.path.front().t_us;
        touches.push_back(
            Touch{&c, down, c.lift_us,
                  c.lift_us - down <= timing.tap_max_us && travel(c) <= timing.tap_still});
    }
    // The grouping below compares neighbours only, so it depends on this order; touches with equal
    // down times keep their input order.
    std::stable_sort(touches.begin(), touches.end(),
                     [](const Touch& a, const Touch& b) { return a.down < b.down; });
    const uint64_t step = timing.sample_us != 0 ? timing.sample_us : 1;
    std::vector<TtwGesture> out;
    for (size_t i = 0; i < touches.size();) {
        const Touch& a = touches[i];
        if (a.tap && i + 1 < touches.size()) {
            const Touch& b = touches[i + 1];
            const PathPoint& pa = a.c->path.front();
            const PathPoint& pb = b.c->path.front();
            // The order test comes before the unsigned subtraction, which would wrap for
            // overlapping taps. Those are no double tap.
            if (b.tap && b.down >= a.up && b.down - a.up <= timing.tap_gap_us &&
                hypot(pa.row - pb.row, pa.col - pb.col) <= timing.tap_radius) {
                TtwGesture g;
                g.kind = TtwGesture::Kind::kDoubleTap;
                g.start_us = a.down;
                g.end_us = b.up;
                g.report_us = b.up + timing.settle_us;
                g.strokes = {{{pa.row, pa.col}}, {{pb.row, pb.col}}};
                out.push_back(std::move(g));
                i += 2;
                continue;
            }
        }
        if (a.tap) {  // a single tap wakes nothing
            // Only this tap is passed over; the next touch can still open a double tap or a
            // symbol.
            ++i;
            continue;
        }
        TtwGesture g;
        g.kind = TtwGesture::Kind::kSymbol;
        g.start_us = a.down;
        g.end_us = a.up;
        g.strokes.push_back(samples(a, step));
        size_t j = i + 1;
        for (; j < touches.size(); ++j) {
            // Taps are not told apart here, so a dot set after a stroke joins the symbol, while a
            // tap before the first stroke does not.
            const Touch& n = touches[j];
            // With a last lift at 1,000,000 us and the default gap, a touch at 1,400,000 joins and
            // one at 1,600,000 starts afresh.
            if (n.down > g.end_us && n.down - g.end_us > timing.stroke_gap_us) break;
            if (n.down < g.end_us) g.multi_finger = true;
            // An earlier finger may lift after a later one, so the end is the latest lift so far.
            g.end_us = std::max(g.end_us, n.up);
            g.strokes.push_back(samples(n, step));
        }
        g.report_us = g.end_us + timing.settle_us;
        out.push_back(std::move(g));
        i = j;
    }
    return out;
}

// Node 3 gives 3.5 * 128 = 448. The result fits 16 bits for up to 511 lines (65,408).
uint16_t ttw_units(double node, uint16_t lines) {
    const double top = static_cast<double>(lines) * ttw::kUnitsPerPitch;
    const double v = std::clamp((node + 0.5) * ttw::kUnitsPerPitch, 0.0, top);
    return static_cast<uint16_t>(lround(v));
}

std::vector<uint16_t> ttw_feed_units(
    const std::vector<std::vector<std::pair<uint16_t, uint16_t>>>& strokes, TtwFeedStyle style,
    size_t max_words) {
    std::vector<uint16_t> w;
    if (max_words == 0) return w;
    w.push_back(ttw::kFeedHeader);
    for (size_t k = 0; k < strokes.size(); ++k) {
        // Every stroke keeps a word for its end.
        if (w.size() + 1 > max_words) break;
        size_t n = 0;
        for (const auto& [t, r] : strokes[k]) {
            // Two words for the point and one held back for the stroke's end. With max_words 6,
            // the header and two points take five, a third point is dropped and the end takes the
            // sixth.
            if (w.size() + 3 > max_words) break;
            w.push_back(t);
            w.push_back(r);
            ++n;
        }
        // A stroke also counts as last when its end word fills the feed, so a cut-off feed still
        // closes with an end word and not a separator.
        const bool last = k + 1 == strokes.size() || w.size() + 1 >= max_words;
        if (style == TtwFeedStyle::kSeparated && !last) {
            w.push_back(ttw::kStrokeSeparator);
        } else {
            // The count is capped at 511 so that it stays within the bits below the end marker;
            // three points give 0x8003.
            const size_t most = ttw::kStrokeEndLast - ttw::kStrokeEnd;
            w.push_back(static_cast<uint16_t>(ttw::kStrokeEnd | std::min(n, most)));
        }
    }
    return w;
}

std::vector<uint16_t> ttw_feed(const TtwGesture& g, uint16_t tx_lines, uint16_t rx_lines,
                               TtwFeedStyle style, size_t max_words) {
    std::vector<std::vector<std::pair<uint16_t, uint16_t>>> units;
    for (const auto& stroke : g.strokes) {
        auto& u = units.emplace_back();
        for (const TtwPoint& p : stroke)
            u.emplace_back(ttw_units(p.row, tx_lines), ttw_units(p.col, rx_lines));
    }
    return ttw_feed_units(units, style, max_words);
}

// Keeps the stroke and point order of ttw_feed, but has no word limit, so it can hold points that
// a full feed dropped.
std::vector<std::vector<TtwScreenPoint>> ttw_truth(const TtwGesture& g, const ScreenMap& m) {
    std::vector<std::vector<TtwScreenPoint>> out;
    for (const auto& stroke : g.strokes) {
        auto& s = out.emplace_back();
        for (const TtwPoint& p : stroke) {
            TtwScreenPoint q;
            m.to_screen(p.row, p.col, &q.x, &q.y);
            s.push_back(q);
        }
    }
    return out;
}

}  // namespace sim
