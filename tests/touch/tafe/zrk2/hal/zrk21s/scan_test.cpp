// ZRK21S scanning after bring-up: frames from the panel scene through the
// interrupt path and the decoder, scan modes, chip states and the stop.
#include <math.h>
#include <stdlib.h>

#include "hal/zrk_chip_access.h"
#include "zrk21s_fixture.h"

namespace zrk21s_test {
namespace {

class Scan : public Zrk21sTest {};

// Decode error bound of one sample: the Q16 rounding of every coefficient
// against the counts of the column, plus the final shift.
double Bound(const sim::PanelImage& im, unsigned col) {
    double sum = 0;
    for (unsigned r = 0; r < im.rows; ++r) sum += abs(im.at(r, col));
    return 1.0 + sum * (2.0 * im.rows + 2.0) / 65536.0;
}

TEST_F(Scan, FramesDecodeToTheInjectedImage) {
    BringUp();
    scene_->set_noise(3);
    sim::Contact c;
    c.amplitude = 600;
    c.sigma = 0.8;
    const uint32_t first = model_->frames();
    c.path = {{model_->frame_time_us(first), 3.0, 2.0},
              {model_->frame_time_us(first + 6), 15.0, 8.0}};
    scene_->add_contact(c);

    const unsigned rows = 16, cols = 10;
    OutFrame out;
    for (uint32_t n = 0; n <= 6; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(model_->step(), 1u);
        const Wake w = wake(&out);
        ASSERT_EQ(w.wait, kWaitIrq);
        ASSERT_EQ(w.event, ACTIVE_FRAMES_AFE_OUTPUT);
        EXPECT_EQ(out.rec.frame_id, n);
        const sim::PanelImage im = model_->last_image();
        ASSERT_EQ(im.rows, rows);
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned col = 0; col < cols; ++col)
                ASSERT_NEAR(out.data[r * cols + col], 2 * im.at(r, col), Bound(im, col))
                    << r << "," << col;
        // The peak sits where the scene put the finger.
        double pr = 0, pc = 0;
        ASSERT_TRUE(scene_->contact_position(0, model_->frame_time_us(first + n), &pr, &pc));
        unsigned best = 0;
        for (unsigned i = 1; i < rows * cols; ++i)
            if (out.data[i] > out.data[best]) best = i;
        EXPECT_EQ(best / cols, static_cast<unsigned>(lround(pr)));
        EXPECT_EQ(best % cols, static_cast<unsigned>(lround(pc)));
    }
    // After the first frame the driver reads through the special-read port,
    // which acknowledges the frame itself.
    EXPECT_GE(sim_support::ReadsOf(0x7FFD), 1u);
    EXPECT_EQ(reg(0x6001) & 0x0030, 0);
    EXPECT_EQ(sim().irq_level(), 1);
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
}

TEST_F(Scan, FramesFollowThePeriodOnTheVirtualClock) {
    BringUp();
    rovo_hook_clock_virtual(true, 1000);
    const uint64_t period = 266u * 600u;
    ASSERT_EQ(zrk21s_start_scan(true), 0);
    const uint32_t before = model_->frames();
    EXPECT_EQ(model_->poll(), 0u);
    rovo_hook_clock_advance(period - 1);
    EXPECT_EQ(model_->poll(), 0u);
    rovo_hook_clock_advance(1);
    EXPECT_EQ(model_->poll(), 1u);
    rovo_hook_clock_advance(2 * period);
    EXPECT_EQ(model_->poll(), 2u);
    EXPECT_EQ(model_->frames() - before, 3u);
    // Ping-pong: A, B, A; last_buf_a after A.
    EXPECT_EQ(reg(0x6001) & 0x0038, 0x0038);

    // Single shot: one frame however long the wait, then scan-active clears.
    // (The stop waits on the real clock.)
    rovo_hook_clock_virtual(false);
    ASSERT_EQ(zrk21s_stop_scan(), 0);
    rovo_hook_clock_virtual(true, 1000);
    ASSERT_EQ(zrk21s_set_scan_mode(ZRK20X_MUTUAL_SINGLE_SHOT, false), 0);
    ASSERT_EQ(zrk21s_start_scan(true), 0);
    EXPECT_EQ(reg(0x6001) & 0x0001, 0x0001);
    rovo_hook_clock_advance(10 * period);
    EXPECT_EQ(model_->poll(), 1u);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kStopped);
    EXPECT_EQ(reg(0x6001) & 0x0001, 0);
    rovo_hook_clock_advance(10 * period);
    EXPECT_EQ(model_->poll(), 0u);
}

