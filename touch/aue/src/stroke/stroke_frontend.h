// The stroke classifier front end: the criteria of the configuration, the
// point list of a trajectory, the detector's result as a symbol id, the
// host's block list, and the five user symbol slots of the model buffer.
#pragma once

#include <stdint.h>

#include "aue/aue_config.h"
#include "aue/aue_events.h"
#include "aue/aue_internal.h"
#include "common/touch_queues.h"
#include "stroke_detector.h"

#define STROKE_CLASSIFIER_BLOCK_LIST_SIZE 40
#define STROKE_CLASSIFIER_POINT_LIST 400
#define STROKE_CLASSIFIER_BUILTIN_FLAGS 14
// Values of the training list of one request (8,640 bytes).
#define STROKE_CLASSIFIER_TRAINING_VALUES 2160
#define STROKE_CLASSIFIER_MAX_SAMPLES 3
#define STROKE_CLASSIFIER_FIRST_USER_ID 513
#define STROKE_CLASSIFIER_LAST_USER_ID 532
#define STROKE_CLASSIFIER_MODEL_SIZE 7520

typedef struct StrokeModel {
    unsigned nModelSize;
    unsigned nModelCnt;
    void* pModelBuffer;
} StrokeModel;

// The training request: up to three recorded samples of one new symbol.
typedef struct StrokeTrngData {
    int32_t nNumSymbols;
    StrokesTouchTrajectory sTouchTrj[STROKE_CLASSIFIER_MAX_SAMPLES];
} StrokeTrngData;

struct StrokeClassifierCtxt {
    PqHandle sFreeSymbolList;   // free slot numbers 0..4, oldest first
    PqHandle sBlockSymbolList;  // disabled symbol ids
    int16_t aGestureTrj[STROKE_CLASSIFIER_POINT_LIST];
    FixSetPublicCriteriaParams_Internal sTestFixParams;
    CustomSetPublicCriteriaParams_Internal sTestCustomPublicParams;
    CustomSetPublicCriteriaParams_Internal sTrngCustomPublicParams;
    uint8_t aGestIncluded[STROKE_CLASSIFIER_BUILTIN_FLAGS];
};
typedef StrokeClassifierCtxt* StrokeClassifierHandle;

int Aue_Stroke_Classifier_Get_Ctxt_Size(void);
int Aue_Stroke_Classifier_Init(StrokeClassifierHandle* pHdl, const StrokeClassifierParams* pParams);
int Aue_Stroke_Classifier_DeInit(StrokeClassifierHandle* pHdl);
int Aue_Stroke_Classifier_Set_Params(StrokeClassifierHandle hdl,
                                     const StrokeClassifierParams* pParams);
int Aue_Stroke_Classifier_Get_Model_Size(StrokeClassifierHandle hdl, StrokeModel* pModel);
int Aue_Stroke_Classifier_Set_Model_Buffer(StrokeClassifierHandle hdl, const StrokeModel* pModel);
int Aue_Stroke_Classifier_Support_Multi_Strokes(StrokeClassifierHandle hdl, uint8_t* pFlag);
// 0 with the symbol id, or 65535 when nothing is recognised or the symbol is
// blocked; 2 (id 65535) for a trajectory whose counts leave its record.
int Aue_Stroke_Classifier_Proc(StrokeClassifierHandle hdl, const StrokesTouchTrajectory* pTrj,
                               int32_t* pSymbolId);
int Aue_Stroke_Classifier_Add_Sym(StrokeClassifierHandle hdl, const StrokeTrngData* pData,
                                  int32_t* pSymbolId);
int Aue_Stroke_Classifier_Delete_Sym(StrokeClassifierHandle hdl, int nSymbolId);
int Aue_Stroke_Classifier_Enable_Sym(StrokeClassifierHandle hdl, int nSymbolId);
int Aue_Stroke_Classifier_Disable_Sym(StrokeClassifierHandle hdl, int nSymbolId);

// Whether a trajectory's counts stay inside its record: 0 to 15 strokes, no
// negative length, 360 samples in all.
bool Aue_Stroke_Trajectory_Fits(const StrokesTouchTrajectory* pTrj);
// The detector's point list of a trajectory in a buffer of 400 values; its
// size, 400 at most.
int Aue_Stroke_Build_Point_List(const StrokesTouchTrajectory* pTrj, int16_t* pList);
int mapToSymbolId(int nEngineIndex);
int32_t symbolValueCompare(void* pValue, ListNode* pNode);
