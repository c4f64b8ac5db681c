// ZRK20H: oscillator (DCO) measurement and the frequency factors derived from
// it, the offset-waveform image, the Kord parameter block, the Kord firmware
// write and the display driver's report-rate handshake.
#include "common/touch_log.h"
#include "hal/zrk20h.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "zrkguard/zrk_guard_values.h"

// Square mutual offset wave and the rounded self-capacitance one; each byte
// is a DAC sample centred on 128.
const u16 Config_Square_RAMOW[32] = {
    0xC0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0xC0C0,
    0xC0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0xC0C0, 0x4040, 0x4040, 0x4040, 0x4040, 0x4040, 0x4040,
    0x4040, 0x4040, 0x4040, 0x4040, 0x4040, 0x4040, 0x4040, 0x4040, 0x4040, 0x4040};
const u16 Config_Z20H_Self_RAMOW[32] = {
    0x8080, 0x9898, 0xB0B0, 0xC4C4, 0xD4D4, 0xE0E0, 0xE8E8, 0xECEC, 0xECEC, 0xE8E8, 0xE0E0,
    0xD4D4, 0xC4C4, 0xB0B0, 0x9898, 0x8080, 0x8080, 0x6868, 0x5050, 0x3C3C, 0x2C2C, 0x2020,
    0x1818, 0x1414, 0x1414, 0x1818, 0x2020, 0x2C2C, 0x3C3C, 0x5050, 0x6868, 0x8080};

namespace {

constexpr u16 kBiasCalibration = 0x0050;
constexpr u16 kSysCtlDco = 0x0607;
constexpr u16 kDcoArm = 0x4E00;
constexpr u16 kDcoStart = 0x4E01;
constexpr u16 kDcoBusy = 0x0001;
constexpr int kDcoPolls = 100;
constexpr uint32_t kDcoPollUs = 1500;
constexpr int kDdicReads = 10;
constexpr unsigned kWaveWords = 32;

int write(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
int read(u16 addr, u16* v) {
    return chip->access.chip.read(addr, v, 1);
}

}  // namespace

extern "C" {

int zrk20h_dco_calibration(u16* output, u16 dco_value) {
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : DCO calibration");
    int r = 0;
    u16 saved_ddic = 0;
    r |= read(ZRK20H_REG_DDIC, &saved_ddic);
    r |= write(ZRK20H_REG_DDIC, 0);
    r |= chip->access.reset_sequence(true);
    r |= chip->access.write_analog_word(ZRK20H_ANA_BIASCFG, kBiasCalibration);
    chip->access.chip.delay(50);
    r |= write(ZRK20H_REG_SYSCTL, kSysCtlDco);
    chip->access.chip.delay(10);
    r |= write(ZRK20H_REG_MC_DCO, static_cast<u16>((dco_value << 3) & 0x0FF8));
    r |= write(ZRK20H_REG_AFECFG, kDcoArm);
    chip->access.chip.delay(100);
    r |= write(ZRK20H_REG_AFECFG, kDcoStart);

    int polls = 0;
    bool done = false;
    for (; polls < kDcoPolls; ++polls) {
        chip->access.chip.delay(kDcoPollUs);
        u16 v = kDcoBusy;  // a failed read counts as still busy
        r |= read(ZRK20H_REG_AFECFG, &v);
        if ((v & kDcoBusy) == 0) {
            done = true;
            break;
        }
    }
    TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : Number of retries attempted(%d)", polls);
    if (!done) {
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : Calibration Failed!");
        return -1;
    }
    u16 count = 0;
    r |= read(ZRK20H_REG_DCO_COUNT, &count);
    if (output != nullptr) *output = static_cast<u16>(count * 2u);
    if (r != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [ZRK20X] DCO calibration failed (%d)", r);
        return -1;
    }
    (void)write(ZRK20H_REG_DDIC, saved_ddic);
    return 0;
}

int zrk20h_get_freq_factors(u16 freq, u16* prange, u16* pndiv, u16* pmdiv) {
    if (dco.nmax == dco.nmin || dco.nmin == 0 || dco.nmax == 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [ZK20H] DCO calibration failed! (%d, %d)",
                  static_cast<int>(dco.nmax), static_cast<int>(dco.nmin));
        return -1;
    }
    if (freq < 125 || freq > 4000) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [ZK20H] Invalid frequency %d", static_cast<int>(freq));
        return -1;
    }
    u16 range;
    u16 mdiv;
    if (freq > 3000) {
        range = 3, mdiv = 0;
    } else if (freq > 2000) {
        range = 2, mdiv = 0;
    } else if (freq > 1000) {
        range = 1, mdiv = 1;
    } else if (freq > 500) {
        range = 0, mdiv = 2;
    } else if (freq > 250) {
        range = 0, mdiv = 3;
    } else {
        range = 0, mdiv = 4;
    }
    const int64_t f = static_cast<u16>(freq << mdiv);
    const int64_t scaled = f * 2048 / 320;
    // Signed and clamped: a count outside the calibrated limits must pick the
    // nearest end of the divider, not a wrapped value.
    int64_t ndiv = (scaled - dco.nmin) * 512 / (static_cast<int64_t>(dco.nmax) - dco.nmin);
    if (ndiv < 0) ndiv = 0;
    if (ndiv > 511) ndiv = 511;
    if (prange != nullptr) *prange = range;
    if (pndiv != nullptr) *pndiv = static_cast<u16>(ndiv);
    if (pmdiv != nullptr) *pmdiv = mdiv;
    return 0;
}

