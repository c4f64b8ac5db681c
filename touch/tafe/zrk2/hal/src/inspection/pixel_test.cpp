// Pixel tests of the production test: PIXEL_OFFSET scans with no TX drive
// and zero gain offsets, PIXEL with multi-drive scanning and the configured
// gains and offsets. Their difference is each pixel's baseline: it must lie
// in the configured range, its spread must stay within a limit, and the
// cross difference of every 2 x 2 block of neighbours within its tolerance
// of a golden value.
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

// PIXEL_OFFSET and PIXEL share init, construct and complete; the mode's id tells those functions
// which of the two is running.
bool is_offset(const production_test_mode* mode) {
    return mode->id == PRODUCTION_TEST_PIXEL_OFFSET;
}

// 2D rows and columns, none when the panel has more pixels than the report
// holds.
void panel_size(uint32_t* rows, uint32_t* cols) {
    *rows = chip->config.display2d.tx_count;
    *cols = chip->config.display2d.rx_count;
    // Both become zero rather than being clamped, so the loops over rows * cols do nothing for
    // such a panel and callers must guard a division by cols.
    if (*rows * *cols > PRODUCTION_2D_PIXELS) *rows = *cols = 0;
}

// The results are ORed, so later settings are still written after one fails, and a nonzero return
// makes the sequencer abort before it processes a frame.
int pixel_test_init(zrk_inspection_context* c, production_test_mode* mode) {
    int r = 0;
    if (is_offset(mode)) {
        r |= chip->op_pt.set_polarity_ram(POLARITY_NONE);
        uint16_t zeros[32] = {};
        // The gain stays the configured one in both modes; just the offsets go to zero here. A
        // frame taken with another gain could not be subtracted from the PIXEL frame.
        r |= chip->op_pt.set_mc_gain_offset(sensor_config.op_mode.mc.gain, zeros,
                                            chip->limits.rx_max_count);
    } else {
        // Gains and offsets are not written for PIXEL: they are already the configured ones, from
        // the sequencer's operating point or from pixel_test_complete after PIXEL_OFFSET.
        r |= chip->op_pt.set_polarity_ram(POLARITY_MULTIDRIVE);
    }
    r |= production_channel_setup();
    // The mode tables start with zero steps, which the sequencer refuses right after init, so this
    // must be set here. With one step, sub_state simply counts the scans.
    mode->steps = 1;
    // From 2 upwards the sequencer averages this many scans before it calls process; with 0 or 1
    // the first scan is processed as it is.
    c->iteration = sensor_config.production_test.iteration;
    return r;
}

// Nothing changes between scans, but the sequencer refuses to run a mode whose next_step is null.
int pixel_test_next(zrk_inspection_context*, uint16_t) {
    return 0;
}

// The zero return tells the sequencer that the measurement is complete; a nonzero one would ask
// for another step first.
int pixel_test_construct(zrk_inspection_context*, production_test_mode* mode,
                         production_test_report* report, int16_t* image, uint16_t) {
    int16_t* target = is_offset(mode) ? report->offset : report->raw;
    if (chip->frame_process.deconvolve != nullptr) chip->frame_process.deconvolve(target, image);
    // The frame goes back into the image because averaging and process work on the image, not on
    // the report. The report's copy holds just the latest scan until process overwrites it with
    // the average.
    memcpy(image, target, production_raw_frame_length() * sizeof(int16_t));
    return 0;
}

void flip_rx(int16_t* frame) {
    if (!chip->config.flip_rx_enable) return;
    zrk_com_flip_rx_axis(frame, static_cast<u8>(chip->config.display2d.tx_count),
                         static_cast<u8>(chip->config.display2d.rx_count));
}

// Source and destination are the same, so the matrix is masked in place. It is used on the 2D
// copies; the full frames in the report keep their unmasked values.
void ignore_pixels(int16_t* frame_2d) {
    if (chip->frame_process.apply_ignore_matrix == nullptr) return;
    chip->frame_process.apply_ignore_matrix(frame_2d, frame_2d,
                                            sensor_config.post_proc.ignore_panel_matrix,
                                            sensor_config.post_proc.ignore_matrix_enable,
                                            chip->config.inuseparsedframe.primarycap_data);
}

