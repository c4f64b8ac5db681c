// Primitives shared by every model: interrupt line, reset line, timer, the
// interrupt register map, the CRC-error interrupt helpers and the scan
// interval; plus the module state the model code shares.
#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "touchplat/kyt_power.h"
#include "touchplat/touch_platform.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"

tsc_op_mode_s* op_mode = nullptr;
int16_t Best_freq_Index = 0;
uint8_t split_count = 0;
bool split_route = false;
uint16_t frame_data_size = 0;
uint16_t bg_noise_data_size = 0;
int16_t MUT_POL_RAM[400];
int16_t OFFSET_RAM[64];
uint16_t XCFG[2];
uint16_t YCFG[2];
int16_t inverse_matrix[4096];
uint8_t production_row_map[64];
uint8_t production_col_map[32];
int32_t afe_test_avg_img[2240];
int16_t afe_test_scratch_img[2240];

namespace {
constexpr uint8_t kTraceFile = 5;
void trace(uint16_t code) {
    KytDebugTrace(KYT_AREA_AFE, kTraceFile, code);
}
}  // namespace

int chip_irq_state(uint8_t* state) {
    return touch_gpio_get(touch_platform.sIrqCfg.GpioNum, touch_platform.sIrqCfg.Active, state);
}

int chip_enable_irq(void) {
    return touch_irq_enable(touch_platform.sIrqCfg.GpioNum);
}

int chip_disable_irq(void) {
    return touch_irq_disable(touch_platform.sIrqCfg.GpioNum);
}

void chip_delay(uint32_t us) {
    Kyt_BusyWait(us);
}

int chip_reset_pin(bool level) {
    return touch_gpio_set(touch_platform.sResetCfg.GpioNum, touch_platform.sResetCfg.Active,
                          level ? 1 : 0);
}

void chip_enable_crc_err_int(uint16_t* tsiinten) {
    if (tsiinten == nullptr || pAfeCtx == nullptr) return;
    *tsiinten = static_cast<uint16_t>(*tsiinten | pAfeCtx->irq_param.interrupt.crc_err_int_en);
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : %s: CRC WR Err Int Enabled, tsiinten %x, err mask %x",
              __func__, static_cast<unsigned>(*tsiinten),
              static_cast<unsigned>(pAfeCtx->irq_param.status.error_mask));
}

void chip_disable_crc_err_int(uint16_t* tsiinten) {
    if (tsiinten == nullptr || pAfeCtx == nullptr) return;
    *tsiinten = static_cast<uint16_t>(*tsiinten & ~pAfeCtx->irq_param.interrupt.crc_err_int_en);
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : %s: CRC WR Err Int Disabled, tsiinten %x", __func__,
              static_cast<unsigned>(*tsiinten));
}

void chip_enable_crc_err_int_stub(uint16_t*) {}
void chip_disable_crc_err_int_stub(uint16_t*) {}

void stop_timer(void) {
    if (pAfeCtx != nullptr) pAfeCtx->spi_event_code &= ~SPI_EVENT_TIMEOUT;
    touch_timer_stop(0);
    if (pAfeCtx != nullptr) pAfeCtx->set_irq_timer_flag = 0;
}

int initialize_irq_params(const irq_param* map, uint32_t size) {
    if (map == nullptr || pAfeCtx == nullptr) return 0;
    memcpy(&pAfeCtx->irq_param, map, size < sizeof(irq_param) ? size : sizeof(irq_param));
    return 0;
}

uint32_t zrk20x_get_scan_interval_us(uint16_t freq, uint16_t cycle) {
    if (freq == 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : BUG: invalid config. (%d, %d)!", static_cast<int>(freq),
                  static_cast<int>(cycle));
        trace(3);
        return 0;
    }
    const uint64_t tx = sensor_config.info.tx_count;
    const uint64_t rx = sensor_config.info.rx_count;
    const uint64_t div = 3200ull * freq;
    uint64_t int_ns = rx * 1200 + (tsc_config.mc.cdc + 32ull * cycle + 2) * 1000000000ull / div;
    if (int_ns > 0xFFFFFFFFull) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : BUG: Int. time too high!");
        trace(2);
        int_ns = 0xFFFFFFFFull;
    }
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [ZRK20X] Integration Time: %ld (%d, %d)",
              static_cast<long>(int_ns), static_cast<int>(freq), static_cast<int>(cycle));
    // In 64 bits: the settle time product overflows 32 bits from fsdc 4,295 on.
    const uint64_t sum = tx * int_ns + (tsc_config.mc.fsdc * 1000000ull) / div;
    uint32_t result;
    if (sum >= 1000ull * 0x100000000ull) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : BUG: Scan Interval too high!");
        trace(16);
        result = 0xFFFFFFFFu;
    } else {
        result = static_cast<uint32_t>(sum / 1000);
    }
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [ZRK20X] Scan Interval: %ld (%d, %d)",
              static_cast<long>(result), static_cast<int>(freq), static_cast<int>(cycle));
    return result;
}
