// Self-capacitance baselines and the self-cap touch detector: one blob per
// axis, its energy, noise threshold and position, and the frame debounce.
#include <gtest/gtest.h>

#include <string.h>

#include <limits>
#include <memory>
#include <vector>

#include "algo/self_cap.h"
#include "algo/vrex_internal.h"

namespace {

using Profile = std::vector<int16_t>;

struct SelfCapSetup {
    std::unique_ptr<vrex_config_type> cfg = std::make_unique<vrex_config_type>();
    VREX_SCREEN screen{};
    SelfCapSetup() {
        auto& l = cfg->lcd;
        l.numTxLine = 8;
        l.numRxLine = 6;
        l.numTxPixel = 800;
        l.numRxPixel = 600;
        l.sensorPitchTxUm = l.sensorPitchRxUm = 4000.0f;
        l.pixelPitchTxUm = l.pixelPitchRxUm = 40.0f;  // 100 pixels a line
        auto& s = cfg->selfcapProc;
        s.TxSelfCapProcEnabled = s.RxSelfCapProcEnabled = 1;
        s.water_rejection_enable = true;
        s.Tx_Peak_Thd = s.Rx_Peak_Thd = 50;
        s.Tx_Eng_Thd = s.Rx_Eng_Thd = 100;
        s.Tx_Thd_noise_max = s.Rx_Thd_noise_max = 40;
        s.Tx_Thd_noise_min = s.Rx_Thd_noise_min = 5;
        s.smoothing_weight = 16;
        screen.edgeAdjThreLowX = screen.edgeAdjThreLowY = 0;  // no edge correction
        screen.edgeAdjThreHighX = screen.edgeAdjThreHighY = 100000 * 16;
        touch_runtime.Row = 8;
        touch_runtime.Col = 6;
    }
    int16_t extract(Profile p, int axis, vrex_self_cap_blob_type* blob) {
        return vrex_self_cap_blob_extract(p.data(), blob, &cfg->selfcapProc, &cfg->lcd, &screen,
                                          axis);
    }
};

TEST(SelfCapBlob, ABumpGivesItsPeakEnergyLengthAndPosition) {
    SelfCapSetup s;
    vrex_self_cap_blob_type b{};
    // Symmetric around line 3: threshold 300 >> 3 = 37, raised to the far
    // value 10; values above 37 remain.
    ASSERT_EQ(s.extract({10, 0, 100, 300, 100, 0, 0, 10}, VREX_SELF_CAP_AXIS_TX, &b), 1);
    EXPECT_EQ(b.peak, 300);
    EXPECT_EQ(b.length, 3);
    EXPECT_EQ(b.energy, (100 - 37) * 2 + (300 - 37));
    EXPECT_EQ(b.coordinate, 300);  // line 3 x 100 pixels
    s.cfg->lcd.sensorFlipY = true;
    ASSERT_EQ(s.extract({10, 0, 100, 300, 100, 0, 0, 10}, VREX_SELF_CAP_AXIS_TX, &b), 1);
    EXPECT_EQ(b.coordinate, 799 - 300);
}

// A position near an edge is pushed towards it: each axis uses its own
// thresholds (Q4 pixels) and factors (sixteenths).
struct EdgeCase {
    const char* name;
    int axis;
    int32_t low, high;  // thresholds of the axis, in pixels
    float lowF, highF;  // factors of the axis
    int16_t coordinate;
};

TEST(SelfCapBlob, EdgeCorrectionPushesPositionsBeyondTheThresholds) {
    const EdgeCase cases[] = {
        // Tx bump at line 3: 300 pixels.
        {"tx below low", VREX_SELF_CAP_AXIS_TX, 400, 1000, 1.0f / 16, 0.0f, 400},
        {"tx above high", VREX_SELF_CAP_AXIS_TX, 0, 200, 0.0f, 0.5f / 16, 350},
        {"tx low wins over high", VREX_SELF_CAP_AXIS_TX, 400, 200, 1.0f / 16, 0.5f / 16, 400},
        {"tx between", VREX_SELF_CAP_AXIS_TX, 300, 300, 1.0f / 16, 1.0f / 16, 300},
        // Rx bump at line 2: 200 pixels.
        {"rx below low", VREX_SELF_CAP_AXIS_RX, 250, 1000, 2.0f / 16, 0.0f, 300},
        {"rx above high", VREX_SELF_CAP_AXIS_RX, 0, 100, 0.0f, 0.25f / 16, 225},
    };
    for (const EdgeCase& k : cases) {
        SelfCapSetup s;
        VREX_SCREEN& sc = s.screen;
        const bool tx = k.axis == VREX_SELF_CAP_AXIS_TX;
        // The other axis carries settings that would move the position elsewhere.
        (tx ? sc.edgeAdjThreLowY : sc.edgeAdjThreLowX) = k.low * 16 + 15;
        (tx ? sc.edgeAdjThreHighY : sc.edgeAdjThreHighX) = k.high * 16 + 15;
        (tx ? sc.edgeAdjThreLowX : sc.edgeAdjThreLowY) = 700 * 16;
        (tx ? sc.edgeAdjThreHighX : sc.edgeAdjThreHighY) = 50 * 16;
        (tx ? sc.edgeAdjustFactorTx_L : sc.edgeAdjustFactorRx_L) = k.lowF;
        (tx ? sc.edgeAdjustFactorTx_H : sc.edgeAdjustFactorRx_H) = k.highF;
        (tx ? sc.edgeAdjustFactorRx_L : sc.edgeAdjustFactorTx_L) = 3.0f / 16;
        (tx ? sc.edgeAdjustFactorRx_H : sc.edgeAdjustFactorTx_H) = 3.0f / 16;
        const Profile p =
            tx ? Profile{10, 0, 100, 300, 100, 0, 0, 10} : Profile{0, 100, 300, 100, 0, 0};
        vrex_self_cap_blob_type b{};
        ASSERT_EQ(s.extract(p, k.axis, &b), 1) << k.name;
        EXPECT_EQ(b.coordinate, k.coordinate) << k.name;
    }
}

TEST(SelfCapBlob, APeakAtAnEndUsesTheDoubledThreeValueEnergy) {
    SelfCapSetup s;
    vrex_self_cap_blob_type b{};
    s.cfg->selfcapProc.Rx_Eng_Thd = 2 * (60 + 40 + 0) - 1;
    EXPECT_EQ(s.extract({60, 40, 0, 0, 0, 0}, VREX_SELF_CAP_AXIS_RX, &b), 1);
    s.cfg->selfcapProc.Rx_Eng_Thd = 2 * (60 + 40 + 0) + 1;  // five values would not reach it either
    EXPECT_EQ(s.extract({60, 40, 0, 0, 0, 0}, VREX_SELF_CAP_AXIS_RX, &b), 0);
    s.cfg->selfcapProc.Rx_Eng_Thd = 10;
    EXPECT_EQ(s.extract({0, 0, 0, 10, 20, 60}, VREX_SELF_CAP_AXIS_RX, &b), 1);
    s.cfg->selfcapProc.Rx_Peak_Thd = 61;
    EXPECT_EQ(s.extract({0, 0, 0, 10, 20, 60}, VREX_SELF_CAP_AXIS_RX, &b), 0);
}

TEST(SelfCapBlob, OnlyTheBumpWithTheLargestValueStays) {
    SelfCapSetup s;
    s.cfg->selfcapProc.Tx_Thd_noise_max = 20;
    vrex_self_cap_blob_type b{};
    // The second bump is too close to the peak to raise the threshold: the
    // cut at the first empty line takes it out.
    ASSERT_EQ(s.extract({0, 100, 200, 0, 150, 0, 0, 0}, VREX_SELF_CAP_AXIS_TX, &b), 1);
    EXPECT_EQ(b.length, 2);
    EXPECT_EQ(b.coordinate, 169);  // (80 x 1 + 180 x 2) / 260 lines
}

TEST(SelfCapBlob, AFarValueAboveTheWholeBlobLeavesNoBlob) {
    SelfCapSetup s;
    vrex_self_cap_blob_type b{7, 7, 7, 7};
    // A far value as large as the peak raises the threshold over every value
    // of the bump: nothing is left, so there is no position to report.
    EXPECT_EQ(s.extract({90, 260, 90, 0, 0, 260, 0, 0}, VREX_SELF_CAP_AXIS_TX, &b), 0);
    EXPECT_EQ(b.coordinate, 7);
}

// Panel geometry from the host that puts the Tx position anywhere, or
// makes it NaN: the coordinate saturates to 16 bits and NaN reads 0.
TEST(SelfCapDetector, PositionsFromAnyPanelGeometrySaturateToTheCoordinate) {
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        void (*set)(vrex_config_lcd_type&);
        int16_t y;
    };
    const Case cases[] = {
        {"offset FLT_MAX", [](vrex_config_lcd_type& l) { l.sensorToPixelSpaceOffsetTxUm = kMax; },
         INT16_MAX},
        {"offset -FLT_MAX", [](vrex_config_lcd_type& l) { l.sensorToPixelSpaceOffsetTxUm = -kMax; },
         INT16_MIN},
        {"offset NaN", [](vrex_config_lcd_type& l) { l.sensorToPixelSpaceOffsetTxUm = kNaN; }, 0},
        // An infinite position turns NaN in the edge correction (0 x inf).
        {"offset -inf", [](vrex_config_lcd_type& l) { l.sensorToPixelSpaceOffsetTxUm = -kInf; }, 0},
        {"sensor pitch FLT_MAX", [](vrex_config_lcd_type& l) { l.sensorPitchTxUm = kMax; },
         INT16_MAX},
        {"pixel pitch FLT_MIN",
         [](vrex_config_lcd_type& l) { l.pixelPitchTxUm = std::numeric_limits<float>::min(); }, 0},
        {"pixel pitch NaN", [](vrex_config_lcd_type& l) { l.pixelPitchTxUm = kNaN; }, 0},
        {"pixel pitch negative", [](vrex_config_lcd_type& l) { l.pixelPitchTxUm = -40.0f; }, -300},
        {"flipped, INT_MIN pixels",
         [](vrex_config_lcd_type& l) {
             l.sensorFlipY = true;
             l.numTxPixel = INT32_MIN;
         },
         INT16_MIN},
        {"flipped, INT_MAX pixels",
         [](vrex_config_lcd_type& l) {
             l.sensorFlipY = true;
             l.numTxPixel = INT32_MAX;
         },
         INT16_MAX},
        {"flipped, 0 pixels",
         [](vrex_config_lcd_type& l) {
             l.sensorFlipY = true;
             l.numTxPixel = 0;
         },
         -301},
    };
    const Profile tx = {0, 0, 100, 300, 100, 0, 0, 0}, rx = {0, 100, 300, 100, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelfCapSetup s;
        c.set(s.cfg->lcd);
        vrex_self_cap_detect_type det{};
        ASSERT_EQ(vrex_self_cap_init(&det, s.cfg.get()), 0);
        ASSERT_EQ(vrex_self_cap_touch_extract(tx.data(), rx.data(), &det, &s.cfg->selfcapProc,
                                              &s.cfg->lcd, &s.screen),
                  1);
        EXPECT_EQ(vrex_self_cap_get_y(&det), c.y);
        EXPECT_EQ(vrex_self_cap_get_x(&det), 200);  // the Rx axis is as configured
    }
}

