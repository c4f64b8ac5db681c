// The host daemon's whole sequence through the skeleton only: open, OpenSys,
// SetParams, Init, Start, events taken by a blocked GetTouchEvent on its own
// thread, Stop with its final event, DeInit ending the blocked call, CloseSys
// and close. Frames come from the AFE double, touch reports from the
// algorithm double.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "afe_hal_double.h"
#include "rpc_fixture.h"
#include "vrex_double.h"
#include "zipcall/zipcall_hooks.h"

namespace {

// Collects what a host event thread receives.
// The log packet an event pointed at, as read when the event arrived.
struct Packet {
    std::vector<uint8_t> bytes;
    bool dspAddrReadable = false;
};

class EventThread {
  public:
    EventThread(touchd::Client& client, uint32_t handle) {
        thread_ = std::thread([this, &client, handle] {
            for (;;) {
                touchd::Event ev;
                int r = client.GetTouchEvent(handle, &ev);
                std::lock_guard<std::mutex> g(lock_);
                if (r != 0) {
                    last_ = r;
                    done_ = true;
                    cv_.notify_all();
                    return;
                }
                // The packet lives in a ring buffer the next fetch hands back
                // to the library, so it is read now, as a host would.
                Packet p;
                if (ev.logInfoPresent && ev.logSize >= 12) {
                    const auto* pkt =
                        static_cast<const uint8_t*>(zipcall_hooks_host_ptr(ev.logAddr, ev.logSize));
                    if (pkt != nullptr) p.bytes.assign(pkt, pkt + ev.logSize);
                    p.dspAddrReadable = zipcall_hooks_host_ptr(
                                            ev.logAddr - ZIPCALL_HOST_ADDR_OFFSET, 12) != nullptr;
                }
                packets_.push_back(std::move(p));
                events_.push_back(std::move(ev));
                cv_.notify_all();
            }
        });
    }
    ~EventThread() {
        if (thread_.joinable()) thread_.join();
    }
    // Blocks until n events arrived (or the thread ended).
    std::vector<touchd::Event> WaitFor(size_t n) {
        std::unique_lock<std::mutex> g(lock_);
        cv_.wait(g, [&] { return events_.size() >= n || done_; });
        return events_;
    }
    int Join() {
        thread_.join();
        return last_;
    }
    std::vector<Packet> Packets() {
        std::lock_guard<std::mutex> g(lock_);
        return packets_;
    }

  private:
    std::mutex lock_;
    std::condition_variable cv_;
    std::vector<touchd::Event> events_;
    std::vector<Packet> packets_;
    bool done_ = false;
    int last_ = 0;
    std::thread thread_;
};

vrex_output_type oneFinger(int id, int x, int y) {
    vrex_output_type out{};
    out.touchOutput.numFrame = 1;
    vrex_touch_output_frame_type& f = out.touchOutput.frame[0];
    f.hasTouch = true;
    f.numTouch = 1;
    f.pt[0].id = id;
    f.pt[0].x = x;
    f.pt[0].y = y;
    f.pt[0].major = 11;
    f.pt[0].minor = 9;
    f.pt[0].area = 30;
    return out;
}

class HostSequenceTest : public rpctest::RpcTest {
  protected:
    void SetUp() override {
        afe_double::Reset();
        vrex_double::Reset();
        rpctest::RpcTest::SetUp();
    }

    struct Outcome {
        std::vector<touchd::Event> frameEvents;  // before the stop's event
        std::vector<Packet> packets;             // one per frame event
        bool loggingOn = false;
    };

