// Sensor tuning (inspection 2): at one mutual frequency the analog settings
// of the controller (the tuning items) are swept one after another, the best
// value per channel group is picked and, at the end, programmed. The run's
// state is one record, which the AFE test-mode operations also receive.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "hal/zrk_chip.h"
#include "hal/zrk_inspection.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tsc_op_mode_s;

// Item bits of the tuning mask.
typedef enum sensor_tuning_param_mask_t {
    MUTUAL_TX_PHASE_TUNING = 1,
    MUTUAL_CORR_PHASE_TUNING = 2,
    MUTUAL_CORR_PHASE_B_TUNING = 4,
    MUTUAL_OFFSET_CAP_TUNING = 8,
    MUTUAL_OFFSET_PHASE_TUNING = 16,
    MUTUAL_OFFSET_SPLIT_TUNING = 32,
    SELF_COARSE_FINE_DAC_TUNING = 64,
    SELF_COARSE_FINE_DAC_RA_TUNING = 128,
    SELF_COARSE_FINE_DAC_RB_TUNING = 256,
    MUTUAL_TX_PHASE_0D_TUNING = 512,
    TUNING_END = 1024
} sensor_tuning_param_mask_t;

#define SENSOR_TUNING_ITEM_COUNT 10u

// Self-capacitance 2D phase settings of one scan (columns, row A, row B).
typedef struct selfcap_2d_config_t {
    int16_t tx_phase_delays[5];
    int16_t cor_phase_delays[4];
    int16_t offset_phase_delays[4];
} selfcap_2d_config_t;

typedef struct self_coarse_fine_sensor_param_t {
    uint8_t best_coarse_dac_cap;
    uint8_t best_coarse_dac_ra_cap;
    uint8_t best_coarse_dac_rb_cap;
    uint8_t best_fine_dac_cap[32];
    uint8_t best_fine_dac_ra_cap[32];
    uint8_t best_fine_dac_rb_cap[32];
    int32_t avg[32 * 128];
    int32_t avg_ra[64 * 128];
    int32_t avg_rb[64 * 128];
} self_coarse_fine_sensor_param_t;

typedef struct mut_tx_phase_sensor_param_t {
    uint16_t best_phase[5];  // slot 4: the buttons' phase
    int32_t avg[5 * 32];
    int32_t avg_0D[32];
    uint16_t group_boundary[5];
} mut_tx_phase_sensor_param_t;

typedef struct mut_corr_phase_sensor_param_t {
    uint16_t best_phase[4];
    uint16_t best_phase_b[4];
    int32_t avg[4 * 128];
    int32_t avg_b[4 * 128];
    uint16_t group_boundary[4];
    uint8_t* outer_channel_map_ptr;
} mut_corr_phase_sensor_param_t;

typedef struct mut_offset_phase_sensor_param_t {
    uint16_t best_phase[4];  // two's complement, -16 to 15
    int16_t best_amplitude[4];
    uint16_t best_split_phase;
    int32_t avg[4 * 32];
    int32_t split_avg[32];
    uint16_t group_boundary[4];
    uint8_t* outer_channel_map_ptr;
} mut_offset_phase_sensor_param_t;

typedef struct mut_offset_cap_sensor_param_t {
    uint16_t best_lna_gain[32];
    uint16_t best_lna_offset[32];
    int32_t avg[32 * 32];
} mut_offset_cap_sensor_param_t;

// Channel maps: one byte per chip channel, its frame column or row, 0xFF
// for a channel not used.
typedef struct sensor_tuning_t {
    uint8_t rx_mapping[32];
    uint8_t rx_mapping_only_2D[32];
    uint8_t rx_mapping_only_button[32];
    uint8_t rx_mapping_with_2Dmute[32];
    uint8_t button_rx_mapping[4];
    int8_t button_rx_grp_indx[4];
    uint8_t rx_index_2d;
    uint8_t rx_index_0d;
    uint8_t tx_mapping[64];
    uint8_t button_tx_mapping[4];
    uint8_t tx_mapping_self_rowA[64];
    uint8_t tx_mapping_self_rowB[64];
    uint8_t tx_index_2d;
    uint8_t tx_index_0d;
    e_self_cap_scan_mode self_cap_scan_mode;
    uint8_t self_cap_pause_cnts;
    uint8_t self_cap_curr_pause_cnt;
    selfcap_2d_config_t selfcap_2d_coln;
    selfcap_2d_config_t selfcap_2d_rowa;
    selfcap_2d_config_t selfcap_2d_rowb;
    self_coarse_fine_sensor_param_t self_coarse_fine_param;
    mut_tx_phase_sensor_param_t mut_tx_ph_param;
    mut_corr_phase_sensor_param_t mut_corr_ph_param;
    mut_offset_phase_sensor_param_t mut_offset_ph_param;
    mut_offset_cap_sensor_param_t mut_offset_cap_param;
    uint16_t prev_scan_mode;
} sensor_tuning_t;

