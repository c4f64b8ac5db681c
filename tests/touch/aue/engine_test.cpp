// The gesture engine through its own thread: the host order from open to
// close, version and size rules, callback registration by start and stop,
// event slots, refused handles, empty table rows, and what DeInit and Close
// stop when the host skipped the steps before them.
#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "aue_fixture.h"
#include "common/kyt_debug_trace.h"
#include "dak/dak_hooks.h"
#include "named_cases.h"
#include "osal/mm_osal.h"
#include "rovo/rovo_hooks.h"
#include "touchplat/kyt_power.h"
#include "wait_until.h"

namespace auetest {
namespace {

using sim_support::WaitUntil;

// The frame kind that runs blob and sensor fusion.
constexpr uint16_t kBlobFrame = 8;

AueRet GetEvent(AueHandle aue, int uc, int* ucOut, std::vector<uint8_t>* ev) {
    ev->assign(sizeof(BlobEvent), 0);
    return AueGetEvent(aue, static_cast<AueUsrCaseId>(uc), ucOut, ev->data());
}

TEST_F(AueTest, HostOrderFromOpenToCloseRunsOnTheThread) {
    OpenEngine();
    // The framework's accelerometer buffer (200) is capped.
    EXPECT_EQ(128, aue_->sParams.accelBufferSize);
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    AueUcHandle blob = MakeUseCase(AUE_UC_BLOB);

    AueModelInfo mi{};
    ASSERT_EQ(AUE_SUCCESS, AueUcGetModelSize(stroke, &mi));
    EXPECT_EQ(kModelSize, mi.nModelSize);
    int model = 0;
    mi.pModelBuffer = &model;
    ASSERT_EQ(AUE_SUCCESS, AueUcSetModel(stroke, &mi));
    EXPECT_EQ(&model, LastModel(AUE_UC_STROKE));

    // Two use cases started: one registration.
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(blob));
    EXPECT_TRUE(CallbackRegistered());
    EXPECT_EQ(1u, dak_hook_log_count("Callback already registered"));

    QueueBlobEvent(AUE_BLOB_EVENT_BOTH, 42);
    ASSERT_TRUE(Deliver(kBlobFrame));
    int uc = -1;
    std::vector<uint8_t> ev;
    ASSERT_EQ(AUE_SUCCESS, GetEvent(aue_, AUE_UC_BLOB, &uc, &ev));
    EXPECT_EQ(AUE_UC_BLOB, uc);
    const BlobEvent* b = reinterpret_cast<const BlobEvent*>(ev.data());
    EXPECT_EQ(AUE_BLOB_EVENT_BOTH, b->eventType);
    EXPECT_EQ(42u, b->motionEvent.eventTime);

    // Stopping one of two leaves the callback; stopping the last removes it
    // and wakes that use case's waiter.
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(blob));
    EXPECT_TRUE(CallbackRegistered());
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    EXPECT_FALSE(CallbackRegistered());
    EXPECT_EQ(AUE_EFAIL, GetEvent(aue_, AUE_UC_STROKE, &uc, &ev));
    EXPECT_EQ(AUE_UC_STROKE, uc);

    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(blob));
    EXPECT_EQ(0, LiveContexts());
    // The use case is gone: its events are not waited for.
    EXPECT_EQ(AUE_EFAIL, GetEvent(aue_, AUE_UC_BLOB, &uc, &ev));
}

TEST_F(AueTest, GetEventForAUseCaseThatDoesNotExistReturnsAtOnce) {
    OpenEngine();
    int uc = -1;
    std::vector<uint8_t> ev;
    for (int id : {AUE_UC_STROKE, AUE_UC_HANDBIO, AUE_UC_SENSOR_FUSION}) {
        EXPECT_EQ(AUE_EFAIL, GetEvent(aue_, id, &uc, &ev));
        EXPECT_EQ(id, uc);
    }
}

struct VersionCase {
    const char* name;
    uint32_t major, minor;
    AueRet result;
};
using named_cases::CaseName;
using named_cases::PrintTo;

