// Temporal averaging kernels. Quarters are taken before summing so that four
// int16 frames cannot overflow; the scale of three quarters (1.25 x) is kept
// as tuned, slightly below the mean.
#define TOUCH_LOG_TAG ""

#include "algo/temporal_kernels.h"

#include "algo/image_utils.h"
#include "algo/vrex_internal.h"
#include "common/touch_log.h"

namespace {

// Sizes the local arrays of frame pointers. With a period of 4, phase_history uses 1 + 2 + 3 + 4 =
// 10 history slots.
constexpr int kMaxPhasePeriod = 4;
constexpr int kMaxShift = 15;

// Counter of the last frame each state saw.
uint8_t AveNum_local;
uint16_t frame_cnt;
// Each single-history mode keeps its own counter. On switching modes the newly chosen one normally
// finds a stale value and restarts its history instead of blending in an old frame.
uint16_t frame_count_single;      // single-history average, moving window off
uint16_t frame_count_continuous;  // single-history average over the moving window

inline int16_t wrap16(int v) {
    return static_cast<int16_t>(v);
}

// Sum of k quarters back to the scale of one frame.
inline int16_t scale_quarters(int sum, int k) {
    // With three samples of 400 the quarters sum to 300 and the result is 300 + 75 = 375; with two
    // they sum to 200 and double to 400.
    switch (k) {
        case 2:
            return wrap16(sum * 2);
        case 3:
            return wrap16(sum + (sum >> 2));
        default:
            return wrap16(sum);
    }
}

// Samples the kernels may touch: the image size, bounded by the buffers.
int usable(int16_t imageSize) {
    if (imageSize <= 0) return 0;
    const int cap = touch_runtime.PixelNum;
    return imageSize < cap ? imageSize : cap;
}

const int16_t* ring_frame(int32_t slot) {
    return touch_runtime.recentFrames + static_cast<size_t>(slot) * touch_runtime.PixelNum;
}

// Gives an output on every frame, so it returns true throughout, unlike block_average.
bool moving_window_average(uint8_t aveNum, int16_t* img, int n) {
    const CircularBufferDescriptor& cbd = touch_runtime.recentFramesCbd;
    if (touch_runtime.recentFrames == nullptr || cbd.num_elem <= 1) return true;
    const int a = aveNum < cbd.num_elem ? aveNum : cbd.num_elem;
    // One frame averages to itself; quartering it would shrink every touch.
    if (a <= 1) return true;
    const int16_t* older[kMaxPhasePeriod] = {};
    const int m = a < kMaxPhasePeriod ? a : kMaxPhasePeriod;
    // The newest frame comes from img itself, so reading starts at the second latest ring element.
    for (int k = 2; k <= m; ++k)
        older[k - 1] = ring_frame(CircularBuffer_GetNthLatestElementIndex(&cbd, k));
    for (int i = 0; i < n; ++i) {
        int sum = img[i] >> 2;
        for (int k = 2; k <= m; ++k) sum += older[k - 1][i] >> 2;
        img[i] = scale_quarters(sum, a);
    }
    return true;
}

bool block_average(uint8_t aveNum, int16_t* img, int n) {
    touch_runtime_type& tr = touch_runtime;
    const uint16_t counter = tr.Count_Frame_Ready_Int;
    if (aveNum != AveNum_local) {
        AveNum_local = aveNum;
        frame_cnt = counter;
    }
    // The subtraction wraps at 16 bits: going from 65535 to 0 gives 1 and is not taken as a gap.
    if (static_cast<uint16_t>(counter - frame_cnt) > 1) tr.CurIndex = 0;  // a frame was skipped
    frame_cnt = counter;
    if (tr.AvgImage == nullptr) return true;
    // Index 0 overwrites the accumulator, so restarting a block needs no clearing pass.
    for (int i = 0; i < n; ++i)
        tr.AvgImage[i] =
            tr.CurIndex == 0 ? wrap16(img[i] >> 2) : wrap16(tr.AvgImage[i] + (img[i] >> 2));
    tr.CurIndex = static_cast<uint8_t>(tr.CurIndex + 1);
    // False means the block is still filling and img has been left as it came in.
    if (tr.CurIndex < aveNum) return false;
    // Scale by the frames really added, which can differ from aveNum. If aveNum drops from 4 to 2
    // with two frames stored, this one makes k = 3. A block of one frame passes through unscaled.
    const int k = tr.CurIndex;
    if (k >= 2 && k <= kMaxPhasePeriod)
        for (int i = 0; i < n; ++i) img[i] = scale_quarters(tr.AvgImage[i], k);
    tr.CurIndex = 0;
    return true;
}

void single_history(int16_t rate, int16_t* img, int n, uint16_t* lastCounter, bool logReset) {
    touch_runtime_type& tr = touch_runtime;
    const uint16_t counter = tr.Count_Frame_Ready_Int;
    int16_t* h = tr.Hist_Image_Part2;
    if (h != nullptr) {
        if (counter == static_cast<uint16_t>(*lastCounter + 1)) {
            for (int i = 0; i < n; ++i) {
                // Here rate is the weight of the history in eighths. With img 100, history 180 and
                // rate 4, the step is (80 >> 3) * 4 = 40 and the result 140. Shifting first drops
                // differences of 0 to 7.
                const int16_t y = wrap16(img[i] + ((h[i] - img[i]) >> 3) * rate);
                h[i] = y;
                img[i] = y;
            }
        } else {
            // After a gap or a repeated counter the history restarts from this frame, which passes
            // through unfiltered.
            for (int i = 0; i < n; ++i) h[i] = img[i];
            if (logReset) TLOG(TOUCH_LOG_ERR, "MWA_EWMA Reset %hu\n", counter);
        }
    }
    *lastCounter = counter;
}

void phase_history(int16_t rate, int16_t* img, int n, int awWidth) {
    touch_runtime_type& tr = touch_runtime;
    const uint16_t counter = tr.Count_Frame_Ready_Int;
    const int shift = rate < 0 ? 0 : (rate > kMaxShift ? kMaxShift : rate);
    for (int p = 1; p <= kMaxPhasePeriod; ++p) {
        const int base = (p - 1) * p / 2;
        // Period p owns p consecutive slots and the counter picks one of them. Counter 7 gives
        // slots 0, 2, 4 and 9 for periods 1 to 4.
        const int idx = base + counter % p;
        int16_t* H = tr.apEwmaHist[idx];
        if (H == nullptr) return;
        // A history is blended only if it was last written exactly p frames ago; otherwise it is
        // reseeded below.
        const bool due = tr.abHasEwmaHist[idx] &&
                         static_cast<uint16_t>(tr.aEwmaHistFrameIndex[idx] + p) == counter;
        tr.abHasEwmaHist[idx] = true;
        // Stamped before the scan below, so the current history counts as recent.
        tr.aEwmaHistFrameIndex[idx] = counter;
        if (!due) {
            for (int i = 0; i < n; ++i) H[i] = img[i];
            continue;
        }
        for (int i = 0; i < n; ++i) H[i] = wrap16(H[i] + ((img[i] - H[i]) >> shift));
        // Every period reached keeps its history going, but only the one equal to awWidth rewrites
        // img.
        if (p != awWidth) continue;
        const int16_t* recent[kMaxPhasePeriod] = {};
        int k = 0;
        for (int j = base; j < base + p; ++j)
            if (tr.abHasEwmaHist[j] &&
                static_cast<uint16_t>(counter - tr.aEwmaHistFrameIndex[j]) < awWidth)
                recent[k++] = tr.apEwmaHist[j];
        for (int i = 0; i < n; ++i) {
            // A lone history is used at full scale, since scale_quarters would leave it at a
            // quarter.
            if (k < 2) {
                img[i] = H[i];
                continue;
            }
            int sum = 0;
            for (int j = 0; j < k; ++j) sum += recent[j][i] >> 2;
            img[i] = scale_quarters(sum, k);
        }
    }
}

}  // namespace

