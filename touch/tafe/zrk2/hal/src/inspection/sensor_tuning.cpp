// Sensor tuning engine (inspection 2): the arguments and the item mask, the
// channel maps the items average over, and the sweep: each selected item in
// bit order, every value of its range measured on one frame (or the average
// of `iteration` frames), then its best values; at the end every item's best
// values are programmed and the scan mode is given back.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"
#include "inspection_report.h"
#include "sensor_tuning_items.h"

namespace {

// Passed with each code by trace(), so a trace entry is identified by this number together with
// the code; codes need to differ within this file only.
constexpr uint8_t kTraceFile = 5;
// Marks a map entry without a frame index. Every byte of it is 0xFF, which is why the byte maps
// below can be filled with memset.
constexpr uint8_t kUnused = 0xFF;
// Both frequency limits are inclusive: 250 and 4000 are accepted, 249 and 4001 are rejected.
constexpr uint16_t kMinFrequency = 250;
constexpr uint16_t kMaxFrequency = 4000;
// Upper bound for the frames averaged per sweep value; 100 itself is still accepted.
constexpr uint16_t kMaxIteration = 100;
// Keeps bits 0 to 9 of the requested mask. Higher bits are dropped silently, so a request with
// nothing but higher bits counts as an empty one.
constexpr uint16_t kItemBits = 0x3FF;
constexpr uint16_t kSelfBits =
    SELF_COARSE_FINE_DAC_TUNING | SELF_COARSE_FINE_DAC_RA_TUNING | SELF_COARSE_FINE_DAC_RB_TUNING;
constexpr uint16_t kRowBits = SELF_COARSE_FINE_DAC_RA_TUNING | SELF_COARSE_FINE_DAC_RB_TUNING;
// 1.7 seconds, spent once per sensor_tuning_init() when the sensor has a self-capacitance mode,
// whether or not a self-capacitance item is selected.
constexpr uint32_t kSelfCapSettleUs = 1700000;
// Upper bound in samples for every loop and row calculation on the scratch and average images; a
// larger frame is cut to this size.
constexpr uint32_t kScratchSamples = 2240;

void trace(uint16_t code) {
    KytDebugTrace(KYT_AREA_AFE, kTraceFile, code);
}

// The cap of 32 matches the local 32-entry arrays that are indexed or handed on by receiver, such
// as `combined` in build_channel_maps().
uint16_t rx_channels() {
    const uint16_t n = chip->limits.rx_max_count;
    return n < 32 ? n : 32;
}
// The cap of 64 matches the 64-entry `combined` array for TX lines in build_channel_maps().
uint16_t tx_channels() {
    const uint16_t n = chip->limits.tx_max_count;
    return n < 64 ? n : 64;
}
// Limits the button loops to the size of the per-button arrays, whatever count the configuration
// carries.
uint16_t button_count() {
    const uint16_t n = sensor_config.button.count;
    return n < SENSOR_MAX_BUTTONS ? n : SENSOR_MAX_BUTTONS;
}

// Takes the result of insp_append(): an append error is passed on unchanged and without the log
// line, a successful append becomes 1. The caller therefore gets a non-zero result either way.
int reject(int appended) {
    if (appended != 0) return appended;
    TLOG(TOUCH_LOG_ERR, "%s: Invalid sensor tuning arguments", "sensor_tuning_config");
    trace(97);
    return 1;
}

// Without split routing the second-half items are dropped even if requested. With it, each
// first-half item pulls in its second half: a request for MUTUAL_CORR_PHASE_TUNING alone comes
// back with MUTUAL_CORR_PHASE_B_TUNING added. A second half requested by itself is kept and does
// not pull in the first.
uint16_t trim_split(uint16_t mask) {
    if (!split_route)
        return static_cast<uint16_t>(mask &
                                     ~(MUTUAL_CORR_PHASE_B_TUNING | MUTUAL_OFFSET_SPLIT_TUNING));
    if (mask & MUTUAL_CORR_PHASE_TUNING) mask |= MUTUAL_CORR_PHASE_B_TUNING;
    if (mask & MUTUAL_OFFSET_PHASE_TUNING) mask |= MUTUAL_OFFSET_SPLIT_TUNING;
    return mask;
}

// Besides reducing the mask, this stores the scan mode and the pause count in `t`; init, run,
// complete and the test interrupt all decide by them, so config has to run first. A chip without
// the query function is treated as unsupported.
uint16_t trim_self_cap(uint16_t mask, sensor_tuning_t& t) {
    int mode = chip->scan.get_self_cap_scan_mode != nullptr ? chip->scan.get_self_cap_scan_mode()
                                                            : E_SELF_CAP_UNSUPPORTED;
    // Both counts start from zero here, so the modes that set no pause count below leave run's
    // wrap-around switched off.
    t.self_cap_curr_pause_cnt = 0;
    t.self_cap_pause_cnts = 0;
    switch (mode) {
        case E_SELF_CAP_UNSUPPORTED:
            mask &= static_cast<uint16_t>(~kSelfBits);
            break;
        case E_SELF_CAP_1D_COL_NODRIVE:
        case E_SELF_CAP_2D_COL_DRIVE_ONLY:
            // These modes scan columns only, so the two row items go and the column item stays if
            // it was requested.
            mask &= static_cast<uint16_t>(~kRowBits);
            break;
        case E_SELF_CAP_2D_ROWAB_DRIVE_ONLY:
            // The row-only mode is the reverse: the column item goes, and one pause is expected
            // per frame cycle.
            mask &= static_cast<uint16_t>(~SELF_COARSE_FINE_DAC_TUNING);
            t.self_cap_pause_cnts = 1;
            break;
        case E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE:
            // Columns and rows are both scanned, so no item is removed and the pause counter wraps
            // after two.
            t.self_cap_pause_cnts = 2;
            break;
        default:
            TLOG(TOUCH_LOG_ERR,
                 "%s: Unrecognized self cap mode received (%d). Defaulting to self cap "
                 "unsupported",
                 "sensor_tuning_config", mode);
            // The unknown number is replaced before it is stored, so later comparisons with
            // E_SELF_CAP_UNSUPPORTED hold and init skips the self-capacitance setup.
            mode = E_SELF_CAP_UNSUPPORTED;
            mask &= static_cast<uint16_t>(~kSelfBits);
            break;
    }
    // Stored for the unsupported case too, so a mode left from an earlier session cannot linger.
    t.self_cap_scan_mode = static_cast<e_self_cap_scan_mode>(mode);
    return mask;
}

// The buttons' TX phase item runs whenever the buttons have a TX phase group
// of their own, and only then. A controller with fewer than five TX phase
// groups has no slot for the buttons' phase: the item cannot be programmed.
uint16_t decide_button_tx_phase(uint16_t mask) {
    // The caller's own choice for this bit is discarded first; the conditions below alone decide
    // it.
    mask &= static_cast<uint16_t>(~MUTUAL_TX_PHASE_0D_TUNING);
    if (!find_free_phase_group(nullptr, nullptr, 5, false)) return mask;
    if (sensor_config.button.count == 0 || chip->limits.tx_phase_delay_count < 5) return mask;
    // This can turn an empty mask into a valid one: a request whose items were all trimmed still
    // runs if the buttons need their phase tuned. The empty check in sensor_tuning_config() comes
    // after this for that reason.
    mask |= MUTUAL_TX_PHASE_0D_TUNING;
    TLOG(TOUCH_LOG_MED, "%s: Tx phase 0D tuning added to the mask (%d)", "sensor_tuning_config",
         mask);
    return mask;
}

// Each map is indexed by controller channel and gives the channel's index in the frame, or
// kUnused. The items choose among them to average over 2D channels, button channels or both, so a
// wrong entry shifts samples into the wrong group without any error.
void build_channel_maps(sensor_tuning_t& t) {
    const uint16_t rx_n = rx_channels(), tx_n = tx_channels(), buttons = button_count();
    const sensor_button_s& b = sensor_config.button;
    memset(t.rx_mapping_only_button, kUnused, sizeof(t.rx_mapping_only_button));
    memset(t.button_rx_mapping, kUnused, sizeof(t.button_rx_mapping));
    // Group indexes are signed bytes; -1 means no correlator group was found for that button.
    memset(t.button_rx_grp_indx, -1, sizeof(t.button_rx_grp_indx));
    memset(t.tx_mapping, kUnused, sizeof(t.tx_mapping));
    memset(t.button_tx_mapping, kUnused, sizeof(t.button_tx_mapping));
    // This plain copy stands unless the buttons have a TX line of their own, in which case it is
    // rebuilt below with shifted indexes.
    for (uint16_t i = 0; i < tx_n; ++i) t.tx_mapping[i] = sensor_config.info.tx_mapping[i];
    // Starting values for a frame without separate button channels: the 2D area begins at index 0
    // and there is no button index.
    t.tx_index_2d = 0;
    t.tx_index_0d = kUnused;
    t.rx_index_2d = 0;
    t.rx_index_0d = kUnused;
    // Without dedicated button receivers all three RX maps equal the 2D map, and
    // rx_mapping_only_button stays entirely unused from the fill above. The button group indexes
    // stay at -1.
    if (b.dedicated_rx != 1 || b.count == 0) {
        memcpy(t.rx_mapping, sensor_config.info.rx_mapping, rx_n);
        memcpy(t.rx_mapping_only_2D, sensor_config.info.rx_mapping, rx_n);
        memcpy(t.rx_mapping_with_2Dmute, sensor_config.info.rx_mapping, rx_n);
        return;
    }
    if (b.dedicated_tx == 1) {
        uint16_t combined[64];
        // Combined entries are 16 bits wide, so their unused mark is 0xFFFF and not the byte value
        // kUnused.
        for (uint16_t& w : combined) w = 0xFFFF;
        zrk_com_get_combined_tx_mapping(combined);
        zrk_com_get_button_tx_index(combined, t.button_tx_mapping, true);
        t.tx_index_2d = zrk_com_get_2D_start_index(combined, static_cast<u8>(tx_n));
        t.tx_index_0d = zrk_com_get_0D_start_index(combined, static_cast<u8>(tx_n));
        // The earlier unshifted copy has to go, or lines without a new index would keep an old
        // one.
        memset(t.tx_mapping, kUnused, sizeof(t.tx_mapping));
        // Button lines are entered before the 2D lines, so a line that appears in both ends up
        // with its 2D index.
        for (uint16_t k = 0; k < buttons; ++k)
            if (b.tx_mapping[k] < tx_n) t.tx_mapping[b.tx_mapping[k]] = t.button_tx_mapping[k];
        // 2D indexes move up by the start of the 2D area in the combined frame: with tx_index_2d
        // at 1, the line that was index 0 becomes 1 and index 5 becomes 6.
        for (uint16_t i = 0; i < tx_n; ++i)
            if (sensor_config.info.tx_mapping[i] != kUnused)
                t.tx_mapping[i] =
                    static_cast<uint8_t>(sensor_config.info.tx_mapping[i] + t.tx_index_2d);
    }
    // The receivers get the same treatment as the TX lines: combined map first, then start
    // indexes, then the shifted channel map.
    uint16_t combined[32];
    for (uint16_t& w : combined) w = 0xFFFF;
    zrk_com_get_combined_rx_mapping(combined);
    zrk_com_get_button_rx_index(combined, t.button_rx_mapping);
    t.rx_index_2d = zrk_com_get_2D_start_index(combined, static_cast<u8>(rx_n));
    t.rx_index_0d = zrk_com_get_0D_start_index(combined, static_cast<u8>(rx_n));
    memset(t.rx_mapping, kUnused, sizeof(t.rx_mapping));
    // A button channel beyond the controller's receivers has no place in
    // the maps: it is left out everywhere.
    for (uint16_t k = 0; k < buttons; ++k)
        if (b.rx_mapping[k] < rx_n) t.rx_mapping[b.rx_mapping[k]] = t.button_rx_mapping[k];
    // Written after the button channels, so a receiver used by both the panel and a button carries
    // its 2D index here, while rx_mapping_only_button below still gets the button index.
    for (uint16_t c = 0; c < rx_n; ++c)
        if (sensor_config.info.rx_mapping[c] != kUnused)
            t.rx_mapping[c] =
                static_cast<uint8_t>(sensor_config.info.rx_mapping[c] + t.rx_index_2d);
    for (uint16_t k = 0; k < buttons; ++k)
        if (b.rx_mapping[k] < rx_n)
            t.rx_mapping_only_button[b.rx_mapping[k]] = t.button_rx_mapping[k];
    // Derived from the finished rx_mapping so it carries the same shift; button receivers are then
    // struck out, including any that also serve the panel.
    memcpy(t.rx_mapping_only_2D, t.rx_mapping, rx_n);
    for (uint16_t k = 0; k < buttons; ++k)
        if (b.rx_mapping[k] < rx_n) t.rx_mapping_only_2D[b.rx_mapping[k]] = kUnused;
    // The search covers at most four groups, the limit the correlation items use too.
    const uint16_t groups = chip->limits.correlation_phase_delay_count < 4
                                ? chip->limits.correlation_phase_delay_count
                                : 4;
    for (uint16_t k = 0; k < buttons; ++k) {
        if (b.rx_mapping[k] >= rx_n) continue;
        // A boundary is the last channel of its group, so the first boundary not below the channel
        // names the group. With boundaries 7, 15, 23 and 31, channel 9 fails against 7 and matches
        // 15, which gives group 1.
        for (uint16_t g = 0; g < groups; ++g)
            if (chip->limits.group_boundary.correlator[g] >= b.rx_mapping[k]) {
                t.button_rx_grp_indx[k] = static_cast<int8_t>(g);
                break;
            }
    }
    // Built in three steps: copy everything, blank each whole correlator group that holds a
    // button, then put the button channels back. What remains is the button receivers plus the 2D
    // receivers of groups without buttons.
    memcpy(t.rx_mapping_with_2Dmute, t.rx_mapping, rx_n);
    for (uint16_t k = 0; k < buttons; ++k) {
        const int8_t g = t.button_rx_grp_indx[k];
        if (g < 0) continue;
        // The group starts one past the previous boundary; group 0 has no predecessor and starts
        // at channel 0. In the example above group 1 runs from 8 to 15.
        const uint32_t first = g == 0 ? 0u : chip->limits.group_boundary.correlator[g - 1] + 1u;
        for (uint32_t c = first; c <= chip->limits.group_boundary.correlator[g] && c < rx_n; ++c)
            t.rx_mapping_with_2Dmute[c] = kUnused;
    }
    // Restoring needs its own loop after all blanking: two buttons may share a group, and blanking
    // for the second would wipe the first one's restored entry.
    for (uint16_t k = 0; k < buttons; ++k)
        if (b.rx_mapping[k] < rx_n)
            t.rx_mapping_with_2Dmute[b.rx_mapping[k]] = t.rx_mapping[b.rx_mapping[k]];
}

// Checks the request, reduces the mask to what this sensor can tune and prepares the channel maps.
// It touches no scan settings; sensor_tuning_init() does that from the values left in the context
// and in g_sensor_tuning.
int sensor_tuning_config(zrk_inspection_context* c, const int32_t* args, int arg_length, char* out,
                         int out_size) {
    if (c == nullptr || out == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: null context or output\n", "sensor_tuning_config");
        trace(81);
        return AFE_HAL_EDATA;
    }
    // The output buffer is set before the arguments are checked, because each rejection below
    // appends its reason to it.
    c->output = out;
    // A negative size becomes 0 instead of wrapping to a huge unsigned one.
    c->output_size = out_size > 0 ? static_cast<uint32_t>(out_size) : 0u;
    c->output_offset = 0;
    // The order is frequency, item mask and, optionally, iteration count.
    if ((arg_length != 2 && arg_length != 3) || args == nullptr) {
        trace(82);
        return reject(insp_append(c, "Invalid argument size\n"));
    }
    c->frequency = static_cast<uint16_t>(args[0]);
    c->mask = static_cast<uint16_t>(args[1]);
    // With two arguments the context keeps whatever iteration count it already holds.
    if (arg_length == 3) c->iteration = static_cast<uint16_t>(args[2]);
    if (c->frequency < kMinFrequency || c->frequency > kMaxFrequency)
        return reject(insp_append(c, "Frequency out of range\n"));
    // There is no lower limit: 0 and 1 both mean one frame per value, since averaging starts at 2.
    if (c->iteration > kMaxIteration)
        return reject(insp_append(c, "Iteration above %u\n", static_cast<unsigned>(kMaxIteration)));
    sensor_tuning_t& t = g_sensor_tuning;
    uint16_t mask = static_cast<uint16_t>(c->mask & kItemBits);
    mask = trim_split(mask);
    mask = trim_self_cap(mask, t);
    mask = decide_button_tx_phase(mask);
    // From here on the context holds the reduced mask. It decides which items are enabled and the
    // order in which process moves from one to the next.
    c->mask = mask;
    if (mask == 0) return reject(insp_append(c, "No tuning items selected\n"));
    build_channel_maps(t);
    return AFE_HAL_OK;
}

// The context's state holds the item's bit, not its position in the table. A state that is no
// item's bit gives null, and both run and process report that as an error.
sensor_tuning_item* current_item(const zrk_inspection_context* c) {
    for (sensor_tuning_item& it : tuning_items)
        if (it.id == c->state) return &it;
    return nullptr;
}

// Guards enabling, updating and disabling the pause test mode alike, so the three stay matched
// within a session.
bool drives_rows(e_self_cap_scan_mode m) {
    return m == E_SELF_CAP_2D_ROWAB_DRIVE_ONLY || m == E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE;
}

// Whether the sensor scans the electrodes of self-capacitance item `id`:
// the columns in modes 1, 2 and 4, the rows in modes 3 and 4.
bool scans_electrodes(e_self_cap_scan_mode m, uint16_t id) {
    // Any other id is taken for a row item, so callers have to pass one of the three
    // self-capacitance bits.
    if (id == SELF_COARSE_FINE_DAC_TUNING)
        return m == E_SELF_CAP_1D_COL_NODRIVE || m == E_SELF_CAP_2D_COL_DRIVE_ONLY ||
               m == E_SELF_CAP_2D_COL_DRIVE_ROWAB_DRIVE;
    return drives_rows(m);
}

// Results are combined with OR, so a failing step does not stop the later ones and the return
// value shows that something failed, not which step.
int sensor_tuning_init(zrk_inspection_context* c) {
    sensor_tuning_t& t = g_sensor_tuning;
    g_sensor_tuning_ptr = &t;
    // Has to be read before the tuning parameters replace the mode in use;
    // sensor_tuning_complete() gives this value back.
    t.prev_scan_mode = chip->config.get_inuse_scan_mode();
    chip->config.update_inuse_param(ZRK_TUNING_SCAN);
    const uint16_t f1f2 = tsc_config.mc.f1f2 != 0 ? tsc_config.mc.f1f2 : 2;
    int r = chip->op_pt.set_mc_frequency(c->frequency, f1f2);
    // The optimal cycle needs both a configured integration time and chip support; in every other
    // case a fixed cycle setting of 7 is used.
    const uint16_t intg = sensor_config.info.noise_scan_intg_time;
    if (intg != 0 && chip->test.set_mc_optimal_cycle != nullptr) {
        TLOG(TOUCH_LOG_MED, "%s: Setting optimal (Mut) integration cycle for freq (%d)",
             "sensor_tuning_init", c->frequency);
        r |= chip->test.set_mc_optimal_cycle(intg);
    } else {
        r |= chip->op_pt.set_mc_cycle(7);
    }
    r |= chip->op_pt.set_mc_gain_selection(1);
    if (t.self_cap_scan_mode != E_SELF_CAP_UNSUPPORTED) {
        // The self-capacitance front end settles before it takes settings.
        chip->access.chip.delay(kSelfCapSettleUs);
        const sensor_op_mode_sc_s& sc = sensor_config.op_mode.sc;
        r |= chip->op_pt.set_sc_frequency(c->frequency);
        r |= chip->op_pt.set_sc_cycle(static_cast<u8>(sc.cycle & 0xFF));
        r |= chip->op_pt.set_sc_gain_selection(sc.gsel);
        // Without an operating mode there are no waveform values to program, so this step is
        // skipped.
        if (op_mode != nullptr)
            r |= chip->op_pt.set_sc_offset_waveform(op_mode->sc.rx.offset_phase_delays,
                                                    op_mode->sc.rx.offset_amplitude);
        uint16_t gain[32], offset[32];
        // The chip call gets local copies of the 32 gains and 32 offsets, 64 bytes each.
        memcpy(gain, sc.rx.gain, sizeof(gain));
        memcpy(offset, sc.rx.offset, sizeof(offset));
        r |= chip->op_pt.set_sc_gain_offset(gain, offset, 1, chip->limits.rx_max_count);
    }
    // Single shot, because each call of sensor_tuning_run() sets a value and then starts one scan
    // for it.
    r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_SINGLE_SHOT, true);
    // Every item is prepared, selected or not: start_item() and sensor_tuning_complete() also
    // program the best values of items that are not swept, and init_best supplies those from the
    // operating mode.
    for (sensor_tuning_item& it : tuning_items) {
        it.tuned = false;
        it.supported_in_chip = true;
        it.val = it.init_val;
        it.enabled = (it.id & c->mask) != 0;
        (void)it.init(&t);
        (void)it.init_best(op_mode);
    }
    // The three items share the controller's DACs: one whose electrodes the
    // sensor does not scan would put its defaults over a tuned item's best
    // values at completion, so it is neither set nor given its best values.
    for (sensor_tuning_item& it : tuning_items)
        if ((it.id & kSelfBits) && !scans_electrodes(t.self_cap_scan_mode, it.id))
            it.supported_in_chip = false;
    // Zero tells run that the first item still needs start_item().
    c->sub_state = 0;
    c->state = find_least_significant_bit(c->mask);
    if (drives_rows(t.self_cap_scan_mode) && chip->test.enable_afe_test_mode != nullptr)
        r |= chip->test.enable_afe_test_mode(&t, E_AFE_TEST_SELF_CAP_2D_PAUSE);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: failed to initialize sensor tuning (%d)", "sensor_tuning_init", r);
        trace(17);
    }
    return r;
}

