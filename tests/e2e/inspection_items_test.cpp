// The noise scan and the production test end to end on the simulated ZRK20S:
// the host's shell command through the skeleton, the driver's runner feeding
// the item frame by frame on its SPI thread, the controller scanning in real
// time from a panel scene that may carry defects.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "afecfg/afecfg.h"
#include "controller/panel_scene.h"
#include "controller/sim_controller.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_inspection.h"
#include "kdv/kdv_hooks.h"
#include "osal/mm_osal.h"
#include "production_test.h"
#include "sim_board_zrk20s.h"
#include "sim_board_zrk21s.h"
#include "touch_client.h"
#include "transport/zipcall_touch.h"
#include "wait_until.h"
#include "zipcall/zipcall_runtime.h"

namespace {

constexpr uint32_t kOutLen = 131072;

struct Answer {
    int rpc = -1;
    int32_t result = -1;
    std::string text;
};

// The simulated board of one of the multi-drive controllers.
struct Board {
    std::unique_ptr<touchd::Zrk20sBoard> zrk20s;
    std::unique_ptr<touchd::Zrk21sBoard> zrk21s;
    sim::PanelScene& scene() { return zrk20s ? zrk20s->scene() : zrk21s->scene(); }
    void StartClock() { zrk20s ? zrk20s->StartClock() : zrk21s->StartClock(); }
    void StopClock() { zrk20s ? zrk20s->StopClock() : zrk21s->StopClock(); }
    bool PlayScene(const std::string& name, bool loop, std::string* why) {
        return zrk20s ? zrk20s->PlayScene(name, loop, why) : zrk21s->PlayScene(name, loop, why);
    }
};

// The demo panel of the ZRK20S (or of `chip_`) scanned fast, opened and
// started through the skeleton; a scene seed and defects turned on before
// the start.
class InspectionItems : public ::testing::Test {
  protected:
    void SetUp() override { UsePanel(afecfg::Zrk20sDemoPanel()); }
    void UsePanel(const afecfg::DemoPanel& p) {
        panel_ = p;
        panel_.frame_rate = 500;
    }
    void TearDown() override { Close(); }

    // Down to closed, ready for another Open.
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

    void Open(uint32_t seed = 7, double noise = 0) {
        board_ = std::make_unique<Board>();
        const bool zrk21s = panel_.controller_id == afecfg::Zrk21sDemoPanel().controller_id;
        if (zrk21s)
            board_->zrk21s = std::make_unique<touchd::Zrk21sBoard>(panel_);
        else
            board_->zrk20s = std::make_unique<touchd::Zrk20sBoard>(panel_);
        board_->scene().reseed(seed);
        board_->scene().set_noise(noise);
        rt_.Attach(Zipcall_Touch_skel_handle_invoke);
        ASSERT_EQ(rt_.Open("touch", &remote_), 0);
        client_ = std::make_unique<touchd::Client>(rt_, remote_);
        ASSERT_EQ(client_->OpenSys(&h_), 0);
        opened_ = true;
        uint32_t bitmap = 0;
        ASSERT_EQ(client_->SetParams(h_, touchd::ConfigPacket(panel_, -1, "insp"), &bitmap), 0);
        ASSERT_EQ(client_->Init(h_), 0);
        inited_ = true;
        ASSERT_EQ(client_->DownloadFirmware(h_, zrk21s ? touchd::DefaultZrk21sKordFirmware()
                                                       : touchd::Zrk20sKordFirmware()),
                  0);
        ASSERT_EQ(client_->Start(h_), 0);
        started_ = true;
        board_->StartClock();
    }

    Answer Command(const std::string& name, const std::vector<int32_t>& args,
                   uint32_t out_len = kOutLen) {
        Answer a;
        a.rpc = client_->SendCommand(h_, name, args, 0, out_len, &a.result, &a.text);
        return a;
    }

    // A finger on the panel reaches the host as a touch (logging is off: the
    // framework queues only frames with touches and lifts).
    void ExpectTouchReachesHost() {
        std::string why;
        ASSERT_TRUE(board_->PlayScene("tap", true, &why)) << why;
        auto ev = std::async(std::launch::async, [this] {
            touchd::Event e;
            for (int i = 0; i < 100; ++i)
                if (client_->GetTouchEvent(h_, &e) != 0 || e.frame[0].numTouch > 0) break;
            return e.frame[0].numTouch;
        });
        ASSERT_EQ(ev.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_GT(ev.get(), 0);
    }

    afecfg::DemoPanel panel_;
    std::unique_ptr<Board> board_;
    zipcall::Runtime rt_;
    zipcall::RemoteHandle remote_ = 0;
    std::unique_ptr<touchd::Client> client_;
    uint32_t h_ = 0;
    bool opened_ = false, inited_ = false, started_ = false;
};

// Lines of `text` that start with `prefix`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// Row `row` of the first matrix printed under the title line starting with
// `title` ("" when there is none).
std::string MatrixRow(const std::string& text, const std::string& title, unsigned row) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line.rfind(title, 0) != 0) {
    }
    std::getline(in, line);  // the column header
    for (unsigned i = 0; i <= row; ++i)
        if (!std::getline(in, line)) return "";
    return line;
}

