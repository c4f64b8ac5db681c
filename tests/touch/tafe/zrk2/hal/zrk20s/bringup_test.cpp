// ZRK20S bring-up from the panel packet, read back from the simulated
// controller, and its failure paths step by step.
#include <algorithm>
#include <string.h>

#include "zrk20s_fixture.h"

namespace zrk20s_test {
namespace {

// Starts the ZRK20S from configuration packets and checks what is left in the analog words, the
// registers, the Kord's shared memory and the driver context. The start runs in a fixed order:
// oscillator limits at NMIN and NMAX, voltage words, receiver calibration, Kord firmware, scan
// start. The failure tables break that order one step at a time, through a faulty bus, a change to
// the model, missing images or an edited packet. Tests that start the chip once per row rebuild
// the fixture by hand, so no fault or setting reaches the next row. The last tests call the
// channel map and scan set-up functions directly.
class Bringup : public Zrk20sTest {};

TEST_F(Bringup, PanelPacketComesUpScanning) {
    BringUp();
    EXPECT_EQ(chip->hal_info.afe_id, 0xB2);
    // Oscillator limits: the chip reports half the count, the driver doubles it.
    EXPECT_EQ(common_param.dco_nmin, kNmin);
    EXPECT_EQ(common_param.dco_nmax, kNmax);
    struct Word {
        uint16_t addr, value;
        const char* why;
    };
    // Word 0x30 holds the vcm code above a two-bit swing code, so codes 1 and 1 give 1 << 2 | 1 =
    // 5. Word 0x34 repeats that value and adds the self swing code at bit 11: 1 << 11 | 5 =
    // 0x0805. The self vcm code sits at bit 14 of 0x38.
    const Word analogs[] = {
        {0x30, 0x0005, "mutual voltages: vcm 1500 -> 1, swing 2500 -> 1"},
        {0x34, 0x0805, "self swing 1 over the mutual codes"},
        {0x38, 0x4000, "self vcm 1"},
        {0x2C, 0, "bias back after the receiver calibration"},
    };
    for (const Word& w : analogs) EXPECT_EQ(analog(w.addr), w.value) << w.why;
    const Word regs[] = {
        {0x6040, 0x0600, "system control after the calibration"},
        {0x602C, 0x0000, "frame buffer A"},
        {0x602D, 0x03BA, "frame buffer B"},
        {0x602E, 0x0774, "baseline buffer"},
        {0x6018, 0x0000, "set-up word A"},
        {0x6019, 0xC3BA, "set-up word B"},
        {0x602F, 16, "mutual cdc"},
        {0x601A, 0xB000 | 10 << 6 | 16, "16 drive steps of 10 sense lines"},
        {0x600B, 266, "120 Hz"},
        {0x601F, 0x7FFF, "drive lines 0..14"},
        {0x6020, 0x0001, "drive line 15"},
        {0x6021, 0x23FF, "sense lines 0..9 and the background scan"},
        {0x6022, 0x0000, "no sense line above 10"},
        {0x0B30, 0x7FFF, "the Kord's drive copy"},
        {0x0B31, 0x0001, "the Kord's drive copy"},
        {0x0B32, 0x23FF, "the Kord's sense copy"},
        {0x6036, 512, "16 cycles"},
        {0x603D, 0x1F0000 / 512, "their correlation step"},
        {0x6027, 2 << 3, "gain selection 2"},
        {0x60F6, 5, "f1f2 0 means 2: f2 = 980, 256000 / 980 - 256"},
    };
    for (const Word& w : regs) EXPECT_EQ(reg(w.addr), w.value) << w.why;
    EXPECT_NE(reg(0x6023), 0);
    EXPECT_EQ(reg(0x6024) & 0x1000, 0);
    // The polarity RAM and the decode-matrix rows the module built.
    for (unsigned i = 0; i < 400; ++i)
        ASSERT_EQ(reg(static_cast<uint16_t>(0x2000 + i)), static_cast<uint16_t>(MUT_POL_RAM[i]))
            << i;
    for (unsigned i = 0; i < 16; ++i)
        ASSERT_EQ(reg(static_cast<uint16_t>(0x2300 + i)), static_cast<uint16_t>(inverse_matrix[i]));
    // Scanning free-running with the frame interrupt.
    EXPECT_EQ(reg(0x6016), 0x009F);
    EXPECT_EQ(reg(0x6015), 0x0001);
    EXPECT_EQ(reg(0x6003), 0x0020);
    EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kFreeRun);
    // The model counts the operations it turned down; zero means the whole start was acceptable to
    // it, and the last refusal is printed if not.
    EXPECT_EQ(model_->refusals(), 0u) << model_->last_refusal();
    // The Kord: the active image loaded, its parameter blocks written, the
    // mailbox armed and the microcontroller left stopped.
    EXPECT_EQ(model_->loads(), std::vector<uint16_t>({z::kKindActive}));
    EXPECT_EQ(firmware.current_supported_firmware, z::kKindActive);
    EXPECT_EQ(chip->hal_info.fw_version, 0x0201);
    EXPECT_EQ(reg(0x0B2E), kMailboxMarker);
    EXPECT_EQ(reg(0x6047), 0);
    EXPECT_FALSE(model_->running());
    // The Kord's copies of the oscillator limits must match those the driver keeps in
    // common_param.
    EXPECT_EQ(reg(0x0B48), kNmin);
    EXPECT_EQ(reg(0x0B49), kNmax);
    EXPECT_EQ(reg(0x0B34), 0x03BA);
    EXPECT_EQ(reg(0x0B39), 5);
    EXPECT_EQ(reg(0x0B4B), 5);
    EXPECT_EQ(reg(0x0C09), 1);
    EXPECT_EQ(States(), std::vector<int>({0, 0, 0}));