// The averaged frame stays in the report for PIXEL, whose own clear leaves the offsets alone. When
// this mode is not selected, its clear has zeroed them and PIXEL's baseline is the raw value
// itself.
int pixel_test_offset_process(zrk_inspection_context*, production_test_mode*,
                              production_test_report* report, int16_t* image) {
    memcpy(report->offset, image, production_raw_frame_length() * sizeof(int16_t));
    // The flip must come before the split, since offset_2D is copied out of this frame and has to
    // match the orientation of raw_2D.
    flip_rx(report->offset);
    report->availability.offset = true;
    separate_0D_2D_Matrix(report, REPORT_OFFSET);
    ignore_pixels(report->offset_2D);
    return 0;
}

// The block of top-left pixel (i, j) is ignored when any of its four pixels
// is; written over the frame layout in place (an entry is never read after
// it was overwritten).
void pixel_test_thd_ig(int16_t* dst, const int16_t* src, uint32_t rows, uint32_t cols) {
    // With 4 columns, block (1, 0) writes entry 3 and reads entries 4, 5, 8 and 9; entry 3 was
    // last read by block (0, 2), just before. The bound is written i + 1 < rows because rows - 1
    // would wrap at zero rows.
    for (uint32_t i = 0; i + 1 < rows; ++i)
        for (uint32_t j = 0; j + 1 < cols; ++j)
            dst[i * (cols - 1) + j] =
                static_cast<int16_t>(src[i * cols + j] | src[i * cols + j + 1] |
                                     src[(i + 1) * cols + j] | src[(i + 1) * cols + j + 1]);
}

// Cross difference of each 2 x 2 block, in place as above.
void pixel_test_thd(int16_t* dst, const int16_t* src, uint32_t rows, uint32_t cols) {
    // For the block 100, 104 over 98, 105 the result is |100 - 104 + 105 - 98| = 3. A constant
    // added to a whole row or column cancels out, so what remains is a local deviation.
    for (uint32_t i = 0; i + 1 < rows; ++i) {
        for (uint32_t j = 0; j + 1 < cols; ++j) {
            // The sum is taken in 32 bits because four 16-bit values can add up to 131,070 in
            // magnitude.
            const int32_t d = int32_t{src[i * cols + j]} - src[i * cols + j + 1] +
                              src[(i + 1) * cols + j + 1] - src[(i + 1) * cols + j];
            dst[i * (cols - 1) + j] = static_cast<int16_t>(d < 0 ? -d : d);
        }
    }
}

// One bit per mode id, so a failure of this mode leaves the other modes' results as they are; the
// mode's clear takes the bit away again.
void set_status(production_test_report* report, const production_test_mode* mode) {
    report->summary.status = static_cast<uint16_t>(report->summary.status | (1u << mode->id));
}

