// The chip module the ZRK20S and ZRK21S share: the configuration record the
// models fill, the channel configuration and in-use layout per scan mode,
// the polarity RAM and decode matrix, the offset waveform, the DCO dividers
// and the frame decoding.
//
// Framework/AFE thread only, no locks: a layout is rebuilt between frames by
// callers that serialise it against the decode.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "hal/zrk_chip.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sZrkComRegDef {
    u16 fsdc_addr;
    u16 mopctl_addr;
} sZrkComRegDef;

typedef struct sZrkCommonParam {
    const sZrkComRegDef* reg;
    u16 dco_nmin;
    u16 dco_nmax;
    i16* offset_ram;
    i16* mut_pol_ram;
    u16* xcfg;
    u16* ycfg;
    u8* production_tx_map;
    u8* production_rx_map;
    const u16* drive_table;
    const i16* inverse_table;
    i16* inverse_matrix;
    u16 frame_data_size;
    u16 bg_noise_data_size;
    u8 split_count;
    bool split_route;
    u16 op_modes_count;
    i16 Prev_freq_Index;
    u16 partial_count;
    channel_config_t* channel_config;
    u16 Curr_ScanFreq;
    u16 Old_ScanFrequency;
    u16 idle_ttw_log_mask;
    i16 tsc_offset_ram_size;
    i16 tsc_polarity_ram_size;
    i16 tsc_tx_max;
    i16 tsc_rx_max;
    i16 tsc_pol_chan_per_word;
    i16 tsc_pol_word_per_cycle;
    i16 tsc_op_modes_max;
    i16 tsc_pts_max;
    i16 tsc_firmware_chunks;
    i16 tsc_tx_phs_dly_cnt;
    i16 tsc_cor_phs_dly_cnt;
    i16 tsc_offset_blk_cnt;
    i16 tsc_max_button_cnt;
    i16 tsc_mcu_instruction_ram_addr;
    i16 tsc_matrix_ram_addr;
    i16 min_tx_cnt;
    bool flag_is_single_drive_en;
    bool flag_is_hardware_mop_en;
    bool flag_is_common_mode_promising_touch;
    idle_type idle_mode;
} sZrkCommonParam;

extern sZrkCommonParam common_param;

// Combined channel-map class shared by a 2D line and a button.
#define ZRK_MAP_SHARED_CONNECTION 0x0300u
#define ZRK_SEMI_INCELL_V_H_SYNC 2u

// Sizes of the constant tables.
#define ZRK_DRIVE_TABLE_WORDS 63
#define ZRK_INVERSE_TABLE_WORDS 775
#define ZRK_OFFSET_WAVE_WORDS 32
#define ZRK_DRIVE_MIN_N 10
#define ZRK_DRIVE_MAX_N 40
#define ZRK_CONV_TRANS_WORDS 2048

extern const u16 drive_table[ZRK_DRIVE_TABLE_WORDS];
extern const i16 inverse_table[ZRK_INVERSE_TABLE_WORDS];
extern const u16 Config_RAMOW[ZRK_OFFSET_WAVE_WORDS];
extern const u16 Config_Z21S_Self_RAMOW[ZRK_OFFSET_WAVE_WORDS];

// ---- configuration ----
int zrk_com_initialize_config(void);
int zrk_com_initialize(u16 op_pt_index);
void zrk_com_update_inuse_param(u16 scan_mode);
void zrk_com_update_inuse_ram(u8* combined_tx_mapping);
u16 zrk_com_get_inuse_scan_mode(void);
void zrk_com_update_chip_state(zrk20x_chip_states selection, u16 state);
u16 zrk_com_get_chip_state(zrk20x_chip_states selection);
int zrk_com_check_ch_mapping(u8* tx_map, u8* rx_map);
void zrk_com_generate_production_map(u8* map, u8* array, u8 max);
void zrk_com_get_combined_rx_mapping(u16* combined_rx_mapping);
void zrk_com_get_combined_tx_mapping(u16* combined_tx_mapping);
void zrk_com_get_button_rx_index(u16* combined_rx_mapping, u8* button_rx_index);
void zrk_com_get_button_tx_index(u16* combined_tx_mapping, u8* button_tx_index,
                                 bool remove_empty_slots);
u8 zrk_com_get_2D_start_index(u16* array, u8 max_index);
u8 zrk_com_get_0D_start_index(u16* array, u8 max_index);

// ---- RAM images and dividers ----
void zrk_com_generate_polarity_ram(const u16* drive_table, u8 max_tx, u8* tx_array);
void zrk_com_gen_inv_matrix(i16* iptr, const i16* tptr, u8 min_row, u8 max_row);
int zrk_com_init_off_wav_mem(const u16* wave, i16 OFFDAC1_Phase, i16 OFFDAC1_Amp, i16 OFFDAC2_Phase,
                             i16 OFFDAC2_Amp);
