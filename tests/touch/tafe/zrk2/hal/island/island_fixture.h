// The island receiver path over the simulated controller's register file.
// The HAL is opened for real (its SPI thread idles on its signals) with an
// opened framework instance registered as its callback argument, whose
// touch-to-wake block shows what the framework's island entry took over;
// and the driver is put where the ZRK20S touch-to-wake entry leaves it:
// the island descriptor selected and configured, the ZRK20S interrupt map
// installed, the interrupt line enabled, state KORD_TTW, island mode on.
// Tests then play the controller: they write its status, Kord status and
// feed words, raise the line, and run one island pass (or let the thread
// run them).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "controller/sim_controller.h"
#include "dak/dak_hooks.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_types.h"
#include "hal/afe_hal_internal.h"
#include "hal/zrk20s_uimg.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_spi_thread.h"
#include "kdv/kdv_hooks.h"
#include "kdv_drivers.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "sim_platform.h"
#include "wait_until.h"
#include "zrk_demo_setup.h"

namespace island_test {

// The ZRK20S as its register map describes it.
namespace reg {
constexpr uint16_t kStatus = 0x6001;
constexpr uint16_t kScanCommand = 0x6016;
constexpr uint16_t kKordCommand = 0x6009;
constexpr uint16_t kKordStatus = 0x600A;
constexpr uint16_t kScanPeriod = 0x600B;
constexpr uint16_t kCpuCtrl = 0x6047;
constexpr uint16_t kMailboxClear = 0x0B3A;
constexpr uint16_t kMailbox = 0x0B2E;
constexpr uint16_t kFeedAddr = 0x0BF8;
constexpr uint16_t kFeedSize = 0x0BF9;
constexpr uint16_t kBufA = 0x0000;
constexpr uint16_t kBufB = 0x03BA;
constexpr uint16_t kBufBl = 0x0774;
}  // namespace reg
namespace st {
constexpr uint16_t kLna = 0x0004;
constexpr uint16_t kLastA = 0x0008;
constexpr uint16_t kReadyA = 0x0010;
constexpr uint16_t kReadyB = 0x0020;
constexpr uint16_t kThreshold = 0x0040;
constexpr uint16_t kError = 0x0100;  // one of the error bits
constexpr uint16_t kKord = 0x0200;
constexpr uint16_t kReset = 0x8000;
}  // namespace st
namespace kord {
constexpr uint16_t kDoubleTap = 0xCAFE;
constexpr uint16_t kGesture = 0xFEED;
constexpr uint16_t kIdleTouch = 0xF1FA;
constexpr uint16_t kContinue = 0x0032;
}  // namespace kord

constexpr uint16_t kFrameWords = 240;  // words read from a frame buffer
constexpr uint16_t kFeedAt = 0x0C20;   // where the tests' Kord puts its feed

// The ZRK20S interrupt register map, field by field as the controller has it.
inline irq_param Zrk20sIrqMap() {
    irq_param m{};
    m.data = {.buffer_a = reg::kBufA,
              .buffer_b = reg::kBufB,
              .buffer_bl = reg::kBufBl,
              .buffer_spcmode = 0,
              .buffer_size = kFrameWords};
    m.status = {.address = reg::kStatus,
                .ready_a = st::kReadyA,
                .ready_b = st::kReadyB,
                .last_buf_a = st::kLastA,
                .lna_saturation = st::kLna,
                .threshold_detected = st::kThreshold,
                .mcu = st::kKord,
                .reset = st::kReset,
                .slfcap_pause = 0,
                .crc_err_int = 0,
                .clear_all = 0xFFFF,
                .spi_int = 0,
                .spc_read_mask = 0,
                .error_mask = 0x7D80};
    m.command = {.address = reg::kScanCommand,
                 .stop_scan = 0,
                 .start_scan = 0x009F,
                 .stop_scan_delay = 15000};
    m.mcu_status = {.address = reg::kKordStatus, .idle_response = 0xF1FA, .ttw_response = 0xCAFE};
    return m;
}

// A controller that lets the SPI transfer right after a read of one
// register fail: how a test loses one particular read of a sequence.
class FailAfterRead : public sim::SimModel {
  public:
    explicit FailAfterRead(uint16_t addr) : addr_(addr) {}
    void on_transaction_end(sim::SimController&, bool read, uint16_t addr, uint16_t) override {
        if (read && addr == addr_) kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, 5, 1);
    }

