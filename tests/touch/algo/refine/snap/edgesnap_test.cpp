// Edge snap: the snap decision on hand-built rings, and a fast exit through
// the process step that snaps to the edge and then suppresses the lifted ID.
#include <gtest/gtest.h>

#include <array>

#include "algo/vrex_edgesnap.h"
#include "be_frames.h"

namespace {

// Checks the edge snap at two levels: the decision function is handed a ring of positions, a
// displacement and a fast flag directly, while the process step collects its own positions per ID
// from back-end frames. Settings and collected positions live inside the module rather than in an
// object passed to it, so the fixture resets them before each test, and a test that needs other
// margins resets again. Displacements are in Q4, that is pixels times 16.
constexpr int kW = 1000;
constexpr int kH = 2000;

vrex_config_lcd_type lcd() {
    vrex_config_lcd_type l{};
    l.numRxPixel = kW;
    l.numTxPixel = kH;
    l.pixelPitchRxUm = 70.0f;
    l.pixelPitchTxUm = 70.0f;
    return l;
}

class EdgeSnap : public ::testing::Test {
  protected:
    void SetUp() override {
        const vrex_config_lcd_type l = lcd();
        const vrex_config_edge_snap_type cfg{
            .enabled = true, .minInsideEdgeUM = 100000.0f, .minOutsideEdgeUM = 200.0f};
        ASSERT_EQ(vrex_edgeSnap_reset(&cfg, &l), 0);
    }
};

// Also builds Q4 displacements, for which the caller multiplies the pixels by 16.
CoordType pt(int x, int y) {
    CoordType c{};
    c.xy.x = x;
    c.xy.y = y;
    return c;
}

// Micrometres are divided by the 70 um pitch and rounded to the nearest pixel: 100000 / 70 =
// 1428.6 gives 1429, and 200 / 70 = 2.86 gives 3.
TEST_F(EdgeSnap, DefaultDistancesInPixels) {
    EXPECT_EQ(vrex_edgeSnap_inside_pix(), 1429);
    EXPECT_EQ(vrex_edgeSnap_outside_pix(), 3);
}

// A zero pitch on one axis is enough for a refusal; Tx keeps its 70 um here.
TEST_F(EdgeSnap, ResetRefusesAnLcdWithoutPitch) {
    vrex_config_lcd_type l = lcd();
    l.pixelPitchRxUm = 0.0f;
    const vrex_config_edge_snap_type cfg{
        .enabled = true, .minInsideEdgeUM = 0.0f, .minOutsideEdgeUM = 0.0f};
    EXPECT_EQ(vrex_edgeSnap_reset(&cfg, &l), -1);
    EXPECT_EQ(vrex_edgeSnap_reset(&cfg, nullptr), -1);
}

struct DecideCase {
    const char* name;
    std::array<CoordType, 4> ring;
    // Number of valid ring entries; entries beyond it are filler and must not influence the
    // result.
    int n;
    // Slot the next position would go to, so the newest sample sits just before it: a full ring
    // with head 0 ends at index 3, two samples with head 2 end at index 1.
    uint8_t head;
    CoordType v;  // Q4
    bool fast;
    bool snaps;
    CoordType expect;
};

class EdgeSnapDecide : public EdgeSnap, public ::testing::WithParamInterface<DecideCase> {};

TEST_P(EdgeSnapDecide, Point) {
    const DecideCase& c = GetParam();
    CoordType out = pt(-1, -1);
    ASSERT_EQ(vrex_edgeSnap_decide(c.ring.data(), c.n, c.head, c.v, c.fast, &out), c.snaps);
    if (c.snaps) {
        EXPECT_EQ(out.xy.x, c.expect.xy.x);
        EXPECT_EQ(out.xy.y, c.expect.xy.y);
    }
}

// Falls 140 pixels in y over 280 in x, a slope of one half. From (980, 1140) the remaining 20
// pixels to the right edge add about 10 to y, hence the expected 1150.
const std::array<CoordType, 4> kRight = {pt(700, 1000), pt(800, 1050), pt(900, 1100),
                                         pt(980, 1140)};
const std::array<CoordType, 4> kLeft = {pt(300, 1000), pt(200, 1050), pt(100, 1100), pt(20, 1140)};
const std::array<CoordType, 4> kFlat = {pt(700, 1000), pt(800, 1000), pt(900, 1000), pt(980, 1000)};
// Only the first two entries count. The slope is 90 / 20 = 4.5, so the 9 pixels from y 1990 to the
// last row 1999 move x by 2, from 520 to 522.
const std::array<CoordType, 4> kDown = {pt(500, 1900), pt(520, 1990), pt(0, 0), pt(0, 0)};
// The last x equals the width, so it is no longer strictly inside the screen.
const std::array<CoordType, 4> kOnEdge = {pt(700, 1000), pt(800, 1050), pt(900, 1100),
                                          pt(1000, 1140)};

// Unflagged touches must be quick enough by themselves: a displacement of 250 pixels is refused,
// 260 and 300 are accepted. The fast flag lifts only that condition; a missing slope, a single
// sample or a short overshoot (980 + 23 = 1003, three past the width) still refuses. The names
// become gtest suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeSnapDecide,
    ::testing::Values(
        DecideCase{"FastRight", kRight, 4, 0, pt(300 * 16, 0), false, true, pt(kW - 1, 1150)},
        DecideCase{"FastLeft", kLeft, 4, 0, pt(-300 * 16, 0), false, true, pt(0, 1150)},
        DecideCase{"TwoSamplesBottom", kDown, 2, 2, pt(0, 260 * 16), false, true, pt(522, kH - 1)},
        DecideCase{"SlowNotFlagged", kRight, 4, 0, pt(250 * 16, 0), false, false, pt(0, 0)},
        DecideCase{"SlowButFlaggedFast", kRight, 4, 0, pt(250 * 16, 0), true, true,
                   pt(kW - 1, 1150)},
        DecideCase{"OnePositionOnly", kRight, 1, 1, pt(300 * 16, 0), true, false, pt(0, 0)},
        DecideCase{"HorizontalSwipeHasNoSlope", kFlat, 4, 0, pt(300 * 16, 0), true, false,
                   pt(0, 0)},
        DecideCase{"OvershootNotBeyondMargin", kRight, 4, 0, pt(23 * 16, 0), true, false, pt(0, 0)},
        DecideCase{"LastPositionOnTheEdge", kOnEdge, 4, 0, pt(300 * 16, 0), true, false, pt(0, 0)},
        DecideCase{"ZeroDisplacement", kRight, 4, 0, pt(0, 0), true, false, pt(0, 0)}),
    [](const ::testing::TestParamInfo<DecideCase>& i) { return std::string(i.param.name); });

