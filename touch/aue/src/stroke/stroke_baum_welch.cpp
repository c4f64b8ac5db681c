// Baum-Welch re-estimation of a user symbol's four-state chain model.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "rnqmem.h"
#include "stroke_training.h"

float HMM_ForwardBackward(const HMMTrainingString* XSeq, const int nNumSequences,
                          const int nMaxCycles, const HMMAlphabetTrainingTag HMMAlphabet,
                          double* vPrior, double (*mTransMat)[4], double (*mObsMat)[4]) {
    (void)XSeq;
    (void)nNumSequences;
    (void)nMaxCycles;
    (void)HMMAlphabet;
    (void)vPrior;
    (void)mTransMat;
    (void)mObsMat;
    return 0.0f;
}
