// The simulated ZRK21S Kord from the bus side: CRC-form register traffic as
// the host sends it, checked against what a controller does with it (image
// recognition in instruction RAM, refused starts, the mailbox, idle and
// touch-to-wake reports, the gesture feed, deactivation, logging).
#include <gtest/gtest.h>

#include <math.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bus_bytes.h"
#include "controller/panel_scenes.h"
#include "controller/sim_controller.h"
#include "controller/ttw_gestures.h"
#include "controller/zrk21s_kord_sim.h"
#include "sim_board_zrk21s.h"
#include "zrkguard/zrk_guard_values.h"

namespace {

namespace z = sim::zrk21s;
using Kord = sim::Zrk21sKordModel;
using sim_bus::get16;
using sim_bus::le;

// Eight chunks of 1,280 words make the whole image of 10,240 words, which is also the violation
// count the load test expects when every word is turned away.
constexpr uint16_t kChunkWords = 1280;
constexpr unsigned kChunks = 8;
constexpr uint16_t kAllModes = z::kFlagActive | z::kFlagIdle | z::kFlagTtwSci;
// Bit 9, the gate a Kord report has to pass before it can pull the interrupt line low. A test that
// leaves it closed still finds the report in the status register.
constexpr uint16_t kIrqEnKord = 0x0200;
// The cycle count sits in the top nibble: 0x5085 carries 5, while the 0x0085 used in the refusal
// table is the same word with a count of 0 and is turned down for the partial idle scan.
constexpr uint16_t kPartialWord = 0x5085;  // 5 partial cycles, free run, both self-cap kinds

// Plays the host against the simulated chip. Register traffic goes through chip.transfer() as raw
// bytes, while the kord pointer is the test's back door for queueing panel events, stepping scans
// and reading counters. Nothing is reported until a test steps the Kord, so a usual test runs
// ready(), then enter_idle() or enter_ttw(), then script(), step_kord() and take_report().
class KordSim : public ::testing::Test {
  protected:
    // Set-up is no more than fresh(), so a table-driven test can call fresh() in its loop and
    // begin every row from the same state.
    void SetUp() override { fresh(); }
    // A powered-up chip with its reset flag acknowledged.
    void fresh() {
        // The old state goes before the new model is attached. Since kord is reassigned here,
        // scripts, stop delays, feed addresses and watched scenes are set after this call, not
        // before it.
        chip.reset_state();
        kord = Kord::attach(chip);
        write1(z::kRegStatus, z::kStatusReset);
    }
    // The controller is one instance shared by the whole process, so what a test leaves behind
    // would reach the next one.
    void TearDown() override { chip.reset_state(); }

    // One CRC-form block write, as the host's accessor sends it.
    void write(uint16_t addr, const std::vector<uint16_t>& data) {
        // The first word is the address shifted left with bit 0 clear for a write, the second the
        // number of data words. Writing 0x5085 to 0x6015 sends 0xC02A, 0x0001, 0x5085 and the CRC,
        // eight bytes in all.
        std::vector<uint16_t> w{static_cast<uint16_t>(addr << 1),
                                static_cast<uint16_t>(data.size())};
        w.insert(w.end(), data.begin(), data.end());
        // The CRC starts at 0xFFFF and covers address, count and data, so it is worked out before
        // it is appended itself.
        uint16_t crc = 0xFFFF;
        for (uint16_t v : w) crc = sim::sim_crc16_word(crc, v);
        w.push_back(crc);
        std::vector<uint8_t> tx = le(w);
        chip.transfer(tx.data(), nullptr, tx.size());
    }
    void write1(uint16_t addr, uint16_t v) { write(addr, {v}); }
    // Bit 0 of the first word marks a read. The transfer clocks two header words, n data words and
    // three more, and the data begin at byte 4, straight after the header. For n = 1 that is 12
    // bytes with the value in bytes 4 and 5; the words after the data are not looked at.
    std::vector<uint16_t> read(uint16_t addr, uint16_t n) {
        std::vector<uint16_t> w{static_cast<uint16_t>(addr << 1 | 1), n};
        w.resize(2u + n + 3u, 0);
        std::vector<uint8_t> tx = le(w), rx(tx.size(), 0);
        chip.transfer(tx.data(), rx.data(), tx.size());
        std::vector<uint16_t> out(n);
        for (uint16_t i = 0; i < n; ++i) out[i] = get16(rx, 4u + 2u * i);
        return out;
    }
    uint16_t read1(uint16_t addr) { return read(addr, 1)[0]; }

