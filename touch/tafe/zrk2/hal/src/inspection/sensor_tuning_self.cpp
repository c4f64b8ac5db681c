// Sensor tuning: the self-capacitance DAC items (columns, row A, row B). A
// sweep value v is coarse v / 16 and fine v % 16; the coarse DAC is the first
// coarse step at which a 2D electrode's signal changes sign, the fine DAC per
// receiver the fine step at that coarse step closest to 0.
#define TOUCH_LOG_TAG ""

#include <string.h>

#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip_prims.h"
#include "osal/mm_memory.h"
#include "sensor_tuning_items.h"

namespace {

constexpr uint16_t kSteps = 128;
constexpr uint16_t kFine = 16;
constexpr uint16_t kCoarse = 8;
constexpr uint8_t kUnused = 0xFF;

uint16_t limit(uint16_t v, uint16_t cap) {
    return v < cap ? v : cap;
}
uint16_t rx_channels() {
    return limit(chip->limits.rx_max_count, 32);
}
uint16_t tx_lines() {
    return limit(chip->limits.tx_max_count, 64);
}
sensor_tuning_t* st() {
    return g_sensor_tuning_ptr;
}

#define FAILED(fmt, fn, r)                                 \
    [&]() {                                                \
        if ((r) != 0) TLOG(TOUCH_LOG_ERR, fmt, (fn), (r)); \
        return (r);                                        \
    }()

bool columns_driven(e_self_cap_scan_mode m) {
    return m == E_SELF_CAP_2D_COL_DRIVE_ONLY || m == E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE;
}
bool rows_driven(e_self_cap_scan_mode m) {
    return m == E_SELF_CAP_2D_ROWAB_DRIVE_ONLY || m == E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE;
}

// The electrode set's 2D phases; the OR of the three results as 16 bits.
int program_phases(selfcap_2d_config_t& c) {
    int16_t amp[4];
    for (int16_t& a : amp) a = 255;
    if (chip->op_pt.set_sc_correlation_phase == nullptr ||
        chip->op_pt.set_sc_drive_phase == nullptr)
        return 0;
    int r = chip->op_pt.set_sc_correlation_phase(c.cor_phase_delays, nullptr,
                                                 chip->limits.correlation_phase_delay_count);
    r |= chip->op_pt.set_sc_offset_waveform(c.offset_phase_delays, amp);
    r |= chip->op_pt.set_sc_drive_phase(c.tx_phase_delays, nullptr,
                                        chip->limits.tx_phase_delay_count);
    return static_cast<int16_t>(r);
}

int set_dacs(int16_t v, const uint8_t* sense, const char* fn) {
    if (chip->op_pt.set_sc_coarse_dacs == nullptr || chip->op_pt.set_sc_fine_dacs == nullptr)
        return 0;
    const uint8_t fine = static_cast<uint8_t>(v % kFine);
    int r = chip->op_pt.set_sc_coarse_dacs(static_cast<uint8_t>(v / kFine));
    uint8_t f[32];
    memset(f, fine, sizeof(f));
    if (sense != nullptr)
        for (uint16_t i = 0; i < rx_channels(); ++i) f[i] = static_cast<uint8_t>(sense[i] & fine);
    r |= chip->op_pt.set_sc_fine_dacs(f);
    return FAILED("%s failed (%d)", fn, r);
}

int set_best_dacs(uint8_t coarse, uint8_t* fine, const char* fn, bool row_b, bool row) {
    if (chip->op_pt.set_sc_coarse_dacs == nullptr || chip->op_pt.set_sc_fine_dacs == nullptr)
        return 0;
    const int rc = chip->op_pt.set_sc_coarse_dacs(coarse);
    if (rc != 0) {
        if (!row)
            TLOG(TOUCH_LOG_ERR, "%s: failed to set best self cap coarse dac (%d)", fn, rc);
        else if (!row_b)
            TLOG(TOUCH_LOG_ERR, "%s: failed to set best self cap coarse dac for Row A (%d)", fn,
                 rc);
        else
            TLOG(TOUCH_LOG_ERR, "%s: failed to set best self cap coarse dac for Row B (%d)", fn,
                 rc);
    }
    const int rf = chip->op_pt.set_sc_fine_dacs(fine);
    if (rf != 0) {
        if (!row)
            TLOG(TOUCH_LOG_ERR, "%s: failed to set best self cap fine dac (%d)", fn, rf);
        else if (!row_b)
            TLOG(TOUCH_LOG_ERR, "%s: failed to set best self cap fine dac for Row A (%d)", fn, rf);
        else
            TLOG(TOUCH_LOG_ERR, "%s: failed to set best self cap fine dac for Row B (%d)", fn, rf);
    }
    return rc | rf;
}

// One average per electrode: the electrode's self-capacitance sample.
int measure(zrk_inspection_context* ctx, const int16_t* image, uint16_t count, uint16_t* boundary,
            uint8_t* map, uint16_t pulses, uint16_t stride, uint32_t start, int32_t* table,
            int16_t v) {
    uint8_t zeros[64] = {};
    const sensor_group_param g{.group_count = count,
                               .group_boundary = boundary,
                               .step_count = kSteps,
                               .outer_count = count,
                               .inner_count = limit(pulses, 64),
                               .inner_offset = 0,
                               .outer_channel_map = map,
                               .inner_channel_map = zeros,
                               .outer_increment = 1,
                               .inner_increment = stride};
    int32_t current[64] = {};
    average_groups(current, table, &g, image + start, v);
    return print_tuning_step(ctx, v, current, count);
}

// Best fine step per electrode at `coarse` through the work table `work`
// (count x 16): `best` gets `count` entries.
void fine_steps(int32_t* work, const int32_t* avg, uint16_t count, int16_t coarse, uint16_t* best) {
    for (uint32_t r = 0; r < count; ++r)
        for (uint32_t f = 0; f < kFine; ++f)
            work[r * kFine + f] = avg[r * kSteps + static_cast<uint32_t>(coarse) * kFine + f];
    group_find_max_min(nullptr, best, work, count, kFine, true);
}

int print_phases(zrk_inspection_context* ctx, const char* const labels[3],
                 const selfcap_2d_config_t& c) {
    int r = print_tuning_param(
        ctx, labels[0], c.cor_phase_delays,
        static_cast<int16_t>(limit(chip->limits.correlation_phase_delay_count, 4)));
    if (r == 0)
        r = print_tuning_param(ctx, labels[1], c.offset_phase_delays,
                               static_cast<int16_t>(limit(chip->limits.offset_block_count, 4)));
    if (r == 0)
        r = print_tuning_param(ctx, labels[2], c.tx_phase_delays,
                               static_cast<int16_t>(limit(chip->limits.tx_phase_delay_count, 5)));
    return r;
}

struct Row {
    bool b;
    selfcap_2d_config_t& cfg;
    uint8_t* tx_map;
    const uint8_t* chip_map;
    const uint8_t* sense;
    const uint8_t* line_to_rx;
    int32_t* avg;
    uint8_t& coarse;
    uint8_t* fine;
    const char* labels[5];
};

Row row(bool b) {
    sensor_tuning_t& t = *st();
    self_coarse_fine_sensor_param_t& p = t.self_coarse_fine_param;
    if (!b)
        return Row{false,
                   t.selfcap_2d_rowa,
                   t.tx_mapping_self_rowA,
                   chip->map.tx_map_self_rowA,
                   chip->map.rx_sense_ch_self_rowA,
                   chip->map.tx_line_x_rx_sense_rowA,
                   p.avg_ra,
                   p.best_coarse_dac_ra_cap,
                   p.best_fine_dac_ra_cap,
                   {"Self-cap RowA Corr Phase", "Self-cap RowA Off phase", "Self-cap RowA Tx phase",
                    "Self-cap RowA Coarse DAC", "Self-cap RowA Fine DAC"}};
    return Row{true,
               t.selfcap_2d_rowb,
               t.tx_mapping_self_rowB,
               chip->map.tx_map_self_rowB,
               chip->map.rx_sense_ch_self_rowB,
               chip->map.tx_line_x_rx_sense_rowB,
               p.avg_rb,
               p.best_coarse_dac_rb_cap,
               p.best_fine_dac_rb_cap,
               {"Self-cap rowB Corr Phase", "Self-cap rowB Off phase", "Self-cap rowB Tx phase",
                "Self-cap rowB Coarse DAC", "Self-cap rowB Fine DAC"}};
}

int row_init(sensor_tuning_t* tuning, bool b) {
    g_sensor_tuning_ptr = tuning;
    Row w = row(b);
    memset(w.avg, 0, sizeof(int32_t) * 64 * kSteps);
    for (uint16_t i = 0; i < tx_lines(); ++i)
        w.tx_map[i] = w.chip_map[i] == kUnused ? kUnused : tuning->tx_mapping[i];
    return rows_driven(tuning->self_cap_scan_mode) ? program_phases(w.cfg) : 0;
}

int row_process(zrk_inspection_context* ctx, int16_t* image, int16_t v, bool b) {
    Row w = row(b);
    const zrk_sensor_data_size& d = chip->config.inuserawframe;
    const uint32_t start = uint32_t{d.primarycap_data} + d.bscan_data + d.scap_rx_data;
    return measure(ctx, image, tx_lines(), chip->limits.group_boundary.tx_selfcap, w.tx_map,
                   sensor_config.info.selfcap_tx_pulses, chip->config.inusecfg.tx_count, start,
                   w.avg, v);
}

int row_summarize(zrk_inspection_context* ctx, bool b) {
    Row w = row(b);
    sensor_tuning_t& t = *st();
    const uint16_t n = tx_lines();
    uint16_t best[64] = {};
    int32_t* work =
        static_cast<int32_t*>(MM_malloc(sizeof(int32_t) * kFine * 64, __FILE__, __LINE__));
    if (work == nullptr) {
        if (!b)
            TLOG(TOUCH_LOG_ERR, "Memory failed to allocate for temp_avg_ra");
        else
            TLOG(TOUCH_LOG_ERR, "Memory failed to allocate for temp_avg_rb");
        return AFE_HAL_ENOMEM;
    }
    w.coarse = 0;
    const int16_t coarse =
        detect_zero_xing(ctx, w.avg, n, kCoarse, kSteps, t.tx_index_2d, t.tx_index_0d);
    w.coarse = static_cast<uint8_t>(coarse);
    memset(w.fine, 0, 32);
    fine_steps(work, w.avg, n, coarse, best);
    MM_free(work, __FILE__, __LINE__);
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t r = w.line_to_rx[i];
        if (r != kUnused && r < rx_channels()) w.fine[r] = static_cast<uint8_t>(best[i] & 15);
    }
    int16_t shown[64], fine[32], c = coarse;
    for (uint16_t i = 0; i < n; ++i) shown[i] = static_cast<int16_t>(best[i]);
    for (uint16_t i = 0; i < 32; ++i) fine[i] = w.fine[i];
    int r = print_tuning_result(ctx, shown, n, w.avg, size_t{n} * kSteps);
    if (r == 0) r = print_phases(ctx, w.labels, w.cfg);
    if (r == 0) r = print_tuning_param(ctx, w.labels[3], &c, 1);
    if (r == 0) r = print_tuning_param(ctx, w.labels[4], fine, static_cast<int16_t>(rx_channels()));
    return r;
}

}  // namespace

