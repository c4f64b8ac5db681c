// Centroids and screen mapping: synthetic Q4 images labelled by the real
// labeller, each blob of level 0 mapped into a real touch ID map.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "algo/vrex_centroid.h"
#include "algo/vrex_config.h"
#include "algo/vrex_mlev.h"
#include "algo/vrex_touch_idmap.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"
#include "../segment_images.h"

using segment_test::FillRect;
using segment_test::Image;

namespace {

// Sensor lines 4 mm apart over 0.1 mm pixels: 40 pixels (640 Q4) per line,
// line 0 centred half a line in.
constexpr float kSensorPitchUm = 4000.0f;
constexpr float kPixelPitchUm = 100.0f;
constexpr int32_t kLineQ4 = 640;
constexpr int32_t kHalfLineQ4 = 320;

// Trailing newlines are stripped first, so callers can pass a message exactly as the code under
// test logs it, such as "IDmap is full\n".
size_t LogCount(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return dak_hook_log_count(text.c_str(), 3);
}

// The absolute number means little, because the fixture's own structures hold blocks too. Tests
// take it before and after an operation and compare the two.
uint32_t LiveBlocks() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s.nNumHeaps;
}

// Fixture that carries one panel from configuration to touches. A test edits cfg, calls Create,
// then calls Map for an image and reads the results through T. Create reads cfg when it runs, so a
// test that changes the panel between rounds calls TearDown and Create again by hand.
class CentroidTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        Panel(16, 12);
    }
    // Some tests also call this in the middle of their loops, before the first Create as well as
    // between rounds. It therefore has to cope with members that were never built: cc starts
    // zeroed, ml is guarded by its flag and cache by a null check. It leaves cfg alone, so
    // settings from an earlier round stay in force until they are overwritten.
    void TearDown() override {
        vrex_centroid_conncomp_destroy(&cc);
        if (ml.initialized_flag == MLEV_INITIALIZED_FLAG) vrex_mlev_destroy(&ml);
        if (cache != nullptr) MM_FREE(cache);
        // Cleared because gtest runs TearDown once more at the end, and a stale pointer would then
        // be freed twice.
        cache = nullptr;
        // A failure armed by a test that stopped early must not hit an allocation in the next
        // test.
        rovo_hook_fail_disarm_all();
    }
    void Panel(int W, int H) {
        vrex_config_lcd_type& lcd = cfg->lcd;
        lcd.numRxLine = W;
        lcd.numTxLine = H;
        lcd.numRxPixel = W * 40;
        lcd.numTxPixel = H * 40;
        lcd.pixelPitchRxUm = lcd.pixelPitchTxUm = kPixelPitchUm;
        lcd.sensorPitchRxUm = lcd.sensorPitchTxUm = kSensorPitchUm;
        lcd.sensorToPixelSpaceOffsetRxUm = lcd.sensorToPixelSpaceOffsetTxUm = kSensorPitchUm / 2;
    }
    // The ASSERTs here return from this helper, not from the test that called it. After a failed
    // Create the test body still runs on.
    void Create() {
        ASSERT_EQ(vrex_centroid_conncomp_create(&cc, &cfg->lcd, VREX_CENTROID_MAX_DIST,
                                                VREX_CENTROID_MAX_DIST, 0, &screen),
                  0);
        // Runs after create because it adds the edge zones and correction factors to the screen
        // that create has just set up.
        ASSERT_EQ(vrex_centroid_conncomp_reset(&cc, &cfg->deshadow, &cfg->edgeAccuracy,
                                               &cfg->touchDetection),
                  0);
        ASSERT_EQ(vrex_mlev_init(cfg->lcd.numRxLine, cfg->lcd.numTxLine, MLEV_NUM_LEVELS,
                                 MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS, &ml),
                  0);
        // The element storage comes back through cache, which the fixture owns and TearDown
        // releases with MM_FREE.
        ASSERT_EQ(vrex_touch_idmap_init(&map, 1, &cache), 0);
        // One byte per line crossing, sized from the current panel, so a larger panel needs a new
        // Create before the labeller may write here.
        counts.assign(static_cast<size_t>(cfg->lcd.numRxLine * cfg->lcd.numTxLine), 0);
    }
    // Takes its size from cfg at the time of the call, so it belongs after any change made through
    // Panel.
    Image Blank() const { return Image(cfg->lcd.numRxLine, cfg->lcd.numTxLine); }
    // Labels the image (level 0 holds every positive pixel), then maps every
    // class of level 0 as the pipeline does: shifts, init, blobs, final.
    int Map(const Image& img, VREX_TOOLTYPE tool = VREX_TOOLTYPE_FINGER) {
        // The same ml serves several images within one test. Clearing these flags keeps the state
        // of the previous image from being carried into this one.
        for (bool& b : ml.bSophisticatedComputed) b = false;
        // EXPECT instead of ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(vrex_mlev(img.v.data(), 1, img.max(), 1, tvec, counts.data(), &ml), 0);
        EXPECT_EQ(vrex_mlev_remap_sophisticated(0, img.v.data(), 0, &ml), 0);
        EXPECT_EQ(vrex_centroid_conncomp_compute_nshifts(&cc, img.max()), 0);
        EXPECT_EQ(vrex_centroid_conncomp_process_init(&cc, &map), 0);
        // Results of the single calls are not checked here. A refused blob shows up as a smaller
        // count from final, which the tests compare with the number of blobs they drew. When no
        // blob is refused, touch i belongs to class i.
        for (int c = 0; c < ml.pNClass[0]; ++c)
            vrex_centroid_conncomp_process_single_blob(&cc, &ml, 0, c, img.v.data(), tvec, tool);
        // If final fails without writing its result, the -1 cannot pass for a valid count in the
        // caller's check.
        int n = -1;
        EXPECT_EQ(vrex_centroid_conncomp_process_final(&cc, &n), 0);
        return n;
    }
    // Meaningful up to the next Map, which fills the map from index 0 again. A value needed after
    // TearDown has to be copied out first, as the storage is freed there.
    const VREX_TOUCH_ELEM& T(int i) const { return *map.touch[i]; }
    // Screen Q4 of a line centre on the unflipped, unswapped panel.
    static int32_t Q4(double line) { return static_cast<int32_t>((line + 0.5) * kLineQ4); }

    std::unique_ptr<vrex_config_type> cfg = std::make_unique<vrex_config_type>();
    vrex_centroid_conncomp cc{};
    VREX_SCREEN screen{};
    mlev_t ml{};
    VREX_TOUCH_IDMAP map{};
    VREX_TOUCH_ELEM* cache = nullptr;
    // Thresholds filled in by the labeller and passed on to the blob step. Entry 0 is the one
    // expected back in telem_thresh.
    int32_t tvec[MLEV_NUM_LEVELS]{};
    std::vector<uint8_t> counts;
};

