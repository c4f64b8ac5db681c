// Display-noise filters. Every line is gathered into a small buffer, so the
// column passes walk the image with a stride instead of through a transposed
// copy: the same result without 4 KB of stack.
#include "algo/display_filter.h"

#include "algo/image_utils.h"
#include "algo/vrex_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kMaxRowSamples = VREX_MAX_RX_LINES;  // samples of one row
constexpr int kMaxColSamples = VREX_MAX_TX_LINES;  // samples of one column
constexpr int kMaxLine = kMaxColSamples;
constexpr int kMaxSelection = VREX_MAX_TX_LINES;
constexpr int kMaxProfile = VREX_MAX_PIXELS;

constexpr uint8_t kMethodBeyondThreshold = 2;
constexpr uint8_t kMethodStepEdges = 3;

// Line-buffer and profile scratch: frame thread only.
int16_t g_profile[kMaxProfile];

// Previous frame's row statistics of the beyond-threshold filter.
int16_t prev_mins[kMaxColSamples];
int16_t prev_maxs[kMaxColSamples];
int16_t prev_meds[kMaxColSamples];
bool cur_lcmn[kMaxColSamples];

inline int16_t wrap16(int v) {
    return static_cast<int16_t>(v);
}

inline bool inside(int v, int lo, int hi) {
    return lo < v && v < hi;
}

bool rows_pass(uint8_t direction) {
    return direction == 0 || direction == 1;
}

bool cols_pass(uint8_t direction) {
    return direction == 0 || direction == 2;
}

bool fits(uint16_t row, uint16_t col) {
    return row <= kMaxColSamples && col <= kMaxRowSamples &&
           static_cast<int>(row) * col <= VREX_MAX_PIXELS;
}

// A strided line of the image.
struct Line {
    int16_t* p;
    int n;
    int stride;
    int16_t& at(int j) const { return p[j * stride]; }
};

void subtract(const Line& l, int16_t m) {
    if (m == 0) return;
    for (int j = 0; j < l.n; ++j) l.at(j) = wrap16(l.at(j) - m);
}

// Median of the samples inside (lo, hi); 0 when fewer than 1 or more than
// `limit` qualify.
int16_t window_median(const Line& l, int lo, int hi, int limit) {
    int16_t buf[kMaxLine];
    int k = 0;
    if (l.n <= kMaxLine) {
        // Every sample is written, the count moves only for those inside.
        for (int j = 0; j < l.n; ++j) {
            const int16_t v = l.at(j);
            buf[k] = v;
            k += inside(v, lo, hi);
        }
    } else {
        for (int j = 0; j < l.n; ++j) {
            const int16_t v = l.at(j);
            if (!inside(v, lo, hi)) continue;
            if (k == kMaxLine) return 0;
            buf[k++] = v;
        }
    }
    if (k == 0 || k > limit) return 0;
    return median_quickselect(buf, static_cast<uint32_t>(k));
}

#if defined(__SSE2__)
constexpr int kLanes = 8;

// Sample j of eight lines, one line per lane, handed to take(j, v); a lane
// past `lanes` repeats line 0. Eight neighbouring lines (laneStride 1) give
// one load per sample; rows (stride 1) are transposed eight samples at a
// time; anything else is gathered one sample at a time.
template <typename Take>
void gather_lanes(const int16_t* base, int n, int stride, int laneStride, int lanes, Take&& take) {
    int j = 0;
    if (lanes == kLanes && laneStride == 1) {
        for (; j < n; ++j)
            take(j, _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + j * stride)));
    } else if (stride == 1) {
        for (; j + kLanes <= n; j += kLanes) {
            __m128i r[kLanes];
            for (int L = 0; L < kLanes; ++L)
                r[L] = _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(base + (L < lanes ? L : 0) * laneStride + j));
            const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
            const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
            const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
            const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
            const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
            const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
            const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
            const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
            take(j + 0, _mm_unpacklo_epi64(b0, b4));
            take(j + 1, _mm_unpackhi_epi64(b0, b4));
            take(j + 2, _mm_unpacklo_epi64(b1, b5));
            take(j + 3, _mm_unpackhi_epi64(b1, b5));
            take(j + 4, _mm_unpacklo_epi64(b2, b6));
            take(j + 5, _mm_unpackhi_epi64(b2, b6));
            take(j + 6, _mm_unpacklo_epi64(b3, b7));
            take(j + 7, _mm_unpackhi_epi64(b3, b7));
        }
    }
    for (; j < n; ++j) {
        alignas(16) int16_t v[kLanes];
        for (int L = 0; L < kLanes; ++L) v[L] = base[(L < lanes ? L : 0) * laneStride + j * stride];
        take(j, _mm_load_si128(reinterpret_cast<const __m128i*>(v)));
    }
}

