// Frame reading on the SPI receiver thread: one pass waits for the
// controller, lets the driver read and classify the interrupt, and either
// runs the error recovery or hands one frame record (with its two mapped
// buffers, taken from the framework's pools) to the framework. Also the
// island variant of the pass, used while the driver runs touch-to-wake from
// island memory with an island descriptor.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "hal/zrk_afe_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// One big-image pass. The thread body runs the island pass instead while
// the driver is in island mode and the model has an island descriptor.
afe_hal_err afe_hal_get_spi_data(void);

// Placement of a frame's parts in a mapped buffer; the caller first sets
// every member to AFE_OFFSET_ABSENT.
void populate_afe_offset_struct(AfeMemoryMappedBufferType* offsetptr, uint16_t frame_type,
                                const sZrkFrameData* data);
void populate_afe_offset_idle_ttwhybridscans(AfeMemoryMappedBufferType* offsetptr,
                                             uint16_t frame_type, const sZrkFrameData* data);
// Every member of the map set to AFE_OFFSET_ABSENT.
void afe_hal_offsets_absent(AfeMemoryMappedBufferType* offsetptr);

// Back-off of the start retry after a failed (re)start, in milliseconds:
// doubles from the first value up to the last on each failure in a row.
#define AFE_HAL_RETRY_FIRST_MS 10u
#define AFE_HAL_RETRY_MAX_MS 1000u
// Current back-off (0 after a successful start); for tests and tools.
uint32_t afe_hal_retry_backoff_ms(void);

// ---- island pass ----

// Delivered touch-to-wake record of the island pass (reused per frame).
extern afe_hal_frame_data frame_data_uimg;

afe_hal_err afe_hal_get_spi_data_uimg(void);
int zrk_irq_handler_uimg(sAfeContext* ctx, unsigned client_parameter);
AFEDriverRetType zrk_process_spi_events_uimg(void);
void zrk_get_frame_uimg(void* data, int ret);
// Status parsing of the island handler: 0, -1 (reset) or -2 (invalid).
// clear receives the two acknowledge words, *read_buf the reads to make
// (bit 0 frame, bit 1 baseline, bit 2 gesture feed).
int parse_irq_status_uimg(sAfeContext* ctx, bool* data_available, uint8_t* read_buf,
                          uint16_t* data_address, uint16_t clear[2], const irq_param* param,
                          uint16_t status, uint16_t* ttw_response);
// Buffer choice: 0, or -1 when neither buffer is ready.
int select_buffer_uimg(uint16_t* address, uint16_t clear[2], const irq_param* param,
                       uint16_t status, bool read_newest);

#define ZRK_UIMG_READ_FRAME 0x1u
#define ZRK_UIMG_READ_BASELINE 0x2u
#define ZRK_UIMG_READ_FEED 0x4u

#ifdef __cplusplus
}
#endif
