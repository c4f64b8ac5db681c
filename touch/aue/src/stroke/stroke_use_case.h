// The stroke use case: the engine's operation-table entries for drawn
// symbols and its per-frame step, over one collector and one classifier
// front end.
#pragma once

#include "aue/aue_internal.h"
#include "stroke_collector.h"
#include "stroke_frontend.h"

typedef struct StrokeCtxt {
    AueUcCommonContext sUcCommCtxt;  // filled by the engine thread
    StrokeCollectHandle pStrokeCollectHdl;
    StrokeClassifierHandle pStrokeClassifierHdl;
    StrokeEvent sStrokeEvent;  // a finished touch-to-wake trajectory, classified
} StrokeCtxt;

// pParams: the engine's AueConfigParams.
int strokeInit(void* pParams, AueSharedParams* pSharedParams, AueUcHandle* ppHdl);
int strokeDeInit(AueUcHandle pHdl);
int strokeGetModelSize(AueUcHandle pHdl, AueModelInfo* pInfo);
int strokeSetModelBuffer(AueUcHandle pHdl, AueModelInfo* pInfo);
// pTrj: a StrokesTouchTrajectory the host recorded.
int strokeDetect(AueUcHandle pHdl, void* pTrj, int* pSymbolId);
// pTrngData: a StrokeTrngData.
int strokeSymAdd(AueUcHandle pHdl, void* pTrngData, int* pSymbolId);
int strokeSymDel(AueUcHandle pHdl, int nSymbolId);
int strokeSymEnb(AueUcHandle pHdl, int nSymbolId);
int strokeSymDsb(AueUcHandle pHdl, int nSymbolId);
// pParams: a freshly parsed AueConfigParams.
int strokeSetParam(AueUcHandle pHdl, void* pParams);
int strokeGetParam(AueUcHandle pHdl, void* pBuffer);
// pInput: a StrokeTouchInput. 0 with the event in ppEvent, 1 without one.
int strokeProc(AueUcHandle pHdl, void* pInput, void** ppEvent);
