// Every user slot holding a copy of a built-in model (models 1-5), so each is
// scored in full: the stroke benches' worst case of defined user symbols.
#pragma once

#include <string.h>

#include "stroke_models.h"

inline void DefineUserSlots(TrainedModelType& buf) {
    memset(&buf, 0, sizeof(buf));
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        const int m = s + 1;
        buf.vDefinedSymbols[s] = 1;
        HMMParamSetFLOAT& h = buf.vTrainedHMMModel[s];
        memcpy(h.vPrior, g_PriorVectors[m], sizeof(h.vPrior));
        memcpy(h.mTransMat, g_TransmatMatrix[m], sizeof(h.mTransMat));
        memcpy(h.mSObsMat, g_ObsmatMatrix[m], sizeof(h.mSObsMat));
        memcpy(h.vfPathCentroids, g_PathMatrix[m], sizeof(h.vfPathCentroids));
        buf.vTrainedRnqModel[s].nNumStrokes = 1;
        buf.vTrainedRnqModel[s].fTotalTrajLength = 100.0f;
    }
}
