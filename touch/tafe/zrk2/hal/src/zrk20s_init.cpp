// ZRK20S: analog access, unlock and reset, the channel masks, the run-time
// configuration through the common chip module, the oscillator measurement
// and the bring-up sequence that leaves the controller scanning.
//
// Nothing is undone after a failed bring-up step: the driver core fails the
// start and the next start runs the whole sequence again.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk20s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"
#include "hal/zrk_model_steps.h"
#include "zrkguard/zrk_guard_values.h"

// Starting value handed to the common module. zrk20s_configure_scan replaces it with the count
// from the loaded configuration, so a later run starts from that one.
u16 zrk20s_partial_count = 5;

namespace {

constexpr uint8_t kTraceFile = 9;
constexpr u16 kDcoBias = 0x0050;
constexpr u16 kSysCtlDco = 0x0607;
constexpr u16 kDcoArm = 0x4E00;
constexpr u16 kDcoStart = 0x4E01;
// The oscillator measurement waits for fixed times instead of polling. The four delays add up to
// 1660 us per measurement, and bring-up measures twice.
constexpr u32 kDcoBiasWaitUs = 50;
constexpr u32 kDcoSysWaitUs = 10;
constexpr u32 kDcoArmWaitUs = 100;
constexpr u32 kDcoCountWaitUs = 1500;
// The two ends of the 9-bit oscillator code. Shifted left by 3, 511 becomes 0x0FF8, which exactly
// fills the mask used in zrk20s_dco_calibration.
constexpr u16 kDcoMinCode = 0;
constexpr u16 kDcoMaxCode = 511;
constexpr u16 kSetupB = 0xC3BA;
constexpr u32 kUsPerSecond = 1000000;

const sZrkComRegDef kRegDef = {.fsdc_addr = ZRK20S_REG_FSDC, .mopctl_addr = 0};
// Register addresses that the shared model steps need for this chip. The four zrk20s_access
// functions pass this table, so a wrong address here affects analog access, unlocking and reset
// alike.
const zrk_model_regs kModelRegs = {
    .analog_addr = ZRK20S_REG_ANALOG_ADDR,
    .analog_write = ZRK20S_REG_ANALOG_WRITE,
    .analog_read = ZRK20S_REG_ANALOG_READ,
    .unlock = ZRK20S_ACS_UNLOCK_ADDR,
    .sysctl = ZRK20S_REG_SYSCTL,
    .status = ZRK20S_REG_STATUS,
};
channel_config_t channel_config = {
    .drive_power_down = true, .sense_power_down = true, .bscan_enable = true, .bscan_polarity = 0};

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
int read(u16 addr, u16* v) {
    return chip->access.chip.read(addr, v, 1);
}
void trace() {
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
}

void set_common_param() {
    zrk_com_set_model_constants(&kRegDef, &channel_config, zrk20s_partial_count);
}

// A setting outside its range takes the code of the nearest end.
u16 voltage_code(u16 (*code)(u16, bool*), u16 mv) {
    // The converter is a parameter so that common-mode and swing settings share one fallback. An
    // out-of-range setting is logged but does not fail the bring-up, which goes on with the forced
    // code.
    bool forced = false;
    const u16 c = code(mv, &forced);
    if (forced) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] invalid voltage settings! forcing default");
        trace();
    }
    return c;
}

int set_voltage() {
    const u16 mc_vcm = voltage_code(zrk_model_vcm_code, tsc_config.mc.vcm);
    const u16 mc_swing = voltage_code(zrk_model_swing_code, tsc_config.mc.swing);
    const u16 sc_vcm = voltage_code(zrk_model_vcm_code, tsc_config.sc.vcm);
    const u16 sc_swing = voltage_code(zrk_model_swing_code, tsc_config.sc.swing);
    // The mutual word holds the swing code in its low two bits and the common-mode code above
    // them. With codes 1 and 2 it is 1 << 2 | 2 = 6. A self-capacitance swing code of 1 then makes
    // the combined word 0x0806, and a self-capacitance common-mode code of 3 is written as 0xC000.
    const u16 mc = static_cast<u16>(mc_vcm << 2 | mc_swing);
    int r = chip->access.write_analog_word(ZRK20S_ANA_VOLT_MC, mc);
    r |= chip->access.write_analog_word(ZRK20S_ANA_VOLT_ALL, static_cast<u16>(sc_swing << 11 | mc));
    r |= chip->access.write_analog_word(ZRK20S_ANA_VOLT_SC, static_cast<u16>(sc_vcm << 14));
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] failed to add message (%d)", r);
        trace();
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] Voltage configuration failed!");
        trace();
    }
    return r;
}

