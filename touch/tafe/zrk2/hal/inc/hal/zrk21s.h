// ZRK21S: the model's own operations (bus access on top of the CRC register
// protocol, bring-up, channel masks, operating-point setters, the oscillator
// measurement, scan control and frame hooks) and its register map.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "hal/zrk_chip.h"
#include "hal/zrk_sensor_tuning.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tsc_op_mode_s;

// ---- registers ----
#define ZRK21S_REG_STATUS 0x6001u
#define ZRK21S_REG_IRQ_ENABLE 0x6003u
#define ZRK21S_REG_IDLE_CTRL 0x6004u
#define ZRK21S_REG_IDLE_SHIFT 0x6005u
#define ZRK21S_REG_MCU_COMMAND 0x6009u
#define ZRK21S_REG_MCU_STATUS 0x600Au
#define ZRK21S_REG_SCAN_PERIOD 0x600Bu
#define ZRK21S_REG_MC_IDLE_PTHD 0x600Cu
#define ZRK21S_REG_MC_IDLE_NTHD 0x600Du
#define ZRK21S_REG_SC_IDLE_PTHD 0x6010u
#define ZRK21S_REG_SC_IDLE_NTHD 0x6011u
#define ZRK21S_REG_PTS_NTHD 0x6012u
#define ZRK21S_REG_PTS_PTHD 0x6013u
#define ZRK21S_REG_SCAN_MODE 0x6015u
#define ZRK21S_REG_SCAN_COMMAND 0x6016u
#define ZRK21S_REG_MOP_ISAD_A 0x6018u
#define ZRK21S_REG_MOP_ISAD_B 0x6019u
#define ZRK21S_REG_MOPCTL 0x601Au
#define ZRK21S_REG_VSYNC 0x601Bu
#define ZRK21S_REG_HSYNC 0x601Cu
#define ZRK21S_REG_HSYNC_STEP 0x601Du
#define ZRK21S_REG_XCFG 0x6022u
#define ZRK21S_REG_YCFG 0x6024u
#define ZRK21S_REG_DCO0 0x6026u
#define ZRK21S_REG_DCO2 0x6028u
#define ZRK21S_REG_DCO3 0x6029u
#define ZRK21S_REG_SC_DCO 0x602Au
#define ZRK21S_REG_FSDC 0x602Bu
#define ZRK21S_REG_AFECFG 0x602Cu
#define ZRK21S_REG_SC_OFFCTL 0x602Du
#define ZRK21S_REG_ANALOG_ADDR 0x602Eu
#define ZRK21S_REG_ANALOG_WRITE 0x602Fu
#define ZRK21S_REG_ANALOG_READ 0x6030u
#define ZRK21S_REG_BUFFER_A 0x6031u
#define ZRK21S_REG_CDC 0x6034u
#define ZRK21S_REG_SC_CDC 0x6035u
#define ZRK21S_REG_TX_WAVE 0x6037u
#define ZRK21S_REG_SPLIT_OFF_PHASE 0x603Bu
#define ZRK21S_REG_MC_CYCLES 0x603Cu
#define ZRK21S_REG_SC_CYCLES 0x603Du
#define ZRK21S_REG_SPLIT 0x603Eu
#define ZRK21S_REG_MC_COR_PHASE 0x603Fu
#define ZRK21S_REG_SC_COR_PHASE 0x6043u
#define ZRK21S_REG_MC_COR_STEP 0x6047u
#define ZRK21S_REG_SC_COR_STEP 0x6048u
#define ZRK21S_REG_UNLOCK 0x6049u
#define ZRK21S_REG_SYSCTL 0x604Au
#define ZRK21S_REG_TSTMOD 0x604Bu
#define ZRK21S_REG_DCO_COUNT 0x604Eu
#define ZRK21S_REG_CPUCTRL 0x6051u
#define ZRK21S_REG_SPICNTL 0x6053u
#define ZRK21S_REG_RXCAL_RESULT 0x6080u
#define ZRK21S_REG_F2_RATIO 0x6096u
#define ZRK21S_RXCAL_WORDS 22u

