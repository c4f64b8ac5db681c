// The algorithm library driven through its vrex_ entry points as the
// framework drives it: the reference configuration of a simulated panel,
// synthetic frames with a region table, tracked memory and the captured log.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "algo/vrex.h"
#include "algo/vrex_touch_processing.h"
#include "algocfg/algocfg.h"
#include "osal/mm_memory.h"
#include "synth_frames.h"

namespace vrextest {

// Frame types.
constexpr uint16_t kMutualFrame = 2;
constexpr uint16_t kNoiseSensingFrame = 16;

// The synthetic panel: its no-touch level and a finger's peak, in counts.
constexpr int16_t kLevel = 1500;
constexpr int16_t kFingerPeak = 700;

// The reference configuration of a panel with `tx` x `rx` lines and `bg`
// background lines, as vrex_init_config parses it.
std::unique_ptr<vrex_config_type> ReferenceConfig(uint16_t tx, uint16_t rx, uint16_t bg);

// A region table with only the mutual region, of `bytes` bytes at 0.
AfeMemoryMappedBufferType MutualOnly(int32_t bytes);
AfeOffsetSizeType Absent();

// One reported point of an output frame.
struct Point {
    int id, x, y;
};
std::vector<Point> Points(const vrex_output_type& out);

class VrexTest : public ::testing::Test {
  public:
    static constexpr synth::Panel kDemo{24, 14, 1};
    // The AFE setting the frames come with: mutual scan at 120 Hz.
    static constexpr uint16_t kMutualScan = 2;
    static constexpr int32_t kRate = 120;
    static constexpr uint64_t kPeriodUs = 8333;

  protected:
    VrexTest() : gen_(kDemo, 11) {}
    void SetUp() override;
    void TearDown() override;

    // The reference configuration of the panel, adjusted, into vrex_init.
    void Open(const std::function<void(vrex_config_type&)>& adjust = {});
    void Close();
    void UsePanel(const synth::Panel& p);

    // One frame of the generator (or the given samples) with the mutual
    // region table; the time and the frame count advance one period.
    const vrex_output_type& Step();
    const vrex_output_type& Step(const std::vector<int16_t>& frame);
    const vrex_output_type& Step(const std::vector<int16_t>& frame,
                                 const AfeMemoryMappedBufferType& regions);
    // The baseline frame after Open plus `idle` frames without touch.
    void Settle(int idle = 8);

    TOUCH_INTERNAL_TEST_SET* Instance() const { return touch_processing_instance(handle_); }
    static size_t Logged(const std::string& text, int level = -1);

    synth::Panel panel_ = kDemo;
    synth::FrameGenerator gen_;
    std::unique_ptr<vrex_config_type> config_;
    vrex_handle_type handle_ = nullptr;
    vrex_input_type input_{};
    vrex_output_type out_{};
    vrex_input_output_data_type io_{};
    std::vector<int16_t> delta_;
    std::vector<int16_t> raw_;
    MM_Heap_Stats before_{};
};

}  // namespace vrextest