int zrk20h_init_off_wav_mem(const u16* wave, i16 OFFDAC1_Phase, i16 OFFDAC1_Amp, i16 OFFDAC2_Phase,
                            i16 OFFDAC2_Amp) {
    if (OFFDAC1_Phase < -32 || OFFDAC1_Phase > 32) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : Offset DAC1 phase out of range, phase of %d",
                  static_cast<int>(OFFDAC1_Phase));
        return -1;
    }
    if (OFFDAC2_Phase < -32 || OFFDAC2_Phase > 32) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : Offset DAC2 phase out of range, phase of %d",
                  static_cast<int>(OFFDAC2_Phase));
        return -2;
    }
    if (wave == nullptr) return -1;
    for (unsigned i = 0; i < kWaveWords; ++i) OFFSET_RAM[i] = 0;
    const unsigned s1 =
        static_cast<unsigned>(OFFDAC1_Phase < 0 ? OFFDAC1_Phase + 32 : OFFDAC1_Phase);
    const unsigned s2 =
        static_cast<unsigned>(OFFDAC2_Phase < 0 ? OFFDAC2_Phase + 32 : OFFDAC2_Phase);
    for (unsigned i = 0; i < kWaveWords; ++i) {
        const u16 w = wave[i];
        unsigned j1 = s1 + i;
        if (j1 > 31) j1 -= 32;
        unsigned j2 = s2 + i;
        if (j2 > 31) j2 -= 32;
        // DAC 1 sample kept to its byte: an amplitude outside 0..256 must not
        // spill into the DAC 2 sample.
        const uint32_t v1 =
            static_cast<uint32_t>(32768 + ((w & 0xFF) - 128) * static_cast<int32_t>(OFFDAC1_Amp));
        const u16 lo = static_cast<u16>((v1 >> 8) & 0xFF);
        OFFSET_RAM[j1] = static_cast<i16>(static_cast<u16>(OFFSET_RAM[j1]) | lo);
        const uint32_t v2 =
            static_cast<uint32_t>(32768 + ((w >> 8) - 128) * static_cast<int32_t>(OFFDAC2_Amp));
        const u16 hi = static_cast<u16>(v2 & 0xFF00);
        OFFSET_RAM[j2] = static_cast<i16>((static_cast<u16>(OFFSET_RAM[j2]) & 0x00FF) | hi);
    }
    return 0;
}

