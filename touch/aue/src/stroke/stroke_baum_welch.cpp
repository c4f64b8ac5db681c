// Baum-Welch re-estimation of a user symbol's four-state chain model, with
// scaled forward and backward variables, over up to five strings at once.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "rnqmem.h"
#include "stroke_training.h"

namespace {

// Trains a small hidden Markov model on several strings at once. A random chain model is drawn
// first; each cycle then runs scaled forward and backward passes over each string, pools the
// expected counts and only afterwards rewrites the caller's prior, transition and observation
// matrices. The large tables are the shared rnqmem arrays, so rnqmem_alloc must have succeeded and
// two trainings must not overlap. Training ends at the cycle limit, when the likelihood stalls or
// falls, or when a string has no probability.
constexpr int kStates = AUE_STROKE_HMM_STATES;
constexpr int kAlphabet = AUE_STROKE_ALPHABET_SIZE;
// Must not exceed RNQMEM_TRAINING_STEPS, because string lengths cut to this limit index the rows
// of the rnqmem tables.
constexpr int kSteps = STROKE_TRAINING_MAX_STEPS;
constexpr int kMaxSequences = STROKE_TRAINING_MAX_SAMPLES;
constexpr double kEpsilon = 1e-10;
constexpr double kTolerance = 1e-6;
constexpr double kFallMargin = 1e-6;
// Cycles 0 to 2 always run on; the last of them sets the reference from which later gains are
// measured.
constexpr int kFirstStoppingCycle = 3;

// Gives the row of c in the observation matrix, the first one if c is listed twice, or -1 if it is
// absent.
int FindInAlphabet(const HMMAlphabetTrainingTag& a, char c) {
    for (int i = 0; i < a.nLength && i < kAlphabet; ++i)
        if (a.Vector[i] == c) return i;
    return -1;
}

// Only self-loops and one-step advances; the last state absorbs.
bool InChain(int from, int to) {
    return to == from || to == from + 1;
}

// Draws the initial model from rand(); false on an observation column with
// no mass.
bool InitialModel(double* prior, double (*trans)[4], double (*obs)[4]) {
    double sum = 0.0;
    for (int s = 0; s < kStates; ++s) {
        prior[s] = static_cast<double>(rand());
        sum += prior[s];
    }
    for (int s = 0; s < kStates; ++s) prior[s] = sum != 0.0 ? prior[s] / sum : 1.0 / kStates;

    // The added 1 keeps each entry above zero, so no character starts out impossible in any state.
    for (int i = 0; i < kAlphabet; ++i)
        for (int k = 0; k < kStates; ++k)
            obs[i][k] = static_cast<double>((1.0f + 0.1f * static_cast<float>(rand())) / 64.0f);
    for (int k = 0; k < kStates; ++k) {
        double col = 0.0;
        for (int i = 0; i < kAlphabet; ++i) col += obs[i][k];
        if (col == 0.0) return false;
        for (int i = 0; i < kAlphabet; ++i) obs[i][k] /= col;
    }

    for (int i = 0; i < kStates; ++i) {
        double row = 0.0;
        for (int j = 0; j < kStates; ++j) {
            trans[i][j] = static_cast<double>(rand());
            row += trans[i][j];
        }
        if (row != 0.0)
            for (int j = 0; j < kStates; ++j) trans[i][j] /= row;
    }
    // Entries outside the chain are cut and the rest rescaled to a sum of 1. Row 1 with 0.1, 0.3,
    // 0.2, 0.4 keeps 0.3 and 0.2, which become 0.6 and 0.4.
    for (int i = 0; i < kStates; ++i) {
        double row = 0.0;
        for (int j = 0; j < kStates; ++j) {
            if (!InChain(i, j)) trans[i][j] = 0.0;
            row += trans[i][j];
        }
        if (row != 0.0)
            for (int j = 0; j < kStates; ++j) trans[i][j] /= row;
    }
    return true;
}

}  // namespace

