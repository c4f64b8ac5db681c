// Array arithmetic, statistics, extremes, medians, ring indexes, grouped
// allocation and region splits on int16 sample lines. Every loop here runs on
// the frame path: no allocation, no calls per sample.
#include "algo/image_utils.h"

#include <algorithm>
#include <utility>

#include "algo/vrex_config.h"
#include "osal/mm_memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Largest line a median copies: the biggest panel.
constexpr uint32_t kMedianMaxSamples = VREX_MAX_PIXELS;

// Shift amounts beyond these give the same result (a 16-bit magnitude, 32768
// included, is gone after 16), and keep the shifts of promoted ints defined.
constexpr int kShift16 = 16;
constexpr int kMaxRight32 = 31;
constexpr int kMaxLeft32 = 32;

inline int16_t wrap16(int32_t v) {
    return static_cast<int16_t>(v);
}

inline int clampShift(int amount, int limit) {
    return amount > limit ? limit : amount;
}

// x << s in 16 bits, s in [0, 16].
inline int16_t shl16(int32_t x, int s) {
    return static_cast<int16_t>(static_cast<uint32_t>(x) << s);
}

// x >> rs, then << ls (one of them 0, each in [0, 16]), in 16 bits. With
// toZeroMask = 2^rs - 1 negatives are biased first, so the right shift
// truncates toward zero (sign(x) * (|x| >> rs)) without a branch; with 0 it
// is the arithmetic shift. Left shifts need no sign handling: modulo 2^16,
// sign(x) * (|x| << ls) is x << ls.
inline int32_t shiftSample(int32_t x, int rs, int ls, int32_t toZeroMask) {
    return shl16((x + ((x >> 31) & toZeroMask)) >> rs, ls);
}

inline int32_t toZeroMaskFor(int rs) {
    return (int32_t{1} << rs) - 1;
}

// Hoare's selection with median-of-three pivots; reorders a[0..n-1] so that
// a[k] holds the k-th smallest sample.
int16_t quickselect(int16_t* a, uint32_t n, uint32_t k) {
    uint32_t low = 0;
    uint32_t high = n - 1;
    for (;;) {
        if (high <= low) return a[k];
        if (high == low + 1) {
            if (a[low] > a[high]) std::swap(a[low], a[high]);
            return a[k];
        }
        const uint32_t middle = low + (high - low) / 2;
        if (a[middle] > a[high]) std::swap(a[middle], a[high]);
        if (a[low] > a[high]) std::swap(a[low], a[high]);
        if (a[middle] > a[low]) std::swap(a[middle], a[low]);
        // a[middle] <= a[low] <= a[high]: a[low] is the pivot, and the two
        // others stop the scans below at the ends of the range.
        std::swap(a[middle], a[low + 1]);
        const int16_t pivot = a[low];
        uint32_t ll = low + 1;
        uint32_t hh = high;
        for (;;) {
            do ++ll;
            while (a[ll] < pivot);
            do --hh;
            while (a[hh] > pivot);
            if (hh < ll) break;
            std::swap(a[ll], a[hh]);
        }
        a[low] = a[hh];
        a[hh] = pivot;
        if (hh <= k) low = ll;
        if (hh >= k) high = hh - 1;
    }
}

inline uint32_t clampMedianCount(uint32_t n) {
    return n > kMedianMaxSamples ? kMedianMaxSamples : n;
}

inline uint32_t lowerMedianIndex(uint32_t n) {
    return (n - 1) / 2;
}

// Values spanning fewer than this are counted instead of selected.
constexpr int kCountedSpan = 256;
// Values spanning fewer than this, the lines of a quiet panel, are counted
// in fixed-size tables.
constexpr int kTinySpan = 16;

