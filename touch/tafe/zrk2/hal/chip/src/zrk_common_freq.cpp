// Frequency search and hop of the chip module: noise sensing at each
// candidate operating point, the switch to the chosen one, and the cycle
// count that fills an integration time.
//
// The caller (the AFE HAL, command mutex held) chooses the operating point;
// these operations apply the index they are given and never read an
// operating point outside the configured table.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"

namespace {

constexpr uint8_t kTraceFile = 16;
constexpr u16 kDefaultF1F2 = 2;  // a configured 0 means 2
constexpr u16 kScanGain = 15;    // every candidate is measured at the same gain
constexpr u16 kCycleMask = 0xFF;
constexpr u32 kUsPerSecond = 1000000u;
constexpr uint64_t kNsPerUs = 1000u;
constexpr uint64_t kConversionNsPerRx = 1200u;
constexpr uint64_t kTicksPerMhzSecond = 3200u;  // oscillator ticks per kHz per second / 1000
constexpr uint64_t kNsPerSecond = 1000000000u;
constexpr uint64_t kCycleOverhead = 2;
constexpr unsigned kCycleShift = 5;

u16 f1f2() {
    return tsc_config.mc.f1f2 != 0 ? tsc_config.mc.f1f2 : kDefaultF1F2;
}

u16 clamp16(u32 v) {
    return static_cast<u16>(v > UINT16_MAX ? UINT16_MAX : v);
}

// Operating points the table really holds.
size_t point_count() {
    const size_t n = common_param.op_modes_count;
    return n < TSC_MAX_OP_MODES ? n : TSC_MAX_OP_MODES;
}

size_t rx_channels() {
    const i16 n = common_param.tsc_rx_max;
    return n <= 0
               ? 0
               : (static_cast<size_t>(n) < SENSOR_MAX_RX ? static_cast<size_t>(n) : SENSOR_MAX_RX);
}

// Logs a failure with its trace record; -1.
int fail(const char* text) {
    TLOG(TOUCH_LOG_ERR, "%s", text);
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    return -1;
}

// Interrupt off and watchdog stopped around a reconfiguration; the stop's
// result.
int stop_for_change() {
    chip->access.chip.disable_irq();
    stop_timer();
    return chip->scan.stop_scan();
}

u16 interval_of(const tsc_op_mode_s& m) {
    return clamp16(chip->op_pt.get_scan_interval(common_param.Curr_ScanFreq, m.mc.cycle));
}

// What the driver reports with each frame once a point is in force.
void report_point(size_t index, bool searching) {
    sAfeContext* c = pAfeCtx;
    if (c == nullptr || op_mode == nullptr) return;
    c->frequency_scan = searching;
    c->op_pt_index = static_cast<u16>(index);
    c->burst_freq = common_param.Curr_ScanFreq;
    c->int_time = interval_of(*op_mode);
    const u16 rate = chip->scan.active_scan_rate;
    if (rate != 0) c->scan_interval = static_cast<u16>(kUsPerSecond / rate);
}

void take_point(size_t index) {
    op_mode = &tsc_config.op_modes[index];
    common_param.Curr_ScanFreq = op_mode->mc.frequency;
}

void record_point(size_t index) {
    Best_freq_Index = static_cast<int16_t>(index);
    common_param.Prev_freq_Index = static_cast<i16>(index);
    common_param.Old_ScanFrequency = common_param.Curr_ScanFreq;
}

}  // namespace

int zrk_com_frequency_scan_init(void) {
    TLOG(TOUCH_LOG_MED, "[ZRK20X] zrk20x_frequency_scan_init : E");
    if (chip == nullptr) return -1;
    common_param.Old_ScanFrequency = common_param.Curr_ScanFreq;
    common_param.Prev_freq_Index = Best_freq_Index;
    int r = stop_for_change();
    chip->config.update_inuse_param(ZRK_NOISE_SCAN);
    r |= chip->test.set_noise_sense_mode(false);
    chip->access.chip.enable_irq();
    if (r != 0) return fail("[ZRK20X] failed to set register");
    if (pAfeCtx != nullptr) pAfeCtx->frequency_scan = true;
    TLOG(TOUCH_LOG_MED, "[ZRK20X] zrk20x_frequency_scan_init : X");
    return 0;
}