class AueVersionTest : public AueTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(AueVersionTest, OnlyMajorVersionOneOpens) {
    const VersionCase& c = GetParam();
    AueVer v{c.major, c.minor};
    AueHandle h = nullptr;
    ASSERT_EQ(c.result, AueOpen(&v, kyt_, &h));
    EXPECT_EQ(c.result == AUE_SUCCESS, h != nullptr);
    EXPECT_EQ(AUE_SUCCESS, AueClose(h));
}

INSTANTIATE_TEST_SUITE_P(Versions, AueVersionTest,
                         ::testing::Values(VersionCase{"v1_0", 1, 0, AUE_SUCCESS},
                                           VersionCase{"v1_9", 1, 9, AUE_SUCCESS},
                                           VersionCase{"v2_0", 2, 0, AUE_EINCOMPATIBLE},
                                           VersionCase{"v0_3", 0, 3, AUE_EINCOMPATIBLE}),
                         CaseName<VersionCase>);

struct CreateFailure {
    const char* name;
    RovoFailPoint point;
    int nth;
    bool atInit;  // fails in AueInit (else AueOpen)
    AueRet result;
    const char* message;  // level 3, or nullptr for none
};

class AueCreateFailureTest : public AueTest, public ::testing::WithParamInterface<CreateFailure> {};

// Whatever part of the engine cannot be made, the call gives its status and
// everything made before is given back.
TEST_P(AueCreateFailureTest, FailedStepGivesBackWhatWasMade) {
    const CreateFailure& f = GetParam();
    const uint32_t threads = MM_Thread_GetList()->nNumThreads;
    AueVer v{1, 0};
    if (f.atInit) {
        ASSERT_EQ(AUE_SUCCESS, AueOpen(&v, kyt_, &aue_));
    }
    rovo_hook_fail(f.point, f.nth);
    if (f.atInit) {
        EXPECT_EQ(f.result, AueInit(aue_));
        EXPECT_EQ(AUE_SUCCESS, AueClose(aue_));
        aue_ = nullptr;
    } else {
        AueHandle h = nullptr;
        EXPECT_EQ(f.result, AueOpen(&v, kyt_, &h));
        EXPECT_EQ(nullptr, h);
    }
    rovo_hook_fail_disarm_all();
    if (f.message != nullptr) {
        EXPECT_EQ(1u, dak_hook_log_count(f.message, 3));
    }
    EXPECT_EQ(threads, MM_Thread_GetList()->nNumThreads);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AueCreateFailureTest,
    ::testing::Values(CreateFailure{"island_context", ROVO_FAIL_HEAP, 1, false, AUE_ENOSWRES,
                                    nullptr},
                      CreateFailure{"mLock", ROVO_FAIL_MUTEX_INIT, 1, false, AUE_ENOSWRES,
                                    "[AUE] : AueOpen: Create mLock failed"},
                      CreateFailure{"event_lock_2", ROVO_FAIL_MUTEX_INIT, 4, false, AUE_ENOSWRES,
                                    "[AUE] : AueOpen: Create mEventLock[2] failed"},
                      CreateFailure{"cmd_lock", ROVO_FAIL_MUTEX_INIT, 1, true, AUE_ENOSWRES,
                                    "[DRV] : Create cmdLock failed"},
                      CreateFailure{"signal_q", ROVO_FAIL_SIGNAL_INIT, 1, true, AUE_ENOSWRES,
                                    "[DRV] : Unable to create main thread signal Q"},
                      CreateFailure{"event_ack_q_3", ROVO_FAIL_SIGNAL_INIT, 5, true, AUE_ENOSWRES,
                                    "[DRV] : Unable to create event ack signal Q [3]"},
                      CreateFailure{"cmd_ack_q", ROVO_FAIL_SIGNAL_INIT, 6, true, AUE_ENOSWRES,
                                    "[DRV] : Unable to create cmd ack signal Q"},
                      CreateFailure{"thread", ROVO_FAIL_THREAD_CREATE, 1, true, AUE_ENOSWRES,
                                    "[DRV] : Unable to create AUE main thread"}),
    CaseName<CreateFailure>);

