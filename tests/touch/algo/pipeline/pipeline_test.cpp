// The per-frame touch pipeline end to end on a real instance: what the
// report holds for the contacts of a delta image, frame after frame.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "algo/vrex_edgesnap.h"
#include "pipeline_fixture.h"

namespace pipeline_test {
namespace {

using Frame = std::vector<Finger>;
const Frame kNoContact = {};

// The points of output frame f as "id:x,y" joined by spaces.
std::string Points(const vrex_touch_output_type& o, int f = 0) {
    // Two touches read like 0:300,410 1:820,1500 and a frame without points gives an empty string.
    // Comparing the whole text therefore also proves that no further point is listed.
    std::string s;
    const vrex_touch_output_frame_type& fr = o.frame[f];
    for (int k = 0; k < fr.numTouch; ++k) {
        if (!s.empty()) s += " ";
        s += std::to_string(fr.pt[k].id) + ":" + std::to_string(fr.pt[k].x) + "," +
             std::to_string(fr.pt[k].y);
    }
    return s;
}

// Looks a point up by id, so a test need not rely on the order of the slots. The result points
// into o, so values needed later have to be copied before the next frame is written there.
const vrex_touch_output_point_type* PointOf(const vrex_touch_output_type& o, int f, int id) {
    for (int k = 0; k < o.frame[f].numTouch; ++k)
        if (o.frame[f].pt[k].id == id) return &o.frame[f].pt[k];
    return nullptr;
}

// A weaker second finger waits for its touch-down confirmation: three frames
// pending at 120 Hz before it is reported.
void PendingSecondFinger(vrex_config_type& c) {
    // At 120 Hz a frame lasts 8333 us, so 25000 us spans three frames.
    c.debounce.fingerDownHysteresisShortUs = 25000;
    // Q4 keeps four fraction bits, so 16 stands for a ratio of 1.0.
    c.debounce.strongTouchPeakRatioQ4 = 16;
}
// Positions are in sensor lines, receive line first and transmit line second; ScreenX and ScreenY
// turn them into the pixels to expect.
const Finger kFirst{3.0, 5.0};
const Finger kApart{10.0, 16.0};
// Moves 0.3 of a transmit line per frame, so each pending sample has its own y and their order can
// be checked later.
Finger Second(int frame) {
    return {10.0, 15.0 + 0.3 * frame, 400};
}

TEST(TouchPipeline, OneFingerIsOnePointWithIdZeroAtItsMappedPosition) {
    const Finger cases[] = {{6.0, 11.0}, {2.0, 3.0}, {11.0, 20.0}, {7.5, 12.5}};
    for (const Finger& f : cases) {
        // A new instance for each position, so no track or filter history of the previous finger
        // pulls on the point.
        Pipeline pl;
        ASSERT_EQ(0, pl.Hold({f}, 4));
        const vrex_touch_output_type& o = pl.out();
        ASSERT_EQ(1, o.numFrame) << f.rx << "," << f.tx;
        ASSERT_EQ(1, o.frame[0].numTouch) << f.rx << "," << f.tx;
        EXPECT_TRUE(o.frame[0].hasTouch);
        EXPECT_FALSE(o.frame[0].isDropFrame);
        const vrex_touch_output_point_type& p = o.frame[0].pt[0];
        EXPECT_EQ(0, p.id);
        EXPECT_EQ(0, p.bStylus);
        // Four equal frames leave the filters nothing to trail, which allows a much tighter
        // tolerance than in the tests with moving fingers.
        EXPECT_NEAR(pl.ScreenX(f.rx), p.x, 8.0) << f.rx << "," << f.tx;
        EXPECT_NEAR(pl.ScreenY(f.tx), p.y, 8.0) << f.rx << "," << f.tx;
        EXPECT_GT(p.area, 0);
    }
}

TEST(TouchPipeline, AFrameWithoutContactReportsNoTouch) {
    Pipeline pl;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, pl.Step(kNoContact));
        EXPECT_EQ(1, pl.out().numFrame);
        EXPECT_EQ(0, pl.out().frame[0].numTouch);
        EXPECT_FALSE(pl.out().frame[0].hasTouch);
    }
    // A lifted finger is reported no more once its lift is debounced.
    ASSERT_EQ(0, pl.Hold({{6.0, 11.0}}, 3));
    ASSERT_EQ(1, pl.out().frame[0].numTouch);
    // Six empty frames outlast the lift debounce, during which a lost touch may still be held.
    ASSERT_EQ(0, pl.Hold(kNoContact, 6));
    EXPECT_EQ(0, pl.out().frame[0].numTouch);
    EXPECT_FALSE(pl.out().frame[0].hasTouch);
}