// The order matters: baselines are formed and judged first, then the cross differences replace
// them in delta_2D. The counters are only incremented here and rely on pixel_test_clear having
// zeroed them.
int pixel_test_process(zrk_inspection_context*, production_test_mode* mode,
                       production_test_report* report, int16_t* image) {
    uint32_t rows = 0, cols = 0;
    panel_size(&rows, &cols);
    const uint16_t pixels = production_2d_pixels();
    const sensor_production_test_s& pt = sensor_config.production_test;

    // The matrix is copied out of the configuration, since the next step collapses it in place to
    // one entry per block and the configuration must keep its entry per pixel.
    for (uint32_t i = 0; i < pixels; ++i)
        report->ignore_matrix_diff[i] = sensor_config.post_proc.ignore_panel_matrix[i];
    // A panel with a single row or column has no 2 x 2 block, so there is nothing to collapse.
    if (rows > 1 && cols > 1)
        pixel_test_thd_ig(report->ignore_matrix_diff, report->ignore_matrix_diff, rows, cols);

    memcpy(report->raw, image, production_raw_frame_length() * sizeof(int16_t));
    // Flipped before the split as the offsets were; otherwise the subtraction would pair mirrored
    // columns.
    flip_rx(report->raw);
    report->availability.raw = true;
    separate_0D_2D_Matrix(report, REPORT_RAW);
    ignore_pixels(report->raw_2D);
    // Both operands have been through the ignore matrix, while the full-frame delta on the next
    // line is formed from the unmasked frames.
    image_subtract(report->delta_2D, report->raw_2D, report->offset_2D, pixels);
    image_subtract(report->delta, report->raw, report->offset, production_raw_frame_length());

    auto& sum = report->summary.pixel;
    uint32_t max_at = 0, min_at = 0;
    // Starting from the first pixel rather than from zero gives the right extremes when the
    // baselines are all positive or all negative.
    int16_t largest = report->delta_2D[0], smallest = report->delta_2D[0];
    // A baseline equal to either limit passes. Strict comparisons also keep the first position
    // when an extreme value occurs more than once.
    for (uint32_t k = 0; k < rows * cols; ++k) {
        const int16_t v = report->delta_2D[k];
        if (v > pt.pixel_max_baseline_thd || v < pt.pixel_min_baseline_thd) ++sum.bad_pixel_count;
        if (v > largest) {
            largest = v;
            max_at = k;
        }
        if (v < smallest) {
            smallest = v;
            min_at = k;
        }
    }
    sum.max_baseline = largest;
    sum.min_baseline = smallest;
    // An oversized or empty panel has zero columns, and the division below would fail; the
    // positions then stay zero from the clear.
    if (cols != 0) {
        // The index runs row by row: with 16 columns, pixel 37 is row 2, column 5.
        sum.max_row = static_cast<uint16_t>(max_at / cols);
        sum.max_col = static_cast<uint16_t>(max_at % cols);
        sum.min_row = static_cast<uint16_t>(min_at / cols);
        sum.min_col = static_cast<uint16_t>(min_at % cols);
    }
    sum.baseline_delta = static_cast<int16_t>(largest - smallest);

    if (rows > 1 && cols > 1) {
        // From here on delta_2D holds cross differences, packed with cols - 1 entries per row, so
        // anything that needs the baselines must be done above.
        pixel_test_thd(report->delta_2D, report->delta_2D, rows, cols);
        for (uint32_t k = 0; k < (rows - 1) * (cols - 1); ++k) {
            // An ignored block, with entry 1, gets the factor 0: value and golden both become 0
            // and their difference cannot exceed a tolerance. A block with entry 0 keeps its
            // values unchanged.
            const float g = 1.0f - static_cast<float>(report->ignore_matrix_diff[k]);
            // A value of 50 against a golden 40 is counted with tolerance 9 but passes with 10.
            // These blocks add to the same counter as the range check, so one bad pixel may count
            // several times.
            if (production_out_of_tolerance(static_cast<float>(report->delta_2D[k]) * g,
                                            report->golden[k] * g,
                                            static_cast<float>(report->diff_tolerance[k])))
                ++sum.bad_pixel_count;
        }
    }
    report->availability.delta = true;
    // The spread limit fails the mode without counting a pixel.
    if (sum.bad_pixel_count != 0 || sum.baseline_delta > pt.pixel_baseline_delta_thd)
        set_status(report, mode);

    if (production_button_data_present()) {
        const uint16_t n = production_button_count();
        // Buttons have no neighbours to form blocks with, so their plain baselines are compared
        // with the golden values, and no ignore matrix applies.
        image_subtract(report->delta_0D, report->raw_0D, report->offset_0D, n);
        for (uint16_t j = 0; j < n; ++j)
            if (production_out_of_tolerance(static_cast<float>(report->delta_0D[j]),
                                            report->golden_0D[j], report->tolerance_0D[j]))
                ++sum.bad_pixel_count_0D;
        // A button failure sets the same status bit as a panel failure; the separate counter tells
        // them apart.
        if (sum.bad_pixel_count_0D != 0) set_status(report, mode);
    }
    return 0;
}