int zrk_com_get_freq_factors(u16 freq, u16* prange, u16* pndiv, u16* pmdiv);

// ---- frame decoding ----
void zrk_com_deconvolve_with_0D(i16* dptr, i16* conv);
void zrk_com_convolve_with_0D(i16* dptr, i16* conv);
i16* zrk_com_extract_bg_self_cap_data_for_2D(i16* dptr, i16* conv);
void zrk_com_extract_bg_self_cap_data_for_0D(i16* dptr, i16* conv);
void zrk_com_extract_0D_data(i16* dptr, i16* conv);
void zrk_com_extract_partialCap_with_0D(i16* dptr, i16* conv);
void zrk_com_extract_selfCap_with_0D(i16* dptr, i16* conv);
void zrk_com_extract_0D_partialcapdata(i16* dptr, i16* conv);
void zrk_com_extract_0D_selfcapdata(i16* dptr, i16* conv);
void zrk_com_process_noise_frame(i16* buf_out, i16* buf_in);
void zrk_com_process_tag(zrk_bscan_tag* tag, i16* buf);
void zrk_com_apply_ignore_mask(i16* dest_ptr, i16* image_ptr, u8* ignore_mask_ptr, bool enable,
                               u16 pixels_2d_count);
void zrk_com_flip_rx_axis(i16* image_ptr, u8 tx_2d_count, u8 rx_2d_cnt);
bool zrk_com_check_0D_extraction(void);
void zrk_com_deconvolve(i16* dptr, i16* conv);

// ---- operating points ----
struct tsc_op_mode_s;
// The mutual half of applying an operating point, through the model's
// setters; 0, -1 for no point, or the OR of the failing results.
int zrk_com_configure_mutual_op_mode(struct tsc_op_mode_s* op_mode, bool mode_change);
// Frequency search (noise sensing at one candidate point per scan call,
// then the chosen point, or the one in force before the search when the
// index is not a configured point) and the direct hop; 0 or -1.
int zrk_com_frequency_scan_init(void);
int zrk_com_frequency_scan(size_t index);
int zrk_com_frequency_scan_complete(int index, zrk_param_bscan* bscan);
int zrk_com_frequency_hop(size_t index, zrk_param_bscan* bscan);
// The mutual cycle count (8..64) that fills `time_us` of integration at the
// current frequency; the model's cycle write, or -1 when the receivers'
// conversion alone takes longer.
int zrk_com_set_mc_optimal_cycle(u16 time_us);
// Background-scan lookup: which operating point a DCO word belongs to.
#define ZRK_BSCAN_LOOKUP_ENTRIES 16
#define ZRK_BSCAN_LOOKUP_NONE 0xFFFFu
int zrk_com_bscan_lookup_reset(void);
int zrk_com_bscan_lookup_add_entry(size_t idx, u16 dcoctl);  // 0, or -1 when full
size_t zrk_com_bscan_lookup_get_idx(u16 dcoctl);             // ZRK_BSCAN_LOOKUP_NONE if absent

// ---- Kord firmware, stubs and inspection selection ----
// Writes a Kord image (version in the last word, protocol before it) into the
// instruction RAM in tsc_firmware_chunks writes; hal_info.fw_version takes the
// version first. 0; -2 for a protocol other than mcu.supported_protocol
// (nothing written); -1 for a failed write (the load stops there), or for a
// missing image or one without its two trailer words.
int zrk_com_load_firmware(u16* fwimage, u16 image_size);
// Self-capacitance and background-scan operations of a model without them:
// they touch nothing and return 0.
int zrk_com_set_sc_frequency_stub(u16 scan_freq);
int zrk_com_set_sc_cycle_count_stub(u8 count);
int zrk_com_set_sc_gsel_stub(u16 gsel);
int zrk_com_set_sc_gain_offset_stub(u16* gain, u16* offset, u8 cntrl, int channels);
int zrk_com_set_sc_offset_waveform_stub(i16* offset_phase_delays, i16* offset_amplitudes);
int zrk_com_set_bscan_list_stub(size_t index, zrk_param_bscan* bscan);
// 1 noise scan, 2 sensor tuning, 3 production test; anything else null.
struct zrk_inspection_item* zrk_com_inspection_select(u16 test_id);

// One decoded sample: the dot product of n Q16 coefficients with n samples,
// with the controller's lane arithmetic (bits 16..31 of the sum).
i16 zrk_com_decode_dot(const i16* coef, const i16* samples, u16 n);

#ifdef __cplusplus
}
#endif
