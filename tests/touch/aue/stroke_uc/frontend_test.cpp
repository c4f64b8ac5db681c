// The classifier front end over the real detector and trainer: the point
// list, the symbol map, the block list, the user slots and their free list,
// an adopted model buffer, and the host's training records.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "rnqmem.h"
#include "stroke_frontend.h"
#include "stroke_uc_support.h"

namespace {

using stroke_uc::Training;
using stroke_uc::Trajectory;
namespace su = stroke_user;

// The slot numbers on the free list, oldest first.
std::vector<int32_t> FreeSlots(StrokeClassifierHandle h) {
    // Walks the active list from its head, the slot that is handed out next. Each node's data is a
    // 32-bit slot number, copied out with memcpy so that nothing is assumed about its alignment.
    std::vector<int32_t> v;
    for (ListNode* n = h->sFreeSymbolList.ActiveList.pListHead; n != nullptr; n = n->pNextNode) {
        int32_t s = 0;
        memcpy(&s, n->pData, sizeof s);
        v.push_back(s);
    }
    return v;
}

// Each test gets a classifier with the reference parameters and no model buffer. Built-in symbols
// work in that state, but training needs Adopt first.
class FrontEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        // A fixed seed, so that whatever draws from rand() does the same in each run.
        srand(50);
        cfg_ = stroke_uc::ReferenceConfig();
        ASSERT_EQ(AUE_SUCCESS,
                  Aue_Stroke_Classifier_Init(&h_, &cfg_.sStrokeParams.sClassifierParams));
        // All zero means that none of the five slots is defined. Adopt reads these flags to build
        // the free list.
        memset(&buf_, 0, sizeof buf_);
    }
    void TearDown() override {
        EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_DeInit(&h_));
        EXPECT_EQ(nullptr, h_);
        // DeInit has to release the engine's memory as well as the handle; the engine reaches it
        // through a global pointer that must be null again.
        EXPECT_EQ(nullptr, rnqmem_get());
        EXPECT_EQ(MM_Heap_CheckCorruption(), 0);
    }
    void Adopt(TrainedModelType* buf) {
        // Only the buffer pointer is filled in. The classifier works in that buffer and not in a
        // copy, which is why the tests can read and change vDefinedSymbols directly.
        StrokeModel m{0, 0, buf};
        ASSERT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Set_Model_Buffer(h_, &m));
    }
    int32_t Classify(const StrokesTouchTrajectory& t, int expect = AUE_SUCCESS) {
        // -7 is no symbol id, so a call that leaves its output unwritten is noticed.
        int32_t id = -7;
        EXPECT_EQ(expect, Aue_Stroke_Classifier_Proc(h_, &t, &id));
        return id;
    }
    int Add(const StrokeTrngData& d, int32_t* id) {
        return Aue_Stroke_Classifier_Add_Sym(h_, &d, id);
    }
    // Three drawings of `shape` that no built-in symbol takes, read while
    // nothing is trained: the acceptance test refuses the others, whatever
    // the built-in tables make of them.
    StrokeTrngData Unrecognised(int shape, uint64_t seed) {
        StrokeTrngData d;
        memset(&d, 0, sizeof d);
        stroke_gen::Rng rng(seed);
        // Keeps drawing until three samples are reported as no symbol, at most 100 times. It has
        // to run before the shape is trained, or the classifier would recognise the drawings and
        // none would be kept.
        for (int tries = 0; tries < 100 && d.nNumSymbols < 3; ++tries) {
            const StrokesTouchTrajectory t = Trajectory(su::Draw(shape, rng, stroke_gen::Style{}));
            if (Classify(t) == STROKE_SYMBOL_ID_INVALID) d.sTouchTrj[d.nNumSymbols++] = t;
        }
        // This failure does not stop the calling test, so the caller has to look at HasFailure()
        // before it trains with an incomplete record.
        EXPECT_EQ(3, d.nNumSymbols) << su::ShapeName(shape) << " is taken for a built-in symbol";
        return d;
    }

    AueConfigParams cfg_;
    StrokeClassifierHandle h_ = nullptr;
    TrainedModelType buf_;
};

