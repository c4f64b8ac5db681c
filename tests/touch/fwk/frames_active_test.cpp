// Active frames through the framework thread with scripted algorithm output:
// event queueing, idle entry and exit, noise mitigation, the frame client.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "frames_helpers.h"
#include "afe/afe_hal.h"
#include "kdv/kdv_hooks.h"
#include "osal/mm_memory.h"
#include "touchplat/touch_platform.h"

namespace fwk {
namespace {

struct ClientLog {
    std::mutex m;
    std::vector<kytFrameDataEvent> calls;
};

kytStatus recordClient(kytFrameDataEvent ev, void* user) {
    ClientLog* log = static_cast<ClientLog*>(user);
    std::lock_guard<std::mutex> g(log->m);
    log->calls.push_back(ev);
    return KYT_S_SUCCESS;
}

size_t ClientCalls(ClientLog& log) {
    std::lock_guard<std::mutex> g(log.m);
    return log.calls.size();
}

TEST_F(FramesTest, LiftReportIsQueuedOnceUnlessLogging) {
    for (bool logging : {false, true}) {
        SCOPED_TRACE(logging ? "logging" : "no logging");
        SetUp();
        OpenStarted();
        if (logging) {
            LoggingOn();
        }
        const vrex_output_type reports[] = {Report(1), Report(2),       Report(0),
                                            Report(0), Report(0),       Report(0, false, 1),
                                            Report(0), Report(0, true), Report(0)};
        uint32_t id = 1;
        for (const vrex_output_type& r : reports) {
            ProcessReport(id++, r);
        }
        std::vector<uint32_t> ids;
        while (Events() > 0) {
            ids.push_back(Fetch().sTouchEvent.frameID);
        }
        // Touches, the lift report, a button, its lift; a wholly dropped
        // report changes nothing.
        const std::vector<uint32_t> expected =
            logging ? std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}
                    : std::vector<uint32_t>{1, 2, 3, 6, 7};
        EXPECT_EQ(expected, ids);
        TearDown();
    }
}

TEST_F(FramesTest, FullQueueDropsTouchesAndTheLiftReportReplacesTheNewest) {
    OpenStarted();
    LoggingOn();
    for (uint32_t id = 1; id <= 10; ++id) {
        ProcessReport(id, Report(1));
    }
    EXPECT_EQ(10u, Events());
    EXPECT_EQ(10u, LogFree());
    ProcessReport(11, Report(1));
    EXPECT_EQ(
        1u,
        LogCount("[HAL] : KytThread_ExecuteGetFrame() : Dropping frame 11, client not ready !!!"));
    ProcessReport(12, Report(0));
    EXPECT_EQ(1u, LogCount("Finger lift event successfully pushed into event Q!"));
    EXPECT_EQ(10u, Events());
    // The replaced event gave its buffer back, the lift report holds one.
    EXPECT_EQ(10u, LogFree());
    std::vector<uint32_t> ids;
    std::vector<int> bufs;
    for (int i = 0; i < 10; ++i) {
        kytEvent ev = Fetch();
        ids.push_back(ev.sTouchEvent.frameID);
        bufs.push_back(BufferOf(ev));
        EXPECT_EQ(0xA000u, Le32(HostRead(ev), 0));
        EXPECT_EQ(ev.sTouchEvent.frameID, Le32(HostRead(ev), 12 + 8 + 8));
    }
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12}), ids);
    std::vector<int> sorted = bufs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end()));
    EXPECT_EQ(19u, LogFree());
}

TEST_F(FramesTest, IdleAfterTheConfiguredTimeAndBackOnTheNextFrame) {
    OpenStarted();
    // 8,333 us frames give 120 reports a second: 3,000 ms is 360 frames.
    for (uint32_t id = 1; id <= 360; ++id) {
        ProcessReport(id, Report(0));
    }
    EXPECT_EQ(SUB_STATE_ACTIVE, Sub());
    EXPECT_EQ(0, vrex_double::Calls("vrex_suspend"));
    ProcessReport(361, Report(0));
    EXPECT_EQ(SUB_STATE_ACTIVE_IDLE, Sub());
    EXPECT_EQ(1, vrex_double::Calls("vrex_suspend"));
    EXPECT_EQ(1u, LogCount("[HAL] : Changing KYT sub-state to ACTIVE_IDLE"));
    int scan = 0;
    afe_hal_get_param(SCAN_MODE, &scan);
    EXPECT_EQ(1, scan);

    // Frames the driver did not mark are stale in idle; a marked one wakes.
    const int resets = vrex_double::Calls("vrex_reset");
    vrex_double::ScriptOutput(Report(1));
    Process(Active(362, 1));
    EXPECT_EQ(SUB_STATE_ACTIVE, Sub());
    afe_hal_get_param(SCAN_MODE, &scan);
    EXPECT_EQ(2, scan);
    EXPECT_EQ(resets + 1, vrex_double::Calls("vrex_reset"));
    EXPECT_EQ(1, afe_double::Calls("afe_hal_get_frame"));
    EXPECT_EQ(1u, LogCount("[HAL] : Changing KYT sub-state to ACTIVE_MUTUAL from ACTIVE_IDLE"));
}

