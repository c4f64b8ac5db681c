// The scene library on the panel: every named script fits the panels it is
// made for, keeps its touch-downs, lifts and simultaneous fingers apart,
// renders its contacts where its truth says, loops with fresh ids, and its
// charger noise follows the scan frequency of the chip model.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bus_bytes.h"
#include "controller/panel_scenes.h"
#include "controller/sim_controller.h"
#include "controller/zrk20h_model.h"

namespace {

// Checks the scene scripts three ways: by reading their contacts and times, by sampling the truth
// they report, and by playing them on a panel model and reading the rendered counts. Tests build a
// SceneScript with make_scene, then hand it to truth_at or play_scene, stepping time in
// microseconds, usually by whole frames. Where both are used, the truth says where a finger is and
// the rendered image must agree. Image tests first remove noise or subtract a quiet panel built
// alike, so that exact counts can be compared. One test leaves the scripts aside and drives the
// chip model over the simulated bus, whose controller is shared and so is reset before and after.
struct PanelSize {
    uint16_t rows, cols;
};
constexpr PanelSize kPanels[] = {{24, 14}, {31, 32}};
// Times divided by this give frame numbers: 1000000 us falls in frame 120, which begins at 997440
// us.
constexpr uint64_t kFrameUs = 8312;  // 120 Hz

sim::ScreenMap nodes() {
    // With this map truth_at still fills in row and col, which are what the tests here compare;
    // the screen coordinates play no part.
    return sim::ScreenMap{};  // one pixel per node
}

TEST(PanelScenes, TheNamedScenesExist) {
    for (const char* name : {"tap",
                             "swipe",
                             "pinch",
                             "ten-fingers",
                             "edge-swipe",
                             "none",
                             "charger-noise",
                             "palm",
                             "water",
                             "display-noise",
                             "rest",
                             "double-tap",
                             "symbol-c",
                             "symbol-v",
                             "symbol-x",
                             "symbol-e",
                             "symbol-m",
                             "symbol-s",
                             "symbol-z",
                             "symbol-w",
                             "symbol-w-back",
                             "symbol-v-back",
                             "symbol-circle-ccw",
                             "symbol-circle-cw",
                             "symbol-triangle",
                             "blob-flat",
                             "blob-two",
                             "blob-swipe-left",
                             "blob-swipe-right",
                             "blob-swipe-up",
                             "blob-swipe-down",
                             "blob-hold"}) {
        sim::SceneScript s;
        EXPECT_TRUE(sim::make_scene(name, 24, 14, &s)) << name;
        EXPECT_EQ(s.name, name);
        EXPECT_FALSE(s.about.empty()) << name;
    }
    sim::SceneScript s;
    // An unknown name and an empty one are both refused by the return value, so callers must check
    // it before using the script.
    EXPECT_FALSE(sim::make_scene("bogus", 24, 14, &s));
    EXPECT_FALSE(sim::make_scene("", 24, 14, &s));
    // The list follows the order of the loop above, joined by a comma and a space, so a new scene
    // has to be added in both places.
    EXPECT_EQ(sim::scene_name_list(),
              "tap, swipe, pinch, ten-fingers, edge-swipe, none, charger-noise, palm, water, "
              "display-noise, rest, double-tap, symbol-c, symbol-v, symbol-x, symbol-e, symbol-m, "
              "symbol-s, symbol-z, symbol-w, symbol-w-back, symbol-v-back, symbol-circle-ccw, "
              "symbol-circle-cw, symbol-triangle, blob-flat, blob-two, "
              "blob-swipe-left, blob-swipe-right, blob-swipe-up, blob-swipe-down, blob-hold");
}

// Every scene on every panel: quiet lead-in and tail, fingers a finger's
// size, downs and lifts in distinct frames (but blob-two's), fingers on the panel together
// at least 2.9 nodes apart, and on the panel (only edge-swipe starts off it).
TEST(PanelScenes, EveryScriptFitsThePanelAndKeepsItsTouchesApart) {
    for (const PanelSize p : kPanels) {
        for (const std::string& name : sim::scene_names()) {
            SCOPED_TRACE(name + " on " + std::to_string(p.rows) + "x" + std::to_string(p.cols));
            sim::SceneScript s;
            ASSERT_TRUE(sim::make_scene(name, p.rows, p.cols, &s));
            // These hold frame numbers, not times. An insert that finds its number already there
            // means that two fingers landed, or lifted, within one frame.
            std::set<uint64_t> downs, lifts;
            // The starting values are the neutral ones for min and max. A scene with only palms or
            // droplets leaves them as they are, and both timing checks below then pass without a
            // finger.
            uint64_t first = UINT64_MAX, last = 0;
            for (const sim::Contact& c : s.contacts) {
                ASSERT_FALSE(c.path.empty());
                if (c.kind != sim::ContactKind::kFinger) continue;  // not a touch
                EXPECT_GT(c.lift_us, c.path.front().t_us);
                EXPECT_GE(c.amplitude, 500);
                EXPECT_LE(c.amplitude, 2000);
                // Two flat fingers side by side land and lift as one.
                const bool apart = name != "blob-two";
                // The insert runs for blob-two as well; only its verdict is waived there.
                // Amplitude and order of down and lift are still checked for that scene.
                EXPECT_TRUE(downs.insert(c.path.front().t_us / kFrameUs).second || !apart)
                    << "shared down";
                EXPECT_TRUE(lifts.insert(c.lift_us / kFrameUs).second || !apart) << "shared lift";
                first = std::min(first, c.path.front().t_us);
                last = std::max(last, c.lift_us);
            }
            // Without contacts there is no touch to time and no position to sample, so the rest is
            // skipped.
            if (s.contacts.empty()) continue;
            EXPECT_GE(first, 1000000u) << "a baseline needs a quiet start";
            EXPECT_GE(s.length_us, last + 300000u) << "the last lift needs a quiet tail";
            size_t most = 0;
            bool off = false;
            std::vector<sim::TruthContact> now;
            for (uint64_t t = 0; t < s.length_us; t += kFrameUs) {
                sim::truth_at(s, nodes(), t, false, &now);
                // Keeps the largest number of fingers seen in one frame, which the ten-fingers and
                // pinch checks below compare exactly.
                most = std::max(most, now.size());
                for (size_t i = 0; i < now.size(); ++i) {
                    // Off means beyond the outermost node centres, 0 to 23 on 24 rows, and one
                    // such frame marks the whole scene. The four checks that follow are looser by
                    // half a node, -0.5 to 23.5, and hold for the edge swipe too.
                    off = off || now[i].row < 0 || now[i].col < 0 || now[i].row > p.rows - 1 ||
                          now[i].col > p.cols - 1;
                    EXPECT_GT(now[i].row, -0.5);
                    EXPECT_GT(now[i].col, -0.5);
                    EXPECT_LT(now[i].row, p.rows - 0.5);
                    EXPECT_LT(now[i].col, p.cols - 0.5);
                    // Starting at i + 1 visits each pair once and keeps a finger from being
                    // measured against itself, which would give distance 0 and fail.
                    for (size_t j = i + 1; j < now.size(); ++j)
                        EXPECT_GE(hypot(now[i].row - now[j].row, now[i].col - now[j].col), 2.9)
                            << "at " << t << " us";
                }
            }
            // This works both ways: the edge swipe must leave the range of node centres at some
            // frame, and the other scenes must not.
            EXPECT_EQ(off, name == "edge-swipe") << "only the edge swipe starts off the panel";
            if (name == "ten-fingers") {
                EXPECT_EQ(most, 10u);
            }
            if (name == "pinch") {
                EXPECT_EQ(most, 2u);
            }
        }
    }
    sim::SceneScript none, charger;
    ASSERT_TRUE(sim::make_scene("none", 24, 14, &none));
    EXPECT_TRUE(none.contacts.empty());
    EXPECT_GT(none.length_us, 1000000u);
    ASSERT_TRUE(sim::make_scene("charger-noise", 24, 14, &charger));
    EXPECT_FALSE(charger.charger.cols.empty());
}

// The peak of each rendered frame is on the node nearest the truth.
TEST(PanelScenes, ThePanelShowsItsContactsWhereTheTruthSays) {
    for (const char* name : {"tap", "swipe", "pinch"}) {
        SCOPED_TRACE(name);
        sim::SceneScript s;
        ASSERT_TRUE(sim::make_scene(name, 24, 14, &s));
        sim::PanelScene panel(24, 14, 3);
        // A spread of 0 puts every node at exactly 2000, so the peak test compares signal alone
        // and an untouched frame can be checked for equality.
        panel.set_baseline(2000, 0);
        sim::play_scene(s, &panel, false);
        // Set after play_scene, so that noise the script may bring with it is off whatever its
        // level.
        panel.set_noise(0);
        std::vector<sim::TruthContact> now;
        size_t checked = 0;
        // Every fifth frame, 41560 us apart, is enough to follow the movement and keeps the number
        // of renders down.
        for (uint64_t t = 0; t < s.length_us; t += 5 * kFrameUs) {
            sim::truth_at(s, nodes(), t, false, &now);
            const sim::PanelImage im = panel.render(t);
            for (const sim::TruthContact& c : now) {
                // The nearest node to a contact is its rounded position: row 5.4 gives node 5 and
                // row 5.5 gives node 6.
                const unsigned r = static_cast<unsigned>(lround(c.row));
                const unsigned k = static_cast<unsigned>(lround(c.col));
                const int16_t v = im.at(r, k);
                EXPECT_GT(v, 2000 + 250) << "at " << t;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int rr = static_cast<int>(r) + dr, cc = static_cast<int>(k) + dc;
                        // A contact near the border has fewer than eight neighbours; those outside
                        // the 24x14 nodes are passed over, since they have no sample to read.
                        if (rr < 0 || cc < 0 || rr >= 24 || cc >= 14) continue;
                        // Equal counts are accepted, because a contact midway between two nodes
                        // raises both alike.
                        EXPECT_LE(im.at(static_cast<unsigned>(rr), static_cast<unsigned>(cc)), v);
                    }
                ++checked;
            }
            if (now.empty()) {
                for (int16_t v : im.mutual) EXPECT_EQ(v, 2000) << "at " << t;
            }
        }
        // The comparisons above run only for frames with a contact. This makes sure that enough of
        // them took place for the test to mean something.
        EXPECT_GT(checked, 5u);
    }
}