    // The image in eight writes of 1,280 words, as the host loads it.
    void load(const std::vector<uint16_t>& img, unsigned chunks = kChunks) {
        // Chunk i takes words i * 1280 up to (i + 1) * 1280, so img must hold at least chunks *
        // 1280 words. A smaller count leaves the tail unwritten, which is how the tests make an
        // incomplete image.
        for (unsigned i = 0; i < chunks; ++i)
            write(static_cast<uint16_t>(z::kKordIram + i * kChunkWords),
                  std::vector<uint16_t>(img.begin() + i * kChunkWords,
                                        img.begin() + (i + 1) * kChunkWords));
    }
    // Has to come before load(): with the window closed, every word of the image counts as a
    // violation and no image is recognised.
    void unblock() { write1(ZRK21S_KORD_RAM_ACCESS_ADDR, ZRK21S_KORD_RAM_ACCESS_VALUE); }
    // What the host writes before any start: the parameter blocks.
    void params() {
        // The block mark and the frame words are each checked when the Kord starts; the refusal
        // table zeroes them one at a time. They outlast a later image load, as the reset test
        // reloads the image after params() and still gets a running Kord.
        write1(z::kMemTtwBlockMark, 1);
        write1(z::kMemFrameWords, z::kFrameWordsValue);
        write1(z::kMemPolarityFlag, 0);
    }
    // An initialising command: polarity flag, marker, command, CPU on.
    void start(uint16_t command) {
        // The CPU-on write comes last because the start is judged there, with the marker and the
        // command already in place. The caller sets the idle flag beforehand: 1 for the idle
        // commands, 0 for touch-to-wake and the active scan.
        write1(z::kMemPolarityFlag, 0);
        write1(ZRK21S_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER);
        write1(z::kRegKordCommand, command);
        write1(z::kRegCpuCtrl, z::kCpuRun);
    }
    // A fresh Kord given an image, the parameter blocks and `writes`, then
    // started with `command` (the marker only when `marker`), the panel
    // scripted to touch and double-tap.
    void start_case(uint16_t flags, uint16_t protocol, uint16_t command,
                    const std::vector<std::pair<uint16_t, uint16_t>>& writes, bool marker) {
        fresh();
        unblock();
        load(z::kord_image(flags, 0x0100, protocol));
        params();
        // These come after params() so that a row can undo part of the usual set-up, for example
        // by writing 0 over the frame words.
        for (const auto& [addr, v] : writes) write1(addr, v);
        write1(z::kRegIrqEnable, kIrqEnKord);
        write1(z::kMemPolarityFlag, 0);
        if (marker) write1(ZRK21S_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER);
        write1(z::kRegKordCommand, command);
        write1(z::kRegCpuCtrl, z::kCpuRun);
        kord->script(Kord::Report::kTouch);
        kord->script(Kord::Report::kDoubleTap);
    }
    // Leaves the CPU off. The idle flag, the interrupt enable and the marker are left to the enter
    // functions, which differ in them.
    void ready(uint16_t flags = kAllModes) {
        unblock();
        load(z::kord_image(flags));
        params();
    }
    // The partial idle scan needs both a cycle count in the scan mode register and the idle flag
    // at 1 before the start, or it is refused.
    void enter_idle() {
        write1(z::kRegScanMode, kPartialWord);
        write1(z::kRegIrqEnable, kIrqEnKord);
        write1(z::kMemIdleFlag, 1);
        start(z::kCmdIdlePartial);
    }
    // The idle flag is cleared explicitly, since a 1 left over from an earlier idle scan makes the
    // Kord refuse touch-to-wake.
    void enter_ttw() {
        write1(z::kMemIdleFlag, 0);
        write1(z::kRegIrqEnable, kIrqEnKord);
        start(z::kCmdTtw);
    }
    // Status word and Kord bit of the last report, acknowledged.
    uint16_t take_report() {
        // Returns 0 when no report is pending, so 0 stands for silence throughout these tests. The
        // Kord's word is read before the acknowledgement, which writes the Kord bit back together
        // with a second, zero word for the register after it. Acknowledging also lets the
        // interrupt line go high again.
        const uint16_t status = read1(z::kRegStatus);
        if ((status & z::kStatusMcu) == 0) return 0;
        const uint16_t word = read1(z::kRegKordStatus);
        write(z::kRegStatus, {z::kStatusMcu, 0});
        return word;
    }

