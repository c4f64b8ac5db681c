// The noise environment closed loop on the simulated ZRK20H with the real
// library and the reference configuration: charger noise that comes with a
// finger starts a frequency search, the driver really scans each candidate
// operating point with a noise-sensing frame, the library picks the one the
// scene leaves quiet and the controller switches to it while the finger
// stays down with its ID. Clean scenes never search; the host's commands
// force a search or refuse with the library's texts.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "truth/truth.h"

namespace e2e {
namespace {

// One frame of a played scene, as the driver, the chip and the host saw it.
struct Step {
    uint64_t t_us = 0;
    double khz = 0;  // what the chip scanned the frame at
    afe_hal_frame_data record{};
    touchd::Event event{};
    std::vector<sim::TruthContact> truth;
    bool probe() const { return record.frame_type == ZRK_NOISE_SENSE; }
    bool dropped() const { return event.numFrame >= 1 && event.frame[0].isDropFrame != 0; }
    const touchd::Frame& report() const { return event.frame[0]; }
};

class NoiseEnv : public E2E {
  protected:
    // Plays `scene` once, frame by frame, from the start of the scan.
    std::vector<Step> Play(const std::string& scene) {
        std::vector<Step> steps;
        std::string why;
        // An empty name goes on with the scene already playing.
        if (!scene.empty()) {
            EXPECT_TRUE(board_->PlayScene(scene, false, &why)) << why;
        }
        const sim::SceneScript& s = board_->script();
        for (;;) {
            Step st;
            st.t_us = board_->frame_time_us(board_->model().frames());
            if (st.t_us >= s.length_us) break;
            sim::truth_at(s, map_, st.t_us, false, &st.truth);
            st.khz = board_->model().mutual_scan_khz();
            st.record = StepFrame();
            st.event = NextEvent();
            steps.push_back(st);
        }
        return steps;
    }

    // Frames of the search: the noise-sensing frames, in order.
    static std::vector<size_t> Probes(const std::vector<Step>& steps) {
        std::vector<size_t> out;
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].probe()) out.push_back(i);
        return out;
    }

    // The reported touch nearest to contact `id` within a pitch, or null.
    const touchd::Point* MatchOf(const Step& st, uint32_t id) const {
        const sim::TruthContact* c = nullptr;
        for (const sim::TruthContact& k : st.truth)
            if (k.id == id) c = &k;
        if (c == nullptr || st.dropped()) return nullptr;
        const touchd::Point* best = nullptr;
        double bestD = Gate();
        for (int k = 0; k < std::min(st.report().numTouch, 10); ++k) {
            const touchd::Point& p = st.report().pt[k];
            const double d = std::hypot(p.x - c->x, p.y - c->y);
            if (d <= bestD) {
                bestD = d;
                best = &p;
            }
        }
        return best;
    }

    // The operating point the driver context records, read as the driver
    // writes it: under the command lock.
    struct DriverPoint {
        uint16_t op = 0;
        bool searching = false;
        uint16_t khz = 0;
    };
    static DriverPoint Driver() {
        MM_ScopedLock lock(pAfeCtx->mutex_command);
        return DriverPoint{.op = pAfeCtx->op_pt_index,
                           .searching = pAfeCtx->frequency_scan,
                           .khz = pAfeCtx->burst_freq};
    }

    double Gate() const { return std::max(map_.pitch_x_px(), map_.pitch_y_px()); }

    int32_t Command(const std::string& name, const std::vector<int32_t>& args, std::string* text) {
        int32_t result = -7;
        EXPECT_EQ(client_->SendCommand(h_, name, args, 255, 4096, &result, text), 0) << *text;
        return result;
    }

    const afecfg::DemoPanel panel_{};
    const sim::ScreenMap map_ = truth::ReferenceScreenMap();
};

