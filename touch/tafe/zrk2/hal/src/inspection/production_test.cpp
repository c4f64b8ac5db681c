// Production test sequencer (inspection 3): the selected test modes run in
// id order, scan by scan; every mode reached is cleared first and every mode
// with a printout prints once, selected or not. The printouts grow 1,024
// bytes into the output buffer, behind the room the summary takes at the end.
#define TOUCH_LOG_TAG "[HAL] : "

#include "production_test.h"

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk20h_deinterleave.h"
#include "hal/zrk_common.h"
#include "inspection_report.h"
#include "touchplat/touch_platform.h"

namespace {

constexpr uint8_t kTraceFile = 14;
constexpr uint16_t kTraceNoContext = 17;
// Marks a receive line that has no panel column in the sensor's mapping, and an entry of
// rx_c2p_mapping that belongs to no line in use.
constexpr uint8_t kNoChannel = 0xFF;
constexpr uint16_t kModeCount = PRODUCTION_TEST_END;

// Filled with rx_max() and tx_max() entries, so the chip limits must not exceed 32 and 64.
uint8_t combined_rx_mapping[32];
uint8_t combined_tx_mapping[64];
uint16_t xcfg_ptest[2];
uint16_t ycfg_ptest[2];
channel_config_t production_test_channel_config = {
    .drive_power_down = true, .sense_power_down = true, .bscan_enable = false, .bscan_polarity = 0};

// The position here is what c->state holds, while the mask is tested against each mode's id. An
// offset mode must stand before the mode that subtracts its frames, since both work on the one
// shared report.
production_test_mode* const production_test_modes[kModeCount] = {
    &drive_test_offset, &drive_test,        &sense_test_offset, &sense_test,
    &open_short_noise,  &pixel_test_offset, &pixel_test,        &pixel_noise};

// A mode may leave out clear and print, which are tested where they are called; the other five are
// called without a test.
bool runnable(const production_test_mode* m) {
    return m->init != nullptr && m->next_step != nullptr && m->construct != nullptr &&
           m->process != nullptr && m->complete != nullptr;
}

u8 rx_max() {
    return static_cast<u8>(chip->limits.rx_max_count);
}
u8 tx_max() {
    return static_cast<u8>(chip->limits.tx_max_count);
}

// With only the mode at index 6 selected, a start from 0 clears modes 0 to 6 and prints those of 0
// to 5 that have a printout; mode 6 prints after its own measurement.
int find_next_production_test(zrk_inspection_context* c, uint16_t from) {
    int r = 0;
    // Set first, so that the state reads finished when the loop finds no further selected mode.
    c->state = ZRK_INSPECTION_FINISHED;
    for (uint16_t i = from; i < kModeCount; ++i) {
        production_test_mode* m = production_test_modes[i];
        // The clear comes before the selection test: an unselected mode's printout would otherwise
        // show frames that an earlier mode left in the shared report.
        if (m->clear != nullptr) r |= m->clear(c, m, &test_report);
        if ((c->mask >> m->id) & 1u) {
            c->state = i;
            break;
        }
        if (m->print != nullptr) r |= m->print(c, &test_report);
    }
    // Zero makes the next run call the mode's init.
    c->sub_state = 0;
    return r;
}

// An inspection that ends before its summary leaves the controller as the
// completion would (the running mode's set-up undone, scan mode and
// operating point back) unless the lifecycle has taken it over, and returns
// only text it wrote: the printouts move to the start of the buffer, where
// the runner reads.
void abort_report(zrk_inspection_context* c, bool restore = true) {
    if (restore) {
        // A state outside the table, as after the last mode, gives null, and then there is no mode
        // set-up to undo.
        production_test_mode* m = production_test_mode_at(c->state);
        if (m != nullptr && runnable(m)) (void)m->complete(c, m);
        chip->config.update_inuse_param(production_config_scan_mode);
        // The index is checked before it is used; if it is out of range, the operating point that
        // op_mode already refers to is set again.
        if (Best_freq_Index >= 0 && Best_freq_Index < TSC_MAX_OP_MODES)
            op_mode = &tsc_config.op_modes[Best_freq_Index];
        (void)chip->op_pt.set(op_mode, true);
    }
    // A buffer no larger than the summary area has no room for printouts, so there is nothing to
    // move, and the subtraction below cannot wrap.
    if (c->output == nullptr || c->output_size <= INSP_SUMMARY_AREA) return;
    const uint32_t room = c->output_size - INSP_SUMMARY_AREA;
    // The offset counts from the end of the summary area. In a buffer of 4,096 bytes at most 3,072
    // can be moved; source and destination may overlap, hence memmove.
    if (c->output_offset > room) c->output_offset = room;
    memmove(c->output, c->output + INSP_SUMMARY_AREA, c->output_offset);
}

// Loads the complete mutual scan settings from the configuration. Later settings are still written
// when one fails, and the ORed result reports it. PIXEL relies on the gains and offsets written
// last.
int set_operating_point() {
    sensor_op_mode_mc_s& mc = sensor_config.op_mode.mc;
    auto& op = chip->op_pt;
    int r = op.set_mc_frequency(mc.frequency, sensor_config.scan.mc.f1f2);
    r |= op.set_mc_cycle(static_cast<u8>(mc.cycle));
    r |= op.set_mc_gain_selection(mc.gsel);
    r |= op.set_mc_drive_phase(mc.tx_phase_delays, mc.tx_group_size,
                               chip->limits.tx_phase_delay_count);
    r |= op.set_mc_offset_waveform(mc.offset_phase_delays, mc.offset_amplitude,
                                   chip->limits.offset_block_count, mc.offset_split_phase_delay);
    r |= op.set_mc_correlation_phase(mc.cor_phase_delays, mc.cor_phase_b_delays,
                                     chip->limits.correlation_phase_delay_count);
    r |= op.set_mc_gain_offset(mc.gain, mc.offset, chip->limits.rx_max_count);
    return r;
}

// Reads the frame layout in use, so it must run after update_inuse_param has switched to the
// production scan. separate_0D_2D_Matrix and convert_raw_2_parsed_frame later depend on the button
// offset set here.
void build_report_maps() {
    auto& cfg = chip->config;
    production_test_report& rep = test_report;
    // Each ignored pixel adds its entry of 1: a 16 x 36 panel with 6 ignored pixels has 576 - 6 =
    // 570 active ones.
    uint32_t ignored = 0;
    for (uint32_t i = 0; i < PRODUCTION_2D_PIXELS; ++i)
        ignored += sensor_config.post_proc.ignore_panel_matrix_os_test[i];
    rep.active_2D_pixels =
        static_cast<uint16_t>(uint32_t{cfg.display2d.tx_count} * cfg.display2d.rx_count - ignored);
    // The button samples lie behind the panel, bscan and both scap parts of the parsed frame, so
    // their start is the sum of those lengths.
    rep.button_data_offset = static_cast<uint16_t>(
        cfg.inuseparsedframe.primarycap_data + cfg.inuseparsedframe.bscan_data +
        cfg.inuseparsedframe.scap_rx_data + cfg.inuseparsedframe.scap_tx_data);
    memset(rep.rx_c2p_mapping, kNoChannel, sizeof(rep.rx_c2p_mapping));
    zrk_com_get_button_rx_index(cfg.combined_rx_mapping, rep.button_rx_mapping);
    const u8 start = zrk_com_get_2D_start_index(cfg.combined_rx_mapping, rx_max());
    // The receive maps hold 32 entries, so the loops stop there even if the chip reports more
    // lines.
    const uint32_t rx_limit = rx_max() < 32 ? rx_max() : 32u;
    // Buttons are entered first and panel lines after them, so a line listed in both ends up with
    // its panel position.
    for (uint32_t k = 0; k < sensor_config.button.count && k < PRODUCTION_BUTTONS; ++k) {
        const uint8_t ch = sensor_config.button.rx_mapping[k];
        if (ch < rx_limit) rep.rx_c2p_mapping[ch] = rep.button_rx_mapping[k];
    }
    for (uint32_t ch = 0; ch < rx_limit; ++ch)
        if (sensor_config.info.rx_mapping[ch] != kNoChannel)
            rep.rx_c2p_mapping[ch] =
                static_cast<uint8_t>(sensor_config.info.rx_mapping[ch] + start);

    // The ignore matrix in chip order, from mapped channels only: a line
    // without a panel column is not ignored, and nothing outside the
    // matrices is read. A 2D line's place in a chip-order row is its place
    // among the lines in use (buttons and all), whatever lines lie unused
    // before it.
    memset(rep.ignore_matrix_opnshrt_chip_order, 0, sizeof(rep.ignore_matrix_opnshrt_chip_order));
    const uint32_t rows = cfg.display2d.tx_count, cols = cfg.display2d.rx_count;
    uint32_t in_use = 0;
    for (uint32_t ch = 0; ch < rx_limit; ++ch) {
        if (cfg.combined_rx_mapping[ch] == ZRK_MAP_UNUSED) continue;
        const uint32_t k = in_use++;
        const uint8_t col = sensor_config.info.rx_mapping[ch];
        if (col == kNoChannel || col >= cols) continue;
        for (uint32_t t = 0; t < rows; ++t) {
            const uint32_t from = t * cols + col;
            const uint32_t to = t * cfg.inusecfg.rx_count + k;
            // Both indices grow with t, so once one leaves the matrix the remaining rows of this
            // line would too.
            if (from >= PRODUCTION_2D_PIXELS || to >= PRODUCTION_2D_PIXELS) break;
            rep.ignore_matrix_opnshrt_chip_order[to] =
                sensor_config.post_proc.ignore_panel_matrix_os_test[from];
        }
    }
}

// A refusal writes its reason into the output and returns 1, or the error of the write itself. The
// controller is not touched here, so a refusal leaves nothing to restore.
int production_test_config(zrk_inspection_context* c, const int32_t* args, int arg_length,
                           char* out, int out_size) {
    if (c == nullptr || out == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: null context or output\n", "production_test_config");
        KytDebugTrace(KYT_AREA_AFE, kTraceFile, kTraceNoContext);
        return AFE_HAL_EDATA;
    }
    // The output is set up before the arguments are checked, because the refusals below are
    // written into it.
    c->output = out;
    c->output_size = out_size > 0 ? static_cast<uint32_t>(out_size) : 0u;
    c->output_offset = 0;
    if (arg_length <= 0 || args == nullptr) {
        const int r = insp_append(c, "Invalid argument size\n");
        return r != 0 ? r : 1;
    }
    // Bit n selects the mode with id n, and bits above the lowest eight are dropped: 0x160 becomes
    // 0x60 and selects ids 5 and 6.
    c->mask = static_cast<uint16_t>(args[0] & 0xFF);
    if (c->mask == 0) {
        const int r = insp_append(c, "No test selected, skipping production test\n");
        return r != 0 ? r : 1;
    }
    // The summary takes the first 1,024 bytes, the printouts follow.
    if (c->output_size <= INSP_SUMMARY_AREA) {
        const int r = insp_append(c, "Output buffer too small (%u bytes)\n",
                                  static_cast<unsigned>(c->output_size));
        return r != 0 ? r : 1;
    }
    // Only selected modes are checked, so an incomplete mode blocks just the inspections that ask
    // for it, and does so before the first scan.
    for (uint16_t i = 0; i < kModeCount; ++i) {
        const production_test_mode* m = production_test_modes[i];
        if (((c->mask >> m->id) & 1u) != 0 && !runnable(m)) {
            const int r = insp_append(c, "Test %s not available\n", m->name);
            return r != 0 ? r : 1;
        }
    }
    c->time = arg_length >= 2 ? static_cast<time_t>(args[1]) : 0;
    return AFE_HAL_OK;
}

// The report is zeroed once for the whole inspection; after that each mode's clear resets only its
// own part, so status bits and offsets survive from mode to mode.
int production_test_init(zrk_inspection_context* c) {
    memset(&test_report, 0, sizeof test_report);
    uint32_t now = 0;
    (void)touch_get_time(&now);
    test_report.summary.start_time = now;
    // Must be read before the switch on the next line, as abort_report uses it to bring the
    // previous scan mode back.
    production_config_scan_mode = chip->config.get_inuse_scan_mode();
    chip->config.update_inuse_param(ZRK_PRD_TEST_SCAN);
    int r = set_operating_point();
    r |= production_channel_setup();
    r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_SINGLE_SHOT, false);
    build_report_maps();
    // Runs even after a failed step above, so c->state is set by the time abort_report looks up
    // the mode to complete.
    r |= find_next_production_test(c, 0);
    if (r != 0) abort_report(c);
    return r;
}

