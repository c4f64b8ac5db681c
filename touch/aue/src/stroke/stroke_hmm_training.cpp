// Hidden Markov model training of a user symbol: observation strings of the
// samples, path centroids, re-estimation, smoothing and the minimum medians.
#include <float.h>
#include <math.h>
#include <string.h>

#include "rnqmem.h"
#include "stroke_models.h"
#include "stroke_scoring.h"
#include "stroke_training.h"

namespace {

constexpr int kStates = AUE_STROKE_HMM_STATES;
constexpr int kAlphabet = AUE_STROKE_ALPHABET_SIZE;
constexpr int kCentroids = AUE_STROKE_PATH_CENTROIDS;
constexpr int kSteps = STROKE_TRAINING_MAX_STEPS;
constexpr int kSamplePairs = STROKE_TRAINING_SAMPLE_PAIRS;
// TrainHMMModel skips a sample with fewer points than this, and the skipped sample does not count
// toward the number of strings trained.
constexpr int kMinPoints = 5;
// A pair with this exact value in either coordinate closes a sample. The test is a plain float
// comparison, so a real coordinate must never equal -1.
constexpr float kSampleEnd = -1.0f;
// Compared with squared distances. A point at least this far from every centroid, or one whose
// distance is NaN, finds no centroid at all.
constexpr float kFarAway = 1e8f;
constexpr int kMaxKmeansPasses = 999999;
// Float coordinates near 1 move in steps of about 6e-8, so a total movement below this limit means
// in practice that the centroids have stopped.
constexpr double kSettled = 2e-13;

// The Viterbi working memory of training lives here rather than on the
// heap: training runs on the command thread only, one pass at a time.
struct ViterbiTrainingStorage {
    // The two-dimensional tables are flat: state s at step t is entry 4 * t + s.
    int psi[kStates * kSteps];
    int qoptim[kSteps + 1];
    int localSequence[kSteps + 1];
    int localObs[kSteps + 1];
    float b[kStates * kSteps];
    float delta[kStates * kSteps];
    float localProbabs[kSteps];
};
// Every working memory filled by AssignMemViterbiMedTraining points here, so two of them in use at
// once would overwrite each other.
ViterbiTrainingStorage g_viterbiStorage;

// The returned index is also the row of the observation matrix. A character outside the alphabet
// gives -1, which callers must test before they use it as a row.
int FindInAlphabet(const HMMAlphabetTrainingTag& a, char c) {
    for (int i = 0; i < a.nLength && i < kAlphabet; ++i)
        if (a.Vector[i] == c) return i;
    return -1;
}

int Clamp(int n, int lo, int hi) {
    return n < lo ? lo : (n > hi ? hi : n);
}

}  // namespace

// The characters run without a gap from '0' to 'o', so character '0' + k stands for code vector k.
// Vector needs one place more than the alphabet size for the terminator.
void BuildTrainingAlphabet(HMMAlphabetTrainingTag& HMMAlphabet) {
    for (int i = 0; i < kAlphabet; ++i) HMMAlphabet.Vector[i] = static_cast<char>('0' + i);
    HMMAlphabet.Vector[kAlphabet] = '\0';
    HMMAlphabet.nLength = kAlphabet;
}

// Turns each point into its nearest code vector, stored both as an index and as a character. For
// example, the point (1.0, 1.0) is nearest to vector 11 at (0.966, 0.976) and becomes '0' + 11,
// which is ';'. Points past the step limit are ignored, and vExtractedSeq must have room for the
// clamped count.
void MapTrajectoryOverCodeVectorsTraining(float* vTraj, int nT, const float* alphabet, int nA,
                                          HMMAlphabetTrainingTag HMMAlphabet, int* vExtractedSeq,
                                          HMMTrainingString& XSeq) {
    const int n = Clamp(nT, 0, kSteps);
    const int na = Clamp(nA, 0, HMMAlphabet.nLength < kAlphabet ? HMMAlphabet.nLength : kAlphabet);
    for (int i = 0; i < n; ++i) {
        int best = 0;
        float bestDist = FLT_MAX;
        for (int j = 0; j < na; ++j) {
            const float d =
                EucDist(vTraj[2 * i], vTraj[2 * i + 1], alphabet[2 * j], alphabet[2 * j + 1]);
            // The strict comparison lets the lower index win a tie. A NaN distance never wins, so
            // a point with NaN coordinates ends up at index 0.
            if (d < bestDist) {
                bestDist = d;
                best = j;
            }
        }
        vExtractedSeq[i] = best;
        XSeq.Vector[i] = HMMAlphabet.Vector[best];
    }
    XSeq.nLength = n;
}

