// Noise scan (inspection 1): with the controller sensing and not driving,
// every frequency from start to end in steps of interval is scanned for
// `iteration` frames; each frame is reduced to one mean per TX row, and the
// average and sample variance of those means per frequency become the
// CSV report "frequency,average,variance".
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "algo/image_utils.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "inspection_report.h"

namespace {

constexpr uint16_t kMinFrequency = 250;
constexpr uint16_t kMaxFrequency = 4000;
constexpr uint32_t kMaxSteps = 375;  // 376 frequencies
constexpr uint32_t kScratchSamples = 2240;

uint16_t config_scan_mode = 0;
int16_t noise_scan_avg[kMaxSteps + 1];
long noise_scan_var[kMaxSteps + 1];

// The first failed check's message (by the append rule), then 1 or the
// append failure.
int reject(int appended) {
    TLOG(TOUCH_LOG_ERR, "%s: Invalid noise scan configuration", "noise_scan_config");
    return appended != 0 ? appended : 1;
}

uint32_t iteration_bound() {
    const uint32_t tx = sensor_config.info.tx_count;
    // No TX lines: no frame can be reduced, so no iteration fits.
    return tx != 0 ? kScratchSamples / tx : 0;
}

int noise_scan_config(zrk_inspection_context* c, const int32_t* args, int arg_length, char* out,
                      int out_size) {
    if (c == nullptr || out == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: null context or output\n", "noise_scan_config");
        TLOG(TOUCH_LOG_ERR, "%s: Invalid noise scan configuration", "noise_scan_config");
        return AFE_HAL_EDATA;
    }
    c->output = out;
    c->output_size = out_size > 0 ? static_cast<uint32_t>(out_size) : 0u;
    c->output_offset = 0;
    if (arg_length != 4 || args == nullptr)
        return reject(insp_append(c, "Invalid argument size\n"));
    c->start = static_cast<uint16_t>(args[0]);
    c->end = static_cast<uint16_t>(args[1]);
    c->interval = static_cast<uint16_t>(args[2]);
    c->iteration = static_cast<uint16_t>(args[3]);
    if (c->start < kMinFrequency) return reject(insp_append(c, "Start frequency too low\n"));
    if (c->start > kMaxFrequency) return reject(insp_append(c, "Start frequency too high\n"));
    if (c->end < kMinFrequency) return reject(insp_append(c, "End frequency too low\n"));
    if (c->end > kMaxFrequency) return reject(insp_append(c, "End frequency too high\n"));
    if (c->start > c->end) return reject(insp_append(c, "Start frequency > End frequency\n"));
    if (c->interval == 0)
        return reject(insp_append(c, "Frequency interval is 0, test will not terminate\n"));
    const uint32_t span = static_cast<uint32_t>(c->end - c->start);
    if (span / c->interval > kMaxSteps)
        return reject(insp_append(c,
                                  "Frequency interval will cause buffer overflow, suggest "
                                  "interval >= %u, or adjust start/end\n",
                                  (span + kMaxSteps - 1) / kMaxSteps));
    if (c->iteration == 0) return reject(insp_append(c, "Iteration is 0\n"));
    const uint32_t bound = iteration_bound();
    if (c->iteration > bound) return reject(insp_append(c, "Iteration above %u\n", bound));
    c->state = c->start;
    c->sub_state = 0;
    return AFE_HAL_OK;
}

int noise_scan_init(zrk_inspection_context*) {
    config_scan_mode = chip->config.get_inuse_scan_mode();
    chip->config.update_inuse_param(ZRK_TUNING_NOISE_SCAN);
    int r = chip->op_pt.set_sense_channel(nullptr, 0);
    r |= chip->test.set_noise_sense_mode(true);
    if (r != 0)
        TLOG(TOUCH_LOG_ERR, "%s: failed to initialize noise scan (%d)", "noise_scan_init", r);
    return r;
}

int noise_scan_run(zrk_inspection_context* c) {
    if (c->sub_state == 0)
        TLOG(TOUCH_LOG_MED, "%s: frequency: %u", "noise_scan_run", static_cast<unsigned>(c->state));
    int r = chip->op_pt.set_mc_frequency(c->state, 0);
    if (chip->test.set_mc_optimal_cycle != nullptr && sensor_config.info.noise_scan_intg_time != 0)
        r |= chip->test.set_mc_optimal_cycle(sensor_config.info.noise_scan_intg_time);
    r |= chip->scan.start_scan(false);
    if (r != 0)
        TLOG(TOUCH_LOG_ERR, "%s: failed to run noise scan @ %u, iteration %u/%u (%d)",
             "noise_scan_run", static_cast<unsigned>(c->state), static_cast<unsigned>(c->sub_state),
             static_cast<unsigned>(c->iteration), r);
    return r;
}

int write_report(zrk_inspection_context* c) {
    int r = insp_append(c, "frequency,average,variance\n");
    for (uint32_t f = c->start; r == 0 && f <= c->end; f += c->interval) {
        const uint32_t e = (f - c->start) / c->interval;
        r = insp_append(c, "%d,%d,%ld\n", static_cast<int>(f), static_cast<int>(noise_scan_avg[e]),
                        noise_scan_var[e]);
    }
    return r;
}

int noise_scan_process(zrk_inspection_context* c, int16_t* image) {
    const uint32_t tx = sensor_config.info.tx_count;
    const uint32_t rx = sensor_config.info.rx_count;
    if (image == nullptr || c->interval == 0) return AFE_HAL_EDATA;
    if (c->sub_state == 0) memset(afe_test_scratch_img, 0, sizeof(afe_test_scratch_img));
    // config bounded iteration x tx by the scratch image.
    for (uint32_t i = 0; i < tx; ++i)
        afe_test_scratch_img[c->sub_state * tx + i] = image_avg(image + i * rx, rx);
    c->sub_state = static_cast<uint16_t>(c->sub_state + 1);
    if (c->sub_state >= c->iteration) {
        const uint32_t e = static_cast<uint32_t>(c->state - c->start) / c->interval;
        const uint32_t n = tx * c->iteration;
        noise_scan_avg[e] = image_avg(afe_test_scratch_img, n);
        noise_scan_var[e] = static_cast<long>(STDCalculation(afe_test_scratch_img, n));
        c->sub_state = 0;
        const uint32_t next = uint32_t{c->state} + c->interval;
        c->state = next > c->end ? c->end : static_cast<uint16_t>(next);
        if (next > c->end) {
            const int r = write_report(c);
            if (r != 0) {
                TLOG(TOUCH_LOG_ERR, "%s: unable to process noise scan data (%d)",
                     "noise_scan_process", r);
                return r;
            }
            c->state = ZRK_INSPECTION_FINISHED;
        }
    }
    c->frame_complete = true;
    return AFE_HAL_OK;
}

int noise_scan_complete(zrk_inspection_context*) {
    // The index comes from the frequency search; one out of the table
    // keeps the point in use.
    if (Best_freq_Index >= 0 && Best_freq_Index < TSC_MAX_OP_MODES)
        op_mode = &tsc_config.op_modes[Best_freq_Index];
    chip->config.update_inuse_param(config_scan_mode);
    const int r = chip->op_pt.set(op_mode, true);
    if (r != 0)
        TLOG(TOUCH_LOG_ERR, "%s: failed to finish noise scan (%d)", "noise_scan_complete", r);
    return r;
}

int noise_scan_process_afe_testint(zrk_inspection_context*) {
    TLOG(TOUCH_LOG_ERR, "%s: noise scan incorrectly received afe test interrupt",
         "noise_scan_process_afe_testint");
    return 1;
}

}  // namespace

extern "C" const zrk_inspection_item noise_scan = {
    .config = noise_scan_config,
    .init = noise_scan_init,
    .run = noise_scan_run,
    .process = noise_scan_process,
    .complete = noise_scan_complete,
    .process_afe_testint = noise_scan_process_afe_testint,
};
