// Frame intake of the real engine: which jobs a frame's bitmap runs, and the
// copy of touches, strokes and points with its limits.
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "aue_fixture.h"
#include "common/kyt_debug_trace.h"
#include "dak/dak_hooks.h"
#include "touchplat/kyt_power.h"
#include "wait_until.h"

namespace auetest {
namespace {

class FrameIntakeTest : public AueTest {
  protected:
    // The record the framework hands over, with its own coordinate and
    // length arrays sized as the framework's.
    struct Record {
        kytFrameDataEvent ev;
        std::vector<uint16_t> coords = std::vector<uint16_t>(KYT_AUE_COORD_WORDS);
        std::vector<uint16_t> lens = std::vector<uint16_t>(KYT_AUE_STROKE_LENGTHS + 1);
        Record() {
            memset(&ev, 0, sizeof ev);
            for (size_t i = 0; i < coords.size(); ++i) coords[i] = static_cast<uint16_t>(i);
            ev.CoOrdinates = coords.data();
            ev.StrokeLength = lens.data();
        }
    };
    void Copy(Record& r) {
        MM_ScopedLock lock(aue_->mLock);
        AueCopyFrameInfo(&r.ev, aue_);
    }
};

TEST_F(FrameIntakeTest, BitmapsRunTheirJobs) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    AueUcHandle blob = MakeUseCase(AUE_UC_BLOB);
    AueUcHandle fusion = MakeUseCase(AUE_UC_SENSOR_FUSION);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(blob));
    const struct {
        uint16_t bitmap;
        bool stroke, blob, fusion;
    } cases[] = {
        // An active frame (31) has bit 3 too.
        {31, true, true, false}, {32, true, false, false}, {33, true, false, false},
        {8, false, true, false}, {64, true, false, false}, {128, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitmap);
        Record r;
        r.ev.nFrameDataBitMap = c.bitmap;
        Copy(r);
        bool run[AUE_UC_MAXUSERCASES] = {true, true, true, true};
        {
            MM_ScopedLock lock(aue_->mLock);
            AueUcDecisionMaker(aue_, run);
        }
        EXPECT_EQ(c.stroke, run[AUE_UC_STROKE]);
        EXPECT_EQ(c.blob, run[AUE_UC_BLOB]);
        // Sensor fusion is created but not started: idle.
        EXPECT_EQ(c.fusion, run[AUE_UC_SENSOR_FUSION]);
        EXPECT_FALSE(run[AUE_UC_HANDBIO]);
    }
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(blob));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(blob));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(fusion));
}

