// ZRK21S touch-to-wake under the Kord, end to end: entry from active
// scanning and from idle, the simulated Kord's double tap and stroke feeds
// through the interrupt path, continuing, Kord logging, and the way back.
#include "controller/panel_scenes.h"
#include "controller/ttw_gestures.h"
#include "kord21_fixture.h"

namespace kord21_test {
namespace {

using Report = sim::Zrk21sKordModel::Report;
using Role = sim::Zrk21sKordModel::Role;

class Ttw : public Kord21Test {
  protected:
    // Entered and armed, from active scanning or from idle.
    void Enter(bool from_idle) {
        if (from_idle) {
            ASSERT_EQ(zrk_enter_idle_mode(), 0);
        }
        Clear();
        ASSERT_EQ(chip->scan.enter_ttw(), 0);
        ASSERT_EQ(kord_->role(), Role::kTtw) << kord_->last_start_refusal();
        ASSERT_TRUE(kord_->ttw_armed());
    }
    // The next Kord scan's report through the interrupt path.
    AFEDriverRetType Report1() {
        EXPECT_EQ(kord_->step_kord(), 1u);
        return TakeInterrupt();
    }
};

TEST_F(Ttw, EntryFromActiveOrIdleArmsTheKordAndADoubleTapIsContinued) {
    for (bool from_idle : {false, true}) {
        SCOPED_TRACE(from_idle ? "from idle" : "from active");
        TearDown();
        SetUp();
        BringUp();
        Enter(from_idle);
        EXPECT_EQ(kord_->loads().back(), sim::zrk21s::kFlagTtwSci);
        EXPECT_EQ(held_flags(), sim::zrk21s::kFlagTtwSci);
        EXPECT_EQ(States(), (std::vector<int>{1, 0, 1, 0}));
        EXPECT_EQ(reg(ZRK21S_REG_IRQ_ENABLE), 0x0200);
        EXPECT_EQ(reg(ZRK21S_KORD_IDLE_FLAG), 0);
        EXPECT_EQ(reg(ZRK21S_KORD_MANUAL_THRESHOLD), 0);
        EXPECT_EQ(reg(ZRK21S_KORD_WDOG_RECOVERY), 0);
        EXPECT_EQ(chip->config.get_inuse_scan_mode(), ZRK_TTW_SCAN);
        EXPECT_EQ(logged(from_idle ? "Enter TTW after entering active idle"
                                   : "zrk21s_EnterTTWKord "
                                     "failed"),
                  from_idle ? 1u : 0u);

        kord_->script(Report::kDoubleTap);
        Clear();
        (void)Report1();
        EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, ZRK_MCU_DOUBLE_TAP);
        // The Kord is told to go on watching, without a new start.
        EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND), std::vector<uint16_t>{ZRK21S_KORD_CMD_TTW});
        EXPECT_TRUE(writes_to(ZRK21S_REG_CPUCTRL).empty());
        EXPECT_TRUE(kord_->ttw_armed());
        EXPECT_EQ(kord_->start_refusals(), 0u);
    }
}

