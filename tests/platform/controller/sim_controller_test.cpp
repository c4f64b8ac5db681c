// The controller core on its own: protocol decode, CRC frames, reset pin,
// model hooks. Driven directly from the bus side.
#include <gtest/gtest.h>

#include "bus_bytes.h"
#include "controller/sim_controller.h"

namespace {

using sim::SimController;

using sim_bus::le;

uint16_t crc_of(std::vector<uint16_t> words) {
    uint16_t c = 0xFFFF;
    for (uint16_t w : words) c = sim::sim_crc16_word(c, w);
    return c;
}

// The controller is a single instance shared by the tests, so it is reset before and after each
// one; the log indices and the frames without a CRC word count on starting from that state.
class SimCore : public ::testing::Test {
  protected:
    void SetUp() override { chip.reset_state(); }
    void TearDown() override { chip.reset_state(); }
    std::vector<uint8_t> xfer(std::vector<uint8_t> tx) {
        // The 0xEE fill shows up in the answer wherever transfer() leaves a byte alone, so a test
        // that expects zeros proves they were written.
        std::vector<uint8_t> rx(tx.size(), 0xEE);
        chip.transfer(tx.data(), rx.data(), tx.size());
        return rx;
    }
    SimController& chip = SimController::instance();
};

TEST_F(SimCore, CrcIsTheCcittFalseCheck) {
    // "123456789" fed as big-endian words 0x3132 0x3334 0x3536 0x3738 then 0x39 is
    // not word aligned; check a known word sequence instead.
    EXPECT_EQ(crc_of({}), 0xFFFF);
    uint16_t bytewise = 0xFFFF;
    // A bit-by-bit reference that takes each byte from its top bit with polynomial 0x1021; 0x31
    // then 0x32 must match the word 0x3132, which fixes the high byte of a word as the first into
    // the sum.
    for (uint8_t b : {uint8_t{0x31}, uint8_t{0x32}, uint8_t{0x33}, uint8_t{0x34}}) {
        bytewise ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            bytewise =
                static_cast<uint16_t>(bytewise & 0x8000 ? (bytewise << 1) ^ 0x1021 : bytewise << 1);
    }
    EXPECT_EQ(crc_of({0x3132, 0x3334}), bytewise);
}

TEST_F(SimCore, WritesAndReadsAddressConsecutiveRegisters) {
    // The header word is the address shifted left by one, with bit 0 set for a read, so 0x0100
    // becomes 0x0200 to write and 0x0201 to read; the second word is the count.
    xfer(le({0x0100 << 1, 3, 1, 2, 3}));
    EXPECT_EQ(chip.peek(0x100), 1);
    EXPECT_EQ(chip.peek(0x102), 3);
    auto rx = xfer(le({0x0100 << 1 | 1, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rx, le({0, 0, 1, 2, 3, 0, 0})) << "data from offset 4, zeros after the count";
    // Bit 15 of the address does not reach the chip.
    xfer(le({static_cast<uint16_t>(0x8005 << 1), 1, 9}));
    // 0x8005 << 1 is 0x1000A, and the cast to 16 bits leaves 0x000A, the header for a write to 5.
    EXPECT_EQ(chip.peek(0x0005), 9);
    // A read cut short returns only what was clocked.
    rx = xfer(le({0x0100 << 1 | 1, 3, 0}));
    EXPECT_EQ(rx, le({0, 0, 1}));
    const auto log = chip.access_log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(log[1].read);
    EXPECT_EQ(log[1].words, (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(log[2].addr, 0x0005);
}

TEST_F(SimCore, CrcModeAppendsAndChecks) {
    chip.set_crc_mode(true);
    chip.poke(0x10, 0x0001);
    const uint16_t hdr = 0x10 << 1 | 1;
    auto rx = xfer(le({hdr, 1, 0, 0}));
    // The CRC word that follows the data covers the header, the count and the data, not the data
    // alone.
    EXPECT_EQ(rx, le({0, 0, 1, crc_of({hdr, 1, 1})}));

    const uint16_t whdr = 0x0020;
    xfer(le({whdr, 1, 0x0001, crc_of({whdr, 1, 1})}));
    EXPECT_EQ(chip.peek(0x10), 1);
    xfer(le({whdr, 1, 0x0002, 0xDEAD}));
    EXPECT_EQ(chip.peek(0x10), 1) << "a bad CRC drops the write";
    EXPECT_FALSE(chip.access_log().back().crc_ok);
}

TEST_F(SimCore, ChipInResetAnswersNothing) {
    chip.poke(0x10, 7);
    chip.set_reset_pin(false);
    auto rx = xfer(le({0x10 << 1 | 1, 1, 0}));
    EXPECT_EQ(rx, le({0, 0, 0}));
    xfer(le({0x10 << 1, 1, 9}));
    EXPECT_EQ(chip.peek(0x10), 7);
    chip.set_reset_pin(true);
    EXPECT_EQ(xfer(le({0x10 << 1 | 1, 1, 0})), le({0, 0, 7}));
}

struct Model : sim::SimModel {
    int resets = 0;
    uint16_t on_read(SimController&, uint16_t addr, uint16_t stored) override {
        return addr == 0x6000 ? 0x2020 : stored;
    }
    bool on_write(SimController& c, uint16_t addr, uint16_t value) override {
        if (addr == 0x6010) {  // write-one-to-clear status that also releases the line
            // Poking the result and returning false keeps the bus from storing the raw value: with
            // 0x0003 pending, a write of 0x0001 leaves 0x0002, where returning true would let
            // 0x0001 be stored over it.
            c.poke(0x6010, static_cast<uint16_t>(c.peek(0x6010) & ~value));
            c.release_irq();
            return false;
        }
        return true;
    }
    void on_reset_released(SimController& c) override {
        ++resets;
        c.poke(0x6010, 0x0003);
        c.assert_irq();
    }
};

TEST_F(SimCore, ModelHooksSeeEveryAccess) {
    auto m = std::make_shared<Model>();
    chip.set_model(m);
    EXPECT_EQ(xfer(le({0x6000 << 1 | 1, 1, 0})), le({0, 0, 0x2020}));
    chip.set_reset_pin(false);
    chip.set_reset_pin(true);
    EXPECT_EQ(m->resets, 1);
    EXPECT_TRUE(chip.irq_asserted());
    // Level 0 while asserted: the line is active low.
    EXPECT_EQ(chip.irq_level(), 0);
    xfer(le({0x6010 << 1, 1, 0x0001}));
    EXPECT_EQ(chip.peek(0x6010), 0x0002);
    EXPECT_FALSE(chip.irq_asserted());
    chip.reset_state();
    EXPECT_EQ(chip.model(), nullptr);
}

}  // namespace
