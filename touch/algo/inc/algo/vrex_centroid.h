// Centroids and screen mapping: one labelled blob becomes one touch element,
// its weighted centre mapped from sensor lines to Q4 screen pixels (pixels
// times 16), corrected for the pull away from the screen edges, mirrored and
// swapped as the panel requires.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_config.h"
#include "algo/vrex_mlev.h"
#include "algo/vrex_touch_idmap.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_CENTROID_MAX_DIST 10         // half size of the centroid window, lines
#define VREX_CENTROID_MAX_TABLE_LINES 52  // lines a position table can describe
#define VREX_CENTROID_Q4_HALF 8           // rounding half from Q4 to pixels
#define VREX_CENTROID_MAX_WEIGHT 128      // weights are shifted down to this at most
#define VREX_CENTROID_MIN_DESHADOW_PTS 4  // a stylus of this many pixels or fewer is kept
#define VREX_CENTROID_MAX_SCALE 65535u    // largest Q4 scale: one line over 4095 pixels
#define VREX_CENTROID_MAX_SCREEN_PIXELS 65535

typedef struct VREX_SCREEN {
    uint32_t ulXscale, ulYscale;  // Q4 screen pixels per sensor line
    uint32_t ulHalf;
    int32_t screenPixelWidth_Q, screenPixelHeight_Q;
    int32_t edgeAdjThreLowX, edgeAdjThreHighX, edgeAdjThreLowY, edgeAdjThreHighY;  // Q4
    float edgeAdjustFactorTx_L, edgeAdjustFactorTx_H, edgeAdjustFactorRx_L, edgeAdjustFactorRx_H;
    float edgeBiasStartSlopeTx_L, edgeBiasStartSlopeTx_H, edgeBiasStartSlopeRx_L,
        edgeBiasStartSlopeRx_H;
    int32_t edgeAdjThreLowX_1mmStylus, edgeAdjThreHighX_1mmStylus, edgeAdjThreLowY_1mmStylus,
        edgeAdjThreHighY_1mmStylus;  // Q4
    float edgeAdjustFactorX_1mmStylus, edgeAdjustFactorY_1mmStylus;
    float edgeAdjustFactorX_1mmStylus_L, edgeAdjustFactorX_1mmStylus_R,
        edgeAdjustFactorY_1mmStylus_T, edgeAdjustFactorY_1mmStylus_B;
    float sensorToPixelSpaceOffsetX, sensorToPixelSpaceOffsetY;  // lines
    bool pullInOutOfBoundPtEnable;
    uint16_t outOfBoundPtLimitTopPixel, outOfBoundPtLimitBottomPixel, outOfBoundPtLimitLeftPixel,
        outOfBoundPtLimitRightPixel;
    bool sensorPositionTablesEnabled;
    // Screen position of each line, pixels Q1; one block, Rx after Tx.
    int32_t* sensorPositionTableTx_PixQ1;
    int32_t* sensorPositionTableRx_PixQ1;
} VREX_SCREEN;

typedef struct vrex_centroid_conncomp {
    int width, height;     // Rx lines, Tx lines
    float sensorPitchEst;  // Tx line pitch, um
    float pixelPitchTxUm, pixelPitchRxUm;
    int maxDist_finger, maxDist_stylus;
    int logAvgType;
    bool sensorFlipX, sensorFlipY, coordSwapXY;
    VREX_SCREEN* screen;
    VREX_TOUCH_IDMAP* currentIDMap;  // non-null between init and final
    float asymmetryDebiasFactor;
    int nshifts;
} vrex_centroid_conncomp;

// Fills `screen` and `conncomp` from the panel geometry. Pitches must be
// positive, scales and screen sizes within the limits above.
int vrex_centroid_conncomp_create(vrex_centroid_conncomp* conncomp, const vrex_config_lcd_type* lcd,
                                  int maxDist_finger, int maxDist_stylus, int logAvgType,
                                  VREX_SCREEN* screen);
// Edge zones and factors; writes the thin-stylus cut-off factors into the
// instance's copy of `edgeAccuracy`.
int vrex_centroid_conncomp_reset(vrex_centroid_conncomp* conncomp,
                                 const vrex_config_deshadow_type* deshadow,
                                 vrex_config_edge_accuracy_type* edgeAccuracy,
                                 const vrex_config_touch_detection_type* touchDetection);
int vrex_centroid_conncomp_destroy(vrex_centroid_conncomp* conncomp);
int vrex_centroid_conncomp_compute_nshifts(vrex_centroid_conncomp* conncomp, int32_t maxVal);
int vrex_centroid_conncomp_process_init(vrex_centroid_conncomp* conncomp, VREX_TOUCH_IDMAP* pIDmap);
// Appends the touch of class index c (0-based) of level lev; linp is the Q4
// image, tvec the level thresholds (pML->L of them).
int vrex_centroid_conncomp_process_single_blob(vrex_centroid_conncomp* conncomp, const mlev_t* pML,
                                               int lev, int c, const int32_t* linp,
                                               const int32_t* tvec, VREX_TOOLTYPE tool);
// Maps the window sums of one blob to its Q4 screen position in ulxy[0..1].
int vrex_centroid_pixmap(const vrex_centroid_conncomp* conncomp, int64_t accum_x_from_table,
                         int64_t accum_y_from_table, int64_t accum_x, int64_t accum_y,
                         int64_t totweight, int64_t sumX, int64_t sumY, int64_t numPts,
                         int32_t* ulxy, VREX_TOOLTYPE tool);
int vrex_centroid_conncomp_process_final(vrex_centroid_conncomp* conncomp, int* nIDs);

#ifdef __cplusplus
}
#endif
