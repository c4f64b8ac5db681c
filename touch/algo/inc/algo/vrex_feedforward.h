// Small fully connected network: one tanh hidden layer and a softmax output
// of up to four classes, evaluated in double precision on a 20 x 20 image.
// The view points into a configuration record and owns nothing.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MLP_IMAGE_ROWS 20
#define MLP_IMAGE_COLS 20
#define MLP_IMAGE_SIZE (MLP_IMAGE_ROWS * MLP_IMAGE_COLS)

typedef struct MLP_Model_One {
    uint16_t input_size;
    uint16_t num_hidden_layers;
    uint16_t num_layer_one_neurons;
    uint16_t num_output_layer_neurons;
    uint16_t inputlayer_numinputs;
    const uint16_t* included_indices;  // 1-based positions in the image
    const float* input_offsets;
    const float* input_gains;
    float final_added_min;
    const float* w_layer_one;  // [neuron][input]
    const float* b_layer_one;
    const float* w_output_layer;  // [output][hidden neuron]
    const float* b_output_layer;
} MLP_Model_One;

void LoadTrainedMLP(MLP_Model_One* mlp_current, const vrex_config_neural_network_type* neural);
// True when every size and index of the view stays inside the record's
// arrays and the evaluation buffers; a view that does not fit is never run.
bool MLP_ModelFits(const MLP_Model_One* mlp_current);
void preproc_ZeroPadNorm(const int32_t* input_image, int in_rows, int in_cols, int std_rows,
                         int std_cols, double* output_image);
void preproc_SelectInputIndex(double* input_image, const MLP_Model_One* mlp_current);
void LayerOneForward(const double* normalized_input_layer_one, const MLP_Model_One* mlp_current,
                     double* layer_one_output);
void OutputLayerForward(const double* inputs_to_output_layer, const MLP_Model_One* mlp_current,
                        double* output_layer_output);
// Rewrites input_image. Returns false, writing nothing, for a view that does
// not fit.
bool MLP_ForwardPass(double* input_image, const MLP_Model_One* mlp_current,
                     double* output_layer_output);
// Writes a 20 x 20 image as text; for offline inspection.
void WriteRawIntoFile(const double* input_image, void* fp);

#ifdef __cplusplus
}
#endif
