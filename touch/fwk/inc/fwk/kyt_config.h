// The framework's own configuration record and its entry table, and the
// sub-packet ids the configuration dispatch knows.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "parser/config_parser.h"
#include "fwk/kyt_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Raw 32-bit ids of the sub-packets in a configuration blob.
#define KYT_SUBPKT_ID_META 0x6174656Du
#define KYT_SUBPKT_ID_ALGO 0xC100u
#define KYT_SUBPKT_ID_PLATFORM 0x44313C20u
#define KYT_SUBPKT_ID_FRAMEWORK 0x3D314216u
#define KYT_SUBPKT_ID_PRECLASSIFIER 0xD100u
#define KYT_SUBPKT_ID_SENSOR 0xF100u
#define KYT_SUBPKT_ID_TSC 0xE100u
#define KYT_SUBPKT_ID_AUE 0x43152511u
#define KYT_SUBPKT_ID_SRE 0x73455253u

// Bits of the present and failure masks.
#define KYT_SUBPKT_BIT_ALGO 0x02u
#define KYT_SUBPKT_BIT_PLATFORM 0x04u
#define KYT_SUBPKT_BIT_FRAMEWORK 0x08u
#define KYT_SUBPKT_BIT_PRECLASSIFIER 0x10u
#define KYT_SUBPKT_BIT_SENSOR 0x20u
#define KYT_SUBPKT_BIT_TSC 0x40u
#define KYT_SUBPKT_BIT_META 0x80u
#define KYT_SUBPKT_REQUIRED 0x8Eu

#define KYT_CONFIG_MAJOR_VERSION 1u
#define KYT_CONFIG_MINOR_VERSION 1u
#define KYT_CONFIG_TABLE_ROWS 26

typedef struct kytConfigVersion {
    uint32_t majorVersion;
    uint32_t minorVersion;
} kytConfigVersion;

typedef struct kytConfigGeneral {
    int32_t nActiveIdleTime;
    int32_t nShmHeapId;
    uint32_t bMultipleFWCapability;
} kytConfigGeneral;

typedef struct kytConfigPower {
    uint32_t nMipsSleepState;
    uint32_t nBwSleepState;
    uint32_t nLatencySleepState;
    uint32_t nMipsActiveState;
    uint32_t nBwActiveState;
    uint32_t nLatencyActiveState;
    uint32_t nMipsIdleState;
    uint32_t nBwIdleState;
    uint32_t nLatencyIdleState;
    uint32_t nMipsTtwState;
    uint32_t nBwTtwState;
    uint32_t nLatencyTtwState;
    uint32_t bEnableuImageActive;
    uint32_t bEnableuImageIdle;
    uint32_t bEnableuImageSuspend;
    uint32_t bEnableuImageTTW;
} kytConfigPower;

typedef struct kytConfigSensor {
    uint32_t bSensorAndRoiEnable;
    uint32_t nSampFreq;
    uint32_t nReportFreq;
    uint32_t nSamplesPerReport;
    uint32_t nAccelBufferSize;
} kytConfigSensor;

typedef struct kytConfigParams {
    kytConfigVersion sVersionInfo;
    kytConfigGeneral sGeneralConfig;
    kytConfigPower sPowerConfig;
    kytConfigSensor sSensorConfig;
} kytConfigParams;

extern const toolCfgEntryDefine_type sKytConfigEntryTable[KYT_CONFIG_TABLE_ROWS];

// Applies one framework sub-packet to the record; the record changes only
// when the whole sub-packet is accepted.
kytStatus Kyt_SetConfig(void* pConfig, size_t size, kytConfigParams* pFwkConfig);

#ifdef __cplusplus
}
#endif
