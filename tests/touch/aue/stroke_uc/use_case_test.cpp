// The stroke use case on the engine's own thread, over a framework instance:
// its table entries, the frame step in active and touch-to-wake frames, the
// host's symbol requests and the framework's multi-stroke flag.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "aue_fixture.h"
#include "osal/mm_osal.h"
#include "rovo/rovo_hooks.h"
#include "wait_until.h"
#include "dak/dak_hooks.h"
#include "fwk/kyt_context.h"
#include "stroke_uc_support.h"
#include "stroke_use_case.h"

namespace {

using auetest::AueTest;

class StrokeUseCase : public AueTest {
  protected:
    void SetUp() override {
        AueTest::SetUp();
        OpenEngine();
        pkt_ = stroke_uc::ReferencePacket();
        AueCfgParamPkt cfg{pkt_.data(), static_cast<int>(pkt_.size())};
        ASSERT_EQ(AUE_SUCCESS, AueUcInit(AUE_UC_STROKE, aue_, &cfg, &uc_));
        ASSERT_NE(nullptr, uc_);
        memset(&buf_, 0, sizeof buf_);
    }
    void TearDown() override {
        if (uc_ != nullptr) {
            EXPECT_EQ(AUE_SUCCESS, AueUcDeInit(uc_));
        }
        AueTest::TearDown();
    }
    StrokeCtxt* Ctx() { return reinterpret_cast<StrokeCtxt*>(uc_); }
    bool Multi() { return kyt_->sKytAueInfo.anyMultiStrokeGests; }
    void SetModel() {
        AueModelInfo mi{0, 1, &buf_};
        ASSERT_EQ(AUE_SUCCESS, AueUcSetModel(uc_, &mi));
    }
    // An active frame with one touch at (x, y), or none at (0, 0).
    bool Touch(int x, int y) {
        kytFrameDataEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.nFrameDataBitMap = AUE_DATA_ACTIVE_FRAME;
        ev.sTouchInfo.sTouchOutput.numFrame = 1;
        kytTouchOutputFrame& f = ev.sTouchInfo.sTouchOutput.frame[0];
        f.numTouch = x != 0 || y != 0 ? 1 : 0;
        f.hasTouch = static_cast<boolean>(f.numTouch);
        f.pt[0].x = x;
        f.pt[0].y = y;
        bool ok = false;
        {
            KytFrameDataCallback& cb = kyt_->sCallback;
            MM_ScopedLock lock(cb.mLock);
            if (cb.nEnableFlag == 0 || cb.pfCallback == nullptr) return false;
            ok = cb.pfCallback(ev, cb.pUserData) == KYT_S_SUCCESS;
        }
        Settle();
        return ok;
    }
    // The engine keeps one frame's input: each is taken before the next.
    void Settle() {
        rovo_signal* s = &static_cast<MM_SignalQ*>(aue_->sMainThreadHdl.signalQ)->mSignalHdl;
        EXPECT_TRUE(
            sim_support::WaitUntil([s] { return (rovo_hook_signal_bits(s) & MAIN_JOB_SIG) == 0; },
                                   std::chrono::seconds(20)));
        rovo_hook_signal_await_waiters(s, 1);
    }
    // The next stroke event; a hang guard stops the detection, which wakes
    // the call without one.
    StrokeEvent Next() {
        StrokeEvent ev;
        memset(&ev, 0, sizeof ev);
        int uc = -1;
        AueRet r = AUE_EFAIL;
        std::atomic<bool> done{false};
        std::thread t([&] {
            r = AueGetEvent(aue_, AUE_UC_STROKE, &uc, &ev);
            done = true;
        });
        if (!sim_support::WaitUntil([&] { return done.load(); }, std::chrono::seconds(20)))
            AueUcStopDetect(uc_);
        t.join();
        EXPECT_EQ(AUE_SUCCESS, r);
        EXPECT_EQ(AUE_UC_STROKE, uc);
        return ev;
    }

