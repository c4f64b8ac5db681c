// ZRK21S: bus operations on top of the CRC register protocol, the channel
// masks, the run-time configuration, the oscillator measurement and the
// bring-up sequence.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "common/touch_log.h"
#include "hal/zrk21s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"
#include "hal/zrk_model_steps.h"
#include "zrkguard/zrk_guard_values.h"

// Brings the controller up in two stages: zrk21s_configure_scan loads the configuration and the
// channel layout, then zrk21s_initialize_scan measures the oscillator, sets voltages, calibrates
// the receivers, starts the microcontroller and launches the mutual scan. The stages share
// common_param, the sensor and tuning configuration and the AFE context, and reach the bus through
// `chip`. The second stage stops at its first failed step with a negative code, while inside a
// step the bus results are OR-ed and judged at the end.
u16 zrk21s_partial_count = 5;

namespace {

// In the line maps 0xFF means no connection; in the rx_sense_ch arrays the same value marks a
// channel that is in use.
constexpr u16 kNoLine = 0xFF;
constexpr u16 kSyncEnable = 0x8000;
constexpr u16 kDcoBias = 0x0050;
constexpr u16 kSysCtlDco = 0x0607;
constexpr u16 kDcoArm = 0x4E00;
constexpr u16 kDcoStart = 0x4E01;
constexpr u16 kDcoBusy = 0x0001;
// With kDcoPollUs between polls, one measurement waits at most 150,000 us for the busy bit.
constexpr int kDcoPolls = 100;
constexpr u32 kDcoPollUs = 1500;
constexpr u16 kDcoMinCode = 0;
constexpr u16 kDcoMaxCode = 0x1FF;
constexpr u16 kSpiCntl = 0x2000;
constexpr u16 kMopIsadB = 0xC3E6;
constexpr u16 kStartScanBit6 = 0x0040;
constexpr u16 kSquareWave = 0x0080;
constexpr u32 kUsPerSecond = 1000000;

const sZrkComRegDef kRegDef = {.fsdc_addr = ZRK21S_REG_FSDC, .mopctl_addr = 0};
// Addresses handed to the shared model steps; the analog access, unlock and reset functions below
// differ from other models only through this table.
const zrk_model_regs kModelRegs = {
    .analog_addr = ZRK21S_REG_ANALOG_ADDR,
    .analog_write = ZRK21S_REG_ANALOG_WRITE,
    .analog_read = ZRK21S_REG_ANALOG_READ,
    .unlock = ZRK21S_ACS_UNLOCK_ADDR,
    .sysctl = ZRK21S_REG_SYSCTL,
    .status = ZRK21S_REG_STATUS,
};
channel_config_t channel_config = {
    .drive_power_down = true, .sense_power_down = true, .bscan_enable = true, .bscan_polarity = 0};

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
int read(u16 addr, u16* v) {
    return chip->access.chip.read(addr, v, 1);
}

void set_common_param() {
    zrk_com_set_model_constants(&kRegDef, &channel_config, zrk21s_partial_count);
    common_param.idle_ttw_log_mask = tsc_config.idle_ttw_debug_mask;
    // Either bit makes the idle mode usable. With neither set, only the copy in common_param is
    // replaced; tsc_config keeps its value.
    if ((tsc_config.scan.idle.mode & (PARTIAL_SCAN_MC | SELF_CAP_COL)) == 0) {
        TLOG(TOUCH_LOG_ERR, "%s No Valid Idle mode defined in config!", "zrk21s_set_common_param");
        TLOG(TOUCH_LOG_ERR, "%s Switching to default idle mode %d", "zrk21s_set_common_param",
             static_cast<int>(SELF_CAP_COL));
        common_param.idle_mode = SELF_CAP_COL;
    }
}

// 2-bit analog codes from millivolts; out-of-range settings are forced to
// the nearest end code.
u16 vcm_code(u16 mv) {
    // A bad setting is logged but does not stop the bring-up, since the forced code is returned
    // like a valid one.
    bool forced = false;
    const u16 code = zrk_model_vcm_code(mv, &forced);
    if (forced)
        TLOG(TOUCH_LOG_ERR, "%s: invalid voltage settings (%u)! forcing default", "zrk21s_get_vcm",
             static_cast<unsigned>(mv));
    return code;
}

u16 swing_code(u16 mv) {
    bool forced = false;
    const u16 code = zrk_model_swing_code(mv, &forced);
    if (forced)
        TLOG(TOUCH_LOG_ERR, "%s: invalid voltage settings (%u)! forcing default",
             "zrk21s_get_swing", static_cast<unsigned>(mv));
    return code;
}

int set_voltage() {
    const u16 mc_vcm = vcm_code(tsc_config.mc.vcm);
    const u16 sc_vcm = vcm_code(tsc_config.sc.vcm);
    const u16 mc_swing = swing_code(tsc_config.mc.swing);
    const u16 sc_swing = swing_code(tsc_config.sc.swing);
    // Swing sits in bits 0-1 and the common-mode code in bits 2-3: swing code 2 with vcm code 1
    // gives 6. The same field goes into both the MC and the ALL register; there a self-capacitance
    // swing code of 3 adds 0x1800, giving 0x1806.
    const u16 mc = static_cast<u16>(mc_swing | (mc_vcm << 2));
    int r = chip->access.write_analog_word(ZRK21S_ANA_VOLT_MC, mc);
    r |= chip->access.write_analog_word(ZRK21S_ANA_VOLT_ALL, static_cast<u16>(sc_swing << 11 | mc));
    // A 2-bit code shifted by 14 fills the top two bits, so code 3 becomes 0xC000 and still fits
    // the word.
    r |= chip->access.write_analog_word(ZRK21S_ANA_VOLT_SC, static_cast<u16>(sc_vcm << 14));
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s failed (%d)", "zrk21s_set_voltage", r);
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] Voltage configuration failed!");
    }
    return r;
}

