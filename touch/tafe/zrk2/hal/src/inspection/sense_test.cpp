// Sense tests of the production test: SENSE_OFFSET scans the panel with no
// TX drive, SENSE with multi-drive scanning. Each measurement is two scans,
// one with the RX channels of even panel columns enabled and one with those
// of odd columns, so an open or a short between neighbouring sense lines
// moves the signal of the lines involved; the halves are interleaved,
// decoded and judged by the drive test's uniformity rule.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_common.h"
#include "inspection_report.h"
#include "production_test.h"

namespace {

// Provides two production test modes that share setup, stepping, assembly and restore, and differ
// in drive polarity, in the report frame they fill and in whether they judge it. For each step
// sense_test_next must run before sense_test_construct, which takes its row width from the channel
// counts left in file-level variables. The halves meet in the report's own frame, so that frame
// must stay untouched between the steps. The process functions then refill it, with reversed sign,
// from the frame they are given. SENSE is judged together with the stored offset, so SENSE_OFFSET
// has to be measured first.
constexpr uint8_t kNoChannel = 0xFF;
constexpr uint16_t kTestGainSelection = 3;
constexpr uint32_t kSteps = 2;

channel_config_t sense_channel_config = {
    .drive_power_down = true, .sense_power_down = true, .bscan_enable = false, .bscan_polarity = 0};

// RX channels enabled in the odd and in the even step.
uint8_t odd_ch_count = 0;
uint8_t even_ch_count = 0;

bool is_offset(const production_test_mode* mode) {
    return mode->id == PRODUCTION_TEST_SENSE_OFFSET;
}

// Every call is made even if an earlier one fails, and the OR of the codes is returned. The gain,
// offset and polarity settings made here are replaced again by sense_test_complete.
int sense_test_init(zrk_inspection_context* c, production_test_mode* mode) {
    int r = chip->op_pt.set_polarity_ram(is_offset(mode) ? POLARITY_NONE : POLARITY_MULTIDRIVE);
    // Measures with zero offsets but the configured gain; sensor_config keeps its own offsets,
    // which lets sense_test_complete restore them.
    uint16_t zeros[32] = {};
    r |= chip->op_pt.set_mc_gain_offset(sensor_config.op_mode.mc.gain, zeros,
                                        chip->limits.rx_max_count);
    r |= chip->op_pt.set_mc_gain_selection(kTestGainSelection);
    r |= production_channel_setup();
    mode->steps = kSteps;
    c->iteration = sensor_config.production_test.iteration;
    return r;
}

// Builds the channel map of one step: the column of each enabled RX channel, and kNoChannel for
// the rest. If channel 4 serves column 9, step 1 sets map[4] to 9 and step 0 leaves it at 0xFF.
int sense_test_next(zrk_inspection_context*, uint16_t row) {
    uint8_t map[32];
    memset(map, kNoChannel, sizeof map);
    uint8_t count = 0;
    const uint32_t rx = chip->limits.rx_max_count < 32 ? chip->limits.rx_max_count : 32u;
    for (uint32_t i = 0; i < rx; ++i) {
        const uint8_t col = test_report.rx_c2p_mapping[i];
        // The marker 0xFF is itself odd, so without its own test a channel that has no column
        // would be counted in step 1.
        if (col == kNoChannel || (col & 1u) != (row & 1u)) continue;
        map[i] = col;
        ++count;
    }
    if ((row & 1u) != 0)
        odd_ch_count = count;
    else
        even_ch_count = count;
    uint16_t ycfg[2] = {0, 0};
    chip->init.init_sense_channel(map, ycfg, &sense_channel_config);
    return chip->op_pt.set_sense_channel(ycfg, chip->limits.ycfg_group_count);
}

// Whether the even step's samples go to odd positions: RX channel 0 serves
// an odd column and the buttons (or, without them, an even channel count)
// do not shift the columns back.
bool columns_inverted() {
    if ((sensor_config.info.rx_mapping[0] & 1u) == 0) return false;
    if (production_button_data_present())
        return chip->config.button_rx_index[0] >= chip->config.display2d.rx_count;
    return even_ch_count == odd_ch_count;
}

// Spreads one step's packed samples over every second position of each row in the report frame.
// Returns -1 after step 0, while half the positions are still missing, and 0 after the other step.
int sense_test_construct(zrk_inspection_context*, production_test_mode* mode,
                         production_test_report* report, int16_t* image, uint16_t index) {
    uint32_t pos = index & 1u;
    if (columns_inverted()) pos ^= 1u;
    int16_t* target = is_offset(mode) ? report->offset : report->raw;
    const uint32_t n = (index & 1u) != 0 ? odd_ch_count : even_ch_count;
    const uint32_t rows = chip->config.inusecfg.tx_count;
    const uint32_t in_rx = chip->config.inusecfg.rx_count;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t k = 0; k < n; ++k) {
            // The image holds n samples per row, the target in_rx. With in_rx 33, n 16 and pos 1,
            // sample k = 3 of row r = 2 moves from 2 * 16 + 3 = 35 to 2 * 33 + 1 + 6 = 73.
            const uint32_t to = r * in_rx + pos + 2 * k;
            const uint32_t from = r * n + k;
            if (to < PRODUCTION_FRAME_SAMPLES && from < PRODUCTION_FRAME_SAMPLES)
                target[to] = image[from];
        }
    }
    if (index == 0) return -1;
    if (chip->frame_process.deconvolve != nullptr) chip->frame_process.deconvolve(image, target);
    memcpy(target, image, production_raw_frame_length() * sizeof(int16_t));
    return 0;
}

