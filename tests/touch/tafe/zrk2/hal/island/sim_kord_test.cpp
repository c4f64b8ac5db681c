// The island path against the simulated ZRK20S and its Kord in
// touch-to-wake: the test loads the touch-to-wake image and the runtime
// words as the driver's touch-to-wake entry does, starts the Kord through
// the island descriptor's mailbox command, and lets the Kord report.
#include <vector>

#include "controller/zrk20s_kord_sim.h"
#include "hal/zrk_chip_access.h"
#include "island_fixture.h"

namespace island_test {
namespace {

namespace z = sim::zrk20s;
using Kord = sim::Zrk20sKordModel;
using Words = std::vector<uint16_t>;

constexpr uint16_t kChunkWords = 1280;
constexpr uint16_t kIrqEnable = 0x6003;

class SimKord : public IslandTest {
  protected:
    void AttachController() override {
        kord_ = Kord::attach();
        // Out of reset: the reset bit cleared, only the Kord may interrupt.
        ASSERT_EQ(chip_write_word(reg::kStatus, 0xFFFF), 0);
        ASSERT_EQ(chip_write_word(kIrqEnable, st::kKord), 0);
        Words image = z::kord_image(z::kKindTtwSci);
        for (uint16_t at = 0; at < image.size(); at = static_cast<uint16_t>(at + kChunkWords))
            ASSERT_EQ(chip_write(static_cast<uint16_t>(z::kKordIram + at), &image[at], kChunkWords),
                      0);
        ASSERT_EQ(chip_write_word(z::kShmBufferB, reg::kBufB), 0);
        ASSERT_EQ(chip_write_word(z::kShmDcoNmin, 10000), 0);
        ASSERT_EQ(chip_write_word(z::kShmDcoNmax, 30000), 0);
        ASSERT_EQ(zrk20s_uimg.mcu.send_command(kord::kContinue, true), 0);
        ASSERT_TRUE(kord_->running()) << kord_->last_start_refusal();
        ASSERT_EQ(kord_->role(), Kord::Role::kTtw);
        ASSERT_FALSE(sim().irq_asserted());
    }

    // One Kord scan with a report, then the island pass it wakes.
    afe_hal_err ReportAndPass() {
        EXPECT_EQ(kord_->step_kord(sim(), 1), 1u);
        EXPECT_TRUE(sim().irq_asserted());
        Clear();
        return afe_hal_get_spi_data_uimg();
    }
    static bool Delivered() { return frame_data_uimg.type_of_afe_data == AFE_HAL_TTW_DATA; }

