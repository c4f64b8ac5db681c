// Sensor tuning: the mutual-capacitance items. Each sweep value is measured
// as one average per channel group into the item's step table; after the
// last value the best value per group is the step of the extreme average.
#define TOUCH_LOG_TAG ""

#include <string.h>

#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip_prims.h"
#include "sensor_tuning_items.h"

namespace {

// One fixed gain for all measurements; it is also stored as the best gain, since only the LNA
// offset is swept.
constexpr uint16_t kLnaGain = 15;
// Amplitude used while the LNA offset and the offset phases are measured; the phase items switch
// the waveform's amplitude to 0 instead.
constexpr int16_t kOffsetAmplitude = 255;
// Shifts the signed offset phases -16 to 15 onto table columns 0 to 31, and serves as the phase of
// the neutral waveform.
constexpr int16_t kOffsetPhaseBase = 16;

uint16_t limit(uint16_t v, uint16_t cap) {
    return v < cap ? v : cap;
}
// Five is the size of the phase and boundary arrays; a chip reporting more groups is cut to that.
uint16_t tx_groups() {
    return limit(chip->limits.tx_phase_delay_count, 5);
}
// Four is the size of the correlation phase arrays handed to the chip.
uint16_t corr_groups() {
    return limit(chip->limits.correlation_phase_delay_count, 4);
}
uint16_t offset_blocks() {
    return limit(chip->limits.offset_block_count, 4);
}
uint16_t rx_channels() {
    return limit(chip->limits.rx_max_count, 32);
}
uint16_t tx_lines() {
    return limit(chip->limits.tx_max_count, 64);
}
// The second half: the last split_count in-use TX lines with split routing.
uint16_t second_half() {
    const uint16_t tx = chip->config.inusecfg.tx_count;
    // Without split routing the second half is empty and the first-half items average all TX
    // lines.
    const uint16_t s = split_route ? split_count : 0;
    // The cap keeps the callers' tx minus second_half() from going below zero: 20 lines with a
    // split count of 24 give 20, and the first half is then empty.
    return s < tx ? s : tx;
}

// Valid in the functions called without a tuning pointer, such as set and process, because the
// item's init has stored it.
sensor_tuning_t* st() {
    return g_sensor_tuning_ptr;
}

// Offset waveform phase 16 and amplitude `amp` on every block, split 0.
int neutral_offset(int16_t amp) {
    int16_t ph[4], am[4];
    for (unsigned i = 0; i < 4; ++i) ph[i] = kOffsetPhaseBase, am[i] = amp;
    // The last argument is the split delay, so this call also sets that to 0.
    return chip->op_pt.set_mc_offset_waveform(ph, am, offset_blocks(), 0);
}
// Passes a single gain and offset pair with a count of 0, the same form the LNA offset sweep uses,
// whereas its set_best passes whole arrays with the receiver count.
int neutral_lna() {
    uint16_t g = kLnaGain, o = 0;
    return chip->op_pt.set_mc_gain_offset(&g, &o, 0);
}
// Gives phase 0 for the first half and no array for the second.
int neutral_correlation() {
    int16_t ph[4] = {0, 0, 0, 0};
    return chip->op_pt.set_mc_correlation_phase(ph, nullptr, corr_groups());
}

// Logs a failed chip result with the operation's name; the result.
#define FAILED(fmt, fn, r)                                 \
    [&]() {                                                \
        if ((r) != 0) TLOG(TOUCH_LOG_ERR, fmt, (fn), (r)); \
        return (r);                                        \
    }()

// `column` is where the averages go in the step table and `value` is what the result line shows.
// They differ for the offset phase alone, where value -16 belongs in column 0.
int measure(zrk_inspection_context* ctx, const sensor_group_param& p, const int16_t* image,
            int32_t* table, int16_t column, int16_t value) {
    // Has to hold one average per group; the largest group count used here is 32, one per
    // receiver.
    int32_t current[64] = {};
    average_groups(current, table, &p, image, column);
    return print_tuning_step(ctx, value, current, p.group_count);
}

// Best steps of a table as signed 16-bit values for the result line.
int print_best(zrk_inspection_context* ctx, const uint16_t* best, size_t n, const int32_t* table,
               size_t table_n) {
    int16_t v[32];
    // Offset phases are stored unsigned, so -16 is held as 65520; the cast turns it back into -16
    // for printing.
    for (size_t i = 0; i < n && i < 32; ++i) v[i] = static_cast<int16_t>(best[i]);
    return print_tuning_result(ctx, v, n < 32 ? n : 32, table, table_n);
}

// Whether the buttons keep correlator/offset groups of their own; when not,
// the groups average the 2D channels only.
uint8_t* outer_map_for(uint16_t* boundary, const char* fn) {
    sensor_tuning_t& t = *st();
    const sensor_button_s& b = sensor_config.button;
    // Without dedicated button receivers rx_mapping is the plain 2D map, so there is nothing to
    // exclude.
    if (b.count == 0 || b.dedicated_rx != 1) return t.rx_mapping;
    int8_t free_grp[4];
    // The boundaries passed in are the item's own copy, not the chip's table. The indexes in
    // free_grp are used for the log alone.
    if (find_free_phase_group(boundary, free_grp, 4, true)) {
        TLOG(TOUCH_LOG_MED, "%s: found a free grp for buttons", fn);
        for (int k = 0; k < 4; ++k)
            TLOG(TOUCH_LOG_MED, "%s: free grp indx for button (%d) is (%d)", fn, k, free_grp[k]);
        return t.rx_mapping;
    }
    // The buttons share groups with the panel, so their samples are left out and do not shift the
    // 2D averages.
    return t.rx_mapping_only_2D;
}

// Groups over RX channels and the TX lines [from, to) of the frame.
sensor_group_param rx_groups(uint16_t count, uint16_t* boundary, uint16_t steps, uint8_t* map,
                             uint16_t from, uint16_t to) {
    // The frame is stored row by row, one row per TX line: the outer step of 1 moves along
    // receivers, the inner step of rx_count moves to the next line. With 40 receivers, receiver
    // index 3 on line index 2 is sample 2 * 40 + 3 = 83.
    return sensor_group_param{.group_count = count,
                              .group_boundary = boundary,
                              .step_count = steps,
                              .outer_count = rx_channels(),
                              // The TX maps hold SENSOR_MAX_TX lines.
                              .inner_count = limit(to, SENSOR_MAX_TX),
                              .inner_offset = from,
                              .outer_channel_map = map,
                              .inner_channel_map = sensor_config.info.tx_mapping,
                              .outer_increment = 1,
                              .inner_increment = chip->config.inusecfg.rx_count};
}

}  // namespace

