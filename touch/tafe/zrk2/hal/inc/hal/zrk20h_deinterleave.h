// ZRK20H frame conversion. The controller scans one drive line at a time and
// sends each row with one value per used sense channel in physical order,
// button lines mixed in; the conversion only reorders: 2D columns into
// sensor order, button columns and the button drive row dropped from the 2D
// part, button (0D) values appended behind the rows.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"

#ifdef __cplusplus
extern "C" {
#endif

// Classes of a combined channel-map entry (0xFFFF: line not in use).
typedef enum e_zrk_map_codes { E_2D_CH = 0x0100, E_0D_CH = 0x0200 } e_zrk_map_codes;

#define ZRK_MAP_UNUSED 0xFFFFu

// Both buffers hold a frame of ZRK_FRAME_SIZE_BYTES; nothing is read or
// written beyond that, whatever the configuration says.
#define ZRK20H_FRAME_WORDS (ZRK_FRAME_SIZE_BYTES / 2)

// frame_process.pre_process: the deinterleave.
void zrk20h_convert_frame(i16* out, i16* raw);
// frame_process.deconvolve and process_noiseframe. Reads the plan built
// from the in-use layout; when the layout moved on since (see
// zrk20h_deinterleave_invalidate) it rebuilds the plan once first.
void zrk20h_deinterleave(i16* buf_out, i16* buf_in);
// Builds the descriptor's combined channel maps, the button indices and the
// copy plan from the in-use layout and the sensor configuration. Layout code
// calls it after a change (zrk20h_update_inuse_param does), from the thread
// that converts frames or under the lock that thread converts frames under;
// the next frame sees the new layout.
void zrk20h_deinterleave_rebuild(void);
// Marks the layout changed without building: the next frame rebuilds once.
// For code that writes the layout and leaves the rebuild to the frame path.
void zrk20h_deinterleave_invalidate(void);
// The ZRK20H sends no background-scan tags.
void zrk20h_process_tag(zrk_bscan_tag* tag, i16* raw_tags);
void zrk20h_apply_ignore_mask_stub(i16* out, i16* in, u8* matrix, bool flip, u16 rx);
// Button data is part of the parsed layout.
bool zrk20h_check_0D_extraction(void);

#ifdef __cplusplus
}
#endif
