// Network evaluation on hand-built networks with known outputs.
#include <gtest/gtest.h>
#include <math.h>

#include <memory>

#include "algo/vrex_feedforward.h"

namespace {

// Identity selection of the first n image values, unit gain.
std::unique_ptr<vrex_config_neural_network_type> MakeNetwork(uint16_t inputs, uint16_t hidden,
                                                             uint16_t outputs) {
    auto n = std::make_unique<vrex_config_neural_network_type>();
    *n = {};
    n->NeuralNet_Enable = true;
    n->input_size = inputs;
    n->layer_one_num_neurons = hidden;
    n->output_layer_num_neurons = outputs;
    // Selection indices count from one: k + 1 picks image value k, and 0 is not a valid index.
    // With gain 1 and offset 0 the selected values pass through unscaled.
    for (uint16_t k = 0; k < inputs; ++k) {
        n->g_included_indices[k] = static_cast<uint16_t>(k + 1);
        n->g_input_gain[k] = 1.0f;
    }
    return n;
}

// The norm of this window is zero, so a plain division by it would give NaN, which would fail the
// comparison with 0.0.
TEST(Feedforward, AllZeroWindowKeepsTheGridZero) {
    const int32_t in[6] = {};
    double out[MLP_IMAGE_SIZE];
    for (double& v : out) v = 0.0;
    preproc_ZeroPadNorm(in, 2, 3, 20, 20, out);
    for (double v : out) EXPECT_EQ(v, 0.0);
}

TEST(Feedforward, WindowIsNormalisedIntoTheTopLeftCorner) {
    const int32_t in[4] = {3, 0, 0, 4};
    double out[MLP_IMAGE_SIZE];
    // The value 7 marks cells that the call does not write, which separates a written zero from an
    // untouched cell.
    for (double& v : out) v = 7.0;
    preproc_ZeroPadNorm(in, 2, 2, 20, 20, out);
    // The norm is sqrt(9 + 16) = 5, giving 3 / 5 and 4 / 5. Window cell (1, 1) lands at 1 * 20 + 1
    // = 21 because the output rows are 20 wide.
    EXPECT_DOUBLE_EQ(out[0], 0.6);
    EXPECT_DOUBLE_EQ(out[21], 0.8);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 7.0);  // outside the block: untouched
}

TEST(Feedforward, ZeroHiddenNetworkGivesTheSoftmaxOfItsBiases) {
    // Without hidden neurons nothing feeds the output layer, so its activations are the biases
    // alone and the image has no influence.
    auto n = MakeNetwork(4, 0, 3);
    n->g_b_output_layer[0] = 1.0f;
    n->g_b_output_layer[1] = 2.0f;
    n->g_b_output_layer[2] = 3.0f;
    MLP_Model_One m;
    LoadTrainedMLP(&m, n.get());
    double img[MLP_IMAGE_SIZE] = {};
    double out[4] = {-1, -1, -1, -1};
    ASSERT_TRUE(MLP_ForwardPass(img, &m, out));
    const double s = exp(1.0) + exp(2.0) + exp(3.0);
    EXPECT_NEAR(out[0], exp(1.0) / s, 1e-12);
    EXPECT_NEAR(out[1], exp(2.0) / s, 1e-12);
    EXPECT_NEAR(out[2], exp(3.0) / s, 1e-12);
    // Only as many outputs as the network has neurons are written; the fourth slot keeps its
    // marker.
    EXPECT_EQ(out[3], -1.0);
}

TEST(Feedforward, ZeroInputsGiveTanhOfTheHiddenBiases) {
    auto n = MakeNetwork(3, 2, 2);
    n->g_b_layer_one[0] = 0.5f;
    n->g_b_layer_one[1] = -1.0f;
    // Large weights make the test sensitive: an input that was not exactly zero would push tanh
    // far from the value of the bias.
    for (float& w : n->g_w_layer_one) w = 100.0f;
    MLP_Model_One m;
    LoadTrainedMLP(&m, n.get());
    const double x[3] = {0.0, 0.0, 0.0};
    double h[2] = {};
    LayerOneForward(x, &m, h);
    EXPECT_NEAR(h[0], tanh(0.5), 1e-12);
    EXPECT_NEAR(h[1], tanh(-1.0), 1e-12);
}

