// The ZRK20S island descriptor: the feed walker and its screen scaling, the
// feed reader over the controller's register file, the Kord status words,
// the mailbox command, the scan period, the chip state and the copy of the
// scan configuration.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "island_fixture.h"
#include "named_cases.h"
#include "zrkguard/zrk_guard_values.h"

namespace island_test {
namespace {

using named_cases::CaseName;
using named_cases::PrintTo;

// A feed starts with the header word. The gap word and the end word each close a stroke; what lies
// between is coordinate pairs, the TX coordinate before the RX one.
constexpr uint16_t kHdr = 0xF001;
constexpr uint16_t kGap = 0xC001;
constexpr uint16_t kEnd = 0x8000;

// A panel and its screen: channels and pixels along TX and RX.
struct Screen {
    uint16_t tx_lines, rx_lines, tx_pixels, rx_pixels;
};
// Full scale is 128 units per line, so this panel spans 1280 by 2560 units. The panel without RX
// lines has an RX span of 0 and must not lead to a division by it.
constexpr Screen k10x20{10, 20, 1280, 720};
constexpr Screen k16x32{16, 32, 2160, 1080};
constexpr Screen k10x0{10, 0, 1280, 720};

struct Options {
    bool flip_x = false, flip_y = false, swap = false;
};
constexpr Options kPlain{};
constexpr Options kFlipX{.flip_x = true};
constexpr Options kFlipY{.flip_y = true};
constexpr Options kSwap{.swap = true};

// One walk with its expected output. The name labels the test and also selects a branch in the
// test body, so renaming the 300-point case changes what is checked.
struct WalkCase {
    std::string name;
    Screen screen;
    Options options;
    std::vector<uint16_t> feed;
    std::vector<uint16_t> points;   // X, Y alternating
    std::vector<uint16_t> strokes;  // the stroke lengths recorded
};

std::vector<uint16_t> Repeat(std::vector<uint16_t> head, uint16_t word, size_t n) {
    head.insert(head.end(), n, word);
    return head;
}

// The feed has no end mark and takes 1 + 2n words: 603 for 301 points and 621 for 310.
std::vector<uint16_t> ManyPoints(size_t n) {
    std::vector<uint16_t> f{kHdr};
    for (size_t i = 0; i < n; ++i) {
        f.push_back(128);
        f.push_back(256);
    }
    return f;
}

// On the 10 by 20 panel the first pair gives X = 1280 * 720 / 2560 = 360 and Y = 320 * 1280 / 1280
// = 320. Flipping along TX turns that Y into 1280 - 320 = 960, and swapping exchanges the two
// results after scaling.
const std::vector<uint16_t> kExample{kHdr, 320, 1280, kEnd, 640, 2560, kGap};
// On the 16 by 32 panel the first pair gives X = 512 * 1080 / 4096 = 135 and Y = 1024 * 2160 /
// 2048 = 1080. The last pair sits at full scale on both axes, so flipping along RX brings its X to
// exactly 0.
const std::vector<uint16_t> kThreePoints{kHdr, 1024, 512, 512, 1024, kGap, 2048, 4096, kEnd};
// The last word is half a point and is dropped. With no mark after the complete point, no stroke
// is recorded for it either.
const std::vector<uint16_t> kDangling{kHdr, 320, 1280, 640};

// clang-format off
const WalkCase kWalks[] = {
    {"TwoStrokesOnTenByTwenty", k10x20, kPlain, kExample, {360, 320, 720, 640}, {1, 1}},
    {"FlippedAlongTx", k10x20, kFlipY, kExample, {360, 960, 720, 640}, {1, 1}},
    {"AxesSwapped", k10x20, kSwap, kExample, {320, 360, 640, 720}, {1, 1}},
    {"NoRxLinesGivesZeroX", k10x0, kPlain, kExample, {0, 320, 0, 640}, {1, 1}},
    // A separator ends its stroke as an end mark does: every length counts
    // its own stroke's points.
    {"GapEndsItsStroke", k16x32, kPlain, kThreePoints, {135, 1080, 270, 540, 1080, 2160}, {2, 1}},
    {"GapEndsItsStrokeSwapped", k16x32, kSwap, kThreePoints, {1080, 135, 540, 270, 2160, 1080},
     {2, 1}},
    {"FlippedAlongRx", k16x32, kFlipX, kThreePoints, {945, 1080, 810, 540, 0, 2160}, {2, 1}},
    {"SeparatorsOnly", k10x20, kPlain, {kHdr, 320, 1280, kGap, 640, 2560, kGap, 960, 640, kGap},
     {360, 320, 720, 640, 180, 960}, {1, 1, 1}},
    {"HeaderOnly", k10x20, kPlain, {kHdr}, {}, {}},
    {"DanglingHalfPointDropped", k10x20, kPlain, kDangling, {360, 320}, {}},
    {"StrokeMarksBeyondTheTableCut", k10x20, kPlain, Repeat({kHdr, 320, 1280}, kEnd, 40),
     {360, 320}, Repeat({1}, 0, ZRK_MAX_STROKES - 1)},
    {"ThreeHundredPointsAtMost", k10x20, kPlain, ManyPoints(301), {}, {}},
};
// clang-format on

class FeedWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FeedWalk, PointsAndStrokes) {
    const WalkCase& c = GetParam();
    // The fill value makes a write past the last expected point visible.
    std::vector<uint16_t> out(ZRK_FEED_MAX_OUT, 0xEEEE);
    AUE_Info a{};
    a.CoOrdForAUE = out.data();
    a.numTxPixel = c.screen.tx_pixels;
    a.numRxPixel = c.screen.rx_pixels;
    a.sensorFlipX = c.options.flip_x;
    a.sensorFlipY = c.options.flip_y;
    a.coordSwapXY = c.options.swap;
    a.AUEDataType = 0x5A5A;  // beside the stroke table: must stay
    // Cut to the limit before the walk, because the walker trusts the word count it is given. The
    // 603 words of the 301-point case become 602, and the word left over after 300 points is half
    // a pair.
    const uint16_t words =
        static_cast<uint16_t>(std::min<size_t>(c.feed.size(), ZRK_FEED_MAX_WORDS));
    zrk_feed_walk(&a, c.feed.data(), words, static_cast<uint16_t>(128 * c.screen.tx_lines),
                  static_cast<uint16_t>(128 * c.screen.rx_lines));

