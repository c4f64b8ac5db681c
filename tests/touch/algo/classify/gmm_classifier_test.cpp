// The finger-count classifier on blobs labelled by the real labeller, with
// hand-built networks whose outputs are known.
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "../segment/segment_images.h"
#include "algo/vrex_gmm_classifier.h"
#include "algo/vrex_mlev.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"

namespace {

using segment_test::FillRect;
using segment_test::Image;

constexpr int kW = 40;
constexpr int kH = 24;
constexpr int32_t kNoise = 20;

// Number of heap blocks now in use; comparing it before and after a call shows whether the call
// leaked.
uint32_t LiveBlocks() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s.nNumHeaps;
}

// A network without hidden neurons: its outputs are the softmax of its biases.
void BiasNetwork(vrex_config_neural_network_type& n, std::vector<float> biases) {
    // Clearing first also sets the input and hidden sizes to zero, so whatever the image holds
    // cannot change the result. The number of biases becomes the number of outputs, and more than
    // four would make the network one that is refused.
    n = {};
    n.NeuralNet_Enable = true;
    n.output_layer_num_neurons = static_cast<uint16_t>(biases.size());
    for (size_t k = 0; k < biases.size(); ++k) n.g_b_output_layer[k] = biases[k];
}

// A blob with one peak: a plateau and a higher centre cell.
void AddBlob(Image& img, int x0, int y0, int cols, int rows, int32_t plateau = 200) {
    FillRect(img, x0, y0, x0 + cols - 1, y0 + rows - 1, plateau);
    // The centre uses integer division: a blob of 3 columns and 6 rows at (3, 3) gets its peak of
    // 600 at (4, 6). With a single row or column the offset is 0, so the peak still lies inside
    // the blob.
    img.at(x0 + cols / 2, y0 + rows / 2) = plateau * 3;
}

class GmmClassifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        ASSERT_EQ(vrex_mlev_init(kW, kH, MLEV_NUM_LEVELS, MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS, &ml),
                  0);
        ASSERT_EQ(vrex_gmm_internal_obj_mem_alloc(&obj), 0);
        fs = std::make_unique<vrex_config_finger_separation_type>();
        *fs = {};
        // Exactly one of mixtures and main network must be on when the set-up runs, or the
        // classifier is switched off for the whole process. The main network is still all zero
        // here.
        fs->gmm.gmmEnableFromCfg = true;
        // Well above the three evaluations a frame can get, so this limit plays no part unless a
        // test lowers it.
        fs->gmm.maxInvPerFrm = 10;
        neural = std::make_unique<vrex_config_neural_network_type>();
        gate = std::make_unique<vrex_config_neural_network_type>();
        *neural = {};
        *gate = {};
        counts.assign(static_cast<size_t>(kW * kH), 0);
        // Tests that turn the main network on do so after this call and do not apply the
        // configuration again. Doing so would show the set-up both classifiers at once and switch
        // the classifier off for every later test in the process.
        ApplyConfig();
    }
    void TearDown() override {
        vrex_gmm_internal_obj_mem_free(&obj);
        vrex_mlev_destroy(&ml);
        rovo_hook_fail_disarm_all();
    }
    void ApplyConfig() { ASSERT_EQ(vrex_gmm_cfg_setup(fs.get(), &obj, neural.get()), 0); }
    // Labels the image, then classifies the blobs found, with the same pixels serving both steps.
    // The level flags are cleared first because a test may pass several images through the same
    // ml. Returns the classifier's result: 1 when it ran, 0 when switched off, -1 when the frame
    // was refused.
    int Classify(const Image& img) {
        for (bool& b : ml.bSophisticatedComputed) b = false;
        EXPECT_EQ(vrex_mlev(img.v.data(), 0, img.max(), kNoise, tvec, counts.data(), &ml), 0);
        return vrex_gmm_process(&ml, &obj, img.v.data(), tvec, img.max(), false, neural.get(),
                                gate.get());
    }
    // The labeller counts blobs per level; the classifier's blobs are those of the level it picked
    // for the current frame.
    int Blobs() const { return ml.pNClass[ml.maxVal_8_lev]; }
    // Four likelihoods per blob, for one to four fingers, stored one blob after another in an
    // array outside the fixture, so values can outlast a frame.
    const float* Lk(int i) const { return vrex_gmm_likelihoods() + 4 * i; }
    // The likelihoods of an evaluated blob add up to about 1, both for a softmax and for the fixed
    // vector, while a skipped blob has four zeros. Half way between tells them apart despite
    // rounding.
    bool Evaluated(int i) const {
        const float* p = Lk(i);
        return p[0] + p[1] + p[2] + p[3] > 0.5f;
    }

    mlev_t ml{};
    gmm_internal_obj_t obj{};
    std::unique_ptr<vrex_config_finger_separation_type> fs;
    std::unique_ptr<vrex_config_neural_network_type> neural, gate;
    int32_t tvec[MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS] = {};
    std::vector<uint8_t> counts;
};

