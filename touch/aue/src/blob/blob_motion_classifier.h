// The life of one contact from the detector's per-frame output: debounced
// down and lift, short drop-outs bridged by extrapolation, down, move, up.
#pragma once

#include <stdint.h>

#include "blob_core_types.h"
#include "mfd.h"

typedef struct BlobMotionInputParams {
    uint16_t moveThreshold;  // display pixels
    uint8_t debounceOnDown;  // frames
    uint8_t debounceOnLift;  // frames
    uint8_t maxSupportedBlobs;
} BlobMotionInputParams;

typedef struct BlobMotionInfo {
    uint8_t numFingers;
    MFD_boundingBox bBox;
    BlobAction action;
} BlobMotionInfo;

struct BlobMotionClassifierCtx;

BlobMotionClassifierCtx* BlobMotionClassifierInit(const BlobMotionInputParams* params);
void BlobMotionClassifierDeInit(BlobMotionClassifierCtx* pHdl);
// Writes the extrapolated box and the previous blob count into mfdOut when
// it bridges a missing frame.
BlobMotionInfo BlobDetectMotion(BlobMotionClassifierCtx* pClassifierHdl, MFD_out* mfdOut,
                                uint32_t currentTime);
