// ZRK20H: bus access of its own (analog window, unlock, resets), the in-use
// frame layout per scan mode and the run-time configuration of a start.
#include <string.h>

#include <iterator>

#include "touchplat/kyt_power.h"
#include "common/touch_log.h"
#include "hal/zrk20h.h"
#include "hal/zrk20h_deinterleave.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_access.h"
#include "hal/zrk_model_steps.h"
#include "zrkguard/zrk_guard_values.h"

#define TOUCH_LOG_TAG "[HAL] : "

channel_config_t channel_config = {true, true, true, 0};
u8 op_modes_count = 1;
i16 Prev_freq_Index = 0;
dco_s dco = {0, 0};
u16 Curr_ScanFreq = 0;
u16 Old_ScanFrequency = 0;
zrk20x_scan_mode target_scan_mode = ZRK20X_MUTUAL_FREE_RUN;

namespace {

constexpr u8 kNoLine = SENSOR_NO_CHANNEL;
constexpr unsigned kRxLines = SENSOR_MAX_RX;
// Sense-line enables: 16 lines per YCFG word.
constexpr unsigned kLinesPerWord = 16;
// Routing word: split count in the low byte, split routing in bit 15.
constexpr u16 kSplitCountMask = 0x00FF;
constexpr u16 kSplitRouteBit = 0x8000;
// Cycle counts travel in the low byte of their registers.
constexpr u16 kCycleMask = 0x00FF;
// Self-capacitance scans per frame that the frame control's field holds.
constexpr u16 kSelfCapPulsesMax = 15;
constexpr unsigned kProdRowLimit = 31;
constexpr unsigned kProdColLimit = 32;

const zrk_model_regs kModelRegs = {
    .analog_addr = ZRK20H_REG_ANALOG_ADDR,
    .analog_write = ZRK20H_REG_ANALOG_WRITE,
    .analog_read = ZRK20H_REG_ANALOG_READ,
    .unlock = ZRK20H_REG_UNLOCK,
    .sysctl = ZRK20H_REG_SYSCTL,
    .status = ZRK20H_REG_STATUS,
};

u16 mul16(unsigned a, unsigned b) {
    return static_cast<u16>((a * b) & 0xFFFF);
}

// The channel map must place the R sense lines on sensor columns 0..R-1,
// each once: anything else would scatter or drop columns of the frame.
bool check_rx_map(const u8* map, unsigned n) {
    bool seen[kRxLines] = {};
    unsigned sum = 0;
    unsigned mapped = 0;
    bool ok = true;
    for (unsigned i = 0; i < kRxLines && ok; ++i) {
        const u8 v = map[i];
        if (v == kNoLine) continue;
        if (v >= kRxLines) {
            TLOG(TOUCH_LOG_ERR, "Channel map value greater than max RX channels");
            ok = false;
        } else if (seen[v]) {
            TLOG(TOUCH_LOG_ERR, "Repeated channel map value found, item %d", static_cast<int>(i));
            ok = false;
        } else {
            seen[v] = true;
            sum += v;
            ++mapped;
        }
    }
    if (ok) {
        const unsigned expected = n * (n - 1) / 2;
        if (sum != expected) {
            TLOG(TOUCH_LOG_ERR, "Non continuous channel map value found, %d != %d",
                 static_cast<int>(sum), static_cast<int>(expected));
            ok = false;
        } else if (mapped != n) {
            // Distinct columns summing right can still be too few (a lone 3 for R = 3).
            TLOG(TOUCH_LOG_ERR, "Non continuous channel map value found, %d != %d",
                 static_cast<int>(mapped), static_cast<int>(n));
            ok = false;
        }
    }
    if (!ok) TLOG(TOUCH_LOG_ERR, "Invalid Channel Mapping!");
    return ok;
}

// Checks that need only the sensor record; false after its messages.
bool check_counts(unsigned t, unsigned r) {
    if (t == 0 || r == 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] Chip config failed");
        return false;
    }
    if (r > kRxLines) {
        TLOG(TOUCH_LOG_ERR, "invalid sensor scan configuration!");
        return false;
    }
    // Drive lines beyond the chip's make frames larger than its buffers.
    if (t > zrk20h.limits.tx_max_count) {
        TLOG(TOUCH_LOG_ERR, "invalid sensor scan configuration!");
        return false;
    }
    return true;
}