TEST_F(Scan, StopEndsScanningAndKeepsTheInterruptEnable) {
    BringUp();
    ASSERT_EQ(model_->step(sim(), 2), 2u);
    EXPECT_EQ(zrk21s_stop_scan(), 0);
    EXPECT_EQ(model_->mode(), sim::Zrk21sModel::Mode::kStopped);
    EXPECT_EQ(reg(0x6016) & 0x0081, 0);
    EXPECT_EQ(reg(0x6001) & 0x00F1, 0);
    EXPECT_EQ(reg(0x6004), 0);
    // The frame interrupt comes back; the CRC-error interrupt is left off.
    EXPECT_EQ(reg(0x6003), 0x0020);
    EXPECT_EQ(model_->step(), 0u);
    EXPECT_EQ(logged("zrk21s_stop_scan final TSISTAT=0x", 2), 1u);

    // The stop workaround: each test-mode write right after an unlock.
    const uint32_t unlocks = model_->unlock_count();
    EXPECT_EQ(zrk21s_stop_scan_workaround(), 0);
    EXPECT_EQ(model_->unlock_count(), unlocks + 2);
    EXPECT_EQ(reg(0x604B), 0);
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
    // Without the unlock the controller refuses the test-mode write.
    ASSERT_EQ(chip->access.write_word(0x604B, 0x0400), 0);
    EXPECT_EQ(model_->last_refusal(), "test mode 0x604B written without the unlock sequence");
    EXPECT_EQ(reg(0x604B), 0);
}

TEST_F(Scan, ScanModeTable) {
    BringUp();
    struct Row {
        int mode;
        uint16_t tx, rx;
        uint16_t inuse;
        int result;
        uint16_t word;  // 0x6015 and 0x0CB1 after the call
    } rows[] = {
        {ZRK20X_MUTUAL_FREE_RUN, 1, 1, ZRK_NORMAL_SCAN, 0, 0x0085},
        {ZRK20X_MUTUAL_FREE_RUN, 0, 1, ZRK_NORMAL_SCAN, 0, 0x0005},
        {ZRK20X_MUTUAL_FREE_RUN, 1, 0, ZRK_NORMAL_SCAN, 0, 0x0045},
        {ZRK20X_MUTUAL_FREE_RUN, 0, 0, ZRK_NORMAL_SCAN, 0, 0x0001},
        {ZRK20X_MUTUAL_SINGLE_SHOT, 0, 0, ZRK_NOISE_SCAN, 0, 0x0000},
        {ZRK20X_MUTUAL_SINGLE_SHOT, 1, 1, ZRK_NOISE_SCAN, 0, 0x0080},
        {ZRK20X_MUTUAL_SINGLE_SHOT, 1, 1, ZRK_NORMAL_SCAN, 0, 0x0084},
        {ZRK20X_SCAN_MODE_COUNT, 1, 1, ZRK_NORMAL_SCAN, -1, 0x7777},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.word);
        sensor_config.info.selfcap_tx_pulses = r.tx;
        sensor_config.info.selfcap_rx_pulses = r.rx;
        zrk21s.config.inusescanmode = r.inuse;
        ASSERT_EQ(chip->access.write_word(0x6015, 0x7777), 0);
        ASSERT_EQ(chip->access.write_word(0x0CB1, 0x7777), 0);
        ASSERT_EQ(chip->access.write_word(0x6003, 0), 0);
        EXPECT_EQ(zrk21s_set_scan_mode(static_cast<zrk20x_scan_mode>(r.mode), true), r.result);
        EXPECT_EQ(reg(0x6015), r.word);
        EXPECT_EQ(reg(0x0CB1), r.word);
        // Frame and CRC-error interrupts, unless nothing was written.
        EXPECT_EQ(reg(0x6003), r.result == 0 ? 0x00A0 : 0);
    }
    EXPECT_EQ(logged("zrk21s_set_scan_mode: Unrecognized mode 2", 3), 1u);
}

