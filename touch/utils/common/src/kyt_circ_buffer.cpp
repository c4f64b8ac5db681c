// Accelerometer sample ring.
#include "common/kyt_circ_buffer.h"

#include <stddef.h>
#include <stdint.h>

#include "common/touch_log.h"

extern "C" {

void kyt_circ_buffer_init(kyt_circular_buffer_type* cb_ptr, int bufferSize) {
    if (cb_ptr == NULL) return;
    TOUCH_LOG(TOUCH_LOG_MED, "[DRV] : \n Sizeof data: %d, sizeof element: %d \n",
              (int)sizeof(cb_ptr->data), (int)sizeof(kytSensorInfo));
    // A negative size would put end_ptr before the storage; treat it as no storage.
    cb_ptr->size = bufferSize > 0 ? (uint32_t)bufferSize : 0u;
    TOUCH_LOG(TOUCH_LOG_MED, "[DRV] : \n ACCEL CIRCULAR BUFFER SIZE: %u \n",
              (unsigned)cb_ptr->size);
    cb_ptr->write_ptr = cb_ptr->data;
    cb_ptr->bytes = 0;
    cb_ptr->count = 0;
    cb_ptr->end_ptr = cb_ptr->data != NULL ? cb_ptr->data + cb_ptr->size : NULL;
}

void kyt_circ_buffer_write(kyt_circular_buffer_type* cb_ptr, kytSensorInfo value) {
    // A ring without storage has no slot to write.
    if (cb_ptr == NULL || cb_ptr->data == NULL || cb_ptr->size == 0 || cb_ptr->write_ptr == NULL)
        return;
    *cb_ptr->write_ptr = value;
    cb_ptr->bytes += (uint32_t)sizeof(kytSensorInfo);
    cb_ptr->write_ptr++;
    if (cb_ptr->write_ptr >= cb_ptr->end_ptr) {
        cb_ptr->write_ptr = cb_ptr->data;
        cb_ptr->bytes = 0;
    }
}

int kyt_circ_buffer_transfer(kyt_circular_buffer_type* cb_ptr, int16_t* final) {
    if (cb_ptr == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[DRV] : kyt_circ_buffer_transfer: cb_ptr NULL \n");
        return -1;
    }
    if (final == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[DRV] : kyt_circ_buffer_transfer: final output buffer pointer NULL \n");
        return -1;
    }
    if (cb_ptr->data == NULL || cb_ptr->size == 0 || cb_ptr->write_ptr == NULL) return 0;
    int16_t* out = final;
    for (const kytSensorInfo* p = cb_ptr->write_ptr; p < cb_ptr->end_ptr; p++)
        *out++ = (int16_t)(uint16_t)p->z;
    for (const kytSensorInfo* p = cb_ptr->data; p < cb_ptr->write_ptr; p++)
        *out++ = (int16_t)(uint16_t)p->z;
    return 0;
}

void kyt_circ_buffer_log_state(kyt_circular_buffer_type* cb_ptr) {
    if (cb_ptr == NULL) return;
    TOUCH_LOG(TOUCH_LOG_MED, "[DRV] :  circular buffer state:");
    TOUCH_LOG(TOUCH_LOG_MED, "[DRV] :    %d / %d bytes", (int)cb_ptr->bytes,
              (int)(cb_ptr->size * (uint32_t)sizeof(kytSensorInfo)));
    TOUCH_LOG(TOUCH_LOG_MED, "[DRV] :    start = 0x%08x, end   = 0x%08x",
              (unsigned)(uintptr_t)cb_ptr->data, (unsigned)(uintptr_t)cb_ptr->end_ptr);
    TOUCH_LOG(TOUCH_LOG_MED, "[DRV] :    write = 0x%08x", (unsigned)(uintptr_t)cb_ptr->write_ptr);
}

}  // extern "C"
