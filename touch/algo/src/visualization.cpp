// Visualization packet. Until the packet writer is built no packet is being
// written in any frame: no stage is taken and no delta frame is kept.
#include "algo/visualization.h"

// The handle is tested before the image, so two null pointers give -2 and a null image with a live
// handle gives 1. With both present the result is -1, whatever the stage ID.
int vrex_visualization_module_set_visualization_stage(void* handle, const int16_t* image,
                                                      const int16_t*, const int16_t*,
                                                      const int16_t*,
                                                      const signal_conditioning_output_type*,
                                                      uint32_t) {
    if (handle == nullptr) return -2;
    if (image == nullptr) return 1;
    return -1;
}

// A 0 says only that both pointers were set; the image is not copied anywhere.
int vrex_visualization_module_set_delta_frame(void* handle, const int16_t* image) {
    return handle == nullptr || image == nullptr ? -1 : 0;
}

// A live handle gets 0 bytes, so -1 stays reserved for a null handle.
int vrex_visualization_module_get_packet_size(void* handle) {
    return handle == nullptr ? -1 : 0;
}

int vrex_visualization_module_set_mask(void* handle, uint32_t) {
    return handle == nullptr ? -1 : 0;
}

int vrex_visualization_module_preprocess(void* handle, vrex_input_output_data_type*) {
    return handle == nullptr ? -1 : 0;
}

int vrex_visualization_module_postprocess(void* handle) {
    return handle == nullptr ? -1 : 0;
}

// Both results are negative, so a caller can tell that no entry was written.
int vrex_state_logging(void* handle) {
    return handle == nullptr ? -2 : -1;
}

int vrex_state_logging_get_algo_desc_size(void) {
    return 0;
}

int vrex_state_logging_get_algo_desc(uint8_t*, uint32_t) {
    return 0;
}
