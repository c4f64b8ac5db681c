// Training driver of a user symbol, its acceptance test against the symbols
// that exist, and the two list routines it needs.
#define TOUCH_LOG_TAG "[AUE] : "

#include "stroke_training.h"

#include <string.h>

#include "common/touch_log.h"
#include "rnqmem.h"
#include "stroke_models.h"

namespace {

constexpr int kMaxValues = STROKE_TRAINING_MAX_VALUES;
// This value in x closes a stroke, while kSampleEnd closes a whole sample.
constexpr int kEndMarker = STROKE_END_MARKER;
constexpr int kSampleEnd = STROKE_LIST_END_MARKER;

// Designated initialisers must follow the order in which the members are declared, so keep it when
// adding one.
CustomSetPrivateCriteriaParams TrainingPrivateCriteria(const RnqSettings& cg) {
    return CustomSetPrivateCriteriaParams{
        .nAcceptAngleRange = cg.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE,
        .nMultiStrokePercentAcceptTotalTrajLength =
            cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_ACCEPT_TOTAL_TRAJ_LENGTH,
        .nFixSetPercentAcceptTotalTrajLength =
            cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH_TRAINING,
        .nPercentMissStrokesAcceptThreshold =
            cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH_TRAINING,
        .nPercentMissingDirectionControlAcceptThreshold =
            cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH_TRAINING,
        .nSingleStrokePercentAcceptTotalTrajLength =
            cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION_TRAINING,
    };
}

// Checked once by the driver, before these buffers are handed to the trainers.
bool TrainingBuffersPresent() {
    return rnqmem::vectConcatenatedInput != nullptr && rnqmem::MultiStrokeSampleSet != nullptr &&
           rnqmem::ContinuousSampleSet != nullptr;
}

}  // namespace

void ConvertToHMMFormatTRAIN(int* pInTouchData, int& inputSize, float* pOutTouchData) {
    if (pInTouchData == nullptr || pOutTouchData == nullptr || inputSize <= 0) return;
    // The loop bound is fixed before inputSize starts to shrink. The values 10, 20, -2, -2, -1, -1
    // come out as 10, 20, -1, -1 and inputSize goes from 6 to 4; sample ends are kept.
    const int n = inputSize < kMaxValues ? inputSize : kMaxValues;
    int out = 0;
    for (int i = 0; i < n; ++i) {
        if (pInTouchData[i] == kEndMarker) {
            --inputSize;
            continue;
        }
        pOutTouchData[out++] = static_cast<float>(pInTouchData[i]);
    }
}

int DetectNumStrokes(int* pInTouchData, int nMaxValues) {
    if (pInTouchData == nullptr) return 0;
    int strokes = 0;
    // Steps by pairs and tests only x, so a marker pair counts once and an odd last value is
    // ignored. 1, 1, -2, -2, 5, 5, -2, -2, -1, -1 gives 2.
    for (int i = 0; i + 1 < nMaxValues; i += 2) {
        if (pInTouchData[i] == kSampleEnd) break;
        if (pInTouchData[i] == kEndMarker) ++strokes;
    }
    return strokes;
}

int ExamineMultipleSamples(int* pInTouchData, int& nInputSize,
                           FixSetPublicCriteriaParams_Internal& FixSetPublicParams,
                           CustomSetPublicCriteriaParams_Internal& CustomSetPublicParams,
                           CustomSetPrivateCriteriaParams_Internal& CustomSetPrivateParams,
                           unsigned char* gest_included) {
    // The caller sees this cut too, as the size is passed by reference.
    if (nInputSize > kMaxValues) nInputSize = kMaxValues;
    if (pInTouchData == nullptr || gest_included == nullptr) return -1;
    int16_t eval[kMaxValues];
    memset(eval, 0, sizeof(eval));
    // The list ends at its size even inside a sample: that is the sample's end.
    const int size = nInputSize;
    int p = 0;
    while (p + 1 < size) {
        int c = 0;
        int pairs = 0;
        while (p + 1 < size) {
            const int x = pInTouchData[p];
            const int y = pInTouchData[p + 1];
            p += 2;
            // A marker in either coordinate ends the sample, and that pair is not copied.
            const bool end = x == kSampleEnd || y == kSampleEnd;
            // At most 998 pairs are kept, which is 1996 values; the closing pair brings that to
            // 1998, within the 2000 of eval. Further pairs are still read, so that the next sample
            // starts at its own first pair.
            if (pairs < STROKE_TRAINING_MAX_EVAL_PAIRS && !end) {
                eval[c++] = static_cast<int16_t>(x);
                eval[c++] = static_cast<int16_t>(y);
                ++pairs;
            } else if (pairs >= STROKE_TRAINING_MAX_EVAL_PAIRS) {
                TLOG(TOUCH_LOG_MED,
                     "WARNING: Number of data points longer than the maximum allowed");
            }
            if (end) break;
        }
        // Written after the loop, so a sample cut off by the end of the list is closed in the same
        // way as one with a marker.
        eval[c] = kSampleEnd;
        eval[c + 1] = kSampleEnd;
        const int r = RnqEvaluateSingleInput(eval, c + 2, FixSetPublicParams, CustomSetPublicParams,
                                             CustomSetPrivateParams, *gest_included);
        // -1 means that no existing symbol matched, so the next sample is tried.
        if (r != -1) return r;
    }
    return -1;
}

