// The multi-level labeller on synthetic Q4 images: quantisation, labelling
// at every level, features, linkage and the carry-over from the
// noise-threshold level.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/vrex_mlev.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"
#include "segment_fixture.h"

using segment_test::AddGaussian;
using segment_test::Checkerboard;
using segment_test::FillRect;
using segment_test::Image;
using segment_test::LiveBlocks;
using segment_test::LogCount;
using segment_test::Rects;

namespace {

// These tests draw small Q4 images, label them and compare the labeller's tables with values
// worked out by hand, by a plain reference labelling or by a second labeller instance. The fixture
// owns one labeller, the per-pixel level counts and the thresholds; Init must run before Label,
// and Label before Features, which reads the label map. Linkage and the share-out come after that.
// Labels count from 1 in the map, while feature tables and linkage targets count from 0. State
// survives between labellings, and several tests depend on exactly that.
class MlevTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        // LogCount assertions expect exact numbers, so messages from an earlier test must not be
        // counted.
        dak_hook_log_clear();
    }
    void TearDown() override {
        // Tests may destroy the labeller themselves; the flag tells whether there is still
        // something to release.
        if (ml.initialized_flag == MLEV_INITIALIZED_FLAG) vrex_mlev_destroy(&ml);
        // An armed allocation failure that never fired would otherwise hit a later test.
        rovo_hook_fail_disarm_all();
    }
    // Sizes the labeller and the count buffer together. A failed assertion returns from this
    // helper only, not from the calling test.
    void Init(int w, int h) {
        ASSERT_EQ(vrex_mlev_init(w, h, MLEV_NUM_LEVELS, MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS, &ml),
                  0);
        counts.assign(static_cast<size_t>(w * h), 0);
    }
    // Labels with the image's own maximum as the top of the range and hands back the return code,
    // so callers can also expect a failure. Measured flags are cleared first, since features of
    // the last image would otherwise pass for those of this one.
    int Label(const Image& img, int32_t minV, int32_t noise, bool eight = false) {
        for (bool& b : ml.bSophisticatedComputed) b = false;
        return eight ? vrex_mlev8(img.v.data(), minV, img.max(), noise, tvec, counts.data(), &ml)
                     : vrex_mlev(img.v.data(), minV, img.max(), noise, tvec, counts.data(), &ml);
    }
    // Measures the levels one at a time and must be given the image that was labelled last,
    // because labels and sample values are combined.
    void Features(const Image& img) {
        for (int l = 0; l < ml.L; ++l)
            ASSERT_EQ(vrex_mlev_remap_sophisticated(l, img.v.data(), 0, &ml), 0);
    }
    // Level count of a value: leading thresholds not above it.
    int Count(int32_t v) const {
        // With thresholds 16, 116, 216, 250 and up, a value of 230 gives 3, so the pixel is on at
        // levels 0, 1 and 2 and off from level 3.
        int n = 0;
        while (n < MLEV_NUM_LEVELS && tvec[n] <= v) ++n;
        return n;
    }
    // Label 0 means the pixel belongs to no class at that level.
    uint8_t LabelAt(int x, int y, int l) const { return ml.ppucMap[y * ml.W + x][l]; }
    // Turns a level and a label counted from 1 into a feature table slot: with a halfsize of 256,
    // level 2 and label 1 give slot 512.
    size_t C(int l, int k) const { return static_cast<size_t>(l * ml.halfsize + k - 1); }

    // Starts zeroed, so destroy refuses it until an init has succeeded.
    mlev_t ml{};
    std::vector<uint8_t> counts;
    int32_t tvec[MLEV_NUM_LEVELS] = {};
};

// One call of quantize with its expected result: the whole threshold list, and the index of the
// entry that was replaced by the noise threshold.
struct QuantCase {
    int32_t maxV, minV, noise;
    int L;
    std::vector<int32_t> expected;
    int level;
};

TEST(MlevQuantize, ThresholdsAndTheNoiseLevel) {
    const QuantCase cases[] = {
        // d = (1600 + 8) >> 4 = 100; the first threshold >= 250 is level 3.
        {1616,
         16,
         250,
         16,
         {16, 116, 216, 250, 416, 516, 616, 716, 816, 916, 1016, 1116, 1216, 1316, 1416, 1516},
         3},
        // At or below the floor: level 0 takes the noise threshold.
        {1616,
         16,
         10,
         16,
         {10, 116, 216, 316, 416, 516, 616, 716, 816, 916, 1016, 1116, 1216, 1316, 1416, 1516},
         0},
        // Above every threshold: level 1.
        {1616,
         16,
         5000,
         16,
         {16, 5000, 216, 316, 416, 516, 616, 716, 816, 916, 1016, 1116, 1216, 1316, 1416, 1516},
         1},
        // Another level count: s = 100 / 3 rounded per level.
        {100, 0, 60, 3, {0, 33, 60}, 2},
    };
    // In the last case the thresholds start as 0, 33 and 67; the first at or above 60 is at level
    // 2, so 67 gives way to 60.
    for (const QuantCase& c : cases) {
        // The fill of -1, like the 77 below, is in no expected result, so an entry left unwritten
        // shows up.
        std::vector<int32_t> t(static_cast<size_t>(c.L), -1);
        uint8_t level = 77;
        ASSERT_EQ(quantize(c.maxV, c.minV, c.noise, c.L, t.data(), &level), 0);
        EXPECT_EQ(t, c.expected) << c.noise;
        EXPECT_EQ(level, c.level) << c.noise;
    }
}

TEST(MlevQuantize, MissingOutputIsRefused) {
    dak_hook_log_clear();
    uint8_t level = 0;
    EXPECT_EQ(quantize(100, 0, 10, 16, nullptr, &level), -1);
    // Even a refused call overwrites the level, with 255, so the caller cannot mistake an old
    // value for a result.
    EXPECT_EQ(level, 255);
    EXPECT_EQ(LogCount("mlev usage incorrect\n"), 1u);
}

