// The three controller model descriptors and the selection globals.
//
// Constant identity and limits of each model live here. The shared bus and
// pin primitives, the firmware loader and the scan interval are filled in;
// every model operation that is not built yet is an empty slot (nullptr),
// which its callers must not reach until the model's own code fills it.
#include "hal/zrk20h.h"
#include "hal/zrk20h_deinterleave.h"
#include "hal/zrk20h_freq.h"
#include "hal/zrk20h_kord.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_access.h"

namespace {

using Config = decltype(zrk_chip::config);
using Mcu = decltype(zrk_chip::mcu);
using OpPt = decltype(zrk_chip::op_pt);

Config make_config(u16 ttw_fw, u16 ttw_support_mode, bool use_special_read_mode) {
    Config c{};
    c.ttw_fw = ttw_fw;
    c.ttw_support_mode = ttw_support_mode;
    c.use_special_read_mode = use_special_read_mode;
    return c;
}

Mcu make_mcu(u16 supported_protocol, u16 shared_mem_saddr, u16 shared_mem_size) {
    Mcu m{};
    m.supported_protocol = supported_protocol;
    m.shared_mem_saddr = shared_mem_saddr;
    m.shared_mem_size = shared_mem_size;
    m.copy_firmware = prepareToLoadfirmwareIn_init6;
    m.mcu_logging_enabled = false;
    return m;
}

OpPt make_op_pt() {
    OpPt o{};
    o.get_scan_interval = zrk20x_get_scan_interval_us;
    return o;
}

// ZRK20H operation groups (its own model code, zrk20h_*.cpp).
Config make_zrk20h_config() {
    Config c = make_config(3, 8, false);
    c.update_inuse_param = zrk20h_update_inuse_param;
    c.get_inuse_scan_mode = zrk20h_get_inuse_scan_mode;
    return c;
}

using Scan = decltype(zrk_chip::scan);
Scan make_zrk20h_scan() {
    Scan s{};
    s.start_scan = zrk20h_start_scan;
    s.stop_scan = zrk20h_stop_scan;
    s.stop_scan_mcu = zrk20h_stop_scan_kord_idle;
    s.sanitize_scan = zrk20h_sanitize_scan_mode;
    s.restore_scan = zrk20h_restore_scan_mode;
    s.set_scan_mode = zrk20h_set_scan_mode;
    s.update_state = zrk20h_update_chip_state;
    s.get_state = zrk20h_get_chip_state;
    s.get_self_cap_scan_mode = zrk20h_get_self_cap_scan_mode;
    s.exit_idle = zrk20h_active_kord;
    s.enter_idle = zrk20h_idle_selfcap_Kord;
    s.exit_ttw = zrk20h_ExitTTWKord;
    s.enter_ttw = zrk20h_EnterTTWKord;
    return s;
}

// ZRK20H Kord microcontroller (zrk20h_kord.cpp).
Mcu make_zrk20h_mcu() {
    Mcu m = make_mcu(6, 0, 0);
    m.get_gesture_feed = zrk20h_GetCoOrds;
    m.check_deactivation = zrk20h_check_kord_deactivated;
    m.send_command = zrk20h_mcu_send_command;
    m.init = zrk20h_initialize_mcu;
    m.parse_status = zrk20h_parse_kordstat;
    m.ttw_continue = zrk20h_ttw_continue;
    m.update_param = zrk20h_update_mcu_param;
    return m;
}

// ZRK20H frequency search (zrk20h_freq.cpp).
using FreqSearch = decltype(zrk_chip::freq_search);
FreqSearch make_zrk20h_freq_search() {
    FreqSearch f{};
    f.init = zrk20h_frequency_scan_init;
    f.scan = zrk20h_frequency_scan;
    f.complete = zrk20h_frequency_scan_complete;
    f.hop = zrk20h_frequency_hop;
    return f;
}

using Test = decltype(zrk_chip::test);
Test make_zrk20h_test() {
    Test t{};
    t.set_noise_sense_mode = zrk20h_configure_noise_sense_mode;
    t.set_mc_optimal_cycle = zrk20h_set_mc_optimal_cycle;
    t.select_inspection = zrk20h_inspection_select;
    t.reg_dump = zrk20h_reg_dump;
    return t;
}

OpPt make_zrk20h_op_pt() {
    OpPt o = make_op_pt();
    o.set = zrk20h_configure_op_mode;
    o.set_mc_frequency = zrk20h_set_mc_frequency;
    o.set_sc_frequency = zrk20h_set_sc_frequency;
    o.set_mc_cycle = zrk20h_set_mc_cycle_count;
    o.set_sc_cycle = zrk20h_set_sc_cycle_count;
    o.set_mc_gain_offset = zrk20h_set_mc_gain_offset;
    o.set_sc_gain_offset = zrk20h_set_sc_gain_offset;
    o.set_mc_gain_selection = zrk20h_set_mc_gsel;
    o.set_sc_gain_selection = zrk20h_set_sc_gsel;
    o.set_mc_drive_phase = zrk20h_set_tx_phase;
    o.set_mc_correlation_phase = zrk20h_set_cor_phase;
    o.set_mc_offset_waveform = zrk20h_set_mc_offset_waveform;
    o.set_sc_offset_waveform = zrk20h_set_sc_offset_waveform;
    o.set_sc_coarse_dacs = zrk20h_set_sc_coarse_dacs;
    o.set_sc_fine_dacs = zrk20h_set_sc_fine_dacs;
    o.set_polarity_ram = zrk20h_setup_polarity;
    o.set_split_scan = zrk20h_set_split_scan_stub;
    o.set_drive_channel = zrk20h_set_drive_channel_stub;
    o.set_sense_channel = zrk20h_set_sense_channel;
    o.set_scan_rate = zrk20h_set_frame_rate;
    o.set_bscan_list = zrk20h_set_bscan_list_stub;
    return o;
}

}  // namespace

