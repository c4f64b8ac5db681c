// Self-capacitance processing: Q8 profile baselines and the self-cap touch
// detector. The module state also carries the bezel-touch levels that the
// self-cap water handling and the touch pipeline share.
#include "algo/self_cap.h"

#include <string.h>

#include "algo/image_utils.h"
#include "algo/vrex_internal.h"

int32_t debounceFrames;
int32_t txMaxHistory = -1, rxMaxHistory = -1;
int32_t bezelLevelTx = -1, bezelLevelRx = -1;
int32_t bezelTouch;
int32_t txHistory, rxHistory;

namespace {

constexpr int32_t kDiffLimit = 256;  // counts a baseline step may follow
constexpr int kQ8 = 8;
constexpr int kMaxShift = 31;
constexpr int kMinProfile = 3;  // the energy sums three values at an end
constexpr uint16_t kMaxDetectedFrames = 10000;
constexpr uint16_t kMaxDebounceFrames = 32767;
constexpr int kSmoothingOne = 16;  // the weight is in sixteenths
constexpr float kFactorScale = 16.0f;

// Copies of the profiles: extraction works in place.
int16_t g_tx[VREX_MAX_TX_LINES];
int16_t g_rx[VREX_MAX_TX_LINES];

int16_t wrap16(int32_t v) {
    return static_cast<int16_t>(v);
}

// Truncation toward zero, saturated: a pitch or offset from the host may put
// a position anywhere, or make it NaN, which reads 0.
int16_t trunc16(float v) {
    if (!(v == v)) return 0;
    if (v >= static_cast<float>(INT16_MAX)) return INT16_MAX;
    if (v <= static_cast<float>(INT16_MIN)) return INT16_MIN;
    return static_cast<int16_t>(v);
}

struct Axis {
    int len;
    uint16_t noiseMax, noiseMin, engThd, peakThd;
    float offset, scale;
    float lowThd, highThd, lowFactor, highFactor;
    bool flip;
    int pixels;
};

Axis axis_of(const vrex_config_selfcap_proc_type& s, const vrex_config_lcd_type& lcd,
             const VREX_SCREEN& screen, int axis) {
    const bool tx = axis == VREX_SELF_CAP_AXIS_TX;
    Axis a{};
    a.len = tx ? lcd.numTxLine : lcd.numRxLine;
    a.noiseMax = tx ? s.Tx_Thd_noise_max : s.Rx_Thd_noise_max;
    a.noiseMin = tx ? s.Tx_Thd_noise_min : s.Rx_Thd_noise_min;
    a.engThd = tx ? s.Tx_Eng_Thd : s.Rx_Eng_Thd;
    a.peakThd = tx ? s.Tx_Peak_Thd : s.Rx_Peak_Thd;
    const float pitch = tx ? lcd.sensorPitchTxUm : lcd.sensorPitchRxUm;
    const float pixel = tx ? lcd.pixelPitchTxUm : lcd.pixelPitchRxUm;
    const float off = tx ? lcd.sensorToPixelSpaceOffsetTxUm : lcd.sensorToPixelSpaceOffsetRxUm;
    a.offset = pitch != 0.0f ? off / pitch : 0.0f;
    a.scale = pixel != 0.0f ? pitch / pixel : 0.0f;
    a.lowThd = static_cast<float>((tx ? screen.edgeAdjThreLowY : screen.edgeAdjThreLowX) >> 4);
    a.highThd = static_cast<float>((tx ? screen.edgeAdjThreHighY : screen.edgeAdjThreHighX) >> 4);
    a.lowFactor = (tx ? screen.edgeAdjustFactorTx_L : screen.edgeAdjustFactorRx_L) * kFactorScale;
    a.highFactor = (tx ? screen.edgeAdjustFactorTx_H : screen.edgeAdjustFactorRx_H) * kFactorScale;
    a.flip = tx ? lcd.sensorFlipY : lcd.sensorFlipX;
    a.pixels = tx ? lcd.numTxPixel : lcd.numRxPixel;
    return a;
}

void reset_state(vrex_self_cap_detect_type* detector) {
    rxMaxHistory = txMaxHistory = -1;
    bezelLevelRx = bezelLevelTx = -1;
    bezelTouch = 0;
    rxHistory = txHistory = 0;
    if (detector != nullptr) memset(detector, 0, sizeof(*detector));
}

int16_t smooth(int16_t now, int16_t before, int w) {
    return wrap16((w * now + (kSmoothingOne - w) * before) >> 4);
}

}  // namespace

