// The classifier's offered operations: the mixture log-probability, the
// input level and the small blob tracker.
#include <gtest/gtest.h>

#include <vector>

#include "algo/vrex_gmm_classifier.h"

namespace {

TEST(GmmLogProb, SumsTheTwoLanesOfTheTakenElements) {
    // d = 16 on every element: q = 16 * 16 / 128 = 2, term = 2 x invCov.
    const std::vector<int16_t> x(12, 116), mean(12, 100), inv(12, 64);
    // Three groups of four: the first 4 x (3 - 1) = 8 elements, then 2 more.
    // Each lane sums 5 terms of 128 = 640; (640 >> 6) x 2 = 20; 20 / 64.
    EXPECT_FLOAT_EQ(vrex_gmm_calcLogProb(x.data(), 3, mean.data(), inv.data(), 0, 3, 2),
                    -3.0f - 20.0f / 64.0f);
    // No group, no remainder: nothing is taken.
    EXPECT_FLOAT_EQ(vrex_gmm_calcLogProb(x.data(), 7, mean.data(), inv.data(), 0, 1, 0), -7.0f);
    // A difference far out saturates q to 16 bits instead of overflowing.
    const std::vector<int16_t> far(4, 32000), zero(4, -32000), one(4, 1);
    EXPECT_TRUE(vrex_gmm_calcLogProb(far.data(), 0, zero.data(), one.data(), 0, 2, 0) <= 0.0f);
}

TEST(GmmInputLevel, TheLevelBeforeTheFirstAboveAnEighthOfThePeak) {
    const int32_t tvec[] = {10, 50, 90, 130, 170};
    EXPECT_EQ(vrex_gmm_pick_gmm_input_level(5, tvec, 800, nullptr), 2);  // 100: tvec[3] first above
    EXPECT_EQ(vrex_gmm_pick_gmm_input_level(5, tvec, 8000, nullptr), 4);  // none above: the last
    EXPECT_EQ(vrex_gmm_pick_gmm_input_level(1, tvec, 800, nullptr), 0);
    EXPECT_EQ(vrex_gmm_pick_gmm_input_level(5, tvec, 0, nullptr), 0);
}

struct Tracker : ::testing::Test {
    gmm_internal_history_obj_t records[20]{};
    gmm_internal_obj_t obj{};
    void SetUp() override {
        obj.tinyTrackerDist = 3;
        obj.tinyTrackerPeakVal = 100;
        obj.tinyTrackerPixelCnt = 5;
    }
    static gmm_internal_history_obj_t blob(float r, float c, int32_t peak, int pixels) {
        gmm_internal_history_obj_t b{};
        b.row_coord = r;
        b.col_coord = c;
        b.rows = b.cols = 3;
        b.peak_val = peak;
        b.pixel_cnt = pixels;
        b.num_peaks = 1;
        return b;
    }
};

TEST_F(Tracker, ABlobThatStaysCloseAndAlikeContinuesItsRecord) {
    const gmm_internal_history_obj_t a = blob(5, 5, 800, 9);
    EXPECT_EQ(vrex_gmm_insertHistoryNewEntry(records, &a), 0);
    EXPECT_EQ(records[0].frmCnt, 1);
    EXPECT_EQ(vrex_gmm_lookIntoHistory(records, &a, &obj), -1);  // not yet seen in a past frame
    vrex_gmm_updateHistory(records);
    EXPECT_EQ(records[0].occupied, 1);
    const gmm_internal_history_obj_t moved = blob(5.5f, 6, 850, 11);
    EXPECT_EQ(vrex_gmm_lookIntoHistory(records, &moved, &obj), 0);
    vrex_gmm_updateHistoryProperties(&records[0], &moved);
    EXPECT_EQ(records[0].occupied, 2);
    EXPECT_EQ(records[0].frmCnt, 2);
    EXPECT_FLOAT_EQ(records[0].col_coord, 6);
    // Too far, too different, or a record left unseen for a frame: no match.
    vrex_gmm_updateHistory(records);
    const gmm_internal_history_obj_t far = blob(9, 9, 850, 11);
    const gmm_internal_history_obj_t other = blob(5.5f, 6, 1500, 30);
    EXPECT_EQ(vrex_gmm_lookIntoHistory(records, &far, &obj), -1);
    EXPECT_EQ(vrex_gmm_lookIntoHistory(records, &other, &obj), -1);
    vrex_gmm_updateHistory(records);  // not updated this frame: freed
    EXPECT_EQ(records[0].occupied, 0);
}

TEST_F(Tracker, TheRecordsFillUpInOrderAndThenRefuse) {
    const gmm_internal_history_obj_t a = blob(1, 1, 100, 4);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(vrex_gmm_insertHistoryNewEntry(records, &a), k);
    EXPECT_EQ(vrex_gmm_insertHistoryNewEntry(records, &a), -1);
    EXPECT_TRUE(vrex_gmm_historyTracked(1, 999, 0, 3, &obj));  // same pixel count
    EXPECT_FALSE(vrex_gmm_historyTracked(3, 0, 0, 0, &obj));   // not nearer than the limit
}

}  // namespace