// Starts one scan; its image is handled in production_test_process. Init runs just before a mode's
// first scan, when sub_state is still 0.
int production_test_run(zrk_inspection_context* c) {
    production_test_mode* m = production_test_mode_at(c->state);
    if (m == nullptr || !runnable(m)) {
        abort_report(c);
        return AFE_HAL_EOTHER;
    }
    int r = 0;
    if (c->sub_state == 0) r |= m->init(c, m);
    // A mode without steps would never complete a measurement.
    if (m->steps == 0) {
        TLOG(TOUCH_LOG_ERR, "%s: %s has no steps", "production_test_run", m->name);
        abort_report(c);
        return AFE_HAL_EOTHER;
    }
    // With 3 steps per measurement, sub_state 7 is step 1 of the third measurement.
    r |= m->next_step(c, static_cast<uint16_t>(c->sub_state % m->steps));
    r |= chip->scan.start_scan(false);
    if (r != 0) abort_report(c);
    return r;
}

// Sums `iteration` measurements; false while more are to come.
bool average_measurements(zrk_inspection_context* c, production_test_mode* m, int16_t* image) {
    // The caller has already counted the current scan, so n starts at 1. With iteration 4,
    // measurement 1 clears the sums, 1 to 3 return false and 4 divides.
    const uint32_t n = c->sub_state / m->steps;
    uint32_t samples = chip->config.inuserawframe.frame_data;
    if (samples > PRODUCTION_FRAME_SAMPLES) samples = PRODUCTION_FRAME_SAMPLES;
    if (n % c->iteration == 1) memset(afe_test_avg_img, 0, sizeof afe_test_avg_img);
    for (uint32_t i = 0; i < samples; ++i) afe_test_avg_img[i] += image[i];
    if (n % c->iteration != 0) return false;
    for (uint32_t i = 0; i < samples; ++i)
        image[i] = static_cast<int16_t>(afe_test_avg_img[i] / c->iteration);
    return true;
}