int16_t vrex_self_cap_init(vrex_self_cap_detect_type* detector, const vrex_config_type* config) {
    if (detector == nullptr || config == nullptr) return 1;
    const uint64_t frames = static_cast<uint64_t>(static_cast<uint32_t>(config->maxReportRate)) *
                            config->selfcapProc.debounce_Thd / 1000u;
    debounceFrames = static_cast<int32_t>(frames < INT32_MAX ? frames : INT32_MAX);
    reset_state(detector);
    return 0;
}

void vrex_self_cap_reset(vrex_self_cap_detect_type* detector) {
    reset_state(detector);
}

bool vrex_self_cap_has_touch(const vrex_self_cap_detect_type* detector) {
    return detector != nullptr && detector->selfCap_touch_detected_frame_cnt != 0;
}

int16_t vrex_self_cap_get_x(const vrex_self_cap_detect_type* detector) {
    return vrex_self_cap_has_touch(detector) ? detector->Self_Rx_blob.coordinate : -1;
}

int16_t vrex_self_cap_get_y(const vrex_self_cap_detect_type* detector) {
    return vrex_self_cap_has_touch(detector) ? detector->Self_Tx_blob.coordinate : -1;
}

namespace {

// What one axis holds: no blob, a blob whose values all sit at or below the
// noise threshold (length 0, no position), or a blob.
enum class Found { kNone, kEmpty, kBlob };

Found axis_blob(int16_t* p, vrex_self_cap_blob_type* blob,
                const vrex_config_selfcap_proc_type* selfcap, const vrex_config_lcd_type* lcd,
                const VREX_SCREEN* screen, int axis) {
    const Axis a = axis_of(*selfcap, *lcd, *screen, axis);
    const int limit = axis == VREX_SELF_CAP_AXIS_TX ? VREX_MAX_TX_LINES : VREX_MAX_RX_LINES;
    const int len = a.len;
    if (len < kMinProfile || len > limit) return Found::kNone;
    int16_t peak = 0, lowest = 0;
    uint32_t m = 0, mMin = 0;
    Find_Max_Min(p, static_cast<uint32_t>(len), &peak, &lowest, &m, &mMin);
    const int pm = static_cast<int>(m);
    int32_t around;
    if (pm <= 1)
        around = 2 * (p[0] + p[1] + p[2]);
    else if (pm >= len - 2)
        around = p[len - 3] + 2 * (p[len - 2] + p[len - 1]);
    else
        around = p[pm - 2] + p[pm - 1] + p[pm] + p[pm + 1] + p[pm + 2];
    if (peak < a.peakThd || around < a.engThd) return Found::kNone;

    int32_t T = peak >> 3;
    if (T > a.noiseMax) T = a.noiseMax;
    if (T < a.noiseMin) T = a.noiseMin;
    for (int i = 0; i < len; ++i)
        if ((i < pm - 3 || i >= pm + 3) && p[i] > T) T = p[i];
    for (int i = 0; i < len; ++i) p[i] = p[i] < T ? 0 : wrap16(p[i] - T);
    // Keep only the run around the peak.
    int right = pm;
    while (right < len && p[right] != 0) ++right;
    for (int i = right; i < len; ++i) p[i] = 0;
    int left = pm;
    while (left >= 0 && p[left] != 0) --left;
    for (int i = left; i >= 0; --i) p[i] = 0;

    int length = 0;
    int64_t sum = 0, moment = 0;
    for (int i = 0; i < len; ++i) {
        if (p[i] <= 0) continue;
        ++length;
        sum += p[i];
        moment += static_cast<int64_t>(i) * p[i];
    }
    // Nothing above the noise threshold: no position, so no touch.
    if (length == 0) return Found::kEmpty;
    float pos = (a.offset + static_cast<float>(moment) / static_cast<float>(sum)) * a.scale;
    if (a.flip) pos = static_cast<float>(a.pixels) - 1.0f - pos;
    if (pos < a.lowThd)
        pos += a.lowFactor * (a.lowThd - pos);
    else if (pos > a.highThd)
        pos += a.highFactor * (pos - a.highThd);
    blob->peak = peak;
    blob->energy = wrap16(static_cast<int32_t>(sum));
    blob->length = static_cast<int16_t>(length);
    blob->coordinate = trunc16(pos);
    return Found::kBlob;
}

}  // namespace

int16_t vrex_self_cap_blob_extract(int16_t* p, vrex_self_cap_blob_type* blob,
                                   const vrex_config_selfcap_proc_type* selfcap,
                                   const vrex_config_lcd_type* lcd, const VREX_SCREEN* screen,
                                   int axis) {
    if (p == nullptr || blob == nullptr || selfcap == nullptr || lcd == nullptr ||
        screen == nullptr)
        return 0;
    return axis_blob(p, blob, selfcap, lcd, screen, axis) == Found::kBlob ? 1 : 0;
}

