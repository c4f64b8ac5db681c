// Palm rejection, the two object labellers, the water map and the blob water
// rejection that keeps only the neighbourhood of credible peaks while the
// panel is wet. Work tables are file-scope: the DSP stack is small.
#define TOUCH_LOG_TAG ""

#include "algo/palm_rejection.h"

#include <string.h>

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "algo/visualization.h"
#include "common/touch_log.h"

namespace {

// Bounds every static work table here, so a grid with more pixels than this must never reach them;
// image_pixels and blob_search both turn such a grid into an empty result.
constexpr int kMaxPixels = VREX_MAX_PIXELS;
// Blob ids run from 1 to this limit and are stored in bytes, with 0 left for background, so the
// limit has to stay within 255.
constexpr int kMaxBlobs = VREX_MAX_BLOBS;
constexpr int kWindow = 7;  // the water map's neighbourhood
constexpr int kHalfWindow = kWindow / 2;
constexpr int kRawReportWaterMap = 10;
constexpr int kRawReportImageAfterWater = 9;
constexpr int kRawReportDiff = 12;
constexpr int16_t kSpraySample = -1;

// Written on entry to POTENTIAL_EVENT and again on entry to POST_EVENT, the two states that read
// it. EVENT has no timeout and leaves it alone.
uint16_t palm_stamp;  // frame counter when the current palm phase started

// blob_search: 16-bit provisional labels so that noisy frames cannot wrap
// them into one another, and the union table over them.
uint16_t g_labels[kMaxPixels];
// One entry more than there are pixels, because labels start at 1 and 0 means no label. In the
// worst case every pixel could open its own.
uint16_t g_parent[kMaxPixels + 1];
// Maps each provisional label to its final blob id. Entry 0 and the labels of sets beyond
// kMaxBlobs hold 0, which puts their pixels back into the background.
uint8_t g_final[kMaxPixels + 1];
uint64_t g_objects[(kMaxPixels + 63) / 64];  // one bit per pixel: an object
// palm_rejection's label map, the water rejection's masks.
uint8_t g_palmMap[kMaxPixels];
// Copy of the surviving blob labels, needed because the blob image is cleared and rebuilt from it
// as a plain mask.
uint8_t g_saved[kMaxPixels];
// Marks the 3 x 3 blocks around the blob peaks. One mask serves all blobs of a frame.
uint8_t g_cleanup[kMaxPixels];
int16_t g_waterMapFallback[kMaxPixels];

// Keeps the low 16 bits, so an oversized value wraps instead of saturating: 40000 becomes -25536.
inline int16_t wrap16(int v) {
    return static_cast<int16_t>(v);
}

// Returns 0 for a grid too large for the tables, which turns the pixel loops and clears that use
// this count into no-ops instead of overruns.
int image_pixels() {
    const int n = touch_runtime.Row * touch_runtime.Col;
    return n > kMaxPixels ? 0 : n;
}

// Every user of the map has to go through this function, so that the writer and the readers agree
// on the runtime's buffer or the static fallback.
int16_t* water_map() {
    return touch_runtime.waterMap != nullptr ? touch_runtime.waterMap : g_waterMapFallback;
}

// Walks up to the root, pointing each visited label at its grandparent on the way. This shortens
// later walks without changing any root.
uint16_t find_set(uint16_t l) {
    while (g_parent[l] != l) {
        g_parent[l] = g_parent[g_parent[l]];
        l = g_parent[l];
    }
    return l;
}

// The smaller root always becomes the parent, so a set's root is its lowest label. The final
// numbering in blob_search depends on this.
void join_two_sets(uint16_t a, uint16_t b) {
    const uint16_t ra = find_set(a), rb = find_set(b);
    if (ra == rb) return;
    if (ra < rb)
        g_parent[rb] = ra;
    else
        g_parent[ra] = rb;
}

// Pixel i lives in word i / 64 at bit i % 64; pixel 70, for example, is bit 6 of word 1.
bool is_object(int i) {
    return (g_objects[i >> 6] >> (i & 63)) & 1u;
}

// The object bits of pixels [0, n): above floor or below bottom, sixteen
// pixels to a compare where the vector unit has them.
void mark_objects(const int16_t* image, int n, int16_t floor, int16_t bottom) {
    // Both loops below only OR bits in, so the words covering the n pixels must start at zero.
    memset(g_objects, 0, sizeof(uint64_t) * static_cast<size_t>((n + 63) >> 6));
    int i = 0;
#if defined(__SSE2__)
    // Both compares are strict, matching the scalar loop below: a pixel equal to floor or bottom
    // is not an object. With both at 0, every non-zero pixel is one.
    const __m128i vf = _mm_set1_epi16(floor), vb = _mm_set1_epi16(bottom);
    auto bits8 = [&](const int16_t* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_or_si128(_mm_cmpgt_epi16(v, vf), _mm_cmplt_epi16(v, vb));
    };
    for (; i + 16 <= n; i += 16) {
        // Packing narrows the sixteen 0 or -1 results to bytes in pixel order, and the mask takes
        // one bit from each, so bit 0 belongs to pixel i.
        const uint64_t m = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_packs_epi16(bits8(image + i), bits8(image + i + 8))));
        g_objects[i >> 6] |= m << (i & 63);  // 16 | i, so the bits stay in one word
    }