// The common module does the calibration from this table of addresses. It names the same DCO,
// AFECFG and SYSCTL registers that the oscillator measurement writes, so it has to finish before
// the operating point is programmed.
int calibrate_receivers() {
    static const zrk_rxcal_regs kRxCal = {
        .dco = ZRK20S_REG_DCO,
        .afecfg = ZRK20S_REG_AFECFG,
        .results = ZRK20S_REG_RXCAL_RESULT,
        .sysctl = ZRK20S_REG_SYSCTL,
        .bias_analog = ZRK20S_ANA_BIAS,
        .tag = "ZRK20S",
        .trace_file = kTraceFile,
    };
    return zrk_com_calibrate_receivers(&kRxCal);
}

// Describes this chip's registers and status bits to the interrupt code. The frame size comes from
// the loaded configuration, so that must be in place first. The error mask 0x7D80 shares no bit
// with the frame, threshold, MCU or reset bits, which keeps normal events apart from errors. Masks
// left at 0 can match no status bit.
void fill_irq_params(irq_param* m) {
    *m = irq_param{
        .data =
            {
                .buffer_a = ZRK20S_MEM_FRAME_A,
                .buffer_b = ZRK20S_MEM_FRAME_B,
                .buffer_bl = ZRK20S_MEM_BASELINE,
                .buffer_spcmode = 0,
                .buffer_size = chip->config.inuserawframe.frame_data,
            },
        .status =
            {
                .address = ZRK20S_REG_STATUS,
                .ready_a = 0x0010,
                .ready_b = 0x0020,
                .last_buf_a = 0x0008,
                .lna_saturation = 0x0004,
                .threshold_detected = 0x0040,
                .mcu = 0x0200,
                .reset = 0x8000,
                .slfcap_pause = 0,
                .crc_err_int = 0,
                .clear_all = 0xFFFF,
                .spi_int = 0,
                .spc_read_mask = 0,
                .error_mask = 0x7D80,
            },
        .command =
            {
                .address = ZRK20S_REG_SCAN_COMMAND,
                .stop_scan = ZRK20S_SCAN_STOP,
                .start_scan = ZRK20S_SCAN_START,
                .stop_scan_delay = 15000,
            },
        .interrupt = {.address = ZRK20S_REG_IRQ_ENABLE,
                      .active = ZRK20S_IRQ_EN_FRAME,
                      .crc_err_int_en = 0},
        .mcu_command = {.address = ZRK20S_REG_MCU_COMMAND,
                        .abort = ZRK20S_KORD_CMD_ABORT,
                        .ttw = ZRK20S_KORD_CMD_TTW},
        .mcu_status = {.address = ZRK20S_REG_MCU_STATUS,
                       .idle_response = ZRK20S_KORD_STAT_IDLE_EXIT,
                       .ttw_response = ZRK20S_KORD_STAT_DOUBLE_TAP},
        .mcu_control = {.address = ZRK20S_REG_CPUCTRL, .mcu_on = 1},
        .mcu_init = {.polarity_flag = {.address = ZRK20S_KORD_POLARITY_FLAG, .value = 0},
                     .init_flag = {.address = ZRK20S_KORD_MAILBOX_ADDR,
                                   .value = ZRK_KORD_MAILBOX_INIT_MARKER}},
        .acs = {.address = ZRK20S_ACS_UNLOCK_ADDR,
                .sequence = {ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD2,
                             ZRK_ACS_UNLOCK_WORD3}},
        .stop_scan_workaround = {.address = ZRK20S_REG_TSTMOD, .value = 0x0400},
    };
}

