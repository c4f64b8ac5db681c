// The register protocol over the SPI stand-in: framing on the wire, CRC,
// failures and the transfer-size limits.
#include <string>
#include <vector>

#include "chipbus_fixture.h"

namespace chipbus {
namespace {

// Reference CRC-16 (0x1021, init 0xFFFF, MSB first) fed one byte at a time.
uint16_t crc_bytes(const std::string& s) {
    uint16_t crc = 0xFFFF;
    for (char c : s) {
        const auto ch = static_cast<unsigned char>(c);
        crc ^= static_cast<uint16_t>(ch << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

TEST(Crc, MatchesTheCatalogueCheckValueAndTheWordFeed) {
    ASSERT_EQ(crc_bytes("123456789"), 0x29B1);
    // A word fed bit 15 first equals its two bytes fed high byte first.
    uint16_t word_crc = 0xFFFF;
    for (uint16_t w : {uint16_t{0x3132}, uint16_t{0x3334}, uint16_t{0x3536}, uint16_t{0x3738}})
        word_crc = _crc_nextword(word_crc, w);
    EXPECT_EQ(word_crc, crc_bytes("12345678"));
    // And the simulator's bitwise form agrees on every bit pattern class.
    for (uint32_t w = 0; w <= 0xFFFF; w += 0x0101) {
        EXPECT_EQ(_crc_nextword(0x1D0F, static_cast<uint16_t>(w)),
                  sim::sim_crc16_word(0x1D0F, static_cast<uint16_t>(w)));
    }
    // Frame CRCs: a write of 0x0001 to 0x0010, a read of one word from 0x6001.
    const uint16_t one = 0x0001, status = 0x0010;
    EXPECT_EQ(get_crc(0x0010, 0, &one, 1), 0x21B5);
    EXPECT_EQ(get_crc(0x6001, 1, &status, 1), 0x7BF3);
    // The direction bit is part of the checked header.
    EXPECT_NE(get_crc(0x0010, 1, &one, 1), get_crc(0x0010, 0, &one, 1));
}

TEST_F(ChipBus, WriteThenReadRoundTripsWithTheHeaderWordsOnTheWire) {
    uint16_t out[3] = {0x1111, 0x2222, 0x3333};
    ASSERT_EQ(chip_write(0x6080, out, 3), 0);
    uint16_t in[3] = {};
    ASSERT_EQ(chip_read(0x6080, in, 3), 0);
    EXPECT_EQ(in[0], 0x1111);
    EXPECT_EQ(in[1], 0x2222);
    EXPECT_EQ(in[2], 0x3333);
    EXPECT_EQ(sim().peek(0x6082), 0x3333);

    const auto x = transfers();
    ASSERT_EQ(x.size(), 2u);
    // Write: header 0x6080 << 1, count, data; nothing received.
    EXPECT_EQ(x[0].len, 10u);
    EXPECT_FALSE(x[0].has_rx);
    ASSERT_GE(x[0].tx.size(), 10u);
    EXPECT_EQ(le16(x[0].tx, 0), 0xC100);
    EXPECT_EQ(le16(x[0].tx, 2), 3);
    EXPECT_EQ(le16(x[0].tx, 4), 0x1111);
    EXPECT_EQ(le16(x[0].tx, 8), 0x3333);
    // Read: 4 bytes sent then zeros, 4 + 6 received, 14 clocked.
    EXPECT_EQ(x[1].len, 14u);
    EXPECT_TRUE(x[1].has_rx);
    EXPECT_EQ(le16(x[1].tx, 0), 0xC101);
    EXPECT_EQ(le16(x[1].tx, 2), 3);
    for (size_t i = 4; i < x[1].tx.size(); ++i) EXPECT_EQ(x[1].tx[i], 0) << i;

    // The controller saw the same two accesses.
    const auto log = sim().access_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0].read);
    EXPECT_EQ(log[0].addr, 0x6080);
    EXPECT_EQ(log[0].count, 3);
    EXPECT_EQ(log[0].words, (std::vector<uint16_t>{0x1111, 0x2222, 0x3333}));
    EXPECT_TRUE(log[1].read);
    EXPECT_EQ(log[1].addr, 0x6080);
    EXPECT_EQ(log[1].count, 3);
}

TEST_F(ChipBus, ReadFramingForSeveralSizes) {
    struct Case {
        uint16_t words;
        bool crc;
    };
    const Case cases[] = {{1, false}, {3, false}, {ZRK_CHIP_MAX_READ_WORDS, false},
                          {1, true},  {3, true},  {ZRK_CHIP_MAX_READ_WORDS_CRC, true}};
    sim().set_crc_mode(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.words << (c.crc ? " words, CRC" : " words, plain"));
        for (uint16_t i = 0; i < c.words; ++i)
            sim().poke(static_cast<uint16_t>(0x1000 + i), 0xA000 + i);
        spi_drv_hook_clear_transfers();
        std::vector<uint16_t> in(c.words, 0);
        const int r = c.crc ? chip_read_crc(0x1000, in.data(), c.words)
                            : chip_read(0x1000, in.data(), c.words);
        ASSERT_EQ(r, 0);
        const auto x = transfers();
        ASSERT_EQ(x.size(), 1u);
        // 4 header bytes out, then the reply: 4 ignored bytes, data, CRC.
        const size_t reply = 4u + 2u * c.words + (c.crc ? 2u : 0u);
        EXPECT_EQ(x[0].len, 4u + reply);
        EXPECT_LE(x[0].len, ZRK_CHIP_XFER_BUF_SIZE);
        // The caller's words are received words 2, 3, ...
        ASSERT_GE(x[0].rx.size(), reply);
        for (uint16_t i = 0; i < c.words; ++i) {
            EXPECT_EQ(in[i], 0xA000 + i);
            EXPECT_EQ(le16(x[0].rx, 4 + 2u * i), in[i]);
        }
    }
    EXPECT_EQ(events_, 0u);
}

TEST_F(ChipBus, CrcWriteOfOneWordSendsEightBytes) {
    sim().set_crc_mode(true);
    ASSERT_EQ(chip_write_word_crc(0x0010, 0x0001), 0);
    const auto x = transfers();
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].len, 8u);
    EXPECT_FALSE(x[0].has_rx);
    const std::vector<uint8_t> wire(x[0].tx.begin(), x[0].tx.begin() + 8);
    EXPECT_EQ(wire, (std::vector<uint8_t>{0x20, 0x00, 0x01, 0x00, 0x01, 0x00, 0xB5, 0x21}));
    const auto log = sim().access_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].crc_ok);
    EXPECT_EQ(sim().peek(0x0010), 0x0001);

    // A block write in CRC form is checked by the controller too.
    uint16_t block[4] = {1, 2, 3, 4};
    ASSERT_EQ(chip_write_crc(0x0200, block, 4), 0);
    EXPECT_TRUE(sim().access_log().back().crc_ok);
    EXPECT_EQ(sim().peek(0x0203), 4);
}

