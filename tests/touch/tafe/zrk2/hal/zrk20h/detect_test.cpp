// Detection of the controller model by its product ID, the hardware
// capability and the operating-class lookup of the driver core.
#include "zrk20h_fixture.h"

namespace zrk20h_test {
namespace {

TEST(VerifyChip, EachModelsIdsSelectItAndNothingElseMatches) {
    struct Row {
        uint16_t id;
        int index;
    } rows[] = {{0xB1, 0},    {0xB2, 0},    {0xC1, 1},   {0xB3, 2},
                {0x0000, -1}, {0x00C2, -1}, {0xFFFF, -1}};
    for (const Row& r : rows) EXPECT_EQ(verify_chip(r.id), r.index) << std::hex << r.id;
    EXPECT_EQ(supported_chips[0], &zrk20s);
    EXPECT_EQ(supported_chips[1], &zrk20h);
    EXPECT_EQ(supported_chips[2], &zrk21s);
}

class Detect : public Zrk20hTest {};

TEST_F(Detect, ProductIdTable) {
    struct Row {
        const char* what;
        uint32_t warmup;  // reads of 0 after the reset
        uint16_t id;      // answered once warm
        int result;
        size_t id_reads;
        size_t invalid_logs;
    } rows[] = {
        {"ZRK20H at once", 0, 0xC1, 0, 1, 0},
        {"ZRK20H after three reads of 0", 3, 0xC1, 0, 4, 3},
        {"ZRK20H on the last attempt", 19, 0xC1, 0, 20, 19},
        {"never warm (0 every time)", sim::Zrk20hModel::kForever, 0xC1, -1, 20, 20},
        {"an ID of no model", 0, 0x1234, -1, 20, 20},
        {"a ZRK20H that warms up too late", 20, 0xC1, -1, 20, 20},
    };
    Configure();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        model_->set_id_warmup(r.warmup);
        model_->set_product_id(r.id);
        Open();
        sim().clear_access_log();
        dak_hook_log_clear();
        EXPECT_EQ(zrk_init(), r.result);
        EXPECT_EQ(reads_of(z::kRegProductId), r.id_reads);
        EXPECT_EQ(logged("Touch id invalid! Waiting for AFE to power up", 3), r.invalid_logs);
        if (r.result == 0) {
            EXPECT_EQ(chip, &zrk20h);
            EXPECT_EQ(chip_uimg, nullptr);
            EXPECT_EQ(zrk20h.hal_info.afe_id, 0xC1);
            EXPECT_EQ(logged("HW properly detected", 2), 1u);
            EXPECT_EQ(pAfeCtx->notify, 1u);
        } else {
            EXPECT_EQ(chip, nullptr);
            EXPECT_EQ(logged("AFE not detected!", 3), 1u);
        }
        EXPECT_EQ(zrk_close(), 0);
    }
}

TEST_F(Detect, ResetPulseBeforeTheFirstRead) {
    Configure();
    Open();
    const uint32_t resets = sim().reset_count();
    ASSERT_EQ(zrk_init(), 0);
    // The reset line went low once for the start (the soft resets of the
    // calibration do not use it).
    EXPECT_EQ(sim().reset_count(), resets + 1);
    EXPECT_TRUE(sim().reset_pin());
    // Both configured rails are on.
    EXPECT_EQ(sim().rail_mode(0), 2);
    EXPECT_EQ(sim().rail_mode(1), 2);
}

TEST_F(Detect, FailedIdReadsAreNotAModel) {
    Configure();
    Open();
    // Every transfer fails: nothing read may be taken for a product ID.
    kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, -5, -1);
    EXPECT_EQ(zrk_init(), -1);
    EXPECT_EQ(chip, nullptr);
    EXPECT_EQ(logged("Touch id invalid!", 3), 20u);
}

TEST_F(Detect, AnotherModelsIdSelectsItsDescriptor) {
    Configure();
    Open();
    model_->set_id_warmup(0);
    model_->set_product_id(0xB3);
    // Only the selection is looked at here; that model's own bring-up is not
    // what this controller can answer.
    auto saved = zrk21s.init;
    zrk21s.init.configure_runtime = nullptr;
    const int r = zrk_init();
    zrk21s.init = saved;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(chip, &zrk21s);
    EXPECT_EQ(zrk21s.hal_info.afe_id, 0xB3);
    EXPECT_EQ(logged("configure_runtime() failed", 3), 1u);
}

TEST_F(Detect, WatchdogArmedOnlyWhenConfigured) {
    for (bool enable : {false, true}) {
        SCOPED_TRACE(enable);
        Configure({}, [&](cfgpkt::SubPacket& sensor, cfgpkt::SubPacket&) {
            Set(sensor, cfgpkt::Entry::Bool(0x5000c, enable ? 1 : 0));
        });
        Open();
        ASSERT_EQ(zrk_init(), 0);
        EXPECT_EQ(pAfeCtx->timeout_enb_flag, enable ? 1 : 0);
        EXPECT_EQ(pAfeCtx->set_irq_timer_flag, enable ? 1 : 0);
        const TouchTimerInfo after = touch_drv_hook_timer(0);
        EXPECT_EQ(after.armed, enable);
        if (enable) {
            EXPECT_EQ(after.timeout_ms, 333u);
        }
        zrk_close();
    }
}

