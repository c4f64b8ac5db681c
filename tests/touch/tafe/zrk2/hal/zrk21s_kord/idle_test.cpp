// ZRK21S idle under the Kord, end to end: the framework's idle switch hands
// the scan to the Kord, the simulated Kord reports a touch, the interrupt
// path wakes the panel and the host scan comes back.
#include "kord21_fixture.h"

namespace kord21_test {
namespace {

using Report = sim::Zrk21sKordModel::Report;
using Role = sim::Zrk21sKordModel::Role;

// Keys into the bring-up configuration: Pulses sets the two pulse counts in the sensor sub-packet
// and the idle mode in the tsc one.
constexpr uint32_t kSelfTxPulses = 0x101d1;
constexpr uint32_t kSelfRxPulses = 0x1000a;
constexpr uint32_t kIdleMode = 0x10001;

// The lambda copies its arguments, so it can run later, inside BringUp. The default idle mode, 2,
// gives the partial-scan idle; 4 gives the self-capacitance idle.
Edit Pulses(uint16_t tx, uint16_t rx, uint16_t idle_mode = 2) {
    return [=](cfgpkt::SubPacket& sensor, cfgpkt::SubPacket& tsc) {
        zrk21s_test::Set(sensor, cfgpkt::Entry::U16(kSelfTxPulses, tx));
        zrk21s_test::Set(sensor, cfgpkt::Entry::U16(kSelfRxPulses, rx));
        zrk21s_test::Set(tsc, cfgpkt::Entry::U16(kIdleMode, idle_mode));
    };
}

class Idle : public Kord21Test {};

struct EntryCase {
    const char* name;
    uint16_t tx, rx;
    uint16_t mode_word;  // 0x6015 of the partial-scan idle
    int active;          // the Kord also runs the active scan
};

// Against the word without pulses, 0x5001, RX pulses alone add 0x0004, TX pulses alone 0x0044 and
// both 0x0084. The Kord takes the active scan only in the rows with TX pulses, so RX pulses alone
// leave that state at 0.
TEST_F(Idle, PartialScanEntryTable) {
    const EntryCase cases[] = {
        {"no self-capacitance", 0, 0, 0x5001, 0},
        {"both pulse counts", 1, 1, 0x5085, 1},
        {"TX pulses only", 1, 0, 0x5045, 1},
        {"RX pulses only", 0, 1, 0x5005, 0},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest runs SetUp once per test, so each row rebuilds the driver and the simulated Kord
        // by hand. Tearing down first keeps the pairs balanced: the last row is taken down by
        // gtest itself.
        TearDown();
        SetUp();
        BringUp(Pulses(c.tx, c.rx));
        ASSERT_EQ(zrk_enter_idle_mode(), 0);
        EXPECT_EQ(reg(ZRK21S_REG_SCAN_MODE), c.mode_word);
        // The same mode word has to reach both the chip's scan mode and the Kord's copy.
        EXPECT_EQ(reg(ZRK21S_KORD_SCAN_MODE), c.mode_word);
        EXPECT_EQ(reg(ZRK21S_REG_IRQ_ENABLE), 0x0200);
        EXPECT_EQ(reg(ZRK21S_KORD_IDLE_FLAG), 1);
        // The log is not cleared after bring-up here, so only the last command is compared.
        EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND).back(), ZRK21S_KORD_CMD_PARTIAL_IDLE);
        EXPECT_EQ(States(), (std::vector<int>{1, 1, 0, c.active}));
        EXPECT_EQ(kord_->role(), Role::kIdle) << kord_->last_start_refusal();
        EXPECT_EQ(kord_->loads().back(), sim::zrk21s::kFlagIdle);
        EXPECT_EQ(kord_->start_refusals(), 0u) << kord_->last_start_refusal();
        EXPECT_EQ(kord_->iram_violations(), 0u);
    }
}

TEST_F(Idle, ATouchInIdleWakesThePanelAndHostFramesComeBack) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    ASSERT_TRUE(kord_->running());
    EXPECT_FALSE(sim().irq_asserted());
    // The report has to be scripted before the step, which then posts exactly one.
    kord_->script(Report::kTouch);
    ASSERT_EQ(kord_->step_kord(), 1u);
    // Read before the interrupt is taken, so this is the word as the Kord posted it.
    EXPECT_EQ(reg(ZRK21S_REG_MCU_STATUS), ZRK21S_KORD_STAT_IDLE_TOUCH);
    Clear();
    (void)TakeInterrupt();
    EXPECT_EQ(pAfeCtx->UpdateBaseline, 1);
    // The Kord is stopped and the host scan runs again in its active mode.
    EXPECT_FALSE(kord_->running());
    // The last state stays 0 although an active scan runs, because it stands for an active scan
    // run by the Kord, not by the host.
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(reg(ZRK21S_KORD_IDLE_FLAG), 0);
    EXPECT_EQ(reg(ZRK21S_REG_SCAN_COMMAND), ZRK21S_SCAN_START);
    EXPECT_EQ(reg(ZRK21S_REG_SCAN_MODE), 0x0001);
    // Only the frame interrupt's bit is compared; the other enables are left open.
    EXPECT_EQ(reg(ZRK21S_REG_IRQ_ENABLE) & 0x0020, 0x0020);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kFreeRun);
    ASSERT_EQ(model_->step(), 1u);
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
}

