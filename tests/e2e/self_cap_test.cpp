// The self-capacitance panel variant end to end: the scene library plays a
// scene on the simulated panel, each frame is laid out as a controller that
// scans both self-capacitance profiles delivers it (mutual rows with the
// background line, then the sense-line profile, then the drive-line
// profile, placed as the driver's region table places them), and the real
// library takes it through its entry points with the reference
// configuration of the variant. The same scene with the mutual-only
// reference is the yardstick: the self-capacitance path must leave a
// finger's report as it was and take over the water handling.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "algo/process.h"
#include "algo/self_cap.h"
#include "algo/vrex.h"
#include "algo/vrex_api_state.h"
#include "algo/vrex_internal.h"
#include "algocfg/algocfg.h"
#include "controller/panel_scene.h"
#include "controller/panel_scenes.h"
#include "reference_config.h"
#include "truth/scene_run.h"
#include "truth/truth.h"

namespace {

constexpr uint16_t kMutualFrame = 2;
constexpr uint16_t kMutualScan = 2;
constexpr uint64_t kPeriodUs = 8333;  // the demo panel's 120 Hz
constexpr uint64_t kStartUs = 10000000;
// The simulated board's no-touch levels.
constexpr int16_t kMutualLevel = 2000, kPattern = 25;
constexpr uint32_t kSceneSeed = 7;
// Bound on the finger's 95th-percentile error among the droplets, in
// pitches (the whole-road scene test allows the same).
constexpr double kWetFingerP95Pitch = 0.3;

struct Point {
    int id = 0, x = 0, y = 0;
};

// What one run of a scene gave.
struct SceneResult {
    bool ok = false;
    std::vector<std::vector<Point>> frames;  // the reported touches of each frame
    truth::Metrics metrics;
    int waterFrames = 0;  // frames that ended with water flagged
    int maxWaterPixels = 0;
    int selfCapTouchFrames = 0;  // frames with a self-capacitance touch found
    // Frames, with water flagged, in which a droplet's centre node was still
    // in the conditioned image that touch extraction works on.
    int wetDropletFrames = 0;
};

AfeOffsetSizeType at(int32_t offset, int32_t bytes) {
    return {static_cast<int16_t>(offset), static_cast<int16_t>(bytes)};
}

// The frame as delivered and its region table: mutual rows and background
// rows, then (with self_cap) the sense-line and drive-line profiles.
void layOut(const sim::PanelImage& im, unsigned background, bool selfCap,
            std::vector<int16_t>* frame, AfeMemoryMappedBufferType* regions) {
    AfeOffsetSizeType* r = reinterpret_cast<AfeOffsetSizeType*>(regions);
    for (size_t i = 0; i < sizeof(*regions) / sizeof(AfeOffsetSizeType); ++i)
        r[i] = {AFE_OFFSET_ABSENT, AFE_OFFSET_ABSENT};
    frame->assign(im.mutual.begin(), im.mutual.end());
    for (unsigned b = 0; b < background; ++b)
        frame->insert(frame->end(), im.background.begin(), im.background.end());
    const auto bytes = [&] { return static_cast<int32_t>(frame->size() * sizeof(int16_t)); };
    regions->Region2D.PrimaryCapWithBackgroundNoise = at(0, bytes());
    if (!selfCap) return;
    const int32_t rx = bytes();
    frame->insert(frame->end(), im.self_col.begin(), im.self_col.end());
    regions->Region2D.ConcurrentSelfCapRx = at(rx, bytes() - rx);
    const int32_t tx = bytes();
    frame->insert(frame->end(), im.self_row.begin(), im.self_row.end());
    regions->Region2D.ConcurrentSelfCapTx = at(tx, bytes() - tx);
}

SceneResult play(const std::string& name, const algocfg::Panel& panel) {
    SceneResult run;
    const afecfg::DemoPanel& afe = panel.afe;
    sim::SceneScript script;
    if (!sim::make_scene(name, afe.tx_count, afe.rx_count, &script)) {
        ADD_FAILURE() << "no scene " << name;
        return run;
    }
    sim::PanelScene scene(afe.tx_count, afe.rx_count, kSceneSeed);
    scene.set_baseline(kMutualLevel, kPattern);
    sim::play_scene(script, &scene, false);

    auto config = std::make_unique<vrex_config_type>();
    if (refcfg::Load(config.get(), panel) != 0) {
        ADD_FAILURE() << "reference configuration refused";
        return run;
    }
    vrex_handle_type h = nullptr;
    if (vrex_init(config.get(), &h) != 0 || h == nullptr) {
        ADD_FAILURE() << "vrex_init";
        return run;
    }
    std::vector<int16_t> delta(size_t{afe.tx_count} * afe.rx_count, 0);
    vrex_input_output_data_type io{};
    io.deltaFrame = delta.data();
    vrex_input_type in{};
    in.frameType = kMutualFrame;
    in.timeUs = kStartUs;
    in.currAfeSetting.scanMode = kMutualScan;
    in.currAfeSetting.reportRate = afe.frame_rate;
    in.event = EVENT_GRIP_REJECTION_ENABLE | EVENT_GLOVE_SUPPORT_ENABLE;
    auto out = std::make_unique<vrex_output_type>();

    const sim::ScreenMap map = truth::ReferenceScreenMap(panel);
    truth::Matcher matcher(truth::SceneMatchOptions(map, afe));
    sim::PanelImage im;
    std::vector<int16_t> frame;
    std::vector<sim::TruthContact> now;
    std::vector<size_t> droplets;  // centre node of every droplet
    for (const sim::Contact& c : script.contacts)
        if (c.kind == sim::ContactKind::kDroplet && !c.path.empty())
            droplets.push_back(static_cast<size_t>(lround(c.path[0].row)) * afe.rx_count +
                               static_cast<size_t>(lround(c.path[0].col)));
    run.ok = true;
    for (uint32_t n = 0; uint64_t{n} * kPeriodUs < script.length_us; ++n) {
        const uint64_t t = uint64_t{n} * kPeriodUs;
        scene.render_into(t, &im);
        layOut(im, afe.bscan_pulses, panel.self_cap, &frame, &in.rawDataInfo);
        in.rawData = frame.data();
        in.timeUs += kPeriodUs;
        in.frameCount = n + 1;
        memset(out.get(), 0, sizeof(*out));
        if (vrex_process_frame(h, &in, out.get(), &io) != 0) {
            ADD_FAILURE() << "frame " << n;
            run.ok = false;
            break;
        }
        std::vector<Point> pts;
        std::vector<truth::Report> reports;
        const vrex_touch_output_type& o = out->touchOutput;
        if (o.numFrame > 0 && o.numFrame <= VREX_MAX_OUTPUT_FRAMES) {
            const vrex_touch_output_frame_type& f = o.frame[o.numFrame - 1];
            for (int i = 0; i < f.numTouch && i < VREX_MAX_TOUCHES; ++i) {
                pts.push_back({f.pt[i].id, f.pt[i].x, f.pt[i].y});
                reports.push_back(
                    {f.pt[i].id, static_cast<double>(f.pt[i].x), static_cast<double>(f.pt[i].y)});
            }
        }
        run.frames.push_back(pts);
        if (touch_runtime.water_flag != NO_WATER) {
            ++run.waterFrames;
            bool wet = false;
            for (size_t d : droplets) wet = wet || sc_images.image[d] > 0;
            if (wet) ++run.wetDropletFrames;
        }
        if (vrex_self_cap_has_touch(&self_cap_detector)) ++run.selfCapTouchFrames;
        run.maxWaterPixels = std::max<int>(run.maxWaterPixels, touch_runtime.waterPixelCount);
        sim::truth_at(script, map, t, false, &now);
        std::vector<truth::Truth> truthNow;
        for (const sim::TruthContact& k : now) truthNow.push_back({k.id, k.x, k.y});
        matcher.AddFrame(truthNow, reports);
    }
    EXPECT_EQ(0, vrex_destroy(h));
    run.metrics = matcher.Finish();
    return run;
}

algocfg::Panel mutualOnly() {
    return algocfg::Panel{};
}

// The variant's packet loads whole: every value it names lands in the record
// (an entry the loader skipped would leave a 0 there), and the mutual-only
// reference keeps the path off.
TEST(SelfCapPanelReference, VariantTurnsThePathOn) {
    vrex_config_type self{}, base{};
    ASSERT_EQ(0, refcfg::Load(&self, algocfg::SelfCapPanel()));
    ASSERT_EQ(0, refcfg::Load(&base, mutualOnly()));
    const vrex_config_selfcap_proc_type& s = self.selfcapProc;
    EXPECT_TRUE(s.TxSelfCapProcEnabled && s.RxSelfCapProcEnabled && s.water_rejection_enable);
    EXPECT_FALSE(base.selfcapProc.TxSelfCapProcEnabled || base.selfcapProc.RxSelfCapProcEnabled ||
                 base.selfcapProc.water_rejection_enable);
    for (uint32_t v : {uint32_t{s.Tx_Peak}, uint32_t{s.Rx_Peak}, uint32_t{s.touch_signal},
                       uint32_t{s.touch_skirt}, uint32_t{s.Tx_Peak_Thd}, uint32_t{s.Rx_Peak_Thd},
                       uint32_t{s.Tx_Eng_Thd}, uint32_t{s.Rx_Eng_Thd}, uint32_t{s.Tx_Thd_noise_max},
                       uint32_t{s.Rx_Thd_noise_max}, uint32_t{s.Tx_Thd_noise_min},
                       uint32_t{s.Rx_Thd_noise_min}, uint32_t{s.smoothing_weight}, s.debounce_Thd,
                       uint32_t{self.displayFilter.median.selfTxThreshold},
                       uint32_t{self.displayFilter.median.rxSelfCap.lowerThreshold},
                       uint32_t{self.displayFilter.median.rxSelfCap.upperThreshold},
                       uint32_t{self.baselineProcess.selfInitialRapidFrameCount}})
        EXPECT_NE(0u, v);
    EXPECT_GT(self.imageNormalizationOpPt[0].targetPeak, 0);
    // Group A: the first third of the drive lines, in order.
    const int lines = self.lcd.numTxLine / 3;
    for (int i = 1; i < lines; ++i) EXPECT_EQ(i, self.lcd.txSelfCapGroupA[i]);
    EXPECT_EQ(0, self.lcd.txSelfCapGroupA[lines]);
    EXPECT_FALSE(self.baselineProcess.enableDeltaNormalization);
}

struct FingerCase {
    const char* scene;
    int touches;
    double tolerance_pitch;  // largest distance from the mutual-only report, in pitches
};

class SelfCapPanelFinger : public ::testing::TestWithParam<FingerCase> {};

// Fingers on a dry panel: every frame reports the same touches with the same
// IDs as without self-capacitance, each within a small distance.
TEST_P(SelfCapPanelFinger, ReportMatchesTheMutualOnlyRun) {
    const FingerCase& k = GetParam();
    const SceneResult base = play(k.scene, mutualOnly());
    const SceneResult self = play(k.scene, algocfg::SelfCapPanel());
    ASSERT_TRUE(base.ok);
    ASSERT_TRUE(self.ok);
    EXPECT_EQ(self.metrics.truth_touches, k.touches);
    EXPECT_EQ(self.metrics.reported_touches, k.touches);
    EXPECT_EQ(self.metrics.ghosts, 0);
    EXPECT_EQ(self.metrics.missed, 0);
    EXPECT_EQ(self.metrics.id_switches, 0);
    EXPECT_EQ(self.waterFrames, 0) << "a finger alone is not water";
    EXPECT_GT(self.selfCapTouchFrames, 0) << "the profiles never showed the finger";
    EXPECT_EQ(base.selfCapTouchFrames, 0);
    const sim::ScreenMap map = truth::ReferenceScreenMap(algocfg::SelfCapPanel());
    const double tolX = k.tolerance_pitch * map.pitch_x_px();
    const double tolY = k.tolerance_pitch * map.pitch_y_px();
    ASSERT_EQ(base.frames.size(), self.frames.size());
    size_t compared = 0;
    for (size_t n = 0; n < base.frames.size(); ++n) {
        const std::vector<Point>& a = base.frames[n];
        const std::vector<Point>& b = self.frames[n];
        ASSERT_EQ(a.size(), b.size()) << "frame " << n;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].id, b[i].id) << "frame " << n;
            EXPECT_LE(fabs(a[i].x - b[i].x), tolX) << "frame " << n;
            EXPECT_LE(fabs(a[i].y - b[i].y), tolY) << "frame " << n;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u) << "the scene reported nothing to compare";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SelfCapPanelFinger,
                         ::testing::Values(FingerCase{"tap", 3, 0.05}, FingerCase{"rest", 1, 0.05},
                                           FingerCase{"swipe", 2, 0.05}),
                         [](const ::testing::TestParamInfo<FingerCase>& i) {
                             return std::string(i.param.scene);
                         });

