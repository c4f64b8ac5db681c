// The host's log-packet reader on packets made by the library's writers,
// and on damaged packets.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "../support/text_search.h"
#include "fwk/kyt_logpkt.h"
#include "logpkt/logpkt.h"

namespace {

using testtext::Count;

bool has(const std::string& text, const char* needle) {
    return testtext::Has(text, needle);
}

// Inputs for the three packet writers, with small known values that the tests look for in the
// decoded text. Since w points at the members of this same object, a copied Packets would still
// refer to the original's arrays.
struct Packets {
    vrex_output_type out{};
    int16_t frame[512];
    int16_t baseline[512];
    kytLogAfeParams afe{120, 120, 0, 0, 0, 2, 250, 0, 3, 2};
    AfeHalGestureInfo gesture{};
    kytLogPktWriteParams w{};

    Packets() {
        for (int i = 0; i < 512; ++i) {
            // A ramp, so position and value determine each other: the 64 samples of an 8 by 8
            // frame run from -5 to 58.
            frame[i] = static_cast<int16_t>(i - 5);
            baseline[i] = 7;
        }
        out.touchOutput.numFrame = 1;
        out.touchOutput.frame[0].numTouch = 1;
        out.touchOutput.frame[0].hasTouch = true;
        out.touchOutput.frame[0].pt[0] = {4, 310, 620, 0, 0, 0, 9, 8, 0, 0, 33};
        // Stroke lengths split one flat point list: the first stroke takes (1,2) and (3,4), the
        // second takes (5,6).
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
        // All-ones entries mark a region as absent. Zeroes would not do, because offset 0 is a
        // valid place for a region.
        memset(&w.dataOffsetSize, 0xFF, sizeof(w.dataOffsetSize));
        memset(&w.baselineOffsetSize, 0xFF, sizeof(w.baselineOffsetSize));
        w.nLogBufSize = 8192;
        // The size in bytes of the whole 512-sample array, which is the limit for region offsets,
        // not the size of the 8 by 8 frame.
        w.nAfeBufSize = sizeof(frame);
    }

