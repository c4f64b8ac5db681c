// Power votes through the Dak power service, island votes, busy wait.
#include "touchplat/kyt_power.h"

#include <string.h>

#include <atomic>

#include "dak.h"
#include "common/kyt_debug_trace.h"
#include "rovo.h"
#include "common/touch_log.h"
#include "touchplat/touch_platform.h"

sPowerConfigByState_t g_sPowerConfigByState[KYT_POWER_STATES];

namespace {

std::atomic<uint8_t> bTouchIsland{0};

constexpr uint8_t kTraceFile = 15;
constexpr uint8_t kAreaIsland = 0x83;

// The island votes are held under the platform's island lock. Without a
// platform context (closed, or never opened) there is no vote to hold and
// nothing to lock, so the vote is skipped.
void island_vote(bool enter) {
    sTouchDriverCtx* ts = touch_get_ctx();
    if (!ts || !ts->island_mutex) return;
    MM_CriticalSection_Enter(ts->island_mutex);
    if (enter)
        touch_vote_uimage_enter();
    else
        touch_vote_uimage_exit();
    MM_CriticalSection_Leave(ts->island_mutex);
}

void island_leave() {
    if (!touch_get_ctx()) return;
    touch_uimage_exit();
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
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : KYT power voting failed");
        return -1;
    }
    TOUCH_LOG(
        TOUCH_LOG_MED,
        "[FWK] : Kyt_SetPowerState: Voted for mcps:%d, latency (usec):%d, bw (bytes per sec):%d",
        static_cast<int>(nMcps), static_cast<int>(nLatency), static_cast<int>(nBw));
    return 0;
}

int Kyt_ConfigureLoadedPowerState(int state, uint32_t nMcps, uint32_t nLatency, uint32_t nBw,
                                  uint32_t nuImage) {
    if (static_cast<unsigned>(state) >= KYT_POWER_STATES) return -1;
    sPowerConfigByState_t& s = g_sPowerConfigByState[state];
    s.nMcps = nMcps;
    s.nLatency = nLatency;
    s.nBw = nBw;
    s.nuImage = nuImage;
    return 0;
}

int Kyt_SetLoadedPowerState(int state) {
    if (static_cast<unsigned>(state) >= KYT_POWER_STATES) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Kyt_SetLoadedPowerState: Error in requested state: %d",
                  state);
        return -1;
    }
    const sPowerConfigByState_t& s = g_sPowerConfigByState[state];
    return Kyt_SetPowerState(s.nMcps, s.nLatency, s.nBw, s.nuImage);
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
