// Scenes on the self-capacitance panel variant (see self_cap_panel.h).
#include "self_cap_panel.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "algo/process.h"
#include "algo/self_cap.h"
#include "algo/vrex.h"
#include "algo/vrex_api_state.h"
#include "algo/vrex_internal.h"
#include "controller/panel_scene.h"
#include "controller/panel_scenes.h"
#include "reference_config.h"
#include "truth/scene_run.h"

namespace selfcap {

namespace {

constexpr uint16_t kMutualFrame = 2;
constexpr uint16_t kMutualScan = 2;
// 1,000,000 / 120 is 8333.3, cut to whole microseconds.
constexpr uint64_t kPeriodUs = 8333;  // the demo panel's 120 Hz
constexpr uint64_t kStartUs = 10000000;
// The simulated board's no-touch levels.
constexpr int16_t kMutualLevel = 2000, kPattern = 25;
constexpr uint32_t kSceneSeed = 7;

// Both values are in bytes and are narrowed to 16 bits, so a frame must stay within 32767 bytes
// for its regions to be described correctly.
AfeOffsetSizeType at(int32_t offset, int32_t bytes) {
    return {static_cast<int16_t>(offset), static_cast<int16_t>(bytes)};
}

// The frame as delivered and its region table: mutual rows and background
// rows, then (with self_cap) the sense-line and drive-line profiles.
void layOut(const sim::PanelImage& im, unsigned background, bool selfCap,
            std::vector<int16_t>* frame, AfeMemoryMappedBufferType* regions) {
    // The table is walked as a flat array of offset/size pairs, which marks every region absent
    // first; those the frame really has are filled in below.
    AfeOffsetSizeType* r = reinterpret_cast<AfeOffsetSizeType*>(regions);
    for (size_t i = 0; i < sizeof(*regions) / sizeof(AfeOffsetSizeType); ++i)
        r[i] = {AFE_OFFSET_ABSENT, AFE_OFFSET_ABSENT};
    frame->assign(im.mutual.begin(), im.mutual.end());
    for (unsigned b = 0; b < background; ++b)
        frame->insert(frame->end(), im.background.begin(), im.background.end());
    // Measures the frame as it stands, so an offset is taken before the rows are appended and the
    // size is the growth since. With 1248 mutual values, no background rows and profiles of 52 and
    // 24 values, the sense lines lie at 2496 with 104 bytes and the drive lines at 2600 with 48.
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

}  // namespace

// Renders the named scene frame by frame, runs each frame through the library and compares the
// reported touches with the script's true contacts. Setup failures return early with error set;
// once the loop is entered, every path goes on to vrex_destroy.
SceneResult PlayScene(const std::string& name, const algocfg::Panel& panel,
                      const Visualization* visualization) {
    SceneResult run;
    const afecfg::DemoPanel& afe = panel.afe;
    sim::SceneScript script;
    if (!sim::make_scene(name, afe.tx_count, afe.rx_count, &script)) {
        run.error = "no scene " + name;
        return run;
    }
    sim::PanelScene scene(afe.tx_count, afe.rx_count, kSceneSeed);
    scene.set_baseline(kMutualLevel, kPattern);
    sim::play_scene(script, &scene, false);

    auto config = std::make_unique<vrex_config_type>();
    if (refcfg::Load(config.get(), panel) != 0) {
        run.error = "reference configuration refused";
        return run;
    }
    vrex_handle_type h = nullptr;
    if (vrex_init(config.get(), &h) != 0 || h == nullptr) {
        run.error = "vrex_init";
        return run;
    }
    std::vector<int16_t> delta(size_t{afe.tx_count} * afe.rx_count, 0);
    vrex_input_output_data_type io{};
    io.deltaFrame = delta.data();
    std::vector<uint8_t> packet;
    const bool visualize = visualization != nullptr && visualization->mask != 0;
    if (visualize) {
        // The packet size is asked of the handle, so this can only follow vrex_init, and a failure
        // here has to destroy the handle before returning.
        const int size = vrex_get_visualization_packet_size(h);
        if (size <= 0 || vrex_set_visualization_mask(h, visualization->mask) != 0) {
            vrex_destroy(h);
            run.error = "no visualization packet";
            return run;
        }
        // A fill the library must overwrite: bytes it leaves unwritten show.
        packet.assign(static_cast<size_t>(size), 0xA5);
        io.visualizationPacket = packet.data();
    }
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
    // A droplet is located by the first point of its path, rounded to the nearest node and turned
    // into a row-major index: row 3, column 5 on 52 sense lines is 3 * 52 + 5 = 161.
    for (const sim::Contact& c : script.contacts)
        if (c.kind == sim::ContactKind::kDroplet && !c.path.empty())
            droplets.push_back(static_cast<size_t>(lround(c.path[0].row)) * afe.rx_count +
                               static_cast<size_t>(lround(c.path[0].col)));
    run.ok = true;
    // Frames start strictly before the script's end: a 25000 us script gives four, at 0, 8333,
    // 16666 and 24999. The product is formed in 64 bits so that it cannot wrap.
    for (uint32_t n = 0; uint64_t{n} * kPeriodUs < script.length_us; ++n) {
        const uint64_t t = uint64_t{n} * kPeriodUs;
        scene.render_into(t, &im);
        layOut(im, afe.bscan_pulses, panel.self_cap, &frame, &in.rawDataInfo);
        // Taken anew for each frame and after layOut, since filling the vector may move its
        // storage.
        in.rawData = frame.data();
        // The library's clock runs apart from scene time t: it is advanced before the call, so the
        // first frame is stamped 10008333 while the scene is at 0.
        in.timeUs += kPeriodUs;
        in.frameCount = n + 1;
        memset(out.get(), 0, sizeof(*out));
        if (vrex_process_frame(h, &in, out.get(), &io) != 0) {
            // Results gathered so far are dropped, so a failed run does not pass for a short one.
            // Leaving by break still reaches vrex_destroy.
            run = SceneResult{};
            run.error = "vrex_process_frame refused frame " + std::to_string(n);
            break;
        }
        if (visualize && visualization->onFrame) visualization->onFrame(n, packet);
        std::vector<Point> pts;
        std::vector<truth::Report> reports;
        const vrex_touch_output_type& o = out->touchOutput;
        // Only the newest frame of the output is read. When there is none, the empty lists are
        // still recorded, so run.frames keeps one entry per processed frame and the matcher sees a
        // frame without reports.
        if (o.numFrame > 0 && o.numFrame <= VREX_MAX_OUTPUT_FRAMES) {
            const vrex_touch_output_frame_type& f = o.frame[o.numFrame - 1];
            for (int i = 0; i < f.numTouch && i < VREX_MAX_TOUCHES; ++i) {
                pts.push_back({f.pt[i].id, f.pt[i].x, f.pt[i].y});
                reports.push_back(
                    {f.pt[i].id, static_cast<double>(f.pt[i].x), static_cast<double>(f.pt[i].y)});
            }
        }
        run.frames.push_back(pts);
        // These are the library's own globals, so they must be read before the next
        // vrex_process_frame changes them.
        if (touch_runtime.water_flag != NO_WATER) {
            ++run.waterFrames;
            bool wet = false;
            // One droplet whose centre node reads above zero is enough. Being counted inside the
            // water branch, wetDropletFrames cannot exceed waterFrames.
            for (size_t d : droplets) wet = wet || sc_images.image[d] > 0;
            if (wet) ++run.wetDropletFrames;
        }
        if (vrex_self_cap_has_touch(&self_cap_detector)) ++run.selfCapTouchFrames;
        run.maxWaterPixels = std::max<int>(run.maxWaterPixels, touch_runtime.waterPixelCount);
        // The truth is taken at the same t the image was rendered for, so reports are matched
        // against the contacts that produced them.
        sim::truth_at(script, map, t, false, &now);
        std::vector<truth::Truth> truthNow;
        for (const sim::TruthContact& k : now) truthNow.push_back({k.id, k.x, k.y});
        matcher.AddFrame(truthNow, reports);
    }
    // The handle is destroyed whether or not the run succeeded, but a failure here is noted only
    // if no earlier error would be overwritten.
    if (vrex_destroy(h) != 0 && run.ok) {
        run.ok = false;
        run.error = "vrex_destroy";
    }
    if (run.ok) run.metrics = matcher.Finish();
    return run;
}

}  // namespace selfcap
