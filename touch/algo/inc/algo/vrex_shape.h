// Shape analysis: an ellipse (axes, orientation, area) per reported finger
// from the image moments of its blob, smoothed per touch ID in eighths, with
// the orientation kept continuous from sample to sample.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_backend_types.h"
#include "algo/vrex_charger_noise.h"
#include "algo/vrex_config.h"
#include "algo/vrex_mlev.h"
#include "algo/vrex_touch_idmap.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_SHAPE_IIR_STEPS 8  // the group delay counts in eighths
#define VREX_SHAPE_DEFAULT_AREA 255

typedef struct vrex_shape_iir_filter_info_type {
    bool enabled;
    int areaFactor;
    int iirGroupDelay;  // weight of the old moments, 0..8
    bool idInitialized[VREX_MAX_TOUCH_IDS];
    int lastOrientation[VREX_MAX_TOUCH_IDS];  // degrees
    int64_t M00Prev[VREX_MAX_TOUCH_IDS];
    int64_t M10Prev[VREX_MAX_TOUCH_IDS];
    int64_t M01Prev[VREX_MAX_TOUCH_IDS];
    int64_t M11Prev[VREX_MAX_TOUCH_IDS];
    int64_t M20Prev[VREX_MAX_TOUCH_IDS];
    int64_t M02Prev[VREX_MAX_TOUCH_IDS];
} vrex_shape_iir_filter_info_type;

int vrex_shapeAnalysis_init(vrex_shape_iir_filter_info_type* pShapeInfo,
                            const vrex_config_shape_analysis_type* cfg);
int vrex_shapeAnalysis_reset(vrex_shape_iir_filter_info_type* pShapeInfo,
                             const vrex_config_shape_analysis_type* cfg);
int vrex_shapeAnalysis_process(vrex_shape_iir_filter_info_type* pShapeInfo,
                               const VREX_TOUCH_IDMAP* touchMap, VREX_BEFilters* pBEf,
                               const mlev_t* mlcc_data,
                               vrex_charger_noise_level_type chargerNoiseLev, bool swap_axes,
                               bool flipX, bool flipY);

#ifdef __cplusplus
}
#endif
