// One-hidden-layer network evaluation. Sizes come from the host's
// configuration, so a view is checked before it touches any array.
#include "algo/vrex_feedforward.h"

#include <math.h>
#include <stdio.h>

namespace {

// Evaluates a small classifier: selected and scaled inputs, one tanh layer, then a softmax.
// LoadTrainedMLP builds a view of the configuration, and MLP_ForwardPass checks that view before
// running the three stages in order. preproc_ZeroPadNorm is a separate step that callers run
// beforehand to turn a patch into the input window. The forward pass uses its input window as
// working space, so the window does not survive it.
constexpr double kSoftmaxFloor = -99999.0;

}  // namespace

// Copies sizes but only points at the coefficient tables, so the configuration must outlive the
// view and stay unchanged while it is in use.
void LoadTrainedMLP(MLP_Model_One* mlp_current, const vrex_config_neural_network_type* neural) {
    if (mlp_current == nullptr || neural == nullptr) return;
    mlp_current->input_size = neural->input_size;
    mlp_current->inputlayer_numinputs = neural->input_size;
    mlp_current->num_hidden_layers = 1;
    mlp_current->num_layer_one_neurons = neural->layer_one_num_neurons;
    mlp_current->num_output_layer_neurons = neural->output_layer_num_neurons;
    mlp_current->final_added_min = neural->g_final_aaded_min;
    mlp_current->included_indices = neural->g_included_indices;
    mlp_current->input_offsets = neural->g_input_offset;
    mlp_current->input_gains = neural->g_input_gain;
    mlp_current->w_layer_one = neural->g_w_layer_one;
    mlp_current->b_layer_one = neural->g_b_layer_one;
    mlp_current->w_output_layer = neural->g_w_output_layer;
    mlp_current->b_output_layer = neural->g_b_output_layer;
}

// The layer functions do no bounds checks of their own; this is the gate in front of them.
bool MLP_ModelFits(const MLP_Model_One* m) {
    if (m == nullptr) return false;
    if (m->input_size > VREX_NN_MAX_INPUTS || m->inputlayer_numinputs > VREX_NN_MAX_INPUTS ||
        m->inputlayer_numinputs > MLP_IMAGE_SIZE || m->num_layer_one_neurons > VREX_NN_MAX_HIDDEN ||
        m->num_output_layer_neurons > VREX_NN_MAX_OUTPUTS)
        return false;
    const int hidden = m->num_layer_one_neurons;
    // The individual limits do not bound the products, so the weight tables are checked
    // separately. The sizes have passed their own limits by now.
    if (m->input_size * hidden > VREX_NN_MAX_WEIGHTS ||
        m->num_output_layer_neurons * hidden > VREX_NN_MAX_HIDDEN * VREX_NN_MAX_OUTPUTS)
        return false;
    if (m->included_indices == nullptr || m->input_offsets == nullptr ||
        m->input_gains == nullptr || m->w_layer_one == nullptr || m->b_layer_one == nullptr ||
        m->w_output_layer == nullptr || m->b_output_layer == nullptr)
        return false;
    for (int k = 0; k < m->inputlayer_numinputs; ++k)
        if (m->included_indices[k] < 1 || m->included_indices[k] > MLP_IMAGE_SIZE) return false;
    return true;
}

// Scales a patch to unit Euclidean length at the top left of the window: values 3 and 4 have norm
// 5 and become 0.6 and 0.8. Cells outside the patch are not written, so the caller must zero the
// window first, and in_cols must not exceed std_cols or rows would overlap.
void preproc_ZeroPadNorm(const int32_t* input_image, int in_rows, int in_cols, int std_rows,
                         int std_cols, double* output_image) {
    (void)std_rows;
    if (in_rows <= 0 || in_cols <= 0 || input_image == nullptr || output_image == nullptr) return;
    double sum = 0.0;
    for (int r = 0; r < in_rows; ++r)
        for (int c = 0; c < in_cols; ++c) {
            const double v = static_cast<double>(input_image[r * in_cols + c]);
            output_image[r * std_cols + c] = v;
            sum += v * v;
        }
    double norm = sqrt(sum);
    // An all-zero patch stays zero instead of turning into NaN.
    if (norm == 0.0) norm = 1.0;
    for (int r = 0; r < in_rows; ++r)
        for (int c = 0; c < in_cols; ++c) output_image[r * std_cols + c] /= norm;
}

