// The interrupt path on a scanning ZRK20H: buffer choice and acknowledged
// bits, the event priority, each fault of the simulator giving its result,
// the watchdog, and wake-ups that read nothing.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "frames_fixture.h"

namespace frames_test {
namespace {

struct BufferCase {
    const char* name;
    unsigned taken;               // frames completed and taken first
    unsigned frames;              // frames completed before the interrupt is taken
    uint16_t extra;               // status bits raised on top
    std::vector<uint16_t> reads;  // transfers started, in order
    std::vector<uint16_t> acks;   // words written to the status register (ready bits | LNA)
};

TEST_F(FramesTest, BufferChoiceAndAcknowledgedBits) {
    const uint16_t A = z::kDefaultBufferA, B = z::kDefaultBufferB, S = z::kRegStatus;
    const BufferCase cases[] = {
        {"A only", 0, 1, 0, {S, A}, {0x0014}},
        {"B only", 1, 1, 0, {S, B}, {0x0024}},
        // Both full, last_buf_a clear (A, B): the older A first, then B.
        {"both, last B", 0, 2, 0, {S, A, S, B}, {0x0014, 0x0024}},
        // Both full, last_buf_a set (A, B, A again): B is the older one.
        {"both, last A", 0, 3, 0, {S, B, S, A}, {0x0024, 0x0014}},
        // Threshold: the newest, with the baseline; both ready bits acked.
        {"threshold", 0, 2, z::kStatusThreshold, {S, 0x0000, B}, {0x0074}},
        {"threshold, last A", 0, 3, z::kStatusThreshold, {S, 0x0000, A}, {0x0074}},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        BringUp();
        if (c.taken) {
            ASSERT_EQ(scan_->step(sim(), c.taken), c.taken);
            ASSERT_EQ(wake().event, ACTIVE_FRAMES_AFE_OUTPUT);
            sim().clear_access_log();
        }
        ASSERT_EQ(scan_->step(sim(), c.frames), c.frames);
        if (c.extra) scan_->raise_status(sim(), c.extra);
        const Wake w = wake();
        EXPECT_EQ(w.wait, kWaitIrq);
        EXPECT_EQ(w.handler, ACTIVE_FRAMES_AFE_OUTPUT);
        EXPECT_EQ(w.event, ACTIVE_FRAMES_AFE_OUTPUT);
        EXPECT_EQ(read_starts(), c.reads);
        EXPECT_EQ(status_acks(), c.acks);
        if (c.extra & z::kStatusThreshold) {
            // The threshold stops the scan.
            EXPECT_EQ(sim().peek(z::kRegScanCommand), 0);
        }
        // Everything pending was taken: the line is released.
        EXPECT_EQ(sim().irq_level(), 1);
    }
}

TEST_F(FramesTest, EventStepTakesOneEventInPriorityOrder) {
    BringUp();
    struct Row {
        uint32_t bit;
        int result;
        const char* message;
    };
    const Row rows[] = {
        {SPI_EVENT_RESET, AFE_RESET_ERR, "Reset signal detected."},
        {SPI_EVENT_SUSPEND, AFE_SUSPEND_SIGNAL, "Suspend signal detected."},
        {SPI_EVENT_TIMEOUT, AFE_WDOG_TIMEOUT_ERR, "Timeout signal detected."},
        {SPI_EVENT_MCU_WDOG_IDLEMODE_TIMEOUT, AFE_MCU_WDOG_IDLEMODE_TIMEOUT_ERR,
         "MCU IDLEMODE Timeout"},
        {SPI_EVENT_GLITCH_IRQ, AFE_IRQ_GLITCH_ERR, "IRQ glitch detected."},
        {SPI_EVENT_IRQ_STUCK_LOW, AFE_IRQ_STUCK_LOW_ERR, "IRQ stuck low detected."},
        {SPI_EVENT_INVALID_IRQ_STATUS, AFE_INVALID_IRQ_STATUS_ERR, "Invalid IRQ status detected."},
        {SPI_EVENT_RW_CRC_ERR, AFE_CRC_RW_ERR, "CRC RW Err detected."},
        {SPI_EVENT_CHIP_UNINIT, AFE_CHIP_UNINIT_ERR, "Chip uninitialized."},
        {SPI_EVENT_IRQ_STATUS_UNREADABLE, AFE_IRQ_STATUS_UNREADABLE_ERR, "IRQ status unreadable."},
        {SPI_EVENT_SPL_SPI_MODE_ERR, AFE_SPL_SPI_MODE_ERR, "SPI Special mode error."},
        {SPI_EVENT_FRAME_IRQ, ACTIVE_FRAMES_AFE_OUTPUT, nullptr},
        {SPI_EVENT_INCOMPLETE_FRAME_IRQ, AFE_INCOMPLETE_FRAME_OUTPUT, nullptr},
    };
    // All at once: taken one per call, in table order, then nothing.
    uint32_t all = 0;
    for (const Row& r : rows) all |= r.bit;
    pAfeCtx->spi_event_code = all;
    for (const Row& r : rows) {
        dak_hook_log_clear();
        EXPECT_EQ(zrk_process_spi_events(), r.result) << std::hex << r.bit;
        if (r.message) {
            EXPECT_EQ(logged(r.message, 3), 1u) << r.message;
        }
    }
    EXPECT_EQ(pAfeCtx->spi_event_code, 0u);
    // Nothing pending: nothing is delivered.
    EXPECT_EQ(zrk_process_spi_events(), AFE_INCOMPLETE_FRAME_OUTPUT);

    // A touch-to-wake report outranks the frame the same pass prepared.
    const struct {
        uint16_t type;
        int result;
        const char* message;
    } kord[] = {{0x20, GESTURE_AFE_OUTPUT, "Double tap from irq"},
                {0x40, GESTURE_AFE_OUTPUT, "Gesture from irq"},
                {0x80, GESTURE_AFE_OUTPUT, "Gesture ERROR from irq"},
                {0x100, ACTIVE_FRAMES_AFE_OUTPUT, nullptr}};
    for (const auto& k : kord) {
        dak_hook_log_clear();
        pAfeCtx->AUEInfo.AUEDataType = k.type;
        pAfeCtx->spi_event_code = SPI_EVENT_KORD_IRQ | SPI_EVENT_FRAME_IRQ;
        EXPECT_EQ(zrk_process_spi_events(), k.result) << k.type;
        if (k.message) {
            EXPECT_EQ(logged(k.message, 2), 1u);
        }
        EXPECT_EQ(zrk_process_spi_events(), ACTIVE_FRAMES_AFE_OUTPUT);
        EXPECT_EQ(zrk_process_spi_events(), AFE_INCOMPLETE_FRAME_OUTPUT);
    }
    pAfeCtx->AUEInfo.AUEDataType = 0;
}

TEST_F(FramesTest, GlitchesCountUpToTheThresholdAndAFrameClearsThem) {
    BringUp();
    for (int i = 1; i <= ZRK_IRQ_GLITCH_THRESH; ++i) {
        frames_->glitch();
        const Wake w = wake();
        ASSERT_EQ(w.wait, kWaitIrq) << i;
        EXPECT_EQ(w.handler, AFE_IRQ_GLITCH_ERR) << i;
        EXPECT_EQ(w.event,
                  i < ZRK_IRQ_GLITCH_THRESH ? AFE_INCOMPLETE_FRAME_OUTPUT : AFE_IRQ_GLITCH_ERR)
            << i;
    }
    EXPECT_EQ(logged("interrupt pin glitch detected 50 times", 3), 1u);
    EXPECT_EQ(logged("glitch detection exceeded threshold", 3), 1u);
    // Nothing was read: no status read, no acknowledge.
    EXPECT_TRUE(read_starts().empty());
    ASSERT_EQ(scan_->step(), 1u);
    EXPECT_EQ(wake().event, ACTIVE_FRAMES_AFE_OUTPUT);
    EXPECT_EQ(pAfeCtx->irq_glitch_count, 0);
}

TEST_F(FramesTest, LineStuckLowEndsAfter120Passes) {
    BringUp();
    frames_->set_line_stuck(true);
    const Wake w = wake();
    frames_->set_line_stuck(false);
    EXPECT_EQ(w.handler, AFE_IRQ_STUCK_LOW_ERR);
    EXPECT_EQ(w.event, AFE_IRQ_STUCK_LOW_ERR);
    size_t status_reads = 0;
    for (uint16_t a : read_starts())
        if (a == z::kRegStatus) ++status_reads;
    EXPECT_EQ(status_reads, ZRK_IRQ_MAX_PASSES);
    EXPECT_EQ(logged("IRQ pin is stuck low or too noisy", 3), 1u);
    EXPECT_EQ(logged("frame ready not detected, unexpected status 0x0000", 3), ZRK_IRQ_MAX_PASSES);
    // The passes also left the incomplete-frame event behind.
    EXPECT_EQ(zrk_process_spi_events(), AFE_INCOMPLETE_FRAME_OUTPUT);
}

TEST_F(FramesTest, UnreadableStatusLeavesTheInterruptMasked) {
    BringUp();
    ASSERT_EQ(scan_->step(), 1u);
    frames_->fail_next_transfers(1);
    const Wake w = wake();
    EXPECT_EQ(w.handler, AFE_IRQ_STATUS_UNREADABLE_ERR);
    EXPECT_EQ(w.event, AFE_IRQ_STATUS_UNREADABLE_ERR);
    EXPECT_EQ(logged("can't read IRQ status", 3), 1u);
    EXPECT_FALSE(touch_drv_hook_state().irq_enabled);
    // The frame is still in the chip, unacknowledged.
    EXPECT_TRUE(status_acks().empty());
    EXPECT_EQ(sim().peek(z::kRegStatus) & z::kStatusReadyA, z::kStatusReadyA);
}

TEST_F(FramesTest, ErrorBitsDumpTheRegisters) {
    BringUp();
    frames_->raise_error_bits(0x0100);
    const Wake w = wake();
    EXPECT_EQ(w.handler, AFE_INCOMPLETE_FRAME_OUTPUT);
    EXPECT_EQ(w.event, AFE_INVALID_IRQ_STATUS_ERR);
    EXPECT_EQ(zrk_process_spi_events(), AFE_INCOMPLETE_FRAME_OUTPUT);
    EXPECT_EQ(
        logged("err mask 0x7180 invalid bits set in status 0x100, TSIINTEN 0x20 TSICMD 0xdf", 3),
        1u);
    EXPECT_EQ(logged("zrk_register_dump: 0x", 3), ZRK_REG_DUMP_WORDS);
    // Acknowledged all at once (the pass failed before choosing a buffer).
    EXPECT_EQ(status_acks(), (std::vector<uint16_t>{0xFFFF}));
}

TEST_F(FramesTest, ResetMidScanIsReported) {
    BringUp();
    ASSERT_EQ(scan_->step(), 1u);
    ASSERT_EQ(wake().event, ACTIVE_FRAMES_AFE_OUTPUT);
    frames_->reset_mid_scan();
    const Wake w = wake();
    EXPECT_EQ(w.event, AFE_RESET_ERR);
    EXPECT_EQ(logged("B_RESET detected", 3), 1u);
    // The chip has stopped scanning until the driver brings it up again.
    EXPECT_EQ(scan_->step(), 0u);
}

TEST_F(FramesTest, UnknownKordWordIsAnInvalidStatus) {
    BringUp();
    sim().poke(z::kRegIrqEnable, z::kIrqEnFrame | z::kIrqEnMcu);
    frames_->post_kord_word(0x1234);
    const Wake w = wake();
    EXPECT_EQ(w.handler, AFE_INCOMPLETE_FRAME_OUTPUT);
    EXPECT_EQ(w.event, AFE_INVALID_IRQ_STATUS_ERR);
    EXPECT_EQ(logged("KORD: unrecognized value [0x6009] => 0x1234 (was expecting 0xf1fa)", 3), 1u);
    EXPECT_EQ(pAfeCtx->is_in_special_spi_mode, false);
}

TEST_F(FramesTest, WatchdogFiresOnStalledFrames) {
    BringUp({}, /*watchdog=*/true);
    ASSERT_EQ(pAfeCtx->timeout_enb_flag, 1);
    const uint32_t starts = touch_drv_hook_timer(0).starts;
    ASSERT_EQ(scan_->step(), 1u);
    ASSERT_EQ(wake().event, ACTIVE_FRAMES_AFE_OUTPUT);
    // Each run stops the watchdog first and restarts it in active scanning.
    EXPECT_EQ(touch_drv_hook_timer(0).starts, starts + 1);
    EXPECT_EQ(pAfeCtx->set_irq_timer_flag, 1);

    frames_->set_stalled(true);
    EXPECT_EQ(scan_->step(), 0u);
    EXPECT_EQ(sim().peek(z::kRegScanCommand), z::kScanFreeRun);
    touch_drv_hook_timer_expire(0);
    const Wake w = wake();
    EXPECT_EQ(w.wait, kWaitTimer);
    EXPECT_EQ(w.event, AFE_WDOG_TIMEOUT_ERR);
    EXPECT_EQ(logged("IRQ timeout happened: Triggering Timeout Signal to Restart AFE", 3), 1u);
    EXPECT_EQ(logged("zrk_register_dump: 0x", 3), ZRK_REG_DUMP_WORDS);
    EXPECT_EQ(pAfeCtx->set_irq_timer_flag, 0);
    frames_->set_stalled(false);
    EXPECT_EQ(scan_->step(), 1u);
}

TEST_F(FramesTest, WakeWithNothingReadDeliversNothing) {
    BringUp();  // no watchdog
    OutFrame out;
    ASSERT_EQ(scan_->step(), 1u);
    ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
    const u32 id = out.rec.frame_id;
    const std::vector<int16_t> before = out.data;

    // A timer wake without a running watchdog, then the timeout handler
    // called anyway: it only logs, and the event step has nothing to give.
    touch_drv_hook_timer_expire(0);
    OutFrame again;
    Wake w = wake(&again);
    EXPECT_EQ(w.wait, kWaitTimer);
    EXPECT_EQ(w.event, AFE_INCOMPLETE_FRAME_OUTPUT);
    zrk_irq_timeout_handler();
    EXPECT_EQ(logged("Nothing to handle as the timeout not enabled", 3), 1u);
    EXPECT_EQ(zrk_process_spi_events(), AFE_INCOMPLETE_FRAME_OUTPUT);
    // A glitch leaves an incomplete frame, then nothing.
    frames_->glitch();
    w = wake(&again);
    EXPECT_EQ(w.event, AFE_INCOMPLETE_FRAME_OUTPUT);
    EXPECT_EQ(zrk_process_spi_events(), AFE_INCOMPLETE_FRAME_OUTPUT);
    EXPECT_EQ(again.rec.frame_id, 0u);
    EXPECT_EQ(again.data[0], 0x5A5A) << "the previous frame was handed on again";
    EXPECT_EQ(out.data, before);

    ASSERT_EQ(scan_->step(), 1u);
    ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
    EXPECT_EQ(out.rec.frame_id, id + 1);
}

// The microcontroller's memory logging, on for a scope: frames are then
// read in the normal mode instead of the special SPI mode.
class McuLogging {
  public:
    explicit McuLogging(bool on) : was_(zrk20h.mcu.mcu_logging_enabled) {
        zrk20h.mcu.mcu_logging_enabled = on;
    }
    ~McuLogging() { zrk20h.mcu.mcu_logging_enabled = was_; }
    McuLogging(const McuLogging&) = delete;
    McuLogging& operator=(const McuLogging&) = delete;