TEST_F(Ttw, AStrokeFeedGivesTheScaledPointsAndIsContinued) {
    BringUp();
    zrk21s.config.display2d.tx_count = 16;
    zrk21s.config.display2d.rx_count = 32;
    pAfeCtx->AUEInfo.numRxPixel = 1080;
    pAfeCtx->AUEInfo.numTxPixel = 2160;
    Enter(false);
    kord_->script_feed({0xF001, 1024, 512, 512, 1024, 0xC001, 2048, 4096, 0x8000});
    Clear();
    (void)Report1();
    EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, ZRK_MCU_GESTURE);
    EXPECT_EQ(Points(), (std::vector<uint16_t>{135, 1080, 270, 540, 1080, 2160}));
    EXPECT_EQ(Strokes(), (std::vector<uint16_t>{2, 1}));
    EXPECT_EQ(pAfeCtx->AUEInfo.FEED_SIZE, 12);
    EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND), std::vector<uint16_t>{ZRK21S_KORD_CMD_TTW});
    EXPECT_TRUE(kord_->ttw_armed());

    // Forty stroke ends: the stroke table takes thirty, nothing overflows;
    // the point after the thirtieth end is kept up to the next end.
    std::vector<uint16_t> many = {0xF001};
    for (uint16_t i = 0; i < 40; ++i) {
        many.push_back(static_cast<uint16_t>(50 * i));
        many.push_back(100);
        many.push_back(0x8000);
    }
    kord_->script_feed(many);
    (void)Report1();
    EXPECT_EQ(pAfeCtx->AUEInfo.NoOfStrokes, ZRK_MAX_STROKES);
    EXPECT_EQ(Points().size(), 2u * (ZRK_MAX_STROKES + 1));

    // An oversized announcement is clipped to the feed buffer.
    std::vector<uint16_t> big(ZRK21S_FEED_MAX_BYTES / 2, 0x8000);
    big[0] = 0xF001;
    big[1] = 1024;
    big[2] = 512;
    kord_->script_feed(big, 2000);
    (void)Report1();
    EXPECT_EQ(logged("[HAL] : zrk21s_GetCoOrds FEED_SIZE larger than supported (1204)", 3), 1u);
    EXPECT_EQ(Points(), (std::vector<uint16_t>{135, 1080}));
}

TEST_F(Ttw, ADrawnSymbolReachesTheHostAsItsStrokes) {
    BringUp();
    const afecfg::DemoPanel p = afecfg::Zrk21sDemoPanel();
    pAfeCtx->AUEInfo.numRxPixel = 1000;
    pAfeCtx->AUEInfo.numTxPixel = 1600;
    Enter(false);
    sim::PanelScene scene(p.tx_count, p.rx_count, 3);
    sim::SceneScript script;
    std::string why;
    ASSERT_TRUE(sim::play_named_scene("symbol-x", &scene, false, &script, &why)) << why;
    const std::vector<sim::TtwGesture> g = sim::ttw_gestures(script.contacts);
    ASSERT_FALSE(g.empty());
    ASSERT_EQ(g[0].strokes.size(), 2u);
    kord_->script_strokes(g[0], sim::TtwFeedStyle::kEnded);
    (void)Report1();
    EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, ZRK_MCU_GESTURE);
    EXPECT_EQ(pAfeCtx->AUEInfo.NoOfStrokes, 2);
    // Each stroke's points, in screen pixels of this geometry.
    size_t total = 0;
    for (const auto& s : g[0].strokes) total += s.size();
    EXPECT_EQ(Points().size(), 2 * total);
    EXPECT_EQ(Strokes(), (std::vector<uint16_t>{static_cast<uint16_t>(g[0].strokes[0].size()),
                                                static_cast<uint16_t>(g[0].strokes[1].size())}));
    for (size_t i = 0; i + 1 < Points().size(); i += 2) {
        EXPECT_LE(Points()[i], 1000);
        EXPECT_LE(Points()[i + 1], 1600);
    }
}

TEST_F(Ttw, GestureErrorsAndWatchdogs) {
    BringUp();
    Enter(false);
    const struct {
        uint16_t word;
        uint32_t error;
    } cases[] = {{0xDE01, 1}, {0xDE02, 2}, {0xDE04, 3}};
    for (const auto& c : cases) {
        kord_->script_status(c.word);
        Clear();
        (void)Report1();
        EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, ZRK_MCU_GESTURE_ERROR);
        EXPECT_EQ(pAfeCtx->AUEInfo.MCUTTWerr, c.error);
        // An error is not continued.
        EXPECT_TRUE(writes_to(ZRK21S_REG_MCU_COMMAND).empty());
        ASSERT_EQ(chip->mcu.ttw_continue(), 0);
    }
    // The touch-to-wake watchdog is not a status the parser takes.
    kord_->script_status(0x7BAD);
    (void)Report1();
    EXPECT_GE(logged("KORD: unrecognized value"), 1u);
}