int initialize_mutual_scan() {
    irq_param map;
    fill_irq_params(&map);
    // The two frame buffers and the baseline are written as one burst of three words, so the order
    // of this array must match the consecutive registers starting at BUFFER_A.
    u16 buffers[3] = {ZRK20S_MEM_FRAME_A, ZRK20S_MEM_FRAME_B, ZRK20S_MEM_BASELINE};
    int s = chip->access.chip.write(ZRK20S_REG_BUFFER_A, buffers, 3);
    s |= write(ZRK20S_REG_SETUP_A, 0);
    s |= write(ZRK20S_REG_SETUP_B, kSetupB);
    s |= chip->op_pt.initialize_mopctl();
    s |= chip->op_pt.set_scan_rate(chip->scan.active_scan_rate);
    s |= write(ZRK20S_REG_CDC, tsc_config.mc.cdc);
    // Set before the operating point is applied and read again by book_keeping, which derives the
    // integration time from it.
    common_param.Curr_ScanFreq = op_mode->mc.frequency;
    s |= chip->op_pt.set(op_mode, true);
    // The order of these last steps matters: the interrupt code gets its addresses and masks
    // first, then the interrupt is enabled, and only then does scanning start. Otherwise the first
    // frame could be signalled before the handler knows how to read it.
    s |= initialize_irq_params(&map, sizeof(map));
    s |= chip->access.chip.enable_irq();
    s |= chip->scan.start_scan(true);
    // The steps above all run and their results are merged, so one failure does not show which
    // step caused it. The caller sees the single code -6.
    if (s != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] failed to add message (%d)", s);
        trace();
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] Mutual scan initialization failed!");
        trace();
        return -6;
    }
    return 0;
}

// Brings the driver's records in line with a controller that has just started scanning. The idle
// and touch-to-wake states are cleared even without a context; the rest needs one.
void book_keeping() {
    chip->scan.update_state(ZRK20X_IDLE, 0);
    chip->scan.update_state(ZRK20X_TTW, 0);
    sAfeContext* c = pAfeCtx;
    if (c == nullptr) return;
    c->frequency_scan = false;
    c->op_pt_index = static_cast<u16>(Best_freq_Index);
    c->burst_freq = common_param.Curr_ScanFreq;
    const u32 it = chip->op_pt.get_scan_interval(common_param.Curr_ScanFreq, op_mode->mc.cycle);
    c->int_time = static_cast<u16>(it & 0xFFFFu);
    // The integration time is kept to its low 16 bits. The scan interval is the frame period in
    // microseconds, for example 1000000 / 120 = 8333. With no scan rate set, the integration time
    // stands in for it, which also avoids a division by zero.
    c->scan_interval = chip->scan.active_scan_rate != 0
                           ? static_cast<u16>(kUsPerSecond / chip->scan.active_scan_rate)
                           : c->int_time;
}

}  // namespace

namespace zrk20s_access {

// Binds the shared model routine to this chip's register table, as the three functions after it
// do.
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

}  // namespace zrk20s_access

// The channel configuration is ignored here, since the drive words are built from the row table
// alone. The sense variant does pass it on.
void zrk20s_init_drivechannel(u8* row_array, u16* xcfg, channel_config_t*) {
    zrk_com_drive_channel_words(row_array, xcfg);
}

void zrk20s_init_sensechannel(u8* col_array, u16* ycfg, channel_config_t* cfg) {
    zrk_com_sense_channel_words(col_array, ycfg, cfg);
}

void zrk20s_convert_frame(i16* deconvolved, i16* convolved) {
    if (deconvolved == nullptr || convolved == nullptr) return;
    // Bit 0 of the image mask selects deconvolution. When it is clear, or no context exists yet,
    // the frame takes the convolving path instead.
    if (pAfeCtx != nullptr && (pAfeCtx->image_mask & 1u) != 0)
        zrk_com_deconvolve_with_0D(deconvolved, convolved);
    else
        zrk_com_convolve_with_0D(deconvolved, convolved);
}

// Measures the oscillator at one code: reset, set the bias and system control, load the code, arm,
// start, wait, then read the counter. It begins with a non-soft reset, so it belongs before any
// register setup meant to last, which is where zrk20s_initialize_scan puts it.
int zrk20s_dco_calibration(u16* output, u16 dco_value) {
    if (output == nullptr) return -1;
    TLOG(TOUCH_LOG_MED, "DCO calibration");
    int s = chip->access.reset_sequence(false);
    s |= chip->access.write_analog_word(ZRK20S_ANA_BIAS, kDcoBias);
    chip->access.chip.delay(kDcoBiasWaitUs);
    s |= write(ZRK20S_REG_SYSCTL, kSysCtlDco);
    chip->access.chip.delay(kDcoSysWaitUs);
    s |= write(ZRK20S_REG_DCO, static_cast<u16>((u32{dco_value} << 3) & 0x0FF8u));
    // Arming and starting differ only in bit 0, so the oscillator setup stays the same between the
    // two writes. The wait between them comes before counting begins.
    s |= write(ZRK20S_REG_AFECFG, kDcoArm);
    chip->access.chip.delay(kDcoArmWaitUs);
    s |= write(ZRK20S_REG_AFECFG, kDcoStart);
    chip->access.chip.delay(kDcoCountWaitUs);
    // The value read into cfg is not used further; only the result of the read counts. The output
    // receives twice the counter value even when a step failed, so a caller must check the return
    // code before using it.
    u16 cfg = 0;
    s |= read(ZRK20S_REG_AFECFG, &cfg);
    u16 count = 0;
    s |= read(ZRK20S_REG_DCO_COUNT, &count);
    *output = static_cast<u16>(count << 1);
    if (s != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] DCO calibration failed (%d)", s);
        trace();
        return -1;
    }
    return 0;
}

