// Idle and touch-to-wake scans, touch-to-wake output for the frame client,
// and AFE test frames.
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>

#include "frames_helpers.h"

namespace fwk {
namespace {

struct Client {
    std::mutex m;
    std::vector<kytFrameDataEvent> calls;
    std::vector<std::vector<uint16_t>> strokeLengths;
};

kytStatus client(kytFrameDataEvent ev, void* user) {
    Client* c = static_cast<Client*>(user);
    std::lock_guard<std::mutex> g(c->m);
    c->calls.push_back(ev);
    c->strokeLengths.emplace_back(ev.StrokeLength, ev.StrokeLength + ev.NoOfStroke);
    return KYT_S_SUCCESS;
}

afe_double::Frame IdleScan(uint32_t id, bool logged = false) {
    afe_double::Frame f;
    f.type = AFE_HAL_FRAME_IDLE_TTW_DATA;
    f.frameType = 64;
    f.frameId = id;
    f.useOffset = true;
    f.regions = afe_double::PrimaryOnly(64);
    if (logged) {
        f.edit = [](afe_hal_frame_data& r) { r.bIdleTTWLogging = 1; };
    }
    return f;
}

TEST_F(FramesTest, IdleScanQueuesAnEventWithOrWithoutLogging) {
    OpenStarted();
    SetSubState(SUB_STATE_ACTIVE_IDLE);
    // A host call already waiting is woken by it.
    kytEvent got{};
    kytStatus st = KYT_S_EFAIL;
    std::thread getter([&] { st = Kyt_GetTouchEvent(h_, &got); });
    AwaitGetters(1);
    Process(IdleScan(9));
    getter.join();
    EXPECT_EQ(KYT_S_SUCCESS, st);
    EXPECT_FALSE(got.sLogInfoPresent);

    LoggingOn();
    Process(IdleScan(10));
    const kytEvent ev = Fetch();
    ASSERT_TRUE(ev.sLogInfoPresent);
    const std::vector<uint8_t> p = HostRead(ev);
    EXPECT_EQ(0xA800u, Le32(p, 0));
    EXPECT_EQ(10u, Le32(p, 12 + 8 + 8));  // frame id in the common part
    const size_t a9 = 12 + Le32(p, 16);
    EXPECT_EQ(0xA900u, Le32(p, a9));
    EXPECT_EQ(1u, Le32(p, a9 + 8));   // AFE parameters first
    EXPECT_EQ(2u, Le32(p, a9 + 56));  // a frame of type 64
    EXPECT_EQ(8u + 76u, Le32(p, a9 + 60));
    // Idle scans are queued whatever the state.
    SetState(STATE_STOPPED);
    Process(IdleScan(11));
    EXPECT_EQ(1u, Events());
    EXPECT_EQ(11u, Le32(HostRead(Fetch()), 28));
    SetState(STATE_STARTED);
}

TEST_F(FramesTest, TouchToWakeOutputReachesTheClient) {
    struct Case {
        uint16_t kind;
        bool feed;
    } cases[] = {{AUE_DATA_DOUBLE_TAP, false},
                 {AUE_DATA_GESTURE_STROKES, true},
                 {AUE_DATA_GESTURE_ERROR, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "data type " << c.kind);
        SetUp();
        OpenStarted();
        Client cl;
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_RegisterCallback(h_, client, &cl));
        SetSubState(SUB_STATE_GESTURE);
        afe_double::AueFeed feed;
        feed.coords = {1, 2, 3, 4};
        feed.strokeLengths.assign(30, 2);
        feed.strokeLengths[0] = 9;
        feed.strokes = 20;  // more than the 15 lengths kept
        feed.err[0] = 0x11;
        feed.err[1] = 0x22;
        afe_double::SetAueFeed(feed);
        afe_double::SetTtwDataType(c.kind);
        afe_double::Frame f;
        f.type = AFE_HAL_TTW_DATA;
        f.frameType = 128;
        f.frameId = 3;
        Process(f);
        ASSERT_EQ(1u, cl.calls.size());
        const kytFrameDataEvent& ev = cl.calls[0];
        EXPECT_EQ(c.kind, ev.nFrameDataBitMap);
        EXPECT_EQ(c.feed ? 1 : 0, afe_double::Calls("afe_hal_getdataforaue"));
        if (c.feed) {
            EXPECT_EQ(15u, ev.NoOfStroke);
            EXPECT_EQ(9u, cl.strokeLengths[0][0]);
            EXPECT_EQ(0x11u, ev.TTWerr);
            EXPECT_EQ(0x22u, h_->sKytAueInfo.MCUTTWerr);
            EXPECT_EQ(3u, ev.CoOrdinates[2]);
        } else {
            EXPECT_EQ(0u, ev.NoOfStroke);
            EXPECT_EQ(1u, LogCount("[FWK] : There is Double tap for AUE"));
        }
        // Without the logging flag nothing is queued.
        EXPECT_EQ(0u, Events());
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeRegisterCallback(h_, client));
        SetSubState(SUB_STATE_ACTIVE);
        TearDown();
    }
    EXPECT_LE(1u, LogCount("[FWK] : There is GESTURE_ERROR for AUE  =0x11"));
}

// Holds the framework thread inside its first call until opened.
struct GateClient {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> entered{0};
    std::vector<uint16_t> kinds;
};