// The CSV summary's data row split at its commas.
std::vector<std::string> SummaryRow(const std::string& text) {
    std::istringstream in(text);
    std::string header, row;
    std::getline(in, header);
    std::getline(in, row);
    std::vector<std::string> cells;
    std::istringstream cs(row);
    for (std::string cell; std::getline(cs, cell, ',');) cells.push_back(cell);
    return cells;
}

TEST_F(InspectionItems, ArgumentErrorsAnswerTheirMessageAndResultOne) {
    Open();
    struct Case {
        const char* command;
        std::vector<int32_t> args;
        uint32_t out_len;
        const char* text;
    };
    const Case cases[] = {
        {"noiseScan", {250, 4000, 10}, kOutLen, "Invalid argument size\n"},
        {"noiseScan", {249, 4000, 10, 1}, kOutLen, "Start frequency too low\n"},
        {"noiseScan", {4001, 4000, 10, 1}, kOutLen, "Start frequency too high\n"},
        {"noiseScan", {250, 249, 10, 1}, kOutLen, "End frequency too low\n"},
        {"noiseScan", {250, 4001, 10, 1}, kOutLen, "End frequency too high\n"},
        {"noiseScan", {2000, 1000, 10, 1}, kOutLen, "Start frequency > End frequency\n"},
        {"noiseScan",
         {250, 4000, 0, 1},
         kOutLen,
         "Frequency interval is 0, test will not terminate\n"},
        {"noiseScan",
         {250, 4000, 9, 1},
         kOutLen,
         "Frequency interval will cause buffer overflow, suggest interval >= 10, or adjust "
         "start/end\n"},
        {"noiseScan", {250, 4000, 10, 0}, kOutLen, "Iteration is 0\n"},
        // 2,240 scratch samples over 18 rows.
        {"noiseScan", {250, 4000, 10, 125}, kOutLen, "Iteration above 124\n"},
        // A message that does not fit is not returned.
        {"noiseScan", {250, 4000, 10, 0}, 8, ""},
        {"productionTest", {0x100}, kOutLen, "No test selected, skipping production test\n"},
        {"productionTest", {0x03}, 1024, "Output buffer too small (1024 bytes)\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.command) + " " + std::to_string(k.args.size()) + " args, " +
                     k.text);
        const Answer a = Command(k.command, k.args, k.out_len);
        EXPECT_EQ(a.rpc, 0);
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.text, k.text);
    }
    // The controller took no harm: the next scan runs.
    EXPECT_EQ(LinesStarting(Command("noiseScan", {1000, 1000, 10, 2}).text, "1000,").size(), 1u);
}

TEST_F(InspectionItems, HealthyPanelPassesWithItsSummaryFields) {
    Open();
    const Answer a = Command("productionTest", {0x03, 26 * 3600});
    ASSERT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, 0) << a.text;
    const std::vector<std::string> row = SummaryRow(a.text);
    ASSERT_EQ(row.size(), 19u) << a.text;
    EXPECT_EQ(row[0], "0000 0000 0000 0000 0000 0000");
    EXPECT_EQ(row[1], "0020");  // panel id 0x20
    EXPECT_EQ(row[4], "1970-01-02 02:00:00 (UTC)");
    EXPECT_EQ(row[6], "PASSED");
    EXPECT_EQ(row[7], "N/A");
    EXPECT_EQ(row[8], "0aaa0aaa");
    EXPECT_EQ(row[9], "0");
    EXPECT_NE(row[18].find('.'), std::string::npos);
    EXPECT_EQ(row[18].size() - row[18].find('.'), 4u) << row[18];  // three decimals
    EXPECT_NE(a.text.find(".\n"), 0u);
    EXPECT_NE(a.text.find("\n\n\nOpenShorts Test:\n"), std::string::npos);
    EXPECT_EQ(a.text.substr(a.text.size() - 8), "\nDummy:\n");
    EXPECT_EQ(LinesStarting(a.text, "Result: 0 pixels are out of uniformity tolerance").size(), 1u);
    // The sequence counts completions.
    const Answer b = Command("productionTest", {0x03});
    const std::vector<std::string> row2 = SummaryRow(b.text);
    ASSERT_EQ(row2.size(), 19u);
    EXPECT_EQ(std::stoul(row2[3]), std::stoul(row[3]) + 1);
    EXPECT_EQ(row2[4], "1970-01-01 00:00:00 (UTC)");
}

// The noise scan and the drive tests on each multi-drive controller's demo
// panel.
class InspectionItemsOnEachChip : public InspectionItems,
                                  public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        UsePanel(std::string(GetParam()) == "zrk21s" ? afecfg::Zrk21sDemoPanel()
                                                     : afecfg::Zrk20sDemoPanel());
    }
};

