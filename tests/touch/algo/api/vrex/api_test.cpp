// The library's entry points: creation and destruction, version, the frame
// clock, configuration changes, commands, resume with and without the host's
// baseline, and region tables that do not describe the frame.
#include <string.h>

#include <string>
#include <vector>

#include "algo/process.h"
#include "algo/vrex_api_state.h"
#include "common/touch_log.h"
#include "dak/dak_hooks.h"
#include "rovo/rovo_hooks.h"
#include "vrex_fixture.h"

namespace vrextest {
namespace {

using Api = VrexTest;

TEST_F(Api, VersionIsFourSevenAndTheRevision) {
    uint32_t major = 0, minor = 0, rev = 0;
    EXPECT_EQ(0, vrex_get_version(&major, &minor, &rev));
    EXPECT_EQ(4u, major);
    EXPECT_EQ(7u, minor);
    EXPECT_EQ(15870120u, rev);
    EXPECT_EQ(0, vrex_get_version(nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, verboseAfeFrameType(kMutualFrame));
    EXPECT_STREQ("REPORT_IMAGE_BEFORE_NOISE_PROCESSING", STR_RAW_DATA_STAGES[0]);
    EXPECT_STREQ("REPORT_IMAGE_AFTER_SPATIAL_FILTER", STR_RAW_DATA_STAGES[14]);
}

TEST_F(Api, InitRequestsTheInitialBaselineAndDestroyFreesEverything) {
    ASSERT_EQ(0, vrex_set_debug_mask(0x55));
    Open();
    EXPECT_TRUE(baselineReset);
    EXPECT_EQ(0x100, touch_runtime.baseline_reset_flag);
    EXPECT_EQ(1, touch_runtime.TouchRptMode & 1);
    EXPECT_EQ(0x336C, touch_runtime.TouchRawRptMode);
    EXPECT_EQ(0x55u, touch_runtime.debug_mask);
    EXPECT_EQ(24, touch_runtime.Row);
    EXPECT_EQ(14, touch_runtime.Col);
    EXPECT_EQ(1, touch_runtime.numBackgroundScanLine);
    EXPECT_EQ(1u, Logged("Baseline reset caused by vrex_init", TOUCH_LOG_MED));
    vrex_set_debug_mask(0);

    // One instance per process: a second one is refused and takes nothing.
    vrex_handle_type second = reinterpret_cast<vrex_handle_type>(0x1);
    EXPECT_EQ(-1, vrex_init(config_.get(), &second));
    EXPECT_EQ(nullptr, second);

    vrex_handle_type h = handle_;
    Close();
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    EXPECT_EQ(before_.nCurrBytes, s.nCurrBytes);
    // Destroyed and foreign handles are refused without being dereferenced.
    EXPECT_EQ(-1, vrex_destroy(h));
    int foreign = 0;
    EXPECT_EQ(-1, vrex_destroy(&foreign));
    EXPECT_EQ(-1, vrex_reset(h));
    EXPECT_EQ(-1, vrex_set_config(h, config_.get()));
    uint32_t used = 7;
    EXPECT_EQ(-1, vrex_exec_command(h, RESET_BASELINE, 0, nullptr, 0, &used));
    EXPECT_EQ(0u, used);
    // A frame without an instance is a dropped frame, never a stale report.
    vrex_output_type out;
    memset(&out, 0x5A, sizeof out.touchOutput);
    EXPECT_EQ(0, vrex_process_frame(h, &input_, &out, &io_));
    EXPECT_EQ(1, out.touchOutput.numFrame);
    EXPECT_TRUE(out.touchOutput.frame[0].isDropFrame);
    EXPECT_EQ(0, out.touchOutput.frame[0].numTouch);

    // The framework restarts the algorithms: a new instance comes up.
    Open();
}

struct BadConfig {
    const char* what;
    void (*adjust)(vrex_config_type&);
};

TEST_F(Api, StructurallyUnusableConfigurationsAreRefusedLeavingNothing) {
    const BadConfig cases[] = {
        {"no background line", [](vrex_config_type& c) { c.lcd.numBackgroundScanLine = 0; }},
        {"too many drive lines", [](vrex_config_type& c) { c.lcd.numTxLine = 53; }},
        {"too many touches", [](vrex_config_type& c) { c.maxTouch = 11; }},
        {"too many keys", [](vrex_config_type& c) { c.buttonDetection.NumofButton = 5; }},
    };
    for (const BadConfig& k : cases) {
        std::unique_ptr<vrex_config_type> c = ReferenceConfig(24, 14, 1);
        k.adjust(*c);
        vrex_handle_type h = nullptr;
        EXPECT_EQ(-1, vrex_init(c.get(), &h)) << k.what;
        EXPECT_EQ(nullptr, h) << k.what;
        MM_Heap_Stats s;
        MM_Memory_GetStats(&s);
        EXPECT_EQ(before_.nCurrBytes, s.nCurrBytes) << k.what;
    }
    EXPECT_EQ(-1, vrex_init(nullptr, &handle_));
}

TEST_F(Api, AllocationFailuresDuringInitUnwindToNothing) {
    for (int nth = 1; nth <= 40; nth += 3) {
        std::unique_ptr<vrex_config_type> c = ReferenceConfig(24, 14, 1);
        rovo_hook_fail(ROVO_FAIL_HEAP, nth);
        vrex_handle_type h = nullptr;
        const int r = vrex_init(c.get(), &h);
        const bool fired = rovo_hook_fail_fired(ROVO_FAIL_HEAP);
        rovo_hook_fail_disarm_all();
        if (fired) {
            EXPECT_EQ(-1, r) << nth;
            EXPECT_EQ(nullptr, h) << nth;
        } else {
            ASSERT_EQ(0, r) << nth;
            EXPECT_EQ(0, vrex_destroy(h));
        }
        MM_Heap_Stats s;
        MM_Memory_GetStats(&s);
        EXPECT_EQ(before_.nCurrBytes, s.nCurrBytes) << nth;
    }
}

// ---- frame clock ----

struct ClockCase {
    const char* what;
    int32_t rate;    // AFE report rate of the frame
    int64_t gapUs;   // time since the previous frame (negative: backwards)
    uint32_t ticks;  // T advances by
    float factor;    // tracker's frame-rate factor
    int32_t maxRateAfter;
    bool noiseSensing = false;  // the frame is a noise-sensing frame
};

TEST_F(Api, FrameClockCountsTicksOfTheConfiguredRate) {
    const ClockCase cases[] = {
        {"R", 120, 8333, 1, 1.0f, 120},
        {"R/2", 60, 16666, 2, 2.0f, 120},
        {"R/4", 30, 33333, 4, 4.0f, 120},
        {"90 Hz", 90, 11111, 1, 120.0f / 90.0f, 120},
        {"rate 0 counts as R", 0, 8333, 1, 1.0f, 120},
        {"negative rate counts as R", -60, 8333, 1, 1.0f, 120},
        {"2 s gap", 120, 2000000, 241, 1.0f, 120},
        {"exactly 0.5 s", 120, 500000, 1, 1.0f, 120},
        {"just over 0.5 s", 120, 500001, 61, 1.0f, 120},
        {"time went back", 120, -3000000, 1, 1.0f, 120},
        {"240 Hz raises R", 240, 4166, 1, 1.0f, 240},
        // Its interval is one measurement, not a report rate.
        {"a noise-sensing frame counts as R", 228, 4378, 1, 1.0f, 120, true},
    };
    for (const ClockCase& k : cases) {
        Open();
        Settle(2);
        TOUCH_INTERNAL_TEST_SET* inst = Instance();
        ASSERT_NE(nullptr, inst);
        const uint32_t t0 = inst->T;
        input_.currAfeSetting.reportRate = k.rate;
        input_.frameType = k.noiseSensing ? VREX_FRAME_TYPE_NOISE_SENSING : kMutualFrame;
        input_.timeUs = static_cast<uint64_t>(static_cast<int64_t>(input_.timeUs) + k.gapUs) -
                        kPeriodUs;  // Step adds one period
        dak_hook_log_clear();
        Step();
        EXPECT_EQ(k.ticks, inst->T - t0) << k.what;
        EXPECT_FLOAT_EQ(k.factor, inst->deBnce.eb.frameRateFactor) << k.what;
        EXPECT_EQ(k.maxRateAfter, inst->config.maxReportRate) << k.what;
        EXPECT_EQ(
            k.rate > 120 && !k.noiseSensing ? 1u : 0u,
            Logged("AFE report rate 240 is higher than config report rate 120", TOUCH_LOG_ERR))
            << k.what;
        Close();
    }
}

// ---- configuration changes ----

void Flip(bool& b) {
    b = !b;
}

struct ConfigChange {
    const char* what;
    void (*change)(vrex_config_type&);
    int result;
};

TEST_F(Api, SetConfigAcceptsOnlyWhatNeedsNoNewBuffers) {
    const ConfigChange cases[] = {
        {"unchanged", [](vrex_config_type&) {}, 0},
        {"a threshold",
         [](vrex_config_type& c) { c.touchDetection.fingerDetectionThreshold += 10; }, 0},
        {"panel ID", [](vrex_config_type& c) { c.lcd.panel_ID = 1; }, -1},
        {"a sensor pitch", [](vrex_config_type& c) { c.lcd.sensorPitchRxUm += 1.0f; }, -1},
        {"maxTouch", [](vrex_config_type& c) { c.maxTouch = 5; }, -1},
        {"maxReportRate", [](vrex_config_type& c) { c.maxReportRate = 60; }, -1},
        {"key count", [](vrex_config_type& c) { c.buttonDetection.NumofButton = 2; }, -1},
        {"moving-window filter",
         [](vrex_config_type& c) { Flip(c.envGov.noise_temporal_filter_mwa); }, -1},
        {"continuous EWMA",
         [](vrex_config_type& c) { Flip(c.envGov.noise_temporal_filter_mwa_continuous_ewma); }, -1},
        {"programmable background scan",
         [](vrex_config_type& c) { Flip(c.envGov.programmable_bscan_freq); }, -1},
        {"op points per class", [](vrex_config_type& c) { ++c.envGov.numAfeOpPtPerClass; }, -1},
        {"power-mode classes",
         [](vrex_config_type& c) {
             ++c.envGov.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[0].num_of_op_pts_per_class;
         },
         -1},
        {"Tx self-cap", [](vrex_config_type& c) { c.selfcapProc.TxSelfCapProcEnabled ^= 1; }, -1},
        {"Rx self-cap", [](vrex_config_type& c) { c.selfcapProc.RxSelfCapProcEnabled ^= 1; }, -1},
    };
    for (const ConfigChange& k : cases) {
        Open();
        auto next = std::make_unique<vrex_config_type>(*config_);
        k.change(*next);
        // A refused record must not slip in with it.
        const int32_t threshold = Instance()->config.touchDetection.fingerDetectionThreshold;
        next->touchDetection.fingerDetectionThreshold += 10;
        const int32_t offered = next->touchDetection.fingerDetectionThreshold;
        dak_hook_log_clear();
        EXPECT_EQ(k.result, vrex_set_config(handle_, next.get())) << k.what;
        EXPECT_EQ(k.result == 0 ? offered : threshold,
                  Instance()->config.touchDetection.fingerDetectionThreshold)
            << k.what;
        EXPECT_EQ(k.result == 0 ? 0u : 1u,
                  Logged("error static config being modified", TOUCH_LOG_ERR))
            << k.what;
        Close();
    }
}

TEST_F(Api, ARateRaisedByTheClockRefusesTheHostsLowerOne) {
    Open();
    Settle(1);
    input_.currAfeSetting.reportRate = 240;
    Step();
    EXPECT_EQ(-1, vrex_set_config(handle_, config_.get()));
}

// ---- commands ----

struct CommandCase {
    const char* what;
    uint8_t id;
    int32_t value;
    int result;
    const char* text;  // expected error text (nullptr: none)
};

constexpr int32_t kNoValue = VREX_COMMAND_NO_VALUE;
constexpr const char* kSearchDisabled =
    "Freq search can not be triggered because freq serch is currently disabled. Enable it "
    "before trying it again.";

TEST_F(Api, CommandsAndTheirAnswers) {
    const CommandCase cases[] = {
        {"baseline update without value", ENABLE_BASELINE_UPDATE, kNoValue, -2, nullptr},
        {"baseline update on", ENABLE_BASELINE_UPDATE, 1, 0, nullptr},
        {"baseline update off", ENABLE_BASELINE_UPDATE, 0, 0, nullptr},
        {"reset needs no value", RESET_BASELINE, kNoValue, 0, nullptr},
        {"search off", ENABLE_FREQUENCY_SEARCH, 0, 0, nullptr},
        {"search on a disabled governor", TRIGGER_FREQUENCY_SEARCH, kNoValue, -1, kSearchDisabled},
        {"search on", ENABLE_FREQUENCY_SEARCH, 1, 0, nullptr},
        {"search on an enabled governor", TRIGGER_FREQUENCY_SEARCH, kNoValue, 0, nullptr},
        {"search enable without value", ENABLE_FREQUENCY_SEARCH, kNoValue, -2, nullptr},
        {"touch report without value", DISABLE_TOUCH_REPORT, kNoValue, -2, nullptr},
        {"touch report 256 disables", DISABLE_TOUCH_REPORT, 256, 0, nullptr},
        {"touch report 0 enables", DISABLE_TOUCH_REPORT, 0, 0, nullptr},
        {"normalization without value", DISABLE_PANEL_NORMALIZATION, kNoValue, -2, nullptr},
        {"normalization off", DISABLE_PANEL_NORMALIZATION, 1, 0, nullptr},
        {"id 6", 6, 0, -1, "invalid parameter id 6\n"},
        {"id 200", 200, 1, -1, "invalid parameter id 200\n"},
    };
    Open();
    for (const CommandCase& k : cases) {
        char out[256];
        memset(out, 'x', sizeof out);
        uint32_t used = 99;
        baselineReset = false;
        dak_hook_log_clear();
        EXPECT_EQ(k.result, vrex_exec_command(handle_, k.id, k.value, out, sizeof out, &used))
            << k.what;
        if (k.text != nullptr) {
            EXPECT_EQ(strlen(k.text) + 1, used) << k.what;
            EXPECT_STREQ(k.text, out) << k.what;
        } else {
            EXPECT_EQ(0u, used) << k.what;
            EXPECT_EQ('x', out[0]) << k.what;
        }
        if (k.id >= VREX_COMMAND_ID_MAX) {
            EXPECT_EQ(1u, Logged(k.text, TOUCH_LOG_ERR)) << k.what;
        }
        if (k.id == ENABLE_BASELINE_UPDATE && k.result == 0) {
            EXPECT_EQ(k.value != 0 ? ADAPTIVE_BASELINE : FIXED_BASELINE,
                      touch_runtime.Baseline_Mode)
                << k.what;
        }
        if (k.id == RESET_BASELINE) {
            EXPECT_TRUE(baselineReset) << k.what;
            EXPECT_NE(0, touch_runtime.baseline_reset_flag & 0x40) << k.what;
        }
        if (k.id == DISABLE_TOUCH_REPORT && k.result == 0) {
            EXPECT_EQ(k.value != 0, Instance()->bDisableTouchReport) << k.what;
        }
        if (k.id == DISABLE_PANEL_NORMALIZATION && k.result == 0) {
            EXPECT_TRUE(Instance()->sc.imageNormalization.runtimeDisable) << k.what;
        }
    }
}

TEST_F(Api, ErrorTextIsTruncatedAndTerminatedWithinTheBuffer) {
    Open();
    struct Case {
        int outLen;
        uint32_t used;
        const char* text;
    } cases[] = {{5, 5, "inva"},
                 {1, 1, ""},
                 {23, 23, "invalid parameter id 6"},
                 {24, 24, "invalid parameter id 6\n"},
                 {0, 0, nullptr}};
    for (const Case& k : cases) {
        char out[32];
        memset(out, 'x', sizeof out);
        uint32_t used = 99;
        EXPECT_EQ(-1, vrex_exec_command(handle_, 6, 0, out, k.outLen, &used)) << k.outLen;
        EXPECT_EQ(k.used, used) << k.outLen;
        if (k.text != nullptr) {
            EXPECT_STREQ(k.text, out) << k.outLen;
        }
        EXPECT_EQ('x', out[k.outLen]) << "written past out_len " << k.outLen;
    }
    EXPECT_EQ(-1, vrex_exec_command(handle_, 6, 0, nullptr, 32, nullptr));
}

// ---- resume ----

class Resume : public VrexTest {
  protected:
    void SetUp() override {
        VrexTest::SetUp();
        Open([](vrex_config_type& c) { c.buttonDetection.NumofButton = 2; });
        Settle(4);
        saved_.assign(sc_images.baseline, sc_images.baseline + panel_.samples());
    }
    // A host baseline a few counts above the panel's own, with room for
    // `extra` further samples behind it.
    std::vector<int16_t> HostBaseline(size_t extra) {
        std::vector<int16_t> b(panel_.samples() + extra);
        for (uint32_t i = 0; i < panel_.samples(); ++i)
            b[i] = static_cast<int16_t>(gen_.baseline_at(i) + 5);
        for (size_t i = 0; i < extra; ++i) b[panel_.samples() + i] = static_cast<int16_t>(300 + i);
        return b;
    }
    std::vector<int16_t> saved_;
};

TEST_F(Resume, WithoutAHostBaselineOnlyResets) {
    baselineReset = true;
    vrex_resume_type r;
    r.baselineData = nullptr;
    memset(&r.baselineDataInfo, 0xFF, sizeof r.baselineDataInfo);
    r.timeUs = input_.timeUs;
    EXPECT_EQ(0, vrex_resume(handle_, &r));
    EXPECT_FALSE(baselineReset);
    EXPECT_EQ(1u, Logged("VREX_Resume.  DSP Algo version 4, 7, 15870120", TOUCH_LOG_MED));
    EXPECT_EQ(0, memcmp(saved_.data(), sc_images.baseline, saved_.size() * sizeof(int16_t)));
    // All regions absent with a buffer: nothing is read either.
    std::vector<int16_t> host = HostBaseline(0);
    r.baselineData = host.data();
    EXPECT_EQ(0, vrex_resume(handle_, &r));
    EXPECT_EQ(0, memcmp(saved_.data(), sc_images.baseline, saved_.size() * sizeof(int16_t)));
}

struct HostBaselineCase {
    const char* what;
    int32_t mutualBytesShort;  // bytes missing from the declared mutual region
    int32_t keyBytes;          // size of the key region behind it (0: absent)
    bool adopted;
    int keysCopied;
};

TEST_F(Resume, AHostBaselineIsAdoptedOnlyWhenItsRegionsHoldIt) {
    const HostBaselineCase cases[] = {
        {"whole hybrid frame", 0, 0, true, 0},
        {"background lines missing", 14 * 2, 0, false, 0},
        {"one sample short", 2, 0, false, 0},
        {"keys", 0, 4, true, 2},
        {"oversized key region is clipped", 0, 0x7FF0, true, 2},
        {"key region too small", 0, 2, true, 0},
    };
    for (const HostBaselineCase& k : cases) {
        memcpy(sc_images.baseline, saved_.data(), saved_.size() * sizeof(int16_t));
        button_input.pButton_baseline[0] = button_input.pButton_baseline[1] = 0;
        button_input.pButton_baseline[2] = -7;
        // The buffer holds the regions as declared, and no more (a key
        // region larger than its data is declared but the data stop early).
        const size_t keySamples = k.keyBytes == 0x7FF0 ? 2 : static_cast<size_t>(k.keyBytes / 2);
        std::vector<int16_t> host = HostBaseline(keySamples);
        vrex_resume_type r;
        r.baselineData = host.data();
        r.baselineDataInfo =
            MutualOnly(static_cast<int32_t>(panel_.samples() * 2) - k.mutualBytesShort);
        if (k.keyBytes != 0) {
            r.baselineDataInfo.Buttons.PrimaryCap = {static_cast<int16_t>(panel_.samples() * 2),
                                                     static_cast<int16_t>(k.keyBytes)};
        }
        r.timeUs = input_.timeUs;
        EXPECT_EQ(0, vrex_resume(handle_, &r)) << k.what;
        if (k.adopted) {
            for (uint32_t i = 0; i < panel_.samples(); ++i)
                ASSERT_EQ(2 * host[i], sc_images.baseline[i]) << k.what << " sample " << i;
            EXPECT_EQ(0, touch_runtime.FrameAfterBaselineReset) << k.what;
            EXPECT_EQ(config_->baselineProcess.rapidUpdateTimeAfterReset + 100,
                      touch_runtime.updateInitialRapidFrameCounter)
                << k.what;
        } else {
            EXPECT_EQ(0, memcmp(saved_.data(), sc_images.baseline, saved_.size() * sizeof(int16_t)))
                << k.what;
        }
        EXPECT_EQ(k.keysCopied >= 1 ? 300 : 0, button_input.pButton_baseline[0]) << k.what;
        EXPECT_EQ(k.keysCopied >= 2 ? 301 : 0, button_input.pButton_baseline[1]) << k.what;
        EXPECT_EQ(-7, button_input.pButton_baseline[2]) << k.what << ": more keys than configured";
    }
}

// ---- region tables that do not describe the frame ----

struct RegionCase {
    const char* what;
    // Adjusts the table of a frame whose buffer holds `samples` samples.
    void (*table)(AfeMemoryMappedBufferType& m, int32_t samples);
    size_t bufferSamples;  // extra samples behind the hybrid frame
    bool dropped;
};

TEST_F(Api, MalformedRegionTablesAreDroppedWithoutReadingOutside) {
    const RegionCase cases[] = {
        {"mutual absent",
         [](AfeMemoryMappedBufferType& m, int32_t) {
             m.Region2D.PrimaryCapWithBackgroundNoise = Absent();
         },
         0, true},
        {"mutual without its background line",
         [](AfeMemoryMappedBufferType& m, int32_t s) {
             m.Region2D.PrimaryCapWithBackgroundNoise.size = static_cast<int16_t>((s - 14) * 2);
         },
         0, true},
        {"mutual at an odd offset past the data",
         [](AfeMemoryMappedBufferType& m, int32_t) {
             m.Region2D.PrimaryCapWithBackgroundNoise.offset = 3;
         },
         0, true},
        {"mutual at the largest offset",
         [](AfeMemoryMappedBufferType& m, int32_t) {
             m.Region2D.PrimaryCapWithBackgroundNoise.offset = 0x7FFE;
         },
         0, true},
        {"negative size",
         [](AfeMemoryMappedBufferType& m, int32_t) {
             m.Region2D.PrimaryCapWithBackgroundNoise.size = -2;
         },
         0, true},
        {"self-cap region past the data",
         [](AfeMemoryMappedBufferType& m, int32_t s) {
             m.Region2D.ConcurrentSelfCapTx = {static_cast<int16_t>(s * 2 + 200), 48};
         },
         24, false},
        {"key region larger than the data",
         [](AfeMemoryMappedBufferType& m, int32_t s) {
             m.Buttons.PrimaryCap = {static_cast<int16_t>(s * 2), 2};
         },
         1, false},
        // The framework copies no partial-scan part: the data ends with the
        // keys' bytes, and keys laid out behind a partial part are not in it.
        {"key region behind a partial-scan part",
         [](AfeMemoryMappedBufferType& m, int32_t s) {
             m.Region2D.PartialScan = {static_cast<int16_t>(s * 2), 8};
             m.Buttons.PrimaryCap = {static_cast<int16_t>(s * 2 + 8), 4};
         },
         2, false},
    };
    for (const RegionCase& k : cases) {
        Open([](vrex_config_type& c) {
            c.selfcapProc.TxSelfCapProcEnabled = 1;
            c.buttonDetection.NumofButton = 2;
            c.buttonDetection.buttonPreprocessEnabled = 1;
        });
        Settle(2);
        std::vector<int16_t> f = gen_.frame();
        const int32_t s = static_cast<int32_t>(f.size());
        f.resize(f.size() + k.bufferSamples, 77);
        AfeMemoryMappedBufferType m = MutualOnly(s * 2);
        k.table(m, s);
        dak_hook_log_clear();
        const vrex_output_type& out = Step(f, m);
        EXPECT_EQ(1, out.touchOutput.numFrame) << k.what;
        EXPECT_EQ(k.dropped, out.touchOutput.frame[0].isDropFrame) << k.what;
        EXPECT_FALSE(out.touchOutput.frame[0].hasTouch) << k.what;
        EXPECT_EQ(0, out.touchOutput.frame[0].numTouch) << k.what;
        if (!k.dropped) {
            EXPECT_GE(Logged("TxSelfCapProcEnabled, but no self-cap data received from HAL",
                             TOUCH_LOG_FATAL) +
                          Logged("Buttons configured in Algo, but no button data received.",
                                 TOUCH_LOG_FATAL),
                      1u)
                << k.what;
        }
        Close();
    }
}

TEST_F(Api, SelfCapAndKeySamplesAreTakenFromTheirRegions) {
    Open([](vrex_config_type& c) {
        c.selfcapProc.TxSelfCapProcEnabled = 1;
        c.selfcapProc.RxSelfCapProcEnabled = 1;
    });
    Settle(1);
    std::vector<int16_t> f = gen_.frame();
    const int32_t s = static_cast<int32_t>(f.size());
    for (int i = 0; i < 24; ++i) f.push_back(static_cast<int16_t>(1000 + i));
    for (int i = 0; i < 14; ++i) f.push_back(static_cast<int16_t>(2000 + i));
    AfeMemoryMappedBufferType m = MutualOnly(s * 2);
    m.Region2D.ConcurrentSelfCapTx = {static_cast<int16_t>(s * 2), 48};
    m.Region2D.ConcurrentSelfCapRx = {static_cast<int16_t>(s * 2 + 48), 28};
    dak_hook_log_clear();
    Step(f, m);
    EXPECT_EQ(1023, sc_images.selfcap_Tx_raw_array[23]);
    EXPECT_EQ(2013, sc_images.selfcap_Rx_raw_array[13]);
    EXPECT_EQ(0u, Logged("no self-cap data received"));
    // Next frame without them: the previous samples stay, with the message.
    Step();
    EXPECT_EQ(1023, sc_images.selfcap_Tx_raw_array[23]);
    EXPECT_EQ(2013, sc_images.selfcap_Rx_raw_array[13]);
    EXPECT_EQ(1u, Logged("TxSelfCapProcEnabled, but no self-cap data received from HAL",
                         TOUCH_LOG_FATAL));
    EXPECT_EQ(1u, Logged("RxSelfCapProcEnabled, but no self-cap data received from HAL",
                         TOUCH_LOG_FATAL));
}

// ---- memory ----

TEST_F(Api, ThousandFramesAllocateNothing) {
    Open();
    Settle(1);
    gen_.set_noise(4);
    gen_.add_contact({8.0f, 5.0f, 1.0f, kFingerPeak});
    MM_Heap_Stats s0;
    MM_Memory_GetStats(&s0);
    const uint64_t calls = rovo_hook_heap_alloc_count();
    for (int i = 0; i < 1000; ++i) {
        if (i % 100 == 50) gen_.clear_contacts();
        if (i % 100 == 0)
            gen_.add_contact({8.0f + static_cast<float>(i % 7), 5.0f, 1.0f, kFingerPeak});
        Step();
    }
    MM_Heap_Stats s1;
    MM_Memory_GetStats(&s1);
    EXPECT_EQ(calls, rovo_hook_heap_alloc_count());
    EXPECT_EQ(s0.nTotalBytes, s1.nTotalBytes);
    EXPECT_EQ(s0.nNumHeaps, s1.nNumHeaps);
}

}  // namespace
}  // namespace vrextest
