// Log packet writers on small fixtures: byte layout, sizes, bounds.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "fwk/kyt_logpkt.h"
#include "dak/dak_hooks.h"

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t off) {
    // Assembles the value byte by byte, lowest first, so offsets need no alignment. The casts come
    // before the shifts, because a byte of 0x80 or more shifted by 24 would not fit in an int.
    return static_cast<uint32_t>(b[off]) | static_cast<uint32_t>(b[off + 1]) << 8 |
           static_cast<uint32_t>(b[off + 2]) << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t off) {
    return static_cast<uint16_t>(b[off] | b[off + 1] << 8);
}

AfeMemoryMappedBufferType absent() {
    // All bytes set marks each region as absent. A zeroed map would instead name regions at offset
    // 0.
    AfeMemoryMappedBufferType m;
    memset(&m, 0xFF, sizeof(m));
    return m;
}

// Prepares one 16 by 30 frame with no regions and no optional parts; tests add what they need to
// w_ and write into buf_. The packet size is a 16-bit count kept in size_, while the lengths
// inside the packet are read back with u32.
class LogPktTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dak_hook_log_clear();
        memset(&out_, 0, sizeof(out_));
        memset(&w_, 0, sizeof(w_));
        for (size_t i = 0; i < sizeof(frame_) / 2; ++i) {
            // Frame values rise from 1000 and baseline values fall from 0, so a mix-up of the two
            // or a shifted copy changes the compared bytes.
            frame_[i] = static_cast<int16_t>(1000 + i);
            baseline_[i] = static_cast<int16_t>(-static_cast<int>(i));
        }
        w_.numTxLine = 16;
        w_.numRxLine = 30;
        w_.nFrameHeight = 16;
        w_.nFrameWidth = 30;
        w_.nNoiseSenseUnitsFreqShift = 3;
        w_.nFrameId = 77;
        // The two halves differ, so a test can tell which of them ends up in the packet.
        w_.nTime = 0x1122334455667788ull;
        w_.afeFrameType = 2;
        w_.pAfeRawFrame = frame_;
        w_.pAlgoOutput = &out_;
        w_.dataOffsetSize = absent();
        w_.baselineOffsetSize = absent();
        w_.nLogBufSize = 8192;
        w_.nAfeBufSize = sizeof(frame_);
        // A filler byte that tests check after the end of the packet to prove that nothing was
        // written there.
        buf_.assign(8192, 0xEE);
    }

    kytStatus Write(bool idle = false) {
        // Reset before each write, so a size left from the previous packet cannot pass as this
        // one's.
        size_ = 0;
        int8_t* p = reinterpret_cast<int8_t*>(buf_.data());
        return idle ? kyt_writeLogPkt_IdleTTWLogging(p, &w_, &size_)
                    : kyt_writeLogPkt(p, &w_, &size_);
    }

    // Offset of the sub-packet with `tag` after the container header.
    size_t SubPacket(uint32_t tag) const {
        // The first sub-packet follows the 12-byte container header. Each length includes its own
        // 8-byte header, so adding it leads to the next tag.
        size_t off = 12;
        while (off + 8 <= u32(buf_, 8)) {
            if (u32(buf_, off) == tag) {
                return off;
            }
            off += u32(buf_, off + 4);
        }
        // Zero can mean "not found", since no sub-packet starts before offset 12.
        return 0;
    }

    void Touches(int n) {
        // Four output frames are filled, and in each the full array of points regardless of n, so
        // counts such as 14 or -2 test the writer's limit and not missing data.
        out_.touchOutput.numFrame = 4;
        for (int f = 0; f < 4; ++f) {
            out_.touchOutput.frame[f].numTouch = n;
            for (int i = 0; i < VREX_MAX_TOUCHES; ++i) {
                vrex_touch_output_point_type& p = out_.touchOutput.frame[f].pt[i];
                p.id = i + 1;
                // Frame and point both go into the coordinates: point 1 of frame 3 is (301, 601).
                p.x = 100 * f + i;
                p.y = 200 * f + i;
                p.major = 7;
                p.minor = 6;
                p.orientation = -5;
                p.hasOrientation = 1;
                p.bStylus = 1;
                p.area = 42;
            }
        }
    }

    vrex_output_type out_;
    kytLogPktWriteParams w_;
    int16_t frame_[1024];
    int16_t baseline_[1024];
    std::vector<uint8_t> buf_;
    uint16_t size_ = 0;
};