TEST_P(InspectionItemsOnEachChip, NoiseScanGivesARowPerFrequencyAndTheNoisyBandTheLargerVariance) {
    Open(7, 2.0);
    sim::PanelDefect band;
    std::string why;
    ASSERT_TRUE(sim::parse_defect("noisy-band:1500", &band, &why)) << why;
    board_->scene().add_defect(band);
    const Answer a = Command("noiseScan", {1000, 2000, 250, 4});
    ASSERT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, 0);
    const std::vector<std::string> rows = LinesStarting(a.text, "");
    ASSERT_EQ(rows.size(), 6u) << a.text;
    EXPECT_EQ(rows[0], "frequency,average,variance");
    long quiet_max = 0, noisy = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        int f = 0, avg = 0;
        long var = 0;
        ASSERT_EQ(sscanf(rows[i].c_str(), "%d,%d,%ld", &f, &avg, &var), 3) << rows[i];
        EXPECT_EQ(f, 1000 + 250 * static_cast<int>(i - 1));
        if (f == 1500)
            noisy = var;
        else
            quiet_max = std::max(quiet_max, var);
    }
    EXPECT_GT(noisy, 10 * quiet_max + 10) << a.text;
    // Out of noise sensing: the panel is scanned with its drive again.
    ExpectTouchReachesHost();
}

TEST_P(InspectionItemsOnEachChip, OpenTxLineFailsTheDriveTestWithItsBitCountAndText) {
    sim::PanelDefect d;
    std::string why;
    ASSERT_TRUE(sim::parse_defect("open-tx:3", &d, &why)) << why;
    Open();
    board_->scene().add_defect(d);
    const Answer a = Command("productionTest", {0x03});
    ASSERT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, 1 << 1);
    const std::vector<std::string> row = SummaryRow(a.text);
    ASSERT_EQ(row.size(), 19u) << a.text;
    EXPECT_EQ(row[6], "FAILED");
    EXPECT_EQ(row[7], "Fail: DRIVE");
    // The whole row fails; the others only where the lower average moves
    // them past the tolerance (none on the ZRK20S panel).
    const size_t bad = std::stoul(row[9]);
    EXPECT_GE(bad, panel_.rx_count);
    if (std::string(GetParam()) == "zrk20s") {
        EXPECT_EQ(bad, panel_.rx_count);
    }
    EXPECT_EQ(LinesStarting(a.text, "Result: " + row[9] + " pixels are out of uniformity tolerance")
                  .size(),
              1u);
    // Row 3 of the uniformity: no signal at all.
    EXPECT_EQ(LinesStarting(a.text, "3,-1.000,-1.000,").size(), 1u) << a.text;
}

// Pixels the open/short ignore matrix marks are not judged by the drive or
// the sense test: an open line under them passes, and the average is taken
// over the others.
TEST_F(InspectionItems, IgnoredPixelsNeverFail) {
    panel_.os_ignore.assign(size_t{panel_.tx_count} * panel_.rx_count, 0);
    for (uint16_t c = 0; c < panel_.rx_count; ++c) panel_.os_ignore[3u * panel_.rx_count + c] = 1;
    panel_.os_ignore_enable = true;
    sim::PanelDefect d;
    std::string why;
    ASSERT_TRUE(sim::parse_defect("open-tx:3", &d, &why)) << why;
    Open();
    board_->scene().add_defect(d);
    const Answer a = Command("productionTest", {0x0F});
    ASSERT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, 0) << a.text.substr(0, 1500);
    EXPECT_EQ(LinesStarting(a.text, "3,1,1,1,1,1,1,1,1,1,1,1,1,TX4").size(), 1u);
    // Uniformity 0 in the drive and in the sense matrix.
    for (const char* title : {"Drive uniformity matrix", "Sense uniformity matrix"})
        EXPECT_EQ(MatrixRow(a.text, title, 3).rfind("3,0.000,0.000,0.000,", 0), 0u) << title;
}

// The open/short ignore matrix disabled but holding ones still takes the
// golden value of those pixels as 0 (their uniformity is judged against 0):
// row 2's goldens, far off the panel, fail only while the matrix is empty.
// (The tolerance is wide because the held row is not counted in the
// average either way, which moves every uniformity.)
TEST_F(InspectionItems, DisabledOpenShortIgnoreMatrixJudgesItsPixelsAgainstZero) {
    struct Case {
        bool holding_row;
        bool enabled;
        int32_t result;
    };
    const Case cases[] = {
        {false, false, (1 << 1) | (1 << 3)},
        {true, false, 0},
        {true, true, 0},
    };
    const afecfg::DemoPanel base = afecfg::Zrk21sDemoPanel();
    const size_t cols = base.rx_count, pixels = size_t{base.tx_count} * cols;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("holding ") + (k.holding_row ? "row 2" : "nothing") +
                     (k.enabled ? ", enabled" : ", disabled"));
        Close();
        afecfg::DemoPanel p = base;
        p.drive_golden.assign(pixels, 0.0f);
        for (size_t c = 0; c < cols; ++c) p.drive_golden[2 * cols + c] = 0.5f;
        p.sense_golden = p.drive_golden;
        p.os_ignore.assign(pixels, 0);
        if (k.holding_row)
            for (size_t c = 0; c < cols; ++c) p.os_ignore[2 * cols + c] = 1;
        p.os_ignore_enable = k.enabled;
        p.drive_tolerance = p.sense_tolerance = 0.3f;
        UsePanel(p);
        Open();
        const Answer a = Command("productionTest", {0x0F});
        ASSERT_EQ(a.rpc, 0);
        EXPECT_EQ(a.result, k.result) << a.text.substr(0, 1500);
        const std::vector<std::string> row = SummaryRow(a.text);
        ASSERT_EQ(row.size(), 19u) << a.text;
        const std::string bad = k.result != 0 ? std::to_string(cols) : "0";
        EXPECT_EQ(row[9], bad);   // drive
        EXPECT_EQ(row[10], bad);  // sense
    }
}