// A report rate and debounce time whose product passes 32 bits waits as long
// as the counter can, instead of wrapping to a short or negative debounce.
TEST(SelfCapDetector, AnOverlongDebounceSaturates) {
    struct Case {
        int32_t rate;
        uint32_t ms;
        int32_t frames;
    };
    const Case cases[] = {{120, 100, 12},
                          {INT32_MAX, UINT32_MAX, INT32_MAX},
                          {-1, 1000, INT32_MAX},
                          {120, UINT32_MAX, 515396075},
                          {0, UINT32_MAX, 0}};
    for (const Case& c : cases) {
        SelfCapSetup s;
        s.cfg->maxReportRate = c.rate;
        s.cfg->selfcapProc.debounce_Thd = c.ms;
        vrex_self_cap_detect_type det{};
        ASSERT_EQ(vrex_self_cap_init(&det, s.cfg.get()), 0);
        EXPECT_EQ(debounceFrames, c.frames) << c.rate << " Hz, " << c.ms << " ms";
    }
}

TEST(SelfCapDetector, TheThirteenthFrameWithBothBlobsIsTheFirstReported) {
    SelfCapSetup s;
    s.cfg->maxReportRate = 120;
    s.cfg->selfcapProc.debounce_Thd = 100;
    vrex_self_cap_detect_type det{};
    ASSERT_EQ(vrex_self_cap_init(&det, s.cfg.get()), 0);
    EXPECT_EQ(debounceFrames, 12);
    const Profile tx = {0, 0, 100, 300, 100, 0, 0, 0}, rx = {0, 100, 300, 100, 0, 0};
    std::vector<int> reported;
    for (int f = 0; f < 14; ++f)
        reported.push_back(vrex_self_cap_touch_extract(
            tx.data(), rx.data(), &det, &s.cfg->selfcapProc, &s.cfg->lcd, &s.screen));
    EXPECT_EQ(std::vector<int>(12, 0), std::vector<int>(reported.begin(), reported.begin() + 12));
    EXPECT_EQ(reported[12], 1);
    EXPECT_EQ(reported[13], 1);
    EXPECT_TRUE(vrex_self_cap_has_touch(&det));
    EXPECT_EQ(vrex_self_cap_get_x(&det), 200);
    EXPECT_EQ(vrex_self_cap_get_y(&det), 300);
    // The profiles handed in are not changed.
    EXPECT_EQ(tx[3], 300);
    // One frame without an Rx blob clears the detector and the bezel state.
    bezelTouch = 3;
    const Profile flat(6, 0);
    EXPECT_EQ(vrex_self_cap_touch_extract(tx.data(), flat.data(), &det, &s.cfg->selfcapProc,
                                          &s.cfg->lcd, &s.screen),
              0);
    EXPECT_EQ(det.selfCap_touch_debounce_frame_cnt, 0);
    EXPECT_FALSE(vrex_self_cap_has_touch(&det));
    EXPECT_EQ(vrex_self_cap_get_x(&det), -1);
    EXPECT_EQ(bezelTouch, 0);
    EXPECT_EQ(bezelLevelTx, -1);
}

