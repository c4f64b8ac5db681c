// The visualization packet and the state-logging descriptor, written into
// buffers of exactly the size the module reports (so that AddressSanitizer
// catches any byte past it) and read back as the host reads them.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "algo/visualization.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_processing.h"
#include "packet_reader.h"
#include "named_cases.h"

namespace {

using named_cases::CaseName;
using named_cases::PrintTo;

using vizpkt::Entries;
using vizpkt::Ids;
using vizpkt::S16;
using vizpkt::SubPackets;
using vizpkt::Types;
using vizpkt::U16;
using vizpkt::U32;

// Fill byte for packet buffers. A test can tell which bytes the module left alone because they
// still hold it, and four of them in a row read as 0xAAAAAAAA through U32.
constexpr uint8_t kUntouched = 0xAA;
// The nine lowest bits, one per stage: stage ids are single bits, from 1 to 256 within this mask.
// A frame started without an explicit mask therefore wants each of these stages.
constexpr uint32_t kAllStages = 0x1FF;

// Panel dimensions and switches that set_geometry writes into the config. The values may be out of
// range on purpose, so the line counts are signed and a negative count can be expressed.
struct Geometry {
    int32_t tx;
    int32_t rx;
    int32_t bg;
    uint8_t buttons;
    bool txOn;
    bool rxOn;
};

// Shared fixture. A test runs a frame as start_frame, then publish up to twice, then end_frame,
// and reads the packet back. The geometry must be set before start_frame, because the buffer sizes
// and the expected sub-packets follow from it.
class VisualizationTest : public ::testing::Test {
  protected:
    // The runtime state is global, so it is reset before each test. Otherwise a water flag set by
    // one test would show up in the state entries of the next. Parameterized tests call
    // set_geometry again to replace the default panel.
    void SetUp() override {
        touch_runtime = touch_runtime_type{};
        inst = std::make_unique<TOUCH_INTERNAL_TEST_SET>();
        set_geometry({.tx = 16, .rx = 32, .bg = 2, .buttons = 2, .txOn = true, .rxOn = true});
    }

    // Writes the geometry into the config and rebuilds the input vectors to match. It does not ask
    // the module for the packet size; start_frame does that, so a geometry change takes effect
    // with the next frame.
    void set_geometry(const Geometry& g) {
        vrex_config_type& c = inst->config;
        c.lcd.numTxLine = g.tx;
        c.lcd.numRxLine = g.rx;
        c.lcd.numBackgroundScanLine = g.bg;
        c.buttonDetection.NumofButton = g.buttons;
        c.selfcapProc.TxSelfCapProcEnabled = g.txOn ? 1 : 0;
        c.selfcapProc.RxSelfCapProcEnabled = g.rxOn ? 1 : 0;
        geo = g;
        // Vectors for the lines there are; a refused geometry gets none.
        const auto lines = [](int32_t n) { return static_cast<size_t>(std::max(n, 0)); };
        // The image has a row of Rx samples for each Tx line and each background line: 32 x 18 =
        // 576 samples on the default panel. The ramp runs from -300 to 275, so it covers both
        // signs and a shifted or truncated copy does not compare equal.
        image.resize(lines(g.rx) * lines(g.tx + g.bg));
        std::iota(image.begin(), image.end(), int16_t{-300});
        tx.assign(lines(g.tx), 0);
        std::iota(tx.begin(), tx.end(), int16_t{1000});
        rx.assign(lines(g.rx), 0);
        std::iota(rx.begin(), rx.end(), int16_t{-2000});
        // There are four values whatever the geometry, which is enough for the largest accepted
        // key count. With two keys configured only -7 and 9 may reach the packet.
        keys = {-7, 9, 11, 13};
    }

    // A frame with a packet buffer of exactly the reported size.
    void start_frame(uint32_t mask = kAllStages) {
        // Asking for the size comes first because the module writes no packet until it has been
        // asked. The ASSERTs here leave only this helper, so a calling test goes on after a
        // failure.
        const int size = vrex_visualization_module_get_packet_size(inst.get());
        ASSERT_GT(size, 0);
        ASSERT_EQ(vrex_visualization_module_set_mask(inst.get(), mask), 0);
        packet.assign(static_cast<size_t>(size), kUntouched);
        // One element more than the mutual pixels. The last one is a guard whose 0x5555 must
        // survive both the zeroing in preprocess and the copy in set_delta_frame.
        delta.assign(static_cast<size_t>(geo.tx * geo.rx) + 1, 0x5555);
        io = {.deltaFrame = delta.data(), .visualizationPacket = packet.data()};
        ASSERT_EQ(vrex_visualization_module_preprocess(inst.get(), &io), 0);
    }

    // Publishes the fixture's own vectors as one stage. The image size is passed in samples, not
    // bytes. The result is 0 when the entry was written and -1 when it was refused.
    int publish(uint32_t stage, const signal_conditioning_output_type* sc = nullptr) {
        return vrex_visualization_module_set_visualization_stage(
            inst.get(), image.data(), static_cast<uint32_t>(image.size()), tx.data(), rx.data(),
            keys.data(), sc, stage);
    }