// A mode that is not selected still prints its section, without the data it
// would have measured; the offset pass's data is there.
TEST_F(InspectionItems, SkippedDriveModePrintsItsSectionWithoutData) {
    Open();
    const Answer a = Command("productionTest", {0x01});
    ASSERT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, 0);
    for (const char* section :
         {"Drive uniformity matrix [18 12]\nNo Matrix Data\nNo Results\n\n",
          "Drive uniformity variation matrix [18 12]\nNo Matrix Data\n\n",
          "Average drive matrix [18 12]\nNo Matrix Data\n\n",
          "Drive raw matrix [18 12]\nNo Matrix Data\n\n",
          "Drive offset matrix 2D [18 12]\n,0,1,2,3,4,5,6,7,8,9,10,11,\n0,0,0,",
          "Golden drive uniformity matrix [18 12]\n,0,1,"})
        EXPECT_NE(a.text.find(section), std::string::npos) << section;
    // The matrix layout: column header, rows labelled with their TX line,
    // the RX footer.
    EXPECT_NE(a.text.find("\n17,0,0,0,0,0,0,0,0,0,0,0,0,TX18\n,RX1,RX2,RX3,RX4,RX5,RX6,RX7,RX8,"
                          "RX9,RX10,RX11,RX12,\n"),
              std::string::npos);
}

// Every defect of the menu is caught by the modes meant to catch it, with
// their counters, and no healthy panel fails, whatever its noise seed. A
// line or node defect changes what the driven scans measure (drive, sense
// and pixel tests); a noisy node is the noise tests' to find (it may also
// move a driven average past its tolerance); the gradient keeps every
// baseline in range and every block within tolerance, so only the spread
// fails the pixel test. The whole menu runs again on the panel with two
// buttons, whose deviating button only the button checks catch, and whose
// noisy button the noise tests catch. The table of what each case set is
// printed.
TEST_P(InspectionItemsOnEachChip, DefectTableCatchesEachDefectWithItsModesAndNoHealthySeedFails) {
    constexpr int32_t kDrive = 1 << 1, kSense = 1 << 3, kOsNoise = 1 << 4, kPixel = 1 << 6,
                      kPixelNoise = 1 << 7;
    constexpr int32_t kDriven = kDrive | kSense | kPixel;
    struct Case {
        const char* defect;  // "" for a healthy panel
        uint32_t seed;
        int32_t must;      // status bits set
        int32_t may;       // bits that may be set besides
        int pixel_count;   // PixelTest.BadPixCount, -1 unchecked
        bool sense_short;  // both shorted columns fail the sense test
        int noisy_col;     // the noise maximum's column, -1 unchecked
    };
    const Case cases[] = {
        {"", 1, 0, 0, 0, false, -1},
        {"", 2, 0, 0, 0, false, -1},
        {"", 3, 0, 0, 0, false, -1},
        {"", 4, 0, 0, 0, false, -1},
        {"open-tx:3", 1, kDriven, 0, -1, false, -1},
        {"short-tx:5", 2, kDriven, 0, -1, false, -1},
        {"open-rx:4", 3, kDriven, 0, -1, false, -1},
        {"short-rx:6", 4, kDriven, 0, -1, true, -1},
        // The baseline out of range and the four blocks around it.
        {"dead:2,3", 1, kDriven, 0, 5, false, -1},
        {"hot:7,8", 2, kDriven, 0, 5, false, -1},
        {"gradient", 4, kDriven, 0, 0, false, -1},
        {"noisy:2,3,100", 1, kOsNoise | kPixelNoise, kDriven, -1, false, 3},
        // Buttons only.
        {"button:1", 3, kDriven, 0, 0, false, -1},
        // Its noise may move the driven scans' button checks too.
        {"noisy-button:0", 4, kOsNoise | kPixelNoise, kDriven, 0, false, -1},
    };
    const afecfg::DemoPanel plain = panel_;
    std::string table;
    for (const unsigned buttons : {0u, 2u})
        for (const Case& k : cases) {
            const bool button_case = std::string(k.defect).find("button") != std::string::npos;
            if (button_case && buttons == 0) continue;
            SCOPED_TRACE(std::string("defect '") + k.defect + "' seed " + std::to_string(k.seed) +
                         ", " + std::to_string(buttons) + " buttons");
            Close();
            UsePanel(buttons != 0 ? afecfg::WithButtons(plain, buttons) : plain);
            Open(k.seed, 3.0);
            if (k.defect[0] != '\0') {
                sim::PanelDefect d;
                std::string why;
                ASSERT_TRUE(sim::parse_defect(k.defect, &d, &why)) << why;
                board_->scene().add_defect(d);
            }
            const Answer a = Command("productionTest", {0xFF});
            ASSERT_EQ(a.rpc, 0);
            EXPECT_EQ(a.result & ~k.may, k.must) << a.text.substr(0, 900);
            const std::vector<std::string> row = SummaryRow(a.text);
            ASSERT_EQ(row.size(), 19u) << a.text;
            if (k.pixel_count >= 0) {
                EXPECT_EQ(row[11], std::to_string(k.pixel_count));
            }
            if (k.sense_short) {
                EXPECT_GE(std::stoul(row[10]), 2u * panel_.tx_count);
            }
            if (k.noisy_col >= 0) {
                // Both noise printouts name the noisy column (the buttons'
                // maximum follows with its index alone).
                std::vector<std::string> max;
                for (const std::string& m : LinesStarting(a.text, "Result: Max = "))
                    if (m.find(' ', m.find('[')) != std::string::npos) max.push_back(m);
                ASSERT_EQ(max.size(), 2u);
                for (const std::string& m : max)
                    EXPECT_NE(m.find(" " + std::to_string(k.noisy_col) + "]"), std::string::npos)
                        << m;
            }
            if (buttons != 0) {
                if (!button_case) {
                    EXPECT_EQ(row[12], "0");
                }
            }
            char line[160];
            snprintf(line, sizeof line, "%s %-14s seed %u buttons %u: status 0x%02X%s\n",
                     GetParam(), k.defect[0] != '\0' ? k.defect : "healthy",
                     static_cast<unsigned>(k.seed), buttons, static_cast<unsigned>(a.result),
                     (a.result & ~k.may) == k.must ? "" : " UNEXPECTED");
            table += line;
        }
    printf("%s", table.c_str());
}