TEST_F(AueTest, AccelerometerBufferBelowTheCapIsKept) {
    kyt_->pBImgCtxt->sFwkConfig.sSensorConfig.nAccelBufferSize = 64;
    OpenEngine();
    EXPECT_EQ(64, aue_->sParams.accelBufferSize);
}

TEST_F(AueTest, UnfetchedEventIsReplacedByTheNewerOne) {
    OpenEngine();
    AueUcHandle blob = MakeUseCase(AUE_UC_BLOB);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(blob));
    for (uint32_t marker : {1u, 2u}) {
        QueueBlobEvent(AUE_BLOB_EVENT_MOTION, marker);
        ASSERT_TRUE(Deliver(kBlobFrame));
        ASSERT_TRUE(
            WaitUntil([&] { return Calls(AUE_UC_BLOB, "proc") == static_cast<int>(marker); }));
    }
    // A frame without an event publishes nothing.
    ASSERT_TRUE(Deliver(kBlobFrame));
    ASSERT_TRUE(WaitUntil([&] { return Calls(AUE_UC_BLOB, "proc") == 3; }));
    int uc = -1;
    std::vector<uint8_t> ev;
    ASSERT_EQ(AUE_SUCCESS, GetEvent(aue_, AUE_UC_BLOB, &uc, &ev));
    EXPECT_EQ(2u, reinterpret_cast<const BlobEvent*>(ev.data())->motionEvent.eventTime);
    EXPECT_EQ(1u, dak_hook_log_count("[AUE_UIMG] : Dropping previous event"));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(blob));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(blob));
}

TEST_F(AueTest, BadHandlesAndIdsAreRefusedWithNothingPosted) {
    OpenEngine();
    AueUcHandle blob = MakeUseCase(AUE_UC_BLOB);
    const size_t posted = dak_hook_log_count("processCmd: E");
    // A context the engine did not make, one of a use case id without a
    // column, and one that names an engine that never recorded it.
    AueUcContext forged{{AUE_UC_BLOB, aue_}};
    AueUcContext badId{{7, aue_}};
    AueUcContext noEngine{{AUE_UC_BLOB, nullptr}};
    AueModelInfo mi{};
    AueCfgParamPkt cfg{nullptr, 0};
    int id = 0;
    int model = 0;
    mi.pModelBuffer = &model;
    for (AueUcHandle h : {static_cast<AueUcHandle>(nullptr), &forged, &badId, &noEngine}) {
        SCOPED_TRACE(h == nullptr ? "null" : "forged");
        EXPECT_EQ(AUE_EBADPARAM, AueUcDeInit(h));
        EXPECT_EQ(AUE_EBADPARAM, AueUcGetModelSize(h, &mi));
        EXPECT_EQ(AUE_EBADPARAM, AueUcSetModel(h, &mi));
        EXPECT_EQ(AUE_EBADPARAM, AueUcStartDetect(h));
        EXPECT_EQ(AUE_EBADPARAM, AueUcStopDetect(h));
        EXPECT_EQ(AUE_EBADPARAM, AueUcStartTrng(h));
        EXPECT_EQ(AUE_EBADPARAM, AueUcStopTrng(h));
        EXPECT_EQ(AUE_EBADPARAM, AueUcResetTrng(h));
        EXPECT_EQ(AUE_EBADPARAM, AueUcSetParam(h, &cfg));
        EXPECT_EQ(AUE_EBADPARAM, AueUcAddSymbol(h, &mi, &id));
        EXPECT_EQ(AUE_EBADPARAM, AueUcDelSymbol(h, 513));
        EXPECT_EQ(AUE_EBADPARAM, AueUcDisableSymbol(h, 513));
        EXPECT_EQ(AUE_EBADPARAM, AueUcEnableSymbol(h, 513));
        EXPECT_EQ(AUE_EBADPARAM, AueUcTrySymbol(h, &mi, &id));
    }
    // Requests of a live use case without the records they carry.
    AueModelInfo noBuffer{kModelSize, 1, nullptr};
    EXPECT_EQ(AUE_EBADPARAM, AueUcSetModel(blob, &noBuffer));
    EXPECT_EQ(AUE_EBADPARAM, AueUcSetModel(blob, nullptr));
    EXPECT_EQ(AUE_EBADPARAM, AueUcGetModelSize(blob, nullptr));
    EXPECT_EQ(AUE_EBADPARAM, AueUcSetParam(blob, nullptr));
    EXPECT_EQ(AUE_EBADPARAM, AueUcAddSymbol(blob, nullptr, &id));
    EXPECT_EQ(AUE_EBADPARAM, AueUcAddSymbol(blob, &mi, nullptr));
    EXPECT_EQ(AUE_EBADPARAM, AueUcTrySymbol(blob, nullptr, &id));
    EXPECT_EQ(AUE_EBADPARAM, AueUcTrySymbol(blob, &mi, nullptr));
    AueUcHandle out = nullptr;
    EXPECT_EQ(AUE_EBADPARAM, AueUcInit(AUE_UC_MAXUSERCASES, aue_, &cfg, &out));
    EXPECT_EQ(AUE_EBADPARAM, AueUcInit(AUE_UC_BLOB, nullptr, &cfg, &out));
    EXPECT_EQ(AUE_EBADPARAM, AueUcInit(AUE_UC_BLOB, aue_, nullptr, &out));
    int uc = -1;
    std::vector<uint8_t> ev(sizeof(BlobEvent));
    EXPECT_EQ(AUE_EBADPARAM, AueGetEvent(aue_, AUE_UC_MAXUSERCASES, &uc, ev.data()));
    EXPECT_EQ(AUE_EBADPARAM, AueGetEvent(nullptr, AUE_UC_BLOB, &uc, ev.data()));
    EXPECT_EQ(posted, dak_hook_log_count("processCmd: E"));
    EXPECT_EQ(nullptr, out);
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(blob));
}