// ---- TX phase ----
int mutual_tx_phase_init(sensor_tuning_t* tuning) {
    static const char kFn[] = "mutual_tx_phase_init";
    g_sensor_tuning_ptr = tuning;
    mut_tx_phase_sensor_param_t& p = tuning->mut_tx_ph_param;
    const uint16_t* size = sensor_config.op_mode.mc.tx_group_size;
    uint16_t sum = 0;
    for (unsigned i = 0; i < 5; ++i) {
        sum = static_cast<uint16_t>(sum + size[i]);
        // Turns group sizes into inclusive last lines: sizes 8, 8, 4, 0, 0 give boundaries 7, 15,
        // 19, 19, 19. An empty group repeats the boundary before it.
        p.group_boundary[i] = static_cast<uint16_t>(sum - 1);
    }
    // Sizes that are all zero would give 65535 for every boundary, so the chip's own boundaries
    // are used instead; a sum that is another multiple of 256 takes the same path.
    if (sum % 256 == 0)
        memcpy(p.group_boundary, chip->limits.group_boundary.tx, sizeof(p.group_boundary));
    for (int i = 0; i < 5; ++i)
        TLOG(TOUCH_LOG_MED, "%s: tx group size (%d) tx_phase_group_boundary[%d] = (%d)", kFn,
             size[i], i, p.group_boundary[i]);
    memset(p.avg, 0, sizeof(p.avg));
    // The other mutual settings are put in a fixed state so that the sweep shows the effect of the
    // TX phase. OR runs all three even if one fails.
    int r = neutral_correlation();
    r |= neutral_offset(0);
    r |= neutral_lna();
    return FAILED("%s: failed to initialize tx phase (%d)", kFn, r);
}

