// RAM images of the shared chip module: the mutual polarity RAM, the decode
// matrix that inverts it, the offset waveform of the two offset DACs, and
// the DCO dividers of a scan frequency.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_common.h"

namespace {

constexpr uint8_t kTraceFile = 16;
constexpr u8 kNoLine = 0xFF;
constexpr int kMaxPatternN = ZRK_DRIVE_MAX_N;

// Line codes of the polarity RAM.
constexpr u16 kCodeIdle = 0;
constexpr u16 kCodeDriveClear = 1;
constexpr u16 kCodeDriveSet = 2;
constexpr u16 kCodeOtherGroup = 3;

constexpr i16 kVhSyncDecodeCoef = 0x3FFF;

bool vh_sync_semi_incell() {
    return sensor_config.semi_incell.enabled &&
           sensor_config.semi_incell.scan_type == ZRK_SEMI_INCELL_V_H_SYNC;
}

// First word of the drive pattern of n lines.
unsigned pattern_start(unsigned n) {
    if (n <= 16) return n - 10;
    if (n <= 32) return 2 * n - 27;
    return 3 * n - 60;
}

bool pattern_bit(const u16* table, unsigned n, unsigned k) {
    return ((table[pattern_start(n) + k / 16] >> (k % 16)) & 1u) != 0;
}

// Writes the 2-bit code of chip line i into the words of one scan step.
void pack_code(u16* step, unsigned i, u16 code) {
    const unsigned t = static_cast<unsigned>(common_param.tsc_tx_max);
    const unsigned k = static_cast<unsigned>(common_param.tsc_pol_chan_per_word);
    const unsigned q = t - 1 - i;
    const unsigned shift = 2 * (k - 1 - q % k);
    step[q / k] = static_cast<u16>(step[q / k] | (code & 3u) << shift);
}

// The step's words inside the image, or null when they would not fit.
u16* step_words(unsigned r) {
    const unsigned w = static_cast<unsigned>(common_param.tsc_pol_word_per_cycle);
    const unsigned t = static_cast<unsigned>(common_param.tsc_tx_max);
    const unsigned k = static_cast<unsigned>(common_param.tsc_pol_chan_per_word);
    if (common_param.mut_pol_ram == nullptr || k == 0 || (t + k - 1) / k > w) return nullptr;
    if ((r + 1) * w > static_cast<unsigned>(common_param.tsc_polarity_ram_size)) return nullptr;
    return reinterpret_cast<u16*>(common_param.mut_pol_ram) + r * w;
}

void single_drive_polarity(u8 max_tx, const u8* tx_array) {
    const unsigned t = static_cast<unsigned>(common_param.tsc_tx_max);
    for (unsigned r = 0; r < max_tx; ++r) {
        u16* step = step_words(r);
        if (step == nullptr) return;
        unsigned driver = 0;
        for (unsigned j = 0; j < t; ++j) {
            if (tx_array[j] == r) {
                driver = j;
                break;
            }
        }
        for (unsigned i = 0; i < t; ++i) {
            u16 code = i == driver ? kCodeDriveSet : kCodeIdle;
            if (tx_array[i] != kNoLine && tx_array[i] >= max_tx) code = kCodeOtherGroup;
            pack_code(step, i, code);
        }
    }
}

}  // namespace

void zrk_com_generate_polarity_ram(const u16* table, u8 max_tx, u8* tx_array) {
    const unsigned t = static_cast<unsigned>(common_param.tsc_tx_max);
    if (tx_array == nullptr || t == 0 || t > SENSOR_MAX_TX) return;
    if (max_tx > t) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] maximum TX for this chip is %u", t);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return;
    }
    // The single drive form would index its driver list beyond the chip's
    // lines with more steps than lines: refused above as well.
    if (common_param.flag_is_single_drive_en) {
        single_drive_polarity(max_tx, tx_array);
        return;
    }
    const u8 n = static_cast<u8>(max_tx - common_param.split_count);
    if (table == nullptr || n < ZRK_DRIVE_MIN_N || n > ZRK_DRIVE_MAX_N) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] minimum TX >= %d, maximum TX <= 40",
             static_cast<int>(common_param.min_tx_cnt));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return;
    }
    const bool vh_sync = vh_sync_semi_incell();
    u16 p[kMaxPatternN] = {};
    for (unsigned k = 0; k < n; ++k) {
        const bool set = vh_sync ? k == static_cast<unsigned>(n - 1) : pattern_bit(table, n, k);
        p[k] = set ? kCodeDriveSet : (vh_sync ? kCodeOtherGroup : kCodeDriveClear);
    }
    for (unsigned r = 0; r < max_tx; ++r) {
        u16* step = step_words(r);
        if (step == nullptr) return;
        for (unsigned i = 0; i < t; ++i) {
            const u8 line = tx_array[i];
            u16 code = kCodeIdle;
            if (line != kNoLine) {
                const bool other = (r < n && line >= n) || (r >= n && line < n);
                code = other ? kCodeOtherGroup : p[line % t];
            }
            pack_code(step, i, code);
        }
        const u16 first = p[0];
        for (unsigned k = 0; k + 1 < n; ++k) p[k] = p[k + 1];
        p[n - 1] = first;
    }
}

