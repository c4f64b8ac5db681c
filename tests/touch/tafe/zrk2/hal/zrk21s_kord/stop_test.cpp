// The ZRK21S stop while the Kord runs the active scan: the deactivation
// poll, the forced stop of a scan that will not end, and what every stop
// leaves behind.
#include <string>
#include <vector>

#include "kord21_fixture.h"

namespace kord21_test {
namespace {

using Role = sim::Zrk21sKordModel::Role;

constexpr uint32_t kSelfTxPulses = 0x101d1;
constexpr uint32_t kSelfRxPulses = 0x1000a;

// Self-capacitance pulses hand the active scan to the Kord.
Edit KordScan() {
    return [](cfgpkt::SubPacket& sensor, cfgpkt::SubPacket&) {
        zrk21s_test::Set(sensor, cfgpkt::Entry::U16(kSelfTxPulses, 1));
        zrk21s_test::Set(sensor, cfgpkt::Entry::U16(kSelfRxPulses, 1));
    };
}

class Stop : public Kord21Test {
  protected:
    void BringUpKordScan() {
        BringUpWith(AllImages(), KordScan());
        ASSERT_EQ(kord_->role(), Role::kActive) << kord_->last_start_refusal();
        ASSERT_EQ(pAfeCtx->Kord_state, 1);
    }
};

// The Kord is polled until its CPU control reads 0, sixty reads at most;
// a Kord still running after them fails the poll and the stop is forced.
struct PollCase {
    const char* name;
    uint32_t stop_reads;  // CPU-control reads the Kord takes to stop
    bool gives_up;
};

class StopPoll : public Stop, public ::testing::WithParamInterface<PollCase> {};

TEST_P(StopPoll, DeactivationPollsSixtyTimesAtMost) {
    const PollCase& r = GetParam();
    BringUpKordScan();
    kord_->set_stop_delay(r.stop_reads);
    Clear();
    ASSERT_EQ(chip->mcu.send_command(ZRK21S_KORD_CMD_DEACTIVATE, false), 0);
    EXPECT_EQ(chip->mcu.check_deactivation(), r.gives_up ? ZRK21S_KORD_STOP_TIMEOUT_BITS : 0);
    const size_t reads = r.gives_up ? 60u : r.stop_reads + 1;
    EXPECT_EQ(sim_support::ReadsOf(ZRK21S_REG_CPUCTRL), reads);
    EXPECT_EQ(logged("[HAL] : zrk21s_check_kord_deactivated: cpuctrl = 0x0001", 2),
              r.gives_up ? reads : reads - 1);
    EXPECT_EQ(logged("[HAL] : zrk21s_check_kord_deactivated: cpuctrl = 0x0000", 2),
              r.gives_up ? 0u : 1u);
    EXPECT_EQ(logged("[HAL] : zrk21s_check_kord_deactivated: cpuctrl not becoming 0", 3),
              r.gives_up ? 1u : 0u);
    EXPECT_EQ(kord_->running(), r.gives_up);
}

// The same Kords under the stop: forced only when the poll gave up.
TEST_P(StopPoll, TheStopIsForcedOnlyWhenThePollGivesUp) {
    const PollCase& r = GetParam();
    BringUpKordScan();
    kord_->set_stop_delay(r.stop_reads);
    Clear();
    (void)zrk21s_stop_scan();
    EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND), std::vector<uint16_t>{ZRK21S_KORD_CMD_DEACTIVATE});
    EXPECT_EQ(writes_to(ZRK21S_REG_CPUCTRL),
              r.gives_up ? std::vector<uint16_t>{0} : std::vector<uint16_t>{});
    EXPECT_EQ(logged("zrk21s_stop_scan entry TSISTAT=0x", 2), r.gives_up ? 1u : 0u);
    EXPECT_FALSE(kord_->running());
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Kords, StopPoll,
                         ::testing::Values(PollCase{"StopsAtOnce", 0, false},
                                           PollCase{"StopsOnTheLastRead", 59, false},
                                           PollCase{"OneReadTooSlow", 60, true}),
                         [](const ::testing::TestParamInfo<PollCase>& i) {
                             return std::string(i.param.name);
                         });

// A failed read of the CPU control is kept in the result and the poll goes on
// to the read that sees the Kord stopped.
TEST_F(Stop, AFailedPollReadIsKeptAndPollingGoesOn) {
    BringUpKordScan();
    kord_->set_stop_delay(2);
    ASSERT_EQ(chip->mcu.send_command(ZRK21S_KORD_CMD_DEACTIVATE, false), 0);
    Clear();
    kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, 5, 1);
    const int result = chip->mcu.check_deactivation();
    kdv_hook_clear_failures();
    EXPECT_NE(result, 0);
    EXPECT_EQ(logged("[HAL] : zrk21s_check_kord_deactivated: SPI read CPUCTRL register failed", 3),
              1u);
    EXPECT_EQ(sim_support::ReadsOf(ZRK21S_REG_CPUCTRL), 3u);
    EXPECT_EQ(logged("[HAL] : zrk21s_check_kord_deactivated: cpuctrl = 0x0000", 2), 1u);
    EXPECT_EQ(logged("[HAL] : zrk21s_check_kord_deactivated: cpuctrl not becoming 0", 3), 0u);
    EXPECT_FALSE(kord_->running());
}

