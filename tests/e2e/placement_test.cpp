// Where each part of a frame lies in its mapped buffer, for the frame kinds
// the driver produces.
#include <gtest/gtest.h>

#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_spi_thread.h"

namespace {

// Both fields are in bytes, while the frame counts and the configured partial offset the tests
// feed in are in samples or 16-bit words.
struct Part {
    int16_t offset, size;
};
// Offset 0 is a real place, the start of the buffer, so an absent part is told apart by -1 in both
// fields.
constexpr Part kAbsent{-1, -1};

bool Same(const AfeOffsetSizeType& a, Part b) {
    return a.offset == b.offset && a.size == b.size;
}

class Placement : public ::testing::Test {
  protected:
    // The placement code is steered by these globals as well as by its arguments, so each test
    // starts with chip on zrk20h and TearDown puts back the four values saved here. A test that
    // changes another global must add it to both methods.
    void SetUp() override {
        saved_chip_ = chip;
        saved_buttons_ = sensor_config.button.count;
        saved_cfg_ = zrk20h.config.zrk_idle_scan_type;
        saved_off_ = zrk20h.config.rawframe_partialcap_offset;
        chip = &zrk20h;
    }
    void TearDown() override {
        chip = saved_chip_;
        sensor_config.button.count = saved_buttons_;
        zrk20h.config.zrk_idle_scan_type = saved_cfg_;
        zrk20h.config.rawframe_partialcap_offset = saved_off_;
    }
    // The offsets are reset before the populate call, as m starts without an initializer and the
    // tests compare untouched parts with kAbsent.
    static AfeMemoryMappedBufferType Place(uint16_t type, const sZrkFrameData& d,
                                           bool hybrid = false) {
        AfeMemoryMappedBufferType m;
        afe_hal_offsets_absent(&m);
        if (hybrid)
            populate_afe_offset_idle_ttwhybridscans(&m, type, &d);
        else
            populate_afe_offset_struct(&m, type, &d);
        return m;
    }
    zrk_chip* saved_chip_ = nullptr;
    u16 saved_buttons_ = 0, saved_off_ = 0;
    idle_type saved_cfg_ = 0;
};

TEST_F(Placement, HybridAndNoiseFrames) {
    sensor_config.button.count = 0;
    sZrkFrameData d{};
    d.numRx = 22, d.numTx = 30, d.numBkgndScan = 2, d.numSelfCapRxScan = 1, d.numSelfCapTxScan = 1;
    AfeMemoryMappedBufferType m = Place(ZRK_HYBRID, d);
    // 22 columns * (30 rows + 2 background scans) * 2 bytes = 1408. The self-capacitance parts
    // follow without a gap: 22 * 2 = 44 bytes at 1408, then 30 * 2 = 60 at 1452.
    EXPECT_TRUE(Same(m.Region2D.PrimaryCapWithBackgroundNoise, {0, 1408}));
    EXPECT_TRUE(Same(m.Region2D.ConcurrentSelfCapRx, {1408, 44}));
    EXPECT_TRUE(Same(m.Region2D.ConcurrentSelfCapTx, {1452, 60}));
    EXPECT_TRUE(Same(m.Region2D.PartialScan, kAbsent));
    EXPECT_TRUE(Same(m.Buttons.PrimaryCap, kAbsent));

    sensor_config.button.count = 2;
    sZrkFrameData n{};
    n.numRx = 22, n.numTx = 4, n.numButtonPrimaryScan = 4;
    m = Place(ZRK_NOISE_SENSE, n);
    EXPECT_TRUE(Same(m.Region2D.PrimaryCapWithBackgroundNoise, {0, 176}));
    // 2 buttons * 4 scans * 2 bytes = 16, right after the 22 * 4 * 2 = 176 bytes of the 2D part.
    EXPECT_TRUE(Same(m.Buttons.PrimaryCap, {176, 16}));
    EXPECT_TRUE(Same(m.Region2D.ConcurrentSelfCapRx, kAbsent));
}

TEST_F(Placement, IdleHybridPartialPartIsPlacedInBytesAndAbsentPartsTakeNoRoom) {
    sensor_config.button.count = 1;
    zrk20h.config.zrk_idle_scan_type = PARTIAL_SCAN_MC;
    zrk20h.config.rawframe_partialcap_offset = 400;  // words
    sZrkFrameData d{};
    d.numRx = 14, d.numTx = 24, d.numIdlePartialScan = 2, d.numButtonPrimaryScan = 1;
    const AfeMemoryMappedBufferType m = Place(ZRK_IDLE_HYBRID, d, true);
    EXPECT_TRUE(Same(m.Region2D.PrimaryCapWithBackgroundNoise, {0, 672}));
    // 400 words become byte offset 800, and 14 columns * 2 partial scans * 2 bytes give 56. The 2D
    // part before it ends at 14 * 24 * 2 = 672.
    EXPECT_TRUE(Same(m.Region2D.PartialScan, {800, 56}));
    // Button parts follow the 2D parts (counting the partial part's size);
    // the button partial part follows the 2D partial part.
    EXPECT_TRUE(Same(m.Buttons.PrimaryCap, {728, 2}));
    EXPECT_TRUE(Same(m.Buttons.BackgroundNoise, kAbsent));
    // 800 + 56 = 856; 1 button * 2 partial scans * 2 bytes = 4.
    EXPECT_TRUE(Same(m.Buttons.PartialScan, {856, 4}));

    // Idle self-capacitance column scan with no self rows: nothing at all.
    zrk20h.config.zrk_idle_scan_type = SELF_CAP_COL;
    sZrkFrameData s{};
    s.numRx = 14;
    const AfeMemoryMappedBufferType e = Place(ZRK_IDLE, s);
    EXPECT_TRUE(Same(e.Region2D.ConcurrentSelfCapRx, kAbsent));
    EXPECT_TRUE(Same(e.Buttons.ConcurrentSelfCapRx, kAbsent));
}

}  // namespace
