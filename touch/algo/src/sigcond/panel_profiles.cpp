// Panel profiles. Each replaces some of the default signal-conditioning
// hooks for one panel and sensor stack; the numbers in them are the tuning of
// that stack.
#include "algo/panel_profiles.h"

#include <math.h>
#include <string.h>

#include "algo/image_utils.h"
#include "algo/normalization.h"
#include "algo/vrex_internal.h"

namespace {

// Scores travel as uint16_t but stop at the int16_t maximum, so they stay positive when held in a
// signed 16-bit value.
constexpr int32_t kMaxScore = 32767;
constexpr int kScoreDivider = 8;
constexpr int kMaxLines = VREX_MAX_TX_LINES;
constexpr int kMaxCols = VREX_MAX_RX_LINES;

// Keeps the low 16 bits, so 40000 becomes -25536. The difference of two int16_t samples can leave
// the 16-bit range, and this wraps it rather than clamping as sat16 does.
inline int16_t wrap16(int32_t v) {
    return static_cast<int16_t>(v);
}

inline int16_t sat16(double v) {
    return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : (v < INT16_MIN ? INT16_MIN : v));
}

inline int iabs(int v) {
    return v < 0 ? -v : v;
}

// These limits also size the static work tables and the local column buffer, so image functions
// must pass this check before indexing them.
bool fits(int row, int col) {
    return row > 0 && col > 0 && row <= kMaxLines && col <= kMaxCols;
}

// Copy of the image (normalized when the panel asks for it) into the row
// scratch, the differential scratch cleared.
void prepare(const int16_t* img, int16_t* rd, int16_t* d, int P,
             const signal_conditioning_instance_type* handle) {
    // The difference passes leave some lines and columns of d unwritten. Without this clear they
    // would carry old values into the golden subtraction and the score.
    memset(d, 0, static_cast<size_t>(P) * sizeof(int16_t));
    memcpy(rd, img, static_cast<size_t>(P) * sizeof(int16_t));
    const vrex_normalization_type* norm = handle != nullptr ? &handle->imageNormalization : nullptr;
    // The 0 means no signal gain, so only the per-pixel gains are applied to the copy. The
    // caller's image stays as it was.
    if (norm != nullptr && norm->enableCompatibilityMode)
        vrex_normalization_normalize_delta(norm, rd, 0);
}

const vrex_normalization_type* norm_of(const signal_conditioning_instance_type* handle) {
    return handle != nullptr ? &handle->imageNormalization : nullptr;
}

// Divides one differential entry by 8, writes it back, and scores it.
int32_t score_entry(int16_t* e, int pthd, int nthd) {
    // Thresholds apply after the division. With limits 30 and -30, an entry of 400 becomes 50 and
    // scores 50, and -400 becomes -50 and also scores 50. The upper limit is exclusive and the
    // lower inclusive: 240 scores nothing, -240 scores 30.
    const int x = *e / kScoreDivider;
    *e = wrap16(x);
    if (x > pthd) return x;
    if (x <= nthd) return -x;
    return 0;
}

uint16_t cap_score(int64_t s) {
    return static_cast<uint16_t>(s > kMaxScore ? kMaxScore : (s < 0 ? 0 : s));
}

// Vertical then horizontal differences over the first row - 1 lines.
void adjacent_differences(int16_t* rd, int16_t* d, int row, int col) {
    // Works in place because k rises: rd[k + col] is still the original sample when it is read.
    // Taking the column difference afterwards cancels offsets common to a whole line or column:
    // 10, 12 above 7, 9 gives 3, 3 and then 0.
    for (int k = 0; k + col < row * col; ++k) rd[k] = wrap16(rd[k] - rd[k + col]);
    for (int r = 0; r + 1 < row; ++r)
        for (int c = 0; c + 1 < col; ++c)
            d[r * col + c] = wrap16(rd[r * col + c] - rd[r * col + c + 1]);
}

uint16_t score_all(int16_t* d, int row, int col, int pthd, int nthd) {
    int64_t s = 0;
    // Covers the row - 1 differential lines, including the last column, which adjacent_differences
    // does not write. Every visited entry is left divided by 8.
    for (int k = 0; k < (row - 1) * col; ++k) s += score_entry(&d[k], pthd, nthd);
    return cap_score(s);
}

