// ZRK20H frequency search (start, one measurement per candidate operating
// point, finish on the chosen point) and hop, the inspection item of a test
// number, and the register dump of the register-dump command.
//
// The caller chooses the operating point; these operations only apply the
// index they are given.
#define TOUCH_LOG_TAG "[HAL] : "

#include "hal/zrk20h_freq.h"

#include "common/touch_log.h"
#include "hal/zrk20h.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"

// The inspection items live with the inspection code; until it is linked in
// these resolve to null and no item is offered.
extern "C" {
extern const struct zrk_inspection_item noise_scan __attribute__((weak));
extern const struct zrk_inspection_item sensor_tuning __attribute__((weak));
extern const struct zrk_inspection_item production_test __attribute__((weak));
}

namespace {

constexpr u16 kScanGain = 15;
constexpr size_t kRx = ZRK20H_RX_COUNT;
constexpr u16 kDefaultF1F2 = 2;
constexpr u32 kUsPerSecond = 1000000u;
constexpr u16 kCycleMask = 0xFF;

u16 f1f2() {
    return tsc_config.mc.f1f2 != 0 ? tsc_config.mc.f1f2 : kDefaultF1F2;
}

u16 clamp16(u32 v) {
    return static_cast<u16>(v > UINT16_MAX ? UINT16_MAX : v);
}

u16 active_interval(u16 fallback) {
    const u16 rate = chip->scan.active_scan_rate;
    return rate != 0 ? static_cast<u16>(kUsPerSecond / rate) : fallback;
}

// The operating class of a point the search or hop may use, or null.
operating_class* usable_class(size_t index, const char* fn) {
    operating_class* cls = zrk_find_active_operating_class(index);
    if (cls == nullptr || index >= op_modes_count || index >= TSC_MAX_OP_MODES) {
        TLOG(TOUCH_LOG_ERR, "%s: invalid index", fn);
        return nullptr;
    }
    return cls;
}

// Register files of the dump, in order.
constexpr zrk_dump_file kDumpFiles[ZRK20H_REG_DUMP_FILES] = {
    {.kind = ZRK_DUMP_BLOCK, .count = 64, .first = 0x6000},
    {.kind = ZRK_DUMP_BLOCK, .count = 64, .first = 0x6080},
    {.kind = ZRK_DUMP_BLOCK, .count = 8, .first = 0x60E0},
    {.kind = ZRK_DUMP_ANALOG, .count = 32, .first = 0x0004},
    {.kind = ZRK_DUMP_ANALOG, .count = 32, .first = 0x0044},
    {.kind = ZRK_DUMP_ANALOG, .count = 32, .first = 0x0084},
    {.kind = ZRK_DUMP_ANALOG, .count = 32, .first = 0x00C4},
    {.kind = ZRK_DUMP_ANALOG, .count = 2, .first = 0x002C},
    {.kind = ZRK_DUMP_ANALOG, .count = 4, .first = 0x0034},
    {.kind = ZRK_DUMP_ANALOG, .count = 2, .first = 0x0038},
    {.kind = ZRK_DUMP_ANALOG, .count = 2, .first = 0x003C},
    {.kind = ZRK_DUMP_RAM, .count = 128, .first = 0x2000},
};
static_assert(ZRK20H_OFFSET_WAVE_WORDS == ZRK_DUMP_RAM_READ_WORDS, "waveform RAM read per block");

constexpr u16 dump_values() {
    u16 n = 0;
    for (const zrk_dump_file& f : kDumpFiles) n = static_cast<u16>(n + f.count);
    return n;
}
static_assert(dump_values() == ZRK20H_REG_DUMP_VALUES, "402 register values");
static_assert(ZRK20H_REG_DUMP_WORDS == 427, "427 words in all");

}  // namespace

extern "C" {

int zrk20h_frequency_scan_init(void) {
    TLOG(TOUCH_LOG_MED, "[ZRK20H] zrk20h_frequency_scan_init : E");
    Old_ScanFrequency = Curr_ScanFreq;
    Prev_freq_Index = Best_freq_Index;
    chip->access.chip.disable_irq();
    stop_timer();
    int r = chip->scan.stop_scan();
    chip->config.update_inuse_param(ZRK_NOISE_SCAN);
    r |= chip->op_pt.set_sense_channel(nullptr, 0);
    r |= chip->test.set_noise_sense_mode(false);
    chip->access.chip.enable_irq();
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] failed to set register");
        return -1;
    }
    if (pAfeCtx != nullptr) pAfeCtx->frequency_scan = true;
    TLOG(TOUCH_LOG_MED, "[ZRK20H] zrk20h_frequency_scan_init : X");
    return 0;
}

int zrk20h_frequency_scan(size_t index) {
    TLOG(TOUCH_LOG_MED, "[ZRK20H] zrk20h_frequency_scan : E");
    operating_class* cls = usable_class(index, "zrk20h_frequency_scan");
    if (cls == nullptr) return -1;
    op_mode = &tsc_config.op_modes[index];
    Curr_ScanFreq = op_mode->mc.frequency;
    zrk_update_scan_param(cls);

    // Every candidate is measured at the same receiver gain, so the noise
    // levels compare; the point's own gains come with the finish.
    u16 gains[kRx];
    for (u16& g : gains) g = kScanGain;
    auto& o = chip->op_pt;
    int r = o.set_mc_frequency(Curr_ScanFreq, f1f2());
    r |= o.set_mc_gain_selection(op_mode->mc.gsel);
    r |= o.set_mc_gain_offset(gains, op_mode->mc.offset, kRx);
    r |= o.set_mc_cycle(static_cast<u8>(op_mode->mc.cycle & kCycleMask));
    r |= o.set_scan_rate(chip->scan.active_scan_rate);
    r |= chip->scan.start_scan(false);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] zrk20h_frequency_scan failed");
        return -1;
    }
    if (sAfeContext* c = pAfeCtx) {
        c->frequency_scan = true;
        c->op_pt_index = static_cast<u16>(index);
        c->burst_freq = Curr_ScanFreq;
        c->int_time = clamp16(o.get_scan_interval(Curr_ScanFreq, op_mode->mc.cycle));
        c->scan_interval = c->int_time;
    }
    TLOG(TOUCH_LOG_MED, "[ZRK20H] zrk20h_frequency_scan : X");
    return 0;
}