// A tap's fingertip is as wide on the screen on every panel whose lines
// share the demo screen, whatever their count; without its nodes a panel
// draws the demo panel's fingertip, round and as wide in nodes.
TEST(PanelScenes, AFingertipKeepsItsSizeOnTheScreen) {
    struct Width {
        double rows = 0, cols = 0;  // Gaussian widths, in nodes
    };
    // The fingertip put on a node: its width from the fall to the next node.
    auto width = [](uint16_t rows, uint16_t cols, const sim::NodeScale& node) {
        sim::SceneScript s;
        EXPECT_TRUE(sim::make_scene("tap", rows, cols, &s, node));
        sim::Contact f = s.contacts.front();
        const unsigned r = rows / 2, c = cols / 2;
        f.path = {{0, static_cast<double>(r), static_cast<double>(c)}};
        f.lift_us = 0;
        // Both panels have the same size and seed, so their resting values are equal and
        // subtracting one from the other leaves the finger's signal alone.
        sim::PanelScene touched(rows, cols, 3), quiet(rows, cols, 3);
        touched.add_contact(f);
        auto signal = [&](unsigned rr, unsigned cc) {
            return touched.ideal(rr, cc, 0) - quiet.ideal(rr, cc, 0);
        };
        // On a Gaussian the next node has exp(-1 / (2 sigma^2)) of the peak, and this solves that
        // for sigma. For 0.7 the ratio is about 0.360, its logarithm -1.0204, and sqrt(1 / 2.0408)
        // gives 0.7 again. The ratio must lie between 0 and 1, or the result is not a number.
        auto sigma = [&](double next) { return sqrt(-1.0 / (2.0 * log(next / signal(r, c)))); };
        return Width{sigma(signal(r + 1, c)), sigma(signal(r, c + 1))};
    };
    struct Case {
        uint16_t rows, cols;
    };
    const Width demo = width(24, 14, {});
    EXPECT_NEAR(demo.rows, 0.7, 1e-9);
    EXPECT_NEAR(demo.cols, 0.7, 1e-9);
    for (const Case k : {Case{24, 14}, Case{16, 10}, Case{18, 12}, Case{31, 32}}) {
        SCOPED_TRACE(std::to_string(k.rows) + "x" + std::to_string(k.cols));
        const Width w = width(k.rows, k.cols, sim::demo_screen_nodes(k.rows, k.cols));
        // The share of the panel is what stays equal, not the width in nodes. On 31x32 the demo's
        // 0.7 becomes about 0.904 rows and 1.6 columns, so a round fingertip turns oval when
        // counted in nodes.
        EXPECT_NEAR(w.rows / k.rows, demo.rows / 24, 1e-9);
        EXPECT_NEAR(w.cols / k.cols, demo.cols / 14, 1e-9);
        // No node size (or none that scales) draws the demo panel's.
        for (const sim::NodeScale n : {sim::NodeScale{}, sim::NodeScale{.row = 0, .col = 0},
                                       sim::NodeScale{.row = -1, .col = -1}}) {
            const Width own = width(k.rows, k.cols, n);
            EXPECT_NEAR(own.rows, demo.rows, 1e-9);
            EXPECT_NEAR(own.cols, demo.cols, 1e-9);
        }
    }
    // Palms and droplets are no fingertips: they keep their widths in nodes.
    for (const char* name : {"palm", "water"}) {
        sim::SceneScript mine, demoScript;
        ASSERT_TRUE(sim::make_scene(name, 16, 10, &mine, sim::demo_screen_nodes(16, 10)));
        ASSERT_TRUE(sim::make_scene(name, 16, 10, &demoScript));
        ASSERT_EQ(mine.contacts.size(), demoScript.contacts.size());
        for (size_t i = 0; i < mine.contacts.size(); ++i) {
            // The water scene also has a finger, whose widths do follow the node size, so fingers
            // are left out of the comparison.
            if (mine.contacts[i].kind == sim::ContactKind::kFinger) continue;
            EXPECT_EQ(mine.contacts[i].sigma, demoScript.contacts[i].sigma) << name;
            EXPECT_EQ(mine.contacts[i].col_sigma, demoScript.contacts[i].col_sigma) << name;
        }
    }
}

