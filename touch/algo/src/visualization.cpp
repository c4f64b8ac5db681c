// Visualization packet. Until the packet writer is built no packet is being
// written in any frame: no stage is taken and no delta frame is kept.
#include "algo/visualization.h"

int vrex_visualization_module_set_visualization_stage(void* handle, const int16_t* image,
                                                      const int16_t*, const int16_t*,
                                                      const int16_t*,
                                                      const signal_conditioning_output_type*,
                                                      uint32_t) {
    if (handle == nullptr) return -2;
    if (image == nullptr) return 1;
    return -1;
}

int vrex_visualization_module_set_delta_frame(void* handle, const int16_t* image) {
    return handle == nullptr || image == nullptr ? -1 : 0;
}
