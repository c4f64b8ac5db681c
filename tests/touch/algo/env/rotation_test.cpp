// Background-scan rotation: after a search the controller rotates one
// background line over the chosen class, and the governor changes op point
// on those measurements without a search.
#include <string>
#include <vector>

#include "gov_loop.h"

namespace govtest {
namespace {

class Rotation : public GovLoop {
  protected:
    void SetUp() override {
        GovLoop::SetUp();
        cfg->envGov.programmable_bscan_freq = true;
        cfg->envGov.AutoSwitchToDefaultOpPt_enabled = false;
        rotating = true;
    }
    // A search that switches to op point 1 at once.
    void search_to_op_point_one() {
        sensed = {300, 20, 100, 100};
        start_search();
        ASSERT_TRUE(run_while(FREQ_SEARCH, 20));
        ASSERT_EQ(g->state, SWITCH_TO_SELECTED_OP_PT_HYBRID);
        ASSERT_EQ(out.envOutput.numOpPtRotatedInBscan, 4);
        EXPECT_EQ(std::vector<uint16_t>(out.envOutput.listOpPtRotatedInBscan,
                                        out.envOutput.listOpPtRotatedInBscan + 4),
                  (std::vector<uint16_t>{0, 1, 2, 3}));
        EXPECT_TRUE(g->bMultiBscanOpPt);
        bscanNoise.fill(0);
        ASSERT_TRUE(run_until(ENVGOV_STABLE, 5));
        ASSERT_EQ(afe.opPt, 1);
    }
};

TEST_F(Rotation, TheSearchListsTheClassOfItsTarget) {
    create();
    search_to_op_point_one();
    // Each frame samples the op point of the rotated line into its ring.
    std::vector<int32_t> before;
    for (size_t i = 0; i < 4; ++i) before.push_back(g->listCbdNoncopCnsv[i].num_elem);
    frames(8);
    for (size_t i : {0u, 2u, 3u}) EXPECT_EQ(g->listCbdNoncopCnsv[i].num_elem, before[i] + 2) << i;
    EXPECT_EQ(g->listCbdNoncopCnsv[1].num_elem, 0);  // the current op point has the estimate
}

struct ChoiceCase {
    const char* name;
    std::vector<uint16_t> noise;  // background-scan noise of op points 0..3
    uint16_t chosen;              // 1: no change
};

class Choice : public Rotation, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, TheQuietestRotatedOpPointWins) {
    create();
    search_to_op_point_one();
    for (size_t i = 0; i < GetParam().noise.size(); ++i) bscanNoise[i] = GetParam().noise[i];
    const size_t before = afe.requests.size();
    int n = 0;
    while (g->bMultiBscanOpPt && n < 1000) {
        frame();
        ++n;
    }
    ASSERT_FALSE(g->bMultiBscanOpPt);
    // Every other op point's ring had to fill first.
    EXPECT_GE(n, 3 * ENVGOV_CNSV_BUFFER_SIZE);
    EXPECT_EQ(out.envOutput.numOpPtRotatedInBscan, 0);
    if (GetParam().chosen == 1) {
        EXPECT_EQ(afe.requests.size(), before);
    } else {
        ASSERT_EQ(afe.requests.size(), before + 1);
        EXPECT_EQ(afe.requests.back(), (Request{GetParam().chosen, kMutual}));
    }
}

INSTANTIATE_TEST_SUITE_P(Noise, Choice,
                         ::testing::Values(ChoiceCase{"QuieterElsewhere", {50, 45, 10, 30}, 2},
                                           ChoiceCase{
                                               "TieKeepsTheLowerOpPoint", {10, 45, 10, 30}, 0},
                                           ChoiceCase{"CurrentIsQuietest", {50, 5, 10, 30}, 1}),
                         case_name<ChoiceCase>);

TEST_F(Rotation, UntouchedFramesSampleNothingButKeepTheEstimateFresh) {
    create();
    search_to_op_point_one();
    maxAbs = 0;
    std::vector<int32_t> before;
    for (size_t i = 0; i < 4; ++i) before.push_back(g->listCbdNoncopCnsv[i].num_elem);
    frames(8);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g->listCbdNoncopCnsv[i].num_elem, before[i]) << i;
    EXPECT_EQ(in.algoNoiseInfo.stNoiseEstFromBscan, 0);
}

}  // namespace
}  // namespace govtest