    // State logging has to run before postprocess, which drops the frame's packet pointers; after
    // that vrex_state_logging returns -1. The state entries land behind the stages published so
    // far.
    void end_frame() {
        EXPECT_EQ(vrex_state_logging(inst.get()), 0);
        EXPECT_EQ(vrex_visualization_module_postprocess(inst.get()), 0);
    }

    // The module keeps pointers into packet and delta between preprocess and postprocess, so these
    // vectors must not be resized or reassigned in the middle of a frame.
    std::unique_ptr<TOUCH_INTERNAL_TEST_SET> inst;
    Geometry geo{};
    std::vector<int16_t> image, tx, rx, keys;
    std::vector<uint8_t> packet;
    std::vector<int16_t> delta;
    vrex_input_output_data_type io{};
};

// One geometry and the packet size expected for it in bytes, or -1 when the geometry has to be
// refused.
struct SizeCase {
    const char* name;
    Geometry g;
    int size;
};

// VisualizationTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class PacketSizeTest : public VisualizationTest, public ::testing::WithParamInterface<SizeCase> {};

// A refused geometry must also leave the size flag down, so that a later preprocess does not take
// the packet as having a known size.
TEST_P(PacketSizeTest, FollowsTheGeometry) {
    const SizeCase& c = GetParam();
    set_geometry(c.g);
    EXPECT_EQ(vrex_visualization_module_get_packet_size(inst.get()), c.size);
    EXPECT_EQ(inst->visualizationHasGetPacketSize, c.size > 0);
    if (c.size > 0) {
        EXPECT_EQ(inst->visualizationSubpktSize, static_cast<uint32_t>(c.size));
    }
}

// The size is an 8-byte header, room for two stages and 48 bytes of state entries. Switching
// self-cap off on the 16 x 32 panel saves 2 x (16 + 32) = 96 bytes per stage, 1436 - 96 = 1340.
// The largest case and the refused ones meet at the limits: 52 Tx, 40 Rx, 4 background lines and 4
// keys pass, while one more of any is refused.
INSTANTIATE_TEST_SUITE_P(
    Geometries, PacketSizeTest,
    ::testing::Values(
        // S = 2 x 4 + 16 + (1 + 2 + 16) x 32 = 632: 8 + 2 x 1436 + 48.
        SizeCase{"Demo16x32", {16, 32, 2, 2, true, true}, 2928},
        SizeCase{"SelfCapOff", {16, 32, 2, 2, false, false}, 8 + 2 * 1340 + 48},
        SizeCase{"NoKeysNoBackground", {1, 1, 0, 0, false, false}, 8 + 2 * 172 + 48},
        SizeCase{"Largest", {52, 40, 4, 4, true, true}, 8 + 2 * 4884 + 48},
        SizeCase{"TooManyTxLines", {53, 10, 1, 0, true, true}, -1},
        SizeCase{"TooManyRxLines", {10, 41, 1, 0, true, true}, -1},
        SizeCase{"NegativeLines", {-16, 32, 2, 0, true, true}, -1},
        SizeCase{"TooManyBackgroundLines", {16, 32, 5, 0, true, true}, -1},
        SizeCase{"TooManyKeys", {16, 32, 2, 5, true, true}, -1}),
    CaseName<SizeCase>);

// Two functions answer a null handle with -2 rather than -1. They use -1 for the ordinary case
// that nothing was written, so the caller can tell the two apart.
TEST_F(VisualizationTest, NullHandlesAreRefused) {
    EXPECT_EQ(vrex_visualization_module_get_packet_size(nullptr), -1);
    EXPECT_EQ(vrex_visualization_module_set_mask(nullptr, 1), -1);
    EXPECT_EQ(vrex_visualization_module_preprocess(nullptr, &io), -1);
    EXPECT_EQ(vrex_visualization_module_postprocess(nullptr), -1);
    EXPECT_EQ(vrex_visualization_module_set_delta_frame(nullptr, image.data()), -1);
    EXPECT_EQ(vrex_visualization_module_set_visualization_stage(
                  nullptr, image.data(), static_cast<uint32_t>(image.size()), nullptr, nullptr,
                  nullptr, nullptr, 2),
              -2);
    EXPECT_EQ(vrex_state_logging(nullptr), -2);
}

// Skips the size query that start_frame makes. Setting the mask and preprocessing still succeed,
// but the frame has no packet: stages and state entries are refused and the supplied buffer stays
// as it was, even though it would be large enough.
TEST_F(VisualizationTest, NoPacketBeforeTheSizeIsKnown) {
    packet.assign(4096, kUntouched);
    io = {.deltaFrame = nullptr, .visualizationPacket = packet.data()};
    ASSERT_EQ(vrex_visualization_module_set_mask(inst.get(), kAllStages), 0);
    EXPECT_TRUE(inst->visualizationHasSetMask);
    ASSERT_EQ(vrex_visualization_module_preprocess(inst.get(), &io), 0);
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE), -1);
    EXPECT_EQ(vrex_state_logging(inst.get()), -1);
    EXPECT_EQ(vrex_visualization_module_postprocess(inst.get()), 0);
    EXPECT_EQ(std::vector<uint8_t>(4096, kUntouched), packet);
}

