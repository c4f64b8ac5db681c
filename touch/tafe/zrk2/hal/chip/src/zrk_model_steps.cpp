// Steps the controller models make the same way on their own registers.
#define TOUCH_LOG_TAG "[HAL] : "

#include "hal/zrk_model_steps.h"

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_irq.h"
#include "zrkguard/zrk_guard_values.h"

namespace {

constexpr u16 kAnalogRead = 0x8000;
constexpr u16 kSoftReset = 0x0080;
constexpr u16 kStatusResetClear = 0x8000;
constexpr u32 kResetPulseUs = 20;
constexpr u32 kResetSettleUs = 20000;
constexpr u16 kRxCalStart = 0x1002;
constexpr u16 kRxCalBusy = 0x0002;
constexpr u32 kRxCalWaitUs = 2000;
constexpr u16 kSysCtlAfterCal = 0x0600;
constexpr unsigned kRxCalWords = 22;
constexpr u8 kNoLine = 0xFF;
constexpr unsigned kTxLines = 30, kTxPerWord = 15;
constexpr unsigned kRxLines = 22, kRxPerWord = 11;
constexpr int kStopPolls = 60;
constexpr u32 kStopPollUs = 20000;
constexpr int kStopTimeoutBits = 5;

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
int read(u16 addr, u16* v) {
    return chip->access.chip.read(addr, v, 1);
}
void trace(const zrk_rxcal_regs* c) {
    if (c->trace_file != 0) KYT_TRACE_AT(KYT_AREA_AFE, c->trace_file);
}

// Code of mv against the three inner edges of its range [low, high].
u16 code_of(u16 mv, u16 low, const u16 (&edges)[3], u16 high, bool* forced) {
    if (mv < low || mv > high) {
        if (forced != nullptr) *forced = true;
        return mv < low ? 0 : 3;
    }
    u16 code = 0;
    for (u16 e : edges)
        if (mv >= e) ++code;
    return code;
}

}  // namespace

int zrk_model_write_analog(const zrk_model_regs* m, u16 reg, u16 value) {
    int r = write(m->analog_addr, reg);
    r |= write(m->analog_write, value);
    return r;
}

int zrk_model_read_analog(const zrk_model_regs* m, u16 reg, u16* value) {
    if (value == nullptr) return -1;
    int r = write(m->analog_addr, static_cast<u16>(reg | kAnalogRead));
    r |= read(m->analog_read, value);
    return r;
}

int zrk_model_access_sequence(const zrk_model_regs* m) {
    static constexpr u16 kWords[ZRK_ACS_UNLOCK_WORDS] = {
        ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD2, ZRK_ACS_UNLOCK_WORD3};
    int r = 0;
    for (u16 w : kWords) r |= write(m->unlock, w);
    return r;
}

int zrk_model_reset_sequence(const zrk_model_regs* m, bool soft) {
    int r = 0;
    if (soft) {
        r = write(m->sysctl, kSoftReset);
    } else {
        r = chip->access.chip.reset_pin(false);
        chip->access.chip.delay(kResetPulseUs);
        r |= chip->access.chip.reset_pin(true);
    }
    chip->access.chip.delay(kResetSettleUs);
    r |= write(m->status, kStatusResetClear);
    return r;
}

u16 zrk_model_vcm_code(u16 mv, bool* forced) {
    static constexpr u16 kEdges[3] = {1450, 1650, 1800};
    return code_of(mv, 1300, kEdges, 1800, forced);
}

u16 zrk_model_swing_code(u16 mv, bool* forced) {
    static constexpr u16 kEdges[3] = {2300, 2700, 3000};
    return code_of(mv, 1900, kEdges, 3600, forced);
}

int zrk_model_parse_kordstat(u16* type, u16 value) {
    static constexpr struct {
        u16 word;
        u16 type;
    } kWords[] = {{0xCAFE, ZRK_MCU_DOUBLE_TAP},
                  {0xFEED, ZRK_MCU_GESTURE},
                  {0xF1FA, ZRK_MCU_IDLE_EXIT_FRAME},
                  {0xDEED, ZRK_MCU_EARLY_WAKEUP}};
    if (type == nullptr) return -1;
    for (const auto& w : kWords) {
        if (w.word != value) continue;
        *type = w.type;
        return 0;
    }
    return -1;
}

int zrk_model_kord_stopped(u16 cpuctrl_reg, const char* fn) {
    int r = 0;
    for (int i = 0; i < kStopPolls; ++i) {
        u16 cpuctrl = 0xFFFF;  // an unread value is not a stop
        const int s = chip->access.chip.read(cpuctrl_reg, &cpuctrl, 1);
        r |= s;
        if (r != 0) TLOG(TOUCH_LOG_ERR, "[Finish Gesture] SPI read CPUCTRL register failed");
        TLOG(TOUCH_LOG_MED, "%s: cpuctrl = 0x%04X", fn, static_cast<unsigned>(cpuctrl));
        if (s == 0 && cpuctrl == 0) return r;
        chip->access.chip.delay(kStopPollUs);
    }
    TLOG(TOUCH_LOG_ERR, "%s: cpuctrl not becoming 0", fn);
    return r | kStopTimeoutBits;
}