// The pixel and noise tests' ignore matrix: the four blocks around an
// ignored pixel are never judged (only its baseline, cleared to 0, is out
// of range), and its noise reads 0.
TEST_F(InspectionItems, PixelIgnoreMatrixSparesTheBlocksAroundAnIgnoredPixel) {
    panel_.pixel_ignore.assign(size_t{panel_.tx_count} * panel_.rx_count, 0);
    panel_.pixel_ignore[2u * panel_.rx_count + 3] = 1;
    panel_.pixel_ignore_enable = true;
    sim::PanelDefect d;
    std::string why;
    ASSERT_TRUE(sim::parse_defect("dead:2,3", &d, &why)) << why;
    Open();
    board_->scene().add_defect(d);
    const Answer a = Command("productionTest", {0xF0});
    ASSERT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, 1 << 6);
    const std::vector<std::string> row = SummaryRow(a.text);
    ASSERT_EQ(row.size(), 19u) << a.text;
    EXPECT_EQ(row[11], "1");
    EXPECT_EQ(row[15], "0");  // the smallest baseline
    // The differential matrix marks the blocks whose corner is (2, 3).
    EXPECT_EQ(LinesStarting(a.text, "1,0,0,1,1,0,0,0,0,0,0,0,TX2").size(), 1u) << a.text;
    EXPECT_EQ(LinesStarting(a.text, "2,0,0,1,1,0,0,0,0,0,0,0,TX3").size(), 1u);
    // The noise matrix of the pixel noise test: 0 at the ignored pixel.
    const std::string line = MatrixRow(a.text, "Pixel test noise matrix", 2);
    EXPECT_EQ(line.rfind("2,", 0), 0u) << line;
    std::vector<std::string> cells;
    std::istringstream cs(line);
    for (std::string cell; std::getline(cs, cell, ',');) cells.push_back(cell);
    ASSERT_GT(cells.size(), 4u);
    EXPECT_EQ(cells[4], "0");
}

// After an inspection the controller scans as before: a production test
// passes again and a touch on the panel reaches the host.

TEST_F(InspectionItems, InvalidRowEndsWithAnErrorNoStaleTextAndTheScanBack) {
    Open();
    const uint8_t saved = production_row_map[5];
    production_row_map[5] = 0xFF;
    const Answer a = Command("productionTest", {0x03});
    production_row_map[5] = saved;
    ASSERT_EQ(a.rpc, 0);
    EXPECT_NE(a.result, 0);
    EXPECT_EQ(a.text, "");
    // Frames are whole again (not the one row of a drive scan).
    ExpectTouchReachesHost();
    EXPECT_EQ(Command("productionTest", {0x03}).result, 0);
}

