// Sensor tuning: the report pieces, the reduction of a sweep (group
// averages, extremes, first sign change), the free phase group decision,
// the bit walk over the item mask and the two in-place frame corrections.
#define TOUCH_LOG_TAG "[HAL] : "

#include <stdint.h>
#include <stdlib.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_sensor_tuning.h"
#include "inspection_report.h"

namespace {

constexpr uint8_t kTraceFile = 5;
constexpr uint16_t kTraceNoZeroCrossing = 1;
constexpr uint8_t kUnused = 0xFF;
constexpr int16_t kDefaultCoarse = 7;
constexpr size_t kScratchSamples = sizeof(afe_test_scratch_img) / sizeof(afe_test_scratch_img[0]);

const char kRule[] = "====================================================\n";
const char kDash[] = "----------------------------------------------------\n";

bool negative(int32_t v) {
    return v < 0;
}

// Highest chip line below `count` that the sensor maps, 0 when none.
uint16_t leading_line(const uint8_t* map, uint16_t count, uint16_t size) {
    const uint16_t n = count < size ? count : size;
    for (uint16_t i = n; i > 0; --i)
        if (map[i - 1] != kUnused) return static_cast<uint16_t>(i - 1);
    return 0;
}

}  // namespace

int print_tuning_title(zrk_inspection_context* ctx, const char* text) {
    return insp_append(ctx, "%s\t%s\n%s", kRule, text, kRule);
}

int print_tuning_info(zrk_inspection_context* ctx, const char* text) {
    return insp_append(ctx, "\t%s\n", text);
}

int print_tuning_result(zrk_inspection_context* ctx, const int16_t* result, size_t result_count,
                        const int32_t*, size_t) {
    int r = insp_append(ctx, "%s", kDash);
    if (r == 0) r = insp_append(ctx, "Result :: ");
    for (size_t i = 0; r == 0 && i < result_count; ++i)
        r = insp_append(ctx, "%6d ", static_cast<int>(result[i]));
    if (r == 0) r = insp_append(ctx, "\n");
    if (r == 0) r = insp_append(ctx, "%s", kDash);
    return r;
}

int print_tuning_step(zrk_inspection_context* ctx, int16_t val, const int32_t* data,
                      size_t data_count) {
    int r = insp_append(ctx, "[ %4d ] :: ", static_cast<int>(val));
    // The values are 32-bit: printed as such whatever a long is.
    for (size_t i = 0; r == 0 && i < data_count; ++i)
        r = insp_append(ctx, "%6ld ", static_cast<long>(data[i]));
    if (r == 0) r = insp_append(ctx, "\n");
    return r;
}

int print_tuning_param(zrk_inspection_context* ctx, const char* label, const int16_t* phase,
                       int16_t count) {
    // The label is text, never a format.
    int r = insp_append(ctx, "%s", label);
    if (r == 0) r = insp_append(ctx, " [");
    const int n = count < 2 ? 1 : count;
    for (int i = 0; r == 0 && i < n - 1; ++i)
        r = insp_append(ctx, " %4d,", static_cast<int>(phase[i]));
    if (r == 0) r = insp_append(ctx, " %4d ", static_cast<int>(phase[n - 1]));
    if (r == 0) r = insp_append(ctx, "]\n");
    return r;
}

void average_groups(int32_t* current_averages, int32_t* total_averages, const sensor_group_param* p,
                    const int16_t* image, int16_t val) {
    // The maps carry configuration values: within the driver's scratch image
    // a sample past its end is left out.
    size_t room = SIZE_MAX;
    const uintptr_t at = reinterpret_cast<uintptr_t>(image);
    const uintptr_t first = reinterpret_cast<uintptr_t>(afe_test_scratch_img);
    const uintptr_t last = reinterpret_cast<uintptr_t>(afe_test_scratch_img + kScratchSamples);
    if (at >= first && at <= last) room = (last - at) / sizeof(int16_t);
    int64_t sum = 0;
    uint32_t samples = 0;
    for (uint16_t i = 0; i < p->outer_count; ++i) {
        const uint8_t o = p->outer_channel_map[i];
        if (o != kUnused) {
            for (uint16_t j = p->inner_offset; j < p->inner_count; ++j) {
                const uint8_t c = p->inner_channel_map[j];
                if (c == kUnused) continue;
                const size_t k = size_t{o} * p->outer_increment + size_t{c} * p->inner_increment;
                if (k >= room) continue;
                sum += image[k];
                ++samples;
            }
        }
        for (uint16_t k = 0; k < p->group_count; ++k) {
            if (p->group_boundary[k] != i) continue;
            // No sample in the group: nothing to divide.
            const int32_t avg = samples != 0 ? static_cast<int32_t>(sum / samples) : 0;
            total_averages[k * p->step_count + val] = avg;
            current_averages[k] = avg;
            sum = 0;
            samples = 0;
            break;
        }
    }
}

void group_find_max_min(uint16_t* max_indices, uint16_t* min_indices, const int32_t* averages,
                        uint16_t group_count, uint16_t step_count, bool absolute) {
    for (uint16_t g = 0; g < group_count; ++g) {
        uint16_t hi = 0, lo = 0;
        int64_t hv = 0, lv = 0;
        for (uint16_t s = 0; s < step_count; ++s) {
            int64_t v = averages[g * step_count + s];
            if (absolute) v = llabs(v);
            if (s == 0 || v > hv) hv = v, hi = s;
            if (s == 0 || v < lv) lv = v, lo = s;
        }
        if (max_indices != nullptr) max_indices[g] = hi;
        if (min_indices != nullptr) min_indices[g] = lo;
    }
}

