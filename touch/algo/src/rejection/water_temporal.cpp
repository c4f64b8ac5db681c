// Temporal noise filter with its frame ring, mutual water detection with its
// large-object veto, and the glove/finger mode update while touches are present.
#define TOUCH_LOG_TAG ""

#include "algo/water_temporal.h"

#include <string.h>

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "algo/image_utils.h"
#include "algo/temporal_kernels.h"
#include "algo/palm_rejection.h"
#include "common/touch_log.h"

namespace {

uint16_t prevOpPtIndex;  // operating point of the newest frame in the ring

// Upper limit for the rate handed to SmoothImage. It is applied after the extra step is added, so
// a configured 15 plus 1 still goes in as 15.
constexpr int kMaxSmoothingShift = 15;

}  // namespace

// Empties the ring by resetting its descriptor only; the old frames stay in memory and are
// overwritten as new ones are appended. It also seeds the history image, so filtering after a
// break starts from the given frame and not from stale data.
void ResetTemporalFilterBuffers(const int16_t* image) {
    touch_runtime_type& tr = touch_runtime;
    CircularBufferDescriptor& cbd = tr.recentFramesCbd;
    // An already empty ring keeps its head and tail as they are.
    if (cbd.num_elem > 0) {
        cbd.num_elem = 0;
        cbd.head = -1;
        cbd.tail = 0;
    }
    // The mutual samples and the first background line.
    if (tr.Hist_Image_Part2 != nullptr && image != nullptr) {
        // The image must hold Col samples beyond PixelNum whenever the capacity allows it, because
        // the copy runs on into the background line. The capacity caps the copy, not the length of
        // the source.
        const size_t n = static_cast<size_t>(tr.PixelNum) + tr.Col;
        const size_t cap = tr.PixelNNoiseNum;
        memcpy(tr.Hist_Image_Part2, image, (n < cap ? n : cap) * sizeof(int16_t));
    }
}

// Records a frame for the temporal filter. A jump in the frame count or a change of operating
// point makes the stored frames incomparable, so both restart the ring before the new frame goes
// in.
void temporal_filter_add_frame(const int16_t* image, const vrex_input_type* input) {
    touch_runtime_type& tr = touch_runtime;
    if (image == nullptr || input == nullptr) return;
    const uint32_t f = input->frameCount;
    // Frame 11 after 10 continues the ring, while 12 after 10 leaves a gap and resets it.
    if (f > tr.mostRecentFrameId + 1u || prevOpPtIndex != input->currAfeSetting.opPtIndex) {
        prevOpPtIndex = input->currAfeSetting.opPtIndex;
        ResetTemporalFilterBuffers(image);
    }
    // The id is stored even when there is no ring memory or no free slot, so the gap test on the
    // next frame compares against the last frame seen, not the last one kept.
    tr.mostRecentFrameId = f;
    if (tr.recentFrames == nullptr) return;
    const int32_t slot = CircularBufferDescriptorUpdate_AppendOne(&tr.recentFramesCbd);
    if (slot < 0) return;
    // A slot is PixelNum samples wide, so the background line that the reset copies is not kept in
    // the ring.
    memcpy(tr.recentFrames + static_cast<size_t>(slot) * tr.PixelNum, image,
           tr.PixelNum * sizeof(int16_t));
}