// A host stop while an inspection waits for frames ends it with an error and
// only the text it wrote; a de-initialise then is refused (the device is started) and the
// inspection completes once frames come. Either way the controller passes a
// production test afterwards and a touch reaches the host.
TEST_F(InspectionItems, HostStopOrDeInitDuringAnInspectionStillCompletesAndScanningResumes) {
    struct Case {
        bool deinit;
        int32_t mask;
    };
    // Mask 0x40 prints the skipped modes' sections before its first scan.
    const Case cases[] = {{false, 0x03}, {false, 0x40}, {true, 0x03}};
    for (const Case& k : cases) {
        const bool deinit = k.deinit;
        SCOPED_TRACE(std::string(deinit ? "de-initialise" : "stop") + " mask " +
                     std::to_string(k.mask));
        Open();
        // No frames come: the inspection waits until the host ends it.
        board_->StopClock();
        Answer a;
        std::thread cmd([&] { a = Command("productionTest", {k.mask}); });
        // The flag is the driver's, written under its command lock.
        const bool testing = sim_support::WaitUntil(
            [] {
                if (pAfeCtx == nullptr) return false;
                MM_ScopedLock l(pAfeCtx->mutex_command);
                return pAfeCtx->Testing != 0;
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(testing);
        if (deinit) {
            EXPECT_NE(client_->DeInit(h_), 0);
            board_->StartClock();
        } else {
            EXPECT_EQ(client_->Stop(h_), 0);
            started_ = false;
        }
        cmd.join();
        EXPECT_EQ(a.rpc, 0);
        if (deinit) {
            EXPECT_EQ(a.result, 0);
            EXPECT_NE(a.text.find("Result"), std::string::npos);
        } else {
            EXPECT_NE(a.result, 0);
            // Only what it wrote, from the start.
            if (k.mask == 0x03) {
                EXPECT_EQ(a.text, "");
            } else {
                EXPECT_EQ(a.text.rfind("\nOpenShorts Test:\n", 0), 0u) << a.text.substr(0, 100);
                EXPECT_EQ(a.text.find('\0'), std::string::npos);
            }
            board_->StartClock();
            ASSERT_EQ(client_->Start(h_), 0);
            started_ = true;
        }
        EXPECT_EQ(Command("productionTest", {0x03}).result, 0);
        ExpectTouchReachesHost();
        Close();
    }
}
// A controller that stops scanning mid-inspection does not hold the command
// for ever: after the frame gap the inspection ends as a failed wait, with
// only the text it wrote (the sections of the modes it skipped, moved to the
// start), and the controller scans whole frames again once it delivers.
TEST_F(InspectionItems, NoFramesEndTheInspectionAsAFailedWaitWithItsOwnText) {
    Open();
    board_->StopClock();
    const auto began = std::chrono::steady_clock::now();
    const Answer a = Command("productionTest", {0x40});
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, AFE_HAL_EOTHER);
    EXPECT_GE(took, std::chrono::milliseconds(ZRK_INSPECTION_FRAME_GAP_MS));
    // The gap's timer ended with it and has the driver's timeout back.
    const TouchTimerInfo timer = touch_drv_hook_timer(0);
    EXPECT_FALSE(timer.armed);
    EXPECT_EQ(timer.timeout_ms, pAfeCtx->irq_timeout_ms);
    EXPECT_EQ(a.text.rfind("\nOpenShorts Test:\nOpenshorts ignore matrix [18 12]\n", 0), 0u)
        << a.text.substr(0, 200);
    EXPECT_NE(a.text.find("Drive uniformity matrix [18 12]\nNo Matrix Data\nNo Results\n"),
              std::string::npos);
    EXPECT_EQ(a.text.find("Pixel Test:"), std::string::npos);
    EXPECT_EQ(a.text.find('\0'), std::string::npos);
    board_->StartClock();
    ExpectTouchReachesHost();
    EXPECT_EQ(Command("productionTest", {0x03}).result, 0);
    // The noise scan likewise, its noise sensing undone.
    board_->StopClock();
    const Answer n = Command("noiseScan", {1000, 2000, 250, 4});
    ASSERT_EQ(n.rpc, 0);
    EXPECT_EQ(n.result, AFE_HAL_EOTHER);
    EXPECT_EQ(n.text, "");
    board_->StartClock();
    ExpectTouchReachesHost();
}

// The frame-gap watch lives only as long as the inspection: every frame the
// item takes restarts it, so an inspection longer than the gap runs to its
// end while frames come, and afterwards the interrupt timer is stopped with
// the driver's own timeout back.
TEST_F(InspectionItems, FrameGapWatchIsRestartedByEachFrameAndPutBackAfter) {
    panel_.frame_rate = 10;
    Open();
    const TouchTimerInfo before = touch_drv_hook_timer(0);
    const auto began = std::chrono::steady_clock::now();
    // 5 frequencies of 8 frames: 4 s of frames at 10 a second.
    const Answer a = Command("noiseScan", {1000, 2000, 250, 8});
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(LinesStarting(a.text, "").size(), 6u) << a.text;
    EXPECT_GT(took, std::chrono::milliseconds(ZRK_INSPECTION_FRAME_GAP_MS)) << "longer than a gap";
    const TouchTimerInfo after = touch_drv_hook_timer(0);
    EXPECT_GE(after.starts - before.starts, 40u) << "restarted frame by frame";
    EXPECT_EQ(after.expiries, before.expiries);
    EXPECT_FALSE(after.armed);
    EXPECT_EQ(after.timeout_ms, pAfeCtx->irq_timeout_ms);
    ExpectTouchReachesHost();
}

// The whole report of a small healthy panel (10 x 4 on the ZRK21S, no
// noise, goldens 0) as reviewed: section order, matrix layout, the trailing
// words each printout leaves for the next, and, for a mask that selects no
// printing mode, "No Matrix Data" wherever a skipped mode measured nothing;
// with two buttons, every printout's button sections.
// The sequence number and the duration are masked. With
// INSPECTION_REPORT_WRITE set the files are written instead.
TEST_F(InspectionItems, SmallPanelReportsMatchTheReviewedFiles) {
    struct Case {
        int32_t mask;
        const char* file;
        unsigned buttons;
    };
    const Case cases[] = {
        {0xFF, "production_full.txt", 0},
        {0x21, "production_offsets_only.txt", 0},
        {0xFF, "production_buttons.txt", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        Close();
        afecfg::DemoPanel p = afecfg::Zrk21sDemoPanel();
        p.tx_count = 10;
        p.rx_count = 4;
        p.drive_golden.clear();
        UsePanel(k.buttons != 0 ? afecfg::WithButtons(p, k.buttons) : p);
        Open(1, 0);
        const Answer a = Command("productionTest", {k.mask});
        ASSERT_EQ(a.rpc, 0);
        EXPECT_EQ(a.result, 0);
        // Sequence (cell 3) and duration (the last cell) of the data row.
        std::string text = a.text;
        const size_t row_at = text.find('\n') + 1;
        const size_t row_end = text.find('\n', row_at);
        ASSERT_NE(row_end, std::string::npos);
        std::vector<std::string> cells;
        std::istringstream cs(text.substr(row_at, row_end - row_at));
        for (std::string cell; std::getline(cs, cell, ',');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 19u) << text;
        cells[3] = "SEQ";
        cells[18] = "SECONDS";
        std::string row;
        for (size_t i = 0; i < cells.size(); ++i) row += (i != 0 ? "," : "") + cells[i];
        text.replace(row_at, row_end - row_at, row);
        const std::string path = std::string(INSPECTION_REPORT_DIR) + "/" + k.file;
        if (getenv("INSPECTION_REPORT_WRITE") != nullptr) {
            FILE* f = fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr) << path;
            fputs(text.c_str(), f);
            fclose(f);
            continue;
        }
        FILE* f = fopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr) << path;
        std::string want;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) want.append(buf, n);
        fclose(f);
        EXPECT_EQ(text, want);
    }
}