TEST_F(FrameIntakeTest, TouchesStrokesAndPointsAreCutToTheirLimits) {
    OpenEngine();
    const struct {
        const char* name;
        int touches;
        std::vector<uint16_t> lens;
        int strokesKept, pointsKept, touchesKept;
        const char* message;
    } cases[] = {
        {"two touches", 2, {3, 4}, 2, 7, 2, nullptr},
        {"three touches", 3, {1}, 1, 1, 0, nullptr},
        {"sixteen strokes", 0, std::vector<uint16_t>(16, 1), 15, 15, 0, "(16 / 15)"},
        // The framework's coordinate array holds 300 points: a stroke that
        // would read past it is not taken.
        {"past the framework's points", 0, {200, 150}, 1, 200, 0, "(2 / 300)"},
        {"all 300 points", 0, {100, 200}, 2, 300, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dak_hook_log_clear();
        Record r;
        r.ev.nFrameDataBitMap = 64;
        kytTouchOutput& out = r.ev.sTouchInfo.sTouchOutput;
        out.numFrame = 1;
        out.frame[0].hasTouch = c.touches > 0;
        out.frame[0].numTouch = c.touches;
        for (int i = 0; i < c.touches; ++i) {
            out.frame[0].pt[i].x = 10 + i;
            out.frame[0].pt[i].y = 20 + i;
        }
        r.ev.NoOfStroke = static_cast<uint16_t>(c.lens.size());
        r.lens.assign(c.lens.begin(), c.lens.end());
        r.lens.resize(std::max<size_t>(r.lens.size(), KYT_AUE_STROKE_LENGTHS + 1));
        r.ev.StrokeLength = r.lens.data();
        Copy(r);
        const AueDetectInput_uimg& in = aue_->sInputData;
        EXPECT_EQ(c.touchesKept, in.sTouchInfo.nNumTouches);
        if (c.touchesKept == 2) {
            EXPECT_EQ(11, in.sTouchInfo.sTouchPoint[1].x);
        }
        ASSERT_EQ(c.strokesKept, in.sStrokeInfo.nNumStrokes);
        int total = 0;
        for (int s = 0; s < in.sStrokeInfo.nNumStrokes; ++s) total += in.sStrokeInfo.aStrokeLen[s];
        EXPECT_EQ(c.pointsKept, total);
        EXPECT_EQ(2 * (c.pointsKept - 1), in.sStrokeInfo.aTouchPt[c.pointsKept - 1].x);
        EXPECT_EQ(0, in.sStrokeInfo.aTouchPt[c.pointsKept].x);
        EXPECT_FLOAT_EQ(0.12f, in.sNoiseInfo.nNoiseToSignalRatio);
        if (c.message != nullptr) {
            EXPECT_EQ(
                1u,
                dak_hook_log_count(
                    (std::string("AueCopyFrameInfo: Exceeds stroke limit ") + c.message).c_str()));
        }
    }
}

// The island trace rings as the dump gives them, searched whole.
struct IslandRings {
    std::vector<uint32_t> words = std::vector<uint32_t>(KYT_TRACE_DUMP_UIMG_SIZE / 4);
    IslandRings() {
        std::vector<uint32_t> big(KYT_TRACE_DUMP_SIZE / 4);
        KytDebugTraceDump(big.data(), KYT_TRACE_DUMP_SIZE, words.data(), KYT_TRACE_DUMP_UIMG_SIZE);
    }
    // The error ring at byte 32.
    bool HasError(uint32_t word) const {
        return std::find(words.begin() + 8, words.begin() + 8 + KYT_TRACE_UIMG_ERR_WORDS, word) !=
               words.begin() + 8 + KYT_TRACE_UIMG_ERR_WORDS;
    }
    // The info ring at byte 2080.
    bool HasInfo(uint32_t word) const {
        const auto first = words.begin() + 2080 / 4;
        return std::find(first, first + KYT_TRACE_UIMG_INFO_WORDS, word) !=
               first + KYT_TRACE_UIMG_INFO_WORDS;
    }
    // A (record, value) pair of the data ring at byte 4128.
    bool HasData(uint32_t word, uint32_t value) const {
        for (size_t i = 4128 / 4; i + 1 < words.size(); i += 2) {
            if (words[i] == word && words[i + 1] == value) return true;
        }
        return false;
    }
};

uint32_t Word(uint32_t area, uint32_t code) {
    return area << 24 | static_cast<uint32_t>(AUE_FILE_FRAME) << 16 | code;
}

// The stroke job's traces: a replaced event has its own code on each path,
// and the symbol id goes with the detection record.
TEST_F(FrameIntakeTest, StrokeJobTracesReplacedEventsAndSymbolIds) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    KytDebugTraceInit();
    dak_hook_log_clear();
    auto dropped = [] { return dak_hook_log_count("[AUE_UIMG] : Dropping previous event", 3); };

    // One job at a time: a pending job signal is not counted twice.
    for (size_t taps = 1; taps <= 2; ++taps) {
        ASSERT_TRUE(Deliver(AUE_DATA_DOUBLE_TAP));
        ASSERT_TRUE(sim_support::WaitUntil(
            [&] { return dak_hook_log_count("DOUBLE_TAP Detected") == taps; }));
    }
    ASSERT_TRUE(sim_support::WaitUntil([&] { return dropped() == 1; }));
    EXPECT_TRUE(IslandRings().HasError(Word(KYT_AREA_AUE, 0xE7)));
    EXPECT_FALSE(IslandRings().HasError(Word(KYT_AREA_AUE, 0x108)));

    const std::string m = "GESTURE Detected (" + std::to_string(STROKE_SYMBOL_ID_M) + ")";
    const std::string none = "GESTURE Detected (65535)";
    for (const uint32_t symbol : {STROKE_SYMBOL_ID_M, STROKE_SYMBOL_ID_INVALID}) {
        StrokeEvent sym;
        memset(&sym, 0, sizeof sym);
        sym.nSymbolId = static_cast<int32_t>(symbol);
        QueueStrokeEvent(sym);
        ASSERT_TRUE(Deliver(AUE_DATA_ACTIVE_FRAME));
        const std::string& text = symbol == STROKE_SYMBOL_ID_M ? m : none;
        ASSERT_TRUE(sim_support::WaitUntil([&] { return dak_hook_log_count(text.c_str()) == 1; }));
    }
    // The symbol replaced the unfetched double tap.
    ASSERT_TRUE(sim_support::WaitUntil([&] { return dropped() == 2; }));
    const IslandRings rings;
    EXPECT_TRUE(rings.HasError(Word(KYT_AREA_AUE, 0x108)));
    EXPECT_TRUE(rings.HasData(Word(KYT_AREA_AUE | KYT_AREA_INFO, 0xFD), STROKE_SYMBOL_ID_M));
    EXPECT_TRUE(rings.HasError(Word(KYT_AREA_AUE, 0x119)));
    EXPECT_TRUE(rings.HasData(Word(KYT_AREA_AUE, 0x119), STROKE_SYMBOL_ID_INVALID));
    EXPECT_EQ(1u, dak_hook_log_count(m.c_str(), 2));
    EXPECT_EQ(1u, dak_hook_log_count(none.c_str(), 3));

    int uc = -1;
    std::vector<uint8_t> body(sizeof(BlobEvent), 0);
    ASSERT_EQ(AUE_SUCCESS, AueGetEvent(aue_, AUE_UC_STROKE, &uc, body.data()));
    EXPECT_EQ(STROKE_SYMBOL_ID_M, reinterpret_cast<const StrokeEvent*>(body.data())->nSymbolId);
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// In island operation only the stroke job runs; a detection votes the island
// off and the thread goes on in the big-image loop, where blob frames run.
TEST_F(FrameIntakeTest, IslandLoopRunsTheStrokeJobAndLeavesOnADetection) {
    KytDebugTraceInit();
    Kyt_SetIslandStatus(1);
    OpenEngine();
    {
        MM_ScopedLock lock(aue_->mLock);
        aue_->bEnableIslandVote = 1;
    }
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    AueUcHandle blob = MakeUseCase(AUE_UC_BLOB);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(blob));
    dak_hook_log_clear();

    ASSERT_TRUE(Deliver(AUE_DATA_ACTIVE_FRAME));
    ASSERT_TRUE(sim_support::WaitUntil([] { return Calls(AUE_UC_STROKE, "proc") == 1; }));
    EXPECT_EQ(1, Kyt_GetIslandStatus());
    ASSERT_TRUE(Deliver(AUE_DATA_DOUBLE_TAP));
    int uc = -1;
    std::vector<uint8_t> body(sizeof(BlobEvent), 0);
    ASSERT_EQ(AUE_SUCCESS, AueGetEvent(aue_, AUE_UC_STROKE, &uc, body.data()));
    EXPECT_EQ(STROKE_SYMBOL_ID_DOUBLE_TAP,
              reinterpret_cast<const StrokeEvent*>(body.data())->nSymbolId);
    EXPECT_EQ(0, Calls(AUE_UC_BLOB, "proc"));
    EXPECT_EQ(0, Kyt_GetIslandStatus());
    ASSERT_TRUE(sim_support::WaitUntil(
        [] { return dak_hook_log_count("[AUE_UIMG] : Exit uImage", 2) == 1; }));

    ASSERT_TRUE(Deliver(AUE_DATA_ACTIVE_FRAME));
    ASSERT_TRUE(sim_support::WaitUntil([] { return Calls(AUE_UC_BLOB, "proc") == 1; }));
    const IslandRings rings;
    for (uint32_t code : {0x17Cu, 0xDCu, 0x15Cu, 0x184u}) {
        EXPECT_TRUE(rings.HasInfo(Word(KYT_AREA_AUE | KYT_AREA_INFO, code))) << code;
    }
    EXPECT_EQ(1u, dak_hook_log_count("[AUE_UIMG] : Island State = 0", 2));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(blob));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(blob));
}