TEST_F(NoiseEnv, ChargerNoiseMovesTheScanToTheQuietOperatingPoint) {
    Open();
    Start();
    const std::vector<Step> steps = Play("charger-noise");
    const sim::SceneScript& s = board_->script();
    const std::vector<uint16_t>& freqs = panel_.op_point_freqs;
    ASSERT_EQ(freqs.size(), 3u);

    // What the scene leaves quiet: the operating points whose frequency
    // picks up a hundredth of the charger at most.
    std::set<uint16_t> quiet;
    for (uint16_t op = 0; op < freqs.size(); ++op)
        if (s.charger.sigma_at(freqs[op]) < 0.01 * s.charger.sigma) quiet.insert(op);
    ASSERT_EQ(quiet, std::set<uint16_t>{2}) << "the scene's charger bands moved";
    ASSERT_GE(s.charger.sigma_at(freqs[0]), 0.5 * s.charger.sigma);

    // One search, probing every point of the class in order, each at its
    // own frequency, started by the finger's noise (not before it came).
    const std::vector<size_t> probes = Probes(steps);
    ASSERT_EQ(probes.size(), freqs.size());
    const uint64_t down = s.contacts.at(0).path.front().t_us;
    EXPECT_GE(steps[probes[0]].t_us, down) << "searched before the finger came";
    for (size_t k = 0; k < probes.size(); ++k) {
        SCOPED_TRACE(k);
        const Step& p = steps[probes[k]];
        EXPECT_EQ(probes[k], probes[0] + k) << "probes not back to back";
        EXPECT_EQ(p.record.op_pt_index, k);
        EXPECT_EQ(p.record.scan_mode, ZRK_NOISE_SCAN);
        EXPECT_DOUBLE_EQ(p.khz, freqs[k]);
        EXPECT_TRUE(p.dropped()) << "a noise-sensing frame reported touches";
    }

    // Mutual scanning at the default point before, at the quiet one after.
    const uint16_t chosen = 2;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].probe()) continue;
        EXPECT_EQ(steps[i].record.scan_mode, ZRK_NORMAL_SCAN);
        EXPECT_EQ(steps[i].record.op_pt_index, i < probes[0] ? 0 : chosen);
        EXPECT_DOUBLE_EQ(steps[i].khz, freqs[i < probes[0] ? 0 : chosen]);
    }
    SettleFramework();
    const DriverPoint d = Driver();
    EXPECT_EQ(d.op, chosen);
    EXPECT_FALSE(d.searching);
    EXPECT_EQ(d.khz, freqs[chosen]);

    // The finger keeps its ID across the switch; the switch costs the probe
    // frames and the frame that moves the baseline to the new point.
    const uint32_t finger = 1;
    std::set<int32_t> ids;
    size_t lastBefore = 0, firstAfter = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const touchd::Point* p = MatchOf(steps[i], finger);
        if (p == nullptr) continue;
        ids.insert(p->id);
        if (i < probes[0]) lastBefore = i;
        if (i > probes.back() && firstAfter == 0) firstAfter = i;
    }
    ASSERT_GT(lastBefore, 0u) << "the finger was not reported before the switch";
    ASSERT_GT(firstAfter, 0u) << "the finger was not reported after the switch";
    EXPECT_EQ(ids.size(), 1u) << "the finger changed its ID";
    EXPECT_EQ(lastBefore + 1, probes[0]);
    const size_t switchFrames = firstAfter - lastBefore - 1;
    EXPECT_EQ(switchFrames, freqs.size() + 1);
    RecordProperty("chosen_op_point", chosen);
    RecordProperty("switch_frames", static_cast<int>(switchFrames));

    // Once switched, every touch reported is one of the scene's contacts,
    // each with one ID.
    truth::MatchOptions o;
    o.gate_px = Gate();
    truth::Matcher after(o);
    for (size_t i = probes.back() + 1; i < steps.size(); ++i) {
        if (steps[i].dropped()) continue;
        std::vector<truth::Truth> t;
        for (const sim::TruthContact& c : steps[i].truth) t.push_back({c.id, c.x, c.y});
        std::vector<truth::Report> r;
        const touchd::Frame& f = steps[i].report();
        for (int k = 0; k < std::min(f.numTouch, 10); ++k)
            r.push_back(
                {f.pt[k].id, static_cast<double>(f.pt[k].x), static_cast<double>(f.pt[k].y)});
        after.AddFrame(t, r);
    }
    const truth::Metrics m = after.Finish();
    EXPECT_EQ(m.ghosts, 0) << truth::Describe(m);
    EXPECT_EQ(m.missed, 0) << truth::Describe(m);
    EXPECT_EQ(m.id_switches, 0) << truth::Describe(m);
}

// When even the quietest point is noisy, the switch waits for the finger to
// lift: the scan goes back to the point holding the baseline, its frames
// are dropped while touched, and the first untouched frame moves the scan.
TEST_F(NoiseEnv, ANoisyChoiceWaitsForTheLiftWithFramesDropped) {
    Open();
    Start();
    std::string why;
    ASSERT_TRUE(board_->PlayScene("charger-noise", false, &why)) << why;
    // A third band half as strong at the last point's frequency (1.18
    // widths off its centre): it stays the quietest, but not quiet.
    sim::ChargerNoise noise = board_->script().charger;
    const double width = 85;
    noise.bands.push_back({panel_.op_point_freqs[2] + 1.18 * width, width});
    board_->scene().set_charger_noise(noise);
    const std::vector<Step> steps = Play("");
    ASSERT_FALSE(steps.empty());
    const std::vector<size_t> probes = Probes(steps);
    ASSERT_EQ(probes.size(), 3u);
    const uint64_t lift = board_->script().contacts.at(0).lift_us;
    size_t moved = 0;
    for (size_t i = probes.back() + 1; i < steps.size() && moved == 0; ++i)
        if (steps[i].record.op_pt_index != 0) moved = i;
    ASSERT_GT(moved, 0u) << "the scan never left the default point";
    EXPECT_EQ(steps[moved].record.op_pt_index, 2);
    EXPECT_GE(steps[moved].t_us, lift) << "switched with the finger down";
    size_t held = 0;
    for (size_t i = probes.back() + 1; i < moved; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].record.op_pt_index, 0);
        EXPECT_EQ(steps[i].record.scan_mode, ZRK_NORMAL_SCAN);
        if (steps[i].t_us >= lift) continue;
        EXPECT_TRUE(steps[i].dropped()) << "a touched wait frame";
        ++held;
    }
    EXPECT_GT(held, 60u) << "the search ended too close to the lift to wait";
    for (size_t i = moved; i < steps.size(); ++i) EXPECT_EQ(steps[i].record.op_pt_index, 2) << i;
}

