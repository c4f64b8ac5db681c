// Stroke-structure training of a user symbol: per-stroke angles, lengths,
// directions and junctions averaged or voted over the samples.
#define TOUCH_LOG_TAG "[AUE] : "

#include <math.h>
#include <string.h>

#include "common/touch_log.h"
#include "rnqmem.h"
#include "stroke_scoring.h"
#include "stroke_training.h"

namespace {

constexpr int kEndMarker = STROKE_END_MARKER;
constexpr int kSampleEnd = STROKE_LIST_END_MARKER;
constexpr int kSamplePairs = STROKE_TRAINING_SAMPLE_PAIRS;
constexpr int kSampleValues = RNQMEM_SINGLE_SAMPLE;
constexpr int kMaxSamples = STROKE_TRAINING_MAX_SAMPLES;

int StrokeCount(const StrokesMultiTouchTrajectory& s) {
    if (s.nNumStrokes < 0) return 0;
    return s.nNumStrokes < AUE_STROKE_MAX_STROKES ? s.nNumStrokes : AUE_STROKE_MAX_STROKES;
}

// Closes a sample the 198-pair limit cut, inside the 400-value buffer.
void CloseAtLimit(int* sample) {
    sample[2 * kSamplePairs] = kEndMarker;
    sample[2 * kSamplePairs + 1] = kEndMarker;
    sample[2 * kSamplePairs + 2] = kSampleEnd;
    sample[2 * kSamplePairs + 3] = kSampleEnd;
}

// Copies one multi-stroke sample from position r; returns the pairs read.
// A list that ends inside a sample ends that sample there.
int CopyMultiStrokeSample(const int* in, int size, int r, int* sample) {
    int pairs = 0;
    bool lastWasStrokeEnd = false;
    while (pairs < kSamplePairs && r + 2 * pairs + 1 < size) {
        const int x = in[r + 2 * pairs];
        const int y = in[r + 2 * pairs + 1];
        sample[2 * pairs] = x;
        sample[2 * pairs + 1] = y;
        ++pairs;
        if (x == kSampleEnd || y == kSampleEnd) return pairs;
        lastWasStrokeEnd = x == kEndMarker || y == kEndMarker;
    }
    if (pairs == kSamplePairs) {
        CloseAtLimit(sample);
    } else {
        int at = 2 * pairs;
        if (!lastWasStrokeEnd) {
            sample[at++] = kEndMarker;
            sample[at++] = kEndMarker;
        }
        sample[at++] = kSampleEnd;
        sample[at] = kSampleEnd;
    }
    return pairs;
}

// First point and point count of stroke k in the packed points of a view.
bool StrokeSpan(const StrokesMultiTouchTrajectory& s, int k, int& first, int& count) {
    first = 0;
    for (int i = 0; i < k; ++i) first += s.aStrokeLen[i];
    count = s.aStrokeLen[k];
    return count > 0 && first + count <= STROKE_MAX_POINTS;
}

template <typename T>
T SignOf(int sum) {
    return static_cast<T>(sum > 0 ? 1 : (sum < 0 ? -1 : 0));
}

}  // namespace

void ConvertToMultiStrokeInterfaceTraining(int* pInTouchData, int nInputSize,
                                           StrokesMultiTouchTrajectory& TrajectorySample) {
    SplitStrokeList(pInTouchData, nInputSize, TrajectorySample);
    CalculateStrokeAngles(TrajectorySample);
    TrajectorySample.fTotalTrajLength = CalculateMultiTrajLength(TrajectorySample);
    StrokesRelativePosition(TrajectorySample);
    CalcWithinStrokeSequence(TrajectorySample);
}

float CalculateMultiTrajLength(StrokesMultiTouchTrajectory& TrajectorySample) {
    sRnqmemHeap* heap = rnqmem_get();
    const int strokes = StrokeCount(TrajectorySample);
    for (int k = 0; k < strokes; ++k) TrajectorySample.aStrokeTrajLength[k] = 0.0f;
    TrajectorySample.fTotalTrajLength = 0.0f;
    if (heap == nullptr) return 0.0f;
    float* work = heap->CalculateTrajLength_inputGest;
    memset(work, 0, sizeof(heap->CalculateTrajLength_inputGest));
    int points = 0;
    for (int k = 0; k < strokes; ++k) points += TrajectorySample.aStrokeLen[k];
    if (points > STROKE_MAX_POINTS) points = STROKE_MAX_POINTS;
    for (int i = 0; i < points; ++i) {
        work[2 * i] = TrajectorySample.aTouchTrj[i].x;
        work[2 * i + 1] = TrajectorySample.aTouchTrj[i].y;
    }
    float avg;
    ReloscaleFullScaling(work, points, &avg);
    float total = 0.0f;
    for (int k = 0; k < strokes; ++k) {
        int first;
        int count;
        if (!StrokeSpan(TrajectorySample, k, first, count) || count < 2) continue;
        float length = 0.0f;
        for (int i = first; i + 1 < first + count; ++i) {
            const float dx = work[2 * i + 2] - work[2 * i];
            const float dy = work[2 * i + 3] - work[2 * i + 1];
            length += sqrtf(dx * dx + dy * dy);
        }
        TrajectorySample.aStrokeTrajLength[k] = length;
        total += length;
    }
    TrajectorySample.fTotalTrajLength = total;
    return total;
}