#endif
    // Takes the last n % 16 pixels after the vector loop, or all of them where there is no vector
    // unit.
    for (; i < n; ++i)
        if (image[i] > floor || image[i] < bottom) g_objects[i >> 6] |= uint64_t{1} << (i & 63);
}

// Calls fn(i) for every object pixel in [from, to), in increasing order.
template <typename Fn>
void each_object(int from, int to, Fn&& fn) {
    for (int w = from >> 6; w << 6 < to; ++w) {
        uint64_t m = g_objects[w];
        const int base = w << 6;
        // Trims the first and last words to the range. For pixels 70 to 99, word 1 starts at 64,
        // so its low 6 bits are dropped and only bits below 36 are kept.
        if (base < from) m &= ~uint64_t{0} << (from - base);
        // The test also keeps the shift below 64, since shifting a 64-bit value by its full width
        // is undefined.
        if (to - base < 64) m &= (uint64_t{1} << (to - base)) - 1;
        while (m != 0) {
            fn(base + std::countr_zero(m));
            // Clears the lowest set bit, so the loop runs once per object pixel rather than once
            // per bit.
            m &= m - 1;
        }
    }
}

// Calls fn(k) for every non-zero map[k], k in [0, n), in increasing order;
// eight map bytes are tested at once, so an empty stretch costs little. The
// byte of a set bit is its place in memory only on a little-endian machine:
// elsewhere the bytes are tested one by one.
template <typename Fn>
void each_nonzero(const uint8_t* map, int n, Fn&& fn) {
    // Adding 0x7F to the low seven bits carries into the top bit exactly when they are not all
    // zero; OR-ing the word back in catches a byte of 0x80. The sum is at most 0xFE, so no carry
    // reaches the next byte.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    int k = 0;
    for (; std::endian::native == std::endian::little && k + 8 <= n; k += 8) {
        uint64_t word;
        // The eight bytes are read before any callback for them runs, so a callback that changed
        // the map ahead of itself would not be noticed within the same word. memcpy also allows
        // any alignment of map + k.
        memcpy(&word, map + k, sizeof word);
        // The top bit of each non-zero byte.
        uint64_t set = (((word & kLow7) + kLow7) | word) & ~kLow7;
        while (set != 0) {
            fn(k + std::countr_zero(set) / 8);
            set &= set - 1;
        }
    }
    for (; k < n; ++k)
        if (map[k] != 0) fn(k);
}

// Fills the gaps of a blob along each row, then along each column: a pixel
// of the blob last seen that follows an empty one closes the run.
void fill_donut_hole(uint8_t* map, int rows, int cols) {
    // One routine serves both directions: step moves along a line and lineStep moves to the next.
    // The column pass sees the pixels the row pass filled.
    auto scan = [&](int lines, int length, int step, int lineStep) {
        for (int a = 0; a < lines; ++a) {
            uint8_t last = 0;
            int start = 0;
            for (int b = 0; b < length; ++b) {
                uint8_t* p = map + a * lineStep + b * step;
                if (*p == 0) continue;
                // Only zeros are ever overwritten, because a different id resets both last and
                // start. The row 1 0 0 1 becomes 1 1 1 1, while 1 0 2 0 1 stays as it is: the 2
                // breaks the run.
                if (*p == last && b > 0 && *(p - step) == 0) {
                    for (int k = start; k < b; ++k) map[a * lineStep + k * step] = last;
                } else if (*p != last) {
                    last = *p;
                    start = b;
                }
            }
        }
    };
    scan(rows, cols, 1, cols);
    scan(cols, rows, cols, 1);
}

