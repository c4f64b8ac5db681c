// Swipe heuristics: a straight run from where the trajectory starts moving
// on, its straightness against the whole path, and its direction band.
#include "stroke_swipe.h"

#include <math.h>

namespace {

// Compared with the components of a unit normal, so a component near 1 means the line runs along
// the other axis. Up to 20 degrees off an axis counts as that axis and 25 to 65 degrees as a
// diagonal; the gaps between these bands give no swipe.
constexpr float kCos20 = 0.9396926f;
constexpr float kCos25 = 0.9063078f;
constexpr float kCos65 = 0.42261827f;
constexpr float kStraightness = 0.8f;

// The sums stand in the order GetEigen_2x2 reads them. last is the index of the newest joined
// point, or the start while count is 0.
struct Run {
    float sums[5];
    int count;
    int last;
};

float Px(const float* p, int i) {
    return p[2 * i];
}
float Py(const float* p, int i) {
    return p[2 * i + 1];
}

// Dot product of the segments i -> i + 1 and j -> j + 1.
float Turn(const float* p, int i, int j) {
    return (Px(p, i + 1) - Px(p, i)) * (Px(p, j + 1) - Px(p, j)) +
           (Py(p, i + 1) - Py(p, i)) * (Py(p, j + 1) - Py(p, j));
}

void Join(Run& r, const float* p, int i) {
    float x = Px(p, i);
    float y = Py(p, i);
    r.sums[0] += x;
    r.sums[1] += y;
    r.sums[2] += x * x;
    r.sums[3] += y * y;
    r.sums[4] += x * y;
    ++r.count;
    r.last = i;
}

// The straight run from `start`: it ends where a segment points backwards
// against the one two points earlier.
Run StraightRun(const float* p, int len, int start) {
    Run r = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 0, start};
    for (int i = start; i < start + 3 && i < len; ++i) Join(r, p, i);
    // The first three points join untested. With start 0, j = 0 compares segment 0 -> 1 with 2 ->
    // 3 before point 3 joins. A product of 0, from a right angle or a repeated point, does not end
    // the run.
    for (int j = start; j + 3 < len; ++j) {
        if (Turn(p, j, j + 2) < 0.0f) break;
        Join(r, p, j + 3);
    }
    return r;
}

// Steps 6 to 8 of the whole-trajectory test, for a run from `from` to `to`
// of straight distance squared d2.
uint8_t Direction(float* p, Run r, int from, int to, float d2, float linearity_thr) {
    float line[3] = {0.0f, 0.0f, 0.0f};
    if (r.count > 1) GetEigen_2x2(r.count, r.sums, line);
    float err = CalculateLineCost(p, 3, line);
    // Squares are compared to spare a root: at distance 100 and threshold 0.1 the error must stay
    // below 10. The negated form also rejects NaN.
    if (!(d2 * linearity_thr * linearity_thr > err * err)) return SWIPE_NONE;
    float dx = Px(p, to) - Px(p, from);
    float dy = Py(p, to) - Py(p, from);
    float a = fabsf(line[0]);
    float b = fabsf(line[1]);
    // line holds the normal, not the direction: a horizontal path has normal (0, 1), so a large b
    // means movement along x.
    if (b > kCos20) return dx > 0.0f ? SWIPE_X_GROWS : SWIPE_X_FALLS;
    if (a > kCos20) return dy > 0.0f ? SWIPE_Y_GROWS : SWIPE_Y_FALLS;
    if ((kCos65 < a && a < kCos25) || (kCos65 < b && b < kCos25)) {
        // The fitted line can be diagonal while the end points share an x or a y; then there is no
        // sign to pick a diagonal by.
        if (dx == 0.0f || dy == 0.0f) return SWIPE_NONE;
        if (dx > 0.0f) return dy > 0.0f ? SWIPE_XY_GROW : SWIPE_X_GROWS_Y_FALLS;
        return dy > 0.0f ? SWIPE_X_FALLS_Y_GROWS : SWIPE_XY_FALL;
    }
    return SWIPE_NONE;
}

float Dist2(const float* p, int i, int j) {
    float dx = Px(p, j) - Px(p, i);
    float dy = Py(p, j) - Py(p, i);
    return dx * dx + dy * dy;
}

}  // namespace

// Returns the first k whose segment and the next one have a positive dot product, and sums the
// segments before k in leading_dist. If there is none the result is len, which both swipe tests
// reject.
int32_t GetStartPos(float* pTrj, int32_t len, float& leading_dist) {
    leading_dist = 0.0f;
    if (len < 3) return 2;
    for (int32_t k = 0;; ++k) {
        if (Turn(pTrj, k, k + 1) > 0.0f) return k;
        leading_dist += sqrtf(Dist2(pTrj, k, k + 1));
        if (!(k + 3 < len)) return len;
    }
}