void zrk_com_gen_inv_matrix(i16* iptr, const i16* tptr, u8 min_row, u8 max_row) {
    if (iptr == nullptr || tptr == nullptr) return;
    if (max_row > common_param.tsc_tx_max) return;
    const u8 n = static_cast<u8>(max_row - common_param.split_count);
    // No table row outside 10..40: the matrix stays cleared, and the
    // polarity generation has already reported the configuration.
    if (n < ZRK_DRIVE_MIN_N || n > ZRK_DRIVE_MAX_N || min_row < ZRK_DRIVE_MIN_N) return;
    i16 base[kMaxPatternN] = {};
    if (vh_sync_semi_incell()) {
        if (max_row - 1 < n) base[max_row - 1] = kVhSyncDecodeCoef;
    } else {
        unsigned start = 0;
        for (unsigned i = min_row; i < n; ++i) start += i;
        if (start + n > ZRK_INVERSE_TABLE_WORDS) return;
        memcpy(base, tptr + start, n * sizeof(i16));
    }
    // The gain of 2 does not fit 16 bits for one coefficient of the 10-line
    // row (-18619): saturated, so that row decodes a few percent off instead
    // of wrapping into a coefficient of the wrong sign.
    for (unsigned r = 0; r < max_row; ++r) {
        for (unsigned c = 0; c < n; ++c) {
            const int v = 2 * base[(c + r) % n];
            iptr[r * n + c] =
                static_cast<i16>(v > INT16_MAX ? INT16_MAX : (v < INT16_MIN ? INT16_MIN : v));
        }
    }
}

int zrk_com_init_off_wav_mem(const u16* wave, i16 phase1, i16 amp1, i16 phase2, i16 amp2) {
    if (wave == Config_RAMOW && common_param.flag_is_single_drive_en) {
        phase1 = static_cast<i16>((phase1 + 32) % 32 - 16);
        phase2 = static_cast<i16>((phase2 + 32) % 32 - 16);
    }
    const int s = common_param.tsc_offset_ram_size;
    if (phase1 > s || phase1 < -s) return -1;
    if (phase2 > s || phase2 < -s) return -2;
    if (s <= 0 || wave == nullptr || common_param.offset_ram == nullptr) return 0;
    // The tables hold 32 samples.
    const int words = s < ZRK_OFFSET_WAVE_WORDS ? s : ZRK_OFFSET_WAVE_WORDS;
    // An amplitude outside 0..256 would carry DAC 1 into the DAC 2 byte.
    const int a1 = amp1 < 0 ? 0 : (amp1 > 256 ? 256 : amp1);
    const int a2 = amp2 < 0 ? 0 : (amp2 > 256 ? 256 : amp2);
    u16* ram = reinterpret_cast<u16*>(common_param.offset_ram);
    for (int i = 0; i < words; ++i) ram[i] = 0;
    const int s1 = phase1 < 0 ? phase1 + s : phase1;
    const int s2 = phase2 < 0 ? phase2 + s : phase2;
    for (int i = 0; i < words; ++i) {
        const int w = wave[i];
        const int j1 = (s1 + i) % words;
        const int j2 = (s2 + i) % words;
        const u32 lo = static_cast<u32>(32768 + ((w & 0xFF) - 128) * a1) >> 8;
        ram[j1] = static_cast<u16>(ram[j1] | (lo & 0xFFu));
        const u32 hi = static_cast<u32>(32768 + ((w >> 8) - 128) * a2) & 0xFF00u;
        ram[j2] = static_cast<u16>((ram[j2] & 0x00FFu) | hi);
    }
    return 0;
}

int zrk_com_get_freq_factors(u16 freq, u16* prange, u16* pndiv, u16* pmdiv) {
    const u16 nmin = common_param.dco_nmin;
    const u16 nmax = common_param.dco_nmax;
    if (nmax == nmin || nmax == 0 || nmin == 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK] DCO calibration failed! (%d, %d)", static_cast<int>(nmax),
             static_cast<int>(nmin));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    if (freq < 125 || freq > 4000) {
        TLOG(TOUCH_LOG_ERR, "[ZRK] Invalid frequency %d", static_cast<int>(freq));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return -1;
    }
    struct Band {
        u16 low;
        u16 range;
        u16 mdiv;
    };
    static const Band kBands[] = {
        {3001, 3, 0}, {2001, 2, 0}, {1001, 1, 1}, {501, 0, 2}, {251, 0, 3}, {125, 0, 4},
    };
    Band band = kBands[0];
    for (const Band& b : kBands) {
        if (freq >= b.low) {
            band = b;
            break;
        }
    }
    const int64_t f = static_cast<u16>(freq << band.mdiv);
    // Signed, and clamped to the 9-bit field: a count below nmin would wrap.
    int64_t ndiv = ((f * 2048 / 320 - nmin) * 512) / (static_cast<int64_t>(nmax) - nmin);
    if (ndiv < 0) ndiv = 0;
    if (ndiv > 511) ndiv = 511;
    if (prange != nullptr) *prange = band.range;
    if (pndiv != nullptr) *pndiv = static_cast<u16>(ndiv);
    if (pmdiv != nullptr) *pmdiv = band.mdiv;
    return 0;
}
