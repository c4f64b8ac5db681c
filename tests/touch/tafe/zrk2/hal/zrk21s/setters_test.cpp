// ZRK21S operating-point setters, channel masks and polarity RAM areas,
// each read back from the simulated controller after a real bring-up.
#include "zrk21s_fixture.h"

namespace zrk21s_test {
namespace {

// Drives the setters through their public calls and compares what they leave behind: the return
// code, register and analog words, logged messages, or the caller's arrays and polarity RAM. Tests
// that talk to the controller call BringUp first; the channel mask test skips it because its two
// functions fill plain arrays. Run narrows the access log to a single call, so a refused call can
// be shown to have written nothing, while the readbacks show the state after it. The driver's
// globals, such as sensor_config, split_count and MUT_POL_RAM, are set directly as inputs, so the
// order of statements within a test matters.
class Setters : public Zrk21sTest {
  protected:
    // Register and analog words the call wrote, in order.
    std::vector<std::pair<uint16_t, uint16_t>> Run(const std::function<int()>& call, int* result) {
        // Drops the writes of the bring-up and of earlier calls. Without this the checks for an
        // empty list would fail on traffic that the call under test did not cause.
        sim().clear_access_log();
        *result = call();
        return writes();
    }
    static bool Wrote(const std::vector<std::pair<uint16_t, uint16_t>>& w, uint16_t addr,
                      uint16_t value) {
        for (const auto& [a, v] : w)
            if (a == addr && v == value) return true;
        return false;
    }
    static bool Touched(const std::vector<std::pair<uint16_t, uint16_t>>& w, uint16_t addr) {
        for (const auto& [a, v] : w)
            if (a == addr) return true;
        return false;
    }
};

// The rows share one bring-up and run in table order, so controller state carries over. The self
// tx phase row relies on this: the tx phase row before it leaves 4 << 11 | 3 in 0x6037, and the
// self call must change the upper field to 3 and keep the low 3. Moving or removing a row can
// therefore change what a later one reads.
TEST_F(Setters, RegisterLevelSetterTable) {
    BringUp();
    struct Expect {
        uint16_t addr;
        uint16_t value;
    };
    struct Row {
        const char* what;
        std::function<int()> call;
        // Not simply 0 or -1: the self correlation phase call with 3 words expects 1, and an
        // invalid polarity mode expects 0 although it writes nothing and logs a message.
        int result;
        std::vector<Expect> regs;     // registers afterwards
        std::vector<Expect> analogs;  // analog registers afterwards
        // When false, the list of writes is not checked at all; the row then rests on its register
        // and analog values.
        bool writes_nothing;
    };
    int16_t five[5] = {1, 2, 3, 4, 5};
    int16_t four[4] = {3, 5, 7, 9};
    int16_t cor_b[4] = {0x11, 0x22, 0x33, 0x44};
    uint16_t gains[22], offsets[22];
    // The gain repeats after 16 channels, so it tells neighbouring channels apart yet stays within
    // four bits. Channel 21 gets 21 % 16 = 5, which is why analog word 0xAC expects 5 << 5 | 3.
    // Channels 0 to 10 sit four addresses apart from 0x44, and channel 11 starts again at 0x84.
    for (unsigned i = 0; i < 22; ++i) gains[i] = static_cast<uint16_t>(i % 16), offsets[i] = 3;
    uint8_t fine[22];
    // Values past 15 show that four bits reach the fine DAC word: channel 21 passes 21 and 0xAF
    // expects 5 << 8.
    for (unsigned i = 0; i < 22; ++i) fine[i] = static_cast<uint8_t>(i);
    // A channel count of 0 means different things to the two gain setters. The mutual one sends
    // the first pair, gain 0 and offset 3, to the broadcast address 0x100, and channels 0 and 21
    // both read 0x203 afterwards. The self one returns 0 and writes nothing.
    const Row rows[] = {
        {"second frequency 10% below",
         [] { return zrk21s_set_frequency(2000, 10); },
         0,
         {{0x6096, 13}},
         {},
         false},
        {"cycle count 8",
         [] { return zrk21s_set_cycle_count(8); },
         0,
         {{0x603C, 256}, {0x6047, 7936}},
         {},
         false},
        {"cycle count 0 refused", [] { return zrk21s_set_cycle_count(0); }, -1, {}, {}, true},
        {"self cycle count 0 refused",
         [] { return zrk21s_set_sc_cycle_count(0); },
         -1,
         {},
         {},
         true},
        {"mutual gains on 22 channels",
         [&] { return zrk21s_set_gain_offset(gains, offsets, 22); },
         0,
         {},
         {{0x44, 0x200 | 0 << 5 | 3},
          {0x6C, 0x200 | 10 << 5 | 3},
          {0x84, 0x200 | 11 << 5 | 3},
          {0xAC, 0x200 | 5 << 5 | 3}},
         false},
        {"mutual gains broadcast",
         [&] { return zrk21s_set_gain_offset(gains, offsets, 0); },
         0,
         {},
         {{0x100, 0x203}, {0x44, 0x203}, {0xAC, 0x203}},
         false},
        {"mutual gains without arrays",
         [] { return zrk21s_set_gain_offset(nullptr, nullptr, 4); },
         -1,
         {},
         {},
         true},
        {"self gains, control 2",
         [&] { return zrk21s_set_sc_gain_offset(gains, offsets, 2, 22); },
         0,
         {},
         {{0x45, 0x4200 | 2 << 10 | 0 << 5 | 3}, {0x85, 0x4200 | 2 << 10 | 11 << 5 | 3}},
         false},
        {"self gains, no channels",
         [&] { return zrk21s_set_sc_gain_offset(gains, offsets, 2, 0); },
         0,
         {},
         {},
         true},
        {"tx phase with 5 words",
         [&] { return zrk21s_set_tx_phase(five, nullptr, 5); },
         -1,
         {},
         {},
         true},
        {"tx phase",
         [&] { return zrk21s_set_tx_phase(four, nullptr, 4); },
         0,
         {{0x6037, 4 << 11 | 3},
          {0x6038, 4 << 11 | 5},
          {0x6039, 4 << 11 | 7},
          {0x603A, 4 << 11 | 9}},
         {},
         false},
        {"self tx phase keeps the mutual bits",
         [&] { return zrk21s_set_sc_tx_phase(four, nullptr, 4); },
         0,
         {{0x6037, 3 << 11 | 3}, {0x603A, 9 << 11 | 9}},
         {},
         false},
        {"self tx phase with 3 words",
         [&] { return zrk21s_set_sc_tx_phase(four, nullptr, 3); },
         -1,
         {},
         {},
         true},
        {"correlation phase B without split routing",
         [&] { return zrk21s_set_cor_phase(four, cor_b, 4); },
         0,
         {{0x603F, 3}, {0x6040, 5}, {0x6041, 7}, {0x6042, 9}},
         {},
         false},
        {"self correlation phase with 3 words",
         [&] { return zrk21s_set_sc_cor_phase(four, nullptr, 3); },
         1,
         {},
         {},
         true},
        {"self correlation phase",
         [&] { return zrk21s_set_sc_cor_phase(cor_b, nullptr, 4); },
         0,
         {{0x6043, 0x11}, {0x6046, 0x44}},
         {},
         false},
        {"gain selection", [] { return zrk21s_set_gsel(5); }, 0, {{0x602C, 0x28}}, {}, false},
        {"self gain selection",
         [] { return zrk21s_set_sc_gsel(9); },
         0,
         {{0x602D, 0x08}},
         {},
         false},
        {"frame rate 120",
         [] { return zrk21s_set_frame_rate(120); },
         0,
         {{0x600B, 266}},
         {},
         false},
        {"frame rate 0", [] { return zrk21s_set_frame_rate(0); }, 0, {{0x600B, 0}}, {}, false},
        {"coarse DAC", [] { return zrk21s_set_sc_coarse_dacs(0xFF); }, 0, {}, {{0x39, 7}}, false},
        {"fine DACs",
         [&] { return zrk21s_set_sc_fine_dacs(fine); },
         0,
         {},
         {{0x47, 0}, {0x6F, 10 << 8}, {0x87, 11 << 8}, {0xAF, 5 << 8}},
         false},
        {"split count 0 writes nothing",
         [] { return zrk21s_set_split_scan(true, 0); },
         0,
         {},
         {},
         true},
        {"drive test polarity",
         [] { return zrk21s_setup_polarity(POLARITY_DRIVETEST); },
         0,
         {{0x2000, 0xAAAA}, {0x2003, 0xAAAA}},
         {},
         false},
        {"no polarity",
         [] { return zrk21s_setup_polarity(POLARITY_NONE); },
         0,
         {{0x2000, 0}, {0x2000 + 399, 0}},
         {},
         false},
        {"invalid polarity mode",
         [] { return zrk21s_setup_polarity(static_cast<polarity_ram_mode>(7)); },
         0,
         {},
         {},
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        int result = 0;
        // The writes are collected before the readbacks below, so they hold just what the setter
        // sent.
        const auto w = Run(r.call, &result);
        EXPECT_EQ(result, r.result);
        if (r.writes_nothing) {
            EXPECT_TRUE(w.empty());
        }
        for (const Expect& e : r.regs) EXPECT_EQ(reg(e.addr), e.value) << std::hex << e.addr;
        for (const Expect& e : r.analogs) EXPECT_EQ(analog(e.addr), e.value) << std::hex << e.addr;
    }
    // Counted over the whole table: the five-word row and the mode 7 row must each log once.
    // Another row with the same bad input would raise the count and fail here.
    EXPECT_EQ(logged("zrk21s_set_tx_phase: words (5) and ZRK21S_TX_PHS_DLY_CNT (4) mismatch", 3),
              1u);
    EXPECT_EQ(logged("zrk21s_setup_polarity: Invalid polarity mode 7 selected", 3), 1u);
    // Comes after the loop so that the transfers of the whole table are covered.
    EXPECT_EQ(model_->crc_errors(), 0u);
}

TEST_F(Setters, FrequencyWordsAndGuards) {
    BringUp();
    int r = 0;
    auto w = Run([] { return zrk21s_set_frequency(2000, 0); }, &r);
    EXPECT_EQ(r, 0);
    // No offset: the ratio is 0 and DCO 1 carries the first frequency with
    // bit 12.
    EXPECT_EQ(reg(0x6096), 0);
    EXPECT_EQ(reg(0x6027), reg(0x6026) | 0x1000);
    EXPECT_EQ(reg(0x6028), reg(0x6026));
    // The driver remembers the first frequency; the refused calls below are checked against this
    // value.
    EXPECT_EQ(pAfeCtx->burst_freq, 2000);
    ASSERT_EQ(zrk21s_set_frequency(2000, 10), 0);
    EXPECT_EQ(reg(0x6027) & 0x1000, 0);
    EXPECT_NE(reg(0x6027), reg(0x6026));

    // A second frequency of 0 or below the oscillator's range is refused
    // before anything is written.
    for (uint16_t pct : {uint16_t{100}, uint16_t{90}, uint16_t{250}}) {
        SCOPED_TRACE(pct);
        w = Run([pct] { return zrk21s_set_frequency(1000, pct); }, &r);
        EXPECT_EQ(r, -1);
        EXPECT_TRUE(w.empty());
    }
    // The refused calls asked for 1000, so 2000 shows that the stored frequency is left alone as
    // well as the registers.
    EXPECT_EQ(pAfeCtx->burst_freq, 2000);
    // Self-capacitance: range bits and dividers of the frequency; outside
    // 125..4000 refused.
    ASSERT_EQ(zrk21s_set_sc_frequency(3500), 0);
    EXPECT_EQ(reg(0x602A) >> 12, 3);
    w = Run([] { return zrk21s_set_sc_frequency(100); }, &r);
    EXPECT_LT(r, 0);
    EXPECT_TRUE(w.empty());
}

TEST_F(Setters, SplitScanMopControlAndBackgroundList) {
    BringUp();
    int r = 0;
    // 20 drive lines in split groups of 4 make 5 partial scans, so the two values and the argument
    // below have to agree.
    sensor_config.info.tx_count = 20;
    zrk21s_partial_count = 5;
    auto w = Run([] { return zrk21s_set_split_scan(true, 4); }, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(reg(0x0BB3), 0x0B10);
    EXPECT_EQ(reg(0x603E), 0x0B10);

    zrk21s.config.inusecfg.tx_count = 18;
    zrk21s.config.inusecfg.rx_count = 22;
    ASSERT_EQ(zrk21s_initialize_mopctl(), 0);
    // With these counts the word equals 18 | 22 << 6 | 22 << 11.
    EXPECT_EQ(reg(0x601A), 0xB592);
    // One matrix word per drive line, 18 in a row from 0x2300. The cast makes a negative entry
    // compare as its 16-bit pattern.
    for (unsigned i = 0; i < 18; ++i)
        EXPECT_EQ(reg(static_cast<uint16_t>(0x2300 + i)), static_cast<uint16_t>(inverse_matrix[i]));

    // Background list: 13 entries, or no capability, gives the index alone.
    zrk_param_bscan list{};
    list.num_op_pt = 2;
    list.op_pt_idx[0] = 2;
    list.op_pt_idx[1] = 1;
    // The list itself is valid here, with two entries, so the missing capability alone causes the
    // fallback to the index.
    tsc_config.scan.active.bscan_capability = 0;
    ASSERT_EQ(zrk21s_set_bscan_list(1, &list), 0);
    EXPECT_EQ(reg(0x0D71), 1);
    tsc_config.scan.active.bscan_capability = 1;
    list.num_op_pt = 13;
    ASSERT_EQ(zrk21s_set_bscan_list(1, &list), 0);
    EXPECT_EQ(reg(0x0D71), 1);
    // Saved now because the next call overwrites 0x0D72. It is the lookup word of operating point
    // 1 and serves as the reference for the list below.
    const uint16_t word1 = reg(0x0D72);
    list.num_op_pt = 2;
    ASSERT_EQ(zrk21s_set_bscan_list(0, &list), 0);
    // Points 2 and 1 are packed with the first in the low byte, giving 0x0102. Their lookup words
    // follow in list order, so point 2 is at 0x0D72 and the saved word of point 1 at 0x0D73.
    EXPECT_EQ(reg(0x0D70), 0x0102);
    EXPECT_EQ(reg(0x0D71), 2);
    EXPECT_EQ(reg(0x0D73), word1);
    EXPECT_EQ(zrk_com_bscan_lookup_get_idx(reg(0x0D72)), 2u);
    EXPECT_EQ(zrk_com_bscan_lookup_get_idx(word1), 1u);
    // An entry past the configured points has no frequency: reported, and
    // nothing past op_modes is read.
    list.op_pt_idx[1] = 9;
    // Clears earlier messages so that the count of one belongs to this call. The call still
    // returns 0: the bad entry is logged, not refused.
    dak_hook_log_clear();
    ASSERT_EQ(zrk21s_set_bscan_list(0, &list), 0);
    EXPECT_EQ(logged("[HAL] : [ZRK21S] failed to get freq factor", 3), 1u);
}

TEST_F(Setters, SemiInCellMethods) {
    BringUp();
    struct Row {
        uint8_t type;
        int result;
        uint16_t vsync, hsync;
    } rows[] = {
        {1, 0, 0x8000 | 0x40, 0x0000},
        {2, 0, 0x8000, 0xC000 | 480},
        {3, -1, 0x0000, 0x0000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // Both words start from 0 for each method. Otherwise the refused method 3 would read back
        // what method 2 left and its expected zeros would fail.
        ASSERT_EQ(chip->access.write_word(0x601B, 0), 0);
        ASSERT_EQ(chip->access.write_word(0x601C, 0), 0);
        sensor_config.semi_incell.enabled = true;
        sensor_config.semi_incell.scan_type = row.type;
        sensor_config.semi_incell.vblank_delay = 0x40;
        sensor_config.semi_incell.hsync_cnt = 480;
        sensor_config.semi_incell.disp_refresh_rate = 60;
        dak_hook_log_clear();
        EXPECT_EQ(zrk21s_configure_op_mode(op_mode, false), row.result);
        EXPECT_EQ(reg(0x601B), row.vsync);
        EXPECT_EQ(reg(0x601C), row.hsync);
        if (row.type == 2) {
            // 480 lines over 16 drive lines; the gap from the scan timing.
            const uint32_t gap = 60u * 480u * ((16u << 5) + 16u + 8u + 7u) / (1000u * 3200u);
            EXPECT_EQ(reg(0x601D), (gap & 0xFF) << 8 | 30);
        }
        if (row.type == 3) {
            EXPECT_EQ(logged("zrk21s_enable_semi_incell Invalid Semi incell scan method 3", 3), 1u);
        }
    }
}

TEST_F(Setters, ChannelMasks) {
    uint8_t all[32], none[64];
    for (unsigned i = 0; i < 32; ++i) all[i] = static_cast<uint8_t>(i);
    for (unsigned i = 0; i < 64; ++i) none[i] = 0xFF;
    struct Row {
        const char* what;
        channel_config_t cfg;
        uint8_t* map;
        uint16_t y0, y1;
    } rows[] = {
        {"22 channels", {true, true, true, 0}, all, 0x27FF, 0x07FF},
        {"powered, polarity 3", {false, false, false, 3}, all, 0xDFFF, 0x07FF},
        {"no channels", {true, true, true, 0}, none, 0x2000, 0x0000},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        uint16_t y[2] = {0, 0};
        zrk21s_init_sensechannel(r.map, y, &r.cfg);
        EXPECT_EQ(y[0], r.y0);
        EXPECT_EQ(y[1], r.y1);
    }
    uint8_t tx[64];
    for (unsigned i = 0; i < 64; ++i) tx[i] = i < 30 && i % 2 == 0 ? static_cast<uint8_t>(i) : 0xFF;
    uint16_t x[2] = {0, 0};
    zrk21s_init_drivechannel(tx, x, nullptr);
    EXPECT_EQ(x[0], 0x5555);
    EXPECT_EQ(x[1], 0x2AAA);
}

TEST_F(Setters, PartialAndSelfCapPolarityAreas) {
    BringUp();
    struct Row {
        uint16_t pc;
        uint8_t sc;
        size_t second_src;  // first word of the second copy (0: none)
    } rows[] = {{5, 0, 0}, {5, 2, 12}, {4, 2, 8}};
    // The second copy starts 4 * (pc - sc) words in: 4 * (5 - 2) = 12 and 4 * (4 - 2) = 8.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sc);
        // Each word holds its own index plus one, so a copied word names its source and an
        // untouched one is recognisable. Refilled per row because the update writes into the same
        // array.
        for (unsigned i = 0; i < 400; ++i) MUT_POL_RAM[i] = static_cast<int16_t>(i + 1);
        zrk21s_partial_count = r.pc;
        split_count = r.sc;
        zrk21s_update_partial_scan_polarity_ram();
        const size_t n = 4u * r.pc;
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(MUT_POL_RAM[132 + i], static_cast<int16_t>(i + 1));
        if (r.second_src == 0) {
            // Without a split there is one copy, and the word right after it must keep its fill
            // value.
            EXPECT_EQ(MUT_POL_RAM[132 + n], static_cast<int16_t>(133 + n));
        } else {
            for (size_t i = 0; i < n; ++i)
                EXPECT_EQ(MUT_POL_RAM[132 + n + i], static_cast<int16_t>(r.second_src + i + 1));
        }
        // The word just before the partial area guards against a copy that starts too early.
        EXPECT_EQ(MUT_POL_RAM[131], 132);
    }
    split_count = 0;
    struct Self {
        bool vh;
        uint16_t w300, w303;
    } selfs[] = {{false, 0xAAAA, 0xAAA0}, {true, 0xFFFF, 0xFFF0}};
    for (const Self& s : selfs) {
        sensor_config.semi_incell.enabled = s.vh;
        sensor_config.semi_incell.scan_type = 2;
        zrk21s_generate_selfcap_polarity_ram();
        // Read as unsigned so that patterns with the top bit set, such as 0xAAAA, compare without
        // sign extension.
        const uint16_t* w = reinterpret_cast<const uint16_t*>(MUT_POL_RAM);
        EXPECT_EQ(w[300], s.w300);
        EXPECT_EQ(w[302], s.w300);
        EXPECT_EQ(w[303], s.w303);
        // The fill above left 121 here, so on the first pass a 0 proves that the generator clears
        // this word rather than skipping it.
        EXPECT_EQ(w[120], 0);
        EXPECT_EQ(w[125], 0x9AA8);
        EXPECT_EQ(w[131], 0x000F);
        EXPECT_EQ(w[305], 0xEFFE);
        EXPECT_EQ(w[311], 0xAAAF);
    }
}

}  // namespace
}  // namespace zrk21s_test
