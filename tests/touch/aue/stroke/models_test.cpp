// The model store: the built-in tables' shape, the index maps, the Manager
// over a host buffer, and the scratch memory's lifecycle.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>

#include "osal/mm_memory.h"
#include "rnqmem.h"
#include "rovo/rovo_hooks.h"
#include "stroke_fixture.h"
#include "stroke_models.h"

namespace {

// Checks the tables against the rules of a left-to-right chain: the prior sums to 1, a state may
// only stay or step to the next one, and every row of transitions sums to 1.
TEST(StrokeModels, BuiltInModelsAreLeftToRightChains) {
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        float prior = 0;
        for (int s = 0; s < 4; ++s) prior += g_PriorVectors[m][s];
        EXPECT_NEAR(prior, 1.0f, 1e-6f) << m;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                if (j != i && j != i + 1) {
                    EXPECT_EQ(g_TransmatMatrix[m][i][j], 0.0f) << m << " " << i << " " << j;
                }
            }
            // The last state has no successor, so the guard keeps the index from running past
            // column 3 and its self-transition alone has to make up the whole 1.
            float row = g_TransmatMatrix[m][i][i] + (i < 3 ? g_TransmatMatrix[m][i][i + 1] : 0.0f);
            EXPECT_NEAR(row, 1.0f, 1e-6f) << m << " row " << i;
        }
        EXPECT_EQ(g_TransmatMatrix[m][3][3], 1.0f);
        // Models 9..11 must carry the same path centroids as models 6..8, for instance m = 9 is
        // compared with 6. For m below 9 the table is compared with itself, which holds trivially.
        for (int j = 0; j < 12; ++j)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(g_PathMatrix[m < 9 ? m : m - 3][j][c], g_PathMatrix[m][j][c]) << m;
    }
    // Both coordinates of each of the 64 code vectors lie strictly inside the unit square, so
    // neither 0 nor 1 itself is accepted.
    for (int k = 0; k < 64; ++k)
        for (int c = 0; c < 2; ++c) {
            EXPECT_GT(g_CodeVectors[k][c], 0.0f);
            EXPECT_LT(g_CodeVectors[k][c], 1.0f);
        }
}

TEST(StrokeModels, EngineIndexesMapToSymbolIds) {
    struct Case {
        int engine;
        int symbol;
    };
    // The cases cover the gap at 14, between the built-in indexes and the user slots, and both
    // ends of the slots: 15 gives 513 and 19 gives 517. Values below -1 must give 0xFFFF as well,
    // rather than index in front of a table.
    const Case cases[] = {{-1, 0xFFFF}, {0, 0xFFFF}, {1, 270},  {4, 268},     {8, 258},
                          {9, 269},     {10, 264},   {11, 265}, {12, 266},    {13, 267},
                          {14, 0xFFFF}, {15, 513},   {19, 517}, {-2, 0xFFFF}, {-7, 0xFFFF}};
    for (const Case& c : cases)
        EXPECT_EQ(StrokeEngineIndexToSymbolId(c.engine), c.symbol) << c.engine;
    // Models 0..8 have engine indexes 1..9; 9..11 share those of 6..8.
    for (int m = 0; m < 12; ++m) EXPECT_EQ(g_ModelEngineIndex[m], m < 9 ? m + 1 : m - 2) << m;
    // Models 9..11 are the mirrored V, the other circle and the mirrored W.
    const int symbols[12] = {270, 271, 268, 268, 273, 274, 272, 258, 269, 272, 258, 269};
    // Chains both maps. Model 9 has engine index 7, as model 6 has, so both end at 272. Models 2
    // and 3 keep separate engine indexes, 3 and 4, yet share symbol 268.
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(StrokeEngineIndexToSymbolId(g_ModelEngineIndex[m]), symbols[m]) << m;
}

// A host buffer with every byte set, so copies show exactly what they moved.
std::unique_ptr<TrainedModelType> Filled(uint8_t byte) {
    auto b = std::make_unique<TrainedModelType>();
    // The fill covers padding too, so two buffers filled with the same byte can be compared whole
    // with memcmp.
    memset(b.get(), byte, sizeof(*b));
    return b;
}