// Filters the image in place for a noise level from 1 to VREX_NUM_NOISE_LEVELS. It returns 0 when
// the frame may be used, including when level 0 or a null argument means nothing was done, and -1
// when the caller should drop the frame.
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
    // Levels count from 1 and the table from 0, so level 1 reads entry 0. The level 0 return above
    // keeps this index from going negative.
    const vrex_config_noise_level_s& e = config->frameDataFiltering.noiseLevel[level - 1];
    const env_config_type& gov = config->envGov;
    // The kernels take a 16-bit count, so it is clamped first; a plain cast of 40000 would turn
    // negative.
    const int16_t n =
        static_cast<int16_t>(numNodes < 0 ? 0 : (numNodes > INT16_MAX ? INT16_MAX : numNodes));
    const uint16_t avg = e.linearAvgFrameCount;
    if (avg >= 2) {
        const bool usable = LinearAverageImage(
            static_cast<uint8_t>(avg > UINT8_MAX ? UINT8_MAX : avg), image, n, config);
        // Without an average the frame is dropped, unless the moving-average option is on; then
        // the frame goes on to the smoothing step.
        if (!usable && !gov.noise_temporal_filter_mwa) return -1;
    }
    // A configured count of 0 means no averaging and is passed on as a width of 1.
    const int awWidth = avg == 0 ? 1 : avg;
    int rate = e.smoothingFactor;
    // Only levels 3 and up get the extra smoothing step, since level - 1 is the table index.
    if (gov.noise_temporal_filter_mwa && gov.noise_temporal_filter_mwa_continuous_ewma &&
        level - 1 >= 2)
        rate += 1;
    if (rate > kMaxSmoothingShift) rate = kMaxSmoothingShift;
    SmoothImage(static_cast<int16_t>(rate), image, n, awWidth, config);
    return 0;
}

namespace {

// Water gate and debounce state.
bool water_threshold_exceeded;
// Quiet frames still to wait before detection runs again; see the countdown in
// mutual_water_detection.
uint32_t water_counter;
// Request left by the module reset and consumed by the next debounce_water call, which may come
// many frames later.
bool water_state_reset;
// The debounced verdict, which selects the branch debounce_water takes.
water_det_t water_status = NO_WATER;
// Progress towards leaving the current status: frames with water while dry, frames without it
// while wet. It is zeroed at each change of status so the two uses don't mix.
uint8_t water_debounce_cnt;
// Position of the first hit in the current run of water frames.
uint8_t prev_row_loc, prev_col_loc;
// Strong frames still needed before glove mode gives way to finger mode.
int fingerModeDebounce = 3;

constexpr int kMaxPixels = VREX_MAX_PIXELS;
constexpr int kMaxLabels = 40;
constexpr int kStrongSample = 50;    // magnitude of a sample that counts as wet
constexpr int kWetSampleCount = 11;  // more of them than this ...
constexpr int kWetAverage = -21;     // ... averaging this or less
constexpr int kFewObjects = 2;
constexpr int kModeDebounceFrames = 3;

// water_detection's points of interest, one bit per sample.
uint64_t inside_bits[(kMaxPixels + 63) / 64];
// large_object_check's work arrays.
int16_t mask[kMaxPixels];
uint8_t blobs[kMaxPixels];
uint8_t blobtrackid[kMaxLabels + 1];
int16_t blobsizes[kMaxLabels + 1];

// Limits a caller's count to both the panel size and the static work arrays, so the loops can
// index either with the result. A negative count becomes 0.
int pixels(int16_t count) {
    const int n = count < 0 ? 0 : count;
    const int image = touch_runtime.Row * touch_runtime.Col;
    const int cap = image < kMaxPixels ? image : kMaxPixels;
    return n < cap ? n : cap;
}

// Works on int, so a sample of -32768 gives 32768 instead of overflowing 16 bits.
inline int iabs(int v) {
    return v < 0 ? -v : v;
}

// One bit per sample of ptr[0..n) inside (lo, hi), sixteen samples to a
// compare where the vector unit has them.
void mark_inside(const int16_t* ptr, int n, int16_t lo, int16_t hi) {
    // Only the words covering n samples are cleared, for example two words for n = 100. Later
    // words may hold old bits, so readers must stop at the same n.
    memset(inside_bits, 0, sizeof(uint64_t) * static_cast<size_t>((n + 63) >> 6));
    int i = 0;
#if defined(__SSE2__)
    const __m128i vlo = _mm_set1_epi16(lo), vhi = _mm_set1_epi16(hi);
    auto in8 = [&](const int16_t* p) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_and_si128(_mm_cmpgt_epi16(x, vlo), _mm_cmplt_epi16(x, vhi));
    };
    for (; i + 16 <= n; i += 16) {
        // Each compare lane is all ones or all zeros. Packing keeps that as one byte per sample in
        // sample order, and movemask then takes one bit per byte, giving 16 bits for 16 samples.
        const uint64_t m = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_packs_epi16(in8(ptr + i), in8(ptr + i + 8))));
        inside_bits[i >> 6] |= m << (i & 63);  // 16 | i: the bits stay in one word
    }
