// The controller's bus through touch_spi_*: framing against the simulated
// register file, power and island handling around transfers, set-up mapping.
#include <future>

#include "platform_fixture.h"
#include "touchplat/spi_kdv_user.h"

namespace platform_test {
namespace {

// Drives the controller's bus through the touch_spi_* calls and compares what the caller gets with
// what the simulated bus, the driver's call record and the chip's registers show. The fixture
// opens the platform before the bus, because the bus calls need the platform context, and then
// empties the transfer record so that tests count from zero. A frame is a row of little-endian
// words: the register address shifted left by one with bit 0 set for a read, the word count, then
// the data of a write. The context flags for opened, powered and voted island mode decide which
// driver calls a later operation makes, so many tests check flags and method numbers together.
class SpiXfer : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        open_platform();
        open_spi();
        spi_drv_hook_clear_transfers();
    }
    sim::SimController& chip = sim::SimController::instance();
};

// Low byte first, whatever the byte order of the host: 0xBEEF becomes EF BE. The expected answers
// of reads are built with it too.
std::vector<uint8_t> le(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    return out;
}

TEST_F(SpiXfer, SixByteWriteClocksSixBytesWithNoReceiveArea) {
    // The address word is 0x20 with bit 0 clear, so this is a write of one word; the bytes on the
    // bus are 20 00 01 00 EF BE.
    auto frame = le({0x0010 << 1, 1, 0xBEEF});
    ASSERT_EQ(touch_spi_xfer(frame.data(), frame.size(), nullptr, 0), RET_TS_PLATFORM_OK);
    const auto x = spi_drv_hook_transfers();
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].len, 6u);
    EXPECT_FALSE(x[0].has_rx);
    EXPECT_EQ(x[0].tx, frame);
    EXPECT_EQ(x[0].instance, kSpiDevice);
    EXPECT_EQ(chip.peek(0x0010), 0xBEEF);
    const auto log = chip.access_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].read);
    EXPECT_EQ(log[0].addr, 0x0010);
    EXPECT_EQ(log[0].words, (std::vector<uint16_t>{0xBEEF}));

    // The regions are cleaned before the bus and only over the bytes used.
    bool cleaned = false;
    // The match needs the start of the transmit region and a length of exactly 6, so an operation
    // over the whole region would not count.
    for (const RovoCacheOp& op : rovo_hook_cache_ops())
        if (op.addr == touch_get_ctx()->pTxCmdMem && op.op == ROVO_CACHE_CLEAN && op.len == 6)
            cleaned = true;
    EXPECT_TRUE(cleaned);
}