// Lower medians of up to eight lines at once, one line per lane: line L's
// sample j is base[L * laneStride + j * stride], and select(j, v) gives the
// lanes whose sample v counts. The median is found by bisecting on the
// value, counting the samples at or below the midpoint in every lane: the
// same lower median of the counted samples as a selection, with no branch
// on the data. A lane's count goes to count[L] and its median (0 when it
// counts none) to out[L]. A counted INT16_MIN leaves no value below it to
// bisect from: then nothing is written and the result is false.
template <typename Select>
bool lane_medians(const int16_t* base, int n, int stride, int laneStride, int lanes,
                  Select&& select, int16_t* out, int16_t* count) {
    // Samples not counted become the largest value. A midpoint reaches it
    // only once its lane has closed on it (a midpoint lies below the upper
    // end of a bracket wider than one), so they are never at or below one.
    alignas(16) int16_t t[kMaxLine][kLanes];
    const __m128i top = _mm_set1_epi16(INT16_MAX);
    __m128i cnt = _mm_setzero_si128();  // minus the number counted
    __m128i mn = top, mx = _mm_set1_epi16(INT16_MIN);
    auto take = [&](int j, __m128i v) {
        const __m128i in = select(j, v);
        const __m128i kept = _mm_and_si128(in, v);
        cnt = _mm_add_epi16(cnt, in);
        const __m128i low = _mm_or_si128(kept, _mm_andnot_si128(in, top));
        mn = _mm_min_epi16(mn, low);
        mx = _mm_max_epi16(mx, kept);  // 0 for a sample not counted: still an upper end
        _mm_store_si128(reinterpret_cast<__m128i*>(t[j]), low);
    };
    gather_lanes(base, n, stride, laneStride, lanes, take);
    alignas(16) int16_t counted[kLanes], lower[kLanes], upper[kLanes], need[kLanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(counted), _mm_sub_epi16(_mm_setzero_si128(), cnt));
    _mm_store_si128(reinterpret_cast<__m128i*>(upper), mx);
    _mm_store_si128(reinterpret_cast<__m128i*>(lower), mn);
    // Bisection on (a, b]: a has at most k samples at or below it, b more.
    // A lane keeps b when more than k samples lie at or below the midpoint,
    // i.e. fewer than n - k lie above it.
    int widest = 0;
    for (int L = 0; L < kLanes; ++L) {
        if (counted[L] > 0 && lower[L] == INT16_MIN) return false;
        const int k = counted[L] > 0 ? (counted[L] - 1) / 2 : 0;
        need[L] = static_cast<int16_t>(k - n);  // minus (n - k)
        const int width = counted[L] > 0 ? upper[L] - lower[L] + 1 : 1;
        widest = width > widest ? width : widest;
        lower[L] = static_cast<int16_t>(counted[L] > 0 ? lower[L] - 1 : 0);
        upper[L] = static_cast<int16_t>(counted[L] > 0 ? upper[L] : 1);
    }
    const __m128i vneed = _mm_load_si128(reinterpret_cast<const __m128i*>(need));
    const __m128i bias = _mm_set1_epi16(INT16_MIN);
    __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(lower));
    __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(upper));
    for (int d = widest; d > 1; d = (d + 1) / 2) {
        // The rounded-up mean of two signed values, without overflow.
        const __m128i mid =
            _mm_xor_si128(_mm_avg_epu16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias)), bias);
        __m128i above = _mm_setzero_si128();  // minus the samples above mid
        for (int j = 0; j < n; ++j) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(t[j]));
            above = _mm_add_epi16(above, _mm_cmpgt_epi16(v, mid));
        }
        const __m128i keep = _mm_cmpgt_epi16(above, vneed);
        b = _mm_or_si128(_mm_and_si128(keep, mid), _mm_andnot_si128(keep, b));
        a = _mm_or_si128(_mm_and_si128(keep, a), _mm_andnot_si128(keep, mid));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(upper), b);
    for (int L = 0; L < lanes; ++L) {
        out[L] = counted[L] == 0 ? int16_t{0} : upper[L];
        count[L] = counted[L];
    }
    return true;
}

