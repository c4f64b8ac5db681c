// Noise tests of the production test: OPENSHORT_NOISE after the open/short
// tests, PIXEL_NOISE after the pixel tests. Both scan the panel undriven for
// the configured number of frames and keep each sample's largest and
// smallest value; a pixel or button whose difference exceeds the absolute
// threshold fails the mode.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "algo/image_utils.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_common.h"
#include "inspection_report.h"
#include "production_test.h"

namespace {

int noise_test_init(zrk_inspection_context* c, production_test_mode* mode) {
    int r = chip->op_pt.set_polarity_ram(POLARITY_NONE);
    uint16_t zeros[32] = {};
    r |= chip->op_pt.set_mc_gain_offset(sensor_config.op_mode.mc.gain, zeros,
                                        chip->limits.rx_max_count);
    r |= production_channel_setup();
    mode->steps = 1;
    c->iteration = sensor_config.production_test.noise_test_iteration;
    return r;
}

int noise_test_next(zrk_inspection_context*, uint16_t) {
    return 0;
}

// Every frame is whole: its samples widen the largest (raw) and smallest
// (offset) seen so far.
int noise_test_construct(zrk_inspection_context*, production_test_mode*,
                         production_test_report* report, int16_t* image, uint16_t) {
    if (chip->frame_process.deconvolve != nullptr)
        chip->frame_process.deconvolve(report->delta, image);
    if (chip->config.flip_rx_enable)
        zrk_com_flip_rx_axis(report->delta, static_cast<u8>(chip->config.display2d.tx_count),
                             static_cast<u8>(chip->config.display2d.rx_count));
    if (chip->frame_process.apply_ignore_matrix != nullptr) {
        uint16_t n = chip->config.inuserawframe.primarycap_data;
        if (n > PRODUCTION_2D_PIXELS) n = PRODUCTION_2D_PIXELS;
        chip->frame_process.apply_ignore_matrix(report->delta, report->delta,
                                                sensor_config.post_proc.ignore_panel_matrix,
                                                sensor_config.post_proc.ignore_matrix_enable, n);
    }
    const uint16_t len = production_raw_frame_length();
    for (uint32_t i = 0; i < len; ++i) {
        if (report->delta[i] > report->raw[i]) report->raw[i] = report->delta[i];
        if (report->delta[i] < report->offset[i]) report->offset[i] = report->delta[i];
    }
    memcpy(image, report->delta, len * sizeof(int16_t));
    return 0;
}

int noise_test_process(zrk_inspection_context*, production_test_mode* mode,
                       production_test_report* report, int16_t*) {
    report->availability.raw = report->availability.offset = true;
    image_subtract(report->delta, report->raw, report->offset, production_raw_frame_length());
    report->availability.delta = true;
    separate_0D_2D_Matrix(report, REPORT_DELTA);

    const uint16_t threshold = sensor_config.production_test.noise_abs_threshold;
    const uint32_t rows = chip->config.display2d.tx_count, cols = chip->config.display2d.rx_count;
    const uint32_t pixels = rows * cols <= PRODUCTION_2D_PIXELS ? rows * cols : 0u;
    auto& noise = report->summary.noise;
    bool noisy = false;
    uint32_t at = 0;
    int16_t largest = report->delta_2D[0];
    for (uint32_t k = 0; k < pixels; ++k) {
        const int16_t v = report->delta_2D[k];
        if (v > threshold) noisy = true;
        if (v > largest) {
            largest = v;
            at = k;
        }
    }
    noise.max = largest;
    noise.max_row = static_cast<uint16_t>(cols != 0 ? at / cols : 0);
    noise.max_col = static_cast<uint16_t>(cols != 0 ? at % cols : 0);
    if (production_button_data_present()) {
        const uint16_t n = production_button_count();
        uint16_t at0 = 0;
        int16_t largest0 = report->delta_0D[0];
        for (uint16_t j = 0; j < n; ++j) {
            if (report->delta_0D[j] > threshold) noisy = true;
            if (report->delta_0D[j] > largest0) {
                largest0 = report->delta_0D[j];
                at0 = j;
            }
        }
        noise.max_0D = largest0;
        noise.max_0D_index = at0;
    }
    // A noisy pixel only fails the mode: it is not counted.
    if (noisy)
        report->summary.status = static_cast<uint16_t>(report->summary.status | (1u << mode->id));
    return 0;
}

int noise_test_complete(zrk_inspection_context*, production_test_mode*) {
    sensor_op_mode_mc_s& mc = sensor_config.op_mode.mc;
    int r = chip->op_pt.set_mc_gain_offset(mc.gain, mc.offset, chip->limits.rx_max_count);
    r |= chip->op_pt.set_polarity_ram(POLARITY_MULTIDRIVE);
    return r;
}

// The extremes start from the far ends; the summary's noise fields are left
// to the mode that measures them.
int noise_test_clear(zrk_inspection_context*, production_test_mode* mode,
                     production_test_report* report) {
    const uint16_t len = production_raw_frame_length();
    for (uint32_t i = 0; i < len; ++i) {
        report->raw[i] = INT16_MIN;
        report->offset[i] = INT16_MAX;
    }
    report->availability.raw = report->availability.offset = false;
    memset(report->delta, 0, len * sizeof(int16_t));
    memset(report->delta_2D, 0, production_2d_pixels() * sizeof(int16_t));
    memset(report->delta_0D, 0, sizeof report->delta_0D);
    report->availability.delta = false;
    report->summary.status = static_cast<uint16_t>(report->summary.status & ~(1u << mode->id));
    return 0;
}

int noise_test_print(zrk_inspection_context* c, production_test_report* rep) {
    const uint16_t rows = chip->config.display2d.tx_count;
    const uint16_t cols = chip->config.display2d.rx_count;
    const bool fits = uint32_t{rows} * cols <= PRODUCTION_2D_PIXELS;
    const uint16_t threshold = sensor_config.production_test.noise_abs_threshold;
    const auto& noise = rep->summary.noise;
    // Kept quirk: after the sense or pixel printout this title continues
    // the line their trailing words began.
    int r = insp_print(c, "noise matrix [%u %u]; Absolute threshold = %u\n",
                       static_cast<unsigned>(rows), static_cast<unsigned>(cols),
                       static_cast<unsigned>(threshold));
    if (r == 0 && (!rep->availability.delta || !fits)) {
        r = insp_print(c, "No Matrix Data\nNo Results\n");
        if (r == 0) r = insp_print(c, "\n");
        return r;
    }
    const insp_matrix m = {INSP_CELL_I16, rep->delta_2D, nullptr, rows, cols};
    if (r == 0) r = insp_print_matrix(c, &m);
    if (r == 0)
        r = insp_print(c, "Result: Max = %d at [%u %u]\n", static_cast<int>(noise.max),
                       static_cast<unsigned>(noise.max_row), static_cast<unsigned>(noise.max_col));
    if (r == 0 && production_button_data_present()) {
        const uint16_t n = production_button_count();
        r = insp_print(c, "Noise matrix for 0D [%u]; Absolute threshold = %u\n",
                       static_cast<unsigned>(n), static_cast<unsigned>(threshold));
        const insp_matrix b = {INSP_CELL_I16, rep->delta_0D, nullptr, 1, n};
        if (r == 0) r = insp_print_matrix(c, &b);
        if (r == 0) r = insp_print(c, "\n");
        if (r == 0)
            r = insp_print(c, "Result: Max = %d at [%u]\n", static_cast<int>(noise.max_0D),
                           static_cast<unsigned>(noise.max_0D_index));
    }
    if (r == 0) r = insp_print(c, "\n");
    return r;
}

}  // namespace

production_test_mode open_short_noise = {
    .name = "OPENSHORT_NOISE",
    .id = PRODUCTION_TEST_OPENSHORT_NOISE,
    .steps = 0,
    .init = noise_test_init,
    .next_step = noise_test_next,
    .construct = noise_test_construct,
    .process = noise_test_process,
    .complete = noise_test_complete,
    .clear = noise_test_clear,
    .print = noise_test_print,
};

production_test_mode pixel_noise = {
    .name = "PIXEL_NOISE",
    .id = PRODUCTION_TEST_PIXEL_NOISE,
    .steps = 0,
    .init = noise_test_init,
    .next_step = noise_test_next,
    .construct = noise_test_construct,
    .process = noise_test_process,
    .complete = noise_test_complete,
    .clear = noise_test_clear,
    .print = noise_test_print,
};
