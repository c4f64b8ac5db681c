// The host's log-packet reader on packets made by the library's writers,
// and on damaged packets.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "fwk/kyt_logpkt.h"
#include "logpkt/logpkt.h"

namespace {

// The match is case-sensitive and can fall anywhere in the text, so a test pins a phrase but not
// its position or its order among others.
bool has(const std::string& text, const char* needle) {
    return text.find(needle) != std::string::npos;
}

// Holds the inputs of the writers beside the parameter block. `w` keeps pointers to the members of
// this same object, so a copied Packets would still write from the original's arrays.
struct Packets {
    vrex_output_type out{};
    int16_t frame[512];
    int16_t baseline[512];
    kytLogAfeParams afe{120, 120, 0, 0, 0, 2, 250, 0, 3, 2};
    AfeHalGestureInfo gesture{};
    kytLogPktWriteParams w{};

    Packets() {
        for (int i = 0; i < 512; ++i) {
            // Only the first 8 x 8 = 64 samples go into a frame packet: they run from 0 - 5 = -5
            // to 63 - 5 = 58, the minimum and maximum the decoder must print.
            frame[i] = static_cast<int16_t>(i - 5);
            baseline[i] = 7;
        }
        out.touchOutput.numFrame = 1;
        out.touchOutput.frame[0].numTouch = 1;
        out.touchOutput.frame[0].hasTouch = true;
        out.touchOutput.frame[0].pt[0] = {4, 310, 620, 0, 0, 0, 9, 8, 0, 0, 33};
        // The points of all strokes lie end to end: stroke 0 takes the first two, (1,2) and (3,4),
        // and stroke 1 continues with (5,6).
        gesture.nStrokes = 2;
        gesture.nStrokeLen[0] = 2;
        gesture.nStrokeLen[1] = 1;
        gesture.sCoOrdpoints[0] = {1, 2};
        gesture.sCoOrdpoints[1] = {3, 4};
        gesture.sCoOrdpoints[2] = {5, 6};
        w.numTxLine = 8;
        w.numRxLine = 8;
        w.nFrameHeight = 8;
        w.nFrameWidth = 8;
        w.nFrameId = 41;
        w.nTime = 5000;
        w.afeFrameType = 2;
        w.pAfeRawFrame = frame;
        w.pAfeBaselineFrame = baseline;
        w.pAfeParams = &afe;
        w.pAlgoOutput = &out;
        // All bytes become 0xFF, so a region left alone does not read as offset 0 and size 0.
        // Idle() then gives one region a real pair.
        memset(&w.dataOffsetSize, 0xFF, sizeof(w.dataOffsetSize));
        memset(&w.baselineOffsetSize, 0xFF, sizeof(w.baselineOffsetSize));
        w.nLogBufSize = 8192;
        w.nAfeBufSize = sizeof(frame);
    }