#endif
    // Handles the samples left after the vector loop, or the whole range where there is no SSE2.
    for (; i < n; ++i)
        if (lo < ptr[i] && ptr[i] < hi) inside_bits[i >> 6] |= uint64_t{1} << (i & 63);
}

// The count and the sum of the samples of magnitude above kStrongSample.
void strong_samples(const int16_t* image, int n, int* count, int32_t* sum) {
    int i = 0, k = 0;
    int32_t s = 0;
#if defined(__SSE2__)
    // Per lane: the count in 16 bits (n is at most the pixel count),
    // the sum in 32-bit pairs. A magnitude test as two compares, so that
    // -32768 counts as strong.
    const __m128i above = _mm_set1_epi16(kStrongSample), below = _mm_set1_epi16(-kStrongSample);
    const __m128i ones = _mm_set1_epi16(1);
    __m128i cnt = _mm_setzero_si128(), acc = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i));
        const __m128i strong = _mm_or_si128(_mm_cmpgt_epi16(x, above), _mm_cmplt_epi16(x, below));
        // A strong lane reads -1, so subtracting it adds one to the count.
        cnt = _mm_sub_epi16(cnt, strong);
        // Weak samples are masked to 0, then multiplying by one adds neighbouring pairs in 32
        // bits: the pair 60 and 20 contributes 60.
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_and_si128(strong, x), ones));
    }
    alignas(16) int16_t c[8];
    alignas(16) int32_t a[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(c), cnt);
    _mm_store_si128(reinterpret_cast<__m128i*>(a), acc);
    // Read as unsigned, so a lane may count up to 65535 without turning negative.
    for (int L = 0; L < 8; ++L) k += static_cast<uint16_t>(c[L]);
    for (int L = 0; L < 4; ++L) s += a[L];
#endif
    for (; i < n; ++i)
        if (iabs(image[i]) > kStrongSample) {
            ++k;
            s += image[i];
        }
    *count = k;
    *sum = s;
}

}  // namespace