// Brings the front end to a known state before an item's sweep. Items still waiting get their
// first value, finished and unselected ones their best values, so a sweep builds on the results of
// those before it. If two items are selected and the first is done, the second is measured with
// the first one's best values in place, except where its own init overrides them.
int start_item(zrk_inspection_context* c, sensor_tuning_item& item) {
    static const char kFn[] = "sensor_tuning_run";
    TLOG(TOUCH_LOG_MED, "%s: tuning %s", kFn, item.name);
    for (unsigned i = 0; i < SENSOR_TUNING_ITEM_COUNT; ++i) {
        sensor_tuning_item& it = tuning_items[i];
        if (!it.supported_in_chip) continue;
        const int r = it.enabled && !it.tuned ? it.set(it.init_val) : it.set_best();
        // A failure here is logged and the loop goes on; only the item's own init and the title
        // can stop the start.
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: problem setting up mode %u", kFn, i);
            trace(34);
        }
    }
    if (item.init != nullptr) {
        // Has to follow the loop, because it overrides some of what the loop programmed: the TX
        // phase item, for example, sets the correlation phases and the offset amplitude to 0. It
        // also clears that item's step table right before the sweep.
        const int r = item.init(&g_sensor_tuning);
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: failed to initialize sensor tuning run (%d)", kFn, r);
            trace(35);
            return r;
        }
    }
    const int r = print_tuning_title(c, item.name);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: failed to print sensor tuning title (%d)", kFn, r);
        trace(36);
    }
    return r;
}

