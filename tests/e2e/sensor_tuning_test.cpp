// The sensor tuning end to end on the simulated ZRK21S: the host's
// sensorTuning command through the skeleton, the driver's runner feeding the
// tuning frame by frame on its SPI thread, and a controller whose panel
// answers the tuning settings with a known best value per group.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/panel_scene.h"
#include "controller/sim_controller.h"
#include "controller/zrk21s_model.h"
#include "hal/zrk21s.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_sensor_tuning.h"
#include "sim_board.h"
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

// The driver drops the first frames after power-on on a panel with
// self-capacitance pulses; a tuning scan dropped that way is never
// measured, so the commands wait until the controller is past them.
constexpr uint32_t kFramesDroppedOnPowerOn = 19;
void AwaitFramesPastPowerOn(const std::function<uint32_t()>& frames) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (frames() < kFramesDroppedOnPowerOn + 4 && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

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

    // A ZRK21S panel (the demo one unless given), its scene flat at 0 so
    // that frames carry only what the tuning settings add.
    void Open(const sim::TuningResponse& response,
              afecfg::DemoPanel panel = afecfg::Zrk21sDemoPanel(), bool past_power_on = true) {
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
        if (past_power_on) AwaitFramesPastPowerOn([this] { return board_->model().frames(); });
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
    uint16_t coarse_dac() { return board_->model().analog_peek(0x39) & 7; }
    uint16_t fine_dac(unsigned rx) {
        return (board_->model().analog_peek(static_cast<uint16_t>(zrk21s_analog_rx_base(rx) + 3)) >>
                8) &
               0xF;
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

// ---- self-capacitance DACs and offset phases ----

constexpr uint8_t kNone = 0xFF;
constexpr size_t kReceivers = 22, kTxLines = 30;
// The receiver that reads each chip TX line in the self-capacitance rows A
// and B (the controller's row wiring).
constexpr uint8_t kRowARx[kTxLines] = {
    0,  1,  2,  3,  6,  7,  8,  kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    11, 12, 13, 14, 16, 17, 18, 19,    kNone, kNone, kNone, kNone, kNone, kNone, kNone};
constexpr uint8_t kRowBRx[kTxLines] = {
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, 0,     1,  2,  3,  6,  7,  8,  9,
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, 11, 12, 13, 14, 16, 17, 18};

// A ZRK21S panel of tx x rx lines with self-capacitance columns, rows or both
// (its self-capacitance mode 2, 3 or 4).
afecfg::DemoPanel Panel(uint16_t tx, uint16_t rx, bool columns, bool rows) {
    afecfg::DemoPanel p = afecfg::Zrk21sDemoPanel();
    // The production-test goldens were measured on the demo geometry.
    p.production_test = tx == p.tx_count && rx == p.rx_count;
    p.tx_count = tx;
    p.rx_count = rx;
    p.selfcap_rx_pulses = columns ? 1 : 0;
    p.selfcap_tx_pulses = rows ? 1 : 0;
    p.sensor_sc_cycle = 8;
    return p;
}

// The values printed after `label` (a "label [ a, b, c ]" line).
std::vector<int> Param(const std::string& text, const std::string& label) {
    for (const std::string& line : Lines(text)) {
        if (line.rfind(label + " [", 0) != 0) continue;
        std::string body = line.substr(label.size() + 2);
        std::replace(body.begin(), body.end(), ',', ' ');
        std::istringstream in(body);
        std::vector<int> v;
        for (int x; in >> x;) v.push_back(x);
        return v;
    }
    return {};
}

// Self-capacitance zeros (DAC values at which each electrode's sample
// crosses 0) for n electrodes: one of `used` crosses within coarse step
// K - 1, the others at coarse step K, most with their fine minimum inside
// the fine range and some past it.
std::vector<int> RandomZeros(std::mt19937& gen, size_t n, const std::vector<size_t>& used) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    const int k = pick(1, 6);
    std::vector<int> z(n);
    for (int& v : z) v = pick(16 * k, 16 * k + 18);
    z[used[static_cast<size_t>(pick(0, static_cast<int>(used.size()) - 1))]] =
        pick(16 * (k - 1), 16 * k - 1);
    return z;
}

// The coarse step of the first sign change over the electrodes `used`, and
// the fine step closest to 0 at it.
int CoarseOf(const std::vector<int>& zero, const std::vector<size_t>& used) {
    int k = 7;
    for (size_t i : used) k = std::min(k, zero[i] / 16 + 1);
    return k;
}
int FineOf(int zero, int coarse) {
    return std::clamp(zero - 16 * coarse, 0, 15);
}

struct Geometry {
    uint16_t tx, rx;
};

// Which groups of a panel have lines to measure.
struct Used {
    explicit Used(const Geometry& g) {
        for (size_t i = 0; i < kTxGroupLast.size(); ++i)
            if ((i == 0 ? 0 : kTxGroupLast[i - 1] + 1u) < g.tx) tx_groups.push_back(i);
        for (size_t i = 0; i < kCorrGroupLast.size(); ++i)
            if ((i == 0 ? 0 : kCorrGroupLast[i - 1] + 1u) < g.rx) corr_groups.push_back(i);
        for (size_t r = 0; r < g.rx; ++r) receivers.push_back(r);
        offset_blocks.push_back(0);
        if (g.rx > 11) offset_blocks.push_back(1);
        for (size_t t = 0; t < g.tx; ++t) (kRowARx[t] != kNone ? row_a : row_b).push_back(t);
    }
    std::vector<size_t> tx_groups, corr_groups, receivers, offset_blocks, row_a, row_b;
};

// Every response the simulated ZRK21S gives, with optima placed at random:
// the phases and offsets away from the sweeps' ends, the offset phases
// away from the half period the other items scan with.
sim::TuningResponse FullResponse(uint32_t seed, const Geometry& g) {
    sim::TuningResponse r = RandomResponse(seed);
    std::mt19937 gen(seed * 7919u + 1u);
    const Used used(g);
    r.offset_best = {std::uniform_int_distribution<int>(-7, 14)(gen),
                     std::uniform_int_distribution<int>(-7, 14)(gen)};
    r.column_zero = RandomZeros(gen, kReceivers, used.receivers);
    r.row_zero = RandomZeros(gen, kTxLines, used.row_a);
    const std::vector<int> b = RandomZeros(gen, kTxLines, used.row_b);
    for (size_t t : used.row_b) r.row_zero[t] = b[t];
    return r;
}

// The fine steps a row item finds per TX line, and per receiver.
struct RowExpect {
    int coarse = 0;
    std::vector<int> lines = std::vector<int>(kTxLines, 0);
    std::vector<int> receivers = std::vector<int>(kReceivers, 0);
};
RowExpect ExpectRow(const std::vector<int>& zero, const std::vector<size_t>& lines,
                    const uint8_t (&rx_of)[kTxLines]) {
    RowExpect e;
    e.coarse = CoarseOf(zero, lines);
    for (size_t t : lines) {
        e.lines[t] = FineOf(zero[t], e.coarse);
        e.receivers[rx_of[t]] = e.lines[t];
    }
    return e;
}

std::vector<std::string> Titles(const std::string& text) {
    const std::string rule(52, '=');
    const std::vector<std::string> lines = Lines(text);
    std::vector<std::string> titles;
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == rule && lines[i + 2] == rule) titles.push_back(lines[i + 1]);
    return titles;
}

// Columns only (mode 2): the coarse DAC is the first coarse step at which a
// receiver's sample changes sign, the fine DAC per receiver the one closest
// to 0 at it; both are left in the controller, and the scan never pauses.
TEST_F(SensorTuning, ColumnDacsComeFromTheLinearResponse) {
    const Geometry g{16, 10};
    const sim::TuningResponse truth = FullResponse(11, g);
    Open(truth, Panel(g.tx, g.rx, true, false));
    const uint32_t pauses = board_->model().pauses();
    const Answer a = Command({kFrequency, 0x40});
    ASSERT_EQ(a.rpc, 0);
    ASSERT_EQ(a.result, 0) << a.text.substr(0, 2000);
    EXPECT_EQ(Titles(a.text), std::vector<std::string>{"\tLNA Self Coarse Fine DAC"});
    EXPECT_EQ(Count(a.text, "[ "), 128u);
    const Used used(g);
    const int coarse = CoarseOf(truth.column_zero, used.receivers);
    std::vector<int> fine(kReceivers, 0);
    for (size_t r : used.receivers) fine[r] = FineOf(truth.column_zero[r], coarse);
    const std::vector<std::vector<int>> results = Results(a.text);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], fine);
    EXPECT_EQ(Param(a.text, "Self-cap Coln Coarse DAC"), std::vector<int>{coarse});
    EXPECT_EQ(Param(a.text, "Self-cap Coln Fine DAC"), fine);
    // Mode 2 drives the columns: their self-capacitance phases are printed.
    EXPECT_EQ(Param(a.text, "Self-cap Coln Corr Phase").size(), 4u);
    EXPECT_EQ(Count(a.text, "!!!"), 0u) << "a crossing was found";
    EXPECT_EQ(coarse_dac(), coarse);
    for (size_t r : used.receivers) EXPECT_EQ(fine_dac(static_cast<unsigned>(r)), fine[r]) << r;
    EXPECT_EQ(board_->model().pauses(), pauses);
}