TEST_F(GmmClassifierTest, GateOffGivesTheFixedVectorAndOneFinger) {
    BiasNetwork(*neural, {0, 9, 0, 0});  // would say two fingers if it were asked
    Image img(kW, kH);
    AddBlob(img, 3, 3, 3, 6);
    ASSERT_EQ(Classify(img), 1);
    ASSERT_EQ(Blobs(), 1);
    EXPECT_TRUE(vrex_gmm_procStatus());
    EXPECT_FLOAT_EQ(Lk(0)[0], 0.9999f);
    EXPECT_FLOAT_EQ(Lk(0)[1], 0.0000934f);
    EXPECT_FLOAT_EQ(Lk(0)[2], 0.0000033f);
    EXPECT_FLOAT_EQ(Lk(0)[3], 0.0000033f);
    EXPECT_EQ(obj.numHypChosen[0], 1);
    EXPECT_EQ(obj.hypChosen[0][0], 1);
    // The chosen hypothesis is one finger, so the combined value is the logarithm of its
    // likelihood alone.
    EXPECT_FLOAT_EQ(*vrex_Get_NeuralNet_Combined_Log_Probabilities(),
                    static_cast<float>(log(0.9999)));
}

TEST_F(GmmClassifierTest, GatePassingWithTheMainNetworkOffGivesTwoHypotheses) {
    // The softmax of {2, 0} is about 0.88 to 0.12, which lets the blob through the gate.
    BiasNetwork(*gate, {2, 0});
    Image img(kW, kH);
    AddBlob(img, 3, 3, 3, 6);
    ASSERT_EQ(Classify(img), 1);
    // With no main network to ask, all four finger counts are equally likely, and both one and two
    // fingers stay open as hypotheses.
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(Lk(0)[k], 0.25f);
    EXPECT_EQ(obj.numHypChosen[0], 2);
    EXPECT_EQ(obj.hypChosen[0][0], 1);
    EXPECT_EQ(obj.hypChosen[0][1], 2);
    gmm_internal_history_obj_t h{};
    int32_t valley = -1;
    uint8_t pts[10];
    // The expected valley is worked out again from the patch the classifier left in obj. The first
    // hypothesis carries the threshold of the chosen level and the second carries this valley.
    vrex_gmm_calcBasicProperties(obj.img[0], obj.row[0], obj.col[0], pts, obj.st_row[0],
                                 obj.st_col[0], &h, &valley);
    EXPECT_EQ(obj.maxValley[0][0], tvec[ml.maxVal_8_lev]);
    EXPECT_EQ(obj.maxValley[0][1], valley);
}

TEST_F(GmmClassifierTest, BothNetworksOffKeepOneFingerWithZeroLikelihoods) {
    Image img(kW, kH);
    AddBlob(img, 3, 3, 3, 6);
    ASSERT_EQ(Classify(img), 1);
    EXPECT_TRUE(vrex_gmm_procStatus());
    // All 80 values are checked, not just the first blob's four, because the array is shared and
    // may hold results of earlier tests.
    for (int k = 0; k < 80; ++k) EXPECT_EQ(vrex_gmm_likelihoods()[k], 0.0f);
    EXPECT_EQ(obj.numHypChosen[0], 1);
    EXPECT_EQ(obj.hypChosen[0][0], 1);
    EXPECT_EQ(*vrex_Get_NeuralNet_Combined_Log_Probabilities(), 0.0f);
}