// Has to succeed before zrk20s_initialize_scan, which relies on the voltages, frame size and
// operating point loaded here. Both failure paths return -2.
int zrk20s_configure_scan(void) {
    // Read before the configuration is loaded. book_keeping stored the best frequency index there
    // on an earlier bring-up, so a repeated run asks for that operating point again; without a
    // context it starts at 0.
    const u16 index = pAfeCtx != nullptr ? pAfeCtx->op_pt_index : u16{0};
    // The common module needs this chip's register definitions and channel settings before it can
    // initialise the configuration.
    set_common_param();
    const int r = zrk_com_initialize_config();
    if (r != 0) {
        TLOG(TOUCH_LOG_MED, "[ZRK20S] Failed to initialize configuration (%d)!", r);
        trace();
        return -2;
    }
    // A failure here has been reported by the common module.
    (void)zrk_com_initialize(index);
    // The result of the common initialisation is not kept, so the channel counts decide here
    // whether a usable configuration was loaded. A zero count stops the run before the layout is
    // taken.
    const sensor_info_s& info = sensor_config.info;
    if (info.tx_count == 0 || info.rx_count == 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] Chip config failed");
        trace();
        TLOG(TOUCH_LOG_MED, "[ZRK20S] Initialization failed(%d)!", -1);
        trace();
        return -2;
    }
    zrk_com_take_layout();
    // Copied back so that the next set_common_param call hands over the configured count instead
    // of the starting value.
    zrk20s_partial_count = common_param.partial_count;
    TLOG(TOUCH_LOG_MED, "[ZRK20S] Config loaded");
    return 0;
}

// Runs the bring-up in a fixed order and stops at the first failure. The code tells the stage: -1
// and -2 for the oscillator, -3 voltages, -4 receivers, -5 microcontroller, -6 a missing operating
// point or a failed mutual scan start.
int zrk20s_initialize_scan(void) {
    if (zrk20s_dco_calibration(&common_param.dco_nmin, kDcoMinCode) < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] DCO NMIN calibration failed!");
        trace();
        return -1;
    }
    if (zrk20s_dco_calibration(&common_param.dco_nmax, kDcoMaxCode) < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] DCO NMAX calibration failed!");
        trace();
        return -2;
    }
    TLOG(TOUCH_LOG_MED, "[ZRK20X] NMIN = %d NMAX = %d", static_cast<int>(common_param.dco_nmin),
         static_cast<int>(common_param.dco_nmax));
    // The highest code must not measure lower than the lowest one. Equal counts are accepted. For
    // reversed counts the chip is reset again before the failure is returned, and the result of
    // that reset does not change the code.
    if (common_param.dco_nmin > common_param.dco_nmax) {
        TLOG(TOUCH_LOG_ERR, "Calibration Failed! Forcing reset!");
        trace();
        (void)chip->access.reset_sequence(false);
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] DCO calibration failed!");
        trace();
        return -2;
    }
    if (set_voltage() != 0) return -3;
    if (calibrate_receivers() < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] Receiver calibration failed!");
        trace();
        return -4;
    }
    // The microcontroller step is optional: a chip table without an init function skips it. Only a
    // negative result counts as failure.
    if (chip->mcu.init != nullptr && chip->mcu.init() < 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] Microcontroller initialization failed!");
        trace();
        return -5;
    }
    // No operating point: the configuration was never taken.
    if (op_mode == nullptr) return -6;
    const int r = initialize_mutual_scan();
    if (r != 0) return r;
    // Reached only once scanning has started, because it records the frequency set by
    // initialize_mutual_scan. The optional hook after it runs last, and its result cannot fail the
    // bring-up.
    book_keeping();
    if (chip_uimg != nullptr && chip_uimg->config.init != nullptr) chip_uimg->config.init();
    return 0;
}