TEST_F(AueTest, EmptyRowsAnswerAsTheirCommandSays) {
    OpenEngine();
    // The hand use case is not built into the table: creation is refused.
    cfgpkt::Bytes pkt = Packet({EngineSubPacket(2, 0)});
    AueCfgParamPkt cfg{pkt.data(), static_cast<int>(pkt.size())};
    AueUcHandle h = nullptr;
    EXPECT_EQ(AUE_EFAIL, AueUcInit(AUE_UC_HANDBIO, aue_, &cfg, &h));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(1u, dak_hook_log_count("AueUcInit: Failed to process INIT cmd"));

    Install(aue_, AUE_UC_HANDBIO, kLifecycle);
    ASSERT_EQ(AUE_SUCCESS, AueUcInit(AUE_UC_HANDBIO, aue_, &cfg, &h));
    // Training start, reset and stop have no entries: they succeed, and the
    // stop still ends training and frame delivery.
    ASSERT_EQ(AUE_SUCCESS, AueUcStartTrng(h));
    EXPECT_TRUE(CallbackRegistered());
    EXPECT_EQ(AUE_SUCCESS, AueUcResetTrng(h));
    EXPECT_EQ(AUE_SUCCESS, AueUcStopTrng(h));
    EXPECT_FALSE(CallbackRegistered());
    // Detection, symbol and model rows left empty are errors.
    AueModelInfo mi{};
    int id = 0;
    EXPECT_EQ(AUE_EFAIL, AueUcGetModelSize(h, &mi));
    EXPECT_EQ(AUE_EFAIL, AueUcTrySymbol(h, &mi, &id));
    EXPECT_EQ(AUE_EFAIL, AueUcDelSymbol(h, 513));
    EXPECT_EQ(AUE_EFAIL, AueUcSetParam(h, &cfg));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(h));
}