TEST(PanelScenes, ALoopingScenePlaysAgainWithNewIds) {
    sim::SceneScript s;
    ASSERT_TRUE(sim::make_scene("tap", 24, 14, &s));
    // One millisecond into the second contact, so that the id under test is 2 and not the first
    // one.
    const uint64_t t = s.contacts[1].path.front().t_us + 1000;
    std::vector<sim::TruthContact> once, again;
    sim::truth_at(s, nodes(), t, true, &once);
    sim::truth_at(s, nodes(), t + 2 * s.length_us, true, &again);
    ASSERT_EQ(once.size(), 1u);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(once[0].id, 2u);
    // Ids count contacts from 1 and go on through the repeats: each pass adds the number of
    // contacts. In a scene of three, the second contact would be 2, then 5, then 8 two passes
    // later.
    EXPECT_EQ(again[0].id, 2u + 2 * s.contacts.size());
    EXPECT_EQ(once[0].row, again[0].row);
    EXPECT_EQ(once[0].col, again[0].col);
    // The same vector is used again, so this also shows that truth_at replaces old entries instead
    // of adding to them.
    sim::truth_at(s, nodes(), t + 2 * s.length_us, false, &again);
    EXPECT_TRUE(again.empty()) << "played once, the panel stays quiet";

    sim::PanelScene panel(24, 14, 3);
    sim::play_scene(s, &panel, true);
    panel.set_noise(0);
    // With noise off, two renders one scene length apart must match node for node, which ties the
    // panel's looping to the same period as the truth's.
    EXPECT_EQ(panel.render(t).mutual, panel.render(t + s.length_us).mutual);
}

