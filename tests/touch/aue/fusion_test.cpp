// Sensor fusion through the platform's accelerometer feed and the real
// engine thread: Q16 conversion oldest first, thresholds by sensitivity and
// screen cell, strong-tap verdicts, and the ring bounded by the arrays.
#include <string.h>

#include <mutex>
#include <vector>

#include "aue/aue_sensor_fusion.h"
#include "aue_fixture.h"
#include "common/kyt_debug_trace.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"
#include "touchplat/touch_platform.h"

namespace auetest {
namespace {

constexpr uint16_t kFusionFrame = 8;

// What the producer hands the engine on the next frames.
struct Feed {
    std::mutex m;
    std::vector<kytSensorInfo> samples;
    touch_accel_touches touches{};
};

uint32_t produce(void* user, kytSensorInfo* out, uint32_t capacity, touch_accel_touches* t) {
    Feed* f = static_cast<Feed*>(user);
    std::lock_guard<std::mutex> g(f->m);
    uint32_t n = 0;
    // The newest `capacity` samples, oldest first.
    const size_t skip = f->samples.size() > capacity ? f->samples.size() - capacity : 0;
    for (size_t i = skip; i < f->samples.size(); ++i) out[n++] = f->samples[i];
    *t = f->touches;
    return n;
}

// z of the samples in g (Q16).
std::vector<kytSensorInfo> ZSignal(const std::vector<double>& z) {
    std::vector<kytSensorInfo> s;
    for (size_t i = 0; i < z.size(); ++i) {
        s.push_back({0, 0, static_cast<int32_t>(z[i] * 65536.0), static_cast<uint32_t>(i) << 16});
    }
    return s;
}

class SensorFusionTest : public AueTest {
  protected:
    void SetUp() override {
        AueTest::SetUp();
        touch_accel_set_producer(produce, &feed_);
    }
    void TearDown() override {
        if (uc_ != nullptr) {
            EXPECT_EQ(AUE_SUCCESS, AueUcStopDetect(uc_));
            EXPECT_EQ(AUE_SUCCESS, AueUcDeInit(uc_));
        }
        touch_accel_set_producer(nullptr, nullptr);
        AueTest::TearDown();
    }
    void Start(uint32_t accel) {
        ReconfigureFramework(accel);
        OpenEngine();
        cfgpkt::Bytes bytes = Packet({EngineSubPacket(2, 0)});
        AueCfgParamPkt cfg{bytes.data(), static_cast<int>(bytes.size())};
        ASSERT_EQ(AUE_SUCCESS, AueUcInit(AUE_UC_SENSOR_FUSION, aue_, &cfg, &uc_));
        ASSERT_EQ(AUE_SUCCESS, AueUcStartDetect(uc_));
    }
    void SetSensitivity(int32_t s) {
        AueModelInfo info{4, 1, &s};
        ASSERT_EQ(AUE_SUCCESS, AueUcSetModel(uc_, &info));
    }
    void Set(const std::vector<kytSensorInfo>& samples, int touches, int32_t x, int32_t y) {
        std::lock_guard<std::mutex> g(feed_.m);
        feed_.samples = samples;
        feed_.touches = {touches, {x, x + 1}, {y, y + 1}};
    }
    // One frame and the event its job published.
    SensorFusionOutEvent Frame() {
        SensorFusionOutEvent ev;
        memset(&ev, 0x5A, sizeof ev);
        EXPECT_TRUE(Deliver(kFusionFrame));
        std::vector<uint8_t> body(sizeof(BlobEvent), 0);
        int uc = -1;
        EXPECT_EQ(AUE_SUCCESS, AueGetEvent(aue_, AUE_UC_SENSOR_FUSION, &uc, body.data()));
        EXPECT_EQ(AUE_UC_SENSOR_FUSION, uc);
        memcpy(&ev, body.data(), sizeof ev);
        return ev;
    }
    SensorFusionCtrlCtx* Ctrl() const {
        return reinterpret_cast<SensorFusionCtx*>(uc_)->pSensorFusionCtrlCtxHdl;
    }