TEST_F(LogPktTest, CommonSubPacketLengthByTouchesAndOffsetUse) {
    struct Case {
        int touches;
        bool useOffset;
        // The base is 116 bytes, each touch adds 72 and the use of offsets adds 208. Three touches
        // give 332, 14 are limited to ten and give 836, and -2 counts as none.
        uint32_t len;
    } cases[] = {{0, false, 116},
                 {0, true, 324},
                 {3, false, 116 + 3 * 72},
                 {14, false, 116 + 10 * 72},
                 {-2, false, 116}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.touches << " touches, offsets " << c.useOffset);
        // Run again for each case to refill the buffer. Otherwise the 836 bytes of the 14-touch
        // case would cover the filler byte that the shorter last case checks.
        SetUp();
        Touches(c.touches);
        w_.bUseOffset = c.useOffset ? 1 : 0;
        const uint16_t len = kyt_formCommonPkt(reinterpret_cast<int8_t*>(buf_.data()), &w_);
        EXPECT_EQ(c.len, len);
        EXPECT_EQ(0xA100u, u32(buf_, 0));
        EXPECT_EQ(c.len, u32(buf_, 4));
        // The byte right after the returned length must still be filler.
        EXPECT_EQ(0xEEu, buf_[len]);
        // Touch count record after frame info (24), noise info (24), idle baseline info (16).
        EXPECT_EQ(2u, u32(buf_, 8 + 64));
        // Recovers the touch count from the length: (836 - 116) / 72 = 10, and with offsets (324 -
        // 116 - 208) / 72 = 0.
        EXPECT_EQ((c.len - 116 - (c.useOffset ? 208 : 0)) / 72, u32(buf_, 8 + 64 + 8));
    }
}

TEST_F(LogPktTest, CommonSubPacketFields) {
    Touches(2);
    out_.touchOutput.frame[0].isDropFrame = true;
    // Three of the five flags are set; the other two must come out as explicit zeroes.
    w_.sUXEvent = EVENT_GRIP_REJECTION_ENABLE | EVENT_USB_CONNECTED | EVENT_LOW_BATTERY_LEVEL;
    // Two touches: 116 + 2 * 72 = 260 bytes.
    ASSERT_EQ(116u + 144u, kyt_formCommonPkt(reinterpret_cast<int8_t*>(buf_.data()), &w_));
    // Frame info: id, low time word, width = Rx, height = Tx.
    EXPECT_EQ(0u, u32(buf_, 8));
    EXPECT_EQ(24u, u32(buf_, 12));
    EXPECT_EQ(77u, u32(buf_, 16));
    EXPECT_EQ(0x55667788u, u32(buf_, 20));
    EXPECT_EQ(30u, u32(buf_, 24));
    EXPECT_EQ(16u, u32(buf_, 28));
    // Noise frame info ends with the noise-sensing unit count.
    EXPECT_EQ(5u, u32(buf_, 32));
    EXPECT_EQ(3u, u32(buf_, 52));
    // Touch output: count, drop flag.
    EXPECT_EQ(2u, u32(buf_, 80));
    EXPECT_EQ(1u, buf_[84]);
    // Second touch record.
    const size_t t = 88 + 72;
    // Touch records start at 88, after the count and the drop flag, and are 72 bytes each, so the
    // second one is at 160.
    EXPECT_EQ(3u, u32(buf_, t));
    EXPECT_EQ(72u, u32(buf_, t + 4));
    EXPECT_EQ(4u, u32(buf_, t + 8));  // output frames
    for (uint32_t f = 0; f < 4; ++f) {
        EXPECT_EQ(static_cast<uint32_t>(100 * f + 1), u32(buf_, t + 12 + 8 * f));
        EXPECT_EQ(static_cast<uint32_t>(200 * f + 1), u32(buf_, t + 16 + 8 * f));
    }
    // Ids are the index plus one, so the second touch has id 2.
    EXPECT_EQ(2u, u32(buf_, t + 44));
    EXPECT_EQ(7u, u32(buf_, t + 48));
    EXPECT_EQ(6u, u32(buf_, t + 52));
    // The negative orientation is stored as its 32-bit two's complement pattern.
    EXPECT_EQ(static_cast<uint32_t>(-5), u32(buf_, t + 56));
    EXPECT_EQ(1u, u32(buf_, t + 60));
    EXPECT_EQ(1u, u32(buf_, t + 64));
    EXPECT_EQ(42u, u32(buf_, t + 68));
    // User-experience flags, last.
    const size_t ux = 116 + 144 - 28;
    // The record is 28 bytes long, an 8-byte header and five 4-byte flags, and ends the
    // sub-packet.
    EXPECT_EQ(14u, u32(buf_, ux));
    const uint32_t flags[5] = {1, 0, 1, 0, 1};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(flags[i], u32(buf_, ux + 8 + 4 * i));
    }
}

