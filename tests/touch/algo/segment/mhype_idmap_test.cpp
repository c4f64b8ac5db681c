// The hypothesis store and the touch ID maps it owns.
#include <gtest/gtest.h>

#include "algo/vrex_gmm_classifier.h"
#include "algo/vrex_mhype.h"
#include "algo/vrex_touch_idmap.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"
#include "segment_fixture.h"

using segment_test::ExpectHyp;
using segment_test::LiveBlocks;
using segment_test::LogCount;

namespace {

// Checks the hypothesis store and its ID maps by calling the C interface and then reading the
// struct fields directly. StoreTest creates one store per test and compares the number of live
// heap blocks before and after, so a create, refusal or destroy that leaves a block behind fails
// in TearDown. IdMapTest works on three bare maps that share one element cache, which exercises
// reset and copy without a store. The last test reads the classifier's accessors after a call that
// classified nothing.
class StoreTest : public ::testing::Test {
  protected:
    // The live blocks are counted before the create, so the element cache the store allocates must
    // be gone again when TearDown compares.
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        before = LiveBlocks();
        cfg.noiseLevDiffScoreThre = 300;
        cfg.lowNoiseLevScoreThre = 200;
        ASSERT_EQ(vrex_multhype_create(&mh, &cfg), 0);
    }
    // This destroy also runs for a test that has already destroyed the store, which relies on a
    // second destroy returning 0 and doing nothing. The hooks are disarmed so that an armed
    // failure cannot reach the next test.
    void TearDown() override {
        vrex_multhype_destroy(&mh);
        rovo_hook_fail_disarm_all();
        EXPECT_EQ(LiveBlocks(), before);
    }
    // Noise level and peak follow from the level, so an entry shows which addition it came from:
    // Add(3, reason, 2) gives two IDs, noise level 300, run length 3, real run length 2 and peak
    // 1003.
    int Add(int level, MHYPE_REASONS reason, int nID = 1) {
        return vrex_multhype_add(&mh, level, nID, 100 * level, 3, 2, reason, 1000 + level);
    }

    vrex_config_multi_hyp_select_type cfg{};
    vrex_mhype_struct mh{};
    uint32_t before = 0;
};

TEST_F(StoreTest, CreateSetsTheMapsAndTheirRoles) {
    EXPECT_EQ(mh.magic, VREX_MHYPE_MAGIC);
    EXPECT_EQ(mh.n, 0);
    EXPECT_EQ(mh.config.noiseLevDiffScoreThre, 300);
    EXPECT_EQ(mh.config.lowNoiseLevScoreThre, 200);
    // Hypotheses reach their maps through this index table, which starts as the identity. The
    // three roles below are map indexes as well, not pointers.
    for (int i = 0; i < VREX_MHYPE_MAX_HYPOTHESES; ++i) EXPECT_EQ(mh.hypothesis[i], i);
    EXPECT_EQ(mh.prevFrame, 10);
    EXPECT_EQ(mh.stylus, 11);
    EXPECT_EQ(mh.prevFrameCache, 12);
    EXPECT_EQ(mh.idMaps[12].nIDs, 0);
    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) EXPECT_EQ(mh.idMaps[12].idMap[id], -1);
    ASSERT_NE(mh.idMaps_cache, nullptr);
    // A second create is refused and leaves the store as it was.
    vrex_config_multi_hyp_select_type other{1, 2};
    EXPECT_EQ(vrex_multhype_create(&mh, &other), -1);
    EXPECT_EQ(mh.magic, VREX_MHYPE_MAGIC);
    EXPECT_EQ(mh.config.noiseLevDiffScoreThre, 300);
    EXPECT_EQ(Add(2, MHYPE_REASON_FLOOR), 0);
}

TEST_F(StoreTest, FailedCacheAllocationLeavesTheStoreUncreated) {
    // A separate store is needed because the fixture's is already created, and a create on that
    // one would return -1 for that reason instead of for the failed allocation.
    vrex_mhype_struct fresh{};
    rovo_hook_fail(ROVO_FAIL_HEAP, 1);
    EXPECT_EQ(vrex_multhype_create(&fresh, &cfg), -1);
    // Counted before the refused add further down, so the single message belongs to the create.
    EXPECT_EQ(LogCount("calling conditions not met\n"), 1u);
    EXPECT_EQ(fresh.magic, 0);
    EXPECT_EQ(fresh.idMaps_cache, nullptr);
    EXPECT_EQ(vrex_multhype_add(&fresh, 1, 1, 0, 1, 1, 1, 0), -1);
}