// A blob with a weight profile symmetric about (cx, cy): the centre lies on
// that line pair and maps to (line + offset) * scale.
struct SymmetricCase {
    double cx, cy;  // centre, lines; .5 for an even width
    // Both corners are inclusive, and (x0 + x1) / 2 must equal cx, likewise for y: columns 11 to
    // 14 give 12.5.
    int x0, y0, x1, y1;
};

TEST_F(CentroidTest, SymmetricBlobMapsToTheLinePositionTimesTheScale) {
    Create();
    const SymmetricCase cases[] = {
        {7, 5, 6, 4, 8, 6},    {3, 8, 2, 7, 4, 9},     {12.5, 2, 11, 1, 14, 3},
        {9, 6.5, 8, 5, 10, 8}, {0.5, 0.5, 0, 0, 1, 1}, {14.5, 10.5, 14, 10, 15, 11},
    };
    for (const SymmetricCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << k.cx << "," << k.cy);
        Image img = Blank();
        FillRect(img, k.x0, k.y0, k.x1, k.y1, 800);
        // A raised core keeps the profile symmetric and makes the weights unequal.
        if (k.x1 - k.x0 >= 2 && k.y1 - k.y0 >= 2)
            FillRect(img, k.x0 + 1, k.y0 + 1, k.x1 - 1, k.y1 - 1, 1600);
        ASSERT_EQ(Map(img), 1);
        const VREX_TOUCH_ELEM& e = T(0);
        EXPECT_EQ(e.xy.ulxy[0], Q4(k.cx));
        EXPECT_EQ(e.xy.ulxy[1], Q4(k.cy));
        EXPECT_EQ(e.x, (Q4(k.cx) + 8) >> 4);
        EXPECT_EQ(e.y, (Q4(k.cy) + 8) >> 4);
        EXPECT_EQ(e.minX, k.x0);
        EXPECT_EQ(e.maxX, k.x1);
        EXPECT_EQ(e.minY, k.y0);
        EXPECT_EQ(e.maxY, k.y1);
        EXPECT_EQ(e.tool, VREX_TOOLTYPE_FINGER);
        EXPECT_EQ(e.telem_lev, 0);
        EXPECT_EQ(e.c, 0);
        EXPECT_EQ(e.telem_thresh, tvec[0]);
        // The peak is stored divided by 16: 100 for blobs with a 1600 core, 50 for the 2 x 2
        // blobs, which have no core.
        EXPECT_EQ(e.peakVal, img.max() >> 4);
        // These sums are the labeller's own values for class 0, the one blob in the image, so they
        // must arrive unchanged in the touch.
        EXPECT_EQ(e.M_00, ml.M_00[0]);
        EXPECT_EQ(e.area, ml.area[0]);
        EXPECT_EQ(e.pixelCountAtMax8Lvl, ml.mm2area_at_maxVal_8_lev[0]);
        EXPECT_EQ(e.volAtMax8Lvl, ml.area_at_maxVal_8_lev[0]);
    }
}

TEST_F(CentroidTest, WeightsAreTheShiftedSamples) {
    Create();
    // Two samples 1600 and 400 with the frame maximum 1600: four halvings
    // give weights 100 and 25, so the centre is 4 + 25/125 = 4.2 lines.
    Image img = Blank();
    img.at(4, 6) = 1600;
    img.at(5, 6) = 400;
    ASSERT_EQ(Map(img), 1);
    EXPECT_EQ(cc.nshifts, 4);
    // Mathematically this is 3008, right on an integer, so a tiny float error could truncate it to
    // 3007. Repeating the calculation in float avoids tying the test to a literal.
    EXPECT_EQ(T(0).xy.ulxy[0], static_cast<int32_t>((4.2f + 0.5f) * 640.0f));
    EXPECT_EQ(T(0).xy.ulxy[1], Q4(6));
}

