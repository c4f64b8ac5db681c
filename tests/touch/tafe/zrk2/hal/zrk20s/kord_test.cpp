// ZRK20S Kord microcontroller: its parameter blocks, the images it runs in
// each mode, idle partial scanning and touch-to-wake hand-overs, against the
// simulated Kord that checks the start sequence and knows its image by the
// kind word.
#include "hal/zrk20s_uimg.h"
#include "zrk20s_fixture.h"

namespace zrk20s_test {
namespace {

using Role = Kord::Role;
using Report = Kord::Report;

// Follows the Kord from its parameter blocks in shared memory through idle scanning and
// touch-to-wake and back to host scanning. A hand-over stops the host scan, puts the matching
// image in if it is not there yet, and starts the Kord with a command; its report comes back
// through the interrupt and the event step that wake() runs. The three values of States() tell who
// scans: 0,0,0 is the host, 1,1,0 Kord idle and 1,0,1 touch-to-wake. The image tests then take
// images away or keep the Kord from stopping, to show which hand-overs still go through.
class KordBlocks : public Zrk20sTest {};
class KordIdle : public Zrk20sTest {};
class KordTtw : public Zrk20sTest {};
class KordImages : public Zrk20sTest {};

// Distinct pre-classifier and scan values, so every block word shows where
// it came from.
void Distinct(cfgpkt::SubPacket&, cfgpkt::SubPacket& tsc, cfgpkt::SubPacket& pre) {
    // The value tells the entry: 100 + i for this group, 200 + i and 300 + i for the next two. A
    // block word that reads 204 can thus come from entry 0x20004 alone.
    for (uint32_t i = 0; i < 6; ++i)
        Set(pre, cfgpkt::Entry::U16(0x10000 + i, static_cast<uint16_t>(100 + i)));
    for (uint32_t i = 0; i < 11; ++i)
        Set(pre, cfgpkt::Entry::U16(0x20000 + i, static_cast<uint16_t>(200 + i)));
    // The first entry of this group is signed, so it is set apart and the loop below starts at 1.
    Set(pre, cfgpkt::Entry::I16(0x30000, 300));
    for (uint32_t i = 1; i < 5; ++i)
        Set(pre, cfgpkt::Entry::U16(0x30000 + i, static_cast<uint16_t>(300 + i)));
    Set(tsc, cfgpkt::Entry::U16(0x10006, 90));  // gesture active frame rate
    Set(tsc, cfgpkt::Entry::U16(0x10007, 40));  // gesture idle frame rate
    Set(tsc, cfgpkt::Entry::U16(0x30208, 5000));
    Set(tsc, cfgpkt::Entry::U16(0x30209, 3));
    Set(tsc, cfgpkt::Entry::U16(0x40208, 2));
    Set(tsc, cfgpkt::Entry::U16(0x3020c, 6));
}

TEST_F(KordBlocks, ConfigurationAndRuntimeBlocksInSharedMemory) {
    BringUp(Distinct);
    // Stroke entry 2, value 202, is left out on purpose of the list: its word 0x0BFC depends on a
    // switch and has a test of its own below. The shift word packs three packet entries as 6 << 9
    // | 3 << 6 | 2 << 3 = 0x0CD0.
    struct Word {
        uint16_t addr, value;
    } words[] = {
        // double tap: tap, lift, jitter, distance, frames, disqualify
        {0x0B3C, 100},
        {0x0B3D, 101},
        {0x0C03, 102},
        {0x0C04, 103},
        {0x0C05, 104},
        {0x0C06, 105},
        // strokes
        {0x0BFA, 200},
        {0x0BFB, 201},
        {0x0BFD, 203},
        {0x0BFE, 204},
        {0x0BFF, 205},
        {0x0C00, 206},
        {0x0C01, 207},
        {0x0C02, 208},
        {0x0C07, 209},
        {0x0C08, 210},
        // hand biometrics
        {0x0C0A, 300},
        {0x0C0B, 301},
        {0x0C0C, 302},
        {0x0C0D, 303},
        {0x0C0E, 304},
        // frame rates, debug
        {0x0C0F, 40},
        {0x0C10, 90},
        {0x0C09, 1},
        // runtime: limits, wake rate, shifts, period (40 x 5000 / 1000 = 200)
        {0x0B48, kNmin},
        {0x0B49, kNmax},
        {0x0B3B, 40},
        {0x0B44, 6 << 9 | 3 << 6 | 2 << 3},
        {0x0B45, 200},
        // partial-scan words, buffer B, polarity flag, no buttons
        {0x0B4B, 5},
        {0x0B39, 5},
        {0x0B34, 0x03BA},
        {0x0B3A, 0},
        {0x0C16, 0},
        {0x0C14, static_cast<uint16_t>(chip->config.display2d.ycfg[0] & 0x07FF)},
    };
    for (const Word& w : words) EXPECT_EQ(reg(w.addr), w.value) << std::hex << w.addr;
    // Thresholds of the operating point in force.
    EXPECT_EQ(reg(0x0B3E), static_cast<uint16_t>(op_mode->mc.pts.pthd));
    // Thresholds are compared with the operating point and not with fixed numbers; the cast gives
    // the 16-bit pattern a register holds, also for a negative threshold.
    EXPECT_EQ(reg(0x0B40), static_cast<uint16_t>(op_mode->mc.gesture.pthd));
    EXPECT_EQ(reg(0x0B43), static_cast<uint16_t>(op_mode->sc.idle.nthd));
}

TEST_F(KordBlocks, StrokeTimeoutAndDebugWords) {
    BringUp([](cfgpkt::SubPacket&, cfgpkt::SubPacket&, cfgpkt::SubPacket& pre) {
        Set(pre, cfgpkt::Entry::U16(0x20002, 300));
    });
    // For the stroke timeout the value is a switch: 1 writes the configured 300 and 0 writes 1.
    // For the debug word the value is written as it is.
    struct Row {
        zrk20x_mcu_params id;
        uint16_t value;
        uint16_t addr, written;
    } rows[] = {
        {ZRK20X_MCU_STROKE_TIMEOUT, 0, 0x0BFC, 1},
        {ZRK20X_MCU_STROKE_TIMEOUT, 1, 0x0BFC, 300},
        {ZRK20X_MCU_DEBUG, 0, 0x0C09, 0},
        {ZRK20X_MCU_DEBUG, 7, 0x0C09, 7},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(zrk20s_update_mcu_param(r.id, r.value), 0);
        EXPECT_EQ(reg(r.addr), r.written);
    }
}

TEST(KordStatus, UnknownWordsLeaveTheTypeAlone) {
    // A preset that is none of the expected results, so a parser that wrote to the type on failure
    // would be noticed.
    uint16_t type = 7;
    EXPECT_EQ(zrk20s_parse_kordstat(&type, 0xDE01), -1);
    EXPECT_EQ(type, 7);
    // A null target is refused even though the word itself is a known one.
    EXPECT_EQ(zrk20s_parse_kordstat(nullptr, 0xCAFE), -1);
    // The four report words of the interrupt map.
    const uint16_t words[] = {0xCAFE, 0xFEED, 0xF1FA, 0xDEED};
    const uint16_t types[] = {ZRK_MCU_DOUBLE_TAP, ZRK_MCU_GESTURE, ZRK_MCU_IDLE_EXIT_FRAME,
                              ZRK_MCU_EARLY_WAKEUP};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(zrk20s_parse_kordstat(&type, words[i]), 0);
        EXPECT_EQ(type, types[i]);
    }
}

TEST_F(KordIdle, EntryHandsThePartialScanToTheKord) {
    struct Row {
        const char* what;
        Edit edit;
        // The expected scan mode word at 0x6015, which differs between a split and an unsplit
        // sensor.
        uint16_t tsimod;
    } rows[] = {
        {"no split scan", nullptr, 0x5001},
        {"split scan",
         [](cfgpkt::SubPacket& sensor, cfgpkt::SubPacket&, cfgpkt::SubPacket&) {
             Set(sensor, cfgpkt::Entry::U16(0x10006, 0x8005));
         },
         0xA001},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        BringUp(r.edit);
        // Set by hand after the start, so that 90 at 0x0C11 can only have been written by the idle
        // entry.
        chip->scan.idle_to_active_scan_rate = 90;
        EXPECT_EQ(zrk20s_idle_partial_Kord(nullptr), 0);
        EXPECT_EQ(reg(0x6015), r.tsimod);
        EXPECT_EQ(reg(0x6016), 0);
        EXPECT_EQ(reg(0x6003), 0x0200);
        EXPECT_EQ(reg(0x6004), 0x0400);
        // 32000 / 30 = 1066, against 266 at the active rate of 120.
        EXPECT_EQ(reg(0x600B), 32000 / 30);  // the idle rate
        EXPECT_EQ(reg(0x0C11), 90);
        EXPECT_EQ(States(), std::vector<int>({1, 1, 0}));
        // The first load belongs to the start; the idle entry adds one more.
        EXPECT_EQ(model_->loads(), std::vector<uint16_t>({z::kKindActive, z::kKindIdle}));
        EXPECT_TRUE(model_->running()) << model_->last_start_refusal();
        EXPECT_EQ(model_->role(), Role::kIdle);
        EXPECT_EQ(model_->start_refusals(), 0u);
        // The interrupt must be left enabled, because the Kord's report reaches the host through
        // it.
        EXPECT_EQ(touch_drv_hook_state().irq_enabled, true);
    }
}

TEST_F(KordIdle, ATouchReportWakesTheHostScanBack) {
    BringUp();
    ASSERT_EQ(zrk20s_idle_partial_Kord(nullptr), 0);
    // The scripted touch is posted when the Kord is stepped; 0xF1FA is the idle response word of
    // the interrupt map.
    model_->script(Report::kTouch);
    ASSERT_EQ(model_->step_kord(), 1u);
    ASSERT_EQ(reg(0x600A), 0xF1FA);
    OutFrame out;
    const Wake w = wake(&out);
    ASSERT_EQ(w.wait, kWaitIrq);
    // The touch that ends the idle scan is handed on as an ordinary active frame, so the caller
    // needs no separate case for it.
    EXPECT_EQ(w.event, ACTIVE_FRAMES_AFE_OUTPUT);
    // The Kord let go and the host scans again, free-running.
    EXPECT_FALSE(model_->running());
    EXPECT_EQ(States(), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(reg(0x6015), 1);
    EXPECT_EQ(reg(0x6016), 0x009F);
    EXPECT_EQ(reg(0x6003), 0x0020);
    EXPECT_EQ(reg(0x600B), 266);
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kFreeRun);
    // One more frame is taken to show that the restarted scan delivers and does not merely look
    // set up.
    TakeFrame(&out);
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
}

TEST_F(KordIdle, ExitWithWaitAbortsAndPolls) {
    BringUp();
    ASSERT_EQ(zrk20s_idle_partial_Kord(nullptr), 0);
    Clear();
    // With true the call sends the abort and then reads the control word 0x6047 until the Kord has
    // stopped, so it is already halted on return.
    EXPECT_EQ(zrk20s_active_kord(true), 0);
    EXPECT_EQ(writes_to(0x6009), std::vector<uint16_t>({0x000F}));
    EXPECT_GE(reads_of(0x6047), 1u);
    EXPECT_FALSE(model_->running());
    EXPECT_EQ(States(), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kFreeRun);
}

TEST_F(KordIdle, ASecondEntryDoesNotLoadOrDeactivateAgain) {
    BringUp();
    ASSERT_EQ(zrk20s_idle_partial_Kord(nullptr), 0);
    // Leaving idle stops the Kord but keeps the idle image in its memory, which is why the second
    // entry needs no load.
    ASSERT_EQ(zrk20s_active_kord(false), 0);
    Clear();
    ASSERT_EQ(zrk20s_idle_partial_Kord(nullptr), 0);
    EXPECT_EQ(model_->loads().size(), 2u);
    // The start command alone: a Kord that is already stopped gets no 0xF00F deactivation first.
    EXPECT_EQ(writes_to(0x6009), std::vector<uint16_t>({0x0001}));
    EXPECT_TRUE(model_->running());
}

TEST_F(KordIdle, RefusedFromTouchToWakeWithoutTouchingTheController) {
    BringUp();
    ASSERT_EQ(zrk20s_EnterTTWKord(), 0);
    Clear();
    EXPECT_EQ(zrk20s_idle_partial_Kord(nullptr), -1);
    // The refusal rests on the driver's own state, so the running touch-to-wake scan is not
    // disturbed.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(logged("[HAL] : [ZRK20X] Invalid state transition! , Trying to enter idle when chip "
                     "is already in TTW!",
                     3),
              1u);
    EXPECT_EQ(model_->role(), Role::kTtw);
}

