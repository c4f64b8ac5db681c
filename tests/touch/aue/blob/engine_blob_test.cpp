// The blob use case end to end in the gesture engine: baselined frames
// handed to the engine's frame client on a framework instance, processed on
// the engine's thread with the reference configuration, and the events the
// host fetches with AueGetEvent.
#include <gtest/gtest.h>
#include <string.h>

#include <future>
#include <memory>
#include <vector>

#include "afe_hal_double.h"
#include "algocfg/algocfg.h"
#include "aue/aue_internal.h"
#include "auecfg/auecfg.h"
#include "blob_frames.h"
#include "cfgpkt/cfgpkt.h"
#include "dak/dak_hooks.h"
#include "fwk/kyt_api.h"
#include "named_cases.h"
#include "rovo/rovo_hooks.h"
#include "vrex_double.h"
#include "zipcall/zipcall_hooks.h"

namespace {

using blob_frames::Blob;
using cfgpkt::Entry;
using cfgpkt::SubPacket;

// Two threads meet in these tests: the test thread pushes synthetic finger frames into the
// callback held by the framework handle, while a std::async thread waits in the event fetch.
// BlobEngine builds the stack bottom up in SetUp and takes it down in reverse. The tests drive it
// through Next, which delivers one frame repeatedly until one event comes back. Time is a virtual
// clock that Next moves 10 ms per frame, so press times pass in counted frames. Finger positions
// derive from the opened engine's line counts.
constexpr uint64_t kTicksPerMs = 19200;

cfgpkt::Bytes Packet(std::vector<SubPacket> subs) {
    return cfgpkt::Blob({cfgpkt::Packet(std::move(subs))}).Build();
}

class BlobEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        afe_double::Reset();
        vrex_double::Reset();
        zipcall_hooks_reset();
        dak_hook_log_clear();
        // The virtual clock starts at 5000 ms, expressed in ticks, and from here on the test moves
        // it only in Next.
        rovo_hook_clock_virtual(true, 5000 * kTicksPerMs);
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &kyt_));
        cfgpkt::Bytes fw =
            Packet({cfgpkt::MetaSubPacket(1, 0), algocfg::ReferenceSubPacket(),
                    SubPacket(KYT_SUBPKT_ID_PLATFORM, {Entry::U32(1, 1)}),
                    SubPacket(KYT_SUBPKT_ID_FRAMEWORK,
                              {Entry::U32(0, 1), Entry::U32(1, 1), Entry::I32(0x100, 3000),
                               Entry::I32(0x101, 7), Entry::U32(0x404, 200)})});
        kytSetParams p{fw.data(), static_cast<int>(fw.size())};
        uint32_t mask = 0xFFFF;
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_SetParams(kyt_, &p, &mask));
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(kyt_, nullptr));
        AueVer v{1, 0};
        ASSERT_EQ(AUE_SUCCESS, AueOpen(&v, kyt_, &aue_));
        ASSERT_EQ(AUE_SUCCESS, AueInit(aue_));
        // x counts Rx lines and y counts Tx lines. Both are read from the opened engine, so
        // frameOf and quiet give usable frames only after this point.
        w_ = static_cast<uint16_t>(aue_->sParams.numRxLine);
        h_ = static_cast<uint16_t>(aue_->sParams.numTxLine);
        cfgpkt::Bytes cfg = Packet({auecfg::ReferenceSubPacket()});
        AueCfgParamPkt pkt{cfg.data(), static_cast<int>(cfg.size())};
        ASSERT_EQ(AUE_SUCCESS, AueUcInit(AUE_UC_BLOB, aue_, &pkt, &blob_));
        ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(blob_));
    }
    // Runs even when an ASSERT in SetUp failed, hence the null checks on the use case and engine
    // handles.
    void TearDown() override {
        // A fetch is still outstanding if a test ended without its event. Detection is stopped
        // first so that the fetch can return; waiting before the stop could block for good. The
        // stop below is then a second one, and it too must succeed.
        if (pending_.valid()) {
            AueUcStopDetect(blob_);
            pending_.wait();
        }
        if (blob_ != nullptr) {
            EXPECT_EQ(AUE_SUCCESS, AueUcStopDetect(blob_));
            EXPECT_EQ(AUE_SUCCESS, AueUcDeInit(blob_));
        }
        if (aue_ != nullptr) {
            EXPECT_EQ(AUE_SUCCESS, AueDeInit(aue_));
            EXPECT_EQ(AUE_SUCCESS, AueClose(aue_));
        }
        EXPECT_EQ(KYT_S_SUCCESS, Kyt_DeInit(kyt_));
        EXPECT_EQ(KYT_S_SUCCESS, Kyt_Close(kyt_));
        rovo_hook_clock_virtual(false);
    }

    std::vector<int16_t> frameOf(const std::vector<Blob>& blobs) const {
        return blob_frames::frameOf(blobs, w_, h_);
    }
    std::vector<int16_t> quiet() const { return std::vector<int16_t>(size_t{w_} * h_, 0); }

    // Plays the part of the frame source: calls the registered callback under its lock, on the
    // test's thread. Returns false when the callback is disabled or absent, or when it refuses the
    // frame.
    bool Deliver(std::vector<int16_t>& frame) {
        kytFrameDataEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.nFrameDataBitMap = 0x08;
        ev.sBaselinedFrame.pFrameStart = frame.data();
        // The size is the number of 16-bit values, not bytes.
        ev.sBaselinedFrame.nFrameSize = static_cast<uint16_t>(frame.size());
        KytFrameDataCallback& cb = kyt_->sCallback;
        MM_ScopedLock lock(cb.mLock);
        if (cb.nEnableFlag == 0 || cb.pfCallback == nullptr) return false;
        return cb.pfCallback(ev, cb.pUserData) == KYT_S_SUCCESS;
    }

    // Hands the frame over, 10 ms apart, until the host's fetch returns an
    // event; that event (eventType 0 when none came within 200 frames).
    BlobEvent Next(std::vector<int16_t> frame) {
        // At most one fetch is outstanding. One left over from a call that ran out of frames is
        // reused here, so its event goes to the next caller instead of being lost to a second
        // fetch.
        if (!pending_.valid()) {
            pending_ = std::async(std::launch::async, [this] {
                auto ev = std::make_unique<BlobEvent>();
                int uc = -1;
                AueRet r = AueGetEvent(aue_, AUE_UC_BLOB, &uc, ev.get());
                if (r != AUE_SUCCESS) ev->eventType = 0;
                return ev;
            });
        }
        for (int i = 0; i < 200; ++i) {
            // The clock moves before the frame is handed over, so successive frames never share a
            // time. 200 rounds cover 2000 ms of virtual time, which bounds how long a press or
            // long press may take to appear.
            rovo_hook_clock_advance(10 * kTicksPerMs);
            EXPECT_TRUE(Deliver(frame));
            // Up to 20 ms of real time lets the engine's thread process the frame; a slow round
            // just delivers the same frame again. get() empties the future, so the following call
            // starts a fresh fetch.
            if (pending_.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) {
                std::unique_ptr<BlobEvent> ev = pending_.get();
                return *ev;
            }
        }
        return BlobEvent{};
    }

    kytHandle kyt_ = nullptr;
    AueHandle aue_ = nullptr;
    AueUcHandle blob_ = nullptr;
    uint16_t w_ = 0, h_ = 0;
    std::future<std::unique_ptr<BlobEvent>> pending_;
};