// Finds the first sample in row order that lies strictly between min_thd and max_thd, has enough
// neighbours in the negative band and has few enough above the positive threshold. The location
// outputs are written only on a hit. The image must hold all Row x Col samples even for a smaller
// count, because a neighbour block can reach past the count.
bool water_detection(const int16_t* ptr, int16_t count, int16_t min_thd, int16_t max_thd,
                     uint8_t* row_loc, uint8_t* col_loc, const vrex_config_type* config) {
    if (ptr == nullptr || config == nullptr) return false;
    const vrex_config_water_detection_type& w = config->waterDetection;
    const int rows = touch_runtime.Row, cols = touch_runtime.Col;
    const int n = pixels(count);
    if (cols == 0) return false;
    const int negLo = w.neighbourMaxNegThd, negHi = w.neighbourMinNegThd;
    const int posThd = w.neighbourPosThd;
    // The neighbour counts of sample i at (line, column): only a point of
    // interest has them.
    auto trips = [&](int i, int line, int column) {
        int neg = 0, pos = 0;
        if (min_thd < ptr[i] && ptr[i] < max_thd) {
            const int r0 = line > 0 ? line - 1 : 0;
            const int r1 = line + 1 < rows ? line + 1 : rows - 1;
            const int c0 = column > 0 ? column - 1 : 0;
            const int c1 = column + 1 < cols ? column + 1 : cols - 1;
            // The whole 3 x 3 block, then the centre taken out again.
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    const int v = ptr[r * cols + c];
                    neg += (negLo < v) & (v < negHi);
                    pos += v > posThd;
                }
            // The centre can itself meet a neighbour test, so it is removed. Up to eight
            // neighbours remain, five at an edge and three in a corner.
            const int v = ptr[i];
            neg -= (negLo < v) & (v < negHi);
            pos -= v > posThd;
        }
        // With limits of 3 negative and 1 positive, three negative neighbours and no positive one
        // trip, while a single positive neighbour blocks the hit.
        if (neg < w.negPixelAroundPOI || pos >= w.posPixelAroundPOI) return false;
        if (row_loc != nullptr) *row_loc = static_cast<uint8_t>(line);
        if (col_loc != nullptr) *col_loc = static_cast<uint8_t>(column);
        return true;
    };
    // A sample that is no point of interest trips only when zero neighbours
    // suffice. Otherwise only the points of interest can trip, and only they
    // are visited, in order; a quiet frame has none.
    if (!(0 >= w.negPixelAroundPOI && 0 < w.posPixelAroundPOI)) {
        mark_inside(ptr, n, min_thd, max_thd);
        for (int word = 0; word << 6 < n; ++word)
            for (uint64_t m = inside_bits[word]; m != 0; m &= m - 1) {
                // The lowest set bit comes first, which keeps the row order of the full scan. Bit
                // 3 of word 1 is sample 67.
                const int i = (word << 6) + std::countr_zero(m);
                if (trips(i, i / cols, i % cols)) return true;
            }
        return false;
    }
    for (int line = 0, i = 0; i < n; ++line)
        for (int column = 0; column < cols && i < n; ++column, ++i)
            if (trips(i, line, column)) return true;
    return false;
}

// Vetoes a water hit when the frame also shows something as large as a palm. It returns 0 for a
// veto or when there was no hit, otherwise the value passed in.
uint8_t large_object_check(const int16_t* image, int16_t count, uint8_t spray_detected,
                           int16_t palmpixcnt_thres, int16_t blobsize_thres,
                           const vrex_config_type* config) {
    if (spray_detected == 0 || image == nullptr || config == nullptr) return 0;
    const vrex_config_water_detection_type& w = config->waterDetection;
    const int rows = touch_runtime.Row, cols = touch_runtime.Col;
    const int n = pixels(count);
    // Cleared in full, not just up to n, because Blob_Search is given no sample count.
    memset(mask, 0, sizeof(mask));
    int palmpixcnt = 0;
    const int maxThd = w.largeObjectMaxThd;
    for (int line = 0, i = 0; i < n; ++line) {
        for (int column = 0; column < cols && i < n; ++column, ++i) {
            const int16_t v = image[i];
            if (v > maxThd) {
                int cells = 0, strong = 0;
                for (int r = line > 0 ? line - 1 : 0; r <= line + 1 && r < rows; ++r)
                    for (int c = column > 0 ? column - 1 : 0; c <= column + 1 && c < cols; ++c) {
                        ++cells;
                        strong += image[r * cols + c] > maxThd;
                    }
                // The centre is in both counts, and up to two cells may be weak: 7 of 9 suffice
                // inside the panel, 4 of 6 at an edge and 2 of 4 in a corner.
                if (strong >= cells - 2) ++palmpixcnt;
            }
            if (v > w.largeObjectMinThd) mask[i] = 1;
        }
    }
    memset(blobs, 0, sizeof(blobs));
    memset(blobtrackid, 0, sizeof(blobtrackid));
    const int numofblobs = Blob_Search(mask, blobs, blobtrackid, 0);
    memset(blobsizes, 0, sizeof(blobsizes));
    // Labels above kMaxLabels are skipped to keep the index inside blobsizes.
    for (int i = 0; i < n; ++i)
        if (blobs[i] != 0 && blobs[i] <= kMaxLabels) ++blobsizes[blobs[i]];
    int largest = 0;
    for (int b = 1; b <= numofblobs && b <= kMaxLabels; ++b)
        if (blobsizes[b] > largest) largest = blobsizes[b];
    // The limits differ: a blob must exceed its threshold, while the palm sample count only has to
    // reach its own.
    if (largest > blobsize_thres || palmpixcnt >= palmpixcnt_thres) return 0;
    return spray_detected;
}