// The repeated level 3 comes after level 5, so the match has to be found among all entries and not
// just the latest. Its other arguments all differ from the first addition, which shows that only
// the reasons are merged and n stays 2.
TEST_F(StoreTest, SameLevelKeepsTheUnionOfReasons) {
    ASSERT_EQ(vrex_multhype_init(&mh), 0);
    EXPECT_EQ(Add(3, MHYPE_REASON_FLOOR, 2), 0);
    EXPECT_EQ(Add(5, MHYPE_REASON_MERGE_BELOW), 0);
    EXPECT_EQ(vrex_multhype_add(&mh, 3, 7, 9, 9, 9, MHYPE_REASON_LONGEST_RUN, 9), 0);
    ASSERT_EQ(mh.n, 2);
    // Everything but the reasons stays as the first addition gave it.
    ExpectHyp(mh.mlcc[0], {3, MHYPE_REASON_FLOOR | MHYPE_REASON_LONGEST_RUN, 2, 3, 2, 300});
    EXPECT_EQ(mh.mlcc[0].peakVal, 1003);
}

TEST_F(StoreTest, EleventhAdditionIsIgnored) {
    ASSERT_EQ(vrex_multhype_init(&mh), 0);
    for (int l = 0; l < VREX_MHYPE_MAX_HYPOTHESES; ++l) ASSERT_EQ(Add(l, MHYPE_REASON_FLOOR), 0);
    // An addition to a full store returns 0 like a successful one, so a caller can tell that it
    // was dropped only from n.
    EXPECT_EQ(Add(12, MHYPE_REASON_FLOOR), 0);
    EXPECT_EQ(mh.n, VREX_MHYPE_MAX_HYPOTHESES);
    for (int h = 0; h < VREX_MHYPE_MAX_HYPOTHESES; ++h) EXPECT_EQ(mh.mlcc[h].level, h);
    // A full store does not even merge reasons.
    EXPECT_EQ(Add(4, MHYPE_REASON_LONGEST_RUN), 0);
    EXPECT_EQ(mh.mlcc[4].reasons, MHYPE_REASON_FLOOR);
    // The next frame starts empty.
    ASSERT_EQ(vrex_multhype_init(&mh), 0);
    EXPECT_EQ(mh.n, 0);
}

struct RemoveCase {
    int hyp;
    int result;
};

TEST_F(StoreTest, RemovalKeepsOrderAndRejectsBadIndexes) {
    // With three entries the valid indexes are 0 to 2: -1 lies below them, 3 is one past the end
    // and 4 is further out.
    const RemoveCase bad[] = {{-1, -1}, {3, -1}, {4, -1}};
    ASSERT_EQ(vrex_multhype_init(&mh), 0);
    for (int l : {7, 8, 9}) ASSERT_EQ(Add(l, MHYPE_REASON_FLOOR), 0);
    for (const RemoveCase& c : bad) {
        EXPECT_EQ(vrex_multhype_remove(&mh, c.hyp), c.result) << c.hyp;
        EXPECT_EQ(mh.n, 3) << c.hyp;
    }
    // Removing the middle of 7, 8, 9 moves the last entry down, giving 7, 9. Index 1 then names
    // level 9, and once both are gone even index 0 is refused.
    EXPECT_EQ(vrex_multhype_remove(&mh, 1), 0);
    ASSERT_EQ(mh.n, 2);
    EXPECT_EQ(mh.mlcc[0].level, 7);
    EXPECT_EQ(mh.mlcc[1].level, 9);
    EXPECT_EQ(vrex_multhype_remove(&mh, 1), 0);
    EXPECT_EQ(vrex_multhype_remove(&mh, 0), 0);
    EXPECT_EQ(mh.n, 0);
    EXPECT_EQ(vrex_multhype_remove(&mh, 0), -1);
}

