// The back-end buffers filled from hand-built touch maps, and the history
// report over frame sequences: banking while a touch is pending, prepending
// on confirmation, and the settings that turn it off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algo/vrex_befilters.h"

namespace {

// Builds touch maps by hand, passes them through the back-end initialisation and the history step,
// and checks the samples left for each id. The order within a frame is fixed: initialisation gives
// each present id one current sample, and the history step then hides it or puts banked samples in
// front of it. Both work on the process-wide back-end buffers, and the banked samples and the
// count setting outlive a frame, so each sequence first sets the count it relies on. The values of
// a touch derive from its x, which lets the tests recognise a sample wherever it ends up.
struct Touch {
    int id;
    vrex_debounce_state_type state;
    int x;
    bool doIgnore = false;
};

// One frame's touch map over its own element cache.
class Map {
  public:
    // Touches take slots in the order given, whatever their ids. There must be no more of them
    // than VREX_MAX_TOUCH_ELEMS, and each id must be a valid index of idMap.
    Map(const std::vector<Touch>& touches, uint32_t T) {
        map.T = T;
        // A slot of -1 marks an id as absent, so it has to be written before the present ids are
        // entered; zero would point to the first touch.
        for (int& slot : map.idMap) slot = -1;
        int slot = 0;
        for (const Touch& t : touches) {
            VREX_TOUCH_ELEM& e = elems[slot];
            e = VREX_TOUCH_ELEM{};
            e.id = t.id;
            e.x = t.x;
            // y, area, major and peak are fixed functions of x: x = 5 gives 1005, 50, 5 and 505. A
            // sample whose parts came from different touches would not fit together.
            e.y = 1000 + t.x;
            e.area = 10 * t.x;
            e.major = static_cast<uint32_t>(t.x);
            e.peakVal = 500 + t.x;
            e.state = t.state;
            e.doIgnore = t.doIgnore;
            // The map points into this object's own elements, so the object must stay alive, and
            // must not be copied, while the map is in use.
            map.touch[slot] = &e;
            map.idMap[t.id] = slot;
            ++slot;
        }
        map.nIDs = slot;
    }
    VREX_TOUCH_IDMAP map{};

