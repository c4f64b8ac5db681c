// Debounce: frame sequences against the states and IDs of the reported map.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "algo/vrex_debounce.h"
#include "algo/vrex_internal.h"
#include "rovo/rovo_hooks.h"
#include "tracking_harness.h"

using tracking_test::LiveBlocks;
using tracking_test::LogCount;
using tracking_test::Pt;
using tracking_test::TrackConfig;
using tracking_test::Tracking;

namespace {

// Feeds frames of touch points to the tracker and compares the string of each resulting map with
// the expected one. In these strings A is a confirmed touch, D one still waiting for its down
// time, B one that has just gone missing, C one kept for its ID after the up time, and DC a held
// touch that is seen again. The frames of a sequence must run in order, since each starts from the
// map the last one left. Further tests check the hysteresis times, the strong-touch conditions and
// damaged maps. The shared fixture sets the global touch_runtime before a test and compares the
// live heap blocks after it.
struct Frame {
    std::vector<Pt> pts;
    std::string want;  // the map's touches, "<id><state>" by ID
};

struct SeqCase {
    // Becomes part of the gtest test name, so it must be unique in the table and hold letters,
    // digits or underscores.
    const char* name;
    // Changes the default configuration before the tracker is built; nullptr leaves an empty
    // function and the defaults stand.
    std::function<void(vrex_config_type&)> tweak;
    // Limit on confirmed touches. With 2, a third strong touch stays D, even in the frame where
    // one of the two has gone to B.
    int maxTouch;
    std::vector<Frame> frames;
};

// The points lie at least 40 pixels apart, so a touch that appears at one of them is taken as new
// and not as another one that moved. In ReleasedIdIsFreeFromTheNextFrame P2 vanishes while P4
// appears, and P4 gets the new ID 3.
const Pt P1{40, 40};
const Pt P2{80, 40};
const Pt P3{120, 40};
const Pt P4{40, 200};

// A frame adds 133, so after three frames a touch has 399 of the 481 it needs and is still D; the
// fourth brings 532 and confirms it. The ratio of 32 in Q4 asks for twice the largest peak of the
// frame, which leaves time as the way to be confirmed.
void LongDown(vrex_config_type& c) {
    c.debounce.fingerDownHysteresisShortUs = 30000;  // 481 ms Q4: four frames at 120 Hz
    c.debounce.strongTouchPeakRatioQ4 = 32;          // no touch is strong
}

// With both times at zero a missing touch gives up its ID in the first frame without it, so the
// sequences on ID reuse need no run of empty frames.
void QuickRelease(vrex_config_type& c) {
    c.debounce.idPreserveHysteresisUs = 0;
    c.debounce.fingerUpHysteresisShortUs = 0;
}

// Hover below 200 for touches of 10 pixels or more; P1 (peak 1000) is not.
void LongDownWithHover(vrex_config_type& c) {
    LongDown(c);
    c.touchDetection.hoverRejectionEnabled = true;
    // A row is a pixel count and the highest peak that still counts as hover at that size. The
    // second row covers 10 to 19 pixels here, the first 20 and more.
    c.touchDetection.hoverDetectThd[0] = {20, 100};
    c.touchDetection.hoverDetectThd[1] = {10, 200};
}
// Its 12 pixels fall in the row that starts at 10, and the peak of 150 is below that row's 200, so
// it is hover at the same place as P1.
const Pt kHover{40, 40, 150, 12};

// Gives n empty frames with the same expected map, for the stretch in which a held touch does not
// change state.
std::vector<Frame> Missing(int n, const std::string& want) {
    return std::vector<Frame>(static_cast<size_t>(n), Frame{{}, want});
}

// Joins runs of frames in the order given, so that a long wait can stand between frames written
// out by hand.
std::vector<Frame> Cat(std::vector<std::vector<Frame>> parts) {
    std::vector<Frame> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class Debounce : public ::testing::TestWithParam<SeqCase> {
  protected:
    // The tests share touch_runtime and the hook log, so both are put into a known state here and
    // no test depends on the one before it.
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        // Taken before a test builds its tracker; TearDown compares against it, so a block that a
        // test leaves allocated shows up as a failure of that test.
        before = LiveBlocks();
        // Far enough from a baseline reset that new touches are not ignored. With 1 or 2 here and
        // two frames to drop, P1 would start as 0D instead of 0A.
        touch_runtime.FrameAfterBaselineReset = 10;
        touch_runtime.adaptivePeakThresh = 0;
        // Hover rejection does nothing in the glove modes, so the hover sequences need finger
        // mode.
        touch_runtime.touch_mode = FINGER_MODE_ONLY;
    }
    void TearDown() override {
        // A failure armed by a test must not reach the allocations of the next one. Trackers are
        // local to the test bodies and are already destroyed when the blocks are counted.
        rovo_hook_fail_disarm_all();
        EXPECT_EQ(LiveBlocks(), before);
    }
    uint32_t before = 0;
};

TEST_P(Debounce, Sequence) {
    const SeqCase& c = GetParam();
    auto cfg = TrackConfig();
    // Calling an empty std::function throws, hence the check. The change has to come before the
    // tracker is built from the configuration.
    if (c.tweak) c.tweak(*cfg);
    Tracking t(*cfg);
    t.maxTouch = c.maxTouch;
    for (size_t k = 0; k < c.frames.size(); ++k) {
        // A wrong map is noted and the sequence goes on, which shows how the later frames differ;
        // an error code stops it, because the next frame would start from the map of a failed one.
        EXPECT_EQ(t.Step(c.frames[k].pts), c.frames[k].want) << "frame " << k;
        ASSERT_EQ(t.rc(), 0) << "frame " << k;
    }
}

// The times are in milliseconds Q4, 133 for a frame at 120 Hz. By default a lone touch may be
// missing for 134: after one empty frame it has 133 and is B, after two it has 266 and is C. The
// ID goes once 800 + 321 = 1121 is reached: eight empty frames give 1064, nine give 1197.
const SeqCase kSequences[] = {
    {"ShortDownConfirmsOnTheFirstFrame", nullptr, 10, {{{P1}, "0A"}, {{P1}, "0A"}}},
    {"LongDownWaitsForItsTime",
     LongDown,
     10,
     {{{P1}, "0D"}, {{P1}, "0D"}, {{P1}, "0D"}, {{P1}, "0A"}, {{P1}, "0A"}}},
    {"StrongTouchSkipsTheDownTime",
     [](vrex_config_type& c) { c.debounce.fingerDownHysteresisShortUs = 30000; },
     10,
     {{{P1}, "0A"}}},
    // idHyst 800 + up 321: released after nine missing frames of 133.
    {"LiftGivesBThenCThenReleasesTheId", nullptr, 10,
     Cat({{{{P1}, "0A"}, {{}, "0B"}}, Missing(7, "0C"), {{{}, ""}, {{P4}, "0A"}}})},
    {"HeldTouchSeenAgainIsPendingWithItsId",
     LongDown,
     10,
     {{{P1}, "0D"},
      {{P1}, "0D"},
      {{P1}, "0D"},
      {{P1}, "0A"},
      {{}, "0B"},
      {{}, "0C"},
      {{P1}, "0DC"},
      {{P1}, "0DC"},
      {{P1}, "0DC"},
      {{P1}, "0A"}}},
    {"PendingTouchThatVanishesIsHeld", LongDown, 10, {{{P1}, "0D"}, {{}, "0C"}, {{P1}, "0DC"}}},
    {"ThirdStrongTouchStaysPendingAtMaxTouchTwo",
     nullptr,
     2,
     {{{P1, P2, P3}, "0A 1A 2D"}, {{P1, P2, P3}, "0A 1A 2D"}, {{P1, P3}, "0A 1B 2D"}}},
    {"ReleasedIdIsFreeFromTheNextFrame",
     QuickRelease,
     10,
     {{{P1, P2, P3}, "0A 1A 2A"}, {{P1, P3, P4}, "0A 2A 3A"}, {{P1, P3, P4, P2}, "0A 1A 2A 3A"}}},
    {"LowestFreeIdIsReused",
     QuickRelease,
     10,
     {{{P1, P2, P3}, "0A 1A 2A"}, {{P3}, "2A"}, {{P3, P4, P2}, "0A 1A 2A"}}},
    // A single touch may miss one frame as B; with a second touch the 81 of
    // upHyst applies and it is held at once.
    {"SingleTouchUpTimeIsLonger",
     [](vrex_config_type& c) { c.debounce.fingerUpHysteresisShortUs = 5000; },
     10,
     {{{P1}, "0A"}, {{}, "0B"}, {{P1}, "0A"}, {{P1, P2}, "0A 1A"}, {{P2}, "0C 1A"}}},
    {"WeakTouchAboveTheTopLevelGetsNoId",
     nullptr,
     10,
     {{{Pt{40, 40, 300, 10, 1000, 16}}, ""}, {{Pt{40, 40, 351, 10, 1000, 16}}, "0A"}}},
    {"HoverIsNotGivenAnId",
     [](vrex_config_type& c) {
         c.touchDetection.hoverRejectionEnabled = true;
         c.touchDetection.hoverDetectThd[0] = {20, 100};
         c.touchDetection.hoverDetectThd[1] = {10, 200};
     },
     10,
     {{{Pt{40, 40, 150, 12, 1000}}, ""}, {{Pt{40, 40, 201, 12, 1000}}, "0A"}}},
    // A held touch (pending, lifted or pending after a lift) that turns weak
    // enough to be hover loses its ID at once; a reported one is kept.
    {"HoverEndsAPendingTouch", LongDownWithHover, 10, {{{P1}, "0D"}, {{kHover}, ""}, {{P1}, "0D"}}},
    // Freed at once: a new touch of the same frame can take the ID.
    {"HoverFreesTheIdWithinTheFrame", LongDownWithHover, 10, {{{P1}, "0D"}, {{kHover, P4}, "0D"}}},
    {"HoverEndsALiftedTouchButNotAReportedOne",
     LongDownWithHover,
     10,
     {{{P1}, "0D"},
      {{P1}, "0D"},
      {{P1}, "0D"},
      {{P1}, "0A"},
      {{kHover}, "0A"},
      {{}, "0B"},
      {{}, "0C"},
      {{kHover}, ""}}},
    {"HoverEndsATouchPendingAfterALift",
     LongDownWithHover,
     10,
     {{{P1}, "0D"},
      {{P1}, "0D"},
      {{P1}, "0D"},
      {{P1}, "0A"},
      {{}, "0B"},
      {{}, "0C"},
      {{P1}, "0DC"},
      {{kHover}, ""}}},
};

INSTANTIATE_TEST_SUITE_P(Frames, Debounce, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<SeqCase>& i) {
                             return std::string(i.param.name);
                         });