TEST_F(CentroidTest, OnlyTheBlobsOwnSamplesCount) {
    Create();
    // Two blobs well inside each other's windows, one much heavier.
    Image img = Blank();
    FillRect(img, 3, 3, 3, 3, 400);
    FillRect(img, 6, 4, 8, 6, 3200);
    ASSERT_EQ(Map(img), 2);
    EXPECT_EQ(T(0).xy.ulxy[0], Q4(3));
    EXPECT_EQ(T(0).xy.ulxy[1], Q4(3));
    EXPECT_EQ(T(1).xy.ulxy[0], Q4(7));
    EXPECT_EQ(T(1).xy.ulxy[1], Q4(5));
}

// The shift count is the smallest that brings the maximum down to 128 or less, with truncation:
// 257 >> 1 is 128, so one shift is enough, while 129 already needs one. INT32_MAX needs 24, as 23
// shifts still leave 255. Zero and negative maxima give no shift. No Create is needed, since the
// zeroed cc is enough for this call.
TEST_F(CentroidTest, ComputeNshiftsBringsTheMaximumTo128) {
    const struct {
        int32_t maxVal;
        int nshifts;
    } cases[] = {{-5, 0},  {0, 0},   {128, 0},  {129, 1},  {256, 1},
                 {257, 1}, {512, 2}, {1024, 3}, {4000, 5}, {INT32_MAX, 24}};
    for (const auto& k : cases) {
        ASSERT_EQ(vrex_centroid_conncomp_compute_nshifts(&cc, k.maxVal), 0);
        EXPECT_EQ(cc.nshifts, k.nshifts) << k.maxVal;
    }
}

// Mirroring and swapping of a blob centred on line (3, 2) of the 16 x 12
// panel, whose screen is 640 x 480 pixels (10240 x 7680 Q4).
TEST_F(CentroidTest, FlipsMirrorAndSwapExchanges) {
    // X is 2240 and Y is 1600, different on purpose so that a missing swap cannot go unnoticed.
    const int32_t X = Q4(3), Y = Q4(2);
    const int32_t WQ = 16 * kLineQ4, HQ = 12 * kLineQ4;
    // A mirrored position is size - 16 - position, where 16 is one pixel, so pixel 0 maps to the
    // last pixel and not one beyond it. X becomes 10240 - 16 - 2240 = 7984. The flip belongs to
    // the sensor axis and comes before the exchange: with flipX and swap together, the mirrored
    // value ends up in y.
    const struct {
        bool flipX, flipY, swap;
        int32_t x, y;
    } cases[] = {
        {false, false, false, X, Y},          {true, false, false, WQ - 16 - X, Y},
        {false, true, false, X, HQ - 16 - Y}, {true, true, false, WQ - 16 - X, HQ - 16 - Y},
        {false, false, true, Y, X},           {true, false, true, Y, WQ - 16 - X},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.flipX << k.flipY << k.swap);
        // Releases what the previous round built, as Create would otherwise overwrite the pointers
        // to it.
        TearDown();
        cfg->lcd.sensorFlipX = k.flipX;
        cfg->lcd.sensorFlipY = k.flipY;
        cfg->lcd.coordSwapXY = k.swap;
        Create();
        Image img = Blank();
        FillRect(img, 2, 1, 4, 3, 800);
        ASSERT_EQ(Map(img), 1);
        EXPECT_EQ(T(0).xy.ulxy[0], k.x);
        EXPECT_EQ(T(0).xy.ulxy[1], k.y);
    }
}

TEST_F(CentroidTest, FlippedCentreOnLineZeroMapsToTheLastPixel) {
    cfg->lcd.sensorToPixelSpaceOffsetRxUm = 0;
    cfg->lcd.sensorFlipX = true;
    Create();
    Image img = Blank();
    FillRect(img, 0, 4, 0, 6, 800);
    ASSERT_EQ(Map(img), 1);
    EXPECT_EQ(T(0).xy.ulxy[0], 16 * kLineQ4 - 16);
}

// Finger edge zones of 960 Q4 (a 12 mm finger): a centre on line 1 sits on
// the low zone, on line 0 it is 640 Q4 inside it. Slopes and cut-offs are
// exact in binary so the corrections are exact: with slope 0.25 and cut-off
// 1/64 (factor 1/1024) a depth d = 640 moves the point by d * (0.25 + d / 1024).
TEST_F(CentroidTest, FingerEdgeCorrectionStartsPastTheZoneBorder) {
    const int32_t WQ = 16 * kLineQ4, HQ = 12 * kLineQ4;
    // Corrections push towards the nearer edge: they are subtracted at the low edges and added at
    // the high ones. The result may leave the screen, since no clamping is expected here. On the
    // left 320 - 560 gives -240, and on the right 9920 + 720 gives 10640 on a width of 10240.
    const struct {
        bool swap;
        int line_x, line_y;
        int32_t x, y;  // Q4 results, after any swap
    } cases[] = {
        {false, 1, 1, Q4(1), Q4(1)},                  // on the low zones: no move
        {false, 0, 5, Q4(0) - 560, Q4(5)},            // L: slope 0.25, cut-off 1/64
        {false, 5, 0, Q4(5), Q4(0) - 280},            // T: 640 * (0.125 + 0.3125)
        {false, 14, 10, Q4(14), Q4(10)},              // on the high zones
        {false, 15, 11, Q4(15) + 720, Q4(11) + 260},  // R: 0.5 + 0.625; B: 0.25 + 0.15625
        {true, 0, 5, Q4(5), Q4(0) - 280},             // swapped: X takes the T pair
    };
    ASSERT_EQ(Q4(14), WQ - 960);
    ASSERT_EQ(Q4(10), HQ - 960);
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.swap << " " << k.line_x << "," << k.line_y);
        TearDown();
        cfg->lcd.coordSwapXY = k.swap;
        // Set before Create, because reset turns these values into the zones and factors used by
        // the mapping.
        vrex_config_edge_accuracy_type& ea = cfg->edgeAccuracy;
        ea.fingerDiameterUm = 12000;
        ea.fingerBiasStartSlope_L = 0.25f;
        ea.fingerCutoffFactor_L = 1.0f / 64;
        ea.fingerBiasStartSlope_T = 0.125f;
        ea.fingerCutoffFactor_T = 1.0f / 128;
        ea.fingerBiasStartSlope_R = 0.5f;
        ea.fingerCutoffFactor_R = 1.0f / 64;
        ea.fingerBiasStartSlope_B = 0.25f;
        ea.fingerCutoffFactor_B = 1.0f / 256;
        Create();
        Image img = Blank();
        img.at(k.line_x, k.line_y) = 800;
        ASSERT_EQ(Map(img), 1);
        EXPECT_EQ(T(0).xy.ulxy[0], k.x);
        EXPECT_EQ(T(0).xy.ulxy[1], k.y);
    }
}