// Down in the first frame, up in the first frame gone, once per contact.
TEST(PanelScenes, TheTruthLogMarksEachDownAndLiftOnce) {
    for (const char* name : {"tap", "ten-fingers"}) {
        SCOPED_TRACE(name);
        sim::SceneScript s;
        ASSERT_TRUE(sim::make_scene(name, 24, 14, &s));
        sim::TruthLog log;
        std::vector<sim::TruthContact> now;
        std::vector<sim::TruthRecord> recs;
        // Ids start at 1, so the vectors have one element more than there are contacts and element
        // 0 stays unused.
        std::vector<uint32_t> downFrame(s.contacts.size() + 1, 0),
            upFrame(s.contacts.size() + 1, 0);
        std::vector<int> downs(s.contacts.size() + 1), ups(s.contacts.size() + 1);
        uint32_t frame = 0;
        for (uint64_t t = 0; t < s.length_us; t += kFrameUs, ++frame) {
            sim::truth_at(s, nodes(), t, false, &now);
            log.frame(frame, t, now, &recs);
            for (const sim::TruthRecord& r : recs) {
                ASSERT_GE(r.id, 1u);
                ASSERT_LE(r.id, s.contacts.size());
                EXPECT_EQ(r.frame, frame);
                // Records in other states are passed over here; only the first and last of a
                // contact are counted.
                if (r.state == sim::TruthState::kDown) {
                    ++downs[r.id];
                    downFrame[r.id] = frame;
                } else if (r.state == sim::TruthState::kUp) {
                    ++ups[r.id];
                    upFrame[r.id] = frame;
                }
            }
        }
        for (size_t id = 1; id <= s.contacts.size(); ++id) {
            EXPECT_EQ(downs[id], 1) << id;
            EXPECT_EQ(ups[id], 1) << id;
            // Division rounded up gives the first frame at or after the touch-down. A down at
            // 1000000 us falls after frame 120 (997440 us) and is logged in frame 121 (1005752
            // us).
            EXPECT_EQ(downFrame[id],
                      (s.contacts[id - 1].path.front().t_us + kFrameUs - 1) / kFrameUs);
            // The same rounding holds for the lift: a contact whose lift time falls exactly on a
            // frame is already gone in that frame.
            EXPECT_EQ(upFrame[id], (s.contacts[id - 1].lift_us + kFrameUs - 1) / kFrameUs);
        }
    }
    const sim::TruthRecord r{
        .frame = 7, .t_us = 58184, .id = 3, .state = sim::TruthState::kUp, .x = 1.5, .y = 20.25};
    EXPECT_EQ(sim::truth_csv_header(), "frame,t_us,id,state,x,y\n");
    // The line has the header's column order, the state as a word and the coordinates with two
    // decimals, so 1.5 is written 1.50.
    EXPECT_EQ(sim::truth_csv_line(r), "7,58184,3,up,1.50,20.25\n");
}

