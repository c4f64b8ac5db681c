// Power and island votes, loaded power states, busy wait.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sPowerConfigByState_t {
    uint32_t nMcps;     // MIPS
    uint32_t nLatency;  // microseconds
    uint32_t nBw;       // bus bandwidth, bytes per second
    uint32_t nuImage;   // 0 leave island mode, 1 enter it, other: unchanged
} sPowerConfigByState_t;

#define KYT_POWER_STATE_SLEEP 0
#define KYT_POWER_STATE_IDLE 1
#define KYT_POWER_STATE_TTW 2
#define KYT_POWER_STATE_ACTIVE 3
#define KYT_POWER_STATES 4

extern sPowerConfigByState_t g_sPowerConfigByState[KYT_POWER_STATES];

int Kyt_SetPowerState(uint32_t nMcps, uint32_t nLatency, uint32_t nBw, uint32_t nuImage);
int Kyt_ConfigureLoadedPowerState(int state, uint32_t nMcps, uint32_t nLatency, uint32_t nBw,
                                  uint32_t nuImage);
int Kyt_SetLoadedPowerState(int state);
// A copy of the four loaded states, and putting such a copy back: a refused
// Kyt_Init leaves the states of the instance that holds the driver.
void Kyt_GetLoadedPowerStates(sPowerConfigByState_t out[KYT_POWER_STATES]);
void Kyt_RestoreLoadedPowerStates(const sPowerConfigByState_t saved[KYT_POWER_STATES]);
int Kyt_SetPowerOpenuImage(void);
uint8_t Kyt_SetIslandStatus(uint8_t status);
uint8_t Kyt_GetIslandStatus(void);
void Kyt_BusyWait(uint32_t pause_time_us);
// Ticks of the 19.2 MHz counter a busy wait of `pause_time_us` spins.
uint64_t Kyt_BusyWaitTicks(uint32_t pause_time_us);

#ifdef __cplusplus
}
#endif