// True tells the caller that the image can be used now; missing input also gives true and changes
// nothing.
bool LinearAverageImage(uint8_t AveNum, int16_t* NewImage, int16_t ImageSize,
                        const vrex_config_type* config) {
    if (NewImage == nullptr || config == nullptr) return true;
    const int n = usable(ImageSize);
    if (config->envGov.noise_temporal_filter_mwa) return moving_window_average(AveNum, NewImage, n);
    return block_average(AveNum, NewImage, n);
}

void SmoothImage(int16_t SmoothRate, int16_t* NewImage, int16_t ImageSize, int awWidth,
                 const vrex_config_type* config) {
    if (NewImage == nullptr || config == nullptr) return;
    const int n = usable(ImageSize);
    const env_config_type& gov = config->envGov;
    // SmoothRate changes meaning with the branch: a history weight in eighths for single_history,
    // a right shift for phase_history. A rate of 3 keeps 3/8 of the history in the first and moves
    // it by 1/8 of the difference in the second.
    if (!gov.noise_temporal_filter_mwa)
        single_history(SmoothRate, NewImage, n, &frame_count_single, false);
    else if (gov.noise_temporal_filter_mwa_continuous_ewma)
        single_history(SmoothRate, NewImage, n, &frame_count_continuous, true);
    else
        phase_history(SmoothRate, NewImage, n, awWidth);
}
