// Parameters: requests recorded, applied in their fixed order with their
// effects on the simulated controller, failed steps reverted; the operating
// points and the global operating-point index.
#include <string>

#include "afehal_fixture.h"

namespace afehal_test {
namespace {

TEST(OpPtIndex, GlobalIndexSelectsPointAndFrequency) {
    afe_hal_op_pt t[3]{};
    t[0].num_freq = 2;
    t[1].num_freq = 3;
    t[2].num_freq = 1;
    struct Row {
        uint16_t x;
        bool ok;
        uint16_t point, entry;
    } rows[] = {{0, true, 0, 0}, {1, true, 0, 1},  {2, true, 1, 0},      {4, true, 1, 2},
                {5, true, 2, 0}, {6, false, 0, 0}, {0xFFFF, false, 0, 0}};
    for (const Row& r : rows) {
        uint16_t i = 99, f = 99;
        EXPECT_EQ(afe_hal_op_pt_lookup(t, 3, r.x, &i, &f), r.ok) << r.x;
        if (r.ok) {
            EXPECT_EQ(i, r.point) << r.x;
            EXPECT_EQ(f, r.entry) << r.x;
        }
    }
    // Only the first n records count.
    uint16_t i = 0, f = 0;
    EXPECT_FALSE(afe_hal_op_pt_lookup(t, 1, 2, &i, &f));
}

TEST_F(AfeHal, OperatingPointsFromTheConfiguration) {
    ASSERT_EQ(afe_hal_open(), AFE_HAL_OK);
    afe_hal_op_pt pts[AFE_HAL_MAX_OP_PTS]{};
    ASSERT_EQ(afe_hal_get_op_pts(pts), AFE_HAL_OK);
    EXPECT_EQ(afe_hal_get_op_pts(nullptr), AFE_HAL_EINVAL);
    // One class at 120 Hz carrying the three frequencies of noise mode 0.
    EXPECT_EQ(g_hw_cap.num_op_pts, 1);
    EXPECT_EQ(pts[0].scan_interval_us, 1000000u / 120);
    EXPECT_EQ(pts[0].report_interval_us, 1000000u / 120);
    EXPECT_EQ(pts[0].scan_mode, 2);
    EXPECT_EQ(pts[0].afe_mode, 1);
    EXPECT_EQ(pts[0].finger_threshold, 90);
    EXPECT_EQ(pts[0].tx_volt_mv, tsc_config.mc.swing);
    ASSERT_EQ(pts[0].num_freq, 3);
    const uint16_t freqs[] = {1000, 1300, 1700};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pts[0].freq[k].burst_freq, freqs[k]);
        EXPECT_EQ(pts[0].freq[k].max_pulses, tsc_config.op_modes[k].mc.cycle);
    }
    EXPECT_EQ(pts[1].num_freq, 0);
    // The records in force follow operating point 0, frequency 0.
    EXPECT_EQ(Param(BURST_FREQ), 1000);
    EXPECT_EQ(Param(REPORT_INTERVAL), 8333);
    EXPECT_EQ(Param(SCAN_MODE), 2);
    EXPECT_EQ(Param(AFE_MODE), 1);

    // Global indices 0..2 exist; 3 does not and changes nothing.
    ASSERT_EQ(afe_hal_init_params(2, 2, 1, 0, true), AFE_HAL_OK);
    EXPECT_EQ(Param(BURST_FREQ), 1700);
    EXPECT_EQ(Param(OP_PT_IDX), 2);
    EXPECT_EQ(afe_hal_init_params(3, 16, 96, 0, true), AFE_HAL_EINVAL);
    EXPECT_EQ(afe_hal_init_params(10, 2, 1, 0, true), AFE_HAL_EINVAL);
    EXPECT_EQ(Param(BURST_FREQ), 1700);
    EXPECT_EQ(Param(SCAN_MODE), 2);