// ---- controller RAM ----
#define ZRK21S_MEM_FRAME_A 0x0000u
#define ZRK21S_MEM_FRAME_B 0x03E6u
#define ZRK21S_MEM_BASELINE 0x07CCu
#define ZRK21S_MEM_SPECIAL_READ 0x7FFDu
#define ZRK21S_MEM_POLARITY 0x2000u
#define ZRK21S_MEM_MC_OFFSET 0x2200u
#define ZRK21S_MEM_SC_OFFSET 0x2220u
#define ZRK21S_MEM_MATRIX 0x2300u
#define ZRK21S_POLARITY_WORDS 400u

// ---- Kord shared words written by the HAL-side operations ----
#define ZRK21S_KORD_SPLIT 0x0BB3u
#define ZRK21S_KORD_XCFG 0x0BB4u
#define ZRK21S_KORD_YCFG 0x0BB6u
#define ZRK21S_KORD_SCAN_MODE 0x0CB1u
#define ZRK21S_KORD_SCAN_COMMAND 0x0CB2u
#define ZRK21S_KORD_BSCAN_MODE 0x0D70u
#define ZRK21S_KORD_BSCAN_COUNT 0x0D71u
#define ZRK21S_KORD_BSCAN_DCO 0x0D72u
#define ZRK21S_KORD_IDLE_FLAG 0x0DD1u