// Shortens each run of equal symbols to one, so "AAABBA" becomes "ABA": the model learns the order
// of the regions crossed, not how long the finger stayed in each. No terminator is written; the
// length alone marks the end.
void RemoveConsecRepeatsTraining(HMMTrainingString XSeq, int nInStrLength,
                                 HMMTrainingString& Out_seq, int& nOutStrLength) {
    const int n = Clamp(nInStrLength, 0, kSteps);
    nOutStrLength = 0;
    for (int i = 0; i < n; ++i)
        if (i == 0 || XSeq.Vector[i] != XSeq.Vector[i - 1])
            Out_seq.Vector[nOutStrLength++] = XSeq.Vector[i];
    Out_seq.nLength = nOutStrLength;
}

// Compares squared distances, which give the same order as true ones without a square root. The
// lowest index wins a tie, and -1 means that no centroid was near enough.
int FindClosestCentroid(float fCurrA, float fCurrB, int nNumClusters, float (*vfCentroids)[2]) {
    int best = -1;
    float bestDist = kFarAway;
    for (int c = 0; c < nNumClusters; ++c) {
        const float dx = fCurrA - vfCentroids[c][0];
        const float dy = fCurrB - vfCentroids[c][1];
        const float d = dx * dx + dy * dy;
        if (d < bestDist) {
            bestDist = d;
            best = c;
        }
    }
    return best;
}

// nNumDataPoints counts float values, not points: 400 values are 200 points. vfCentroids must hold
// the starting positions on entry and is refined in place. The result is 0 once the centroids
// settle, and 1 when a point finds no centroid or the pass limit is reached.
int Kmeans2D(float* AllTrajs, int nNumDataPoints, int nNumClusters, float (*vfCentroids)[2]) {
    const int points = nNumDataPoints > 0 ? nNumDataPoints / 2 : 0;
    const int clusters = Clamp(nNumClusters, 0, kCentroids);
    if (clusters == 0) return points > 0 ? 1 : 0;
    int passes = 0;
    for (;;) {
        float sumX[kCentroids] = {};
        float sumY[kCentroids] = {};
        int count[kCentroids] = {};
        for (int p = 0; p < points; ++p) {
            const float x = AllTrajs[2 * p];
            const float y = AllTrajs[2 * p + 1];
            const int c = FindClosestCentroid(x, y, clusters, vfCentroids);
            // Leaves before this pass moves anything, so the centroids keep the positions of the
            // pass before.
            if (c < 0) return 1;
            sumX[c] += x;
            sumY[c] += y;
            ++count[c];
        }
        // Sums the distances moved by all centroids in this pass; the loop ends only when the
        // whole set rests, not when a single one does.
        float moved = 0.0f;
        for (int c = 0; c < clusters; ++c) {
            // An empty cluster moves to the origin.
            const float n = static_cast<float>(count[c] > 0 ? count[c] : 1);
            const float nx = sumX[c] / n;
            const float ny = sumY[c] / n;
            const float dx = nx - vfCentroids[c][0];
            const float dy = ny - vfCentroids[c][1];
            moved += sqrtf(dx * dx + dy * dy);
            vfCentroids[c][0] = nx;
            vfCentroids[c][1] = ny;
        }
        if (passes > kMaxKmeansPasses) return 1;
        ++passes;
        // The negated comparison also ends the loop when the movement is NaN; written as a plain
        // "<=" it would run on to the pass limit.
        if (!(static_cast<double>(moved) > kSettled)) return 0;
    }
}

// Gives symbols that were never observed a tiny positive probability, taken evenly from the rows
// that have mass. With 64 rows, 4 columns and 14 empty rows, each empty entry becomes 1e-15 / 56
// and each other entry loses 1e-15 / 200. A column thus gains and loses 1e-15 / 4, and its sum
// stays the same.
void Smoother(double (*obsmat)[4], int leng, int wid, double (*smoothed_obsmat)[4]) {
    const int rows = Clamp(leng, 0, kAlphabet);
    const int cols = Clamp(wid, 0, kStates);
    float y[kAlphabet];
    int z = 0;
    for (int i = 0; i < rows; ++i) {
        y[i] = 0.0f;
        for (int j = 0; j < cols; ++j) y[i] += static_cast<float>(obsmat[i][j]);
        if (y[i] == 0.0f) ++z;
    }
    // Without an empty row there is nothing to spread, and the division below would have a zero
    // divisor, so the matrix is copied unchanged.
    if (z == 0) {
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) smoothed_obsmat[i][j] = obsmat[i][j];
        return;
    }
    const float smooth = 1e-15f / static_cast<float>(z * cols);
    // With every row empty there is no mass to take from.
    const float red = rows > z ? 1e-15f / static_cast<float>((rows - z) * cols) : 0.0f;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            smoothed_obsmat[i][j] = y[i] != 0.0f ? obsmat[i][j] - red : smooth;
}