int32_t GetTrjLength(float* pTrj, int32_t idx_s, int32_t idx_e) {
    if (pTrj == nullptr || idx_e <= idx_s || idx_s < 0) return 0;
    float length = 0.0f;
    for (int32_t i = idx_s; i < idx_e; ++i) length += sqrtf(Dist2(pTrj, i, i + 1));
    return static_cast<int32_t>(length);
}

void GetEigen_2x2(int sample_num, float* statistics, float* param) {
    // param stays untouched here, so the caller has to preset it.
    if (sample_num < 2) return;
    const float m = static_cast<float>(sample_num);
    const float sx = statistics[0];
    const float sy = statistics[1];
    const float mx = sx / m;
    const float my = sy / m;
    const float sxx = (statistics[2] - sx * sx / m) / (m - 1.0f);
    const float syy = (statistics[3] - sy * sy / m) / (m - 1.0f);
    const float sxy = (statistics[4] - sx * sy / m) / (m - 1.0f);
    const float tr = sxx + syy;
    // Never negative in exact arithmetic; rounding may take it below 0.
    float disc = tr * tr - 4.0f * (sxx * syy - sxy * sxy);
    if (disc < 0.0f) disc = 0.0f;
    const float root = sqrtf(disc);
    const float l1 = (tr + root) / 2.0f;
    const float l2 = (tr - root) / 2.0f;
    // The eigenvalue of least spread belongs to the direction across the points, which is the
    // normal of the fitted line.
    const float lambda = fabsf(l1) < fabsf(l2) ? l1 : l2;
    const float ex = sxx - lambda;
    const float ey = syy - lambda;
    float a;
    float b;
    if (ex == 0.0f && ey == 0.0f) {
        a = 0.0f;
        b = 1.0f;
    } else {
        // Dividing by the larger difference avoids a zero divisor. For a horizontal run with sxx =
        // 10 and syy = sxy = 0, lambda is 0 and ex is 10, which gives (0, 1).
        if (fabsf(ex) > fabsf(ey)) {
            a = -sxy / ex;
            b = 1.0f;
        } else {
            a = 1.0f;
            b = -sxy / ey;
        }
        float norm = sqrtf(a * a + b * b);
        a /= norm;
        b /= norm;
    }
    if (lambda < 0.0f) {
        a = -a;
        b = -b;
    }
    param[0] = a;
    param[1] = b;
    param[2] = -(a * mx + b * my);
}

float CalculateLineCost(float* pos, int cnt, float* l_param) {
    float worst = 0.0f;
    for (int i = 0; i < cnt; ++i) {
        float r = fabsf(l_param[0] * Px(pos, i) + l_param[1] * Py(pos, i) + l_param[2]);
        if (r > worst) worst = r;
    }
    return worst;
}

uint8_t Trj_Swipe(float* pTrj, int32_t len, float linearity_thr, float min_swipe_len) {
    (void)min_swipe_len;
    if (pTrj == nullptr || len <= 4) return SWIPE_NONE;
    float leading;
    const int32_t start = GetStartPos(pTrj, len, leading);
    if (start > len / 2) return SWIPE_NONE;
    const Run run = StraightRun(pTrj, len, start);
    const int32_t end = len - 1;
    const float trailing = static_cast<float>(GetTrjLength(pTrj, run.last, end));
    const float d2 = Dist2(pTrj, start, end);
    // With no leading part, a distance of 100 and 20 trailing units give 0.8 * 120 = 96 and pass;
    // 30 trailing units give 104 and fail.
    const float path = kStraightness * (leading + sqrtf(d2) + trailing);
    if (!(d2 > path * path)) return SWIPE_NONE;
    return Direction(pTrj, run, start, end, d2, linearity_thr);
}

uint8_t Trj_Swipe_MultipleSearch(float* pTrj, int32_t len, float linearity_thr,
                                 float min_swipe_len) {
    (void)min_swipe_len;
    if (pTrj == nullptr || len <= 0) return SWIPE_NONE;
    const float total = static_cast<float>(GetTrjLength(pTrj, 0, len - 1));
    const float bar = kStraightness * total;
    float skipped = 0.0f;
    int32_t base = 0;
    while (base < len) {
        float leading;
        // The search runs on the tail of the list, two floats per point, so its result is relative
        // to base.
        const int32_t start = base + GetStartPos(pTrj + 2 * base, len - base, leading);
        skipped += leading;
        // skipped adds up over the rounds: on a path of 100 the search gives up once more than a
        // third was spent before runs.
        if (len - start < 5 || 3.0f * skipped > total) return SWIPE_NONE;
        const Run run = StraightRun(pTrj, len, start);
        const float d2 = Dist2(pTrj, start, run.last);
        if (d2 > bar * bar) {
            uint8_t code = Direction(pTrj, run, start, run.last, d2, linearity_thr);
            if (code != SWIPE_NONE) return code;
        }
        // run.last is never below start, so base grows each round and the loop ends.
        base = run.last + 1;
    }
    return SWIPE_NONE;
}
