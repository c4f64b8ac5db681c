// Checkpoints go out through the platform driver interface's trace call.
#include "transport/zipcall_touch_ztrc.h"

#include "touchplat/touch_platform.h"

extern "C" void ZtCheckpoint(const char* fmt, uint32_t value) {
    // A checkpoint that cannot be sent is not an error of the method.
    (void)touch_ztrc_send_data(fmt, value);
}