// Each transfer writes the clocked bytes of the transmit region and nothing
// past them: the command, then zeros over the receive part.
TEST_F(SpiXfer, OnlyTheClockedBytesOfTheTransmitRegionAreWritten) {
    uint8_t* region = touch_get_ctx()->pTxCmdMem;
    // The address word is 0xC001: 0x6000 shifted left gives 0xC000, and bit 0 marks a read. The
    // second word asks for two registers.
    auto header = le({static_cast<uint16_t>(0x6000 << 1 | 1), 2});
    struct Case {
        const char* name;
        const uint8_t* tx;  // nullptr: no command bytes given
        size_t tx_len, rx_len;
    };
    const Case cases[] = {
        {"header and answer", header.data(), 4, 8},
        {"no command buffer", nullptr, 4, 8},
        {"write only", header.data(), 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A filler that is neither zero nor part of the header tells bytes written by the transfer
        // from bytes left alone, and removes what the previous case put there.
        memset(region, 0xAA, TOUCH_SPI_REGION_SIZE);
        uint8_t rx[8];
        ASSERT_EQ(
            touch_spi_xfer(const_cast<uint8_t*>(c.tx), c.tx_len, c.rx_len ? rx : nullptr, c.rx_len),
            RET_TS_PLATFORM_OK);
        const size_t clocked = c.tx_len + c.rx_len;
        // Starts as zeros and takes the command on top. Header and answer give 4 + 8 = 12 bytes
        // with the last 8 zero; without a command buffer all 12 are zero, so old region content
        // must not reach the bus.
        std::vector<uint8_t> want(clocked, 0);
        if (c.tx) std::copy(c.tx, c.tx + c.tx_len, want.begin());
        EXPECT_EQ(std::vector<uint8_t>(region, region + clocked), want);
        EXPECT_EQ(std::vector<uint8_t>(region + clocked, region + TOUCH_SPI_REGION_SIZE),
                  std::vector<uint8_t>(TOUCH_SPI_REGION_SIZE - clocked, 0xAA))
            << "bytes past the transfer";
        EXPECT_EQ(spi_drv_hook_transfers().back().tx, want) << "what the bus saw";
    }
}

// Receiving starts with the first clocked byte, not after the command. The buffer thus holds bus
// bytes 0 to 7: four from the header's time, then the two registers. A caller has to ask for four
// bytes more than the data it wants, although the bus then clocks 12 bytes in total.
TEST_F(SpiXfer, ReadReturnsDataAtOffsetFourFromTheRegisterFile) {
    const uint16_t regs[] = {0x1234, 0xABCD};
    chip.poke_block(0x6000, regs, 2);
    auto header = le({static_cast<uint16_t>(0x6000 << 1 | 1), 2});
    uint8_t rx[8];
    // Filled with a non-zero value, so the four leading zeros checked below must have been copied
    // in and cannot be left over.
    memset(rx, 0xEE, sizeof rx);
    ASSERT_EQ(touch_spi_xfer(header.data(), 4, rx, sizeof rx), RET_TS_PLATFORM_OK);
    const auto x = spi_drv_hook_transfers();
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].len, 12u);
    EXPECT_TRUE(x[0].has_rx);
    const std::vector<uint8_t> zeros(8, 0);
    EXPECT_EQ(std::vector<uint8_t>(x[0].tx.begin() + 4, x[0].tx.end()), zeros)
        << "bytes after the command are zeros";
    EXPECT_EQ(std::vector<uint8_t>(rx, rx + 4), std::vector<uint8_t>(4, 0))
        << "clocked during the header";
    EXPECT_EQ(std::vector<uint8_t>(rx + 4, rx + 8), le({0x1234, 0xABCD}));

    // No receive buffer: still clocked into the Rx region, nothing copied.
    spi_drv_hook_clear_transfers();
    ASSERT_EQ(touch_spi_xfer(header.data(), 4, nullptr, 8), RET_TS_PLATFORM_OK);
    ASSERT_EQ(spi_drv_hook_transfers().size(), 1u);
    EXPECT_EQ(spi_drv_hook_transfers()[0].len, 12u);
    EXPECT_TRUE(spi_drv_hook_transfers()[0].has_rx);
}

TEST_F(SpiXfer, TransferAfterSuspendPowersOnFirst) {
    ASSERT_EQ(touch_spi_suspend(), RET_TS_PLATFORM_OK);
    ASSERT_EQ(touch_spi_suspend(), RET_TS_PLATFORM_OK);
    // The first suspend clears the powered flag, and the second sees it cleared and returns OK
    // without calling the driver.
    EXPECT_EQ(methods_of(SPI_DRIVER_NAME), (std::vector<uint32_t>{259}))
        << "a second suspend makes no call";
    EXPECT_FALSE(spi_drv_hook_instance(kSpiDevice).powered);
    EXPECT_EQ(touch_get_ctx()->bSpiPowered, 0);

    kdv_hook_clear_calls();
    auto frame = le({0x20 << 1, 1, 7});
    ASSERT_EQ(touch_spi_xfer(frame.data(), frame.size(), nullptr, 0), RET_TS_PLATFORM_OK);
    // Power-on (258) has to come before the transfer (260). The caller does nothing for it: the
    // cleared flag makes the transfer power the bus first.
    EXPECT_EQ(methods_of(SPI_DRIVER_NAME), (std::vector<uint32_t>{258, 260}));
    EXPECT_EQ(touch_get_ctx()->bSpiPowered, 1);
    EXPECT_EQ(chip.peek(0x20), 7);

    // Power-on refused: nothing is sent and the flag stays 0.
    ASSERT_EQ(touch_spi_suspend(), RET_TS_PLATFORM_OK);
    kdv_hook_clear_calls();
    // Armed for one call. The list below holds 258 and no 260, so a refused power-on ends the
    // operation before the bus, and the flag still describes the real state.
    kdv_hook_fail_method(SPI_DRIVER_NAME, 258, SPI_ERROR, 1);
    EXPECT_EQ(touch_spi_xfer(frame.data(), frame.size(), nullptr, 0), RET_TS_PLATFORM_ESTATE);
    EXPECT_TRUE(logged("Cannot power on SPI device", 3));
    EXPECT_EQ(methods_of(SPI_DRIVER_NAME), (std::vector<uint32_t>{258}));
    EXPECT_EQ(touch_get_ctx()->bSpiPowered, 0);
}

