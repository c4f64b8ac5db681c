// The three controller model descriptors and the selection globals.
//
// Constant identity and limits of each model live here. Every model starts
// from the common base (the common chip module's operations, the shared bus
// and pin primitives, the firmware loader and the scan interval) and states
// only where it differs; a slot neither gives is empty (nullptr), and its
// callers must not reach it. Every slot is named, so a function lands only in
// the slot it was meant for. The descriptors are constant-initialised.
#include "hal/zrk20h.h"
#include "hal/zrk20s.h"
#include "hal/zrk20s_uimg.h"
#include "hal/zrk21s.h"
#include "hal/zrk20h_deinterleave.h"
#include "hal/zrk20h_freq.h"
#include "hal/zrk20h_kord.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_access.h"
#include "hal/zrk_common.h"

namespace {

using Limits = decltype(zrk_chip::limits);
using Config = decltype(zrk_chip::config);
using Access = decltype(zrk_chip::access);
using Bus = decltype(Access::chip);
using Mcu = decltype(zrk_chip::mcu);

// The limits the ZRK20S and the ZRK21S share; the ZRK21S adds its
// self-capacitance drive groups.
constexpr Limits kZrk2xsLimits = {
    .tx_max_count = 30,
    .rx_max_count = 22,
    .background_noise_max_count = 3,
    .bscan_tag_max_count = 0,
    .tx_phase_delay_count = 4,
    .correlation_phase_delay_count = 4,
    .offset_block_count = 2,
    .xcfg_group_count = 2,
    .ycfg_group_count = 2,
    .group_boundary =
        {
            .tx = {6, 14, 22, 29, 0},
            .correlator = {5, 10, 15, 21},
            .offset = {10, 21, 0, 0},
            .lna = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
            .tx_selfcap = {},
        },
};

constexpr Limits zrk21s_limits() {
    Limits l = kZrk2xsLimits;
    for (u16 t = 0; t < l.tx_max_count; ++t) l.group_boundary.tx_selfcap[t] = t;
    return l;
}

constexpr Bus kPlainBus = {
    .write = chip_write,
    .read = chip_read,
    .reset_pin = chip_reset_pin,
    .enable_irq = chip_enable_irq,
    .disable_irq = chip_disable_irq,
    .irq_state = chip_irq_state,
    .delay = chip_delay,
    .enable_crc_err_int = chip_enable_crc_err_int_stub,
    .disable_crc_err_int = chip_disable_crc_err_int_stub,
};

// The operations and constants of the configuration group; the rest of the
// group is run-time state that starts empty.
struct ConfigSlots {
    u16 ttw_fw;
    u16 ttw_support_mode;
    bool use_special_read_mode;
    bool (*check_if_button_exists)(void);
    void (*update_inuse_param)(u16 scan_mode);
    u16 (*get_inuse_scan_mode)(void);
    void (*update_partial_scan_polarity_ram)(void);
    int (*update_configparams_for_mcu)(void);
    void (*generate_selfcap_polarity_ram)(void);
};

constexpr Config config_of(const ConfigSlots& s) {
    Config c{};
    c.ttw_fw = s.ttw_fw;
    c.ttw_support_mode = s.ttw_support_mode;
    c.use_special_read_mode = s.use_special_read_mode;
    c.check_if_button_exists = s.check_if_button_exists;
    c.update_inuse_param = s.update_inuse_param;
    c.get_inuse_scan_mode = s.get_inuse_scan_mode;
    c.update_partial_scan_polarity_ram = s.update_partial_scan_polarity_ram;
    c.update_configparams_for_mcu = s.update_configparams_for_mcu;
    c.generate_selfcap_polarity_ram = s.generate_selfcap_polarity_ram;
    return c;
}

// The ZRK21S raw frame: self-capacitance RX rows, TX rows and the idle
// partial scan at fixed word offsets.
constexpr Config zrk21s_config() {
    Config c = config_of({
        .ttw_fw = 3,
        .ttw_support_mode = 8,
        .use_special_read_mode = true,
        .check_if_button_exists = zrk_com_check_0D_extraction,
        .update_inuse_param = zrk_com_update_inuse_param,
        .get_inuse_scan_mode = zrk_com_get_inuse_scan_mode,
        .update_partial_scan_polarity_ram = zrk21s_update_partial_scan_polarity_ram,
        .update_configparams_for_mcu = zrk21s_update_configparams_for_mcu,
        .generate_selfcap_polarity_ram = zrk21s_generate_selfcap_polarity_ram,
    });
    c.rawframe_selfcap_col_offset = 726;
    c.rawframe_selfcap_row_offset = 748;
    c.rawframe_partialcap_offset = 778;
    return c;
}

constexpr afe_hal_info hal_info_of(const char (&product)[7]) {
    afe_hal_info i = {
        .vendor = "VELMORAN",
        .product_name = {},
        .hal_version = "0201",
        .afe_id = 0,
        .fw_version = 0,
    };
    for (size_t k = 0; k < sizeof(product); ++k) i.product_name[k] = product[k];
    return i;
}

// What a model takes from the common chip module unless it states otherwise:
// the plain bus, the common frame, state, frequency-search and inspection
// operations, a Kord without logging behind the common loader, and a mutual
// scan only (the self-capacitance setters do nothing). Every slot a model
// must provide is left empty here.
constexpr zrk_chip kCommonBase = {
    .chip_ids = {},
    .hal_info = {},
    .limits = {},
    .map = {},
    .config = {},
    .access =
        {
            .chip = kPlainBus,
            .write_word = chip_write_word,
            .write_analog_word = nullptr,
            .read_analog_word = nullptr,
            .access_sequence = nullptr,
            .reset_sequence = nullptr,
        },
    .init =
        {
            .num_of_frames_to_drop_on_por = 0,
            .configure_runtime = nullptr,
            .initialization_sequence = nullptr,
            .init_drive_channel = nullptr,
            .init_sense_channel = nullptr,
            .setup_idle = nullptr,
        },
    .frame_process =
        {
            .pre_process = nullptr,
            .pre_process_idle_scan_frame = nullptr,
            .deconvolve = zrk_com_deconvolve_with_0D,
            .process_noiseframe = zrk_com_process_noise_frame,
            .process_tag = zrk_com_process_tag,
            .apply_ignore_matrix = zrk_com_apply_ignore_mask,
            .populate_mcu_data = nullptr,
        },
    .scan =
        {
            .active_scan_rate = 0,
            .idle_to_active_scan_rate = 0,
            .idle_disabled = false,
            .stop_scan_timeout = 0,
            .start_scan = nullptr,
            .stop_scan = nullptr,
            .stop_scan_workaround = nullptr,
            .stop_scan_mcu = nullptr,
            .sanitize_scan = nullptr,
            .restore_scan = nullptr,
            .exit_idle = nullptr,
            .enter_idle = nullptr,
            .exit_ttw = nullptr,
            .enter_ttw = nullptr,
            .set_scan_mode = nullptr,
            .update_state = zrk_com_update_chip_state,
            .get_state = zrk_com_get_chip_state,
            .get_self_cap_scan_mode = nullptr,
        },
    .mcu =
        {
            .supported_protocol = 6,
            .shared_mem_saddr = 0,
            .shared_mem_size = 0,
            .copy_firmware = prepareToLoadfirmwareIn_init6,
            .get_gesture_feed = nullptr,
            .check_deactivation = nullptr,
            .send_command = nullptr,
            .init = nullptr,
            .parse_status = nullptr,
            .ttw_continue = nullptr,
            .update_param = nullptr,
            .get_mapped_ttw_error_type = nullptr,
            .mcu_logging_enabled = false,
            .check_and_start_mcu_logging = nullptr,
            .unpause_mcu_during_logging = nullptr,
            .check_mcu_idle_ttw_debug = nullptr,
            .stop_mcu_logging = nullptr,
            .set_idle_ttw_logging_mask = nullptr,
            .convert_to_screen_coordinates = nullptr,
            .get_mapped_wdog_timeout_type = nullptr,
        },
    .freq_search =
        {
            .init = zrk_com_frequency_scan_init,
            .scan = zrk_com_frequency_scan,
            .complete = zrk_com_frequency_scan_complete,
            .hop = zrk_com_frequency_hop,
        },
    .test =
        {
            .select_inspection = zrk_com_inspection_select,
            .reg_dump = nullptr,
            .set_noise_sense_mode = nullptr,
            .set_mc_optimal_cycle = zrk_com_set_mc_optimal_cycle,
            .enable_afe_test_mode = nullptr,
            .update_afe_test_mode = nullptr,
            .disable_afe_test_mode = nullptr,
        },
    .op_pt =
        {
            .set = zrk_com_configure_mutual_op_mode,
            .set_mc_frequency = nullptr,
            .set_sc_frequency = zrk_com_set_sc_frequency_stub,
            .set_mc_cycle = nullptr,
            .set_sc_cycle = zrk_com_set_sc_cycle_count_stub,
            .set_mc_gain_offset = nullptr,
            .set_sc_gain_offset = zrk_com_set_sc_gain_offset_stub,
            .set_mc_gain_selection = nullptr,
            .set_sc_gain_selection = zrk_com_set_sc_gsel_stub,
            .set_mc_drive_phase = nullptr,
            .set_mc_correlation_phase = nullptr,
            .set_mc_offset_waveform = nullptr,
            .set_sc_drive_phase = nullptr,
            .set_sc_correlation_phase = nullptr,
            .set_sc_offset_waveform = zrk_com_set_sc_offset_waveform_stub,
            .set_sc_coarse_dacs = nullptr,
            .set_sc_fine_dacs = nullptr,
            .set_polarity_ram = nullptr,
            .set_split_scan = nullptr,
            .set_drive_channel = nullptr,
            .set_sense_channel = nullptr,
            .set_scan_rate = nullptr,
            .get_scan_interval = zrk20x_get_scan_interval_us,
            .initialize_mopctl = nullptr,
            .set_bscan_list = zrk_com_set_bscan_list_stub,
        },
};

// The ZRK20S: the common module's mutual-only model with its own bring-up,
// scan control and Kord.
constexpr zrk_chip zrk20s_descriptor() {
    zrk_chip c = kCommonBase;
    c.chip_ids[0] = 0xB1;
    c.chip_ids[1] = 0xB2;
    c.hal_info = hal_info_of("ZRK20S");
    c.limits = kZrk2xsLimits;
    c.config = config_of({
        .ttw_fw = 2,
        .ttw_support_mode = 4,
        .use_special_read_mode = false,
        .check_if_button_exists = zrk_com_check_0D_extraction,
        .update_inuse_param = zrk_com_update_inuse_param,
        .get_inuse_scan_mode = zrk_com_get_inuse_scan_mode,
        .update_partial_scan_polarity_ram = zrk20s_update_partial_scan_polarity_ram,
        .update_configparams_for_mcu = zrk20s_update_configparams_for_mcu,
        .generate_selfcap_polarity_ram = zrk20s_generate_selfcap_polarity_ram,
    });
    c.access.write_analog_word = zrk20s_access::chip_write_analog_word;
    c.access.read_analog_word = zrk20s_access::chip_read_analog_word;
    c.access.access_sequence = zrk20s_access::chip_access_sequence;
    c.access.reset_sequence = zrk20s_access::chip_reset_sequence;
    c.init.configure_runtime = zrk20s_configure_scan;
    c.init.initialization_sequence = zrk20s_initialize_scan;
    c.init.init_drive_channel = zrk20s_init_drivechannel;
    c.init.init_sense_channel = zrk20s_init_sensechannel;
    c.init.setup_idle = zrk20s_idle_setup;
    c.frame_process.pre_process = zrk20s_convert_frame;
    c.scan.start_scan = zrk20s_start_scan;
    c.scan.stop_scan = zrk20s_stop_scan;
    c.scan.stop_scan_workaround = zrk20s_stop_scan_workaround;
    c.scan.stop_scan_mcu = zrk20s_stop_scan_kord_idle;
    c.scan.sanitize_scan = zrk20s_sanitize_scan_mode;
    c.scan.restore_scan = zrk20s_restore_scan_mode;
    c.scan.exit_idle = zrk20s_active_kord;
    c.scan.enter_idle = zrk20s_idle_partial_Kord;
    c.scan.exit_ttw = zrk20s_ExitTTWKord;
    c.scan.enter_ttw = zrk20s_EnterTTWKord;
    c.scan.set_scan_mode = zrk20s_set_scan_mode;
    // The gesture feed reader is island code, used by the big image too.
    c.mcu.get_gesture_feed = zrk20s_GetCoOrds_uimg;
    c.mcu.check_deactivation = zrk20s_check_kord_deactivated;
    c.mcu.send_command = zrk20s_mcu_send_command;
    c.mcu.init = zrk20s_initialize_mcu;
    c.mcu.parse_status = zrk20s_parse_kordstat;
    c.mcu.ttw_continue = zrk20s_ttw_continue;
    c.mcu.update_param = zrk20s_update_mcu_param;
    c.test.reg_dump = zrk20s_reg_dump;
    c.test.set_noise_sense_mode = zrk20s_configure_noise_sense_mode;
    c.op_pt.set_mc_frequency = zrk20s_set_frequency;
    c.op_pt.set_mc_cycle = zrk20s_set_cycle_count;
    c.op_pt.set_mc_gain_offset = zrk20s_set_gain_offset;
    c.op_pt.set_mc_gain_selection = zrk20s_set_gsel;
    c.op_pt.set_mc_drive_phase = zrk20s_set_tx_phase;
    c.op_pt.set_mc_correlation_phase = zrk20s_set_cor_phase;
    c.op_pt.set_mc_offset_waveform = zrk20s_set_offset_waveform;
    c.op_pt.set_polarity_ram = zrk20s_setup_polarity;
    c.op_pt.set_split_scan = zrk20s_set_split_scan;
    c.op_pt.set_drive_channel = zrk20s_set_drive_channel;
    c.op_pt.set_sense_channel = zrk20s_set_sense_channel;
    c.op_pt.set_scan_rate = zrk20s_set_frame_rate;
    c.op_pt.initialize_mopctl = zrk20s_initialize_mopctl;
    return c;
}

// The ZRK20H: its own frame layout (deinterleave), chip state, frequency
// search and inspection selection, and a self-capacitance scan.
constexpr zrk_chip zrk20h_descriptor() {
    zrk_chip c = kCommonBase;
    c.chip_ids[0] = 0xC1;
    c.hal_info = hal_info_of("ZRK20H");
    c.limits = {
        .tx_max_count = 31,
        .rx_max_count = 32,
        .background_noise_max_count = 3,
        .bscan_tag_max_count = 0,
        .tx_phase_delay_count = 5,
        .correlation_phase_delay_count = 4,
        .offset_block_count = 4,
        .xcfg_group_count = 0,
        .ycfg_group_count = 2,
        .group_boundary =
            {
                .tx = {6, 13, 14, 15, 0},
                .correlator = {7, 15, 23, 31},
                .offset = {7, 15, 23, 31},
                .lna = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
                .tx_selfcap = {},
            },
    };
    c.config = config_of({
        .ttw_fw = 3,
        .ttw_support_mode = 8,
        .use_special_read_mode = false,
        .check_if_button_exists = nullptr,
        .update_inuse_param = zrk20h_update_inuse_param,
        .get_inuse_scan_mode = zrk20h_get_inuse_scan_mode,
        .update_partial_scan_polarity_ram = nullptr,
        .update_configparams_for_mcu = nullptr,
        .generate_selfcap_polarity_ram = nullptr,
    });
    c.access.write_analog_word = zrk20h_access::chip_write_analog_word;
    c.access.read_analog_word = zrk20h_access::chip_read_analog_word;
    c.access.access_sequence = zrk20h_access::chip_access_sequence;
    c.access.reset_sequence = zrk20h_access::chip_reset_sequence;
    c.init.configure_runtime = zrk20h_configure_scan;
    c.init.initialization_sequence = zrk20h_initialize_scan;
    c.init.init_drive_channel = zrk20h_init_drivechannel_stub;
    c.init.init_sense_channel = zrk20h_init_sensechannel;
    c.init.setup_idle = zrk20h_idle_setup_stub;
    c.frame_process.pre_process = zrk20h_convert_frame;
    c.frame_process.deconvolve = zrk20h_deinterleave;
    c.frame_process.process_noiseframe = zrk20h_deinterleave;
    c.frame_process.process_tag = zrk20h_process_tag;
    c.frame_process.apply_ignore_matrix = zrk20h_apply_ignore_mask_stub;
    c.scan.start_scan = zrk20h_start_scan;
    c.scan.stop_scan = zrk20h_stop_scan;
    c.scan.stop_scan_mcu = zrk20h_stop_scan_kord_idle;
    c.scan.sanitize_scan = zrk20h_sanitize_scan_mode;
    c.scan.restore_scan = zrk20h_restore_scan_mode;
    c.scan.exit_idle = zrk20h_active_kord;
    c.scan.enter_idle = zrk20h_idle_selfcap_Kord;
    c.scan.exit_ttw = zrk20h_ExitTTWKord;
    c.scan.enter_ttw = zrk20h_EnterTTWKord;
    c.scan.set_scan_mode = zrk20h_set_scan_mode;
    c.scan.update_state = zrk20h_update_chip_state;
    c.scan.get_state = zrk20h_get_chip_state;
    c.scan.get_self_cap_scan_mode = zrk20h_get_self_cap_scan_mode;
    c.mcu.get_gesture_feed = zrk20h_GetCoOrds;
    c.mcu.check_deactivation = zrk20h_check_kord_deactivated;
    c.mcu.send_command = zrk20h_mcu_send_command;
    c.mcu.init = zrk20h_initialize_mcu;
    c.mcu.parse_status = zrk20h_parse_kordstat;
    c.mcu.ttw_continue = zrk20h_ttw_continue;
    c.mcu.update_param = zrk20h_update_mcu_param;
    c.freq_search = {
        .init = zrk20h_frequency_scan_init,
        .scan = zrk20h_frequency_scan,
        .complete = zrk20h_frequency_scan_complete,
        .hop = zrk20h_frequency_hop,
    };
    c.test.select_inspection = zrk20h_inspection_select;
    c.test.reg_dump = zrk20h_reg_dump;
    c.test.set_noise_sense_mode = zrk20h_configure_noise_sense_mode;
    c.test.set_mc_optimal_cycle = zrk20h_set_mc_optimal_cycle;
    c.op_pt.set = zrk20h_configure_op_mode;
    c.op_pt.set_mc_frequency = zrk20h_set_mc_frequency;
    c.op_pt.set_sc_frequency = zrk20h_set_sc_frequency;
    c.op_pt.set_mc_cycle = zrk20h_set_mc_cycle_count;
    c.op_pt.set_sc_cycle = zrk20h_set_sc_cycle_count;
    c.op_pt.set_mc_gain_offset = zrk20h_set_mc_gain_offset;
    c.op_pt.set_sc_gain_offset = zrk20h_set_sc_gain_offset;
    c.op_pt.set_mc_gain_selection = zrk20h_set_mc_gsel;
    c.op_pt.set_sc_gain_selection = zrk20h_set_sc_gsel;
    c.op_pt.set_mc_drive_phase = zrk20h_set_tx_phase;
    c.op_pt.set_mc_correlation_phase = zrk20h_set_cor_phase;
    c.op_pt.set_mc_offset_waveform = zrk20h_set_mc_offset_waveform;
    c.op_pt.set_sc_offset_waveform = zrk20h_set_sc_offset_waveform;
    c.op_pt.set_sc_coarse_dacs = zrk20h_set_sc_coarse_dacs;
    c.op_pt.set_sc_fine_dacs = zrk20h_set_sc_fine_dacs;
    c.op_pt.set_polarity_ram = zrk20h_setup_polarity;
    c.op_pt.set_split_scan = zrk20h_set_split_scan_stub;
    c.op_pt.set_drive_channel = zrk20h_set_drive_channel_stub;
    c.op_pt.set_sense_channel = zrk20h_set_sense_channel;
    c.op_pt.set_scan_rate = zrk20h_set_frame_rate;
    c.op_pt.set_bscan_list = zrk20h_set_bscan_list_stub;
    return c;
}

// The ZRK21S: the ZRK20S family with a CRC-checked bus, self-capacitance
// drive groups and scans, a logging Kord with shared memory, and AFE test
// modes.
constexpr zrk_chip zrk21s_descriptor() {
    zrk_chip c = kCommonBase;
    c.chip_ids[0] = 0xB3;
    c.hal_info = hal_info_of("ZRK21S");
    c.limits = zrk21s_limits();
    c.map = {
        .tx_map_self_rowA = {},
        .tx_map_self_rowB = {},
        .rx_sense_ch_self_rowA = {},
        .rx_sense_ch_self_rowB = {},
        .tx_line_x_rx_sense_rowA = {0,   1,   2,   3,   6,   7,   8,   255, 255, 255,
                                    255, 255, 255, 255, 255, 11,  12,  13,  14,  16,
                                    17,  18,  19,  255, 255, 255, 255, 255, 255, 255},
        .tx_line_x_rx_sense_rowB = {255, 255, 255, 255, 255, 255, 255, 0,   1,   2,
                                    3,   6,   7,   8,   9,   255, 255, 255, 255, 255,
                                    255, 255, 255, 11,  12,  13,  14,  16,  17,  18},
    };
    c.config = zrk21s_config();
    c.access.chip.write = chip_write_crc;
    c.access.chip.read = chip_read_crc;
    c.access.chip.enable_crc_err_int = chip_enable_crc_err_int;
    c.access.chip.disable_crc_err_int = chip_disable_crc_err_int;
    c.access.write_word = chip_write_word_crc;
    c.access.write_analog_word = zrk21s_write_analog_word;
    c.access.read_analog_word = zrk21s_read_analog_word;
    c.access.access_sequence = zrk21s_access_sequence;
    c.access.reset_sequence = zrk21s_reset_sequence;
    c.init.num_of_frames_to_drop_on_por = 19;
    c.init.configure_runtime = zrk21s_configure_scan;
    c.init.initialization_sequence = zrk21s_initialize_scan;
    c.init.init_drive_channel = zrk21s_init_drivechannel;
    c.init.init_sense_channel = zrk21s_init_sensechannel;
    c.init.setup_idle = zrk21s_idle_setup;
    c.frame_process.pre_process = zrk21s_convert_frame;
    c.frame_process.pre_process_idle_scan_frame = zrk21s_process_idle_scan_frame;
    c.frame_process.process_tag = zrk21s_process_tag;
    c.frame_process.populate_mcu_data = zrk21s_populate_mcu_data;
    c.scan.start_scan = zrk21s_start_scan;
    c.scan.stop_scan = zrk21s_stop_scan;
    c.scan.stop_scan_workaround = zrk21s_stop_scan_workaround;
    c.scan.stop_scan_mcu = zrk21s_stop_scan_kord_idle;
    c.scan.sanitize_scan = zrk21s_sanitize_scan_mode;
    c.scan.restore_scan = zrk21s_restore_scan_mode;
    c.scan.exit_idle = zrk21s_active_kord;
    c.scan.enter_idle = zrk21s_idle_mode_Kord;
    c.scan.exit_ttw = zrk21s_ExitTTWKord;
    c.scan.enter_ttw = zrk21s_EnterTTWKord;
    c.scan.set_scan_mode = zrk21s_set_scan_mode;
    c.scan.update_state = zrk21s_com_update_chip_state;
    c.scan.get_state = zrk21s_com_get_chip_state;
    c.scan.get_self_cap_scan_mode = zrk21s_get_self_cap_scan_mode;
    c.mcu.supported_protocol = ZRK21S_KORD_PROTOCOL;
    c.mcu.shared_mem_saddr = 0x0D91;
    c.mcu.shared_mem_size = 109;
    c.mcu.get_gesture_feed = zrk21s_GetCoOrds;
    c.mcu.check_deactivation = zrk21s_check_kord_deactivated;
    c.mcu.send_command = zrk21s_mcu_send_command;
    c.mcu.init = zrk21s_initialize_mcu;
    c.mcu.parse_status = zrk21s_parse_kordstat;
    c.mcu.ttw_continue = zrk21s_ttw_continue;
    c.mcu.update_param = zrk21s_update_mcu_param;
    c.mcu.get_mapped_ttw_error_type = zrk21s_get_mapped_ttw_error_type;
    c.mcu.check_and_start_mcu_logging = zrk21s_check_and_start_kord_logging;
    c.mcu.unpause_mcu_during_logging = zrk21s_unpause_kord_during_logging;
    c.mcu.check_mcu_idle_ttw_debug = zrk21s_check_mcu_idle_ttw_debug;
    c.mcu.stop_mcu_logging = zrk21s_stop_kord_logging;
    c.mcu.set_idle_ttw_logging_mask = zrk21s_set_idle_ttw_logging_mask;
    c.mcu.convert_to_screen_coordinates = zrk21s_convert_to_screen_coordinates;
    c.mcu.get_mapped_wdog_timeout_type = zrk21s_get_mapped_wdog_timeout_type;
    c.test.reg_dump = zrk21s_reg_dump;
    c.test.set_noise_sense_mode = zrk21s_configure_noise_sense_mode;
    c.test.enable_afe_test_mode = zrk21s_enable_afe_test_mode;
    c.test.update_afe_test_mode = zrk21s_update_afe_test_mode;
    c.test.disable_afe_test_mode = zrk21s_disable_afe_test_mode;
    c.op_pt.set = zrk21s_configure_op_mode;
    c.op_pt.set_mc_frequency = zrk21s_set_frequency;
    c.op_pt.set_sc_frequency = zrk21s_set_sc_frequency;
    c.op_pt.set_mc_cycle = zrk21s_set_cycle_count;
    c.op_pt.set_sc_cycle = zrk21s_set_sc_cycle_count;
    c.op_pt.set_mc_gain_offset = zrk21s_set_gain_offset;
    c.op_pt.set_sc_gain_offset = zrk21s_set_sc_gain_offset;
    c.op_pt.set_mc_gain_selection = zrk21s_set_gsel;
    c.op_pt.set_sc_gain_selection = zrk21s_set_sc_gsel;
    c.op_pt.set_mc_drive_phase = zrk21s_set_tx_phase;
    c.op_pt.set_mc_correlation_phase = zrk21s_set_cor_phase;
    c.op_pt.set_mc_offset_waveform = zrk21s_set_offset_waveform;
    c.op_pt.set_sc_drive_phase = zrk21s_set_sc_tx_phase;
    c.op_pt.set_sc_correlation_phase = zrk21s_set_sc_cor_phase;
    c.op_pt.set_sc_offset_waveform = zrk21s_set_sc_offset_waveform;
    c.op_pt.set_sc_coarse_dacs = zrk21s_set_sc_coarse_dacs;
    c.op_pt.set_sc_fine_dacs = zrk21s_set_sc_fine_dacs;
    c.op_pt.set_polarity_ram = zrk21s_setup_polarity;
    c.op_pt.set_split_scan = zrk21s_set_split_scan;
    c.op_pt.set_drive_channel = zrk21s_set_drive_channel;
    c.op_pt.set_sense_channel = zrk21s_set_sense_channel;
    c.op_pt.set_scan_rate = zrk21s_set_frame_rate;
    c.op_pt.initialize_mopctl = zrk21s_initialize_mopctl;
    c.op_pt.set_bscan_list = zrk21s_set_bscan_list;
    return c;
}

}  // namespace

