// Ground truth on the host side: the screen mapping of the reference
// configuration, and a matcher that scores reported touches against the
// contacts a scene put on the panel.
//
// Matching, frame by frame: every (truth, report) pair within the gate,
// nearest first, each truth and each report used once. A report is one
// touch from the frame its id appears to the frame it is gone; truth
// contacts are touches by their ids. Per touch that gives:
// - position error of each matched frame (screen pixels, and the same in
//   sensor pitches: dx and dy each divided by that axis' pitch), kept apart
//   for truth positions inside `interior` and outside it;
// - ID switches: the report matched to a truth contact changes;
// - missed touches: truth contacts no report was ever matched to;
// - ghost touches: reports never matched to any truth contact;
// - touch-down latency: frames from a contact's first frame to its first
//   matched one; lift latency: frames from its last frame to the last frame
//   of the report last matched to it (negative when the report ended first).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "algocfg/algocfg.h"
#include "controller/panel_scenes.h"

namespace truth {

// The node -> screen mapping of the reference configuration of `panel`,
// read from the sub-packet touchd sends: screen size, pixel and sensor
// pitches, the node offset, flips and swap, with the sensor-to-pixel scale
// kept to the 1/16 pixel the centroid works in.
sim::ScreenMap ReferenceScreenMap(const algocfg::Panel& panel = {});

struct Report {
    int32_t id = 0;
    double x = 0, y = 0;
};

struct Truth {
    uint32_t id = 0;
    double x = 0, y = 0;
};

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct MatchOptions {
    double gate_px = 100;  // farthest a report may be from its contact
    double pitch_x_px = 1, pitch_y_px = 1;
    Rect interior{-1e9, -1e9, 1e9, 1e9};  // where position errors count against the targets
};

struct ErrorStats {
    size_t samples = 0;
    double median_px = 0, p95_px = 0;
    double median_pitch = 0, p95_pitch = 0;
};

struct Metrics {
    size_t frames = 0;
    ErrorStats interior, edge;
    int truth_touches = 0, reported_touches = 0;
    int id_switches = 0;
    int missed = 0;
    int ghosts = 0;
    int dropped_frames = 0;  // frames a contact went unmatched between its first and last match
    // Spread (pixels, the diagonal of the reports' bounding box) of the
    // positions reported for a contact while it rests, once it has stood
    // still for kSettleFrames; the largest over the contacts, 0 without rest.
    double rest_jitter_px = 0;
    size_t rest_samples = 0;        // reports that went into it
    std::vector<int> down_latency;  // per contact that was reported, script order
    std::vector<int> lift_latency;
    int down_latency_max() const;
    int lift_latency_max() const;
};

class Matcher {
  public:
    static constexpr int kSettleFrames = 10;
    explicit Matcher(const MatchOptions& o) : o_(o) {}
    // One frame: the contacts on the panel and the touches reported for it.
    void AddFrame(const std::vector<Truth>& truth, const std::vector<Report>& reports);
    Metrics Finish() const;

  private:
    struct TruthTrack {
        uint32_t first = 0, last = 0;  // frames on the panel
        bool matched = false;
        uint32_t first_match = 0, last_match = 0;
        size_t last_report = 0;  // report touch last matched
        int switches = 0;
        int matched_frames = 0;
        bool interior_seen = false;
        double tx = 0, ty = 0;  // the truth's last position
        int still = 0;          // frames it has not moved
        bool rest_seen = false;
        double rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;  // reports in this spell of rest
        double rest_max = 0;                        // the widest spell so far
        size_t rest_reports = 0;
    };
    struct ReportTrack {
        uint32_t first = 0, last = 0;
        bool matched = false;
    };

    MatchOptions o_;
    uint32_t frame_ = 0;
    std::map<uint32_t, TruthTrack> truths_;
    std::vector<uint32_t> truth_order_;
    std::vector<ReportTrack> reports_;              // every report touch so far
    std::map<int32_t, size_t> live_reports_;        // id -> report touch present last frame
    std::vector<double> err_px_[2], err_pitch_[2];  // [0] interior, [1] edge
};

// "p50 12.3 px ..." for logs.
std::string Describe(const Metrics& m);

}  // namespace truth
