// Multi-level connected components: the blobs of a Q4 image at L threshold
// levels at once, with per-class features, the links between the blobs of
// different levels and the carry-over of area and volume from the
// noise-threshold level.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MLEV_INITIALIZED_FLAG 0x1854
#define MLEV_NUM_LEVELS 16        // levels labelled per frame
#define MLEV_EXTRA_LEVELS 8       // per-level storage is sized for L + 8
#define MLEV_MAX_CLASS_SLOTS 256  // class slots per level at most (8-bit labels)
#define MLEV_MAX_LABEL 255        // largest class label a level can open
#define MLEV_MAX_LINKED_BLOBS 35  // blobs per level whose links are recorded
#define MLEV_MAX_LINKS 10         // links recorded per blob
#define MLEV_MAX_COMPUTED_LEVELS 32
#define MLEV_STATUS_VALID 8           // a valid blob of its level
#define MLEV_STATUS_THIN_STYLUS 4     // a thin-stylus candidate
#define MLEV_EMPTY_PEAK_VALUE -32767  // peak of a class without pixels

typedef struct mlev_linkage_type {
    uint8_t nLinkages[MLEV_MAX_LINKED_BLOBS];
    uint8_t targBlodID[MLEV_MAX_LINKED_BLOBS][MLEV_MAX_LINKS];
} mlev_linkage_type;

// Per-class arrays are indexed [level * halfsize + (k - 1)] for class k.
typedef struct mlev_t {
    int W, H, L;
    uint8_t** ppucMap;  // pixel p's labels, one byte per level, L + 8 per pixel
    int* pNClass;
    int* peakX;
    int* peakY;
    int32_t* peakVals;
    int* classNSamples;
    int* classWidth;
    int* classHeight;
    int* area;
    int* z_feature;
    int* center_below;
    int* mm2Area;
    int* M_00;
    int* M_01;
    int* M_02;
    int* M_10;
    int* M_20;
    int* M_11;
    int* orientation;
    int* hasOrientation;
    int* major;
    int* minor;
    int* peakVal;
    int* status;
    int* meta_lumpsID;
    int* peakX_cache;
    int* peakY_cache;
    int* area_cache;
    uint8_t* maxX;
    uint8_t* maxY;
    uint8_t* minX;
    uint8_t* minY;
    mlev_linkage_type* pLinkage;  // [a * L + b] links level a to level b
    uint16_t initialized_flag;
    bool bSophisticatedComputed[MLEV_MAX_COMPUTED_LEVELS];
    uint8_t** ppucClassMaps;  // halfsize + 1 entries per level
    uint8_t* pucReclass;
    int halfsize;
    int* piNElems;
    uint8_t* pcElemXY;  // per level W*H (x, y) pairs
    int* piElemLC;      // per level W*H pixel indexes
    uint8_t maxVal_8_lev;
    int* mm2area_at_maxVal_8_lev;
    int* area_at_maxVal_8_lev;
    int nLevs;              // levels the storage is sized for
    bool bLinkageComputed;  // linkage built for this frame's labelling
    // Levels a whose link records [a][t] and [t][a] (t <= a) the last build
    // wrote, bit a: only those need clearing before the next.
    uint32_t linkedLevels;
    // The level the last build linked through, -1 for every pair.
    int linkedThrough;
    // Per level, the class count the status entries may have been set for
    // since the last status reset: the largest count a labelling opened.
    // The reset clears only those entries.
    int statusExtent[MLEV_MAX_COMPUTED_LEVELS];
    // The labels are as a successful labelling left them: no manual merge,
    // removal or remap since. Each class then lies inside one class of the
    // level below (the noise level's diagonal joins aside).
    bool bLabelsAsLabelled;
} mlev_t;

int vrex_mlev_init(int width, int height, int nLevs_multiLevel, int nLevs, mlev_t* pML);
int vrex_mlev_destroy(mlev_t* pML);
int quantize(int32_t maxV, int32_t minV, int32_t noiseThresh, int L, int32_t* tvec_out,
             uint8_t* pMaxVal_8_level_out);
// inp: Q4 image, row-major; tvec receives the L thresholds; pucInp each
// pixel's level count.
int vrex_mlev(const int32_t* inp, int32_t minV, int32_t maxV, int32_t noiseThresh, int32_t* tvec,
              uint8_t* pucInp, mlev_t* pML);
int vrex_mlev8(const int32_t* inp, int32_t minV, int32_t maxV, int32_t noiseThresh, int32_t* tvec,
               uint8_t* pucInp, mlev_t* pML);
int vrex_mlev_reclass(mlev_t* pML);
int vrex_mlev_remap_sophisticated(int l, const int32_t* input, int computeflag, mlev_t* pML);
// The features of every level 0..L-1 not yet computed, as
// vrex_mlev_remap_sophisticated gives them level by level; gathered through
// the nesting of the classes while the labels are as labelled.
int vrex_mlev_remap_sophisticated_levels(const int32_t* input, mlev_t* pML);
int vrex_mlev_build_linkage(mlev_t* pML);
// Only the records between level through and every level, and each level's
// own: what the frame reads at the noise level. A level outside 0..L-1
// builds every pair.
int vrex_mlev_build_linkage_through(mlev_t* pML, int through);
int vrex_mlev_calculate_mm2Area_on_max8_lev(mlev_t* pML, int currentLevel);
int vrex_mlev_resetStatus(mlev_t* pML);
int vrex_mlev_mergeClass_manual_step1(int lev, int class1, int class2, mlev_t* pML);
int mlev_removeClass_manual_step1(int lev, int class1, mlev_t* pML);
int vrex_mlev_mergeClass_manual_step2(int lev, mlev_t* pML);
int vrex_mlev_remap(int l, mlev_t* pML);
int vrex_mlev_copy(mlev_t* pTargetML, const mlev_t* pSourceML);
int vrex_mlev_remap_shortestDistance(int* result_distX, int* result_distY, int lev, int class1,
                                     int class2, const mlev_t* pML);

#ifdef __cplusplus
}
#endif
