// The simulator's fault hooks against bus traffic from another thread: the
// two take the controller's lock and the models' locks in one order, so
// neither waits for the other for good.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "bus_bytes.h"
#include "controller/panel_scene.h"
#include "controller/zrk20h_frames.h"
#include "controller/zrk20h_kord_sim.h"
#include "wait_until.h"

namespace {

namespace z = sim::zrk20h;

// One register write as the host clocks it.
void BusWrite(sim::SimController& c, uint16_t addr, uint16_t value) {
    const std::vector<uint8_t> tx = sim_bus::le({static_cast<uint16_t>(addr << 1), 1, value});
    c.transfer(tx.data(), nullptr, tx.size());
}

TEST(SimLockOrder, FaultHooksAgainstBusTrafficNeverDeadlock) {
    struct Case {
        const char* name;
        std::function<void(sim::Zrk20hFrames&, unsigned)> fault;
    };
    const Case cases[] = {
        {"stall and resume", [](sim::Zrk20hFrames& f, unsigned i) { f.set_stalled(i % 2 == 0); }},
        {"reset mid-scan", [](sim::Zrk20hFrames& f, unsigned) { f.reset_mid_scan(); }},
        {"Kord word", [](sim::Zrk20hFrames& f, unsigned) { f.post_kord_word(z::kStatDoubleTap); }},
    };
    constexpr unsigned kRounds = 8000;
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        sim::SimController& c = sim::SimController::instance();
        c.reset_state();
        auto kord = sim::Zrk20hKordModel::attach(c);
        auto scene = std::make_shared<sim::PanelScene>(4, 4);
        auto frames = sim::Zrk20hFrames::attach(kord, scene, sim::Zrk20hWiring::straight(4), c);
        BusWrite(c, z::kRegScanCommand, z::kScanFreeRun);
        std::atomic<unsigned> finished{0};
        // The host: writes that reach the Kord's and the engine's hooks.
        std::thread bus([&] {
            for (unsigned i = 0; i < kRounds; ++i) {
                BusWrite(c, z::kRegKordCommand, z::kCmdStopIdle);
                BusWrite(c, z::kRegScanCommand, z::kScanFreeRun);
            }
            ++finished;
        });
        std::thread fault([&] {
            for (unsigned i = 0; i < kRounds; ++i) cs.fault(*frames, i);
            ++finished;
        });
        const bool done =
            sim_support::WaitUntil([&] { return finished == 2; }, std::chrono::seconds(60));
        if (!done) {
            ADD_FAILURE() << "the fault hook and the bus deadlocked";
            fflush(stdout);
            // Both threads are stuck in each other's lock: nothing to join.
            _Exit(1);
        }
        bus.join();
        fault.join();
        frames.reset();
        c.reset_state();
    }
}

}  // namespace
