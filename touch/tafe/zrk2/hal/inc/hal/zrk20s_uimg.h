// ZRK20S island descriptor operations: what the island receiver path needs
// while the Kord scans alone in touch-to-wake (register access, the Kord
// mailbox command, its status words, the continuation, the scan period and
// the gesture feed), plus the feed walker the models share.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "hal/zrk20s.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- words the island operations use beside the model's register map ----
#define ZRK20S_UIMG_REG_FEED_ADDR 0x0BF8u  // feed word address, posted by the Kord
#define ZRK20S_UIMG_REG_FEED_SIZE 0x0BF9u  // feed length in bytes, posted by the Kord
#define ZRK20S_UIMG_CPU_RUN 0x0001u
#define ZRK20S_UIMG_PERIOD_CLOCK 32000u  // scan period word = clock / frames per second

// ---- gesture feed ----
#define ZRK_FEED_HEADER 0xF001u
#define ZRK_FEED_STROKE_GAP 0xC001u        // between strokes; the point count runs on
#define ZRK_FEED_STROKE_END_FIRST 0x8000u  // 0x8000..0x81FF end a stroke
#define ZRK_FEED_STROKE_END_LAST 0x81FFu
#define ZRK_FEED_MAX_WORDS (ZRK_FEED_BYTES / 2)  // 602
#define ZRK_FEED_MAX_OUT (ZRK_COORD_BYTES / 2)   // 600 output words, 300 points
#define ZRK_FEED_UNITS_PER_CHANNEL 128u          // feed positions per channel pitch

// One feed point (t along TX, r along RX) in screen pixels, as the output
// pair (X, Y), or (Y, X) when the axes are swapped. t_max and r_max are the
// axis ranges in feed units; an axis whose range is 0 gives 0.
void zrk_feed_scale_point(const AUE_Info* aue, uint16_t t, uint16_t r, uint16_t t_max,
                          uint16_t r_max, uint16_t out[2]);

// Walks `words` received feed words (word 0 the header) into the points,
// stroke lengths, stroke count and produced byte count of `aue`. At most
// 300 points and ZRK_MAX_STROKES strokes: a feed with more stroke marks is
// cut at the last one that fits, and a point whose second word was not
// received is dropped. Each stroke length counts that stroke's own points,
// whether a separator or an end mark closed it, so the lengths of the
// strokes add up to the points before the last mark. StrokeLength is the
// caller's to clear.
void zrk_feed_walk(AUE_Info* aue, const uint16_t* feed, uint16_t words, uint16_t t_max,
                   uint16_t r_max);

// ---- descriptor operations (slots of zrk20s_uimg) ----
void zrk20s_config_uimg(void);
int zrk20s_GetCoOrds_uimg(void);
int zrk20s_mcu_send_command_uimg(uint16_t command, bool init);
int zrk20s_parse_kordstat_uimg(uint16_t* type, uint16_t value);
int zrk20s_ttw_continue_uimg(void);
void zrk20s_update_chip_state_uimg(zrk20x_chip_states selection, uint16_t state);
int zrk20s_set_frame_rate_uimg(uint16_t rate, bool is_idle);

#ifdef __cplusplus
}
#endif
