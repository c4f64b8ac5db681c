// Self-capacitance water detection on a 6 x 6 panel with both profiles on,
// water rejection on and the profiles handed to the detector by the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "algo/self_cap.h"
#include "algo/self_cap_water.h"
#include "osal/mm_memory.h"
#include "sigcond_harness.h"

// Builds a harness instance for a small square panel and points one conditioning output at profile
// vectors the test owns. A derived fixture calls SetUpWater from its SetUp; the test then writes
// profile samples in place, runs a detector on the output and reads the holds through map. Water
// state lives in the global touch_runtime, so setup clears the flags it relies on.
class WaterFixture : public ::testing::Test {
  public:
    static constexpr int kN = 6;  // lines on each axis

  protected:
    using Image = std::vector<int16_t>;

    WaterFixture() : sc(synth::Panel{kN, kN, 1}) {}

    // `tune` adjusts the settings before the instance is made.
    void SetUpWater(const std::function<void(vrex_config_type&)>& tune = {}) {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        auto& s = sc.config().selfcapProc;
        s.TxSelfCapProcEnabled = s.RxSelfCapProcEnabled = 1;
        s.water_rejection_enable = true;
        s.touch_signal = 200;
        s.touch_skirt = 100;
        auto& w = sc.config().waterDetection;
        w.noiseLevel = 3;
        w.neighbourMinNegThd = -50;
        w.pixelOfInterest_MinPosThd = 50;
        w.pixelOfInterest_MaxPosThd = 400;
        // With 2, a border pixel's map entry goes -1, -2, and the third wet visit in a row starts
        // the hold.
        w.pixelOfInterestLocationDebounce = 2;
        // Runs after the defaults so it can override them, and before init.
        if (tune) tune(sc.config());
        ASSERT_EQ(sc.init(), 0);
        vrex_water_reset(&sc.config());
        touch_runtime.potential_water_flag = false;
        touch_runtime.water_flag = NO_WATER;
        touch_runtime.palm_state = NO_EVENT;
        touch_runtime.Noise_Category = 0;
        // These are raw pointers: resizing a profile vector later could leave them dangling.
        so.txSelfCap = tx.data();
        so.rxSelfCap = rx.data();
        so.txSelfFastBaseline = txFast.data();
        so.rxSelfFastBaseline = rxFast.data();
        so.txSelfFiltered = txFilt.data();
        so.rxSelfFiltered = rxFilt.data();
    }
    void TearDown() override { sc.destroy(); }

    // Row-major index: at(2, 3) is 2 * 6 + 3 = 15.
    static size_t at(int r, int c) { return static_cast<size_t>(r * kN + c); }
    int16_t map(int r, int c) const { return touch_runtime.waterMap[at(r, c)]; }

    synth::SigcondHarness sc;
    Image tx = Image(kN, 0), rx = Image(kN, 0), txFast = Image(kN, 0), rxFast = Image(kN, 0),
          txFilt = Image(kN, 0), rxFilt = Image(kN, 0);
    signal_conditioning_output_type so{};
};