// Loads the phases of the operating mode as the best so far, so an item that is not swept programs
// them again through set_best. A null mode leaves the stored values as they are.
int mutual_tx_phase_init_best(tsc_op_mode_s* m) {
    if (m == nullptr) return 0;
    for (unsigned i = 0; i < 5; ++i)
        st()->mut_tx_ph_param.best_phase[i] = static_cast<uint16_t>(m->mc.tx_phase_delays[i]);
    return 0;
}

int mutual_tx_phase_set(int16_t v) {
    int16_t ph[5];
    // All groups get the same phase, so one frame measures this step for each group at once.
    for (int16_t& x : ph) x = v;
    const int r =
        chip->op_pt.set_mc_drive_phase(ph, sensor_config.op_mode.mc.tx_group_size, tx_groups());
    return FAILED("%s failed (%d)", "mutual_tx_phase_set", r);
}

// Programs all five slots from one array, the fifth being the one the button item writes. The
// table's button row therefore uses this function as well.
int mutual_tx_phase_set_best() {
    int16_t ph[5];
    for (unsigned i = 0; i < 5; ++i)
        ph[i] = static_cast<int16_t>(st()->mut_tx_ph_param.best_phase[i]);
    int r = chip->op_pt.set_mc_drive_phase(ph, sensor_config.op_mode.mc.tx_group_size, tx_groups());
    // An optional hook: where the chip has it, it is told that the best TX phases in the tuning
    // state are current.
    if (chip->test.update_afe_test_mode != nullptr)
        r |= chip->test.update_afe_test_mode(st(), E_AFE_TEST_SELF_CAP_2D_BEST_TX_PH);
    return FAILED("%s: failed to set default tx phase (%d)", "mutual_tx_phase_set_best", r);
}

int mutual_tx_phase_process(zrk_inspection_context* ctx, int16_t* image, int16_t v) {
    mut_tx_phase_sensor_param_t& p = st()->mut_tx_ph_param;
    const uint16_t rx = chip->config.inusecfg.rx_count;
    // Outer and inner are swapped compared with rx_groups(): the groups run over TX lines, so the
    // outer step is a whole row and the inner step one receiver. The 2D-only receiver map keeps
    // button samples out of the averages.
    const sensor_group_param g{.group_count = tx_groups(),
                               .group_boundary = p.group_boundary,
                               .step_count = 32,
                               .outer_count = tx_lines(),
                               .inner_count = limit(rx, 32),
                               .inner_offset = 0,
                               .outer_channel_map = sensor_config.info.tx_mapping,
                               .inner_channel_map = st()->rx_mapping_only_2D,
                               .outer_increment = rx,
                               .inner_increment = 1};
    return measure(ctx, g, image, p.avg, v, v);
}

int mutual_tx_phase_summarize(zrk_inspection_context* ctx) {
    mut_tx_phase_sensor_param_t& p = st()->mut_tx_ph_param;
    const uint16_t n = tx_groups();
    uint16_t best[5] = {};
    // The result comes through the second output here and through the first one in the offset
    // phase items, so the two kinds of item settle on opposite extremes of their averages.
    group_find_max_min(nullptr, best, p.avg, n, 32, false);
    // Copies the groups the chip has and no more; slots beyond n keep what init_best loaded.
    for (uint16_t i = 0; i < n; ++i) p.best_phase[i] = best[i];
    return print_best(ctx, p.best_phase, n, p.avg, 32u * n);
}

// ---- TX phase of the buttons ----
int mutual_tx_phase_0D_init(sensor_tuning_t* tuning) {
    g_sensor_tuning_ptr = tuning;
    int r = neutral_correlation();
    r |= neutral_offset(0);
    r |= neutral_lna();
    return FAILED("%s: failed to initialize tx phase (%d)", "mutual_tx_phase_0D_init", r);
}

