// A whole configuration packet through the host interface, as the host
// daemon brings the library up on a simulated controller: open, the packet
// to SetParams, Init, the Kord firmware, logging on, an algorithm log mask,
// Start, frames completed one at a time by the controller (no clock thread,
// so the run is the same every time) with a finger stroking across the
// panel, then Stop, DeInit, Close. Whatever
// the packet holds, every step answers, the frames are taken, and the
// instance gives back what it allocated.
//
// Input: the controller (ZRK20H, ZRK21S, ZRK20S by the first byte), the log
// mask to send (none for 0), then the packet.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "controller/sim_controller.h"
#include "dak/dak_hooks.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip.h"
#include "kdv/kdv_hooks.h"
#include "osal/mm_memory.h"
#include "packet_edit.h"
#include "parser/config_parser.h"
#include "rovo/kdv_registry.h"
#include "sim_board.h"
#include "sim_board_zrk20s.h"
#include "sim_board_zrk21s.h"
#include "touch_client.h"
#include "transport/zipcall_touch.h"
#include "zipcall/zipcall_runtime.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFrames = 50;
// The frame a finger lands on: the baseline is learnt untouched before.
constexpr int kFingerFrame = 8;
// A frame whose event has not come by then ends the frames of the run (a
// hang guard, never a timing check).
constexpr auto kEventGuard = 2s;
// GetTouchEvent's answer once the framework goes down.
constexpr int kGoingDown = 3;

zipcall::Runtime* g_rt = nullptr;

// Events as the host thread takes them.
struct Inbox {
    std::mutex mu;
    std::condition_variable cv;
    uint32_t events = 0;
};

// The controller of the process back at power-on, the platform stand-ins
// forgotten, the driver's controller detected afresh.
void ResetPlatform() {
    afe_config_reset();
    sim::SimController::instance().reset_state();
    touch_drv_hook_reset();
    spi_drv_hook_reset();
    kdv_hook_clear_failures();
    chip = nullptr;
}

bool SetLogMask(zipcall::Runtime& rt, zipcall::RemoteHandle remote, uint32_t h, uint32_t mask) {
    zipcall::Packer in(8);
    in.u32(0, h).u32(4, mask);
    zipcall::Call c(touchd::kSetLogMask);
    c.In(in.data(), 8);
    return c.Invoke(rt, remote) == 0;
}

// A finger that strokes across the panel from kFingerFrame on, so the
// touch, tracking and self-cap position stages run.
template <class Board>
void AddFinger(Board& board) {
    sim::PanelScene& scene = board.scene();
    const double rows = scene.rows(), cols = scene.cols();
    sim::Contact f;
    f.path = {{board.frame_time_us(kFingerFrame), 2.0, 2.0},
              {board.frame_time_us(kFrames), rows - 3.0, cols - 3.0}};
    f.amplitude = 900;
    f.sigma = 0.7;
    scene.add_contact(f);
}

template <class Board>
void Run(Board& board, const std::vector<uint8_t>& packet, const std::vector<uint8_t>& firmware,
         uint32_t logMask, bool checkHeap) {
    zipcall::Runtime& rt = *g_rt;
    zipcall::RemoteHandle remote = 0;
    if (rt.Open("touch", &remote) != 0) __builtin_trap();
    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    {
        touchd::Client client(rt, remote);
        uint32_t h = 0, bitmap = 0;
        if (client.OpenSys(&h) != 0) __builtin_trap();
        // As the host daemon goes on: each step only after the one before.
        bool inited = client.SetParams(h, packet, &bitmap) == 0 && client.Init(h) == 0;
        const bool started = inited && client.DownloadFirmware(h, firmware) == 0 &&
                             client.ToggleLogging(h, true) == 0 &&
                             (logMask == 0 || SetLogMask(rt, remote, h, logMask)) &&
                             client.Start(h) == 0;
        if (started) {
            AddFinger(board);
            Inbox in;
            std::atomic<bool> down{false};
            std::thread host([&] {
                for (;;) {
                    touchd::Event ev;
                    const int r = client.GetTouchEvent(h, &ev);
                    if (r == kGoingDown || down.load()) return;
                    if (r != 0) {
                        std::this_thread::sleep_for(1ms);
                        continue;
                    }
                    std::lock_guard<std::mutex> g(in.mu);
                    ++in.events;
                    in.cv.notify_all();
                }
            });
            sim::SimController& c = sim::SimController::instance();
            for (int n = 0; n < kFrames; ++n) {
                std::unique_lock<std::mutex> g(in.mu);
                const uint32_t seen = in.events;
                g.unlock();
                if (board.model().step(c, 1) != 1) break;
                g.lock();
                if (!in.cv.wait_for(g, kEventGuard, [&] { return in.events > seen; })) break;
            }
            client.Stop(h);
            down.store(true);
            client.DeInit(h);  // wakes the host thread's blocked call
            host.join();
            inited = false;
        }
        if (inited) client.DeInit(h);
        client.CloseSys(h);
    }
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    // What the instance allocated is back once it is closed.
    if (checkHeap && (after.nNumHeaps != before.nNumHeaps || after.nCurrBytes != before.nCurrBytes))
        __builtin_trap();
    if (rt.Close(remote) != 0) __builtin_trap();
}

