// Ground truth on the host side: the reference configuration's screen
// mapping against the algorithms' own centroid mapping, and the matcher on
// hand-made report and truth sequences.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "algo/vrex_centroid.h"
#include "algo/vrex_config.h"
#include "algocfg/algocfg.h"
#include "truth/truth.h"

namespace {

// A node centre (weights on one node) through the algorithms' centroid
// mapping, loaded from the same reference packet: the screen position in
// pixels the library reports for it.
TEST(ReferenceScreenMap, IsTheMappingTheCentroidUses) {
    algocfg::Panel large;
    large.afe.tx_count = 31;
    large.afe.rx_count = 32;
    for (const algocfg::Panel& panel : {algocfg::Panel{}, large}) {
        SCOPED_TRACE(std::to_string(panel.afe.tx_count) + "x" + std::to_string(panel.afe.rx_count));
        cfgpkt::Bytes payload = cfgpkt::EntryBytes(algocfg::ReferenceSubPacket(panel).entries);
        auto cfg = std::make_unique<vrex_config_type>();
        ASSERT_EQ(
            0, vrex_init_config(cfg.get(), payload.data(), static_cast<unsigned>(payload.size())));
        vrex_centroid_conncomp cc{};
        VREX_SCREEN screen{};
        ASSERT_EQ(0, vrex_centroid_conncomp_create(&cc, &cfg->lcd, 2, 2, 0, &screen));
        const sim::ScreenMap m = truth::ReferenceScreenMap(panel);
        EXPECT_EQ(m.width_px, cfg->lcd.numRxPixel);
        EXPECT_EQ(m.height_px, cfg->lcd.numTxPixel);
        const int rows = panel.afe.tx_count, cols = panel.afe.rx_count;
        for (const auto& [row, col] :
             {std::pair{0, 0}, {rows / 2, cols / 3}, {rows - 1, cols - 1}}) {
            const int64_t w = 1000;
            int32_t q[2] = {0, 0};
            ASSERT_EQ(0, vrex_centroid_pixmap(&cc, 0, 0, w * col, w * row, w, col, row, 1, q,
                                              VREX_TOOLTYPE_FINGER));
            double x = 0, y = 0;
            m.to_screen(row, col, &x, &y);
            // Q4 values truncate: within 1/16 pixel.
            EXPECT_NEAR(x, q[0] / 16.0, 1.0 / 16) << row << "," << col;
            EXPECT_NEAR(y, q[1] / 16.0, 1.0 / 16) << row << "," << col;
        }
        EXPECT_NEAR(m.pitch_x_px(),
                    static_cast<double>(cfg->lcd.sensorPitchRxUm / cfg->lcd.pixelPitchRxUm),
                    1.0 / 16);
        EXPECT_NEAR(m.pitch_y_px(),
                    static_cast<double>(cfg->lcd.sensorPitchTxUm / cfg->lcd.pixelPitchTxUm),
                    1.0 / 16);
        vrex_centroid_conncomp_destroy(&cc);
    }
}

// A frame of a hand-made sequence: truth contacts and reports.
struct Frame {
    std::vector<truth::Truth> truth;
    std::vector<truth::Report> reports;
};

struct Expect {
    int truth_touches, reported_touches, id_switches, missed, ghosts, dropped;
    std::vector<int> down, lift;
    size_t interior_samples, edge_samples;
    double median_px, p95_px;
};

struct Case {
    const char* what;
    std::vector<Frame> frames;
    Expect e;
};

truth::MatchOptions options() {
    truth::MatchOptions o;
    o.gate_px = 50;
    o.pitch_x_px = 10;
    o.pitch_y_px = 20;
    o.interior = truth::Rect{100, 100, 900, 900};
    return o;
}

// n frames of one contact `tid` at (x, y) with report `rid` offset by dx.
std::vector<Frame> steady(int n, uint32_t tid, int32_t rid, double x, double y, double dx) {
    std::vector<Frame> f(static_cast<size_t>(n));
    for (Frame& k : f) {
        k.truth = {{tid, x, y}};
        k.reports = {{rid, x + dx, y}};
    }
    return f;
}

std::vector<Frame> concat(std::vector<std::vector<Frame>> parts) {
    std::vector<Frame> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"tracked exactly",
                 steady(5, 1, 0, 500, 500, 0),
                 {1, 1, 0, 0, 0, 0, {0}, {0}, 5, 0, 0, 0}});
    c.push_back(
        {"offset by 3 px", steady(4, 1, 0, 500, 500, 3), {1, 1, 0, 0, 0, 0, {0}, {0}, 4, 0, 3, 3}});
    {
        // First report two frames late, last one three frames after the lift.
        std::vector<Frame> f = steady(6, 1, 4, 500, 500, 1);
        f[0].reports.clear();
        f[1].reports.clear();
        for (int i = 0; i < 3; ++i) f.push_back({{}, {{4, 501, 500}}});
        f.push_back({});
        c.push_back({"latencies", f, {1, 1, 0, 0, 0, 0, {2}, {3}, 4, 0, 1, 1}});
    }
    {
        // The report's id changes mid-touch: one switch, two report touches.
        std::vector<Frame> f = concat({steady(3, 1, 0, 500, 500, 0), steady(3, 1, 7, 500, 500, 0)});
        c.push_back({"id switch", f, {1, 2, 1, 0, 0, 0, {0}, {0}, 6, 0, 0, 0}});
    }
    {
        // Two fingers whose reports trade ids: a switch each.
        std::vector<Frame> f;
        for (int i = 0; i < 3; ++i)
            f.push_back({{{1, 300, 500}, {2, 600, 500}}, {{0, 300, 500}, {1, 600, 500}}});
        for (int i = 0; i < 3; ++i)
            f.push_back({{{1, 300, 500}, {2, 600, 500}}, {{1, 300, 500}, {0, 600, 500}}});
        c.push_back({"ids traded", f, {2, 2, 2, 0, 0, 0, {0, 0}, {0, 0}, 12, 0, 0, 0}});
    }
    {
        // A report far from every contact is a ghost, not a match.
        std::vector<Frame> f = steady(4, 1, 0, 500, 500, 0);
        f[1].reports.push_back({3, 800, 800});
        f[2].reports.push_back({3, 800, 800});
        c.push_back({"ghost", f, {1, 2, 0, 0, 1, 0, {0}, {0}, 4, 0, 0, 0}});
    }
    {
        // A contact no report comes near: missed; its report outside the gate is a ghost.
        std::vector<Frame> f = steady(4, 1, 0, 500, 500, 0);
        for (Frame& k : f) {
            k.truth.push_back({2, 200, 200});
            if (&k != &f[0]) k.reports.push_back({5, 200 + 60, 200});
        }
        c.push_back({"miss", f, {2, 2, 0, 1, 1, 0, {0}, {0}, 4, 0, 0, 0}});
    }
    {
        // A report that drops out for a frame mid-touch comes back as a new
        // touch with the same id: a dropped frame and a switch.
        std::vector<Frame> f = steady(5, 1, 2, 500, 500, 0);
        f[2].reports.clear();
        c.push_back({"drop-out", f, {1, 2, 1, 0, 0, 1, {0}, {0}, 4, 0, 0, 0}});
    }
    {
        // Errors at the edge are kept apart from the interior's.
        std::vector<Frame> f = concat({steady(2, 1, 0, 50, 500, 4), steady(2, 1, 0, 500, 500, 2)});
        c.push_back({"edge", f, {1, 1, 0, 0, 0, 0, {0}, {0}, 2, 2, 2, 2}});
    }
    {
        // Nothing on the panel and nothing reported.
        c.push_back({"empty", std::vector<Frame>(3), {0, 0, 0, 0, 0, 0, {}, {}, 0, 0, 0, 0}});
    }
    return c;
}