// A suite of its own for tests without a parameter that still want the set-up and the heap check.
// They must not call GetParam, as none is set for them.
class DebounceRules : public Debounce {};

TEST_F(DebounceRules, FirstFramesAfterABaselineResetAreIgnoredAndPending) {
    struct Case {
        uint16_t framesAfterReset;
        uint8_t dropAfterIdle;
        std::string want;
        bool ignored;
    };
    // With two frames to drop, frames 1 and 2 after the reset leave a strong touch pending and
    // marked as ignored, and frame 3 confirms it. With a setting of 1 the first frame is already
    // accepted.
    for (const Case& c : {Case{1, 2, "0D", true}, Case{2, 2, "0D", true}, Case{3, 2, "0A", false},
                          Case{1, 1, "0A", false}}) {
        auto cfg = TrackConfig();
        cfg->debounce.dropFramesAfterIdle = c.dropAfterIdle;
        Tracking t(*cfg);
        touch_runtime.FrameAfterBaselineReset = c.framesAfterReset;
        EXPECT_EQ(t.Step({P1}), c.want) << c.framesAfterReset << "/" << int{c.dropAfterIdle};
        EXPECT_EQ(t.Map().touch[0]->doIgnore, c.ignored);
    }
}

TEST_F(DebounceRules, WithEveryIdTakenTheLongestHeldTouchGivesUpItsId) {
    auto cfg = TrackConfig();
    cfg->debounce.fingerUpHysteresisShortUs = 0;  // lifted touches are held at once
    // One second is far longer than the few frames of this test, so no held ID runs out by itself
    // and the ones that go do so for lack of room.
    cfg->debounce.idPreserveHysteresisUs = 1000000;
    Tracking t(*cfg);
    std::vector<Pt> all;
    // Takes up the IDs 0 to 19 with a grid of five columns, 30 pixels apart. Ten touches are
    // confirmed, which is the limit, and the first ten points are the ones kept down afterwards.
    for (int i = 0; i < VREX_MAX_TOUCH_IDS; ++i)
        all.push_back({20 + 30 * (i % 5), 20 + 30 * (i / 5)});
    const std::vector<Pt> first(all.begin(), all.begin() + 10);
    t.Step(all);
    EXPECT_EQ(t.Map().nA, 10);
    // Touches 10..18 are held; the 20th ID cannot be carried in a full map.
    t.Step(first);
    t.Step(first);
    EXPECT_EQ(t.Map().nC, 9);
    EXPECT_EQ(t.Map().idMap[19], -1);
    std::vector<Pt> more = first;
    more.push_back({300, 20});
    more.push_back({300, 80});
    t.Step(more);
    ASSERT_EQ(t.rc(), 0);
    // The 19th element cannot be held: 17 and 18 go; the first new touch takes
    // the free 19 and the second the ID of the first longest-held touch.
    EXPECT_EQ(t.Map().touch[10]->id, 19);
    EXPECT_EQ(t.Map().touch[11]->id, 10);
    EXPECT_EQ(t.Map().idMap[17], -1);
    // Of the nine held touches, 17 and 18 found no room and ID 10 went to a new touch, which
    // leaves six.
    EXPECT_EQ(t.Map().nC, 6);
}