// ---- Kord microcontroller ----
#define ZRK21S_REG_IDLE_BASELINE_PERIOD 0x6014u
#define ZRK21S_KORD_IMAGE_WORDS 0x2800u
#define ZRK21S_KORD_IMAGE_FLAGS_WORD 10237u
#define ZRK21S_KORD_PROTOCOL 12u
// Image mode flags (bit k = afe_hal_fw_mode k).
#define ZRK21S_KORD_FLAG_ACTIVE 1u
#define ZRK21S_KORD_FLAG_IDLE 2u
// Commands written to 0x6009.
#define ZRK21S_KORD_CMD_STOP_IDLE 0x0000u
#define ZRK21S_KORD_CMD_PARTIAL_IDLE 0x0001u
#define ZRK21S_KORD_CMD_SELF_IDLE 0x0003u
#define ZRK21S_KORD_CMD_ABORT 0x000Fu
#define ZRK21S_KORD_CMD_ACTIVE 0x0011u
#define ZRK21S_KORD_CMD_IDLE_TO_ACTIVE 0x0031u
#define ZRK21S_KORD_CMD_TTW 0x0034u
#define ZRK21S_KORD_CMD_DEACTIVATE 0xF00Fu
// Status words posted in 0x600A.
#define ZRK21S_KORD_STAT_DOUBLE_TAP 0xCAFEu
#define ZRK21S_KORD_STAT_GESTURE 0xFEEDu
#define ZRK21S_KORD_STAT_ERR_LENGTH 0xDE01u
#define ZRK21S_KORD_STAT_ERR_STROKES 0xDE02u
#define ZRK21S_KORD_STAT_ERR_FINGERS 0xDE04u
#define ZRK21S_KORD_STAT_IDLE_TOUCH 0xF1FAu
#define ZRK21S_KORD_STAT_EARLY_WAKE 0xDEEDu
#define ZRK21S_KORD_STAT_IDLE_WDOG 0x8BADu
#define ZRK21S_KORD_STAT_TTW_WDOG 0x7BADu
#define ZRK21S_KORD_STAT_LOG_BITS 0xDC00u
// CPU control: 1 runs the Kord, 0 stops it (reads 0 once stopped).
#define ZRK21S_KORD_CPU_RUN 1u
#define ZRK21S_KORD_CPU_STOP 0u
#define ZRK21S_KORD_STOP_POLLS 60
#define ZRK21S_KORD_STOP_POLL_US 18000u
#define ZRK21S_KORD_STOP_TIMEOUT_BITS 5
#define ZRK21S_KORD_DEACTIVATE_WAIT_US 18000u
#define ZRK21S_KORD_ABORT_WAIT_US 1000u
// Shared words.
#define ZRK21S_KORD_POLARITY_FLAG 0x0BBEu
#define ZRK21S_KORD_FRAME_WORDS 0x0BB8u
#define ZRK21S_KORD_PARTIAL_WORD_A 0x0BBDu
#define ZRK21S_KORD_GESTURE_IDLE_RATE 0x0BBFu
#define ZRK21S_KORD_TTW_BASELINE_PERIOD 0x0BC9u
#define ZRK21S_KORD_PARTIAL_WORD_B 0x0BCFu
#define ZRK21S_KORD_FEED_ADDR 0x0C7Cu
#define ZRK21S_KORD_FEED_SIZE 0x0C7Du
#define ZRK21S_KORD_STROKE_TIMEOUT 0x0C80u
#define ZRK21S_KORD_DEBUG 0x0C8Du
#define ZRK21S_KORD_IDLE_TO_ACTIVE_RATE 0x0C95u
#define ZRK21S_KORD_BUTTON_RX 0x0CABu
#define ZRK21S_KORD_WDOG_RECOVERY 0x0DD2u
#define ZRK21S_KORD_GESTURE_OFFSET 0x0DD3u
#define ZRK21S_KORD_LOG_CONTROL 0x0DD4u
#define ZRK21S_KORD_MANUAL_THRESHOLD 0x0DE1u
#define ZRK21S_KORD_EDGE_LEFT 0x0DD8u
#define ZRK21S_KORD_EDGE_HOR_MAX 0x0DFBu
#define ZRK21S_KORD_TTW_ERROR_EN 0x0DFDu
// Gesture error and watchdog kinds of a status word.
typedef enum afe_ttw_error_type {
    AFE_TTW_ERROR_NONE = 0,
    AFE_TTW_ERROR_GESTURE_LEN = 1,
    AFE_TTW_ERROR_STROKE_NUM = 2,
    AFE_TTW_ERROR_MULTI_FINGER = 3
} afe_ttw_error_type;
typedef enum afe_wdog_timeout_type {
    AFE_WDOG_ERROR_NONE = 0,
    AFE_WDOG_IDLEMODE_TIMEOUT_ERROR = 1,
    AFE_WDOG_TTWMODE_TIMEOUT_ERROR = 2
} afe_wdog_timeout_type;
// Gesture feed.
#define ZRK21S_FEED_HEADER 0xF001u
#define ZRK21S_FEED_STROKE_SEPARATOR 0xC001u
#define ZRK21S_FEED_STROKE_END_FIRST 0x8000u
#define ZRK21S_FEED_STROKE_END_LAST 0x81FFu
#define ZRK21S_FEED_MAX_BYTES 1204u
// Kord point units per channel pitch.
#define ZRK21S_KORD_UNITS_PER_CHANNEL 128u

// ---- analog registers ----
#define ZRK21S_ANA_RXCAL 0x2Cu
#define ZRK21S_ANA_VOLT_MC 0x30u
#define ZRK21S_ANA_TX_SHAPE 0x32u
#define ZRK21S_ANA_VOLT_ALL 0x34u
#define ZRK21S_ANA_VOLT_SC 0x38u
#define ZRK21S_ANA_SC_COARSE 0x39u
#define ZRK21S_ANA_ALL_LNA 0x100u
#define ZRK21S_ANA_READ_FLAG 0x8000u

// Analog block of receiver i (0..21): +0 mutual LNA, +1 self LNA, +3 fine DAC.
static inline uint16_t zrk21s_analog_rx_base(unsigned i) {
    return static_cast<uint16_t>((((i / 11u) + 1u) * 16u | (i % 11u + 1u)) * 4u);
}

