// Self-capacitance water: the Tx common-mode filter on panels with more lines
// than columns, the water-map sequence (location debounce, holds and their
// countdown), the rejection of pixels the profiles do not back, the bezel
// start, and the per-touch check.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "algo/self_cap.h"
#include "algo/self_cap_water.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "sigcond_harness.h"
#include "water_fixture.h"

namespace {

using Image = std::vector<int16_t>;

TEST(SelfCapTxFilter, LinesWithATouchAreLeftOutOfTheirGroupMedianWhenLinesOutnumberColumns) {
    constexpr int R = 8, C = 4;
    touch_runtime.Row = R;
    touch_runtime.Col = C;
    touch_runtime.PixelNum = R * C;
    auto cfg = std::make_unique<vrex_config_type>();
    cfg->lcd.numTxLine = R;
    cfg->selfcapProc.TxSelfCapProcEnabled = 1;
    cfg->displayFilter.median.selfTxThreshold = 100;
    // Group A holds line 0 only; the rest split into lines 1-3 and 4-7.
    vrex_water_reset(cfg.get());
    Image image(R * C, 0);
    for (int c = 0; c < C; ++c)
        image[static_cast<size_t>(5 * C + c)] = image[static_cast<size_t>(6 * C + c)] = 500;
    Image tx = {10, 20, 20, 20, 100, 900, 900, 100};
    signal_conditioning_output_type so{};
    so.txSelfCap = tx.data();
    Image scratch(2 * R, 0);
    vrex_self_cap_median_filterTx(cfg.get(), &so, image.data(), scratch.data());
    // Lines 5 and 6 are touched: the median of group 4-7 comes from lines 4
    // and 7 only, and is still subtracted from all four.
    EXPECT_EQ((Image{0, 0, 0, 0, 0, 800, 800, 0}), tx);
}

// Panels with more lines than the frame scratch holds per line pair: one Rx
// line (and one or two), so the line maxima and minima of the Tx filter need
// more than the hybrid frame's samples. Signal conditioning runs the filter
// on its own scratch; the Tx profile comes out with the same medians removed
// as on any panel.
TEST(SelfCapTxFilter, NarrowPanelsFitTheLineExtremesInTheFrameScratch) {
    const synth::Panel panels[] = {{8, 1, 1}, {52, 1, 1}, {20, 2, 1}, {8, 1, 4}};
    for (const synth::Panel& p : panels) {
        SCOPED_TRACE(::testing::Message() << p.tx << " x " << p.rx << " + " << p.background);
        synth::SigcondHarness sc(p);
        sc.config().selfcapProc.TxSelfCapProcEnabled = 1;
        sc.config().displayFilter.median.selfTxThreshold = 100;
        ASSERT_EQ(sc.init(), 0);
        vrex_water_reset(&sc.config());
        const Image flat(p.samples(), 100);
        sc.step(flat);  // the baseline
        // The harness's baseline frame leaves the self-cap baselines alone:
        // they start from flat profiles here, as a baseline reset sets them.
        for (int r = 0; r < p.tx; ++r) sc_images.selfcap_Tx_raw_array[r] = 0;
        for (int c = 0; c < p.rx; ++c) sc_images.selfcap_Rx_raw_array[c] = 0;
        vrex_self_cap_reset_baseline(sc_images.selfcap_Tx_baseline, sc_images.selfcap_Tx_raw_array,
                                     static_cast<uint16_t>(p.tx));
        vrex_self_cap_reset_baseline(sc_images.selfcap_Rx_baseline, sc_images.selfcap_Rx_raw_array,
                                     static_cast<uint16_t>(p.rx));
        sc_images.selfcap_Tx_raw_array[1] = 40;
        const signal_conditioning_output_type& out = sc.step(flat);
        ASSERT_NE(out.txSelfCap, nullptr);
        // Group A is line 0 alone; line 1 sits in the lower half's group,
        // whose median (0) leaves it as it is.
        EXPECT_EQ(out.txSelfCap[1], 40);
        EXPECT_EQ(out.txSelfCap[0], 0);
        sc.destroy();
    }
}

TEST(SelfCapRxFilter, TheMedianInsideTheWindowIsRemoved) {
    touch_runtime.Col = 5;
    auto cfg = std::make_unique<vrex_config_type>();
    cfg->selfcapProc.RxSelfCapProcEnabled = 1;
    cfg->displayFilter.median.rxSelfCap = {50, 50};
    Image rx = {30, 32, 31, 400, 29};
    signal_conditioning_output_type so{};
    so.rxSelfCap = rx.data();
    vrex_self_cap_median_filterRx(cfg.get(), &so);
    EXPECT_EQ((Image{0, 2, 1, 370, -1}), rx);
}

// Windows from the packet's 16-bit settings that pass the largest sample:
// every sample lies inside them, so the median is still removed, as with any
// window that holds the samples.
TEST(SelfCapFilters, WindowsWiderThanASampleHoldEverySample) {
    struct Case {
        const char* name;
        uint16_t selfTx;
        uint16_t rxLower, rxUpper;
    };
    const Case cases[] = {{"in range", 1000, 1000, 1000},
                          {"largest sample", 32767, 32767, 32767},
                          {"past the largest sample", 32768, 32768, 32768},
                          {"far past it", 40000, 40000, 40000},
                          {"full range", 65535, 65535, 65535}};
    constexpr int R = 8, C = 5;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        touch_runtime.Row = R;
        touch_runtime.Col = C;
        touch_runtime.PixelNum = R * C;
        auto cfg = std::make_unique<vrex_config_type>();
        cfg->lcd.numTxLine = R;
        cfg->selfcapProc.TxSelfCapProcEnabled = cfg->selfcapProc.RxSelfCapProcEnabled = 1;
        cfg->displayFilter.median.selfTxThreshold = k.selfTx;
        cfg->displayFilter.median.rxSelfCap = {k.rxLower, k.rxUpper};
        vrex_water_reset(cfg.get());  // group A: line 0; then lines 1-3 and 4-7
        Image rx = {30, 32, 31, 400, 29};
        signal_conditioning_output_type so{};
        so.rxSelfCap = rx.data();
        vrex_self_cap_median_filterRx(cfg.get(), &so);
        EXPECT_EQ((Image{-1, 1, 0, 369, -2}), rx);
        const Image image(R * C, 0);
        Image tx = {10, 20, 21, 22, 100, 101, 102, 103};
        so.txSelfCap = tx.data();
        Image scratch(2 * R, 0);
        vrex_self_cap_median_filterTx(cfg.get(), &so, image.data(), scratch.data());
        EXPECT_EQ((Image{0, -1, 0, 1, -1, 0, 1, 2}), tx);
    }
}