TEST_F(FramesTest, IdleCountingOffStillHonoursTheTargetSubState) {
    OpenStarted();
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DisableActiveIdle(h_));
    for (uint32_t id = 1; id <= 400; ++id) {
        ProcessReport(id, Report(0));
    }
    EXPECT_EQ(SUB_STATE_ACTIVE, Sub());
    {
        MM_ScopedLock lock(B()->mStateLock);
        B()->mTargetSubState = SUB_STATE_ACTIVE_IDLE;
    }
    ProcessReport(401, Report(1));
    EXPECT_EQ(SUB_STATE_ACTIVE_IDLE, Sub());
}

TEST_F(FramesTest, ZeroScanIntervalHasNoRateAndNoIdleCount) {
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    uint32_t mask = 0;
    ASSERT_EQ(KYT_S_SUCCESS, Apply(Blob({Meta(), Algo(), Platform(), Framework(1, 1, 0)}), &mask));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(h_, nullptr));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
    afe_double::Frame f = Active(1);
    f.scanInterval = 0;
    vrex_double::ScriptOutput(Report(0));
    Process(f);
    ASSERT_EQ(1u, vrex_double::Steps().size());
    EXPECT_EQ(0, vrex_double::Steps()[0].setting.reportRate);
    EXPECT_EQ(SUB_STATE_ACTIVE, Sub());
    // With a rate, an idle time of 0 enters idle at the first empty frame.
    ProcessReport(2, Report(0));
    EXPECT_EQ(120, vrex_double::Steps()[1].setting.reportRate);
    EXPECT_EQ(SUB_STATE_ACTIVE_IDLE, Sub());
}

TEST_F(FramesTest, EarlyWakeUpLeavesIdleWithoutEventOrClientCall) {
    OpenStarted();
    ClientLog log;
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_RegisterCallback(h_, recordClient, &log));
    SetSubState(SUB_STATE_ACTIVE_IDLE);
    afe_double::Frame f = Active(5, 1);
    f.edit = [](afe_hal_frame_data& r) { r.bEarlyWakeUp = 1; };
    Process(f);
    EXPECT_EQ(SUB_STATE_ACTIVE, Sub());
    EXPECT_EQ(0u, Events());
    EXPECT_EQ(0u, ClientCalls(log));
    EXPECT_EQ(0u, vrex_double::Steps().size());
    // A client is registered and there is no baseline: no reset either.
    EXPECT_EQ(1, vrex_double::Calls("vrex_reset"));  // the one of the start
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeRegisterCallback(h_, recordClient));
}

TEST_F(FramesTest, ClientGetsActiveFramesButNotNoiseSensingFrames) {
    OpenStarted();
    ClientLog log;
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_RegisterCallback(h_, recordClient, &log));
    ProcessReport(1, Report(2));
    afe_double::Frame noise = Active(2);
    noise.frameType = 16;
    vrex_double::ScriptOutput(Report(0));
    Process(noise);
    ASSERT_EQ(1u, ClientCalls(log));
    const kytFrameDataEvent& ev = log.calls[0];
    EXPECT_EQ(AUE_DATA_ACTIVE_FRAME, ev.nFrameDataBitMap);
    EXPECT_EQ(1u, ev.sTouchInfo.frameID);
    EXPECT_EQ(2, ev.sTouchInfo.sTouchOutput.frame[0].numTouch);
    EXPECT_EQ(10, ev.sTouchInfo.sTouchOutput.frame[0].pt[0].x);
    EXPECT_EQ(16u * 32u, ev.sBaselinedFrame.nFrameSize);
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeRegisterCallback(h_, recordClient));
}

