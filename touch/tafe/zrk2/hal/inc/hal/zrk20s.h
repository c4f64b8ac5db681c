// ZRK20S: the model's own operations (analog access, unlock, reset, bring-up,
// channel masks, the Kord microcontroller with idle and touch-to-wake, scan
// control and the operating-point setters) and its register map. The run-time
// configuration itself is the common chip module's (hal/zrk_common.h).
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "hal/zrk_chip.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- registers ----
#define ZRK20S_REG_PRODUCT_ID 0x6000u
#define ZRK20S_REG_STATUS 0x6001u
#define ZRK20S_REG_STATUS2 0x6002u
#define ZRK20S_REG_IRQ_ENABLE 0x6003u
#define ZRK20S_REG_IDLE_CTRL 0x6004u
#define ZRK20S_REG_IDLE_SHIFT 0x6005u
#define ZRK20S_REG_MCU_COMMAND 0x6009u
#define ZRK20S_REG_MCU_STATUS 0x600Au
#define ZRK20S_REG_SCAN_PERIOD 0x600Bu
#define ZRK20S_REG_MC_IDLE_PTHD 0x600Cu
#define ZRK20S_REG_SC_IDLE_PTHD 0x6010u
#define ZRK20S_REG_SC_IDLE_NTHD 0x6011u
#define ZRK20S_REG_PTS_PTHD 0x6013u
#define ZRK20S_REG_BASELINE_PERIOD 0x6014u
#define ZRK20S_REG_SCAN_MODE 0x6015u
#define ZRK20S_REG_SCAN_COMMAND 0x6016u
#define ZRK20S_REG_SETUP_A 0x6018u
#define ZRK20S_REG_SETUP_B 0x6019u
#define ZRK20S_REG_MOPCTL 0x601Au
#define ZRK20S_REG_XCFG 0x601Fu
#define ZRK20S_REG_YCFG 0x6021u
#define ZRK20S_REG_DCO 0x6023u
#define ZRK20S_REG_FSDC 0x6026u
#define ZRK20S_REG_AFECFG 0x6027u
#define ZRK20S_REG_ANALOG_ADDR 0x6029u
#define ZRK20S_REG_ANALOG_WRITE 0x602Au
#define ZRK20S_REG_ANALOG_READ 0x602Bu
#define ZRK20S_REG_BUFFER_A 0x602Cu
#define ZRK20S_REG_CDC 0x602Fu
#define ZRK20S_REG_TX_PHASE 0x6031u
#define ZRK20S_REG_SPLIT_OFF_PHASE 0x6035u
#define ZRK20S_REG_COR_CYCLE 0x6036u
#define ZRK20S_REG_SPLIT 0x6038u
#define ZRK20S_REG_COR_PHASE 0x6039u
#define ZRK20S_REG_COR_STEP 0x603Du
#define ZRK20S_REG_UNLOCK 0x603Fu
#define ZRK20S_REG_SYSCTL 0x6040u
#define ZRK20S_REG_TSTMOD 0x6041u
#define ZRK20S_REG_DCO_COUNT 0x6044u
#define ZRK20S_REG_CPUCTRL 0x6047u
#define ZRK20S_REG_RXCAL_RESULT 0x6080u
#define ZRK20S_REG_F2_RATIO 0x60F6u
#define ZRK20S_RXCAL_WORDS 22u

// ---- controller RAM ----
#define ZRK20S_MEM_FRAME_A 0x0000u
#define ZRK20S_MEM_FRAME_B 0x03BAu
#define ZRK20S_MEM_BASELINE 0x0774u
#define ZRK20S_MEM_POLARITY 0x2000u
#define ZRK20S_MEM_OFFSET 0x2200u
#define ZRK20S_MEM_MATRIX 0x2300u
#define ZRK20S_MEM_KORD_IRAM 0x3000u
#define ZRK20S_POLARITY_WORDS 400u
#define ZRK20S_OFFSET_WORDS 32u
// A frame buffer holds this many words before the next one starts.
#define ZRK20S_FRAME_BUFFER_WORDS (ZRK20S_MEM_FRAME_B - ZRK20S_MEM_FRAME_A)

// ---- analog registers ----
#define ZRK20S_ANA_BIAS 0x2Cu
#define ZRK20S_ANA_VOLT_MC 0x30u
#define ZRK20S_ANA_VOLT_ALL 0x34u
#define ZRK20S_ANA_VOLT_SC 0x38u
#define ZRK20S_ANA_ALL_LNA 0x100u
#define ZRK20S_ANA_READ_FLAG 0x8000u
#define ZRK20S_RX_CHANNELS 22u

// Sense amplifier of receiver i (0..21): 11 per block of 0x40.
static inline uint16_t zrk20s_analog_lna(unsigned i) {
    return (uint16_t)(0x44u + 0x40u * (i / 11u) + 4u * (i % 11u));
}

// ---- scan words ----
#define ZRK20S_SCAN_START 0x009Fu
#define ZRK20S_SCAN_STOP 0x0000u
#define ZRK20S_IRQ_EN_FRAME 0x0020u
#define ZRK20S_IRQ_EN_MCU 0x0200u