TEST(TouchPipeline, SomethingTouchesWhenConditioningSaysSoWithoutAPoint) {
    struct Case {
        const char* what;
        void (*set)(signal_conditioning_output_type&);
    } cases[] = {
        {"water", [](signal_conditioning_output_type& sc) { sc.water_detected = true; }},
        {"palm", [](signal_conditioning_output_type& sc) { sc.palm_detected = true; }},
        {"touch detected",
         [](signal_conditioning_output_type&) { touch_runtime.TouchdetectFlag = 1; }},
    };
    for (const Case& c : cases) {
        Pipeline pl;
        ASSERT_EQ(0, pl.Step(kNoContact));
        // The first empty frame shows that nothing is reported by itself, so a touch in the second
        // one has to come from the flag set in between.
        EXPECT_FALSE(pl.out().frame[0].hasTouch) << c.what;
        c.set(pl.sc_out());
        ASSERT_EQ(0, pl.Step(kNoContact));
        // The two outputs are independent: hasTouch may be true while the list of points is empty.
        EXPECT_EQ(0, pl.out().frame[0].numTouch) << c.what;
        EXPECT_TRUE(pl.out().frame[0].hasTouch) << c.what;
    }
}

TEST(TouchPipeline, TenFingersAreTenPointsWithDistinctIds) {
    Pipeline pl;
    Frame ten;
    // Fingertips side by side, 3.3 lines (about 15 mm) apart: closer than
    // that, the levels that see them merged outnumber those that see them
    // apart, and the longest run wins.
    auto spot = [](int i) { return Finger{2.0 + 3.3 * (i % 4), 4.0 + 8.0 * (i / 4)}; };
    // Four to a row, with the rows eight transmit lines apart: i = 9 lands at 2.0 + 3.3 x 1 = 5.3
    // and 4.0 + 8.0 x 2 = 20.0.
    for (int i = 0; i < 10; ++i) ten.push_back(spot(i));
    ASSERT_EQ(0, pl.Hold(ten, 4));
    ASSERT_EQ(10, pl.out().frame[0].numTouch) << Points(pl.out());
    // Ten points that cover all ids from 0 to 9 leave no room for a duplicate.
    for (int id = 0; id < 10; ++id) EXPECT_NE(nullptr, PointOf(pl.out(), 0, id)) << id;
    // An eleventh does not fit the report.
    Frame eleven = ten;
    eleven.push_back(spot(10));
    ASSERT_EQ(0, pl.Hold(eleven, 4));
    // The surplus contact is left out and the frame still succeeds with a full report.
    EXPECT_EQ(10, pl.out().frame[0].numTouch) << Points(pl.out());
}

// The contacts of a frame with stylus tips, and the tip that stays.
struct StylusScene {
    Frame contacts;
    // Where the surviving tip lies, in sensor lines like the contacts.
    Finger kept;
    const char* what;
};

TEST(TouchPipeline, OfSeveralStylusTipsTheOneFarthestFromTheLargestFingerStays) {
    // With the finger at (3, 5) the tip at (8, 12) is 5 and 7 lines away and the one at (12, 20)
    // is 9 and 15 away, so the latter stays. The surviving tip comes last in one scene with a
    // finger and first in the other, so list order cannot decide.
    const StylusScene cases[] = {
        {{{3.0, 5.0}, {8.0, 12.0, 150, 0.5}, {12.0, 20.0, 150, 0.5}},
         {12.0, 20.0},
         "finger top left"},
        {{{12.0, 20.0}, {3.0, 5.0, 150, 0.5}, {8.0, 12.0, 150, 0.5}},
         {3.0, 5.0},
         "finger bottom right"},
        // Without a finger the far screen corner is the reference.
        {{{8.0, 12.0, 150, 0.5}, {3.0, 5.0, 150, 0.5}}, {3.0, 5.0}, "no finger"},
    };
    for (const StylusScene& c : cases) {
        Pipeline pl([](vrex_config_type& cfg) {
            cfg.touchDetection.thinStylusEnabled = true;
            cfg.touchDetection.thinStylusDetectionThreshold = 80;
        });
        ASSERT_EQ(0, pl.Hold(c.contacts, 4));
        const vrex_touch_output_frame_type& fr = pl.out().frame[0];
        int styli = 0;
        for (int k = 0; k < fr.numTouch; ++k) {
            // Fingers are skipped, so each remaining point has to lie at the kept position, and
            // the count below demands that there is exactly one.
            if (fr.pt[k].bStylus == 0) continue;
            ++styli;
            EXPECT_NEAR(pl.ScreenX(c.kept.rx), fr.pt[k].x, 10.0) << c.what;
            EXPECT_NEAR(pl.ScreenY(c.kept.tx), fr.pt[k].y, 10.0) << c.what;
        }
        EXPECT_EQ(1, styli) << c.what << ": " << Points(pl.out());
        // Exactly one contact disappears in each scene: three become two, and two become one.
        EXPECT_EQ(static_cast<int>(c.contacts.size()) - 1, fr.numTouch) << c.what;
    }
}

TEST(TouchPipeline, AWeakTouchConfirmsAPossibleGlove) {
    struct Case {
        int peak;
        touch_mode_t mode;
    } cases[] = {{200, GLOVE_MODE}, {300, POSSIBLE_GLOVE_MODE}};
    for (const Case& c : cases) {
        Pipeline pl;
        // Set after the instance is made, because the power-up reset during creation sets the mode
        // as well.
        touch_runtime.touch_mode = POSSIBLE_GLOVE_MODE;
        // A peak of 200 is weak enough to confirm the glove; 300 leaves the question open.
        ASSERT_EQ(0, pl.Hold({{6.0, 11.0, c.peak}}, 2));
        EXPECT_EQ(c.mode, touch_runtime.touch_mode) << c.peak;
    }
}