// With every use case idle a frame leaves the engine's input as it was, on
// both paths.
TEST_F(FrameIntakeTest, FramesWhileAllUseCasesAreIdleChangeNothing) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    for (const uint8_t island : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(static_cast<int>(island));
        {
            MM_ScopedLock lock(aue_->mLock);
            aue_->sInputData.nFrameDataBitMap = 0x55;
            aue_->sInputData.sStrokeInfo.nNumStrokes = 3;
        }
        Record r;
        r.ev.nFrameDataBitMap = 64;
        r.ev.NoOfStroke = 1;
        r.lens[0] = 2;
        Kyt_SetIslandStatus(island);
        EXPECT_EQ(KYT_S_SUCCESS, AueInjectFrameCb(r.ev, aue_));
        MM_ScopedLock lock(aue_->mLock);
        EXPECT_EQ(0x55, aue_->sInputData.nFrameDataBitMap);
        EXPECT_EQ(3, aue_->sInputData.sStrokeInfo.nNumStrokes);
    }
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// The framework's delta frame goes into the engine's buffer up to the
// shorter of the two.
TEST_F(FrameIntakeTest, BaselinedFrameIsCopiedNoFurtherThanTheEngineBuffer) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    // This panel has no lines: the engine is lent a buffer of 16 samples.
    AueFrameInfo& fi = aue_->pBImgCtxt->sInputData.sFrameInfo;
    ASSERT_EQ(nullptr, fi.baselineFrame);
    constexpr uint32_t kSamples = 16;
    std::vector<int16_t> buffer(kSamples, 0);
    {
        MM_ScopedLock lock(aue_->mLock);
        fi.baselineFrame = buffer.data();
        fi.nFrameSamples = kSamples;
    }
    std::vector<int16_t> longer(kSamples + 64);
    for (size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<int16_t>(i + 1);
    std::vector<int16_t> shorter(4, -7);
    for (std::vector<int16_t>* src : {&longer, &shorter}) {
        Record r;
        r.ev.sBaselinedFrame.pFrameStart = src->data();
        r.ev.sBaselinedFrame.nFrameSize = static_cast<uint16_t>(src->size());
        EXPECT_EQ(KYT_S_SUCCESS, AueInjectFrameCb(r.ev, aue_));
    }
    std::vector<int16_t> want(longer.begin(), longer.begin() + kSamples);
    std::fill(want.begin(), want.begin() + 4, static_cast<int16_t>(-7));
    {
        MM_ScopedLock lock(aue_->mLock);
        EXPECT_EQ(want, buffer);
        fi.baselineFrame = nullptr;
        fi.nFrameSamples = 0;
    }
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// hasTouch comes from the record's frames flagged with a touch but holding
// none, within its frame count; the copy is traced value by value.
TEST_F(FrameIntakeTest, TouchFlagAndTheCopyTrace) {
    OpenEngine();
    const struct {
        int numFrame;
        int flaggedFrame, touchesThere;
        bool want;
    } cases[] = {
        {2, 1, 0, true}, {2, 0, 0, true}, {2, 1, 1, false}, {1, 1, 0, false}, {0, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.numFrame << " " << c.flaggedFrame);
        Record r;
        kytTouchOutput& out = r.ev.sTouchInfo.sTouchOutput;
        out.numFrame = c.numFrame;
        out.frame[c.flaggedFrame].hasTouch = 1;
        out.frame[c.flaggedFrame].numTouch = c.touchesThere;
        Copy(r);
        EXPECT_EQ(c.want, aue_->sInputData.sTouchInfo.hasTouch);
    }

    Record r;
    r.ev.nFrameDataBitMap = 64;
    r.ev.TTWerr = 5;
    kytTouchOutput& out = r.ev.sTouchInfo.sTouchOutput;
    out.numFrame = 1;
    out.frame[0].hasTouch = 1;
    out.frame[0].numTouch = 1;
    out.frame[0].pt[0].x = 30;
    out.frame[0].pt[0].y = 40;
    r.ev.NoOfStroke = 1;
    r.lens[0] = 2;
    KytDebugTraceInit();
    Copy(r);
    EXPECT_EQ(40, aue_->sInputData.sTouchInfo.sTouchPoint[0].y);
    IslandRings rings;
    std::vector<std::pair<uint32_t, uint32_t>> got;
    const uint32_t used = rings.words[6];
    for (uint32_t i = 0; i + 1 < used; i += 2) {
        const uint32_t word = rings.words[4128 / 4 + i];
        EXPECT_EQ(Word(KYT_AREA_AUE | KYT_AREA_INFO, 0), word & 0xFFFF0000u);
        got.emplace_back(word & 0xFFFFu, rings.words[4128 / 4 + i + 1]);
    }
    // Points (0, 1) and (2, 3) of the coordinate array.
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {0, 64}, {1, 1}, {2, 0}, {3, 1},  {4, 1}, {5, 0},       {6, 1},
        {7, 0},  {8, 2}, {9, 0}, {10, 1}, {9, 1}, {10, 200003}, {11, 5}};
    EXPECT_EQ(want, got);
}