// Reverses the sign over the raw frame length; what lies behind it in dst is left alone. The value
// -32768 has no positive partner in 16 bits and wraps back to -32768.
void negate_into(int16_t* dst, const int16_t* image) {
    for (uint32_t i = 0; i < production_raw_frame_length(); ++i)
        dst[i] = static_cast<int16_t>(-static_cast<int32_t>(image[i]));
}

// Reorders the frame in place, and only when the configuration asks for it. It has to come before
// the split, so that the 2D part is cut from the final column order.
void flip_rx(int16_t* frame) {
    if (!chip->config.flip_rx_enable) return;
    zrk_com_flip_rx_axis(frame, static_cast<u8>(chip->config.display2d.tx_count),
                         static_cast<u8>(chip->config.display2d.rx_count));
}

void ignore_os_pixels(int16_t* frame_2d) {
    if (chip->frame_process.apply_ignore_matrix == nullptr) return;
    chip->frame_process.apply_ignore_matrix(frame_2d, frame_2d,
                                            sensor_config.post_proc.ignore_panel_matrix_os_test,
                                            sensor_config.post_proc.ignore_matrix_os_test_enable,
                                            chip->config.inuseparsedframe.primarycap_data);
}

// Only stores the frame: nothing is judged here, so this mode adds no failure counts.
int sense_test_offset_process(zrk_inspection_context*, production_test_mode*,
                              production_test_report* report, int16_t* image) {
    negate_into(report->offset, image);
    flip_rx(report->offset);
    separate_0D_2D_Matrix(report, REPORT_OFFSET);
    ignore_os_pixels(report->offset_2D);
    // Set after the frame and its 2D part are complete, since the SENSE printout relies on this
    // flag.
    report->availability.offset = true;
    return 0;
}

int sense_test_process(zrk_inspection_context*, production_test_mode* mode,
                       production_test_report* report, int16_t* image) {
    negate_into(report->raw, image);
    flip_rx(report->raw);
    separate_0D_2D_Matrix(report, REPORT_RAW);
    ignore_os_pixels(report->raw_2D);
    report->availability.raw = true;
    // Has to follow the split and the ignore matrix, so that the judged 2D pixels are the final
    // ones. Failures go to the sense counters and this mode's status bit, not to the return value,
    // which stays 0.
    production_judge_open_short(mode, report, &report->summary.openshorts.bad_sense_pixel,
                                &report->summary.openshorts.bad_sense_pixel_0D);
    return 0;
}

// Serves both modes. Polarity ends at multi-drive even after SENSE_OFFSET, which measured with
// none.
int sense_test_complete(zrk_inspection_context*, production_test_mode*) {
    sensor_op_mode_mc_s& mc = sensor_config.op_mode.mc;
    int r = chip->op_pt.set_mc_gain_selection(mc.gsel);
    r |= chip->op_pt.set_mc_gain_offset(mc.gain, mc.offset, chip->limits.rx_max_count);
    r |= chip->op_pt.set_polarity_ram(POLARITY_MULTIDRIVE);
    return r;
}

int sense_test_offset_clear(zrk_inspection_context*, production_test_mode*,
                            production_test_report* report) {
    production_clear_offset(report);
    return 0;
}

// The goldens and tolerances live in sensor_config and are cleared as well, so they must be filled
// again before the next judgement.
int sense_test_clear(zrk_inspection_context*, production_test_mode* mode,
                     production_test_report* report) {
    sensor_production_test_s& pt = sensor_config.production_test;
    production_clear_uniformity(mode, report, pt.sense_uniformity_avg, pt.sense_uniformity,
                                pt.sense_uniformity_avg_0D, pt.sense_uniformity_0D,
                                &report->summary.openshorts.bad_sense_pixel,
                                &report->summary.openshorts.bad_sense_pixel_0D);
    return 0;
}

