// Closed loop around the environment governor: each frame is built the way
// the per-frame driver builds it (background lines through the noise
// estimate, then the governor step), and a small controller applies the
// governor's requests to the next frame, as the framework has the AFE do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "algo/env_gov.h"
#include "algo/vrex_internal.h"
#include "common/touch_log.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"

namespace govtest {

constexpr int kRx = 8;
constexpr int kTx = 6;
constexpr int kBg = 2;
constexpr int kNsRows = 4;
constexpr int kMaxOpPts = 32;
constexpr int32_t kTouched = 200;  // above the finger threshold
constexpr int32_t kLight = 90;     // above the frame threshold, below the finger threshold
constexpr int16_t kFrameThresh = 80;
constexpr int32_t kFingerThresh = 100;
constexpr uint16_t kMutual = ENVGOV_SCAN_MODE_MUTUAL;
constexpr uint16_t kSensing = ENVGOV_SCAN_MODE_NOISE_SENSING;

// An AFE setting of the ACTIVE power mode at 120 Hz.
inline env_afe_setting_type setting(uint16_t opPt, uint16_t scanMode) {
    return env_afe_setting_type{.opPtIndex = opPt,
                                .scanMode = scanMode,
                                .reportRate = 120,
                                .powerMode = AFE_HAL_POWER_MODE_ACTIVE,
                                .numBscanOpPt = 0,
                                .listBscanOpPt = {}};
}

// Test names of parameterized cases: the case's name field.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& i) {
    return i.param.name;
}

inline MM_Heap_Stats heap_stats() {
    MM_Heap_Stats s{};
    MM_Memory_GetStats(&s);
    return s;
}

// A working governor set: two classes of four op points in noise mode 0,
// one class of four in noise mode 1 (op points 8..11).
inline void default_config(vrex_config_type& c) {
    c.lcd.numTxLine = kTx;
    c.lcd.numRxLine = kRx;
    c.lcd.numBackgroundScanLine = kBg;
    c.lcd.numRxLineNoiseSensing = kRx;
    c.lcd.numTxLineNoiseSensing = kNsRows;
    c.touchDetection.fingerDetectionThreshold = kFingerThresh;
    c.noiseRobustness.noiseLevelLowThreshold = 20;
    c.noiseRobustness.noiseLevelMediumThreshold = 40;
    c.noiseRobustness.noiseLevelHighThreshold = 80;
    c.noiseRobustness.noiseLevelUltraThreshold = 160;
    env_config_type& e = c.envGov;
    e.enabled = true;
    e.wait_until_no_touch_enable = true;
    e.AutoSwitchToDefaultOpPt_enabled = true;
    e.power_mode[AFE_HAL_POWER_MODE_ACTIVE] = afe_hal_power_mode_capability{
        .enabled = true,
        .noise_mode = {{.num_of_classes = 2, .num_of_op_pts_per_class = 4},
                       {.num_of_classes = 1, .num_of_op_pts_per_class = 4}},
        .default_afe_op_pt_class = 0,
        .bscan_capability = AFE_HAL_BSCAN_ROTATION_NOT_SUPPORTED};
    e.freqSearchRecurLimitMs = 1000;
    e.probeDefaultOpPtTimeoutMs = 1000;
    e.lowNoiseFreqSearchTriggerThd = 50;
    e.lowNoiseFreqSearchTriggerCount = 5;
    e.highNoiseFreqSearchTriggerThd = 100;
    e.highNoiseFreqSearchTriggerCount = 3;
    e.highNoiseDensityFreqSearchTriggerCount = 4;
    e.immediateOpChangeNoiseThresh = 30;
    e.noTouchThresh = 50;
    e.threshSwitchToLowerOpPtClass = 1000;
    e.threshSwitchToDefaultOpPt = 60;
    e.earlyFreqSearchEndThresh = 0;
    e.columnProcessingNoiseSensingFrame = 1;
    e.significantNoiseChangePercent = 0.5f;
    e.minSignificantNoiseChangeThresh = 20;
    e.noiseThreshSwitchNoiseMode = 5000;
    e.currAfeSetting = setting(0, kMutual);
}