    sim::SimController& chip = sim::SimController::instance();
    std::shared_ptr<Kord> kord;
};

TEST_F(KordSim, KnowsAnImageOnceEveryWordArrivedThroughTheOpenWindow) {
    unblock();
    load(z::kord_image(z::kFlagIdle, 0x0321));
    EXPECT_EQ(kord->image_flags(), z::kFlagIdle);
    EXPECT_EQ(kord->image_protocol(), z::kKordProtocol);
    EXPECT_EQ(kord->image_version(), 0x0321);
    // A new load forgets the old image until its last word is in.
    const std::vector<uint16_t> ttw = z::kord_image(z::kFlagTtwSci);
    // Seven chunks are 8,960 of the 10,240 words. The window opened before the first load still
    // serves this one, and loads() gains its second entry when the last 1,280 words are in.
    load(ttw, kChunks - 1);
    EXPECT_EQ(kord->image_flags(), 0);
    write(z::kKordIram + (kChunks - 1) * kChunkWords,
          std::vector<uint16_t>(ttw.end() - kChunkWords, ttw.end()));
    EXPECT_EQ(kord->image_flags(), z::kFlagTtwSci);
    EXPECT_EQ(kord->loads(), (std::vector<uint16_t>{z::kFlagIdle, z::kFlagTtwSci}));
    EXPECT_EQ(kord->iram_violations(), 0u);
}

// One way for a load to fail, with the number of words expected to be turned away. The unblock
// field has no say in the running case, because ready() opens the window there before the Kord
// starts.
struct LoadFault {
    const char* name;
    bool unblock;
    unsigned chunks;
    bool running;  // loaded under a running Kord
    uint32_t violations;
};

TEST_F(KordSim, ALoadThatIsIncompleteOrThroughAClosedWindowLeavesNoImage) {
    const LoadFault cases[] = {
        {.name = "window closed",
         .unblock = false,
         .chunks = 8,
         .running = false,
         .violations = 10240},
        {.name = "stopped after 5 chunks",
         .unblock = true,
         .chunks = 5,
         .running = false,
         .violations = 0},
        {.name = "under a running Kord",
         .unblock = true,
         .chunks = 8,
         .running = true,
         .violations = 10240},
    };
    for (const LoadFault& k : cases) {
        SCOPED_TRACE(k.name);
        fresh();
        if (k.running) {
            ready();
            enter_ttw();
            ASSERT_TRUE(kord->running());
        } else if (k.unblock) {
            unblock();
        }
        // The counter is compared as a difference so that it shows this load alone. A load under a
        // running Kord is turned away word by word, 8 * 1280 = 10,240, even though the window was
        // opened earlier.
        const uint32_t before = kord->iram_violations();
        const uint16_t flags_before = kord->image_flags();
        load(z::kord_image(z::kFlagIdle, 0x0777), k.chunks);
        EXPECT_EQ(kord->iram_violations() - before, k.violations);
        // 0x0777 is a version no other image in this test carries, so seeing it would mean the
        // failed load had been recognised. A running Kord must also keep the flags of the image it
        // started with.
        EXPECT_NE(kord->image_version(), 0x0777);
        EXPECT_EQ(kord->image_flags(), k.running ? flags_before : 0);
        if (!k.running) {
            // The parameter blocks and the idle set-up are complete here, which leaves the missing
            // image as the one reason to refuse. The CPU-control register reads back 0 although
            // the host has just written the run value.
            params();
            enter_idle();
            EXPECT_FALSE(kord->running());
            EXPECT_EQ(read1(z::kRegCpuCtrl), 0);
            EXPECT_EQ(kord->last_start_refusal(), "no complete image in instruction RAM");
        }
    }
}

// A full recipe for start_case(): the image's flags and protocol, the command, and register writes
// applied in order on top of the parameter blocks. The refusal text is compared word for word, so
// changing a message in the model means changing it here.
struct StartCase {
    const char* name;
    uint16_t flags;
    uint16_t protocol;
    uint16_t command;
    // Set-up changes after the usual one.
    std::vector<std::pair<uint16_t, uint16_t>> writes;
    bool marker;
    const char* refusal;  // nullptr: the Kord starts
};

TEST_F(KordSim, AStartWithoutItsSetUpIsRefusedAndReportsNothing) {
    const uint16_t idle_flag = z::kMemIdleFlag;
    // The first four rows are set-ups that start. Each later row departs from one of them in a
    // single point, so the refusal it gets can be put down to that point.
    const StartCase cases[] = {
        {"active", kAllModes, 12, z::kCmdActive, {{idle_flag, 0}}, true, nullptr},
        {"partial idle",
         kAllModes,
         12,
         z::kCmdIdlePartial,
         {{idle_flag, 1}, {z::kRegScanMode, kPartialWord}},
         true,
         nullptr},
        {"self-cap idle", kAllModes, 12, z::kCmdIdleSelfCap, {{idle_flag, 1}}, true, nullptr},
        {"touch-to-wake", kAllModes, 12, z::kCmdTtw, {{idle_flag, 0}}, true, nullptr},
        {"no marker", kAllModes, 12, z::kCmdTtw, {{idle_flag, 0}}, false, "mailbox marker missing"},
        {"protocol 11",
         kAllModes,
         11,
         z::kCmdTtw,
         {{idle_flag, 0}},
         true,
         "the image's protocol is not 12"},
        {"no touch-to-wake block",
         kAllModes,
         12,
         z::kCmdTtw,
         {{idle_flag, 0}, {z::kMemTtwBlockMark, 0}},
         true,
         "touch-to-wake parameter block missing"},
        {"no run-time block",
         kAllModes,
         12,
         z::kCmdTtw,
         {{idle_flag, 0}, {z::kMemFrameWords, 0}},
         true,
         "run-time block missing"},
        {"idle flag left for touch-to-wake",
         kAllModes,
         12,
         z::kCmdTtw,
         {{idle_flag, 1}},
         true,
         "idle flag 0x0DD1 set for touch-to-wake"},
        {"idle flag missing",
         kAllModes,
         12,
         z::kCmdIdleSelfCap,
         {{idle_flag, 0}},
         true,
         "idle flag 0x0DD1 not set"},
        {"no partial cycles",
         kAllModes,
         12,
         z::kCmdIdlePartial,
         {{idle_flag, 1}, {z::kRegScanMode, 0x0085}},
         true,
         "no partial-scan cycle count in 0x6015"},
        {"a command that starts nothing",
         kAllModes,
         12,
         z::kCmdIdleToActive,
         {{idle_flag, 0}},
         true,
         "the command does not start the Kord"},
    };
    for (const StartCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Whatever happens on the panel, a refused Kord says nothing.
        start_case(k.flags, k.protocol, k.command, k.writes, k.marker);
        kord->step_kord(chip, 4);
        if (k.refusal != nullptr) {
            EXPECT_FALSE(kord->running());
            EXPECT_EQ(read1(z::kRegCpuCtrl), 0);
            EXPECT_EQ(kord->last_start_refusal(), k.refusal);
            EXPECT_EQ(kord->start_refusals(), 1u);
            EXPECT_TRUE(kord->reports().empty());
            // The line is active low, so 1 means that nothing has pulled it.
            EXPECT_EQ(chip.irq_level(), 1);
        } else {
            EXPECT_TRUE(kord->running());
            EXPECT_EQ(read1(z::kRegCpuCtrl), z::kCpuRun);
            EXPECT_EQ(kord->start_refusals(), 0u);
            EXPECT_EQ(read1(ZRK21S_KORD_MAILBOX_ADDR), 0) << "the firmware takes the marker";
        }
    }
}

// Started on an image that does not serve the command (a hand-over whose
// image was missing), the Kord runs all the same, scans and reports nothing,
// and stops as any running Kord does.
TEST_F(KordSim, AnImageThatDoesNotServeTheCommandRunsAndReportsNothing) {
    const uint16_t idle_flag = z::kMemIdleFlag;
    const StartCase cases[] = {
        {"idle image asked for touch-to-wake",
         z::kFlagIdle,
         12,
         z::kCmdTtw,
         {{idle_flag, 0}},
         true,
         nullptr},
        {"touch-to-wake image asked for idle",
         z::kFlagTtwSci,
         12,
         z::kCmdIdleSelfCap,
         {{idle_flag, 1}},
         true,
         nullptr},
        {"active image asked for the partial idle",
         z::kFlagActive,
         12,
         z::kCmdIdlePartial,
         {{idle_flag, 1}, {z::kRegScanMode, kPartialWord}},
         true,
         nullptr},
        {"idle image asked for the active scan",
         z::kFlagIdle,
         12,
         z::kCmdActive,
         {{idle_flag, 0}},
         true,
         nullptr},
    };
    for (const StartCase& k : cases) {
        SCOPED_TRACE(k.name);
        start_case(k.flags, k.protocol, k.command, k.writes, true);
        EXPECT_EQ(kord->step_kord(chip, 4), 0u);
        EXPECT_TRUE(kord->running());
        // Running and having a role are separate things: the CPU is on and the marker taken, but
        // without a matching image flag the Kord has no scan to report from.
        EXPECT_EQ(kord->role(), Kord::Role::kNone);
        EXPECT_EQ(read1(z::kRegCpuCtrl), z::kCpuRun);
        EXPECT_EQ(kord->start_refusals(), 0u);
        EXPECT_EQ(read1(ZRK21S_KORD_MAILBOX_ADDR), 0) << "the firmware takes the marker";
        EXPECT_TRUE(kord->reports().empty());
        EXPECT_EQ(chip.irq_level(), 1);
        write1(z::kRegKordCommand, z::kCmdDeactivate);
        // The body is empty because the read in the condition does the work: each read of the
        // CPU-control register moves a requested stop along. The bound of four turns a stop that
        // never comes into a failed check, not a hang.
        for (int i = 0; i < 4 && read1(z::kRegCpuCtrl) != 0; ++i) {
        }
        EXPECT_EQ(read1(z::kRegCpuCtrl), 0);
        EXPECT_FALSE(kord->running());
    }
}

// An accepted start clears the mailbox, so the marker works once. Switching the CPU off and on
// with the same image, parameters and command is not enough until start() writes the marker again.
TEST_F(KordSim, EveryStartNeedsAFreshMarker) {
    ready();
    enter_ttw();
    ASSERT_TRUE(kord->running());
    write1(z::kRegCpuCtrl, 0);
    EXPECT_FALSE(kord->running());
    // CPU on again with the old mailbox: the marker was taken.
    write1(z::kRegKordCommand, z::kCmdTtw);
    write1(z::kRegCpuCtrl, z::kCpuRun);
    EXPECT_FALSE(kord->running());
    EXPECT_EQ(kord->last_start_refusal(), "mailbox marker missing");
    start(z::kCmdTtw);
    EXPECT_TRUE(kord->running());
}

// Pairs an event queued on the panel with the status word the host should read for it.
struct IdleCase {
    Kord::Report what;
    uint16_t word;
};

TEST_F(KordSim, TheIdleScanReportsOnceAndHoldsUntilTheHostTakesItBack) {
    const IdleCase cases[] = {{Kord::Report::kTouch, z::kStatIdleTouch},
                              {Kord::Report::kEarlyWake, z::kStatEarlyWake},
                              {Kord::Report::kIdleWatchdog, z::kStatIdleWatchdog}};
    for (const IdleCase& k : cases) {
        SCOPED_TRACE(k.word);
        fresh();
        ready();
        enter_idle();
        ASSERT_EQ(kord->role(), Kord::Role::kIdle);
        // The 2 is the number of scans that pass first: the event stays silent through scans one
        // and two and is reported on the third.
        kord->script(k.what, 2);
        kord->step_kord(chip, 2);
        EXPECT_EQ(take_report(), 0) << "not due yet";
        EXPECT_EQ(chip.irq_level(), 1);
        kord->step_kord(chip, 1);
        EXPECT_EQ(chip.irq_level(), 0) << "the Kord interrupt is enabled";
        EXPECT_EQ(take_report(), k.word);
        EXPECT_EQ(chip.irq_level(), 1);
        // Held: a further touch waits until the host restarts the scan.
        kord->script(Kord::Report::kTouch);
        kord->step_kord(chip, 5);
        EXPECT_EQ(take_report(), 0);
        EXPECT_EQ(kord->reports(), std::vector<uint16_t>{k.word});
    }
}

TEST_F(KordSim, AReportRaisesTheLineOnlyThroughTheKordInterruptEnable) {
    ready();
    enter_idle();
    // This value leaves bit 9 clear, so the report is pending in the status register while the
    // line stays high.
    write1(z::kRegIrqEnable, 0x0020);
    kord->script(Kord::Report::kTouch);
    kord->step_kord(chip);
    EXPECT_NE(read1(z::kRegStatus) & z::kStatusMcu, 0);
    EXPECT_EQ(chip.irq_level(), 1) << "bit 9 pending, its gate closed";
    // No scan is stepped between the two enables. The line falls as soon as the gate opens on the
    // pending report, so a late enable does not lose it.
    write1(z::kRegIrqEnable, kIrqEnKord);
    EXPECT_EQ(chip.irq_level(), 0);
}

TEST_F(KordSim, LeavingIdleForTheActiveScanRunsTheScanEngineFromTheCopies) {
    ready();
    enter_idle();
    // The scan the Kord runs next: the copies of TSIMOD and TSICMD.
    write1(z::kMemScanModeCopy, 0x0001);
    write1(z::kMemScanCommandCopy, 0x00DF);
    kord->script(Kord::Report::kTouch);
    kord->step_kord(chip);
    ASSERT_EQ(take_report(), z::kStatIdleTouch);
    // This command cannot start a stopped Kord, as the refusal table shows, but a running one
    // obeys it. It puts the two copies into the real scan mode and scan command registers, so the
    // copies have to be written first.
    write1(z::kRegKordCommand, z::kCmdIdleToActive);
    EXPECT_EQ(kord->role(), Kord::Role::kActive);
    EXPECT_EQ(read1(z::kRegScanMode), 0x0001);
    EXPECT_EQ(read1(z::kRegScanCommand), 0x00DF);
    // Without a calibrated chip the scan engine refuses, as it would for
    // the host.
    EXPECT_EQ(kord->mode(), sim::Zrk21sModel::Mode::kStopped);
    EXPECT_EQ(kord->last_refusal(), "no receiver calibration since the last reset");
    // Deactivation ends it all.
    write1(z::kRegKordCommand, z::kCmdDeactivate);
    // Two identical reads with different answers: without a set delay the first still sees the CPU
    // on and the second sees it off. An extra read placed before these two would use up the first
    // answer.
    EXPECT_EQ(read1(z::kRegCpuCtrl), z::kCpuRun);
    EXPECT_EQ(read1(z::kRegCpuCtrl), 0);
    EXPECT_EQ(kord->role(), Kord::Role::kNone);
}

TEST_F(KordSim, AWatchedSceneWakesTheIdleScanAtTheIdleThreshold) {
    struct Case {
        uint16_t command;
        uint16_t threshold_reg;
        int16_t threshold;
        bool wakes;
    };
    // The contact's amplitude of 600 lies between the two thresholds, so 300 wakes the scan and
    // 900 does not. The partial scan is judged by the mutual threshold and the self-cap scan by
    // its own, hence the register in each row.
    const Case cases[] = {{z::kCmdIdlePartial, z::kRegMutIdlePthd, 300, true},
                          {z::kCmdIdlePartial, z::kRegMutIdlePthd, 900, false},
                          {z::kCmdIdleSelfCap, z::kRegSelfIdlePthd, 300, true},
                          {z::kCmdIdleSelfCap, z::kRegSelfIdlePthd, 900, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.command) + "/" + std::to_string(k.threshold));
        fresh();
        auto scene = std::make_shared<sim::PanelScene>(16, 22, 3);
        sim::Contact f;
        f.path = {{100000, 5, 7}};
        f.amplitude = 600;
        scene->add_contact(f);
        uint64_t t = 0;
        // The scene's clock is the local t, held by reference, so scans may be stepped only while
        // this row's t is alive. The contact begins at 100,000: the scans at t = 0 find an empty
        // panel, the one at 200,000 finds the finger.
        kord->watch_scene(scene, [&t] { return t; });
        ready();
        write1(k.threshold_reg, static_cast<uint16_t>(k.threshold));
        write1(z::kRegScanMode, kPartialWord);
        write1(z::kRegIrqEnable, kIrqEnKord);
        write1(z::kMemIdleFlag, 1);
        start(k.command);
        ASSERT_TRUE(kord->running());
        kord->step_kord(chip, 3);
        EXPECT_EQ(take_report(), 0) << "untouched";
        t = 200000;
        kord->step_kord(chip, 1);
        EXPECT_EQ(take_report(), k.wakes ? z::kStatIdleTouch : 0);
    }
}

