// Position error of the frame step at 52 x 40 against the synthetic
// contacts' true centres, split by cause. The resting cases put one finger,
// or ten at once, on a grid of 8 x 8 sub-line offsets away from the panel
// edge; at every offset the fingers lift, touch down and rest for a few
// frames. The swipes move one finger along a row at 0.1 and 0.4 lines a
// frame. Uniform noise of sigma 0, 6 or 12 counts; vrex_process_frame with
// the reference configuration (the "/tables" rows: the same with every
// line's centre in a position table, a what-if).
//
// After each measured frame the bench recomputes every touch's centre from
// the instance's own Q4 image, label map, level, class and weight shift,
// one cause at a time (all of it here, none in the library):
//   model   centroid of the contact's noise-free counts, unthresholded
//   label   the same clean counts, only the pixels of the touch's blob
//   noise   the conditioned noisy image on those pixels, in the window
//   (whole) the same over the blob's whole extent, no window
//   window  as noise; its step is the window against the whole blob
//   weight  the weights shifted down to at most 128 (step against noise)
//   scale   the whole-Q4 scale of lines to pixels, in single precision
//   trunc   truncation to Q4: the library's centre
//   output  what the frame reports (tracking, filters, whole pixels)
// The rows give each stage's error against the truth and each step's shift
// from the stage before, mean, p95 and max of the distance, in sensor lines
// and screen pixels (the output's unit). "lib!=" counts touches whose
// recomputed Q4 centre differs from the library's (0 proves the
// recomputation).
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "algo/vrex.h"
#include "algo/vrex_touch_processing.h"
#include "algocfg/algocfg.h"
#include "reference_config.h"
#include "sigcond_harness.h"
#include "synth_frames.h"

namespace {

constexpr synth::Panel kPanel{52, 40, 4};
constexpr int kSteps = 8;         // sub-line offsets per axis
constexpr int kLiftFrames = 30;   // empty frames before each touch-down
constexpr int kTouchFrames = 10;  // frames each touch rests
constexpr int kMeasureFrom = 4;   // first measured frame of a rest
constexpr float kFingerSigma = 0.8f;
constexpr float kFingerPeak = 650.0f;
constexpr int kModelRadius = 4;  // the contact's counts vanish beyond it

enum Stage { kModel, kLabel, kNoise, kWhole, kWindow, kWeight, kScale, kTrunc, kOutput, kStages };
const char* const kStageName[kStages] = {"model",  "label", "noise", "(whole)", "window",
                                         "weight", "scale", "trunc", "output"};

struct Dist {
    std::vector<double> v;
    void add(double d) { v.push_back(d); }
    double mean() const {
        double s = 0;
        for (double d : v) s += d;
        return v.empty() ? 0 : s / static_cast<double>(v.size());
    }
    double pct(double q) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    }
    double max() { return pct(1.0); }
};

struct CaseResult {
    std::string name;
    Dist err[kStages];    // stage against the truth, lines
    Dist errPx[kStages];  // the same, screen pixels
    Dist step[kStages];   // stage against the stage before, lines
    Dist stepPx[kStages];
    int samples = 0, missing = 0, mismatched = 0;
};
std::vector<CaseResult>& results() {
    static std::vector<CaseResult> r;
    return r;
}

struct Pos {
    double x, y;  // sensor lines: x along the Rx lines (column), y the Tx lines
};

// Weighted centre of the pixels `take` accepts with weight `w`.
template <class Take, class Weight>
bool centre(int x0, int x1, int y0, int y1, Take take, Weight w, Pos* out) {
    double sw = 0, sx = 0, sy = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (!take(x, y)) continue;
            const double v = w(x, y);
            sw += v;
            sx += v * x;
            sy += v * y;
        }
    if (sw <= 0) return false;
    *out = {sx / sw, sy / sw};
    return true;
}