// Buttons on lines of their own: the drive, sense and pixel tests compare
// each button's difference with its golden; a deviating button fails
// exactly those, with its 0D counters and result lines, and the 2D pixels
// stay good. A noisy button fails the noise tests, named as their buttons'
// maximum.
TEST_P(InspectionItemsOnEachChip, DeviatingButtonFailsTheButtonChecksOfEachDrivenMode) {
    constexpr int32_t kDriven = (1 << 1) | (1 << 3) | (1 << 6);
    struct Case {
        const char* defect;
        uint32_t seed;
        int32_t result;
        const char* bad;  // 0D counters of drive, sense, pixel
    };
    const Case cases[] = {
        {"", 1, 0, "0"},
        {"", 2, 0, "0"},
        {"button:1", 3, kDriven, "1"},
        {"button:0,-120", 4, kDriven, "1"},
    };
    // The noise tests hear a noisy button in their undriven scans.
    {
        Close();
        UsePanel(afecfg::WithButtons(panel_, 2));
        Open(5, 3.0);
        sim::PanelDefect d;
        std::string why;
        ASSERT_TRUE(sim::parse_defect("noisy-button:1,150", &d, &why)) << why;
        board_->scene().add_defect(d);
        const Answer a = Command("productionTest", {0x90});
        ASSERT_EQ(a.rpc, 0);
        EXPECT_EQ(a.result, (1 << 4) | (1 << 7)) << a.text.substr(0, 900);
        const std::vector<std::string> max = LinesStarting(a.text, "Result: Max = ");
        ASSERT_EQ(max.size(), 4u) << a.text;
        for (size_t i : {1u, 3u}) {
            int v = 0;
            EXPECT_EQ(sscanf(max[i].c_str(), "Result: Max = %d at [1]", &v), 1) << max[i];
            EXPECT_GT(v, 60) << max[i];
        }
    }
    const afecfg::DemoPanel base = afecfg::WithButtons(panel_, 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("defect '") + k.defect + "' seed " + std::to_string(k.seed));
        Close();
        UsePanel(base);
        Open(k.seed, 3.0);
        if (k.defect[0] != '\0') {
            sim::PanelDefect d;
            std::string why;
            ASSERT_TRUE(sim::parse_defect(k.defect, &d, &why)) << why;
            board_->scene().add_defect(d);
        }
        const Answer a = Command("productionTest", {0xFF});
        ASSERT_EQ(a.rpc, 0);
        EXPECT_EQ(a.result, k.result) << a.text.substr(0, 900);
        const std::vector<std::string> row = SummaryRow(a.text);
        ASSERT_EQ(row.size(), 19u) << a.text;
        EXPECT_EQ(row[9], "0");
        EXPECT_EQ(row[10], "0");
        EXPECT_EQ(row[11], "0");
        for (size_t cell : {12u, 13u, 14u}) {
            EXPECT_EQ(row[cell], k.bad) << cell;
        }
        const std::string n = k.bad;
        for (const std::string& line :
             {"Result: " + n + " pixels are out of tolerance\n",
              "Result: " + n + " pixels are out of difference tolerance\n",
              "Result: Out of range occurrences for 0D = " + n + "\n\n"})
            EXPECT_NE(a.text.find(line), std::string::npos) << line;
        // The buttons' section of each printout, one row labelled with panel
        // row 0's line, the first columns' labels under it.
        for (const char* title : {"Drive difference matrix(delta_0D) for 0D [2]\n,0,1,\n0,",
                                  "Sense difference matrix (delta_0D) for 0D [2]\n,0,1,\n0,",
                                  "Average pixel matrix for 0D [2]: ,0,1,\n0,",
                                  "Noise matrix for 0D [2]; Absolute threshold = 60\n,0,1,\n0,"})
            EXPECT_NE(a.text.find(title), std::string::npos) << title;
    }
}

