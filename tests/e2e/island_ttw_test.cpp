// Touch-to-wake through the island pass on the simulated ZRK20S, the whole
// road: the host opens, configures and starts the library through the RPC
// skeleton, arms touch-to-wake and stops; the driver hands scanning to the
// Kord and the SPI thread runs island passes; the Kord's double tap and
// drawn gesture reach the frame client through the framework's island entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/sim_controller.h"
#include "controller/zrk20h_kord_sim.h"
#include "controller/zrk20s_kord_sim.h"
#include "dak/dak_hooks.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_context.h"
#include "fwk/kyt_types.h"
#include "hal/afe_hal_internal.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "kdv/kdv_hooks.h"
#include "rovo/kdv_registry.h"
#include "touch_client.h"
#include "transport/zipcall_touch.h"
#include "wait_until.h"
#include "zipcall/zipcall_runtime.h"

namespace {

using namespace std::chrono_literals;
namespace z = sim::zrk20s;
using Kord = sim::Zrk20sKordModel;

constexpr auto kGuard = 20s;  // hang guard of the waits (never a timing check)
constexpr uint16_t kTxLines = 16, kRxLines = 10;

// The ZRK20S panel: 16 drive x 10 sense lines, partial-scan idle.
afecfg::DemoPanel Panel() {
    afecfg::DemoPanel p = afecfg::Zrk21sDemoPanel();
    p.controller_id = 0x00B2;
    p.tx_count = kTxLines;
    p.rx_count = kRxLines;
    return p;
}

std::vector<uint8_t> Firmware() {
    return sim::zrk20h::kord_container({z::kord_image(z::kKindActive), z::kord_image(z::kKindIdle),
                                        z::kord_image(z::kKindTtwPsi),
                                        z::kord_image(z::kKindTtwSci)});
}

// What the frame client was handed, copied on the thread that called it.
struct Client {
    std::mutex mu;
    std::condition_variable cv;
    struct Seen {
        uint16_t kind;
        std::vector<uint16_t> strokes, points;
    };
    std::vector<Seen> seen;
};

kytStatus OnFrameData(kytFrameDataEvent ev, void* user) {
    auto* c = static_cast<Client*>(user);
    Client::Seen s{ev.nFrameDataBitMap, {}, {}};
    if (ev.StrokeLength != nullptr)
        s.strokes.assign(ev.StrokeLength, ev.StrokeLength + std::min<uint16_t>(ev.NoOfStroke, 15));
    if (ev.CoOrdinates != nullptr) s.points.assign(ev.CoOrdinates, ev.CoOrdinates + 4);
    {
        std::lock_guard<std::mutex> g(c->mu);
        c->seen.push_back(std::move(s));
    }
    c->cv.notify_all();
    return KYT_S_SUCCESS;
}

class IslandE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        dak_hook_log_clear();
        sim().reset_state();
        touch_drv_hook_reset();
        spi_drv_hook_reset();
        kdv_hook_clear_failures();
        chip = nullptr;
        kord_ = Kord::attach();
        rt_.Attach(Zipcall_Touch_skel_handle_invoke);
        ASSERT_EQ(rt_.Open("touch", &remote_), 0);
        remote_open_ = true;
        client_ = std::make_unique<touchd::Client>(rt_, remote_);
    }

    void TearDown() override {
        if (kyt_ != nullptr) {
            EXPECT_EQ(Kyt_DeRegisterCallback(kyt_, OnFrameData), KYT_S_SUCCESS);
        }
        if (inited_) {
            EXPECT_EQ(client_->DeInit(h_), 0);
        }
        if (opened_) {
            EXPECT_EQ(client_->CloseSys(h_), 0);
        }
        client_.reset();
        if (remote_open_) {
            EXPECT_EQ(rt_.Close(remote_), 0);
        }
        afe_config_reset();
        sim().reset_state();
    }

    // Configured, firmware loaded, frame client registered, started.
    void OpenAndStart() {
        ASSERT_EQ(client_->OpenSys(&h_), 0);
        opened_ = true;
        uint32_t bitmap = 0;
        ASSERT_EQ(client_->SetParams(h_, touchd::ConfigPacket(Panel(), -1, "island"), &bitmap), 0);
        ASSERT_EQ(bitmap, 0u);
        ASSERT_EQ(client_->Init(h_), 0);
        inited_ = true;
        ASSERT_EQ(client_->DownloadFirmware(h_, Firmware()), 0);
        kyt_ = static_cast<kyt*>(pKyt_CallbackArg);
        ASSERT_NE(kyt_, nullptr);
        ASSERT_EQ(Kyt_RegisterCallback(kyt_, OnFrameData, &client), KYT_S_SUCCESS);
        ASSERT_EQ(client_->Start(h_), 0);
        ASSERT_EQ(chip, &zrk20s);
        ASSERT_EQ(chip_uimg, &zrk20s_uimg);
    }

    // The host arms touch-to-wake and stops: the Kord takes over and the
    // SPI thread waits in the island pass.
    void EnterTouchToWake(int32_t modes) {
        int32_t result = -1;
        std::string text;
        ASSERT_EQ(client_->SendCommand(h_, "setTTWMode", {modes}, 255, 4096, &result, &text), 0)
            << text;
        ASSERT_EQ(result, 0) << text;
        ASSERT_EQ(client_->Stop(h_), 0);
        ASSERT_TRUE(WaitFor([this] {
            return kord_->running() && kord_->role() == Kord::Role::kTtw && kord_->ttw_armed() &&
                   zrk_ctx_in_uimg(pAfeCtx) && touch_drv_hook_state().irq_waiters >= 1;
        })) << kord_->last_start_refusal();
        EXPECT_EQ(g_param.state, AFE_HAL_STATE_KORD_TTW);
    }

    // One Kord report; waits for the client to hear of it and the Kord to be
    // told to go on watching.
    Client::Seen Report(const std::function<void()>& script) {
        size_t n = 0;
        {
            std::lock_guard<std::mutex> g(client.mu);
            n = client.seen.size();
        }
        script();
        EXPECT_EQ(kord_->step_kord(sim(), 1), 1u);
        std::unique_lock<std::mutex> g(client.mu);
        EXPECT_TRUE(client.cv.wait_for(g, kGuard, [&] { return client.seen.size() > n; }))
            << "the report never reached the client";
        g.unlock();
        EXPECT_TRUE(WaitFor([this] { return kord_->ttw_armed(); })) << "no continue";
        g.lock();
        return client.seen.size() > n ? client.seen[n] : Client::Seen{};
    }

    static bool WaitFor(const std::function<bool()>& pred) {
        return sim_support::WaitUntil(pred, kGuard);
    }
    static sim::SimController& sim() { return sim::SimController::instance(); }

    std::shared_ptr<Kord> kord_;
    zipcall::Runtime rt_;
    zipcall::RemoteHandle remote_ = 0;
    std::unique_ptr<touchd::Client> client_;
    uint32_t h_ = 0;
    bool remote_open_ = false, opened_ = false, inited_ = false;
    kyt* kyt_ = nullptr;
    Client client;
};