// The flag changes only after the driver has agreed. Were it cleared on failure, the next suspend
// would take the bus for powered down and return OK without trying again; here the retry reaches
// the driver and succeeds.
TEST_F(SpiXfer, FailedPowerDownKeepsThePoweredFlag) {
    kdv_hook_fail_method(SPI_DRIVER_NAME, 259, SPI_ERROR, 1);
    EXPECT_EQ(touch_spi_suspend(), RET_TS_PLATFORM_ESTATE);
    EXPECT_TRUE(logged("Cannot Power off SPI Device", 3));
    EXPECT_EQ(touch_get_ctx()->bSpiPowered, 1);
    EXPECT_EQ(touch_spi_suspend(), RET_TS_PLATFORM_OK);
    EXPECT_EQ(touch_get_ctx()->bSpiPowered, 0);
}

TEST_F(SpiXfer, IslandVoteIsWithdrawnOnlyForUseCaseZero) {
    auto frame = le({0x30 << 1, 1, 1});
    struct Case {
        uint8_t use_case;
        bool withdrawn;
    };
    // Both rounds hold a vote when the transfer starts, so the use case is the one difference. Use
    // case 0 gives the vote back first, use case 1 keeps it through the transfer.
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.use_case);
        ASSERT_EQ(touch_vote_uimage_usecase(c.use_case), RET_TS_PLATFORM_OK);
        ASSERT_EQ(touch_vote_uimage_enter(), RET_TS_PLATFORM_OK);
        kdv_hook_clear_calls();
        ASSERT_EQ(touch_spi_xfer(frame.data(), frame.size(), nullptr, 0), RET_TS_PLATFORM_OK);
        std::vector<uint32_t> order;
        // Walks the calls to both drivers in one sequence, because 288 goes to the touch driver
        // and 260 to the SPI driver and their relative order matters. The callback thread's own
        // calls are left out, since their timing does not depend on the transfer.
        for (const KdvCall& k : kdv_hook_calls())
            if (!(k.driver == SPI_DRIVER_NAME && k.method == SPI_M_GET_CALLBACK))
                order.push_back(k.method);
        if (c.withdrawn) {
            EXPECT_EQ(order, (std::vector<uint32_t>{288, 260}))
                << "withdrawn before the bus transfer";
            EXPECT_EQ(touch_get_ctx()->bVotedIslandMode, 0);
            EXPECT_FALSE(touch_drv_hook_state().island_voted);
        } else {
            EXPECT_EQ(order, (std::vector<uint32_t>{260}));
            EXPECT_EQ(touch_get_ctx()->bVotedIslandMode, 1);
            EXPECT_TRUE(touch_drv_hook_state().island_voted);
        }
    }
    EXPECT_TRUE(logged("[DRV] : [TouchHW] Voting uImage use case 1", 2));
}

TEST_F(SpiXfer, TransferLongerThanTheRegionsIsRefusedBeforeTheBus) {
    std::vector<uint8_t> tx(4097, 0x5A);
    std::vector<uint8_t> rx(4096);
    struct Case {
        size_t tx_len, rx_len;
        eTouchAfeErr result;
    };
    // The limit applies to command and answer together: 4 + 4092 = 4096 fits, 4 + 4093 is one too
    // many. In the fourth row 4 + (SIZE_MAX - 2) wraps to 1, so a check of the plain sum would let
    // it through.
    const Case cases[] = {
        {4, 4093, RET_TS_PLATFORM_EIO},
        {4097, 0, RET_TS_PLATFORM_EIO},
        {0, 4097, RET_TS_PLATFORM_EIO},
        {4, SIZE_MAX - 2, RET_TS_PLATFORM_EIO},  // the sum would wrap
        {4, 4092, RET_TS_PLATFORM_OK},           // exactly one region
        {4096, 0, RET_TS_PLATFORM_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rx_len);
        spi_drv_hook_clear_transfers();
        chip.clear_access_log();
        dak_hook_log_clear();
        const size_t rx_len = c.rx_len;
        // Lengths beyond the 4096-byte receive vector go in with a null pointer, so the test does
        // not claim a buffer larger than it has. The refusal must then rest on the lengths alone.
        EXPECT_EQ(
            touch_spi_xfer(tx.data(), c.tx_len, rx_len <= rx.size() ? rx.data() : nullptr, rx_len),
            c.result);
        if (c.result == RET_TS_PLATFORM_OK) {
            EXPECT_EQ(spi_drv_hook_bus_transfers(), 1u);
        } else {
            EXPECT_TRUE(spi_drv_hook_transfers().empty()) << "nothing reaches the driver";
            EXPECT_EQ(chip.transaction_count(), 0u);
            EXPECT_TRUE(logged("spi_xfer() refused", 3));
        }
    }
}