// Until a measurement is complete and averaged, this returns OK with the state unchanged, and the
// next run scans the same mode again.
int production_test_process(zrk_inspection_context* c, int16_t* image) {
    production_test_mode* m = production_test_mode_at(c->state);
    if (m == nullptr || !runnable(m) || m->steps == 0 || image == nullptr) {
        abort_report(c);
        return AFE_HAL_EOTHER;
    }
    // The step number must be taken before sub_state is advanced, so that construct sees the same
    // step as next_step did for this scan.
    const int more =
        m->construct(c, m, &test_report, image, static_cast<uint16_t>(c->sub_state % m->steps));
    c->sub_state = static_cast<uint16_t>(c->sub_state + 1);
    if (more != 0) return AFE_HAL_OK;
    if (c->iteration >= 2 && !average_measurements(c, m, image)) return AFE_HAL_OK;
    TLOG(TOUCH_LOG_MED, "%s: processing %s", "production_test_process", m->name);
    // The printout follows process because it shows the values computed there; complete then
    // undoes the mode's settings before another mode's init. All three run even if one fails.
    int r = m->process(c, m, &test_report, image);
    if (m->print != nullptr) r |= m->print(c, &test_report);
    r |= m->complete(c, m);
    if (r != 0) {
        abort_report(c);
        return r;
    }
    // Starts behind the current mode, which would otherwise be cleared and measured again.
    r = find_next_production_test(c, static_cast<uint16_t>(c->state + 1));
    if (r != 0) abort_report(c);
    return r;
}

}  // namespace

