// The image of every visualization stage as the library itself publishes it,
// frame after frame of a scene on the simulated panel: the image sub-packet
// keeps its fixed length (Rx x (Tx + background lines) samples), carries
// exactly the buffer the stage published, and nothing from beyond that
// buffer. The water map and the blob image are Tx x Rx maps; the working
// image carries the background lines.
#include <gtest/gtest.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "algo/process.h"
#include "algo/visualization.h"
#include "algo/vrex_internal.h"
#include "algocfg/algocfg.h"
#include "named_cases.h"
#include "packet_reader.h"
#include "self_cap_panel.h"

namespace {

using named_cases::CaseName;
using named_cases::PrintTo;

struct StageCase {
    const char* name;
    algocfg::Panel panel;
    uint32_t stage;
    // The buffer the stage publishes and the samples it holds, read after
    // the frame (nothing writes it between the stage and the frame's end).
    std::function<const int16_t*()> buffer;
    std::function<uint32_t()> samples;
};

uint32_t pixels() {
    return touch_runtime.PixelNum;
}

uint32_t hybrid() {
    return touch_runtime.PixelNNoiseNum;
}

class StageImageTest : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageImageTest, ImageIsThePublishedBufferAndNothingBeyondIt) {
    const StageCase& c = GetParam();
    int withStage = 0, withSignal = 0;
    selfcap::Visualization vis{
        .mask = c.stage, .onFrame = [&](uint32_t n, const std::vector<uint8_t>& packet) {
            const auto entries = vizpkt::Entries(packet);
            for (const vizpkt::Entry& e : entries) {
                if (e.id != c.stage) continue;
                ++withStage;
                const auto subs = vizpkt::SubPackets(packet, e);
                ASSERT_FALSE(subs.empty()) << "frame " << n;
                const vizpkt::SubPacket& img = subs.back();
                ASSERT_EQ(img.type, uint32_t{VREX_VISUALIZATION_SUB_IMAGE}) << "frame " << n;
                // The layout the host reads stays the hybrid image's.
                ASSERT_EQ(img.lenPlus4, hybrid() * 2 + 4) << "frame " << n;
                const int16_t* buf = c.buffer();
                const uint32_t held = c.samples();
                ASSERT_NE(buf, nullptr);
                ASSERT_LE(held, hybrid());
                bool signal = false;
                for (uint32_t i = 0; i < hybrid(); ++i) {
                    const int16_t want = i < held ? buf[i] : int16_t{0};
                    ASSERT_EQ(vizpkt::S16(packet, img.payload + 2 * i), want)
                        << "frame " << n << " sample " << i << " of " << held << " held";
                    signal = signal || (i < pixels() && want != 0);
                }
                if (signal) ++withSignal;
            }
        }};
    const selfcap::SceneResult r = selfcap::PlayScene("water", c.panel, &vis);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GT(withStage, 0) << "the stage was never published";
    EXPECT_GT(withSignal, 0) << "the stage never showed anything";
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StageImageTest,
    ::testing::Values(StageCase{"BlobImageOnTheMutualPanel", algocfg::Panel{},
                                VREX_VISUALIZATION_ID_AFTER_WATER_REJECTION_BLOB,
                                [] { return touch_runtime.blob_image_to_send; }, pixels},
                      StageCase{"WaterMapOnTheSelfCapPanel", algocfg::SelfCapPanel(),
                                VREX_VISUALIZATION_ID_WATER_MAP_IMAGE,
                                [] { return touch_runtime.waterMap; }, pixels},
                      StageCase{"ImageAfterWaterRejection", algocfg::Panel{},
                                VREX_VISUALIZATION_ID_AFTER_WATER_REJECTION,
                                [] { return static_cast<const int16_t*>(sc_images.image); },
                                hybrid}),
    CaseName<StageCase>);

}  // namespace