void StrokesRelativePosition(StrokesMultiTouchTrajectory& TrajectorySample) {
    const int strokes = StrokeCount(TrajectorySample);
    for (int k = 0; k + 1 < strokes; ++k) {
        StrokeRelativePos& rel = TrajectorySample.aRelativePos[k];
        int firstA;
        int countA;
        int firstB;
        int countB;
        // A junction next to a stroke without points has no direction.
        if (!StrokeSpan(TrajectorySample, k, firstA, countA) ||
            !StrokeSpan(TrajectorySample, k + 1, firstB, countB)) {
            rel.XRelPos = 0;
            rel.YRelPos = 0;
            continue;
        }
        const ARCStrokeTouchPoint& e = TrajectorySample.aTouchTrj[firstA + countA - 1];
        const ARCStrokeTouchPoint& s = TrajectorySample.aTouchTrj[firstB];
        rel.XRelPos = s.x > e.x ? 1 : -1;
        rel.YRelPos = s.y > e.y ? 1 : -1;
    }
}

void TrainStrokesRelPos(StrokesMultiTouchTrajectory* SampleSet, int nNumSamples, int nNumStrokes,
                        StrokeRelativePos* TrainedStRelPos) {
    for (int k = 0; k + 1 < nNumStrokes && k < AUE_STROKE_MAX_STROKES; ++k) {
        int x = 0;
        int y = 0;
        for (int s = 0; s < nNumSamples; ++s) {
            x += SampleSet[s].aRelativePos[k].XRelPos;
            y += SampleSet[s].aRelativePos[k].YRelPos;
        }
        TrainedStRelPos[k].XRelPos = SignOf<int32_t>(x);
        TrainedStRelPos[k].YRelPos = SignOf<int32_t>(y);
    }
}

void TrainStrokeSequence(StrokesMultiTouchTrajectory* SampleSet, int nNumSamples, int nNumStrokes,
                         StrokeSequence* TrainedStSeq) {
    for (int k = 0; k < nNumStrokes && k < AUE_STROKE_MAX_STROKES; ++k) {
        int x = 0;
        int y = 0;
        for (int s = 0; s < nNumSamples; ++s) {
            x += SampleSet[s].aStrokeSeq[k].XRelPos;
            y += SampleSet[s].aStrokeSeq[k].YRelPos;
        }
        TrainedStSeq[k].XRelPos = SignOf<RelativePosition>(x);
        TrainedStSeq[k].YRelPos = SignOf<RelativePosition>(y);
    }
}

