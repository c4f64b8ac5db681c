// Pre-processing of one finished stroke before it joins the collector's
// output: missing touches and frequency shifts counted, the valid samples
// smoothed by a fixed low-pass filter and, when enabled, densified by
// midpoints.
#pragma once

#include "aue/aue_events.h"
#include "aue/aue_internal.h"
#include "stroke_collector.h"

// A coordinate of this value marks a sample the controller missed.
#define STROKE_PREPROC_MISSING_TOUCH (-100)
#define STROKE_PREPROC_MAX_ORDER 10

// 0 accepted, with the processed samples at pStrokeOutput and their count in
// nOutputStrokeLen; 1 rejected.
int Aue_Stroke_Pre_Processing(const StrokeTouchPoint* pStrokeInput, int nInputStrokeLen,
                              const AueNoiseInfo* pNoiseInfo,
                              const StrokeCollectParams* pCollectParams,
                              StrokeTouchPoint* pStrokeOutput, int* nOutputStrokeLen);
