// Visualization packets written by the signal-conditioning pipeline itself,
// frame after frame, in a buffer of exactly the declared size: every packet
// must parse as the host parses it and end exactly at that size.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "algo/visualization.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_processing.h"
#include "osal/mm_memory.h"
#include "packet_reader.h"
#include "sigcond_harness.h"
#include "synth_frames.h"
#include "named_cases.h"

namespace {

using named_cases::CaseName;
using named_cases::PrintTo;

// Drives one panel through 400 generated frames for each stage mask and parses the packet after
// every frame. The fixture wires generator, harness and visualization instance together and sizes
// the packet once; frame() then reuses the same buffers. Each packet must hold the selected
// stages, then the state logs, then a filler that reaches the last byte. Heap totals around the
// loop must match.
constexpr synth::Panel kPanel{16, 32, 2};
constexpr int kFrames = 400;

// Order matters: the test compares these by position, right after the stage entries.
const std::vector<uint32_t> kStateIds = {VREX_STATE_LOGGING_ENV_GOV_ID, VREX_STATE_LOGGING_NOISE_ID,
                                         VREX_STATE_LOGGING_WATER_ID};

struct StreamCase {
    const char* name;
    uint32_t mask;
    size_t stages;                  // stage entries of every conditioned frame
    std::vector<uint32_t> exactly;  // their IDs, when fixed
};

class PacketStreamTest : public ::testing::TestWithParam<StreamCase> {
  protected:
    PacketStreamTest() : gen(kPanel, 11), sc(kPanel) {}

    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        gen.set_baseline(2000, 3, -2, 3);
        gen.set_noise(4);
        ASSERT_EQ(sc.init(), 0);
        inst = std::make_unique<TOUCH_INTERNAL_TEST_SET>();
        inst->config = sc.config();
        sc.instance().visualization = inst.get();
        // Queried only after the instance has its configuration; the buffer has exactly this size,
        // with no slack behind it.
        const int size = vrex_visualization_module_get_packet_size(inst.get());
        ASSERT_GT(size, 0);
        packet.resize(static_cast<size_t>(size));
        delta.resize(kPanel.pixels());
    }

    // Runs before the members are destroyed, so inst, which the harness points to, still exists
    // here.
    void TearDown() override { sc.destroy(); }

    // One frame the way the library's frame driver runs it.
    void frame() {
        // Overwrites the previous packet, so stale entries can't pass for ones written in this
        // frame.
        std::fill(packet.begin(), packet.end(), uint8_t{0xAA});
        vrex_input_output_data_type io{.deltaFrame = delta.data(),
                                       .visualizationPacket = packet.data()};
        ASSERT_EQ(vrex_visualization_module_preprocess(inst.get(), &io), 0);
        sc.step(gen.frame());
        // Has to run between the step and postprocess: the state entries are expected after the
        // stages and ahead of the filler.
        ASSERT_EQ(vrex_state_logging(inst.get()), 0);
        ASSERT_EQ(vrex_visualization_module_postprocess(inst.get()), 0);
    }

    synth::FrameGenerator gen;
    synth::SigcondHarness sc;
    std::unique_ptr<TOUCH_INTERNAL_TEST_SET> inst;
    std::vector<uint8_t> packet;
    std::vector<int16_t> delta;
};

TEST_P(PacketStreamTest, EveryPacketParsesAndEndsAtItsSize) {
    const StreamCase& c = GetParam();
    ASSERT_EQ(vrex_visualization_module_set_mask(inst.get(), c.mask), 0);
    frame();  // the baseline frame: nothing is conditioned
    EXPECT_EQ(vizpkt::Ids(vizpkt::Entries(packet)),
              (std::vector<uint32_t>{VREX_STATE_LOGGING_ENV_GOV_ID, VREX_STATE_LOGGING_NOISE_ID,
                                     VREX_STATE_LOGGING_WATER_ID, VREX_VISUALIZATION_FILLER_ID}));
    // Taken after the baseline frame, so set-up and first-frame allocations stay out of the
    // comparison.
    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    bool sawTouchInDelta = false;
    for (int n = 0; n < kFrames; ++n) {
        // A finger comes and goes, so that the images change.
        if (n % 100 == 20) gen.add_contact({.tx = 7.5f, .rx = 12.0f, .sigma = 1.0f, .peak = 700});
        // The contact is present from frame 20 to 69 of every hundred, which gives four touches in
        // 400 frames.
        if (n % 100 == 70) gen.clear_contacts();
        frame();
        const auto entries = vizpkt::Entries(packet);
        // Stages, three state logs and the filler: 5 entries for BaselineOnly, 4 for Nothing. It
        // stops the test on a mismatch, which keeps the indexing below in range.
        ASSERT_EQ(entries.size(), c.stages + kStateIds.size() + 1) << "frame " << n;
        std::vector<uint32_t> stageIds;
        for (size_t i = 0; i < c.stages; ++i) {
            stageIds.push_back(entries[i].id);
            // Stage IDs are single mask bits, so an entry outside the mask gives zero here.
            EXPECT_NE(c.mask & entries[i].id, 0u) << "frame " << n;
            const auto subs = vizpkt::SubPackets(packet, entries[i]);
            ASSERT_FALSE(subs.empty());
            EXPECT_EQ(subs.back().type, uint32_t{VREX_VISUALIZATION_SUB_IMAGE});
            EXPECT_EQ(subs.back().lenPlus4, kPanel.samples() * 2 + 4);
        }
        // An empty list leaves the IDs open; only the count and the mask test above apply then.
        if (!c.exactly.empty()) {
            EXPECT_EQ(stageIds, c.exactly) << "frame " << n;
        }
        for (size_t i = 0; i < kStateIds.size(); ++i)
            EXPECT_EQ(entries[c.stages + i].id, kStateIds[i]) << "frame " << n;
        EXPECT_EQ(entries.back().id, VREX_VISUALIZATION_FILLER_ID) << "frame " << n;
        EXPECT_EQ(entries.back().at + entries.back().size, packet.size()) << "frame " << n;
        // Stays true once any frame's delta exceeds 300, proof that the contact of peak 700
        // reached the output and the stream wasn't just background.
        sawTouchInDelta = sawTouchInDelta || *std::max_element(delta.begin(), delta.end()) > 300;
    }
    EXPECT_TRUE(sawTouchInDelta);
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    EXPECT_EQ(after.nTotalBytes, before.nTotalBytes) << "a frame allocated";
}

// The Everything mask sets nine bits yet expects two stage entries per frame, without fixing
// which.
INSTANTIATE_TEST_SUITE_P(
    Masks, PacketStreamTest,
    ::testing::Values(StreamCase{"BaselineOnly", VREX_VISUALIZATION_ID_BASELINE, 1, {1}},
                      StreamCase{"AfterBaselineAndDisplayFilter",
                                 VREX_VISUALIZATION_ID_AFTER_BASELINE |
                                     VREX_VISUALIZATION_ID_AFTER_DISPLAY_NOISE_FILTER,
                                 2,
                                 {2, 4}},
                      StreamCase{"Everything", 0x1FF, 2, {}}, StreamCase{"Nothing", 0, 0, {}}),
    CaseName<StreamCase>);

}  // namespace