// Window medians of up to eight lines: the samples inside (lo, hi); a lane
// with none inside, or more than `limit`, gets 0.
void window_medians(const int16_t* base, int n, int stride, int laneStride, int lanes, int lo,
                    int hi, int limit, int16_t* out) {
    if (lo >= hi) {
        for (int L = 0; L < lanes; ++L) out[L] = 0;  // an empty window
        return;
    }
    // From here lo < hi, so both fit 16 bits; no sample inside is INT16_MIN.
    const __m128i vlo = _mm_set1_epi16(wrap16(lo));
    const __m128i vhi = _mm_set1_epi16(wrap16(hi));
    int16_t count[kLanes];
    lane_medians(
        base, n, stride, laneStride, lanes,
        [&](int, __m128i v) {
            return _mm_and_si128(_mm_cmpgt_epi16(v, vlo), _mm_cmplt_epi16(v, vhi));
        },
        out, count);
    for (int L = 0; L < lanes; ++L)
        if (count[L] > limit) out[L] = 0;
}

// Step medians of up to eight lines: a sample counts when the step from its
// predecessor lies inside (lo, hi), the first never. False as lane_medians.
bool step_medians(const int16_t* base, int n, int stride, int laneStride, int lanes, int16_t lo,
                  int16_t hi, int16_t* out, int16_t* count) {
    const __m128i vlo = _mm_set1_epi16(lo), vhi = _mm_set1_epi16(hi);
    __m128i prev = _mm_setzero_si128();
    return lane_medians(
        base, n, stride, laneStride, lanes,
        [&](int j, __m128i v) {
            const __m128i d = _mm_sub_epi16(v, prev);  // the 16-bit step
            prev = v;
            if (j == 0) return _mm_setzero_si128();
            return _mm_and_si128(_mm_cmpgt_epi16(d, vlo), _mm_cmplt_epi16(d, vhi));
        },
        out, count);
}

// Plain medians of up to eight whole lines. False as lane_medians.
bool full_medians(const int16_t* base, int n, int stride, int laneStride, int lanes, int16_t* out) {
    int16_t count[kLanes];
    const __m128i all = _mm_set1_epi16(-1);
    return lane_medians(
        base, n, stride, laneStride, lanes, [&](int, __m128i) { return all; }, out, count);
}
#else
constexpr int kLanes = 1;

void window_medians(const int16_t* base, int n, int stride, int laneStride, int lanes, int lo,
                    int hi, int limit, int16_t* out) {
    for (int L = 0; L < lanes; ++L) {
        out[L] = window_median(Line{const_cast<int16_t*>(base) + L * laneStride, n, stride}, lo, hi,
                               limit);
    }
}
#endif

// Every row's window median subtracted from it.
void rows_plain(int16_t* image, int row, int col, int lo, int hi, int limit) {
    int16_t med[kMaxColSamples];
    for (int r = 0; r < row; r += kLanes) {
        const int lanes = row - r < kLanes ? row - r : kLanes;
        window_medians(image + r * col, col, 1, col, lanes, lo, hi, limit, med + r);
    }
    for (int r = 0; r < row; ++r) subtract(Line{image + r * col, col, 1}, med[r]);
}