// A far value as large as the peak leaves a blob with nothing above its
// threshold: that frame reports no touch, but the axis is not idle, so the
// detector, the bezel state and the water histories stay as they were.
TEST(SelfCapDetector, AnEmptyBlobReportsNothingAndResetsNothing) {
    SelfCapSetup s;
    vrex_self_cap_detect_type det{};
    ASSERT_EQ(vrex_self_cap_init(&det, s.cfg.get()), 0);
    const Profile tx = {0, 0, 100, 300, 100, 0, 0, 0}, rx = {0, 100, 300, 100, 0, 0};
    const Profile emptyTx = {90, 260, 90, 0, 0, 260, 0, 0};
    const Profile emptyRx = {260, 90, 0, 0, 260, 0};
    struct Case {
        const char* name;
        const Profile* tx;
        const Profile* rx;
    };
    for (const Case& c :
         {Case{"Tx", &emptyTx, &rx}, Case{"Rx", &tx, &emptyRx}, Case{"both", &emptyTx, &emptyRx}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(vrex_self_cap_touch_extract(tx.data(), rx.data(), &det, &s.cfg->selfcapProc,
                                              &s.cfg->lcd, &s.screen),
                  1);
        bezelTouch = 3;
        bezelLevelTx = 250;
        bezelLevelRx = 240;
        txMaxHistory = 300;
        rxMaxHistory = 310;
        txHistory = 5;
        rxHistory = 6;
        const vrex_self_cap_detect_type before = det;
        EXPECT_EQ(vrex_self_cap_touch_extract(c.tx->data(), c.rx->data(), &det, &s.cfg->selfcapProc,
                                              &s.cfg->lcd, &s.screen),
                  0);
        EXPECT_EQ(memcmp(&det, &before, sizeof det), 0);
        EXPECT_EQ(bezelTouch, 3);
        EXPECT_EQ(bezelLevelTx, 250);
        EXPECT_EQ(bezelLevelRx, 240);
        EXPECT_EQ(txMaxHistory, 300);
        EXPECT_EQ(rxMaxHistory, 310);
        EXPECT_EQ(txHistory, 5);
        EXPECT_EQ(rxHistory, 6);
    }
}

TEST(SelfCapDetector, CoordinatesAreSmoothedInSixteenths) {
    SelfCapSetup s;
    vrex_self_cap_detect_type det{};
    vrex_self_cap_init(&det, s.cfg.get());
    const Profile rx = {0, 100, 300, 100, 0, 0};
    const Profile tx1 = {0, 0, 100, 300, 100, 0, 0, 0}, tx2 = {0, 0, 0, 0, 100, 300, 100, 0};
    for (uint8_t w : {uint8_t{8}, uint8_t{200}}) {
        s.cfg->selfcapProc.smoothing_weight = w;
        vrex_self_cap_reset(&det);
        vrex_self_cap_touch_extract(tx1.data(), rx.data(), &det, &s.cfg->selfcapProc, &s.cfg->lcd,
                                    &s.screen);
        vrex_self_cap_touch_extract(tx2.data(), rx.data(), &det, &s.cfg->selfcapProc, &s.cfg->lcd,
                                    &s.screen);
        // 8: halfway from 300 to 500; above 16 counts as 16 (no overshoot).
        EXPECT_EQ(vrex_self_cap_get_y(&det), w == 8 ? 400 : 500) << int{w};
    }
}

TEST(SelfCapBaseline, StepsAreClampedAndMaskedPositionsStay) {
    int32_t base[4] = {256 * 100, 256 * 100, 256 * 100, 256 * 100};
    const int16_t diff[4] = {1000, -1000, 16, 16};
    const uint8_t mask[4] = {1, 1, 0, 1};
    vrex_self_cap_update_baseline(base, diff, 4, 8, mask);  // one count per count
    EXPECT_EQ(base[0], 256 * 100 + 256);
    EXPECT_EQ(base[1], 256 * 100 - 256);
    EXPECT_EQ(base[2], 256 * 100);
    EXPECT_EQ(base[3], 256 * 100 + 16);
    vrex_self_cap_update_baseline(base, diff, 4, 4, mask);  // x16 faster
    EXPECT_EQ(base[3], 256 * 100 + 16 + 256);
    vrex_self_cap_update_baseline(base, diff, 4, 12, mask);  // 1/16
    EXPECT_EQ(base[3], 256 * 100 + 16 + 256 + 1);
    vrex_self_cap_update_baseline(base, diff, 4, 60000, mask);  // no step, no UB
    EXPECT_EQ(base[3], 256 * 100 + 16 + 256 + 1);
}

TEST(SelfCapBaseline, ResetAndSubtractWorkInCounts) {
    const int16_t raw[3] = {1000, -20, 32000};
    int32_t base[3];
    vrex_self_cap_reset_baseline(base, raw, 3);
    EXPECT_EQ(base[1], -20 * 256);
    const int16_t now[3] = {1010, -30, -32000};
    int16_t out[3];
    vrex_self_cap_subtract_baseline(out, base, now, 3);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], -10);
    EXPECT_EQ(out[2], static_cast<int16_t>(-32000 - 32000));  // kept in 16 bits
}

}  // namespace