// ---- columns ----
int self_coarse_fine_dac_init_best(tsc_op_mode_s* m) {
    if (m == nullptr) return 0;
    self_coarse_fine_sensor_param_t& p = st()->self_coarse_fine_param;
    p.best_coarse_dac_cap = m->sc.rx.coarse;
    memcpy(p.best_fine_dac_cap, m->sc.rx.fine, sizeof(p.best_fine_dac_cap));
    return 0;
}

int self_coarse_fine_dac_set_best() {
    self_coarse_fine_sensor_param_t& p = st()->self_coarse_fine_param;
    return set_best_dacs(p.best_coarse_dac_cap, p.best_fine_dac_cap,
                         "self_coarse_fine_dac_set_best", false, false);
}

int self_coarse_fine_dac_init(sensor_tuning_t* tuning) {
    g_sensor_tuning_ptr = tuning;
    memset(tuning->self_coarse_fine_param.avg, 0, sizeof(tuning->self_coarse_fine_param.avg));
    return columns_driven(tuning->self_cap_scan_mode) ? program_phases(tuning->selfcap_2d_coln) : 0;
}

int self_coarse_fine_dac_set(int16_t v) {
    return set_dacs(v, nullptr, "self_coarse_fine_dac_set");
}

int self_coarse_fine_dac_process(zrk_inspection_context* ctx, int16_t* image, int16_t v) {
    const zrk_sensor_data_size& d = chip->config.inuserawframe;
    return measure(ctx, image, rx_channels(), chip->limits.group_boundary.lna, st()->rx_mapping,
                   sensor_config.info.selfcap_rx_pulses, chip->config.inusecfg.rx_count,
                   uint32_t{d.primarycap_data} + d.bscan_data, st()->self_coarse_fine_param.avg, v);
}

