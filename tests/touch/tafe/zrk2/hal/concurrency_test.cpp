// Host threads beside the real SPI thread on the simulated ZRK20H: the
// configuration replaced while frames are converted, touch-to-wake entered
// and left while frames arrive, register access against close. Run under
// ThreadSanitizer and AddressSanitizer: a report or a freed read fails them.
#include <atomic>
#include <thread>

#include "afehal_fixture.h"
#include "controller/panel_scene.h"
#include "controller/sim_clock_thread.h"
#include "controller/zrk20h_frames.h"

namespace afehal_test {
namespace {

constexpr size_t kBufBytes = ZRK_FRAME_SIZE_BYTES + ZRK_MCUDATA_SIZE_BYTES;
constexpr size_t kRecords = 4;
constexpr size_t kBuffers = 2 * kRecords;

// The framework's pools as the pass sees them: records and mapped buffers
// taken and given back under a lock; every delivered frame is counted and
// its buffers go straight back.
struct Pools {
    std::mutex mu;
    afe_hal_frame_data records[kRecords]{};
    std::vector<std::vector<uint8_t>> bufs{kBuffers, std::vector<uint8_t>(kBufBytes)};
    std::vector<void*> free_records, free_bufs;
    std::atomic<int> frames{0};

    void reset() {
        std::lock_guard<std::mutex> g(mu);
        free_records.clear();
        free_bufs.clear();
        for (afe_hal_frame_data& r : records) free_records.push_back(&r);
        for (auto& b : bufs) free_bufs.push_back(b.data());
        frames = 0;
    }
    static int take(std::vector<void*>& from, std::mutex& mu, void** out) {
        std::lock_guard<std::mutex> g(mu);
        if (from.empty()) return 0;
        *out = from.back();
        from.pop_back();
        return 1;
    }
    static int give(std::vector<void*>& to, std::mutex& mu, void* p) {
        std::lock_guard<std::mutex> g(mu);
        to.push_back(p);
        return 1;
    }
};

Pools& pools() {
    static Pools p;
    return p;
}

int GetRecord(void*, void** out) {
    return Pools::take(pools().free_records, pools().mu, out);
}
int ReturnRecord(void*, void* r) {
    return Pools::give(pools().free_records, pools().mu, r);
}
int GetBuffer(void*, void** out) {
    return Pools::take(pools().free_bufs, pools().mu, out);
}
int ReturnBuffer(void*, void* b) {
    return Pools::give(pools().free_bufs, pools().mu, b);
}
int Frame(afe_hal_frame_data* f, void*) {
    if (f->frame != nullptr) ReturnBuffer(nullptr, f->frame);
    if (f->baseline != nullptr) ReturnBuffer(nullptr, f->baseline);
    ReturnRecord(nullptr, f);
    ++pools().frames;
    return 0;
}

class AfeHalThreads : public AfeHal {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AfeHal::SetUp());
        pools().reset();
        afe_hal_cb_interface cb{.frame_cb = Frame,
                                .get_mmap_buffer_from_queue_cb = GetBuffer,
                                .return_mmapbuffer_to_queue_cb = ReturnBuffer,
                                .get_halframedata_from_queue_cb = GetRecord,
                                .return_halframedata_to_queue_cb = ReturnRecord};
        afe_hal_register_cb(&cb, nullptr);
        // The library's own pass: interrupt, events, frame conversion.
        afe_hal_set_spi_pass(nullptr);
        // Frames of a quiet panel at the programmed rate, in real time.
        const afecfg::DemoPanel panel{};
        scene_ = std::make_shared<sim::PanelScene>(panel.tx_count, panel.rx_count, 7);
        scene_->set_baseline(2000, 25);
        frames_ = sim::Zrk20hFrames::attach(model_, scene_, Wiring());
        clock_ = std::make_unique<sim::SimClockThread>(model_);
    }
    void TearDown() override {
        if (g_param.state == AFE_HAL_STATE_NORMAL) afe_hal_exit();
        if (g_param.state != AFE_HAL_STATE_CLOSED) {
            EXPECT_EQ(afe_hal_close(), AFE_HAL_OK);
        }
        clock_.reset();
        AfeHal::TearDown();
        afe_hal_cb_interface none{};
        afe_hal_register_cb(&none, nullptr);
    }

    // Blocks until `n` more frames than now were delivered.
    static bool AwaitFrames(int n) {
        const int until = pools().frames.load() + n;
        return WaitUntil([&] { return pools().frames.load() >= until; });
    }

    // A host thread replacing the AFE configuration until told to stop.
    struct Configurer {
        std::atomic<bool> stop{false};
        std::atomic<int> applied{0}, refused{0};
        std::thread t;
        void start() {
            t = std::thread([this] {
                const std::vector<cfgpkt::SubPacket> subs = afecfg::DemoSubPackets({});
                while (!stop.load()) {
                    for (const cfgpkt::SubPacket& s : subs) {
                        if (sim_support::ApplySubPacket(s) == AFE_HAL_OK)
                            ++applied;
                        else
                            ++refused;
                    }
                }
            });
        }
        void finish() {
            stop = true;
            if (t.joinable()) t.join();
        }
        ~Configurer() { finish(); }
    };

    // The demo configuration's sense wiring.
    static sim::Zrk20hWiring Wiring() {
        sim::Zrk20hWiring w;
        for (unsigned ch = 0; ch < 32; ++ch) w.rx_to_col[ch] = sensor_config.info.rx_mapping[ch];
        return w;
    }