// Median of a copy of array[0], array[stride], ... Lines of a quiet panel
// span a few counts: a histogram finds their median without the
// mispredicted branches of a selection. Samples take turns over four
// histograms, so runs of equal values do not wait on each other's counts.
template <bool Contiguous>
int16_t medianOfCopy(const int16_t* array, uint32_t n, uint32_t stride) {
    n = clampMedianCount(n);
    if (n == 0) return 0;
    auto at = [array, stride](uint32_t i) {
        return array[Contiguous ? i : static_cast<size_t>(i) * stride];
    };
    int16_t lo = at(0), hi = at(0);
    for (uint32_t i = 1; i < n; ++i) {
        const int16_t v = at(i);
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    const uint32_t k = lowerMedianIndex(n);
    if (int{hi} - int{lo} < kTinySpan) {
        // Fixed-size counts: cleared, summed and searched without a loop
        // that depends on the span or a branch on the data.
        uint16_t count[4][kTinySpan] = {};
        uint32_t i = 0;
        for (; i + 3 < n; i += 4) {
            ++count[0][at(i) - lo];
            ++count[1][at(i + 1) - lo];
            ++count[2][at(i + 2) - lo];
            ++count[3][at(i + 3) - lo];
        }
        for (; i < n; ++i) ++count[0][at(i) - lo];
        uint32_t seen = 0, below = 0;
        for (int b = 0; b < kTinySpan; ++b) {
            seen += uint32_t{count[0][b]} + count[1][b] + count[2][b] + count[3][b];
            below += seen <= k;  // values wholly below the median
        }
        return wrap16(lo + static_cast<int>(below));
    }
    if (int{hi} - int{lo} < kCountedSpan) {
        uint16_t count[4][kCountedSpan];
        const int span = int{hi} - int{lo} + 1;
        for (auto& c : count) std::fill(c, c + span, uint16_t{0});
        uint32_t i = 0;
        for (; i + 3 < n; i += 4) {
            ++count[0][at(i) - lo];
            ++count[1][at(i + 1) - lo];
            ++count[2][at(i + 2) - lo];
            ++count[3][at(i + 3) - lo];
        }
        for (; i < n; ++i) ++count[0][at(i) - lo];
        for (int b = 0; b < span; ++b)
            count[0][b] =
                static_cast<uint16_t>(count[0][b] + count[1][b] + count[2][b] + count[3][b]);
        uint32_t seen = 0;
        for (int b = 0; b < span; ++b) {
            seen += count[0][b];
            if (seen > k) return wrap16(lo + b);
        }
        return hi;
    }
    int16_t copy[kMedianMaxSamples];
    for (uint32_t i = 0; i < n; ++i) copy[i] = at(i);
    return quickselect(copy, n, k);
}

int16_t medianOfCopy(const int16_t* array, uint32_t n, uint32_t stride) {
    return stride == 1 ? medianOfCopy<true>(array, n, 1) : medianOfCopy<false>(array, n, stride);
}

// Writes the n regions of a line of len: the first n - len % n get len / n,
// the others one more.
void writeRegions(int16_t* out, int16_t len, int n) {
    const int size = len / n;
    const int shorter = n - len % n;
    for (int k = 0; k < n; ++k) out[k] = static_cast<int16_t>(k < shorter ? size : size + 1);
}

// Index of the first v in ptr[0..count-1]; v is known to be there (0 for
// an empty line).
uint32_t firstIndexOf(const int16_t* ptr, uint32_t count, int16_t v) {
    // Blocks without it are passed by one compare-and-merge each (a reduction
    // the compiler vectorises); the block that holds it is searched.
    constexpr uint32_t kBlock = 32;
    uint32_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        int hit = 0;
        for (uint32_t j = 0; j < kBlock; ++j) hit |= ptr[i + j] == v;
        if (hit != 0) break;
    }
    for (; i < count; ++i)
        if (ptr[i] == v) return i;
    return 0;
}