TEST_F(SpiXfer, BusFailureIsReportedAsEstate) {
    auto frame = le({0x30 << 1, 1, 1});
    // The driver's 0x105 shows up in the log as 5, without its upper byte. The failure is armed
    // for one call, which lets the second transfer show that the bus needs no reopening.
    kdv_hook_fail_method(SPI_DRIVER_NAME, 260, 0x105, 1);
    EXPECT_EQ(touch_spi_xfer(frame.data(), frame.size(), nullptr, 0), RET_TS_PLATFORM_ESTATE);
    EXPECT_TRUE(logged("spi_xfer() failed (5)", 3));
    // The bus stays open and powered.
    EXPECT_EQ(touch_spi_xfer(frame.data(), frame.size(), nullptr, 0), RET_TS_PLATFORM_OK);
}

// Calls the client directly to get round the length check in touch_spi_xfer() and reach the
// driver's own check.
TEST_F(SpiXfer, BusDriverRefusesBuffersOutsideARegion) {
    // Straight to the client: a buffer on the stack is not a registered region.
    uint8_t local[16] = {};
    spi_descriptor_t d{};
    d.tx_buf = local;
    d.len = sizeof local;
    sTouchDriverCtx* ts = touch_get_ctx();
    EXPECT_EQ(spi_full_duplex(ts->hSPI, &ts->spiDeviceInfo, &d, 1, nullptr, nullptr, false),
              SPI_DRV_ERR_BUFFER);
    // A region pointer whose length runs past the region's end.
    d.tx_buf = ts->pTxCmdMem + 8;
    d.len = 4096;
    EXPECT_EQ(spi_full_duplex(ts->hSPI, &ts->spiDeviceInfo, &d, 1, nullptr, nullptr, false),
              SPI_DRV_ERR_BUFFER);
    EXPECT_EQ(spi_drv_hook_bus_transfers(), 0u);
    const auto calls = calls_to(SPI_DRIVER_NAME);
    ASSERT_FALSE(calls.empty());
    // The refused request is recorded as an ordinary transfer call, which shows that the driver
    // turned it down and not the client.
    EXPECT_EQ(calls.back().method, 260u);
    EXPECT_EQ(calls.back().word, 16u);
    EXPECT_EQ(calls.back().nargs, 7);
}

// Power-down (259) comes first, while the instance is still open. Afterwards the instance is
// closed and its island resource returned, and with both flags at 0 a second close is OK without a
// driver call.
TEST_F(SpiXfer, CloseSequenceAndFlags) {
    ASSERT_EQ(touch_spi_close(&cfg_.sTouchSpiCfg), RET_TS_PLATFORM_OK);
    EXPECT_EQ(methods_of(SPI_DRIVER_NAME), (std::vector<uint32_t>{259, 257, 264}));
    EXPECT_EQ(touch_get_ctx()->bSpiOpened, 0);
    EXPECT_EQ(touch_get_ctx()->bSpiPowered, 0);
    EXPECT_FALSE(spi_drv_hook_instance(kSpiDevice).open);
    EXPECT_FALSE(spi_drv_hook_instance(kSpiDevice).island_resource);
    kdv_hook_clear_calls();
    EXPECT_EQ(touch_spi_close(&cfg_.sTouchSpiCfg), RET_TS_PLATFORM_OK);
    EXPECT_TRUE(methods_of(SPI_DRIVER_NAME).empty());
}

