// The gesture log packet in the framework's log ring: its bytes as the host
// reads them, the touch event that refers to it, its refusals, and the
// stroke job writing it.
#include <string.h>

#include <ostream>
#include <string>
#include <vector>

#include "afe_hal_double.h"
#include "aue_fixture.h"
#include "fwk/kyt_log_ring.h"
#include "kdv/kdv_hooks.h"
#include "touchplat/touch_platform.h"
#include "vrex_double.h"
#include "wait_until.h"
#include "zipcall/zipcall_hooks.h"

namespace auetest {
namespace {

using sim_support::WaitUntil;

uint32_t Le32(const std::vector<uint8_t>& b, size_t off) {
    uint32_t v = 0;
    memcpy(&v, b.data() + off, sizeof v);
    return v;
}

// A trajectory of strokes with these lengths; point k is (1000 + k, 2000 + k).
StrokesTouchTrajectory Trajectory(const std::vector<int>& lens) {
    StrokesTouchTrajectory t;
    memset(&t, 0, sizeof t);
    t.nNumStrokes = static_cast<int32_t>(lens.size());
    int k = 0;
    for (size_t s = 0; s < lens.size() && s < AUE_STROKE_MAX_STROKES; ++s) {
        t.aStrokeLen[s] = lens[s];
        for (int i = 0; i < lens[s] && k < AUE_STROKE_MAX_POINTS; ++i, ++k) {
            t.aTouchPt[k] = {1000 + k, 2000 + k};
        }
    }
    return t;
}

class LogPacketTest : public AueTest {
  public:
    KytCtxt_bImg* B() const { return kyt_->pBImgCtxt; }

