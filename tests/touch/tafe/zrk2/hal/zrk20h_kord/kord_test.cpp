// ZRK20H Kord microcontroller: the image loaded for each mode, the idle
// hand-over with its reports, touch-to-wake with its re-arm, the stop check
// and the status words.
#include "kord_fixture.h"

namespace kord_test {
namespace {

using Role = Kord::Role;
using Report = Kord::Report;

class KordFirmware : public KordTest {};

// Follows loads(), the model's record of the image kinds written, through idle twice and
// touch-to-wake once.
TEST_F(KordFirmware, EachModeLoadsItsImageOnceAndTheActiveImageComesBack) {
    BringUp();
    EXPECT_EQ(kord_->loads(), (std::vector<uint16_t>{z::kKindActive}));
    EXPECT_EQ(zrk20h.hal_info.fw_version, 0x0101);

    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    EXPECT_EQ(kord_->loaded_kind(), z::kKindIdle);
    ASSERT_EQ(zrk_enter_active_mode(), 0);
    // Leaving idle keeps the idle image; entering again finds it in place.
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    EXPECT_EQ(logged("zrk20h_check_and_load_firmware The right FW has already been loaded"), 1u);
    ASSERT_EQ(zrk_enter_active_mode(), 0);

    ASSERT_EQ(chip->scan.enter_ttw(), 0);
    ASSERT_EQ(chip->scan.exit_ttw(), 0);
    // Leaving idle adds no entry, since the idle image stays in place and serves the second entry.
    // Leaving touch-to-wake does write the active image again, hence the fourth load.
    EXPECT_EQ(kord_->loads(), (std::vector<uint16_t>{z::kKindActive, z::kKindIdle, z::kKindTtwSci,
                                                     z::kKindActive}));
    EXPECT_EQ(kord_->window_violations(), 0u);
}

TEST_F(KordFirmware, AnActiveImageInPlaceIsNotWrittenAgainButTheParametersAre) {
    BringUp();
    ASSERT_EQ(zrk20h_initialize_mcu(), 0);
    EXPECT_EQ(kord_->loads().size(), 1u);
    // BringUp cleared the access log, so these writes come from the second initialisation alone.
    EXPECT_EQ(writes_to(0x6039), (std::vector<uint16_t>{0xA55A, 0x0000}));
    EXPECT_FALSE(writes_to(0x0A01).empty());
}

TEST_F(KordFirmware, AFailedLoadIsNotRecordedSoTheNextModeChangeLoadsAgain) {
    BringUp();
    kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, 5, 1);  // the first image chunk
    EXPECT_NE(zrk20h_check_and_load_firmware(IDLE_FW, true, 2), 0);
    // The retry must run without the injected failure.
    kdv_hook_clear_failures();
    EXPECT_EQ(kord_->loads().size(), 1u);  // the image never got to its kind word