// One pixel per line and line 0 one and a half lines outside the screen:
// line n lies at (n - 1.5) * 16 Q4.
TEST_F(CentroidTest, Q4PositionsRoundHalfAwayFromZero) {
    cfg->lcd.pixelPitchRxUm = kSensorPitchUm;
    cfg->lcd.sensorToPixelSpaceOffsetRxUm = -1.5f * kSensorPitchUm;
    Create();
    const struct {
        int line;
        int32_t q4;
        int px;
    } cases[] = {{0, -24, -2}, {1, -8, -1}, {2, 8, 1}, {3, 24, 2}, {5, 56, 4}};
    for (const auto& k : cases) {
        Image img = Blank();
        img.at(k.line, 4) = 800;
        ASSERT_EQ(Map(img), 1);
        EXPECT_EQ(T(0).xy.ulxy[0], k.q4) << k.line;
        EXPECT_EQ(T(0).x, k.px) << k.line;
    }
}

// A stylus trail along row 5 heavier on the left: its weighted centre lies
// left of the centre of its pixels.
Image Trail(const Image& blank, int n) {
    Image img = blank;
    // With a maximum of 1600 the weights become 100, 50, 25, 15, 10 and 10. The array has six
    // entries, so n must not exceed 6.
    const int32_t v[] = {1600, 800, 400, 240, 160, 160};
    for (int i = 0; i < n; ++i) img.at(4 + i, 5) = v[i];
    return img;
}

TEST_F(CentroidTest, StylusOfFourPixelsOrFewerIsNotDeshadowed) {
    // A non-zero factor, so that an uncorrected result is due to the small number of pixels and
    // not to a correction that is switched off.
    cfg->deshadow.asymmetryDebiasFactor = 0.5f;
    Create();
    for (int n = 1; n <= VREX_CENTROID_MIN_DESHADOW_PTS; ++n) {
        dak_hook_log_clear();
        ASSERT_EQ(Map(Trail(Blank(), n), VREX_TOOLTYPE_STYLUS), 1);
        // Weights 100, 50, 25, 15: the plain weighted centre.
        const int w[] = {100, 50, 25, 15};
        float acc = 0, tot = 0;
        for (int i = 0; i < n; ++i) {
            acc += static_cast<float>(w[i] * (4 + i));
            tot += static_cast<float>(w[i]);
        }
        EXPECT_EQ(T(0).xy.ulxy[0], static_cast<int32_t>((acc / tot + 0.5f) * 640.0f)) << n;
        EXPECT_EQ(T(0).tool, VREX_TOOLTYPE_STYLUS);
        // The position alone might hide a correction that happens to be zero. The missing metric
        // message shows that the step was not entered.
        EXPECT_EQ(LogCount("DESHADOW Metric: "), 0u) << n;
    }
}

TEST_F(CentroidTest, StylusOfFivePixelsIsPushedAwayFromItsPixelCentre) {
    cfg->deshadow.asymmetryDebiasFactor = 0.5f;
    Create();
    ASSERT_EQ(Map(Trail(Blank(), 5), VREX_TOOLTYPE_STYLUS), 1);
    // Weights 100, 50, 25, 15, 10 at lines 4..8: centre 985 / 200.
    const int32_t X = static_cast<int32_t>((985.0f / 200.0f + 0.5f) * 640.0f);
    const int32_t plain = kHalfLineQ4 + 640 * 30 / 5;  // pixels centred on line 6
    const int32_t metric = plain - X;
    EXPECT_EQ(T(0).xy.ulxy[0], X - static_cast<int32_t>(metric * 0.5));
    EXPECT_EQ(T(0).xy.ulxy[1], Q4(5));  // a row has no asymmetry across it
    EXPECT_EQ(LogCount("DESHADOW Metric: " + std::to_string(metric)), 1u);
}