// Sum of the squares of the 16-bit absolute deviations from avg.
uint32_t squaredDeviations(const int16_t* src, int16_t avg, uint32_t count) {
    uint32_t acc = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int16_t d = wrap16(src[i] - avg);
        const uint32_t ad = static_cast<uint16_t>(d < 0 ? -d : d);
        acc += ad * ad;
    }
    return acc;
}

bool regionFits(int16_t len, int n, int16_t min_region_size, int16_t max_region_size) {
    const int size = len / n;
    return size >= min_region_size && size <= max_region_size;
}

// Two regions that always cover the line, whichever axis it is.
void writeTwoRegions(int16_t* out, int16_t len) {
    const int16_t whole = len < 0 ? int16_t{0} : len;
    out[0] = static_cast<int16_t>(whole / 2);
    out[1] = static_cast<int16_t>(whole - whole / 2);
}

// Tries n = first down to 2; the fallback when none fits.
void splitDownFrom(int16_t* out, int16_t min_region_size, int16_t max_region_size, int16_t len,
                   int first) {
    for (int n = first; n >= 2; --n) {
        if (regionFits(len, n, min_region_size, max_region_size)) {
            writeRegions(out, len, n);
            return;
        }
    }
    writeTwoRegions(out, len);
}

}  // namespace

extern "C" {

void image_subtract(int16_t* dst, const int16_t* src, const int16_t* src2, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) dst[i] = wrap16(src[i] - src2[i]);
}

void image_add(int16_t* dst, const int16_t* src, const int16_t* src2, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) dst[i] = wrap16(src[i] + src2[i]);
}

void Sub_c(int16_t* dptr, const int16_t* sptr, int16_t constant, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) dptr[i] = wrap16(sptr[i] - constant);
}

void image_thd(int16_t* dst, const int16_t* src, uint32_t count, int16_t thdl, int16_t thdh) {
    for (uint32_t i = 0; i < count; ++i)
        dst[i] = (src[i] < thdl || src[i] > thdh) ? int16_t{0} : src[i];
}

void image_shift(int16_t* dst, const int16_t* src, uint32_t count, int left, int8_t factor,
                 int neg) {
    // A negative factor turns the direction round; only a right shift of the
    // magnitude (not left) truncates toward zero.
    const int rs = clampShift(left ? -factor : factor, kShift16);
    const int ls = clampShift(left ? factor : -factor, kShift16);
    const int right = rs > 0 ? rs : 0;
    const int leftBy = ls > 0 ? ls : 0;
    const int32_t mask = left ? 0 : toZeroMaskFor(right);
    uint32_t i = 0;
#if defined(__SSE2__)
    // Eight samples at a time in 16 bits: with at most 15 places right the
    // bias of a negative sample, x + 2^rs - 1, stays inside 16 bits, and a
    // left shift keeps the low 16 bits as the scalar form does.
    if (right <= 15) {
        const __m128i m = _mm_set1_epi16(static_cast<int16_t>(mask));
        const __m128i rsh = _mm_cvtsi32_si128(right), lsh = _mm_cvtsi32_si128(leftBy);
        for (; i + 8 <= count; i += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i biased = _mm_add_epi16(x, _mm_and_si128(_mm_srai_epi16(x, 15), m));
            __m128i y = _mm_sll_epi16(_mm_sra_epi16(biased, rsh), lsh);
            if (neg) y = _mm_sub_epi16(_mm_setzero_si128(), y);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), y);
        }
    }
#endif
    // Two loops rather than a multiply by the sign: the vector unit has no
    // 32-bit multiply before SSE4.1, and a negation is all it takes.
    if (neg) {
        for (; i < count; ++i) dst[i] = wrap16(-shiftSample(src[i], right, leftBy, mask));
    } else {
        for (; i < count; ++i) dst[i] = wrap16(shiftSample(src[i], right, leftBy, mask));
    }
}