TEST(StrokeManager, CopiesAndResetsSlots) {
    auto buf = std::make_unique<TrainedModelType>();  // all zeros
    Manager mgr;
    mgr.Init();
    mgr.SetModelPtr(buf.get());
    for (int s = 0; s < 5; ++s) EXPECT_EQ(mgr.IsGestDefined(s), 0) << s;

    // A reference into the host buffer, not a copy: the writes below come after SetModelPtr, and
    // the Manager has to see them through the pointer it was given.
    CustGestVarContainer& slot = buf->vTrainedRnqModel[2];
    buf->vDefinedSymbols[2] = 1;
    slot.GestID = 7;
    slot.fTotalTrajLength = 2.5f;
    for (int i = 0; i < 15; ++i) {
        // Each entry gets a value that depends on its index, so an entry copied to the wrong place
        // shows up.
        slot.aTrainedStrokeAngles[i] = static_cast<float>(i + 1);
        slot.aTrainedTrajLength[i] = static_cast<float>(10 * (i + 1));
        slot.aTrainedRelPos[i] = {i, -i};
        slot.aTrainedStrokeSeq[i] = {HIGHER, LOWER};
    }
    EXPECT_EQ(mgr.IsGestDefined(2), 1);
    // The stored value comes back as it is: 3 stays 3 and is not reduced to 1.
    buf->vDefinedSymbols[0] = 3;
    EXPECT_EQ(mgr.IsGestDefined(0), 3);

    // One stroke: the three scalars and the first stroke length only.
    slot.nNumStrokes = 1;
    CustGestVarContainer out;
    memset(&out, 0xEE, sizeof(out));
    // Keeps the 0xEE pattern for reference. Whatever GetARCModel leaves alone must still match it
    // byte for byte.
    CustGestVarContainer untouched = out;
    mgr.GetARCModel(2, out);
    EXPECT_EQ(out.GestID, 7);
    EXPECT_EQ(out.nNumStrokes, 1);
    EXPECT_EQ(out.fTotalTrajLength, 2.5f);
    EXPECT_EQ(out.aTrainedTrajLength[0], 10.0f);
    EXPECT_EQ(memcmp(out.aTrainedStrokeAngles, untouched.aTrainedStrokeAngles,
                     sizeof(out.aTrainedStrokeAngles)),
              0);
    // Entries 1 to 14, four bytes each: with one stroke only entry 0 may change.
    EXPECT_EQ(memcmp(&out.aTrainedTrajLength[1], &untouched.aTrainedTrajLength[1], 14 * 4), 0);
    EXPECT_EQ(memcmp(out.aTrainedRelPos, untouched.aTrainedRelPos, sizeof(out.aTrainedRelPos)), 0);

    // Two strokes already copy the per-stroke arrays.
    slot.nNumStrokes = 2;
    // Refilled before each call, otherwise values left by the previous copy could pass for new
    // ones.
    memset(&out, 0xEE, sizeof(out));
    mgr.GetARCModel(2, out);
    EXPECT_EQ(out.aTrainedStrokeAngles[1], 2.0f);
    EXPECT_EQ(memcmp(&out.aTrainedStrokeAngles[2], &untouched.aTrainedStrokeAngles[2], 13 * 4), 0);

    // Three strokes: the first three entries of every per-stroke array.
    slot.nNumStrokes = 3;
    memset(&out, 0xEE, sizeof(out));
    mgr.GetARCModel(2, out);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.aTrainedStrokeAngles[i], static_cast<float>(i + 1));
        EXPECT_EQ(out.aTrainedTrajLength[i], static_cast<float>(10 * (i + 1)));
        EXPECT_EQ(out.aTrainedRelPos[i].YRelPos, -i);
        EXPECT_EQ(out.aTrainedStrokeSeq[i].YRelPos, LOWER);
    }
    EXPECT_EQ(memcmp(&out.aTrainedStrokeAngles[3], &untouched.aTrainedStrokeAngles[3], 12 * 4), 0);
    EXPECT_EQ(memcmp(&out.aTrainedStrokeSeq[3], &untouched.aTrainedStrokeSeq[3], 12 * 2), 0);

    HMMParamSetFLOAT hmm;
    // A nonzero marker, so that the comparison after the copy, and the zero expected after the
    // reset, both mean something.
    buf->vTrainedHMMModel[2].vectMinMedians[3] = 0.25f;
    mgr.GetHMMModel(2, hmm);
    EXPECT_EQ(memcmp(&hmm, &buf->vTrainedHMMModel[2], sizeof(hmm)), 0);

    // Reset: no longer defined, the model and lengths zero, the relative
    // positions and directions still there.
    mgr.ResetModel(2, true);
    EXPECT_EQ(mgr.IsGestDefined(2), 0);
    EXPECT_EQ(buf->vTrainedHMMModel[2].vectMinMedians[3], 0.0f);
    EXPECT_EQ(slot.GestID, 0);
    EXPECT_EQ(slot.nNumStrokes, 0);
    EXPECT_EQ(slot.fTotalTrajLength, 0.0f);
    // All 15 entries are checked although the slot counted only three strokes: the reset clears
    // the arrays in full, not just up to nNumStrokes.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(slot.aTrainedStrokeAngles[i], 0.0f);
        EXPECT_EQ(slot.aTrainedTrajLength[i], 0.0f);
        EXPECT_EQ(slot.aTrainedRelPos[i].XRelPos, i);
        EXPECT_EQ(slot.aTrainedStrokeSeq[i].XRelPos, HIGHER);
    }
}

