// Model descriptors and the primitives every model shares.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dak/dak_hooks.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_access.h"

namespace {

// Each row restates one model's descriptor by hand, so a changed limit has to be changed here too.
// Rows are aggregate-initialised by position: the eleven numbers after the name must stay in the
// order in which the fields are declared.
TEST(ChipDescriptor, IdentityAndLimitsOfTheThreeModels) {
    struct Row {
        zrk_chip* c;
        std::vector<u16> ids;
        const char* name;
        u16 tx_max, rx_max, txph, offb, xg, ttw_fw, ttw_mode, protocol, shm_addr, shm_size, drop;
        bool special;
    };
    const Row rows[] = {
        {&zrk20s, {0xB1, 0xB2}, "ZRK20S", 30, 22, 4, 2, 2, 2, 4, 6, 0, 0, 0, false},
        {&zrk20h, {0xC1}, "ZRK20H", 31, 32, 5, 4, 0, 3, 8, 6, 0, 0, 0, false},
        {&zrk21s, {0xB3}, "ZRK21S", 30, 22, 4, 2, 2, 3, 8, 12, 0x0D91, 109, 19, true},
    };
    // Row order is part of the check, because entry i of supported_chips must be the descriptor of
    // row i.
    for (size_t i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(supported_chips[i], r.c);
        // Id slots beyond a model's own ids must read zero. ZRK20S fills two slots and ZRK20H one,
        // so with k = 1 the expected value is 0xB2 for the first and 0 for the second.
        for (size_t k = 0; k < ZRK_CHIP_ID_COUNT; ++k)
            EXPECT_EQ(r.c->chip_ids[k], k < r.ids.size() ? r.ids[k] : 0);
        EXPECT_STREQ(r.c->hal_info.vendor, "VELMORAN");
        EXPECT_STREQ(r.c->hal_info.product_name, r.name);
        EXPECT_STREQ(r.c->hal_info.hal_version, "0201");
        EXPECT_EQ(r.c->limits.tx_max_count, r.tx_max);
        EXPECT_EQ(r.c->limits.rx_max_count, r.rx_max);
        EXPECT_EQ(r.c->limits.background_noise_max_count, 3);
        EXPECT_EQ(r.c->limits.bscan_tag_max_count, 0);
        EXPECT_EQ(r.c->limits.tx_phase_delay_count, r.txph);
        EXPECT_EQ(r.c->limits.correlation_phase_delay_count, 4);
        EXPECT_EQ(r.c->limits.offset_block_count, r.offb);
        EXPECT_EQ(r.c->limits.xcfg_group_count, r.xg);
        EXPECT_EQ(r.c->limits.ycfg_group_count, 2);
        EXPECT_EQ(r.c->config.ttw_fw, r.ttw_fw);
        EXPECT_EQ(r.c->config.ttw_support_mode, r.ttw_mode);
        EXPECT_EQ(r.c->config.use_special_read_mode, r.special);
        EXPECT_EQ(r.c->init.num_of_frames_to_drop_on_por, r.drop);
        EXPECT_EQ(r.c->mcu.supported_protocol, r.protocol);
        EXPECT_EQ(r.c->mcu.shared_mem_saddr, r.shm_addr);
        EXPECT_EQ(r.c->mcu.shared_mem_size, r.shm_size);
        EXPECT_FALSE(r.c->mcu.mcu_logging_enabled);
        // The sense amplifier of each RX channel is the channel itself.
        for (u16 k = 0; k < r.rx_max; ++k) EXPECT_EQ(r.c->limits.group_boundary.lna[k], k);
    }
    // The table for this second set of descriptors holds a single entry, and its other two slots
    // must be null.
    EXPECT_EQ(supported_chips_uimg[0], &zrk20s_uimg);
    EXPECT_EQ(supported_chips_uimg[1], nullptr);
    EXPECT_EQ(supported_chips_uimg[2], nullptr);

    // memcmp covers the first five group boundaries, including the zero after the last used one.
    const u16 tx20h[5] = {6, 13, 14, 15, 0};
    EXPECT_EQ(std::memcmp(zrk20h.limits.group_boundary.tx, tx20h, sizeof tx20h), 0);
    const u16 off20s[4] = {10, 21, 0, 0};
    EXPECT_EQ(std::memcmp(zrk20s.limits.group_boundary.offset, off20s, sizeof off20s), 0);
    // Entry 29 belongs to the last of the 30 TX channels and entry 30 is the first one past them,
    // so this pair pins where the identity mapping stops.
    EXPECT_EQ(zrk21s.limits.group_boundary.tx_selfcap[29], 29);
    EXPECT_EQ(zrk21s.limits.group_boundary.tx_selfcap[30], 0);
    const u8 rowA[30] = {0,  1,  2,  3,  6,  7,  8,  255, 255, 255, 255, 255, 255, 255, 255,
                         11, 12, 13, 14, 16, 17, 18, 19,  255, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(std::memcmp(zrk21s.map.tx_line_x_rx_sense_rowA, rowA, sizeof rowA), 0);
    EXPECT_EQ(zrk21s.map.tx_line_x_rx_sense_rowB[6], 255);
    EXPECT_EQ(zrk21s.map.tx_line_x_rx_sense_rowB[14], 9);
    EXPECT_EQ(zrk21s.map.tx_line_x_rx_sense_rowB[29], 18);
    EXPECT_EQ(zrk21s.map.tx_line_x_rx_sense_rowB[30], 0);
}

// Comparing function pointers shows which implementation each model is wired to without calling
// any of them, so no context or bus is needed here.
TEST(ChipDescriptor, SharedSlots) {
    for (zrk_chip* c : supported_chips) {
        SCOPED_TRACE(c->hal_info.product_name);
        EXPECT_EQ(c->access.chip.reset_pin, chip_reset_pin);
        EXPECT_EQ(c->access.chip.enable_irq, chip_enable_irq);
        EXPECT_EQ(c->access.chip.disable_irq, chip_disable_irq);
        EXPECT_EQ(c->access.chip.irq_state, chip_irq_state);
        EXPECT_EQ(c->access.chip.delay, chip_delay);
        EXPECT_EQ(c->mcu.copy_firmware, prepareToLoadfirmwareIn_init6);
        EXPECT_EQ(c->op_pt.get_scan_interval, zrk20x_get_scan_interval_us);
    }
    for (zrk_chip* c : {&zrk20s, &zrk20h}) {
        EXPECT_EQ(c->access.chip.read, chip_read);
        EXPECT_EQ(c->access.chip.write, chip_write);
        EXPECT_EQ(c->access.write_word, chip_write_word);
        EXPECT_EQ(c->access.chip.enable_crc_err_int, chip_enable_crc_err_int_stub);
    }
    // ZRK21S takes the CRC variants of all three transfer slots together with the real interrupt
    // enabler, where the other two models have the plain transfers and the stub.
    EXPECT_EQ(zrk21s.access.chip.read, chip_read_crc);
    EXPECT_EQ(zrk21s.access.chip.write, chip_write_crc);
    EXPECT_EQ(zrk21s.access.write_word, chip_write_word_crc);
    EXPECT_EQ(zrk21s.access.chip.enable_crc_err_int, chip_enable_crc_err_int);
    // Slots the ZRK20S and ZRK20H leave empty.
    for (zrk_chip* c : {&zrk20s, &zrk20h}) {
        EXPECT_EQ(c->frame_process.pre_process_idle_scan_frame, nullptr);
        EXPECT_EQ(c->frame_process.populate_mcu_data, nullptr);
        EXPECT_EQ(c->mcu.get_mapped_wdog_timeout_type, nullptr);
        EXPECT_EQ(c->mcu.stop_mcu_logging, nullptr);
        EXPECT_EQ(c->test.enable_afe_test_mode, nullptr);
        EXPECT_EQ(c->op_pt.set_sc_drive_phase, nullptr);
    }
    // This descriptor shares the plain read but has no reset function, so a caller must check the
    // slot before using it.
    EXPECT_EQ(zrk20s_uimg.access.chip.reset_pin, nullptr);
    EXPECT_EQ(zrk20s_uimg.access.chip.read, chip_read);
}

TEST(ChipPrims, CrcErrorInterruptHelpers) {
    sAfeContext ctx{};
    sAfeContext* saved = pAfeCtx;
    // The helpers work on the global context, so a local one is put in its place for the test. The
    // checks below are EXPECTs, which do not leave the function, so the restore at the end is
    // reached even after a failed check.
    pAfeCtx = &ctx;
    ctx.irq_param.interrupt.crc_err_int_en = 0x0400;
    ctx.irq_param.status.error_mask = 0x7180;
    dak_hook_log_clear();
    u16 v = 0x0020;
    // The enable bit is ORed into the caller's word: 0x0020 | 0x0400 = 0x0420. The error mask
    // shows up in the message but does not alter the word.
    chip_enable_crc_err_int(&v);
    EXPECT_EQ(v, 0x0420);
    EXPECT_TRUE(dak_hook_log_find("CRC WR Err Int Enabled, tsiinten 420, err mask 7180"));
    // Disabling removes just that bit again, so 0x0420 goes back to 0x0020 and the caller's other
    // bit survives.
    chip_disable_crc_err_int(&v);
    EXPECT_EQ(v, 0x0020);
    EXPECT_TRUE(dak_hook_log_find("CRC WR Err Int Disabled, tsiinten 20"));
    // No enable bit: unchanged, still logged.
    ctx.irq_param.interrupt.crc_err_int_en = 0;
    dak_hook_log_clear();
    chip_enable_crc_err_int(&v);
    EXPECT_EQ(v, 0x0020);
    EXPECT_EQ(dak_hook_log_count("CRC WR Err Int Enabled"), 1u);
    chip_enable_crc_err_int_stub(&v);
    chip_disable_crc_err_int_stub(&v);
    EXPECT_EQ(v, 0x0020);

    // The interrupt map copy is bounded by the record.
    irq_param src[2];
    // The source is two records long and has no zero byte, so a copy that ran past the one record
    // in the context would carry the pattern into fields outside it.
    std::memset(src, 0xAB, sizeof src);
    std::memset(&ctx, 0, sizeof ctx);
    // A marker outside the interrupt map; it must come through the oversized copy unchanged.
    ctx.irq_glitch_count = 0x1234;
    EXPECT_EQ(initialize_irq_params(src, sizeof src), 0);
    EXPECT_EQ(std::memcmp(&ctx.irq_param, &src[0], sizeof(irq_param)), 0);
    EXPECT_EQ(ctx.irq_glitch_count, 0x1234);
    std::memset(&ctx.irq_param, 0, sizeof(irq_param));
    // A size below one record copies just that many bytes: four bytes reach buffer_b, while
    // buffer_bl keeps its zero.
    EXPECT_EQ(initialize_irq_params(src, 4), 0);
    EXPECT_EQ(ctx.irq_param.data.buffer_b, 0xABAB);
    EXPECT_EQ(ctx.irq_param.data.buffer_bl, 0);
    pAfeCtx = saved;
}

TEST(ScanInterval, Table) {
    struct Case {
        const char* name;
        u16 tx, rx, cdc, fsdc, freq, cycle;
        uint32_t result;
        const char* message;  // level-3 message expected, or null
        // Defaults to one logged message when a text is expected and none otherwise. It reads
        // message, so it must stay declared after it. The row that saturates twice overrides it
        // with 2, since both the integration time and the scan interval are then reported.
        size_t bugs = message ? 1 : 0;
    };
    // In the first row one TX line takes 849,500 ns, and 16 x 849,500 ns gives 13592 us. With
    // cycle 0 the result is 792, so the 8 cycles account for 12,800 us, or 100,000 ns per cycle
    // and line. A frequency of 0 yields 0 and a message instead of a division.
    const Case cases[] = {
        {"worked example", 16, 10, 10, 100, 100, 8, 13592, nullptr},
        {"cycle 0", 16, 10, 10, 100, 100, 0, 792, nullptr},
        {"freq 0, cycle 0", 16, 10, 10, 100, 0, 0, 0, "[HAL] : BUG: invalid config. (0, 0)!"},
        {"freq 0, cycle 5", 16, 10, 10, 100, 0, 5, 0, "[HAL] : BUG: invalid config. (0, 5)!"},
        // 16 x 0xFFFFFFFF + 31250 ns.
        {"integration time saturates", 16, 10, 65535, 100, 1, 0, 68719507,
         "[HAL] : BUG: Int. time too high!"},
        {"scan interval saturates", 2000, 10, 65535, 100, 1, 0, 0xFFFFFFFFu,
         "[HAL] : BUG: Scan Interval too high!", 2},
        // 5,000 x 10^6 does not fit 32 bits.
        {"large settle time", 16, 10, 10, 5000, 100, 8, 13607, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every input is set again for each row, as these are globals that keep the values of the
        // row before.
        sensor_config.info.tx_count = c.tx;
        sensor_config.info.rx_count = c.rx;
        tsc_config.mc.cdc = c.cdc;
        tsc_config.mc.fsdc = c.fsdc;
        dak_hook_log_clear();
        EXPECT_EQ(zrk20x_get_scan_interval_us(c.freq, c.cycle), c.result);
        EXPECT_EQ(dak_hook_log_count("BUG", 3), c.bugs);
        if (c.message) {
            EXPECT_TRUE(dak_hook_log_find(c.message));
        }
    }
    // The last row left fsdc at 5000, so the first row's inputs are put back before the same
    // function is called through the descriptor slot.
    sensor_config.info.tx_count = 16;
    sensor_config.info.rx_count = 10;
    tsc_config.mc.cdc = 10;
    tsc_config.mc.fsdc = 100;
    dak_hook_log_clear();
    EXPECT_EQ(zrk20h.op_pt.get_scan_interval(100, 8), 13592u);
    EXPECT_TRUE(dak_hook_log_find("[HAL] : [ZRK20X] Integration Time: 849500 (100, 8)"));
    EXPECT_TRUE(dak_hook_log_find("[HAL] : [ZRK20X] Scan Interval: 13592 (100, 8)"));
}

}  // namespace