TEST_F(IslandE2E, DoubleTapReachesTheClientThroughTheIslandPass) {
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    ASSERT_NO_FATAL_FAILURE(EnterTouchToWake(AUE_DATA_DOUBLE_TAP));
    dak_hook_log_clear();
    const Client::Seen s = Report([this] { kord_->script(Kord::Report::kDoubleTap); });
    EXPECT_EQ(s.kind, AUE_DATA_DOUBLE_TAP);
    EXPECT_EQ(dak_hook_log_count("[HAL_UIMG] : DOUBLE_TAP Detected", 2), 1u);
    // The Kord heard the continue word and only that since it started.
    const std::vector<uint16_t> cmds = kord_->commands();
    ASSERT_GE(cmds.size(), 2u);
    EXPECT_EQ(cmds.back(), z::kCmdTtw);
    EXPECT_EQ(cmds[cmds.size() - 2], z::kCmdTtw);

    // It watches on: a second double tap comes the same way.
    EXPECT_EQ(Report([this] { kord_->script(Kord::Report::kDoubleTap); }).kind,
              AUE_DATA_DOUBLE_TAP);
}

TEST_F(IslandE2E, DrawnGestureReachesTheClientAsScreenPoints) {
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    ASSERT_NO_FATAL_FAILURE(EnterTouchToWake(AUE_DATA_DOUBLE_TAP | AUE_DATA_GESTURE_STROKES));
    // Two strokes of one point each at the panel's centre, which no flip
    // moves: half the screen along each axis.
    const uint16_t t = 64 * kTxLines, r = 64 * kRxLines;
    const Client::Seen s = Report([&] { kord_->script_strokes({{{t, r}}, {{t, r}}}); });
    EXPECT_EQ(s.kind, AUE_DATA_GESTURE_STROKES);
    EXPECT_EQ(s.strokes, (std::vector<uint16_t>{1, 1}));
    const AUE_Info& a = pAfeCtx->AUEInfo;
    const uint16_t x = a.numRxPixel / 2, y = a.numTxPixel / 2;
    const std::vector<uint16_t> want =
        a.coordSwapXY ? std::vector<uint16_t>{y, x, y, x} : std::vector<uint16_t>{x, y, x, y};
    EXPECT_EQ(s.points, want);
    EXPECT_GT(a.numRxPixel, 0) << "the screen size came with the configuration";
}

// A controller reset seen by the island pass: the driver leaves island mode,
// brings the controller up again in the big image and returns to
// touch-to-wake, where the next double tap arrives as before.
TEST_F(IslandE2E, ControllerResetInTouchToWakeComesBackToTouchToWake) {
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    ASSERT_NO_FATAL_FAILURE(EnterTouchToWake(AUE_DATA_DOUBLE_TAP));
    const uint32_t resets = sim().reset_count();
    dak_hook_log_clear();
    // A glitch on the reset line: the controller comes back with its reset bit.
    sim().set_reset_pin(false);
    sim().set_reset_pin(true);
    ASSERT_TRUE(WaitFor([&] {
        return sim().reset_count() > resets + 1 && kord_->running() &&
               kord_->role() == Kord::Role::kTtw && kord_->ttw_armed() &&
               zrk_ctx_in_uimg(pAfeCtx) && g_param.state == AFE_HAL_STATE_KORD_TTW &&
               touch_drv_hook_state().irq_waiters >= 1;
    })) << "state "
        << g_param.state << ", " << kord_->last_start_refusal();
    EXPECT_EQ(dak_hook_log_count("[HAL_UIMG] : RESET Detected", 3), 2u);
    EXPECT_EQ(Report([this] { kord_->script(Kord::Report::kDoubleTap); }).kind,
              AUE_DATA_DOUBLE_TAP);
}

}  // namespace
