// The blob use case: the engine's operation-table entries and its per-frame
// step, over one blob controller.
#pragma once

#include "blob_controller.h"
#include "blob_core_types.h"

typedef struct BlobCtx {
    AueUcCommonContext sUcCommCtxt;  // filled by the engine thread
    BlobCtrlCtx* pBlobCtrlCtxHdl;
    BlobEvent sBlobEvent;  // handed to the engine after each frame
} BlobCtx;

// pConfigParams: the engine's AueConfigParams.
int blobInit(void* pConfigParams, AueSharedParams* pSharedParams, AueUcHandle* ppHdl);
int blobDeInit(AueUcHandle pHdl);
// pParams: a freshly parsed AueConfigParams.
int blobSetParam(AueUcHandle pHdl, void* pParams);
// pInput: a BlobInput; stores the address of the use case's event.
int blobProc(AueUcHandle pHdl, void* pInput, void** ppEvent);