// Columns [c0, c1), rows [from, to): each one's window median subtracted.
void cols_plain(int16_t* image, int col, int from, int to, int c0, int c1, int lo, int hi,
                int limit) {
    if (to <= from || c1 <= c0) return;
    int16_t med[kMaxRowSamples];
    int16_t* start = image + from * col;
    for (int c = c0; c < c1; c += kLanes) {
        const int lanes = c1 - c < kLanes ? c1 - c : kLanes;
        window_medians(start + c, to - from, col, 1, lanes, lo, hi, limit, med + c);
    }
    for (int r = from; r < to; ++r) {
        int16_t* p = image + r * col;
        int c = c0;
#if defined(__SSE2__)
        for (; c + 8 <= c1; c += 8) {
            __m128i* at = reinterpret_cast<__m128i*>(p + c);
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(med + c));
            _mm_storeu_si128(at, _mm_sub_epi16(_mm_loadu_si128(at), m));
        }
#endif
        for (; c < c1; ++c) p[c] = wrap16(p[c] - med[c]);
    }
}

// The column pass over columns [c0, c1): whole columns in (lo, hi), or, when
// the split applies, their two segments in (segLo, segHi).
void columns_plain(int16_t* image, int row, int col, int split, int lo, int hi, int segLo,
                   int segHi, int limit, int c0, int c1) {
    if (split != 0 && row > split) {
        cols_plain(image, col, 0, split, c0, c1, segLo, segHi, limit);
        cols_plain(image, col, split, row, c0, c1, segLo, segHi, limit);
    } else {
        cols_plain(image, col, 0, row, c0, c1, lo, hi, limit);
    }
}

// Collects a sample when the step from its predecessor (unfiltered values)
// lies inside the window; the first sample is never collected but is
// shifted with the rest.
void step_line(const Line& l, int lo, int hi) {
    if (l.n < 2) return;
    int16_t buf[kMaxLine];
    int k = 0;
    for (int j = 1; j < l.n && k < kMaxLine; ++j) {
        const int16_t d = wrap16(l.at(j) - l.at(j - 1));
        if (inside(d, lo, hi)) buf[k++] = l.at(j);
    }
    if (k > 0) subtract(l, median_quickselect(buf, static_cast<uint32_t>(k)));
}

Line row_line(int16_t* image, int r, int col) {
    return Line{image + r * col, col, 1};
}

// Column c, rows [from, to).
Line col_line(int16_t* image, int c, int col, int from, int to) {
    return Line{image + from * col + c, to - from, col};
}

// The step filter's row pass, eight rows to a lane group.
void step_rows(int16_t* image, int row, int col, int16_t lo, int16_t hi) {
#if defined(__SSE2__)
    for (int r = 0; r < row; r += kLanes) {
        const int lanes = row - r < kLanes ? row - r : kLanes;
        int16_t med[kLanes], count[kLanes];
        if (step_medians(image + r * col, col, 1, col, lanes, lo, hi, med, count)) {
            for (int L = 0; L < lanes; ++L)
                if (count[L] > 0) subtract(row_line(image, r + L, col), med[L]);
        } else {
            for (int L = 0; L < lanes; ++L) step_line(row_line(image, r + L, col), lo, hi);
        }
    }
#else
    for (int r = 0; r < row; ++r) step_line(row_line(image, r, col), lo, hi);
#endif
}

