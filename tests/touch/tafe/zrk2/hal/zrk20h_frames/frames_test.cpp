// ZRK20H frames: the deinterleave against the simulator's encoder for each
// kind of panel wiring, the worked examples, the noise-sense frame, the
// conversion dispatch, and a scene's contacts found where the scene put them.
#include <math.h>

#include "frames_fixture.h"

namespace frames_test {
namespace {

constexpr uint8_t N = 0xFF;

struct Panel {
    const char* name;
    uint16_t tx, rx;
    std::vector<uint8_t> rx_mapping;  // physical channel -> column
    uint16_t bscan, selfcap;
    uint16_t buttons;
    std::vector<uint8_t> button_rx;
    uint8_t dedicated_tx, dedicated_rx, self_cap;
    uint16_t tx_count_of_data;
};

// Sensor configuration for the driver, and the same wiring for the simulator.
sim::Zrk20hWiring Apply(const Panel& p) {
    sensor_info_s& info = sensor_config.info;
    info.tx_count = p.tx;
    info.rx_count = p.rx;
    for (unsigned i = 0; i < 64; ++i) info.tx_mapping[i] = i < p.tx ? static_cast<uint8_t>(i) : N;
    for (unsigned i = 0; i < 32; ++i)
        info.rx_mapping[i] = i < p.rx_mapping.size() ? p.rx_mapping[i] : N;
    info.bscan_pulses = p.bscan;
    info.selfcap_rx_pulses = p.selfcap;
    sensor_button_s& b = sensor_config.button;
    b = sensor_button_s{};
    b.count = p.buttons;
    b.self_cap_based = p.self_cap;
    b.tx_count_of_data = p.tx_count_of_data;
    b.dedicated_tx = p.dedicated_tx;
    b.dedicated_rx = p.dedicated_rx;
    for (unsigned i = 0; i < 4; ++i) {
        b.rx_mapping[i] = i < p.button_rx.size() ? p.button_rx[i] : N;
        b.tx_mapping[i] = (p.dedicated_tx && i == 0) ? static_cast<uint8_t>(p.tx) : N;
    }
    sim::Zrk20hWiring w;
    for (unsigned i = 0; i < 32; ++i) w.rx_to_col[i] = info.rx_mapping[i];
    w.button_count = static_cast<uint8_t>(p.buttons);
    for (unsigned i = 0; i < 4; ++i) w.button_rx[i] = b.rx_mapping[i];
    w.dedicated_tx = p.dedicated_tx != 0;
    w.self_cap = p.self_cap != 0;
    return w;
}

// The chip registers the bring-up writes for the in-use layout.
void ProgramChip(uint16_t m, uint16_t b, uint16_t s) {
    auto& sim = sim::SimController::instance();
    sim.poke(z::kRegYcfg0, zrk20h.config.inusecfg.ycfg[0]);
    sim.poke(z::kRegYcfg1, zrk20h.config.inusecfg.ycfg[1]);
    sim.poke(z::kRegFrameControl, static_cast<uint16_t>(m | (s << 6) | (b << 10)));
}

// What the deinterleave must give for an image: the 2D rows, background and
// self-capacitance rows in sensor order, then the button values.
std::vector<int16_t> Expected(const Panel& p, const sim::PanelImage& im) {
    std::vector<int16_t> e;
    for (unsigned r = 0; r < p.tx; ++r)
        for (unsigned c = 0; c < p.rx; ++c) e.push_back(im.at(r, c));
    for (unsigned r = 0; r < p.bscan; ++r)
        for (unsigned c = 0; c < p.rx; ++c) e.push_back(im.background[c]);
    for (unsigned r = 0; r < p.selfcap; ++r)
        for (unsigned c = 0; c < p.rx; ++c) e.push_back(im.self_col[c]);
    if (p.buttons == 0 || p.self_cap) return e;
    if (p.dedicated_tx) {
        for (unsigned b = 0; b < p.buttons; ++b) e.push_back(im.buttons[b]);
        return e;
    }
    // Shared drive lines: the button on every 2D row, its background and
    // self-capacitance rows behind.
    if (p.tx_count_of_data == 1) {
        for (unsigned b = 0; b < p.buttons; ++b) e.push_back(im.buttons[b]);
    } else {
        for (unsigned r = 0; r < p.tx; ++r)
            for (unsigned b = 0; b < p.buttons; ++b) e.push_back(im.buttons[b]);
    }
    for (unsigned r = 0; r < p.bscan; ++r)
        for (unsigned b = 0; b < p.buttons; ++b) e.push_back(im.background[0]);
    for (unsigned r = 0; r < p.selfcap; ++r)
        for (unsigned b = 0; b < p.buttons; ++b) e.push_back(im.buttons[b]);
    return e;
}

// One 2D row on physical channels 0, 1, 2 carrying columns 2, 0, 1, and a
// raw frame whose row is (10, 20, 30).
std::vector<int16_t> ReorderLayout() {
    Apply({"reorder", 1, 3, {2, 0, 1}, 0, 0, 0, {}, 0, 0, 0, 1});
    EXPECT_EQ(zrk20h_configure_scan(), 0);
    std::vector<int16_t> in(ZRK20H_FRAME_WORDS, 0);
    in[0] = 10, in[1] = 20, in[2] = 30;
    return in;
}

TEST_F(FramesTest, DeinterleaveInvertsTheSimulatorsEncoding) {
    const Panel panels[] = {
        // Channels 0 and 1 unused, the columns scrambled on 2..5.
        {"no buttons", 3, 4, {N, N, 2, 0, 3, 1}, 1, 2, 0, {}, 0, 0, 0, 1},
        {"dedicated tx and rx", 4, 5, {0, 1, 2, 3, 4}, 1, 1, 2, {5, 6}, 1, 1, 0, 1},
        {"dedicated, buttons first", 3, 4, {N, N, 0, 1, 2, 3}, 0, 1, 2, {0, 1}, 1, 1, 0, 1},
        {"shared drive, averaged", 3, 4, {0, 1, 2, 3}, 1, 1, 2, {4, 5}, 0, 1, 0, 1},
        {"shared drive, per row", 3, 4, {0, 1, 2, 3}, 1, 1, 2, {4, 5}, 0, 1, 0, 3},
        {"self-capacitance buttons", 3, 4, {3, 2, 1, 0}, 0, 1, 2, {4, 5}, 0, 1, 1, 1},
        // Button sense lines wired between 2D lines.
        {"dedicated, button between", 3, 4, {0, 1, N, 2, 3}, 1, 1, 1, {2}, 1, 1, 0, 1},
        {"dedicated, first and between", 3, 4, {N, 0, N, 1, 2, 3}, 0, 1, 2, {0, 2}, 1, 1, 0, 1},
        {"shared drive, between, averaged", 3, 4, {2, N, 0, 3, N, 1}, 1, 1, 2, {1, 4}, 0, 1, 0, 1},
        {"shared drive, between, per row", 3, 4, {0, 1, N, 2, 3}, 1, 1, 1, {2}, 0, 1, 0, 3},
        {"self-capacitance, between", 3, 4, {3, N, 2, 1, N, 0}, 0, 1, 2, {1, 4}, 0, 1, 1, 1},
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.name);
        TearDown();
        SetUp();
        Configure();
        const sim::Zrk20hWiring w = Apply(p);
        ASSERT_EQ(zrk20h_configure_scan(), 0);
        const auto& cfg = zrk20h.config;
        ProgramChip(cfg.inusecfg.tx_count, p.bscan, p.selfcap);

        auto scene = std::make_shared<sim::PanelScene>(p.tx, p.rx, 11);
        scene->set_noise(5);
        scene->set_background_level(30);
        scene->set_button_count(p.buttons);
        if (p.buttons) scene->press_button(0, 400);
        sim::Contact c;
        c.path = {{0, 1.0, 1.5}};
        scene->add_contact(c);
        auto frames = sim::Zrk20hFrames::attach(scan_, scene, w);
        const sim::PanelImage im = scene->render(0);
        const std::vector<uint16_t> raw = frames->encode(im);
        ASSERT_EQ(raw.size(), cfg.inuserawframe.frame_data);

        std::vector<int16_t> in(ZRK20H_FRAME_WORDS, 0), out(ZRK20H_FRAME_WORDS, 0x5A5A);
        for (size_t i = 0; i < raw.size(); ++i) in[i] = static_cast<int16_t>(raw[i]);
        zrk20h_deinterleave(out.data(), in.data());
        const std::vector<int16_t> want = Expected(p, im);
        EXPECT_EQ(std::vector<int16_t>(out.begin(),
                                       out.begin() + static_cast<std::ptrdiff_t>(want.size())),
                  want);
        EXPECT_EQ(out[want.size()], 0x5A5A) << "values past the parsed frame";
        // Button columns of the raw row, for inspection.
        for (unsigned b = 0; b < p.buttons; ++b) EXPECT_NE(cfg.button_rx_index[b], N);
    }
}

TEST_F(FramesTest, DeinterleaveWorkedExamples) {
    Configure();
    // (10, 20, 30) -> (20, 30, 10).
    std::vector<int16_t> in = ReorderLayout(), out(ZRK20H_FRAME_WORDS, 0);
    zrk20h_deinterleave(out.data(), in.data());
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 3),
              (std::vector<int16_t>{20, 30, 10}));
    EXPECT_EQ(zrk20h.config.combined_rx_mapping[0], E_2D_CH);
    EXPECT_EQ(zrk20h.config.combined_rx_mapping[3], ZRK_MAP_UNUSED);

    // Shared-drive button on channel 3 over three 2D rows: -7, -8, 0 average
    // to -5 (toward zero).
    TearDown();
    SetUp();
    Configure();
    Apply({"average", 3, 3, {0, 1, 2}, 0, 0, 1, {3}, 0, 1, 0, 1});
    ASSERT_EQ(zrk20h_configure_scan(), 0);
    std::fill(in.begin(), in.end(), 0);
    const int16_t col3[] = {-7, -8, 0};
    for (unsigned r = 0; r < 3; ++r) in[r * 4 + 3] = col3[r];
    zrk20h_deinterleave(out.data(), in.data());
    EXPECT_EQ(out[9], -5);
    EXPECT_EQ(zrk20h.config.combined_rx_mapping[3], E_0D_CH);
    EXPECT_EQ(zrk20h.config.button_rx_index[0], 3);

    // With no button sizes in the layout (noise layout without tuning) the
    // button classes stay unset and nothing is appended; the index is kept.
    zrk20h_update_inuse_param(ZRK_TUNING_NOISE_SCAN);
    std::fill(out.begin(), out.end(), 0x5A5A);
    zrk20h_deinterleave(out.data(), in.data());
    EXPECT_EQ(zrk20h.config.combined_rx_mapping[3], ZRK_MAP_UNUSED);
    EXPECT_EQ(zrk20h.config.button_rx_index[0], 3);
    EXPECT_EQ(out[9], 0x5A5A);

    // Tuning rows carry buttons on their own sense lines too: one wired in
    // front of the 2D lines (channel 0) and one between them (channel 2).
    // Raw (10, 20, 30, 40) is button 0, column 1, button 1, column 0.
    TearDown();
    SetUp();
    Configure();
    Apply({"tuning", 1, 2, {N, 1, N, 0}, 0, 0, 2, {0, 2}, 0, 1, 0, 1});
    ASSERT_EQ(zrk20h_configure_scan(), 0);
    zrk20h_update_inuse_param(ZRK_TUNING_SCAN);
    ASSERT_EQ(zrk20h.config.inusecfg.rx_count, 4);
    std::fill(in.begin(), in.end(), 0);
    std::fill(out.begin(), out.end(), 0x5A5A);
    in[0] = 10, in[1] = 20, in[2] = 30, in[3] = 40;
    zrk20h_deinterleave(out.data(), in.data());
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 5),
              (std::vector<int16_t>{10, 40, 20, 30, 0x5A5A}));
    EXPECT_EQ(zrk20h.config.button_rx_index[0], 0);
    EXPECT_EQ(zrk20h.config.button_rx_index[1], 2);
    EXPECT_EQ(zrk20h.config.combined_rx_mapping[2], E_0D_CH);
    EXPECT_EQ(zrk20h.config.combined_rx_mapping[3], E_2D_CH);
}