int zrk20h_ConfigParamsToKord(void) {
    const auto& cfg = chip->config;
    const sensor_button_s& b = sensor_config.button;
    const u16 buttonmode =
        static_cast<u16>((b.self_cap_based & 1) | ((b.dedicated_rx & 1) << 1) |
                         ((b.dedicated_tx & 1) << 2) | ((b.tx_count_of_data & 7) << 3));
    const struct {
        u16 addr;
        u16 value;
    } block[] = {
        {ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_PARAM},
        {ZRK20H_KORD_PARAM_START_ADDR, ZRK20H_KORD_PARAM_START_MARKER},
        {0x0A03, cfg.inusecfg.tx_count},
        {0x0A04, cfg.inusecfg.rx_count},
        {0x0A05, YCFG[0]},
        {0x0A06, YCFG[1]},
        {0x0B71, cfg.button.rx_count},
        {0x0B72, buttonmode},
        {0x0B6F, cfg.display2d.ycfg[0]},
        {0x0B70, cfg.display2d.ycfg[1]},
        {0x0B73, cfg.button.ycfg[0]},
        {0x0B74, cfg.button.ycfg[1]},
        {0x0B75, cfg.button.xcfg[0]},
        {0x0B76, cfg.button.xcfg[1]},
        {0x0B7D, tsc_config.scan.selfcp_rx_idle_scan_pulses},
        {0x0B7E, tsc_config.scan.mutcp_idle_scan_pulses},
        {ZRK20H_KORD_PARAM_END_ADDR, ZRK20H_KORD_PARAM_END_MARKER},
        {ZRK20H_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER},
        {ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_CLOSED},
    };
    int r = 0;
    for (const auto& w : block) r |= chip->access.write_word(w.addr, w.value);
    return r;
}

int zrk20h_load_firmware(u16* fwimage, u16 image_size) {
    // Only whole images are written: the loader reads 8,192 words.
    if (fwimage == nullptr || image_size < ZRK20H_KORD_IMAGE_WORDS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [ZRK20X] failed to add message (%d)! Ignoring for now!",
                  -1);
        return 1;
    }
    chip->hal_info.fw_version = fwimage[ZRK20H_KORD_IMAGE_WORDS - 1];
    for (unsigned k = 0; k < ZRK20H_KORD_IMAGE_WORDS / ZRK20H_KORD_CHUNK_WORDS; ++k) {
        const int r =
            chip->access.chip.write(static_cast<u16>(ZRK20H_MEM_KORD_IRAM + 0x400u * k),
                                    fwimage + ZRK20H_KORD_CHUNK_WORDS * k, ZRK20H_KORD_CHUNK_WORDS);
        if (r != 0) {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[HAL] : [ZRK20X] failed to add message (%d)! Ignoring for now!", r);
            return 1;
        }
    }
    return 0;
}

int zrk20h_ddic_report_rate(int mode) {
    u16 code;
    if (mode == 1) {
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : DDIC: Active 120 Hz");
        code = sensor_config.info.ddic_trcrq_map[1];
    } else if (mode == 2) {
        code = sensor_config.info.ddic_trcrq_map[2];
    } else {
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : DDIC: Active 60 Hz");
        code = sensor_config.info.ddic_trcrq_map[0];
    }
    u16 v = 0;
    int r = read(ZRK20H_REG_DDIC, &v);
    if (r == 0) (void)write(ZRK20H_REG_DDIC, static_cast<u16>((v & ~0x3u) | (code & 0x3u)));
    for (int i = 0; i < kDdicReads; ++i) {
        r = read(ZRK20H_REG_DDIC, &v);
        if (r == 0 && ((v >> 2) & 0x3u) == code) break;
    }
    return r;
}

}  // extern "C"