// Handles one frame per call: start the item if needed, program the current value, start the scan.
// sensor_tuning_process() takes the frame and decides whether the value advances.
int sensor_tuning_run(zrk_inspection_context* c) {
    sensor_tuning_t& t = g_sensor_tuning;
    sensor_tuning_item* item = current_item(c);
    if (item == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: couldn't select sensor tuning module", "sensor_tuning_run");
        trace(33);
        return AFE_HAL_EOTHER;
    }
    if (c->sub_state == 0) {
        const int r = start_item(c, *item);
        // sub_state is still 0 here, so the next call tries to start the same item again.
        if (r != 0) return r;
    }
    // Counts frames from 1 within the item, which the averaging in process relies on.
    c->sub_state = static_cast<uint16_t>(c->sub_state + 1);
    // The value is programmed again for each frame, including the repeats that are averaged.
    int r = item->set(item->val);
    // The zero test prevents a division by zero in modes without pauses. With two pauses per cycle
    // the counter goes 0, 1, 2 and is put back to 0 here, while a count of 1 is left alone.
    if (t.self_cap_pause_cnts != 0 && t.self_cap_curr_pause_cnt % t.self_cap_pause_cnts == 0)
        t.self_cap_curr_pause_cnt = 0;
    r |= chip->scan.start_scan(true);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: failed to start sensor tuning run (%d)", "sensor_tuning_run", r);
        trace(37);
    }
    return r;
}