// A clean C and V as the detector's built-in models know them.
StrokesTouchTrajectory C() {
    // The template number is one below the engine index in the symbol map: 0 here for C at index
    // 1, and 6 in V() for index 7.
    return Trajectory({stroke_gen::Template(0, 40, 300, 100, 100)});
}
StrokesTouchTrajectory V() {
    return Trajectory({stroke_gen::Template(6, 40, 300, 100, 100)});
}

TEST(StrokePointList, StrokesClosedAndCut) {
    StrokesTouchTrajectory t;
    memset(&t, 0, sizeof t);
    // Filled with 99 so that the first value after the list shows whether the builder wrote too
    // far.
    std::vector<int16_t> list(STROKE_CLASSIFIER_POINT_LIST, 99);
    // The list holds x, y pairs; -2, -2 closes a stroke and -1, -1 closes the list. The result
    // counts values and not points, so an empty trajectory gives 2.
    EXPECT_EQ(2, Aue_Stroke_Build_Point_List(&t, list.data()));
    EXPECT_EQ((std::vector<int16_t>{-1, -1, 99}),
              std::vector<int16_t>(list.begin(), list.begin() + 3));
    t.nNumStrokes = 1;
    t.aStrokeLen[0] = 3;
    t.aTouchPt[0] = {1, 2};
    // 70000 - 65536 = 4464, and the negative value likewise gives -4464.
    t.aTouchPt[1] = {70000, -70000};  // cut to the low 16 bits
    t.aTouchPt[2] = {5, 6};
    // Three points are 6 values, and the two closing pairs bring it to 10.
    ASSERT_EQ(10, Aue_Stroke_Build_Point_List(&t, list.data()));
    EXPECT_EQ((std::vector<int16_t>{1, 2, 4464, -4464, 5, 6, -2, -2, -1, -1, 99}),
              std::vector<int16_t>(list.begin(), list.begin() + 11));
    // Two strokes, the second closed before the list end.
    t.nNumStrokes = 2;
    t.aStrokeLen[1] = 1;
    // The second stroke's point follows directly after the three of the first; the stroke lengths
    // alone say where one ends.
    t.aTouchPt[3] = {7, 8};
    ASSERT_EQ(14, Aue_Stroke_Build_Point_List(&t, list.data()));
    EXPECT_EQ((std::vector<int16_t>{-2, -2, 7, 8, -2, -2, -1, -1}),
              std::vector<int16_t>(list.begin() + 6, list.begin() + 14));
    // 360 samples need 722 values: the list holds 400 and says so.
    t.nNumStrokes = 1;
    t.aStrokeLen[0] = AUE_STROKE_MAX_POINTS;
    for (int i = 0; i < AUE_STROKE_MAX_POINTS; ++i) t.aTouchPt[i] = {i, i};
    std::vector<int16_t> big(STROKE_CLASSIFIER_POINT_LIST + 4, 99);
    EXPECT_EQ(STROKE_CLASSIFIER_POINT_LIST, Aue_Stroke_Build_Point_List(&t, big.data()));
    // 400 values are 200 points, so the last one stored is the y of sample 199. A list that was
    // cut ends in a point and has no closing pair, so a reader must go by the returned count.
    EXPECT_EQ(199, big[399]);
    EXPECT_EQ(99, big[400]) << "nothing past the list";
}

