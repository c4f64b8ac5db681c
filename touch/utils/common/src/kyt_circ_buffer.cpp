// Accelerometer sample ring.
#include "common/kyt_circ_buffer.h"

#include <stddef.h>
#include <stdint.h>

#include "common/touch_log.h"

#define TOUCH_LOG_TAG "[DRV] : "

extern "C" {

void kyt_circ_buffer_init(kyt_circular_buffer_type* cb_ptr, int bufferSize) {
    if (cb_ptr == NULL) return;
    TLOG(TOUCH_LOG_MED, "\n Sizeof data: %d, sizeof element: %d \n",
         static_cast<int>(sizeof(cb_ptr->data)), static_cast<int>(sizeof(kytSensorInfo)));
    // A negative size would put end_ptr before the storage; treat it as no storage.
    cb_ptr->size = bufferSize > 0 ? static_cast<uint32_t>(bufferSize) : 0u;
    TLOG(TOUCH_LOG_MED, "\n ACCEL CIRCULAR BUFFER SIZE: %u \n",
         static_cast<unsigned>(cb_ptr->size));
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
    cb_ptr->bytes += static_cast<uint32_t>(sizeof(kytSensorInfo));
    cb_ptr->write_ptr++;
    if (cb_ptr->write_ptr >= cb_ptr->end_ptr) {
        cb_ptr->write_ptr = cb_ptr->data;
        cb_ptr->bytes = 0;
    }
}

int kyt_circ_buffer_transfer(kyt_circular_buffer_type* cb_ptr, int16_t* final) {
    if (cb_ptr == NULL) {
        TLOG(TOUCH_LOG_ERR, "kyt_circ_buffer_transfer: cb_ptr NULL \n");
        return -1;
    }
    if (final == NULL) {
        TLOG(TOUCH_LOG_ERR, "kyt_circ_buffer_transfer: final output buffer pointer NULL \n");
        return -1;
    }
    if (cb_ptr->data == NULL || cb_ptr->size == 0 || cb_ptr->write_ptr == NULL) return 0;
    int16_t* out = final;
    for (const kytSensorInfo* p = cb_ptr->write_ptr; p < cb_ptr->end_ptr; p++)
        *out++ = static_cast<int16_t>(static_cast<uint16_t>(p->z));
    for (const kytSensorInfo* p = cb_ptr->data; p < cb_ptr->write_ptr; p++)
        *out++ = static_cast<int16_t>(static_cast<uint16_t>(p->z));
    return 0;
}

void kyt_circ_buffer_log_state(kyt_circular_buffer_type* cb_ptr) {
    if (cb_ptr == NULL) return;
    TLOG(TOUCH_LOG_MED, " circular buffer state:");
    TLOG(TOUCH_LOG_MED, "   %d / %d bytes", static_cast<int>(cb_ptr->bytes),
         static_cast<int>(cb_ptr->size * static_cast<uint32_t>(sizeof(kytSensorInfo))));
    TLOG(TOUCH_LOG_MED, "   start = 0x%08x, end   = 0x%08x",
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(cb_ptr->data)),
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(cb_ptr->end_ptr)));
    TLOG(TOUCH_LOG_MED, "   write = 0x%08x",
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(cb_ptr->write_ptr)));
}

}  // extern "C"