TEST_F(GmmClassifierTest, MainNetworkDecidesBehindAPassingGate) {
    BiasNetwork(*gate, {2, 0});
    BiasNetwork(*neural, {0, 5, 0, 0});
    Image img(kW, kH);
    AddBlob(img, 3, 3, 3, 6);
    ASSERT_EQ(Classify(img), 1);
    // The softmax sum is three times exp(0) plus exp(5), about 151.4, so two fingers get about
    // 0.98 and become the only hypothesis.
    const double s = 3.0 + exp(5.0);
    EXPECT_FLOAT_EQ(Lk(0)[1], static_cast<float>(exp(5.0) / s));
    EXPECT_FLOAT_EQ(Lk(0)[0], static_cast<float>(1.0 / s));
    EXPECT_EQ(obj.numHypChosen[0], 1);
    EXPECT_EQ(obj.hypChosen[0][0], 2);
}

TEST_F(GmmClassifierTest, WideBlobIsEvaluatedOnItsLeftTwentyColumns) {
    BiasNetwork(*gate, {2, 0});
    *neural = {};
    neural->NeuralNet_Enable = true;
    neural->input_size = 1;
    // Indices count from one in an image 20 wide, so 21 is row 1, column 0. The single input runs
    // through one hidden neuron and reaches outputs 0 and 1 with weights 4 and -4, which makes the
    // result depend on how the window was normalised.
    neural->g_included_indices[0] = 21;  // window cell (1, 0)
    neural->g_input_gain[0] = 1.0f;
    neural->layer_one_num_neurons = 1;
    neural->g_w_layer_one[0] = 1.0f;
    neural->output_layer_num_neurons = 4;
    neural->g_w_output_layer[0] = 4.0f;
    neural->g_w_output_layer[1] = -4.0f;
    Image img(kW, kH);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 30; ++c) img.at(5 + c, 4 + r) = 100 + c;
    ASSERT_EQ(Classify(img), 1);
    ASSERT_EQ(obj.row[0], 3);
    ASSERT_EQ(obj.col[0], 30);
    // Only 20 of the 30 columns enter the norm, which gives 100 / 849.4, about 0.118. Normalising
    // over the whole blob would give about 0.092 and visibly different likelihoods.
    double sum = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 20; ++c) sum += (100.0 + c) * (100.0 + c);
    const float t = static_cast<float>(100.0 / sqrt(sum));
    // This is tanh(t) in its logistic form, written out so that the expected value follows the
    // same arithmetic as a float-rounded input.
    const double h = 2.0 / (1.0 + exp(-2.0 * static_cast<double>(t))) - 1.0;
    const double z[4] = {4.0 * h, -4.0 * h, 0.0, 0.0};
    // Subtracting the largest activation, but never a negative one, leaves the ratios unchanged
    // and keeps exp from overflowing.
    const double m = z[0] > 0.0 ? z[0] : 0.0;
    double s = 0.0;
    for (double v : z) s += exp(v - m);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(Lk(0)[k], static_cast<float>(exp(z[k] - m) / s));
}

// Which boxes the networks see: tall ones of two columns or more, and short
// ones of two to four rows only when they are wide.
struct BoxCase {
    const char* name;
    int rows, cols;
    bool evaluated;
    int peaks = 1;  // more than one: along the middle row, a cell apart
};