TEST_F(KordSim, TouchToWakeReportsADoubleTapAndWaitsForTheContinueCommand) {
    ready();
    enter_ttw();
    ASSERT_TRUE(kord->ttw_armed());
    // Both taps are queued at once to show that the second is kept, not dropped, while the Kord is
    // disarmed after its first report.
    kord->script(Kord::Report::kDoubleTap);
    kord->script(Kord::Report::kDoubleTap);
    kord->step_kord(chip);
    EXPECT_EQ(take_report(), z::kStatDoubleTap);
    EXPECT_FALSE(kord->ttw_armed());
    kord->step_kord(chip, 5);
    EXPECT_EQ(take_report(), 0) << "the second waits for the continue";
    write1(z::kRegKordCommand, z::kCmdTtw);  // continue: no initialisation
    EXPECT_TRUE(kord->ttw_armed());
    kord->step_kord(chip);
    EXPECT_EQ(take_report(), z::kStatDoubleTap);
    // Idle reports do not fire in touch-to-wake; statuses do.
    write1(z::kRegKordCommand, z::kCmdTtw);
    kord->script(Kord::Report::kTouch);
    kord->script_status(z::kStatTtwWatchdog);
    kord->step_kord(chip);
    EXPECT_EQ(take_report(), z::kStatTtwWatchdog);
}

