// The sensor tuning end to end on the simulated ZRK21S: the host's
// sensorTuning command through the skeleton, the driver's runner feeding the
// tuning frame by frame on its SPI thread, and a controller whose panel
// answers the tuning settings with a known best value per group.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/panel_scene.h"
#include "controller/sim_controller.h"
#include "controller/zrk21s_model.h"
#include "hal/zrk21s.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_sensor_tuning.h"
#include "sim_board_zrk21s.h"
#include "touch_client.h"
#include "transport/zipcall_touch.h"
#include "zipcall/zipcall_runtime.h"

namespace {

constexpr uint32_t kOutLen = 262144;
constexpr int32_t kFrequency = 1000;
// TX phase groups and correlator groups of the controller, by chip line.
const std::vector<uint16_t> kTxGroupLast = {6, 14, 22, 29};
const std::vector<uint16_t> kCorrGroupLast = {5, 10, 15, 21};
// The demo panel's 16 TX lines reach three TX phase groups, its 10 receivers
// two correlator groups.
constexpr size_t kTxGroupsUsed = 3;
constexpr size_t kCorrGroupsUsed = 2;
constexpr size_t kReceiversUsed = 10;

struct Answer {
    int rpc = -1;
    int32_t result = -1;
    std::string text;
};

class SensorTuning : public ::testing::Test {
  protected:
    void TearDown() override { Close(); }

    void Close() {
        if (started_) {
            EXPECT_EQ(client_->Stop(h_), 0);
        }
        if (board_) board_->StopClock();
        if (inited_) {
            EXPECT_EQ(client_->DeInit(h_), 0);
        }
        if (opened_) {
            EXPECT_EQ(client_->CloseSys(h_), 0);
        }
        if (remote_ != 0) {
            EXPECT_EQ(rt_.Close(remote_), 0);
        }
        started_ = inited_ = opened_ = false;
        remote_ = 0;
        client_.reset();
        board_.reset();
        sim::SimController::instance().reset_state();
    }

    // The demo ZRK21S panel, its scene flat at 0 so that frames carry only
    // what the tuning settings add.
    void Open(const sim::TuningResponse& response) {
        afecfg::DemoPanel panel = afecfg::Zrk21sDemoPanel();
        panel.frame_rate = 500;
        board_ = std::make_unique<touchd::Zrk21sBoard>(panel);
        board_->scene().set_baseline(0, 0);
        board_->scene().set_noise(0);
        board_->model().set_tuning_response(response);
        rt_.Attach(Zipcall_Touch_skel_handle_invoke);
        ASSERT_EQ(rt_.Open("touch", &remote_), 0);
        client_ = std::make_unique<touchd::Client>(rt_, remote_);
        ASSERT_EQ(client_->OpenSys(&h_), 0);
        opened_ = true;
        uint32_t bitmap = 0;
        ASSERT_EQ(client_->SetParams(h_, touchd::ConfigPacket(panel, -1, "tune"), &bitmap), 0);
        ASSERT_EQ(client_->Init(h_), 0);
        inited_ = true;
        ASSERT_EQ(client_->DownloadFirmware(h_, touchd::DefaultZrk21sKordFirmware()), 0);
        ASSERT_EQ(client_->Start(h_), 0);
        started_ = true;
        board_->StartClock();
    }

    Answer Command(const std::vector<int32_t>& args) {
        Answer a;
        a.rpc = client_->SendCommand(h_, "sensorTuning", args, 0, kOutLen, &a.result, &a.text);
        return a;
    }

    static uint16_t reg(uint16_t addr) { return sim::SimController::instance().peek(addr); }
    uint16_t lna_offset(unsigned rx) {
        return board_->model().analog_peek(zrk21s_analog_rx_base(rx)) & 0x1F;
    }

