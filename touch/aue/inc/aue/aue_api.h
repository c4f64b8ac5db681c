// The gesture engine's API as the RPC methods call it: instances, use cases
// and the table of model buffers shared with the host.
#pragma once

#include <stdint.h>

#include "fwk/kyt_context.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t AueRet;
enum {
    AUE_SUCCESS = 0,
    AUE_EFAIL = 1,
    AUE_EBADPARAM = 2,
    AUE_EINVALSTATE = 3,
    AUE_ENOSWRES = 4,
    AUE_EUNSUPPORTED = 5,
    AUE_EDEVUNSUPPORTED = 6,
    AUE_EINCOMPATIBLE = 7
};

typedef uint8_t AueUsrCaseId;
enum {
    AUE_UC_STROKE = 0,
    AUE_UC_HANDBIO = 1,
    AUE_UC_BLOB = 2,
    AUE_UC_SENSOR_FUSION = 3,
    AUE_UC_MAXUSERCASES = 4
};

// Fixed event sizes of the use cases (copied whole by AueGetEvent).
#define AUE_STROKE_EVENT_SIZE 2948
#define AUE_BLOB_EVENT_SIZE 27596
#define AUE_SENSOR_FUSION_EVENT_SIZE 28
// Stroke requests: one recorded trajectory, and a training request of up to
// three samples of one symbol.
#define AUE_STROKE_TRAJECTORY_SIZE 2944
#define AUE_STROKE_TRNG_DATA_SIZE 8836

typedef struct AueContext* AueHandle;
typedef struct AueUcContext* AueUcHandle;

typedef struct AueVer {
    uint32_t majorVersion;
    uint32_t minorVersion;
} AueVer;

typedef struct AueCfgParamPkt {
    uint8_t* pConfigPkt;
    int nConfigPktSize;
} AueCfgParamPkt;

typedef struct AueModelInfo {
    unsigned nModelSize;
    unsigned nModelCnt;
    void* pModelBuffer;
} AueModelInfo;

AueRet AueOpen(AueVer* pAueInfVer, kytHandle kytHdl, AueHandle* aueHdl);
AueRet AueClose(AueHandle aueHdl);
AueRet AueInit(AueHandle aueHdl);
AueRet AueDeInit(AueHandle aueHdl);
AueRet AueGetEvent(AueHandle aueHdl, AueUsrCaseId nUcId, int* pUcId, void* pAueEvent);
AueRet AueUcInit(AueUsrCaseId nUcId, AueHandle aueHdl, AueCfgParamPkt* pParams,
                 AueUcHandle* ppUcHdl);
AueRet AueUcDeInit(AueUcHandle ucHdl);
AueRet AueUcGetModelSize(AueUcHandle ucHdl, AueModelInfo* modelInfo);
AueRet AueUcSetModel(AueUcHandle ucHdl, AueModelInfo* modelInfo);
AueRet AueUcStartDetect(AueUcHandle ucHdl);
AueRet AueUcStopDetect(AueUcHandle ucHdl);
AueRet AueUcStartTrng(AueUcHandle ucHdl);
AueRet AueUcStopTrng(AueUcHandle ucHdl);
AueRet AueUcResetTrng(AueUcHandle ucHdl);
AueRet AueUcSetParam(AueUcHandle ucHdl, AueCfgParamPkt* pParams);
AueRet AueUcAddSymbol(AueUcHandle ucHdl, void* pTrngData, int* pSymbolId);
AueRet AueUcDelSymbol(AueUcHandle ucHdl, int nSymbolId);
AueRet AueUcDisableSymbol(AueUcHandle ucHdl, int nSymbolId);
AueRet AueUcEnableSymbol(AueUcHandle ucHdl, int nSymbolId);
AueRet AueUcTrySymbol(AueUcHandle ucHdl, void* pDetectData, int* pSymbolId);

int AueShmBufferPush(AueUcHandle ucHdl, int nUcId);
int AueShmBufferPop(AueUcHandle ucHdl);
int AueShmBufferSet(AueUcHandle ucHdl, uint64_t Vapps, uint64_t Vovra, int nBufferSize);
int AueShmBufferAlloc(AueUcHandle ucHdl, int nShmAllocBufSize, uint64_t* bufferAddr);
int AueShmBufferGetVapps(int nUcId, uint64_t* pBufferAppsAddr, int* pBufferSize);
int AueShmBufferGetVovra(AueUcHandle ucHdl, uint64_t* pBufferOvraAddr);
int AueShmBufferClear(void);

#ifdef __cplusplus
}
#endif
