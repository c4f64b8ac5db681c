// Interrupt handler and driver events: the AFE thread calls zrk_irq_handler
// for every interrupt and zrk_irq_timeout_handler when the interrupt
// watchdog expires; both only record what happened as event bits in the
// driver context's spi_event_code. zrk_process_spi_events then turns the most
// important pending bit into one AFEDriverRetType result.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "osal/mm_osal.h"
#include "hal/zrk_afe_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// Microcontroller data types (AUEInfo.AUEDataType).
#define ZRK_MCU_DOUBLE_TAP 0x0020u
#define ZRK_MCU_GESTURE 0x0040u
#define ZRK_MCU_GESTURE_ERROR 0x0080u
#define ZRK_MCU_IDLE_EXIT_FRAME 0x0100u
#define ZRK_MCU_EARLY_WAKEUP 0x0200u
#define ZRK_MCU_WATCHDOG 0x0400u
#define ZRK_MCU_TEST_FRAME 0x1000u
#define ZRK_MCU_LOGGING 0x2000u

// Signal sent to the inspection runner's queue on a test (pause) interrupt.
#define ZRK_TEST_INT_SIG 4u

// Passes of one handler call (and over its restarts) before the line counts
// as stuck low.
#define ZRK_IRQ_MAX_PASSES 120u

// One interrupt: reads the status, the frame and its companions into the
// context's frame record and acknowledges the status; an AFEDriverRetType
// value. client_parameter is not used.
int zrk_irq_handler(sAfeContext* ctx, unsigned client_parameter);

// Takes the most important pending event (and clears it) and returns its
// result; AFE_INCOMPLETE_FRAME_OUTPUT when nothing is pending, so a wake-up
// that read nothing never hands on the previous frame again.
AFEDriverRetType zrk_process_spi_events(void);

// Expiry of the interrupt watchdog timer.
void zrk_irq_timeout_handler(void);

// Copies the microcontroller's shared memory (placed at byte offset
// frame_size of out->data) and the touch-to-wake data into out
// (an sZrkFrameData whose data buffer holds frame_size + mcudata_size bytes).
void zrk_get_mcu_data_gesture_data(void* out_data, int ret);

// Releases the AFE thread from its interrupt wait and drops the island vote.
int zrk_irq_change_island_mode(int8_t isIsland);

// The inspection runner's hand-over: its per-frame handler (0 accepted,
// 1 no item selected, AFE_HAL_EIO a step failed; *send_frame asks for the
// frame to be delivered) and its signal queue. Installed by the AFE
// abstraction; null handler: test frames are not delivered.
typedef int (*zrk_test_frame_handler_fn)(bool* send_frame, AfeHalRawDataType* image);
void zrk_irq_set_inspection(zrk_test_frame_handler_fn handler, MM_HANDLE signal_q);

#ifdef __cplusplus
}
#endif
