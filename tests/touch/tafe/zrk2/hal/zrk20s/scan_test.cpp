// ZRK20S scan control after bring-up: stop and the stop workaround,
// neutralising and restoring the scan around a test, the register dump and
// the noise-sense set-up, read back from the simulated controller.
#include "zrk20s_fixture.h"

namespace zrk20s_test {
namespace {

class Scan : public Zrk20sTest {};

TEST_F(Scan, StopAcknowledgesEveryPendingBitAndStartResumes) {
    BringUp();
    // Stepping two frames sets both bits of 0x0030, so the stop is tested with every pending bit
    // it must clear, not just one.
    ASSERT_EQ(model_->step(sim(), 2), 2u);  // both buffers full, line asserted
    ASSERT_EQ(reg(0x6001) & 0x0030, 0x0030);
    ASSERT_EQ(zrk20s_stop_scan(), 0);
    EXPECT_EQ(reg(0x6016), 0);
    // The whole list of writes is compared, so a single write of 0 has to clear both bits; one
    // acknowledgement per buffer would fail here.
    EXPECT_EQ(writes_to(0x6002), std::vector<uint16_t>({0}));
    EXPECT_EQ(reg(0x6001) & 0x0030, 0);
    EXPECT_EQ(sim().irq_level(), 1);
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kStopped);
    EXPECT_EQ(model_->step(), 0u);

    // Restarting must put 0x009F back in 0x6016, which the stop zeroed, and a frame must then
    // arrive without the controller having refused anything.
    ASSERT_EQ(zrk20s_start_scan(true), 0);
    EXPECT_EQ(reg(0x6016), 0x009F);
    OutFrame out;
    TakeFrame(&out);
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
}

TEST_F(Scan, StopWorkaroundUnlocksBeforeEachTestModeWrite) {
    BringUp();
    // The count is taken after bring-up, so only the workaround's own test-mode writes are
    // measured.
    const uint32_t taken = model_->test_mode_writes();
    ASSERT_EQ(zrk20s_stop_scan_workaround(), 0);
    // The controller took both writes: each came right after a full unlock.
    EXPECT_EQ(model_->test_mode_writes(), taken + 2);
    // Test mode is entered with 0x0400 and left with 0, in that order. Eight writes to 0x603F for
    // two test-mode writes make four per unlock, so one unlock does not cover both.
    EXPECT_EQ(writes_to(0x6041), std::vector<uint16_t>({0x0400, 0}));
    EXPECT_EQ(writes_to(0x603F).size(), 8u);
    EXPECT_EQ(reg(0x6041), 0);
    // A test-mode write without the unlock is refused by the controller.
    ASSERT_EQ(chip->access.write_word(0x6041, 0x0400), 0);
    // The bus write itself succeeds, so the unchanged count is the only sign that the controller
    // ignored the value.
    EXPECT_EQ(model_->test_mode_writes(), taken + 2);
}

TEST_F(Scan, SanitizeStopsTheScanAndRestoreBringsItBack) {
    BringUp();
    // The pending frame holds the line low, so the high level checked later proves that sanitising
    // released it.
    ASSERT_EQ(model_->step(), 1u);  // a frame pending: the line is low
    ASSERT_EQ(sim().irq_level(), 0);
    EXPECT_EQ(zrk20s_sanitize_scan_mode(), 0);
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kStopped);
    EXPECT_EQ(sim().irq_level(), 1);
    // The same pair of values as in the workaround test shows that this path leaves test mode
    // again after the stop.
    EXPECT_EQ(writes_to(0x6041), std::vector<uint16_t>({0x0400, 0}));
    EXPECT_EQ(logged("unable to stop scan"), 0u);
    EXPECT_EQ(touch_drv_hook_state().irq_enabled, true);

    // Clearing first limits the next check to the restore, which must write 0x6016 exactly once.
    Clear();
    EXPECT_EQ(zrk20s_restore_scan_mode(), 0);
    EXPECT_EQ(writes_to(0x6016), std::vector<uint16_t>({0x009F}));
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kFreeRun);
    OutFrame out;
    TakeFrame(&out);
}

TEST_F(Scan, SanitizeReportsAStopThatFailed) {
    BringUp();
    // Failing the write to 0x6016 breaks the stop at the register that halts the scan; the failure
    // must show up both in the return value and in one log line.
    FaultyBus::install(FaultyBus::Kind::kFailWrite, 0x6016);
    EXPECT_EQ(zrk20s_sanitize_scan_mode(), 1);
    EXPECT_EQ(logged("[HAL] : [ZRK20S] unable to stop scan [1]", 3), 1u);
    // The line is handed back whatever happened.
    EXPECT_EQ(touch_drv_hook_state().irq_enabled, true);
}

