// The stroke detector: the criteria of one detection, the views of the point
// list, the HMM passes over the built-in and the user models, and the
// geometric and stroke-structure confirmations of the winner.
#define TOUCH_LOG_TAG "[AUE_UIMG] : "

#include "stroke_detector.h"

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "rnqmem.h"
#include "stroke_models.h"
#include "stroke_scoring.h"
#include "stroke_structure.h"
#include "stroke_training.h"

namespace {

constexpr uint8_t kTraceArea = 0xA1;
constexpr uint8_t kTraceFile = 8;
constexpr int kStates = AUE_STROKE_HMM_STATES;
constexpr int kCentroids = AUE_STROKE_PATH_CENTROIDS;
// Counted in values, not points: DetectGesture refuses fewer than five x, y pairs.
constexpr int kMinWindow = 10;
constexpr int kMaxCopied = STROKE_DETECTOR_MAX_VALUES - 2;  // at most 199 points
constexpr float kNoLikelihood = -1e10f;

// x 100, truncated; log-likelihoods are negative, so the value goes through
// a signed word, and values no word holds are pinned.
uint32_t Hundredths(float v) {
    const float p = v * 100.0f;
    if (!(p == p)) return 0;
    // 2147483520 is the largest float below 2^31; casting a value outside the int32 range would be
    // undefined, hence the pinning. A value of -12.345 becomes -1234 and is traced as 0xFFFFFB2E.
    if (p >= 2147483520.0f) return 0x7FFFFFFFu;
    if (p <= -2147483520.0f) return 0x80000000u;
    return static_cast<uint32_t>(static_cast<int32_t>(p));
}

// Returns 0 to 4, the number of states whose median reaches its own minimum. DetectGesture holds
// this count against 4 minus the flexibility, so a flexibility of 1 accepts three good states.
int CountStates(const float* medians, const float* minimum) {
    int k = 0;
    for (int j = 0; j < kStates; ++j)
        if (medians[j] >= minimum[j]) ++k;
    return k;
}

void TraceStates(const float* medians, const float* minimum) {
    for (int j = 0; j < kStates; ++j) {
        KytDebugData_uImg(kTraceArea, kTraceFile, 0x10, static_cast<uint32_t>(j));
        KytDebugData_uImg(kTraceArea, kTraceFile, 0x11, Hundredths(medians[j]));
        KytDebugData_uImg(kTraceArea, kTraceFile, 0x12, Hundredths(minimum[j]));
    }
}

// Drops every marker value; the rest are the x, y pairs of all strokes.
int ConvertToHMMFormatDETECT(const int16_t* touchData, int inputSize, int16_t* out) {
    int n = 0;
    for (int i = 0; i < inputSize && i < STROKE_DETECTOR_MAX_VALUES; ++i) {
        // Skipping the markers joins the strokes into one path without lifts; the stroke bounds
        // survive only in the multi-stroke view. The output never outgrows the input, so room for
        // STROKE_DETECTOR_MAX_VALUES values is enough.
        if (touchData[i] == STROKE_LIST_END_MARKER || touchData[i] == STROKE_END_MARKER) continue;
        out[n++] = touchData[i];
    }
    return n;
}

}  // namespace

void SetFixSetPublicCriteriaParams(FixSetPublicCriteriaParams& FixSetPublicParams,
                                   MCCCriteriaSet& CurrentMCCCriteriaSet) {
    // This flag makes RnqEvaluateSingleInput replace the built-in defaults loaded by init with the
    // values copied here.
    CurrentMCCCriteriaSet.bSetFixCriteria = 1;
    for (int i = 0; i < STROKE_BUILTIN_MODELS; ++i) {
        CurrentMCCCriteriaSet.vFixSet_DistMax[i] = FixSetPublicParams.vDistMax[i];
        CurrentMCCCriteriaSet.vFixSet_PathThresh[i] = FixSetPublicParams.vPathThresh[i];
        CurrentMCCCriteriaSet.vFixSet_FlexibilityVar[i] = FixSetPublicParams.vFlexibilityVar[i];
    }
}

