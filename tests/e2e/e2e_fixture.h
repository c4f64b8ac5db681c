// The library opened through the skeleton as the host daemon does it
// (configuration packet, firmware, logging on so every frame yields an
// event) on a simulated ZRK20H whose frames the test completes one at a
// time. A tap on the driver's callback table records every frame record the
// driver hands over and every pool buffer it takes or gives back, and can
// refuse a pool request to walk the failure outcomes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "hal/afe_hal_internal.h"
#include "afecfg/afecfg.h"
#include "controller/sim_controller.h"
#include "dak/dak_hooks.h"
#include "kdv/kdv_hooks.h"
#include "fwk/kyt_context.h"
#include "osal/mm_memory.h"
#include "sim_board.h"
#include "touch_client.h"
#include "common/touch_queues.h"
#include "zipcall/zipcall_runtime.h"
#include "transport/zipcall_touch.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"

namespace e2e {

using namespace std::chrono_literals;
namespace z = sim::zrk20h;

// Hang guard for waits on the library's threads (never a timing check).
constexpr auto kGuard = 20s;

struct Tap {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<afe_hal_frame_data> records;      // copies, in delivery order
    std::vector<std::vector<int16_t>> baselines;  // first words of each delivered baseline
    std::set<void*> held;  // taken by the driver and not yet handed on or back
    size_t handed = 0;     // records whose hand-over to the framework has returned
    bool hold = false;     // hand-overs wait in the tap before reaching the framework
    int record_gets = 0, buffer_gets = 0, returns = 0;
    int fail_record_gets = 0;    // next n record requests refused
    int fail_buffer_get_no = 0;  // the n-th buffer request from now is refused (1-based)
    int bad_returns = 0;         // something returned that the driver did not hold
    afe_hal_cb_interface orig{};
};

Tap& tap();

// A demo packet whose framework idle time is `idle_ms` (-1: never idle).
inline std::vector<uint8_t> Packet(int32_t idle_ms) {
    return touchd::ConfigPacket({}, idle_ms, "e2e");
}

class E2E : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Configured, initialised, firmware loaded, logging on; not started.
    void Open(int32_t idle_ms = -1);
    void Start();
    void Stop();
    // Arms touch-to-wake for a double tap (the host's command); the next
    // stop hands the scan to the Kord.
    void ArmTouchToWake();
    // Started, one frame handled to the end, touch-to-wake armed.
    void StartAndArmTouchToWake();
    // Down to closed; the checks of a clean shutdown.
    void Close();

    // One frame completes on the controller; waits until the driver has
    // handed over one more record (or answered the frame otherwise, when
    // `expect_record` is false: then it waits for the interrupt to be taken).
    afe_hal_frame_data StepFrame();
    // The same with another stimulus (a Kord scan, a fault).
    afe_hal_frame_data AwaitRecord(const std::function<void()>& stimulus);
    // Frames one at a time until the framework has handed scanning to the
    // Kord's idle scan (60 at most); whether it has.
    bool StepUntilKordIdle();
    // Blocks until the framework thread has finished with what it was given
    // and waits for its next request.
    void SettleFramework();
    // While held, a record the driver hands over waits in the tap, on the SPI
    // thread, before the framework sees it (a hang guard ends the wait).
    static void HoldHandOvers(bool hold);
    // Waits until every record the tap has seen has reached the framework.
    static bool AwaitHandOvers();
    void StepFrameNoRecord();
    size_t Records();
    afe_hal_frame_data Record(size_t i);
    // Next host event (blocking call through the skeleton).
    touchd::Event NextEvent();
    // Waits until `pred` holds (polled; hang guard only).
    static bool WaitFor(const std::function<bool()>& pred);
    // Waits until the SPI thread is back in its interrupt wait with nothing
    // pending (the frame before is completely handled).
    static bool AwaitDriverIdle();
    // Waits until every buffer and record is back in its pool.
    void AwaitPoolsFull();

    kyt* Kyt() { return static_cast<kyt*>(pKyt_CallbackArg); }
    uint32_t FreeBuffers() { return BQ_GetFreeBufferCount(&Kyt()->pBImgCtxt->mMMapBufferQ); }
    uint32_t FreeRecords() {
        return BQ_GetFreeBufferCount(&Kyt()->pBImgCtxt->mHalFrameDataBufferQ);
    }

    static sim::SimController& sim() { return sim::SimController::instance(); }

    std::unique_ptr<touchd::SimBoard> board_;
    zipcall::Runtime rt_;
    zipcall::RemoteHandle remote_ = 0;
    std::unique_ptr<touchd::Client> client_;
    uint32_t h_ = 0;
    bool remote_open_ = false, opened_ = false, inited_ = false, started_ = false;
    MM_Heap_Stats before_{};
};

}  // namespace e2e