TEST_F(MlevTest, InitChecksAndDestroyReleasesEveryBlock) {
    // Other blocks may already be live, so the test compares against this count and not against
    // zero.
    const uint32_t before = LiveBlocks();
    EXPECT_EQ(vrex_mlev_init(0, 10, 16, 24, &ml), -1);
    EXPECT_EQ(vrex_mlev_init(10, 10, 16, 0, &ml), -1);
    EXPECT_EQ(vrex_mlev_init(300, 10, 16, 24, &ml), -1);  // 8-bit coordinates
    EXPECT_EQ(vrex_mlev_init(10, 10, 16, 20, &ml), -1);   // fewer than L + 8 levels
    // One message for each of the four calls above; it is counted before the null labeller is
    // tried.
    EXPECT_EQ(LogCount("invalid dimensions\n"), 4u);
    EXPECT_EQ(vrex_mlev_init(10, 10, 16, 24, nullptr), -1);
    EXPECT_EQ(vrex_mlev_destroy(&ml), -1);
    EXPECT_EQ(LogCount("not initialized\n"), 1u);

    Init(40, 52);
    // Half of 40 x 52 is 1040, but the class slots per level stop at 256; a small board such as 6
    // x 6 gets its true half, 18.
    EXPECT_EQ(ml.halfsize, 256);
    EXPECT_GT(LiveBlocks(), before);
    // A second init on a live labeller is refused, so the tables it holds are not overwritten and
    // lost.
    EXPECT_EQ(vrex_mlev_init(40, 52, 16, 24, &ml), -1);
    EXPECT_EQ(LogCount("already initialized\n"), 1u);
    EXPECT_EQ(vrex_mlev_destroy(&ml), 0);
    EXPECT_EQ(LiveBlocks(), before);
    EXPECT_EQ(ml.ppucMap, nullptr);
    // The first destroy takes the initialised state away, so a repeat is an error and frees
    // nothing twice.
    EXPECT_EQ(vrex_mlev_destroy(&ml), -1);
}

TEST_F(MlevTest, FailedAllocationReleasesWhatWasTaken) {
    const uint32_t before = LiveBlocks();
    // Each round makes a later heap allocation fail. The check that the failure fired proves that
    // init really gets as far as allocation 13; if init comes to allocate less often, this bound
    // has to follow.
    for (int nth = 1; nth <= 13; ++nth) {
        rovo_hook_fail(ROVO_FAIL_HEAP, nth);
        EXPECT_EQ(vrex_mlev_init(12, 10, 16, 24, &ml), -1) << nth;
        EXPECT_TRUE(rovo_hook_fail_fired(ROVO_FAIL_HEAP)) << nth;
        EXPECT_EQ(LiveBlocks(), before) << nth;
        // The flag must stay unset after a failure, or the next init would be refused and TearDown
        // would destroy a half-built labeller.
        EXPECT_NE(ml.initialized_flag, MLEV_INITIALIZED_FLAG);
    }
    rovo_hook_fail_disarm_all();
}

TEST_F(MlevTest, NothingAboveTheFloorGivesNoClasses) {
    Init(8, 6);
    Image img(8, 6);
    // The corners are inclusive, so the value 5 fills the whole 8 x 6 image. The labeller is then
    // called directly, because Label would pass 5 as the maximum and not the 50 wanted here.
    FillRect(img, 0, 0, 7, 5, 5);
    // minV above every sample: nothing reaches tvec[0].
    ASSERT_EQ(vrex_mlev(img.v.data(), 100, 50, 20, tvec, counts.data(), &ml), 0);
    // A floor above the maximum is no error: the call succeeds and leaves every level empty.
    for (int l = 0; l < MLEV_NUM_LEVELS; ++l) {
        EXPECT_EQ(ml.pNClass[l], 0) << l;
        EXPECT_EQ(ml.piNElems[l], 0) << l;
    }
    for (uint8_t c : counts) EXPECT_EQ(c, 0);
}

// A sparse frame of many classes, then a frame with one blob: the second
// labelling leaves no label of the first anywhere, and one status reset
// after both clears the statuses of the first frame's classes.
TEST_F(MlevTest, LaterLabellingLeavesNothingOfABusierOne) {
    // Eight levels are run besides the usual number because the labeller must clear correctly for
    // any level count, not just the default. Init of the fixture always uses the default, so the
    // labeller is set up by hand.
    for (const int levels : {MLEV_NUM_LEVELS, 8})
        for (const bool eight : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (eight ? "8-connected, " : "4-connected, ") << levels);
            ASSERT_EQ(vrex_mlev_init(12, 10, levels, levels + MLEV_EXTRA_LEVELS, &ml), 0);
            counts.assign(12 * 10, 0);
            // The first reset clears every status regardless. Using it up here forces the reset at
            // the end to work out for itself which statuses the labellings touched.
            ASSERT_EQ(vrex_mlev_resetStatus(&ml), 0);
            Image busy(12, 10);
            // Pixels three apart in both directions never touch, not even at a corner: four
            // columns by four rows make 16 classes, with values from 1600 to 3100.
            for (int y = 0, i = 0; y < 10; y += 3)
                for (int x = 0; x < 12; x += 3, ++i) busy.at(x, y) = 1600 + 100 * i;
            ASSERT_EQ(Label(busy, 16, (busy.max() + 4) >> 3, eight), 0);
            ASSERT_EQ(ml.pNClass[0], 16);
            // Marks the statuses of all classes of the busy frame. The second frame has one class
            // per level, so a reset that looked only at the current class count would leave 15 of
            // the 16 behind.
            for (int l = 0; l < ml.L; ++l)
                for (int k = 1; k <= ml.pNClass[l]; ++k)
                    ml.status[C(l, k)] = MLEV_STATUS_VALID | MLEV_STATUS_THIN_STYLUS;

            // All six pixels hold the maximum, which lies above every threshold, so each is on at
            // all levels.
            Image one(12, 10);
            FillRect(one, 4, 4, 6, 5, 3000);
            ASSERT_EQ(Label(one, 16, (one.max() + 4) >> 3, eight), 0);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x) {
                    const bool on = x >= 4 && x <= 6 && y >= 4 && y <= 5;
                    EXPECT_EQ(counts[static_cast<size_t>(y * 12 + x)], on ? levels : 0);
                    // The loop runs over the extra levels too, which have to read 0 after a
                    // labelling.
                    for (int l = 0; l < ml.nLevs; ++l)
                        EXPECT_EQ(LabelAt(x, y, l), on && l < ml.L ? 1 : 0)
                            << x << "," << y << ":" << l;
                }
            for (int l = 0; l < ml.L; ++l) {
                EXPECT_EQ(ml.pNClass[l], 1) << l;
                EXPECT_EQ(ml.piNElems[l], 6) << l;
            }

            ASSERT_EQ(vrex_mlev_resetStatus(&ml), 0);
            // Checks every slot up to halfsize, not just the slots of classes that exist now.
            for (int l = 0; l < ml.L; ++l)
                for (int k = 1; k <= ml.halfsize; ++k)
                    EXPECT_EQ(ml.status[C(l, k)], 0) << l << ":" << k;
            // The next combination initialises the same labeller again, which is refused while it
            // is still live.
            vrex_mlev_destroy(&ml);
        }
}

