// Shutdown always completes: each fault of the simulated controller's menu,
// injected at several moments of the lifecycle, and then stop, de-init and
// close through the skeleton (the fixture's close checks pools, threads and
// tracked memory). A watchdog ends the process when a case hangs, so a
// regression fails instead of blocking the run.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "controller/zrk20h_kord_sim.h"
#include "e2e_fixture.h"
#include "fwk/kyt_api.h"
#include "rovo/kdv_registry.h"
#include "hal/zrk_inspection.h"

namespace e2e {
namespace {

using Role = sim::Zrk20hKordModel::Role;

// Longest a whole case may take before it counts as hung.
constexpr auto kCaseGuard = 90s;
constexpr uint16_t kErrorBit = 0x0100;     // one of the ZRK20H's error-mask bits
constexpr int kShortSpiFailure = 4;        // transfers that fail in a row
constexpr int32_t kEndlessInspection = 1;  // id of the item below
// What the runner logs when the frame-gap watchdog ends an inspection.
constexpr const char* kNoFrames = "afe_hal_test: no frame for";

enum class Fault {
    kReset,
    kLineStuck,
    kDeadController,
    kCalibrationStuck,
    kErrorBits,
    kSpi,
    kWatchdog,
    kKordStuck
};
enum class Moment { kScanning, kBeforeStop, kTouchToWake, kMidInspection };

struct Case {
    Fault fault;
    Moment moment;
};

const char* Name(Fault f) {
    static const char* const kNames[] = {"ResetMidScan",     "LineStuckLow",  "DeadController",
                                         "CalibrationStuck", "ErrorBits",     "SpiFailures",
                                         "WatchdogExpiry",   "KordNeverStops"};
    return kNames[static_cast<int>(f)];
}

const char* Name(Moment m) {
    static const char* const kNames[] = {"WhileScanning", "RightBeforeStop", "InTouchToWake",
                                         "MidInspection"};
    return kNames[static_cast<int>(m)];
}

// Ends the process when the case it guards does not finish in time.
class Watchdog {
  public:
    explicit Watchdog(std::string what) : what_(std::move(what)), thread_([this] { Run(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> g(mu_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> g(mu_);
        if (cv_.wait_for(g, kCaseGuard, [this] { return done_; })) return;
        std::fprintf(stderr, "shutdown hung: %s\n", what_.c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    std::string what_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// An inspection that takes frames and never finishes.
std::atomic<bool> g_endless_started{false};
int EndlessConfig(zrk_inspection_context*, const int32_t*, int, char*, int) {
    return 0;
}
int EndlessInit(zrk_inspection_context*) {
    g_endless_started = true;
    return 0;
}
int EndlessStep(zrk_inspection_context*) {
    return 0;
}
int EndlessProcess(zrk_inspection_context*, int16_t*) {
    return 0;
}
const zrk_inspection_item kEndless = {.config = EndlessConfig,
                                      .init = EndlessInit,
                                      .run = EndlessStep,
                                      .process = EndlessProcess,
                                      .complete = EndlessStep,
                                      .process_afe_testint = nullptr};
zrk_inspection_item* SelectEndless(u16 id) {
    return id == kEndlessInspection ? const_cast<zrk_inspection_item*>(&kEndless) : nullptr;
}

class Shutdown : public E2E, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        E2E::SetUp();
        saved_select_ = zrk20h.test.select_inspection;
        g_endless_started = false;
        zrk20h.test.select_inspection = SelectEndless;
    }
    void TearDown() override {
        if (inspection_.joinable()) inspection_.join();
        E2E::TearDown();
        zrk20h.test.select_inspection = saved_select_;
    }

    sim::Zrk20hKordModel& Model() { return board_->model(); }

    void Inject(Fault f) {
        switch (f) {
            case Fault::kReset:
                Model().raise_status(sim(), z::kStatusReset);
                break;
            case Fault::kLineStuck:
                Model().set_line_stuck(sim(), true);
                break;
            case Fault::kDeadController:
                // Every later detection reads no ID: the driver retries a
                // controller that is gone.
                Model().set_id_warmup(sim::Zrk20hModel::kForever);
                Model().raise_status(sim(), z::kStatusReset);
                break;
            case Fault::kCalibrationStuck:
                // The controller answers but every bring-up fails.
                Model().set_rxcal_busy_polls(sim::Zrk20hModel::kForever);
                Model().raise_status(sim(), z::kStatusReset);
                break;
            case Fault::kErrorBits:
                Model().raise_status(sim(), kErrorBit);
                break;
            case Fault::kSpi:
                kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, -5, kShortSpiFailure);
                break;
            case Fault::kWatchdog:
                touch_drv_hook_timer_expire(0);
                break;
            case Fault::kKordStuck:
                Model().set_stop_delay(sim::Zrk20hKordModel::kNeverStops);
                break;
        }
    }

    // Injects the fault and lets the driver meet it: one more frame (or Kord
    // scan), then until it delivered something, started a recovery or is
    // back waiting with nothing pending.
    void InjectAndProvoke(Fault f, bool kord) {
        const size_t records = Records();
        const size_t recoveries = dak_hook_log_count("[AFE_SPI_Thread] indicated");
        Inject(f);
        if (kord)
            Model().step_kord(sim(), 1);
        else
            Model().step(sim(), 1);
        EXPECT_TRUE(WaitFor([&] {
            const TouchDrvState s = touch_drv_hook_state();
            return Records() > records ||
                   dak_hook_log_count("[AFE_SPI_Thread] indicated") > recoveries ||
                   (!sim().irq_asserted() && !s.pending_irq && s.irq_waiters >= 1);
        }));
    }

    void EnterTouchToWake() {
        int32_t result = -1;
        std::string text;
        ASSERT_EQ(client_->SendCommand(h_, "setTTWMode", {AUE_DATA_DOUBLE_TAP}, 255, 4096, &result,
                                       &text),
                  0)
            << text;
        ASSERT_EQ(result, 0) << text;
        Stop();
        ASSERT_EQ(g_param.state, AFE_HAL_STATE_KORD_TTW);
        ASSERT_TRUE(Model().ttw_armed());
    }

    // An inspection on a host thread, fed one frame.
    void StartInspection() {
        g_endless_started = false;
        inspection_rpc_ = -1;
        inspection_result_ = -1;
        inspection_ = std::thread([this] {
            int32_t result = -1;
            std::string text;
            inspection_rpc_ = client_->SendCommand(h_, "runAFETest", {kEndlessInspection}, 255,
                                                   4096, &result, &text);
            inspection_result_ = result;
        });
        // A refused command ends the thread without starting the item.
        ASSERT_TRUE(WaitFor([this] { return g_endless_started.load() || inspection_rpc_ != -1; }));
        ASSERT_TRUE(g_endless_started.load()) << "inspection refused";
        Model().step(sim(), 1);
    }

    std::thread inspection_;
    std::atomic<int> inspection_rpc_{-1};
    std::atomic<int32_t> inspection_result_{-1};
    zrk_inspection_item* (*saved_select_)(u16) = nullptr;
};

TEST_P(Shutdown, CompletesWhateverTheControllerDoes) {
    const Case c = GetParam();
    Watchdog guard(std::string(Name(c.fault)) + " " + Name(c.moment));
    Open();
    Start();
    StepFrame();
    SettleFramework();
    switch (c.moment) {
        case Moment::kScanning:
            InjectAndProvoke(c.fault, false);
            break;
        case Moment::kBeforeStop:
            Inject(c.fault);
            break;
        case Moment::kTouchToWake:
            EnterTouchToWake();
            InjectAndProvoke(c.fault, true);
            break;
        case Moment::kMidInspection: {
            const size_t expiries = dak_hook_log_count(kNoFrames);
            StartInspection();
            Inject(c.fault);
            // The expiry is only latched in the driver until the SPI thread
            // is done with the frame it is on; a stop before that ends the
            // inspection first. This case is about the watchdog's end.
            if (c.fault == Fault::kWatchdog) {
                EXPECT_TRUE(WaitFor([&] { return dak_hook_log_count(kNoFrames) > expiries; }));
            }
            break;
        }
    }
    if (started_) {
        Stop();
        // Nothing scans for a stopped framework (touch-to-wake aside).
        EXPECT_NE(g_param.state, AFE_HAL_STATE_NORMAL);
    }
    if (inspection_.joinable()) {
        inspection_.join();
        EXPECT_EQ(inspection_rpc_, 0);
        // The stop ends it (EIO), unless the watchdog's expiry did first: no
        // frame came in time, a failed wait (EOTHER).
        EXPECT_EQ(inspection_result_, c.fault == Fault::kWatchdog ? AFE_HAL_EOTHER : AFE_HAL_EIO);
        MM_ScopedLock cmd(pAfeCtx->mutex_command);
        EXPECT_EQ(pAfeCtx->Testing, 0);
    }
    Close();
    EXPECT_EQ(g_param.state, AFE_HAL_STATE_CLOSED);
    EXPECT_EQ(m_SpiReceiverThread.handle, nullptr);
    kdv_hook_clear_failures();
}

std::vector<Case> AllCases() {
    std::vector<Case> out;
    for (Fault f :
         {Fault::kReset, Fault::kLineStuck, Fault::kDeadController, Fault::kCalibrationStuck,
          Fault::kErrorBits, Fault::kSpi, Fault::kWatchdog, Fault::kKordStuck})
        for (Moment m :
             {Moment::kScanning, Moment::kBeforeStop, Moment::kTouchToWake, Moment::kMidInspection})
            out.push_back({f, m});
    return out;
}

INSTANTIATE_TEST_SUITE_P(FaultMenu, Shutdown, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(Name(i.param.fault)) + Name(i.param.moment);
                         });

// A stop that races the watchdog's end of an inspection ends it (EIO) or
// finds it ended (EOTHER) and leaves nothing behind: after the next start,
// an inspection is accepted and runs. Each round the two meet at another
// point of the command's way out.
TEST_F(Shutdown, StopRacingTheWatchdogLeavesTheNextInspectionRunnable) {
    constexpr int kRounds = 40;
    Watchdog guard("stop racing the inspection watchdog");
    Open();
    Start();
    StepFrame();
    SettleFramework();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        StartInspection();
        touch_drv_hook_timer_expire(0);
        Stop();
        inspection_.join();
        EXPECT_EQ(inspection_rpc_, 0);
        EXPECT_TRUE(inspection_result_ == AFE_HAL_EOTHER || inspection_result_ == AFE_HAL_EIO)
            << inspection_result_;
        Start();
        StepFrame();
        if (HasFailure()) break;
    }
}

// A touch-to-wake stop whose controller has no touch-to-wake image: the stop
// puts the controller in standby, and de-init and close follow.
TEST_F(E2E, RefusedTouchToWakeStopsInStandby) {
    Watchdog guard("refused touch-to-wake");
    Open();
    const std::vector<uint8_t> no_ttw =
        z::kord_container({z::kord_image(z::kKindActive), z::kord_image(z::kKindIdle), {}, {}});
    ASSERT_EQ(client_->DownloadFirmware(h_, no_ttw), 0);
    Start();
    StepFrame();
    SettleFramework();
    ArmTouchToWake();
    const uint32_t resets = sim().reset_count();
    Stop();
    EXPECT_EQ(g_param.state, AFE_HAL_STATE_STANDBY);
    EXPECT_FALSE(board_->model().running());
    EXPECT_EQ(board_->model().role(), Role::kNone);
    EXPECT_EQ(sim().reset_count(), resets + 1);
    EXPECT_EQ(dak_hook_log_count("entering touch-to-wake failed", 3), 1u);
    // Close (the fixture) checks pools, threads and tracked memory.
}

}  // namespace
}  // namespace e2e
