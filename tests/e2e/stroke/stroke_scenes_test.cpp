// Drawn symbols on the simulated panels, through the skeleton to the host's
// gesture-engine calls: the stroke use case collects the tracked finger of
// active frames, classifies the symbol and publishes its event, and the
// gesture log packet reaches the host through the touch-event queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "aue/aue_events.h"
#include "aue/aue_internal.h"
#include "common/touch_queues.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_context.h"
#include "osal/mm_osal.h"
#include "rovo/rovo_hooks.h"
#include "transport/zipcall_touch_handles.h"
#include "wait_until.h"
#include "fwk/kyt_types.h"
#include "controller/sim_controller.h"
#include "controller/ttw_gestures.h"
#include "sim_board.h"
#include "sim_board_zrk20s.h"
#include "sim_board_zrk21s.h"
#include "touch_client.h"
#include "transport/zipcall_touch.h"
#include "zipcall/zipcall_hooks.h"
#include "zipcall/zipcall_runtime.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kGuard = 10s;  // hang guard of one frame's event (never a timing check)
constexpr int kGoingDown = 3;
constexpr uint32_t kAueUcStroke = 0;
constexpr uint32_t kGestMagic = 0x50657541u;  // "AueP"
// Frames after the scene, for the pause that ends a symbol.
constexpr int kTailFrames = 40;

struct Stroke {
    uint32_t id;
    int32_t strokes;
};

struct SceneRun {
    bool ok = false;
    std::string error;
    std::vector<Stroke> events;     // stroke events through AUE_GetEvent
    std::vector<uint32_t> packets;  // symbol ids of the gesture log packets
    // Each packet's context ("TTW" or "ACTV") and its strokes' point counts.
    std::vector<uint32_t> contexts;
    std::vector<std::vector<uint32_t>> packetStrokes;
    // The points of each stroke of the scene's touch-to-wake gesture, as
    // the controller's feed carries them.
    std::vector<uint32_t> feedStrokes;
    uint32_t trainedId = 0;  // of the user symbol trained first, if one was
};

uint32_t rd32(const uint8_t* p) {
    uint32_t v = 0;
    memcpy(&v, p, 4);
    return v;
}

// Active frames up to touch-to-wake, and Kord scans in it at most.
constexpr int kFramesBeforeTtw = 20;
constexpr int kMaxKordScans = 600;

// The scene in active scanning, or (ttw) in touch-to-wake entered before the
// scene's gesture begins, where the controller's Kord reports it.
// The framework thread, then the engine's thread, have finished with the
// frame before the next: the engine keeps one frame's input.
void Settle(uint32_t h, uint32_t aue) {
    kytHandle k = Kyt_AcquireHandle(h);
    if (k == nullptr) return;
    KytCtxt_bImg* b = k->pBImgCtxt;
    auto* q = static_cast<MM_SignalQ*>(b->mThreadRequestSignalQ);
    sim_support::WaitUntil(
        [q, b] {
            return (rovo_hook_signal_bits(&q->mSignalHdl) & 0xFFFFu) == 0 &&
                   BQ_GetActiveBufferCount(&b->mHALKYTThreadBufferQ) == 0;
        },
        kGuard);
    rovo_hook_signal_await_waiters(&q->mSignalHdl, 1);
    Kyt_ReleaseHandle(k);
    auto* e = static_cast<AueHandle>(ZtHandle_Peek(ZT_HANDLE_AUE, aue));
    if (e == nullptr) return;
    rovo_signal* s = &static_cast<MM_SignalQ*>(e->sMainThreadHdl.signalQ)->mSignalHdl;
    sim_support::WaitUntil([s] { return (rovo_hook_signal_bits(s) & MAIN_JOB_SIG) == 0; }, kGuard);
    rovo_hook_signal_await_waiters(s, 1);
}

