// The twelve built-in stroke models, the quantiser's code vectors, the
// built-in criteria defaults and the maps from a detection result to a
// StrokeSymbolId.
#pragma once

#include "aue/aue_stroke_models.h"

#define STROKE_BUILTIN_MODELS 12
#define STROKE_ENGINE_INDEX_SYMBOLS 16
// Engine index of user slot 0; slot s is reported as s + 15.
#define STROKE_ENGINE_INDEX_USER_FIRST 15

extern const float g_PriorVectors[STROKE_BUILTIN_MODELS][AUE_STROKE_HMM_STATES];
extern const float g_TransmatMatrix[STROKE_BUILTIN_MODELS][AUE_STROKE_HMM_STATES]
                                   [AUE_STROKE_HMM_STATES];
extern const float g_ObsmatMatrix[STROKE_BUILTIN_MODELS][AUE_STROKE_ALPHABET_SIZE]
                                 [AUE_STROKE_HMM_STATES];
extern const float g_MediansMatrix[STROKE_BUILTIN_MODELS][AUE_STROKE_HMM_STATES];
extern const float g_PathMatrix[STROKE_BUILTIN_MODELS][AUE_STROKE_PATH_CENTROIDS][2];
extern const float g_CodeVectors[AUE_STROKE_ALPHABET_SIZE][2];
extern const int g_vPathThresh[STROKE_BUILTIN_MODELS];
extern const float g_distMax[STROKE_BUILTIN_MODELS];
extern const int g_vFlexibilityVar[STROKE_BUILTIN_MODELS];
extern const float g_vfFixSetTrjLens[STROKE_BUILTIN_MODELS];

extern const int g_ModelEngineIndex[STROKE_BUILTIN_MODELS];
// Indexed by engine index + 1.
extern const int g_EngineIndexSymbolId[STROKE_ENGINE_INDEX_SYMBOLS];

// StrokeSymbolId of an engine index: the table for -1..14, the user symbols
// from 15 up, 0xFFFF (no symbol) below -1.
int StrokeEngineIndexToSymbolId(int nEngineIndex);

struct HMMParamSet;

// The only access to the trained-model buffer shared with the host. A slot
// outside 0..4, or no buffer, reads as undefined and is never written.
class Manager {
  public:
    void Init();
    void SetModelPtr(TrainedModelType* pModel);
    int IsGestDefined(int nModelID);
    void GetHMMModel(int nModelID, HMMParamSetFLOAT& pTrainedHMMModel);
    void GetARCModel(int nModelID, CustGestVarContainer& TrainedRnqModel);
    void ResetModel(int nModelID, bool CommitToFile);
    // Training's writers: the HMM in single precision (the slot becomes
    // defined), the stroke structure with GestID = nModelID.
    void SetHMMModel(int nModelID, HMMParamSet* pHMMParamMatrices);
    void SetARCModel(int nModelID, CustGestVarContainer& TrainedRnqModel);
    void ResetAllModels(bool CommitToFile);

    TrainedModelType* m_pTrainedModelSets;

  private:
    bool HasSlot(int nModelID) const;
};
