// Frame conversion: turns the raw frame the interrupt path read into the
// context's frame record into the caller's record, through the selected
// model's frame operations.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// data: the caller's sZrkFrameData (its data and baseline buffers hold
// frame_size bytes each); ret: the event step's result for this wake-up.
void zrk_get_frame(void* data, int ret);

#ifdef __cplusplus
}
#endif