// Allocates nothing: it lends out the static arrays, whose size fixes the largest length accepted.
// On failure the pointers are left as they were.
int AssignMemViterbiMedTraining(ViterbiWorkingMemoryTrainingTag* ViterbiWorkingMemory,
                                int nTotalLength) {
    if (ViterbiWorkingMemory == nullptr) return 1;
    if (nTotalLength <= 0 || nTotalLength > kSteps) return 1;
    ViterbiWorkingMemoryTrainingTag& m = *ViterbiWorkingMemory;
    m.vectPSI = g_viterbiStorage.psi;
    m.vectQOPTIM = g_viterbiStorage.qoptim;
    m.vectLocalSequence = g_viterbiStorage.localSequence;
    m.vectLocalObsVector = g_viterbiStorage.localObs;
    m.vectB = g_viterbiStorage.b;
    m.vectDELTA = g_viterbiStorage.delta;
    m.vectLocalProbabs = g_viterbiStorage.localProbabs;
    return 0;
}

// Clears only the rows that a sequence of this length uses. The cleared vectB matters:
// ViterbiMedianTrain writes no row for an unknown symbol and relies on finding zeros there.
void ResetViterbiMemoryTraining(ViterbiWorkingMemoryTrainingTag* pViterbiWorkingMemory,
                                short nTotalLength) {
    const size_t n = static_cast<size_t>(Clamp(nTotalLength, 0, kSteps));
    ViterbiWorkingMemoryTrainingTag& m = *pViterbiWorkingMemory;
    memset(m.vectPSI, 0, sizeof(int) * 4 * n);
    memset(m.vectB, 0, sizeof(float) * 4 * n);
    memset(m.vectDELTA, 0, sizeof(float) * 4 * n);
    memset(m.vectQOPTIM, 0, sizeof(int) * (n + 1));
    memset(m.vectLocalSequence, 0, sizeof(int) * (n + 1));
    memset(m.vectLocalObsVector, 0, sizeof(int) * (n + 1));
    memset(m.vectLocalProbabs, 0, sizeof(float) * n);
}

// Only drops the pointers. The arrays are static and must not be freed.
void DeleteMemViterbiMedTraining(ViterbiWorkingMemoryTrainingTag* ViterbiWorkingMemory) {
    if (ViterbiWorkingMemory == nullptr) return;
    ViterbiWorkingMemoryTrainingTag& m = *ViterbiWorkingMemory;
    m.vectPSI = nullptr;
    m.vectQOPTIM = nullptr;
    m.vectLocalSequence = nullptr;
    m.vectLocalObsVector = nullptr;
    m.vectB = nullptr;
    m.vectDELTA = nullptr;
    m.vectLocalProbabs = nullptr;
}