// Runs Kyt_Stop on its own thread.
struct AsyncStop {
    explicit AsyncStop(kytHandle h)
        : t([this, h] {
              result = Kyt_Stop(h);
              done = true;
          }) {}
    ~AsyncStop() {
        if (t.joinable()) {
            t.join();
        }
    }
    std::atomic<bool> done{false};
    std::atomic<int> result{-1};
    std::thread t;
};

TEST_F(FramesTest, NoiseSensingHoldsTheAfeUntilTheSwitchBack) {
    OpenStarted();
    ProcessReport(1, NoiseRequest(16, 3));
    EXPECT_EQ(SUB_STATE_NOISE_MITIGATION, Sub());
    int v = 0;
    afe_hal_get_param(SCAN_MODE, &v);
    EXPECT_EQ(16, v);
    afe_hal_get_param(OP_PT_IDX, &v);
    EXPECT_EQ(3, v);
    // The framework thread holds the AFE for the whole period.
    EXPECT_EQ(-1, MM_CriticalSection_TryEnter(B()->mAfeBusyLock));

    // A noise-sensing frame in between: operating point change, same mode.
    afe_double::Frame noise = Active(2);
    noise.frameType = 16;
    noise.edit = [](afe_hal_frame_data& r) { r.scan_mode = 16; };
    vrex_double::ScriptOutput(NoiseRequest(16, 4));
    Process(noise);
    EXPECT_EQ(SUB_STATE_NOISE_MITIGATION, Sub());
    EXPECT_EQ(-1, MM_CriticalSection_TryEnter(B()->mAfeBusyLock));

    // A stop waits until the governor asks for mutual scanning again.
    AsyncStop stop(h_);
    const char* deferred = "Noise mitigation in progress, try again later";
    for (long i = 0; i < 100000000L && LogCount(deferred) == 0; ++i) {
        std::this_thread::yield();
    }
    ASSERT_LE(1u, LogCount(deferred));
    EXPECT_FALSE(stop.done);
    EXPECT_EQ(STATE_STARTED, State());

    vrex_double::ScriptOutput(NoiseRequest(2, 0));
    ASSERT_TRUE(afe_double::Deliver(Active(3)));
    stop.t.join();
    EXPECT_EQ(KYT_S_SUCCESS, stop.result);
    EXPECT_EQ(STATE_STOPPED, State());
    EXPECT_EQ(SUB_STATE_ACTIVE, Sub());
    afe_hal_get_param(SCAN_MODE, &v);
    EXPECT_EQ(2, v);
    EXPECT_EQ(1, afe_double::Calls("afe_hal_set_param_bscan"));
    ASSERT_EQ(1, MM_CriticalSection_TryEnter(B()->mAfeBusyLock));
    MM_CriticalSection_Leave(B()->mAfeBusyLock);
    EXPECT_EQ(1u, LogCount("[FWK] : KytThread_ExecuteNoiseMitigation: Releasing afe busy lock!"));
}

TEST_F(FramesTest, FailedNoiseSensingEntryReturnsToActive) {
    OpenStarted();
    afe_double::Fail("afe_hal_update_params", AFE_HAL_EIO, 1);
    ProcessReport(1, NoiseRequest(16, 3));
    EXPECT_EQ(SUB_STATE_ACTIVE, Sub());
    EXPECT_EQ(1u, LogCount("Unable to do noise mitigation !!!"));
    int v = 0;
    afe_hal_get_param(SCAN_MODE, &v);
    EXPECT_EQ(2, v);
    ASSERT_EQ(1, MM_CriticalSection_TryEnter(B()->mAfeBusyLock));
    MM_CriticalSection_Leave(B()->mAfeBusyLock);
    // Nothing is left to defer a stop.
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
}

TEST_F(FramesTest, NoiseSensingWaitsWhileACommandHoldsTheAfe) {
    OpenStarted();
    ASSERT_EQ(1, MM_CriticalSection_TryEnter(B()->mAfeBusyLock));
    ProcessReport(1, NoiseRequest(16, 3));
    MM_CriticalSection_Leave(B()->mAfeBusyLock);
    EXPECT_EQ(SUB_STATE_ACTIVE, Sub());
    EXPECT_EQ(1u, LogCount("AFE busy, noise sensing postponed"));
    int v = 0;
    afe_hal_get_param(SCAN_MODE, &v);
    EXPECT_EQ(2, v);
    // The governor asks again and gets it.
    ProcessReport(2, NoiseRequest(16, 3));
    EXPECT_EQ(SUB_STATE_NOISE_MITIGATION, Sub());
    ProcessReport(3, NoiseRequest(2, 0));
    EXPECT_EQ(SUB_STATE_ACTIVE, Sub());
}