int zrk20h_frequency_scan_complete(int index, zrk_param_bscan*) {
    TLOG(TOUCH_LOG_MED, "[ZRK20H] zrk20h_frequency_scan_complete : E");
    const bool in_range = index >= 0 && index < op_modes_count && index < TSC_MAX_OP_MODES;
    int p = index;
    if (!in_range) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] %s op_mode %d is not in range, choosing prev_freq %d",
             "zrk20h_frequency_scan_complete", index, static_cast<int>(Prev_freq_Index));
        p = Prev_freq_Index;
        // The point in force before the search; never an index outside the table.
        if (p < 0 || p >= TSC_MAX_OP_MODES) {
            TLOG(TOUCH_LOG_ERR, "[ZRK20H] zrk20h_frequency_scan_complete failed");
            return -1;
        }
    }
    op_mode = &tsc_config.op_modes[p];
    Curr_ScanFreq = op_mode->mc.frequency;
    zrk_update_scan_param(zrk_find_active_operating_class(static_cast<size_t>(p)));
    TLOG(TOUCH_LOG_MED, "[ZRK20H] Old freq = %d, Current freq = %d",
         static_cast<int>(Old_ScanFrequency), static_cast<int>(Curr_ScanFreq));

    chip->config.update_inuse_param(ZRK_NORMAL_SCAN);
    int r = chip->op_pt.set(op_mode, true);
    r |= chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    r |= chip->scan.start_scan(true);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] zrk20h_frequency_scan_complete failed");
        return -1;
    }
    if (in_range) {
        Prev_freq_Index = static_cast<i16>(index);
        Old_ScanFrequency = Curr_ScanFreq;
        Best_freq_Index = static_cast<int16_t>(index);
    }
    if (sAfeContext* c = pAfeCtx) {
        c->op_pt_index = static_cast<u16>(p);
        c->frequency_scan = false;
        c->burst_freq = Curr_ScanFreq;
        c->int_time = clamp16(chip->op_pt.get_scan_interval(Curr_ScanFreq, op_mode->mc.cycle));
        c->scan_interval = active_interval(c->int_time);
    }
    TLOG(TOUCH_LOG_MED, "[ZRK20H] zrk20h_frequency_scan_complete : X");
    return 0;
}

int zrk20h_frequency_hop(size_t index, zrk_param_bscan*) {
    TLOG(TOUCH_LOG_MED, "[ZRK20H] zrk20h_frequency_hop : E");
    operating_class* cls = usable_class(index, "zrk20h_frequency_hop");
    if (cls == nullptr) return -1;
    op_mode = &tsc_config.op_modes[index];
    Curr_ScanFreq = op_mode->mc.frequency;

    chip->access.chip.disable_irq();
    stop_timer();
    int r = chip->scan.stop_scan();
    zrk_update_scan_param(cls);
    r |= chip->op_pt.set(op_mode, false);
    r |= chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    r |= chip->scan.start_scan(false);
    chip->access.chip.enable_irq();
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20H] zrk20h_frequency_hop failed");
        return -1;
    }
    if (sAfeContext* c = pAfeCtx) {
        c->frequency_scan = false;
        c->op_pt_index = static_cast<u16>(index);
        c->burst_freq = Curr_ScanFreq;
        c->int_time = clamp16(chip->op_pt.get_scan_interval(Curr_ScanFreq, op_mode->mc.cycle));
        c->scan_interval = active_interval(c->int_time);
    }
    Prev_freq_Index = static_cast<i16>(index);
    Best_freq_Index = static_cast<int16_t>(index);
    Old_ScanFrequency = Curr_ScanFreq;
    TLOG(TOUCH_LOG_MED, "[ZRK20H] zrk20h_frequency_hop : X");
    return 0;
}

zrk_inspection_item* zrk20h_inspection_select(u16 test_id) {
    const zrk_inspection_item* item = nullptr;
    switch (test_id) {
        case 1:
            item = &noise_scan;
            break;
        case 2:
            item = &sensor_tuning;
            break;
        case 3:
            item = &production_test;
            break;
        default:
            break;
    }
    return const_cast<zrk_inspection_item*>(item);
}

int zrk20h_reg_dump(u16* buffer) {
    if (buffer == nullptr) return -1;
    TLOG(TOUCH_LOG_MED, "ZRK register dump!");
    // Statuses are not checked: the dump shows whatever could be read.
    const u16 values = zrk_dump_register_files(kDumpFiles, ZRK20H_REG_DUMP_FILES, buffer);
    TLOG(TOUCH_LOG_MED, "%s Total register size %d", "zrk20h_reg_dump", static_cast<int>(values));
    buffer[0] = ZRK20H_REG_DUMP_FILES;
    return 0;
}

}  // extern "C"