template <class Board>
SceneRun Play(Board& board, const std::string& scene, const afecfg::DemoPanel& panel,
              const std::vector<uint8_t>& firmware, bool ttw, bool trainFirst = false) {
    SceneRun run;
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    if (!board.PlayScene(scene, false, &run.error)) return run;
    const std::vector<sim::TtwGesture> drawn = sim::ttw_gestures(board.script().contacts);
    if (!drawn.empty() && drawn[0].kind == sim::TtwGesture::Kind::kSymbol)
        for (const auto& stroke : drawn[0].strokes)
            run.feedStrokes.push_back(static_cast<uint32_t>(stroke.size()));
    zipcall::RemoteHandle remote = 0;
    if (rt.Open("touch", &remote) != 0) {
        run.error = "open";
        return run;
    }
    touchd::Client client(rt, remote);
    uint32_t h = 0, bitmap = 0, aue = 0, uc = 0;
    const bool up = client.OpenSys(&h) == 0 &&
                    client.SetParams(h, touchd::ConfigPacket(panel, -1, "stroke"), &bitmap) == 0 &&
                    client.Init(h) == 0 && client.DownloadFirmware(h, firmware) == 0 &&
                    client.ToggleLogging(h, true) == 0 && client.Start(h) == 0 &&
                    client.AueOpenSys(h, &aue) == 0 && client.AueInit(aue) == 0 &&
                    client.AueUcInit(aue, kAueUcStroke, touchd::EngineConfigPacket(), &uc) == 0 &&
                    client.AueUcStartDetect(uc) == 0;
    if (!up) run.error = "bring-up";
    bool trained = !trainFirst;
    if (up && trainFirst && !drawn.empty()) {
        // The scene's own gesture, a few pixels apart each time, trained as
        // a user symbol: one of several strokes has the Kord report whole
        // symbols.
        std::vector<touchd::StrokePoints> samples;
        for (int shift : {0, 6, -6}) {
            touchd::StrokePoints& sample = samples.emplace_back();
            for (const auto& stroke : drawn[0].strokes) {
                auto& out = sample.emplace_back();
                for (const sim::TtwPoint& q : stroke)
                    out.emplace_back(
                        static_cast<int32_t>((q.col + 0.5) * 1080 / panel.rx_count) + shift,
                        static_cast<int32_t>((q.row + 0.5) * 2400 / panel.tx_count));
            }
        }
        uint32_t size = 0, count = 0, id = 0;
        uint64_t model = 0;
        trained = client.AueUcGetModelInfo(uc, &size, &count, &model) == 0 &&
                  client.AueUcSetModel(uc, count) == 0 &&
                  client.AueUcAddSymbol(uc, touchd::EncodeTrainingData(samples), &id) == 0;
        run.trainedId = id;
        if (!trained) run.error = "training";
    }

    std::mutex mu;
    std::condition_variable cv;
    std::deque<uint32_t> frames;
    std::thread touches([&] {
        for (;;) {
            touchd::Event ev;
            const int r = client.GetTouchEvent(h, &ev);
            if (r == kGoingDown) return;
            if (r != 0 || ev.frameID == touchd::kStopFrameId) continue;
            std::lock_guard<std::mutex> g(mu);
            const uint8_t* p =
                ev.logInfoPresent != 0 && ev.logSize >= 56
                    ? static_cast<const uint8_t*>(zipcall_hooks_host_ptr(ev.logAddr, ev.logSize))
                    : nullptr;
            if (p != nullptr && rd32(p) == kGestMagic) {
                run.packets.push_back(rd32(p + 36));
                run.contexts.push_back(rd32(p + 40));
                // Stroke entries from byte 56: type, length, length - 8,
                // then 12 bytes per point.
                std::vector<uint32_t> lens;
                size_t at = 56;
                for (uint32_t k = 0; k < rd32(p + 48) && at + 12 <= ev.logSize; ++k) {
                    const uint32_t len = rd32(p + at + 4);
                    lens.push_back(len >= 12 ? (len - 12) / 12 : 0);
                    at += len >= 12 ? len : 12;
                }
                run.packetStrokes.push_back(std::move(lens));
            } else {
                frames.push_back(ev.frameID);
            }
            cv.notify_all();
        }
    });
    std::thread gestures([&] {
        std::vector<uint8_t> ev(sizeof(StrokeEvent), 0);
        while (up && client.AueGetEvent(aue, kAueUcStroke, &ev) == 0) {
            std::lock_guard<std::mutex> g(mu);
            run.events.push_back({rd32(ev.data()), static_cast<int32_t>(rd32(ev.data() + 4))});
        }
    });

    // An event, or a packet of a trajectory that is no symbol.
    auto heard = [&] {
        std::lock_guard<std::mutex> g(mu);
        return run.events.size() + run.packets.size();
    };
    bool stopped = false;
    if (up && ttw && trained) {
        sim::SimController& c = sim::SimController::instance();
        run.ok = true;
        for (int i = 0; i < kFramesBeforeTtw && run.ok; ++i) {
            run.ok = board.model().step(c, 1) == 1;
            std::unique_lock<std::mutex> g(mu);
            run.ok = run.ok && cv.wait_for(g, kGuard, [&] { return !frames.empty(); });
            if (run.ok) frames.pop_front();
        }
        int32_t result = -1;
        std::string text;
        run.ok =
            run.ok &&
            client.SendCommand(h, "setTTWMode", {AUE_DATA_DOUBLE_TAP | AUE_DATA_GESTURE_STROKES},
                               255, 4096, &result, &text) == 0 &&
            result == 0 && client.Stop(h) == 0;
        stopped = true;
        if (!run.ok) run.error = "touch-to-wake: " + text;
        const auto deadline = std::chrono::steady_clock::now() + kGuard;
        while (run.ok && !(board.model().running() && board.model().ttw_armed())) {
            if (std::chrono::steady_clock::now() > deadline) {
                run.ok = false;
                run.error = "the Kord never armed touch-to-wake";
            }
            std::this_thread::sleep_for(1ms);
        }
        for (int scan = 0; run.ok && scan < kMaxKordScans && heard() == 0; ++scan) {
            // The next report waits until the driver has told the Kord to go on.
            const auto armed = std::chrono::steady_clock::now() + kGuard;
            while (!board.model().ttw_armed() && heard() == 0 &&
                   std::chrono::steady_clock::now() < armed)
                std::this_thread::sleep_for(1ms);
            board.model().step_kord(c, 1);
        }
        // The event comes before its log packet, but the two threads take
        // them in their own time: a packet naming a symbol waits for it.
        auto pending = [&] {
            std::lock_guard<std::mutex> g(mu);
            if (!run.events.empty()) return false;
            if (run.packets.empty()) return true;
            for (uint32_t id : run.packets)
                if (id != STROKE_SYMBOL_ID_INVALID) return true;
            return false;
        };
        if (run.ok) sim_support::WaitUntil([&] { return !pending(); }, kGuard);
        // The log packet follows the event.
        if (run.ok)
            sim_support::WaitUntil(
                [&] {
                    std::lock_guard<std::mutex> g(mu);
                    return !run.packets.empty() || run.events.empty() ||
                           run.events[0].id == STROKE_SYMBOL_ID_DOUBLE_TAP;
                },
                kGuard);
    }
    if (up && !ttw) {
        sim::SimController& c = sim::SimController::instance();
        run.ok = true;
        const uint64_t end = board.script().length_us;
        for (int tail = 0; tail < kTailFrames;) {
            if (board.frame_time_us(board.model().frames()) >= end) ++tail;
            if (board.model().step(c, 1) != 1) {
                run.ok = false;
                run.error = "the chip stopped scanning";
                break;
            }
            // A gesture packet may take the log buffer of the frame it
            // came after: either event answers the frame.
            std::unique_lock<std::mutex> g(mu);
            const size_t packets = run.packets.size();
            if (!cv.wait_for(g, kGuard,
                             [&] { return !frames.empty() || run.packets.size() > packets; })) {
                run.ok = false;
                run.error = "a frame gave no event";
                break;
            }
            if (!frames.empty()) frames.pop_front();
            g.unlock();
            Settle(h, aue);
        }
    }
    // The event of every symbol a packet names is fetched before the stop
    // (the packet follows its event, but the fetch runs on its own thread).
    const auto fetched = std::chrono::steady_clock::now() + kGuard;
    while (up && std::chrono::steady_clock::now() < fetched) {
        {
            std::lock_guard<std::mutex> g(mu);
            const auto named =
                std::count_if(run.packets.begin(), run.packets.end(),
                              [](uint32_t id) { return id != STROKE_SYMBOL_ID_INVALID; });
            if (run.events.size() >= static_cast<size_t>(named)) break;
        }
        std::this_thread::sleep_for(1ms);
    }
    // Stopping the detection wakes the gesture thread's call.
    if (up) client.AueUcStopDetect(uc);
    gestures.join();
    if (up) {
        client.AueUcDeInit(uc);
        client.AueDeInit(aue);
        client.AueCloseSys(aue);
    }
    if (!stopped) client.Stop(h);
    client.DeInit(h);
    touches.join();
    client.CloseSys(h);
    rt.Close(remote);
    return run;
}