// Shared by all the modes, which is how an offset mode hands its frames to the mode after it.
production_test_report test_report;
uint16_t production_config_scan_mode = 0;
size_t production_test_sequence_number = 0;

// An index past the table gives null, so callers can pass a finished state and test the result.
production_test_mode* production_test_mode_at(uint16_t i) {
    return i < kModeCount ? production_test_modes[i] : nullptr;
}

// Only the upper byte of each 16-bit entry is kept: 0x0305 becomes 0x03.
void generate_combined_mapping(uint8_t* dst, const uint16_t* src, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(src[i] >> 8);
}

bool production_button_data_present(void) {
    return chip->config.button.rx_count != 0 && sensor_config.button.tx_count_of_data == 1;
}

uint16_t production_button_count(void) {
    const uint16_t n = chip->config.button.rx_count;
    return n < PRODUCTION_BUTTONS ? n : static_cast<uint16_t>(PRODUCTION_BUTTONS);
}

// An oversized panel gives the matrix capacity here, not zero, so the result is a safe length for
// copies but need not equal rows * cols.
uint16_t production_2d_pixels(void) {
    const uint32_t n = uint32_t{chip->config.display2d.tx_count} * chip->config.display2d.rx_count;
    return static_cast<uint16_t>(n < PRODUCTION_2D_PIXELS ? n : PRODUCTION_2D_PIXELS);
}

