// ZRK21S gesture feed: the feed the Kord leaves in its RAM read back, walked
// into strokes and scaled to screen pixels, and the per-frame point.
#include <string>

#include "kord21_fixture.h"

namespace kord21_test {
namespace {

constexpr uint16_t kFeedAt = 0x0C00;

class Feed : public Kord21Test {
  protected:
    // The panel of the worked example: 16 TX by 32 RX channels on a
    // 1080 x 2160 screen.
    void Example(bool flip_x = false, bool flip_y = false, bool swap = false) {
        zrk21s.config.display2d.tx_count = 16;
        zrk21s.config.display2d.rx_count = 32;
        AUE_Info& a = pAfeCtx->AUEInfo;
        a.numRxPixel = 1080;
        a.numTxPixel = 2160;
        a.sensorFlipX = flip_x;
        a.sensorFlipY = flip_y;
        a.coordSwapXY = swap;
    }
    // What the Kord posts: the feed words at kFeedAt, their address and size.
    static void Post(const std::vector<uint16_t>& feed, int bytes = -1) {
        sim().poke_block(kFeedAt, feed.data(), feed.size());
        sim().poke(ZRK21S_KORD_FEED_ADDR, kFeedAt);
        sim().poke(ZRK21S_KORD_FEED_SIZE, bytes < 0 ? static_cast<uint16_t>(2 * feed.size())
                                                    : static_cast<uint16_t>(bytes));
    }
};

const std::vector<uint16_t> kExampleFeed = {0xF001, 1024, 512,  512,   1024,
                                            0xC001, 2048, 4096, 0x8000};

struct VariantCase {
    const char* name;
    bool flip_x, flip_y, swap;
    std::vector<uint16_t> points;
};

TEST_F(Feed, ExampleFeedAndItsVariants) {
    BringUp();
    const VariantCase cases[] = {
        {"plain", false, false, false, {135, 1080, 270, 540, 1080, 2160}},
        {"swapped", false, false, true, {1080, 135, 540, 270, 2160, 1080}},
        {"flipped along RX", true, false, false, {945, 1080, 810, 540, 0, 2160}},
        {"flipped along TX", false, true, false, {135, 1080, 270, 1620, 1080, 0}},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        Example(c.flip_x, c.flip_y, c.swap);
        Post(kExampleFeed);
        Clear();
        ASSERT_EQ(chip->mcu.get_gesture_feed(), 0);
        EXPECT_EQ(Points(), c.points);
        EXPECT_EQ(Strokes(), (std::vector<uint16_t>{2, 1}));
        EXPECT_EQ(pAfeCtx->AUEInfo.FEED_SIZE, 12);
        EXPECT_EQ(pAfeCtx->AUEInfo.TTWerr, 0xF001u);
        EXPECT_EQ(logged("feedCoOrd[0]"), 0u);
        EXPECT_EQ(logged("[HAL] : zrk21s_GetCoOrds FEED_SIZE = 18", 2), 1u);
    }
}

TEST_F(Feed, AnOversizedFeedIsClippedAndStillWalked) {
    BringUp();
    Example();
    std::vector<uint16_t> feed(602, 0x8000);
    feed[0] = 0xF001;
    feed[1] = 1024;
    feed[2] = 512;
    Post(feed, 2000);
    Clear();
    ASSERT_EQ(chip->mcu.get_gesture_feed(), 0);
    EXPECT_EQ(logged("[HAL] : zrk21s_GetCoOrds FEED_SIZE larger than supported (1204)", 3), 1u);
    EXPECT_EQ(logged("[HAL] : zrk21s_GetCoOrds feedCoOrd[0] = f001", 3), 1u);
    // 602 words read, never more.
    size_t words = 0;
    for (const sim::SimAccess& a : sim().access_log())
        if (a.read && a.addr == kFeedAt) words += a.words.size();
    EXPECT_EQ(words, 602u);
    EXPECT_EQ(Points(), (std::vector<uint16_t>{135, 1080}));
    // One point, then stroke ends until the stroke table is full.
    EXPECT_EQ(pAfeCtx->AUEInfo.NoOfStrokes, ZRK_MAX_STROKES);
    EXPECT_EQ(pAfeCtx->AUEInfo.StrokeLength[0], 1);
    EXPECT_EQ(pAfeCtx->AUEInfo.StrokeLength[29], 0);
}

struct WalkCase {
    const char* name;
    std::vector<uint16_t> feed;
    int bytes;  // announced size (-1: the feed's)
    size_t points;
    std::vector<uint16_t> strokes;
    bool header_message;
};

std::vector<uint16_t> ManyStrokeEnds(int ends) {
    std::vector<uint16_t> f = {0xF001};
    for (int i = 0; i < ends; ++i) {
        f.push_back(static_cast<uint16_t>(64 * i));
        f.push_back(100);
        f.push_back(static_cast<uint16_t>(0x8000 + i));
    }
    return f;
}

std::vector<uint16_t> ManyPoints(int n) {
    std::vector<uint16_t> f = {0xF001};
    for (int i = 0; i < n; ++i) {
        f.push_back(100);
        f.push_back(static_cast<uint16_t>(i));
    }
    f.push_back(0x8000);
    return f;
}

TEST_F(Feed, WalkTable) {
    BringUp();
    Example();
    const std::vector<uint16_t> thirty(30, 1);
    const WalkCase cases[] = {
        // The points after the 30th end are kept up to the mark that no
        // longer fits.
        {"40 stroke ends: the table takes 30", ManyStrokeEnds(40), -1, 31, thirty, false},
        {"a point cut by the feed's end", {0xF001, 100, 200, 300}, -1, 1, {}, false},
        {"odd size", {0xF001, 100, 200, 0x8000}, 7, 1, {}, true},
        {"bad header still walked", {0xBEEF, 100, 200, 0x8000}, -1, 1, {1}, true},
        {"301 points: 300 kept", ManyPoints(301), 1204, 300, {}, false},
        {"header only", {0xF001}, -1, 0, {}, false},
        {"nothing announced", {}, 0, 0, {}, true},
        {"end words 0x81FF and 0x8200", {0xF001, 100, 200, 0x81FF, 0x8200, 1}, -1, 2, {1}, false},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Post(c.feed, c.bytes);
        Clear();
        ASSERT_EQ(chip->mcu.get_gesture_feed(), 0);
        EXPECT_EQ(pAfeCtx->AUEInfo.FEED_SIZE, 4 * c.points);
        EXPECT_EQ(Strokes(), c.strokes);
        EXPECT_LE(pAfeCtx->AUEInfo.NoOfStrokes, ZRK_MAX_STROKES);
        EXPECT_EQ(logged("feedCoOrd[0]", 3) != 0, c.header_message);
    }
}

// The Kord's words are 16-bit unsigned positions, scaled as they come: one
// beyond the panel scales beyond the screen (32-bit product, 16-bit
// result), and a flip of it wraps in 16 bits.
TEST_F(Feed, PointsBeyondThePanelAreScaledAsSixteenBitWords) {
    BringUp();
    struct Case {
        const char* name;
        bool flip_x, flip_y;
        std::vector<uint16_t> points;
    };
    const Case cases[] = {
        {"plain", false, false, {8639, 3582}},  // 32767 x 1080 / 4096, 65535 x 2160 / 2048
        {"flipped", true, true, {9720, 2161}},  // 4096 - 32767 and 2048 - 65535 in 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Example(c.flip_x, c.flip_y);
        Post({0xF001, 0xFFFF, 0x7FFF, 0x8000});
        ASSERT_EQ(chip->mcu.get_gesture_feed(), 0);
        EXPECT_EQ(Points(), c.points);
        // The per-frame point takes the same scaling.
        zrk21s.config.perframegesturedataoffset = 2;
        std::vector<int16_t> frame(4, 0);
        frame[2] = static_cast<int16_t>(0xFFFF);
        frame[3] = 0x7FFF;
        chip->mcu.convert_to_screen_coordinates(frame.data());
        EXPECT_EQ(static_cast<uint16_t>(frame[2]), c.points[0]);
        EXPECT_EQ(static_cast<uint16_t>(frame[3]), c.points[1]);
    }
    Example();
    zrk21s.config.display2d.rx_count = 0;  // no axis: no division
    Post({0xF001, 1024, 512, 0x8000});
    ASSERT_EQ(chip->mcu.get_gesture_feed(), 0);
    EXPECT_EQ(Points(), (std::vector<uint16_t>{0, 1080}));
}

TEST_F(Feed, AFailedSizeReadLeavesTheFeedAlone) {
    BringUp();
    Example();
    Post(kExampleFeed);
    ASSERT_EQ(chip->mcu.get_gesture_feed(), 0);
    kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, 5, 2);
    EXPECT_NE(chip->mcu.get_gesture_feed(), 0);
    kdv_hook_clear_failures();
    // The previous gesture is left as it was.
    EXPECT_EQ(Strokes(), (std::vector<uint16_t>{2, 1}));
}

TEST_F(Feed, ThePerFramePointIsConvertedInPlace) {
    BringUp();
    Example(false, false, true);
    zrk21s.config.perframegesturedataoffset = 40;
    std::vector<int16_t> frame(64, 7);
    frame[40] = 1024;
    frame[41] = 512;
    chip->mcu.convert_to_screen_coordinates(frame.data());
    EXPECT_EQ(frame[40], 1080);
    EXPECT_EQ(frame[41], 135);
    EXPECT_EQ(frame[39], 7);
    EXPECT_EQ(frame[42], 7);
}

}  // namespace
}  // namespace kord21_test