// Every row's plain median and its window median inside (lo, hi), before
// any row is shifted.
void row_medians(int16_t* image, int row, int col, int lo, int hi, int16_t* full, int16_t* win) {
#if defined(__SSE2__)
    for (int r = 0; r < row; r += kLanes) {
        const int lanes = row - r < kLanes ? row - r : kLanes;
        const int16_t* first = image + r * col;
        if (!full_medians(first, col, 1, col, lanes, full + r))
            for (int L = 0; L < lanes; ++L)
                full[r + L] = median_quickselect(first + L * col, static_cast<uint32_t>(col));
        window_medians(first, col, 1, col, lanes, lo, hi, kMaxRowSamples, win + r);
    }
#else
    for (int r = 0; r < row; ++r) {
        full[r] = median_quickselect(image + r * col, static_cast<uint32_t>(col));
        win[r] = window_median(row_line(image, r, col), lo, hi, kMaxRowSamples);
    }
#endif
}

// Runs fn on each column, or on its two segments when the split applies.
template <typename Fn>
void each_column_segment(int16_t* image, int row, int col, int split, Fn&& fn) {
    const bool segmented = split != 0 && row > split;
    for (int c = 0; c < col; ++c) {
        if (segmented) {
            fn(c, col_line(image, c, col, 0, split), true);
            fn(c, col_line(image, c, col, split, row), true);
        } else {
            fn(c, col_line(image, c, col, 0, row), false);
        }
    }
}

// One run of the mode search.
struct Run {
    int count = 0;
    int min = 0, max = 0;
    int bottom = 0, top = 0;

    void start(int v, int tol) {
        count = 1;
        min = max = v;
        bottom = v - tol;
        top = v + tol;
    }
    bool join(int v, int tol) {
        if (!inside(v, bottom, top)) return false;
        ++count;
        if (v < min) {
            min = v;
            top = v + tol;
        }
        if (v > max) {
            max = v;
            bottom = v - tol;
        }
        return true;
    }
};

}  // namespace

bool adjacent_mode(const int16_t* line, uint16_t count, int tolerance, int reliability,
                   int16_t* mode) {
    if (line == nullptr || count == 0) return false;
    int best = 0;
    int found = 0;
    auto consider = [&](const Run& run) {
        if (run.count > reliability && run.count > best) {
            found = (run.min + run.max) >> 1;
            best = run.count;
        }
    };
    Run run;
    run.start(line[0], tolerance);
    int end = count - 1;  // the first run grows backwards around the row
    while (end > 0 && run.join(line[end], tolerance)) --end;
    for (int j = 1; j <= end; ++j) {
        if (run.join(line[j], tolerance)) continue;
        consider(run);
        ++j;  // the failing sample is skipped
        if (j > end) {
            run.count = 0;
            break;
        }
        run.start(line[j], tolerance);
    }
    // The run that reaches the end of the scan competes too: a row whose
    // longest stretch comes last would otherwise have no mode.
    consider(run);
    if (best > reliability && mode != nullptr) *mode = static_cast<int16_t>(found);
    return best > reliability;
}

void median_filter(int16_t* image, uint16_t row, uint16_t col, int16_t row_lthd, int16_t row_hthd,
                   int16_t col_lthd, int16_t col_hthd, const vrex_config_type* config) {
    if (image == nullptr || config == nullptr || !fits(row, col)) return;
    const uint8_t dir = config->displayFilter.median.direction;
    if (rows_pass(dir) && row != 0 && col != 0)
        rows_plain(image, row, col, row_lthd, row_hthd, kMaxLine);
    if (cols_pass(dir))
        columns_plain(image, row, col, config->displayFilter.split_count, col_lthd, col_hthd,
                      row_lthd, row_hthd, kMaxLine, 0, col);
}

void median_filter_zorv(int16_t* image, uint16_t row, uint16_t col, int16_t row_lthd,
                        int16_t row_hthd, int16_t col_lthd, int16_t col_hthd,
                        const vrex_config_type* config) {
    if (image == nullptr || config == nullptr || !fits(row, col)) return;
    const uint8_t dir = config->displayFilter.median.direction;
    const bool stepEdges = config->displayFilter.median.method == kMethodStepEdges;
    if (rows_pass(dir) && col >= 2) step_rows(image, row, col, col_lthd, col_hthd);
    if (cols_pass(dir)) {
        const int split = config->displayFilter.split_count;
        const int edge = stepEdges ? 1 : 0;
        if (stepEdges)
            each_column_segment(image, row, col, split, [&](int c, const Line& l, bool) {
                if (c == 0 || c == col - 1) step_line(l, row_lthd, row_hthd);
            });
        columns_plain(image, row, col, split, row_lthd, row_hthd, row_lthd, row_hthd, kMaxLine,
                      edge, col - edge);
    }
}