    EXPECT_EQ(a.NoOfStrokes, c.strokes.size());
    EXPECT_EQ(std::vector<uint16_t>(a.StrokeLength, a.StrokeLength + c.strokes.size()), c.strokes);
    EXPECT_EQ(a.AUEDataType, 0x5A5A);
    // The engine takes the strokes' points one after the other: the lengths
    // never add up to more points than were produced.
    size_t counted = 0;
    for (uint16_t k = 0; k < a.NoOfStrokes; ++k) counted += a.StrokeLength[k];
    // The feed size is in bytes, four for each point. Points after the last mark belong to no
    // stroke, so the sum may be smaller but not larger.
    EXPECT_LE(counted, a.FEED_SIZE / 4u);
    if (c.name == "ThreeHundredPointsAtMost") {
        // Header and 300 points fill the 602 received words; all are points.
        EXPECT_EQ(a.FEED_SIZE, ZRK_COORD_BYTES);
        EXPECT_EQ(out[0], 72);   // 256 * 720 / 2560
        EXPECT_EQ(out[1], 128);  // 128 * 1280 / 1280
        EXPECT_EQ(out[ZRK_FEED_MAX_OUT - 2], 72);
        return;
    }
    EXPECT_EQ(a.FEED_SIZE, 2 * c.points.size());
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + static_cast<long>(c.points.size())),
              c.points);
    EXPECT_EQ(out[c.points.size()], 0xEEEE) << "nothing written past the points";
}

INSTANTIATE_TEST_SUITE_P(Island, FeedWalk, ::testing::ValuesIn(kWalks), CaseName<WalkCase>);

// ---- the feed reader over the register file ----

struct ReadCase {
    std::string name;
    std::vector<uint16_t> feed;
    uint16_t size_bytes;
    uint16_t words_read;  // from the feed address
    bool limit_logged, header_logged;
    uint16_t feed_size, strokes;  // after the walk
};