// Decides from one frame whether a blob looks like a palm, either by size and solid interior or,
// when the frame's peak is low, by the floating limits. It keeps no state between frames;
// palm_rejection does the timing.
bool palm_seen(const int16_t* image, const vrex_config_type* config) {
    const touch_runtime_type& tr = touch_runtime;
    const auto& palm = config->areaRejection.palm;
    const int rows = tr.Row, cols = tr.Col, n = image_pixels();
    int16_t ids[kMaxBlobs], totals[kMaxBlobs];
    // Objects are pixels above half the frame's maximum, so the cut follows signal strength: with
    // a maximum of 300, only pixels above 150 count. Passing INT16_MIN as bottom means nothing
    // qualifies from below.
    const int16_t floor = wrap16(tr.Max_Pixel >> 1);
    const int blobs = blob_search(image, g_palmMap, ids, totals, rows, cols, floor, INT16_MIN, 1);
    if (blobs == 0) return false;
    // The totals were counted before this fill and are not updated, so filled pixels can raise the
    // inner count but not a blob's total.
    if (palm.fillFloatingObject) fill_donut_hole(g_palmMap, rows, cols);
    int inner[kMaxBlobs] = {}, innerBelow[kMaxBlobs] = {};
    // Pixels whose 3 x 3 block is all of their blob; edge lines never are.
    auto inner_pixel = [&](int i) {
        const uint8_t id = g_palmMap[i];
        const uint8_t* above = g_palmMap + i - cols;
        const uint8_t* below = g_palmMap + i + cols;
        const bool surrounded = (above[-1] == id) & (above[0] == id) & (above[1] == id) &
                                (g_palmMap[i - 1] == id) & (g_palmMap[i + 1] == id) &
                                (below[-1] == id) & (below[0] == id) & (below[1] == id);
        if (!surrounded) return;
        ++inner[id - 1];
        if (image[i] < palm.innerThreshold) ++innerBelow[id - 1];
    };
    // The first and last rows are skipped, and the offset of 1 with length cols - 2 skips the
    // first and last columns, which keeps the neighbour reads of inner_pixel inside the map.
    for (int r = 1; r + 1 < rows && (r + 1) * cols <= n; ++r)
        each_nonzero(g_palmMap + r * cols + 1, cols - 2,
                     [&](int c) { inner_pixel(r * cols + 1 + c); });
    // The floating test applies only while the frame's peak is under half the configured target:
    // with a target of 400, a peak of 199 qualifies and 200 does not.
    const bool weak =
        (config->imageNormalizationOpPt[0].targetPeak >> 1) > static_cast<int>(tr.Max_Pixel);
    for (int b = 0; b < blobs; ++b) {
        if (totals[b] >= palm.inner.totalPixelCount && inner[b] >= palm.inner.innerPixelCount)
            return true;
        if (weak && palm.floating.totalPixelCountMin <= totals[b] &&
            totals[b] <= palm.floating.totalPixelCountMax &&
            inner[b] >= palm.floating.innerPixelCount &&
            innerBelow[b] >= palm.floating.innerBelowThdPixelCount)
            return true;
    }
    return false;
}

// Clears the pixels only; anything stored after them in the same buffer stays. The constant true
// lets each palm_rejection state clear and return in one statement.
bool reject(int16_t* image) {
    TLOG(TOUCH_LOG_MED, "Palm detected.  All touches rejected.\n");
    memset(image, 0, static_cast<size_t>(image_pixels()) * sizeof(int16_t));
    return true;
}

}  // namespace