int self_coarse_fine_dac_summarize(zrk_inspection_context* ctx) {
    sensor_tuning_t& t = *st();
    self_coarse_fine_sensor_param_t& p = t.self_coarse_fine_param;
    const uint16_t n = rx_channels();
    int32_t* work =
        static_cast<int32_t*>(MM_malloc(sizeof(int32_t) * kFine * 32, __FILE__, __LINE__));
    if (work == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Memory failed to allocate for temp_avg");
        return AFE_HAL_ENOMEM;
    }
    p.best_coarse_dac_cap = 0;
    const int16_t coarse =
        detect_zero_xing(ctx, p.avg, n, kCoarse, kSteps, t.rx_index_2d, t.rx_index_0d);
    p.best_coarse_dac_cap = static_cast<uint8_t>(coarse);
    uint16_t best[32] = {};
    fine_steps(work, p.avg, n, coarse, best);
    MM_free(work, __FILE__, __LINE__);
    int16_t shown[32], c = coarse;
    for (uint16_t i = 0; i < n; ++i) {
        p.best_fine_dac_cap[i] = static_cast<uint8_t>(best[i] & 15);
        shown[i] = static_cast<int16_t>(p.best_fine_dac_cap[i]);
    }
    static const char* const kLabels[3] = {"Self-cap Coln Corr Phase", "Self-cap Coln Off phase",
                                           "Self-cap Coln Tx phase"};
    int r = print_tuning_result(ctx, shown, n, p.avg, size_t{n} * kSteps);
    if (r == 0 && columns_driven(t.self_cap_scan_mode))
        r = print_phases(ctx, kLabels, t.selfcap_2d_coln);
    if (r == 0) r = print_tuning_param(ctx, "Self-cap Coln Coarse DAC", &c, 1);
    if (r == 0)
        r = print_tuning_param(ctx, "Self-cap Coln Fine DAC", shown, static_cast<int16_t>(n));
    return r;
}