TEST_F(AueTest, DeInitStopsUseCasesLeftRunningAndWakesWaiters) {
    OpenEngine();
    AueUcHandle blob = MakeUseCase(AUE_UC_BLOB);
    MakeUseCase(AUE_UC_STROKE);
    MakeUseCase(AUE_UC_SENSOR_FUSION);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(blob));
    // Every use case that exists has a waiter; the teardown wakes each with
    // its own id.
    const int ucs[] = {AUE_UC_STROKE, AUE_UC_BLOB, AUE_UC_SENSOR_FUSION};
    AueRet waited[3] = {AUE_SUCCESS, AUE_SUCCESS, AUE_SUCCESS};
    int woken[3] = {-1, -1, -1};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&, i] {
            std::vector<uint8_t> ev;
            waited[i] = GetEvent(aue_, ucs[i], &woken[i], &ev);
        });
        rovo_hook_signal_await_waiters(
            &static_cast<MM_SignalQ*>(aue_->sMainThreadHdl.eventAckSignalQ[ucs[i]])->mSignalHdl, 1);
    }
    ASSERT_EQ(AUE_SUCCESS, AueDeInit(aue_));
    for (size_t i = 0; i < 3; ++i) {
        waiters[i].join();
        EXPECT_EQ(AUE_EFAIL, waited[i]);
        EXPECT_EQ(ucs[i], woken[i]);
    }
    // No frame reaches the engine once its thread is gone.
    EXPECT_FALSE(CallbackRegistered());
    EXPECT_FALSE(Deliver(kBlobFrame));
    // Requests after DeInit are refused without a thread to post to.
    EXPECT_EQ(AUE_EFAIL, AueUcStartDetect(blob));
}

TEST_F(AueTest, CloseWithoutDeInitStopsTheThreadAndFreesTheUseCases) {
    const uint32_t threads = MM_Thread_GetList()->nNumThreads;
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueClose(aue_));
    aue_ = nullptr;
    EXPECT_FALSE(CallbackRegistered());
    EXPECT_EQ(threads, MM_Thread_GetList()->nNumThreads);
    EXPECT_EQ(0, LiveContexts());
}