// A forced stop of a scan held in its test pause: while the pause flag shows,
// the stop word goes out again with bit 11, which releases the scan; a scan
// that stays active is polled nine times, then given up on.
struct PassCase {
    const char* name;
    bool pause_flag;  // status bit 12 still pending at the stop
    size_t passes;
    std::vector<uint16_t> scan_commands;
    bool still_active;
};

class StopPasses : public Stop, public ::testing::WithParamInterface<PassCase> {};

TEST_P(StopPasses, ForcedStopPollsTheScanNineTimesAtMost) {
    const PassCase& r = GetParam();
    BringUpKordScan();
    ASSERT_EQ(reg(ZRK21S_REG_SCAN_COMMAND), ZRK21S_SCAN_START);
    const uint16_t mode = static_cast<uint16_t>(reg(ZRK21S_REG_SCAN_MODE) | 0x0800);
    ASSERT_EQ(chip->access.write_word(ZRK21S_REG_SCAN_MODE, mode), 0);
    ASSERT_EQ(model_->step(), 1u);
    ASSERT_TRUE(model_->paused());
    if (!r.pause_flag) {
        ASSERT_EQ(chip->access.write_word(ZRK21S_REG_STATUS, 0x1000), 0);
    }
    ASSERT_EQ(reg(ZRK21S_REG_STATUS) & 0x1001, r.pause_flag ? 0x1001 : 0x0001);
    kord_->set_stop_delay(sim::Zrk21sKordModel::kNeverStops);
    Clear();
    (void)zrk21s_stop_scan();
    // Entry, after the CPU is off, one per pass, and the final read.
    EXPECT_EQ(sim_support::ReadsOf(ZRK21S_REG_STATUS), 3 + r.passes);
    EXPECT_EQ(writes_to(ZRK21S_REG_SCAN_COMMAND), r.scan_commands);
    EXPECT_EQ(logged("[HAL] : Frame is still active", 2), r.still_active ? 1u : 0u);
    EXPECT_EQ(model_->paused(), r.still_active);
    EXPECT_FALSE(kord_->running());
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Scans, StopPasses,
    ::testing::Values(PassCase{"ReleasedOnTheFirstPass", true, 1, {0x005E, 0x085E}, false},
                      PassCase{"NeverReleased", false, 9, {0x005E}, true}),
    [](const ::testing::TestParamInfo<PassCase>& i) { return std::string(i.param.name); });

// Stopping the Kord's scan ends the Kord logging that ran with it; without
// logging the control word is left alone.
TEST_F(Stop, AKordStopEndsItsLogging) {
    for (const bool logging : {true, false}) {
        SCOPED_TRACE(logging ? "logging" : "not logging");
        TearDown();
        SetUp();
        BringUpKordScan();
        chip->mcu.stop_mcu_logging();
        if (logging) {
            chip->mcu.set_idle_ttw_logging_mask(0x0002);  // active-scan logging
            chip->mcu.check_and_start_mcu_logging(ZRK20X_ACTIVE);
        }
        ASSERT_EQ(chip->mcu.mcu_logging_enabled, logging);
        Clear();
        EXPECT_EQ(zrk21s_stop_scan(), 0);
        EXPECT_FALSE(chip->mcu.mcu_logging_enabled);
        EXPECT_EQ(writes_to(0x0DD4), logging ? std::vector<uint16_t>{0} : std::vector<uint16_t>{});
    }
}

// Whoever ran the scan, the stop clears the idle control word and all four
// chip states, touch-to-wake and idle included, and puts the interrupt
// enables back.
class StopStates : public Stop, public ::testing::WithParamInterface<bool> {};

TEST_P(StopStates, EveryStopClearsTheIdleControlAndAllChipStates) {
    const bool kord = GetParam();
    if (kord)
        BringUpKordScan();
    else
        BringUpWith(AllImages());
    ASSERT_EQ(pAfeCtx->Kord_state, kord ? 1 : 0);
    chip->scan.update_state(ZRK20X_IDLE, 1);
    chip->scan.update_state(ZRK20X_TTW, 1);
    chip->scan.update_state(ZRK20X_ACTIVE, 1);
    ASSERT_EQ(chip->access.write_word(ZRK21S_REG_IDLE_CTRL, 0x0403), 0);
    // The frame interrupt goes off at once; the enables come back at the end
    // without the CRC error interrupt.
    const uint16_t crc = pAfeCtx->irq_param.interrupt.crc_err_int_en;
    ASSERT_NE(crc, 0);
    const uint16_t inten = static_cast<uint16_t>(reg(ZRK21S_REG_IRQ_ENABLE) | 0x0020 | crc);
    ASSERT_EQ(chip->access.write_word(ZRK21S_REG_IRQ_ENABLE, inten), 0);
    Clear();
    EXPECT_EQ(zrk21s_stop_scan(), 0);
    EXPECT_EQ(writes_to(ZRK21S_REG_IRQ_ENABLE),
              (std::vector<uint16_t>{static_cast<uint16_t>(inten & ~0x0020),
                                     static_cast<uint16_t>(inten & ~crc)}));
    EXPECT_EQ(writes_to(ZRK21S_REG_IDLE_CTRL), std::vector<uint16_t>{0});
    EXPECT_EQ(reg(ZRK21S_REG_IDLE_CTRL), 0);
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kStopped);
}

INSTANTIATE_TEST_SUITE_P(Scans, StopStates, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "KordScan" : "HostScan");
                         });

}  // namespace
}  // namespace kord21_test