void runCase(benchmark::State& state, int fingers, int noiseAmplitude, bool tables, double speed) {
    algocfg::Panel panel;
    panel.afe.tx_count = kPanel.tx;
    panel.afe.rx_count = kPanel.rx;
    panel.afe.bscan_pulses = kPanel.background;
    auto cfg = std::make_unique<vrex_config_type>();
    if (refcfg::Load(cfg.get(), panel) != 0) return state.SkipWithError("configuration refused");
    if (tables) {
        // What-if: every line's centre in a position table, instead of the
        // whole-Q4 scale.
        vrex_config_lcd_type& l = cfg->lcd;
        l.sensorPositionTablesEnabled = true;
        for (int i = 0; i < l.numTxLine; ++i)
            l.sensorPositionTableTxUm[i] = (static_cast<float>(i) + 0.5f) * l.sensorPitchTxUm;
        for (int i = 0; i < l.numRxLine; ++i)
            l.sensorPositionTableRxUm[i] = (static_cast<float>(i) + 0.5f) * l.sensorPitchRxUm;
    }
    vrex_handle_type h = nullptr;
    if (vrex_init(cfg.get(), &h) != 0) return state.SkipWithError("vrex_init failed");
    const TOUCH_INTERNAL_TEST_SET* p = touch_processing_instance(h);
    if (p == nullptr) return state.SkipWithError("no instance");
    const int W = kPanel.rx, H = kPanel.tx;

    // Lines to screen pixels, exactly.
    const vrex_config_lcd_type& lcd = cfg->lcd;
    const double pxPerLineX = lcd.sensorPitchRxUm / lcd.pixelPitchRxUm;
    const double pxPerLineY = lcd.sensorPitchTxUm / lcd.pixelPitchTxUm;
    const double offX = tables ? 0.5 : p->screen.sensorToPixelSpaceOffsetX;
    const double offY = tables ? 0.5 : p->screen.sensorToPixelSpaceOffsetY;

    synth::FrameGenerator gen(kPanel, 7);
    gen.set_baseline(1500, 2, -1, 3);
    gen.set_noise(static_cast<int16_t>(noiseAmplitude));
    std::vector<int16_t> raw(kPanel.samples());
    std::vector<int16_t> delta(kPanel.pixels());
    vrex_input_output_data_type io{delta.data(), nullptr};
    vrex_input_type in{};
    in.frameType = 2;
    in.rawData = raw.data();
    in.timeUs = 1000000;
    in.frameCount = 10;
    in.currAfeSetting.scanMode = 2;
    in.currAfeSetting.reportRate = 120;
    in.rawDataInfo = synth::SigcondHarness::mutual_only(static_cast<int16_t>(kPanel.samples() * 2));
    in.event = EVENT_GRIP_REJECTION_ENABLE | EVENT_GLOVE_SUPPORT_ENABLE;
    auto out = std::make_unique<vrex_output_type>();
    auto step = [&]() {
        gen.fill(raw.data());
        in.timeUs += 8333;
        in.frameCount += 1;
        vrex_process_frame(h, &in, out.get(), &io);
    };
    for (int i = 0; i < 40; ++i) step();  // the baseline settles

    CaseResult res;
    const std::string scene = speed > 0      ? "swipe" + std::to_string(lround(speed * 100))
                              : fingers == 1 ? "one"
                                             : "ten";
    res.name = scene + "/sigma" +
               std::to_string(static_cast<int>(lround(noiseAmplitude / sqrt(3.0)))) +
               (tables ? "/tables" : "");
    // The touches of the frame just processed against the truth.
    auto measure = [&](const std::vector<Pos>& truth) {
        const VREX_TOUCH_IDMAP* map = p->pResults;
        const mlev_t& ml = p->ml_cc;
        const vrex_touch_output_frame_type& of = out->touchOutput.frame[0];
        for (const Pos& t : truth) {
            // The element and the output point nearest the truth.
            const VREX_TOUCH_ELEM* e = nullptr;
            double best = 1.5;
            for (int k = 0; map != nullptr && k < map->nIDs; ++k) {
                const VREX_TOUCH_ELEM* c = map->touch[k];
                if (c == nullptr || c->doIgnore) continue;
                const double ex = c->xy.ulxy[0] / 16.0 / pxPerLineX - offX;
                const double ey = c->xy.ulxy[1] / 16.0 / pxPerLineY - offY;
                const double d = hypot(ex - t.x, ey - t.y);
                if (d < best) best = d, e = c;
            }
            const vrex_touch_output_point_type* o = nullptr;
            best = 1.5;
            for (int k = 0; k < of.numTouch && k < VREX_MAX_TOUCHES; ++k) {
                const double ox = of.pt[k].x / pxPerLineX - offX;
                const double oy = of.pt[k].y / pxPerLineY - offY;
                const double d = hypot(ox - t.x, oy - t.y);
                if (d < best) best = d, o = &of.pt[k];
            }
            if (e == nullptr || o == nullptr) {
                ++res.missing;
                continue;
            }
            const int lev = e->telem_lev, label = e->c + 1;
            const size_t idx = static_cast<size_t>(lev * ml.halfsize + e->c);
            const uint8_t* labels = ml.ppucMap[0] + lev;
            const size_t stride = static_cast<size_t>(ml.nLevs);
            const int32_t* linp = p->lPingRaw;
            const int D = p->conncomp.maxDist_finger;
            const int px = ml.peakX[idx], py = ml.peakY[idx];
            const int x0 = std::max(px - D, 0), x1 = std::min(px + D, W - 1);
            const int y0 = std::max(py - D, 0), y1 = std::min(py + D, H - 1);
            auto own = [&](int x, int y) {
                const size_t q = static_cast<size_t>(y * W + x);
                return linp[q] > 0 && labels[q * stride] == label;
            };
            auto clean = [&](int x, int y) {
                // This contact's counts alone, in Q4.
                const double dr = y - t.y, dc = x - t.x;
                return 16.0 * static_cast<double>(
                                  lround(kFingerPeak * exp(-(dr * dr + dc * dc) /
                                                           (2.0 * kFingerSigma * kFingerSigma))));
            };
            auto image = [&](int x, int y) {
                return static_cast<double>(linp[static_cast<size_t>(y * W + x)]);
            };
            const int shift = p->conncomp.nshifts;
            auto shifted = [&](int x, int y) {
                return static_cast<double>(linp[static_cast<size_t>(y * W + x)] >> shift);
            };
            Pos s[kStages];
            const int cx = static_cast<int>(lround(t.x)), cy = static_cast<int>(lround(t.y));
            bool ok = centre(
                std::max(cx - kModelRadius, 0), std::min(cx + kModelRadius, W - 1),
                std::max(cy - kModelRadius, 0), std::min(cy + kModelRadius, H - 1),
                [](int, int) { return true; }, clean, &s[kModel]);
            ok = ok && centre(x0, x1, y0, y1, own, clean, &s[kLabel]);
            ok = ok && centre(x0, x1, y0, y1, own, image, &s[kNoise]);
            ok = ok && centre(0, W - 1, 0, H - 1, own, image, &s[kWhole]);
            if (!ok) {
                ++res.missing;
                continue;
            }
            s[kWindow] = s[kNoise];
            // Integer sums as the library forms them.
            const int32_t* tabTx = p->screen.sensorPositionTableTx_PixQ1;
            const int32_t* tabRx = p->screen.sensorPositionTableRx_PixQ1;
            int64_t tot = 0, ax = 0, ay = 0, tabX = 0, tabY = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (own(x, y)) {
                        const int64_t w = linp[static_cast<size_t>(y * W + x)] >> shift;
                        tot += w, ax += w * x, ay += w * y;
                        if (tables) tabX += w * tabRx[x], tabY += w * tabTx[y];
                    }
            if (tot <= 0 || !centre(x0, x1, y0, y1, own, shifted, &s[kWeight])) {
                ++res.missing;
                continue;
            }
            const float qx = (static_cast<float>(ax) / static_cast<float>(tot) +
                              p->screen.sensorToPixelSpaceOffsetX) *
                             static_cast<float>(p->screen.ulXscale);
            const float qy = (static_cast<float>(ay) / static_cast<float>(tot) +
                              p->screen.sensorToPixelSpaceOffsetY) *
                             static_cast<float>(p->screen.ulYscale);
            auto lines = [&](double q4x, double q4y) {
                return Pos{q4x / 16.0 / pxPerLineX - offX, q4y / 16.0 / pxPerLineY - offY};
            };
            int32_t tx = static_cast<int32_t>(qx), ty = static_cast<int32_t>(qy);
            s[kScale] = lines(qx, qy);
            if (tables) {
                // Half-pixel table entries, the mean rounded to a half pixel.
                s[kScale] = lines(8.0 * static_cast<double>(tabX) / static_cast<double>(tot),
                                  8.0 * static_cast<double>(tabY) / static_cast<double>(tot));
                auto fdiv = [](int64_t a, int64_t b) {
                    const int64_t q = a / b;
                    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
                };
                tx = static_cast<int32_t>(fdiv(tabX + tot / 2, tot) * 8);
                ty = static_cast<int32_t>(fdiv(tabY + tot / 2, tot) * 8);
            }
            s[kTrunc] = lines(tx, ty);
            if (tx != e->xy.ulxy[0] || ty != e->xy.ulxy[1]) ++res.mismatched;
            s[kOutput] = lines(16.0 * o->x, 16.0 * o->y);
            ++res.samples;
            for (int k = 0; k < kStages; ++k) {
                const double dx = s[k].x - t.x, dy = s[k].y - t.y;
                res.err[k].add(hypot(dx, dy));
                res.errPx[k].add(hypot(dx * pxPerLineX, dy * pxPerLineY));
                // Each step against the one before; the window
                // against the blob's whole extent.
                const Pos& prev = k == 0         ? t
                                  : k == kWindow ? s[kWhole]
                                  : k == kWeight ? s[kNoise]
                                                 : s[k - 1];
                const double ux = s[k].x - prev.x, uy = s[k].y - prev.y;
                res.step[k].add(hypot(ux, uy));
                res.stepPx[k].add(hypot(ux * pxPerLineX, uy * pxPerLineY));
            }
        }
    };

    std::vector<Pos> truth;
    for (auto _ : state) {
        if (speed > 0) {
            // One finger swiping along a row, measured from its fifth frame.
            gen.clear_contacts();
            for (int i = 0; i < kLiftFrames; ++i) step();
            int fr = 0;
            for (double x = 8; x < W - 8; x += speed, ++fr) {
                truth.assign(1, Pos{x, H / 2 + 0.37});
                gen.clear_contacts();
                gen.add_contact({static_cast<float>(truth[0].y), static_cast<float>(x),
                                 kFingerSigma, kFingerPeak});
                step();
                if (fr >= kMeasureFrom) measure(truth);
            }
            continue;
        }
        for (int sy = 0; sy < kSteps; ++sy)
            for (int sx = 0; sx < kSteps; ++sx) {
                const double fx = static_cast<double>(sx) / kSteps,
                             fy = static_cast<double>(sy) / kSteps;
                truth.clear();
                if (fingers == 1) {
                    truth.push_back({W / 2 + fx, H / 2 + fy});
                } else {
                    for (int f = 0; f < 10; ++f)
                        truth.push_back({5 + (f % 5) * 7 + fx, (f < 5 ? 12 : 36) + fy});
                }
                gen.clear_contacts();
                for (int i = 0; i < kLiftFrames; ++i) step();
                for (const Pos& t : truth)
                    gen.add_contact({static_cast<float>(t.y), static_cast<float>(t.x), kFingerSigma,
                                     kFingerPeak});
                for (int fr = 0; fr < kTouchFrames; ++fr) {
                    step();
                    if (fr >= kMeasureFrom) measure(truth);
                }
            }
    }
    state.counters["samples"] = res.samples;
    state.counters["err_mean_lines"] = res.err[kOutput].mean();
    state.counters["err_p95_lines"] = res.err[kOutput].pct(0.95);
    state.counters["lib_mismatch"] = res.mismatched;
    results().push_back(std::move(res));
    vrex_destroy(h);
}