void median_filter_beyond_threshold(int16_t* image, uint16_t row, uint16_t col, int16_t row_lthd,
                                    int16_t row_hthd, int16_t col_lthd, int16_t col_hthd,
                                    const vrex_config_type* config) {
    if (image == nullptr || config == nullptr || !fits(row, col)) return;
    const uint8_t dir = config->displayFilter.median.direction;
    const int rangeThreshold =
        wrap16(config->waterDetection.cleanWaterPosThd - config->waterDetection.cleanWaterNegThd);
    const int rangeDiffThresh = wrap16(config->touchDetection.fingerDetectionThreshold >> 1);
    const bool prevFrameExists = touch_runtime.FrameAfterBaselineReset >= 2;

    if (rows_pass(dir) && row != 0 && col != 0) {
        int16_t mins[kMaxColSamples], maxs[kMaxColSamples], meds[kMaxColSamples];
        int16_t full[kMaxColSamples], win[kMaxColSamples];
        row_medians(image, row, col, col_lthd, col_hthd, full, win);
        for (int r = 0; r < row; ++r) {
            const Line l = row_line(image, r, col);
            int16_t mx = 0, mn = 0;
            Find_Max_Min(l.p, col, &mx, &mn, nullptr, nullptr);
            int16_t med = full[r];
            cur_lcmn[r] = false;
            if (med < col_lthd || med > col_hthd) {
                // The whole row is shifted: find by how much.
                const int range = mx - mn;
                if (range < rangeThreshold) {
                    cur_lcmn[r] = true;
                } else if (prevFrameExists) {
                    const int prevRange = prev_maxs[r] - prev_mins[r];
                    const int diff = range - prevRange;
                    if ((diff < 0 ? -diff : diff) < rangeDiffThresh) {
                        med = wrap16(prev_meds[r] + ((mn + mx) >> 1) -
                                     ((prev_mins[r] + prev_maxs[r]) >> 1));
                        cur_lcmn[r] = true;
                    }
                }
                if (!cur_lcmn[r] && range >= rangeThreshold &&
                    adjacent_mode(l.p, col, rangeThreshold, col >> 1, &med))
                    cur_lcmn[r] = true;
            }
            if (!cur_lcmn[r]) med = win[r];
            subtract(l, med);
            mins[r] = mn;
            maxs[r] = mx;
            meds[r] = med;
        }
        for (int r = 0; r < row; ++r) {
            prev_mins[r] = mins[r];
            prev_maxs[r] = maxs[r];
            prev_meds[r] = meds[r];
        }
    }
    if (cols_pass(dir))
        columns_plain(image, row, col, config->displayFilter.split_count, row_lthd, row_hthd,
                      row_lthd, row_hthd, kMaxColSamples, 0, col);
}

void display_filter_self(int16_t* image, uint16_t row, uint16_t col, const vrex_config_type* config,
                         const int16_t* rxSelf) {
    if (image == nullptr || config == nullptr || rxSelf == nullptr || !fits(row, col)) return;
    const auto& m = config->displayFilter.median;
    const int rowLo = -m.alongRow.lowerThreshold, rowHi = m.alongRow.upperThreshold;
    const int colLo = -m.alongCol.lowerThreshold, colHi = m.alongCol.upperThreshold;
    const int untouched = config->selfcapProc.Rx_Baseline_Adj_Thd;
    if (rows_pass(m.direction)) {
        for (int r = 0; r < row; ++r) {
            const Line l = row_line(image, r, col);
            int16_t buf[kMaxRowSamples];
            int k = 0;
            for (int c = 0; c < col; ++c)
                if (rxSelf[c] < untouched) buf[k++] = l.at(c);
            const int16_t med = k > 0 ? median_quickselect(buf, static_cast<uint32_t>(k))
                                      : window_median(l, rowLo, rowHi, kMaxRowSamples);
            subtract(l, med);
        }
    }
    if (cols_pass(m.direction))
        columns_plain(image, row, col, config->displayFilter.split_count, colLo, colHi, colLo,
                      colHi, kMaxColSamples, 0, col);
}

