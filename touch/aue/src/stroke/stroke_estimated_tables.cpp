// Observation probabilities and path centroids of the built-in models.
//
// PLACEHOLDER: only the values fixed for the system are filled in (model 0's
// observation probabilities of characters 0..3 and model 0's path centroids).
// Every other entry is 0 until the model generator writes this file from
// recorded strokes; it must keep the filled-in values exactly. Models 9, 10
// and 11 use the centroids of models 6, 7 and 8.
#include "stroke_models.h"

// Rows beyond model 0's first four characters are placeholders (zero).
const float g_ObsmatMatrix[STROKE_BUILTIN_MODELS][AUE_STROKE_ALPHABET_SIZE][AUE_STROKE_HMM_STATES] =
    {
        {
            {1.681835e-12f, 1.622626e-12f, 1.287043e-12f, 0.09159133f},
            {8.464178e-13f, 8.166194e-13f, 6.352534e-13f, 0.06456438f},
            {7.31748e-13f, 0.100009f, 1.769627e-07f, 3.60377e-13f},
            {4.767657e-11f, 0.08236055f, 1.608747e-13f, 1.055642e-13f},
        },
};

// Rows 1..11 are placeholders (zero) until the generator fills models 1..8;
// rows 9, 10 and 11 then repeat rows 6, 7 and 8.
const float g_PathMatrix[STROKE_BUILTIN_MODELS][AUE_STROKE_PATH_CENTROIDS][2] = {
    {{0.0227857f, 0.6698611f},
     {0.6426693f, 0.9417531f},
     {0.9516356f, 0.6284767f},
     {0.08050822f, 0.9047418f},
     {0.3428751f, 0.9782023f},
     {0.941061f, 0.02357457f},
     {0.09266682f, 0.4085994f},
     {0.282535f, 0.1937762f},
     {0.94922f, 0.2088469f},
     {0.9236179f, 0.8704493f},
     {0.5259257f, 0.05647422f},
     {0.7469671f, 0.02237766f}},
};
