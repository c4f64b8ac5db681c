// ZRK21S Kord: the parameter blocks, the mailbox, the status words and their
// mappings, the run-time parameters and the logging switches.
#include "kord21_fixture.h"

namespace kord21_test {
namespace {

class Kord : public Kord21Test {};

// The whole write log is compared, so a missing, extra or reordered pair fails as well as a wrong
// value.
TEST_F(Kord, TouchToWakeBlockIsTheTwentyEightPairsInOrder) {
    BringUp([](cfgpkt::SubPacket&, cfgpkt::SubPacket&) {});
    // This is a reference to the driver's global configuration. The values differ within and
    // between the three groups, so two swapped fields show up at their addresses.
    preClassifer& p = preClassifier_cfg;
    p.dt = {.tap_delay = 11,
            .lift_delay = 12,
            .max_jitter = 13,
            .dist_bw_tap = 14,
            .num_of_frames = 15,
            .disqualify_timeout = 16};
    // The stroke timeout, 23, has no pair in the expected block: its address, 0x0C80, is written
    // through the run-time parameter instead.
    p.strk = {.num_of_strokes = 21,
              .num_of_frames_in_stroke = 22,
              .stroke_timeout = 23,
              .stroke_x_boundary = 24,
              .stroke_y_boundary = 25,
              .gesture_num_of_frame = 26,
              .gesture_x_boundary = 27,
              .gesture_y_boundary = 28,
              .gesture_timeout = 29,
              .stroke_SpX_boundary = 30,
              .stroke_SpY_boundary = 31};
    p.hb = {.col_count_thd = 41, .sum_thd = 42, .var_thd = 43, .sum_jdg = 44, .var_jdg = 45};
    p.mcu_ttw_error_en = 1;
    // The two frame rates end up as 30 at 0x0C93 and 60 at 0x0C94.
    tsc_config.scan.gesture_idle.frame_rate = 30;
    tsc_config.scan.gesture_active.frame_rate = 60;
    // Fixes the debug word that the block repeats at 0x0C8D. The call writes that word itself,
    // hence the clear after it.
    ASSERT_EQ(zrk21s_update_mcu_param(ZRK20X_MCU_DEBUG, 0), 0);
    Clear();
    ASSERT_EQ(zrk21s_ConfigParamsToKord(), 0);
    const std::vector<std::pair<uint16_t, uint16_t>> expect = {
        {0x0C87, 13}, {0x0C88, 14}, {0x0C89, 15}, {0x0C8A, 16}, {0x0BC1, 12}, {0x0BC0, 11},
        {0x0C86, 29}, {0x0C81, 24}, {0x0C82, 25}, {0x0C84, 27}, {0x0C85, 28}, {0x0C83, 26},
        {0x0C7F, 22}, {0x0C7E, 21}, {0x0C8B, 30}, {0x0C8C, 31}, {0x0C8E, 41}, {0x0C8F, 42},
        {0x0C90, 43}, {0x0C91, 44}, {0x0C92, 45}, {0x0C93, 30}, {0x0C94, 60}, {0x0C8D, 0},
        {0x0DFD, 1},  {0x0D8A, 1},  {0x0D70, 1},  {0x0D71, 0}};
    EXPECT_EQ(writes(), expect);
}

// The run-time block: baseline period and partial-scan word.
struct RuntimeCase {
    const char* name;
    uint16_t rate;
    uint16_t bpriod;
    // Only the low byte reaches the chip: 0x0103 goes out as 0x0003.
    uint16_t partial;
    uint8_t split;
    // Rate times bpriod over 1,000, at most 1,023: 30 * 100 gives 3, and 2000 * 1000 gives 2,000,
    // which is clipped.
    uint16_t period;
    // With a split count of 0 the partial count fills the low byte alone; in the split row the
    // count, 5, stands in both bytes, 0x0505.
    uint16_t partial_word;
};

TEST_F(Kord, RuntimeBlockTable) {
    BringUp();
    const RuntimeCase cases[] = {
        {"30 Hz, 100", 30, 100, 5, 0, 3, 0x0005},
        {"long period clipped", 2000, 1000, 5, 0, 1023, 0x0005},
        {"split scan", 30, 100, 5, 2, 3, 0x0505},
        {"partial count high byte dropped", 60, 1000, 0x0103, 0, 60, 0x0003},
    };
    // Both are globals that the rows overwrite, so they are put back after the loop for the tests
    // that follow.
    const uint8_t saved_split = split_count;
    const uint16_t saved_partial = zrk21s_partial_count;
    for (const RuntimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        tsc_config.scan.gesture_idle.frame_rate = c.rate;
        tsc_config.mc.gesture_idle.bpriod = c.bpriod;
        zrk21s_partial_count = c.partial;
        split_count = c.split;
        Clear();
        ASSERT_EQ(zrk21s_runtime_based_ConfigParams_for_mcu(), 0);
        EXPECT_EQ(writes_to(0x0BC9), std::vector<uint16_t>{c.period});
        // The same partial-scan word goes to two addresses, once each.
        EXPECT_EQ(writes_to(0x0BCF), std::vector<uint16_t>{c.partial_word});
        EXPECT_EQ(writes_to(0x0BBD), std::vector<uint16_t>{c.partial_word});
        EXPECT_EQ(writes_to(0x0BBF), std::vector<uint16_t>{c.rate});
        EXPECT_EQ(writes_to(0x0BB8), std::vector<uint16_t>{998});
        // The limits are the ones the fixture gave the simulated chip, and they do not depend on
        // the row.
        EXPECT_EQ(writes_to(0x0BCC), std::vector<uint16_t>{kNmin});
        EXPECT_EQ(writes_to(0x0BCD), std::vector<uint16_t>{kNmax});
    }
    split_count = saved_split;
    zrk21s_partial_count = saved_partial;
}

// Every status word the Kord posts, with and without Kord logging.
struct StatusCase {
    uint16_t word;
    // 0 when the word is recognised, -1 when it is not.
    int result;          // parser, logging off
    uint16_t type;       // its type when recognised
    int result_logging;  // parser, logging on
    uint16_t type_logging;
    int ttw_error;
    int watchdog;
};

// Logging widens what the parser accepts: 0xDC12, 0xDC00, 0xDE03 and 0xFFFF turn from refused into
// type 8192, while 0x7BAD, 0x5C12 and 0x0000, whose top bit is clear, stay refused. The mappings
// work apart from the parser: 0x7BAD is refused yet maps to watchdog type 2. Nor is the error type
// the word's low byte, as 0xDE04 maps to 3.
TEST_F(Kord, StatusWordTable) {
    BringUp();
    const StatusCase cases[] = {
        {0xCAFE, 0, 32, 0, 32, 0, 0},   {0xFEED, 0, 64, 0, 64, 0, 0},
        {0xDE01, 0, 128, 0, 128, 1, 0}, {0xDE02, 0, 128, 0, 128, 2, 0},
        {0xDE04, 0, 128, 0, 128, 3, 0}, {0xF1FA, 0, 256, 0, 256, 0, 0},
        {0xDEED, 0, 512, 0, 512, 0, 0}, {0x8BAD, 0, 1024, 0, 1024, 0, 1},
        {0x7BAD, -1, 0, -1, 0, 0, 2},   {0xDC12, -1, 0, 0, 8192, 0, 0},
        {0xDC00, -1, 0, 0, 8192, 0, 0}, {0xDE03, -1, 0, 0, 8192, 0, 0},
        {0xFFFF, -1, 0, 0, 8192, 0, 0}, {0x5C12, -1, 0, -1, 0, 0, 0},
        {0x0000, -1, 0, -1, 0, 0, 0},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.word);
        for (bool logging : {false, true}) {
            zrk21s.mcu.mcu_logging_enabled = logging;
            // A marker value: when the parser refuses a word it must leave the caller's type as it
            // was.
            uint16_t type = 0xABCD;
            const int r = chip->mcu.parse_status(&type, c.word);
            EXPECT_EQ(r, logging ? c.result_logging : c.result);
            EXPECT_EQ(type, r == 0 ? (logging ? c.type_logging : c.type) : 0xABCD);
        }
        EXPECT_EQ(chip->mcu.get_mapped_ttw_error_type(c.word), c.ttw_error);
        EXPECT_EQ(chip->mcu.get_mapped_wdog_timeout_type(c.word), c.watchdog);
    }
    zrk21s.mcu.mcu_logging_enabled = false;
    // Without a place for the type even a known word is refused.
    EXPECT_EQ(chip->mcu.parse_status(nullptr, 0xCAFE), -1);
}

// For the stroke timeout the value is only a switch: 0 writes 1, and anything else, 1 or 7 alike,
// writes the configured timeout of 500. The debug parameter writes the 0 or 1 it is given.
TEST_F(Kord, RuntimeParameterTable) {
    BringUp();
    preClassifier_cfg.strk.stroke_timeout = 500;
    const struct {
        zrk20x_mcu_params id;
        uint16_t value;
        uint16_t addr;
        uint16_t written;
    } cases[] = {
        {ZRK20X_MCU_STROKE_TIMEOUT, 0, 0x0C80, 1},
        {ZRK20X_MCU_STROKE_TIMEOUT, 1, 0x0C80, 500},
        {ZRK20X_MCU_STROKE_TIMEOUT, 7, 0x0C80, 500},
        {ZRK20X_MCU_DEBUG, 0, 0x0C8D, 0},
        {ZRK20X_MCU_DEBUG, 1, 0x0C8D, 1},
    };
    for (const auto& c : cases) {
        Clear();
        EXPECT_EQ(chip->mcu.update_param(c.id, c.value), 0);
        EXPECT_EQ(writes_to(c.addr), std::vector<uint16_t>{c.written});
    }
    // The debug word is sent again with every touch-to-wake block.
    ASSERT_EQ(chip->mcu.update_param(ZRK20X_MCU_DEBUG, 0), 0);
    Clear();
    ASSERT_EQ(zrk21s_ConfigParamsToKord(), 0);
    EXPECT_EQ(writes_to(0x0C8D), std::vector<uint16_t>{0});
}

TEST_F(Kord, MailboxCommandsWithAndWithoutInitialisation) {
    BringUp();
    Clear();
    // With initialisation, 0x0BBE is cleared and the marker is put in the mailbox before the
    // command goes out, and 0x6051 is written last. The continue command further down goes out
    // alone.
    ASSERT_EQ(chip->mcu.send_command(0x0011, true), 0);
    EXPECT_EQ(writes(), (std::vector<std::pair<uint16_t, uint16_t>>{
                            {0x0BBE, 0},
                            {ZRK21S_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER},
                            {0x6009, 0x0011},
                            {0x6051, 1}}));
    Clear();
    ASSERT_EQ(chip->mcu.ttw_continue(), 0);
    EXPECT_EQ(writes(), (std::vector<std::pair<uint16_t, uint16_t>>{{0x6009, 0x0034}}));
}

// A stop while the Kord owns the scan: the deactivation is polled after the
// abort command whether or not its send went through; any failure forces the
// stop by hand.
TEST_F(Kord, KordStopPollsTheDeactivationAfterEverySend) {
    struct Row {
        const char* what;
        int failed_transfers;  // from the first of the stop
        bool forced;
    } rows[] = {
        {"send goes through", 0, false},
        {"send fails", 2, true},  // the interrupt-enable read, then the command
    };
    BringUp();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(chip->access.write_word(ZRK21S_REG_IRQ_ENABLE, 0), 0);
        // Only the driver's state says that the Kord owns the scan; no Kord scan is started here,
        // so the poll can read 0 at once.
        chip->scan.update_state(ZRK20X_MCU, 1);
        Clear();
        if (r.failed_transfers != 0)
            kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, 5, r.failed_transfers);
        const int result = zrk21s_stop_scan();
        // Disarmed before the checks, so that no leftover failure hits the next row's register
        // write.
        kdv_hook_clear_failures();
        // The failed send stays in the result even though the poll after it succeeds, and that
        // result is what forces the stop.
        EXPECT_EQ(result != 0, r.forced);
        EXPECT_EQ(logged("[HAL] : zrk21s_check_kord_deactivated: cpuctrl = 0x0000", 2), 1u);
        EXPECT_EQ(logged("zrk21s_stop_scan entry TSISTAT=0x", 2), r.forced ? 1u : 0u);
        EXPECT_EQ(pAfeCtx->Kord_state, 0);
    }
}