TEST_F(FramesTest, OutOfRangeMapsDropColumnsInsteadOfOverrunning) {
    Configure();
    Apply({"edge", 2, 2, {0, 1}, 0, 0, 0, {}, 0, 0, 0, 1});
    ASSERT_EQ(zrk20h_configure_scan(), 0);
    // A map the configuration check would refuse, as memory might hold it:
    // positions beyond the 32-entry map and columns beyond the raw row.
    sensor_config.info.rx_mapping[0] = 31;
    sensor_config.info.rx_mapping[1] = 200;
    sensor_config.info.rx_mapping[5] = 0;
    zrk20h_deinterleave_invalidate();
    std::vector<int16_t> in(ZRK20H_FRAME_WORDS, 7), out(ZRK20H_FRAME_WORDS, 0x5A5A);
    zrk20h_deinterleave(out.data(), in.data());
    // Column 31 would take raw column 0 of a 2-wide row, column 0 raw
    // column 2: only the first is inside the row.
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[2], 0x5A5A);
}

// The plan follows the layout through the rebuild call or the layout's
// generation, never by looking at the configuration on every frame.
TEST_F(FramesTest, LayoutChangeIsSeenAfterRebuildOrInvalidate) {
    Configure();
    std::vector<int16_t> in = ReorderLayout(), out(ZRK20H_FRAME_WORDS, 0);
    const std::vector<int16_t> before{20, 30, 10}, after{10, 20, 30};
    auto first3 = [&] {
        std::fill(out.begin(), out.end(), 0);
        zrk20h_deinterleave(out.data(), in.data());
        return std::vector<int16_t>(out.begin(), out.begin() + 3);
    };
    EXPECT_EQ(first3(), before);

    struct Step {
        const char* name;
        void (*announce)();
    };
    const Step steps[] = {{"rebuild", zrk20h_deinterleave_rebuild},
                          {"invalidate", zrk20h_deinterleave_invalidate}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        // Straight order; until it is announced the frames keep the old plan.
        for (uint8_t ch = 0; ch < 3; ++ch) sensor_config.info.rx_mapping[ch] = ch;
        EXPECT_EQ(first3(), before);
        st.announce();
        EXPECT_EQ(first3(), after);
        EXPECT_EQ(first3(), after) << "the plan is kept once rebuilt";
        // Back to the scrambled order for the next step.
        const uint8_t scrambled[] = {2, 0, 1};
        for (uint8_t ch = 0; ch < 3; ++ch) sensor_config.info.rx_mapping[ch] = scrambled[ch];
        zrk20h_deinterleave_rebuild();
        EXPECT_EQ(first3(), before);
    }
    // A scan-mode switch through the in-use parameters rebuilds by itself.
    for (uint8_t ch = 0; ch < 3; ++ch) sensor_config.info.rx_mapping[ch] = ch;
    zrk20h_update_inuse_param(ZRK_NORMAL_SCAN);
    EXPECT_EQ(first3(), after);
}

