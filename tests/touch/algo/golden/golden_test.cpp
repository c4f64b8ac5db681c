// Seeded scene streams through vrex_process_frame with the reference
// configuration of their panel: every field of every output frame, every
// environment request and the delta image are folded into one sum per
// stream. The sums were recorded before the frame was made cheaper; a change
// for speed keeps them; a change of behaviour records them again from the
// sums a failing run prints.
//
// The governor's requests are carried out as the framework does: a frame
// after a requested setting is scanned at its operating point, which is the
// frequency the charger noise of a scene depends on.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "algo/vrex.h"
#include "algocfg/algocfg.h"
#include "controller/panel_scene.h"
#include "controller/panel_scenes.h"
#include "named_cases.h"
#include "reference_config.h"
#include "golden_fold.h"

namespace {

// Plays scripted scenes through one algorithm instance per stream and compares a running fold of
// the results with a recorded sum. runStream builds the script, renders each frame, has layOut
// pack it into the raw buffer with its region table, calls the algorithm and folds what comes
// back. The input structure closes the loop: an operating point requested in one frame is stored
// there and read by the scene through a callback when the next frame is rendered. The handle lives
// for the whole stream, so each result may depend on the frames before it.
constexpr uint16_t kMutualFrame = 2;
constexpr uint16_t kMutualScan = 2;
// About 120 frames a second.
constexpr uint64_t kPeriodUs = 8333;
// The algorithm clock starts ten seconds in, while the scene clock starts at 0. The time is
// advanced before each call, so the first frame carries 10008333 and shows the scene at 0.
constexpr uint64_t kStartUs = 10000000;
constexpr int16_t kMutualLevel = 2000, kPattern = 25;
constexpr uint64_t kMs = 1000;

using Fold = GoldenFold;

// The fields listed here are part of what the recorded sums stand for, so adding, removing or
// reordering one can change the sums even when the algorithm behaves the same.
void foldPoint(const vrex_touch_output_point_type& p, Fold* f) {
    for (int v : {p.id, p.x, p.y, p.unfiltered_x, p.unfiltered_y, p.bStylus, p.major, p.minor,
                  p.orientation, p.hasOrientation, p.area})
        f->add(v);
}

void foldOutput(const vrex_output_type& o, int rc, Fold* f) {
    f->add(rc);
    const vrex_touch_output_type& t = o.touchOutput;
    // Counts are folded as they were reported, before the loops limit them. A count out of range
    // therefore still shows in the sum, while the reads stay inside the arrays.
    f->add(t.numFrame);
    for (int i = 0; i < t.numFrame && i < VREX_MAX_OUTPUT_FRAMES; ++i) {
        const vrex_touch_output_frame_type& fr = t.frame[i];
        f->add(fr.isDropFrame);
        f->add(fr.hasTouch);
        f->add(fr.numTouch);
        f->add(fr.buttonStatus);
        // Only the reported points are folded; entries past numTouch do not count.
        for (int k = 0; k < fr.numTouch && k < VREX_MAX_TOUCHES; ++k) foldPoint(fr.pt[k], f);
    }
    const env_process_output_type& e = o.envOutput;
    f->add(e.fRequestDropFrame);
    f->add(e.afeSettingChangeInd);
    const env_afe_setting_type& s = e.requestedAfeSetting;
    f->add(s.opPtIndex);
    f->add(s.scanMode);
    f->add(s.reportRate);
    f->add(s.powerMode);
    f->add(s.numBscanOpPt);
    for (uint16_t v : s.listBscanOpPt) f->add(v);
    f->add(e.numNoiseSensingFramePerFreq);
    f->add(e.numScannedOpPtsInBatchFreqSearch);
    for (uint16_t v : e.scannedOpPtsInBatchFreqSearch) f->add(v);
    f->add(e.fPreventIdle);
    f->add(e.numOpPtRotatedInBscan);
    for (uint16_t v : e.listOpPtRotatedInBscan) f->add(v);
}

sim::Contact finger(std::vector<sim::PathPoint> path, uint64_t lift) {
    sim::Contact c;
    c.path = std::move(path);
    c.amplitude = 900;
    c.sigma = 0.7;
    c.lift_us = lift;
    return c;
}

// Ten fingers in two rows of five, circling a little each, under noise of
// sigma `noise` counts.
sim::SceneScript tenMoving(uint16_t rows, uint16_t cols, double noise) {
    sim::SceneScript s;
    s.noise = noise;
    // Times are in microseconds: the fingers land at 500 ms and the paths end at 2000 ms.
    const uint64_t a = 500 * kMs, end = a + 1500 * kMs;
    for (unsigned f = 0; f < 10; ++f) {
        const double r0 = (f < 5 ? 0.3 : 0.7) * (rows - 1);
        // On the 14-column panel the centres run from 1.56 to 11.44, so the swing of 1.3 columns
        // keeps the fingers between 0.26 and 12.74, inside the last column index of 13.
        const double c0 = (0.12 + 0.19 * (f % 5)) * (cols - 1);
        std::vector<sim::PathPoint> path;
        // Thirteen points 125 ms apart span exactly the 1500 ms between a and end. The phase grows
        // by 6 radians over them, just short of a full circle.
        for (unsigned k = 0; k <= 12; ++k) {
            const double phase = 0.5 * k + 0.7 * f;
            path.push_back({a + k * 125 * kMs, r0 + 1.6 * sin(phase), c0 + 1.3 * cos(phase)});
        }
        // The lifts are staggered by 20 ms: finger 0 leaves at 2000 ms and finger 9 at 1820 ms,
        // before its path has run out.
        s.contacts.push_back(finger(path, end - f * 20 * kMs));
    }
    s.length_us = end + 200 * kMs;
    return s;
}

// Two fingers that slide together into one blob and apart again.
sim::SceneScript merging(uint16_t rows, uint16_t cols) {
    sim::SceneScript s;
    s.noise = 6;
    const double r = 0.5 * (rows - 1), c = 0.5 * (cols - 1);
    const uint64_t a = 500 * kMs, close = a + 600 * kMs, apart = close + 600 * kMs;
    // The fingers start ten columns apart, close to 0.8 columns and 0.4 rows at 1100 ms, stay
    // there for 200 ms, and are eight columns apart again at 1700 ms. Both lift at 1800 ms.
    for (double side : {-1.0, 1.0})
        s.contacts.push_back(finger({{a, r, c + side * 5},
                                     {close, r + side * 0.2, c + side * 0.4},
                                     {close + 200 * kMs, r + side * 0.2, c + side * 0.4},
                                     {apart, r, c + side * 4}},
                                    apart + 100 * kMs));
    s.length_us = apart + 300 * kMs;
    return s;
}

struct Stream {
    std::string name;
    uint16_t tx, rx, background;
    // Selects both the self-capacitance panel configuration and the two extra profiles in the raw
    // frame; the two have to agree.
    bool selfCap;
    std::string scene;  // a named scene, or "ten-moving-N" (noise N), "merging"
    uint64_t sum;
};
using named_cases::CaseName;
using named_cases::PrintTo;

AfeOffsetSizeType at(int32_t offset, int32_t bytes) {
    // Offset and size are stored in 16 bits, so a frame must stay below 32768 bytes. The largest
    // panel here has 52 x 40 values and four background lines of 40, which makes 2240 values or
    // 4480 bytes.
    return {static_cast<int16_t>(offset), static_cast<int16_t>(bytes)};
}

// Mutual rows, the background rows, then (with self-capacitance) the
// sense-line and drive-line profiles, as the driver's region table places them.
void layOut(const sim::PanelImage& im, bool selfCap, std::vector<int16_t>* frame,
            AfeMemoryMappedBufferType* regions) {
    AfeOffsetSizeType* r = reinterpret_cast<AfeOffsetSizeType*>(regions);
    // The region table is treated as a flat array of offset and size pairs and marked absent
    // throughout, so a region not set below cannot keep an entry from an earlier frame.
    for (size_t i = 0; i < sizeof(*regions) / sizeof(AfeOffsetSizeType); ++i)
        r[i] = {AFE_OFFSET_ABSENT, AFE_OFFSET_ABSENT};
    frame->assign(im.mutual.begin(), im.mutual.end());
    frame->insert(frame->end(), im.background.begin(), im.background.end());
    // Gives the length of the frame at the moment of the call. Called before an insert it is the
    // offset of the next region; called after it, the end of that region.
    const auto bytes = [&] { return static_cast<int32_t>(frame->size() * sizeof(int16_t)); };
    regions->Region2D.PrimaryCapWithBackgroundNoise = at(0, bytes());
    if (!selfCap) return;
    const int32_t rx = bytes();
    frame->insert(frame->end(), im.self_col.begin(), im.self_col.end());
    // For 24 x 14 with one background line the first region takes 700 bytes, so the 14 column
    // values start at 700 and take 28 bytes, and the 24 row values follow at 728 with 48 bytes.
    regions->Region2D.ConcurrentSelfCapRx = at(rx, bytes() - rx);
    const int32_t tx = bytes();
    frame->insert(frame->end(), im.self_row.begin(), im.self_row.end());
    regions->Region2D.ConcurrentSelfCapTx = at(tx, bytes() - tx);
}

// The sum of one stream; frames counts what went through, touches the
// points reported.
uint64_t runStream(const Stream& st, size_t* frames, size_t* touches) {
    algocfg::Panel panel = st.selfCap ? algocfg::SelfCapPanel() : algocfg::Panel{};
    panel.afe.tx_count = st.tx;
    panel.afe.rx_count = st.rx;
    panel.afe.bscan_pulses = st.background;
    sim::SceneScript script;
    // rfind with position 0 tests for a prefix only. The prefix is 11 characters long, so the text
    // after it is the noise: "ten-moving-24" gives 24.
    if (st.scene.rfind("ten-moving-", 0) == 0) {
        script = tenMoving(st.tx, st.rx, atof(st.scene.c_str() + 11));
    } else if (st.scene == "merging") {
        script = merging(st.tx, st.rx);
    } else {
        EXPECT_TRUE(sim::make_scene(st.scene, st.tx, st.rx, &script)) << st.scene;
    }
    sim::PanelScene scene(st.tx, st.rx, 7);
    scene.set_baseline(kMutualLevel, kPattern);
    sim::play_scene(script, &scene, false);

    auto config = std::make_unique<vrex_config_type>();
    EXPECT_EQ(refcfg::Load(config.get(), panel), 0);
    vrex_handle_type h = nullptr;
    EXPECT_EQ(vrex_init(config.get(), &h), 0);
    // This return leaves both counters as the caller set them. The caller starts them at 0, so its
    // check on the frame count fails as well.
    if (h == nullptr) return 0;

    vrex_input_type in{};
    in.frameType = kMutualFrame;
    in.timeUs = kStartUs;
    in.currAfeSetting.scanMode = kMutualScan;
    in.currAfeSetting.reportRate = panel.afe.frame_rate;
    in.event = EVENT_GRIP_REJECTION_ENABLE | EVENT_GLOVE_SUPPORT_ENABLE;
    const std::vector<uint16_t> freqs = panel.afe.op_point_freqs;
    // The callback captures the input by reference, so it sees the operating point adopted at the
    // end of the previous pass. An index past the list gives a frequency of 0.
    scene.set_scan_frequency_source([&in, &freqs] {
        return in.currAfeSetting.opPtIndex < freqs.size() ? freqs[in.currAfeSetting.opPtIndex]
                                                          : 0.0;
    });
    std::vector<int16_t> delta(size_t{st.tx} * st.rx, 0);
    vrex_input_output_data_type io{};
    io.deltaFrame = delta.data();
    auto out = std::make_unique<vrex_output_type>();
    sim::PanelImage im;
    std::vector<int16_t> frame;
    Fold f;
    *frames = *touches = 0;
    // The product is taken in 64 bits so that it cannot wrap. A ten-moving script of 2200 ms gives
    // 265 frames, the last one starting at 2199912 us.
    for (uint32_t n = 0; uint64_t{n} * kPeriodUs < script.length_us; ++n) {
        scene.render_into(uint64_t{n} * kPeriodUs, &im, st.background);
        layOut(im, st.selfCap, &frame, &in.rawDataInfo);
        in.rawData = frame.data();
        in.timeUs += kPeriodUs;
        in.frameCount = n + 1;
        // The output is cleared before each call, so fields the algorithm leaves alone fold as 0
        // and not as values of the last frame. The delta image is not cleared and carries over
        // where it is not written.
        memset(out.get(), 0, sizeof(*out));
        // The output is passed by reference and read inside foldOutput, after the call in the
        // argument list has finished, so the fold sees this frame's results.
        foldOutput(*out, vrex_process_frame(h, &in, out.get(), &io), &f);
        for (int16_t d : delta) f.add(d);
        ++*frames;
        const vrex_touch_output_type& t = out->touchOutput;
        // A call may return several frames; the points of the last one are counted. The range
        // check keeps the index inside the array.
        if (t.numFrame > 0 && t.numFrame <= VREX_MAX_OUTPUT_FRAMES)
            *touches += static_cast<size_t>(t.frame[t.numFrame - 1].numTouch);
        const env_process_output_type& e = out->envOutput;
        // The request is adopted after the frame has been folded, so it takes effect from the next
        // frame. An index outside the frequency list is ignored.
        if (e.afeSettingChangeInd == AFE_SETTING_TO_REQUESTED_SETTING &&
            e.requestedAfeSetting.opPtIndex < freqs.size())
            in.currAfeSetting.opPtIndex = e.requestedAfeSetting.opPtIndex;
    }
    EXPECT_EQ(vrex_destroy(h), 0);
    return f.value();
}

class GoldenTest : public ::testing::TestWithParam<Stream> {};

TEST_P(GoldenTest, OutputsAsRecorded) {
    const Stream& st = GetParam();
    size_t frames = 0, touches = 0;
    const uint64_t sum = runStream(st, &frames, &touches);
    // Shows that the stream really ran before its sum is judged. The shortest script built in this
    // code lasts 2000 ms and gives 241 frames.
    EXPECT_GT(frames, 100u);
    EXPECT_EQ(sum, st.sum) << st.name << ": 0x" << std::hex << sum << " over " << std::dec << frames
                           << " frames, " << touches << " points";
}

// The largest panel (52 x 40, four background lines) and the demo panel.
const Stream kStreams[] = {
    // Re-recorded: the earlier stream carried a touch reported twice in a frame.
    {"large_ten_moving_noise24", 52, 40, 4, false, "ten-moving-24", 0x900f20b7a78e6662ull},
    {"large_ten_moving_noise8", 52, 40, 4, false, "ten-moving-8", 0xef27edd97f596053ull},
    {"large_merging", 52, 40, 4, false, "merging", 0x1839d7c203b4d229ull},
    {"large_ten_fingers", 52, 40, 4, false, "ten-fingers", 0xe9e0d29ea59a20f6ull},
    {"large_palm", 52, 40, 4, false, "palm", 0x1c1fea3fb80c9165ull},
    {"large_water", 52, 40, 4, false, "water", 0xc5993f2de6fba45cull},
    {"large_charger_noise", 52, 40, 4, false, "charger-noise", 0x4a0ad415c3269108ull},
    {"large_display_noise", 52, 40, 4, false, "display-noise", 0x702e5289b091a0c6ull},
    {"demo_tap", 24, 14, 1, false, "tap", 0x1e61f9ead54c5e09ull},
    {"demo_swipe", 24, 14, 1, false, "swipe", 0xc8c1a2c60cae293ull},
    {"demo_pinch", 24, 14, 1, false, "pinch", 0xb8cd74602291095eull},
    {"demo_ten_fingers", 24, 14, 1, false, "ten-fingers", 0x6c092921013ef98ull},
    {"demo_edge_swipe", 24, 14, 1, false, "edge-swipe", 0x657b6969b2ec1753ull},
    {"demo_none", 24, 14, 1, false, "none", 0xdf3579975e9743ceull},
    {"demo_charger_noise", 24, 14, 1, false, "charger-noise", 0xd9115ff08629c00dull},
    {"demo_palm", 24, 14, 1, false, "palm", 0xa7535366ddf0a5ccull},
    {"demo_water", 24, 14, 1, false, "water", 0xb18d4a870ed0a301ull},
    {"demo_display_noise", 24, 14, 1, false, "display-noise", 0xc7018492dc9d28c4ull},
    {"demo_rest", 24, 14, 1, false, "rest", 0x19c23be43602880aull},
    {"demo_double_tap", 24, 14, 1, false, "double-tap", 0x29460d27a35f818dull},
    {"demo_symbol_c", 24, 14, 1, false, "symbol-c", 0xf327fa9f33406465ull},
    // Re-recorded: the earlier stream carried a touch reported twice in a frame.
    {"demo_ten_moving_noise24", 24, 14, 1, false, "ten-moving-24", 0x3d185b25d9f03d86ull},
    {"demo_merging", 24, 14, 1, false, "merging", 0x5005cc2bb7d3dc98ull},
    {"selfcap_water", 24, 14, 1, true, "water", 0xd48f6ea1d41a7e4dull},
    {"selfcap_palm", 24, 14, 1, true, "palm", 0xa7535366ddf0a5ccull},
    {"selfcap_ten_fingers", 24, 14, 1, true, "ten-fingers", 0x6c092921013ef98ull},
};
INSTANTIATE_TEST_SUITE_P(Streams, GoldenTest, ::testing::ValuesIn(kStreams), CaseName<Stream>);

}  // namespace