// Starts a normal frame first, so the size is known and the module holds a packet pointer. The
// second preprocess must then clear that pointer; a stale one would let the stage be written into
// the previous buffer.
TEST_F(VisualizationTest, FrameWithoutPacketBufferWritesNothing) {
    start_frame();
    // Restores the pattern after start_frame, so that a byte written from here on is noticed.
    std::fill(packet.begin(), packet.end(), kUntouched);
    io.visualizationPacket = nullptr;
    ASSERT_EQ(vrex_visualization_module_preprocess(inst.get(), &io), 0);
    EXPECT_EQ(inst->visualizationSubpktHeaderPtr, nullptr);
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE), -1);
    EXPECT_EQ(vrex_state_logging(inst.get()), -1);
    EXPECT_EQ(vrex_visualization_module_postprocess(inst.get()), 0);
    EXPECT_EQ(std::vector<uint8_t>(packet.size(), kUntouched), packet);
    // A missing io structure is accepted like a missing packet buffer: preprocess reports success
    // and the frame simply publishes nothing.
    EXPECT_EQ(vrex_visualization_module_preprocess(inst.get(), nullptr), 0);
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE), -1);
}

TEST_F(VisualizationTest, StageEntryCarriesItsSubPacketsInOrder) {
    // The three regions are slices of one ramp. Their sizes are in bytes: 6 bytes are samples 0 to
    // 2, 4 bytes are samples 3 and 4, and 10 bytes are samples 5 to 9. The distinct values reveal
    // a swapped region.
    std::vector<int16_t> regions = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    signal_conditioning_output_type sc{};
    sc.buttonBackgroundNoise = regions.data();
    sc.buttonBackgroundNoiseSize = 6;
    sc.buttonConcurrentSelfCapTx = regions.data() + 3;
    sc.buttonConcurrentSelfCapTxSize = 4;
    sc.buttonConcurrentSelfCapRx = regions.data() + 5;
    sc.buttonConcurrentSelfCapRxSize = 10;
    start_frame();
    ASSERT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE, &sc), 0);
    end_frame();

    const auto entries = Entries(packet);
    ASSERT_EQ(Ids(entries),
              (std::vector<uint32_t>{2, VREX_STATE_LOGGING_ENV_GOV_ID, VREX_STATE_LOGGING_NOISE_ID,
                                     VREX_STATE_LOGGING_WATER_ID, VREX_VISUALIZATION_FILLER_ID}));
    const auto subs = SubPackets(packet, entries[0]);
    // The types appear in writing order: Rx profile, Tx profile, keys, background noise,
    // concurrent Tx, concurrent Rx, image. Type 8 comes before type 7, and the image is last,
    // which is why readers can take the final sub-packet for it.
    ASSERT_EQ(Types(subs), (std::vector<uint32_t>{2, 3, 5, 6, 8, 7, 1}));
    // {type, size, len + 4}: 12 plus the payload rounded up to 4 bytes.
    const uint32_t imageBytes = 32 * 18 * 2;
    // The padding counts towards the size but not towards the length field. The 6-byte region has
    // size 12 + 8 = 20 and length field 6 + 4 = 10.
    const uint32_t sizes[] = {12 + 64, 12 + 32, 12 + 4, 12 + 8, 12 + 4, 12 + 12, 12 + imageBytes};
    const uint32_t lens[] = {64, 32, 4, 6, 4, 10, imageBytes};
    // Begins with the 8 bytes of the entry's own header. Here the sum is 8 + 76 + 44 + 16 + 20 +
    // 16 + 24 + 1164 = 1368.
    uint32_t total = 8;
    for (size_t i = 0; i < subs.size(); ++i) {
        EXPECT_EQ(subs[i].size, sizes[i]) << "sub-packet " << subs[i].type;
        EXPECT_EQ(subs[i].lenPlus4, lens[i] + 4) << "sub-packet " << subs[i].type;
        total += sizes[i];
    }
    EXPECT_EQ(entries[0].size, total);
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(S16(packet, subs[0].payload + 2 * i), rx[i]);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(S16(packet, subs[1].payload + 2 * i), tx[i]);
    EXPECT_EQ(S16(packet, subs[2].payload), -7);
    EXPECT_EQ(S16(packet, subs[2].payload + 2), 9);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(S16(packet, subs[3].payload + 2 * i), regions[i]);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(S16(packet, subs[4].payload + 2 * i), regions[3 + i]);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(S16(packet, subs[5].payload + 2 * i), regions[5 + i]);
    for (size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(S16(packet, subs[6].payload + 2 * i), image[i]) << "sample " << i;
}

// Each optional sub-packet appears only with its data and its switch.
struct PresenceCase {
    const char* name;
    Geometry g;
    bool withVectors;
    bool withRegions;
    // Expected sub-packet types in the order they are written. The image, type 1, closes each
    // list.
    std::vector<uint32_t> types;
};