  private:
    VREX_TOUCH_ELEM elems[VREX_MAX_TOUCH_ELEMS];
};

constexpr int kId = 3;

void emitFour() {
    const vrex_config_hist_report_type four{.enabled = true, .maxTouchStored = 4};
    // The count is not tied to an instance and stays in force for later tests. A failed ASSERT
    // here returns only from this helper.
    ASSERT_EQ(vrex_histReport_reset(&four), 0);
}

// Frames in which touch `id` waits for confirmation at x = first .. last.
void pendingFrames(int id, int first, int last) {
    for (int x = first; x <= last; ++x) {
        // x also serves as the frame time, so frame x = 2 carries time 2.
        Map pending({{.id = id, .state = TOUCH_STATE_D, .x = x}}, static_cast<uint32_t>(x));
        vrex_BEFilters_init(&pending.map);
        ASSERT_EQ(vrex_historyReport_process(&vrex_filtered_touches), 0);
        ASSERT_EQ(vrex_filtered_touches.isDroppedStatus[id], ISDROPPED_STATUS_KILLED);
    }
}

// One frame of the watched touch (absent when state is NONE) and what the
// back end holds for it after the history step.
struct Step {
    vrex_debounce_state_type state;
    int x;
    BEFilt_DropKilled_status status;
    std::vector<int> xs;  // samples, oldest first; empty: none reported
    // Makes the touch reach the back end as dropped; such a frame is not banked.
    bool doIgnore = false;
};

struct Settings {
    bool enabled;
    int maxTouchStored;
    int resetResult;  // of applying them
};
constexpr Settings kFour{true, 4, 0};

struct HistoryCase {
    const char* name;
    Settings settings;
    std::vector<Step> steps;
};

constexpr auto D = TOUCH_STATE_D;
constexpr auto A = TOUCH_STATE_A;
constexpr auto B = TOUCH_STATE_B;
constexpr auto KILLED = ISDROPPED_STATUS_KILLED;
constexpr auto NONE = ISDROPPED_STATUS_NONE;
constexpr auto DROPPED = ISDROPPED_STATUS_DROPPED;

// Pending at x: banked and hidden.
Step P(int x) {
    // The sample list stays empty because the test does not compare samples of a killed touch.
    return {D, x, KILLED, {}};
}
// Only the state matters here: the test leaves the touch out of the map and goes on before it
// looks at status or samples.
const Step LIFTED{TOUCH_STATE_NONE, 0, NONE, {}};

std::vector<HistoryCase> cases() {
    // Within a run that is banked and then confirmed, x must rise by one per frame, because the
    // test derives each sample's time from its x. Six pending frames with a count of four show the
    // limit: 1 and 2 are lost, 3 to 6 stay, and the confirmed 7 comes last.
    return {
        {"ThreePendingThenConfirmed", kFour, {P(1), P(2), P(3), {A, 4, NONE, {1, 2, 3, 4}}}},
        {"TwoOfThreeEmitted", {true, 2, 0}, {P(1), P(2), P(3), {A, 4, NONE, {2, 3, 4}}}},
        {"OneEmitted", {true, 1, 0}, {P(1), P(2), {B, 3, NONE, {2, 3}}}},
        {"SixPendingKeepLastFour",
         kFour,
         {P(1), P(2), P(3), P(4), P(5), P(6), {A, 7, NONE, {3, 4, 5, 6, 7}}}},
        {"PendingWithLiftCountsAsPending",
         kFour,
         {P(1), {TOUCH_STATE_D_C, 2, KILLED, {}}, {A, 3, NONE, {1, 2, 3}}}},
        {"ConfirmedTouchAddsNothingMore",
         kFour,
         {P(1), {A, 2, NONE, {1, 2}}, {A, 3, NONE, {3}}, {B, 4, NONE, {4}}}},
        {"LiftedWhilePendingLeavesNothing", kFour, {P(1), P(2), LIFTED, {A, 3, NONE, {3}}}},
        {"HeldStateClearsTheBank",
         kFour,
         {P(1), P(2), {TOUCH_STATE_C, 3, NONE, {3}}, {A, 4, NONE, {4}}}},
        {"PendingAgainAfterLiftStartsFresh",
         kFour,
         {P(1), P(2), P(3), LIFTED, P(5), P(6), {A, 7, NONE, {5, 6, 7}}}},
        {"IgnoredTouchIsDroppedNotBanked",
         kFour,
         {{D, 1, DROPPED, {1}, true}, {D, 2, DROPPED, {2}, true}, {A, 3, NONE, {3}}}},
        {"ZeroTurnsItOff", {true, 0, 0}, {{D, 1, NONE, {1}}, {D, 2, NONE, {2}}, {A, 3, NONE, {3}}}},
        {"DisabledIsOff", {false, 4, 0}, {{D, 1, NONE, {1}}, {D, 2, NONE, {2}}, {A, 3, NONE, {3}}}},
        // Refused: the count before (four, set by the fixture) stays.
        {"ThreeIsRefused", {true, 3, -1}, {P(1), P(2), P(3), {A, 4, NONE, {1, 2, 3, 4}}}},
        {"FiveIsRefused", {true, 5, -1}, {P(1), {A, 2, NONE, {1, 2}}}},
        {"MinusTwoIsRefused", {true, -2, -1}, {P(1), {A, 2, NONE, {1, 2}}}},
        {"MinusOneKeepsTheCount", {true, -1, 0}, {P(1), P(2), {A, 3, NONE, {1, 2, 3}}}},
    };
}

class History : public ::testing::TestWithParam<HistoryCase> {
  protected:
    // Sets the count to four before each case, which is the value the refused settings are
    // expected to leave in place.
    void SetUp() override { emitFour(); }