// The level-0 list tells the next labelling which labels to clear: a count
// out of range is bounded by the map, and the labelling is still whole.
TEST_F(MlevTest, OutOfRangeElementCountStaysInTheMap) {
    Init(12, 10);
    Image one(12, 10);
    FillRect(one, 2, 2, 3, 3, 3000);
    // A negative count, one more than the 120 pixels, and the largest int: each has to be bounded
    // before the list is walked.
    for (const int bad : {-5, 12 * 10 + 1, INT32_MAX}) {
        ASSERT_EQ(Label(one, 16, (one.max() + 4) >> 3), 0);
        ml.piNElems[0] = bad;
        // Pixels run from 0 to 119, so the entry 127 would point past the map if it were followed.
        ml.piElemLC[0] = 12 * 10 + 7;  // no pixel of the map
        // This labelling does its clearing from the damaged list, and its result must still be
        // exact.
        ASSERT_EQ(Label(one, 16, (one.max() + 4) >> 3), 0);
        EXPECT_EQ(ml.piNElems[0], 4) << bad;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(LabelAt(x, y, 0), x >= 2 && x <= 3 && y >= 2 && y <= 3 ? 1 : 0) << bad;
    }
}

// Before any labelling every status is unknown: the first reset clears them
// all.
TEST_F(MlevTest, FirstStatusResetClearsEveryClass) {
    Init(12, 10);
    // Statuses are set in all slots by hand, although no labelling has recorded any class yet.
    for (int l = 0; l < ml.L; ++l)
        for (int k = 1; k <= ml.halfsize; ++k) ml.status[C(l, k)] = MLEV_STATUS_VALID;
    ASSERT_EQ(vrex_mlev_resetStatus(&ml), 0);
    for (int l = 0; l < ml.L; ++l)
        for (int k = 1; k <= ml.halfsize; ++k) EXPECT_EQ(ml.status[C(l, k)], 0) << l << ":" << k;
}

TEST_F(MlevTest, SingleGaussianIsOneClassPerLevelWithItsFeatures) {
    Init(12, 10);
    Image img(12, 10);
    AddGaussian(img, 5, 4, 1.6, 1600);
    const int32_t maxV = img.max();
    ASSERT_EQ(Label(img, 16, (maxV + 4) >> 3), 0);
    Features(img);
    for (int l = 0; l < MLEV_NUM_LEVELS; ++l) {
        ASSERT_EQ(ml.pNClass[l], 1) << l;
        // The expected features are summed straight from the image, with membership taken from the
        // thresholds and not from the label map.
        int n = 0, m00 = 0, m01 = 0, m02 = 0, m10 = 0, m20 = 0, m11 = 0;
        int minX = 99, maxX = -1, minY = 99, maxY = -1;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                const int32_t v = img.at(x, y);
                EXPECT_EQ(counts[static_cast<size_t>(y * 12 + x)], Count(v));
                if (Count(v) <= l) {
                    EXPECT_EQ(LabelAt(x, y, l), 0);
                    continue;
                }
                EXPECT_EQ(LabelAt(x, y, l), 1);
                // Moments weigh a pixel by whole counts, so the Q4 fraction is dropped first: 1600
                // weighs 100.
                const int w = v >> 4;
                ++n;
                m00 += w;
                // Coordinates count from 1 in the moments, so the first column and row still
                // contribute. M_01 and M_02 run along x, M_10 and M_20 along y.
                m01 += w * (x + 1);
                m02 += w * (x + 1) * (x + 1);
                m10 += w * (y + 1);
                m20 += w * (y + 1) * (y + 1);
                m11 += w * (x + 1) * (y + 1);
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        const size_t c = C(l, 1);
        EXPECT_EQ(ml.piNElems[l], n) << l;
        EXPECT_EQ(ml.classNSamples[c], n) << l;
        // With the arguments used here the area equals the number of pixels in the class.
        EXPECT_EQ(ml.mm2Area[c], n) << l;
        EXPECT_EQ(ml.peakX[c], 5) << l;
        EXPECT_EQ(ml.peakY[c], 4) << l;
        EXPECT_EQ(ml.peakVals[c], maxV) << l;
        EXPECT_EQ(ml.M_00[c], m00) << l;
        // The area field is the weight sum divided by 16 once more: a sum of 1000 gives 62.
        EXPECT_EQ(ml.area[c], m00 >> 4) << l;
        EXPECT_EQ(ml.M_01[c], m01) << l;
        EXPECT_EQ(ml.M_02[c], m02) << l;
        EXPECT_EQ(ml.M_10[c], m10) << l;
        EXPECT_EQ(ml.M_20[c], m20) << l;
        EXPECT_EQ(ml.M_11[c], m11) << l;
        // The bounding box counts from 0, unlike the moments, and both ends belong to it, hence
        // the + 1 in width and height.
        EXPECT_EQ(ml.minX[c], minX) << l;
        EXPECT_EQ(ml.maxX[c], maxX) << l;
        EXPECT_EQ(ml.minY[c], minY) << l;
        EXPECT_EQ(ml.maxY[c], maxY) << l;
        EXPECT_EQ(ml.classWidth[c], maxX - minX + 1) << l;
        EXPECT_EQ(ml.classHeight[c], maxY - minY + 1) << l;
        EXPECT_EQ(ml.center_below[c], 0) << l;  // a full centre
    }
}

TEST_F(MlevTest, HollowRingCountsItsLowCentre) {
    Init(9, 9);
    // A 7 x 7 square of 800 with its middle 3 x 3 set back to 0; the order matters, as the second
    // rectangle overwrites the first.
    const Image img = Rects(9, 9, {{1, 1, 7, 7, 800}, {3, 3, 5, 5, 0}});
    ASSERT_EQ(Label(img, 16, 100), 0);
    const int S = ml.maxVal_8_lev;
    ASSERT_EQ(vrex_mlev_remap_sophisticated(S, img.v.data(), 0, &ml), 0);
    ASSERT_EQ(ml.pNClass[S], 1);
    // The mean position of the ring is (4, 4), inside the hole. All nine pixels around it are 0
    // and hold no other class, so all nine count as low.
    EXPECT_EQ(ml.center_below[C(S, 1)], 9);
}