typedef struct sensor_tuning_item {
    const uint16_t id;
    const char* const name;
    int16_t val;
    const int16_t init_val;
    const int16_t max_val;
    bool tuned;
    bool enabled;
    bool supported_in_chip;
    int (*const init_best)(struct tsc_op_mode_s* op_mode);
    int (*const set_best)(void);
    int (*const init)(sensor_tuning_t* tuning);
    int (*const set)(int16_t value);
    int (*const process)(zrk_inspection_context* ctx, int16_t* image, int16_t value);
    int (*const summarize)(zrk_inspection_context* ctx);
} sensor_tuning_item;

// Table order: the order of the walks over all items.
extern sensor_tuning_item tuning_items[SENSOR_TUNING_ITEM_COUNT];
extern sensor_tuning_t g_sensor_tuning;
extern sensor_tuning_t* g_sensor_tuning_ptr;
extern const zrk_inspection_item sensor_tuning;

// A channel grouping for average_groups.
typedef struct sensor_group_param {
    uint16_t group_count;
    uint16_t* group_boundary;  // last outer index of each group
    uint16_t step_count;
    uint16_t outer_count;
    uint16_t inner_count;  // end (exclusive)
    uint16_t inner_offset;
    uint8_t* outer_channel_map;
    uint8_t* inner_channel_map;
    uint16_t outer_increment;
    uint16_t inner_increment;
} sensor_group_param;

// Report pieces (0, AFE_HAL_ENOMEM or AFE_HAL_EOTHER; stop at the first
// piece that fails).
int print_tuning_title(zrk_inspection_context* ctx, const char* text);
int print_tuning_info(zrk_inspection_context* ctx, const char* text);
int print_tuning_result(zrk_inspection_context* ctx, const int16_t* result, size_t result_count,
                        const int32_t* data, size_t data_count);
int print_tuning_step(zrk_inspection_context* ctx, int16_t val, const int32_t* data,
                      size_t data_count);
int print_tuning_param(zrk_inspection_context* ctx, const char* label, const int16_t* phase,
                       int16_t count);

// One average per group of `image` into current_averages[group] and
// total_averages[group * step_count + val].
void average_groups(int32_t* current_averages, int32_t* total_averages,
                    const sensor_group_param* param, const int16_t* image, int16_t val);
// Per group the step of the largest and of the smallest value (the first on
// ties); either output may be null.
void group_find_max_min(uint16_t* max_indices, uint16_t* min_indices, const int32_t* averages,
                        uint16_t group_count, uint16_t step_count, bool absolute);
// The first step at which a 2D channel's value changes sign; 7 (with a
// report warning) when none does.
int16_t detect_zero_xing(zrk_inspection_context* ctx, const int32_t* averages, uint16_t group_count,
                         uint16_t step_count, uint16_t offset_count, uint16_t index_2d,
                         uint16_t index_0d);
bool find_free_phase_group(const uint16_t* phase_group_boundary, int8_t* button_free_phase_grp_indx,
                           uint8_t grp_delay_cnt, bool rx_dir);
// The lowest bit of `mask` above the single bit `test`; 0xFFFF for none.
uint16_t find_next_bit(uint16_t mask, uint16_t test);
uint16_t find_least_significant_bit(uint16_t value);
void sensor_tuning_flip_rx_axis(int16_t* image, uint8_t tx_2d_count, uint8_t rx_2d_cnt,
                                uint8_t rx_cnt, uint8_t offset);
void sensor_tuning_apply_ignore_mask(int16_t* dest, const int16_t* image,
                                     const uint8_t* ignore_mask, bool enable, uint8_t tx_cnt,
                                     uint8_t rx_cnt, uint8_t rx_2d_cnt, uint8_t offset);

#ifdef __cplusplus
}
#endif