TEST_F(BlobEngine, FingerLaidFlatGivesDownMovesAndUp) {
    ASSERT_GT(w_, 0);
    ASSERT_GT(h_, 0);
    const float y = h_ / 2.0f;
    auto down = std::make_unique<BlobEvent>(Next(frameOf({{w_ / 2.0f, y, 90}})));
    ASSERT_EQ(down->eventType, AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(down->motionEvent.action, AUE_BLOB_ACTION_DOWN);
    EXPECT_EQ(down->motionEvent.tool, AUE_BLOB_TOOL_FINGER);
    EXPECT_EQ(down->motionEvent.historySize, 1);
    auto move = std::make_unique<BlobEvent>(Next(frameOf({{w_ / 2.0f + 2.0f, y, 90}})));
    // Masked, unlike the check on the down, because a gesture may be reported in the same event.
    ASSERT_EQ(move->eventType & AUE_BLOB_EVENT_MOTION, AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(move->motionEvent.action, AUE_BLOB_ACTION_MOVE);
    EXPECT_EQ(move->motionEvent.id, down->motionEvent.id);
    // Lifted: bridged frames may still move the box; the contact ends in an up.
    std::unique_ptr<BlobEvent> up;
    // Each empty frame may yield a move before the up, so up to five events are taken. The loop
    // runs at least once, which keeps up non-null for the checks after it.
    for (int i = 0; i < 5; ++i) {
        up = std::make_unique<BlobEvent>(Next(quiet()));
        if (up->motionEvent.action == AUE_BLOB_ACTION_UP) break;
    }
    ASSERT_EQ(up->eventType & AUE_BLOB_EVENT_MOTION, AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(up->motionEvent.action, AUE_BLOB_ACTION_UP);
    EXPECT_EQ(up->motionEvent.id, down->motionEvent.id);
}

TEST_F(BlobEngine, TwoFingersSideBySideAreOneContact) {
    const float y = h_ / 2.0f;
    // Centres at a quarter and three quarters of the width: with 16 lines, x = 4 and x = 12.
    BlobEvent down = Next(frameOf({{w_ / 4.0f, y, 90}, {w_ * 3 / 4.0f, y, 90}}));
    ASSERT_EQ(down.eventType, AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(down.motionEvent.action, AUE_BLOB_ACTION_DOWN);
    EXPECT_EQ(down.motionEvent.tool, AUE_BLOB_TOOL_TWO_FINGERS);
}

// The same frame is used for all three events, so only the passing of virtual time can bring the
// press and then the long press.
TEST_F(BlobEngine, FingerPressedAndHeld) {
    const std::vector<int16_t> f = frameOf({{w_ / 2.0f, h_ / 2.0f, 90}});
    ASSERT_EQ(Next(f).motionEvent.action, AUE_BLOB_ACTION_DOWN);
    BlobEvent press = Next(f);
    ASSERT_EQ(press.eventType, AUE_BLOB_EVENT_GESTURE);
    EXPECT_EQ(press.gestureEvent.gestureType, AUE_BLOB_GESTURE_PRESS);
    EXPECT_EQ(press.gestureEvent.toolOrientation, AUE_BLOB_ORIENTATION_VERTICAL);
    EXPECT_EQ(press.motionEvent.action, AUE_BLOB_ACTION_NONE);
    BlobEvent held = Next(f);
    ASSERT_EQ(held.eventType, AUE_BLOB_EVENT_GESTURE);
    EXPECT_EQ(held.gestureEvent.gestureType, AUE_BLOB_GESTURE_LONG_PRESS);
}

// A finger pressed, then swiped across its length by `lines` per frame
// and lifted: vertical fingers swipe along x, horizontal ones along y.
struct SwipeScene {
    const char* name;
    float deg;
    float dx, dy;  // lines per frame
    BlobToolOrientation orientation;
};
using named_cases::CaseName;
using named_cases::PrintTo;

class BlobEngineSwipe : public BlobEngine, public ::testing::WithParamInterface<SwipeScene> {};

TEST_P(BlobEngineSwipe, SwipeReportedAtTheUp) {
    const SwipeScene& sc = GetParam();
    // The start lies near the edge the finger moves away from, leaving room for six steps. With dx
    // = 1 the centre runs from x = 3 to x = 9; with dx = -1 from w_ - 4 to w_ - 10. An axis
    // without motion starts at the middle.
    const float x0 = sc.dx > 0 ? 3.0f : (sc.dx < 0 ? w_ - 4.0f : w_ / 2.0f);
    const float y0 = sc.dy > 0 ? 5.0f : (sc.dy < 0 ? h_ - 6.0f : h_ / 2.0f);
    ASSERT_EQ(Next(frameOf({{x0, y0, sc.deg}})).motionEvent.action, AUE_BLOB_ACTION_DOWN);
    // The repeated position makes the finger rest until the press is reported; the classifier
    // rejects a swipe that has no such pause at its start.
    BlobEvent press = Next(frameOf({{x0, y0, sc.deg}}));
    ASSERT_EQ(press.gestureEvent.gestureType, AUE_BLOB_GESTURE_PRESS);
    ASSERT_EQ(press.gestureEvent.toolOrientation, sc.orientation);
    // k starts at 1 because a step of 0 would repeat the resting position and give no move.
    for (int k = 1; k <= 6; ++k) {
        BlobEvent m = Next(frameOf(
            {{x0 + sc.dx * static_cast<float>(k), y0 + sc.dy * static_cast<float>(k), sc.deg}}));
        ASSERT_EQ(m.motionEvent.action, AUE_BLOB_ACTION_MOVE) << k;
    }
    auto up = std::make_unique<BlobEvent>();
    for (int i = 0; i < 5 && up->motionEvent.action != AUE_BLOB_ACTION_UP; ++i) *up = Next(quiet());
    ASSERT_EQ(up->motionEvent.action, AUE_BLOB_ACTION_UP);
    // The lift and the swipe arrive in one event, so both halves of it are valid here.
    EXPECT_EQ(up->eventType, AUE_BLOB_EVENT_BOTH);
    EXPECT_EQ(up->gestureEvent.gestureType, AUE_BLOB_GESTURE_SWIPE);
    EXPECT_EQ(up->gestureEvent.toolOrientation, sc.orientation);
    // The distances point the way the finger travelled.
    EXPECT_GT(up->gestureEvent.distX * sc.dx + up->gestureEvent.distY * sc.dy, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BlobEngineSwipe,
    ::testing::Values(
        SwipeScene{"verticalFingerSwipedRight", 90, 1.0f, 0, AUE_BLOB_ORIENTATION_VERTICAL},
        SwipeScene{"verticalFingerSwipedLeft", 90, -1.0f, 0, AUE_BLOB_ORIENTATION_VERTICAL},
        SwipeScene{"horizontalFingerSwipedDown", 0, 0, 2.0f, AUE_BLOB_ORIENTATION_HORIZONTAL},
        SwipeScene{"horizontalFingerSwipedUp", 0, 0, -2.0f, AUE_BLOB_ORIENTATION_HORIZONTAL}),
    CaseName<SwipeScene>);

}  // namespace