// Process calls this for averaged frames alone; with an iteration count of 0 or 1 the frame goes
// to the item without these corrections.
void correct_averaged_frame() {
    const zrk_sensor_config& d = chip->config.display2d;
    const uint8_t rows = static_cast<uint8_t>(d.tx_count);
    const uint8_t cols = static_cast<uint8_t>(d.rx_count);
    // Rows are spaced by the in-use receiver count, which can exceed the 2D column count when the
    // frame also has button columns; `first` skips to the first 2D column.
    const uint8_t stride = static_cast<uint8_t>(chip->config.inusecfg.rx_count);
    const uint8_t first = g_sensor_tuning.rx_index_2d;
    // The rows must lie inside the scratch image.
    if (uint32_t{first} + uint32_t{rows} * stride > kScratchSamples || cols > stride) return;
    // Flipping comes before the ignore mask, so the mask is laid over columns already in their
    // flipped order. Fewer than two columns leave nothing to flip.
    if (chip->config.flip_rx_enable && rows != 0 && cols >= 2)
        sensor_tuning_flip_rx_axis(afe_test_scratch_img, rows, cols, stride, first);
    if (sensor_config.post_proc.ignore_matrix_enable && rows != 0 && cols != 0)
        sensor_tuning_apply_ignore_mask(afe_test_scratch_img, afe_test_scratch_img,
                                        sensor_config.post_proc.ignore_panel_matrix, true, rows,
                                        stride, cols, first);
}