// The matrices are pure output: what the caller put in them is overwritten by the random start.
// The log-likelihood is returned only if all cycles run; 0 stands both for a failure and for an
// early stop on convergence, in which case the matrices hold the latest estimate.
float HMM_ForwardBackward(const HMMTrainingString* XSeq, const int nNumSequences,
                          const int nMaxCycles, const HMMAlphabetTrainingTag HMMAlphabet,
                          double* vPrior, double (*mTransMat)[4], double (*mObsMat)[4]) {
    using namespace rnqmem;
    if (nSeqLength == nullptr || mBMat == nullptr || mSumGammaKMat == nullptr ||
        vScale == nullptr || mAlpha == nullptr || mBeta == nullptr || mGammaMat == nullptr ||
        mGammaLCkSum == nullptr || vLCscale == nullptr)
        return 0.0f;
    const int sequences =
        nNumSequences < 0 ? 0 : (nNumSequences < kMaxSequences ? nNumSequences : kMaxSequences);
    // Characters are looked up once; a string longer than the tables is cut.
    int obs[kMaxSequences][kSteps];
    for (int n = 0; n < sequences; ++n) {
        const int len = XSeq[n].nLength;
        nSeqLength[n] = len < 0 ? 0 : (len < kSteps ? len : kSteps);
        for (int t = 0; t < nSeqLength[n]; ++t)
            obs[n][t] = FindInAlphabet(HMMAlphabet, XSeq[n].Vector[t]);
    }
    if (!InitialModel(vPrior, mTransMat, mObsMat)) return 0.0f;

    // Views the flat arrays as rows of four states, one row per time step or, for the two gamma
    // sums, per character.
    double(*B)[4] = reinterpret_cast<double(*)[4]>(mBMat);
    double(*alpha)[4] = reinterpret_cast<double(*)[4]>(mAlpha);
    double(*beta)[4] = reinterpret_cast<double(*)[4]>(mBeta);
    double(*gamma)[4] = reinterpret_cast<double(*)[4]>(mGammaMat);
    double(*gammaLC)[4] = reinterpret_cast<double(*)[4]>(mGammaLCkSum);
    double(*sumGammaK)[4] = reinterpret_cast<double(*)[4]>(mSumGammaKMat);

    double lik = 0.0;
    double oldLik = 0.0;
    double likFirst = 0.0;
    for (int cycle = 0; cycle < nMaxCycles; ++cycle) {
        // The pooled counts start from zero in each cycle and collect all strings, so every string
        // in a cycle is scored with the same model.
        double gammaInit[kStates] = {};
        double sumGamma[kStates] = {};
        double sx[kStates][kStates] = {};
        memset(mSumGammaKMat, 0, sizeof(double) * RNQMEM_SUM_GAMMA_K);
        memset(vScale, 0, sizeof(double) * RNQMEM_SCALE);

        for (int n = 0; n < sequences; ++n) {
            const int T = nSeqLength[n];
            if (T <= 0) continue;
            memset(mAlpha, 0, sizeof(double) * RNQMEM_ALPHA);
            memset(mBeta, 0, sizeof(double) * RNQMEM_BETA);
            memset(mGammaMat, 0, sizeof(double) * RNQMEM_GAMMA);
            memset(mGammaLCkSum, 0, sizeof(double) * RNQMEM_GAMMA_LC_SUM);
            const int* o = obs[n];
            for (int t = 0; t < T; ++t)
                if (o[t] >= 0) memcpy(B[t], mObsMat[o[t]], sizeof(B[t]));

            double c = 0.0;
            for (int s = 0; s < kStates; ++s) {
                alpha[0][s] = vPrior[s] * B[0][s];
                c += alpha[0][s];
            }
            // The string is impossible under the model, and scaling would divide by zero. The
            // matrices keep the state they had when this cycle began.
            if (c == 0.0) return 0.0f;
            vLCscale[0] = c;
            // Scaling each step to a sum of 1 keeps long products from underflowing. The factors
            // are stored, as the backward pass and the likelihood need them.
            for (int s = 0; s < kStates; ++s) alpha[0][s] /= c;
            for (int t = 1; t < T; ++t) {
                c = 0.0;
                for (int j = 0; j < kStates; ++j) {
                    double a = 0.0;
                    for (int i = 0; i < kStates; ++i) a += alpha[t - 1][i] * mTransMat[i][j];
                    alpha[t][j] = a * B[t][j];
                    c += alpha[t][j];
                }
                if (c == 0.0) return 0.0f;
                vLCscale[t] = c;
                for (int j = 0; j < kStates; ++j) alpha[t][j] /= c;
            }

            // The backward pass divides by the forward factors, so both variables stay in a
            // similar numeric range.
            for (int j = 0; j < kStates; ++j) beta[T - 1][j] = 1.0 / vLCscale[T - 1];
            for (int t = T - 2; t >= 0; --t)
                for (int i = 0; i < kStates; ++i) {
                    double b = 0.0;
                    for (int j = 0; j < kStates; ++j)
                        b += beta[t + 1][j] * B[t + 1][j] * mTransMat[i][j];
                    beta[t][i] = b / vLCscale[t];
                }

            double g[kStates] = {};
            for (int t = 0; t < T; ++t) {
                double norm = 0.0;
                for (int k = 0; k < kStates; ++k) {
                    // The small addend gives each state some occupation, so neither norm nor the
                    // later division by sumGamma meets a zero through underflow.
                    gamma[t][k] = alpha[t][k] * beta[t][k] + kEpsilon;
                    norm += gamma[t][k];
                }
                for (int k = 0; k < kStates; ++k) {
                    gamma[t][k] /= norm;
                    g[k] += gamma[t][k];
                    if (o[t] >= 0) gammaLC[o[t]][k] += gamma[t][k];
                }
            }

            // Counts transitions, so a string of one character contributes none.
            for (int t = 0; t + 1 < T; ++t) {
                double xi[kStates][kStates];
                double S = 0.0;
                for (int i = 0; i < kStates; ++i)
                    for (int j = 0; j < kStates; ++j) {
                        // A zero in the transition matrix gives a zero count, so moves cut from
                        // the chain at the start never come back.
                        xi[i][j] = alpha[t][i] * mTransMat[i][j] * (beta[t + 1][j] * B[t + 1][j]);
                        S += xi[i][j];
                    }
                if (S == 0.0) return 0.0f;
                for (int i = 0; i < kStates; ++i)
                    for (int j = 0; j < kStates; ++j) sx[i][j] += xi[i][j] / S;
            }

            for (int k = 0; k < kStates; ++k) {
                gammaInit[k] += gamma[0][k];
                sumGamma[k] += g[k];
            }
            for (int ch = 0; ch < kAlphabet; ++ch)
                for (int k = 0; k < kStates; ++k) sumGammaK[ch][k] += gammaLC[ch][k];
            // The logs of the factors add up to the string's log-likelihood: factors 0.5 and 0.2
            // give log(0.1), about -2.3. Strings share the slots by time step, which is fine
            // because only the total is used.
            for (int t = 0; t < T; ++t) vScale[t] += log(vLCscale[t]);
        }

        // A state or row that received no occupation keeps its estimate.
        for (int k = 0; k < kStates; ++k) {
            if (sumGamma[k] == 0.0) continue;
            // Expected visits to the state with this character, divided by all visits: 1.0 of 4.0
            // gives 0.25.
            for (int ch = 0; ch < kAlphabet; ++ch) mObsMat[ch][k] = sumGammaK[ch][k] / sumGamma[k];
        }
        for (int i = 0; i < kStates; ++i) {
            double row = 0.0;
            for (int j = 0; j < kStates; ++j) row += sx[i][j];
            if (row == 0.0) continue;
            for (int j = 0; j < kStates; ++j) mTransMat[i][j] = sx[i][j] / row;
        }
        double init = 0.0;
        // Each non-empty string adds 1 in total, so three strings give 3 and the prior becomes
        // their average.
        for (int k = 0; k < kStates; ++k) init += gammaInit[k];
        if (init != 0.0)
            for (int k = 0; k < kStates; ++k) vPrior[k] = gammaInit[k] / init;

        // This scores the model as it was before the update just made, so the value lags one
        // re-estimation behind the matrices.
        lik = 0.0;
        for (int t = 0; t < RNQMEM_SCALE; ++t) lik += vScale[t];
        if (cycle < kFirstStoppingCycle) {
            likFirst = lik;
        } else {
            // Re-estimation should not lower the likelihood; the margin lets small rounding losses
            // pass.
            if (lik < oldLik - kFallMargin) return 0.0f;
            // Stops when the gain since the reference cycle has hardly grown. With a reference of
            // -100 and an old value of -90, a new value of -89.999995 is a gain of 10.000005,
            // below the required 10.00001.
            if (lik - likFirst < (1.0 + kTolerance) * (oldLik - likFirst)) return 0.0f;
        }
        oldLik = lik;
    }
    return static_cast<float>(lik);
}