    // The whole host order. Every step after Init runs whatever happened
    // before it, so the event thread always ends.
    Outcome RunSequence(uint32_t frames, bool logging) {
        Outcome o;
        uint32_t h = 0;
        EXPECT_EQ(client_->OpenSys(&h), 0);
        uint32_t bitmap = 0xFFFFFFFFu;
        EXPECT_EQ(client_->SetParams(h, touchd::DefaultConfigPacket(), &bitmap), 0);
        EXPECT_EQ(bitmap, 0u);
        if (client_->Init(h) != 0) {
            ADD_FAILURE() << "KYT_Init failed";
            EXPECT_EQ(client_->CloseSys(h), 0);
            return o;
        }
        o.loggingOn = logging && client_->ToggleLogging(h, true) == 0;

        EventThread getter(*client_, h);
        EXPECT_EQ(client_->Start(h), 0);
        for (uint32_t i = 1; i <= frames; ++i) {
            vrex_double::ScriptOutput(oneFinger(static_cast<int>(i % 3),
                                                100 + 10 * static_cast<int>(i),
                                                200 + static_cast<int>(i)));
            afe_double::Frame f;
            f.frameId = i;
            if (!afe_double::Deliver(f)) {
                ADD_FAILURE() << "frame " << i << " not taken";
                break;
            }
            // One frame at a time: the hand-over queue is 4 deep.
            if (!vrex_double::AwaitSteps(i)) {
                ADD_FAILURE() << "frame " << i << " not processed";
                break;
            }
            // The stop discards events nobody fetched yet, so each one is
            // fetched before the next step.
            if (getter.WaitFor(i).size() < i) {
                ADD_FAILURE() << "event of frame " << i << " not fetched";
                break;
            }
        }
        // The stop's event comes after every frame event (the queue is FIFO),
        // so the getter has seen them all once it has the stop's.
        EXPECT_EQ(client_->Stop(h), 0);
        std::vector<touchd::Event> got;
        for (size_t n = 1;; ++n) {
            got = getter.WaitFor(n);
            if (got.size() < n || got.back().frameID == touchd::kStopFrameId) break;
        }
        EXPECT_FALSE(got.empty());
        if (!got.empty()) {
            EXPECT_EQ(got.back().frameID, touchd::kStopFrameId);
            EXPECT_EQ(got.back().numFrame, 1);
            got.pop_back();
        }
        o.frameEvents = got;
        o.packets = getter.Packets();
        o.packets.resize(got.size());

        // De-initialisation ends the blocked call with 3.
        EXPECT_EQ(client_->DeInit(h), 0);
        EXPECT_EQ(getter.Join(), 3);
        EXPECT_EQ(client_->CloseSys(h), 0);
        EXPECT_EQ(client_->Init(h), 1);  // the closed id is dead
        return o;
    }

    // Frame events carry the algorithm's report for their frame; with
    // logging on, each points at a packet in host memory.
    void CheckFrameEvents(const Outcome& o, uint32_t frames) {
        ASSERT_EQ(o.frameEvents.size(), frames);
        for (uint32_t i = 0; i < frames; ++i) {
            SCOPED_TRACE(i);
            const touchd::Event& ev = o.frameEvents[i];
            EXPECT_EQ(ev.frameID, i + 1);
            ASSERT_EQ(ev.numFrame, 1);
            EXPECT_EQ(ev.frame[0].numTouch, 1);
            EXPECT_EQ(ev.frame[0].hasTouch, 1);
            EXPECT_EQ(ev.frame[0].pt[0].id, static_cast<int>((i + 1) % 3));
            EXPECT_EQ(ev.frame[0].pt[0].x, 100 + 10 * static_cast<int>(i + 1));
            EXPECT_EQ(ev.frame[0].pt[0].y, 200 + static_cast<int>(i + 1));
            EXPECT_EQ(ev.frame[0].pt[0].major, 11);
            EXPECT_EQ(ev.sensorDataPresent, 0);
            // Nothing travels in the blocks the framework does not fill.
            for (size_t b = 1874; b < 2418; ++b) ASSERT_EQ(ev.raw[b], 0) << b;
            for (size_t b = 2420; b < 2424; ++b) ASSERT_EQ(ev.raw[b], 0) << b;
            if (o.loggingOn) {
                ASSERT_EQ(ev.logInfoPresent, 1);
                ASSERT_GE(ev.logSize, 12u);
                // A host address: readable through the host's view only.
                const Packet& p = o.packets[i];
                ASSERT_EQ(p.bytes.size(), ev.logSize);
                EXPECT_FALSE(p.dspAddrReadable);
                const uint8_t* pkt = p.bytes.data();
                EXPECT_EQ(zipcall::rd32(pkt, 0), 0xA000u);
                touchd::LogPacket lp;
                ASSERT_TRUE(touchd::DecodeLogPacket(pkt, ev.logSize, &lp));
                EXPECT_EQ(lp.length, ev.logSize);
            } else {
                EXPECT_EQ(ev.logInfoPresent, 0);
                for (size_t b = 2424; b < 2440; ++b) ASSERT_EQ(ev.raw[b], 0) << b;
            }
        }
    }
};

// Open to close without frames: the stop's final event reaches the blocked
// getter, the de-initialisation ends it with 3.
TEST_F(HostSequenceTest, LifecycleRunsToTheEndThroughTheSkeleton) {
    Outcome o = RunSequence(0, false);
    EXPECT_TRUE(o.frameEvents.empty());
    // And again on a new instance.
    afe_double::Reset();
    vrex_double::Reset();
    o = RunSequence(0, false);
    EXPECT_TRUE(o.frameEvents.empty());
}

TEST_F(HostSequenceTest, FrameEventsReachTheBlockedGetter) {
    constexpr uint32_t kFrames = 6;
    Outcome o = RunSequence(kFrames, false);
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(o.frameEvents.empty());
    CheckFrameEvents(o, kFrames);
}

TEST_F(HostSequenceTest, WithLoggingEachEventPointsAtAPacketInHostMemory) {
    constexpr uint32_t kFrames = 6;
    Outcome o = RunSequence(kFrames, true);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(o.loggingOn);
    ASSERT_FALSE(o.frameEvents.empty());
    CheckFrameEvents(o, kFrames);
}

}  // namespace