    // The interrupt register map and the driver context.
    const irq_param& m = pAfeCtx->irq_param;
    EXPECT_EQ(m.data.buffer_b, 0x03BA);
    EXPECT_EQ(m.data.buffer_bl, 0x0774);
    EXPECT_EQ(m.data.buffer_size, chip->config.inuserawframe.frame_data);
    // 17 rows of 10 sense lines make 170 words, one row more than the mutual image.
    EXPECT_EQ(m.data.buffer_size, (16 + 1) * 10);  // the mutual image and its background row
    EXPECT_EQ(m.status.error_mask, 0x7D80);
    EXPECT_EQ(m.status.mcu, 0x0200);
    EXPECT_EQ(m.command.start_scan, 0x009F);
    EXPECT_EQ(m.mcu_command.address, 0x6009);
    EXPECT_EQ(m.mcu_command.ttw, 0x0032);
    EXPECT_EQ(m.mcu_status.idle_response, 0xF1FA);
    EXPECT_EQ(m.mcu_control.address, 0x6047);
    EXPECT_EQ(m.mcu_init.init_flag.address, 0x0B2E);
    EXPECT_EQ(m.mcu_init.init_flag.value, kMailboxMarker);
    EXPECT_EQ(m.acs.address, 0x603F);
    EXPECT_EQ(m.stop_scan_workaround.address, 0x6041);
    EXPECT_EQ(pAfeCtx->op_pt_index, 0);
    EXPECT_EQ(pAfeCtx->burst_freq, 1000);
    // The expected value is cut to 16 bits before the comparison, so an integration time above
    // 65,535 would be compared by its low word.
    EXPECT_EQ(pAfeCtx->int_time, zrk20x_get_scan_interval_us(1000, 16) & 0xFFFF);
    EXPECT_EQ(pAfeCtx->scan_interval, 1000000 / 120);
    EXPECT_FALSE(pAfeCtx->frequency_scan);
}

TEST_F(Bringup, FramesFlowAndDecodeWhereTheFingerIs) {
    BringUp();
    // A finger moving two rows and one column a frame, always on a node.
    const uint32_t first = model_->frames();
    sim::Contact finger;
    finger.amplitude = 600;
    finger.sigma = 0.8;
    finger.path = {{model_->frame_time_us(first), 3.0, 2.0},
                   {model_->frame_time_us(first + 4), 11.0, 6.0}};
    scene_->add_contact(finger);
    // Just the 160 mutual nodes are searched; the background row that follows them in the image
    // must not win the peak.
    constexpr unsigned kCols = 10, kNodes = 16 * kCols;
    OutFrame out;
    for (uint32_t n = 0; n <= 4; ++n) {
        SCOPED_TRACE(n);
        // A fatal assertion inside the helper returns from the helper alone, so this wrapper is
        // needed to stop the test before it reads a frame that was not taken.
        ASSERT_NO_FATAL_FAILURE(TakeFrame(&out));
        EXPECT_EQ(out.rec.frame_id, n);
        const int16_t* img = out.data.data();
        const unsigned peak = static_cast<unsigned>(std::max_element(img, img + kNodes) - img);
        // The image is stored row by row. For n = 2 the peak is at index 74, which is row 74 / 10
        // = 7 and column 74 % 10 = 4.
        EXPECT_EQ(peak / kCols, 3 + 2 * n);
        EXPECT_EQ(peak % kCols, 2 + n);
    }
    EXPECT_EQ(reg(0x6001) & 0x0030, 0);
    EXPECT_EQ(sim().irq_level(), 1);
}

TEST_F(Bringup, VoltageCodesAndClamps) {
    // Settings in the order mutual vcm, mutual swing, self vcm, self swing.
    static constexpr uint32_t kIds[4] = {0x30103, 0x30104, 0x40103, 0x40104};
    // The limits of each code are tried from both sides. A vcm of 1449 still gives code 0 while
    // 1450 gives 1; a swing of 2299 gives 0 while 2300 gives 1. In the first row vcm 1650 is code
    // 2 and swing 2300 is code 1, so word 0x30 is 2 << 2 | 1 = 9.
    struct Row {
        uint16_t mv[4];
        uint16_t words[3];  // analog 0x30, 0x34, 0x38
        // Values past either end take the code of that end and log once each. In the last row 1801
        // and 3601 become code 3, 1299 and 1899 become code 0, which makes four messages; the
        // exact limits 1800, 3600, 1300 and 1900 log nothing.
        size_t forced;      // "invalid voltage settings" messages
    } rows[] = {
        {{1650, 2300, 1450, 3000}, {0x0009, 0x1809, 0x4000}, 0},
        {{1449, 1900, 1300, 2299}, {0, 0, 0}, 0},
        {{1800, 3600, 1800, 2700}, {0x000F, 0x100F, 0xC000}, 0},
        {{1801, 3601, 1299, 1899}, {0x000F, 0x000F, 0x0000}, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mv[0]);
        TearDown();
        SetUp();
        ASSERT_EQ(Start([&](cfgpkt::SubPacket&, cfgpkt::SubPacket& tsc, cfgpkt::SubPacket&) {
                      for (size_t k = 0; k < 4; ++k) Set(tsc, cfgpkt::Entry::U16(kIds[k], r.mv[k]));
                  }),
                  0);
        const uint16_t got[3] = {analog(0x30), analog(0x34), analog(0x38)};
        EXPECT_EQ(std::vector<uint16_t>(got, got + 3), std::vector<uint16_t>(r.words, r.words + 3));
        EXPECT_EQ(logged("[HAL] : [ZRK20X] invalid voltage settings! forcing default", 3),
                  r.forced);
    }
}

TEST_F(Bringup, EachStepRefusedGivesItsStatusAndMessage) {
    using K = FaultyBus::Kind;
    struct Row {
        const char* what;
        K kind;
        uint16_t addr;
        // Counted from 1 over the accesses of this kind to this address. It picks the step where
        // one register serves several: the first read of 0x6044 belongs to NMIN, the second to
        // NMAX.
        int nth;
        // Changes the model instead of the bus; null in the rows that need no such change.
        std::function<void(Kord&)> fault;
        // The active image comes first, then the idle and the touch-to-wake image; an empty vector
        // leaves its place without an image.
        std::vector<std::vector<uint16_t>> images;
        // The caller cannot tell the steps apart by this value. The step number appears only in
        // the logged message, from -1 for the NMIN measurement to -6 for the scan start.
        int result;  // of zrk_init: -1 for every failed start
        std::vector<const char*> messages;
    } rows[] = {
        {"oscillator count unreadable at NMIN",
         K::kFailRead,
         0x6044,
         1,
         nullptr,
         AllImages(),
         -1,
         {"[HAL] : [ZRK20X] DCO calibration failed (1)",
          "[HAL] : [ZRK20S] DCO NMIN calibration failed!", "Failed to initialize AFE scan! (-1)"}},
        {"oscillator count unreadable at NMAX",
         K::kFailRead,
         0x6044,
         2,
         nullptr,
         AllImages(),
         -1,
         {"[HAL] : [ZRK20S] DCO NMAX calibration failed!", "Failed to initialize AFE scan! (-2)"}},
        {"oscillator limits inverted",
         K::kNone,
         0,
         1,
         [](Kord& m) { m.set_dco_limits(30000, 10000); },
         AllImages(),
         -1,
         {"[HAL] : Calibration Failed! Forcing reset!", "[HAL] : [ZRK20S] DCO calibration failed!",
          "Failed to initialize AFE scan! (-2)"}},
        {"a voltage word lost",
         K::kFailAnalogWrite,
         0x34,
         1,
         nullptr,
         AllImages(),
         -1,
         {"[HAL] : [ZRK20S] failed to add message (1)",
          "[HAL] : [ZRK20S] Voltage configuration failed!", "Failed to initialize AFE scan! (-3)"}},
        {"receiver calibration start fails",
         K::kFailWrite,
         0x6027,
         5,  // after the arm and start of both oscillator measurements
         nullptr,
         AllImages(),
         -1,
         {"[HAL] : [ZRK20S] failed calibration (1)",
          "[HAL] : [ZRK20S] Receiver calibration failed!", "Failed to initialize AFE scan! (-4)"}},
        {"receiver calibration never finishes",
         K::kNone,
         0,
         1,
         [](Kord& m) { m.set_rxcal_busy_polls(Kord::kForever); },
         AllImages(),
         -1,
         {"[HAL] : [ZRK20S] failed calibration (0)",
          "[HAL] : [ZRK20S] Receiver calibration failed!", "Failed to initialize AFE scan! (-4)"}},
        {"no active image in the container",
         K::kNone,
         0,
         1,
         nullptr,
         {{}, z::kord_image(z::kKindIdle), z::kord_image(z::kKindTtwPsi), {}},
         -1,
         {"[HAL] : ACTIVE FW doesn't exist", "[HAL] : Kord firmware download failed",
          "[HAL] : [ZRK20S] Microcontroller initialization failed!",
          "Failed to initialize AFE scan! (-5)"}},
        {"image of another protocol",
         K::kNone,
         0,
         1,
         nullptr,
         {z::kord_image(z::kKindActive, 0x0100, 7), {}, {}, {}},
         -1,
         {"loaded firmware uses protocol 0x0007", "[HAL] : Kord firmware download failed",
          "Failed to initialize AFE scan! (-5)"}},
        {"scan start lost",
         K::kFailWrite,
         0x6016,
         1,
         nullptr,
         AllImages(),
         -1,
         {"[HAL] : [ZRK20S] failed to add message (1)",
          "[HAL] : [ZRK20S] Mutual scan initialization failed!",
          "Failed to initialize AFE scan! (-6)"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        // Must follow SetUp, which leaves a fresh model, and precede Start, during which the
        // changed behaviour is met.
        if (r.fault) r.fault(*model_);
        FaultyBus::install(r.kind, r.addr, r.nth);
        EXPECT_EQ(Start(nullptr, r.images), r.result);
        // Exactly once each: a repeated message would mean that a failing step was run or reported
        // twice.
        for (const char* msg : r.messages) EXPECT_EQ(logged(msg, 3), 1u) << msg;
        // Nothing scans after a failed bring-up.
        EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kStopped);
        EXPECT_FALSE(model_->running());
    }
}

// A configuration the chip module refuses stops the start before anything
// is calibrated; the model reports it at level 2.
TEST_F(Bringup, ARefusedConfigurationStopsTheStart) {
    // The two rows are refused by different checks of the chip module but must end in the same
    // chain of reports.
    struct Row {
        const char* what;
        uint32_t key;
        uint16_t value;
        const char* message;  // of the chip module, level 3
    } rows[] = {
        {"no sense lines", 0x10005, 0, "[HAL] : [ZRK20X] Chip config failed"},
        {"31 drive lines", 0x10004, 31, "[HAL] : invalid sensor scan configuration!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        EXPECT_EQ(Start([&](cfgpkt::SubPacket& sensor, cfgpkt::SubPacket&, cfgpkt::SubPacket&) {
                      Set(sensor, cfgpkt::Entry::U16(r.key, r.value));
                  }),
                  -1);
        EXPECT_EQ(logged(r.message, 3), 1u);
        EXPECT_EQ(logged("[HAL] : [ZRK20S] Failed to initialize configuration (-1)!", 2), 1u);
        // The code changes on the way up: the module reports -1, the runtime configuration -2, and
        // the start itself returns -1 again.
        EXPECT_EQ(logged("configure_runtime() failed (-2)", 3), 1u);
        EXPECT_EQ(logged("[HAL] : DCO calibration"), 0u);
        // The command register still reads 0, so no scan was started with the refused
        // configuration.
        EXPECT_EQ(reg(z::kRegScanCommand), 0);
    }
}

