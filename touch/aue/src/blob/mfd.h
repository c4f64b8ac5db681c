// Multi-finger detection: elongated finger blobs in one baselined frame, as
// finger segments and as one oriented box around them in display pixels.
#pragma once

#include <stdint.h>

typedef int16_t Word16;
// The detector's context; 0 is no detector.
typedef uintptr_t MFD_Handle;

#define MFD_MAX_FINGERS 3

typedef struct MFD_Input_sParam {
    uint16_t nWidth;          // lines along x (Rx)
    uint16_t nHeight;         // lines along y (Tx)
    float nSensorWidthInMm;   // mm per line along x
    float nSensorHeightInMm;  // mm per line along y
    uint16_t nNumTxPixel;     // display pixels along y
    uint16_t nNumRxPixel;     // display pixels along x
    int16_t nNoiseLvl;
    uint8_t nMaxFingerNumber;
    uint8_t nMinValFactorPercentage;
    uint8_t nNumGreyLevels;
    float nFingerLengthWidthRatio;
    uint16_t nFingerAreaMM2;
    float nMinBlobLengthMM;
    float nMaxBlobWidthMM;
    float nBlobSearchWidth;
    float nProjBlobLength;
    uint8_t bSmallerSecond;
    uint8_t bAngleCorrection;
} MFD_Input_sParam;

typedef struct MFD_sPos {
    float nX;
    float nY;
} MFD_sPos;

typedef struct MFD_sFinger {
    MFD_sPos asFingerCenterEnds[2];  // line units, 1-based
    MFD_sPos sFingerCenterPos;
    float nAngle;   // degrees, 0 <= angle < 180
    float nLength;  // line units
} MFD_sFinger;

typedef struct MFD_Output_sFingerInfo {
    uint8_t nNumFingers;
    MFD_sFinger asFinger[MFD_MAX_FINGERS];
} MFD_Output_sFingerInfo;

// Points 0..3: upper-left, upper-right, lower-right, lower-left.
typedef struct MFD_boundingBox {
    float angle;  // degrees
    MFD_sPos pts[4];
} MFD_boundingBox;

typedef struct MFD_out {
    uint8_t nFingers;
    MFD_boundingBox fingers[MFD_MAX_FINGERS];  // not filled by the detector
    MFD_boundingBox bb;                        // around all fingers, display pixels
} MFD_out;

typedef enum MFD_eStatus { MFD_NO_FINGER = 0, MFD_DETECTED_FINGER = 1 } MFD_eStatus;

// 0 when a work area cannot be allocated or the geometry cannot be measured.
MFD_Handle MFD_Initialize(const MFD_Input_sParam* pParam);
MFD_eStatus MFD_ProcessFrm(MFD_Handle nHandle, MFD_Output_sFingerInfo* pFingerInfo, MFD_out* mfdOut,
                           const Word16* pFrm);
void MFD_Release(MFD_Handle nHandle);

// One rectangle per finger, a third as wide as long, and the box along the
// fingers' mean direction that holds them all.
void computeBoundingBox(const MFD_Output_sFingerInfo* mfdOut, float sensorWidthInPixels,
                        float sensorHeightInPixels, MFD_boundingBox* bBox);