// 0, a positive bus status of the finishing writes (not fatal), or -1.
int calibrate_receivers() {
    static const zrk_rxcal_regs kRxCal = {
        .dco = ZRK21S_REG_DCO0,
        .afecfg = ZRK21S_REG_AFECFG,
        .results = ZRK21S_REG_RXCAL_RESULT,
        .sysctl = ZRK21S_REG_SYSCTL,
        .bias_analog = ZRK21S_ANA_RXCAL,
        .tag = "ZRK21S",
        .trace_file = 0,
    };
    return zrk_com_calibrate_receivers(&kRxCal);
}

void fill_irq_params(irq_param* m) {
    // Hardware MOP counts only while single drive is off. It adds 0x0400 and 0x0800 to the two
    // ready masks and 0x8000 to the start command; otherwise the plain values are used.
    const bool mop = common_param.flag_is_hardware_mop_en && !common_param.flag_is_single_drive_en;
    *m = irq_param{
        .data =
            {
                .buffer_a = ZRK21S_MEM_FRAME_A,
                .buffer_b = ZRK21S_MEM_FRAME_B,
                .buffer_bl = ZRK21S_MEM_BASELINE,
                .buffer_spcmode = ZRK21S_MEM_SPECIAL_READ,
                .buffer_size = chip->config.inuserawframe.frame_data,
            },
        .status =
            {
                .address = ZRK21S_REG_STATUS,
                .ready_a = static_cast<u16>(mop ? 0x0410 : 0x0010),
                .ready_b = static_cast<u16>(mop ? 0x0820 : 0x0020),
                .last_buf_a = 0x0008,
                .lna_saturation = 0x0004,
                .threshold_detected = 0x0040,
                .mcu = 0x0200,
                .reset = 0x8000,
                .slfcap_pause = 0x1000,
                .crc_err_int = 0x0080,
                .clear_all = 0xFFFF,
                .spi_int = 0x4000,
                .spc_read_mask = 0x4034,
                // Bits 10 and 11 are the ready bits with hardware MOP: they
                // must not read as errors there.
                .error_mask = static_cast<u16>(mop ? 0x2100 : 0x2D00),
            },
        .command =
            {
                .address = ZRK21S_REG_SCAN_COMMAND,
                .stop_scan = 0x0000,
                .start_scan = static_cast<u16>(mop ? 0x809F : 0x009F),
                .stop_scan_delay = 15000,
            },
        .interrupt = {.address = ZRK21S_REG_IRQ_ENABLE, .active = 0x0020, .crc_err_int_en = 0x0080},
        .mcu_command = {.address = ZRK21S_REG_MCU_COMMAND, .abort = 0x000F, .ttw = 0x0034},
        .mcu_status = {.address = ZRK21S_REG_MCU_STATUS,
                       .idle_response = 0xF1FA,
                       .ttw_response = 0xCAFE},
        .mcu_control = {.address = ZRK21S_REG_CPUCTRL, .mcu_on = 1},
        .mcu_init = {.polarity_flag = {.address = 0x0BBE, .value = 0},
                     .init_flag = {.address = ZRK21S_KORD_MAILBOX_ADDR,
                                   .value = ZRK_KORD_MAILBOX_INIT_MARKER}},
        .acs = {.address = ZRK21S_ACS_UNLOCK_ADDR,
                .sequence = {ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD2,
                             ZRK_ACS_UNLOCK_WORD3}},
        .stop_scan_workaround = {.address = ZRK21S_REG_TSTMOD, .value = 0x0400},
    };
}