TEST(StrokeManager, NoBufferOrNoSuchSlotReadsAsUndefined) {
    Manager mgr;
    mgr.SetModelPtr(nullptr);
    CustGestVarContainer out = {};
    // Markers in both outputs: a call that finds no model must return without writing to them.
    out.GestID = 99;
    HMMParamSetFLOAT hmm = {};
    hmm.vPrior[0] = 0.5f;
    for (int s : {0, 4}) {
        EXPECT_EQ(mgr.IsGestDefined(s), 0);
        mgr.GetARCModel(s, out);
        mgr.GetHMMModel(s, hmm);
        mgr.ResetModel(s, false);
    }
    EXPECT_EQ(out.GestID, 99);
    EXPECT_EQ(hmm.vPrior[0], 0.5f);

    // With every byte 1, a slot inside the range would read as defined, so the zeros expected
    // below must come from refusing the index. Slot 5 is the first one past the end.
    auto buf = Filled(0x01);
    mgr.SetModelPtr(buf.get());
    for (int s : {-1, 5, 1000}) {
        EXPECT_EQ(mgr.IsGestDefined(s), 0) << s;
        mgr.GetARCModel(s, out);
        mgr.ResetModel(s, false);
    }
    EXPECT_EQ(out.GestID, 99);
    auto fresh = Filled(0x01);
    // A second, unused fill shows that no reset with a bad index changed a byte of the host
    // buffer.
    EXPECT_EQ(memcmp(buf.get(), fresh.get(), sizeof(TrainedModelType)), 0);
}

TEST(StrokeManager, AStrokeCountBeyondTheArraysCopiesFifteen) {
    // The last slot of a host buffer claiming 40 strokes: both the buffer and
    // the destination are heap blocks of their exact size.
    auto buf = Filled(0x00);
    buf->vTrainedRnqModel[4].nNumStrokes = 40;
    buf->vTrainedRnqModel[4].aTrainedStrokeAngles[14] = 14.0f;
    Manager mgr;
    mgr.SetModelPtr(buf.get());
    auto out = std::make_unique<CustGestVarContainer>();
    mgr.GetARCModel(4, *out);
    // The count is passed on unclamped, 40 here, while the arrays end at entry 14. Code that loops
    // over a copied model cannot use nNumStrokes alone as its bound.
    EXPECT_EQ(out->nNumStrokes, 40);
    EXPECT_EQ(out->aTrainedStrokeAngles[14], 14.0f);
}