// The edge words of the touch-to-wake entry: the geometry of the shared
// configuration and the four edges of the pre-classifier.
struct EdgeCase {
    const char* name;
    AUE_Info geometry;
    Edge_Suppression edges;
    uint16_t words[6];  // left, top, right, bottom, hor_max, ver_max
};

// Words count 128 to a channel. In the plain row 2,000 um is half a channel, 64, and 1,080 pixels
// at 80 each are 13.5 channels, 1728. A half-channel offset takes 64 off, giving 1664, and a left
// edge of 64 becomes 0. Swapping the axes measures the horizontal words with the TX pitch: 1,080 /
// 40 = 27 channels, 3456.
TEST_F(Kord, EdgeSuppressionWordsTable) {
    BringUp();
    AUE_Info plain{};
    plain.pixelPitchTxUm = 50;
    plain.pixelPitchRxUm = 50;
    plain.sensorPitchTxUm = 4000;
    plain.sensorPitchRxUm = 4000;
    plain.numTxPixel = 2400;
    plain.numRxPixel = 1080;
    AUE_Info offset = plain;
    offset.sensorToPixelSpaceOffsetRxUm = 2000;  // half a channel
    AUE_Info swapped = plain;
    swapped.coordSwapXY = true;
    swapped.sensorPitchTxUm = 2000;
    // Each axis is left with one zero pitch, which must give zero words instead of a division by
    // zero.
    AUE_Info no_pitch = plain;
    no_pitch.pixelPitchRxUm = 0;
    no_pitch.sensorPitchTxUm = 0;
    AUE_Info huge = plain;
    // At 1 um per channel the left edge of 1,000 um would be 128,000, so it has to stop at 65,535
    // and not wrap.
    huge.sensorPitchRxUm = 1;
    const EdgeCase cases[] = {
        // 80 pixels (4,000 um) per channel; edges in um: 2,000 = half a channel.
        {"plain",
         plain,
         {.top = 4000, .left = 2000, .bottom = 0, .right = 54000},
         {64, 128, 1728, 0, 1728, 3840}},
        {"offset",
         offset,
         {.top = 0, .left = 2000, .bottom = 0, .right = 0},
         {0, 0, 0, 0, 1664, 3840}},
        {"swapped",
         swapped,
         {.top = 4000, .left = 2000, .bottom = 0, .right = 0},
         {128, 128, 0, 0, 3456, 3840}},
        {"zero pitches",
         no_pitch,
         {.top = 4000, .left = 2000, .bottom = 4000, .right = 2000},
         {0, 0, 0, 0, 0, 0}},
        {"beyond the word",
         huge,
         {.top = 0, .left = 1000, .bottom = 0, .right = 0},
         {65535, 0, 0, 0, 65535, 3840}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied field by field because the cases start from an empty AUE_Info: assigning the
        // whole struct would also wipe what bring-up put in its other fields.
        AUE_Info& g = pAfeCtx->AUEInfo;
        g.pixelPitchTxUm = c.geometry.pixelPitchTxUm;
        g.pixelPitchRxUm = c.geometry.pixelPitchRxUm;
        g.sensorPitchTxUm = c.geometry.sensorPitchTxUm;
        g.sensorPitchRxUm = c.geometry.sensorPitchRxUm;
        g.sensorToPixelSpaceOffsetTxUm = c.geometry.sensorToPixelSpaceOffsetTxUm;
        g.sensorToPixelSpaceOffsetRxUm = c.geometry.sensorToPixelSpaceOffsetRxUm;
        g.numTxPixel = c.geometry.numTxPixel;
        g.numRxPixel = c.geometry.numRxPixel;
        g.coordSwapXY = c.geometry.coordSwapXY;
        preClassifier_cfg.edge_supr = c.edges;
        Clear();
        ASSERT_EQ(zrk21s_EdgeSuppressionConfigParamsToKord(), 0);
        // In the order of the words in EdgeCase, since the index pairs them.
        const uint16_t addrs[6] = {0x0DD8, 0x0DD9, 0x0DDA, 0x0DDB, 0x0DFB, 0x0DFC};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(writes_to(addrs[i]), std::vector<uint16_t>{c.words[i]}) << i;
    }
}

// The control word each state's entry writes for a log mask.
struct LogCase {
    const char* name;
    uint16_t mask;
    zrk20x_chip_states state;
    uint16_t control;
    bool logging;  // Kord logging counts as on
    bool offset;   // the per-frame gesture offset is written
};

// The touch-to-wake control word is the mask shifted right by 9: 0x3F00 gives 0x001F and 0x4000
// gives 0x0020. In idle, 0x0040 gives 0x0020 by itself, but 0x0020 counts for nothing unless other
// bits join it. Bits of another state are ignored. The active scan's bit turns logging on with a
// control word of 0.
TEST_F(Kord, LogMaskTable) {
    BringUp();
    const LogCase cases[] = {
        {"touch-to-wake everything", 0x3F00, ZRK20X_TTW, 0x001F, true, true},
        {"idle frames, baseline, shared", 0x0070, ZRK20X_IDLE, 0x0023, true, false},
        {"idle baseline alone", 0x0020, ZRK20X_IDLE, 0x0000, false, false},
        {"idle shared memory alone", 0x0040, ZRK20X_IDLE, 0x0020, true, false},
        {"touch-to-wake shared memory", 0x4000, ZRK20X_TTW, 0x0020, true, false},
        {"touch-to-wake per frame", 0x2000, ZRK20X_TTW, 0x0010, true, true},
        {"idle bits in touch-to-wake", 0x0070, ZRK20X_TTW, 0x0000, false, false},
        {"active", 0x0002, ZRK20X_ACTIVE, 0x0000, true, false},
        {"touch-to-wake bits when active", 0x3F00, ZRK20X_ACTIVE, 0x0000, false, false},
        {"owner selector", 0xFFFF, ZRK20X_MCU, 0x0000, false, false},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Logging left on by the row before would otherwise hide a mask that fails to start it.
        chip->mcu.stop_mcu_logging();
        chip->mcu.set_idle_ttw_logging_mask(c.mask);
        Clear();
        chip->mcu.check_and_start_mcu_logging(c.state);
        // The control word is written in every row, even when it is 0.
        EXPECT_EQ(writes_to(0x0DD4), std::vector<uint16_t>{c.control});
        EXPECT_EQ(chip->mcu.mcu_logging_enabled, c.logging);
        // The offset goes out only in touch-to-wake with mask bit 0x2000 set, which 0x3F00
        // includes; its value is not compared.
        EXPECT_EQ(writes_to(0x0DD3).size(), c.offset ? 1u : 0u);
        EXPECT_EQ(chip->mcu.check_mcu_idle_ttw_debug(c.mask), c.mask != 0);
    }
    // Unpausing writes the guard word only while logging is on; stopping
    // clears the control word.
    Clear();
    chip->mcu.stop_mcu_logging();
    // Logging is off by now, so this adds no write to the one made by the stop.
    chip->mcu.unpause_mcu_during_logging();
    EXPECT_EQ(writes(), (std::vector<std::pair<uint16_t, uint16_t>>{{0x0DD4, 0}}));
    // Bit 0x0010 is enough to turn logging on in idle, so the same call now writes the guard word.
    chip->mcu.set_idle_ttw_logging_mask(0x0010);
    chip->mcu.check_and_start_mcu_logging(ZRK20X_IDLE);
    Clear();
    chip->mcu.unpause_mcu_during_logging();
    EXPECT_EQ(writes(), (std::vector<std::pair<uint16_t, uint16_t>>{
                            {ZRK21S_KORD_LOG_UNPAUSE_ADDR, ZRK21S_KORD_LOG_UNPAUSE_WORD}}));
}

}  // namespace
}  // namespace kord21_test
