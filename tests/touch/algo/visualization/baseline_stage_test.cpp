// The baseline stage the signal-conditioning pipeline publishes on narrow
// panels with keys: the self-cap baselines and the key baselines share the
// frame scratch, which on a panel of one or two Rx lines holds more than the
// hybrid frame. The stage is published with every part on every frame.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "algo/process.h"
#include "algo/visualization.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_processing.h"
#include "osal/mm_memory.h"
#include "packet_reader.h"
#include "sigcond_harness.h"
#include "synth_frames.h"

namespace {

// Runs three frames on each panel geometry with only the baseline stage selected, then reads known
// self-cap baselines back out of the packet. Each case builds its own harness, visualization
// instance and buffer. The size query comes before the allocation, and each frame must run
// preprocess, step and postprocess in that order, because preprocess receives the buffers the
// frame writes to. The first frame runs in full but goes unchecked.
TEST(BaselineStage, NarrowPanelsWithKeysPublishEveryPart) {
    struct Case {
        synth::Panel panel;
        uint8_t keys;
    };
    const Case cases[] = {{{8, 1, 1}, 2}, {{8, 1, 1}, 4},  {{2, 1, 1}, 4},
                          {{3, 2, 1}, 4}, {{52, 1, 1}, 4}, {{16, 14, 2}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.panel.tx << " x " << c.panel.rx << " + "
                                          << c.panel.background << ", " << int{c.keys} << " keys");
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        synth::SigcondHarness sc(c.panel);
        sc.config().buttonDetection.NumofButton = c.keys;
        sc.config().selfcapProc.TxSelfCapProcEnabled = 1;
        sc.config().selfcapProc.RxSelfCapProcEnabled = 1;
        ASSERT_EQ(sc.init(), 0);
        auto inst = std::make_unique<TOUCH_INTERNAL_TEST_SET>();
        // Copied once the key count and self-cap switches are set and init has run, so the size
        // query below works from the finished settings.
        inst->config = sc.config();
        // The harness gets a bare pointer while inst keeps ownership, so inst has to live until
        // sc.destroy() at the end of the case.
        sc.instance().visualization = inst.get();
        const int size = vrex_visualization_module_get_packet_size(inst.get());
        ASSERT_GT(size, 0);
        ASSERT_EQ(vrex_visualization_module_set_mask(inst.get(), VREX_VISUALIZATION_ID_BASELINE),
                  0);
        std::vector<uint8_t> packet(static_cast<size_t>(size));
        std::vector<int16_t> delta(c.panel.pixels());
        const std::vector<int16_t> flat(c.panel.samples(), 1000);
        for (int n = 0; n < 3; ++n) {
            // Seeded again on every frame, so the expected values don't depend on what the
            // previous step left. The baselines carry 8 fraction bits: with 8 Tx lines the last is
            // stored as 507 << 8 and read back as 507.
            for (int r = 0; r < c.panel.tx; ++r) sc_images.selfcap_Tx_baseline[r] = (500 + r) << 8;
            for (int k = 0; k < c.panel.rx; ++k) sc_images.selfcap_Rx_baseline[k] = (700 + k) << 8;
            std::fill(packet.begin(), packet.end(), uint8_t{0xAA});
            vrex_input_output_data_type io{.deltaFrame = delta.data(),
                                           .visualizationPacket = packet.data()};
            ASSERT_EQ(vrex_visualization_module_preprocess(inst.get(), &io), 0);
            sc.step(flat);
            ASSERT_EQ(vrex_visualization_module_postprocess(inst.get()), 0);
            if (n == 0) continue;  // the baseline frame is not conditioned
            const std::vector<vizpkt::Entry> entries = vizpkt::Entries(packet);
            const auto stage = std::find_if(
                entries.begin(), entries.end(),
                [](const vizpkt::Entry& e) { return e.id == VREX_VISUALIZATION_ID_BASELINE; });
            ASSERT_NE(stage, entries.end()) << "frame " << n << ": no baseline stage";
            for (const vizpkt::SubPacket& s : vizpkt::SubPackets(packet, *stage)) {
                if (s.type == VREX_VISUALIZATION_SUB_TX_SELF_CAP) {
                    // The last Tx value, two bytes per line: offset 14 for 8 lines.
                    EXPECT_EQ(vizpkt::S16(packet, s.payload + 2 * (c.panel.tx - 1)),
                              500 + c.panel.tx - 1);
                }
                if (s.type == VREX_VISUALIZATION_SUB_RX_SELF_CAP) {
                    EXPECT_EQ(vizpkt::S16(packet, s.payload), 700);
                }
            }
        }
        sc.destroy();
    }
}

}  // namespace