TEST_F(LogPktTest, FlatFrameRecordOfSixteenByThirty) {
    ASSERT_EQ(KYT_S_SUCCESS, Write());
    EXPECT_EQ(0xA000u, u32(buf_, 0));
    // The frame record has 12 bytes in front of 16 x 30 two-byte samples: 12 + 960 = 972. The
    // whole packet is then 1108 bytes.
    EXPECT_EQ(12u + 116u + 8u + 972u, u32(buf_, 8));
    EXPECT_EQ(u32(buf_, 8), size_);
    const size_t afe = SubPacket(0xA200);
    ASSERT_EQ(12u + 116u, afe);
    EXPECT_EQ(8u + 972u, u32(buf_, afe + 4));
    EXPECT_EQ(2u, u32(buf_, afe + 8));  // frame type 2
    EXPECT_EQ(972u, u32(buf_, afe + 12));
    // The inner size counts its own 4 bytes as well: 960 + 4.
    EXPECT_EQ(964u, u32(buf_, afe + 16));
    // Samples begin 20 bytes in: 8 for the sub-packet header and 12 for the record's tag, length
    // and size.
    EXPECT_EQ(0, memcmp(buf_.data() + afe + 20, frame_, 960));
    EXPECT_EQ(0xEEu, buf_[size_]);

    // AFE parameters first, the baseline last.
    kytLogAfeParams afeParams{120, 120, 0, 0, 0, 2, 250, 0, 3, 2};
    w_.pAfeParams = &afeParams;
    w_.pAfeBaselineFrame = baseline_;
    w_.afeFrameType = 16;
    ASSERT_EQ(KYT_S_SUCCESS, Write());
    const size_t a2 = SubPacket(0xA200);
    // The parameters take 48 bytes and each of the two frame records 972, which makes 2000 with
    // the header.
    EXPECT_EQ(8u + 48u + 972u + 972u, u32(buf_, a2 + 4));
    EXPECT_EQ(1u, u32(buf_, a2 + 8));
    EXPECT_EQ(48u, u32(buf_, a2 + 12));
    // The seventh parameter word, 250, is six words into the values.
    EXPECT_EQ(250u, u32(buf_, a2 + 16 + 24));
    EXPECT_EQ(3u, u32(buf_, a2 + 56));  // noise-sensing frame tag
    EXPECT_EQ(4u, u32(buf_, a2 + 56 + 972));
    EXPECT_EQ(0, memcmp(buf_.data() + a2 + 56 + 972 + 12, baseline_, 960));
    EXPECT_EQ(1u, dak_hook_log_count("[FWK] : kyt_formAfePkt() : Log baseline frame from AFE!"));
}

