// The host-shared log ring: sizing, buffer addresses, which buffers the host
// holds through fetches, stops and the logging switch, and the controls.
#include "frames_helpers.h"
#include "rovo/rovo_hooks.h"

namespace fwk {
namespace {

class LogRingTest : public FramesTest {
  protected:
    // Holds buffers as if the host had them, to reach the no-free path.
    void ForceHeld(uint32_t mask) {
        MM_ScopedLock lock(B()->sLogging.mLogBufferLock);
        B()->sLogging.nHostHeldMask = mask;
        B()->sLogging.nFreeBuffers = 20u - static_cast<uint32_t>(__builtin_popcount(mask));
        for (int i = 0; i < 20; ++i) {
            if (((mask >> i) & 1u) == 0) {
                B()->sLogging.nLogBufIdx = i;
                break;
            }
        }
    }
};

TEST_F(LogRingTest, BufferSizeAndAddressesFollowTheBound) {
    // 4 x 4 lines, no noise or self-capacitance lines, and a 1,168-byte
    // visualization packet make a bound of 5,000 bytes.
    afe_hal_hw_cap cap{};
    cap.tx_lines = 4;
    cap.rx_lines = 4;
    afe_double::SetHwCap(cap);
    vrex_double::SetVisualizationSize(1168);
    OpenStarted();
    uint32_t bound = 0;
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_GetLogBufSize(h_, &bound));
    EXPECT_EQ(5000u, bound);
    EXPECT_EQ(8192u, BufSize());
    EXPECT_EQ(163840u, B()->sLogging.sLogParameters.totalAllocatedSize);
    EXPECT_EQ(163840, zipcall_hooks_last_size());
    EXPECT_EQ(7, zipcall_hooks_last_heapid());
    EXPECT_NE(Vapps(), B()->sLogging.sLogParameters.Vovra);

    LoggingOn();
    for (uint32_t id = 1; id <= 4; ++id) {
        afe_double::Frame f = Active(id);
        f.numTx = 4;
        f.numRx = 4;
        vrex_double::ScriptOutput(Report(1));
        Process(f);
    }
    kytEvent ev{};
    for (int i = 0; i < 4; ++i) {
        ev = Fetch();
    }
    EXPECT_EQ(4u, ev.sTouchEvent.frameID);
    EXPECT_EQ(Vapps() + 24576u, ev.sLogEventInfo.pBufMem);
    const std::vector<uint8_t> pkt = HostRead(ev);
    EXPECT_EQ(0xA000u, Le32(pkt, 0));
    EXPECT_EQ(static_cast<uint32_t>(ev.sLogEventInfo.pBufMemLen), Le32(pkt, 8));
    // Zero log mask: no visualization packet although the bound has room.
    EXPECT_EQ(12u + 116u + 72u + 8u + 48u + 44u, Le32(pkt, 8));
}

TEST_F(LogRingTest, FetchesGiveBackExactlyOneBufferEach) {
    OpenStarted();
    LoggingOn();
    // Twenty-one frames and no fetch: ten queued, each with its own buffer;
    // the rest are dropped and hold nothing.
    for (uint32_t id = 1; id <= 21; ++id) {
        ProcessReport(id, Report(1));
    }
    EXPECT_EQ(10u, Events());
    EXPECT_EQ(11u, LogCount("client not ready"));
    EXPECT_EQ(10u, LogFree());
    for (int i = 0; i < 10; ++i) {
        const kytEvent ev = Fetch();
        EXPECT_EQ(i, BufferOf(ev));
        // The fetched buffer is the host's; the one before came back.
        EXPECT_EQ(10u + static_cast<uint32_t>(i), LogFree());
    }
    EXPECT_EQ(19u, LogFree());

    // A call that ends without an event gives back the last buffer once.
    rovo_signal* sig = &static_cast<MM_SignalQ*>(B()->mTouchEventSignalQ)->mSignalHdl;
    for (int i = 0; i < 2; ++i) {
        rovo_hook_signal_cancel(sig);
        kytEvent none{};
        EXPECT_EQ(KYT_S_EFAIL, Kyt_GetTouchEvent(h_, &none));
        EXPECT_EQ(20u, LogFree());
    }
    ProcessReport(30, Report(1));
    EXPECT_EQ(10, BufferOf(Fetch()));
    EXPECT_EQ(19u, LogFree());
}

TEST_F(LogRingTest, NoFreeBufferSendsTheEventWithoutReference) {
    OpenStarted();
    LoggingOn();
    ForceHeld(0xFFFFFu);
    ProcessReport(1, Report(1));
    EXPECT_EQ(1u, LogCount("[FWK] : No free log buffers to log data! Skipping logging!!"));
    const kytEvent ev = Fetch();
    EXPECT_EQ(1u, ev.sTouchEvent.frameID);
    EXPECT_FALSE(ev.sLogInfoPresent);
    // One buffer comes back: the next frame gets exactly that one.
    ForceHeld(0xFFFFFu & ~(1u << 7));
    ProcessReport(2, Report(1));
    EXPECT_EQ(7, BufferOf(Fetch()));
    EXPECT_EQ(0u, LogFree());
}

TEST_F(LogRingTest, StopGivesBackTheBuffersOfFlushedEvents) {
    OpenStarted();
    LoggingOn();
    for (uint32_t id = 1; id <= 5; ++id) {
        ProcessReport(id, Report(1));
    }
    Fetch();
    EXPECT_EQ(15u, LogFree());
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
    // Only the fetched one is still the host's.
    EXPECT_EQ(19u, LogFree());
    const kytEvent stop = Fetch();
    EXPECT_EQ(KYT_STOP_EVENT_FRAME_ID, stop.sTouchEvent.frameID);
    EXPECT_FALSE(stop.sLogInfoPresent);
    EXPECT_EQ(20u, LogFree());
    // Round after round, logging keeps its buffers.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
        for (uint32_t id = 1; id <= 8; ++id) {
            ProcessReport(id, Report(1));
        }
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
        EXPECT_EQ(20u, LogFree());
    }
}