int32_t vrex_self_cap_touch_extract(const int16_t* txSelfCap, const int16_t* rxSelfCap,
                                    vrex_self_cap_detect_type* detector,
                                    const vrex_config_selfcap_proc_type* selfcap,
                                    const vrex_config_lcd_type* lcd, const VREX_SCREEN* screen) {
    if (txSelfCap == nullptr || rxSelfCap == nullptr || detector == nullptr || selfcap == nullptr ||
        lcd == nullptr || screen == nullptr)
        return 0;
    if (!selfcap->TxSelfCapProcEnabled || !selfcap->RxSelfCapProcEnabled ||
        !selfcap->water_rejection_enable)
        return 0;
    const int rows = touch_runtime.Row, cols = touch_runtime.Col;
    if (rows > VREX_MAX_TX_LINES || cols > VREX_MAX_RX_LINES) return 0;
    memcpy(g_tx, txSelfCap, static_cast<size_t>(rows) * sizeof(int16_t));
    memcpy(g_rx, rxSelfCap, static_cast<size_t>(cols) * sizeof(int16_t));
    vrex_self_cap_blob_type tx{}, rx{};
    const Found onTx = axis_blob(g_tx, &tx, selfcap, lcd, screen, VREX_SELF_CAP_AXIS_TX);
    const Found onRx = axis_blob(g_rx, &rx, selfcap, lcd, screen, VREX_SELF_CAP_AXIS_RX);
    if (onTx == Found::kNone || onRx == Found::kNone) {
        reset_state(detector);
        return 0;
    }
    // An empty blob passed the peak and energy tests, so the axis is not
    // idle: nothing is reported, and the detector and bezel state stay.
    if (onTx == Found::kEmpty || onRx == Found::kEmpty) return 0;
    if (detector->selfCap_touch_debounce_frame_cnt < kMaxDebounceFrames)
        ++detector->selfCap_touch_debounce_frame_cnt;
    if (detector->selfCap_touch_debounce_frame_cnt <= debounceFrames) return 0;
    detector->Self_Tx_blob = tx;
    detector->Self_Rx_blob = rx;
    if (detector->selfCap_touch_detected_frame_cnt < kMaxDetectedFrames)
        ++detector->selfCap_touch_detected_frame_cnt;
    if (detector->selfCap_touch_detected_frame_cnt > 1) {
        // Weights above 16 would extrapolate past the new coordinate.
        const int w =
            selfcap->smoothing_weight > kSmoothingOne ? kSmoothingOne : selfcap->smoothing_weight;
        detector->Self_Tx_blob.coordinate =
            smooth(tx.coordinate, detector->Self_Tx_blob_history.coordinate, w);
        detector->Self_Rx_blob.coordinate =
            smooth(rx.coordinate, detector->Self_Rx_blob_history.coordinate, w);
    }
    detector->Self_Tx_blob_history = detector->Self_Tx_blob;
    detector->Self_Rx_blob_history = detector->Self_Rx_blob;
    return 1;
}

void vrex_self_cap_update_baseline(int32_t* baseline, const int16_t* difference, uint16_t count,
                                   uint16_t shift, const uint8_t* mask) {
    if (baseline == nullptr || difference == nullptr || mask == nullptr) return;
    for (int i = 0; i < count; ++i) {
        if (mask[i] == 0) continue;
        int32_t d = difference[i];
        d = d < -kDiffLimit ? -kDiffLimit : (d > kDiffLimit ? kDiffLimit : d);
        if (shift < kQ8) {
            baseline[i] += d * (1 << (kQ8 - shift));
        } else {
            const int s = shift - kQ8 > kMaxShift ? kMaxShift : shift - kQ8;
            baseline[i] += d >> s;
        }
    }
}

void vrex_self_cap_reset_baseline(int32_t* baseline, const int16_t* raw, uint16_t count) {
    if (baseline == nullptr || raw == nullptr) return;
    for (int i = 0; i < count; ++i) baseline[i] = static_cast<int32_t>(raw[i]) * (1 << kQ8);
}

// The 16-bit result equals the one of unsigned arithmetic on the raw value
// and the baseline's integer part: the low 16 bits agree.
void vrex_self_cap_subtract_baseline(int16_t* output, const int32_t* baseline, const int16_t* raw,
                                     uint16_t count) {
    if (output == nullptr || baseline == nullptr || raw == nullptr) return;
    for (int i = 0; i < count; ++i) output[i] = wrap16(raw[i] - (baseline[i] >> kQ8));
}