// Collects frames until a value has its average, lets the item evaluate it, then moves to the next
// value and, past the last one, to the next item. Errors return before the value advances, so a
// failed measurement does not skip a value.
int sensor_tuning_process(zrk_inspection_context* c, int16_t* image) {
    static const char kFn[] = "sensor_tuning_process";
    if (image == nullptr) return AFE_HAL_EDATA;
    const uint32_t n = frame_data_size < kScratchSamples ? frame_data_size : kScratchSamples;
    chip->frame_process.deconvolve(afe_test_scratch_img, image);
    if (c->iteration >= 2) {
        // With an iteration count of 4, frames 1, 2 and 3 give 1, 2 and 3 and return early; frame
        // 4 gives 0 and completes the average. Frame 5 gives 1 again and clears the sums for the
        // next value.
        const uint16_t k = static_cast<uint16_t>(c->sub_state % c->iteration);
        if (k == 1) memset(afe_test_avg_img, 0, sizeof(afe_test_avg_img));
        for (uint32_t i = 0; i < n; ++i) afe_test_avg_img[i] += afe_test_scratch_img[i];
        // frame_complete is not set on this path, so a partly averaged value is not announced as a
        // finished frame.
        if (k != 0) return AFE_HAL_OK;
        for (uint32_t i = 0; i < n; ++i)
            afe_test_scratch_img[i] = static_cast<int16_t>(afe_test_avg_img[i] / c->iteration);
        correct_averaged_frame();
    }
    sensor_tuning_item* item = current_item(c);
    if (item == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: couldn't select sensor tuning module", kFn);
        trace(65);
        return AFE_HAL_EOTHER;
    }
    // The value passed on is the one run programmed for this frame, so it must not change between
    // the two calls.
    int r = item->process(c, afe_test_scratch_img, item->val);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: couldn't process sensor tuning data (%d)", kFn, r);
        trace(66);
        return r;
    }
    item->val = static_cast<int16_t>(item->val + 1);
    // max_val is part of the range: a sweep from 0 to 31 measures 32 values and ends when val
    // reaches 32.
    if (item->val > item->max_val) {
        r = item->summarize(c);
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: couldn't summarize sensor tuning results (%d)", kFn, r);
            trace(67);
            return r;
        }
        // From now on start_item() programs this item's best values instead of its first value.
        item->tuned = true;
        c->state = find_next_bit(c->mask, c->state);
        // Makes the next run call start_item() for the new item.
        c->sub_state = 0;
    }
    // The caller's image is replaced by the frame the item was given, averaged and corrected if
    // that applied.
    memcpy(image, afe_test_scratch_img, n * sizeof(int16_t));
    c->frame_complete = true;
    return AFE_HAL_OK;
}

