// Ground truth on the host side (see truth.h).
#include "truth/truth.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace truth {

namespace {

// Derives a screen map from a panel's reference configuration and scores reported touches against
// known true ones. Matcher::AddFrame takes one frame of truth and reports, extends the tracks kept
// by id, pairs the two sides by distance and stores the errors. Finish then turns the stored
// tracks and errors into Metrics, which Describe prints as one line. Latencies and dropped frames
// are differences of the frame counter that AddFrame advances, so frames with no touches have to
// be passed in as well.
constexpr uint32_t kGeometryMap = algocfg::kContainerId;
constexpr uint32_t kTxPixels = 0x102, kRxPixels = 0x103;
constexpr uint32_t kPixelPitchTx = 0x104, kPixelPitchRx = 0x105;
constexpr uint32_t kSensorPitchTx = 0x106, kSensorPitchRx = 0x107;
constexpr uint32_t kOffsetTx = 0x108, kOffsetRx = 0x109;
constexpr uint32_t kSwapXY = 0x10A, kFlipX = 0x10B, kFlipY = 0x10C;
// The centroid's fixed point: 1/16 pixel.
constexpr float kQ4 = 16.0f;

// Returns the first entry with this id, or null. The pointer leads into the caller's vector and
// lasts only as long as that does.
const cfgpkt::Entry* find(const std::vector<cfgpkt::Entry>& entries, uint32_t id) {
    for (const cfgpkt::Entry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

float floatOf(const cfgpkt::Entry* e) {
    // A missing entry or a payload that is too short reads as 0, which ReferenceScreenMap relies
    // on when it tests the pitches.
    float v = 0;
    if (e != nullptr && e->payload.size() >= sizeof v) memcpy(&v, e->payload.data(), sizeof v);
    return v;
}

int32_t intOf(const cfgpkt::Entry* e) {
    int32_t v = 0;
    if (e != nullptr && e->payload.size() >= sizeof v) memcpy(&v, e->payload.data(), sizeof v);
    return v;
}

bool boolOf(const cfgpkt::Entry* e) {
    return e != nullptr && !e->payload.empty() && e->payload[0] != 0;
}

// Nearest rank.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The rank is rounded up: 10 values at p 0.95 give ceil(9.5) = 10, the largest, and at p 0.5
    // the 5th, with no averaging of neighbours.
    size_t k = static_cast<size_t>(ceil(p * static_cast<double>(v.size())));
    if (k < 1) k = 1;
    return v[std::min(k, v.size()) - 1];
}

ErrorStats stats(const std::vector<double>& px, const std::vector<double>& pitch) {
    ErrorStats s;
    // AddFrame appends to both error lists together, so one count serves for pixels and pitch.
    s.samples = px.size();
    s.median_px = percentile(px, 0.5);
    s.p95_px = percentile(px, 0.95);
    s.median_pitch = percentile(pitch, 0.5);
    s.p95_pitch = percentile(pitch, 0.95);
    return s;
}

}  // namespace

sim::ScreenMap ReferenceScreenMap(const algocfg::Panel& panel) {
    const cfgpkt::SubPacket sub = algocfg::ReferenceSubPacket(panel);
    const cfgpkt::Entry* map = find(sub.entries, kGeometryMap);
    // An empty list stands in for a missing geometry map, so every lookup below finds nothing and
    // reads as zero or false.
    static const std::vector<cfgpkt::Entry> kNone;
    const std::vector<cfgpkt::Entry>& e = map != nullptr ? map->children : kNone;
    sim::ScreenMap m;
    const float pixTx = floatOf(find(e, kPixelPitchTx)), pixRx = floatOf(find(e, kPixelPitchRx));
    const float senTx = floatOf(find(e, kSensorPitchTx)), senRx = floatOf(find(e, kSensorPitchRx));
    // The pitches are divisors here, so all four must be positive; otherwise scales and offsets
    // keep the values ScreenMap starts with.
    if (pixTx > 0 && pixRx > 0 && senTx > 0 && senRx > 0) {
        // Whole 1/16 pixels per node, as the centroid scales.
        m.x_per_col = floor(static_cast<double>(kQ4 * senRx / pixRx)) / kQ4;
        // A sensor pitch of 4 over a pixel pitch of 0.06 is 1066.67 sixteenths, floored to 1066:
        // 66.625 pixels per row instead of 66.667.
        m.y_per_row = floor(static_cast<double>(kQ4 * senTx / pixTx)) / kQ4;
        // Dividing by the sensor pitch turns the offset into a number of nodes.
        m.col_offset = static_cast<double>(floatOf(find(e, kOffsetRx)) / senRx);
        m.row_offset = static_cast<double>(floatOf(find(e, kOffsetTx)) / senTx);
    }
    m.width_px = intOf(find(e, kRxPixels));
    m.height_px = intOf(find(e, kTxPixels));
    m.swap_xy = boolOf(find(e, kSwapXY));
    m.flip_x = boolOf(find(e, kFlipX));
    m.flip_y = boolOf(find(e, kFlipY));
    return m;
}

int Metrics::down_latency_max() const {
    return down_latency.empty() ? 0 : *std::max_element(down_latency.begin(), down_latency.end());
}

int Metrics::lift_latency_max() const {
    return lift_latency.empty() ? 0 : *std::max_element(lift_latency.begin(), lift_latency.end());
}

void Matcher::AddFrame(const std::vector<Truth>& truth, const std::vector<Report>& reports) {
    const uint32_t f = frame_++;
    // Report touches: an id present in the last frame continues its touch.
    std::map<int32_t, size_t> live;
    // For each report of this frame, the index of its track in reports_; the pairing below needs
    // it.
    std::vector<size_t> touchOf(reports.size());
    for (size_t i = 0; i < reports.size(); ++i) {
        const int32_t id = reports[i].id;
        auto it = live.find(id);
        if (it != live.end()) {
            touchOf[i] = it->second;  // the same id twice in a frame: one touch
            continue;
        }
        // Only the previous frame's ids are searched, so an id that is absent for one frame comes
        // back as a new touch.
        auto prev = live_reports_.find(id);
        size_t k;
        if (prev != live_reports_.end()) {
            k = prev->second;
        } else {
            k = reports_.size();
            reports_.push_back(ReportTrack{.first = f, .last = f, .matched = false});
        }
        reports_[k].last = f;
        live[id] = k;
        touchOf[i] = k;
    }
    live_reports_ = std::move(live);

    for (const Truth& t : truth) {
        // Truth tracks are never removed, so a true id that pauses and returns continues its old
        // track, unlike a report id.
        auto [it, fresh] = truths_.try_emplace(t.id);
        TruthTrack& tt = it->second;
        if (fresh) {
            tt.first = f;
            truth_order_.push_back(t.id);
        }
        // The test of fresh comes first because a new track has no earlier position to compare.
        // still then counts the frames in a row without any movement.
        const bool moved = fresh || t.x != tt.tx || t.y != tt.ty;
        tt.still = moved ? 0 : tt.still + 1;
        if (moved) tt.rest_seen = false;  // a new spell of rest starts
        tt.tx = t.x;
        tt.ty = t.y;
        tt.last = f;
    }

    // Nearest pairs first.
    struct Pair {
        double d;
        size_t t, r;
    };
    std::vector<Pair> pairs;
    for (size_t ti = 0; ti < truth.size(); ++ti)
        for (size_t ri = 0; ri < reports.size(); ++ri) {
            const double d = hypot(reports[ri].x - truth[ti].x, reports[ri].y - truth[ti].y);
            if (d <= o_.gate_px) pairs.push_back(Pair{d, ti, ri});
        }
    // A stable sort leaves equally distant pairs in truth order, then report order, so the pairing
    // is repeatable.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.d < b.d; });
    std::vector<bool> tUsed(truth.size()), rUsed(reports.size());
    for (const Pair& p : pairs) {
        // Each side is used once. If report 1 is 1 px from B and 2 px from A, B takes it and A
        // gets its next nearest free report within the gate.
        if (tUsed[p.t] || rUsed[p.r]) continue;
        tUsed[p.t] = rUsed[p.r] = true;
        const Truth& t = truth[p.t];
        const Report& r = reports[p.r];
        TruthTrack& tt = truths_[t.id];
        const size_t rk = touchOf[p.r];
        // Tracks are compared, not ids: a report that drops out for a frame and returns under the
        // same id still counts as a switch.
        if (!tt.matched) {
            tt.matched = true;
            tt.first_match = f;
        } else if (tt.last_report != rk) {
            ++tt.switches;
        }
        tt.last_match = f;
        tt.last_report = rk;
        ++tt.matched_frames;
        if (tt.still >= kSettleFrames) {
            if (!tt.rest_seen) {
                tt.rx0 = tt.rx1 = r.x;
                tt.ry0 = tt.ry1 = r.y;
                tt.rest_seen = true;
            }
            tt.rx0 = std::min(tt.rx0, r.x);
            tt.rx1 = std::max(tt.rx1, r.x);
            tt.ry0 = std::min(tt.ry0, r.y);
            tt.ry1 = std::max(tt.ry1, r.y);
            // Jitter is the diagonal of the box around the reports of one spell of rest. The box
            // restarts with each spell, while rest_max keeps the largest.
            tt.rest_max = std::max(tt.rest_max, hypot(tt.rx1 - tt.rx0, tt.ry1 - tt.ry0));
            ++tt.rest_reports;
        }
        reports_[rk].matched = true;
        const double dx = r.x - t.x, dy = r.y - t.y;
        // The true position decides between interior (0) and edge (1), however far off the report
        // is.
        const int where = o_.interior.contains(t.x, t.y) ? 0 : 1;
        err_px_[where].push_back(hypot(dx, dy));
        const double px = o_.pitch_x_px > 0 ? o_.pitch_x_px : 1;
        const double py = o_.pitch_y_px > 0 ? o_.pitch_y_px : 1;
        err_pitch_[where].push_back(hypot(dx / px, dy / py));
    }
}

Metrics Matcher::Finish() const {
    Metrics m;
    m.frames = frame_;
    m.interior = stats(err_px_[0], err_pitch_[0]);
    m.edge = stats(err_px_[1], err_pitch_[1]);
    m.truth_touches = static_cast<int>(truths_.size());
    m.reported_touches = static_cast<int>(reports_.size());
    for (uint32_t id : truth_order_) {
        const TruthTrack& t = truths_.at(id);
        if (!t.matched) {
            ++m.missed;
            continue;
        }
        m.id_switches += t.switches;
        m.rest_jitter_px = std::max(m.rest_jitter_px, t.rest_max);
        m.rest_samples += t.rest_reports;
        // Frames without a match inside the matched span: first match 3, last match 10 and 6
        // matched frames give 8 - 6 = 2.
        m.dropped_frames += static_cast<int>(t.last_match - t.first_match + 1) - t.matched_frames;
        m.down_latency.push_back(static_cast<int>(t.first_match - t.first));
        // Measured on the last track matched to this touch; it is negative when the reports end
        // before the truth does.
        m.lift_latency.push_back(static_cast<int>(reports_[t.last_report].last) -
                                 static_cast<int>(t.last));
    }
    for (const ReportTrack& r : reports_)
        if (!r.matched) ++m.ghosts;
    return m;
}

std::string Describe(const Metrics& m) {
    char b[512];
    snprintf(b, sizeof b,
             "frames %zu, touches %d truth / %d reported, error p50 %.2f px (%.3f pitch) p95 %.2f "
             "px (%.3f pitch) over %zu, edge p95 %.2f px over %zu, id switches %d, missed %d, "
             "ghosts %d, dropped frames %d, down latency max %d, lift latency max %d, rest jitter "
             "%.2f px",
             m.frames, m.truth_touches, m.reported_touches, m.interior.median_px,
             m.interior.median_pitch, m.interior.p95_px, m.interior.p95_pitch, m.interior.samples,
             m.edge.p95_px, m.edge.samples, m.id_switches, m.missed, m.ghosts, m.dropped_frames,
             m.down_latency_max(), m.lift_latency_max(), m.rest_jitter_px);
    return b;
}

}  // namespace truth