// A kind other than REPORT_OFFSET and REPORT_DELTA selects the raw frames. Panel samples are taken
// from the front of the frame, buttons from button_data_offset, which build_report_maps must have
// set.
void separate_0D_2D_Matrix(production_test_report* report, int kind) {
    const int16_t* src = report->raw;
    int16_t* d2 = report->raw_2D;
    int16_t* d0 = report->raw_0D;
    if (kind == REPORT_OFFSET) {
        src = report->offset;
        d2 = report->offset_2D;
        d0 = report->offset_0D;
    } else if (kind == REPORT_DELTA) {
        src = report->delta;
        d2 = report->delta_2D;
        d0 = report->delta_0D;
    }
    const auto& parsed = chip->config.inuseparsedframe;
    uint32_t n = parsed.primarycap_data;
    if (n > PRODUCTION_2D_PIXELS) n = PRODUCTION_2D_PIXELS;
    memcpy(d2, src, n * sizeof(int16_t));
    if (!production_button_data_present()) return;
    uint32_t b = parsed.button_primarycap_data;
    if (b > PRODUCTION_BUTTONS) b = PRODUCTION_BUTTONS;
    const uint32_t at = report->button_data_offset;
    // A button block that would reach past the frame is not copied, and the 0D array keeps what it
    // held.
    if (at + b > PRODUCTION_FRAME_SAMPLES) return;
    memcpy(d0, src + at, b * sizeof(int16_t));
}

// Reorders a frame from the chip's line order to panel rows and columns, with the button samples
// moved to their place in the parsed frame.
void convert_raw_2_parsed_frame(int16_t* dest_ptr, const int16_t* src_ptr) {
    auto& cfg = chip->config;
    const u8 index_0d_rx = zrk_com_get_0D_start_index(cfg.combined_rx_mapping, rx_max());
    u8 index_0d_tx = 0, index_2d_tx = 0;
    if (sensor_config.button.dedicated_tx) {
        index_0d_tx = zrk_com_get_0D_start_index(cfg.combined_tx_mapping, tx_max());
        index_2d_tx = zrk_com_get_2D_start_index(cfg.combined_tx_mapping, tx_max());
    } else {
        // Without a dedicated transmit line, the button samples are read from the last transmit
        // row in use.
        index_0d_tx = static_cast<u8>(cfg.inusecfg.tx_count - 1);
    }
    const uint32_t in_rx = cfg.inusecfg.rx_count;
    const uint32_t cols = cfg.display2d.rx_count;
    const uint32_t rx_limit = rx_max() < 32 ? rx_max() : 32u;
    for (uint32_t t = 0; t < cfg.display2d.tx_count; ++t) {
        uint32_t k = 0;
        for (uint32_t ch = 0; ch < rx_limit; ++ch) {
            const uint8_t col = sensor_config.info.rx_mapping[ch];
            if (col == kNoChannel) continue;
            const uint32_t to = t * cols + col;
            // With index_2d_tx 1, t 2, 17 lines in use and k 3, the sample comes from 3 * 17 + 3 =
            // 54; for column 5 of 16 it goes to 2 * 16 + 5 = 37.
            const uint32_t from = (index_2d_tx + t) * in_rx + k;
            ++k;
            if (to < PRODUCTION_FRAME_SAMPLES && from < PRODUCTION_FRAME_SAMPLES)
                dest_ptr[to] = src_ptr[from];
        }
    }
    if (!production_button_data_present()) return;
    for (uint32_t b = 0; b < production_button_count(); ++b) {
        const uint32_t to = uint32_t{test_report.button_data_offset} + b;
        const uint32_t from = index_0d_tx * in_rx + index_0d_rx + b;
        if (to < PRODUCTION_FRAME_SAMPLES && from < PRODUCTION_FRAME_SAMPLES)
            dest_ptr[to] = src_ptr[from];
    }
}

