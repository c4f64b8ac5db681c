// Capacitive buttons: per-key averaging, baseline tracking with a Q4 gain,
// and a press/release debounce that holds back keys pressed while, or just
// after, the panel itself is touched.
#include "algo/buttons.h"

#include <string.h>

#include <algorithm>

#include "algo/image_utils.h"
#include "algo/process.h"
#include "common/touch_log.h"

namespace {

constexpr uint16_t kUnityGain = 16;  // Q4 1.0
constexpr int kGainShift = 4;
constexpr int kBaselineStepShift = 2;  // a quarter of the difference per frame
constexpr int32_t kMsPerSecond = 1000;

// The configured keys, never more than the record holds.
uint32_t key_count(const vrex_config_button_detection_type* cfg) {
    return std::min<uint32_t>(cfg->NumofButton, VREX_MAX_BUTTONS);
}

int16_t wrap16(int32_t v) {
    return static_cast<int16_t>(v);
}

uint16_t count_up(uint16_t v) {
    return v == UINT16_MAX ? v : static_cast<uint16_t>(v + 1);
}

// Frames in `ms` at the report rate; a rate that is not positive gives 0.
int64_t ms_to_frames(uint16_t ms, int32_t reportRate) {
    return reportRate > 0 ? int64_t{ms} * reportRate / kMsPerSecond : 0;
}

// Noise level << a, with a the low 7 bits of the setting taken as signed;
// shifts past the width of the thresholds saturate rather than overflow.
int32_t noise_offset(uint8_t noiseLevel, uint8_t adjust) {
    const int a = static_cast<int8_t>(static_cast<uint8_t>(adjust << 1)) >> 1;
    constexpr int kMaxLeft = 16;  // any non-zero level is then above every u16 threshold
    constexpr int kMaxRight = 8;  // a u8 level is then 0
    if (a >= 0) return int32_t{noiseLevel} << std::min(a, kMaxLeft);
    return int32_t{noiseLevel} >> std::min(-a, kMaxRight);
}

}  // namespace

int vrex_button_init(vrex_button_detect_type* pButton_Input, uint8_t ButtonNum) {
    if (pButton_Input == nullptr || ButtonNum > VREX_MAX_BUTTONS) return 1;
    // Every slot starts clean, so that a key count raised later reads no
    // stale history.
    memset(pButton_Input, 0, sizeof *pButton_Input);
    std::fill_n(pButton_Input->pButton_history, VREX_MAX_BUTTONS, int16_t{VREX_BUTTON_NO_HISTORY});
    pButton_Input->n2D_region_lift_count = VREX_BUTTON_LIFT_COUNT_MAX;
    return 0;
}

void button_input_extraction(const vrex_input_type* input, vrex_button_detect_type* pButton_Input,
                             const vrex_config_button_detection_type* pButtonCfg,
                             uint16_t PixelNumPerButton) {
    if (input == nullptr || pButton_Input == nullptr || pButtonCfg == nullptr) return;
    const uint32_t keys = key_count(pButtonCfg);
    if (keys == 0 || PixelNumPerButton == 0) return;
    const int32_t needed = static_cast<int32_t>(keys * PixelNumPerButton * sizeof(int16_t));
    const int16_t* region = vrex_region_samples(input, input->rawDataInfo.Buttons.PrimaryCap,
                                                needed, vrex_frame_data_bytes(input->rawDataInfo));
    if (region == nullptr) {
        TOUCH_LOG(TOUCH_LOG_FATAL, "Buttons configured in Algo, but no button data received.");
        return;
    }
    for (uint32_t b = 0; b < keys; ++b)
        pButton_Input->pButton_raw[b] =
            image_avg(region + b * PixelNumPerButton, PixelNumPerButton);
}

void button_signal_conditioning(vrex_button_detect_type* pButton_Input,
                                vrex_config_button_detection_type* pButtonCfg) {
    if (pButton_Input == nullptr || pButtonCfg == nullptr) return;
    const uint32_t keys = key_count(pButtonCfg);
    if (keys == 0) return;
    vrex_button_detect_type& k = *pButton_Input;
    for (uint32_t i = 0; i < keys; ++i) {
        const int16_t diff = wrap16(k.pButton_raw[i] - k.pButton_baseline[i]);
        k.pButton[i] = wrap16((diff * int32_t{pButtonCfg->buttonGain[i]}) >> kGainShift);
    }
    const auto [lo, hi] = std::minmax_element(k.pButton, k.pButton + keys);
    const int32_t quiet = pButtonCfg->buttonBaseline_Adj_Thd;
    if (!(*hi<quiet&& * lo> - quiet)) return;
    for (uint32_t i = 0; i < keys; ++i) {
        // A key configured with gain 0 reads 0 until here; from now on it
        // counts at 1.0, and the step below never divides by 0.
        if (pButtonCfg->buttonGain[i] == 0) pButtonCfg->buttonGain[i] = kUnityGain;
        const int32_t ungained =
            k.pButton[i] * int32_t{kUnityGain} / int32_t{pButtonCfg->buttonGain[i]};
        k.pButton_baseline[i] = wrap16(k.pButton_baseline[i] + (ungained >> kBaselineStepShift));
    }
}

