// ZRK20H run-time configuration: what a start refuses, and the in-use frame
// layout per scan mode.
#include "zrk20h_fixture.h"

namespace zrk20h_test {
namespace {

using cfgpkt::Entry;
using cfgpkt::SubPacket;

// Marks a map slot that holds no channel. The tests fill the rest of the 32-entry sense map and of
// the 4-entry button map with it.
constexpr uint8_t N = 0xFF;

// Pads a list of columns to the 32 entries of the sense map: {0, 1, 1} becomes three used slots
// followed by 29 of N. A longer list would be cut to 32.
std::vector<uint8_t> Map32(std::vector<uint8_t> head) {
    head.resize(32, N);
    return head;
}

class Config : public Zrk20hTest {};

// Each row makes one start with a single thing wrong, except the first, which has to pass. Edits
// through the packet reach the driver the normal way; edits of the record patch the globals
// afterwards, for values that the entry tables would turn away.
TEST_F(Config, ValidationTable) {
    struct Row {
        const char* what;
        uint16_t tx, rx;
        std::function<void(SubPacket& sensor, SubPacket& tsc)> packet;  // edits of the sub-packets
        std::function<void()> record;  // values the entry tables would not take
        const char* message;           // nullptr: accepted
    } rows[] = {
        {"demo map of 3 lines", 24, 3, nullptr, nullptr, nullptr},
        {"no drive lines", 0, 14, nullptr, nullptr, "[HAL] : [ZRK20X] Chip config failed"},
        {"no sense lines", 24, 0, nullptr, nullptr, "[HAL] : [ZRK20X] Chip config failed"},
        {"33 sense lines", 24, 14, nullptr, [] { sensor_config.info.rx_count = 33; },
         "[HAL] : invalid sensor scan configuration!"},
        {"32 drive lines overrun the frame", 32, 14, nullptr, nullptr,
         "[HAL] : invalid sensor scan configuration!"},
        {"repeated column", 24, 3,
         [](SubPacket& s, SubPacket&) {
             // The second 1 sits at index 2, the item named in the message. The sum is off as well
             // (2 instead of 3), so the expected text also pins that the repeat is what gets
             // reported.
             Set(s, U8Array(0x10008, Map32({0, 1, 1})));
         },
         nullptr, "[HAL] : Repeated channel map value found, item 2"},
        {"gap in the columns", 24, 3,
         [](SubPacket& s, SubPacket&) {
             // The two numbers in the message are sums: 0 + 2 + 3 = 5 against 0 + 1 + 2 = 3 for
             // three columns without a gap. The later row with {3} alone has the right sum and is
             // caught by the count instead, 1 != 3.
             Set(s, U8Array(0x10008, Map32({0, 2, 3})));
         },
         nullptr, "[HAL] : Non continuous channel map value found, 5 != 3"},
        {"column beyond the chip", 24, 3,
         [](SubPacket& s, SubPacket&) {
             // Columns run from 0 to 31, so 32 is the first one out of range.
             Set(s, U8Array(0x10008, Map32({0, 1, 32})));
         },
         nullptr, "[HAL] : Channel map value greater than max RX channels"},
        {"too few columns with the right sum", 24, 3,
         [](SubPacket& s, SubPacket&) { Set(s, U8Array(0x10008, Map32({3}))); }, nullptr,
         "[HAL] : Non continuous channel map value found, 1 != 3"},
        {"button line beyond the chip", 24, 14,
         [](SubPacket& s, SubPacket&) {
             // 0x50000 carries the number of button lines and 0x50004 the lines themselves, so the
             // count has to match the slots used in the map.
             Set(s, Entry::U16(0x50000, 1));
             Set(s, Entry::Bool(0x50001, 1));
             Set(s, U8Array(0x50004, {40, N, N, N}));
         },
         nullptr, "[HAL] : Channel map value greater than max RX channels"},
        {"buttons beyond 32 sense lines", 24, 30,
         [](SubPacket& s, SubPacket&) {
             Set(s, Entry::U16(0x50000, 3));
             Set(s, Entry::Bool(0x50001, 1));
             Set(s, U8Array(0x50004, {29, 30, 31, N}));
         },
         nullptr, "[HAL] : invalid sensor scan configuration!"},
        {"an operating point without a cycle count", 24, 14, nullptr,
         [] { tsc_config.op_modes[1].mc.cycle = 256; },  // low byte 0
         "[HAL] : [ZRK20X] invalid cycle count in operating point 1"},
        {"a cycle count the packet could not give", 24, 14,
         [](SubPacket&, SubPacket& t) {
             // The entry is refused by the table, so the point has none.
             Entry* ops = Find(t.entries, 0x100);
             // Guards the dereference below. A failure here leaves only this lambda, and the row
             // would carry on with the packet unedited.
             ASSERT_NE(ops, nullptr);
             // Only the first point loses its count, which is why the message names operating
             // point 0.
             for (Entry& e : ops->children[0].children)
                 if (e.id == 0x30109) e = Entry::U16(0x30109, 0);
         },
         nullptr, "[HAL] : [ZRK20X] invalid cycle count in operating point 0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Record edits go straight into the global configuration, so it is reset before each row
        // to keep one row's fault out of the next.
        afe_config_reset();
        afecfg::DemoPanel p;
        p.tx_count = r.tx;
        p.rx_count = r.rx;
        Configure(p, [&](SubPacket& s, SubPacket& t) {
            if (r.packet) r.packet(s, t);
        });
        // Has to follow Configure, which fills the records from the packet, and precede the start
        // that checks them.
        if (r.record) r.record();
        Open();
        // Several rows expect the same text, so the log is emptied just before the start; the
        // counts of 1 below then belong to this row alone.
        dak_hook_log_clear();
        const int result = zrk_init();
        if (r.message == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(logged("[HAL] : [ZRK20H] Config loaded", 2), 1u);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(logged(r.message, 3), 1u);
            // The refusal is logged at three levels with different codes: the reason itself, -1
            // from the configuration, -2 from configure_runtime(). The caller of zrk_init() sees
            // -1.
            EXPECT_EQ(logged("[HAL] : [ZRK20H] Failed to initialize configuration (-1)!", 2), 1u);
            EXPECT_EQ(logged("configure_runtime() failed (-2)", 3), 1u);
            // Refused before anything was calibrated or started.
            EXPECT_EQ(logged("[HAL] : DCO calibration"), 0u);
            EXPECT_EQ(reg(z::kRegScanCommand), 0);
        }
        // Needed after a refused start too, because the next row opens the driver again.
        zrk_close();
    }
}

TEST_F(Config, OperatingPointIndexBeyondTheConfiguredOnesSelectsTheFirst) {
    Configure();
    Open();
    pAfeCtx->op_pt_index = 3;  // three operating points configured
    ASSERT_EQ(zrk20h_configure_scan(), 0);
    EXPECT_EQ(Best_freq_Index, 0);
    EXPECT_EQ(op_modes_count, 3);
    EXPECT_EQ(op_mode, &tsc_config.op_modes[0]);
    // The last valid index is kept as it is, where 3 fell back to 0; the two calls together pin
    // the boundary.
    pAfeCtx->op_pt_index = 2;
    ASSERT_EQ(zrk20h_configure_scan(), 0);
    EXPECT_EQ(Best_freq_Index, 2);
    EXPECT_EQ(Prev_freq_Index, 2);
    EXPECT_EQ(logged("[HAL] : Best_freq_index = 2", 2), 1u);
}

// Buttons on sense lines of their own make each raw row 23 words wide, while the parsed frame
// keeps 20 display columns and moves the 3 button columns into separate regions.
TEST_F(Config, SelfCapButtonsWidenTheRawFrameOnly) {
    afecfg::DemoPanel p;
    p.rx_count = 20;
    // With 24 drive rows, 2 background rows and 1 self-capacitance row, the frame has the 27 rows
    // used below.
    p.bscan_pulses = 2;
    Configure(p, [](SubPacket& s, SubPacket&) {
        Set(s, Entry::U16(0x50000, 3));
        Set(s, Entry::Bool(0x50001, 1));
        Set(s, Entry::U16(0x50002, 1));
        Set(s, U8Array(0x50004, {20, 21, 22, N}));
    });
    Open();
    ASSERT_EQ(zrk_init(), 0);
    const auto& cfg = zrk20h.config;
    EXPECT_EQ(cfg.total.rx_count, 23);
    EXPECT_EQ(cfg.display2d.rx_count, 20);
    EXPECT_EQ(cfg.button.rx_count, 3);
    EXPECT_EQ(cfg.display2d.ycfg[0], 0xFFFF);
    EXPECT_EQ(cfg.display2d.ycfg[1], 0x000F);
    EXPECT_EQ(cfg.button.ycfg[1], 0x0070);
    EXPECT_EQ(cfg.total.ycfg[1], 0x007F);
    // The controller scans all 23 lines: its frame is what the driver reads.
    EXPECT_EQ(reg(z::kRegYcfg1), 0x007F);
    EXPECT_EQ(model_->frame_words(), 27u * 23u);
    EXPECT_EQ(pAfeCtx->irq_param.data.buffer_size, 27 * 23);
    EXPECT_EQ(frame_data_size, 27 * 23);

    struct Layout {
        u16 mode;
        // In the raw sizes the button columns are counted inside the wider rows, so the button
        // fields stay 0. The parsed sizes list them apart and leave frame_data at 0.
        zrk_sensor_data_size raw, parsed;
    } table[] = {
        // primarycap, bscan, scap_rx, scap_tx, button primary, bscan, scap_rx, scap_tx, frame
        {ZRK_NORMAL_SCAN,
         {24 * 23, 2 * 23, 23, 0, 0, 0, 0, 0, 27 * 23},
         {24 * 20, 20 * 2, 20, 0, 3, 6, 3, 0, 0}},
        {ZRK_TTW_SCAN,
         {24 * 20, 2 * 20, 20, 0, 0, 0, 0, 0, 27 * 20},
         {24 * 20, 2 * 20, 20, 0, 0, 0, 0, 0, 0}},
        {ZRK_NOISE_SCAN,
         {24 * 23, 0, 0, 0, 0, 0, 0, 0, 24 * 23},
         {24 * 20, 0, 0, 0, 3, 0, 0, 0, 0}},
        {ZRK_TUNING_SCAN,
         {24 * 23, 2 * 23, 23, 0, 0, 0, 0, 0, 27 * 23},
         {24 * 23, 2 * 23, 23, 0, 0, 0, 0, 0, 0}},
        {ZRK_TUNING_NOISE_SCAN,
         {24 * 20, 0, 0, 0, 0, 0, 0, 0, 24 * 20},
         {24 * 20, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Not a layout of its own: only the mode changes.
        {ZRK_PRD_TEST_SCAN,
         {24 * 20, 0, 0, 0, 0, 0, 0, 0, 24 * 20},
         {24 * 20, 0, 0, 0, 0, 0, 0, 0, 0}},
        {ZRK_NORMAL_SCAN,
         {24 * 23, 2 * 23, 23, 0, 0, 0, 0, 0, 27 * 23},
         {24 * 20, 20 * 2, 20, 0, 3, 6, 3, 0, 0}},
    };
    // Flattens the nine sizes so that one comparison covers them all and a failure prints both
    // lists.
    auto fields = [](const zrk_sensor_data_size& d) {
        return std::vector<u16>{d.primarycap_data,
                                d.bscan_data,
                                d.scap_rx_data,
                                d.scap_tx_data,
                                d.button_primarycap_data,
                                d.button_bscan_data,
                                d.button_scap_rx_data,
                                d.button_scap_tx_data,
                                d.frame_data};
    };
    // The rows build on each other and must stay in order. ZRK_PRD_TEST_SCAN keeps the layout of
    // the mode before it, so its numbers are those of ZRK_TUNING_NOISE_SCAN; the closing normal
    // row shows that the first layout comes back in full.
    for (const Layout& l : table) {
        SCOPED_TRACE(l.mode);
        zrk20h_update_inuse_param(l.mode);
        EXPECT_EQ(zrk20h_get_inuse_scan_mode(), l.mode);
        EXPECT_EQ(fields(cfg.inuserawframe), fields(l.raw));
        EXPECT_EQ(fields(cfg.inuseparsedframe), fields(l.parsed));
    }
}

// In this map the index is the sense line and the value its column, so the value does not choose
// the bit. Slots 0, 17 and 31 set bit 0 of the first word and bits 1 and 15 of the second
// (0x8002); the preset 0x0100 survives because bits are only added.
TEST_F(Config, SenseEnableBuilderKeepsBitsAlreadySet) {
    u8 map[32];
    memset(map, N, sizeof map);
    map[0] = 5;
    map[17] = 0;
    map[31] = 1;
    u16 ycfg[2] = {0x0100, 0};
    zrk20h_init_sensechannel(map, ycfg, &channel_config);
    EXPECT_EQ(ycfg[0], 0x0101);
    EXPECT_EQ(ycfg[1], 0x8002);
}

}  // namespace
}  // namespace zrk20h_test