// Scenes without a charger never search: the scan stays on the default
// operating point in mutual mode from the first frame to the last.
class CleanScene : public NoiseEnv, public ::testing::WithParamInterface<const char*> {};

TEST_P(CleanScene, StaysOnTheDefaultOperatingPoint) {
    Open();
    Start();
    const std::vector<Step> steps = Play(GetParam());
    ASSERT_GT(steps.size(), 100u);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(steps[i].probe());
        ASSERT_EQ(steps[i].record.op_pt_index, 0);
    }
    SettleFramework();
    EXPECT_EQ(Driver().op, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, CleanScene,
                         ::testing::Values("tap", "swipe", "pinch", "ten-fingers", "palm", "water",
                                           "display-noise", "none"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

constexpr const char* kForceRefused =
    "Freq search can not be triggered because freq serch is currently disabled. Enable it before "
    "trying it again.";
constexpr const char* kDisableRefused =
    "Freq seach can not be disabled because one is currently being performed. Wait until it is "
    "finished.";

// The host forces a search on a quiet panel: the next frames probe every
// operating point in order, then the scan is back in mutual mode on one of
// them. While the search runs it cannot be switched off.
TEST_F(NoiseEnv, AForcedSearchProbesEveryPointAndCannotBeStoppedHalfway) {
    Open();
    Start();
    for (int i = 0; i < 10; ++i) {
        StepFrame();
        NextEvent();
    }
    SettleFramework();
    std::string text;
    ASSERT_EQ(Command("triggerFrequencySearch", {}, &text), 0) << text;
    std::vector<afe_hal_frame_data> frames;
    for (int i = 0; i < 8; ++i) {
        frames.push_back(StepFrame());
        NextEvent();
        if (i == 1) {
            SettleFramework();
            text.clear();
            EXPECT_EQ(Command("enableFrequencySearch", {0}, &text), -1);
            EXPECT_EQ(text, kDisableRefused);
        }
    }
    // The command lands between frames: the frame after it asks for the
    // first probe, which the one after that carries.
    std::vector<uint16_t> probed;
    size_t last = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].frame_type == ZRK_NOISE_SENSE) {
            probed.push_back(frames[i].op_pt_index);
            last = i;
        }
    EXPECT_EQ(probed, (std::vector<uint16_t>{0, 1, 2}));
    ASSERT_LT(last + 1, frames.size());
    const uint16_t settled = frames[last + 1].op_pt_index;
    EXPECT_LT(settled, panel_.op_point_freqs.size());
    for (size_t i = last + 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].scan_mode, ZRK_NORMAL_SCAN);
        EXPECT_EQ(frames[i].op_pt_index, settled);
    }
    // The refused switch-off left the governor on, also for the settings a
    // reset loads again: it searches again.
    SettleFramework();
    text.clear();
    ASSERT_EQ(Command("resetBaseline", {}, &text), 0) << text;
    StepFrame();
    NextEvent();
    SettleFramework();
    text.clear();
    EXPECT_EQ(Command("triggerFrequencySearch", {}, &text), 0) << text;
}

TEST_F(NoiseEnv, ASwitchedOffGovernorRefusesAForcedSearch) {
    Open();
    Start();
    StepFrame();
    NextEvent();
    SettleFramework();
    struct Case {
        const char* command;
        std::vector<int32_t> args;
        int32_t result;
        const char* text;
    } cases[] = {
        {"enableFrequencySearch", {0}, 0, ""},
        {"triggerFrequencySearch", {}, -1, kForceRefused},
        {"enableFrequencySearch", {0}, 0, ""},  // already off
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        std::string text;
        EXPECT_EQ(Command(k.command, k.args, &text), k.result);
        EXPECT_EQ(text, k.text);
    }
    for (int i = 0; i < 6; ++i) {
        const afe_hal_frame_data r = StepFrame();
        NextEvent();
        EXPECT_NE(r.frame_type, ZRK_NOISE_SENSE) << i;
        EXPECT_EQ(r.op_pt_index, 0) << i;
    }
}

}  // namespace
}  // namespace e2e