// Runs one step of the two-state debounce and returns the resulting status. Entering the wet state
// needs a steady hit that survives the large-object veto; leaving it needs a run of frames without
// a hit and a calm image. On null input the status is returned unchanged.
water_det_t debounce_water(const int16_t* image, int16_t count, int16_t Max, int16_t Min,
                           const vrex_config_type* config, bool reset) {
    if (image == nullptr || config == nullptr) return water_status;
    touch_runtime_type& tr = touch_runtime;
    const vrex_config_water_detection_type& w = config->waterDetection;
    const int J = w.pixelOfInterestCoarseJitter, D = w.pixelOfInterestLocationDebounce;
    if (reset) {
        water_status = NO_WATER;
        water_debounce_cnt = 0;
        prev_row_loc = prev_col_loc = 0;
    }
    uint8_t line = 0, column = 0;
    const bool spray = water_detection(image, count, w.pixelOfInterest_MinPosThd,
                                       w.pixelOfInterest_MaxPosThd, &line, &column, config);
    // This flag is the verdict of the current frame alone. In the dry state the result of the veto
    // replaces it below.
    tr.curr_water_flag = spray ? WATER_DETECTED : NO_WATER;
    if (water_status == NO_WATER) {
        const uint8_t r = large_object_check(image, count, spray ? 1 : 0,
                                             static_cast<int16_t>(w.largeObjectPixelCnt),
                                             static_cast<int16_t>(w.largeObjectBlobSize), config);
        tr.curr_water_flag = r;
        if (r == 0) {
            water_debounce_cnt = 0;
        } else {
            if (water_debounce_cnt == 0) {
                prev_row_loc = line;
                prev_col_loc = column;
            }
            // Later hits are compared with the first hit of the run, not the previous one, so slow
            // drift also ends it. With J = 3 and a first hit on row 10, row 12 continues and row
            // 13 clears the count; the next hit then sets a new reference.
            if (iabs(line - prev_row_loc) < J && iabs(column - prev_col_loc) < J) {
                // The count stops at D and holds there while the hits continue, waiting for the
                // noise and sample conditions below.
                if (water_debounce_cnt < D) ++water_debounce_cnt;
            } else {
                water_debounce_cnt = 0;  // the candidate moved
            }
        }
        int cnt1 = 0;
        int32_t sum = 0;
        strong_samples(image, pixels(count), &cnt1, &sum);
        const int32_t ave1 = cnt1 == 0 ? 0 : sum / cnt1;
        // The division truncates toward zero: a sum of -420 over 20 samples gives -21 and passes,
        // -419 gives -20 and does not. A low object count can stand in for this sample test, but
        // the noise limit applies either way.
        if (water_debounce_cnt >= D && tr.Noise_Category <= VREX_CHARGER_NOISE_LEVEL_LOW &&
            ((cnt1 > kWetSampleCount && ave1 <= kWetAverage) || tr.nlen <= kFewObjects)) {
            water_status = WATER_DETECTED;
            water_debounce_cnt = 0;
        }
    } else {
        // While wet, one more hit restarts the wait for a clean panel. The large-object veto plays
        // no part here.
        if (spray)
            water_debounce_cnt = 0;
        else if (water_debounce_cnt < D)
            ++water_debounce_cnt;
        // Both extremes must lie within the clean limits, so neither a strong touch nor a deep
        // negative area can end the wet state.
        if (water_debounce_cnt >= D && w.noiseLevel > tr.Noise_Category &&
            Max < w.cleanWaterPosThd && Min > w.cleanWaterNegThd) {
            water_status = NO_WATER;
            water_debounce_cnt = 0;
        }
    }
    return water_status;
}