enum class Controller { kZrk20h, kZrk20s, kZrk21s };

SceneRun PlayOn(Controller k, const std::string& scene, bool ttw, bool trainFirst = false) {
    switch (k) {
        case Controller::kZrk20s: {
            const afecfg::DemoPanel panel = afecfg::Zrk20sDemoPanel();
            touchd::Zrk20sBoard board(panel);
            return Play(board, scene, panel, touchd::Zrk20sKordFirmware(), ttw);
        }
        case Controller::kZrk21s: {
            const afecfg::DemoPanel panel = afecfg::Zrk21sDemoPanel();
            touchd::Zrk21sBoard board(panel);
            return Play(board, scene, panel, touchd::DefaultZrk21sKordFirmware(), ttw, trainFirst);
        }
        default: {
            const afecfg::DemoPanel panel;
            touchd::SimBoard board(panel);
            return Play(board, scene, panel, touchd::DefaultKordFirmware(), ttw);
        }
    }
}

struct SceneCase {
    const char* scene;
    bool ttw;
    uint32_t id;
    int32_t strokes;
};

class StrokeScenes : public ::testing::TestWithParam<std::tuple<Controller, SceneCase>> {};

TEST_P(StrokeScenes, SymbolReachesTheHostWithItsLogPacket) {
    const auto [controller, k] = GetParam();
    const SceneRun run = PlayOn(controller, k.scene, k.ttw);
    ASSERT_TRUE(run.ok) << run.error;
    if (k.id == 0) {
        // No symbol: nothing is published, and the packets say so.
        EXPECT_TRUE(run.events.empty());
        ASSERT_FALSE(run.packets.empty());
        for (uint32_t id : run.packets) EXPECT_EQ(STROKE_SYMBOL_ID_INVALID, id);
        return;
    }
    std::string heard;
    for (uint32_t id : run.packets) heard += " " + std::to_string(id);
    ASSERT_EQ(1u, run.events.size()) << k.scene << ": packets" << heard;
    EXPECT_EQ(k.id, run.events[0].id);
    EXPECT_EQ(k.strokes, run.events[0].strokes);
    // The controller's double tap is reported at once, without a packet.
    if (k.id == STROKE_SYMBOL_ID_DOUBLE_TAP) {
        EXPECT_TRUE(run.packets.empty());
        return;
    }
    ASSERT_EQ(1u, run.packets.size()) << k.scene << ": packets" << heard;
    EXPECT_EQ(k.id, run.packets[0]);
}