    EXPECT_EQ(zrk20h_check_and_load_firmware(IDLE_FW, true, 2), 0);
    EXPECT_EQ(kord_->loads(), (std::vector<uint16_t>{z::kKindActive, z::kKindIdle}));
    // Had the broken load been recorded as done, the second call would have logged this and
    // written nothing.
    EXPECT_EQ(logged("The right FW has already been loaded"), 0u);
}

TEST_F(KordFirmware, MissingIdleImageKeepsTheHostScanning) {
    std::vector<std::vector<uint16_t>> images = AllImages();
    // The slot stays in the container but is empty, so the other images keep their positions.
    images[1].clear();
    BringUp(images);
    EXPECT_EQ(zrk_enter_idle_mode(), -1);
    EXPECT_EQ(logged("[HAL] : IDLE FW doesn't exist", 3), 1u);
    // Nothing was handed over: the scan was never stopped, the Kord never started.
    EXPECT_TRUE(writes_to(0x6011).empty());
    EXPECT_TRUE(writes_to(0x603E).empty());
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
    EXPECT_EQ(reg(0x6003), 0x0020);
    // All three states at zero mean that the host is scanning; a refused entry must not leave the
    // idle state set.
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    kord_->step();
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
}

TEST_F(KordFirmware, ASingleImageIsWrittenAtStartOnly) {
    // One image carries the kind bits of all three modes, so it answers for each of them.
    DownloadSingle(z::kord_image(z::kKindActive | z::kKindIdle | z::kKindTtwSci));
    // The empty list makes BringUp skip the container download, which leaves the single image in
    // place.
    BringUp({});
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    EXPECT_EQ(kord_->role(), Role::kIdle);
    ASSERT_EQ(zrk_enter_active_mode(), 0);
    ASSERT_EQ(chip->scan.enter_ttw(), 0);
    EXPECT_TRUE(kord_->ttw_armed());
    ASSERT_EQ(chip->scan.exit_ttw(), 0);
    // The role went from idle to touch-to-wake and back to the host without a second write of the
    // image.
    EXPECT_EQ(kord_->loads().size(), 1u);
}

TEST_F(KordFirmware, NoImageAtAllFailsTheStart) {
    // The steps of BringUp are spelled out because it asserts that zrk_init succeeds. Opening
    // works without an image; the start is what fails.
    Configure();
    ASSERT_EQ(zrk_open(), 0);
    EXPECT_EQ(zrk_init(), -1);
    EXPECT_EQ(logged("[HAL] : Kord firmware download failed", 3), 1u);
    EXPECT_TRUE(kord_->loads().empty());
}

class KordIdle : public KordTest {};

TEST_F(KordIdle, EntryHandsTheScanToTheKord) {
    BringUp();
    // Filled before the entry, since entering idle hands this frame over as the baseline. Each
    // cell differs from its neighbours, so a shifted copy shows.
    for (uint16_t i = 0; i < 350; ++i) pAfeCtx->frame.data[i] = static_cast<i16>(0x0100 + i);
    ASSERT_EQ(zrk_enter_idle_mode(), 0);

    EXPECT_EQ(kord_->mode(), sim::Zrk20hScanModel::Mode::kStopped);
    EXPECT_EQ(writes_to(0x6011), (std::vector<uint16_t>{0}));
    // This register holds 0x0020 while the host scans and 0x0200 while the Kord does; the exit
    // tests check the way back.
    EXPECT_EQ(reg(0x6003), 0x0200);
    EXPECT_EQ(reg(0x6008), z::kCmdStartIdle);
    EXPECT_TRUE(kord_->running());
    EXPECT_EQ(kord_->role(), Role::kIdle);
    // Detection mode 5 with the configured threshold-detect bits (0x0800).
    EXPECT_EQ(reg(0x6004), 0x0805);
    const tsc_op_mode_s& op = tsc_config.op_modes[0];
    // All thresholds come from operating point 0, with separate idle pairs for mutual and self
    // capacitance and the button pair in the 0x0B77 area.
    EXPECT_EQ(reg(0x600B), static_cast<uint16_t>(op.mc.idle.pthd));
    EXPECT_EQ(reg(0x600C), static_cast<uint16_t>(op.mc.idle.nthd));
    EXPECT_EQ(reg(0x600D), static_cast<uint16_t>(op.sc.idle.pthd));
    EXPECT_EQ(reg(0x600E), static_cast<uint16_t>(op.sc.idle.nthd));
    EXPECT_EQ(reg(0x0B77), static_cast<uint16_t>(op.mc.button.pthd));
    EXPECT_EQ(reg(0x0B78), static_cast<uint16_t>(op.mc.button.nthd));
    // The last frame became the Kord's baseline, through its window.
    for (uint16_t i = 0; i < 350; ++i) ASSERT_EQ(reg(i), 0x0100 + i) << i;
    EXPECT_EQ(kord_->window_violations(), 0u);
    // Scales bpriod by the idle rate of 30 and limits it to 1023: a bpriod of 10000 gives 300,
    // while 35000 gives 1050 and is held at 1023.
    uint32_t period = uint32_t{tsc_config.sc.idle.bpriod} * 30 / 1000;
    EXPECT_EQ(reg(0x600F), period > 1023 ? 1023 : period);
    // The scan period is 32000 divided by the rate: 1066 at the idle rate of 30, against 266 at
    // the active rate of 120.
    EXPECT_EQ(reg(0x600A), 32000 / 30);

    EXPECT_EQ(States(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(pAfeCtx->scan_interval, 1000000 / 30);
    EXPECT_NE(pAfeCtx->notify & 0x100, 0u);
    EXPECT_FALSE(spi_drv_hook_instance(1).powered);
}

TEST_F(KordIdle, ATouchReportBringsTheFrameAndItsBaselineAndResumesTheHostScan) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    std::vector<uint16_t> frame(350), baseline(350);
    // Frame and baseline start at different values and rise at different steps (3 and 1 per cell),
    // so swapping or shifting them cannot pass.
    for (uint16_t i = 0; i < 350; ++i) frame[i] = static_cast<uint16_t>(0x5000 + 3 * i);
    for (uint16_t i = 0; i < 350; ++i) baseline[i] = static_cast<uint16_t>(0x1000 + i);
    // The 2 asks for two quiet scans first: the next two steps raise no interrupt and the third
    // one reports.
    kord_->script(Report::kTouch, 2, frame, baseline);
    EXPECT_EQ(kord_->step_kord(sim(), 2), 2u);
    EXPECT_FALSE(sim().irq_asserted());  // idle scans without a touch stay silent
    kord_->step_kord();
    ASSERT_EQ(kord_->reports(), 1u);
    const u32 id = pAfeCtx->frame_id;
    Clear();

    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
    // The KordStatus test pairs this data type with the status word 0xF1FA.
    EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, 256);
    for (uint16_t i = 0; i < 350; ++i) {
        ASSERT_EQ(static_cast<uint16_t>(pAfeCtx->frame.tag_data[i]), frame[i]) << i;
        ASSERT_EQ(static_cast<uint16_t>(pAfeCtx->frame.baseline[i]), baseline[i]) << i;
    }
    EXPECT_EQ(pAfeCtx->frame_id, id + 1);
    // The Kord stopped at once and the host scans again at the active rate.
    EXPECT_FALSE(kord_->running());
    // No command was sent: the Kord is stopped without the abort that a waiting exit uses.
    EXPECT_TRUE(writes_to(0x6008).empty());
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(reg(0x6003), 0x0020);
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
    EXPECT_EQ(reg(0x600A), 266);
    EXPECT_EQ(pAfeCtx->scan_interval, 1000000 / 120);
    EXPECT_FALSE(sim().irq_asserted());

    kord_->step();
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
    EXPECT_EQ(pAfeCtx->frame_id, id + 2);
}

TEST_F(KordIdle, AnEarlyWakeUpHoldsTheFrameCountAndResumesTheHostScan) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    kord_->script(Report::kEarlyWake);
    kord_->step_kord();
    const u32 id = pAfeCtx->frame_id;

    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
    EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, 512);
    EXPECT_EQ(pAfeCtx->frame.bEarlyWakeUp, 1);
    // The early wake-up is handed up as a frame but not counted; the id moves on with the next
    // host frame, which also clears the flag.
    EXPECT_EQ(pAfeCtx->frame_id, id);
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
    EXPECT_EQ(reg(0x6003), 0x0020);

    kord_->step();
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
    EXPECT_EQ(pAfeCtx->frame.bEarlyWakeUp, 0);
    EXPECT_EQ(pAfeCtx->frame_id, id + 1);
}