// By default a position is taken at the middle of its node: column 0 at 77.125 pixels per column
// lands on 38.5625, and column 13 on 13.5 * 77.125 = 1041.1875. With both offsets 0 the half node
// goes away, and column 2 at 10 pixels gives 20.
TEST(ScreenMap, MapsNodeCentresFlipsAndSwaps) {
    struct Case {
        sim::ScreenMap m;
        double row, col, x, y;
    } cases[] = {
        {{.x_per_col = 77.125, .y_per_row = 100, .width_px = 1080, .height_px = 2400},
         0,
         0,
         38.5625,
         50},
        {{.x_per_col = 77.125, .y_per_row = 100, .width_px = 1080, .height_px = 2400},
         23,
         13,
         1041.1875,
         2350},
        {{.x_per_col = 10, .y_per_row = 20, .width_px = 100, .height_px = 200, .flip_x = true},
         1,
         2,
         74,
         30},
        {{.x_per_col = 10, .y_per_row = 20, .width_px = 100, .height_px = 200, .flip_y = true},
         1,
         2,
         25,
         169},
        {{.x_per_col = 10, .y_per_row = 20, .width_px = 100, .height_px = 200, .swap_xy = true},
         1,
         2,
         30,
         25},
        {{.x_per_col = 10, .y_per_row = 20, .col_offset = 0, .row_offset = 0}, 1, 2, 20, 20},
    };
    for (const Case& c : cases) {
        double x = 0, y = 0;
        // A flip mirrors about the last pixel, not the width: x 25 on 100 pixels becomes 100 - 1 -
        // 25 = 74, and y 30 on 200 becomes 169. A swap exchanges the finished coordinates, 25,30
        // to 30,25.
        c.m.to_screen(c.row, c.col, &x, &y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.row << "," << c.col;
        EXPECT_DOUBLE_EQ(y, c.y) << c.row << "," << c.col;
    }
}

TEST(ChargerNoise, StrengthFollowsTheScanFrequency) {
    sim::SceneScript s;
    ASSERT_TRUE(sim::make_scene("charger-noise", 24, 14, &s));
    const sim::ChargerNoise& n = s.charger;
    // The bounds are shares of the full strength. 1000 and 1300 kHz must give exactly all of it,
    // 1150 between them only a part, and 1500 and 1700 at most a hundredth. Zero, a negative
    // frequency and one that is not a number must give exactly none.
    struct Case {
        double khz;
        double lo, hi;  // of sigma_at / sigma
    } cases[] = {{0, 0, 0},    {-5, 0, 0},      {1000, 1, 1},    {1150, 0.3, 0.6},
                 {1300, 1, 1}, {1500, 0, 0.01}, {1700, 0, 0.01}, {NAN, 0, 0}};
    for (const Case& c : cases) {
        const double g = n.sigma_at(c.khz) / n.sigma;
        EXPECT_GE(g, c.lo) << c.khz;
        EXPECT_LE(g, c.hi) << c.khz;
    }
}

// Noise on the charged lines at 1000 kHz, none at 1700 kHz or elsewhere.
TEST(ChargerNoise, ThePanelRendersItOnItsLinesAtTheFrequencyItIsGiven) {
    sim::SceneScript s;
    ASSERT_TRUE(sim::make_scene("charger-noise", 24, 14, &s));
    s.noise = 0;
    // Otherwise the noise would wait for a touch, and the renders at 100 us below would show none.
    s.charger.through_finger = false;  // before the finger comes
    sim::PanelScene panel(24, 14, 5);
    panel.set_baseline(2000, 0);
    panel.set_self_baseline(1500);
    sim::play_scene(s, &panel, false);
    double khz = 1000;
    // The source reads khz by reference, so assigning 1700 further down changes the next render
    // without installing a new source. The variable has to outlive the renders that use it.
    panel.set_scan_frequency_source([&khz] { return khz; });
    // Standard deviation of one column about its resting value, from 20 frames of 24 mutual
    // samples and one background sample, 500 in all. The baseline has no spread, so a column
    // without noise gives exactly 0.
    auto spread = [&](uint16_t col) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int f = 0; f < 20; ++f) {
            const sim::PanelImage im = panel.render(100);  // before any touch
            for (unsigned r = 0; r < 24; ++r) {
                const double d = im.at(r, col) - 2000.0;
                sum += d;
                sq += d * d;
                ++n;
            }
            // Mutual samples rest at 2000 and background samples at 0, so only the former have the
            // baseline taken off before both are pooled.
            const double b = im.background[col];
            sum += b;
            sq += b * b;
            ++n;
        }
        return sqrt(sq / n - (sum / n) * (sum / n));
    };
    const uint16_t noisy = s.charger.cols[1];
    uint16_t quiet = 0;
    // Counts up to the lowest column that the charger does not list; the scene must leave at least
    // one of the 14 free.
    while (std::find(s.charger.cols.begin(), s.charger.cols.end(), quiet) != s.charger.cols.end())
        ++quiet;
    EXPECT_GT(spread(noisy), 50);
    EXPECT_EQ(spread(quiet), 0);
    khz = 1700;
    // Below 1 and not equal to 0, because at 1700 kHz up to a hundredth of the strength may
    // remain. Only the empty source that follows must give exactly 0.
    EXPECT_LT(spread(noisy), 1);
    panel.set_scan_frequency_source({});
    EXPECT_EQ(spread(noisy), 0) << "no scan frequency, no pick-up";
}