    // The buffer starts larger than the packet and is cut to the length the writer reports,
    // because the tests take size() as the packet's exact end.
    std::vector<uint8_t> Frame() {
        std::vector<uint8_t> b(8192);
        uint16_t n = 0;
        EXPECT_EQ(KYT_S_SUCCESS, kyt_writeLogPkt(reinterpret_cast<int8_t*>(b.data()), &w, &n));
        b.resize(n);
        return b;
    }
    std::vector<uint8_t> Idle() {
        // A copy of the parameters, so that the changes below do not leak into a later Frame().
        // Its pointers still lead to the shared arrays.
        kytLogPktWriteParams iw = w;
        iw.afeFrameType = 128;
        iw.pAfeBaselineFrame = nullptr;
        iw.bUseOffset = 1;
        // Offset 0 and 16 bytes of 16-bit samples: the decoder must show 8 samples for this
        // region.
        iw.dataOffsetSize.Region2D.ConcurrentSelfCapRx = {0, 16};
        iw.pGestureInfo = &gesture;
        std::vector<uint8_t> b(8192);
        uint16_t n = 0;
        EXPECT_EQ(KYT_S_SUCCESS,
                  kyt_writeLogPkt_IdleTTWLogging(reinterpret_cast<int8_t*>(b.data()), &iw, &n));
        b.resize(n);
        return b;
    }
    // Two lengths matter here: the size query gives the room to allocate, and the packet's own
    // length field, 32 bits at byte 8, gives the part to keep.
    std::vector<uint8_t> Meta() {
        afe_hal_power_mode_capability caps[AFE_HAL_POWER_MODE_MAX] = {};
        caps[2].enabled = true;
        caps[2].noise_mode[0] = {3, 2};
        kytLogMetaDataParams p{caps};
        uint32_t need = 0;
        kyt_getLogMetaDataPktSize(&need);
        std::vector<uint8_t> b(need);
        EXPECT_EQ(KYT_S_SUCCESS, kyt_writeLogMetaDataPkt(b.data(), &p, need));
        uint32_t len = 0;
        memcpy(&len, b.data() + 8, 4);
        b.resize(len);
        return b;
    }
};

TEST(LogDump, ReadsEveryKindOfPacket) {
    Packets p;
    std::vector<uint8_t> frame = p.Frame();
    size_t used = 0;
    std::string t = logpkt::Decode(frame.data(), frame.size(), &used);
    // The decoder must report the whole packet as consumed, which a reader of several packets in a
    // row needs to find the next one.
    EXPECT_EQ(frame.size(), used);
    EXPECT_TRUE(has(t, "(frame)")) << t;
    EXPECT_TRUE(has(t, "frame info: frame 41 time 5000 width 8 height 8")) << t;
    EXPECT_TRUE(has(t, "touch 0: id 4, 1 output frames, x,y (310,620)")) << t;
    EXPECT_TRUE(has(t, "area 33")) << t;
    EXPECT_TRUE(has(t, "sub-packet 0xA200 AFE data (flat)")) << t;
    EXPECT_TRUE(has(t, "burst freq 250")) << t;
    EXPECT_TRUE(has(t, "mutual frame (type 2): 128 bytes, 64 samples, min -5 max 58, first: -5 -4"))
        << t;
    EXPECT_TRUE(has(t, "baseline: 128 bytes, 64 samples, min 7 max 7")) << t;

    std::vector<uint8_t> idle = p.Idle();
    t = logpkt::Decode(idle.data(), idle.size());
    EXPECT_TRUE(has(t, "(idle/touch-to-wake)")) << t;
    EXPECT_TRUE(has(t, "touch-to-wake frame (type 128):")) << t;
    EXPECT_TRUE(has(t, "region 2 (2D self-cap Rx): 16 bytes, 8 samples")) << t;
    EXPECT_TRUE(has(t, "stroke 0: 2 points (1,2) (3,4)")) << t;
    EXPECT_TRUE(has(t, "stroke 1: 1 points (5,6)")) << t;

    std::vector<uint8_t> meta = p.Meta();
    t = logpkt::Decode(meta.data(), meta.size());
    EXPECT_TRUE(has(t, "(metadata)")) << t;
    EXPECT_TRUE(has(t, "power mode 2 (active):")) << t;
    EXPECT_TRUE(has(t, "noise mode 0: 3 classes, 2 operating points per class")) << t;
    EXPECT_TRUE(has(t, "algorithm state-logging descriptor, 372 bytes")) << t;
}

TEST(LogDump, DamagedPacketsAreReportedNotOverread) {
    Packets p;
    std::vector<std::vector<uint8_t>> packets = {p.Frame(), p.Idle(), p.Meta()};
    // A fixed seed makes the same damaged packets on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (const std::vector<uint8_t>& good : packets) {
        // The cuts run from the empty packet up to and including the whole one, for which only a
        // non-empty text is asked.
        for (size_t cut = 0; cut <= good.size(); ++cut) {
            // An exact-size copy, so a sanitizer sees any read past it.
            std::vector<uint8_t> b(good.begin(), good.begin() + static_cast<long>(cut));
            const std::string t = logpkt::Decode(b.data(), b.size());
            EXPECT_FALSE(t.empty());
            if (cut < good.size()) {
                EXPECT_TRUE(has(t, "malformed") || has(t, "truncated")) << cut;
            }
        }
        // Overwritten bytes may land in sample data or keep their old value, so the result can
        // still be a valid packet. Hence this loop asks for some text, not for an error.
        for (int round = 0; round < 2000; ++round) {
            std::vector<uint8_t> b = good;
            for (int k = 0; k < 4; ++k) {
                // Unsigned arithmetic wraps at 32 bits by definition. The position comes from the
                // bits above the lowest eight, the new byte from the top eight.
                seed = seed * 1103515245u + 12345u;
                b[(seed >> 8) % b.size()] = static_cast<uint8_t>(seed >> 24);
            }
            EXPECT_FALSE(logpkt::Decode(b.data(), b.size()).empty());
        }
    }
    // A null pointer with a non-zero length must be answered without reading any of the 100 bytes
    // claimed.
    EXPECT_TRUE(has(logpkt::Decode(nullptr, 100), "no container header"));
}

}  // namespace