using Request = std::pair<uint16_t, uint16_t>;  // op point, scan mode

// The controller: after each frame it takes the governor's request, when
// there is one, for the next frame. It refuses op points it does not have.
struct FakeAfe {
    uint16_t opPt = 0;
    uint16_t scanMode = kMutual;
    uint16_t numOpPts = 0;
    bool stuck = false;  // takes no request (a controller that does not answer)
    std::vector<Request> requests;
    std::vector<Request> refused;
    // Op points its second background line rotates over; empty: none.
    std::vector<uint16_t> rotation;
    size_t rotationStep = 0;

    void after_frame(const env_process_output_type& o) {
        const bool listed = o.numOpPtRotatedInBscan > 0;
        if (listed) {
            rotation.assign(o.listOpPtRotatedInBscan,
                            o.listOpPtRotatedInBscan + std::min<uint16_t>(o.numOpPtRotatedInBscan,
                                                                          ENV_MAX_ROTATED_OP_PTS));
            rotationStep = 0;
        }
        if (o.afeSettingChangeInd != AFE_SETTING_TO_REQUESTED_SETTING) return;
        // A move to another op point ends a rotation the same output does not list.
        if (!listed && o.requestedAfeSetting.opPtIndex != opPt) rotation.clear();
        const Request r{o.requestedAfeSetting.opPtIndex, o.requestedAfeSetting.scanMode};
        requests.push_back(r);
        if (r.first >= numOpPts || (r.second != kMutual && r.second != kSensing)) {
            refused.push_back(r);
            return;
        }
        if (stuck) return;
        opPt = r.first;
        scanMode = r.second;
    }
    std::set<uint16_t> probed() const {
        std::set<uint16_t> s;
        for (const Request& r : requests)
            if (r.second == kSensing) s.insert(r.first);
        return s;
    }
};

class GovLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        touch_runtime = touch_runtime_type{};
        touch_runtime.ThreshVal = kFrameThresh;
        default_config(*cfg);
    }
    void TearDown() override {
        EXPECT_TRUE(afe.refused.empty())
            << "the governor asked for an op point that does not exist";
        env_gov_destroy(&gov);
        rovo_hook_fail_disarm_all();
    }

    void create() {
        ASSERT_EQ(env_gov_create(&gov, cfg.get()), 0);
        ASSERT_EQ(env_gov_reset(gov, cfg.get()), 0);
        g = static_cast<env_gov_type*>(gov);
        const afe_hal_power_mode_capability& pm = cfg->envGov.power_mode[AFE_HAL_POWER_MODE_ACTIVE];
        afe.numOpPts = static_cast<uint16_t>(
            pm.noise_mode[0].num_of_classes * pm.noise_mode[0].num_of_op_pts_per_class +
            pm.noise_mode[1].num_of_classes * pm.noise_mode[1].num_of_op_pts_per_class);
        afe.opPt = cfg->envGov.currAfeSetting.opPtIndex;
    }

    // One frame at the controller's current setting.
    const vrex_output_type& frame() {
        touch_runtime.noisePresent = false;
        ++T;
        in = env_process_input_type{};
        vrex_input_type vin{};
        vin.currAfeSetting = setting(afe.opPt, afe.scanMode);
        vin.event = usb ? EVENT_USB_CONNECTED : 0;
        out.touchOutput = vrex_touch_output_type{};
        out.touchOutput.numFrame = 1;
        out.envOutput.fRequestDropFrame = false;
        out.envOutput.afeSettingChangeInd = AFE_SETTING_NO_CHANGE;
        const uint16_t op = afe.opPt;
        if (afe.scanMode == kSensing) {
            // Per column one sample above and one below the column mean.
            nsFrame.assign(kNsRows * kRx, 0);
            const int16_t a = static_cast<int16_t>(sensed[op]);
            for (int c = 0; c < kRx; ++c) {
                nsFrame[static_cast<size_t>(c)] = a;
                nsFrame[static_cast<size_t>(kRx + c)] = static_cast<int16_t>(-a);
            }
            vin.frameType = ENVGOV_FRAME_TYPE_NOISE_SENSING;
            vin.rawData = nsFrame.data();
            vin.rawDataInfo.Region2D.PrimaryCapWithBackgroundNoise = {
                .offset = 0, .size = static_cast<int16_t>(nsFrame.size() * sizeof(int16_t))};
            in.algoNoiseInfo.frameType = ENVGOV_FRAME_TYPE_NOISE_SENSING;
            in.algoNoiseInfo.rawData = nsFrame.data();
            in.algoNoiseInfo.numRxLineNoiseSensing = cfg->lcd.numRxLineNoiseSensing;
            in.algoNoiseInfo.numTxLineNoiseSensing = cfg->lcd.numTxLineNoiseSensing;
        } else if (rotating) {
            // The first line at the frame's op point, the second one over the
            // rotated set; one spike in the column of the frame's strongest
            // pixel (0), its sign alternating per op point.
            bscan.assign(kBg * kRx, 7);
            vin.currAfeSetting.numBscanOpPt = kBg;
            for (int l = 0; l < kBg; ++l) {
                uint16_t lineOp = op;
                if (l > 0 && !afe.rotation.empty())
                    lineOp = afe.rotation[afe.rotationStep++ % afe.rotation.size()];
                vin.currAfeSetting.listBscanOpPt[l] = lineOp;
                flip[lineOp] = !flip[lineOp];
                const int v = flip[lineOp] ? bscanNoise[lineOp] : -bscanNoise[lineOp];
                bscan[static_cast<size_t>(l * kRx)] = static_cast<int16_t>(7 + v);
            }
            mutual_tail(vin);
        } else {
            // One spike per background line over a flat line: the line's
            // noise is the spike.
            bscan.assign(kBg * kRx, 7);
            for (int l = 0; l < kBg; ++l)
                bscan[static_cast<size_t>(l * kRx + l + 1)] =
                    static_cast<int16_t>(7 + bscanNoise[op]);
            mutual_tail(vin);
        }
        env_gov_frame_step(gov, T, &vin, &in, &out, cfg.get());
        afe.after_frame(out.envOutput);
        return out;
    }
    // The noise estimate and the input fields of a mutual frame.
    void mutual_tail(vrex_input_type& vin) {
        in.algoNoiseInfo.stNoiseEstFromBscan = UpdateNoiseEstFromCnsl(
            gov, cfg.get(), bscan.data(), static_cast<int16_t>(maxAbs), 0, T, &vin.currAfeSetting);
        in.algoNoiseInfo.frameType = ENVGOV_FRAME_TYPE_MUTUAL;
        in.frameMaxAbsVal = maxAbs;
        vin.frameType = ENVGOV_FRAME_TYPE_MUTUAL;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until the state is reached; false when it is not within limit.
    bool run_until(env_internal_state_type s, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (g->state == s) return true;
            frame();
        }
        return g->state == s;
    }
    bool run_while(env_internal_state_type s, int limit = 200) {
        for (int i = 0; i < limit && g->state == s; ++i) frame();
        return g->state != s;
    }
    // Noisy touched frames at the current op point until a search starts.
    void start_search() {
        maxAbs = kTouched;
        bscanNoise[afe.opPt] = 150;
        ASSERT_TRUE(run_until(FREQ_SEARCH, 10));
    }

    std::unique_ptr<vrex_config_type> cfg = std::make_unique<vrex_config_type>();
    env_handle_type gov = nullptr;
    env_gov_type* g = nullptr;
    FakeAfe afe;
    std::array<uint16_t, kMaxOpPts> bscanNoise{};
    std::array<uint16_t, kMaxOpPts> sensed{};
    int32_t maxAbs = kTouched;
    bool usb = false;
    bool rotating = false;  // the controller can rotate its background scan
    std::array<bool, kMaxOpPts> flip{};
    uint32_t T = 1000;
    env_process_input_type in{};
    vrex_output_type out{};
    std::vector<int16_t> nsFrame;
    std::vector<int16_t> bscan;
};

}  // namespace govtest