TEST_F(FramesTest, ScannedFrameDecodesToTheScene) {
    BringUp();
    scene_->set_noise(3);
    sim::Contact c;
    c.amplitude = 900;
    c.sigma = 0.7;
    // From (4, 3) to (18, 13) over the next 20 frames.
    const uint32_t first = scan_->frames();
    c.path = {{frames_->frame_time_us(first), 4.0, 3.0},
              {frames_->frame_time_us(first + 20), 18.0, 13.0}};
    scene_->add_contact(c);

    const unsigned rows = sensor_config.info.tx_count, cols = sensor_config.info.rx_count;
    const unsigned bg = sensor_config.info.bscan_pulses;
    OutFrame out;
    for (uint32_t n = 0; n <= 20; ++n) {
        ASSERT_EQ(scan_->step(), 1u);
        ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
        EXPECT_EQ(out.rec.frame_id, n);
        EXPECT_EQ(out.rec.frame_type, ZRK_HYBRID);
        const sim::PanelImage im = frames_->last_image();
        // The whole 2D image and, behind the background lines, the
        // self-capacitance row, exactly.
        ASSERT_EQ(image2d(out, rows, cols), im.mutual) << n;
        ASSERT_EQ(std::vector<int16_t>(out.data.begin() + (rows + bg) * cols,
                                       out.data.begin() + (rows + bg) * cols + cols),
                  im.self_col);
        if (n % 10 != 0) continue;
        // The peak sits on the node nearest to where the scene put the finger.
        double pr = 0, pc = 0;
        ASSERT_TRUE(
            scene_->contact_position(0, frames_->frame_time_us(scan_->frames() - 1), &pr, &pc));
        unsigned best = 0;
        int best_v = -1 << 30;
        for (unsigned i = 0; i < rows * cols; ++i)
            if (out.data[i] - 2000 > best_v) best_v = out.data[i] - 2000, best = i;
        EXPECT_EQ(best / cols, static_cast<unsigned>(lround(pr))) << n;
        EXPECT_EQ(best % cols, static_cast<unsigned>(lround(pc))) << n;
        EXPECT_GT(best_v, 700);
    }
    // A hybrid frame without a baseline update leaves the caller's baseline alone.
    EXPECT_EQ(out.baseline[0], 0x5A5A);
}