TEST(TouchPipeline, TwoSeparatedFingersKeepIdsZeroAndOneWhileTheyMove) {
    Pipeline pl;
    for (int i = 0; i < 12; ++i) {
        // One finger moves along the receive lines and the other along the transmit lines. After
        // twelve frames they stand at (5.2, 5.0) and (10.0, 15.8), still far apart, so closeness
        // gives no reason to swap ids.
        const Finger a{3.0 + 0.2 * i, 5.0};
        const Finger b{10.0, 18.0 - 0.2 * i};
        ASSERT_EQ(0, pl.Step({a, b}));
        const vrex_touch_output_type& o = pl.out();
        ASSERT_EQ(2, o.frame[0].numTouch) << "frame " << i << ": " << Points(o);
        const vrex_touch_output_point_type* pa = PointOf(o, 0, 0);
        const vrex_touch_output_point_type* pb = PointOf(o, 0, 1);
        ASSERT_NE(nullptr, pa) << Points(o);
        ASSERT_NE(nullptr, pb) << Points(o);
        // Filtered positions trail a moving finger a little, never by a line.
        EXPECT_NEAR(pl.ScreenX(a.rx), pa->x, 80.0) << Points(o);
        EXPECT_NEAR(pl.ScreenY(a.tx), pa->y, 80.0) << Points(o);
        EXPECT_NEAR(pl.ScreenX(b.rx), pb->x, 80.0) << Points(o);
        EXPECT_NEAR(pl.ScreenY(b.tx), pb->y, 80.0) << Points(o);
    }
}

TEST(TouchPipeline, CloseFingersKeepTheCountOfTheWinningHypothesis) {
    struct Case {
        double apart;  // Rx lines between the two centres
        int points;
    } cases[] = {{1.5, 1}, {3.0, 2}, {3.5, 2}};
    // The count vote is the process's and outlives an instance; an empty
    // frame restarts it, so that the one-touch votes of the first case do
    // not hold the next to one.
    for (const Case& c : cases) {
        Pipeline pl;
        ASSERT_EQ(0, pl.Step({}));
        ASSERT_EQ(0, pl.Hold({{5.0, 10.0}, {5.0 + c.apart, 10.0}}, 4));
        EXPECT_EQ(c.points, pl.out().frame[0].numTouch) << c.apart << ": " << Points(pl.out());
        // The tracked count has to agree with the report, which shows that the single point comes
        // from merged contacts and not from a second touch withheld at output.
        EXPECT_EQ(c.points, pl.instance()->nIDs) << c.apart;
    }
}

TEST(TouchPipeline, AConfirmedTouchBringsItsPendingSamplesAsExtraFrames) {
    struct Case {
        int maxTouchStored;
        int frames;
    } cases[] = {{4, 4}, {2, 3}, {1, 2}};
    // Three samples are pending when the touch is confirmed. The report holds as many of them as
    // may be stored, plus the current one: a limit of 4 gives 3 + 1 = 4 frames, a limit of 2 gives
    // 3 and a limit of 1 gives 2.
    for (const Case& c : cases) {
        Pipeline pl([&](vrex_config_type& cfg) {
            PendingSecondFinger(cfg);
            cfg.histReport.maxTouchStored = c.maxTouchStored;
        });
        // The first finger is settled before the second arrives, so the second is the one that has
        // to wait.
        ASSERT_EQ(0, pl.Hold({kFirst}, 4));
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(0, pl.Step({kFirst, Second(i)}));
            ASSERT_EQ(1, pl.out().numFrame) << c.maxTouchStored;
            // The whole text is compared, so the pending finger must not appear under any id.
            EXPECT_EQ("0:" + std::to_string(pl.out().frame[0].pt[0].x) + "," +
                          std::to_string(pl.out().frame[0].pt[0].y),
                      Points(pl.out()))
                << "pending, frame " << i;
        }
        ASSERT_EQ(0, pl.Step({kFirst, Second(3)}));
        const vrex_touch_output_type& o = pl.out();
        ASSERT_EQ(c.frames, o.numFrame) << c.maxTouchStored;
        const vrex_touch_output_point_type first = o.frame[0].pt[0];
        // Lies below any y on the screen, so the first frame passes and each later one has to
        // exceed its predecessor, which proves the oldest sample comes first.
        int lastY = -1;
        for (int f = 0; f < o.numFrame; ++f) {
            ASSERT_EQ(2, o.frame[f].numTouch) << "frame " << f << ": " << Points(o, f);
            const vrex_touch_output_point_type* a = PointOf(o, f, 0);
            const vrex_touch_output_point_type* b = PointOf(o, f, 1);
            ASSERT_NE(nullptr, a);
            ASSERT_NE(nullptr, b);
            // The first finger repeats its one sample; the second moves on.
            EXPECT_EQ(first.x, a->x);
            EXPECT_EQ(first.y, a->y);
            EXPECT_GT(b->y, lastY) << "frame " << f;
            lastY = b->y;
        }
        // The next frame carries the current samples only.
        ASSERT_EQ(0, pl.Step({kFirst, Second(4)}));
        // The stored samples are handed over once and are not repeated in the frame after the
        // confirmation.
        EXPECT_EQ(1, pl.out().numFrame);
    }
}