// Droplets and then a finger among them: the self-capacitance path finds the
// water (the mutual-only gate is not run with it on), keeps the droplets from
// being reported and still reports the finger where the mutual-only run does.
TEST(SelfCapPanelWater, DropletsAreSuppressedAndTheFingerStays) {
    const SceneResult base = play("water", mutualOnly());
    const SceneResult self = play("water", algocfg::SelfCapPanel());
    ASSERT_TRUE(base.ok);
    ASSERT_TRUE(self.ok);
    EXPECT_GT(self.waterFrames, 0) << "the droplets were never found as water";
    EXPECT_GT(self.maxWaterPixels, 0);
    EXPECT_EQ(self.wetDropletFrames, 0) << "droplets left in the image while water is flagged";
    EXPECT_GT(self.selfCapTouchFrames, 0) << "the finger among the droplets was not seen";
    EXPECT_EQ(self.metrics.truth_touches, 1);
    EXPECT_EQ(self.metrics.reported_touches, 1);
    EXPECT_EQ(self.metrics.ghosts, 0);
    EXPECT_EQ(self.metrics.missed, 0);
    EXPECT_EQ(self.metrics.id_switches, 0);
    EXPECT_LE(self.metrics.interior.p95_pitch, kWetFingerP95Pitch);
    EXPECT_EQ(base.metrics.ghosts, 0);
    EXPECT_EQ(base.metrics.reported_touches, 1);
}

}  // namespace