TEST_F(Idle, LeavingIdleFromTheFrameworkStopsTheKordAndWaits) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    // The CPU control still shows the Kord running for three reads and clears on the fourth, so
    // the switch has to poll before it starts the host scan.
    kord_->set_stop_delay(3);
    Clear();
    ASSERT_EQ(zrk_enter_active_mode(), 0);
    EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND), std::vector<uint16_t>{ZRK21S_KORD_CMD_ABORT});
    EXPECT_FALSE(kord_->running());
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(reg(ZRK21S_REG_SCAN_COMMAND), ZRK21S_SCAN_START);
    ASSERT_EQ(model_->step(), 1u);
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
}

TEST_F(Idle, AKordThatRunsTheActiveScanIsSentOnToIt) {
    // The idle image also serves the active scan the Kord goes back to.
    std::vector<std::vector<uint16_t>> images = AllImages();
    // Slot 1 is the idle image. With both flags in it, the loaded image can serve the next role
    // too.
    images[1] = Zrk21sKordImage(sim::zrk21s::kFlagActive | sim::zrk21s::kFlagIdle);
    BringUpWith(images, Pulses(1, 1));
    ASSERT_EQ(kord_->role(), Role::kActive) << kord_->last_start_refusal();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    ASSERT_EQ(kord_->role(), Role::kIdle);
    Clear();
    ASSERT_EQ(zrk_enter_active_mode(), 0);
    // One command and no abort: the Kord is never stopped on the way, so its MCU state stays 1
    // while idle gives way to active.
    EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND),
              std::vector<uint16_t>{ZRK21S_KORD_CMD_IDLE_TO_ACTIVE});
    EXPECT_EQ(kord_->role(), Role::kActive);
    EXPECT_EQ(States(), (std::vector<int>{1, 0, 0, 1}));
}

TEST_F(Idle, SelfCapacitanceIdleAndItsRefusals) {
    BringUp(Pulses(0, 1, 4));
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND).back(), ZRK21S_KORD_CMD_SELF_IDLE);
    // Unlike the partial-scan entry, this one leaves the host's scan mode register alone.
    EXPECT_TRUE(writes_to(ZRK21S_REG_SCAN_MODE).empty());
    EXPECT_EQ(logged("[HAL] : zrk21s_idle_selfcap_Kord Enter", 2), 1u);
    EXPECT_EQ(logged("[HAL] : zrk21s_idle_selfcap_Kord Exit (0)", 2), 1u);
    EXPECT_EQ(kord_->role(), Role::kIdle) << kord_->last_start_refusal();
    kord_->script(Report::kTouch);
    ASSERT_EQ(kord_->step_kord(), 1u);
    (void)TakeInterrupt();
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));

    // Neither kind of idle is configured for the other; touch-to-wake never
    // turns into idle. None of them touches the chip.
    Clear();
    EXPECT_EQ(zrk21s_idle_partial_Kord(nullptr), -1);
    EXPECT_EQ(logged("[HAL] : zrk21s_idle_partial_Kord Partial scan not enabled in config!", 3),
              1u);
    // Touch-to-wake is entered for real, so the refusal below comes from the chip state and not
    // from the configuration.
    ASSERT_EQ(chip->scan.enter_ttw(), 0);
    // Drops the writes of the touch-to-wake entry, so the last check sees those of the refused
    // call only.
    Clear();
    EXPECT_EQ(zrk21s_idle_selfcap_Kord(nullptr), -1);
    EXPECT_EQ(
        logged("[HAL] : zrk21s_idle_selfcap_Kord Invalid state transition from TTW to idle!", 3),
        1u);
    EXPECT_TRUE(writes().empty());
}

// Stopping from idle has its own command, distinct from the abort sent when the framework goes
// back to the active scan.
TEST_F(Idle, StoppingAKordIdleScanClearsEveryState) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    Clear();
    ASSERT_EQ(chip->scan.stop_scan_mcu(), 0);
    EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND), std::vector<uint16_t>{ZRK21S_KORD_CMD_STOP_IDLE});
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
}

// The period is rate times bpriod over 1,000, at most 1,023: 30 * 100 / 1,000 = 3, while 120 *
// 65,535 / 1,000 = 7,864 is cut to 1,023. That last product needs more than 16 bits; wrapped, it
// would give 65.
TEST_F(Idle, IdleBaselinePeriodIsLimited) {
    const struct {
        uint16_t rate, bpriod, period;
    } cases[] = {{30, 1000, 30}, {30, 100, 3}, {120, 65535, 1023}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        BringUp();
        // Changed between bring-up and idle entry, since the entry works out the period from the
        // live configuration.
        tsc_config.scan.idle.frame_rate = c.rate;
        tsc_config.mc.pts.cfg.bpriod = c.bpriod;
        ASSERT_EQ(zrk_enter_idle_mode(), 0);
        EXPECT_EQ(reg(ZRK21S_REG_IDLE_BASELINE_PERIOD), c.period) << c.rate << " " << c.bpriod;
    }
}

}  // namespace
}  // namespace kord21_test