int mutual_tx_phase_0D_set(int16_t v) {
    // The buttons' phase lives in the fifth slot: with fewer groups there is
    // none to program (config keeps the item off then).
    const uint16_t n = tx_groups();
    if (n < 5) return 0;
    int16_t ph[5];
    // The four 2D slots hold their best phases while the fifth is swept. Those are the swept
    // results if the TX phase item has run, otherwise the phases of the operating mode.
    for (unsigned i = 0; i < 4; ++i)
        ph[i] = static_cast<int16_t>(st()->mut_tx_ph_param.best_phase[i]);
    ph[4] = v;
    const int r = chip->op_pt.set_mc_drive_phase(ph, sensor_config.op_mode.mc.tx_group_size, n);
    return FAILED("%s failed (%d)", "mutual_tx_phase_0D_set", r);
}

// Averages one row, the last one of the mutual data, over the button receivers alone and stores it
// as a single group.
int mutual_tx_phase_0D_process(zrk_inspection_context* ctx, int16_t* image, int16_t v) {
    mut_tx_phase_sensor_param_t& p = st()->mut_tx_ph_param;
    const uint16_t rx = chip->config.inusecfg.rx_count;
    const uint16_t data = chip->config.inuserawframe.primarycap_data;
    // The button row is the last rx_count samples: 880 samples with 40 receivers give a start of
    // 840. The comparison keeps the unsigned subtraction from wrapping when the data is shorter
    // than a row.
    const uint16_t start = data >= rx ? static_cast<uint16_t>(data - rx) : 0;
    TLOG(TOUCH_LOG_ERR, "%s: mcap_data_size  (%d)", "mutual_tx_phase_0D_process", start);
    // The single group ends at outer channel 0, and `row` maps that channel to row 0 of the
    // shifted image pointer. Both locals are used through pointers and have to live until
    // measure() returns.
    uint16_t boundary = 0;
    uint8_t row = 0;
    const sensor_group_param g{.group_count = 1,
                               .group_boundary = &boundary,
                               .step_count = 32,
                               .outer_count = 1,
                               .inner_count = rx_channels(),
                               .inner_offset = 0,
                               .outer_channel_map = &row,
                               .inner_channel_map = st()->rx_mapping_only_button,
                               .outer_increment = rx,
                               .inner_increment = 1};
    return measure(ctx, g, image + start, p.avg_0D, v, v);
}

int mutual_tx_phase_0D_summarize(zrk_inspection_context* ctx) {
    mut_tx_phase_sensor_param_t& p = st()->mut_tx_ph_param;
    // Written straight to the fifth slot, leaving the four 2D phases untouched;
    // mutual_tx_phase_set_best() then programs all five together.
    group_find_max_min(nullptr, &p.best_phase[4], p.avg_0D, 1, 32, false);
    return print_best(ctx, &p.best_phase[4], 1, p.avg_0D, 32);
}

// ---- correlation phase, first half ----
int mutual_corr_phase_init(sensor_tuning_t* tuning) {
    static const char kFn[] = "mutual_corr_phase_init";
    g_sensor_tuning_ptr = tuning;
    mut_corr_phase_sensor_param_t& p = tuning->mut_corr_ph_param;
    // A private copy, because outer_map_for() takes a writable boundary pointer.
    memcpy(p.group_boundary, chip->limits.group_boundary.correlator, sizeof(p.group_boundary));
    for (int i = 0; i < corr_groups(); ++i)
        TLOG(TOUCH_LOG_MED, "%s: correlator_group_boundary [%d] = (%d)", kFn, i,
             p.group_boundary[i]);
    // The second-half item reads this map and these boundaries too. sensor_tuning_init() runs the
    // init of every item, so they are set even when the first half is not selected.
    p.outer_channel_map_ptr = outer_map_for(p.group_boundary, kFn);
    memset(p.avg, 0, sizeof(p.avg));
    // The correlation phase itself is not made neutral, since set programs it before each frame.
    int r = neutral_offset(0);
    r |= neutral_lna();
    return FAILED("%s: failed to initialize correlation phase (%d)", kFn, r);
}