TEST_F(DebounceRules, CorruptPreviousMapEndsTheHypothesis) {
    struct Case {
        vrex_debounce_state_type state;
        int id;
        const char* msg;
    };
    // The first case has a bad state, the next two have IDs outside 0 to 19, and the last two
    // repeat the ID of touch 0, once on a reported and once on a held touch.
    for (const Case& c :
         {Case{3, 1, "Touch state error\n"}, Case{TOUCH_STATE_A, 20, "call error\n"},
          Case{TOUCH_STATE_A, -1, "call error\n"}, Case{TOUCH_STATE_A, 0, "ID Re-assignment?\n"},
          Case{TOUCH_STATE_C, 0, "ID Re-assignment?\n"}}) {
        dak_hook_log_clear();
        auto cfg = TrackConfig();
        Tracking t(*cfg);
        t.Step({P1, P2});
        // The first step leaves a valid map. Changing it in place damages what the second step
        // reads as the previous frame.
        t.Map().touch[1]->state = c.state;
        t.Map().touch[1]->id = c.id;
        t.Step({P1, P2});
        EXPECT_EQ(t.rc(), -1) << c.msg;
        EXPECT_EQ(LogCount(c.msg), 1u) << c.msg;
    }
}

TEST_F(DebounceRules, PairingDistancesAreKeptPerTouchAndAveraged) {
    auto cfg = TrackConfig();
    cfg->debounce.drummingThresholdUm = 400;  // a window of 8 pixels while the store warms up
    Tracking t(*cfg);
    t.Step({P1, P2});
    EXPECT_EQ(t.Step({{43, 40}, {80, 45}}), "0A 1A");
    const VREX_TOUCH_IDMAP& m = t.Map();
    EXPECT_EQ(m.touch[m.idMap[0]]->lEucDist, 3);
    EXPECT_EQ(m.touch[m.idMap[1]]->lEucDist, 5);
    EXPECT_EQ(m.nEucDist, 2);
    // The mean of the distances 3 and 5 over the two pairs counted in nEucDist.
    EXPECT_EQ(m.eucDist, 4u);
    EXPECT_EQ(t.Step({{43, 40}}), "0A 1B");
    // The second touch is missing from this frame and has no partner, which -1 marks; 0 would mean
    // a touch that did not move.
    EXPECT_EQ(t.Map().touch[t.Map().idMap[1]]->lEucDist, -1);
}

