// Inspection runner: an inspection item (noise scan, sensor tuning,
// production test) is a table of operations that the runner drives, frame by
// frame on the SPI thread, while the command that started it waits.
#pragma once

#include <stdbool.h>
#include <stdint.h>
#include <time.h>

#include "afe/afe_hal_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Run state of the current inspection.
typedef struct zrk_inspection_context {
    uint16_t state;  // 0xFFFF: finished
    uint16_t sub_state;
    uint16_t mask;
    uint16_t iteration;
    uint16_t start;
    uint16_t end;
    uint16_t interval;
    uint16_t frequency;
    time_t time;
    char* output;
    uint32_t output_size;
    uint32_t output_offset;
    int32_t result;
    bool frame_complete;  // deliver the current frame as test data
} zrk_inspection_context;

#define ZRK_INSPECTION_FINISHED 0xFFFFu

// The operations of one item; each returns 0 for success.
typedef struct zrk_inspection_item {
    int (*config)(zrk_inspection_context* ctx, const int32_t* args, int nargs, char* out,
                  int out_size);
    int (*init)(zrk_inspection_context* ctx);
    int (*run)(zrk_inspection_context* ctx);
    int (*process)(zrk_inspection_context* ctx, int16_t* frame);
    int (*complete)(zrk_inspection_context* ctx);
    int (*process_afe_testint)(zrk_inspection_context* ctx);  // optional
} zrk_inspection_item;

// Signals on the runner's queue.
#define TEST_SUCCESS_SIG 1u
#define TEST_FAILURE_SIG 2u
#define TEST_INT_SIG 4u
// The interrupt watchdog expired: no frame reached the item for
// ZRK_INSPECTION_FRAME_GAP_MS.
#define TEST_NO_FRAMES_SIG 8u

// Ids of afe_hal_test that are not inspections.
#define AFE_HAL_TEST_CHIP_NAME 4
#define AFE_HAL_TEST_CHIP_SERIAL 5

// Frames after which a running inspection that neither completes nor
// fails is ended as failed (the controller stopped answering the item).
#define ZRK_INSPECTION_MAX_FRAMES 100000u
// Milliseconds without a frame after which a running inspection ends as a
// failed wait: a controller that stops scanning must not hold the command.
#define ZRK_INSPECTION_FRAME_GAP_MS 3000u

extern const zrk_inspection_item* inspection;
extern zrk_inspection_context inspection_ctx;

// Per-frame step on the SPI thread while the driver's Testing flag is set:
// 0 accepted, 1 no item selected, AFE_HAL_EIO a step failed. *send_frame:
// deliver this frame to the framework as test data.
int handle_afe_hal_test(bool* send_frame, AfeHalRawDataType* image);

// Ends a waiting inspection as failed, without putting the scan back (the
// lifecycle is stopping the controller); nothing when none runs. Called with
// the HAL lock held.
void afe_hal_test_abort(void);
// Returns once no inspection command is inside afe_hal_test (after an abort:
// at once, or as soon as the command has left). Called without the HAL lock.
void afe_hal_test_drain(void);
// On the SPI thread, when the interrupt watchdog expires: true when it was
// the inspection's (no frame came in time), which then ends; false leaves
// the expiry to the driver's recovery.
bool afe_hal_test_watchdog_expired(void);

// Called by the runner when an inspection ends before its item completed
// or failed on its own (no frames, a stop): the item gives back only text
// it wrote, and, when `controller_ours`, leaves the controller as its
// completion would.
void zrk_inspection_abandon(const zrk_inspection_item* item, zrk_inspection_context* ctx,
                            bool controller_ours);

#ifdef __cplusplus
}
#endif
