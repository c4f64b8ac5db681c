// The blob controller: the activity gate on the frame's maximum, the
// detector and the two classifiers, the panel orientation corrections, and
// the BlobEvent built frame by frame.
#pragma once

#include <stdint.h>

#include "blob_core_types.h"
#include "blob_gesture_classifier.h"
#include "blob_motion_classifier.h"
#include "mfd.h"

typedef struct BlobCtrlCtx {
    MFD_Handle pBlobDetectionHdl;
    BlobMotionClassifierCtx* pBlobMotionClassifierHdl;
    BlobGestureClassifierCtx* pBlobGestureClassifierHdl;
    MFD_Input_sParam sBlobDetectionParams;
    BlobGestureInputParams gestureParams;
    BlobMotionInputParams motionParams;
    AueSharedParams sharedParams;
    bool bActive;         // a contact has been seen and has not yet ended
    uint16_t nLifts;      // frames below the noise level since the last above it
    BlobEvent blobEvent;  // working copy
} BlobCtrlCtx;

typedef BlobCtrlCtx* BlobCtrlCtxHandle;

int Aue_Blob_Controller_Init(const BlobParams* pBlobParams, const AueSharedParams* pSharedParams,
                             BlobCtrlCtxHandle* ppHdl);
int Aue_Blob_Controller_SetParam(BlobCtrlCtxHandle pHdl, const BlobParams* params);
// Releases the controller and empties the handle.
int Aue_Blob_Controller_Deinit(BlobCtrlCtxHandle* pHdl);
// One baselined frame of numTxLine x numRxLine values, row by row of Tx lines.
int Aue_Blob_Controller_Proc(BlobCtrlCtxHandle pHdl, const int16_t* pInput, BlobEvent* pEvent);