int RnqTrainACustomGesture(int* touchData, int& inActualSize, int gestureNumber,
                           FixSetPublicCriteriaParams_Internal& FixSetPublicParams,
                           CustomSetPublicCriteriaParams_Internal& CustomSetPublicParams,
                           unsigned char* gest_included) {
    // Nothing is written to the slot before SetARCModel below, so the returns up to there leave
    // its models as they were.
    if (gestureNumber < 1 || gestureNumber > AUE_STROKE_USER_SLOTS) return STROKE_TRAIN_BAD_SLOT;
    if (inActualSize > kMaxValues) inActualSize = kMaxValues;
    if (inActualSize < 0) inActualSize = 0;
    const int slot = gestureNumber - 1;

    CustomSetPrivateCriteriaParams priv = TrainingPrivateCriteria(FixSetPublicParams.sCGSettings);
    sRnqmemHeap* heap = rnqmem_get();
    if (heap == nullptr || !TrainingBuffersPresent() || touchData == nullptr ||
        gest_included == nullptr)
        return STROKE_TRAIN_HMM_NO_MEMORY;
    MCCCriteriaSet mcc;
    ARCCriteriaSet arc;
    memset(&mcc, 0, sizeof(mcc));
    memset(&arc, 0, sizeof(arc));
    SetFixSetPublicCriteriaParams(FixSetPublicParams, mcc);
    SetCustomSetPublicCriteriaParams(CustomSetPublicParams, mcc);
    SetCustomSetPrivateCriteriaParams(priv, arc);

    // Must run before the training, so that a sample matching an existing symbol stops the request
    // while the slot is still untouched.
    const int r = ExamineMultipleSamples(touchData, inActualSize, FixSetPublicParams,
                                         CustomSetPublicParams, priv, gest_included);
    if (r != -1) return r;

    // ConvertToHMMFormatTRAIN lowers inActualSize but leaves touchData alone. The stroke trainers
    // need the list with its stroke markers and so take n0; the Markov trainer reads the stripped
    // copy and takes n1. With 400 values, six of them stroke markers, n0 is 400 and n1 is 394.
    const int n0 = inActualSize;
    ConvertToHMMFormatTRAIN(touchData, inActualSize, rnqmem::vectConcatenatedInput);
    const int n1 = inActualSize;

    // A first sample without strokes gives its slot an empty structure.
    CustGestVarContainer model;
    memset(&model, 0, sizeof(model));
    // The first sample alone decides which trainer runs for the whole list.
    const int n = DetectNumStrokes(touchData, n0);
    if (n > 1) {
        TrainMultiStrokeClassifiers(touchData, n0, rnqmem::MultiStrokeSampleSet, model);
    } else if (n == 1) {
        TrainSingleStrokeClassifiers(touchData, n0, arc, rnqmem::ContinuousSampleSet, model);
    } else {
        TLOG(TOUCH_LOG_ERR, "Number of strokes zero or negative");
    }
    heap->manager_instance.SetARCModel(slot, model);

    HMMParamSet hmm;
    memset(&hmm, 0, sizeof(hmm));
    const int h = TrainHMMModel(rnqmem::vectConcatenatedInput, n1, hmm);
    heap->manager_instance.SetHMMModel(slot, &hmm);
    // Success is the negative status. The reset has to follow both Set calls, since either one
    // would write the slot again after it.
    if (h >= 0) {
        // A symbol that did not train is not left for detection to score.
        heap->manager_instance.ResetModel(slot, false);
        return h;
    }
    return STROKE_TRAIN_DONE;
}