// Labels connected objects in two passes, using provisional labels joined through g_parent and
// then compact ids from 1. An option of 1 gives 8-connectivity, any other value 4-connectivity.
// Both output arrays may be null, but otherwise need kMaxBlobs entries. It uses the shared static
// tables, so calls must not overlap.
int blob_search(const int16_t* image, uint8_t* blob_map, int16_t* blob_id, int16_t* blob_pc,
                int row, int col, int16_t floor, int16_t bottom, int option) {
    if (blob_id != nullptr) memset(blob_id, 0, kMaxBlobs * sizeof(int16_t));
    if (blob_pc != nullptr) memset(blob_pc, 0, kMaxBlobs * sizeof(int16_t));
    if (image == nullptr || blob_map == nullptr || row <= 0 || col <= 0 || row * col > kMaxPixels)
        return 0;
    const int n = row * col;
    memset(blob_map, 0, static_cast<size_t>(n));
    mark_objects(image, n, floor, bottom);
    // One raster pass over the object pixels only: a pixel none of whose
    // earlier neighbours (up, left, and with 8-connectivity up-left and
    // up-right) is an object opens a label; the labels of those neighbours
    // join. Earlier neighbours cover every adjacency once, so the sets are
    // the connected objects. Labels are read only where the object bit is
    // set, so background pixels need no label.
    const bool eight = option == 1;
    uint16_t labels = 0;
    auto label_at = [](int i) -> uint16_t { return is_object(i) ? g_labels[i] : 0; };
    for (int r = 0; r < row; ++r) {
        const int rowStart = r * col;
        each_object(rowStart, rowStart + col, [&](int i) {
            const int c = i - rowStart;
            const uint16_t up = r > 0 ? label_at(i - col) : 0;
            const uint16_t left = c > 0 ? label_at(i - 1) : 0;
            const uint16_t ul = eight && r > 0 && c > 0 ? label_at(i - col - 1) : 0;
            const uint16_t ur = eight && r > 0 && c + 1 < col ? label_at(i - col + 1) : 0;
            // Any labelled neighbour will do as the starting label, since the others are joined to
            // it below. For a U shape, the arms get labels 1 and 2, and the bottom row that
            // connects them makes 1 the parent of 2.
            uint16_t l = up != 0 ? up : (left != 0 ? left : (ul != 0 ? ul : ur));
            if (l == 0) {
                l = ++labels;
                g_parent[l] = l;
            } else {
                if (left != 0 && left != l) join_two_sets(l, left);
                if (ul != 0 && ul != l) join_two_sets(l, ul);
                if (ur != 0 && ur != l) join_two_sets(l, ur);
            }
            g_labels[i] = l;
        });
    }
    // Final ids in order of each set's first label (its root); a label's
    // root is never above it, so one increasing walk gives every label its id.
    int sets = 0;
    g_final[0] = 0;
    for (uint16_t l = 1; l <= labels; ++l) {
        const uint16_t root = find_set(l);
        if (root == l) {
            ++sets;
            // Sets past the limit get id 0, so their pixels vanish from the map and are not
            // counted. If label 2 was joined to 1, label 3 becomes id 2, leaving no gap in the
            // ids.
            g_final[l] = static_cast<uint8_t>(sets <= kMaxBlobs ? sets : 0);
        } else {
            g_final[l] = g_final[root];
        }
    }
    const int count = sets < kMaxBlobs ? sets : kMaxBlobs;
    if (blob_id != nullptr)
        for (int k = 0; k < count; ++k) blob_id[k] = static_cast<int16_t>(k + 1);
    each_object(0, n, [&](int i) {
        const uint8_t id = g_final[g_labels[i]];
        blob_map[i] = id;
        if (id != 0 && blob_pc != nullptr) ++blob_pc[id - 1];
    });
    return count;
}