TEST(StrokeSymbolMap, EngineIndexesToSymbols) {
    // Indexes 1 to 13 go through a table in which 3 and 4 are both M; -1, 0 and 14 are no symbol.
    // Anything else is index + 498 cut to 16 bits: 15 gives 513, the first user id, and 65600
    // gives 66098 - 65536 = 562.
    const std::pair<int, int> cases[] = {{-1, 0xFFFF},
                                         {0, 0xFFFF},
                                         {1, STROKE_SYMBOL_ID_C},
                                         {2, STROKE_SYMBOL_ID_E},
                                         {3, STROKE_SYMBOL_ID_M},
                                         {4, STROKE_SYMBOL_ID_M},
                                         {5, STROKE_SYMBOL_ID_S},
                                         {6, STROKE_SYMBOL_ID_Z},
                                         {7, STROKE_SYMBOL_ID_V},
                                         {8, STROKE_SYMBOL_ID_CIRCLE},
                                         {9, STROKE_SYMBOL_ID_W},
                                         {10, STROKE_SYMBOL_ID_SWIPE_RIGHT},
                                         {11, STROKE_SYMBOL_ID_SWIPE_LEFT},
                                         {12, STROKE_SYMBOL_ID_SWIPE_UP},
                                         {13, STROKE_SYMBOL_ID_SWIPE_DOWN},
                                         {14, 0xFFFF},
                                         {15, 513},
                                         {19, 517},
                                         {-2, 496},
                                         {65600, (65600 + 498) & 0xFFFF}};
    for (const auto& [index, id] : cases) EXPECT_EQ(id, mapToSymbolId(index)) << index;
}

TEST(StrokeTrajectoryFits, CountsInsideTheRecord) {
    StrokesTouchTrajectory t;
    memset(&t, 0, sizeof t);
    EXPECT_TRUE(Aue_Stroke_Trajectory_Fits(&t));
    t.nNumStrokes = 15;
    // The other fourteen lengths are zero, which is accepted, and a total of exactly 360 still
    // fits.
    t.aStrokeLen[14] = 360;
    EXPECT_TRUE(Aue_Stroke_Trajectory_Fits(&t));
    t.aStrokeLen[0] = 1;
    EXPECT_FALSE(Aue_Stroke_Trajectory_Fits(&t)) << "361 samples";
    // The sum is -1 + 2 = 1 and would pass, so each length has to be tested by itself and not just
    // the total.
    t.aStrokeLen[0] = -1;
    t.aStrokeLen[14] = 2;
    EXPECT_FALSE(Aue_Stroke_Trajectory_Fits(&t)) << "a negative length";
    // Removes the negative length again, which leaves the stroke count as the only reason to
    // refuse.
    t.aStrokeLen[0] = 0;
    t.nNumStrokes = 16;
    EXPECT_FALSE(Aue_Stroke_Trajectory_Fits(&t));
    t.nNumStrokes = -1;
    EXPECT_FALSE(Aue_Stroke_Trajectory_Fits(&t));
    // Lengths that wrap a 32-bit sum are refused too.
    t.nNumStrokes = 2;
    t.aStrokeLen[0] = 300;
    // 300 + 2,147,483,647 wraps to a negative number in 32 bits, which a plain test against 360
    // would let through.
    t.aStrokeLen[1] = INT32_MAX;
    EXPECT_FALSE(Aue_Stroke_Trajectory_Fits(&t));
}

