// Accelerometer sample ring, read oldest first by the sensor-fusion use case.
// No lock: an owner with a writer and a reader on different threads locks it.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kytSensorInfo {
    int32_t x;  // Q16
    int32_t y;
    int32_t z;
    uint32_t ts;  // Q16
} kytSensorInfo;

typedef struct kyt_circular_buffer_type {
    kytSensorInfo* data;       // storage of `size` samples, given by the owner
    kytSensorInfo* end_ptr;    // one past the last sample
    kytSensorInfo* write_ptr;  // next slot; once wrapped, the oldest sample
    uint32_t size;
    uint32_t bytes;  // written since the last wrap
    uint32_t count;
} kyt_circular_buffer_type;

void kyt_circ_buffer_init(kyt_circular_buffer_type* cb_ptr, int bufferSize);
void kyt_circ_buffer_write(kyt_circular_buffer_type* cb_ptr, kytSensorInfo value);
// Low 16 bits of each z, oldest first; final has room for `size` values. 0, or -1 for NULL.
int kyt_circ_buffer_transfer(kyt_circular_buffer_type* cb_ptr, int16_t* final);
void kyt_circ_buffer_log_state(kyt_circular_buffer_type* cb_ptr);

#ifdef __cplusplus
}
#endif