TEST(TouchPipeline, TheReportOffsetIsAddedOncePerReportedPoint) {
    struct Offset {
        int32_t x, y;
        bool enabled;  // the unfiltered position takes the offset either way
    } cases[] = {{7, -5, true},
                 {-3, 12, true},
                 {0, 0, true},
                 {5, 9, false},
                 {INT_MAX, INT_MIN, true},
                 {INT_MIN, INT_MAX, true},
                 {INT_MAX, INT_MAX, false},
                 {INT_MIN, INT_MIN, false}};
    // A far offset stops at the end of the coordinate's range.
    auto moved = [](int v, int32_t off) {
        // The sum is formed in 64 bits because it can leave the int range. With v = 500 an offset
        // of INT_MAX stops at INT_MAX, while INT_MIN gives INT_MIN + 500 and needs no stop.
        return static_cast<int>(std::clamp<int64_t>(int64_t{v} + off, INT_MIN, INT_MAX));
    };
    // The same frames without an offset give the reference points.
    auto run = [](bool enabled, Offset off) {
        Pipeline pl([&](vrex_config_type& cfg) {
            PendingSecondFinger(cfg);
            cfg.lcd.touchReportOffsetEnabled = enabled;
            cfg.lcd.touchReportOffsetX = off.x;
            cfg.lcd.touchReportOffsetY = off.y;
        });
        std::vector<vrex_touch_output_type> outs;
        pl.Hold({kFirst}, 4);
        // Stored by value, because the next step writes into the same output record.
        outs.push_back(pl.out());
        // Entry 0 is the first finger alone and entry i + 1 is the frame with Second(i), so the
        // confirmation by Second(3) is found at entry 4.
        for (int i = 0; i < 6; ++i) {
            pl.Step({kFirst, Second(i)});
            outs.push_back(pl.out());
        }
        return outs;
    };
    const std::vector<vrex_touch_output_type> ref = run(false, {0, 0, false});
    ASSERT_EQ(4, ref[4].numFrame);  // the confirmation frame carries the history
    for (const Offset& off : cases) {
        const std::vector<vrex_touch_output_type> got = run(off.enabled, off);
        // With the offset switched off the filtered position has to equal the reference; the
        // unfiltered one is compared with the full offset in both cases.
        const int dx = off.enabled ? off.x : 0;
        const int dy = off.enabled ? off.y : 0;
        ASSERT_EQ(ref.size(), got.size());
        for (size_t i = 0; i < ref.size(); ++i) {
            ASSERT_EQ(ref[i].numFrame, got[i].numFrame) << i;
            for (int f = 0; f < ref[i].numFrame; ++f) {
                // Points are paired by index, so the counts have to agree before the two lists can
                // be compared.
                ASSERT_EQ(ref[i].frame[f].numTouch, got[i].frame[f].numTouch);
                for (int k = 0; k < ref[i].frame[f].numTouch; ++k) {
                    const vrex_touch_output_point_type& r = ref[i].frame[f].pt[k];
                    const vrex_touch_output_point_type& g = got[i].frame[f].pt[k];
                    EXPECT_EQ(r.id, g.id);
                    // Applied twice, an offset of 7 would show as 14. The history frames are
                    // checked too, since their samples were stored several frames before they are
                    // reported.
                    EXPECT_EQ(moved(r.x, dx), g.x)
                        << "call " << i << " frame " << f << " id " << r.id;
                    EXPECT_EQ(moved(r.y, dy), g.y)
                        << "call " << i << " frame " << f << " id " << r.id;
                    EXPECT_EQ(moved(r.unfiltered_x, off.x), g.unfiltered_x);
                    EXPECT_EQ(moved(r.unfiltered_y, off.y), g.unfiltered_y);
                }
            }
        }
    }
}

TEST(TouchPipeline, OnlyTheReportedSlotsAreWrittenWhetherOrNotHistoryIsOn) {
    for (const bool history : {true, false}) {
        Pipeline pl([&](vrex_config_type& cfg) {
            PendingSecondFinger(cfg);
            // History decides just whether the pending samples are delivered; the waiting time
            // before the confirmation is the same.
            cfg.histReport.enabled = history;
        });
        ASSERT_EQ(0, pl.Hold({kFirst}, 4));
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(0, pl.Step({kFirst, Second(i)}));
            ASSERT_EQ(1, pl.out().frame[0].numTouch) << history << ": " << Points(pl.out());
            EXPECT_EQ(0, pl.out().frame[0].pt[0].id);
        }
        ASSERT_EQ(0, pl.Step({kFirst, Second(3)}));
        // With history the three pending samples come along with the current one; without it the
        // confirmation is a single frame, and both touches are in it.
        EXPECT_EQ(history ? 4 : 1, pl.out().numFrame);
        EXPECT_EQ(2, pl.out().frame[0].numTouch);
        // Lifted: the held touch is no longer written.
        ASSERT_EQ(0, pl.Hold({kFirst}, 6));
        // Matching the whole text shows that id 0 alone is left after the second finger's lift.
        EXPECT_EQ("0:" + std::to_string(pl.out().frame[0].pt[0].x) + "," +
                      std::to_string(pl.out().frame[0].pt[0].y),
                  Points(pl.out()))
            << history;
    }
}