// Button lines index 32-entry maps; an operating point's cycle counts divide.
bool check_buttons_and_cycles() {
    const sensor_button_s& b = sensor_config.button;
    if (b.count != 0) {
        if (b.count > SENSOR_MAX_BUTTONS) {
            TLOG(TOUCH_LOG_ERR, "invalid sensor scan configuration!");
            return false;
        }
        for (u8 c : b.rx_mapping) {
            if (c != kNoLine && c >= kRxLines) {
                TLOG(TOUCH_LOG_ERR, "Channel map value greater than max RX channels");
                TLOG(TOUCH_LOG_ERR, "Invalid Channel Mapping!");
                return false;
            }
        }
    }
    for (unsigned i = 0; i < TSC_MAX_OP_MODES && tsc_config.op_modes[i].mc.frequency != 0; ++i) {
        const tsc_op_mode_s& m = tsc_config.op_modes[i];
        if ((m.mc.cycle & kCycleMask) == 0 || (m.sc.cycle & kCycleMask) == 0) {
            TLOG(TOUCH_LOG_ERR, "[ZRK20X] invalid cycle count in operating point %u",
                 static_cast<unsigned>(i));
            return false;
        }
    }
    return true;
}

}  // namespace

namespace zrk20h_access {

int chip_write_analog_word(u16 reg, u16 value) {
    return zrk_model_write_analog(&kModelRegs, reg, value);
}

int chip_read_analog_word(u16 reg, u16* value) {
    return zrk_model_read_analog(&kModelRegs, reg, value);
}

int chip_access_sequence(void) {
    return zrk_model_access_sequence(&kModelRegs);
}

int chip_reset_sequence(bool soft) {
    return zrk_model_reset_sequence(&kModelRegs, soft);
}

}  // namespace zrk20h_access

