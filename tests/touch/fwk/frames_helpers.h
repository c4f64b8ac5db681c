// Helpers of the frame-path tests: scripted reports, frames handed through
// the double's callbacks, waiting until the framework thread is done with
// them, and reads of the log ring under its lock.
#pragma once

#include <string.h>

#include <thread>
#include <vector>

#include "fwk_fixture.h"
#include "fwk/kyt_log_ring.h"
#include "zipcall/zipcall_hooks.h"

namespace fwk {

// One output frame with `touches` contacts (ids 1..n), or a touch-free one.
inline vrex_output_type Report(int touches, bool dropped = false, uint8_t button = 0) {
    vrex_output_type o;
    memset(&o, 0, sizeof(o));
    o.touchOutput.numFrame = 1;
    vrex_touch_output_frame_type& f = o.touchOutput.frame[0];
    f.hasTouch = touches > 0;
    f.isDropFrame = dropped;
    f.numTouch = touches;
    f.buttonStatus = button;
    for (int i = 0; i < touches && i < VREX_MAX_TOUCHES; ++i) {
        f.pt[i].id = i + 1;
        f.pt[i].x = 10 * (i + 1);
        f.pt[i].y = 20 * (i + 1);
    }
    return o;
}

inline vrex_output_type NoiseRequest(uint16_t scanMode, uint16_t opPt) {
    vrex_output_type o = Report(0);
    o.envOutput.afeSettingChangeInd = AFE_SETTING_TO_REQUESTED_SETTING;
    o.envOutput.requestedAfeSetting.scanMode = scanMode;
    o.envOutput.requestedAfeSetting.opPtIndex = opPt;
    return o;
}

inline afe_double::Frame Active(uint32_t id, uint32_t notify = 0) {
    afe_double::Frame f;
    f.frameId = id;
    f.notify = notify;
    return f;
}

class FramesTest : public FwkTest {
  protected:
    // Hands one frame over and waits until the thread has given it back.
    void Process(const afe_double::Frame& f) {
        ASSERT_TRUE(afe_double::Deliver(f));
        AwaitIdle();
    }
    void ProcessReport(uint32_t id, const vrex_output_type& r) {
        vrex_double::ScriptOutput(r);
        Process(Active(id));
    }
    // Every record and buffer back in its pool, nothing waiting.
    void AwaitIdle() const {
        for (long i = 0; i < 200000000L; ++i) {
            if (FreeRecords() == KYT_FRAME_POOL_SIZE && FreeBuffers() == KYT_MMAP_POOL_SIZE &&
                Queued() == 0) {
                return;
            }
            std::this_thread::yield();
        }
        FAIL() << "frames not handled";
    }
    uint32_t Events() const {
        PqHandle* q = B()->mTouchEventQ;
        MM_ScopedLock lock(q->QueueMutex);
        return PQ_GetSize(q);
    }
    kytEvent Fetch() {
        kytEvent ev;
        memset(&ev, 0, sizeof(ev));
        EXPECT_EQ(KYT_S_SUCCESS, Kyt_GetTouchEvent(h_, &ev));
        return ev;
    }
    SubStateType Sub() const {
        MM_ScopedLock lock(B()->mStateLock);
        return h_->mSubState;
    }
    uint32_t LogFree() const {
        MM_ScopedLock lock(B()->sLogging.mLogBufferLock);
        return B()->sLogging.nFreeBuffers;
    }
    uint64_t Vapps() const { return B()->sLogging.sLogParameters.Vapps; }
    uint32_t BufSize() const { return B()->sLogging.sLogParameters.bufSize; }
    // The index of the ring buffer an event refers to.
    int BufferOf(const kytEvent& ev) const {
        if (!ev.sLogInfoPresent) {
            return -1;
        }
        return static_cast<int>((ev.sLogEventInfo.pBufMem - Vapps()) / BufSize());
    }
    // What the host reads through an event's reference.
    std::vector<uint8_t> HostRead(const kytEvent& ev) const {
        std::vector<uint8_t> b(static_cast<size_t>(ev.sLogEventInfo.pBufMemLen));
        EXPECT_EQ(0, zipcall_hooks_host_read(ev.sLogEventInfo.pBufMem, b.data(), b.size()));
        return b;
    }
    std::vector<uint8_t> HostReadBuffer(int i) const {
        std::vector<uint8_t> b(BufSize());
        EXPECT_EQ(0, zipcall_hooks_host_read(Vapps() + static_cast<uint64_t>(i) * BufSize(),
                                             b.data(), b.size()));
        return b;
    }
    void LoggingOn() { ASSERT_EQ(KYT_S_SUCCESS, Kyt_ToggleLogging(h_, 1)); }
};

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t off) {
    return static_cast<uint32_t>(b[off]) | static_cast<uint32_t>(b[off + 1]) << 8 |
           static_cast<uint32_t>(b[off + 2]) << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
}

}  // namespace fwk