TEST_F(Detect, OpenSetsGeometryAndFrameSize) {
    u16 size = 1;
    ASSERT_EQ(pAfeCtx, nullptr);
    EXPECT_EQ(zrk_get_frame_size(&size), 0);
    EXPECT_EQ(size, 0);
    afecfg::DemoPanel p;
    p.bscan_pulses = 2;
    Configure(p);
    Open();
    EXPECT_EQ(zrk_get_frame_size(&size), 0);
    EXPECT_EQ(size, 9744);
    EXPECT_EQ(pAfeCtx->numTx, 24);
    EXPECT_EQ(pAfeCtx->numRx, 14);
    EXPECT_EQ(pAfeCtx->numBkgndScan, 2);
    EXPECT_EQ(pAfeCtx->numSelfCapRxScan, 1);
    EXPECT_EQ(pAfeCtx->image_mask, 3u);
    EXPECT_EQ(pAfeCtx->irq_timeout_ms, 333u);
    EXPECT_TRUE(pAfeCtx->irq_pause_not_proc);
    EXPECT_NE(pAfeCtx->AUEInfo.feedCoOrd, nullptr);
    EXPECT_EQ(zrk_close(), 0);
    EXPECT_EQ(pAfeCtx, nullptr);
    EXPECT_EQ(zrk_close(), 1);
}

class HwCap : public Zrk20hTest {};

TEST_F(HwCap, FromTheDemoConfiguration) {
    afecfg::DemoPanel p;
    p.bscan_pulses = 3;
    Configure(p);
    Open();
    afe_hal_hw_cap cap{};
    cap.pitch_size_um = 4000;  // left as the caller set it
    ASSERT_EQ(zrk_get_hw_cap(&cap), 0);
    EXPECT_EQ(cap.tx_lines, 24);
    EXPECT_EQ(cap.rx_lines, 14);
    EXPECT_EQ(cap.num_buttons, 0);
    EXPECT_EQ(cap.selfcap_rx_pulses, 1);
    EXPECT_EQ(cap.num_noise_unit, 3);
    EXPECT_EQ(cap.num_noise_unit_freq_shift, 24);
    EXPECT_EQ(cap.num_noise_frame_freq_shift, 1);
    EXPECT_EQ(cap.pitch_size_um, 4000);
    const afe_hal_power_mode_capability& active = cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE];
    EXPECT_TRUE(active.enabled);
    EXPECT_EQ(active.default_afe_op_pt_class, 0);
    // Three operating points of noise mode 0 in one class; noise mode 1 has none.
    EXPECT_EQ(active.noise_mode[0].num_of_classes, 1);
    EXPECT_EQ(active.noise_mode[0].num_of_op_pts_per_class, 3);
    EXPECT_EQ(active.noise_mode[1].num_of_classes, 0);
    EXPECT_EQ(cap.num_op_pts, 1);
}

// The ZRK20H scans the sense lines' self-capacitance only: a configuration
// asking for drive-line self scans must not make the frame layout announce
// a region its frames never carry.
TEST_F(HwCap, NoDriveLineSelfScansOnTheZrk20h) {
    Configure();
    sensor_config.info.selfcap_tx_pulses = 2;
    Open();
    ASSERT_EQ(zrk_init(), 0);
    ASSERT_EQ(chip, &zrk20h);
    EXPECT_EQ(pAfeCtx->numSelfCapTxScan, 0);
    EXPECT_EQ(pAfeCtx->numSelfCapRxScan, 1);
    afe_hal_hw_cap cap{};
    ASSERT_EQ(zrk_get_hw_cap(&cap), 0);
    EXPECT_EQ(cap.selfcap_tx_pulses, 0);
    EXPECT_EQ(cap.selfcap_rx_pulses, 1);
}

TEST_F(HwCap, NoiseModeWithAClassButNoOperatingPointDoesNotCount) {
    Configure();
    tsc_config.scan.active.integration_mode[1].class_cnt = 1;
    afe_hal_hw_cap cap{};
    ASSERT_EQ(zrk_get_hw_cap(&cap), 0);
    EXPECT_EQ(cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[1].num_of_classes, 0);
    EXPECT_EQ(cap.num_op_pts, 1);
}

TEST_F(HwCap, OperatingClassOfEachOperatingPoint) {
    afecfg::DemoPanel p;
    p.op_point_freqs = {1000, 1300, 1700, 2100, 2500};
    Configure(p);
    // Points 3 and 4 belong to noise mode 1, which gets a class of its own.
    tsc_config.op_modes[3].integration_mode = 1;
    tsc_config.op_modes[4].integration_mode = 1;
    tsc_config.scan.active.integration_mode[1].class_cnt = 1;
    // A class count beyond the record's one class is not walked past it.
    tsc_config.scan.active.integration_mode[0].class_cnt = 7;
    operating_class* nm0 = &tsc_config.scan.active.integration_mode[0].class_[0];
    operating_class* nm1 = &tsc_config.scan.active.integration_mode[1].class_[0];
    const operating_class* expected[] = {nm0, nm0, nm0, nm1, nm1, nullptr, nullptr};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(zrk_find_active_operating_class(i), expected[i]) << i;
}

TEST_F(HwCap, ScanParametersFromAClass) {
    operating_class cls{true, 0, 60, 90};
    chip = &zrk20h;
    zrk_update_scan_param(&cls);
    EXPECT_EQ(zrk20h.scan.active_scan_rate, 60);
    EXPECT_EQ(zrk20h.scan.idle_to_active_scan_rate, 90);
    EXPECT_TRUE(zrk20h.scan.idle_disabled);
    EXPECT_EQ(zrk20h.scan.stop_scan_timeout, 15000u);
    zrk_update_scan_param(nullptr);
    EXPECT_EQ(zrk20h.scan.active_scan_rate, 60);
    chip = nullptr;
}

}  // namespace
}  // namespace zrk20h_test