std::atomic<int> gPreProc{-1};

int RecordingStrokeProc(AueUcHandle, void* input, void**) {
    gPreProc = static_cast<const StrokeTouchInput*>(input)->bRunPreProc ? 1 : 0;
    return 1;
}

// An active frame with the controller's double-tap bit goes through the
// stroke procedure, with pre-processing; controller strokes without it.
TEST_F(FrameIntakeTest, StrokeProcedureTakesBitmap33WithPreProcessing) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    {
        MM_ScopedLock lock(aue_->mLock);
        aue_->pBImgCtxt->sUcProcs.strokeProc = RecordingStrokeProc;
    }
    dak_hook_log_clear();
    for (const auto& [bitmap, pre] : {std::pair<uint16_t, int>{33, 1}, {64, 0}}) {
        SCOPED_TRACE(bitmap);
        gPreProc = -1;
        ASSERT_TRUE(Deliver(bitmap));
        ASSERT_TRUE(sim_support::WaitUntil([] { return gPreProc != -1; }));
        EXPECT_EQ(pre, gPreProc.load());
    }
    EXPECT_EQ(0u, dak_hook_log_count("DOUBLE_TAP Detected"));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// Whether a line holding `then` was logged after the `n`-th line holding
// `first`.
bool LoggedAfter(const std::string& first, const std::string& then, size_t n = 1) {
    size_t seen = 0;
    for (const DakLogLine& l : dak_hook_log_lines()) {
        if (l.text.find(first) != std::string::npos) {
            ++seen;
        } else if (seen >= n && l.text.find(then) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Whether the thread read the island status as `island` after its `n`-th
// exit from the island loop.
bool ReadAfterExit(size_t n, int island) {
    return LoggedAfter("[AUE_UIMG] : Exit uImage",
                       "[AUE_UIMG] : Island State = " + std::to_string(island), n);
}

// Island operation ends with the test, whatever its outcome.
struct IslandOff {
    ~IslandOff() { Kyt_SetIslandStatus(0); }
};

// Each detection in island operation ends the island loop; the thread reads
// the status again. The island is voted off only by an engine given the
// vote: without it the thread goes back into its island loop.
TEST_F(FrameIntakeTest, DetectionsLeaveTheIslandLoopAndVoteOnlyWithTheVote) {
    KytDebugTraceInit();
    Kyt_SetIslandStatus(1);
    const IslandOff off;
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    dak_hook_log_clear();
    StrokeEvent m;
    memset(&m, 0, sizeof m);
    m.nSymbolId = static_cast<int32_t>(STROKE_SYMBOL_ID_M);
    const struct {
        uint16_t bitmap;
        uint32_t symbol;
        uint8_t vote;
    } cases[] = {
        {AUE_DATA_DOUBLE_TAP, STROKE_SYMBOL_ID_DOUBLE_TAP, 0},
        {AUE_DATA_ACTIVE_FRAME, STROKE_SYMBOL_ID_M, 0},
        // Last: with the island off the thread stays in the big-image loop.
        {AUE_DATA_ACTIVE_FRAME, STROKE_SYMBOL_ID_M, 1},
    };
    size_t exits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.symbol << " vote " << int{c.vote});
        {
            MM_ScopedLock lock(aue_->mLock);
            aue_->bEnableIslandVote = c.vote;
        }
        if (c.bitmap == AUE_DATA_ACTIVE_FRAME) QueueStrokeEvent(m);
        ASSERT_TRUE(Deliver(c.bitmap));
        int uc = -1;
        std::vector<uint8_t> body(sizeof(BlobEvent), 0);
        ASSERT_EQ(AUE_SUCCESS, AueGetEvent(aue_, AUE_UC_STROKE, &uc, body.data()));
        EXPECT_EQ(c.symbol, static_cast<uint32_t>(
                                reinterpret_cast<const StrokeEvent*>(body.data())->nSymbolId));
        ++exits;
        const int island = c.vote != 0 ? 0 : 1;
        ASSERT_TRUE(sim_support::WaitUntil([&] { return ReadAfterExit(exits, island); }));
        EXPECT_EQ(island, Kyt_GetIslandStatus());
    }
    const IslandRings rings;
    EXPECT_TRUE(rings.HasInfo(Word(KYT_AREA_AUE | KYT_AREA_INFO, 0xFD)));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// A signal the island loop does not serve is logged and traced, and the
// thread goes on: the next double tap is still reported.
TEST_F(FrameIntakeTest, StraySignalInTheIslandLoopIsLoggedAndTheLoopGoesOn) {
    KytDebugTraceInit();
    Kyt_SetIslandStatus(1);
    const IslandOff off;
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    dak_hook_log_clear();
    MM_SignalQ_Set(aue_->sMainThreadHdl.signalQ, MAIN_EXIT_BIMG_SIG);
    ASSERT_TRUE(sim_support::WaitUntil([] {
        return dak_hook_log_count("[AUE_UIMG] : AUE Thread Received Invalid Signal:16", 3) == 1;
    }));
    ASSERT_TRUE(sim_support::WaitUntil(
        [] { return LoggedAfter("Received Invalid Signal", "[AUE_UIMG] : Island State = 1"); }));
    EXPECT_TRUE(IslandRings().HasError(Word(KYT_AREA_AUE, 0x16B)));
    ASSERT_TRUE(Deliver(AUE_DATA_DOUBLE_TAP));
    ASSERT_TRUE(
        sim_support::WaitUntil([] { return dak_hook_log_count("DOUBLE_TAP Detected") == 1; }));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// In the big-image loop the same stray signal only sends the thread back to
// read the island status; it goes on serving frames.
TEST_F(FrameIntakeTest, BigImageLoopLeftOnItsExitSignalReadsTheStatusAgain) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    dak_hook_log_clear();
    MM_SignalQ_Set(aue_->sMainThreadHdl.signalQ, MAIN_EXIT_BIMG_SIG);
    ASSERT_TRUE(sim_support::WaitUntil(
        [] { return dak_hook_log_count("[AUE_UIMG] : Island State = 0", 2) >= 1; }));
    EXPECT_EQ(0u, dak_hook_log_count("Received Invalid Signal"));
    ASSERT_TRUE(Deliver(AUE_DATA_DOUBLE_TAP));
    ASSERT_TRUE(
        sim_support::WaitUntil([] { return dak_hook_log_count("DOUBLE_TAP Detected") == 1; }));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// An engine ended while its thread waits in the island loop votes the island
// off on its way out, if it holds the vote.
TEST_F(FrameIntakeTest, EndInIslandOperationVotesTheIslandOffOnlyWithTheVote) {
    const IslandOff off;
    for (const uint8_t vote : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(vote));
        Kyt_SetIslandStatus(1);
        OpenEngine();
        ASSERT_TRUE(sim_support::WaitUntil(
            [] { return dak_hook_log_count("[AUE_UIMG] : Island State = 1", 2) >= 1; }));
        {
            MM_ScopedLock lock(aue_->mLock);
            aue_->bEnableIslandVote = vote;
        }
        KytDebugTraceInit();
        dak_hook_log_clear();
        ASSERT_EQ(AUE_SUCCESS, AueDeInit(aue_));
        EXPECT_EQ(vote != 0 ? 0 : 1, Kyt_GetIslandStatus());
        EXPECT_EQ(1u, dak_hook_log_count("[AUE_UIMG] : Exit uImage", 2));
        EXPECT_TRUE(IslandRings().HasInfo(Word(KYT_AREA_AUE | KYT_AREA_INFO, 0x163)));
        ASSERT_EQ(AUE_SUCCESS, AueClose(aue_));
        aue_ = nullptr;
        dak_hook_log_clear();
    }
}

std::atomic<int> gNoEventCalls{0};

int SuccessWithoutEventProc(AueUcHandle, void*, void** ev) {
    ++gNoEventCalls;
    *ev = nullptr;
    return 0;
}

// A stroke procedure that answers success without an event publishes and
// logs nothing, and the thread goes on.
TEST_F(FrameIntakeTest, StrokeProcedureSuccessWithoutAnEventPublishesNothing) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    {
        MM_ScopedLock lock(aue_->mLock);
        aue_->pBImgCtxt->sUcProcs.strokeProc = SuccessWithoutEventProc;
    }
    gNoEventCalls = 0;
    dak_hook_log_clear();
    ASSERT_TRUE(Deliver(AUE_DATA_ACTIVE_FRAME));
    ASSERT_TRUE(sim_support::WaitUntil([] { return gNoEventCalls == 1; }));
    ASSERT_TRUE(Deliver(AUE_DATA_DOUBLE_TAP));
    ASSERT_TRUE(
        sim_support::WaitUntil([] { return dak_hook_log_count("DOUBLE_TAP Detected") == 1; }));
    int uc = -1;
    std::vector<uint8_t> body(sizeof(BlobEvent), 0);
    ASSERT_EQ(AUE_SUCCESS, AueGetEvent(aue_, AUE_UC_STROKE, &uc, body.data()));
    EXPECT_EQ(STROKE_SYMBOL_ID_DOUBLE_TAP,
              reinterpret_cast<const StrokeEvent*>(body.data())->nSymbolId);
    EXPECT_EQ(1, gNoEventCalls.load());
    EXPECT_EQ(0u, dak_hook_log_count("GESTURE Detected"));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

}  // namespace
}  // namespace auetest