    Feed feed_;
    AueUcHandle uc_ = nullptr;
};

TEST_F(SensorFusionTest, FeedIsConvertedFromQ16OldestFirst) {
    Start(4);
    // Six samples for a ring of four: the newest four, oldest first.
    std::vector<kytSensorInfo> s;
    for (int32_t i = 0; i < 6; ++i) {
        s.push_back({65536 * i, -32768 * i, 0, 98304u * static_cast<uint32_t>(i)});
    }
    {
        std::lock_guard<std::mutex> g(feed_.m);
        feed_.samples = s;
        feed_.touches = {1, {10, 0}, {20, 0}};
    }
    const SensorFusionOutEvent ev = Frame();
    EXPECT_EQ(0, ev.eventType);
    EXPECT_EQ(1, ev.sTouchInfo.nNumTouches);
    EXPECT_EQ(10, ev.sTouchInfo.sTouchPoint[0].x);
    const TSFSensorData& d = Ctrl()->sensorFusionSensorData;
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(static_cast<float>(i + 2), d.AccX[i]) << i;
        EXPECT_FLOAT_EQ(-0.5f * static_cast<float>(i + 2), d.AccY[i]) << i;
        // ts x 2^-16 truncated: 1.5 per sample.
        EXPECT_EQ(static_cast<uint32_t>((i + 2) * 3 / 2), d.timeStamp[i]) << i;
    }
}

TEST_F(SensorFusionTest, FewerSamplesThanTheRingLeaveNoOlderOnes) {
    Start(4);
    Set(ZSignal({1, 2, 3, 4}), 1, 10, 20);
    Frame();
    // One sample: it is the newest, the slots before it hold nothing.
    Set(ZSignal({9}), 1, 10, 20);
    Frame();
    const float* z = Ctrl()->sensorFusionSensorData.AccZ;
    EXPECT_EQ((std::vector<float>{0, 0, 0, 9}), std::vector<float>(z, z + 4));
}

struct Thresholds {
    int32_t sensitivity, x, y;
    int peak, energy;
};

TEST_F(SensorFusionTest, ThresholdsFollowSensitivityAndScreenCell) {
    Start(8);
    const Thresholds cases[] = {
        {1, 400, 100, 25, 250},
        {0, 800, 1500, 8, 84},
        {2, 100, 500, 27, 280},
        {7, 359, 1439, 16, 162},
        {1, 360, 1440, 12, 125},
        {1, 720, 480, 22, 225},
        // The other side of each cell border.
        {1, 719, 479, 25, 250},
        {1, 719, 959, 23, 237},
        {1, 719, 960, 17, 175},
    };
    for (const Thresholds& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sensitivity << " at " << c.x << "," << c.y);
        SetSensitivity(c.sensitivity);
        Set(ZSignal(std::vector<double>(8, 1.0)), 1, c.x, c.y);
        // A constant signal: no peak.
        EXPECT_EQ(0, Frame().eventType);
        EXPECT_EQ(c.peak, Ctrl()->sensorFusionParams.peakTimeTH);
        EXPECT_EQ(c.energy, Ctrl()->sensorFusionParams.energyTimeTH);
    }
}

struct Verdict {
    const char* name;
    int32_t sensitivity, x, y;
    std::vector<double> z;
    int16_t verdict;
};

TEST_F(SensorFusionTest, StepAndImpulseSignalsGiveTheirVerdicts) {
    Start(8);
    const Verdict cases[] = {
        // Step of 10 at sample 4: peak 30 at 5, energy 17 x 100 / 5 in the
        // window cut by the end of the signal.
        {"step above both", 1, 400, 100, {0, 0, 0, 0, 10, 10, 10, 10}, 1},
        {"step below the peak", 1, 400, 100, {0, 0, 0, 0, 8, 8, 8, 8}, 0},
        {"step, high sensitivity", 2, 100, 500, {0, 0, 0, 0, 10, 10, 10, 10}, 1},
        // Impulse of 4.5: peak 9 over 8, energy 33.75 under 84.
        {"impulse without energy", 0, 800, 1500, {0, 0, 0, 0, 4.5, 0, 0, 0}, -1},
    };
    for (const Verdict& c : cases) {
        SCOPED_TRACE(c.name);
        SetSensitivity(c.sensitivity);
        Set(ZSignal(c.z), 1, c.x, c.y);
        EXPECT_EQ(c.verdict, Frame().eventType);
    }
}

