/*
 * Drives the library for tests through one handle: a configuration built from the current panel
 * goes into init, then each step feeds one frame and hands back the shared output record. Memory
 * statistics taken in setup are compared again after the handle is destroyed, so a leak fails the
 * test. A different panel has to be chosen before opening, because the configuration and the delta
 * buffer take their size from it.
 */
#include "vrex_fixture.h"

#include <string.h>

#include "cfgpkt/cfgpkt.h"
#include "dak/dak_hooks.h"
#include "sigcond_harness.h"

#include "reference_config.h"

namespace vrextest {

std::unique_ptr<vrex_config_type> ReferenceConfig(uint16_t tx, uint16_t rx, uint16_t bg) {
    algocfg::Panel p;
    p.afe.tx_count = tx;
    p.afe.rx_count = rx;
    p.afe.bscan_pulses = bg;
    auto c = std::make_unique<vrex_config_type>();
    EXPECT_EQ(0, refcfg::Load(c.get(), p));
    return c;
}

AfeOffsetSizeType Absent() {
    return {AFE_OFFSET_ABSENT, AFE_OFFSET_ABSENT};
}

// The size is narrowed to 16 bits, so `bytes` must stay within 32767, that is 16383 samples.
AfeMemoryMappedBufferType MutualOnly(int32_t bytes) {
    return synth::SigcondHarness::mutual_only(static_cast<int16_t>(bytes));
}

std::vector<Point> Points(const vrex_output_type& out) {
    std::vector<Point> p;
    if (out.touchOutput.numFrame < 1) return p;
    const vrex_touch_output_frame_type& f = out.touchOutput.frame[0];
    // The second bound keeps the loop within VREX_MAX_TOUCHES even if the reported count is
    // larger.
    for (int i = 0; i < f.numTouch && i < VREX_MAX_TOUCHES; ++i)
        p.push_back({f.pt[i].id, f.pt[i].x, f.pt[i].y});
    return p;
}

void VrexTest::SetUp() {
    ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
    dak_hook_log_clear();
    MM_Memory_GetStats(&before_);
    gen_.set_baseline(kLevel, 2, -1, 3);
}

void VrexTest::TearDown() {
    // Must come before the second snapshot, or the open handle's memory would count as left over;
    // does nothing if the test has already closed it.
    Close();
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    EXPECT_EQ(after.nCurrBytes, before_.nCurrBytes) << "tracked memory left after vrex_destroy";
    EXPECT_EQ(after.nNumHeaps, before_.nNumHeaps);
}

void VrexTest::UsePanel(const synth::Panel& p) {
    panel_ = p;
    gen_ = synth::FrameGenerator(p, 11);
    // The new generator replaces the one SetUp prepared, so the baseline has to be set again.
    gen_.set_baseline(kLevel, 2, -1, 3);
}

void VrexTest::Open(const std::function<void(vrex_config_type&)>& adjust) {
    config_ = ReferenceConfig(panel_.tx, panel_.rx, panel_.background);
    if (adjust) adjust(*config_);
    ASSERT_EQ(0, vrex_init(config_.get(), &handle_));
    ASSERT_NE(nullptr, handle_);
    delta_.assign(panel_.pixels(), 0);
    io_.deltaFrame = delta_.data();
    io_.visualizationPacket = nullptr;
    input_ = {};
    input_.frameType = kMutualFrame;
    // Step advances before it calls, so the first frame carries time 10008333 and count 11.
    input_.timeUs = 10000000;
    input_.frameCount = 10;
    input_.currAfeSetting.opPtIndex = 0;
    input_.currAfeSetting.scanMode = kMutualScan;
    input_.currAfeSetting.reportRate = kRate;
    input_.event = EVENT_GRIP_REJECTION_ENABLE | EVENT_GLOVE_SUPPORT_ENABLE;
}

void VrexTest::Close() {
    if (handle_ == nullptr) return;
    EXPECT_EQ(0, vrex_destroy(handle_));
    handle_ = nullptr;
}

const vrex_output_type& VrexTest::Step() {
    return Step(gen_.frame());
}

const vrex_output_type& VrexTest::Step(const std::vector<int16_t>& frame) {
    return Step(frame, MutualOnly(static_cast<int32_t>(frame.size() * sizeof(int16_t))));
}

const vrex_output_type& VrexTest::Step(const std::vector<int16_t>& frame,
                                       const AfeMemoryMappedBufferType& regions) {
    // Exactly the samples given, so a read past them is an error the
    // sanitizer reports.
    raw_ = frame;
    input_.rawData = raw_.empty() ? nullptr : raw_.data();
    input_.rawDataInfo = regions;
    input_.timeUs += kPeriodUs;
    input_.frameCount += 1;
    // What the previous frame left must not survive into this one.
    memset(&out_.touchOutput, 0xA5, sizeof out_.touchOutput);
    out_.envOutput.fRequestDropFrame = true;
    out_.envOutput.fPreventIdle = true;
    out_.envOutput.afeSettingChangeInd = AFE_SETTING_TO_REQUESTED_SETTING;
    EXPECT_EQ(0, vrex_process_frame(handle_, &input_, &out_, &io_));
    // Refers to the member that the next Step overwrites; copy what must outlast it.
    return out_;
}

void VrexTest::Settle(int idle) {
    // Needs a freshly opened handle, whose first frame is expected to be dropped. Check `first`
    // before the loop, since it aliases the output.
    const vrex_output_type& first = Step();
    ASSERT_EQ(1, first.touchOutput.numFrame);
    ASSERT_TRUE(first.touchOutput.frame[0].isDropFrame);
    for (int i = 0; i < idle; ++i) Step();
}

size_t VrexTest::Logged(const std::string& text, int level) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return dak_hook_log_count(t.c_str(), level);
}

}  // namespace vrextest