TEST_F(FrontEnd, BuiltInSymbolsAndTheBlockList) {
    EXPECT_EQ(STROKE_SYMBOL_ID_C, Classify(C()));
    EXPECT_EQ(STROKE_SYMBOL_ID_V, Classify(V()));
    // Disabled: reported as no symbol until enabled again; twice is fine.
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Disable_Sym(h_, STROKE_SYMBOL_ID_C));
    EXPECT_EQ(1u, dak_hook_log_count("Aue_Stroke_Classifier_Disable_Sym - Symbol 270 disabled"));
    // Disabling twice succeeds without a second entry: the single enable below is enough to bring
    // the symbol back.
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Disable_Sym(h_, STROKE_SYMBOL_ID_C));
    EXPECT_EQ(1u, dak_hook_log_count("Symbol 270 already disabled", 3));
    EXPECT_EQ(STROKE_SYMBOL_ID_INVALID, Classify(C()));
    EXPECT_EQ(STROKE_SYMBOL_ID_V, Classify(V()));
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Enable_Sym(h_, STROKE_SYMBOL_ID_C));
    EXPECT_EQ(1u, dak_hook_log_count("Aue_Stroke_Classifier_Enable_Sym - Symbol 270 enabled"));
    EXPECT_EQ(STROKE_SYMBOL_ID_C, Classify(C()));
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Enable_Sym(h_, STROKE_SYMBOL_ID_C));
    EXPECT_EQ(1u, dak_hook_log_count("Symbol 270 already enabled"));
    // Forty ids fit; the forty-first does not. Ids that are no symbol count.
    for (int id = 1000; id < 1039; ++id)
        EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Disable_Sym(h_, id));
    // The 39 ids from 1000 to 1038 and this one make forty, and the list is full.
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Disable_Sym(h_, STROKE_SYMBOL_ID_V));
    EXPECT_EQ(AUE_EFAIL, Aue_Stroke_Classifier_Disable_Sym(h_, STROKE_SYMBOL_ID_C));
    EXPECT_EQ(1u, dak_hook_log_count("Failed to push symbol to block symbol list"));
    // The failed disable has no effect: C is still reported, while V, which took the last place,
    // is not.
    EXPECT_EQ(STROKE_SYMBOL_ID_C, Classify(C()));
    EXPECT_EQ(STROKE_SYMBOL_ID_INVALID, Classify(V()));
    // A user id whose slot is not defined cannot be disabled; 518 up never are.
    for (int id : {513, 518, 532})
        EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Classifier_Disable_Sym(h_, id));
    // The block list is still full here, yet the answer is a bad parameter and not the failure of
    // a full list, so whether the slot is defined is tested first.
    EXPECT_EQ(1u, dak_hook_log_count("Symbol 518 is not defined yet!"));
}

TEST_F(FrontEnd, TrajectoriesOutsideTheirRecordAreRefused) {
    StrokesTouchTrajectory t = C();
    t.nNumStrokes = 16;
    // The output is set to no symbol on a refusal too, so a caller that ignores the result doesn't
    // act on an old id.
    EXPECT_EQ(STROKE_SYMBOL_ID_INVALID, Classify(t, AUE_EBADPARAM));
    t = C();
    t.aStrokeLen[0] = 361;
    EXPECT_EQ(STROKE_SYMBOL_ID_INVALID, Classify(t, AUE_EBADPARAM));
    // No stroke at all: no symbol, no error.
    memset(&t, 0, sizeof t);
    EXPECT_EQ(STROKE_SYMBOL_ID_INVALID, Classify(t));
}

