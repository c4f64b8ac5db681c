// Drive tests of the production test: DRIVE_OFFSET scans the panel with no
// TX drive, DRIVE drives one TX line per scan; the drive uniformity of each
// 2D pixel is judged against its golden value and tolerance, each button's
// difference against its own.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "algo/image_utils.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "inspection_report.h"
#include "production_test.h"

namespace {

constexpr uint8_t kNoChannel = 0xFF;
constexpr uint8_t kButtonOnly = 2;  // class of a TX line that carries buttons only
constexpr uint16_t kTestGainSelection = 3;
constexpr uint16_t kMaxRow = 63;

channel_config_t drive_channel_config = {
    .drive_power_down = true, .sense_power_down = true, .bscan_enable = false, .bscan_polarity = 0};

uint16_t raw_frame_length() {
    return production_raw_frame_length();
}

int drive_test_init(zrk_inspection_context* c, production_test_mode* mode) {
    int r = zrk_set_irq_param(RAW_DATA_BUFFER_SIZE, chip->config.inusecfg.rx_count);
    r |= chip->op_pt.set_polarity_ram(
        mode->id == PRODUCTION_TEST_DRIVE_OFFSET ? POLARITY_NONE : POLARITY_DRIVETEST);
    uint16_t zeros[32] = {};
    r |= chip->op_pt.set_mc_gain_offset(sensor_config.op_mode.mc.gain, zeros,
                                        chip->limits.rx_max_count);
    r |= chip->op_pt.set_mc_gain_selection(kTestGainSelection);
    r |= production_channel_setup();
    mode->steps = chip->config.inusecfg.tx_count;
    c->iteration = sensor_config.production_test.iteration;
    return r;
}

int drive_test_next(zrk_inspection_context*, uint16_t row) {
    if (row > kMaxRow || production_row_map[row] >= 64) {
        TLOG(TOUCH_LOG_ERR, "invalid row number (%d)", static_cast<int>(row));
        return -1;
    }
    uint8_t map[64];
    memset(map, kNoChannel, sizeof map);
    const bool buttons_only = (chip->config.combined_tx_mapping[row] >> 8) == kButtonOnly;
    map[buttons_only ? row : production_row_map[row]] = 0;
    uint16_t xcfg[2] = {0, 0};
    chip->init.init_drive_channel(map, xcfg, &drive_channel_config);
    return chip->op_pt.set_drive_channel(xcfg, chip->limits.xcfg_group_count);
}

int drive_test_construct(zrk_inspection_context*, production_test_mode* mode,
                         production_test_report* report, int16_t* image, uint16_t index) {
    int16_t* target = mode->id == PRODUCTION_TEST_DRIVE_OFFSET ? report->offset : report->raw;
    const uint32_t rx = chip->config.inusecfg.rx_count;
    if (uint32_t{index} * rx + rx <= PRODUCTION_FRAME_SAMPLES)
        memcpy(target + uint32_t{index} * rx, image, rx * sizeof(int16_t));
    if (chip->config.inusecfg.tx_count > index + 1) return -1;
    convert_raw_2_parsed_frame(image, target);
    memcpy(target, image, raw_frame_length() * sizeof(int16_t));
    return 0;
}

void negate_into(int16_t* dst, const int16_t* image) {
    for (uint32_t i = 0; i < raw_frame_length(); ++i)
        dst[i] = static_cast<int16_t>(-static_cast<int32_t>(image[i]));
}

void ignore_os_pixels(int16_t* frame_2d) {
    if (chip->frame_process.apply_ignore_matrix == nullptr) return;
    chip->frame_process.apply_ignore_matrix(frame_2d, frame_2d,
                                            sensor_config.post_proc.ignore_panel_matrix_os_test,
                                            sensor_config.post_proc.ignore_matrix_os_test_enable,
                                            chip->config.inuseparsedframe.primarycap_data);
}

int drive_test_offset_process(zrk_inspection_context*, production_test_mode*,
                              production_test_report* report, int16_t* image) {
    negate_into(report->offset, image);
    separate_0D_2D_Matrix(report, REPORT_OFFSET);
    ignore_os_pixels(report->offset_2D);
    report->availability.offset = true;
    return 0;
}

int drive_test_process(zrk_inspection_context*, production_test_mode* mode,
                       production_test_report* report, int16_t* image) {
    negate_into(report->raw, image);
    report->availability.raw = true;
    separate_0D_2D_Matrix(report, REPORT_RAW);
    ignore_os_pixels(report->raw_2D);
    production_judge_open_short(mode, report, &report->summary.openshorts.bad_drive_pixel,
                                &report->summary.openshorts.bad_drive_pixel_0D);
    return 0;
}

int drive_test_complete(zrk_inspection_context*, production_test_mode*) {
    sensor_op_mode_mc_s& mc = sensor_config.op_mode.mc;
    int r = chip->op_pt.set_mc_gain_selection(mc.gsel);
    r |= chip->op_pt.set_mc_gain_offset(mc.gain, mc.offset, chip->limits.rx_max_count);
    r |= chip->op_pt.set_polarity_ram(POLARITY_MULTIDRIVE);
    r |= zrk_set_irq_param(RAW_DATA_BUFFER_SIZE, chip->config.inuserawframe.frame_data);
    return r;
}

int drive_test_offset_clear(zrk_inspection_context*, production_test_mode*,
                            production_test_report* report) {
    production_clear_offset(report);
    return 0;
}

int drive_test_clear(zrk_inspection_context*, production_test_mode* mode,
                     production_test_report* report) {
    sensor_production_test_s& pt = sensor_config.production_test;
    production_clear_uniformity(mode, report, pt.drive_uniformity_avg, pt.drive_uniformity,
                                pt.drive_uniformity_avg_0D, pt.drive_uniformity_0D,
                                &report->summary.openshorts.bad_drive_pixel,
                                &report->summary.openshorts.bad_drive_pixel_0D);
    return 0;
}

int drive_test_print(zrk_inspection_context* c, production_test_report* rep) {
    const uint16_t rows = chip->config.display2d.tx_count;
    const uint16_t cols = chip->config.display2d.rx_count;
    // The matrices hold at most 2,048 pixels: a larger panel prints none.
    const bool fits = uint32_t{rows} * cols <= PRODUCTION_2D_PIXELS;
    const auto& av = rep->availability;
    const char* none = "No Matrix Data\n";
    const char* no_result = "No Matrix Data\nNo Results\n";
    const size_t bad = rep->summary.openshorts.bad_drive_pixel;
    const production_section sections[] = {
        {"Openshorts ignore matrix",
         {INSP_CELL_U8, sensor_config.post_proc.ignore_panel_matrix_os_test, nullptr, rows, cols},
         fits,
         none,
         nullptr,
         0},
        {"Golden drive uniformity matrix",
         {INSP_CELL_F32, rep->golden, nullptr, rows, cols},
         fits && rep->golden != nullptr,
         none,
         nullptr,
         0},
        {"Drive tolerance matrix",
         {INSP_CELL_F32, rep->tolerance, nullptr, rows, cols},
         fits && rep->tolerance != nullptr,
         none,
         nullptr,
         0},
        {"Drive uniformity matrix",
         {INSP_CELL_F32, rep->uniformity, nullptr, rows, cols},
         fits && av.uniformity,
         no_result,
         "uniformity tolerance",
         bad},
        {"Drive uniformity variation matrix",
         {INSP_CELL_VARIATION, rep->uniformity, rep->golden, rows, cols},
         fits && av.uniformity && rep->golden != nullptr,
         none,
         nullptr,
         0},
        {"Average drive matrix",
         {INSP_CELL_I16, rep->delta, nullptr, rows, cols},
         fits && av.delta,
         none,
         nullptr,
         0},
        {"Drive raw matrix",
         {INSP_CELL_I16, rep->raw, nullptr, rows, cols},
         fits && av.raw,
         none,
         nullptr,
         0},
        {"Drive offset matrix 2D",
         {INSP_CELL_I16, rep->offset, nullptr, rows, cols},
         fits && av.offset,
         none,
         nullptr,
         0},
    };
    int r = insp_print(c, "\nOpenShorts Test:\n");
    for (const production_section& s : sections)
        if (r == 0) r = production_print_section(c, &s, false);
    if (r != 0 || !production_button_data_present() || rep->golden_0D == nullptr ||
        rep->tolerance_0D == nullptr)
        return r;
    const uint16_t n = production_button_count();
    float delta0[PRODUCTION_BUTTONS] = {};
    for (uint16_t j = 0; j < n; ++j) delta0[j] = static_cast<float>(rep->delta_0D[j]);
    const production_section buttons[] = {
        {"Golden drive uniformity matrix for 0D",
         {INSP_CELL_F32, rep->golden_0D, nullptr, 1, n},
         true,
         none,
         nullptr,
         0},
        {"Drive tolerance matrix for 0D",
         {INSP_CELL_F32, rep->tolerance_0D, nullptr, 1, n},
         true,
         none,
         nullptr,
         0},
        {"Drive difference matrix(delta_0D) for 0D",
         {INSP_CELL_I16, rep->delta_0D, nullptr, 1, n},
         av.delta,
         no_result,
         "tolerance",
         rep->summary.openshorts.bad_drive_pixel_0D},
        {"Drive difference variation matrix 0D",
         {INSP_CELL_VARIATION, delta0, rep->golden_0D, 1, n},
         av.delta,
         none,
         nullptr,
         0},
        {"Drive RAW 0D", {INSP_CELL_I16, rep->raw_0D, nullptr, 1, n}, true, none, nullptr, 0},
        {"Drive Offset 0D", {INSP_CELL_I16, rep->offset_0D, nullptr, 1, n}, true, none, nullptr, 0},
    };
    for (const production_section& s : buttons)
        if (r == 0) r = production_print_section(c, &s, true);
    return r;
}

}  // namespace

