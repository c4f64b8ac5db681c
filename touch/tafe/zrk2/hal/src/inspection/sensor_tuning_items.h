// The operations of the ten tuning items, which the engine's table names.
#pragma once

#include "hal/zrk_sensor_tuning.h"

// The value given to set is the one later given to process for the same frame. The pieces end in
// semicolons themselves, so the uses below have none.
#define SENSOR_TUNING_ITEM_OPS(name)                                                \
    int name##_init(sensor_tuning_t* tuning);                                       \
    int name##_set(int16_t value);                                                  \
    int name##_process(zrk_inspection_context* ctx, int16_t* image, int16_t value); \
    int name##_summarize(zrk_inspection_context* ctx);
// Kept apart from the sweep functions because an item may borrow another's. init_best loads
// starting values from an operating mode; set_best takes no argument and programs what is stored
// in the shared tuning state.
#define SENSOR_TUNING_BEST_OPS(name)                     \
    int name##_init_best(struct tsc_op_mode_s* op_mode); \
    int name##_set_best(void);

// Each item declares both groups except mutual_tx_phase_0D, whose table row uses the best-value
// functions of mutual_tx_phase.
SENSOR_TUNING_ITEM_OPS(mutual_offset_cap)
SENSOR_TUNING_BEST_OPS(mutual_offset_cap)
SENSOR_TUNING_ITEM_OPS(mutual_tx_phase)
SENSOR_TUNING_BEST_OPS(mutual_tx_phase)
SENSOR_TUNING_ITEM_OPS(mutual_corr_phase)
SENSOR_TUNING_BEST_OPS(mutual_corr_phase)
SENSOR_TUNING_ITEM_OPS(mutual_corr_phase_b)
SENSOR_TUNING_BEST_OPS(mutual_corr_phase_b)
SENSOR_TUNING_ITEM_OPS(mutual_offset_phase)
SENSOR_TUNING_BEST_OPS(mutual_offset_phase)
SENSOR_TUNING_ITEM_OPS(mutual_offset_split_phase)
SENSOR_TUNING_BEST_OPS(mutual_offset_split_phase)
SENSOR_TUNING_ITEM_OPS(self_coarse_fine_dac)
SENSOR_TUNING_BEST_OPS(self_coarse_fine_dac)
SENSOR_TUNING_ITEM_OPS(self_coarse_fine_dac_ra)
SENSOR_TUNING_BEST_OPS(self_coarse_fine_dac_ra)
SENSOR_TUNING_ITEM_OPS(self_coarse_fine_dac_rb)
SENSOR_TUNING_BEST_OPS(self_coarse_fine_dac_rb)
SENSOR_TUNING_ITEM_OPS(mutual_tx_phase_0D)

#undef SENSOR_TUNING_ITEM_OPS
#undef SENSOR_TUNING_BEST_OPS
