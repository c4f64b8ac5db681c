// The three controller model descriptors and the selection globals.
//
// Constant identity and limits of each model live here. The shared bus and
// pin primitives, the firmware loader and the scan interval are filled in;
// every model operation that is not built yet is an empty slot (nullptr),
// which its callers must not reach until the model's own code fills it.
#include "zrk_afe_context.h"
#include "zrk_chip.h"
#include "zrk_chip_access.h"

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
    /*config=*/make_config(3, 8, false),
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