class GmmBoxRules : public GmmClassifierTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(GmmBoxRules, OnlyQualifyingBoxesAreEvaluated) {
    BiasNetwork(*gate, {2, 0});  // every evaluated blob ends on two hypotheses
    const BoxCase& b = GetParam();
    Image img(kW, kH);
    AddBlob(img, 2, 2, b.cols, b.rows);
    // With 11 columns the peaks fall on x = 3, 5, 7, 9 and 11, and the one at 7 is the centre that
    // AddBlob already raised. The plateau cells between them keep the peaks apart while the blob
    // stays in one piece.
    for (int p = 0; b.peaks > 1 && p < b.peaks; ++p) img.at(3 + 2 * p, 2 + b.rows / 2) = 600;
    ASSERT_EQ(Classify(img), 1);
    ASSERT_EQ(Blobs(), 1);
    ASSERT_EQ(obj.row[0], b.rows);
    ASSERT_EQ(obj.col[0], b.cols);
    ASSERT_GE(obj.numMaxPoints[0], b.peaks);
    EXPECT_TRUE(vrex_gmm_procStatus());
    EXPECT_EQ(Evaluated(0), b.evaluated);
    // A skipped box must not count as an invocation, yet it still ends with one finger as its only
    // hypothesis.
    EXPECT_EQ(obj.invokeCnt, b.evaluated ? 1 : 0);
    EXPECT_EQ(obj.numHypChosen[0], b.evaluated ? 2 : 1);
    EXPECT_EQ(obj.hypChosen[0][0], 1);
}

