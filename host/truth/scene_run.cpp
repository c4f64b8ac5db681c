// One scene through the whole stack (see scene_run.h).
#include "truth/scene_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "algocfg/algocfg.h"
#include "controller/sim_controller.h"
#include "sim_board.h"
#include "sim_board_zrk21s.h"
#include "touch_client.h"

namespace truth {

namespace {

// Hang guard for one event (never a timing check).
constexpr auto kEventGuard = std::chrono::seconds(10);
// Limits for the counts an event carries. reportsOf and droppedWhole clamp to them before
// indexing, so they must not exceed the sizes of the event's arrays.
constexpr int kMaxOutputFrames = 5;
constexpr int kMaxTouches = 10;
// GetTouchEvent's answer when the framework goes down.
constexpr int kGoingDown = 3;

// Events as the host thread takes them.
struct Inbox {
    // Guards events, which the host thread fills at the back and the frame loop empties from the
    // front.
    std::mutex mu;
    std::condition_variable cv;
    std::deque<touchd::Event> events;
};

// The touches of the event's last output frame.
std::vector<Report> reportsOf(const touchd::Event& ev) {
    std::vector<Report> out;
    // With numFrame 3 the touches come from frame[2]. An event without output frames gives an
    // empty list, which is still scored, as a frame with no touches reported.
    const int nf = std::clamp(ev.numFrame, 0, kMaxOutputFrames);
    if (nf == 0) return out;
    const touchd::Frame& f = ev.frame[nf - 1];
    const int nt = std::clamp(f.numTouch, 0, kMaxTouches);
    for (int t = 0; t < nt; ++t)
        out.push_back({f.pt[t].id, static_cast<double>(f.pt[t].x), static_cast<double>(f.pt[t].y)});
    return out;
}

// A frame the library dropped tells the host nothing about the touches: it
// keeps what it had, so the frame is not scored.
bool droppedWhole(const touchd::Event& ev) {
    const int nf = std::clamp(ev.numFrame, 0, kMaxOutputFrames);
    if (nf == 0) return false;
    // One output frame that was not dropped is enough for the event to be scored.
    for (int i = 0; i < nf; ++i)
        if (ev.frame[i].isDropFrame == 0) return false;
    return true;
}

}  // namespace

MatchOptions SceneMatchOptions(const sim::ScreenMap& map, const afecfg::DemoPanel& panel) {
    MatchOptions o;
    o.pitch_x_px = map.pitch_x_px();
    o.pitch_y_px = map.pitch_y_px();
    o.gate_px = std::max(o.pitch_x_px, o.pitch_y_px);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The corners are the nodes one step in from the outermost: with 16 TX lines, numbered 0 to
    // 15, that is 1 to 14. Flips or a swap in the map can reverse the corners on screen, hence the
    // min and max below.
    map.to_screen(1, 1, &x0, &y0);
    map.to_screen(panel.tx_count - 2.0, panel.rx_count - 2.0, &x1, &y1);
    o.interior = Rect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    return o;
}

namespace {

// The scene on one board: the chip completes a frame when the host has the
// event of the one before.
template <class Board>
SceneRun RunOn(Board& board, zipcall::Runtime& rt, const std::string& scene,
               const afecfg::DemoPanel& panel, const FrameHook& before_frame) {
    SceneRun run;
    const sim::ScreenMap map = ReferenceScreenMap(algocfg::Panel{.afe = panel});
    if (!board.PlayScene(scene, false, &run.error)) return run;
    zipcall::RemoteHandle remote = 0;
    if (rt.Open("touch", &remote) != 0) {
        run.error = "open";
        return run;
    }
    touchd::Client client(rt, remote);
    uint32_t h = 0, bitmap = 0;
    // The chain stops at the first step that fails, so each step runs only on a library that
    // accepted the ones before it.
    const bool up =
        client.OpenSys(&h) == 0 &&
        client.SetParams(h, touchd::ConfigPacket(panel, -1, "accuracy"), &bitmap) == 0 &&
        client.Init(h) == 0 && client.DownloadFirmware(h, touchd::DefaultKordFirmware()) == 0 &&
        client.ToggleLogging(h, true) == 0 && client.Start(h) == 0;
    if (!up) {
        client.DeInit(h);
        client.CloseSys(h);
        rt.Close(remote);
        run.error = "bring-up";
        return run;
    }
    Inbox in;
    // Waits in GetTouchEvent without holding the lock, so the frame loop can take events
    // meanwhile. Only kGoingDown ends the thread; other failures and the stop frame are skipped,
    // since the loop below expects one event per frame.
    std::thread host([&] {
        for (;;) {
            touchd::Event ev;
            const int r = client.GetTouchEvent(h, &ev);
            if (r == kGoingDown) return;
            if (r != 0 || ev.frameID == touchd::kStopFrameId) continue;
            std::lock_guard<std::mutex> g(in.mu);
            in.events.push_back(ev);
            in.cv.notify_all();
        }
    });

    sim::SimController& c = sim::SimController::instance();
    Matcher matcher(SceneMatchOptions(map, panel));
    std::vector<sim::TruthContact> now;
    std::vector<Truth> truthNow;
    const sim::SceneScript& s = board.script();
    // Set before the loop; a failure inside replaces the whole result and breaks out to the common
    // shutdown.
    run.ok = true;
    for (;;) {
        // Read before step(), so n, t and the truth belong to the frame that is about to complete.
        const uint32_t n = board.model().frames();
        const uint64_t t = board.frame_time_us(n);
        if (t >= s.length_us) break;
        sim::truth_at(s, map, t, false, &now);
        if (before_frame) before_frame(n, now);
        if (board.model().step(c, 1) != 1) {
            run = SceneRun{.ok = false, .error = "the chip stopped scanning", .metrics = {}};
            break;
        }
        touchd::Event ev;
        {
            std::unique_lock<std::mutex> g(in.mu);
            // The predicate covers an event that arrived before the wait began, as well as
            // spurious wakeups.
            if (!in.cv.wait_for(g, kEventGuard, [&] { return !in.events.empty(); })) {
                run = SceneRun{.ok = false, .error = "a frame gave no event", .metrics = {}};
                break;
            }
            ev = in.events.front();
            in.events.pop_front();
        }
        if (droppedWhole(ev)) continue;
        truthNow.clear();
        for (const sim::TruthContact& k : now) truthNow.push_back({k.id, k.x, k.y});
        matcher.AddFrame(truthNow, reportsOf(ev));
    }
    // Failed runs come through here too. The join has to follow DeInit, or it would wait forever
    // on the blocked call, and has to come before CloseSys, because the thread still uses the
    // client and its handle.
    client.Stop(h);
    client.DeInit(h);  // wakes the host thread's blocked call
    host.join();
    client.CloseSys(h);
    rt.Close(remote);
    if (run.ok) run.metrics = matcher.Finish();
    return run;
}

}  // namespace

SceneRun RunScene(zipcall::Runtime& rt, const std::string& scene, const afecfg::DemoPanel& panel,
                  const FrameHook& before_frame) {
    // The two boards are separate types, which is why RunOn is a template. A panel with any other
    // controller id runs on SimBoard.
    if (panel.controller_id == afecfg::Zrk21sDemoPanel().controller_id) {
        touchd::Zrk21sBoard board(panel);
        return RunOn(board, rt, scene, panel, before_frame);
    }
    touchd::SimBoard board(panel);
    return RunOn(board, rt, scene, panel, before_frame);
}

}  // namespace truth