    static std::vector<int> samples(int id) {
        const VREX_BEFilters& be = vrex_filtered_touches;
        std::vector<int> xs;
        // Reads through the current pointers and not from a fixed buffer, since the history step
        // may have moved the id to the other set.
        for (int k = 0; k < be.nTouches[id]; ++k) xs.push_back(be.ppXY[id][k].xy.x);
        return xs;
    }
};

TEST_P(History, FrameSequence) {
    const HistoryCase& c = GetParam();
    const vrex_config_hist_report_type cfg{.enabled = c.settings.enabled,
                                           .maxTouchStored = c.settings.maxTouchStored};
    EXPECT_EQ(vrex_histReport_reset(&cfg), c.settings.resetResult);
    VREX_BEFilters& be = vrex_filtered_touches;
    // Starting well above zero keeps the subtraction for older samples from wrapping below 0.
    uint32_t T = 100;
    for (size_t f = 0; f < c.steps.size(); ++f) {
        const Step& s = c.steps[f];
        std::vector<Touch> touches = {{.id = 0, .state = A, .x = 900}};  // a steady neighbour
        if (s.state != TOUCH_STATE_NONE) {
            touches.push_back({.id = kId, .state = s.state, .x = s.x, .doIgnore = s.doIgnore});
        }
        Map m(touches, T);
        ASSERT_EQ(vrex_BEFilters_init(&m.map), 0);
        ASSERT_EQ(vrex_historyReport_process(&be), 0);
        const std::string at = std::string(c.name) + " frame " + std::to_string(f);
        // The neighbour must keep exactly its one sample in each frame, which shows that banking
        // and prepending for the watched id do not spill into another.
        EXPECT_EQ(samples(0), std::vector<int>{900}) << at;
        if (s.state == TOUCH_STATE_NONE) {
            EXPECT_EQ(be.nTouches[kId], 0) << at;
            // A lift has to empty the bank too; otherwise the old samples would appear in front of
            // the next touch with this id.
            EXPECT_EQ(vrex_historyReport_banked(kId), 0u) << at;
            ++T;
            continue;
        }
        EXPECT_EQ(be.isDroppedStatus[kId], s.status) << at;
        if (s.status != KILLED) {
            EXPECT_EQ(samples(kId), s.xs) << at;
        }
        // Shapes and times travel with their positions.
        for (int k = 0; k < be.nTouches[kId]; ++k) {
            const int x = be.ppXY[kId][k].xy.x;
            EXPECT_EQ(be.ppXY[kId][k].xy.y, 1000 + x) << at;
            EXPECT_EQ(be.ppShapes[kId][k].area, 10 * x) << at;
            EXPECT_EQ(be.ppShapes[kId][k].peakVal, 500 + x) << at;
            // A sample is as many frames old as its x lies behind the current one. In the first
            // case x = 4 is confirmed at time 103, so the sample with x = 1 must carry 100.
            EXPECT_EQ(be.ppT[kId][k], T - static_cast<uint32_t>(s.x - x)) << at;
        }
        ++T;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, History, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<HistoryCase>& i) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits and underscores.
                             return i.param.name;
                         });