TEST_F(FrontEnd, SlotsAreHandedOutOldestFirst) {
    Adopt(&buf_);
    const int shapes[] = {su::kStar, su::kTriangle, su::kQuestionMark, su::kCross};
    std::vector<StrokeTrngData> trainings;
    for (int i = 0; i < 4; ++i)
        trainings.push_back(Unrecognised(shapes[i], 100 + static_cast<uint64_t>(i)));
    // New drawings of shapes that are also in the list above, with seeds of their own. They are
    // made now because Unrecognised works only while nothing is trained.
    const StrokeTrngData star = Unrecognised(su::kStar, 104);
    const StrokeTrngData triangle = Unrecognised(su::kTriangle, 105);
    ASSERT_FALSE(HasFailure());
    // Drops what the classifying above has logged, so that the count of debug lines starts at zero
    // for the first training.
    dak_hook_log_clear();
    int32_t id = 0;
    // Every sample of the request goes into the training list.
    size_t samples = 0;
    // Adds up the stroke lengths of the three star samples; the first Add must log one line for
    // each of these points.
    for (const StrokesTouchTrajectory& t : trainings[0].sTouchTrj)
        for (int s = 0; s < t.nNumStrokes; ++s) samples += static_cast<size_t>(t.aStrokeLen[s]);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(AUE_SUCCESS, Add(trainings[static_cast<size_t>(i)], &id)) << i;
        // Slot n carries the id 513 + n, so the five slots are 513 to 517.
        EXPECT_EQ(513 + i, id);
        if (i == 0) {
            EXPECT_EQ(samples, dak_hook_log_count("[AUE] : TTW Debug Info - stroke("));
        }
    }
    // The training marks the slot in the adopted buffer itself, where the host can see it.
    EXPECT_EQ(1, buf_.vDefinedSymbols[0]);
    // A trained shape is found in its slot.
    EXPECT_EQ(513, Classify(trainings[0].sTouchTrj[0]));
    ASSERT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Delete_Sym(h_, 513));
    EXPECT_EQ(1u, dak_hook_log_count(
                      "Aue_Stroke_Classifier_Delete_Sym - Symbol 513 successfully deleted!"));
    EXPECT_EQ(0, buf_.vDefinedSymbols[0]);
    // A freed slot joins the end of the list, so slots 3 and 4 are used before slot 0 comes round
    // again. An id just deleted is therefore not reused at once.
    EXPECT_EQ((std::vector<int32_t>{3, 4, 0}), FreeSlots(h_));
    ASSERT_EQ(AUE_SUCCESS, Add(trainings[3], &id));
    EXPECT_EQ(516, id) << "slot 0 went to the end of the free list";
    uint8_t multi = 0;
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Support_Multi_Strokes(h_, &multi));
    EXPECT_EQ(1, multi) << "the cross has two strokes";
    // The deleted shape trains again, into the slot that was free longest.
    ASSERT_EQ(AUE_SUCCESS, Add(star, &id));
    EXPECT_EQ(517, id);
    EXPECT_EQ((std::vector<int32_t>{0}), FreeSlots(h_));
    // A shape that is trained already is refused, and its slot kept free.
    EXPECT_EQ(AUE_EBADPARAM, Add(triangle, &id));
    EXPECT_EQ(STROKE_SYMBOL_ID_INVALID, id);
    EXPECT_EQ((std::vector<int32_t>{0}), FreeSlots(h_));
    // Disabled symbols stay trained; the delete leaves the block list alone.
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Disable_Sym(h_, 514));
    // The entry in the block list outlives the symbol: the enable below finds it and logs
    // "enabled", not "already enabled". The disable has to come before the delete, because an
    // undefined user id can't be disabled.
    ASSERT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Delete_Sym(h_, 514));
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Enable_Sym(h_, 514));
    EXPECT_EQ(1u, dak_hook_log_count("Enable_Sym - Symbol 514 enabled"));
    // Five defined: a sixth request is refused and the id left as it was.
    TrainedModelType full;
    memset(&full, 0, sizeof full);
    for (int32_t& d : full.vDefinedSymbols) d = 1;
    // Adopting a buffer with all five flags set leaves the free list empty.
    Adopt(&full);
    id = 42;
    EXPECT_EQ(AUE_ENOSWRES, Add(Training(su::kStar, 106), &id));
    // With no slot left the id isn't touched, unlike the refusals above that set it to no symbol.
    // Callers have to go by the returned code.
    EXPECT_EQ(42, id);
    EXPECT_EQ(1u, dak_hook_log_count("Reach max number(5) of user defined symbol supported!"));
    // Only user ids can be deleted, and only defined ones.
    EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Classifier_Delete_Sym(h_, 270));
    EXPECT_EQ(1u, dak_hook_log_count("Symbol 270 can not be deleted!"));
    EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Classifier_Delete_Sym(h_, 520));
    EXPECT_EQ(1u, dak_hook_log_count("Delete_Sym - Symbol 520 is not defined yet!"));
    EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Classifier_Delete_Sym(h_, 533));
    EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Classifier_Delete_Sym(h_, 532));
    EXPECT_EQ(1u, dak_hook_log_count("Delete_Sym - Symbol 532 is not defined yet!"));
}