int16_t detect_zero_xing(zrk_inspection_context* ctx, const int32_t* averages, uint16_t group_count,
                         uint16_t step_count, uint16_t offset_count, uint16_t index_2d,
                         uint16_t index_0d) {
    static const char kFn[] = "detect_zero_xing";
    const int end = index_0d != kUnused && index_0d > index_2d ? index_0d - 1 : group_count - 1;
    TLOG(TOUCH_LOG_MED,
         "%s: group_count =%d, step_count = %d, offset_count = %d, index_2d= %d, index_0d = %d,",
         kFn, group_count, step_count, offset_count, index_2d, index_0d);
    TLOG(TOUCH_LOG_MED, "%s: start_index =%d, end_index = %d,", kFn, index_2d, end);
    // No steps: no stride, and nothing can change sign.
    if (step_count >= 2) {
        const uint32_t stride = offset_count / step_count;
        for (uint32_t i = 0; i + 1 < step_count; ++i) {
            for (int j = index_2d; j <= end; ++j) {
                const int32_t a = averages[i * stride + static_cast<uint32_t>(j) * offset_count];
                const int32_t b =
                    averages[(i + 1) * stride + static_cast<uint32_t>(j) * offset_count];
                if (negative(a) == negative(b)) continue;
                TLOG(TOUCH_LOG_MED, "%s: Zero crossing detected @ index = %d, i = %d , j = %d", kFn,
                     static_cast<int>(i + 1), static_cast<int>(i), j);
                TLOG(TOUCH_LOG_MED, "%s: average[i] =%d", kFn, static_cast<int>(a));
                TLOG(TOUCH_LOG_MED, "%s: averages[i + 1] =%d", kFn, static_cast<int>(b));
                return static_cast<int16_t>(i + 1);
            }
        }
    }
    KytDebugTrace(KYT_AREA_AFE, kTraceFile, kTraceNoZeroCrossing);
    TLOG(TOUCH_LOG_ERR, "%s: Zero crossing not detected, defaulting to 7", kFn);
    (void)insp_append(ctx,
                      "\n!!!\n!!!\t >>WARNING!! Zero crossing not detected, defaulting to 7, "
                      "Self-cap results NOT accurate. Please check!! \n!!\n");
    return kDefaultCoarse;
}

bool find_free_phase_group(const uint16_t* boundary, int8_t* free_grp, uint8_t grp_delay_cnt,
                           bool rx_dir) {
    static const char kFn[] = "find_free_phase_group";
    if (!rx_dir) {
        const uint16_t lead =
            leading_line(sensor_config.info.tx_mapping, chip->limits.tx_max_count, SENSOR_MAX_TX);
        uint32_t size = 0;
        for (uint8_t i = 0; i < grp_delay_cnt && i < 5; ++i)
            size += sensor_config.op_mode.mc.tx_group_size[i];
        size %= 256;
        TLOG(TOUCH_LOG_MED, "%s:  total_tx_group_sz %d ", kFn, static_cast<int>(size));
        if (sensor_config.button.count + lead + 1u > size) return false;
        TLOG(TOUCH_LOG_MED, "%s: found free tx group for 0D ", kFn);
        return true;
    }
    // The 2D channels' group: the first group whose boundary reaches the
    // highest mapped RX channel (the way config finds the buttons' groups).
    const uint16_t lead =
        leading_line(sensor_config.info.rx_mapping, chip->limits.rx_max_count, SENSOR_MAX_RX);
    int grp_2d = 0;
    for (uint8_t g = 0; g < grp_delay_cnt; ++g)
        if (boundary[g] >= lead) {
            grp_2d = g;
            break;
        }
    bool all = true;
    for (unsigned k = 0; k < 4; ++k) {
        const int8_t g = g_sensor_tuning.button_rx_grp_indx[k];
        free_grp[k] = g > grp_2d ? g : -1;
        all = all && free_grp[k] >= 0;
    }
    return all;
}

uint16_t find_least_significant_bit(uint16_t value) {
    return static_cast<uint16_t>(value & static_cast<uint16_t>(-value));
}

uint16_t find_next_bit(uint16_t mask, uint16_t test) {
    if (test == 0 || find_least_significant_bit(test) != test) return 0xFFFF;
    const uint16_t above = static_cast<uint16_t>(mask & ~static_cast<uint16_t>(test | (test - 1)));
    return above != 0 ? find_least_significant_bit(above) : 0xFFFF;
}

void sensor_tuning_flip_rx_axis(int16_t* image, uint8_t tx_2d_count, uint8_t rx_2d_cnt,
                                uint8_t rx_cnt, uint8_t offset) {
    for (uint32_t r = 0; r < tx_2d_count; ++r) {
        int16_t* row = image + offset + r * rx_cnt;
        for (uint32_t a = 0, b = rx_2d_cnt; a + 1 < b; ++a, --b) {
            const int16_t t = row[a];
            row[a] = row[b - 1];
            row[b - 1] = t;
        }
    }
}

void sensor_tuning_apply_ignore_mask(int16_t* dest, const int16_t* image,
                                     const uint8_t* ignore_mask, bool enable, uint8_t tx_cnt,
                                     uint8_t rx_cnt, uint8_t rx_2d_cnt, uint8_t offset) {
    if (!enable) return;
    for (uint32_t r = 0; r < tx_cnt; ++r)
        for (uint32_t j = 0; j < rx_2d_cnt; ++j) {
            const uint32_t at = offset + r * rx_cnt + j;
            // The panel matrix holds SENSOR_MAX_NODES entries.
            const uint32_t m = r * rx_2d_cnt + j;
            if (m >= SENSOR_MAX_NODES) return;
            dest[at] = static_cast<int16_t>(image[at] & static_cast<int16_t>(ignore_mask[m] - 1));
        }
}