TEST_F(FramesTest, NoiseSenseFrameIsDeinterleaved) {
    BringUp();
    scene_->set_background_level(40);
    scene_->set_noise(6);
    zrk20h_update_inuse_param(ZRK_NOISE_SCAN);
    ASSERT_EQ(chip->test.set_noise_sense_mode(true), 0);
    pAfeCtx->frequency_scan = true;
    ASSERT_EQ(chip->scan.start_scan(false), 0);
    ASSERT_EQ(scan_->step(), 1u);
    OutFrame out;
    ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
    EXPECT_EQ(out.rec.frame_type, ZRK_NOISE_SENSE);
    EXPECT_EQ(out.rec.scan_mode, ZRK_NOISE_SCAN);
    const unsigned rows = sensor_config.info.tx_count, cols = sensor_config.info.rx_count;
    EXPECT_EQ(out.rec.numTx, rows);
    const sim::PanelImage im = frames_->last_image();
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < cols; ++c)
            ASSERT_EQ(out.data[r * cols + c], im.background_at(r, c)) << r << "," << c;
    EXPECT_EQ(out.data[rows * cols], 0x5A5A);
}

int g_inspection_calls = 0;
bool g_inspection_ready = false;
int InspectionFrame(bool* send, AfeHalRawDataType* image) {
    ++g_inspection_calls;
    // The item leaves its own result in the frame.
    for (int i = 0; i < 400; ++i) image[i] = static_cast<AfeHalRawDataType>(1000 + i);
    *send = g_inspection_ready;
    return 0;
}

