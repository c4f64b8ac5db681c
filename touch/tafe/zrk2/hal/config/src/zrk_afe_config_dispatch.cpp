// afe_hal_set_config: hands one AFE configuration sub-packet to its setter.
// Kept apart from the records so a test double of the HAL entry points can
// stand in for it while the records themselves stay linked.
#include <stdint.h>

#include "afe/afe_hal.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"

#define TOUCH_LOG_TAG "[TouchAFE] "

extern "C" {

afe_hal_err afe_hal_set_config(unsigned id, void* data, size_t size) {
    // Sub-packet sizes are 32-bit on the wire; anything larger is not one.
    const uint32_t n = size > UINT32_MAX ? 0u : static_cast<uint32_t>(size);
    int8_t r;
    switch (id) {
        case AFE_CFG_ID_PRECLASSIFIER:
            r = preClassifier_set_config(data, n);
            break;
        case AFE_CFG_ID_TSC:
            r = tsc_set_config(data, n);
            break;
        case AFE_CFG_ID_SENSOR:
            r = sensor_set_config(data, n);
            break;
        case AFE_CFG_ID_PLATFORM:
            r = platform_set_config(data, n);
            break;
        default:
            TLOG(TOUCH_LOG_ERR, "afe_hal_set_config() un-recognized type");
            r = -1;
            break;
    }
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "afe_hal_set_config() failed!");
        return AFE_HAL_EINVAL;
    }
    return AFE_HAL_OK;
}

}  // extern "C"