// A configured peak threshold is applied and then replaced by the one the
// sensitivity gives: a step of 10 (peak 30) is still a strong tap.
TEST_F(SensorFusionTest, ConfiguredPeakThresholdDoesNotReachDetection) {
    Start(8);
    cfgpkt::Bytes bytes = Packet({EngineSubPacket(2, 0, {cfgpkt::Entry::I32(0x300, 40)})});
    AueCfgParamPkt cfg{bytes.data(), static_cast<int>(bytes.size())};
    ASSERT_EQ(AUE_SUCCESS, AueUcSetParam(uc_, &cfg));
    EXPECT_EQ(40, Ctrl()->sensorFusionParams.peakTimeTH);
    Set(ZSignal({0, 0, 0, 0, 10, 10, 10, 10}), 1, 400, 100);
    EXPECT_EQ(1, Frame().eventType);
    EXPECT_EQ(25, Ctrl()->sensorFusionParams.peakTimeTH);
}

TEST_F(SensorFusionTest, ThreeTouchesKeepThePreviousTouchPart) {
    Start(8);
    Set(ZSignal({0, 0, 0, 0, 10, 10, 10, 10}), 2, 400, 100);
    SensorFusionOutEvent ev = Frame();
    EXPECT_EQ(2, ev.sTouchInfo.nNumTouches);
    EXPECT_EQ(401, ev.sTouchInfo.sTouchPoint[1].x);
    Set(ZSignal(std::vector<double>(8, 0.0)), 3, 50, 60);
    ev = Frame();
    EXPECT_EQ(0, ev.eventType);
    EXPECT_EQ(2, ev.sTouchInfo.nNumTouches);
    EXPECT_EQ(400, ev.sTouchInfo.sTouchPoint[0].x);
    EXPECT_EQ(101, ev.sTouchInfo.sTouchPoint[1].y);
}

TEST_F(SensorFusionTest, NoJobRunsWithoutSamplesAndATouch) {
    Start(8);
    const struct {
        bool samples;
        int touches;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        Set(c.samples ? ZSignal(std::vector<double>(8, 1.0)) : std::vector<kytSensorInfo>{},
            c.touches, 1, 1);
        EXPECT_TRUE(Deliver(kFusionFrame));
    }
    // The next complete feed is the first event.
    Set(ZSignal({0, 0, 0, 0, 10, 10, 10, 10}), 1, 7, 8);
    const SensorFusionOutEvent ev = Frame();
    EXPECT_EQ(1, ev.eventType);
    EXPECT_EQ(7, ev.sTouchInfo.sTouchPoint[0].x);
}

// The controller on rings it is handed: read from the write position on
// (the oldest sample once wrapped), and never past its arrays.
TEST(SensorFusionController, RingIsReadOldestFirstAndAtMostUpToTheArrays) {
    // Blocks are guarded from here on.
    ASSERT_EQ(0, MM_Memory_InitializeCheckPoint());
    struct Case {
        int ringSize, written, accel;
        std::vector<float> want;
    } cases[] = {
        // e0..e3 with the write position at e2.
        {4, 6, 4, {3, 4, 5, 6}},
        // A ring of 8 for arrays of 4: only the first four it yields.
        {8, 8, 4, {1, 2, 3, 4}},
        // Also when the first four wrap: e6, e7 (never written), e0, e1.
        {8, 6, 4, {0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ringSize);
        AueSharedParams sp{};
        sp.accelBufferSize = c.accel;
        AueConfigParams cfg{};
        SensorFusionCtrlCtxHandle h = nullptr;
        ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Init(&h, &sp, &cfg));
        std::vector<kytSensorInfo> store(static_cast<size_t>(c.ringSize));
        kyt_circular_buffer_type ring{};
        ring.data = store.data();
        kyt_circ_buffer_init(&ring, c.ringSize);
        for (int32_t i = 0; i < c.written; ++i)
            kyt_circ_buffer_write(&ring, {65536 * (i + 1), 0, 0, 0});
        SensorFusionTouchInfo touch{};
        SensorFusionInput in{&touch, &ring, nullptr};
        SensorFusionOutEvent ev{};
        ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Proc(h, &in, &ev));
        const float* x = h->sensorFusionSensorData.AccX;
        EXPECT_EQ(c.want, std::vector<float>(x, x + c.want.size()));
        EXPECT_EQ(0, MM_Heap_CheckCorruption());
        ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Deinit(&h));
        EXPECT_EQ(nullptr, h);
    }
}