TEST_F(LogPktTest, RegionRecords) {
    uint8_t src[64];
    for (int i = 0; i < 64; ++i) {
        // Each byte holds its own index, so a copied byte tells which offset it came from.
        src[i] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> out(256, 0xEE);
    int8_t* dst = reinterpret_cast<int8_t*>(out.data());

    AfeMemoryMappedBufferType t = absent();
    // A map with no region present writes nothing and returns 0.
    EXPECT_EQ(0u, kyt_fillAfeEntry(dst, src, t, sizeof(src), 256));

    t.Region2D.PrimaryCapWithBackgroundNoise = {3, 5};
    // Five data bytes are padded to 8, and 12 bytes of tag, length and size go in front: 20.
    ASSERT_EQ(20u, kyt_fillAfeEntry(dst, src, t, sizeof(src), 256));
    EXPECT_EQ(1u, u32(out, 0));
    EXPECT_EQ(20u, u32(out, 4));
    // The size word keeps the unpadded count plus its own 4 bytes, 5 + 4 = 9, so a reader can tell
    // data from padding.
    EXPECT_EQ(9u, u32(out, 8));
    EXPECT_EQ(0, memcmp(out.data() + 12, src + 3, 5));

    // All nine, in packet order with their tags.
    AfeOffsetSizeType* all[] = {&t.Region2D.PrimaryCapWithBackgroundNoise,
                                &t.Region2D.ConcurrentSelfCapRx,
                                &t.Region2D.ConcurrentSelfCapTx,
                                &t.Region2D.PartialScan,
                                &t.Buttons.PrimaryCap,
                                &t.Buttons.BackgroundNoise,
                                &t.Buttons.ConcurrentSelfCapRx,
                                &t.Buttons.ConcurrentSelfCapTx,
                                &t.Buttons.PartialScan};
    for (int i = 0; i < 9; ++i) {
        *all[i] = {static_cast<int16_t>(4 * i), 4};
    }
    // Four bytes need no padding, so each record is 12 + 4 = 16 bytes.
    ASSERT_EQ(9u * 16u, kyt_fillAfeEntry(dst, src, t, sizeof(src), 256));
    // The tags do not simply count up: the partial scans are 9 and 10 although the first is
    // written fourth.
    const uint32_t tags[9] = {1, 2, 3, 9, 5, 6, 7, 8, 10};
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(tags[i], u32(out, 16 * i));
        // The first data byte equals its source offset, 4 * i, so each tag is tied to its own
        // region.
        EXPECT_EQ(static_cast<uint32_t>(4 * i), out[16 * i + 12]);
    }

    // A region reaching past its buffer, or past the room, is left out.
    t = absent();
    // This region would end at 60 + 8 = 68, past the 64 source bytes. It is skipped, and the valid
    // button region is written in its place at the start.
    t.Region2D.PrimaryCapWithBackgroundNoise = {60, 8};
    t.Buttons.PrimaryCap = {0, 8};
    EXPECT_EQ(20u, kyt_fillAfeEntry(dst, src, t, sizeof(src), 256));
    EXPECT_EQ(5u, u32(out, 0));
    out.assign(256, 0xEE);
    // The record needs 20 bytes. With room for 19 it is dropped whole, not cut, and the output
    // stays untouched.
    EXPECT_EQ(0u, kyt_fillAfeEntry(dst, src, t, sizeof(src), 19));
    EXPECT_EQ(0xEEu, out[0]);
}