TEST(TouchPipeline, ADisabledReportHasNoPointsButStillSaysSomethingTouches) {
    Pipeline pl;
    ASSERT_EQ(0, pl.Hold({kFirst}, 3));
    ASSERT_EQ(1, pl.out().frame[0].numTouch);
    // Switched on the live instance between frames, with a finger already down and tracked.
    pl.instance()->bDisableTouchReport = true;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, pl.Step({kFirst}));
        EXPECT_EQ(1, pl.out().numFrame);
        EXPECT_EQ(0, pl.out().frame[0].numTouch);
        EXPECT_TRUE(pl.out().frame[0].hasTouch);
        // The point is not merely left out of the count: its slot holds zero.
        EXPECT_EQ(0, pl.out().frame[0].pt[0].x);
    }
    ASSERT_EQ(0, pl.Step(kNoContact));
    EXPECT_EQ(0, pl.out().frame[0].numTouch);
    pl.instance()->bDisableTouchReport = false;
    // Reporting has to recover by itself once the switch is off, without a reset.
    ASSERT_EQ(0, pl.Hold({kFirst}, 3));
    EXPECT_EQ(1, pl.out().frame[0].numTouch);
}

TEST(TouchPipeline, AFrameMaximumAtTheChargerNoiseCapHidesThePointsOnceDebounced) {
    // A frame maximum at or above the cap hides the points. The cap has four fraction bits, so 600
    // counts are stored as 9600: a cap of 600 is reached, while one of 601 is not.
    struct Case {
        int capCounts;  // the frame maximum is 600 counts
        int points;
    } cases[] = {{300, 0}, {600, 0}, {601, 1}, {900, 1}};
    for (const Case& c : cases) {
        Pipeline pl([](vrex_config_type& cfg) { cfg.noiseRobustness.enabled = true; });
        // Written straight into the live instance after its creation.
        pl.instance()->chargerNoiseHandler.maxValCap_Q = c.capCounts * 16;
        const Finger f{7.0, 10.0, 600, 0.8};
        ASSERT_EQ(0, pl.Step({f}));
        // The first frame over the cap still reports its point, as the condition has to last
        // before it takes effect.
        EXPECT_EQ(1, pl.out().frame[0].numTouch) << "not yet debounced, cap " << c.capCounts;
        ASSERT_EQ(0, pl.Hold({f}, 3));
        EXPECT_EQ(c.points, pl.out().frame[0].numTouch) << "cap " << c.capCounts;
        // Hiding the points does not claim that the screen is free.
        EXPECT_TRUE(pl.out().frame[0].hasTouch);
    }
}

TEST(TouchPipeline, PointsJustOutsideTheScreenArePulledOntoItsEdge) {
    constexpr int kLimitPx = 3;
    const Finger f{6.0, 11.0};
    for (const bool swap : {false, true}) {
        const auto tune = [swap](vrex_config_type& cfg) {
            cfg.lcd.coordSwapXY = swap;
            cfg.edgeAccuracy.pullInOutOfBoundPtEnable = true;
            const float rx = cfg.lcd.pixelPitchRxUm, tx = cfg.lcd.pixelPitchTxUm;
            // The limits are set in micrometres, so the pixel count is multiplied by the pixel
            // pitch: at 70 um three pixels are 210 um.
            cfg.edgeAccuracy.outOfBoundPtLimitLeftUm = kLimitPx * rx;
            cfg.edgeAccuracy.outOfBoundPtLimitRightUm = kLimitPx * rx;
            cfg.edgeAccuracy.outOfBoundPtLimitTopUm = kLimitPx * tx;
            cfg.edgeAccuracy.outOfBoundPtLimitBottomUm = kLimitPx * tx;
        };
        // Declared outside the block below because they have to outlast the reference instance,
        // which must be gone before the cases make their own.
        int x0 = 0, y0 = 0, W = 0, H = 0;
        {
            Pipeline ref(tune);  // one instance at a time
            ASSERT_EQ(0, ref.Hold({f}, 4));
            ASSERT_EQ(1, ref.out().frame[0].numTouch);
            x0 = ref.out().frame[0].pt[0].x;
            y0 = ref.out().frame[0].pt[0].y;
            // A swapped screen reports x along the drive lines.
            W = swap ? ref.config().lcd.numTxPixel : ref.config().lcd.numRxPixel;
            H = swap ? ref.config().lcd.numRxPixel : ref.config().lcd.numTxPixel;
        }
        // The report offset moves the point to where the case wants it.
        struct Case {
            const char* what;
            int x, y;          // position with the offset
            // Up to three pixels outside, a point goes to the nearest edge pixel; beyond that it
            // is reported where it is. The last column is W - 1, so W + 2 is three pixels out and
            // becomes W - 1, while W + 3 is four out and stays.
            int wantX, wantY;  // reported
        } cases[] = {
            {"2 left", -2, 100, 0, 100},         {"3 left", -3, 100, 0, 100},
            {"5 left", -5, 100, -5, 100},        {"1 right", W, 100, W - 1, 100},
            {"3 right", W + 2, 100, W - 1, 100}, {"4 right", W + 3, 100, W + 3, 100},
            {"1 above", 100, -1, 100, 0},        {"6 above", 100, -6, 100, -6},
            {"2 below", 100, H + 1, 100, H - 1}, {"9 below", 100, H + 8, 100, H + 8},
            {"inside", 500, 900, 500, 900},
        };
        for (const Case& c : cases) {
            Pipeline pl([&](vrex_config_type& cfg) {
                tune(cfg);
                cfg.lcd.touchReportOffsetEnabled = true;
                // For a reference x of 430 the case at -2 needs an offset of -432. The pull-in
                // therefore has to work on the position after the offset.
                cfg.lcd.touchReportOffsetX = c.x - x0;
                cfg.lcd.touchReportOffsetY = c.y - y0;
            });
            ASSERT_EQ(0, pl.Hold({f}, 4));
            ASSERT_EQ(1, pl.out().frame[0].numTouch) << c.what << " swap " << swap;
            EXPECT_EQ(c.wantX, pl.out().frame[0].pt[0].x) << c.what << " swap " << swap;
            EXPECT_EQ(c.wantY, pl.out().frame[0].pt[0].y) << c.what << " swap " << swap;
        }
    }
}

