// The ZRK20H controller model (product ID 0xC1): register map, module state
// and the operations that fill its descriptor `zrk20h`. Unlike the other two
// models it keeps its own configuration, operating-point and calibration code
// instead of the common chip module.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "hal/zrk_chip.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- direct registers ----
#define ZRK20H_REG_PRODUCT_ID 0x6000u
#define ZRK20H_REG_STATUS 0x6001u
#define ZRK20H_REG_IRQ_ENABLE 0x6003u
#define ZRK20H_REG_THD_DET 0x6004u
#define ZRK20H_REG_BSHIFT 0x6005u
#define ZRK20H_REG_MCU_COMMAND 0x6008u
#define ZRK20H_REG_MCU_STATUS 0x6009u
#define ZRK20H_REG_SCAN_PERIOD 0x600Au
#define ZRK20H_REG_MC_IDLE_PTHD 0x600Bu
#define ZRK20H_REG_MC_IDLE_NTHD 0x600Cu
#define ZRK20H_REG_SC_IDLE_PTHD 0x600Du
#define ZRK20H_REG_SC_IDLE_NTHD 0x600Eu
#define ZRK20H_REG_BASELINE_PERIOD 0x600Fu
#define ZRK20H_REG_FRAME_CONTROL 0x6010u
#define ZRK20H_REG_SCAN_COMMAND 0x6011u
#define ZRK20H_REG_DDIC 0x6012u
#define ZRK20H_REG_YCFG 0x6017u    // two words
#define ZRK20H_REG_MC_DCO 0x6019u  // three equal words
#define ZRK20H_REG_SC_DCO 0x601Cu
#define ZRK20H_REG_AFECFG 0x601Du
#define ZRK20H_REG_SC_OFFSET_CTL 0x601Eu
#define ZRK20H_REG_ANALOG_ADDR 0x601Fu
#define ZRK20H_REG_ANALOG_WRITE 0x6020u
#define ZRK20H_REG_ANALOG_READ 0x6021u
#define ZRK20H_REG_BUFFER_A 0x6022u  // A, B, baseline
#define ZRK20H_REG_MC_SETUP 0x6026u
#define ZRK20H_REG_SC_SETUP 0x6027u
#define ZRK20H_REG_TX_PHASE 0x6028u  // five groups
#define ZRK20H_REG_TX_PHASE5 0x602Cu
#define ZRK20H_REG_MC_CYCLE 0x602Du
#define ZRK20H_REG_SC_CYCLE 0x602Eu
#define ZRK20H_REG_COR_PHASE 0x602Fu
#define ZRK20H_REG_MC_COR_STEP 0x6033u
#define ZRK20H_REG_SC_COR_STEP 0x6034u
#define ZRK20H_REG_UNLOCK 0x6036u
#define ZRK20H_REG_SYSCTL 0x6037u
#define ZRK20H_REG_STOP_WORKAROUND 0x6038u
#define ZRK20H_REG_KORD_RAM_ACCESS 0x6039u
#define ZRK20H_REG_DCO_COUNT 0x603Au
#define ZRK20H_REG_CPUCTRL 0x603Eu
#define ZRK20H_REG_RXCAL_RESULT 0x6080u
#define ZRK20H_RXCAL_WORDS 32u

// ---- memories ----
#define ZRK20H_MEM_BASELINE 0x0000u
#define ZRK20H_MEM_FRAME_A 0x0400u
#define ZRK20H_MEM_FRAME_B 0x0800u
#define ZRK20H_MEM_MC_OFFSET_WAVE1 0x2000u
#define ZRK20H_MEM_SC_OFFSET_WAVE1 0x2020u
#define ZRK20H_MEM_MC_OFFSET_WAVE2 0x2040u
#define ZRK20H_MEM_SC_OFFSET_WAVE2 0x2060u
#define ZRK20H_MEM_KORD_IRAM 0x3000u
#define ZRK20H_KORD_IMAGE_WORDS 8192u
#define ZRK20H_KORD_CHUNK_WORDS 1024u

// ---- analog registers ----
#define ZRK20H_ANA_BIASCFG 0x2Cu
#define ZRK20H_ANA_RXBUF 0x34u
#define ZRK20H_ANA_OFFDRV 0x38u
#define ZRK20H_ANA_SC_COARSE 0x39u
#define ZRK20H_ANA_ALL_RX 0x100u
#define ZRK20H_ANA_MC_SETUP 0x102u

// Analog block of receiver i (0..31).
#define ZRK20H_ANA_RX(i) ((uint16_t)(0x40u * ((i) / 8u) + 4u * ((i) % 8u) + 4u))

// ---- scan command values ----
#define ZRK20H_SCAN_STOP 0x0000u
#define ZRK20H_SCAN_FREE_RUN 0x00DFu
#define ZRK20H_SCAN_SINGLE_SHOT 0x01DFu
#define ZRK20H_IRQ_EN_FRAME 0x0020u
#define ZRK20H_IRQ_EN_MCU 0x0200u