void TrainMultiStrokeClassifiers(int* pInTouchData, int nInputSize,
                                 StrokesMultiTouchTrajectory* SampleSet,
                                 CustGestVarContainer& TrainedModel) {
    int* sample = rnqmem::aSingleSample;
    if (pInTouchData == nullptr || SampleSet == nullptr || sample == nullptr) return;
    memset(sample, 0, sizeof(int) * kSampleValues);
    StrokesMultiTouchTrajectory view;
    int r = 0;
    int S = 0;
    while (r + 1 < nInputSize) {
        const int pairs = CopyMultiStrokeSample(pInTouchData, nInputSize, r, sample);
        r += 2 * pairs;
        memset(&view, 0, sizeof(view));
        ConvertToMultiStrokeInterfaceTraining(sample, kSampleValues, view);
        // Past the last slot each sample replaces the one before it.
        const int slot = S < kMaxSamples ? S : kMaxSamples - 1;
        SampleSet[slot] = view;
        if (S < kMaxSamples) ++S;
    }

    if (S == 0) {
        TLOG(TOUCH_LOG_ERR, "TrainMultiStrokeClassifiers: ZNS");
        return;
    }
    int n = AUE_STROKE_MAX_STROKES;
    for (int s = 0; s < S; ++s) {
        const int strokes = StrokeCount(SampleSet[s]);
        if (strokes < n) n = strokes;
    }
    const float fs = static_cast<float>(S);
    for (int k = 0; k < n; ++k) {
        float angles = 0.0f;
        float lengths = 0.0f;
        for (int s = 0; s < S; ++s) {
            angles += static_cast<float>(SampleSet[s].aStrokeAngle[k]);
            lengths += SampleSet[s].aStrokeTrajLength[k];
        }
        TrainedModel.aTrainedStrokeAngles[k] = angles / fs;
        TrainedModel.aTrainedTrajLength[k] = lengths / fs;
    }
    TrainedModel.nNumStrokes = n;
    float total = 0.0f;
    for (int s = 0; s < S; ++s) total += SampleSet[s].fTotalTrajLength;
    TrainedModel.fTotalTrajLength = total / fs;

    StrokeRelativePos rel[AUE_STROKE_MAX_STROKES];
    StrokeSequence seq[AUE_STROKE_MAX_STROKES];
    memset(rel, 0, sizeof(rel));
    memset(seq, 0, sizeof(seq));
    TrainStrokesRelPos(SampleSet, S, n, rel);
    TrainStrokeSequence(SampleSet, S, n, seq);
    for (int k = 0; k < n; ++k) {
        TrainedModel.aTrainedRelPos[k] = rel[k];
        TrainedModel.aTrainedStrokeSeq[k] = seq[k];
    }
}

void ConvertToSingleStrokeInfTraining(int* touchData, int inputSize,
                                      ContinuousTouchTrajectory& SingleSample) {
    SingleSample.nStrokeLen = inputSize / 2 - 2;
    if (inputSize <= 1) return;
    int points = inputSize / 2;
    if (points > STROKE_MAX_POINTS) points = STROKE_MAX_POINTS;
    for (int i = 0; i < points; ++i) {
        SingleSample.aTouchTrj[i].x = static_cast<int16_t>(touchData[2 * i]);
        SingleSample.aTouchTrj[i].y = static_cast<int16_t>(touchData[2 * i + 1]);
    }
}

void TrainSingleStrokeClassifiers(int* pInTouchData, int nInputSize,
                                  ARCCriteriaSet CurrentARCCriteriaSet,
                                  ContinuousTouchTrajectory* SampleSet,
                                  CustGestVarContainer& TrainedModel) {
    (void)CurrentARCCriteriaSet;
    int* sample = rnqmem::aSingleSample;
    if (pInTouchData == nullptr || SampleSet == nullptr || sample == nullptr) return;
    memset(sample, 0, sizeof(int) * kSampleValues);
    ContinuousTouchTrajectory view;
    int r = 0;
    int S = 0;
    float sum = 0.0f;
    while (r + 1 < nInputSize) {
        int p = 0;
        bool sampleEnd = false;
        while (p < kSamplePairs && r + 2 * p + 1 < nInputSize) {
            const int x = pInTouchData[r + 2 * p];
            const int y = pInTouchData[r + 2 * p + 1];
            sample[2 * p] = x;
            sample[2 * p + 1] = y;
            ++p;
            if (x == kEndMarker || y == kEndMarker) break;
            // A sample without a stroke end ends at its own closing pair.
            sampleEnd = x == kSampleEnd || y == kSampleEnd;
            if (sampleEnd) break;
        }
        memset(&view, 0, sizeof(view));
        if (p == kSamplePairs) {
            CloseAtLimit(sample);
            view.nStrokeLen = kSamplePairs - 2;
            for (int i = 0; i < p; ++i) {
                view.aTouchTrj[i].x = static_cast<int16_t>(sample[2 * i]);
                view.aTouchTrj[i].y = static_cast<int16_t>(sample[2 * i + 1]);
            }
        } else {
            ConvertToSingleStrokeInfTraining(sample, 2 * p, view);
        }
        const float length = CalculateSingleTrajLength(view);
        view.fTrajLength = length;
        sum += length;
        if (S < kMaxSamples) SampleSet[S] = view;
        ++S;
        // Over the stroke and the sample's closing pair.
        r += 2 * p + (sampleEnd ? 0 : 2);
    }
    TrainedModel.nNumStrokes = 1;
    const float mean = S > 0 ? sum / static_cast<float>(S) : 0.0f;
    TrainedModel.aTrainedTrajLength[0] = mean;
    TrainedModel.fTotalTrajLength = mean;
}