TEST(BackEndInit, OneSamplePerPresentIdInIdOrder) {
    // The ids are given out of order on purpose: id 12 sits in slot 0, id 2 in slot 1 and id 19 in
    // slot 2, so slot order and id order differ.
    Map m({{.id = 12, .state = TOUCH_STATE_B, .x = 5},
           {.id = 2, .state = TOUCH_STATE_A, .x = 7, .doIgnore = true},
           {.id = 19, .state = TOUCH_STATE_C, .x = 9}},
          42);
    // Map leaves these three fields at zero, so they are set by hand on slot 0, which is id 12.
    m.map.touch[0]->orientation = -30;
    m.map.touch[0]->hasOrientation = 1;
    m.map.touch[0]->minor = 4;
    ASSERT_EQ(vrex_BEFilters_init(&m.map), 0);
    const VREX_BEFilters& be = vrex_filtered_touches;
    ASSERT_EQ(be.nFilterableTouches, 3);
    EXPECT_EQ(std::vector<int>(be.IDs, be.IDs + 3), (std::vector<int>{2, 12, 19}));
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        // The pointers of absent ids are reset to set 0 as well, so none keeps pointing to where
        // an earlier frame left it.
        EXPECT_EQ(be.ppXY[id], be.xy_buffers[0][id]) << id;
        EXPECT_EQ(be.ppShapes[id], be.shapes_buffers[0][id]) << id;
        EXPECT_EQ(be.ppT[id], be.T_buffers[0][id]) << id;
        EXPECT_EQ(be.nTouches[id], (id == 2 || id == 12 || id == 19) ? 1 : 0) << id;
    }
    const ShapeType& s = be.ppShapes[12][0];
    EXPECT_EQ(s.area, 50);
    EXPECT_EQ(s.orientation, -30);
    EXPECT_EQ(s.hasOrientation, 1);
    EXPECT_EQ(s.major, 5u);
    EXPECT_EQ(s.minor, 4u);
    EXPECT_EQ(s.peakVal, 505);
    EXPECT_EQ(be.ppT[12][0], 42u);
    EXPECT_EQ(be.state[12], TOUCH_STATE_B);
    EXPECT_EQ(be.state[19], TOUCH_STATE_C);
    // An ignored touch is marked as dropped but still has its sample and counts among the three.
    EXPECT_EQ(be.isDroppedStatus[2], ISDROPPED_STATUS_DROPPED);
    EXPECT_EQ(be.isDroppedStatus[12], ISDROPPED_STATUS_NONE);
}

// A map from a failed or foreign frame: slots outside the map and empty
// slots count as absent ids, and no map at all gives an empty frame.
TEST(BackEndInit, BadSlotsAreAbsent) {
    Map m({{.id = 4, .state = TOUCH_STATE_A, .x = 5}}, 1);
    // One past the last valid slot, the smallest index that is out of range above.
    m.map.idMap[5] = VREX_MAX_TOUCH_ELEMS;
    m.map.idMap[6] = 7;  // an empty slot
    m.map.idMap[7] = INT32_MAX;
    ASSERT_EQ(vrex_BEFilters_init(&m.map), 0);
    EXPECT_EQ(vrex_filtered_touches.nFilterableTouches, 1);
    for (int id : {5, 6, 7}) EXPECT_EQ(vrex_filtered_touches.nTouches[id], 0) << id;
    ASSERT_EQ(vrex_BEFilters_init(nullptr), 0);
    // The touch from the call before must be gone: a null map clears the frame and does not leave
    // the old one standing.
    EXPECT_EQ(vrex_filtered_touches.nFilterableTouches, 0);
}