TEST_F(KordIdle, SetUpWordsAndTheCappedBaselinePeriod) {
    BringUp([](cfgpkt::SubPacket&, cfgpkt::SubPacket& tsc, cfgpkt::SubPacket&) {
        Set(tsc, cfgpkt::Entry::U16(0x3020b, 50000));  // stored, though beyond its row
        Set(tsc, cfgpkt::Entry::U16(0x3020c, 2));
        Set(tsc, cfgpkt::Entry::U16(0x30204, 3));
        Set(tsc, cfgpkt::Entry::U16(0x40203, 4));
    });
    // 170 words, the size of a whole frame: 17 rows of 10. The rising values show that both the
    // first and the last word land in place.
    std::vector<int16_t> baseline(170);
    for (size_t i = 0; i < baseline.size(); ++i) baseline[i] = static_cast<int16_t>(400 + i);
    EXPECT_EQ(zrk20s_idle_setup(baseline.data(), baseline.size(), 0x0003), 0);
    EXPECT_EQ(reg(0x6014), 1023);  // 30 x 50,000 / 1000 = 1,500, capped
    // Three shifts packed into one word, each from its own packet entry: 2 << 9 | 3 << 6 | 4 << 3
    // = 1248.
    EXPECT_EQ(reg(0x6005), 2 << 9 | 3 << 6 | 4 << 3);
    // The last argument is ORed with the fixed bit 0x0400.
    EXPECT_EQ(reg(0x6004), 0x0403);
    EXPECT_EQ(reg(0x600C), static_cast<uint16_t>(op_mode->mc.idle.pthd));
    EXPECT_EQ(reg(0x6013), static_cast<uint16_t>(op_mode->mc.pts.pthd));
    EXPECT_EQ(reg(0x0774), 400);
    EXPECT_EQ(reg(0x0774 + 169), 569);
    // A baseline longer than the buffer stops at the buffer's end.
    std::vector<int16_t> huge(4000, 7);
    Clear();
    EXPECT_EQ(zrk20s_idle_setup(huge.data(), huge.size(), 0), 0);
    size_t words = 0;
    // The window is as wide as the input, so words written past the buffer would be counted too;
    // 0x03BA, or 954, is the length of one buffer.
    for (const auto& [a, v] : writes())
        if (a >= 0x0774 && a < 0x0774 + 4000) ++words;
    EXPECT_EQ(words, 0x03BAu);
}

