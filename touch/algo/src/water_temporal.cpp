// Temporal noise filter with its frame ring, and mutual water detection.
// Until water detection is built its gate stays off: no water.
#define TOUCH_LOG_TAG ""

#include "algo/water_temporal.h"

#include <string.h>

#include "algo/image_utils.h"
#include "algo/temporal_kernels.h"
#include "common/touch_log.h"

namespace {

uint16_t prevOpPtIndex;  // operating point of the newest frame in the ring

constexpr int kMaxSmoothingShift = 15;

}  // namespace

// Empties the ring and then seeds the filter history with the given image, so smoothing does not
// mix in frames from before the reset. A null image leaves the history unchanged.
void ResetTemporalFilterBuffers(const int16_t* image) {
    touch_runtime_type& tr = touch_runtime;
    CircularBufferDescriptor& cbd = tr.recentFramesCbd;
    if (cbd.num_elem > 0) {
        cbd.num_elem = 0;
        cbd.head = -1;
        cbd.tail = 0;
    }
    // The mutual samples and the first background line.
    if (tr.Hist_Image_Part2 != nullptr && image != nullptr) {
        // Counted in samples and cut to the history's capacity: 200 pixels and 20 columns give
        // 220, or the capacity if that is smaller.
        const size_t n = static_cast<size_t>(tr.PixelNum) + tr.Col;
        const size_t cap = tr.PixelNNoiseNum;
        memcpy(tr.Hist_Image_Part2, image, (n < cap ? n : cap) * sizeof(int16_t));
    }
}

void temporal_filter_add_frame(const int16_t* image, const vrex_input_type* input) {
    touch_runtime_type& tr = touch_runtime;
    if (image == nullptr || input == nullptr) return;
    const uint32_t f = input->frameCount;
    // A gap in the frame count or a new operating point makes older frames unfit for averaging.
    // After frame 10, frame 11 carries on and frame 12 resets. The reset must precede the append,
    // or the new frame would be dropped from the ring with the old ones.
    if (f > tr.mostRecentFrameId + 1u || prevOpPtIndex != input->currAfeSetting.opPtIndex) {
        prevOpPtIndex = input->currAfeSetting.opPtIndex;
        ResetTemporalFilterBuffers(image);
    }
    tr.mostRecentFrameId = f;
    if (tr.recentFrames == nullptr) return;
    const int32_t slot = CircularBufferDescriptorUpdate_AppendOne(&tr.recentFramesCbd);
    if (slot < 0) return;
    memcpy(tr.recentFrames + static_cast<size_t>(slot) * tr.PixelNum, image,
           tr.PixelNum * sizeof(int16_t));
}

// A return of -1 means the frame is to be dropped; 0 covers both a filtered and an untouched
// image.
int temporal_filter_noise(int16_t* image, int numNodes, uint8_t level,
                          const vrex_config_type* config) {
    if (level == 0) return 0;
    if (level > VREX_NUM_NOISE_LEVELS) {
        TLOG(TOUCH_LOG_ERR, "BUG: NL too high! dropping frame!!\n");
        return -1;
    }
    if (image == nullptr || config == nullptr) return 0;
    TLOG(TOUCH_LOG_MED, "temporal_filter_noise: %u %d\n", touch_runtime.Count_Frame_Ready_Int,
         level);
    // Levels count from 1, and level 0 has already returned, so the index cannot go below 0.
    const vrex_config_noise_level_s& e = config->frameDataFiltering.noiseLevel[level - 1];
    const env_config_type& gov = config->envGov;
    const int16_t n =
        static_cast<int16_t>(numNodes < 0 ? 0 : (numNodes > INT16_MAX ? INT16_MAX : numNodes));
    const uint16_t avg = e.linearAvgFrameCount;
    if (avg >= 2) {
        const bool usable = LinearAverageImage(
            static_cast<uint8_t>(avg > UINT8_MAX ? UINT8_MAX : avg), image, n, config);
        // An unusable average drops the frame unless the mwa setting lets smoothing go on alone.
        if (!usable && !gov.noise_temporal_filter_mwa) return -1;
    }
    const int awWidth = avg == 0 ? 1 : avg;
    int rate = e.smoothingFactor;
    // Levels 3 and up get one more shift step, within the limit below.
    if (gov.noise_temporal_filter_mwa && gov.noise_temporal_filter_mwa_continuous_ewma &&
        level - 1 >= 2)
        rate += 1;
    if (rate > kMaxSmoothingShift) rate = kMaxSmoothingShift;
    SmoothImage(static_cast<int16_t>(rate), image, n, awWidth, config);
    return 0;
}

void mutual_water_detection(const int16_t*, const vrex_config_type*) {
    // Each call forces the flag back to NO_WATER, whatever the image holds.
    vrex_reset_water_detection_module();
}

void vrex_reset_water_detection_module(void) {
    touch_runtime.water_flag = NO_WATER;
}