TEST_F(Scan, ChipStatesAndSelfCapModes) {
    BringUp();
    struct Row {
        zrk20x_chip_states sel;
        u16 sAfeContext::*field;
    } rows[] = {
        {ZRK20X_IDLE, &sAfeContext::Kord_idle},
        {ZRK20X_TTW, &sAfeContext::Kord_TTW},
        {ZRK20X_MCU, &sAfeContext::Kord_state},
        {ZRK20X_ACTIVE, &sAfeContext::Kord_active},
    };
    for (const Row& r : rows) {
        zrk21s_com_update_chip_state(r.sel, 7);
        EXPECT_EQ(pAfeCtx->*r.field, 7);
        EXPECT_EQ(zrk21s_com_get_chip_state(r.sel), 7);
    }
    // A selector outside 0..3 changes nothing and reads 0.
    zrk21s_com_update_chip_state(ZRK20X_CHIP_STATE_COUNT, 9);
    for (const Row& r : rows) EXPECT_EQ(pAfeCtx->*r.field, 7);
    EXPECT_EQ(zrk21s_com_get_chip_state(ZRK20X_CHIP_STATE_COUNT), 0);

    struct Mode {
        uint16_t tx, rx;
        e_self_cap_scan_mode mode;
    } modes[] = {
        {0, 0, E_SELF_CAP_UNSUPPORTED},
        {1, 1, E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE},
        {0, 2, E_SELF_CAP_2D_COL_DRIVE_ONLY},
        {3, 0, E_SELF_CAP_2D_ROWAB_DRIVE_ONLY},
    };
    for (const Mode& m : modes) {
        sensor_config.info.selfcap_tx_pulses = m.tx;
        sensor_config.info.selfcap_rx_pulses = m.rx;
        EXPECT_EQ(zrk21s_get_self_cap_scan_mode(), m.mode);
    }
}

TEST_F(Scan, BackgroundTagsNameTheirOperatingPoints) {
    BringUp();
    zrk_bscan_tag tag{};
    tag.op_pt_idx[1] = 55;
    int16_t words[3] = {static_cast<int16_t>(reg(0x0D72)), -1, 0x1234};
    // Not capable: nothing carried, indices untouched.
    zrk21s_process_tag(&tag, words);
    EXPECT_EQ(tag.num_op_pt, 0);
    EXPECT_EQ(tag.op_pt_idx[1], 55u);
    tsc_config.scan.active.bscan_capability = 1;
    zrk21s_process_tag(&tag, words);
    EXPECT_EQ(tag.num_op_pt, 3);
    EXPECT_EQ(tag.op_pt_idx[0], 0u);
    EXPECT_EQ(tag.op_pt_idx[1], 0u);       // the bring-up's list entry
    EXPECT_EQ(tag.op_pt_idx[2], 0xFFFFu);  // no tag
    EXPECT_EQ(tag.op_pt_idx[3], 0xFFFFu);  // unknown DCO word
}

TEST_F(Scan, IdleSetupProgramsThresholdsBaselineAndRate) {
    BringUp();
    std::vector<int16_t> baseline(160);
    for (size_t i = 0; i < baseline.size(); ++i) baseline[i] = static_cast<int16_t>(400 + i);
    ASSERT_EQ(zrk21s_idle_setup(baseline.data(), baseline.size(), 0x0003), 0);
    // The demo point's idle, partial-scan and self-capacitance thresholds.
    EXPECT_EQ(reg(0x600C), 80);
    EXPECT_EQ(static_cast<int16_t>(reg(0x600D)), -80);
    EXPECT_EQ(reg(0x6013), 60);
    EXPECT_EQ(static_cast<int16_t>(reg(0x6012)), -60);
    EXPECT_EQ(reg(0x6010), 50);
    EXPECT_EQ(static_cast<int16_t>(reg(0x6011)), -50);
    EXPECT_EQ(reg(0x6004), 0x0003);
    EXPECT_EQ(reg(0x07CC), 400);
    EXPECT_EQ(reg(0x07CC + 159), 559);
    EXPECT_EQ(reg(0x600B), 32000 / 30);  // the idle rate
    EXPECT_EQ(reg(0x0D8C), 0x03FF);      // sense lines without the control bits
    EXPECT_EQ(reg(0x0CAB), 0);           // no buttons
    // Without an operating point there is nothing to program.
    tsc_op_mode_s* saved = op_mode;
    op_mode = nullptr;
    EXPECT_EQ(zrk21s_idle_setup(nullptr, 0, 0), -1);
    op_mode = saved;
}

TEST_F(Scan, TheControllerDropsWritesWithoutAGoodCrc) {
    BringUp();
    const uint16_t period = reg(0x600B);
    // The plain form carries no CRC: dropped, and flagged in the status.
    EXPECT_EQ(chip_write_word(0x600B, 5), 0);
    EXPECT_EQ(reg(0x600B), period);
    EXPECT_EQ(model_->crc_errors(), 1u);
    EXPECT_EQ(reg(0x6001) & 0x0080, 0x0080);
    // With the CRC-error interrupt enabled the line reports it.
    ASSERT_EQ(zrk21s_set_scan_mode(ZRK20X_MUTUAL_FREE_RUN, true), 0);
    EXPECT_EQ(sim().irq_level(), 0);
    // The CRC form goes through.
    EXPECT_EQ(chip->access.write_word(0x600B, 5), 0);
    EXPECT_EQ(reg(0x600B), 5);
    EXPECT_EQ(model_->crc_errors(), 1u);
}

}  // namespace
}  // namespace zrk21s_test