// Decides on which frames the debounce runs and publishes its result in water_flag. Frames on
// which it does not run keep the previous flag, except that disabling detection or too much noise
// clears it at once.
void mutual_water_detection(const int16_t* image, const vrex_config_type* config) {
    touch_runtime_type& tr = touch_runtime;
    if (image == nullptr || config == nullptr) return;
    const vrex_config_water_detection_type& w = config->waterDetection;
    if (!w.enabled || tr.Noise_Category > VREX_CHARGER_NOISE_LEVEL_LOW) {
        vrex_reset_water_detection_module();
        return;
    }
    int16_t Max = 0, Min = 0;
    Find_MAX_MIN_nonEdge(image, tr.Row, tr.Col, &Max, &Min);
    const bool active = Max > w.activePosThd || Min < w.activeNegThd;
    bool due;
    if (active) {
        water_counter = 0;
        water_threshold_exceeded = true;
        due = true;
    } else {
        // The first quiet frame after activity loads the wait. With cleanEventFrames = 3, quiet
        // frames one and two are skipped and the third is due. The counter then stays at 0, so
        // each further quiet frame is due too.
        if (water_threshold_exceeded) water_counter = w.cleanEventFrames;
        if (water_counter == 0) {
            due = true;
        } else {
            --water_counter;
            due = water_counter == 0;
        }
        water_threshold_exceeded = false;
    }
    // With too many objects present the debounce is skipped, and a pending reset request waits for
    // the next run.
    if (due && w.totalPrevObject > tr.nlen) {
        tr.water_flag = debounce_water(image, static_cast<int16_t>(tr.PixelNum), Max, Min, config,
                                       water_state_reset);
        water_state_reset = false;
    }
}

// Clears the gate and the published flag at once, but only requests the clearing of the debounce
// state, which debounce_water does on its next run.
void vrex_reset_water_detection_module(void) {
    water_threshold_exceeded = false;
    water_state_reset = true;
    water_counter = 0;
    touch_runtime.water_flag = NO_WATER;
}

// Takes effect at the next mutual_water_detection call, which resets the module when it finds
// detection disabled.
void PanelProcessSetWaterEnabled(int8_t bEnable, vrex_config_type* config) {
    if (config != nullptr) config->waterDetection.enabled = bEnable != 0;
}

// Updates the touch mode from the frame's peak: enough strong frames switch glove modes to finger
// mode, and a weak peak turns a possible glove into a glove.
void operating_mode_with_touch(const vrex_config_type* config, uint32_t timeT, uint32_t* lastTouchT,
                               int16_t Max_Pixel) {
    if (config == nullptr) return;
    touch_runtime_type& tr = touch_runtime;
    const int64_t thr = config->touchDetection.fingerDetectionThreshold;
    const touch_mode_t oldMode = tr.touch_mode;
    // With a threshold of 100, a peak of 201 is strong and 200 is not.
    const bool strong = Max_Pixel > 2 * thr;  // 64-bit: the threshold is the host's
    if ((oldMode == GLOVE_MODE || oldMode == POSSIBLE_GLOVE_MODE) && strong) {
        // A weak frame does not refill the countdown; only a mode change does, so the strong
        // frames need not be consecutive. With automatic switching disabled it rests at 0.
        if (fingerModeDebounce != 0) --fingerModeDebounce;
        if (fingerModeDebounce == 0 && config->touchDetection.disableAutoTouchMode == 0)
            tr.touch_mode = FINGER_MODE_ONLY;
    }
    // Tests the updated mode, so the frame that switches to finger mode also records its time.
    if (tr.touch_mode == FINGER_MODE_ONLY && strong && lastTouchT != nullptr) *lastTouchT = timeT;
    if (tr.touch_mode == POSSIBLE_GLOVE_MODE && Max_Pixel < thr) tr.touch_mode = GLOVE_MODE;
    if (tr.touch_mode != oldMode) {
        TLOG(TOUCH_LOG_MED, "Switching glove mode to %d\n", tr.touch_mode);
        fingerModeDebounce = kModeDebounceFrames;
    }
}