void RunOn(uint8_t controller, const std::vector<uint8_t>& packet, uint32_t logMask,
           bool checkHeap = true) {
    ResetPlatform();
    switch (controller % 3) {
        case 1: {
            touchd::Zrk21sBoard board;
            Run(board, packet, touchd::DefaultZrk21sKordFirmware(), logMask, checkHeap);
            break;
        }
        case 2: {
            touchd::Zrk20sBoard board;
            Run(board, packet, touchd::Zrk20sKordFirmware(), logMask, checkHeap);
            break;
        }
        default: {
            touchd::SimBoard board;
            Run(board, packet, touchd::DefaultKordFirmware(), logMask, checkHeap);
            break;
        }
    }
    ResetPlatform();
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// The rows of the faults consumers had with stored out-of-range values, and
// their kin: line and pixel counts, pitches and offsets the positions are
// converted with, the drumming window, the self-cap switches, the
// controller's geometry and pulse counts the frame decode loops over.
const char* const kFaultRows[] = {"lcd.numTxLine",
                                  "lcd.numRxLine",
                                  "lcd.numTxPixel",
                                  "lcd.numRxPixel",
                                  "lcd.pixelPitchTxUm",
                                  "lcd.pixelPitchRxUm",
                                  "lcd.sensorPitchTxUm",
                                  "lcd.sensorPitchRxUm",
                                  "lcd.sensorToPixelSpaceOffsetTxUm",
                                  "lcd.sensorToPixelSpaceOffsetRxUm",
                                  "lcd.touchReportOffsetEnabled",
                                  "lcd.touchReportOffsetX",
                                  "lcd.touchReportOffsetY",
                                  "lcd.numBackgroundScanLine",
                                  "lcd.numTxLineNoiseSensing",
                                  "lcd.numRxLineNoiseSensing",
                                  "debounce.drummingThresholdUm",
                                  "selfcapProc.TxSelfCapProcEnabled",
                                  "selfcapProc.RxSelfCapProcEnabled",
                                  "selfcapProc.debounce_Thd",
                                  "selfcapProc.Tx_Peak",
                                  "selfcapProc.Rx_Peak",
                                  "info.tx_count",
                                  "info.rx_count",
                                  "info.selfcap_tx_pulses",
                                  "info.selfcap_rx_pulses",
                                  "info.bscan_pulses",
                                  "scan.selfcp_rx_idle_scan_pulses",
                                  "scan.mutcp_idle_scan_pulses"};
std::vector<const cfgfuzz::Row*> g_faultRows;

const cfgfuzz::Row& PickRow(std::minstd_rand& rng) {
    const uint32_t r = rng() % 8;
    if (r < 3 && !g_faultRows.empty()) return *g_faultRows[rng() % g_faultRows.size()];
    const std::vector<cfgfuzz::Row>& hot = cfgfuzz::HotRows();
    if (r < 7 && !hot.empty()) return hot[rng() % hot.size()];
    const std::vector<cfgfuzz::Row>& all = cfgfuzz::Rows();
    return all[rng() % all.size()];
}

}  // namespace

// Most mutations put a value consumers trip over (an extreme, a sign flip,
// a float that is no number) into a row, mostly one that sizes, indexes,
// loops, shifts, converts or divides: over the entry the packet carries, or
// as an entry the packet did not carry. The rest are the fuzzer's own (with
// the dictionary).
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    std::minstd_rand rng(seed);
    switch (rng() % 8) {
        case 0:
        case 1:
            return LLVMFuzzerMutate(data, size, maxSize);
        case 2:
        case 3:
        case 4: {
            // The row's value, whether or not the packet carries the row.
            const cfgfuzz::Row& row = PickRow(rng);
            const size_t n = cfgfuzz::SetValue(
                data, size, maxSize, row, cfgfuzz::ExtremeValue(row, static_cast<uint32_t>(rng())));
            return n != 0 ? n : LLVMFuzzerMutate(data, size, maxSize);
        }
        case 5: {
            // A second entry of the row after the one the packet carries.
            const cfgfuzz::Row& row = PickRow(rng);
            const size_t n = cfgfuzz::InsertEntry(
                data, size, maxSize, row, cfgfuzz::ExtremeValue(row, static_cast<uint32_t>(rng())));
            return n != 0 ? n : LLVMFuzzerMutate(data, size, maxSize);
        }
        default: {
            // Any entry the packet carries, over its value.
            const std::vector<cfgfuzz::Field> fields = cfgfuzz::ScalarFields(data, size);
            if (fields.empty()) return LLVMFuzzerMutate(data, size, maxSize);
            const cfgfuzz::Field& f = fields[rng() % fields.size()];
            const uint32_t v = cfgfuzz::ExtremeValue(*f.row, static_cast<uint32_t>(rng()));
            for (size_t i = 0; i < f.row->bytes; ++i)
                data[f.at + i] = static_cast<uint8_t>(v >> (8 * i));
            return size;
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dak_hook_log_set_stderr_level(5);
    MM_Memory_InitializeCheckPoint();
    for (const char* name : kFaultRows)
        if (const cfgfuzz::Row* r = cfgfuzz::RowNamed(name)) g_faultRows.push_back(r);
    g_rt = new zipcall::Runtime();
    g_rt->Attach(Zipcall_Touch_skel_handle_invoke);
    // The platform layer keeps a few objects for the life of the process
    // once a first instance made them; they are not the instance's.
    RunOn(0, touchd::DefaultConfigPacket(), 0, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dak_hook_log_clear();
    if (size < 2) return 0;
    const std::vector<uint8_t> packet(data + 2, data + size);
    RunOn(data[0], packet, data[1]);
    return 0;
}