class SelfCapWater : public WaterFixture {
  protected:
    static constexpr uint16_t kFrameQ = 133, kHold = 1000;

    void SetUp() override {
        dak_hook_log_clear();
        SetUpWater(
            [](vrex_config_type& c) { c.selfcapProc.Tx_Eng_Thd = c.selfcapProc.Rx_Eng_Thd = 100; });
    }

    vrex_water_result_type detect(Image img, uint32_t fingers = 0) {
        return vrex_self_cap_water_detection(&sc.config(), &so, img.data(), kFrameQ, kHold,
                                             fingers);
    }
    static Image image(std::initializer_list<std::pair<size_t, int16_t>> px, bool negative = true) {
        Image img(kN * kN, 0);
        for (auto [i, v] : px) img[i] = v;
        if (negative) img[kN * kN - 1] = -100;  // lets the pixel pass run
        return img;
    }
};

TEST_F(SelfCapWater, ABorderPixelBecomesWaterAfterItsLocationDebounce) {
    const Image wet = image({{at(0, 2), 100}});
    EXPECT_EQ(detect(wet), VREX_WATER_RESULT_UNDETECTED);
    EXPECT_EQ(map(0, 2), -1);
    detect(wet);
    EXPECT_EQ(map(0, 2), -2);
    EXPECT_EQ(detect(wet), VREX_WATER_RESULT_DETECTED);
    EXPECT_EQ(map(0, 2), kHold - kFrameQ);  // held, and this frame already counted down
    EXPECT_TRUE(touch_runtime.potential_water_flag);
}