// ---- Kord ----
#define ZRK20S_KORD_IMAGE_WORDS 10240u
#define ZRK20S_KORD_CMD_IDLE 0x0001u
#define ZRK20S_KORD_CMD_TTW 0x0032u
#define ZRK20S_KORD_CMD_ABORT 0x000Fu
#define ZRK20S_KORD_CMD_STOP_IDLE 0x0000u
#define ZRK20S_KORD_CMD_DEACTIVATE 0xF00Fu
#define ZRK20S_KORD_STAT_DOUBLE_TAP 0xCAFEu
#define ZRK20S_KORD_STAT_GESTURE 0xFEEDu
#define ZRK20S_KORD_STAT_IDLE_EXIT 0xF1FAu
#define ZRK20S_KORD_STAT_EARLY_WAKE 0xDEEDu
// Shared-memory words the scan-control and setter code writes too.
#define ZRK20S_KORD_POLARITY_FLAG 0x0B3Au
#define ZRK20S_KORD_SPLIT 0x0B2Fu
#define ZRK20S_KORD_XCFG 0x0B30u
#define ZRK20S_KORD_YCFG 0x0B32u
#define ZRK20S_KORD_STROKE_TIMEOUT 0x0BFCu
#define ZRK20S_KORD_DEBUG 0x0C09u
#define ZRK20S_KORD_IDLE_TO_ACTIVE_RATE 0x0C11u

// ---- register dump ----
#define ZRK20S_REG_DUMP_FILES 9u
#define ZRK20S_REG_DUMP_WORDS 265u

// Model state, for the bring-up and the tests.
extern u16 zrk20s_partial_count;

// One oscillator count measurement; 0 or -1.
int zrk20s_dco_calibration(u16* output, u16 dco_value);

// ---- init ----
int zrk20s_configure_scan(void);
int zrk20s_initialize_scan(void);
void zrk20s_init_drivechannel(u8* row_array, u16* xcfg, channel_config_t* cfg);
void zrk20s_init_sensechannel(u8* col_array, u16* ycfg, channel_config_t* cfg);
void zrk20s_convert_frame(i16* deconvolved, i16* convolved);

// ---- Kord ----
int zrk20s_initialize_mcu(void);
int zrk20s_mcu_send_command(u16 command, bool init);
int zrk20s_parse_kordstat(u16* type, u16 value);
int zrk20s_ttw_continue(void);
int zrk20s_update_mcu_param(zrk20x_mcu_params id, u16 value);
int zrk20s_check_kord_deactivated(void);
int zrk20s_update_configparams_for_mcu(void);
int zrk20s_runtime_based_ConfigParams_for_mcu(void);
void zrk20s_update_partial_scan_polarity_ram(void);
void zrk20s_generate_selfcap_polarity_ram(void);
int zrk20s_idle_setup(i16* baseline, size_t words, u16 control);
int zrk20s_stop_scan_kord_idle(void);
int zrk20s_active_kord(bool wait_stop);
int zrk20s_idle_partial_Kord(i16* baseline);
int zrk20s_ExitTTWKord(void);
int zrk20s_EnterTTWKord(void);

// ---- scan ----
int zrk20s_start_scan(bool mop_en);
int zrk20s_stop_scan(void);
int zrk20s_stop_scan_workaround(void);
int zrk20s_sanitize_scan_mode(void);
int zrk20s_restore_scan_mode(void);
int zrk20s_set_scan_mode(zrk20x_scan_mode mode, bool mop_en);
int zrk20s_reg_dump(u16* buffer);
int zrk20s_configure_noise_sense_mode(bool lower_gain);

// ---- operating points ----
int zrk20s_set_frequency(u16 scan_freq, u16 f2f1_percentage);
int zrk20s_set_cycle_count(u8 count);
int zrk20s_set_gain_offset(u16* gain, u16* offset, size_t words);
int zrk20s_set_gsel(u16 gsel);
int zrk20s_set_tx_phase(i16* tx_phase_delays, u16* tx_group_sz, size_t words);
int zrk20s_set_cor_phase(i16* cor_phase_delays, i16* cor_phase_b_delays, size_t words);
int zrk20s_set_offset_waveform(i16* offset_phase_delays, i16* offset_amplitudes, size_t words,
                               i16 split_delay);
int zrk20s_setup_polarity(polarity_ram_mode mode);
int zrk20s_set_split_scan(bool split_route, u8 split_count);
int zrk20s_set_drive_channel(u16* xcfg, size_t words);
int zrk20s_set_sense_channel(u16* ycfg, size_t words);
int zrk20s_set_frame_rate(u16 rate);
int zrk20s_initialize_mopctl(void);

#ifdef __cplusplus
}

// The three models name their analog access, unlock and reset the same way
// on their own registers, so each keeps them in a namespace of its own.
namespace zrk20s_access {
int chip_write_analog_word(u16 reg, u16 value);
int chip_read_analog_word(u16 reg, u16* value);
int chip_access_sequence(void);
int chip_reset_sequence(bool soft);
}  // namespace zrk20s_access
#endif
