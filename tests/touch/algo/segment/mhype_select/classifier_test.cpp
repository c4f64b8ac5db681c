// The selection's use of the finger-count classifier, run on blobs of the
// real labeller with networks of known outputs: the score weight, the
// strong-lead rule and the drop request.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "../segment_images.h"
#include "algo/vrex_mlev.h"
#include "select_frames.h"

namespace {

using segment_test::FillRect;
using segment_test::Image;
using select_test::Hypo;
using select_test::kUnset;
using select_test::SelectFixture;
using select_test::Touches;

constexpr int kW = 24;
constexpr int kH = 16;
constexpr int32_t kNoiseThresh = 20;

// A blob with one peak.
void AddBlob(Image& img, int x0, int y0) {
    FillRect(img, x0, y0, x0 + 2, y0 + 5, 200);
    img.at(x0 + 1, y0 + 3) = 600;
}

class SelectClassifierTest : public SelectFixture {
  protected:
    void SetUp() override {
        SelectFixture::SetUp();
        ASSERT_EQ(vrex_mlev_init(kW, kH, MLEV_NUM_LEVELS, MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS, &ml),
                  0);
        ASSERT_EQ(vrex_gmm_internal_obj_mem_alloc(&obj), 0);
        fs = std::make_unique<vrex_config_finger_separation_type>();
        main = std::make_unique<vrex_config_neural_network_type>();
        gate = std::make_unique<vrex_config_neural_network_type>();
        *fs = {};
        fs->gmm.maxInvPerFrm = 10;
        // Without hidden neurons a network outputs the softmax of its biases;
        // a gate preferring its first output always asks the main network.
        *gate = {};
        gate->NeuralNet_Enable = true;
        gate->output_layer_num_neurons = 2;
        gate->g_b_output_layer[0] = 2.0f;
        *main = {};
        main->NeuralNet_Enable = true;
        main->output_layer_num_neurons = VREX_GMM_FINGER_COUNTS;
        ASSERT_EQ(vrex_gmm_cfg_setup(fs.get(), &obj, main.get()), 0);
        pML = &ml;
        nn = main.get();
        nnLgt = gate.get();
    }
    void TearDown() override {
        vrex_gmm_internal_obj_mem_free(&obj);
        vrex_mlev_destroy(&ml);
        SelectFixture::TearDown();
    }

    // Sets the main network so that a blob holds `fingers` fingers with
    // probability p, and classifies an image of `blobs` blobs.
    void Classify(int fingers, double p, int blobs = 1) {
        for (float& b : main->g_b_output_layer) b = 0.0f;
        main->g_b_output_layer[fingers - 1] = static_cast<float>(log(3.0 * p / (1.0 - p)));
        Image img(kW, kH);
        AddBlob(img, 2, 2);
        if (blobs > 1) AddBlob(img, 14, 6);
        for (bool& b : ml.bSophisticatedComputed) b = false;
        std::vector<uint8_t> counts(static_cast<size_t>(kW * kH));
        ASSERT_EQ(vrex_mlev(img.v.data(), 0, img.max(), kNoiseThresh, tvec, counts.data(), &ml), 0);
        ASSERT_EQ(vrex_gmm_process(&ml, &obj, img.v.data(), tvec, img.max(), false, main.get(),
                                   gate.get()),
                  1);
        ASSERT_EQ(ml.pNClass[ml.maxVal_8_lev], blobs);
        if (gate->g_b_output_layer[0] > gate->g_b_output_layer[1])
            ASSERT_NEAR(vrex_gmm_likelihoods()[fingers - 1], p, 1e-5);
        else
            ASSERT_GT(*vrex_Get_NeuralNet_Combined_Log_Probabilities(), -0.0005f);
    }