// A user slot has two sets of limits; DetectGesture reads the single ones for a one-stroke sample
// and the multi ones otherwise.
void SetCustomSetPublicCriteriaParams(CustomSetPublicCriteriaParams& CustomSetPublicParams,
                                      MCCCriteriaSet& CurrentMCCCriteriaSet) {
    const CustomSetPublicCriteriaParams& c = CustomSetPublicParams;
    MCCCriteriaSet& m = CurrentMCCCriteriaSet;
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        m.vCustomSingle_DistMax[s] = c.vCustomSingle_DistMax[s];
        m.vCustomSingle_PathThresh[s] = c.vCustomSingle_PathThresh[s];
        m.vCustomSingle_FlexibilityVar[s] = c.vCustomSingle_FlexibilityVar[s];
        m.vCustomMulti_DistMax[s] = c.vCustomMulti_DistMax[s];
        m.vCustomMulti_PathThresh[s] = c.vCustomMulti_PathThresh[s];
        m.vCustomMulti_FlexibilityVar[s] = c.vCustomMulti_FlexibilityVar[s];
    }
}

void SetCustomSetPrivateCriteriaParams(CustomSetPrivateCriteriaParams& CustomSetPrivateParams,
                                       ARCCriteriaSet& CurrentARCCriteriaSet) {
    const CustomSetPrivateCriteriaParams& p = CustomSetPrivateParams;
    ARCCriteriaSet& a = CurrentARCCriteriaSet;
    a.nAcceptAngleRange = p.nAcceptAngleRange;
    a.nMultiStrokePercentAcceptTotalTrajLength = p.nMultiStrokePercentAcceptTotalTrajLength;
    a.nFixSetPercentAcceptTotalTrajLength = p.nFixSetPercentAcceptTotalTrajLength;
    a.nPercentMissStrokesAcceptThreshold = p.nPercentMissStrokesAcceptThreshold;
    a.nPercentMissingDirectionControlAcceptThreshold =
        p.nPercentMissingDirectionControlAcceptThreshold;
    a.nSingleStrokePercentAcceptTotalTrajLength = p.nSingleStrokePercentAcceptTotalTrajLength;
}

// Puts a detector whose memory may hold leftovers into a known state. The thresholds come from the
// built-in tables, so SetSensParams has to run afterwards to take effect. nTotalNumDatapoints is
// ignored and ErrorFlag is always set to 0.
void GestureDetectorTrajectory::init(int& ErrorFlag, int nTotalNumDatapoints, uint8_t* gest_list) {
    (void)nTotalNumDatapoints;
    m_nParam_Min_InspWindowSize = kMinWindow;
    for (int k = 0; k < AUE_STROKE_ALPHABET_SIZE; ++k)
        HMMAlphabet.Vector[k] = static_cast<char>('0' + k);
    HMMAlphabet.nLength = AUE_STROKE_ALPHABET_SIZE;
    for (int i = 0; i < STROKE_BUILTIN_MODELS; ++i) {
        m_vPathThresh[i] = g_vPathThresh[i];
        m_distMax[i] = g_distMax[i];
        m_vFlexibilityVar[i] = g_vFlexibilityVar[i];
    }
    // The index may hold anything a previous user left; clear all values.
    if (m_nInputIndex < 0 || m_nInputIndex > STROKE_DETECTOR_MAX_VALUES)
        m_nInputIndex = STROKE_DETECTOR_MAX_VALUES;
    // Clears up to m_nInputIndex, which is why the index is brought into range first.
    ResetDetected();
    ErrorFlag = 0;
    SetIncludedGests(gest_list);
}

void GestureDetectorTrajectory::SetSensParams(const int* c_vPathThresh, const float* c_distMax,
                                              const int* c_vFlexibilityVar) {
    for (int i = 0; i < STROKE_BUILTIN_MODELS; ++i) {
        m_vPathThresh[i] = c_vPathThresh[i];
        m_distMax[i] = c_distMax[i];
        m_vFlexibilityVar[i] = c_vFlexibilityVar[i];
        TLOG(TOUCH_LOG_MED, "m_distMax[%d]: %f, m_vPathThresh[%d]: %d, m_vFlexibilityVar[%d]: %d",
             i, static_cast<double>(m_distMax[i]), i, m_vPathThresh[i], i, m_vFlexibilityVar[i]);
    }
}

// Reads STROKE_BUILTIN_MODELS bytes, so the reference that RnqEvaluateSingleInput passes on must
// be the first element of such an array. A null list switches off the built-in models.
void GestureDetectorTrajectory::SetIncludedGests(uint8_t* gest_list) {
    if (gest_list == nullptr) {
        memset(gest_included, 0, sizeof(gest_included));
        return;
    }
    for (int i = 0; i < STROKE_BUILTIN_MODELS; ++i) gest_included[i] = gest_list[i];
}