TEST_F(MlevTest, UShapeIsOneClassNumberedByItsFirstPixel) {
    Init(9, 8);
    // Small blob first in raster order, then a U whose arms meet at the bottom.
    const Image img =
        Rects(9, 8, {{0, 0, 0, 0, 800}, {2, 1, 3, 6, 800}, {6, 1, 7, 6, 800}, {2, 6, 7, 6, 800}});
    ASSERT_EQ(Label(img, 16, 100), 0);
    for (int l = 0; l < MLEV_NUM_LEVELS; ++l) {
        // The right arm meets the left one only in row 6, after both have been numbered. The join
        // must leave two classes with no gap in their numbers.
        ASSERT_EQ(ml.pNClass[l], 2) << l;
        EXPECT_EQ(LabelAt(0, 0, l), 1);
        // Column 0 holds the dot, which was checked just above, so the scan starts at column 1.
        for (int y = 0; y < 8; ++y)
            for (int x = 1; x < 9; ++x)
                EXPECT_EQ(LabelAt(x, y, l), img.at(x, y) ? 2 : 0) << l << " " << x << "," << y;
    }
}

TEST_F(MlevTest, ClassTablesMapTheFinalClassesToThemselves) {
    Init(9, 8);
    // The U's arms open labels 1 and 2, joined below; the dot opens 3 and
    // becomes class 2.
    const Image img =
        Rects(9, 8, {{1, 0, 2, 4, 800}, {5, 0, 6, 4, 800}, {1, 4, 6, 4, 800}, {4, 7, 4, 7, 800}});
    ASSERT_EQ(Label(img, 16, 100), 0);
    // Three labels were opened but two classes remain, so the dot's final number differs from the
    // one it got first.
    ASSERT_EQ(ml.pNClass[2], 2);
    ASSERT_EQ(LabelAt(4, 7, 2), 2);
    // Renumbering again or remapping without a merge changes nothing.
    ASSERT_EQ(vrex_mlev_reclass(&ml), 0);
    ASSERT_EQ(vrex_mlev_remap(2, &ml), 0);
    EXPECT_EQ(ml.pNClass[2], 2);
    EXPECT_EQ(LabelAt(4, 7, 2), 2);
    EXPECT_EQ(LabelAt(6, 0, 2), 1);
    // A manual merge of the two final classes joins exactly them.
    ASSERT_EQ(vrex_mlev_mergeClass_manual_step1(2, 1, 2, &ml), 0);
    ASSERT_EQ(vrex_mlev_mergeClass_manual_step2(2, &ml), 0);
    ASSERT_EQ(vrex_mlev_remap(2, &ml), 0);
    EXPECT_EQ(ml.pNClass[2], 1);
    EXPECT_EQ(LabelAt(4, 7, 2), 1);
    EXPECT_EQ(LabelAt(6, 0, 2), 1);
}

TEST_F(MlevTest, DiagonalContactJoinsOnlyAtTheNoiseLevel) {
    Init(10, 8);
    // The squares touch only at the corner between (3, 3) and (4, 4).
    const Image img = Rects(10, 8, {{1, 1, 3, 3, 1600}, {4, 4, 6, 6, 1600}});
    // The thresholds are 99 apart from 16 on: 16, 115, 214, 313. The first at or above 300 is
    // level 3, so that is the level joined across corners.
    ASSERT_EQ(Label(img, 16, 300), 0);
    const int S = ml.maxVal_8_lev;
    ASSERT_GT(S, 0);
    for (int l = 0; l < MLEV_NUM_LEVELS; ++l) {
        EXPECT_EQ(ml.pNClass[l], l == S ? 1 : 2) << l;
        EXPECT_EQ(LabelAt(6, 6, l), l == S ? 1 : 2) << l;
    }
    ASSERT_EQ(Label(img, 16, 300, /*eight=*/true), 0);
    // With 8-connected labelling the corner joins the squares at all levels, not just at the noise
    // level.
    for (int l = 0; l < MLEV_NUM_LEVELS; ++l) EXPECT_EQ(ml.pNClass[l], 1) << l;
}

// A board size and the class count that the failure message reports for it.
struct CheckerCase {
    int W, H;
    int nclass;  // count in the message
};

TEST_F(MlevTest, CheckerboardFailsTheLevelCleanly) {
    // 6 x 6: 18 blobs fill the 18 slots; 40 x 52: 1040 blobs, stopped at 255.
    const CheckerCase cases[] = {{6, 6, 18}, {5, 3, 8}, {40, 52, 255}};
    for (const CheckerCase& c : cases) {
        if (ml.initialized_flag == MLEV_INITIALIZED_FLAG) vrex_mlev_destroy(&ml);
        Init(c.W, c.H);
        // The message is expected once per board, so earlier boards must not be counted.
        dak_hook_log_clear();
        // Every other cell is on and touches its neighbours only at corners, the worst case for
        // 4-connected labelling: 5 x 3 gives 8 blobs.
        const Image img = Checkerboard(c.W, c.H, 1600);
        EXPECT_EQ(Label(img, 16, 200), -1) << c.W << "x" << c.H;
        const std::string msg = "very bad, nclass = " + std::to_string(c.nclass) + "\n";
        EXPECT_EQ(LogCount(msg), 1u) << c.W << "x" << c.H;
        for (int l = 0; l < MLEV_NUM_LEVELS; ++l) {
            // After a failure the class count still serves as a loop bound elsewhere, so it may
            // not exceed the slots per level or the largest label.
            EXPECT_LE(ml.pNClass[l], ml.halfsize);
            EXPECT_LE(ml.pNClass[l], MLEV_MAX_LABEL);
        }
        // Features and links of the failed labelling stay inside their tables.
        Features(img);
        EXPECT_EQ(vrex_mlev_build_linkage(&ml), 0);
        // Diagonal neighbours make the whole board one blob in the 8-connected variant.
        EXPECT_EQ(Label(img, 16, 200, /*eight=*/true), 0);
        for (int l = 0; l < MLEV_NUM_LEVELS; ++l) EXPECT_EQ(ml.pNClass[l], 1) << l;
    }
}

