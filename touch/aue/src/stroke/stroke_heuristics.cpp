// Geometric confirmation of a built-in candidate: a few points of the scaled
// trajectory must lie where the symbol's shape puts them.
#define TOUCH_LOG_TAG "[AUE_UIMG] : "

#include <math.h>

#include "common/touch_log.h"
#include "stroke_detector.h"

namespace {

struct Pt {
    float x;
    float y;
};

float Dist(Pt a, Pt b) {
    return sqrtf((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

}  // namespace

int GestureDetectorTrajectory::EvalHeuristicaly(int nBestMatch, float* CoordTraj, int nLength) {
    (void)CoordTraj;  // the rules read the detector's own current trajectory
    const int n = nLength;
    const bool model = nBestMatch >= 0 && nBestMatch < STROKE_BUILTIN_MODELS;
    // The named points must lie within the trajectory the detector holds.
    if (n < 1 || n > STROKE_DETECTOR_MAX_VALUES / 2) return model ? -1 : nBestMatch;

    const float* t = m_vectCurrentTraj;
    auto point = [t](int i) { return Pt{t[2 * i], t[2 * i + 1]}; };
    const int h = (n - 1) / 2;
    const Pt b = point(0);
    const Pt e = point(n - 1);
    const Pt m = point(n / 2);
    const Pt q = point((h + n) / 2);
    const Pt o = point((h + n) / 2 + (n - 1) / 8);
    // The centroid and the deviation count only for the rules that read them.
    const bool circleRule = nBestMatch == 7 || nBestMatch == 10;
    Pt g = {0.0f, 0.0f};
    int deviations = 0;
    if (circleRule || nBestMatch == 4) {
        for (int i = 0; i < n; ++i) {
            g.x += t[2 * i];
            g.y += t[2 * i + 1];
        }
        g.x /= static_cast<float>(n);
        g.y /= static_cast<float>(n);
    }
    if (circleRule) {
        for (int i = 0; i < n; ++i) {
            float d = Dist(point(i), g);
            if (d > 0.55 || d < 0.2) ++deviations;
        }
    }

    const float v = t[h];
    TLOG(TOUCH_LOG_MED, "SUMSUM: %f",
         static_cast<double>((v - b.x) + (m.x - v) + (q.x - m.x) + (e.x - q.x)));
    if (!model) return nBestMatch;

    const float dxBE = e.x - b.x;
    const float dyBE = e.y - b.y;
    const bool circle = circleRule && deviations < static_cast<int>(0.3 * n) && fabsf(dyBE) < 0.6 &&
                        fabsf(dxBE) < 0.6;
    bool holds = false;
    switch (nBestMatch) {
        case 0:  // C
            holds = dyBE >= 0.3 && fabsf(dxBE) <= 0.5;
            break;
        case 1:  // E
            holds = e.y > b.y && e.x > m.x && dxBE >= 0.2;
            break;
        case 2:  // M
            holds = m.x > b.x && e.x > m.x && e.y > 0.5 && b.y < 0.5 && dyBE > 0.1;
            break;
        case 3:  // M
            holds =
                m.x > b.x && e.x > m.x && fabsf(dyBE) < 0.5 && e.x - m.x > 0.2 && m.x - b.x > 0.2;
            break;
        case 4:  // S
            holds = b.x > e.x + 0.2 && o.y > m.y && q.x > e.x && e.y > b.y + 0.3 && e.y > 0.3 &&
                    fabsf(Dist(b, g) - Dist(e, g)) < 0.5;
            break;
        case 5:  // Z
            holds = dxBE > 0.5 && e.y > b.y + 0.5;
            break;
        case 6:  // V, left to right
            holds = dxBE > 0.9 && fabsf(dyBE) < 0.7;
            break;
        case 7:  // circle
        case 10:
            holds = circle;
            break;
        case 8:  // W, left to right
            holds = dxBE > 0.5 && fabsf(dyBE) < 0.6 && e.x >= m.x + 0.2 && b.y < 0.5 &&
                    m.x >= b.x + 0.2 && e.y < 0.5;
            break;
        case 9:  // V, right to left
            holds = b.x - e.x > 0.9 && fabsf(dyBE) < 0.7;
            break;
        case 11:  // W, right to left
            holds = b.x - e.x > 0.5 && fabsf(dyBE) < 0.4 && b.x >= m.x + 0.2 && e.y < 0.5 &&
                    b.y < 0.5 && m.x >= e.x + 0.2;
            break;
        default:
            break;
    }
    return holds ? nBestMatch : -1;
}
