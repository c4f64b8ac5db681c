// A whole configuration packet through the host interface, as the host
// daemon brings the library up on a simulated controller: open, the packet
// to SetParams, Init, the Kord firmware, logging on, an algorithm log mask,
// Start, frames completed one at a time by the controller (no clock thread,
// so the run is the same every time), then Stop, DeInit, Close. Whatever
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
#include "cfgpkt/cfg_tables.h"
#include "cfgpkt/cfgpkt.h"
#include "controller/sim_controller.h"
#include "dak/dak_hooks.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip.h"
#include "kdv/kdv_hooks.h"
#include "osal/mm_memory.h"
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

// A scalar row of a configuration table.
struct Row {
    uint32_t sub, id;
    uint8_t bytes;
};
std::vector<Row> g_rows;

uint32_t Rd32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void CollectRows() {
    // The sub-packets of the reference packets: the algorithm, the
    // controller driver's four, the platform and the framework.
    static const uint32_t kSubs[] = {
        cfgpkt::kSubAlgo, 0xF100, 0xE100, 0xD100, cfgpkt::kSubPlatform, cfgpkt::kSubFramework};
    for (uint32_t sub : kSubs) {
        // Ids below 0x10000, and the driver tables' (group << 16 | row).
        for (uint32_t n = 0; n < 0x10000 + 8 * 0x1000; ++n) {
            const uint32_t id = n < 0x10000 ? n : ((n - 0x10000) / 0x1000 + 1) << 16 | n % 0x1000;
            cfgpkt::KnownEntry e;
            if (!cfgpkt::LookUp(sub, id, &e)) continue;
            uint8_t bytes = 0;
            switch (e.type) {
                case TOOL_CFG_ENTRY_TYPE_UINT32:
                case TOOL_CFG_ENTRY_TYPE_INT32:
                case TOOL_CFG_ENTRY_TYPE_FLOAT:
                    bytes = 4;
                    break;
                case TOOL_CFG_ENTRY_TYPE_UINT16:
                case TOOL_CFG_ENTRY_TYPE_INT16:
                    bytes = 2;
                    break;
                case TOOL_CFG_ENTRY_TYPE_UINT8:
                case TOOL_CFG_ENTRY_TYPE_INT8:
                case TOOL_CFG_ENTRY_TYPE_BOOL:
                    bytes = 1;
                    break;
                default:
                    continue;
            }
            g_rows.push_back({sub, id, bytes});
        }
    }
}

// An entry of a table row the packet may not carry, with `v`, at the end of
// the sub-packet's first map (the algorithm's record) or of the sub-packet;
// every enclosing length grows with it. 0 when the packet is not laid out
// as expected.
size_t InsertEntry(uint8_t* data, size_t size, size_t maxSize, uint32_t pick, uint32_t v) {
    // Header bytes, magic, packet (tag, number, length), sub-packets.
    constexpr size_t kPkt = 2 + 4, kSubs = kPkt + 12;
    if (g_rows.empty() || size < kSubs) return 0;
    const Row& row = g_rows[pick % g_rows.size()];
    const size_t add = 8 + row.bytes;
    if (size + add > maxSize) return 0;
    const size_t pktLen = Rd32(data + kPkt + 8);
    if (pktLen < 12 || kPkt + pktLen > size) return 0;
    for (size_t at = kSubs; at + 8 <= kPkt + pktLen;) {
        const uint32_t id = Rd32(data + at), len = Rd32(data + at + 4);
        if (len < 8 || at + len > kPkt + pktLen) return 0;
        if (id != row.sub) {
            at += len;
            continue;
        }
        size_t end = at + len, mapLen = 0;
        for (size_t e = at + 8; e + 8 <= at + len;) {
            const uint32_t eid = Rd32(data + e), elen = Rd32(data + e + 4);
            if (elen < 8 || e + elen > at + len) break;
            cfgpkt::KnownEntry k;
            if (cfgpkt::LookUp(row.sub, eid, &k) && k.type == TOOL_CFG_ENTRY_TYPE_MAP) {
                mapLen = e + 4;  // where the map's length is
                end = e + elen;
                break;
            }
            e += elen;
        }
        memmove(data + end + add, data + end, size - end);
        Wr32(data + end, row.id);
        Wr32(data + end + 4, static_cast<uint32_t>(add));
        for (size_t i = 0; i < row.bytes; ++i)
            data[end + 8 + i] = static_cast<uint8_t>(v >> (8 * i));
        if (mapLen != 0) Wr32(data + mapLen, Rd32(data + mapLen) + static_cast<uint32_t>(add));
        Wr32(data + at + 4, len + static_cast<uint32_t>(add));
        Wr32(data + kPkt + 8, static_cast<uint32_t>(pktLen + add));
        return size + add;
    }
    return 0;
}

}  // namespace

// Most mutations put a value consumers trip over (an extreme, a sign flip,
// a float that is no number) into the packet: over a field, or as an entry
// of a row the packet did not carry. The rest are the fuzzer's own.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    static const uint32_t kValues[] = {0x80000000u,
                                       0x7FFFFFFFu,
                                       0xFFFFFFFFu,
                                       0,
                                       1,
                                       0x7F7FFFFFu /* FLT_MAX */,
                                       0xFF7FFFFFu /* -FLT_MAX */,
                                       0x7FC00000u /* NaN */,
                                       0x7F800000u /* inf */,
                                       0x8000u,
                                       0x7FFFu,
                                       0xFFFFu,
                                       0x80u,
                                       0x7Fu,
                                       0xFFu,
                                       0x10000u,
                                       0x4F000000u /* 2^31 as float */};
    std::minstd_rand rng(seed);
    const uint32_t v = kValues[rng() % (sizeof kValues / sizeof kValues[0])];
    switch (rng() % 3) {
        case 0:
            return LLVMFuzzerMutate(data, size, maxSize);
        case 1: {
            const size_t grown = InsertEntry(data, size, maxSize, static_cast<uint32_t>(rng()), v);
            if (grown != 0) return grown;
            return LLVMFuzzerMutate(data, size, maxSize);
        }
        default:
            break;
    }
    const size_t width = size_t{1} << (rng() % 3);
    if (size < 2 + width + 1) return LLVMFuzzerMutate(data, size, maxSize);
    const size_t at = 2 + rng() % (size - 1 - width);
    for (size_t i = 0; i < width; ++i) data[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return size;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dak_hook_log_set_stderr_level(5);
    MM_Memory_InitializeCheckPoint();
    CollectRows();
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