// Runs from the byte maps through the two configuration arrays to the controller, so the order is
// fixed. The arrays are zeroed first so that no bits of an earlier set-up remain.
int production_channel_setup(void) {
    generate_combined_mapping(combined_rx_mapping, chip->config.combined_rx_mapping, rx_max());
    generate_combined_mapping(combined_tx_mapping, chip->config.combined_tx_mapping, tx_max());
    memset(xcfg_ptest, 0, sizeof xcfg_ptest);
    memset(ycfg_ptest, 0, sizeof ycfg_ptest);
    chip->init.init_drive_channel(combined_tx_mapping, xcfg_ptest, &production_test_channel_config);
    chip->init.init_sense_channel(combined_rx_mapping, ycfg_ptest, &production_test_channel_config);
    int r = chip->op_pt.set_drive_channel(xcfg_ptest, chip->limits.xcfg_group_count);
    r |= chip->op_pt.set_sense_channel(ycfg_ptest, chip->limits.ycfg_group_count);
    return r;
}

void production_clear_offset(production_test_report* report) {
    memset(report->offset, 0, sizeof report->offset);
    memset(report->offset_2D, 0, sizeof report->offset_2D);
    memset(report->offset_0D, 0, sizeof report->offset_0D);
    report->availability.offset = false;
}

// The offset frames are left alone, because the mode being cleared may still have to subtract
// them.
void production_clear_frames(production_test_report* report) {
    memset(report->raw, 0, sizeof report->raw);
    memset(report->delta, 0, sizeof report->delta);
    memset(report->raw_2D, 0, sizeof report->raw_2D);
    memset(report->delta_2D, 0, sizeof report->delta_2D);
    memset(report->raw_0D, 0, sizeof report->raw_0D);
    memset(report->delta_0D, 0, sizeof report->delta_0D);
    report->availability.raw = report->availability.delta = false;
}

// Counters and reference values come from the caller, so several modes can share this. The golden
// and tolerance pointers are stored, not copied, and must outlive the printout.
void production_clear_uniformity(const production_test_mode* mode, production_test_report* report,
                                 float* golden, float* tolerance, float* golden_0D,
                                 float* tolerance_0D, size_t* bad, size_t* bad_0D) {
    production_clear_frames(report);
    memset(report->uniformity, 0, sizeof report->uniformity);
    report->availability.uniformity = false;
    *bad = 0;
    *bad_0D = 0;
    report->golden = golden;
    report->tolerance = tolerance;
    report->golden_0D = golden_0D;
    report->tolerance_0D = tolerance_0D;
    report->summary.status = static_cast<uint16_t>(report->summary.status & ~(1u << mode->id));
}

// Value, golden and tolerance are rounded alike before the comparison. The sign of the tolerance
// does not matter and the limit itself passes: 12 against 10 is within a tolerance of 2 or -2.
bool production_out_of_tolerance(float value, float golden, float tolerance) {
    const double diff = insp_round3(value) - insp_round3(golden);
    const double tol = insp_round3(tolerance);
    return (diff < 0 ? -diff : diff) > (tol < 0 ? -tol : tol);
}

// With controller_ours false only the printed text is moved to the start of the buffer, and the
// controller is left to whoever has taken it over.
void production_test_abandon(zrk_inspection_context* ctx, bool controller_ours) {
    if (ctx != nullptr) abort_report(ctx, controller_ours);
}

extern "C" const zrk_inspection_item production_test = {
    .config = production_test_config,
    .init = production_test_init,
    .run = production_test_run,
    .process = production_test_process,
    .complete = production_test_complete,
    .process_afe_testint = nullptr,
};