// With a user symbol of two strokes defined, the ZRK21S's Kord reports a
// two-stroke drawing whole, its strokes apart by the separator word: the
// engine reads each stroke's own points, classifies the drawing as that
// symbol, and the packet holds both strokes.
TEST(StrokeScenesTrained, TwoStrokeFeedReachesTheEngineStrokeByStroke) {
    const SceneRun run = PlayOn(Controller::kZrk21s, "symbol-x", true, true);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(2u, run.feedStrokes.size());
    EXPECT_EQ(static_cast<uint32_t>(STROKE_SYMBOL_ID_USER_DEFINED_1), run.trainedId);
    ASSERT_FALSE(run.packets.empty());
    EXPECT_EQ(run.feedStrokes, run.packetStrokes[0]);
    ASSERT_EQ(1u, run.events.size());
    EXPECT_EQ(run.trainedId, run.events[0].id);
    EXPECT_EQ(2, run.events[0].strokes);
}

INSTANTIATE_TEST_SUITE_P(
    Active, StrokeScenes,
    ::testing::Combine(
        ::testing::Values(Controller::kZrk20h, Controller::kZrk20s, Controller::kZrk21s),
        ::testing::Values(SceneCase{"symbol-c", false, STROKE_SYMBOL_ID_C, 1},
                          SceneCase{"symbol-v", false, STROKE_SYMBOL_ID_V, 1},
                          SceneCase{"symbol-x", false, 0, 0},
                          SceneCase{"symbol-e", false, STROKE_SYMBOL_ID_E, 1},
                          SceneCase{"symbol-m", false, STROKE_SYMBOL_ID_M, 1},
                          SceneCase{"symbol-s", false, STROKE_SYMBOL_ID_S, 1},
                          SceneCase{"symbol-z", false, STROKE_SYMBOL_ID_Z, 1},
                          SceneCase{"symbol-w", false, STROKE_SYMBOL_ID_W, 1},
                          SceneCase{"symbol-w-back", false, STROKE_SYMBOL_ID_W, 1},
                          SceneCase{"symbol-v-back", false, STROKE_SYMBOL_ID_V, 1},
                          SceneCase{"symbol-circle-ccw", false, STROKE_SYMBOL_ID_CIRCLE, 1},
                          SceneCase{"symbol-circle-cw", false, STROKE_SYMBOL_ID_CIRCLE, 1})));