TEST_F(CentroidTest, DeshadowingOnAFlippedAxisMirrorsTheUnflippedResult) {
    cfg->deshadow.asymmetryDebiasFactor = 0.5f;
    Create();
    ASSERT_EQ(Map(Trail(Blank(), 5), VREX_TOOLTYPE_STYLUS), 1);
    // Copied before TearDown, which frees the touch storage.
    const int32_t unflipped = T(0).xy.ulxy[0];
    TearDown();
    cfg->lcd.sensorFlipX = true;
    Create();
    ASSERT_EQ(Map(Trail(Blank(), 5), VREX_TOOLTYPE_STYLUS), 1);
    // The push has to change sign along with the axis. If the pixel centre were not mirrored too,
    // the point would move by the wrong amount and this symmetry would break.
    EXPECT_EQ(T(0).xy.ulxy[0], 16 * kLineQ4 - 16 - unflipped);
}

TEST_F(CentroidTest, StylusEdgeCorrectionIsQuadraticOnly) {
    // A 12 mm stylus zone (960 Q4 radius) and the fixed stylus cut-offs:
    // 0.46/16 on the left, 2.9/16 at the top. Line 0 lies 640 inside both.
    cfg->touchDetection.stylusDiameterUm = 12000;
    // Were this slope applied to a stylus, it would add another 5 * 640 = 3200 to the shift on the
    // left.
    cfg->edgeAccuracy.fingerBiasStartSlope_L = 5.0f;  // finger settings play no part
    Create();
    // The test sets neither factor, so both values must be present in cfg by the time Create has
    // run.
    EXPECT_FLOAT_EQ(cfg->edgeAccuracy.stylusCutoffFactor_L, 0.46f);
    EXPECT_FLOAT_EQ(cfg->edgeAccuracy.stylusCutoffFactor_T, 2.9f);
    Image img = Blank();
    img.at(0, 0) = 800;
    ASSERT_EQ(Map(img, VREX_TOOLTYPE_STYLUS), 1);
    // The correction is depth squared times factor, with no linear term: about 11776 on the left
    // and 74240 at the top. Both exceed the starting position of 320, so the expected coordinates
    // are negative.
    const float d2 = 640.0f * 640.0f;
    EXPECT_EQ(T(0).xy.ulxy[0], Q4(0) - static_cast<int32_t>(d2 * (0.46f * 0.0625f)));
    EXPECT_EQ(T(0).xy.ulxy[1], Q4(0) - static_cast<int32_t>(d2 * (2.9f * 0.0625f)));
}

// Line positions in micrometres become Q1 pixels rounded half away from
// zero; a blob then maps through the table, not the pitch.
TEST_F(CentroidTest, PositionTablesPlaceEachLine) {
    vrex_config_lcd_type& lcd = cfg->lcd;
    lcd.sensorPositionTablesEnabled = true;
    for (int i = 0; i < lcd.numRxLine; ++i)
        lcd.sensorPositionTableRxUm[i] = 3000.0f * static_cast<float>(i) + 1000.0f;
    for (int i = 0; i < lcd.numTxLine; ++i)
        lcd.sensorPositionTableTxUm[i] = 2000.0f * static_cast<float>(i) - 125.0f;
    lcd.sensorPositionTableTxUm[1] = -120.0f;
    Create();
    ASSERT_NE(screen.sensorPositionTableTx_PixQ1, nullptr);
    // Both tables live in one allocation, the 12 Tx entries first and Rx right behind them. This
    // is why destroy gives back a single block.
    EXPECT_EQ(screen.sensorPositionTableRx_PixQ1, screen.sensorPositionTableTx_PixQ1 + 12);
    EXPECT_EQ(screen.sensorPositionTableRx_PixQ1[0], 20);   // 20.0 + 0.5
    EXPECT_EQ(screen.sensorPositionTableRx_PixQ1[5], 320);  // 320.0 + 0.5
    EXPECT_EQ(screen.sensorPositionTableTx_PixQ1[0], -3);   // -2.5 away from zero
    EXPECT_EQ(screen.sensorPositionTableTx_PixQ1[1], -2);   // -2.4
    EXPECT_EQ(screen.sensorPositionTableTx_PixQ1[4], 158);  // 157.5 away from zero
    const struct {
        int x0, y0, x1, y1;
        int32_t qx, qy;
    } cases[] = {
        {4, 3, 6, 5, 8 * 320, 8 * 158},  // centre lines (5, 4)
        {0, 0, 0, 0, 8 * 20, 8 * -3},    // a negative table position stays negative
    };
    for (const auto& k : cases) {
        Image img = Blank();
        FillRect(img, k.x0, k.y0, k.x1, k.y1, 800);
        ASSERT_EQ(Map(img), 1);
        EXPECT_EQ(T(0).xy.ulxy[0], k.qx);
        EXPECT_EQ(T(0).xy.ulxy[1], k.qy);
        // Negative positions are rounded by magnitude: -24 gives -((8 + 24) >> 4) = -2.
        EXPECT_EQ(T(0).y, k.qy < 0 ? -((8 - k.qy) >> 4) : (8 + k.qy) >> 4);
    }
    const uint32_t blocks = LiveBlocks();
    // TearDown will destroy cc again, so destroy must accept being called twice. The null pointers
    // checked below are part of that.
    vrex_centroid_conncomp_destroy(&cc);
    EXPECT_EQ(screen.sensorPositionTableTx_PixQ1, nullptr);
    EXPECT_EQ(screen.sensorPositionTableRx_PixQ1, nullptr);
    EXPECT_EQ(LiveBlocks(), blocks - 1);
}