// Linking through the noise level writes the records a full build writes
// between it and every level, and each level's own, and leaves every other
// record empty, whatever the noise level of the build before.
TEST_F(MlevTest, LinkageThroughTheNoiseLevelMatchesTheFullBuild) {
    const int W = 20;
    const int H = 12;
    Init(W, H);
    // A second labeller gets the same frames and always does the full linkage build, which serves
    // as the expected result.
    mlev_t full{};
    ASSERT_EQ(vrex_mlev_init(W, H, MLEV_NUM_LEVELS, MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS, &full), 0);
    std::vector<uint8_t> fullCounts(static_cast<size_t>(W * H));
    int32_t fullT[MLEV_NUM_LEVELS] = {};
    // Noise levels from low to high and back, the lowest at level 0; every
    // third build is a full one, so each kind of build follows the other.
    const int shifts[] = {5, 2, 3, 1, 4, 30, 2, 6, 1, 30, 3};
    int n = 0;
    for (const int shift : shifts) {
        Image img(W, H);
        // Positions and one height change with the round, so the links differ and records left
        // from an earlier build would be noticed.
        AddGaussian(img, 4 + n % 3, 5, 1.4, 1600);
        AddGaussian(img, 9, 4 + n % 2, 1.2, 1300 + 100 * n);
        AddGaussian(img, 15 - n % 4, 7, 1.6, 900);
        AddGaussian(img, 12, 9, 1.0, 700);
        const int32_t maxV = img.max();
        // A shift of 30 brings the threshold to 0, which is below the floor of 16 and therefore
        // lands on level 0.
        const int32_t noise = maxV >> shift;
        ASSERT_EQ(Label(img, 16, noise), 0);
        Features(img);
        for (bool& b : full.bSophisticatedComputed) b = false;
        ASSERT_EQ(vrex_mlev(img.v.data(), 16, maxV, noise, fullT, fullCounts.data(), &full), 0);
        for (int l = 0; l < full.L; ++l)
            ASSERT_EQ(vrex_mlev_remap_sophisticated(l, img.v.data(), 0, &full), 0);
        ASSERT_EQ(vrex_mlev_build_linkage(&full), 0);
        const int S = ml.maxVal_8_lev;
        if (shift == 30) {
            EXPECT_EQ(S, 0);
        }
        // Rounds 2, 5 and 8 use the full build on the tested labeller, filling records that the
        // next partial build has to empty again.
        const bool through = n % 3 != 2;
        ASSERT_EQ(through ? vrex_mlev_build_linkage_through(&ml, S) : vrex_mlev_build_linkage(&ml),
                  0);
        const int L = ml.L;
        for (int a = 0; a < L; ++a) {
            const int nb = std::min(ml.pNClass[a], MLEV_MAX_LINKED_BLOBS);
            for (int t = 0; t < L; ++t) {
                // With the noise level at 3, the records (3, 7), (7, 3) and (5, 5) are filled,
                // while (5, 6) and also (2, 2) must read 0: a level's record with itself is
                // expected only from the noise level up.
                const bool kept = !through || a == S || t == S || (a == t && a > S);
                // Records are indexed by source level times L plus target level.
                const mlev_linkage_type& got = ml.pLinkage[a * L + t];
                const mlev_linkage_type& want = full.pLinkage[a * L + t];
                for (int b = 0; b < nb; ++b) {
                    const int k = got.nLinkages[b];
                    if (!kept) {
                        EXPECT_EQ(k, 0) << shift << " " << a << " " << t << " " << b;
                        continue;
                    }
                    ASSERT_EQ(k, want.nLinkages[b]) << shift << " " << a << " " << t << " " << b;
                    // The count can be larger than the target list, so the comparison ends at the
                    // list's capacity.
                    for (int j = 0; j < k && j < MLEV_MAX_LINKS; ++j)
                        EXPECT_EQ(got.targBlodID[b][j], want.targBlodID[b][j]);
                }
            }
        }
        ++n;
    }
    // The fixture knows only its own labeller, so this one has to be released here.
    vrex_mlev_destroy(&full);
}

TEST_F(MlevTest, LinkageAndShareOutFromTheNoiseLevel) {
    Init(16, 10);
    Image img(16, 10);
    // The blobs are close enough for the valley between them to stay above the noise threshold, so
    // they are one class at that level and two at the highest.
    AddGaussian(img, 5, 5, 1.5, 1600);
    AddGaussian(img, 10, 5, 1.5, 1600);
    const int32_t maxV = img.max();
    ASSERT_EQ(Label(img, 16, (maxV + 4) >> 3), 0);
    const int S = ml.maxVal_8_lev;
    const int L = ml.L;
    ASSERT_EQ(ml.pNClass[S], 1);
    // The calculation needs the features of both levels.
    EXPECT_EQ(vrex_mlev_calculate_mm2Area_on_max8_lev(&ml, L - 1), -1);
    EXPECT_EQ(LogCount("cannot calculate mm2Area because sophisticated parameters not "
                       "initialized\n"),
              1u);
    Features(img);
    ASSERT_EQ(vrex_mlev_build_linkage(&ml), 0);

    const int a = L - 1;
    ASSERT_EQ(ml.pNClass[a], 2);
    // Three records with different source and target: the top level with itself, from the top down
    // to the noise level, and from the noise level up to the top.
    const mlev_linkage_type& self = ml.pLinkage[a * L + a];
    const mlev_linkage_type& down = ml.pLinkage[a * L + S];
    const mlev_linkage_type& up = ml.pLinkage[S * L + a];
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(self.nLinkages[b], 1);
        // Linkage targets count from 0, so blob b here is label b + 1 in the map.
        EXPECT_EQ(self.targBlodID[b][0], b);
        EXPECT_EQ(down.nLinkages[b], 1);
        EXPECT_EQ(down.targBlodID[b][0], 0);
    }
    // The container lists both blobs it holds, in the order of their labels.
    ASSERT_EQ(up.nLinkages[0], 2);
    EXPECT_EQ(up.targBlodID[0][0], 0);
    EXPECT_EQ(up.targBlodID[0][1], 1);

    // Level S's one blob is shared between the two blobs it contains.
    ASSERT_EQ(vrex_mlev_calculate_mm2Area_on_max8_lev(&ml, a), 0);
    const int areaS = ml.mm2Area[C(S, 1)];
    const int volS = ml.M_00[C(S, 1)];
    // The shares are weighed against the sum over the contained blobs, not against the container,
    // which also has pixels that belong to neither.
    const int A = ml.mm2Area[C(a, 1)] + ml.mm2Area[C(a, 2)];
    const int V = ml.M_00[C(a, 1)] + ml.M_00[C(a, 2)];
    for (int k = 1; k <= 2; ++k) {
        // An area of 50 shared between blobs of 6 and 4 pixels has a ratio of 5 and gives 30 and
        // 20. Area and volume have separate ratios. The result is compared exactly, so the float
        // and double steps here must stay in this order.
        const float ra = static_cast<float>(areaS) / static_cast<float>(A);
        const float rv = static_cast<float>(volS) / static_cast<float>(V);
        EXPECT_EQ(ml.mm2area_at_maxVal_8_lev[C(a, k)],
                  static_cast<int>(
                      static_cast<double>(ra * static_cast<float>(ml.mm2Area[C(a, k)])) + 0.5));
        EXPECT_EQ(
            ml.area_at_maxVal_8_lev[C(a, k)],
            static_cast<int>(static_cast<double>(rv * static_cast<float>(ml.M_00[C(a, k)])) + 0.5));
    }
    // The shares add up for this image, but rounding each one alone does not promise it: an area
    // of 5 split evenly would give 3 and 3.
    EXPECT_EQ(ml.mm2area_at_maxVal_8_lev[C(a, 1)] + ml.mm2area_at_maxVal_8_lev[C(a, 2)], areaS);

    // A lower level's container takes the pixel count of the blob it holds.
    ASSERT_LT(0, S);
    ASSERT_EQ(vrex_mlev_calculate_mm2Area_on_max8_lev(&ml, 0), 0);
    // The two fields come from different levels: the pixel count is that of the noise level's
    // blob, while the volume stays level 0's own.
    EXPECT_EQ(ml.mm2area_at_maxVal_8_lev[C(0, 1)], areaS);
    EXPECT_EQ(ml.area_at_maxVal_8_lev[C(0, 1)], ml.M_00[C(0, 1)]);
    // The level itself copies its own values.
    ASSERT_EQ(vrex_mlev_calculate_mm2Area_on_max8_lev(&ml, S), 0);
    EXPECT_EQ(ml.mm2area_at_maxVal_8_lev[C(S, 1)], areaS);
    EXPECT_EQ(ml.area_at_maxVal_8_lev[C(S, 1)], volS);
}