// Finds the cheapest state path in negative logarithms, where products of probabilities become
// sums, then gives for each state the median emission over the steps the path spends in it. The
// return value is the negated lowest final cost, a log likelihood. The length is clamped to at
// least one step.
float ViterbiMedianTrain(HMMTrainingString XSeq, int nSeqLength, HMMAlphabetTrainingTag HMMAlphabet,
                         ViterbiWorkingMemoryTrainingTag* pViterbiWorkingMemory,
                         float* vectOutputMedians, const double* vPrior,
                         const double (*mTransMat)[4], const double (*mObsMat)[4]) {
    ViterbiWorkingMemoryTrainingTag& m = *pViterbiWorkingMemory;
    const int T = Clamp(nSeqLength, 1, kSteps);
    ResetViterbiMemoryTraining(pViterbiWorkingMemory, static_cast<short>(T));
    int obs[kSteps];
    for (int t = 0; t < T; ++t) {
        obs[t] = FindInAlphabet(HMMAlphabet, XSeq.Vector[t]);
        // The row of an unknown symbol stays zero, which makes its cost infinite in every state.
        if (obs[t] < 0) continue;
        for (int j = 0; j < kStates; ++j)
            m.vectB[kStates * t + j] = static_cast<float>(mObsMat[obs[t]][j]);
    }
    for (int s = 0; s < kStates; ++s) {
        // With a prior of 1 and an emission of 0.5 the starting cost is 0 + 0.693. A zero prior or
        // emission gives an infinite cost, which rules the state out.
        m.vectDELTA[s] = static_cast<float>(-log(vPrior[s]) - logf(m.vectB[s]));
        m.vectPSI[s] = 0;
    }
    for (int t = 1; t < T; ++t) {
        for (int j = 0; j < kStates; ++j) {
            float best = FLT_MAX;
            int from = 0;
            for (int i = 0; i < kStates; ++i) {
                // A zero entry is a forbidden move, and skipping it also avoids log(0). A state
                // that no finite cost can reach keeps FLT_MAX and predecessor 0.
                if (mTransMat[i][j] == 0.0) continue;
                const float c = static_cast<float>(
                    static_cast<double>(m.vectDELTA[kStates * (t - 1) + i]) - log(mTransMat[i][j]));
                if (c < best) {
                    best = c;
                    from = i;
                }
            }
            m.vectPSI[kStates * t + j] = from;
            m.vectDELTA[kStates * t + j] = best - logf(m.vectB[kStates * t + j]);
        }
    }
    const float score = -__MIN(&m.vectDELTA[kStates * (T - 1)], kStates, 1);

    // The path ends in the last state, whatever the costs.
    m.vectQOPTIM[T - 1] = kStates - 1;
    // Row t + 1 of vectPSI holds the best predecessor at step t, so the path can only be read
    // backwards from its fixed end.
    for (int t = T - 2; t >= 0; --t)
        m.vectQOPTIM[t] = m.vectPSI[kStates * (t + 1) + m.vectQOPTIM[t + 1]];

    // The scratch lists are refilled from entry 0 for each state, so nothing carries over between
    // states.
    for (int s = 0; s < kStates; ++s) {
        int count = 0;
        for (int t = 0; t < T; ++t) {
            if (m.vectQOPTIM[t] != s) continue;
            m.vectLocalSequence[count] = t;
            m.vectLocalProbabs[count] = obs[t] >= 0 ? static_cast<float>(mObsMat[obs[t]][s]) : 0.0f;
            ++count;
        }
        // The count is 0 for a state the path never enters: a sequence of one step visits only the
        // last state. __MEDIAN must therefore accept an empty list.
        vectOutputMedians[s] = __MEDIAN(m.vectLocalProbabs, count);
    }
    return score;
}