class SubPacketPresenceTest : public VisualizationTest,
                              public ::testing::WithParamInterface<PresenceCase> {};

// The concurrent Rx region has a pointer but size 0, and the concurrent Tx region a size but no
// pointer. Neither may produce a sub-packet, so types 7 and 8 are absent from each expected list.
TEST_P(SubPacketPresenceTest, OnlyPresentPartsAreWritten) {
    const PresenceCase& c = GetParam();
    set_geometry(c.g);
    std::vector<int16_t> region(8, 3);
    signal_conditioning_output_type sc{};
    sc.buttonBackgroundNoise = region.data();
    sc.buttonBackgroundNoiseSize = 4;
    sc.buttonConcurrentSelfCapRx = region.data();
    sc.buttonConcurrentSelfCapRxSize = 0;  // present but empty
    sc.buttonConcurrentSelfCapTx = nullptr;
    sc.buttonConcurrentSelfCapTxSize = 4;  // a size without data
    start_frame();
    const int16_t* none = nullptr;
    ASSERT_EQ(vrex_visualization_module_set_visualization_stage(
                  inst.get(), image.data(), static_cast<uint32_t>(image.size()),
                  c.withVectors ? tx.data() : none, c.withVectors ? rx.data() : none,
                  c.withVectors ? keys.data() : none, c.withRegions ? &sc : nullptr,
                  VREX_VISUALIZATION_ID_AFTER_PALM_REJECTION),
              0);
    end_frame();
    const auto entries = Entries(packet);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(Types(SubPackets(packet, entries[0])), c.types);
}

// The profiles depend on their self-cap switches, but keys and button regions do not. Without
// configured keys the regions disappear too, although their data is passed in: that case expects
// only 2, 3 and 1.
INSTANTIATE_TEST_SUITE_P(
    Parts, SubPacketPresenceTest,
    ::testing::Values(
        PresenceCase{"Everything", {16, 32, 2, 2, true, true}, true, true, {2, 3, 5, 6, 1}},
        PresenceCase{"OnlyTheImage", {16, 32, 2, 2, true, true}, false, false, {1}},
        PresenceCase{"SelfCapSwitchedOff", {16, 32, 2, 2, false, false}, true, true, {5, 6, 1}},
        PresenceCase{"RxOnly", {16, 32, 2, 2, false, true}, true, false, {2, 5, 1}},
        PresenceCase{"NoKeysConfigured", {16, 32, 2, 0, true, true}, true, true, {2, 3, 1}}),
    CaseName<PresenceCase>);

// The baseline image is halved by an arithmetic shift, which rounds down and not towards zero: -5
// becomes -3 and -1 stays -1, where a division would give -2 and 0. The second stage publishes the
// same image in the same frame and must carry it unchanged.
TEST_F(VisualizationTest, BaselineStageHalvesTheImageOnly) {
    image[0] = -5;
    image[1] = 7;
    image[2] = -1;
    image[3] = 1;
    start_frame();
    ASSERT_EQ(publish(VREX_VISUALIZATION_ID_BASELINE), 0);
    ASSERT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE), 0);
    end_frame();
    const auto entries = Entries(packet);
    ASSERT_GE(entries.size(), 2u);
    const auto halved = SubPackets(packet, entries[0]);
    const auto copied = SubPackets(packet, entries[1]);
    ASSERT_EQ(Types(halved), (std::vector<uint32_t>{2, 3, 5, 1}));
    ASSERT_EQ(Types(copied), Types(halved));
    const size_t h = halved[3].payload;
    const size_t c = copied[3].payload;
    const int16_t expectHalved[] = {-3, 3, -1, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(S16(packet, h + 2 * i), expectHalved[i]);
        EXPECT_EQ(S16(packet, c + 2 * i), image[i]);
    }
    for (size_t i = 4; i < image.size(); ++i)
        ASSERT_EQ(S16(packet, h + 2 * i), image[i] >> 1) << "sample " << i;
    EXPECT_EQ(S16(packet, halved[0].payload), rx[0]);  // the profiles are copied
}

// The limit counts entries, not distinct stages: publishing the same stage twice uses it up, and a
// different stage is then refused as well. A refused call changes neither the packet nor the entry
// count.
TEST_F(VisualizationTest, AtMostTwoStagesPerFrame) {
    start_frame();
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE), 0);
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE), 0);
    const std::vector<uint8_t> before = packet;
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE), -1);
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_PALM_REJECTION), -1);
    EXPECT_EQ(before, packet);
    EXPECT_EQ(inst->visualizationEntryCount, 2u);
    end_frame();
    EXPECT_EQ(
        Ids(Entries(packet)),
        (std::vector<uint32_t>{2, 2, VREX_STATE_LOGGING_ENV_GOV_ID, VREX_STATE_LOGGING_NOISE_ID,
                               VREX_STATE_LOGGING_WATER_ID, VREX_VISUALIZATION_FILLER_ID}));
    start_frame();  // a new frame starts counting again
    EXPECT_EQ(inst->visualizationEntryCount, 0u);
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE), 0);
}