TEST_F(MlevTest, EntryPointsCheckLevelsAndClasses) {
    Init(8, 8);
    const Image img = Rects(8, 8, {{1, 1, 2, 2, 1600}, {5, 5, 6, 6, 1600}});
    ASSERT_EQ(Label(img, 16, 200), 0);
    dak_hook_log_clear();
    EXPECT_EQ(vrex_mlev_remap_sophisticated(24, img.v.data(), 0, &ml), -2);
    EXPECT_EQ(vrex_mlev_remap_sophisticated(-1, img.v.data(), 0, &ml), -2);
    EXPECT_EQ(LogCount("l=24 but L=16\n"), 1u);
    // Measuring accepts the extra levels as well, so 23 is the last valid index and 24 the first
    // refused. The merge and remap calls below stop at L, where 16 is already too high.
    EXPECT_EQ(vrex_mlev_remap_sophisticated(23, img.v.data(), 0, &ml), 0);
    // Level 3 has two classes, so class 3 gets a code of its own, different from the one for a bad
    // level.
    EXPECT_EQ(vrex_mlev_mergeClass_manual_step1(3, 1, 3, &ml), -3);
    EXPECT_EQ(LogCount("invalid class: 3 (nclass=2)\n"), 1u);
    EXPECT_EQ(vrex_mlev_mergeClass_manual_step1(16, 1, 2, &ml), -2);
    EXPECT_EQ(vrex_mlev_remap(16, &ml), -2);
    EXPECT_EQ(LogCount("invalid level (16).  FYI L=16\n"), 1u);

    // Merging the two classes by hand gives one class with every pixel.
    ASSERT_EQ(vrex_mlev_mergeClass_manual_step1(3, 2, 1, &ml), 0);
    ASSERT_EQ(vrex_mlev_mergeClass_manual_step2(3, &ml), 0);
    // The class count drops with step 2 already; the labels in the map follow with the remap.
    EXPECT_EQ(ml.pNClass[3], 1);
    ASSERT_EQ(vrex_mlev_remap(3, &ml), 0);
    EXPECT_EQ(LabelAt(6, 6, 3), 1);
    EXPECT_EQ(LabelAt(1, 1, 3), 1);

    int dx = -1, dy = -1;
    // Classes count from 0 in this call. The nearest pixels are (2, 2) and (5, 5), 3 apart in each
    // direction, and the result is the sum, 6. Level 4 still has two classes, as the merge touched
    // level 3 only.
    EXPECT_EQ(vrex_mlev_remap_shortestDistance(&dx, &dy, 4, 0, 1, &ml), 6);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 3);
    EXPECT_EQ(vrex_mlev_remap_shortestDistance(&dx, &dy, 4, 0, 5, &ml), -1);

    mlev_t other{};
    // One row less than the source, so the tables differ in size and the copy has to be refused.
    ASSERT_EQ(vrex_mlev_init(8, 7, 16, 24, &other), 0);
    EXPECT_EQ(vrex_mlev_copy(&other, &ml), -1);
    EXPECT_EQ(LogCount("copying 2 different sizes\n"), 1u);
    vrex_mlev_destroy(&other);
    ASSERT_EQ(vrex_mlev_init(8, 8, 16, 24, &other), 0);
    ASSERT_EQ(vrex_mlev_copy(&other, &ml), 0);
    EXPECT_EQ(other.pNClass[4], 2);
    // Pixel (6, 6) is in the second square, so its label 2 shows that the map was copied and not
    // just the class counts.
    EXPECT_EQ(other.ppucMap[6 * 8 + 6][4], 2);
    vrex_mlev_destroy(&other);

    EXPECT_EQ(vrex_mlev_resetStatus(&ml), 0);
    vrex_mlev_destroy(&ml);
    // After destroy the tables are gone, so calls that would write to them must fail on the state
    // check.
    EXPECT_EQ(vrex_mlev_resetStatus(&ml), -1);
    EXPECT_EQ(vrex_mlev_reclass(&ml), -1);
}

}  // namespace

