// Log packets for the host: the frame packet, the idle/touch-to-wake packet
// and the metadata packet, written byte by byte in little-endian order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "fwk/kyt_types.h"
#include "algo/vrex.h"

#ifdef __cplusplus
extern "C" {
#endif

// Container and sub-packet tags.
#define KYT_LOGPKT_TAG_FRAME 0xA000u
#define KYT_LOGPKT_TAG_IDLE_TTW 0xA800u
#define KYT_LOGPKT_TAG_COMMON 0xA100u
#define KYT_LOGPKT_TAG_AFE_FLAT 0xA200u
#define KYT_LOGPKT_TAG_AFE_REGION 0xA500u
#define KYT_LOGPKT_TAG_IDLE_TTW_AFE 0xA900u

#define KYT_LOGPKT_CONTAINER_HDR 12u
#define KYT_LOGPKT_RECORD_HDR 8u
// Room the metadata packet needs besides the algorithm's descriptor.
#define KYT_LOGPKT_META_FIXED 380u

// Input of the buffer-size computation.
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

// Payload records copied into packets (40, 24, 16 and 8 bytes on the wire).
typedef struct kytLogAfeParams {
    uint32_t nScanRate;
    uint32_t nReportRate;
    uint32_t nTxVolt;
    uint32_t nIntTime;
    uint32_t nIntGain;
    uint32_t eScanMode;
    uint32_t nBurstFreq;
    uint32_t nMaxPulses;
    uint32_t nOpPtIdx;
    uint32_t ePowerMode;
} kytLogAfeParams;

typedef struct kytLogMCUParams {
    uint32_t nScanType;
    uint32_t nFrameRate;
    uint32_t nReserved1;
    uint32_t nReserved2;
    uint32_t nReserved3;
    uint32_t nReserved4;
} kytLogMCUParams;

typedef struct kytLogSharedMemoryInfo {
    uint32_t startAddr;
    uint32_t size;
    uint64_t timestamp;
} kytLogSharedMemoryInfo;

typedef struct kytLogStrokePoints {
    uint32_t nx;
    uint32_t ny;
} kytLogStrokePoints;

// Everything one packet is built from.
typedef struct kytLogPktWriteParams {
    uint16_t numTxLine;
    uint16_t numRxLine;
    uint16_t nFrameHeight;
    uint16_t nFrameWidth;
    uint16_t nNoiseSenseUnitsFreqShift;
    uint32_t nFrameId;
    uint64_t nTime;
    uint8_t numSelfRxScan;
    uint8_t numSelfTxScan;
    uint8_t numIdleSelfRxScan;
    uint8_t numIdlePartialScan;
    uint8_t numTTWSelfRxScan;
    uint8_t numTTWPartialScan;
    uint8_t numBkgndScan;
    uint16_t numButton;
    uint8_t numButtonPrimaryScan;
    uint8_t numButtonTx;
    const void* pAfeRawFrame;
    const void* pAfeBaselineFrame;
    const void* pSharedMemory;
    uint8_t bUseOffset;
    AfeMemoryMappedBufferType dataOffsetSize;
    AfeMemoryMappedBufferType baselineOffsetSize;
    uint16_t afeFrameType;
    uint16_t sharedmemorySize;
    uint16_t nAlgoLogPktSize;
    const uint8_t* pAlgoLogBuffer;
    const kytLogSharedMemoryInfo* pMCUSharedMemParams;
    const kytLogAfeParams* pAfeParams;
    const kytLogMCUParams* pMCUParams;
    const AfeHalGestureInfo* pGestureInfo;
    const kytLogStrokePoints* pStrokePoint;
    const vrex_output_type* pAlgoOutput;
    const afe_hal_bscan_tag_type* pAfeBscanTag;
    EventType sUXEvent;
    const void* pSensorOutput;
    uint8_t flagSensorFusion;
    // Bounds of this build: the bytes the packet may take at the
    // destination (the packet is cut to fit, never written past it), and
    // the bytes readable at pAfeRawFrame and pAfeBaselineFrame.
    uint32_t nLogBufSize;
    uint32_t nAfeBufSize;
} kytLogPktWriteParams;

typedef struct kytLogMetaDataParams {
    const afe_hal_power_mode_capability* pAfePowerModeCapability;  // AFE_HAL_POWER_MODE_MAX records
} kytLogMetaDataParams;

// Frame packet (0xA000). 0, KYT_S_EBADPARAM without an algorithm output or
// buffer (nothing written), KYT_S_ENOSWRES when records had to be left out
// to stay inside nLogBufSize (the packet is still well formed).
kytStatus kyt_writeLogPkt(int8_t* pLogBuffer, kytLogPktWriteParams* pPktWriteParams,
                          uint16_t* pLogPktSize);
// Idle/touch-to-wake packet (0xA800); results as above.
kytStatus kyt_writeLogPkt_IdleTTWLogging(int8_t* pLogBuffer, kytLogPktWriteParams* pPktWriteParams,
                                         uint16_t* pLogPktSize);
// The common sub-packet (0xA100) in at most nLogBufSize bytes; its length,
// 0 when not even its header fits.
uint16_t kyt_formCommonPkt(int8_t* pCmnPkt, kytLogPktWriteParams* pPktWriteParams);
// Region records of one buffer of srcSize bytes into at most room bytes;
// the bytes written. Regions outside the buffer or the room are left out.
uint16_t kyt_fillAfeEntry(int8_t* pAfeEntry, const void* pAfeFrame,
                          AfeMemoryMappedBufferType dataOffsetSize, uint32_t srcSize,
                          uint32_t room);

// The bound of any frame or idle/touch-to-wake packet for the geometry;
// KYT_S_EFAIL when it does not fit 16 bits (logging is then unavailable).
kytStatus kyt_getLogPktSize(const kytLogConfigParams* pLogParams, uint16_t* pLogPktSize);
kytStatus kyt_getLogMetaDataPktSize(uint32_t* pLogPktSize);
// Metadata packet into nLogPktSize bytes: 0; 2 for a null buffer or
// parameters; 4 when even the fixed part does not fit.
kytStatus kyt_writeLogMetaDataPkt(uint8_t* pLogBuffer, const kytLogMetaDataParams* pLogParams,
                                  uint32_t nLogPktSize);

#ifdef __cplusplus
}
#endif