uint16_t production_raw_frame_length(void) {
    const uint16_t n = chip->config.inuserawframe.frame_data;
    return n < PRODUCTION_FRAME_SAMPLES ? n : static_cast<uint16_t>(PRODUCTION_FRAME_SAMPLES);
}

void production_judge_open_short(const production_test_mode* mode, production_test_report* report,
                                 size_t* bad, size_t* bad_0D) {
    const uint16_t pixels = production_2d_pixels();
    image_subtract(report->delta_2D, report->raw_2D, report->offset_2D, pixels);
    image_subtract(report->delta, report->raw, report->offset, raw_frame_length());
    report->availability.delta = true;

    const uint8_t* ign = sensor_config.post_proc.ignore_panel_matrix_os_test;
    const bool enabled = sensor_config.post_proc.ignore_matrix_os_test_enable;
    const int32_t sum = Sum(report->delta_2D, pixels);
    // Without a pixel to judge or without any signal the uniformity has no
    // finite value: nothing ignored passes then.
    const bool measurable = report->active_2D_pixels != 0 && sum / report->active_2D_pixels != 0;
    if (!measurable)
        TLOG(TOUCH_LOG_ERR, "%s: no %s signal (sum %d over %u pixels)", "judge_open_short",
             mode->name, static_cast<int>(sum), static_cast<unsigned>(report->active_2D_pixels));
    const float avg = measurable ? static_cast<float>(sum / report->active_2D_pixels) : 0.0f;
    for (uint16_t i = 0; i < pixels; ++i) {
        const float keep = 1.0f - static_cast<float>(ign[i]);
        if (!measurable)
            report->uniformity[i] = enabled && ign[i] != 0 ? 0.0f : -1.0f;
        else if (enabled)
            report->uniformity[i] = (static_cast<float>(report->delta_2D[i]) - avg * keep) / avg;
        else
            report->uniformity[i] = (static_cast<float>(report->delta_2D[i]) - avg) / avg;
        if (production_out_of_tolerance(report->uniformity[i], report->golden[i] * keep,
                                        report->tolerance[i]))
            ++*bad;
    }
    report->availability.uniformity = true;
    if (*bad != 0)
        report->summary.status = static_cast<uint16_t>(report->summary.status | (1u << mode->id));
    if (production_button_data_present()) {
        const uint16_t n = production_button_count();
        image_subtract(report->delta_0D, report->raw_0D, report->offset_0D, n);
        for (uint16_t j = 0; j < n; ++j)
            if (production_out_of_tolerance(static_cast<float>(report->delta_0D[j]),
                                            report->golden_0D[j], report->tolerance_0D[j]))
                ++*bad_0D;
        if (*bad_0D != 0)
            report->summary.status =
                static_cast<uint16_t>(report->summary.status | (1u << mode->id));
    }
}