TEST_F(KordTtw, DoubleTapFromActiveIsReportedAndReArmed) {
    BringUp();
    Clear();
    ASSERT_EQ(zrk20s_EnterTTWKord(), 0);
    EXPECT_EQ(model_->loads().back(), z::kKindTtwPsi);
    EXPECT_EQ(reg(0x6016), 0);
    EXPECT_EQ(reg(0x6003), 0x0200);
    EXPECT_TRUE(model_->running()) << model_->last_start_refusal();
    EXPECT_EQ(model_->role(), Role::kTtw);
    EXPECT_TRUE(model_->ttw_armed());
    EXPECT_EQ(States(), std::vector<int>({1, 0, 1}));
    EXPECT_EQ(chip->config.inusescanmode, ZRK_TTW_SCAN);
    EXPECT_EQ(touch_drv_hook_state().irq_enabled, true);

    // The second round shows that the re-arm after the first tap really works, since a Kord left
    // disarmed would report nothing more.
    for (int tap = 0; tap < 2; ++tap) {
        SCOPED_TRACE(tap);
        model_->script(Report::kDoubleTap);
        ASSERT_EQ(model_->step_kord(), 1u);
        ASSERT_FALSE(model_->ttw_armed());
        // Drops the writes of the entry, so that the command counted below belongs to the handling
        // of this tap.
        Clear();
        const Wake w = wake();
        ASSERT_EQ(w.wait, kWaitIrq);
        EXPECT_EQ(w.event, GESTURE_AFE_OUTPUT);
        EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, ZRK_MCU_DOUBLE_TAP);
        // Continued with the command alone, no new start sequence.
        EXPECT_EQ(writes_to(0x6009), std::vector<uint16_t>({0x0032}));
        EXPECT_TRUE(writes_to(0x6047).empty());
        EXPECT_TRUE(model_->ttw_armed());
    }
}