TEST_F(DebounceRules, WaterHoldFitsTheWaterMap) {
    struct Case {
        int32_t us;
        uint32_t msQ;
    };
    // The time is us * 16 / 1000 without the extra 1 of the other times: 100000 gives 1600 and
    // 2047999 gives 32767. One microsecond more would give 32768, past the largest signed 16-bit
    // number, so it stays at 32767. A negative time becomes 0.
    for (const Case& c : {Case{100000, 1600}, Case{2047999, 32767}, Case{2048000, 32767},
                          Case{3000000, 32767}, Case{-5, 0}}) {
        auto cfg = TrackConfig();
        cfg->debounce.waterUpHysteresisUs = c.us;
        TOUCH_DEBOUNCE_TYPE deb{};
        ASSERT_EQ(vrex_debounce_create(&deb), 0);
        ASSERT_EQ(vrex_debounce_reset(&deb, cfg.get(), &cfg->lcd), 0);
        EXPECT_EQ(deb.upHystWater_msQ, c.msQ) << c.us;
        vrex_debounce_destroy(&deb);
    }
}

TEST_F(DebounceRules, HysteresisTimesFollowNoiseAndWater) {
    struct Case {
        int noise;
        bool water;
        uint32_t single, up, down;
    };
    // q(t) = 16 t / 1000 + 1: 20 ms -> 321, 30 ms -> 481, 40 ms -> 641.
    for (const Case& c : {Case{0, false, 134, 321, 1}, Case{1, false, 134, 321, 1},
                          Case{2, false, 481, 481, 481}, Case{3, false, 641, 641, 641},
                          Case{4, false, 641, 641, 641}, Case{4, true, 321, 321, 641}}) {
        auto cfg = TrackConfig();
        TOUCH_DEBOUNCE_TYPE deb{};
        // Needs no create or reset before it: the times follow from the configuration, the noise
        // level and the water flag.
        vrex_debounce_preproc(&deb, cfg.get(), c.noise, c.water);
        EXPECT_EQ(deb.upHystSingleTouch_msQ, c.single) << c.noise;
        EXPECT_EQ(deb.upHyst_msQ, c.up) << c.noise;
        EXPECT_EQ(deb.downHyst_msQ, c.down) << c.noise;
        // The ID is kept for 50 ms, 800 in Q4, on top of the up time, so it grows with the noise
        // as well.
        EXPECT_EQ(deb.idHyst_msQ, 800 + c.up);
    }
}