// A stylus-map failure is the frame's status: no hypothesis is mapped, the
// stage the failure left open stays open for the frames that follow, and an
// instance reset starts them clean again.
TEST(TouchPipeline, AStylusMapFailureFlowsOnUntilTheNextReset) {
    Pipeline pl;
    ASSERT_EQ(0, pl.Hold({kFirst}, 3));
    ASSERT_EQ(1, pl.out().frame[0].numTouch);
    dak_hook_log_clear();
    // The centroid stage is found open, as a failed stylus blob leaves it.
    TOUCH_INTERNAL_TEST_SET* p = pl.instance();
    VREX_TOUCH_IDMAP* open = &p->mHype.idMaps[p->mHype.stylus];
    // This pointer marks the stage as open. It has to survive both failing frames unchanged and be
    // cleared by the reset.
    p->conncomp.currentIDMap = open;
    // Index of the hypothesis that won the last good frame, read now to show that the failing
    // frames choose no other.
    const int winner = p->mHype.prevFrameCache;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        // The call itself succeeds, so the failure shows just in the unchanged report and in the
        // state checked below.
        ASSERT_EQ(0, pl.Step({kFirst, kApart}));
        EXPECT_EQ(1, pl.out().frame[0].numTouch) << "the new finger is not mapped";
        EXPECT_EQ(0u, LogCount("error compute centroid from connected components\n", 3));
        EXPECT_EQ(open, p->conncomp.currentIDMap);
        EXPECT_EQ(winner, p->mHype.prevFrameCache) << "no new winner";
    }
    ASSERT_EQ(0, vrex_reset_core(pl.handle(), VREX_RESET_SUSPEND_RESUME, nullptr));
    EXPECT_EQ(nullptr, p->conncomp.currentIDMap);
    // The same instance then maps both fingers, which shows that the reset is enough and no new
    // creation is needed.
    ASSERT_EQ(0, pl.Hold({kFirst, kApart}, 3));
    EXPECT_EQ(2, pl.out().frame[0].numTouch) << Points(pl.out());
}

TEST(TouchPipeline, ATouchInTheGripBandIsDroppedByItsOwnId) {
    Pipeline pl([](vrex_config_type& cfg) { cfg.grip_gsr.gsr_left_edge_size = 8000; });
    // Stays in the rig's input, so it accompanies each frame that follows.
    pl.input().event = EVENT_GRIP_REJECTION_ENABLE;
    const Finger centre{7.0, 10.0};
    const Finger band{0.3, 18.0};
    ASSERT_EQ(0, pl.Hold({centre}, 3));
    dak_hook_log_clear();
    ASSERT_EQ(0, pl.Hold({centre, band}, 3));
    // Both contacts are still tracked; the band touch is withheld from the report alone, which is
    // why this count and the number of points differ.
    EXPECT_EQ(2, pl.instance()->nIDs);
    ASSERT_EQ(1, pl.out().frame[0].numTouch) << Points(pl.out());
    EXPECT_EQ(0, pl.out().frame[0].pt[0].id);
    // One line for each of the three frames in which the band touch is down.
    EXPECT_EQ(3u, dak_hook_log_count("Dropped touch", 2));
    // The centre finger lifts: the band touch, now the only one listed,
    // keeps its own grip entry and stays dropped.
    ASSERT_EQ(0, pl.Hold({band}, 8));
    EXPECT_EQ(0, pl.out().frame[0].numTouch) << Points(pl.out());
    EXPECT_TRUE(pl.out().frame[0].hasTouch);
    // A new finger in the centre is reported, the band touch still not.
    ASSERT_EQ(0, pl.Hold({band, {9.0, 6.0}}, 3));
    ASSERT_EQ(1, pl.out().frame[0].numTouch) << Points(pl.out());
    // Id 1 still belongs to the band touch, so the new finger must have been given another.
    EXPECT_NE(1, pl.out().frame[0].pt[0].id);
    EXPECT_NEAR(pl.ScreenX(9.0), pl.out().frame[0].pt[0].x, 40.0);
}