void printTables() {
    for (CaseResult& r : results()) {
        printf("\n%s: %d touches measured, %d not found, lib!= %d\n", r.name.c_str(), r.samples,
               r.missing, r.mismatched);
        printf("%-8s | %-32s | %-32s\n", "", "error against truth: mean p95 max",
               "step's own shift: mean p95 max");
        printf("%-8s | %-16s %-15s | %-16s %-15s\n", "stage", "lines", "screen px", "lines",
               "screen px");
        for (int k = 0; k < kStages; ++k) {
            printf("%-8s | %.3f %.3f %.3f  %5.2f %5.2f %5.2f | %.3f %.3f %.3f  %5.2f %5.2f %5.2f\n",
                   kStageName[k], r.err[k].mean(), r.err[k].pct(0.95), r.err[k].max(),
                   r.errPx[k].mean(), r.errPx[k].pct(0.95), r.errPx[k].max(), r.step[k].mean(),
                   r.step[k].pct(0.95), r.step[k].max(), r.stepPx[k].mean(), r.stepPx[k].pct(0.95),
                   r.stepPx[k].max());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Uniform noise of +-a counts has a sigma of a / sqrt(3): 0, 6 and 12.
    // The swipes (one finger, 0.1 and 0.4 lines a frame) show the filters' lag.
    for (double speed : {0.1, 0.4})
        for (int amplitude : {0, 21})
            benchmark::RegisterBenchmark(
                ("BM_CentroidError/swipe" + std::to_string(lround(speed * 100)) + "/noise" +
                 std::to_string(amplitude))
                    .c_str(),
                [speed, amplitude](benchmark::State& st) {
                    runCase(st, 1, amplitude, false, speed);
                })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    // The position-table rows are a what-if, not the reference configuration.
    for (bool tables : {false, true})
        for (int fingers : {1, 10})
            for (int amplitude : {0, 10, 21})
                benchmark::RegisterBenchmark(
                    ("BM_CentroidError/" + std::string(fingers == 1 ? "one" : "ten") + "/noise" +
                     std::to_string(amplitude) + (tables ? "/tables" : ""))
                        .c_str(),
                    [fingers, amplitude, tables](benchmark::State& st) {
                        runCase(st, fingers, amplitude, tables, 0);
                    })
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTables();
    return 0;
}