// As with the TX phase, these values stand as best until the sweep replaces them, and a null mode
// changes nothing.
int mutual_corr_phase_init_best(tsc_op_mode_s* m) {
    if (m == nullptr) return 0;
    for (unsigned i = 0; i < 4; ++i)
        st()->mut_corr_ph_param.best_phase[i] = static_cast<uint16_t>(m->mc.cor_phase_delays[i]);
    return 0;
}

// The null argument is the second half's array: the first and second halves are programmed by
// separate calls.
int mutual_corr_phase_set(int16_t v) {
    int16_t ph[4] = {v, v, v, v};
    const int r = chip->op_pt.set_mc_correlation_phase(ph, nullptr, corr_groups());
    return FAILED("%s failed (%d)", "mutual_corr_phase_set", r);
}

int mutual_corr_phase_set_best() {
    int16_t ph[4];
    for (unsigned i = 0; i < 4; ++i)
        ph[i] = static_cast<int16_t>(st()->mut_corr_ph_param.best_phase[i]);
    int r = chip->op_pt.set_mc_correlation_phase(ph, nullptr, corr_groups());
    // Reports the best correlation phases to the test mode where the chip supports it; the
    // second-half item makes no such call.
    if (chip->test.update_afe_test_mode != nullptr)
        r |= chip->test.update_afe_test_mode(st(), E_AFE_TEST_SELF_CAP_2D_BEST_CORR_PH);
    return FAILED("%s: failed to set correlation phase default (%d)", "mutual_corr_phase_set_best",
                  r);
}

int mutual_corr_phase_process(zrk_inspection_context* ctx, int16_t* image, int16_t v) {
    mut_corr_phase_sensor_param_t& p = st()->mut_corr_ph_param;
    const uint16_t tx = chip->config.inusecfg.tx_count;
    const sensor_group_param g =
        rx_groups(corr_groups(), p.group_boundary, 128, p.outer_channel_map_ptr, 0,
                  static_cast<uint16_t>(tx - second_half()));
    return measure(ctx, g, image, p.avg, v, v);
}

int mutual_corr_phase_summarize(zrk_inspection_context* ctx) {
    mut_corr_phase_sensor_param_t& p = st()->mut_corr_ph_param;
    const uint16_t n = corr_groups();
    // Searched into a local array first, so that groups the chip does not have keep their loaded
    // phases.
    uint16_t best[4] = {};
    group_find_max_min(nullptr, best, p.avg, n, 128, false);
    for (uint16_t i = 0; i < n; ++i) p.best_phase[i] = best[i];
    return print_best(ctx, p.best_phase, n, p.avg, 128u * n);
}

// ---- correlation phase, second half ----
int mutual_corr_phase_b_init(sensor_tuning_t* tuning) {
    g_sensor_tuning_ptr = tuning;
    // Clears its own averages alone. The first half's results live in the same structure and may
    // already be final at this point.
    memset(tuning->mut_corr_ph_param.avg_b, 0, sizeof(tuning->mut_corr_ph_param.avg_b));
    int r = neutral_offset(0);
    r |= neutral_lna();
    return FAILED("%s: failed to initialize split correlation phase (%d)",
                  "mutual_corr_phase_b_init", r);
}

int mutual_corr_phase_b_init_best(tsc_op_mode_s* m) {
    if (m == nullptr) return 0;
    for (unsigned i = 0; i < 4; ++i)
        st()->mut_corr_ph_param.best_phase_b[i] =
            static_cast<uint16_t>(m->mc.cor_phase_b_delays[i]);
    return 0;
}

// The mirror of the first-half call: null for the first half, the swept value for all groups of
// the second.
int mutual_corr_phase_b_set(int16_t v) {
    int16_t ph[4] = {v, v, v, v};
    const int r = chip->op_pt.set_mc_correlation_phase(nullptr, ph, corr_groups());
    return FAILED("%s failed (%d)", "mutual_corr_phase_b_set", r);
}