    std::shared_ptr<Kord> kord_;
};

TEST_F(SimKord, DoubleTapReachesTheIslandEntryAndReArmsTheKord) {
    kord_->script(Kord::Report::kDoubleTap);
    ASSERT_EQ(ReportAndPass(), AFE_HAL_OK);
    EXPECT_TRUE(Delivered());
    EXPECT_EQ(Taken().AUEDataType, 32);
    EXPECT_EQ(logged("[HAL_UIMG] : DOUBLE_TAP Detected", 2), 1u);
    EXPECT_EQ(WritesAt(reg::kKordCommand), (std::vector<Words>{{kord::kContinue}}));
    EXPECT_TRUE(kord_->ttw_armed());
    EXPECT_FALSE(sim().irq_asserted()) << "the Kord bit was acknowledged";
    EXPECT_EQ(sim().peek(reg::kStatus) & st::kKord, 0);

    // Re-armed, it reports again.
    ForgetTaken();
    kord_->script(Kord::Report::kDoubleTap);
    ASSERT_EQ(ReportAndPass(), AFE_HAL_OK);
    EXPECT_EQ(Taken().AUEDataType, 32);
}

TEST_F(SimKord, GestureFeedGivesThePointsOfItsStrokes) {
    struct Case {
        const char* name;
        bool raw;
    } cases[] = {{"the feed as written", true}, {"strokes the Kord encodes", false}};
    for (const Case& c : cases) {
        ForgetTaken();
        if (c.raw)
            kord_->script_raw_feed({0xF001, 320, 1280, 0x8000, 640, 2560, 0xC001}, 14);
        else
            kord_->script_strokes({{{320, 1280}}, {{640, 2560}}});
        ASSERT_EQ(ReportAndPass(), AFE_HAL_OK) << c.name;
        EXPECT_TRUE(Delivered()) << c.name;
        EXPECT_EQ(Taken().AUEDataType, 64) << c.name;
        EXPECT_EQ(TakenStrokes(), (Words{1, 1})) << c.name;
        EXPECT_EQ(TakenPoints(4), (Words{360, 320, 720, 640})) << c.name;
        EXPECT_EQ(Taken().TTWerr, 0xF001u) << c.name;
        EXPECT_TRUE(kord_->ttw_armed()) << c.name;
    }
}

TEST_F(SimKord, OversizedFeedIsClippedAndStillWalked) {
    Words feed{0xF001};
    for (int i = 0; i < 320; ++i) {
        feed.push_back(640);
        feed.push_back(1280);
    }
    kord_->script_raw_feed(feed, 1300);
    ASSERT_EQ(ReportAndPass(), AFE_HAL_OK);
    EXPECT_EQ(logged("[HAL_UIMG] : zrk20s_GetCoOrds(): FEED_SIZE Exceeds Limit (1204)", 3), 1u);
    EXPECT_EQ(logged("[HAL_UIMG] : zrk20s_GetCoOrds(): Header Mismatch (f001)", 3), 1u);
    EXPECT_TRUE(Delivered());
    EXPECT_EQ(Taken().NoOfStrokes, 0);
    EXPECT_EQ(TakenPoints(2), (Words{360, 640}));
    EXPECT_EQ(pAfeCtx->AUEInfo.FEED_SIZE, ZRK_COORD_BYTES);
}

TEST_F(SimKord, FailedStatusReadLeavesTheReportPending) {
    kord_->fail_status_read_after_report(1);
    kord_->script(Kord::Report::kDoubleTap);
    ASSERT_EQ(ReportAndPass(), AFE_HAL_OK);
    EXPECT_EQ(logged("[HAL_UIMG] : IRQ Status Read Failed", 3), 1u);
    EXPECT_FALSE(Delivered());
    EXPECT_EQ(WritesAt(reg::kStatus).size(), 0u);
    EXPECT_EQ(WritesAt(reg::kKordCommand).size(), 0u);
    EXPECT_FALSE(kord_->ttw_armed());
    EXPECT_NE(sim().peek(reg::kStatus) & st::kKord, 0) << "nothing was acknowledged";
}

// The SPI thread runs the passes: a double tap, then a gesture, each handed
// to the framework and each followed by the continue word.
TEST_F(SimKord, ThreadTakesADoubleTapThenAGesture) {
    AwaitThreadIdle();
    StartThread();
    ASSERT_TRUE(WaitUntil([] { return touch_drv_hook_state().irq_waiters == 1; }));
    kord_->script(Kord::Report::kDoubleTap);
    ASSERT_EQ(kord_->step_kord(sim(), 1), 1u);
    ASSERT_TRUE(WaitUntil([this] { return kord_->ttw_armed(); }));
    kord_->script_strokes({{{320, 1280}}, {{640, 2560}}});
    ASSERT_EQ(kord_->step_kord(sim(), 1), 1u);
    ASSERT_TRUE(WaitUntil([this] { return kord_->ttw_armed(); }));
    PauseThread();
    AwaitThreadIdle();
    EXPECT_EQ(logged("[HAL_UIMG] : DOUBLE_TAP Detected", 2), 1u);
    EXPECT_EQ(Taken().AUEDataType, 64);
    EXPECT_EQ(TakenPoints(4), (Words{360, 320, 720, 640}));
    const std::vector<uint16_t> cmds = kord_->commands();
    EXPECT_EQ(cmds, (Words{kord::kContinue, kord::kContinue, kord::kContinue}));
}

}  // namespace
}  // namespace island_test