// Zeroes just the used front of the buffer, so m_nInputIndex must still tell how much was written
// when this runs.
void GestureDetectorTrajectory::ResetDetected() {
    for (int i = 0; i < m_nInputIndex && i < STROKE_DETECTOR_MAX_VALUES; ++i)
        m_vectCurrentTraj[i] = 0.0f;
    m_nInputIndex = 0;
}

// Nothing is freed: the detector lives in the working heap and is used again, so only the symbol
// sequence is emptied.
void GestureDetectorTrajectory::deinit() {
    m_Out_seq[0] = 0;
}

// Runs one detection: copies the pairs, lets DetectGesture pick a winner, puts it through the
// heuristic check and translates it to an engine index. The three pointers are stored for
// DetectGesture, so their targets must stay alive during the call. A result of -1 means no match.
int GestureDetectorTrajectory::Process(GestureDetectorParams sParams, int16_t* CoordTraj,
                                       int nLength, StrokesMultiTouchTrajectory* TrajectorySample,
                                       ARCCriteriaSet* pCurrentARCCriteriaSet,
                                       MCCCriteriaSet* pCurrentMCCCriteriaSet) {
    m_pCurrentSMTrajectory = TrajectorySample;
    m_pCurrentARCCriteriaSet = pCurrentARCCriteriaSet;
    m_pCurrentMCCCriteriaSet = pCurrentMCCCriteriaSet;

    // The window comes from configuration; only five entries exist.
    int nCandidates = sParams.PARAM_BESTMATCH_WINDOW_SIZE;
    if (nCandidates > STROKE_BESTMATCH_MAX) nCandidates = STROKE_BESTMATCH_MAX;
    int BestMatches[STROKE_BESTMATCH_MAX];
    float BestLikelihoods[STROKE_BESTMATCH_MAX];
    for (int i = 0; i < STROKE_BESTMATCH_MAX; ++i) {
        BestMatches[i] = -1;
        BestLikelihoods[i] = kNoLikelihood;
    }

    int copied = 0;
    // Copies whole pairs only: with nLength of 7, six values are taken and the odd last one is
    // left out.
    while (copied < kMaxCopied && copied + 1 < nLength) {
        m_vectCurrentTraj[copied] = static_cast<float>(CoordTraj[copied]);
        m_vectCurrentTraj[copied + 1] = static_cast<float>(CoordTraj[copied + 1]);
        copied += 2;
    }
    m_nInputIndex = copied;

    const int gestBestMatch = DetectGesture(sParams, CoordTraj, BestMatches, BestLikelihoods);
    TLOG(TOUCH_LOG_MED, "DetectGesture: gestBestMatch = %d", gestBestMatch);

    int result = gestBestMatch;
    const float window = static_cast<float>(sParams.RNQSETTING_LIKELIHOOD_WINDOW);
    for (int i = 0; i < nCandidates; ++i) {
        // DetectGesture writes only entry 0, whose distance to itself is 0, so a positive window
        // admits it. The other entries keep -1 and -1e10, far outside an ordinary window once a
        // model has matched.
        float d = BestLikelihoods[i] - BestLikelihoods[0];
        if (d < 0.0f) d = -d;
        if (!(window > d)) continue;
        const int r = EvalHeuristicaly(BestMatches[i], m_vectCurrentTraj, nLength / 2);
        // The first candidate not turned down ends the search; if each one evaluated is turned
        // down, the result is -1.
        result = r;
        if (r != -1) break;
    }
    TLOG(TOUCH_LOG_MED, "DetectGesture: After Heuristic BestMatch = %d", result);
    KytDebugData_uImg(kTraceArea, kTraceFile, 0x30, static_cast<uint32_t>(result));

    // Built-in winners are still table indices here. User winners already carry
    // STROKE_ENGINE_INDEX_USER_FIRST plus the slot and are left as they are.
    if (result >= 0 && result < STROKE_BUILTIN_MODELS) result = g_ModelEngineIndex[result];
    ResetDetected();
    return result;
}