// The words read are the byte size halved and rounded down, at most 602: 15 gives 7, 3 gives 1,
// and 1300 would give 650 but is cut. The header message also appears for an odd, oversized or
// tiny feed whose header word is right, and it does not stop the walk.
const ReadCase kReads[] = {
    {"TwoStrokeFeed", kExample, 14, 7, false, false, 8, 2},
    {"OddSize", kExample, 15, 7, false, true, 8, 2},
    {"WrongHeader", {0xF00F, 320, 1280, kEnd, 640, 2560, kGap}, 14, 7, false, true, 8, 2},
    {"Oversized", ManyPoints(310), 1300, 602, true, true, ZRK_COORD_BYTES, 0},
    {"BelowFourBytes", {kHdr, kGap}, 3, 1, false, true, 0, 0},
};

class FeedRead : public IslandTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FeedRead, ReadsClipsAndWalks) {
    const ReadCase& c = GetParam();
    PostFeed(c.feed, c.size_bytes);
    // Drops the traffic and log lines of posting the feed, so the lists below hold the reader's
    // own.
    Clear();
    EXPECT_EQ(chip_uimg->mcu.get_gesture_feed(), 0);
    const AUE_Info& a = pAfeCtx->AUEInfo;
    EXPECT_EQ(a.FEED_SIZE, c.feed_size);
    EXPECT_EQ(a.NoOfStrokes, c.strokes);
    // The first word is kept as received, whether or not it is the right header.
    EXPECT_EQ(a.TTWerr, c.feed[0]);
    // The comparison fixes order as well as content: the address and size come first, since the
    // third read depends on both.
    const std::vector<std::pair<uint16_t, uint16_t>> want{
        {reg::kFeedAddr, 1}, {reg::kFeedSize, 1}, {kFeedAt, c.words_read}};
    EXPECT_EQ(Reads(), want);
    EXPECT_EQ(logged("[HAL_UIMG] : zrk20s_GetCoOrds(): FEED_SIZE Exceeds Limit (1204)", 3),
              c.limit_logged ? 1u : 0u);
    char header[80];
    snprintf(header, sizeof header, "[HAL_UIMG] : zrk20s_GetCoOrds(): Header Mismatch (%x)",
             static_cast<unsigned>(c.feed[0]));
    EXPECT_EQ(logged(header, 3), c.header_logged ? 1u : 0u);
    if (c.name == "TwoStrokeFeed") {
        EXPECT_EQ(std::vector<uint16_t>(a.CoOrdForAUE, a.CoOrdForAUE + 4),
                  (std::vector<uint16_t>{360, 320, 720, 640}));
        EXPECT_EQ(a.StrokeLength[0], 1);
        EXPECT_EQ(a.StrokeLength[1], 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Island, FeedRead, ::testing::ValuesIn(kReads), CaseName<ReadCase>);

// A lost address or size read ends the reader before anything changes.
TEST_F(IslandTest, FeedReaderStopsWhenItsAddressCannotBeRead) {
    PostFeed(kExample);
    AUE_Info& a = pAfeCtx->AUEInfo;
    // Values the feed could not produce, so any change made before the failure is noticed would
    // show.
    a.FEED_SIZE = 77;
    a.NoOfStrokes = 3;
    a.StrokeLength[0] = 9;
    Clear();
    kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, 5, 1);
    EXPECT_NE(chip_uimg->mcu.get_gesture_feed(), 0);
    EXPECT_EQ(a.FEED_SIZE, 77);
    EXPECT_EQ(a.NoOfStrokes, 3);
    EXPECT_EQ(a.StrokeLength[0], 9);
    for (const auto& [addr, n] : Reads()) EXPECT_NE(addr, kFeedAt) << n;
}

// ---- Kord words, mailbox, period, state, configuration ----

TEST(IslandDescriptor, KnowsThreeKordStatusWords) {
    struct Case {
        uint16_t status;
        int result;
        uint16_t kind;
    } cases[] = {
        {kord::kDoubleTap, 0, 32}, {kord::kGesture, 0, 64}, {kord::kIdleTouch, 0, 256},
        {0xDEED, -1, 0x1111},      {0x0000, -1, 0x1111},
    };
    for (const Case& c : cases) {
        uint16_t kind = 0x1111;
        EXPECT_EQ(zrk20s_uimg.mcu.parse_status(&kind, c.status), c.result) << std::hex << c.status;
        EXPECT_EQ(kind, c.kind) << std::hex << c.status;
    }
    // A null output pointer is refused even with a known status word.
    EXPECT_EQ(zrk20s_uimg.mcu.parse_status(nullptr, kord::kDoubleTap), -1);
}

TEST_F(IslandTest, MailboxCommandWritesTheStartSequenceOnlyWhenInitialising) {
    EXPECT_EQ(chip_uimg->mcu.send_command(0x0001, true), 0);
    using W = std::vector<std::pair<uint16_t, std::vector<uint16_t>>>;
    // The write to the CPU control register comes last, after the mailbox and the command are in
    // place. Continuing later sends the command word alone.
    EXPECT_EQ(Writes(), (W{{reg::kMailboxClear, {0}},
                           {reg::kMailbox, {ZRK_KORD_MAILBOX_INIT_MARKER}},
                           {reg::kKordCommand, {0x0001}},
                           {reg::kCpuCtrl, {1}}}));
    Clear();
    EXPECT_EQ(chip_uimg->mcu.ttw_continue(), 0);
    EXPECT_EQ(Writes(), (W{{reg::kKordCommand, {kord::kContinue}}}));
}

// An error in the sequence is remembered, not acted on at once: the result is non-zero, yet the
// final write still goes out.
TEST_F(IslandTest, MailboxCommandReportsAFailedWriteAndStillWritesTheRest) {
    kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, 5, 1);
    EXPECT_NE(chip_uimg->mcu.send_command(0x0001, true), 0);
    EXPECT_EQ(WritesAt(reg::kCpuCtrl).size(), 1u);
}