TEST_F(CentroidTest, PositionTablesNeedOneTo52LinesAndTheirMemory) {
    cfg->lcd.sensorPositionTablesEnabled = true;
    const uint32_t blocks = LiveBlocks();
    // The values just outside the accepted range. Its upper end, 52, is tried on both axes
    // afterwards.
    for (int lines : {0, 53}) {
        dak_hook_log_clear();
        cfg->lcd.numRxLine = lines;
        EXPECT_EQ(vrex_centroid_conncomp_create(&cc, &cfg->lcd, 10, 10, 0, &screen), -1);
        EXPECT_EQ(LogCount("Unexpected number of Tx/Rx lines\n"), 1u) << lines;
    }
    cfg->lcd.numRxLine = 52;
    cfg->lcd.numTxLine = 52;
    EXPECT_EQ(vrex_centroid_conncomp_create(&cc, &cfg->lcd, 10, 10, 0, &screen), 0);
    vrex_centroid_conncomp_destroy(&cc);
    // Makes the heap allocation in the next create fail. The fired check then shows that the -1
    // came from this failure and not from an earlier refusal.
    rovo_hook_fail(ROVO_FAIL_HEAP, 1);
    EXPECT_EQ(vrex_centroid_conncomp_create(&cc, &cfg->lcd, 10, 10, 0, &screen), -1);
    EXPECT_TRUE(rovo_hook_fail_fired(ROVO_FAIL_HEAP));
    EXPECT_EQ(LogCount("Memory allocation for sensor position tables failed\n"), 1u);
    // After the failure the screen must not claim to have tables, since both the flag and the
    // pointers have to agree that there are none.
    EXPECT_FALSE(screen.sensorPositionTablesEnabled);
    EXPECT_EQ(screen.sensorPositionTableTx_PixQ1, nullptr);
    // Covers the whole test: the refused calls, the successful create with its destroy, and the
    // failed allocation leave no block behind.
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The largest panel, 40 Rx x 52 Tx lines: square blobs in the two far
// corners, whose windows are cut by the image border.
TEST_F(CentroidTest, CornersOfThe52By40Panel) {
    // Replaces the 16 x 12 panel from SetUp. TearDown does not touch cfg, so this size holds for
    // all rounds of the loop.
    Panel(VREX_MAX_RX_LINES, VREX_MAX_TX_LINES);
    const int32_t WQ = 40 * kLineQ4, HQ = 52 * kLineQ4;
    const struct {
        bool flip;
        int x0, y0;
        int32_t qx, qy;
    } cases[] = {
        {false, 0, 0, Q4(0.5), Q4(0.5)},
        {false, 38, 50, Q4(38.5), Q4(50.5)},
        {true, 38, 50, WQ - 16 - Q4(38.5), HQ - 16 - Q4(50.5)},
        {true, 0, 0, WQ - 16 - Q4(0.5), HQ - 16 - Q4(0.5)},
    };
    // Ties the table to the panel: the blob on columns 38 and 39 is centred one line, 640 Q4,
    // before the right edge of 25600. Mirrored, it lands at 25600 - 16 - 24960 = 624, or pixel 39.
    ASSERT_EQ(Q4(38.5), WQ - kLineQ4);
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.flip << " " << k.x0 << "," << k.y0);
        TearDown();
        cfg->lcd.sensorFlipX = cfg->lcd.sensorFlipY = k.flip;
        Create();
        Image img = Blank();
        FillRect(img, k.x0, k.y0, k.x0 + 1, k.y0 + 1, 1200);
        ASSERT_EQ(Map(img), 1);
        EXPECT_EQ(T(0).xy.ulxy[0], k.qx);
        EXPECT_EQ(T(0).xy.ulxy[1], k.qy);
        EXPECT_EQ(T(0).x, (k.qx + 8) >> 4);
        EXPECT_EQ(T(0).y, (k.qy + 8) >> 4);
    }
}

TEST_F(CentroidTest, ZeroOrUnusablePitchesAreRefused) {
    const struct {
        const char* what;
        // A pointer to member lets each row spoil one pitch while the others stay valid. NaN has a
        // row of its own because it compares false with everything, so a test for zero or less
        // would let it through. The tiny pitch would give a scale of 6.4e10, too large for 32
        // bits.
        float vrex_config_lcd_type::*field;
        float value;
    } cases[] = {
        {"pixel Tx 0", &vrex_config_lcd_type::pixelPitchTxUm, 0.0f},
        {"pixel Rx 0", &vrex_config_lcd_type::pixelPitchRxUm, 0.0f},
        {"sensor Tx 0", &vrex_config_lcd_type::sensorPitchTxUm, 0.0f},
        {"sensor Rx 0", &vrex_config_lcd_type::sensorPitchRxUm, 0.0f},
        {"pixel Rx negative", &vrex_config_lcd_type::pixelPitchRxUm, -100.0f},
        {"sensor Tx NaN", &vrex_config_lcd_type::sensorPitchTxUm, NAN},
        {"pixel Tx tiny", &vrex_config_lcd_type::pixelPitchTxUm, 1e-6f},
    };
    const uint32_t blocks = LiveBlocks();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        dak_hook_log_clear();
        // Restores the pitch spoiled by the previous row.
        Panel(16, 12);
        // With tables requested, a check made too late would already have allocated them, and the
        // pointer and block count below would show it.
        cfg->lcd.sensorPositionTablesEnabled = true;
        cfg->lcd.*k.field = k.value;
        // Starts from a zeroed screen, so a scale of 0 afterwards means the refused create wrote
        // none.
        screen = VREX_SCREEN{};
        EXPECT_EQ(vrex_centroid_conncomp_create(&cc, &cfg->lcd, 10, 10, 0, &screen), -1);
        EXPECT_EQ(LogCount("Unexpected sensor or pixel pitch\n"), 1u);
        EXPECT_EQ(screen.ulXscale, 0u);
        EXPECT_EQ(screen.sensorPositionTableTx_PixQ1, nullptr);
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}