void image_subtract_shift_add(int16_t* dst, const int16_t* src, uint32_t count, int8_t factor,
                              int16_t thd, int nrows, int ncols, int16_t* src2) {
    if (nrows <= 0 || ncols <= 0) return;
    // Only samples inside the grid have neighbours to interpolate from.
    const uint64_t grid = static_cast<uint64_t>(nrows) * static_cast<uint64_t>(ncols);
    const uint32_t n = count < grid ? count : static_cast<uint32_t>(grid);
    // One of the two shifts is 0: a right shift truncating toward zero, or a
    // left shift for a negative factor.
    const int rs = factor >= 0 ? clampShift(factor, kShift16) : 0;
    const int ls = factor >= 0 ? 0 : clampShift(-factor, kShift16);
    const int32_t toZero = toZeroMaskFor(rs);
    const int32_t t = thd;
    const uint32_t w = static_cast<uint32_t>(ncols);
    const uint32_t lastCol = w - 1;
    const uint32_t lastRow = static_cast<uint32_t>(nrows) - 1;

    for (uint32_t r = 0, rowStart = 0; r <= lastRow && rowStart < n; ++r, rowStart += w) {
        const uint32_t rowEnd = n - rowStart < w ? n : rowStart + w;
        for (uint32_t i = rowStart; i < rowEnd; ++i) {
            int32_t a = src[i];
            if ((a < 0 ? -a : a) >= t) {
                const uint32_t c = i - rowStart;
                if (i == 0) {
                    a = 0;
                } else if (r == 0) {
                    a = src2[i - 1];
                } else if (c == 0) {
                    const int32_t above = src2[i - w];
                    // A single column has no above-right neighbour.
                    const int32_t aboveRight = w > 1 ? src2[i - w + 1] : above;
                    a = (above + aboveRight) >> 1;
                } else if (c == lastCol) {
                    a = (src2[i - w] + src2[i - 1] + src2[i - w - 1]) / 3;
                } else if (r == lastRow) {
                    a = (src2[i - w] + src2[i - 1] + src2[i - w - 1] + src2[i - w + 1]) >> 2;
                } else {
                    int32_t sum = src2[i - w - 1] + src2[i - w] + src2[i - w + 1] + src2[i - 1];
                    int32_t used = 4;
                    // Later neighbours exist only inside the samples given.
                    const uint32_t ahead = n - i;
                    const int32_t later[4] = {
                        ahead > 1 ? src[i + 1] : t,
                        ahead >= w ? src[i + w - 1] : t,
                        ahead > w ? src[i + w] : t,
                        ahead - 1 > w ? src[i + w + 1] : t,
                    };
                    for (int32_t v : later) {
                        if ((v < 0 ? -v : v) < t) {
                            sum += v;
                            ++used;
                        }
                    }
                    a = sum / used;
                }
            }
            src2[i] = wrap16(a);
            dst[i] = wrap16(dst[i] + shiftSample(a, rs, ls, toZero));
        }
    }
}

void convert_int32_to_int16(int16_t* dest, const int32_t* src, uint32_t count, int8_t shift) {
    if (shift >= 0) {
        const int s = clampShift(shift, kMaxRight32);
        for (uint32_t i = 0; i < count; ++i) dest[i] = wrap16(src[i] >> s);
    } else {
        const int s = clampShift(-shift, kMaxRight32);
        for (uint32_t i = 0; i < count; ++i)
            dest[i] = static_cast<int16_t>(static_cast<uint32_t>(src[i]) << s);
    }
}

void convert_int16_to_int32(int32_t* dest, const int16_t* src, uint32_t count, int8_t shift) {
    if (shift >= 0) {
        const int s = clampShift(shift, kMaxLeft32);
        for (uint32_t i = 0; i < count; ++i)
            dest[i] = static_cast<int32_t>(
                static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(src[i])) << s));
    } else {
        const int s = clampShift(-shift, kShift16);
        for (uint32_t i = 0; i < count; ++i) dest[i] = src[i] >> s;
    }
}