// Scan command words.
#define ZRK21S_SCAN_START 0x00DFu
#define ZRK21S_SCAN_START_MOP 0x80DFu
#define ZRK21S_SCAN_STOP_MASK 0xFF7Eu
#define ZRK21S_SCAN_FORCED_STOP 0x0800u

// Operations not in the descriptor: one oscillator count measurement.
// 0 or -1.
int zrk21s_dco_calibration(u16* output, u16 dco_value);
// The model statics, for the bring-up and the tests.
extern u16 zrk21s_partial_count;

// ---- access ----
int zrk21s_write_analog_word(u16 reg, u16 value);
int zrk21s_read_analog_word(u16 reg, u16* value);
int zrk21s_access_sequence(void);
int zrk21s_reset_sequence(bool soft);

// ---- init ----
int zrk21s_configure_scan(void);
int zrk21s_initialize_scan(void);
void zrk21s_init_drivechannel(u8* row_array, u16* xcfg, channel_config_t* cfg);
void zrk21s_init_sensechannel(u8* col_array, u16* ycfg, channel_config_t* cfg);
int zrk21s_idle_setup(i16* baseline, size_t words, u16 control);

// ---- config ----
void zrk21s_update_partial_scan_polarity_ram(void);
void zrk21s_generate_selfcap_polarity_ram(void);

// ---- frame hooks ----
void zrk21s_convert_frame(i16* deconvolved, i16* convolved);
void zrk21s_process_idle_scan_frame(i16* dptr, i16* conv);
void zrk21s_process_tag(zrk_bscan_tag* tag, i16* buf);
void zrk21s_populate_mcu_data(mcu_state_info* mcu_state, i16* buf);

// ---- scan ----
int zrk21s_start_scan(bool mop_en);
int zrk21s_stop_scan(void);
int zrk21s_stop_scan_workaround(void);
int zrk21s_set_scan_mode(zrk20x_scan_mode mode, bool mop_en);
void zrk21s_com_update_chip_state(zrk20x_chip_states selection, u16 state);
u16 zrk21s_com_get_chip_state(zrk20x_chip_states selection);
e_self_cap_scan_mode zrk21s_get_self_cap_scan_mode(void);

int zrk21s_stop_scan_kord_idle(void);

// ---- Kord (mcu group) ----
int zrk21s_initialize_mcu(void);
// Loads the image of `mode` unless the Kord holds one whose mode flags have
// `fw_flag`; without `init` the Kord is deactivated first. A missing or short
// image is refused; the held image is recorded only after a whole load.
int zrk21s_check_and_load_firmware(afe_hal_fw_mode mode, bool init, u16 fw_flag);
int zrk21s_update_configparams_for_mcu(void);
int zrk21s_ConfigParamsToKord(void);
int zrk21s_runtime_based_ConfigParams_for_mcu(void);
int zrk21s_EdgeSuppressionConfigParamsToKord(void);
int zrk21s_mcu_send_command(u16 command, bool init);
int zrk21s_check_kord_deactivated(void);
int zrk21s_active_kord(bool wait_stop);
int zrk21s_parse_kordstat(u16* type, u16 value);
int zrk21s_ttw_continue(void);
int zrk21s_update_mcu_param(zrk20x_mcu_params param_id, u16 value);
int zrk21s_get_mapped_ttw_error_type(u16 value);
int zrk21s_get_mapped_wdog_timeout_type(u16 value);
// The host delivered a container of images (not a single image).
bool zrk21s_kord_container(void);
// A baseline period word: rate x bpriod / 1000, at most 1023.
u16 zrk21s_baseline_period(u16 rate, u16 bpriod);
// The debug word sent with every touch-to-wake block (initially 1).
extern u16 zrk21s_debug_ttw_mcu;