// Names give rows, then columns. Neighbouring cases sit on either side of a limit: 5 by 2 passes
// but 5 by 1 and 4 by 2 do not, and 4 by 5 passes but 4 by 4 does not. One row or one column never
// qualifies here, however long.
INSTANTIATE_TEST_SUITE_P(
    Boxes, GmmBoxRules,
    ::testing::Values(BoxCase{"FiveByTwo", 5, 2, true}, BoxCase{"FiveByOne", 5, 1, false},
                      BoxCase{"TwelveByOne", 12, 1, false}, BoxCase{"FourByTwo", 4, 2, false},
                      BoxCase{"FourByFour", 4, 4, false}, BoxCase{"FourByFive", 4, 5, true},
                      BoxCase{"TwoByFive", 2, 5, true}, BoxCase{"TwoByFour", 2, 4, false},
                      BoxCase{"OneByTwenty", 1, 20, false}, BoxCase{"TenByTen", 10, 10, true},
                      BoxCase{"FivePeaks", 3, 11, true, 5}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

// A blob the networks do not see uses up none of the three evaluations.
TEST_F(GmmClassifierTest, SkippedBoxesLeaveTheEvaluationsToTheNextBlobs) {
    BiasNetwork(*gate, {2, 0});
    Image img(kW, kH);
    AddBlob(img, 2, 2, 20, 1);  // one row: skipped
    AddBlob(img, 2, 6, 4, 4);   // too narrow for its height: skipped
    for (int b = 0; b < 3; ++b) AddBlob(img, 2 + 9 * b, 12, 3, 6);
    ASSERT_EQ(Classify(img), 1);
    ASSERT_EQ(Blobs(), 5);
    int evaluated = 0;
    for (int i = 0; i < 5; ++i) {
        // Blobs are recognised by their box, so the test does not depend on the order in which the
        // labeller numbers them.
        const bool qualifies = obj.row[i] == 6 && obj.col[i] == 3;
        EXPECT_EQ(Evaluated(i), qualifies) << i;
        evaluated += Evaluated(i) ? 1 : 0;
    }
    EXPECT_EQ(evaluated, 3);
    EXPECT_EQ(obj.invokeCnt, 3);
}

// The visit ends with the frame's last blob: entries past it stay as an
// earlier frame left them.
TEST_F(GmmClassifierTest, EntriesPastTheLastBlobKeepTheEarlierFrame) {
    BiasNetwork(*gate, {2, 0});
    Image two(kW, kH);
    AddBlob(two, 3, 3, 3, 6);
    AddBlob(two, 12, 3, 3, 6);
    ASSERT_EQ(Classify(two), 1);
    ASSERT_EQ(Blobs(), 2);
    ASSERT_EQ(obj.numHypChosen[1], 2);
    // The second blob's results are remembered here and must still be there after a frame that has
    // only one blob.
    const int maxima = obj.numMaxPoints[1];
    ASSERT_GE(maxima, 1);
    Image one(kW, kH);
    AddBlob(one, 3, 3, 3, 6);
    ASSERT_EQ(Classify(one), 1);
    ASSERT_EQ(Blobs(), 1);
    EXPECT_TRUE(Evaluated(0));
    EXPECT_EQ(obj.numHypChosen[1], 2);
    EXPECT_EQ(obj.hypChosen[1][1], 2);
    EXPECT_EQ(obj.numMaxPoints[1], maxima);
}

// A blob whose values add up to one or less has no maximum and is not
// evaluated; the labelling alone does not decide it.
TEST_F(GmmClassifierTest, ABlobSummingToOneOrLessIsNotEvaluated) {
    struct Row {
        const char* what;
        int32_t value;  // of the single non-zero input pixel under the blob
        bool evaluated;
    } rows[] = {{"all zero", 0, false}, {"sums to one", 1, false}, {"sums to two", 2, true}};
    BiasNetwork(*gate, {2, 0});
    Image labels(kW, kH);
    AddBlob(labels, 3, 3, 3, 6);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Image input(kW, kH);
        // The labels come from one image and the values from another. Pixel (4, 5) lies inside the
        // labelled blob, so the blob's sum is exactly r.value while its shape stays the same in
        // each row.
        input.at(4, 5) = r.value;
        // These are the steps of Classify, spelled out because that helper uses one image for both
        // labels and values.
        for (bool& b : ml.bSophisticatedComputed) b = false;
        ASSERT_EQ(vrex_mlev(labels.v.data(), 0, labels.max(), kNoise, tvec, counts.data(), &ml), 0);
        ASSERT_EQ(vrex_gmm_process(&ml, &obj, input.v.data(), tvec, labels.max(), false,
                                   neural.get(), gate.get()),
                  1);
        ASSERT_EQ(Blobs(), 1);
        EXPECT_EQ(obj.numMaxPoints[0], r.evaluated ? 1 : 0);
        EXPECT_EQ(Evaluated(0), r.evaluated);
        EXPECT_EQ(obj.numHypChosen[0], r.evaluated ? 2 : 1);
    }
}

TEST(GmmMaxima, MostIsolatedMaximumComesFirstThenTheHigher) {
    // 5 x 7 patch: (0,0) 50 and (0,2) 60 are close, (4,6) 40 is alone.
    int32_t patch[35] = {};
    patch[0] = 50;
    patch[2] = 60;
    patch[4 * 7 + 6] = 40;
    gmm_internal_history_obj_t h{};
    int32_t valley = 0;
    uint8_t pts[10] = {};
    ASSERT_EQ(vrex_gmm_calcBasicProperties(patch, 5, 7, pts, 0, 0, &h, &valley), 3);
    // Points are (row, column) pairs. (4, 6) leads although 40 is the lowest value, because its
    // nearest neighbour is the farthest away. The other two are equally close to each other, so
    // the higher, 60 at (0, 2), comes before 50 at (0, 0).
    const uint8_t want[6] = {4, 6, 0, 2, 0, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(pts[k], want[k]) << k;
    EXPECT_EQ(h.num_peaks, 3);
    // The peak value is the highest in the patch, not the value of the point listed first.
    EXPECT_EQ(h.peak_val, 60);
    EXPECT_EQ(h.pixel_cnt, 3);
}

TEST(GmmMaxima, EqualNeighboursGiveOneMaximumAndSixAreCutToFive) {
    int32_t pair[10] = {};
    pair[2] = pair[3] = 80;  // row 0, columns 2 and 3
    gmm_internal_history_obj_t h{};
    int32_t valley = 0;
    uint8_t pts[10] = {};
    ASSERT_EQ(vrex_gmm_calcBasicProperties(pair, 2, 5, pts, 0, 0, &h, &valley), 1);
    EXPECT_EQ(pts[0], 0);
    // The tie between equal neighbours is settled by position: 10 * 0 + 3 beats 10 * 0 + 2, so a
    // flat top is counted once.
    EXPECT_EQ(pts[1], 3);  // the larger 10 r + c
    int32_t six[3 * 11] = {};
    // Six separate maxima in row 1, at columns 0, 2, 4, 6, 8 and 10. The point list has room for
    // five pairs, so the cut also keeps the writes inside it. The one at column 10 must be the one
    // to go.
    for (int c = 0; c < 11; c += 2) six[11 + c] = 50;
    ASSERT_EQ(vrex_gmm_calcBasicProperties(six, 3, 11, pts, 0, 0, &h, &valley), 5);
    for (int k = 0; k < 5; ++k) EXPECT_LT(pts[2 * k + 1], 10) << k;  // the sixth is dropped
}

struct InvLimit {
    int maxInv;
    int evaluated;
};

class GmmInvocationLimit : public GmmClassifierTest,
                           public ::testing::WithParamInterface<InvLimit> {};

TEST_P(GmmInvocationLimit, EvaluatesAtMostThreeBlobsAndNoMoreThanAllowed) {
    BiasNetwork(*gate, {2, 0});
    fs->gmm.maxInvPerFrm = static_cast<uint8_t>(GetParam().maxInv);
    // The new limit is handed over by running the set-up again. That is allowed here because the
    // main network is still off, so exactly one classifier is configured.
    ApplyConfig();
    Image img(kW, kH);
    // Four blobs, at x = 2, 11, 20 and 29, are one more than can be evaluated, so even the case
    // with a limit of 10 meets the cap of three.
    for (int b = 0; b < 4; ++b) AddBlob(img, 2 + 9 * b, 3, 3, 6);
    ASSERT_EQ(Classify(img), 1);
    ASSERT_EQ(Blobs(), 4);
    EXPECT_TRUE(vrex_gmm_procStatus());
    int n = 0;
    for (int i = 0; i < 4; ++i) n += Evaluated(i) ? 1 : 0;
    EXPECT_EQ(n, GetParam().evaluated);
    // Evaluations go to the blobs in label order, so the ones left without are at the end. With a
    // limit of 0 the frame still counts as processed and the first blob keeps one finger.
    for (int i = GetParam().evaluated; i < 4; ++i) EXPECT_FALSE(Evaluated(i)) << i;
    EXPECT_EQ(obj.numHypChosen[0], GetParam().evaluated > 0 ? 2 : 1);
    EXPECT_EQ(obj.invokeCnt, GetParam().evaluated);
}

INSTANTIATE_TEST_SUITE_P(Limits, GmmInvocationLimit,
                         ::testing::Values(InvLimit{10, 3}, InvLimit{2, 2}, InvLimit{0, 0}),
                         [](const ::testing::TestParamInfo<InvLimit>& i) {
                             return "Max" + std::to_string(i.param.maxInv);
                         });

TEST_F(GmmClassifierTest, BoxOverOneHundredFiftyPixelsIsRefused) {
    BiasNetwork(*gate, {2, 0});
    Image img(kW, kH);
    AddBlob(img, 3, 3, 3, 6);
    ASSERT_EQ(Classify(img), 1);
    // A refused frame must leave the previous likelihoods alone, so a value from a good frame is
    // kept for comparison.
    const float before = Lk(0)[0];
    Image big(kW, kH);
    AddBlob(big, 3, 3, 16, 10);  // 160 pixels
    EXPECT_EQ(Classify(big), -1);
    EXPECT_FALSE(vrex_gmm_procStatus());
    EXPECT_EQ(Lk(0)[0], before);
}

TEST_F(GmmClassifierTest, NoBlobIsRefused) {
    Image img(kW, kH);
    EXPECT_EQ(Classify(img), -1);
    EXPECT_FALSE(vrex_gmm_procStatus());
}

TEST_F(GmmClassifierTest, OutOfLimitNetworksAreNeverRun) {
    // The gate must pass here, otherwise the fixed vector would hide how the invalid main network
    // is treated.
    BiasNetwork(*gate, {2, 0});
    BiasNetwork(*neural, {0, 9, 0, 0});
    neural->input_size = 401;
    Image img(kW, kH);
    AddBlob(img, 3, 3, 3, 6);
    ASSERT_EQ(Classify(img), 1);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(Lk(0)[k], 0.25f);  // counts as switched off
    BiasNetwork(*gate, {2, 0});
    // The gate's output biases would still let the blob through. Only the bad index makes it
    // unusable, so getting the fixed vector proves that it was refused and not run.
    gate->layer_one_num_neurons = 1;
    gate->input_size = 1;
    gate->g_included_indices[0] = 0;  // would read before the image
    ASSERT_EQ(Classify(img), 1);
    EXPECT_FLOAT_EQ(Lk(0)[0], 0.9999f);  // refused gate: the fixed vector
}

// The mixtures and the main network are alternatives: both or neither switch
// the classifier off, and no later set-up switches it on again. The switch is
// process-wide, so each case runs in a child process.
TEST_F(GmmClassifierTest, BothOrNeitherClassifierConfiguredSwitchesOffForGood) {
    struct Row {
        const char* name;
        bool mixtures, mainNetwork;
        bool on;
    };
    const Row rows[] = {
        {"mixtures only", true, false, true},
        {"main network only", false, true, true},
        {"both", true, true, false},
        {"neither", false, false, false},
    };
    Image img(kW, kH);
    AddBlob(img, 3, 3, 3, 6);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The child reports through its exit code, as checks that fail inside it would not reach
        // the parent. It first applies the row's settings, then a valid pair that must not change
        // the switch. While switched off, a frame with the gate off returns 0 without being
        // processed, but an enabled gate still gets the frame classified.
        EXPECT_EXIT(
            {
                fs->gmm.gmmEnableFromCfg = r.mixtures;
                neural->NeuralNet_Enable = r.mainNetwork;
                vrex_gmm_cfg_setup(fs.get(), &obj, neural.get());
                bool ok = vrex_gmm_rt_enabled() == r.on;
                fs->gmm.gmmEnableFromCfg = true;  // one of the two again
                neural->NeuralNet_Enable = false;
                vrex_gmm_cfg_setup(fs.get(), &obj, neural.get());
                ok = ok && vrex_gmm_rt_enabled() == r.on;
                ok = ok && Classify(img) == (r.on ? 1 : 0) && vrex_gmm_procStatus() == r.on;
                BiasNetwork(*gate, {2, 0});  // the gate runs it either way
                ok = ok && Classify(img) == 1 && vrex_gmm_procStatus();
                _exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(GmmAllocation, FailedAllocationReleasesWhatWasTaken) {
    ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
    // The count is taken after the memory set-up, so only blocks from the allocation under test
    // can change it.
    const uint32_t before = LiveBlocks();
    for (int nth = 1; nth <= 22; ++nth) {
        gmm_internal_obj_t o{};
        // Each pass makes a later allocation fail, so the clean-up is tried from every partial
        // state, from nothing taken up to 21 blocks. The check that the hook fired shows that the
        // call really got as far as that allocation.
        rovo_hook_fail(ROVO_FAIL_HEAP, nth);
        EXPECT_EQ(vrex_gmm_internal_obj_mem_alloc(&o), -1) << nth;
        EXPECT_TRUE(rovo_hook_fail_fired(ROVO_FAIL_HEAP)) << nth;
        EXPECT_EQ(LiveBlocks(), before) << nth;
        EXPECT_EQ(o.row, nullptr);
        EXPECT_EQ(o.maxValley, nullptr);
    }
    // The hook is disarmed before the allocation that has to succeed, so that no leftover failure
    // can hit it.
    rovo_hook_fail_disarm_all();
    gmm_internal_obj_t o{};
    ASSERT_EQ(vrex_gmm_internal_obj_mem_alloc(&o), 0);
    vrex_gmm_internal_obj_mem_free(&o);
    vrex_gmm_internal_obj_mem_free(&o);  // twice is harmless
    EXPECT_EQ(LiveBlocks(), before);
}

}  // namespace