int sense_test_print(zrk_inspection_context* c, production_test_report* rep) {
    const uint16_t rows = chip->config.display2d.tx_count;
    const uint16_t cols = chip->config.display2d.rx_count;
    // The matrices hold at most 2,048 pixels: a larger panel prints none.
    const bool fits = uint32_t{rows} * cols <= PRODUCTION_2D_PIXELS;
    const auto& av = rep->availability;
    const char* none = "No Matrix Data\n";
    const char* no_result = "No Matrix Data\nNo Results\n";
    // The third field of a section covers what its matrix reads: the variation needs both the
    // uniformity and the golden, so it tests for both.
    const production_section sections[] = {
        {"Golden sense uniformity matrix",
         {INSP_CELL_F32, rep->golden, nullptr, rows, cols},
         fits && rep->golden != nullptr,
         none,
         nullptr,
         0},
        {"Sense tolerance matrix",
         {INSP_CELL_F32, rep->tolerance, nullptr, rows, cols},
         fits && rep->tolerance != nullptr,
         none,
         nullptr,
         0},
        {"Sense uniformity matrix",
         {INSP_CELL_F32, rep->uniformity, nullptr, rows, cols},
         fits && av.uniformity,
         no_result,
         "uniformity tolerance",
         rep->summary.openshorts.bad_sense_pixel},
        {"Sense uniformity variation matrix",
         {INSP_CELL_VARIATION, rep->uniformity, rep->golden, rows, cols},
         fits && av.uniformity && rep->golden != nullptr,
         none,
         nullptr,
         0},
        {"Average sense matrix",
         {INSP_CELL_I16, rep->delta, nullptr, rows, cols},
         fits && av.delta,
         none,
         nullptr,
         0},
        {"Sense raw matrix 2D",
         {INSP_CELL_I16, rep->raw, nullptr, rows, cols},
         fits && av.raw,
         none,
         nullptr,
         0},
        {"Sense offset matrix",
         {INSP_CELL_I16, rep->offset, nullptr, rows, cols},
         fits && av.offset,
         none,
         nullptr,
         0},
    };
    int r = 0;
    for (const production_section& s : sections)
        if (r == 0) r = production_print_section(c, &s, false);
    // Without button goldens or tolerances the whole block is left out silently, whereas a missing
    // 2D matrix still gets its title and a replacement text.
    if (r == 0 && production_button_data_present() && rep->golden_0D != nullptr &&
        rep->tolerance_0D != nullptr) {
        const uint16_t n = production_button_count();
        // The variation section pairs its values with float goldens, so the 16-bit deltas are
        // converted first. The button count is at most PRODUCTION_BUTTONS, which keeps the loop
        // inside the array.
        float delta0[PRODUCTION_BUTTONS] = {};
        for (uint16_t j = 0; j < n; ++j) delta0[j] = static_cast<float>(rep->delta_0D[j]);
        const production_section buttons[] = {
            {"Golden sense uniformity matrix for 0D",
             {INSP_CELL_F32, rep->golden_0D, nullptr, 1, n},
             true,
             none,
             nullptr,
             0},
            {"Sense tolerance matrix for 0D",
             {INSP_CELL_F32, rep->tolerance_0D, nullptr, 1, n},
             true,
             none,
             nullptr,
             0},
            {"Sense difference matrix (delta_0D) for 0D",
             {INSP_CELL_I16, rep->delta_0D, nullptr, 1, n},
             av.delta,
             no_result,
             "difference tolerance",
             rep->summary.openshorts.bad_sense_pixel_0D},
            {"Sense difference variation matrix for 0D",
             {INSP_CELL_VARIATION, delta0, rep->golden_0D, 1, n},
             av.delta,
             none,
             nullptr,
             0},
            {"Average sense matrix for 0D",
             {INSP_CELL_I16, rep->delta_0D, nullptr, 1, n},
             av.delta,
             none,
             nullptr,
             0},
            {"Sense RAW 0D", {INSP_CELL_I16, rep->raw_0D, nullptr, 1, n}, true, none, nullptr, 0},
            {"Sense Offset 0D",
             {INSP_CELL_I16, rep->offset_0D, nullptr, 1, n},
             true,
             none,
             nullptr,
             0},
        };
        for (const production_section& s : buttons)
            if (r == 0) r = production_print_section(c, &s, true);
    }
    // Kept quirk: the printout ends on the first word of the next one's
    // title, which OPENSHORT_NOISE continues on the same line.
    if (r == 0) r = insp_print(c, "\n");
    if (r == 0) r = insp_print(c, "Openshorts ");
    return r;
}

}  // namespace

// This mode has no print of its own: its frame appears as "Sense offset matrix" in the SENSE
// printout.
production_test_mode sense_test_offset = {
    .name = "SENSE_OFFSET",
    .id = PRODUCTION_TEST_SENSE_OFFSET,
    .steps = 0,
    .init = sense_test_init,
    .next_step = sense_test_next,
    .construct = sense_test_construct,
    .process = sense_test_offset_process,
    .complete = sense_test_complete,
    .clear = sense_test_offset_clear,
    .print = nullptr,
};

// The id, 3, is also the bit number in the summary status, and the name is what the Comment column
// shows on failure.
production_test_mode sense_test = {
    .name = "SENSE",
    .id = PRODUCTION_TEST_SENSE,
    .steps = 0,
    .init = sense_test_init,
    .next_step = sense_test_next,
    .construct = sense_test_construct,
    .process = sense_test_process,
    .complete = sense_test_complete,
    .clear = sense_test_clear,
    .print = sense_test_print,
};