// The Part's example feed of two strokes, written raw, and the same through
// the stroke builder; the announced size as the Kord gives it or as a
// script overrides it (the host must clip).
TEST_F(KordSim, AFeedLandsAtTheFeedAddressWithItsSizeBeforeTheReport) {
    // Nine words make 18 bytes, the size the Kord announces when the script does not override it.
    const std::vector<uint16_t> example = {0xF001, 1024, 512,  512,   1024,
                                           0xC001, 2048, 4096, 0x8000};
    // An announce of 0 keeps the true size; any other value is handed to the host unchanged, even
    // when it is odd or larger than the feed.
    struct Case {
        const char* name;
        uint16_t announce;
        uint16_t expect_size;
    };
    const Case cases[] = {{"as written", 0, 18}, {"oversized", 2000, 2000}, {"odd", 17, 17}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fresh();
        kord->set_feed_address(0x0F00);
        ready();
        enter_ttw();
        kord->script_feed(example, k.announce);
        kord->step_kord(chip);
        EXPECT_EQ(take_report(), z::kStatFeed);
        EXPECT_EQ(read1(z::kMemFeedAddr), 0x0F00);
        EXPECT_EQ(read1(z::kMemFeedSize), k.expect_size);
        // The length comes from the example and not from the announced size, since 2000 or 17
        // bytes would not match what was written. The words in memory are the same in all three
        // rows.
        EXPECT_EQ(read(0x0F00, static_cast<uint16_t>(example.size())), example);
    }
}