TEST_F(StoreTest, EveryOperationRefusesAStoreNotCreated) {
    ASSERT_EQ(vrex_multhype_destroy(&mh), 0);
    EXPECT_EQ(mh.idMaps_cache, nullptr);
    EXPECT_EQ(vrex_multhype_init(&mh), -1);
    EXPECT_EQ(Add(1, MHYPE_REASON_FLOOR), -1);
    EXPECT_EQ(vrex_multhype_remove(&mh, 0), -1);
    EXPECT_EQ(vrex_mhype_reset(&mh, &cfg), -1);
    EXPECT_EQ(vrex_multhype_init(nullptr), -1);
    EXPECT_EQ(vrex_multhype_destroy(&mh), 0);  // a second destroy does nothing
}

TEST_F(StoreTest, ResetRestoresEveryMap) {
    VREX_TOUCH_IDMAP& m = mh.idMaps[4];
    m.nIDs = 3;
    m.nA = 2;
    m.idMap[5] = 1;
    m.touch[1]->id = 5;
    m.touch[1]->state = TOUCH_STATE_A;
    // The elements are written before the swap, so the dirtied one ends up in map 10. The reset
    // must therefore restore the pointers as well as the contents: slot i of map m belongs to
    // cache element m * VREX_MAX_TOUCH_ELEMS + i.
    std::swap(mh.idMaps[4].touch[1], mh.idMaps[10].touch[2]);
    vrex_config_multi_hyp_select_type next{7, 8};
    ASSERT_EQ(vrex_mhype_reset(&mh, &next), 0);
    EXPECT_EQ(mh.config.noiseLevDiffScoreThre, 7);
    EXPECT_EQ(vrex_multhype_noiseLev(), 0);
    EXPECT_EQ(m.nIDs, 0);
    EXPECT_EQ(m.nA, 0);
    EXPECT_EQ(m.idMap[5], -1);
    EXPECT_EQ(m.touch[1], &mh.idMaps_cache[4 * VREX_MAX_TOUCH_ELEMS + 1]);
    EXPECT_EQ(mh.idMaps[10].touch[2], &mh.idMaps_cache[10 * VREX_MAX_TOUCH_ELEMS + 2]);
}

// The init call allocates one cache for all three maps and hands it to the fixture, which owns it
// and frees it in TearDown.
class IdMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        ASSERT_EQ(vrex_touch_idmap_init(maps, 3, &cache), 0);
    }
    void TearDown() override {
        MM_FREE(cache);
        cache = nullptr;
    }
    VREX_TOUCH_IDMAP maps[3] = {};
    VREX_TOUCH_ELEM* cache = nullptr;
};

TEST_F(IdMapTest, ResetFreesEveryIdAndSlot) {
    maps[1].T = 77;
    maps[1].nEucDist = 4;
    maps[1].eucDist = 9;
    maps[1].nD = 2;
    maps[1].idMap[3] = 2;
    maps[1].touch[2]->state = TOUCH_STATE_D;
    maps[1].touch[2]->x = 123;
    std::swap(maps[0].touch[0], maps[2].touch[19]);
    ASSERT_EQ(vrex_touch_idmap_reset(maps, 3, cache), 0);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(maps[m].idx, m);
        EXPECT_EQ(maps[m].nIDs + maps[m].nA + maps[m].nB + maps[m].nC + maps[m].nD, 0);
        EXPECT_EQ(maps[m].eucDist, 0u);
        for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i) {
            // An assertion, because the checks after it read through this pointer.
            ASSERT_EQ(maps[m].touch[i], &cache[m * VREX_MAX_TOUCH_ELEMS + i]);
            EXPECT_EQ(maps[m].touch[i]->id, -1);
            EXPECT_EQ(maps[m].touch[i]->state, TOUCH_STATE_NONE);
            EXPECT_EQ(maps[m].touch[i]->x, 0);
        }
        for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) EXPECT_EQ(maps[m].idMap[id], -1);
    }
    // The frame bookkeeping is left as it was.
    EXPECT_EQ(maps[1].T, 77u);
    EXPECT_EQ(maps[1].nEucDist, 4);
}