// Rows only (mode 3) and columns with rows (mode 4): the controller pauses
// its scan once or twice a frame, between its electrode sets; every pause is
// answered, the sweep runs to its end, and each row's DACs come from its own
// lines, folded onto the receivers that read them. The DACs left in the
// controller are the last item's (the three share them).
TEST_F(SensorTuning, RowModesAnswerEveryPauseAndFindEachRowsDacs) {
    const Geometry g{16, 10};
    struct Case {
        bool columns;
        int32_t mask;
        unsigned pauses_per_frame;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {false,
         0x1C0,
         1,
         {"\tLNA Self Coarse Fine DAC for Row A", "\tLNA Self Coarse Fine DAC for Row B"}},
        {true,
         0x1C0,
         2,
         {"\tLNA Self Coarse Fine DAC", "\tLNA Self Coarse Fine DAC for Row A",
          "\tLNA Self Coarse Fine DAC for Row B"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pauses_per_frame);
        const sim::TuningResponse truth = FullResponse(20 + k.pauses_per_frame, g);
        Open(truth, Panel(g.tx, g.rx, k.columns, true));
        const uint32_t frames = board_->model().frames(), pauses = board_->model().pauses();
        const Answer a = Command({kFrequency, k.mask});
        ASSERT_EQ(a.rpc, 0);
        ASSERT_EQ(a.result, 0) << a.text.substr(0, 2000);
        EXPECT_EQ(Titles(a.text), k.titles);
        const size_t items = k.titles.size();
        EXPECT_EQ(Count(a.text, "[ "), 128u * items);
        const uint32_t swept = board_->model().frames() - frames;
        EXPECT_GE(swept, 128u * items);
        EXPECT_EQ(board_->model().pauses() - pauses, 128u * items * k.pauses_per_frame);
        EXPECT_EQ(board_->model().releases(), board_->model().pauses()) << "every pause answered";
        const Used used(g);
        const RowExpect ra = ExpectRow(truth.row_zero, used.row_a, kRowARx);
        const RowExpect rb = ExpectRow(truth.row_zero, used.row_b, kRowBRx);
        const std::vector<std::vector<int>> results = Results(a.text);
        ASSERT_EQ(results.size(), items);
        EXPECT_EQ(results[items - 2], ra.lines);
        EXPECT_EQ(results[items - 1], rb.lines);
        EXPECT_EQ(Param(a.text, "Self-cap RowA Coarse DAC"), std::vector<int>{ra.coarse});
        EXPECT_EQ(Param(a.text, "Self-cap rowB Coarse DAC"), std::vector<int>{rb.coarse});
        EXPECT_EQ(Param(a.text, "Self-cap RowA Fine DAC"), ra.receivers);
        EXPECT_EQ(Param(a.text, "Self-cap rowB Fine DAC"), rb.receivers);
        if (k.columns) {
            const int coarse = CoarseOf(truth.column_zero, used.receivers);
            EXPECT_EQ(Param(a.text, "Self-cap Coln Coarse DAC"), std::vector<int>{coarse});
        }
        EXPECT_EQ(coarse_dac(), rb.coarse);
        for (size_t t : used.row_b) EXPECT_EQ(fine_dac(kRowBRx[t]), rb.lines[t]) << t;
        Close();
    }
}

// A tuning asked for as soon as the scan runs, while the driver still drops
// the frames after power-on (a panel with self-capacitance pulses): its
// single-shot frames are its own and are not dropped, so the sweep ends.
TEST_F(SensorTuning, StartedRightAfterPowerOnRunsToItsEnd) {
    const Geometry g{16, 10};
    const sim::TuningResponse truth = FullResponse(11, g);
    Open(truth, Panel(g.tx, g.rx, true, false), false);
    const Answer a = Command({kFrequency, 0x40});
    ASSERT_EQ(a.rpc, 0);
    ASSERT_EQ(a.result, 0) << a.text.substr(0, 2000);
    EXPECT_EQ(Count(a.text, "[ "), 128u);
    const Used used(g);
    const int coarse = CoarseOf(truth.column_zero, used.receivers);
    EXPECT_EQ(Param(a.text, "Self-cap Coln Coarse DAC"), std::vector<int>{coarse});
}

// Several panels with every response the simulated ZRK21S gives and optima
// placed at random: the TX phase, correlation phase, LNA offset, offset
// phase and the three self-capacitance DAC items in one command, every
// group's found value within one step of its true optimum.
struct PanelCase {
    Geometry g;
    uint32_t seed;
};

class EveryItem : public SensorTuning, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(EveryItem, FindsRandomOptima) {
    const PanelCase& k = GetParam();
    {
        const sim::TuningResponse truth = FullResponse(k.seed, k.g);
        Open(truth, Panel(k.g.tx, k.g.rx, true, true));
        const Answer a = Command({kFrequency, 0x1DB});
        ASSERT_EQ(a.rpc, 0);
        ASSERT_EQ(a.result, 0) << a.text.substr(0, 2000);
        const std::vector<std::vector<int>> results = Results(a.text);
        ASSERT_EQ(results.size(), 7u);
        const Used used(k.g);
        auto within = [](const std::vector<int>& found, const std::vector<size_t>& groups,
                         const std::function<int(size_t)>& truth_of, const char* what) {
            for (size_t i : groups) {
                ASSERT_LT(i, found.size()) << what;
                EXPECT_LE(std::abs(found[i] - truth_of(i)), 1) << what << " group " << i;
            }
        };
        within(
            results[0], used.tx_groups, [&](size_t i) { return truth.tx_best[i]; }, "tx phase");
        within(
            results[1], used.corr_groups, [&](size_t i) { return truth.corr_best[i]; },
            "correlation phase");
        within(
            results[2], used.receivers, [&](size_t i) { return truth.lna_best[i]; }, "lna offset");
        within(
            results[3], used.offset_blocks, [&](size_t i) { return truth.offset_best[i]; },
            "offset phase");
        const int coarse = CoarseOf(truth.column_zero, used.receivers);
        within(
            results[4], used.receivers,
            [&](size_t i) { return FineOf(truth.column_zero[i], coarse); }, "column fine dac");
        EXPECT_EQ(Param(a.text, "Self-cap Coln Coarse DAC"), std::vector<int>{coarse});
        const RowExpect ra = ExpectRow(truth.row_zero, used.row_a, kRowARx);
        const RowExpect rb = ExpectRow(truth.row_zero, used.row_b, kRowBRx);
        within(
            results[5], used.row_a, [&](size_t i) { return ra.lines[i]; }, "row A fine dac");
        within(
            results[6], used.row_b, [&](size_t i) { return rb.lines[i]; }, "row B fine dac");
        EXPECT_EQ(Param(a.text, "Self-cap RowA Coarse DAC"), std::vector<int>{ra.coarse});
        EXPECT_EQ(Param(a.text, "Self-cap rowB Coarse DAC"), std::vector<int>{rb.coarse});
        Close();
    }
}

INSTANTIATE_TEST_SUITE_P(SeveralPanels, EveryItem,
                         ::testing::Values(PanelCase{{16, 10}, 101}, PanelCase{{20, 14}, 102},
                                           PanelCase{{12, 18}, 103}),
                         [](const ::testing::TestParamInfo<PanelCase>& i) {
                             return "Panel" + std::to_string(i.param.g.tx) + "x" +
                                    std::to_string(i.param.g.rx);
                         });

// Split routing (the last four TX lines a second group): the correlation
// and offset phase items bring in their second halves, each swept right
// after its first half, which keeps its best value. The first halves find
// their optimum over the first group's lines; the second group's lines are
// never driven in the mutual scan, so the second halves measure nothing and
// keep their first step, programmed into phase B and the split phase.
TEST_F(SensorTuning, SplitRoutingSweepsEachSecondHalfAfterItsFirst) {
    afecfg::DemoPanel panel = afecfg::Zrk21sDemoPanel();
    panel.split_count = 4;
    sim::TuningResponse truth = RandomResponse(5);
    truth.offset_best = {3, 0};
    Open(truth, panel);
    const Answer a = Command({kFrequency, 0x12});
    ASSERT_EQ(a.rpc, 0);
    ASSERT_EQ(a.result, 0) << a.text.substr(0, 2000);
    EXPECT_EQ(Titles(a.text),
              (std::vector<std::string>{
                  "\tCorrelation phase delay", "\tSecond half correlation phase delay",
                  "\tOffset phase delay", "\tSecond half offset phase delay"}));
    EXPECT_EQ(Count(a.text, "[ "), 128u + 128u + 32u + 32u);
    const std::vector<std::vector<int>> results = Results(a.text);
    ASSERT_EQ(results.size(), 4u);
    for (size_t g = 0; g < kCorrGroupsUsed; ++g) EXPECT_EQ(results[0][g], truth.corr_best[g]) << g;
    EXPECT_EQ(results[1], std::vector<int>(4, 0));
    EXPECT_EQ(results[2][0], truth.offset_best[0]);
    EXPECT_EQ(results[3], std::vector<int>{0});
    for (size_t g = 0; g < kCorrGroupsUsed; ++g) {
        const uint16_t w = reg(static_cast<uint16_t>(ZRK21S_REG_MC_COR_PHASE + g));
        EXPECT_EQ(w & 0x7F, truth.corr_best[g]) << g;
        EXPECT_EQ((w >> 8) & 0x7F, 0) << g;
    }
    EXPECT_EQ(reg(0x603B), 0);
    EXPECT_EQ(reg(0x603E) & 0x013F, 0x0100 | 12) << "12 lines in the first group, split routed";
}

// Without split routing the second halves are not run, even when asked for.
TEST_F(SensorTuning, WithoutSplitRoutingNoSecondHalf) {
    const sim::TuningResponse truth = RandomResponse(6);
    Open(truth);
    const Answer a = Command({kFrequency, 0x06});
    ASSERT_EQ(a.rpc, 0);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(Titles(a.text), std::vector<std::string>{"\tCorrelation phase delay"});
}

// The ZRK20H: five TX phase groups, self-capacitance columns without
// drive (mode 1). The column DACs come from the linear response and stay in
// the controller; no self-capacitance phase is printed; no button item on a
// panel without buttons.
TEST(SensorTuningZrk20h, FiveTxGroupsAndColumnDacs) {
    afecfg::DemoPanel panel;
    panel.frame_rate = 500;
    panel.sensor_sc_cycle = 8;
    auto board = std::make_unique<touchd::SimBoard>(panel);
    board->scene().set_baseline(0, 0);
    board->scene().set_noise(0);
    board->scene().set_self_baseline(0);
    std::vector<size_t> used;
    for (size_t r = 0; r < panel.rx_count; ++r) used.push_back(r);
    std::mt19937 gen(2054);
    sim::Zrk20hTuningResponse response;
    response.column_zero = RandomZeros(gen, 32, used);
    board->frames().set_tuning_response(response);
    zipcall::Runtime rt;
    rt.Attach(Zipcall_Touch_skel_handle_invoke);
    zipcall::RemoteHandle remote = 0;
    ASSERT_EQ(rt.Open("touch", &remote), 0);
    touchd::Client client(rt, remote);
    uint32_t h = 0, bitmap = 0;
    ASSERT_EQ(client.OpenSys(&h), 0);
    ASSERT_EQ(client.SetParams(h, touchd::ConfigPacket(panel, -1, "tune"), &bitmap), 0);
    ASSERT_EQ(client.Init(h), 0);
    ASSERT_EQ(client.DownloadFirmware(h, touchd::DefaultKordFirmware()), 0);
    ASSERT_EQ(client.Start(h), 0);
    board->StartClock();
    AwaitFramesPastPowerOn([&] { return board->model().frames(); });
    Answer a;
    a.rpc =
        client.SendCommand(h, "sensorTuning", {kFrequency, 0x241}, 0, kOutLen, &a.result, &a.text);
    // The DACs the controller holds once the command has answered.
    auto analog = [&](uint16_t addr) { return board->model().analog_peek(addr); };
    const int coarse_reg = analog(0x39) & 7;
    std::vector<int> fine_reg;
    for (size_t r : used)
        fine_reg.push_back((analog(static_cast<uint16_t>(0x40 * (r / 8) + 4 * (r % 8) + 7)) >> 8) &
                           0xF);
    EXPECT_EQ(client.Stop(h), 0);
    board->StopClock();
    EXPECT_EQ(client.DeInit(h), 0);
    EXPECT_EQ(client.CloseSys(h), 0);
    EXPECT_EQ(rt.Close(remote), 0);

    ASSERT_EQ(a.rpc, 0);
    ASSERT_EQ(a.result, 0) << a.text.substr(0, 2000);
    EXPECT_EQ(Titles(a.text),
              (std::vector<std::string>{"\tTX phase delay", "\tLNA Self Coarse Fine DAC"}));
    EXPECT_EQ(Count(a.text, "[ "), 32u + 128u);
    const std::vector<std::vector<int>> results = Results(a.text);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].size(), 5u) << "five TX phase groups";
    const int coarse = CoarseOf(response.column_zero, used);
    std::vector<int> fine(32, 0);
    for (size_t r : used) fine[r] = FineOf(response.column_zero[r], coarse);
    EXPECT_EQ(results[1], fine);
    EXPECT_EQ(Param(a.text, "Self-cap Coln Coarse DAC"), std::vector<int>{coarse});
    EXPECT_EQ(Count(a.text, "Self-cap Coln Corr Phase"), 0u) << "mode 1: DACs only";
    EXPECT_EQ(coarse_reg, coarse);
    for (size_t r : used) EXPECT_EQ(fine_reg[r], fine[r]) << r;
    board.reset();
    sim::SimController::instance().reset_state();
}

}  // namespace