// The detector on signals set straight into the controller's arrays: the
// peak's first index, its strict threshold, the six-sample window and the
// bound on the arrays whatever size the geometry gives.
TEST(StrongTapDetector, VerdictsOnSignalsAtTheArrays) {
    struct Case {
        const char* name;
        int accel;
        std::vector<std::pair<int, float>> z;  // from sample, value (a step)
        bool impulse;
        int32_t verdict;
    } cases[] = {
        // Step of h at 5: |r| 2h, 3h, 2h; energy 17h²/6 over the window
        // inside the signal against 250.
        {"step of 10", 16, {{5, 10.0f}}, false, 1},
        {"step of 9", 16, {{5, 9.0f}}, false, -1},
        // Impulse of a: |r| 2a at 5 and again at 8. The first one counts:
        // its window holds 10a²/6; the later one's only a².
        {"impulse of 12.75", 16, {{5, 12.75f}}, true, 1},
        // A peak of exactly the threshold is none.
        {"impulse of 12.5", 16, {{5, 12.5f}}, true, 0},
        // A first sample of a: r[2] 3a, r[3] 2a; the peak at 3 takes its
        // window from 1, so 13a²/6 with r[2] and 4a²/6 without.
        {"first sample of 13", 16, {{0, 13.0f}}, true, 1},
        // Energy of exactly the threshold (1500 / 6) is not above it.
        {"energy at the threshold", 16, {{6, -8.0f}, {7, -3.0f}, {8, 2.0f}, {9, 5.0f}}, true, -1},
        // The window ends three samples after the peak: 1496 / 6, where the
        // sample after it (r = 8) would make 1560 / 6.
        {"window end", 16, {{6, -2.0f}, {7, -12.0f}, {8, 4.0f}}, true, -1},
        {"window end at the last sample but one",
         12,
         {{6, -2.0f}, {7, -12.0f}, {8, 4.0f}},
         true,
         -1},
        {"three samples", 3, {{0, 100.0f}}, true, 0},
        {"no room for the signal", 256, {{5, 10.0f}}, false, 0},
        // More than the arrays hold: only their samples are read.
        {"past the arrays", 200, {{5, 10.0f}}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AueSharedParams sp{};
        sp.accelBufferSize = c.accel;
        AueConfigParams cfg{};
        SensorFusionCtrlCtxHandle h = nullptr;
        ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Init(&h, &sp, &cfg));
        SensorFusionTouchInfo touch{};
        touch.nNumTouches = 1;
        touch.sTouchPoint[0].x = 400;
        touch.sTouchPoint[0].y = 100;
        h->sensorFusionTouchData = &touch;
        const int n = c.accel < AUE_ACCEL_BUFFER_MAX ? c.accel : AUE_ACCEL_BUFFER_MAX;
        float* d = h->sensorFusionSensorData.AccZ;
        for (const auto& [from, v] : c.z) {
            for (int i = from; i < n && (!c.impulse || i == from); ++i) d[i] = v;
        }
        uint32_t verdict = 7;
        dak_hook_log_clear();
        ASSERT_EQ(0, TSFusionDetectStrongTap(h, &verdict));
        EXPECT_EQ(c.verdict, static_cast<int32_t>(verdict));
        const bool strong = c.verdict == 1;
        EXPECT_EQ(strong ? 1u : 0u,
                  dak_hook_log_count("[AUE] : Sensor Fusion algo - this touch is strong tap", 2));
        EXPECT_EQ(
            strong ? 0u : 1u,
            dak_hook_log_count("[AUE] : Sensor Fusion algo - this touch is NOT a strong tap", 2));
        EXPECT_EQ(25, h->sensorFusionParams.peakTimeTH);
        EXPECT_EQ(250, h->sensorFusionParams.energyTimeTH);
        ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Deinit(&h));
    }
}

// Without memory for the context, the controller or one of its four arrays
// the use case is not made, says why, and gives back what it had.
TEST(SensorFusionInit, NoMemoryGivesBackWhatWasMade) {
    const char* ctrlFailed =
        "[AUE] : SensorFusionInit: init Sensor Fusion controller context failed";
    const struct {
        int nth;
        const char* message;
    } cases[] = {
        {1, "[AUE] : Unable to create sensor fusion HL context!"},
        {2, "[DRV] : Aue_Sensor_Fusion_Controller_Init: Unable to create SensorFusion context!"},
        {3, "[DRV] : Aue_Sensor_Fusion_Controller_Init: sensor data malloc fail"},
        {6, "[DRV] : Aue_Sensor_Fusion_Controller_Init: sensor data malloc fail"},
    };
    // The trace rings are made first, so that only the use case allocates.
    KytDebugTraceInit();
    AueSharedParams sp{};
    sp.accelBufferSize = 16;
    AueConfigParams cfg{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nth);
        dak_hook_log_clear();
        MM_Heap_Stats before;
        MM_Memory_GetStats(&before);
        AueUcHandle h = reinterpret_cast<AueUcHandle>(&sp);
        rovo_hook_fail(ROVO_FAIL_HEAP, c.nth);
        EXPECT_EQ(AUE_ENOSWRES, SensorFusionInit(&cfg, &sp, &h));
        rovo_hook_fail_disarm_all();
        EXPECT_EQ(nullptr, h);
        EXPECT_EQ(1u, dak_hook_log_count(c.message, 3));
        EXPECT_EQ(c.nth > 1 ? 1u : 0u, dak_hook_log_count(ctrlFailed, 3));
        MM_Heap_Stats after;
        MM_Memory_GetStats(&after);
        EXPECT_EQ(before.nCurrBytes, after.nCurrBytes);
    }
}