TEST_F(AueTest, RequestsAreAnsweredDuringIslandOperation) {
    // The thread starts in its island loop.
    Kyt_SetIslandStatus(1);
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    int id = 0;
    StrokesTouchTrajectory trj{};
    EXPECT_EQ(AUE_SUCCESS, AueUcTrySymbol(stroke, &trj, &id));
    EXPECT_EQ(kSymbolId, id);
    Kyt_SetIslandStatus(0);
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

TEST_F(AueTest, DoubleTapReportedByTheControllerIsPublished) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    ASSERT_TRUE(Deliver(AUE_DATA_DOUBLE_TAP));
    int uc = -1;
    std::vector<uint8_t> ev;
    ASSERT_EQ(AUE_SUCCESS, GetEvent(aue_, AUE_UC_STROKE, &uc, &ev));
    const StrokeEvent* s = reinterpret_cast<const StrokeEvent*>(ev.data());
    EXPECT_EQ(STROKE_SYMBOL_ID_DOUBLE_TAP, s->nSymbolId);
    EXPECT_EQ(0, s->sTouchTrj.nNumStrokes);
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// The island error ring's records, oldest first (the dump's island part:
// its error index at word 2, the ring from byte 32).
std::vector<uint32_t> IslandErrorTraces() {
    std::vector<uint32_t> big(KYT_TRACE_DUMP_SIZE / 4);
    std::vector<uint32_t> isl(KYT_TRACE_DUMP_UIMG_SIZE / 4);
    KytDebugTraceDump(big.data(), KYT_TRACE_DUMP_SIZE, isl.data(), KYT_TRACE_DUMP_UIMG_SIZE);
    return std::vector<uint32_t>(isl.begin() + 8, isl.begin() + 8 + isl[2]);
}

// A stroke event the host has not fetched is replaced by the next one; the
// stroke job records which road replaced it: 0xE7 the controller's double
// tap, 0x108 a classified symbol.
TEST_F(AueTest, ReplacedStrokeEventsLeaveTheirTraceRecord) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    const uint32_t kDropTap = KYT_AREA_AUE << 24 | AUE_FILE_FRAME << 16 | 0xE7;
    const uint32_t kDropSymbol = KYT_AREA_AUE << 24 | AUE_FILE_FRAME << 16 | 0x108;
    auto count = [](uint32_t word) {
        const std::vector<uint32_t> t = IslandErrorTraces();
        return std::count(t.begin(), t.end(), word);
    };
    KytDebugTraceInit();
    dak_hook_log_clear();
    for (size_t n = 1; n <= 2; ++n) {
        ASSERT_TRUE(Deliver(AUE_DATA_DOUBLE_TAP));
        ASSERT_TRUE(WaitUntil([&] { return dak_hook_log_count("DOUBLE_TAP Detected") == n; }));
    }
    // The detection is logged before its event is published.
    ASSERT_TRUE(
        WaitUntil([] { return dak_hook_log_count("[AUE_UIMG] : Dropping previous event") == 1u; }));
    EXPECT_EQ(1, count(kDropTap));
    EXPECT_EQ(0, count(kDropSymbol));

    StrokeEvent sym;
    memset(&sym, 0, sizeof sym);
    for (int id : {STROKE_SYMBOL_ID_S, STROKE_SYMBOL_ID_Z}) {
        sym.nSymbolId = id;
        QueueStrokeEvent(sym);
        ASSERT_TRUE(Deliver(AUE_DATA_ACTIVE_FRAME));
        ASSERT_TRUE(WaitUntil([&] {
            return dak_hook_log_count(("GESTURE Detected (" + std::to_string(id) + ")").c_str()) ==
                   1u;
        }));
    }
    ASSERT_TRUE(
        WaitUntil([] { return dak_hook_log_count("[AUE_UIMG] : Dropping previous event") == 3u; }));
    EXPECT_EQ(1, count(kDropTap));
    EXPECT_EQ(2, count(kDropSymbol));
    int uc = -1;
    std::vector<uint8_t> ev;
    ASSERT_EQ(AUE_SUCCESS, GetEvent(aue_, AUE_UC_STROKE, &uc, &ev));
    EXPECT_EQ(STROKE_SYMBOL_ID_Z, reinterpret_cast<const StrokeEvent*>(ev.data())->nSymbolId);
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// A second INIT applies its packet and answers the handle that exists; STOP
// of a use case that is not detecting warns and still succeeds.
TEST_F(AueTest, SecondInitAndStopOutsideDetectionSucceedWithAWarning) {
    OpenEngine();
    AueUcHandle blob = MakeUseCase(AUE_UC_BLOB);
    cfgpkt::Bytes pkt = Packet({EngineSubPacket(2, 0, {cfgpkt::Entry::I32(0x101, 9)})});
    AueCfgParamPkt cfg{pkt.data(), static_cast<int>(pkt.size())};
    AueUcHandle again = nullptr;
    ASSERT_EQ(AUE_SUCCESS, AueUcInit(AUE_UC_BLOB, aue_, &cfg, &again));
    EXPECT_EQ(blob, again);
    EXPECT_EQ(1, Calls(AUE_UC_BLOB, "ucInit"));
    EXPECT_EQ(9, aue_->pBImgCtxt->sConfigParams.sStrokeParams.sPreProcParams.nMaxStrokes);
    EXPECT_EQ(1u, dak_hook_log_count("[DRV] : processCmd: User case 2 already exist!", 3));

    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(blob));
    EXPECT_EQ(1u,
              dak_hook_log_count("[DRV] : Trying to stop AUE use case 2 that is in state 0", 3));
    ASSERT_EQ(AUE_SUCCESS, AueUcStartTrng(blob));
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(blob));
    EXPECT_EQ(1u,
              dak_hook_log_count("[DRV] : Trying to stop AUE use case 2 that is in state 2", 3));
    EXPECT_EQ(UC_STATE_IDLE, aue_->mUcState[AUE_UC_BLOB]);
    EXPECT_FALSE(CallbackRegistered());
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(blob));
}

struct RawCommand {
    const char* name;
    int32_t cmdId;
    int32_t ucId;
    AueRet result;
    const char* message;  // logged by the thread, or nullptr
};

class AueRawCommandTest : public AueTest, public ::testing::WithParamInterface<RawCommand> {};

