#include "e2e_fixture.h"

#include "fwk/kyt_api.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "hal/zrk_afe_config.h"

namespace e2e {

Tap& tap() {
    static Tap t;
    return t;
}

namespace {

int TapGetRecord(void* arg, void** out) {
    Tap& t = tap();
    {
        std::lock_guard<std::mutex> g(t.mu);
        ++t.record_gets;
        if (t.fail_record_gets > 0) {
            --t.fail_record_gets;
            return 0;
        }
    }
    const int r = t.orig.get_halframedata_from_queue_cb(arg, out);
    if (r != 0 && *out != nullptr) {
        std::lock_guard<std::mutex> g(t.mu);
        t.held.insert(*out);
    }
    return r;
}

int TapGetBuffer(void* arg, void** out) {
    Tap& t = tap();
    {
        std::lock_guard<std::mutex> g(t.mu);
        ++t.buffer_gets;
        if (t.fail_buffer_get_no > 0 && --t.fail_buffer_get_no == 0) return 0;
    }
    const int r = t.orig.get_mmap_buffer_from_queue_cb(arg, out);
    if (r != 0 && *out != nullptr) {
        std::lock_guard<std::mutex> g(t.mu);
        t.held.insert(*out);
    }
    return r;
}

void Returned(void* p) {
    Tap& t = tap();
    std::lock_guard<std::mutex> g(t.mu);
    if (t.held.erase(p) == 0) ++t.bad_returns;
    ++t.returns;
    t.cv.notify_all();
}

int TapReturnBuffer(void* arg, void* p) {
    Returned(p);
    return tap().orig.return_mmapbuffer_to_queue_cb(arg, p);
}

int TapReturnRecord(void* arg, void* p) {
    Returned(p);
    return tap().orig.return_halframedata_to_queue_cb(arg, p);
}

int TapFrame(afe_hal_frame_data* r, void* arg) {
    Tap& t = tap();
    {
        std::unique_lock<std::mutex> g(t.mu);
        if (t.held.erase(r) == 0 || t.held.erase(r->frame) == 0) ++t.bad_returns;
        if (r->baseline != nullptr && t.held.erase(r->baseline) == 0) ++t.bad_returns;
        t.records.push_back(*r);
        t.baselines.emplace_back();
        if (r->baseline != nullptr) t.baselines.back().assign(r->baseline, r->baseline + 8);
        t.cv.notify_all();
        t.cv.wait_for(g, kGuard, [&t] { return !t.hold; });
    }
    const int result = t.orig.frame_cb(r, arg);
    std::lock_guard<std::mutex> g(t.mu);
    ++t.handed;
    t.cv.notify_all();
    return result;
}

}  // namespace

void E2E::SetUp() {
    dak_hook_log_clear();
    board_ = std::make_unique<touchd::SimBoard>();
    touch_drv_hook_reset();
    spi_drv_hook_reset();
    kdv_hook_clear_failures();
    chip = nullptr;  // every test detects the controller afresh
    {
        Tap& t = tap();
        std::lock_guard<std::mutex> g(t.mu);
        t.records.clear();
        t.baselines.clear();
        t.held.clear();
        t.handed = 0;
        t.hold = false;
        t.record_gets = t.buffer_gets = t.returns = 0;
        t.fail_record_gets = t.fail_buffer_get_no = t.bad_returns = 0;
    }
    rt_.Attach(Zipcall_Touch_skel_handle_invoke);
    static bool warmed = false;
    if (!warmed) {
        // The platform layer keeps a few objects for the life of the process
        // once a first instance created them; they are not the instance's.
        warmed = true;
        zipcall::RemoteHandle r = 0;
        ASSERT_EQ(rt_.Open("touch", &r), 0);
        touchd::Client c(rt_, r);
        uint32_t h = 0, bitmap = 0;
        ASSERT_EQ(c.OpenSys(&h), 0);
        ASSERT_EQ(c.SetParams(h, Packet(-1), &bitmap), 0);
        ASSERT_EQ(c.Init(h), 0);
        ASSERT_EQ(c.DeInit(h), 0);
        ASSERT_EQ(c.CloseSys(h), 0);
        ASSERT_EQ(rt_.Close(r), 0);
    }
    ASSERT_EQ(rt_.Open("touch", &remote_), 0);
    remote_open_ = true;
    MM_Memory_GetStats(&before_);
    client_ = std::make_unique<touchd::Client>(rt_, remote_);
}

void E2E::TearDown() {
    if (remote_open_) Close();
    board_.reset();
    afe_config_reset();
    sim().reset_state();
}

void E2E::Open(int32_t idle_ms) {
    ASSERT_EQ(client_->OpenSys(&h_), 0);
    opened_ = true;
    uint32_t bitmap = 0;
    ASSERT_EQ(client_->SetParams(h_, Packet(idle_ms), &bitmap), 0);
    ASSERT_EQ(bitmap, 0u);
    ASSERT_EQ(client_->Init(h_), 0);
    inited_ = true;
    ASSERT_EQ(client_->DownloadFirmware(h_, touchd::DefaultKordFirmware()), 0);
    ASSERT_EQ(client_->ToggleLogging(h_, true), 0);
    // The SPI thread is idle until the start: the tap goes in now.
    Tap& t = tap();
    t.orig = kyt_hal_cb_int;
    ASSERT_NE(t.orig.frame_cb, nullptr);
    kyt_hal_cb_int.frame_cb = TapFrame;
    kyt_hal_cb_int.get_halframedata_from_queue_cb = TapGetRecord;
    kyt_hal_cb_int.get_mmap_buffer_from_queue_cb = TapGetBuffer;
    kyt_hal_cb_int.return_mmapbuffer_to_queue_cb = TapReturnBuffer;
    kyt_hal_cb_int.return_halframedata_to_queue_cb = TapReturnRecord;
}

void E2E::Start() {
    ASSERT_EQ(client_->Start(h_), 0);
    started_ = true;
    ASSERT_EQ(chip, &zrk20h);
    touch_drv_hook_await_irq_waiters(1);
}

void E2E::ArmTouchToWake() {
    int32_t result = -1;
    std::string text;
    ASSERT_EQ(
        client_->SendCommand(h_, "setTTWMode", {AUE_DATA_DOUBLE_TAP}, 255, 4096, &result, &text), 0)
        << text;
    EXPECT_EQ(result, 0) << text;
}

void E2E::StartAndArmTouchToWake() {
    Start();
    StepFrame();
    SettleFramework();
    ArmTouchToWake();
}

void E2E::Stop() {
    ASSERT_EQ(client_->Stop(h_), 0);
    started_ = false;
}

void E2E::Close() {
    if (started_) {
        SettleFramework();
        Stop();
    }
    if (inited_) {
        // Nothing in flight once the framework thread has finished what it
        // was handed and the SPI thread has ended its last pass: every
        // buffer and record is back in its pool.
        SettleFramework();
        AwaitPoolsFull();
        EXPECT_EQ(FreeBuffers(), static_cast<uint32_t>(KYT_MMAP_POOL_SIZE));
        EXPECT_EQ(FreeRecords(), static_cast<uint32_t>(KYT_FRAME_POOL_SIZE));
        EXPECT_EQ(client_->DeInit(h_), 0);
        inited_ = false;
    }
    if (opened_) {
        EXPECT_EQ(client_->CloseSys(h_), 0);
        opened_ = false;
    }
    // What the instance allocated is back: the tracked heap is as it was
    // after the remote open.
    MM_Heap_Stats after{};
    MM_Memory_GetStats(&after);
    EXPECT_EQ(after.nNumHeaps, before_.nNumHeaps) << "tracked blocks left after close" << [] {
        std::string s;
        const MM_Heap_List* l = MM_Memory_GetList();
        for (const MM_HeapType& b : l->sHeapType)
            if (b.pHeapPtr != nullptr)
                s += std::string(" ") + (b.file ? b.file : "?") + ":" + std::to_string(b.line);
        return s;
    }();
    EXPECT_EQ(after.nCurrBytes, before_.nCurrBytes);
    client_.reset();
    EXPECT_EQ(rt_.Close(remote_), 0);
    remote_open_ = false;
    {
        Tap& t = tap();
        std::lock_guard<std::mutex> g(t.mu);
        EXPECT_TRUE(t.held.empty()) << t.held.size() << " taken by the driver and never handed on";
        EXPECT_EQ(t.bad_returns, 0);
    }
}

afe_hal_frame_data E2E::StepFrame() {
    return AwaitRecord([this] { board_->model().step(sim(), 1); });
}

afe_hal_frame_data E2E::AwaitRecord(const std::function<void()>& stimulus) {
    Tap& t = tap();
    std::unique_lock<std::mutex> g(t.mu);
    const size_t n = t.records.size();
    g.unlock();
    stimulus();
    g.lock();
    EXPECT_TRUE(t.cv.wait_for(g, kGuard, [&] { return t.records.size() > n; }))
        << "no record after a frame";
    return t.records.size() > n ? t.records[n] : afe_hal_frame_data{};
}

bool E2E::StepUntilKordIdle() {
    sim::Zrk20hKordModel& m = board_->model();
    auto idle = [&m] { return m.role() == sim::Zrk20hKordModel::Role::kIdle && m.running(); };
    for (int i = 0; i < 60 && !idle(); ++i) {
        const size_t n = Records();
        m.step(sim(), 1);
        // The framework decides on idle while it processes a frame, on its
        // own thread.
        if (!WaitFor([&] { return Records() > n || idle(); })) {
            ADD_FAILURE() << "role " << static_cast<int>(m.role()) << " running " << m.running()
                          << " mode " << static_cast<int>(m.mode()) << " st " << std::hex
                          << sim().peek(0x6001);
            return false;
        }
        SettleFramework();
    }
    return idle();
}

void E2E::HoldHandOvers(bool hold) {
    Tap& t = tap();
    std::lock_guard<std::mutex> g(t.mu);
    t.hold = hold;
    t.cv.notify_all();
}

bool E2E::AwaitHandOvers() {
    Tap& t = tap();
    std::unique_lock<std::mutex> g(t.mu);
    return t.cv.wait_for(g, kGuard, [&t] { return t.handed == t.records.size(); });
}

void E2E::SettleFramework() {
    // A record the tap has seen may not have reached the framework yet: an
    // idle framework thread says nothing about it before then.
    EXPECT_TRUE(AwaitHandOvers()) << "a record never reached the framework";
    // No request bit pending and nothing queued, then back in its request
    // wait. A woken thread leaves the wait and takes its bit before it pops
    // the frame, so a wait seen after both comes after the last frame (a
    // waiter seen first may be one already woken). Only this test thread
    // makes frames, so nothing new arrives meanwhile.
    KytCtxt_bImg* b = Kyt()->pBImgCtxt;
    auto* q = static_cast<MM_SignalQ*>(b->mThreadRequestSignalQ);
    EXPECT_TRUE(WaitFor([q, b] {
        return (rovo_hook_signal_bits(&q->mSignalHdl) & 0xFFFFu) == 0 &&
               BQ_GetActiveBufferCount(&b->mHALKYTThreadBufferQ) == 0;
    })) << "the framework thread keeps a frame it was handed";
    rovo_hook_signal_await_waiters(&q->mSignalHdl, 1);
}

void E2E::StepFrameNoRecord() {
    board_->model().step(sim(), 1);
    EXPECT_TRUE(AwaitDriverIdle());
}

void E2E::AwaitPoolsFull() {
    // A pass the stop caught mid-way gives its buffers back on its own time.
    EXPECT_TRUE(WaitFor([this] {
        return FreeBuffers() == static_cast<uint32_t>(KYT_MMAP_POOL_SIZE) &&
               FreeRecords() == static_cast<uint32_t>(KYT_FRAME_POOL_SIZE);
    })) << "a buffer or record never came back";
}

bool E2E::AwaitDriverIdle() {
    return WaitFor([] {
        const TouchDrvState s = touch_drv_hook_state();
        return !sim().irq_asserted() && !s.pending_irq && s.irq_waiters >= 1;
    });
}

size_t E2E::Records() {
    std::lock_guard<std::mutex> g(tap().mu);
    return tap().records.size();
}

afe_hal_frame_data E2E::Record(size_t i) {
    std::lock_guard<std::mutex> g(tap().mu);
    return tap().records.at(i);
}

touchd::Event E2E::NextEvent() {
    touchd::Event ev;
    EXPECT_EQ(client_->GetTouchEvent(h_, &ev), 0);
    return ev;
}

bool E2E::WaitFor(const std::function<bool()>& pred) {
    const auto until = std::chrono::steady_clock::now() + kGuard;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

}  // namespace e2e