// Lifted: the tracker restarts its velocity, yet the path leads off the right
// edge, so the lift frame reports the point where it crosses it, whether the
// lost touch is still missing or already held.
TEST(TouchPipeline, ATouchLostAtSpeedTowardAnEdgeGetsItsLastPointOnTheEdge) {
    // With a second finger down the short up-hysteresis holds a lost touch at
    // once; a single touch is missing for a frame first.
    const Frame alone = {};
    const Frame beside = {{4.0, 20.0}};
    struct Case {
        const char* what;
        const Frame* others;
        vrex_debounce_state_type lifted;
    } cases[] = {{"missing", &alone, TOUCH_STATE_B}, {"held at once", &beside, TOUCH_STATE_C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pipeline pl([&](vrex_config_type& cfg) {
            cfg.edgeSnap.enabled = true;
            cfg.edgeSnap.minInsideEdgeUM = 20000;
            cfg.edgeSnap.minOutsideEdgeUM = 200;
            cfg.debounce.fastMovingSpeed = 4;
            cfg.debounce.fingerUpHysteresisShortUs = 0;
            cfg.dejitter.enabled = false;
        });
        ASSERT_EQ(0, pl.Step(kNoContact));  // the count vote outlives earlier instances
        // The number of touches expected while the moving finger is down, and once more in the
        // lift frame, where its last point is still reported.
        const int n = 1 + static_cast<int>(c.others->size());
        for (int i = 0; i < 4; ++i) {
            // Three receive lines per frame along a straight path: the fourth frame is at (13.0,
            // 12.5), and one more step would lead towards the right edge and further down.
            Frame f = {{4.0 + 3.0 * i, 8.0 + 1.5 * i}};
            f.insert(f.end(), c.others->begin(), c.others->end());
            ASSERT_EQ(0, pl.Step(f));
        }
        ASSERT_EQ(n, pl.out().frame[0].numTouch);
        const vrex_touch_output_point_type* last = PointOf(pl.out(), 0, 0);
        ASSERT_NE(nullptr, last);
        // Copied because the next step overwrites the record that last points into.
        const int lastY = last->y;
        // The last measured point is still well inside the screen, so the edge position reported
        // next has to be computed from the path.
        EXPECT_LT(last->x, pl.config().lcd.numRxPixel - 40);
        ASSERT_EQ(0, pl.Step(*c.others));
        const VREX_TOUCH_IDMAP* winner =
            &pl.instance()->mHype.idMaps[pl.instance()->mHype.prevFrameCache];
        // Maps id 0 to its entry in touch; a negative value would mean that the id has no entry to
        // look at.
        ASSERT_GE(winner->idMap[0], 0);
        EXPECT_EQ(c.lifted, winner->touch[winner->idMap[0]]->state);
        ASSERT_EQ(n, pl.out().frame[0].numTouch) << Points(pl.out());
        const vrex_touch_output_point_type* snapped = PointOf(pl.out(), 0, 0);
        ASSERT_NE(nullptr, snapped) << Points(pl.out());
        EXPECT_EQ(pl.config().lcd.numRxPixel - 1, snapped->x);
        // The path also ran downwards, so the crossing point lies below the last sample and is not
        // just that sample moved sideways.
        EXPECT_GT(snapped->y, lastY);
        // Nothing stays buffered for id 0, so the edge point cannot be reported a second time; the
        // next frame confirms it.
        EXPECT_EQ(-1, vrex_edgeSnap_buffered(0));
        ASSERT_EQ(0, pl.Step(*c.others));
        EXPECT_EQ(n - 1, pl.out().frame[0].numTouch);
        EXPECT_EQ(nullptr, PointOf(pl.out(), 0, 0));
    }
}

TEST(TouchPipeline, AWaterDropFrameKeepsTheCallersOutputAndOtherDropsDoNot) {
    struct Case {
        bool water, drop, untouched;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    // Water and drop have to come together for the output to be kept; either of them alone gives a
    // normal report with the finger in it.
    for (const Case& c : cases) {
        Pipeline pl;
        ASSERT_EQ(0, pl.Hold({kFirst}, 3));
        vrex_touch_output_type& o = pl.mutable_out();
        // A fill pattern makes a write visible: a 32-bit field that nobody touched reads back as
        // 0x5A5A5A5A.
        memset(&o, 0x5A, sizeof(o));
        touch_runtime.water_flag = c.water ? WATER_DETECTED : NO_WATER;
        pl.sc_out().drop_frame = c.drop;
        ASSERT_EQ(0, pl.Step({kFirst}));
        if (c.untouched) {
            EXPECT_EQ(0x5A5A5A5A, o.numFrame);
        } else {
            EXPECT_EQ(1, o.numFrame) << c.water << c.drop;
            EXPECT_EQ(1, o.frame[0].numTouch) << c.water << c.drop;
            // The second frame slot held the pattern too, so zero here shows that more of the
            // record was reset than the one frame in use.
            EXPECT_EQ(0, o.frame[1].numTouch);
        }
        // The water flag is global state and outlives this instance, so it is put back before the
        // next case.
        touch_runtime.water_flag = NO_WATER;
        pl.sc_out().drop_frame = false;
    }
}

TEST(TouchPipeline, AnUnusableCallIsRefusedWithItsMessageAndTheOutputUntouched) {
    Pipeline pl;
    ASSERT_EQ(0, pl.Hold({kFirst}, 2));
    int foreign = 0;
    struct Case {
        const char* what;
        const char* message;
        // A std::function, because the foreign-handle case captures a local variable and so cannot
        // be a plain function pointer.
        std::function<int(Pipeline&, vrex_touch_output_type*)> call;
    } cases[] = {
        {"null handle", "invalid touch initialization\n",
         [](Pipeline& p, vrex_touch_output_type* o) {
             // The charger-noise record is null here as well, yet the message speaks of the
             // initialization: the handle is checked before the parameters.
             return touch_processing(nullptr, &p.input(), o, &p.sc_out(), nullptr, nullptr);
         }},
        {"foreign handle", "invalid touch initialization\n",
         [&](Pipeline& p, vrex_touch_output_type* o) {
             return touch_processing(&foreign, &p.input(), o, &p.sc_out(), nullptr, nullptr);
         }},
        {"no input", "invalid input parameters\n",
         [](Pipeline& p, vrex_touch_output_type* o) {
             // A valid charger-noise record is passed, so the null input is the one argument left
             // to refuse.
             vrex_charger_noise_info_internal_type cn{};
             return touch_processing(p.handle(), nullptr, o, &p.sc_out(), &cn, nullptr);
         }},
        {"no conditioning output", "invalid input parameters\n",
         [](Pipeline& p, vrex_touch_output_type* o) {
             vrex_charger_noise_info_internal_type cn{};
             return touch_processing(p.handle(), &p.input(), o, nullptr, &cn, nullptr);
         }},
        {"no image", "invalid input parameters\n",
         [](Pipeline& p, vrex_touch_output_type* o) {
             vrex_charger_noise_info_internal_type cn{};
             // A zeroed record is present but holds no image, which is refused in the same way as
             // an absent record.
             signal_conditioning_output_type sc{};
             return touch_processing(p.handle(), &p.input(), o, &sc, &cn, nullptr);
         }},
        {"no charger-noise record", "invalid input parameters\n",
         [](Pipeline& p, vrex_touch_output_type* o) {
             return touch_processing(p.handle(), &p.input(), o, &p.sc_out(), nullptr, nullptr);
         }},
    };
    for (const Case& c : cases) {
        vrex_touch_output_type o;
        memset(&o, 0x5A, sizeof(o));
        dak_hook_log_clear();
        EXPECT_EQ(-1, c.call(pl, &o)) << c.what;
        // Exactly one line, so a refusal stops at the first failed check.
        EXPECT_EQ(1u, LogCount(c.message, 3)) << c.what;
        EXPECT_EQ(0x5A5A5A5A, o.numFrame) << c.what;
    }
    // No output record at all.
    dak_hook_log_clear();
    vrex_charger_noise_info_internal_type cn{};
    // Called apart from the table, since without an output record there is nothing to compare with
    // the fill pattern.
    EXPECT_EQ(-1, touch_processing(pl.handle(), &pl.input(), nullptr, &pl.sc_out(), &cn, nullptr));
    EXPECT_EQ(1u, LogCount("invalid input parameters\n", 3));
    // The instance is unharmed.
    ASSERT_EQ(0, pl.Step({kFirst}));
    EXPECT_EQ(1, pl.out().frame[0].numTouch);
}

TEST(TouchPipeline, ManyFramesAllocateNothing) {
    Pipeline pl;
    const std::vector<Frame> scenes = {
        kNoContact,
        {{6.0, 11.0}},
        {{3.0, 5.0}, {10.0, 18.0}},
        {{5.0, 10.0}, {7.0, 10.0}},
        {{1.0, 2.0}, {4.0, 6.0}, {7.0, 10.0}, {10.0, 14.0}, {12.0, 20.0}},
    };
    std::vector<std::vector<int16_t>> images;
    // Built in advance so that the rig's image making stays out of the measured span.
    for (const Frame& s : scenes) images.push_back(pl.Image(s));
    // One frame runs before the first reading, so whatever a first frame may set up is not
    // counted.
    ASSERT_EQ(0, pl.StepImage(images[1]));
    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    // Each scene stays for seven frames before the next, so a full round takes 35 frames and 300
    // frames make more than eight rounds. Touches thus go down, move, merge and lift many times
    // between the two readings.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(0, pl.StepImage(images[static_cast<size_t>(i / 7) % images.size()]));
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    EXPECT_EQ(before.nNumHeaps, after.nNumHeaps);
    EXPECT_EQ(before.nTotalBytes, after.nTotalBytes);
}

}  // namespace
}  // namespace pipeline_test
