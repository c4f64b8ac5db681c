// Configuration half of the shared chip module: what a start refuses, the
// channel sets, and the in-use layout and maps of each scan mode.
#include "common_fixture.h"

namespace zrk_common_test {
namespace {

using cfgpkt::Entry;
using cfgpkt::SubPacket;

// Buttons on chip lines `tx` (0xFF: none) and `rx`, with their own lines.
Edit Buttons(std::vector<uint8_t> tx, std::vector<uint8_t> rx, uint16_t tx_count_of_data,
             uint16_t count) {
    // Captures by value, because the returned edit runs later inside Configure, after the
    // parameters of this function are gone.
    return [=](SubPacket& s, SubPacket&) {
        Set(s, Entry::U16(0x50000, count));
        Set(s, Entry::Bool(0x50001, 0));
        // This count is given separately from the line map that follows.
        // ChannelSetsWithDedicatedButtonLines maps two drive lines, 28 and 29, but passes 1 here,
        // and expects a button TX count of 2 beside one TX worth of data.
        Set(s, Entry::U16(0x50002, tx_count_of_data));
        Set(s, U8Array(0x50003, tx));
        Set(s, U8Array(0x50004, rx));
        Set(s, Entry::Bool(0x50005, 1));
        Set(s, Entry::Bool(0x50006, 1));
    };
}

class Config : public CommonTest {};

TEST_F(Config, ValidationTable) {
    struct Row {
        const char* what;
        uint16_t tx, rx;
        Edit edit;
        const char* message;  // nullptr: accepted
    } rows[] = {
        {"demo 24 x 14", 24, 14, nullptr, nullptr},
        {"no sense lines", 24, 0, nullptr, "[HAL] : [ZRK20X] Chip config failed"},
        {"no drive lines", 0, 14, nullptr, "[HAL] : [ZRK20X] Chip config failed"},
        {"23 sense lines on a 22-line chip", 24, 23, nullptr,
         "[HAL] : invalid sensor scan configuration!"},
        {"31 drive lines", 31, 14, nullptr, "[HAL] : invalid sensor scan configuration!"},
        {"split of 3 with 3 drive lines", 3, 14,
         [](SubPacket& s, SubPacket&) { Set(s, Entry::U16(0x10006, 0x8003)); },
         "[HAL] : invalid sensor scan configuration!"},
        {"drive lines not above the partial count", 5, 14, nullptr,
         "[HAL] : invalid sensor scan configuration!"},
        {"partial count 11", 24, 14,
         [](SubPacket&, SubPacket& t) { Set(t, Entry::U16(0x30106, 11)); },
         "[HAL] : invalid sensor scan configuration!"},
        {"four background pulses on a 3-pulse chip", 24, 14,
         [](SubPacket& s, SubPacket&) { Set(s, Entry::U16(0x1000b, 4)); },
         "[HAL] : invalid sensor scan configuration!"},
        {"TX entry 30", 24, 14,
         [](SubPacket& s, SubPacket&) {
             // Starts from a map that fits the 24 rows, so only the entry value can be at fault.
             // 30 is the first number past 29, the highest drive line the accepted button row
             // uses.
             std::vector<uint8_t> m = Straight(64, 24);
             m[5] = 30;
             Set(s, U8Array(0x10007, m));
         },
         "[HAL] : Invalid Channel Mapping!"},
        {"RX entry 22", 24, 14,
         [](SubPacket& s, SubPacket&) {
             std::vector<uint8_t> m = Straight(32, 14);
             m[3] = 22;
             Set(s, U8Array(0x10008, m));
         },
         "[HAL] : Invalid Channel Mapping!"},
        {"0xFF entries anywhere", 24, 14,
         [](SubPacket& s, SubPacket&) {
             // 25 entries are filled and the first is then blanked, which leaves 24 used lines
             // carrying 1 to 24. The used count still matches the panel, so a hole at the front of
             // the map must be accepted.
             std::vector<uint8_t> m = Straight(64, 25);
             m[0] = N;
             Set(s, U8Array(0x10007, m));
         },
         nullptr},
        {"button RX line 40", 24, 14, Buttons({N, N, N, N}, {40, N, N, N}, 0, 1),
         "[HAL] : Invalid Channel Mapping!"},
        {"button TX line 64", 24, 14, Buttons({64, N, N, N}, {20, N, N, N}, 0, 1),
         "[HAL] : Invalid Channel Mapping!"},
        {"five buttons", 24, 14, Buttons({N, N, N, N}, {20, N, N, N}, 0, 5),
         "[HAL] : invalid sensor scan configuration!"},
        {"29 rows and two button lines", 29, 14, Buttons({28, 29, N, N}, {20, N, N, N}, 1, 1),
         "[HAL] : invalid sensor scan configuration!"},
        {"28 rows and two button lines", 28, 14, Buttons({28, 29, N, N}, {20, N, N, N}, 1, 1),
         nullptr},
    };
    // The framework runs SetUp and TearDown only once around the whole body, so the loop calls
    // them itself to give each row a restored descriptor and an empty log.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        Configure(Panel(r.tx, r.rx), r.edit);
        const int got = zrk_com_initialize_config();
        if (r.message == nullptr) {
            EXPECT_EQ(got, 0);
            EXPECT_FALSE(dak_hook_log_find("[HAL] : Invalid", nullptr));
        } else {
            EXPECT_EQ(got, -1);
            // Exactly one error line is expected. Many rows share the same text, so this count
            // depends on SetUp having cleared the log for the row.
            EXPECT_EQ(dak_hook_log_count(r.message, TOUCH_LOG_ERR), 1u);
        }
        TearDown();
    }
}

TEST_F(Config, SplitRoutingWord) {
    // 0x8003 carries two values: the top bit is expected back as split_route and the low part, 3,
    // as split_count. The partial count of 5 is not set here; it is why the table above refuses a
    // panel of 5 drive lines.
    Configure(Panel(24, 14), [](SubPacket& s, SubPacket&) { Set(s, Entry::U16(0x10006, 0x8003)); });
    ASSERT_EQ(zrk_com_initialize_config(), 0);
    EXPECT_EQ(common_param.split_count, 3);
    EXPECT_TRUE(common_param.split_route);
    EXPECT_EQ(common_param.partial_count, 5);
}

TEST_F(Config, RxFlipFromTheLastChipLine) {
    struct Row {
        std::vector<uint8_t> map;
        uint16_t rx;
        bool flip;
    } rows[] = {
        {[] {
             std::vector<uint8_t> m(32, N);
             for (unsigned i = 0; i < 22; ++i) m[i] = static_cast<uint8_t>(21 - i);
             return m;
         }(),
         22, true},
        {Straight(32, 16), 16, false},
        {Straight(32, 22), 22, false},
    };
    for (const Row& r : rows) {
        SetUp();
        Configure(Panel(24, r.rx),
                  [&](SubPacket& s, SubPacket&) { Set(s, U8Array(0x10008, r.map)); });
        // A failed ASSERT leaves the test body at once and skips the TearDown below; the
        // framework's own TearDown still restores the descriptor from saved_.
        ASSERT_EQ(zrk_com_initialize_config(), 0);
        EXPECT_EQ(zrk21s.config.flip_rx_enable, r.flip);
        EXPECT_EQ(
            dak_hook_log_count("[HAL] : zrk_com_check_ch_mapping: Rx map is in descending order!",
                               TOUCH_LOG_MED),
            r.flip ? 1u : 0u);
        if (r.flip) {
            // Reversal is its own inverse (21 - (21 - i) = i), so these two values hold whether
            // the map is read from line to column or from column to line.
            EXPECT_EQ(production_col_map[21], 0);
            EXPECT_EQ(production_col_map[0], 21);
        }
        TearDown();
    }
}

TEST_F(Config, ChannelSetsWithDedicatedButtonLines) {
    Configure(Panel(28, 14), Buttons({28, 29, N, N}, {20, 21, N, N}, 1, 2));
    ASSERT_EQ(zrk_com_initialize_config(), 0);
    const auto& c = zrk21s.config;
    EXPECT_EQ(c.button.tx_count, 2);
    EXPECT_EQ(c.button.rx_count, 2);
    // The totals are panel lines plus button lines: 28 + 2 drive lines and 14 + 2 sense lines. The
    // 2D set below must stay at 28 x 14.
    EXPECT_EQ(c.total.tx_count, 30);
    EXPECT_EQ(c.total.rx_count, 16);
    EXPECT_EQ(c.display2d.tx_count, 28);
    EXPECT_EQ(c.display2d.rx_count, 14);
    EXPECT_TRUE(Logged("[HAL] : Total TX Count: 30"));
    EXPECT_TRUE(Logged("[HAL] : Button TX Count Worth of Data: 1"));
    // The normal-scan layout follows: buttons after the 14 columns and the
    // 28 rows, each button one decoded sample.
    EXPECT_EQ(c.inusescanmode, ZRK_NORMAL_SCAN);
    EXPECT_EQ(c.inuseparsedframe.button_primarycap_data, 2);
    EXPECT_EQ(c.combined_rx_mapping[20], 0x200 | 20);
    EXPECT_EQ(c.combined_tx_mapping[29], 0x200 | 29);
    EXPECT_EQ(c.button_rx_index[0], 14);
    EXPECT_EQ(c.button_rx_index[1], 15);
    EXPECT_EQ(c.button_tx_index[0], 28);
    EXPECT_EQ(c.button_tx_index_self_2D_row[1], 29);
}

// The same 24 x 14 panel is laid out once per scan mode, and 336 is 24 * 14 samples. The two noise
// modes carry primary data only, so their raw frame is 336 instead of 740. The two TTW modes move
// the idle block to offset 726 with size 22; the other modes keep 778 and 5.
TEST_F(Config, LayoutPerScanMode) {
    struct Row {
        uint16_t mode;
        uint16_t log_mask;
        uint16_t tu, ru;
        uint16_t raw_primary, raw_bscan, raw_scap_rx, raw_frame;
        uint16_t parsed_primary, parsed_scap_rx;
        uint16_t idle_offset, idle_size, baseline_size, gesture_offset;
    } rows[] = {
        {ZRK_NORMAL_SCAN, 0, 24, 14, 336, 14, 14, 740, 336, 14, 778, 5, 783, 0},
        {ZRK_TTW_BASELINE, 0x2000, 24, 14, 336, 14, 14, 740, 336, 14, 726, 22, 750, 748},
        {ZRK_TTW_SCAN, 0, 24, 14, 336, 14, 14, 740, 336, 14, 726, 22, 748, 0},
        {ZRK_NOISE_SCAN, 0, 24, 14, 336, 0, 0, 336, 336, 0, 778, 5, 783, 0},
        {ZRK_TUNING_SCAN, 0, 24, 14, 336, 14, 14, 740, 336, 14, 778, 5, 783, 0},
        {ZRK_TUNING_NOISE_SCAN, 0, 24, 14, 336, 0, 0, 336, 336, 0, 778, 5, 783, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        SetUp();
        afecfg::DemoPanel p = Panel(24, 14);
        // Panel() turns both of these off. They are switched on again so that the background and
        // self-capacitance blocks have a size, 14 each, that the noise modes can be seen to drop.
        p.selfcap_rx_pulses = 1;
        p.bscan_pulses = 1;
        Configure(p, [&](SubPacket&, SubPacket& t) { Set(t, Entry::U16(0x10004, r.log_mask)); });
        ASSERT_EQ(zrk_com_initialize_config(), 0);
        zrk_com_update_inuse_param(r.mode);
        const auto& c = zrk21s.config;
        EXPECT_EQ(zrk_com_get_inuse_scan_mode(), r.mode);
        EXPECT_EQ(c.inusecfg.tx_count, r.tu);
        EXPECT_EQ(c.inusecfg.rx_count, r.ru);
        EXPECT_EQ(c.inuserawframe.primarycap_data, r.raw_primary);
        EXPECT_EQ(c.inuserawframe.bscan_data, r.raw_bscan);
        EXPECT_EQ(c.inuserawframe.scap_rx_data, r.raw_scap_rx);
        EXPECT_EQ(c.inuserawframe.frame_data, r.raw_frame);
        EXPECT_EQ(c.inuseparsedframe.primarycap_data, r.parsed_primary);
        EXPECT_EQ(c.inuseparsedframe.scap_rx_data, r.parsed_scap_rx);
        EXPECT_EQ(c.inuseidlettwframe.offset, r.idle_offset);
        EXPECT_EQ(c.inuseidlettwframe.size, r.idle_size);
        // Without the log mask the baseline size is idle offset plus idle size: 778 + 5 = 783 and
        // 726 + 22 = 748. In the ZRK_TTW_BASELINE row, which sets the mask to 0x2000, it grows by
        // 2 to 750, and the gesture data offset is 748, where the idle block ends.
        EXPECT_EQ(c.inuseidlettwbaselinesize, r.baseline_size);
        EXPECT_EQ(c.perframegesturedataoffset, r.gesture_offset);
        EXPECT_TRUE(
            Logged("[HAL] : zrk_com_update_inuse_param SCANMODE:" + std::to_string(r.mode)));
        TearDown();
    }
}

TEST_F(Config, UnknownScanModeKeepsTheLayout) {
    Configure(Panel(24, 14));
    ASSERT_EQ(zrk_com_initialize_config(), 0);
    zrk_com_update_inuse_param(ZRK_TTW_SCAN);
    // Copies, not references, since the checks below compare them with the live descriptor after
    // the next call.
    const zrk_sensor_data_size before = zrk21s.config.inuserawframe;
    const zrk_sensor_config in = zrk21s.config.inusecfg;
    // 3 matches no known mode. The number is still recorded as the mode in use, but the layout
    // remains the one set for ZRK_TTW_SCAN.
    zrk_com_update_inuse_param(3);
    EXPECT_EQ(zrk_com_get_inuse_scan_mode(), 3);
    EXPECT_EQ(memcmp(&before, &zrk21s.config.inuserawframe, sizeof(before)), 0);
    EXPECT_EQ(in.tx_count, zrk21s.config.inusecfg.tx_count);
}

// In these rows one result is 0 and the other is the index where the kind of entry first changes.
// The 2D index moves only when the map opens with a 0x200 entry. Unused entries count as a kind
// too: 0x100, 0x101, unused, 0x202 gives 2, not 3. A map of one kind gives 0 for both.
TEST_F(Config, StartIndices) {
    const uint16_t U = ZRK_MAP_UNUSED;
    struct Row {
        std::vector<uint16_t> map;
        uint8_t twod, zerod;
    } rows[] = {
        {{U, U, 0x105, 0x106}, 0, 2},
        {{0x200, 0x100, 0x101}, 1, 0},
        {{0x100, 0x101, U, 0x202}, 0, 2},
        {{0x100, 0x300, U}, 0, 1},
        {{U, U}, 0, 0},
    };
    for (const Row& r : rows) {
        std::vector<uint16_t> m = r.map;
        EXPECT_EQ(zrk_com_get_2D_start_index(m.data(), static_cast<uint8_t>(m.size())), r.twod);
        EXPECT_EQ(zrk_com_get_0D_start_index(m.data(), static_cast<uint8_t>(m.size())), r.zerod);
    }
    // A length of zero must give 0 even though the pointer is valid.
    uint16_t one = 0x100;
    EXPECT_EQ(zrk_com_get_2D_start_index(&one, 0), 0);
}

TEST_F(Config, IgnoreMatricesInChipAndFlippedOrder) {
    std::vector<uint8_t> ignore(2048, 0);
    // The matrix is indexed as row * columns + column with the panel's 14 columns, not the chip's
    // 22 lines. Row 2, column 13 is therefore element 41.
    ignore[0 * 14 + 0] = 1;
    ignore[2 * 14 + 13] = 1;
    Configure(Panel(24, 14), [&](SubPacket& s, SubPacket&) { Set(s, U8Array(0x40038, ignore)); });
    ASSERT_EQ(zrk_com_initialize_config(), 0);
    const auto& c = zrk21s.config;
    EXPECT_EQ(c.ignore_matrix_chip_order[0], 1);
    EXPECT_EQ(c.ignore_matrix_chip_order[2 * 14 + 13], 1);
    EXPECT_EQ(c.ignore_matrix_chip_order[1], 0);
    // The flipped matrix mirrors columns within each row, c to 13 - c. The mark at row 0, column 0
    // moves to element 13, and the one at row 2, column 13 moves to element 28.
    EXPECT_EQ(c.ignore_matrix_panel_order_rx_flip[13], 1);
    EXPECT_EQ(c.ignore_matrix_panel_order_rx_flip[0], 0);
    EXPECT_EQ(c.ignore_matrix_panel_order_rx_flip[2 * 14 + 0], 1);
}

TEST_F(Config, FirstOperatingPoint) {
    afecfg::DemoPanel p = Panel(24, 14);
    Configure(p);
    EXPECT_EQ(zrk_com_initialize(2), 0);
    EXPECT_EQ(common_param.op_modes_count, 3);
    EXPECT_EQ(Best_freq_Index, 2);
    EXPECT_EQ(common_param.Prev_freq_Index, 2);
    EXPECT_EQ(op_mode, &tsc_config.op_modes[2]);
    EXPECT_EQ(zrk21s.scan.active_scan_rate, 120);
    // There are three operating points, so 2 is the last valid start index. 3 is one past the end
    // and falls back to point 0 rather than failing.
    EXPECT_EQ(zrk_com_initialize(3), 0);
    EXPECT_EQ(Best_freq_Index, 0);

    SetUp();
    Configure(p, [](SubPacket&, SubPacket& t) {
        Set(t, Entry::Array(0x11000, {Entry::Map(0, {Entry::U16(0x11001, 0)})}));
    });
    // Index 0 exists in the one-entry table, so the refusal comes from the zero stored under
    // 0x11001 and not from the index.
    EXPECT_EQ(zrk_com_initialize(0), -1);
    EXPECT_EQ(dak_hook_log_count("[HAL] : Invalid noise handling/operating class configuration!",
                                 TOUCH_LOG_ERR),
              1u);
}

TEST_F(Config, ChipStateWords) {
    zrk_com_update_chip_state(ZRK20X_IDLE, 7);
    zrk_com_update_chip_state(ZRK20X_TTW, 8);
    zrk_com_update_chip_state(ZRK20X_MCU, 9);
    zrk_com_update_chip_state(ZRK20X_ACTIVE, 10);
    EXPECT_EQ(ctx_.Kord_idle, 7);
    EXPECT_EQ(ctx_.Kord_TTW, 8);
    EXPECT_EQ(ctx_.Kord_state, 9);
    // The active word takes no update through this call: 10 was passed, yet the field keeps the
    // zero that ctx_ was initialised with, and the getter below reads 0 as well. The other three
    // states each write their own word.
    EXPECT_EQ(ctx_.Kord_active, 0);
    EXPECT_EQ(zrk_com_get_chip_state(ZRK20X_MCU), 9);
    EXPECT_EQ(zrk_com_get_chip_state(ZRK20X_ACTIVE), 0);
}

}  // namespace
}  // namespace zrk_common_test