// The feed's length cannot be read: the previous gesture's points must not
// be handed on as this one's, and the Kord still goes on.
int (*real_read)(u16, u16*, u16) = nullptr;
int FailFeedSize(u16 addr, u16* words, u16 n) {
    // Fails the one register with status 3, which must turn up in the log; other reads go through,
    // so the gesture is still recognised. real_read has to be set before this function is put in
    // place.
    if (addr == ZRK20S_UIMG_REG_FEED_SIZE) return 3;
    return real_read(addr, words, n);
}

TEST_F(KordTtw, AGestureWhoseFeedCannotBeReadIsNotHandedOn) {
    BringUp();
    ASSERT_EQ(zrk20s_EnterTTWKord(), 0);
    // A first gesture is read in full, so that stale points and a stale data type exist for the
    // second one to hand on by mistake.
    model_->script_strokes({{{320, 1280}}, {{640, 2560}}});
    ASSERT_EQ(model_->step_kord(), 1u);
    Wake w = wake();
    ASSERT_EQ(w.event, GESTURE_AFE_OUTPUT);
    ASSERT_EQ(pAfeCtx->AUEInfo.AUEDataType, ZRK_MCU_GESTURE);

    model_->script_strokes({{{100, 100}}});
    ASSERT_EQ(model_->step_kord(), 1u);
    Clear();
    real_read = zrk20s_uimg.access.chip.read;
    zrk20s_uimg.access.chip.read = FailFeedSize;
    w = wake();
    // Put back before the checks, so that whatever runs after this wake reads the feed normally
    // again.
    zrk20s_uimg.access.chip.read = real_read;
    EXPECT_NE(w.event, GESTURE_AFE_OUTPUT);
    // The data type of the first gesture is cleared, not just left unannounced.
    EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, 0);
    EXPECT_EQ(logged("Gesture Feed Read Failed (3)"), 1u);
    EXPECT_EQ(writes_to(0x6009), std::vector<uint16_t>({0x0032}));
    EXPECT_TRUE(model_->ttw_armed());
}