// Writes the buffer, timing and operating-point registers, then publishes the interrupt map and
// starts the scan. The steps run to the end even after a bus error, and one error anywhere turns
// the result into -6.
int initialize_mutual_scan() {
    irq_param map;
    fill_irq_params(&map);
    // Written in one burst to consecutive registers from BUFFER_A on. These must stay the same
    // addresses fill_irq_params puts in the map, or frames would be read from where the controller
    // does not store them.
    u16 buffers[3] = {ZRK21S_MEM_FRAME_A, ZRK21S_MEM_FRAME_B, ZRK21S_MEM_BASELINE};
    int s = chip->access.chip.write(ZRK21S_REG_BUFFER_A, buffers, 3);
    s |= write(ZRK21S_REG_MOP_ISAD_A, 0);
    s |= write(ZRK21S_REG_MOP_ISAD_B, kMopIsadB);
    s |= chip->op_pt.initialize_mopctl();
    s |= chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    // Scan delay goes in the high byte and cdc in the low byte: 0x12 and 0x34 give 0x1234. Larger
    // values lose their upper bits to the masks.
    s |= write(ZRK21S_REG_CDC, static_cast<u16>((sensor_config.info.scan_delay & 0xFFu) << 8 |
                                                (tsc_config.mc.cdc & 0xFFu)));
    s |= write(ZRK21S_REG_SPICNTL, kSpiCntl);
    // op_mode must point to a valid operating point by now; the frequency noted here is used again
    // for the context below.
    common_param.Curr_ScanFreq = op_mode->mc.frequency;
    s |= chip->op_pt.set(op_mode, true);
    s |= chip->op_pt.set_bscan_list(static_cast<size_t>(Best_freq_Index), nullptr);
    if (sensor_config.info.square_wave_en) {
        u16 v = 0;
        // Read first so that only the square-wave bit changes and the other shape bits survive.
        s |= chip->access.read_analog_word(ZRK21S_ANA_TX_SHAPE, &v);
        s |= chip->access.write_analog_word(ZRK21S_ANA_TX_SHAPE, static_cast<u16>(v | kSquareWave));
        TLOG(TOUCH_LOG_MED, "%s Enabled square wave TX drive", "zrk21s_initialize_mutual_scan");
    }
    // Turns 0x009F into 0x00DF, or 0x809F into 0x80DF with hardware MOP. It has to happen before
    // the map is handed over, or start commands built from the map would lack the bit.
    map.command.start_scan = static_cast<u16>(map.command.start_scan | kStartScanBit6);
    // With no self-capacitance pulses configured in either direction, no start-up frames are
    // dropped.
    if (chip->init.num_of_frames_to_drop_on_por != 0 && sensor_config.info.selfcap_tx_pulses == 0 &&
        sensor_config.info.selfcap_rx_pulses == 0)
        chip->init.num_of_frames_to_drop_on_por = 0;
    // The map goes in before the interrupt is enabled, so the handler finds its addresses and
    // masks when the first interrupt arrives.
    s |= initialize_irq_params(&map, sizeof(map));
    s |= chip->access.chip.enable_irq();
    // The three states are cleared before the start, so nothing left from an earlier run describes
    // the new scan.
    chip->scan.update_state(ZRK20X_IDLE, 0);
    chip->scan.update_state(ZRK20X_TTW, 0);
    chip->scan.update_state(ZRK20X_ACTIVE, 0);
    s |= chip->scan.start_scan(true);
    if (s != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] failed to initialize mutual scan (%d)", s);
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] Mutual scan initialization failed!");
        return -6;
    }
    sAfeContext* c = pAfeCtx;
    // The context is optional here; it is updated only after the scan has started without error.
    if (c != nullptr) {
        c->frequency_scan = false;
        c->op_pt_index = static_cast<u16>(Best_freq_Index);
        c->burst_freq = common_param.Curr_ScanFreq;
        const u32 it = chip->op_pt.get_scan_interval(common_param.Curr_ScanFreq, op_mode->mc.cycle);
        // The interval is 32 bits wide and the field 16, so a longer time is held at 0xFFFF
        // instead of wrapping to a short one.
        c->int_time = static_cast<u16>(it > 0xFFFF ? 0xFFFF : it);
        // A rate of 120 per second gives 8333 us. A zero rate would divide by zero, so the
        // previous interval is kept.
        if (chip->scan.active_scan_rate != 0)
            c->scan_interval = static_cast<u16>(kUsPerSecond / chip->scan.active_scan_rate);
    }
    return 0;
}

