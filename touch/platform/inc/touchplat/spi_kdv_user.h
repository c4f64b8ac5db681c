// SPI client: one thin call per method of the bus driver "/dev/spi", the
// process-wide bus-driver handle, and the completion-callback thread.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "kdv_drivers.h"

#ifdef __cplusplus
extern "C" {
#endif

// The bus driver's handle, -1 until opened.
int32_t spi_kdv_get_handle(void);

spi_status_t spi_open(spi_instance_t instance, void** spi_handle);
spi_status_t spi_close(void* spi_handle);
spi_status_t spi_power_on(void* spi_handle);
spi_status_t spi_power_off(void* spi_handle);
spi_status_t spi_full_duplex(void* spi_handle, const spi_config_t* config, spi_descriptor_t* desc,
                             uint32_t num_descriptors, callback_fn c_fn, void* c_ctxt,
                             bool get_timestamp);
spi_status_t spi_get_timestamp(void* spi_handle, uint64_t* start_time, uint64_t* completed_time);
// Blocks until the driver reports a completed asynchronous transfer; the
// driver's whole answer, 0 when *cb was written.
int32_t spi_get_callback(spi_kdv_callback* cb);
spi_status_t spi_setup_island_resource(spi_instance_t instance, uint32_t frequency_hz);
spi_status_t spi_reset_island_resource(spi_instance_t instance);

// Opens the bus driver and starts the callback thread. 0 when both are up,
// -1 when the driver cannot be opened, 1 when the thread cannot be created
// (the handle stays open: only asynchronous transfers need the thread).
int spi_kdv_user_init(void);
// The callback thread's body; never returns.
int spi_kdv_user_cb_handler(void* arg);
// True once the callback thread runs.
bool spi_kdv_user_cb_running(void);

#ifdef __cplusplus
}
#endif