// The touch-to-wake scenes; the double tap comes first and carries no
// stroke feed.
const SceneCase kTouchToWakeScenes[] = {
    SceneCase{"double-tap", true, STROKE_SYMBOL_ID_DOUBLE_TAP, 0},
    SceneCase{"symbol-c", true, STROKE_SYMBOL_ID_C, 1},
    SceneCase{"symbol-v", true, STROKE_SYMBOL_ID_V, 1},
    SceneCase{"symbol-x", true, 0, 0},
    SceneCase{"symbol-e", true, STROKE_SYMBOL_ID_E, 1},
    SceneCase{"symbol-m", true, STROKE_SYMBOL_ID_M, 1},
    SceneCase{"symbol-s", true, STROKE_SYMBOL_ID_S, 1},
    SceneCase{"symbol-z", true, STROKE_SYMBOL_ID_Z, 1},
    SceneCase{"symbol-w", true, STROKE_SYMBOL_ID_W, 1},
    SceneCase{"symbol-w-back", true, STROKE_SYMBOL_ID_W, 1},
    SceneCase{"symbol-v-back", true, STROKE_SYMBOL_ID_V, 1},
    SceneCase{"symbol-circle-ccw", true, STROKE_SYMBOL_ID_CIRCLE, 1},
    SceneCase{"symbol-circle-cw", true, STROKE_SYMBOL_ID_CIRCLE, 1}};

class TouchToWakeFeeds : public StrokeScenes {};

// What the controller's feed carried reaches the engine stroke by stroke:
// each length counts its own stroke's points, also after the separator
// between the strokes of a multi-stroke symbol, and the packet holds them.
TEST_P(TouchToWakeFeeds, PacketHoldsTheFeedsStrokes) {
    const auto [controller, k] = GetParam();
    const SceneRun run = PlayOn(controller, k.scene, k.ttw);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_FALSE(run.packets.empty());
    EXPECT_EQ(0x00575454u, run.contexts[0]);  // "TTW"
    ASSERT_FALSE(run.feedStrokes.empty());
    // The ZRK21S's Kord is told to report each stroke on its own unless a
    // user symbol of several strokes is defined: the first comes alone.
    std::vector<uint32_t> expected = run.feedStrokes;
    if (controller == Controller::kZrk21s) expected.resize(1);
    EXPECT_EQ(expected, run.packetStrokes[0]);
}

INSTANTIATE_TEST_SUITE_P(TouchToWake, StrokeScenes,
                         ::testing::Combine(::testing::Values(Controller::kZrk20s,
                                                              Controller::kZrk21s),
                                            ::testing::ValuesIn(kTouchToWakeScenes)));
INSTANTIATE_TEST_SUITE_P(TouchToWake, TouchToWakeFeeds,
                         ::testing::Combine(::testing::Values(Controller::kZrk20s,
                                                              Controller::kZrk21s),
                                            ::testing::ValuesIn(std::begin(kTouchToWakeScenes) + 1,
                                                                std::end(kTouchToWakeScenes))));

}  // namespace
