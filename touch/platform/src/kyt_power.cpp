// Power votes through the Dak power service, island votes, busy wait.
#include "touchplat/kyt_power.h"

#include <string.h>

#include <atomic>
#include <mutex>

#include "dak.h"
#include "common/kyt_debug_trace.h"
#include "rovo.h"
#include "common/touch_log.h"
#include "touchplat/touch_platform.h"

#define TOUCH_LOG_TAG "[FWK] : "

sPowerConfigByState_t g_sPowerConfigByState[KYT_POWER_STATES];

namespace {

std::atomic<uint8_t> bTouchIsland{0};

// The loaded states are one set per process: every instance's Kyt_Init
// writes them and every instance votes from them.
std::mutex g_loadedStatesMu;

constexpr uint8_t kTraceFile = 15;
constexpr uint8_t kAreaIsland = 0x83;

// The island votes are held under the platform's island lock, serialised
// with the open and close that make and free it. Without a platform context
// (closed, or never opened) there is no vote to hold, so it is skipped.
void island_vote(bool enter) {
    touch_island_vote(enter ? 1 : 0);
}

void island_leave() {
    island_vote(false);
}

}  // namespace

extern "C" {

int Kyt_SetPowerState(uint32_t nMcps, uint32_t nLatency, uint32_t nBw, uint32_t nuImage) {
    DAK_power_request_t req;
    memset(&req, 0, sizeof req);
    req.type = DAK_power_set_mips_bw;
    req.mips_bw.set_mips = true;
    req.mips_bw.mipsPerThread = nMcps / 3;
    req.mips_bw.mipsTotal = nMcps;
    req.mips_bw.set_bus_bw = true;
    req.mips_bw.bwBytePerSec = nBw;
    req.mips_bw.busbwUsagePercentage = 100;
    req.mips_bw.set_latency = true;
    req.mips_bw.latency = static_cast<int32_t>(nLatency);

    if (nuImage == 0)
        island_leave();
    else if (nuImage == 1)
        island_vote(true);

    if (DAK_power_set(nullptr, &req) != 0) {
        TLOG(TOUCH_LOG_ERR, "KYT power voting failed");
        return -1;
    }
    TLOG(TOUCH_LOG_MED,
         "Kyt_SetPowerState: Voted for mcps:%d, latency (usec):%d, bw (bytes per sec):%d",
         static_cast<int>(nMcps), static_cast<int>(nLatency), static_cast<int>(nBw));
    return 0;
}

int Kyt_ConfigureLoadedPowerState(int state, uint32_t nMcps, uint32_t nLatency, uint32_t nBw,
                                  uint32_t nuImage) {
    if (static_cast<unsigned>(state) >= KYT_POWER_STATES) return -1;
    std::lock_guard<std::mutex> lock(g_loadedStatesMu);
    sPowerConfigByState_t& s = g_sPowerConfigByState[state];
    s.nMcps = nMcps;
    s.nLatency = nLatency;
    s.nBw = nBw;
    s.nuImage = nuImage;
    return 0;
}

int Kyt_SetLoadedPowerState(int state) {
    if (static_cast<unsigned>(state) >= KYT_POWER_STATES) {
        TLOG(TOUCH_LOG_ERR, "Kyt_SetLoadedPowerState: Error in requested state: %d", state);
        return -1;
    }
    sPowerConfigByState_t s;
    {
        std::lock_guard<std::mutex> lock(g_loadedStatesMu);
        s = g_sPowerConfigByState[state];
    }
    return Kyt_SetPowerState(s.nMcps, s.nLatency, s.nBw, s.nuImage);
}

void Kyt_GetLoadedPowerStates(sPowerConfigByState_t out[KYT_POWER_STATES]) {
    std::lock_guard<std::mutex> lock(g_loadedStatesMu);
    memcpy(out, g_sPowerConfigByState, sizeof g_sPowerConfigByState);
}

void Kyt_RestoreLoadedPowerStates(const sPowerConfigByState_t saved[KYT_POWER_STATES]) {
    std::lock_guard<std::mutex> lock(g_loadedStatesMu);
    memcpy(g_sPowerConfigByState, saved, sizeof g_sPowerConfigByState);
}

int Kyt_SetPowerOpenuImage(void) {
    return touch_olx_open_uimage();
}

uint8_t Kyt_SetIslandStatus(uint8_t status) {
    if (status == 1) {
        TOUCH_LOG(TOUCH_LOG_MED, "[FWK_UIMG] : Enter uImage");
        KytDebugTrace_uImg(kAreaIsland, kTraceFile, 29);
        island_vote(true);
        bTouchIsland.store(1);
        return 1;
    }
    if (status == 0) {
        TOUCH_LOG(TOUCH_LOG_MED, "[FWK_UIMG] : Exit uImage");
        KytDebugTrace_uImg(kAreaIsland, kTraceFile, 20);
        island_leave();
        bTouchIsland.store(0);
        return 0;
    }
    TOUCH_LOG(TOUCH_LOG_ERR, "[FWK_UIMG] : Invalid Island State = %d", static_cast<int>(status));
    KytDebugTrace_uImg(KYT_AREA_FWK_POWER, kTraceFile, 37);
    return bTouchIsland.load();
}

uint8_t Kyt_GetIslandStatus(void) {
    return bTouchIsland.load();
}

uint64_t Kyt_BusyWaitTicks(uint32_t pause_time_us) {
    return static_cast<uint64_t>(pause_time_us) * 192u / 10u;
}

void Kyt_BusyWait(uint32_t pause_time_us) {
    const uint64_t start = rovo_sysclock_get_hw_ticks();
    const uint64_t interval = Kyt_BusyWaitTicks(pause_time_us);
    while (rovo_sysclock_get_hw_ticks() < start + interval) {
    }
}

}  // extern "C"
