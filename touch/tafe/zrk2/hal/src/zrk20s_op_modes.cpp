// ZRK20S operating-point setters: each writes one part of an operating point
// into the controller (and, where the Kord keeps a copy, into its shared
// memory). The common operating-mode set-up calls them in a fixed order.
//
// Counts that come from the configuration are bounded by what the controller
// has (22 sense amplifiers, 4 phase words, 2 channel words), and a divisor of
// zero is refused before anything is written.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk20s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_access.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"

namespace {

constexpr uint8_t kTraceFile = 9;
constexpr size_t kPhaseWords = 4;
constexpr size_t kChannelWords = 2;
constexpr u32 kCorStepDividend = 0x1F0000;
constexpr u32 kPeriodDividend = 32000;
constexpr u16 kNoSecondFrequency = 0x1000;
constexpr u16 kRatioBias = 0xFF00;
constexpr u16 kLnaEnable = 0x0800;
constexpr u16 kDriveTest = 0xAAAA;
constexpr size_t kDriveTestWords = 4;
constexpr u16 kSplitRouteBit = 0x0100;
constexpr u16 kMopctlSplit = 0xF000, kMopctlPlain = 0xB000;

int put(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
// A burst of words from a buffer the caller keeps.
int put_words(u16 addr, const void* words, size_t n) {
    return chip->access.chip.write(addr, const_cast<u16*>(static_cast<const u16*>(words)),
                                   static_cast<u16>(n));
}
size_t at_most(size_t n, size_t limit) {
    return n < limit ? n : limit;
}

// mdiv | ndiv << 3 of one frequency; the look-up's result (the factors stay
// 0 when it has none).
int dcoctl_of(u16 freq, u16* word) {
    u16 mdiv = 0, ndiv = 0;
    const int r = zrk_com_get_freq_factors(freq, nullptr, &ndiv, &mdiv);
    *word = static_cast<u16>((mdiv & 7u) | ((u32{ndiv} << 3) & 0x0FF8u));
    return r;
}

u16 lnacfg(u16 gain, u16 offset) {
    return static_cast<u16>(kLnaEnable | (gain & 0xFu) << 5 | (offset & 0x1Fu));
}

// The drive or sense enables to the controller and to the Kord's copy.
int put_channel_words(u16 reg, u16 kord, const u16* words, size_t n) {
    n = at_most(n, kChannelWords);
    int r = put_words(reg, words, n);
    r |= put_words(kord, words, n);
    return r;
}

}  // namespace

int zrk20s_set_frequency(u16 scan_freq, u16 f2f1_percentage) {
    const u32 step = 10u * f2f1_percentage;
    // A second frequency at or below zero has no ratio to the first.
    if (f2f1_percentage != 0 && step >= scan_freq) {
        TLOG(TOUCH_LOG_ERR, "%s: invalid second frequency (%u, %u)", "zrk20s_set_frequency",
             static_cast<unsigned>(scan_freq), static_cast<unsigned>(f2f1_percentage));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    const u16 f1 = scan_freq;
    const u16 f2 = static_cast<u16>(f1 - step);
    // Both words are written whatever their look-ups gave; a failed look-up
    // (a 0 word) is in the result.
    u16 dcoctl[2] = {0, 0};
    int r = dcoctl_of(f1, &dcoctl[0]);
    r |= dcoctl_of(f2, &dcoctl[1]);
    if (f2f1_percentage == 0) dcoctl[1] = static_cast<u16>(dcoctl[1] | kNoSecondFrequency);
    r |= put_words(ZRK20S_REG_DCO, dcoctl, 2);
    const u16 ratio = f2f1_percentage != 0 ? static_cast<u16>(256u * f1 / f2 + kRatioBias) : u16{0};
    r |= put(ZRK20S_REG_F2_RATIO, ratio);
    if (pAfeCtx != nullptr) pAfeCtx->burst_freq = f1;
    return r;
}

int zrk20s_set_cycle_count(u8 count) {
    if (count == 0) {
        TLOG(TOUCH_LOG_ERR, "%s: invalid cycle count 0", "zrk20s_set_cycle_count");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    const u32 cycle = u32{count} << 5;
    int r = put(ZRK20S_REG_COR_CYCLE, static_cast<u16>(cycle));
    r |= put(ZRK20S_REG_COR_STEP, static_cast<u16>((kCorStepDividend / cycle) & 0xFFFFu));
    return r;
}

int zrk20s_set_gain_offset(u16* gain, u16* offset, size_t words) {
    if (gain == nullptr || offset == nullptr) return -1;
    if (words == 0)
        return chip->access.write_analog_word(ZRK20S_ANA_ALL_LNA, lnacfg(gain[0], offset[0]));
    int r = 0;
    const size_t n = at_most(words, ZRK20S_RX_CHANNELS);
    for (size_t i = 0; i < n; ++i)
        r |= chip->access.write_analog_word(zrk20s_analog_lna(static_cast<unsigned>(i)),
                                            lnacfg(gain[i], offset[i]));
    return r;
}

int zrk20s_set_gsel(u16 gsel) {
    return put(ZRK20S_REG_AFECFG, static_cast<u16>((u32{gsel} << 3) & 0x38u));
}

int zrk20s_set_tx_phase(i16* delays, u16*, size_t words) {
    if (delays == nullptr || words == 0) return 0;
    // The split offset phase follows the drive phase words.
    return put_words(ZRK20S_REG_TX_PHASE, delays, at_most(words, kPhaseWords));
}

int zrk20s_set_cor_phase(i16* a, i16* b, size_t words) {
    if ((a == nullptr && b == nullptr) || words == 0) return 0;
    const size_t n = at_most(words, kPhaseWords);
    u16 w[kPhaseWords] = {};
    int r = 0;
    if (a != nullptr) {
        for (size_t i = 0; i < n; ++i) w[i] = static_cast<u16>(static_cast<u16>(a[i]) & 0x7Fu);
    } else {
        // Only phase B changes: the phase A delays in force stay.
        r |= chip->access.chip.read(ZRK20S_REG_COR_PHASE, w, static_cast<u16>(n));
        for (size_t i = 0; i < n; ++i) w[i] = static_cast<u16>(w[i] & ~0x7F00u);
    }
    if (b != nullptr && split_route)
        for (size_t i = 0; i < n; ++i)
            w[i] = static_cast<u16>(w[i] | (static_cast<u16>(b[i]) & 0x7Fu) << 8);
    r |= put_words(ZRK20S_REG_COR_PHASE, w, n);
    return r;
}

int zrk20s_set_offset_waveform(i16* phase, i16* amplitude, size_t words, i16 split_delay) {
    int r = 0;
    if (phase != nullptr && amplitude != nullptr && words == 2) {
        r |= zrk_com_init_off_wav_mem(Config_RAMOW, phase[0], amplitude[0], phase[1], amplitude[1]);
        r |= put_words(ZRK20S_MEM_OFFSET, OFFSET_RAM, ZRK20S_OFFSET_WORDS);
    }
    if (split_route) r |= put(ZRK20S_REG_SPLIT_OFF_PHASE, static_cast<u16>(split_delay));
    return r;
}

int zrk20s_setup_polarity(polarity_ram_mode mode) {
    static const u16 kNone[ZRK20S_POLARITY_WORDS] = {};
    static const u16 kTest[kDriveTestWords] = {kDriveTest, kDriveTest, kDriveTest, kDriveTest};
    switch (mode) {
        case POLARITY_MULTIDRIVE:
        case POLARITY_SINGLEDRIVE:
            return put_words(ZRK20S_MEM_POLARITY, MUT_POL_RAM, ZRK20S_POLARITY_WORDS);
        case POLARITY_DRIVETEST:
            return put_words(ZRK20S_MEM_POLARITY, kTest, kDriveTestWords);
        case POLARITY_NONE:
            return put_words(ZRK20S_MEM_POLARITY, kNone, ZRK20S_POLARITY_WORDS);
        default:
            TLOG(TOUCH_LOG_ERR, "%s: Invalid polarity mode %u selected", "zrk20s_setup_polarity",
                 static_cast<unsigned>(mode));
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return 0;
    }
}

int zrk20s_set_split_scan(bool route, u8 count) {
    if (count == 0) return 0;
    const u16 v =
        static_cast<u16>(((sensor_config.info.tx_count - count) & 0x3Fu) |
                         (route ? kSplitRouteBit : 0u) | (zrk20s_partial_count & 7u) << 9);
    int r = put(ZRK20S_KORD_SPLIT, v);
    r |= put(ZRK20S_REG_SPLIT, v);
    return r;
}

int zrk20s_set_drive_channel(u16* xcfg, size_t words) {
    if (xcfg == nullptr) return put_channel_words(ZRK20S_REG_XCFG, ZRK20S_KORD_XCFG, XCFG, 2);
    return put_channel_words(ZRK20S_REG_XCFG, ZRK20S_KORD_XCFG, xcfg, words);
}

int zrk20s_set_sense_channel(u16* ycfg, size_t words) {
    if (ycfg == nullptr) return put_channel_words(ZRK20S_REG_YCFG, ZRK20S_KORD_YCFG, YCFG, 2);
    return put_channel_words(ZRK20S_REG_YCFG, ZRK20S_KORD_YCFG, ycfg, words);
}

int zrk20s_set_frame_rate(u16 rate) {
    return put(ZRK20S_REG_SCAN_PERIOD,
               rate != 0 ? static_cast<u16>(kPeriodDividend / rate) : u16{0});
}

int zrk20s_initialize_mopctl(void) {
    const zrk_sensor_config& in = chip->config.inusecfg;
    // The decode matrix RAM holds one row per drive step.
    const size_t rows = at_most(in.tx_count, ZRK_CHIP_MAX_WRITE_WORDS);
    int r = rows != 0 ? put_words(static_cast<u16>(common_param.tsc_matrix_ram_addr),
                                  common_param.inverse_matrix, rows)
                      : 0;
    r |= put(ZRK20S_REG_MOPCTL,
             static_cast<u16>((split_count != 0 ? kMopctlSplit : kMopctlPlain) |
                              (in.rx_count & 0x3Fu) << 6 | (in.tx_count & 0x3Fu)));
    return r;
}