// LNA configuration word: offset bits 0-4, gain bits 5-8, bit 9 set.
#define ZRK20H_LNA(g, o) ((uint16_t)(((o)&0x1Fu) | (((g)&0xFu) << 5) | 0x0200u))

// ---- module state ----
typedef struct dco_s {
    u16 nmin;
    u16 nmax;
} dco_s;

extern channel_config_t channel_config;
extern u8 op_modes_count;
extern i16 Prev_freq_Index;
extern dco_s dco;
extern u16 Curr_ScanFreq;
extern u16 Old_ScanFrequency;
extern zrk20x_scan_mode target_scan_mode;

// ---- configuration ----
void zrk20h_update_inuse_param(u16 scan_mode);
u16 zrk20h_get_inuse_scan_mode(void);
int zrk20h_configure_scan(void);
void zrk20h_init_drivechannel_stub(u8* map, u16* out, channel_config_t* cfg);
void zrk20h_init_sensechannel(u8* col_array, u16* ycfg, channel_config_t* cfg);
int zrk20h_idle_setup_stub(i16* buffer, size_t size, u16 mode);

// ---- operating points and setters ----
int zrk20h_configure_op_mode(struct tsc_op_mode_s* op, bool mode_change);
int zrk20h_set_mc_frequency(u16 freq, u16 ignored);
int zrk20h_set_sc_frequency(u16 freq);
int zrk20h_set_mc_cycle_count(u8 n);
int zrk20h_set_sc_cycle_count(u8 n);
int zrk20h_set_mc_gain_offset(u16* gain, u16* offset, size_t words);
int zrk20h_set_sc_gain_offset(u16* gain, u16* offset, u8 cntrl, int channels);
int zrk20h_set_mc_gsel(u16 g);
int zrk20h_set_sc_gsel(u16 g);
int zrk20h_set_tx_phase(i16* delays, u16* group_sizes, size_t words);
int zrk20h_set_cor_phase(i16* delays, i16* delays_b, size_t words);
int zrk20h_set_mc_offset_waveform(i16* phases, i16* amplitudes, size_t count, i16 split_phase);
int zrk20h_set_sc_offset_waveform(i16* phases, i16* amplitudes);
int zrk20h_set_sc_coarse_dacs(u8 c);
int zrk20h_set_sc_fine_dacs(u8* fine);
int zrk20h_setup_polarity(polarity_ram_mode mode);
int zrk20h_set_split_scan_stub(bool route, u8 count);
int zrk20h_set_drive_channel_stub(u16* xcfg, size_t words);
int zrk20h_set_sense_channel(u16* ycfg, size_t words);
int zrk20h_set_frame_rate(u16 rate);
int zrk20h_set_bscan_list_stub(size_t count, zrk_param_bscan* list);
int zrk20h_configure_noise_sense_mode(bool unused);
int zrk20h_set_mc_optimal_cycle(u16 time_us);
// Frame control 0x6010 from m drive, b background and s self-capacitance
// lines; -1 (nothing written) when they do not fit its fields.
int zrk20h_write_frame_control(u16 m, u16 b, u16 s);

// ---- bring-up and scan control ----
int zrk20h_initialize_scan(void);
int zrk20h_start_scan(bool unused);
int zrk20h_stop_scan(void);
int zrk20h_stop_scan_kord_idle(void);
int zrk20h_sanitize_scan_mode(void);
int zrk20h_restore_scan_mode(void);
int zrk20h_set_scan_mode(zrk20x_scan_mode mode, bool unused);
void zrk20h_update_chip_state(zrk20x_chip_states state, u16 value);
u16 zrk20h_get_chip_state(zrk20x_chip_states state);
e_self_cap_scan_mode zrk20h_get_self_cap_scan_mode(void);
// The interrupt register map the bring-up installs.
struct irq_param;
void zrk20h_fill_irq_params(struct irq_param* map);

// ---- calibration, Kord parameters and firmware ----
int zrk20h_dco_calibration(u16* output, u16 dco_value);
int zrk20h_get_freq_factors(u16 freq, u16* prange, u16* pndiv, u16* pmdiv);
int zrk20h_init_off_wav_mem(const u16* wave, i16 OFFDAC1_Phase, i16 OFFDAC1_Amp, i16 OFFDAC2_Phase,
                            i16 OFFDAC2_Amp);
int zrk20h_ConfigParamsToKord(void);
int zrk20h_load_firmware(u16* fwimage, u16 image_size);
int zrk20h_ddic_report_rate(int mode);

// Offset waveform templates (32 samples; low byte DAC 1, high byte DAC 2).
extern const u16 Config_Square_RAMOW[32];
extern const u16 Config_Z20H_Self_RAMOW[32];

#ifdef __cplusplus
}

// Access group of the ZRK20H. Every model has operations of these names for
// its own registers, so each keeps them in a namespace of its own.
namespace zrk20h_access {
int chip_write_analog_word(u16 reg, u16 value);
int chip_read_analog_word(u16 reg, u16* value);
int chip_access_sequence(void);
int chip_reset_sequence(bool soft);
}  // namespace zrk20h_access
#endif
