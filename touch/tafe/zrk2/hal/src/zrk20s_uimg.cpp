// ZRK20S island descriptor operations and the gesture feed walker (see
// zrk20s_uimg.h). Island code: only the plain register accessors, island
// logging and the island trace ring; no lock of its own (the island
// interrupt handler holds the driver's locks around these calls).
#define TOUCH_LOG_TAG "[HAL_UIMG] : "

#include "hal/zrk20s_uimg.h"

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_irq.h"
#include "zrkguard/zrk_guard_values.h"

namespace {

constexpr uint8_t kTraceFile = 10;
constexpr uint16_t kFeedSizeLimit = ZRK_FEED_BYTES;  // bytes; 1,205 and more are clipped
constexpr uint16_t kMinWalkWords = 2;                // the header and at least one item

// Feed range of an axis of `channels` channels, as the controller's 16-bit word.
uint16_t feed_range(uint16_t channels) {
    return static_cast<uint16_t>(ZRK_FEED_UNITS_PER_CHANNEL * channels);
}

uint16_t scale_axis(uint16_t pos, uint16_t pixels, uint16_t range) {
    if (range == 0) return 0;
    return static_cast<uint16_t>(static_cast<uint32_t>(pos) * pixels / range);
}

// The Kord status words the island path knows, and the data kind of each.
struct KordWord {
    uint16_t status, kind;
};
constexpr KordWord kKordWords[] = {
    {.status = ZRK20S_KORD_STAT_DOUBLE_TAP, .kind = ZRK_MCU_DOUBLE_TAP},
    {.status = ZRK20S_KORD_STAT_GESTURE, .kind = ZRK_MCU_GESTURE},
    {.status = ZRK20S_KORD_STAT_IDLE_EXIT, .kind = ZRK_MCU_IDLE_EXIT_FRAME},
};

bool ends_stroke(uint16_t w) {
    return w >= ZRK_FEED_STROKE_END_FIRST && w <= ZRK_FEED_STROKE_END_LAST;
}

const decltype(zrk_chip_uimg::access)& access() {
    return zrk20s_uimg.access;
}

int read_words(uint16_t addr, uint16_t* dst, uint16_t words) {
    if (access().chip.read == nullptr) return -1;
    return access().chip.read(addr, dst, words);
}

int write_word(uint16_t addr, uint16_t value) {
    if (access().write_word == nullptr) return -1;
    return access().write_word(addr, value);
}

}  // namespace

