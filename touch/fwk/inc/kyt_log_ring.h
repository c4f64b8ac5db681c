// The host-shared log region: sizing, mapping and release.
#pragma once

#include <stdint.h>

#include "kyt_context.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kytLogConfigParams {
    uint16_t numTxLine;
    uint16_t numRxLine;
    uint16_t numNoiseLine;
    uint16_t nAlgoLogPktSize;
    uint16_t numSelfCapTxScan;
    uint16_t numSelfCapRxScan;
    uint16_t numButtons;
    uint16_t numSharedMemSize;
} kytLogConfigParams;

// The byte bound of one log packet; KYT_S_EFAIL when it does not fit 16 bits.
kytStatus kyt_getLogPktSize(const kytLogConfigParams* pLogParams, uint16_t* pLogPktSize);

kytStatus Kyt_GetLogBufSize(kytHandle pKyt_uImg, uint32_t* pBufSizeTotal);
// Run inside Kyt_Init and Kyt_DeInit; failures only log.
void Kyt_AllocateLogBuffers(kyt* pKyt);
void Kyt_FreeLogBuffers(kyt* pKyt);

#ifdef __cplusplus
}
#endif