TEST_F(KordIdle, TheKordScansAtTheIdleRateOnTheClock) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    const uint64_t period = kord_->period_ticks();
    // The division is done first, as in the register: 1066 units, not 1066.67, times the ticks per
    // unit.
    ASSERT_EQ(period, uint64_t{32000 / 30} * z::kTicksPerPeriodUnit);
    kord_->script(Report::kEarlyWake, 3);
    // Stepped clock from here on; no driver call waits on it.
    rovo_hook_clock_virtual(true, rovo_sysclock_get_hw_ticks());
    // No time has passed since the clock was taken over, so no scan is due.
    EXPECT_EQ(kord_->poll_kord(), 0u);
    // Three periods give the three quiet scans of the script; the report comes with the fourth.
    rovo_hook_clock_advance(3 * period);
    EXPECT_EQ(kord_->poll_kord(), 3u);
    EXPECT_FALSE(sim().irq_asserted());
    rovo_hook_clock_advance(period);
    EXPECT_EQ(kord_->poll_kord(), 1u);
    EXPECT_EQ(kord_->idle_scans(), 4u);
    // The real clock returns before the driver runs again, because a stepped clock only moves when
    // the test advances it.
    rovo_hook_clock_virtual(false);
    EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
    EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, 512);
}

TEST_F(KordIdle, ExitWithoutWaitStopsTheCpuAtOnce) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    Clear();
    // Without the wait, the CPU control register is cleared directly: no abort command goes out
    // and the register is never polled.
    EXPECT_EQ(chip->scan.exit_idle(false), 0);
    EXPECT_EQ(writes_to(0x603E), (std::vector<uint16_t>{0}));
    EXPECT_TRUE(writes_to(0x6008).empty());
    EXPECT_EQ(reads_of(0x603E), 0u);
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
}