TEST_F(ChipBus, CorruptedReadCrcKeepsTheWordsRaisesTheEventAndFails) {
    sim().poke(0x6001, 0x0010);
    sim().poke(0x6002, 0x0020);
    // Without CRC mode the controller appends no CRC: the word read is 0.
    sim().set_crc_mode(false);
    uint16_t in[2] = {};
    const int r = chip_read_crc(0x6001, in, 2);
    EXPECT_NE(r, 0);
    EXPECT_EQ(r, ZRK_CHIP_ERR_CRC);
    EXPECT_EQ(in[0], 0x0010);
    EXPECT_EQ(in[1], 0x0020);
    EXPECT_EQ(events_ & SPI_EVENT_RW_CRC_ERR, SPI_EVENT_RW_CRC_ERR);
    EXPECT_EQ(dak_hook_log_count("[HAL_UIMG] : chip_read_crc(): CRC failed", 3), 1u);

    // With the controller's CRC the same read is clean.
    events_ = 0;
    sim().set_crc_mode(true);
    EXPECT_EQ(chip_read_crc(0x6001, in, 2), 0);
    EXPECT_EQ(events_, 0u);
}

TEST_F(ChipBus, FailedTransfersAreReportedAndLeaveTheCallerBuffer) {
    sim().poke(0x6001, 0x1234);
    sim().set_crc_mode(true);
    struct Op {
        const char* name;
        int (*run)(uint16_t*);
    };
    const Op ops[] = {
        {"chip_read", [](uint16_t* b) { return chip_read(0x6001, b, 1); }},
        {"chip_read_crc", [](uint16_t* b) { return chip_read_crc(0x6001, b, 1); }},
        {"chip_write", [](uint16_t* b) { return chip_write(0x6001, b, 1); }},
        {"chip_write_word", [](uint16_t*) { return chip_write_word(0x6001, 1); }},
        {"chip_write_crc", [](uint16_t* b) { return chip_write_crc(0x6001, b, 1); }},
        {"chip_write_word_crc", [](uint16_t*) { return chip_write_word_crc(0x6001, 1); }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        kdv_hook_fail_method("/dev/spi", kSpiFullDuplex, 1, 1);
        uint16_t buf = 0xBEEF;
        EXPECT_NE(op.run(&buf), 0);
        EXPECT_EQ(buf, 0xBEEF);
    }
    // A failed transfer is not a checksum error.
    EXPECT_EQ(events_, 0u);
    EXPECT_EQ(sim().peek(0x6001), 0x1234);
}

TEST_F(ChipBus, AccessesBeyondTheTransferBufferAreRefused) {
    std::vector<uint16_t> big(ZRK_CHIP_MAX_WRITE_WORDS + 1, 0x5A5A);
    struct Case {
        const char* name;
        int (*run)(uint16_t*, uint16_t);
        uint16_t limit;
    };
    const Case cases[] = {
        {"chip_write", [](uint16_t* b, uint16_t n) { return chip_write(0x1000, b, n); },
         ZRK_CHIP_MAX_WRITE_WORDS},
        {"chip_write_crc", [](uint16_t* b, uint16_t n) { return chip_write_crc(0x1000, b, n); },
         ZRK_CHIP_MAX_WRITE_WORDS_CRC},
        {"chip_read", [](uint16_t* b, uint16_t n) { return chip_read(0x1000, b, n); },
         ZRK_CHIP_MAX_READ_WORDS},
        {"chip_read_crc", [](uint16_t* b, uint16_t n) { return chip_read_crc(0x1000, b, n); },
         ZRK_CHIP_MAX_READ_WORDS_CRC},
    };
    sim().set_crc_mode(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spi_drv_hook_clear_transfers();
        EXPECT_EQ(c.run(big.data(), c.limit), 0);
        ASSERT_EQ(transfers().size(), 1u);
        EXPECT_LE(transfers()[0].len, ZRK_CHIP_XFER_BUF_SIZE);
        // One word more, no words, or no buffer never reach the bus.
        spi_drv_hook_clear_transfers();
        EXPECT_EQ(c.run(big.data(), static_cast<uint16_t>(c.limit + 1)), ZRK_CHIP_ERR_REFUSED);
        EXPECT_EQ(c.run(big.data(), 0xFFFF), ZRK_CHIP_ERR_REFUSED);
        EXPECT_EQ(c.run(big.data(), 0), ZRK_CHIP_ERR_REFUSED);
        EXPECT_EQ(c.run(nullptr, 1), ZRK_CHIP_ERR_REFUSED);
        EXPECT_TRUE(transfers().empty());
    }
    // Nothing bound: refused too.
    zrk_chip_access_bind(nullptr, nullptr);
    uint16_t w = 0;
    EXPECT_EQ(chip_read(0x6000, &w, 1), ZRK_CHIP_ERR_REFUSED);
    EXPECT_EQ(chip_write_word(0x6000, 1), ZRK_CHIP_ERR_REFUSED);
    EXPECT_TRUE(transfers().empty());
    zrk_chip_access_bind(xfer_, &events_);
}

TEST_F(ChipBus, AddressBit15DoesNotReachTheController) {
    ASSERT_EQ(chip_write_word(0x8010, 0x0005), 0);
    const auto x = transfers();
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].len, 6u);
    EXPECT_EQ(le16(x[0].tx, 0), 0x0020);
    EXPECT_EQ(sim().peek(0x0010), 0x0005);
    uint16_t v = 0;
    ASSERT_EQ(chip_read(0x8010, &v, 1), 0);
    EXPECT_EQ(v, 0x0005);
    EXPECT_EQ(le16(transfers()[1].tx, 0), 0x0021);
}

}  // namespace
}  // namespace chipbus