// A frame mask, the stage asked for and the expected result: 0 for written, -1 for refused, 1 for
// a stage that is wanted but came without an image.
struct MaskCase {
    const char* name;
    uint32_t mask;
    uint32_t stage;
    bool withImage;
    int result;
};

class VisualizationMaskTest : public VisualizationTest,
                              public ::testing::WithParamInterface<MaskCase> {};

// The stage must be a single known bit that the mask also contains. With the mask 0x106, which is
// 256 + 4 + 2, stage 256 is taken; with all bits set, 3 is refused as two bits and 512 as beyond
// the known ones.
TEST_P(VisualizationMaskTest, OnlyWantedStagesAreWritten) {
    const MaskCase& c = GetParam();
    start_frame(c.mask);
    const std::vector<uint8_t> before = packet;
    EXPECT_EQ(
        vrex_visualization_module_set_visualization_stage(
            inst.get(), c.withImage ? image.data() : nullptr, static_cast<uint32_t>(image.size()),
            tx.data(), rx.data(), keys.data(), nullptr, c.stage),
        c.result);
    // The query without an image returns 1 but writes no entry, so only a result of 0 may raise
    // the count.
    EXPECT_EQ(inst->visualizationEntryCount, c.result == 0 ? 1u : 0u);
    if (c.result != 0) {
        EXPECT_EQ(before, packet);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, VisualizationMaskTest,
    ::testing::Values(MaskCase{"Wanted", 0x2, 2, true, 0},
                      MaskCase{"OneOfSeveral", 0x106, 256, true, 0},
                      MaskCase{"NotWanted", 0x2, 4, true, -1}, MaskCase{"MaskZero", 0, 2, true, -1},
                      MaskCase{"NotOneStage", 0xFFFFFFFF, 3, true, -1},
                      MaskCase{"UnknownStage", 0xFFFFFFFF, 512, true, -1},
                      MaskCase{"StageZero", 0xFFFFFFFF, 0, true, -1},
                      // Asked without an image: positive when it would be taken.
                      MaskCase{"WantedWithoutImage", 0x100, 256, false, 1},
                      MaskCase{"NotWantedWithoutImage", 0x2, 256, false, -1}),
    CaseName<MaskCase>);

// With an empty mask the state entries follow the 8-byte packet header directly: 20 bytes at
// offset 8, 16 at 28 and 12 at 44, with the filler at 56. Each begins with an 8-byte header, which
// puts the payloads at 16, 36 and 52.
TEST_F(VisualizationTest, FrameWithoutStagesCarriesStateEntriesAndFiller) {
    touch_runtime.water_flag = WATER_DETECTED;
    touch_runtime.potential_water_flag = true;
    start_frame(0);
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE), -1);
    end_frame();
    const auto entries = Entries(packet);
    ASSERT_EQ(Ids(entries),
              (std::vector<uint32_t>{VREX_STATE_LOGGING_ENV_GOV_ID, VREX_STATE_LOGGING_NOISE_ID,
                                     VREX_STATE_LOGGING_WATER_ID, VREX_VISUALIZATION_FILLER_ID}));
    EXPECT_EQ(entries[0].size, 20u);
    EXPECT_EQ(entries[1].size, 16u);
    EXPECT_EQ(entries[2].size, 12u);
    EXPECT_EQ(entries[3].at, 56u);
    EXPECT_EQ(entries[3].size, packet.size() - 56);
    // A governor that does not run: no search, stable, clean, unreliable.
    for (size_t at = 16; at < 28; ++at) EXPECT_EQ(packet[at], 0) << "byte " << at;
    for (size_t at = 36; at < 44; ++at) EXPECT_EQ(packet[at], 0) << "byte " << at;
    // The two water flags lie next to each other as 16-bit values: the detected state first, then
    // the potential one.
    EXPECT_EQ(U16(packet, 52), WATER_DETECTED);
    EXPECT_EQ(U16(packet, 54), 1);
    // Behind the filler header the buffer keeps what it held.
    EXPECT_EQ(packet[64], kUntouched);
}

// Moves the write position by hand to test its limits. The three state entries need 48 bytes
// together and are written as a whole or not at all: 44 bytes left is refused without touching the
// packet, while exactly 48 succeeds and leaves the pointer at the end of the buffer.
TEST_F(VisualizationTest, StateEntriesNeedTheirBytes) {
    start_frame();
    inst->visualizationEntryHeaderPtr = packet.data() + packet.size() - 44;
    const std::vector<uint8_t> before = packet;
    EXPECT_EQ(vrex_state_logging(inst.get()), -1);
    inst->visualizationEntryHeaderPtr = packet.data() + 4;  // inside the packet header
    EXPECT_EQ(vrex_state_logging(inst.get()), -1);
    inst->visualizationEntryHeaderPtr = nullptr;
    EXPECT_EQ(vrex_state_logging(inst.get()), -1);
    EXPECT_EQ(before, packet);
    inst->visualizationEntryHeaderPtr = packet.data() + packet.size() - 48;
    EXPECT_EQ(vrex_state_logging(inst.get()), 0);
    EXPECT_EQ(inst->visualizationEntryHeaderPtr, packet.data() + packet.size());
}