void initialize_self_scan() {
    auto& m = chip->map;
    memset(m.tx_map_self_rowA, kNoLine, sizeof(m.tx_map_self_rowA));
    memset(m.tx_map_self_rowB, kNoLine, sizeof(m.tx_map_self_rowB));
    memset(m.rx_sense_ch_self_rowA, 0, sizeof(m.rx_sense_ch_self_rowA));
    memset(m.rx_sense_ch_self_rowB, 0, sizeof(m.rx_sense_ch_self_rowB));
    // Bounds the table index at 64 even if the chip limit is larger.
    const unsigned tx_max = chip->limits.tx_max_count < 64 ? chip->limits.tx_max_count : 64;
    for (unsigned i = 0; i < tx_max; ++i) {
        const u8 a = m.tx_line_x_rx_sense_rowA[i];
        const u8 b = m.tx_line_x_rx_sense_rowB[i];
        if (a != kNoLine) {
            m.tx_map_self_rowA[i] = static_cast<u8>(i);
            // A channel number past the end of the array gets no mark, though the line itself
            // stays in the map.
            if (a < sizeof(m.rx_sense_ch_self_rowA)) m.rx_sense_ch_self_rowA[a] = kNoLine;
        }
        if (b != kNoLine) {
            m.tx_map_self_rowB[i] = static_cast<u8>(i);
            if (b < sizeof(m.rx_sense_ch_self_rowB)) m.rx_sense_ch_self_rowB[b] = kNoLine;
        }
    }
}

}  // namespace

int zrk21s_write_analog_word(u16 reg, u16 value) {
    return zrk_model_write_analog(&kModelRegs, reg, value);
}

int zrk21s_read_analog_word(u16 reg, u16* value) {
    return zrk_model_read_analog(&kModelRegs, reg, value);
}

int zrk21s_access_sequence(void) {
    return zrk_model_access_sequence(&kModelRegs);
}

int zrk21s_reset_sequence(bool soft) {
    return zrk_model_reset_sequence(&kModelRegs, soft);
}

// The channel configuration is ignored: the drive words depend on the row array alone, unlike the
// sense words below.
void zrk21s_init_drivechannel(u8* row_array, u16* xcfg, channel_config_t*) {
    zrk_com_drive_channel_words(row_array, xcfg);
}

void zrk21s_init_sensechannel(u8* col_array, u16* ycfg, channel_config_t* cfg) {
    zrk_com_sense_channel_words(col_array, ycfg, cfg);
}

// Measures the oscillator at one 9-bit code: sync off, soft reset, bias, code, arm, start, then
// poll until done. Returns 0 or -1, and a null output is refused before the bus is touched.
int zrk21s_dco_calibration(u16* output, u16 dco_value) {
    if (output == nullptr) return -1;
    // Kept to be written back after the measurement, because the sync enable bits are cleared
    // below.
    u16 hsync = 0, vsync = 0;
    int r = read(ZRK21S_REG_HSYNC, &hsync);
    r |= read(ZRK21S_REG_VSYNC, &vsync);

    TLOG(TOUCH_LOG_MED, "%s Disabling Semi incell scan method %d", "zrk21s_disable_semi_incell",
         static_cast<int>(sensor_config.semi_incell.scan_type));
    u16 v = 0, h = 0;
    (void)read(ZRK21S_REG_VSYNC, &v);
    (void)read(ZRK21S_REG_HSYNC, &h);
    (void)write(ZRK21S_REG_VSYNC, static_cast<u16>(v & ~kSyncEnable));
    (void)write(ZRK21S_REG_HSYNC, static_cast<u16>(h & ~kSyncEnable));

    r |= chip->access.reset_sequence(true);
    r |= chip->access.write_analog_word(ZRK21S_ANA_RXCAL, kDcoBias);
    chip->access.chip.delay(50);
    r |= write(ZRK21S_REG_SYSCTL, kSysCtlDco);
    chip->access.chip.delay(10);
    // The code occupies bits 3 to 11: 0x1FF becomes 0xFF8 and 0 stays 0. The mask drops bits
    // beyond the ninth.
    r |= write(ZRK21S_REG_DCO0, static_cast<u16>((u32{dco_value} << 3) & 0xFF8u));
    r |= write(ZRK21S_REG_AFECFG, kDcoArm);
    chip->access.chip.delay(100);
    // Differs from the arm value only in bit 0, the same bit the loop below waits to see cleared.
    r |= write(ZRK21S_REG_AFECFG, kDcoStart);

    int busy_polls = 0;
    bool busy = true;
    for (int i = 0; i < kDcoPolls && busy; ++i) {
        chip->access.chip.delay(kDcoPollUs);
        u16 cfg = kDcoBusy;
        const int rr = read(ZRK21S_REG_AFECFG, &cfg);
        // A failed poll also stays in r, so the measurement ends in -1 even when a later poll
        // finds it finished.
        r |= rr;
        // An unreadable poll counts as still busy.
        busy = rr != 0 || (cfg & kDcoBusy) != 0;
        if (busy) ++busy_polls;
    }
    TLOG(TOUCH_LOG_MED, "Number of retries attempted(%d)", busy_polls);
    if (busy) {
        TLOG(TOUCH_LOG_MED, "Calibration Failed!");
        return -1;
    }
    // The output is twice the count, so 1200 is reported as 2400. It is stored before the last
    // writes are checked, so callers must test the return value before using it.
    u16 count = 0;
    r |= read(ZRK21S_REG_DCO_COUNT, &count);
    *output = static_cast<u16>(count * 2u);
    r |= write(ZRK21S_REG_VSYNC, vsync);
    r |= write(ZRK21S_REG_HSYNC, hsync);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] DCO calibration failed (%d)", r);
        return -1;
    }
    return 0;
}