TEST_F(Bringup, SmallFailuresAreLoggedAndTheStartGoesOn) {
    // Both faults hit a write whose loss is logged but does not end the start, unlike the steps of
    // the refusal table above.
    struct Row {
        const char* what;
        FaultyBus::Kind kind;
        uint16_t addr;
        const char* message;
    } rows[] = {
        {"bias word after the calibration", FaultyBus::Kind::kFailAnalogWrite, 0x2C,
         "[HAL] : [ZRK20S] failed to finish calibration (1)"},
        {"control word of the idle microcontroller", FaultyBus::Kind::kFailWrite, 0x6047,
         "[HAL] : [ZRK20X] MCU initialization failed (1)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        // The bias word is written once per oscillator measurement before.
        FaultyBus::install(r.kind, r.addr, r.addr == 0x2C ? 3 : 1);
        // Success is returned although a write was lost; the log message is the sole trace of it.
        EXPECT_EQ(Start(), 0);
        EXPECT_EQ(logged(r.message, 3), 1u);
        EXPECT_EQ(model_->mode(), sim::Zrk20sModel::Mode::kFreeRun);
    }
}

TEST_F(Bringup, ChannelWordsFromTheMaps) {
    struct Row {
        // Channel numbers whose map entry is filled in; the remaining entries keep 0xFF, which
        // marks a channel as not connected.
        std::vector<unsigned> used;
        bool sense;
        uint16_t w0, w1;
    } rows[] = {
        {{0, 15}, false, 0x0001, 0x0001},
        {{14, 29}, false, 0x4000, 0x4000},
        {{11}, true, 0x2000, 0x0001},
        {{0, 10, 21}, true, 0x2401, 0x0400},
    };
    for (const Row& r : rows) {
        uint8_t map[64];
        memset(map, 0xFF, sizeof(map));
        for (unsigned u : r.used) map[u] = 0;
        uint16_t out[2] = {0, 0};
        // With both power-down flags true and polarity 0, the background scan bit is the one
        // setting that shows in the sense words, and the drive words hold nothing but lines.
        channel_config_t cfg = {.drive_power_down = true,
                                .sense_power_down = true,
                                .bscan_enable = true,
                                .bscan_polarity = 0};
        if (r.sense)
            zrk20s_init_sensechannel(map, out, &cfg);
        else
            zrk20s_init_drivechannel(map, out, &cfg);
        EXPECT_EQ(out[0], r.w0);
        EXPECT_EQ(out[1], r.w1);
    }
    // The power-down and polarity bits of the first sense word.
    uint8_t map[32];
    memset(map, 0xFF, sizeof(map));
    // Both polarity bits are set beforehand to show that the field is replaced and not merely ORed
    // into: polarity 2 must leave 0x1000, giving 0xD000 in all, where an OR would leave 0xD800.
    uint16_t out[2] = {0x1800, 0};
    channel_config_t on = {.drive_power_down = false,
                           .sense_power_down = false,
                           .bscan_enable = false,
                           .bscan_polarity = 2};
    // The power-down flags work inverted: false sets the bits 0x8000 and 0x4000, true leaves them
    // clear.
    zrk20s_init_sensechannel(map, out, &on);
    EXPECT_EQ(out[0], 0x8000 | 0x4000 | 2 << 11);
}

TEST_F(Bringup, ScanIntervalFollowsTheActiveRate) {
    BringUp();
    struct Row {
        uint16_t rate;
        uint16_t interval;
    } rows[] = {{120, 8333}, {0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rate);
        // The rate is changed in the chip's settings and the scan set up again without a new
        // start, so the interval must be worked out afresh on each call.
        chip->scan.active_scan_rate = r.rate;
        ASSERT_EQ(zrk20s_initialize_scan(), 0);
        // At 120 Hz the interval is 1000000 / 120 = 8333. Rate 0 has no period, so the integration
        // time is expected and the row's own interval is not used.
        const uint16_t expect = r.rate != 0 ? r.interval : pAfeCtx->int_time;
        EXPECT_EQ(pAfeCtx->scan_interval, expect);
        EXPECT_NE(pAfeCtx->int_time, 0);
    }
}

}  // namespace
}  // namespace zrk20s_test