// ---- idle and touch-to-wake under the Kord ----
int zrk21s_idle_mode_Kord(i16* baseline);
int zrk21s_idle_partial_Kord(i16* baseline);
int zrk21s_idle_selfcap_Kord(i16* baseline);
int zrk21s_EnterTTWKord(void);
int zrk21s_ExitTTWKord(void);
int zrk21s_GetCoOrds(void);
void zrk21s_convert_to_screen_coordinates(i16* buf);
bool zrk21s_check_mcu_idle_ttw_debug(u16 debug_mask);
void zrk21s_set_idle_ttw_logging_mask(u16 log_mask);
void zrk21s_check_and_start_kord_logging(zrk20x_chip_states selection);
void zrk21s_unpause_kord_during_logging(void);
void zrk21s_stop_kord_logging(void);

// ---- operating points ----
int zrk21s_configure_op_mode(struct tsc_op_mode_s* op_mode, bool mode_change);
int zrk21s_set_frequency(u16 scan_freq, u16 f2f1_percentage);
int zrk21s_set_sc_frequency(u16 scan_freq);
int zrk21s_set_cycle_count(u8 count);
int zrk21s_set_sc_cycle_count(u8 count);
int zrk21s_set_gain_offset(u16* gain, u16* offset, size_t words);
int zrk21s_set_sc_gain_offset(u16* gain, u16* offset, u8 cntrl, int channels);
int zrk21s_set_gsel(u16 gsel);
int zrk21s_set_sc_gsel(u16 gsel);
int zrk21s_set_tx_phase(i16* tx_phase_delays, u16* tx_group_sz, size_t words);
int zrk21s_set_cor_phase(i16* cor_phase_delays, i16* cor_phase_b_delays, size_t words);
int zrk21s_set_offset_waveform(i16* offset_phase_delays, i16* offset_amplitudes, size_t words,
                               i16 split_delay);
int zrk21s_set_sc_tx_phase(i16* tx_phase_delays, u16* tx_group_sz, size_t words);
int zrk21s_set_sc_cor_phase(i16* cor_phase_delays, i16* cor_phase_b_delays, size_t words);
int zrk21s_set_sc_offset_waveform(i16* offset_phase_delays, i16* offset_amplitudes);
int zrk21s_set_sc_coarse_dacs(u8 coarse);
int zrk21s_set_sc_fine_dacs(u8* fine);
int zrk21s_setup_polarity(polarity_ram_mode mode);
int zrk21s_set_split_scan(bool split_route, u8 split_count);
int zrk21s_set_drive_channel(u16* xcfg, size_t words);
int zrk21s_set_sense_channel(u16* ycfg, size_t words);
int zrk21s_set_frame_rate(u16 rate);
int zrk21s_initialize_mopctl(void);
int zrk21s_set_bscan_list(size_t index, zrk_param_bscan* bscan);

// ---- diagnostics and test support ----
// Register dump: word 0 the file count, then per file its word count, its
// first address and the values.
#define ZRK21S_REG_DUMP_FILES 9u
#define ZRK21S_REG_DUMP_WORDS 296u
// Fills `buffer` (at least ZRK21S_REG_DUMP_WORDS words); 0 whatever the
// reads return, -1 for a null buffer.
int zrk21s_reg_dump(u16* buffer);
// Single-shot scans with nothing driven; `lower_gain` also lowers cycles
// and gains. The OR of the results.
int zrk21s_configure_noise_sense_mode(bool lower_gain);

// The AFE test-mode bracket (`tuning` is the tuning run, a sensor_tuning_t*); the OR of
// the register results as a signed 16-bit value, 0 for a parameter that
// does not apply.
int zrk21s_enable_afe_test_mode(void* tuning, e_afe_test_update_param p);
int zrk21s_update_afe_test_mode(void* tuning, e_afe_test_update_param p);
int zrk21s_disable_afe_test_mode(void* tuning, e_afe_test_update_param p);

// Stops the scan for a test (leaving a Kord idle scan first) and puts it
// back afterwards, idle again when it was idle.
int zrk21s_sanitize_scan_mode(void);
int zrk21s_restore_scan_mode(void);

#ifdef __cplusplus
}
#endif