TEST_F(DebounceRules, PeriodIsOneMillisecondUntilARateIsKnown) {
    TOUCH_DEBOUNCE_TYPE deb{};
    ASSERT_EQ(vrex_debounce_create(&deb), 0);
    // No reset has run yet, so the period can only come from create.
    EXPECT_EQ(deb.msec_per_frame_Q, VREX_DEFAULT_MSEC_PER_FRAME_Q);
    vrex_debounce_destroy(&deb);
}

TEST_F(DebounceRules, FailedEstimatorAllocationFailsCreationAndFreesTheRest) {
    TOUCH_DEBOUNCE_TYPE deb{};
    rovo_hook_fail(ROVO_FAIL_HEAP, 5);
    EXPECT_EQ(vrex_debounce_create(&deb), -1);
    // A failed create is not followed by destroy, so it must itself give back whatever it had
    // allocated.
    EXPECT_EQ(LiveBlocks(), before);
}

// Frames stepped with their own conditions.
struct Cond {
    std::vector<Pt> pts;
    std::string want;
    int noise = 0;
    bool potentialWater = false;
    bool multiDrive = false;
};

struct CondCase {
    const char* name;
    std::function<void(vrex_config_type&)> tweak;
    std::vector<Cond> frames;
};

class DebounceConfirm : public Debounce {
  protected:
    // An ASSERT in here leaves this function alone, so the caller's loop still runs the cases that
    // follow.
    void Run(const CondCase& c) {
        auto cfg = TrackConfig();
        // Needs 481, while one frame gives 133 and two give 266. An A in the first two frames
        // therefore comes from the touch being strong.
        cfg->debounce.fingerDownHysteresisShortUs = 30000;  // never confirmed by time at once
        // The adaptive cases write to the global touch_runtime through their tweak. Clearing it
        // first, and not after the tweak, keeps a threshold from leaking into the next case.
        touch_runtime.adaptivePeakThresh = 0;
        if (c.tweak) c.tweak(*cfg);
        Tracking t(*cfg);
        for (size_t k = 0; k < c.frames.size(); ++k) {
            const Cond& f = c.frames[k];
            t.potentialWater = f.potentialWater;
            t.multiDrive = f.multiDrive;
            EXPECT_EQ(t.Step(f.pts, f.noise), f.want) << c.name << " frame " << k;
            ASSERT_EQ(t.rc(), 0) << c.name;
        }
    }
};

Pt Touch(int x, int peak, int pix = 10, int vol = 1000) {
    return Pt{x, 40, peak, pix, vol};
}

// The ratio is in Q4, so 8 is half of the largest peak, 16 the whole and 32 twice as much. With 8
// and a largest peak of 1000, a peak of 500 is strong and 499 is not.
std::function<void(vrex_config_type&)> Ratio(int16_t q4) {
    return [q4](vrex_config_type& c) { c.debounce.strongTouchPeakRatioQ4 = q4; };
}