int zrk_com_calibrate_receivers(const zrk_rxcal_regs* c) {
    u16 zeros[2] = {0, 0};
    int r = chip->access.chip.write(c->dco, zeros, 2);
    r |= chip->op_pt.set_mc_cycle(1);
    r |= write(c->afecfg, kRxCalStart);
    chip->access.chip.delay(kRxCalWaitUs);
    u16 v = kRxCalBusy;  // an unread value is still busy
    r |= read(c->afecfg, &v);
    if (r != 0 || (v & kRxCalBusy) != 0) {
        TLOG(TOUCH_LOG_ERR, "[%s] failed calibration (%d)", c->tag, r);
        trace(c);
        return -1;
    }
    u16 results[kRxCalWords];
    memset(results, 0, sizeof(results));
    r = chip->access.chip.read(c->results, results, kRxCalWords);
    for (unsigned i = 0; i < kRxCalWords; ++i)
        TLOG(TOUCH_LOG_MED, "[%s] CD%d = 0x%04hX", c->tag, static_cast<int>(i),
             static_cast<unsigned short>(results[i]));
    r |= chip->access.write_analog_word(c->bias_analog, 0);
    r |= write(c->sysctl, kSysCtlAfterCal);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[%s] failed to finish calibration (%d)", c->tag, r);
        trace(c);
    }
    return r;
}

void zrk_com_set_model_constants(const sZrkComRegDef* reg, channel_config_t* channel_config,
                                 u16 partial_count) {
    common_param.reg = reg;
    common_param.offset_ram = OFFSET_RAM;
    common_param.mut_pol_ram = MUT_POL_RAM;
    common_param.xcfg = XCFG;
    common_param.ycfg = YCFG;
    common_param.production_tx_map = production_row_map;
    common_param.production_rx_map = production_col_map;
    common_param.drive_table = drive_table;
    common_param.inverse_table = inverse_table;
    common_param.inverse_matrix = inverse_matrix;
    common_param.frame_data_size = frame_data_size;
    common_param.bg_noise_data_size = bg_noise_data_size;
    common_param.op_modes_count = 0;
    common_param.partial_count = partial_count;
    common_param.channel_config = channel_config;
    common_param.tsc_offset_ram_size = 32;
    common_param.tsc_polarity_ram_size = 400;
    common_param.tsc_tx_max = 30;
    common_param.tsc_rx_max = 22;
    common_param.tsc_pol_chan_per_word = 8;
    common_param.tsc_pol_word_per_cycle = 4;
    common_param.tsc_op_modes_max = 10;
    common_param.tsc_pts_max = 10;
    common_param.tsc_firmware_chunks = 8;
    common_param.tsc_tx_phs_dly_cnt = 4;
    common_param.tsc_cor_phs_dly_cnt = 4;
    common_param.tsc_offset_blk_cnt = 2;
    common_param.tsc_max_button_cnt = 4;
    common_param.tsc_mcu_instruction_ram_addr = 0x3000;
    common_param.tsc_matrix_ram_addr = 0x2300;
    common_param.min_tx_cnt = 10;
    common_param.flag_is_single_drive_en = (tsc_config.mc.mode >> 12) == 1;
    common_param.flag_is_hardware_mop_en = (tsc_config.scan.active.mode & 0x8000u) != 0;
    common_param.flag_is_common_mode_promising_touch =
        ((tsc_config.mc.idle.thd_det | tsc_config.sc.idle.thd_det) & 0x0400u) != 0;
    common_param.idle_mode = static_cast<idle_type>(tsc_config.scan.idle.mode & 0xFF);
}

void zrk_com_drive_channel_words(const u8* row_array, u16* xcfg) {
    if (row_array == nullptr || xcfg == nullptr) return;
    for (unsigned i = 0; i < kTxLines; ++i)
        if (row_array[i] != kNoLine)
            xcfg[i / kTxPerWord] = static_cast<u16>(xcfg[i / kTxPerWord] | 1u << (i % kTxPerWord));
}

void zrk_com_sense_channel_words(const u8* col_array, u16* ycfg, const channel_config_t* cfg) {
    if (col_array == nullptr || ycfg == nullptr) return;
    for (unsigned i = 0; i < kRxLines; ++i)
        if (col_array[i] != kNoLine)
            ycfg[i / kRxPerWord] = static_cast<u16>(ycfg[i / kRxPerWord] | 1u << (i % kRxPerWord));
    if (cfg == nullptr) return;
    u16 w = static_cast<u16>(ycfg[0] & ~0xF800u);
    if (!cfg->sense_power_down) w = static_cast<u16>(w | 0x8000u);
    if (!cfg->drive_power_down) w = static_cast<u16>(w | 0x4000u);
    if (cfg->bscan_enable) w = static_cast<u16>(w | 0x2000u);
    w = static_cast<u16>(w | (cfg->bscan_polarity & 3u) << 11);
    ycfg[0] = w;
}

void zrk_com_take_layout(void) {
    const sensor_info_s& info = sensor_config.info;
    common_param.frame_data_size = static_cast<u16>(info.tx_count * info.rx_count);
    common_param.bg_noise_data_size = info.rx_count;
    split_count = common_param.split_count;
    split_route = common_param.split_route;
    frame_data_size = common_param.frame_data_size;
    bg_noise_data_size = common_param.bg_noise_data_size;
}