TEST_F(SpiXfer, OpenCallsInOrderAndFillsTheBusSetUp) {
    // The fixture has already opened the bus; closing it first makes the calls below those of a
    // fresh open.
    ASSERT_EQ(touch_spi_close(&cfg_.sTouchSpiCfg), RET_TS_PLATFORM_OK);
    kdv_hook_clear_calls();
    ASSERT_EQ(touch_spi_open(&cfg_.sTouchSpiCfg), RET_TS_PLATFORM_OK);
    const auto calls = calls_to(SPI_DRIVER_NAME);
    ASSERT_EQ(calls.size(), 3u);
    // The island clock is set (263) with the instance and its frequency before the device is
    // opened (256), and power-on (258) comes last.
    EXPECT_EQ(calls[0].method, 263u);
    EXPECT_EQ(calls[0].args[0], kSpiDevice);
    EXPECT_EQ(calls[0].args[1], 8000000u);
    EXPECT_EQ(calls[1].method, 256u);
    EXPECT_EQ(calls[1].args[0], kSpiDevice);
    EXPECT_EQ(calls[2].method, 258u);
    EXPECT_EQ(spi_drv_hook_instance(kSpiDevice).island_freq_hz, 8000000u);
    EXPECT_TRUE(spi_drv_hook_instance(kSpiDevice).powered);
}

// Polarity and shift count as 1 only when they equal 1; other values become 0. So {1, 7} is mode 2
// with shift 0, and {3, 1} is mode 1 with polarity 0. The cleaned values are written back into the
// caller's record.
TEST_F(SpiXfer, ModeMappingNormalisesTheBoardRecord) {
    struct Case {
        uint32_t polarity, shift;
        uint8_t mode;
        uint32_t rec_polarity, rec_shift;
    };
    const Case cases[] = {
        {0, 0, SPI_MODE_0, 0, 0}, {0, 1, SPI_MODE_1, 0, 1}, {1, 0, SPI_MODE_2, 1, 0},
        {1, 1, SPI_MODE_3, 1, 1}, {1, 7, SPI_MODE_2, 1, 0}, {3, 1, SPI_MODE_1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.polarity << "," << c.shift);
        // A copy, because the open changes the record it is given and the next row must start from
        // the board's values.
        TouchSpiCfg s = cfg_.sTouchSpiCfg;
        s.eClockPolarity = c.polarity;
        s.eShiftMode = c.shift;
        // Values wider than their targets: 0x110 bits per word arrives as 0x10, slave 0x102 as
        // 0x02 and delay 0x1FF as 0xFF. Loopback 3 becomes 1, while the select polarity passes
        // through whole.
        s.eCSPolarity = 0x7FFFFFFF;
        s.eCSMode = 1;
        s.eLoopbackMode = 3;
        s.nNumBits = 0x110;
        s.nSlaveNumber = 0x102;
        s.u32DeassertionTime = 0x1FF;
        ASSERT_EQ(touch_spi_open(&s), RET_TS_PLATFORM_OK);
        const spi_config_t& d = touch_get_ctx()->spiDeviceInfo;
        EXPECT_EQ(d.spi_mode, c.mode);
        EXPECT_EQ(s.eClockPolarity, c.rec_polarity);
        EXPECT_EQ(s.eShiftMode, c.rec_shift);
        EXPECT_EQ(d.spi_cs_polarity, 0x7FFFFFFFu);
        EXPECT_EQ(d.endianness, 0);
        EXPECT_EQ(d.spi_bits_per_word, 0x10);
        EXPECT_EQ(d.spi_slave_index, 0x02);
        EXPECT_EQ(d.clk_freq_hz, 8000000u);
        EXPECT_EQ(d.cs_clk_delay_cycles, 0);
        EXPECT_EQ(d.inter_word_delay_cycles, 0xFF);
        EXPECT_EQ(d.cs_toggle, 0);
        EXPECT_EQ(d.loopback_mode, 1);
    }
    TouchSpiCfg s = cfg_.sTouchSpiCfg;
    // The select mode is inverted on the way: 0 here gives cs_toggle 1, whereas 1 in the loop gave
    // 0.
    s.eCSMode = 0;
    s.eLoopbackMode = 0;
    ASSERT_EQ(touch_spi_open(&s), RET_TS_PLATFORM_OK);
    EXPECT_EQ(touch_get_ctx()->spiDeviceInfo.cs_toggle, 1);
    EXPECT_EQ(touch_get_ctx()->spiDeviceInfo.loopback_mode, 0);
    // The transfers carry this set-up to the driver.
    auto frame = le({0x30 << 1, 1, 1});
    spi_drv_hook_clear_transfers();
    ASSERT_EQ(touch_spi_xfer(frame.data(), frame.size(), nullptr, 0), RET_TS_PLATFORM_OK);
    EXPECT_EQ(spi_drv_hook_transfers()[0].cfg.cs_toggle, 1);
}