    // More classes claimed than the record holds: still one record each.
    tsc_config.scan.active.integration_mode[0].class_cnt = 12;
    afe_hal_op_pt more[AFE_HAL_MAX_OP_PTS]{};
    ASSERT_EQ(afe_hal_get_op_pts(more), AFE_HAL_OK);
    EXPECT_EQ(more[0].num_freq, 3);
    EXPECT_EQ(more[1].num_freq, 0);
}

TEST_F(AfeHal, RequestsAreRecordedAndRefusedValuesNever) {
    ASSERT_EQ(afe_hal_open(), AFE_HAL_OK);
    struct Row {
        afe_hal_param_id id;
        uint32_t value;
        afe_hal_err result;
    } rows[] = {
        {SCAN_INTERVAL, 0, AFE_HAL_EINVAL},   {REPORT_INTERVAL, 0, AFE_HAL_EINVAL},
        {SCAN_MODE, 0, AFE_HAL_EINVAL},       {SCAN_MODE, 4, AFE_HAL_EINVAL},
        {SCAN_MODE, 3, AFE_HAL_EINVAL},       {AFE_MODE, 0, AFE_HAL_EINVAL},
        {AFE_MODE, 2, AFE_HAL_EINVAL},        {AFE_MODE, 97, AFE_HAL_EINVAL},
        {THROTTLE_DRIVER, 1, AFE_HAL_EINVAL}, {NUM_DISABLED_EDGE_RX, 1, AFE_HAL_EINVAL},
        {FREQ_IDX, 1, AFE_HAL_EINVAL},        {SCAN_MODE, 16, AFE_HAL_OK},
        {AFE_MODE, 64, AFE_HAL_OK},           {SCAN_INTERVAL, 8333, AFE_HAL_OK},
        {BURST_FREQ, 0x1234, AFE_HAL_OK},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(afe_hal_set_param(r.id, r.value), r.result) << r.id << " " << r.value;
    }
    EXPECT_EQ(zrk_params_in.scan_mode, 16);
    EXPECT_EQ(zrk_params_in.afe_mode, 64);
    EXPECT_EQ(zrk_params_in.scan_interval, 8333u);
    EXPECT_EQ(zrk_params_in.report_interval, 8333u);
    EXPECT_NE(zrk_params_updated.report_interval, 0u);
    // Nothing is in force before an update.
    EXPECT_EQ(Param(SCAN_MODE), 2);
    int v = 0;
    EXPECT_EQ(afe_hal_get_param(THROTTLE_DRIVER, &v), AFE_HAL_EINVAL);
    EXPECT_EQ(afe_hal_get_param(SCAN_MODE, nullptr), AFE_HAL_EINVAL);

    // Background-scan lists longer than the record, or missing, are refused.
    std::vector<AfeHalOpPtIndexType> list(17, 1);
    EXPECT_EQ(afe_hal_set_param_bscan(17, list.data()), AFE_HAL_EINVAL);
    EXPECT_EQ(afe_hal_set_param_bscan(3, nullptr), AFE_HAL_EINVAL);
    EXPECT_FALSE(zrk_param_bscan_updated);
    ASSERT_EQ(afe_hal_set_param_bscan(16, list.data()), AFE_HAL_OK);
    EXPECT_EQ(zrk_param_bscan_in.num_op_pt, 16);
    EXPECT_TRUE(zrk_param_bscan_updated);
    EXPECT_EQ(afe_hal_set_param_bscan(0, nullptr), AFE_HAL_OK);
}

