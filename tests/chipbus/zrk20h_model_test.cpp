// The simulated ZRK20H as the driver sees it: through the register protocol,
// the reset GPIO and the interrupt pin of the platform stand-in.
#include <atomic>
#include <thread>

#include "chipbus_fixture.h"
#include "zrkguard/zrk_guard_values.h"

namespace chipbus {
namespace {

TEST_F(ChipBus, ResetGivesDefaultsStatusResetAndAnIdWarmUp) {
    model_->set_id_warmup(3);
    ASSERT_EQ(chip_write_word(0x6010, 0x1234), 0);
    ASSERT_EQ(chip_write_word(z::kRegIrqEnable, 0), 0);
    pulse_reset();

    EXPECT_EQ(sim().peek(0x6010), 0);
    EXPECT_EQ(read1(z::kRegStatus), z::kStatusReset);
    // The reset bit asserts the line whatever the interrupt enable holds.
    EXPECT_EQ(read1(z::kRegIrqEnable), 0);
    EXPECT_EQ(line_level(), 0);
    // The ID reads 0 while the chip warms up, then 0xC1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read1(z::kRegProductId), 0) << i;
    EXPECT_EQ(read1(z::kRegProductId), z::kProductId);
    EXPECT_EQ(read1(z::kRegProductId), z::kProductId);

    // A second reset starts the warm-up again; a soft reset does the same.
    pulse_reset();
    EXPECT_EQ(read1(z::kRegProductId), 0);
    ASSERT_EQ(chip_write_word(z::kRegStatus, z::kStatusReset), 0);
    EXPECT_EQ(line_level(), 1);
    ASSERT_EQ(chip_write_word(z::kRegSoftReset, z::kSoftResetValue), 0);
    EXPECT_EQ(model_->soft_reset_count(), 1u);
    EXPECT_EQ(read1(z::kRegStatus), z::kStatusReset);
    EXPECT_EQ(read1(z::kRegProductId), 0);
    EXPECT_EQ(line_level(), 0);

    // Held in reset the chip answers nothing and leaves the line alone.
    ASSERT_EQ(touch_gpio_set(kResetGpio, hw_.sResetCfg.Active, 0), RET_TS_PLATFORM_OK);
    EXPECT_EQ(line_level(), 1);
    uint16_t v = 0xAAAA;
    EXPECT_EQ(chip_read(z::kRegStatus, &v, 1), 0);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(touch_gpio_set(kResetGpio, hw_.sResetCfg.Active, 1), RET_TS_PLATFORM_OK);
}

TEST_F(ChipBus, BadOrMissingIdFaults) {
    model_->set_id_warmup(sim::Zrk20hModel::kForever);
    pulse_reset();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(read1(z::kRegProductId), 0);
    model_->set_id_warmup(0);
    model_->set_product_id(0x00B7);
    EXPECT_EQ(read1(z::kRegProductId), 0x00B7);
    EXPECT_EQ(model_->id_reads(), 21u);
}

TEST_F(ChipBus, StatusIsWriteOneToClearAndKeepsLastBufferA) {
    ASSERT_EQ(chip_write_word(z::kRegStatus, 0xFFFF), 0);
    model_->raise_status(sim(), z::kStatusReadyA | z::kStatusLastBufA | z::kStatusThreshold);
    ASSERT_EQ(chip_write_word(z::kRegStatus, z::kStatusReadyA), 0);
    EXPECT_EQ(read1(z::kRegStatus), z::kStatusLastBufA | z::kStatusThreshold);
    // The handler's {clear, 0} to 0x6001/0x6002 clears every pending bit.
    uint16_t ack[2] = {0xFFFF, 0};
    ASSERT_EQ(chip_write(z::kRegStatus, ack, 2), 0);
    EXPECT_EQ(read1(z::kRegStatus), z::kStatusLastBufA);
    // Writing 0 clears nothing.
    model_->raise_status(sim(), z::kStatusReadyB);
    ASSERT_EQ(chip_write_word(z::kRegStatus, 0), 0);
    EXPECT_EQ(read1(z::kRegStatus), z::kStatusLastBufA | z::kStatusReadyB);
}

TEST_F(ChipBus, InterruptEnableGatesStatusOntoTheLine) {
    struct Case {
        uint16_t status;
        uint16_t enable;
        uint8_t level;  // 0 asserted
    };
    const Case cases[] = {
        {z::kStatusReadyA, 0, 1},
        {z::kStatusReadyA, z::kIrqEnFrame, 0},
        {z::kStatusReadyB, z::kIrqEnFrame, 0},
        {z::kStatusThreshold, z::kIrqEnFrame, 0},
        {z::kStatusLna, z::kIrqEnFrame, 0},
        {z::kStatusReadyA, z::kIrqEnMcu, 1},
        {z::kStatusMcu, z::kIrqEnFrame, 1},
        {z::kStatusMcu, z::kIrqEnMcu, 0},
        {0x0080, z::kIrqEnFrame, 0},  // an error bit
        {z::kStatusLastBufA, z::kIrqEnFrame | z::kIrqEnMcu, 1},
        {z::kStatusReset, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "status 0x" << c.status << " enable 0x" << c.enable);
        ASSERT_EQ(chip_write_word(z::kRegIrqEnable, 0), 0);
        ASSERT_EQ(chip_write_word(z::kRegStatus, 0xFFFF), 0);
        model_->raise_status(sim(), c.status);
        ASSERT_EQ(chip_write_word(z::kRegIrqEnable, c.enable), 0);
        EXPECT_EQ(line_level(), c.level);
        // Acknowledging releases the line again.
        ASSERT_EQ(chip_write_word(z::kRegStatus, 0xFFFF), 0);
        EXPECT_EQ(line_level(), 1);
    }
    // A stuck line stays low whatever the status says.
    model_->set_line_stuck(sim(), true);
    EXPECT_EQ(line_level(), 0);
    model_->set_line_stuck(sim(), false);
    EXPECT_EQ(line_level(), 1);
}

TEST_F(ChipBus, AnalogRegistersThroughTheIndirectPort) {
    // Write: address to 0x601F, data to 0x6020.
    ASSERT_EQ(chip_write_word(z::kRegAnalogAddr, 0x0034), 0);
    ASSERT_EQ(chip_write_word(z::kRegAnalogWrite, 0x1806), 0);
    EXPECT_EQ(model_->analog_peek(0x34), 0x1806);
    // Read: address with bit 15 to 0x601F, data from 0x6021.
    model_->analog_poke(0x39, 0x0403);
    ASSERT_EQ(chip_write_word(z::kRegAnalogAddr, 0x8039), 0);
    EXPECT_EQ(read1(z::kRegAnalogRead), 0x0403);
    ASSERT_EQ(chip_write_word(z::kRegAnalogAddr, 0x8034), 0);
    EXPECT_EQ(read1(z::kRegAnalogRead), 0x1806);
    // 0x100 reaches every receiver's mutual LNA register.
    ASSERT_EQ(chip_write_word(z::kRegAnalogAddr, z::kAnalogBroadcast), 0);
    ASSERT_EQ(chip_write_word(z::kRegAnalogWrite, 0x03FF), 0);
    for (unsigned i = 0; i < 32; ++i)
        EXPECT_EQ(model_->analog_peek(z::analog_rx_base(i)), 0x03FF) << i;
    EXPECT_EQ(z::analog_rx_base(0), 0x04);
    EXPECT_EQ(z::analog_rx_base(31), 0xE0);
    EXPECT_EQ(model_->analog_peek(z::analog_rx_base(5) + 1), 0);
}

TEST_F(ChipBus, UnlockNeedsTheFourWordsInOrder) {
    uint16_t wrong[4] = {ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD2,
                         ZRK_ACS_UNLOCK_WORD3};
    for (uint16_t w : wrong) ASSERT_EQ(chip_write_word(ZRK20H_ACS_UNLOCK_ADDR, w), 0);
    EXPECT_FALSE(model_->unlocked());
    for (uint16_t w :
         {ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD2, ZRK_ACS_UNLOCK_WORD3})
        ASSERT_EQ(chip_write_word(ZRK20H_ACS_UNLOCK_ADDR, w), 0);
    EXPECT_TRUE(model_->unlocked());
    EXPECT_EQ(model_->unlock_count(), 1u);
    pulse_reset();
    EXPECT_FALSE(model_->unlocked());
}

TEST_F(ChipBus, CalibrationRespondersAndTheirFaults) {
    // DCO: divider N in 0x6019, start, poll bit 0 of 0x601D, count in 0x603A.
    model_->set_dco_busy_polls(3);
    model_->set_dco_curve(0x100, 2);
    ASSERT_EQ(chip_write_word(z::kRegMutDco, (511 << 3) & 0x0FF8), 0);
    ASSERT_EQ(chip_write_word(z::kRegSysCtl, 0x4E00), 0);
    ASSERT_EQ(chip_write_word(z::kRegSysCtl, z::kDcoStart), 0);
    int polls = 0;
    while ((read1(z::kRegSysCtl) & 1) && polls < 10) ++polls;
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(read1(z::kRegDcoResult), 0x100 + 2 * 511);
    // Stuck busy: never clears.
    model_->set_dco_busy_polls(sim::Zrk20hModel::kForever);
    ASSERT_EQ(chip_write_word(z::kRegSysCtl, z::kDcoStart), 0);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(read1(z::kRegSysCtl) & 1, 1);

    // Receiver calibration: bit 1 busy, then 32 result words at 0x6080.
    model_->set_rxcal_busy_polls(1);
    ASSERT_EQ(chip_write_word(z::kRegSysCtl, z::kRxCalStart), 0);
    EXPECT_EQ(read1(z::kRegSysCtl) & 2, 2);
    EXPECT_EQ(read1(z::kRegSysCtl) & 2, 0);
    uint16_t cal[z::kRxCalWords] = {};
    ASSERT_EQ(chip_read(z::kRegRxCalResult, cal, z::kRxCalWords), 0);
    EXPECT_NE(cal[0], 0);
    EXPECT_NE(cal[31], 0);

    // Display-driver rate: bits 2-3 follow the request after the lag.
    model_->set_ddic_lag(2);
    ASSERT_EQ(chip_write_word(z::kRegDdic, 0x0001), 0);
    EXPECT_EQ(read1(z::kRegDdic) & 0xC, 0);
    EXPECT_EQ(read1(z::kRegDdic) & 0xC, 0);
    EXPECT_EQ(read1(z::kRegDdic), 0x0005);
    model_->set_ddic_lag(sim::Zrk20hModel::kForever);
    ASSERT_EQ(chip_write_word(z::kRegDdic, 0x0002), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(read1(z::kRegDdic) & 0xC, 0x4);
}

TEST_F(ChipBus, FaultHooksAreSafeWhileTheBusIsBusy) {
    // One thread talks to the chip (as the driver's SPI thread would) while
    // the test thread injects status and line faults.
    ASSERT_EQ(chip_write_word(z::kRegStatus, 0xFFFF), 0);
    ASSERT_EQ(chip_write_word(z::kRegIrqEnable, z::kIrqEnFrame), 0);
    std::atomic<bool> failed{false};
    std::thread bus([&] {
        for (int i = 0; i < 300; ++i) {
            uint16_t v = 0;
            if (chip_read(z::kRegStatus, &v, 1) != 0) failed = true;
            if (chip_write_word(z::kRegStatus, v) != 0) failed = true;
            if (chip_write_word(z::kRegAnalogAddr, 0x0034) != 0) failed = true;
        }
    });
    for (int i = 0; i < 300; ++i) {
        model_->set_line_stuck(sim(), (i & 1) != 0);
        model_->set_ddic_lag(static_cast<uint32_t>(i % 3));
        (void)model_->analog_peek(0x34);
        (void)model_->unlocked();
    }
    bus.join();
    EXPECT_FALSE(failed);
    model_->set_line_stuck(sim(), false);
}

}  // namespace
}  // namespace chipbus