void button_baseline_recovery(vrex_button_detect_type* pButton_Input,
                              const vrex_config_button_detection_type* pButtonCfg) {
    if (pButton_Input == nullptr || pButtonCfg == nullptr) return;
    vrex_button_detect_type& k = *pButton_Input;
    for (uint32_t i = 0; i < key_count(pButtonCfg); ++i)
        if (wrap16(k.pButton_baseline[i] - k.pButton_raw[i]) > pButtonCfg->buttonRecoveryThreshold)
            k.pButton_baseline[i] = k.pButton_raw[i];
}

int8_t vrex_button_process(vrex_button_detect_type* pButton_Input, uint8_t Noise_Level,
                           const vrex_config_button_detection_type* pButtonCfg,
                           uint8_t* pbuttonStatus, int32_t reportRate,
                           vrex_touch_output_type* pTouchOutput) {
    if (pButton_Input == nullptr || pButtonCfg == nullptr || pbuttonStatus == nullptr) return 0;
    vrex_button_detect_type& k = *pButton_Input;
    const bool panelTouched = pTouchOutput != nullptr && pTouchOutput->frame[0].numTouch >= 1;
    k.n2D_region_lift_count = panelTouched
                                  ? 0
                                  : static_cast<uint16_t>(std::min(k.n2D_region_lift_count + 1,
                                                                   VREX_BUTTON_LIFT_COUNT_MAX));
    const uint32_t keys = key_count(pButtonCfg);

    if (Noise_Level != 0)
        for (uint32_t i = 0; i < keys; ++i)
            if (k.pButton[i] != VREX_BUTTON_NO_HISTORY &&
                k.pButton_history[i] != VREX_BUTTON_NO_HISTORY)
                k.pButton[i] = wrap16((k.pButton[i] + 3 * k.pButton_history[i]) >> 2);

    // The thresholds are capped, not wrapped: a large noise offset never
    // brings them below the configured ones.
    const int32_t offset = noise_offset(Noise_Level, pButtonCfg->buttonThd_Adj_NoiseLevel);
    const int32_t cap = pButtonCfg->Max_ButtonThd;
    const int32_t pressThd = std::min(cap, pButtonCfg->buttonThd_press + offset);
    const int32_t releaseThd = std::min(cap, pButtonCfg->buttonThd_lift + offset);
    const int64_t debounce = ms_to_frames(k.pButton_debounce_thd, reportRate);
    const int64_t window = ms_to_frames(pButtonCfg->buttonDebounceTimeMs_after2Dtouch, reportRate);
    const bool afterTouch = k.n2D_region_lift_count <= window;

    uint8_t status = k.buttonStatus_history;
    int8_t hits = 0;
    for (uint32_t i = 0; i < keys; ++i) {
        const int16_t s = k.pButton[i];
        if (s == VREX_BUTTON_NO_HISTORY) continue;
        const auto bit = static_cast<uint8_t>(1u << i);
        k.pButton_history[i] = s;
        if (s > pressThd) ++hits;
        if ((status & bit) != 0) {
            k.pButton_release_debounce[i] =
                s < releaseThd ? count_up(k.pButton_release_debounce[i]) : 0;
            if (k.pButton_release_debounce[i] > debounce) {
                k.pButton_detect_debounce[i] = 0;
                k.buttonReport_mask = static_cast<uint8_t>(k.buttonReport_mask & ~bit);
                status = static_cast<uint8_t>(status & ~bit);
            }
            continue;
        }
        if (s > pressThd) {
            k.pButton_detect_debounce[i] = count_up(k.pButton_detect_debounce[i]);
            if (afterTouch) k.buttonReport_mask = static_cast<uint8_t>(k.buttonReport_mask | bit);
        } else {
            k.pButton_detect_debounce[i] = 0;
            k.buttonReport_mask = static_cast<uint8_t>(k.buttonReport_mask & ~bit);
        }
        if (k.pButton_detect_debounce[i] > debounce) {
            k.pButton_release_debounce[i] = 0;
            status = static_cast<uint8_t>(status | bit);
        }
    }

    k.buttonStatus_history = status;
    *pbuttonStatus = static_cast<uint8_t>(status & ~k.buttonReport_mask);
    if (status != 0) k.pButton_debounce_thd = pButtonCfg->buttonDebounceTimeMs;
    if (hits > 0 && pTouchOutput != nullptr) pTouchOutput->frame[0].hasTouch = true;
    return hits;
}