TEST_F(IslandTest, ScanPeriodFollowsTheRate) {
    struct Case {
        uint16_t rate;
        bool idle;
        uint16_t period;
    } cases[] = {{30, false, 1066}, {30, true, 1066}, {120, false, 266}, {0, false, 0}};
    for (const Case& c : cases) {
        Clear();
        EXPECT_EQ(chip_uimg->op_pt.set_scan_rate(c.rate, c.idle), 0);
        EXPECT_EQ(WritesAt(reg::kScanPeriod), (std::vector<std::vector<uint16_t>>{{c.period}}))
            << c.rate;
    }
}

TEST_F(IslandTest, ChipStateKeepsOnlyTheIdleWord) {
    // Both words are preset so that an unwanted store by the first two calls would show in either.
    pAfeCtx->Kord_idle = 0;
    pAfeCtx->Kord_TTW = 7;
    chip_uimg->scan.update_state(ZRK20X_TTW, 1);
    chip_uimg->scan.update_state(ZRK20X_MCU, 1);
    EXPECT_EQ(pAfeCtx->Kord_idle, 0);
    EXPECT_EQ(pAfeCtx->Kord_TTW, 7);
    chip_uimg->scan.update_state(ZRK20X_IDLE, 5);
    EXPECT_EQ(pAfeCtx->Kord_idle, 5);
}

TEST_F(IslandTest, ConfigurationCopyFollowsTheScanConfiguration) {
    // The first and the last element are set, so a copy that is cut short fails the comparison.
    inverse_matrix[0] = 11;
    inverse_matrix[4095] = -7;
    frame_data_size = 321;
    bg_noise_data_size = 22;
    split_count = 3;
    split_route = true;
    chip_uimg->config.init();
    // The channel counts are not set in this test; they come from the configuration the fixture
    // provides.
    EXPECT_EQ(chip_uimg->config.tx_count, 10);
    EXPECT_EQ(chip_uimg->config.rx_count, 20);
    EXPECT_EQ(memcmp(chip_uimg->config.inverse_matrix, inverse_matrix, sizeof(inverse_matrix)), 0);
    EXPECT_EQ(chip_uimg->config.frame_data_size, 321);
    EXPECT_EQ(chip_uimg->config.bg_noise_data_size, 22);
    EXPECT_EQ(chip_uimg->config.split_count, 3);
    EXPECT_TRUE(chip_uimg->config.split_route);
    // The scan configuration is global and shared with other tests, so the values changed above
    // are put back to zero.
    inverse_matrix[0] = inverse_matrix[4095] = 0;
    frame_data_size = bg_noise_data_size = 0;
    split_count = 0;
    split_route = false;
}

}  // namespace
}  // namespace island_test