// pInTouchData is a flat list of x, y pairs and nInputSize counts its values. Each sample is
// scaled, pooled for the centroids and reduced to a symbol string; the strings then train the
// model, and a Viterbi pass over each one yields the medians. The rnqmem buffers must be set up
// beforehand, or nothing is trained.
int TrainHMMModel(float* pInTouchData, int nInputSize, HMMParamSet& TrainedHMMParamSet,
                  float* pfLastLikelihood) {
    float* traj = rnqmem::vectCurrentTraj;
    float* all = rnqmem::AllTrajs;
    int* extracted = rnqmem::vExtractedSeq;
    if (traj == nullptr || all == nullptr || extracted == nullptr || pInTouchData == nullptr)
        return STROKE_TRAIN_HMM_NO_MEMORY;

    double obsMat[kAlphabet][kStates];
    memset(obsMat, 0, sizeof(obsMat));
    HMMTrainingString xseq;
    HMMTrainingString outSeq;
    HMMTrainingString manifolds[STROKE_TRAINING_MAX_SAMPLES];
    memset(&xseq, 0, sizeof(xseq));
    memset(&outSeq, 0, sizeof(outSeq));
    memset(manifolds, 0, sizeof(manifolds));
    memset(extracted, 0, sizeof(int) * RNQMEM_EXTRACTED_SEQ);
    HMMAlphabetTrainingTag alphabet;
    BuildTrainingAlphabet(alphabet);

    const int size = Clamp(nInputSize, 0, STROKE_TRAINING_MAX_VALUES);
    int r = 0;
    int k = 0;
    int first = 0;
    int n = 0;
    // Reads whole pairs only, so a single value left at the end is ignored.
    while (r + 1 < size) {
        // One sample: up to its closing pair, at most 198 pairs, and never
        // past the list's end.
        int stored = 0;
        bool closed = false;
        while (stored < kSamplePairs && r + 1 < size) {
            const float x = pInTouchData[r];
            const float y = pInTouchData[r + 1];
            r += 2;
            if (x == kSampleEnd || y == kSampleEnd) {
                closed = true;
                break;
            }
            traj[2 * stored] = x;
            traj[2 * stored + 1] = y;
            ++stored;
        }
        // A run that fills all 198 pairs without meeting its closing pair loses its last point and
        // counts as 197. The next pass goes on right behind it: a closing pair found there gives
        // an empty sample that is skipped, while further points form a sample of their own.
        const int L = (!closed && stored == kSamplePairs) ? kSamplePairs - 1 : stored;
        if (L < kMinPoints) continue;

        float avg;
        // Scaling must come before both the copy and the mapping, so that centroids and symbols
        // describe the same points.
        ReloscaleFullScaling(traj, L, &avg);
        // A sample that does not fit in the pool whole ends the reading; the samples taken before
        // it are still trained.
        if (n + 2 * L > RNQMEM_ALL_TRAJS) break;
        memcpy(all + n, traj, sizeof(float) * 2 * static_cast<size_t>(L));
        n += 2 * L;
        MapTrajectoryOverCodeVectorsTraining(traj, L, &g_CodeVectors[0][0], kAlphabet, alphabet,
                                             extracted, xseq);
        int m = 0;
        RemoveConsecRepeatsTraining(xseq, L, outSeq, m);
        // Past the last string each sample replaces the one before it.
        const int slot = k < STROKE_TRAINING_MAX_SAMPLES ? k : STROKE_TRAINING_MAX_SAMPLES - 1;
        manifolds[slot] = outSeq;
        manifolds[slot].nLength = m;
        if (k == 0) first = L;
        if (k < STROKE_TRAINING_MAX_SAMPLES) ++k;
    }

    // Twelve centroids spread along the first sample, then refined over all.
    const int stride = static_cast<int>(static_cast<float>(first) / 12.0f);
    // A first sample of 60 points gives a stride of 5 and the points 0, 5 and so on to 55, all
    // inside that sample because it lies at the start of the pool. Below 12 points the stride is 0
    // and every centroid starts on the first point.
    for (int i = 0; i < kCentroids; ++i) {
        TrainedHMMParamSet.vfPathCentroids[i][0] = n > 0 ? all[2 * i * stride] : 0.0f;
        TrainedHMMParamSet.vfPathCentroids[i][1] = n > 0 ? all[2 * i * stride + 1] : 0.0f;
    }
    Kmeans2D(all, n, kCentroids, TrainedHMMParamSet.vfPathCentroids);

    HMM_ForwardBackward(manifolds, k, STROKE_TRAINING_MAX_CYCLES, alphabet,
                        TrainedHMMParamSet.vPrior, TrainedHMMParamSet.mTransMat, obsMat);
    // The raw matrix stays local. The Viterbi passes below and the stored model both use the
    // smoothed one.
    Smoother(obsMat, kAlphabet, kStates, TrainedHMMParamSet.mSObsMat);

    ViterbiWorkingMemoryTrainingTag mem;
    if (AssignMemViterbiMedTraining(&mem, kSteps) != 0) {
        DeleteMemViterbiMedTraining(&mem);
        return STROKE_TRAIN_HMM_NO_MEMORY;
    }
    // No probability exceeds 1, so this start lets any smaller median replace it.
    for (int j = 0; j < kStates; ++j) TrainedHMMParamSet.vectMinMedians[j] = 1.0f;
    float f = 0.0f;
    for (int s = 0; s < k; ++s) {
        float medians[kStates];
        // The score is overwritten by each string, so the caller receives the likelihood of the
        // last one, not a sum. The strings share one working memory, which each call clears for
        // its own length.
        f = ViterbiMedianTrain(manifolds[s], manifolds[s].nLength, alphabet, &mem, medians,
                               TrainedHMMParamSet.vPrior, TrainedHMMParamSet.mTransMat,
                               TrainedHMMParamSet.mSObsMat);
        for (int j = 0; j < kStates; ++j)
            if (medians[j] < TrainedHMMParamSet.vectMinMedians[j])
                TrainedHMMParamSet.vectMinMedians[j] = medians[j];
    }
    DeleteMemViterbiMedTraining(&mem);
    if (pfLastLikelihood != nullptr) *pfLastLikelihood = f;
    // Even when no sample was kept, the parameter set has been written to by now, so the caller
    // must check the result before using it.
    return k > 0 ? STROKE_TRAIN_HMM_OK : STROKE_TRAIN_HMM_NO_SAMPLE;
}