// Button regions come from the controller: their sizes are not bounded by
// the packet size, so a stage that would not fit is refused whole.
struct OversizeCase {
    const char* name;
    uint16_t backgroundNoiseBytes;
    int secondStage;  // result of a second stage of the same size
};

class OversizedRegionTest : public VisualizationTest,
                            public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(OversizedRegionTest, StageThatDoesNotFitIsRefused) {
    const OversizeCase& c = GetParam();
    // 32767 samples are 65534 bytes, enough to back the largest region size used below.
    std::vector<int16_t> region(32767, 5);
    signal_conditioning_output_type sc{};
    sc.buttonBackgroundNoise = region.data();
    sc.buttonBackgroundNoiseSize = c.backgroundNoiseBytes;
    start_frame();
    // Entry: 8 + Rx 76 + Tx 44 + keys 16 + image 1164 + this region.
    const uint32_t entry = 8 + 76 + 44 + 16 + 1164 + ((c.backgroundNoiseBytes + 15u) & ~3u);
    // A stage has to leave 48 bytes for the state entries behind it. Of the 2928 bytes, 8 are the
    // packet header, so stages share 2928 - 8 - 48 = 2872.
    const bool fits = entry + 48 <= packet.size() - 8;
    std::vector<uint8_t> before = packet;
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE, &sc), fits ? 0 : -1);
    if (!fits) {
        EXPECT_EQ(before, packet);
    }
    // The snapshot is taken again because an accepted first stage has changed the packet.
    before = packet;
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_DISPLAY_NOISE_FILTER, &sc), c.secondStage);
    if (c.secondStage != 0) {
        EXPECT_EQ(before, packet);
    }
    // Even after a refusal the state entries must find their room, and the filler must reach
    // exactly to the end of the packet.
    end_frame();
    const auto entries = Entries(packet);
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries.back().id, VREX_VISUALIZATION_FILLER_ID);
    EXPECT_EQ(entries.back().at + entries.back().size, packet.size());
}

// Without the region an entry takes 1308 bytes. With 100 region bytes it is 1308 + 112 = 1420, and
// two make 2840 of the 2872 available. With 1000 it is 2320, which leaves too little for a second.
// With 3000 it is 4320, too much even for the first.
INSTANTIATE_TEST_SUITE_P(Regions, OversizedRegionTest,
                         ::testing::Values(OversizeCase{"BothFit", 100, 0},
                                           OversizeCase{"SecondDoesNotFit", 1000, -1},
                                           OversizeCase{"NeitherFits", 3000, -1},
                                           OversizeCase{"LargestRegion", 65534, -1}),
                         CaseName<OversizeCase>);

// One line, one key: the packet holds 408 bytes, 352 of them for stages. The
// key's background-noise region sizes the one stage so that 0, 4 or 8 bytes
// are left after the state entries.
struct FillerCase {
    const char* name;
    uint16_t regionBytes;
    int stage;
    uint32_t left;  // bytes after the state entries
};

class FillerTest : public VisualizationTest, public ::testing::WithParamInterface<FillerCase> {};

// The entry is 8 + 16 for the key + 16 for the image + 12 + the region bytes. A region of 292
// gives 344 and leaves 8 of the 352 stage bytes, just enough for a filler that is all header.
TEST_P(FillerTest, FillerOnlyWhenItFits) {
    const FillerCase& c = GetParam();
    set_geometry({.tx = 1, .rx = 1, .bg = 0, .buttons = 1, .txOn = false, .rxOn = false});
    std::vector<int16_t> region(200, 1);
    signal_conditioning_output_type sc{};
    sc.buttonBackgroundNoise = region.data();
    sc.buttonBackgroundNoiseSize = c.regionBytes;
    start_frame();
    ASSERT_EQ(packet.size(), 408u);
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE, &sc), c.stage);
    end_frame();
    const auto entries = Entries(packet);
    ASSERT_FALSE(entries.empty());
    const bool hasFiller = entries.back().id == VREX_VISUALIZATION_FILLER_ID;
    // A filler needs its own 8-byte header, so a smaller remainder gets none.
    EXPECT_EQ(hasFiller, c.left >= 8);
    if (hasFiller) {
        EXPECT_EQ(entries.back().size, c.left);
        EXPECT_EQ(entries.back().at + entries.back().size, packet.size());
    } else {
        EXPECT_EQ(entries.back().id, VREX_STATE_LOGGING_WATER_ID);
        EXPECT_EQ(entries.back().at + entries.back().size, packet.size() - c.left);
        // Fewer bytes than a filler stay as the buffer held them.
        if (c.left > 0) {
            EXPECT_EQ(U32(packet, packet.size() - 4), 0xAAAAAAAAu);
        }
    }
}

// The first three cases fill the stage room to within 4, 8 and 0 bytes. A region of 304 would need
// 356 bytes, so the stage is refused and the whole 352 go to the filler.
INSTANTIATE_TEST_SUITE_P(Fillers, FillerTest,
                         ::testing::Values(FillerCase{"FourBytesLeft", 296, 0, 4},
                                           FillerCase{"EightBytesLeft", 292, 0, 8},
                                           FillerCase{"NothingLeft", 300, 0, 0},
                                           FillerCase{"StageRefused", 304, -1, 352}),
                         CaseName<FillerCase>);

