// Stroke pre-processing: the two ratios at their boundaries, the filter's
// numbers at several orders, the interpolated lengths and the limits.
#include <gtest/gtest.h>

#include <vector>

#include "common/kyt_debug_trace.h"
#include "dak/dak_hooks.h"
#include "stroke_preproc.h"

namespace {

StrokeCollectParams Params(int order, bool interpolate = false) {
    StrokeCollectParams p{};
    p.bInterpolationEnable = interpolate;
    p.nStrokeLenMax = 360;
    p.nPreprocFilterOrder = order;
    p.nPreprocMissingTouchRatioThreshold = 1.0f;
    p.nPreprocFreqShiftRatioThreshold = 1.0f;
    return p;
}

struct Out {
    int result = -2, len = -2;
    std::vector<StrokeTouchPoint> out;
};

Out Process(const std::vector<StrokeTouchPoint>& in, const StrokeCollectParams& p,
            const std::vector<bool>& shifts = {}) {
    std::vector<AueNoiseInfo> noise(in.size() + 1);
    for (size_t i = 0; i < shifts.size() && i < noise.size(); ++i)
        noise[i].bAfeFreqShift = shifts[i];
    Out r;
    r.out.assign(AUE_STROKE_MAX_POINTS, StrokeTouchPoint{-7, -7});
    r.result = Aue_Stroke_Pre_Processing(in.data(), static_cast<int>(in.size()), noise.data(), &p,
                                         r.out.data(), &r.len);
    return r;
}

std::vector<StrokeTouchPoint> Xs(const std::vector<int>& xs, int y = 0) {
    std::vector<StrokeTouchPoint> v;
    for (int x : xs) v.push_back({x, y});
    return v;
}

TEST(StrokePreProc, MissingAndShiftRatiosAtTheirThresholds) {
    // Ten samples, three of them missing: a ratio of 0.3 in single precision.
    std::vector<StrokeTouchPoint> in = Xs({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    in[2].x = -100;
    in[5].y = -100;
    in[9] = {-100, -100};
    StrokeCollectParams p = Params(0);
    p.nPreprocMissingTouchRatioThreshold = 0.3f;
    Out ok = Process(in, p);
    EXPECT_EQ(0, ok.result);
    EXPECT_EQ(7, ok.len);
    p.nPreprocMissingTouchRatioThreshold = 0.29f;
    dak_hook_log_clear();
    EXPECT_EQ(1, Process(in, p).result);
    EXPECT_EQ(1u, dak_hook_log_count("[AUE_UIMG] : Input Exceeds Limit: 0.300000 / 0.000000"));
    // Two frequency shifts in ten frames, missing samples counted too.
    p = Params(0);
    p.nPreprocFreqShiftRatioThreshold = 0.2f;
    const std::vector<bool> shifts = {false, false, true,  false, false,
                                      false, false, false, false, true};
    EXPECT_EQ(0, Process(in, p, shifts).result);
    p.nPreprocFreqShiftRatioThreshold = 0.19f;
    EXPECT_EQ(1, Process(in, p, shifts).result);
}

TEST(StrokePreProc, FilterNumbersByOrder) {
    struct Case {
        int order;
        std::vector<int> in, out;
    };
    const Case cases[] = {
        // Only the centre tap: 100 * 0.3738... truncated.
        {0, {100}, {37}},
        {1, {0, 100, 200, 300}, {27, 93, 186, 252}},
        {4, {0, 100, 200, 300}, {28, 103, 196, 271}},
        // The repeated edges hold a still finger in place.
        {10, {1000, 1000, 1000, 1000, 1000}, {1000, 1000, 1000, 1000, 1000}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.order);
        // Both coordinates alike.
        std::vector<StrokeTouchPoint> in;
        for (int v : k.in) in.push_back({v, v});
        Out r = Process(in, Params(k.order));
        ASSERT_EQ(0, r.result);
        ASSERT_EQ(static_cast<int>(k.out.size()), r.len);
        for (size_t i = 0; i < k.out.size(); ++i) {
            EXPECT_EQ(k.out[i], r.out[i].x) << i;
            EXPECT_EQ(k.out[i], r.out[i].y) << i;
        }
    }
    // Each coordinate on its own: (100, 200) at order 0 is (37, 74).
    Out r = Process({{100, 200}}, Params(0));
    EXPECT_EQ(37, r.out[0].x);
    EXPECT_EQ(74, r.out[0].y);
    // Order 10 at (1000, 500) keeps both.
    r = Process({{1000, 500}, {1000, 500}, {1000, 500}}, Params(10));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(1000, r.out[i].x);
        EXPECT_EQ(500, r.out[i].y);
    }
    // A negative order has no taps: zero samples, nothing written before them.
    r = Process(Xs({5, 6}, 9), Params(-1));
    ASSERT_EQ(0, r.result);
    ASSERT_EQ(2, r.len);
    EXPECT_EQ(0, r.out[0].x);
    EXPECT_EQ(0, r.out[1].y);
}

TEST(StrokePreProc, InterpolationLengthsAndMidpoints) {
    Out one = Process(Xs({400}), Params(10, true));
    ASSERT_EQ(0, one.result);
    EXPECT_EQ(1, one.len);
    Out four = Process(Xs({0, 100, 200, 300}, 50), Params(1, true));
    ASSERT_EQ(0, four.result);
    ASSERT_EQ(7, four.len);
    const int even[] = {27, 93, 186, 252};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(even[i], four.out[2 * i].x);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((four.out[2 * i].x + four.out[2 * i + 2].x) >> 1, four.out[2 * i + 1].x);
        EXPECT_EQ(four.out[2 * i].y, four.out[2 * i + 1].y);
    }
    EXPECT_EQ(-7, four.out[7].x) << "nothing past the output length";
    // Negative midpoints shift arithmetically.
    Out neg = Process({{-5, -5}, {-2, -2}}, Params(10, true));
    ASSERT_EQ(3, neg.len);
    EXPECT_EQ((neg.out[0].x + neg.out[2].x) >> 1, neg.out[1].x);
    // No valid sample at all: length -1, for the collector to refuse.
    Out none = Process({{-100, 3}, {4, -100}}, Params(2, true));
    ASSERT_EQ(0, none.result);
    EXPECT_EQ(-1, none.len);
}

// Island error records written since the trace was reset.
std::vector<uint32_t> Records() {
    std::vector<uint32_t> big(KYT_TRACE_DUMP_SIZE / 4), isl(KYT_TRACE_DUMP_UIMG_SIZE / 4);
    KytDebugTraceDump(big.data(), KYT_TRACE_DUMP_SIZE, isl.data(), KYT_TRACE_DUMP_UIMG_SIZE);
    return std::vector<uint32_t>(isl.begin() + 8, isl.begin() + 8 + isl[2]);
}

TEST(StrokePreProc, RejectionsLeaveTheirTraceRecords) {
    constexpr uint32_t kFile = 0x21u << 24 | 0x15u << 16;
    KytDebugTraceInit();
    EXPECT_EQ(1, Process(Xs({1, 2}), Params(11)).result);
    StrokeCollectParams p = Params(1);
    p.nPreprocMissingTouchRatioThreshold = 0.0f;
    EXPECT_EQ(1, Process({{-100, 1}, {2, 2}}, p).result);
    EXPECT_EQ((std::vector<uint32_t>{kFile | 0, kFile | 1}), Records());
}

TEST(StrokePreProc, LimitsOfOrderAndLength) {
    dak_hook_log_clear();
    EXPECT_EQ(1, Process(Xs({1, 2, 3}), Params(11)).result);
    EXPECT_EQ(1u, dak_hook_log_count("[AUE_UIMG] : Input Exceeds Limit: 3 / 11"));
    EXPECT_EQ(0, Process(Xs({1, 2, 3}), Params(10)).result);
    // Longer than the symbol limit: the order is the second number.
    StrokeCollectParams p = Params(4);
    p.nStrokeLenMax = 4;
    EXPECT_EQ(1, Process(Xs({1, 2, 3, 4, 5}), p).result);
    EXPECT_EQ(1u, dak_hook_log_count("[AUE_UIMG] : Input Exceeds Limit: 5 / 4"));
    EXPECT_EQ(0, Process(Xs({1, 2, 3, 4}), p).result);
    // The work arrays hold one stroke of the record's length, whatever the
    // limit says.
    p.nStrokeLenMax = 1000;
    std::vector<StrokeTouchPoint> longest(AUE_STROKE_MAX_POINTS, StrokeTouchPoint{3, 3});
    EXPECT_EQ(0, Process(longest, p).result);
    longest.push_back({3, 3});
    EXPECT_EQ(1, Process(longest, p).result);
}

}  // namespace
