// The frame read and the inspection entry of the abstraction come with the
// frame-reading and inspection work; the framework's AFE adapter, which this
// program links through kyt_get_shared_config, calls them. Until then these
// stand in for them here. Remove this file when they are built.
#include "afe_hal.h"

extern "C" afe_hal_err afe_hal_get_frame(afe_hal_frame_data*) { return AFE_HAL_EOTHER; }

extern "C" afe_hal_err afe_hal_test(int32_t*, int32_t, const int32_t*, int, char*, int, uint32_t*) {
    return AFE_HAL_EOTHER;
}