TEST_F(Ttw, LogMasksSetTheControlWordAndLogStatusesAreUnpaused) {
    BringUp();
    chip->mcu.set_idle_ttw_logging_mask(0x3F00);
    Enter(false);
    EXPECT_EQ(reg(ZRK21S_KORD_LOG_CONTROL), 0x001F);
    // The per-frame point's offset in the touch-to-wake layout.
    EXPECT_EQ(reg(ZRK21S_KORD_GESTURE_OFFSET), chip->config.perframegesturedataoffset);
    EXPECT_NE(chip->config.perframegesturedataoffset, 0);
    EXPECT_TRUE(chip->mcu.mcu_logging_enabled);
    Clear();
    (void)Report1();
    EXPECT_EQ(reg(ZRK21S_REG_MCU_STATUS) & 0xDC00, 0xDC00);
    EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, ZRK_MCU_LOGGING);
    EXPECT_EQ(writes_to(ZRK21S_KORD_LOG_UNPAUSE_ADDR),
              std::vector<uint16_t>{ZRK21S_KORD_LOG_UNPAUSE_WORD});

    // Idle logging: 0x0070 gives frames, baseline and the shared memory.
    ASSERT_EQ(chip->scan.exit_ttw(), 0);
    chip->mcu.set_idle_ttw_logging_mask(0x0070);
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    EXPECT_EQ(reg(ZRK21S_KORD_LOG_CONTROL), 0x0023);
}

TEST_F(Ttw, ExitReloadsTheActiveImageAndTheHostScansAgain) {
    BringUp();
    Enter(false);
    Clear();
    ASSERT_EQ(chip->scan.exit_ttw(), 0);
    EXPECT_EQ(kord_->loads().back(), sim::zrk21s::kFlagActive);
    EXPECT_EQ(iram_writes(), whole_image());
    EXPECT_EQ(held_flags(), sim::zrk21s::kFlagActive);
    EXPECT_FALSE(kord_->running());
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(chip->config.get_inuse_scan_mode(), ZRK_NORMAL_SCAN);
    EXPECT_EQ(reg(ZRK21S_REG_SCAN_COMMAND), ZRK21S_SCAN_START);
    EXPECT_EQ(reg(ZRK21S_REG_IRQ_ENABLE) & 0x0020, 0x0020);
    ASSERT_EQ(model_->step(), 1u);
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
}

TEST_F(Ttw, ExitWithoutAnActiveImageStillRestartsTheScan) {
    BringUp();
    Enter(false);
    // The host replaces the firmware with a container that lacks the active image.
    const std::vector<uint8_t> blob = Zrk21sKordContainer({{}, Zrk21sKordImage(2)});
    ASSERT_EQ(prepareToLoadfirmwareIn_init6(1, blob.data(), blob.size()), 0);
    Clear();
    EXPECT_EQ(chip->scan.exit_ttw(), -1);
    EXPECT_EQ(logged("[HAL] : zrk21s_ExitTTWKord ACTIVE FW doesn't exist", 3), 1u);
    EXPECT_TRUE(iram_writes().empty());
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(reg(ZRK21S_REG_SCAN_COMMAND), ZRK21S_SCAN_START);
}

TEST_F(Ttw, AKordThatNeverStopsIsForcedOff) {
    BringUp();
    Enter(false);
    kord_->set_stop_delay(sim::Zrk21sKordModel::kNeverStops);
    Clear();
    (void)chip->scan.exit_ttw();
    EXPECT_EQ(logged("[HAL] : zrk21s_check_kord_deactivated: cpuctrl not becoming 0", 3), 1u);
    EXPECT_EQ(writes_to(ZRK21S_REG_MCU_COMMAND).front(), ZRK21S_KORD_CMD_DEACTIVATE);
    // The forced stop writes the CPU off; the active image then goes in.
    EXPECT_FALSE(kord_->running());
    EXPECT_EQ(kord_->loads().back(), sim::zrk21s::kFlagActive);
    EXPECT_EQ(kord_->iram_violations(), 0u);
}

}  // namespace
}  // namespace kord21_test
