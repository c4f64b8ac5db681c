// Frames through vrex_process_frame with the reference configuration: the
// baseline frame, fingers that move, lift and stay apart, noise-sensing
// frames and operating-point changes.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "algo/process.h"
#include "algo/vrex_api_state.h"
#include "common/touch_log.h"
#include "dak/dak_hooks.h"
#include "vrex_fixture.h"

namespace vrextest {
namespace {

using Frames = VrexTest;

std::set<int> Ids(const vrex_output_type& out) {
    std::set<int> ids;
    for (const Point& p : Points(out)) ids.insert(p.id);
    return ids;
}

TEST_F(Frames, FirstFrameIsDroppedAndBecomesTheDoubledBaseline) {
    Open();
    const std::vector<int16_t> f = gen_.frame();
    const vrex_output_type& out = Step(f);
    ASSERT_EQ(1, out.touchOutput.numFrame);
    EXPECT_TRUE(out.touchOutput.frame[0].isDropFrame);
    EXPECT_FALSE(out.touchOutput.frame[0].hasTouch);
    EXPECT_EQ(0, out.touchOutput.frame[0].numTouch);
    // The rest of the report is cleared, not left from before.
    EXPECT_EQ(0, out.touchOutput.frame[1].numTouch);
    EXPECT_EQ(0, out.touchOutput.frame[0].pt[0].x);
    EXPECT_FALSE(out.envOutput.fRequestDropFrame);
    EXPECT_EQ(AFE_SETTING_NO_CHANGE, out.envOutput.afeSettingChangeInd);
    for (uint32_t i = 0; i < panel_.samples(); ++i) ASSERT_EQ(2 * f[i], sc_images.baseline[i]) << i;
    EXPECT_FALSE(baselineReset);
    EXPECT_EQ(1u, Logged("sctt_reset_baseline", TOUCH_LOG_MED));

    const vrex_output_type& next = Step();
    EXPECT_FALSE(next.touchOutput.frame[0].isDropFrame);
    EXPECT_FALSE(next.touchOutput.frame[0].hasTouch);
    EXPECT_EQ(0, next.touchOutput.frame[0].numTouch);
}

TEST_F(Frames, OneFingerSwipeKeepsItsIdWithXRisingAndLiftsCleanly) {
    Open();
    Settle();
    std::vector<Point> track;
    for (int i = 0; i <= 40; ++i) {
        gen_.clear_contacts();
        gen_.add_contact({12.0f, 2.0f + 0.25f * static_cast<float>(i), 1.2f, kFingerPeak});
        const vrex_output_type& out = Step();
        const std::vector<Point> p = Points(out);
        ASSERT_LE(p.size(), 1u) << "frame " << i;
        if (!p.empty()) {
            EXPECT_TRUE(out.touchOutput.frame[0].hasTouch) << i;
            track.push_back(p[0]);
        }
    }
    ASSERT_GE(track.size(), 30u) << "the finger was not reported";
    for (size_t i = 1; i < track.size(); ++i) {
        EXPECT_EQ(track[0].id, track[i].id) << i;
        EXPECT_GE(track[i].x, track[i - 1].x) << i;
    }
    EXPECT_GT(track.back().x, track.front().x);

    // Lift: the report empties within a few frames and stays empty.
    gen_.clear_contacts();
    int emptyAt = -1;
    for (int i = 0; i < 12; ++i) {
        const vrex_output_type& out = Step();
        if (emptyAt < 0 && out.touchOutput.frame[0].numTouch == 0) emptyAt = i;
        if (emptyAt >= 0) {
            EXPECT_EQ(0, out.touchOutput.frame[0].numTouch) << i;
            EXPECT_FALSE(out.touchOutput.frame[0].hasTouch) << i;
        }
    }
    EXPECT_GE(emptyAt, 0);
    EXPECT_LE(emptyAt, 4);
}

TEST_F(Frames, TwoFingersKeepTheirIdsAndTheStayingOneKeepsItsIdOnLift) {
    Open();
    Settle();
    std::set<int> seen;
    int bothFrames = 0;
    for (int i = 0; i < 30; ++i) {
        gen_.clear_contacts();
        const float d = 0.1f * static_cast<float>(i);
        gen_.add_contact({5.0f + d, 4.0f, 1.2f, kFingerPeak});
        gen_.add_contact({18.0f - d, 10.0f, 1.2f, kFingerPeak});
        const vrex_output_type& out = Step();
        const std::set<int> ids = Ids(out);
        if (ids.size() == 2) {
            ++bothFrames;
            if (seen.empty()) seen = ids;
            EXPECT_EQ(seen, ids) << "frame " << i;
        }
    }
    ASSERT_GE(bothFrames, 20);
    // Which ID belongs to the finger at the top (small drive line = small y).
    const vrex_output_type& last = out_;
    std::vector<Point> p = Points(last);
    ASSERT_EQ(2u, p.size());
    const int upper = p[0].y < p[1].y ? p[0].id : p[1].id;
    const int lower = p[0].y < p[1].y ? p[1].id : p[0].id;
    EXPECT_NE(upper, lower);

    gen_.clear_contacts();
    gen_.add_contact({18.0f - 2.9f, 10.0f, 1.2f, kFingerPeak});
    int single = 0;
    for (int i = 0; i < 10; ++i) {
        const std::vector<Point> q = Points(Step());
        if (q.size() == 1) {
            ++single;
            EXPECT_EQ(lower, q[0].id) << i;
        }
    }
    EXPECT_GE(single, 6);
}

// Ten fingers of two hands on the demo panel (a 65 x 144 mm phone, 4.6 mm
// sense and 6 mm drive pitch), three columns by four rows 21 and 35 mm
// apart, drifting down: ten touches from the third frame on, each on its own
// ID at its own finger.
TEST_F(Frames, TenFingersOfTwoHandsAreTenTouches) {
    std::vector<std::pair<float, float>> at;  // drive, sense line
    for (int f = 0; f < 10; ++f)
        at.emplace_back(23.0f * (0.12f + 0.25f * static_cast<float>(f / 3)),
                        13.0f * (0.15f + 0.35f * static_cast<float>(f % 3)));
    // Screen pixels per line: 1080 / 14 across, 2400 / 24 down.
    const float kPxX = 1080.0f / 14.0f, kPxY = 100.0f;
    Open();
    Settle();
    std::set<int> first;
    for (int i = 0; i < 24; ++i) {
        gen_.clear_contacts();
        const float drift = 0.05f * static_cast<float>(i);
        for (const auto& [r, c] : at) gen_.add_contact({r + drift, c, 0.8f, 650});
        const std::vector<Point> p = Points(Step());
        if (i < 2) continue;  // touch-down
        ASSERT_EQ(10u, p.size()) << "frame " << i;
        std::set<int> ids;
        for (const Point& q : p) {
            ids.insert(q.id);
            const bool near = std::any_of(at.begin(), at.end(), [&](const auto& t) {
                return fabsf(static_cast<float>(q.x) - (t.second + 0.5f) * kPxX) < kPxX / 2 &&
                       fabsf(static_cast<float>(q.y) - (t.first + drift + 0.5f) * kPxY) < kPxY / 2;
            });
            EXPECT_TRUE(near) << "frame " << i << " id " << q.id << " at " << q.x << "," << q.y;
        }
        if (first.empty()) first = ids;
        EXPECT_EQ(first, ids) << "frame " << i;
    }
    EXPECT_EQ(10u, first.size());
}

// Two rows of five fingers 2.25 sense lines apart on the demo panel, held
// still (too close to part; the rows come out as a few touches): a held
// touch after the map's reported ones must not bring back a touch the map
// already reports, so no ID appears twice in a report and every reported ID
// is the one its slot holds.
TEST_F(Frames, TenCloseFingersReportEachIdOnceAtItsOwnSlot) {
    gen_ = synth::FrameGenerator(kDemo, 5);
    gen_.set_baseline(kLevel, 2, -1, 3);
    gen_.set_noise(6);
    Open();
    Settle(0);
    int touched = 0;
    for (int i = 0; i < 60; ++i) {
        gen_.clear_contacts();
        for (int f = 0; f < 10; ++f)
            gen_.add_contact({3.0f + 17.0f * static_cast<float>(f / 5),
                              2.0f + 2.25f * static_cast<float>(f % 5), 0.8f, 650});
        const vrex_output_type& out = Step();
        const VREX_TOUCH_IDMAP* m = Instance()->pResults;
        for (int k = 0; k < out.touchOutput.numFrame && k < VREX_MAX_OUTPUT_FRAMES; ++k) {
            const vrex_touch_output_frame_type& fr = out.touchOutput.frame[k];
            ASSERT_LE(fr.numTouch, VREX_MAX_TOUCHES) << "frame " << i;
            std::set<int> ids;
            for (int t = 0; t < fr.numTouch; ++t) {
                const int id = fr.pt[t].id;
                EXPECT_TRUE(ids.insert(id).second)
                    << "frame " << i << " reports id " << id << " twice";
                ASSERT_NE(nullptr, m) << "frame " << i;
                ASSERT_TRUE(id >= 0 && id < VREX_MAX_TOUCH_IDS) << "frame " << i << " id " << id;
                const int slot = m->idMap[id];
                ASSERT_TRUE(slot >= 0 && slot < VREX_MAX_TOUCH_ELEMS && m->touch[slot] != nullptr)
                    << "frame " << i << " id " << id << " slot " << slot;
                EXPECT_EQ(id, m->touch[slot]->id) << "frame " << i << " slot " << slot;
            }
            if (k == 0 && !ids.empty()) ++touched;
        }
    }
    EXPECT_GE(touched, 50);
}

TEST_F(Frames, NoiseSensingFrameIsOneDropFrameAndChangesNothing) {
    Open();
    Settle();
    gen_.add_contact({12.0f, 7.0f, 1.2f, kFingerPeak});
    for (int i = 0; i < 6; ++i) Step();
    const std::vector<Point> before = Points(out_);
    ASSERT_EQ(1u, before.size());
    const std::vector<int16_t> baseline(sc_images.baseline, sc_images.baseline + panel_.samples());

    // The noise-sensing frame: its own layout, mutual lines only.
    std::vector<int16_t> noise(panel_.pixels(), 40);
    input_.frameType = kNoiseSensingFrame;
    const vrex_output_type& out = Step(noise);
    input_.frameType = kMutualFrame;
    ASSERT_EQ(1, out.touchOutput.numFrame);
    EXPECT_TRUE(out.touchOutput.frame[0].isDropFrame);
    EXPECT_TRUE(out.touchOutput.frame[0].hasTouch);
    EXPECT_EQ(0, out.touchOutput.frame[0].numTouch);
    EXPECT_EQ(0, memcmp(baseline.data(), sc_images.baseline, baseline.size() * sizeof(int16_t)));

    const std::vector<Point> after = Points(Step());
    ASSERT_EQ(1u, after.size());
    EXPECT_EQ(before[0].id, after[0].id);
    EXPECT_EQ(before[0].x, after[0].x);
    EXPECT_EQ(before[0].y, after[0].y);
}

struct OpPointCase {
    const char* what;
    bool golden;
    uint16_t to;   // the new operating point
    bool shifted;  // baseline shifted by the golden difference (else re-captured)
};

TEST_F(Frames, OperatingPointChangeDropsTheFrameAndRebuildsTheBaseline) {
    const OpPointCase cases[] = {
        {"re-capture", false, 1, false},
        {"golden difference", true, 1, true},
        {"golden without a table entry re-captures", true, 12, false},
    };
    for (const OpPointCase& k : cases) {
        Open([&k](vrex_config_type& c) {
            c.baselineProcess.bUseGoldenDiff = k.golden;
            for (uint32_t i = 0; i < VREX_MAX_PIXELS; ++i) {
                c.imageNormalizationOpPt[0].goldenMutualBaseline[i] = 10;
                c.imageNormalizationOpPt[1].goldenMutualBaseline[i] = 60;
            }
        });
        Settle();
        const std::vector<int16_t> old(sc_images.baseline, sc_images.baseline + panel_.samples());
        // The new point scans 300 counts higher everywhere.
        gen_.set_offset(300);
        input_.currAfeSetting.opPtIndex = k.to;
        const std::vector<int16_t> f = gen_.frame();
        dak_hook_log_clear();
        const vrex_output_type& out = Step(f);
        ASSERT_EQ(1, out.touchOutput.numFrame) << k.what;
        EXPECT_TRUE(out.touchOutput.frame[0].isDropFrame) << k.what;
        EXPECT_FALSE(out.touchOutput.frame[0].hasTouch) << k.what;
        const std::string change =
            "Baseline reset caused by operating point change from 0 to " + std::to_string(k.to);
        EXPECT_EQ(1u, Logged(change, TOUCH_LOG_MED)) << k.what;
        const uint32_t P = panel_.pixels();
        for (uint32_t i = 0; i < P; ++i) {
            const int16_t want =
                k.shifted ? static_cast<int16_t>(old[i] + 100) : static_cast<int16_t>(2 * f[i]);
            ASSERT_EQ(want, sc_images.baseline[i]) << k.what << " sample " << i;
        }
        for (uint32_t i = 0; i < panel_.rx; ++i) {
            // The background line is re-captured either way; reversed when shifted.
            const uint32_t src = k.shifted ? P + panel_.rx - 1 - i : P + i;
            EXPECT_EQ(2 * f[src], sc_images.baseline[P + i]) << k.what << " background " << i;
        }
        EXPECT_EQ(k.shifted, touch_runtime.mode_zorv) << k.what;
        EXPECT_FALSE(GoldenBaselineReset) << k.what;
        // The next frames at the new point: no touch, no further reset.
        if (!k.shifted) {
            for (int i = 0; i < 4; ++i) {
                const vrex_output_type& n = Step();
                EXPECT_FALSE(n.touchOutput.frame[0].isDropFrame) << k.what;
                EXPECT_EQ(0, n.touchOutput.frame[0].numTouch) << k.what;
            }
        }
        gen_.set_offset(0);
        Close();
    }
}

TEST_F(Frames, ResetRequestRebuildsTheBaselineOnTheNextFrame) {
    Open();
    Settle();
    ASSERT_EQ(0, vrex_reset(handle_));
    EXPECT_EQ(1u, Logged("Baseline reset requested by vrex_reset", TOUCH_LOG_MED));
    gen_.set_offset(200);
    const std::vector<int16_t> f = gen_.frame();
    const vrex_output_type& out = Step(f);
    EXPECT_TRUE(out.touchOutput.frame[0].isDropFrame);
    EXPECT_EQ(2 * f[0], sc_images.baseline[0]);
}

TEST_F(Frames, TouchReportDisabledReportsNoPoints) {
    Open();
    Settle();
    uint32_t used = 0;
    ASSERT_EQ(0, vrex_exec_command(handle_, DISABLE_TOUCH_REPORT, 256, nullptr, 0, &used));
    gen_.add_contact({12.0f, 7.0f, 1.2f, kFingerPeak});
    for (int i = 0; i < 6; ++i) EXPECT_EQ(0u, Points(Step()).size()) << i;
    ASSERT_EQ(0, vrex_exec_command(handle_, DISABLE_TOUCH_REPORT, 0, nullptr, 0, &used));
    bool reported = false;
    for (int i = 0; i < 6; ++i) reported = reported || !Points(Step()).empty();
    EXPECT_TRUE(reported);
}

// A palm: no point is reported, yet the report says something lies on the
// panel, so the framework does not go idle under it.
TEST_F(Frames, APalmReportsNoPointsButKeepsThePanelTouched) {
    Open();
    Settle();
    gen_.add_contact({12.0f, 7.0f, 4.5f, 700.0f});  // some 60 nodes at half its peak
    int touched = 0;
    for (int i = 0; i < 10; ++i) {
        const vrex_output_type& o = Step();
        EXPECT_EQ(0u, Points(o).size()) << i;
        touched += o.touchOutput.frame[0].hasTouch ? 1 : 0;
    }
    EXPECT_GE(touched, 8);
    EXPECT_EQ(touch_runtime.palm_state, EVENT);
}

// Whatever the record held before the call, every frame past the report's
// frames and every point past a frame's points reads zero: the baseline
// frame, idle frames, two fingers, a palm, a lift, a noise-sensing frame.
TEST_F(Frames, NothingOutsideTheReportSurvivesFromTheRecord) {
    Open();
    auto unused_is_zero = [](const vrex_touch_output_type& t) {
        static const vrex_touch_output_frame_type kZeroFrame{};
        static const vrex_touch_output_point_type kZeroPoint{};
        for (int f = 0; f < VREX_MAX_OUTPUT_FRAMES; ++f) {
            const vrex_touch_output_frame_type& fr = t.frame[f];
            if (f >= t.numFrame) {
                if (memcmp(&fr, &kZeroFrame, sizeof fr) != 0) return false;
                continue;
            }
            for (int k = std::max(fr.numTouch, 0); k < VREX_MAX_TOUCHES; ++k)
                if (memcmp(&fr.pt[k], &kZeroPoint, sizeof kZeroPoint) != 0) return false;
        }
        return true;
    };
    auto scene = [&](int i) {
        gen_.clear_contacts();
        if (i >= 10 && i < 30) {
            gen_.add_contact({6.0f, 3.0f + 0.2f * static_cast<float>(i), 1.2f, kFingerPeak});
            gen_.add_contact({16.0f, 10.0f, 1.2f, kFingerPeak});
        } else if (i >= 30 && i < 45) {
            gen_.add_contact({12.0f, 7.0f, 4.5f, 700.0f});
        }
    };
    int touched = 0, dropped = 0;
    for (int i = 0; i < 60; ++i) {
        scene(i);
        input_.frameType = i == 50 ? kNoiseSensingFrame : kMutualFrame;
        const vrex_output_type& o = Step();
        ASSERT_GE(o.touchOutput.numFrame, 1) << i;
        EXPECT_TRUE(unused_is_zero(o.touchOutput)) << "frame " << i;
        touched += o.touchOutput.frame[0].numTouch > 0 ? 1 : 0;
        dropped += o.touchOutput.frame[0].isDropFrame ? 1 : 0;
    }
    EXPECT_GT(touched, 10);
    EXPECT_GT(dropped, 1);
}

}  // namespace
}  // namespace vrextest