// Programs the second half by itself, so the first half's phases have to come from its own
// set_best.
int mutual_corr_phase_b_set_best() {
    int16_t ph[4];
    for (unsigned i = 0; i < 4; ++i)
        ph[i] = static_cast<int16_t>(st()->mut_corr_ph_param.best_phase_b[i]);
    const int r = chip->op_pt.set_mc_correlation_phase(nullptr, ph, corr_groups());
    return FAILED("%s: failed to set default split correlation (%d)",
                  "mutual_corr_phase_b_set_best", r);
}

int mutual_corr_phase_b_process(zrk_inspection_context* ctx, int16_t* image, int16_t v) {
    mut_corr_phase_sensor_param_t& p = st()->mut_corr_ph_param;
    const uint16_t tx = chip->config.inusecfg.tx_count;
    // Takes the lines from the split to the end, 22 to 39 in the example of 40 lines and a second
    // half of 18, with the first half's boundaries and receiver map.
    const sensor_group_param g =
        rx_groups(corr_groups(), p.group_boundary, 128, p.outer_channel_map_ptr,
                  static_cast<uint16_t>(tx - second_half()), tx);
    return measure(ctx, g, image, p.avg_b, v, v);
}

int mutual_corr_phase_b_summarize(zrk_inspection_context* ctx) {
    mut_corr_phase_sensor_param_t& p = st()->mut_corr_ph_param;
    const uint16_t n = corr_groups();
    uint16_t best[4] = {};
    // Uses the same extreme as the first half, so both halves are judged alike.
    group_find_max_min(nullptr, best, p.avg_b, n, 128, false);
    for (uint16_t i = 0; i < n; ++i) p.best_phase_b[i] = best[i];
    return print_best(ctx, p.best_phase_b, n, p.avg_b, 128u * n);
}

// ---- LNA offset ----
int mutual_offset_cap_init(sensor_tuning_t* tuning) {
    g_sensor_tuning_ptr = tuning;
    memset(tuning->mut_offset_cap_param.avg, 0, sizeof(tuning->mut_offset_cap_param.avg));
    (void)neutral_offset(kOffsetAmplitude);
    return 0;
}

int mutual_offset_cap_init_best(tsc_op_mode_s* m) {
    mut_offset_cap_sensor_param_t& p = st()->mut_offset_cap_param;
    for (uint16_t r = 0; r < rx_channels(); ++r) {
        // The gain is set even without an operating mode, because the sweep leaves it alone and
        // set_best programs it next to the offsets.
        p.best_lna_gain[r] = kLnaGain;
        if (m != nullptr) p.best_lna_offset[r] = m->mc.offset[r];
    }
    return 0;
}

// One offset for all receivers during the sweep; the individual offsets are programmed by
// set_best.
int mutual_offset_cap_set(int16_t v) {
    uint16_t g = kLnaGain, o = static_cast<uint16_t>(v);
    const int r = chip->op_pt.set_mc_gain_offset(&g, &o, 0);
    return FAILED("%s failed (%d)", "mutual_offset_cap_set", r);
}

int mutual_offset_cap_set_best() {
    mut_offset_cap_sensor_param_t& p = st()->mut_offset_cap_param;
    const int r = chip->op_pt.set_mc_gain_offset(p.best_lna_gain, p.best_lna_offset, rx_channels());
    return FAILED("%s: failed to set offset cap default (%d)", "mutual_offset_cap_set_best", r);
}

int mutual_offset_cap_process(zrk_inspection_context* ctx, int16_t* image, int16_t v) {
    sensor_tuning_t& t = *st();
    // The group count is the receiver count, so every receiver gets an offset of its own, and the
    // whole TX range is used whether or not routing is split.
    sensor_group_param g = rx_groups(rx_channels(), chip->limits.group_boundary.lna, 32,
                                     t.rx_mapping, 0, chip->config.inusecfg.tx_count);
    // rx_groups() puts in the plain 2D map of the TX lines. This item also measures button
    // receivers, so it needs the map that includes button lines and the shifted 2D indexes.
    g.inner_channel_map = t.tx_mapping;
    return measure(ctx, g, image, t.mut_offset_cap_param.avg, v, v);
}