// Labels the non-zero pixels in place and keeps the set of each label in BlobTrackID, so a pixel's
// blob is BlobTrackID[Blob_Image[i]]. Blob_Image must be zeroed beforehand, since background
// pixels are not written but are read as neighbours. The result counts labels opened, including
// those merged later.
int Blob_Search(const int16_t* Image, uint8_t* Blob_Image, uint8_t* BlobTrackID, int option) {
    if (Image == nullptr || Blob_Image == nullptr || BlobTrackID == nullptr) return 0;
    const int cols = touch_runtime.Col, n = image_pixels();
    int labels = 0;
    for (int i = 0; i < n; ++i) {
        if (Image[i] == 0) continue;
        const int r = i / cols, c = i % cols;
        uint8_t near[4];
        int k = 0;
        auto take = [&](bool inside, int at) {
            if (!inside) return;
            const uint8_t l = Blob_Image[at];
            if (l != 0 && l <= kMaxBlobs) near[k++] = l;
        };
        take(c > 0, i - 1);
        take(r > 0, i - cols);
        if (option == 1) {
            take(r > 0 && c > 0, i - cols - 1);
            take(r > 0 && c + 1 < cols, i - cols + 1);
        }
        if (k == 0) {
            ++labels;
            Blob_Image[i] = static_cast<uint8_t>(labels);
            BlobTrackID[labels] = static_cast<uint8_t>(labels);
            // Labelling stops at the limit and leaves the remaining pixels as they were.
            // BlobTrackID is indexed by label, so it needs kMaxBlobs + 1 entries.
            if (labels == kMaxBlobs) return labels;
            continue;
        }
        // Merge against each neighbour's set as it was before the merge.
        uint8_t sets[4];
        uint8_t set = BlobTrackID[near[0]];
        for (int j = 0; j < k; ++j) {
            sets[j] = BlobTrackID[near[j]];
            if (sets[j] < set) set = sets[j];
        }
        // Every label of a higher set moves to the lowest one, including labels not adjacent here.
        // With neighbours in sets 3 and 1, all labels of set 3 become 1 and this pixel is stored
        // as 1.
        for (int j = 0; j < k; ++j) {
            if (sets[j] == set) continue;
            for (int l = 1; l <= labels; ++l)
                if (BlobTrackID[l] == sets[j]) BlobTrackID[l] = set;
        }
        Blob_Image[i] = set;
    }
    return labels;
}

// Runs the palm state machine once per frame. It returns false only while a possible palm is being
// timed, with the image untouched; EVENT and POST_EVENT frames are cleared and return true.
bool palm_rejection(int16_t* image, int16_t noise_threshold, const vrex_config_type* config) {
    (void)noise_threshold;  // passed by the caller, not part of the decision
    if (image == nullptr || config == nullptr) return true;
    touch_runtime_type& tr = touch_runtime;
    const auto& t = config->areaRejection.palm.timeouts;
    const bool seen = palm_seen(image, config);
    // A counter that has wrapped since the stamp gives a negative difference,
    // which as an unsigned count is past every timeout: the phase ends.
    const uint32_t elapsed =
        static_cast<uint32_t>(int32_t{tr.Count_Frame_Ready_Int} - int32_t{palm_stamp});
    switch (tr.palm_state) {
        case POTENTIAL_EVENT:
            if (!seen) {
                tr.palm_state = NO_EVENT;
                return true;
            }
            // The palm must still be seen once the timeout has passed. With a timeout of 3 and a
            // stamp at count 100, counts 101 and 102 return false and count 103 enters EVENT and
            // clears the image.
            if (elapsed < t.potentialEvent) return false;
            tr.palm_state = EVENT;
            return reject(image);
        case EVENT:
            // In persistent mode a strong enough peak holds EVENT even after the palm shape is
            // gone. The frame that leaves EVENT is still cleared.
            if (!seen && !(config->areaRejection.palm.enablePersistentMode &&
                           tr.Max_Peak >= config->touchDetection.fingerDetectionThreshold)) {
                palm_stamp = tr.Count_Frame_Ready_Int;
                tr.palm_state = POST_EVENT;
            }
            return reject(image);
        case POST_EVENT:
            if (seen) {
                tr.palm_state = EVENT;
                return reject(image);
            }
            // Frames stay cleared for the whole timeout after the palm is gone; a palm seen in
            // that time returns to EVENT, and leaving EVENT again restarts the count.
            if (elapsed < t.postEvent) return reject(image);
            tr.palm_state = NO_EVENT;
            return true;
        default:  // NO_EVENT and the two pre-event states
            if (!seen) {
                tr.palm_state = NO_EVENT;
                return true;
            }
            palm_stamp = tr.Count_Frame_Ready_Int;
            tr.palm_state = POTENTIAL_EVENT;
            return false;
    }
}

// The stamp needs no reset, because NO_EVENT leads to POTENTIAL_EVENT, which writes it before it
// is read.
void vrex_palm_rejection_reset(void) {
    touch_runtime.palm_state = NO_EVENT;
}

// A sample equal to the threshold is not counted, here or in PixelCountBelowThd, and a null array
// gives 0. The count cannot overflow because n has the same width.
uint16_t PixelCountAboveThd(const int16_t* array, uint16_t n, int16_t thd) {
    uint16_t k = 0;
    for (int i = 0; array != nullptr && i < n; ++i)
        if (array[i] > thd) ++k;
    return k;
}