void transpose(int16_t* dest, const int16_t* src, int height, int width) {
    if (height <= 0 || width <= 0) return;
    const size_t h = static_cast<size_t>(height);
    const size_t w = static_cast<size_t>(width);
    for (size_t r = 0; r < h; ++r) {
        const int16_t* row = src + r * w;
        for (size_t c = 0; c < w; ++c) dest[c * h + r] = row[c];
    }
}

int32_t Sum(const int16_t* ptr, uint32_t count) {
    // Unsigned so a long line wraps like the 32-bit register it models.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(ptr[i]));
    return static_cast<int32_t>(sum);
}

int16_t image_avg(const int16_t* src, uint32_t count) {
    if (count == 0) return 0;
    return wrap16(
        static_cast<int32_t>(static_cast<int64_t>(Sum(src, count)) / static_cast<int64_t>(count)));
}

uint32_t STDCalculation(const int16_t* src, uint32_t count) {
    if (count < 2) return 0;  // no spread from fewer than two samples
    return squaredDeviations(src, image_avg(src, count), count) / (count - 1);
}

int16_t image_std(const int16_t* src, int16_t avg, uint32_t count, int mode) {
    const uint32_t divisor = mode == 1 ? count - 1 : count;
    if (count == 0 || divisor == 0) return 0;
    return static_cast<int16_t>(squaredDeviations(src, avg, count) / divisor);
}

uint16_t Sum_image_thd(const int16_t* src, int16_t pThd, int16_t nThd, uint32_t count) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t x = src[i];
        if (x >= pThd) sum += static_cast<uint32_t>(x);
        if (x <= nThd) sum += static_cast<uint32_t>(x < 0 ? -x : x);
    }
    return static_cast<uint16_t>(sum);
}

int16_t Find_Max(const int16_t* Image, uint32_t npixel) {
    int16_t m = Image[0];
    for (uint32_t i = 1; i < npixel; ++i)
        if (Image[i] > m) m = Image[i];
    return m;
}

int16_t Find_Min(const int16_t* Image, uint32_t npixel) {
    int16_t m = Image[0];
    for (uint32_t i = 1; i < npixel; ++i)
        if (Image[i] < m) m = Image[i];
    return m;
}

uint32_t Find_Max_Long(const uint32_t* Image, uint32_t npixel) {
    uint32_t m = Image[0];
    for (uint32_t i = 1; i < npixel; ++i)
        if (Image[i] > m) m = Image[i];
    return m;
}

int16_t Find_Max_Pos(const int16_t* Image, uint32_t npixel, uint32_t* position) {
    int16_t m = Image[0];
    uint32_t at = 0;
    for (uint32_t i = 1; i < npixel; ++i) {
        if (Image[i] > m) {
            m = Image[i];
            at = i;
        }
    }
    if (at != 0 && position) *position = at;
    return m;
}

void Find_MAX_MIN(const int16_t* ptr, uint32_t count, int16_t* Max, int16_t* Min) {
    Find_Max_Min(ptr, count, Max, Min, nullptr, nullptr);
}

void Find_Max_Min(const int16_t* ptr, uint32_t count, int16_t* Max, int16_t* Min, uint32_t* pMax,
                  uint32_t* pMin) {
    // Values first (a plain reduction the compiler vectorises), then the first
    // index of each, which is what tie-keeps-first means.
    int16_t hi = ptr[0];
    int16_t lo = ptr[0];
    for (uint32_t i = 1; i < count; ++i) {
        hi = ptr[i] > hi ? ptr[i] : hi;
        lo = ptr[i] < lo ? ptr[i] : lo;
    }
    if (Max) *Max = hi;
    if (Min) *Min = lo;
    if (pMax) *pMax = firstIndexOf(ptr, count, hi);
    if (pMin) *pMin = firstIndexOf(ptr, count, lo);
}