TEST_F(CentroidTest, ScreenSizesAndWindowsOutsideTheLimitsAreRefused) {
    cfg->lcd.numRxPixel = VREX_CENTROID_MAX_SCREEN_PIXELS + 1;
    EXPECT_EQ(vrex_centroid_conncomp_create(&cc, &cfg->lcd, 10, 10, 0, &screen), -1);
    EXPECT_EQ(LogCount("Unexpected number of screen pixels\n"), 1u);
    cfg->lcd.numRxPixel = -1;
    EXPECT_EQ(vrex_centroid_conncomp_create(&cc, &cfg->lcd, 10, 10, 0, &screen), -1);
    // Brings back a valid screen size, leaving the negative window as the sole reason for the
    // refusal.
    Panel(16, 12);
    EXPECT_EQ(vrex_centroid_conncomp_create(&cc, &cfg->lcd, -1, 10, 0, &screen), -1);
    EXPECT_EQ(LogCount("invalid centroid window\n"), 1u);
}

// Edge zones and factors per edge, with and without the axis swap.
TEST_F(CentroidTest, ResetTakesEachEdgesDiameterAndFactors) {
    // Different pitches on the two axes reveal a zone computed with the pitch of the wrong one.
    cfg->lcd.pixelPitchTxUm = 200.0f;
    vrex_config_edge_accuracy_type& ea = cfg->edgeAccuracy;
    ea.enableDiffFingerDiameterOnEachEdge = true;
    ea.fingerDiameterUm_L = 1000;
    ea.fingerDiameterUm_R = 2000;
    ea.fingerDiameterUm_T = 3000;
    ea.fingerDiameterUm_B = 4000;
    ea.fingerBiasStartSlope_L = 1;
    ea.fingerBiasStartSlope_R = 2;
    ea.fingerBiasStartSlope_T = 3;
    ea.fingerBiasStartSlope_B = 4;
    ea.fingerCutoffFactor_L = 16;
    ea.fingerCutoffFactor_R = 32;
    ea.fingerCutoffFactor_T = 48;
    ea.fingerCutoffFactor_B = 64;
    ea.outOfBoundPtLimitTopUm = 1000;
    ea.outOfBoundPtLimitLeftUm = 1000;
    ea.outOfBoundPtLimitRightUm = 1e9f;
    ea.pullInOutOfBoundPtEnable = true;
    cfg->deshadow.asymmetryDebiasFactor = 0.75f;
    // r(d, p) = trunc(16 d / p) / 2; Rx pitch 100, Tx pitch 200.
    const struct {
        bool swap;
        int32_t lowX, highXr, lowY, highYr;
        float slopeTxL, slopeRxH, factorTxH, factorRxL;
    } cases[] = {
        {false, 80, 160, 120, 160, 1, 4, 2, 3},
        {true, 240, 320, 40, 80, 3, 2, 4, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.swap);
        cfg->lcd.coordSwapXY = k.swap;
        ASSERT_EQ(vrex_centroid_conncomp_create(&cc, &cfg->lcd, 10, 10, 0, &screen), 0);
        ASSERT_EQ(vrex_centroid_conncomp_reset(&cc, &cfg->deshadow, &ea, &cfg->touchDetection), 0);
        EXPECT_EQ(screen.edgeAdjThreLowX, k.lowX);
        EXPECT_EQ(screen.edgeAdjThreHighX, screen.screenPixelWidth_Q - k.highXr);
        EXPECT_EQ(screen.edgeAdjThreLowY, k.lowY);
        EXPECT_EQ(screen.edgeAdjThreHighY, screen.screenPixelHeight_Q - k.highYr);
        EXPECT_FLOAT_EQ(screen.edgeBiasStartSlopeTx_L, k.slopeTxL);
        EXPECT_FLOAT_EQ(screen.edgeBiasStartSlopeRx_H, k.slopeRxH);
        EXPECT_FLOAT_EQ(screen.edgeAdjustFactorTx_H, k.factorTxH);
        EXPECT_FLOAT_EQ(screen.edgeAdjustFactorRx_L, k.factorRxL);
    }
    EXPECT_FLOAT_EQ(cc.asymmetryDebiasFactor, 0.75f);
    EXPECT_TRUE(screen.pullInOutOfBoundPtEnable);
    EXPECT_EQ(screen.outOfBoundPtLimitTopPixel, 5);    // Tx pitch
    EXPECT_EQ(screen.outOfBoundPtLimitLeftPixel, 10);  // Rx pitch
    // 1e9 um would be ten million pixels, which does not fit in 16 bits, so the limit saturates
    // instead of wrapping. The bottom limit is not set in this test and stays 0.
    EXPECT_EQ(screen.outOfBoundPtLimitRightPixel, UINT16_MAX);
    EXPECT_EQ(screen.outOfBoundPtLimitBottomPixel, 0);
    EXPECT_EQ(screen.ulHalf, static_cast<uint32_t>(VREX_CENTROID_Q4_HALF));
    EXPECT_EQ(screen.ulXscale, 640u);
    EXPECT_EQ(screen.ulYscale, 320u);
}

