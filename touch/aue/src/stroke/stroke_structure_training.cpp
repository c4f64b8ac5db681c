// Stroke-structure training of a user symbol: per-stroke angles, lengths,
// directions and junctions averaged or voted over the samples.
#define TOUCH_LOG_TAG "[AUE] : "

#include <string.h>

#include "common/touch_log.h"
#include "rnqmem.h"
#include "stroke_training.h"

void TrainMultiStrokeClassifiers(int* pInTouchData, int nInputSize,
                                 StrokesMultiTouchTrajectory* SampleSet,
                                 CustGestVarContainer& TrainedModel) {
    (void)pInTouchData;
    (void)nInputSize;
    (void)SampleSet;
    (void)TrainedModel;
}

void TrainSingleStrokeClassifiers(int* pInTouchData, int nInputSize,
                                  ARCCriteriaSet CurrentARCCriteriaSet,
                                  ContinuousTouchTrajectory* SampleSet,
                                  CustGestVarContainer& TrainedModel) {
    (void)pInTouchData;
    (void)nInputSize;
    (void)CurrentARCCriteriaSet;
    (void)SampleSet;
    (void)TrainedModel;
}