int production_print_section(zrk_inspection_context* c, const production_section* s, bool button) {
    int r = button ? insp_print(c, "%s [%u]\n", s->title, static_cast<unsigned>(s->m.cols))
                   : insp_print(c, "%s [%u %u]\n", s->title, static_cast<unsigned>(s->m.rows),
                                static_cast<unsigned>(s->m.cols));
    if (r == 0 && s->have) r = insp_print_matrix(c, &s->m);
    if (r == 0 && s->have && s->result != nullptr)
        r = insp_print(c, "Result: %u pixels are out of %s\n", static_cast<unsigned>(s->count),
                       s->result);
    if (r == 0 && !s->have) r = insp_print(c, "%s", s->missing);
    if (r == 0) r = insp_print(c, "\n");
    return r;
}

production_test_mode drive_test_offset = {
    .name = "DRIVE_OFFSET",
    .id = PRODUCTION_TEST_DRIVE_OFFSET,
    .steps = 0,
    .init = drive_test_init,
    .next_step = drive_test_next,
    .construct = drive_test_construct,
    .process = drive_test_offset_process,
    .complete = drive_test_complete,
    .clear = drive_test_offset_clear,
    .print = nullptr,
};

production_test_mode drive_test = {
    .name = "DRIVE",
    .id = PRODUCTION_TEST_DRIVE,
    .steps = 0,
    .init = drive_test_init,
    .next_step = drive_test_next,
    .construct = drive_test_construct,
    .process = drive_test_process,
    .complete = drive_test_complete,
    .clear = drive_test_clear,
    .print = drive_test_print,
};