// A touch is strong, and confirmed without waiting, when its peak reaches the
// ratio of the frame's largest peak and of the adaptive threshold, its volume
// reaches the energy threshold and no multi-drive artefact is seen.
TEST_F(DebounceConfirm, StrongTouchSkipsTheDownTime) {
    // The given percentage of the peak must reach the threshold: half of 600 is 300 and passes,
    // half of 599 does not. A percentage of 0 turns the condition off.
    const auto adaptive = [](uint16_t pct, int16_t thresh) {
        return [pct, thresh](vrex_config_type& c) {
            c.touchDetection.adaptiveThresholdPercentage = pct;
            touch_runtime.adaptivePeakThresh = thresh;
        };
    };
    const auto energy = [](vrex_config_type& c) { c.debounce.energyThreshold = 500; };
    // In the width cases the touch of the largest peak has 10 pixels; 14 beside it is accepted,
    // while 15 and 20 have to wait.
    const CondCase cases[] = {
        {"HalfOfTheLargestPeak", Ratio(8), {{{Touch(40, 1000), Touch(80, 500)}, "0A 1A"}}},
        {"BelowHalfOfTheLargestPeak", Ratio(8), {{{Touch(40, 1000), Touch(80, 499)}, "0A 1D"}}},
        {"LargestPeakLater", Ratio(8), {{{Touch(40, 499), Touch(80, 1000)}, "0D 1A"}}},
        {"MultiDrive", nullptr, {{{Touch(40, 1000)}, "0D", 0, false, true}}},
        {"AdaptivePeakReached", adaptive(50, 300), {{{Touch(40, 600)}, "0A"}}},
        {"AdaptivePeakMissed", adaptive(50, 300), {{{Touch(40, 599)}, "0D"}}},
        {"AdaptivePeakOff", adaptive(0, 300), {{{Touch(40, 599)}, "0A"}}},
        {"EnergyReached", energy, {{{Touch(40, 1000, 10, 500)}, "0A"}}},
        {"EnergyMissed", energy, {{{Touch(40, 1000, 10, 499)}, "0D"}}},
        // A new touch much wider than the one of the largest peak (the first
        // on a tie) waits.
        {"WidthOfTheLargest",
         Ratio(8),
         {{{Touch(40, 1000, 10), Touch(80, 900, 14), Touch(120, 900, 15)}, "0A 1A 2D"}}},
        {"WidthOfTheFirstLargest",
         Ratio(8),
         {{{Touch(40, 1000, 10), Touch(80, 1000, 20), Touch(120, 900, 8)}, "0A 1D 2A"}}},
        {"NoisyFrame", nullptr, {{{Touch(40, 1000)}, "0D", VREX_CHARGER_NOISE_LEVEL_MEDIUM}}},
        {"LowNoise", nullptr, {{{Touch(40, 1000)}, "0A", VREX_CHARGER_NOISE_LEVEL_LOW}}},
        {"PotentialWater", nullptr, {{{Touch(40, 1000)}, "0D", 0, true}}},
        // A pending touch that turns strong is confirmed in that frame.
        {"PendingTurnsStrong",
         energy,
         {{{Touch(40, 1000, 10, 0), Touch(80, 1000, 10, 0)}, "0D 1D"},
          {{Touch(40, 1000, 10, 0), Touch(80, 1000, 10, 500)}, "0D 1A"}}},
        {"PendingTurnsStrongAtLowNoise",
         energy,
         {{{Touch(40, 1000, 10, 0)}, "0D"},
          {{Touch(40, 1000, 10, 500)}, "0A", VREX_CHARGER_NOISE_LEVEL_LOW}}},
        {"PendingStrongInNoise",
         energy,
         {{{Touch(40, 1000, 10, 0)}, "0D"},
          {{Touch(40, 1000, 10, 500)}, "0D", VREX_CHARGER_NOISE_LEVEL_MEDIUM}}},
        {"PendingStrongWithPotentialWater",
         energy,
         {{{Touch(40, 1000, 10, 0)}, "0D"}, {{Touch(40, 1000, 10, 500)}, "0D", 0, true}}},
        {"PendingStrongWithMultiDrive",
         energy,
         {{{Touch(40, 1000, 10, 0)}, "0D"}, {{Touch(40, 1000, 10, 500)}, "0D", 0, false, true}}},
        {"PendingBelowTheRatio",
         [](vrex_config_type& c) {
             // Volumes of 0 keep both touches pending in the first frame. In the second both have
             // enough volume, so the ratio alone decides, and 499 falls short of half of 1000.
             c.debounce.energyThreshold = 500;
             c.debounce.strongTouchPeakRatioQ4 = 8;
         },
         {{{Touch(40, 1000, 10, 0), Touch(80, 1000, 10, 0)}, "0D 1D"},
          {{Touch(40, 1000), Touch(80, 499)}, "0A 1D"}}},
    };
    for (const CondCase& c : cases) Run(c);
}