// Confirmation writes into the other set and re-points the id; the next
// frame starts again from set 0.
TEST(HistoryBuffers, ConfirmedSequenceIsRepointedNotCopiedOver) {
    emitFour();
    VREX_BEFilters& be = vrex_filtered_touches;
    // Banks 1 and 2, so the confirmation at 3 makes a sequence of three.
    pendingFrames(9, 1, 2);
    Map confirmed({{.id = 9, .state = TOUCH_STATE_A, .x = 3}}, 12);
    vrex_BEFilters_init(&confirmed.map);
    ASSERT_EQ(vrex_historyReport_process(&be), 0);
    EXPECT_EQ(be.ppXY[9], be.xy_buffers[1][9]);
    EXPECT_EQ(be.ppShapes[9], be.shapes_buffers[1][9]);
    EXPECT_EQ(be.ppT[9], be.T_buffers[1][9]);
    EXPECT_EQ(be.xy_buffers[0][9][0].xy.x, 3);  // the current sample where init put it
    EXPECT_EQ(be.nTouches[9], 3);

    // A filter that already moved the id to set 1 gets its result in set 0.
    pendingFrames(9, 4, 5);
    Map again({{.id = 9, .state = TOUCH_STATE_A, .x = 6}}, 12);
    vrex_BEFilters_init(&again.map);
    // Plays the part of such a filter: the sample is copied to set 1 first and the three pointers
    // follow. They must move together, since position, shape and time of a sample share one index.
    be.xy_buffers[1][9][0] = be.ppXY[9][0];
    be.shapes_buffers[1][9][0] = be.ppShapes[9][0];
    be.T_buffers[1][9][0] = be.ppT[9][0];
    be.ppXY[9] = be.xy_buffers[1][9];
    be.ppShapes[9] = be.shapes_buffers[1][9];
    be.ppT[9] = be.T_buffers[1][9];
    ASSERT_EQ(vrex_historyReport_process(&be), 0);
    // The result goes to whichever set the id is not using, so the source samples are not
    // overwritten while they are copied.
    EXPECT_EQ(be.ppXY[9], be.xy_buffers[0][9]);
    EXPECT_EQ(be.ppT[9], be.T_buffers[0][9]);
    ASSERT_EQ(be.nTouches[9], 3);
    EXPECT_EQ(be.ppXY[9][0].xy.x, 4);
    EXPECT_EQ(be.ppXY[9][2].xy.x, 6);
}

// A sequence longer than the rows hold keeps its newest samples behind the
// bank, within the row.
TEST(HistoryBuffers, FullRowKeepsTheNewestSamples) {
    emitFour();
    VREX_BEFilters& be = vrex_filtered_touches;
    pendingFrames(0, 1, 4);
    Map confirmed({{.id = 0, .state = TOUCH_STATE_A, .x = 100}}, 5);
    vrex_BEFilters_init(&confirmed.map);
    // Fills the row by hand to its limit after initialisation, which itself gives only one sample.
    // Only x is set, and only x is checked below.
    for (int k = 0; k < VREX_BE_MAX_SAMPLES; ++k) be.ppXY[0][k].xy.x = 100 + k;
    be.nTouches[0] = VREX_BE_MAX_SAMPLES;
    ASSERT_EQ(vrex_historyReport_process(&be), 0);
    ASSERT_EQ(be.nTouches[0], VREX_BE_MAX_SAMPLES);
    // The four banked samples take the front, and the current samples 100 to 103 give way to them.
    EXPECT_EQ(be.ppXY[0][0].xy.x, 1);
    EXPECT_EQ(be.ppXY[0][3].xy.x, 4);
    EXPECT_EQ(be.ppXY[0][4].xy.x, 104);  // the oldest four current samples make room
    EXPECT_EQ(be.ppXY[0][VREX_BE_MAX_SAMPLES - 1].xy.x, 100 + VREX_BE_MAX_SAMPLES - 1);
}

TEST(HistoryCount, EveryResetFormFollowsTheSameRule) {
    struct Form {
        int n;
        int result;
        int stored;  // after the call, starting from 2
    };
    // 0, 1, 2 and 4 are stored, -1 succeeds and keeps the count, and the others fail and keep it.
    for (const Form f : {Form{0, 0, 0}, Form{-1, 0, 2}, Form{1, 0, 1}, Form{2, 0, 2}, Form{4, 0, 4},
                         Form{3, -1, 2}, Form{5, -1, 2}, Form{-2, -1, 2}}) {
        for (int (*reset)(int) : {vrex_historyReport_init, vrex_historyReport_reset}) {
            // Going back to 2 before each call separates a kept count from a stored one: after -1
            // it must still read 2, after 4 it must read 4.
            ASSERT_EQ(vrex_historyReport_reset(2), 0);
            EXPECT_EQ(reset(f.n), f.result) << f.n;
            EXPECT_EQ(vrex_historyReport_max_stored(), f.stored) << f.n;
        }
    }
    EXPECT_EQ(vrex_histReport_reset(nullptr), -1);
}

}  // namespace