constinit zrk_chip zrk20s = zrk20s_descriptor();
constinit zrk_chip zrk20h = zrk20h_descriptor();
constinit zrk_chip zrk21s = zrk21s_descriptor();

// Geometry and decode matrix stay zero until config.init copies them.
zrk_chip_uimg zrk20s_uimg = {
    .config =
        {
            .tx_count = 0,
            .rx_count = 0,
            .inverse_matrix = {},
            .frame_data_size = 0,
            .bg_noise_data_size = 0,
            .split_count = 0,
            .split_route = false,
            .init = zrk20s_config_uimg,
        },
    .access =
        {
            .chip =
                {
                    .write = chip_write,
                    .read = chip_read,
                    .reset_pin = nullptr,
                    .delay = chip_delay,
                },
            .write_word = chip_write_word,
        },
    .scan =
        {
            .active_scan_rate = 0,
            .update_state = zrk20s_update_chip_state_uimg,
        },
    .mcu =
        {
            .get_gesture_feed = zrk20s_GetCoOrds_uimg,
            .send_command = zrk20s_mcu_send_command_uimg,
            .parse_status = zrk20s_parse_kordstat_uimg,
            .ttw_continue = zrk20s_ttw_continue_uimg,
        },
    .op_pt = {.set_scan_rate = zrk20s_set_frame_rate_uimg},
};

zrk_chip* const supported_chips[ZRK_NUM_SUPPORTED_CHIPS] = {&zrk20s, &zrk20h, &zrk21s};
zrk_chip_uimg* const supported_chips_uimg[ZRK_NUM_SUPPORTED_CHIPS] = {&zrk20s_uimg, nullptr,
                                                                      nullptr};

zrk_chip* chip = nullptr;
zrk_chip_uimg* chip_uimg = nullptr;

// The driver context; created by the driver core's open.
sAfeContext* pAfeCtx = nullptr;