TEST_F(KordIdle, ExitWithWaitAbortsAndWaitsForTheStop) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    kord_->set_stop_delay(2);
    Clear();
    EXPECT_EQ(chip->scan.exit_idle(true), 0);
    EXPECT_EQ(writes_to(0x6008), (std::vector<uint16_t>{z::kCmdAbort}));
    // With a stop delay of 2 the first two polls still find the Kord running and the third finds
    // it stopped.
    EXPECT_EQ(reads_of(0x603E), 3u);
    EXPECT_FALSE(kord_->running());
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
}

TEST_F(KordIdle, RefusedFromTouchToWakeWithoutTouchingTheController) {
    BringUp();
    ASSERT_EQ(chip->scan.enter_ttw(), 0);
    Clear();
    EXPECT_EQ(chip->scan.enter_idle(nullptr), -1);
    EXPECT_EQ(logged("zrk20h_idle_selfcap_Kord Invalid state transition from TTW to idle!", 3), 1u);
    // The state is checked before any register access, so the touch-to-wake watch goes on
    // undisturbed.
    EXPECT_TRUE(sim().access_log().empty());
    EXPECT_EQ(States(), (std::vector<int>{1, 0, 1}));
}

class KordTtw : public KordTest {};

// The way into touch-to-wake and the states expected there. Coming from idle, the idle state stays
// set next to the touch-to-wake state.
struct TtwCase {
    bool from_idle;
    std::vector<int> states;
};

TEST_F(KordTtw, DoubleTapIsReportedAndReArmedFromActiveAndFromIdle) {
    for (const TtwCase& c : {TtwCase{false, {1, 0, 1}}, TtwCase{true, {1, 1, 1}}}) {
        SCOPED_TRACE(c.from_idle ? "from idle" : "from active");
        // Each pass needs a freshly started driver, as the first one leaves its loads and reports
        // behind.
        TearDown();
        SetUp();
        BringUp();
        if (c.from_idle) {
            ASSERT_EQ(zrk_enter_idle_mode(), 0);
        }
        ASSERT_EQ(chip->scan.enter_ttw(), 0);
        EXPECT_EQ(States(), c.states);
        EXPECT_EQ(kord_->loaded_kind(), z::kKindTtwSci);
        EXPECT_TRUE(kord_->ttw_armed());
        EXPECT_EQ(reg(0x6003), 0x0200);
        EXPECT_EQ(reg(0x6008), z::kCmdTtwStart);
        EXPECT_EQ(kord_->mode(), sim::Zrk20hScanModel::Mode::kStopped);

        // Two taps: the second waits for the re-arm of the first report.
        kord_->script(Report::kDoubleTap);
        kord_->script(Report::kDoubleTap);
        // Three steps give just one report, since a report disarms the watch until the driver
        // answers it.
        kord_->step_kord(sim(), 3);
        EXPECT_EQ(kord_->reports(), 1u);
        EXPECT_FALSE(kord_->ttw_armed());
        Clear();
        EXPECT_EQ(TakeInterrupt(), GESTURE_AFE_OUTPUT);
        EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, 32);
        // Handling the gesture re-arms the watch with the continue command; the start command is
        // not sent again.
        EXPECT_EQ(writes_to(0x6008), (std::vector<uint16_t>{z::kCmdTtwContinue}));
        EXPECT_TRUE(kord_->ttw_armed());
        EXPECT_FALSE(sim().irq_asserted());
        // The second tap was still waiting in the script and is reported as soon as the watch is
        // armed.
        kord_->step_kord();
        EXPECT_EQ(kord_->reports(), 2u);
        EXPECT_EQ(TakeInterrupt(), GESTURE_AFE_OUTPUT);

        // Back to host free-run on the active image.
        Clear();
        EXPECT_EQ(chip->scan.exit_ttw(), 0);
        // Unlike a waiting idle exit, which sends the abort command, this exit deactivates the
        // Kord. The Kord has to stand still before the active image can replace the touch-to-wake
        // image.
        EXPECT_EQ(writes_to(0x6008), (std::vector<uint16_t>{z::kCmdDeactivate}));
        EXPECT_EQ(kord_->loaded_kind(), z::kKindActive);
        EXPECT_FALSE(kord_->running());
        EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
        EXPECT_EQ(reg(0x6003), 0x0020);
        kord_->step();
        EXPECT_EQ(TakeInterrupt(), ACTIVE_FRAMES_AFE_OUTPUT);
    }
}