TEST_F(LogRingTest, SwitchRules) {
    // No instance state, no region: refused.
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_ToggleLogging(h_, 1));
    uint32_t mask = 0;
    ASSERT_EQ(KYT_S_SUCCESS, Apply(FullBlob(), &mask));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(h_, nullptr));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_ToggleLogging(h_, 0));  // already off
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_ToggleLogging(h_, 1));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_ToggleLogging(h_, 1));
    EXPECT_EQ(1u,
              LogCount("Logging already in correct state! Doing nothing! Current:1, Requested:1"));
    EXPECT_TRUE(h_->sLoggingEnabled_uImg);

    // Off while the host holds buffers: they stay counted as held.
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
    for (uint32_t id = 1; id <= 3; ++id) {
        ProcessReport(id, Report(1));
    }
    const kytEvent first = Fetch();
    EXPECT_EQ(17u, LogFree());
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_ToggleLogging(h_, 2));  // any other value switches
    EXPECT_FALSE(h_->sLoggingEnabled_uImg);
    EXPECT_EQ(17u, LogFree());
    // Back on at once: the next packet never lands in a held buffer.
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_ToggleLogging(h_, 1));
    ProcessReport(4, Report(1));
    const int held[] = {BufferOf(first), 1, 2};
    Fetch();
    Fetch();
    const kytEvent next = Fetch();
    EXPECT_EQ(4u, next.sTouchEvent.frameID);
    for (int h : held) {
        EXPECT_NE(h, BufferOf(next));
    }
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
    Fetch();
    EXPECT_EQ(20u, LogFree());

    // After the teardown the region is gone and the switch refuses.
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeInit(h_));
    EXPECT_EQ(0u, B()->sLogging.sLogParameters.Vovra);
    EXPECT_EQ(0u, zipcall_hooks_region_count());
    EXPECT_EQ(KYT_S_EFAIL, Kyt_ToggleLogging(h_, 1));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_ToggleLogging(h_, 0));
}

TEST_F(LogRingTest, LogMaskAddsTheVisualizationPacket) {
    OpenStarted();
    LoggingOn();
    ProcessReport(1, Report(0));
    const uint32_t plain = Le32(HostRead(Fetch()), 8);
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_SetLogMask(h_, 0x3));
    EXPECT_EQ(0x3u, B()->sLogging.nLogMask);
    ProcessReport(2, Report(0));
    EXPECT_EQ(plain + 256u, Le32(HostRead(Fetch()), 8));
    EXPECT_TRUE(vrex_double::Steps().back().hadVisualization);
}

TEST_F(LogRingTest, ConfigPropertyNeedsTheWholeMetadataBound) {
    OpenInit();
    uint32_t need = 0;
    ASSERT_EQ(KYT_S_SUCCESS, kyt_getLogMetaDataPktSize(&need));
    std::vector<uint8_t> b(need, 0xEE);
    EXPECT_EQ(KYT_S_ENOSWRES, Kyt_GetConfigProperty(h_, b.data(), need - 1));
    EXPECT_EQ(0xEEu, b[0]);
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_GetConfigProperty(h_, b.data(), need));
    // The double's capability: only the active power mode, one noise mode.
    EXPECT_EQ(0xA000u, Le32(b, 0));
    EXPECT_EQ(0xA500u, Le32(b, 12));
    EXPECT_EQ(8u + 56u, Le32(b, 16));
    EXPECT_EQ(2u, Le32(b, 20 + 12));
    EXPECT_EQ(12u + 64u + 372u, Le32(b, 8));
    EXPECT_EQ(KYT_S_EBADPARAM, Kyt_GetConfigProperty(h_, nullptr, need));
}

}  // namespace
}  // namespace fwk