  private:
    bool was_;
};

// A host slower than the scan: more frames complete than interrupts are
// taken, one record goes on per event step, and the numbers the records
// carry still run on without a gap. Each frame read over is logged once:
// in the normal read mode by the pass that saw the line still low, in the
// special SPI mode by the pass that replaces it.
TEST_F(FramesTest, FrameIdsStayContiguousWhenFramesPileUp) {
    const struct {
        const char* name;
        unsigned frames;     // completed before the interrupt is taken
        size_t overwritten;  // frames read and replaced within that interrupt
    } cases[] = {
        {"one frame", 1, 0},
        {"both buffers full", 2, 1},
        {"both full, one overwritten", 3, 1},
    };
    const struct {
        const char* name;
        bool mcu_logging;
        bool special;  // the read mode the frames leave the driver in
    } modes[] = {
        {"special SPI mode", false, true},
        {"normal read mode", true, false},
    };
    for (const auto& m : modes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(m.name) + ", " + c.name);
            TearDown();
            SetUp();
            BringUp();
            McuLogging logging(m.mcu_logging);
            OutFrame out;
            ASSERT_EQ(scan_->step(), 1u);
            ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
            ASSERT_EQ(pAfeCtx->is_in_special_spi_mode, m.special);
            const u32 first = out.rec.frame_id;
            dak_hook_log_clear();
            ASSERT_EQ(scan_->step(sim(), c.frames), c.frames);
            ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
            EXPECT_EQ(out.rec.frame_id, first + 1);
            EXPECT_EQ(zrk_process_spi_events(), AFE_INCOMPLETE_FRAME_OUTPUT)
                << "one record per step";
            EXPECT_EQ(logged("[HAL] : zrk_irq_handler: IRQ status is still low after clearing "
                             "status, update frame_id",
                             3),
                      m.special ? 0u : c.overwritten);
            const std::string replaced = "[HAL] : zrk_irq_handler: frame " +
                                         std::to_string(first + 1) +
                                         " replaced before it was handed over";
            EXPECT_EQ(logged(replaced.c_str(), 3), m.special ? c.overwritten : 0u);
            EXPECT_EQ(logged("replaced before it was handed over"), m.special ? c.overwritten : 0u);
            ASSERT_EQ(scan_->step(), 1u);
            ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
            EXPECT_EQ(out.rec.frame_id, first + 2);
        }
    }
}