  private:
    uint16_t addr_;
};

// The big-image pass the thread gets while island mode is off: it waits for
// the interrupt like the real one and counts its wakes.
inline std::atomic<int> g_big_passes{0};
inline afe_hal_err BigImagePass() {
    (void)touch_irq_wait();
    ++g_big_passes;
    return AFE_HAL_OK;
}

class IslandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim_support::ResetSimPlatform();
        kdv_hook_clear_calls();
        sim_support::ResetDriverConfig();
        g_big_passes = 0;
        chip = nullptr;
        chip_uimg = nullptr;
        afecfg::DemoPanel p;
        p.tx_count = 10;
        p.rx_count = 20;
        ASSERT_NO_FATAL_FAILURE(sim_support::ApplySubPackets(afecfg::DemoSubPackets(p)));
        ASSERT_EQ(Kyt_Open(nullptr, &h_), KYT_S_SUCCESS);
        afe_hal_set_spi_pass(BigImagePass);
        ASSERT_EQ(afe_hal_open(), AFE_HAL_OK);
        afe_hal_register_cb(nullptr, h_);
        ASSERT_NO_FATAL_FAILURE(AttachController());
        ASSERT_NO_FATAL_FAILURE(EnterIsland());
        Clear();
    }

    void TearDown() override {
        if (g_param.state != AFE_HAL_STATE_CLOSED) {
            AwaitThreadIdleOrStop();
            g_param.state = AFE_HAL_STATE_KORD_TTW;
            EXPECT_EQ(afe_hal_close(), AFE_HAL_OK);
        }
        afe_hal_register_cb(nullptr, nullptr);
        chip_uimg = nullptr;
        afe_hal_set_spi_pass(nullptr);
        if (h_ != nullptr) {
            EXPECT_EQ(Kyt_Close(h_), KYT_S_SUCCESS);
        }
        kdv_hook_clear_failures();
        afe_config_reset();
        sim().reset_state();
    }

    // A controller model behind the register file (none: plain registers),
    // attached once the bus is open and before the line is enabled.
    virtual void AttachController() {}

    // Where the ZRK20S touch-to-wake entry leaves the driver.
    static void EnterIsland() {
        ASSERT_NE(pAfeCtx, nullptr);
        chip_uimg = &zrk20s_uimg;
        ASSERT_NE(chip_uimg->config.init, nullptr);
        chip_uimg->config.init();
        const irq_param map = Zrk20sIrqMap();
        ASSERT_EQ(initialize_irq_params(&map, sizeof(map)), 0);
        AUE_Info& a = pAfeCtx->AUEInfo;
        a.numTxPixel = 1280;
        a.numRxPixel = 720;
        a.sensorFlipX = a.sensorFlipY = a.coordSwapXY = false;
        ASSERT_EQ(chip_enable_irq(), 0);
        g_param.state = AFE_HAL_STATE_KORD_TTW;
        m_SpiReceiverThread.bStarted = true;
        zrk_ctx_set_in_uimg(pAfeCtx, true);
    }

    // The lifecycle's start and pause of the thread, as the HAL does them.
    static void StartThread() {
        AfeHalLocks hal;
        m_SpiReceiverThread.bStarted = true;
        m_SpiReceiverThread.bThreadPaused = false;
        MM_SignalQ_Reset(m_SpiReceiverThread.signalQ, SPI_THREAD_STOP_SIG);
        MM_SignalQ_Set(m_SpiReceiverThread.signalQ, SPI_THREAD_START_SIG);
    }
    static void PauseThread() {
        AfeHalLocks hal;
        m_SpiReceiverThread.bStarted = false;
        m_SpiReceiverThread.bThreadPaused = true;
        touch_irq_stop();
    }
    static void Signal(uint32_t sig) { MM_SignalQ_Set(m_SpiReceiverThread.signalQ, sig); }

    // Blocks until the SPI thread idles on its signal queue.
    static void AwaitThreadIdle() {
        auto* q = static_cast<MM_SignalQ*>(m_SpiReceiverThread.signalQ);
        ASSERT_NE(q, nullptr);
        rovo_hook_signal_await_waiters(&q->mSignalHdl, 1);
    }
    static void AwaitThreadIdleOrStop() {
        if (m_SpiReceiverThread.signalQ == nullptr) return;
        if (!m_SpiReceiverThread.bThreadPaused) PauseThread();
        AwaitThreadIdle();
    }

    static bool WaitUntil(const std::function<bool()>& pred) {
        return sim_support::WaitUntil(pred);
    }

    // ---- the controller side ----
    static sim::SimController& sim() { return sim::SimController::instance(); }
    // One interrupt with this status (the line goes up first, so each is an edge).
    static void Interrupt(uint16_t status) {
        sim().release_irq();
        sim().poke(reg::kStatus, status);
        sim().assert_irq();
    }
    static void KordReports(uint16_t kord_status) {
        sim().poke(reg::kKordStatus, kord_status);
        Interrupt(st::kKord);
    }
    // The Kord's feed: words at kFeedAt, its address and size posted.
    static void PostFeed(const std::vector<uint16_t>& words, uint16_t size_bytes) {
        sim().poke_block(kFeedAt, words.data(), words.size());
        sim().poke(reg::kFeedAddr, kFeedAt);
        sim().poke(reg::kFeedSize, size_bytes);
    }
    static void PostFeed(const std::vector<uint16_t>& words) {
        PostFeed(words, static_cast<uint16_t>(2 * words.size()));
    }

    // ---- what the controller saw ----
    static void Clear() {
        sim().clear_access_log();
        dak_hook_log_clear();
    }
    // Writes since the last clear, as (first register, words).
    static std::vector<std::pair<uint16_t, std::vector<uint16_t>>> Writes() {
        std::vector<std::pair<uint16_t, std::vector<uint16_t>>> out;
        for (const sim::SimAccess& a : sim().access_log())
            if (!a.read && !a.ignored) out.emplace_back(a.addr, a.words);
        return out;
    }
    static std::vector<std::vector<uint16_t>> WritesAt(uint16_t addr) {
        std::vector<std::vector<uint16_t>> out;
        for (const auto& [a, w] : Writes())
            if (a == addr) out.push_back(w);
        return out;
    }
    // Reads since the last clear, as (first register, words).
    static std::vector<std::pair<uint16_t, uint16_t>> Reads() {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const sim::SimAccess& a : sim().access_log())
            if (a.read && !a.ignored) out.emplace_back(a.addr, a.count);
        return out;
    }
    static size_t logged(const char* needle, int level = -1) {
        return dak_hook_log_count(needle, level);
    }

    // What the framework's island entry took over (read it on the test
    // thread only while the SPI thread idles, or after a pass the test ran).
    const KytAUEInfo& Taken() const { return h_->sKytAueInfo; }
    void ForgetTaken() { h_->sKytAueInfo = KytAUEInfo{}; }
    // The first n delivered points, X and Y alternating.
    std::vector<uint16_t> TakenPoints(size_t n) const {
        return {Taken().CoOrdinates, Taken().CoOrdinates + n};
    }
    std::vector<uint16_t> TakenStrokes() const {
        const KytAUEInfo& t = Taken();
        return {t.StrokeLength, t.StrokeLength + std::min<size_t>(t.NoOfStrokes, 15)};
    }

    kytHandle h_ = nullptr;
};

}  // namespace island_test