    std::shared_ptr<sim::PanelScene> scene_;
    std::shared_ptr<sim::Zrk20hFrames> frames_;
    std::unique_ptr<sim::SimClockThread> clock_;
};

// Configuration replaced over and over while the thread converts frames and
// the host changes an operating parameter: every sub-packet is taken and
// frames keep coming.
TEST_F(AfeHalThreads, SetParamsWhileScanningSwapsBetweenPasses) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(AwaitFrames(2));
    Configurer c;
    c.start();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(AwaitFrames(1)) << i;
        ASSERT_EQ(afe_hal_set_param(REPORT_INTERVAL, i % 2 == 0 ? 8333u : 11111u), AFE_HAL_OK);
        ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    }
    ASSERT_TRUE(WaitUntil([&] { return c.applied.load() > 0; }));
    c.finish();
    EXPECT_EQ(c.refused.load(), 0);
    ASSERT_TRUE(AwaitFrames(1));
}

// Stop with touch-to-wake armed rebuilds the in-use layout and start brings
// the active one back, while the thread converts frames and the
// configuration is replaced: each step is taken whole.
TEST_F(AfeHalThreads, TouchToWakeRoundTripsWhileFramesArrive) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Configurer c;
    c.start();
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(AwaitFrames(1)) << i;
        afe_hal_set_ttw(0x01);
        ASSERT_EQ(afe_hal_suspend(), AFE_HAL_OK) << i;
        EXPECT_EQ(state(), AFE_HAL_STATE_KORD_TTW);
        ASSERT_EQ(afe_hal_init(), AFE_HAL_OK) << i;
        EXPECT_EQ(state(), AFE_HAL_STATE_NORMAL);
    }
    c.finish();
    EXPECT_EQ(c.refused.load(), 0);
    afe_hal_set_ttw(0x00);
}

// Register reads and dumps from a host thread while another cycles the
// controller through start, stop and close: every answer is a status the
// access has, none reads the context or buffers close freed, and every
// close succeeds.
TEST_F(AfeHalThreads, RegisterAccessAgainstCloseIsRefusedOrFinished) {
    std::atomic<bool> stop{false};
    std::atomic<int> done{0}, refused{0}, other{0};
    std::thread reader([&] {
        std::vector<uint16_t> words(ZRK_CHIP_MAX_READ_WORDS, 0);
        std::vector<uint16_t> dump(0x10000, 0);
        int i = 0;
        while (!stop.load()) {
            const afe_hal_err r = (++i % 8 == 0)
                                      ? afe_hal_reg_dump(dump.data())
                                      : afe_hal_chip_read(words.data(), z::kRegStatus, 4);
            if (r == AFE_HAL_OK)
                ++done;
            else if (r == AFE_HAL_ESTATE)
                ++refused;
            else
                ++other;
        }
    });
    for (int cycle = 0; cycle < 8; ++cycle) {
        ASSERT_EQ(afe_hal_open(), AFE_HAL_OK) << cycle;
        DownloadFirmware();
        ASSERT_EQ(afe_hal_init(), AFE_HAL_OK) << cycle;
        ASSERT_TRUE(AwaitFrames(1)) << cycle;
        ASSERT_TRUE(WaitUntil([&] { return done.load() > cycle; })) << cycle;
        ASSERT_EQ(afe_hal_exit(), AFE_HAL_OK) << cycle;
        ASSERT_EQ(afe_hal_close(), AFE_HAL_OK) << cycle;
        EXPECT_EQ(pAfeCtx, nullptr);
    }
    stop = true;
    reader.join();
    EXPECT_GT(done.load(), 0);
    EXPECT_GT(refused.load(), 0);
    EXPECT_EQ(other.load(), 0);
    // Closed: refused with the state error.
    uint16_t w = 0;
    EXPECT_EQ(afe_hal_chip_read(&w, z::kRegStatus, 1), AFE_HAL_ESTATE);
}

// A register read already inside when close begins: close refuses new
// accesses at once, waits for the one inside and frees the context only
// after it answered.
TEST_F(AfeHalThreads, CloseWaitsForTheRegisterAccessInside) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(afe_hal_exit(), AFE_HAL_OK);
    // Held here, the pass lock keeps the reader inside the driver.
    afe_hal_pass_lock().lock();
    std::atomic<int> read_result{-1};
    std::thread reader([&] {
        uint16_t w[4] = {};
        read_result = afe_hal_chip_read(w, z::kRegStatus, 4);
    });
    ASSERT_TRUE(WaitUntil([] { return afe_hal_pass_lock().contended(); }));
    std::atomic<int> close_result{-1};
    std::thread closer([&] { close_result = afe_hal_close(); });
    uint16_t w = 0;
    ASSERT_TRUE(
        WaitUntil([&] { return afe_hal_chip_read(&w, z::kRegStatus, 1) == AFE_HAL_ESTATE; }));
    EXPECT_EQ(close_result.load(), -1);
    EXPECT_NE(pAfeCtx, nullptr);
    afe_hal_pass_lock().unlock();
    reader.join();
    closer.join();
    EXPECT_EQ(read_result.load(), AFE_HAL_OK);
    EXPECT_EQ(close_result.load(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_CLOSED);
}

}  // namespace
}  // namespace afehal_test
