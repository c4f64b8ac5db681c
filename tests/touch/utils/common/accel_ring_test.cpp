/*
 * Checks a ring of accelerometer samples that overwrites its oldest slot when full and hands out
 * the z values as 16-bit numbers, oldest first. The fixture lends the ring a four-slot array, and
 * the tests compare its pointers and byte offset with the samples that Transfer copies out. Bad
 * arguments and the logged state are covered too. The last test is separate: it checks the packet
 * player calls, which log that the player is not supported.
 */
#include <vector>

#include "common/kyt_circ_buffer.h"
#include "log_helpers.h"
#include "common/pkt_dump.h"

namespace {

class AccelRingTest : public LogTest {
  protected:
    void SetUp() override {
        // The base clears the log before the ring is set up, so the lines written by init are
        // still there for the first test to count.
        LogTest::SetUp();
        ring.data = storage;
        // The storage has to be attached first, because init sets the write and end pointers from
        // it.
        kyt_circ_buffer_init(&ring, 4);
    }
    void Write(int32_t z) { kyt_circ_buffer_write(&ring, kytSensorInfo{1, 2, z, 0}); }
    std::vector<int16_t> Transfer() {
        // The filler differs from the z values the tests write, so a slot that the transfer
        // skipped shows up in the comparison.
        std::vector<int16_t> out(ring.size, 0x7777);
        EXPECT_EQ(0, kyt_circ_buffer_transfer(&ring, out.data()));
        return out;
    }
    kytSensorInfo storage[4] = {};
    kyt_circular_buffer_type ring{};
};

TEST_F(AccelRingTest, InitLogsSizesAndEmptiesTheRing) {
    EXPECT_EQ(4u, ring.size);
    EXPECT_EQ(storage, ring.write_ptr);
    EXPECT_EQ(storage + 4, ring.end_ptr);
    EXPECT_EQ(0u, ring.bytes);
    EXPECT_EQ(1u, Count("[DRV] : \n ACCEL CIRCULAR BUFFER SIZE: 4 \n", 2));
    EXPECT_EQ(1u, Count("sizeof element: 16", 2));
}

TEST_F(AccelRingTest, WrapsAndCopiesOutOldestFirst) {
    for (int32_t z = 1; z <= 6; z++) Write(z);
    EXPECT_EQ(storage + 2, ring.write_ptr);
    // The byte count is the write offset, not the fill level: six writes into four slots leave it
    // at 2 * 16 = 32.
    EXPECT_EQ(32u, ring.bytes);
    // Slots hold 5 6 3 4: oldest first is the 3rd, 4th, 1st, 2nd slot.
    EXPECT_EQ((std::vector<int16_t>{3, 4, 5, 6}), Transfer());
}

TEST_F(AccelRingTest, ExactlyFullRingIsBackAtTheStart) {
    for (int32_t z = 10; z < 14; z++) Write(z);
    EXPECT_EQ(storage, ring.write_ptr);
    // After the fourth write the offset wraps from 64 to 0, the same value as in a new ring, yet
    // all four samples are still copied out.
    EXPECT_EQ(0u, ring.bytes);
    EXPECT_EQ((std::vector<int16_t>{10, 11, 12, 13}), Transfer());
}

TEST_F(AccelRingTest, CopiesTheLow16BitsOfZ) {
    Write(65537);
    Write(65535);
    Write(-2);
    Write(0x12345678);
    // 65537 is 0x10001, which leaves 1; 65535 is 0xFFFF, which reads as -1 in a signed 16-bit
    // number.
    EXPECT_EQ((std::vector<int16_t>{1, -1, -2, 0x5678}), Transfer());
}

TEST_F(AccelRingTest, NullArgumentsAndEmptyStorage) {
    // Drops the lines that init logged in SetUp, so that Lines() can show the null calls log
    // nothing.
    dak_hook_log_clear();
    kyt_circ_buffer_init(nullptr, 4);
    kyt_circ_buffer_log_state(nullptr);
    EXPECT_EQ(0u, Lines());
    int16_t out[4];
    EXPECT_EQ(-1, kyt_circ_buffer_transfer(nullptr, out));
    EXPECT_EQ(1u, Count("[DRV] : kyt_circ_buffer_transfer: cb_ptr NULL \n", 3));
    EXPECT_EQ(-1, kyt_circ_buffer_transfer(&ring, nullptr));
    EXPECT_EQ(1u,
              Count("[DRV] : kyt_circ_buffer_transfer: final output buffer pointer NULL \n", 3));

    // A ring set up without storage or with a negative size has no slot to write.
    kyt_circular_buffer_type bare{};
    kyt_circ_buffer_init(&bare, 4);
    kyt_circ_buffer_write(&bare, kytSensorInfo{0, 0, 1, 0});
    EXPECT_EQ(0, kyt_circ_buffer_transfer(&bare, out));
    ring.data = storage;
    kyt_circ_buffer_init(&ring, -3);
    // A negative size is stored as 0, and the write that follows then leaves the offset at 0.
    EXPECT_EQ(0u, ring.size);
    kyt_circ_buffer_write(&ring, kytSensorInfo{0, 0, 1, 0});
    EXPECT_EQ(0u, ring.bytes);
}

TEST_F(AccelRingTest, LogStateGivesFourLines) {
    Write(1);
    dak_hook_log_clear();
    kyt_circ_buffer_log_state(&ring);
    EXPECT_EQ(4u, Lines());
    EXPECT_EQ(1u, Count("[DRV] :    16 / 64 bytes", 2));
}

TEST(PacketPlayer, StatusCallsSayThePlayerIsMissing) {
    dak_hook_log_clear();
    EXPECT_FALSE(get_pkt_playing_status());
    EXPECT_FALSE(get_pkt_playing_status());
    EXPECT_EQ(2u, dak_hook_log_count("PKT Player not supported", 3));
    for (int mode : {0, 1, 2, -1}) EXPECT_EQ(0, set_pkt_playing_status(mode));
    // The count runs on from the two status reads: four more set calls make six, whichever mode is
    // passed.
    EXPECT_EQ(6u, dak_hook_log_count("PKT Player not supported", 3));
    EXPECT_EQ(0, pkt_init());
    EXPECT_FALSE(pkt_seek_to_start());
    EXPECT_FALSE(pkt_check_play_loop());
    EXPECT_EQ(0, pkt_read_config(nullptr));
}

}  // namespace