// A frame still waiting for its event step (a higher event went first)
// hands its number to the frame that replaces it.
TEST_F(FramesTest, FrameWaitingBehindAnotherEventKeepsItsNumber) {
    BringUp();
    OutFrame out;
    ASSERT_EQ(scan_->step(), 1u);
    ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
    const u32 first = out.rec.frame_id;
    // The next frame is read, but a glitch limit reached meanwhile goes first.
    ASSERT_EQ(scan_->step(), 1u);
    pAfeCtx->spi_event_code |= SPI_EVENT_GLITCH_IRQ;
    ASSERT_EQ(wake().event, AFE_IRQ_GLITCH_ERR);
    dak_hook_log_clear();
    ASSERT_EQ(scan_->step(), 1u);
    ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
    EXPECT_EQ(out.rec.frame_id, first + 1);
    EXPECT_EQ(logged("replaced before it was handed over", 3), 1u);
}

// The AFE thread on its own thread, the scan stepped from the test: every
// frame is delivered once, under the driver's locks.
TEST_F(FramesTest, AfeThreadTakesEveryFrame) {
    BringUp();
    constexpr int kFrames = 40;
    std::mutex mu;
    std::condition_variable cv;
    int delivered = 0;
    std::vector<u32> ids;
    std::thread afe([&] {
        OutFrame out;
        while (true) {
            const int wait = touch_irq_wait();
            if (wait != kWaitIrq) break;  // released by the test
            zrk_irq_handler(pAfeCtx, 0);
            if (zrk_process_spi_events() != ACTIVE_FRAMES_AFE_OUTPUT) continue;
            zrk_get_frame(&out.rec, ACTIVE_FRAMES_AFE_OUTPUT);
            std::lock_guard<std::mutex> l(mu);
            ids.push_back(out.rec.frame_id);
            ++delivered;
            cv.notify_all();
        }
    });
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(scan_->step(), 1u);
        std::unique_lock<std::mutex> l(mu);
        cv.wait(l, [&] { return delivered == i + 1; });
    }
    touch_irq_stop();
    afe.join();
    ASSERT_EQ(ids.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], static_cast<u32>(i));
}

}  // namespace
}  // namespace frames_test