TEST(TruthMatcher, ScoresHandMadeSequences) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        truth::Matcher m(options());
        for (const Frame& f : c.frames) m.AddFrame(f.truth, f.reports);
        const truth::Metrics r = m.Finish();
        EXPECT_EQ(r.frames, c.frames.size());
        EXPECT_EQ(r.truth_touches, c.e.truth_touches);
        EXPECT_EQ(r.reported_touches, c.e.reported_touches);
        EXPECT_EQ(r.id_switches, c.e.id_switches);
        EXPECT_EQ(r.missed, c.e.missed);
        EXPECT_EQ(r.ghosts, c.e.ghosts);
        EXPECT_EQ(r.dropped_frames, c.e.dropped);
        EXPECT_EQ(r.down_latency, c.e.down);
        EXPECT_EQ(r.lift_latency, c.e.lift);
        EXPECT_EQ(r.interior.samples, c.e.interior_samples);
        EXPECT_EQ(r.edge.samples, c.e.edge_samples);
        EXPECT_DOUBLE_EQ(r.interior.median_px, c.e.median_px);
        EXPECT_DOUBLE_EQ(r.interior.p95_px, c.e.p95_px);
    }
}

// Errors in pitches: dx and dy over their own axis' pitch; percentiles by
// nearest rank.
TEST(TruthMatcher, PositionErrorsInPixelsAndPitches) {
    truth::Matcher m(options());
    for (int i = 1; i <= 20; ++i)
        m.AddFrame({{1, 500, 500}}, {{0, 500, 500.0 + i}});  // 1..20 px along y
    const truth::Metrics r = m.Finish();
    EXPECT_EQ(r.interior.samples, 20u);
    EXPECT_DOUBLE_EQ(r.interior.median_px, 10);
    EXPECT_DOUBLE_EQ(r.interior.p95_px, 19);
    EXPECT_DOUBLE_EQ(r.interior.median_pitch, 0.5);
    EXPECT_DOUBLE_EQ(r.interior.p95_pitch, 0.95);
    EXPECT_EQ(r.down_latency_max(), 0);
    EXPECT_NE(truth::Describe(r).find("id switches 0"), std::string::npos);
}