TEST_F(KordTtw, EntryFromIdleDeactivatesTheIdleKordFirst) {
    BringUp();
    ASSERT_EQ(zrk20s_idle_partial_Kord(nullptr), 0);
    Clear();
    ASSERT_EQ(zrk20s_EnterTTWKord(), 0);
    // The order matters: the Kord still runs the idle image and has to be deactivated before the
    // touch-to-wake image replaces it and is started.
    EXPECT_EQ(writes_to(0x6009), std::vector<uint16_t>({0xF00F, 0x0032}));
    EXPECT_EQ(
        logged("[HAL] : Enter TTW after entering active idle, and dont call zrk20s_suspend", 2),
        1u);
    EXPECT_EQ(model_->loads().back(), z::kKindTtwPsi);
    EXPECT_EQ(model_->role(), Role::kTtw);
    EXPECT_EQ(States(), std::vector<int>({1, 0, 1}));
}

TEST_F(KordTtw, ExitLoadsTheActiveImageAndScansFreeRunning) {
    BringUp();
    ASSERT_EQ(zrk20s_EnterTTWKord(), 0);
    Clear();
    EXPECT_EQ(zrk20s_ExitTTWKord(), 0);
    EXPECT_EQ(writes_to(0x6009), std::vector<uint16_t>({0xF00F}));
    EXPECT_FALSE(model_->running());
    // Unlike leaving idle, leaving touch-to-wake brings the active image back.
    EXPECT_EQ(model_->loads().back(), z::kKindActive);
    EXPECT_EQ(States(), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(chip->config.inusescanmode, ZRK_NORMAL_SCAN);
    EXPECT_EQ(reg(0x6015), 1);
    EXPECT_EQ(reg(0x6003), 0x0020);
    EXPECT_EQ(reg(0x6016), 0x009F);
    OutFrame out;
    TakeFrame(&out);
}

TEST_F(KordImages, ASingleImageIsNeverLoadedAgainButTheKordStillStopsBeforeEachChange) {
    // One image carries all three kind bits, so it serves each mode and no change of mode has a
    // reason to load another.
    DownloadSingle(z::kord_image(z::kKindActive | z::kKindIdle | z::kKindTtwPsi, 0x0300));
    BringUp(nullptr, {});
    ASSERT_EQ(model_->loads().size(), 1u);
    ASSERT_EQ(zrk20s_idle_partial_Kord(nullptr), 0);
    ASSERT_EQ(zrk20s_EnterTTWKord(), 0);
    ASSERT_EQ(zrk20s_ExitTTWKord(), 0);
    EXPECT_EQ(model_->loads().size(), 1u);
    // In order: idle start, deactivation before touch-to-wake, touch-to-wake start, deactivation
    // on the way back to the host. The stops stay although nothing is loaded between them.
    EXPECT_EQ(model_->commands(), std::vector<uint16_t>({0x0001, 0xF00F, 0x0032, 0xF00F}));
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kFreeRun);
}

