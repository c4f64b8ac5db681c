// The oriented box around the finger segments of one frame.
#include <math.h>

#include "common/touch_log.h"
#include "mfd.h"

// Turns the finger segments of one frame into one rotated rectangle in pixels. Each segment is
// scaled and widened to a rectangle of its own, and a lone finger's rectangle is passed on as it
// stands. For more fingers a mean direction is chosen, the corners are projected on axes across
// and along it, and the extremes are rotated back. Nothing is kept between calls.
#define TOUCH_LOG_TAG "[AUE] : "

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rect {
    MFD_sPos ul, ur, lr, ll;
};

// A rectangle around the segment, a third as wide as it is long.
Rect fingerRect(const MFD_sFinger& f, float sx, float sy) {
    float x0 = f.asFingerCenterEnds[0].nX * sx;
    float y0 = f.asFingerCenterEnds[0].nY * sy;
    float x1 = f.asFingerCenterEnds[1].nX * sx;
    float y1 = f.asFingerCenterEnds[1].nY * sy;
    float len = sqrtf((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    float w = len / 3.0f;
    Rect r{};
    // A level segment is handled apart because the slope below divides by the y difference. A
    // segment of no length also ends here, as four equal corners.
    if (y0 == y1) {
        float xl = fminf(x0, x1);
        float xr = fmaxf(x0, x1);
        float top = static_cast<float>(static_cast<double>(y0) + w / 2.0);
        float bottom = static_cast<float>(static_cast<double>(y0) - w / 2.0);
        r.ul = {xl, top};
        r.ur = {xr, top};
        r.lr = {xr, bottom};
        r.ll = {xl, bottom};
        return r;
    }
    // A is the end with the smaller y.
    float xA = y0 < y1 ? x0 : x1;
    float yA = y0 < y1 ? y0 : y1;
    float xB = y0 < y1 ? x1 : x0;
    float yB = y0 < y1 ? y1 : y0;
    // Slope of the perpendicular, along which each end is moved by half the width. For ends (0,0)
    // and (30,40) the length is 50 and hw 8.33; s is -0.75, so dx is 6.67 and dy 5.
    float s = (xB - xA) / (yA - yB);
    float hw = w / 2.0f;
    float dx =
        static_cast<float>(sqrt(static_cast<double>(hw * hw) / (1.0 + static_cast<double>(s * s))));
    float dy = fabsf(s * dx);
    MFD_sPos p = xB > xA ? MFD_sPos{xA, yB} : MFD_sPos{xB, yA};
    MFD_sPos q = xB > xA ? MFD_sPos{xB, yA} : MFD_sPos{xA, yB};
    // The offsets are square to the segment only if nAngle agrees with the ends: below 90 degrees
    // x and y must grow together, otherwise one grows as the other falls.
    if (f.nAngle >= 0.0f && f.nAngle < 90.0f) {
        r.ul = {p.nX - dx, q.nY + dy};
        r.ur = {p.nX + dx, q.nY - dy};
        r.lr = {q.nX + dx, p.nY - dy};
        r.ll = {q.nX - dx, p.nY + dy};
    } else {
        r.ul = {p.nX - dx, q.nY - dy};
        r.ur = {q.nX - dx, p.nY - dy};
        r.lr = {q.nX + dx, p.nY + dy};
        r.ll = {p.nX + dx, q.nY + dy};
    }
    return r;
}

// The mean direction of two fingers, on the half circle.
double meanAngle(float a1, float a2) {
    // Directions repeat after 180 degrees, so angles far apart are averaged across the wrap: 175
    // and 15 give 175 + 20 / 2 = 185, folded to 5, where the plain mean would be 95.
    if (fabsf(a1 - a2) > 90.0f) {
        double lg = fmax(a1, a2);
        double sm = fmin(a1, a2);
        double mean = lg + (180.0 - lg + sm) / 2.0;
        while (mean >= 180.0) mean -= 180.0;
        return mean;
    }
    return (static_cast<double>(a1) + a2) / 2.0;
}

}  // namespace

void computeBoundingBox(const MFD_Output_sFingerInfo* mfdOut, float sensorWidthInPixels,
                        float sensorHeightInPixels, MFD_boundingBox* bBox) {
    // Without fingers bBox is left as the caller passed it.
    if (mfdOut->nNumFingers == 0) {
        TLOG(TOUCH_LOG_ERR, "computeBoundingBox: number of fingers is <= 0!");
        return;
    }
    int n = mfdOut->nNumFingers < MFD_MAX_FINGERS ? mfdOut->nNumFingers : MFD_MAX_FINGERS;
    Rect rects[MFD_MAX_FINGERS];
    for (int i = 0; i < n; ++i)
        rects[i] = fingerRect(mfdOut->asFinger[i], sensorWidthInPixels, sensorHeightInPixels);
    if (n == 1) {
        bBox->pts[0] = rects[0].ul;
        bBox->pts[1] = rects[0].ur;
        bBox->pts[2] = rects[0].lr;
        bBox->pts[3] = rects[0].ll;
        bBox->angle = mfdOut->asFinger[0].nAngle;
        return;
    }
    double mean = meanAngle(mfdOut->asFinger[0].nAngle, mfdOut->asFinger[1].nAngle);
    // With this rotation u runs across the mean direction and v against it: at a mean of 0, u is y
    // and v is -x.
    double theta = (270.0 - mean) * kPi / 180.0;
    double c = cos(theta);
    double s = sin(theta);
    double minU = INFINITY, maxU = -INFINITY, minV = INFINITY, maxV = -INFINITY;
    for (int i = 0; i < n; ++i) {
        const MFD_sPos corners[4] = {rects[i].ul, rects[i].ur, rects[i].lr, rects[i].ll};
        for (const MFD_sPos& p : corners) {
            double u = p.nX * c - p.nY * s;
            double v = p.nX * s + p.nY * c;
            minU = fmin(minU, u);
            maxU = fmax(maxU, u);
            minV = fmin(minV, v);
            maxV = fmax(maxV, v);
        }
    }
    // The transposed rotation, which undoes the projection above; both must use the same c and s.
    auto back = [c, s](double u, double v) {
        return MFD_sPos{static_cast<float>(u * c + v * s), static_cast<float>(-u * s + v * c)};
    };
    bBox->pts[0] = back(maxU, minV);
    bBox->pts[1] = back(maxU, maxV);
    bBox->pts[2] = back(minU, maxV);
    bBox->pts[3] = back(minU, minV);
    bBox->angle = static_cast<float>(mean);
}
