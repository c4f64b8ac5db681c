// The log controls from host threads while the library works, through the
// skeleton on the simulated ZRK20H with the real algorithm library: the
// packet bound asked for while frames are being logged, the mask set from two
// threads at once, and the frame packets the host reads back (their size
// within the bound, the algorithm's packet whole, the host reader content).
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "algo/process.h"
#include "algo/visualization.h"
#include "algo/vrex_internal.h"
#include "e2e_fixture.h"
#include "logpkt/logpkt.h"
#include "zipcall/zipcall_hooks.h"

namespace e2e {
namespace {

constexpr uint32_t kFramePacket = 0xA000u;
constexpr uint32_t kAlgoPacket = 0xA600u;
constexpr int kFrames = 30;
constexpr int kFingerFrame = 6;  // the baseline settled
constexpr int kMaskCalls = 300;

uint32_t Rd32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The image sub-packet of `stage` in the algorithm's packet at `a` (`n`
// bytes): its payload and length, or null when the stage is not there.
const uint8_t* StageImage(const uint8_t* a, uint32_t n, uint32_t stage, uint32_t* len) {
    for (uint32_t at = 8; at + 8 <= n;) {
        const uint32_t id = Rd32(a + at), size = Rd32(a + at + 4);
        if (size < 8 || size > n - at || id == VREX_VISUALIZATION_FILLER_ID) break;
        if (id == stage) {
            for (uint32_t s = at + 8; s + 12 <= at + size;) {
                const uint32_t type = Rd32(a + s), ssize = Rd32(a + s + 4);
                if (ssize < 12 || ssize > at + size - s) break;
                if (type == VREX_VISUALIZATION_SUB_IMAGE) {
                    *len = Rd32(a + s + 8) - 4;
                    return a + s + 12;
                }
                s += ssize;
            }
        }
        at += size;
    }
    return nullptr;
}

class LogControl : public E2E {};

// One host thread asks for the packet bound without pause while frames are
// logged with the blob-image stage on; every frame packet the host reads
// stays within that bound, carries the algorithm's packet whole, decodes
// with the host reader, and the stage's image holds the Tx x Rx blob image
// followed by zeros where the layout has the background lines.
TEST_F(LogControl, BoundAskedWhileFramesAreLogged) {
    Open();
    ASSERT_EQ(client_->SetLogMask(h_, VREX_VISUALIZATION_ID_AFTER_WATER_REJECTION_BLOB), 0);
    int32_t bound = 0;
    ASSERT_EQ(client_->GetLogBufSize(h_, &bound), 0);
    ASSERT_GT(bound, 0);
    const uint32_t pixels = touch_runtime.PixelNum, samples = touch_runtime.PixelNNoiseNum;
    const int algoSize = vrex_get_visualization_packet_size(Kyt()->pBImgCtxt->mAlgoHandle);
    ASSERT_GT(algoSize, 0);
    Start();

    std::atomic<bool> stop{false};
    std::atomic<int> asked{0}, wrong{0};
    std::thread asker([&] {
        while (!stop.load()) {
            int32_t b = 0;
            if (client_->GetLogBufSize(h_, &b) != 0 || b != bound) wrong.fetch_add(1);
            asked.fetch_add(1);
        }
    });
    int staged = 0;
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        if (i == kFingerFrame) {
            // A frame without a touch ends before the water rejection.
            sim::Contact finger;
            finger.path = {{board_->frames().frame_time_us(board_->model().frames()), 12.0, 7.0}};
            finger.amplitude = 900;
            finger.sigma = 0.7;
            board_->scene().add_contact(finger);
        }
        StepFrame();
        const touchd::Event ev = NextEvent();
        ASSERT_EQ(ev.logInfoPresent, 1);
        ASSERT_LE(ev.logSize, static_cast<uint32_t>(bound));
        const auto* p = static_cast<const uint8_t*>(zipcall_hooks_host_ptr(ev.logAddr, ev.logSize));
        ASSERT_NE(p, nullptr);
        const std::vector<uint8_t> pkt(p, p + ev.logSize);
        touchd::LogPacket lp;
        ASSERT_TRUE(touchd::DecodeLogPacket(pkt.data(), pkt.size(), &lp));
        EXPECT_EQ(lp.tag, kFramePacket);
        EXPECT_LE(lp.length, static_cast<uint32_t>(bound));
        EXPECT_TRUE(logpkt::Decode(pkt.data(), pkt.size(), logpkt::Options{}).ok);
        size_t at = 12;
        const uint8_t* algo = nullptr;
        for (const auto& [tag, len] : lp.subs) {
            if (tag == kAlgoPacket) {
                EXPECT_EQ(len, static_cast<uint32_t>(algoSize));
                algo = pkt.data() + at;
            }
            at += len;
        }
        ASSERT_NE(algo, nullptr) << "no algorithm packet in the frame packet";
        EXPECT_EQ(Rd32(algo + 4), static_cast<uint32_t>(algoSize));
        uint32_t len = 0;
        const uint8_t* img = StageImage(algo, static_cast<uint32_t>(algoSize),
                                        VREX_VISUALIZATION_ID_AFTER_WATER_REJECTION_BLOB, &len);
        if (img == nullptr) continue;  // the baseline frame
        ++staged;
        ASSERT_EQ(len, samples * 2);
        SettleFramework();
        for (uint32_t s = 0; s < samples; ++s) {
            const auto v = static_cast<int16_t>(img[2 * s] | img[2 * s + 1] << 8);
            ASSERT_EQ(v, s < pixels ? touch_runtime.blob_image_to_send[s] : int16_t{0})
                << "sample " << s;
        }
    }
    stop.store(true);
    asker.join();
    EXPECT_GT(staged, 0);
    EXPECT_GT(asked.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

// Two host threads set the mask at once on an instance not yet initialised;
// Init keeps one of their masks, and a mask set after it reaches the library.
TEST_F(LogControl, MaskSetFromTwoThreads) {
    ASSERT_EQ(client_->OpenSys(&h_), 0);
    opened_ = true;
    uint32_t bitmap = 0;
    ASSERT_EQ(client_->SetParams(h_, Packet(-1), &bitmap), 0);
    const auto setter = [&](uint32_t mask) {
        return std::thread([&, mask] {
            for (int i = 0; i < kMaskCalls; ++i) {
                // Before Init the library has no instance to take the mask.
                const int rc = client_->SetLogMask(h_, mask);
                EXPECT_TRUE(rc == 0 || rc == 1) << rc;
            }
        });
    };
    std::thread a = setter(VREX_VISUALIZATION_ID_BASELINE);
    std::thread b = setter(VREX_VISUALIZATION_ID_AFTER_BASELINE);
    a.join();
    b.join();
    ASSERT_EQ(client_->Init(h_), 0);
    inited_ = true;
    const uint32_t kept = Kyt()->pBImgCtxt->sLogging.nLogMask;
    EXPECT_TRUE(kept == VREX_VISUALIZATION_ID_BASELINE ||
                kept == VREX_VISUALIZATION_ID_AFTER_BASELINE)
        << kept;
    // With the instance there, the mask reaches the library.
    ASSERT_EQ(client_->SetLogMask(h_, VREX_VISUALIZATION_ID_AFTER_DISPLAY_NOISE_FILTER), 0);
    EXPECT_EQ(Kyt()->pBImgCtxt->sLogging.nLogMask,
              uint32_t{VREX_VISUALIZATION_ID_AFTER_DISPLAY_NOISE_FILTER});
}

}  // namespace
}  // namespace e2e