// Without an idle image, or with one that cannot go in, the idle entry
// answers -1 or the failure but still hands the scan over: the Kord runs on
// the image it holds, which serves no idle scan, so nothing is reported.
TEST_F(KordImages, AnIdleEntryWithoutItsImageStillStartsTheKordOnTheImageItHolds) {
    BringUp(nullptr, {z::kord_image(z::kKindActive), {}, z::kord_image(z::kKindTtwPsi), {}});
    EXPECT_EQ(zrk20s_idle_partial_Kord(nullptr), -1);
    EXPECT_EQ(logged("[HAL] : IDLE FW doesn't exist", 3), 1u);
    EXPECT_EQ(model_->loads().size(), 1u);
    EXPECT_EQ(model_->commands(), std::vector<uint16_t>({0x0001}));
    EXPECT_TRUE(model_->running()) << model_->last_start_refusal();
    // The image still in the Kord is the active one, whose kind word lacks the idle bit, so the
    // Kord runs without a role.
    EXPECT_EQ(model_->role(), Kord::Role::kNone);
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kStopped);
    EXPECT_EQ(States(), std::vector<int>({1, 1, 0}));
    EXPECT_EQ(reg(0x6003), 0x0200);
    model_->script(Kord::Report::kTouch);
    // Four steps with a touch scripted give no report at all, so in this state the interrupt does
    // not come.
    EXPECT_EQ(model_->step_kord(sim(), 4), 0u);
    // Back to host scanning as from any idle scan.
    EXPECT_EQ(zrk20s_active_kord(true), 0);
    EXPECT_FALSE(model_->running());
    EXPECT_EQ(States(), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kFreeRun);
}