TEST_F(FramesTest, ConversionDispatch) {
    BringUp();
    ASSERT_EQ(scan_->step(), 1u);
    ASSERT_EQ(wake().event, ACTIVE_FRAMES_AFE_OUTPUT);  // the context holds a frame

    // Only an active-frame result converts.
    const struct {
        int ret;
        const char* message;
    } skipped[] = {{GESTURE_AFE_OUTPUT, "No touch frames, this is TTW"},
                   {AFE_INCOMPLETE_FRAME_OUTPUT, "Skipped frame conversion due to SUSPEND"},
                   {AFE_RESET_ERR, "Skipped frame conversion due to SUSPEND"}};
    for (const auto& s : skipped) {
        dak_hook_log_clear();
        OutFrame out;
        zrk_get_frame(&out.rec, s.ret);
        EXPECT_EQ(logged(s.message, 2), 1u) << s.ret;
        EXPECT_EQ(out.data[0], 0x5A5A);
        EXPECT_EQ(out.rec.frame_type, 0);
    }
    zrk_chip* saved = chip;
    chip = nullptr;
    OutFrame none;
    zrk_get_frame(&none.rec, ACTIVE_FRAMES_AFE_OUTPUT);
    chip = saved;
    EXPECT_EQ(logged("zrk_get_frame: chip is uninitialized!", 3), 1u);
    EXPECT_EQ(none.data[0], 0x5A5A);

    // An inspection frame that is not ready is not delivered.
    zrk_irq_set_inspection(InspectionFrame, nullptr);
    pAfeCtx->Testing = 1;
    g_inspection_calls = 0;
    g_inspection_ready = false;
    ASSERT_EQ(scan_->step(), 1u);
    EXPECT_EQ(wake().event, AFE_INCOMPLETE_FRAME_OUTPUT);
    EXPECT_EQ(g_inspection_calls, 1);

    // A ready one is copied as the item left it, numRx x numTx words.
    g_inspection_ready = true;
    ASSERT_EQ(scan_->step(), 1u);
    OutFrame out;
    ASSERT_EQ(wake(&out).event, ACTIVE_FRAMES_AFE_OUTPUT);
    pAfeCtx->Testing = 0;
    EXPECT_EQ(out.rec.frame_type, ZRK_AFE_TEST);
    EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, ZRK_MCU_TEST_FRAME);
    const unsigned n = static_cast<unsigned>(pAfeCtx->numRx) * pAfeCtx->numTx;
    ASSERT_LT(n, 400u);
    for (unsigned i = 0; i < n; ++i) ASSERT_EQ(out.data[i], static_cast<int16_t>(1000 + i)) << i;
    EXPECT_EQ(out.data[n], 0x5A5A);
    pAfeCtx->AUEInfo.AUEDataType = 0;
}

}  // namespace
}  // namespace frames_test