// Scores the copied trajectory against the built-in models, then the user slots, and keeps one
// winner. Both passes share bestLik, so a user model has to beat the bar the built-in pass left.
// Only the first entries of BestMatches and BestLikelihoods are written.
int GestureDetectorTrajectory::DetectGesture(GestureDetectorParams sParams, int16_t* CoordTraj,
                                             int* BestMatches, float* BestLikelihoods) {
    GestureDetectorParams params = sParams;
    params.PARAM_BESTMATCH_WINDOW_SIZE = 1;
    float bestLik = kNoLikelihood;
    int bestStates = -1;
    int best = -1;
    float medians[kStates] = {0.0f, 0.0f, 0.0f, 0.0f};

    const int n = m_nInputIndex;
    const int P = n / 2;
    if (n < m_nParam_Min_InspWindowSize) {
        BestMatches[0] = -1;
        BestLikelihoods[0] = kNoLikelihood;
        return -1;
    }

    float avg = 0.0f;
    int nOut = 0;
    // Scaling has to come first, since the symbol mapping and the later CheckPath calls both work
    // on m_vectCurrentTraj. CoordTraj stays as the raw input for the length check.
    ReloscaleFullScaling(m_vectCurrentTraj, P, &avg);
    MapTrajectoryOverCodeVectors(m_vectCurrentTraj, P, &g_CodeVectors[0][0],
                                 AUE_STROKE_ALPHABET_SIZE, HMMAlphabet, DetectGesture_vExtractedSeq,
                                 XSeq);
    RemoveConsecRepeats(XSeq, P, m_Out_seq, nOut);

    const int strokes = m_pCurrentSMTrajectory != nullptr ? m_pCurrentSMTrajectory->nNumStrokes : 0;
    // Built-in models are tried only on samples of at most one stroke. An absent multi-stroke view
    // counts as zero strokes and is let in too.
    if (strokes <= 1 && n >= 2 && n <= STROKE_DETECTOR_MAX_VALUES - 1 &&
        params.RNQSETTING_ENGINE_FIXSET_IN != 0) {
        for (int i = 0; i < STROKE_BUILTIN_MODELS; ++i) {
            if (gest_included[i] == 0) continue;
            TLOG(TOUCH_LOG_MED, "DetectGesture: gest_included[%d] accepted", i);
            KytDebugData_uImg(kTraceArea, kTraceFile, 0x00, static_cast<uint32_t>(i));
            const float L = ViterbiMedianFLOAT(m_Out_seq, nOut, i, HMMAlphabet,
                                               &ViterbiWorkingMemory, medians, nullptr);
            const int K = CountStates(medians, g_MediansMatrix[i]);
            const int M =
                CheckPath(m_vectCurrentTraj, P, &g_PathMatrix[i][0][0], kCentroids, m_distMax[i]);
            TraceStates(medians, g_MediansMatrix[i]);
            KytDebugData_uImg(kTraceArea, kTraceFile, 0x20, Hundredths(L));
            KytDebugData_uImg(kTraceArea, kTraceFile, 0x21, static_cast<uint32_t>(K));
            KytDebugData_uImg(kTraceArea, kTraceFile, 0x22, static_cast<uint32_t>(M));
            KytDebugData_uImg(
                kTraceArea, kTraceFile, 0x23,
                static_cast<uint16_t>(Hundredths(static_cast<float>(m_vFlexibilityVar[i]))));
            KytDebugData_uImg(kTraceArea, kTraceFile, 0x24,
                              static_cast<uint32_t>(m_vPathThresh[i]));
            TLOG(TOUCH_LOG_MED,
                 "DetectGesture: fCurrLik = %f, nRightStateCounter = %d, nSymbMet = %d",
                 static_cast<double>(L), K, M);
            TLOG(TOUCH_LOG_MED, "DetectGesture: Flexibility = %d, PathThresh = %d",
                 m_vFlexibilityVar[i], m_vPathThresh[i]);
            // Criteria come from configuration: compare wide, so no value overflows.
            if (static_cast<long long>(K) < 4LL - m_vFlexibilityVar[i]) continue;
            // The threshold is the number of centroids out of twelve that may be missed: 3 asks
            // for at least 9.
            const bool paths = static_cast<long long>(M) >= 12LL - m_vPathThresh[i];
            // A model takes the lead by a higher likelihood, or by more good states if enough
            // centroids are met. The second way can lower the bar: from -40 with 3 states, a model
            // at -55 with 4 states takes over, and a later one needs only to beat -55.
            if (L > bestLik || (K > bestStates && paths)) {
                bestLik = L;
                bestStates = K;
                best = i;
                TLOG(TOUCH_LOG_MED, "DetectGesture: nStateCounterVector[%d] = %d", 0, K);
            }
        }
    }

    // The length checks of one detection all measure the same trajectory:
    // it is measured once, at the first check.
    float length = 0.0f;
    bool measured = false;
    // TrainedRnqModel is read at the time of the call, so a user slot's model must be loaded
    // before asking. The criteria pointer is dereferenced here, which is why both uses sit behind
    // a null test. Without the working heap the answer is no.
    auto lengthAccepts = [&](int gest) {
        if (rnqmem_get() == nullptr) return false;
        if (!measured) {
            length = SingleStrokeLength(CoordTraj, n);
            measured = true;
        }
        return AcceptSingleStrokeLength(length, gest, STROKE_BUILTIN_MODELS, g_vfFixSetTrjLens,
                                        TrainedRnqModel, *m_pCurrentARCCriteriaSet) != 0;
    };
    // The length check numbers built-in models from 1, hence best + 1. Only the winner is
    // measured; if its length is refused, no built-in runner-up steps in.
    if (best >= 0 && m_pCurrentARCCriteriaSet != nullptr && !lengthAccepts(best + 1))
        best = -1;  // the rejected model's likelihood stays the bar
    TLOG(TOUCH_LOG_MED, "nBestMatch[%d]= %d", 0, best);

    // The user models are reached through the working heap. If it or either criteria set is
    // absent, the built-in result stands.
    sRnqmemHeap* heap = rnqmem_get();
    if (heap != nullptr && m_pCurrentMCCCriteriaSet != nullptr &&
        m_pCurrentARCCriteriaSet != nullptr) {
        Manager& manager = heap->manager_instance;
        const MCCCriteriaSet& mcc = *m_pCurrentMCCCriteriaSet;
        for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
            if (!manager.IsGestDefined(s)) continue;
            manager.GetHMMModel(s, TrainedHMMModel);
            manager.GetARCModel(s, TrainedRnqModel);
            // Length and stroke count are compared ahead of the Viterbi scoring, so a slot that
            // fails either one is never scored.
            if (strokes == 1 && !lengthAccepts(s + STROKE_ENGINE_INDEX_USER_FIRST)) continue;
            if (TrainedRnqModel.nNumStrokes != strokes) continue;
            const float L = ViterbiMedianFLOAT(m_Out_seq, nOut, -1, HMMAlphabet,
                                               &ViterbiWorkingMemory, medians, &TrainedHMMModel);
            const int K = CountStates(medians, TrainedHMMModel.vectMinMedians);
            const bool single = strokes == 1;
            const float distMax =
                single ? mcc.vCustomSingle_DistMax[s] : mcc.vCustomMulti_DistMax[s];
            const int pathThresh =
                single ? mcc.vCustomSingle_PathThresh[s] : mcc.vCustomMulti_PathThresh[s];
            const int flex =
                single ? mcc.vCustomSingle_FlexibilityVar[s] : mcc.vCustomMulti_FlexibilityVar[s];
            // The centroids are counted only for a slot the other two
            // criteria let through.
            if (static_cast<long long>(K) >= 4LL - flex && L > bestLik &&
                static_cast<long long>(CheckPath(m_vectCurrentTraj, P,
                                                 &TrainedHMMModel.vfPathCentroids[0][0], kCentroids,
                                                 distMax)) >= 12LL - pathThresh) {
                // Unlike in the built-in pass, states, likelihood and centroids must all agree
                // here. The likelihood comparison is strict, so on a tie the earlier match stays.
                bestLik = L;
                best = s + STROKE_ENGINE_INDEX_USER_FIRST;
            }
        }
    }

    BestMatches[0] = best;
    BestLikelihoods[0] = bestLik;
    return best;
}