// Counts frames in which the same pixel stays the suspicious minimum.
struct StuckState {
    uint16_t count = 0;
    // -1 means no candidate yet, so the next step accepts any location. The index is held in 16
    // bits and must fit there to compare equal to m again.
    int16_t prevminloc = -1;

    // Remembers m but does not count the current frame. With a limit of 3, a reset at m is
    // followed by three matching steps before step returns 1.
    int16_t reset(int m) {
        count = 0;
        prevminloc = static_cast<int16_t>(m);
        return 0;
    }
    // 1 once the count reaches limit; `more` is what the last frame needs too.
    int16_t step(int m, uint16_t limit, bool more = true) {
        // A minimum that moves starts the count over from its new place.
        if (prevminloc != -1 && prevminloc != m) return reset(m);
        prevminloc = static_cast<int16_t>(m);
        // The count stops at its maximum instead of wrapping, because frames where `more` is false
        // keep counting. The first later frame with `more` true can then report at once.
        if (count < UINT16_MAX) ++count;
        if (count < limit || !more) return 0;
        prevminloc = -1;
        count = 0;
        return 1;
    }
};

// Each stuck check keeps its own state here between frames, shared by all callers of that check.
StuckState g_stuck1, g_stuck2, g_stuck3;

struct Extremes {
    int16_t max = 0, min = 0;
    int m = 0, rm = 0, cm = 0;
};

Extremes extremes(const int16_t* img) {
    Extremes e;
    const int cols = touch_runtime.Col;
    uint32_t pMax = 0, pMin = 0;
    Find_Max_Min(img, touch_runtime.PixelNum, &e.max, &e.min, &pMax, &pMin);
    e.m = static_cast<int>(pMin);
    e.rm = cols != 0 ? e.m / cols : 0;
    e.cm = cols != 0 ? e.m % cols : 0;
    return e;
}

bool on_border(const Extremes& e) {
    return e.rm == 0 || e.rm == touch_runtime.Row - 1 || e.cm == 0 || e.cm == touch_runtime.Col - 1;
}

// A dip with no touch: both panels 2 and 3 test it the same way.
bool untouched_dip(const Extremes& e, const vrex_config_type* config) {
    // Either pair of limits is enough: the runtime thresholds, or the configured finger threshold
    // used with both signs. Each asks for a low maximum together with a deep minimum.
    const touch_runtime_type& tr = touch_runtime;
    if (e.max < tr.pthd && e.min < tr.nthd) return true;
    const int thr = config->touchDetection.fingerDetectionThreshold;
    return e.max < thr && e.min < -thr;
}

// Bezel-filter state of panel 179, rebuilt at pixel (0, 0).
int32_t sum_high, sum_high_bottom, sum_low, sum_all_col_0;
// -1 means that no row crossed the threshold.
int32_t overThreshold_high = -1, overThreshold_high_bottom = -1, overThreshold_low = -1;
constexpr int32_t factor_high[14] = {80, 50, 30, 32, 36, 36, 40, 9, 32, 42, 13, 46, 68, 50};
constexpr int32_t factor_low[11] = {104, 78, 81, 89, 94, 74, 61, 52, 50, 55, 78};
constexpr int kTopRows = 14;  // rows of factor_high

// Factors are in 1/256 units: 80 with a sum of 1000 gives 80000 >> 8 = 312. A negative result
// becomes 0, so a negative sum yields no correction.
int32_t scaled(int32_t f, int32_t sum) {
    const int32_t v = (f * sum) >> 8;
    return v > 0 ? v : 0;
}

// Signature boost work tables.
bool g_contact[2][kMaxCols];
int16_t g_rowHi[kMaxLines];

}  // namespace

// The steps are copy, differences, golden subtraction, then scoring, and the golden table must be
// subtracted before score_entry divides by 8. An image under 4 lines or columns returns 0, though
// rd and d have been written by then.
uint16_t profile1_score_baseline(int16_t* img, int16_t* rd, int16_t* d, uint16_t row, uint16_t col,
                                 int16_t pthd, int16_t nthd,
                                 signal_conditioning_instance_type* handle, uint16_t*, uint32_t*) {
    if (img == nullptr || rd == nullptr || d == nullptr || !fits(row, col)) return 0;
    prepare(img, rd, d, row * col, handle);
    adjacent_differences(rd, d, row, col);
    vrex_normalization_normalize_differential(norm_of(handle), d);
    if (row < 4 || col < 4) return 0;
    int64_t s = 0;
    // The bounds leave out the first and last valid differential line and column.
    for (int r = 1; r <= row - 3; ++r)
        for (int c = 1; c <= col - 3; ++c) {
            // Called before the notch test because it also writes the divided value back, so notch
            // entries are scaled like their neighbours but stay out of the sum.
            const int32_t v = score_entry(&d[r * col + c], pthd, nthd);
            if (r == 1 && (c == 6 || c == col / 2)) continue;  // the notch
            s += v;
        }
    return cap_score(s);
}