TEST_F(Scan, SanitizeLeavesKordIdleFirst) {
    BringUp();
    // Idle has to be entered before sanitising, because the test is about a Kord that is running
    // when the scan is stopped.
    ASSERT_EQ(zrk20s_idle_partial_Kord(nullptr), 0);
    ASSERT_TRUE(model_->running());
    Clear();
    EXPECT_EQ(zrk20s_sanitize_scan_mode(), 0);
    EXPECT_FALSE(model_->running());
    EXPECT_EQ(States(), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kStopped);
    EXPECT_EQ(model_->loaded_kind(), z::kKindActive);
    // The test over, the restore hands the scan back to the idle Kord.
    Clear();
    EXPECT_EQ(zrk20s_restore_scan_mode(), 0);
    EXPECT_TRUE(model_->running()) << model_->last_start_refusal();
    EXPECT_EQ(model_->role(), Kord::Role::kIdle);
    EXPECT_EQ(States(), std::vector<int>({1, 1, 0}));
    // In idle the free-running scan must stay off: either 0x6016 is not written or its last value
    // is 0. The empty test comes first because back() on an empty vector is undefined.
    EXPECT_TRUE(writes_to(0x6016).empty() || writes_to(0x6016).back() == 0);
}

// The dump is a file count followed by one block per file: word count, first address, then that
// many words. The test walks it with pos and compares each word with the controller's own value.
TEST_F(Scan, RegisterDumpLayout) {
    BringUp();
    ASSERT_EQ(zrk20s_stop_scan(), 0);
    // The 0xEEEE fill is a marker that shows where the dump stopped writing.
    std::vector<uint16_t> buf(700, 0xEEEE);
    ASSERT_EQ(zrk20s_reg_dump(buf.data()), 0);
    EXPECT_EQ(buf[0], 9);
    struct File {
        uint16_t count, first;
        bool analog;
    } files[] = {{72, 0x6000, false}, {45, 0x6080, false}, {44, 0x0044, true},
                 {44, 0x0084, true},  {2, 0x002C, true},   {3, 0x0034, true},
                 {2, 0x0038, true},   {2, 0x003C, true},   {32, 0x2200, false}};
    size_t pos = 1;
    for (const File& f : files) {
        SCOPED_TRACE(f.first);
        ASSERT_EQ(buf[pos], f.count);
        ASSERT_EQ(buf[pos + 1], f.first);
        pos += 2;
        for (uint16_t i = 0; i < f.count; ++i) {
            const uint16_t a = static_cast<uint16_t>(f.first + i);
            // The analog read-data register is where the dump reads from.
            if (!f.analog && (a == 0x6029 || a == 0x602B)) continue;
            EXPECT_EQ(buf[pos + i], f.analog ? analog(a) : reg(a)) << std::hex << a;
        }
        pos += f.count;
    }
    // One count word, nine two-word headers and 246 data words give 1 + 18 + 246 = 265, so index
    // 265 must still hold the marker.
    EXPECT_EQ(pos, 265u);
    EXPECT_EQ(buf[265], 0xEEEE);
}

TEST_F(Scan, RegisterDumpAfterAFailedReadStillAnnouncesNineFiles) {
    BringUp();
    FaultyBus::install(FaultyBus::Kind::kFailRead, 0x6080);
    std::vector<uint16_t> buf(700, 0xEEEE);
    EXPECT_EQ(zrk20s_reg_dump(buf.data()), 0);
    EXPECT_EQ(buf[0], 9);
    // The second file starts after the count word, the first header and its 72 words, at index 75.
    // Its header is present although its first read fails.
    EXPECT_EQ(buf[1 + 2 + 72], 45);
    EXPECT_EQ(buf[1 + 2 + 72 + 1], 0x6080);
    // Index 264 is the last data word, register 0x2200 + 31, so the files after the failed one
    // keep their places.
    EXPECT_EQ(buf[264], reg(0x221F));
    EXPECT_EQ(zrk20s_reg_dump(nullptr), -1);
}

TEST_F(Scan, NoiseSenseSetUp) {
    struct Row {
        bool lower_gain;
        uint16_t cycles, gsel;
    } rows[] = {{false, 512, 2 << 3}, {true, 256, 1 << 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lower_gain);
        // The fixture has already been set up once for the test, so it is torn down before each
        // row; otherwise the second row would inherit the first one's registers.
        TearDown();
        SetUp();
        BringUp();
        EXPECT_EQ(zrk20s_configure_noise_sense_mode(r.lower_gain), 0);
        EXPECT_EQ(reg(0x6015), 0);
        EXPECT_EQ(reg(0x6003), 0x0020);
        EXPECT_EQ(reg(0x2200), 0);
        // Only the first and last words of the 32-word and 400-word blocks are sampled, which
        // catches a clear that stops short.
        EXPECT_EQ(reg(0x2200 + 31), 0);
        EXPECT_EQ(reg(0x2000), 0);
        EXPECT_EQ(reg(0x2000 + 399), 0);
        EXPECT_EQ(reg(0x601F), 0x7FFF);
        EXPECT_EQ(reg(0x6020), 0x0001);
        EXPECT_EQ(reg(0x6021), YCFG[0]);
        EXPECT_EQ(reg(0x6036), r.cycles);
        EXPECT_EQ(reg(0x6027), r.gsel);
        if (r.lower_gain) {
            // Address 0x100 is the one the broadcast gain setting uses; 0x0800 | 15 << 5 is
            // 0x09E0, gain 15 with offset 0.
            EXPECT_EQ(analog(0x100), 0x0800 | 15 << 5);
        }
        EXPECT_EQ(pAfeCtx->irq_param.data.buffer_size, 16 * 10);
    }
}

}  // namespace
}  // namespace zrk20s_test