TEST_F(LogPktTest, RegionFormFramePacket) {
    w_.bUseOffset = 1;
    ASSERT_EQ(KYT_S_SUCCESS, Write());
    size_t a5 = SubPacket(0xA500);
    // With offsets in use the common sub-packet is 324 bytes long even without touches, so the AFE
    // part starts at 336.
    ASSERT_EQ(12u + 324u, a5);
    EXPECT_EQ(16u, u32(buf_, a5 + 4));  // header and an empty frame record
    EXPECT_EQ(2u, u32(buf_, a5 + 8));
    EXPECT_EQ(8u, u32(buf_, a5 + 12));

    // Frame, baseline, background scan, memory dump, microcontroller state.
    w_.dataOffsetSize.Region2D.PrimaryCapWithBackgroundNoise = {0, 6};
    w_.pAfeBaselineFrame = baseline_;
    // Offsets count bytes: offset 2 with length 4 selects baseline samples 1 and 2.
    w_.baselineOffsetSize.Buttons.PrimaryCap = {2, 4};
    afe_hal_bscan_tag_type bscan{9, {1, 2, 3, 4, 5, 6}};
    w_.pAfeBscanTag = &bscan;
    const uint8_t dump[5] = {9, 8, 7, 6, 5};
    kytLogSharedMemoryInfo shm{0x100, 5, 0xAABBCCDD00112233ull};
    w_.pSharedMemory = dump;
    w_.sharedmemorySize = 5;
    w_.pMCUSharedMemParams = &shm;
    kytLogMCUParams mcu{1, 2, 3, 4, 5, 6};
    w_.pMCUParams = &mcu;
    ASSERT_EQ(KYT_S_SUCCESS, Write());
    a5 = SubPacket(0xA500);
    // From here r steps through the records by their expected lengths, so a wrong length makes the
    // following tag check fail too.
    size_t r = a5 + 8;
    EXPECT_EQ(2u, u32(buf_, r));
    // Six bytes pad to 8, which gives a 20-byte region record inside an 8-byte frame header.
    EXPECT_EQ(8u + 20u, u32(buf_, r + 4));
    EXPECT_EQ(1u, u32(buf_, r + 8));
    r += 28;
    EXPECT_EQ(4u, u32(buf_, r));
    EXPECT_EQ(8u + 16u, u32(buf_, r + 4));
    EXPECT_EQ(5u, u32(buf_, r + 8));
    // Baseline sample 1 is -1, so this reads 0xFFFF.
    EXPECT_EQ(static_cast<uint16_t>(baseline_[1]), u16(buf_, r + 20));
    r += 24;
    EXPECT_EQ(8u, u32(buf_, r));  // six operating points at most
    // The tag claims nine operating points but the array has six. The writer stores six words
    // after a 12-byte header and so never reads past the array.
    EXPECT_EQ(12u + 24u, u32(buf_, r + 4));
    EXPECT_EQ(4u + 24u, u32(buf_, r + 8));
    EXPECT_EQ(6u, u32(buf_, r + 12 + 20));
    r += 36;
    EXPECT_EQ(9u, u32(buf_, r));
    // The 5-byte dump is padded to 8 and follows 44 bytes of headers and memory parameters.
    EXPECT_EQ(44u + 8u, u32(buf_, r + 4));
    EXPECT_EQ(1u, u32(buf_, r + 8));
    EXPECT_EQ(24u, u32(buf_, r + 12));
    EXPECT_EQ(0x100u, u32(buf_, r + 16));
    // Just the low 32 bits of the 64-bit value are stored here.
    EXPECT_EQ(0x00112233u, u32(buf_, r + 24));
    EXPECT_EQ(2u, u32(buf_, r + 32));
    EXPECT_EQ(12u + 8u, u32(buf_, r + 36));
    EXPECT_EQ(8u + 4u, u32(buf_, r + 40));
    EXPECT_EQ(0, memcmp(buf_.data() + r + 44, dump, 5));
    r += 52;
    EXPECT_EQ(10u, u32(buf_, r));
    EXPECT_EQ(32u, u32(buf_, r + 4));
    EXPECT_EQ(6u, u32(buf_, r + 28));
    // The sub-packet length must reach exactly to the end of the last record, which is also the
    // end of the packet.
    EXPECT_EQ(r + 32 - a5, u32(buf_, a5 + 4));
    EXPECT_EQ(r + 32, size_);
}