// The charger's noise comes through a touching finger: none on the
// background scans of the charged lines until the scene's finger is down,
// then in every background row, each drawn afresh.
TEST(ChargerNoise, ItReachesThePanelThroughAFinger) {
    sim::SceneScript s;
    ASSERT_TRUE(sim::make_scene("charger-noise", 24, 14, &s));
    s.noise = 0;
    ASSERT_TRUE(s.charger.through_finger);
    sim::PanelScene panel(24, 14, 5);
    sim::play_scene(s, &panel, false);
    panel.set_scan_frequency_source([] { return 1000.0; });
    const uint16_t noisy = s.charger.cols[1];
    ASSERT_FALSE(s.contacts.empty());
    const uint64_t down = s.contacts[0].path.front().t_us;
    struct Case {
        uint64_t t_us;
        bool noise;
    } cases[] = {{100, false}, {down - 1, false}, {down, true}, {down + 100000, true}};
    // The cases close in on the touch-down to the microsecond: one before it is still silent, and
    // the touch-down itself already has noise.
    for (const Case& k : cases) {
        sim::PanelImage im;
        // The last argument asks for 24 background rows, so each column has 24 separate samples in
        // one frame, 24 * 14 = 336 values in all.
        panel.render_into(k.t_us, &im, 24);
        ASSERT_EQ(im.background.size(), 24u * 14u);
        std::set<int16_t> values;
        for (unsigned r = 0; r < 24; ++r) values.insert(im.background_at(r, noisy));
        // Noise drawn anew for each row gives many different counts, though rounding may repeat
        // some. One draw copied to all rows would leave a single value in the set and fail.
        EXPECT_EQ(values.size() > 4, k.noise) << k.t_us;
        if (!k.noise) {
            EXPECT_EQ(values, std::set<int16_t>{0}) << k.t_us;
        }
    }
}