int mutual_offset_cap_summarize(zrk_inspection_context* ctx) {
    mut_offset_cap_sensor_param_t& p = st()->mut_offset_cap_param;
    const uint16_t n = rx_channels();
    // Results go straight into the array set_best programs, one per receiver. This is the one item
    // here that passes true as the last argument.
    group_find_max_min(nullptr, p.best_lna_offset, p.avg, n, 32, true);
    return print_best(ctx, p.best_lna_offset, n, p.avg, 32u * n);
}

// ---- offset phase, first half ----
int mutual_offset_phase_init(sensor_tuning_t* tuning) {
    static const char kFn[] = "mutual_offset_phase_init";
    g_sensor_tuning_ptr = tuning;
    mut_offset_phase_sensor_param_t& p = tuning->mut_offset_ph_param;
    memset(p.avg, 0, sizeof(p.avg));
    // Offset blocks have their own boundaries, which need not match the correlator groups.
    memcpy(p.group_boundary, chip->limits.group_boundary.offset, sizeof(p.group_boundary));
    for (int i = 0; i < offset_blocks(); ++i)
        TLOG(TOUCH_LOG_MED, "%s: offset_group_boundary [%d] = (%d)", kFn, i, p.group_boundary[i]);
    // The split item relies on this pointer as well, so this init has to run before its process.
    p.outer_channel_map_ptr = outer_map_for(p.group_boundary, kFn);
    if (p.outer_channel_map_ptr == tuning->rx_mapping_only_2D)
        TLOG(TOUCH_LOG_MED, "%s: Don't pollute with 0D data. Reuse the 2D offset phases for 0D.",
             kFn);
    // Nothing is programmed here: set supplies phase and amplitude for each value, and the LNA and
    // correlation settings stay as start_item() left them.
    return 0;
}

int mutual_offset_phase_init_best(tsc_op_mode_s* m) {
    mut_offset_phase_sensor_param_t& p = st()->mut_offset_ph_param;
    // set and set_best both pass these amplitudes on, so they have to be filled before the first
    // sweep value is programmed, even when there is no operating mode.
    for (uint16_t b = 0; b < offset_blocks(); ++b) p.best_amplitude[b] = kOffsetAmplitude;
    if (m != nullptr)
        for (unsigned i = 0; i < 4; ++i)
            p.best_phase[i] = static_cast<uint16_t>(m->mc.offset_phase_delays[i]);
    return 0;
}

int mutual_offset_phase_set(int16_t v) {
    // The value is signed here, -16 to 15, and goes to the chip without the base of 16.
    int16_t ph[4] = {v, v, v, v};
    const int r = chip->op_pt.set_mc_offset_waveform(ph, st()->mut_offset_ph_param.best_amplitude,
                                                     offset_blocks(), 0);
    return FAILED("%s failed (%d)", "mutual_offset_phase_set", r);
}

int mutual_offset_phase_set_best() {
    mut_offset_phase_sensor_param_t& p = st()->mut_offset_ph_param;
    int16_t ph[4];
    for (unsigned i = 0; i < 4; ++i) ph[i] = static_cast<int16_t>(p.best_phase[i]);
    // Also sets the split delay to 0, so mutual_offset_split_phase_set_best() has to come later to
    // restore it; the order of the table's rows sees to that.
    int r = chip->op_pt.set_mc_offset_waveform(ph, p.best_amplitude, offset_blocks(), 0);
    if (chip->test.update_afe_test_mode != nullptr)
        r |= chip->test.update_afe_test_mode(st(), E_AFE_TEST_SELF_CAP_2D_BEST_OFFSET_PH);
    return FAILED("%s: failed to set default offset phase (%d)", "mutual_offset_phase_set_best", r);
}