zrk_chip zrk20s = {
    /*chip_ids=*/{0xB1, 0xB2},
    /*hal_info=*/{"VELMORAN", "ZRK20S", "0201", 0, 0},
    /*limits=*/
    {30,
     22,
     3,
     0,
     4,
     4,
     2,
     2,
     2,
     {/*tx=*/{6, 14, 22, 29, 0},
      /*correlator=*/{5, 10, 15, 21},
      /*offset=*/{10, 21, 0, 0},
      /*lna=*/{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
      /*tx_selfcap=*/{}}},
    /*map=*/
    {{},
     {},
     {},
     {},
     /*tx_line_x_rx_sense_rowA=*/{},
     /*tx_line_x_rx_sense_rowB=*/{}},
    /*config=*/make_config(2, 4, false),
    /*access=*/
    {/*chip=*/{chip_write, chip_read, chip_reset_pin, chip_enable_irq, chip_disable_irq,
               chip_irq_state, chip_delay, chip_enable_crc_err_int_stub,
               chip_disable_crc_err_int_stub},
     /*write_word=*/chip_write_word,
     // Analog access, unlock and soft reset are the model's own (not built yet).
     nullptr, nullptr, nullptr, nullptr},
    /*init=*/{/*num_of_frames_to_drop_on_por=*/0, nullptr, nullptr, nullptr, nullptr, nullptr},
    /*frame_process=*/{},
    /*scan=*/{},
    /*mcu=*/make_mcu(6, 0, 0),
    /*freq_search=*/{},
    /*test=*/{},
    /*op_pt=*/make_op_pt(),
};

zrk_chip zrk20h = {
    /*chip_ids=*/{0xC1},
    /*hal_info=*/{"VELMORAN", "ZRK20H", "0201", 0, 0},
    /*limits=*/
    {31,
     32,
     3,
     0,
     5,
     4,
     4,
     0,
     2,
     {/*tx=*/{6, 13, 14, 15, 0},
      /*correlator=*/{7, 15, 23, 31},
      /*offset=*/{7, 15, 23, 31},
      /*lna=*/{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
               16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
      /*tx_selfcap=*/{}}},
    /*map=*/
    {{},
     {},
     {},
     {},
     /*tx_line_x_rx_sense_rowA=*/{},
     /*tx_line_x_rx_sense_rowB=*/{}},
    /*config=*/make_zrk20h_config(),
    /*access=*/
    {/*chip=*/{chip_write, chip_read, chip_reset_pin, chip_enable_irq, chip_disable_irq,
               chip_irq_state, chip_delay, chip_enable_crc_err_int_stub,
               chip_disable_crc_err_int_stub},
     /*write_word=*/chip_write_word, zrk20h_access::chip_write_analog_word,
     zrk20h_access::chip_read_analog_word, zrk20h_access::chip_access_sequence,
     zrk20h_access::chip_reset_sequence},
    /*init=*/
    {/*num_of_frames_to_drop_on_por=*/0, zrk20h_configure_scan, zrk20h_initialize_scan,
     zrk20h_init_drivechannel_stub, zrk20h_init_sensechannel, zrk20h_idle_setup_stub},
    /*frame_process=*/
    {zrk20h_convert_frame, /*pre_process_idle_scan_frame=*/nullptr, zrk20h_deinterleave,
     zrk20h_deinterleave, zrk20h_process_tag, zrk20h_apply_ignore_mask_stub,
     /*populate_mcu_data=*/nullptr},
    /*scan=*/make_zrk20h_scan(),
    /*mcu=*/make_zrk20h_mcu(),
    /*freq_search=*/make_zrk20h_freq_search(),
    /*test=*/make_zrk20h_test(),
    /*op_pt=*/make_zrk20h_op_pt(),
};

zrk_chip zrk21s = {
    /*chip_ids=*/{0xB3},
    /*hal_info=*/{"VELMORAN", "ZRK21S", "0201", 0, 0},
    /*limits=*/
    {30,
     22,
     3,
     0,
     4,
     4,
     2,
     2,
     2,
     {/*tx=*/{6, 14, 22, 29, 0},
      /*correlator=*/{5, 10, 15, 21},
      /*offset=*/{10, 21, 0, 0},
      /*lna=*/{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
      /*tx_selfcap=*/{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                      15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}}},
    /*map=*/
    {{},
     {},
     {},
     {},
     /*tx_line_x_rx_sense_rowA=*/{0,   1,   2,   3,   6,   7,   8,   255, 255, 255,
                                  255, 255, 255, 255, 255, 11,  12,  13,  14,  16,
                                  17,  18,  19,  255, 255, 255, 255, 255, 255, 255},
     /*tx_line_x_rx_sense_rowB=*/{255, 255, 255, 255, 255, 255, 255, 0,   1,   2,
                                  3,   6,   7,   8,   9,   255, 255, 255, 255, 255,
                                  255, 255, 255, 11,  12,  13,  14,  16,  17,  18}},
    /*config=*/make_config(3, 8, true),
    /*access=*/
    {/*chip=*/{chip_write_crc, chip_read_crc, chip_reset_pin, chip_enable_irq, chip_disable_irq,
               chip_irq_state, chip_delay, chip_enable_crc_err_int, chip_disable_crc_err_int},
     /*write_word=*/chip_write_word_crc,
     // Analog access, unlock and soft reset are the model's own (not built yet).
     nullptr, nullptr, nullptr, nullptr},
    /*init=*/{/*num_of_frames_to_drop_on_por=*/19, nullptr, nullptr, nullptr, nullptr, nullptr},
    /*frame_process=*/{},
    /*scan=*/{},
    /*mcu=*/make_mcu(12, 0x0D91, 109),
    /*freq_search=*/{},
    /*test=*/{},
    /*op_pt=*/make_op_pt(),
};

zrk_chip_uimg zrk20s_uimg = {
    /*config=*/{},
    /*access=*/
    {/*chip=*/{chip_write, chip_read, /*reset_pin=*/nullptr, chip_delay}, chip_write_word},
    /*scan=*/{},
    /*mcu=*/{},
    /*op_pt=*/{},
};

zrk_chip* const supported_chips[ZRK_NUM_SUPPORTED_CHIPS] = {&zrk20s, &zrk20h, &zrk21s};
zrk_chip_uimg* const supported_chips_uimg[ZRK_NUM_SUPPORTED_CHIPS] = {&zrk20s_uimg, nullptr,
                                                                      nullptr};

zrk_chip* chip = nullptr;
zrk_chip_uimg* chip_uimg = nullptr;

// The driver context; created by the driver core's open.
sAfeContext* pAfeCtx = nullptr;