TEST_F(KordImages, AMissingTouchToWakeImageRefusesTheHandOverAndTheHostKeepsScanning) {
    struct Row {
        const char* what;
        std::vector<std::vector<uint16_t>> images;
        std::function<int()> enter;
        const char* message;
    } rows[] = {
        {"no touch-to-wake image",
         {z::kord_image(z::kKindActive), z::kord_image(z::kKindIdle), {}, {}},
         [] { return zrk20s_EnterTTWKord(); },
         "[HAL] : TTW FW =2 doesn't exist"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        BringUp(nullptr, r.images);
        EXPECT_EQ(r.enter(), -1);
        EXPECT_EQ(logged(r.message, 3), 1u);
        // The image is looked for before the host scan is stopped, so a refusal leaves the scan
        // running. The idle entry without its image behaves differently and hands over all the
        // same.
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(States(), std::vector<int>({0, 0, 0}));
        EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kFreeRun);
        EXPECT_FALSE(model_->running());
    }
}

TEST_F(KordImages, AKordThatNeverStopsCostsSixtyPollsAndTheLoadIsSkipped) {
    BringUp();
    ASSERT_EQ(zrk20s_EnterTTWKord(), 0);
    model_->set_stop_delay(Kord::kNeverStops);
    // The command goes out directly, without the driver's exit path, so that the polling can be
    // tested alone on a Kord that was told to stop and does not.
    ASSERT_EQ(chip->mcu.send_command(0xF00F, false), 0);
    Clear();
    // The time-out has the status 5. Each of the sixty polls logs the control word once, and the
    // final error is logged a single time.
    EXPECT_EQ(zrk20s_check_kord_deactivated(), 5);
    EXPECT_EQ(reads_of(0x6047), 60u);
    EXPECT_EQ(logged("[HAL] : zrk20s_check_kord_deactivated: cpuctrl = 0x0001", 2), 60u);
    EXPECT_EQ(logged("[HAL] : zrk20s_check_kord_deactivated: cpuctrl not becoming 0", 3), 1u);
    // Leaving touch-to-wake: the Kord that does not stop is halted before
    // the active image goes in; the time-out is reported and the host
    // scans again.
    Clear();
    EXPECT_EQ(zrk20s_ExitTTWKord(), 5);
    // Writing 0 to the control word is the forced halt; without it the image would be changed
    // under a running Kord.
    EXPECT_EQ(writes_to(0x6047), std::vector<uint16_t>({0}));
    EXPECT_FALSE(model_->running());
    EXPECT_EQ(model_->loads().back(), z::kKindActive);
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kFreeRun);
}

TEST_F(KordImages, AnIdleImageThatCannotGoInStillHandsTheScanOver) {
    BringUp();
    // A Kord left running that never obeys the deactivate command.
    ASSERT_EQ(zrk20s_stop_scan(), 0);
    // Starts the Kord on the active image while the driver still believes the host is scanning, so
    // the idle entry meets a running Kord it must deactivate.
    ASSERT_EQ(zrk20s_mcu_send_command(0x0001, true), 0);
    ASSERT_TRUE(model_->running()) << model_->last_start_refusal();
    model_->set_stop_delay(Kord::kNeverStops);
    const int r = zrk20s_idle_partial_Kord(nullptr);
    EXPECT_NE(r, 0);
    // Tested as bits and not for equality, because the result may combine the time-out with the
    // status of a later step.
    EXPECT_EQ(r & 5, 5) << "the deactivation time-out";
    // Still just the load of the start: the idle image did not go in, yet the states and the
    // interrupt mask below are those of a finished hand-over.
    EXPECT_EQ(model_->loads().size(), 1u);
    EXPECT_EQ(States(), std::vector<int>({1, 1, 0}));
    EXPECT_EQ(reg(0x6003), 0x0200);
    EXPECT_EQ(logged("[HAL] : failed to add message (", 3), 1u);
    // Halted, then started again on the active image it holds: no idle scan.
    EXPECT_TRUE(model_->running());
    EXPECT_EQ(model_->role(), Kord::Role::kNone);
}

}  // namespace
}  // namespace zrk20s_test