    std::vector<uint8_t> pkt_;
    AueUcHandle uc_ = nullptr;
    TrainedModelType buf_;
};

TEST_F(StrokeUseCase, ModelSizeAndBuffer) {
    AueModelInfo mi{};
    ASSERT_EQ(AUE_SUCCESS, AueUcGetModelSize(uc_, &mi));
    EXPECT_EQ(7520u, mi.nModelSize);
    EXPECT_EQ(1u, mi.nModelCnt);
    // A defined two-stroke symbol in the adopted buffer raises the flag;
    // disabled it still counts, deleted it does not.
    buf_.vDefinedSymbols[2] = 1;
    buf_.vTrainedRnqModel[2].nNumStrokes = 2;
    buf_.vDefinedSymbols[0] = 1;
    buf_.vTrainedRnqModel[0].nNumStrokes = 1;
    kyt_->sKytAueInfo.anyMultiStrokeGests = false;
    SetModel();
    EXPECT_TRUE(Multi());
    EXPECT_EQ(AUE_SUCCESS, AueUcDisableSymbol(uc_, 515));
    EXPECT_TRUE(Multi());
    EXPECT_EQ(AUE_SUCCESS, AueUcDelSymbol(uc_, 515));
    EXPECT_FALSE(Multi());
    // Refused requests refresh it too.
    buf_.vDefinedSymbols[2] = 1;
    buf_.vTrainedRnqModel[2].nNumStrokes = 3;
    EXPECT_NE(AUE_SUCCESS, AueUcDelSymbol(uc_, 520));
    EXPECT_TRUE(Multi());
    EXPECT_EQ(AUE_SUCCESS, AueUcEnableSymbol(uc_, 515));
    buf_.vDefinedSymbols[2] = 0;
    EXPECT_EQ(AUE_SUCCESS, AueUcEnableSymbol(uc_, 515));
    EXPECT_FALSE(Multi());
}

TEST_F(StrokeUseCase, HostTrySymbolIsClassifiedAndChecked) {
    StrokesTouchTrajectory t = stroke_uc::Trajectory({stroke_gen::Template(0, 40, 300, 100, 100)});
    int id = 0;
    ASSERT_EQ(AUE_SUCCESS, AueUcTrySymbol(uc_, &t, &id));
    EXPECT_EQ(STROKE_SYMBOL_ID_C, id);
    EXPECT_EQ(1u, dak_hook_log_count("[DRV] : strokeDetect - input stroke has 1 strokes"));
    EXPECT_EQ(1u, dak_hook_log_count("[DRV] : strokeDetect - number of sample in stroke 0: 40"));
    EXPECT_EQ(40u, dak_hook_log_count("[DRV] : TTW Debug Info - stroke(0): ("));
    EXPECT_EQ(1u, dak_hook_log_count("[DRV] : strokeDetect - symbol Id = 270!"));
    // A record whose counts leave it is refused before it is read.
    t.nNumStrokes = 16;
    id = 0;
    EXPECT_NE(AUE_SUCCESS, AueUcTrySymbol(uc_, &t, &id));
    t.nNumStrokes = 2;
    t.aStrokeLen[1] = 321;
    EXPECT_NE(AUE_SUCCESS, AueUcTrySymbol(uc_, &t, &id));
    EXPECT_EQ(1u, dak_hook_log_count("[DRV] : strokeDetect - symbol Id"));
}

TEST_F(StrokeUseCase, SetParamRefusesCollectorLimitsBeforeTheClassifier) {
    const float before = Ctx()->pStrokeClassifierHdl->sTestFixParams.vDistMax[0];
    AueConfigParams cfg = stroke_uc::ReferenceConfig();
    // Parameters as the engine thread hands them over.
    cfg.sStrokeParams.sPreProcParams.nMaxStrokes = 16;
    cfg.sStrokeParams.sClassifierParams.sTestFixParams.vDistMax[0] = 0.5f;
    EXPECT_EQ(AUE_EBADPARAM, strokeSetParam(uc_, &cfg));
    EXPECT_EQ(before, Ctx()->pStrokeClassifierHdl->sTestFixParams.vDistMax[0]);
    EXPECT_EQ(5, Ctx()->pStrokeCollectHdl->sParams.nMaxStrokes);
    // A classifier refusal comes after the collector took its parameters.
    cfg.sStrokeParams.sPreProcParams.nMaxStrokes = 3;
    cfg.sStrokeParams.sClassifierParams.nMaxGestures = 6;
    EXPECT_EQ(AUE_EBADPARAM, strokeSetParam(uc_, &cfg));
    EXPECT_EQ(3, Ctx()->pStrokeCollectHdl->sParams.nMaxStrokes);
    EXPECT_EQ(before, Ctx()->pStrokeClassifierHdl->sTestFixParams.vDistMax[0]);
    cfg.sStrokeParams.sClassifierParams.nMaxGestures = 5;
    EXPECT_EQ(AUE_SUCCESS, strokeSetParam(uc_, &cfg));
    EXPECT_EQ(0.5f, Ctx()->pStrokeClassifierHdl->sTestFixParams.vDistMax[0]);
    // Through the host's request, from a packet.
    AueCfgParamPkt p{pkt_.data(), static_cast<int>(pkt_.size())};
    EXPECT_EQ(AUE_SUCCESS, AueUcSetParam(uc_, &p));
    EXPECT_EQ(before, Ctx()->pStrokeClassifierHdl->sTestFixParams.vDistMax[0]);
    int untouched = 77;
    EXPECT_EQ(AUE_SUCCESS, strokeGetParam(uc_, &untouched));
    EXPECT_EQ(77, untouched);
}

TEST_F(StrokeUseCase, ActiveDoubleTapIsReportedEvenWhenDisabled) {
    ASSERT_EQ(AUE_SUCCESS, AueUcDisableSymbol(uc_, STROKE_SYMBOL_ID_DOUBLE_TAP));
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(uc_));
    // Two taps of five frames, a few frames apart (the reference rate).
    for (int tap = 0; tap < 2; ++tap) {
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(Touch(500, 900 + tap));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(Touch(0, 0));
    }
    const StrokeEvent ev = Next();
    EXPECT_EQ(STROKE_SYMBOL_ID_DOUBLE_TAP, ev.nSymbolId);
    EXPECT_EQ(2, ev.sTouchTrj.nNumStrokes);
    EXPECT_EQ(2 * 5 - 1, ev.sTouchTrj.aStrokeLen[0]) << "interpolated";
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(uc_));
}

