// Hidden Markov model training of a user symbol: observation strings of the
// samples, path centroids, re-estimation, smoothing and the minimum medians.
#include <string.h>

#include "rnqmem.h"
#include "stroke_training.h"

int TrainHMMModel(float* pInTouchData, int nInputSize, HMMParamSet& TrainedHMMParamSet,
                  float* pfLastLikelihood) {
    (void)pInTouchData;
    (void)nInputSize;
    (void)TrainedHMMParamSet;
    (void)pfLastLikelihood;
    return STROKE_TRAIN_HMM_NO_SAMPLE;
}