// Without its image the Kord cannot watch: the entry is refused before the
// controller is touched, and the host goes on scanning.
TEST_F(KordTtw, MissingTouchToWakeImageRefusesTheEntryAndTheHostKeepsScanning) {
    std::vector<std::vector<uint16_t>> images = AllImages();
    // Slot 3 holds the touch-to-wake image, and the log message below names that slot number.
    images[3].clear();
    BringUp(images);
    // Taken after the start, so the later comparison shows that the refused entry changed no
    // state.
    const std::vector<int> before = States();
    Clear();
    EXPECT_EQ(chip->scan.enter_ttw(), -1);
    EXPECT_EQ(logged("[HAL] : TTW FW =3 doesn't exist", 3), 1u);
    EXPECT_TRUE(writes_to(z::kRegCpuCtrl).empty());
    EXPECT_TRUE(writes_to(z::kRegScanCommand).empty());
    EXPECT_EQ(States(), before);
    EXPECT_EQ(kord_->role(), Role::kNone);
    EXPECT_EQ(kord_->mode(), sim::Zrk20hScanModel::Mode::kFreeRun);
}

class KordStop : public KordTest {};

TEST_F(KordStop, AKordThatNeverStopsCostsSixtyPollsAndAddsFive) {
    BringUp();
    ASSERT_EQ(zrk_enter_idle_mode(), 0);
    // The Kord keeps running whatever command it is sent, so the check has to end by its poll
    // limit.
    kord_->set_stop_delay(Kord::kNeverStops);
    ASSERT_EQ(chip->mcu.send_command(z::kCmdDeactivate, false), 0);
    Clear();
    EXPECT_EQ(zrk20h_check_kord_deactivated(), 5);
    // Each poll reads the register once and logs the value it found; the error is logged once,
    // after the last poll.
    EXPECT_EQ(reads_of(0x603E), 60u);
    EXPECT_EQ(logged("[HAL] : zrk20h_check_kord_deactivated: cpuctrl = 0x0001", 2), 60u);
    EXPECT_EQ(logged("[HAL] : zrk20h_check_kord_deactivated: cpuctrl not becoming 0", 3), 1u);
}

TEST_F(KordStop, AnIdleImageThatCannotBeLoadedBringsTheHostScanBack) {
    BringUp();
    // A Kord left running that never obeys the deactivate command: the
    // idle image cannot go in.
    ASSERT_EQ(chip->access.write_word(0x603E, 1), 0);
    kord_->set_stop_delay(Kord::kNeverStops);
    // Here the image exists but cannot be written, unlike the missing image, which is refused up
    // front. The driver has to restore the host scan itself.
    EXPECT_EQ(zrk_enter_idle_mode(), -1);
    EXPECT_EQ(logged("zrk20h_check_and_load_firmware Failed to deactivate MCU", 3), 1u);
    EXPECT_EQ(kord_->loads().size(), 1u);
    // The Kord ignored the deactivate command, yet it must not be left running beside the host
    // scan.
    EXPECT_FALSE(kord_->running());
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(reg(0x6003), 0x0020);
    EXPECT_EQ(reg(0x6011), z::kScanFreeRun);
}

TEST(KordStatus, WordsAndTheirDataTypes) {
    struct Row {
        uint16_t word;
        int result;
        uint16_t type;
    };
    for (const Row& r : {Row{0xCAFE, 0, 32}, Row{0xFEED, 0, 64}, Row{0xF1FA, 0, 256},
                         Row{0xDEED, 0, 512}, Row{0x1234, -1, 7}, Row{0x0000, -1, 7}}) {
        // The preset 7 is none of the valid data types, so finding it again shows that an unknown
        // word leaves the output alone.
        uint16_t type = 7;
        EXPECT_EQ(zrk20h_parse_kordstat(&type, r.word), r.result) << std::hex << r.word;
        EXPECT_EQ(type, r.type) << std::hex << r.word;
    }
    // A missing output is an error even with a known status word.
    EXPECT_EQ(zrk20h_parse_kordstat(nullptr, 0xCAFE), -1);
    EXPECT_EQ(zrk20h_GetCoOrds(), 0);
    EXPECT_EQ(zrk20h_update_mcu_param(ZRK20X_MCU_DEBUG, 1), 0);
}

}  // namespace
}  // namespace kord_test