// The controller's parameters: the configuration's block at creation, the
// defaults without a block, the 4-byte model of one sensitivity.
TEST(SensorFusionController, ParametersDefaultsAndModel) {
    AueSharedParams sp{};
    sp.accelBufferSize = 8;
    AueConfigParams cfg{};
    cfg.sSensorFusionParams = {1, 2, 3, 4, 5};
    dak_hook_log_clear();
    SensorFusionCtrlCtxHandle h = nullptr;
    ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Init(&h, &sp, &cfg));
    EXPECT_EQ(1u, dak_hook_log_count("[DRV] : Aue_Sensor_Fusion_Controller_Init: peakTimeTH=1 "
                                     "energyTimeTH=2 peakFreqTH=3 energyFreqTH=4 dwtWindowSize=5",
                                     2));
    EXPECT_EQ(1, h->userConfig.userSensitivity);
    const auto params = [&] {
        const SensorFusionParams& p = h->sensorFusionParams;
        return std::vector<int>{p.peakTimeTH, p.energyTimeTH, p.peakFreqTH, p.energyFreqTH,
                                p.dwtWindowSize};
    };
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), params());
    ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_SetParam(h, nullptr));
    EXPECT_EQ((std::vector<int>{25, 250, 800, 8000, 6}), params());
    const SensorFusionParams other = {9, 8, 7, 6, 5};
    ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_SetParam(h, &other));
    EXPECT_EQ((std::vector<int>{9, 8, 7, 6, 5}), params());

    AueModelInfo size{0, 0, nullptr};
    ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Get_Model_Size(h, &size));
    EXPECT_EQ(4u, size.nModelSize);
    EXPECT_EQ(1u, size.nModelCnt);
    int32_t sensitivity = 2;
    AueModelInfo model{4, 1, &sensitivity};
    ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Set_Model_Buffer(h, &model));
    EXPECT_EQ(2, h->userConfig.userSensitivity);
    EXPECT_EQ(1u, dak_hook_log_count("Receiving new config, user sensitivity:2", 2));
    ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Deinit(&h));
    EXPECT_EQ(nullptr, h);
}

// The event's touch part follows a job of up to two touches, none included,
// and stays as it was otherwise.
TEST(SensorFusionController, TouchPartFollowsJobsOfUpToTwoTouches) {
    AueSharedParams sp{};
    sp.accelBufferSize = 4;
    AueConfigParams cfg{};
    SensorFusionCtrlCtxHandle h = nullptr;
    ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Init(&h, &sp, &cfg));
    std::vector<kytSensorInfo> store(4);
    kyt_circular_buffer_type ring{};
    ring.data = store.data();
    kyt_circ_buffer_init(&ring, 4);
    SensorFusionOutEvent ev{};
    // Point 0 of a job of t touches is at x = 100 t + 1.
    const struct {
        int32_t touches;
        int32_t wantTouches, wantX0;
    } cases[] = {{2, 2, 201}, {3, 2, 201}, {0, 0, 201}, {1, 1, 101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.touches);
        SensorFusionTouchInfo touch{};
        touch.nNumTouches = c.touches;
        touch.sTouchPoint[0].x = 100 * c.touches + 1;
        touch.sTouchPoint[1].x = 100 * c.touches + 2;
        SensorFusionInput in{&touch, &ring, nullptr};
        ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Proc(h, &in, &ev));
        EXPECT_EQ(c.wantTouches, ev.sTouchInfo.nNumTouches);
        EXPECT_EQ(c.wantX0, ev.sTouchInfo.sTouchPoint[0].x);
    }
    ASSERT_EQ(0, Aue_Sensor_Fusion_Controller_Deinit(&h));
}

}  // namespace
}  // namespace auetest
