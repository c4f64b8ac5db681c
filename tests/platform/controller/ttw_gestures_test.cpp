// The touch-to-wake gestures of the scenes, as any simulated Kord sees them:
// which scenes hold a double tap or a symbol, the feed words of a symbol and
// its truth in screen pixels.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "controller/panel_scenes.h"
#include "controller/ttw_gestures.h"

namespace {

using Kind = sim::TtwGesture::Kind;

constexpr uint16_t kTx = 16, kRx = 10;
constexpr double kWidthPx = 1080, kHeightPx = 2160;

sim::ScreenMap screen() {
    sim::ScreenMap m;
    // Screen X runs along the kRx columns and Y along the kTx rows: 1080 / 10 = 108 pixels per
    // column and 2160 / 16 = 135 per row.
    m.x_per_col = kWidthPx / kRx;
    m.y_per_row = kHeightPx / kTx;
    m.width_px = kWidthPx;
    m.height_px = kHeightPx;
    return m;
}

struct SceneGestures {
    const char* scene;
    // With 0 here the kind and strokes below are fillers that the test does not read.
    size_t gestures;
    Kind kind;
    size_t strokes;
};

TEST(TtwGestures, TheTouchToWakeScenesHoldTheirGesture) {
    const SceneGestures cases[] = {{"double-tap", 1, Kind::kDoubleTap, 2},
                                   {"symbol-c", 1, Kind::kSymbol, 1},
                                   {"symbol-v", 1, Kind::kSymbol, 1},
                                   {"symbol-x", 1, Kind::kSymbol, 2},
                                   {"symbol-e", 1, Kind::kSymbol, 1},
                                   {"symbol-m", 1, Kind::kSymbol, 1},
                                   {"symbol-s", 1, Kind::kSymbol, 1},
                                   {"symbol-z", 1, Kind::kSymbol, 1},
                                   {"symbol-w", 1, Kind::kSymbol, 1},
                                   {"symbol-w-back", 1, Kind::kSymbol, 1},
                                   {"symbol-v-back", 1, Kind::kSymbol, 1},
                                   {"symbol-circle-ccw", 1, Kind::kSymbol, 1},
                                   {"symbol-circle-cw", 1, Kind::kSymbol, 1},
                                   // Taps far apart are no double tap.
                                   {"tap", 0, Kind::kSymbol, 0},
                                   {"none", 0, Kind::kSymbol, 0}};
    for (const SceneGestures& k : cases) {
        SCOPED_TRACE(k.scene);
        sim::SceneScript s;
        ASSERT_TRUE(sim::make_scene(k.scene, kTx, kRx, &s));
        const std::vector<sim::TtwGesture> g = sim::ttw_gestures(s.contacts);
        ASSERT_EQ(g.size(), k.gestures);
        if (k.gestures == 0) continue;
        EXPECT_EQ(g[0].kind, k.kind);
        EXPECT_EQ(g[0].strokes.size(), k.strokes);
        EXPECT_FALSE(g[0].multi_finger);
        EXPECT_GT(g[0].report_us, g[0].end_us);
        EXPECT_LE(g[0].report_us, s.length_us) << "reported before the scene ends";
        for (const auto& stroke : g[0].strokes) {
            ASSERT_FALSE(stroke.empty());
            // The strokes of a double tap are taps, so only their being non-empty is asked.
            if (k.kind == Kind::kSymbol) {
                EXPECT_GE(stroke.size(), 10u) << "a stroke is drawn";
            }
        }
    }
    // Two fingers at once: a multi-finger gesture.
    sim::SceneScript pinch;
    ASSERT_TRUE(sim::make_scene("pinch", kTx, kRx, &pinch));
    const auto g = sim::ttw_gestures(pinch.contacts);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_TRUE(g[0].multi_finger);
}

// The example feed of two strokes; every stroke ended; what fits 602 words.
TEST(TtwGestures, FeedWordsFollowTheKordFormat) {
    using Units = std::vector<std::vector<std::pair<uint16_t, uint16_t>>>;
    const Units example = {{{1024, 512}, {512, 1024}}, {{2048, 4096}}};
    // The feed opens with 0xF001, gives each point as two words in the order of the pair, and
    // closes with 0x8001. The styles differ in the word between strokes: 0xC001 by default, and
    // with kEnded an end word from the same range as the last, here 0x8002.
    EXPECT_EQ(sim::ttw_feed_units(example),
              (std::vector<uint16_t>{0xF001, 1024, 512, 512, 1024, 0xC001, 2048, 4096, 0x8001}));
    EXPECT_EQ(sim::ttw_feed_units(example, sim::TtwFeedStyle::kEnded),
              (std::vector<uint16_t>{0xF001, 1024, 512, 512, 1024, 0x8002, 2048, 4096, 0x8001}));

    struct Fit {
        size_t points;   // in one stroke
        size_t strokes;  // of that many points
        size_t words;    // expected feed size
        size_t kept;     // points that made it
    };
    // A feed is one opening word, two words per point and one end word per stroke, at most 602 in
    // all. 300 points take 1 + 600 + 1 = 602, so the 301st is dropped; 40 strokes of one point
    // take 1 + 40 * 3 = 121. With four strokes of 100, the first two take 1 + 2 * 201 = 403, the
    // third keeps 99 points (403 + 198 + 1 = 602) and the fourth is left out: 299 points.
    const Fit fits[] = {
        {300, 1, 602, 300}, {301, 1, 602, 300}, {1, 40, 121, 40}, {100, 4, 602, 299}};
    for (const Fit& f : fits) {
        SCOPED_TRACE(std::to_string(f.points) + " x " + std::to_string(f.strokes));
        Units u(f.strokes, std::vector<std::pair<uint16_t, uint16_t>>(f.points, {100, 200}));
        const std::vector<uint16_t> w = sim::ttw_feed_units(u, sim::TtwFeedStyle::kEnded);
        EXPECT_EQ(w.size(), f.words);
        size_t kept = 0, ends = 0;
        for (size_t i = 1; i < w.size();) {
            // Index 0 is the opening word. From there a word from 0x8000 to 0x81FF ends a stroke
            // and any other begins a point of two words; the test points, 100 and 200, cannot be
            // mistaken for an end.
            if (w[i] >= 0x8000 && w[i] <= 0x81FF) {
                ++ends;
                ++i;
            } else {
                ++kept;
                i += 2;
            }
        }
        EXPECT_EQ(kept, f.kept);
        EXPECT_EQ(w.back() & 0xFE00, 0x8000) << "the last stroke is ended";
        EXPECT_GE(ends, 1u);
    }
}

TEST(TtwGestures, NodeCentresAreKordUnitsClampedToThePanel) {
    // A node's centre lies half a pitch in and a pitch is 128 units, so 7.25 gives 7.75 * 128 =
    // 992. Results are held between 0 and 16 * 128 = 2048, which is where -3.0 and 20.0 end up.
    const std::pair<double, uint16_t> cases[] = {{0.0, 64},    {-0.5, 0},    {-3.0, 0},
                                                 {15.5, 2048}, {20.0, 2048}, {7.25, 992}};
    for (const auto& [node, units] : cases) EXPECT_EQ(sim::ttw_units(node, kTx), units) << node;
}

// The feed scaled to the screen as the host does it (X from r, Y from t,
// 32-bit integer division) lands within a pixel and a half of the scene's
// truth.
TEST(TtwGestures, AFeedScaledToTheScreenIsTheTruthOfTheSymbol) {
    for (const char* name : {"symbol-c", "symbol-v", "symbol-x"}) {
        SCOPED_TRACE(name);
        sim::SceneScript s;
        ASSERT_TRUE(sim::make_scene(name, kTx, kRx, &s));
        const auto g = sim::ttw_gestures(s.contacts);
        ASSERT_EQ(g.size(), 1u);
        const std::vector<uint16_t> w = sim::ttw_feed(g[0], kTx, kRx);
        const auto truth = sim::ttw_truth(g[0], screen());
        ASSERT_EQ(w[0], 0xF001);
        size_t stroke = 0, point = 0, checked = 0;
        for (size_t i = 1; i < w.size();) {
            // Either kind of word closes a stroke; the feed must then have given as many points as
            // the truth has for that stroke, before the counters move on.
            if (w[i] == 0xC001 || (w[i] >= 0x8000 && w[i] <= 0x81FF)) {
                EXPECT_EQ(point, truth[stroke].size());
                ++stroke;
                point = 0;
                ++i;
                continue;
            }
            ASSERT_LT(i + 1, w.size());
            const uint32_t t = w[i], r = w[i + 1];
            // The division is done on unsigned integers before the cast, so the fraction is
            // dropped: r = 641 gives 692280 / 1280 = 540, not 540.84.
            const double x = static_cast<double>(r * 1080u / (128u * kRx));
            const double y = static_cast<double>(t * 2160u / (128u * kTx));
            ASSERT_LT(stroke, truth.size());
            ASSERT_LT(point, truth[stroke].size());
            // 1/128 of a pitch and the host's integer division.
            EXPECT_NEAR(x, truth[stroke][point].x, 1.5);
            EXPECT_NEAR(y, truth[stroke][point].y, 1.5);
            ++point;
            ++checked;
            i += 2;
        }
        // The stroke counter moves only on closing words, so this also shows that the last stroke
        // was closed; the count of points checked guards against a feed that passes by holding
        // next to nothing.
        EXPECT_EQ(stroke, truth.size());
        EXPECT_GT(checked, 10u);
    }
}

}  // namespace