TEST(Feedforward, NoOutputNeuronLeavesTheOutputsUntouched) {
    auto n = MakeNetwork(2, 1, 0);
    MLP_Model_One m;
    LoadTrainedMLP(&m, n.get());
    const double h[1] = {0.3};
    double out[4] = {5, 5, 5, 5};
    OutputLayerForward(h, &m, out);
    for (double v : out) EXPECT_EQ(v, 5.0);
}

// exp(-1e30) underflows to 0 for both neurons, so the softmax sum is 0 as well. The outputs must
// then be 0, not the NaN of 0 / 0, and not 0.5 each, which subtracting the negative maximum first
// would give.
TEST(Feedforward, UnderflowingOutputsAreZero) {
    auto n = MakeNetwork(1, 0, 2);
    n->g_b_output_layer[0] = -1e30f;
    n->g_b_output_layer[1] = -1e30f;
    MLP_Model_One m;
    LoadTrainedMLP(&m, n.get());
    const double h[1] = {};
    double out[4] = {5, 5, 5, 5};
    OutputLayerForward(h, &m, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 5.0);
}

// Selection works in place and in order. Position 0 becomes 20 - 1 + 0.5 = 19.5. Position 1 then
// reads that new value, not the original 10, and becomes 19.5 + 0.5 = 20, and so does position 2.
// Reading from a copy of the image would give 10.5 for both.
TEST(Feedforward, SelectionReadsValuesItHasAlreadyRewritten) {
    auto n = MakeNetwork(3, 0, 1);
    n->g_included_indices[0] = 2;
    n->g_included_indices[1] = 1;  // position 0, already rewritten
    n->g_included_indices[2] = 1;
    n->g_input_offset[0] = 1.0f;
    n->g_final_aaded_min = 0.5f;
    MLP_Model_One m;
    LoadTrainedMLP(&m, n.get());
    double img[MLP_IMAGE_SIZE] = {10.0, 20.0};
    preproc_SelectInputIndex(img, &m);
    EXPECT_DOUBLE_EQ(img[0], 19.5);
    EXPECT_DOUBLE_EQ(img[1], 20.0);
    EXPECT_DOUBLE_EQ(img[2], 20.0);
}

// One way to break a valid network. The text doubles as the test name, so it must be unique and
// hold only characters that gtest accepts in names.
struct Misfit {
    const char* what;
    void (*spoil)(vrex_config_neural_network_type&);
};

class FeedforwardMisfit : public ::testing::TestWithParam<Misfit> {};

TEST_P(FeedforwardMisfit, IsRefusedWithoutWriting) {
    auto n = MakeNetwork(4, 2, 2);
    // The 4-2-2 network is valid until this call changes a single field, so the refusal can be put
    // down to that field.
    GetParam().spoil(*n);
    MLP_Model_One m;
    LoadTrainedMLP(&m, n.get());
    EXPECT_FALSE(MLP_ModelFits(&m));
    double img[MLP_IMAGE_SIZE] = {};
    double out[4] = {5, 5, 5, 5};
    EXPECT_FALSE(MLP_ForwardPass(img, &m, out));
    for (double v : out) EXPECT_EQ(v, 5.0);
}

// Each size is one above the limit it probes, and the index cases lie just outside 1 to 400. The
// spoiled index positions, 1 and 3, are among the four inputs in use. The lambdas capture nothing,
// which is what lets them convert to plain function pointers.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FeedforwardMisfit,
    ::testing::Values(
        Misfit{"inputs", [](vrex_config_neural_network_type& n) { n.input_size = 401; }},
        Misfit{"hidden", [](vrex_config_neural_network_type& n) { n.layer_one_num_neurons = 101; }},
        Misfit{"outputs",
               [](vrex_config_neural_network_type& n) { n.output_layer_num_neurons = 5; }},
        Misfit{"index0", [](vrex_config_neural_network_type& n) { n.g_included_indices[1] = 0; }},
        Misfit{"index401",
               [](vrex_config_neural_network_type& n) { n.g_included_indices[3] = 401; }}),
    [](const ::testing::TestParamInfo<Misfit>& i) { return std::string(i.param.what); });

}  // namespace