  protected:
    void LoggingOn() { ASSERT_EQ(KYT_S_SUCCESS, Kyt_ToggleLogging(kyt_, 1)); }
    uint32_t Events() const {
        PqHandle* q = B()->mTouchEventQ;
        MM_ScopedLock lock(q->QueueMutex);
        return PQ_GetSize(q);
    }
    uint32_t LogFree() const {
        MM_ScopedLock lock(B()->sLogging.mLogBufferLock);
        return B()->sLogging.nFreeBuffers;
    }
    kytEvent Fetch() {
        kytEvent ev;
        memset(&ev, 0, sizeof ev);
        EXPECT_EQ(KYT_S_SUCCESS, Kyt_GetTouchEvent(kyt_, &ev));
        return ev;
    }
    std::vector<uint8_t> HostRead(const kytEvent& ev) const {
        std::vector<uint8_t> b(static_cast<size_t>(ev.sLogEventInfo.pBufMemLen));
        EXPECT_EQ(0, zipcall_hooks_host_read(ev.sLogEventInfo.pBufMem, b.data(), b.size()));
        return b;
    }
    // The framework's own event, which the logger must leave alone.
    void MarkCurrentEvent() {
        MM_ScopedLock lock(B()->mStateLock);
        kytEvent& ev = B()->sCurrentTouchEvent;
        ev.sTouchEvent.frameID = 0x5A5A;
        ev.sLogInfoPresent = 1;
        ev.sLogEventInfo.pBufMemLen = 77;
    }
    void ExpectCurrentEventUntouched() {
        MM_ScopedLock lock(B()->mStateLock);
        const kytEvent& ev = B()->sCurrentTouchEvent;
        EXPECT_EQ(0x5A5Au, ev.sTouchEvent.frameID);
        EXPECT_TRUE(ev.sLogInfoPresent);
        EXPECT_EQ(77, ev.sLogEventInfo.pBufMemLen);
    }
};

TEST_F(LogPacketTest, OneStrokeTouchToWakePacketAsTheHostReadsIt) {
    OpenEngine();
    LoggingOn();
    MarkCurrentEvent();
    const StrokesTouchTrajectory t = Trajectory({10});
    Aue_Stroke_formLogPacket(aue_, &t, STROKE_SYMBOL_ID_CIRCLE, 1);
    Aue_Stroke_formLogPacket(aue_, &t, STROKE_SYMBOL_ID_CIRCLE, 1);
    ExpectCurrentEventUntouched();
    ASSERT_EQ(2u, Events());
    EXPECT_EQ(18u, LogFree());

    const kytEvent ev = Fetch();
    ASSERT_TRUE(ev.sLogInfoPresent);
    EXPECT_EQ(0, ev.sTouchEvent.sTouchOutput.numFrame);
    EXPECT_EQ(B()->sLogging.sLogParameters.Vapps, ev.sLogEventInfo.pBufMem);
    ASSERT_EQ(188, ev.sLogEventInfo.pBufMemLen);
    const std::vector<uint8_t> p = HostRead(ev);
    const uint32_t number = Le32(p, 4);
    const std::vector<uint32_t> head = {
        0x50657541u, number, 188, 0x74736547u, 176, 1,   168, 1, 28, STROKE_SYMBOL_ID_CIRCLE,
        0x00575454u, 0,      1,   1,           2,   132, 124};
    for (size_t w = 0; w < head.size(); ++w) EXPECT_EQ(head[w], Le32(p, 4 * w)) << "word " << w;
    for (uint32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(1000 + k, Le32(p, 68 + 12 * k));
        EXPECT_EQ(2000 + k, Le32(p, 72 + 12 * k));
        EXPECT_EQ(0u, Le32(p, 76 + 12 * k));
    }
    // The second packet: the next buffer and the next number.
    const kytEvent ev2 = Fetch();
    EXPECT_EQ(B()->sLogging.sLogParameters.Vapps + B()->sLogging.sLogParameters.bufSize,
              ev2.sLogEventInfo.pBufMem);
    EXPECT_EQ(number + 1, Le32(HostRead(ev2), 4));
}

TEST_F(LogPacketTest, StrokesTakeTheirPointsInOrderAndNoSymbolIsLogged) {
    OpenEngine();
    LoggingOn();
    const StrokesTouchTrajectory t = Trajectory({3, 4});
    Aue_Stroke_formLogPacket(aue_, &t, STROKE_SYMBOL_ID_INVALID, 0);
    ASSERT_EQ(1u, Events());
    const std::vector<uint8_t> p = HostRead(Fetch());
    ASSERT_EQ(56u + 12 + 36 + 12 + 48, p.size());
    EXPECT_EQ(0xFFFFu, Le32(p, 36));
    EXPECT_EQ(0x56544341u, Le32(p, 40));  // "ACTV"
    EXPECT_EQ(2u, Le32(p, 48));
    EXPECT_EQ(48u, Le32(p, 60));
    const size_t second = 56 + 48;
    EXPECT_EQ(2u, Le32(p, second));
    EXPECT_EQ(60u, Le32(p, second + 4));
    EXPECT_EQ(52u, Le32(p, second + 8));
    EXPECT_EQ(1003u, Le32(p, second + 12));  // the trajectory's fourth point
    EXPECT_EQ(2006u, Le32(p, second + 12 + 36 + 4));
}

enum class Ring { kOn, kOff, kAllHeld, kSmallPanel };

struct Refusal {
    const char* name;
    std::vector<int> lens;
    Ring ring;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

const Refusal kRefusals[] = {
    {"logging off", {10}, Ring::kOff},
    {"no free buffer", {10}, Ring::kAllHeld},
    {"larger than a ring buffer", std::vector<int>(15, 24), Ring::kSmallPanel},  // 4,556 bytes
    {"16 strokes", std::vector<int>(16, 1), Ring::kOn},
    {"negative length", {3, -1}, Ring::kOn},
    {"361 points", {300, 61}, Ring::kOn},
};

class LogPacketRefusalTest : public LogPacketTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LogPacketRefusalTest, NothingIsQueuedAndTheFrameworkEventStays) {
    const Refusal& c = GetParam();
    SCOPED_TRACE(c.name);
    if (c.ring == Ring::kSmallPanel) {
        // A 4 x 4 panel without a visualization packet: 4,096-byte buffers.
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeInit(kyt_));
        afe_hal_hw_cap cap{};
        cap.tx_lines = 4;
        cap.rx_lines = 4;
        afe_double::SetHwCap(cap);
        vrex_double::SetVisualizationSize(0);
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(kyt_, nullptr));
        ASSERT_EQ(4096u, B()->sLogging.sLogParameters.bufSize);
        heapAtStart_ = HeapBytes();
    }
    OpenEngine();
    if (c.ring != Ring::kOff) LoggingOn();
    if (c.ring == Ring::kAllHeld) {
        MM_ScopedLock lock(B()->sLogging.mLogBufferLock);
        B()->sLogging.nHostHeldMask = 0xFFFFFu;
        B()->sLogging.nFreeBuffers = 0;
    }
    MarkCurrentEvent();
    const uint32_t freeBefore = LogFree();
    StrokesTouchTrajectory t = Trajectory(c.lens);
    t.nNumStrokes = static_cast<int32_t>(c.lens.size());
    Aue_Stroke_formLogPacket(aue_, &t, STROKE_SYMBOL_ID_CIRCLE, 1);
    EXPECT_EQ(0u, Events());
    EXPECT_EQ(freeBefore, LogFree());
    ExpectCurrentEventUntouched();
    if (c.ring == Ring::kSmallPanel) {
        // Not a byte into the buffer either.
        std::vector<uint8_t> first(4, 0xEE);
        ASSERT_EQ(0, zipcall_hooks_host_read(B()->sLogging.sLogParameters.Vapps, first.data(),
                                             first.size()));
        EXPECT_NE(0x50657541u, Le32(first, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LogPacketRefusalTest, ::testing::ValuesIn(kRefusals));

TEST_F(LogPacketTest, StrokeJobLogsClassifiedStrokesButNotTheDoubleTap) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    LoggingOn();
    std::vector<uint8_t> body(sizeof(BlobEvent), 0);
    int uc = -1;

    // The controller's double tap: an event and no packet.
    ASSERT_TRUE(Deliver(AUE_DATA_DOUBLE_TAP));
    ASSERT_EQ(AUE_SUCCESS, AueGetEvent(aue_, AUE_UC_STROKE, &uc, body.data()));

    // A classified symbol: its event and its packet.
    StrokeEvent sym;
    memset(&sym, 0, sizeof sym);
    sym.nSymbolId = STROKE_SYMBOL_ID_M;
    sym.sTouchTrj = Trajectory({2});
    QueueStrokeEvent(sym);
    ASSERT_TRUE(Deliver(AUE_DATA_ACTIVE_FRAME));
    ASSERT_EQ(AUE_SUCCESS, AueGetEvent(aue_, AUE_UC_STROKE, &uc, body.data()));
    EXPECT_EQ(STROKE_SYMBOL_ID_M, reinterpret_cast<const StrokeEvent*>(body.data())->nSymbolId);
    ASSERT_TRUE(WaitUntil([&] { return Events() == 1; }));
    std::vector<uint8_t> p = HostRead(Fetch());
    ASSERT_EQ(56u + 12 + 24, p.size());
    EXPECT_EQ(static_cast<uint32_t>(STROKE_SYMBOL_ID_M), Le32(p, 36));
    EXPECT_EQ(0x00575454u, Le32(p, 40));

    // No symbol: nothing published, still a packet.
    sym.nSymbolId = STROKE_SYMBOL_ID_INVALID;
    QueueStrokeEvent(sym);
    ASSERT_TRUE(Deliver(AUE_DATA_ACTIVE_FRAME));
    ASSERT_TRUE(WaitUntil([&] { return Events() == 1; }));
    p = HostRead(Fetch());
    EXPECT_EQ(0xFFFFu, Le32(p, 36));
    EXPECT_EQ(0u, Events());
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// An active frame that completes no symbol yet writes no packet.
TEST_F(LogPacketTest, ActiveFrameWithoutASymbolWritesNoPacket) {
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    LoggingOn();
    const uint32_t free = LogFree();
    ASSERT_TRUE(Deliver(AUE_DATA_ACTIVE_FRAME));
    ASSERT_TRUE(WaitUntil([] { return Calls(AUE_UC_STROKE, "proc") == 1; }));
    // The job has ended once the engine answers a request.
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    EXPECT_EQ(0u, Events());
    EXPECT_EQ(free, LogFree());
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// The stroke job leaves the island image before it writes a packet, the
// logger being big-image code, and only then: not for the double tap, nor
// with host logging off.
TEST_F(LogPacketTest, StrokeJobLeavesTheIslandImageOnlyToWriteAPacket) {
    // The platform driver open, so that its calls are counted.
    uint32_t major = 0, minor = 0;
    ASSERT_EQ(RET_TS_PLATFORM_OK, touch_platform_version(&major, &minor));
    OpenEngine();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(stroke));
    auto exits = [] { return touch_drv_hook_state().uimage_exit_count; };
    StrokeEvent sym;
    memset(&sym, 0, sizeof sym);
    sym.sTouchTrj = Trajectory({2});
    const struct {
        uint8_t logging;
        uint16_t bitmap;
        uint32_t symbol;
        uint32_t packets;
    } cases[] = {
        {1, AUE_DATA_DOUBLE_TAP, STROKE_SYMBOL_ID_DOUBLE_TAP, 0},
        {1, AUE_DATA_ACTIVE_FRAME, STROKE_SYMBOL_ID_M, 1},
        {1, AUE_DATA_ACTIVE_FRAME, STROKE_SYMBOL_ID_INVALID, 1},
        {0, AUE_DATA_ACTIVE_FRAME, STROKE_SYMBOL_ID_M, 0},
        {0, AUE_DATA_ACTIVE_FRAME, STROKE_SYMBOL_ID_INVALID, 0},
    };
    uint8_t logging = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.symbol << " logging " << int{c.logging});
        if (c.logging != logging) {
            ASSERT_EQ(KYT_S_SUCCESS, Kyt_ToggleLogging(kyt_, c.logging));
        }
        logging = c.logging;
        const uint32_t before = exits();
        const int procs = Calls(AUE_UC_STROKE, "proc");
        if (c.bitmap == AUE_DATA_ACTIVE_FRAME) {
            sym.nSymbolId = static_cast<int32_t>(c.symbol);
            QueueStrokeEvent(sym);
        }
        ASSERT_TRUE(Deliver(c.bitmap));
        if (c.symbol != STROKE_SYMBOL_ID_INVALID) {
            std::vector<uint8_t> body(sizeof(BlobEvent), 0);
            int uc = -1;
            ASSERT_EQ(AUE_SUCCESS, AueGetEvent(aue_, AUE_UC_STROKE, &uc, body.data()));
            EXPECT_EQ(c.symbol, static_cast<uint32_t>(
                                    reinterpret_cast<const StrokeEvent*>(body.data())->nSymbolId));
        } else {
            ASSERT_TRUE(WaitUntil([&] { return Calls(AUE_UC_STROKE, "proc") > procs; }));
        }
        // Jobs run one after the other: once an active frame that completes
        // nothing has reached the stroke procedure, the job before it ended.
        const int fence = Calls(AUE_UC_STROKE, "proc");
        ASSERT_TRUE(Deliver(AUE_DATA_ACTIVE_FRAME));
        ASSERT_TRUE(WaitUntil([&] { return Calls(AUE_UC_STROKE, "proc") > fence; }));
        EXPECT_EQ(before + c.packets, exits());
        ASSERT_EQ(c.packets, Events());
        if (c.packets != 0) (void)Fetch();
    }
    ASSERT_EQ(AUE_SUCCESS, AueUcStopDetect(stroke));
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

// The writer sets every byte it counts, whatever the buffer held, and
// nothing past them; no strokes and all fifteen are packets too.
TEST(GestureLogWriter, EveryCountedByteIsWrittenAndNoMore) {
    const struct {
        std::vector<int> lens;
        uint32_t size;
    } cases[] = {{{2, 1}, 56 + 36 + 24}, {{}, 56}, {std::vector<int>(15, 1), 56 + 15 * 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> buf(5000, 0xAB);
        const StrokesTouchTrajectory t = Trajectory(c.lens);
        uint16_t len = 0;
        ASSERT_EQ(
            0, aue_writeLogPkt(reinterpret_cast<int8_t*>(buf.data()), nullptr, &len, &t, 0x10C, 0));
        ASSERT_EQ(c.size, len);
        EXPECT_EQ(c.size, Le32(buf, 8));
        EXPECT_EQ(0x56544341u, Le32(buf, 40));  // "ACTV"
        EXPECT_EQ(0u, Le32(buf, 44));
        EXPECT_EQ(static_cast<uint32_t>(c.lens.size()), Le32(buf, 48));
        EXPECT_EQ(1u, Le32(buf, 52));
        size_t off = 56;
        int k = 0;
        for (const int n : c.lens) {
            EXPECT_EQ(2u, Le32(buf, off));
            EXPECT_EQ(12u + 12u * static_cast<uint32_t>(n), Le32(buf, off + 4));
            off += 12;
            for (int i = 0; i < n; ++i, ++k, off += 12) {
                EXPECT_EQ(static_cast<uint32_t>(1000 + k), Le32(buf, off));
                EXPECT_EQ(static_cast<uint32_t>(2000 + k), Le32(buf, off + 4));
                EXPECT_EQ(0u, Le32(buf, off + 8));
            }
        }
        EXPECT_EQ(c.size, off);
        EXPECT_EQ(0xAB, buf[len]);
    }
}

}  // namespace
}  // namespace auetest