uint16_t profile2_score_baseline(int16_t* img, int16_t* rd, int16_t* d, uint16_t row, uint16_t col,
                                 int16_t pthd, int16_t nthd,
                                 signal_conditioning_instance_type* handle, uint16_t*, uint32_t*) {
    if (img == nullptr || rd == nullptr || d == nullptr || !fits(row, col) || row < 2) return 0;
    prepare(img, rd, d, row * col, handle);
    adjacent_differences(rd, d, row, col);
    vrex_normalization_normalize_differential(norm_of(handle), d);
    // The outer lines are cleared after the golden subtraction, which would otherwise put non-zero
    // values back into them. With two lines, both clears hit the same one.
    memset(d, 0, static_cast<size_t>(col) * sizeof(int16_t));
    memset(d + (row - 2) * col, 0, static_cast<size_t>(col) * sizeof(int16_t));
    // Entries this stack always disturbs.
    static constexpr int kCleared[][2] = {{1, 0},  {8, 0},  {8, 1},  {9, 0},  {9, 1}, {9, 2},
                                          {10, 0}, {10, 1}, {10, 2}, {11, 0}, {11, 1}};
    // The list has fixed positions, so entries outside a smaller panel's differential are skipped.
    for (const auto& rc : kCleared)
        if (rc[0] < row - 1 && rc[1] < col) d[rc[0] * col + rc[1]] = 0;
    if (row >= 3) d[(row - 3) * col] = 0;
    return score_all(d, row, col, pthd, nthd);
}

uint16_t profile3_score_baseline(int16_t* img, int16_t* rd, int16_t* d, uint16_t row, uint16_t col,
                                 int16_t pthd, int16_t nthd,
                                 signal_conditioning_instance_type* handle, uint16_t*, uint32_t*) {
    if (img == nullptr || rd == nullptr || d == nullptr || !fits(row, col) || row < 2) return 0;
    prepare(img, rd, d, row * col, handle);
    // Vertical differences from line 1 on; then differences two columns apart.
    for (int k = col; k < col + (row - 2) * col - 1; ++k) rd[k] = wrap16(rd[k] - rd[k + col]);
    // Reads up to column col - 2: with 10 columns, c stops at 6 and is paired with column 8.
    // Column 9 and the outer lines take no part in these differences.
    for (int r = 1; r <= row - 3; ++r)
        for (int c = 0; c < col - 3; ++c)
            d[r * col + c] = wrap16(rd[r * col + c] - rd[r * col + c + 2]);
    vrex_normalization_normalize_differential(norm_of(handle), d);
    return score_all(d, row, col, pthd, nthd);
}

// Watches for a dip that stays on the border or at the notch, the places profile1_score_baseline
// leaves out of its sum. A frame that fails a test resets the count, so the qualifying frames must
// be consecutive.
int16_t profile1_check_stuck_baseline(const int16_t* img, const vrex_config_type* config) {
    if (img == nullptr || config == nullptr) return 0;
    const Extremes e = extremes(img);
    const int pk = config->touchDetection.fingerMinPk;
    if (!(e.max < pk && e.min < -pk)) return g_stuck1.reset(e.m);
    const bool notch = e.rm == 1 && (e.cm == 6 || e.cm == touch_runtime.Col / 2);
    if (!on_border(e) && !notch) return g_stuck1.reset(e.m);
    return g_stuck1.step(e.m, config->baselineProcess.stuckFrameCount);
}