// Preprocess zeroes the delta frame and set_delta_frame then copies Tx x Rx = 512 samples. The
// source image holds 576 because of its background lines, so the guard element shows if those were
// copied too.
TEST_F(VisualizationTest, DeltaFrameIsZeroedThenFilled) {
    start_frame();
    const size_t pixels = 16 * 32;
    for (size_t i = 0; i < pixels; ++i) ASSERT_EQ(delta[i], 0) << "pixel " << i;
    EXPECT_EQ(delta[pixels], 0x5555);  // nothing past the mutual pixels
    EXPECT_EQ(vrex_visualization_module_set_delta_frame(inst.get(), image.data()), 0);
    for (size_t i = 0; i < pixels; ++i) ASSERT_EQ(delta[i], image[i]) << "pixel " << i;
    EXPECT_EQ(delta[pixels], 0x5555);
    EXPECT_EQ(vrex_visualization_module_set_delta_frame(inst.get(), nullptr), -1);

    // A frame without a delta buffer keeps none.
    io.deltaFrame = nullptr;
    ASSERT_EQ(vrex_visualization_module_preprocess(inst.get(), &io), 0);
    EXPECT_EQ(inst->visualizationDeltaFramePtr, nullptr);
    // Without a delta buffer the call succeeds and copies nothing. The old buffer must still hold
    // the image's first sample, -300, and not the 1000 that starts tx.
    EXPECT_EQ(vrex_visualization_module_set_delta_frame(inst.get(), tx.data()), 0);
    EXPECT_EQ(delta[0], image[0]);
}

// After postprocess the caller may release its buffers, so no pointer into them may remain. Later
// stage and state calls return -1, set_delta_frame succeeds without copying, and a second
// postprocess is harmless.
TEST_F(VisualizationTest, PostprocessForgetsTheFramesBuffers) {
    start_frame();
    end_frame();
    EXPECT_EQ(inst->visualizationSubpktHeaderPtr, nullptr);
    EXPECT_EQ(inst->visualizationEntryHeaderPtr, nullptr);
    EXPECT_EQ(inst->visualizationDeltaFramePtr, nullptr);
    const std::vector<uint8_t> before = packet;
    EXPECT_EQ(publish(VREX_VISUALIZATION_ID_AFTER_BASELINE), -1);
    EXPECT_EQ(vrex_state_logging(inst.get()), -1);
    EXPECT_EQ(vrex_visualization_module_set_delta_frame(inst.get(), tx.data()), 0);
    EXPECT_EQ(vrex_visualization_module_postprocess(inst.get()), 0);
    EXPECT_EQ(before, packet);
}

// The descriptor, as the host tools parse it.
std::vector<uint8_t> Descriptor(uint32_t size) {
    std::vector<uint8_t> b(size, kUntouched);
    const int n = vrex_state_logging_get_algo_desc(b.data(), size);
    b.resize(static_cast<size_t>(n > 0 ? n : 0));
    return b;
}