// Unselected items are included, with the values init_best loaded. A failing set_best is logged
// but not returned; the result covers the test mode and the scan mode alone.
int sensor_tuning_complete(zrk_inspection_context*) {
    sensor_tuning_t& t = g_sensor_tuning;
    for (unsigned i = 0; i < SENSOR_TUNING_ITEM_COUNT; ++i) {
        sensor_tuning_item& it = tuning_items[i];
        if (!it.supported_in_chip) continue;
        if (it.set_best() != 0) {
            TLOG(TOUCH_LOG_ERR, "%s: problem setting up mode %u", "sensor_tuning_complete", i);
            trace(49);
        }
    }
    int r = 0;
    if (drives_rows(t.self_cap_scan_mode) && chip->test.disable_afe_test_mode != nullptr)
        r |= chip->test.disable_afe_test_mode(&t, E_AFE_TEST_SELF_CAP_2D_PAUSE);
    // The saved parameters are put back before free-running scans begin, so that those scans do
    // not start with the tuning ones.
    chip->config.update_inuse_param(t.prev_scan_mode);
    r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_FREE_RUN, true);
    return r;
}

// Advances the pause test mode and counts the pause. The counter is what sensor_tuning_run()
// wraps; outside a row-driving mode the interrupt is refused with 1 and nothing is counted.
int sensor_tuning_process_afe_testint(zrk_inspection_context*) {
    sensor_tuning_t& t = g_sensor_tuning;
    if (!drives_rows(t.self_cap_scan_mode) || chip->test.update_afe_test_mode == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: Incorrectly received afe test interrupt in self cap mode %d",
             "sensor_tuning_process_afe_testint", static_cast<int>(t.self_cap_scan_mode));
        trace(114);
        return 1;
    }
    const int r = chip->test.update_afe_test_mode(&t, E_AFE_TEST_SELF_CAP_2D_PAUSE);
    // Counted whatever the update returned, as its result is dropped and 0 is reported.
    t.self_cap_curr_pause_cnt = static_cast<uint8_t>(t.self_cap_curr_pause_cnt + 1);
    (void)r;
    return 0;
}

}  // namespace