// Two different checks refuse these numbers. 26 is turned down before a driver call is made; 25
// passes that check and is refused by the driver at the first step, the island clock, with result
// 2.
TEST_F(SpiXfer, BusInstanceIsCheckedBeforeAnyDriverCall) {
    TouchSpiCfg s = cfg_.sTouchSpiCfg;
    s.SpiDevice = 26;
    kdv_hook_clear_calls();
    EXPECT_EQ(touch_spi_open(&s), RET_TS_PLATFORM_EIO);
    EXPECT_TRUE(logged("Cannot open SPI device (26)", 3));
    EXPECT_TRUE(calls_to(SPI_DRIVER_NAME).empty());

    s.SpiDevice = 25;
    EXPECT_EQ(touch_spi_open(&s), RET_TS_PLATFORM_EIO);
    EXPECT_EQ(kdv_hook_count(SPI_DRIVER_NAME, 263), 1u) << "25 reaches the driver";
    EXPECT_TRUE(logged("Cannot set island clock for  SPI device ret = (2)", 3));
}

TEST_F(SpiXfer, OpenStepFailuresGiveEIO) {
    struct Case {
        uint32_t method;
        const char* message;
    };
    const Case cases[] = {
        {263, "Cannot set island clock for  SPI device ret = (9)"},
        {256, "Cannot open SPI device (9)"},
        {258, "Cannot power on SPI device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        dak_hook_log_clear();
        // One failure per round, at a later step each time: to fail at 258, the calls 263 and 256
        // must have succeeded. Whichever step fails, the caller gets the same status, and the log
        // text tells them apart.
        kdv_hook_fail_method(SPI_DRIVER_NAME, c.method, 9, 1);
        EXPECT_EQ(touch_spi_open(&cfg_.sTouchSpiCfg), RET_TS_PLATFORM_EIO);
        EXPECT_TRUE(logged(c.message, 3));
    }
}

TEST_F(SpiXfer, CallbackThreadDeliversAsynchronousCompletions) {
    ASSERT_TRUE(spi_kdv_user_cb_running());
    // Waits for the callback thread to be waiting in the driver before records are posted.
    spi_drv_hook_await_callback_waiters(1);
    // Static, so that the lambda below can use it without a capture; a lambda with captures would
    // not convert to the plain function pointer of a callback.
    static std::promise<std::pair<uint32_t, void*>>* done;
    std::promise<std::pair<uint32_t, void*>> p;
    done = &p;
    int token = 0;
    // A record without a function is skipped, the next one is delivered.
    spi_drv_hook_post_callback(nullptr, 1, nullptr);
    spi_drv_hook_post_callback(
        [](uint32_t status, void* ctxt) {
            done->set_value({status, ctxt});
        },
        3, &token);
    // Blocks until the callback thread has run the function, which also keeps the promise and the
    // token alive for as long as that thread uses them.
    const auto got = p.get_future().get();
    EXPECT_EQ(got.first, 3u);
    EXPECT_EQ(got.second, &token);
}

// Without the fixture there is no context, and each of the four operations must stop there, with
// one log line apiece.
TEST(SpiBeforeOpen, OperationsNeedThePlatformContext) {
    ASSERT_EQ(touch_get_ctx(), nullptr);
    dak_hook_log_clear();
    TouchSpiCfg s{};
    uint8_t b[6] = {};
    EXPECT_EQ(touch_spi_open(&s), RET_TS_PLATFORM_ESTATE);
    EXPECT_EQ(touch_spi_close(&s), RET_TS_PLATFORM_ESTATE);
    EXPECT_EQ(touch_spi_suspend(), RET_TS_PLATFORM_ESTATE);
    EXPECT_EQ(touch_spi_xfer(b, sizeof b, nullptr, 0), RET_TS_PLATFORM_ESTATE);
    EXPECT_EQ(dak_hook_log_count("Driver structure not created", 3), 4u);
}

}  // namespace
}  // namespace platform_test