    std::vector<uint8_t> Frame() {
        std::vector<uint8_t> b(8192);
        uint16_t n = 0;
        EXPECT_EQ(KYT_S_SUCCESS, kyt_writeLogPkt(reinterpret_cast<int8_t*>(b.data()), &w, &n));
        // Trimmed to the written length, so the vector's end is the packet's end and the
        // truncation tests cut real content.
        b.resize(n);
        return b;
    }
    std::vector<uint8_t> Idle() {
        // Works on a copy, so the settings for the idle packet do not show up in a later Frame
        // call.
        kytLogPktWriteParams iw = w;
        iw.afeFrameType = 128;
        iw.pAfeBaselineFrame = nullptr;
        iw.bUseOffset = 1;
        // Offset 0 and 16 bytes, which the reader reports as 8 two-byte samples.
        iw.dataOffsetSize.Region2D.ConcurrentSelfCapRx = {0, 16};
        iw.pGestureInfo = &gesture;
        std::vector<uint8_t> b(8192);
        uint16_t n = 0;
        EXPECT_EQ(KYT_S_SUCCESS,
                  kyt_writeLogPkt_IdleTTWLogging(reinterpret_cast<int8_t*>(b.data()), &iw, &n));
        b.resize(n);
        return b;
    }
    std::vector<uint8_t> Meta() {
        afe_hal_power_mode_capability caps[AFE_HAL_POWER_MODE_MAX] = {};
        // One enabled power mode with one filled noise mode, so the text has a single mode to look
        // for.
        caps[2].enabled = true;
        caps[2].noise_mode[0] = {3, 2};
        kytLogMetaDataParams p{caps};
        uint32_t need = 0;
        kyt_getLogMetaDataPktSize(&need);
        std::vector<uint8_t> b(need);
        EXPECT_EQ(KYT_S_SUCCESS, kyt_writeLogMetaDataPkt(b.data(), &p, need));
        uint32_t len = 0;
        // The queried size is an upper bound for all power modes. The real length is the third
        // word of the container header, at byte 8.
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
    // The reader must consume exactly the packet; callers can use this count to step to a
    // following one.
    EXPECT_EQ(frame.size(), used);
    EXPECT_TRUE(has(t, "(frame)")) << t;
    EXPECT_TRUE(has(t, "frame info: frame 41 time 5000 width 8 height 8")) << t;
    EXPECT_TRUE(has(t, "touch 0: id 4, 1 output frames, x,y (310,620)")) << t;
    EXPECT_TRUE(has(t, "area 33")) << t;
    EXPECT_TRUE(has(t, "sub-packet 0xA200 AFE data (flat)")) << t;
    EXPECT_TRUE(has(t, "burst freq 250")) << t;
    // 8 x 8 samples of two bytes give 128 bytes, and the last sample is 63 - 5 = 58.
    EXPECT_TRUE(has(t, "mutual frame (type 2): 128 bytes, 64 samples, min -5 max 58, first: -5 -4"))
        << t;
    EXPECT_TRUE(has(t, "baseline: 128 bytes, 64 samples, min 7 max 7")) << t;

    std::vector<uint8_t> idle = p.Idle();
    t = logpkt::Decode(idle.data(), idle.size());
    EXPECT_TRUE(has(t, "(idle/touch-to-wake)")) << t;
    EXPECT_TRUE(has(t, "touch-to-wake frame (type 128):")) << t;
    // The 16-byte region set in Idle, read back under its region number.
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
    // A fixed seed gives the same damage on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (const std::vector<uint8_t>& good : packets) {
        // Covers each prefix from the empty buffer to the whole packet; the full length is
        // included but need not be reported as damaged.
        for (size_t cut = 0; cut <= good.size(); ++cut) {
            // An exact-size copy, so a sanitizer sees any read past it.
            std::vector<uint8_t> b(good.begin(), good.begin() + static_cast<long>(cut));
            const std::string t = logpkt::Decode(b.data(), b.size());
            EXPECT_FALSE(t.empty());
            if (cut < good.size()) {
                EXPECT_TRUE(has(t, "malformed") || has(t, "truncated")) << cut;
            }
        }
        for (int round = 0; round < 2000; ++round) {
            std::vector<uint8_t> b = good;
            for (int k = 0; k < 4; ++k) {
                // Unsigned arithmetic wraps by definition. The position comes from the value
                // shifted by 8 and the new byte from its top 8 bits.
                seed = seed * 1103515245u + 12345u;
                b[(seed >> 8) % b.size()] = static_cast<uint8_t>(seed >> 24);
            }
            // Random bytes may still form a readable packet, so the check asks for some text and
            // not for an error.
            EXPECT_FALSE(logpkt::Decode(b.data(), b.size()).empty());
        }
    }
    // A null buffer with a nonzero size must be reported without being read.
    EXPECT_TRUE(has(logpkt::Decode(nullptr, 100), "no container header"));
}

// Row r of the 8-wide test frame: samples 8r - 5 .. 8r + 2, minus `base`.
std::string gridRow(int r, int base) {
    std::string row;
    for (int c = 0; c < 8; ++c) {
        char cell[16];
        // Seven characters per cell, the reader's grid format. Row 0 without a base starts with -5
        // padded to seven, and row 1 starts with 3.
        snprintf(cell, sizeof(cell), "%7d", 8 * r + c - 5 - base);
        row += cell;
    }
    return row + "\n";
}

TEST(LogDump, GridPrintsEveryRowAndTheFrameMinusItsBaseline) {
    Packets p;
    struct Case {
        const char* name;
        bool regions;
        const char* deltaTitle;
    } cases[] = {
        {"flat", false, "mutual frame (type 2) minus baseline:"},
        {"regions", true,
         "mutual frame (type 2), region 1 (2D primary with background noise) minus baseline:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.regions) {
            // The packet object is shared by both cases, so the flat case has to come first: these
            // region settings are not taken back.
            p.w.bUseOffset = 1;
            // One region that covers all 64 samples, so the expected rows are the same as in the
            // flat case and just the title differs.
            p.w.dataOffsetSize.Region2D.PrimaryCapWithBackgroundNoise = {0, 128};
            p.w.baselineOffsetSize.Region2D.PrimaryCapWithBackgroundNoise = {0, 128};
        }
        const std::vector<uint8_t> frame = p.Frame();
        const logpkt::Decoded d = logpkt::Decode(frame.data(), frame.size(), logpkt::Options{true});
        EXPECT_TRUE(d.ok) << d.text;
        EXPECT_EQ(frame.size(), d.used);
        // The frame's rows in order, the baseline's (all 7), then the difference.
        size_t pos = 0;
        for (int r = 0; r < 8; ++r) {
            // Each search starts where the previous row was found, which makes the order of the
            // rows part of the check.
            pos = d.text.find(gridRow(r, 0), pos);
            ASSERT_NE(std::string::npos, pos) << r << d.text;
        }
        std::string baseRow;
        // One cell of the baseline, seven characters wide. Eight of them form the row that must
        // occur eight times, once per baseline row.
        for (int k = 0; k < 8; ++k) baseRow += "      7";
        EXPECT_EQ(8u, Count(d.text, baseRow + "\n")) << d.text;
        const size_t title = d.text.find(c.deltaTitle);
        ASSERT_NE(std::string::npos, title) << d.text;
        // The difference rows follow the title in order.
        pos = title;
        for (int r = 0; r < 8; ++r) {
            // The baseline is 7 throughout, so the first difference row runs from -12 to -5 and
            // the last from 44 to 51.
            pos = d.text.find(gridRow(r, 7), pos);
            ASSERT_NE(std::string::npos, pos) << r << d.text;
        }
        // Without the option, no grid.
        EXPECT_FALSE(has(logpkt::Decode(frame.data(), frame.size()), c.deltaTitle));
    }
}

TEST(LogDump, DamageClearsOkAndAKnownPacketSetsIt) {
    Packets p;
    for (const std::vector<uint8_t>& good : {p.Frame(), p.Idle(), p.Meta()}) {
        EXPECT_TRUE(logpkt::Decode(good.data(), good.size(), logpkt::Options{}).ok);
        // A single missing byte at the end is enough to clear ok.
        std::vector<uint8_t> cut(good.begin(), good.end() - 1);
        EXPECT_FALSE(logpkt::Decode(cut.data(), cut.size(), logpkt::Options{}).ok);
        std::vector<uint8_t> foreign = good;
        // The tag is stored low byte first, so byte 1 is its high half: 0xA000 and 0xA800 both
        // become 0xB000, which the reader must not accept.
        foreign[1] = 0xB0;  // container tag 0xB0xx
        EXPECT_FALSE(logpkt::Decode(foreign.data(), foreign.size(), logpkt::Options{}).ok);
    }
}

TEST(LogDump, SummaryGivesKindTimeGeometryAndRate) {
    Packets p;
    struct Case {
        std::vector<uint8_t> bytes;
        logpkt::Summary::Kind kind;
    } cases[] = {{p.Frame(), logpkt::Summary::kActive},
                 {p.Idle(), logpkt::Summary::kTouchToWake},
                 {p.Meta(), logpkt::Summary::kMetadata}};
    for (const Case& c : cases) {
        logpkt::Summary s;
        ASSERT_TRUE(logpkt::Summarize(c.bytes.data(), c.bytes.size(), &s));
        EXPECT_EQ(c.kind, s.kind);
        EXPECT_EQ(c.bytes.size(), s.length);
        // Metadata describes capabilities and not a frame, so the frame fields below do not apply
        // to it.
        if (c.kind == logpkt::Summary::kMetadata) continue;
        EXPECT_TRUE(s.hasFrameInfo);
        EXPECT_EQ(41u, s.frame);
        EXPECT_EQ(5000u, s.time);
        EXPECT_EQ(8u, s.width);
        EXPECT_EQ(8u, s.height);
        EXPECT_TRUE(s.hasAfeParams);
        // The report rate comes from the AFE parameters, so both frame kinds must carry them.
        EXPECT_EQ(120u, s.reportRate);
    }
    logpkt::Summary s;
    const std::vector<uint8_t> frame = p.Frame();
    // A packet cut by one byte gets no summary at all, not a partly filled one.
    EXPECT_FALSE(logpkt::Summarize(frame.data(), frame.size() - 1, &s));
    EXPECT_FALSE(logpkt::Summarize(nullptr, 100, &s));
}

}  // namespace