int zrk_com_frequency_scan(size_t index) {
    TLOG(TOUCH_LOG_MED, "[ZRK20X] zrk20x_frequency_scan : E");
    if (chip == nullptr || index >= point_count())
        return fail("zrk_com_frequency_scan: invalid index");
    take_point(index);
    u16 gains[SENSOR_MAX_RX];
    for (u16& g : gains) g = kScanGain;
    auto& o = chip->op_pt;
    int r = o.set_mc_frequency(op_mode->mc.frequency, f1f2());
    r |= o.set_mc_gain_selection(op_mode->mc.gsel);
    r |= o.set_mc_gain_offset(gains, op_mode->mc.offset, rx_channels());
    r |= o.set_mc_cycle(static_cast<u8>(op_mode->mc.cycle & kCycleMask));
    r |= chip->scan.start_scan(false);
    if (r != 0) return fail("[ZRK20X] zrk20x_frequency_scan failed");
    if (sAfeContext* c = pAfeCtx) {
        c->frequency_scan = true;
        c->op_pt_index = static_cast<u16>(index);
        c->burst_freq = common_param.Curr_ScanFreq;
        c->int_time = interval_of(*op_mode);
        c->scan_interval = c->int_time;
    }
    TLOG(TOUCH_LOG_MED, "[ZRK20X] zrk20x_frequency_scan : X");
    return 0;
}

int zrk_com_frequency_scan_complete(int index, zrk_param_bscan* bscan) {
    TLOG(TOUCH_LOG_MED, "[ZRK20X] zrk20x_frequency_scan_complete : E");
    if (chip == nullptr) return -1;
    const size_t count = point_count();
    const bool chosen = index >= 0 && static_cast<size_t>(index) < count;
    const int prev = common_param.Prev_freq_Index;
    // Without a valid choice the search ends on the point in force before it.
    const int applied = chosen ? index : prev;
    if (applied < 0 || static_cast<size_t>(applied) >= count)
        return fail("[ZRK20X] zrk20x_frequency_scan_complete failed");
    const size_t p = static_cast<size_t>(applied);
    take_point(p);
    zrk_update_scan_param(zrk_find_active_operating_class(p));
    TLOG(TOUCH_LOG_MED, "[ZRK20X] Old freq = %d, Current freq = %d",
         static_cast<int>(common_param.Old_ScanFrequency),
         static_cast<int>(common_param.Curr_ScanFreq));

    chip->config.update_inuse_param(ZRK_NORMAL_SCAN);
    int r = chip->op_pt.set(op_mode, true);
    // The list of the point applied, never of an index the table lacks.
    r |= chip->op_pt.set_bscan_list(p, bscan);
    r |= chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    r |= chip->scan.start_scan(true);
    if (r != 0) return fail("[ZRK20X] zrk20x_frequency_scan_complete failed");
    if (chosen) record_point(p);
    report_point(p, false);
    TLOG(TOUCH_LOG_MED, "[ZRK20X] zrk20x_frequency_scan_complete : X");
    return 0;
}

int zrk_com_frequency_hop(size_t index, zrk_param_bscan* bscan) {
    TLOG(TOUCH_LOG_MED, "[ZRK20X] zrk20x_frequency_hop : E");
    operating_class* cls = index < point_count() ? zrk_find_active_operating_class(index) : nullptr;
    if (chip == nullptr || cls == nullptr) return fail("zrk_com_frequency_hop: invalid index");
    take_point(index);
    int r = stop_for_change();
    zrk_update_scan_param(cls);
    r |= chip->op_pt.set(op_mode, false);
    r |= chip->op_pt.set_bscan_list(index, bscan);
    r |= chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    r |= chip->scan.start_scan(false);
    chip->access.chip.enable_irq();
    if (r != 0) return fail("[ZRK20X] zrk20x_frequency_hop failed");
    report_point(index, false);
    record_point(index);
    TLOG(TOUCH_LOG_MED, "[ZRK20X] zrk20x_frequency_hop : X");
    return 0;
}

int zrk_com_set_mc_optimal_cycle(u16 time_us) {
    if (chip == nullptr) return -1;
    const uint64_t conversion = uint64_t{sensor_config.info.rx_count} * kConversionNsPerRx;
    const uint64_t total = uint64_t{time_us} * kNsPerUs;
    if (conversion > total) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] %s received invalid input %u < %u",
             "zrk_com_set_mc_optimal_cycle", static_cast<unsigned>(time_us),
             static_cast<unsigned>(conversion));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    const uint64_t ticks =
        (total - conversion) * common_param.Curr_ScanFreq * kTicksPerMhzSecond / kNsPerSecond;
    // A time shorter than the overhead would wrap to the longest count: it
    // gives no cycle instead, which the cycle write refuses.
    const uint64_t overhead = kCycleOverhead + uint64_t{tsc_config.mc.cdc};
    const u32 left = ticks > overhead ? static_cast<u32>(ticks - overhead) : 0u;
    return chip->op_pt.set_mc_cycle(static_cast<u8>((left >> kCycleShift) & kCycleMask));
}