int mutual_offset_phase_process(zrk_inspection_context* ctx, int16_t* image, int16_t v) {
    mut_offset_phase_sensor_param_t& p = st()->mut_offset_ph_param;
    const uint16_t tx = chip->config.inusecfg.tx_count;
    const sensor_group_param g =
        rx_groups(offset_blocks(), p.group_boundary, 32, p.outer_channel_map_ptr, 0,
                  static_cast<uint16_t>(tx - second_half()));
    // Column 0 holds phase -16 and column 31 phase 15, while the printed value stays signed.
    return measure(ctx, g, image, p.avg, static_cast<int16_t>(v + kOffsetPhaseBase), v);
}

int mutual_offset_phase_summarize(zrk_inspection_context* ctx) {
    mut_offset_phase_sensor_param_t& p = st()->mut_offset_ph_param;
    const uint16_t n = offset_blocks();
    uint16_t best[4] = {};
    group_find_max_min(best, nullptr, p.avg, n, 32, false);
    // Turns the column back into a phase: column 20 gives 4, column 5 gives -11, which is stored
    // as 65525 and becomes -11 again by the casts in set_best and print_best().
    for (uint16_t i = 0; i < n; ++i)
        p.best_phase[i] = static_cast<uint16_t>(best[i] - kOffsetPhaseBase);
    return print_best(ctx, p.best_phase, n, p.avg, 32u * n);
}

// ---- offset phase, second half ----
int mutual_offset_split_phase_init(sensor_tuning_t* tuning) {
    g_sensor_tuning_ptr = tuning;
    memset(tuning->mut_offset_ph_param.split_avg, 0, sizeof(tuning->mut_offset_ph_param.split_avg));
    return 0;
}

// There is one split delay for the whole second half, so a single value is loaded and not one per
// block.
int mutual_offset_split_phase_init_best(tsc_op_mode_s* m) {
    if (m != nullptr)
        st()->mut_offset_ph_param.best_split_phase =
            static_cast<uint16_t>(m->mc.offset_split_phase_delay);
    return 0;
}

int mutual_offset_split_phase_set(int16_t v) {
    // Passes no blocks at all, just the split delay, so each block's phase and amplitude are left
    // to the first-half item.
    const int r = chip->op_pt.set_mc_offset_waveform(nullptr, nullptr, 0, v);
    return FAILED("%s failed (%d)", "mutual_offset_split_phase_set", r);
}

int mutual_offset_split_phase_set_best() {
    const int r = chip->op_pt.set_mc_offset_waveform(
        nullptr, nullptr, 0, static_cast<int16_t>(st()->mut_offset_ph_param.best_split_phase));
    return FAILED("%s: failed to set default offset split phase (%d)",
                  "mutual_offset_split_phase_set_best", r);
}

int mutual_offset_split_phase_process(zrk_inspection_context* ctx, int16_t* image, int16_t v) {
    mut_offset_phase_sensor_param_t& p = st()->mut_offset_ph_param;
    const uint16_t tx = chip->config.inusecfg.tx_count;
    // The boundary is the last receiver, for example 31 with 32 channels, so all receivers fall
    // into one group and yield one average.
    uint16_t boundary = static_cast<uint16_t>(rx_channels() - 1);
    const sensor_group_param g = rx_groups(1, &boundary, 32, p.outer_channel_map_ptr,
                                           static_cast<uint16_t>(tx - second_half()), tx);
    // The range starts at 0, so the value is used as the column directly, without the base of 16
    // the first half needs.
    return measure(ctx, g, image, p.split_avg, v, v);
}

int mutual_offset_split_phase_summarize(zrk_inspection_context* ctx) {
    mut_offset_phase_sensor_param_t& p = st()->mut_offset_ph_param;
    // Takes the same extreme as the first half. The column found is already the delay, so it is
    // stored without conversion.
    group_find_max_min(&p.best_split_phase, nullptr, p.split_avg, 1, 32, false);
    return print_best(ctx, &p.best_split_phase, 1, p.split_avg, 32);
}