// Random frames against a plain reference: a breadth-first labelling per
// level (4-connected, 8-connected at the noise level, classes numbered in
// raster order of their first pixel) and features summed class by class.
class MlevReferenceTest : public MlevTest {
  protected:
    // Flood fill from each unlabelled pixel in raster order, which yields the numbering the
    // labeller has to match. It starts from the labeller's own level counts, so it checks
    // labelling and not quantisation.
    std::vector<int> ReferenceLabels(int l) const {
        const int W = ml.W, H = ml.H, S = ml.maxVal_8_lev;
        std::vector<int> lab(static_cast<size_t>(W * H), 0);
        std::vector<int> queue;
        int next = 0;
        for (int p0 = 0; p0 < W * H; ++p0) {
            if (counts[static_cast<size_t>(p0)] <= l || lab[static_cast<size_t>(p0)] != 0) continue;
            // Pixels are labelled as they enter the queue, so none enters twice. The visiting
            // order does not matter, because a whole class is finished before the next number is
            // given out.
            lab[static_cast<size_t>(p0)] = ++next;
            queue.assign(1, p0);
            while (!queue.empty()) {
                const int p = queue.back();
                queue.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Equal tests on dx and dy single out the centre and the four corners. The
                        // centre is always skipped; corners pass only at the noise level.
                        if ((dx == 0) == (dy == 0) && !(l == S && dx != 0 && dy != 0)) continue;
                        const int x = p % W + dx, y = p / W + dy;
                        // Checked on x and y and not on the index, since one step right of the
                        // last column would otherwise land in the next row.
                        if (x < 0 || y < 0 || x >= W || y >= H) continue;
                        const size_t q = static_cast<size_t>(y * W + x);
                        if (counts[q] <= l || lab[q] != 0) continue;
                        lab[q] = next;
                        queue.push_back(static_cast<int>(q));
                    }
            }
        }
        return lab;
    }
    // Largest class count of the frame's levels, so the frames are known to
    // be busy.
    int most = 0;
    // Labels and measures one frame, then checks labels, class counts and features against the
    // reference. A wrong label ends the comparison at once, since features of different classes
    // cannot be matched.
    void Compare(const Image& img) {
        ASSERT_EQ(Label(img, 16, (img.max() + 4) >> 3), 0);
        Features(img);
        const int W = ml.W, H = ml.H;
        for (int l = 0; l < MLEV_NUM_LEVELS; ++l) {
            const std::vector<int> ref = ReferenceLabels(l);
            int nref = 0;
            for (int p = 0; p < W * H; ++p) {
                ASSERT_EQ(ml.ppucMap[p][l], ref[static_cast<size_t>(p)]) << "level " << l;
                nref = std::max(nref, ref[static_cast<size_t>(p)]);
            }
            ASSERT_EQ(ml.pNClass[l], nref) << l;
            most = std::max(most, nref);
            for (int k = 1; k <= nref; ++k) {
                // Sums are kept in 64 bits and narrowed only for the comparison.
                int64_t n = 0, m[6] = {};
                int32_t peak = -32767;
                int px = -1, py = -1, sx = 0, sy = 0;
                int minX = 255, maxX = 0, minY = 255, maxY = 0;
                for (int p = 0; p < W * H; ++p) {
                    if (ref[static_cast<size_t>(p)] != k) continue;
                    const int x = p % W, y = p / W;
                    const int64_t w = img.v[static_cast<size_t>(p)] >> 4;
                    ++n;
                    m[0] += w;
                    m[1] += w * (x + 1);
                    m[2] += w * (x + 1) * (x + 1);
                    m[3] += w * (y + 1);
                    m[4] += w * (y + 1) * (y + 1);
                    m[5] += w * (x + 1) * (y + 1);
                    // The strict comparison keeps the first pixel in raster order when several
                    // share the peak value.
                    if (img.v[static_cast<size_t>(p)] > peak) {
                        peak = img.v[static_cast<size_t>(p)];
                        px = x;
                        py = y;
                    }
                    // These sums give the plain mean position, not weighted by the samples, for
                    // the low-centre count below.
                    sx += x;
                    sy += y;
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
                const size_t c = C(l, k);
                const int* mom[6] = {ml.M_00, ml.M_01, ml.M_02, ml.M_10, ml.M_20, ml.M_11};
                for (int i = 0; i < 6; ++i)
                    EXPECT_EQ(mom[i][c], static_cast<int>(m[i])) << l << ":" << k << " M" << i;
                EXPECT_EQ(ml.classNSamples[c], n);
                EXPECT_EQ(ml.area[c], static_cast<int>(m[0]) >> 4);
                EXPECT_EQ(ml.peakVals[c], peak);
                EXPECT_EQ(ml.peakX[c], px);
                EXPECT_EQ(ml.peakY[c], py);
                EXPECT_EQ(ml.minX[c], minX);
                EXPECT_EQ(ml.maxX[c], maxX);
                EXPECT_EQ(ml.minY[c], minY);
                EXPECT_EQ(ml.maxY[c], maxY);
                int below = 0;
                if (l == ml.maxVal_8_lev) {
                    // Integer division rounds the mean down: a sum of 23 over 5 pixels gives
                    // column 4.
                    const int cx = static_cast<int>(sx / n), cy = static_cast<int>(sy / n);
                    // Looks at the 3 x 3 pixels around the mean, cut off at the image edge. A
                    // pixel counts when it is below 160, which is 10 counts in Q4, and is either
                    // background or of this class; pixels of other classes do not count. At other
                    // levels the expected number is 0.
                    for (int y = cy - 1; y <= cy + 1; ++y)
                        for (int x = cx - 1; x <= cx + 1; ++x)
                            if (x >= 0 && y >= 0 && x < W && y < H && img.at(x, y) <= 159 &&
                                (ref[static_cast<size_t>(y * W + x)] == 0 ||
                                 ref[static_cast<size_t>(y * W + x)] == k))
                                ++below;
                }
                EXPECT_EQ(ml.center_below[c], below) << l << ":" << k;
            }
        }
    }
};

TEST_F(MlevReferenceTest, RandomFramesMatchTheReference) {
    uint32_t seed = 7;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    Init(20, 20);
    for (int frame = 0; frame < 6; ++frame) {
        Image img(20, 20);
        // About one pixel in five gets a value up to 3199; the rest lie between -20 and 19, so a
        // few reach the floor of 16 and form weak classes at level 0.
        for (int32_t& v : img.v) v = next() % 5 == 0 ? next() % 3200 : next() % 40 - 20;
        Compare(img);
    }
    // Guards the test itself: frames with few classes would match the reference without proving
    // much.
    EXPECT_GE(most, 20);
    vrex_mlev_destroy(&ml);
    // The maximum starts afresh, or the busier small frames would satisfy the check for the large
    // ones.
    most = 0;
    Init(40, 52);
    for (int frame = 0; frame < 3; ++frame) {
        Image img(40, 52);
        for (int b = 0; b < 25; ++b)
            AddGaussian(img, next() % 40, next() % 52, 1.0 + (next() % 20) / 10.0,
                        400 + next() % 3000);
        Compare(img);
    }
    EXPECT_GE(most, 10);
}