TEST_F(SelfCapWater, AVisitThatFindsNothingRestartsTheCount) {
    const Image wet = image({{at(0, 2), 100}});
    detect(wet);
    detect(wet);
    detect(image({}));
    EXPECT_EQ(map(0, 2), 0);
    detect(wet);
    EXPECT_EQ(map(0, 2), -1);
}

TEST_F(SelfCapWater, AnInteriorPixelIsHeldOnlyAfterAFrameWithPotentialWater) {
    sc.config().waterDetection.pixelOfInterestLocationDebounce = 0;
    const Image wet = image({{at(0, 2), 100}, {at(2, 2), 100}});
    detect(wet);
    EXPECT_EQ(map(0, 2), kHold - kFrameQ);
    EXPECT_EQ(map(2, 2), -1);  // the previous frame had no potential water
    detect(wet);
    EXPECT_EQ(map(2, 2), kHold - kFrameQ);
}

TEST_F(SelfCapWater, HoldsCountDownWithoutNegativeSamplesAndReportUntilTheyReachZero) {
    sc.config().waterDetection.pixelOfInterestLocationDebounce = 0;
    const Image wet = image({{at(0, 2), 100}, {at(0, 3), 100}});
    detect(wet);
    EXPECT_EQ(dak_hook_log_count("Old water detected at", 2), 1u);  // once per detection
    std::vector<int> results;
    for (int f = 0; f < 8; ++f) results.push_back(detect(image({}, false)));
    // 867 -> 734 ... 69 -> 0 reports on the frame it reaches 0, then stops.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1, 1, 1, 0}), results);
    EXPECT_EQ(map(0, 2), 0);
}

TEST_F(SelfCapWater, AFingerTheProfilesBackHoldsTheCountdown) {
    sc.config().waterDetection.pixelOfInterestLocationDebounce = 0;
    detect(image({{at(0, 2), 100}}));
    ASSERT_EQ(map(0, 2), kHold - kFrameQ);
    tx[3] = 1000;
    rx[3] = 1000;
    detect(image({{at(3, 3), 500}}));  // strong and explained by the profiles
    EXPECT_EQ(map(0, 2), kHold - kFrameQ);
}

TEST_F(SelfCapWater, ManyFingersWithoutWaterLeaveTheMapAlone) {
    EXPECT_EQ(detect(image({{at(0, 2), 100}}), 3), VREX_WATER_RESULT_UNDETECTED);
    EXPECT_EQ(map(0, 2), 0);
    touch_runtime.palm_state = EVENT;
    EXPECT_EQ(detect(image({{at(0, 2), 100}}), 1), VREX_WATER_RESULT_UNDETECTED);
    EXPECT_EQ(map(0, 2), 0);
}

TEST_F(SelfCapWater, WhileWetOnlyPixelsTheProfilesBackStay) {
    tx[2] = 300;
    rx[3] = 300;
    txFast[2] = 400;  // an ignored level above the profile
    touch_runtime.water_flag = WATER_DETECTED;
    touch_runtime.waterMap[at(5, 5)] = 9;
    Image img = image({{at(2, 3), 500}, {at(4, 4), 500}, {at(2, 2), 500}}, false);
    vrex_self_cap_water_rejection(img.data(), &so, &sc.config().selfcapProc);
    EXPECT_EQ(img[at(2, 3)], 500);
    EXPECT_EQ(img[at(4, 4)], 0);
    EXPECT_EQ(img[at(2, 2)], 0);
    EXPECT_EQ(touch_runtime.waterPixelCount, 1);
    EXPECT_EQ(tx[2], 0);  // taken by the ignored level, which falls to it
    EXPECT_EQ(txFast[2], 300);
    EXPECT_EQ(rx[3], 300);
}