// The last position must lie within the inside margin of an edge and strictly
// inside the screen; the prediction must pass an edge by more than the
// outside margin (3 pixels), and a slow touch is not predicted at all.
TEST_F(EdgeSnap, MarginsDecideTheSnap) {
    struct Case {
        const char* name;
        float insideUm;  // 700: 10 pixels on the 70 um pitch
        std::array<CoordType, 4> ring;
        int n;
        uint8_t head;
        CoordType v;  // Q4
        bool fast;
        bool snaps;
    };
    // Varies only the last x, which sets the distance to the edge; the changed slope does not
    // matter because this test checks the decision and not the point.
    const auto right = [](int x) {
        return std::array<CoordType, 4>{pt(700, 1000), pt(800, 1050), pt(900, 1100), pt(x, 1140)};
    };
    const auto left = [](int x) {
        return std::array<CoordType, 4>{pt(300, 1000), pt(200, 1050), pt(100, 1100), pt(x, 1140)};
    };
    // Two samples 90 pixels apart in y, to be passed with n 2 and head 2; the x step of 20 keeps
    // the path from being parallel to an axis.
    const auto down = [](int y) {
        return std::array<CoordType, 4>{pt(500, y - 90), pt(520, y), pt(0, 0), pt(0, 0)};
    };
    const auto up = [](int y) {
        return std::array<CoordType, 4>{pt(500, y + 90), pt(520, y), pt(0, 0), pt(0, 0)};
    };
    constexpr float kDefaultInside = 100000.0f;  // every position
    // Pairs sit on both sides of a limit. Distances count from 0 and from the full width or
    // height, not from the last pixel: x 990 is 10 from the right and snaps, 989 is 11 and does
    // not. For the overshoot, 980 + 24 = 1004 passes the right by 4 and snaps, while 20 - 23 = -3
    // passes the left by only 3.
    const Case cases[] = {
        {"TenFromTheRight", 700.0f, right(990), 4, 0, pt(300 * 16, 0), true, true},
        {"ElevenFromTheRight", 700.0f, right(989), 4, 0, pt(300 * 16, 0), true, false},
        {"TenFromTheBottom", 700.0f, down(1990), 2, 2, pt(0, 260 * 16), true, true},
        {"ElevenFromTheBottom", 700.0f, down(1989), 2, 2, pt(0, 260 * 16), true, false},
        {"OnTheLeftEdge", kDefaultInside, left(0), 4, 0, pt(-300 * 16, 0), true, false},
        {"OneFromTheLeftEdge", kDefaultInside, left(1), 4, 0, pt(-300 * 16, 0), true, true},
        {"PastTheRightByFour", kDefaultInside, kRight, 4, 0, pt(24 * 16, 0), true, true},
        {"PastTheLeftByThree", kDefaultInside, kLeft, 4, 0, pt(-23 * 16, 0), true, false},
        {"PastTheLeftByFour", kDefaultInside, kLeft, 4, 0, pt(-24 * 16, 0), true, true},
        {"PastTheTopByThree", kDefaultInside, up(10), 2, 2, pt(0, -13 * 16), true, false},
        {"PastTheTopByFour", kDefaultInside, up(10), 2, 2, pt(0, -14 * 16), true, true},
        {"PastTheBottomByThree", kDefaultInside, down(1990), 2, 2, pt(0, 13 * 16), true, false},
        {"PastTheBottomByFour", kDefaultInside, down(1990), 2, 2, pt(0, 14 * 16), true, true},
        {"SlowDownward", kDefaultInside, down(1990), 2, 2, pt(0, 200 * 16), false, false},
    };
    const vrex_config_lcd_type l = lcd();
    for (const Case& c : cases) {
        // An outside setting of 0 still leaves the 3-pixel margin in force, as the cases passing
        // by three and by four show.
        const vrex_config_edge_snap_type cfg{
            .enabled = true, .minInsideEdgeUM = c.insideUm, .minOutsideEdgeUM = 0.0f};
        ASSERT_EQ(vrex_edgeSnap_reset(&cfg, &l), 0);
        CoordType out = pt(-1, -1);
        EXPECT_EQ(vrex_edgeSnap_decide(c.ring.data(), c.n, c.head, c.v, c.fast, &out), c.snaps)
            << c.name;
    }
}