// The delay counts reads of the CPU-control register, not scans: with a delay of 4 the host sees
// four reads at 1 and the other 56 at 0.
struct StopCase {
    uint16_t command;
    uint32_t delay;
    int reads_at_one;  // CPU-control reads that still see 1 (-1: all 60)
};

TEST_F(KordSim, DeactivationTakesItsDelayOrNeverCompletes) {
    const StopCase cases[] = {{z::kCmdDeactivate, 0, 0},
                              {z::kCmdDeactivate, 1, 1},
                              {z::kCmdAbort, 4, 4},
                              {z::kCmdDeactivate, Kord::kNeverStops, -1}};
    for (const StopCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.command) + " after " + std::to_string(k.delay));
        fresh();
        kord->set_stop_delay(k.delay);
        ready();
        enter_idle();
        write1(z::kRegKordCommand, k.command);
        int ones = 0;
        for (int i = 0; i < 60; ++i)
            if (read1(z::kRegCpuCtrl) == z::kCpuRun) ++ones;
        EXPECT_EQ(ones, k.reads_at_one < 0 ? 60 : k.reads_at_one);
        // Stopping: nothing more is reported.
        kord->script(Kord::Report::kTouch);
        kord->step_kord(chip, 3);
        EXPECT_EQ(take_report(), 0);
        // CPU off stops it whatever the firmware does.
        write1(z::kRegCpuCtrl, 0);
        EXPECT_EQ(read1(z::kRegCpuCtrl), 0);
        EXPECT_FALSE(kord->running());
    }
}

TEST_F(KordSim, AResetClearsTheImageAndStopsTheKord) {
    for (const bool pin : {false, true}) {
        SCOPED_TRACE(pin ? "reset pin" : "soft reset");
        fresh();
        ready();
        enter_idle();
        ASSERT_TRUE(kord->running());
        // Queued one scan ahead and never stepped before the reset, so it is still waiting when
        // the reset comes.
        kord->script(Kord::Report::kTouch, 1);
        if (pin) {
            chip.set_reset_pin(false);
            EXPECT_FALSE(kord->running()) << "held in reset";
            EXPECT_EQ(kord->step_kord(chip, 3), 0u);
            chip.set_reset_pin(true);
        } else {
            write1(z::kRegSysCtl, z::kSoftResetValue);
        }
        EXPECT_FALSE(kord->running());
        EXPECT_EQ(kord->image_flags(), 0);
        write1(z::kRegStatus, z::kStatusReset);
        // The parameter blocks are written again so that the lost image is the only thing left to
        // refuse the start.
        params();
        enter_idle();
        EXPECT_FALSE(kord->running());
        EXPECT_EQ(kord->last_start_refusal(), "no complete image in instruction RAM");
        // Reloaded, the Kord starts; the script from before the reset is gone.
        unblock();
        load(z::kord_image(kAllModes));
        enter_idle();
        ASSERT_TRUE(kord->running());
        // Four scans are more than the queued touch would have needed, so silence here shows that
        // the reset dropped it.
        kord->step_kord(chip, 4);
        EXPECT_EQ(take_report(), 0);
    }
}

TEST_F(KordSim, LoggingPostsALogStatusAndPausesForTheUnpauseWord) {
    ready();
    write1(z::kMemLogControl, 0x0023);  // frames, baselines, shared memory
    enter_idle();
    kord->step_kord(chip);
    EXPECT_EQ(take_report(), z::kStatLog | 0x0151);
    kord->step_kord(chip, 3);
    EXPECT_EQ(take_report(), 0) << "paused";
    // The address is right and the value is not, so the pause must depend on the word written and
    // not on the write itself.
    write1(ZRK21S_KORD_LOG_UNPAUSE_ADDR, 0x1234);
    kord->step_kord(chip);
    EXPECT_EQ(take_report(), 0) << "not the unpause word";
    write1(ZRK21S_KORD_LOG_UNPAUSE_ADDR, ZRK21S_KORD_LOG_UNPAUSE_WORD);
    kord->script(Kord::Report::kTouch);
    kord->step_kord(chip);
    EXPECT_EQ(take_report(), z::kStatIdleTouch) << "a report goes before the log";
}

// ---- the scenes' touch-to-wake gestures through the Kord ----

constexpr uint16_t kTx = 16, kRx = 10;
constexpr uint16_t kPeriod60Hz = 533;  // 0x600B units of 31.25 us