kytStatus gateClient(kytFrameDataEvent ev, void* user) {
    GateClient* c = static_cast<GateClient*>(user);
    ++c->entered;
    std::unique_lock<std::mutex> g(c->m);
    c->cv.wait(g, [c] { return c->open; });
    c->kinds.push_back(ev.nFrameDataBitMap);
    return KYT_S_SUCCESS;
}

TEST_F(FramesTest, TouchToWakeReportsQueuedBackToBackKeepTheirKinds) {
    OpenStarted();
    GateClient cl;
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_RegisterCallback(h_, gateClient, &cl));
    SetSubState(SUB_STATE_GESTURE);
    afe_double::Frame f;
    f.type = AFE_HAL_TTW_DATA;
    f.frameType = 128;
    const uint16_t kinds[] = {AUE_DATA_DOUBLE_TAP, AUE_DATA_GESTURE_STROKES,
                              AUE_DATA_GESTURE_ERROR};
    for (uint16_t k : kinds) {
        afe_double::SetTtwDataType(k);
        f.frameId = k;
        ASSERT_TRUE(afe_double::Deliver(f));
        // The later two wait in the queue while the first is with the client.
        if (k == AUE_DATA_DOUBLE_TAP) {
            for (long i = 0; i < 200000000L && cl.entered == 0; ++i) std::this_thread::yield();
            ASSERT_EQ(1, cl.entered.load());
        }
    }
    {
        std::lock_guard<std::mutex> g(cl.m);
        cl.open = true;
    }
    cl.cv.notify_all();
    AwaitIdle();
    EXPECT_EQ(std::vector<uint16_t>(std::begin(kinds), std::end(kinds)), cl.kinds);
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeRegisterCallback(h_, gateClient));
    SetSubState(SUB_STATE_ACTIVE);
}

TEST_F(FramesTest, LoggedTouchToWakeOutputIsQueuedWithItsStrokes) {
    OpenStarted();
    LoggingOn();
    SetSubState(SUB_STATE_GESTURE);
    afe_double::SetTtwDataType(AUE_DATA_GESTURE_STROKES);
    afe_double::Frame f;
    f.type = AFE_HAL_TTW_DATA;
    f.frameType = 128;
    f.frameId = 4;
    f.edit = [](afe_hal_frame_data& r) {
        r.bIdleTTWLogging = 1;
        r.bLogTTWGestureInfo = 1;
        r.Gestures.nStrokes = 2;
        r.Gestures.nStrokeLen[0] = 1;
        r.Gestures.nStrokeLen[1] = 2;
        r.Gestures.sCoOrdpoints[2] = {7, 8};
    };
    Process(f);
    const kytEvent ev = Fetch();
    ASSERT_TRUE(ev.sLogInfoPresent);
    const std::vector<uint8_t> p = HostRead(ev);
    EXPECT_EQ(0xA800u, Le32(p, 0));
    EXPECT_EQ(0u, Le32(p, 28));  // gesture packets carry frame id 0
    // The gesture record closes the 0xA900 sub-packet.
    const size_t end = Le32(p, 8);
    EXPECT_EQ(8u, Le32(p, end - 4));
    EXPECT_EQ(7u, Le32(p, end - 8));
    SetSubState(SUB_STATE_ACTIVE);
}

TEST_F(FramesTest, TestFramesAreLoggedOnlyIntoFreeBuffers) {
    OpenStarted();
    afe_double::Frame t;
    t.type = AFE_HAL_TEST_DATA;
    t.frameId = 50;

    // Logging off: the current reference is cleared, nothing is written.
    {
        MM_ScopedLock lock(B()->mStateLock);
        B()->sCurrentTouchEvent.sLogInfoPresent = 1;
    }
    SetSubState(SUB_STATE_AFE_TEST);
    Process(t);
    EXPECT_FALSE(B()->sCurrentTouchEvent.sLogInfoPresent);
    EXPECT_EQ(0u, Events());

    // The host holds ten buffers; the test frame goes into another one and
    // the ring does not move.
    SetSubState(SUB_STATE_ACTIVE);
    LoggingOn();
    for (uint32_t id = 1; id <= 10; ++id) {
        ProcessReport(id, Report(1));
    }
    std::vector<std::vector<uint8_t>> before;
    for (int i = 0; i < 20; ++i) {
        before.push_back(HostReadBuffer(i));
    }
    SetSubState(SUB_STATE_AFE_TEST);
    Process(t);
    EXPECT_EQ(10u, LogFree());
    EXPECT_EQ(10u, Events());
    EXPECT_EQ(10, BufferOf(B()->sCurrentTouchEvent));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(before[static_cast<size_t>(i)], HostReadBuffer(i)) << "buffer " << i;
    }
    const std::vector<uint8_t> pkt = HostReadBuffer(10);
    EXPECT_EQ(0xA000u, Le32(pkt, 0));
    EXPECT_EQ(50u, Le32(pkt, 28));

    // All twenty held: nothing is written anywhere.
    {
        MM_ScopedLock lock(B()->sLogging.mLogBufferLock);
        B()->sLogging.nHostHeldMask = 0xFFFFFu;
        B()->sLogging.nFreeBuffers = 0;
    }
    before.clear();
    for (int i = 0; i < 20; ++i) {
        before.push_back(HostReadBuffer(i));
    }
    t.frameId = 51;
    Process(t);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(before[static_cast<size_t>(i)], HostReadBuffer(i)) << "buffer " << i;
    }
    EXPECT_FALSE(B()->sCurrentTouchEvent.sLogInfoPresent);
    SetSubState(SUB_STATE_ACTIVE);
}

}  // namespace
}  // namespace fwk