extern "C" {

void zrk20h_update_inuse_param(u16 scan_mode) {
    auto& cfg = zrk20h.config;
    const zrk_sensor_config* src = nullptr;
    switch (scan_mode) {
        case ZRK_IDLE_BASELINE:
        case ZRK_NORMAL_SCAN:
        case ZRK_NOISE_SCAN:
        case ZRK_TUNING_SCAN:
            src = &cfg.total;
            break;
        case ZRK_TTW_BASELINE:
        case ZRK_TTW_SCAN:
        case ZRK_TUNING_NOISE_SCAN:
            src = &cfg.display2d;
            break;
        default:
            cfg.inusescanmode = scan_mode;
            zrk20h_deinterleave_rebuild();
            return;
    }
    cfg.inusecfg.tx_count = src->tx_count;
    cfg.inusecfg.rx_count = src->rx_count;
    cfg.inusecfg.ycfg[0] = src->ycfg[0];
    cfg.inusecfg.ycfg[1] = src->ycfg[1];
    YCFG[0] = src->ycfg[0];
    YCFG[1] = src->ycfg[1];

    const unsigned t = cfg.inusecfg.tx_count;
    const unsigned r = cfg.inusecfg.rx_count;
    const unsigned d2t = cfg.display2d.tx_count;
    const unsigned d2r = cfg.display2d.rx_count;
    const unsigned br = cfg.button.rx_count;
    const unsigned bp = sensor_config.info.bscan_pulses;
    const unsigned sp = sensor_config.info.selfcap_rx_pulses;
    const unsigned td = sensor_config.button.tx_count_of_data;
    zrk_sensor_data_size& raw = cfg.inuserawframe;
    zrk_sensor_data_size& parsed = cfg.inuseparsedframe;
    memset(&raw, 0, sizeof(raw));
    memset(&parsed, 0, sizeof(parsed));

    auto full_raw = [&] {
        raw.primarycap_data = mul16(t, r);
        raw.bscan_data = mul16(bp, r);
        raw.scap_rx_data = mul16(sp, r);
        raw.frame_data = static_cast<u16>(raw.primarycap_data + raw.bscan_data + raw.scap_rx_data);
    };
    auto all_parsed = [&] {
        parsed.primarycap_data = mul16(t, r);
        parsed.bscan_data = mul16(bp, r);
        parsed.scap_rx_data = mul16(sp, r);
    };
    switch (scan_mode) {
        case ZRK_IDLE_BASELINE:
        case ZRK_NORMAL_SCAN:
            full_raw();
            parsed.primarycap_data = mul16(d2t, d2r);
            parsed.bscan_data = mul16(d2r, bp);
            parsed.scap_rx_data = mul16(d2r, sp);
            if (br != 0) {
                parsed.button_primarycap_data = mul16(br, td);
                parsed.button_bscan_data = mul16(br, bp);
                parsed.button_scap_rx_data = mul16(br, sp);
            }
            break;
        case ZRK_TTW_BASELINE:
        case ZRK_TTW_SCAN:
        case ZRK_TUNING_SCAN:
            full_raw();
            all_parsed();
            break;
        case ZRK_NOISE_SCAN:
            raw.primarycap_data = mul16(t, r);
            raw.frame_data = raw.primarycap_data;
            parsed.primarycap_data = mul16(d2t, d2r);
            if (br != 0) parsed.button_primarycap_data = mul16(br, td);
            break;
        case ZRK_TUNING_NOISE_SCAN:
            raw.primarycap_data = mul16(t, r);
            raw.frame_data = raw.primarycap_data;
            parsed.primarycap_data = mul16(d2t, d2r);
            break;
        default:
            break;
    }
    cfg.inusescanmode = scan_mode;
    zrk20h_deinterleave_rebuild();
}

u16 zrk20h_get_inuse_scan_mode(void) {
    return zrk20h.config.inusescanmode;
}

void zrk20h_init_drivechannel_stub(u8*, u16*, channel_config_t*) {}

void zrk20h_init_sensechannel(u8* col_array, u16* ycfg, channel_config_t*) {
    if (col_array == nullptr || ycfg == nullptr) return;
    for (unsigned i = 0; i < kRxLines; ++i)
        if (col_array[i] != kNoLine)
            ycfg[i / kLinesPerWord] =
                static_cast<u16>(ycfg[i / kLinesPerWord] | (1u << (i % kLinesPerWord)));
}

int zrk20h_idle_setup_stub(i16*, size_t, u16) {
    return 0;
}

int zrk20h_configure_scan(void) {
    auto& cfg = zrk20h.config;
    const sensor_info_s& info = sensor_config.info;
    const unsigned t = info.tx_count;
    const unsigned r = info.rx_count;
    if (!check_counts(t, r) || !check_rx_map(info.rx_mapping, r) || !check_buttons_and_cycles()) {
        TLOG(TOUCH_LOG_MED, "[ZRK20H] Failed to initialize configuration (%d)!", -1);
        return -2;
    }

    for (unsigned i = 0; i < kProdRowLimit; ++i)
        if (info.tx_mapping[i] < kProdRowLimit)
            production_row_map[info.tx_mapping[i]] = static_cast<u8>(i);
    for (unsigned j = 0; j < kProdColLimit; ++j)
        if (info.rx_mapping[j] < kProdColLimit)
            production_col_map[info.rx_mapping[j]] = static_cast<u8>(j);

    cfg.display2d.tx_count = static_cast<u16>(t);
    cfg.display2d.rx_count = static_cast<u16>(r);
    cfg.total.tx_count = static_cast<u16>(t);
    cfg.total.rx_count = static_cast<u16>(r);

    const sensor_button_s& b = sensor_config.button;
    if (b.count != 0) {
        cfg.button.tx_count = 0;
        cfg.button.rx_count = b.count;
        if (b.self_cap_based != 0) {
            cfg.total.rx_count = static_cast<u16>(r + b.count);
        } else {
            if (b.dedicated_tx == 1) {
                u16 n = 0;
                for (u8 x : b.tx_mapping)
                    if (x != kNoLine) ++n;
                cfg.button.tx_count = n;
                cfg.total.tx_count = static_cast<u16>(t + n);
            }
            if (b.dedicated_rx == 1) cfg.total.rx_count = static_cast<u16>(r + b.count);
        }
    }
    // Buttons and their dedicated lines must still fit the chip, and the raw
    // frame one read of the transfer buffer.
    const uint32_t raw_words =
        (uint32_t{cfg.total.tx_count} + info.bscan_pulses + info.selfcap_rx_pulses) *
        uint32_t{cfg.total.rx_count};
    // The idle count sizes the idle frame record when its own thresholds are on.
    const bool idle_pulses_used = (tsc_config.scan.idle.mode & MANUAL_THRESHOLDING) != 0;
    if (cfg.total.rx_count > kRxLines || cfg.total.tx_count > zrk20h.limits.tx_max_count ||
        raw_words > ZRK_CHIP_MAX_READ_WORDS || info.selfcap_rx_pulses > kSelfCapPulsesMax ||
        (idle_pulses_used && tsc_config.scan.selfcp_rx_idle_scan_pulses > kSelfCapPulsesMax)) {
        TLOG(TOUCH_LOG_ERR, "invalid sensor scan configuration!");
        TLOG(TOUCH_LOG_MED, "[ZRK20H] Failed to initialize configuration (%d)!", -1);
        return -2;
    }

    u8 button_map[kRxLines];
    memset(button_map, kNoLine, sizeof(button_map));
    if (b.count != 0)
        for (u8 c : b.rx_mapping)
            if (c != kNoLine) button_map[c] = c;
    zrk20h.init.init_sense_channel(button_map, cfg.button.ycfg, &channel_config);
    zrk20h.init.init_sense_channel(sensor_config.info.rx_mapping, cfg.display2d.ycfg,
                                   &channel_config);
    for (size_t k = 0; k < std::size(cfg.total.ycfg); ++k)
        cfg.total.ycfg[k] = static_cast<u16>(cfg.display2d.ycfg[k] | cfg.button.ycfg[k]);

    zrk20h_update_inuse_param(ZRK_NORMAL_SCAN);

    unsigned count = 0;
    while (count < TSC_MAX_OP_MODES && tsc_config.op_modes[count].mc.frequency != 0) ++count;
    op_modes_count = static_cast<u8>(count);
    u16 index = pAfeCtx != nullptr ? pAfeCtx->op_pt_index : 0;
    if (index >= op_modes_count) index = 0;
    Best_freq_Index = static_cast<i16>(index);
    op_mode = &tsc_config.op_modes[index];
    TLOG(TOUCH_LOG_MED, "Best_freq_index = %d", static_cast<int>(Best_freq_Index));
    Prev_freq_Index = Best_freq_Index;

    split_count = static_cast<u8>(info.routing & kSplitCountMask);
    split_route = (info.routing & kSplitRouteBit) != 0;

    operating_class* cls = zrk_find_active_operating_class(static_cast<size_t>(Best_freq_Index));
    if (cls == nullptr)
        TLOG(TOUCH_LOG_ERR, "Invalid noise handling/operating class configuration!");
    else
        zrk_update_scan_param(cls);

    const unsigned inuse_r = cfg.inusecfg.rx_count;
    frame_data_size = static_cast<u16>(cfg.inusecfg.tx_count * inuse_r +
                                       (info.bscan_pulses + info.selfcap_rx_pulses) * inuse_r);
    TLOG(TOUCH_LOG_MED, "[ZRK20H] Config loaded");
    return 0;
}

}  // extern "C"
