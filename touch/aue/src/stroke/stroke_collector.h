// The stroke collector: touch samples of consecutive active frames turned
// into the pre-processed strokes of one drawn symbol, or a double tap.
#pragma once

#include <stdint.h>

#include "aue/aue_config.h"
#include "aue/aue_events.h"
#include "aue/aue_internal.h"

// Squared distance up to which two touches of a frame are one finger.
#define STROKE_COLLECT_PEAK_MERGE_DIST2 18225u
// Frames of a stroke whose two touches may be merged.
#define STROKE_COLLECT_MAX_MERGED 2
// Largest spread of a tap's samples.
#define STROKE_COLLECT_TAP_MAX_VARIANCE 149

typedef struct StrokeCollectParams {
    bool bInterpolationEnable;
    int nMaxStrokes;
    int nStrokeLenMax;
    int nStrokeLenMin;
    int nMaxDeltaBetweenStrokes;
    int nDoubleTapMaxClusterLen;
    float nDoubleTapMaxDistance;  // not a number when the pixel pitch is unusable
    int nPreprocFilterOrder;
    float nPreprocFilterCutoff;
    float nPreprocMissingTouchRatioThreshold;
    float nPreprocFreqShiftRatioThreshold;
} StrokeCollectParams;

typedef uint8_t StrokeCollectState;
enum {
    SAMPLE_COLLECTION_NOT_STARTED = 0,
    SAMPLE_COLLECTION_IN_PROGRESS_STROKE = 1,
    SAMPLE_COLLECTION_IN_PROGRESS_ZERO = 2,
    SAMPLE_COLLECTION_ABORTED = 3,
    SAMPLE_COLLECTION_DONE = 4,
    SAMPLE_COLLECTION_DONE_GESTURE = 5
};

typedef struct StrokeCollectCtxt {
    bool bHasMultiTouch;
    int nZeroSampleCount;
    int nMultiPeakCount;
    int nCurrStroke;
    int nCurrStrokeLen;
    int nTotalInputLen;
    int nPostProcOffset;
    StrokeCollectState eState;
    AueNoiseInfo aCurrStrokeNoiseInfo[AUE_STROKE_MAX_POINTS];
    StrokeTouchPoint aCurrStrokeTraj[AUE_STROKE_MAX_POINTS];
    StrokeEvent sStrokeOutput;
    StrokeCollectParams sParams;
} StrokeCollectCtxt;
typedef StrokeCollectCtxt* StrokeCollectHandle;

int Aue_Stroke_Collect_Derive_Params(const StrokeParams* pParams, StrokeCollectParams* pOut);
int Aue_Stroke_Collect_Init(const StrokeCollectParams* pParams, StrokeCollectHandle* pHdl);
// 0, or 2 when a limit is exceeded (nothing changed). The state is kept.
int Aue_Stroke_Collect_Set_Params(StrokeCollectHandle hdl, const StrokeCollectParams* pParams);
int Aue_Stroke_Collect_DeInit(StrokeCollectHandle* pHdl);
void Aue_Stroke_Collect_Reset_Ctxt(StrokeCollectHandle hdl);
// The state the frame leaves the collector in; the output is delivered
// through ppEvent in the two done states.
StrokeCollectState Aue_Stroke_Collect_Proc(StrokeCollectHandle hdl, const StrokeTouchInput* pInput,
                                           StrokeEvent** ppEvent);