int16_t profile2_check_stuck_baseline(const int16_t* img, const vrex_config_type* config) {
    if (img == nullptr || config == nullptr) return 0;
    const touch_runtime_type& tr = touch_runtime;
    const Extremes e = extremes(img);
    // Water counts as a disqualifying frame, as does a touch. The reset still records the current
    // minimum, so counting can begin on the next good frame.
    if (!untouched_dip(e, config) || tr.water_flag != NO_WATER) return g_stuck2.reset(e.m);
    if (!(tr.ThreshVal > static_cast<int>(tr.Max_Pixel) && tr.GripIndicator == 0) || !on_border(e))
        return g_stuck2.reset(e.m);
    return g_stuck2.step(e.m, config->baselineProcess.stuckFrameCount);
}

int16_t profile3_check_stuck_baseline(const int16_t* img, const vrex_config_type* config) {
    if (img == nullptr || config == nullptr) return 0;
    const touch_runtime_type& tr = touch_runtime;
    // Clears the location as well as the count, unlike reset, so nothing seen before a baseline
    // reset can match afterwards.
    if (tr.FrameAfterBaselineReset <= 2) g_stuck3 = StuckState{};
    const Extremes e = extremes(img);
    if (!untouched_dip(e, config) || tr.GripIndicator != 0) return g_stuck3.reset(e.m);
    // This is the same flag bit that profile1_baseline_negative_control reports.
    if ((tr.BaselineControlFlag & 2) != 0 || !on_border(e)) return g_stuck3.reset(e.m);
    // The last frame also needs the score to have settled where it started.
    const int s = tr.Baseline_Score - tr.Curr_Baseline_Score;
    const vrex_config_baseline_process_type& bp = config->baselineProcess;
    // With tolerances of -20 and 20, a starting score of 300, a current one of 290 and a minimum
    // of 250 pass: the difference is 10, and 290 is below 300. An unsettled frame delays the
    // report but does not reset the count.
    const bool settled = bp.scoreNegativeTolerance <= s && s <= bp.scorePositiveTolerance &&
                         tr.Curr_Baseline_Score < tr.Baseline_Score_Min + 50;
    return g_stuck3.step(e.m, bp.stuckFrameCount, settled);
}

void profile1_interpolate_notch(int16_t* img) {
    const int cols = touch_runtime.Col, rows = touch_runtime.Row;
    // Three columns are the fewest for which the middle one has a neighbour on both sides.
    if (img == nullptr || cols < 3 || rows < 2) return;
    const int h = cols / 2;
    for (int r = 0; r < 2; ++r) {
        // The centre pixel of the first two lines becomes the mean of its side neighbours, with
        // positive halves rounded up: 10 and 13 give 12.
        const double a = img[r * cols + h - 1], b = img[r * cols + h + 1];
        img[r * cols + h] = sat16(trunc(a + (b - a) * 0.5 + 0.5));
    }
}

int16_t profile1_suppress_edge_noise(int16_t* img, uint16_t row, uint16_t col) {
    if (img == nullptr || !fits(row, col) || col < 2) return 0;
    constexpr int kLow = 10, kModerate = 100, kHigh = 150, kStep = 30, kMinCount = 12;
    auto moderate = [](int v) { return iabs(v) >= kLow && iabs(v) <= kModerate; };
    int left = 0, right = 0;
    for (int r = 0; r < row; ++r) {
        left += moderate(img[r * col]) ? 1 : 0;
        right += moderate(img[r * col + col - 1]) ? 1 : 0;
    }
    // More than 12 moderate samples on either edge are needed, and then both edges are filtered. A
    // panel of 12 lines or fewer therefore never gets past this test.
    if (left <= kMinCount && right <= kMinCount) return 0;
    auto edge = [&](int c, int neighbour) {
        // Runs downwards in place, so the line above is compared after its own adjustment while
        // the line below is still raw. A raw 120 above may already be 90 and no longer exceed a
        // limit of 100.
        for (int r = 0; r < row; ++r) {
            int16_t& v = img[r * col + c];
            const int16_t entry = v;
            if (v >= kLow && v <= kHigh) v = wrap16(v - kStep);
            if (r > 0 && img[(r - 1) * col + c] > neighbour) v = entry;
            if (r + 1 < row && img[(r + 1) * col + c] > neighbour) v = wrap16(v + kStep);
        }
    };
    edge(0, kModerate);
    // The right edge needs a stronger neighbour, above 150 instead of 100, before a sample is
    // spared.
    edge(col - 1, kHigh);
    return 1;
}

