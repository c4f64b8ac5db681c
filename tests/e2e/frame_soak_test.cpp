// A soak of the frame road on each simulated controller: the board's clock
// scans in real time, the library's own threads read and hand over frames,
// and busy threads load every CPU. Every frame the driver hands to the
// framework carries the next number: none goes missing between the
// interrupt path and the hand-over, except a frame the framework's pools had
// no room for, which is logged as such. TOUCH_SOAK_FRAMES lengthens the run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/sim_controller.h"
#include "dak/dak_hooks.h"
#include "hal/afe_hal_internal.h"
#include "sim_board.h"
#include "sim_board_zrk20s.h"
#include "sim_board_zrk21s.h"
#include "touch_client.h"
#include "transport/zipcall_touch.h"
#include "wait_until.h"
#include "zipcall/zipcall_runtime.h"

namespace {

struct Ids {
    std::mutex mu;
    std::vector<uint32_t> ids;
    afe_hal_cb_interface orig{};
};

Ids& ids() {
    static Ids i;
    return i;
}

int TapFrame(afe_hal_frame_data* r, void* arg) {
    Ids& t = ids();
    if (r->type_of_afe_data == AFE_HAL_FRAME_DATA) {
        std::lock_guard<std::mutex> g(t.mu);
        t.ids.push_back(r->frame_id);
    }
    return t.orig.frame_cb(r, arg);
}

size_t Delivered() {
    std::lock_guard<std::mutex> g(ids().mu);
    return ids().ids.size();
}

size_t SoakFrames() {
    const char* v = getenv("TOUCH_SOAK_FRAMES");
    const long n = v != nullptr ? atol(v) : 0;
    return n > 0 ? static_cast<size_t>(n) : 1500;
}

// Threads that keep every CPU busy until destroyed.
class Load {
  public:
    Load() {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                volatile uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
            });
    }
    ~Load() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

template <class Board>
void Soak(afecfg::DemoPanel panel, const std::vector<uint8_t>& firmware) {
    // Fast scanning, so a few seconds give a few thousand frames.
    panel.frame_rate = 500;
    Board board(panel);
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    zipcall::RemoteHandle remote = 0;
    ASSERT_EQ(rt.Open("touch", &remote), 0);
    touchd::Client client(rt, remote);
    uint32_t h = 0, bitmap = 0;
    ASSERT_EQ(client.OpenSys(&h), 0);
    ASSERT_EQ(client.SetParams(h, touchd::ConfigPacket(panel, -1, "soak"), &bitmap), 0);
    ASSERT_EQ(client.Init(h), 0);
    ASSERT_EQ(client.DownloadFirmware(h, firmware), 0);
    {
        std::lock_guard<std::mutex> g(ids().mu);
        ids().ids.clear();
        ids().orig = kyt_hal_cb_int;
    }
    ASSERT_NE(ids().orig.frame_cb, nullptr);
    kyt_hal_cb_int.frame_cb = TapFrame;
    ASSERT_EQ(client.Start(h), 0);
    dak_hook_log_clear();
    const size_t want = SoakFrames();
    bool enough = false;
    {
        Load load;
        board.StartClock();
        enough = sim_support::WaitUntil([&] { return Delivered() >= want; },
                                        std::chrono::seconds(60 + want / 100));
        board.StopClock();
    }
    // Passes that found the pools empty: the frame is given up, with its line.
    const size_t pool_drops =
        dak_hook_log_count("afe_hal_get_spi_data() Failed to get HALFrameData memory", 3) +
        dak_hook_log_count("afe_hal_get_spi_data() Failed to get memory", 3);
    EXPECT_EQ(client.Stop(h), 0);
    kyt_hal_cb_int.frame_cb = ids().orig.frame_cb;
    EXPECT_EQ(client.DeInit(h), 0);
    EXPECT_EQ(client.CloseSys(h), 0);
    EXPECT_EQ(rt.Close(remote), 0);
    ASSERT_TRUE(enough) << "frames delivered: " << Delivered();

    std::lock_guard<std::mutex> g(ids().mu);
    const std::vector<uint32_t>& v = ids().ids;
    size_t missing = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        ASSERT_GT(v[i], v[i - 1]) << "frame numbers run backwards at " << i;
        missing += v[i] - v[i - 1] - 1;
    }
    EXPECT_LE(missing, pool_drops) << "numbers missing without a logged drop, of " << v.size();
    sim::SimController::instance().reset_state();
}

TEST(FrameSoak, Zrk20hHandsOverEveryFrameNumberUnderLoad) {
    Soak<touchd::SimBoard>(afecfg::DemoPanel{}, touchd::DefaultKordFirmware());
}

TEST(FrameSoak, Zrk21sHandsOverEveryFrameNumberUnderLoad) {
    Soak<touchd::Zrk21sBoard>(afecfg::Zrk21sDemoPanel(), touchd::DefaultZrk21sKordFirmware());
}

TEST(FrameSoak, Zrk20sHandsOverEveryFrameNumberUnderLoad) {
    Soak<touchd::Zrk20sBoard>(afecfg::Zrk20sDemoPanel(), touchd::Zrk20sKordFirmware());
}

}  // namespace
