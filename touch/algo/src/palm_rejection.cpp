// Palm rejection and blob water rejection. Until they are built no palm is
// ever seen and the conditioned image goes to touch extraction as it is, as
// with both rejections off.
#include "algo/palm_rejection.h"

#include <string.h>

bool palm_rejection(int16_t*, int16_t, const vrex_config_type*) {
    return true;
}

void vrex_palm_rejection_reset(void) {
    touch_runtime.palm_state = NO_EVENT;
}

int Panel_data_process_G(signal_conditioning_instance_type*,
                         signal_conditioning_output_type* sc_output, int16_t* image, int16_t*,
                         const vrex_config_type*) {
    if (sc_output != nullptr && sc_output->output_image != nullptr && image != nullptr)
        memcpy(sc_output->output_image, image, size_t{touch_runtime.PixelNum} * sizeof(int16_t));
    return 0;
}