TEST_F(IdMapTest, MissingArgumentsAreRefused) {
    VREX_TOUCH_ELEM* none = nullptr;
    EXPECT_EQ(vrex_touch_idmap_init(nullptr, 3, &none), -1);
    EXPECT_EQ(vrex_touch_idmap_init(maps, 0, &none), -1);
    EXPECT_EQ(vrex_touch_idmap_init(maps, 3, nullptr), -1);
    EXPECT_EQ(vrex_touch_idmap_reset(maps, 3, nullptr), -1);
    // One message for each of the four refused calls. The output pointer stays null, so a refused
    // init hands out no memory.
    EXPECT_EQ(LogCount("calling conditions not met\n"), 4u);
    EXPECT_EQ(none, nullptr);
}

TEST_F(IdMapTest, CopyTakesElementsInUseAndMarksTheOthersFree) {
    VREX_TOUCH_IDMAP& src = maps[0];
    VREX_TOUCH_IDMAP& dst = maps[1];
    src.eucDist = 11;
    src.T = 5;
    src.nIDs = 2;
    src.nA = 1;
    src.nB = 1;
    src.nC = 0;
    src.nD = 3;
    src.isDropped = 1;
    src.nEucDist = 9;
    src.fEstimatedGMMProb = -1.5f;
    src.idMap[4] = 0;
    src.touch[0]->state = TOUCH_STATE_A;
    src.touch[0]->id = 4;
    src.touch[0]->x = 321;
    src.touch[3]->state = TOUCH_STATE_NONE;
    src.touch[3]->x = 999;
    dst.touch[3]->state = TOUCH_STATE_B;
    dst.touch[3]->x = 42;
    dst.touch[3]->id = 7;
    dst.nEucDist = 2;
    dst.fEstimatedGMMProb = -0.25f;
    // Kept from before the copy to show that elements are copied by value into the target's own
    // slots. Sharing pointers would let a change in one map show up in the other.
    VREX_TOUCH_ELEM* const slot0 = dst.touch[0];
    ASSERT_EQ(vrex_touch_idmap_copy(&dst, &src), 0);
    EXPECT_EQ(dst.eucDist, 11u);
    EXPECT_EQ(dst.T, 5u);
    EXPECT_EQ(dst.nIDs, 2);
    EXPECT_EQ(dst.nA, 1);
    EXPECT_EQ(dst.nB, 1);
    EXPECT_EQ(dst.nD, 3);
    EXPECT_EQ(dst.isDropped, 1);
    EXPECT_EQ(dst.idMap[4], 0);
    // Pointers, index and the classifier bookkeeping stay the target's own.
    EXPECT_EQ(dst.touch[0], slot0);
    EXPECT_NE(dst.touch[0], src.touch[0]);
    EXPECT_EQ(dst.idx, 1);
    EXPECT_EQ(dst.nEucDist, 2);
    EXPECT_EQ(dst.fEstimatedGMMProb, -0.25f);
    EXPECT_EQ(dst.touch[0]->x, 321);
    EXPECT_EQ(dst.touch[0]->id, 4);
    EXPECT_EQ(dst.touch[0]->state, TOUCH_STATE_A);
    // Slot 3 was free in the source: only its state changes.
    EXPECT_EQ(dst.touch[3]->state, TOUCH_STATE_NONE);
    EXPECT_EQ(dst.touch[3]->x, 42);
    EXPECT_EQ(dst.touch[3]->id, 7);
}

// The accessors return readable arrays even when nothing was classified, so a caller must ask
// vrex_gmm_procStatus whether the values belong to the current frame.
TEST(GmmClassifier, SwitchedOffReportsNoResults) {
    EXPECT_EQ(vrex_gmm_process(nullptr, nullptr, nullptr, nullptr, 0, false, nullptr, nullptr), 0);
    EXPECT_FALSE(vrex_gmm_procStatus());
    ASSERT_NE(vrex_gmm_likelihoods(), nullptr);
    EXPECT_EQ(vrex_gmm_likelihoods()[0], 0.0f);
    ASSERT_NE(vrex_Get_NeuralNet_Combined_Log_Probabilities(), nullptr);
    EXPECT_EQ(*vrex_Get_NeuralNet_Combined_Log_Probabilities(), 0.0f);
}

}  // namespace