// Init and final form a bracket around the blob calls. This test repeats the steps of Map by hand
// so that it can call them out of order and check each refusal.
TEST_F(CentroidTest, BracketAndBlobFailures) {
    Create();
    Image img = Blank();
    FillRect(img, 2, 2, 3, 3, 4000);
    // The maximum of 4000 takes five shifts, and 20 >> 5 is 0. The labeller still makes this pixel
    // a class, but its total weight is 0 and no centre can be divided out of it.
    img.at(10, 8) = 20;  // its weight shifts to 0 under the frame maximum
    for (bool& b : ml.bSophisticatedComputed) b = false;
    ASSERT_EQ(vrex_mlev(img.v.data(), 1, img.max(), 1, tvec, counts.data(), &ml), 0);
    ASSERT_EQ(vrex_mlev_remap_sophisticated(0, img.v.data(), 0, &ml), 0);
    ASSERT_EQ(ml.pNClass[0], 2);
    ASSERT_EQ(vrex_centroid_conncomp_compute_nshifts(&cc, img.max()), 0);

    const int32_t* inp = img.v.data();
    EXPECT_EQ(vrex_centroid_conncomp_process_single_blob(&cc, &ml, 0, 0, inp, tvec, 4), -1);
    EXPECT_EQ(LogCount("called without initialization\n"), 1u);
    // A marker value: a refused final must leave the caller's count untouched.
    int n = -7;
    EXPECT_EQ(vrex_centroid_conncomp_process_final(&cc, &n), -1);
    EXPECT_EQ(LogCount("final called when IDmap is not initialized\n"), 1u);
    EXPECT_EQ(n, -7);

    // A leftover count, which init has to reset so that touches of the last frame do not remain.
    map.nIDs = 9;
    ASSERT_EQ(vrex_centroid_conncomp_process_init(&cc, &map), 0);
    EXPECT_EQ(map.nIDs, 0);
    // Opening a second map inside an open bracket is refused, and the first map stays the current
    // one.
    VREX_TOUCH_IDMAP other{};
    EXPECT_EQ(vrex_centroid_conncomp_process_init(&cc, &other), -1);
    EXPECT_EQ(cc.currentIDMap, &map);
    EXPECT_EQ(vrex_centroid_conncomp_process_single_blob(&cc, &ml, 0, 0, inp, tvec, 4), 0);
    EXPECT_EQ(vrex_centroid_conncomp_process_single_blob(&cc, &ml, 0, 1, inp, tvec, 4), -1);
    EXPECT_EQ(LogCount("Touch Warning: totweight for id=1 is 0\n"), 1u);
    // Levels and classes the labeller does not have are refused.
    for (const auto& lc :
         {std::pair{-1, 0}, std::pair{MLEV_NUM_LEVELS, 0}, std::pair{0, 2}, std::pair{0, -1}})
        EXPECT_EQ(
            vrex_centroid_conncomp_process_single_blob(&cc, &ml, lc.first, lc.second, inp, tvec, 4),
            -1);
    // The image has two classes, 0 and 1, so class 2 is the first index past the end.
    EXPECT_EQ(LogCount("invalid blob (level 0, class 2)\n"), 1u);
    EXPECT_EQ(vrex_centroid_conncomp_process_final(&cc, &n), 0);
    // The blob without weight and the invalid indices took no slot; the one accepted blob is all
    // that is counted.
    EXPECT_EQ(n, 1);
    // Final closes the bracket, so further blobs need a new init first.
    EXPECT_EQ(cc.currentIDMap, nullptr);
}

TEST_F(CentroidTest, AFullMapTakesNoMoreTouches) {
    Create();
    Image img = Blank();
    FillRect(img, 2, 2, 3, 3, 800);
    for (bool& b : ml.bSophisticatedComputed) b = false;
    ASSERT_EQ(vrex_mlev(img.v.data(), 1, img.max(), 1, tvec, counts.data(), &ml), 0);
    ASSERT_EQ(vrex_mlev_remap_sophisticated(0, img.v.data(), 0, &ml), 0);
    ASSERT_EQ(vrex_centroid_conncomp_process_init(&cc, &map), 0);
    // The same class is submitted again and again. Duplicates are not merged, so each call takes a
    // new slot and one blob is enough to fill the map.
    for (int i = 0; i < VREX_MAX_TOUCH_ELEMS; ++i)
        ASSERT_EQ(vrex_centroid_conncomp_process_single_blob(&cc, &ml, 0, 0, img.v.data(), tvec,
                                                             VREX_TOOLTYPE_FINGER),
                  0);
    EXPECT_EQ(vrex_centroid_conncomp_process_single_blob(&cc, &ml, 0, 0, img.v.data(), tvec,
                                                         VREX_TOOLTYPE_FINGER),
              -1);
    EXPECT_EQ(LogCount("IDmap is full\n"), 1u);
    int n = 0;
    EXPECT_EQ(vrex_centroid_conncomp_process_final(&cc, &n), 0);
    // The refused call did not push the count past the capacity, and the bracket can still be
    // closed normally.
    EXPECT_EQ(n, VREX_MAX_TOUCH_ELEMS);
}

}  // namespace