// A mirrored panel (its RX map descending on the chip's top lines, the
// lower ones unused): every test reports in panel order. A healthy panel
// passes against the goldens of the straight one (the baseline pattern is
// the panel's), each defect shows where it lies on the panel, and the
// column labels name the chip lines that carry the columns.
TEST_F(InspectionItems, RxFlippedPanelReportsInPanelOrder) {
    UsePanel(afecfg::RxFlipped(afecfg::Zrk21sDemoPanel(), 22));
    constexpr int32_t kDriven = (1 << 1) | (1 << 3) | (1 << 6);
    struct Case {
        const char* defect;
        int32_t must;  // status bits set
        int32_t may;   // bits that may be set besides
    };
    const Case cases[] = {
        {"", 0, 0},
        {"open-rx:2", kDriven, 0},
        {"dead:2,3", kDriven, 0},
        {"noisy:2,3,100", (1 << 4) | (1 << 7), kDriven},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("defect '") + k.defect + "'");
        Close();
        Open(1, 0);
        if (k.defect[0] != '\0') {
            sim::PanelDefect d;
            std::string why;
            ASSERT_TRUE(sim::parse_defect(k.defect, &d, &why)) << why;
            board_->scene().add_defect(d);
        }
        const Answer a = Command("productionTest", {0xFF});
        ASSERT_EQ(a.rpc, 0);
        EXPECT_EQ(a.result & ~k.may, k.must) << a.text.substr(0, 900);
        // Column j is carried by chip line 21 - j.
        EXPECT_NE(a.text.find("\n,RX22,RX21,RX20,RX19,RX18,RX17,RX16,RX15,RX14,RX13,\n"),
                  std::string::npos);
        const std::string defect = k.defect;
        if (defect == "open-rx:2") {
            for (const char* title : {"Drive uniformity matrix", "Sense uniformity matrix"}) {
                for (unsigned r : {0u, 7u, 15u}) {
                    std::vector<std::string> cells;
                    std::istringstream cs(MatrixRow(a.text, title, r));
                    for (std::string cell; std::getline(cs, cell, ',');) cells.push_back(cell);
                    ASSERT_EQ(cells.size(), 12u) << title;
                    EXPECT_EQ(cells[3], "-1.000") << title << " row " << r;
                    EXPECT_NE(cells[2], "-1.000") << title << " row " << r;
                    EXPECT_NE(cells[4], "-1.000") << title << " row " << r;
                }
            }
        }
        if (defect == "dead:2,3") {
            EXPECT_NE(a.text.find("Out of range occurrences = 5; Min Baseline = "),
                      std::string::npos);
            EXPECT_NE(a.text.find(" at [2 3]; Max Baseline = "), std::string::npos);
        }
        if (defect == "noisy:2,3,100") {
            const std::vector<std::string> max = LinesStarting(a.text, "Result: Max = ");
            ASSERT_EQ(max.size(), 2u);
            // Undriven, the node's noise spreads along its column.
            for (const std::string& m : max) EXPECT_NE(m.find(" 3]"), std::string::npos) << m;
        }
    }
}

// The open/short ignore matrix in chip order (built for the controller; the
// tests themselves judge in panel order) takes only lines that carry a
// column: on the mirrored panel, pixel (2, 3) lands at chip-order column 6;
// the unused lower lines and the button lines take nothing, even where the
// configuration's matrix holds ones beyond the panel. Nothing in the
// production test reads it (the drive and sense tests apply the panel-order
// matrix), so it is read from the report.
TEST_F(InspectionItems, ChipOrderIgnoreMatrixTakesOnlyMappedLines) {
    struct Case {
        bool flipped;
        unsigned buttons;
        std::vector<size_t> at;  // chip-order indexes of pixels (0, 0) and (2, 3)
    };
    const Case cases[] = {
        {false, 0, {0, 2 * 10 + 3}},
        {true, 0, {9, 2 * 10 + 6}},
        // The button lines after the columns are in use but carry no column.
        {false, 2, {0, 2 * 12 + 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.flipped ? "mirrored" : "straight") + ", " +
                     std::to_string(k.buttons) + " buttons");
        Close();
        afecfg::DemoPanel p = afecfg::Zrk21sDemoPanel();
        if (k.flipped) p = afecfg::RxFlipped(p, 22);
        if (k.buttons != 0) p = afecfg::WithButtons(p, k.buttons);
        const size_t pixels = size_t{p.tx_count} * p.rx_count;
        p.os_ignore.assign(PRODUCTION_2D_PIXELS, 1);
        std::fill(p.os_ignore.begin(), p.os_ignore.begin() + static_cast<long>(pixels), 0);
        p.os_ignore[0] = 1;
        p.os_ignore[2 * p.rx_count + 3] = 1;
        UsePanel(p);
        Open();
        const Answer a = Command("productionTest", {0x01});
        ASSERT_EQ(a.rpc, 0);
        EXPECT_EQ(a.result, 0);
        std::vector<size_t> set;
        for (size_t i = 0; i < PRODUCTION_2D_PIXELS; ++i)
            if (test_report.ignore_matrix_opnshrt_chip_order[i] != 0) set.push_back(i);
        EXPECT_EQ(set, k.at);
    }
}

INSTANTIATE_TEST_SUITE_P(MultiDrive, InspectionItemsOnEachChip,
                         ::testing::Values("zrk20s", "zrk21s"));

}  // namespace
