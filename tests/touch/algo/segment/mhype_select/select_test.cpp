// The choice of the winning hypothesis: scores, split overrides, the count
// vote and its ring, and the bookkeeping of the previous winner.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "select_frames.h"

namespace {

using select_test::Flags;
using select_test::Hypo;
using select_test::kNoise;
using select_test::kUnset;
using select_test::kVol;
using select_test::SelectFixture;
using select_test::Touch;
using select_test::Touches;

// Feeds hand-built frames to vrex_multhype_select and checks the index of the winner and the
// return code. The selection keeps its vote ring, frame count, previous winner and split ratio
// between calls, so most table rows first call Restart and then run warm-up frames that build the
// history the rule under test needs. The probes below are frames whose winner reveals one hidden
// piece of that history. Because each probe is itself a selection, it also adds to the history,
// and the order of calls matters.
class SelectTest : public SelectFixture {
  protected:
    // A one-touch hypothesis that leads on run length but tracks poorly, and
    // a two-touch one that tracks well: a vote for one touch splits them.
    int SplitProbe(const Flags& f = {}) {
        // Run 6 earns the run length term and run 4 does not, so without a vote index 0 wins. With
        // a vote for one touch the split applies, since distance 10 is more than three times 2,
        // and index 1 wins.
        return Select({{.level = 2, .runlen = 6, .touches = Touches(1), .eud = 10},
                       {.level = 4, .runlen = 4, .touches = Touches(2), .eud = 2}},
                      f);
    }
    // Three equal hypotheses of 1, 2 and 3 touches: once the count decides,
    // the winner is the one with the voted count.
    int CountProbe() {
        // Levels apart, the three differ only in their touches, so the returned index is the voted
        // count minus one.
        Flags f;
        f.largeNeg = true;
        return Select({{.level = 3, .touches = Touches(1)},
                       {.level = 4, .touches = Touches(2)},
                       {.level = 5, .touches = Touches(3)}},
                      f);
    }
    // A level-0 single-frame winner beside a longer run with one touch more.
    void LongerRunBeside(int winnerLevel) {
        // The second touch is marked new, which costs the longer run its tracking term, while a
        // log-likelihood of 0 (likelihood 1) gives the first hypothesis the classifier term. The
        // one-touch hypothesis therefore wins, and its level decides whether the ring records one
        // touch or two.
        std::vector<Touch> two = Touches(2);
        two[1].changed = true;
        EXPECT_EQ(Select({{.level = winnerLevel, .runlen = 1, .touches = Touches(1), .P = 0.0f},
                          {.level = 7, .runlen = 5, .touches = two}}),
                  0);
    }
};

// Covers two kinds of refusal. A store that was not created leaves the output untouched, while a
// created store with an unusable frame writes -1 to it. Both return -1.
TEST_F(SelectTest, RefusesAStoreNotCreatedAndFramesWithoutMaps) {
    vrex_mhype_struct none{};
    int sel = kUnset;
    EXPECT_EQ(
        vrex_multhype_select(&none, &sel, 0, nullptr, nullptr, false, false, nullptr, nullptr), -1);
    EXPECT_EQ(sel, kUnset);
    EXPECT_EQ(
        vrex_multhype_select(nullptr, &sel, 0, nullptr, nullptr, false, false, nullptr, nullptr),
        -1);
    EXPECT_EQ(
        vrex_multhype_select(&mh, nullptr, 0, nullptr, nullptr, false, false, nullptr, nullptr),
        -1);
    for (int n : {0, -1, INT_MIN}) {
        SCOPED_TRACE(n);
        mh.nHypothesis = n;
        EXPECT_EQ(SelectPrepared(), -1);
        EXPECT_EQ(rc, -1);
    }
    // A map index outside the set is refused the same way.
    Prepare({{.level = 1, .touches = Touches(1)}, {.level = 2, .touches = Touches(1)}});
    // VREX_MHYPE_NUM_MAPS is one past the last map. The index is put back afterwards because
    // Prepare finds the maps to fill through this table.
    mh.hypothesis[1] = VREX_MHYPE_NUM_MAPS;
    EXPECT_EQ(SelectPrepared(), -1);
    EXPECT_EQ(rc, -1);
    mh.hypothesis[1] = 1;
    // None of the refused calls counted as a frame.
    EXPECT_EQ(vrex_multhype_frameCount(), 0);
}

// With one hypothesis neither the scores, the splits nor the vote may pick anything but index 0,
// and no frame may end in a drop request.
TEST_F(SelectTest, SingleHypothesisAlwaysWins) {
    struct Row {
        const char* name;
        Hypo h;
        Flags f;
    };
    std::vector<Touch> mixed = {{0, TOUCH_STATE_B}, {1, TOUCH_STATE_C}, {2, TOUCH_STATE_D, true}};
    const Row rows[] = {
        {"one touch", {.level = 4, .touches = Touches(1)}, {}},
        {"no touch", {.level = 4}, {}},
        {"held and pending", {.level = 4, .touches = mixed}, {}},
        {"ten touches, unpaired", {.level = 9, .touches = Touches(10), .eud = 0, .nEud = 0}, {}},
        {"large negative", {.level = 2, .touches = Touches(2)}, {.largeNeg = true}},
        {"fast moving", {.level = 2, .touches = Touches(3)}, {.fastMoving = true}},
        {"confident classifier", {.level = 2, .touches = Touches(2), .P = 0.0f}, {}},
        {"bright frame", {.level = 2, .touches = Touches(1)}, {.maxVal = 9000}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Fourteen frames go past the early frames, in which the ring is cleared or still warming
        // up. There is no Restart between rows, so a row also meets the votes left by the one
        // before it.
        for (int frame = 0; frame < 14; ++frame) {
            EXPECT_EQ(Select({r.h}, r.f), 0);
            EXPECT_EQ(rc, 0);
        }
    }
}

TEST_F(SelectTest, TiesKeepTheEarlierHypothesis) {
    struct Row {
        int warmFrames;  // 9 lets the count decide
        int hypotheses;
        int touches;
    };
    const Row rows[] = {{0, 2, 1}, {0, 3, 2}, {0, 6, 1}, {9, 2, 1}, {9, 3, 2}, {9, 6, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.warmFrames << " warm frames, " << r.hypotheses
                                        << " hypotheses of " << r.touches);
        Restart();
        Warm(r.touches, r.warmFrames);
        std::vector<Hypo> hyps;
        for (int h = 0; h < r.hypotheses; ++h)
            hyps.push_back({.level = 1 + h, .touches = Touches(r.touches)});
        // Repeated so that the later frames are also compared with a previous winner taken from
        // the same set of hypotheses.
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(Select(hyps), 0);
            EXPECT_EQ(rc, 0);
        }
    }
}

// The ring is cleared in each of the first two selections after a restart, so the first winner's
// count is lost and the second one's is the first to be voted on. Tests that need a vote therefore
// warm up with at least two frames.
TEST_F(SelectTest, FirstTwoSelectionsAfterARestartSeeAClearedRing) {
    Warm(1, 5);
    EXPECT_EQ(SplitProbe(), 1) << "a vote for one touch splits";
    Restart();
    EXPECT_EQ(SplitProbe(), 0) << "first selection: no vote";
    EXPECT_EQ(SplitProbe(), 0) << "second selection: no vote";
    EXPECT_EQ(SplitProbe(), 1) << "third selection: the second one's count";
    EXPECT_EQ(rc, 0);
}

TEST_F(SelectTest, OverrideAPutsTheTwoTouchSplitFirst) {
    struct Row {
        const char* name;
        int num, den;
        std::vector<Hypo> hyps;
        bool largeNeg;
        int winner;
    };
    // The base pair of the table. The ratio is compared with the peaks above their own levels, 100
    // and 80: 3/2 splits because 100 * 2 = 200 is below 80 * 3 = 240, and 5/4 does not because 100
    // * 4 equals 80 * 5.
    const Hypo one{.level = 2, .runlen = 6, .touches = Touches(1), .lead = 100};
    const Hypo two{.level = 9, .runlen = 4, .touches = Touches(2), .lead = 80};
    // Each variant changes one field to cross one limit: the one-touch level may be at most 3, the
    // two-touch level must be above 8, and the two-touch peak must be below the one-touch peak.
    Hypo oneHigh = one;
    oneHigh.level = 4;
    Hypo oneAt3 = one;
    oneAt3.level = 3;
    Hypo twoLow = two;
    twoLow.level = 8;
    Hypo twoStrong = two;
    twoStrong.lead = 100;
    const Hypo three{.level = 10, .touches = Touches(3)};
    // Run 7 takes the run length term from the base pair's run 6, so the best score belongs to
    // neither side of the split and the override must leave it alone.
    const Hypo longest{.level = 5, .runlen = 7, .touches = Touches(3)};
    const Hypo threeLow{.level = 8, .touches = Touches(3)};
    // Placed before the stronger one-touch split in its row. Measured against its peak of 50 the
    // two-touch peak of 80 would not be below, so the split happens only if the peak of 100 is
    // used.
    const Hypo oneWeak{.level = 1, .touches = Touches(1), .lead = 50};
    const Row rows[] = {
        {"ratio 1/1 never splits", 1, 1, {one, two}, false, 0},
        {"ratio 3/2", 3, 2, {one, two}, false, 1},
        {"ratio 1/2", 1, 2, {one, two}, false, 0},
        {"large negative", 3, 2, {one, two}, true, 0},
        {"a three-touch split exists", 3, 2, {one, two, three}, false, 0},
        {"two-touch level not above 8", 3, 2, {one, twoLow}, false, 0},
        {"one-touch level above 3", 3, 2, {oneHigh, two}, false, 0},
        {"one-touch level 3", 3, 2, {oneAt3, two}, false, 1},
        {"two-touch peak not below", 3, 2, {one, twoStrong}, false, 0},
        {"ratio exactly the peaks' ratio", 5, 4, {one, two}, false, 0},
        {"best is neither", 3, 2, {one, two, longest}, false, 2},
        {"three touches at level 8 do not count", 3, 2, {one, two, threeLow}, false, 1},
        {"the one-touch split with the larger peak", 3, 2, {oneWeak, one, two}, false, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        // The ratio is not part of the store and stays set until changed, so each row sets its
        // own. The fixture puts 1/1 back at the end.
        vrex_multhype_putnumden(r.num, r.den);
        Flags f;
        f.largeNeg = r.largeNeg;
        f.fastMoving = true;  // keeps override B out
        EXPECT_EQ(Select(r.hyps, f), r.winner);
        EXPECT_EQ(rc, 0);
    }
}

// Either output pointer may be null, which leaves the other one to be filled alone. The final call
// with two nulls must do no harm.
TEST_F(SelectTest, OverrideRatioReadsBackAsSet) {
    int num = 0, den = 0;
    vrex_multhype_getnumden(&num, &den);
    EXPECT_EQ(num, 1);
    EXPECT_EQ(den, 1);
    vrex_multhype_putnumden(5, 3);
    vrex_multhype_getnumden(&num, nullptr);
    vrex_multhype_getnumden(nullptr, &den);
    vrex_multhype_getnumden(nullptr, nullptr);
    EXPECT_EQ(num, 5);
    EXPECT_EQ(den, 3);
}

TEST_F(SelectTest, OverrideBSplitsWhenTheVoteIsOneTouch) {
    struct Row {
        const char* name;
        bool fast;
        uint32_t eudOne, eudTwo;
        int runlenTwo;
        int winner;
    };
    // The first row is the splitting case and each other row breaks one condition: the distance
    // limit is strict, since 6 is exactly three times 2, a two-touch distance of 0 counts as
    // unpaired, and the two-touch run must reach 4.
    const Row rows[] = {
        {"splits", false, 10, 2, 4, 1},
        {"fast moving", true, 10, 2, 4, 0},
        {"two-touch unpaired distance 0", false, 10, 0, 4, 0},
        {"one touch tracks within 3x", false, 6, 2, 4, 0},
        {"two-touch run too short", false, 10, 2, 3, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        // Two frames are the fewest that leave a vote, because the ring is still cleared in the
        // second selection after a restart.
        Warm(1, 2);
        Flags f;
        f.fastMoving = r.fast;
        EXPECT_EQ(
            Select({{.level = 2, .runlen = 6, .touches = Touches(1), .eud = r.eudOne},
                    {.level = 4, .runlen = r.runlenTwo, .touches = Touches(2), .eud = r.eudTwo}},
                   f),
            r.winner);
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(SelectTest, CountDecidesAgainstALeadThatTracksPoorly) {
    struct Row {
        const char* name;
        uint32_t eudOne;
        int pixelsOne, pixelsTwo;
        int volTwo;  // the two-touch hypothesis's second touch
        int winner;
    };
    // Volumes are held in sixteenths: kVol is 10 at level 8 and this is (160 + 4800) / 16 = 310,
    // so the two touches lie 300 apart.
    constexpr int kFar = kVol + 16 * 300;
    // The first hypothesis leads on run length but has one touch against a vote for two. It keeps
    // the frame if its distance is no more than three times the other's (6 against 2), or if both
    // hypotheses have small blobs and the volumes are far apart. A large blob on either side, or
    // near volumes, leaves it to the count.
    const Row rows[] = {
        {"voted count wins", 10, 30, 30, kVol, 1},
        {"a lead that tracks well stays", 2, 30, 30, kVol, 0},
        {"a lead within 3x the distance stays", 6, 30, 30, kVol, 0},
        {"small blobs and a far volume keep the lead", 10, 10, 10, kFar, 0},
        {"small blobs, near volumes: the count", 10, 10, 10, kVol, 1},
        {"large blobs leave it to the count", 10, 30, 30, kFar, 1},
        {"a large leading blob", 10, 30, 10, kFar, 1},
        {"a large second blob", 10, 10, 30, kFar, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        Warm(2, 9);
        std::vector<Touch> two = Touches(2, kVol, r.pixelsTwo);
        two[1].vol = r.volTwo;
        EXPECT_EQ(Select({{.level = 3,
                           .runlen = 6,
                           .touches = Touches(1, kVol, r.pixelsOne),
                           .eud = r.eudOne},
                          {.level = 5, .touches = two}}),
                  r.winner);
        EXPECT_EQ(rc, 0);
    }
}

// Equal costs: a smaller pairing distance or a longer run replaces the
// choice.
TEST_F(SelectTest, CountChoiceTiesGoToTheBetterTrackedOrLongerRun) {
    struct Row {
        const char* name;
        uint32_t eudOne, eudTwo;
        int runlenOne, runlenTwo;
        int winner;
    };
    // Both hypotheses have the voted two touches, so their count costs are equal. A run of 4 is
    // too short for the run length score, so in the last two rows it is the tie rule that lets the
    // longer run replace the earlier choice, even with distance 5 against 2.
    const Row rows[] = {
        {"equal: the earlier", 2, 2, 2, 2, 0},
        {"closer pairing", 5, 2, 2, 2, 1},
        {"farther pairing", 2, 5, 2, 2, 0},
        {"longer run", 2, 2, 2, 4, 1},
        {"longer run despite farther pairing", 2, 5, 2, 4, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        Warm(2, 9);
        EXPECT_EQ(
            Select({{.level = 3, .runlen = r.runlenOne, .touches = Touches(2), .eud = r.eudOne},
                    {.level = 4, .runlen = r.runlenTwo, .touches = Touches(2), .eud = r.eudTwo}}),
            r.winner);
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(SelectTest, ScoreTermsDecideTheWinner) {
    // The defaults describe two hypotheses that score the same, so the earlier one wins, and a row
    // names just the fields that tip the balance.
    struct Row {
        const char* name;
        vrex_config_multi_hyp_select_type cfg = {0, 0};
        int16_t glovePeak = 0;  // 0: finger mode
        int prevValid = 0;      // valid blobs of the earlier winners
        int warmFrames = 2;
        std::vector<bool> changedOne = {false}, changedTwo = {false};  // per touch
        int32_t noiseOne = 100, noiseTwo = 10;                         // above the earlier winners'
        int runlenTwo = 2;
        int winner;
    };
    // The earlier winners lie at noise level 400 and the probes at 500 and 410 by default. A
    // threshold of 50 accepts the difference of 10 and not that of 100. In glove mode the limit is
    // twice the peak: 30 gives 60, which accepts a difference of 50, while 25 gives exactly 50,
    // which does not.
    const Row rows[] = {
        {.name = "equal: the earlier", .winner = 0},
        {.name = "a new touch loses the tracking term", .changedOne = {true}, .winner = 1},
        {.name = "one new touch after valid blobs",
         .prevValid = 3,
         .changedOne = {true, true},
         .changedTwo = {false, true},
         .winner = 1},
        {.name = "one new touch without valid blobs",
         .changedOne = {true, true},
         .changedTwo = {false, true},
         .winner = 0},
        {.name = "a run above 5", .runlenTwo = 6, .winner = 1},
        {.name = "a run of 5", .runlenTwo = 5, .winner = 0},
        {.name = "noise within the threshold", .cfg = {50, 0}, .winner = 1},
        {.name = "no threshold", .winner = 0},
        {.name = "glove: twice the peak", .glovePeak = 30, .noiseTwo = 50, .winner = 1},
        {.name = "glove: a low peak", .glovePeak = 25, .noiseTwo = 50, .winner = 0},
        {.name = "a low noise level", .cfg = {0, kNoise + 50}, .winner = 1},
        {.name = "closest to the last winner after frame 3", .warmFrames = 4, .winner = 1},
        {.name = "not before", .warmFrames = 3, .winner = 0},
        {.name = "no noise terms in frame 1",
         .cfg = {50, kNoise + 50},
         .warmFrames = 1,
         .winner = 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The reset is what installs the row's thresholds, as the store keeps its own copy of the
        // configuration.
        ASSERT_EQ(vrex_mhype_reset(&mh, &r.cfg), 0);
        Restart();
        for (int i = 0; i < r.warmFrames; ++i) {
            Prepare({{.level = 5, .touches = Touches(1)}});
            // The add call has no argument for the valid blobs, so the field is set between
            // Prepare and SelectPrepared, which is why Warm cannot be used here.
            mh.mlcc[0].nIDs_valid = r.prevValid;
            EXPECT_EQ(SelectPrepared(), 0);
        }
        touch_runtime.touch_mode = r.glovePeak != 0 ? GLOVE_MODE : FINGER_MODE_ONLY;
        touch_runtime.Max_Peak = r.glovePeak;
        std::vector<Touch> one = Touches(static_cast<int>(r.changedOne.size()));
        std::vector<Touch> two = Touches(static_cast<int>(r.changedTwo.size()));
        for (size_t k = 0; k < one.size(); ++k) one[k].changed = r.changedOne[k];
        for (size_t k = 0; k < two.size(); ++k) two[k].changed = r.changedTwo[k];
        EXPECT_EQ(Select({{.level = 3, .touches = one, .noiseLev = kNoise + r.noiseOne},
                          {.level = 4,
                           .runlen = r.runlenTwo,
                           .touches = two,
                           .noiseLev = kNoise + r.noiseTwo}}),
                  r.winner);
        // Restored within the loop because the next row's restart and warm-up frames run before
        // that row sets its own mode.
        touch_runtime.touch_mode = FINGER_MODE_ONLY;
        touch_runtime.Max_Peak = 0;
    }
}

// Earlier winners far above the noise level make the count choice keep to
// hypotheses near the smoothed noise level.
TEST_F(SelectTest, NoiseFilterKeepsTheCountNearTheNoiseLevel) {
    struct Row {
        const char* name;
        int realrunlen;
        int32_t lead;  // peak of the earlier winners above their level
        MHYPE_REASONS reasons;
        int32_t maxVal;
        int32_t farOne, farTwo;  // levels of the probe above the noise level
        int winner;
    };
    const MHYPE_REASONS closest = MHYPE_REASON_CLOSEST_NOISE_LEVEL;
    const MHYPE_REASONS run = MHYPE_REASON_LONGEST_RUN;
    // The nine winners all lie at level 400, so the smoothed level is 400 too. A filtering row
    // drops the two-touch hypothesis 8000 away, although it has the voted count, and index 1 wins.
    // A distance of 7000 still passes. A peak of 400 + 400 is exactly twice the level and so is
    // not strong enough, while 400 + 500 is.
    const Row rows[] = {
        {"a long strong run filters", 6, 500, run, 0, 8000, 0, 1},
        {"a run of 5 does not", 5, 500, run, 0, 8000, 0, 0},
        {"a peak twice the level does not", 6, 400, run, 0, 8000, 0, 0},
        {"a bright frame at the closest level filters", 0, 100, closest, 7000, 8000, 0, 1},
        {"a dim one does not", 0, 100, closest, 6400, 8000, 0, 0},
        {"within 7000 passes", 6, 500, run, 0, 7000, 0, 0},
        {"none left: unfiltered", 6, 500, run, 0, 8000, 8000, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        // Written out because Warm cannot set the peak, the real run length or the reasons that
        // arm the filter.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(Select({{.level = 5,
                               .touches = Touches(2),
                               .lead = r.lead,
                               .realrunlen = r.realrunlen,
                               .reasons = r.reasons}}),
                      0);
        Flags f;
        f.maxVal = r.maxVal;
        EXPECT_EQ(Select({{.level = 3, .touches = Touches(2), .noiseLev = kNoise + r.farOne},
                          {.level = 4, .touches = Touches(1), .noiseLev = kNoise + r.farTwo}},
                         f),
                  r.winner);
        EXPECT_EQ(rc, 0);
    }
}

// A winner from a split makes the count decide in the next frames while
// the split's two touches stay.
TEST_F(SelectTest, SplitWinnerKeepsTheCountDeciding) {
    struct Row {
        const char* name;
        int carrierTouches;  // a frame between the split and the probe; 0 none
        int winner;
    };
    // The vote from the nine warm frames is for one touch. While the split's effect lasts the
    // count picks the one-touch hypothesis at index 1. Once a frame with three touches ends it,
    // the probe falls back to the earlier hypothesis.
    const Row rows[] = {{"right after the split", 0, 1},
                        {"two touches carry it", 2, 1},
                        {"three touches end it", 3, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        Warm(1, 9);
        ASSERT_EQ(SplitProbe(), 1);
        if (r.carrierTouches > 0) Warm(r.carrierTouches, 1);
        EXPECT_EQ(
            Select({{.level = 3, .touches = Touches(2)}, {.level = 4, .touches = Touches(1)}}),
            r.winner);
        EXPECT_EQ(rc, 0);
    }
}

// A count choice with nothing paired gives way to the best score when that
// one was paired.
TEST_F(SelectTest, UnpairedCountChoiceGivesWayToAPairedLead) {
    struct Row {
        const char* name;
        uint32_t eudLead;
        int winner;
    };
    const Row rows[] = {{"paired lead", 5, 0}, {"lead unpaired too", 0, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        // Two hypotheses without touches do not restart the history as the single one in Restart
        // does, so these frames are counted and vote for zero touches.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(Select({{.level = 5}, {.level = 6}}), 0);
        EXPECT_EQ(vrex_multhype_frameCount(), 9);
        // The second hypothesis holds a touch in state C alone, which does not count as an ID, so
        // it matches the vote for zero. With distance 0 it is unpaired and yields to a lead with
        // distance 5, but not to a lead that is unpaired as well.
        EXPECT_EQ(Select({{.level = 3, .touches = Touches(1), .eud = r.eudLead},
                          {.level = 4, .touches = {{0, TOUCH_STATE_C}}, .eud = 0, .nEud = 0}}),
                  r.winner);
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(SelectTest, RingCountsWinnersTwiceOnlyWhileWarmingUp) {
    enum Kind { kSingle, kLongerRunAtLevel0, kLongerRunAtLevel1 };
    struct Step {
        Kind kind;
        // Read for kSingle steps only; the other kinds build their own touches.
        int count;
        int frames;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        int voted;  // touch count the probe finds voted
    };
    // The ring holds eight counts. Five winners at level 0 beside a longer run are each recorded
    // as two touches, which makes 5 of 8 and moves the vote to 2. The same frames at level 1 are
    // recorded as one touch and leave it at 1.
    const Row rows[] = {
        // The 2s go in twice while they exceed the vote: 6 of 8.
        {"above the vote, twice", {{kSingle, 1, 5}, {kSingle, 2, 3}}, 2},
        // After frame 7 once only: 4 against 4, the smaller count.
        {"after warm-up, once", {{kSingle, 1, 8}, {kSingle, 2, 4}}, 1},
        {"one more beside a longer run", {{kSingle, 1, 8}, {kLongerRunAtLevel0, 1, 5}}, 2},
        {"not at a higher level", {{kSingle, 1, 8}, {kLongerRunAtLevel1, 1, 5}}, 1},
        {"three touches", {{kSingle, 3, 9}}, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        for (const Step& s : r.steps) {
            for (int i = 0; i < s.frames; ++i) {
                if (s.kind == kSingle) Warm(s.count, 1);
                if (s.kind == kLongerRunAtLevel0) LongerRunBeside(0);
                if (s.kind == kLongerRunAtLevel1) LongerRunBeside(1);
            }
        }
        // Makes sure the steps ran past the warm-up, in which a count can enter the ring twice.
        ASSERT_GT(vrex_multhype_frameCount(), 7);
        EXPECT_EQ(CountProbe(), r.voted - 1);
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(SelectTest, EmptyFrameRestartsTheHistory) {
    Warm(1, 3);
    EXPECT_EQ(vrex_multhype_frameCount(), 3);
    EXPECT_EQ(vrex_multhype_noiseLev(), kNoise);
    // A reset clears the previous winner but keeps the frame count.
    ASSERT_EQ(vrex_mhype_reset(&mh, &cfg), 0);
    EXPECT_EQ(vrex_multhype_frameCount(), 3);
    EXPECT_EQ(vrex_multhype_noiseLev(), 0);
    Warm(2, 1);
    EXPECT_EQ(vrex_multhype_frameCount(), 4);
    Restart();
    // The empty frame's hypothesis has noise level kNoise, yet 0 is read back: a frame without
    // touches clears the previous winner instead of becoming it.
    EXPECT_EQ(vrex_multhype_noiseLev(), 0);
}

// The history is the process's, not the store's: a store destroyed and
// created again selects on from the same votes, winner and ratio.
TEST_F(SelectTest, HistoryOutlivesTheStore) {
    Warm(1, 3);
    // Since the ratio is shared by the whole process, the fixture's TearDown sets it to 1/1 again
    // for the tests that follow.
    vrex_multhype_putnumden(3, 2);
    ASSERT_EQ(vrex_multhype_destroy(&mh), 0);
    ASSERT_EQ(vrex_multhype_create(&mh, &cfg), 0);
    EXPECT_EQ(vrex_multhype_frameCount(), 3);
    EXPECT_EQ(vrex_multhype_noiseLev(), kNoise);
    int num = 0, den = 0;
    vrex_multhype_getnumden(&num, &den);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(den, 2);
    Warm(1, 1);
    EXPECT_EQ(vrex_multhype_frameCount(), 4);
}

// The volume term (50) against the run length term (30): the first
// hypothesis (run 6) gets it when its largest volume change from the
// previous winner is below a fifth of the largest change of any hypothesis;
// the second (run 7) has the longer run.
TEST_F(SelectTest, VolumeTermComparesWithThePreviousWinner) {
    // Three states of the history: Restart leaves the previous IDs absent, a reset leaves them
    // reading 0, and one warm frame records ID 0 with volume 160 / 16 = 10.
    enum Prev { kAbsent, kZero, kTen };  // the previous winner's volume of ID 0
    struct Row {
        const char* name;
        Prev prev;
        Touch one, two;
        int winner;
        int runlenOne = 6;
    };
    const Touch oneTen{0, TOUCH_STATE_A, false, 16 * 10};
    // From zero, 10 is below a fifth of 100 and earns the term, while 20 is not. From ten, a touch
    // in state B counts its whole volume of 10 against a fifth of 40, which is 8, and loses the
    // term. In the last row the touch in state C sets no maximum, so the largest change is 0 and
    // no change can be below its fifth.
    const Row rows[] = {
        {"no previous ID: no term", kAbsent, oneTen, {0, TOUCH_STATE_A, false, 16 * 100}, 1},
        {"after a reset IDs read 0", kZero, oneTen, {0, TOUCH_STATE_A, false, 16 * 100}, 0},
        {"a fifth exactly is not below",
         kZero,
         {0, TOUCH_STATE_A, false, 16 * 20},
         {0, TOUCH_STATE_A, false, 16 * 100},
         1},
        {"unchanged against a change of 40", kTen, oneTen, {0, TOUCH_STATE_A, false, 16 * 50}, 0},
        {"ID missing counts as unchanged", kTen, {5}, {0, TOUCH_STATE_A, false, 16 * 50}, 0},
        {"a lifted touch counts its whole volume",
         kTen,
         {0, TOUCH_STATE_B, false, 16 * 10},
         {0, TOUCH_STATE_A, false, 16 * 50},
         1},
        {"a run of 5 gets no term", kZero, oneTen, {0, TOUCH_STATE_A, false, 16 * 100}, 1, 5},
        {"a lifted touch sets no largest change",
         kTen,
         oneTen,
         {0, TOUCH_STATE_C, false, 16 * 200},
         1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        if (r.prev == kZero) {
            // This must follow Restart, because the empty frame would mark the IDs absent again.
            ASSERT_EQ(vrex_mhype_reset(&mh, &cfg), 0);
        }
        if (r.prev == kTen) Warm(1, 1);
        EXPECT_EQ(Select({{.level = 3, .runlen = r.runlenOne, .touches = {r.one}},
                          {.level = 4, .runlen = 7, .touches = {r.two}}}),
                  r.winner);
    }
}

// After an empty frame the previous IDs are absent, after a reset they read 0.
TEST_F(SelectTest, EmptyFrameMarksThePreviousIdsAbsent) {
    // Measured from 0 the volumes change by 10 and 100, and 10 is below 20, so the first
    // hypothesis gets the volume term. Without previous IDs there is no such term and the longer
    // run wins.
    const std::vector<Hypo> probe = {{.level = 3, .runlen = 6, .touches = Touches(1, 16 * 10)},
                                     {.level = 4, .runlen = 7, .touches = Touches(1, 16 * 100)}};
    ASSERT_EQ(vrex_mhype_reset(&mh, &cfg), 0);
    EXPECT_EQ(Select(probe), 0) << "after a reset";
    Restart();
    EXPECT_EQ(Select(probe), 1) << "after an empty frame";
}

TEST_F(SelectTest, SelectionAllocatesNothing) {
    Warm(2, 3);
    // Read after a few frames, so the comparison covers just the forty probe selections. Their
    // winners do not matter here.
    const uint32_t bytes = select_test::HeapStats().nTotalBytes;
    for (int i = 0; i < 20; ++i) {
        SplitProbe();
        CountProbe();
    }
    EXPECT_EQ(select_test::HeapStats().nTotalBytes, bytes);
}

// Maps and entries the pipeline should never leave, but which must not
// crash the selection or choose outside the built hypotheses.
TEST_F(SelectTest, CorruptMapsAndEntriesGiveABuiltWinner) {
    struct Row {
        const char* name;
        std::function<void(vrex_mhype_struct&)> corrupt;
    };
    // Reaches the first hypothesis's map through the index table, as the selection does, so that
    // the damage lands on a map that is read.
    auto map0 = [](vrex_mhype_struct& m) -> VREX_TOUCH_IDMAP& { return m.idMaps[m.hypothesis[0]]; };
    const Row rows[] = {
        {"slot past the map", [&](vrex_mhype_struct& m) { map0(m).idMap[0] = 25; }},
        {"negative slot", [&](vrex_mhype_struct& m) { map0(m).idMap[0] = -5; }},
        {"slot holding another ID", [&](vrex_mhype_struct& m) { map0(m).idMap[3] = 0; }},
        {"huge counts",
         [&](vrex_mhype_struct& m) {
             map0(m).nA = INT_MAX;
             map0(m).nB = INT_MAX;
             map0(m).nD = INT_MAX;
         }},
        {"negative counts",
         [&](vrex_mhype_struct& m) {
             map0(m).nA = -7;
             map0(m).nD = INT_MIN;
         }},
        {"extreme distances",
         [&](vrex_mhype_struct& m) {
             map0(m).eucDist = UINT32_MAX;
             map0(m).nEucDist = INT_MIN;
         }},
        {"classifier not a number", [&](vrex_mhype_struct& m) { map0(m).fEstimatedGMMProb = NAN; }},
        {"classifier infinite",
         [&](vrex_mhype_struct& m) { map0(m).fEstimatedGMMProb = INFINITY; }},
        {"classifier far above 0", [&](vrex_mhype_struct& m) { map0(m).fEstimatedGMMProb = 100; }},
        {"extreme levels",
         [&](vrex_mhype_struct& m) {
             m.mlcc[0].noiseLev = INT_MIN;
             m.mlcc[0].peakVal = INT_MAX;
             m.mlcc[1].noiseLev = INT_MAX;
             m.mlcc[1].peakVal = INT_MIN;
             m.mlcc[0].runlen = INT_MIN;
             m.mlcc[1].runlen = INT_MAX;
         }},
        {"extreme volumes",
         [&](vrex_mhype_struct& m) { map0(m).touch[0]->volAtMax8Lvl = INT_MAX; }},
        {"unknown state", [&](vrex_mhype_struct& m) { map0(m).touch[0]->state = 3; }},
        {"more hypotheses than the store", [&](vrex_mhype_struct& m) { m.nHypothesis = 57; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        // Twelve frames voting for two touches bring the later rules into play, including the
        // count choice, so the damaged values pass through them too.
        Warm(2, 12);
        // Prepare rebuilds the maps, so the damage is applied anew each time. The second and third
        // frames also run on the history that a damaged frame left behind.
        for (int frame = 0; frame < 3; ++frame) {
            Prepare({{.level = 1, .runlen = 6, .touches = Touches(3)},
                     {.level = 9, .touches = Touches(2)},
                     {.level = 2, .touches = Touches(1)}});
            r.corrupt(mh);
            // One row claims 57 hypotheses, so the limit for the winner is capped at what the
            // store can hold.
            const int n = mh.nHypothesis < VREX_MHYPE_MAX_HYPOTHESES ? mh.nHypothesis
                                                                     : VREX_MHYPE_MAX_HYPOTHESES;
            const int w = SelectPrepared();
            EXPECT_TRUE(rc == 0 || rc == VREX_MHYPE_DROP_REQUEST) << rc;
            EXPECT_GE(w, 0);
            EXPECT_LT(w, n);
        }
    }
    touch_runtime.touch_mode = GLOVE_MODE;
    // Twice this peak is -65536, which does not fit in 16 bits, so the glove limit has to be
    // computed in a wider type. SetUp gives the next test a clean mode and peak.
    touch_runtime.Max_Peak = INT16_MIN;
    Prepare({{.level = 1, .touches = Touches(1)}, {.level = 2, .touches = Touches(2)}});
    EXPECT_GE(SelectPrepared(), 0);
}

}  // namespace