void display_filter(int16_t* image, uint16_t row, uint16_t col, const vrex_config_type* config) {
    if (image == nullptr || config == nullptr) return;
    const auto& m = config->displayFilter.median;
    const int16_t rowLo = wrap16(-m.alongRow.lowerThreshold);
    const int16_t colLo = wrap16(-m.alongCol.lowerThreshold);
    if (m.method == kMethodBeyondThreshold)
        median_filter_beyond_threshold(image, row, col, rowLo, m.alongRow.upperThreshold, colLo,
                                       m.alongCol.upperThreshold, config);
    else if (touch_runtime.mode_zorv)
        median_filter_zorv(image, row, col, rowLo, m.alongRow.upperThreshold, colLo,
                           m.alongCol.upperThreshold, config);
    else
        median_filter(image, row, col, rowLo, m.alongRow.upperThreshold, colLo,
                      m.alongCol.upperThreshold, config);
}

int16_t* median_filter_1d(int16_t* ptr, uint16_t count, int16_t lowThreshold,
                          int16_t highThreshold) {
    if (ptr == nullptr) return ptr;
    int k = 0;
    for (int j = 0; j < count && k < kMaxProfile; ++j)
        if (inside(ptr[j], lowThreshold, highThreshold)) g_profile[k++] = ptr[j];
    if (k > 0)
        subtract(Line{ptr, count, 1}, median_quickselect(g_profile, static_cast<uint32_t>(k)));
    return ptr + count;
}

namespace {

// Calls fn(i) for each usable index of a selection list.
template <typename Fn>
void each_selected(const uint16_t* selection, uint16_t count, Fn&& fn) {
    for (int e = 0; e < kMaxSelection; ++e) {
        const uint16_t i = selection[e];
        if (e > 0 && i == 0) break;
        if (i < count) fn(i);
    }
}

}  // namespace

int16_t median_filter_1d_selected(int16_t* ptr, uint16_t count, int16_t lowThreshold,
                                  int16_t highThreshold, const uint16_t* selection,
                                  const int16_t* mask) {
    if (ptr == nullptr || selection == nullptr || mask == nullptr) return 0;
    int16_t buf[kMaxSelection];
    int k = 0;
    each_selected(selection, count, [&](uint16_t i) {
        if (mask[count + i] > lowThreshold && mask[i] < highThreshold) buf[k++] = ptr[i];
    });
    if (k > 0 && k % 2 == 0) --k;  // an odd count: drop the last collected
    if (k == 0) return 0;
    const int16_t med = median_quickselect(buf, static_cast<uint32_t>(k));
    each_selected(selection, count, [&](uint16_t i) { ptr[i] = wrap16(ptr[i] - med); });
    return med;
}

int16_t minimum_filter_1d_selected(int16_t* ptr, uint16_t count, int16_t lowThreshold,
                                   int16_t highThreshold, const uint16_t* selection) {
    if (ptr == nullptr || selection == nullptr) return 0;
    bool any = false;
    int16_t lowest = 0;
    each_selected(selection, count, [&](uint16_t i) {
        if (!inside(ptr[i], lowThreshold, highThreshold)) return;
        if (!any || ptr[i] < lowest) lowest = ptr[i];
        any = true;
    });
    if (lowest != 0)
        each_selected(selection, count, [&](uint16_t i) { ptr[i] = wrap16(ptr[i] - lowest); });
    return lowest;
}