TEST_F(StrokeUseCase, ActiveSymbolIsCollectedAndClassified) {
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(uc_));
    // A C drawn over 40 frames, then a pause that ends the symbol.
    for (const auto& p : stroke_gen::Template(0, 40, 600, 300, 300))
        ASSERT_TRUE(Touch(p.first, p.second));
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(Touch(0, 0));
    const StrokeEvent ev = Next();
    EXPECT_EQ(STROKE_SYMBOL_ID_C, ev.nSymbolId);
    EXPECT_EQ(1, ev.sTouchTrj.nNumStrokes);
    EXPECT_EQ(2 * 40 - 1, ev.sTouchTrj.aStrokeLen[0]);
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(uc_));
}

TEST_F(StrokeUseCase, TouchToWakeTrajectoryWithoutStrokesIsNoSymbol) {
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(uc_));
    dak_hook_log_clear();
    ASSERT_TRUE(Deliver(AUE_DATA_GESTURE_STROKES));
    Settle();
    // A C from the controller after it: only the C is published.
    StrokesTouchTrajectory t = stroke_uc::Trajectory({stroke_gen::Template(0, 40, 300, 100, 100)});
    std::vector<uint16_t> coords, lens = {static_cast<uint16_t>(t.aStrokeLen[0])};
    for (int i = 0; i < t.aStrokeLen[0]; ++i) {
        coords.push_back(static_cast<uint16_t>(t.aTouchPt[i].x));
        coords.push_back(static_cast<uint16_t>(t.aTouchPt[i].y));
    }
    kytFrameDataEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.nFrameDataBitMap = AUE_DATA_GESTURE_STROKES;
    ev.CoOrdinates = coords.data();
    ev.StrokeLength = lens.data();
    ev.NoOfStroke = 1;
    {
        KytFrameDataCallback& cb = kyt_->sCallback;
        MM_ScopedLock lock(cb.mLock);
        ASSERT_EQ(KYT_S_SUCCESS, cb.pfCallback(ev, cb.pUserData));
    }
    const StrokeEvent got = Next();
    EXPECT_EQ(STROKE_SYMBOL_ID_C, got.nSymbolId);
    EXPECT_EQ(1, got.sTouchTrj.nNumStrokes);
    EXPECT_EQ(40, got.sTouchTrj.aStrokeLen[0]);
    EXPECT_EQ(1u, dak_hook_log_count("GESTURE Detected (65535)"));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(uc_));
}

}  // namespace