// PIXEL_OFFSET leaves the controller without drive and with zero offsets, so the configured values
// must be back before the next mode scans. The sequencer also calls this when it aborts.
int pixel_test_complete(zrk_inspection_context*, production_test_mode*) {
    sensor_op_mode_mc_s& mc = sensor_config.op_mode.mc;
    int r = chip->op_pt.set_mc_gain_offset(mc.gain, mc.offset, chip->limits.rx_max_count);
    r |= chip->op_pt.set_polarity_ram(POLARITY_MULTIDRIVE);
    return r;
}

// No status bit is cleared, because the offset mode sets none; its frames are judged as part of
// PIXEL.
int pixel_test_offset_clear(zrk_inspection_context*, production_test_mode*,
                            production_test_report* report) {
    production_clear_offset(report);
    return 0;
}

// The offset frames are deliberately outside this clear: PIXEL_OFFSET has just measured them when
// this runs.
int pixel_test_clear(zrk_inspection_context*, production_test_mode* mode,
                     production_test_report* report) {
    production_clear_frames(report);
    memset(report->ignore_matrix_diff, 0, sizeof report->ignore_matrix_diff);
    memset(&report->summary.pixel, 0, sizeof report->summary.pixel);
    sensor_production_test_s& pt = sensor_config.production_test;
    // The report keeps pointers into sensor_config, not copies, so the configuration must stay in
    // place until the printout is done.
    report->golden = pt.pixel_avg_image;
    report->diff_tolerance = pt.pixel_variation;
    report->golden_0D = pt.pixel_avg_image_0D;
    report->tolerance_0D = pt.pixel_variation_0D;
    report->summary.status = static_cast<uint16_t>(report->summary.status & ~(1u << mode->id));
    return 0;
}

// Printout scratch: the baselines in int, the cross differences as floats.
int32_t baseline_cells[PRODUCTION_2D_PIXELS];
// Both buffers are refilled at the start of each printout and carry nothing from one to the next.
// At 2,048 cells of 4 bytes they take 8 KB each, too much for many firmware stacks.
float block_cells[PRODUCTION_2D_PIXELS];