// The chip scans at the frequency of its oscillator divider: the words the
// driver writes to 0x6019..0x601B, through the bus.
TEST(ChargerNoise, TheChipModelSaysTheFrequencyItScansWith) {
    sim::SimController& c = sim::SimController::instance();
    // The controller is one shared instance, so it is cleared before the model is attached and
    // again at the end, and neither this test nor later ones see left-over registers.
    c.reset_state();
    auto m = sim::Zrk20hModel::attach(c);
    // The oscillator runs at 5000 + 20 * n kHz, and the scan at 0.3125 of that divided by 2 to the
    // power mdiv. For n 390 and mdiv 2 this is 12800 * 0.3125 / 4 = 1000 kHz; 166 and 1 give 1300
    // kHz.
    m->set_dco_curve(5000, 20);
    EXPECT_EQ(m->mutual_scan_khz(), 0) << "nothing set after a reset";
    struct Case {
        uint16_t n, mdiv;
        double khz;
    } cases[] = {{390, 2, 12800 * 0.3125 / 4},
                 {166, 1, 8320 * 0.3125 / 2},
                 {294, 1, 10880 * 0.3125 / 2},
                 {0, 0, 5000 * 0.3125},
                 {511, 4, 15220 * 0.3125 / 16}};
    for (const Case& k : cases) {
        // The divider sits in the low three bits with n above it: 390 and 2 pack to 3120 + 2 =
        // 3122.
        const uint16_t w = static_cast<uint16_t>((k.n << 3) | k.mdiv);
        // A write is the register address shifted left by one, the number of words, then the words
        // themselves. The three registers get the same value.
        const std::vector<uint8_t> tx =
            sim_bus::le({static_cast<uint16_t>(0x6019u << 1), 3, w, w, w});
        c.transfer(tx.data(), nullptr, tx.size());
        EXPECT_DOUBLE_EQ(m->mutual_scan_khz(), k.khz) << k.n << "/" << k.mdiv;
    }
    const std::vector<uint8_t> reset =
        sim_bus::le({static_cast<uint16_t>(0x6037u << 1), 1, 0x0080});
    c.transfer(reset.data(), nullptr, reset.size());
    EXPECT_EQ(m->mutual_scan_khz(), 0) << "a soft reset clears the divider";
    c.reset_state();
}

}  // namespace

namespace {

// The scene's image minus the quiet panel at the same time.
struct Rendered {
    sim::PanelImage touched, quiet;
    // The difference is an int, as two 16-bit counts can lie further apart than 16 bits hold.
    int at(unsigned r, unsigned c) const { return touched.at(r, c) - quiet.at(r, c); }
};

// Both panels are built alike and play the same script, except that the second has no contacts and
// no display noise. The resting values therefore cancel, and what is left in the difference comes
// from those two.
Rendered render(const sim::SceneScript& s, uint64_t t) {
    sim::PanelScene panel(24, 14, 3), empty(24, 14, 3);
    sim::SceneScript clean = s;
    clean.contacts.clear();
    clean.display = {};
    sim::play_scene(s, &panel, false);
    sim::play_scene(clean, &empty, false);
    panel.set_noise(0);
    empty.set_noise(0);
    return Rendered{panel.render(t), empty.render(t)};
}

}  // namespace

TEST(PanelScenes, APalmIsAWidePlateauAndNoTouch) {
    sim::SceneScript s;
    ASSERT_TRUE(sim::make_scene("palm", 24, 14, &s));
    const uint64_t t = 1500000;
    const Rendered im = render(s, t);
    int strong = 0;
    // Counts the nodes above 600; the shape is not checked, only that the plateau covers at least
    // 20 of them.
    for (unsigned r = 0; r < 24; ++r)
        for (unsigned c = 0; c < 14; ++c) strong += im.at(r, c) > 600 ? 1 : 0;
    EXPECT_GE(strong, 20);  // many nodes at full signal, unlike a fingertip
    std::vector<sim::TruthContact> now;
    sim::truth_at(s, nodes(), t, false, &now);
    // The palm is plainly in the image at this time, yet the truth lists nothing, since it reports
    // fingers only.
    EXPECT_TRUE(now.empty());
}