// Returns 2 or 0, not 1, so the result should be tested for non-zero.
uint16_t profile1_baseline_negative_control(void) {
    return touch_runtime.BaselineControlFlag & 2;
}

// Returns the correction for one pixel, or 0 for none, and does not change the image. Each frame
// has to start with a call for pixel (0, 0), because the sums and crossing rows for the other
// pixels are gathered there.
int profile179_self_cap_bezel_filter(int r, int c, const int16_t* img, int16_t threshold) {
    const int rows = touch_runtime.Row, cols = touch_runtime.Col;
    if (img == nullptr || r < 0 || c < 0 || r >= rows || c >= cols) return 0;
    auto px = [&](int rr, int cc) { return static_cast<int32_t>(img[rr * cols + cc]); };
    if (r == 0 && c == 0) {
        sum_high = sum_high_bottom = sum_low = sum_all_col_0 = 0;
        overThreshold_high = overThreshold_high_bottom = overThreshold_low = -1;
        for (int rr = 0; rr < rows; ++rr) {
            sum_high += px(rr, cols - 1);
            if (overThreshold_high < 0 && px(rr, cols - 1) > threshold) overThreshold_high = rr;
        }
        // The rows below the top table get their own sum and first crossings, which serve as the
        // reference for correcting rows further up.
        for (int rr = kTopRows; rr < rows; ++rr) {
            sum_high_bottom += px(rr, cols - 1);
            if (overThreshold_high_bottom < 0 && px(rr, cols - 1) > threshold)
                overThreshold_high_bottom = rr;
            if (overThreshold_low < 0 && px(rr, 0) > threshold) overThreshold_low = rr;
        }
        if (overThreshold_low >= 0)
            for (int rr = overThreshold_low; rr < rows; ++rr) sum_low += px(rr, 0);
        // Combines the low sum with only those top-row samples that exceed the threshold, so quiet
        // top samples add nothing.
        sum_all_col_0 = sum_low;
        for (int rr = 0; rr < kTopRows && rr < rows; ++rr)
            if (px(rr, 0) > threshold) sum_all_col_0 += px(rr, 0);
    }
    if (r < kTopRows) {
        const int32_t f = factor_high[r];
        // The pixel must lie at least two rows above the first crossing: a crossing at row 9
        // admits rows 0 to 7.
        if (overThreshold_high >= 0 && r < overThreshold_high - 1 && sum_high >= 1) {
            if (c >= cols - 2) {
                // Both of the last two columns use the last column's sample. When it is not
                // positive, the last column falls back to the bottom sum and the one before it
                // goes on to the column tests below.
                const int32_t s = px(r, cols - 1);
                if (s > 0) return sum_high > 2000 ? s : scaled(f, sum_high);
                if (c == cols - 1) return scaled(f, sum_high_bottom);
            }
        } else if (c == cols - 1) {
            return scaled(f, sum_high_bottom);
        }
    }
    // Rows past the low table have no factor of their own.
    if (sum_low > 0 && r >= kTopRows && r - kTopRows < 11 && c == 0 && r < overThreshold_low &&
        px(r, c) > 0)
        return scaled(factor_low[r - kTopRows], sum_low);
    // Reached only when no earlier case returned. A sum of 1400 gives 1400 * 75 / 3500 = 30 for
    // either of the first two columns.
    if (c <= 1 && sum_all_col_0 > 1000) return sum_all_col_0 * 75 / 3500;
    return 0;
}

int16_t profile179_suppress_edge_noise(int16_t* img, uint16_t row, uint16_t col) {
    // Three columns are needed because the filter reads two columns inwards from each edge.
    if (img == nullptr || !fits(row, col) || col < 3) return 0;
    constexpr int kStrong = 550;
    const int thresh = touch_runtime.ThreshVal;
    // step points inwards: 1 from the left edge, -1 from the right.
    auto filter_edge = [&](int c, int step) {
        int strong = 0;
        for (int r = 0; r < row; ++r) strong += img[r * col + c] >= kStrong ? 1 : 0;
        // A single strong sample is not enough; the edge column must hold at least two before any
        // of it is changed.
        if (strong < 2) return;
        for (int r = 0; r < row; ++r) {
            const int e = img[r * col + c];
            if (e < thresh || e >= kStrong) continue;
            // Samples directly above or below a strong one are kept as they are.
            if ((r > 0 && img[(r - 1) * col + c] > kStrong) ||
                (r + 1 < row && img[(r + 1) * col + c] > kStrong))
                continue;
            const int p = img[r * col + c + step], q = img[r * col + c + 2 * step];
            // The edge sample takes its inner neighbour's value in two cases. 400 beside 90 is
            // replaced because 90 is under a quarter of it. 400 beside 300 is replaced only if the
            // next column in is at least 550, so that the neighbour is a dip between them.
            if (p < (e >> 2) || (p < e && q > kStrong - 1 && q > p)) img[r * col + c] = wrap16(p);
        }
    };
    filter_edge(0, 1);
    filter_edge(col - 1, -1);
    // The result is 0 whether or not samples were replaced.
    return 0;
}