sensor_tuning_t g_sensor_tuning;
// Each mutual item's init points this at the structure it was given, and its other functions reach
// their state through it.
sensor_tuning_t* g_sensor_tuning_ptr = &g_sensor_tuning;

// `best` is separate from `record` so that two rows can share one pair of best-value functions, as
// the two TX phase rows do. The zero in .val is a placeholder: sensor_tuning_init() sets it to
// init_val.
#define SENSOR_TUNING_ITEM(record, bit, title, first, last, best)                               \
    {                                                                                           \
        .id = bit, .name = title, .val = 0, .init_val = first, .max_val = last, .tuned = false, \
        .enabled = false, .supported_in_chip = false, .init_best = best##_init_best,            \
        .set_best = best##_set_best, .init = record##_init, .set = record##_set,                \
        .process = record##_process, .summarize = record##_summarize                            \
    }

// Row order matters where rows write the same settings, because start_item() and complete go from
// top to bottom. The offset phase row programs a split delay of 0, and the split row after it then
// puts its own delay in place. The ranges are inclusive and have to fit the step tables: 0 to 127
// needs 128 columns.
sensor_tuning_item tuning_items[SENSOR_TUNING_ITEM_COUNT] = {
    SENSOR_TUNING_ITEM(mutual_offset_cap, MUTUAL_OFFSET_CAP_TUNING, "LNA Offset", 0, 31,
                       mutual_offset_cap),
    SENSOR_TUNING_ITEM(mutual_tx_phase, MUTUAL_TX_PHASE_TUNING, "TX phase delay", 0, 31,
                       mutual_tx_phase),
    SENSOR_TUNING_ITEM(mutual_corr_phase, MUTUAL_CORR_PHASE_TUNING, "Correlation phase delay", 0,
                       127, mutual_corr_phase),
    SENSOR_TUNING_ITEM(mutual_corr_phase_b, MUTUAL_CORR_PHASE_B_TUNING,
                       "Second half correlation phase delay", 0, 127, mutual_corr_phase_b),
    SENSOR_TUNING_ITEM(mutual_offset_phase, MUTUAL_OFFSET_PHASE_TUNING, "Offset phase delay", -16,
                       15, mutual_offset_phase),
    SENSOR_TUNING_ITEM(mutual_offset_split_phase, MUTUAL_OFFSET_SPLIT_TUNING,
                       "Second half offset phase delay", 0, 31, mutual_offset_split_phase),
    SENSOR_TUNING_ITEM(self_coarse_fine_dac, SELF_COARSE_FINE_DAC_TUNING,
                       "LNA Self Coarse Fine DAC", 0, 127, self_coarse_fine_dac),
    SENSOR_TUNING_ITEM(self_coarse_fine_dac_ra, SELF_COARSE_FINE_DAC_RA_TUNING,
                       "LNA Self Coarse Fine DAC for Row A", 0, 127, self_coarse_fine_dac_ra),
    SENSOR_TUNING_ITEM(self_coarse_fine_dac_rb, SELF_COARSE_FINE_DAC_RB_TUNING,
                       "LNA Self Coarse Fine DAC for Row B", 0, 127, self_coarse_fine_dac_rb),
    SENSOR_TUNING_ITEM(mutual_tx_phase_0D, MUTUAL_TX_PHASE_0D_TUNING, "TX phase delay 0D", 0, 31,
                       mutual_tx_phase),
};

// The hooks depend on each other: config fills the mask, scan mode and maps, init saves the old
// scan mode and programs the chip, run and process alternate per frame, and complete undoes init.
extern "C" const zrk_inspection_item sensor_tuning = {
    .config = sensor_tuning_config,
    .init = sensor_tuning_init,
    .run = sensor_tuning_run,
    .process = sensor_tuning_process,
    .complete = sensor_tuning_complete,
    .process_afe_testint = sensor_tuning_process_afe_testint,
};