TEST_F(AfeHal, ReportIntervalReachesTheFramePeriod) {
    Start();
    EXPECT_EQ(reg(z::kRegScanPeriod), 32000 / 120);
    ASSERT_EQ(afe_hal_set_param(REPORT_INTERVAL, 16666), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(reg(z::kRegScanPeriod), 32000 / 60);
    EXPECT_EQ(zrk20h.scan.active_scan_rate, 60);
    EXPECT_EQ(Param(REPORT_INTERVAL), 16666);
    EXPECT_EQ(Param(SCAN_INTERVAL), 16666);
    // SCAN_INTERVAL sets both: 8333 us is 120 frames per second.
    ASSERT_EQ(afe_hal_set_param(SCAN_INTERVAL, 8333), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(reg(z::kRegScanPeriod), 32000 / 120);
    EXPECT_EQ(zrk20h.scan.active_scan_rate, 120);

    // A failed write leaves the interval in force and the request reverted.
    kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, -5, -1);
    ASSERT_EQ(afe_hal_set_param(REPORT_INTERVAL, 16666), AFE_HAL_OK);
    EXPECT_NE(afe_hal_update_params(), AFE_HAL_OK);
    kdv_hook_clear_failures();
    EXPECT_EQ(Param(REPORT_INTERVAL), 8333);
    EXPECT_EQ(zrk_params_in.report_interval, 8333u);
    EXPECT_EQ(logged("REPORT_INTERVAL update failed, current value: 8333", 2), 1u);
    EXPECT_EQ(reg(z::kRegScanPeriod), 32000 / 120);
}

TEST_F(AfeHal, ScanModeIntoAndOutOfKordIdle) {
    DownloadFirmware();
    Start();
    ASSERT_EQ(afe_hal_set_param(SCAN_MODE, 1), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(logged("SCAN_MODE update: 2-->1", 2), 1u);
    EXPECT_EQ(Param(SCAN_MODE), 1);
    EXPECT_EQ(model_->role(), sim::Zrk20hKordModel::Role::kIdle);
    EXPECT_EQ(model_->loaded_kind(), z::kKindIdle);
    EXPECT_EQ(reg(z::kRegScanCommand), 0);
    EXPECT_EQ(pAfeCtx->Kord_idle, 1);
    // The interval in force follows the idle rate (30 Hz).
    EXPECT_EQ(Param(REPORT_INTERVAL), 1000000 / 30);

    ASSERT_EQ(afe_hal_set_param(SCAN_MODE, 2), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(Param(SCAN_MODE), 2);
    EXPECT_FALSE(model_->running());
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
    EXPECT_EQ(pAfeCtx->Kord_idle, 0);
    EXPECT_EQ(Param(REPORT_INTERVAL), 8333);
}

TEST_F(AfeHal, FrequencySearchStartsAtTheRequestedPointAndEnds) {
    Start();
    ASSERT_EQ(afe_hal_set_param(SCAN_MODE, 16), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_set_param(OP_PT_IDX, 1), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(Param(SCAN_MODE), 16);
    EXPECT_EQ(Param(OP_PT_IDX), 1);
    EXPECT_EQ(Param(BURST_FREQ), 1300);
    // The point was taken by the scan-mode step: nothing left for its own step.
    EXPECT_EQ(logged("OP_PT_IDX update"), 0u);
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanSingleShot);

    // Another point during the search scans there.
    ASSERT_EQ(afe_hal_set_param(OP_PT_IDX, 2), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(logged("OP_PT_IDX update: 1-->2", 2), 1u);
    EXPECT_EQ(Param(BURST_FREQ), 1700);

    // Back to active scanning at point 0.
    ASSERT_EQ(afe_hal_set_param(SCAN_MODE, 2), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_set_param(OP_PT_IDX, 0), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(Param(SCAN_MODE), 2);
    EXPECT_EQ(Param(OP_PT_IDX), 0);
    EXPECT_EQ(Param(BURST_FREQ), 1000);
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);

    // A point that does not exist is refused and the request reverted.
    ASSERT_EQ(afe_hal_set_param(OP_PT_IDX, 3), AFE_HAL_OK);
    EXPECT_EQ(afe_hal_update_params(), AFE_HAL_EINVAL);
    EXPECT_EQ(Param(OP_PT_IDX), 0);
    EXPECT_EQ(zrk_params_in.op_pt_index, 0);
    // Idle and frequency search have no way into each other.
    ASSERT_EQ(afe_hal_set_param(SCAN_MODE, 16), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    zrk_params.scan_mode = 1;  // as if the Kord were scanning idle
    ASSERT_EQ(afe_hal_set_param(SCAN_MODE, 16), AFE_HAL_OK);
    EXPECT_EQ(afe_hal_update_params(), AFE_HAL_ESTATE);
    EXPECT_EQ(logged("Unsupported SCAN_MODE change requested 1-->16", 3), 1u);
    EXPECT_EQ(zrk_params_in.scan_mode, 1);
}

// A search finished with an index the table does not know returns the
// controller to the point in force before the search, scanning freely again.
TEST_F(AfeHal, FrequencySearchEndingAtAnUnknownPointReturnsToThePreviousOne) {
    struct Row {
        uint16_t before;   // point in force when the search starts
        uint16_t unknown;  // index the search is finished with
        uint16_t freq;     // burst frequency of `before`
    } rows[] = {{0, 3, 1000}, {2, 0xFFFF, 1700}, {1, 10, 1300}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.unknown);
        TearDown();
        SetUp();
        Start();
        if (row.before != 0) {
            ASSERT_EQ(afe_hal_set_param(OP_PT_IDX, row.before), AFE_HAL_OK);
            ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
        }
        const uint16_t normal_frame_control = reg(z::kRegFrameControl);
        ASSERT_EQ(afe_hal_set_param(SCAN_MODE, 16), AFE_HAL_OK);
        ASSERT_EQ(afe_hal_set_param(OP_PT_IDX, row.before == 0 ? 1 : 0), AFE_HAL_OK);
        ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
        ASSERT_EQ(reg(z::kRegScanCommand), z::kScanSingleShot);
        ASSERT_TRUE(pAfeCtx->frequency_scan);
        dak_hook_log_clear();

        ASSERT_EQ(afe_hal_set_param(SCAN_MODE, 2), AFE_HAL_OK);
        ASSERT_EQ(afe_hal_set_param(OP_PT_IDX, row.unknown), AFE_HAL_OK);
        // The request for the point is refused; the search still ends.
        EXPECT_EQ(afe_hal_update_params(), AFE_HAL_EINVAL);
        const std::string fallback = "choosing prev_freq " + std::to_string(row.before);
        EXPECT_EQ(logged(fallback.c_str(), 3), 1u);
        EXPECT_EQ(logged("SCAN_MODE change requested failed"), 0u);
        EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
        EXPECT_EQ(reg(z::kRegFrameControl), normal_frame_control);
        EXPECT_FALSE(pAfeCtx->frequency_scan);
        EXPECT_EQ(pAfeCtx->op_pt_index, row.before);
        // What is in force is what the controller runs.
        EXPECT_EQ(Param(SCAN_MODE), 2);
        EXPECT_EQ(Param(OP_PT_IDX), row.before);
        EXPECT_EQ(Param(BURST_FREQ), row.freq);
        EXPECT_EQ(zrk_params_in.scan_mode, 2);
        EXPECT_EQ(zrk_params_in.op_pt_index, row.before);
        // Nothing is left pending: the next update has nothing to do.
        dak_hook_log_clear();
        EXPECT_EQ(afe_hal_update_params(), AFE_HAL_OK);
        EXPECT_EQ(logged("update"), 0u);
    }
}

TEST_F(AfeHal, AfeModeIntoTouchToWakeAndBack) {
    DownloadFirmware();
    Start();
    ASSERT_EQ(afe_hal_set_param(AFE_MODE, 96), AFE_HAL_OK);
    // Bit 24 keeps touch-to-wake in the big image.
    ASSERT_EQ(afe_hal_set_param(DEBUG_MASK, 0x01000003), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(state(), AFE_HAL_STATE_KORD_TTW);
    EXPECT_EQ(Param(AFE_MODE), 96);
    EXPECT_TRUE(model_->ttw_armed());
    EXPECT_EQ(reg(z::kRegIrqEnable), z::kIrqEnMcu);
    EXPECT_FALSE(pAfeCtx->is_in_uimg);
    EXPECT_EQ(logged("Setting uImage mode", 2), 1u);

    // AFE mode 1 hands the scan back but leaves the state to init/resume.
    ASSERT_EQ(afe_hal_set_param(AFE_MODE, 1), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(Param(AFE_MODE), 1);
    EXPECT_EQ(state(), AFE_HAL_STATE_KORD_TTW);
    EXPECT_FALSE(model_->running());
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
    EXPECT_EQ(model_->loaded_kind(), z::kKindActive);
    EXPECT_EQ(logged("Setting bImage mode", 2), 1u);

    // Without bit 24 the abstraction switches to the island image.
    ASSERT_EQ(afe_hal_init(), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_set_param(DEBUG_MASK, 0x00000003), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_set_param(AFE_MODE, 32), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_TRUE(pAfeCtx->is_in_uimg);
    ASSERT_EQ(afe_hal_set_param(AFE_MODE, 1), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_FALSE(pAfeCtx->is_in_uimg);
}

TEST_F(AfeHal, DebugMaskGoesToTheDriver) {
    Start();
    ASSERT_EQ(afe_hal_set_param(DEBUG_MASK, 0x00AB0003), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(pAfeCtx->image_mask, 0x00AB0003u);
    EXPECT_EQ(static_cast<uint32_t>(Param(DEBUG_MASK)), 0x00AB0003u);
    EXPECT_EQ(logged("DEBUG_MASK change requested 0x00000003-->0x00AB0003", 2), 1u);
    EXPECT_EQ(zrk_params_updated.debug_mask, 0u);
}

// Each step is judged on its own: a failed scan-mode step does not stop or
// undo a later step that the controller carried out.
TEST_F(AfeHal, FailedStepRevertsOnlyItself) {
    // No idle image: idle entry fails; touch-to-wake images are there.
    DownloadFirmware(/*idle=*/false, /*ttw=*/true);
    Start();
    ASSERT_EQ(afe_hal_set_param(SCAN_MODE, 1), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_set_param(AFE_MODE, 96), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_set_param(DEBUG_MASK, 0x01000003), AFE_HAL_OK);
    EXPECT_NE(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(logged("SCAN_MODE change requested failed 2-->1", 3), 1u);
    EXPECT_EQ(Param(SCAN_MODE), 2);
    EXPECT_EQ(zrk_params_in.scan_mode, 2);
    // The AFE mode went through and the record says so.
    EXPECT_EQ(state(), AFE_HAL_STATE_KORD_TTW);
    EXPECT_EQ(Param(AFE_MODE), 96);
    EXPECT_TRUE(model_->ttw_armed());
    // So leaving touch-to-wake really asks the controller.
    ASSERT_EQ(afe_hal_set_param(AFE_MODE, 1), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_FALSE(model_->running());
    EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
}

TEST_F(AfeHal, BurstFrequencyOnlyWhileScanning) {
    Start();
    ASSERT_EQ(afe_hal_set_param(BURST_FREQ, 1300), AFE_HAL_OK);
    ASSERT_EQ(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(Param(BURST_FREQ), 1300);
    // An unusable frequency is refused by the model and reverted.
    ASSERT_EQ(afe_hal_set_param(BURST_FREQ, 9000), AFE_HAL_OK);
    EXPECT_NE(afe_hal_update_params(), AFE_HAL_OK);
    EXPECT_EQ(Param(BURST_FREQ), 1300);
    EXPECT_EQ(zrk_params_in.burst_freq, 1300);
    EXPECT_EQ(logged("BURST_FREQ change requested failed 1300-->9000", 3), 1u);
}

}  // namespace
}  // namespace afehal_test