void Find_Max_Min_Stride(const int16_t* ptr, uint32_t count, int16_t* Max, int16_t* Min,
                         uint32_t* pMax, uint32_t* pMin, uint32_t stride) {
    int16_t hi = ptr[0];
    int16_t lo = ptr[0];
    uint32_t hiAt = 0;
    uint32_t loAt = 0;
    const int16_t* p = ptr;
    for (uint32_t k = 1; k < count; ++k) {
        p += stride;
        const int16_t v = *p;
        if (v > hi) {
            hi = v;
            hiAt = k;
        }
        if (v < lo) {
            lo = v;
            loAt = k;
        }
    }
    if (Max) *Max = hi;
    if (Min) *Min = lo;
    if (pMax) *pMax = hiAt;
    if (pMin) *pMin = loAt;
}

void Find_MAX_MIN_nonEdge(const int16_t* ptr, int nRow, int nCol, int16_t* Max, int16_t* Min) {
    int16_t hi = INT16_MIN;
    int16_t lo = 16383;  // the inner minimum never reports above this
#if defined(__SSE2__)
    // The inner part of a row of eight or more samples in vector steps, the
    // last step overlapping the one before: an extreme is the same when a
    // sample is seen twice.
    if (nCol - 2 >= 8) {
        __m128i vh = _mm_set1_epi16(hi), vl = _mm_set1_epi16(lo);
        for (int r = 1; r < nRow - 1; ++r) {
            const int16_t* row = ptr + static_cast<size_t>(r) * static_cast<size_t>(nCol);
            for (int c = 1;; c += 8) {
                const int at = c + 8 <= nCol - 1 ? c : nCol - 1 - 8;
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
                vh = _mm_max_epi16(vh, x);
                vl = _mm_min_epi16(vl, x);
                if (at + 8 >= nCol - 1) break;
            }
        }
        alignas(16) int16_t h[8], l[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(h), vh);
        _mm_store_si128(reinterpret_cast<__m128i*>(l), vl);
        for (int k = 0; k < 8; ++k) {
            hi = h[k] > hi ? h[k] : hi;
            lo = l[k] < lo ? l[k] : lo;
        }
        if (Max) *Max = hi;
        if (Min) *Min = lo;
        return;
    }
#endif
    for (int r = 1; r < nRow - 1; ++r) {
        const int16_t* row = ptr + static_cast<size_t>(r) * static_cast<size_t>(nCol);
        for (int c = 1; c < nCol - 1; ++c) {
            hi = row[c] > hi ? row[c] : hi;  // selects, so the loop vectorises
            lo = row[c] < lo ? row[c] : lo;
        }
    }
    if (Max) *Max = hi;
    if (Min) *Min = lo;
}

int16_t median_quickselect(const int16_t* array, uint32_t n) {
    return medianOfCopy(array, n, 1);
}

int16_t median_quickselect_v2(const int16_t* array, uint32_t n) {
    return medianOfCopy(array, n, 1);
}

void median_row(const int16_t* image, int16_t* medians, int row, int col) {
    if (row <= 0 || col <= 0) return;
    const uint32_t w = static_cast<uint32_t>(col);
    for (uint32_t r = 0; r < static_cast<uint32_t>(row); ++r)
        medians[r] = medianOfCopy(image + static_cast<size_t>(r) * w, w, 1);
}

void median_col(const int16_t* image, int16_t* medians, int row, int col) {
    if (row <= 0 || col <= 0) return;
    const uint32_t w = static_cast<uint32_t>(col);
    for (uint32_t c = 0; c < w; ++c)
        medians[c] = medianOfCopy(image + c, static_cast<uint32_t>(row), w);
}

void CircularBufferDescriptorInit(CircularBufferDescriptor* pcbd, int32_t capacity) {
    pcbd->head = -1;
    pcbd->tail = 0;
    pcbd->capacity = capacity;
    pcbd->num_elem = 0;
}

