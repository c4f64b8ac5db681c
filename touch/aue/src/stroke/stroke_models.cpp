// The built-in model values and maps that are fixed for the system, and the
// Manager over the trained-model buffer.
#include "stroke_models.h"

#include <string.h>

#include "stroke_training.h"

// Criteria defaults and reference scaled path lengths, per model index.
const int g_vPathThresh[STROKE_BUILTIN_MODELS] = {4, 3, 3, 3, 3, 3, 4, 1, 4, 4, 1, 4};
const float g_distMax[STROKE_BUILTIN_MODELS] = {0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f,
                                                0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f};
const int g_vFlexibilityVar[STROKE_BUILTIN_MODELS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Models 9 to 11 repeat the lengths of models 6 to 8, the same pairs that share an engine index in
// g_ModelEngineIndex.
const float g_vfFixSetTrjLens[STROKE_BUILTIN_MODELS] = {2.65f, 3.57f, 4.33f, 3.83f, 3.26f, 3.27f,
                                                        2.21f, 3.37f, 3.56f, 2.21f, 3.37f, 3.56f};

// One row per model and one column per state. Each row puts at least 0.96 on state 0, so a gesture
// nearly always starts there. The other entries are tiny but not zero, which keeps their
// logarithms finite.
const float g_PriorVectors[STROKE_BUILTIN_MODELS][AUE_STROKE_HMM_STATES] = {
    {1.0f, 1.003075e-11f, 1.003075e-11f, 1.003075e-11f},
    {1.0f, 5.72737e-12f, 5.899619e-12f, 5.727133e-12f},
    {0.9695537f, 0.03044627f, 5.085195e-11f, 1.921906e-11f},
    {1.0f, 1.880138e-11f, 1.880138e-11f, 1.880138e-11f},
    {1.0f, 1.776341e-11f, 1.751171e-11f, 1.751171e-11f},
    {1.0f, 1.219269e-11f, 1.219269e-11f, 1.219269e-11f},
    {0.96f, 0.04f, 2.905211e-11f, 2.905211e-11f},
    {0.9896878f, 0.01031223f, 5.53726e-12f, 2.336492e-11f},
    {0.9890836f, 0.01091638f, 1.828214e-11f, 1.828214e-11f},
    {1.0f, 2.966647e-11f, 2.966646e-11f, 2.966646e-11f},
    {0.97f, 1.459245e-11f, 7.996471e-12f, 0.03f},
    {1.0f, 2.039002e-11f, 2.039002e-11f, 2.039002e-11f},
};

// Left-to-right models: each state stays or moves to the next; state 3 stays.
const float g_TransmatMatrix[STROKE_BUILTIN_MODELS][AUE_STROKE_HMM_STATES][AUE_STROKE_HMM_STATES] =
    {
        {{0.6951219f, 0.3048781f, 0.0f, 0.0f},
         {0.0f, 0.7058552f, 0.2941448f, 0.0f},
         {0.0f, 0.0f, 0.7711825f, 0.2288175f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.7058477f, 0.2941523f, 0.0f, 0.0f},
         {0.0f, 0.7425747f, 0.2574253f, 0.0f},
         {0.0f, 0.0f, 0.8633013f, 0.1366987f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.6096964f, 0.3903037f, 0.0f, 0.0f},
         {0.0f, 0.8216762f, 0.1783238f, 0.0f},
         {0.0f, 0.0f, 0.8550924f, 0.1449076f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.7635939f, 0.2364061f, 0.0f, 0.0f},
         {0.0f, 0.8345425f, 0.1654575f, 0.0f},
         {0.0f, 0.0f, 0.8535043f, 0.1464957f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.6759385f, 0.3240615f, 0.0f, 0.0f},
         {0.0f, 0.6315632f, 0.3684368f, 0.0f},
         {0.0f, 0.0f, 0.8207876f, 0.1792124f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.7190649f, 0.2809351f, 0.0f, 0.0f},
         {0.0f, 0.7472436f, 0.2527564f, 0.0f},
         {0.0f, 0.0f, 0.8160736f, 0.1839264f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.5016017f, 0.4983983f, 0.0f, 0.0f},
         {0.0f, 2.80566e-32f, 1.0f, 0.0f},
         {0.0f, 0.0f, 0.8227033f, 0.1772968f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.7778894f, 0.2221106f, 0.0f, 0.0f},
         {0.0f, 0.7615739f, 0.2384261f, 0.0f},
         {0.0f, 0.0f, 0.8395494f, 0.1604506f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.6459148f, 0.3540852f, 0.0f, 0.0f},
         {0.0f, 0.5713374f, 0.4286626f, 0.0f},
         {0.0f, 0.0f, 0.8285834f, 0.1714166f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.6376013f, 0.3623987f, 0.0f, 0.0f},
         {0.0f, 0.6697697f, 0.3302303f, 0.0f},
         {0.0f, 0.0f, 0.7781738f, 0.2218262f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.7199137f, 0.2800863f, 0.0f, 0.0f},
         {0.0f, 0.7861856f, 0.2138144f, 0.0f},
         {0.0f, 0.0f, 0.8435473f, 0.1564527f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {{0.7448742f, 0.2551258f, 0.0f, 0.0f},
         {0.0f, 0.8011224f, 0.1988776f, 0.0f},
         {0.0f, 0.0f, 0.7984743f, 0.2015257f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
};

const float g_MediansMatrix[STROKE_BUILTIN_MODELS][AUE_STROKE_HMM_STATES] = {
    {0.03353659f, 0.042651f, 0.08237429f, 0.01051048f},
    {0.01322227f, 0.02188114f, 0.02870672f, 0.01162739f},
    {0.01741483f, 0.01230696f, 0.02173614f, 0.02710355f},
    {0.1985811f, 0.03888252f, 0.06006302f, 0.04508565f},
    {0.1166621f, 0.05158115f, 0.03853067f, 0.02258058f},
    {0.02528416f, 0.05813397f, 0.01287485f, 0.02674082f},
    {0.0103833f, 0.07398616f, 0.01772968f, 0.01966483f},
    {0.008976996f, 0.004768521f, 0.004813519f, 0.006624053f},
    {0.1244325f, 0.05309388f, 0.02914082f, 0.02674881f},
    {0.1195898f, 0.006604607f, 0.02023342f, 0.01151587f},
    {0.002887487f, 0.01763418f, 0.01290332f, 0.007999872f},
    {0.0484739f, 0.05170817f, 0.04025806f, 0.03369565f},
};

// Code vector k stands for the alphabet character '0' + k.
const float g_CodeVectors[AUE_STROKE_ALPHABET_SIZE][2] = {
    {0.3671635f, 0.9674559f},  {0.8657518f, 0.8634761f},  {0.1852354f, 0.4278688f},
    {0.5774068f, 0.1364077f},  {0.01834752f, 0.9817404f}, {0.7295815f, 0.17384f},
    {0.2337132f, 0.5726423f},  {0.1574184f, 0.07558096f}, {0.2335869f, 0.9060616f},
    {0.9537155f, 0.2458464f},  {0.497755f, 0.3786106f},   {0.9658054f, 0.9759876f},
    {0.6726508f, 0.9499714f},  {0.7036285f, 0.02578728f}, {0.7954417f, 0.9547332f},
    {0.154312f, 0.2842636f},   {0.3207553f, 0.328181f},   {0.9664267f, 0.6311366f},
    {0.1957476f, 0.7017866f},  {0.7948092f, 0.02778362f}, {0.8087656f, 0.3257277f},
    {0.5666075f, 0.9656644f},  {0.03247415f, 0.7856423f}, {0.03173189f, 0.2496011f},
    {0.03200132f, 0.6912015f}, {0.969216f, 0.1155021f},   {0.4746795f, 0.2308607f},
    {0.6897876f, 0.6447457f},  {0.9709348f, 0.7650733f},  {0.1007688f, 0.968566f},
    {0.9654712f, 0.3831903f},  {0.7377014f, 0.8225663f},  {0.8907515f, 0.02235726f},
    {0.5059125f, 0.0378686f},  {0.9697129f, 0.5129055f},  {0.5046365f, 0.5214541f},
    {0.2477049f, 0.1890811f},  {0.5389664f, 0.658259f},   {0.294266f, 0.05653497f},
    {0.04542365f, 0.4723259f}, {0.4135411f, 0.05117936f}, {0.4747478f, 0.842485f},
    {0.04557666f, 0.8795574f}, {0.6339074f, 0.3115823f},  {0.9859005f, 0.01709897f},
    {0.8661195f, 0.1574896f},  {0.8474763f, 0.7026258f},  {0.04364312f, 0.364716f},
    {0.4594721f, 0.9760303f},  {0.2774907f, 0.9828534f},  {0.3759721f, 0.4891589f},
    {0.02835344f, 0.1458006f}, {0.5999361f, 0.7996289f},  {0.3186857f, 0.8120494f},
    {0.6320161f, 0.4665067f},  {0.04657231f, 0.5818449f}, {0.01484442f, 0.03307845f},
    {0.3908765f, 0.6603964f},  {0.3790117f, 0.1612472f},  {0.7998914f, 0.5036725f},
    {0.980759f, 0.8707311f},   {0.6053276f, 0.02428335f}, {0.1799102f, 0.9725932f},
    {0.1521296f, 0.8378059f},
};

// Model index -> engine index.
const int g_ModelEngineIndex[STROKE_BUILTIN_MODELS] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9};

// Engine index + 1 -> StrokeSymbolId; 0xFFFF is no symbol.
const int g_EngineIndexSymbolId[STROKE_ENGINE_INDEX_SYMBOLS] = {
    0xFFFF, 0xFFFF, 270, 271, 268, 268, 273, 274, 272, 258, 269, 264, 265, 266, 267, 0xFFFF};

// The table is shifted by one so that -1, no match, can be looked up as entry 0. Model 0 has
// engine index 1, reads entry 2 and gives 270; models 2 and 3 have engine indexes 3 and 4 and both
// give 268. Indexes of user symbols are computed instead: 15 + 498 = 513, the first user id.
int StrokeEngineIndexToSymbolId(int nEngineIndex) {
    // This test must come before the table access, since the table has no entries for user
    // symbols. The mask keeps the id within 16 bits.
    if (nEngineIndex >= STROKE_ENGINE_INDEX_USER_FIRST) return (nEngineIndex + 498) & 0xFFFF;
    // Anything below -1 would read in front of the table, so it is answered with the "no symbol"
    // value directly.
    if (nEngineIndex < -1) return 0xFFFF;
    return g_EngineIndexSymbolId[nEngineIndex + 1];
}

// Does not touch the buffer pointer; a buffer is attached only through SetModelPtr.
void Manager::Init() {}

// Keeps the pointer and copies nothing, so the buffer must stay valid for as long as the Manager
// uses it, and later changes to a slot go straight into it. A null pointer detaches the buffer,
// after which the slot methods do nothing.
void Manager::SetModelPtr(TrainedModelType* pModel) {
    m_pTrainedModelSets = pModel;
}

// The common guard of the methods that take a model id. It accepts an id from 0 up to the slot
// count, exclusive, and only while a buffer is attached; whether the slot holds a trained symbol
// is a separate question for IsGestDefined.
bool Manager::HasSlot(int nModelID) const {
    return m_pTrainedModelSets != nullptr && nModelID >= 0 && nModelID < AUE_STROKE_USER_SLOTS;
}

// Returns the flag as it stands in the buffer. SetHMMModel sets it to 1 and ResetModel to 0; a
// missing buffer or an invalid id reads as undefined.
int Manager::IsGestDefined(int nModelID) {
    if (!HasSlot(nModelID)) return 0;
    return m_pTrainedModelSets->vDefinedSymbols[nModelID];
}

// Copies the whole slot without looking at its defined flag, so a slot that was reset yields
// zeros. With an invalid id the output is left untouched, and the caller cannot tell this from the
// call itself.
void Manager::GetHMMModel(int nModelID, HMMParamSetFLOAT& pTrainedHMMModel) {
    if (!HasSlot(nModelID)) return;
    pTrainedHMMModel = m_pTrainedModelSets->vTrainedHMMModel[nModelID];
}

// Copies only the fields that count for the stored number of strokes. The remaining array entries
// of the destination keep their earlier contents, so a caller that reuses a container must not
// read past the strokes.
void Manager::GetARCModel(int nModelID, CustGestVarContainer& TrainedRnqModel) {
    if (!HasSlot(nModelID)) return;
    const CustGestVarContainer& src = m_pTrainedModelSets->vTrainedRnqModel[nModelID];
    TrainedRnqModel.GestID = src.GestID;
    TrainedRnqModel.nNumStrokes = src.nNumStrokes;
    TrainedRnqModel.fTotalTrajLength = src.fTotalTrajLength;
    // Angles, relative positions and stroke directions are copied only for two or more strokes;
    // below that, the first length is the only array value taken over.
    if (src.nNumStrokes >= 2) {
        // The count comes from the host's buffer: never past the stroke arrays.
        int n = src.nNumStrokes < AUE_STROKE_MAX_STROKES ? src.nNumStrokes : AUE_STROKE_MAX_STROKES;
        for (int i = 0; i < n; ++i) {
            TrainedRnqModel.aTrainedStrokeAngles[i] = src.aTrainedStrokeAngles[i];
            TrainedRnqModel.aTrainedTrajLength[i] = src.aTrainedTrajLength[i];
            TrainedRnqModel.aTrainedRelPos[i] = src.aTrainedRelPos[i];
            TrainedRnqModel.aTrainedStrokeSeq[i] = src.aTrainedStrokeSeq[i];
        }
    } else {
        // Also reached with a count of 0, as after ResetModel, where the length read is 0 as well.
        TrainedRnqModel.aTrainedTrajLength[0] = src.aTrainedTrajLength[0];
    }
}

// Empties one slot in place, both the Markov model and the stroke data, and then marks it
// undefined. The second parameter has no effect: the change is made in the attached buffer and
// nothing is written elsewhere.
void Manager::ResetModel(int nModelID, bool CommitToFile) {
    (void)CommitToFile;
    if (!HasSlot(nModelID)) return;
    memset(&m_pTrainedModelSets->vTrainedHMMModel[nModelID], 0, sizeof(HMMParamSetFLOAT));
    // The relative positions and stroke directions stay in the buffer.
    CustGestVarContainer& slot = m_pTrainedModelSets->vTrainedRnqModel[nModelID];
    // Zero is also the id of the first slot, so GestID cannot show that a slot is empty;
    // vDefinedSymbols is what tells the two apart.
    slot.GestID = 0;
    slot.nNumStrokes = 0;
    slot.fTotalTrajLength = 0.0f;
    memset(slot.aTrainedStrokeAngles, 0, sizeof(slot.aTrainedStrokeAngles));
    memset(slot.aTrainedTrajLength, 0, sizeof(slot.aTrainedTrajLength));
    // This flag is what makes the slot count as empty for IsGestDefined; the Get methods would
    // still read the cleared values.
    m_pTrainedModelSets->vDefinedSymbols[nModelID] = 0;
}

// Stores the double precision result of training as floats, the form the buffer holds. Without a
// slot or a source, nothing is changed and no error is reported, so a caller that needs to know
// can ask IsGestDefined.
void Manager::SetHMMModel(int nModelID, HMMParamSet* pHMMParamMatrices) {
    if (!HasSlot(nModelID) || pHMMParamMatrices == nullptr) return;
    const HMMParamSet& src = *pHMMParamMatrices;
    HMMParamSetFLOAT& dst = m_pTrainedModelSets->vTrainedHMMModel[nModelID];
    for (int i = 0; i < AUE_STROKE_HMM_STATES; ++i)
        dst.vPrior[i] = static_cast<float>(src.vPrior[i]);
    // The medians are floats on both sides, so their bytes can be copied; the double arrays need a
    // conversion for each element.
    memcpy(dst.vectMinMedians, src.vectMinMedians, sizeof(dst.vectMinMedians));
    for (int i = 0; i < AUE_STROKE_HMM_STATES; ++i)
        for (int j = 0; j < AUE_STROKE_HMM_STATES; ++j)
            dst.mTransMat[i][j] = static_cast<float>(src.mTransMat[i][j]);
    // The narrowing keeps the small values Smoother gives to empty rows: with 64 symbols and 4
    // states they are at least 1e-15 / 256, about 4e-18, far above the smallest normal float of
    // about 1e-38.
    for (int c = 0; c < AUE_STROKE_ALPHABET_SIZE; ++c)
        for (int s = 0; s < AUE_STROKE_HMM_STATES; ++s)
            dst.mSObsMat[c][s] = static_cast<float>(src.mSObsMat[c][s]);
    memcpy(dst.vfPathCentroids, src.vfPathCentroids, sizeof(dst.vfPathCentroids));
    // Set last, after all the parameters are in place. Only this method marks a slot as defined;
    // SetARCModel does not, so a slot given stroke data alone still counts as empty.
    m_pTrainedModelSets->vDefinedSymbols[nModelID] = 1;
}

// The counterpart of GetARCModel, with the same split by stroke count. Entries beyond the strokes
// copied are not cleared, so values of an earlier symbol can remain there and mean nothing.
void Manager::SetARCModel(int nModelID, CustGestVarContainer& TrainedRnqModel) {
    if (!HasSlot(nModelID)) return;
    CustGestVarContainer& dst = m_pTrainedModelSets->vTrainedRnqModel[nModelID];
    const CustGestVarContainer& src = TrainedRnqModel;
    if (src.nNumStrokes > 1) {
        // Limits the copy to the size of the arrays on both sides, whatever count the source
        // carries.
        const int n =
            src.nNumStrokes < AUE_STROKE_MAX_STROKES ? src.nNumStrokes : AUE_STROKE_MAX_STROKES;
        for (int k = 0; k < n; ++k) {
            dst.aTrainedStrokeAngles[k] = src.aTrainedStrokeAngles[k];
            dst.aTrainedTrajLength[k] = src.aTrainedTrajLength[k];
            dst.aTrainedRelPos[k] = src.aTrainedRelPos[k];
            dst.aTrainedStrokeSeq[k] = src.aTrainedStrokeSeq[k];
        }
    } else {
        dst.aTrainedTrajLength[0] = src.aTrainedTrajLength[0];
    }
    // The id is taken from the slot rather than from the source, so the two always agree after a
    // store.
    dst.GestID = nModelID;
    dst.nNumStrokes = src.nNumStrokes;
    dst.fTotalTrajLength = src.fTotalTrajLength;
}

// Goes through ResetModel for each slot, so relative positions and stroke directions remain in the
// buffer here too. Without a buffer each call returns at once.
void Manager::ResetAllModels(bool CommitToFile) {
    (void)CommitToFile;
    for (int i = 0; i < AUE_STROKE_USER_SLOTS; ++i) ResetModel(i, false);
}