// img must hold rowBscan background lines directly after its row * col samples, while boost and s2
// need row * col entries each. The image is rewritten in place, with s2 holding the filtered
// samples and boost the added part.
int16_t boost_signal_by_signature(int16_t* img, uint16_t row, uint16_t col, uint16_t rowBscan,
                                  int16_t* boost, int16_t* s2) {
    if (img == nullptr || boost == nullptr || s2 == nullptr || !fits(row, col)) return 0;
    constexpr int kNoiseRange = 175, kCommonSpan = 10, kReverse = -41, kContact = 39,
                  kMinBoost = 40;
    const int P = row * col;
    memset(boost, 0, static_cast<size_t>(P) * sizeof(int16_t));
    // Contact columns from the background lines, even and odd lines apart.
    bool any = false;
    for (int parity = 0; parity < 2; ++parity)
        for (int c = 0; c < col; ++c) {
            // If there is no line of this parity, hi stays below lo and the column is not a
            // contact.
            int hi = INT16_MIN, lo = INT16_MAX;
            for (int b = parity; b < rowBscan; b += 2) {
                const int v = img[P + b * col + c];
                hi = v > hi ? v : hi;
                lo = v < lo ? v : lo;
            }
            g_contact[parity][c] = hi >= lo && hi - lo > kNoiseRange;
            any = any || g_contact[parity][c];
        }
    // Without a contact column the image is left untouched and boost is all zero.
    if (!any) return 0;
    // Row common mode, with the touch's own samples left out of it.
    for (int r = 0; r < row; ++r) {
        const int16_t* x = img + r * col;
        int16_t hi = 0, lo = 0;
        Find_Max_Min(x, col, &hi, &lo, nullptr, nullptr);
        int med = median_quickselect(x, col);
        const int mid = (hi + lo) / 2;
        // A median far from the midpoint of the extremes marks a lopsided row, as a touch
        // produces.
        const int span = iabs(mid - med);
        if (span >= kCommonSpan) {
            // far is the distance from the median to the nearer extreme. For a median of 10 with
            // extremes 0 and 200, span is 90 and far is 10, so samples below 100 are kept and the
            // median is taken again without the peak.
            const int far = med > mid ? hi - med : med - lo;
            const int t = span > far ? span : far;
            int16_t near[kMaxCols];
            int k = 0;
            for (int c = 0; c < col; ++c)
                if (iabs(x[c] - med) < t) near[k++] = x[c];
            if (k > 0) med = median_quickselect(near, static_cast<uint32_t>(k));
        }
        for (int c = 0; c < col; ++c) {
            const int16_t d = wrap16(x[c] - med);
            // Strong negative samples are turned positive, so -60 becomes 60 and can count as
            // signal, while -40 stays negative.
            s2[r * col + c] = d <= kReverse ? wrap16(-d) : d;
        }
    }
    // Low pass along each column, from the unfiltered neighbours.
    memset(g_rowHi, 0, sizeof(g_rowHi));
    for (int c = 0; c < col; ++c) {
        // above keeps the unfiltered sample, since the s2 entry in the previous line has been
        // overwritten. The weights are 1, 2, 1 over 4: a lone 40 between zeros becomes 20. The
        // first and last lines are not filtered.
        int16_t above = s2[c];
        for (int r = 1; r + 1 < row; ++r) {
            const int16_t here = s2[r * col + c];
            s2[r * col + c] = wrap16((2 * here + above + s2[(r + 1) * col + c]) / 4);
            above = here;
        }
    }
    for (int r = 1; r + 1 < row; ++r) {
        int16_t hi = 0;
        for (int c = 0; c < col; ++c) hi = s2[r * col + c] > hi ? s2[r * col + c] : hi;
        g_rowHi[r - 1] = hi;
    }
    for (int r = 0; r < row; ++r) {
        int16_t* out = img + r * col;
        const int16_t* f = s2 + r * col;
        if (g_rowHi[r] <= kContact) {
            memcpy(out, f, static_cast<size_t>(col) * sizeof(int16_t));
            continue;
        }
        // The upper half of the panel uses the contacts from even background lines and the lower
        // half those from odd ones: with 10 rows, rows 0 to 4 take the even set.
        const bool* contact = g_contact[2 * r < row ? 0 : 1];
        int32_t pos = 0, neg = 0;
        for (int c = 0; c < col; ++c) {
            if (contact[c] || f[c] > kContact) {
                boost[r * col + c] = f[c];
                pos += f[c];
            } else {
                // Sums the original image samples, not the filtered ones, so out must not be
                // written until this loop has finished.
                neg += out[c];
            }
        }
        if (pos > kMinBoost && neg != 0) {
            // The scale has 4 fractional bits. With neg = -300 and pos = 600 it is 8, or one half,
            // so a boost of 100 adds 50. The test on pos above also rules out a zero divisor.
            const int32_t scale = (neg < 0 ? -neg : neg) * 16 / pos;
            for (int c = 0; c < col; ++c) {
                int16_t& b = boost[r * col + c];
                // 64 bits: the scale of a row whose other samples sum far
                // below zero, times a boost, passes 32.
                if (b > 0) b = static_cast<int16_t>((int64_t{b} * scale) >> 4);
                out[c] = wrap16(f[c] + b);
            }
        } else {
            memcpy(out, f, static_cast<size_t>(col) * sizeof(int16_t));
        }
    }
    return 0;
}