TEST_F(SelfCapWater, ABezelTouchStartsOnlyWhileNothingIsReported) {
    int axisMax = -1, level = -1;
    bezelTouch = 0;
    tx[1] = 100;
    detect(image({}, false));
    detectBezelTouchStart(50, 1, &axisMax, &level, 0);
    EXPECT_EQ(axisMax, 100);
    tx[1] = 400;
    detect(image({}, false));
    detectBezelTouchStart(50, 1, &axisMax, &level, 1);  // a touch is reported: track only
    EXPECT_EQ(bezelTouch, 0);
    EXPECT_EQ(axisMax, (400 + 7 * 100) >> 3);
    tx[1] = 500;
    detect(image({}, false));
    detectBezelTouchStart(50, 1, &axisMax, &level, 0);
    EXPECT_EQ(bezelTouch, 1);
    EXPECT_EQ(level, 500);
    bezelTouch = 0;
}

TEST_F(SelfCapWater, TheTouchCheckRejectsWideTouchesWhileWaterIsPossible) {
    VREX_TOUCH_ELEM t{};
    t.minX = 0;
    t.minY = 2;
    t.maxY = 3;
    for (size_t i = 0; i < kN; ++i) tx[i] = rx[i] = 300;
    const auto& s = sc.config().selfcapProc;
    touch_runtime.water_flag = WATER_DETECTED;
    touch_runtime.potential_water_flag = true;
    t.maxX = 9;
    EXPECT_EQ(vrex_self_cap_water_touch_detection(&t, &so, &s, 1), REASON_SIZEX);
    t.maxX = 8;
    EXPECT_EQ(vrex_self_cap_water_touch_detection(&t, &so, &s, 1) & (REASON_SIZEX | REASON_SIZEY),
              0);
    // No water and finger mode: never rejected.
    touch_runtime.water_flag = NO_WATER;
    touch_runtime.touch_mode = FINGER_MODE_ONLY;
    t.maxX = 20;
    EXPECT_EQ(vrex_self_cap_water_touch_detection(&t, &so, &s, 1), 0);
    // Weak self-cap under a glove touch: its energy falls short.
    touch_runtime.touch_mode = GLOVE_MODE;
    t.maxX = 1;
    for (size_t i = 0; i < kN; ++i) tx[i] = rx[i] = 2;
    EXPECT_EQ(
        vrex_self_cap_water_touch_detection(&t, &so, &s, 1) & (REASON_ENERGY_RX | REASON_ENERGY_TX),
        REASON_ENERGY_RX | REASON_ENERGY_TX);
    touch_runtime.touch_mode = FINGER_MODE_ONLY;
    touch_runtime.potential_water_flag = false;
}

// The self-cap to mutual scale from the configured peaks, at full-scale
// profiles: a strong pixel under full-scale self-cap is a finger the
// profiles explain (it holds the countdown) at any positive scale, and an
// unexplained one at scale 0 (a negative target); nothing overflows.
TEST_F(SelfCapWater, AnyConfiguredPeakScalesFullScaleProfilesWithoutOverflow) {
    struct Case {
        int16_t target;
        uint16_t peak;
        bool explained;
    };
    const Case cases[] = {{1000, 100, true},    {4095, 1, true},
                          {INT16_MAX, 1, true}, {INT16_MAX, UINT16_MAX, true},
                          {-1000, 100, false},  {INT16_MIN, 1, false},
                          {1000, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target << " / " << c.peak);
        sc.config().imageNormalizationOpPt[0].targetPeak = c.target;
        sc.config().selfcapProc.Tx_Peak = sc.config().selfcapProc.Rx_Peak = c.peak;
        vrex_water_reset(&sc.config());
        for (size_t i = 0; i < kN; ++i) tx[i] = rx[i] = INT16_MAX;
        touch_runtime.waterMap[at(0, 0)] = 500;  // a hold the finger keeps
        detect(image({{at(2, 2), 600}}));
        EXPECT_EQ(map(0, 0), c.explained ? 500 : 500 - kFrameQ);
    }
}

}  // namespace