TEST_F(LogPktTest, StrokesTakeTheirPointsInOrder) {
    w_.afeFrameType = 64;
    AfeHalGestureInfo g{};
    g.nStrokes = 3;
    g.nStrokeLen[0] = 4;
    g.nStrokeLen[1] = 5;
    g.nStrokeLen[2] = 6;
    // The points are one flat list without stroke marks; x gives the index, so a point assigned to
    // the wrong stroke is noticed.
    for (int i = 0; i < AFE_HAL_MAX_STROKE_POINTS; ++i) {
        g.sCoOrdpoints[i] = {static_cast<uint16_t>(i), static_cast<uint16_t>(1000 + i)};
    }
    w_.pGestureInfo = &g;
    kytLogStrokePoints pt{11, 22};
    w_.pStrokePoint = &pt;
    ASSERT_EQ(KYT_S_SUCCESS, Write(true));
    EXPECT_EQ(0xA800u, u32(buf_, 0));
    const size_t a9 = SubPacket(0xA900);
    ASSERT_NE(0u, a9);
    size_t r = a9 + 8;
    EXPECT_EQ(2u, u32(buf_, r));  // frame type 64, no region present
    EXPECT_EQ(8u, u32(buf_, r + 4));
    r += 8;
    EXPECT_EQ(12u, u32(buf_, r));
    EXPECT_EQ(22u, u32(buf_, r + 12));
    r += 16;
    EXPECT_EQ(11u, u32(buf_, r));
    // A stroke takes 12 bytes plus 8 per point: 4, 5 and 6 points give 44, 52 and 60.
    EXPECT_EQ(20u + 44u + 52u + 60u, u32(buf_, r + 4));
    EXPECT_EQ(3u, u32(buf_, r + 16));
    size_t s = r + 20;
    const uint32_t lens[3] = {44, 52, 60};
    // Runs on across the strokes and is not reset, because the second stroke starts at point 4 and
    // the third at point 9.
    uint32_t point = 0;
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(2u, u32(buf_, s));
        EXPECT_EQ(lens[j], u32(buf_, s + 4));
        EXPECT_EQ(lens[j] - 8, u32(buf_, s + 8));
        for (uint32_t k = 0; k < (lens[j] - 12) / 8; ++k, ++point) {
            EXPECT_EQ(point, u32(buf_, s + 12 + 8 * k));
            EXPECT_EQ(1000 + point, u32(buf_, s + 16 + 8 * k));
        }
        s += lens[j];
    }
    EXPECT_EQ(15u, point);

    // A feed claiming more strokes and points than the record holds.
    g.nStrokes = 40;
    for (int j = 0; j < AFE_HAL_MAX_STROKES; ++j) {
        g.nStrokeLen[j] = 20;
    }
    ASSERT_EQ(KYT_S_SUCCESS, Write(true));
    EXPECT_EQ(30u, u32(buf_, r + 16));
    // The first fifteen strokes use up 15 x 20 = 300 points. The other fifteen are still written,
    // as empty 12-byte records, and the stroke count is limited to 30.
    EXPECT_EQ(20u + 15u * (12u + 160u) + 15u * 12u, u32(buf_, r + 4));
}

TEST_F(LogPktTest, SequenceNumbersRunPerWriter) {
    ASSERT_EQ(KYT_S_SUCCESS, Write());
    const uint32_t f1 = u32(buf_, 4);
    ASSERT_EQ(KYT_S_SUCCESS, Write(true));
    const uint32_t i1 = u32(buf_, 4);
    ASSERT_EQ(KYT_S_SUCCESS, Write());
    // The idle packet written in between does not advance this counter. Differences are compared,
    // not absolute numbers, because earlier tests in the same process also use the writers.
    EXPECT_EQ(f1 + 1, u32(buf_, 4));
    ASSERT_EQ(KYT_S_SUCCESS, Write(true));
    EXPECT_EQ(i1 + 1, u32(buf_, 4));
}

TEST_F(LogPktTest, NeverWritesPastItsBuffer) {
    kytLogAfeParams afeParams{};
    w_.pAfeParams = &afeParams;
    w_.pAfeBaselineFrame = baseline_;
    uint8_t algo[300];
    memset(algo, 0x5A, sizeof(algo));
    // The algorithm's packet carries its own header.
    const uint32_t algoHdr[2] = {0xA300, sizeof(algo)};
    // Tag and length in the first 8 bytes let the walk below step over this block like any other
    // sub-packet.
    memcpy(algo, algoHdr, sizeof(algoHdr));
    w_.pAlgoLogBuffer = algo;
    w_.nAlgoLogPktSize = sizeof(algo);
    Touches(10);
    // The full packet is 12 + 836 + 2000 + 300 = 3148 bytes, so 4000 holds it and 2700 does not.
    // The values 11 and 12 sit on both sides of the container header's size.
    for (uint32_t cap : {0u, 11u, 12u, 20u, 200u, 1000u, 2000u, 2700u, 4000u}) {
        SCOPED_TRACE(::testing::Message() << "capacity " << cap);
        w_.nLogBufSize = cap;
        buf_.assign(8192, 0xEE);
        const kytStatus st = Write();
        // Checked before the status, so writes past the limit show up whether or not the call
        // reports an error.
        for (size_t i = cap; i < buf_.size(); ++i) {
            ASSERT_EQ(0xEEu, buf_[i]) << "byte " << i;
        }
        // Without room for the container header there is no packet to walk, so the status is all
        // that is left to check.
        if (cap < 12) {
            EXPECT_EQ(KYT_S_ENOSWRES, st);
            continue;
        }
        EXPECT_EQ(cap >= 4000 ? KYT_S_SUCCESS : KYT_S_ENOSWRES, st);
        // The lengths of what was written still add up.
        EXPECT_EQ(size_, u32(buf_, 8));
        EXPECT_LE(size_, cap);
        size_t off = 12;
        while (off < size_) {
            const uint32_t len = u32(buf_, off + 4);
            // A length below 8 could not include its own header and would keep the walk from
            // moving on properly.
            ASSERT_GE(len, 8u);
            ASSERT_LE(off + len, size_);
            off += len;
        }
        EXPECT_EQ(size_, off);
    }
    EXPECT_LE(1u, dak_hook_log_count("Log packet cut to"));
}