// The scratch memory is global, so each test starts and ends with nothing allocated and no failure
// armed. The heap is initialised first, since the allocations and the statistics depend on it.
class StrokeScratch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        rovo_hook_fail_disarm_all();
        rnqmem_free();
    }
    void TearDown() override {
        rovo_hook_fail_disarm_all();
        rnqmem_free();
    }
    static MM_Heap_Stats Stats() {
        MM_Heap_Stats s;
        MM_Memory_GetStats(&s);
        return s;
    }
};

TEST_F(StrokeScratch, OneRecordAndOneSetOfTrainingBuffers) {
    EXPECT_EQ(rnqmem_get(), nullptr);
    // The size is that of the record type and is reported even while no record exists.
    EXPECT_EQ(rnqmem_size(), static_cast<int>(sizeof(sRnqmemHeap)));
    const MM_Heap_Stats before = Stats();
    rnqmem_alloc();
    ASSERT_NE(rnqmem_get(), nullptr);
    const MM_Heap_Stats once = Stats();
    // One call adds 17 heap blocks, so 17 is also the last allocation that can be made to fail in
    // AFailedAllocationLeavesNothing. Adding or removing a buffer changes both numbers.
    EXPECT_EQ(once.nNumHeaps, before.nNumHeaps + 17);
    EXPECT_GT(once.nAueBytes, before.nAueBytes);
    EXPECT_NE(rnqmem::mBMat, nullptr);
    EXPECT_NE(rnqmem::aSingleSample, nullptr);
    // An empty scratch record: no model buffer, so no user symbol.
    EXPECT_EQ(rnqmem_get()->manager_instance.IsGestDefined(0), 0);

    rnqmem_alloc();  // again, without a release
    // A repeated call must leave the block count and the byte total where they were. Whether the
    // blocks are kept or replaced is not tested.
    EXPECT_EQ(Stats().nNumHeaps, once.nNumHeaps);
    EXPECT_EQ(Stats().nCurrBytes, once.nCurrBytes);

    rnqmem_free();
    EXPECT_EQ(rnqmem_get(), nullptr);
    // The buffer pointers have to be cleared along with the record, or they would dangle after the
    // release.
    EXPECT_EQ(rnqmem::mBMat, nullptr);
    EXPECT_EQ(Stats().nNumHeaps, before.nNumHeaps);
    rnqmem_free();  // nothing left to release
    EXPECT_EQ(Stats().nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(MM_Heap_CheckCorruption(), 0);
}

TEST_F(StrokeScratch, TrainingEmissionTableHoldsTheLongestSequence) {
    // 200 time steps of four states (training strings reach 197 steps).
    rnqmem_alloc();
    ASSERT_NE(rnqmem::mBMat, nullptr);
    // Fills the table to its last element, index 4 * 199 + 3 = 799 for 200 steps, so that a table
    // allocated too short is overrun and the heap check can notice it.
    for (int t = 0; t < RNQMEM_TRAINING_STEPS; ++t)
        for (int s = 0; s < 4; ++s) rnqmem::mBMat[4 * t + s] = 1.0;
    EXPECT_EQ(MM_Heap_CheckCorruption(), 0);
}

TEST_F(StrokeScratch, AFailedAllocationLeavesNothing) {
    const MM_Heap_Stats before = Stats();
    // The first, second, a middle and the last of the 17 allocations fail in turn. At 17, the
    // sixteen blocks already obtained must all be given back.
    for (int nth : {1, 2, 9, 17}) {
        rovo_hook_fail(ROVO_FAIL_HEAP, nth);
        rnqmem_alloc();
        // Confirms that the failure was really triggered, so the null pointers below are the
        // result of it.
        EXPECT_TRUE(rovo_hook_fail_fired(ROVO_FAIL_HEAP)) << nth;
        EXPECT_EQ(rnqmem_get(), nullptr) << nth;
        EXPECT_EQ(rnqmem::aSingleSample, nullptr) << nth;
        EXPECT_EQ(Stats().nNumHeaps, before.nNumHeaps) << nth;
        rovo_hook_fail_disarm_all();
    }
    // After the failed attempts an ordinary allocation must succeed again, with no state left
    // behind that blocks it.
    rnqmem_alloc();
    EXPECT_NE(rnqmem_get(), nullptr);
}

}  // namespace