TEST_F(FrontEnd, AdoptedBufferDecidesTheFreeSlots) {
    // Before a buffer is adopted all five slots are listed, in ascending order.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4}), FreeSlots(h_));
    buf_.vDefinedSymbols[1] = 1;
    buf_.vDefinedSymbols[3] = 1;
    Adopt(&buf_);
    // Adopting leaves just the undefined slots on the list, again in ascending order.
    EXPECT_EQ((std::vector<int32_t>{0, 2, 4}), FreeSlots(h_));
    // A second buffer with fewer symbols gives its slots back.
    TrainedModelType other;
    memset(&other, 0, sizeof other);
    other.vDefinedSymbols[4] = 1;
    Adopt(&other);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), FreeSlots(h_));
    // The host marks a free slot defined in the buffer it shares: deleting
    // it never lists the slot twice.
    other.vDefinedSymbols[0] = 1;
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Delete_Sym(h_, 513));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), FreeSlots(h_));
}

TEST_F(FrontEnd, TrainingRecordsAreCheckedBeforeTheyAreRead) {
    int32_t id = 42;
    // No buffer to train into yet.
    EXPECT_EQ(AUE_EINVALSTATE, Add(Training(su::kStar, 1), &id));
    EXPECT_EQ(42, id);
    Adopt(&buf_);
    // One way to damage a good training record. The lambdas capture nothing, so they convert to
    // the plain function pointer.
    struct Case {
        const char* name;
        void (*spoil)(StrokeTrngData&);
    };
    const Case cases[] = {
        {"no sample", [](StrokeTrngData& d) { d.nNumSymbols = 0; }},
        {"four samples", [](StrokeTrngData& d) { d.nNumSymbols = 4; }},
        {"sixteen strokes", [](StrokeTrngData& d) { d.sTouchTrj[1].nNumStrokes = 16; }},
        {"no stroke", [](StrokeTrngData& d) { d.sTouchTrj[2].nNumStrokes = 0; }},
        {"a negative length", [](StrokeTrngData& d) { d.sTouchTrj[0].aStrokeLen[0] = -5; }},
        {"361 samples", [](StrokeTrngData& d) { d.sTouchTrj[2].aStrokeLen[0] = 361; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new record for each case, so that exactly one thing is wrong with it.
        StrokeTrngData d = Training(su::kStar, 1);
        k.spoil(d);
        // Reset each time: the value expected below must come from this call and not from the case
        // before.
        id = 42;
        dak_hook_log_clear();
        EXPECT_EQ(AUE_EBADPARAM, Add(d, &id));
        EXPECT_EQ(STROKE_SYMBOL_ID_INVALID, id);
        EXPECT_EQ(1u, dak_hook_log_count("Add_Sym - Training data out of range!"));
        // The record is refused before a slot is marked.
        EXPECT_EQ(0, buf_.vDefinedSymbols[0]);
    }
    // Samples whose stroke counts differ.
    StrokeTrngData d = Training(su::kStar, 1);
    // One cross with two strokes among single-stroke stars: each sample is valid by itself, and
    // only the comparison between them fails.
    d.sTouchTrj[0] = Training(su::kCross, 2).sTouchTrj[0];
    EXPECT_EQ(AUE_EBADPARAM, Add(d, &id));
    EXPECT_EQ(1u, dak_hook_log_count("Number of strokes do not match between trainings."));
    // Still in the original order, so none of the refused records took a slot. A slot that was
    // taken and given back would stand at the end.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4}), FreeSlots(h_));
    // Three full samples: more values than the list holds, none stored past it.
    StrokeTrngData full;
    memset(&full, 0, sizeof full);
    full.nNumSymbols = 3;
    for (StrokesTouchTrajectory& t : full.sTouchTrj) {
        t.nNumStrokes = 15;
        // 15 strokes of 24 are exactly 360 samples, the most a trajectory may hold, so the record
        // passes the range test and reaches the list.
        for (int s = 0; s < 15; ++s) t.aStrokeLen[s] = 24;
        for (int i = 0; i < AUE_STROKE_MAX_POINTS; ++i)
            t.aTouchPt[i] = {100 + i, 200 + (i % 24) * 5};
    }
    id = 42;
    const int r = Add(full, &id);
    // Either answer will do, since the shape is arbitrary. What matters is the heap test in
    // TearDown, which would notice values written past the list.
    EXPECT_TRUE(r == AUE_SUCCESS || r == AUE_EBADPARAM) << r;
}

TEST_F(FrontEnd, AFailedTrainingGivesItsSlotBackEmpty) {
    Adopt(&buf_);
    // Samples of four points: nothing to train from.
    StrokeTrngData d;
    memset(&d, 0, sizeof d);
    // Three samples of one stroke with four points each pass the range test, so the failure comes
    // from the training itself, after a slot has been taken.
    d.nNumSymbols = 3;
    for (StrokesTouchTrajectory& t : d.sTouchTrj) {
        t.nNumStrokes = 1;
        t.aStrokeLen[0] = 4;
        for (int i = 0; i < 4; ++i) t.aTouchPt[i] = {100 * i, 100 * i};
    }
    int32_t id = 42;
    EXPECT_EQ(AUE_EBADPARAM, Add(d, &id));
    EXPECT_EQ(STROKE_SYMBOL_ID_INVALID, id);
    EXPECT_EQ(1u, dak_hook_log_count("Aue_Stroke_Classifier_Add_Sym - Symbol training failed!"));
    EXPECT_EQ(0, buf_.vDefinedSymbols[0]);
    // Slot 0 was taken for the attempt and then returned to the end of the list, unlike a record
    // refused up front, which leaves the order alone.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 0}), FreeSlots(h_));
    // Nothing of it to delete, and the next training takes the next slot.
    EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Classifier_Delete_Sym(h_, 513));
    ASSERT_EQ(AUE_SUCCESS, Add(Training(su::kStar, 7), &id));
    // Slot 1 is now the one that was free longest, hence 514 although 513 was never trained.
    EXPECT_EQ(514, id);
}

TEST_F(FrontEnd, CriteriaChangeOnlyWithValidParameters) {
    StrokeClassifierParams p = cfg_.sStrokeParams.sClassifierParams;
    // One more than the five slots. The new distance below is valid by itself, but must not be
    // taken over while another parameter is refused.
    p.nMaxGestures = 6;
    p.sTestFixParams.vDistMax[0] = 9.0f;
    EXPECT_EQ(AUE_EBADPARAM, Aue_Stroke_Classifier_Set_Params(h_, &p));
    EXPECT_EQ(cfg_.sStrokeParams.sClassifierParams.sTestFixParams.vDistMax[0],
              h_->sTestFixParams.vDistMax[0]);
    // Now the whole record is valid, and the 9.0 that was refused with it before arrives in the
    // classifier.
    p.nMaxGestures = 5;
    // One entry from each group, with a different value and index each time, so that a group left
    // out or copied to the wrong place is noticed.
    p.sTestFixParams.vPathThresh[3] = 11;
    p.sTestFixParams.vFlexibilityVar[4] = 12;
    p.sTestCustomParams.sCustomSetPublicParams.vCustomMulti_PathThresh[2] = 13;
    p.sTrainingCustomParams.sCustomSetPublicParams.vCustomSingle_DistMax[1] = 0.5f;
    p.sTestFixParams.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW = 77;
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Set_Params(h_, &p));
    EXPECT_EQ(9.0f, h_->sTestFixParams.vDistMax[0]);
    EXPECT_EQ(11, h_->sTestFixParams.vPathThresh[3]);
    EXPECT_EQ(12, h_->sTestFixParams.vFlexibilityVar[4]);
    EXPECT_EQ(13, h_->sTestCustomPublicParams.vCustomMulti_PathThresh[2]);
    EXPECT_EQ(0.5f, h_->sTrngCustomPublicParams.vCustomSingle_DistMax[1]);
    EXPECT_EQ(77, h_->sTestFixParams.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW);
    // Starts at zero, so both values below come from the call. No buffer is adopted in this test:
    // the size can be asked for beforehand.
    StrokeModel m{};
    EXPECT_EQ(AUE_SUCCESS, Aue_Stroke_Classifier_Get_Model_Size(h_, &m));
    EXPECT_EQ(7520u, m.nModelSize);
    EXPECT_EQ(1u, m.nModelCnt);
}

}  // namespace