uint16_t PixelCountBelowThd(const int16_t* array, uint16_t n, int16_t thd) {
    uint16_t k = 0;
    for (int i = 0; array != nullptr && i < n; ++i)
        if (array[i] < thd) ++k;
    return k;
}

// Gives each pixel above pixel_thd its ratio to the lowest neighbour in the 7 x 7 window, so a
// strong pixel beside a negative fringe gets a negative entry. The image is edited in place in
// raster order: a pixel zeroed here reads as 0 in the windows of later pixels.
void generate_water_map(int16_t* image, int16_t noise_threshold, int16_t pixel_thd,
                        const vrex_config_type* config) {
    if (image == nullptr || config == nullptr) return;
    const auto& w = config->waterRejection;
    const int rows = touch_runtime.Row, cols = touch_runtime.Col, n = image_pixels();
    int16_t* map = water_map();
    for (int i = 0; i < n; ++i) {
        const int16_t p = image[i];
        if (p <= pixel_thd) {
            map[i] = 0;
            continue;
        }
        const int r = i / cols, c = i % cols;
        bool any = false;
        int m = 0;
        for (int dr = -kHalfWindow; dr <= kHalfWindow; ++dr)
            for (int dc = -kHalfWindow; dc <= kHalfWindow; ++dc) {
                const int rr = r + dr, cc = c + dc;
                if ((dr == 0 && dc == 0) || rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
                const int v = image[rr * cols + cc];
                // The first neighbour sets the minimum whatever its value; starting from 0 instead
                // would hide a window whose values are all positive.
                if (!any || v < m) m = v;
                any = true;
            }
        // A minimum of 0, or one above the noise threshold, is replaced by 1, which avoids
        // division by zero and leaves the pixel value as its own ratio.
        const int d = (m == 0 || m > noise_threshold) ? 1 : m;
        if (d < w.pixelOfInterestNeighbourNegThd && p > w.pixelOfInterestNeighbourPosThd) {
            image[i] = 0;
            map[i] = 0;
        } else {
            // Integer division truncates towards zero: 120 over -40 gives -3, but 30 over -40
            // gives 0, and that pixel then counts as background in the blob search.
            map[i] = wrap16(p / d);
        }
    }
}

// Expects labels 1 to bcount in bimg and leaves a mask of 0 and 1 there, so the ids are gone
// afterwards. The per-blob results stay in touch_runtime, indexed by id - 1.
void blob_based_water_rejection(const int16_t* iptr, const int16_t* wmap, uint8_t* bimg, int bcount,
                                const vrex_config_type* config) {
    if (iptr == nullptr || wmap == nullptr || bimg == nullptr || config == nullptr) return;
    touch_runtime_type& tr = touch_runtime;
    const auto& w = config->waterRejection;
    const int rows = tr.Row, cols = tr.Col, n = image_pixels();
    const int blobs = bcount < 0 ? 0 : (bcount > kMaxBlobs ? kMaxBlobs : bcount);
    memset(tr.BlobPeak, 0, sizeof(tr.BlobPeak));
    memset(tr.tot_pixels_around_peak, 0, sizeof(tr.tot_pixels_around_peak));
    memset(tr.Blob_max_mut_to_fringe_ratio, 0, sizeof(tr.Blob_max_mut_to_fringe_ratio));
    memset(tr.Blob_sum_mut_to_fringe_ratio, 0, sizeof(tr.Blob_sum_mut_to_fringe_ratio));
    memset(tr.BlobPeakLoc, 0, sizeof(tr.BlobPeakLoc));
    memset(tr.BlobPixelCount, 0, sizeof(tr.BlobPixelCount));
    auto blob_of = [&](int i) { return bimg[i] >= 1 && bimg[i] <= blobs ? bimg[i] - 1 : -1; };
    for (int i = 0; i < n; ++i) {
        const int b = blob_of(i);
        if (b < 0) continue;
        // The strict compare from a zeroed peak means only positive samples can set a location,
        // and the first of several equal maxima wins.
        if (iptr[i] > tr.BlobPeak[b]) {
            tr.BlobPeak[b] = iptr[i];
            tr.BlobPeakLoc[b].row = static_cast<uint8_t>(i / cols);
            tr.BlobPeakLoc[b].col = static_cast<uint8_t>(i % cols);
        }
        ++tr.BlobPixelCount[b];
        // The ratio with the largest magnitude on the negative side is the smallest value, hence
        // the less-than; a blob without negative entries keeps 0.
        if (wmap[i] < tr.Blob_max_mut_to_fringe_ratio[b])
            tr.Blob_max_mut_to_fringe_ratio[b] = wmap[i];
        if (wmap[i] < 0)
            tr.Blob_sum_mut_to_fringe_ratio[b] =
                wrap16(tr.Blob_sum_mut_to_fringe_ratio[b] + wmap[i]);
    }
    memset(g_cleanup, 0, static_cast<size_t>(n));
    auto each_around = [&](const PIXEL_LOCATION_T& at, int half, auto&& fn) {
        for (int r = at.row - half; r <= at.row + half; ++r)
            for (int c = at.col - half; c <= at.col + half; ++c)
                if (r >= 0 && r < rows && c >= 0 && c < cols) fn(r * cols + c);
    };
    for (int b = 0; b < blobs; ++b)
        each_around(tr.BlobPeakLoc[b], 1, [&](int i) { g_cleanup[i] = 1; });
    // A marked pixel counts for the blob that owns it, whichever peak marked it, and only where
    // the water map is non-zero.
    for (int i = 0; i < n; ++i) {
        const int b = blob_of(i);
        if (g_cleanup[i] != 0 && wmap[i] != 0 && b >= 0) ++tr.tot_pixels_around_peak[b];
    }
    bool survives[kMaxBlobs] = {};
    // The peak height is mandatory; after that, either enough pixels near the peak or a
    // sufficiently negative ratio will do. With a ratio limit of -5, a blob at -8 passes and one
    // at -3 needs the pixel count.
    for (int b = 0; b < blobs; ++b)
        survives[b] = tr.BlobPeak[b] >= w.blobPeakThd &&
                      (tr.tot_pixels_around_peak[b] >= w.blobPixelCntAroundPeak ||
                       tr.Blob_max_mut_to_fringe_ratio[b] <= w.blobMaxMutualToFringeRatio);
    for (int i = 0; i < n; ++i) {
        const int b = blob_of(i);
        if (b >= 0 && !survives[b]) bimg[i] = 0;
    }
    // The copy must come after the rejected blobs are removed and before bimg is cleared, since
    // the rebuild below consults it.
    memcpy(g_saved, bimg, static_cast<size_t>(n));
    if (tr.blob_image_to_send != nullptr)
        for (int i = 0; i < n; ++i) tr.blob_image_to_send[i] = bimg[i];
    memset(bimg, 0, static_cast<size_t>(n));
    for (int b = 0; b < blobs; ++b) {
        if (!survives[b]) continue;
        const PIXEL_LOCATION_T& at = tr.BlobPeakLoc[b];
        bimg[at.row * cols + at.col] = 1;
        // Keeps surviving-blob pixels within three rows and columns of the peak; the parts of a
        // large blob further out are dropped.
        each_around(at, kHalfWindow, [&](int i) {
            if (g_saved[i] != 0) bimg[i] = 1;
        });
    }
}

// Clears samples of -1 whose in-grid neighbours are all 0 or -1, so a whole patch of -1 goes while
// one touching a 5 keeps the samples next to it. Editing in place does not affect later decisions,
// as a cleared neighbour is accepted just like an uncleared one.
void water_spray_rejection(int16_t* image, int n) {
    if (image == nullptr) return;
    const int rows = touch_runtime.Row, cols = touch_runtime.Col;
    const int count = n < image_pixels() ? n : image_pixels();
    for (int i = 0; i < count; ++i) {
        if (image[i] != kSpraySample) continue;
        const int r = i / cols, c = i % cols;
        bool lone = true;
        for (int dr = -1; dr <= 1 && lone; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const int rr = r + dr, cc = c + dc;
                if ((dr == 0 && dc == 0) || rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
                const int16_t v = image[rr * cols + cc];
                if (v != 0 && v != kSpraySample) lone = false;
            }
        if (lone) image[i] = 0;
    }
}

int Panel_data_process_G(signal_conditioning_instance_type* handle,
                         signal_conditioning_output_type* sc_output, int16_t* image, int16_t*,
                         const vrex_config_type* config) {
    if (sc_output == nullptr || image == nullptr || config == nullptr) return 0;
    touch_runtime_type& tr = touch_runtime;
    const int n = image_pixels();
    void* viz = handle != nullptr ? handle->visualization : nullptr;
    auto publish = [&](const int16_t* img, uint32_t samples, uint32_t stage) {
        vrex_visualization_module_set_visualization_stage(viz, img, samples, sc_output->txSelfCap,
                                                          sc_output->rxSelfCap, sc_output->button,
                                                          sc_output, stage);
    };
    // Object tables of the frame.
    if (tr.Blob_Image != nullptr) memset(tr.Blob_Image, 0, static_cast<size_t>(n));
    // With the moving-average filter enabled, AvgImage has to survive from frame to frame, so it
    // is cleared only when that filter is off.
    if (!config->envGov.noise_temporal_filter_mwa && tr.AvgImage != nullptr)
        memset(tr.AvgImage, 0, size_t{tr.PixelNNoiseNum} * sizeof(int16_t));
    memset(tr.BlobTrackID, 0, sizeof(tr.BlobTrackID));
    memset(tr.BlobPeak, 0, sizeof(tr.BlobPeak));
    memset(tr.BlobPeakLoc, 0, sizeof(tr.BlobPeakLoc));
    memset(tr.BlobPixelCount, 0, sizeof(tr.BlobPixelCount));
    send_raw_report(image, sc_output->txSelfCap, sc_output->rxSelfCap, kRawReportDiff);

    if (!config->selfcapProc.water_rejection_enable) {
        const auto& w = config->waterRejection;
        if (tr.water_flag != NO_WATER && tr.Blob_Image != nullptr) {
            // Flattens the band strictly between the two limits before the map is built, so small
            // values cannot act as fringe. With limits -20 and 30, a 29 becomes 0 while -20 and 30
            // stay.
            for (int i = 0; i < n; ++i)
                if (w.negImageThd < image[i] && image[i] < w.posImageThd) image[i] = 0;
            generate_water_map(image, w.pixelOfInterestNeighbourNoiseThd, w.pixelOfInterestThd,
                               config);
            // With floor and bottom both 0, every non-zero map entry is an object, so positive and
            // negative ratios can join into one blob.
            const int blobs = blob_search(water_map(), tr.Blob_Image, tr.BlobTrackID,
                                          tr.BlobPixelCount, tr.Row, tr.Col, 0, 0, 1);
            send_raw_report(water_map(), nullptr, nullptr, kRawReportWaterMap);
            if (blobs > 0) {
                blob_based_water_rejection(image, water_map(), tr.Blob_Image, blobs, config);
                send_raw_report(water_map(), nullptr, nullptr, kRawReportWaterMap);
            }
            // Blob_Image is now the neighbourhood mask, or all zero if no blob was found, in which
            // case the whole image is cleared.
            for (int i = 0; i < n; ++i)
                if (tr.Blob_Image[i] == 0) image[i] = 0;
        }
        if (tr.Baseline_Mode != BASELINE_OFF && (tr.TouchRawRptMode & RAW_REPORT_STAGE_8_ENABLE) &&
            (tr.TouchRptMode & 1) && tr.blob_image_to_send != nullptr) {
            // Overwrites the labels that blob_based_water_rejection may have put in this buffer,
            // so the report carries water map values instead.
            memcpy(tr.blob_image_to_send, water_map(), static_cast<size_t>(n) * sizeof(int16_t));
            send_raw_report(tr.blob_image_to_send, nullptr, nullptr,
                            RAW_REPORT_BLOB_AFTER_WATER_REJECTION);
            publish(tr.blob_image_to_send, static_cast<uint32_t>(n),
                    VREX_VISUALIZATION_ID_AFTER_WATER_REJECTION_BLOB);
        }
    }
    send_raw_report(image, sc_output->txSelfCap, sc_output->rxSelfCap, kRawReportImageAfterWater);
    // The pipeline's working image carries the background lines; any other
    // image given here holds the pixels only.
    publish(image, image == sc_images.image ? tr.PixelNNoiseNum : static_cast<uint32_t>(n),
            VREX_VISUALIZATION_ID_AFTER_WATER_REJECTION);
    // Copied last, so the output holds the image after water rejection, and the pixels only.
    if (sc_output->output_image != nullptr)
        memcpy(sc_output->output_image, image, static_cast<size_t>(n) * sizeof(int16_t));
    return 0;
}