// Commands as the thread receives them: GETPARAM calls nothing, and an id
// without a row or a use case without a column is refused before indexing.
TEST_P(AueRawCommandTest, ThreadAnswersWithoutCallingAnOperation) {
    const RawCommand& c = GetParam();
    OpenEngine();
    AueUcHandle blob = MakeUseCase(AUE_UC_BLOB);
    const int setParams = Calls(AUE_UC_BLOB, "ucSetParam");
    AueCmdInfo cmd = {c.cmdId, c.ucId, nullptr, nullptr};
    EXPECT_EQ(c.result,
              aueMainThreadPushCmd(&aue_->sMainThreadHdl, &aue_->pBImgCtxt->sCmdQInfo, &cmd));
    if (c.message != nullptr) {
        EXPECT_EQ(1u, dak_hook_log_count(c.message, 3));
    }
    EXPECT_EQ(setParams, Calls(AUE_UC_BLOB, "ucSetParam"));
    EXPECT_EQ(1, LiveContexts());
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(blob));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AueRawCommandTest,
    ::testing::Values(RawCommand{"getparam", MAIN_CMD_GETPARAM, AUE_UC_BLOB, AUE_SUCCESS, nullptr},
                      RawCommand{"id_16", MAIN_CMD_MAXCMDS, AUE_UC_BLOB, AUE_EFAIL,
                                 "[DRV] : AUE cmdQ has invalid cmd:16"},
                      RawCommand{"id_negative", -1, AUE_UC_BLOB, AUE_EFAIL,
                                 "[DRV] : AUE cmdQ has invalid cmd:-1"},
                      RawCommand{"use_case_4", MAIN_CMD_INIT, AUE_UC_MAXUSERCASES, AUE_EFAIL,
                                 "[DRV] : AUE cmdQ has invalid cmd:0"},
                      RawCommand{"use_case_negative", MAIN_CMD_DEINIT, -1, AUE_EFAIL,
                                 "[DRV] : AUE cmdQ has invalid cmd:1"}),
    CaseName<RawCommand>);

// The user-symbol ids the host sees, one name per value.
TEST(AueEvents, UserSymbolIdsRunFrom513To532) {
    const int ids[] = {STROKE_SYMBOL_ID_USER_DEFINED_1,  STROKE_SYMBOL_ID_USER_DEFINED_2,
                       STROKE_SYMBOL_ID_USER_DEFINED_3,  STROKE_SYMBOL_ID_USER_DEFINED_4,
                       STROKE_SYMBOL_ID_USER_DEFINED_5,  STROKE_SYMBOL_ID_USER_DEFINED_6,
                       STROKE_SYMBOL_ID_USER_DEFINED_7,  STROKE_SYMBOL_ID_USER_DEFINED_8,
                       STROKE_SYMBOL_ID_USER_DEFINED_9,  STROKE_SYMBOL_ID_USER_DEFINED_10,
                       STROKE_SYMBOL_ID_USER_DEFINED_11, STROKE_SYMBOL_ID_USER_DEFINED_12,
                       STROKE_SYMBOL_ID_USER_DEFINED_13, STROKE_SYMBOL_ID_USER_DEFINED_14,
                       STROKE_SYMBOL_ID_USER_DEFINED_15, STROKE_SYMBOL_ID_USER_DEFINED_16,
                       STROKE_SYMBOL_ID_USER_DEFINED_17, STROKE_SYMBOL_ID_USER_DEFINED_18,
                       STROKE_SYMBOL_ID_USER_DEFINED_19, STROKE_SYMBOL_ID_USER_DEFINED_20};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(513 + i, ids[i]) << "user symbol " << i + 1;
}

}  // namespace
}  // namespace auetest

namespace auetest {
namespace {

// The framework torn down under a running use case: the engine cannot
// deregister then, and the framework's next Init must not call it.
TEST_F(AueTest, RegistrationEndsWithTheFrameworkItWasMadeOn) {
    OpenEngine();
    AueUcHandle blob = MakeUseCase(AUE_UC_BLOB);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(blob));
    ASSERT_TRUE(CallbackRegistered());
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeInit(kyt_));
    ASSERT_EQ(AUE_SUCCESS, AueDeInit(aue_));
    ASSERT_EQ(AUE_SUCCESS, AueClose(aue_));
    aue_ = nullptr;
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(kyt_, nullptr));
    EXPECT_EQ(0, kyt_->sCallback.nEnableFlag);
    EXPECT_EQ(nullptr, kyt_->sCallback.pUserData);
}

}  // namespace
}  // namespace auetest