// Entry for detection: builds the stroke-structure criteria from sCGSettings and passes on to the
// overload that does the work.
int RnqEvaluateSingleInput(int16_t* touchData, int inputSize,
                           FixSetPublicCriteriaParams& FixSetPublicParams,
                           CustomSetPublicCriteriaParams& CustomSetPublicParams,
                           uint8_t& gest_included) {
    const RnqSettings& cg = FixSetPublicParams.sCGSettings;
    CustomSetPrivateCriteriaParams priv = {
        .nAcceptAngleRange = cg.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE,
        .nMultiStrokePercentAcceptTotalTrajLength =
            cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_ACCEPT_TOTAL_TRAJ_LENGTH,
        .nFixSetPercentAcceptTotalTrajLength = cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH,
        .nPercentMissStrokesAcceptThreshold =
            cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH,
        .nPercentMissingDirectionControlAcceptThreshold =
            cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH,
        .nSingleStrokePercentAcceptTotalTrajLength =
            cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION,
    };
    return RnqEvaluateSingleInput(touchData, inputSize, FixSetPublicParams, CustomSetPublicParams,
                                  priv, gest_included);
}

// Training passes its own stroke-structure criteria; detection derives them.
int RnqEvaluateSingleInput(short* touchData, int inputSize,
                           FixSetPublicCriteriaParams_Internal& FixSetPublicParams,
                           CustomSetPublicCriteriaParams_Internal& CustomSetPublicParams,
                           CustomSetPrivateCriteriaParams_Internal& CustomSetPrivateParams,
                           unsigned char& gest_included) {
    // The criteria, both views of the list and the detector itself sit in this heap object, so
    // calls sharing it must not overlap. A missing heap or list gives -1, the same as no match.
    sRnqmemHeap* heap = rnqmem_get();
    if (heap == nullptr || touchData == nullptr) return -1;

    MCCCriteriaSet& mcc = heap->RnqEvaluateSingleInput_CurrentMCCCriteriaSet;
    ARCCriteriaSet& arc = heap->RnqEvaluateSingleInput_CurrentARCCriteriaSet;
    memset(&mcc, 0, sizeof(mcc));
    memset(&arc, 0, sizeof(arc));
    SetFixSetPublicCriteriaParams(FixSetPublicParams, mcc);
    SetCustomSetPublicCriteriaParams(CustomSetPublicParams, mcc);
    SetCustomSetPrivateCriteriaParams(CustomSetPrivateParams, arc);

    int size = inputSize < 0 ? 0 : inputSize;
    // Writes into the caller's list, which must have room for 400 values in this case. Whatever
    // stood from index 396 on is lost: 396 and 397 end the stroke, 398 and 399 end the list.
    if (size > STROKE_DETECTOR_CUT_SIZE) {
        // The last stroke is cut and the list closed within the buffer.
        touchData[396] = STROKE_END_MARKER;
        touchData[397] = STROKE_END_MARKER;
        touchData[398] = STROKE_LIST_END_MARKER;
        touchData[399] = STROKE_LIST_END_MARKER;
        size = STROKE_DETECTOR_MAX_VALUES;
    }

    StrokesMultiTouchTrajectory& sample = heap->RnqEvaluateSingleInput_TrajectorySample;
    // The same list is read twice, split by stroke for the structure checks and flattened for the
    // HMM. Both reads must follow the closing above, or they would see the uncut tail.
    ConvertToMultiStrokeInterface(touchData, size, sample);
    int16_t* single = heap->RnqEvaluateSingleInput_vectSingleInput;
    const int nSingle = ConvertToHMMFormatDETECT(touchData, size, single);

    GestureDetectorTrajectory& det = heap->RnqWrapper_GestDetector;
    int error = 0;
    det.init(error, nSingle, &gest_included);
    if (mcc.bSetFixCriteria == 1)
        det.SetSensParams(mcc.vFixSet_PathThresh, mcc.vFixSet_DistMax, mcc.vFixSet_FlexibilityVar);
    const int r =
        det.Process(FixSetPublicParams.sGestureParams, single, nSingle, &sample, &arc, &mcc);
    det.deinit();

    const int S = sample.nNumStrokes;
    // Results below the user range are built-in symbols, which are matched as one stroke; with
    // several strokes the match is dropped.
    if (r >= 1 && r < STROKE_ENGINE_INDEX_USER_FIRST) return S <= 1 ? r : -1;
    if (r <= 0) return r;
    if (S <= 0) return r;
    CustGestVarContainer& model = heap->RnqEvaluateSingleInput_TrainedStrokeAngleModel;
    // Fetches the winner's model again, into a separate container, because the detector's
    // TrainedRnqModel holds whichever slot was loaded last.
    heap->manager_instance.GetARCModel(r - STROKE_ENGINE_INDEX_USER_FIRST, model);
    if (S > 1) return EvaluateMultiStrokeTrajectory(sample, model, arc) ? r : -1;
    if (model.nNumStrokes > 1) return -1;
    return EvaluateSingleStrokeTrajectory(single, nSingle, r, STROKE_BUILTIN_MODELS,
                                          g_vfFixSetTrjLens, model, arc)
               ? r
               : -1;
}
