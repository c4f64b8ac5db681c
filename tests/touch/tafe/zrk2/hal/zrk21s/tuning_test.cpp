// The sensor tuning's pieces on the ZRK21S driver over the simulated ZRK21S:
// the report pieces and analysis routines, the argument and mask rules,
// the channel maps, the pause interrupts of the row modes and the
// self-capacitance DAC choice.
#include <stddef.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hal/zrk_chip_prims.h"
#include "hal/zrk_irq.h"
#include "hal/zrk_sensor_tuning.h"
#include "osal/mm_osal.h"
#include "rovo/rovo_hooks.h"
#include "zrk21s_fixture.h"

namespace zrk21s_test {
namespace {

// A report buffer of `size` bytes and the context that writes into it.
struct Report {
    explicit Report(uint32_t size = 4096) : buf(size + 1, '\0') {
        ctx.output = buf.data();
        ctx.output_size = size;
    }
    std::string text() const { return std::string(buf.data(), ctx.output_offset); }
    std::vector<char> buf;
    zrk_inspection_context ctx{};
};

const std::string kRule(52, '=');
const std::string kDash(52, '-');

TEST(TuningReport, PiecesHaveTheirFormats) {
    struct Case {
        const char* what;
        int (*print)(zrk_inspection_context*);
        std::string text;
    };
    const Case cases[] = {
        {"title", [](zrk_inspection_context* c) { return print_tuning_title(c, "LNA Offset"); },
         kRule + "\n\tLNA Offset\n" + kRule + "\n"},
        {"info", [](zrk_inspection_context* c) { return print_tuning_info(c, "note"); },
         "\tnote\n"},
        {"step",
         [](zrk_inspection_context* c) {
             const int32_t v[] = {5, -2, 123456};
             return print_tuning_step(c, -16, v, 3);
         },
         "[  -16 ] ::      5     -2 123456 \n"},
        {"result",
         [](zrk_inspection_context* c) {
             const int16_t r[] = {4, -1};
             return print_tuning_result(c, r, 2, nullptr, 0);
         },
         kDash + "\nResult ::      4     -1 \n" + kDash + "\n"},
        {"empty result",
         [](zrk_inspection_context* c) { return print_tuning_result(c, nullptr, 0, nullptr, 0); },
         kDash + "\nResult :: \n" + kDash + "\n"},
        // The label is text: a conversion in it is printed as it stands.
        {"param",
         [](zrk_inspection_context* c) {
             const int16_t p[] = {1, -2, 300};
             return print_tuning_param(c, "Gain %d%%", p, 3);
         },
         "Gain %d%% [    1,   -2,  300 ]\n"},
        {"param of one",
         [](zrk_inspection_context* c) {
             const int16_t p[] = {7, 9};
             return print_tuning_param(c, "Self-cap Coln Coarse DAC", p, 0);
         },
         "Self-cap Coln Coarse DAC [    7 ]\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Report r;
        EXPECT_EQ(k.print(&r.ctx), 0);
        EXPECT_EQ(r.text(), k.text);
    }
}

// Room for the title and part of the result block: the block stops at its
// last whole piece.
TEST(TuningReport, AFullBufferKeepsTheWholePieces) {
    const std::string title = kRule + "\n\tX\n" + kRule + "\n";
    Report r(static_cast<uint32_t>(title.size() + kDash.size() + 1 + 10 + 3));
    ASSERT_EQ(print_tuning_title(&r.ctx, "X"), 0);
    const int16_t v[] = {1, 2, 3};
    EXPECT_EQ(print_tuning_result(&r.ctx, v, 3, nullptr, 0), AFE_HAL_ENOMEM);
    EXPECT_EQ(r.text(), title + kDash + "\nResult :: ");
    EXPECT_EQ(print_tuning_title(&r.ctx, "Y"), AFE_HAL_ENOMEM);
}

TEST(TuningAnalysis, ExtremesTakeTheFirstStep) {
    struct Case {
        std::vector<int32_t> values;
        bool absolute;
        uint16_t max, min;
    };
    const Case cases[] = {
        {{3, 7, 7, 1}, false, 1, 3}, {{-9, 4, 9}, true, 0, 1},  {{2, 2, 2}, false, 0, 0},
        {{5, -2, 2}, true, 0, 1},    {{-5, 0, 5}, false, 2, 0},
    };
    for (const Case& k : cases) {
        uint16_t hi = 99, lo = 99;
        group_find_max_min(&hi, &lo, k.values.data(), 1, static_cast<uint16_t>(k.values.size()),
                           k.absolute);
        EXPECT_EQ(hi, k.max) << k.values[0];
        EXPECT_EQ(lo, k.min) << k.values[0];
    }
    // Two groups, either output absent; no steps give step 0.
    const int32_t two[] = {1, 0, 0, 1};
    uint16_t lo[2] = {9, 9};
    group_find_max_min(nullptr, lo, two, 2, 2, false);
    EXPECT_EQ(lo[0], 1);
    EXPECT_EQ(lo[1], 0);
    uint16_t none = 9;
    group_find_max_min(&none, nullptr, two, 1, 0, false);
    EXPECT_EQ(none, 0);
}

TEST(TuningAnalysis, FirstSignChangeOrSevenWithAWarning) {
    const std::string warning =
        "\n!!!\n!!!\t >>WARNING!! Zero crossing not detected, defaulting to 7, Self-cap results "
        "NOT accurate. Please check!! \n!!\n";
    struct Case {
        const char* what;
        std::vector<int32_t> table;  // channel-major, `steps` per channel
        uint16_t channels, steps, index_2d, index_0d;
        int16_t step;
    };
    const Case cases[] = {
        {"5, 2, -1", {5, 2, -1}, 1, 3, 0, 0xFF, 2},
        {"no change", {5, 2, 1}, 1, 3, 0, 0xFF, 7},
        {"0 counts as positive", {-1, 0, 3}, 1, 3, 0, 0xFF, 1},
        {"second channel first", {4, 3, -1, 9, -9, -9}, 2, 3, 0, 0xFF, 1},
        // The button channel (from index 1) is not looked at.
        {"button left out", {4, 3, -1, 9, -9, -9}, 2, 3, 0, 1, 2},
        {"one step", {5}, 1, 1, 0, 0xFF, 7},
        {"no step", {5}, 1, 0, 0, 0xFF, 7},
        {"no channel", {5, -5}, 0, 2, 0, 0xFF, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Report r;
        EXPECT_EQ(detect_zero_xing(&r.ctx, k.table.data(), k.channels, k.steps, k.steps, k.index_2d,
                                   k.index_0d),
                  k.step);
        EXPECT_EQ(r.text(), k.step == 7 ? warning : "");
    }
}

TEST(TuningAnalysis, NextBitOfTheMask) {
    struct Case {
        uint16_t mask, test, next;
    };
    const Case cases[] = {{0x0052, 0x0002, 0x0010}, {0x0052, 0x0040, 0xFFFF},
                          {0x0052, 0x0006, 0xFFFF}, {0x0052, 0x0000, 0xFFFF},
                          {0x0201, 0x0001, 0x0200}, {0x03FF, 0x0200, 0xFFFF}};
    for (const Case& k : cases)
        EXPECT_EQ(find_next_bit(k.mask, k.test), k.next) << k.mask << " " << k.test;
    EXPECT_EQ(find_least_significant_bit(0x0148), 0x0008);
    EXPECT_EQ(find_least_significant_bit(0), 0);
}

TEST(TuningAnalysis, GroupAveragesSkipUnmappedChannels) {
    // A 3 x 4 image: row r, column c holds 10 r + c.
    int16_t image[12];
    for (int i = 0; i < 12; ++i) image[i] = static_cast<int16_t>(10 * (i / 4) + i % 4);
    uint16_t boundary[] = {1, 3};
    uint8_t rows[] = {0, 0xFF, 2, 0xFF};  // outer: rows, the second and fourth unmapped
    uint8_t cols[] = {0, 3, 0xFF};
    const sensor_group_param p{.group_count = 2,
                               .group_boundary = boundary,
                               .step_count = 4,
                               .outer_count = 4,
                               .inner_count = 3,
                               .inner_offset = 0,
                               .outer_channel_map = rows,
                               .inner_channel_map = cols,
                               .outer_increment = 4,
                               .inner_increment = 1};
    int32_t current[2] = {-1, -1};
    int32_t table[8] = {};
    average_groups(current, table, &p, image, 2);
    EXPECT_EQ(current[0], (0 + 3) / 2);
    EXPECT_EQ(current[1], (20 + 23) / 2);
    EXPECT_EQ(table[2], 1);
    EXPECT_EQ(table[4 + 2], 21);
    // A group without a mapped sample averages to 0.
    uint8_t none[] = {0xFF, 0xFF, 0xFF, 0xFF};
    sensor_group_param q = p;
    q.outer_channel_map = none;
    average_groups(current, table, &q, image, 3);
    EXPECT_EQ(current[0], 0);
    EXPECT_EQ(table[3], 0);
    // Negative averages round toward zero.
    int16_t neg[12] = {-3, -4};
    uint8_t one_row[] = {0, 0xFF, 0xFF, 0xFF};
    uint8_t two_cols[] = {0, 1, 0xFF};
    q.outer_channel_map = one_row;
    q.inner_channel_map = two_cols;
    average_groups(current, table, &q, neg, 0);
    EXPECT_EQ(current[0], -3);
}

// A map value the configuration stored out of range points past the
// driver's scratch image: that sample is left out of its group.
TEST(TuningAnalysis, GroupAveragesStayInsideTheScratchImage) {
    for (int16_t& v : afe_test_scratch_img) v = 100;
    uint16_t boundary[] = {1};
    uint8_t rows[] = {0, 250};  // the second row starts 2,500 samples in
    uint8_t cols[] = {0};
    const sensor_group_param p{.group_count = 1,
                               .group_boundary = boundary,
                               .step_count = 1,
                               .outer_count = 2,
                               .inner_count = 1,
                               .inner_offset = 0,
                               .outer_channel_map = rows,
                               .inner_channel_map = cols,
                               .outer_increment = 10,
                               .inner_increment = 1};
    int32_t current = 0, table = 0;
    average_groups(&current, &table, &p, afe_test_scratch_img, 0);
    EXPECT_EQ(current, 100);
    // From 2,000 samples in, row 24 starts 2,240 samples in: past the end.
    rows[1] = 24;
    average_groups(&current, &table, &p, afe_test_scratch_img + 2000, 0);
    EXPECT_EQ(current, 100);
}

TEST(TuningAnalysis, FlipAndIgnoreMask) {
    // Two rows of five samples with the 2D samples from index 1, three per row.
    int16_t im[10] = {9, 1, 2, 3, 9, 9, 4, 5, 6, 9};
    sensor_tuning_flip_rx_axis(im, 2, 3, 5, 1);
    const int16_t flipped[10] = {9, 3, 2, 1, 9, 9, 6, 5, 4, 9};
    EXPECT_EQ(memcmp(im, flipped, sizeof im), 0);
    sensor_tuning_flip_rx_axis(im, 2, 3, 5, 1);
    const uint8_t mask[6] = {0, 1, 0, 1, 0, 0};
    int16_t out[10];
    memcpy(out, im, sizeof out);
    sensor_tuning_apply_ignore_mask(out, im, mask, false, 2, 5, 3, 1);
    EXPECT_EQ(memcmp(out, im, sizeof out), 0) << "disabled: nothing written";
    sensor_tuning_apply_ignore_mask(out, im, mask, true, 2, 5, 3, 1);
    const int16_t masked[10] = {9, 1, 0, 3, 9, 9, 0, 5, 6, 9};
    EXPECT_EQ(memcmp(out, masked, sizeof out), 0);
}

// The tuning item on the driver brought up against the simulated ZRK21S.
class Tuning : public Zrk21sTest {
  protected:
    void TearDown() override {
        split_route = false;
        rovo_hook_clock_virtual(false);
        Zrk21sTest::TearDown();
    }
    // The controller reports self-capacitance mode `mode`.
    static void ReportMode(int mode) {
        mode_ = mode;
        zrk21s.scan.get_self_cap_scan_mode = [] {
            return static_cast<e_self_cap_scan_mode>(mode_);
        };
    }
    static int Config(std::vector<int32_t> args, Report& r) {
        return sensor_tuning.config(&r.ctx, args.data(), static_cast<int>(args.size()),
                                    r.buf.data(), static_cast<int>(r.ctx.output_size));
    }
    static inline int mode_ = 0;
};

TEST_F(Tuning, ArgumentAndMaskRules) {
    BringUp();
    struct Case {
        const char* what;
        std::vector<int32_t> args;
        bool split;
        int mode;
        int result;
        const char* text;
        uint16_t mask, iteration;
    };
    const char* kNone = "No tuning items selected\n";
    const Case cases[] = {
        {"two arguments", {250, 1}, false, 0, 0, "", 1, 0},
        {"three arguments", {4000, 1, 100}, false, 0, 0, "", 1, 100},
        {"one argument", {1000}, false, 0, 1, "Invalid argument size\n", 0, 0},
        {"four arguments", {1000, 1, 2, 3}, false, 0, 1, "Invalid argument size\n", 0, 0},
        {"frequency low", {249, 1}, false, 0, 1, "Frequency out of range\n", 0, 0},
        {"frequency high", {4001, 1}, false, 0, 1, "Frequency out of range\n", 0, 0},
        {"iteration high", {1000, 1, 101}, false, 0, 1, "Iteration above 100\n", 0, 0},
        {"low 16 bits", {0x10000 + 1000, 1}, false, 0, 0, "", 1, 0},
        {"low ten bits", {1000, 0x0401}, false, 0, 0, "", 1, 0},
        {"second half without split", {1000, 4}, false, 0, 1, kNone, 0, 0},
        {"split pairs correlation", {1000, 2}, true, 0, 0, "", 6, 0},
        {"split pairs offset phase", {1000, 16}, true, 0, 0, "", 48, 0},
        {"no self cap", {1000, 64}, false, 0, 1, kNone, 0, 0},
        {"columns only", {1000, 0x1C1}, false, 1, 0, "", 0x41, 0},
        {"columns driven", {1000, 0x1C0}, false, 2, 0, "", 0x40, 0},
        {"rows only", {1000, 0x1C0}, false, 3, 0, "", 0x180, 0},
        {"columns and rows", {1000, 0x1C0}, false, 4, 0, "", 0x1C0, 0},
        {"unknown mode", {1000, 0x1C1}, false, 9, 0, "", 0x01, 0},
        {"no buttons: no button item", {1000, 0x201}, false, 0, 0, "", 0x01, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        split_route = k.split;
        ReportMode(k.mode);
        dak_hook_log_clear();
        Report r;
        EXPECT_EQ(Config(k.args, r), k.result);
        EXPECT_EQ(r.text(), k.text);
        if (k.result == 0) {
            EXPECT_EQ(r.ctx.mask, k.mask);
            EXPECT_EQ(r.ctx.iteration, k.iteration);
            EXPECT_EQ(r.ctx.frequency, static_cast<uint16_t>(k.args[0]));
        } else {
            EXPECT_EQ(logged("Invalid sensor tuning arguments", 3), 1u);
        }
        if (k.mode == 9) {
            EXPECT_EQ(logged("Unrecognized self cap mode received (9)", 3), 1u);
            EXPECT_EQ(g_sensor_tuning.self_cap_scan_mode, E_SELF_CAP_UNSUPPORTED);
        }
    }
    // Pauses per self-capacitance frame by mode.
    const uint8_t pauses[] = {0, 0, 0, 1, 2};
    for (int m = 0; m < 5; ++m) {
        ReportMode(m);
        Report r;
        ASSERT_EQ(Config({1000, 1}, r), 0);
        EXPECT_EQ(g_sensor_tuning.self_cap_pause_cnts, pauses[m]) << m;
    }
    // No output, a message that does not fit.
    zrk_inspection_context none{};
    EXPECT_EQ(sensor_tuning.config(&none, nullptr, 0, nullptr, 0), AFE_HAL_EDATA);
    Report small(4);
    EXPECT_EQ(Config({1000}, small), AFE_HAL_ENOMEM);
    EXPECT_EQ(small.ctx.output_offset, 0u);
}

// A button with a TX phase group of its own brings in the button item, which
// has its phase slot only on a controller with five TX phase groups.
TEST_F(Tuning, ButtonTxPhaseItemNeedsAFifthGroup) {
    BringUp();
    ReportMode(0);
    sensor_config.button.count = 1;
    const uint16_t sizes[5] = {10, 10, 0, 0, 0};  // 20 lines: room past the 16 panel lines
    memcpy(sensor_config.op_mode.mc.tx_group_size, sizes, sizeof sizes);
    Report four;
    ASSERT_EQ(Config({1000, 1}, four), 0);
    EXPECT_EQ(four.ctx.mask, 0x01) << "four TX phase groups";
    Report only;
    EXPECT_EQ(Config({1000, 0x200}, only), 1);
    EXPECT_EQ(only.text(), "No tuning items selected\n");
    zrk21s.limits.tx_phase_delay_count = 5;
    dak_hook_log_clear();
    Report five;
    ASSERT_EQ(Config({1000, 1}, five), 0);
    EXPECT_EQ(five.ctx.mask, 0x201) << "added although not asked for";
    EXPECT_EQ(logged("found free tx group for 0D", 2), 1u);
    // No free group: 1 + 15 + 1 lines do not fit in 16.
    const uint16_t tight[5] = {8, 8, 0, 0, 0};
    memcpy(sensor_config.op_mode.mc.tx_group_size, tight, sizeof tight);
    Report none;
    ASSERT_EQ(Config({1000, 0x201}, none), 0);
    EXPECT_EQ(none.ctx.mask, 0x01);
}

TEST_F(Tuning, ChannelMapsWithoutButtons) {
    BringUp();
    ReportMode(0);
    Report r;
    ASSERT_EQ(Config({1000, 1}, r), 0);
    const sensor_tuning_t& t = g_sensor_tuning;
    for (unsigned c = 0; c < 22; ++c) {
        EXPECT_EQ(t.rx_mapping[c], sensor_config.info.rx_mapping[c]) << c;
        EXPECT_EQ(t.rx_mapping_only_2D[c], t.rx_mapping[c]) << c;
        EXPECT_EQ(t.rx_mapping_with_2Dmute[c], t.rx_mapping[c]) << c;
        EXPECT_EQ(t.rx_mapping_only_button[c], 0xFF) << c;
    }
    for (unsigned l = 0; l < 30; ++l) EXPECT_EQ(t.tx_mapping[l], sensor_config.info.tx_mapping[l]);
    EXPECT_EQ(t.rx_index_2d, 0);
    EXPECT_EQ(t.rx_index_0d, 0xFF);
    EXPECT_EQ(t.tx_index_0d, 0xFF);
    for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(t.button_rx_grp_indx[k], -1);
}

// One button on a receiver of its own: it joins the full map, leaves the 2D
// map, and mutes the 2D channels of its correlator group. A button receiver
// beyond the controller's receivers (a value the configuration stores, which
// bring-up refuses but a later configuration may leave) is left out of every
// map.
TEST_F(Tuning, ChannelMapsWithButtons) {
    struct Case {
        uint8_t button_rx;
        bool placed;
    };
    for (const Case& k : {Case{12, true}, Case{40, false}, Case{200, false}}) {
        SCOPED_TRACE(static_cast<int>(k.button_rx));
        BringUp([&](cfgpkt::SubPacket& s, cfgpkt::SubPacket&) {
            Set(s, cfgpkt::Entry::U16(0x50000, 1));
            Set(s, sim_support::U8Array(0x50004, {12, 0xFF, 0xFF, 0xFF}));
            Set(s, cfgpkt::Entry::Bool(0x50005, 1));
        });
        sensor_config.button.rx_mapping[0] = k.button_rx;
        ReportMode(0);
        static sensor_tuning_t before;
        memset(&g_sensor_tuning, 0xA5, sizeof g_sensor_tuning);
        before = g_sensor_tuning;
        Report r;
        ASSERT_EQ(Config({1000, 1}, r), 0);
        const sensor_tuning_t& t = g_sensor_tuning;
        // The channel-map fields end at tx_index_0d; the rest is untouched.
        const size_t tail = offsetof(sensor_tuning_t, selfcap_2d_coln);
        EXPECT_EQ(memcmp(reinterpret_cast<const char*>(&t) + tail,
                         reinterpret_cast<const char*>(&before) + tail, sizeof t - tail),
                  0);
        EXPECT_EQ(memcmp(t.tx_mapping_self_rowA, before.tx_mapping_self_rowA,
                         sizeof t.tx_mapping_self_rowA),
                  0);
        EXPECT_EQ(t.rx_index_2d, 0);
        for (unsigned c = 0; c < 10; ++c) {
            EXPECT_EQ(t.rx_mapping[c], c) << c;
            EXPECT_EQ(t.rx_mapping_only_2D[c], c) << c;
        }
        for (unsigned c = 10; c < 32; ++c) {
            if (k.placed && c == k.button_rx) continue;
            EXPECT_EQ(t.rx_mapping_only_button[c], 0xFF) << c;
            if (c < 22) {
                EXPECT_EQ(t.rx_mapping_only_2D[c], 0xFF) << c;
            }
        }
        if (k.placed) {
            EXPECT_EQ(t.button_rx_mapping[0], 10) << "the frame column after the 2D ones";
            EXPECT_EQ(t.rx_mapping[12], 10);
            EXPECT_EQ(t.rx_mapping_only_button[12], t.button_rx_mapping[0]);
            EXPECT_EQ(t.rx_mapping_only_2D[12], 0xFF);
            EXPECT_EQ(t.button_rx_grp_indx[0], 2) << "correlator group 11..15";
            EXPECT_EQ(t.rx_mapping_with_2Dmute[12], t.rx_mapping[12]);
            for (unsigned c = 0; c < 10; ++c) EXPECT_EQ(t.rx_mapping_with_2Dmute[c], c) << c;
        } else {
            EXPECT_EQ(t.button_rx_grp_indx[0], -1);
            for (unsigned c = 0; c < 22; ++c)
                EXPECT_EQ(t.rx_mapping_with_2Dmute[c], t.rx_mapping[c]) << c;
        }
        memset(&g_sensor_tuning, 0, sizeof g_sensor_tuning);
        TearDown();
        SetUp();
    }
}

// In the row modes the controller pauses its self-capacitance scan: each
// pause is answered (the scan goes on) and counted, and the count starts
// again at the next scan once it is a multiple of the pauses per frame. The
// self-capacitance settings wait 1.7 s on the clock first.
TEST_F(Tuning, RowModePausesAreAnsweredAndCounted) {
    for (int mode : {3, 4}) {
        SCOPED_TRACE(mode);
        BringUp();
        ReportMode(mode);
        // A self-capacitance cycle count the controller takes.
        sensor_config.op_mode.sc.cycle = 8;
        Report r;
        zrk_inspection_context& c = r.ctx;
        ASSERT_EQ(Config({1000, 0x80}, r), 0);
        rovo_hook_clock_virtual(true, 1000);
        std::atomic<int> init{-1};
        std::thread t([&] { init = sensor_tuning.init(&c); });
        uint64_t advanced = 0;
        constexpr uint64_t kStep = 19200;  // 1 ms
        // The clock goes on until the wait is over: a loaded machine may
        // start the init thread's wait only after many steps. (A bound on
        // the steps left it waiting on a clock that no longer moved.)
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (init == -1 && std::chrono::steady_clock::now() < guard) {
            rovo_hook_clock_advance(kStep);
            advanced += kStep;
            std::this_thread::yield();
        }
        t.join();
        rovo_hook_clock_virtual(false);
        ASSERT_EQ(init.load(), 0);
        EXPECT_GE(advanced, 32640000u) << "1.7 s at 19.2 MHz";
        EXPECT_EQ(c.state, 0x80);
        EXPECT_EQ(reg(ZRK21S_REG_SCAN_MODE) & 0x0800, 0x0800) << "test pause on";
        const unsigned per_frame = static_cast<unsigned>(mode - 2);
        for (unsigned n = 1; n <= 3; ++n) {
            ASSERT_EQ(sensor_tuning.run(&c), 0);
            ASSERT_EQ(model_->step(sim(), 1), 1u);
            ASSERT_TRUE(model_->paused());
            ASSERT_EQ(sensor_tuning.process_afe_testint(&c), 0);
            EXPECT_FALSE(model_->paused()) << "released";
            EXPECT_EQ(g_sensor_tuning.self_cap_curr_pause_cnt, (n - 1) % per_frame + 1) << n;
        }
        ASSERT_EQ(sensor_tuning.complete(&c), 0);
        EXPECT_EQ(reg(ZRK21S_REG_SCAN_MODE) & 0x0800, 0) << "test pause off";
        TearDown();
        SetUp();
    }
}

TEST_F(Tuning, InterruptOutsideTheRowModesIsRefused) {
    BringUp();
    for (int mode : {0, 1, 2}) {
        ReportMode(mode);
        Report r;
        ASSERT_EQ(Config({1000, 1}, r), 0);
        dak_hook_log_clear();
        EXPECT_EQ(sensor_tuning.process_afe_testint(&r.ctx), 1);
        EXPECT_EQ(logged("Incorrectly received afe test interrupt in self cap mode", 3), 1u);
        EXPECT_EQ(g_sensor_tuning.self_cap_curr_pause_cnt, 0);
    }
}

// Column self-capacitance linear in the DAC value, each receiver crossing 0
// at its own value: the coarse DAC is the first coarse step at which a
// receiver changes sign, the fine DAC per receiver the one closest to 0 at
// that coarse step; both are left programmed.
TEST_F(Tuning, SelfCapDacsFromALinearResponse) {
    BringUp();
    ReportMode(1);
    sensor_config.info.selfcap_rx_pulses = 1;
    Report r(1 << 20);
    ASSERT_EQ(Config({1000, 0x40}, r), 0);
    sensor_tuning_item& item = tuning_items[6];
    ASSERT_EQ(item.id, SELF_COARSE_FINE_DAC_TUNING);
    ASSERT_EQ(item.init(&g_sensor_tuning), 0);
    const int zero[10] = {70, 41, 37, 90, 52, 44, 127, 36, 60, 48};
    const uint32_t start = uint32_t{zrk21s.config.inuserawframe.primarycap_data} +
                           zrk21s.config.inuserawframe.bscan_data;
    std::vector<int16_t> image(2240, 0);
    for (int16_t v = 0; v <= 127; ++v) {
        ASSERT_EQ(item.set(v), 0);
        EXPECT_EQ(analog(ZRK21S_ANA_SC_COARSE), v / 16);
        EXPECT_EQ(analog(static_cast<uint16_t>(zrk21s_analog_rx_base(3) + 3)), (v % 16) << 8);
        for (unsigned c = 0; c < 10; ++c)
            image[start + c] = static_cast<int16_t>(3 * (v - zero[c]));
        ASSERT_EQ(item.process(&r.ctx, image.data(), v), 0);
    }
    ASSERT_EQ(item.summarize(&r.ctx), 0);
    // Receiver 7 crosses between 32 and 48: coarse 3 is the first change.
    const self_coarse_fine_sensor_param_t& p = g_sensor_tuning.self_coarse_fine_param;
    EXPECT_EQ(p.best_coarse_dac_cap, 3);
    for (unsigned c = 0; c < 10; ++c) {
        const int want = zero[c] - 48 < 0 ? 0 : (zero[c] - 48 > 15 ? 15 : zero[c] - 48);
        EXPECT_EQ(p.best_fine_dac_cap[c], want) << c;
    }
    EXPECT_NE(r.text().find("Self-cap Coln Coarse DAC [    3 ]\n"), std::string::npos);
    EXPECT_EQ(r.text().find("Self-cap Coln Corr Phase"), std::string::npos) << "mode 1: DACs only";
    ASSERT_EQ(item.set_best(), 0);
    EXPECT_EQ(analog(ZRK21S_ANA_SC_COARSE), 3);
    EXPECT_EQ(analog(static_cast<uint16_t>(zrk21s_analog_rx_base(0) + 3)), 15 << 8);
    EXPECT_EQ(analog(static_cast<uint16_t>(zrk21s_analog_rx_base(7) + 3)), 0);
}

// Row A: the same choice per TX line, then folded onto the receiver that
// senses each line; two lines on one receiver leave it the later line's.
TEST_F(Tuning, RowDacsFoldTxLinesOntoTheirReceivers) {
    BringUp();
    ReportMode(3);
    sensor_config.info.selfcap_tx_pulses = 1;
    zrk21s.map.tx_line_x_rx_sense_rowA[1] = 0;  // lines 0 and 1 on receiver 0
    Report r(1 << 20);
    ASSERT_EQ(Config({1000, 0x80}, r), 0);
    sensor_tuning_item& item = tuning_items[7];
    ASSERT_EQ(item.id, SELF_COARSE_FINE_DAC_RA_TUNING);
    ASSERT_EQ(item.init(&g_sensor_tuning), 0);
    // Row A holds the lines a receiver senses in it: 0 to 6 and, of the
    // panel's 16, line 15.
    for (unsigned t = 0; t < 30; ++t) {
        const bool in_row = t <= 6 || t == 15;
        EXPECT_EQ(g_sensor_tuning.tx_mapping_self_rowA[t], in_row ? t : 0xFF) << t;
    }
    const int zero[16] = {70, 41, 37, 90, 52, 44, 127, 36, 60, 48, 80, 81, 82, 83, 84, 85};
    const zrk_sensor_data_size& d = zrk21s.config.inuserawframe;
    const uint32_t start = uint32_t{d.primarycap_data} + d.bscan_data + d.scap_rx_data;
    std::vector<int16_t> image(2240, 0);
    for (int16_t v = 0; v <= 127; ++v) {
        ASSERT_EQ(item.set(v), 0);
        for (unsigned t = 0; t < 16; ++t)
            image[start + t] = static_cast<int16_t>(2 * (v - zero[t]));
        ASSERT_EQ(item.process(&r.ctx, image.data(), v), 0);
    }
    ASSERT_EQ(item.summarize(&r.ctx), 0);
    const self_coarse_fine_sensor_param_t& p = g_sensor_tuning.self_coarse_fine_param;
    EXPECT_EQ(p.best_coarse_dac_ra_cap, 3);
    struct Want {
        unsigned rx;
        uint8_t fine;
    };
    // Receiver 0 takes line 1 (41 - 48 below 0: fine 0), not line 0 (15).
    const Want wants[] = {{0, 0}, {1, 0},  {2, 0},   {3, 15}, {6, 4},
                          {7, 0}, {8, 15}, {11, 15}, {12, 0}, {21, 0}};
    for (const Want& w : wants) EXPECT_EQ(p.best_fine_dac_ra_cap[w.rx], w.fine) << w.rx;
    EXPECT_NE(r.text().find("Self-cap RowA Coarse DAC [    3 ]\n"), std::string::npos);
    EXPECT_NE(r.text().find("Self-cap RowA Corr Phase ["), std::string::npos);
    ASSERT_EQ(item.set_best(), 0);
    EXPECT_EQ(analog(ZRK21S_ANA_SC_COARSE), 3);
    EXPECT_EQ(analog(static_cast<uint16_t>(zrk21s_analog_rx_base(3) + 3)), 15 << 8);
    EXPECT_EQ(analog(static_cast<uint16_t>(zrk21s_analog_rx_base(6) + 3)), 4 << 8);
}

// With the test pause on, a frame that pauses after its buffer is written
// raises its ready bit and the pause together. The pause pass takes only
// the pause: the runner hears of it, the scan stays paused, and the frame
// beside it still reaches the inspection.
TEST_F(Tuning, PausePassLeavesAFrameReadyBesideIt) {
    BringUp();
    static int frames = 0;
    frames = 0;
    MM_HANDLE q = nullptr;
    ASSERT_EQ(MM_SignalQ_Create(&q), 0);
    zrk_irq_set_inspection(
        [](bool* send, AfeHalRawDataType*) {
            ++frames;
            *send = false;
            return 0;
        },
        q);
    pAfeCtx->Testing = 1;
    ASSERT_EQ(zrk21s_enable_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
    const irq_param& p = pAfeCtx->irq_param;
    const uint16_t ready = static_cast<uint16_t>(p.status.ready_a | p.status.ready_b);
    ASSERT_EQ(model_->step(sim(), 1), 1u);
    ASSERT_NE(reg(p.status.address) & ready, 0) << "a frame written";
    ASSERT_NE(reg(p.status.address) & p.status.slfcap_pause, 0) << "and paused with it";
    for (int i = 0; i < 4; ++i) (void)wake();
    uint32_t sig = 0;
    EXPECT_EQ(MM_SignalQ_Wait(q, &sig), 0);
    EXPECT_EQ(sig & ZRK_TEST_INT_SIG, ZRK_TEST_INT_SIG) << "the pause signalled";
    EXPECT_TRUE(pAfeCtx->irq_pause_not_proc);
    EXPECT_EQ(reg(p.status.address) & p.status.slfcap_pause, 0) << "the pause acknowledged";
    EXPECT_EQ(logged("can't clear IRQ status"), 0u) << "and the acknowledge not reported failed";
    EXPECT_TRUE(model_->paused()) << "released only by the runner";
    EXPECT_EQ(frames, 1) << "the frame beside the pause";
    EXPECT_EQ(reg(p.status.address) & ready, 0);
    pAfeCtx->Testing = 0;
    zrk_irq_set_inspection(nullptr, nullptr);
    EXPECT_EQ(zrk21s_disable_afe_test_mode(nullptr, E_AFE_TEST_SELF_CAP_2D_PAUSE), 0);
    EXPECT_EQ(MM_SignalQ_Release(q), 0);
}

}  // namespace
}  // namespace zrk21s_test
