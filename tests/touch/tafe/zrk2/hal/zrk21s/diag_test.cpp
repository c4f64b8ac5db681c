// ZRK21S diagnostics against the simulated controller: the register dump,
// the noise-sensing set-up, the AFE test-mode bracket with the controller's
// self-capacitance pause, and stopping the scan for a test and back.
#include <stdint.h>

#include <atomic>
#include <vector>

#include "zrk21s_fixture.h"

namespace zrk21s_test {
namespace {

// Brings the simulated ZRK21S up to a running scan, calls the driver's diagnostics through
// chip->test and chip->scan, and checks both sides: registers and mode in the model, flags and
// masks in pAfeCtx and zrk21s. In between, model_->step() has the controller produce frames and
// wake() plays the driver thread that takes the interrupt. The driver state is global, so the
// tests that repeat the whole bring-up end each pass with TearDown() and SetUp(), which also
// leaves a fixture for the framework's own TearDown().
class Diag : public Zrk21sTest {};

// The dump is one word with the number of files, then the files back to back, each with a two-word
// header (count, first address) and its data. The header positions follow from that: file 1 starts
// at word 1 and holds 84 words, so file 2 starts at 1 + 2 + 84 = 87. The last file ends at word
// 230 + 2 + 63 = 295.
TEST_F(Diag, RegisterDumpLayout) {
    BringUp();
    // A different value in each offset word lets the ninth file show a shifted or repeated read,
    // which a memory of equal words would hide.
    for (uint16_t i = 0; i < 64; ++i)
        sim().poke(static_cast<uint16_t>(ZRK21S_MEM_MC_OFFSET + i),
                   static_cast<uint16_t>(0xA000 + i));
    constexpr uint16_t kGuard = 0x5A5A;
    // Eight guard words past the end catch a dump that writes beyond its stated size.
    std::vector<u16> buf(ZRK21S_REG_DUMP_WORDS + 8, kGuard);
    const size_t transactions = sim().transaction_count();
    ASSERT_EQ(chip->test.reg_dump(buf.data()), 0);
    EXPECT_GT(sim().transaction_count(), transactions);
    EXPECT_EQ(buf[0], 9);
    struct File {
        size_t header;  // word of the file's header
        u16 count, first;
        // Selects where the expected value is read from: the register space or the separate analog
        // space, whose addresses overlap in form but not in content.
        enum { kReg, kAnalog } kind;
    } files[] = {
        {1, 84, 0x6000, File::kReg},      {87, 31, 0x6080, File::kReg},
        {120, 44, 0x0044, File::kAnalog}, {166, 44, 0x0084, File::kAnalog},
        {212, 2, 0x002C, File::kAnalog},  {216, 4, 0x0034, File::kAnalog},
        {222, 2, 0x0038, File::kAnalog},  {226, 2, 0x003C, File::kAnalog},
        {230, 64, 0x2200, File::kReg},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.first);
        EXPECT_EQ(buf[f.header], f.count);
        EXPECT_EQ(buf[f.header + 1], f.first);
        for (u16 i = 0; i < f.count; ++i) {
            const u16 at = static_cast<u16>(f.first + i);
            // The product ID and the calibration control answer for themselves;
            // the analog reads after file 1 move the analog address.
            if (at == 0x6000 || at == 0x602C || at == 0x602E || at == 0x6030) continue;
            // The expected words are peeked after the dump, so this comparison holds only for
            // registers that the dump itself leaves unchanged.
            const u16 want = f.kind == File::kReg ? reg(at) : analog(at);
            ASSERT_EQ(buf[f.header + 2 + i], want) << std::hex << at;
        }
    }
    EXPECT_EQ(buf[3], 0x00B3);
    // File 1 data starts at word 3 with address 0x6000, so 0x6053 lands at word 3 + 0x53 = 86, the
    // last word before the header of file 2.
    EXPECT_EQ(buf[3 + 0x53], 0x2000) << "0x6053";
    EXPECT_EQ(buf[89], 0x0300) << "first receiver calibration result";
    EXPECT_EQ(buf[232], 0xA000) << "file 9 data from word 232";
    EXPECT_EQ(buf[295], 0xA03F) << "to word 295";
    for (size_t i = ZRK21S_REG_DUMP_WORDS; i < buf.size(); ++i) EXPECT_EQ(buf[i], kGuard) << i;
    EXPECT_EQ(logged("ZRK21S register dump!", 2), 1u);
    // A null buffer is refused with -1. It comes after the log check, so it cannot affect the
    // count of dump messages.
    EXPECT_EQ(chip->test.reg_dump(nullptr), -1);
}

// The lower setting reduces cycles, gain selection and receiver words, while the other pass must
// leave those three as bring-up set them. The rest of the set-up is the same in both.
TEST_F(Diag, NoiseSensingSetUp) {
    for (bool lower : {false, true}) {
        SCOPED_TRACE(lower);
        BringUp();
        // Taken before the mode change, as the reference for the pass that must not touch them.
        const uint16_t cycles = reg(ZRK21S_REG_MC_CYCLES), gsel = reg(ZRK21S_REG_AFECFG);
        const uint16_t lna = analog(zrk21s_analog_rx_base(3));
        zrk21s.config.update_inuse_param(ZRK_NOISE_SCAN);
        ASSERT_EQ(chip->test.set_noise_sense_mode(lower), 0);
        // 160 words: the background line that makes the buffer (16 + 1) * 10 = 170 words after
        // bring-up is left out.
        EXPECT_EQ(pAfeCtx->irq_param.data.buffer_size, 16 * 10);
        EXPECT_EQ(reg(ZRK21S_REG_SCAN_MODE), 0) << "single shots";
        // Starts as ones, so the zeros checked below have to come from the controller's polarity
        // memory and not from the vector's own initial value.
        std::vector<uint16_t> ram(ZRK21S_POLARITY_WORDS, 1);
        sim().peek_block(ZRK21S_MEM_POLARITY, ram.data(), ram.size());
        for (uint16_t w : ram) ASSERT_EQ(w, 0);
        EXPECT_EQ(reg(ZRK21S_REG_XCFG), 0x7FFF);
        EXPECT_EQ(reg(ZRK21S_REG_XCFG + 1), 0x0001);
        EXPECT_EQ(reg(ZRK21S_KORD_XCFG), 0x7FFF);
        EXPECT_EQ(reg(ZRK21S_REG_YCFG), YCFG[0]);
        if (lower) {
            // The register holds cycles times 32, so 8 cycles read as 256, against 512 for the 16
            // cycles of bring-up.
            EXPECT_EQ(reg(ZRK21S_REG_MC_CYCLES), 8 * 32);
            EXPECT_EQ(reg(ZRK21S_REG_AFECFG), 1 << 3);
            for (unsigned i = 0; i < 22; ++i)
                EXPECT_EQ(analog(zrk21s_analog_rx_base(i)), 0x0200 | 15 << 5) << i;
        } else {
            EXPECT_EQ(reg(ZRK21S_REG_MC_CYCLES), cycles);
            EXPECT_EQ(reg(ZRK21S_REG_AFECFG), gsel);
            EXPECT_EQ(analog(zrk21s_analog_rx_base(3)), lna);
        }
        // A single shot of noise: the controller scans once and stops.
        ASSERT_EQ(zrk21s_start_scan(false), 0);
        // Three frames are offered and one is made, which shows that the start was a single shot;
        // a free-running scan would have returned 3.
        EXPECT_EQ(model_->step(sim(), 3), 1u);
        EXPECT_EQ(reg(0x6001) & 0x0001, 0);
        EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
        TearDown();
        SetUp();
    }
}

// Follows one whole bracket: enable, a pause taken by the driver thread, two releases through the
// update, then disable. The order matters because a paused controller makes no frames until it is
// released.
TEST_F(Diag, TestBracketPausesAndReleasesTheScan) {
    BringUp();
    const u16 error_mask = pAfeCtx->irq_param.status.error_mask;
    ASSERT_TRUE(zrk21s.config.use_special_read_mode);
    // In this flag true means that the pause has been taken and false that one is still awaited.
    // It is set here so that the check after the enable proves the enable cleared it.
    pAfeCtx->irq_pause_not_proc = true;

    ASSERT_EQ(chip->test.enable_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
    EXPECT_EQ(reg(ZRK21S_REG_SCAN_MODE) & 0x0800, 0x0800);
    EXPECT_EQ(reg(ZRK21S_REG_IRQ_ENABLE) & 0x1000, 0x1000);
    EXPECT_EQ(pAfeCtx->irq_param.status.error_mask & 0x1000, 0) << "a pause is no error";
    EXPECT_FALSE(pAfeCtx->irq_pause_not_proc);
    EXPECT_FALSE(zrk21s.config.use_special_read_mode);

    // The controller pauses after the frame and raises its pause interrupt.
    pAfeCtx->Testing = 1;
    // Three frames are asked for, but the controller pauses after the first, so the count is 1.
    ASSERT_EQ(model_->step(sim(), 3), 1u);
    EXPECT_TRUE(model_->paused());
    // Bit 0 says that a scan is active and bit 12 that it is paused; a paused scan has both set.
    EXPECT_EQ(reg(0x6001) & 0x1001, 0x1001);
    // The interrupt line is active low, so 0 means that the pause is being signalled.
    EXPECT_EQ(sim().irq_level(), 0);
    EXPECT_EQ(model_->step(), 0u) << "no frame while paused";
    const Wake w = wake();
    EXPECT_EQ(w.wait, kWaitIrq);
    EXPECT_TRUE(pAfeCtx->irq_pause_not_proc) << "the pause was taken";

    // The update releases it; the next frame pauses again.
    ASSERT_EQ(chip->test.update_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
    EXPECT_FALSE(pAfeCtx->irq_pause_not_proc);
    EXPECT_FALSE(model_->paused());
    EXPECT_EQ(reg(0x6001) & 0x1000, 0);
    EXPECT_EQ(model_->step(sim(), 3), 1u);
    EXPECT_TRUE(model_->paused());
    // The second pause is released before the disable, since the two frames expected at the end
    // need a controller that is not held.
    ASSERT_EQ(chip->test.update_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
    pAfeCtx->Testing = 0;

    ASSERT_EQ(chip->test.disable_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
    EXPECT_EQ(reg(ZRK21S_REG_SCAN_MODE) & 0x0800, 0);
    EXPECT_EQ(reg(ZRK21S_REG_IRQ_ENABLE) & 0x1000, 0);
    // The disable sets bit 12 in the mask and does not put the earlier value back: the 0x2D00 of a
    // demo bring-up becomes 0x3D00.
    EXPECT_EQ(pAfeCtx->irq_param.status.error_mask, error_mask | 0x1000) << "a pause is an error";
    EXPECT_TRUE(zrk21s.config.use_special_read_mode);
    EXPECT_EQ(model_->step(sim(), 2), 2u) << "scanning on without pauses";
    EXPECT_FALSE(model_->paused());
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
}

// The next pause is marked as wanted before the scan is released: a
// controller that pauses again at once finds it signalled. Seen by the
// controller as the release arrives.
class ReleaseProbe : public sim::Zrk21sModel {
  public:
    // Looks at the driver's flag before the base model acts on the write, that is, before the
    // release can take effect. A later release overwrites the result of an earlier one.
    bool on_write(sim::SimController& c, uint16_t addr, uint16_t value) override {
        if (addr == ZRK21S_REG_SCAN_COMMAND && (value & 0x0800) != 0)
            wanted_at_release = pAfeCtx->irq_pause_not_proc ? 0 : 1;
        return Zrk21sModel::on_write(c, addr, value);
    }
    // 1 if the next pause was already awaited at the release, 0 if the old one was still marked as
    // taken, -1 while no release has been written.
    std::atomic<int> wanted_at_release{-1};
};

TEST_F(Diag, PauseIsWantedAgainBeforeTheRelease) {
    auto probe = sim::attach_chip<ReleaseProbe>(sim());
    // The probe replaces the fixture's model and needs its own oscillator limits before bring-up,
    // which measures them and fails if they are inverted.
    probe->set_dco_limits(kNmin, kNmax);
    model_ = probe;
    BringUp();
    ASSERT_EQ(chip->test.enable_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
    pAfeCtx->Testing = 1;
    ASSERT_EQ(model_->step(sim(), 1), 1u);
    ASSERT_TRUE(model_->paused());
    (void)wake();
    // With the flag known to be true here, a 1 from the probe can only mean that the update
    // cleared it before writing the release.
    ASSERT_TRUE(pAfeCtx->irq_pause_not_proc) << "the pause was taken";
    ASSERT_EQ(chip->test.update_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
    EXPECT_EQ(probe->wanted_at_release.load(), 1);
    EXPECT_FALSE(model_->paused());
    pAfeCtx->Testing = 0;
    ASSERT_EQ(chip->test.disable_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
}

// The controller's side of the pause: a stop does not end a paused scan;
// the release does, and a release with nothing paused starts nothing.
TEST_F(Diag, APausedScanEndsOnlyWithItsRelease) {
    BringUp();
    ASSERT_EQ(chip->test.enable_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
    ASSERT_EQ(model_->step(), 1u);
    ASSERT_TRUE(model_->paused());
    // Keeps the running command word, from which the stop, the release and the release with run
    // bits below are built.
    const uint16_t run = reg(ZRK21S_REG_SCAN_COMMAND);
    ASSERT_EQ(chip->access.write_word(ZRK21S_REG_SCAN_COMMAND, run & ZRK21S_SCAN_STOP_MASK), 0);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kStopped);
    EXPECT_EQ(reg(0x6001) & 0x1001, 0x1001) << "still active, still paused";
    // The run bits stay cleared while the release bit is set, so the pause ends without the scan
    // going on.
    ASSERT_EQ(chip->access.write_word(ZRK21S_REG_SCAN_COMMAND,
                                      (run & ZRK21S_SCAN_STOP_MASK) | ZRK21S_SCAN_FORCED_STOP),
              0);
    EXPECT_FALSE(model_->paused());
    EXPECT_EQ(reg(0x6001) & 0x1001, 0);
    EXPECT_EQ(model_->step(), 0u);
    // Nothing paused: a release is no start.
    ASSERT_EQ(chip->access.write_word(ZRK21S_REG_SCAN_COMMAND, run | ZRK21S_SCAN_FORCED_STOP), 0);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kStopped);
    EXPECT_EQ(model_->step(), 0u);
    ASSERT_EQ(chip->test.disable_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
}

// For parameters other than the pause, the enable and disable return 0 and log a message without
// touching the controller. The update also accepts a null tuning item here.
TEST_F(Diag, TestBracketIgnoresOtherParameters) {
    BringUp();
    const uint16_t mode = reg(ZRK21S_REG_SCAN_MODE), inten = reg(ZRK21S_REG_IRQ_ENABLE);
    const u16 error_mask = pAfeCtx->irq_param.status.error_mask;
    const size_t transactions = sim().transaction_count();
    for (e_afe_test_update_param p :
         {E_AFE_TEST_SELF_CAP_2D_BEST_CORR_PH, E_AFE_TEST_SELF_CAP_2D_BEST_TX_PH,
          E_AFE_TEST_SELF_CAP_2D_BEST_OFFSET_PH, E_AFE_TEST_MAX}) {
        SCOPED_TRACE(static_cast<int>(p));
        // Cleared by hand so that both effects show: the enable leaves it false and the disable
        // sets it to true.
        zrk21s.config.use_special_read_mode = false;
        EXPECT_EQ(chip->test.enable_afe_test_mode(nullptr, p), 0);
        EXPECT_FALSE(zrk21s.config.use_special_read_mode);
        EXPECT_EQ(chip->test.update_afe_test_mode(nullptr, p), 0);
        // The disable puts the special read mode back whatever it is asked.
        EXPECT_EQ(chip->test.disable_afe_test_mode(nullptr, p), 0);
        EXPECT_TRUE(zrk21s.config.use_special_read_mode);
    }
    EXPECT_EQ(sim().transaction_count(), transactions) << "no controller access";
    EXPECT_EQ(reg(ZRK21S_REG_SCAN_MODE), mode);
    EXPECT_EQ(reg(ZRK21S_REG_IRQ_ENABLE), inten);
    EXPECT_EQ(pAfeCtx->irq_param.status.error_mask, error_mask);
    // The same complaint is logged at level 3 by the enable but at level 2 by the disable and the
    // update.
    EXPECT_EQ(logged("zrk21s_enable_afe_test_mode: Invalid afe test param = 2  received ", 3), 1u);
    EXPECT_EQ(logged("zrk21s_disable_afe_test_mode: Invalid afe test param = 2  received ", 2), 1u);
    EXPECT_EQ(logged("zrk21s_update_afe_test_mode: Invalid afe test param = 4  received ", 2), 1u);
}

TEST_F(Diag, TestUpdateCopiesTheBestPhases) {
    struct Row {
        e_afe_test_update_param param;
        e_self_cap_scan_mode mode;
        // Five entries feed the TX phases; the correlation and offset phases take the first four.
        // For correlation, 9 gives 32 - 11 / 4 = 30 in integer division, and 0 gives 32, stored as
        // 0. For TX, 4 gives 128 - 16 = 112 and 16 - 4 = 12. The value 0xFFF0 acts as -16: 128 +
        // 64 = 0xC0, and 16 + 16 = 32, a full period, stored as 0.
        u16 best[5];                           // the item's best phases
        selfcap_2d_config_t coln, rowa, rowb;  // expected, from all 0x7777
    };
    // A marker for fields the update must not write: an X in an expected row means that the field
    // kept its starting value.
    constexpr i16 X = 0x7777;
    const selfcap_2d_config_t kUntouched = {{X, X, X, X, X}, {X, X, X, X}, {X, X, X, X}};
    const Row rows[] = {
        // Correlation: columns copy, rows take 32 - (x + 2) / 4 (32 as 0).
        {E_AFE_TEST_SELF_CAP_2D_BEST_CORR_PH,
         E_SELF_CAP_2D_ROWAB_DRIVE_ONLY,
         {9, 6, 9, 0, 9},
         kUntouched,
         {{30, X, 0, X, X}, {X, X, X, X}, {X, X, X, X}},
         {{X, 30, X, 0, X}, {X, X, X, X}, {X, X, X, X}}},
        {E_AFE_TEST_SELF_CAP_2D_BEST_CORR_PH,
         E_SELF_CAP_2D_COL_DRIVE_ONLY,
         {1, 2, 3, 4, 9},
         {{X, X, X, X, X}, {1, 2, 3, 4}, {X, X, X, X}},
         kUntouched,
         kUntouched},
        // TX: rows also take 128 - 4x and 16 - x (0 for none and a full period).
        {E_AFE_TEST_SELF_CAP_2D_BEST_TX_PH,
         E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE,
         {4, 8, 0, 12, 3},
         {{4, 8, 0, 12, 3}, {X, X, X, X}, {X, X, X, X}},
         {{X, 8, X, 12, X}, {112, 112, 0, 0}, {12, 16, X, X}},
         {{4, X, 0, X, X}, {96, 96, 80, 80}, {8, 4, X, X}}},
        {E_AFE_TEST_SELF_CAP_2D_BEST_TX_PH,
         E_SELF_CAP_2D_ROWAB_DRIVE_ONLY,
         {0xFFF0, 1, 2, 3, 0},
         kUntouched,
         {{X, 1, X, 3, X}, {0xC0, 0xC0, 120, 120}, {0, 14, X, X}},
         {{static_cast<i16>(0xFFF0), X, 2, X, X}, {124, 124, 116, 116}, {15, 13, X, X}}},
        // Offset: the columns take the best offset phases in every 2D mode.
        {E_AFE_TEST_SELF_CAP_2D_BEST_OFFSET_PH,
         E_SELF_CAP_2D_ROWAB_DRIVE_ONLY,
         {5, 6, 7, 8, 0},
         {{X, X, X, X, X}, {X, X, X, X}, {5, 6, 7, 8}},
         kUntouched,
         kUntouched},
        {E_AFE_TEST_SELF_CAP_2D_BEST_OFFSET_PH,
         E_SELF_CAP_UNSUPPORTED,
         {5, 6, 7, 8, 0},
         kUntouched,
         kUntouched,
         kUntouched},
    };
    BringUp();
    const size_t transactions = sim().transaction_count();
    auto same = [](const selfcap_2d_config_t& a, const selfcap_2d_config_t& b) {
        for (int k = 0; k < 5; ++k)
            if (a.tx_phase_delays[k] != b.tx_phase_delays[k]) return false;
        for (int k = 0; k < 4; ++k)
            if (a.cor_phase_delays[k] != b.cor_phase_delays[k] ||
                a.offset_phase_delays[k] != b.offset_phase_delays[k])
                return false;
        return true;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.param << "/" << r.mode << "/" << r.best[0]);
        static sensor_tuning_t t;
        // The item is static and outlives the pass, so it is cleared to keep one row's phases out
        // of the next.
        t = sensor_tuning_t{};
        t.self_cap_scan_mode = r.mode;
        t.selfcap_2d_coln = t.selfcap_2d_rowa = t.selfcap_2d_rowb = kUntouched;
        for (int k = 0; k < 5; ++k) t.mut_tx_ph_param.best_phase[k] = r.best[k];
        for (int k = 0; k < 4; ++k)
            t.mut_corr_ph_param.best_phase[k] = t.mut_offset_ph_param.best_phase[k] = r.best[k];
        EXPECT_EQ(chip->test.update_afe_test_mode(&t, r.param), 0);
        EXPECT_TRUE(same(t.selfcap_2d_coln, r.coln));
        EXPECT_TRUE(same(t.selfcap_2d_rowa, r.rowa));
        EXPECT_TRUE(same(t.selfcap_2d_rowb, r.rowb));
    }
    EXPECT_EQ(sim().transaction_count(), transactions) << "phase copies touch no register";
}

// In the stuck case the sanitize reports -1, yet it must still stop the scan, run the workaround
// and turn the interrupt back on, so that a restore can follow.
TEST_F(Diag, SanitizeStopsTheScanAndRestoreStartsIt) {
    struct Row {
        bool stuck;
        int result;
    } rows[] = {{false, 0}, {true, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stuck);
        BringUp();
        // One frame is made and taken first, so the stop meets a scan that is already delivering
        // frames.
        ASSERT_EQ(model_->step(), 1u);
        (void)wake();
        const uint32_t unlocks = model_->unlock_count();
        if (r.stuck) model_->set_line_stuck(sim(), true);
        EXPECT_EQ(chip->scan.sanitize_scan(), r.result);
        EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kStopped);
        EXPECT_EQ(reg(0x6001) & 0x0001, 0);
        EXPECT_EQ(model_->unlock_count(), unlocks + 2) << "the stop workaround";
        EXPECT_EQ(reg(ZRK21S_REG_TSTMOD), 0);
        EXPECT_EQ(logged("[ZRK21S] unable to stop scan [0]", 3), r.stuck ? 1u : 0u);
        EXPECT_EQ(touch_drv_hook_state().irq_enabled, true) << "the interrupt back on";
        // The line is let go before the restore, because the frame check below depends on a
        // working interrupt.
        if (r.stuck) model_->set_line_stuck(sim(), false);

        ASSERT_EQ(chip->scan.restore_scan(), 0);
        EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kFreeRun);
        ASSERT_EQ(model_->step(), 1u);
        OutFrame out;
        EXPECT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
        EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
        TearDown();
        SetUp();
    }
}

// Stand-ins for the Kord idle scan's own operations (not built on this
// model yet): they record what the sanitize and the restore ask of them.
int g_exits = 0, g_entries = 0;
int exit_idle_stand_in() {
    ++g_exits;
    return 0;
}
int enter_idle_stand_in(i16*) {
    ++g_entries;
    return 0;
}
// Returns a value unlike the driver's own 0 and -1, so the test can tell that the sanitize passes
// it on unchanged.
int failing_exit_stand_in() {
    return 5;
}

TEST_F(Diag, ATestFromIdleReturnsToIdle) {
    BringUp();
    zrk21s.scan.exit_ttw = exit_idle_stand_in;
    zrk21s.scan.enter_idle = enter_idle_stand_in;
    g_exits = g_entries = 0;
    zrk21s_com_update_chip_state(ZRK20X_IDLE, 1);
    ASSERT_EQ(chip->scan.sanitize_scan(), 0);
    EXPECT_EQ(g_exits, 1);
    // Stopping cleared the idle state; the restore still goes back to idle.
    EXPECT_EQ(zrk21s_com_get_chip_state(ZRK20X_IDLE), 0);
    ASSERT_EQ(chip->scan.restore_scan(), 0);
    EXPECT_EQ(g_entries, 1);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kStopped) << "no active scan started";
    // Once only: a later test from active scanning restores active scanning.
    ASSERT_EQ(chip->scan.sanitize_scan(), 0);
    ASSERT_EQ(chip->scan.restore_scan(), 0);
    EXPECT_EQ(g_entries, 1);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kFreeRun);

    // An idle scan that cannot be left: its result, the scan untouched.
    zrk21s.scan.exit_ttw = failing_exit_stand_in;
    // The previous restore left the controller free-running, so the mode check below shows that a
    // failed exit returns before the stop.
    zrk21s_com_update_chip_state(ZRK20X_IDLE, 1);
    EXPECT_EQ(chip->scan.sanitize_scan(), 5);
    EXPECT_EQ(logged("[ZRK21S] unable to quit KORD idle", 3), 1u);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kFreeRun);
    EXPECT_EQ(touch_drv_hook_state().irq_enabled, true);
}

}  // namespace
}  // namespace zrk21s_test