// Takes its reports from a scripted scene instead of queued events: the scene's contacts feed the
// idle scans and its gestures feed touch-to-wake. Scene time moves only as Kord scans are stepped.
class KordScenes : public KordSim {
  protected:
    // The scene on the panel, its gestures watched, touch-to-wake entered
    // at scene time `enter_us` (the clock: Kord scans times their period).
    void play(const char* name, uint64_t enter_us = 0) {
        ASSERT_TRUE(sim::make_scene(name, kTx, kRx, &script));
        scene = std::make_shared<sim::PanelScene>(kTx, kRx, 5);
        sim::play_scene(script, scene.get(), false);
        kord->watch_scene(scene);
        kord->watch_gestures(sim::ttw_gestures(script.contacts));
        ready();
        write1(z::kRegScanPeriod, kPeriod60Hz);
        // Multiplying by 3125 and dividing by 100 keeps the 31.25 us unit in whole numbers: 533 *
        // 3125 / 100 = 16,656 us. An enter_us of 2,000,000 then becomes 120 idle scans, and 0
        // becomes none.
        const uint64_t period_us = kPeriod60Hz * 3125u / 100u;
        write1(z::kRegScanMode, kPartialWord);
        write1(z::kRegIrqEnable, kIrqEnKord);
        write1(z::kMemIdleFlag, 1);
        start(z::kCmdIdleSelfCap);  // idle scans pass the time
        kord->step_kord(chip, static_cast<uint32_t>(enter_us / period_us));
        // Touch-to-wake is entered by a new start, so the idle scan is stopped first. Each poll of
        // the CPU-control register brings the stop nearer.
        write1(z::kRegKordCommand, z::kCmdDeactivate);
        int polls = 0;
        while (read1(z::kRegCpuCtrl) != 0 && polls < 60) ++polls;
        ASSERT_LT(polls, 60) << "the Kord did not stop";
        // The idle scans may have seen a touch. Its report is thrown away here, or
        // run_until_report() would return it as if it were a gesture.
        take_report();
        enter_ttw();
        ASSERT_TRUE(kord->ttw_armed());
    }
    // Kord scans until a report (at most `most`); 0 when none came.
    uint16_t run_until_report(uint32_t most = 600) {
        for (uint32_t i = 0; i < most; ++i) {
            kord->step_kord(chip);
            if (const uint16_t w = take_report()) return w;
        }
        return 0;
    }
    // Follows the address and size the Kord announced; the size is in bytes, so it is halved to
    // get words. Call it before the continue command, after which another feed may be announced.
    std::vector<uint16_t> feed() {
        const uint16_t addr = read1(z::kMemFeedAddr);
        const uint16_t bytes = read1(z::kMemFeedSize);
        return read(addr, static_cast<uint16_t>(bytes / 2));
    }

    sim::SceneScript script;
    std::shared_ptr<sim::PanelScene> scene;
};

TEST_F(KordScenes, TheDoubleTapSceneWakesWithTheDoubleTapReport) {
    play("double-tap");
    EXPECT_EQ(run_until_report(), z::kStatDoubleTap);
    write1(z::kRegKordCommand, z::kCmdTtw);
    EXPECT_EQ(run_until_report(), 0) << "one gesture, one report";
}

TEST_F(KordScenes, AGestureMadeBeforeTouchToWakeIsNotReported) {
    // Two seconds are 120 scans, spent in the idle scan. The double tap falls within them, so
    // touch-to-wake has nothing left to report.
    play("double-tap", 2000000);
    EXPECT_EQ(run_until_report(), 0);
}

// Each symbol scene's feed holds the scene's strokes, point for point.
TEST_F(KordScenes, TheSymbolScenesFeedTheirStrokes) {
    for (const char* name : {"symbol-c", "symbol-v", "symbol-x"}) {
        SCOPED_TRACE(name);
        fresh();
        play(name);
        ASSERT_EQ(run_until_report(), z::kStatFeed);
        const auto gestures = sim::ttw_gestures(script.contacts);
        // Strokes that belong together count as one gesture and share one feed, also for the X
        // with its two strokes.
        ASSERT_EQ(gestures.size(), 1u);
        EXPECT_EQ(feed(), sim::ttw_feed(gestures[0], kTx, kRx));
        EXPECT_LE(feed().size(), sim::ttw::kFeedMaxWords);
    }
}

// Settings written over the defaults and the whole list of reports one scene should then give. An
// empty list means the Kord stays silent.
struct StrokeRule {
    const char* name;
    const char* scene;
    std::vector<std::pair<uint16_t, uint16_t>> writes;
    std::vector<uint16_t> reports;  // in order, a continue after each
};