namespace {

// Every feature of every class of every level, in one list.
std::vector<int64_t> AllFeatures(const mlev_t& ml) {
    const int* const ints[] = {ml.classNSamples, ml.mm2Area,      ml.M_00,    ml.M_01,
                               ml.M_02,          ml.M_10,         ml.M_20,    ml.M_11,
                               ml.area,          ml.peakX,        ml.peakY,   ml.classWidth,
                               ml.classHeight,   ml.center_below, ml.peakVals};
    std::vector<int64_t> out;
    for (int l = 0; l < ml.L; ++l) {
        // The measured flag is part of the list, so a level that was skipped differs even when its
        // numbers happen to agree.
        out.push_back(ml.bSophisticatedComputed[l]);
        for (int k = 0; k < ml.pNClass[l]; ++k) {
            const size_t c = static_cast<size_t>(l * ml.halfsize + k);
            for (const int* a : ints) out.push_back(a[c]);
            for (const uint8_t* b : {ml.minX, ml.maxX, ml.minY, ml.maxY}) out.push_back(b[c]);
        }
    }
    return out;
}

}  // namespace

// The features of all levels at once are those of the levels one by one:
// busy random frames, a level measured before and left as it was, a level
// merged by hand after the labelling, a peak on the first pixel, labels
// past 128 and a sparse grid of more classes than are gathered at once.
TEST_F(MlevTest, AllLevelsAtOnceMatchLevelByLevel) {
    uint32_t seed = 11;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    std::vector<Image> frames;
    for (int f = 0; f < 4; ++f) {
        Image img(30, 30);
        for (int32_t& v : img.v) v = next() % 4 == 0 ? next() % 3200 : next() % 40 - 20;
        // Smooth blobs on top of the speckle add larger classes that reach across many levels.
        for (int b = 0; b < 6; ++b)
            AddGaussian(img, next() % 30, next() % 30, 1.0 + (next() % 20) / 10.0,
                        400 + next() % 3000);
        frames.push_back(img);
    }
    // A peak on the first pixel: its top class holds that pixel alone.
    Image corner(30, 30);
    AddGaussian(corner, 0, 0, 1.5, 3000);
    AddGaussian(corner, 12, 9, 1.2, 1800);
    frames.push_back(corner);
    // Level 0 numbered past 128 by single pixels, then blobs on at exactly
    // 8 levels and at all 16: a pixel's levels are read a word at a time.
    Image numbered(30, 30);
    // Ten rows of 15 isolated pixels take labels 1 to 150 at level 0. The maximum of 3200 puts the
    // thresholds 199 apart, so the value 100 reaches level 0 only.
    for (int y = 0; y < 20; y += 2)
        for (int x = 0; x < 30; x += 2) numbered.at(x, y) = 100;
    for (int d = 0; d < 4; ++d) {
        // Level 7 starts at 1409 and level 8 at 1608, so 1500 is on at exactly 8 levels; 3200 is
        // above the highest threshold, 3001, and on at all 16.
        numbered.at(5 + d % 2, 24 + d / 2) = 1500;
        numbered.at(15 + d % 2, 24 + d / 2) = 3200;
    }
    numbered.at(25, 24) = 1500;
    frames.push_back(numbered);
    Image grid(30, 30);
    // A hundred isolated pixels with values from 3000 to 3054 are on at all 16 levels, which makes
    // 1600 classes.
    for (int y = 0; y < 30; y += 3)
        for (int x = 0; x < 30; x += 3) grid.at(x, y) = 3000 + (x + y);
    frames.push_back(grid);

    Init(30, 30);
    mlev_t one{};
    ASSERT_EQ(vrex_mlev_init(30, 30, MLEV_NUM_LEVELS, MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS, &one),
              0);
    std::vector<uint8_t> counts1(30 * 30);
    int32_t tvec1[MLEV_NUM_LEVELS];
    int most = 0;
    for (size_t f = 0; f < frames.size(); ++f) {
        const Image& img = frames[f];
        const int32_t noise = (img.max() + 4) >> 3;
        ASSERT_EQ(Label(img, 16, noise), 0) << f;
        for (bool& b : one.bSophisticatedComputed) b = false;
        ASSERT_EQ(vrex_mlev(img.v.data(), 16, img.max(), noise, tvec1, counts1.data(), &one), 0);
        // Level 3 measured first from another image: the pass leaves it.
        const Image other(30, 30);
        // Both labellers measure level 3 from a blank image, so its features differ from what the
        // real frame would give. If the pass measured the level again, the lists would no longer
        // agree.
        ASSERT_EQ(vrex_mlev_remap_sophisticated(3, other.v.data(), 0, &ml), 0);
        ASSERT_EQ(vrex_mlev_remap_sophisticated(3, other.v.data(), 0, &one), 0);
        // The second frame: two classes of a level that lie in different
        // classes of the level below merged by hand, so the level's classes
        // no longer nest.
        if (f == 1) {
            int lev = -1;
            // Searches from the top for a level whose classes 1 and 2 have different parents,
            // because merging two with the same parent would keep the nesting intact.
            for (int l = ml.L - 1; l >= 1 && lev < 0; --l) {
                if (ml.pNClass[l] < 2) continue;
                int below[3] = {0, 0, 0};
                for (int p = 0; p < 30 * 30; ++p)
                    if (ml.ppucMap[p][l] == 1 || ml.ppucMap[p][l] == 2)
                        below[ml.ppucMap[p][l]] = ml.ppucMap[p][l - 1];
                if (below[1] != below[2]) lev = l;
            }
            ASSERT_GE(lev, 1);
            // Both labellers need the same merge, or the comparison would show the merge and not
            // the measuring.
            for (mlev_t* m : {&ml, &one}) {
                ASSERT_EQ(vrex_mlev_mergeClass_manual_step1(lev, 1, 2, m), 0);
                ASSERT_EQ(vrex_mlev_mergeClass_manual_step2(lev, m), 0);
                ASSERT_EQ(vrex_mlev_remap(lev, m), 0);
            }
        }
        // One call for all levels on this side, one call per level on the other.
        ASSERT_EQ(vrex_mlev_remap_sophisticated_levels(img.v.data(), &ml), 0);
        for (int l = 0; l < one.L; ++l)
            ASSERT_EQ(vrex_mlev_remap_sophisticated(l, img.v.data(), 0, &one), 0);
        EXPECT_EQ(AllFeatures(ml), AllFeatures(one)) << f;
        int classes = 0;
        // The total runs over all levels, since the pass gathers the classes of all levels
        // together.
        for (int l = 0; l < ml.L; ++l) classes += ml.pNClass[l];
        most = std::max(most, classes);
    }
    EXPECT_GT(most, 1024);  // the grid: more classes than one pass gathers
    EXPECT_EQ(vrex_mlev_remap_sophisticated_levels(nullptr, &ml), -1);
    vrex_mlev_destroy(&one);
    // The other labeller was destroyed just before, so a valid image does not help.
    EXPECT_EQ(vrex_mlev_remap_sophisticated_levels(frames[0].v.data(), &one), -1);
}
