// Kord firmware image load into the instruction RAM, the do-nothing
// self-capacitance and background-scan operations of models without them,
// and the inspection item of a test number.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_common.h"

// The inspection items live with the inspection code; until it is linked in
// these resolve to null and no item is offered.
extern "C" {
extern const struct zrk_inspection_item noise_scan __attribute__((weak));
extern const struct zrk_inspection_item sensor_tuning __attribute__((weak));
extern const struct zrk_inspection_item production_test __attribute__((weak));
}

namespace {

constexpr uint8_t kTraceFile = 16;
constexpr uint16_t kTraceWriteFailed = 177;
constexpr uint16_t kTraceWrongProtocol = 178;
// Version and protocol words at the end of an image.
constexpr u16 kTrailerWords = 2;

const zrk_inspection_item* const kInspectionItems[] = {&noise_scan, &sensor_tuning,
                                                       &production_test};

}  // namespace

int zrk_com_load_firmware(u16* fwimage, u16 image_size) {
    const int chunks = common_param.tsc_firmware_chunks;
    // No image, no trailer or no chunking: nothing can be checked or written.
    if (fwimage == nullptr || image_size < kTrailerWords || chunks <= 0 || chip == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] failed to add message (%d)! Ignoring for now!", -1);
        KytDebugTrace(KYT_AREA_AFE, kTraceFile, kTraceWriteFailed);
        return -1;
    }
    const u16 chunk = static_cast<u16>(image_size / static_cast<u16>(chunks));
    const u16 version = fwimage[image_size - 1];
    const u16 protocol = fwimage[image_size - 2];
    chip->hal_info.fw_version = version;
    TLOG(TOUCH_LOG_MED, "inside zrk_com_load_firmware");

    const u16 supported = chip->mcu.supported_protocol;
    if (static_cast<i16>(protocol) != static_cast<i16>(supported)) {
        TLOG(TOUCH_LOG_ERR,
             "%s: supported firmware protocol version is 0x%04X, loaded firmware uses protocol "
             "0x%04X; please make sure you are using the correct firmware version",
             "zrk_com_load_firmware", static_cast<unsigned>(supported),
             static_cast<unsigned>(protocol));
        KytDebugTrace(KYT_AREA_AFE, kTraceFile, kTraceWrongProtocol);
        return -2;
    }
    if (chunk == 0) return 0;

    const u16 base = static_cast<u16>(common_param.tsc_mcu_instruction_ram_addr);
    // Words past chunks x chunk (a size that is no multiple) are not written.
    for (int i = 0; i < chunks; ++i) {
        const u32 at = static_cast<u32>(i) * chunk;
        const u32 left = image_size - at;
        const u16 n = static_cast<u16>(left < chunk ? left : chunk);
        const int r = chip->access.chip.write(static_cast<u16>(base + at), fwimage + at, n);
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "[ZRK20X] failed to add message (%d)! Ignoring for now!", r);
            KytDebugTrace(KYT_AREA_AFE, kTraceFile, kTraceWriteFailed);
            return -1;
        }
    }
    return 0;
}

int zrk_com_set_sc_frequency_stub(u16) {
    return 0;
}

int zrk_com_set_sc_cycle_count_stub(u8) {
    return 0;
}

int zrk_com_set_sc_gsel_stub(u16) {
    return 0;
}

int zrk_com_set_sc_gain_offset_stub(u16*, u16*, u8, int) {
    return 0;
}

int zrk_com_set_sc_offset_waveform_stub(i16*, i16*) {
    return 0;
}

int zrk_com_set_bscan_list_stub(size_t, zrk_param_bscan*) {
    return 0;
}

zrk_inspection_item* zrk_com_inspection_select(u16 test_id) {
    if (test_id < 1 || test_id > sizeof(kInspectionItems) / sizeof(kInspectionItems[0]))
        return nullptr;
    return const_cast<zrk_inspection_item*>(kInspectionItems[test_id - 1]);
}