// Gathers in place: slot k is overwritten after its source is read. Strictly increasing indices
// keep each source at or beyond k, hence still unmodified.
void preproc_SelectInputIndex(double* input_image, const MLP_Model_One* m) {
    for (int k = 0; k < m->inputlayer_numinputs; ++k) {
        const float v = static_cast<float>(input_image[m->included_indices[k] - 1]);
        input_image[k] =
            static_cast<double>(v - m->input_offsets[k]) * static_cast<double>(m->input_gains[k]) +
            static_cast<double>(m->final_added_min);
    }
}

void LayerOneForward(const double* x, const MLP_Model_One* m, double* h) {
    const int n = m->input_size;
    for (int j = 0; j < m->num_layer_one_neurons; ++j) {
        float t = 0.0f;
        // Weights are stored neuron by neuron, n per row.
        const float* w = m->w_layer_one + j * n;
        for (int i = 0; i < n; ++i)
            if (x[i] != 0.0) t = fmaf(static_cast<float>(x[i]), w[i], t);
        t = t + m->b_layer_one[j];
        // This form equals tanh(t): t = 0 gives 0 and t = 1 gives about 0.762.
        h[j] = 2.0 / (1.0 + exp(-2.0 * static_cast<double>(t))) - 1.0;
    }
}

void OutputLayerForward(const double* h, const MLP_Model_One* m, double* out) {
    const int hidden = m->num_layer_one_neurons;
    const int k = m->num_output_layer_neurons;
    if (k == 0) return;
    double z[VREX_NN_MAX_OUTPUTS] = {};
    double e[VREX_NN_MAX_OUTPUTS] = {};
    double mx = kSoftmaxFloor;
    for (int j = 0; j < k; ++j) {
        double s = 0.0;
        for (int i = 0; i < hidden; ++i)
            s += static_cast<double>(m->w_output_layer[j * hidden + i]) * h[i];
        z[j] = s + static_cast<double>(m->b_output_layer[j]);
        if (z[j] > mx) mx = z[j];
    }
    double s = 0.0;
    for (int j = 0; j < k; ++j) {
        // Subtracting the maximum keeps exp from overflowing and leaves the quotients unchanged.
        // Scores 2 and 1 give 1 and 0.368, which normalise to 0.731 and 0.269.
        e[j] = exp(z[j] - mx);
        s += e[j];
    }
    // Reached when every score lies so far below the floor that each exp underflows; the outputs
    // are then all 0.
    if (s == 0.0) s = 1.0;
    for (int j = 0; j < k; ++j) out[j] = e[j] / s;
}

// Returns false before either array is touched. On success input_image holds the selected, scaled
// inputs, so a caller needing the window again must pass a copy.
bool MLP_ForwardPass(double* input_image, const MLP_Model_One* mlp_current,
                     double* output_layer_output) {
    if (input_image == nullptr || output_layer_output == nullptr || !MLP_ModelFits(mlp_current))
        return false;
    preproc_SelectInputIndex(input_image, mlp_current);
    double hidden[VREX_NN_MAX_HIDDEN] = {};
    LayerOneForward(input_image, mlp_current, hidden);
    OutputLayerForward(hidden, mlp_current, output_layer_output);
    return true;
}

// fp must be an open FILE*, which stays open, and input_image must hold MLP_IMAGE_SIZE values.
void WriteRawIntoFile(const double* input_image, void* fp) {
    if (input_image == nullptr || fp == nullptr) return;
    FILE* f = static_cast<FILE*>(fp);
    for (int k = 0; k < MLP_IMAGE_SIZE; ++k) fprintf(f, "%f ", input_image[k]);
    fprintf(f, "\n");
}