extern "C" {

void zrk_feed_scale_point(const AUE_Info* aue, uint16_t t, uint16_t r, uint16_t t_max,
                          uint16_t r_max, uint16_t out[2]) {
    if (aue->sensorFlipX) r = static_cast<uint16_t>(r_max - r);
    if (aue->sensorFlipY) t = static_cast<uint16_t>(t_max - t);
    const uint16_t x = scale_axis(r, aue->numRxPixel, r_max);
    const uint16_t y = scale_axis(t, aue->numTxPixel, t_max);
    out[0] = aue->coordSwapXY ? y : x;
    out[1] = aue->coordSwapXY ? x : y;
}

void zrk_feed_walk(AUE_Info* aue, const uint16_t* feed, uint16_t words, uint16_t t_max,
                   uint16_t r_max) {
    uint16_t k = 0, n = 0, s = 0, j = 0;
    if (words > ZRK_FEED_MAX_WORDS) words = ZRK_FEED_MAX_WORDS;
    if (feed != nullptr && aue->CoOrdForAUE != nullptr && words >= kMinWalkWords) {
        uint16_t i = 1;
        while (i < words && j < ZRK_FEED_MAX_OUT) {
            const uint16_t w = feed[i];
            if (w == ZRK_FEED_STROKE_GAP || ends_stroke(w)) {
                // The stroke table is full: the feed ends at its last mark.
                if (k >= ZRK_MAX_STROKES) break;
                // Each length counts its own stroke's points, after a
                // separator as after an end, so the lengths add up to the
                // points they index.
                aue->StrokeLength[k++] = n;
                ++s;
                n = 0;
                ++i;
                continue;
            }
            // A point whose second word did not arrive is not a point.
            if (i + 1 >= words) break;
            zrk_feed_scale_point(aue, w, feed[i + 1], t_max, r_max, &aue->CoOrdForAUE[j]);
            j = static_cast<uint16_t>(j + 2);
            ++n;
            i = static_cast<uint16_t>(i + 2);
        }
    }
    aue->FEED_SIZE = static_cast<uint16_t>(2 * j);
    aue->NoOfStrokes = s;
}

void zrk20s_config_uimg(void) {
    zrk_chip_uimg& u = zrk20s_uimg;
    u.config.tx_count = sensor_config.info.tx_count;
    u.config.rx_count = sensor_config.info.rx_count;
    static_assert(sizeof(u.config.inverse_matrix) == sizeof(inverse_matrix),
                  "the island copy holds the whole decode matrix");
    memcpy(u.config.inverse_matrix, inverse_matrix, sizeof(u.config.inverse_matrix));
    u.config.frame_data_size = frame_data_size;
    u.config.bg_noise_data_size = bg_noise_data_size;
    u.config.split_count = split_count;
    u.config.split_route = split_route;
}

int zrk20s_GetCoOrds_uimg(void) {
    sAfeContext* ctx = pAfeCtx;
    if (ctx == nullptr) return -1;
    AUE_Info& aue = ctx->AUEInfo;
    uint16_t feed_addr = 0, feed_size = 0;
    int r = read_words(ZRK20S_UIMG_REG_FEED_ADDR, &feed_addr, 1);
    r |= read_words(ZRK20S_UIMG_REG_FEED_SIZE, &feed_size, 1);
    // Half a feed description describes nothing: the last gesture stays as it was.
    if (r != 0) return static_cast<uint16_t>(r);
    aue.FEED_SIZE = feed_size;

    memset(aue.StrokeLength, 0, sizeof(aue.StrokeLength));
    uint16_t size = aue.FEED_SIZE;
    if (size > kFeedSizeLimit) {
        TLOG(TOUCH_LOG_ERR, "zrk20s_GetCoOrds(): FEED_SIZE Exceeds Limit (%u)",
             static_cast<unsigned>(kFeedSizeLimit));
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceFile);
        size = kFeedSizeLimit;
    }
    const uint16_t words = static_cast<uint16_t>(size / 2);
    // Without a receive buffer nothing arrives: the walk below sees no words.
    const int rf = aue.feedCoOrd != nullptr ? read_words(feed_addr, aue.feedCoOrd, words) : -1;
    r |= rf;

    const uint16_t header = aue.feedCoOrd != nullptr && words > 0 ? aue.feedCoOrd[0] : 0;
    if (header != ZRK_FEED_HEADER || 2u * words != aue.FEED_SIZE) {
        TLOG(TOUCH_LOG_ERR, "zrk20s_GetCoOrds(): Header Mismatch (%x)",
             static_cast<unsigned>(header));
        KYT_TRACE_AT_UIMG(KYT_AREA_AFE, kTraceFile);
    }
    aue.TTWerr = header;
    const zrk_chip_uimg& u = zrk20s_uimg;
    zrk_feed_walk(&aue, aue.feedCoOrd, aue.feedCoOrd != nullptr ? words : 0,
                  feed_range(u.config.tx_count), feed_range(u.config.rx_count));
    return static_cast<uint16_t>(r);
}

int zrk20s_mcu_send_command_uimg(uint16_t command, bool init) {
    int r = 0;
    if (init) {
        r |= write_word(ZRK20S_KORD_POLARITY_FLAG, 0);
        r |= write_word(ZRK20S_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER);
    }
    r |= write_word(ZRK20S_REG_MCU_COMMAND, command);
    if (init) r |= write_word(ZRK20S_REG_CPUCTRL, ZRK20S_UIMG_CPU_RUN);
    return r;
}

int zrk20s_parse_kordstat_uimg(uint16_t* type, uint16_t value) {
    if (type == nullptr) return -1;
    for (const KordWord& w : kKordWords) {
        if (w.status != value) continue;
        *type = w.kind;
        return 0;
    }
    return -1;
}

int zrk20s_ttw_continue_uimg(void) {
    const auto send = zrk20s_uimg.mcu.send_command;
    return send != nullptr ? send(ZRK20S_KORD_CMD_TTW, false) : -1;
}

void zrk20s_update_chip_state_uimg(zrk20x_chip_states selection, uint16_t state) {
    if (selection == ZRK20X_IDLE && pAfeCtx != nullptr) pAfeCtx->Kord_idle = state;
}

int zrk20s_set_frame_rate_uimg(uint16_t rate, bool) {
    const uint16_t period = static_cast<uint16_t>(rate != 0 ? ZRK20S_UIMG_PERIOD_CLOCK / rate : 0u);
    return write_word(ZRK20S_REG_SCAN_PERIOD, period);
}

}  // extern "C"