// Jitter counts the reports of a contact once it has stood still for the
// settling frames, per spell of rest: the move between two spells is not
// jitter, and neither are the first frames after a stop.
TEST(TruthMatcher, RestJitterIsTheSpreadOfEachSpellOfRest) {
    truth::Matcher m(options());
    const int settle = truth::Matcher::kSettleFrames;
    int f = 0;
    auto frame = [&](double tx, double rx, double ry) {
        m.AddFrame({{1, tx, 500}}, {{0, rx, ry}});
        ++f;
    };
    for (int i = 0; i < settle; ++i) frame(500, 500 + 8 * (i % 2), 500);  // settling: not counted
    for (int i = 0; i < 20; ++i) frame(500, 500 + (i % 2) * 3, 500 + (i % 3));  // 3 x 2 px box
    for (int i = 0; i < 30; ++i) frame(600, 600 + (i % 2), 500);  // another spell, 1 px
    truth::Metrics r = m.Finish();
    EXPECT_NEAR(r.rest_jitter_px, hypot(3, 2), 1e-9);
    EXPECT_EQ(r.rest_samples, static_cast<size_t>(20 + 30 - settle));
    // A contact that never rests has no jitter to report.
    truth::Matcher moving(options());
    for (int i = 0; i < 40; ++i) moving.AddFrame({{1, 500.0 + i, 500}}, {{0, 500.0 + i, 500}});
    r = moving.Finish();
    EXPECT_EQ(r.rest_samples, 0u);
    EXPECT_EQ(r.rest_jitter_px, 0);
}

}  // namespace