int32_t CircularBufferDescriptorUpdate_AppendOne(CircularBufferDescriptor* pcbd) {
    const int32_t cap = pcbd->capacity;
    if (cap <= 0) return -1;
    const int32_t at = pcbd->tail;
    if (pcbd->num_elem <= 0 || pcbd->head < 0) {
        pcbd->head = at;
    } else if (pcbd->head == at) {
        pcbd->head = at + 1 >= cap ? 0 : at + 1;  // full: the oldest goes
    }
    pcbd->tail = at + 1 >= cap ? 0 : at + 1;
    if (pcbd->num_elem < cap) pcbd->num_elem++;
    return at;
}

int32_t CircularBuffer_GetNthLatestElementIndex(const CircularBufferDescriptor* pcbd, int32_t n) {
    if (n >= pcbd->num_elem || pcbd->capacity <= 0) return pcbd->head;
    const int32_t at = (pcbd->tail - n) % pcbd->capacity;
    return at < 0 ? at + pcbd->capacity : at;
}

void CircularBufferDescriptorUpdate_RemoveNLatest(CircularBufferDescriptor* pcbd, int32_t numRm) {
    if (numRm <= 0) return;
    if (numRm >= pcbd->num_elem || pcbd->capacity <= 0) {
        CircularBufferDescriptorInit(pcbd, pcbd->capacity);
        return;
    }
    const int32_t at = (pcbd->tail - numRm) % pcbd->capacity;
    pcbd->tail = at < 0 ? at + pcbd->capacity : at;
    pcbd->num_elem -= numRm;
}

void* AllocConsecutiveMemoryBlock(ConsecutiveMemoryBlocksAllocInfo* pBlkInfo, uint32_t numBlks) {
    if (!pBlkInfo) return nullptr;
    constexpr size_t kAlign = 8;
    size_t total = 0;
    bool overflow = false;
    for (uint32_t k = 0; k < numBlks; ++k) {
        size_t bytes = pBlkInfo[k].numBlockBytes;
        if (bytes % kAlign != 0) {
            if (bytes > SIZE_MAX - kAlign) {
                overflow = true;
            } else {
                bytes += kAlign - bytes % kAlign;
                pBlkInfo[k].numBlockBytes = bytes;
            }
        }
        if (bytes > SIZE_MAX - total) overflow = true;
        total += bytes;
    }
    unsigned char* start = overflow ? nullptr : static_cast<unsigned char*>(MM_MALLOC(total));
    size_t offset = 0;
    for (uint32_t k = 0; k < numBlks; ++k) {
        if (pBlkInfo[k].ppBlockStart) *pBlkInfo[k].ppBlockStart = start ? start + offset : nullptr;
        offset += pBlkInfo[k].numBlockBytes;
    }
    return start;
}

void calculate_region_size(int16_t* row_region_size, int16_t min_region_size,
                           int16_t max_region_size, int16_t row_col_len,
                           [[maybe_unused]] int16_t max_num_region) {
    splitDownFrom(row_region_size, min_region_size, max_region_size, row_col_len,
                  row_col_len / 2 + 1);
}

void calculate_region_size_narrow(int16_t* row_region_size, int16_t min_region_size,
                                  int16_t max_region_size, int16_t row_col_len,
                                  int16_t max_num_region) {
    if (max_num_region < 1) return;
    splitDownFrom(row_region_size, min_region_size, max_region_size, row_col_len, max_num_region);
}

void calculate_region_size_wide(int16_t* row_region_size, int16_t min_region_size,
                                int16_t max_region_size, int16_t row_col_len,
                                int16_t max_num_region) {
    if (row_col_len <= 1 || max_num_region <= 1) return;
    for (int n = 2; n <= max_num_region && n <= row_col_len / 2 + 1; ++n) {
        if (regionFits(row_col_len, n, min_region_size, max_region_size)) {
            writeRegions(row_region_size, row_col_len, n);
            return;
        }
    }
}

}  // extern "C"