// This also runs when PIXEL is not selected: the clear before it has reset the raw and delta
// flags, so those sections report missing data. After a failed print the remaining ones are
// skipped and its error is returned.
int pixel_test_print(zrk_inspection_context* c, production_test_report* rep) {
    const uint16_t rows = chip->config.display2d.tx_count;
    const uint16_t cols = chip->config.display2d.rx_count;
    // The matrices hold at most 2,048 pixels: a larger panel prints none.
    const bool fits = uint32_t{rows} * cols <= PRODUCTION_2D_PIXELS;
    // Blocks are one fewer than pixels in each direction; the test for zero keeps the subtraction
    // from wrapping to 65,535.
    const uint16_t brows = rows > 0 ? static_cast<uint16_t>(rows - 1) : 0;
    const uint16_t bcols = cols > 0 ? static_cast<uint16_t>(cols - 1) : 0;
    const uint32_t blocks = uint32_t{brows} * bcols;
    const auto& av = rep->availability;
    const auto& pt = sensor_config.production_test;
    const auto& sum = rep->summary.pixel;
    const char* none = "No Matrix Data\n";
    const char* no_result = "No Matrix Data\nNo Results\n";
    for (uint32_t k = 0; fits && k < uint32_t{rows} * cols; ++k) {
        // The baselines are formed again from the full frames because delta_2D holds cross
        // differences by now. The ignore matrix has not been applied to these values.
        baseline_cells[k] = int32_t{rep->raw[k]} - rep->offset[k];
        // Behind the blocks, delta_2D still holds leftover baselines. On a 4 x 3 panel cells 0 to
        // 5 are blocks and cells 6 to 11 are set to zero.
        block_cells[k] = k < blocks ? static_cast<float>(rep->delta_2D[k]) : 0.0f;
    }

    int r = insp_print(c, "\nPixel Test:\n");
    const production_section head[] = {
        {"Pixel test ignore matrix",
         {INSP_CELL_U8, sensor_config.post_proc.ignore_panel_matrix, nullptr, rows, cols},
         fits,
         none,
         nullptr,
         0},
        {"Pixel test Differential ignore matrix",
         {INSP_CELL_I16, rep->ignore_matrix_diff, nullptr, brows, bcols},
         fits,
         none,
         nullptr,
         0},
        {"Golden pixel difference matrix",
         {INSP_CELL_F32, rep->golden, nullptr, brows, bcols},
         fits && rep->golden != nullptr,
         none,
         nullptr,
         0},
        {"Pixel tolerance matrix",
         {INSP_CELL_I16, rep->diff_tolerance, nullptr, brows, bcols},
         fits && rep->diff_tolerance != nullptr,
         none,
         nullptr,
         0},
    };
    for (const production_section& s : head)
        if (r == 0) r = production_print_section(c, &s, false);
    // Kept quirk: the thresholds' title runs "=%d" and "threshold=%d"
    // without their spaces.
    if (r == 0)
        r = insp_print(c,
                       "Average pixel matrix [%u %u]: Min baseline threshold = %d; Max baseline "
                       "threshold =%d; Delta baseline threshold=%d\n",
                       static_cast<unsigned>(rows), static_cast<unsigned>(cols),
                       static_cast<int>(pt.pixel_min_baseline_thd),
                       static_cast<int>(pt.pixel_max_baseline_thd),
                       static_cast<int>(pt.pixel_baseline_delta_thd));
    // The raw flag is set in process alone, so thresholds are printed for an unselected mode too,
    // but no result line built from cleared counters.
    if (r == 0 && av.raw && fits) {
        const insp_matrix m = {INSP_CELL_I32, baseline_cells, nullptr, rows, cols};
        r = insp_print_matrix(c, &m);
        if (r == 0)
            r = insp_print(c,
                           "Result: Out of range occurrences = %u; Min Baseline = %d at [%u %u]; "
                           "Max Baseline = %d at [%u %u]\n",
                           static_cast<unsigned>(sum.bad_pixel_count),
                           static_cast<int>(sum.min_baseline), static_cast<unsigned>(sum.min_row),
                           static_cast<unsigned>(sum.min_col), static_cast<int>(sum.max_baseline),
                           static_cast<unsigned>(sum.max_row), static_cast<unsigned>(sum.max_col));
    } else if (r == 0) {
        r = insp_print(c, "%s", no_result);
    }
    if (r == 0) r = insp_print(c, "\n");
    // The offset flag is set here only if PIXEL_OFFSET was selected as well, since its clear
    // resets the flag on the way to PIXEL.
    const production_section tail[] = {
        {"Pixel difference matrix",
         {INSP_CELL_I16, rep->delta_2D, nullptr, brows, bcols},
         fits && av.delta,
         none,
         nullptr,
         0},
        {"Pixel uniformity variation matrix",
         {INSP_CELL_VARIATION, block_cells, rep->golden, brows, bcols},
         fits && av.delta && rep->golden != nullptr,
         none,
         nullptr,
         0},
        {"Pixel raw matrix",
         {INSP_CELL_I16, rep->raw, nullptr, rows, cols},
         fits && av.raw,
         none,
         nullptr,
         0},
        {"Pixel offset matrix",
         {INSP_CELL_I16, rep->offset, nullptr, rows, cols},
         fits && av.offset,
         none,
         nullptr,
         0},
    };
    for (const production_section& s : tail)
        if (r == 0) r = production_print_section(c, &s, false);

    if (r == 0 && production_button_data_present() && rep->golden_0D != nullptr &&
        rep->tolerance_0D != nullptr) {
        const uint16_t n = production_button_count();
        // The arrays have the fixed maximum size, and production_button_count never returns more
        // than that, so n indexes them within bounds.
        int32_t base0[PRODUCTION_BUTTONS] = {};
        float delta0[PRODUCTION_BUTTONS] = {};
        for (uint16_t j = 0; j < n; ++j) {
            base0[j] = int32_t{rep->raw_0D[j]} - rep->offset_0D[j];
            delta0[j] = static_cast<float>(rep->delta_0D[j]);
        }
        const production_section golden0[] = {
            {"Golden pixel difference matrix for 0D",
             {INSP_CELL_F32, rep->golden_0D, nullptr, 1, n},
             true,
             none,
             nullptr,
             0},
            // Kept quirk: the button tolerances print unrounded.
            {"Pixel tolerance matrix for 0D",
             {INSP_CELL_F32_UNROUNDED, rep->tolerance_0D, nullptr, 1, n},
             true,
             none,
             nullptr,
             0},
        };
        for (const production_section& s : golden0)
            if (r == 0) r = production_print_section(c, &s, true);
        // Kept quirk: the matrix header follows this title on its line, the
        // result line has no line feed, and two close the section.
        if (r == 0)
            r = insp_print(c, "Average pixel matrix for 0D [%u]: ", static_cast<unsigned>(n));
        if (r == 0 && av.raw) {
            const insp_matrix m = {INSP_CELL_I32, base0, nullptr, 1, n};
            r = insp_print_matrix(c, &m);
            if (r == 0)
                r = insp_print(c, "Result: Out of range occurrences for 0D = %u",
                               static_cast<unsigned>(sum.bad_pixel_count_0D));
        } else if (r == 0) {
            r = insp_print(c, "%s", no_result);
        }
        if (r == 0) r = insp_print(c, "\n");
        if (r == 0) r = insp_print(c, "\n");
        // Kept quirk: no space before this title's count.
        if (r == 0)
            r = insp_print(c, "Pixel difference matrix for 0D[%u]\n", static_cast<unsigned>(n));
        if (r == 0 && av.delta) {
            const insp_matrix m = {INSP_CELL_I16, rep->delta_0D, nullptr, 1, n};
            r = insp_print_matrix(c, &m);
        } else if (r == 0) {
            r = insp_print(c, "%s", none);
        }
        if (r == 0) r = insp_print(c, "\n");
        // Raw and offset values carry no availability check here: if a mode did not run, the
        // cleared zeros are printed.
        const production_section buttons[] = {
            {"Pixel uniformity variation matrix for 0D",
             {INSP_CELL_VARIATION, delta0, rep->golden_0D, 1, n},
             av.delta,
             none,
             nullptr,
             0},
            {"Pixel raw 0D", {INSP_CELL_I16, rep->raw_0D, nullptr, 1, n}, true, none, nullptr, 0},
            {"Pixel Offset 0D",
             {INSP_CELL_I16, rep->offset_0D, nullptr, 1, n},
             true,
             none,
             nullptr,
             0},
        };
        for (const production_section& s : buttons)
            if (r == 0) r = production_print_section(c, &s, true);
    }
    // Kept quirk: the printout ends on the first words of the next one's
    // title, which PIXEL_NOISE continues on the same line.
    if (r == 0) r = insp_print(c, "\n");
    if (r == 0) r = insp_print(c, "Pixel test ");
    return r;
}

}  // namespace

// There is no printout of its own: PIXEL prints the offset matrix along with its results.
production_test_mode pixel_test_offset = {
    .name = "PIXEL_OFFSET",
    .id = PRODUCTION_TEST_PIXEL_OFFSET,
    .steps = 0,
    .init = pixel_test_init,
    .next_step = pixel_test_next,
    .construct = pixel_test_construct,
    .process = pixel_test_offset_process,
    .complete = pixel_test_complete,
    .clear = pixel_test_offset_clear,
    .print = nullptr,
};

// Must follow pixel_test_offset in the sequencer's table, because process subtracts the offsets
// that mode left in the report.
production_test_mode pixel_test = {
    .name = "PIXEL",
    .id = PRODUCTION_TEST_PIXEL,
    .steps = 0,
    .init = pixel_test_init,
    .next_step = pixel_test_next,
    .construct = pixel_test_construct,
    .process = pixel_test_process,
    .complete = pixel_test_complete,
    .clear = pixel_test_clear,
    .print = pixel_test_print,
};