TEST_F(FramesTest, EventsAreNotQueuedOutsideStarted) {
    OpenStarted();
    // A frame already queued when the state moves on.
    vrex_double::ScriptOutput(Report(1));
    {
        MM_ScopedLock frame(B()->mFrameLock);  // the thread waits at the frame
        ASSERT_TRUE(afe_double::Deliver(Active(1)));
        SetState(STATE_STOPPED);
    }
    AwaitIdle();
    EXPECT_EQ(
        1u,
        LogCount("[HAL] : KytThread_ExecuteGetFrame() : Dropping frame 1, device in state 4..."));
    EXPECT_EQ(0u, Events());
    SetState(STATE_STARTED);
}

// The per-frame markers go to a registered tracer with their texts, and
// nowhere while none is registered.
TEST_F(FramesTest, MarkersReachOnlyARegisteredTracer) {
    OpenStarted();
    TouchHwCfg board;
    memset(&board, 0, sizeof board);
    board.VersionMajor = 1;
    ASSERT_EQ(touch_platform_open(4, 2, &board, sizeof board), RET_TS_PLATFORM_OK);
    // The report's markers among the frame's trace lines.
    auto markers = [] {
        std::vector<std::string> out;
        for (const std::string& l : touch_drv_hook_ztrc_lines())
            if (l.rfind("KYT_ALGO_PROCESSFRAME ", 0) == 0) out.push_back(l);
        return out;
    };
    touch_drv_hook_ztrc_clear();
    ProcessReport(1, Report(2));
    EXPECT_FALSE(touch_ztrc_listening());
    EXPECT_TRUE(touch_drv_hook_ztrc_lines().empty()) << "no tracer registered";
    while (Events() > 0) Fetch();

    ASSERT_EQ(touch_ztrc_tracer_register(), RET_TS_PLATFORM_OK);
    ASSERT_TRUE(touch_ztrc_listening());
    ProcessReport(2, Report(2));
    const kytEvent event = Fetch();
    const kytTouchOutput& ev = event.sTouchEvent.sTouchOutput;
    std::vector<std::string> want{
        "KYT_ALGO_PROCESSFRAME DEBOUNCE hasTouch=1 isDropFrame=0 ; ID : 2"};
    for (int k = 0; k < 2; ++k) {
        const kytTouchOutputPoint& pt = ev.frame[0].pt[k];
        want.push_back("KYT_ALGO_PROCESSFRAME IIR touchId=" + std::to_string(pt.id) + " x,y=(" +
                       std::to_string(pt.x) + "," + std::to_string(pt.y) +
                       ") unfiltered_x,y=(0,0) ; ID : 2");
    }
    EXPECT_EQ(markers(), want);

    ASSERT_EQ(touch_ztrc_tracer_unregister(), RET_TS_PLATFORM_OK);
    touch_drv_hook_ztrc_clear();
    ProcessReport(3, Report(2));
    EXPECT_TRUE(touch_drv_hook_ztrc_lines().empty()) << "the tracer left";
    // The platform's close ends a registration too.
    ASSERT_EQ(touch_ztrc_tracer_register(), RET_TS_PLATFORM_OK);
    EXPECT_EQ(touch_platform_close(), RET_TS_PLATFORM_OK);
    EXPECT_FALSE(touch_ztrc_listening());
}

TEST_F(FramesTest, PerFramePathAllocatesNothing) {
    OpenStarted();
    LoggingOn();
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_SetLogMask(h_, 1));
    ClientLog log;
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_RegisterCallback(h_, recordClient, &log));
    // Warm up, then count over a long run of mixed reports with fetches.
    ProcessReport(1, Report(1));
    Fetch();
    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    ASSERT_LT(0u, before.nNumHeaps);  // tracking is on
    for (uint32_t id = 2; id < 600; ++id) {
        const int kind = static_cast<int>(id % 4);
        ProcessReport(id, kind == 0   ? Report(0)
                          : kind == 3 ? Report(0, true)
                                      : Report(static_cast<int>(id % 10) + 1));
        while (Events() > 0) {
            Fetch();
        }
    }
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    EXPECT_EQ(before.nTotalBytes, after.nTotalBytes);
    EXPECT_EQ(before.nNumHeaps, after.nNumHeaps);
    EXPECT_EQ(before.nCurrBytes, after.nCurrBytes);
    EXPECT_EQ(599u, ClientCalls(log));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeRegisterCallback(h_, recordClient));
}

}  // namespace
}  // namespace fwk