// A stylus tip counts towards a limit of five confirmed styluses per frame;
// fingers do not count. New touches are not limited.
TEST_F(DebounceConfirm, SixthStylusIsNotConfirmed) {
    const auto pen = [](int i) {
        return Pt{20 + 30 * i, 40, 1000, 10, 1000, 0, VREX_TOOLTYPE_STYLUS};
    };
    const auto finger = [](int i) { return Pt{20 + 30 * i, 40}; };
    const std::vector<Pt> six{pen(0), pen(1), pen(2), pen(3), pen(4), pen(5)};
    const std::vector<Pt> five(six.begin(), six.begin() + 5);
    // The finger stands between the fifth and the sixth stylus. It keeps its A in the second frame
    // while the stylus after it drops out, so the limit goes by tool type and not by position.
    const std::vector<Pt> mixed{pen(0), pen(1), pen(2), pen(3), pen(4), finger(5), pen(6)};
    const auto slow = [](vrex_config_type& c) { c.debounce.strongTouchPeakRatioQ4 = 32; };
    // With a ratio of 16 the equal peaks are all strong, and six styluses go down as A. In the
    // next frame the sixth is gone from the map. Pending ones differ: when the down time ends in
    // the fourth frame, five turn to A and the sixth stays D.
    const CondCase cases[] = {
        {"Six", Ratio(16), {{six, "0A 1A 2A 3A 4A 5A"}, {six, "0A 1A 2A 3A 4A"}}},
        {"Five", Ratio(16), {{five, "0A 1A 2A 3A 4A"}, {five, "0A 1A 2A 3A 4A"}}},
        {"FingerAfterFive",
         Ratio(16),
         {{mixed, "0A 1A 2A 3A 4A 5A 6A"}, {mixed, "0A 1A 2A 3A 4A 5A"}}},
        {"SixPending",
         slow,
         {{six, "0D 1D 2D 3D 4D 5D"},
          {six, "0D 1D 2D 3D 4D 5D"},
          {six, "0D 1D 2D 3D 4D 5D"},
          {six, "0A 1A 2A 3A 4A 5D"},
          {six, "0A 1A 2A 3A 4A 5D"}}},
    };
    for (const CondCase& c : cases) Run(c);
}

// A held touch seen again keeps counting its up time from when it went
// missing; confirmed again, it starts from zero.
TEST_F(DebounceRules, HeldTouchSeenAgainKeepsItsUpTime) {
    struct Case {
        std::vector<Pt> pts;
        std::string want;
        uint32_t upTime;
    };
    auto cfg = TrackConfig();
    LongDown(*cfg);
    Tracking t(*cfg);
    // Up time grows in the frames without the touch, 133, 266 and later 399, and stands still
    // while it is DC. Down time starts again with each return: two DC frames before the second gap
    // do not count, and four more frames are needed for A.
    for (const Case& c :
         {Case{{P1}, "0D", 0}, Case{{P1}, "0D", 0}, Case{{P1}, "0D", 0}, Case{{P1}, "0A", 0},
          Case{{}, "0B", 133}, Case{{}, "0C", 266}, Case{{P1}, "0DC", 266}, Case{{P1}, "0DC", 266},
          Case{{}, "0C", 399}, Case{{P1}, "0DC", 399}, Case{{P1}, "0DC", 399},
          Case{{P1}, "0DC", 399}, Case{{P1}, "0A", 0}, Case{{}, "0B", 133}, Case{{P1}, "0A", 0}}) {
        ASSERT_EQ(t.Step(c.pts), c.want);
        const VREX_TOUCH_IDMAP& m = t.Map();
        // Looks the touch up through idMap, since its place in the array need not equal its ID.
        EXPECT_EQ(m.touch[m.idMap[0]]->upTime_msQ, c.upTime) << c.want;
    }
}

}  // namespace