    std::unique_ptr<touchd::Zrk21sBoard> board_;
    zipcall::Runtime rt_;
    zipcall::RemoteHandle remote_ = 0;
    std::unique_ptr<touchd::Client> client_;
    uint32_t h_ = 0;
    bool opened_ = false, inited_ = false, started_ = false;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The values of each "Result :: " line, in report order.
std::vector<std::vector<int>> Results(const std::string& text) {
    std::vector<std::vector<int>> out;
    for (const std::string& line : Lines(text)) {
        if (line.rfind("Result :: ", 0) != 0) continue;
        std::istringstream in(line.substr(10));
        std::vector<int> v;
        for (int x; in >> x;) v.push_back(x);
        out.push_back(v);
    }
    return out;
}

size_t Count(const std::string& text, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& line : Lines(text)) n += line.rfind(prefix, 0) == 0;
    return n;
}

// Optima placed at random, away from the sweeps' ends.
sim::TuningResponse RandomResponse(uint32_t seed) {
    std::mt19937 gen(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    sim::TuningResponse r;
    r.tx_group_last = kTxGroupLast;
    r.corr_group_last = kCorrGroupLast;
    for (size_t g = 0; g < 4; ++g) r.tx_best.push_back(pick(1, 30));
    for (size_t g = 0; g < 4; ++g) r.corr_best.push_back(pick(1, 126));
    for (size_t i = 0; i < 22; ++i) r.lna_best.push_back(pick(1, 30));
    return r;
}

void ExpectWithinOneStep(const std::vector<int>& found, const std::vector<int>& truth, size_t n,
                         const char* what) {
    ASSERT_GE(found.size(), n) << what;
    for (size_t g = 0; g < n; ++g)
        EXPECT_LE(std::abs(found[g] - truth[g]), 1) << what << " group " << g;
}

// TX phase, correlation phase and LNA offset (mask 0x0B) swept in bit order:
// each title, one step line per value, the result, and the best values left
// in the controller's registers.
TEST_F(SensorTuning, FindsTheKnownOptimumPerGroupAndLeavesItProgrammed) {
    const sim::TuningResponse truth = RandomResponse(54);
    Open(truth);
    const Answer a = Command({kFrequency, 0x0B});
    ASSERT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, 0);
    const std::string rule(52, '=');
    const std::vector<std::string> lines = Lines(a.text);
    std::vector<std::string> titles;
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == rule && lines[i + 2] == rule) titles.push_back(lines[i + 1]);
    EXPECT_EQ(titles, (std::vector<std::string>{"\tTX phase delay", "\tCorrelation phase delay",
                                                "\tLNA Offset"}));
    EXPECT_EQ(Count(a.text, "[ "), 32u + 128u + 32u);
    EXPECT_EQ(Count(a.text, "[    0 ] :: "), 3u);
    EXPECT_EQ(Count(a.text, "[  127 ] :: "), 1u);
    const std::vector<std::vector<int>> results = Results(a.text);
    ASSERT_EQ(results.size(), 3u) << a.text.substr(0, 2000);
    EXPECT_EQ(results[0].size(), 4u);
    EXPECT_EQ(results[1].size(), 4u);
    EXPECT_EQ(results[2].size(), 22u);
    for (size_t g = 0; g < kTxGroupsUsed; ++g) EXPECT_EQ(results[0][g], truth.tx_best[g]) << g;
    for (size_t g = 0; g < kCorrGroupsUsed; ++g) EXPECT_EQ(results[1][g], truth.corr_best[g]) << g;
    for (size_t r = 0; r < kReceiversUsed; ++r) EXPECT_EQ(results[2][r], truth.lna_best[r]) << r;
    // Groups without a panel line: nothing measured, the first step.
    EXPECT_EQ(results[0][3], 0);
    EXPECT_EQ(results[1][2], 0);
    for (size_t r = kReceiversUsed; r < 22; ++r) EXPECT_EQ(results[2][r], 0) << r;
    for (size_t g = 0; g < kTxGroupsUsed; ++g)
        EXPECT_EQ(reg(static_cast<uint16_t>(ZRK21S_REG_TX_WAVE + g)) & 0x1F, truth.tx_best[g]) << g;
    for (size_t g = 0; g < kCorrGroupsUsed; ++g)
        EXPECT_EQ(reg(static_cast<uint16_t>(ZRK21S_REG_MC_COR_PHASE + g)) & 0x7F,
                  truth.corr_best[g])
            << g;
    for (unsigned r = 0; r < kReceiversUsed; ++r) EXPECT_EQ(lna_offset(r), truth.lna_best[r]) << r;
    // The ZRK21S has four TX phase groups: no slot for a button phase.
    EXPECT_EQ(Count(a.text, "\tTX phase delay 0D"), 0u);
}

// With four frames per value only every fourth frame is measured: the same
// report, four times the frames.
TEST_F(SensorTuning, AveragingTakesIterationFramesPerValue) {
    const sim::TuningResponse truth = RandomResponse(7);
    Open(truth);
    const uint32_t before = board_->model().frames();
    const Answer a = Command({kFrequency, 0x01, 4});
    ASSERT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, 0);
    EXPECT_GE(board_->model().frames() - before, 4u * 32u);
    EXPECT_EQ(Count(a.text, "[ "), 32u);
    const std::vector<std::vector<int>> results = Results(a.text);
    ASSERT_EQ(results.size(), 1u);
    ExpectWithinOneStep(results[0], truth.tx_best, kTxGroupsUsed, "tx phase");
}

// Several panels with their optima at random: every group's found value
// within one step of its true optimum.
TEST_F(SensorTuning, RandomOptimaAreFoundOnEveryPanel) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const sim::TuningResponse truth = RandomResponse(seed);
        Open(truth);
        const Answer a = Command({kFrequency, 0x0B});
        ASSERT_EQ(a.rpc, 0);
        const std::vector<std::vector<int>> results = Results(a.text);
        ASSERT_EQ(results.size(), 3u);
        ExpectWithinOneStep(results[0], truth.tx_best, kTxGroupsUsed, "tx phase");
        ExpectWithinOneStep(results[1], truth.corr_best, kCorrGroupsUsed, "correlation phase");
        ExpectWithinOneStep(results[2], truth.lna_best, kReceiversUsed, "lna offset");
        Close();
    }
}

}  // namespace