TEST(PanelScenes, DropletsRingTheirCentreWithNegativeCountsAndHardlyReachTheSelfLines) {
    sim::SceneScript s;
    ASSERT_TRUE(sim::make_scene("water", 24, 14, &s));
    const sim::Contact& d = s.contacts.front();
    ASSERT_EQ(d.kind, sim::ContactKind::kDroplet);
    const uint64_t t = 1200000;  // droplets on, the finger not yet
    const Rendered im = render(s, t);
    const unsigned r = static_cast<unsigned>(lround(d.path[0].row)),
                   c = static_cast<unsigned>(lround(d.path[0].col));
    // The middle of the droplet rises while the nodes one step to the right and one step down fall
    // below rest, so its signal changes sign within one node.
    EXPECT_GT(im.at(r, c), 60);
    EXPECT_LT(im.at(r, c + 1), -30);
    EXPECT_LT(im.at(r + 1, c), -30);
    // The self-capacitance line through a droplet rises by a tenth of what
    // its mutual samples sum to.
    int mutualSum = 0;
    for (unsigned k = 0; k < 24; ++k) mutualSum += im.at(k, c);
    const int selfRise = im.touched.self_col[c] - im.quiet.self_col[c];
    // A fifth is twice the expected tenth, and the 2 leaves room for rounding. A column sum of
    // -100 may move the self line by 10 and is accepted up to 22.
    EXPECT_LE(std::abs(selfRise), std::abs(mutualSum) / 5 + 2);
    std::vector<sim::TruthContact> now;
    sim::truth_at(s, nodes(), t, false, &now);
    EXPECT_TRUE(now.empty());
    sim::truth_at(s, nodes(), 1900000, false, &now);
    EXPECT_EQ(now.size(), 1u);  // the finger among them
}

TEST(PanelScenes, DisplayNoiseShiftsWholeDriveLinesAndMoves) {
    sim::SceneScript s;
    ASSERT_TRUE(sim::make_scene("display-noise", 24, 14, &s));
    // Two moments 4 ms apart, less than one frame, so the pattern has to move within a frame's
    // time to pass.
    const Rendered a = render(s, 100000), b = render(s, 104000);
    bool moved = false, nonzero = false;
    for (unsigned r = 0; r < 24; ++r) {
        // Column 0 stands for its row: the other 13 must show the same shift, so the noise has no
        // variation along a drive line.
        for (unsigned c = 1; c < 14; ++c) EXPECT_EQ(a.at(r, c), a.at(r, 0)) << "row " << r;
        nonzero = nonzero || a.at(r, 0) != 0;
        moved = moved || a.at(r, 0) != b.at(r, 0);
        EXPECT_LE(std::abs(a.at(r, 0)), 91);
    }
    EXPECT_TRUE(nonzero);
    EXPECT_TRUE(moved);
}

// A drawn stroke starts as a finger does: from rest, speeding up over its
// first frames to the stroke's pace, not at full pace at touch-down.
TEST(PanelScenes, ASymbolStrokeStartsFromRest) {
    for (const char* name : {"symbol-c", "symbol-v", "symbol-x"}) {
        SCOPED_TRACE(name);
        sim::SceneScript s;
        ASSERT_TRUE(sim::make_scene(name, 24, 14, &s));
        ASSERT_FALSE(s.contacts.empty());
        for (const sim::Contact& c : s.contacts) {
            std::vector<double> steps;  // nodes moved per frame
            double r0 = 0, c0 = 0;
            ASSERT_TRUE(sim::contact_position_at(c, c.path.front().t_us, &r0, &c0));
            // Stops short of the lift, because a position is asked for only while the contact is
            // on the panel and each call must succeed.
            for (uint64_t t = c.path.front().t_us + kFrameUs; t < c.lift_us; t += kFrameUs) {
                double r = 0, k = 0;
                ASSERT_TRUE(sim::contact_position_at(c, t, &r, &k));
                steps.push_back(hypot(r - r0, k - c0));
                r0 = r;
                c0 = k;
            }
            // The checks below read the first four steps, and the stroke needs further frames
            // beyond those in which to reach its pace.
            ASSERT_GE(steps.size(), 8u);
            // The pace is the longest step of the whole stroke, so no speed has to be written down
            // here for each symbol.
            const double pace = *std::max_element(steps.begin(), steps.end());
            EXPECT_GT(pace, 0.2);
            // At a pace of 0.4 nodes per frame the first step must stay under 0.06. The next three
            // must each be longer than the one before, and the fourth is still short of the pace,
            // so the run-up lasts more than four frames.
            EXPECT_LT(steps[0], 0.15 * pace);
            for (size_t i = 1; i < 4; ++i) EXPECT_GT(steps[i], steps[i - 1]) << i;
            EXPECT_LT(steps[3], pace);
        }
    }
}