    mlev_t ml{};
    gmm_internal_obj_t obj{};
    std::unique_ptr<vrex_config_finger_separation_type> fs;
    std::unique_ptr<vrex_config_neural_network_type> main, gate;
    int32_t tvec[MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS] = {};
};

TEST_F(SelectClassifierTest, ClassifierConfirmingTheVotedCountDropsTheFrame) {
    struct Row {
        const char* name;
        int warmCount;      // touches of the earlier winners: the vote
        int warmFrames;     // selections before the probe
        int probeCount;     // touches of each hypothesis
        int hypotheses;     // negative: the last one has the voted count, unpaired
        bool ranThisFrame;  // else the likelihoods are an earlier frame's
        int blobs;
        double p;  // the blob's likelihood of the voted count
        int result;
    };
    constexpr int kDrop = VREX_MHYPE_DROP_REQUEST;
    const Row rows[] = {
        {"two fingers at 0.95", 2, 11, 1, 3, true, 1, 0.95, kDrop},
        {"two fingers at 0.85", 2, 11, 1, 3, true, 1, 0.85, 0},
        {"classifier did not run", 2, 11, 1, 3, false, 1, 0.95, 0},
        {"two blobs", 2, 11, 1, 3, true, 2, 0.95, 0},
        {"only 10 selections before", 2, 10, 1, 3, true, 1, 0.95, 0},
        {"two hypotheses", 2, 11, 1, 2, true, 1, 0.95, 0},
        {"four hypotheses drop early", 2, 9, 1, 4, true, 1, 0.95, kDrop},
        {"one has the count, unpaired", 2, 9, 1, -4, true, 1, 0.95, 0},
        {"one finger at 0.7", 1, 11, 2, 3, true, 1, 0.7, kDrop},
        {"one finger at 0.55", 1, 11, 2, 3, true, 1, 0.55, 0},
        {"three fingers at 0.95", 3, 11, 1, 3, true, 1, 0.95, kDrop},
        {"four fingers at 0.95", 4, 11, 1, 3, true, 1, 0.95, kDrop},
        {"five fingers never", 5, 11, 1, 3, true, 1, 0.95, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        IdleClassifier();
        Restart();
        Warm(r.warmCount, r.warmFrames);
        Classify(r.warmCount < 4 ? r.warmCount : 4, r.p, r.blobs);
        if (!r.ranThisFrame) IdleClassifier();
        ASSERT_EQ(vrex_gmm_procStatus(), r.ranThisFrame);
        std::vector<Hypo> hyps;
        for (int h = 0; h < abs(r.hypotheses); ++h)
            hyps.push_back({.level = 1 + h, .touches = Touches(r.probeCount)});
        if (r.hypotheses < 0) {
            hyps.back().touches = Touches(r.warmCount);
            hyps.back().nEud = 0;
        }
        const int w = Select(hyps);
        EXPECT_EQ(rc, r.result);
        EXPECT_EQ(w, 0) << "the winner is written either way";
        EXPECT_NE(w, kUnset);
    }
}

// The classifier term: 4000 x the map's likelihood when the gate network is
// on and the frame's best log-probability is near 0, 60 x when the main
// network is on and the map's log-likelihood is above -0.5, 50 x when the
// likelihood is above 0.5. Against it the first hypothesis has the run
// length term (30).
TEST_F(SelectClassifierTest, ClassifierWeightFollowsTheNetworks) {
    struct Row {
        const char* name;
        bool gateAsksMain;  // else the gate's fixed one-finger vector (log near 0)
        bool mainOn, gateOn;
        double pOne, pTwo;  // the maps' likelihoods
        int winner;
    };
    const Row rows[] = {
        {"gate confident: 4000", false, true, true, 0.9, 0.95, 1},
        {"gate asked the main network: 60", true, true, true, 0.9, 0.95, 0},
        {"main network only: 60", false, true, false, 0.9, 0.95, 0},
        {"no network: 50", false, false, false, 0.9, 0.95, 0},
        {"no network, one below 0.5", false, false, false, 0.4, 0.95, 1},
        {"main network, one below -0.5 in log", false, true, false, 0.55, 0.99, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        gate->g_b_output_layer[0] = r.gateAsksMain ? 2.0f : 0.0f;
        gate->g_b_output_layer[1] = r.gateAsksMain ? 0.0f : 2.0f;
        Classify(1, 0.9);
        main->NeuralNet_Enable = r.mainOn;
        gate->NeuralNet_Enable = r.gateOn;
        EXPECT_EQ(
            Select({{.level = 2,
                     .runlen = 6,
                     .touches = Touches(1),
                     .P = static_cast<float>(log(r.pOne))},
                    {.level = 3, .touches = Touches(1), .P = static_cast<float>(log(r.pTwo))}}),
            r.winner);
        main->NeuralNet_Enable = true;
        gate->NeuralNet_Enable = true;
    }
}

// A lead of more than 40 with a confident classifier keeps the winner
// against the count, but only in a frame the classifier ran.
TEST_F(SelectClassifierTest, ConfidentLeadOverridesTheCount) {
    struct Row {
        const char* name;
        bool ranThisFrame;
        double pLead;
        int winner;
    };
    const Row rows[] = {{"classifier ran", true, 0.9, 0},
                        {"classifier idle", false, 0.9, 1},
                        {"lead not confident", true, 0.75, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        Warm(2, 9);
        Classify(1, 0.9);
        if (!r.ranThisFrame) IdleClassifier();
        // 20 + 30 + 20 + trunc(60 x p) against 20 + 20.
        EXPECT_EQ(Select({{.level = 2,
                           .runlen = 6,
                           .touches = Touches(1),
                           .eud = 10,
                           .P = static_cast<float>(log(r.pLead))},
                          {.level = 3, .touches = Touches(2)}}),
                  r.winner);
        EXPECT_EQ(rc, 0);
    }
}

// A hypothesis with the voted count keeps the frame even when the
// classifier agrees with the vote.
TEST_F(SelectClassifierTest, AHypothesisWithTheVotedCountKeepsTheFrame) {
    Warm(2, 11);
    Classify(2, 0.95, 1);
    const int w = Select({{.level = 1, .touches = Touches(1)},
                          {.level = 2, .touches = Touches(1)},
                          {.level = 3, .touches = Touches(2)}});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(w, 2);
}

}  // namespace
