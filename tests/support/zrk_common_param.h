// The shared chip module's record filled the way the ZRK21S fills it before
// it configures: the driver core's RAM images and maps, the constant tables,
// the chip maxima, and the flags taken from the touch-controller record.
#pragma once

#include <string.h>

#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_common.h"

namespace sim_support {

inline void FillZrk21sCommonParam() {
    static const sZrkComRegDef kRegs = {.fsdc_addr = 0x6034, .mopctl_addr = 0x601A};
    static channel_config_t channels{};
    common_param = sZrkCommonParam{};
    common_param.reg = &kRegs;
    common_param.offset_ram = OFFSET_RAM;
    common_param.mut_pol_ram = MUT_POL_RAM;
    common_param.xcfg = XCFG;
    common_param.ycfg = YCFG;
    common_param.production_tx_map = production_row_map;
    common_param.production_rx_map = production_col_map;
    common_param.drive_table = drive_table;
    common_param.inverse_table = inverse_table;
    common_param.inverse_matrix = inverse_matrix;
    common_param.channel_config = &channels;
    common_param.idle_ttw_log_mask = tsc_config.idle_ttw_debug_mask;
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
    common_param.flag_is_hardware_mop_en = (tsc_config.scan.active.mode & 0x8000) != 0;
    common_param.idle_mode = static_cast<idle_type>(tsc_config.scan.idle.mode & 0xFF);
}

}  // namespace sim_support