// The lifted touch's displacement is the one from before the tracker restarts
// its estimator; with it the exit snaps, and the ID stays suppressed after.
TEST_F(EdgeSnap, FastExitSnapsToTheEdgeAndIsThenKilled) {
    const vrex_config_lcd_type l = lcd();
    BeFrame f;
    constexpr int kId = 3;
    uint32_t t = 1;
    for (const CoordType& p : kRight) {
        f.clear();
        f.add(kId, p.xy.x, p.xy.y, TOUCH_STATE_A, t++);
        // No velocity array is needed while the touch is merely down; these frames only fill the
        // ring.
        ASSERT_EQ(vrex_edgeSnap_process(f.be.get(), nullptr, false, &l), 0);
    }
    EXPECT_EQ(vrex_edgeSnap_buffered(kId), 4);

    std::array<velocity_estimate_type, VREX_MAX_TOUCH_IDS> vel{};
    // The estimate stores a pointer to this array, so the array must outlive the process calls
    // that read it.
    std::array<int32_t, 2> before = {300 * 16, 0};
    vel[kId].velocity_t_minus_one = before.data();
    f.clear();
    f.add(kId, 980, 1140, TOUCH_STATE_B, t++);
    ASSERT_EQ(vrex_edgeSnap_process(f.be.get(), vel.data(), false, &l), 0);
    EXPECT_EQ(f.at(kId).xy.x, kW - 1);
    EXPECT_EQ(f.at(kId).xy.y, 1150);
    // The lift frame is rewritten into a normal touch at the edge, so the consumer of the frame
    // sees the finger arrive there before it disappears.
    EXPECT_EQ(f.be->state[kId], TOUCH_STATE_A);
    EXPECT_EQ(f.be->nTouches[kId], 1);
    EXPECT_EQ(f.be->isDroppedStatus[kId], ISDROPPED_STATUS_NONE);
    // The -1 marks the ID as snapped; it is what separates this case from an ordinary lift, which
    // leaves 0.
    EXPECT_EQ(vrex_edgeSnap_buffered(kId), -1);

    f.clear();
    f.add(kId, 980, 1140, TOUCH_STATE_C, t++);
    ASSERT_EQ(vrex_edgeSnap_process(f.be.get(), vel.data(), false, &l), 0);
    EXPECT_EQ(f.be->isDroppedStatus[kId], ISDROPPED_STATUS_KILLED);
    // The killed frame keeps its raw position; the snap point is not applied a second time.
    EXPECT_EQ(f.at(kId).xy.x, 980);

    // Reported again: the count grows from the snap's -1.
    for (int want : {0, 1, 2}) {
        // The first new frame only brings the count from -1 to 0, so three reports leave two
        // buffered positions.
        f.clear();
        f.add(kId, 500, 1000, TOUCH_STATE_A, t++);
        ASSERT_EQ(vrex_edgeSnap_process(f.be.get(), vel.data(), false, &l), 0);
        EXPECT_EQ(vrex_edgeSnap_buffered(kId), want);
    }
}

// The same path and lift as in the fast exit, but with the displacement already zeroed: the
// prediction stays at x 980 and passes no edge, even with the third process argument set to true.
TEST_F(EdgeSnap, RestartedDisplacementNeverSnaps) {
    const vrex_config_lcd_type l = lcd();
    BeFrame f;
    uint32_t t = 1;
    for (const CoordType& p : kRight) {
        f.clear();
        f.add(0, p.xy.x, p.xy.y, TOUCH_STATE_A, t++);
        ASSERT_EQ(vrex_edgeSnap_process(f.be.get(), nullptr, true, &l), 0);
    }
    std::array<velocity_estimate_type, VREX_MAX_TOUCH_IDS> vel{};
    std::array<int32_t, 2> zeroed = {0, 0};
    vel[0].velocity_t_minus_one = zeroed.data();
    f.clear();
    f.add(0, 980, 1140, TOUCH_STATE_B, t++);
    ASSERT_EQ(vrex_edgeSnap_process(f.be.get(), vel.data(), true, &l), 0);
    EXPECT_EQ(f.at(0).xy.x, 980);
    EXPECT_EQ(f.be->state[0], TOUCH_STATE_B);
    // A lift without a snap empties the ring, so a later touch with this ID does not inherit the
    // old path.
    EXPECT_EQ(vrex_edgeSnap_buffered(0), 0);
}

}  // namespace