TEST_F(LogPktTest, RefusesAMissingAlgorithmOutputAndTagsUnknownFrameTypes) {
    w_.pAlgoOutput = nullptr;
    // A marker value: a refused call must leave the size as well as the buffer alone.
    size_ = 1234;
    EXPECT_EQ(KYT_S_EBADPARAM,
              kyt_writeLogPkt(reinterpret_cast<int8_t*>(buf_.data()), &w_, &size_));
    EXPECT_EQ(1234u, size_);
    EXPECT_EQ(0xEEu, buf_[0]);
    EXPECT_EQ(1u, dak_hook_log_count("[FWK] : kyt_writeLogPkt() : Invalid input parameters!"));

    w_.pAlgoOutput = &out_;
    w_.afeFrameType = 99;
    ASSERT_EQ(KYT_S_SUCCESS, Write());
    EXPECT_EQ(1u, dak_hook_log_count("[FWK] : kyt_formAfePkt() : Unknown AFE frame type!"));
    // An unknown type is logged, but the frame record is still written at its full 972 bytes.
    EXPECT_EQ(972u, u32(buf_, SubPacket(0xA200) + 12));
    w_.bUseOffset = 1;
    ASSERT_EQ(KYT_S_SUCCESS, Write());
    EXPECT_EQ(1u, dak_hook_log_count("[FWK] : kyt_formAfePktNest() : Unknown AFE frame type!"));
    // Each of the three forms has its own message, so one count per message shows which path ran.
    ASSERT_EQ(KYT_S_SUCCESS, Write(true));
    EXPECT_EQ(1u, dak_hook_log_count("[FWK] : kyt_formIdleTTWPktNest() : Unknown AFE frame type!"));
}

TEST(LogPktSize, BoundForAGeometry) {
    struct Case {
        kytLogConfigParams p;
        kytStatus st;
        uint16_t size;
    } cases[] = {
        {{16, 32, 2, 256, 16, 32, 0, 0}, KYT_S_SUCCESS, 11512},
        {{4, 4, 0, 1168, 0, 0, 0, 0}, KYT_S_SUCCESS, 5000},
        {{4, 4, 0, 0, 0, 0, 0, 6}, KYT_S_SUCCESS, 3832 + 8},
        {{0, 0, 0, 0, 0, 0, 0, 0}, KYT_S_SUCCESS, 2 * 60 + 4 + 2588 + 1056},
        // Past 16 bits: no bound, so no logging.
        {{128, 128, 8, 0, 0, 0, 0, 0}, KYT_S_EFAIL, 0},
        {{4, 4, 0, 0xFFFF, 0, 0, 0, 0}, KYT_S_EFAIL, 0},
        {{0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFF, 0xFFFF}, KYT_S_EFAIL, 0},
    };
    for (const Case& c : cases) {
        uint16_t size = 0;
        EXPECT_EQ(c.st, kyt_getLogPktSize(&c.p, &size));
        // On failure the size must read 0, so a caller that sizes its log buffers by it gets no
        // cut-off 16-bit value.
        EXPECT_EQ(c.size, size);
    }
}