TEST_F(KordScenes, TheKordsStrokeRulesShapeItsReports) {
    const StrokeRule rules[] = {
        {"two strokes allowed", "symbol-x", {{z::kMemStrokeCount, 2}}, {z::kStatFeed}},
        {"too many strokes, errors on",
         "symbol-x",
         {{z::kMemStrokeCount, 1}, {z::kMemTtwErrorEnable, 1}},
         {z::kStatErrStrokes}},
        {"too many strokes, errors off", "symbol-x", {{z::kMemStrokeCount, 1}}, {}},
        {"single-stroke gestures",
         "symbol-x",
         {{z::kMemStrokeTimeout, 1}},
         {z::kStatFeed, z::kStatFeed}},
        {"two fingers, errors on", "pinch", {{z::kMemTtwErrorEnable, 1}}, {z::kStatErrFingers}},
        {"two fingers, errors off", "pinch", {}, {}},
    };
    for (const StrokeRule& k : rules) {
        SCOPED_TRACE(k.name);
        fresh();
        play(k.scene);
        // Written after play(), with touch-to-wake already armed, so these settings have to take
        // effect without a new start.
        for (const auto& [addr, v] : k.writes) write1(addr, v);
        std::vector<uint16_t> got;
        // A silent run of 600 scans returns 0 and ends the loop, so got also catches reports
        // beyond the expected ones.
        while (const uint16_t w = run_until_report()) {
            got.push_back(w);
            if (w == z::kStatFeed && k.writes.size() == 1 &&
                k.writes[0].first == z::kMemStrokeTimeout) {
                // One stroke a feed.
                int ends = 0;
                // Counts the words that end a stroke, 0xC001 or anything from 0x8000 to 0x81FF.
                // The two-stroke example feed used earlier would give two, from its 0xC001 and its
                // 0x8000; with the short stroke timeout each feed must give one.
                for (uint16_t f : feed()) ends += f == 0xC001 || (f >= 0x8000 && f <= 0x81FF);
                EXPECT_EQ(ends, 1);
            }
            write1(z::kRegKordCommand, z::kCmdTtw);
        }
        EXPECT_EQ(got, k.reports);
    }
}

// ---- the ZRK21S board's Kord ----

class BoardKord : public KordSim {
  protected:
    // Replaces the base set-up altogether: the board attaches the Kord model itself, so
    // KordSim::fresh() is not used here.
    void SetUp() override { fresh_board(); }
    void TearDown() override {
        // The board goes before the base class resets the chip it works on.
        board.reset();
        KordSim::TearDown();
    }
    void fresh_board() {
        // The old board must be gone before the new one is built. Assigning the result of
        // make_unique alone would construct the second board while the first still existed, both
        // on the one shared controller.
        board.reset();
        kord.reset();
        board = std::make_unique<touchd::Zrk21sBoard>();
        // The cast gives null if the chip carries some other model, so a test checks the pointer
        // before its first scan.
        kord = std::dynamic_pointer_cast<Kord>(chip.model());
        write1(z::kRegStatus, z::kStatusReset);
    }
    // The same loop as in KordScenes, repeated because this fixture derives from KordSim directly.
    uint16_t run_until_report(uint32_t most = 600) {
        for (uint32_t i = 0; i < most; ++i) {
            kord->step_kord(chip);
            if (const uint16_t w = take_report()) return w;
        }
        return 0;
    }
    std::unique_ptr<touchd::Zrk21sBoard> board;
};

TEST_F(BoardKord, TheBoardsKordPlaysTheScenesGestures) {
    const std::pair<const char*, uint16_t> cases[] = {{"double-tap", z::kStatDoubleTap},
                                                      {"symbol-v", z::kStatFeed},
                                                      {"symbol-x", z::kStatFeed},
                                                      {"tap", 0}};
    for (const auto& [name, report] : cases) {
        SCOPED_TRACE(name);
        fresh_board();
        ASSERT_TRUE(kord) << "the board attaches the Kord model";
        std::string why;
        ASSERT_TRUE(board->PlayScene(name, false, &why)) << why;
        ready();
        write1(z::kRegScanPeriod, kPeriod60Hz);
        enter_ttw();
        EXPECT_EQ(run_until_report(), report);
        if (report != z::kStatFeed) continue;
        // The expected feed is built from the board's own gesture list and its scene's rows and
        // columns, so the panel size used by the KordScenes tests plays no part.
        ASSERT_EQ(board->gestures().size(), 1u);
        const uint16_t addr = read1(z::kMemFeedAddr);
        const uint16_t bytes = read1(z::kMemFeedSize);
        EXPECT_EQ(
            read(addr, static_cast<uint16_t>(bytes / 2)),
            sim::ttw_feed(board->gestures()[0], board->scene().rows(), board->scene().cols()));
    }
}

// The tap a second into the scene wakes the board's idle scan, with the
// scans stepped, and with the board's clock thread running them while the
// host polls the chip.
TEST_F(BoardKord, TheBoardsIdleScanWakesWhenTheSceneIsTouched) {
    for (const bool clock : {false, true}) {
        SCOPED_TRACE(clock ? "clock thread" : "stepped");
        fresh_board();
        std::string why;
        ASSERT_TRUE(board->PlayScene("tap", false, &why)) << why;
        ready();
        write1(z::kRegScanPeriod, kPeriod60Hz);
        write1(z::kRegSelfIdlePthd, 300);
        write1(z::kRegIrqEnable, kIrqEnKord);
        write1(z::kMemIdleFlag, 1);
        start(z::kCmdIdleSelfCap);
        // With the clock running, the board's thread does the scanning and the loop below merely
        // sleeps and polls; without it, each pass steps one scan.
        if (clock) board->StartClock();
        uint16_t got = 0;
        // Bounded by polls, not by time: the wake comes after about 60 scans.
        for (int i = 0; i < 4000 && got == 0; ++i) {
            if (clock)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            else
                kord->step_kord(chip);
            got = take_report();
        }
        // Stopped before the scan count is read, so the thread cannot move it during the checks.
        // Scans may still have run between the report and this call, which is why the clock case
        // gets a lower bound only.
        board->StopClock();
        EXPECT_EQ(got, z::kStatIdleTouch);
        EXPECT_GE(kord->kord_scans(), 60u);
        if (!clock) {
            // Sixty scans of 16,656 us end at 999,360 us, just short of the tap; the 61st ends at
            // 1,016,016 us and sees it.
            EXPECT_EQ(kord->kord_scans(), 61u) << "the first scan past 1 s";
        }
    }
}

}  // namespace