// Walks the descriptor by offsets: an 8-byte header, then records of 156, 168 and 40 bytes, 372 in
// all. Each record has 16 bytes of its own before its fields.
TEST(StateLoggingDescriptor, FullDescriptorLayout) {
    EXPECT_EQ(vrex_state_logging_get_algo_desc_size(), 372);
    EXPECT_EQ(vrex_state_logging_get_entries_size(), 48u);
    const std::vector<uint8_t> d = Descriptor(372);
    ASSERT_EQ(d.size(), 372u);
    EXPECT_EQ((std::vector<uint8_t>(d.begin(), d.begin() + 4)),
              (std::vector<uint8_t>{0x00, 0xA6, 0x00, 0x00}));
    EXPECT_EQ(U32(d, 4), 372u);

    struct Field {
        uint8_t type;
        std::string name;
    };
    const std::vector<std::vector<Field>> records = {
        {{VREX_STATE_LOGGING_TYPE_UINT32, "Time Last Freq Search Triggered"},
         {VREX_STATE_LOGGING_TYPE_UINT32, "Time Last Freq Search Or Default OpPt Attempted"},
         {VREX_STATE_LOGGING_TYPE_INT16, "Env Gov State"}},
        {{VREX_STATE_LOGGING_TYPE_UINT16, "Ref Noise Strength"},
         {VREX_STATE_LOGGING_TYPE_INT16, "Cur Noise Est From Cnsl Reliable"},
         {VREX_STATE_LOGGING_TYPE_INT16, "Ref Noise Strength Reliable"},
         {VREX_STATE_LOGGING_TYPE_INT16, "Cur Noise Cat"}},
        {{VREX_STATE_LOGGING_TYPE_BOOL, "Water Flag"}}};
    const uint32_t ids[] = {VREX_STATE_LOGGING_ENV_GOV_ID, VREX_STATE_LOGGING_NOISE_ID,
                            VREX_STATE_LOGGING_WATER_ID};
    const uint32_t recordSizes[] = {156, 168, 40};
    size_t at = 8;
    for (size_t r = 0; r < records.size(); ++r) {
        EXPECT_EQ(U32(d, at), VREX_STATE_LOGGING_RECORD_ID);
        EXPECT_EQ(d[at], 0x00);
        EXPECT_EQ(d[at + 1], 0x80);
        EXPECT_EQ(U32(d, at + 4), recordSizes[r]);
        EXPECT_EQ(U32(d, at + 8), recordSizes[r] - 8);
        EXPECT_EQ(U32(d, at + 12), ids[r]);
        size_t f = at + 16;
        for (const Field& field : records[r]) {
            const uint32_t n = static_cast<uint32_t>(field.name.size());
            // The field takes 14 bytes before its name, and the sum is rounded up to a multiple of
            // 4. "Env Gov State" has 13 characters: 14 + 13 = 27 becomes 28, with one zero byte of
            // padding.
            const uint32_t size = (n + 17) & ~3u;
            EXPECT_EQ(U32(d, f), 1u);
            EXPECT_EQ(U32(d, f + 4), size) << field.name;
            EXPECT_EQ(U32(d, f + 8), n + 6) << field.name;
            EXPECT_EQ(d[f + 12], field.type) << field.name;
            EXPECT_EQ(d[f + 13], 1) << field.name;
            EXPECT_EQ(std::string(d.begin() + static_cast<long>(f) + 14,
                                  d.begin() + static_cast<long>(f + 14 + n)),
                      field.name);
            for (size_t z = f + 14 + n; z < f + size; ++z) EXPECT_EQ(d[z], 0) << field.name;
            f += size;
        }
        // The fields must fill the record exactly; otherwise the next record would not start where
        // its predecessor's size says.
        EXPECT_EQ(f, at + recordSizes[r]);
        at += recordSizes[r];
    }
}

// A buffer size offered to the descriptor and the ids of the records that should fit into it.
struct DescCase {
    const char* name;
    uint32_t space;
    std::vector<uint32_t> ids;  // records written, in order
};

class DescriptorSpaceTest : public ::testing::TestWithParam<DescCase> {};

TEST_P(DescriptorSpaceTest, RecordsThatDoNotFitAreLeftOut) {
    const DescCase& c = GetParam();
    const std::vector<uint8_t> d = Descriptor(c.space);
    // Eight bytes would hold the bare header, yet nothing is written unless there is at least one
    // byte more.
    if (c.space < 9) {
        EXPECT_TRUE(d.empty());
        return;
    }
    ASSERT_GE(d.size(), 8u);
    EXPECT_EQ(U32(d, 0), VREX_VISUALIZATION_PACKET_ID);
    EXPECT_EQ(U32(d, 4), d.size());
    std::vector<uint32_t> ids;
    // Steps from record to record by the size stored in each, as a reader has to, since records
    // may have been left out.
    for (size_t at = 8; at + 16 <= d.size(); at += U32(d, at + 4)) ids.push_back(U32(d, at + 12));
    EXPECT_EQ(ids, c.ids);
}

// A record that does not fit is skipped and the following ones are still tried. After the header
// and the first record 164 bytes are used. With 212 the 168-byte record is too large, but the
// 40-byte one ends at 204; with 200 that one does not fit either.
INSTANTIATE_TEST_SUITE_P(
    Spaces, DescriptorSpaceTest,
    ::testing::Values(
        DescCase{"TwoHundredBytes", 200, {VREX_STATE_LOGGING_ENV_GOV_ID}},
        DescCase{"SkipsToTheRecordThatFits",
                 212,
                 {VREX_STATE_LOGGING_ENV_GOV_ID, VREX_STATE_LOGGING_WATER_ID}},
        DescCase{"OneByteShort", 371, {VREX_STATE_LOGGING_ENV_GOV_ID, VREX_STATE_LOGGING_NOISE_ID}},
        DescCase{"HeaderOnly", 9, {}}, DescCase{"TooSmall", 8, {}}, DescCase{"Nothing", 0, {}},
        DescCase{"Roomy",
                 4096,
                 {VREX_STATE_LOGGING_ENV_GOV_ID, VREX_STATE_LOGGING_NOISE_ID,
                  VREX_STATE_LOGGING_WATER_ID}}),
    CaseName<DescCase>);

// The result is the number of bytes written, not the size needed: 200 offered gives 8 + 156 = 164,
// and 400 gives the full 372. A null buffer gives 0.
TEST(StateLoggingDescriptor, ReturnedLengths) {
    std::vector<uint8_t> b(400, 0);
    EXPECT_EQ(vrex_state_logging_get_algo_desc(nullptr, 400), 0);
    EXPECT_EQ(vrex_state_logging_get_algo_desc(b.data(), 200), 164);
    EXPECT_EQ(vrex_state_logging_get_algo_desc(b.data(), 400), 372);
    EXPECT_EQ(vrex_state_logging_get_algo_desc(b.data(), 9), 8);
}

}  // namespace