// Expects row 0 to be corrected before the column tails, since the tail pass looks for its peaks
// in the corrected samples.
int16_t profile_filter_after_median(int16_t* img, uint16_t row, uint16_t col) {
    if (img == nullptr || !fits(row, col)) return 0;
    constexpr int kLeftEnd = 6, kRightStart = 9, kCrosstalk = 50, kPeak = 200, kTail = 79, kGap = 3;
    auto clamp0 = [](int v) { return wrap16(v < 0 ? 0 : v); };
    // Row 0 crosstalk, from the centre outwards.
    for (int c = (kLeftEnd < col ? kLeftEnd : col - 1); c >= 0; --c) {
        int sum = 0;
        // Each sample to the right takes off a fiftieth of itself, so 500 removes 10 and anything
        // under 50 removes nothing. Going outwards means that columns nearer the centre are
        // already corrected when they are summed.
        for (int k = c + 1; k < col; ++k) sum += img[k] / kCrosstalk;
        img[c] = clamp0(img[c] - sum);
    }
    // Mirrors the left pass and must follow it, because it sums the corrected left columns.
    // Columns between the two ranges are read but not changed.
    for (int c = kRightStart; c < col; ++c) {
        int sum = 0;
        for (int k = 0; k < c; ++k) sum += img[k] / kCrosstalk;
        img[c] = clamp0(img[c] - sum);
    }
    // Column tails far from a strong peak.
    for (int c = 0; c < col; ++c) {
        // The strict comparison keeps the topmost row when several share the peak value.
        int peak = INT16_MIN, at = 0;
        for (int r = 0; r < row; ++r)
            if (img[r * col + c] > peak) {
                peak = img[r * col + c];
                at = r;
            }
        if (peak <= kPeak) continue;
        for (int r = 0; r < row; ++r) {
            const int dist = iabs(r - at);
            int16_t& v = img[r * col + c];
            // Samples within two rows of the peak, or above 79, count as part of the touch and are
            // kept.
            if (dist < kGap || v > kTail) continue;
            // The share taken falls with distance, from 2 percent of the peak by 0.07 percent per
            // row. A peak of 1000 five rows away takes 16.5, so 60 becomes 43. Beyond 28 rows the
            // amount turns negative, and the test below keeps it from raising the sample.
            const double amount = peak * (0.02 - 0.0007 * dist);
            if (amount > 0) v = clamp0(static_cast<int>(v - amount));
        }
    }
    // 1 means the filter ran, even if no sample changed; 0 means the input was rejected.
    return 1;
}
