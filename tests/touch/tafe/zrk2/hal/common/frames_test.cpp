// Frame decoding of the shared chip module: the lane arithmetic of the
// decode, the sections behind the 2D block, the idle and noise frames, the
// ignore mask and the RX flip, on layouts built from the configuration.
#include <algorithm>

#include "common_fixture.h"

namespace zrk_common_test {
namespace {

using cfgpkt::Entry;
using cfgpkt::SubPacket;

// Tests that need a layout build one through the configuration, then hand raw frames to the module
// functions. Output buffers start out as 0x5555, so the first word still holding that value shows
// where a function stopped writing.
class Frames : public CommonTest {
  protected:
    // A layout of tx x rx lines, no partial scan, so small drive counts pass.
    void Layout(uint16_t tx, uint16_t rx, const Edit& more = nullptr) {
        // The extra edit runs after the partial count is set to 0, so a test's own edit has the
        // last word.
        Configure(Panel(tx, rx), [&](SubPacket& s, SubPacket& t) {
            Set(t, Entry::U16(0x30106, 0));
            if (more) more(s, t);
        });
        // A fatal assertion ends only this helper and not the calling test, so callers check the
        // counts in use themselves.
        ASSERT_EQ(zrk_com_initialize_config(), 0);
    }
};

// The rows pin a Q16 dot product, where the sum is shifted right by 16 with floor rounding: 32766
// x 1000 = 32766000 gives 499, and 16384 x 110 = 1802240 gives 27. Complete groups of four lines
// add up in two saturating lanes, A for positions 0 and 1 of each group and B for 2 and 3. The
// lines left over are added in wrapping 32-bit arithmetic.
TEST_F(Frames, LaneArithmeticIsBitExact) {
    // M x M is 2^30, so two such products make 2^31, one more than a signed 32-bit sum can hold. A
    // saturating lane then ends at 32767 after the shift, a wrapping sum at -32768.
    const i16 M = INT16_MIN;
    struct Row {
        const char* what;
        std::vector<i16> coef;  // decode row 0
        std::vector<i16> x;     // the raw column
        i16 want;
    } rows[] = {
        {"0x7FFE x 1",
         {0x7FFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0},
        {"0x7FFE x -1 rounds down",
         {0x7FFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         -1},
        {"0x7FFE x 1000",
         {0x7FFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         499},
        {"5 lines: a saturating lane", {M, M, 0, 0, 0}, {M, M, 0, 0, 0}, 32767},
        {"5 lines: the fifth product wraps", {M, M, 0, 0, 1}, {M, M, 0, 0, 1}, -32768},
        {"3 lines: only wrap-around", {M, M, 0}, {M, M, 0}, -32768},
        {"8 lines: lane A stays saturated",
         {M, M, 0, 0, M, M, 0, 0},
         {M, M, 0, 0, M, M, 0, 0},
         32767},
        {"4 lines: lane B on its own", {0, 0, M, M}, {0, 0, M, M}, 32767},
        {"plain sum", {16384, 16384, 16384, 16384, 16384}, {4, 8, -4, 100, 2}, 27},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row gets a fresh fixture by hand, inside the SetUp and TearDown that the framework
        // runs itself, so both must tolerate being called repeatedly in one test.
        SetUp();
        const uint16_t tu = static_cast<uint16_t>(r.coef.size());
        Layout(tu, 1);
        ASSERT_EQ(zrk21s.config.inusecfg.tx_count, tu);
        // Row 0 is replaced after Layout, so nothing the configuration writes can overwrite it.
        // With one RX line the raw frame is a single column and out[0] is row 0 times that column.
        for (unsigned k = 0; k < tu; ++k) inverse_matrix[k] = r.coef[k];
        std::vector<i16> raw(r.x), out(64, 0x5555);
        zrk_com_deconvolve_with_0D(out.data(), raw.data());
        EXPECT_EQ(out[0], r.want);
        // The standalone dot product has to agree bit for bit with the whole-frame decode,
        // including saturation and wrap-around.
        EXPECT_EQ(zrk_com_decode_dot(r.coef.data(), r.x.data(), tu), r.want);
        TearDown();
    }
}

// In the raw frame the self-capacitance values start at words 726 and 748, well apart from the 2D
// and background blocks. The parsed frame packs the sections without gaps: 2D in words 0 to 35,
// background 36 to 41, self RX 42 to 44, self TX 45 to 56. Word 57 must stay untouched.
TEST_F(Frames, SectionsBehindThe2DBlock) {
    afecfg::DemoPanel p = Panel(12, 3);
    p.bscan_pulses = 2;
    p.selfcap_rx_pulses = 1;
    Configure(p, [](SubPacket& s, SubPacket&) { Set(s, Entry::U16(0x101d1, 1)); });
    ASSERT_EQ(zrk_com_initialize_config(), 0);
    const auto& c = zrk21s.config;
    ASSERT_EQ(c.inuserawframe.bscan_data, 6);
    ASSERT_EQ(c.inuserawframe.scap_tx_data, 12);
    std::vector<i16> raw(1200, 0), out(1200, 0x5555);
    for (unsigned i = 0; i < 6; ++i) raw[36 + i] = static_cast<i16>(100 + i);    // background
    for (unsigned i = 0; i < 3; ++i) raw[726 + i] = static_cast<i16>(200 + i);   // self RX
    // Thirty raw values are supplied, but only the first twelve may reach the output, one for each
    // panel row.
    for (unsigned i = 0; i < 30; ++i) raw[748 + i] = static_cast<i16>(300 + i);  // self TX
    zrk_com_deconvolve_with_0D(out.data(), raw.data());
    const unsigned at = c.inuseparsedframe.primarycap_data;
    ASSERT_EQ(at, 36u);
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(out[at + i], 100 + static_cast<int>(i));
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(out[at + 6 + i], 200 + static_cast<int>(i));
    // Self-capacitance TX values in panel-row order: line i carries row i.
    for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(out[at + 9 + i], 300 + static_cast<int>(i));
    EXPECT_EQ(out[at + 21], 0x5555);
    // The pass-through form writes the same sections.
    std::vector<i16> copy(1200, 0x5555);
    zrk_com_convolve_with_0D(copy.data(), raw.data());
    // The comparison covers just the 21 words behind the 2D block: 6 background, 3 self RX and 12
    // self TX.
    EXPECT_TRUE(std::equal(copy.begin() + at, copy.begin() + at + 21, out.begin() + at));
}

// Two button TX lines and one button RX line extend the 10 x 4 panel to 12 x 5 lines in use. The
// output keeps the 40 panel samples and adds one value for the button.
TEST_F(Frames, NoiseFrameSumsButtonsOverAllRowsDividedByThe2DRows) {
    Layout(10, 4, [](SubPacket& s, SubPacket&) {
        Set(s, Entry::U16(0x50000, 1));
        Set(s, Entry::Bool(0x50001, 0));
        Set(s, Entry::U16(0x50002, 1));
        Set(s, U8Array(0x50003, {10, 11, N, N}));
        Set(s, U8Array(0x50004, {4, N, N, N}));
        Set(s, Entry::Bool(0x50005, 1));
        Set(s, Entry::Bool(0x50006, 1));
    });
    // The counts in use depend on the scan mode, so the switch to the noise scan comes before they
    // are checked and before the frame is processed.
    zrk_com_update_inuse_param(ZRK_NOISE_SCAN);
    const auto& c = zrk21s.config;
    ASSERT_EQ(c.inusecfg.tx_count, 12);
    ASSERT_EQ(c.inusecfg.rx_count, 5);
    ASSERT_TRUE(zrk_com_check_0D_extraction());
    std::vector<i16> raw(60), out(64, 0x5555);
    // Column 4 is the button column and holds 7 in all twelve rows; the other columns hold their
    // own index, so a misplaced sample shows up.
    for (unsigned i = 0; i < 60; ++i) raw[i] = static_cast<i16>(i % 5 == 4 ? 7 : i);
    zrk_com_process_noise_frame(out.data(), raw.data());
    for (unsigned r = 0; r < 10; ++r)
        for (unsigned col = 0; col < 4; ++col) EXPECT_EQ(out[r * 4 + col], raw[r * 5 + col]);
    // The divisor matters: 84 / 10 gives 8, while dividing by the twelve summed rows would give 7.
    EXPECT_EQ(out[40], 12 * 7 / 10);  // 84 / 10, truncated
    EXPECT_EQ(out[41], 0x5555);
}

// A partial count of 2 on three RX lines yields 2 x 3 = 6 words, copied in order; the seventh word
// must stay untouched.
TEST_F(Frames, IdleFrames) {
    Configure(Panel(12, 3), [](SubPacket&, SubPacket& t) { Set(t, Entry::U16(0x30106, 2)); });
    ASSERT_EQ(zrk_com_initialize_config(), 0);
    std::vector<i16> raw(12), out(16, 0x5555);
    for (unsigned i = 0; i < 12; ++i) raw[i] = static_cast<i16>(i + 1);
    zrk_com_extract_partialCap_with_0D(out.data(), raw.data());
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(out[i], raw[i]);
    EXPECT_EQ(out[6], 0x5555);
    // No self-capacitance pulses: the self-capacitance idle frame is empty.
    std::fill(out.begin(), out.end(), 0x5555);
    zrk_com_extract_selfCap_with_0D(out.data(), raw.data());
    EXPECT_EQ(out[0], 0x5555);
}

// Counts stored after a start's checks (a touch-controller record handed
// over while running, taken at the next scan-mode switch) still leave every
// idle row inside the driver's frame buffers: read from the raw frame,
// written to a caller's frame of the same size, the partial part converted
// in place at its offset.
TEST_F(Frames, IdleRowsStayInsideTheFrameBuffers) {
    const size_t words = ZRK_FRAME_SIZE_BYTES / 2;
    struct Row {
        const char* what;
        uint16_t tx, rx, idle_mode, partial, routing;
        uint16_t idle_after_start;  // tsc selfcp_rx_idle_scan_pulses handed over later
        bool partial_part;
    } rows[] = {
        {"self-capacitance idle, 2900 pulses", 12, 3, 4 | 16, 0, 0, 2900, false},
        {"partial idle, 9 rows x split 29", 30, 22, 2, 9, 29, 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        afecfg::DemoPanel p = Panel(r.tx, r.rx);
        p.selfcap_rx_pulses = 1;
        // The returned lambda outlives the call that made it, so idle is captured by value; r may
        // be a reference because the table row lives through the whole iteration.
        const auto edit = [&](uint16_t idle) {
            return [&r, idle](SubPacket& s, SubPacket& t) {
                Set(s, Entry::U16(0x10006, r.routing));
                Set(t, Entry::U16(0x10001, r.idle_mode));
                Set(t, Entry::U16(0x10008, idle));
                Set(t, Entry::U16(0x30106, r.partial));
            };
        };
        Configure(p, edit(1));
        ASSERT_EQ(zrk_com_initialize_config(), 0);
        std::vector<SubPacket> later = afecfg::DemoSubPackets(p);
        edit(r.idle_after_start)(later[0], later[1]);
        // Only the second packet is applied, and only after initialization has accepted a pulse
        // count of 1, so the larger count has not been through the start's checks.
        sim_support::ApplySubPackets({later[1]});
        // Confirms that the large count is stored as sent; otherwise the test would not exercise
        // the limit at all.
        ASSERT_EQ(tsc_config.scan.selfcp_rx_idle_scan_pulses, r.idle_after_start);
        // This switch takes over the new counts; the extraction calls below depend on it.
        zrk_com_update_inuse_param(ZRK_IDLE_BASELINE);

        // Raw words are all 1 and output words all 0x5555, so counting the ones gives the number
        // of words written.
        std::vector<i16> raw(words, 1), out(words, 0x5555);
        const size_t at = r.partial_part ? zrk21s.config.rawframe_partialcap_offset : 0;
        if (r.partial_part)
            zrk_com_extract_partialCap_with_0D(out.data() + at, raw.data() + at);
        else
            zrk_com_extract_selfCap_with_0D(out.data() + at, raw.data() + at);
        // Whole rows only, as many as the buffer holds.
        const size_t written = static_cast<size_t>(
            std::count(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), 1));
        EXPECT_GT(written, 0u);
        EXPECT_EQ(written % r.rx, 0u);
        EXPECT_LE(at + written, words);
        TearDown();
    }
}

// A nonzero mask entry turns the sample into 0, a zero entry copies it. A false enable flag or a
// count of 0 leaves the destination alone, samples past the count are not written, and source and
// destination may be the same buffer.
TEST_F(Frames, IgnoreMask) {
    std::vector<i16> img = {10, -20, 30, -40};
    std::vector<u8> mask = {0, 1, 0, 1};
    std::vector<i16> dst(4, 7);
    zrk_com_apply_ignore_mask(dst.data(), img.data(), mask.data(), false, 4);
    EXPECT_EQ(dst, (std::vector<i16>{7, 7, 7, 7}));
    zrk_com_apply_ignore_mask(dst.data(), img.data(), mask.data(), true, 0);
    EXPECT_EQ(dst, (std::vector<i16>{7, 7, 7, 7}));
    zrk_com_apply_ignore_mask(dst.data(), img.data(), mask.data(), true, 3);
    EXPECT_EQ(dst, (std::vector<i16>{10, 0, 30, 7}));
    zrk_com_apply_ignore_mask(img.data(), img.data(), mask.data(), true, 4);
    EXPECT_EQ(img, (std::vector<i16>{10, 0, 30, 0}));
}

// Each row is reversed on its own: the middle column of an odd width stays in place, and a single
// column changes nothing.
TEST_F(Frames, RxFlip) {
    std::vector<i16> odd = {1, 2, 3, 4, 5, 6};
    zrk_com_flip_rx_axis(odd.data(), 2, 3);
    EXPECT_EQ(odd, (std::vector<i16>{3, 2, 1, 6, 5, 4}));
    std::vector<i16> even = {1, 2, 3, 4};
    zrk_com_flip_rx_axis(even.data(), 1, 4);
    EXPECT_EQ(even, (std::vector<i16>{4, 3, 2, 1}));
    std::vector<i16> one = {1, 2};
    zrk_com_flip_rx_axis(one.data(), 2, 1);
    EXPECT_EQ(one, (std::vector<i16>{1, 2}));
}

// Processing a tag resets its operating point count, here from 3 to 0, and this call needs no
// second argument.
TEST_F(Frames, TagsAreNotCarried) {
    zrk_bscan_tag tag{};
    tag.num_op_pt = 3;
    zrk_com_process_tag(&tag, nullptr);
    EXPECT_EQ(tag.num_op_pt, 0);
}

}  // namespace
}  // namespace zrk_common_test