// ---- rows ----
int self_coarse_fine_dac_ra_init_best(tsc_op_mode_s* m) {
    if (m == nullptr) return 0;
    self_coarse_fine_sensor_param_t& p = st()->self_coarse_fine_param;
    p.best_coarse_dac_ra_cap = m->sc.tx_a.coarse;
    memcpy(p.best_fine_dac_ra_cap, m->sc.tx_a.fine, sizeof(p.best_fine_dac_ra_cap));
    return 0;
}
int self_coarse_fine_dac_rb_init_best(tsc_op_mode_s* m) {
    if (m == nullptr) return 0;
    self_coarse_fine_sensor_param_t& p = st()->self_coarse_fine_param;
    p.best_coarse_dac_rb_cap = m->sc.tx_b.coarse;
    memcpy(p.best_fine_dac_rb_cap, m->sc.tx_b.fine, sizeof(p.best_fine_dac_rb_cap));
    return 0;
}
int self_coarse_fine_dac_ra_set_best() {
    Row w = row(false);
    return set_best_dacs(w.coarse, w.fine, "self_coarse_fine_dac_ra_set_best", false, true);
}
int self_coarse_fine_dac_rb_set_best() {
    Row w = row(true);
    return set_best_dacs(w.coarse, w.fine, "self_coarse_fine_dac_rb_set_best", true, true);
}
int self_coarse_fine_dac_ra_init(sensor_tuning_t* tuning) {
    return row_init(tuning, false);
}
int self_coarse_fine_dac_rb_init(sensor_tuning_t* tuning) {
    return row_init(tuning, true);
}
int self_coarse_fine_dac_ra_set(int16_t v) {
    return set_dacs(v, chip->map.rx_sense_ch_self_rowA, "self_coarse_fine_dac_ra_set");
}
int self_coarse_fine_dac_rb_set(int16_t v) {
    return set_dacs(v, chip->map.rx_sense_ch_self_rowB, "self_coarse_fine_dac_rb_set");
}
int self_coarse_fine_dac_ra_process(zrk_inspection_context* ctx, int16_t* image, int16_t v) {
    return row_process(ctx, image, v, false);
}
int self_coarse_fine_dac_rb_process(zrk_inspection_context* ctx, int16_t* image, int16_t v) {
    return row_process(ctx, image, v, true);
}
int self_coarse_fine_dac_ra_summarize(zrk_inspection_context* ctx) {
    return row_summarize(ctx, false);
}
int self_coarse_fine_dac_rb_summarize(zrk_inspection_context* ctx) {
    return row_summarize(ctx, true);
}