TEST(LogPktMeta, PacketWithAndWithoutCapabilities) {
    uint32_t need = 0;
    ASSERT_EQ(KYT_S_SUCCESS, kyt_getLogMetaDataPktSize(&need));
    // Room for everything: 372 bytes of algorithm descriptor, and 380 for the container header, a
    // sub-packet header and five 72-byte power modes (12 + 8 + 360).
    EXPECT_EQ(372u + 380u, need);
    std::vector<uint8_t> b(need, 0xEE);

    kytLogMetaDataParams none{nullptr};
    ASSERT_EQ(KYT_S_SUCCESS, kyt_writeLogMetaDataPkt(b.data(), &none, need));
    EXPECT_EQ(0xA000u, u32(b, 0));
    EXPECT_EQ(0u, u32(b, 4));
    EXPECT_EQ(12u + 372u, u32(b, 8));
    // Without capabilities their sub-packet is left out altogether, and the descriptor follows the
    // container header directly.
    EXPECT_EQ(0xA600u, u32(b, 12));

    afe_hal_power_mode_capability caps[AFE_HAL_POWER_MODE_MAX] = {};
    kytLogMetaDataParams p{caps};
    ASSERT_EQ(KYT_S_SUCCESS, kyt_writeLogMetaDataPkt(b.data(), &p, need));
    EXPECT_EQ(0xA500u, u32(b, 12));
    // With capabilities given but no mode enabled, the sub-packet is present as a bare 8-byte
    // header.
    EXPECT_EQ(8u, u32(b, 16));
    EXPECT_EQ(0xA600u, u32(b, 20));
    EXPECT_EQ(20u + 372u, u32(b, 8));

    for (int m = 0; m < AFE_HAL_POWER_MODE_MAX; ++m) {
        caps[m].enabled = true;
        // The class count varies with the mode, so the first record can be recognised as mode 0 by
        // its single class.
        caps[m].noise_mode[0] = {static_cast<uint16_t>(m + 1), 2};
        caps[m].noise_mode[1] = {3, 4};
        caps[m].default_afe_op_pt_class = static_cast<uint16_t>(m);
        caps[m].bscan_capability = 1;
    }
    caps[1].noise_mode[1].num_of_classes = 0;  // that noise mode is left out
    ASSERT_EQ(KYT_S_SUCCESS, kyt_writeLogMetaDataPkt(b.data(), &p, need));
    // Five modes of 72 bytes, less the 16 bytes of the noise mode without classes: 352 with the
    // header.
    EXPECT_EQ(8u + 5u * 72u - 16u, u32(b, 16));
    EXPECT_EQ(380u - 16u + 372u, u32(b, 8));
    // First record: power mode 0 with both noise modes.
    EXPECT_EQ(7u, u32(b, 20));
    EXPECT_EQ(72u, u32(b, 24));
    // The inner length leaves out the record's own 8 bytes: 72 - 8.
    EXPECT_EQ(64u, u32(b, 28));
    EXPECT_EQ(0u, u32(b, 32));
    EXPECT_EQ(1u, u32(b, 36));
    EXPECT_EQ(16u, u32(b, 40));
    EXPECT_EQ(0u, u32(b, 44));
    EXPECT_EQ(1u, u16(b, 48));
    EXPECT_EQ(2u, u16(b, 50));
    EXPECT_EQ(1u, u32(b, 60));  // second noise mode
    // Two 16-byte noise mode records from 36 on end at 68. Two 12-byte records follow and end at
    // 92, where the next power mode starts.
    EXPECT_EQ(2u, u32(b, 68));  // default class record
    EXPECT_EQ(3u, u32(b, 80));  // background-scan capability record
    EXPECT_EQ(1u, u32(b, 88));
    EXPECT_EQ(56u, u32(b, 20 + 72 + 4));  // power mode 1 has one noise mode

    EXPECT_EQ(KYT_S_EBADPARAM, kyt_writeLogMetaDataPkt(nullptr, &p, need));
    EXPECT_EQ(KYT_S_EBADPARAM, kyt_writeLogMetaDataPkt(b.data(), nullptr, need));
    b.assign(need, 0xEE);
    // One byte less than the container header and the capability part need, 12 + 352 = 364. The
    // call must refuse before it writes even the first byte.
    EXPECT_EQ(KYT_S_ENOSWRES, kyt_writeLogMetaDataPkt(b.data(), &p, 380 - 16 - 1));
    EXPECT_EQ(0xEEu, b[0]);
}

}  // namespace