// First stage of the bring-up. The model constants go in before the common code reads its
// configuration, and every failure is reported as -2.
int zrk21s_configure_scan(void) {
    set_common_param();
    // Without a context, as on a first start, the first operating point is used.
    const u16 index = pAfeCtx != nullptr ? pAfeCtx->op_pt_index : u16{0};
    int r = zrk_com_initialize_config();
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] Failed to initialize configuration (%d)!", r);
        return -2;
    }
    r = zrk_com_initialize(index);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s common initialization failed (%d)", "zrk21s_configure_scan", r);
        return -2;
    }
    const sensor_info_s& info = sensor_config.info;
    // A sensor without drive or receive lines would make every frame empty, so it is refused
    // before the layout is taken over.
    if (info.tx_count == 0 || info.rx_count == 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] Chip config failed");
        TLOG(TOUCH_LOG_ERR, "%s Initialization failed (%d)!", "zrk21s_tr_initialize", -1);
        return -2;
    }
    zrk_com_take_layout();
    // Written back so that a later run of set_common_param passes on the count in use, not the
    // initial 5.
    zrk21s_partial_count = common_param.partial_count;
    TLOG(TOUCH_LOG_MED, "[ZRK21S] Config loaded");
    return 0;
}

// Second stage. Return codes tell the failed step: -1 and -2 oscillator, -3 voltage, -4 receivers,
// -5 microcontroller, -6 mutual scan.
int zrk21s_initialize_scan(void) {
    if (zrk21s_dco_calibration(&common_param.dco_nmin, kDcoMinCode) < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] DCO NMIN calibration failed!");
        return -1;
    }
    // Measured at the highest code after the lowest, so the two results bracket the oscillator's
    // range.
    if (zrk21s_dco_calibration(&common_param.dco_nmax, kDcoMaxCode) < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] DCO NMAX calibration failed!");
        return -2;
    }
    TLOG(TOUCH_LOG_MED, "[ZRK21S] NMIN = %d NMAX = %d", static_cast<int>(common_param.dco_nmin),
         static_cast<int>(common_param.dco_nmax));
    // A higher code must not count lower than the lowest one. Equal counts pass; an inverted range
    // resets the chip and shares code -2 with a failed maximum.
    if (common_param.dco_nmin > common_param.dco_nmax) {
        TLOG(TOUCH_LOG_ERR, "%s: Calibration Failed! Forcing reset!",
             "zrk21s_check_dco_calibration");
        (void)chip->access.reset_sequence(true);
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] DCO calibration failed!");
        return -2;
    }
    // Comes after both oscillator runs, since each one resets the chip, and before the receivers,
    // so they are calibrated at the voltages they will work with.
    if (set_voltage() != 0) return -3;
    if (calibrate_receivers() < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] Receiver calibration failed!");
        return -4;
    }
    // A chip without an init hook skips this step and goes on.
    if (chip->mcu.init != nullptr && chip->mcu.init() < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK21S] Microcontroller initialization failed!");
        return -5;
    }
    const int r = initialize_mutual_scan();
    if (r != 0) return r;
    // Only fills tables in memory, so it needs no bus and cannot fail; it is reached only once the
    // mutual scan is running.
    initialize_self_scan();
    return 0;
}
